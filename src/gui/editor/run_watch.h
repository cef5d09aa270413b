// The bar "Показ прогона" of the main window: runs the current model while its scheme shows the
// run's state, at a chosen speed, with pause, one event at a time, a stop condition and
// "Прервать". The run stays on this thread, as under the progress window: at every look of the
// run the bar takes the engine's snapshot (engine/run_snapshot.h), lets the scheme draw it and
// paces the run, while every other input of the program is dropped. Watching changes nothing of
// the run: its results are those of the same run unwatched.
#pragma once

#include "engine/run_control.h"
#include "engine/run_snapshot.h"

#include <QElapsedTimer>
#include <QToolBar>

#include <cstdint>
#include <vector>

class ModelSession;
class Prompts;
class QComboBox;
class QEventLoop;
class QLabel;
class QLineEdit;
class QSlider;
class QSpinBox;
class QToolButton;

class TRunWatchBar final : public QToolBar, public CRunObserver {
    Q_OBJECT

public:
    TRunWatchBar(Prompts& prompts, ModelSession& session, QWidget* parent = nullptr);
    ~TRunWatchBar() override;

    // The state the scheme shows: the last snapshot of the last run (not taken before a run).
    const RunSnapshot& Shown() const { return shown_; }
    // The object whose event the last look saw processed when it was the only one since the
    // look before (a step), or 255.
    uint8_t Acted() const { return acted_; }
    bool Running() const { return running_; }
    bool Paused() const { return running_ && mode_ != Mode::Running; }
    // Model time per second of the speed chosen; 0 for as fast as possible.
    double Speed() const { return speed_; }
    // The model time per second at a position of the speed slider (0 at the last).
    static double SpeedAt(int position);
    // The speed slider's positions: model time per second, then as fast as possible.
    static constexpr int kSpeedSteps = 16;

    // Fills the list of queues for the stop condition from the current model, keeping the
    // chosen one where it is still there.
    void RefillQueues();
    // A widget that takes input during a run besides the bar (the scheme's scroll bars).
    void AllowDuringRun(QWidget* widget);

    bool RunProgress(const CQueuingSystem& model) override;
    void RunEnding(const CQueuingSystem& model) override;

    QToolButton* StartButton;
    QToolButton* PauseButton;
    QToolButton* StepButton;
    QToolButton* ContinueButton;
    QToolButton* AbortButton;
    QSlider* SpeedSlider;
    QLabel* SpeedLabel;
    QComboBox* BreakKindBox;
    QComboBox* BreakQueueBox;
    QSpinBox* BreakLengthBox;
    QLineEdit* BreakTimeEdit;
    // The status line's text: model time, events, events per second; the main window shows it.
    QLabel* StatusLabel;

    // Wall time between two drawings of the scheme as fast as possible, and between two rounds
    // of the program's events.
    double drawSeconds = 0.1;
    double pumpSeconds = 0.05;

signals:
    // The scheme is to be drawn again from Shown().
    void SnapshotShown();
    // A run starts, or has ended and its results are the experiment's.
    void RunStarted();
    void RunEnded();

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum class Mode { Running, Paused, Stepping };
    enum BreakKind { bkNone = 0, bkQueueLength = 1, bkModelTime = 2 };

    void StartClick();
    void StepClick();
    void PauseClick();
    void ContinueClick();
    void AbortClick();
    void SpeedChanged();
    void BreakKindChanged();
    // Runs the current model under the bar; first a step only when `stepping`.
    void Run(bool stepping);
    // Whether the stop condition is met at this look (it is met when reached, not while held).
    bool BreakReached(QString& reason);
    void RestartBreak();
    void Show(bool status = true);
    void UpdateStatus();
    void UpdateButtons();
    // Takes the program's events for up to ms milliseconds, or until Wake; ms < 0: until Wake.
    void Wait(int ms);
    void Wake();
    // Model time on the paced clock now.
    double PacedTime() const;
    void Anchor();

    Prompts& prompts_;
    ModelSession& session_;
    CQueuingSystem* model_ = nullptr; // the model being run
    RunSnapshot shown_;
    uint8_t acted_ = 255;
    uint8_t lastNext_ = 255;
    uint64_t lastEvents_ = 0;
    bool running_ = false;
    bool abort_ = false;
    Mode mode_ = Mode::Running;
    QString breakText_;
    // The stop condition as the last look found it.
    uint32_t lastBreakLength_ = 0;
    float lastNextTime_ = 0.0f;
    // Wall clock of the run, the pacing's anchor (wall ms, model time) and the drawings.
    QElapsedTimer clock_;
    qint64 anchorWall_ = 0;
    double anchorModel_ = 0.0;
    qint64 lastDraw_ = 0;
    qint64 lastPump_ = 0;
    // The events per second, measured over the last half second or so.
    qint64 rateWall_ = 0;
    uint64_t rateEvents_ = 0;
    double eventRate_ = 0.0;
    QEventLoop* waitLoop_ = nullptr;
    double speed_ = 0.0;
    // The paced clock where it last stood (it never passes the next event's time).
    double pacedNow_ = 0.0;
    std::vector<QWidget*> alsoAllowed_;
};
