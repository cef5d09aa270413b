/*
 * Lists the histograms an experiment has kept, charts the chosen one and tests whether a
 * distribution law fits it. RebuildList fills the list from the experiment's copy of the model;
 * DrawChosen turns the current entry into ShownHistogram, the key by which drawing, testing and
 * the result table look the histogram up in that copy. The box for entering a law belongs to
 * another form and sits on this page only between BorrowLawBox and ReturnLawBox; outside that time
 * fitting and testing do nothing. Each test is remembered with the data it was made on, so Fits
 * can leave out those whose histogram has changed since.
 */
#include "gui/experiment/distributions_page.h"

#include "analysis/application_data.h"
#include "analysis/axis_ticks.h"
#include "analysis/hypothesis.h"
#include "engine/indicator_codes.h"
#include "engine/queuing_system.h"
#include "gui/common/dlaw_form.h"
#include "gui/common/field_check.h"
#include "gui/common/prompts.h"
#include "gui/experiment/histogram_chart.h"
#include "gui/experiment/table_form.h"
#include "stat/statistics.h"

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCursor>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Each list item carries its histogram's key as one packed integer under this role, so sorting
// cannot part a caption from its histogram.
constexpr int kInfoRole = Qt::UserRole;

QString Format(float x) {
    return QString::fromStdString(FormatValue(x));
}

// One byte each: the object in the lowest, then the request type, then the code. Object 3, type 1
// and code 2 give 3 + 256 + 131072 = 131331, which UnpackInfo splits again.
int PackInfo(const DistrInfo& info) {
    return info.histObject | info.histType << 8 | info.histCode << 16;
}

DistrInfo UnpackInfo(int packed) {
    return DistrInfo{uint8_t(packed & 0xFF), uint8_t(packed >> 8 & 0xFF),
                     uint8_t(packed >> 16 & 0xFF)};
}

// Entries sort alphabetically regardless of letter case, as names typed by the user may differ.
class HistogramItem final : public QListWidgetItem {
public:
    using QListWidgetItem::QListWidgetItem;
    bool operator<(const QListWidgetItem& other) const override {
        return text().compare(other.text(), Qt::CaseInsensitive) < 0;
    }
};

// The decimal separator for the lifetime of the object, then the previous one again.
class SeparatorScope {
public:
    explicit SeparatorScope(char separator) : previous_(Formatter().GetSeparator()) {
        Formatter().SetSeparator(separator);
    }
    ~SeparatorScope() { Formatter().SetSeparator(previous_); }
    // A copy would put the separator back a second time, possibly after someone else had set it.
    SeparatorScope(const SeparatorScope&) = delete;
    SeparatorScope& operator=(const SeparatorScope&) = delete;

private:
    char previous_;
};

} // namespace

// The left panel has no layout: its controls stand at fixed places, and eventFilter widens the
// list. Without a law form the page still draws histograms, but BorrowLawBox does nothing.
TDistributionsPage::TDistributionsPage(ExperimentContext& context, TDLawForm* lawForm,
                                       QWidget* parent)
    : ExperimentPage(context, parent), lawForm_(lawForm) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setHandleWidth(3);
    layout->addWidget(splitter);

    leftPanel_ = new QWidget(splitter);
    // 185 pixels at first; the splitter may widen it, and the histogram list with it, for
    // captions longer than the list.
    leftPanel_->setMinimumWidth(185);
    DistrListBox = new QListWidget(leftPanel_);
    DistrListBox->setObjectName(QStringLiteral("DistrListBox"));
    DistrListBox->setAccessibleName(QStringLiteral("Распределения"));
    DistrListBox->setGeometry(1, 1, 183, 160);
    DistrListBox->setSortingEnabled(true);
    DistrListBox->setToolTip(
        QStringLiteral("Для вывода гистограммы распределения\nпроизведите двойной щелчок мыши."));
    NullRequestCheckBox = new QCheckBox(QStringLiteral("С учетом \"нулевых\" заявок"), leftPanel_);
    NullRequestCheckBox->setObjectName(QStringLiteral("NullRequestCheckBox"));
    NullRequestCheckBox->setGeometry(8, 166, 175, 20);
    Label25 = new QLabel(QStringLiteral("Объем выборки"), leftPanel_);
    Label25->setGeometry(8, 192, 90, 20);
    Edit22 = new QLineEdit(leftPanel_);
    Edit22->setObjectName(QStringLiteral("Edit22"));
    Label25->setBuddy(Edit22);
    Edit22->setReadOnly(true);
    Edit22->setGeometry(100, 191, 77, 21);
    AutoParamsButton = new QPushButton(QStringLiteral("Вычислить параметры"), leftPanel_);
    AutoParamsButton->setObjectName(QStringLiteral("AutoParamsButton"));
    AutoParamsButton->setToolTip(QStringLiteral(
        "Вычислить приблизительные значения параметров\nдля выбранного закона распределения."));
    AutoParamsButton->setGeometry(8, 154, 153, 25);
    // Hidden until the law box is borrowed, as the button is then placed inside that box.
    AutoParamsButton->hide();
    Button11 = new QPushButton(QStringLiteral("Проверить гипотезу"), leftPanel_);
    Button11->setObjectName(QStringLiteral("Button11"));
    Button11->setToolTip(QStringLiteral(
        "Проверить с помощью критерия хи-квадрат,\nподходит ли выбранный закон распределения для "
        "описания экспериментального распределения."));
    Button11->setGeometry(8, 410, 169, 25);

    histogramChart_ = new HistogramChart(this);
    chart_ = histogramChart_->Chart();
    Series1 = histogramChart_->Observed();
    Series5 = histogramChart_->Expected();
    Chart1 = new QChartView(chart_, splitter);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setAccessibleName(QStringLiteral("Гистограмма распределения"));
    // The view's mouse events arrive at its viewport, so the filter has to sit there and not on
    // the view.
    Chart1->viewport()->installEventFilter(this);
    splitter->addWidget(leftPanel_);
    splitter->addWidget(Chart1);
    splitter->setStretchFactor(1, 1);
    splitter->setCollapsible(0, false);
    splitter->setCollapsible(1, false);
    // The splitter scales these sizes to the width it has: the panel starts at its minimum and the
    // chart gets the rest.
    splitter->setSizes({185, 10000});
    leftPanel_->installEventFilter(this);

    // The view answers the cursor's rest with the tooltip of the chart item under it, so the
    // hovered bar's mark becomes the chart's tooltip while the cursor is on the bar.
    connect(Series1, &QBarSet::hovered, this, [this](bool entered, int i) {
        // No tooltip is needed where the marks are already drawn on the chart, and the index is
        // checked against the set before Mark uses it.
        const bool tip = entered && !MarksDrawn() && i >= 0 && i < Series1->count();
        chart_->setToolTip(tip ? Mark(i) : QString());
        if (tip) {
            QToolTip::showText(QCursor::pos(), Mark(i), Chart1);
        } else {
            QToolTip::hideText();
        }
    });
    for (QBarSet* set : {Series1, Series5}) {
        // Only notes which set was hit; the colour is asked for on release, in eventFilter.
        connect(set, &QBarSet::pressed, this, [this, set](int) {
            barPressed_ = true;
            pressedSet_ = set;
        });
    }
    connect(DistrListBox, &QListWidget::itemDoubleClicked, this,
            &TDistributionsPage::DistrListBoxDblClick);
    // Connected to clicked, which setting the box from code does not send, so only the user's own
    // click redraws.
    connect(NullRequestCheckBox, &QCheckBox::clicked, this, &TDistributionsPage::DrawChosen);
    connect(AutoParamsButton, &QPushButton::clicked, this,
            &TDistributionsPage::AutoParamsButtonClick);
    connect(Button11, &QPushButton::clicked, this, &TDistributionsPage::Button11Click);
    // Comes last because it uses the chart, the check box and the sample field created above.
    ClearChart();
}

bool TDistributionsPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == leftPanel_ && event->type() == QEvent::Resize) {
        // Only the width follows the panel; the height is kept, as the controls below stand at
        // fixed places.
        DistrListBox->setGeometry(1, 1, leftPanel_->width() - 2, DistrListBox->height());
    }
    if (watched == Chart1->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            // The filter sees the press before the chart does, so the marks of the previous click
            // are cleared here and a bar's pressed signal can set them afterwards.
            barPressed_ = false;
            pressedSet_ = nullptr;
        } else if (event->type() == QEvent::MouseButtonRelease &&
                   static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // The bar's pressed signal came while the press was handled, so a release without
            // it is a click on the background.
            if (barPressed_ && pressedSet_ != nullptr) {
                Chart1ClickSeries(pressedSet_);
            } else {
                Chart1ClickBackground();
            }
            barPressed_ = false;
            pressedSet_ = nullptr;
        }
    }
    return ExperimentPage::eventFilter(watched, event);
}

// Moves the law form's group box into the left panel and exchanges the form's law with this
// page's. While borrowed, editedLaw is the law under test and LawUnderTest keeps the dialog's own
// law. A second call changes nothing, which matters because another swap would mix the two laws
// up.
void TDistributionsPage::BorrowLawBox() {
    if (lawForm_ == nullptr || lawBorrowed_) {
        return;
    }
    std::swap(lawForm_->editedLaw, LawUnderTest);
    QGroupBox* box = lawForm_->DLawGroupBox;
    // The dialog sizes the box for its own larger font; in the panel's small font the box fits
    // 169 pixels, and its fields keep to the top so the button below them stays clear.
    lawBoxMinimumWidth_ = box->minimumWidth();
    // Margins and alignment are changed for the narrow panel, so the dialog's settings are kept
    // for ReturnLawBox to put back.
    lawBoxAlignment_ = box->layout()->alignment();
    box->setMinimumWidth(0);
    box->layout()->setAlignment(Qt::AlignTop);
    box->setParent(leftPanel_);
    box->setGeometry(8, 217, 169, 185);
    box->show();
    AutoParamsButton->setParent(box);
    AutoParamsButton->move(8, 154);
    AutoParamsButton->show();
    // Must follow the swap: the fields still show the dialog's law until they are refreshed.
    lawForm_->RefreshLawControls();
    // The dialog's own checks watch the dialog only; here the fields must be taken over too.
    lawChecks_ = new FieldCheck(window());
    lawChecks_->Add(lawForm_->Edit1, [this] { return lawForm_->Edit1Exit(); });
    lawChecks_->Add(lawForm_->Edit2, [this] { return lawForm_->Edit2Exit(); });
    lawBorrowed_ = true;
}

// Undoes BorrowLawBox and does nothing if the box is not here. The law typed on this page goes
// back to LawUnderTest, ready for the next borrowing, and the dialog regains its own.
void TDistributionsPage::ReturnLawBox() {
    if (!lawBorrowed_) {
        return;
    }
    // The checks call the form's exit handlers on behalf of this page, so they end before the
    // fields leave it.
    delete lawChecks_;
    lawChecks_ = nullptr;
    AutoParamsButton->hide();
    // The button belongs to this page; left as a child of the box, it would move to the dialog
    // along with it.
    AutoParamsButton->setParent(leftPanel_);
    QGroupBox* box = lawForm_->DLawGroupBox;
    box->setMinimumWidth(lawBoxMinimumWidth_);
    box->layout()->setAlignment(lawBoxAlignment_);
    lawForm_->TakeBackGroupBox();
    std::swap(lawForm_->editedLaw, LawUnderTest);
    lawBorrowed_ = false;
}

bool TDistributionsPage::ButtonsEnabled() const {
    return DistrListBox->count() > 0;
}

void TDistributionsPage::ShowTableButtonClick() {
    TTableForm* window = Context().TableWindow();
    if (window != nullptr) {
        ShowResultTable(Context().Dialogs(), *window, Table());
    }
}

void TDistributionsPage::SaveResultsButtonClick() {
    SaveChartPicture(Context().Dialogs(), Context().DialogParent(), *Chart1);
}

void TDistributionsPage::CopyButtonClick() {
    CopyChartPicture(*Chart1);
}

// Fills the list anew after the experiment's results have changed and keeps the chosen entry if
// its caption is still there. Without a copy of the experiment the list, the key and the chart are
// all emptied.
void TDistributionsPage::RebuildList() {
    const CQueuingSystem* copy = Context().ExperimentCopy();
    if (copy == nullptr) {
        DistrListBox->clear();
        ShownHistogram.reset();
        ClearChart();
        Context().UpdateBottomButtons();
        return;
    }
    const QListWidgetItem* chosen = DistrListBox->currentItem();
    // The text is copied before the list is cleared, as clearing deletes the items.
    const QString remembered = chosen != nullptr ? chosen->text() : QString();
    DistrListBox->clear();
    const CQueuingSystem& current = Context().Model();
    for (const HistogramRef& kept : KeptHistograms(*copy)) {
        auto* item = new HistogramItem(QString::fromStdString(
            HistogramCaption(kept.code, kept.object, kept.requestType, *copy, current)));
        // Captions longer than the list look alike; the tooltip shows the whole one.
        item->setToolTip(item->text());
        item->setData(kInfoRole, PackInfo(DistrInfo{kept.object, kept.requestType, kept.code}));
        // Sorting is on, so the item lands in its alphabetical place; item(0) below is therefore
        // the first by caption, not the first one kept.
        DistrListBox->addItem(item);
    }
    if (DistrListBox->count() > 0) {
        const auto found = DistrListBox->findItems(remembered, Qt::MatchExactly);
        DistrListBox->setCurrentItem(found.isEmpty() ? DistrListBox->item(0) : found.first());
    }
    // Also right for an empty list: without a current item DrawChosen clears the chart.
    DrawChosen();
    Context().UpdateBottomButtons();
}

// Selecting an entry does not draw it by itself; until DrawChosen runs, the test and the table
// keep to the histogram last drawn.
void TDistributionsPage::DistrListBoxDblClick(QListWidgetItem* item) {
    if (item != nullptr) {
        DistrListBox->setCurrentItem(item);
        DrawChosen();
    }
}

// Looks the histogram up again on each call instead of keeping a pointer, since the experiment's
// copy may be replaced. Null when there is no copy, nothing was drawn yet, or the copy lacks that
// histogram, so callers must check.
const CDistribution* TDistributionsPage::ChosenHistogram() const {
    const CQueuingSystem* copy = Context().ExperimentCopy();
    if (copy == nullptr || !ShownHistogram) {
        return nullptr;
    }
    return copy->HistogramIndicator(ShownHistogram->histCode, ShownHistogram->histObject,
                                    ShownHistogram->histType);
}

// Counts the requests that did not wait, to be added to a waiting-time histogram when the box is
// ticked. A histogram starting above zero does not cover such waits, hence the test of the lower
// bound. The caller must have got the histogram from the experiment's copy, which is used here
// without a check.
uint32_t TDistributionsPage::ZeroWaitCount(const CDistribution& histogram) const {
    if (!ShownHistogram || ShownHistogram->histCode != icWaitTimeHistogram ||
        !NullRequestCheckBox->isChecked() || histogram.GetLower() >= 0.00000001f) {
        return 0;
    }
    return Context().ExperimentCopy()->IntIndicator(icZeroWaitCount, ShownHistogram->histObject,
                                                    ShownHistogram->histType);
}

// Needs ShownHistogram to be set. The chart and the table both take their bars from here, so they
// agree on whether zero waits are included.
HistogramBars TDistributionsPage::ShownBars(const CDistribution& histogram) const {
    return BarsOf(histogram, ShownHistogram->histCode, ZeroWaitCount(histogram));
}

// Leaves ShownHistogram as it is; RebuildList resets it separately when the experiment's copy is
// gone.
void TDistributionsPage::ClearChart() {
    histogramChart_->Clear();
    NullRequestCheckBox->setEnabled(false);
    Edit22->clear();
}

bool TDistributionsPage::ExpectedShown() const {
    return histogramChart_->ExpectedShown();
}

void TDistributionsPage::DrawChosen() {
    // Expected frequencies belong to the histogram and law last tested, so they go before anything
    // new is drawn, also when only the zero-wait box was clicked.
    histogramChart_->HideExpected();
    const QListWidgetItem* chosen = DistrListBox->currentItem();
    if (chosen == nullptr) {
        ClearChart();
        Context().UpdateBottomButtons();
        return;
    }
    // Set before the calls below, because ChosenHistogram, ZeroWaitCount and ShownBars all read
    // it.
    ShownHistogram = UnpackInfo(chosen->data(kInfoRole).toInt());
    const CDistribution* histogram = ChosenHistogram();
    // Zero waits have a meaning only for waiting times. If the histogram turns out to be missing,
    // ClearChart switches the box off again.
    NullRequestCheckBox->setEnabled(ShownHistogram->histCode == icWaitTimeHistogram);
    if (histogram == nullptr) {
        ClearChart();
        return;
    }
    const HistogramBars bars = ShownBars(*histogram);
    QStringList labels;
    for (const std::string& label : bars.labels) {
        labels << QString::fromStdString(label);
    }
    histogramChart_->SetBars(QList<double>(bars.heights.begin(), bars.heights.end()), labels,
                             chosen->text());
    Label25->setText(QString::fromStdString(bars.sampleCaption));
    Edit22->setText(QString::fromStdString(bars.sampleValue));
    Context().UpdateBottomButtons();
}

void TDistributionsPage::AutoParamsButtonClick() {
    const CDistribution* histogram = ChosenHistogram();
    // A borrowed box also means that lawForm_ is not null, since BorrowLawBox returns early
    // without a form.
    if (histogram == nullptr || DistrListBox->currentItem() == nullptr || !lawBorrowed_) {
        return;
    }
    lawForm_->FitLawToHistogram(*histogram);
    lawForm_->RefreshLawControls();
}

// Checks the entered law, tests the shown histogram against it, draws the expected frequencies
// beside the observed ones and reports the verdict. If the law is invalid or no test can be made,
// the chart and the remembered tests stay as they were.
void TDistributionsPage::Button11Click() {
    const CDistribution* histogram = ChosenHistogram();
    if (histogram == nullptr || DistrListBox->currentItem() == nullptr || !lawBorrowed_) {
        return;
    }
    if (!lawForm_->ValidateLaw()) {
        return;
    }
    // Copied only after ValidateLaw has passed, and used for the test, the table and the record
    // alike.
    const DLaw law = lawForm_->editedLaw;
    const std::optional<HypothesisTest> test = TestHypothesis(*histogram, law);
    if (!test) {
        return;
    }
    // Table computes the expected frequencies again from this law, so later edits of the fields do
    // not alter a test already shown.
    LastTestedLaw = law;
    QList<double> expected;
    for (float value : test->expected) {
        expected << double(value);
    }
    histogramChart_->ShowExpected(expected);
    RememberTest(law, *histogram);
    Context().Dialogs().Message(Context().DialogParent(), MessageIcon::Information,
                                QStringLiteral("Результат"),
                                QString::fromStdString(VerdictMessage(test->verdict)), mbOk);
}

void TDistributionsPage::Chart1ClickSeries(QBarSet* set) {
    QColor color = set->color();
    if (Context().Dialogs().ChooseColor(Context().DialogParent(), color)) {
        set->setColor(color);
    }
}

void TDistributionsPage::Chart1ClickBackground() {
    QColor color = chart_->backgroundBrush().color();
    if (Context().Dialogs().ChooseColor(Context().DialogParent(), color)) {
        chart_->setBackgroundBrush(color);
        chart_->setPlotAreaBackgroundBrush(color);
        // A chart's plot area background is invisible by default, so the brush alone would show
        // nothing.
        chart_->setPlotAreaBackgroundVisible(true);
    }
}

// Builds the table from the same bars as the chart, with a row of expected frequencies when these
// are shown. Empty when there is nothing to show; the list is checked too, because ShownHistogram
// can outlast its entries.
ResultTable TDistributionsPage::Table() const {
    const CDistribution* histogram = ChosenHistogram();
    if (histogram == nullptr || DistrListBox->count() == 0) {
        return {};
    }
    // Declared before the labels and numbers are made, so the comma is in force for them, and the
    // former separator returns on leaving the function.
    const SeparatorScope comma(',');
    const bool expectedShown = ExpectedShown();
    // The zero waits are added here as they are for the bars, so both refer to one sample: with 80
    // recorded and 20 zero waits, a bar of 30 gives 30 / 100 = 0.3.
    const float total = histogram->GetTotal() + float(ZeroWaitCount(*histogram));
    const HistogramBars bars = ShownBars(*histogram);
    const int k = histogram->intervals;
    std::vector<float> expected(size_t(k), 0.0f);
    if (expectedShown) {
        // Called for the expected frequencies it writes, one per interval; its result is not
        // needed here.
        histogram->ChiSquare(LastTestedLaw, expected.data());
    }
    std::vector<QStringList> rows(expectedShown ? 4 : 3);
    // Queue lengths and the like are whole numbers, so a bar stands for a single value or, with
    // cellLabels, for a range; other histograms are labelled by the middle of the interval.
    rows[0] << (!IsLengthHistogram(ShownHistogram->histCode) ? QStringLiteral("Середина интервала")
                : bars.cellLabels                            ? QStringLiteral("Интервал")
                                                             : QStringLiteral("Значение"));
    rows[1] << QStringLiteral("Абсолютная частота");
    rows[2] << QStringLiteral("Относительная частота");
    if (expectedShown) {
        rows[3] << QStringLiteral("Теоретическая частота");
    }
    // Relies on the bars having a height and a label for each of the k intervals.
    for (int i = 0; i < k; ++i) {
        const float count = float(bars.heights[size_t(i)]);
        rows[0] << QString::fromStdString(bars.labels[size_t(i)]);
        rows[1] << Format(count);
        // An empty sample would divide by zero, so its relative frequencies are given as 0.
        rows[2] << (total < 0.00001f ? QStringLiteral("0") : Format(count / total));
        if (expectedShown) {
            rows[3] << Format(expected[size_t(i)]);
        }
    }
    ResultTable table;
    table.caption = QStringLiteral("Распределение - ") +
                    QString::fromStdString(HistogramCaption(
                        ShownHistogram->histCode, ShownHistogram->histObject,
                        ShownHistogram->histType, *Context().ExperimentCopy(), Context().Model()));
    table.rows = std::move(rows);
    return table;
}

QList<double> TDistributionsPage::ObservedBars() const {
    return histogramChart_->ObservedBars();
}

QList<double> TDistributionsPage::ExpectedBars() const {
    return histogramChart_->ExpectedBars();
}

QStringList TDistributionsPage::BarLabels() const {
    return histogramChart_->Labels();
}

QString TDistributionsPage::Mark(int i) const {
    return histogramChart_->Mark(i);
}

bool TDistributionsPage::MarksDrawn() const {
    return histogramChart_->MarksDrawn();
}

// Stores the tested law together with the bars and bounds it was tested on, the evidence Fits
// compares later. Needs ShownHistogram to be set.
void TDistributionsPage::RememberTest(const DLaw& law, const CDistribution& histogram) {
    const HistogramRef ref{ShownHistogram->histCode, ShownHistogram->histObject,
                           ShownHistogram->histType};
    // One test is kept per histogram: a new one replaces the old, even for a different law.
    std::erase_if(tested_, [&ref](const Tested& t) { return t.fit.histogram == ref; });
    // The test takes the histogram itself, whether or not the zero waits are shown.
    tested_.push_back({{ref, law},
                       BarsOf(histogram, ref.code).heights,
                       histogram.GetLower(),
                       histogram.GetUpper()});
}

// Returns the tests that still hold for the present experiment. A test whose histogram is gone or
// has changed is left out but stays in tested_, so it counts again if the same data come back.
std::vector<HistogramFit> TDistributionsPage::Fits() const {
    std::vector<HistogramFit> fits;
    const CQueuingSystem* copy = Context().ExperimentCopy();
    for (const Tested& t : tested_) {
        const HistogramRef& ref = t.fit.histogram;
        const CDistribution* histogram =
            copy != nullptr ? copy->HistogramIndicator(ref.code, ref.object, ref.requestType)
                            : nullptr;
        // Exact comparison fits here, as unchanged data give the same numbers again. The bounds
        // are compared too, because equal heights over another range would be a different
        // histogram.
        if (histogram != nullptr && histogram->GetLower() == t.lower &&
            histogram->GetUpper() == t.upper && BarsOf(*histogram, ref.code).heights == t.heights) {
            fits.push_back(t.fit);
        }
    }
    return fits;
}
