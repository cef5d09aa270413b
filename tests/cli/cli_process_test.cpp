// smo-run and make-examples as processes, on the checked-in example models.
#include <charconv>
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "analysis/application_data.h"
#include "analysis/run_checks.h"
#include "engine/indicator_codes.h"
#include "engine/queuing_system.h"
#include "files/model_file.h"
#include "json_value.h"
#include "stream/text_codec.h"

// Starts the command-line programs as child processes and compares their exit status, standard
// output and standard error with what the engine gives when it runs inside this test process.
// CliProcess::Run does the spawning and captures the streams in files under one temporary folder.
// The free functions below turn the captured text, JSON or CSV back into values that can be
// compared. Exact comparison works because a child starts with a fresh random sequence, so the
// in-process side must call ResetRandomSource before its own runs. Models that differ from the
// examples are loaded, changed and saved to the temporary folder first, then handed to the child
// by path. The children get this process's environment through environ.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// The tests that loop over the examples take their names from here.
// CheckedInExamplesAreWhatMakeExamplesBuilds compares the size of this list with the number of
// files make-examples writes, so a new example needs an entry here as well as its file.
const std::vector<std::string> kExamples{"mm1",        "mm3_limited_queue", "tandem",
                                         "priorities", "failures_reserve",  "factor_devices"};

// Reads in binary mode, so carriage returns and CP1251 bytes arrive as they were written. A file
// that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Path of a checked-in model, which the tests only read. A test that needs a changed model saves
// the change under Temp.
std::string Example(const std::string& name) {
    return std::string(EXAMPLES_DIR) + "/" + name + ".qsf";
}

struct ProcessResult {
    // The exit code, or 128 plus the signal number when a signal ended the process: SIGSEGV, 11 on
    // Linux, gives 139. It stays -1 when the process could not be started, a value no exit code
    // can take.
    int status = -1;
    std::string out;
    std::string err;
};

// The folder is shared by the whole suite and is not emptied between tests, so a test that relies
// on a file being absent needs a name no other test writes.
class CliProcess : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id keeps test programs that run at the same time in separate folders. An id
        // can come round again, so a folder left under the same name is removed before the new one
        // is made.
        dir_ = fs::temp_directory_path() / ("smo_cli_test_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    // Only builds the path and creates nothing. As a default argument of Run it is evaluated at
    // each call, by which time SetUpTestSuite has set dir_.
    static std::string Temp(const std::string& name) { return (dir_ / name).string(); }

    // Runs the program with its standard output and error sent to files, then reads them.
    static ProcessResult Run(const std::string& program, const std::vector<std::string>& args,
                             const std::string& outPath = Temp("stdout")) {
        // The same file serves one call after another. Results stay valid because ProcessResult
        // holds copies of the text, but two calls must not overlap.
        const std::string errPath = Temp("stderr");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The file is opened in the child as descriptor 1. O_TRUNC matters because the name is
        // reused: without it a short output would keep the tail of a longer earlier one. With a
        // file, unlike a pipe, the child cannot block on output that nobody is reading yet.
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        // The argument vector needs writable char pointers, so the strings are copied here. The
        // copy must be complete before the loop takes pointers into it, since a later insertion
        // could move the strings and leave those pointers dangling.
        std::vector<std::string> all{program};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : all) {
            argv.push_back(arg.data());
        }
        // posix_spawn finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        pid_t pid = 0;
        ProcessResult result;
        // The program is used as a path, with no search through PATH, which is why callers pass
        // full paths such as /usr/bin/unshare. A non-zero return means nothing was started, and
        // the status stays -1.
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            // The two cases share one number, as in a shell, so a crash cannot pass for one of the
            // small exit codes the tests expect: an abort, signal 6, gives 134.
            result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        posix_spawn_file_actions_destroy(&actions);
        // A device such as /dev/full is written to, never read back.
        result.out = fs::is_regular_file(outPath) ? ReadFile(outPath) : std::string();
        result.err = ReadFile(errPath);
        return result;
    }
    static ProcessResult SmoRun(const std::vector<std::string>& args) {
        return Run(SMO_RUN_PATH, args);
    }

    // Uses EXPECT_EQ because the fatal ASSERT macros only work in functions returning void. After
    // a failed load the caller goes on with whatever the model pointer holds, so it has to be
    // checked before use where a load may fail. The second model of the file is dropped here; a
    // test that cares about it calls LoadModelFile itself.
    static std::unique_ptr<CQueuingSystem> Load(const std::string& path) {
        std::unique_ptr<CQueuingSystem> model;
        std::unique_ptr<CQueuingSystem> copy;
        EXPECT_EQ(LoadModelFile(path, model, copy), LoadResult::Ok) << path;
        return model;
    }

    // The report of `runs` single runs in this process, from the program's start state.
    static std::string InProcessReport(const std::string& path, int runs) {
        // Earlier tests in this process have already drawn random numbers. Without the reset the
        // run would go on from there and differ from that of a new process.
        ResetRandomSource();
        auto model = Load(path);
        if (!model) {
            return {};
        }
        // The random source is not reset inside the loop, so the second run goes on where the
        // first stopped, as --runs 2 does. The report after the loop describes the last run.
        for (int k = 0; k < runs; ++k) {
            // A file may have been saved after a factor experiment with this flag set. Zero makes
            // Run do a single run instead of the experiment.
            model->factorRun = 0;
            model->Run();
        }
        return IndicatorReport(model.get());
    }

    // What smo-run says after one run of the model file that met its criterion: only warnings.
    static std::string InProcessWarnings(const std::string& path) {
        // A warning can depend on the results of the run, so the run has to be the same one the
        // child makes.
        ResetRandomSource();
        auto model = Load(path);
        if (!model) {
            return {};
        }
        model->factorRun = 0;
        model->Run();
        std::string text;
        // The order matters, since callers compare the whole error output: precision first, then
        // non-finite values. An empty warning adds no line, so a run with nothing to report gives
        // an empty string.
        for (const std::string& warning : {PrecisionWarning(*model), NonFiniteWarning(*model)}) {
            if (!warning.empty()) {
                text += "smo-run: " + warning + "\n";
            }
        }
        return text;
    }

    // Set by SetUpTestSuite before the first test. It is static because the suite set-up and the
    // static helpers have no fixture object to take it from.
    static fs::path dir_;
};

fs::path CliProcess::dir_;

// Parses straight to float, so a number written with enough digits for a float gives back that
// very float. from_chars does not depend on the locale, and text it cannot read leaves the 0 in
// place.
float ToFloat(const JsonValue& value) {
    float x = 0.0f;
    std::from_chars(value.text.data(), value.text.data() + value.text.size(), x);
    return x;
}

// The text report built from the JSON values, laid out as the program lays out its report.
std::string ReportFromJson(const JsonValue& json) {
    // With one request type a per-type block would only repeat the total, so the report uses plain
    // lines then. The system and dispose sections decide by this count.
    const size_t n = json["model"]["requestTypes"].items.size();
    std::string text = "Общесистемные показатели.\n\n";
    auto line = [&text](const JsonValue& indicator) {
        text +=
            "\t" + indicator["name"].text + ":\t" + FormatValue(ToFloat(indicator["all"])) + "\n";
    };
    // A block closes with an empty line of its own, which is why section adds one only after plain
    // lines.
    auto block = [&text](const JsonValue& indicator) {
        text += "\t" + indicator["name"].text + ", по типам заявок:\n\t\tвсе типы заявок:\t" +
                FormatValue(ToFloat(indicator["all"])) + "\n";
        for (const auto& [type, value] : indicator["byType"].members) {
            text += "\t\t" + type + ":\t" + FormatValue(ToFloat(value)) + "\n";
        }
        text += "\n";
    };
    // Writes the indicators in the order of the list, which is therefore the order of the report
    // and not that of the JSON. The strings are the indicator codes the JSON uses as keys.
    auto section = [&](const JsonValue& indicators, std::initializer_list<const char*> codes,
                       bool blocks) {
        for (const char* code : codes) {
            blocks ? block(indicators[code]) : line(indicators[code]);
        }
        if (!blocks) {
            text += "\n";
        }
    };
    section(json["model"]["indicators"], {"0", "23", "26", "27"}, n > 1);
    for (const JsonValue& object : json["objects"].items) {
        // A kind without a branch below, such as a generator, adds nothing, because the text
        // report has no section for it although the JSON lists the object.
        const std::string& kind = object["kind"].text;
        const JsonValue& indicators = object["indicators"];
        if (kind == "channel") {
            text += object["name"].text + " (канал)\n\n";
            // Channels get plain lines however many request types the model has.
            section(indicators, {"0", "1", "2", "5", "9"}, false);
        } else if (kind == "queue") {
            text += object["name"].text + " (накопитель)\n\n";
            // A queue goes by the number of types listed for that queue, not by n. In a model of
            // two types, a queue whose byType holds one entry still gets plain lines.
            section(indicators, {"0", "17", "10", "13", "11", "14", "18"},
                    indicators["0"]["byType"].members.size() > 1);
        } else if (kind == "dispose") {
            text += object["name"].text + " (сток)\n\n";
            section(indicators, {"0", "19", "20", "21"}, n > 1);
        }
    }
    return text;
}

// Fields of one CSV line, with quoted fields unquoted.
std::vector<std::string> CsvFields(const std::string& line) {
    // Starts with one empty field, so an empty line gives one field and a trailing comma gives an
    // empty last one. For example, a,"b ""c"", d" gives two fields: a and b "c", d. The input is a
    // single line, so a quoted field with a line break inside is beyond it.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // The doubled quote must be tested before the closing one. Otherwise the first of the
            // pair would end the quoted part, and a comma after it would split the field. The
            // extra increment skips the second quote.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// A line feed at the end does not add an empty last line: "a\nb\n" gives two lines. The line
// counts in the factor and CP1251 tests rely on this.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The value after "\t<name>:\t" in the section that starts with the heading.
float ReportValue(const std::string& report, const std::string& heading, const std::string& name) {
    // The search for the name starts at the heading, because the same indicator name occurs in
    // several sections. It does not stop at the next heading, so the name must be one that this
    // section prints.
    const size_t start = report.find(heading + "\n");
    const std::string key = "\t" + name + ":\t";
    const size_t at = report.find(key, start);
    // A missing heading or name fails the test with both texts in the message. The 0 only lets the
    // caller go on.
    if (start == std::string::npos || at == std::string::npos) {
        ADD_FAILURE() << heading << ": " << name;
        return 0.0f;
    }
    // stof stops at the line break after the number. The result has the printed precision, so
    // callers compare it with a tolerance.
    return std::stof(report.substr(at + key.size()));
}

TEST_F(CliProcess, EveryExampleReportsWhatTheEngineGivesFromTheStartState) {
    for (const std::string& name : kExamples) {
        SCOPED_TRACE(name);
        const ProcessResult result = SmoRun({Example(name)});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, InProcessWarnings(Example(name)));
        // rfind with position 0 tests that the text starts with the heading. It also guards the
        // next comparison, which two empty strings would pass, for instance when the model does
        // not load here.
        EXPECT_EQ(result.out.rfind("Общесистемные показатели.\n\n", 0), 0u);
        EXPECT_EQ(result.out, InProcessReport(Example(name), 1));
    }
}

TEST_F(CliProcess, SingleServerQueueIsNearItsTheory) {
    // M/M/1 with load 0.8: utilisation 0.8, on average 4 requests in the system.
    const std::string report = SmoRun({Example("mm1")}).out;
    // The mean number in the system follows from the load: 0.8 / (1 - 0.8) = 4. Both tolerances
    // allow for the random spread of one run. The random sequence is fixed, so the same program
    // gives the same figures each time.
    EXPECT_NEAR(ReportValue(report, "Прибор (канал)", "Коэффициент загрузки"), 0.8, 0.02);
    EXPECT_NEAR(ReportValue(report, "Общесистемные показатели.", "Среднее число заявок в системе"),
                4.0, 0.5);
}

TEST_F(CliProcess, JsonParsesAndHoldsTheValuesOfTheTextReport) {
    for (const std::string& name : kExamples) {
        SCOPED_TRACE(name);
        const ProcessResult json = SmoRun({Example(name), "--json"});
        ASSERT_EQ(json.status, 0);
        const auto parsed = ParseJson(json.out);
        ASSERT_TRUE(parsed.has_value()) << json.out;
        // The two outputs come from two processes and can be compared because both start from the
        // same random state. Values pass through FormatValue first, so the check covers the names,
        // the layout and the numbers as printed, not the further digits of the JSON.
        EXPECT_EQ(ReportFromJson(*parsed), SmoRun({Example(name)}).out);
    }
}

TEST_F(CliProcess, StopCriterionOverrides) {
    const auto byCount = ParseJson(SmoRun({Example("mm1"), "--arrivals", "50", "--json"}).out);
    ASSERT_TRUE(byCount.has_value());
    // A run by count ends after the event that brought the count above the limit.
    EXPECT_EQ((*byCount)["model"]["indicators"]["0"]["all"].text, "51");

    const auto byTime = ParseJson(SmoRun({Example("mm1"), "--time", "100", "--json"}).out);
    ASSERT_TRUE(byTime.has_value());
    const float now = ToFloat((*byTime)["model"]["indicators"]["25"]["all"]);
    // Code 25 is the model time. The run ends with the event that passes the limit, so the time
    // lies a little above 100, and 120 leaves room for the gap to that event.
    EXPECT_GT(now, 100.0f);
    EXPECT_LT(now, 120.0f);

    // A model saved to stop by time runs by count with --arrivals, and by its own time without.
    const std::string timed = Temp("timed.qsf");
    {
        auto model = Load(Example("mm1"));
        model->stopByTime = 1;
        model->timeLimit = 30.0f;
        // The null argument saves the model without a second one beside it.
        ASSERT_TRUE(SaveModelFile(timed, *model, nullptr));
    }
    const auto overridden = ParseJson(SmoRun({timed, "--arrivals", "50", "--json"}).out);
    ASSERT_TRUE(overridden.has_value());
    EXPECT_EQ((*overridden)["model"]["indicators"]["0"]["all"].text, "51");
    // Together with the count of 51 this shows which criterion ended the run: with the saved limit
    // of 30 still in force, the run would have stopped at the first event past it.
    EXPECT_GT(ToFloat((*overridden)["model"]["indicators"]["25"]["all"]), 30.0f);
    const auto own = ParseJson(SmoRun({timed, "--json"}).out);
    ASSERT_TRUE(own.has_value());
    const float ownTime = ToFloat((*own)["model"]["indicators"]["25"]["all"]);
    EXPECT_GT(ownTime, 30.0f);
    EXPECT_LT(ownTime, 40.0f);
}

TEST_F(CliProcess, RunsContinueTheRandomSequenceAndRepeatExactly) {
    const ProcessResult once = SmoRun({Example("tandem"), "--runs", "1"});
    const ProcessResult twice = SmoRun({Example("tandem"), "--runs", "2"});
    ASSERT_EQ(once.status, 0);
    ASSERT_EQ(twice.status, 0);
    // If the random source were reset between runs, the second run would repeat the first and the
    // two reports would be equal.
    EXPECT_NE(once.out, twice.out);
    EXPECT_EQ(SmoRun({Example("tandem"), "--runs", "1"}).out, once.out);
    EXPECT_EQ(SmoRun({Example("tandem"), "--runs", "2"}).out, twice.out);
    // Ties --runs to the plain loop in InProcessReport: one load, one reset, then the runs in a
    // row.
    EXPECT_EQ(twice.out, InProcessReport(Example("tandem"), 2));
}

TEST_F(CliProcess, SaveAfterSingleRunsKeepsTheLastRunsResults) {
    const std::string saved = Temp("after_runs.qsf");
    const ProcessResult result = SmoRun({Example("priorities"), "--runs", "2", "--save", saved});
    ASSERT_EQ(result.status, 0) << result.err;
    std::unique_ptr<CQueuingSystem> model;
    std::unique_ptr<CQueuingSystem> copy;
    ASSERT_EQ(LoadModelFile(saved, model, copy), LoadResult::Ok);
    // After single runs the file holds one model and no second one.
    EXPECT_EQ(copy, nullptr);
    // Single runs leave results present and the factor flag at 0. A factor experiment leaves the
    // opposite pair, which FactorExperimentPrintsTheTableTheModelKeeps checks.
    EXPECT_EQ(model->resultsPresent, 1);
    EXPECT_EQ(model->factorRun, 0);
    // The per-type results of queues and disposes come back from the file.
    EXPECT_EQ(IndicatorReport(model.get()), result.out);
}

TEST_F(CliProcess, FactorExperimentPrintsTheTableTheModelKeeps) {
    const std::string saved = Temp("after_factor.qsf");
    const ProcessResult result = SmoRun({Example("factor_devices"), "--factor", "--save", saved});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> lines = Lines(result.out);
    // One line of captions and one for each of the five factor levels.
    ASSERT_EQ(lines.size(), 6u) << result.out;
    EXPECT_EQ(
        CsvFields(lines[0]),
        (std::vector<std::string>{"Число устройств (Кассы)", "Среднее время ожидания (Очередь)",
                                  "Средняя длина очереди (Очередь)", "Коэффициент загрузки (Кассы)",
                                  "Среднее число заявок в системе"}));

    auto model = Load(saved);
    ASSERT_TRUE(model);
    // An experiment keeps its response table but no single-run results, so the last level cannot
    // be taken for an ordinary run.
    EXPECT_EQ(model->resultsPresent, 0);
    EXPECT_EQ(model->factorRun, 1);
    const FactorPlan used = model->GetUsedFactor();
    EXPECT_EQ(used.levels, 5);
    EXPECT_EQ(used.object, model->ObjectIndex("Кассы"));
    // The experiment gives the channel back its own number of devices.
    EXPECT_EQ(static_cast<const CChannel*>(model->FindObject("Кассы"))->deviceCount, 3);

    // The same experiment in this process, from the program's start state.
    ResetRandomSource();
    auto inProcess = Load(Example("factor_devices"));
    ASSERT_TRUE(inProcess);
    inProcess->factorRun = 1;
    ASSERT_EQ(inProcess->Run(), 0);
    // The vectors are compared exactly. Both experiments start from the same random state and go
    // through the levels in the same order, and the file must bring the floats back unchanged.
    for (uint32_t j = 0; j < model->ResponseCount(); ++j) {
        EXPECT_EQ(inProcess->Response(j)->values, model->Response(j)->values) << "response " << j;
    }

    // Larger than a wait this model can give, so the first level passes the comparison and only
    // later levels are held to the one before.
    float previousWait = 1e30f;
    for (size_t level = 0; level < 5; ++level) {
        const std::vector<std::string> fields = CsvFields(lines[level + 1]);
        ASSERT_EQ(fields.size(), 5u);
        EXPECT_EQ(fields[0], std::to_string(3 + level));
        for (uint32_t j = 0; j < model->ResponseCount(); ++j) {
            float value = 0.0f;
            std::from_chars(fields[j + 1].data(), fields[j + 1].data() + fields[j + 1].size(),
                            value);
            ASSERT_EQ(model->Response(j)->values.size(), 5u);
            // Exact equality is meant: the table prints enough digits for the text to read back as
            // the same float.
            EXPECT_EQ(value, model->Response(j)->values[level]) << "level " << level;
        }
        // Every added cash desk shortens the wait: the levels really reach the model.
        const float wait = model->Response(0)->values[level];
        EXPECT_LT(wait, previousWait);
        previousWait = wait;
    }
}

TEST_F(CliProcess, Cp1251OutputIsTheTextExportsBytes) {
    const ProcessResult utf8 = SmoRun({Example("priorities")});
    const ProcessResult cp1251 = SmoRun({Example("priorities"), "--encoding", "cp1251"});
    ASSERT_EQ(cp1251.status, 0);
    EXPECT_EQ(cp1251.out, Utf8ToCp1251(ToCrLf(utf8.out)));
    // "Общ" in CP1251, and no line feed without its carriage return.
    EXPECT_EQ(cp1251.out.rfind("\xCE\xE1\xF9", 0), 0u);
    // The byte comparison above already covers the conversion. This count is independent of
    // ToCrLf, so a line feed without its carriage return is found even if the helper and the
    // program agree on it.
    size_t lineFeeds = 0;
    for (size_t i = 0; i < cp1251.out.size(); ++i) {
        if (cp1251.out[i] == '\n') {
            ++lineFeeds;
            EXPECT_TRUE(i > 0 && cp1251.out[i - 1] == '\r') << "at " << i;
        }
    }
    // No line was lost or added in the conversion. The two numbers agree because the report ends
    // with a line feed, so its last line is counted on both sides.
    EXPECT_EQ(lineFeeds, Lines(utf8.out).size());
}

TEST_F(CliProcess, ExitStatusesAndMessages) {
    const std::string missing = Temp("missing.qsf");
    const std::string garbage = Temp("garbage.qsf");
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the child opens it.
    std::ofstream(garbage) << "not a model file";

    // Models that cannot run as asked, made from the examples.
    const std::string noRefusal = Temp("no_refusal.qsf");
    const std::string noResponses = Temp("no_responses.qsf");
    const std::string disposeFactor = Temp("dispose_factor.qsf");
    const std::string negativeTime = Temp("negative_time.qsf");
    {
        auto model = Load(Example("mm1"));
        model->refusalDispose = nullptr;
        ASSERT_TRUE(SaveModelFile(noRefusal, *model, nullptr));
        model = Load(Example("factor_devices"));
        model->responses.Clear();
        ASSERT_TRUE(SaveModelFile(noResponses, *model, nullptr));
        model = Load(Example("factor_devices"));
        // The factor keeps its parameter, the number of devices, but now points at a dispose,
        // which has no devices. The experiment must be refused before its first level.
        model->factor.object = model->ObjectIndex("Выход");
        ASSERT_TRUE(SaveModelFile(disposeFactor, *model, nullptr));
        model = Load(Example("mm1"));
        model->stopByTime = 1;
        model->timeLimit = -5.0f;
        ASSERT_TRUE(SaveModelFile(negativeTime, *model, nullptr));
    }

    // There is no field for standard output because the loop expects it to be empty in each of
    // these cases: a refusal prints nothing there.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const std::string help = "\nСправка: smo-run --help\n";
    // The status tells the kind of failure: 2 for a wrong command line, 3 for a file that cannot
    // be read, 4 for a model that cannot run as asked. Only status 2 comes with the pointer to
    // --help.
    const std::vector<Case> cases{
        {{}, 2, "smo-run: не указан файл модели" + help},
        {{Example("mm1"), "--bogus"}, 2, "smo-run: неизвестный параметр \"--bogus\"" + help},
        {{Example("mm1"), "--time", "0"},
         2,
         "smo-run: --time: Введено некорректное значение.\nПравильным значением является любое "
         "положительное число." +
             help},
        {{missing}, 3, "Невозможно открыть файл \"" + missing + "\" для чтения.\n"},
        {{garbage}, 3, "Ошибка при чтении файла \"" + garbage + "\".\n"},
        {{noRefusal}, 4, "В модели не выбран сток отказов.\nМодель не может быть запущена.\n"},
        {{Example("mm1"), "--factor"},
         4,
         "Перед проведением эксперимента нужно выбрать фактор.\nФактором является параметр "
         "системы, значение которого\nизменяется в ходе эксперимента.\n"},
        {{noResponses, "--factor"},
         4,
         "Перед проведением эксперимента необходимо составить\nсписок откликов для построения "
         "зависимостей.\n"},
        {{disposeFactor, "--factor"},
         4,
         "Фактор установлен некорректно.\nЭксперимент не может быть проведен.\n"},
        // The planning page's field would not take the file's time limit.
        {{negativeTime},
         4,
         "Время моделирования -5: введено некорректное значение.\nПравильным значением является "
         "любое положительное число.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const ProcessResult result = SmoRun(c.args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
    }

    // On Linux a write to this device fails as if the disk were full. The run itself succeeds, so
    // its warnings come first and the message about the output after them, with status 3 as for
    // other file failures.
    if (fs::exists("/dev/full")) {
        const ProcessResult full = Run(SMO_RUN_PATH, {Example("mm1")}, "/dev/full");
        EXPECT_EQ(full.status, 3);
        EXPECT_EQ(full.err,
                  InProcessWarnings(Example("mm1")) + "smo-run: не удалось вывести результат.\n");
    }

    // Help that was asked for is a result: status 0 and standard output, with nothing on the error
    // stream.
    const ProcessResult helpRun = SmoRun({"--help"});
    EXPECT_EQ(helpRun.status, 0);
    EXPECT_EQ(helpRun.out.rfind("Использование: smo-run МОДЕЛЬ.qsf", 0), 0u);
    EXPECT_EQ(helpRun.err, "");
}

// --report: the run goes to smo-report beside smo-run (a build without the windows has none,
// and says so), which prints what smo-run prints and writes the report by the rules of --save.
TEST_F(CliProcess, ReportIsWrittenBesideTheUsualOutput) {
    // The test looks where smo-run looks, in its own folder, to know which of the two outcomes to
    // expect.
    const bool reportProgram = fs::exists(fs::path(SMO_RUN_PATH).parent_path() / "smo-report");
    const std::string html = Temp("report.html");
    const ProcessResult plain = SmoRun({Example("tandem"), "--arrivals", "2000"});
    const ProcessResult reported =
        SmoRun({Example("tandem"), "--arrivals", "2000", "--report", html});
    // Without the report program the request is refused as a whole: no results are printed and no
    // file appears. The checks come before GTEST_SKIP because the skip leaves the test.
    if (!reportProgram) {
        EXPECT_EQ(reported.status, 3);
        EXPECT_NE(reported.err.find("smo-report"), std::string::npos) << reported.err;
        EXPECT_EQ(reported.out, "");
        EXPECT_FALSE(fs::exists(html));
        GTEST_SKIP() << "no smo-report beside smo-run: built without the windows";
    }
    ASSERT_EQ(reported.status, 0) << reported.err;
    EXPECT_EQ(reported.out, plain.out);
    EXPECT_EQ(reported.err, plain.err);
    const std::string text = ReadFile(html);
    for (const char* part :
         {"<section id=\"conditions\">", "<section id=\"scheme\">", "<section id=\"objects\">",
          "<section id=\"indicators\">", "<section id=\"theory\">", "<svg"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part;
    }
    // The throughput as the printed report has it.
    const std::string label = "\tПропускная способность:\t";
    // The number is cut out as text, from the end of the label to the line break, and looked for
    // in the HTML as text. This checks that both places format it alike, not merely that the
    // values are close.
    const size_t at = plain.out.find(label);
    ASSERT_NE(at, std::string::npos);
    const size_t from = at + label.size();
    const std::string throughput = plain.out.substr(from, plain.out.find('\n', from) - from);
    EXPECT_NE(text.find("<td class=\"text\">Пропускная способность</td><td class=\"value\">" +
                        throughput + "</td>"),
              std::string::npos);

    // After replications: the means with their half-widths.
    const std::string pdf = Temp("study.PDF");
    const ProcessResult study =
        SmoRun({Example("mm1"), "--replications", "3", "--arrivals", "500", "--report", pdf});
    ASSERT_EQ(study.status, 0) << study.err;
    // The name ends in .PDF in capitals, so this also shows that the format is chosen by the
    // extension whatever its case. A PDF file starts with this signature.
    EXPECT_EQ(ReadFile(pdf).rfind("%PDF-", 0), 0u);
    const std::string factor = Temp("factor.html");
    ASSERT_EQ(SmoRun({Example("factor_devices"), "--factor", "--replications", "2", "--arrivals",
                      "500", "--report", factor})
                  .status,
              0);
    EXPECT_NE(ReadFile(factor).find("<section id=\"factor\">"), std::string::npos);
    EXPECT_NE(ReadFile(factor).find(" ± "), std::string::npos);

    // The factor experiment of a model saved with a run's results reports the experiment, not
    // the last level's run as if it were the model's results.
    const std::string saved = Temp("with_results.qsf");
    // This run fills the file with single-run results, so the experiment below starts from a model
    // that already has some to show.
    ASSERT_EQ(SmoRun({Example("factor_devices"), "--arrivals", "500", "--save", saved}).status, 0);
    const std::string experiment = Temp("experiment.html");
    ASSERT_EQ(SmoRun({saved, "--factor", "--arrivals", "500", "--report", experiment}).status, 0);
    EXPECT_NE(ReadFile(experiment).find("<section id=\"factor\">"), std::string::npos);
    EXPECT_EQ(ReadFile(experiment).find("<section id=\"indicators\">"), std::string::npos);

    // A target that cannot be written: the usual message, the old file kept, nothing printed.
    const std::string folder = Temp("folder.html");
    // A folder under the target's name cannot be opened as a file for writing, whatever rights the
    // user running the test has.
    fs::create_directories(folder);
    const ProcessResult refused =
        SmoRun({Example("tandem"), "--arrivals", "2000", "--report", folder});
    EXPECT_EQ(refused.status, 3);
    // The order differs from that of --save: a failed report leaves standard output empty, while a
    // failed save comes after results already printed.
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, plain.err + "Невозможно открыть файл \"" + folder + "\" для записи.\n");
    EXPECT_TRUE(fs::is_directory(folder));
}

// A save that fails comes after the results, which are out already, and says why in the
// system's words: a folder that is not there, a full disk, a read-only file system (the last
// two on a small file system of their own, where the system lets one be made).
TEST_F(CliProcess, AFailedSaveComesAfterTheResultsAndNamesItsCause) {
    const std::string report = InProcessReport(Example("mm1"), 1);
    const std::string warnings = InProcessWarnings(Example("mm1"));
    // The parent folders are not created by the test, and smo-run must not create them but name
    // the cause.
    const std::string folder = Temp("no/such/folder.qsf");
    const ProcessResult missing = SmoRun({Example("mm1"), "--save", folder});
    EXPECT_EQ(missing.status, 3);
    EXPECT_EQ(missing.out, report);
    EXPECT_EQ(missing.err, warnings + "Невозможно открыть файл \"" + folder +
                               "\" для записи.\nТакой папки нет.\n");

    // Holds the mount option that makes the save fail and the message it leads to. With size=8k
    // the file opens and the write fails; with ro the opening itself fails, hence the different
    // first lines.
    struct Case {
        const char* mount;
        std::string err;
    };
    const std::string mounted = Temp("mounted");
    const std::string target = mounted + "/m.qsf";
    // The mount point is made here, but the mount happens in the child's own namespace. This
    // process goes on seeing an empty folder and has nothing to unmount.
    fs::create_directories(mounted);
    for (const Case& c :
         {Case{"size=8k",
               "Ошибка при записи файла \"" + target + "\".\nНа диске не осталось места.\n"},
          Case{"ro", "Невозможно открыть файл \"" + target +
                         "\" для записи.\nФайловая система доступна только для чтения.\n"}}) {
        SCOPED_TRACE(c.mount);
        // The file system fills up before the save: 8 KB, and a file taking all of it.
        const std::string script = std::string("mount -t tmpfs -o ") + c.mount + " none '" +
                                   mounted + "' || exit 99; { head -c 65536 /dev/zero > '" +
                                   mounted + "/fill'; } 2>/dev/null; exec '" + SMO_RUN_PATH +
                                   "' '" + Example("mm1") + "' --save '" + target + "'";
        // unshare -m gives the shell a private mount namespace, so the mount goes away with the
        // process. The filling command asks for 65536 bytes, more than 8 KB, and is meant to fail;
        // its message is dropped and the script goes on. exec puts smo-run in the shell's place,
        // so the status that comes back is its own.
        const ProcessResult result = Run("/usr/bin/unshare", {"-m", "sh", "-c", script});
        // 99 is the script's own code for a mount that failed, and 1 is what unshare returns when
        // it may not make a namespace. The smo-run statuses checked in these tests are 0, 2, 3 and
        // 4, so neither is mistaken for its answer.
        if (result.status == 99 || result.status == 1) {
            GTEST_SKIP() << "no file system of its own here: " << result.err;
        }
        EXPECT_EQ(result.status, 3);
        EXPECT_EQ(result.out, report);
        EXPECT_EQ(result.err, warnings + c.err);
    }
}

// A reader gone from standard output: the write fails and says so (status 3) instead of the
// process ending by SIGPIPE, and the save, which comes after the output, is still made.
TEST_F(CliProcess, AClosedPipeIsAFailedWriteAndTheSaveIsMade) {
    // Run can only send output to a path, so this test spawns the program itself. The read end is
    // closed before the child starts, so the pipe has no reader at any moment and the outcome does
    // not depend on timing.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    const std::string saved = Temp("after_pipe.qsf");
    const std::string errPath = Temp("pipe_stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Makes the pipe's write end the child's standard output.
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<std::string> all{SMO_RUN_PATH, Example("tandem"), "--json", "--save", saved};
    std::vector<char*> argv;
    for (std::string& arg : all) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, SMO_RUN_PATH, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // This is the point of the test: a process ended by SIGPIPE would not have exited normally,
    // and the message would name the signal.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 3);
    const std::string err = ReadFile(errPath);
    EXPECT_NE(err.find("smo-run: не удалось вывести результат.\n"), std::string::npos) << err;
    // Loading the file shows that the save after the failed output was made and is complete enough
    // to read.
    EXPECT_NE(Load(saved), nullptr);
}

// What a run does silently otherwise is said: requests cut in a cycle of zero-time services
// (how many, and where), and factor levels beyond what a float holds.
TEST_F(CliProcess, SilentOutcomesAreWarned) {
    const std::string cycle = Temp("cycle.qsf");
    const std::string overflow = Temp("overflow.qsf");
    {
        // Очередь -> a channel of zero service -> Очередь again, beside the example's own way.
        auto model = Load(Example("mm1"));
        CChannel* loop = model->AddChannel("Петля");
        // The law is set for each request type, so no type spends time in this channel and a trip
        // round the loop does not advance the model time.
        for (DLaw& law : loop->serviceLaws) {
            law = DLaw{lkDeterministic, 0.0f, 0.0f};
        }
        const uint8_t queue = model->ObjectIndex("Очередь");
        // Refers to an object of the current model, so it must not be used once model is replaced
        // below.
        CQSObject& q = *model->Object(queue);
        // The loop comes first, so every request goes round it.
        model->RemoveLink(queue, model->ObjectIndex("Прибор"));
        ASSERT_EQ(model->AddLink(queue, loop->index), 0);
        ASSERT_EQ(model->AddLink(loop->index, queue), 0);
        // The loop channel is now the queue's only receiver, so no request can leave by the
        // example's own channel.
        ASSERT_EQ(q.receiverCount, 1);
        ASSERT_TRUE(SaveModelFile(cycle, *model, nullptr));

        model = Load(Example("mm1"));
        const uint8_t waiting = model->ObjectIndex("Очередь");
        // The first argument packs the object in the low byte, the request type in the next and
        // the parameter above them. Then come the first level, the step and the number of levels:
        // 1e38, 3e38, 5e38 and 7e38. A float ends near 3.4e38, so levels 3 and 4 become infinite,
        // the two the warning names.
        ASSERT_EQ(
            model->SetFactor(uint32_t(waiting) | uint32_t(kNone) << 8 | uint32_t(fpWaitLimit) << 16,
                             1e38f, 2e38f, 4, 63),
            0);
        // Without a response the experiment would be refused with status 4 before it reached a
        // level.
        ASSERT_NE(model->AddResponse(waiting, kNone, icMeanWaitTime), nullptr);
        ASSERT_TRUE(SaveModelFile(overflow, *model, nullptr));
    }
    // The limit of 500 lets 501 requests arrive, and all of them go into the loop, so the warning
    // counts 501.
    const ProcessResult cut = SmoRun({cycle, "--arrivals", "500", "--json"});
    EXPECT_EQ(cut.status, 0);
    EXPECT_NE(cut.err.find("smo-run: В сток отказов отправлено заявок, ходивших по кругу через "
                           "каналы с нулевым временем обслуживания: 501 (после 1000 таких "
                           "переходов за одно событие; первая — в канале \"Петля\")."),
              std::string::npos)
        << cut.err;

    const ProcessResult levels = SmoRun({overflow, "--factor", "--arrivals", "200"});
    EXPECT_EQ(levels.status, 0);
    // A table row whose first field, the factor, is infinite. The experiment still ends with
    // status 0, and the warning is what tells the user.
    EXPECT_NE(levels.out.find("\ninf,"), std::string::npos) << levels.out;
    EXPECT_NE(levels.err.find("smo-run: На уровнях с 3 по 4 значение фактора вышло за пределы "
                              "чисел одинарной точности"),
              std::string::npos)
        << levels.err;
}

TEST_F(CliProcess, CheckedInExamplesAreWhatMakeExamplesBuilds) {
    const fs::path generated = Temp("generated");
    fs::create_directories(generated);
    ASSERT_EQ(Run(MAKE_EXAMPLES_PATH, {generated.string()}).status, 0);
    // Other files may lie beside the examples, so only .qsf files count on this side. On the
    // generated side each file counts, so make-examples may write nothing else.
    std::set<std::string> checkedIn;
    for (const auto& entry : fs::directory_iterator(EXAMPLES_DIR)) {
        if (entry.path().extension() == ".qsf") {
            checkedIn.insert(entry.path().filename().string());
        }
    }
    std::set<std::string> made;
    for (const auto& entry : fs::directory_iterator(generated)) {
        made.insert(entry.path().filename().string());
    }
    // Comparing the sets of names catches both an example that is no longer built and one that was
    // built but not checked in.
    EXPECT_EQ(checkedIn, made);
    EXPECT_EQ(made.size(), kExamples.size());
    for (const std::string& file : made) {
        SCOPED_TRACE(file);
        // The files must match byte for byte, so a change to the file format or to a builder means
        // generating the examples again. EXPECT_TRUE on the comparison keeps the binary contents
        // out of the failure message, where EXPECT_EQ would print both.
        EXPECT_TRUE(ReadFile(generated / file) == ReadFile(fs::path(EXAMPLES_DIR) / file))
            << "examples/" << file << " differs from what make-examples builds now";
    }
}

} // namespace

namespace {

// Reads as double, unlike ToFloat, because the batch means are averages checked more closely than
// a float sum would allow. Text that is not a number gives 0.
double Number(const JsonValue& value) {
    double x = 0.0;
    std::from_chars(value.text.data(), value.text.data() + value.text.size(), x);
    return x;
}

} // namespace

// --batches: the JSON's every line is the mean of its batches' values, the batches' bounds run
// from 0 to the run's end, the text tells the same means; batches too short for the run's
// correlation are warned of, long ones are not, and the output does not depend on --jobs.
TEST_F(CliProcess, BatchMeansOfOneRun) {
    const ProcessResult json = SmoRun({Example("mm1"), "--batches", "10", "--json", "--jobs", "3"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out, SmoRun({Example("mm1"), "--batches", "10", "--json", "--jobs", "1"}).out);
    const auto parsed = ParseJson(json.out);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ((*parsed)["batches"]["count"].text, "10");
    // Ten batches have eleven bounds, as neighbouring batches share one.
    ASSERT_EQ((*parsed)["batches"]["bounds"].items.size(), 11u);
    EXPECT_EQ((*parsed)["batches"]["bounds"].items.front().text, "0");
    for (const JsonValue& line : (*parsed)["indicators"].items) {
        ASSERT_EQ(line["values"].items.size(), 10u);
        double sum = 0.0;
        for (const JsonValue& value : line["values"].items) {
            sum += Number(value);
        }
        // The tolerance grows with the sum, to allow for rounding in the printed values: ten
        // values of 4 give a sum of 40 and a tolerance of 0.00004. For sums below 1 it stays at
        // 0.000001.
        EXPECT_NEAR(Number(line["mean"]), sum / 10, 1e-6 * std::max(1.0, std::fabs(sum)))
            << line["name"].text;
    }
    const ProcessResult text = SmoRun({Example("mm1"), "--batches", "10"});
    EXPECT_NE(text.out.find("Средние по пакетам одного прогона на потоке 0: пакетов 10,"),
              std::string::npos)
        << text.out;
    EXPECT_EQ(text.err.find("пакеты слишком коротки"), std::string::npos) << text.err;

    // 300 batches of 10 arrivals each at load 0.8: neighbours share their queue.
    const ProcessResult short_ =
        SmoRun({Example("mm1"), "--arrivals", "3000", "--batches", "300", "--quiet"});
    EXPECT_EQ(short_.status, 0);
    // The warning comes out although --quiet is given.
    EXPECT_NE(short_.err.find("пакеты слишком коротки"), std::string::npos) << short_.err;
}

// --warmup auto tells the warm-up it found and then runs as --warmup with it, byte for byte, for
// a single run and for replications (whose first runs are pooled); a model time too short to
// find one in is refused.
TEST_F(CliProcess, AutomaticWarmupRunsAsTheWarmupItTells) {
    struct Case {
        std::vector<std::string> args;
        // The words with which the message names the runs it looked at. With 12 replications from
        // stream 3 the streams used are 3 to 14, but only the first ten are pooled, hence 3-12.
        std::string watched;
    };
    for (const Case& c :
         {Case{{"--arrivals", "5000", "--stream", "2", "--json"}, "прогон на потоке 2"},
          Case{{"--arrivals", "1000", "--replications", "12", "--first-stream", "3", "--json"},
               "прогоны на потоках 3-12"}}) {
        std::vector<std::string> automatic{Example("mm1"), "--warmup", "auto", "--quiet"};
        automatic.insert(automatic.end(), c.args.begin(), c.args.end());
        const ProcessResult found = SmoRun(automatic);
        ASSERT_EQ(found.status, 0) << found.err;
        // The message must come first on the error stream, since the warm-up is cut out at a fixed
        // distance from its start.
        const std::string head = "smo-run: разгон по MSER-5 (" + c.watched + "): ";
        ASSERT_EQ(found.err.rfind(head, 0), 0u) << found.err;
        const size_t end = found.err.find(" (по ряду «", head.size());
        ASSERT_NE(end, std::string::npos) << found.err;
        // Kept as text and handed back unchanged. Equal output below then also shows that the
        // printed number carries the full value used, which a rounded one would not.
        const std::string warmup = found.err.substr(head.size(), end - head.size());
        EXPECT_GT(std::stod(warmup), 0.0) << found.err;
        std::vector<std::string> fixed{Example("mm1"), "--warmup", warmup, "--quiet"};
        fixed.insert(fixed.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(found.out, SmoRun(fixed).out) << warmup;
    }
    // Three arrivals give too short a series to find a warm-up in. The status is 4, as for other
    // runs that cannot be made as asked.
    const ProcessResult tiny = SmoRun({Example("mm1"), "--warmup", "auto", "--arrivals", "3"});
    EXPECT_EQ(tiny.status, 4);
    EXPECT_NE(tiny.err.find("--warmup auto: первый прогон слишком короток"), std::string::npos)
        << tiny.err;
}

// A run of 1e5 arrivals is far from where a float model time biases results: no shipped example
// warns of its precision.
TEST_F(CliProcess, NoExampleWarnsOfItsModelTimeAtAHundredThousandArrivals) {
    for (const std::string& name : kExamples) {
        const ProcessResult run = SmoRun({Example(name), "--arrivals", "100000", "--quiet"});
        EXPECT_EQ(run.status, 0) << name;
        // Expecting an empty error stream rules out other warnings too, not only the one about
        // precision.
        EXPECT_EQ(run.err, "") << name;
    }
}
