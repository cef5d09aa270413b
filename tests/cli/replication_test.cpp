// Random streams, replications and their summary, through smo-run's command line in this process.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <tuple>
#include <unistd.h>

#include <gtest/gtest.h>

#include "analysis/application_data.h"
#include "analysis/replication_stats.h"
#include "cli/cli_output.h"
#include "cli/cli_run.h"
#include "cli/json_text.h"
#include "cli/summary_output.h"
#include "engine/queuing_system.h"
#include "files/model_file.h"
#include "study/replications.h"

namespace {

// The name is given without folder or extension: "mm1" becomes EXAMPLES_DIR/mm1.qsf. EXAMPLES_DIR
// is a macro that the build has to define as a string. It is wrapped in std::string first because
// two C strings cannot be joined with +.
std::string Example(const std::string& name) {
    return std::string(EXAMPLES_DIR) + "/" + name + ".qsf";
}

// What one command left behind. The status starts at -1, so a result that was never filled in
// cannot pass for a successful run with status 0.
struct Output {
    int status = -1;
    std::string out;
    std::string err;
};

// Calls the command line's entry point directly, with string streams in place of the standard
// ones. The arguments do not include the program's name. Output and messages are kept apart, so a
// test can demand that a warning leaves the report itself byte for byte the same.
Output SmoRun(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    Output result;
    result.status = RunCommandLine(args, out, err);
    result.out = out.str();
    result.err = err.str();
    return result;
}

// The report of one run of the model after `skipped` draws from the start state.
std::string ReportAfterDraws(const std::string& path, uint64_t skipped, uint32_t arrivals) {
    // The random source is shared by the whole process and earlier tests have drawn from it, so it
    // goes back to its start first. Without this the report would depend on the order in which the
    // tests run.
    ResetRandomSource();
    for (uint64_t i = 0; i < skipped; ++i) {
        RandomInt();
    }
    // The loader fills two models through its out parameters; only the first is run here.
    std::unique_ptr<CQueuingSystem> model;
    std::unique_ptr<CQueuingSystem> copy;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot stand in a
    // function that returns a string.
    EXPECT_EQ(LoadModelFile(path, model, copy), LoadResult::Ok);
    // Switches the model to stopping by the number of arrivals, the same criterion that --arrivals
    // sets, so that the report can be compared with the command's output text for text.
    model->stopByTime = 0;
    model->arrivalLimit = arrivals;
    model->Run();
    return IndicatorReport(model.get());
}

// Compares whole reports. A run without --stream has to equal both stream 0 and a model run by
// hand from the start state, and stream 1 has to differ from stream 0 yet repeat itself. The
// repeat also shows that one command leaves nothing in the process-wide source that changes the
// next.
TEST(RandomStreams, EachStreamRepeatsAndStartsAfterTheStreamsBeforeIt) {
    const std::string mm1 = Example("mm1");
    const Output plain = SmoRun({mm1, "--arrivals", "2000"});
    const Output zero = SmoRun({mm1, "--arrivals", "2000", "--stream", "0"});
    const Output one = SmoRun({mm1, "--arrivals", "2000", "--stream", "1"});
    const Output oneAgain = SmoRun({mm1, "--arrivals", "2000", "--stream", "1"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(zero.out, plain.out);
    EXPECT_EQ(plain.out, ReportAfterDraws(mm1, 0, 2000));
    EXPECT_NE(one.out, zero.out);
    EXPECT_EQ(one.out, oneAgain.out);
    EXPECT_EQ(one.err, "");

    // Stream 3 of length 1024 is what the source gives after 3072 draws.
    const Output short3 =
        SmoRun({mm1, "--arrivals", "2000", "--stream", "3", "--stream-length", "1024"});
    // Three streams of 1024 draws lie before stream 3, so its run has to match a model run by hand
    // once those draws have been taken and thrown away.
    EXPECT_EQ(short3.out, ReportAfterDraws(mm1, 3 * 1024, 2000));
}

// With a stream length of 1024, a run of stream 0 that takes more draws than that goes on into the
// values of stream 1. The command still succeeds and only warns on the error output.
TEST(RandomStreams, ARunLongerThanItsStreamIsWarnedOf) {
    const std::string mm1 = Example("mm1");
    // Run for its side effect: it leaves the draw counter holding what this one run took. The
    // count has to be read before the next command, which draws from the same source.
    ReportAfterDraws(mm1, 0, 2000);
    const uint64_t draws = RandomDrawCount();
    // Makes sure that the length of 1024 below is well exceeded. The length of 8192 used at the
    // end has to stay at or above this count, so a change to the mm1 example can upset either half
    // of the test.
    ASSERT_GT(draws, 4000u);
    const Output longer = SmoRun({mm1, "--arrivals", "2000", "--stream-length", "1024"});
    EXPECT_EQ(longer.status, 0);
    EXPECT_EQ(longer.err, "smo-run: прогон взял из датчика " + std::to_string(draws) +
                              " случайных чисел, больше длины потока 1024; потоки перекрываются, "
                              "увеличьте --stream-length.\n");
    // The warning does not touch the report: stream 0 starts at the same place whatever the stream
    // length.
    EXPECT_EQ(longer.out, SmoRun({mm1, "--arrivals", "2000"}).out);

    const Output within = SmoRun({mm1, "--arrivals", "2000", "--stream-length", "8192"});
    EXPECT_EQ(within.err, "");
}

// At the default length stream 32 gives the values of stream 0: every way of asking for both, or
// for stream 32 at all, is refused before anything runs.
TEST(RandomStreams, EveryCommandRefusesAStreamThatRepeatsStreamZero) {
    const std::string mm1 = Example("mm1");
    const std::string factor = Example("factor_devices");
    // Stream 32 starts after 32 * 67108864 = 2^31 draws, where the values of stream 0 come round
    // again. The rows reach it in different ways: by naming it, by asking for 33 replications from
    // stream 0, or by asking for 2 from stream 31. With --precision the upper limit of 64 counts,
    // even if fewer replications might have been enough.
    const struct {
        std::vector<std::string> args;
        // Looked for inside the error output, so the text around it is not fixed by this test.
        std::string error;
    } rows[] = {
        {{mm1, "--stream", "32"},
         "поток 32 совпал бы с потоком 0: при длине потока 67108864 потоки не повторяются только с "
         "0 по 31"},
        {{mm1, "--replications", "33", "--arrivals", "100"},
         "--replications: при длине потока 67108864 потоки не повторяются только с 0 по 31, на "
         "33 прогона их не хватит (поток 32 совпал бы с потоком 0)"},
        {{mm1, "--replications", "64", "--precision", "0.4", "--arrivals", "100"},
         "--replications: при длине потока 67108864 потоки не повторяются только с 0 по 31, на "
         "64 прогона их не хватит (поток 32 совпал бы с потоком 0)"},
        {{mm1, "--replications", "2", "--first-stream", "31", "--arrivals", "100"},
         "--replications: при длине потока 67108864 потоки не повторяются только с 0 по 31, на "
         "2 прогона с потока 31 их не хватит (поток 32 совпал бы с потоком 0)"},
        {{factor, "--factor", "--replications", "33"},
         "--replications: при длине потока 67108864 потоки не повторяются только с 0 по 31, на "
         "33 прогона их не хватит (поток 32 совпал бы с потоком 0)"},
    };
    for (const auto& row : rows) {
        // The rows share the checks below, so a failure has to say which command line it belongs
        // to.
        SCOPED_TRACE(testing::PrintToString(row.args));
        const Output run = SmoRun(row.args);
        EXPECT_EQ(run.status, kExitUsage);
        EXPECT_NE(run.err.find(row.error), std::string::npos) << run.err;
        // An empty output shows that the refusal comes before any report is written.
        EXPECT_EQ(run.out, "");
    }
}

// Replications from --first-stream are the single runs on their streams.
TEST(RandomStreams, ReplicationsStartAtTheFirstStream) {
    // Streams 29 to 31 are the last three that do not repeat at the default length, so this also
    // checks that the limit itself is still allowed.
    const std::string mm1 = Example("mm1");
    const Output from =
        SmoRun({mm1, "--arrivals", "500", "--replications", "3", "--first-stream", "29", "--json"});
    ASSERT_EQ(from.status, 0) << from.err;
    const Json summary = Json::parse(from.out);
    // JSON arrays compare in order, so this fixes the order of the streams as well as which ones
    // were used. The values of each indicator follow the same order.
    EXPECT_EQ(summary.at("streams"), Json::parse("[29, 30, 31]"));
    const Json single =
        Json::parse(SmoRun({mm1, "--arrivals", "500", "--stream", "30", "--json"}).out);
    size_t compared = 0;
    // Takes the lines about the model as a whole: no object and no request type. These are the
    // ones a single run keeps under model.indicators with the key "all".
    for (const Json& item : summary.at("indicators")) {
        if (item.at("object").is_null() && item.at("requestType").is_null()) {
            // The summary holds the code as a number, while the single run's document uses it as a
            // member name, hence the conversion to text.
            const std::string code = std::to_string(item.at("code").get<int>());
            // Index 1 is the second replication, stream 29 + 1 = 30, which is the stream of the
            // single run above.
            EXPECT_EQ(item.at("values").at(1),
                      single.at("model").at("indicators").at(code).at("all"))
                << code;
            ++compared;
        }
    }
    // Without this count the test would pass on a summary in which the loop found nothing to
    // compare.
    EXPECT_GT(compared, 3u);
}

// The quantiles are two-sided: for a confidence of 0.95 the table value leaves 2.5 percent in each
// tail, which gives 12.706 at one degree of freedom. The rows include the smallest degrees of
// freedom, where the distribution is furthest from the normal one and an approximation has the
// hardest time.
TEST(StudentQuantile, MatchesTheTablesWithinATenthOfAPercent) {
    const struct {
        double confidence;
        uint32_t df;
        double t;
    } rows[] = {{0.95, 1, 12.706}, {0.95, 2, 4.303},  {0.95, 5, 2.571},   {0.95, 7, 2.365},
                {0.95, 19, 2.093}, {0.95, 29, 2.045}, {0.95, 100, 1.984}, {0.99, 7, 3.499},
                {0.99, 29, 2.756}, {0.9, 10, 1.812}};
    for (const auto& row : rows) {
        // The tolerance is relative: 0.0127 for 12.706 but only 0.0018 for 1.812.
        EXPECT_NEAR(StudentQuantile(row.confidence, row.df), row.t, row.t * 0.001)
            << row.confidence << ", " << row.df;
    }
}

// Worked by hand: the squared deviations from 2.5 are 2.25, 2.25, 0.25 and 0.25, in sum 5. The
// sample deviation divides by n - 1 = 3, not by 4. The half width is the quantile for 3 degrees of
// freedom, 3.182446, times the deviation, divided by the square root of 4, which is about 2.054.
TEST(Summarize, MeanDeviationHalfWidthAndExtremes) {
    const SampleSummary s = Summarize({4.0, 1.0, 3.0, 2.0}, 0.95);
    EXPECT_EQ(s.count, 4u);
    EXPECT_DOUBLE_EQ(s.mean, 2.5);
    EXPECT_DOUBLE_EQ(s.sd, std::sqrt(5.0 / 3.0));
    EXPECT_NEAR(s.halfWidth, 3.182446 * std::sqrt(5.0 / 3.0) / 2.0, 1e-6);
    EXPECT_EQ(s.min, 1.0);
    EXPECT_EQ(s.max, 4.0);

    // Equal large values have no spread, however their squares round.
    const SampleSummary equal = Summarize({16777217.0, 16777217.0, 16777217.0}, 0.95);
    // An exact comparison on purpose: even a tiny spread left over from rounding would fail. The
    // value is 2^24 + 1, one more than float can count to without gaps.
    EXPECT_EQ(equal.sd, 0.0);
    EXPECT_EQ(equal.halfWidth, 0.0);

    // One value has no n - 1 to divide by. The half width is then defined as 0 rather than as the
    // result of a division by zero.
    const SampleSummary one = Summarize({7.0}, 0.95);
    EXPECT_EQ(one.mean, 7.0);
    EXPECT_EQ(one.halfWidth, 0.0);

    // The precision is the half width relative to the mean: 2.054 / 2.5 is about 0.822, so 0.83 is
    // met and 0.8 is not.
    EXPECT_TRUE(PreciseEnough(s, 0.83));
    EXPECT_FALSE(PreciseEnough(s, 0.8));
    // The half width here is about 12.7, far from any tight bound, but a bound relative to a mean
    // of 0 could never be met and would keep replications going to their limit.
    EXPECT_TRUE(PreciseEnough(Summarize({-1.0, 1.0}, 0.95), 0.01)); // mean 0 is left out
}

// The entry of a summary document for an object (empty: the model), code and request type.
const Json& SummaryItem(const Json& summary, const std::string& object, int code,
                        const std::string& type = "") {
    // Returns the first entry that fits. The result is a reference into the caller's document, so
    // the document has to be kept in a variable for as long as the entry is used.
    for (const Json& item : summary.at("indicators")) {
        // An empty name asks for a null member, not for any object: the line of the model as a
        // whole must not be confused with the lines of its objects that carry the same code. The
        // request type below works in the same way.
        const bool objectMatches =
            object.empty() ? item.at("object").is_null() : item.at("object") == object;
        const bool typeMatches =
            type.empty() ? item.at("requestType").is_null() : item.at("requestType") == type;
        if (objectMatches && typeMatches && item.at("code") == code) {
            return item;
        }
    }
    // Static, so that the reference returned stays valid after the function ends. The failure is
    // recorded here, and the caller's next at() on this null value throws, which ends that test.
    static const Json none;
    ADD_FAILURE() << "no indicator " << code << " of \"" << object << "\"";
    return none;
}

// Compares whole outputs, as text and as JSON, so the order of the replications and the rounding
// of sums must not depend on which thread finishes first. Three models are used so that more than
// one kind of system is covered.
TEST(Replications, TheNumberOfThreadsChangesNoByte) {
    for (const std::string name : {"mm1", "priorities", "failures_reserve"}) {
        for (const bool json : {false, true}) {
            std::vector<std::string> args{Example(name), "--arrivals", "3000", "--replications",
                                          "8"};
            if (json) {
                args.push_back("--json");
            }
            // Has to be the last argument, because the two runs below replace it through
            // args.back().
            args.push_back("--jobs=1");
            const Output one = SmoRun(args);
            args.back() = "--jobs=8";
            const Output eight = SmoRun(args);
            // Three threads do not divide eight replications evenly, so the threads get unequal
            // shares of the work.
            args.back() = "--jobs=3";
            const Output three = SmoRun(args);
            // Needed before the comparisons: three failed commands would all have an empty output
            // and count as equal.
            ASSERT_EQ(one.status, 0) << one.err;
            EXPECT_EQ(one.out, eight.out) << name;
            EXPECT_EQ(one.out, three.out) << name;
        }
    }
}

// On the counter-based generator the run's document names it and has no stream length, the
// replications' summary is the same whatever the threads, and each replication is the single run
// on its stream; the default runs' documents stay as they were.
TEST(Replications, OnPhiloxTheyAreTheSingleRunsWhateverTheThreads) {
    const std::string mm1 = Example("mm1");
    // A run on the default generator, kept for two purposes: its document must not gain a
    // generator member, and its results are set against those on philox further down.
    const Json plain = Json::parse(SmoRun({mm1, "--arrivals", "500", "--json"}).out);
    EXPECT_FALSE(plain.at("run").contains("generator"));
    EXPECT_EQ(plain.at("run").at("streamLength"), 67108864);

    // Six replications on streams 40 to 45, numbers that the default generator refuses at its
    // default length. --json has to stay last in this list, since the text form at the end of the
    // test is made by dropping the last argument.
    const std::vector<std::string> args{mm1,   "--generator",    "philox", "--arrivals",
                                        "500", "--replications", "6",      "--first-stream",
                                        "40",  "--json"};
    std::vector<std::string> one = args;
    one.push_back("--jobs=1");
    std::vector<std::string> four = args;
    four.push_back("--jobs=4");
    const Output byOne = SmoRun(one);
    ASSERT_EQ(byOne.status, 0) << byOne.err;
    // The output with one thread was checked for success just above, so equal text here means that
    // four threads gave a full summary too.
    EXPECT_EQ(byOne.out, SmoRun(four).out);
    const Json summary = Json::parse(byOne.out);
    EXPECT_EQ(summary.at("run").at("generator"), "philox");
    EXPECT_FALSE(summary.at("run").contains("streamLength"));

    const Output single =
        SmoRun({mm1, "--generator", "philox", "--arrivals", "500", "--stream", "43", "--json"});
    ASSERT_EQ(single.status, 0) << single.err;
    const Json run = Json::parse(single.out);
    EXPECT_EQ(run.at("run").at("generator"), "philox");
    EXPECT_FALSE(run.at("run").contains("streamLength"));
    // Shows that the option really changes the numbers and not just the name in the document.
    EXPECT_NE(run.at("model"), plain.at("model"));
    size_t compared = 0;
    for (const Json& item : summary.at("indicators")) {
        if (item.at("object").is_null() && item.at("requestType").is_null()) {
            const std::string code = std::to_string(item.at("code").get<int>());
            // The replications start at stream 40, so index 3 is stream 43, the stream of the
            // single run.
            EXPECT_EQ(item.at("values").at(3), run.at("model").at("indicators").at(code).at("all"))
                << code;
            ++compared;
        }
    }
    EXPECT_GT(compared, 3u);

    // Copies the arguments without the closing --json, which turns the same command into its text
    // form.
    std::vector<std::string> text(args.begin(), args.end() - 1);
    // rfind with a start position of 0 can match only at the very beginning, so this asks whether
    // the report starts with the line.
    EXPECT_EQ(SmoRun(text).out.rfind("Независимые прогоны: 6 (потоки 40-45 датчика Philox).\n", 0),
              0u);
}

// Checks the values behind the summary at three depths: the model as a whole, the model by request
// type, and one object by request type. For each replication r the same numbers have to stand in
// the document of the single run on stream r.
TEST(Replications, EachIsTheSingleRunOnItsStream) {
    const std::string model = Example("priorities");
    const Output summary = SmoRun({model, "--arrivals", "2000", "--replications", "3", "--json"});
    ASSERT_EQ(summary.status, 0) << summary.err;
    const Json document = Json::parse(summary.out);
    EXPECT_EQ(document.at("streams"), Json::parse("[0, 1, 2]"));
    for (int r = 0; r < 3; ++r) {
        const Output single =
            SmoRun({model, "--arrivals", "2000", "--stream", std::to_string(r), "--json"});
        const Json run = Json::parse(single.out);
        // Refers into the document of this pass, which lives until the end of the loop body.
        const auto& system = run.at("model").at("indicators");
        EXPECT_EQ(SummaryItem(document, "", 26).at("values").at(r), system.at("26").at("all"));
        EXPECT_EQ(SummaryItem(document, "", 0, "Срочная").at("values").at(r),
                  system.at("0").at("byType").at("Срочная"));
        // The single run's document lists objects by place, not by name. The assertion on the name
        // below stops the test if the example's objects are ever put in another order, instead of
        // comparing the wrong object.
        const Json& queue = run.at("objects").at(1);
        ASSERT_EQ(queue.at("name"), "Очередь к оператору");
        EXPECT_EQ(SummaryItem(document, "Очередь к оператору", 13, "Обычная").at("values").at(r),
                  queue.at("indicators").at("13").at("byType").at("Обычная"));
    }
    // Replication 0 is the plain run.
    const Json plain = Json::parse(SmoRun({model, "--arrivals", "2000", "--json"}).out);
    // The plain run names no stream, so this also fixes the default stream of a single run as
    // stream 0.
    EXPECT_EQ(SummaryItem(document, "", 23).at("values").at(0),
              plain.at("model").at("indicators").at("23").at("all"));
}

// A statistical claim, but not a test that fails now and then: the streams are fixed, so the 30
// runs give the same interval each time. A change in how the model draws its random numbers may
// move the interval and has to be judged with that in mind.
TEST(Replications, TheoreticalWaitOfMM1LiesInTheInterval) {
    // M/M/1 with load 0.8 and service rate 1: the mean wait in the queue is 0.8 / (1 - 0.8) = 4.
    const Output summary =
        SmoRun({Example("mm1"), "--arrivals", "20000", "--replications", "30", "--json"});
    ASSERT_EQ(summary.status, 0) << summary.err;
    const Json document = Json::parse(summary.out);
    // Indicator 13 of the queue is the mean waiting time, as the text form checked below names it.
    const Json& wait = SummaryItem(document, "Очередь", 13);
    const double mean = wait.at("mean").get<double>();
    const double half = wait.at("halfWidth").get<double>();
    EXPECT_LE(mean - half, 4.0);
    EXPECT_GE(mean + half, 4.0);
    // The two checks above would pass for any interval wide enough; this one keeps it narrow
    // compared with the mean of 4.
    EXPECT_LT(half, 0.5); // an interval that says something

    // The text shows the same interval.
    const Output text = SmoRun({Example("mm1"), "--arrivals", "20000", "--replications", "30"});
    // The JSON values are read as double but the text shows them as float, so they are narrowed
    // before being formatted. Otherwise the last digits could differ.
    EXPECT_NE(text.out.find("\tСреднее время ожидания:\t" + FormatValue(float(mean)) + " ± " +
                            FormatValue(float(half)) + "\t(ст. откл. "),
              std::string::npos)
        << text.out;
}

// "Indicator (object)", as the report and --target name a line of the summary's JSON.
std::string LabelOf(const Json& item) {
    // For example "Среднее время ожидания (Очередь)". An entry without an object gets "СМО" in the
    // brackets, and a request type follows the object after a comma, as in "(Очередь, Обычная)".
    std::string label =
        item.at("name").get<std::string>() + " (" +
        (item.at("object").is_null() ? std::string("СМО") : item.at("object").get<std::string>());
    if (!item.at("requestType").is_null()) {
        label += ", " + item.at("requestType").get<std::string>();
    }
    return label + ")";
}

// Replications may be started in rounds on several threads, yet the summary has to stop at the
// smallest number that meets the precision. The test works this out again from the values in the
// JSON. It covers the default targets, one named target and two named targets.
TEST(Replications, PrecisionTakesTheFewestReplicationsWhateverTheRounds) {
    const std::string model = Example("mm1");
    const struct {
        std::vector<std::string> targets; // --target values
        std::string precision;
        std::vector<std::string> lookedAt; // the labels the precision looks at
        std::string told;                  // the line that says so
    } rows[] = {
        {{},
         "0.1",
         {"Среднее время ожидания (Очередь)", "Коэффициент загрузки (Прибор)"},
         "Точность проверялась по показателям по умолчанию: среднее время ожидания каждой "
         "очереди и коэффициент загрузки каждого канала.\n"},
        {{"Минимальное время жизни заявки (Выход)"},
         "0.3",
         {"Минимальное время жизни заявки (Выход)"},
         "Точность проверялась по показателю из --target: «Минимальное время жизни заявки "
         "(Выход)».\n"},
        {{"Среднее число заявок в системе (СМО)", "Среднее время ожидания (Очередь)"},
         "0.1",
         {"Среднее число заявок в системе (СМО)", "Среднее время ожидания (Очередь)"},
         "Точность проверялась по показателям из --target: «Среднее число заявок в системе "
         "(СМО)», «Среднее время ожидания (Очередь)».\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.told);
        // 128 distinct streams of 2^24 draws.
        std::vector<std::string> args{model,        "--arrivals",      "2000",     "--replications",
                                      "60",         "--stream-length", "16777216", "--precision",
                                      row.precision};
        // The option is repeated for each target; it does not take a list.
        for (const std::string& target : row.targets) {
            args.insert(args.end(), {"--target", target});
        }
        // The options added here are for the JSON form only, and args stays as it is for the text
        // form later. --jobs goes last so that it can be replaced below.
        std::vector<std::string> json = args;
        json.insert(json.end(), {"--json", "--jobs=1"});
        const Output one = SmoRun(json);
        ASSERT_EQ(one.status, 0) << one.err;
        json.back() = "--jobs=7";
        EXPECT_EQ(SmoRun(json).out, one.out);

        const Json document = Json::parse(one.out);
        const Json& precision = document.at("precision");
        // The rest of the row makes sense only if the precision was reached; otherwise the number
        // of replications would just be the limit.
        ASSERT_TRUE(precision.at("reached").get<bool>());
        // Compared in order: named targets come back in the order they were given on the command
        // line.
        EXPECT_EQ(precision.at("targets").get<std::vector<std::string>>(), row.lookedAt);
        EXPECT_EQ(precision.at("defaultTargets").get<bool>(), row.targets.empty());
        const std::string decider = precision.at("decidedBy").get<std::string>();
        EXPECT_NE(std::find(row.lookedAt.begin(), row.lookedAt.end(), decider), row.lookedAt.end())
            << decider;
        const size_t n = precision.at("replications").get<size_t>();
        // The bounds keep the check below meaningful: enough replications that dropping one still
        // leaves a sample, and fewer than the limit of 60, so that the precision and not the limit
        // ended the series.
        ASSERT_GT(n, 5u);
        ASSERT_LT(n, 60u);
        // At n every line looked at is within the precision, at n - 1 one is not.
        const double p = std::stod(row.precision);
        // Both flags start as true and are lowered by any target that misses the precision. With
        // the last value taken away, at least one target has to miss it, or the series should have
        // stopped one replication earlier.
        bool allAtN = true;
        bool allBefore = true;
        size_t found = 0;
        for (const Json& item : document.at("indicators")) {
            std::vector<double> values = item.at("values").get<std::vector<double>>();
            // The summary holds exactly the replications that were counted. Any that were run
            // beyond n in the same round must not show up in the values.
            ASSERT_EQ(values.size(), n);
            if (std::find(row.lookedAt.begin(), row.lookedAt.end(), LabelOf(item)) ==
                row.lookedAt.end()) {
                continue;
            }
            ++found;
            allAtN = allAtN && PreciseEnough(Summarize(values, 0.95), p);
            // Takes away the last replication, so the next summary is the one that was known after
            // n - 1.
            values.pop_back();
            allBefore = allBefore && PreciseEnough(Summarize(values, 0.95), p);
        }
        // Each label has to match one line of the report. Without this, a label that matches
        // nothing would leave allAtN true for no reason.
        EXPECT_EQ(found, row.lookedAt.size());
        EXPECT_TRUE(allAtN);
        EXPECT_FALSE(allBefore);

        // Runs the same command without --json and --jobs, so the text form has to name the same
        // number of replications and the same deciding indicator.
        const Output text = SmoRun(args);
        EXPECT_NE(text.out.find("Точность " + row.precision + " (полуширина не больше " +
                                row.precision + " среднего по модулю) достигнута за " +
                                ReplicationsText(n) + "; решил показатель «" + decider + "».\n" +
                                row.told),
                  std::string::npos)
            << text.out;
    }

    // A name the report does not have.
    const Output unknown = SmoRun(
        {model, "--replications", "5", "--precision", "0.1", "--target", "Среднее время ожидания"});
    // The name lacks the object in brackets, "(Очередь)". A name that fits only the first part of
    // a label is refused instead of being matched to some line of the report.
    EXPECT_EQ(unknown.status, kExitUsage);
    EXPECT_EQ(unknown.err, "smo-run: --target: в отчёте модели нет показателя «Среднее время "
                           "ожидания»; показатель называется, как в отчёте, с объектом в "
                           "скобках, например «Число поступивших заявок (СМО)».\n");
    EXPECT_EQ(unknown.out, "");

    // Three replications are far too few for a precision of 0.001. The series ends at its limit,
    // and the report says that the goal was missed.
    const Output short3 =
        SmoRun({model, "--arrivals", "2000", "--replications", "3", "--precision", "0.001"});
    EXPECT_NE(short3.out.find("Точность 0.001 не достигнута за 3 прогона"), std::string::npos)
        << short3.out;
}

// With --factor the output is a table separated by commas: a header, then one row for each value
// of the factor. The test runs the same table on streams 0, 1 and 2 alone and works out each cell
// of the replicated table from those three.
TEST(Replications, FactorTableHoldsMeanAndHalfWidthOfTheLevels) {
    const std::string model = Example("factor_devices");
    const Output summary = SmoRun({model, "--factor", "--arrivals", "1500", "--replications", "3"});
    ASSERT_EQ(summary.status, 0) << summary.err;
    std::vector<std::string> singles;
    for (int r = 0; r < 3; ++r) {
        singles.push_back(
            SmoRun({model, "--factor", "--arrivals", "1500", "--stream", std::to_string(r)}).out);
    }
    // Splits on line ends and commas only. That is enough for a table whose headers and numbers
    // hold no quoted commas.
    auto cells = [](const std::string& text) {
        std::vector<std::vector<std::string>> rows;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            rows.emplace_back();
            std::istringstream fields(line);
            for (std::string field; std::getline(fields, field, ',');) {
                rows.back().push_back(field);
            }
        }
        return rows;
    };
    const auto table = cells(summary.out);
    // Indexed by stream, then row, then column.
    std::vector<std::vector<std::vector<std::string>>> single;
    for (const std::string& text : singles) {
        single.push_back(cells(text));
    }
    // The sizes are asserted before any indexing, since the loops below use the same row numbers
    // in all four tables.
    ASSERT_EQ(table.size(), single[0].size());
    // The first column is the factor's value, and the rest are responses. Each response takes two
    // columns in the replicated table, so 2 responses would give 1 + 2 * 2 = 5 columns.
    const size_t responses = single[0][0].size() - 1;
    ASSERT_EQ(table[0].size(), 1 + 2 * responses);
    EXPECT_EQ(table[0][0], single[0][0][0]);
    EXPECT_EQ(table[0][1], single[0][0][1] + ": среднее");
    EXPECT_EQ(table[0][2], single[0][0][1] + ": полуширина");
    // Starts at 1 because row 0 is the header, checked above.
    for (size_t i = 1; i < table.size(); ++i) {
        EXPECT_EQ(table[i][0], single[0][i][0]); // the factor's value
        for (size_t j = 0; j < responses; ++j) {
            std::vector<double> values;
            for (const auto& s : single) {
                // Read as float, the type the table was written from, and only then widened to
                // double. Reading the text as double could give a slightly different value and a
                // different last digit in the summary.
                values.push_back(std::stof(s[i][j + 1]));
            }
            const SampleSummary expected = Summarize(values, 0.95);
            // Response 0 has its mean in column 1 and its half width in column 2, response 1 has
            // them in columns 3 and 4, and so on.
            EXPECT_EQ(table[i][1 + 2 * j], ExactNumber(float(expected.mean))) << i << ", " << j;
            EXPECT_EQ(table[i][2 + 2 * j], ExactNumber(float(expected.halfWidth)))
                << i << ", " << j;
        }
    }
}

TEST(Warmup, BringsTheMeanWaitOfABusyMM1CloserToTheory) {
    // M/M/1 at load 0.9 (arrivals 0.9, service 1): the mean wait in the queue is 0.9 / 0.1 = 9.
    // Runs of 2000 arrivals that start empty wait less; a warm-up of 500 drops the start.
    std::unique_ptr<CQueuingSystem> model;
    std::unique_ptr<CQueuingSystem> copy;
    ASSERT_EQ(LoadModelFile(Example("mm1"), model, copy), LoadResult::Ok);
    // The cast is not checked at run time: it holds because the object named "Поток" in the mm1
    // example is a CGenerator.
    static_cast<CGenerator*>(model->FindObject("Поток"))->intervalLaw.p1 = 0.9f;
    // The process number keeps test processes that run at the same time from writing to one
    // another's file.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("smo_mm1_09_" + std::to_string(::getpid()) + ".qsf"))
                                 .string();
    ASSERT_TRUE(SaveModelFile(path, *model, nullptr));
    // Gives the mean over 20 replications for the extra options passed in. The error output has to
    // be empty, which also shows that no replication ended before its warm-up did.
    auto meanWait = [&path](const std::vector<std::string>& more) {
        std::vector<std::string> args{path, "--arrivals", "2000", "--replications", "20", "--json"};
        args.insert(args.end(), more.begin(), more.end());
        const Output run = SmoRun(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const Json document = Json::parse(run.out);
        return SummaryItem(document, "Очередь", 13).at("mean").get<double>();
    };
    // Both calls use the same streams 0 to 19, so the difference between the two means comes from
    // the warm-up and not from other random numbers.
    const double without = meanWait({});
    const double with = meanWait({"--warmup", "500"});
    std::filesystem::remove(path);
    EXPECT_LT(without, 9.0);
    // Compares distances from 9 rather than asking for a value close to it: 2000 arrivals at this
    // load are too few for a tight bound.
    EXPECT_LT(std::fabs(with - 9.0), std::fabs(without - 9.0)) << without << " " << with;
}

// Covers the two outcomes: a warm-up that ends within the run and is recorded in the document, and
// one that the run never reaches.
TEST(Warmup, IsPartOfTheRunsConditionsAndWarnedOfWhenNotReached) {
    const std::string mm1 = Example("mm1");
    const Output plain = SmoRun({mm1, "--arrivals", "2000", "--json"});
    const Output warm = SmoRun({mm1, "--arrivals", "2000", "--warmup", "100", "--json"});
    ASSERT_EQ(warm.status, 0) << warm.err;
    EXPECT_EQ(warm.err, "");
    const Json plainRun = Json::parse(plain.out);
    const Json warmRun = Json::parse(warm.out);
    // The member is left out, not set to 0, when no warm-up was asked for.
    EXPECT_FALSE(plainRun.at("run").contains("warmup"));
    EXPECT_EQ(warmRun.at("run").at("warmup"), 100);
    // The stop criterion is the same, the counts start after the warm-up.
    EXPECT_EQ(warmRun.at("model").at("indicators").at("25").at("all"),
              plainRun.at("model").at("indicators").at("25").at("all"));
    EXPECT_LT(warmRun.at("model").at("indicators").at("0").at("all").get<uint32_t>(), 2001u);

    // The length may be written with an exponent, and the warning shows it as a plain number,
    // 1000000.
    const Output longWarmup = SmoRun({mm1, "--arrivals", "2000", "--warmup", "1e6"});
    EXPECT_EQ(longWarmup.status, 0);
    EXPECT_EQ(longWarmup.err,
              "smo-run: прогон закончился раньше конца разгона 1000000; показатели собраны за "
              "весь прогон.\n");
    // When the warm-up is not reached the report falls back to the whole run, so it equals the
    // report of a run without the option.
    EXPECT_EQ(longWarmup.out, SmoRun({mm1, "--arrivals", "2000"}).out);
    const Output replications =
        SmoRun({mm1, "--arrivals", "2000", "--warmup", "1e6", "--replications", "2"});
    // Both replications end too early, yet the warning appears once, in the same words as for a
    // single run.
    EXPECT_EQ(replications.err, longWarmup.err);
}

// The request limit of 2 is passed quickly in this queue, so the run is cut short. A single run
// and a series have to end with the same exit status.
TEST(Replications, ARunStoppedEarlyLeavesNoSummary) {
    const std::string mm1 = Example("mm1");
    const Output single = SmoRun({mm1, "--max-requests", "2"});
    EXPECT_EQ(single.status, kExitStopped);
    const Output replications = SmoRun({mm1, "--max-requests", "2", "--replications", "4"});
    EXPECT_EQ(replications.status, kExitStopped);
    EXPECT_EQ(replications.out, "");
    // Stream 0 is the single run, and the first in order is told, in one sentence, then why
    // standard output stays empty.
    const std::string said = "smo-run: В модели";
    ASSERT_EQ(single.err.rfind(said, 0), 0u) << single.err;
    // Builds the start expected of the series' message from the single run's own message: the
    // opening "smo-run: В модели" becomes "smo-run: на потоке 0 в модели" and the rest is taken
    // over unchanged.
    const std::string told = "smo-run: на потоке 0 в модели" + single.err.substr(said.size());
    EXPECT_EQ(replications.err.rfind(told, 0), 0u) << replications.err;
    // The number before "из 4" is not compared: how many replications were cut short before the
    // series ended may depend on the threads.
    EXPECT_NE(
        replications.err.find(" из 4; сводка выводится только по всем прогонам (по части "
                              "она зависела бы от --jobs), поэтому показатели не выведены.\n"),
        std::string::npos)
        << replications.err;
}

// The end time a precision warning names, from "Прогон дошёл до времени X,".
float CoarseEnd(const std::string& err) {
    // Returns -1 if the text has no such warning; model times are positive, so callers can test
    // for a value above 0. stof stops at the comma that follows the number.
    const std::string mark = "Прогон дошёл до времени ";
    const size_t at = err.find(mark);
    return at == std::string::npos ? -1.0f : std::stof(err.substr(at + mark.size()));
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    // The search goes on one byte after each match, so overlapping matches are counted as well:
    // "aa" occurs twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

TEST(Replications, TellTheCoarseModelTimeOnceWhateverTheThreads) {
    // Each replication of the tandem by count ends at its own time past the coarse one: past
    // 2^22, where its step 0.5 is more than a quarter of its smallest mean, 1.43.
    const std::string kLongRun = "2200000";
    const size_t n = 4;
    // -1 means that no end time has been taken yet; the loop below then keeps the smallest.
    float soonest = -1.0f;
    for (size_t r = 0; r < n; ++r) {
        const Output single =
            SmoRun({Example("tandem"), "--stream", std::to_string(r), "--arrivals", kLongRun});
        // Each stream is run alone first, because the series names just one end time and the test
        // has to know which of the four came first.
        const float end = CoarseEnd(single.err);
        ASSERT_GT(end, 0.0f) << single.err;
        soonest = soonest < 0.0f ? end : std::min(soonest, end);
    }
    std::string told;
    // The first pass stores the message and the second has to repeat it exactly. With several
    // threads the replication that ends first on the clock need not be the one with the smallest
    // model time, and it is the model time that counts.
    for (const std::string jobs : {"--jobs=1", "--jobs=3"}) {
        SCOPED_TRACE(jobs);
        const Output run = SmoRun(
            {Example("tandem"), "--replications", std::to_string(n), jobs, "--arrivals", kLongRun});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Count(run.err, "С модельного времени"), 1u) << run.err;
        EXPECT_EQ(CoarseEnd(run.err), soonest) << run.err;
        EXPECT_NE(run.err.find("(smo-run --double-time).\nЭто случилось в 4 прогонах из 4; здесь "
                               "назван "
                               "тот, что кончился раньше других.\n"),
                  std::string::npos)
            << run.err;
        if (told.empty()) {
            told = run.err;
        }
        EXPECT_EQ(run.err, told);
    }
}

// Single runs' JSON written to files of a temporary folder.
class Merge : public testing::Test {
protected:
    // The process number in the folder's name keeps test processes that run side by side apart.
    // The files of one test share the folder, so each needs a name of its own.
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("smo_merge_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    // Takes the files away with the folder, after failed tests too.
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Runs the model on one stream, stores the JSON and returns the file's path, ready to be
    // passed to --merge. The options in `more` are added after the common ones.
    std::string Single(const std::string& model, int stream, const std::string& name,
                       const std::vector<std::string>& more = {}) {
        std::vector<std::string> args{Example(model), "--arrivals",           "2000",
                                      "--stream",     std::to_string(stream), "--json"};
        args.insert(args.end(), more.begin(), more.end());
        const Output run = SmoRun(args);
        EXPECT_EQ(run.status, 0) << run.err;
        const std::string path = (dir_ / name).string();
        // The stream is a temporary object that closes at the end of the statement, so the file is
        // complete before the path is returned. Binary mode keeps the bytes as they were printed.
        std::ofstream(path, std::ios::binary) << run.out;
        return path;
    }

    std::filesystem::path dir_;
};

// The files are listed as streams 3, 0, 2, 1, so the merge has to put them in order itself to
// match the summary of four replications, both as text and as JSON.
TEST_F(Merge, GivesTheSummaryOfReplicationsInAnyOrderOfFiles) {
    std::vector<std::string> args{"--merge"};
    for (const int stream : {3, 0, 2, 1}) {
        args.push_back(Single("priorities", stream, "run" + std::to_string(stream) + ".json"));
    }
    const Output merged = SmoRun(args);
    ASSERT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(merged.out,
              SmoRun({Example("priorities"), "--arrivals", "2000", "--replications", "4"}).out);
    args.push_back("--json");
    EXPECT_EQ(
        SmoRun(args).out,
        SmoRun({Example("priorities"), "--arrivals", "2000", "--replications", "4", "--json"}).out);
}

// Streams 0 and 32 give the same values at the default length, as do 1 and 4097 at 2^19: what an
// older smo-run wrote for them is refused, alone or beside its twin.
TEST_F(Merge, RefusesStreamsThatRepeatOthers) {
    // Changes nothing but the stream number. The values stay those of the first stream, which is
    // what a run on the repeating stream would have given.
    const auto renumbered = [this](const std::string& from, uint64_t stream,
                                   const std::string& name) {
        std::ifstream in(from, std::ios::binary);
        Json document = Json::parse(in);
        document["run"]["stream"] = stream;
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << JsonText(document);
        return path;
    };
    const std::string zero = Single("mm1", 0, "zero.json");
    const std::string one = Single("mm1", 1, "one.json");
    const std::string twin = renumbered(zero, 32, "twin.json");
    // 524288 is 2^19, and 2^31 / 2^19 = 4096 streams fit before the values repeat. Stream 4097
    // therefore gives the values of stream 4097 - 4096 = 1.
    const std::string short1 = Single("mm1", 1, "short1.json", {"--stream-length", "524288"});
    const std::string short4097 = renumbered(short1, 4097, "short4097.json");
    const std::string short5 = Single("mm1", 5, "short5.json", {"--stream-length", "524288"});
    // The first row has both twins and is told as a clash of two files; the second has only the
    // later twin and is told as a fault in that file. In the third row the files are given with
    // 4097 first, yet the message names stream 1 first.
    const struct {
        std::vector<std::string> files;
        std::string error;
    } rows[] = {
        {{zero, one, twin},
         "smo-run: прогоны \"" + zero + "\" и \"" + twin +
             "\" сделаны на потоках 0 и 32, которые дают одни и те же числа: при длине потока "
             "67108864 потоки не повторяются только с 0 по 31.\n"},
        {{one, twin},
         "smo-run: \"" + twin +
             "\", член run.stream: поток 32 совпадает с потоком 0: при длине потока 67108864 "
             "потоки не повторяются только с 0 по 31.\n"},
        {{short4097, short5, short1},
         "smo-run: прогоны \"" + short1 + "\" и \"" + short4097 +
             "\" сделаны на потоках 1 и 4097, которые дают одни и те же числа: при длине потока "
             "524288 потоки не повторяются только с 0 по 4095.\n"},
    };
    for (const auto& row : rows) {
        std::vector<std::string> args{"--merge"};
        args.insert(args.end(), row.files.begin(), row.files.end());
        const Output merged = SmoRun(args);
        EXPECT_EQ(merged.status, kExitFile);
        EXPECT_EQ(merged.err, row.error);
        EXPECT_EQ(merged.out, "");
    }
}

// A run in double time says so in its document, and is merged only with others of its kind:
// float time biases long runs, so their values are no sample of the same thing.
TEST_F(Merge, KeepsRunsOfEachTimePrecisionApart) {
    const std::string float0 = Single("mm1", 0, "float0.json");
    const std::string double1 = Single("mm1", 1, "double1.json", {"--double-time"});
    const std::string double2 = Single("mm1", 2, "double2.json", {"--double-time"});
    // Returns a copy of the member, because the document it comes from exists only inside the
    // lambda.
    const auto runOf = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return Json::parse(in).at("run");
    };
    // Float time is the default and is shown by leaving the member out.
    EXPECT_FALSE(runOf(float0).contains("time"));
    EXPECT_EQ(runOf(double1).at("time"), "double");

    // Replications in double time give the summary of such runs merged.
    const Output both = SmoRun({"--merge", double1, double2, "--json"});
    EXPECT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(both.out, SmoRun({Example("mm1"), "--arrivals", "2000", "--replications", "2",
                                "--first-stream", "1", "--double-time", "--json"})
                            .out);
    EXPECT_EQ(Json::parse(both.out).at("run").at("time"), "double");
    // Either kind may come first, and the message names the files in the order given. In the first
    // case double1 is passed twice, so the difference in precision has to be told before the
    // repeated stream.
    for (const auto& [first, second, firstTime, secondTime] :
         {std::tuple{float0, double1, "одинарной", "двойной"},
          std::tuple{double2, float0, "двойной", "одинарной"}}) {
        const Output mixed = SmoRun({"--merge", first, second, double1});
        EXPECT_EQ(mixed.status, kExitFile);
        EXPECT_EQ(mixed.err, "smo-run: прогоны \"" + first + "\" (время " + firstTime +
                                 " точности) и \"" + second + "\" (время " + secondTime +
                                 " точности) сделаны с разной точностью времени; объединять "
                                 "можно только прогоны с одинаковой (--double-time у всех или "
                                 "ни у одного).\n");
        EXPECT_EQ(mixed.out, "");
    }
}

// Every member the merge reads is checked; a document changed by hand, or written by anything
// but smo-run --json, is refused with the file and the member named.
TEST_F(Merge, RefusesEveryHostileMember) {
    // The valid partner is on stream 1 and the base document on stream 0. Unchanged, the two would
    // merge, so the refusal can come only from the one member that a row changes.
    const std::string good = Single("mm1", 1, "good.json");
    std::ifstream in(Single("mm1", 0, "base.json"), std::ios::binary);
    const Json base = Json::parse(in);
    // One mebibyte, to show that the message gives the length of an overlong text and not the text
    // itself. One of the lambdas below holds it by reference, so it has to be declared before the
    // table.
    const std::string huge(1 << 20, 'x');
    // Each row breaks one rule: a wrong type, a fraction, a value out of range, an unknown word or
    // a missing member. The stream length has two rules of its own: 3 is in range but not a power
    // of two, while 4294967296 is a power of two but out of range.
    const struct {
        std::function<void(Json&)> change;
        std::string member;
        std::string why;
    } rows[] = {
        {[](Json& d) { d["model"]["indicators"]["0"]["all"] = nullptr; }, "model.indicators.0.all",
         "значение null, а нужно целое число от 0 до 4294967295"},
        {[](Json& d) { d["model"]["indicators"]["0"]["all"] = 1001.5; }, "model.indicators.0.all",
         "значение 1001.5, а нужно целое число от 0 до 4294967295"},
        {[](Json& d) { d["model"]["indicators"]["0"]["all"] = -1; }, "model.indicators.0.all",
         "значение -1, а нужно целое число от 0 до 4294967295"},
        {[](Json& d) { d["model"]["indicators"]["0"]["all"] = 1e23; }, "model.indicators.0.all",
         "значение 1e+23, а нужно целое число от 0 до 4294967295"},
        {[](Json& d) { d["model"]["indicators"]["0"]["all"] = "201"; }, "model.indicators.0.all",
         "значение \"201\", а нужно целое число от 0 до 4294967295"},
        {[](Json& d) { d["model"]["indicators"]["23"]["all"] = 1e39; }, "model.indicators.23.all",
         "значение 1e+39, а нужно конечное число в пределах чисел с плавающей точкой"},
        {[](Json& d) { d["model"]["indicators"]["23"]["all"] = true; }, "model.indicators.23.all",
         "значение true, а нужно конечное число в пределах чисел с плавающей точкой"},
        {[](Json& d) { d["model"]["indicators"]["23"].erase("all"); }, "model.indicators.23.all",
         "такого члена нет"},
        {[](Json& d) { d["run"]["stream"] = -1; }, "run.stream",
         "значение -1, а нужно целое число от 0 до 18446744073709551615"},
        {[](Json& d) { d["run"]["stream"] = 1.5; }, "run.stream",
         "значение 1.5, а нужно целое число от 0 до 18446744073709551615"},
        {[](Json& d) { d["run"]["streamLength"] = 3; }, "run.streamLength",
         "значение 3, а нужно степень двойки от 1 до 2147483648"},
        {[](Json& d) { d["run"]["streamLength"] = 4294967296; }, "run.streamLength",
         "значение 4294967296, а нужно целое число от 1 до 2147483648"},
        {[](Json& d) { d["run"]["limit"] = 0; }, "run.limit",
         "значение 0, а нужно целое число от 1 до 2147483647"},
        {[](Json& d) { d["run"]["runs"] = 1.5; }, "run.runs",
         "значение 1.5, а нужно целое число от 1 до 2147483647"},
        {[](Json& d) { d["run"]["warmup"] = -5; }, "run.warmup",
         "значение -5, а нужно положительное число"},
        {[](Json& d) { d["run"]["stop"] = "never"; }, "run.stop",
         "значение \"never\", а нужно \"time\" или \"arrivals\""},
        {[](Json& d) { d["run"]["time"] = "half"; }, "run.time",
         "значение \"half\", а нужно \"float\" или \"double\""},
        {[](Json& d) { d["run"]["modelSha256"] = "abc"; }, "run.modelSha256",
         "значение \"abc\", а нужно 64 шестнадцатеричные цифры"},
        {[&huge](Json& d) { d["model"]["name"] = huge; }, "model.name",
         "значение строка из 1048576 байт, а нужно имя не длиннее 765 байт"},
        {[](Json& d) { d["model"]["requestTypes"] = Json::object(); }, "model.requestTypes",
         "значение объект, а нужно массив не больше чем из 254 элементов"},
        {[](Json& d) { d["objects"][1]["kind"] = "pump"; }, "objects[1].kind",
         "значение \"pump\", а нужно \"generator\", \"channel\", \"queue\" или \"dispose\""},
        {[](Json& d) { d["objects"][1]["indicators"]["0"]["byType"]["Чужая"] = 3; },
         "objects[1].indicators.0.byType.Чужая", "такого типа заявок нет в model.requestTypes"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.member + ": " + row.why);
        // A fresh copy for each row, so that changes do not add up.
        Json changed = base;
        row.change(changed);
        const std::string path = (dir_ / "changed.json").string();
        std::ofstream(path, std::ios::binary) << changed.dump();
        // First or not, the changed document is the one named.
        for (const bool changedFirst : {true, false}) {
            const Output merged =
                changedFirst ? SmoRun({"--merge", path, good}) : SmoRun({"--merge", good, path});
            EXPECT_EQ(merged.status, kExitFile);
            // The whole message is compared, so the file, the path of the member and the reason
            // all have to be right, and nothing else may be said.
            EXPECT_EQ(merged.err,
                      "smo-run: \"" + path + "\", член " + row.member + ": " + row.why + ".\n");
            EXPECT_EQ(merged.out, "");
        }
    }

    // The same model file cannot have written other names of objects or request types.
    const struct {
        // These documents are well formed on their own; what is wrong shows only beside another
        // run of the same model. That is why the file named as the pattern in the message is
        // always the first one.
        std::function<void(Json&)> change;
        std::string member;
    } renamed[] = {
        {[](Json& d) { d["objects"][2]["name"] = "Прибор 2"; }, "objects[2].name"},
        // The type renamed everywhere, so that the document agrees with itself.
        {[](Json& d) {
             // Works on the printed document so that the name changes as a value and as a member
             // name alike. The new word does not contain the old one, so searching again from the
             // same position moves on and the loop ends.
             std::string text = d.dump();
             for (size_t at = text.find("Заявка"); at != std::string::npos;
                  at = text.find("Заявка", at)) {
                 text.replace(at, std::string("Заявка").size(), "Другая");
             }
             d = Json::parse(text);
         },
         "model.requestTypes"},
        {[](Json& d) { d["model"]["refusalDispose"] = nullptr; }, "model.refusalDispose"},
        {[](Json& d) { d["model"]["name"] = "M/M/2"; }, "model.name"},
        {[](Json& d) { d["objects"].erase(3); }, "objects"},
    };
    for (const auto& row : renamed) {
        SCOPED_TRACE(row.member);
        Json changed = base;
        row.change(changed);
        const std::string path = (dir_ / "renamed.json").string();
        std::ofstream(path, std::ios::binary) << changed.dump();
        // The untouched run goes first, because later files are compared with the first.
        const Output merged = SmoRun({"--merge", good, path});
        EXPECT_EQ(merged.status, kExitFile);
        EXPECT_EQ(merged.err, "smo-run: \"" + path + "\", член " + row.member +
                                  ": не такой, как в \"" + good +
                                  "\", хотя модель та же (документ изменён).\n");
    }

    // Several documents in one input are told apart by their place.
    Json third = base;
    // Stream 2 is free: the other two documents are on streams 0 and 1. The bad count is then the
    // one thing left to refuse.
    third["run"]["stream"] = 2;
    third["model"]["indicators"]["0"]["all"] = -1;
    const std::string many = (dir_ / "many.json").string();
    // Two whole documents in one file, one after the other. The first is valid, so reading has to
    // go on past it to find the fault in the second.
    std::ofstream(many, std::ios::binary) << base.dump() << "\n" << third.dump() << "\n";
    const Output merged = SmoRun({"--merge", good, many});
    EXPECT_EQ(merged.status, kExitFile);
    // The place is counted from 1 within the file, not over all the files of the command.
    EXPECT_EQ(merged.err, "smo-run: \"" + many +
                              "\" (документ 2), член model.indicators.0.all: значение -1, а "
                              "нужно целое число от 0 до 4294967295.\n");
}

// Runs on the counter-based generator merge into the summary of their replications, streams
// past the 32-bit source's limit included; runs of the two generators do not merge.
TEST_F(Merge, TakesRunsOfOneGeneratorOnly) {
    const std::vector<std::string> philox{"--generator", "philox"};
    std::vector<std::string> args{"--merge"};
    // Both numbers lie past 31, where the default generator's streams start to repeat. They are
    // listed in falling order, so the merge has to sort them here as well.
    for (const int stream : {33, 32}) {
        args.push_back(Single("mm1", stream, "p" + std::to_string(stream) + ".json", philox));
    }
    args.push_back("--json");
    const Output merged = SmoRun(args);
    ASSERT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(merged.out, SmoRun({Example("mm1"), "--arrivals", "2000", "--generator", "philox",
                                  "--replications", "2", "--first-stream", "32", "--json"})
                              .out);

    const std::string lcg = Single("mm1", 0, "lcg.json");
    const std::string counter = Single("mm1", 1, "philox.json", philox);
    const std::string same = Single("mm1", 1, "same.json", philox);
    const std::string named = (dir_ / "named.json").string();
    {
        // The block closes the output file before the merge below reads it.
        std::ifstream in(counter, std::ios::binary);
        Json document = Json::parse(in);
        document["run"]["generator"] = "mt19937";
        std::ofstream(named, std::ios::binary) << JsonText(document);
    }
    // The first two rows give the same pair in both orders: the message blames the later file and
    // cites the earlier one. Streams 0 and 1 differ there, so the generator is the only thing that
    // keeps the runs apart. The last row has a generator name that smo-run does not know.
    const struct {
        std::vector<std::string> files;
        std::string error;
    } rows[] = {
        {{lcg, counter},
         "smo-run: \"" + counter +
             "\": прогон сделан на датчике случайных чисел philox, а прогон \"" + lcg +
             "\" - на датчике lcg; объединять можно только прогоны на одном датчике.\n"},
        {{counter, lcg},
         "smo-run: \"" + lcg + "\": прогон сделан на датчике случайных чисел lcg, а прогон \"" +
             counter +
             "\" - на датчике philox; объединять можно только прогоны на одном датчике.\n"},
        {{counter, same},
         "smo-run: прогоны \"" + counter + "\" и \"" + same +
             "\" сделаны на одном потоке 1; объединять можно только прогоны на разных потоках.\n"},
        {{counter, named},
         "smo-run: \"" + named +
             "\", член run.generator: значение \"mt19937\", а нужно \"philox\" или отсутствие "
             "члена.\n"},
    };
    for (const auto& row : rows) {
        std::vector<std::string> merge{"--merge"};
        merge.insert(merge.end(), row.files.begin(), row.files.end());
        const Output refused = SmoRun(merge);
        EXPECT_EQ(refused.status, kExitFile);
        EXPECT_EQ(refused.err, row.error);
        EXPECT_EQ(refused.out, "");
    }
}

// Each set of files has one thing wrong with it, and each gets a message of its own: different
// models, a stream used twice, different conditions, too few runs, or a file that cannot be used.
TEST_F(Merge, RefusesRunsThatDoNotBelongTogether) {
    const std::string a0 = Single("mm1", 0, "a0.json");
    const std::string a1 = Single("mm1", 1, "a1.json");
    const std::string again = Single("mm1", 1, "again.json");
    // The streams of these runs differ from that of a0, so a repeated stream cannot be the cause
    // of the refusal.
    const std::string other = Single("tandem", 2, "other.json");
    const std::string longer = Single("mm1", 2, "longer.json", {"--runs", "2"});
    const std::string warm = Single("mm1", 3, "warm.json", {"--warmup", "10"});
    const std::string broken = (dir_ / "broken.json").string();
    // Cut off in the middle, so it is not JSON at all. The next file is valid JSON but lacks the
    // members of a run, and gets a different message.
    std::ofstream(broken) << "{\"model\": ";
    const std::string foreign = (dir_ / "foreign.json").string();
    std::ofstream(foreign) << "{\"model\": {}}";
    // The last row names a file that is never created; its message comes without the "smo-run:"
    // prefix the others have. A single file is refused too, since one value gives no spread and so
    // no interval.
    const struct {
        std::vector<std::string> files;
        std::string error;
    } rows[] = {
        {{a0, other},
         "smo-run: прогоны \"" + a0 + "\" и \"" + other +
             "\" сделаны на разных моделях (контрольные суммы файлов моделей не совпадают).\n"},
        {{a0, a1, again},
         "smo-run: прогоны \"" + a1 + "\" и \"" + again +
             "\" сделаны на одном потоке 1; объединять можно только прогоны на разных потоках.\n"},
        {{a0, longer},
         "smo-run: прогоны \"" + a0 + "\" и \"" + longer +
             "\" сделаны при разных условиях (длина потока, критерий остановки, число "
             "прогонов подряд или разгон).\n"},
        {{a0, warm},
         "smo-run: прогоны \"" + a0 + "\" и \"" + warm +
             "\" сделаны при разных условиях (длина потока, критерий остановки, число "
             "прогонов подряд или разгон).\n"},
        {{a0}, "smo-run: для доверительного интервала нужно не меньше 2 прогонов, а прочитан 1.\n"},
        {{a0, broken},
         "smo-run: \"" + broken + "\" не является выводом smo-run --json: ошибка в записи JSON.\n"},
        {{a0, foreign}, "smo-run: \"" + foreign + "\", член model.name: такого члена нет.\n"},
        {{a0, (dir_ / "missing.json").string()},
         "Невозможно открыть файл \"" + (dir_ / "missing.json").string() + "\" для чтения.\n"},
    };
    for (const auto& row : rows) {
        std::vector<std::string> args{"--merge"};
        args.insert(args.end(), row.files.begin(), row.files.end());
        const Output merged = SmoRun(args);
        // The same status for all the rows, including the one where each file is sound but there
        // are too few of them.
        EXPECT_EQ(merged.status, kExitFile);
        EXPECT_EQ(merged.err, row.error);
        EXPECT_EQ(merged.out, "");
    }
}

} // namespace
