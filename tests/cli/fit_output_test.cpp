// smo-run --fit in this process: its options and the table and document it prints.
#include "cli/fit_output.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "analysis/application_data.h"
#include "cli/run_options.h"

namespace {

using Action = ParsedCommandLine::Action;

// One argument list mixes the joined form --column=3, the split form --intervals 20 and the bare
// flag --json, so both ways of giving a value are covered. The second list gives only the file,
// which pins the defaults.
TEST(FitOptions, TakesTheFileAndItsOptions) {
    const ParsedCommandLine parsed = ParseRunOptions(
        {"--fit", "times.csv", "--column=3", "--intervals", "20", "--decimal", "comma", "--json"});
    // A failed parse stops the test here with the parser's own message, since the option fields
    // mean something only after Action::Run.
    ASSERT_EQ(parsed.action, Action::Run) << parsed.error;
    const FitOptions& fit = parsed.options.fit;
    EXPECT_EQ(fit.path, "times.csv");
    EXPECT_EQ(fit.column, 3u);
    EXPECT_EQ(fit.intervals, 20);
    EXPECT_EQ(fit.decimal, DecimalMark::Comma);
    EXPECT_TRUE(parsed.options.json);

    // A lone "-" is taken as the value of --fit although it begins like an option; it stands for
    // standard input.
    const ParsedCommandLine plain = ParseRunOptions({"--fit", "-"});
    ASSERT_EQ(plain.action, Action::Run) << plain.error;
    EXPECT_EQ(plain.options.fit.path, "-");
    EXPECT_EQ(plain.options.fit.column, 1u);
    // An absent count stays distinct from a number: FitTable and FitDocument name the Sturges rule
    // when it is empty, and the table says "задано" when it is set.
    EXPECT_FALSE(plain.options.fit.intervals.has_value());
    EXPECT_EQ(plain.options.fit.decimal, DecimalMark::Auto);
    // A run keeps no fitting.
    EXPECT_TRUE(ParseRunOptions({"m.qsf"}).options.fit.path.empty());
}

// Each case pairs one argument list with the exact message, so rewording an error or moving a
// limit means changing this table too. The cases cover a missing or empty value, options that
// exclude each other, options that need --fit, and values out of range.
TEST(FitOptions, RefusesWhatDoesNotGoWithIt) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // The refused numbers sit just outside the limits: 0 for a column that starts at 1, and 1 and
    // 201 for intervals from 2 to 200. The mark "," is refused because --decimal takes the words
    // point, comma or auto.
    const std::vector<Case> cases = {
        {{"--fit"}, "у параметра --fit нет значения"},
        {{"--fit="}, "--fit: пустое имя файла"},
        {{"m.qsf", "--fit", "t.txt"}, "файл модели и --fit нельзя задавать вместе"},
        {{"--fit", "t.txt", "--time", "5"}, "параметры --time и --fit нельзя задавать вместе"},
        {{"--fit", "t.txt", "--merge"}, "параметры --merge и --fit нельзя задавать вместе"},
        {{"--fit", "t.txt", "--replications", "3"},
         "параметры --replications и --fit нельзя задавать вместе"},
        {{"m.qsf", "--column", "2"}, "параметр --column задаётся только вместе с --fit"},
        {{"m.qsf", "--intervals", "9"}, "параметр --intervals задаётся только вместе с --fit"},
        {{"--fit", "t.txt", "--column", "0"},
         "--column: Введено некорректное значение \"0\".\nПравильным значением является целое "
         "число от 1 до 100000."},
        {{"--fit", "t.txt", "--intervals", "1"},
         "--intervals: Введено некорректное значение \"1\".\nПравильным значением является целое "
         "число от 2 до 200."},
        {{"--fit", "t.txt", "--intervals", "201"},
         "--intervals: Введено некорректное значение \"201\".\nПравильным значением является "
         "целое число от 2 до 200."},
        {{"--fit", "t.txt", "--decimal", ","},
         "--decimal: Введено некорректное значение \",\".\nПравильным значением является point, "
         "comma или auto."},
        {{"--fit", "t.txt", "--json", "--encoding", "cp1251"},
         "параметр --json нельзя задавать вместе с --encoding cp1251"},
    };
    // The expected message labels the action check, as it tells the cases apart. Both checks are
    // EXPECT, so one wrong case does not hide the later ones.
    for (const Case& c : cases) {
        const ParsedCommandLine parsed = ParseRunOptions(c.args);
        EXPECT_EQ(parsed.action, Action::UsageError) << c.error;
        EXPECT_EQ(parsed.error, c.error);
    }
    EXPECT_NE(UsageText().find("--fit ДАННЫЕ"), std::string::npos);
}

// Builds the sample by hand instead of reading a file, so both output functions are tested on
// known numbers. The strings expected in the tests are worked out from these values and change
// with them.
class FitTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected text has 2.33 and 1.14 with a point, so the separator is set before
        // anything is formatted.
        SetDecimalSeparator('.');
        // The sum is 14, so the mean is 14 / 6 = 2.33. The squares sum to 68, and sqrt((68 - 14² /
        // 6) / 5) = 2.66, which divides by n - 1; the variation is 2.66 / 2.33 = 1.14. The single
        // -1 is what rules out the uniform and exponential laws.
        data.values = {3.0, -1.0, 2.0, 2.0, 1.0, 7.0};
        // Eight lines are the six values, the header and one refused line.
        data.lines = 8;
        data.refusedLines = 1;
        data.firstRefusedLine = 5;
        data.firstRefusedText = "abc";
        data.headerSkipped = true;
        data.header = "t";
        std::sort(data.values.begin(), data.values.end());
        options.path = "t.txt";
        // The count 5 goes straight to FitLaws while options.intervals stays empty. The printed
        // rule would give 1 + ⌈log2 6⌉ = 4 for six values, so the tests show that the rule is
        // named from the options and not worked out again from the count.
        fit = FitLaws(data.values, 5);
    }

    SampleData data;
    FitOptions options;
    SampleFit fit;
};

TEST_F(FitTableTest, TextListsEveryLawWithItsReasonOrTests) {
    const std::string text = FitTable(options, data, fit);
    // rfind with position 0 can match only at the very start, so a result of 0 means the text
    // begins with this block.
    EXPECT_EQ(text.rfind("Данные: \"t.txt\", столбец 1, дробная часть — точка\n"
                         "Прочитано значений: 6; отвергнуто строк: 1, первая — строка 5: «abc».\n"
                         "Пропущена строка заголовка: «t».\n"
                         "Среднее: 2.33; среднекв. отклонение: 2.66; коэффициент вариации: 1.14; "
                         "минимум: -1; максимум: 7\n"
                         "Интервалов: 5 (правило Стёрджеса: 1 + ⌈log2 n⌉)\n\n"
                         "Закон ",
                         0),
              0u)
        << text;
    // The newline before the name and the two spaces after it tie the match to the start of a
    // table row, so a law named only in a sentence below does not count.
    for (const LawFitResult& r : fit.laws) {
        EXPECT_NE(text.find("\n" + LawKindName(r.kind) + "  "), std::string::npos);
    }
    EXPECT_NE(text.find("Равномерный закон не подобран: есть отрицательные значения, а левая "
                        "граница a не может быть меньше 0.\n"),
              std::string::npos);
    EXPECT_NE(text.find("Показательный закон не подобран: "), std::string::npos);
    EXPECT_NE(text.find("Оценка: МП — метод максимального правдоподобия, ММ — метод моментов.\n"),
              std::string::npos);
    // The last 1 is the final newline: the note must close the text with nothing after it.
    EXPECT_EQ(text.substr(text.size() - FitPValueNote().size() - 1), FitPValueNote() + "\n");
    // The given interval count is said to be given.
    options.intervals = 5;
    // The fit is the same as in the first call, so the changed wording follows from
    // options.intervals alone.
    EXPECT_NE(FitTable(options, data, fit).find("Интервалов: 5 (задано)\n"), std::string::npos);
}

TEST_F(FitTableTest, DocumentHoldsTheSameValues) {
    const Json doc = FitDocument(options, data, fit);
    EXPECT_EQ(doc["source"], "t.txt");
    EXPECT_EQ(doc["values"], 6);
    EXPECT_EQ(doc["lines"], 8);
    EXPECT_EQ(doc["refusedLines"], 1);
    EXPECT_EQ(doc["firstRefused"]["line"], 5);
    EXPECT_EQ(doc["firstRefused"]["text"], "abc");
    EXPECT_EQ(doc["header"], "t");
    // The document carries the mean and deviation unrounded, unlike the 2.33 and 2.66 of the
    // table, so they are compared exactly with the fit.
    EXPECT_EQ(doc["summary"]["mean"], fit.summary.mean);
    EXPECT_EQ(doc["summary"]["sd"], fit.summary.sd);
    EXPECT_EQ(doc["intervals"], 5);
    EXPECT_EQ(doc["intervalRule"], "sturges");
    EXPECT_EQ(doc["histogram"]["counts"].size(), 5u);
    ASSERT_EQ(doc["laws"].size(), 4u);
    // Laws are matched by position, so the document must keep the order of fit.laws.
    for (size_t i = 0; i < fit.laws.size(); ++i) {
        const Json& law = doc["laws"][i];
        const LawFitResult& r = fit.laws[i];
        EXPECT_EQ(law["name"], LawKindName(r.kind));
        EXPECT_EQ(law["fitted"], r.fitted);
        // A law that was not fitted has a reason and no "parameters" key at all; the test checks
        // below apply to fitted laws only.
        if (!r.fitted) {
            EXPECT_EQ(law["reason"], r.reason);
            EXPECT_FALSE(law.contains("parameters"));
            continue;
        }
        EXPECT_EQ(law["kolmogorovSmirnov"]["statistic"], r.kolmogorovSmirnov.statistic);
        EXPECT_EQ(law["kolmogorovSmirnov"]["pValue"], r.kolmogorovSmirnov.pValue);
        // A fitted law may still lack a chi-square test. Its key then stays in the document as
        // null, with the reason beside it.
        if (r.hasChiSquare) {
            EXPECT_EQ(law["chiSquare"]["degreesOfFreedom"], r.degreesOfFreedom);
        } else {
            EXPECT_TRUE(law["chiSquare"].is_null());
            EXPECT_EQ(law["chiSquareReason"], r.chiSquareReason);
        }
    }
    // The kinds by name and their parameters by symbol, as floats.
    const auto normal = std::find_if(doc["laws"].begin(), doc["laws"].end(),
                                     [](const Json& j) { return j["kind"] == "normal"; });
    // The iterator is dereferenced below, so a missing law has to end the test here.
    ASSERT_NE(normal, doc["laws"].end());
    EXPECT_EQ((*normal)["method"], "maximumLikelihood");
    // The maximum likelihood estimate of a is the sample mean. 14 / 6 has no exact binary form, so
    // the mean is narrowed to float before the exact comparison; as a double it would differ.
    EXPECT_EQ((*normal)["parameters"]["a"].get<float>(), float(fit.summary.mean));
    EXPECT_TRUE((*normal)["parameters"].contains("sigma"));
    const auto constant = std::find_if(doc["laws"].begin(), doc["laws"].end(),
                                       [](const Json& j) { return j["kind"] == "deterministic"; });
    ASSERT_NE(constant, doc["laws"].end());
    EXPECT_EQ((*constant)["method"], "moments");
    EXPECT_TRUE((*constant)["parameters"].contains("c"));
}

} // namespace
