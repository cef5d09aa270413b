// smo-run as a whole, apart from the process: read the model, run it, write what was asked for.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// Exit statuses of smo-run.
constexpr int kExitOk = 0;
constexpr int kExitUsage = 2;
constexpr int kExitFile = 3;          // the model cannot be opened or read, or --save cannot write
constexpr int kExitModel = 4;         // the model cannot be run as asked
constexpr int kExitStopped = 5;       // a run stopped before its criterion; the reason on err
constexpr int kExitInterrupted = 130; // SIGINT stopped a run

// Runs smo-run with the arguments that follow the program name. The report, JSON or CSV goes to
// out as bytes in the chosen encoding; messages go to err in UTF-8. Returns the exit status.
// errIsTerminal: err shows a progress line of long runs (unless --quiet).
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   bool errIsTerminal = false);
