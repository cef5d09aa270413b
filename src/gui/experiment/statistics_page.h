// The page "Статистическая обработка" of the experiment window: the number of independent
// replications (1 is the single run), the confidence level, the precision target and the
// indicators it is for, the indicator the progress window draws, the warm-up, the random
// generator and the precision of model time. Every field
// is checked when it loses the focus and written into the current model's study settings at
// once, as the planning page writes the stop criterion.
#pragma once

#include "analysis/report_layout.h"

#include <QWidget>

#include <optional>
#include <vector>

class ExperimentContext;
class FieldCheck;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QRadioButton;

class TStatisticsPage final : public QWidget {
    Q_OBJECT

public:
    // The fields are watched by checks, the window's.
    TStatisticsPage(ExperimentContext& context, FieldCheck& checks, QWidget* parent = nullptr);

    // Every opening of the window: the fields from the model's settings, the lists from its
    // objects and request types.
    void WindowOpened();

    // The lines of the model's report the settings name, as a plan takes them.
    static std::vector<ReportLine> PrecisionTargets(const StudySettings& settings,
                                                    const ReportModel& model);
    static ReportLine ChartLine(const StudySettings& settings, const ReportModel& model);

    QLineEdit* ReplicationsEdit;
    QLineEdit* ConfidenceEdit;
    QCheckBox* PrecisionCheck;
    QLineEdit* PrecisionEdit;
    QListWidget* PrecisionList;
    QComboBox* ChartBox;
    QRadioButton* NoWarmupButton;
    QRadioButton* WarmupButton;
    QLineEdit* WarmupEdit;
    QRadioButton* AutoWarmupButton;
    // "Генератор случайных чисел": the program's own (0) or Philox (1); and model time with the
    // running sums in double (engine/double_time_run.h). Both hold for the single run and the
    // replications alike.
    QLabel* GeneratorLabel;
    QComboBox* GeneratorBox;
    QCheckBox* DoubleTimeCheck;

private:
    bool ReplicationsExit();
    bool ConfidenceExit();
    bool PrecisionExit();
    bool WarmupExit();
    void PrecisionClick();
    void WarmupClick();
    void PrecisionItemChanged(QListWidgetItem* item);
    void ChartChosen(int index);
    void GeneratorChosen(int index);
    void DoubleTimeClick();
    // Replications' own settings are enabled only when there are to be replications.
    void EnableControls();
    void Warn(const QString& text);
    StudySettings& Settings() const;

    ExperimentContext& context_;
    QGroupBox* replicationsGroup_;
    QGroupBox* precisionGroup_;
    QGroupBox* chartGroup_;
    QGroupBox* warmupGroup_;
    QGroupBox* sourceGroup_;
    // The report's lines of the model as the lists show them.
    ReportModel report_;
    std::vector<ReportLine> lines_;
    // The values the fields last held, for a choice that takes one up again.
    double precision_ = 0.05;
    float warmup_ = 1000.0f;
    bool filling_ = false;
};
