/*
 * Drives CliRunWatch without waiting: the tests fill in a model's counters, move a clock by hand
 * and call RunProgress, which draws the progress line and returns true when the run has to stop.
 * The stop signal is state of the whole process, so the tests that raise one clear it before they
 * end. The last test runs the engine itself, once into its request bound and once into an observer
 * that stops it, and checks which cause StopLine names.
 */
#include "cli/run_watch.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "engine/queuing_system.h"

namespace {

using namespace std::chrono_literals;

// A clock the test moves by hand.
struct HandClock {
    std::chrono::steady_clock::time_point now{};
    // The function reads now through this object at each call, so the clock has to outlive the
    // watch that holds it.
    CliRunWatch::Clock Get() {
        return [this] { return now; };
    }
};

// True asks the engine to end the run, here at its first look.
struct StopAtOnce : CRunObserver {
    bool RunProgress(const CQueuingSystem&) override { return true; }
};

// A quarter of the way: a run by count ends on the first arrival beyond the limit, so 999 stands
// for 1000 requests, of which 250 have come.
void ByCount(CQueuingSystem& m) {
    m.stopByTime = 0;
    m.arrivalLimit = 999;
    m.entered = 250;
}

TEST(RunWatch, ProgressShowsOnATerminalOnlyAfterASecond) {
    struct Case {
        bool terminal;
        bool shown;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        HandClock clock;
        std::ostringstream err;
        CliRunWatch watch(err, c.terminal, std::nullopt, clock.Get());
        CQueuingSystem m;
        ByCount(m);
        clock.now += 900ms;
        EXPECT_FALSE(watch.RunProgress(m));
        EXPECT_EQ(err.str(), "");
        // Now 1.1 s since the start, past the second of silence.
        clock.now += 200ms;
        EXPECT_FALSE(watch.RunProgress(m));
        // Without a terminal no line was drawn, so ClearLine has nothing to erase and must not
        // write its control codes either.
        if (!c.shown) {
            EXPECT_EQ(err.str(), "");
            watch.ClearLine();
            EXPECT_EQ(err.str(), "");
            continue;
        }
        const std::string line = err.str();
        // A quarter fills 6 of the 24 cells.
        EXPECT_EQ(line.rfind("\r[######..................] 25%  заявок 250 из 1000", 0), 0u)
            << line;
        // A quarter took 1.1 s, so the other three need 3.3 s; both are shown as whole seconds.
        EXPECT_NE(line.find("прошло 1 с, осталось 3 с"), std::string::npos) << line;
        // Not redrawn at every look: at most every 0.2 s.
        clock.now += 100ms;
        watch.RunProgress(m);
        EXPECT_EQ(err.str(), line);
        // 0.25 s after the last drawing, so the line is due again.
        clock.now += 150ms;
        watch.RunProgress(m);
        EXPECT_GT(err.str().size(), line.size());
        watch.ClearLine();
        // Back to the start of the line, then erase to its end.
        EXPECT_EQ(err.str().substr(err.str().size() - 4), "\r\033[K");
    }
}

TEST(RunWatch, AnExperimentShowsItsLevel) {
    HandClock clock;
    std::ostringstream err;
    CliRunWatch watch(err, true, std::nullopt, clock.Get());
    CQueuingSystem m;
    m.stopByTime = 1;
    m.timeLimit = 100.0f;
    m.now = 50.0f;
    m.factorRun = 1;
    m.factor.levels = 4;
    // 50 units of model time in 2 s give the rate of 25; the share of 12.5% is shown as 12.
    clock.now += 2s;
    watch.RunProgress(m);
    // Level 1 of 4 half done: an eighth of the experiment.
    EXPECT_NE(err.str().find("] 12%  время 50 из 100, 25 в секунду, уровень 1 из 4"),
              std::string::npos)
        << err.str();
}

TEST(RunWatch, ProgressWritesNumbersAsTheReports) {
    struct Case {
        bool byTime;
        float now;
        float timeLimit;
        uint32_t entered;
        uint32_t arrivalLimit;
        std::string shown;
    };
    // Each rate is the value over 2 s, such as 9662014 / 2 = 4831007. Large values keep all their
    // digits, and the limit 999999999 is shown one higher, as 1E9.
    const std::vector<Case> cases{
        {true, 9662014.0f, std::numeric_limits<float>::max(), 0, 0,
         "время 9662014 из 3.4028235E38, 4831007 в секунду"},
        {true, 0.25f, 1000.0f, 0, 0, "время 0.25 из 1000, 0.125 в секунду"},
        {false, 0.0f, 0.0f, 23200000, 999999999, "заявок 23200000 из 1E9, 11600000 в секунду"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        HandClock clock;
        std::ostringstream err;
        CliRunWatch watch(err, true, std::nullopt, clock.Get());
        CQueuingSystem m;
        m.stopByTime = c.byTime ? 1 : 0;
        m.now = c.now;
        m.timeLimit = c.timeLimit;
        m.entered = c.entered;
        m.arrivalLimit = c.arrivalLimit;
        clock.now += 2s;
        watch.RunProgress(m);
        EXPECT_NE(err.str().find("%  " + c.shown + ", прошло 2 с"), std::string::npos) << err.str();
    }
}

TEST(RunWatch, WallTimeAndSignalsStopTheRun) {
    HandClock clock;
    std::ostringstream err;
    CliRunWatch watch(err, false, 2.0, clock.Get());
    CQueuingSystem m;
    ByCount(m);
    // One millisecond short of the limit the run goes on; reaching exactly 2 s is enough to stop
    // it.
    clock.now += 1999ms;
    EXPECT_FALSE(watch.RunProgress(m));
    EXPECT_FALSE(watch.TimedOut());
    clock.now += 1ms;
    EXPECT_TRUE(watch.RunProgress(m));
    EXPECT_TRUE(watch.TimedOut());

    CliRunWatch unbounded(err, false, std::nullopt, clock.Get());
    // Needed before raise: without a handler SIGTERM would end the test program.
    InstallStopSignals();
    std::raise(SIGTERM);
    EXPECT_EQ(StopSignal(), SIGTERM);
    EXPECT_TRUE(unbounded.RunProgress(m));
    EXPECT_FALSE(unbounded.TimedOut());
    // The signal stays noted until cleared, so without this the next look would stop the run
    // again.
    ClearStopSignal();
    EXPECT_FALSE(unbounded.RunProgress(m));

    // A closed terminal stops the run as SIGTERM does.
    std::raise(SIGHUP);
    EXPECT_EQ(StopSignal(), SIGHUP);
    EXPECT_EQ(StopCause(false), "по SIGHUP");
    EXPECT_TRUE(unbounded.RunProgress(m));
    ClearStopSignal();
}

// A run that ended for a reason of its own is told by that reason alone, whatever signal or
// wall time came too; an interrupted one by what interrupted it.
TEST(RunWatch, TheStopLineNamesOneCause) {
    CQueuingSystem m;
    m.AddRequestType("A");
    CGenerator* g = m.AddGenerator("G");
    g->intervalLaw = DLaw{lkDeterministic, 1.0f, 0.0f};
    // A batch of a million against a bound of 1000, so the first run ends by itself on the request
    // bound.
    g->batchLaw = DLaw{lkDeterministic, 1e6f, 0.0f};
    g->AddType(0);
    g->typeProbs[0] = 1.0f;
    CQueue* q = m.AddQueue("Q");
    m.AddLink(g->index, q->index);
    m.stopByTime = 1;
    m.timeLimit = 10.0f;
    m.requestLimit = 1000;
    m.Run();
    ASSERT_EQ(m.LastRunEnd(), rnMemoryLimit);
    InstallStopSignals();
    // Comes after the run has ended, so it must not appear in the line, nor must the wall time.
    std::raise(SIGTERM);
    for (const bool timedOut : {false, true}) {
        const std::string line = StopLine(m, timedOut);
        EXPECT_EQ(line.rfind("В модели одновременно больше 1000 заявок.", 0), 0u) << line;
        EXPECT_EQ(line.find("SIGTERM"), std::string::npos) << line;
        EXPECT_EQ(line.find("max-seconds"), std::string::npos) << line;
    }

    // With the bound back at its default and the time limit out of reach, the observer is what
    // ends the second run.
    m.requestLimit = kDefaultRequestLimit;
    m.timeLimit = 3.4e38f;
    StopAtOnce stop;
    m.runObserver = &stop;
    m.Run();
    ASSERT_EQ(m.LastRunEnd(), rnInterrupted);
    EXPECT_EQ(StopLine(m, false).rfind("по SIGTERM прогон прерван на модельном времени ", 0), 0u);
    ClearStopSignal();
    // With the signal cleared, the wall time is the cause left to name.
    EXPECT_EQ(StopLine(m, true).rfind("по истечении --max-seconds прогон прерван ", 0), 0u);
    // The model was declared before the observer and so is destroyed after it; it must not keep a
    // pointer to it.
    m.runObserver = nullptr;
}

} // namespace
