// The window "Выполнение эксперимента" that watches a run: what runs, how far it got by model
// time or by arrivals, the level of a one-factor experiment, the time passed, and the button
// "Прервать". A single run stays on this thread (the random source is the program's one state):
// the engine's look every few thousand events lets this window repaint the program and take the
// click on "Прервать", while every other input of the program is dropped until the run is over.
// Independent replications run on threads of their own, each with its own random source, while
// this thread shows which of them is running, the time left and a chart of the chosen
// indicator's mean and confidence interval as they complete.
#pragma once

#include "engine/run_control.h"
#include "study/replications.h"

#include <QDialog>
#include <QElapsedTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CQueuingSystem;
class QChartView;
class QEventLoop;
class QLabel;
class QLineSeries;
class QProgressBar;
class QPushButton;
class QValueAxis;

// Which value of each finished replication the chart of the progress window draws.
struct StudyChart {
    QString caption;
    size_t line = 0;     // single runs: the line among the report's values
    size_t response = 0; // a factor experiment: the response and its level
    size_t level = 0;
};

class TRunProgressForm final : public QDialog, public CRunObserver {
    Q_OBJECT

public:
    explicit TRunProgressForm(QWidget* parent = nullptr);
    ~TRunProgressForm() override;

    // Carries out model.Run () under the window and returns its code; with doubleTime the run
    // keeps its time and sums in double (engine/double_time_run.h). The window shows only when
    // the run lasts longer than showSeconds. Memory that runs out outside the run loop ends the
    // call with OutOfMemory () set instead of an exception.
    uint8_t Execute(CQueuingSystem& model, bool doubleTime = false);
    bool OutOfMemory() const { return outOfMemory_; }
    // Whether "Прервать" (or Esc, or closing the window) stopped the last run.
    bool Interrupted() const { return interrupted_; }
    bool Running() const { return running_; }

    bool RunProgress(const CQueuingSystem& model) override;

    // Calls study (RunReplications or RunFactorReplications of the plan) on a thread of its own
    // under the window, which shows when it lasts longer than showSeconds; returns when it has
    // ended. The plan's stop, progress and running become the window's. "Прервать" stops the
    // replications; Interrupted () tells it afterwards, OutOfMemory () that memory ran out
    // outside the runs. model names what runs; factor: the plan is a factor experiment's.
    void ExecuteStudy(const CQueuingSystem& model, bool factor, ReplicationPlan& plan,
                      const StudyChart& chart,
                      const std::function<void(const ReplicationPlan&)>& study);
    bool StudyShown() const { return studyShown_; }

    QLabel* WhatLabel;
    QLabel* CriterionLabel;
    QProgressBar* ProgressBar;
    QLabel* ValueLabel;
    QLabel* LevelLabel;
    QLabel* TimeLabel;
    QPushButton* AbortButton;
    // Replications only: the time left, and the chart of the chosen indicator's mean (its
    // points after each completed replication) between the bounds of its confidence interval.
    QLabel* LeftLabel;
    QLabel* ChartLabel;
    QChartView* ChartView;
    QLineSeries* MeanSeries;
    QLineSeries* UpperSeries;
    QLineSeries* LowerSeries;

    // Wall time between two rounds of the program's events, and before the window shows.
    double pumpSeconds = 0.05;
    double showSeconds = 0.3;

protected:
    void reject() override;

private:
    // What replications leave for this thread while they run; written by the workers.
    struct StudyState {
        explicit StudyState(size_t planned)
            : planned(planned), shares(new std::atomic<float>[planned]),
              levels(new std::atomic<int>[planned]) {
            for (size_t r = 0; r < planned; ++r) {
                shares[r] = 0.0f;
                levels[r] = -1;
            }
        }
        size_t planned;
        // Per replication: the part of its runs done (1 once it has completed), and the level
        // it runs (-1 before its first check).
        std::unique_ptr<std::atomic<float>[]> shares;
        std::unique_ptr<std::atomic<int>[]> levels;
        std::mutex mutex;
        // The charted value of each replication that completed, in the order they did.
        std::vector<std::pair<size_t, double>> values;
        std::atomic<size_t> finished{0};
        uint8_t factorLevels = 0;
    };

    void AbortButtonClick();
    void Describe(const CQueuingSystem& model);
    void Update(const CQueuingSystem& model);
    void ShowStudyParts(bool study);
    void UpdateStudy(StudyState& state, double confidence);
    void DrawConvergence(StudyState& state, double confidence);

    QElapsedTimer clock_;
    qint64 lastPump_ = 0;
    bool running_ = false;
    bool interrupted_ = false;
    bool outOfMemory_ = false;
    bool studyShown_ = false;
    StopToken* studyStop_ = nullptr;
    QValueAxis* chartX_ = nullptr;
    QValueAxis* chartY_ = nullptr;
    size_t charted_ = 0;
};
