// The Distributions page of the experiment window: the list of the histograms of the last run,
// the chosen one as a bar chart, the estimation of a law's parameters and the chi-square test.
#pragma once

#include "analysis/histogram_bars.h"
#include "engine/indicator_codes.h"
#include "gui/experiment/experiment_page.h"
#include "gui/experiment/result_export.h"
#include "stat/random_stat.h"

#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

class CDistribution;
class FieldCheck;
class HistogramChart;
class QBarSet;
class QChart;
class QChartView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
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
    bool ExpectedShown() const;
    // The drawn bar heights, observed and expected.
    QList<double> ObservedBars() const;
    QList<double> ExpectedBars() const;
    QStringList BarLabels() const;
    // The mark of bar i of the observed series: drawn above the bar when every mark fits its
    // bar, otherwise shown as the bar's tooltip.
    QString Mark(int i) const;
    bool MarksDrawn() const;
    // The laws tested on this page against histograms the experiment copy still holds as they
    // were tested, the last law per histogram.
    std::vector<HistogramFit> Fits() const;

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
    // The bars of the histogram shown.
    HistogramBars ShownBars(const CDistribution& histogram) const;
    // Keeps the law tested against the shown histogram, in place of any before it.
    void RememberTest(const DLaw& law, const CDistribution& histogram);
    void ClearChart();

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
    bool barPressed_ = false;
    QBarSet* pressedSet_ = nullptr;
    QWidget* leftPanel_;
    HistogramChart* histogramChart_;
    QChart* chart_;
    QBarSet* Series1;
    QBarSet* Series5;
    // A tested law with the bars it was tested against: it belongs to the results only while
    // they hold the same histogram.
    struct Tested {
        HistogramFit fit;
        std::vector<double> heights;
        float lower = 0.0f;
        float upper = 0.0f;
    };
    std::vector<Tested> tested_;
};
