// A single run in the experiment window against smo-run's run of the same model, in one process
// on the offscreen platform, in interleaved rounds:
//     smo-bench-window-run [MODEL [ARRIVALS [ROUNDS]]]
// The window's run is the click on "Выполнить эксперимент" on the Indicators page: the run under
// the progress window (which shows after 0.3 s and is repainted at its looks) and the page's
// refresh.
// smo-run's is RunCommandLine with --arrivals: reading the file, the run and the printed report.
// The window's run alone (the progress window's Execute, without the click's checks and the page's
// refresh) and the bare run (the model's Run () with no observer) show where the time goes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>

#include "cli/cli_run.h"
#include "engine/queuing_system.h"
#include "gui/common/prompts.h"
#include "gui/editor/main_form.h"
#include "gui/experiment/dependencies_page.h"
#include "gui/experiment/experiments_form.h"
#include "gui/experiment/run_progress_form.h"

namespace {

// Answers every box at once and counts them (a long run of a slow model is told that its float
// times lost precision, in the window as by smo-run).
class CountingPrompts final : public Prompts {
public:
    int asked = 0;
    QString first;
    MessageButton Message(QWidget*, MessageIcon, const QString&, const QString& text,
                          int buttons) override {
        if (asked++ == 0)
            first = text;
        return (buttons & mbOk) ? mbOk : mbYes;
    }
    QString OpenFileName(QWidget*, const QString&, const QString&) override { return {}; }
    QString SaveFileName(QWidget*, const QString&, const QString&) override { return {}; }
    bool ChooseColor(QWidget*, QColor&) override { return false; }
    QAction* PopupMenu(QMenu*, const QPoint&) override { return nullptr; }
    int ExecDialog(QDialog*) override { return 0; }
};

template <typename F> double Seconds(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::string path =
        argc > 1 ? std::string(argv[1]) : std::string(SMO_EXAMPLES_DIR) + "/mm1.qsf";
    const unsigned long arrivals = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 3000000ul;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
    int qtArgc = 1;
    QApplication app(qtArgc, argv);

    CountingPrompts prompts;
    TMainForm main(prompts);
    if (!main.OpenFile(QString::fromStdString(path))) {
        std::fprintf(stderr, "smo-bench-window-run: cannot open %s\n", path.c_str());
        return 3;
    }
    CQueuingSystem& model = main.Model();
    model.stopByTime = 0;
    model.arrivalLimit = uint32_t(arrivals);
    TResultsForm form(prompts, main, nullptr, &main);
    form.SetDependenciesPage(new TDependenciesPage(form));
    form.show();
    form.PageControl->setCurrentIndex(TResultsForm::pgIndicators);
    QApplication::processEvents();

    const std::vector<std::string> args{path, "--arrivals", std::to_string(arrivals)};
    std::vector<double> cli, window, progress, bare, windowToCli, windowToBare;
    CQueuingSystem bareModel;
    bareModel.Copy(model, false);
    int failed = 0;
    int interrupted = 0;
    for (int r = 0; r <= rounds; ++r) { // round 0 warms up
        double c = Seconds([&] {
            std::ostringstream out, err;
            failed += RunCommandLine(args, out, err) != 0;
        });
        double w = Seconds([&] { form.RunButton->click(); });
        interrupted += form.Progress->Interrupted() || form.Progress->isVisible();
        double p = Seconds([&] { form.Progress->Execute(model); });
        double b = Seconds([&] { bareModel.Run(); });
        if (r == 0)
            continue;
        cli.push_back(c);
        window.push_back(w);
        progress.push_back(p);
        bare.push_back(b);
        windowToCli.push_back(w / c);
        windowToBare.push_back(w / b);
    }
    if (failed || interrupted) {
        std::fprintf(stderr,
                     "smo-bench-window-run: %d failed runs of smo-run, %d runs in the window not "
                     "ended\n",
                     failed, interrupted);
        return 1;
    }
    std::printf("%s, %lu arrivals, medians of %d interleaved rounds\n", path.c_str(), arrivals,
                rounds);
    if (prompts.asked)
        std::printf("  %d messages in the window, the first: %s\n", prompts.asked,
                    qPrintable(prompts.first.section(QLatin1Char('\n'), 0, 0)));
    std::printf("  smo-run (in process)  %8.1f ms\n", Median(cli) * 1e3);
    std::printf("  window, one run       %8.1f ms\n", Median(window) * 1e3);
    std::printf("  its run alone         %8.1f ms\n", Median(progress) * 1e3);
    std::printf("  bare run              %8.1f ms\n", Median(bare) * 1e3);
    std::printf("  window / smo-run      %8.3f\n", Median(windowToCli));
    std::printf("  window / bare run     %8.3f\n", Median(windowToBare));
    return 0;
}
