/*
 * Runs the functions that save or copy the indicator report and the chart picture, with scripted
 * answers in place of real dialogs. A test first tells prompts_ which save path or message to
 * expect, then calls the export function, then reads the recorded calls and the resulting file or
 * clipboard. Report tests that need results get them from a short simulation run. The temporary
 * folder is shared by the whole test object, while the record of prompts is cleared before each
 * test and checked for surprises after it.
 */
#include "gui/experiment/result_export.h"

#include "analysis/application_data.h"
#include "engine/queuing_system.h"
#include "recording_prompts.h"
#include "stream/text_codec.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <memory>

namespace {

// A run model: generator -> channel -> dispose, type "Заявка".
std::unique_ptr<CQueuingSystem> RunModel() {
    // Resetting first makes the run start from the same random state whichever tests ran before
    // it.
    ResetRandomSource();
    auto m = std::make_unique<CQueuingSystem>();
    m->AddRequestType("Заявка");
    CGenerator* generator = m->AddGenerator("Генератор1");
    generator->intervalLaw = DLaw{lkExponential, 1.0f, 0.0f};
    generator->AddType(0);
    generator->typeProbs[0] = 1.0f;
    m->AddChannel("Канал1")->serviceLaws[0] = DLaw{lkUniform, 0.2f, 0.8f};
    m->AddDispose("Сток1");
    // The links go by position in the order of adding: 0 is the generator, 1 the channel, 2 the
    // dispose. Adding an object earlier would shift these numbers.
    m->AddLink(0, 1);
    m->AddLink(1, 2);
    m->stopByTime = 1;
    m->timeLimit = 50.0f;
    m->Run();
    return m;
}

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives the same empty array as an empty file, so callers also
    // need a check that fails on empty bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QString kTextFilter = QStringLiteral("Текстовый файл (*.txt)|*.txt|Все файлы (*.*)|*.*");

} // namespace

class ResultExportTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void ReportFileNeedsAnExperiment();
    void ReportFileInCp1251WithCrLf();
    void ReportFileFailures_data();
    void ReportFileFailures();
    void ReportToTheClipboard();
    void ChartPictureFiles();

private:
    RecordingPrompts prompts_;
    QTemporaryDir dir_;
};

void ResultExportTest::init() {
    prompts_.Clear();
}

void ResultExportTest::cleanup() {
    // A check that fails here fails the test that has just run, so a stray dialog is caught even
    // where the test body does not look for one.
    QVERIFY2(!prompts_.Unexpected(), qPrintable(prompts_.UnexpectedText()));
}

void ResultExportTest::ReportFileNeedsAnExperiment() {
    prompts_.ExpectMessage(mbOk);
    SaveIndicatorReport(prompts_, nullptr, nullptr);
    QCOMPARE(prompts_.MessageTexts(), QStringList{QStringLiteral("Эксперимент не был проведен.")});
    const auto call = prompts_.CallsOf(RecordingPrompts::Kind::Message).front();
    QCOMPARE(call.caption, QStringLiteral("Ошибка"));
    QCOMPARE(call.icon, MessageIcon::Warning);
    // The missing model must be noticed before the user is asked for a path.
    QVERIFY(prompts_.CallsOf(RecordingPrompts::Kind::SaveFile).empty());
}

void ResultExportTest::ReportFileInCp1251WithCrLf() {
    const auto model = RunModel();
    const QString path = dir_.filePath(QStringLiteral("отчёт.txt"));
    prompts_.ExpectSaveFile(path);
    SaveIndicatorReport(prompts_, nullptr, model.get());
    const auto save = prompts_.CallsOf(RecordingPrompts::Kind::SaveFile);
    QCOMPARE(save.size(), std::size_t(1));
    QCOMPARE(save.front().filter, kTextFilter);
    QCOMPARE(save.front().defaultSuffix, QStringLiteral("txt"));
    QVERIFY(prompts_.CallsOf(RecordingPrompts::Kind::Message).empty());

    const QByteArray bytes = FileBytes(path);
    const std::string report = IndicatorReport(model.get());
    // The expected bytes take the same two steps from the UTF-8 report: line ends first, then the
    // code page.
    QCOMPARE(bytes, QByteArray::fromStdString(Utf8ToCp1251(ToCrLf(report))));
    QVERIFY(bytes.contains("\r\n"));
    // A bare LF would raise the first count but not the second. In the check below, the digit has
    // a literal of its own because a hex escape would otherwise swallow it: \xEB1 reads as one
    // number.
    QCOMPARE(bytes.count("\n"), bytes.count("\r\n"));
    // "Канал1" in CP1251: К = 0xCA.
    QVERIFY(bytes.contains(QByteArray("\xCA\xE0\xED\xE0\xEB"
                                      "1")));

    // Cancel writes nothing.
    prompts_.ExpectSaveFile(QString());
    SaveIndicatorReport(prompts_, nullptr, model.get());
    // The earlier bytes are known not to be empty, so equality also shows that the file is still
    // there.
    QCOMPARE(FileBytes(path), bytes);
}

void ResultExportTest::ReportFileFailures_data() {
    QTest::addColumn<QString>("name");
    // Opening a file for writing does not create its parent folder, and this one is never made.
    QTest::newRow("missing folder") << QStringLiteral("нет/отчёт.txt");
    QTest::newRow("a folder in place of the file") << QStringLiteral("папка");
}

void ResultExportTest::ReportFileFailures() {
    QFETCH(QString, name);
    // mkpath also succeeds when the folder exists, which matters because both rows use the same
    // dir_.
    QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("папка")));
    const auto model = RunModel();
    const QString path = dir_.filePath(name);
    prompts_.ExpectSaveFile(path);
    prompts_.ExpectMessage(mbOk);
    SaveIndicatorReport(prompts_, nullptr, model.get());
    QCOMPARE(prompts_.MessageTexts(),
             QStringList{QStringLiteral("Невозможно открыть файл \"") +
                         QDir::toNativeSeparators(path) + QStringLiteral("\" для записи.")});
    QCOMPARE(prompts_.CallsOf(RecordingPrompts::Kind::Message).front().caption,
             QStringLiteral("Ошибка"));
}

void ResultExportTest::ReportToTheClipboard() {
    // A known text goes in first, so that a call without a model can be seen to leave the
    // clipboard alone.
    QGuiApplication::clipboard()->setText(QStringLiteral("прежний"));
    CopyIndicatorReport(nullptr);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("прежний"));
    const auto model = RunModel();
    CopyIndicatorReport(model.get());
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QString::fromStdString(IndicatorReport(model.get())));
    // Two empty texts would pass the comparison above; this check would not.
    QVERIFY(QGuiApplication::clipboard()->text().contains(QStringLiteral("Канал1")));
}

void ResultExportTest::ChartPictureFiles() {
    QLabel chart(QStringLiteral("Гистограмма"));
    // A plain label serves as the chart: one solid colour and a fixed size make the picture
    // predictable.
    chart.setStyleSheet(QStringLiteral("background: rgb(0, 0, 160); color: white"));
    chart.setAutoFillBackground(true);
    chart.resize(120, 40);
    chart.show();

    const QString path = dir_.filePath(QStringLiteral("график.bmp"));
    prompts_.ExpectSaveFile(path);
    SaveChartPicture(prompts_, nullptr, chart);
    const QByteArray bytes = FileBytes(path);
    QVERIFY(bytes.startsWith("BM"));
    const QImage saved = QImage::fromData(bytes, "BMP");
    QCOMPARE(saved.size(), QSize(120, 40));
    // The pixel lies near the corner, away from the text, so it has the pure background colour.
    QCOMPARE(saved.pixelColor(1, 1), QColor(0, 0, 160));

    CopyChartPicture(chart);
    // Images in different pixel formats do not compare equal, so both are brought to one format
    // first.
    QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
             saved.convertToFormat(QImage::Format_RGB32));

    const QString bad = dir_.filePath(QStringLiteral("нет/график.bmp"));
    prompts_.ExpectSaveFile(bad);
    prompts_.ExpectMessage(mbOk);
    SaveChartPicture(prompts_, nullptr, chart);
    // The record still covers the first save, so a list of one text also shows that the successful
    // save gave no message.
    QCOMPARE(prompts_.MessageTexts(),
             QStringList{QStringLiteral("Невозможно открыть файл \"") +
                         QDir::toNativeSeparators(bad) + QStringLiteral("\" для записи.")});
}

QTEST_MAIN(ResultExportTest)
#include "result_export_form_test.moc"
