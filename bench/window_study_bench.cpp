// A study of 32 replications of examples/mm1.qsf in the experiment window against smo-run
// --replications 32 with the same number of jobs: the window as the user drives it (a click on
// "Выполнить эксперимент", from the model's bytes to the pages filled), smo-run as a process
// (its start, reading the file, the summary printed) and inside this process (RunCommandLine).
// The three are measured in interleaved rounds and their medians compared, as ratios taken side
// by side on a shared machine.
//
//     smo-bench-window [ROUNDS] [JOBS...]     (default 5 rounds; 1, 4 and one per core)
#include "cli/cli_run.h"
#include "engine/queuing_system.h"
#include "gui/common/prompts.h"
#include "gui/editor/main_form.h"
#include "gui/experiment/dependencies_page.h"
#include "gui/experiment/experiments_form.h"
#include "gui/experiment/run_progress_form.h"
#include "study/replications.h"

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Every box is answered at once: the window's warnings cost no waiting.
class QuietPrompts final : public Prompts {
public:
    MessageButton Message(QWidget*, MessageIcon, const QString&, const QString&, int) override {
        return mbOk;
    }
    QString OpenFileName(QWidget*, const QString&, const QString&) override { return {}; }
    QString SaveFileName(QWidget*, const QString&, const QString&) override { return {}; }
    bool ChooseColor(QWidget*, QColor&) override { return false; }
    QAction* PopupMenu(QMenu*, const QPoint&) override { return nullptr; }
    int ExecDialog(QDialog*) override { return 0; }
};

const std::string kModel = std::string(SMO_EXAMPLES_DIR) + "/mm1.qsf";
constexpr unsigned kReplications = 32;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The window opened on the model with its study set, as the user leaves it before the click.
struct Window {
    QuietPrompts prompts;
    std::unique_ptr<TMainForm> main;
    TResultsForm* form = nullptr;

    explicit Window(unsigned jobs) {
        main = std::make_unique<TMainForm>(prompts);
        main->OpenFile(QString::fromStdString(kModel));
        form = new TResultsForm(prompts, *main, nullptr, main.get());
        form->SetDependenciesPage(new TDependenciesPage(*form));
        form->studyJobs = jobs;
        main->Model().study.replications = kReplications;
        form->show();
        form->PageControl->setCurrentIndex(TResultsForm::pgIndicators);
        QApplication::processEvents();
    }

    double Study() {
        const Clock::time_point start = Clock::now();
        form->RunButton->click();
        const double seconds = Seconds(start);
        if (form->Replications() == nullptr ||
            form->Replications()->streams.size() != kReplications) {
            std::fprintf(stderr, "the window's study did not complete\n");
        }
        return seconds;
    }
};

double SmoRunProcess(const std::string& smoRun, unsigned jobs) {
    const std::string replications = std::to_string(kReplications);
    const std::string jobCount = std::to_string(jobs);
    std::vector<std::string> args{smoRun,       kModel,   "--replications",
                                  replications, "--jobs", jobCount};
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        return 0.0;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = Seconds(start);
    posix_spawn_file_actions_destroy(&actions);
    return seconds;
}

double SmoRunInProcess(unsigned jobs) {
    std::ostringstream out;
    std::ostringstream err;
    const Clock::time_point start = Clock::now();
    RunCommandLine(
        {kModel, "--replications", std::to_string(kReplications), "--jobs", std::to_string(jobs)},
        out, err);
    return Seconds(start);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    // Offscreen unless a display is asked for: the window is measured, not looked at.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // The offscreen platform's remarks on the progress window would break up the table.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<unsigned> jobCounts;
    for (int i = 2; i < argc; ++i) {
        jobCounts.push_back(unsigned(std::max(1, std::atoi(argv[i]))));
    }
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    if (jobCounts.empty()) {
        jobCounts = {1, 4, cores};
    }
    std::printf("32 replications of mm1.qsf (10^5 arrivals each), %d interleaved rounds, medians\n",
                rounds);
    std::printf("%6s %12s %14s %14s %10s %10s\n", "jobs", "window, s", "smo-run, s",
                "in-process, s", "w/smo-run", "w/in-proc");
    for (const unsigned jobs : jobCounts) {
        Window window(jobs);
        std::vector<double> shown;
        std::vector<double> process;
        std::vector<double> inProcess;
        // One of each first, unmeasured: caches, the thread pool's first start, the page fills.
        window.Study();
        SmoRunProcess(SMO_RUN_PATH, jobs);
        SmoRunInProcess(jobs);
        for (int r = 0; r < rounds; ++r) {
            shown.push_back(window.Study());
            process.push_back(SmoRunProcess(SMO_RUN_PATH, jobs));
            inProcess.push_back(SmoRunInProcess(jobs));
        }
        const double w = Median(shown);
        const double p = Median(process);
        const double i = Median(inProcess);
        std::printf("%6u %12.3f %14.3f %14.3f %10.3f %10.3f\n", jobs, w, p, i, w / p, w / i);
        std::fflush(stdout);
    }
    return 0;
}
