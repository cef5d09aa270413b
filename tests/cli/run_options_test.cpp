/*
 * Pins down how a command line becomes run options, a help request or a refusal with an exact
 * Russian message. The tests hand the parser a vector of arguments without a program name and look
 * at the returned action, then at either the options or the error text. Accepted lines are spread
 * over the individual tests, while refused ones sit in a table that feeds one parameterised test,
 * so moving a limit means editing both sides. ReportRequested is tested beside the parser, because
 * the two must agree on which lines would run. The tests share nothing but constants and can run
 * in any order.
 */
#include "cli/run_options.h"

#include <gtest/gtest.h>

namespace {

using Action = ParsedCommandLine::Action;

// The count is of copies, not bytes: Repeat("ж", 41) is 82 bytes in UTF-8, which matters where
// echoed values are cut. There "a" plus 41 such letters makes 83 bytes, and the echo keeps "a" and
// 39 letters, 79 bytes, because one more letter would end at byte 81, past the 80 bytes kept in
// the all-digit case. A zero or negative count gives an empty string.
std::string Repeat(const std::string& text, int times) {
    std::string repeated;
    for (int i = 0; i < times; ++i) {
        repeated += text;
    }
    return repeated;
}

// Mixes --name=value with --name value, puts the model between options and ends on a flag without
// a value, so a parser that relied on position or on one spelling would fail. The combination has
// to stay free of conflicts: --json is refused beside --factor or cp1251, so here it can be
// checked only as unset.
TEST(RunOptions, TakesEveryOptionInEitherForm) {
    const ParsedCommandLine parsed =
        ParseRunOptions({"--runs=3", "модель.qsf", "--time", "2.5E2", "--save", "out.qsf",
                         "--encoding=cp1251", "--factor"});
    // A fatal check, because the options mean nothing once the line is refused; the streamed error
    // puts the parser's own message into the failure output.
    ASSERT_EQ(parsed.action, Action::Run) << parsed.error;
    const RunOptions& o = parsed.options;
    EXPECT_EQ(o.modelPath, "модель.qsf");
    // Dereferencing an empty optional is undefined, so presence must be asserted before the value
    // is read.
    ASSERT_TRUE(o.timeLimit.has_value());
    // 2.5E2 is 250, so the exponent form is accepted; 250 is exact in a float, which allows a
    // comparison without tolerance.
    EXPECT_EQ(*o.timeLimit, 250.0f);
    EXPECT_FALSE(o.arrivalLimit.has_value());
    EXPECT_EQ(o.runs, 3u);
    EXPECT_EQ(o.savePath, "out.qsf");
    EXPECT_EQ(o.encoding, OutputEncoding::Cp1251);
    EXPECT_TRUE(o.factor);
    EXPECT_FALSE(o.json);
}

TEST(RunOptions, DefaultsAndLimits) {
    const ParsedCommandLine plain = ParseRunOptions({"m.qsf"});
    ASSERT_EQ(plain.action, Action::Run);
    // The optionals are converted to bool, so this tests that neither limit is present, not that
    // it is zero. A zero limit cannot arise from the command line, as the parser refuses it.
    EXPECT_FALSE(plain.options.timeLimit || plain.options.arrivalLimit);
    EXPECT_EQ(plain.options.runs, 1u);
    EXPECT_EQ(plain.options.encoding, OutputEncoding::Utf8);
    EXPECT_FALSE(plain.options.doubleTime);
    EXPECT_TRUE(ParseRunOptions({"m.qsf", "--double-time"}).options.doubleTime);

    // 2147483647 is 2^31 - 1, the top of the accepted range. The table of refusals takes the next
    // value, 2147483648, so the two together fix the boundary.
    const ParsedCommandLine largest = ParseRunOptions({"m.qsf", "--arrivals", "2147483647"});
    ASSERT_EQ(largest.action, Action::Run) << largest.error;
    EXPECT_EQ(*largest.options.arrivalLimit, 2147483647u);

    // After "--" a name that starts with a dash is the model.
    const ParsedCommandLine dashed = ParseRunOptions({"--json", "--", "-model.qsf"});
    ASSERT_EQ(dashed.action, Action::Run) << dashed.error;
    EXPECT_EQ(dashed.options.modelPath, "-model.qsf");
    // The marker ends option parsing only for what follows it, so a flag given earlier still
    // counts.
    EXPECT_TRUE(dashed.options.json);

    // A lone dash is no option but a file name.
    const ParsedCommandLine dash = ParseRunOptions({"--json", "-"});
    ASSERT_EQ(dash.action, Action::Run) << dash.error;
    // The dash fills the model's place like any other name, which is why a dash after a model is
    // refused as an extra argument.
    EXPECT_EQ(dash.options.modelPath, "-");
}

// The stream numbers given here are the last ones their length allows, so a limit that is off by
// one would refuse a line that must run.
TEST(RunOptions, StreamsWithinThePeriod) {
    const ParsedCommandLine plain = ParseRunOptions({"m.qsf"});
    EXPECT_EQ(plain.options.stream, 0u);
    // The default is 67108864, the length printed in the refusal messages. Changing it also
    // changes the highest stream they name, 2^31 / 2^26 - 1 = 31.
    EXPECT_EQ(plain.options.streamLength, uint64_t(1) << 26);

    const ParsedCommandLine last = ParseRunOptions({"m.qsf", "--stream", "31"});
    ASSERT_EQ(last.action, Action::Run) << last.error;
    EXPECT_EQ(last.options.stream, 31u);

    // Shorter streams leave room for more of them: 4194304 is 2^22, and 2^31 / 2^22 gives 512
    // streams, 0 to 511. At the default length 511 would be refused, so the limit has to be
    // checked once the whole line is read, since --stream comes before --stream-length.
    const ParsedCommandLine shorter =
        ParseRunOptions({"m.qsf", "--stream=511", "--stream-length=4194304"});
    ASSERT_EQ(shorter.action, Action::Run) << shorter.error;
    EXPECT_EQ(shorter.options.stream, 511u);
    EXPECT_EQ(shorter.options.streamLength, 4194304u);

    // The last two distinct streams.
    const ParsedCommandLine from =
        ParseRunOptions({"m.qsf", "--replications", "2", "--first-stream", "30"});
    // Two replications from stream 30 take 30 and 31; a start at 31 would need stream 32 and is
    // refused.
    ASSERT_EQ(from.action, Action::Run) << from.error;
    EXPECT_EQ(from.options.firstStream, 30u);
    // Without --first-stream the replications begin at stream 0, so 32 of them take 0 to 31 and
    // use up the period exactly. One more is refused.
    EXPECT_EQ(ParseRunOptions({"m.qsf", "--replications", "32"}).action, Action::Run);

    // Batches of one run take the threads and the confidence, and --runs 1 is one run.
    const ParsedCommandLine batches = ParseRunOptions(
        {"m.qsf", "--batches", "30", "--jobs", "2", "--confidence", "0.9", "--runs", "1"});
    // --runs 2 beside --batches is refused, so the conflict must depend on the number of runs and
    // not on the mere presence of --runs.
    ASSERT_EQ(batches.action, Action::Run) << batches.error;
    EXPECT_EQ(batches.options.batches, 30u);
    EXPECT_EQ(batches.options.jobs, 2u);
    // --warmup auto, and the last of two warm-ups wins.
    const ParsedCommandLine automatic =
        ParseRunOptions({"m.qsf", "--warmup", "5", "--warmup=auto"});
    ASSERT_EQ(automatic.action, Action::Run) << automatic.error;
    EXPECT_TRUE(automatic.options.warmupAuto);
    // The earlier 5 has to be dropped when auto arrives, otherwise a fixed and an automatic
    // warm-up would both be set and nothing would tell which came last.
    EXPECT_FALSE(automatic.options.warmup.has_value());
    const ParsedCommandLine fixed = ParseRunOptions({"m.qsf", "--warmup", "auto", "--warmup", "5"});
    EXPECT_FALSE(fixed.options.warmupAuto);
    // An empty optional compares unequal to a plain value, so a lost warm-up fails this check
    // without being dereferenced.
    EXPECT_EQ(fixed.options.warmup, 5.0f);
}

// Philox streams are bounded by the 64-bit number alone and not by a period cut into lengths.
// Stream 32 and a thousand replications, both beyond what lcg offers at the default length, must
// therefore run, and the stream limits have to depend on the chosen generator.
TEST(RunOptions, TheCounterBasedGeneratorHasAStreamForEveryKey) {
    EXPECT_EQ(ParseRunOptions({"m.qsf"}).options.generator, RandomGenerator::Lcg);
    EXPECT_EQ(ParseRunOptions({"m.qsf", "--generator", "lcg"}).options.generator,
              RandomGenerator::Lcg);
    // A 0 in a row is the value expected when the option is not given. The largest single stream
    // is 2^64 - 1; two replications may start no later than 2^64 - 2, as the second then takes
    // 2^64 - 1. A start one higher is refused in the table.
    const struct {
        std::vector<std::string> args;
        uint64_t stream, firstStream;
    } rows[] = {
        {{"m.qsf", "--generator", "philox", "--stream", "32"}, 32, 0},
        {{"m.qsf", "--generator=philox", "--stream", "18446744073709551615"},
         18446744073709551615u,
         0},
        {{"m.qsf", "--generator", "philox", "--replications", "1000"}, 0, 0},
        {{"m.qsf", "--generator", "philox", "--replications", "2", "--first-stream",
          "18446744073709551614"},
         0,
         18446744073709551614u},
    };
    for (const auto& row : rows) {
        // Adds the row's arguments to a failure, since all rows go through the same checks. A
        // refused row ends the whole test, so the rows after it are not reached.
        SCOPED_TRACE(testing::PrintToString(row.args));
        const ParsedCommandLine parsed = ParseRunOptions(row.args);
        ASSERT_EQ(parsed.action, Action::Run) << parsed.error;
        EXPECT_EQ(parsed.options.generator, RandomGenerator::Philox);
        EXPECT_EQ(parsed.options.stream, row.stream);
        // 18446744073709551614 would round to 2^64 in a double, so equality here also shows that
        // the number is parsed as an integer without loss.
        EXPECT_EQ(parsed.options.firstStream, row.firstStream);
    }
}

TEST(RunOptions, ReplicationsAndMerge) {
    // A model with just --jobs or just --precision is refused, so they are given along with
    // --replications, and each must reach its own field.
    const ParsedCommandLine replications =
        ParseRunOptions({"m.qsf", "--replications=30", "--jobs", "4", "--precision", "0.05",
                         "--confidence", "0.99"});
    ASSERT_EQ(replications.action, Action::Run) << replications.error;
    EXPECT_EQ(replications.options.replications, 30u);
    EXPECT_EQ(replications.options.jobs, 4u);
    // 0.05 and 0.99 have no exact binary form, so a value that passed through a float would differ
    // from these double literals and fail.
    EXPECT_EQ(replications.options.precision, 0.05);
    EXPECT_EQ(replications.options.confidence, 0.99);
    EXPECT_EQ(ParseRunOptions({"m.qsf", "--replications", "32"}).action, Action::Run);

    // Every name after --merge is a file of runs, and so is one before it.
    const ParsedCommandLine merge = ParseRunOptions({"a.json", "--merge", "-", "b.json", "--json"});
    ASSERT_EQ(merge.action, Action::Run) << merge.error;
    EXPECT_TRUE(merge.options.merge);
    // Order is kept, "-" is an ordinary entry, and the trailing --json is still an option and not
    // a file. The extra parentheses keep the preprocessor from splitting the macro argument at the
    // commas inside the braces.
    EXPECT_EQ(merge.options.mergeFiles, (std::vector<std::string>{"a.json", "-", "b.json"}));
    // a.json comes before --merge, so it must not stay behind as the model once the line turns out
    // to be a merge.
    EXPECT_TRUE(merge.options.modelPath.empty());
    EXPECT_TRUE(merge.options.json);
}

TEST(RunOptions, RunControl) {
    const ParsedCommandLine plain = ParseRunOptions({"m.qsf"});
    EXPECT_FALSE(plain.options.quiet);
    EXPECT_FALSE(plain.options.maxSeconds || plain.options.maxRequests);

    // --max-seconds takes a fraction, --max-requests a whole number in plain digits: 1000 passes,
    // while 1e6 is refused even though --time accepts an exponent.
    const ParsedCommandLine set =
        ParseRunOptions({"m.qsf", "--quiet", "--max-seconds=2.5", "--max-requests", "1000"});
    ASSERT_EQ(set.action, Action::Run) << set.error;
    EXPECT_TRUE(set.options.quiet);
    EXPECT_EQ(*set.options.maxSeconds, 2.5);
    EXPECT_EQ(*set.options.maxRequests, 1000u);
}

// --report names its format by the file's end; smo-run leaves only a run that would go ahead
// to smo-report, a refused command line it answers itself.
TEST(RunOptions, ReportAndWhoWritesIt) {
    // The endings .HTM and .PDF show that case does not matter when the format is recognised, yet
    // the path must come back exactly as typed. A bare ".pdf", with no name before the dot, is
    // refused in the table.
    for (const char* name : {"r.html", "r.HTM", "отчёт.pdf", "dir/r.PDF"}) {
        const ParsedCommandLine parsed = ParseRunOptions({"m.qsf", "--report", name});
        ASSERT_EQ(parsed.action, Action::Run) << name << ": " << parsed.error;
        EXPECT_EQ(parsed.options.reportPath, name);
        // Tries the equals-sign form, so each name goes through both spellings. Since name is a C
        // string, the prefix must be a std::string for the + to join them.
        EXPECT_TRUE(ReportRequested({"m.qsf", std::string("--report=") + name}));
    }
    EXPECT_TRUE(ReportRequested({"m.qsf", "--replications", "3", "--report", "r.pdf"}));
    EXPECT_FALSE(ReportRequested({"m.qsf"}));
    // --save takes the next argument as its value, so "--report" is a file name here. A plain
    // search for "--report" among the arguments would answer yes, hence options have to be read
    // together with their values.
    EXPECT_FALSE(ReportRequested({"m.qsf", "--save", "--report"})) << "a model file's name";
    // This line and the next two carry --report with a value, yet none would go ahead as a run:
    // help wins, .txt is no report format, and a merge excludes a report.
    EXPECT_FALSE(ReportRequested({"m.qsf", "--report", "r.pdf", "--help"}));
    EXPECT_FALSE(ReportRequested({"m.qsf", "--report", "r.txt"}));
    EXPECT_FALSE(ReportRequested({"--merge", "a.json", "--report", "r.pdf"}));
}

TEST(RunOptions, HelpWinsOverEverythingBeforeIt) {
    // A line without a model is otherwise a usage error, so help takes precedence over the missing
    // model too.
    EXPECT_EQ(ParseRunOptions({"-h"}).action, Action::Help);
    EXPECT_EQ(ParseRunOptions({"m.qsf", "--time", "5", "--help"}).action, Action::Help);
}

// One refused command line and the whole message expected for it. The table fills the members by
// position, so their order matters; empty args stand for a line with nothing on it.
struct UsageCase {
    std::vector<std::string> args;
    std::string error;
};

// GoogleTest finds this overload through the namespace of UsageCase, so the two must stay
// together. Without it a failing parameter would be printed as raw bytes. The error is left out,
// because the comparison prints it when it differs.
void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.args);
}

class RunOptionsUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(RunOptionsUsage, IsRefusedWithItsMessage) {
    const ParsedCommandLine parsed = ParseRunOptions(GetParam().args);
    // Neither check is fatal, so a line accepted by mistake reports the wrong action and the
    // absent message together.
    EXPECT_EQ(parsed.action, Action::UsageError);
    // Compares the full text, including the line break before the rule and the quotes around the
    // value, so rewording a message in the parser needs the same edit in the table.
    EXPECT_EQ(parsed.error, GetParam().error);
}

// Goes with --time, --max-seconds and --warmup, whose messages open in two ways. Text that does
// not parse is quoted back, such as "1,5" or "1e39", which is beyond a float. A number that parses
// but is not positive, such as 0 or -3, is reported without being quoted.
const std::string kNumberRule = "Правильным значением является любое положительное число.";
// Whole-number options quote the value even when it is 0 or negative. --batches gives this rule
// for 2.5, but for 1 or 1001 it names its own range, 2 to 1000.
const std::string kIntegerRule = "Правильным значением является целое положительное число.";
// Differs from the rule above in allowing 0, as streams are numbered from 0; -1 and 1e3 are still
// refused.
const std::string kCountRule = "Правильным значением является целое неотрицательное число.";
// The upper end is 2^31, the whole period, which leaves stream 0 alone, so stream 1 is refused at
// that length. 1000 fails as no power of two; 4294967296 is one but lies past the end.
const std::string kPowerRule = "Правильным значением является степень двойки от 1 до 2147483648.";

// Cases are numbered by their place in the list, so inserting one in the middle renumbers those
// after it. For replications that run out of lcg streams, the message names the first requested
// stream past the distinct ones and the stream it repeats, the remainder by their number: 40 mod
// 32 = 8, and 2^64 - 1 gives 31. The start is mentioned when --first-stream is given, and the noun
// follows the count, "33 прогона" but "40 прогонов".
INSTANTIATE_TEST_SUITE_P(
    Cases, RunOptionsUsage,
    testing::Values(
        UsageCase{{}, "не указан файл модели"}, UsageCase{{"--json"}, "не указан файл модели"},
        UsageCase{{"a.qsf", "b.qsf"}, "лишний аргумент \"b.qsf\""},
        UsageCase{{"a.qsf", "-"}, "лишний аргумент \"-\""},
        UsageCase{{"a.qsf", "--fast"}, "неизвестный параметр \"--fast\""},
        UsageCase{{"a.qsf", "--json=1"}, "параметр --json не принимает значения"},
        UsageCase{{"a.qsf", "--time"}, "у параметра --time нет значения"},
        UsageCase{{"a.qsf", "--time", "abc"},
                  "--time: Введено некорректное значение \"abc\".\n" + kNumberRule},
        UsageCase{{"a.qsf", "--time", "1,5"},
                  "--time: Введено некорректное значение \"1,5\".\n" + kNumberRule},
        UsageCase{{"a.qsf", "--time", "0"},
                  "--time: Введено некорректное значение.\n" + kNumberRule},
        UsageCase{{"a.qsf", "--time=-3"}, "--time: Введено некорректное значение.\n" + kNumberRule},
        // A huge value is echoed cut, never inside a character.
        UsageCase{{"a.qsf", "--time", Repeat("7", 100000) + "x"},
                  "--time: Введено некорректное значение \"" + Repeat("7", 80) +
                      "…\" (100001 байт).\n" + kNumberRule},
        UsageCase{{"a.qsf", "--time", "a" + Repeat("ж", 41)},
                  "--time: Введено некорректное значение \"a" + Repeat("ж", 39) +
                      "…\" (83 байт).\n" + kNumberRule},
        UsageCase{{"a.qsf", "--time", "1e39"},
                  "--time: Введено некорректное значение \"1e39\".\n" + kNumberRule},
        UsageCase{{"a.qsf", "--arrivals", "1.5"},
                  "--arrivals: Введено некорректное значение \"1.5\".\n" + kIntegerRule},
        UsageCase{{"a.qsf", "--arrivals", "0"},
                  "--arrivals: Введено некорректное значение \"0\".\n" + kIntegerRule},
        UsageCase{{"a.qsf", "--arrivals", "2147483648"},
                  "--arrivals: Введено некорректное значение \"2147483648\".\n" + kIntegerRule},
        UsageCase{{"a.qsf", "--runs", ""},
                  "--runs: Введено некорректное значение \"\".\n" + kIntegerRule},
        UsageCase{{"a.qsf", "--runs", "-2"},
                  "--runs: Введено некорректное значение \"-2\".\n" + kIntegerRule},
        UsageCase{{"a.qsf", "--save="}, "у параметра --save пустое имя файла"},
        UsageCase{{"a.qsf", "--max-seconds", "0"},
                  "--max-seconds: Введено некорректное значение.\n" + kNumberRule},
        UsageCase{{"a.qsf", "--max-seconds"}, "у параметра --max-seconds нет значения"},
        UsageCase{{"a.qsf", "--max-requests", "1e6"},
                  "--max-requests: Введено некорректное значение \"1e6\".\n" + kIntegerRule},
        UsageCase{{"a.qsf", "--quiet=yes"}, "параметр --quiet не принимает значения"},
        UsageCase{{"a.qsf", "--encoding", "koi8-r"},
                  "неизвестная кодировка \"koi8-r\" (допустимы utf-8 и cp1251)"},
        UsageCase{{"a.qsf", "--time", "5", "--arrivals", "5"},
                  "параметры --time и --arrivals нельзя задавать вместе"},
        UsageCase{{"a.qsf", "--json", "--factor"},
                  "параметры --json и --factor нельзя задавать вместе"},
        UsageCase{{"a.qsf", "--json", "--encoding", "cp1251"},
                  "параметр --json нельзя задавать вместе с --encoding cp1251"},
        UsageCase{{"a.qsf", "--stream", "-1"},
                  "--stream: Введено некорректное значение \"-1\".\n" + kCountRule},
        UsageCase{{"a.qsf", "--stream", "1e3"},
                  "--stream: Введено некорректное значение \"1e3\".\n" + kCountRule},
        UsageCase{{"a.qsf", "--stream-length", "1000"},
                  "--stream-length: Введено некорректное значение \"1000\".\n" + kPowerRule},
        UsageCase{{"a.qsf", "--stream-length", "0"},
                  "--stream-length: Введено некорректное значение \"0\".\n" + kPowerRule},
        UsageCase{{"a.qsf", "--stream-length", "8589934592"},
                  "--stream-length: Введено некорректное значение \"8589934592\".\n" + kPowerRule},
        UsageCase{{"a.qsf", "--jobs", "4"},
                  "параметр --jobs задаётся только вместе с --replications"},
        UsageCase{{"a.qsf", "--precision", "0.1"},
                  "параметр --precision задаётся только вместе с --replications"},
        UsageCase{{"a.qsf", "--replications", "1"},
                  "--replications: для доверительного интервала нужно не меньше 2 прогонов"},
        UsageCase{{"a.qsf", "--replications", "33"},
                  "--replications: при длине потока 67108864 потоки не повторяются только с 0 по "
                  "31, на 33 прогона их не хватит (поток 32 совпал бы с потоком 0)"},
        UsageCase{{"a.qsf", "--replications", "40", "--precision", "0.1"},
                  "--replications: при длине потока 67108864 потоки не повторяются только с 0 по "
                  "31, на 40 прогонов их не хватит (поток 32 совпал бы с потоком 0)"},
        UsageCase{{"a.qsf", "--replications", "2", "--first-stream", "31"},
                  "--replications: при длине потока 67108864 потоки не повторяются только с 0 по "
                  "31, на 2 прогона с потока 31 их не хватит (поток 32 совпал бы с потоком 0)"},
        UsageCase{{"a.qsf", "--replications", "2", "--first-stream", "40"},
                  "--replications: при длине потока 67108864 потоки не повторяются только с 0 по "
                  "31, на 2 прогона с потока 40 их не хватит (поток 40 совпал бы с потоком 8)"},
        UsageCase{{"a.qsf", "--replications", "3", "--first-stream", "18446744073709551615"},
                  "--replications: при длине потока 67108864 потоки не повторяются только с 0 по "
                  "31, на 3 прогона с потока 18446744073709551615 их не хватит (поток "
                  "18446744073709551615 совпал бы с потоком 31)"},
        UsageCase{{"a.qsf", "--replications", "4", "--target", "Коэффициент загрузки (Прибор)"},
                  "параметр --target задаётся только вместе с --precision"},
        UsageCase{{"a.qsf", "--factor", "--replications", "4", "--precision", "0.1", "--target",
                   "Коэффициент загрузки (Прибор)"},
                  "параметры --target и --factor нельзя задавать вместе"},
        UsageCase{{"a.qsf", "--replications", "4", "--precision", "0.1", "--target="},
                  "у параметра --target пустое имя показателя"},
        UsageCase{{"a.qsf", "--target", "Коэффициент загрузки (Прибор)"},
                  "параметр --target задаётся только вместе с --replications"},
        UsageCase{{"a.qsf", "--first-stream", "3"},
                  "параметр --first-stream задаётся только вместе с --replications"},
        UsageCase{{"a.qsf", "--replications", "4", "--first-stream", "-3"},
                  "--first-stream: Введено некорректное значение \"-3\".\n" + kCountRule},
        UsageCase{{"a.qsf", "--replications", "4", "--stream", "2"},
                  "параметры --stream и --replications нельзя задавать вместе"},
        UsageCase{{"a.qsf", "--replications", "4", "--save", "o.qsf"},
                  "параметры --save и --replications нельзя задавать вместе"},
        UsageCase{{"a.qsf", "--replications", "4", "--confidence", "1"},
                  "--confidence: Введено некорректное значение \"1\".\nПравильным значением "
                  "является число больше 0 и меньше 1."},
        UsageCase{{"a.qsf", "--replications", "4", "--precision", "0,1"},
                  "--precision: Введено некорректное значение \"0,1\".\nПравильным значением "
                  "является число больше 0 и меньше 1."},
        UsageCase{{"a.qsf", "--warmup", "0"},
                  "--warmup: Введено некорректное значение.\n" + kNumberRule},
        UsageCase{{"a.qsf", "--warmup", "5", "--save", "o.qsf"},
                  "параметры --warmup и --save нельзя задавать вместе"},
        UsageCase{{"a.qsf", "--warmup", "auto", "--save", "o.qsf"},
                  "параметры --warmup и --save нельзя задавать вместе"},
        UsageCase{{"a.qsf", "--batches", "1"},
                  "--batches: Введено некорректное значение \"1\".\nПравильным значением "
                  "является целое число от 2 до 1000."},
        UsageCase{{"a.qsf", "--batches", "1001"},
                  "--batches: Введено некорректное значение \"1001\".\nПравильным значением "
                  "является целое число от 2 до 1000."},
        UsageCase{{"a.qsf", "--batches", "2.5"},
                  "--batches: Введено некорректное значение \"2.5\".\n" + kIntegerRule},
        UsageCase{{"a.qsf", "--batches", "20", "--replications", "4"},
                  "параметры --batches и --replications нельзя задавать вместе"},
        UsageCase{{"a.qsf", "--batches", "20", "--factor"},
                  "параметры --batches и --factor нельзя задавать вместе"},
        UsageCase{{"a.qsf", "--batches", "20", "--runs", "2"},
                  "параметры --batches и --runs нельзя задавать вместе"},
        UsageCase{{"a.qsf", "--batches", "20", "--theory"},
                  "параметры --batches и --theory нельзя задавать вместе"},
        UsageCase{{"a.qsf", "--batches", "20", "--save", "o.qsf"},
                  "параметры --batches и --save нельзя задавать вместе"},
        UsageCase{{"a.qsf", "--batches", "20", "--precision", "0.1"},
                  "параметр --precision задаётся только вместе с --replications"},
        UsageCase{{"--merge", "a.json", "--batches", "20"},
                  "параметры --batches и --merge нельзя задавать вместе"},
        UsageCase{{"a.qsf", "--report", "r.txt"},
                  "--report: имя файла отчёта \"r.txt\" должно оканчиваться на .html, .htm или "
                  ".pdf"},
        UsageCase{{"a.qsf", "--report", ".pdf"},
                  "--report: имя файла отчёта \".pdf\" должно оканчиваться на .html, .htm или "
                  ".pdf"},
        UsageCase{{"a.qsf", "--report"}, "у параметра --report нет значения"},
        UsageCase{{"--merge", "a.json", "--report", "r.pdf"},
                  "параметры --report и --merge нельзя задавать вместе"},
        UsageCase{{"--merge"}, "для --merge не указаны файлы прогонов (\"-\" - стандартный ввод)"},
        UsageCase{{"--merge", "a.json", "--arrivals", "5"},
                  "параметры --arrivals и --merge нельзя задавать вместе"},
        UsageCase{{"--merge", "-", "--json", "--encoding", "cp1251"},
                  "параметр --json нельзя задавать вместе с --encoding cp1251"},
        // The values repeat after 2^31 draws: 32 streams of 2^26, stream 32 is stream 0 again.
        UsageCase{{"a.qsf", "--stream", "32"},
                  "поток 32 совпал бы с потоком 0: при длине потока "
                  "67108864 потоки не повторяются только с 0 по 31"},
        UsageCase{{"a.qsf", "--stream", "4096", "--stream-length", "524288"},
                  "поток 4096 совпал бы с потоком 0: при длине потока 524288 потоки не "
                  "повторяются только с 0 по 4095"},
        UsageCase{{"a.qsf", "--stream", "1", "--stream-length", "2147483648"},
                  "поток 1 совпал бы с потоком 0: при длине потока 2147483648 потоки не "
                  "повторяются только с 0 по 0"},
        UsageCase{{"a.qsf", "--stream-length", "4294967296"},
                  "--stream-length: Введено некорректное значение \"4294967296\".\n" + kPowerRule},
        // The counter-based generator: no stream length, streams up to 2^64 - 1.
        UsageCase{{"a.qsf", "--generator", "mt19937"},
                  "неизвестный датчик случайных чисел \"mt19937\" (допустимы lcg и philox)"},
        UsageCase{{"a.qsf", "--generator=philox", "--stream-length", "1024"},
                  "параметры --stream-length и --generator philox нельзя задавать вместе: у "
                  "потоков датчика Philox нет длины, их 2^64 независимых"},
        UsageCase{{"a.qsf", "--generator", "philox", "--replications", "2", "--first-stream",
                   "18446744073709551615"},
                  "--replications: потоки датчика Philox кончаются на 18446744073709551615, на 2 "
                  "прогона с потока 18446744073709551615 их не хватит"},
        UsageCase{{"a.qsf", "--generator", "philox", "--stream", "18446744073709551616"},
                  "--stream: Введено некорректное значение \"18446744073709551616\".\n"
                  "Правильным значением является целое неотрицательное число."}));

} // namespace
