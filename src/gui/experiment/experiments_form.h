// The experiment window "Управление экспериментом": the planning page with the stop criterion
// and the histogram plan, the page of statistical processing (independent replications), the
// Indicators, Distributions and Dependencies pages, and the Run command. It runs the current
// model and shows the results of the experiment copy, which the main window owns, or of the
// last replications, which the session keeps.
#pragma once

#include "gui/experiment/experiment_page.h"

#include <QDialog>

#include <string>

class DistributionGrid;
class FieldCheck;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TDistributionsPage;
class TDLawForm;
class TIndicatorsPage;
class TRunProgressForm;
class TStatisticsPage;
class ModelSession;
struct ReplicationOutcome;
struct WarmupSearch;
struct ReplicationPlan;

class TResultsForm final : public QDialog, public ExperimentContext {
    Q_OBJECT

public:
    // lawForm may be null: the Distributions page then has no law editor.
    TResultsForm(Prompts& prompts, ModelSession& session, TDLawForm* lawForm,
                 QWidget* parent = nullptr);
    ~TResultsForm() override;

    // Shows the window modally through the prompts.
    void Execute();
    // Puts the Dependencies page in its place as the last page and takes it over.
    void SetDependenciesPage(ExperimentPage* page);
    // The table window is created after this window at start-up; until it is set (or when it is
    // null) Show table shows nothing.
    void SetTableWindow(TTableForm* tableForm) { tableForm_ = tableForm; }

    // ExperimentContext
    Prompts& Dialogs() const override { return prompts_; }
    QWidget* DialogParent() const override { return const_cast<TResultsForm*>(this); }
    CQueuingSystem& Model() const override;
    CQueuingSystem* ExperimentCopy() const override;
    ExperimentCopyState CopyState() const override;
    TTableForm* TableWindow() const override { return tableForm_; }
    void UpdateBottomButtons() override;
    const ReplicationResult* Replications() const override;
    const FactorReplicationResult* FactorReplications() const override;

    void done(int result) override;
    // "Закрыть", the close box and Esc: the focused field is checked and the pending grid cell
    // taken over first, so the last edit is kept; a refused value keeps the window open.
    void reject() override;

    enum Page {
        pgPlanning = 0,
        pgStatistics = 1,
        pgIndicators = 2,
        pgDistributions = 3,
        pgDependencies = 4
    };

    QTabWidget* PageControl;
    QPushButton* RunButton;
    QPushButton* ShowTableButton;
    QPushButton* SaveResultsButton;
    QPushButton* CopyButton;
    QPushButton* CloseButton;
    QRadioButton* RadioButton1;
    QLineEdit* Edit25;
    QRadioButton* RadioButton2;
    QLineEdit* Edit26;
    QPushButton* Button9;
    QLabel* Label40;
    QLabel* Label41;
    QLabel* Label42;
    QComboBox* ComboBox17;
    QLabel* Label43;
    QLineEdit* Edit27;
    QCheckBox* CheckBox1;
    DistributionGrid* Grid;
    TStatisticsPage* StatisticsPage;
    TIndicatorsPage* IndicatorsPage;
    TDistributionsPage* DistributionsPage;
    ExperimentPage* DependenciesPage;
    // The window that watches a run, and the line that tells how the last run ended early.
    TRunProgressForm* Progress;
    QLabel* RunEndLabel;
    // Threads of independent replications; 0: one per core. Their results do not depend on it.
    unsigned studyJobs = 0;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The pages take the window's room above the bottom strip, which holds the run-end line,
    // wrapped to as many lines as it needs, and the buttons under it.
    void LayOutWindow();
    // Shows the line that tells how a run ended; empty text hides it.
    void ShowRunEnd(const std::string& line);
    QWidget* CreatePlanningPage();
    void FormShow();
    void FormClose();
    void PageChanged(int index);
    // The page stops being the active one: a shared copy becomes separate.
    void LeavePage(int index);
    void ArrangeButtons();
    ExperimentPage* ActivePage() const;
    void RadioButton1Click();
    void EnableConfidenceControls();
    bool Edit25Exit();
    bool Edit26Exit();
    bool Edit27Exit();
    void Button9Click();
    void RunButtonClick();
    // Refuses a run in which no request could ever arrive; true when the run may go.
    bool RunAllowed(const CQueuingSystem& model);
    // The run under the progress window; false (with a message) when memory ran out.
    bool RunWatched(CQueuingSystem& model, uint8_t& code);
    // The line and messages after a run; true when it met its criterion.
    bool ReportRunEnd(const CQueuingSystem& model);
    // Independent replications of the model's single runs (from the Indicators or Distributions
    // page) or of its one-factor experiment, as the statistics page sets them.
    void RunStudy();
    void RunFactorStudy();
    ReplicationPlan StudyPlan(bool factor);
    // The warm-up of a single run: the page's model time, or with "автоматически" the one MSER-5
    // finds on the first run of stream 0 (told in the line under the pages); false, with a
    // message, when none can be found.
    bool SingleRunWarmup(CQueuingSystem& model);
    // After the study: the line of the warm-up found; false when none was, with a message, or
    // with the line of a study stopped by the user.
    bool WarmupFound(const WarmupSearch& search);
    // The line and messages after replications; true when all the planned (or as many as the
    // precision needed) completed.
    bool ReportStudyEnd(const ReplicationOutcome& outcome, bool factor);
    void Inform(const QString& text, const QString& caption);
    void Warn(const QString& text);
    void MakeCopySeparate();

    Prompts& prompts_;
    ModelSession& session_;
    TTableForm* tableForm_ = nullptr;
    QWidget* planningPage_ = nullptr;
    QGroupBox* stopGroup_ = nullptr;
    QWidget* bottom_ = nullptr;
    FieldCheck* checks_;
    // The line of the last replications, shown again at opening while their results are.
    std::string studyLine_;
    // The warm-up found for the last run, as the line under the pages tells it; empty without.
    std::string warmupLine_;
    bool studyLineFactor_ = false;
    bool IndicatorListsOutdated = true;
    bool HistogramListOutdated = true;
    int activePage_ = pgIndicators;
    bool open_ = false;
    // Whether the last run kept its time in double, which has no precision to warn of.
    bool lastRunDoubleTime_ = false;
};
