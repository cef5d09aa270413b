// The command line of smo-run: what to run, how to stop, what to print and where to save.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class OutputEncoding {
    Utf8,   // UTF-8 with LF line ends
    Cp1251, // the bytes the program's text export writes: CP1251 with CR LF
};

struct RunOptions {
    std::string modelPath;
    // Overrides of the model's own stop criterion; at most one is set.
    std::optional<float> timeLimit;
    std::optional<uint32_t> arrivalLimit;
    uint32_t runs = 1;
    bool json = false;
    bool factor = false;
    bool theory = false;  // compare the run with queueing theory
    std::string savePath; // empty: nothing is saved
    OutputEncoding encoding = OutputEncoding::Utf8;
    // Run control: no progress line, a wall-time bound, a bound on requests held at once.
    bool quiet = false;
    std::optional<double> maxSeconds;
    std::optional<uint32_t> maxRequests;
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

// The text of --help.
std::string UsageText();
