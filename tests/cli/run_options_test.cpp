#include "cli/run_options.h"

#include <gtest/gtest.h>

namespace {

using Action = ParsedCommandLine::Action;

TEST(RunOptions, TakesEveryOptionInEitherForm) {
    const ParsedCommandLine parsed =
        ParseRunOptions({"--runs=3", "модель.qsf", "--time", "2.5E2", "--save", "out.qsf",
                         "--encoding=cp1251", "--factor"});
    ASSERT_EQ(parsed.action, Action::Run) << parsed.error;
    const RunOptions& o = parsed.options;
    EXPECT_EQ(o.modelPath, "модель.qsf");
    ASSERT_TRUE(o.timeLimit.has_value());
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
    EXPECT_FALSE(plain.options.timeLimit || plain.options.arrivalLimit);
    EXPECT_EQ(plain.options.runs, 1u);
    EXPECT_EQ(plain.options.encoding, OutputEncoding::Utf8);

    const ParsedCommandLine largest = ParseRunOptions({"m.qsf", "--arrivals", "2147483647"});
    ASSERT_EQ(largest.action, Action::Run) << largest.error;
    EXPECT_EQ(*largest.options.arrivalLimit, 2147483647u);

    // After "--" a name that starts with a dash is the model.
    const ParsedCommandLine dashed = ParseRunOptions({"--json", "--", "-model.qsf"});
    ASSERT_EQ(dashed.action, Action::Run) << dashed.error;
    EXPECT_EQ(dashed.options.modelPath, "-model.qsf");
    EXPECT_TRUE(dashed.options.json);
}

TEST(RunOptions, RunControl) {
    const ParsedCommandLine plain = ParseRunOptions({"m.qsf"});
    EXPECT_FALSE(plain.options.quiet);
    EXPECT_FALSE(plain.options.maxSeconds || plain.options.maxRequests);

    const ParsedCommandLine set =
        ParseRunOptions({"m.qsf", "--quiet", "--max-seconds=2.5", "--max-requests", "1000"});
    ASSERT_EQ(set.action, Action::Run) << set.error;
    EXPECT_TRUE(set.options.quiet);
    EXPECT_EQ(*set.options.maxSeconds, 2.5);
    EXPECT_EQ(*set.options.maxRequests, 1000u);
}

TEST(RunOptions, HelpWinsOverEverythingBeforeIt) {
    EXPECT_EQ(ParseRunOptions({"-h"}).action, Action::Help);
    EXPECT_EQ(ParseRunOptions({"m.qsf", "--time", "5", "--help"}).action, Action::Help);
}

struct UsageCase {
    std::vector<std::string> args;
    std::string error;
};

void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.args);
}

class RunOptionsUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(RunOptionsUsage, IsRefusedWithItsMessage) {
    const ParsedCommandLine parsed = ParseRunOptions(GetParam().args);
    EXPECT_EQ(parsed.action, Action::UsageError);
    EXPECT_EQ(parsed.error, GetParam().error);
}

const std::string kNumberRule = "Правильным значением является любое положительное число.";
const std::string kIntegerRule = "Правильным значением является целое положительное число.";

INSTANTIATE_TEST_SUITE_P(
    Cases, RunOptionsUsage,
    testing::Values(
        UsageCase{{}, "не указан файл модели"}, UsageCase{{"--json"}, "не указан файл модели"},
        UsageCase{{"a.qsf", "b.qsf"}, "лишний аргумент \"b.qsf\""},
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
                  "параметр --json нельзя задавать вместе с --encoding cp1251"}));

} // namespace
