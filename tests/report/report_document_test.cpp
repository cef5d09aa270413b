// The report's document: which parts a model and its results give, and that every value in it
// is the one the program shows elsewhere (the indicator report, the summary of replications,
// the chi-square test, the factor table).
#include "report/report_document.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>

#include "analysis/application_data.h"
#include "analysis/hypothesis.h"
#include "analysis/report_layout.h"
#include "engine/queuing_system.h"
#include "files/model_file.h"
#include "report/object_settings.h"
#include "stat/random_stat.h"
#include "study/model_runs.h"

namespace {

// The raw bytes are kept apart from the parsed model because the replication plans take bytes.
// EXPECT is used since ASSERT cannot appear in a function that returns a value.
std::vector<uint8_t> ExampleBytes(const std::string& name) {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(ReadModelFileBytes(std::string(EXAMPLES_DIR) + "/" + name + ".qsf", bytes),
              LoadResult::Ok);
    return bytes;
}

std::unique_ptr<CQueuingSystem> Example(const std::string& name) {
    const std::vector<uint8_t> bytes = ExampleBytes(name);
    std::unique_ptr<CQueuingSystem> model;
    // ReadModelBytes fills two models. The tests need only the first, and this one is destroyed on
    // return.
    std::unique_ptr<CQueuingSystem> copy;
    EXPECT_EQ(ReadModelBytes(bytes.data(), bytes.size(), model, copy), LoadResult::Ok);
    PlaceUnplacedObjects(*model);
    return model;
}

// A short single run from the program's start state.
void RunShort(CQueuingSystem& model, uint32_t arrivals = 2000) {
    // Starting from the same random state makes a run independent of the tests before it, and two
    // runs of one model comparable.
    ResetRandomSource();
    RunSettings settings;
    settings.arrivalLimit = arrivals;
    // The settings go both into the model and to the run, and must be applied before it starts.
    ApplyRunSettings(settings, model);
    RunInARow(settings, model);
}

// Describes a model as a report on a single run on stream 0. Tests that report a study, another
// generator or double time change the fields afterwards.
ReportSubject SubjectOf(const CQueuingSystem& model) {
    ReportSubject subject;
    // The subject only points at the model, so the model must outlive it.
    subject.model = &model;
    // The same object serves as the model and as its results, but only once it holds some. A null
    // here is how a report learns that nothing has been run.
    subject.results = model.resultsPresent != 0 ? &model : nullptr;
    subject.stream = 0;
    // A fixed date keeps the reports the same from day to day.
    subject.date = "01.02.2025 10:00";
    return subject;
}

std::vector<ReportPart> PartsOf(const ReportDocument& document) {
    std::vector<ReportPart> parts;
    for (const ReportBlock& block : document.blocks) {
        // Headings without a part are subheadings and are passed over. The order is the
        // document's, so comparing with a list checks the sequence of parts too.
        if (block.kind == ReportBlock::Kind::Heading && block.part) {
            parts.push_back(*block.part);
        }
    }
    return parts;
}

// Collects the tables that stand between a part's heading and the next part's. The pointers lead
// into the document, which must outlive them.
std::vector<const ReportTable*> TablesOf(const ReportDocument& document, ReportPart part) {
    std::vector<const ReportTable*> tables;
    std::optional<ReportPart> current;
    for (const ReportBlock& block : document.blocks) {
        if (block.kind == ReportBlock::Kind::Heading && block.part) {
            // A heading without a part leaves the current one unchanged, so a table under a
            // subheading still belongs to the part above it.
            current = block.part;
        } else if (block.kind == ReportBlock::Kind::Table && current == part) {
            tables.push_back(&block.table);
        }
    }
    return tables;
}

// Flattens the document for text searches. Each cell ends with a tab, so a label and its value can
// be searched for as "label", tab, "value", tab, which pins the whole value.
std::string TextOf(const ReportDocument& document) {
    std::string text;
    for (const ReportBlock& block : document.blocks) {
        text += block.text + "\n";
        for (const std::string& cell : block.table.head) {
            text += cell + "\t";
        }
        for (const ReportTable::Row& row : block.table.rows) {
            for (const std::string& cell : row.cells) {
                text += cell + "\t";
            }
            text += "\n";
        }
    }
    return text;
}

// The values of a text report per heading, in their order: the text after a line's last tab.
std::map<std::string, std::vector<std::string>> ValuesOfText(const std::string& text) {
    std::map<std::string, std::vector<std::string>> values;
    std::istringstream in(text);
    std::string line;
    std::string heading;
    while (std::getline(in, line)) {
        if (line.empty()) {
            continue;
        }
        // A line that does not begin with a tab is a heading, and the values after it are filed
        // under it until the next one.
        if (line[0] != '\t') {
            heading = line;
            continue;
        }
        const size_t tab = line.rfind('\t');
        // The last tab must not be the leading one and must have text after it. "\tname\t0.5"
        // gives "0.5", while "\tname" has only its tab at 0 and is skipped, as is a line that ends
        // in a tab.
        if (tab > 0 && tab + 1 < line.size()) {
            values[heading].push_back(line.substr(tab + 1));
        }
    }
    return values;
}

// The same of the document's indicator tables: the system's table under the system's heading,
// the objects' under their group rows; the column is the value's (or the interval's).
std::map<std::string, std::vector<std::string>> ValuesOfDocument(const ReportDocument& document) {
    std::map<std::string, std::vector<std::string>> values;
    for (const ReportTable* table : TablesOf(document, ReportPart::Indicators)) {
        // The system's table has no group row, so its values need this heading, spelt exactly as
        // in the text report. It is set anew for each table.
        std::string heading = "Общесистемные показатели.";
        for (const ReportTable::Row& row : table->rows) {
            // A group row carries an object's heading in its first cell and no value of its own.
            if (row.group) {
                heading = row.cells.front();
                continue;
            }
            // The text columns come first, so their count is the index of the first value column.
            values[heading].push_back(row.cells[table->textColumns]);
        }
    }
    return values;
}

} // namespace

// A part is written only when the model and its results have something for it.
TEST(ReportDocumentTest, PartsFollowTheModelAndItsResults) {
    using P = ReportPart;
    // A model just read has no results, so the first list has no indicators. Theory needs only the
    // model and is there before any run.
    std::unique_ptr<CQueuingSystem> mm1 = Example("mm1");
    EXPECT_EQ(PartsOf(BuildReport(SubjectOf(*mm1), AllReportParts())),
              (std::vector<P>{P::Conditions, P::Scheme, P::Objects, P::Theory}));
    RunShort(*mm1);
    EXPECT_EQ(PartsOf(BuildReport(SubjectOf(*mm1), AllReportParts())),
              (std::vector<P>{P::Conditions, P::Scheme, P::Objects, P::Indicators, P::Theory}));

    // The queue's waiting times kept: the histograms follow the indicators.
    CQueue& queue = static_cast<CQueue&>(*mm1->FindObject("Очередь"));
    // The flag only tells the next run to collect the waiting times, so the model has to be run
    // again before the histograms appear.
    queue.waitHistOn[0] = 1;
    RunShort(*mm1);
    EXPECT_EQ(PartsOf(BuildReport(SubjectOf(*mm1), AllReportParts())),
              (std::vector<P>{P::Conditions, P::Scheme, P::Objects, P::Indicators, P::Histograms,
                              P::Theory}));
    // The user's choice leaves parts out; the head stays.
    ReportParts chosen;
    // The set of parts is indexed by the enumerator's number.
    chosen.set(size_t(P::Histograms));
    const ReportDocument some = BuildReport(SubjectOf(*mm1), chosen);
    EXPECT_EQ(PartsOf(some), (std::vector<P>{P::Histograms}));
    // ASSERT stops the test here, before the blocks are indexed.
    ASSERT_GE(some.blocks.size(), 2u);
    EXPECT_EQ(some.blocks[0].text, "Модель: " + mm1->name);
    EXPECT_EQ(some.blocks[0].role, "model");

    // A model theory has nothing for; a one-factor experiment.
    std::unique_ptr<CQueuingSystem> failures = Example("failures_reserve");
    EXPECT_FALSE(ReportPartApplies(SubjectOf(*failures), P::Theory));
    std::unique_ptr<CQueuingSystem> factor = Example("factor_devices");
    // The model has a factor, but the part applies only once the experiment has been run.
    EXPECT_FALSE(ReportPartApplies(SubjectOf(*factor), P::Factor));
    ResetRandomSource();
    // The call returns an error text, and an empty one means success.
    ASSERT_EQ(RunFactorExperiments(RunSettings{}, *factor), "");
    EXPECT_TRUE(ReportPartApplies(SubjectOf(*factor), P::Factor));
    // The experiment leaves a table of responses, not the indicators of one run, so that part
    // stays out.
    EXPECT_FALSE(ReportPartApplies(SubjectOf(*factor), P::Indicators));
}

// The indicators are grouped by kind, and each one is the value the indicator report writes.
// The conditions say how the run kept its time: a float whose step at the end they give, or
// double during the run.
TEST(ReportDocumentTest, ConditionsTellTheTimesPrecision) {
    std::unique_ptr<CQueuingSystem> mm1 = Example("mm1");
    for (const bool doubleTime : {false, true}) {
        SCOPED_TRACE(doubleTime);
        // Both passes use the same model, so the random state is reset for each.
        ResetRandomSource();
        RunSettings settings;
        settings.arrivalLimit = 2000;
        settings.doubleTime = doubleTime;
        ApplyRunSettings(settings, *mm1);
        RunInARow(settings, *mm1);
        ReportSubject subject = SubjectOf(*mm1);
        // SubjectOf does not set this, so the report must be told how the run kept its time.
        subject.doubleTime = doubleTime;
        const std::string text = TextOf(BuildReport(subject, AllReportParts()));
        // Each phrase must be present in one mode and absent in the other, so a report that always
        // wrote both would fail.
        EXPECT_EQ(text.find("его шаг") != std::string::npos, !doubleTime);
        EXPECT_EQ(text.find("64-разрядное число с плавающей точкой (двойная точность) во время "
                            "прогона, в результатах - 32-разрядные") != std::string::npos,
                  doubleTime);
    }
}

TEST(ReportDocumentTest, IndicatorValuesAreTheIndicatorReports) {
    for (const char* name :
         {"mm1", "tandem", "priorities", "failures_reserve", "mm3_limited_queue"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<CQueuingSystem> model = Example(name);
        RunShort(*model);
        const ReportDocument document = BuildReport(SubjectOf(*model), AllReportParts());
        const auto values = ValuesOfDocument(document);
        // The two maps come from separately written outputs, so equality checks the headings, the
        // number of values under each, their order and their formatted text.
        EXPECT_EQ(values, ValuesOfText(IndicatorReport(model.get())));
        EXPECT_GE(values.size(), 3u) << "the model's, a channel's, a dispose's";
        std::vector<std::string> groups;
        for (const ReportBlock& block : document.blocks) {
            // rfind with position 0 tests for a prefix: only headings that begin with the word are
            // kept.
            if (block.kind == ReportBlock::Kind::Heading && block.level == 2 &&
                block.text.rfind("Показатели", 0) == 0) {
                groups.push_back(block.text);
            }
        }
        // Only the ends of the order are fixed, since the groups between them depend on the kinds
        // of object in each model.
        EXPECT_EQ(groups.front(), "Показатели СМО");
        EXPECT_EQ(groups.back(), "Показатели стоков");
    }
}

// After a study every indicator is the mean ± half-width of the summary, with its spread, and
// the conditions and the theory say so.
TEST(ReportDocumentTest, StudyShowsTheSummaryWithItsIntervals) {
    ReplicationPlan plan;
    // The plan takes the model as file bytes, not as a live object.
    plan.modelBytes = ExampleBytes("tandem");
    plan.count = 3;
    // Two jobs share three runs, so the summary must not depend on which run ends first.
    plan.jobs = 2;
    plan.settings.arrivalLimit = 1000;
    const ReplicationResult result = RunReplications(plan);
    ASSERT_EQ(result.end, ReplicationEnd::Completed);
    // The model is read anew and is not run in this test, so the values checked below come from
    // the study.
    std::unique_ptr<CQueuingSystem> model = Example("tandem");
    ReportSubject subject = SubjectOf(*model);
    // Several streams were used, so the single stream that SubjectOf sets would be untrue.
    subject.stream.reset();
    subject.study = &result;
    const ReportDocument document = BuildReport(subject, AllReportParts());

    std::map<std::string, std::vector<std::string>> expected;
    // The series lie in one flat list while the layout is split into sections, so k runs on across
    // them. After a first section of 4 lines the next one begins at k = 4.
    size_t k = 0;
    for (const ReportSection& section : result.layout) {
        for (size_t i = 0; i < section.lines.size(); ++i, ++k) {
            const SampleSummary& s = result.series[k].summary;
            // The summary holds doubles. They are narrowed to float before formatting, and the
            // texts must agree digit for digit.
            expected[section.title].push_back(FormatValue(float(s.mean)) + " ± " +
                                              FormatValue(float(s.halfWidth)));
        }
    }
    EXPECT_EQ(ValuesOfDocument(document), expected);
    EXPECT_GE(expected.size(), 3u);
    const std::string text = TextOf(document);
    // Three runs take streams 0, 1 and 2, one each.
    EXPECT_NE(text.find("независимые прогоны: 3 прогона (потоки 0–2)"), std::string::npos);
    EXPECT_NE(text.find("α = 0.05"), std::string::npos);
    const std::vector<const ReportTable*> theory = TablesOf(document, ReportPart::Theory);
    ASSERT_EQ(theory.size(), 1u);
    EXPECT_EQ(theory[0]->head.back(), "Теория в интервале");
}

// The conditions name the generator the runs drew from, with the stream length only where the
// generator has one.
TEST(ReportDocumentTest, ConditionsNameTheGeneratorAndItsStreams) {
    std::unique_ptr<CQueuingSystem> model = Example("mm1");
    RunShort(*model, 200);
    // An empty study is enough here, because only the description of the generator is looked at.
    // It is declared outside the loop since the subject keeps a pointer to it.
    const ReplicationResult study;
    // The linear generator's period of 2^32 is cut into streams of 2^26 = 67108864 numbers, which
    // gives 64 of them. The Philox rows name no length, and the last row has no stream number
    // because each replication has its own.
    const struct {
        RandomGenerator generator;
        std::optional<uint64_t> stream;
        bool replications;
        std::string source;
    } rows[] = {
        {RandomGenerator::Lcg, 5, false,
         "32-разрядный линейный конгруэнтный датчик, период 2^32; поток 5 длиной 67108864 = 2^26 "
         "чисел"},
        {RandomGenerator::Philox, 5, false,
         "Philox4x32-10 (Random123), равномерные числа из 53 бит; поток 5, у каждого объекта "
         "модели свой подпоток"},
        {RandomGenerator::Philox, std::nullopt, true,
         "Philox4x32-10 (Random123), равномерные числа из 53 бит; прогон r идёт на потоке r, у "
         "каждого объекта модели свой подпоток"},
    };
    for (const auto& row : rows) {
        ReportSubject subject = SubjectOf(*model);
        subject.generator = row.generator;
        subject.stream = row.stream;
        // To describe replications the subject gets a study in place of the single run's results.
        if (row.replications) {
            subject.results = nullptr;
            subject.study = &study;
        }
        const std::string text = TextOf(BuildReport(subject, AllReportParts()));
        // The tabs on both sides come from TextOf and make the whole cell match, so text added
        // after the expected sentence would fail.
        EXPECT_NE(text.find("Датчик случайных чисел\t" + row.source + "\t"), std::string::npos)
            << row.source;
    }
}

// Every kept histogram is a chart of its bars; the one a law was tested against also shows the
// law's expected frequencies and the chi-square verdict the Distributions page tells.
TEST(ReportDocumentTest, HistogramsWithTheirTestedLaws) {
    std::unique_ptr<CQueuingSystem> model = Example("mm1");
    CQueue& queue = static_cast<CQueue&>(*model->FindObject("Очередь"));
    CChannel& channel = static_cast<CChannel&>(*model->FindObject("Прибор"));
    // Both histograms must be asked for before the run. They are the two the document is expected
    // to hold.
    queue.waitHistOn[0] = 1;
    channel.collectServiceHistogram = 1;
    RunShort(*model, 5000);
    ReportSubject subject = SubjectOf(*model);
    const DLaw law{lkExponential, 1.0f, 0.0f};
    // The law is attached to a histogram by the same indicator, object index and last value that
    // the caption and the lookup below are given.
    subject.fits.push_back({{icServiceTimeHistogram, channel.index, kNone}, law});
    const ReportDocument document = BuildReport(subject, AllReportParts());
    ASSERT_EQ(document.histograms.size(), 2u);

    const CDistribution& service =
        *model->HistogramIndicator(icServiceTimeHistogram, channel.index, kNone);
    // The test is computed again from the model's own histogram, which gives the expected
    // frequencies and verdict without reading them from the document.
    const std::optional<HypothesisTest> test = TestHypothesis(service, law);
    ASSERT_TRUE(test);
    // Without this flag the loop would pass even if no chart carried the tested histogram's
    // caption.
    bool tested = false;
    for (const HistogramChartData& chart : document.histograms) {
        if (chart.title ==
            HistogramCaption(icServiceTimeHistogram, channel.index, kNone, *model, *model)) {
            EXPECT_EQ(chart.heights, BarsOf(service, icServiceTimeHistogram).heights);
            // The frequencies are copied into a vector of doubles so that both sides have one
            // type.
            EXPECT_EQ(chart.expected,
                      std::vector<double>(test->expected.begin(), test->expected.end()));
            tested = true;
        } else {
            // The waiting times had no law tested, so their chart must not show one.
            EXPECT_TRUE(chart.expected.empty());
        }
    }
    EXPECT_TRUE(tested);
    const std::string text = TextOf(document);
    EXPECT_NE(text.find("Проверенный закон распределения: Показательный, λ = 1."),
              std::string::npos);
    EXPECT_NE(text.find(VerdictMessage(test->verdict)), std::string::npos);
    // The level has a decimal comma in this text, while the study's conditions write it with a
    // point.
    EXPECT_NE(text.find("уровень значимости α = 0,05"), std::string::npos);
}

// The table of the one-factor experiment: a row per level, the responses beside the factor, and
// charts of three responses each, as the window draws them.
TEST(ReportDocumentTest, FactorTableAndCharts) {
    std::unique_ptr<CQueuingSystem> model = Example("factor_devices");
    ResetRandomSource();
    ASSERT_EQ(RunFactorExperiments(RunSettings{}, *model), "");
    ReportParts parts;
    parts.set(size_t(ReportPart::Factor));
    const ReportDocument document = BuildReport(SubjectOf(*model), parts);
    // The plan is read back from the model, so the expected rows follow the example file, not
    // numbers written here.
    const FactorPlan plan = model->GetUsedFactor();
    const std::vector<const ReportTable*> tables = TablesOf(document, ReportPart::Factor);
    ASSERT_EQ(tables.size(), 1u);
    const ReportTable& table = *tables[0];
    // The sizes are asserted first because the loops below index the rows and cells.
    ASSERT_EQ(table.rows.size(), size_t(plan.levels));
    // The extra column is the first one, which holds the factor's level.
    ASSERT_EQ(table.head.size(), size_t(model->ResponseCount()) + 1);
    EXPECT_EQ(table.head[0], FactorCaption(plan.object, plan.requestType, plan.parameter, *model));
    for (int level = 0; level < plan.levels; ++level) {
        const std::vector<std::string>& cells = table.rows[size_t(level)].cells;
        // The level is start + level * step: with a start of 1 and a step of 2, level 3 gives 7.
        // It is computed in double and narrowed once, at the end.
        EXPECT_EQ(cells[0], FormatValue(float(double(level) * plan.step + plan.start)));
        for (uint32_t r = 0; r < model->ResponseCount(); ++r) {
            // Column 0 holds the factor, so response r stands in column r + 1.
            EXPECT_EQ(cells[r + 1], FormatValue(model->Response(r)->values[size_t(level)]));
        }
    }
    // Adding 2 before dividing rounds up: 3 responses need one chart, 4 need two and 7 need three.
    ASSERT_EQ(document.factorCharts.size(), (model->ResponseCount() + 2) / 3);
    EXPECT_EQ(document.factorCharts[0].curves.size(), 3u);
    // One point is enough to show that curves follow the responses and points the levels: curve 1
    // at point 2 is response 1 at level 2.
    EXPECT_EQ(document.factorCharts[0].curves[1].points[2].second,
              double(model->Response(1)->values[2]));
    // A single experiment has no intervals, so its charts have no bands.
    for (const FactorChartData::Curve& curve : document.factorCharts[0].curves) {
        EXPECT_TRUE(curve.halfWidths.empty());
    }
}

// After a factor study each chart's curve is the means with the half-width of every level, so
// the chart draws its confidence band as the window does; theory says what the results were,
// though the model read records no experiment.
TEST(ReportDocumentTest, FactorStudyChartsCarryTheHalfWidths) {
    // The plan leaves its settings at their defaults. The factor and its levels come with the
    // model's bytes.
    ReplicationPlan plan;
    plan.modelBytes = ExampleBytes("factor_devices");
    plan.count = 3;
    plan.jobs = 2;
    const FactorReplicationResult result = RunFactorReplications(plan);
    ASSERT_EQ(result.end, ReplicationEnd::Completed);
    std::unique_ptr<CQueuingSystem> model = Example("factor_devices");
    ReportSubject subject = SubjectOf(*model);
    // As in the other study test, a single stream number would not describe several runs.
    subject.stream.reset();
    subject.factorStudy = &result;
    ReportParts parts;
    parts.set(size_t(ReportPart::Factor));
    parts.set(size_t(ReportPart::Theory));
    const ReportDocument document = BuildReport(subject, parts);
    EXPECT_NE(TextOf(document).find("Последние результаты получены в однофакторном эксперименте"),
              std::string::npos);
    // The responses are spread over charts of three, so the curves are joined into one list whose
    // position is the response's number. The pointers stay valid as long as the document does.
    std::vector<const FactorChartData::Curve*> curves;
    for (const FactorChartData& chart : document.factorCharts) {
        for (const FactorChartData::Curve& curve : chart.curves) {
            curves.push_back(&curve);
        }
    }
    ASSERT_EQ(curves.size(), result.responses.size());
    for (size_t r = 0; r < curves.size(); ++r) {
        const std::vector<SampleSummary>& summaries = result.responses[r].summaries;
        // Points and half-widths must both have an entry for every level before they are indexed
        // together.
        ASSERT_EQ(curves[r]->points.size(), summaries.size());
        ASSERT_EQ(curves[r]->halfWidths.size(), summaries.size());
        for (size_t level = 0; level < summaries.size(); ++level) {
            // The doubles are compared exactly, since the chart must carry the study's numbers
            // unrounded.
            EXPECT_EQ(curves[r]->points[level].second, summaries[level].mean);
            EXPECT_EQ(curves[r]->halfWidths[level], summaries[level].halfWidth);
        }
    }
}

// What each kind of object lists of its settings.
TEST(ReportDocumentTest, ObjectSettings) {
    // The model is built by hand so that each setting is known. The request types are numbered as
    // they are added: A is 0 and B is 1.
    CQueuingSystem model;
    model.AddRequestType("A");
    model.AddRequestType("B");
    CGenerator* g = model.AddGenerator("Г");
    g->intervalLaw = {lkExponential, 0.5f, 0.0f};
    g->AddType(0);
    g->AddType(1);
    // The probabilities follow the order in which the generator was given its types, so A has 0.25
    // and B has 0.75.
    g->typeProbs = {0.25f, 0.75f};
    CQueue* q = model.AddQueue("Н");
    q->lengthLimited = 1;
    q->lengthLimit = 5;
    q->selectionRule = srLifo;
    q->waitLimitRule = wlFixed;
    q->waitLimit = 3.0f;
    // There is one flag for each request type: A is let in and B is not, so the table must list A
    // alone.
    q->admitted = {1, 0};
    CChannel* k = model.AddChannel("К");
    CChannel* r = model.AddChannel("Резерв");
    k->deviceCount = 2;
    // The laws are held by request type, so the first is A's and the second is B's. The two differ
    // in kind, which would reveal a swap.
    k->serviceLaws = {DLaw{lkNormal, 2.0f, 0.5f}, DLaw{lkUniform, 1.0f, 3.0f}};
    k->failuresOn = 1;
    // The reserve is held as an object's index, so that channel has to be added before this line.
    k->reserve = r->index;
    k->failureRule = frRestartInReserve;
    model.AddDispose("Сток отказов");
    // The dispose is found by its name, which must match the one added just above.
    model.SetRefusalDispose("Сток отказов");
    // The links feed two checks below: the generator's row names the queue as a destination, and
    // the channel's row names it as a source.
    model.AddLink(g->index, q->index);
    model.AddLink(q->index, k->index);
    const ReportTable table = ObjectSettingsTable(model);
    // The rows follow the order of adding: the generator is 0, the queue 1, the two channels 2 and
    // 3, and the dispose 4. The cases below rely on these numbers.
    ASSERT_EQ(table.rows.size(), 5u);
    struct Case {
        size_t row;
        size_t column;
        const char* part;
    };
    // Each case gives a row, a column and a piece of text that cell must hold. Several cases look
    // in the same cell, since one cell lists all the settings of an object.
    const Case cases[] = {
        {0, 1, "генератор"},
        {0, 2, "Интервалы между событиями: Показательный, λ = 0.5"},
        {0, 2, "Типы заявок: A (0.25), B (0.75)"},
        {0, 3, "по порядку следования в списке: Н"},
        {1, 2, "Дисциплина выбора заявки: LIFO"},
        {1, 2, "Длина очереди: не больше 5"},
        {1, 2, "Время ожидания: не больше 3"},
        {1, 2, "Допустимые типы заявок: A"},
        {2, 2, "Обслуживающих устройств: 2"},
        {2, 2, "Обслуживание заявок A: Нормальный, a = 2, σ = 0.5"},
        {2, 2, "Обслуживание заявок B: Равномерный, a = 1, b = 3"},
        {2, 2, "При отказе канала заявки обслуживаются заново в резервном канале"},
        {2, 2, "Резервный канал: Резерв"},
        {2, 2, "Источники: по порядку следования в списке: Н"},
        {4, 1, "сток отказов"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        // The search is for a part of the cell, so the order of the settings and the text between
        // them are left open. On failure the whole cell is printed.
        EXPECT_NE(table.rows[c.row].cells[c.column].find(c.part), std::string::npos)
            << table.rows[c.row].cells[c.column];
    }
}
