// smo-run as a process when a run cannot or should not go on: signals, wall time, memory.
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "analysis/application_data.h"
#include "engine/queuing_system.h"
#include "files/model_file.h"

namespace {

namespace fs = std::filesystem;

// A law with no spread: batch sizes and intervals come out the same at each draw, so the tests can
// work out request counts and model times in advance.
DLaw Det(float c) {
    return DLaw{lkDeterministic, c, 0.0f};
}

// Reads in binary, so two files compare byte for byte. A file that cannot be opened reads as an
// empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// What a finished process left behind. The status stays -1 when waitpid does not return the
// awaited process.
struct Outcome {
    int status = -1; // the exit status, or 128 + the signal that killed it
    std::string out;
    std::string err;
};

class RunStopProcess : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time out of each other's files.
        // Tests within one program run in turn, and TearDown removes the directory after each.
        dir_ = fs::temp_directory_path() / ("smo_run_stop_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Temp(const std::string& name) const { return (dir_ / name).string(); }

    // Starts smo-run with its output in files; addressLimit bounds its address space.
    pid_t Start(const std::vector<std::string>& args, rlim_t addressLimit = 0) {
        // The program path is also argv[0], as execv expects.
        std::vector<std::string> all{SMO_RUN_PATH};
        all.insert(all.end(), args.begin(), args.end());
        // The two names are the same for each run of a test and are truncated by the child, so a
        // run has to be collected with Wait before the next Start.
        const std::string outPath = Temp("stdout");
        const std::string errPath = Temp("stderr");
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, 1);
            ::dup2(err, 2);
            // Set in the child, so the test program itself stays unbounded. The limit survives
            // execv and thus holds for smo-run; 0 leaves the inherited limit as it is.
            if (addressLimit != 0) {
                const rlimit limit{addressLimit, addressLimit};
                ::setrlimit(RLIMIT_AS, &limit);
            }
            // The pointers refer to the strings in all, which must therefore stay unchanged until
            // execv has taken them over.
            std::vector<char*> argv;
            for (std::string& arg : all)
                argv.push_back(arg.data());
            // execv finds the end of the arguments by this null. It returns only on failure, and
            // then the child leaves with 127, as a shell does for a command it cannot run; _exit
            // keeps it from running the test program's exit handlers and flushing its buffers a
            // second time.
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        return pid;
    }

    // Blocks until the process ends and only then reads the files, so the output is complete. A
    // death by signal is told as shells do: SIGKILL, number 9, gives 128 + 9 = 137.
    Outcome Wait(pid_t pid) {
        Outcome outcome;
        int status = 0;
        if (::waitpid(pid, &status, 0) == pid)
            outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        outcome.out = ReadFile(Temp("stdout"));
        outcome.err = ReadFile(Temp("stderr"));
        return outcome;
    }

    Outcome Run(const std::vector<std::string>& args, rlim_t addressLimit = 0) {
        return Wait(Start(args, addressLimit));
    }

    // Waits, without a clock, until the process has its handler for the signal in place.
    static bool Catches(pid_t pid, int signal) {
        // A signal sent before the handler is in place would kill the process by its default
        // action. The count of attempts bounds the wait, so a process that never installs the
        // handler gives false and not a hang.
        for (int attempt = 0; attempt < 1000000; ++attempt) {
            std::ifstream status("/proc/" + std::to_string(pid) + "/status");
            for (std::string line; std::getline(status, line);) {
                // SigCgt is a hexadecimal mask in which signal n has bit n - 1: for SIGTERM,
                // number 15, the mask has 0x4000 set. The 7 skips the label, and stoull skips the
                // tab after it.
                if (line.rfind("SigCgt:", 0) == 0 &&
                    (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0)
                    return true;
            }
            ::sched_yield();
        }
        return false;
    }

    // The example model with its generator's batch and interval laws changed.
    std::string Variant(const std::string& name, DLaw batch, std::optional<DLaw> interval = {}) {
        std::unique_ptr<CQueuingSystem> model;
        std::unique_ptr<CQueuingSystem> copy;
        // EXPECT and not ASSERT, since a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_EQ(LoadModelFile(std::string(EXAMPLES_DIR) + "/mm1.qsf", model, copy),
                  LoadResult::Ok);
        // The unchecked cast relies on mm1.qsf having a generator of this name.
        auto* generator = static_cast<CGenerator*>(model->FindObject("Поток"));
        generator->batchLaw = batch;
        // Without an interval the generator keeps the example's own law.
        if (interval)
            generator->intervalLaw = *interval;
        const std::string path = Temp(name);
        EXPECT_TRUE(SaveModelFile(path, *model, nullptr));
        return path;
    }

    static std::string Mm1() { return std::string(EXAMPLES_DIR) + "/mm1.qsf"; }

    // The number after "\t<name>:\t" in a report.
    static double Value(const std::string& report, const std::string& name) {
        // The tabs and the colon are part of the key, so a longer name that merely contains this
        // one does not match. A missing line gives -1, which fails the comparisons the tests make.
        const std::string key = "\t" + name + ":\t";
        const size_t at = report.find(key);
        return at == std::string::npos ? -1.0 : std::stod(report.substr(at + key.size()));
    }

    // Waits until the process has spent the given CPU time (in clock ticks): well into its run,
    // since reading the model takes next to none.
    static bool Busy(pid_t pid, long ticks) {
        // Polls the process's own CPU time and not the wall clock, so a loaded machine only makes
        // the wait longer.
        for (int attempt = 0; attempt < 10000000; ++attempt) {
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string text((std::istreambuf_iterator<char>(stat)), {});
            // The second field is the program name in parentheses and may itself hold spaces or
            // brackets, so the fields are counted from the last one. With the process gone the
            // text is empty and the wait ends.
            const size_t close = text.rfind(')');
            if (close == std::string::npos)
                return false;
            // Skips the bracket and the space after it, to the start of field 3.
            std::istringstream fields(text.substr(close + 2));
            std::string field;
            // Twelve reads, fields 3 to 14, leave in field the 14th, the time spent in user mode.
            for (int i = 3; i <= 14 && fields >> field; ++i) {
            }
            if (std::stol(field) >= ticks)
                return true;
            ::sched_yield();
        }
        return false;
    }

    fs::path dir_;
};

// Limits far above what the example reaches must leave no trace: the report, the messages and the
// bytes of the saved model all match those of a run without them.
TEST_F(RunStopProcess, ARunThatEndsNormallyIsUntouchedByTheRunControls) {
    const Outcome plain = Run({Mm1(), "--save", Temp("plain.qsf")});
    const Outcome watched = Run({Mm1(), "--save", Temp("watched.qsf"), "--quiet", "--max-seconds",
                                 "100000", "--max-requests", "2000000000"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(watched.status, 0);
    EXPECT_EQ(watched.out, plain.out);
    EXPECT_EQ(watched.err, plain.err);
    EXPECT_EQ(ReadFile(Temp("watched.qsf")), ReadFile(Temp("plain.qsf")));
}

TEST_F(RunStopProcess, SigintPrintsTheIndicatorsSoFarAndExits130) {
    struct Case {
        int signal;
        int status;
        std::string said;
    };
    // SIGINT ends with 130, which is 128 + 2, while the other two share status 5 with the other
    // early stops tested here.
    for (const Case& c : {Case{SIGINT, 130, "smo-run: по Ctrl-C (SIGINT) прогон прерван на "},
                          Case{SIGTERM, 5, "smo-run: по SIGTERM прогон прерван на "},
                          Case{SIGHUP, 5, "smo-run: по SIGHUP прогон прерван на "}}) {
        SCOPED_TRACE(c.signal);
        // The time limit is close to the largest float, so in practice only the signal ends the
        // run.
        const pid_t pid = Start({Mm1(), "--time", "3.4e38", "--save", Temp("cut.qsf")});
        ASSERT_TRUE(Catches(pid, c.signal));
#if defined(__SANITIZE_ADDRESS__)
        // Under the sanitizers 5 ticks end before the run has passed its first check.
        ASSERT_TRUE(Busy(pid, 30));
#else
        // At the usual 100 ticks a second this is 50 ms of computing. It comes after the wait for
        // the handler and before the signal, so that there are statistics to report.
        ASSERT_TRUE(Busy(pid, 5));
#endif
        ::kill(pid, c.signal);
        const Outcome cut = Wait(pid);
        EXPECT_EQ(cut.status, c.status);
        // rfind with position 0 can match only at the start, so this tests a prefix; the model
        // time that follows depends on when the signal came.
        EXPECT_EQ(cut.err.rfind(c.said, 0), 0u) << cut.err;
        EXPECT_EQ(cut.out.rfind("Общесистемные показатели.\n\n", 0), 0u);
        // The saved file holds the statistics the report shows.
        std::unique_ptr<CQueuingSystem> saved;
        std::unique_ptr<CQueuingSystem> copy;
        ASSERT_EQ(LoadModelFile(Temp("cut.qsf"), saved, copy), LoadResult::Ok);
        EXPECT_EQ(saved->resultsPresent, 1);
        // The report is built anew from the saved file and must equal what was printed, so the
        // file and the output come from the same moment of the run.
        EXPECT_EQ(IndicatorReport(saved.get()), cut.out);
        // Shows that the signal cut a run well under way, not one just started.
        EXPECT_GT(saved->entered, 10000u);
        EXPECT_NE(cut.err.find("после " + std::to_string(saved->entered) + " поступивших"),
                  std::string::npos);
    }
}

// The model time limit is out of reach, so the two seconds of real time decide. The arrivals
// counted by then show that the report covers real work.
TEST_F(RunStopProcess, MaxSecondsEndsAnEndlessRun) {
    const Outcome outcome = Run({Mm1(), "--time", "3.4e38", "--max-seconds", "2"});
    EXPECT_EQ(outcome.status, 5);
    EXPECT_EQ(outcome.err.rfind("smo-run: по истечении --max-seconds прогон прерван на ", 0), 0u)
        << outcome.err;
    EXPECT_GT(Value(outcome.out, "Число поступивших заявок"), 1000.0);
}

// None of the four replications can reach its time limit within a second, hence 0 of 4. The
// messages are checked in pieces, leaving out the parts that vary from run to run.
TEST_F(RunStopProcess, StoppedReplicationsSayWhyTheyPrintNothing) {
    const Outcome outcome = Run(
        {Mm1(), "--time", "3.4e38", "--replications", "4", "--jobs", "2", "--max-seconds", "1"});
    EXPECT_EQ(outcome.status, 5);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err.rfind("smo-run: по истечении --max-seconds на потоке ", 0), 0u)
        << outcome.err;
    EXPECT_NE(outcome.err.find(" прогон прерван на модельном времени "), std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.err.find("smo-run: закончено прогонов 0 из 4; сводка выводится только по "
                               "всем прогонам (по части она зависела бы от --jobs), поэтому "
                               "показатели не выведены.\n"),
              std::string::npos)
        << outcome.err;
}

TEST_F(RunStopProcess, RunsThatCannotEndWellStopWithStatus5) {
#if defined(__SANITIZE_ADDRESS__)
    // Start takes 0 as no limit.
    const rlim_t twoGigabytes = 0; // the sanitizers reserve more address space than that
#else
    // The cast comes before the shift: 2 << 30 in a 32-bit int would overflow.
    const rlim_t twoGigabytes = rlim_t(2) << 30;
#endif
    struct Case {
        std::string name;
        std::vector<std::string> args;
        rlim_t addressLimit;
        std::string err;
        // Whether standard output starts with the indicators. It is false for the barren
        // generator, where a message is all there is.
        bool report;
    };
    // A single batch of a billion requests would pass two gigabytes at as little as three bytes
    // each, so the run has to be stopped inside the batch.
    const std::string billion = Variant("billion.qsf", Det(1e9f));
    // The bound without --max-requests is 10000000, which batches of 65535 pass at about the 153rd
    // (153 * 65535 = 10026855). Two batches of 51538 make 103076 and pass the bound of 100000. A
    // batch law of 0.3 creates no requests, so an arrival count is never reached, and an interval
    // of 0 keeps the model time at 0.
    const std::vector<Case> cases{
        {"billion",
         {billion, "--time", "100"},
         twoGigabytes,
         "smo-run: В модели одновременно больше 10000000 заявок. Больше всего их в объекте "
         "\"Очередь\".\nПрогон остановлен на модельном времени ",
         true},
        // Batches just below the old step of the checks inside a batch, and one of them.
        {"batch65535",
         {Variant("batch65535.qsf", Det(65535.0f)), "--time", "1e6"},
         twoGigabytes,
         "smo-run: В модели одновременно больше 10000000 заявок. Больше всего их в объекте "
         "\"Очередь\".\nПрогон остановлен на модельном времени ",
         true},
        {"batch51538",
         {Variant("batch51538.qsf", Det(51538.0f)), "--time", "1e6", "--max-requests", "100000"},
         0,
         "smo-run: В модели одновременно больше 100000 заявок. Больше всего их в объекте "
         "\"Очередь\".\nПрогон остановлен на модельном времени ",
         true},
        {"bounded",
         {Mm1(), "--time", "3.4e38", "--max-requests", "3"},
         0,
         "smo-run: В модели одновременно больше 3 заявок. Больше всего их в объекте "
         "\"Очередь\".\nПрогон остановлен на модельном времени ",
         true},
        {"barren",
         {Variant("barren.qsf", Det(0.3f)), "--arrivals", "100"},
         0,
         "Генератор \"Поток\" не может создать ни одной заявки:\nчисло заявок за событие всегда "
         "меньше 0.5 или не задан состав заявок.\nПрогон до заданного числа поступивших заявок "
         "никогда не закончится.\n",
         false},
        {"stalled",
         {Variant("stalled.qsf", Det(1.0f), Det(0.0f)), "--time", "10"},
         0,
         "smo-run: Модельное время перестало расти: прогон остановлен на модельном времени 0 ",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = Run(c.args, c.addressLimit);
        EXPECT_EQ(outcome.status, 5);
        EXPECT_EQ(outcome.err.rfind(c.err, 0), 0u) << outcome.err;
        EXPECT_EQ(outcome.out.rfind("Общесистемные показатели.\n\n", 0) == 0, c.report);
    }
}

// G1 -> Q1 and G2 -> Q2, arrivals every 1 from 0, G1's first, and the queues keep everything: at
// the run's look after 4096 events each holds 2048.
TEST_F(RunStopProcess, MaxRequestsStopsOnlyAboveTheBoundNamingTheFirstFullest) {
    // Nothing takes requests out of the queues, so the number in the model equals the number that
    // arrived.
    CQueuingSystem model;
    model.AddRequestType("A");
    for (const char* suffix : {"1", "2"}) {
        CGenerator* g = model.AddGenerator(std::string("G") + suffix);
        g->AddType(0);
        g->typeProbs[0] = 1.0f;
        g->intervalLaw = Det(1.0f);
        CQueue* q = model.AddQueue(std::string("Q") + suffix);
        model.AddLink(g->index, q->index);
    }
    model.AddDispose("Сток отказов");
    model.SetRefusalDispose("Сток отказов");
    const std::string path = Temp("two_queues.qsf");
    ASSERT_TRUE(SaveModelFile(path, model, nullptr));

    // At the look there are 4096 requests, which equals the bound and does not exceed it, so the
    // run goes on and ends by its arrivals before another look finds more.
    const Outcome equal = Run({path, "--arrivals", "6000", "--max-requests", "4096"});
    EXPECT_EQ(equal.status, 0);
    EXPECT_EQ(equal.err, "");
    // The run ends on the first arrival beyond the limit, hence one more than 6000.
    EXPECT_EQ(Value(equal.out, "Число поступивших заявок"), 6001.0);

    // One lower, and the same 4096 requests are too many.
    const Outcome above = Run({path, "--arrivals", "6000", "--max-requests", "4095"});
    EXPECT_EQ(above.status, 5);
    // Two requests arrive at each whole time from 0, so the 4096th comes at 4096 / 2 - 1 = 2047.
    // Both queues hold 2048, and the tie goes to the one added first.
    EXPECT_EQ(above.err, "smo-run: В модели одновременно больше 4095 заявок. Больше всего их в "
                         "объекте \"Q1\".\nПрогон остановлен на модельном времени " +
                             FormatValue(2047.0f) + " после 4096 поступивших заявок.\n");
    EXPECT_EQ(Value(above.out, "Число поступивших заявок"), 4096.0);
}

// --runs K goes on only while the runs end at their criterion: the report, or the message,
// is that of the run that stopped, as if it had been the only one asked for.
TEST_F(RunStopProcess, NoRunStartsAfterOneThatStoppedEarly) {
    const std::string factor = std::string(EXAMPLES_DIR) + "/factor_devices.qsf";
    // A plain run, a factor experiment and replications, each with a bound of 3 requests that
    // stops its first run.
    const std::vector<std::vector<std::string>> cases{
        {Mm1(), "--time", "3.4e38", "--max-requests", "3"},
        {factor, "--factor", "--max-requests", "3"},
        {Mm1(), "--time", "3.4e38", "--max-requests", "3", "--replications", "2", "--jobs", "1"},
    };
    for (const std::vector<std::string>& args : cases) {
        std::string line;
        for (const std::string& arg : args)
            line += " " + arg;
        SCOPED_TRACE(line);
        std::vector<std::string> once = args;
        once.insert(once.end(), {"--runs", "1"});
        std::vector<std::string> thrice = args;
        thrice.insert(thrice.end(), {"--runs", "3"});
        const Outcome first = Run(once);
        const Outcome all = Run(thrice);
        EXPECT_EQ(first.status, 5);
        // Without this, two empty messages would pass as equal below.
        EXPECT_NE(first.err, "");
        EXPECT_EQ(all.status, first.status);
        EXPECT_EQ(all.out, first.out);
        EXPECT_EQ(all.err, first.err);
    }
    // Runs that end well go on from where the one before left the random source.
    EXPECT_NE(Run({Mm1(), "--arrivals", "3000", "--runs", "2"}).out,
              Run({Mm1(), "--arrivals", "3000", "--runs", "1"}).out);
}

} // namespace
