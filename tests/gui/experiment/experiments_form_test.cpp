#include "gui/experiment/experiments_form.h"

#include "analysis/application_data.h"
#include "analysis/hypothesis.h"
#include "analysis/run_length.h"
#include "engine/indicator_codes.h"
#include "engine/queuing_system.h"
#include "files/model_file.h"
#include "gui/common/dlaw_form.h"
#include "gui/editor/main_form.h"
#include "gui/experiment/dependencies_page.h"
#include "gui/experiment/distribution_grid.h"
#include "gui/experiment/distributions_page.h"
#include "gui/experiment/indicators_page.h"
#include "gui/experiment/statistics_page.h"
#include "gui/experiment/table_form.h"
#include "recording_prompts.h"
#include "stat/random_stat.h"
#include "stream/text_codec.h"
#include "type_text.h"

#include <QAction>
#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolTip>
#include <QValueAxis>
#include <QtTest/QTest>

#include <cmath>
#include <memory>

namespace {

// True for 1, 2 or 5 times a power of ten.
bool RoundStep(double step) {
    // Divides the step by the power of ten at or below it, leaving a mantissa from 1 up to 10. For
    // 0.2 the logarithm is about -0.7, its floor -1, and 0.2 / 0.1 gives 2, a round step; 250
    // gives 2.5 and is rejected. The step must be positive, as the logarithm needs it.
    const double mantissa = step / std::pow(10.0, std::floor(std::log10(step)));
    return std::fabs(mantissa - 1.0) < 1e-6 || std::fabs(mantissa - 2.0) < 1e-6 ||
           std::fabs(mantissa - 5.0) < 1e-6;
}

const QString kWarning = QStringLiteral("Предупреждение");

// Collects the texts in list order, so one comparison checks the number of entries, their wording
// and their order together.
QStringList Items(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) {
        items << box->itemText(i);
    }
    return items;
}

// A file that cannot be opened gives an empty array, so a missing export shows up as a failed
// comparison of contents.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the table window shows, row by row, with its caption first; read while it is open.
struct ShownTable {
    QString caption;
    // Text of the label above the grid; it is empty for a histogram table and explains the first
    // row for a dependencies table.
    QString title;
    // Index 0 of a row is the row's own caption, and the values start at index 1.
    std::vector<QStringList> rows;
};

// Registers a reader that runs while the table window is open, because the window gives up its
// table on closing. The struct is captured by reference, so it must live until the click that
// opens the window has returned. Rows are appended, so a fresh struct is needed for each opening.
void ExpectTable(RecordingPrompts& prompts, ShownTable& shown) {
    prompts.ExpectDialog([&shown](QDialog& dialog) {
        // A cast to a reference throws if some other dialog opens, so a wrong window cannot be
        // read as a table.
        auto& window = dynamic_cast<TTableForm&>(dialog);
        shown.caption = window.windowTitle();
        shown.title = window.findChild<QLabel*>(QStringLiteral("LabelName"))->text();
        const auto* grid = window.findChild<QTableWidget*>(QStringLiteral("ResultsSG"));
        for (int r = 0; r < grid->rowCount(); ++r) {
            QStringList row;
            // The bound is inclusive on purpose: the text at 0 is the row caption, so a grid of 8
            // columns yields 9 texts.
            for (int c = 0; c <= grid->columnCount(); ++c) {
                row << window.CellText(r, c);
            }
            shown.rows.push_back(row);
        }
    });
}

// Types into whatever has the focus, one character at a time, as the in-place editor opens.
void TypeIntoFocus(const QString& text) {
    // The focus widget is looked up again for each character. The first one typed on a grid cell
    // opens an editor that takes the focus, and the rest must go to that editor and not to the
    // grid.
    for (const QChar c : text) {
        TypeText(QApplication::focusWidget(), QString(c));
    }
}

} // namespace

// Fixture for the window's tests. Qt Test calls init() and cleanup() around each test function and
// once more for each data row, so no test sees the model or the prompts of another. A slot ending
// in _data supplies the rows for the slot of the same name without the ending.
class ExperimentsFormTest : public QObject {
    Q_OBJECT

private slots:
    // Builds a fresh set of forms with the random source in its start state.
    void init();
    // Closes the window if the test left it open, fails on prompts nobody expected and destroys
    // the forms.
    void cleanup();
    void FirstOpeningRunAndClose();
    void FirstRunOnEitherPageFillsTheOtherOnItsRun_data();
    void FirstRunOnEitherPageFillsTheOtherOnItsRun();
    void PlanningPageButtonsAndConfidenceControls();
    void ModelTimeField_data();
    void ModelTimeField();
    void ConfidenceButtonSetsArrivalLimit();
    void DoubleTimeChoice_data();
    void DoubleTimeChoice();
    void ResultsSurviveLeavingPagesAndGridEdits();
    void FactorMessages();
    void GridChecks_data();
    void GridChecks();
    void GridFlagTogglesAndIsTakenOverOnLeaving();
    void ClosingKeepsTheLastEdit_data();
    void ClosingKeepsTheLastEdit();
    void GridQueueColumnsFollowAdmittedTypes();
    void IndicatorsOfOneAndTwoTypes();
    void HistogramListAndHypothesisTest();
    void HistogramListSortedRegardlessOfCase();
    void LawTypedOnTheDistributionsPageIsTested_data();
    void LawTypedOnTheDistributionsPageIsTested();
    void IndicatorReportSavedAndCopied();
    void DistributionTableAndChartExport_data();
    void DistributionTableAndChartExport();
    void DependenciesPageExportsThroughTheBottomButtons();
    void LookNothingCutOff();
    void BarChartStaysReadable_data();
    void NewModelShowsAnEmptyChart();
    void LongHistogramCaptionsAreTold();
    void BarChartStaysReadable();
    void WindowGrowsAndTheRunEndLineShowsWhole();
    void HistogramColoursStartFromTheShownOnes();
    void TestWithoutAVerdictSaysWhy();
    void GeneratorChoiceHoldsForTheWindowsRunsAndStaysWithTheModel();

private:
    // Asks the main form for its model at each call instead of keeping a reference of its own.
    CQueuingSystem& M() { return main_->Model(); }
    // Shows the window, waits until it is active and switches to the page. A failed check inside
    // leaves this helper but not the calling test, which carries on with the failure already
    // recorded.
    void Open(int page);
    // Generator -> queue -> channel -> dispose, deterministic arrivals every 1, service 0.5.
    void BuildLine(int types);
    // Clicks the middle of a cell of the planning page's grid; row 0 holds the column captions, so
    // data rows start at 1.
    void ClickCell(int row, int col);
    // Changes the page through the tab control, so the window's own handling of leaving one page
    // and entering another takes part.
    void SetTab(int page) { form_->PageControl->setCurrentIndex(page); }

    // Declared before main_, hence destroyed after it: the forms are constructed with a reference
    // to this object.
    RecordingPrompts prompts_;
    // Holds the main form and, through it, the model. cleanup() resets it after the checks on
    // prompts.
    std::unique_ptr<TMainForm> main_;
    // This pointer and the two below are created with the main form as parent and are not deleted
    // here, so they must not be used once main_ is reset.
    TDLawForm* law_ = nullptr;
    TResultsForm* form_ = nullptr;
    TTableForm* table_ = nullptr;
};

void ExperimentsFormTest::init() {
    // Puts the random source back to its start, so the numbers a test draws do not depend on which
    // tests ran before it.
    ResetRandomSource();
    // Drops the expectations and recorded calls of the previous test, which would otherwise answer
    // or be counted in this one.
    prompts_.Clear();
    main_ = std::make_unique<TMainForm>(prompts_);
    // The law form comes first because the experiment window's constructor takes it: the
    // distributions page borrows its law box.
    law_ = new TDLawForm(prompts_, main_.get());
    // Wired as at start-up.
    form_ = new TResultsForm(prompts_, *main_, law_, main_.get());
    // The dependencies page is built on the finished window and handed to it afterwards, so these
    // two steps cannot be swapped.
    form_->SetDependenciesPage(new TDependenciesPage(*form_));
    table_ = new TTableForm(prompts_, main_.get());
    // Hands over the window that the button for showing a table opens, both for histograms and for
    // dependencies.
    form_->SetTableWindow(table_);
}

void ExperimentsFormTest::cleanup() {
    // Closing comes before the check on prompts, so a message raised by the closing itself is
    // counted as well.
    if (form_->isVisible()) {
        form_->done(QDialog::Rejected);
    }
    // A prompt that no test announced fails the test here, with its text in the report. Tests
    // therefore need no check of their own for stray messages.
    QVERIFY2(!prompts_.Unexpected(), qPrintable(prompts_.UnexpectedText()));
    // Must stay last, since the window used above goes away together with the main form.
    main_.reset();
}

void ExperimentsFormTest::Open(int page) {
    form_->show();
    // Many tests compare QApplication::focusWidget(), which is null while no window of the
    // application is active, so the window is activated and waited for.
    QApplication::setActiveWindow(form_);
    QVERIFY(QTest::qWaitForWindowActive(form_));
    // Set after showing, so the page wins over the one on which the window would open by itself.
    form_->PageControl->setCurrentIndex(page);
}

void ExperimentsFormTest::BuildLine(int types) {
    CQueuingSystem& m = M();
    // A new model already has one request type, so the loop starts at 1: BuildLine(1) adds none,
    // and BuildLine(3) adds "Тип_заявки2" and "Тип_заявки3".
    for (int t = 1; t < types; ++t) {
        m.AddRequestType("Тип_заявки" + std::to_string(t + 1));
    }
    // Relies on a new model having its generator at index 0; the cast is static and would not
    // notice another kind of object there.
    auto* generator = static_cast<CGenerator*>(m.Object(0));
    generator->intervalLaw = DLaw{lkDeterministic, 1.0f, 0.0f};
    CQueue* queue = m.AddQueue("Накопитель1");
    CChannel* channel = m.AddChannel("Канал1");
    // Sets the whole list of laws, so the service time is 0.5 whatever the number of request
    // types.
    for (DLaw& law : channel->serviceLaws) {
        law = DLaw{lkDeterministic, 0.5f, 0.0f};
    }
    CDispose* dispose = m.AddDispose("Сток1");
    // Links are made by object index, which is why the objects are added first.
    m.AddLink(generator->index, queue->index);
    m.AddLink(queue->index, channel->index);
    m.AddLink(channel->index, dispose->index);
    // The run stops by model time. With arrivals at 0, 1, ..., 100 a run to the limit of 100 sees
    // 101 requests, the count that the table tests expect.
    m.stopByTime = 1;
    m.timeLimit = 100.0f;
}

void ExperimentsFormTest::ClickCell(int row, int col) {
    QTableWidget* grid = form_->Grid->DistrSG;
    // visualRect() answers in viewport coordinates, so the click below goes to the viewport and
    // not to the grid widget, whose origin may differ.
    const QRect r = grid->visualRect(grid->model()->index(row, col));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
}

// Follows one result from the first run through closing to reopening: before the run there is
// nothing to save or copy, after it the model holds the result, and after closing a separate copy
// does.
void ExperimentsFormTest::FirstOpeningRunAndClose() {
    BuildLine(1);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    QCOMPARE(form_->PageControl->currentIndex(), int(TResultsForm::pgIndicators));
    QVERIFY(form_->RunButton->isVisible());
    QVERIFY(!form_->SaveResultsButton->isEnabled());
    QVERIFY(!form_->CopyButton->isEnabled());
    QVERIFY(!form_->ShowTableButton->isVisible());
    // The box for the number of arrivals is empty and not 0 as long as there are no results.
    QVERIFY(form_->IndicatorsPage->ValueBox("Edit3")->text().isEmpty());

    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    // Straight after a run the results are the model's own: the experiment copy is the model
    // object itself.
    QCOMPARE(form_->CopyState(), ExperimentCopyState::Shared);
    QCOMPARE(form_->ExperimentCopy(), &M());
    QVERIFY(form_->SaveResultsButton->isEnabled());
    QVERIFY(form_->CopyButton->isEnabled());
    QCOMPARE(form_->IndicatorsPage->ValueBox("Edit3")->text(),
             QString::number(M().IntIndicator(0, 255, 255)));
    QVERIFY(prompts_.Calls().empty()); // no completion notice unless asked for

    // Read before closing, because closing marks the model as having no results; the number is
    // needed below to check the copy that was split off.
    const uint32_t arrived = M().IntIndicator(0, 255, 255);
    QTest::mouseClick(form_->CloseButton, Qt::LeftButton);
    QVERIFY(!form_->isVisible());
    QCOMPARE(form_->CopyState(), ExperimentCopyState::Separate);
    QVERIFY(main_->ExperimentCopy() != &M());
    // The results have moved and not been lost: the model's flag is cleared while the separate
    // copy still gives the same count.
    QCOMPARE(M().resultsPresent, uint8_t(0));
    QCOMPARE(main_->ExperimentCopy()->IntIndicator(0, 255, 255), arrived);

    // Reopens on the page where it was closed, with the stored results shown.
    form_->PageControl->setCurrentIndex(TResultsForm::pgDistributions);
    // Shown directly and not through Open(), which would choose the page itself and hide the page
    // the window remembered.
    form_->show();
    QCOMPARE(form_->PageControl->currentIndex(), int(TResultsForm::pgDistributions));
    SetTab(TResultsForm::pgIndicators);
    QCOMPARE(form_->IndicatorsPage->ValueBox("Edit3")->text(), QString::number(arrived));
    QVERIFY(form_->SaveResultsButton->isEnabled());
}

// The window opened on a model without results has empty lists on both result pages; a run on one
// page must not leave the other page's lists empty after its own run.
void ExperimentsFormTest::FirstRunOnEitherPageFillsTheOtherOnItsRun_data() {
    QTest::addColumn<int>("first");
    QTest::newRow("distributions first") << int(TResultsForm::pgDistributions);
    QTest::newRow("indicators first") << int(TResultsForm::pgIndicators);
}

void ExperimentsFormTest::FirstRunOnEitherPageFillsTheOtherOnItsRun() {
    QFETCH(int, first);
    BuildLine(1);
    auto* channel = static_cast<CChannel*>(M().FindObject("Канал1"));
    QVERIFY(channel != nullptr);
    // Without a histogram to collect, the distributions list would stay empty after a good run and
    // the last check would mean nothing.
    channel->collectServiceHistogram = 1;
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    SetTab(first);
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    // Picks the other of the two result pages, so both orders are covered by the same steps.
    const int second = first == TResultsForm::pgIndicators ? TResultsForm::pgDistributions
                                                           : TResultsForm::pgIndicators;
    SetTab(second);
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    // Each page has its own sign of being filled: the arrivals box on one, at least one histogram
    // in the list on the other.
    if (second == TResultsForm::pgIndicators) {
        QCOMPARE(form_->IndicatorsPage->ValueBox("Edit3")->text(),
                 QString::number(M().IntIndicator(0, 255, 255)));
    } else {
        QVERIFY(form_->DistributionsPage->DistrListBox->count() > 0);
    }
}

void ExperimentsFormTest::PlanningPageButtonsAndConfidenceControls() {
    // Set before the window opens, because the radio buttons take their state from the model on
    // opening.
    M().stopByTime = 1;
    Open(TResultsForm::pgPlanning);
    QVERIFY(form_->CloseButton->isVisible());
    // With the other bottom buttons hidden on this page, the closing button stands at the left
    // edge.
    QCOMPARE(form_->CloseButton->x(), 8);
    for (QPushButton* b :
         {form_->RunButton, form_->ShowTableButton, form_->SaveResultsButton, form_->CopyButton}) {
        QVERIFY(!b->isVisible());
    }
    QVERIFY(form_->RadioButton1->isChecked());
    // These controls belong to stopping by the number of requests and are disabled while stopping
    // by time is chosen. The two limit fields checked below stay enabled in that state.
    for (QWidget* w : std::initializer_list<QWidget*>{form_->Button9, form_->ComboBox17,
                                                      form_->Edit27, form_->Label43}) {
        QVERIFY(!w->isEnabled());
    }
    QVERIFY(form_->Edit25->isEnabled());
    QVERIFY(form_->Edit26->isEnabled());

    // The choice goes into the model at once, without leaving the page, and enables the confidence
    // controls; the click back undoes both.
    QTest::mouseClick(form_->RadioButton2, Qt::LeftButton);
    QCOMPARE(M().stopByTime, uint8_t(0));
    QVERIFY(form_->Button9->isEnabled());
    QVERIFY(form_->Edit27->isEnabled());
    QTest::mouseClick(form_->RadioButton1, Qt::LeftButton);
    QCOMPARE(M().stopByTime, uint8_t(1));
    QVERIFY(!form_->Button9->isEnabled());

    // The notice after a successful run, once asked for.
    form_->CheckBox1->setChecked(true);
    // The run button is hidden on the planning page, so the run needs another page.
    SetTab(TResultsForm::pgDistributions);
    // The expectation has to be registered before the click: the message is raised and answered
    // while the click is being handled.
    prompts_.ExpectMessage(mbOk);
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    QCOMPARE(prompts_.MessageTexts(), QStringList{QStringLiteral("Эксперимент успешно завершен.")});
    QCOMPARE(prompts_.Calls().back().caption, QStringLiteral("Результат эксперимента"));
}

void ExperimentsFormTest::ModelTimeField_data() {
    QTest::addColumn<QString>("typed");
    // An empty message marks a value that must be accepted without a prompt.
    QTest::addColumn<QString>("message");
    // The model's time limit afterwards. 10000 in the refused rows is the value a new model starts
    // with, since this test does not call BuildLine().
    QTest::addColumn<float>("limit");
    QTest::newRow("zero") << QStringLiteral("0")
                          << QStringLiteral("Введено некорректное значение.\nПравильным значением "
                                            "является любое положительное число.")
                          << 10000.0f;
    // Unlike zero, text that is not a number is quoted in the warning.
    QTest::newRow("letters") << QStringLiteral("абв")
                             << QStringLiteral("Введено некорректное значение \"абв\".\nПравильным "
                                               "значением является любое положительное число.")
                             << 10000.0f;
    QTest::newRow("positive") << QStringLiteral("250.5") << QString() << 250.5f;
}

void ExperimentsFormTest::ModelTimeField() {
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(float, limit);
    Open(TResultsForm::pgPlanning);
    form_->Edit25->setFocus();
    // The old value is selected so that typing replaces it instead of adding to it.
    form_->Edit25->selectAll();
    TypeText(form_->Edit25, typed);
    if (!message.isEmpty()) {
        prompts_.ExpectMessage(mbOk);
    }
    // The field is checked as the focus leaves it, so clicking the neighbouring field is what
    // triggers the warning or the takeover.
    QTest::mouseClick(form_->Edit26, Qt::LeftButton);
    QCOMPARE(M().timeLimit, limit);
    if (message.isEmpty()) {
        QVERIFY(prompts_.Calls().empty());
        return;
    }
    QCOMPARE(prompts_.MessageTexts(), QStringList{message});
    QCOMPARE(prompts_.Calls().front().caption, kWarning);
    // After a refusal the focus returns to the field with the wrong value, although the click was
    // on another one.
    QCOMPARE(QApplication::focusWidget(), form_->Edit25);
}

// Arrivals from the model time 3·10^7 on, where a float's step is 2: every 1.1, services of 0.75.
// In float time the intervals become 2 and the services 0, and the run warns of its precision;
// the check box on the page of statistical processing makes the run keep its time in double, where
// every service and every request's life takes 0.75, with nothing to warn of.
void ExperimentsFormTest::DoubleTimeChoice_data() {
    QTest::addColumn<bool>("doubleTime");
    // Number of warnings the run must raise; both the registration and the final count use it.
    QTest::addColumn<int>("warnings");
    QTest::newRow("float") << false << 1;
    QTest::newRow("double") << true << 0;
}

void ExperimentsFormTest::DoubleTimeChoice() {
    QFETCH(bool, doubleTime);
    QFETCH(int, warnings);
    BuildLine(1);
    CQueuingSystem& m = M();
    auto* generator = static_cast<CGenerator*>(m.Object(0));
    // At this size neighbouring floats are 2 apart. Adding 1.1 gives 30000001.1, which is nearer
    // to 30000002 than to 30000000, so the interval becomes 2; adding 0.75 rounds back to
    // 30000000, so a service takes no time.
    generator->firstTime = 3.0e7f;
    generator->intervalLaw = DLaw{lkDeterministic, 1.1f, 0.0f};
    auto* channel = static_cast<CChannel*>(m.FindObject("Канал1"));
    for (DLaw& law : channel->serviceLaws) {
        law = DLaw{lkDeterministic, 0.75f, 0.0f};
    }
    Open(TResultsForm::pgPlanning);
    // The run must stop by the number of arrivals: the time limit of 100 from BuildLine() lies far
    // before the first arrival at 30000000.
    QTest::mouseClick(form_->RadioButton2, Qt::LeftButton);
    form_->Edit26->setFocus();
    form_->Edit26->selectAll();
    TypeIntoFocus(QStringLiteral("1000"));
    QTest::keyClick(form_->Edit26, Qt::Key_Tab); // the field takes its value as focus leaves
    QCOMPARE(m.arrivalLimit, 1000u);
    SetTab(TResultsForm::pgStatistics);
    QCheckBox* check = form_->StatisticsPage->DoubleTimeCheck;
    QCOMPARE(check->text(), QStringLiteral("Время и суммы в двойной точности"));
    QVERIFY(check->isVisible());
    // Double precision is off until the user asks for it.
    QVERIFY(!check->isChecked());
    if (doubleTime) {
        QTest::mouseClick(check, Qt::LeftButton);
    }
    QCOMPARE(check->isChecked(), doubleTime);
    // The tick is written to the model's study settings at once, before the page is left.
    QCOMPARE(m.study.doubleTime, doubleTime);
    SetTab(TResultsForm::pgIndicators);
    if (warnings > 0) {
        prompts_.ExpectMessage(mbOk);
    }
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    QCOMPARE(int(prompts_.MessageTexts().size()), warnings);

    QCOMPARE(&M(), &m); // the results are the model's own, in place
    // In both rows the run reaches its own stopping rule, so the warning in float time reports on
    // precision and does not mean a run cut short.
    QCOMPARE(m.LastRunEnd(), rnCriterion);
    const CQSObject* dispose = m.FindObject("Сток1");
    // Among about 1000 services one unfinished service shifts the mean by at most 0.75 / 1000 =
    // 0.00075, which is why the check below allows 0.001 in double time. In float time the mean is
    // exactly 0.
    const float service = m.FloatIndicator(icMeanServiceTime, channel->index, kNone);
    const float life = m.FloatIndicator(icMeanLifeTime, dispose->index, kNone);
    // The service under way when the run stops counts the part of it done.
    QVERIFY(doubleTime ? std::fabs(service - 0.75f) < 0.001f : service == 0.0f);
    // A request's life here is its service alone: services of 0.75 end before the next arrival 1.1
    // later, so nobody waits.
    QCOMPARE(life, doubleTime ? 0.75f : 0.0f);
    // The indicators page shows the run's results.
    QCOMPARE(form_->IndicatorsPage->ValueBox("Edit3")->text(),
             QString::number(m.IntIndicator(0, 255, 255)));
}

void ExperimentsFormTest::ConfidenceButtonSetsArrivalLimit() {
    BuildLine(1);
    Open(TResultsForm::pgPlanning);
    // Button9 is disabled while stopping by time is chosen, so the other rule has to be selected
    // first.
    QTest::mouseClick(form_->RadioButton2, Qt::LeftButton);
    QTest::mouseClick(form_->Button9, Qt::LeftButton);
    // The same calculation made directly. The two numbers have to agree with what the page's own
    // controls give when left untouched.
    const uint32_t expected = uint32_t(ConfidenceRunLength(1.95f, 0.01f, M()).requests);
    // The length found goes both into the model and into the field, and the stopping rule stays on
    // the number of requests.
    QCOMPARE(M().arrivalLimit, expected);
    QCOMPARE(form_->Edit26->text(), QString::number(expected));
    QVERIFY(form_->RadioButton2->isChecked());

    form_->Edit26->setFocus();
    form_->Edit26->selectAll();
    // A minus sign makes the value unacceptable; the refusal must leave the calculated limit in
    // the model.
    TypeText(form_->Edit26, QStringLiteral("-3"));
    prompts_.ExpectMessage(mbOk);
    QTest::mouseClick(form_->Edit25, Qt::LeftButton);
    QCOMPARE(prompts_.MessageTexts(),
             QStringList{QStringLiteral("Введено некорректное значение \"-3\".\nПравильным "
                                        "значением является целое положительное число.")});
    QCOMPARE(M().arrivalLimit, expected);
}

// Checks that results shown come from the stored copy and not from the live model, so that later
// changes and runs of the model do not leak into the pages.
void ExperimentsFormTest::ResultsSurviveLeavingPagesAndGridEdits() {
    BuildLine(1);
    static_cast<CChannel*>(M().FindObject("Канал1"))->collectServiceHistogram = 1;
    Open(TResultsForm::pgIndicators);
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    const QString arrived = form_->IndicatorsPage->ValueBox("Edit3")->text();
    SetTab(TResultsForm::pgDistributions);
    // Leaving the indicators page is enough to split the results off the model.
    QCOMPARE(form_->CopyState(), ExperimentCopyState::Separate);
    QCOMPARE(form_->DistributionsPage->DistrListBox->count(), 1);
    // The bars are recorded here as the reference for the end of the test.
    const QList<double> bars = form_->DistributionsPage->ObservedBars();
    SetTab(TResultsForm::pgIndicators);

    // Another model time and another histogram bound in the model change nothing shown.
    M().timeLimit = 5.0f;
    // This run to time 5 overwrites the model's own counts, giving far fewer arrivals than the run
    // shown. A page that read the model would now show another number.
    M().Run();
    static_cast<CChannel*>(M().FindObject("Канал1"))->serviceHistogram.upper = 2.0f;
    // Going away and back makes the page fill itself again, which is where a mix-up of copy and
    // model would appear.
    SetTab(TResultsForm::pgPlanning);
    SetTab(TResultsForm::pgIndicators);
    QCOMPARE(form_->IndicatorsPage->ValueBox("Edit3")->text(), arrived);
    SetTab(TResultsForm::pgDistributions);
    QCOMPARE(form_->DistributionsPage->ObservedBars(), bars);
}

// The dependencies page checks its conditions one after another, first the factor and then the
// responses, and the test satisfies them step by step.
void ExperimentsFormTest::FactorMessages() {
    BuildLine(1);
    Open(TResultsForm::pgDependencies);
    QVERIFY(form_->ShowTableButton->isVisible());
    // Visible but disabled: there is no table until an experiment has been made.
    QVERIFY(!form_->ShowTableButton->isEnabled());
    prompts_.ExpectMessage(mbOk);
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    QCOMPARE(prompts_.MessageTexts(),
             QStringList{QStringLiteral(
                 "Перед проведением эксперимента нужно выбрать фактор.\nФактором является "
                 "параметр системы, значение которого\nизменяется в ходе эксперимента.")});
    QCOMPARE(prompts_.Calls().back().caption, QStringLiteral("Сообщение"));
    // The refused run must not have touched the model: no results are marked as present.
    QCOMPARE(M().resultsPresent, uint8_t(0));

    // Naming an object is enough to pass the first check, so the next click reaches the one on the
    // empty response list.
    M().factor.object = M().ObjectIndex("Канал1");
    prompts_.ExpectMessage(mbOk);
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    QCOMPARE(prompts_.MessageTexts().last(),
             QStringLiteral("Перед проведением эксперимента необходимо составить\nсписок "
                            "откликов для построения зависимостей."));
    // Neither refused run has produced a copy of the results.
    QCOMPARE(form_->CopyState(), ExperimentCopyState::Absent);
}

void ExperimentsFormTest::GridChecks_data() {
    QTest::addColumn<QString>("object");
    // A histogram takes four rows in the order flag, left bound, right bound, number of intervals.
    // Rows 1 to 4 belong to the first histogram of the object and rows 5 to 8 to the second.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("rule"); // empty: accepted
    QTest::addColumn<QString>("cell"); // the cell's text afterwards
    // The default integer range is 0 to 7, which is 8 values, so more than 8 intervals make no
    // sense and 300 is cut to 8.
    QTest::newRow("integer intervals clamped to the range")
        << QStringLiteral("Накопитель1") << 8 << QStringLiteral("300") << QString()
        << QStringLiteral("8");
    // A float range has no such natural limit, so 300 is cut to 255, the largest value one byte
    // holds.
    QTest::newRow("float intervals clamped to a byte")
        << QStringLiteral("Канал1") << 4 << QStringLiteral("300") << QString()
        << QStringLiteral("255");
    // The right bound is 8 by default, and a left bound of 8 would leave a range of no width.
    QTest::newRow("left equal to right")
        << QStringLiteral("Канал1") << 2 << QStringLiteral("8")
        << QStringLiteral("Левая граница должна быть меньше правой.") << QStringLiteral("8");
    QTest::newRow("letters as a float right bound")
        << QStringLiteral("Канал1") << 3 << QStringLiteral("abc")
        << QStringLiteral("Правильным значением является вещественное положительное число.")
        << QStringLiteral("abc");
    // Integer bounds have messages of their own; zero is allowed on the left, so the rule speaks
    // of a non-negative number.
    QTest::newRow("negative integer left bound")
        << QStringLiteral("СМО") << 2 << QStringLiteral("-1")
        << QStringLiteral("Правильным значением является целое неотрицательное число.")
        << QStringLiteral("-1");
    QTest::newRow("zero as a float right bound")
        << QStringLiteral("Сток1") << 3 << QStringLiteral("0")
        << QStringLiteral("Правильным значением является вещественное положительное число.")
        << QStringLiteral("0");
    QTest::newRow("zero as an integer right bound")
        << QStringLiteral("СМО") << 3 << QStringLiteral("0")
        << QStringLiteral("Правильным значением является целое положительное число.")
        << QStringLiteral("0");
    QTest::newRow("float left bound accepted")
        << QStringLiteral("Сток1") << 2 << QStringLiteral("1.5") << QString()
        << QStringLiteral("1.5");
}

// Types one value into one cell, leaves the cell, and then compares three things: the cell's text,
// the message, and the value in the model's histogram.
void ExperimentsFormTest::GridChecks() {
    QFETCH(QString, object);
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(QString, rule);
    QFETCH(QString, cell);
    BuildLine(1);
    Open(TResultsForm::pgPlanning);
    QComboBox* list = form_->Grid->ComboBox7;
    QCOMPARE(Items(list), (QStringList{QStringLiteral("СМО"), QStringLiteral("Сток отказов"),
                                       QStringLiteral("Накопитель1"), QStringLiteral("Канал1"),
                                       QStringLiteral("Сток1")}));
    // Setting the index in code does not make a combo box emit activated(), so the signal a user's
    // choice would cause is sent by hand on the next line.
    list->setCurrentIndex(list->findText(object));
    emit list->activated(list->currentIndex());
    QTableWidget* grid = form_->Grid->DistrSG;
    grid->setFocus();
    ClickCell(row, 1);
    // The first character opens the editor in the clicked cell; the rest go into that editor.
    TypeIntoFocus(typed);
    if (!rule.isEmpty()) {
        prompts_.ExpectMessage(mbOk);
    }
    // Moving to another cell ends the edit and makes the grid check the value.
    ClickCell(1, 1);
    // A clamped value is rewritten in the cell, while a refused one stays as typed so that the
    // user can correct it.
    QCOMPARE(grid->item(row, 1)->text(), cell);
    if (rule.isEmpty()) {
        QVERIFY(prompts_.Calls().empty());
    } else {
        QCOMPARE(prompts_.MessageTexts(),
                 QStringList{QStringLiteral("Введено некорректное значение.\n") + rule});
        // The refusal brings the selection back to the row at fault in place of the clicked one.
        QCOMPARE(grid->currentRow(), row);
    }
    // The model holds the value the cell shows when accepted, the previous one when refused.
    const CQueuingSystem& m = M();
    const CQSObject* o = m.FindObject(object.toStdString());
    const CDistribution* h = nullptr;
    if (object == QStringLiteral("СМО")) {
        // This entry stands for the whole model and has no object of its own, so its histogram is
        // a member of the model.
        h = &m.countHistogram;
    } else if (const auto* q = dynamic_cast<const CQueue*>(o)) {
        // Rows 1 to 4 of a queue are the waiting time and rows 5 to 8 the length; index 0 is the
        // histogram for all request types together.
        h = row >= 5 ? static_cast<const CDistribution*>(q->lengthHist[0].get())
                     : q->waitHist[0].get();
    } else if (const auto* c = dynamic_cast<const CChannel*>(o)) {
        // For a channel the first four rows are the idle time and the next four the service time.
        h = row >= 5 ? &c->serviceHistogram : &c->idleHistogram;
    } else {
        // Among the data rows, the one object left at this point is the dispose "Сток1", which is
        // why an unchecked cast will do.
        h = static_cast<const CDispose*>(o)->lifeHist[0].get();
    }
    // Position inside the group of four: row 8 gives 3, the number of intervals, and row 2 gives
    // 1, the left bound. 0 would be the flag, which no data row uses.
    const int what = (row - 1) % 4;
    float value = 0.0f;
    if (what == 3) {
        value = h->intervals;
    } else {
        value = what == 1 ? h->GetLower() : h->GetUpper();
    }
    // Values a refused input must leave in place, indexed by the position in the group. The entry
    // at 0 is a filler, then come the left bound, the right bound (7 for integers, 8 for floats)
    // and the number of intervals.
    const float defaults[] = {0.0f, 0.0f, dynamic_cast<const CIDistribution*>(h) ? 7.0f : 8.0f,
                              8.0f};
    if (rule.isEmpty()) {
        float shown = 0.0f;
        // The cell's text is read back as a number, so the comparison is between what the user
        // sees and what the model holds.
        QVERIFY(ParseTypedNumber(cell.toStdString(), shown));
        QCOMPARE(value, shown);
    } else {
        QCOMPARE(value, defaults[what]);
    }
}

void ExperimentsFormTest::GridFlagTogglesAndIsTakenOverOnLeaving() {
    BuildLine(1);
    Open(TResultsForm::pgPlanning);
    QTableWidget* grid = form_->Grid->DistrSG;
    grid->setFocus();
    // A click on a flag cell toggles it at once, so three clicks leave it set.
    ClickCell(1, 1);
    QCOMPARE(grid->item(1, 1)->text(), QStringLiteral("√"));
    ClickCell(1, 1);
    QCOMPARE(grid->item(1, 1)->text(), QString());
    ClickCell(1, 1);
    // The mark in the cell is still a pending edit; the model learns of it when the grid loses the
    // focus.
    QCOMPARE(M().collectCountHistogram, uint8_t(0)); // not taken over yet
    // Clicking a field outside the grid takes the focus away and commits the pending cell.
    QTest::mouseClick(form_->Edit25, Qt::LeftButton);
    QCOMPARE(M().collectCountHistogram, uint8_t(1));
    QVERIFY(!form_->Grid->Pending());
}

void ExperimentsFormTest::ClosingKeepsTheLastEdit_data() {
    QTest::addColumn<int>("how");  // 0 "Закрыть", 1 Esc, 2 the close box
    QTest::addColumn<int>("edit"); // 0 model time 6000, 1 model time "abc", 2 a grid flag
    const char* hows[] = {"close button", "Esc", "close box"};
    const char* edits[] = {"time typed", "time refused", "grid flag"};
    // Nine rows, each way of closing with each kind of edit, with names such as "Esc, grid flag".
    for (int how = 0; how < 3; ++how) {
        for (int edit = 0; edit < 3; ++edit) {
            QTest::newRow((QByteArray(hows[how]) + ", " + edits[edit]).constData()) << how << edit;
        }
    }
}

// Closing the window takes over the focused field and the pending grid cell as leaving them
// does; a refused value shows its warning and keeps the window open.
void ExperimentsFormTest::ClosingKeepsTheLastEdit() {
    QFETCH(int, how);
    QFETCH(int, edit);
    BuildLine(1);
    Open(TResultsForm::pgPlanning);
    QTableWidget* grid = form_->Grid->DistrSG;
    if (edit == 2) {
        grid->setFocus();
        ClickCell(1, 1);
        QCOMPARE(grid->item(1, 1)->text(), QStringLiteral("√"));
    } else {
        form_->Edit25->setFocus();
        form_->Edit25->selectAll();
        TypeText(form_->Edit25, edit == 0 ? QStringLiteral("6000") : QStringLiteral("abc"));
    }
    if (edit == 1) {
        prompts_.ExpectMessage(mbOk);
    }
    // Looked up after the edit, so that Esc goes to the widget actually holding the focus, as a
    // real key press would.
    QWidget* focused = QApplication::focusWidget();
    if (how == 0) {
        QTest::mouseClick(form_->CloseButton, Qt::LeftButton);
    } else if (how == 1) {
        QTest::keyClick(focused, Qt::Key_Escape);
    } else {
        // close() is what the window's close box triggers.
        form_->close();
    }
    if (edit == 1) {
        // Exactly one message: the attempt to close checks the field once and does not warn a
        // second time.
        QCOMPARE(prompts_.MessageTexts().size(), 1);
        QVERIFY(form_->isVisible());
        QCOMPARE(QApplication::focusWidget(), form_->Edit25);
        // The limit of 100 set by BuildLine() survives the refused input.
        QCOMPARE(M().timeLimit, 100.0f);
        return;
    }
    QVERIFY(prompts_.Calls().empty());
    QVERIFY(!form_->isVisible());
    if (edit == 0) {
        QCOMPARE(M().timeLimit, 6000.0f);
        // Opening again shows that the field was filled from the value taken over.
        form_->show();
        QCOMPARE(form_->Edit25->text(), QStringLiteral("6000"));
    } else {
        QCOMPARE(M().collectCountHistogram, uint8_t(1));
        QVERIFY(!form_->Grid->Pending());
    }
}

void ExperimentsFormTest::GridQueueColumnsFollowAdmittedTypes() {
    BuildLine(3);
    auto* queue = static_cast<CQueue*>(M().FindObject("Накопитель1"));
    // The queue admits the first and third types but not the second, so the column numbers and the
    // type numbers no longer run in step.
    queue->admitted = {1, 0, 1};
    Open(TResultsForm::pgPlanning);
    QComboBox* list = form_->Grid->ComboBox7;
    list->setCurrentIndex(list->findText(QStringLiteral("Накопитель1")));
    emit list->activated(list->currentIndex());
    QTableWidget* grid = form_->Grid->DistrSG;
    // One column of captions, one for all types together and one for each of the two admitted
    // types.
    QCOMPARE(grid->columnCount(), 4);
    QCOMPARE(grid->item(0, 2)->text(), QStringLiteral("Тип_заявки1"));
    QCOMPARE(grid->item(0, 3)->text(), QStringLiteral("Тип_заявки3"));
    // Row 4 is the number of intervals of the first histogram, 8 by default.
    QCOMPARE(grid->item(4, 3)->text(), QStringLiteral("8"));
    grid->setFocus();
    // Row 5 is the flag of the second histogram, the queue length, here for the third type; the
    // next click leaves the cell and commits it.
    ClickCell(5, 3);
    ClickCell(1, 1);
    // In the array index 0 means all types and index t the t-th type. The flag must land on index
    // 3, and index 2, the type that is not admitted, must stay clear.
    QCOMPARE(queue->lengthHistOn[3], uint8_t(1));
    QCOMPARE(queue->lengthHistOn[2], uint8_t(0));
}

void ExperimentsFormTest::IndicatorsOfOneAndTwoTypes() {
    BuildLine(2);
    auto* queue = static_cast<CQueue*>(M().FindObject("Накопитель1"));
    // The queue takes the second type alone, so its type list has to be shorter than the
    // generator's.
    queue->admitted = {0, 1};
    auto* generator = static_cast<CGenerator*>(M().Object(0));
    // Types are numbered from 0 here, so 1 is "Тип_заявки2"; the probabilities then split the
    // arrivals in halves.
    generator->AddType(1);
    generator->typeProbs = {0.5f, 0.5f};
    // Half of the generated requests go to a second dispose through nothing but their type.
    Open(TResultsForm::pgIndicators);
    TIndicatorsPage* page = form_->IndicatorsPage;
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    QCOMPARE(Items(page->ComboBox1),
             (QStringList{QStringLiteral("Все типы заявок"), QStringLiteral("Тип_заявки1"),
                          QStringLiteral("Тип_заявки2")}));
    // The box beside the queue offers the types the queue admits, not those of the whole model.
    QCOMPARE(Items(page->ComboBox4),
             (QStringList{QStringLiteral("Все типы заявок"), QStringLiteral("Тип_заявки2")}));
    QCOMPARE(Items(page->ComboBox5),
             (QStringList{QStringLiteral("Сток отказов"), QStringLiteral("Сток1")}));
    const CQueuingSystem& m = M();
    const uint8_t q = m.ObjectIndex("Накопитель1");
    // With 255 in the object's place the count covers the whole model; with the queue's index it
    // covers that queue.
    const uint32_t total = m.IntIndicator(0, 255, 255);
    const uint32_t part = m.IntIndicator(0, q, 255);
    // Guards the division for the percentage below.
    QVERIFY(total > 0);
    QCOMPARE(page->ValueBox("Edit11")->text(), QString::number(part));
    // The share of the arrivals that entered this queue, in percent and formatted by the same
    // function as the program's other values.
    QCOMPARE(page->ValueBox("Edit21")->text(),
             QString::fromStdString(FormatValue(float(part) / float(total) * 100.0f)) + "%");
    QCOMPARE(page->ValueBox("Edit14")->text(),
             QString::fromStdString(FormatValue(m.FloatIndicator(18, q, 255))));

    // A chosen type stays chosen over a run and a new opening.
    page->ComboBox1->setCurrentIndex(2);
    emit page->ComboBox1->activated(2);
    QCOMPARE(page->ValueBox("Edit3")->text(), QString::number(m.IntIndicator(0, 255, 1)));
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    // Closing moves the results into the separate copy, so the last comparison reads them from
    // there and not from the model.
    form_->reject();
    form_->show();
    QCOMPARE(page->ComboBox1->currentText(), QStringLiteral("Тип_заявки2"));
    QCOMPARE(page->ValueBox("Edit3")->text(),
             QString::number(main_->ExperimentCopy()->IntIndicator(0, 255, 1)));
}

// Goes through the whole life of a hypothesis test: collect histograms, show one, fit a law to it,
// test it, read the table, then switch away and see the expected bars disappear.
void ExperimentsFormTest::HistogramListAndHypothesisTest() {
    BuildLine(1);
    auto* channel = static_cast<CChannel*>(M().FindObject("Канал1"));
    auto* queue = static_cast<CQueue*>(M().FindObject("Накопитель1"));
    auto* dispose = static_cast<CDispose*>(M().FindObject("Сток1"));
    // Random arrivals make requests meet; with an arrival each 1 and a service of 0.5 the queue
    // would stay empty.
    static_cast<CGenerator*>(M().Object(0))->intervalLaw = DLaw{lkExponential, 1.0f, 0.0f};
    channel->collectServiceHistogram = 1;
    queue->lengthHistOn[0] = 1;
    // The flag alone is not enough for a plan that differs from the default: the histogram object
    // must exist before its number of intervals can be set.
    queue->lengthHist[0] = std::make_unique<CIDistribution>();
    // Four intervals over the values 0 to 7 give two values a cell, hence labels such as "0…1"
    // further down.
    queue->lengthHist[0]->intervals = 4;
    dispose->lifeHistOn[0] = 1;
    M().timeLimit = 2000.0f;
    Open(TResultsForm::pgDistributions);
    TDistributionsPage* page = form_->DistributionsPage;
    QCOMPARE(page->DistrListBox->count(), 0);
    QVERIFY(!form_->ShowTableButton->isEnabled());
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    // One entry for each histogram switched on: service time, queue length and time in the system.
    QCOMPARE(page->DistrListBox->count(), 3);
    QStringList texts;
    for (int i = 0; i < 3; ++i) {
        texts << page->DistrListBox->item(i)->text();
    }
    QStringList sorted = texts;
    sorted.sort();
    QCOMPARE(texts, sorted);
    QVERIFY(form_->ShowTableButton->isEnabled());

    // The queue length cells carry their first and last values.
    const uint8_t q = M().ObjectIndex("Накопитель1");
    const QString lengthCaption = QString::fromStdString(HistogramCaption(12, q, 255, M(), M()));
    QListWidgetItem* length = page->DistrListBox->findItems(lengthCaption, Qt::MatchExactly)[0];
    // Selecting the entry and sending the double click by hand together stand for the user's
    // double click that shows a histogram.
    page->DistrListBox->setCurrentItem(length);
    emit page->DistrListBox->itemDoubleClicked(length);
    QCOMPARE(page->BarLabels(), (QStringList{QStringLiteral("0…1"), QStringLiteral("2…3"),
                                             QStringLiteral("4…5"), QStringLiteral("6…7")}));
    // Queue lengths are weighted by the time they lasted, so the label speaks of a total sum; the
    // service time below is a sample with a size.
    QCOMPARE(page->Label25->text(), QStringLiteral("Общая сумма"));

    // Chi-square test of an exponential law on the service time.
    const QString serviceCaption =
        QString::fromStdString(HistogramCaption(8, M().ObjectIndex("Канал1"), 255, M(), M()));
    QListWidgetItem* service = page->DistrListBox->findItems(serviceCaption, Qt::MatchExactly)[0];
    page->DistrListBox->setCurrentItem(service);
    emit page->DistrListBox->itemDoubleClicked(service);
    QCOMPARE(page->Label25->text(), QStringLiteral("Объем выборки"));
    QCOMPARE(page->Edit22->text(), QString::number(channel->serviceHistogram.valueCount));
    // The law is chosen in the law form's own controls, which the distributions page borrows while
    // it is in use.
    law_->ComboBox1->setCurrentIndex(lkExponential);
    emit law_->ComboBox1->activated(lkExponential);
    QTest::mouseClick(page->AutoParamsButton, Qt::LeftButton);
    // The same fit made directly on the model's histogram is the reference for the parameter that
    // the button put into the law.
    const DLaw fitted = LawFromHistogram(lkExponential, channel->serviceHistogram);
    QCOMPARE(law_->editedLaw.p1, fitted.p1);
    prompts_.ExpectMessage(mbOk);
    QTest::mouseClick(page->Button11, Qt::LeftButton);
    // The test is repeated outside the window with the same histogram and law, and its verdict
    // text must be the message shown.
    const auto test = TestHypothesis(channel->serviceHistogram, law_->editedLaw);
    QVERIFY(test.has_value());
    QCOMPARE(prompts_.MessageTexts(), QStringList{QString::fromStdString(test->verdict.text)});
    QCOMPARE(prompts_.Calls().back().caption, QStringLiteral("Результат"));
    QVERIFY(page->ExpectedShown());
    QCOMPARE(page->ExpectedBars().size(), int(test->expected.size()));
    ShownTable shown;
    ExpectTable(prompts_, shown);
    QTest::mouseClick(form_->ShowTableButton, Qt::LeftButton);
    // The three rows of a plain histogram, which are intervals, absolute and relative frequencies,
    // plus one for the expected frequency.
    QCOMPARE(int(shown.rows.size()), 4);
    QCOMPARE(shown.rows[3].size(), channel->serviceHistogram.intervals + 1);
    QCOMPARE(shown.rows[3][0], QStringLiteral("Теоретическая частота"));

    // Another histogram hides the expected bars; the table loses its row.
    emit page->DistrListBox->itemDoubleClicked(length);
    QVERIFY(!page->ExpectedShown());
    QCOMPARE(page->Table().RowCount(), 3);

    // The law dialog gets its own law back when the window closes.
    const DLaw dialogLaw = law_->editedLaw;
    // Closing the window ends the loan: the law being edited and the box with its controls both
    // return to the law form.
    form_->reject();
    QVERIFY(law_->editedLaw.kind != dialogLaw.kind || law_->editedLaw.p1 != dialogLaw.p1 ||
            dialogLaw.kind == lkDeterministic);
    // window() names the top-level window the box sits in now, so this shows that the box has been
    // moved back to the law form.
    QVERIFY(law_->DLawGroupBox->window() == law_);
}

void ExperimentsFormTest::HistogramListSortedRegardlessOfCase() {
    BuildLine(1);
    auto* first = static_cast<CChannel*>(M().FindObject("Канал1"));
    // By character codes the capital "Б" comes before the small "а". Sorted without regard to
    // case, "альфа" must come first, so the two orders give opposite results.
    first->name = "Бета";
    first->collectServiceHistogram = 1;
    CChannel* second = M().AddChannel("альфа");
    second->collectServiceHistogram = 1;
    // The second channel stands beside the first, between the same queue and the same dispose.
    M().AddLink(M().ObjectIndex("Накопитель1"), second->index);
    M().AddLink(second->index, M().ObjectIndex("Сток1"));
    Open(TResultsForm::pgDistributions);
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    TDistributionsPage* page = form_->DistributionsPage;
    QCOMPARE(page->DistrListBox->count(), 2);
    QCOMPARE(page->DistrListBox->item(0)->text(),
             QString::fromStdString(HistogramCaption(8, second->index, 255, M(), M())));
    QCOMPARE(page->DistrListBox->item(1)->text(),
             QString::fromStdString(HistogramCaption(8, first->index, 255, M(), M())));
}

void ExperimentsFormTest::LawTypedOnTheDistributionsPageIsTested_data() {
    QTest::addColumn<QString>("typed");
    // Parameter of the law after the attempt; 1 is what the exponential law starts with and what a
    // refused input must leave.
    QTest::addColumn<float>("intensity");
    QTest::addColumn<QString>("warning");
    QTest::newRow("accepted") << QStringLiteral("2.5") << 2.5f << QString();
    QTest::newRow("letters") << QStringLiteral("абв") << 1.0f
                             << QStringLiteral("Введено некорректное значение.\nПравильным "
                                               "значением является любое положительное число.");
}

void ExperimentsFormTest::LawTypedOnTheDistributionsPageIsTested() {
    QFETCH(QString, typed);
    QFETCH(float, intensity);
    QFETCH(QString, warning);
    BuildLine(1);
    auto* channel = static_cast<CChannel*>(M().FindObject("Канал1"));
    // The service times really are exponential, so that testing such a law on them is meaningful.
    channel->serviceLaws[0] = DLaw{lkExponential, 2.0f, 0.0f};
    channel->collectServiceHistogram = 1;
    Open(TResultsForm::pgDistributions);
    TDistributionsPage* page = form_->DistributionsPage;
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    QCOMPARE(page->DistrListBox->count(), 1);
    law_->ComboBox1->setCurrentIndex(lkExponential);
    emit law_->ComboBox1->activated(lkExponential);
    // Fixes the starting value, so that the later comparison with 1 proves the refusal changed
    // nothing.
    QCOMPARE(law_->editedLaw.p1, 1.0f);

    // The typed intensity is taken over on leaving the field, before the test runs.
    law_->Edit1->setFocus();
    law_->Edit1->selectAll();
    TypeText(law_->Edit1, typed);
    // One message comes in either row: the verdict of the test if the number was accepted, the
    // warning about the number if it was not.
    prompts_.ExpectMessage(mbOk);
    QTest::mouseClick(page->Button11, Qt::LeftButton);
    QCOMPARE(law_->editedLaw.p1, intensity);
    if (warning.isEmpty()) {
        const auto test =
            TestHypothesis(channel->serviceHistogram, DLaw{lkExponential, intensity, 0.0f});
        QCOMPARE(prompts_.MessageTexts(), QStringList{QString::fromStdString(test->verdict.text)});
        QVERIFY(page->ExpectedShown());
    } else {
        QCOMPARE(prompts_.MessageTexts(), QStringList{warning});
        QCOMPARE(prompts_.Calls().front().caption, kWarning);
        // A refused number stops the test as well: no expected bars appear and the focus goes back
        // to the field.
        QVERIFY(!page->ExpectedShown());
        QCOMPARE(QApplication::focusWidget(), law_->Edit1);
    }
}

void ExperimentsFormTest::IndicatorReportSavedAndCopied() {
    BuildLine(1);
    Open(TResultsForm::pgIndicators);
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    QTemporaryDir dir;
    // The name is in Cyrillic, so writing to such a path is exercised too.
    const QString path = dir.filePath(QStringLiteral("показатели.txt"));
    prompts_.ExpectSaveFile(path);
    QTest::mouseClick(form_->SaveResultsButton, Qt::LeftButton);
    const auto saves = prompts_.CallsOf(RecordingPrompts::Kind::SaveFile);
    QCOMPARE(saves.size(), std::size_t(1));
    QCOMPARE(saves.front().filter,
             QStringLiteral("Текстовый файл (*.txt)|*.txt|Все файлы (*.*)|*.*"));
    QCOMPARE(saves.front().defaultSuffix, QStringLiteral("txt"));

    // The report is UTF-8 text with plain line feeds. The file gets it in CP1251 with CR LF, while
    // the clipboard gets it as it is.
    const std::string report = IndicatorReport(form_->ExperimentCopy());
    const QByteArray bytes = FileBytes(path);
    QCOMPARE(bytes, QByteArray::fromStdString(Utf8ToCp1251(ToCrLf(report))));
    QVERIFY(bytes.count("\r\n") > 10);
    // Equal counts mean that no line feed stands without a carriage return before it.
    QCOMPARE(bytes.count("\n"), bytes.count("\r\n"));
    // The literal is split before the digit because a hexadecimal escape takes in as many hex
    // digits as follow, and "\xEB1" would be read as one character.
    QVERIFY(bytes.contains("\xCA\xE0\xED\xE0\xEB"
                           "1")); // "Канал1" in CP1251

    // Something else is put on the clipboard first, so an earlier copy of the report cannot make
    // the check pass.
    QGuiApplication::clipboard()->setText(QStringLiteral("прежний"));
    QTest::mouseClick(form_->CopyButton, Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(report));
}

void ExperimentsFormTest::DistributionTableAndChartExport_data() {
    // Code of the histogram's indicator: 8 is the channel's service time, 16 the queue's waiting
    // time and 12 its length.
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("intervals"); // 0: the default plan
    // Whether the box that counts requests with no waiting is ticked before the table is read.
    QTest::addColumn<bool>("zeroWaits");
    QTest::addColumn<QStringList>("first"); // the column of the first interval, top down
    // Holds the values alone, without the row caption, and is therefore one entry shorter than the
    // first column.
    QTest::addColumn<QStringList>("second");
    // Every service takes 0.5 and nothing ever waits; arrivals at 0, 1, ..., 100.
    QTest::newRow("service time") << 8 << 0 << false
                                  << QStringList{QStringLiteral("Середина интервала"),
                                                 QStringLiteral("0,5"), QStringLiteral("101"),
                                                 QStringLiteral("1")}
                                  << QStringList{QStringLiteral("1,5"), QStringLiteral("0"),
                                                 QStringLiteral("0")};
    // All the waits are zero and are left out here, so both the count and the relative frequency
    // must be 0, with no division by an empty total.
    QTest::newRow("waiting time without the zero waits")
        << 16 << 0 << false
        << QStringList{QStringLiteral("Середина интервала"), QStringLiteral("0,5"),
                       QStringLiteral("0"), QStringLiteral("0")}
        << QStringList{QStringLiteral("1,5"), QStringLiteral("0"), QStringLiteral("0")};
    // The same run with the zero waits counted: all 101 requests fall into the first interval, a
    // relative frequency of 1.
    QTest::newRow("waiting time with the zero waits")
        << 16 << 0 << true
        << QStringList{QStringLiteral("Середина интервала"), QStringLiteral("0,5"),
                       QStringLiteral("101"), QStringLiteral("1")}
        << QStringList{QStringLiteral("1,5"), QStringLiteral("0"), QStringLiteral("0")};
    // With services of 1.5 the queue grows; its lengths are weighted by time, 10.5 in all.
    QTest::newRow("queue length in cells of two values")
        << 12 << 4 << false
        << QStringList{QStringLiteral("Интервал"), QStringLiteral("0…1"), QStringLiteral("4,5"),
                       QStringLiteral("0,429")}
        << QStringList{QStringLiteral("2…3"), QStringLiteral("5,5"), QStringLiteral("0,524")};
}

void ExperimentsFormTest::DistributionTableAndChartExport() {
    QFETCH(int, code);
    QFETCH(int, intervals);
    QFETCH(bool, zeroWaits);
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    BuildLine(1);
    auto* queue = static_cast<CQueue*>(M().FindObject("Накопитель1"));
    uint8_t object = queue->index;
    if (code == 8) {
        auto* channel = static_cast<CChannel*>(M().FindObject("Канал1"));
        channel->collectServiceHistogram = 1;
        object = channel->index;
    } else if (code == 16) {
        queue->waitHistOn[0] = 1;
    } else {
        queue->lengthHistOn[0] = 1;
        // Four cells over 0 to 7 hold two lengths each. Lengths 0 and 1 last 4.5 and lengths 2 and
        // 3 last 5.5 of the 10.5 in all, giving 0.429 and 0.524; the remaining 0.5 is spent at
        // length 4.
        queue->lengthHist[0] = std::make_unique<CIDistribution>();
        queue->lengthHist[0]->intervals = intervals;
        static_cast<CChannel*>(M().FindObject("Канал1"))->serviceLaws[0] =
            DLaw{lkDeterministic, 1.5f, 0.0f};
        // A short run keeps the lengths small enough to follow by hand.
        M().timeLimit = 10.0f;
    }
    Open(TResultsForm::pgDistributions);
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    TDistributionsPage* page = form_->DistributionsPage;
    QCOMPARE(page->DistrListBox->count(), 1);
    if (zeroWaits) {
        // Ticked after the run: the choice changes how the collected histogram is shown and needs
        // no new run.
        QTest::mouseClick(page->NullRequestCheckBox, Qt::LeftButton);
    }
    QVERIFY(form_->ShowTableButton->isEnabled());

    ShownTable shown;
    ExpectTable(prompts_, shown);
    QTest::mouseClick(form_->ShowTableButton, Qt::LeftButton);
    QCOMPARE(shown.caption,
             QStringLiteral("Распределение - ") +
                 QString::fromStdString(HistogramCaption(uint8_t(code), object, 255, M(), M())));
    QCOMPARE(shown.title, QString());
    // Taken from the model after the run, to compare the number of columns with the histogram's
    // own intervals.
    const CDistribution* histogram = M().HistogramIndicator(uint8_t(code), object, 255);
    QVERIFY(histogram != nullptr);
    QCOMPARE(int(shown.rows.size()), 3);
    QCOMPARE(shown.rows[0].size(), histogram->intervals + 1);
    QCOMPARE(shown.rows[1][0], QStringLiteral("Абсолютная частота"));
    QCOMPARE(shown.rows[2][0], QStringLiteral("Относительная частота"));
    // Column 1 of the table is the first interval and column 2 the second. The index into the
    // first list is shifted by one because its entry 0 is the caption checked below.
    for (int r = 0; r < 3; ++r) {
        QCOMPARE(shown.rows[std::size_t(r)][1], first[r + 1]);
        QCOMPARE(shown.rows[std::size_t(r)][2], second[r]);
    }
    QCOMPARE(shown.rows[0][0], first[0]);
    // The general formatting writes a decimal point, so the commas expected above come from the
    // table itself.
    QCOMPARE(QString::fromStdString(FormatValue(0.5f)), QStringLiteral("0.5"));
    QVERIFY(table_->Table().rows.empty()); // released on closing

    // The chart goes to a BMP file and to the clipboard as the picture shown.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("гистограмма.bmp"));
    prompts_.ExpectSaveFile(path);
    QTest::mouseClick(form_->SaveResultsButton, Qt::LeftButton);
    QCOMPARE(prompts_.CallsOf(RecordingPrompts::Kind::SaveFile).front().filter,
             QStringLiteral("*.bmp|*.bmp"));
    const QImage saved(path, "BMP");
    QCOMPARE(saved.size(), page->Chart1->size());
    QTest::mouseClick(form_->CopyButton, Qt::LeftButton);
    // The picture function gives the reference image that both the file and the clipboard must
    // match.
    const QImage picture = ChartPicture(*page->Chart1);
    // Images are brought to one pixel format first, because image comparison should judge the
    // pixels and not the way they are stored.
    QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), picture);
    QCOMPARE(saved.convertToFormat(QImage::Format_RGB32), picture);
    // The chart on white, edge to edge: no frame of another colour around it.
    for (int x = 0; x < picture.width(); ++x) {
        // Looks at the outermost line and at one 4 pixels inside, at the top and the bottom; the
        // loop below does the same for the sides.
        for (const int y : {0, 4, picture.height() - 5, picture.height() - 1}) {
            QCOMPARE(picture.pixelColor(x, y), QColor(Qt::white));
        }
    }
    for (int y = 0; y < picture.height(); ++y) {
        for (const int x : {0, 4, picture.width() - 5, picture.width() - 1}) {
            QCOMPARE(picture.pixelColor(x, y), QColor(Qt::white));
        }
    }
}

void ExperimentsFormTest::DependenciesPageExportsThroughTheBottomButtons() {
    BuildLine(1);
    QCOMPARE(form_->PageControl->tabText(TResultsForm::pgDependencies),
             QStringLiteral("Зависимости"));
    auto* page = dynamic_cast<TDependenciesPage*>(form_->DependenciesPage);
    // The cast proves that the page given to the window in init() is the one it now uses.
    QVERIFY(page != nullptr);
    QCOMPARE(form_->PageControl->widget(TResultsForm::pgDependencies), page);
    // The service time steps 0.5, 1, 1.5: the queue starts to fill at the last level.
    const uint8_t channel = M().ObjectIndex("Канал1");
    const uint8_t queue = M().ObjectIndex("Накопитель1");
    // Three levels starting at 0.5 with a step of 0.5, which gives the values 0.5, 1 and 1.5 read
    // from the table below.
    M().factor = FactorPlan{channel, 0, 8, 0.5f, 0.5f, 3};
    M().AddResponse(channel, 255, 9);
    M().AddResponse(queue, 255, 10);
    Open(TResultsForm::pgDependencies);
    QVERIFY(form_->ShowTableButton->isVisible());
    QVERIFY(!form_->ShowTableButton->isEnabled());
    // The responses are picked in the list before the run.
    page->findChild<QListWidget*>(QStringLiteral("DependListBox"))->selectAll();
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    // An experiment over several levels leaves no single result behind, so there is no copy for
    // the indicator pages.
    QCOMPARE(form_->CopyState(), ExperimentCopyState::Absent);
    for (QPushButton* b : {form_->ShowTableButton, form_->SaveResultsButton, form_->CopyButton}) {
        QVERIFY(b->isEnabled());
    }

    ShownTable shown;
    ExpectTable(prompts_, shown);
    QTest::mouseClick(form_->ShowTableButton, Qt::LeftButton);
    QCOMPARE(shown.caption, QStringLiteral("Таблица зависимостей"));
    QCOMPARE(shown.title, QStringLiteral("Первая строка таблицы содержит значения фактора"));
    // One row of factor values and one row for each of the two responses.
    QCOMPARE(int(shown.rows.size()), 3);
    QCOMPARE(shown.rows[0],
             (QStringList{QString::fromStdString(FactorCaption(channel, 0, 8, M())),
                          QStringLiteral("0,5"), QStringLiteral("1"), QStringLiteral("1,5")}));

    auto* chart = page->findChild<QChartView*>(QStringLiteral("DependChart"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("графики.bmp"));
    prompts_.ExpectSaveFile(path);
    QTest::mouseClick(form_->SaveResultsButton, Qt::LeftButton);
    // The saved picture is as large as the chart on the screen.
    QCOMPARE(QImage(path, "BMP").size(), chart->size());
    QTest::mouseClick(form_->CopyButton, Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
             ChartPicture(*chart));
}

// Fills the pages with long texts and many numbers, then measures captions, buttons and the table
// window against the room they have.
void ExperimentsFormTest::LookNothingCutOff() {
    BuildLine(2);
    static_cast<CGenerator*>(M().Object(0))->intervalLaw = DLaw{lkExponential, 1.0f, 0.0f};
    auto* channel = static_cast<CChannel*>(M().FindObject("Канал1"));
    channel->serviceLaws[0] = DLaw{lkUniform, 0.2f, 1.4f};
    channel->collectServiceHistogram = 1;
    const uint8_t queue = M().ObjectIndex("Накопитель1");
    // Six levels from 0.1 to 0.6, so the table gets more columns than in the test above.
    M().factor = FactorPlan{channel->index, 0, 11, 0.1f, 0.1f, 6};
    M().AddResponse(255, 255, 26);
    M().AddResponse(channel->index, 255, 9);
    M().AddResponse(queue, 255, 13);
    Open(TResultsForm::pgIndicators);
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    SetTab(TResultsForm::pgDependencies);
    form_->DependenciesPage->findChild<QListWidget*>(QStringLiteral("DependListBox"))->selectAll();
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    QVERIFY(form_->ShowTableButton->isEnabled());
    // When this variable names a directory, the pages are also saved there as pictures; the checks
    // are the same without it.
    const QString dir = qEnvironmentVariable("SMO_SHOT_DIR");
    // The law with two parameters fills the borrowed law box most.
    law_->ComboBox1->setCurrentIndex(lkNormal);
    emit law_->ComboBox1->activated(lkNormal);
    for (int page = 0; page < 4; ++page) {
        SetTab(page);
        // Lets pending layout and painting finish, so that the picture shows the page in its final
        // state.
        QApplication::processEvents();
        if (!dir.isEmpty()) {
            form_->grab().save(dir + QStringLiteral("/experiment_page%1.png").arg(page));
        }
    }
    // Every indicator caption fits its box.
    for (const QLineEdit* box : form_->IndicatorsPage->findChildren<QLineEdit*>()) {
        // Captions sit in line edits too, and a leading letter tells them from numbers. The
        // emptiness check must come first, because front() needs a character.
        if (!box->text().isEmpty() && box->text().front().isLetter()) {
            // 8 pixels are set aside for the frame and the inner margins of the box.
            QVERIFY2(QFontMetrics(box->font()).horizontalAdvance(box->text()) <= box->width() - 8,
                     qPrintable(box->text()));
        }
    }
    for (QPushButton* b : {form_->RunButton, form_->ShowTableButton, form_->SaveResultsButton,
                           form_->CopyButton, form_->CloseButton}) {
        // A button may fall short of its preferred width by 2 pixels at most.
        QVERIFY(b->sizeHint().width() <= b->width() + 2);
    }
    // The table window fits its table.
    prompts_.ExpectDialog([&dir](QDialog& window) {
        QApplication::processEvents();
        const auto* grid = window.findChild<QTableWidget*>(QStringLiteral("ResultsSG"));
        // A scroll bar is acceptable in one case, when the window has reached its width of 800 and
        // cannot follow the table further.
        QVERIFY(grid->horizontalScrollBar()->maximum() == 0 || window.width() == 800);
        if (!dir.isEmpty()) {
            window.grab().save(dir + QStringLiteral("/table_window.png"));
        }
    });
    QTest::mouseClick(form_->ShowTableButton, Qt::LeftButton);
}

void ExperimentsFormTest::BarChartStaysReadable_data() {
    QTest::addColumn<int>("intervals");
    QTest::newRow("8 intervals, marks drawn") << 8;
    QTest::newRow("100 intervals, marks as tooltips") << 100;
}

// Tall bars with five-digit marks: no mark is cut or smeared, category labels never overlap, and
// the value axis reads round ticks, before and after a chi-square test adds the expected bars.
void ExperimentsFormTest::BarChartStaysReadable() {
    QFETCH(int, intervals);
    BuildLine(1);
    static_cast<CGenerator*>(M().Object(0))->intervalLaw = DLaw{lkExponential, 1.0f, 0.0f};
    auto* channel = static_cast<CChannel*>(M().FindObject("Канал1"));
    channel->serviceLaws[0] = DLaw{lkExponential, 2.0f, 0.0f};
    channel->collectServiceHistogram = 1;
    // Set before the run, since values are sorted into intervals while the run goes on.
    channel->serviceHistogram.intervals = uint8_t(intervals);
    // About 100000 requests, to get bars high enough for marks of five digits.
    M().timeLimit = 100000.0f;
    Open(TResultsForm::pgDistributions);
    TDistributionsPage* page = form_->DistributionsPage;
    // So long a run is warned about the precision of its time; its bars are still shown.
    prompts_.ExpectMessage(mbOk);
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    QListWidgetItem* service = page->DistrListBox->item(0);
    page->DistrListBox->setCurrentItem(service);
    emit page->DistrListBox->itemDoubleClicked(service);
    QChart* chart = page->Chart1->chart();
    auto* bars = static_cast<QBarSeries*>(chart->series().first());
    QBarSet* observed = bars->barSets().first();
    // In the worse case, 100 intervals over 0 to 8, the first cell spans 0.08. At intensity 2 it
    // holds 1 - exp(-0.16), about 0.148 of the sample, or some 14800 services, still above 10000.
    QVERIFY(observed->at(0) > 10000.0);

    // Run once with the observed bars alone and once after the expected ones are added; the
    // argument is the number of bar sets, which decides where a bar stands within its category.
    const auto check = [&](int sets) {
        QApplication::processEvents();
        const QRectF plot = chart->plotArea();
        auto* y = static_cast<QValueAxis*>(chart->axes(Qt::Vertical).first());
        // n ticks enclose n - 1 steps, so at least three are wanted, and the range is divided by
        // one less than their number.
        QVERIFY(y->tickCount() >= 3);
        QVERIFY2(RoundStep((y->max() - y->min()) / (y->tickCount() - 1)),
                 qPrintable(QString::number(y->max())));
        double top = 0.0;
        double widest = 0.0;
        const QFontMetricsF marks(observed->labelFont());
        for (int i = 0; i < observed->count(); ++i) {
            top = std::max(top, observed->at(i));
            // The widest mark is measured in the font the bars really use, since it decides
            // whether marks fit side by side.
            widest = std::max(widest, marks.horizontalAdvance(page->Mark(i)));
        }
        auto* x = static_cast<QCategoryAxis*>(chart->axes(Qt::Horizontal).first());
        // Marks are drawn where they cannot touch their neighbours, and none is cut at a side.
        const double category = plot.width() / (x->max() - x->min());
        // The page's decision is recomputed here: marks are drawn if the widest one plus 4 pixels
        // fits into one category.
        QCOMPARE(page->MarksDrawn(), widest + 4.0 <= category);
        QCOMPARE(page->MarksDrawn(), intervals == 8);
        if (page->MarksDrawn()) {
            // Two sets share the bar width, so the observed bar is the left half and its middle
            // lies a quarter of the width left of the category's centre. With one set it stands in
            // the centre.
            const double offset = sets == 2 ? bars->barWidth() / 4.0 : 0.0;
            // Distance from the axis's left end to the middle of the first bar, in pixels; half of
            // the widest mark has to fit into it.
            QVERIFY((-offset - x->min()) * category >= widest / 2.0);
        }
        // The highest mark stays inside the plot area.
        const double markTop = chart->mapToPosition(QPointF(0, top), bars).y() -
                               (page->MarksDrawn() ? marks.height() : 0.0);
        // Vertical positions grow downwards, so a mark that stays inside has a top not smaller
        // than the plot's top.
        QVERIFY2(markTop >= plot.top(), qPrintable(QString::number(markTop)));
        if (!page->MarksDrawn()) {
            // The hover signal is sent by hand; entering a bar must show its mark as a tooltip,
            // and leaving it must clear the tooltip.
            emit observed->hovered(true, 0);
            QCOMPARE(QToolTip::text(), page->Mark(0));
            QCOMPARE(chart->toolTip(), page->Mark(0));
            QCOMPARE(page->Mark(0), QString::number(observed->at(0)));
            emit observed->hovered(false, 0);
            QVERIFY(chart->toolTip().isEmpty());
        }
        // Shown category labels are far enough apart not to touch.
        const QStringList shown = x->categoriesLabels();
        QVERIFY(!shown.isEmpty());
        // If labels are thinned out, the first interval keeps its label.
        QCOMPARE(shown.first(), page->BarLabels().first());
        const QFontMetricsF labels(x->labelsFont());
        for (int i = 1; i < shown.size(); ++i) {
            // Distance in pixels between the positions of two neighbouring labels, taken through
            // the chart's own mapping.
            const double gap =
                chart->mapToPosition(QPointF(x->endValue(shown[i]), 0), bars).x() -
                chart->mapToPosition(QPointF(x->endValue(shown[i - 1]), 0), bars).x();
            // Centred labels touch when the distance between their centres equals half the sum of
            // their widths, so the gap has to be larger.
            const double room =
                (labels.horizontalAdvance(shown[i]) + labels.horizontalAdvance(shown[i - 1])) / 2.0;
            QVERIFY2(gap > room, qPrintable(shown[i]));
        }
        // With 8 intervals the axis carries a label for each; with 100 some must have been left
        // out.
        QCOMPARE(shown.size() == intervals, intervals == 8);
        // The axis cuts a label longer than its share of the width (see FitChart).
        double widestShown = 0.0;
        for (const QString& label : shown) {
            widestShown = std::max(widestShown, labels.horizontalAdvance(label));
        }
        // Measured with one share more than there are labels and 10 pixels to spare, so that no
        // label is shortened.
        QVERIFY(plot.width() / (shown.size() + 1) >= widestShown + 10.0);
    };
    check(1);
    law_->ComboBox1->setCurrentIndex(lkExponential);
    emit law_->ComboBox1->activated(lkExponential);
    QTest::mouseClick(page->AutoParamsButton, Qt::LeftButton);
    prompts_.ExpectMessage(mbOk);
    QTest::mouseClick(page->Button11, Qt::LeftButton);
    QVERIFY(page->ExpectedShown());
    // The second pass covers the chart with two bars in a category, after the test has rescaled
    // it.
    check(2);
    const QString dir = qEnvironmentVariable("SMO_SHOT_DIR");
    if (!dir.isEmpty()) {
        form_->grab().save(dir + QStringLiteral("/bars%1.png").arg(intervals));
        ChartPicture(*page->Chart1).save(dir + QStringLiteral("/picture%1.png").arg(intervals));
    }
}

// After "Создать" nothing of the previous model's chart is left: no bars, labels or title, and
// the value axis is back to its empty range.
void ExperimentsFormTest::NewModelShowsAnEmptyChart() {
    BuildLine(1);
    static_cast<CChannel*>(M().FindObject("Канал1"))->collectServiceHistogram = 1;
    M().timeLimit = 1000.0f;
    Open(TResultsForm::pgDistributions);
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    TDistributionsPage* page = form_->DistributionsPage;
    QChart* chart = page->Chart1->chart();
    QVERIFY(!page->ObservedBars().isEmpty());
    // The value axis has to be stretched by real data first, or its return to 1 at the end would
    // prove nothing.
    QVERIFY(chart->axes(Qt::Vertical).first()->property("max").toDouble() > 100.0);
    QTest::mouseClick(form_->CloseButton, Qt::LeftButton);

    // Creating a new model asks a question first; the answer No lets it go on.
    prompts_.ExpectMessage(mbNo);
    main_->findChild<QAction*>(QStringLiteral("NewAction"))->trigger();
    Open(TResultsForm::pgDistributions);
    // The page and chart objects are the ones from before: the new model empties them and does not
    // replace them.
    QCOMPARE(page->DistrListBox->count(), 0);
    QVERIFY(page->ObservedBars().isEmpty());
    QVERIFY(page->BarLabels().isEmpty());
    QVERIFY(chart->title().isEmpty());
    QVERIFY(static_cast<QCategoryAxis*>(chart->axes(Qt::Horizontal).first())->count() == 0);
    QCOMPARE(chart->axes(Qt::Vertical).first()->property("max").toDouble(), 1.0);
}

// Two waiting-time captions of one queue differ only past the list's edge: each entry tells its
// whole caption as its tooltip, and the splitter widens the list.
void ExperimentsFormTest::LongHistogramCaptionsAreTold() {
    BuildLine(2);
    auto* queue = static_cast<CQueue*>(M().FindObject("Накопитель1"));
    queue->name = "Очередь к операционисту";
    // Entry 0 is for all types together, so entries 1 and 2 are the two request types, whose
    // captions share the long queue name.
    for (int entry = 1; entry <= 2; ++entry) {
        queue->waitHistOn[std::size_t(entry)] = 1;
        queue->waitHist[std::size_t(entry)] = std::make_unique<CFDistribution>();
    }
    Open(TResultsForm::pgDistributions);
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    QListWidget* list = form_->DistributionsPage->DistrListBox;
    QCOMPARE(list->count(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(list->item(i)->toolTip(), list->item(i)->text());
        // Makes sure that the caption really is too long for the list; otherwise the tooltip would
        // have nothing to add.
        QVERIFY(list->fontMetrics().horizontalAdvance(list->item(i)->text()) >
                list->viewport()->width());
    }
    QVERIFY(list->item(0)->text() != list->item(1)->text());

    auto* splitter = form_->DistributionsPage->findChild<QSplitter*>();
    // In a splitter, handle 1 is the one between the first and second widgets; handle 0 is not
    // visible.
    QWidget* handle = splitter->handle(1);
    const int before = list->width();
    // Press, move and release are sent separately to make a drag of 120 pixels to the right, of
    // which at least 100 must reach the list.
    QTest::mousePress(handle, Qt::LeftButton);
    QTest::mouseMove(handle, handle->rect().center() + QPoint(120, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->rect().center() + QPoint(120, 0));
    QApplication::processEvents();
    QVERIFY2(list->width() >= before + 100, qPrintable(QString::number(list->width())));
    // right() is the last pixel inside the rectangle, so this leaves one free pixel between the
    // list and the edge of its parent, and shows that the list grew along with its pane.
    QCOMPARE(list->geometry().right(), list->parentWidget()->width() - 2);
}

// The window opens at its own size, which is the least; made larger, the pages, the grid and the
// charts take the room. The line saying where an experiment stopped shows all of its text.
void ExperimentsFormTest::WindowGrowsAndTheRunEndLineShowsWhole() {
    BuildLine(1);
    CQueuingSystem& m = M();
    const uint8_t channel = m.ObjectIndex("Канал1");
    // Five levels, from one device to five in steps of one.
    m.factor = FactorPlan{channel, 0, fpDeviceCount, 1.0f, 1.0f, 5};
    m.AddResponse(channel, kNone, 9);
    // The queue holds more requests than allowed: the first level stops the experiment.
    static_cast<CGenerator*>(m.Object(0))->intervalLaw = DLaw{lkDeterministic, 0.1f, 0.0f};
    m.requestLimit = 1000;
    m.timeLimit = 10000.0f;
    Open(TResultsForm::pgDependencies);
    // The opening size and the least size are the same, so the window can be enlarged but not made
    // smaller.
    QCOMPARE(form_->size(), QSize(720, 524));
    QCOMPARE(form_->minimumSize(), QSize(720, 524));
    prompts_.ExpectMessage(mbOk);
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    QCOMPARE(m.LastRunEnd(), rnMemoryLimit);
    QLabel* line = form_->RunEndLabel;
    const QString text = line->text();
    // The text is checked by its beginning and its end, leaving out the model time and the number
    // of requests in between.
    QVERIFY2(text.contains(QStringLiteral("Прогон остановлен на уровне 1 из 5 на модельном "
                                          "времени")),
             qPrintable(text));
    QVERIFY(text.endsWith(QStringLiteral(" поступивших заявок.")));
    // Used at the opening size and again after enlarging, since the line wraps differently at
    // another width.
    const auto wholeLineShown = [&] {
        QApplication::processEvents();
        // Asks how high the text would be when wrapped at the line's real width; the 10000 merely
        // leaves the height open.
        const QRect needed = line->fontMetrics().boundingRect(
            QRect(0, 0, line->contentsRect().width(), 10000), Qt::TextWordWrap, text);
        QVERIFY2(line->isVisible() && needed.height() <= line->contentsRect().height(),
                 qPrintable(QStringLiteral("%1 > %2").arg(needed.height()).arg(line->height())));
        QCOMPARE(line->toolTip(), text);
        // Inside the window, above the buttons, under the pages.
        const QRect onWindow(line->mapTo(form_, QPoint(0, 0)), line->size());
        // Label and button sit in different parents, so their positions are converted to the
        // window's coordinates before they are compared.
        QVERIFY(form_->rect().contains(onWindow));
        QVERIFY(onWindow.bottom() < form_->RunButton->mapTo(form_, QPoint(0, 0)).y());
        QVERIFY(onWindow.top() >= form_->PageControl->geometry().bottom());
    };
    wholeLineShown();
    const QString dir = qEnvironmentVariable("SMO_SHOT_DIR");
    if (!dir.isEmpty()) {
        form_->grab().save(dir + QStringLiteral("/experiment_run_end_line.png"));
    }

    QWidget* chart = form_->DependenciesPage->findChild<QWidget*>(QStringLiteral("DependChart"));
    // Copied before resizing, to measure the growth afterwards.
    const QSize chartBefore = chart->size();
    // 380 pixels wider and 236 higher than at opening. The chart must receive more than 300 and
    // 150 of them, the rest being left for what surrounds it.
    form_->resize(1100, 760);
    QApplication::processEvents();
    QCOMPARE(form_->size(), QSize(1100, 760));
    QCOMPARE(form_->PageControl->width(), 1100);
    QVERIFY(chart->width() > chartBefore.width() + 300);
    QVERIFY(chart->height() > chartBefore.height() + 150);
    wholeLineShown();
    SetTab(TResultsForm::pgPlanning);
    QApplication::processEvents();
    QVERIFY(form_->Grid->width() > 1000);
    QVERIFY(form_->Grid->geometry().bottom() < form_->Grid->parentWidget()->height());
    // The grid takes the page below the options, to a few pixels from its bottom.
    QVERIFY(form_->Grid->geometry().bottom() > form_->Grid->parentWidget()->height() - 16);
    QVERIFY(form_->Grid->height() > 470);
    SetTab(TResultsForm::pgDistributions);
    QApplication::processEvents();
    // The histogram on its own page takes the extra width too, not just the chart of the page that
    // was open during the resizing.
    QVERIFY(form_->DistributionsPage->Chart1->width() > 800);
}

// A click on the histogram's background opens the colour dialog at the colour shown there.
void ExperimentsFormTest::HistogramColoursStartFromTheShownOnes() {
    BuildLine(1);
    static_cast<CChannel*>(M().FindObject("Канал1"))->collectServiceHistogram = 1;
    Open(TResultsForm::pgDistributions);
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    TDistributionsPage* page = form_->DistributionsPage;
    QListWidgetItem* service = page->DistrListBox->item(0);
    page->DistrListBox->setCurrentItem(service);
    emit page->DistrListBox->itemDoubleClicked(service);
    QApplication::processEvents();
    QChartView* view = page->Chart1;
    QChart* chart = view->chart();
    // The screen contents are captured before the dialog opens, so the start colour is compared
    // with what the user saw.
    const QImage shown = view->grab().toImage();
    // A point this close to the corner lies on the background, outside the bars and labels.
    const QPoint corner(4, 4);
    QCOMPARE(shown.pixelColor(corner), QColor(Qt::white));

    prompts_.ExpectColor(QColor(Qt::yellow));
    // The click goes to the viewport, which is the part of a chart view that receives mouse
    // events.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, corner);
    auto colours = prompts_.CallsOf(RecordingPrompts::Kind::Color);
    QCOMPARE(colours.size(), std::size_t(1));
    QCOMPARE(colours.front().startColor, shown.pixelColor(corner));
    QCOMPARE(chart->backgroundBrush().color(), QColor(Qt::yellow));

    // The colour chosen is where the next choice starts.
    prompts_.Clear();
    // The second dialog is cancelled; the colour it started from is all that matters here.
    prompts_.ExpectColorCancel();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, corner);
    colours = prompts_.CallsOf(RecordingPrompts::Kind::Color);
    QCOMPARE(colours.size(), std::size_t(1));
    QCOMPARE(colours.front().startColor, QColor(Qt::yellow));
}

// 100 intervals leave 98 degrees of freedom to an exponential law, beyond the table of critical
// values: the result names the observed value and says why there is no verdict.
void ExperimentsFormTest::TestWithoutAVerdictSaysWhy() {
    BuildLine(1);
    auto* channel = static_cast<CChannel*>(M().FindObject("Канал1"));
    channel->serviceLaws[0] = DLaw{lkExponential, 2.0f, 0.0f};
    channel->collectServiceHistogram = 1;
    // One degree goes to the fixed total and one to the law's parameter, so 100 intervals leave
    // 98. The same count makes 32 the most intervals that still fit a table ending at 30.
    channel->serviceHistogram.intervals = 100;
    Open(TResultsForm::pgDistributions);
    TDistributionsPage* page = form_->DistributionsPage;
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    QListWidgetItem* service = page->DistrListBox->item(0);
    page->DistrListBox->setCurrentItem(service);
    emit page->DistrListBox->itemDoubleClicked(service);
    law_->ComboBox1->setCurrentIndex(lkExponential);
    emit law_->ComboBox1->activated(lkExponential);
    prompts_.ExpectMessage(mbOk);
    QTest::mouseClick(page->Button11, Qt::LeftButton);
    const auto test = TestHypothesis(channel->serviceHistogram, law_->editedLaw);
    QVERIFY(test.has_value());
    // The calculation itself succeeds; the missing critical value alone is what prevents a
    // verdict.
    QVERIFY(!test->verdict.critical.has_value());
    QCOMPARE(prompts_.MessageTexts(),
             QStringList{QString::fromStdString(test->verdict.text) +
                         QStringLiteral("\nГипотеза не проверена: число степеней свободы - 98, "
                                        "а критические значения хи-квадрат известны только для "
                                        "1 - 30.\nЧисло интервалов гистограммы - 100, а для этого "
                                        "закона нужно не больше 32.")});
    QCOMPARE(prompts_.Calls().back().caption, QStringLiteral("Результат"));
    // The expected bars appear all the same, so the user can still compare by eye.
    QVERIFY(page->ExpectedShown());
}

// "Генератор случайных чисел" on the page of statistical processing: Philox makes the window's
// runs draw from the counter-based generator, going on from run to run as runs in a row do, and
// leaves the thread's source as it was for everything else; the choice is the model's, kept while
// the window is closed and opened.
void ExperimentsFormTest::GeneratorChoiceHoldsForTheWindowsRunsAndStaysWithTheModel() {
    // The test pairs each run in the window with a run of a separate model outside it, made from
    // the same start of the random source.
    BuildLine(1);
    static_cast<CGenerator*>(M().Object(0))->intervalLaw = DLaw{lkExponential, 1.0f, 0.0f};
    auto* channel = static_cast<CChannel*>(M().FindObject("Канал1"));
    channel->serviceLaws[0] = DLaw{lkExponential, 1.25f, 0.0f};
    // The same model alone, to run outside the window.
    QTemporaryDir dir;
    const std::string path = (dir.path() + QStringLiteral("/line.qsf")).toStdString();
    // Saved before the generator is chosen, so the loaded model carries the objects and laws but
    // not the choice under test.
    QVERIFY(SaveModelFile(path, M(), nullptr));
    std::unique_ptr<CQueuingSystem> alone;
    std::unique_ptr<CQueuingSystem> copy;
    QCOMPARE(LoadModelFile(path, alone, copy), LoadResult::Ok);
    const uint8_t queue = M().ObjectIndex("Накопитель1");
    // The number of arrivals and the mean wait in the queue serve as the fingerprint of a run:
    // different random numbers change them, the same ones repeat them.
    const auto results = [queue](const CQueuingSystem& m) {
        return std::pair(m.IntIndicator(icArrivals, kNone, kNone),
                         m.FloatIndicator(icMeanWaitTime, queue, kNone));
    };
    ResetRandomSource();

    Open(TResultsForm::pgStatistics);
    TStatisticsPage* page = form_->StatisticsPage;
    QComboBox* box = page->GeneratorBox;
    QVERIFY(box->isVisible());
    QCOMPARE(Items(box), QStringList({QStringLiteral("собственный датчик программы"),
                                      QStringLiteral("Philox")}));
    QCOMPARE(box->currentIndex(), 0);
    QCOMPARE(page->GeneratorLabel->buddy(), box);
    QVERIFY(QFontMetrics(page->GeneratorLabel->font())
                .horizontalAdvance(page->GeneratorLabel->text()) <= page->GeneratorLabel->width());
    box->setFocus();
    // The arrow key changes the choice as a user without a mouse would, and the model is updated
    // at once.
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(box->currentText(), QStringLiteral("Philox"));
    QCOMPARE(M().study.generator, RandomGenerator::Philox);

    SetTab(TResultsForm::pgIndicators);
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    // The counter-based source is switched on for the run and off again after it, so code outside
    // the window's runs keeps the ordinary one.
    QVERIFY(!CounterStreamOn());
    const auto first = results(M());
    // With arrivals at intensity 1 and a limit of 100 about 100 requests are expected; the bound
    // shows that a real run took place.
    QVERIFY(first.first > 50u);
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    const auto second = results(M());
    QVERIFY(second != first); // the second run goes on with the substreams

    // The first run was the model's run on stream 0 of the counter-based generator.
    ResetRandomSource();
    // The stopping rule is copied over, so both models stop at the same point and differ in
    // nothing but who starts the run.
    alone->stopByTime = M().stopByTime;
    alone->timeLimit = M().timeLimit;
    // Switched on for this single run and off straight after, or the later plain run would draw
    // from the wrong source.
    UseCounterSource(true);
    alone->Run();
    UseCounterSource(false);
    QCOMPARE(results(*alone), first);

    // Back to the program's own source: the run is the plain run from the start state, which
    // the runs on Philox left alone.
    ResetRandomSource();
    SetTab(TResultsForm::pgStatistics);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(box->currentIndex(), 0);
    QCOMPARE(M().study.generator, RandomGenerator::Lcg);
    SetTab(TResultsForm::pgIndicators);
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    const auto own = results(M());
    // The two generators give different results; if they agreed, the choice would have had no
    // effect.
    QVERIFY(own != first);
    // Needed again because the window's run has just moved the source on; both runs must begin
    // from the same state.
    ResetRandomSource();
    alone->Run();
    QCOMPARE(results(*alone), own);

    // Kept while the window is closed and opened again.
    SetTab(TResultsForm::pgStatistics);
    box->setFocus();
    // Chosen once more, so that what is checked after reopening differs from the default entry.
    QTest::keyClick(box, Qt::Key_Down);
    QTest::mouseClick(form_->CloseButton, Qt::LeftButton);
    QVERIFY(!form_->isVisible());
    Open(TResultsForm::pgStatistics);
    QCOMPARE(page->GeneratorBox->currentText(), QStringLiteral("Philox"));
    QCOMPARE(M().study.generator, RandomGenerator::Philox);
    // Leaves the random source in its start state at the end of the test.
    ResetRandomSource();
}

// Supplies main() with a QApplication and runs the slots of the class. The generated moc file is
// included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(ExperimentsFormTest)
#include "experiments_form_test.moc"
