// The Distributions page of the experiment window: the list of the histograms of the last run,
// the chosen one as a bar chart, the estimation of a law's parameters and the chi-square test.
#pragma once

#include "engine/indicator_codes.h"
#include "gui/experiment/experiment_page.h"
#include "gui/experiment/result_export.h"
#include "stat/random_stat.h"

#include <QStringList>

#include <cstdint>
#include <optional>

class CDistribution;
class FieldCheck;
class QBarSeries;
class QBarSet;
class QCategoryAxis;
class QChart;
class QChartView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QValueAxis;
class TDLawForm;

// Names one histogram of the results; 255 as object is the system, as type all request types.
struct DistrInfo {
    uint8_t histObject = 255;
    uint8_t histType = 255;
    uint8_t histCode = icIdleTimeHistogram;
};

class TDistributionsPage final : public ExperimentPage {
public:
    // lawForm may be null: the page then has no law editor and tests nothing.
    TDistributionsPage(ExperimentContext& context, TDLawForm* lawForm, QWidget* parent = nullptr);

    // Rebuilds the histogram list from the experiment copy, keeping the chosen entry.
    void RebuildList();
    // Draws the chosen entry's histogram again with the current data.
    void DrawChosen();
    // The law dialog's group box moves into the page and edits LawUnderTest; the dialog's own
    // law is kept aside until ReturnLawBox.
    void BorrowLawBox();
    void ReturnLawBox();

    void PageEntered() override { RebuildList(); }
    bool ButtonsEnabled() const override;
    void ShowTableButtonClick() override;
    void SaveResultsButtonClick() override;
    void CopyButtonClick() override;

    // The table of the drawn histogram, written with the decimal comma: interval centres (or
    // cells), absolute and relative frequencies, and the expected ones while they are shown. No
    // rows when nothing is drawn.
    ResultTable Table() const;
    bool ExpectedShown() const { return expectedShown_; }
    // The drawn bar heights, observed and expected.
    QList<double> ObservedBars() const;
    QList<double> ExpectedBars() const;
    QStringList BarLabels() const;
    // The mark of bar i of the observed series: drawn above the bar when every mark fits its
    // bar, otherwise shown as the bar's tooltip.
    QString Mark(int i) const;
    bool MarksDrawn() const;

    QListWidget* DistrListBox;
    QCheckBox* NullRequestCheckBox;
    QLabel* Label25;
    QLineEdit* Edit22;
    QPushButton* AutoParamsButton;
    QPushButton* Button11;
    QChartView* Chart1;

private:
    void DistrListBoxDblClick(QListWidgetItem* item);
    void AutoParamsButtonClick();
    void Button11Click();
    void Chart1ClickSeries(QBarSet* set);
    void Chart1ClickBackground();
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The histogram of the chosen entry in the experiment copy, or null.
    const CDistribution* ChosenHistogram() const;
    // The zero-wait requests added to the first interval of a waiting-time histogram.
    uint32_t ZeroWaitCount(const CDistribution& histogram) const;
    // For codes 12 and 28 with cells of several values: "first…last" of cell i.
    std::optional<QString> CellLabel(const CDistribution& histogram, int i) const;
    void ClearChart();
    void ShowExpected(bool shown);
    // Fits the chart to its plot area: marks drawn or as tooltips, room above the highest bar
    // for its mark, round value ticks, and every k-th category label so that none overlap.
    void FitChart();

    TDLawForm* lawForm_;
    DLaw LawUnderTest;
    DLaw LastTestedLaw;
    std::optional<DistrInfo> ShownHistogram;
    bool lawBorrowed_ = false;
    // The law box's field checks, run on this window's focus changes while the box is here.
    FieldCheck* lawChecks_ = nullptr;
    // The law box's own settings in the law dialog, given back with the box.
    int lawBoxMinimumWidth_ = 0;
    Qt::Alignment lawBoxAlignment_;
    bool expectedShown_ = false;
    bool barPressed_ = false;
    QBarSet* pressedSet_ = nullptr;
    QWidget* leftPanel_;
    QChart* chart_;
    QCategoryAxis* axisX_;
    QValueAxis* axisY_;
    // Every bar's label; the axis shows every labelEvery_-th of them.
    QStringList barLabels_;
    int labelEvery_ = 0;
    bool fitting_ = false;
    QBarSeries* series_;
    QBarSet* Series1;
    QBarSet* Series5;
};
