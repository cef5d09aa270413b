/*
 * Lets a run be stopped from outside, by a signal or by a bound on wall time, and draws its
 * progress meanwhile. The signal handler does no more than store a number in a file-wide flag;
 * CliRunWatch::RunProgress polls that flag and the clock, and its return value of true asks the
 * run to end. After the run, StopLine puts the reason into words from the same flag and the
 * watch's timeout result, so the flag must not be cleared before then.
 */
#include "cli/run_watch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "analysis/application_data.h"
#include "analysis/run_checks.h"
#include "engine/queuing_system.h"

namespace {

// A signal handler may portably write this type. Signal numbers are positive, so 0 is free to mean
// that none came.
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void OnStopSignal(int signal) {
    stopSignal = signal;
}

// Seconds as "42 с", "3 мин 05 с" or "2 ч 07 мин".
std::string Duration(double seconds) {
    // Draw passes INFINITY when nothing is done yet; this test also keeps such a value from the
    // cast to long below.
    if (!std::isfinite(seconds) || seconds > 99.0 * 3600.0)
        return "--";
    // Rounding comes before the choice of units: 59.6 becomes 60 and prints as "1 мин 00 с", not
    // as "60 с".
    const long s = long(seconds + 0.5);
    char text[32];
    if (s < 60)
        std::snprintf(text, sizeof text, "%ld с", s);
    else if (s < 3600)
        std::snprintf(text, sizeof text, "%ld мин %02ld с", s / 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld ч %02ld мин", s / 3600, s / 60 % 60);
    return text;
}

// Times, counts and rates as every other output of the program writes values.
std::string Number(double x) {
    return FormatValue(float(x));
}

} // namespace

void InstallStopSignals() {
    // The empty braces zero sa_flags, so SA_RESTART is off and a blocking system call cut short by
    // one of these signals can fail with EINTR.
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A closed terminal stops a run as SIGTERM does.
    sigaction(SIGHUP, &action, nullptr);
    // A reader gone from standard output is a failed write (status 3, after --save has written
    // its file), not an end by signal; so is a file past the size limit.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

int StopSignal() {
    return stopSignal;
}

void ClearStopSignal() {
    stopSignal = 0;
}

// A signal takes precedence over the timeout. Whatever is neither SIGINT nor SIGHUP is called
// SIGTERM, so a further signal sent to OnStopSignal needs its own branch here.
std::string StopCause(bool timedOut) {
    if (stopSignal != 0)
        return stopSignal == SIGINT   ? "по Ctrl-C (SIGINT)"
               : stopSignal == SIGHUP ? "по SIGHUP"
                                      : "по SIGTERM";
    return timedOut ? "по истечении --max-seconds" : "";
}

std::string StopLine(const CQueuingSystem& model, bool timedOut) {
    const std::string message = RunEndMessage(model);
    const std::string cause = model.LastRunEnd() == rnInterrupted ? StopCause(timedOut) : "";
    return cause.empty() ? message : cause + " " + LowerFirst(message);
}

std::string LowerFirst(std::string text) {
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') {
        text[0] = char(text[0] - 'A' + 'a');
        return text;
    }
    // UTF-8 of А..П is D0 90..D0 9F, of а..п D0 B0..D0 BF; Р..Я (D0 A0..AF) become D1 80..8F.
    if (text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xD0) {
        const auto second = static_cast<unsigned char>(text[1]);
        // Р is D0 A0 and becomes D1 80: the lead byte changes and the second drops by 0x20. Ё (D0
        // 81) lies outside both ranges and stays as it is.
        if (second >= 0x90 && second <= 0x9F) {
            text[1] = char(second + 0x20);
        } else if (second >= 0xA0 && second <= 0xAF) {
            text[0] = char(0xD1);
            text[1] = char(second - 0x20);
        }
    }
    return text;
}

// The wall time counts from construction, so runs that share one watch share one bound. start_ is
// initialised by calling clock_, which therefore has to stay declared before it.
CliRunWatch::CliRunWatch(std::ostream& err, bool progress, std::optional<double> maxSeconds,
                         Clock clock)
    : err_(err), progress_(progress), maxSeconds_(maxSeconds), clock_(std::move(clock)),
      start_(clock_()) {}

// The signal is tested first, so a stop by signal leaves timedOut_ as it was. Once set, timedOut_
// stays set for the life of the watch.
bool CliRunWatch::RunProgress(const CQueuingSystem& model) {
    if (stopSignal != 0)
        return true;
    const double elapsed = std::chrono::duration<double>(clock_() - start_).count();
    if (maxSeconds_ && elapsed >= *maxSeconds_) {
        timedOut_ = true;
        return true;
    }
    // lastDraw_ starts at -1, so the redraw interval never delays the first line: at 1.0 s the
    // difference is already 2.0. The quiet period also keeps elapsed above zero for the divisions
    // in Draw.
    if (progress_ && elapsed >= kQuietSeconds && elapsed - lastDraw_ >= kRedrawSeconds) {
        lastDraw_ = elapsed;
        Draw(model, elapsed);
    }
    return false;
}

void CliRunWatch::Draw(const CQueuingSystem& model, double elapsed) {
    // The share done of this run, then of the whole experiment.
    double share = model.stopByTime ? double(model.now) / double(model.timeLimit)
                                    : double(model.entered) / (double(model.arrivalLimit) + 1.0);
    // A zero limit can give NaN or infinity, which must not reach the conversions to int below.
    share = std::clamp(std::isfinite(share) ? share : 0.0, 0.0, 1.0);
    const bool experiment = model.factorRun && model.GetFactor().levels > 0;
    const double levels = experiment ? double(model.GetFactor().levels) : 1.0;
    // Levels count from 0 here: level 2 of 5, half done, gives (2 + 0.5) / 5 = 0.5, while the text
    // below shows it as level 3.
    const double whole = experiment ? (double(model.RunLevel()) + share) / levels : share;

    constexpr int kWidth = 24;
    // Truncation keeps the bar from filling early: 0.999 gives 23 of 24 marks and 99%.
    const int filled = int(whole * kWidth);
    std::string line = "\r[" + std::string(size_t(filled), '#') +
                       std::string(size_t(kWidth - filled), '.') + "] " +
                       std::to_string(int(whole * 100.0)) + "%  ";
    if (model.stopByTime)
        line += "время " + Number(model.now) + " из " + Number(model.timeLimit) + ", " +
                Number(double(model.now) / elapsed) + " в секунду";
    else
        line += "заявок " + Number(model.entered) + " из " +
                Number(double(model.arrivalLimit) + 1) + ", " +
                Number(double(model.entered) / elapsed) + " в секунду";
    if (experiment)
        line += ", уровень " + std::to_string(int(model.RunLevel()) + 1) + " из " +
                std::to_string(int(model.GetFactor().levels));
    // The rest is extrapolated at the pace so far: 30 s for a quarter leaves 30 * 0.75 / 0.25 = 90
    // s. The closing escape sequence erases what a longer previous line left behind.
    line += ", прошло " + Duration(elapsed) + ", осталось " +
            Duration(whole > 0.0 ? elapsed * (1.0 - whole) / whole : INFINITY) + "\033[K";
    err_ << line << std::flush;
    lineShown_ = true;
}

// With no line drawn nothing is written, so a stream without progress output gets no escape codes.
void CliRunWatch::ClearLine() {
    if (lineShown_)
        err_ << "\r\033[K" << std::flush;
    lineShown_ = false;
}
