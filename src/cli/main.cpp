// smo-run: runs a model file from the command line.
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "cli/cli_run.h"
#include "cli/run_watch.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    InstallStopSignals();
    return RunCommandLine(args, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}
