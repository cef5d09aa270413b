// smo-run as a whole, apart from the process: read the model, run it, write what was asked for.
#pragma once

#include <cstdint>
#include <functional>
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

class CQueuingSystem;
struct RunOptions;
struct RunSettings;
struct ReportSubject;

// Writes the report of a run or a study to path (HTML or PDF by its name); false when the file
// cannot be written. smo-report gives one; smo-run itself, which draws nothing, has none.
using ReportWriter = std::function<bool(const std::string& path, const ReportSubject& subject)>;

// Runs smo-run with the arguments that follow the program name. The report, JSON or CSV goes to
// out as bytes in the chosen encoding; messages go to err in UTF-8. Returns the exit status.
// errIsTerminal: err shows a progress line of long runs (unless --quiet). report writes the
// document of --report.
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   bool errIsTerminal = false, const ReportWriter& report = {});

// The local date and time as a report prints them: "31.12.2024 23:59".
std::string ReportDate();
// The subject of --report: the model as the runs left it, its results after single runs, and
// the conditions of the options; date as the report prints it.
ReportSubject ReportSubjectOf(const RunOptions& options, const CQueuingSystem& model,
                              const std::string& date);
// Writes --report when the options ask for one; kExitFile, with the message on err, when it
// cannot be written (or no writer was given), kExitOk otherwise.
int WriteRequestedReport(const RunOptions& options, const ReportWriter& report,
                         const ReportSubject& subject, std::ostream& err);

// How the options want the model run: their stop criterion, warm-up, runs in a row and request
// bound.
RunSettings RunSettingsOf(const RunOptions& options);
// Warns on err when a warm-up was asked and a run ended before it.
void WarnOfShortWarmup(const RunOptions& options, bool reached, std::ostream& err);
// Warns on err when the draws a run took from its stream run into the next stream.
void WarnOfStreamOverlap(const RunOptions& options, uint64_t draws, std::ostream& err);
// Writes what smo-run prints (UTF-8 with LF ends) to out in the chosen encoding; kExitFile, with
// the message on err, when it cannot be written.
int WriteOutput(std::string text, const RunOptions& options, std::ostream& out, std::ostream& err);
