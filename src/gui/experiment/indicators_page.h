// The Indicators page of the experiment window: the performance indicators of the last run, read
// from the experiment copy, for the system, one channel, one queue and one dispose; after
// independent replications, each as their mean ± the confidence half-width.
#pragma once

#include "gui/experiment/experiment_page.h"
#include "gui/experiment/result_export.h"

#include <cstdint>
#include <vector>

class QComboBox;
class QLineEdit;

class TIndicatorsPage final : public ExperimentPage {
public:
    explicit TIndicatorsPage(ExperimentContext& context, QWidget* parent = nullptr);

    // Rebuilds the six lists from the experiment copy, keeping the chosen names, then refreshes.
    void FullRefill();
    // Refreshes the values of all four groups.
    void RefreshValues();

    // The window's font is known by now: captions too long for their boxes get a smaller font.
    void WindowOpened() override;
    bool ButtonsEnabled() const override;
    void SaveResultsButtonClick() override;
    void CopyButtonClick() override;
    // After replications: the table of every indicator of the report with its mean, half-width,
    // standard deviation and extremes.
    void ShowTableButtonClick() override;
    ResultTable SummaryTable() const;

    // The value box of an indicator pair by its name (Edit3, Edit7, ...), for the window's tests.
    QLineEdit* ValueBox(const char* name) const;

    QComboBox* ComboBox1;
    QComboBox* ComboBox2;
    QComboBox* ComboBox3;
    QComboBox* ComboBox4;
    QComboBox* ComboBox5;
    QComboBox* ComboBox6;

private:
    enum Group { gSystem, gChannel, gQueue, gDispose };
    enum Written { wInteger, wValue, wPercent };
    struct Pair {
        Group group;
        QLineEdit* value;
        uint8_t code;
        Written written;
        QLineEdit* caption;
        QRect valueGeometry; // a single run's
        QRect captionGeometry;
    };

    void AddPair(Group group, const char* captionName, const QString& caption, const QString& hint,
                 const char* valueName, uint8_t code, Written written, int left, int top,
                 int captionWidth, int valueLeft, int valueWidth);
    void RefreshGroup(Group group);
    // Replications' values need more room: each value box takes some of its caption's.
    void LayOutPairs(bool replications);
    void FitCaption(QLineEdit* box);
    // The pair's value after replications: mean ± half-width, the rest in its tooltip.
    void ShowSummary(const Pair& p, const ReplicationResult& result, uint8_t object, uint8_t type);
    void FillQueueTypes(const QString& remembered);
    void FillDisposeTypes(const QString& remembered);
    void ComboBox3Click();

    std::vector<Pair> pairs_;
    std::vector<QLineEdit*> captions_;
    Pair emptyPair_{};
    bool wideValues_ = false;
};
