// smo-run: runs a model file from the command line.
#include <cerrno>
#include <climits>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "cli/cli_run.h"
#include "cli/run_options.h"
#include "cli/run_watch.h"

namespace {

// --report needs Qt to draw its pictures, which smo-run does without so that it starts at
// once: the run goes to smo-report beside it, which takes the same command line and makes the
// same run. Returns only when smo-report could not be started.
int RunWithReport(char** argv) {
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string program = "smo-report";
    if (n > 0) {
        const std::string path(self, size_t(n));
        program = path.substr(0, path.rfind('/') + 1) + "smo-report";
    }
    ::execv(program.c_str(), argv);
    std::cerr << "smo-run: отчёт пишет программа smo-report, но её не удалось запустить ("
              << program << ": " << std::strerror(errno) << ").\n";
    return kExitFile;
}

} // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (ReportRequested(args)) {
        return RunWithReport(argv);
    }
    InstallStopSignals();
    return RunCommandLine(args, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}
