/*
 * Builds the experiment window, starts the runs asked for on its pages and reports how they ended.
 * A run goes from RunButtonClick through a check of the model and a choice of warm-up either to
 * one watched run or to a study of replications on a thread of its own. Its results go to the
 * session, and the pages read them back through the context this window gives them. FormShow and
 * FormClose frame each opening: the law box is borrowed and returned, and results shared with the
 * edited model get a copy of their own. Results of before stay shown when a study completes
 * nothing.
 */
#include "gui/experiment/experiments_form.h"

#include "analysis/application_data.h"
#include "analysis/report_layout.h"
#include "analysis/run_checks.h"
#include "analysis/run_length.h"
#include "engine/queuing_system.h"
#include "files/model_file.h"
#include "gui/common/field_check.h"
#include "gui/common/model_session.h"
#include "gui/common/prompts.h"
#include "gui/experiment/distribution_grid.h"
#include "gui/experiment/distributions_page.h"
#include "gui/experiment/indicators_page.h"
#include "gui/experiment/run_progress_form.h"
#include "gui/experiment/statistics_page.h"
#include "stat/random_stat.h"
#include "study/replications.h"
#include "study/summary_text.h"
#include "study/warmup_search.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QStyle>
#include <QTabWidget>

#include <algorithm>
#include <functional>
#include <memory>
#include <thread>

namespace {

// The refused text is quoted back to the user, with the rule for a right value on a line of its
// own.
QString Incorrect(const QString& text, const QString& rule) {
    return QStringLiteral("Введено некорректное значение \"") + text + QStringLiteral("\".\n") +
           rule;
}

const QString kAnyPositive =
    QStringLiteral("Правильным значением является любое положительное число.");

const QString kDone = QStringLiteral("Эксперимент успешно завершен.");
const QString kDoneCaption = QStringLiteral("Результат эксперимента");
const QString kOutOfMemory =
    QStringLiteral("Не хватило памяти для прогона модели.\nПрогон не выполнен.");
// The replications read the model from the bytes it would be saved as; should those not read back,
// nothing runs.
const QString kUnreadable = QStringLiteral(
    "Модель в таком виде не читается из своего файла.\nНезависимые прогоны не выполнены.");

// The mean waits of the requests that did wait, per queue and admitted type: the Indicators
// page shows them, the report does not.
std::vector<ReportLine> WaitsOfWaiters(const ReportModel& report) {
    // A queue gives one line for all its requests and, when it admits several types, one more per
    // type: a queue admitting types 0 and 2 gives three lines, a queue admitting only type 0 gives
    // one.
    std::vector<ReportLine> lines;
    for (size_t i = 0; i < report.objects.size(); ++i) {
        const ReportModel::Object& object = report.objects[i];
        if (object.kind != okQueue) {
            continue;
        }
        lines.push_back({uint8_t(i), icMeanWaitOfWaiters, kNone});
        // With a single admitted type the line per type would repeat the queue's own value.
        if (object.admitted.size() > 1) {
            for (const uint8_t type : object.admitted) {
                lines.push_back({uint8_t(i), icMeanWaitOfWaiters, type});
            }
        }
    }
    return lines;
}

// "средние по 8 прогонам ± полуширина доверительного интервала (вероятность 0.95)", with the
// word that starts it.
std::string MeansOf(const ReplicationOutcome& outcome, const std::string& means = "средние") {
    const size_t n = outcome.streams.size();
    // The Russian noun follows the last digits: 1, 21 and 101 take the singular "прогону", while
    // 8, 11 and 111 take "прогонам"; the test of n % 100 is what keeps 11 and 111 out of the
    // singular.
    return means + " по " + std::to_string(n) +
           (n % 10 == 1 && n % 100 != 11 ? " прогону" : " прогонам") +
           " ± полуширина доверительного интервала (вероятность " +
           FormatGeneral(outcome.confidence, 15) + ")";
}

// The window's own size is the smallest; the bottom strip holds one line of text and the buttons.
constexpr int kWidth = 720;
// The tabs get what the bottom strip leaves: 524 - 57 = 467 pixels at the smallest size.
constexpr int kHeight = 524;
constexpr int kBottomHeight = 57;
constexpr int kLineHeight = 15;

// A run that ended before its warm-up keeps the statistics of the whole run.
QString WarmupNotReached(float warmup, bool replications) {
    return QString::fromStdString(
        replications ? "Не все прогоны дошли до конца разгона " + FormatValue(warmup) +
                           ": показатели таких прогонов собраны за весь прогон."
                     : "Прогон закончился раньше конца разгона " + FormatValue(warmup) +
                           "; его показатели собраны за весь прогон.");
}

// Replications watch the first runs of as many of their streams as this, as smo-run does.
constexpr uint32_t kWarmupWatchedStreams = 10;

// What the line under the pages tells of a warm-up found.
std::string FoundWarmupLine(const WarmupSearch& search) {
    // decidedBy is read as an index into the series, so the search must have succeeded: both
    // callers test search.found before they come here.
    const WarmupSeriesCut& decided = search.series[search.decidedBy];
    // A warm-up of zero is a valid answer and gets its own wording; failure is told by
    // search.found, not by zero.
    return search.warmup > 0.0f
               ? "Разгон по методу MSER-5: " + FormatValue(search.warmup) + " (по ряду «" +
                     decided.name + "»)."
               : "Разгон по методу MSER-5 не нужен (по ряду «" + decided.name + "»).";
}

// A line after the warm-up's, or either alone.
std::string Joined(const std::string& first, const std::string& second) {
    // The space is put only between two non-empty lines, so a run without a warm-up line shows its
    // end with no leading blank.
    return first.empty() ? second : second.empty() ? first : first + " " + second;
}

// On the study's thread: with the automatic warm-up, the one MSER-5 finds on the first runs of the
// plan's streams (at most ten), as smo-run --warmup auto finds it, then the study with it; search
// tells what was found, and outcome ends Stopped when nothing was.
void RunWithWarmup(bool automatic, const ReplicationPlan& plan, WarmupSearch& search,
                   ReplicationOutcome& outcome,
                   const std::function<void(const ReplicationPlan&)>& study) {
    // Without the automatic choice the plan runs with the warm-up it came with, and search stays
    // untouched; WarmupFound does not look at it in that case.
    if (!automatic) {
        study(plan);
        return;
    }
    // With 30 replications planned the first 10 streams are watched, with 4 all 4. The stream
    // length, settings and generator are the plan's own, so the search sees the same runs the
    // study then makes.
    search =
        FindWarmup(plan.modelBytes, plan.firstStream, std::min(plan.count, kWarmupWatchedStreams),
                   plan.streamLength, plan.settings, plan.stop, plan.generator);
    if (!search.found) {
        // The study is not called, so outcome keeps no streams; the window tells the reason from
        // search in WarmupFound.
        outcome.end = ReplicationEnd::Stopped;
        return;
    }
    // The plan is passed as const, so the warm-up found goes into a copy that only this study
    // sees.
    ReplicationPlan found = plan;
    if (search.warmup > 0.0f) {
        found.settings.warmup = search.warmup;
    }
    study(found);
}

} // namespace

TResultsForm::TResultsForm(Prompts& prompts, ModelSession& session, TDLawForm* lawForm,
                           QWidget* parent)
    : QDialog(parent), prompts_(prompts), session_(session) {
    setObjectName(QStringLiteral("ResultsForm"));
    setWindowTitle(QStringLiteral("Управление экспериментом"));
    setMinimumSize(kWidth, kHeight);
    resize(kWidth, kHeight);
    setSizeGripEnabled(true);
    // The layout is in fixed pixels made for a small dialog font.
    QFont small = font();
    small.setPointSizeF(7.5);
    setFont(small);
    // Made before the pages, because the planning page registers its fields with it and the
    // statistics page takes it in its constructor.
    checks_ = new FieldCheck(this);

    // The order of the tabs must agree with the pg constants: ActivePage, LeavePage and
    // ArrangeButtons all compare the tab's index with them.
    PageControl = new QTabWidget(this);
    PageControl->setGeometry(0, 0, kWidth, kHeight - kBottomHeight);
    PageControl->addTab(CreatePlanningPage(), QStringLiteral(" Планирование эксперимента"));
    StatisticsPage = new TStatisticsPage(*this, *checks_);
    PageControl->addTab(StatisticsPage, QStringLiteral("Статистическая обработка"));
    IndicatorsPage = new TIndicatorsPage(*this);
    PageControl->addTab(IndicatorsPage, QStringLiteral("Показатели"));
    DistributionsPage = new TDistributionsPage(*this, lawForm);
    PageControl->addTab(DistributionsPage, QStringLiteral("Распределения"));
    // An empty page with the default hooks holds the place until SetDependenciesPage puts another
    // one there, so DependenciesPage can be called at any time.
    DependenciesPage = new ExperimentPage(*this);
    PageControl->addTab(DependenciesPage, QStringLiteral("Зависимости"));

    auto* bottom = new QWidget(this);
    bottom->setGeometry(0, kHeight - kBottomHeight, kWidth, kBottomHeight);
    bottom_ = bottom;
    const auto button = [bottom](const char* name, const QString& caption, int width) {
        auto* b = new QPushButton(caption, bottom);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(8, 16, width, 25);
        // In a dialog a push button is auto-default unless told otherwise, and Enter typed in a
        // field would then press it.
        b->setAutoDefault(false);
        return b;
    };
    RunButton = button("RunButton", QStringLiteral("Выполнить эксперимент"), 161);
    RunButton->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    // F5 runs wherever the button is offered; a hidden button takes no key.
    RunButton->setShortcut(Qt::Key_F5);
    ShowTableButton = button("ShowTableButton", QStringLiteral("Показать таблицу"), 129);
    SaveResultsButton = button("SaveResultsButton", QStringLiteral("Сохранить"), 129);
    CopyButton = button("CopyButton", QStringLiteral("Копировать"), 129);
    CloseButton = button("CloseButton", QStringLiteral("Закрыть"), 129);
    CloseButton->setToolTip(QStringLiteral("Закрыть окно управления экспериментом"));
    checks_->AddCloseButton(CloseButton);

    RunEndLabel = new QLabel(bottom);
    RunEndLabel->setObjectName(QStringLiteral("RunEndLabel"));
    RunEndLabel->setGeometry(8, 0, kWidth - 16, kLineHeight);
    RunEndLabel->setWordWrap(true);
    RunEndLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Hidden, the line still keeps its one row in the strip, so the buttons do not move when a
    // short line appears.
    RunEndLabel->hide();
    Progress = new TRunProgressForm(this);

    connect(RunButton, &QPushButton::clicked, this, &TResultsForm::RunButtonClick);
    connect(CloseButton, &QPushButton::clicked, this, &TResultsForm::reject);
    connect(ShowTableButton, &QPushButton::clicked, this,
            [this] { ActivePage()->ShowTableButtonClick(); });
    connect(SaveResultsButton, &QPushButton::clicked, this,
            [this] { ActivePage()->SaveResultsButtonClick(); });
    connect(CopyButton, &QPushButton::clicked, this, [this] { ActivePage()->CopyButtonClick(); });
    // Connected after the tabs are added: the first addTab already changes the current index, and
    // PageChanged should not run on a half-built window.
    connect(PageControl, &QTabWidget::currentChanged, this, &TResultsForm::PageChanged);
}

TResultsForm::~TResultsForm() = default;

QWidget* TResultsForm::CreatePlanningPage() {
    auto* page = new QWidget;
    planningPage_ = page;
    // The page's resize events come to eventFilter, which stretches the group box and the grid.
    page->installEventFilter(this);
    auto* stop = new QGroupBox(QStringLiteral(" Критерий остановки эксперимента "), page);
    stopGroup_ = stop;
    stop->setGeometry(8, 8, 696, 113);
    RadioButton1 = new QRadioButton(QStringLiteral("Время моделирования"), stop);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setGeometry(16, 24, 200, 20);
    RadioButton1->setChecked(true);
    // The texts given to the two limits here last only until the window opens: FormShow replaces
    // them with the model's values.
    Edit25 = new QLineEdit(QStringLiteral("10000"), stop);
    Edit25->setObjectName(QStringLiteral("Edit25"));
    Edit25->setAccessibleName(QStringLiteral("Время моделирования"));
    Edit25->setGeometry(232, 24, 97, 21);
    RadioButton2 = new QRadioButton(QStringLiteral("Число поступивших заявок"), stop);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton2->setGeometry(16, 52, 210, 20);
    Edit26 = new QLineEdit(QStringLiteral("10000"), stop);
    Edit26->setObjectName(QStringLiteral("Edit26"));
    Edit26->setAccessibleName(QStringLiteral("Число поступивших заявок"));
    Edit26->setGeometry(232, 52, 97, 21);
    Button9 =
        new QPushButton(QStringLiteral("Определить по методу доверительных интервалов"), stop);
    Button9->setObjectName(QStringLiteral("Button9"));
    Button9->setGeometry(344, 50, 337, 25);
    Button9->setAutoDefault(false);
    Label40 = new QLabel(QStringLiteral("t"), stop);
    Label40->setFont(QFont(QStringLiteral("Courier New"), 10));
    Label40->setGeometry(352, 84, 10, 20);
    Label41 = new QLabel(QStringLiteral("<sub>α</sub>"), stop);
    Label41->setGeometry(362, 86, 10, 20);
    Label42 = new QLabel(QStringLiteral("="), stop);
    Label42->setGeometry(374, 84, 10, 20);
    ComboBox17 = new QComboBox(stop);
    ComboBox17->setObjectName(QStringLiteral("ComboBox17"));
    ComboBox17->setAccessibleName(QStringLiteral("Квантиль tα"));
    ComboBox17->addItem(QStringLiteral("1.95"));
    ComboBox17->setGeometry(388, 83, 73, 22);
    Label43 = new QLabel(QStringLiteral("ε ="), stop);
    Label43->setGeometry(496, 84, 24, 20);
    Edit27 = new QLineEdit(QStringLiteral("0.01"), stop);
    Edit27->setObjectName(QStringLiteral("Edit27"));
    Edit27->setAccessibleName(QStringLiteral("Точность ε"));
    Edit27->setGeometry(524, 83, 73, 21);
    CheckBox1 = new QCheckBox(QStringLiteral("Сообщать об окончании эксперимента"), page);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(16, 126, 300, 20);
    Grid = new DistributionGrid(prompts_, page);
    Grid->setGeometry(8, 150, 696, 283);

    // The clicked signal comes from the user only. FormShow sets the buttons with setChecked,
    // which does not emit it, so filling the page writes nothing back to the model. Both buttons
    // share one handler, which reads the state of the first.
    connect(RadioButton1, &QRadioButton::clicked, this, &TResultsForm::RadioButton1Click);
    connect(RadioButton2, &QRadioButton::clicked, this, &TResultsForm::RadioButton1Click);
    connect(Button9, &QPushButton::clicked, this, &TResultsForm::Button9Click);
    // A check warns about a wrong value itself and returns false, and reject then refuses to close
    // the window.
    checks_->Add(Edit25, [this] { return Edit25Exit(); });
    checks_->Add(Edit26, [this] { return Edit26Exit(); });
    checks_->Add(Edit27, [this] { return Edit27Exit(); });
    return page;
}

// Replaces the page of the Dependencies tab; the tab widget becomes the parent of the new page and
// the old one is deleted here.
void TResultsForm::SetDependenciesPage(ExperimentPage* page) {
    // Asked before the removal, after which the tab widget makes another tab current.
    const bool wasCurrent = PageControl->currentIndex() == pgDependencies;
    // With signals on, removing and inserting the tab would run PageChanged, which would call the
    // hooks of a page being replaced.
    PageControl->blockSignals(true);
    PageControl->removeTab(pgDependencies);
    // removeTab only takes the page out of the tab widget and does not delete it.
    delete DependenciesPage;
    DependenciesPage = page;
    PageControl->insertTab(pgDependencies, page, QStringLiteral("Зависимости"));
    if (wasCurrent) {
        PageControl->setCurrentIndex(pgDependencies);
    }
    PageControl->blockSignals(false);
}

// This and the next answers are asked of the session each time and kept nowhere here, so the pages
// see at once that results were replaced or dropped.
CQueuingSystem& TResultsForm::Model() const {
    return session_.Model();
}

CQueuingSystem* TResultsForm::ExperimentCopy() const {
    return session_.ExperimentCopy();
}

const ReplicationResult* TResultsForm::Replications() const {
    return session_.Replications();
}

const FactorReplicationResult* TResultsForm::FactorReplications() const {
    return session_.FactorReplications();
}

ExperimentCopyState TResultsForm::CopyState() const {
    // Tested first, because a shared copy is also a non-null one: it is the current model itself.
    if (session_.ExperimentCopyShared()) {
        return ExperimentCopyState::Shared;
    }
    return session_.ExperimentCopy() != nullptr ? ExperimentCopyState::Separate
                                                : ExperimentCopyState::Absent;
}

void TResultsForm::Execute() {
    prompts_.ExecDialog(this);
}

void TResultsForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A show event can come again while the window is open, for instance when it is restored from
    // the minimised state; the flag lets FormShow run once per opening, and FormClose clears it.
    if (!open_) {
        open_ = true;
        FormShow();
    }
}

void TResultsForm::FormShow() {
    CQueuingSystem& model = Model();
    // Stays true although the page is filled just below: the first run on the Indicators page
    // after an opening must rebuild the lists, not only refresh the values.
    IndicatorListsOutdated = true;
    IndicatorsPage->WindowOpened();
    IndicatorsPage->FullRefill();
    DistributionsPage->WindowOpened();
    DistributionsPage->RebuildList();
    HistogramListOutdated = true;
    Grid->Open(model);
    Edit25->setText(QString::fromStdString(FormatValue(model.timeLimit)));
    Edit26->setText(QString::number(model.arrivalLimit));
    RadioButton1->setChecked(model.stopByTime == 1);
    RadioButton2->setChecked(model.stopByTime != 1);
    // Must follow the two lines above, since it reads the state of RadioButton1.
    EnableConfidenceControls();
    StatisticsPage->WindowOpened();
    // The line tells how the run behind the results ended; a model without results (new, opened,
    // or its results dropped) has nothing to tell. Replications tell theirs while their results
    // are still shown.
    const bool study = !studyLine_.empty() && (studyLineFactor_ ? FactorReplications() != nullptr
                                                                : Replications() != nullptr);
    // A study's line goes before a single run's. The kind of the study is compared with the kind
    // of results still held, so a line about factor replications is not shown for plain ones or
    // the other way round.
    ShowRunEnd(study ? studyLine_ : model.resultsPresent ? RunEndMessage(model) : std::string());
    DependenciesPage->WindowOpened();
    // Paired with ReturnLawBox in FormClose: the box belongs to the law dialog and is here only
    // while the window is open.
    DistributionsPage->BorrowLawBox();
    // open_ is already true, so a signal from here would make PageChanged treat the page being
    // opened as one being left: it would call PageLeft and separate the shared copy. The page is
    // entered by hand below instead.
    PageControl->blockSignals(true);
    PageControl->setCurrentIndex(activePage_);
    PageControl->blockSignals(false);
    if (ExperimentPage* page = ActivePage()) {
        page->PageEntered();
    }
    ArrangeButtons();
}

void TResultsForm::done(int result) {
    // Both accepting and rejecting a dialog end here, so this is the one place where the window's
    // state is put back. The flag keeps a second call from closing twice.
    if (open_) {
        FormClose();
    }
    QDialog::done(result);
}

// Escape and the title bar's close button come here as well as the Close button, so a wrong value
// holds the window open whichever is used.
void TResultsForm::reject() {
    // Every page's field checks watch this window; each checks its focused field.
    for (FieldCheck* checks : findChildren<FieldCheck*>(Qt::FindDirectChildrenOnly)) {
        if (!checks->CheckFocused()) {
            return;
        }
    }
    // The grid has its own check, apart from the FieldCheck objects; a refusal there keeps the
    // window open too.
    if (!Grid->DistrSGExit()) {
        return;
    }
    QDialog::reject();
}

void TResultsForm::FormClose() {
    open_ = false;
    if (ExperimentPage* page = ActivePage()) {
        page->PageLeft();
    }
    // The copy is taken while the model still counts as having results; only then is its flag
    // cleared. After this, edits of the model do not reach the results kept for the next opening.
    MakeCopySeparate();
    Model().resultsPresent = 0;
    DistributionsPage->ReturnLawBox();
}

void TResultsForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    LayOutWindow();
}

bool TResultsForm::eventFilter(QObject* watched, QEvent* event) {
    // The planning page has no layout: its group boxes widen and the grid takes the rest.
    if (watched == planningPage_ && event->type() == QEvent::Resize) {
        // The margins are those of CreatePlanningPage: 8 pixels on each side, and 150 above the
        // grid with 8 below make 158. A page of 900 by 600 gives a grid of 884 by 442; a smaller
        // page stops at 696 by 283, the sizes set there.
        const QSize page = planningPage_->size();
        stopGroup_->resize(std::max(696, page.width() - 16), stopGroup_->height());
        Grid->resize(std::max(696, page.width() - 16), std::max(283, page.height() - 158));
    }
    // The event is only watched, not consumed, so the page still handles its own resize.
    return QDialog::eventFilter(watched, event);
}

void TResultsForm::ShowRunEnd(const std::string& line) {
    // A long line wraps rather than being cut; the tooltip repeats it for a narrow window.
    const QString text = QString::fromStdString(line).replace(QLatin1Char('\n'), QLatin1Char(' '));
    RunEndLabel->setText(text);
    RunEndLabel->setToolTip(text);
    RunEndLabel->setVisible(!line.empty());
    // Comes after the text and the visibility are set, because the height of the strip is worked
    // out from both.
    LayOutWindow();
}

void TResultsForm::LayOutWindow() {
    const int width = this->width();
    const int lineWidth = width - 16;
    // isVisibleTo tells whether the label would show with the window, so the answer is right even
    // before the window itself is on the screen. The height needed depends on the width, as the
    // line wraps, so it is asked anew at every resize.
    const int lineHeight = RunEndLabel->isVisibleTo(this)
                               ? std::max(kLineHeight, RunEndLabel->heightForWidth(lineWidth))
                               : kLineHeight;
    const int bottomHeight = kBottomHeight + lineHeight - kLineHeight;
    // The pages keep at least their own size under a line of several rows.
    const int minimumHeight = kHeight + bottomHeight - kBottomHeight;
    // Resizing below brings resizeEvent and this method again; by then the minimum already agrees,
    // so the nested call only lays out. When the line gets shorter the minimum goes down but the
    // window keeps the size it has.
    if (minimumHeight != minimumSize().height()) {
        // The window system may answer the taller size later, or not at all (a maximised
        // window): the strip is laid out at once in the room there is, and again on the answer.
        setMinimumHeight(minimumHeight);
        if (height() < minimumHeight) {
            resize(width, minimumHeight);
        }
    }
    // Read again, since the resize above may have changed it.
    const int height = this->height();
    PageControl->setGeometry(0, 0, width, height - bottomHeight);
    bottom_->setGeometry(0, height - bottomHeight, width, bottomHeight);
    RunEndLabel->setGeometry(8, 0, lineWidth, lineHeight);
    for (QPushButton* b :
         {RunButton, ShowTableButton, SaveResultsButton, CopyButton, CloseButton}) {
        // Only the height follows the strip: 16 under a line of one row, 31 under a line of 30
        // pixels. The horizontal places are set by ArrangeButtons for the active page.
        b->move(b->x(), bottomHeight - kBottomHeight + 16);
    }
}

// The planning and statistics pages give null, as they take no part in the entering, leaving and
// button hooks; every caller must allow for that or be reached only from a page that has its
// buttons shown.
ExperimentPage* TResultsForm::ActivePage() const {
    switch (PageControl->currentIndex()) {
    case pgIndicators:
        return IndicatorsPage;
    case pgDistributions:
        return DistributionsPage;
    case pgDependencies:
        return DependenciesPage;
    default:
        return nullptr;
    }
}

void TResultsForm::MakeCopySeparate() {
    if (!session_.ExperimentCopyShared()) {
        return;
    }
    // While shared, the results shown are the edited model itself, so the next edit or run would
    // change them. The copy takes them over as they are now and the session gets its ownership.
    auto copy = std::make_unique<CQueuingSystem>();
    copy->Copy(Model(), true);
    session_.SetExperimentCopy(std::move(copy));
}

void TResultsForm::LeavePage(int index) {
    // Single runs on these two pages share the model with the results; a factor run on the
    // Dependencies page does not share it, so leaving that page needs nothing.
    if (index == pgIndicators || index == pgDistributions) {
        MakeCopySeparate();
    }
    if (index == pgDistributions) {
        // The next run on this page then rebuilds the list of histograms instead of only drawing
        // the chosen one again.
        HistogramListOutdated = true;
    }
}

void TResultsForm::PageChanged(int index) {
    // While the window is closed no hook may run; the index is only remembered, and FormShow opens
    // that page.
    if (!open_) {
        activePage_ = index;
        return;
    }
    const int previous = activePage_;
    // The tab widget already shows the new page, so ActivePage cannot give the one being left; it
    // is found from the remembered index. The cast gives the branches of the expression a common
    // type.
    ExperimentPage* left = previous == pgIndicators ? static_cast<ExperimentPage*>(IndicatorsPage)
                           : previous == pgDistributions ? DistributionsPage
                           : previous == pgDependencies  ? DependenciesPage
                                                         : nullptr;
    if (left != nullptr) {
        // The page is told first, while the results are still in the state it worked with;
        // LeavePage may replace the shared copy after that.
        left->PageLeft();
    }
    LeavePage(previous);
    // Set before PageEntered, so that the window and the new page agree on which page is active.
    activePage_ = index;
    if (ExperimentPage* page = ActivePage()) {
        page->PageEntered();
    }
    ArrangeButtons();
}

void TResultsForm::ArrangeButtons() {
    // CloseButton is not hidden, as each page places it, only elsewhere.
    for (QPushButton* b : {RunButton, ShowTableButton, SaveResultsButton, CopyButton}) {
        b->hide();
    }
    const int top = bottom_->height() - kBottomHeight + 16;
    // Buttons stand 7 pixels apart: Run ends at 8 + 161 = 169, so the next starts at 176, and the
    // others follow every 129 + 7 = 136 pixels. The fifth ends at 584 + 129 = 713, within the
    // smallest width of 720.
    const auto place = [top](QPushButton* b, int left) {
        b->move(left, top);
        b->show();
    };
    switch (PageControl->currentIndex()) {
    // No run starts from these two pages, and with the Run button hidden its F5 does nothing
    // either.
    case pgPlanning:
    case pgStatistics:
        place(CloseButton, 8);
        break;
    case pgIndicators:
        if (Replications() != nullptr) {
            // Replications' values have their table besides.
            place(RunButton, 8);
            place(ShowTableButton, 176);
            place(SaveResultsButton, 312);
            place(CopyButton, 448);
            place(CloseButton, 584);
            ShowTableButton->setToolTip(QStringLiteral(
                "Показать таблицу средних, полуширин интервалов, отклонений и крайних значений."));
        } else {
            place(RunButton, 8);
            place(SaveResultsButton, 176);
            place(CopyButton, 312);
            place(CloseButton, 448);
        }
        SaveResultsButton->setToolTip(
            QStringLiteral("Сохранить значения показателей в текстовый файл."));
        CopyButton->setToolTip(QStringLiteral("Копировать значения показателей в буфер"));
        break;
    case pgDistributions:
    case pgDependencies: {
        const bool distributions = PageControl->currentIndex() == pgDistributions;
        place(RunButton, 8);
        place(ShowTableButton, 176);
        place(SaveResultsButton, 312);
        place(CopyButton, 448);
        place(CloseButton, 584);
        ShowTableButton->setToolTip(distributions
                                        ? QStringLiteral("Показать таблицу значений распределения.")
                                        : QStringLiteral("Показать таблицу точек графиков."));
        SaveResultsButton->setToolTip(distributions
                                          ? QStringLiteral("Сохранить гистограмму распределения.")
                                          : QStringLiteral("Сохранить графики."));
        CopyButton->setToolTip(distributions
                                   ? QStringLiteral("Копировать гистограмму распределения в буфер")
                                   : QStringLiteral("Копировать графики в буфер"));
        break;
    }
    default:
        break;
    }
    // Placing a button only shows it; whether it can be pressed depends on what the page has to
    // show.
    UpdateBottomButtons();
}

void TResultsForm::UpdateBottomButtons() {
    const ExperimentPage* page = ActivePage();
    // A page without hooks gives null and the three buttons are disabled; the Run and Close
    // buttons are not touched.
    const bool enabled = page != nullptr && page->ButtonsEnabled();
    for (QPushButton* b : {ShowTableButton, SaveResultsButton, CopyButton}) {
        b->setEnabled(enabled);
    }
}

void TResultsForm::Inform(const QString& text, const QString& caption) {
    prompts_.Message(this, MessageIcon::Information, caption, text, mbOk);
}

void TResultsForm::Warn(const QString& text) {
    prompts_.Message(this, MessageIcon::Warning, QStringLiteral("Предупреждение"), text, mbOk);
}

void TResultsForm::RadioButton1Click() {
    // The choice goes to the model at once, with no confirmation on closing. A click on either
    // button leads here: 1 stops by time, 0 by the number of arrivals.
    Model().stopByTime = RadioButton1->isChecked() ? 1 : 0;
    EnableConfidenceControls();
}

void TResultsForm::EnableConfidenceControls() {
    // The confidence interval method works out a number of requests, so its controls are open only
    // when the run stops by that number. The two limits themselves stay open under either
    // criterion.
    const bool enabled = !RadioButton1->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{Button9, Label40, Label41, Label42, Label43,
                                                      ComboBox17, Edit27}) {
        w->setEnabled(enabled);
    }
}

bool TResultsForm::Edit25Exit() {
    float value = 0.0f;
    // Text that is no number is quoted in the warning; zero or a negative number gets the same
    // rule without the quotation. The model changes only after both tests pass, so a refused text
    // leaves the earlier limit in force.
    if (!ParseTypedNumber(Edit25->text().toStdString(), value)) {
        Warn(Incorrect(Edit25->text(), kAnyPositive));
        return false;
    }
    if (value <= 0.0f) {
        Warn(QStringLiteral("Введено некорректное значение.\n") + kAnyPositive);
        return false;
    }
    Model().timeLimit = value;
    return true;
}

bool TResultsForm::Edit26Exit() {
    bool ok = false;
    // Only whole numbers that fit an int pass: "10.5" is refused, and so is 3000000000, for which
    // toInt reports failure. The cast to unsigned below therefore loses nothing.
    const int value = Edit26->text().trimmed().toInt(&ok);
    if (!ok || value <= 0) {
        Warn(Incorrect(Edit26->text(),
                       QStringLiteral("Правильным значением является целое положительное число.")));
        return false;
    }
    Model().arrivalLimit = uint32_t(value);
    return true;
}

bool TResultsForm::Edit27Exit() {
    float value = 0.0f;
    // Nothing is written to the model: the precision lives in the field alone, and Button9Click
    // reads it from there.
    if (!ParseTypedNumber(Edit27->text().toStdString(), value) || value <= 0.0f) {
        Warn(Incorrect(Edit27->text(), kAnyPositive));
        return false;
    }
    return true;
}

void TResultsForm::Button9Click() {
    float t = 0.0f;
    float e = 0.0f;
    // The precision is checked again: the field may still hold a refused text.
    if (!ParseTypedNumber(ComboBox17->currentText().toStdString(), t) ||
        !ParseTypedNumber(Edit27->text().toStdString(), e) || e <= 0.0f) {
        Warn(Incorrect(Edit27->text(), kAnyPositive));
        Edit27->setFocus();
        return;
    }
    // The length is worked out for the current model and put both into it and into the field, so
    // that what is shown and what will run agree.
    const RunLength n = ConfidenceRunLength(t, e, Model());
    Model().arrivalLimit = uint32_t(n.requests);
    Edit26->setText(QString::number(n.requests));
}

// Sends the click to one of four runs: a factor experiment or a plain run, each either single or
// replicated. Every way passes RunAllowed first, and nothing of the results shown is replaced
// before the run has succeeded.
void TResultsForm::RunButtonClick() {
    CQueuingSystem& model = Model();
    const int page = PageControl->currentIndex();
    // One replication counts as a single run and goes the old way, on the model itself.
    const bool replications = model.study.replications > 1;
    if (page == pgDependencies) {
        // 255 as the factor's object means that no factor is chosen.
        if (model.factor.object == 255) {
            Inform(QStringLiteral("Перед проведением эксперимента нужно выбрать фактор.\nФактором "
                                  "является параметр системы, значение которого\nизменяется в ходе "
                                  "эксперимента."),
                   QStringLiteral("Сообщение"));
            return;
        }
        if (model.ResponseCount() == 0) {
            Inform(QStringLiteral("Перед проведением эксперимента необходимо составить\nсписок "
                                  "откликов для построения зависимостей."),
                   QStringLiteral("Сообщение"));
            return;
        }
        if (!RunAllowed(model)) {
            return;
        }
        if (replications) {
            RunFactorStudy();
            return;
        }
        if (!SingleRunWarmup(model)) {
            return;
        }
        // Tells the model, and the reports of the run's end, that this is an experiment over the
        // factor's levels; the plain run below sets it back to 0.
        model.factorRun = 1;
        uint8_t code = 0;
        // False means that no run was made or that memory ran out; the user has been told where
        // needed, and the results of before stay.
        if (!RunWatched(model, code)) {
            return;
        }
        // The single experiment's values take the place of the means, so the replications and
        // their line must go, or the page would go on showing them.
        session_.SetFactorReplications(nullptr);
        studyLine_.clear();
        if (code != 0) {
            Warn(QStringLiteral(
                "Фактор установлен некорректно.\nЭксперимент не может быть проведен."));
            return;
        }
        // Reached only with code 0, as the ModelRun hook promises its pages.
        DependenciesPage->ModelRun();
        UpdateBottomButtons();
        // ReportRunEnd stands first on purpose: it shows the line and the warnings, which must
        // appear even when the notice of success is switched off.
        if (ReportRunEnd(model) && CheckBox1->isChecked()) {
            Inform(kDone, kDoneCaption);
        }
        return;
    }
    if (page != pgIndicators && page != pgDistributions) {
        return;
    }
    if (!RunAllowed(model)) {
        return;
    }
    if (replications) {
        RunStudy();
        return;
    }
    // The warm-up of the statistics page holds for a single run too; without one it is 0, as it
    // always was.
    if (!SingleRunWarmup(model)) {
        return;
    }
    model.factorRun = 0;
    uint8_t code = 0;
    if (!RunWatched(model, code)) {
        return;
    }
    // Asked before the next line drops the replications; the answer is needed further down to put
    // the page and its buttons back.
    const bool afterReplications = Replications() != nullptr;
    session_.SetReplications(nullptr);
    studyLine_.clear();
    // The run was made on the edited model itself, so that model now serves as the results,
    // without a copy, until the page is left or the window closes.
    session_.ShareExperimentCopy();
    Grid->DropPendingEdit();
    // Only the page that ran is brought up to date, so only its flag is cleared: clearing both
    // would leave the other page's lists as they were at opening (empty on a fresh model) for good.
    if (page == pgIndicators) {
        // After the first full refill, later runs on the same page only refresh the values and
        // leave the lists as they are.
        if (IndicatorListsOutdated) {
            IndicatorsPage->FullRefill();
        } else {
            IndicatorsPage->RefreshValues();
        }
        IndicatorListsOutdated = false;
    } else {
        // The same rule for the histograms: the list is rebuilt on the first run after entering
        // the page anew, and after that only the chosen chart is drawn again.
        if (HistogramListOutdated) {
            DistributionsPage->RebuildList();
        } else {
            DistributionsPage->DrawChosen();
        }
        HistogramListOutdated = false;
    }
    if (afterReplications) {
        // The Indicators page loses the table of replications, and its values their room.
        IndicatorsPage->RefreshValues();
        ArrangeButtons();
    }
    UpdateBottomButtons();
    // The messages come over the pages that already show the results.
    if (ReportRunEnd(model) && CheckBox1->isChecked()) {
        Inform(kDone, kDoneCaption);
    }
}

bool TResultsForm::SingleRunWarmup(CQueuingSystem& model) {
    // Cleared before anything else, so that a line left by an earlier search is not joined to the
    // end of this run.
    warmupLine_.clear();
    if (!model.study.warmupAuto) {
        model.warmupTime = model.study.warmup.value_or(0.0f);
        return true;
    }
    // The first run of stream 0, where the window's runs start. The search puts its thread's
    // source on its streams, so it has a thread of its own and the window's source stays where
    // the runs before left it.
    const std::vector<uint8_t> bytes = WriteModelBytes(model, nullptr);
    RunSettings settings;
    settings.doubleTime = model.study.doubleTime;
    const RandomGenerator generator = model.study.generator;
    WarmupSearch search;
    // Joined at once, so the variables captured by reference outlive the thread and search is
    // complete when it is read. The window waits here without taking input until the search ends.
    std::thread([&] {
        search = FindWarmup(bytes, 0, 1, kDefaultStreamLength, settings, nullptr, generator);
    }).join();
    if (!search.found) {
        Warn(QString::fromStdString(search.message));
        // The caller then makes no run, and the model keeps the warm-up it had.
        return false;
    }
    warmupLine_ = FoundWarmupLine(search);
    // The warm-up goes into the model, since a single run takes it from there, while replications
    // take it from their plan.
    model.warmupTime = search.warmup;
    return true;
}

bool TResultsForm::WarmupFound(const WarmupSearch& search) {
    // The line belongs to the study just ended; with a fixed warm-up it stays empty and the
    // study's own line stands alone.
    warmupLine_.clear();
    if (!Model().study.warmupAuto) {
        return true;
    }
    if (!search.found) {
        // The user's own stop needs only the line the study's end gives.
        if (Progress->Interrupted()) {
            ShowRunEnd("Прогоны прерваны до окончания первого из них; результаты прежние.");
        } else {
            Warn(QString::fromStdString(search.message));
        }
        return false;
    }
    warmupLine_ = FoundWarmupLine(search);
    return true;
}

ReplicationPlan TResultsForm::StudyPlan(bool factor) {
    CQueuingSystem& model = Model();
    const StudySettings& study = model.study;
    ReplicationPlan plan;
    // The model as it is now, unsaved edits and all: the file it would be saved as.
    plan.modelBytes = WriteModelBytes(model, nullptr);
    plan.count = study.replications;
    // The count of parallel jobs belongs to the window, not to the study settings saved with the
    // model.
    plan.jobs = studyJobs;
    plan.confidence = study.confidence;
    plan.precision = study.precision;
    plan.settings.warmup = study.warmup;
    plan.generator = study.generator;
    plan.settings.doubleTime = study.doubleTime;
    // Both studies need the first replication's model afterwards: the plain one shows its
    // histograms, the factor one takes from it the factor used.
    plan.keepFirstModel = true;
    // The precision targets and the waits of waiters are indicators of plain runs; a factor study
    // is measured by the model's responses and leaves these fields at their defaults.
    if (!factor) {
        const ReportModel report = ReportModelOf(model);
        plan.precisionTargets = TStatisticsPage::PrecisionTargets(study, report);
        plan.extraLines = WaitsOfWaiters(report);
    }
    return plan;
}

void TResultsForm::RunStudy() {
    // Input is held off during a run; should a click slip through, it starts no run inside it.
    if (Progress->Running()) {
        // Returns without a message, as the run already going on has its own window.
        return;
    }
    CQueuingSystem& model = Model();
    ReplicationPlan plan = StudyPlan(false);
    const ReportModel report = ReportModelOf(model);
    const std::vector<ReportSection> layout = ReportLayout(report);
    const ReportLine chartLine = TStatisticsPage::ChartLine(model.study, report);
    StudyChart chart;
    chart.caption = QString::fromStdString(ReportLineLabel(report, chartLine));
    std::vector<ReportLine> lines;
    for (const ReportSection& section : layout) {
        lines.insert(lines.end(), section.lines.begin(), section.lines.end());
    }
    // The chart wants the line's place in all sections put end to end: after a section of 3 lines,
    // the second line of the next one has index 3 + 1 = 4.
    chart.line = size_t(std::find(lines.begin(), lines.end(), chartLine) - lines.begin());
    // Shared, because the session goes on holding the result after this method returns.
    auto result = std::make_shared<ReplicationResult>();
    ShowRunEnd(std::string());
    WarmupSearch search;
    const bool automatic = model.study.warmupAuto;
    // The study writes search and result by reference from its own thread, so neither is read here
    // until ExecuteStudy has returned.
    Progress->ExecuteStudy(model, false, plan, chart, [&](const ReplicationPlan& p) {
        RunWithWarmup(automatic, p, search, *result,
                      [&result](const ReplicationPlan& q) { *result = RunReplications(q); });
    });
    // The early ends are tested from the broadest on: without memory, or with a model that does
    // not read back, there is no warm-up to speak of and no stream to report.
    if (Progress->OutOfMemory()) {
        Warn(kOutOfMemory);
        return;
    }
    if (result->end == ReplicationEnd::Unreadable) {
        Warn(kUnreadable);
        return;
    }
    // Comes before any call of ReportStudyEnd, which puts the warm-up line made here in front of
    // its own. A search that found nothing has been told already, so the study's end is not told a
    // second time.
    if (!WarmupFound(search)) {
        return;
    }
    if (result->streams.empty()) {
        // Nothing completed: the results shown stay those of before.
        ReportStudyEnd(*result, false);
        return;
    }
    // The experiment copy is the first replication's model: its histograms are shown.
    auto copy = std::make_unique<CQueuingSystem>();
    copy->Copy(*result->firstModel, true);
    // The session keeps the result for as long as it is shown; the model inside it has been copied
    // and would only hold memory.
    result->firstModel.reset();
    session_.SetExperimentCopy(std::move(copy));
    session_.SetReplications(result);
    Grid->DropPendingEdit();
    IndicatorsPage->FullRefill();
    DistributionsPage->RebuildList();
    // Both pages were just filled, unlike after a single run, so both flags may be cleared.
    IndicatorListsOutdated = false;
    HistogramListOutdated = false;
    // With replications present the Indicators page gains its table button, so the buttons are
    // placed anew and not only enabled.
    ArrangeButtons();
    if (ReportStudyEnd(*result, false) && CheckBox1->isChecked()) {
        Inform(kDone, kDoneCaption);
    }
}

void TResultsForm::RunFactorStudy() {
    if (Progress->Running()) {
        return;
    }
    CQueuingSystem& model = Model();
    ReplicationPlan plan = StudyPlan(true);
    StudyChart chart;
    // The first response at the last level: the end of the factor's range moves most.
    const FactorPlan factor = model.GetFactor();
    // RunButtonClick refuses a model without responses, so the first one exists here.
    const CDependInfo* first = model.Response(0);
    chart.caption = QString::fromStdString(ResponseCaption(first->object, first->requestType,
                                                           first->indicator, model)) +
                    QStringLiteral(", уровень %1").arg(int(factor.levels));
    chart.response = 0;
    // Levels are counted from 1 in the caption and from 0 here: with 5 levels the caption says 5
    // and the index is 4. With no levels the index stays 0 instead of wrapping round below zero.
    chart.level = factor.levels > 0 ? size_t(factor.levels) - 1 : 0;
    auto result = std::make_shared<FactorReplicationResult>();
    // Set on the edited model, although the replications run on models read from its bytes: the
    // reports and the page look at this one.
    model.factorRun = 1;
    ShowRunEnd(std::string());
    WarmupSearch search;
    const bool automatic = model.study.warmupAuto;
    Progress->ExecuteStudy(model, true, plan, chart, [&](const ReplicationPlan& p) {
        RunWithWarmup(automatic, p, search, *result,
                      [&result](const ReplicationPlan& q) { *result = RunFactorReplications(q); });
    });
    if (Progress->OutOfMemory()) {
        Warn(kOutOfMemory);
        return;
    }
    if (result->end == ReplicationEnd::Unreadable) {
        Warn(kUnreadable);
        return;
    }
    if (!WarmupFound(search)) {
        return;
    }
    // A refused study brings its own reason in message; the responses and the results shown stay
    // as they were.
    if (result->end == ReplicationEnd::Refused) {
        Warn(QString::fromStdString(result->message));
        return;
    }
    // Past this point the first model is read, so both it and at least one finished stream are
    // required.
    if (result->streams.empty() || result->firstModel == nullptr) {
        ReportStudyEnd(*result, true);
        return;
    }
    // The responses hold the means, as after a single experiment they hold its values, so the
    // file saved and the page's lists go on from them.
    model.usedFactor = result->firstModel->GetUsedFactor();
    for (const FactorResponseSeries& response : result->responses) {
        // Responses are matched by object, type and indicator rather than by position; one that
        // the model does not list is passed over.
        const int at =
            model.responses.Find(response.object, response.requestType, response.indicator);
        if (at < 0) {
            continue;
        }
        std::vector<float>& values = model.Response(uint32_t(at))->values;
        // The old values go first, so the response ends with exactly one mean per level of the
        // study, in the order of the levels.
        values.clear();
        for (const SampleSummary& level : response.summaries) {
            values.push_back(float(level.mean));
        }
    }
    // Released only now, since the factor used was taken from it above.
    result->firstModel.reset();
    session_.SetFactorReplications(result);
    DependenciesPage->ModelRun();
    UpdateBottomButtons();
    if (ReportStudyEnd(*result, true) && CheckBox1->isChecked()) {
        Inform(kDone, kDoneCaption);
    }
}

// Tells how a study ended: the line under the pages first, then the warnings as messages. The
// answer is true only for a study that completed, and the callers give the notice of success on
// it.
bool TResultsForm::ReportStudyEnd(const ReplicationOutcome& outcome, bool factor) {
    const size_t done = outcome.streams.size();
    const bool interrupted = Progress->Interrupted();
    std::string line;
    if (outcome.end == ReplicationEnd::Completed) {
        line = factor ? "Отклики — " + MeansOf(outcome) + "."
                      : MeansOf(outcome, "Средние") + "; гистограммы — первого прогона.";
        // Present only when a precision was asked for; the line then says whether it was reached
        // and in how many replications.
        if (outcome.precision) {
            line += " Точность " + FormatGeneral(outcome.precision->target, 15) +
                    (outcome.precision->reached ? " достигнута за " : " не достигнута за ") +
                    ReplicationsText(done) + ".";
        }
    } else {
        // An early end has two causes told apart here: the user's stop, or a run that ended before
        // its criterion, which is named by its stream.
        const std::string how = interrupted
                                    ? "Прогоны прерваны"
                                    : "Прогон на потоке " + std::to_string(outcome.failedStream) +
                                          " закончился раньше критерия";
        // A stop after 8 of 20 replications reads "Прогоны прерваны: закончено 8 из 20, показатели
        // — средние по 8 прогонам" and so on, since the means of the finished ones are still
        // shown.
        line = done == 0 ? how + " до окончания первого из них; результаты прежние."
                         : how + ": закончено " + std::to_string(done) + " из " +
                               std::to_string(outcome.planned) + ", " +
                               (factor ? "отклики — " : "показатели — ") + MeansOf(outcome) + ".";
    }
    line = Joined(warmupLine_, line);
    // With nothing completed the results shown, and their line, stay those of before.
    if (done > 0) {
        // Kept for the next opening: FormShow shows this line again while results of the same kind
        // are still held.
        studyLine_ = line;
        studyLineFactor_ = factor;
    }
    ShowRunEnd(line);
    // The user's own stop needs only the line; the other early ends are news.
    if (outcome.end == ReplicationEnd::RunEndedEarly && !interrupted) {
        Warn(QStringLiteral("Прогон на потоке %1: ").arg(outcome.failedStream) +
             QString::fromStdString(outcome.message));
    }
    for (const std::string& warning : outcome.warnings) {
        Warn(QString::fromStdString(warning));
    }
    // Only a warm-up set in the study settings is named, as the text needs its value.
    if (outcome.endedBeforeWarmup && Model().study.warmup) {
        Warn(WarmupNotReached(*Model().study.warmup, true));
    }
    return outcome.end == ReplicationEnd::Completed;
}

bool TResultsForm::RunAllowed(const CQueuingSystem& model) {
    // A time limit from a file that the planning page's field would not take.
    for (const std::string& refusal : {TimeLimitRefusal(model), NoArrivalsMessage(model)}) {
        // The first refusal ends the check, so the user gets one warning at a time and no run
        // starts.
        if (!refusal.empty()) {
            Warn(QString::fromStdString(refusal));
            return false;
        }
    }
    return true;
}

bool TResultsForm::RunWatched(CQueuingSystem& model, uint8_t& code) {
    // Input is held off during a run; should a click slip through, it starts no run inside it.
    if (Progress->Running()) {
        return false;
    }
    // The end of the run before is taken away at the start, so it cannot be read as the end of
    // this one.
    ShowRunEnd(std::string());
    // The choice holds for the window's run only; whatever else runs in this thread draws as
    // before.
    UseCounterSource(model.study.generator == RandomGenerator::Philox);
    // Remembered for ReportRunEnd: the setting could be changed later, but the warning must follow
    // how this run was made.
    lastRunDoubleTime_ = model.study.doubleTime;
    code = Progress->Execute(model, lastRunDoubleTime_);
    // Put back before the memory test, so that the early return leaves the source restored too.
    UseCounterSource(false);
    if (Progress->OutOfMemory()) {
        Warn(QStringLiteral("Не хватило памяти для прогона модели.\nПрогон не выполнен."));
        // The caller stops here without touching the session, so the pages go on showing what they
        // had.
        return false;
    }
    return true;
}

bool TResultsForm::ReportRunEnd(const CQueuingSystem& model) {
    const std::string line = RunEndMessage(model);
    // The line goes up before any message, so it can already be read behind the warnings.
    ShowRunEnd(Joined(warmupLine_, line));
    const RunEnd end = model.LastRunEnd();
    // An interruption asked for by the user needs only the line; the other early ends are news.
    if (end != rnCriterion && end != rnInterrupted) {
        Warn(QString::fromStdString(line));
    }
    // An experiment cut short shows only its levels done, not the run that was stopped.
    const bool levelsOnly = model.factorRun && end != rnCriterion;
    // Time in double precision has no float step to warn of.
    const std::string precision =
        levelsOnly || lastRunDoubleTime_ ? std::string() : PrecisionWarning(model);
    if (!precision.empty()) {
        Warn(QString::fromStdString(precision));
    }
    // A factor experiment and a plain run each have their own check of the values, so one of these
    // two texts is always empty; the check for cut cycles holds for both.
    const std::string nonFinite = model.factorRun ? std::string() : NonFiniteWarning(model);
    const std::string overflow = model.factorRun ? FactorOverflowWarning(model) : std::string();
    for (const std::string& warning : {nonFinite, overflow, CycleCutWarning(model)}) {
        if (!warning.empty()) {
            Warn(QString::fromStdString(warning));
        }
    }
    // Only with a warm-up set on the page of statistical processing.
    if (end == rnCriterion && model.warmupTime > 0.0f && !model.WarmupReached()) {
        Warn(WarmupNotReached(model.warmupTime, false));
    }
    // Warnings alone do not make the run a failure: the notice of success depends only on the
    // stopping criterion having been met.
    return end == rnCriterion;
}
