// "Файл" → "Отчёт…" in the program: the item's place, the dialog's checkboxes (greyed where the
// model and its results have nothing), the file written by the chosen filter, the usual message
// for a file that cannot be written, the tested laws in the report, and the same document as
// smo-run --report writes after the same run, or after the same replications, with their means
// and half-widths.
#include "gui/report/report_form.h"

#include "analysis/application_data.h"
#include "engine/queuing_system.h"
#include "gui/common/dlaw_form.h"
#include "gui/editor/main_form.h"
#include "gui/experiment/dependencies_page.h"
#include "gui/experiment/distributions_page.h"
#include "gui/experiment/experiments_form.h"
#include "gui/experiment/statistics_page.h"
#include "recording_prompts.h"
#include "report_reading.h"
#include "stat/random_stat.h"
#include "study/replications.h"
#include "type_text.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <memory>

namespace {

// The window opens this file and smo-run is given the same path, so both start from one model.
const QString kExample = QStringLiteral(EXAMPLES_DIR "/mm1.qsf");
// Arrivals of a run whose model time stays precise (smo-run: --arrivals).
constexpr uint32_t kArrivals = 10000;

// The boxes are indexed by the enumerator's value, so their order in the form has to follow that
// of ReportPart.
QCheckBox* Box(TReportForm& form, ReportPart part) {
    return form.PartBoxes[size_t(part)];
}

// The rows of the conditions that tell where the random numbers came from: the program goes on
// from its start state, smo-run names its stream. The rest of the documents is the same.
HtmlReport WithoutSourceRow(HtmlReport report) {
    // The report is taken by value, so rows are removed from a copy and the caller's report stays
    // whole.
    for (HtmlSection& section : report.sections) {
        for (HtmlTable& table : section.tables) {
            // Goes backwards because a removal shifts only the rows after it, which have been
            // visited already. The index must be signed: it ends the loop at -1.
            for (qsizetype r = table.rows.size() - 1; r >= 0; --r) {
                if (table.rows[r].value(0) == QStringLiteral("Датчик случайных чисел")) {
                    // rows, group and classes run in parallel, one entry per row, so the same
                    // index has to leave all three.
                    table.rows.removeAt(r);
                    table.group.removeAt(r);
                    table.classes.removeAt(r);
                }
            }
        }
    }
    report.headParagraphs.removeLast(); // the date
    return report;
}

HtmlReport WithoutDate(HtmlReport report) {
    // Unlike WithoutSourceRow this keeps the random number row: with replications both programs
    // name the same streams, and the row is compared too. The date has to be the last head
    // paragraph, and the list must not be empty.
    report.headParagraphs.removeLast();
    return report;
}

// Every part of two reports read back is the same.
void CompareReports(const HtmlReport& window, const HtmlReport& cli) {
    // A failed check returns from this function only. A caller that goes on to more checks has to
    // ask QTest::currentTestFailed().
    QVERIFY2(window.error.isEmpty() && cli.error.isEmpty(), qPrintable(window.error + cli.error));
    // Equal section lists are established first, so that cli.sections can be indexed by the
    // window's section numbers below.
    QCOMPARE(cli.SectionIds(), window.SectionIds());
    QCOMPARE(cli.title, window.title);
    QCOMPARE(cli.headParagraphs, window.headParagraphs);
    QCOMPARE(cli.svgs, window.svgs);
    for (qsizetype s = 0; s < window.sections.size(); ++s) {
        const HtmlSection& a = window.sections[s];
        const HtmlSection& b = cli.sections[s];
        QCOMPARE(b.heading, a.heading);
        QCOMPARE(b.subheadings, a.subheadings);
        QCOMPARE(b.paragraphs, a.paragraphs);
        QCOMPARE(b.figures, a.figures);
        // The table counts are compared before the loop uses one index for both reports.
        QCOMPARE(b.tables.size(), a.tables.size());
        for (qsizetype t = 0; t < a.tables.size(); ++t) {
            QCOMPARE(b.tables[t].head, a.tables[t].head);
            QCOMPARE(b.tables[t].rows, a.tables[t].rows);
        }
    }
}

// smo-run with the arguments, its exit status 0 checked.
void SmoRun(const QStringList& arguments) {
    QProcess smoRun;
    smoRun.start(QStringLiteral(SMO_RUN_PATH), arguments);
    // Waits up to two minutes instead of Qt's default of 30 seconds. The exit code means something
    // only once the process has finished, hence the order of the checks.
    QVERIFY(smoRun.waitForFinished(120000));
    QVERIFY2(smoRun.exitCode() == 0, smoRun.readAllStandardError().constData());
}

} // namespace

// Tests the report from the menu item to the finished file. init builds the program's windows
// anew; a test then usually loads a model with OpenExample, runs it with RunInWindow, saves with
// Report, and reads the file back to check it. The helpers queue the answers to the expected
// dialogs before they trigger a menu action, since the dialogs open and close within that call.
class ReportFormTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void ReportSitsAtTheEndOfTheDocumentCommands();
    void PartsWithoutContentAreGreyed();
    void ChosenPartsGoToTheFileOfTheChosenType();
    void FileThatCannotBeWrittenGetsTheUsualMessage();
    void TestedLawGoesIntoTheReport();
    void WindowAndSmoRunWriteTheSameReport();
    void WindowAndSmoRunReportTheSameReplications_data();
    void WindowAndSmoRunReportTheSameReplications();

private:
    // Reads through main_, so it may be used only between init and cleanup.
    CQueuingSystem& M() const { return main_->Model(); }
    // Files go into the test's temporary directory, which is deleted with dir_.
    QString Path(const char* name) const { return dir_->filePath(QString::fromUtf8(name)); }
    // Runs the model on the Indicators page of the experiment window, then closes it; with
    // replications above 1 typed first into the field of the page "Статистическая обработка"
    // and as many messages as told expected of the run.
    void RunInWindow(int page = TResultsForm::pgIndicators, int replications = 1, int messages = 0);
    // Opens the example with a stop criterion short enough to leave the model time precise.
    void OpenExample();
    // "Отчёт…" with drive acting in the dialog before it clicks Save, then the file name; refused:
    // the file cannot be written and a message is expected.
    void Report(const QString& path, const std::function<void(TReportForm&)>& drive = {},
                bool refused = false);

    std::unique_ptr<QTemporaryDir> dir_;
    // Declared before main_ so that it outlives the windows built on it. It serves all the tests,
    // which is why init clears it.
    RecordingPrompts prompts_;
    std::unique_ptr<TMainForm> main_;
    // This pointer and the next are not owned: both windows are created with main_ as their parent
    // and are deleted with it.
    TResultsForm* results_ = nullptr;
    TReportForm* report_ = nullptr;
};

void ReportFormTest::init() {
    // Puts the random numbers back to their start state. Without it the draws of an earlier test
    // would shift the sequence, and the first run could no longer match smo-run's.
    ResetRandomSource();
    prompts_.Clear();
    dir_ = std::make_unique<QTemporaryDir>();
    main_ = std::make_unique<TMainForm>(prompts_);
    // Wired as at start-up.
    auto* law = new TDLawForm(prompts_, main_.get());
    // The law form is created first because the experiment window takes it as an argument.
    results_ = new TResultsForm(prompts_, *main_, law, main_.get());
    results_->SetDependenciesPage(new TDependenciesPage(*results_));
    report_ = new TReportForm(prompts_, *main_, main_.get());
    // The fits are asked for through a callback, not handed over once, so a law tested after this
    // wiring still reaches the report.
    report_->SetFitsSource([this] { return results_->DistributionsPage->Fits(); });
    MainFormWindows windows;
    windows.experiment = [this] { results_->Execute(); };
    windows.report = [this] { report_->Execute(); };
    main_->SetWindows(std::move(windows));
    main_->show();
    QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
}

void ReportFormTest::cleanup() {
    QVERIFY2(!prompts_.Unexpected(), qPrintable(prompts_.UnexpectedText()));
    // Catches the opposite case to the check above: a dialog, file name or message that a test
    // expected and that never came.
    QCOMPARE(prompts_.Pending(), 0);
    main_.reset();
    dir_.reset();
}

void ReportFormTest::RunInWindow(int page, int replications, int messages) {
    // Queued before the action at the end is triggered. The page and the number are captured by
    // value, so the handler does not depend on this call's arguments staying alive.
    prompts_.ExpectDialog([page, replications](QDialog& dialog) {
        auto& form = dynamic_cast<TResultsForm&>(dialog);
        // With a single run the field is left alone, so the window's own setting applies.
        if (replications > 1) {
            form.PageControl->setCurrentIndex(TResultsForm::pgStatistics);
            QLineEdit* field = form.StatisticsPage->ReplicationsEdit;
            field->setFocus();
            // With the old number selected, the typed digits replace it instead of being added to
            // it.
            field->selectAll();
            TypeText(field, QString::number(replications));
            // A click into another field takes the focus away from the replications field, which
            // ends its editing before the run starts.
            QTest::mouseClick(form.StatisticsPage->ConfidenceEdit, Qt::LeftButton);
        }
        // Set after the visit to the statistics page, because the page in front when Run is
        // clicked matters: the factor test asks for the Dependencies page here.
        form.PageControl->setCurrentIndex(page);
        QTest::mouseClick(form.RunButton, Qt::LeftButton);
        QTest::mouseClick(form.CloseButton, Qt::LeftButton);
    });
    for (int i = 0; i < messages; ++i) {
        // Registered before the trigger below, since the messages appear while the experiment
        // window is open.
        prompts_.ExpectMessage(mbOk);
    }
    main_->findChild<QAction*>(QStringLiteral("ExperimentAction"))->trigger();
}

void ReportFormTest::OpenExample() {
    QVERIFY(main_->OpenFile(kExample));
    // Switches the stop criterion from model time to the number of arrivals, the same 10000 that
    // the tests pass to smo-run with --arrivals.
    M().stopByTime = 0;
    M().arrivalLimit = kArrivals;
}

void ReportFormTest::Report(const QString& path, const std::function<void(TReportForm&)>& drive,
                            bool refused) {
    // The prompts are queued in the order the program raises them: the dialog, the file name, then
    // the error message if the file is refused. The drive function is copied into the handler.
    prompts_.ExpectDialog([drive](QDialog& dialog) {
        auto& form = dynamic_cast<TReportForm&>(dialog);
        QCOMPARE(form.windowTitle(), QStringLiteral("Отчёт"));
        // The default argument is an empty function, and calling one throws, so it is skipped when
        // nothing has to be changed in the dialog.
        if (drive) {
            drive(form);
        }
        QTest::mouseClick(form.SaveButton, Qt::LeftButton);
    });
    prompts_.ExpectSaveFile(path);
    if (refused) {
        prompts_.ExpectMessage(mbOk);
    }
    main_->findChild<QAction*>(QStringLiteral("ReportAction"))->trigger();
}

void ReportFormTest::ReportSitsAtTheEndOfTheDocumentCommands() {
    // Takes the first menu of the bar by position, so a menu placed before it would break this
    // test.
    QMenu* file = main_->menuBar()->actions().first()->menu();
    QStringList items;
    // The recent files, while there are none, are hidden.
    for (const QAction* action : file->actions()) {
        if (action->isVisible()) {
            // A dash stands for a separator, so the expected list also fixes where the groups are
            // divided.
            items << (action->isSeparator() ? QStringLiteral("—") : action->text());
        }
    }
    QCOMPARE(items, (QStringList{"Создать", "Открыть", "Сохранить", "Сохранить как", "Отчёт…", "—",
                                 "Выход"}));
}

void ReportFormTest::PartsWithoutContentAreGreyed() {
    // A fresh model has objects but no run, no factor experiment and nothing theory solves.
    prompts_.ExpectDialog([](QDialog& dialog) {
        auto& form = dynamic_cast<TReportForm&>(dialog);
        for (QCheckBox* box : form.PartBoxes) {
            QVERIFY(!box->accessibleName().isEmpty());
        }
        QVERIFY(Box(form, ReportPart::Conditions)->isEnabled());
        QVERIFY(Box(form, ReportPart::Scheme)->isChecked());
        // A disabled part has to be unchecked as well, so that it is not taken for chosen, and its
        // tooltip must not be empty.
        for (ReportPart part : {ReportPart::Indicators, ReportPart::Histograms, ReportPart::Factor,
                                ReportPart::Theory}) {
            QVERIFY(!Box(form, part)->isEnabled());
            QVERIFY(!Box(form, part)->isChecked());
            QVERIFY(!Box(form, part)->toolTip().isEmpty());
        }
        QTest::mouseClick(form.CancelButton, Qt::LeftButton);
    });
    main_->findChild<QAction*>(QStringLiteral("ReportAction"))->trigger();
    // Cancelled: no file asked for.
    QCOMPARE(prompts_.CallsOf(RecordingPrompts::Kind::SaveFile).size(), size_t(0));
}

void ReportFormTest::ChosenPartsGoToTheFileOfTheChosenType() {
    OpenExample();
    RunInWindow();
    const QString html = Path("mm1.html");
    // The scheme box starts out checked, so this click clears it, and the section list below goes
    // from conditions straight to objects.
    Report(html, [](TReportForm& form) {
        QVERIFY(Box(form, ReportPart::Indicators)->isEnabled());
        QVERIFY(Box(form, ReportPart::Theory)->isEnabled());
        Box(form, ReportPart::Scheme)->click();
    });
    const RecordingPrompts::Call dialog = prompts_.CallsOf(RecordingPrompts::Kind::SaveFile).back();
    QCOMPARE(dialog.filter,
             QStringLiteral("Документ HTML (*.html)|*.html|Документ PDF (*.pdf)|*.pdf"));
    QCOMPARE(dialog.defaultSuffix, QStringLiteral("html"));
    const HtmlReport written = ReadHtmlReportFile(html);
    QVERIFY2(written.error.isEmpty(), qPrintable(written.error));
    QCOMPARE(written.SectionIds(), (QStringList{"conditions", "objects", "indicators", "theory"}));
    // The indicators are the ones the window shows.
    const HtmlSection* indicators = written.Section(QStringLiteral("indicators"));
    // The expected number is read from the experiment copy the main window holds after the
    // experiment window has closed, so it is taken from the run itself and not from the report.
    QCOMPARE(indicators->tables.first().rows.first(),
             (QStringList{QStringLiteral("Число поступивших заявок"),
                          QString::number(main_->ExperimentCopy()->IntIndicator(0, 255, 255))}));

    // The choice is kept; the PDF filter gives a PDF.
    const QString pdf = Path("mm1.pdf");
    // The box is found as the first report left it, unchecked. The second click brings the scheme
    // back, which the text of the first PDF page then confirms.
    Report(pdf, [](TReportForm& form) {
        QVERIFY(!Box(form, ReportPart::Scheme)->isChecked());
        Box(form, ReportPart::Scheme)->click();
    });
    const PdfReport read = ReadPdfReport(pdf);
    QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
    QVERIFY(read.pages >= 2);
    QVERIFY(read.pageTexts.first().contains(QStringLiteral("Схема модели")));
    // A single arg call fills both places, so for a report of three pages the last page has to say
    // 3 of 3.
    QVERIFY(read.pageTexts.last().contains(QStringLiteral("Страница %1 из %1").arg(read.pages)));
    QVERIFY(read.Text().contains(QStringLiteral("Сравнение с теорией")));
}

void ReportFormTest::FileThatCannotBeWrittenGetsTheUsualMessage() {
    const QString folder = Path("folder.pdf");
    // A folder under the target's name cannot be opened as a file, whatever rights the test runs
    // with, so the failure does not depend on file permissions.
    QVERIFY(QDir().mkpath(folder));
    Report(folder, {}, true);
    const std::vector<RecordingPrompts::Call> messages =
        prompts_.CallsOf(RecordingPrompts::Kind::Message);
    QCOMPARE(messages.size(), size_t(1));
    QCOMPARE(messages[0].icon, MessageIcon::Warning);
    QCOMPARE(messages[0].caption, QStringLiteral("Ошибка"));
    QCOMPARE(messages[0].text,
             QStringLiteral("Невозможно открыть файл \"%1\" для записи.").arg(folder));
    QVERIFY(QFileInfo(folder).isDir());
    // The failed save must leave nothing behind, not even a hidden temporary file. The folder
    // itself is not listed, because the filter asks for files.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void ReportFormTest::TestedLawGoesIntoTheReport() {
    OpenExample();
    auto& channel = static_cast<CChannel&>(*M().FindObject("Прибор"));
    // Has to be set before the run: the service times are collected while the model runs, and the
    // one entry the page lists below comes from this device.
    channel.collectServiceHistogram = 1;
    // Run on the Distributions page and test the exponential law against the service times.
    prompts_.ExpectDialog([](QDialog& dialog) {
        auto& form = dynamic_cast<TResultsForm&>(dialog);
        form.PageControl->setCurrentIndex(TResultsForm::pgDistributions);
        QTest::mouseClick(form.RunButton, Qt::LeftButton);
        TDistributionsPage& page = *form.DistributionsPage;
        QCOMPARE(page.DistrListBox->count(), 1);
        auto* law = form.findChild<QWidget*>(QStringLiteral("DLawGroupBox"))
                        ->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
        law->setCurrentIndex(lkExponential);
        // Qt emits activated for a choice made by the user, not for setCurrentIndex, so the signal
        // is sent by hand for the page to react as it would to a real choice.
        emit law->activated(lkExponential);
        QTest::mouseClick(page.Button11, Qt::LeftButton);
        QTest::mouseClick(form.CloseButton, Qt::LeftButton);
    });
    prompts_.ExpectMessage(mbOk); // the verdict
    main_->findChild<QAction*>(QStringLiteral("ExperimentAction"))->trigger();
    // Kept as shown to the user, so that the report can be searched for the same wording.
    const QString verdict = prompts_.MessageTexts().last();

    const QString html = Path("tested.html");
    Report(html, [](TReportForm& form) {
        // The run with a collected histogram enables the part that is greyed in a fresh model, and
        // it is checked without a click.
        QVERIFY(Box(form, ReportPart::Histograms)->isEnabled());
        QVERIFY(Box(form, ReportPart::Histograms)->isChecked());
    });
    const HtmlReport written = ReadHtmlReportFile(html);
    const HtmlSection* histograms = written.Section(QStringLiteral("histograms"));
    QVERIFY(histograms != nullptr);
    QCOMPARE(histograms->figures, 1);
    const QString text = histograms->paragraphs.join(QLatin1Char('\n'));
    // The text stops before the rate, because the fitted value depends on the sample.
    QVERIFY2(text.contains(QStringLiteral("Проверенный закон распределения: Показательный, λ = ")),
             qPrintable(text));
    QVERIFY2(text.contains(verdict), qPrintable(verdict));
}

void ReportFormTest::WindowAndSmoRunWriteTheSameReport() {
    // The first run after opening, from the start state, is smo-run's run on stream 0.
    OpenExample();
    RunInWindow();
    const QString fromWindow = Path("window.html");
    // Both files are written from the one run above. Another run in between would go on from the
    // generator's new state and give other numbers.
    Report(fromWindow);
    const QString fromWindowPdf = Path("window.pdf");
    Report(fromWindowPdf);

    const QString fromSmoRun = Path("smo-run.html");
    const QString fromSmoRunPdf = Path("smo-run.pdf");
    // smo-run is started afresh for each target, so each file comes from a run of its own with the
    // same arguments.
    for (const QString& target : {fromSmoRun, fromSmoRunPdf}) {
        QProcess smoRun;
        smoRun.start(QStringLiteral(SMO_RUN_PATH),
                     {kExample, QStringLiteral("--arrivals"), QString::number(kArrivals),
                      QStringLiteral("--report"), target});
        QVERIFY(smoRun.waitForFinished(60000));
        QCOMPARE(smoRun.exitCode(), 0);
    }

    const HtmlReport window = WithoutSourceRow(ReadHtmlReportFile(fromWindow));
    const HtmlReport cli = WithoutSourceRow(ReadHtmlReportFile(fromSmoRun));
    QCOMPARE(window.SectionIds(),
             (QStringList{"conditions", "scheme", "objects", "indicators", "theory"}));
    CompareReports(window, cli);
    // A failure inside CompareReports ends only that function. Without this the test would go on
    // to compare the PDFs of reports already known to differ.
    if (QTest::currentTestFailed()) {
        return;
    }

    const PdfReport windowPdf = ReadPdfReport(fromWindowPdf);
    const PdfReport cliPdf = ReadPdfReport(fromSmoRunPdf);
    QVERIFY2(windowPdf.error.isEmpty() && cliPdf.error.isEmpty(),
             qPrintable(windowPdf.error + cliPdf.error));
    // The PDFs are held against each other by page count and one known value, the throughput,
    // instead of line by line.
    QCOMPARE(cliPdf.pages, windowPdf.pages);
    const QString throughput =
        QString::fromStdString(FormatValue(main_->ExperimentCopy()->FloatIndicator(1, 255, 255)));
    QVERIFY(windowPdf.Text().contains(throughput));
    QVERIFY(cliPdf.Text().contains(throughput));
}

// Each row pairs the page the window runs from with the smo-run options for the same work, and
// gives the sections expected of both. The second row's report has a factor section where the
// first has indicators.
void ReportFormTest::WindowAndSmoRunReportTheSameReplications_data() {
    QTest::addColumn<QString>("example");
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("sections");
    QTest::newRow("replications") << kExample << int(TResultsForm::pgIndicators)
                                  << QStringList{QStringLiteral("--arrivals"),
                                                 QString::number(kArrivals)}
                                  << QStringList{"conditions", "scheme", "objects", "indicators",
                                                 "theory"};
    QTest::newRow("factor replications")
        << QStringLiteral(EXAMPLES_DIR "/factor_devices.qsf") << int(TResultsForm::pgDependencies)
        << QStringList{QStringLiteral("--factor")}
        << QStringList{"conditions", "scheme", "objects", "factor", "theory"};
}

void ReportFormTest::WindowAndSmoRunReportTheSameReplications() {
    QFETCH(QString, example);
    QFETCH(int, page);
    QFETCH(QStringList, options);
    QFETCH(QStringList, sections);
    // The number is repeated in the expected text below: four runs use streams 0 to 3, so changing
    // it means changing that text as well.
    constexpr int kReplications = 4;
    QVERIFY(main_->OpenFile(example));
    const bool factor = page == TResultsForm::pgDependencies;
    // The factor example keeps the stop criterion stored in its file, because smo-run is given no
    // --arrivals for it either. Changing it on one side only would make the reports differ.
    if (!factor) {
        M().stopByTime = 0;
        M().arrivalLimit = kArrivals;
    }
    RunInWindow(page, kReplications, 0);
    // A single experiment and a factor experiment keep their replications in different places, and
    // one of the two has to be filled after the run.
    QVERIFY(main_->Replications() != nullptr || main_->FactorReplications() != nullptr);
    const QString fromWindow = Path("window.html");
    Report(fromWindow);
    const QString fromSmoRun = Path("smo-run.html");
    SmoRun(QStringList{example} + options +
           QStringList{QStringLiteral("--replications"), QString::number(kReplications),
                       QStringLiteral("--report"), fromSmoRun});

    // Only the date is dropped here. The random number row stays, since both programs ran the same
    // numbered streams.
    const HtmlReport window = WithoutDate(ReadHtmlReportFile(fromWindow));
    const HtmlReport cli = WithoutDate(ReadHtmlReportFile(fromSmoRun));
    QCOMPARE(window.SectionIds(), sections);
    CompareReports(window, cli);
    // The values are means with their half-widths, the streams those of the replications.
    QStringList cells;
    // The cells of all sections are pooled, so the two checks below do not depend on which table
    // holds a value.
    for (const HtmlSection& section : window.sections) {
        for (const HtmlTable& table : section.tables) {
            for (const QStringList& row : table.rows) {
                cells << row;
            }
        }
    }
    QVERIFY(cells.contains(QStringLiteral("независимые прогоны: 4 прогона (потоки 0–3)")));
    // At least three cells must hold a mean with its half-width, such as "a ± b". This guards
    // against two reports that agree only because both lack the intervals.
    QVERIFY(cells.filter(QStringLiteral(" ± ")).size() >= 3);
    // The factor charts draw each response's confidence band, its line's colour seen through.
    QFile html(fromWindow);
    QVERIFY(html.open(QIODevice::ReadOnly));
    // Compared with factor instead of merely being required: the band has to be in the factor
    // report and must not turn up in the other one.
    QCOMPARE(html.readAll().contains("fill-opacity=\"0.215686\""), factor);
}

QTEST_MAIN(ReportFormTest)
#include "report_form_test.moc"
