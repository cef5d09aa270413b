// The report written: the HTML is one well-formed, self-contained file that holds the document's
// sections and tables cell for cell and its pictures as SVG; the PDF has the pages it says, page
// numbers, the Cyrillic and Greek letters, a table's head on every page it runs over and no row
// broken between pages; a file that cannot be written is left as it was.
#include "gui/report/report_writer.h"

#include "analysis/application_data.h"
#include "engine/queuing_system.h"
#include "files/model_file.h"
#include "gui/report/report_pictures.h"
#include "report_reading.h"
#include "stat/random_stat.h"
#include "study/model_runs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>

namespace {

// Report and model strings are UTF-8 in std::string, while Qt Test compares and prints QString, so
// expected values pass through here first.
QString Q(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// Loads a model from the examples folder by its bare name and gives the caller ownership. A failed
// load comes back as null. EXAMPLES_DIR has to be a string literal set by the build, because it is
// joined to the pattern at compile time.
std::unique_ptr<CQueuingSystem> Example(const QString& name) {
    std::unique_ptr<CQueuingSystem> model;
    // LoadModelFile fills two models; the second is not needed here and is dropped on return.
    std::unique_ptr<CQueuingSystem> copy;
    const std::string path = QStringLiteral(EXAMPLES_DIR "/%1.qsf").arg(name).toStdString();
    if (LoadModelFile(path, model, copy) != LoadResult::Ok) {
        return nullptr;
    }
    PlaceUnplacedObjects(*model);
    return model;
}

// Resetting the random source first keeps a run's numbers from depending on which tests drew from
// it earlier.
void RunShort(CQueuingSystem& model, uint32_t arrivals) {
    ResetRandomSource();
    RunSettings settings;
    settings.arrivalLimit = arrivals;
    ApplyRunSettings(settings, model);
    RunInARow(settings, model);
}

// The subject only points at the model, so the model must outlive it. Results are decided at the
// moment of the call: taken before a run that sets resultsPresent, the subject would carry a null
// results pointer.
ReportSubject SubjectOf(const CQueuingSystem& model) {
    ReportSubject subject;
    subject.model = &model;
    subject.results = model.resultsPresent != 0 ? &model : nullptr;
    subject.stream = 0;
    // A fixed date instead of the clock lets the HTML test compare the closing head paragraph word
    // for word.
    subject.date = "01.02.2025 10:00";
    return subject;
}

// mm1 with its queue's waiting times and its channel's service times kept, a normal service law
// and an exponential law tested against the service times.
struct Mm1WithHistograms {
    // Initialised before the constructor body runs. The model lives on the heap, and subject
    // points to it there.
    std::unique_ptr<CQueuingSystem> model = Example(QStringLiteral("mm1"));
    ReportSubject subject;

    Mm1WithHistograms() {
        // The casts rely on the mm1 example holding a queue and a channel under exactly these
        // names.
        auto& queue = static_cast<CQueue&>(*model->FindObject("Очередь"));
        auto& channel = static_cast<CChannel&>(*model->FindObject("Прибор"));
        // Collection is switched on and the law changed before RunShort, since the histograms are
        // gathered during the run. The subject is built after it, when resultsPresent can be read.
        queue.waitHistOn[0] = 1;
        channel.collectServiceHistogram = 1;
        channel.serviceLaws[0] = DLaw{lkNormal, 1.0f, 0.25f};
        RunShort(*model, 3000);
        subject = SubjectOf(*model);
        // The tested law repeats the service law set above, which is why the reports are searched
        // for "a = 1, σ = 0.25".
        subject.fits.push_back(
            {{icServiceTimeHistogram, channel.index, kNone}, DLaw{lkNormal, 1.0f, 0.25f}});
    }
};

QStringList Cells(const std::vector<std::string>& cells) {
    QStringList list;
    for (const std::string& cell : cells) {
        list << Q(cell);
    }
    return list;
}

// True only if the file opened and took every byte; a partial write counts as failure.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as empty, so comparing with known non-empty content also
// fails when the file is gone.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Generator -> (queue -> channel) x 124 -> the refusal dispose: 250 objects, the first 20 queues
// keeping their waiting times.
std::unique_ptr<CQueuingSystem> LargeModel() {
    auto model = std::make_unique<CQueuingSystem>();
    model->AddRequestType("Заявка");
    CGenerator* generator = model->AddGenerator("Источник");
    generator->intervalLaw = DLaw{lkExponential, 0.5f, 0.0f};
    generator->AddType(0);
    generator->typeProbs[0] = 1.0f;
    generator->x = 20;
    generator->y = 20;
    // The tail of the chain so far. Each stage links from it and then moves it to its own channel,
    // so after the loop it is the last channel, which is joined to the dispose.
    CQSObject* previous = generator;
    for (int stage = 1; stage <= 124; ++stage) {
        CQueue* queue = model->AddQueue("Очередь" + std::to_string(stage));
        CChannel* channel = model->AddChannel("Прибор" + std::to_string(stage));
        for (DLaw& law : channel->serviceLaws) {
            law = DLaw{lkExponential, 1.0f, 0.0f};
        }
        // Ten stages to a row, each 160 wide. Stage 124 gives row 12 and column 3, so its queue
        // stands at x = 580, y = 1100, and the dispose at y = 1300 lies below every row.
        const int row = (stage - 1) / 10;
        const int column = (stage - 1) % 10;
        queue->x = 100 + column * 160;
        queue->y = 20 + row * 90;
        channel->x = queue->x + 70;
        channel->y = queue->y;
        queue->waitHistOn[0] = stage <= 20 ? 1 : 0;
        model->AddLink(previous->index, queue->index);
        model->AddLink(queue->index, channel->index);
        previous = channel;
    }
    CDispose* exit = model->AddDispose("Сток отказов");
    // The dispose is named by its text, so it is added first.
    model->SetRefusalDispose("Сток отказов");
    exit->x = 20;
    exit->y = 1300;
    model->AddLink(previous->index, exit->index);
    return model;
}

} // namespace

// Qt Test runs each private slot as one test. The tests share nothing but the temporary folder,
// where each writes under its own file names, so their order does not matter.
class ReportWriterTest : public QObject {
    Q_OBJECT

private slots:
    void HtmlIsSelfContainedAndHoldsTheDocument();
    void PdfHasItsPagesNumbersAndLetters();
    void RowsAreNeverBrokenAndHeadsRepeat();
    void LargeModelIsWrittenAndSplitsItsTables();
    void TargetThatCannotBeWrittenIsLeftAsItWas();
    void SchemePictureIsVectorAndHoldsTheNames();

private:
    // Removed with its contents when the test object is destroyed.
    QTemporaryDir dir_;
};

void ReportWriterTest::HtmlIsSelfContainedAndHoldsTheDocument() {
    Mm1WithHistograms mm1;
    // The document is built here as well as written, so that the parsed HTML can be compared with
    // the very blocks it came from.
    const ReportDocument document = BuildReport(mm1.subject, AllReportParts());
    const ReportPictures pictures = DrawPictures(document, *mm1.model);
    const HtmlReport html = ReadHtmlReport(ReportHtml(document, pictures));
    QVERIFY2(html.error.isEmpty(), qPrintable(html.error));
    QVERIFY2(html.references.isEmpty(), qPrintable(html.references.join(QLatin1Char(' '))));
    QCOMPARE(html.title, Q(document.title));
    QCOMPARE(html.headParagraphs.first(), QStringLiteral("Модель: ") + Q(mm1.model->name));
    QCOMPARE(html.headParagraphs.last(), QStringLiteral("Отчёт составлен 01.02.2025 10:00."));

    // Every part in order, each table cell for cell, values right-aligned.
    QStringList ids;
    // Pointers into document.blocks, valid because the document is not changed after this.
    QList<const ReportTable*> tables;
    int figures = 0;
    for (const ReportBlock& block : document.blocks) {
        // Only headings that open a part carry one; subheadings have none and must not be counted
        // as sections.
        if (block.kind == ReportBlock::Kind::Heading && block.part) {
            ids << Q(ReportPartId(*block.part));
        } else if (block.kind == ReportBlock::Kind::Table) {
            tables << &block.table;
        } else if (block.kind == ReportBlock::Kind::Picture) {
            ++figures;
        }
    }
    // The literal list fixes which parts appear and in what order; the comparison after it ties
    // the same list to the document's headings. The inner parentheses keep the macro from
    // splitting the list at its commas.
    QCOMPARE(html.SectionIds(), (QStringList{"conditions", "scheme", "objects", "indicators",
                                             "histograms", "theory"}));
    QCOMPARE(html.SectionIds(), ids);
    // Tables are gathered across sections in file order, so index t means the same table in both
    // lists.
    QList<HtmlTable> written;
    int writtenFigures = 0;
    for (const HtmlSection& section : html.sections) {
        written << section.tables;
        writtenFigures += section.figures;
    }
    QCOMPARE(written.size(), tables.size());
    for (qsizetype t = 0; t < tables.size(); ++t) {
        const ReportTable& table = *tables[t];
        QCOMPARE(written[t].head, Cells(table.head));
        QCOMPARE(written[t].rows.size(), qsizetype(table.rows.size()));
        for (size_t r = 0; r < table.rows.size(); ++r) {
            QCOMPARE(written[t].rows[qsizetype(r)], Cells(table.rows[r].cells));
            QCOMPARE(written[t].group[qsizetype(r)], table.rows[r].group);
            // Group rows are left out, and so are rows with no cell beyond the text columns, since
            // their last cell is not a value. With textColumns = 1, a row of three cells is
            // checked and a row of one is not.
            if (!table.rows[r].group && table.rows[r].cells.size() > table.textColumns) {
                QCOMPARE(written[t].classes[qsizetype(r)].last(), QStringLiteral("value"));
            }
        }
    }
    // The scheme and both histograms, each as SVG inside the file.
    QCOMPARE(figures, 3);
    QCOMPARE(writtenFigures, figures);
    QCOMPARE(html.svgs, figures);
    const HtmlSection* histograms = html.Section(QStringLiteral("histograms"));
    QVERIFY(histograms != nullptr);
    QCOMPARE(histograms->subheadings.size(), 2);
    QVERIFY(histograms->paragraphs.join(QLatin1Char('\n'))
                .contains(QStringLiteral("Проверенный закон распределения: Нормальный, a = 1, "
                                         "σ = 0.25.")));
}

void ReportWriterTest::PdfHasItsPagesNumbersAndLetters() {
    Mm1WithHistograms mm1;
    const QString path = dir_.filePath(QStringLiteral("mm1.pdf"));
    int pages = 0;
    QVERIFY(WriteReport(path.toStdString(), mm1.subject, AllReportParts(), &pages));
    const PdfReport pdf = ReadPdfReport(path);
    QVERIFY2(pdf.error.isEmpty(), qPrintable(pdf.error));
    // More than one page is needed for the "page of pages" check to mean anything.
    QVERIFY(pages >= 2);
    QCOMPARE(pdf.pages, pages);
    // Pages are indexed from 0 but printed from 1: with two pages, index 0 must read "Страница 1
    // из 2".
    for (int p = 0; p < pdf.pages; ++p) {
        QVERIFY(
            pdf.pageTexts[p].contains(QStringLiteral("Страница %1 из %2").arg(p + 1).arg(pages)));
    }
    QVERIFY(pdf.pageTexts[0].contains(QStringLiteral("Отчёт о моделировании")));
    QVERIFY(pdf.pageTexts[0].contains(QStringLiteral("Модель: ") + Q(mm1.model->name)));
    const QString text = pdf.Text();
    // The samples cover Cyrillic headings, the Greek λ, σ and α, and one computed figure,
    // formatted with the same FormatValue so that rounding cannot make the two differ.
    for (const QString& expected :
         {QStringLiteral("Условия эксперимента"), QStringLiteral("Показатели СМО"),
          QStringLiteral("Показательный, λ = "), QStringLiteral("Нормальный, a = 1, σ = 0.25"),
          QStringLiteral("уровень значимости α = 0,05"), QStringLiteral("Сравнение с теорией"),
          Q(FormatValue(mm1.model->FloatIndicator(icThroughput, kNone, kNone)))}) {
        QVERIFY2(text.contains(expected), qPrintable(expected));
    }

    // The pictures are vectors with real text: the scheme's names and the charts' titles read
    // back out of a report of only those parts.
    ReportParts pictures;
    pictures.set(size_t(ReportPart::Scheme));
    pictures.set(size_t(ReportPart::Histograms));
    const QString picturesPath = dir_.filePath(QStringLiteral("pictures.pdf"));
    QVERIFY(WriteReport(picturesPath.toStdString(), mm1.subject, pictures));
    const QString shown = ReadPdfReport(picturesPath).Text();
    for (uint8_t i = 0; i < mm1.model->ObjectCount(); ++i) {
        QVERIFY2(shown.contains(Q(mm1.model->Object(i)->name)), mm1.model->Object(i)->name.c_str());
    }
    QCOMPARE(shown.count(QStringLiteral("Время ожидания (Очередь)")), 2); // heading and chart

    // A study writes its precision with ε.
    ReplicationPlan plan;
    QVERIFY(ReadModelFileBytes(EXAMPLES_DIR "/tandem.qsf", plan.modelBytes) == LoadResult::Ok);
    plan.count = 6;
    plan.jobs = 2;
    plan.precision = 0.5;
    plan.settings.arrivalLimit = 500;
    const ReplicationResult result = RunReplications(plan);
    QCOMPARE(result.end, ReplicationEnd::Completed);
    std::unique_ptr<CQueuingSystem> tandem = Example(QStringLiteral("tandem"));
    // This model is only loaded, not run here; the replications' figures come from the study
    // result, which must stay alive while the subject points to it.
    ReportSubject study = SubjectOf(*tandem);
    study.study = &result;
    const QString studyPath = dir_.filePath(QStringLiteral("study.pdf"));
    QVERIFY(WriteReport(studyPath.toStdString(), study, AllReportParts(), &pages));
    const PdfReport studyPdf = ReadPdfReport(studyPath);
    QCOMPARE(studyPdf.pages, pages);
    // The plan's precision of 0.5 shows up as ε, and the ± sign shows that estimates are written
    // with their half-widths.
    QVERIFY(studyPdf.Text().contains(QStringLiteral("ε = 0.5")));
    QVERIFY(studyPdf.Text().contains(QStringLiteral(" ± ")));
}

void ReportWriterTest::RowsAreNeverBrokenAndHeadsRepeat() {
    ReportDocument document;
    document.title = "Таблица";
    ReportBlock heading;
    heading.kind = ReportBlock::Kind::Heading;
    heading.part = ReportPart::Objects;
    heading.text = "Строки";
    document.blocks.push_back(heading);
    ReportBlock block;
    block.kind = ReportBlock::Kind::Table;
    block.table.head = {"Колонка", "Число"};
    // 50 of the 150 rows are four lines high and 100 are one line, 300 lines in all, enough to
    // fill at least three pages.
    for (int r = 1; r <= 150; ++r) {
        const std::string n = std::to_string(r);
        // Every third row is four lines high.
        block.table.rows.push_back(
            {{r % 3 == 0 ? "r" + n + "a\nr" + n + "b\nr" + n + "c\nr" + n + "d" : "r" + n + "a", n},
             false});
    }
    document.blocks.push_back(block);
    int pages = 0;
    const QString path = dir_.filePath(QStringLiteral("rows.pdf"));
    // The document has no picture blocks, so an empty set of pictures is enough.
    QVERIFY(WriteFile(path, ReportPdf(document, ReportPictures(), &pages)));
    const PdfReport pdf = ReadPdfReport(path);
    QVERIFY2(pdf.error.isEmpty(), qPrintable(pdf.error));
    QCOMPARE(pdf.pages, pages);
    QVERIFY(pages >= 3);
    for (int p = 0; p < pdf.pages; ++p) {
        // Exactly one head per page: zero would mean a page without a repeated head, two a head
        // drawn twice. The title and heading do not contain this word.
        QCOMPARE(pdf.pageTexts[p].count(QStringLiteral("Колонка")), 1);
        for (int r = 3; r <= 150; r += 3) {
            const QString first = QStringLiteral("r%1a\\b").arg(r);
            const QString last = QStringLiteral("r%1d\\b").arg(r);
            // A tall row's first and last lines must both be on the page or both be absent. If row
            // 3 were split, one page would hold r3a without r3d.
            QCOMPARE(pdf.pageTexts[p].contains(QRegularExpression(first)),
                     pdf.pageTexts[p].contains(QRegularExpression(last)));
        }
    }
    // The check above also holds for a row that is on no page, so this one makes sure the table
    // was written to its last row.
    QVERIFY(pdf.Text().contains(QRegularExpression(QStringLiteral("r150a\\b"))));
}

void ReportWriterTest::LargeModelIsWrittenAndSplitsItsTables() {
    std::unique_ptr<CQueuingSystem> model = LargeModel();
    // One generator, 124 queues, 124 channels and one dispose.
    QCOMPARE(int(model->ObjectCount()), 250);
    RunShort(*model, 20000);
    const ReportSubject subject = SubjectOf(*model);
    QCOMPARE(KeptHistograms(*model).size(), size_t(20));

    QElapsedTimer timer;
    timer.start();
    const QString html = dir_.filePath(QStringLiteral("large.html"));
    QVERIFY(WriteReport(html.toStdString(), subject, AllReportParts()));
    // restart() returns the HTML time and starts the PDF's count from zero.
    const qint64 htmlTime = timer.restart();
    const QString pdf = dir_.filePath(QStringLiteral("large.pdf"));
    int pages = 0;
    QVERIFY(WriteReport(pdf.toStdString(), subject, AllReportParts(), &pages));
    // For the record only; the speed is looked at by hand.
    qInfo("250 objects, 20 histograms: HTML in %lld ms, PDF of %d pages in %lld ms", htmlTime,
          pages, timer.elapsed());

    const HtmlReport read = ReadHtmlReportFile(html);
    QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
    // The scheme and the 20 kept histograms.
    QCOMPARE(read.svgs, 21);
    QCOMPARE(read.Section(QStringLiteral("objects"))->tables.last().rows.size(), 250);
    const PdfReport written = ReadPdfReport(pdf);
    QCOMPARE(written.pages, pages);
    // The objects' table runs over pages with its head on each.
    int heads = 0;
    // Counts pages, not occurrences, so a page showing the phrase twice still adds one.
    for (const QString& page : written.pageTexts) {
        heads += page.contains(QStringLiteral("Приемники заявок")) ? 1 : 0;
    }
    QVERIFY(heads >= 3);
    // The last channel of the chain must be in the PDF, so the long tables were not cut off.
    QVERIFY(written.Text().contains(QStringLiteral("Прибор124")));
}

void ReportWriterTest::TargetThatCannotBeWrittenIsLeftAsItWas() {
    Mm1WithHistograms mm1;
    // A folder in the file's place, and a folder that does not exist.
    const QString folder = dir_.filePath(QStringLiteral("folder.html"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(!WriteReport(folder.toStdString(), mm1.subject, AllReportParts()));
    QVERIFY(QFileInfo(folder).isDir());
    const QString missing = dir_.filePath(QStringLiteral("missing/report.pdf"));
    QVERIFY(!WriteReport(missing.toStdString(), mm1.subject, AllReportParts()));
    QVERIFY(!QFileInfo::exists(dir_.filePath(QStringLiteral("missing"))));

    // A write cut short by the file-size limit leaves the old report whole and no other file.
    QTemporaryDir here;
    const QString old = here.filePath(QStringLiteral("report.html"));
    QVERIFY(WriteFile(old, "old report"));
    struct rlimit limit {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, the write fails
    // with an error instead, which WriteReport can return.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = limit;
    // Only the soft limit is lowered; the hard one stays, so the process may raise the limit back.
    // The 10 bytes of the old report fit under 1000, the new report does not.
    small.rlim_cur = 1000;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The outcome is kept and checked only after the limit and the signal handler are restored. A
    // failing QVERIFY returns at once, which would leave the small limit on for every later write
    // of the process.
    const bool written = WriteReport(old.toStdString(), mm1.subject, AllReportParts());
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous);
    QVERIFY(!written);
    QCOMPARE(FileBytes(old), QByteArray("old report"));
    // Hidden files are listed too, so a temporary file left under a dot name would be noticed.
    QCOMPARE(QDir(here.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"report.html"});
}

void ReportWriterTest::SchemePictureIsVectorAndHoldsTheNames() {
    std::unique_ptr<CQueuingSystem> model = Example(QStringLiteral("tandem"));
    const QByteArray svg = SvgOf(SchemePainting(*model));
    QVERIFY(QSvgRenderer(svg).isValid());
    // Shapes and text, no picture copied in as pixels.
    QVERIFY(!svg.contains("<image"));
    QVERIFY(svg.contains("<path"));
    for (uint8_t i = 0; i < model->ObjectCount(); ++i) {
        // Names are escaped as they must be in SVG text, where & is written as &amp;, and then
        // compared as UTF-8 bytes.
        QVERIFY(svg.contains(Q(model->Object(i)->name).toHtmlEscaped().toUtf8()));
    }
    // A model without objects gives no picture at all, not an empty SVG frame.
    QVERIFY(SvgOf(SchemePainting(CQueuingSystem())).isEmpty());
}

// Supplies main() with the application object that drawing text needs. The moc output is included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(ReportWriterTest)
#include "report_writer_test.moc"
