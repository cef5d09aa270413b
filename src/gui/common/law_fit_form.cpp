/*
 * Takes a sample of numbers to a chosen distribution law. Opening, pasting or changing the column
 * or decimal mark leads to Load, which reads, sorts and fits on a worker thread and replaces data_
 * and fit_ on the window's thread once all of that has succeeded. ShowData and ShowLaws fill the
 * labels and the list from these two fields, and LawChosen brings the note, the "Применить" button
 * and the chart in line with the current row. Table rows and fit_.laws share one index, so a
 * change of fit_ must be followed by ShowLaws. A new interval count repeats just the chi-square
 * test.
 */
#include "gui/common/law_fit_form.h"

#include "analysis/application_data.h"
#include "analysis/axis_ticks.h"
#include "gui/common/prompts.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QGraphicsLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <new>

namespace {

const QString kTitle = QStringLiteral("Закон распределения по данным");
// Pairs of a description and its masks, divided by "|", in the form handed to
// Prompts::OpenFileName.
const QString kFileFilter =
    QStringLiteral("Текстовые файлы и CSV (*.txt;*.csv;*.dat)|*.txt;*.csv;*.dat|"
                   "Все файлы (*.*)|*.*");
const QString kDash = QStringLiteral("—");
// Points of a density curve across the chart.
constexpr int kCurvePoints = 400;

// The order must match the header labels and the order in which ShowLaws fills its cells. cColumns
// is the count, and the columns from cChiSquare on hold numbers and are aligned right.
enum Column { cLaw, cParameters, cMethod, cChiSquare, cDf, cChiP, cKs, cKsP, cColumns };

// fromStdString takes the bytes as UTF-8, so the std::string texts joined in this window must be
// UTF-8 too.
QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// NaN and infinity come out as a dash, so a statistic that could not be computed needs no check by
// the caller.
QString Number(double x) {
    return std::isfinite(x) ? Text(FormatValue(float(x))) : kDash;
}

// What a reading gives to the window: the values and their fit, or why there are none.
struct Outcome {
    SampleReadResult read;
    SampleFit fit;
    // Set when the reader reports Interrupted or when the stop flag is up after the fit; Load then
    // drops the whole outcome without a message.
    bool interrupted = false;
    // Carries a failed allocation from the worker to the window's thread, where the message can be
    // shown.
    bool outOfMemory = false;
};

} // namespace

TLawFitForm::TLawFitForm(Prompts& prompts, QWidget* parent) : QDialog(parent), prompts_(prompts) {
    setObjectName(QStringLiteral("LawFitForm"));
    setWindowTitle(kTitle);

    OpenButton = new QPushButton(QStringLiteral("Открыть файл…"), this);
    OpenButton->setObjectName(QStringLiteral("OpenButton"));
    // Enter means "Применить", whichever button was pressed last.
    OpenButton->setAutoDefault(false);
    OpenButton->setToolTip(QStringLiteral("Прочитать измеренные значения из текстового файла или "
                                          "CSV: по числу в строке или выбранный столбец"));
    PasteButton = new QPushButton(QStringLiteral("Вставить из буфера обмена"), this);
    PasteButton->setObjectName(QStringLiteral("PasteButton"));
    PasteButton->setAutoDefault(false);
    PasteButton->setToolTip(QStringLiteral("Взять значения из скопированного текста, например из "
                                           "столбца таблицы"));
    ColumnSpin = new QSpinBox(this);
    ColumnSpin->setObjectName(QStringLiteral("ColumnSpin"));
    ColumnSpin->setRange(1, 100000);
    auto* columnLabel = new QLabel(QStringLiteral("Столбец:"), this);
    columnLabel->setBuddy(ColumnSpin);
    DecimalCombo = new QComboBox(this);
    DecimalCombo->setObjectName(QStringLiteral("DecimalCombo"));
    // ReadOptions goes by the index of these items: 0 is automatic, 1 the point, 2 the comma. A
    // reordering here must be repeated there.
    DecimalCombo->addItems(
        {QStringLiteral("определить"), QStringLiteral("точка"), QStringLiteral("запятая")});
    DecimalCombo->setToolTip(QStringLiteral(
        "Десятичный разделитель чисел; «определить» — по первым строкам данных.\nПри десятичной "
        "точке поля разделяются и запятыми, при запятой — только точкой с запятой,\nтабуляцией "
        "и пробелами."));
    auto* decimalLabel = new QLabel(QStringLiteral("Дробная часть:"), this);
    decimalLabel->setBuddy(DecimalCombo);
    auto* sourceRow = new QHBoxLayout;
    sourceRow->addWidget(OpenButton);
    sourceRow->addWidget(PasteButton);
    sourceRow->addStretch();
    sourceRow->addWidget(columnLabel);
    sourceRow->addWidget(ColumnSpin);
    sourceRow->addSpacing(12);
    sourceRow->addWidget(decimalLabel);
    sourceRow->addWidget(DecimalCombo);

    SourceLabel = new QLabel(this);
    SourceLabel->setObjectName(QStringLiteral("SourceLabel"));
    SourceLabel->setWordWrap(true);
    SourceLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    SummaryLabel = new QLabel(this);
    SummaryLabel->setObjectName(QStringLiteral("SummaryLabel"));
    SummaryLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    LawTable = new QTableWidget(0, cColumns, this);
    LawTable->setObjectName(QStringLiteral("LawTable"));
    LawTable->setAccessibleName(QStringLiteral("Законы распределения по согласию с данными"));
    LawTable->setHorizontalHeaderLabels({QStringLiteral("Закон"), QStringLiteral("Параметры"),
                                         QStringLiteral("Оценка"), QStringLiteral("Хи-квадрат"),
                                         QStringLiteral("Ст. св."), QStringLiteral("p (хи-кв.)"),
                                         QStringLiteral("D (К–С)"), QStringLiteral("p (К–С)")});
    LawTable->horizontalHeaderItem(cMethod)->setToolTip(
        QStringLiteral("МП — метод максимального правдоподобия, ММ — метод моментов"));
    LawTable->horizontalHeaderItem(cChiSquare)
        ->setToolTip(
            QStringLiteral("Критерий хи-квадрат Пирсона на интервалах гистограммы; интервалы, где "
                           "ожидается меньше 5 значений, объединяются с соседними"));
    LawTable->horizontalHeaderItem(cKs)->setToolTip(
        QStringLiteral("Статистика Колмогорова–Смирнова: наибольшее расхождение функций "
                       "распределения; законы упорядочены по ней"));
    LawTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    LawTable->setSelectionMode(QAbstractItemView::SingleSelection);
    LawTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LawTable->verticalHeader()->hide();

    chart_ = new QChart;
    chart_->legend()->hide();
    chart_->setBackgroundRoundness(0);
    chart_->layout()->setContentsMargins(0, 0, 0, 0);
    barsOutline_ = new QLineSeries(chart_);
    // With no lower series the area is filled down to the bottom of the plot. DrawChart starts the
    // vertical axis at 0, so the bars stand on zero.
    bars_ = new QAreaSeries(barsOutline_);
    bars_->setColor(QColor(200, 215, 240));
    bars_->setBorderColor(QColor(0, 0, 160));
    density_ = new QLineSeries(chart_);
    QPen curve(Qt::red);
    curve.setWidth(2);
    density_->setPen(curve);
    chart_->addSeries(bars_);
    chart_->addSeries(density_);
    // Labels of the values' axis are written by the program's formatter at exact multiples of
    // the step, so a tick at 0 never reads -5.55E-17.
    axisX_ = new QCategoryAxis(chart_);
    axisX_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axisY_ = new QValueAxis(chart_);
    axisY_->setLabelFormat(QStringLiteral("%.3g"));
    axisY_->setTitleText(QStringLiteral("плотность"));
    chart_->addAxis(axisX_, Qt::AlignBottom);
    chart_->addAxis(axisY_, Qt::AlignLeft);
    // A series can be attached only to an axis of the same chart, so this comes after both the
    // series and the axes have been added.
    for (QAbstractSeries* series :
         {static_cast<QAbstractSeries*>(bars_), static_cast<QAbstractSeries*>(density_)}) {
        series->attachAxis(axisX_);
        series->attachAxis(axisY_);
    }
    ChartView = new QChartView(chart_, this);
    ChartView->setObjectName(QStringLiteral("ChartView"));
    ChartView->setAccessibleName(
        QStringLiteral("Гистограмма данных и плотность выбранного закона"));
    ChartView->setRenderHint(QPainter::Antialiasing);
    ChartView->setMinimumSize(360, 260);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(LawTable);
    splitter->addWidget(ChartView);
    splitter->setChildrenCollapsible(false);
    // Room left over goes to the chart; the list keeps the width of its columns.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);

    IntervalsSpin = new QSpinBox(this);
    IntervalsSpin->setObjectName(QStringLiteral("IntervalsSpin"));
    IntervalsSpin->setRange(kMinFitIntervals, kMaxFitIntervals);
    // A starting value until there is data; ShowData keeps the control disabled till then. The
    // signal is connected further down, so nothing is recomputed here.
    IntervalsSpin->setValue(SturgesIntervals(0));
    IntervalsSpin->setToolTip(QStringLiteral("Число интервалов гистограммы и критерия хи-квадрат"));
    auto* intervalsLabel = new QLabel(QStringLiteral("Интервалов:"), this);
    intervalsLabel->setBuddy(IntervalsSpin);
    RuleLabel = new QLabel(this);
    RuleLabel->setObjectName(QStringLiteral("RuleLabel"));
    auto* intervalsRow = new QHBoxLayout;
    intervalsRow->addWidget(intervalsLabel);
    intervalsRow->addWidget(IntervalsSpin);
    intervalsRow->addWidget(RuleLabel);
    intervalsRow->addStretch();

    NoteLabel = new QLabel(this);
    NoteLabel->setObjectName(QStringLiteral("NoteLabel"));
    NoteLabel->setWordWrap(true);
    NoteLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    ApplyButton = new QPushButton(QStringLiteral("Применить"), this);
    ApplyButton->setObjectName(QStringLiteral("ApplyButton"));
    ApplyButton->setToolTip(
        QStringLiteral("Установить выбранный закон с его параметрами в окне закона распределения"));
    ApplyButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ApplyButton);
    buttons->addWidget(CancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(sourceRow);
    layout->addWidget(SourceLabel);
    layout->addWidget(SummaryLabel);
    layout->addWidget(splitter, 1);
    layout->addLayout(intervalsRow);
    layout->addWidget(NoteLabel);
    layout->addLayout(buttons);
    resize(1100, 600);

    connect(OpenButton, &QPushButton::clicked, this, &TLawFitForm::OpenButtonClick);
    connect(PasteButton, &QPushButton::clicked, this, &TLawFitForm::PasteButtonClick);
    connect(ColumnSpin, &QSpinBox::valueChanged, this, &TLawFitForm::ReadingChanged);
    // activated comes only from the user's choice, while valueChanged of the spin boxes also comes
    // from setValue in code. That is why the code that sets the spin boxes later blocks their
    // signals.
    connect(DecimalCombo, &QComboBox::activated, this, &TLawFitForm::ReadingChanged);
    connect(IntervalsSpin, &QSpinBox::valueChanged, this, &TLawFitForm::IntervalsChanged);
    connect(LawTable, &QTableWidget::itemSelectionChanged, this, &TLawFitForm::LawChosen);
    connect(LawTable, &QTableWidget::cellDoubleClicked, this, &TLawFitForm::ApplyButtonClick);
    connect(ApplyButton, &QPushButton::clicked, this, &TLawFitForm::ApplyButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Both run on the empty data_ and fit_ to show the hint, disable "Применить" and draw empty
    // axes. They use nearly every widget, so they must stay after all of them are created.
    ShowData();
    ShowLaws(0);
}

TLawFitForm::~TLawFitForm() = default;

// A table can keep its current row after the selection is cleared, so the selection is tested as
// well as the row. A law that was not fitted gives nullopt, which keeps "Применить" disabled for
// its row.
std::optional<DLaw> TLawFitForm::ChosenLaw() const {
    const int row = LawTable->currentRow();
    if (row < 0 || size_t(row) >= fit_.laws.size() || !fit_.laws[size_t(row)].fitted ||
        LawTable->selectedItems().isEmpty()) {
        return std::nullopt;
    }
    return fit_.laws[size_t(row)].law;
}

bool TLawFitForm::LoadFile(const QString& path) {
    // The last argument asks for a fresh interval count by Sturges' rule, since the count set for
    // earlier data need not suit a new sample.
    return Load(Source::File, path, QString(), true);
}

bool TLawFitForm::LoadText(const QString& text) {
    return Load(Source::Clipboard, QString(), text, true);
}

void TLawFitForm::OpenButtonClick() {
    const QString path = prompts_.OpenFileName(this, kFileFilter, QString());
    if (!path.isEmpty()) {
        LoadFile(path);
    }
}

void TLawFitForm::PasteButtonClick() {
    LoadText(QGuiApplication::clipboard()->text());
}

// Before the first reading there is nothing to read again, so the controls' state is just
// remembered. Later the kept path or text is read anew with the user's interval count. If column 1
// is shown and column 5 cannot be read, the spin box returns to 1 and the old data stay.
void TLawFitForm::ReadingChanged() {
    if (source_ == Source::None) {
        shownColumn_ = ColumnSpin->value();
        shownDecimal_ = DecimalCombo->currentIndex();
        return;
    }
    if (!Load(source_, path_, text_, false)) {
        // Without the blocker, putting the old column back would emit valueChanged and start
        // another reading from inside this one.
        const QSignalBlocker column(ColumnSpin);
        const QSignalBlocker decimal(DecimalCombo);
        ColumnSpin->setValue(shownColumn_);
        DecimalCombo->setCurrentIndex(shownDecimal_);
    }
}

void TLawFitForm::IntervalsChanged(int intervals) {
    if (data_.values.empty()) {
        return;
    }
    // Only the chi-square part depends on the intervals, so the values are neither read nor fitted
    // again. The list is then rebuilt because its chi-square cells have changed.
    RetestChiSquare(fit_, data_.values, intervals);
    // The laws keep their order, so the chosen row stays the chosen law.
    ShowLaws(LawTable->currentRow());
}

SampleReadOptions TLawFitForm::ReadOptions() const {
    SampleReadOptions options;
    options.column = uint32_t(ColumnSpin->value());
    switch (DecimalCombo->currentIndex()) {
    case 1:
        options.decimal = DecimalMark::Point;
        break;
    case 2:
        options.decimal = DecimalMark::Comma;
        break;
    default:
        options.decimal = DecimalMark::Auto;
        break;
    }
    return options;
}

// Everything the worker needs is copied out of the widgets first, as widgets may be used only on
// the window's thread. The members are assigned after the last failure check, so each false return
// leaves the previous data, fit and list as they were.
bool TLawFitForm::Load(Source source, const QString& path, const QString& text,
                       bool freshIntervals) {
    const SampleReadOptions options = ReadOptions();
    const std::string file = QFile::encodeName(path).toStdString();
    const std::string bytes = text.toStdString();
    // Used when the same source is read again, so that a change of column or decimal mark keeps
    // the count the user has set.
    const int given = IntervalsSpin->value();
    // These three are shared by the two threads: the worker writes share and fitting, the window
    // writes stop. They are atomic because no lock guards them.
    std::atomic<double> share{0.0};
    std::atomic<bool> fitting{false};
    std::atomic<bool> stop{false};
    // The work runs beside the window's thread, which keeps the progress window alive; the
    // analysis layer touches nothing of the windows.
    auto work = [&]() {
        Outcome o;
        try {
            // Called by the reader with the share done; returning false asks it to stop. The
            // clipboard text is read without this callback, so a stop pressed meanwhile is seen by
            // the fit or by the check after it.
            const SampleProgress progress = [&](double s) {
                share = s;
                return !stop.load();
            };
            o.read = source == Source::File ? ReadSampleFile(file, options, progress)
                                            : ReadSampleText(bytes, options);
            if (o.read.error != SampleReadError::None) {
                o.interrupted = o.read.error == SampleReadError::Interrupted;
                return o;
            }
            fitting = true;
            std::vector<double>& values = o.read.data.values;
            // Sorted before the fit, and data_ later keeps this order, so RetestChiSquare gets the
            // values in the same order as FitLaws did.
            std::sort(values.begin(), values.end());
            const int intervals = freshIntervals ? SturgesIntervals(values.size()) : given;
            o.fit = FitLaws(values, intervals, [&stop] { return !stop.load(); });
            // A fit cut short may hold only some of the laws, so a raised stop flag marks the
            // outcome as interrupted whatever FitLaws returned.
            o.interrupted = stop.load();
        } catch (const std::bad_alloc&) {
            o.outOfMemory = true;
        }
        return o;
    };
    // The lambda holds references to locals of this function, so the function must not go on to
    // its end before the worker is done; the get() below sees to that. The async policy forces a
    // real thread, since a deferred task would never become ready in the waits.
    std::future<Outcome> future = std::async(std::launch::async, work);
    const auto wait = std::chrono::duration<double>(showSeconds);
    // A quick reading ends within this wait and no progress window flashes up. The window handles
    // no events during it, so showSeconds should stay short.
    if (future.wait_for(wait) != std::future_status::ready) {
        QProgressDialog progress(QStringLiteral("Чтение данных…"), QStringLiteral("Прервать"), 0,
                                 1000, this);
        progress.setObjectName(QStringLiteral("LawFitProgress"));
        progress.setWindowTitle(kTitle);
        progress.setMinimumWidth(420); // the whole caption in the title bar
        progress.setWindowModality(Qt::ApplicationModal);
        progress.setMinimumDuration(0);
        // Otherwise the dialog would reset and hide itself on reaching 1000 at the end of the
        // reading, while the fit is still to come.
        progress.setAutoClose(false);
        progress.setAutoReset(false);
        progress.show();
        // The wait doubles as the pause between rounds, so the bar and the button are served about
        // 20 times a second and the end of the work is noticed at once.
        while (future.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
            // A range of 0 to 0 turns the bar into a busy indicator, as the fit reports no share.
            // The test of maximum() makes the switch happen once.
            if (fitting && progress.maximum() != 0) {
                progress.setLabelText(QStringLiteral("Подбор законов распределения…"));
                progress.setRange(0, 0);
            } else if (!fitting) {
                // The share is scaled to the dialog's range: 0.25 shows as 250 of 1000.
                progress.setValue(int(share.load() * 1000.0));
            }
            QCoreApplication::processEvents();
            if (progress.wasCanceled()) {
                // This only raises the flag. The loop goes on until the worker has noticed it and
                // returned, because its locals must outlive it.
                stop = true;
            }
        }
    }
    Outcome outcome = future.get();
    // Tested before the read error, because an interrupted reading also carries an error code and
    // the user who stopped it needs no warning.
    if (outcome.interrupted) {
        return false;
    }
    if (outcome.outOfMemory) {
        Warn(QStringLiteral("Не хватило памяти для данных."));
        return false;
    }
    if (outcome.read.error != SampleReadError::None) {
        Warn(Text(SampleReadMessage(outcome.read, source == Source::File ? file : std::string())));
        return false;
    }
    source_ = source;
    path_ = path;
    text_ = text;
    data_ = std::move(outcome.read.data);
    fit_ = std::move(outcome.fit);
    shownColumn_ = ColumnSpin->value();
    shownDecimal_ = DecimalCombo->currentIndex();
    {
        // Setting the count would otherwise run IntervalsChanged, which would repeat the
        // chi-square test just made and rebuild the list an extra time.
        const QSignalBlocker block(IntervalsSpin);
        IntervalsSpin->setValue(fit_.intervals);
    }
    ShowData();
    ShowLaws(0);
    LawTable->setFocus(Qt::OtherFocusReason);
    return true;
}

void TLawFitForm::ShowData() {
    IntervalsSpin->setEnabled(!data_.values.empty());
    if (data_.values.empty()) {
        SourceLabel->setText(QStringLiteral(
            "Откройте файл с измеренными значениями — по числу в строке или столбец CSV, первая "
            "строка без числа считается заголовком, — или вставьте их из буфера обмена."));
        SummaryLabel->clear();
        RuleLabel->clear();
        return;
    }
    QString source = source_ == Source::File ? QStringLiteral("Файл: ") + path_
                                             : QStringLiteral("Текст из буфера обмена");
    // The mark comes from the data and not from the combo box, so with "определить" the user sees
    // which one was found.
    source += QStringLiteral(", столбец %1, дробная часть — %2.\n")
                  .arg(ColumnSpin->value())
                  .arg(data_.decimal == DecimalMark::Comma ? QStringLiteral("запятая")
                                                           : QStringLiteral("точка"));
    SourceLabel->setText(source + Text(SampleReadSummary(data_)));
    const SampleSummary& s = fit_.summary;
    SummaryLabel->setText(QStringLiteral("Среднее: %1    Среднекв. отклонение: %2    Коэффициент "
                                         "вариации: %3    Минимум: %4    Максимум: %5")
                              .arg(Number(s.mean), Number(s.sd), Number(fit_.variation),
                                   Number(s.min), Number(s.max)));
    // For 100 values the rule in the label gives 1 + 7 = 8, as log₂ 100 is about 6.64. The label
    // keeps showing this count after the user has chosen another.
    RuleLabel->setText(QStringLiteral("(по правилу Стёрджеса 1 + ⌈log₂ n⌉: %1)")
                           .arg(SturgesIntervals(data_.values.size())));
}

void TLawFitForm::ShowLaws(int select) {
    // Resizing the table and selecting a row would call LawChosen while rows are still being
    // filled. It is called once at the end instead, even if the selection is the same as before,
    // since the law's figures may have changed.
    const QSignalBlocker block(LawTable);
    LawTable->setRowCount(int(fit_.laws.size()));
    for (size_t i = 0; i < fit_.laws.size(); ++i) {
        const LawFitResult& r = fit_.laws[i];
        const int row = int(i);
        QStringList cells;
        cells << Text(LawKindName(r.kind));
        if (!r.fitted) {
            // Name, text and six dashes make eight cells, one for each column. Every branch here
            // must add up to cColumns, or the loop below would index past the end of the list.
            cells << QStringLiteral("не подобран") << kDash << kDash << kDash << kDash << kDash
                  << kDash;
        } else {
            cells << Text(LawParametersText(r.law))
                  << (r.method == FitMethod::Moments ? QStringLiteral("ММ") : QStringLiteral("МП"));
            if (r.hasChiSquare) {
                cells << Number(r.chiSquare) << QString::number(r.degreesOfFreedom)
                      << Number(r.chiSquarePValue);
            } else {
                cells << kDash << kDash << kDash;
            }
            cells << Number(r.kolmogorovSmirnov.statistic) << Number(r.kolmogorovSmirnov.pValue);
        }
        for (int c = 0; c < cColumns; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (!r.fitted) {
                item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
                item->setToolTip(Text(r.reason));
            } else if (!r.hasChiSquare && (c == cChiSquare || c == cDf || c == cChiP)) {
                item->setToolTip(Text(r.chiSquareReason));
            }
            if (c >= cChiSquare) {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            // The table takes ownership of the item and deletes the one it replaces.
            LawTable->setItem(row, c, item);
        }
    }
    LawTable->resizeColumnsToContents();
    // Every column in sight, with no scrolling sideways.
    LawTable->setMinimumWidth(LawTable->horizontalHeader()->length() + 2 * LawTable->frameWidth() +
                              LawTable->verticalScrollBar()->sizeHint().width());
    if (!fit_.laws.empty()) {
        // A row of -1, which IntervalsChanged passes when no row is current, becomes 0, the best
        // law. The list must not be empty here, as clamp needs its upper bound to be no less than
        // the lower.
        LawTable->selectRow(std::clamp(select, 0, int(fit_.laws.size()) - 1));
    }
    LawChosen();
}

// Runs on a change of selection and at the end of ShowLaws. An unfitted law still gets its note
// with the reason, but ChosenLaw gives nothing for it, so the button goes off and the chart shows
// the bars alone.
void TLawFitForm::LawChosen() {
    const int row = LawTable->currentRow();
    const bool any =
        row >= 0 && size_t(row) < fit_.laws.size() && !LawTable->selectedItems().isEmpty();
    ApplyButton->setEnabled(ChosenLaw().has_value());
    if (!any) {
        NoteLabel->setText(data_.values.empty() ? QString() : Text(FitPValueNote()));
        DrawChart();
        return;
    }
    const LawFitResult& r = fit_.laws[size_t(row)];
    const std::string name = LawKindName(r.kind) + " закон";
    std::string note;
    if (!r.fitted) {
        note = name + " не подобран: " + r.reason + ".";
    } else {
        note = name + ": " + LawParametersText(r.law) + ", метод " + FitMethodName(r.method) + ".";
        if (!r.hasChiSquare) {
            note += " Хи-квадрат не вычислен: " + r.chiSquareReason + ".";
        }
        if (!r.note.empty()) {
            note += " " + r.note;
        }
    }
    NoteLabel->setText(Text(note + "\n" + FitPValueNote()));
    DrawChart();
}

void TLawFitForm::DrawChart() {
    barsOutline_->clear();
    density_->clear();
    const FitHistogram& h = fit_.histogram;
    if (data_.values.empty() || h.counts.empty()) {
        // With no data the chart keeps plain axes from 0 to 1 in both directions.
        SetTicks(0.0, 1.0);
        axisY_->setRange(0.0, 1.0);
        return;
    }
    const double n = double(data_.values.size());
    // All values equal: one bar of unit width around them.
    const double width = h.width > 0.0 ? h.width : std::max(1.0, std::fabs(h.lower) * 0.1);
    // When all values are equal, h.lower is their common value and the bar is centred on it. For
    // 50 the width is 5 and the bar runs from 47.5 to 52.5; for 3 the width is 1 and it runs from
    // 2.5 to 3.5.
    const double left = h.width > 0.0 ? h.lower : h.lower - width / 2.0;
    const double right = left + width * double(h.counts.size());
    double barMax = 0.0;
    QList<QPointF> outline;
    outline << QPointF(left, 0.0);
    for (size_t i = 0; i < h.counts.size(); ++i) {
        // Dividing by the sample size and the bar width gives the bars a total area of 1 when they
        // count every value, the same scale as the density curve. For example, 10 of 50 values in
        // a bar 2 wide give 10 / (50 · 2) = 0.1.
        const double height = double(h.counts[i]) / (n * width);
        barMax = std::max(barMax, height);
        const double x0 = left + double(i) * width;
        // Two points for each bar draw its flat top, and the jump to the next bar's height is the
        // vertical edge. Three bars make 8 points with the two at zero.
        outline << QPointF(x0, height) << QPointF(x0 + width, height);
    }
    outline << QPointF(right, 0.0);
    barsOutline_->replace(outline);

    double top = barMax;
    const std::optional<DLaw> law = ChosenLaw();
    if (law) {
        QList<QPointF> curve;
        // Stays 0 for a constant law, so the bars alone set the scale. Its line ends at 1.05 of
        // their top, which is also the least height the axis is given below.
        double curveMax = 0.0;
        if (law->kind == lkDeterministic) {
            // A constant has no density: a line at its value.
            curve << QPointF(law->p1, 0.0) << QPointF(law->p1, barMax * 1.05);
        } else if (law->kind == lkUniform) {
            // The density is the same everywhere between p1 and p2, so its middle gives the
            // height. The corners are set as points of their own, because evenly spaced points
            // would draw the vertical edges slanted.
            const double height = LawDensity(*law, (double(law->p1) + double(law->p2)) / 2.0);
            curve << QPointF(left, 0.0) << QPointF(law->p1, 0.0) << QPointF(law->p1, height)
                  << QPointF(law->p2, height) << QPointF(law->p2, 0.0) << QPointF(right, 0.0);
            curveMax = height;
        } else {
            // Both ends are included, so there are 401 points, spread over the width of the bars
            // and not over the law's whole range.
            for (int i = 0; i <= kCurvePoints; ++i) {
                const double x = left + (right - left) * double(i) / kCurvePoints;
                const double y = LawDensity(*law, x);
                curveMax = std::max(curveMax, y);
                curve << QPointF(x, y);
            }
        }
        density_->replace(curve);
        // A curve far above the bars would flatten them; it is cut at three times their top.
        top = std::max(top, std::min(curveMax, 3.0 * barMax));
    }
    SetTicks(left, right);
    // Round ticks from 0 to a multiple of a round step.
    const double high = top > 0.0 ? top * 1.05 : 1.0;
    const double stepY = RoundTickStep(high, 5);
    const double topTick = TickCeil(high, stepY);
    axisY_->setRange(0.0, topTick);
    // Both end ticks count: a top of 0.4 with a step of 0.1 needs 4 + 1 = 5. Rounding absorbs a
    // quotient such as 3.9999.
    axisY_->setTickCount(int(std::lround(topTick / stepY)) + 1);
}

// Callers give a range of positive width: 0 to 1, or the ends of the bars.
void TLawFitForm::SetTicks(double low, double high) {
    // The axis adds new categories to the old ones and wants each label to be unique, so the
    // previous ticks are removed first.
    for (const QString& label : axisX_->categoriesLabels()) {
        axisX_->remove(label);
    }
    const double step = RoundTickStep(high - low, 6);
    // Ticks are counted in whole steps, and each position is a product of its number and the step,
    // so errors do not build up along the axis.
    const long long first = std::llround(TickFloor(low, step) / step);
    const long long last = std::llround(TickCeil(high, step) / step);
    // As many digits as tell one tick from the next (the labels must differ).
    const double magnitude = std::max({std::fabs(low), std::fabs(high), step});
    // A magnitude of 1000 with a step of 0.5 gives 3 - (-1) + 1 = 5 digits, enough to tell 1000
    // from 1000.5.
    const int digits = int(std::floor(std::log10(magnitude)) - std::floor(std::log10(step))) + 1;
    // The first label ends a category that starts a step before the range.
    axisX_->setStartValue(double(first - 1) * step);
    for (long long k = first; k <= last; ++k) {
        axisX_->append(Text(FormatGeneral(double(k) * step, std::clamp(digits, 2, 18))),
                       double(k) * step);
    }
    axisX_->setRange(double(first) * step, double(last) * step);
}

void TLawFitForm::ApplyButtonClick() {
    // A double click on a row comes here too, even when the button is disabled, so an unfitted law
    // must be turned away again. After accept() the caller can still read ChosenLaw.
    if (ChosenLaw()) {
        accept();
    }
}

void TLawFitForm::Warn(const QString& text) {
    prompts_.Message(this, MessageIcon::Warning, QStringLiteral("Предупреждение"), text, mbOk);
}
