// The report dialog "Отчёт": a checkbox per part of the report (the parts the model and its
// results have nothing for are greyed), then the file dialog, whose filter chooses HTML or PDF,
// and the report written there by the safe save's rules.
#pragma once

#include <QDialog>

#include <array>
#include <functional>
#include <vector>

#include "report/report_document.h"

class ModelSession;
class Prompts;
class QCheckBox;
class QLabel;
class QPushButton;

class TReportForm final : public QDialog {
    Q_OBJECT

public:
    TReportForm(Prompts& prompts, ModelSession& session, QWidget* parent = nullptr);

    // The laws tested against the results' histograms, asked for at every report.
    void SetFitsSource(std::function<std::vector<HistogramFit>()> fits) { fits_ = std::move(fits); }

    // Shows the dialog through the prompts; on "Сохранить…" asks for the file and writes the
    // report of the checked parts, telling the usual message when the file cannot be written.
    void Execute();

    // What a report made now is made of: the current model and its results.
    ReportSubject Subject() const;
    // The checked parts.
    ReportParts ChosenParts() const;

    QLabel* PartsLabel;
    std::array<QCheckBox*, kReportPartCount> PartBoxes{};
    QPushButton* SaveButton;
    QPushButton* CancelButton;

private:
    Prompts& prompts_;
    ModelSession& session_;
    std::function<std::vector<HistogramFit>()> fits_;
    // The user's choice, kept from one report to the next.
    ReportParts chosen_ = AllReportParts();
};
