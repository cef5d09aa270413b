// How smo-run watches its runs: the progress line on a terminal, the wall-time bound of
// --max-seconds, and SIGINT / SIGTERM / SIGHUP, which stop a run at its next check.
#pragma once

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "engine/run_control.h"

// SIGINT, SIGTERM and SIGHUP set a flag and nothing else; the run sees it at its next check.
// SIGPIPE and SIGXFSZ are ignored, so that a failed write is reported as one.
void InstallStopSignals();
// The signal that asked to stop (SIGINT, SIGTERM or SIGHUP), or 0.
int StopSignal();
// For tests: forget a signal received.
void ClearStopSignal();

// What asked a run to stop, as words that begin a sentence: "по Ctrl-C (SIGINT)", "по SIGTERM",
// "по SIGHUP", "по истечении --max-seconds"; empty when nothing did.
std::string StopCause(bool timedOut);
// What smo-run says of a run that stopped before its criterion, as one sentence with one cause:
// "по Ctrl-C (SIGINT) прогон прерван на модельном времени …" when a signal or --max-seconds
// stopped it, the run's own end otherwise, even if a signal came too.
std::string StopLine(const CQueuingSystem& model, bool timedOut);
// The text with its first letter (Latin or Cyrillic) in lower case, to follow other words.
std::string LowerFirst(std::string text);

class CliRunWatch final : public CRunObserver {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // progress: whether err is a terminal that shows the progress line. The clock is the steady
    // clock except in tests.
    CliRunWatch(std::ostream& err, bool progress, std::optional<double> maxSeconds,
                Clock clock = &std::chrono::steady_clock::now);

    bool RunProgress(const CQueuingSystem& model) override;
    // Whether --max-seconds ran out.
    bool TimedOut() const { return timedOut_; }
    // Wipes the progress line, if one is shown.
    void ClearLine();

    // A progress line shows only after this much wall time, and is redrawn at most this often.
    static constexpr double kQuietSeconds = 1.0;
    static constexpr double kRedrawSeconds = 0.2;

private:
    void Draw(const CQueuingSystem& model, double elapsed);

    std::ostream& err_;
    bool progress_;
    std::optional<double> maxSeconds_;
    Clock clock_;
    std::chrono::steady_clock::time_point start_;
    double lastDraw_ = -1.0;
    bool lineShown_ = false;
    bool timedOut_ = false;
};
