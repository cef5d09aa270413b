// The command line of smo-run: what to run, how to stop, what to print and where to save.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/fit_options.h"
#include "study/replications.h"

enum class OutputEncoding {
    Utf8,   // UTF-8 with LF line ends
    Cp1251, // the bytes the program's text export writes: CP1251 with CR LF
};

struct RunOptions {
    std::string modelPath;
    // Overrides of the model's own stop criterion; at most one is set.
    std::optional<float> timeLimit;
    std::optional<uint32_t> arrivalLimit;
    // The model time at which the statistics of every run start afresh.
    std::optional<float> warmup;
    uint32_t runs = 1;
    bool json = false;
    bool factor = false;
    bool theory = false;     // compare the run with queueing theory
    bool doubleTime = false; // model time, event times and running sums in double
    std::string savePath;    // empty: nothing is saved
    // The report after the run (or study), HTML or PDF by its name's end; empty: none.
    std::string reportPath;
    OutputEncoding encoding = OutputEncoding::Utf8;
    // The random stream the runs start from (0: the start of the program) and its length in
    // draws, a power of two; only DistinctRandomStreams(streamLength) streams differ.
    uint64_t stream = 0;
    uint64_t streamLength = kDefaultStreamLength;
    // --generator: lcg, the program's own (the default), or philox, whose streams are keys
    // 0 .. 2^64 - 1 of no length.
    RandomGenerator generator = RandomGenerator::Lcg;

    // Independent replications on streams firstStream .. firstStream + replications - 1 (0: one
    // plain run), in jobs threads (0: one per core); with precision, replications is the most
    // and rounds of jobs are added until every half-width is at most precision * |mean|.
    uint32_t replications = 0;
    uint64_t firstStream = 0;
    uint32_t jobs = 0;
    std::optional<double> precision;
    // --target: the report's lines the precision looks at, named as the report names them with
    // the object ("Среднее время ожидания (Очередь)"); none: each queue's mean wait and each
    // channel's utilisation.
    std::vector<std::string> targets;
    double confidence = 0.95;
    // --merge: the summary of single runs' JSON read from these files ("-": standard input).
    bool merge = false;
    std::vector<std::string> mergeFiles;
    // --fit: the laws fitted to a file of measured values instead of a run.
    FitOptions fit;

    static constexpr uint64_t kDefaultStreamLength = ::kDefaultStreamLength;
    // Run control: no progress line, a wall-time bound, a bound on requests held at once.
    bool quiet = false;
    std::optional<double> maxSeconds;
    std::optional<uint32_t> maxRequests;

    // --batches B: the single run's indicators as the means of B batches (2 to 1000) of equal
    // model time after the warm-up, with their half-widths and lag-1 correlations.
    std::optional<uint32_t> batches;
    // --warmup auto: the warm-up found by MSER-5 on a first run of the (first) stream.
    bool warmupAuto = false;
};

struct ParsedCommandLine {
    enum class Action { Run, Help, UsageError };
    Action action = Action::Run;
    RunOptions options;
    std::string error; // for UsageError: one message, without the program name
};

// Reads the arguments that follow the program name. Numbers pass the checks of the experiment
// window's fields: the time limit a positive number, counts positive 32-bit integers.
ParsedCommandLine ParseRunOptions(const std::vector<std::string>& args);

// Whether the arguments ask for a run with --report: smo-run leaves such a run to smo-report,
// which can draw the report's pictures.
bool ReportRequested(const std::vector<std::string>& args);

// The text of --help.
std::string UsageText();
