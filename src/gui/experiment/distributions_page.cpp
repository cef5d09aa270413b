#include "gui/experiment/distributions_page.h"

#include "analysis/application_data.h"
#include "analysis/axis_ticks.h"
#include "analysis/hypothesis.h"
#include "engine/indicator_codes.h"
#include "engine/queuing_system.h"
#include "gui/common/dlaw_form.h"
#include "gui/common/field_check.h"
#include "gui/common/prompts.h"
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

constexpr uint8_t kHistogramCodes[] = {icIdleTimeHistogram,    icServiceTimeHistogram,
                                       icQueueLengthHistogram, icWaitTimeHistogram,
                                       icLifeTimeHistogram,    icInSystemHistogram};
constexpr int kInfoRole = Qt::UserRole;

QString Format(float x) {
    return QString::fromStdString(FormatValue(x));
}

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

bool IsLengthCode(uint8_t code) {
    return code == icQueueLengthHistogram || code == icInSystemHistogram;
}

// The decimal separator for the lifetime of the object, then the previous one again.
class SeparatorScope {
public:
    explicit SeparatorScope(char separator) : previous_(Formatter().GetSeparator()) {
        Formatter().SetSeparator(separator);
    }
    ~SeparatorScope() { Formatter().SetSeparator(previous_); }
    SeparatorScope(const SeparatorScope&) = delete;
    SeparatorScope& operator=(const SeparatorScope&) = delete;

private:
    char previous_;
};

} // namespace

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
    AutoParamsButton->hide();
    Button11 = new QPushButton(QStringLiteral("Проверить гипотезу"), leftPanel_);
    Button11->setObjectName(QStringLiteral("Button11"));
    Button11->setToolTip(QStringLiteral(
        "Проверить с помощью критерия хи-квадрат,\nподходит ли выбранный закон распределения для "
        "описания экспериментального распределения."));
    Button11->setGeometry(8, 410, 169, 25);

    chart_ = new QChart;
    chart_->legend()->hide();
    chart_->setBackgroundRoundness(0);
    // A plain colour rather than the theme's gradient, so the colour dialog starts from what is
    // shown.
    chart_->setBackgroundBrush(QColor(Qt::white));
    // The white chart fills its view to the edges, on screen and in the exported picture.
    chart_->layout()->setContentsMargins(0, 0, 0, 0);
    series_ = new QBarSeries(chart_);
    Series1 = new QBarSet(QString(), this);
    Series1->setColor(Qt::red);
    Series1->setBorderColor(Qt::black);
    Series5 = new QBarSet(QString(), this);
    Series5->setColor(Qt::white);
    Series5->setBorderColor(QColor(0, 0, 160));
    // Marks only on the observed bars.
    Series5->setLabelColor(Qt::transparent);
    Series1->setLabelColor(Qt::black);
    series_->append(Series1);
    series_->setLabelsVisible(true);
    series_->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    series_->setBarWidth(0.9);
    chart_->addSeries(series_);
    // Bar i stands at x = i; the labels sit on the bars' values, only as many as fit.
    axisX_ = new QCategoryAxis(chart_);
    axisX_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axisX_->setGridLineVisible(false);
    axisY_ = new QValueAxis(chart_);
    axisY_->setLabelFormat(QStringLiteral("%.10g"));
    chart_->addAxis(axisX_, Qt::AlignBottom);
    chart_->addAxis(axisY_, Qt::AlignLeft);
    series_->attachAxis(axisX_);
    series_->attachAxis(axisY_);
    Chart1 = new QChartView(chart_, splitter);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setAccessibleName(QStringLiteral("Гистограмма распределения"));
    Chart1->viewport()->installEventFilter(this);
    splitter->addWidget(leftPanel_);
    splitter->addWidget(Chart1);
    splitter->setStretchFactor(1, 1);
    splitter->setCollapsible(0, false);
    splitter->setCollapsible(1, false);
    splitter->setSizes({185, 10000});
    leftPanel_->installEventFilter(this);

    connect(chart_, &QChart::plotAreaChanged, this, &TDistributionsPage::FitChart);
    // The view answers the cursor's rest with the tooltip of the chart item under it, so the
    // hovered bar's mark becomes the chart's tooltip while the cursor is on the bar.
    connect(Series1, &QBarSet::hovered, this, [this](bool entered, int i) {
        const bool tip = entered && !MarksDrawn() && i >= 0 && i < Series1->count();
        chart_->setToolTip(tip ? Mark(i) : QString());
        if (tip) {
            QToolTip::showText(QCursor::pos(), Mark(i), Chart1);
        } else {
            QToolTip::hideText();
        }
    });
    for (QBarSet* set : {Series1, Series5}) {
        connect(set, &QBarSet::pressed, this, [this, set](int) {
            barPressed_ = true;
            pressedSet_ = set;
        });
    }
    connect(DistrListBox, &QListWidget::itemDoubleClicked, this,
            &TDistributionsPage::DistrListBoxDblClick);
    connect(NullRequestCheckBox, &QCheckBox::clicked, this, &TDistributionsPage::DrawChosen);
    connect(AutoParamsButton, &QPushButton::clicked, this,
            &TDistributionsPage::AutoParamsButtonClick);
    connect(Button11, &QPushButton::clicked, this, &TDistributionsPage::Button11Click);
    ClearChart();
}

bool TDistributionsPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == leftPanel_ && event->type() == QEvent::Resize) {
        DistrListBox->setGeometry(1, 1, leftPanel_->width() - 2, DistrListBox->height());
    }
    if (watched == Chart1->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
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

void TDistributionsPage::BorrowLawBox() {
    if (lawForm_ == nullptr || lawBorrowed_) {
        return;
    }
    std::swap(lawForm_->editedLaw, LawUnderTest);
    QGroupBox* box = lawForm_->DLawGroupBox;
    // The dialog sizes the box for its own larger font; in the panel's small font the box fits
    // 169 pixels, and its fields keep to the top so the button below them stays clear.
    lawBoxMinimumWidth_ = box->minimumWidth();
    lawBoxAlignment_ = box->layout()->alignment();
    box->setMinimumWidth(0);
    box->layout()->setAlignment(Qt::AlignTop);
    box->setParent(leftPanel_);
    box->setGeometry(8, 217, 169, 185);
    box->show();
    AutoParamsButton->setParent(box);
    AutoParamsButton->move(8, 154);
    AutoParamsButton->show();
    lawForm_->RefreshLawControls();
    // The dialog's own checks watch the dialog only; here the fields must be taken over too.
    lawChecks_ = new FieldCheck(window());
    lawChecks_->Add(lawForm_->Edit1, [this] { return lawForm_->Edit1Exit(); });
    lawChecks_->Add(lawForm_->Edit2, [this] { return lawForm_->Edit2Exit(); });
    lawBorrowed_ = true;
}

void TDistributionsPage::ReturnLawBox() {
    if (!lawBorrowed_) {
        return;
    }
    delete lawChecks_;
    lawChecks_ = nullptr;
    AutoParamsButton->hide();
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
    const QString remembered = chosen != nullptr ? chosen->text() : QString();
    DistrListBox->clear();
    const CQueuingSystem& current = Context().Model();
    const auto add = [&](uint8_t o, uint8_t t) {
        for (uint8_t code : kHistogramCodes) {
            if (copy->HistogramIndicator(code, o, t) == nullptr) {
                continue;
            }
            auto* item = new HistogramItem(
                QString::fromStdString(HistogramCaption(code, o, t, *copy, current)));
            // Captions longer than the list look alike; the tooltip shows the whole one.
            item->setToolTip(item->text());
            item->setData(kInfoRole, PackInfo(DistrInfo{o, t, code}));
            DistrListBox->addItem(item);
        }
    };
    for (int o = 0; o <= copy->ObjectCount(); ++o) {
        const uint8_t object = o < copy->ObjectCount() ? uint8_t(o) : uint8_t(255);
        for (int t = 0; t <= copy->RequestTypeCount(); ++t) {
            add(object, t < copy->RequestTypeCount() ? uint8_t(t) : uint8_t(255));
        }
    }
    if (DistrListBox->count() > 0) {
        const auto found = DistrListBox->findItems(remembered, Qt::MatchExactly);
        DistrListBox->setCurrentItem(found.isEmpty() ? DistrListBox->item(0) : found.first());
    }
    DrawChosen();
    Context().UpdateBottomButtons();
}

void TDistributionsPage::DistrListBoxDblClick(QListWidgetItem* item) {
    if (item != nullptr) {
        DistrListBox->setCurrentItem(item);
        DrawChosen();
    }
}

const CDistribution* TDistributionsPage::ChosenHistogram() const {
    const CQueuingSystem* copy = Context().ExperimentCopy();
    if (copy == nullptr || !ShownHistogram) {
        return nullptr;
    }
    return copy->HistogramIndicator(ShownHistogram->histCode, ShownHistogram->histObject,
                                    ShownHistogram->histType);
}

uint32_t TDistributionsPage::ZeroWaitCount(const CDistribution& histogram) const {
    if (!ShownHistogram || ShownHistogram->histCode != icWaitTimeHistogram ||
        !NullRequestCheckBox->isChecked() || histogram.GetLower() >= 0.00000001f) {
        return 0;
    }
    return Context().ExperimentCopy()->IntIndicator(icZeroWaitCount, ShownHistogram->histObject,
                                                    ShownHistogram->histType);
}

std::optional<QString> TDistributionsPage::CellLabel(const CDistribution& histogram, int i) const {
    const auto* cells = dynamic_cast<const CIDistribution*>(&histogram);
    if (!ShownHistogram || !IsLengthCode(ShownHistogram->histCode) || cells == nullptr ||
        cells->width <= 1) {
        return std::nullopt;
    }
    const int64_t first = int64_t(cells->lower) + int64_t(i) * cells->width;
    return QString::number(first) + QStringLiteral("…") + QString::number(first + cells->width - 1);
}

void TDistributionsPage::ClearChart() {
    ShowExpected(false);
    Series1->remove(0, Series1->count());
    chart_->setTitle(QString());
    barLabels_.clear();
    FitChart();
    NullRequestCheckBox->setEnabled(false);
    Edit22->clear();
}

void TDistributionsPage::ShowExpected(bool shown) {
    if (shown == expectedShown_) {
        return;
    }
    if (shown) {
        series_->append(Series5);
    } else {
        series_->take(Series5);
        Series5->setParent(this);
    }
    expectedShown_ = shown;
}

void TDistributionsPage::DrawChosen() {
    ShowExpected(false);
    Series1->remove(0, Series1->count());
    const QListWidgetItem* chosen = DistrListBox->currentItem();
    if (chosen == nullptr) {
        ClearChart();
        Context().UpdateBottomButtons();
        return;
    }
    ShownHistogram = UnpackInfo(chosen->data(kInfoRole).toInt());
    const CDistribution* histogram = ChosenHistogram();
    NullRequestCheckBox->setEnabled(ShownHistogram->histCode == icWaitTimeHistogram);
    if (histogram == nullptr) {
        ClearChart();
        return;
    }
    const uint32_t zero = ZeroWaitCount(*histogram);
    QStringList categories;
    for (int i = 0; i < histogram->intervals; ++i) {
        float frequency = 0.0f;
        float center = 0.0f;
        histogram->GetInterval(i, frequency, center);
        const std::optional<QString> label = CellLabel(*histogram, i);
        const double y = double(frequency) + (i == 0 && !label ? zero : 0);
        Series1->append(y);
        categories << (label ? *label : Format(center));
    }
    barLabels_ = categories;
    labelEvery_ = 0;
    FitChart();
    chart_->setTitle(chosen->text());
    if (IsLengthCode(ShownHistogram->histCode)) {
        Label25->setText(QStringLiteral("Общая сумма"));
        Edit22->setText(Format(histogram->GetTotal()));
    } else {
        Label25->setText(QStringLiteral("Объем выборки"));
        Edit22->setText(QString::number(uint64_t(histogram->valueCount) + zero));
    }
    Context().UpdateBottomButtons();
}

void TDistributionsPage::AutoParamsButtonClick() {
    const CDistribution* histogram = ChosenHistogram();
    if (histogram == nullptr || DistrListBox->currentItem() == nullptr || !lawBorrowed_) {
        return;
    }
    lawForm_->FitLawToHistogram(*histogram);
    lawForm_->RefreshLawControls();
}

void TDistributionsPage::Button11Click() {
    const CDistribution* histogram = ChosenHistogram();
    if (histogram == nullptr || DistrListBox->currentItem() == nullptr || !lawBorrowed_) {
        return;
    }
    if (!lawForm_->ValidateLaw()) {
        return;
    }
    const DLaw law = lawForm_->editedLaw;
    const std::optional<HypothesisTest> test = TestHypothesis(*histogram, law);
    if (!test) {
        return;
    }
    LastTestedLaw = law;
    Series5->remove(0, Series5->count());
    for (float expected : test->expected) {
        Series5->append(double(expected));
    }
    ShowExpected(true);
    FitChart();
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
        chart_->setPlotAreaBackgroundVisible(true);
    }
}

ResultTable TDistributionsPage::Table() const {
    const CDistribution* histogram = ChosenHistogram();
    if (histogram == nullptr || DistrListBox->count() == 0) {
        return {};
    }
    const SeparatorScope comma(',');
    const uint32_t zero = ZeroWaitCount(*histogram);
    const float total = histogram->GetTotal() + float(zero);
    const int k = histogram->intervals;
    std::vector<float> expected(size_t(k), 0.0f);
    if (expectedShown_) {
        histogram->ChiSquare(LastTestedLaw, expected.data());
    }
    const bool labelled = CellLabel(*histogram, 0).has_value();
    std::vector<QStringList> rows(expectedShown_ ? 4 : 3);
    rows[0] << (!IsLengthCode(ShownHistogram->histCode) ? QStringLiteral("Середина интервала")
                : labelled                              ? QStringLiteral("Интервал")
                                                        : QStringLiteral("Значение"));
    rows[1] << QStringLiteral("Абсолютная частота");
    rows[2] << QStringLiteral("Относительная частота");
    if (expectedShown_) {
        rows[3] << QStringLiteral("Теоретическая частота");
    }
    for (int i = 0; i < k; ++i) {
        float frequency = 0.0f;
        float center = 0.0f;
        histogram->GetInterval(i, frequency, center);
        const std::optional<QString> label = CellLabel(*histogram, i);
        const float count = frequency + float(i == 0 && !label ? zero : 0);
        rows[0] << (label ? *label : Format(center));
        rows[1] << Format(count);
        rows[2] << (total < 0.00001f ? QStringLiteral("0") : Format(count / total));
        if (expectedShown_) {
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
    QList<double> bars;
    for (int i = 0; i < Series1->count(); ++i) {
        bars << Series1->at(i);
    }
    return bars;
}

QList<double> TDistributionsPage::ExpectedBars() const {
    QList<double> bars;
    if (expectedShown_) {
        for (int i = 0; i < Series5->count(); ++i) {
            bars << Series5->at(i);
        }
    }
    return bars;
}

QStringList TDistributionsPage::BarLabels() const {
    return barLabels_;
}

QString TDistributionsPage::Mark(int i) const {
    // The chart writes a bar's value mark this way.
    return QString::number(Series1->at(i), 'g', 6);
}

bool TDistributionsPage::MarksDrawn() const {
    return series_->isLabelsVisible();
}

void TDistributionsPage::FitChart() {
    // Changing the axes moves the plot area, which calls this again.
    if (fitting_) {
        return;
    }
    fitting_ = true;
    const int bars = Series1->count();
    const QRectF plot = chart_->plotArea();
    const double width = plot.width();

    const QFontMetricsF markMetrics(Series1->labelFont());
    double widestMark = 0.0;
    double top = 0.0;
    for (int i = 0; i < bars; ++i) {
        widestMark = std::max(widestMark, markMetrics.horizontalAdvance(Mark(i)));
        top = std::max(top, Series1->at(i));
    }
    for (int i = 0; expectedShown_ && i < Series5->count(); ++i) {
        top = std::max(top, Series5->at(i));
    }
    // Beside the expected bars an observed bar sits left of its category's middle.
    const double offset = expectedShown_ ? series_->barWidth() / 4.0 : 0.0;
    const double half = widestMark / 2.0 + 2.0;
    // Room in categories beyond the outer bars, so that their marks are not cut at the sides.
    double pad = 0.0;
    if (bars > 0 && width > 2.0 * half) {
        pad = std::max(0.0, (half * bars - width * (0.5 - offset)) / (width - 2.0 * half));
    }
    const double category = width / (std::max(bars, 1) + 2.0 * pad);
    // A mark is drawn when it cannot touch its neighbours; otherwise it is the bar's tooltip.
    const bool marks = bars > 0 && widestMark + 4.0 <= category;
    if (!marks) {
        pad = 0.0;
    }
    if (series_->isLabelsVisible() != marks) {
        series_->setLabelsVisible(marks);
    }

    // Room above the highest bar for its mark, then a round top tick.
    const double room = (marks ? markMetrics.height() : 0.0) + 8.0;
    double high = top > 0.0 ? top * 1.05 : 1.0;
    if (top > 0.0 && plot.height() > 2.0 * room) {
        high = std::max(high, top * plot.height() / (plot.height() - room));
    }
    // Up to eight steps keep the top tick close above the bars.
    const double step = RoundTickStep(high, 8);
    high = TickCeil(high, step);
    axisY_->setRange(0.0, high);
    axisY_->setTickCount(int(std::lround(high / step)) + 1);

    const QFontMetricsF labelMetrics(axisX_->labelsFont());
    double widestLabel = 0.0;
    for (const QString& label : barLabels_) {
        widestLabel = std::max(widestLabel, labelMetrics.horizontalAdvance(label));
    }
    // The axis gives each label the width divided by its labels plus one, less its padding,
    // and cuts longer ones; so only as many labels as fit that way are shown.
    const double slot = widestLabel + 16.0;
    const int fit = std::max(1, int(width / slot) - 1);
    const int every = std::max(1, (std::max(bars, 1) + fit - 1) / fit);
    if (every != labelEvery_ || axisX_->count() == 0 || bars == 0) {
        labelEvery_ = every;
        for (const QString& label : axisX_->categoriesLabels()) {
            axisX_->remove(label);
        }
        for (int i = 0; i < barLabels_.size(); i += every) {
            axisX_->append(barLabels_[i], i);
        }
    }
    axisX_->setStartValue(-0.5 - pad);
    axisX_->setRange(-0.5 - pad, std::max(bars, 1) - 0.5 + pad);
    fitting_ = false;
}
