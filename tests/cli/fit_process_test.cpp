// smo-run --fit as a process: a file of measured values in, the table or JSON out.
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "analysis/application_data.h"
#include "json_value.h"
#include "stream/text_codec.h"

// POSIX leaves declaring environ to the program. It is handed to posix_spawn so that the child
// gets this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// The status stays -1 if the program could not be started, which no exit code can equal.
struct ProcessResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Returns the bytes unchanged, as the cp1251 test compares them one for one. A file that cannot be
// opened gives an empty string, the same as an empty file.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// The tests share one directory, made once for the suite, and each SmoRun writes to the same two
// output files there. Runs must therefore follow one another; the output is copied into the result
// before the next run overwrites it.
class FitProcess : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id keeps test programs running at the same time apart. Ids get reused, so a
        // directory left under the same name is removed first.
        dir_ = fs::temp_directory_path() / ("smo_fit_test_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Exponential quantiles of λ = 0.5 (mean 2) under a header, with two refused lines.
        std::string text = "интервал\n";
        // Evenly spaced quantiles replace random numbers, so the p-values are the same on every
        // run. The half step keeps the argument of the logarithm inside (0, 1): i = 0 gives -2 ln
        // 0.001 = 13.8 and i = 499 gives 0.002. The sample mean comes to about 1.9986, not exactly
        // 2.
        for (int i = 0; i < 500; ++i) {
            text += std::to_string(-2.0 * std::log((i + 0.5) / 500.0)) + "\n";
            if (i == 100) {
                text += "nan\n";
            }
        }
        // The second refused line only raises the count to 2, as the output quotes just the first.
        text += "нет данных\n";
        Write("exponential.txt", text);
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    static std::string Temp(const std::string& name) { return (dir_ / name).string(); }
    static std::string Write(const std::string& name, const std::string& bytes) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before a child process can open it.
        std::ofstream(Temp(name), std::ios::binary) << bytes;
        return Temp(name);
    }

    // smo-run with the arguments; standard input from the file given, or none.
    static ProcessResult SmoRun(const std::vector<std::string>& args,
                                const std::string& input = "/dev/null") {
        // Output goes to files and not pipes, so the child cannot block on a full pipe while this
        // process waits for it to exit.
        const std::string outPath = Temp("stdout");
        const std::string errPath = Temp("stderr");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
        // O_TRUNC drops what the previous run left, which would otherwise show after a shorter
        // output.
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        std::vector<std::string> all{SMO_RUN_PATH};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // argv points into the strings of `all`, so the loop takes references, and `all` must not
        // change until the spawn. Copies would leave dangling pointers.
        for (std::string& arg : all) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        pid_t pid = 0;
        ProcessResult result;
        // posix_spawn returns an error number, with zero for success, and does not report through
        // errno.
        if (posix_spawn(&pid, SMO_RUN_PATH, &actions, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            // A child ended by a signal gets 128 plus its number, as in a shell: signal 11 gives
            // 139, which cannot be mistaken for the codes 0, 2 and 3 tested here.
            result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        posix_spawn_file_actions_destroy(&actions);
        result.out = ReadFile(outPath);
        result.err = ReadFile(errPath);
        return result;
    }

    static double Number(const JsonValue& v) { return std::stod(v.text); }

    // Static because SetUpTestSuite runs once without a test object, while googletest makes a new
    // fixture object for each test.
    static inline fs::path dir_;
};

TEST_F(FitProcess, TextTableRanksTheExponentialLawFirst) {
    const ProcessResult r = SmoRun({"--fit", Temp("exponential.txt")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::istringstream lines(r.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line,
              "Данные: \"" + Temp("exponential.txt") + "\", столбец 1, дробная часть — точка");
    std::getline(lines, line);
    EXPECT_EQ(line, "Прочитано значений: 500; отвергнуто строк: 2, первая — строка 103: «nan».");
    std::getline(lines, line);
    EXPECT_EQ(line, "Пропущена строка заголовка: «интервал».");
    std::getline(lines, line);
    EXPECT_EQ(line.rfind("Среднее: 2; ", 0), 0u) << line;
    std::getline(lines, line);
    // For 500 values, log2 is 8.97, rounded up to 9, plus 1 gives 10.
    EXPECT_EQ(line, "Интервалов: 10 (правило Стёрджеса: 1 + ⌈log2 n⌉)");
    // This read takes the blank line before the table, the next one its heading; the row after
    // that is the first law.
    std::getline(lines, line);
    std::getline(lines, line);
    EXPECT_EQ(line.rfind("Закон ", 0), 0u) << line;
    std::getline(lines, line);
    // The estimate is one over the mean, 1 / 1.9986 ≈ 0.5003, printed as 0.5. The spaces are part
    // of the check: the name is padded to 19 columns.
    EXPECT_EQ(line.rfind("Показательный      λ = 0.5  ", 0), 0u) << line;
}

TEST_F(FitProcess, JsonHoldsEveryLaw) {
    const ProcessResult r = SmoRun({"--fit", Temp("exponential.txt"), "--json", "--intervals=12"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::optional<JsonValue> doc = ParseJson(r.out);
    ASSERT_TRUE(doc.has_value()) << r.out;
    EXPECT_EQ((*doc)["values"].text, "500");
    EXPECT_EQ((*doc)["refusedLines"].text, "2");
    EXPECT_EQ((*doc)["firstRefused"]["line"].text, "103");
    EXPECT_EQ((*doc)["firstRefused"]["text"].text, "nan");
    EXPECT_EQ((*doc)["intervals"].text, "12");
    EXPECT_EQ((*doc)["intervalRule"].text, "given");
    // The tolerances leave room for the sample mean of 1.9986 and the λ of 0.5003 that follows
    // from it.
    EXPECT_NEAR(Number((*doc)["summary"]["mean"]), 2.0, 0.01);
    const JsonValue& laws = (*doc)["laws"];
    ASSERT_EQ(laws.items.size(), 4u);
    EXPECT_EQ(laws.items[0]["kind"].text, "exponential");
    EXPECT_EQ(laws.items[0]["method"].text, "maximumLikelihood");
    EXPECT_NEAR(Number(laws.items[0]["parameters"]["lambda"]), 0.5, 0.005);
    EXPECT_GT(Number(laws.items[0]["kolmogorovSmirnov"]["pValue"]), 0.5);
    EXPECT_GT(Number(laws.items[0]["chiSquare"]["pValue"]), 0.5);
    // Degrees of freedom are groups - 1 - estimated parameters, and the exponential law has one,
    // hence groups - 2. The group count is read from the document and not assumed to equal the 12
    // intervals.
    EXPECT_EQ(laws.items[0]["chiSquare"]["degreesOfFreedom"].text,
              std::to_string(std::stoi(laws.items[0]["chiSquare"]["groups"].text) - 2));
    for (const JsonValue& law : laws.items) {
        EXPECT_EQ(law["fitted"].kind, JsonValue::Kind::Bool);
        EXPECT_NE(law.Find("kolmogorovSmirnov"), nullptr) << law["kind"].text;
    }
}

TEST_F(FitProcess, CsvColumnWithDecimalCommaFromStandardInput) {
    std::string text = "№;время;прибор\n";
    for (int i = 0; i < 200; ++i) {
        // The time runs from "1,0" at i = 0 to "4,9" at i = 19, where 19 % 4 = 3 and 19 % 10 = 9.
        // The first column reaches 199, so reading the wrong column would show in the maximum. No
        // --decimal is given, so the comma has to be detected.
        text += std::to_string(i) + ";" + std::to_string(1 + i % 4) + "," + std::to_string(i % 10) +
                ";A\n";
    }
    const std::string path = Write("times.csv", text);
    const ProcessResult file = SmoRun({"--fit", path, "--column", "2", "--json"});
    ASSERT_EQ(file.status, 0) << file.err;
    // The same file now arrives through standard input and must give the same values; only
    // "source" differs.
    const ProcessResult input = SmoRun({"--fit", "-", "--column", "2", "--json"}, path);
    ASSERT_EQ(input.status, 0) << input.err;
    for (const ProcessResult* r : {&file, &input}) {
        const std::optional<JsonValue> doc = ParseJson(r->out);
        ASSERT_TRUE(doc.has_value());
        EXPECT_EQ((*doc)["values"].text, "200");
        EXPECT_EQ((*doc)["decimal"].text, "comma");
        EXPECT_EQ((*doc)["header"].text, "№;время;прибор");
        EXPECT_EQ(Number((*doc)["summary"]["min"]), 1.0);
        // Exact equality holds only if the printed digits read back as the same double as the
        // literal 4.9.
        EXPECT_EQ(Number((*doc)["summary"]["max"]), 4.9);
    }
    EXPECT_EQ(ParseJson(input.out)->Find("source")->text, "-");
}

// A law that cannot be fitted is a normal result, so the exit status is 0. It appears twice, as a
// row in the table and as a sentence with the reason.
TEST_F(FitProcess, LawsThatCannotBeFittedAreListedWithTheReason) {
    const std::string path = Write("negative.txt", "-1.5\n2\n3.5\n4\n");
    const ProcessResult r = SmoRun({"--fit", path});
    ASSERT_EQ(r.status, 0) << r.err;
    // Eleven letters and eight spaces make the same 19 columns as the thirteen letters and six
    // spaces of "Показательный", so padding counts characters and not UTF-8 bytes.
    EXPECT_NE(r.out.find("\nРавномерный        не подобран"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nПоказательный закон не подобран: есть отрицательные значения, а "
                         "показательный закон даёт только положительные.\n"),
              std::string::npos)
        << r.out;
}

TEST_F(FitProcess, Cp1251TextIsTheSameTable) {
    const ProcessResult utf8 = SmoRun({"--fit", Temp("exponential.txt")});
    const ProcessResult cp1251 = SmoRun({"--fit", Temp("exponential.txt"), "--encoding=cp1251"});
    ASSERT_EQ(cp1251.status, 0) << cp1251.err;
    // Line ends are converted first, then the encoding. λ and ⌈ have no cp1251 code, so the
    // expected bytes come from the codec instead of being spelled out.
    EXPECT_EQ(cp1251.out, Utf8ToCp1251(ToCrLf(utf8.out)));
}

TEST_F(FitProcess, BadFilesExitWithAMessageAndPrintNothing) {
    const std::string empty = Write("empty.txt", "");
    const std::string words = Write("words.txt", "время\nнет\n");
    // The length 8 is given because the data ends in a zero byte, where a plain C string would
    // stop. The literal is split after \x7F since a hex escape would swallow the E that follows.
    const std::string binary = Write("binary.dat", std::string("\x7F"
                                                               "ELF\x02\x01\x01\x00",
                                                               8));
    const std::string huge = Write("huge.txt", "1\n");
    // 5 << 30 overflows a 32-bit int, hence uint64_t. The size is 5 120 MB against a limit of 1
    // 024. The added part reads as zero bytes, yet the size message is expected, so the size has
    // to be judged before the content.
    fs::resize_file(huge, uint64_t(5) << 30); // sparse
    const std::string missing = Temp("missing.txt");
    struct Case {
        std::string path;
        std::string message;
    };
    // In words.txt the first line passes as the header, so the first refused line is number 2.
    const std::vector<Case> cases = {
        {empty, "Файл \"" + empty + "\" пуст.\n"},
        {words, "В файле \"" + words +
                    "\" нет ни одного числа в выбранном столбце.\nПервая отвергнутая строка (2): "
                    "«нет».\n"},
        {binary, "Файл \"" + binary +
                     "\" не текстовый: в нём есть нулевые байты (двоичные "
                     "данные).\n"},
        {huge, "Файл \"" + huge +
                   "\" слишком велик: 5 120 МБ, а читаются данные не больше "
                   "1 024 МБ.\n"},
        {missing, "Невозможно открыть файл \"" + missing + "\" для чтения.\n"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = SmoRun({"--fit", c.path});
        // Status 3 means the data could not be used, while 2 below means wrong arguments. Standard
        // output must stay empty, so a caller never takes a partial table for a result.
        EXPECT_EQ(r.status, 3) << c.path;
        EXPECT_EQ(r.out, "") << c.path;
        EXPECT_EQ(r.err, c.message);
    }
    // The file is empty as well, yet the option conflict is what gets reported: arguments are
    // checked before the data is read.
    const ProcessResult usage = SmoRun({"--fit", empty, "--arrivals", "5"});
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.err, "smo-run: параметры --arrivals и --fit нельзя задавать вместе\n"
                         "Справка: smo-run --help\n");
}

// Help that was asked for goes to standard output with status 0, unlike the hint after a usage
// error, which goes to standard error.
TEST_F(FitProcess, HelpNamesTheOptions) {
    const ProcessResult r = SmoRun({"--help"});
    ASSERT_EQ(r.status, 0);
    for (const char* option : {"--fit ДАННЫЕ", "--column N", "--intervals K", "--decimal D"}) {
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
    }
}

} // namespace
