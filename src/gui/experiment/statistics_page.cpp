/*
 * Lets the user edit the study settings of the current model, writing each accepted change to them
 * at once. WindowOpened copies the settings into the controls and builds report_ and lines_; from
 * then on row i of PrecisionList and entry i of ChartBox both stand for lines_[i], which the
 * handlers rely on. Typed fields go through the Exit methods, which warn and return false on bad
 * text, while clicks and list choices are written without a check of text. EnableControls follows
 * the changes that decide which fields apply. WindowOpened has to run before the page is used.
 */
#include "gui/experiment/statistics_page.h"

#include "analysis/application_data.h"
#include "engine/queuing_system.h"
#include "gui/common/field_check.h"
#include "gui/common/prompts.h"
#include "gui/experiment/experiment_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSignalBlocker>

#include <algorithm>

namespace {

const QString kIncorrect = QStringLiteral("Введено некорректное значение");
const QString kFractionRule =
    QStringLiteral("Правильным значением является число больше 0 и меньше 1.");
const QString kAnyPositive =
    QStringLiteral("Правильным значением является любое положительное число.");

// Quotes the rejected text and puts the rule on the next line: for abc the user reads Введено
// некорректное значение "abc". and below it the rule that was passed.
QString Incorrect(const QString& text, const QString& rule) {
    return kIncorrect + QStringLiteral(" \"") + text + QStringLiteral("\".\n") + rule;
}

QString Text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// A level or a precision as the field shows it: the digits it was typed with.
QString FractionText(double value) {
    return Text(FormatGeneral(value, 15));
}

// The model's mean number of requests in the system, drawn when no other indicator is chosen.
constexpr ReportLine kDefaultChartLine{kNone, icMeanInSystem, kNone};

} // namespace

// Builds the controls at fixed pixel positions and connects them; the values come later, from
// WindowOpened. Qt parents own the widgets, so the raw pointers need no destructor. checks is used
// only here and is handed callbacks that capture this, so they must not be called after the page
// is gone.
TStatisticsPage::TStatisticsPage(ExperimentContext& context, FieldCheck& checks, QWidget* parent)
    : QWidget(parent), context_(context) {
    setObjectName(QStringLiteral("StatisticsPage"));
    const auto label = [](const QString& text, QWidget* parent, int x, int y, int width,
                          int height) {
        auto* l = new QLabel(text, parent);
        l->setGeometry(x, y, width, height);
        // A label taller than 20 pixels is laid out for several lines, so it wraps; the 16-pixel
        // ones stay on one line.
        l->setWordWrap(height > 20);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return l;
    };
    // The visible label is not made a buddy of the field, so the name that a screen reader
    // announces is passed separately.
    const auto field = [](const char* name, const QString& accessible, QWidget* parent, int x,
                          int y, int width) {
        auto* edit = new QLineEdit(parent);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setAccessibleName(accessible);
        edit->setGeometry(x, y, width, 21);
        return edit;
    };

    replicationsGroup_ = new QGroupBox(QStringLiteral(" Независимые прогоны "), this);
    replicationsGroup_->setGeometry(8, 8, 344, 122);
    label(QStringLiteral("Число прогонов"), replicationsGroup_, 16, 26, 180, 16);
    ReplicationsEdit = field("ReplicationsEdit", QStringLiteral("Число прогонов"),
                             replicationsGroup_, 232, 22, 97);
    ReplicationsEdit->setToolTip(QStringLiteral(
        "1 — один прогон, как обычно.\nОт 2 до 32 — независимые прогоны: прогон r идёт на потоке r "
        "генератора\nслучайных чисел, прогоны идут на всех ядрах процессора."));
    label(QStringLiteral("1 — один прогон, как обычно; от 2 до 32 — независимые прогоны на "
                         "потоках 0 … R − 1, на всех ядрах процессора."),
          replicationsGroup_, 16, 50, 316, 30);
    label(QStringLiteral("Доверительная вероятность"), replicationsGroup_, 16, 90, 200, 16);
    ConfidenceEdit = field("ConfidenceEdit", QStringLiteral("Доверительная вероятность"),
                           replicationsGroup_, 232, 86, 97);
    ConfidenceEdit->setToolTip(
        QStringLiteral("Вероятность, с которой доверительный интервал накрывает истинное среднее:\n"
                       "полуширина равна t · s / √R, t — квантиль распределения Стьюдента."));

    warmupGroup_ = new QGroupBox(QStringLiteral(" Разгон "), this);
    warmupGroup_->setGeometry(8, 138, 344, 112);
    // The three radio buttons share warmupGroup_ as their parent, which is what makes Qt treat
    // them as mutually exclusive. Giving one of them another parent would let two be on at once.
    NoWarmupButton = new QRadioButton(QStringLiteral("Без разгона"), warmupGroup_);
    NoWarmupButton->setObjectName(QStringLiteral("NoWarmupButton"));
    NoWarmupButton->setGeometry(16, 24, 300, 20);
    WarmupButton =
        new QRadioButton(QStringLiteral("Статистика с модельного времени"), warmupGroup_);
    WarmupButton->setObjectName(QStringLiteral("WarmupButton"));
    WarmupButton->setGeometry(16, 50, 212, 20);
    WarmupEdit =
        field("WarmupEdit", QStringLiteral("Модельное время разгона"), warmupGroup_, 232, 50, 97);
    WarmupEdit->setToolTip(QStringLiteral(
        "В этот момент статистика каждого прогона начинается заново: заявки остаются\n"
        "на местах, а счётчики, суммы и гистограммы собираются с нуля. Критерий\n"
        "остановки по-прежнему считается от начала прогона."));
    AutoWarmupButton =
        new QRadioButton(QStringLiteral("Автоматически, по методу MSER-5"), warmupGroup_);
    AutoWarmupButton->setObjectName(QStringLiteral("AutoWarmupButton"));
    AutoWarmupButton->setGeometry(16, 78, 316, 20);
    AutoWarmupButton->setToolTip(QStringLiteral(
        "Перед прогонами модель прогоняется на тех же потоках (на первых десяти при\n"
        "независимых прогонах), и по рядам длины очереди и времени ожидания метод MSER-5\n"
        "находит, с какого модельного времени переходный процесс закончился."));

    chartGroup_ = new QGroupBox(QStringLiteral(" График сходимости "), this);
    chartGroup_->setGeometry(8, 258, 344, 58);
    ChartBox = new QComboBox(chartGroup_);
    ChartBox->setObjectName(QStringLiteral("ChartBox"));
    ChartBox->setAccessibleName(QStringLiteral("Показатель на графике сходимости"));
    ChartBox->setToolTip(
        QStringLiteral("Пока идут прогоны, окно хода эксперимента рисует среднее этого показателя\n"
                       "и его доверительный интервал по законченным прогонам."));
    ChartBox->setGeometry(16, 24, 312, 22);

    precisionGroup_ = new QGroupBox(QStringLiteral(" Точность "), this);
    precisionGroup_->setGeometry(360, 8, 344, 308);
    PrecisionCheck = new QCheckBox(QStringLiteral("Требуемая точность"), precisionGroup_);
    PrecisionCheck->setObjectName(QStringLiteral("PrecisionCheck"));
    PrecisionCheck->setGeometry(16, 24, 150, 20);
    PrecisionEdit = field("PrecisionEdit", QStringLiteral("Требуемая точность, доля среднего"),
                          precisionGroup_, 168, 22, 64);
    label(QStringLiteral("доли среднего"), precisionGroup_, 240, 26, 92, 16);
    label(QStringLiteral("Прогоны добавляются, пока полуширина каждого интервала не станет не "
                         "больше этой доли среднего по модулю; число прогонов — наибольшее."),
          precisionGroup_, 16, 48, 316, 42);
    label(QStringLiteral("Для показателей (ни один не отмечен — для всех):"), precisionGroup_, 16,
          92, 316, 16);
    PrecisionList = new QListWidget(precisionGroup_);
    PrecisionList->setObjectName(QStringLiteral("PrecisionList"));
    PrecisionList->setAccessibleName(QStringLiteral("Показатели, для которых задана точность"));
    PrecisionList->setGeometry(16, 110, 312, 158);
    label(QStringLiteral("В однофакторном эксперименте точность требуется от всех откликов на всех "
                         "уровнях."),
          precisionGroup_, 16, 272, 316, 30);

    sourceGroup_ = new QGroupBox(QStringLiteral(" Случайные числа и время "), this);
    sourceGroup_->setGeometry(8, 324, 696, 82);
    GeneratorLabel = new QLabel(QStringLiteral("Генератор случайных чисел:"), sourceGroup_);
    GeneratorLabel->setGeometry(16, 26, 176, 20);
    GeneratorBox = new QComboBox(sourceGroup_);
    GeneratorBox->setObjectName(QStringLiteral("GeneratorBox"));
    GeneratorBox->setAccessibleName(QStringLiteral("Генератор случайных чисел"));
    // The order of the two entries matters: WindowOpened and GeneratorChosen take index 1 for
    // Philox and index 0 for the program's own generator.
    GeneratorBox->addItem(QStringLiteral("собственный датчик программы"));
    GeneratorBox->addItem(QStringLiteral("Philox"));
    GeneratorBox->setToolTip(
        QStringLiteral("Philox - датчик Philox4x32-10 с равномерными числами из 53 бит: каждый "
                       "генератор, канал и очередь берут числа из своего подпотока, так что два "
                       "варианта модели получают одни и те же поступления и обслуживания"));
    GeneratorBox->setGeometry(196, 24, 236, 22);
    GeneratorLabel->setBuddy(GeneratorBox);
    DoubleTimeCheck =
        new QCheckBox(QStringLiteral("Время и суммы в двойной точности"), sourceGroup_);
    DoubleTimeCheck->setObjectName(QStringLiteral("DoubleTimeCheck"));
    DoubleTimeCheck->setToolTip(
        QStringLiteral("Время моделирования, моменты событий и накапливаемые суммы прогона\n"
                       "хранятся в двойной точности: длинный прогон не смещён округлением,\n"
                       "событие обходится примерно в 1.1 раза дороже"));
    DoubleTimeCheck->setGeometry(16, 52, 370, 20);

    // Each callback returns true once the value is taken, and false after a warning, with the
    // setting left unchanged.
    checks.Add(ReplicationsEdit, [this] { return ReplicationsExit(); });
    checks.Add(ConfidenceEdit, [this] { return ConfidenceExit(); });
    checks.Add(PrecisionEdit, [this] { return PrecisionExit(); });
    checks.Add(WarmupEdit, [this] { return WarmupExit(); });
    // clicked and activated are emitted for the user's actions and not for setChecked or
    // setCurrentIndex, so filling the page does not write back through these handlers. itemChanged
    // makes no such difference, which is why its handler looks at filling_.
    connect(PrecisionCheck, &QCheckBox::clicked, this, &TStatisticsPage::PrecisionClick);
    connect(NoWarmupButton, &QRadioButton::clicked, this, &TStatisticsPage::WarmupClick);
    connect(WarmupButton, &QRadioButton::clicked, this, &TStatisticsPage::WarmupClick);
    connect(AutoWarmupButton, &QRadioButton::clicked, this, &TStatisticsPage::WarmupClick);
    connect(PrecisionList, &QListWidget::itemChanged, this, &TStatisticsPage::PrecisionItemChanged);
    connect(ChartBox, &QComboBox::activated, this, &TStatisticsPage::ChartChosen);
    connect(GeneratorBox, &QComboBox::activated, this, &TStatisticsPage::GeneratorChosen);
    connect(DoubleTimeCheck, &QCheckBox::clicked, this, &TStatisticsPage::DoubleTimeClick);
}

// Goes through the context at each call and keeps no pointer, so a handler writes to the model
// that the context gives at that moment.
StudySettings& TStatisticsPage::Settings() const {
    return context_.Model().study;
}

void TStatisticsPage::Warn(const QString& text) {
    context_.Dialogs().Message(context_.DialogParent(), MessageIcon::Warning,
                               QStringLiteral("Предупреждение"), text, mbOk);
}

// Resolves the stored indicators against the layout of the given model, in their stored order. One
// that matches no line is left out without a message, so the result can be shorter than
// precisionFor, or empty.
std::vector<ReportLine> TStatisticsPage::PrecisionTargets(const StudySettings& settings,
                                                          const ReportModel& model) {
    const std::vector<ReportSection> layout = ReportLayout(model);
    std::vector<ReportLine> lines;
    for (const StudyIndicator& target : settings.precisionFor) {
        if (const std::optional<ReportLine> line = FindReportLine(model, layout, target)) {
            lines.push_back(*line);
        }
    }
    return lines;
}

// Gives the default line both when no indicator is chosen and when the chosen one has no line in
// this model, so a caller need not handle a missing result. The stored choice is not changed.
ReportLine TStatisticsPage::ChartLine(const StudySettings& settings, const ReportModel& model) {
    if (settings.chart) {
        if (const std::optional<ReportLine> line =
                FindReportLine(model, ReportLayout(model), *settings.chart)) {
            return *line;
        }
    }
    return kDefaultChartLine;
}

// The order of steps matters: precision_ and warmup_ are updated before their fields are written,
// report_ and lines_ before the lists are filled, and EnableControls comes last because it reads
// the states of the check box and the radio buttons.
void TStatisticsPage::WindowOpened() {
    // Ticking list items emits itemChanged. Without this flag PrecisionItemChanged would run on a
    // half-filled list, clear precisionFor and rebuild it from the few rows present, losing the
    // stored choice.
    filling_ = true;
    const StudySettings& settings = Settings();
    ReplicationsEdit->setText(QString::number(settings.replications));
    ConfidenceEdit->setText(FractionText(settings.confidence));
    // With no precision set, precision_ keeps its earlier value, 0.05 on a new page. The field
    // then still shows the number that ticking the box would put into use. warmup_ works the same
    // way, starting from 1000.
    if (settings.precision) {
        precision_ = *settings.precision;
    }
    PrecisionCheck->setChecked(settings.precision.has_value());
    PrecisionEdit->setText(FractionText(precision_));
    if (settings.warmup) {
        warmup_ = *settings.warmup;
    }
    // Exactly one of the three conditions holds, and the automatic warm-up wins if a time is
    // stored as well. With warmup 500 and warmupAuto false they give false, true, false. Qt does
    // not let the checked button of an exclusive group be unchecked directly, so the old one goes
    // off when the new one is checked.
    NoWarmupButton->setChecked(!settings.warmup && !settings.warmupAuto);
    WarmupButton->setChecked(settings.warmup.has_value() && !settings.warmupAuto);
    AutoWarmupButton->setChecked(settings.warmupAuto);
    WarmupEdit->setText(Text(FormatValue(warmup_)));
    GeneratorBox->setCurrentIndex(settings.generator == RandomGenerator::Philox ? 1 : 0);
    DoubleTimeCheck->setChecked(settings.doubleTime);

    report_ = ReportModelOf(context_.Model());
    // The sections are flattened into one list, so that a position in either widget is an index
    // here: sections of 3 and 4 lines take the indices 0 to 2 and 3 to 6.
    lines_.clear();
    for (const ReportSection& section : ReportLayout(report_)) {
        lines_.insert(lines_.end(), section.lines.begin(), section.lines.end());
    }
    const std::vector<ReportLine> targets = PrecisionTargets(settings, report_);
    const ReportLine chart = ChartLine(settings, report_);
    PrecisionList->clear();
    ChartBox->clear();
    for (const ReportLine& line : lines_) {
        const QString text = Text(ReportLineLabel(report_, line));
        auto* item = new QListWidgetItem(text, PrecisionList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        // An item shows a tick box only once it has a check state, so the unticked rows are set
        // explicitly too.
        item->setCheckState(std::find(targets.begin(), targets.end(), line) != targets.end()
                                ? Qt::Checked
                                : Qt::Unchecked);
        ChartBox->addItem(text);
        // The entry has just been appended, so its index is the count less one.
        if (line == chart) {
            ChartBox->setCurrentIndex(ChartBox->count() - 1);
        }
    }
    // The box is 312 pixels wide and a label can be longer. The popup list is widened to its
    // longest entry plus 24 pixels, so the entries can be read in full when it is open.
    ChartBox->view()->setMinimumWidth(ChartBox->view()->sizeHintForColumn(0) + 24);
    filling_ = false;
    EnableControls();
}

// Takes the number of replications from the settings and not from the field, so ReplicationsExit
// has to store the value before it calls this. The warm-up time depends on its button alone, since
// a single run can have a warm-up too.
void TStatisticsPage::EnableControls() {
    const bool replications = Settings().replications > 1;
    // The list type is spelled out because the pointers are of different classes, from which no
    // common element type would be deduced.
    for (QWidget* w :
         std::initializer_list<QWidget*>{ConfidenceEdit, precisionGroup_, chartGroup_}) {
        w->setEnabled(replications);
    }
    // Enabling precisionGroup_ does not enable a child that was disabled on its own, so both
    // conditions are combined here. With 10 replications and the box unticked, the group is on and
    // this field is off.
    PrecisionEdit->setEnabled(replications && PrecisionCheck->isChecked());
    WarmupEdit->setEnabled(WarmupButton->isChecked());
}

// Accepts a whole number from 1 to kMostReplications, with spaces around it allowed. toInt clears
// ok for empty text, for 2.5 and for a number too large for int. The range check also makes sure
// that the cast to uint32_t keeps the value.
bool TStatisticsPage::ReplicationsExit() {
    const QString text = ReplicationsEdit->text();
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < 1 || value > int(StudySettings::kMostReplications)) {
        Warn(Incorrect(text, QStringLiteral("Правильным значением является целое число от 1 до %1.")
                                 .arg(StudySettings::kMostReplications)));
        return false;
    }
    Settings().replications = uint32_t(value);
    // Going from 1 to 2 makes the confidence, precision and chart controls available, and going
    // back disables them, so they are updated at once.
    EnableControls();
    return true;
}

// Both ends are excluded: 0.95 passes, while 0, 1 and 95 are refused. The range is written as a
// negated condition so that NaN, for which both comparisons are false, would be refused as well.
bool TStatisticsPage::ConfidenceExit() {
    double value = 0.0;
    if (!ParseTypedDouble(ConfidenceEdit->text().toStdString(), value) ||
        !(value > 0.0 && value < 1.0)) {
        Warn(Incorrect(ConfidenceEdit->text(), kFractionRule));
        return false;
    }
    Settings().confidence = value;
    return true;
}

// A valid value is kept in precision_ even while the box is unticked, but it reaches the settings
// only when the box is ticked, because a value there means that a precision is required.
bool TStatisticsPage::PrecisionExit() {
    double value = 0.0;
    if (!ParseTypedDouble(PrecisionEdit->text().toStdString(), value) ||
        !(value > 0.0 && value < 1.0)) {
        Warn(Incorrect(PrecisionEdit->text(), kFractionRule));
        return false;
    }
    precision_ = value;
    if (PrecisionCheck->isChecked()) {
        Settings().precision = value;
    }
    return true;
}

// Keeps a valid time in warmup_ in any case, but writes it to the settings only while the
// fixed-time button is on. Otherwise the next WindowOpened could take the stored time for a choice
// of that button.
bool TStatisticsPage::WarmupExit() {
    float value = 0.0f;
    if (!ParseTypedNumber(WarmupEdit->text().toStdString(), value)) {
        Warn(Incorrect(WarmupEdit->text(), kAnyPositive));
        return false;
    }
    // A number that was read but is not positive gets the message without the quoted text. Zero is
    // refused here; running without a warm-up has its own button.
    if (value <= 0.0f) {
        Warn(kIncorrect + QStringLiteral(".\n") + kAnyPositive);
        return false;
    }
    warmup_ = value;
    if (WarmupButton->isChecked()) {
        Settings().warmup = value;
    }
    return true;
}

// Unticking empties the setting but leaves precision_ alone, so a precision of 0.02 comes back as
// 0.02 when the box is ticked again.
void TStatisticsPage::PrecisionClick() {
    if (PrecisionCheck->isChecked()) {
        Settings().precision = precision_;
    } else {
        Settings().precision.reset();
    }
    EnableControls();
}

// Serves all three buttons by reading their states. Both settings are written each time, so a
// fixed time and the automatic search are not left on together: the automatic button gives
// warmupAuto true and no warmup, the fixed time gives false and warmup_, and no warm-up gives
// false and no warmup.
void TStatisticsPage::WarmupClick() {
    Settings().warmupAuto = AutoWarmupButton->isChecked();
    if (WarmupButton->isChecked()) {
        Settings().warmup = warmup_;
    } else {
        Settings().warmup.reset();
    }
    EnableControls();
}

// Rebuilds the whole target list from the ticks, whichever item changed, so its order follows the
// report. A stored indicator without a line in this model has no row and drops out at the first
// change. With nothing ticked the list is empty, which the label on the page describes as all
// indicators.
void TStatisticsPage::PrecisionItemChanged(QListWidgetItem* /*item*/) {
    if (filling_) {
        return;
    }
    std::vector<StudyIndicator>& targets = Settings().precisionFor;
    targets.clear();
    for (int i = 0; i < PrecisionList->count() && size_t(i) < lines_.size(); ++i) {
        if (PrecisionList->item(i)->checkState() == Qt::Checked) {
            targets.push_back(StudyIndicatorOf(report_, lines_[size_t(i)]));
        }
    }
}

void TStatisticsPage::ChartChosen(int index) {
    // An index outside lines_, such as Qt's -1 for no entry, leaves the setting as it is.
    if (index < 0 || size_t(index) >= lines_.size()) {
        return;
    }
    const ReportLine& line = lines_[size_t(index)];
    // The default stays unset, so a model whose settings are all defaults keeps its file as it was.
    if (line == kDefaultChartLine) {
        Settings().chart.reset();
    } else {
        // The settings keep an indicator and not the line itself, since the line is found in
        // report_. ChartLine looks the indicator up again in the model it is given.
        Settings().chart = StudyIndicatorOf(report_, line);
    }
}

// Any index other than 1 selects Lcg, which matches the order of the entries added in the
// constructor.
void TStatisticsPage::GeneratorChosen(int index) {
    Settings().generator = index == 1 ? RandomGenerator::Philox : RandomGenerator::Lcg;
}

void TStatisticsPage::DoubleTimeClick() {
    Settings().doubleTime = DoubleTimeCheck->isChecked();
}
