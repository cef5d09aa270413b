// Independent replications in the experiment window: the fields of the page "Статистическая
// обработка" are checked as the planning page's are and kept with the model; a study of the
// examples shows what the study layer gives and what smo-run prints, number for number; an
// interrupted study keeps the replications that completed; a factor experiment with
// replications draws each response between the bounds of its confidence band; and a study
// leaves the program's own random state as it was.
#include "analysis/application_data.h"
#include "analysis/queueing_theory.h"
#include "engine/queuing_system.h"
#include "files/model_file.h"
#include "gui/common/dlaw_form.h"
#include "gui/editor/main_form.h"
#include "gui/experiment/dependencies_page.h"
#include "gui/experiment/distributions_page.h"
#include "gui/experiment/experiments_form.h"
#include "gui/experiment/indicators_page.h"
#include "gui/experiment/run_progress_form.h"
#include "gui/experiment/statistics_page.h"
#include "gui/experiment/table_form.h"
#include "gui/experiment/theory_form.h"
#include "recording_prompts.h"
#include "stat/random_stat.h"
#include "stream/text_codec.h"
#include "study/replications.h"
#include "study/theory_replications.h"
#include "study/warmup_search.h"
#include "type_text.h"

#include <QApplication>
#include <QAreaSeries>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include <cmath>
#include <memory>

namespace {

// Caption expected on the warning windows of this page: the tests compare it with the caption
// recorded for a refused field and for a run refused by the warm-up search.
const QString kWarning = QStringLiteral("Предупреждение");

// The directory macro is a string literal that the compiler joins with the slash, so the path is
// absolute or relative just as the build defines it. The name goes in without its extension:
// Example("mm1") ends in "/mm1.qsf".
QString Example(const char* name) {
    return QStringLiteral(EXAMPLES_DIR "/") + QString::fromLatin1(name) + QStringLiteral(".qsf");
}

QString Text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// The value is narrowed to float before it becomes text. The texts compared here come from the
// windows and from JSON doubles alike, and a last digit could differ if one side were formatted
// from the double and the other from the float.
QString Format(double x) {
    return Text(FormatValue(float(x)));
}

// The unit is put after both numbers, so a share with mean 25 and half-width 1.5 becomes "25% ±
// 1.5%", while a plain value with no unit reads "25 ± 1.5".
QString MeanAndHalfWidth(const SampleSummary& s, const QString& unit = QString()) {
    return Format(s.mean) + unit + QStringLiteral(" ± ") + Format(s.halfWidth) + unit;
}

// smo-run with the arguments; its standard output, and the exit status 0 checked.
QByteArray SmoRun(const QStringList& arguments) {
    // An empty result stands for failure, whether the program ran past two minutes or ended with a
    // nonzero status, and its error output then goes to the test log. Callers therefore check that
    // the bytes are not empty before comparing them.
    QProcess process;
    process.start(QStringLiteral(SMO_RUN_PATH), arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        qWarning() << "smo-run" << arguments << process.readAllStandardError();
        return {};
    }
    return process.readAllStandardOutput();
}

std::vector<uint8_t> FileBytes(const QString& path) {
    std::vector<uint8_t> bytes;
    ReadModelFileBytes(QFile::encodeName(path).toStdString(), bytes);
    return bytes;
}

// The model of the file run alone on stream r, as replication r runs it.
std::unique_ptr<CQueuingSystem> RunAlone(const std::vector<uint8_t>& bytes, uint64_t stream,
                                         const RunSettings& settings = {}) {
    // The stream is selected before objects are placed and before the run, so no draw depends on
    // where the random source stood earlier. This moves the source of the calling thread: a test
    // that compares a single run of the window with this one must let the window run first. The
    // second model that ReadModelBytes fills is dropped on return.
    std::unique_ptr<CQueuingSystem> model;
    std::unique_ptr<CQueuingSystem> copy;
    ReadModelBytes(bytes.data(), bytes.size(), model, copy);
    SetRandomStream(stream, kDefaultStreamLength);
    PlaceUnplacedObjects(*model);
    ApplyRunSettings(settings, *model);
    RunInARow(settings, *model);
    return model;
}

// A value box of the Indicators page: what it shows of which indicator.
enum class Shown { Count, Value, Percent };
// One row ties a box of the page to the model's indicator behind it. The group decides which
// drop-down lists select the object and the request type for the box.
struct IndicatorBox {
    // Passed to the page's ValueBox, which finds the field by it.
    const char* name;
    int group; // 0 the model, 1 a channel, 2 a queue, 3 a dispose
    // Read for the Count and Value kinds. A Percent box is computed from arrivals whatever stands
    // here.
    IndicatorCode code;
    Shown shown;
};

// Four boxes belong to the model, six to a channel, nine to a queue and five to a dispose, 24 in
// all. The check on the number of comparisons in the study test rests on this total, so a row
// added here means changing that bound as well.
const IndicatorBox kBoxes[] = {
    {"Edit3", 0, icArrivals, Shown::Count},        {"Edit2", 0, icMaxInSystem, Shown::Count},
    {"Edit32", 0, icThroughput, Shown::Value},     {"Edit1", 0, icMeanInSystem, Shown::Value},
    {"Edit7", 1, icArrivals, Shown::Count},        {"Edit4", 1, icMeanIdleTime, Shown::Value},
    {"Edit5", 1, icMaxIdleTime, Shown::Value},     {"Edit37", 1, icArrivals, Shown::Percent},
    {"Edit8", 1, icMeanServiceTime, Shown::Value}, {"Edit6", 1, icUtilisation, Shown::Value},
    {"Edit11", 2, icArrivals, Shown::Count},       {"Edit9", 2, icMeanQueueLength, Shown::Value},
    {"Edit10", 2, icMaxQueueLength, Shown::Count}, {"Edit21", 2, icArrivals, Shown::Percent},
    {"Edit12", 2, icMeanWaitTime, Shown::Value},   {"Edit13", 2, icMaxWaitTime, Shown::Value},
    {"Edit23", 2, icZeroWaitCount, Shown::Count},  {"Edit20", 2, icMeanWaitOfWaiters, Shown::Value},
    {"Edit14", 2, icRefusalShare, Shown::Value},   {"Edit18", 3, icArrivals, Shown::Count},
    {"Edit15", 3, icMeanLifeTime, Shown::Value},   {"Edit17", 3, icMaxLifeTime, Shown::Value},
    {"Edit19", 3, icArrivals, Shown::Percent},     {"Edit16", 3, icMinLifeTime, Shown::Value},
};

// What one run shows in a box, as the page computes it from the model.
double BoxValue(const CQueuingSystem& m, const IndicatorBox& box, uint8_t object, uint8_t type) {
    // Count reads an integer indicator and Value a floating one, and the two have separate
    // accessors in the model. A row of the table with the wrong kind would therefore ask the wrong
    // accessor for its code.
    switch (box.shown) {
    case Shown::Count:
        return double(m.IntIndicator(box.code, object, type));
    case Shown::Value:
        return double(m.FloatIndicator(box.code, object, type));
    case Shown::Percent: {
        // With kNone for the object the arrivals are those of the whole model, still limited to
        // the chosen type. For 120 arrivals of a type, 30 of them at the object, the result is 30
        // / 120 * 100 = 25. With no arrivals of the type the share is 0 instead of a division by
        // zero. The arithmetic stays in float so that the rounding is the page's.
        const uint32_t total = m.IntIndicator(icArrivals, kNone, type);
        const uint32_t part = m.IntIndicator(icArrivals, object, type);
        return total == 0 ? 0.0 : double(float(part) / float(total) * 100.0f);
    }
    }
    // Every kind has returned by now; the line gives the function a value on the path the compiler
    // sees after the switch.
    return 0.0;
}

// As the user picks an entry of a drop-down list.
void Choose(QComboBox* box, int i) {
    // Setting the index from code does not emit activated, which Qt keeps for a choice made by the
    // user. The signal is emitted by hand so that a slot connected to it runs, even when the entry
    // was already the current one.
    box->setCurrentIndex(i);
    emit box->activated(i);
}

// Types into a field and leaves it by a click on another; the check's message is expected when
// refused is set.
void TypeAndLeave(RecordingPrompts& prompts, QLineEdit* field, const QString& text, QWidget* next,
                  bool refused) {
    // Selecting the old text first lets the typed text replace it rather than join it. The value
    // is checked when the field loses focus, so the click on the other widget is what triggers the
    // check. The expected message has to be announced before that click, because the answer is
    // needed while the click is still being handled.
    field->setFocus();
    field->selectAll();
    TypeText(field, text);
    if (refused) {
        prompts.ExpectMessage(mbOk);
    }
    QTest::mouseClick(next, Qt::LeftButton);
}

} // namespace

// Fixture for the experiment window. QtTest calls init before and cleanup after each test
// function, and for a function with data, around each of its rows, so every row starts with new
// windows, an empty record of prompts and the random source at its start. A slot whose name ends
// in _data supplies the rows for the test of the same name. Tests act through the fields and
// buttons, then compare the window with the study layer called directly and with smo-run.
class ReplicationsWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void FieldsAreCheckedAsThePlanningPagesAre_data();
    void FieldsAreCheckedAsThePlanningPagesAre();
    void SettingsAreKeptWithTheModelFile();
    void AStudyShowsWhatTheStudyLayerAndSmoRunGive_data();
    void AStudyShowsWhatTheStudyLayerAndSmoRunGive();
    void AStudyLeavesTheRandomStateOfSingleRunsAlone();
    void AnInterruptedStudyShowsTheReplicationsThatCompleted();
    void AStudyStoppedBeforeAnyCompletedKeepsTheResultsBefore();
    void AFactorStudyDrawsEachResponseInItsBand();
    void TheWarmUpHoldsForSingleRunsAndReplications();
    void TheAutomaticWarmUpIsFoundAsSmoRunFindsIt();
    void ARunTooShortForTheWarmUpSearchIsRefused_data();
    void ARunTooShortForTheWarmUpSearchIsRefused();
    void TheGeneratorAndDoubleTimeHoldForReplications_data();
    void TheGeneratorAndDoubleTimeHoldForReplications();

private:
    // Asked for at each use instead of being kept in the fixture, since Wire replaces the main
    // window that owns the model.
    CQueuingSystem& M() { return main_->Model(); }
    void Wire();
    void Open(int page);
    // Through the page's fields, as the user sets them.
    void SetReplications(int count);
    // The theory window after a study against smo-run --theory with as many replications.
    void CompareTheory(const QString& path, int replications);

    // Declared before main_, hence destroyed after it: the windows are built with a reference to
    // this object and must not outlive it.
    RecordingPrompts prompts_;
    std::unique_ptr<TMainForm> main_;
    // The three pointers below own nothing. The windows are children of main_ and go with it, so
    // the pointers are valid from one Wire to the next reset of main_.
    TResultsForm* form_ = nullptr;
    TTableForm* table_ = nullptr;
    TStatisticsPage* page_ = nullptr;
};

void ReplicationsWindowTest::init() {
    // Puts the random source at its start, so the first single run of each test draws from stream
    // 0. The comparisons with RunAlone on stream 0 depend on it.
    ResetRandomSource();
    prompts_.Clear();
    Wire();
}

void ReplicationsWindowTest::Wire() {
    // Builds the windows in the order they need each other: the results window takes the law
    // window, and the dependencies page takes the results window. A second call within a test
    // constructs the new main window first and then destroys the old one with its children, after
    // which all three raw pointers are set anew.
    main_ = std::make_unique<TMainForm>(prompts_);
    auto* law = new TDLawForm(prompts_, main_.get());
    form_ = new TResultsForm(prompts_, *main_, law, main_.get());
    form_->SetDependenciesPage(new TDependenciesPage(*form_));
    table_ = new TTableForm(prompts_, main_.get());
    form_->SetTableWindow(table_);
    page_ = form_->StatisticsPage;
}

void ReplicationsWindowTest::cleanup() {
    // A test that stopped at a failed check may leave the window open, so it is closed here first.
    // The prompts are examined afterwards, which makes a message or dialog that no test announced
    // fail the test even when its own checks passed.
    if (form_->isVisible()) {
        form_->done(QDialog::Rejected);
    }
    QVERIFY2(!prompts_.Unexpected(), qPrintable(prompts_.UnexpectedText()));
    main_.reset();
}

void ReplicationsWindowTest::Open(int page) {
    form_->show();
    // The fields are checked on losing focus, and focus moves between widgets in the window that
    // is active. Waiting for activation keeps the first click from arriving too early.
    QApplication::setActiveWindow(form_);
    QVERIFY(QTest::qWaitForWindowActive(form_));
    form_->PageControl->setCurrentIndex(page);
}

void ReplicationsWindowTest::SetReplications(int count) {
    // The window is left on the statistics page, where the Run button is hidden. A test that wants
    // to run next has to switch to the page of indicators or of dependencies itself.
    form_->PageControl->setCurrentIndex(TResultsForm::pgStatistics);
    TypeAndLeave(prompts_, page_->ReplicationsEdit, QString::number(count), page_->ConfidenceEdit,
                 false);
    // Confirms that leaving the field stored the count in the model, so a later mismatch in a
    // study is not mistaken for a setting that never arrived.
    QCOMPARE(M().study.replications, uint32_t(count));
}

// Each row names a field by its object name, the text typed and the message expected. An empty
// message means that the value must be accepted.
void ReplicationsWindowTest::FieldsAreCheckedAsThePlanningPagesAre_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    // The endings start with the closing quotation mark, because the message is put together as
    // the opening words, the text as typed and then the ending. For "33" this gives the words, 33
    // in quotation marks, and the sentence about a whole number from 1 to 32.
    const QString fraction =
        QStringLiteral("\".\nПравильным значением является число больше 0 и меньше 1.");
    const QString replications =
        QStringLiteral("\".\nПравильным значением является целое число от 1 до 32.");
    const QString positive =
        QStringLiteral("Правильным значением является любое положительное число.");
    const QString wrong = QStringLiteral("Введено некорректное значение \"");
    QTest::newRow("replications 8") << "ReplicationsEdit"
                                    << "8" << QString();
    // Spaces around a number are accepted; this is the upper bound of the range as well.
    QTest::newRow("replications 32") << "ReplicationsEdit"
                                     << " 32 " << QString();
    // 0 and 33 lie just outside the range on either side. The others are a negative number, a
    // fraction, a word and a blank, and the message repeats each of them exactly as typed, the
    // blank included.
    for (const char* typed : {"0", "33", "-2", "2.5", "восемь", " "}) {
        QTest::newRow(qPrintable(QStringLiteral("replications \"%1\"").arg(typed)))
            << "ReplicationsEdit" << typed << wrong + QString::fromUtf8(typed) + replications;
    }
    QTest::newRow("confidence 0.99") << "ConfidenceEdit"
                                     << "0.99" << QString();
    // Both ends of the interval are excluded, a percentage such as 95 is not taken for 0.95, and a
    // decimal comma is refused.
    for (const char* typed : {"1", "0", "95", "0,95", "-0.5"}) {
        QTest::newRow(qPrintable(QStringLiteral("confidence \"%1\"").arg(typed)))
            << "ConfidenceEdit" << typed << wrong + QString::fromUtf8(typed) + fraction;
    }
    QTest::newRow("precision 0.02") << "PrecisionEdit"
                                    << "0.02" << QString();
    QTest::newRow("precision 1") << "PrecisionEdit"
                                 << "1" << wrong + "1" + fraction;
    QTest::newRow("warm-up 250") << "WarmupEdit"
                                 << "250" << QString();
    // The sentence about a positive number has no closing quotation mark of its own, unlike the
    // two endings above, so the row supplies it after the x.
    QTest::newRow("warm-up x") << "WarmupEdit"
                               << "x" << wrong + "x\".\n" + positive;
    // A number that is well formed but not positive gets a different message, one that does not
    // repeat the typed value.
    QTest::newRow("warm-up 0") << "WarmupEdit"
                               << "0"
                               << QStringLiteral("Введено некорректное значение.\n") + positive;
}

void ReplicationsWindowTest::FieldsAreCheckedAsThePlanningPagesAre() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    Open(TResultsForm::pgStatistics);
    // Bottom buttons as on the planning page: Close alone.
    QVERIFY(!form_->RunButton->isVisible());
    QVERIFY(form_->CloseButton->isVisible());
    // A fresh model has the single run: the settings of replications wait for a count.
    QCOMPARE(page_->ReplicationsEdit->text(), QStringLiteral("1"));
    QCOMPARE(page_->ConfidenceEdit->text(), QStringLiteral("0.95"));
    QVERIFY(!page_->ConfidenceEdit->isEnabled());
    QVERIFY(!page_->PrecisionCheck->isEnabled());
    QVERIFY(page_->NoWarmupButton->isChecked());
    QVERIFY(!page_->WarmupEdit->isEnabled());
    // With a count of 1 the confidence and precision fields are disabled and could not take the
    // typing. Four replications open them.
    if (field != QStringLiteral("ReplicationsEdit")) {
        SetReplications(4);
    }
    if (field == QStringLiteral("PrecisionEdit")) {
        // Ticking the box stores the default relative precision of 0.05 at once, before anything
        // is typed.
        QTest::mouseClick(page_->PrecisionCheck, Qt::LeftButton);
        QCOMPARE(M().study.precision, std::optional<double>(0.05));
    }
    if (field == QStringLiteral("WarmupEdit")) {
        // Without a point QTest clicks the centre of a widget. The point (4, 10) is near the left
        // edge instead, where a radio button has its round mark. Choosing the button stores the
        // default warm-up of 1000 and opens the field.
        QTest::mouseClick(page_->WarmupButton, Qt::LeftButton, {}, QPoint(4, 10));
        QVERIFY(page_->WarmupEdit->isEnabled());
        QCOMPARE(M().study.warmup, std::optional<float>(1000.0f));
    }
    // Taken after the preparation above, so it already holds the four replications and the
    // defaults set by the clicks. Whatever differs from it later was caused by the one field under
    // test.
    const StudySettings before = M().study;
    // The rows hold names as text, so the field is looked up among the page's children by object
    // name. A misspelt name is reported here instead of crashing in the typing.
    auto* edit = page_->findChild<QLineEdit*>(field);
    QVERIFY(edit != nullptr);
    TypeAndLeave(prompts_, edit, typed, page_->PrecisionList, !message.isEmpty());
    if (!message.isEmpty()) {
        QCOMPARE(prompts_.MessageTexts(), QStringList{message});
        QCOMPARE(prompts_.Calls().front().caption, kWarning);
        // The value refused keeps the focus and changes nothing.
        QCOMPARE(QApplication::focusWidget(), edit);
        QVERIFY(M().study == before);
        return;
    }
    QVERIFY(prompts_.Calls().empty());
    // Starting from the copy and changing one member makes the last comparison cover the whole
    // structure: the accepted value has to be stored and nothing else may move.
    StudySettings expected = before;
    if (field == QStringLiteral("ReplicationsEdit")) {
        expected.replications = uint32_t(typed.trimmed().toInt());
        // Now the settings of replications are open.
        QVERIFY(page_->ConfidenceEdit->isEnabled());
        QVERIFY(page_->PrecisionCheck->isEnabled());
    } else if (field == QStringLiteral("ConfidenceEdit")) {
        expected.confidence = 0.99;
    } else if (field == QStringLiteral("PrecisionEdit")) {
        expected.precision = 0.02;
    } else {
        expected.warmup = 250.0f;
    }
    QVERIFY(M().study == expected);
}

// The settings go into the model file after its end and come back when it is opened; the
// indicators chosen by names survive the list being built again.
void ReplicationsWindowTest::SettingsAreKeptWithTheModelFile() {
    QVERIFY(main_->OpenFile(Example("mm1")));
    Open(TResultsForm::pgStatistics);
    SetReplications(12);
    TypeAndLeave(prompts_, page_->ConfidenceEdit, QStringLiteral("0.9"), page_->PrecisionEdit,
                 false);
    // The precision keeps its default of 0.05 here, which the test expects in the model now and in
    // the field after the file is opened again.
    QTest::mouseClick(page_->PrecisionCheck, Qt::LeftButton);
    QTest::mouseClick(page_->WarmupButton, Qt::LeftButton, {}, QPoint(4, 10));
    TypeAndLeave(prompts_, page_->WarmupEdit, QStringLiteral("300"), page_->ReplicationsEdit,
                 false);
    // "Среднее время ожидания (Очередь)" and "Коэффициент загрузки (Прибор)" as targets.
    QStringList checked;
    // The targets are found by their text and not by position, as the order of the list follows
    // the model's objects. The texts are collected in list order, which is also the order in which
    // they are read back later.
    for (int i = 0; i < page_->PrecisionList->count(); ++i) {
        QListWidgetItem* item = page_->PrecisionList->item(i);
        if (item->text() == QStringLiteral("Среднее время ожидания (Очередь)") ||
            item->text() == QStringLiteral("Коэффициент загрузки (Прибор)")) {
            item->setCheckState(Qt::Checked);
            checked << item->text();
        }
    }
    // Both indicators must really be in the list; otherwise the later comparison could succeed on
    // two empty lists.
    QCOMPARE(checked.size(), 2);
    Choose(page_->ChartBox, page_->ChartBox->findText(QStringLiteral("Среднее время ожидания "
                                                                     "(Очередь)")));
    // One press of the Down key moves the list from the first generator to the next one, Philox,
    // and notifies the page as a user's choice does.
    page_->GeneratorBox->setFocus();
    QTest::keyClick(page_->GeneratorBox, Qt::Key_Down);
    QTest::mouseClick(page_->DoubleTimeCheck, Qt::LeftButton);
    // A copy, not a reference, because the model in the main window is about to be replaced by a
    // new one and then by the saved one.
    const StudySettings set = M().study;
    QCOMPARE(set.generator, RandomGenerator::Philox);
    QVERIFY(set.doubleTime);
    QCOMPARE(set.replications, 12u);
    QCOMPARE(set.confidence, 0.9);
    QCOMPARE(set.precision, std::optional<double>(0.05));
    QCOMPARE(set.warmup, std::optional<float>(300.0f));
    QCOMPARE(set.precisionFor.size(), size_t(2));
    QVERIFY(set.chart == (StudyIndicator{"Очередь", icMeanWaitTime, ""}));
    form_->done(QDialog::Rejected);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.qsf"));
    QVERIFY(main_->SaveModel(path));
    // The file is the plain model file followed by the settings' record.
    const std::vector<uint8_t> saved = FileBytes(path);
    const std::vector<uint8_t> plain = FileBytes(Example("mm1"));
    QVERIFY(saved.size() > plain.size());

    // A new model has default settings. Checking this first proves that the settings found after
    // opening come from the file and were not left over in memory.
    main_->NewModel(false);
    QVERIFY(M().study == StudySettings{});
    QVERIFY(main_->OpenFile(path));
    QVERIFY(M().study == set);
    // Showing the page again has to fill the fields from the opened model, so the texts are
    // checked as well as the structure.
    Open(TResultsForm::pgStatistics);
    QCOMPARE(page_->ReplicationsEdit->text(), QStringLiteral("12"));
    QCOMPARE(page_->ConfidenceEdit->text(), QStringLiteral("0.9"));
    QVERIFY(page_->PrecisionCheck->isChecked());
    QCOMPARE(page_->PrecisionEdit->text(), QStringLiteral("0.05"));
    QVERIFY(page_->WarmupButton->isChecked());
    QCOMPARE(page_->WarmupEdit->text(), QStringLiteral("300"));
    QCOMPARE(page_->ChartBox->currentText(), QStringLiteral("Среднее время ожидания (Очередь)"));
    QCOMPARE(page_->GeneratorBox->currentText(), QStringLiteral("Philox"));
    QVERIFY(page_->DoubleTimeCheck->isChecked());
    QStringList nowChecked;
    for (int i = 0; i < page_->PrecisionList->count(); ++i) {
        if (page_->PrecisionList->item(i)->checkState() == Qt::Checked) {
            nowChecked << page_->PrecisionList->item(i)->text();
        }
    }
    QCOMPARE(nowChecked, checked);

    // Back to the single run and no warm-up: the file is again the plain one, byte for byte.
    SetReplications(1);
    QTest::mouseClick(page_->NoWarmupButton, Qt::LeftButton, {}, QPoint(4, 10));
    page_->PrecisionList->item(0)->setCheckState(Qt::Unchecked);
    // Clears each target in the list, since a single one left in the settings would make them
    // differ from the defaults and add a record to the file.
    for (int i = 0; i < page_->PrecisionList->count(); ++i) {
        page_->PrecisionList->item(i)->setCheckState(Qt::Unchecked);
    }
    // The mean number of requests in the system is the default indicator of the chart, so choosing
    // it brings that setting back to its initial value.
    Choose(page_->ChartBox, page_->ChartBox->findText(QStringLiteral("Среднее число заявок в "
                                                                     "системе (СМО)")));
    page_->GeneratorBox->setFocus();
    QTest::keyClick(page_->GeneratorBox, Qt::Key_Up);
    QTest::mouseClick(page_->DoubleTimeCheck, Qt::LeftButton);
    form_->done(QDialog::Rejected);
    // With the count back at 1 the fields of precision and confidence are disabled, so these two
    // are restored directly in the model. Only when all the settings equal the defaults does the
    // saved file have to match the original bytes.
    M().study.precision.reset();
    M().study.confidence = 0.95;
    QVERIFY(M().study == StudySettings{});
    const QString again = dir.filePath(QStringLiteral("plain.qsf"));
    QVERIFY(main_->SaveModel(again));
    QVERIFY(FileBytes(again) == plain);
}

// The last column tells whether the example is also compared with queueing theory.
void ReplicationsWindowTest::AStudyShowsWhatTheStudyLayerAndSmoRunGive_data() {
    QTest::addColumn<QString>("example");
    QTest::addColumn<int>("replications");
    QTest::addColumn<bool>("theory");
    QTest::newRow("mm1, 8 replications") << "mm1" << 8 << true;
    // Several request types, queues by type, a transforming channel; theory has no part of it.
    QTest::newRow("priorities, 5 replications") << "priorities" << 5 << false;
}

void ReplicationsWindowTest::AStudyShowsWhatTheStudyLayerAndSmoRunGive() {
    QFETCH(QString, example);
    QFETCH(int, replications);
    QFETCH(bool, theory);
    const QString path = Example(example.toLatin1().constData());
    QVERIFY(main_->OpenFile(path));
    Open(TResultsForm::pgStatistics);
    SetReplications(replications);
    // Three jobs can finish their replications in a different order from the one they were started
    // in. The checks below still demand the streams and values in the order the study layer gives
    // them.
    form_->studyJobs = 3;
    form_->PageControl->setCurrentIndex(TResultsForm::pgIndicators);
    // The examples' model time stays fine enough for their results: no warning.
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    QCOMPARE(prompts_.MessageTexts().size(), 0);

    // The study layer's own result for the file's bytes.
    ReplicationPlan plan;
    plan.modelBytes = FileBytes(path);
    plan.count = uint32_t(replications);
    // The reference is computed from the bytes of the file on disk, through the same function a
    // program without windows would call. The settings typed on the page are given again in the
    // plan: the count here, and the confidence by its default.
    const ReplicationResult expected = RunReplications(plan);
    QCOMPARE(expected.end, ReplicationEnd::Completed);
    const ReplicationResult* shown = form_->Replications();
    QVERIFY(shown != nullptr);
    QCOMPARE(shown->streams, expected.streams);
    QCOMPARE(shown->series.size(), expected.series.size());
    for (size_t k = 0; k < expected.series.size(); ++k) {
        // The vectors of values are compared element by element for exact equality, so the
        // window's study has to give the same doubles. The half-widths are single doubles, which
        // QCOMPARE compares with a tiny relative tolerance.
        QCOMPARE(shown->series[k].values, expected.series[k].values);
        QCOMPARE(shown->series[k].summary.halfWidth, expected.series[k].summary.halfWidth);
    }

    // Every value box for every choice of the lists: the mean ± half-width of what each
    // replication, run alone on its stream, shows in that box.
    std::vector<std::unique_ptr<CQueuingSystem>> alone;
    // The streams are numbered from 0, one for each replication. All the finished models are kept,
    // because each choice in the lists below reads another object or type from every one of them.
    for (int r = 0; r < replications; ++r) {
        alone.push_back(RunAlone(plan.modelBytes, uint64_t(r)));
    }
    TIndicatorsPage* page = form_->IndicatorsPage;
    const CQueuingSystem& model = M();
    int compared = 0;
    // Called after the lists have been set. For each box of the group it takes one value from each
    // separate run, summarises them and compares the text and the tooltip, so the window's
    // averaging is checked against values that never passed through it.
    const auto compareGroup = [&](int group, uint8_t object, uint8_t type) {
        for (const IndicatorBox& box : kBoxes) {
            if (box.group != group) {
                continue;
            }
            std::vector<double> values;
            for (const auto& m : alone) {
                values.push_back(BoxValue(*m, box, object, type));
            }
            // The confidence is written out because the test leaves the page's field at its
            // default of 0.95. A different setting on the page would need the same number here.
            const SampleSummary s = Summarize(values, 0.95);
            const QString unit = box.shown == Shown::Percent ? QStringLiteral("%") : QString();
            QLineEdit* value = page->ValueBox(box.name);
            QCOMPARE(value->text(), MeanAndHalfWidth(s, unit));
            // The tooltip has the rest: deviation, extremes, count.
            QVERIFY2(value->toolTip().contains(QStringLiteral("Стандартное отклонение: ") +
                                               Format(s.sd) + unit),
                     qPrintable(value->toolTip()));
            QVERIFY(value->toolTip().contains(QStringLiteral("Наименьшее: ") + Format(s.min) +
                                              unit + QStringLiteral(", наибольшее: ") +
                                              Format(s.max) + unit));
            QVERIFY(
                value->toolTip().contains(QStringLiteral("Число прогонов: %1").arg(replications)));
            ++compared;
        }
    };
    // The first entry of the list stands for all types together, and an empty list has index -1,
    // so both give kNone. Other entries are turned into the model's type index by name.
    const auto typeOf = [&](QComboBox* list) {
        return list->currentIndex() <= 0
                   ? kNone
                   : model.RequestTypeIndex(list->currentText().toStdString());
    };
    for (int t = 0; t < page->ComboBox1->count(); ++t) {
        Choose(page->ComboBox1, t);
        compareGroup(0, kNone, typeOf(page->ComboBox1));
    }
    for (int c = 0; c < page->ComboBox2->count(); ++c) {
        Choose(page->ComboBox2, c);
        // The channel boxes have no list of request types, so they are compared for all types
        // together.
        compareGroup(1, model.ObjectIndex(page->ComboBox2->currentText().toStdString()), kNone);
    }
    for (int q = 0; q < page->ComboBox3->count(); ++q) {
        Choose(page->ComboBox3, q);
        // Queues and types are combined: two queues with a list of three entries are compared six
        // times. The number of entries is read again for each queue.
        for (int t = 0; t < page->ComboBox4->count(); ++t) {
            Choose(page->ComboBox4, t);
            compareGroup(2, model.ObjectIndex(page->ComboBox3->currentText().toStdString()),
                         typeOf(page->ComboBox4));
        }
    }
    for (int d = 0; d < page->ComboBox5->count(); ++d) {
        Choose(page->ComboBox5, d);
        for (int t = 0; t < page->ComboBox6->count(); ++t) {
            Choose(page->ComboBox6, t);
            compareGroup(3, model.ObjectIndex(page->ComboBox5->currentText().toStdString()),
                         typeOf(page->ComboBox6));
        }
    }
    // One choice for every group gives 24 comparisons, the number of boxes. More than that proves
    // that at least one list offered a further choice and that the loops really went through it.
    QVERIFY(compared > 24);

    // The line under the pages tells what is shown, histograms included.
    QVERIFY(form_->RunEndLabel->isVisible());
    QCOMPARE(form_->RunEndLabel->text(),
             QStringLiteral("Средние по %1 прогонам ± полуширина доверительного интервала "
                            "(вероятность 0.95); гистограммы — первого прогона.")
                 .arg(replications));
    // The histograms are those of replication 0.
    const CQueuingSystem* copy = main_->ExperimentCopy();
    // The copy must be a model of its own and not the edited one, since the histograms shown
    // belong to the first replication, whatever happens to the model afterwards.
    QVERIFY(copy != nullptr && !main_->ExperimentCopyShared());
    // Equal report values for every line of the layout identify the copy as the run on stream 0,
    // without comparing the histograms themselves.
    QCOMPARE(ReportValues(*copy, expected.layout), ReportValues(*alone[0], expected.layout));

    // Copy and Save carry the summary smo-run prints, byte for byte.
    const QByteArray printed =
        SmoRun({path, QStringLiteral("--replications"), QString::number(replications)});
    QVERIFY(!printed.isEmpty());
    QTest::mouseClick(form_->CopyButton, Qt::LeftButton);
    // The clipboard holds Unicode text, so the program's UTF-8 output is decoded before the
    // comparison and its line ends stay as they are.
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8(printed));
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("summary.txt"));
    // The answer to the file dialog is prepared before the click that asks for it.
    prompts_.ExpectSaveFile(saved);
    QTest::mouseClick(form_->SaveResultsButton, Qt::LeftButton);
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A saved file differs from the clipboard in form but not in content: line ends become CR LF
    // and the text is in the Windows-1251 encoding. The same two steps are applied to the printed
    // output, and the bytes are then compared as they stand.
    const std::string bytes = Utf8ToCp1251(ToCrLf(printed.toStdString()));
    QCOMPARE(file.readAll(), QByteArray(bytes.data(), qsizetype(bytes.size())));

    // The theory window shows each mean with its interval and whether theory lies inside, as
    // smo-run --theory does with the same replications.
    // "Показать таблицу" gives every line of the report with the rest of its summary.
    QVERIFY(form_->ShowTableButton->isVisible());
    std::vector<QStringList> tableRows;
    // The function runs while the table window is open, and the rows are copied out so that they
    // can be compared after it has closed. The cast of a reference throws if a different window
    // was opened.
    prompts_.ExpectDialog([&tableRows](QDialog& dialog) {
        auto& window = dynamic_cast<TTableForm&>(dialog);
        QCOMPARE(window.windowTitle(), QStringLiteral("Таблица показателей"));
        tableRows = window.Table().rows;
    });
    QTest::mouseClick(form_->ShowTableButton, Qt::LeftButton);
    // One row of headings and one row for each line of the report. The size is checked first,
    // because the loop below indexes the rows by the series, shifted by one.
    QCOMPARE(tableRows.size(), expected.series.size() + 1);
    QCOMPARE(tableRows.front(),
             (QStringList{QStringLiteral("Показатель"), QStringLiteral("Среднее"),
                          QStringLiteral("Полуширина"), QStringLiteral("Ст. откл."),
                          QStringLiteral("Минимум"), QStringLiteral("Максимум"),
                          QStringLiteral("Прогонов")}));
    for (size_t k = 0; k < expected.series.size(); ++k) {
        const SampleSummary& s = expected.series[k].summary;
        QCOMPARE(tableRows[k + 1],
                 (QStringList{Text(ReportLineLabel(expected.model, expected.series[k].line)),
                              Format(s.mean), Format(s.halfWidth), Format(s.sd), Format(s.min),
                              Format(s.max), QString::number(replications)}));
    }

    if (theory) {
        CompareTheory(path, replications);
    }

    // After leaving the window and coming back, the intervals are still there.
    form_->done(QDialog::Rejected);
    Open(TResultsForm::pgIndicators);
    QCOMPARE(page->ValueBox("Edit1")->text().contains(QStringLiteral(" ± ")), true);
    QVERIFY(form_->RunEndLabel->text().startsWith(QStringLiteral("Средние по ")));
}

void ReplicationsWindowTest::CompareTheory(const QString& path, int replications) {
    // The program writes the comparison as JSON, whose numbers are turned here into the texts the
    // window should show. Both sides thus go through the same formatting before they are compared.
    const QByteArray theory =
        SmoRun({path, QStringLiteral("--replications"), QString::number(replications),
                QStringLiteral("--theory"), QStringLiteral("--json")});
    QVERIFY(!theory.isEmpty());
    std::vector<QStringList> printedRows;
    // A missing key gives an empty object and not an error, so an output without this part ends up
    // as an empty list of rows, which the check further down refuses.
    const QJsonObject comparison = QJsonDocument::fromJson(theory).object()["theory"].toObject();
    const auto takeRows = [&](const QJsonArray& rows) {
        for (const QJsonValue& value : rows) {
            const QJsonObject row = value.toObject();
            // A value that smo-run could not give is not a number in the JSON, and the window
            // shows a dash in its place.
            const auto number = [](const QJsonValue& v) {
                return v.isDouble() ? Format(v.toDouble()) : QStringLiteral("—");
            };
            printedRows.push_back(
                {row["object"].toString(), row["indicator"].toString(), number(row["simulated"]),
                 Format(row["theory"].toDouble()),
                 row["relative"].isDouble() ? Format(100.0 * row["relative"].toDouble())
                                            : QStringLiteral("—"),
                 number(row["halfWidth"]),
                 row.contains("theoryInside")
                     ? (row["theoryInside"].toBool() ? QStringLiteral("да") : QStringLiteral("нет"))
                     : QStringLiteral("—")});
        }
    };
    // The stations come before the rows of the whole model, in the same order as the blocks of the
    // window. The final comparison is of whole lists, so the order counts.
    for (const QJsonValue& station : comparison["stations"].toArray()) {
        takeRows(station.toObject()["rows"].toArray());
    }
    takeRows(comparison["model"].toArray());
    QVERIFY(!printedRows.empty());
    TTheoryForm theoryWindow(prompts_, *main_);
    std::vector<QStringList> windowRows;
    prompts_.ExpectDialog([&windowRows](QDialog& dialog) {
        auto& window = dynamic_cast<TTheoryForm&>(dialog);
        QVERIFY(window.LabelName->text().startsWith(QStringLiteral("Средние по ")));
        for (const QStringList& row : window.Rows()) {
            // The blocks' title rows have no indicator.
            if (!row[1].isEmpty()) {
                windowRows.push_back(row);
            }
        }
    });
    // Opens the window, during which the function given above collects the rows.
    theoryWindow.Execute();
    QCOMPARE(windowRows.front(),
             (QStringList{QStringLiteral("Объект"), QStringLiteral("Показатель"),
                          QStringLiteral("Моделирование"), QStringLiteral("Теория"),
                          QStringLiteral("Отклонение, %"), QStringLiteral("Полуширина"),
                          QStringLiteral("Теория в интервале")}));
    // The headings have been checked on their own and are removed, so that the remaining rows
    // stand one to one against those of the JSON.
    windowRows.erase(windowRows.begin());
    QCOMPARE(windowRows, printedRows);
}

// Replications run in threads of their own: the single run that follows a study is the one that
// would have followed without it.
void ReplicationsWindowTest::AStudyLeavesTheRandomStateOfSingleRunsAlone() {
    const QString path = Example("mm1");
    QVERIFY(main_->OpenFile(path));
    // A short run is enough here, as what matters is which random numbers it draws and not how
    // exact its results are.
    M().arrivalLimit = 5000;
    Open(TResultsForm::pgIndicators);
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    const std::string firstAlone = IndicatorReport(main_->ExperimentCopy());
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    const std::string secondAlone = IndicatorReport(main_->ExperimentCopy());
    // If the two runs gave the same report, the last comparison could not tell whether the study
    // had disturbed the sequence.
    QVERIFY(firstAlone != secondAlone);
    form_->done(QDialog::Rejected);

    // Starts the same sequence again from its beginning in new windows. The first run is repeated
    // and compared, which shows that the restart worked before the study is put between the first
    // run and the second.
    ResetRandomSource();
    Wire();
    QVERIFY(main_->OpenFile(path));
    M().arrivalLimit = 5000;
    Open(TResultsForm::pgIndicators);
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    QCOMPARE(IndicatorReport(main_->ExperimentCopy()), firstAlone);
    // Both the state and the number of draws are noted. A study that drew numbers and then
    // happened to end in an equal state would still change the count.
    const uint32_t state = RandomState();
    const uint64_t draws = RandomDrawCount();
    SetReplications(6);
    form_->studyJobs = 1; // even with one job the replications are not on this thread
    form_->PageControl->setCurrentIndex(TResultsForm::pgIndicators);
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    QVERIFY(form_->Replications() != nullptr);
    QCOMPARE(RandomState(), state);
    QCOMPARE(RandomDrawCount(), draws);
    SetReplications(1);
    form_->PageControl->setCurrentIndex(TResultsForm::pgIndicators);
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    // The single run took over: no intervals, no replications' line.
    QVERIFY(form_->Replications() == nullptr);
    // The report equals that of the second run in the sequence without a study, so the single run
    // went on from where the first one had stopped.
    QCOMPARE(IndicatorReport(main_->ExperimentCopy()), secondAlone);
    QVERIFY(!form_->IndicatorsPage->ValueBox("Edit1")->text().contains(QStringLiteral("±")));
    QVERIFY(form_->IndicatorsPage->ValueBox("Edit1")->toolTip().isEmpty());
    QVERIFY(!form_->RunEndLabel->isVisible());
}

void ReplicationsWindowTest::AnInterruptedStudyShowsTheReplicationsThatCompleted() {
    const QString path = Example("mm1");
    QVERIFY(main_->OpenFile(path));
    // Long enough runs that the click comes while some are still going.
    M().arrivalLimit = 1000000;
    Open(TResultsForm::pgStatistics);
    SetReplications(8);
    // Two jobs keep further replications going when the first ones end, so the study can be
    // stopped with some completed and some not.
    form_->studyJobs = 2;
    TRunProgressForm* progress = form_->Progress;
    // With both delays at zero the progress window appears and handles events without waiting,
    // which gives the timer below its turns during the study.
    progress->pumpSeconds = 0.0;
    progress->showSeconds = 0.0;
    QStringList seen;
    bool clicked = false;
    QTimer watch;
    // A timer with interval 0 fires whenever the event loop has nothing else to do. The click on
    // Run does not return until the study ends, so the watching has to be done from inside the
    // loop that runs meanwhile.
    watch.setInterval(0);
    // The function refers to local variables of the test. The timer is stopped as soon as the
    // click returns, before these are examined.
    connect(&watch, &QTimer::timeout, this, [&] {
        if (!progress->isVisible() || clicked) {
            return;
        }
        if (!seen.contains(progress->ValueLabel->text())) {
            seen << progress->ValueLabel->text();
        }
        // Two completed: two points on the chart, the second with its interval.
        if (progress->MeanSeries->count() >= 2) {
            QVERIFY(progress->TimeLabel->text().startsWith(QStringLiteral("Прошло: ")));
            QVERIFY(progress->LeftLabel->text().startsWith(QStringLiteral("Осталось: около ")));
            const QPointF mean = progress->MeanSeries->at(1);
            QCOMPARE(mean.x(), 2.0);
            QVERIFY(progress->UpperSeries->at(1).y() > mean.y());
            QVERIFY(progress->LowerSeries->at(1).y() < mean.y());
            QVERIFY(progress->ChartLabel->text().startsWith(
                QStringLiteral("Среднее число заявок в системе (СМО)")));
            // Set before the click, so that a further turn of the event loop during the click
            // finds the work done and does not press the button again.
            clicked = true;
            QTest::mouseClick(progress->AbortButton, Qt::LeftButton);
        }
    });
    watch.start();
    form_->PageControl->setCurrentIndex(TResultsForm::pgIndicators);
    // The user's own stop is told by the line alone.
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    watch.stop();
    QVERIFY(clicked);
    QVERIFY(seen.contains(QStringLiteral("Прогон 1 из 8")));
    QCOMPARE(prompts_.MessageTexts().size(), 0);
    const ReplicationResult* shown = form_->Replications();
    QVERIFY(shown != nullptr);
    QVERIFY(shown->end != ReplicationEnd::Completed);
    const size_t done = shown->streams.size();
    // At least the two seen on the chart have completed. There may be more, since others can
    // finish between the look at the chart and the stop, but not all eight.
    QVERIFY(done >= 2 && done < 8);
    QCOMPARE(form_->RunEndLabel->text(),
             QStringLiteral("Прогоны прерваны: закончено %1 из 8, показатели — средние по %1 "
                            "прогонам ± полуширина доверительного интервала (вероятность 0.95).")
                 .arg(done));
    // The values are those of the completed replications, whichever they were.
    const std::vector<uint8_t> bytes = WriteModelBytes(M(), nullptr);
    RunSettings settings;
    std::vector<ReplicationValues> runs;
    // The streams listed in the result tell which replications completed. With two jobs these need
    // not be the lowest numbers, so each is run again on the stream named there and not on a
    // running index.
    for (const uint64_t stream : shown->streams) {
        runs.push_back({stream, ReportValues(*RunAlone(bytes, stream, settings), shown->layout)});
    }
    const ReplicationResult expected =
        SummarizeReplications(shown->model, shown->conditions, runs, 0.95);
    const IndicatorSeries* meanInSystem = nullptr;
    for (const IndicatorSeries& series : expected.series) {
        // This line of the report has no object and no type, that is, the whole model with all
        // requests together: the same value as in the box Edit1.
        if (series.line == ReportLine{kNone, icMeanInSystem, kNone}) {
            meanInSystem = &series;
        }
    }
    QVERIFY(meanInSystem != nullptr);
    QCOMPARE(form_->IndicatorsPage->ValueBox("Edit1")->text(),
             MeanAndHalfWidth(meanInSystem->summary));
    for (size_t k = 0; k < expected.series.size(); ++k) {
        QCOMPARE(shown->series[k].values, expected.series[k].values);
    }
    // The chart's last point is the mean shown.
    QVERIFY(progress->MeanSeries->count() >= 2);
}

void ReplicationsWindowTest::AStudyStoppedBeforeAnyCompletedKeepsTheResultsBefore() {
    QVERIFY(main_->OpenFile(Example("mm1")));
    M().arrivalLimit = 5000;
    Open(TResultsForm::pgIndicators);
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    // The text from a single run made beforehand, which has to be still there, unchanged, after
    // the study is stopped.
    const QString shown = form_->IndicatorsPage->ValueBox("Edit1")->text();
    // Runs of seconds each, stopped at the first look of the progress window.
    SetReplications(4);
    // Leaving the page made the copy of that run a separate one.
    const CQueuingSystem* before = main_->ExperimentCopy();
    const std::string report = IndicatorReport(before);
    // Raised after the single run, so the earlier results belong to a short run and the study is
    // far too long to complete a replication before the click.
    M().arrivalLimit = 50000000;
    form_->studyJobs = 2;
    TRunProgressForm* progress = form_->Progress;
    progress->pumpSeconds = 0.0;
    progress->showSeconds = 0.0;
    QTimer watch;
    watch.setInterval(0);
    bool clicked = false;
    connect(&watch, &QTimer::timeout, this, [&] {
        // Unlike the test above, this one does not wait for a completed replication: the first
        // turn that finds the window open stops the study.
        if (progress->isVisible() && !clicked) {
            clicked = true;
            QTest::mouseClick(progress->AbortButton, Qt::LeftButton);
        }
    });
    watch.start();
    form_->PageControl->setCurrentIndex(TResultsForm::pgIndicators);
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    watch.stop();
    QVERIFY(clicked);
    QVERIFY(prompts_.Calls().empty());
    QCOMPARE(form_->RunEndLabel->text(),
             QStringLiteral("Прогоны прерваны до окончания первого из них; результаты прежние."));
    QVERIFY(form_->Replications() == nullptr);
    // The very same object must still be there. The report is compared too, since the pointer
    // alone would not show that its contents had been overwritten.
    QCOMPARE(main_->ExperimentCopy(), before);
    QCOMPARE(IndicatorReport(main_->ExperimentCopy()), report);
    QCOMPARE(form_->IndicatorsPage->ValueBox("Edit1")->text(), shown);
}

void ReplicationsWindowTest::AFactorStudyDrawsEachResponseInItsBand() {
    const QString path = Example("factor_devices");
    QVERIFY(main_->OpenFile(path));
    Open(TResultsForm::pgStatistics);
    SetReplications(4);
    form_->PageControl->setCurrentIndex(TResultsForm::pgDependencies);
    // The results window holds the page through a more general type. The cast is valid because
    // Wire installed a page of exactly this class.
    auto* dependencies = static_cast<TDependenciesPage*>(form_->DependenciesPage);
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    QCOMPARE(prompts_.MessageTexts().size(), 0);

    ReplicationPlan plan;
    plan.modelBytes = FileBytes(path);
    plan.count = 4;
    // For a factor experiment the study layer repeats each level of the factor the given number of
    // times, and each response has one summary for each level.
    const FactorReplicationResult expected = RunFactorReplications(plan);
    QCOMPARE(expected.end, ReplicationEnd::Completed);
    QVERIFY(form_->FactorReplications() != nullptr);
    QCOMPARE(form_->RunEndLabel->text(),
             QStringLiteral("Отклики — средние по 4 прогонам ± полуширина доверительного "
                            "интервала (вероятность 0.95)."));

    // The first response is drawn: its mean at each level between the bounds of its band.
    QLineSeries* line = dependencies->Series(0);
    QAreaSeries* band = dependencies->Band(0);
    const FactorResponseSeries* first = nullptr;
    for (const FactorResponseSeries& response : expected.responses) {
        // The first line drawn need not be the first response in the result, so the matching one
        // is found by its caption.
        if (Text(response.caption) == line->name()) {
            first = &response;
        }
    }
    QVERIFY2(first != nullptr, qPrintable(line->name()));
    // The loops below index the line, both bounds and the summaries alike, so their lengths are
    // checked first.
    QCOMPARE(line->count(), int(expected.levels.size()));
    QCOMPARE(band->upperSeries()->count(), line->count());
    QCOMPARE(band->lowerSeries()->count(), line->count());
    for (int i = 0; i < line->count(); ++i) {
        const SampleSummary& s = first->summaries[size_t(i)];
        QCOMPARE(line->at(i).x(), double(expected.levels[size_t(i)]));
        QCOMPARE(line->at(i).y(), double(float(s.mean)));
        // The line stores the mean narrowed to float, and the half-width is added to that value in
        // double. A mean of 0.1 is drawn at about 0.1000000015, and with a half-width of 0.02 the
        // upper bound is about 0.1200000015. Adding to the unrounded mean would give a slightly
        // different bound.
        QCOMPARE(band->upperSeries()->at(i).y(), double(float(s.mean)) + s.halfWidth);
        QCOMPARE(band->lowerSeries()->at(i).y(), double(float(s.mean)) - s.halfWidth);
        QCOMPARE(band->upperSeries()->at(i).x(), line->at(i).x());
    }
    // Some level has a band of some width.
    bool wide = false;
    // Without this check a band of zero width at every level would satisfy all the comparisons
    // above.
    for (int i = 0; i < line->count(); ++i) {
        wide = wide || band->upperSeries()->at(i).y() > band->lowerSeries()->at(i).y();
    }
    QVERIFY(wide);

    // The table gives mean ± half-width per level, the numbers of smo-run's CSV.
    const QByteArray csv = SmoRun(
        {path, QStringLiteral("--factor"), QStringLiteral("--replications"), QStringLiteral("4")});
    QVERIFY(!csv.isEmpty());
    const QStringList rows = QString::fromUtf8(csv).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList head = rows.front().split(QLatin1Char(','));
    // The heading of a column may stand in quotation marks or without them. Both forms are looked
    // for, -1 meaning not found, and the one present is used. The result must be above 0, since
    // the first column is not a response. The column after the mean holds the half-width.
    const int column =
        int(head.indexOf(QStringLiteral("\"") + line->name() + QStringLiteral(": среднее\"")));
    const int plainColumn = int(head.indexOf(line->name() + QStringLiteral(": среднее")));
    const int at = column >= 0 ? column : plainColumn;
    QVERIFY2(at > 0, qPrintable(rows.front()));
    const ResultTable table = dependencies->DependencyTable();
    QVERIFY(table.RowCount() >= 2);
    QCOMPARE(table.rows[1][0], line->name());
    for (int i = 0; i < line->count(); ++i) {
        // The first row has the headings, so level i is in row i + 1.
        const QStringList cells = rows[i + 1].split(QLatin1Char(','));
        const float mean = cells[at].toFloat();
        const float halfWidth = cells[at + 1].toFloat();
        QCOMPARE(mean, float(first->summaries[size_t(i)].mean));
        QCOMPARE(halfWidth, float(first->summaries[size_t(i)].halfWidth));
        // The table writes decimal commas, so the expected text is made with the comma as well.
        // The point is restored before the comparison, as a failed QCOMPARE leaves the function at
        // once and later formatting would otherwise go on with the comma.
        Formatter().SetSeparator(',');
        const QString cell = Format(mean) + QStringLiteral(" ± ") + Format(halfWidth);
        Formatter().SetSeparator('.');
        QCOMPARE(table.rows[1][i + 1], cell);
    }
    // The responses of the model hold the means, as after a single experiment its values.
    const int at0 = M().responses.Find(first->object, first->requestType, first->indicator);
    QVERIFY(at0 >= 0);
    const CDependInfo* response = M().Response(uint32_t(at0));
    QCOMPARE(response->values.size(), first->summaries.size());
    for (size_t i = 0; i < first->summaries.size(); ++i) {
        QCOMPARE(response->values[i], float(first->summaries[i].mean));
    }
}

// The warm-up of the page: a single run's statistics start at it as smo-run --warmup's do, so do
// every replication's with smo-run's summary, and a run that ends before it is told.
void ReplicationsWindowTest::TheWarmUpHoldsForSingleRunsAndReplications() {
    const QString path = Example("mm1");
    QVERIFY(main_->OpenFile(path));
    Open(TResultsForm::pgPlanning);
    TypeAndLeave(prompts_, form_->Edit26, QStringLiteral("5000"), form_->Edit25, false);
    form_->PageControl->setCurrentIndex(TResultsForm::pgStatistics);
    QTest::mouseClick(page_->WarmupButton, Qt::LeftButton, {}, QPoint(4, 10));
    TypeAndLeave(prompts_, page_->WarmupEdit, QStringLiteral("1500"), page_->ReplicationsEdit,
                 false);
    QCOMPARE(M().study.warmup, std::optional<float>(1500.0f));
    form_->PageControl->setCurrentIndex(TResultsForm::pgIndicators);
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    QVERIFY(prompts_.Calls().empty());
    // The first run after the start is stream 0's, warm-up and all.
    RunSettings warm;
    warm.warmup = 1500.0f;
    // The bytes are taken from the model in memory, so they include the limit typed on the
    // planning page. The warm-up is given to the separate run explicitly.
    const std::vector<uint8_t> bytes = WriteModelBytes(M(), nullptr);
    const std::unique_ptr<CQueuingSystem> alone = RunAlone(bytes, 0, warm);
    // The starting moments are compared before the reports, which makes a wrong warm-up easier to
    // recognise than a difference in the figures would.
    QCOMPARE(main_->ExperimentCopy()->StatisticsStart(), alone->StatisticsStart());
    QCOMPARE(IndicatorReport(main_->ExperimentCopy()), IndicatorReport(alone.get()));
    QVERIFY(alone->StatisticsStart() >= 1500.0f);

    SetReplications(4);
    form_->PageControl->setCurrentIndex(TResultsForm::pgIndicators);
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    QVERIFY(prompts_.Calls().empty());
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("warm.qsf"));
    // smo-run needs a file, and the example on disk lacks the changed limit, so the model is saved
    // to a temporary one. The warm-up is passed as an argument all the same.
    QVERIFY(SaveModelFile(QFile::encodeName(saved).toStdString(), M(), nullptr));
    const QByteArray printed = SmoRun({saved, QStringLiteral("--replications"), QStringLiteral("4"),
                                       QStringLiteral("--warmup"), QStringLiteral("1500")});
    QVERIFY(!printed.isEmpty());
    QTest::mouseClick(form_->CopyButton, Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8(printed));

    // A warm-up past the end of the runs keeps the whole statistics and says so.
    form_->PageControl->setCurrentIndex(TResultsForm::pgStatistics);
    TypeAndLeave(prompts_, page_->WarmupEdit, QStringLiteral("1000000"), page_->ReplicationsEdit,
                 false);
    form_->PageControl->setCurrentIndex(TResultsForm::pgIndicators);
    prompts_.ExpectMessage(mbOk);
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    // Kept in a variable because the recorded messages accumulate: the second check below expects
    // this one followed by the one for a single run.
    const QString several = QStringLiteral("Не все прогоны дошли до конца разгона 1000000: "
                                           "показатели таких прогонов собраны за весь прогон.");
    QCOMPARE(prompts_.MessageTexts(), QStringList{several});
    SetReplications(1);
    form_->PageControl->setCurrentIndex(TResultsForm::pgIndicators);
    prompts_.ExpectMessage(mbOk);
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    QCOMPARE(prompts_.MessageTexts(),
             (QStringList{several, QStringLiteral("Прогон закончился раньше конца разгона "
                                                  "1000000; его показатели собраны за весь "
                                                  "прогон.")}));
}

// "Автоматически": the window finds the warm-up by MSER-5 on the streams smo-run --warmup auto
// watches (stream 0 for the single run, the first ones for replications), on a thread that leaves
// the window's own random source alone, tells it under the pages and runs with it. On the tandem
// of 20000 arrivals stream 0 has a transient to cut, the four streams pooled none.
void ReplicationsWindowTest::TheAutomaticWarmUpIsFoundAsSmoRunFindsIt() {
    const QString path = Example("tandem");
    QVERIFY(main_->OpenFile(path));
    Open(TResultsForm::pgPlanning);
    TypeAndLeave(prompts_, form_->Edit26, QStringLiteral("20000"), form_->Edit25, false);
    form_->PageControl->setCurrentIndex(TResultsForm::pgStatistics);
    QTest::mouseClick(page_->AutoWarmupButton, Qt::LeftButton, {}, QPoint(4, 10));
    QVERIFY(M().study.warmupAuto);
    QVERIFY(!M().study.warmup);
    QVERIFY(!page_->WarmupEdit->isEnabled());
    const std::vector<uint8_t> bytes = WriteModelBytes(M(), nullptr);
    // Builds the sentence expected under the pages from the search's result. A positive warm-up is
    // named with its value, and zero gives the sentence that none is needed. Either way the series
    // that decided is named.
    const auto told = [](const WarmupSearch& search) {
        const std::string name = search.series[search.decidedBy].name;
        return search.warmup > 0.0f
                   ? QStringLiteral("Разгон по методу MSER-5: ") +
                         Text(FormatValue(search.warmup)) + QStringLiteral(" (по ряду «") +
                         Text(name) + QStringLiteral("»).")
                   : QStringLiteral("Разгон по методу MSER-5 не нужен (по ряду «") + Text(name) +
                         QStringLiteral("»).");
    };

    form_->PageControl->setCurrentIndex(TResultsForm::pgIndicators);
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    QVERIFY(prompts_.Calls().empty());
    // The search is repeated here on one stream, from number 0, with the same bytes and default
    // settings, so that the window's result has an independent reference.
    const WarmupSearch single =
        FindWarmup(bytes, 0, 1, kDefaultStreamLength, RunSettings{}, nullptr);
    QVERIFY(single.found);
    // A zero here would make the comparison with the warmed-up run prove nothing about the
    // warm-up.
    QVERIFY(single.warmup > 0.0f);
    RunSettings warm;
    warm.warmup = single.warmup;
    const std::unique_ptr<CQueuingSystem> alone = RunAlone(bytes, 0, warm);
    QCOMPARE(main_->ExperimentCopy()->StatisticsStart(), alone->StatisticsStart());
    QCOMPARE(IndicatorReport(main_->ExperimentCopy()), IndicatorReport(alone.get()));
    QCOMPARE(form_->RunEndLabel->text(), told(single));

    SetReplications(4);
    form_->PageControl->setCurrentIndex(TResultsForm::pgIndicators);
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    QVERIFY(prompts_.Calls().empty());
    // Pooled over four streams the transient is too short to cut.
    const WarmupSearch pooled =
        FindWarmup(bytes, 0, 4, kDefaultStreamLength, RunSettings{}, nullptr);
    QVERIFY(pooled.found);
    ReplicationPlan plan;
    plan.modelBytes = bytes;
    plan.count = 4;
    // The setting is left unset when the search finds nothing to cut, so the plan then describes
    // runs without a warm-up and not a warm-up of zero length.
    if (pooled.warmup > 0.0f) {
        plan.settings.warmup = pooled.warmup;
    }
    const ReplicationResult expected = RunReplications(plan);
    const ReplicationResult* shown = form_->Replications();
    QVERIFY(shown != nullptr);
    QCOMPARE(shown->series.size(), expected.series.size());
    for (size_t k = 0; k < expected.series.size(); ++k) {
        QCOMPARE(shown->series[k].values, expected.series[k].values);
    }
    // One line tells both things: first what the search found and then over how many replications
    // the means are taken.
    QVERIFY(form_->RunEndLabel->text().startsWith(told(pooled) + QStringLiteral(" Средние по 4 ")));
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("auto.qsf"));
    QVERIFY(SaveModelFile(QFile::encodeName(saved).toStdString(), M(), nullptr));
    const QByteArray printed = SmoRun({saved, QStringLiteral("--replications"), QStringLiteral("4"),
                                       QStringLiteral("--warmup"), QStringLiteral("auto")});
    QVERIFY(!printed.isEmpty());
    QTest::mouseClick(form_->CopyButton, Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8(printed));

    // Kept with the model: the page shows the choice again at the next opening.
    form_->done(QDialog::Rejected);
    Open(TResultsForm::pgStatistics);
    QVERIFY(page_->AutoWarmupButton->isChecked());
    // The page has three choices and just one may be marked, so the other two are checked as well.
    QVERIFY(!page_->WarmupButton->isChecked() && !page_->NoWarmupButton->isChecked());
    QTest::mouseClick(page_->NoWarmupButton, Qt::LeftButton, {}, QPoint(4, 10));
    QVERIFY(!M().study.warmupAuto);
}

// A run too short for MSER-5 is not made: the window says why, as smo-run does, and the results
// shown stay those of before (none here).
void ReplicationsWindowTest::ARunTooShortForTheWarmUpSearchIsRefused_data() {
    // The search looks at one stream for a single run and at several for replications, and the
    // refusal has to work on both paths.
    QTest::addColumn<int>("replications");
    QTest::newRow("single run") << 1;
    QTest::newRow("4 replications") << 4;
}

void ReplicationsWindowTest::ARunTooShortForTheWarmUpSearchIsRefused() {
    QFETCH(int, replications);
    QVERIFY(main_->OpenFile(Example("mm1")));
    Open(TResultsForm::pgPlanning);
    QTest::mouseClick(form_->RadioButton2, Qt::LeftButton);
    // A limit of 3 gives far too little data for the search, which averages observations in
    // batches before it looks for a cut.
    TypeAndLeave(prompts_, form_->Edit26, QStringLiteral("3"), form_->Edit25, false);
    SetReplications(replications);
    QTest::mouseClick(page_->AutoWarmupButton, Qt::LeftButton, {}, QPoint(4, 10));
    const std::vector<uint8_t> bytes = WriteModelBytes(M(), nullptr);
    // The expected message is taken from the search itself and not written out in full. The words
    // checked below make sure that it failed for the reason meant here.
    const WarmupSearch search =
        FindWarmup(bytes, 0, uint32_t(replications), kDefaultStreamLength, RunSettings{}, nullptr);
    QVERIFY(!search.found);
    QVERIFY(search.message.find("слишком короток") != std::string::npos);
    // The model's own count of arrivals is noted before the click. A run would change it, so an
    // equal count afterwards shows that none was made.
    const uint32_t arrivalsBefore = M().IntIndicator(icArrivals, kNone, kNone);
    form_->PageControl->setCurrentIndex(TResultsForm::pgIndicators);
    prompts_.ExpectMessage(mbOk);
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    QCOMPARE(prompts_.MessageTexts(), QStringList{Text(search.message)});
    QCOMPARE(prompts_.Calls().back().caption, kWarning);
    QVERIFY(form_->Replications() == nullptr);
    QCOMPARE(M().IntIndicator(icArrivals, kNone, kNone), arrivalsBefore);
}

// The generator and the time's precision chosen on the page hold for the replications: the
// window's tables are the study layer's with the same options, its summary smo-run's, and the
// options change what the runs give.
void ReplicationsWindowTest::TheGeneratorAndDoubleTimeHoldForReplications_data() {
    // The two options are tried separately and together; the row with neither is left out because
    // such a study could not differ from the plain one.
    QTest::addColumn<bool>("philox");
    QTest::addColumn<bool>("doubleTime");
    QTest::newRow("Philox") << true << false;
    QTest::newRow("double time") << false << true;
    QTest::newRow("both") << true << true;
}

void ReplicationsWindowTest::TheGeneratorAndDoubleTimeHoldForReplications() {
    QFETCH(bool, philox);
    QFETCH(bool, doubleTime);
    constexpr int kReplications = 4;
    const QString path = Example("mm1");
    QVERIFY(main_->OpenFile(path));
    Open(TResultsForm::pgStatistics);
    SetReplications(kReplications);
    if (philox) {
        page_->GeneratorBox->setFocus();
        QTest::keyClick(page_->GeneratorBox, Qt::Key_Down);
    }
    if (doubleTime) {
        QTest::mouseClick(page_->DoubleTimeCheck, Qt::LeftButton);
    }
    // Checks the choice in both directions: when the row does not ask for Philox the first
    // generator must still be selected.
    QCOMPARE(M().study.generator, philox ? RandomGenerator::Philox : RandomGenerator::Lcg);
    QCOMPARE(M().study.doubleTime, doubleTime);
    form_->studyJobs = 2;
    form_->PageControl->setCurrentIndex(TResultsForm::pgIndicators);
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    QCOMPARE(prompts_.MessageTexts().size(), 0);

    ReplicationPlan plan;
    plan.modelBytes = FileBytes(path);
    plan.count = kReplications;
    // The same plan is first run with default options. It serves as the contrast for the check at
    // the end, and the options are put into the plan after it.
    const ReplicationResult plain = RunReplications(plan);
    plan.generator = philox ? RandomGenerator::Philox : RandomGenerator::Lcg;
    plan.settings.doubleTime = doubleTime;
    const ReplicationResult expected = RunReplications(plan);
    QCOMPARE(expected.end, ReplicationEnd::Completed);
    const ReplicationResult* shown = form_->Replications();
    QVERIFY(shown != nullptr);
    QCOMPARE(shown->streams, expected.streams);
    QCOMPARE(shown->series.size(), expected.series.size());
    bool differs = false;
    for (size_t k = 0; k < expected.series.size(); ++k) {
        QCOMPARE(shown->series[k].values, expected.series[k].values);
        // One differing series is enough. If none differed, an option that was silently ignored by
        // both the window and the study layer would pass all the equalities.
        differs = differs || expected.series[k].values != plain.series[k].values;
    }
    QVERIFY(differs);

    // The options are given to smo-run as arguments, and the file is the unchanged example, so the
    // summary on the clipboard has to reflect what was chosen on the page.
    QStringList arguments{path, QStringLiteral("--replications"), QString::number(kReplications)};
    if (philox) {
        arguments << QStringLiteral("--generator") << QStringLiteral("philox");
    }
    if (doubleTime) {
        arguments << QStringLiteral("--double-time");
    }
    const QByteArray printed = SmoRun(arguments);
    QVERIFY(!printed.isEmpty());
    QTest::mouseClick(form_->CopyButton, Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8(printed));
}

// Supplies the main function, which creates the application object and runs the test slots. The
// generated file is included after it because a class with Q_OBJECT declared in a source file
// needs its meta-object code in that same source.
QTEST_MAIN(ReplicationsWindowTest)
#include "replications_window_test.moc"
