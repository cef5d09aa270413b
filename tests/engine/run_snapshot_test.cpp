/*
 * Checks the snapshots an observer can take of a queuing model while it runs: that they show the
 * right state, come at the interval asked for, and leave the run's results alone. A Recorder is
 * hung on the model's runObserver before Run. At each look it sets the check interval, fills a
 * RunSnapshot and keeps a copy, and at the end of the run it takes one more. The tests then
 * compare these copies with hand-traced states, with the model's own counters, or, through the
 * bytes of a saved model, with a run that nobody watched.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/run_snapshot.h"
#include "stream/model_stream.h"
#include "test_models.h"

namespace {

// Takes a snapshot at every look and keeps them all; asks for a look every `interval` events.
class Recorder : public CRunObserver {
public:
    explicit Recorder(uint32_t interval = 1) : interval_(interval) {}
    bool RunProgress(const CQueuingSystem& model) override {
        // The first look comes before the first event, so setting the interval here governs the
        // whole run. The cast is sound only because the tests' models are not const objects.
        const_cast<CQueuingSystem&>(model).SetCheckInterval(interval_);
        TakeRunSnapshot(model, last);
        looks.push_back(last);
        // An unset std::function tests false, so a recorder without a condition lets the run go
        // on; calling it unset would throw.
        return stopWhen && stopWhen(last);
    }
    void RunEnding(const CQueuingSystem& model) override {
        // Replaces last but adds nothing to looks, so looks.back() stays the last look made during
        // the run and can differ from the state at its end.
        TakeRunSnapshot(model, last);
        ++endings;
    }
    // Grows by a full copy at every look. With an interval of 1 that is one per event, so the
    // length of a watched run decides the memory used.
    std::vector<RunSnapshot> looks;
    RunSnapshot last;
    int endings = 0;
    std::function<bool(const RunSnapshot&)> stopWhen;

private:
    uint32_t interval_;
};

// G -> Q -> K -> D: an arrival at 0, 1, 2 ..., a service of 2.5 on one device.
class SlowLine : public TestModel {
public:
    SlowLine() {
        g = Generator("G", Det(1.0f));
        q = m.AddQueue("Q");
        // Service takes longer than the gap between arrivals, so the device never idles once it
        // has started. Whole numbers and halves are exact in a float, which lets the tests compare
        // times for equality.
        k = Channel("K", Det(2.5f));
        d = m.AddDispose("D");
        Link(g, q);
        Link(q, k);
        Link(k, d);
    }
    CGenerator* g;
    CQueue* q;
    CChannel* k;
    CDispose* d;
};

// The whole model with its results, as a model file holds it.
std::vector<uint8_t> Saved(CQueuingSystem& m) {
    std::vector<uint8_t> bytes;
    ModelWriter out(bytes);
    m.Save(out);
    return bytes;
}

} // namespace

// Looking after every event, the snapshots tell the state of the line event by event.
TEST(RunSnapshotTest, AStepAtATimeShowsEachEvent) {
    SlowLine t;
    t.StopByTime(100.0f);
    Recorder recorder(1);
    t.m.runObserver = &recorder;
    t.m.Run();
    // Row e is the state after e events. The first service lasts from 0 to 2.5, so the arrivals at
    // 1 and 2 wait; its end sends one of them into service, leaving 1 waiting and 1 gone, and sets
    // the next end at 5.
    struct Expected {
        float now;
        uint32_t waiting, longest, busy, made, left;
        // Index of the object whose event is due next, not of the one that has just acted.
        uint8_t next;
    };
    const uint8_t g = t.g->index;
    const uint8_t k = t.k->index;
    // The channel's end at 5 was listed before the arrival at 5, so it comes first.
    const Expected expected[] = {
        {0.0f, 0, 0, 0, 0, 0, g}, {0.0f, 0, 0, 1, 1, 0, g}, {1.0f, 1, 1, 1, 2, 0, g},
        {2.0f, 2, 2, 1, 3, 0, k}, {2.5f, 1, 2, 1, 3, 1, g}, {3.0f, 2, 2, 1, 4, 1, g},
        {4.0f, 3, 3, 1, 5, 1, k}, {5.0f, 2, 3, 1, 5, 2, g}, {5.0f, 3, 3, 1, 6, 2, g},
    };
    // An assertion that ends the test, because the loop below indexes looks by row.
    ASSERT_GT(recorder.looks.size(), std::size(expected));
    for (size_t e = 0; e < std::size(expected); ++e) {
        SCOPED_TRACE(e);
        const RunSnapshot& s = recorder.looks[e];
        EXPECT_TRUE(s.taken);
        EXPECT_EQ(s.events, e);
        EXPECT_EQ(s.now, expected[e].now);
        EXPECT_EQ(s.objects[t.q->index].count, expected[e].waiting);
        EXPECT_EQ(s.objects[t.q->index].most, expected[e].longest);
        EXPECT_EQ(s.objects[k].count, expected[e].busy);
        // For a channel this is its number of devices, not a peak: it is 1 even in the first row,
        // where nothing has been served yet.
        EXPECT_EQ(s.objects[k].most, 1u);
        EXPECT_EQ(s.DeviceBusy(k, 0), expected[e].busy == 1);
        EXPECT_EQ(s.objects[g].count, expected[e].made);
        EXPECT_EQ(s.objects[t.d->index].count, expected[e].left);
        // In the last row 6 made less 2 gone gives 4: the 3 waiting and the 1 in service.
        EXPECT_EQ(s.inSystem, expected[e].made - expected[e].left);
        EXPECT_EQ(s.next, expected[e].next);
    }
    // Busy from 0 on but for nothing: at 5 the one device has worked the whole time.
    EXPECT_EQ(recorder.looks[7].objects[k].utilisation, 1.0f);
    // The last snapshot is the run's end, whatever look came before it.
    EXPECT_EQ(recorder.endings, 1);
    EXPECT_EQ(recorder.last.now, t.m.now);
    EXPECT_EQ(recorder.last.events, t.m.EventsDone());
    EXPECT_EQ(recorder.last.objects[t.d->index].count, t.d->inputCounts[0]);
    EXPECT_EQ(recorder.last.objects[g].count, t.g->inputCounts[0]);
}

// The looks come every `interval` events, and the events are counted whatever the interval.
TEST(RunSnapshotTest, TheLooksComeAtTheAskedInterval) {
    for (const uint32_t interval : {1u, 7u, 100u, kCheckInterval}) {
        SCOPED_TRACE(interval);
        SlowLine t;
        t.StopByCount(3000);
        Recorder recorder(interval);
        t.m.runObserver = &recorder;
        t.m.Run();
        ASSERT_GE(recorder.looks.size(), 2u);
        // The first look comes before the first event.
        EXPECT_EQ(recorder.looks[0].events, 0u);
        for (size_t i = 1; i < recorder.looks.size(); ++i)
            EXPECT_EQ(recorder.looks[i].events - recorder.looks[i - 1].events, interval);
        EXPECT_EQ(recorder.last.events, t.m.EventsDone());
        // About 3000 arrivals take 3000 time units, in which a service of 2.5 ends some 1200
        // times, so roughly 4200 events are expected.
        EXPECT_GT(t.m.EventsDone(), 4000u);
        // At most one whole interval may follow the last look; a gap of exactly that size is
        // accepted, as when the run ends on the event at which a look falls due.
        EXPECT_LT(t.m.EventsDone() - recorder.looks.back().events, interval + 1);
    }
    // The interval is kept within its bounds.
    CQueuingSystem m;
    // Zero is raised to 1 and anything above kCheckInterval is cut to it, so an observer can't
    // push the looks further apart than that.
    m.SetCheckInterval(0);
    EXPECT_EQ(m.CheckInterval(), 1u);
    m.SetCheckInterval(kCheckInterval * 3);
    EXPECT_EQ(m.CheckInterval(), kCheckInterval);
}

// A failed channel is shown failed while its reserve serves what it was doing.
TEST(RunSnapshotTest, AFailedChannelAndItsBusyReserve) {
    TestModel t;
    CGenerator* g = t.Generator("G", Det(1.0f));
    CChannel* k = t.Channel("K", Det(10.0f));
    CChannel* r = t.Channel("R", Det(10.0f));
    CDispose* d = t.m.AddDispose("D");
    r->deviceCount = 2;
    k->failuresOn = 1;
    k->failureRule = frContinueInReserve;
    // K fails after 3 units of work, while a service begun at 0 would last until 10, so the
    // failure catches a request half served and falls before the time limit of 6.
    k->workLaw = Det(3.0f);
    k->repairLaw = Det(4.0f);
    t.Link(g, k);
    t.Link(k, d);
    t.Link(r, d);
    // No link leads into R. It gets work only as K's reserve, so its one busy device shows that
    // the request moved there.
    k->reserve = r->index;
    t.StopByTime(6.0f);
    Recorder recorder(1);
    // Stops at the first look that finds K failed.
    recorder.stopWhen = [&](const RunSnapshot& s) { return s.objects[k->index].failed; };
    t.m.runObserver = &recorder;
    t.m.Run();
    ASSERT_EQ(t.m.LastRunEnd(), rnInterrupted);
    const RunSnapshot& s = recorder.last;
    EXPECT_TRUE(s.objects[k->index].failed);
    EXPECT_EQ(s.objects[k->index].count, 0u);
    EXPECT_FALSE(s.objects[r->index].failed);
    EXPECT_EQ(s.objects[r->index].count, 1u);
    EXPECT_EQ(s.objects[r->index].most, 2u);
    // Either device of R may have taken the request; only the sum is fixed.
    EXPECT_EQ(int(s.DeviceBusy(r->index, 0)) + int(s.DeviceBusy(r->index, 1)), 1);
    // The busy flags of all channels share one array: one device of K and two of R.
    EXPECT_EQ(s.busy.size(), 3u);
}

struct WatchCase {
    const char* name;
    // Called once for the plain model and again for each watched one, so it must build the same
    // model every time.
    std::function<void(TestModel&)> build;
};

class WatchedRun : public ::testing::TestWithParam<WatchCase> {};

// Looking at a run, after every event or now and then, leaves its results as they are to the
// bit: the model saved with them is the same file.
TEST_P(WatchedRun, GivesTheResultsOfTheRunUnwatched) {
    TestModel plain(3);
    GetParam().build(plain);
    // Both runs must start from the same point of the random sequence. Without the reset the
    // second would draw on from where the first stopped, and its results would differ whether
    // watched or not.
    ResetRandomSource();
    plain.m.Run();
    ASSERT_EQ(plain.m.LastRunEnd(), rnCriterion);
    const std::vector<uint8_t> expected = Saved(plain.m);
    for (const uint32_t interval : {1u, 7u, kCheckInterval}) {
        SCOPED_TRACE(interval);
        TestModel watched(3);
        GetParam().build(watched);
        Recorder recorder(interval);
        watched.m.runObserver = &recorder;
        ResetRandomSource();
        watched.m.Run();
        EXPECT_EQ(watched.m.LastRunEnd(), rnCriterion);
        EXPECT_GT(recorder.looks.size(), 1u);
        // Byte equality also catches a change in the last bit of an average, such as a look could
        // cause by updating a running sum early. It needs Save to leave out the check interval,
        // which differs between these runs.
        EXPECT_EQ(Saved(watched.m), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Models, WatchedRun,
    ::testing::Values(WatchCase{"Tandem",
                                [](TestModel& t) {
                                    CGenerator* g = t.Generator("G", Expo(0.5f));
                                    CQueue* q1 = t.m.AddQueue("Q1");
                                    CChannel* k1 = t.Channel("K1", Expo(0.7f));
                                    CQueue* q2 = t.m.AddQueue("Q2");
                                    // The mean service of 1.75 against a mean gap of 2 between
                                    // arrivals loads this channel to about 0.88, so the second
                                    // queue is used without growing steadily.
                                    CChannel* k2 = t.Channel("K2", Uni(1.0f, 2.5f));
                                    CDispose* d = t.m.AddDispose("D");
                                    t.Link(g, q1);
                                    t.Link(q1, k1);
                                    t.Link(k1, q2);
                                    t.Link(q2, k2);
                                    t.Link(k2, d);
                                    t.m.warmupTime = 50.0f;
                                    t.StopByCount(5000);
                                }},
                      WatchCase{"FailuresAndReserve",
                                [](TestModel& t) {
                                    CGenerator* g = t.Generator("G", Expo(0.8f));
                                    CQueue* q = t.m.AddQueue("Q");
                                    CChannel* k = t.Channel("K", Expo(1.2f));
                                    CChannel* r = t.Channel("R", Expo(0.6f));
                                    CDispose* d = t.m.AddDispose("D");
                                    k->failuresOn = 1;
                                    k->failureRule = frRestartInReserve;
                                    // The law takes a rate, so K works 200 units on average; with
                                    // repairs averaging 20, the 20000 units of the run leave room
                                    // for some 90 failures.
                                    k->workLaw = Expo(0.005f);
                                    k->repairLaw = Uni(10.0f, 30.0f);
                                    k->reserve = r->index;
                                    t.Link(g, q);
                                    t.Link(q, k);
                                    t.Link(k, d);
                                    t.Link(r, d);
                                    t.StopByTime(20000.0f);
                                }},
                      WatchCase{"TypesPrioritiesDeadlinesBatches",
                                [](TestModel& t) {
                                    CGenerator* g = t.Generator("G", Expo(0.3f));
                                    g->AddType(1);
                                    g->AddType(2);
                                    g->typeProbs = {0.2f, 0.5f, 0.3f};
                                    // A batch size is rounded to a whole number, so this range
                                    // gives 1, 2 or 3 requests with equal chance.
                                    g->batchLaw = Uni(0.5f, 3.5f);
                                    CQueue* q = t.m.AddQueue("Q");
                                    q->usePriority = 1;
                                    q->waitLimitRule = wlRandom;
                                    // One law for each of the three request types, in the order of
                                    // typeProbs: mean limits of 5 and 10, then exactly 4.
                                    q->waitLimitLaws = {Expo(0.2f), Expo(0.1f), Det(4.0f)};
                                    t.m.RequestType(0)->priority = 2;
                                    t.m.RequestType(2)->priority = 1;
                                    CChannel* k = t.Channel("K", Expo(0.5f));
                                    k->deviceCount = 3;
                                    CDispose* d = t.m.AddDispose("D");
                                    t.Link(g, q);
                                    t.Link(q, k);
                                    t.Link(k, d);
                                    t.StopByCount(8000);
                                }}),
    [](const auto& info) { return std::string(info.param.name); });
