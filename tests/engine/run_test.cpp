/*
 * Runs small queueing models built in code and compares the statistics they leave with values
 * worked out by hand, with a second run or with a copy of the model. A test builds and links
 * objects, sets a stop criterion, runs, then reads results from the objects or through numbered
 * indicators. Per-type result vectors hold the total over all types in slot 0 and type n in slot n
 * + 1. Tests with random laws reset the random source right before the run, so their draws repeat.
 * One test steps through its run by hand to inspect the model between events.
 */
#include <gtest/gtest.h>

#include "engine/object_calls.h"
#include "stream/model_stream.h"
#include "test_models.h"

namespace {

// G -> Q -> K -> D with deterministic laws.
class LineModel : public TestModel {
public:
    // Objects must exist before Link, which reads their indexes. The base constructor has already
    // added type A and the refusal dispose, and Generator gives G that one type with probability
    // 1.
    LineModel(float interval, float service) {
        g = Generator("G", Det(interval));
        q = m.AddQueue("Q");
        k = Channel("K", Det(service));
        d = m.AddDispose("D");
        Link(g, q);
        Link(q, k);
        Link(k, d);
    }
    // These point at objects held in m. Tests set limits and laws through them before Run, read
    // results through them afterwards, and use their index to find the counterpart in a copied
    // model.
    CGenerator* g;
    CQueue* q;
    CChannel* k;
    CDispose* d;
};

// The run stops once entered exceeds the limit, and a batch is never split. Batches of 3 at 0, 1,
// 2 and 3 bring the count to 3, 6, 9 and 12; 9 is not above 10, so the run ends at 3 with 12.
TEST(StopTest, ByCountEndsAfterTheEventThatPassedTheLimit) {
    TestModel t;
    CGenerator* g = t.Generator("G", Det(1.0f));
    g->batchLaw = Det(3.0f);
    t.Link(g, t.refusal);
    t.StopByCount(10);
    EXPECT_EQ(t.m.Run(), 0);
    EXPECT_EQ(t.m.entered, 12u);
    EXPECT_FLOAT_EQ(t.m.now, 3.0f);
    EXPECT_EQ(t.m.resultsPresent, 1);
    EXPECT_EQ(g->inputCounts, (std::vector<uint32_t>{12, 12}));

    // Rerunning the same model must start from zero counters and a zero clock. With a limit of 0
    // the first batch already exceeds it, which gives 3 at time 0 rather than 15.
    t.StopByCount(0);
    t.m.Run();
    EXPECT_EQ(t.m.entered, 3u);
    EXPECT_FLOAT_EQ(t.m.now, 0.0f);
}

TEST(StopTest, ByTimeProcessesTheFirstEventBeyondTheLimit) {
    TestModel t;
    CGenerator* g = t.Generator("G", Det(1.0f));
    t.Link(g, t.refusal);
    // The event at 0 is not beyond a limit of 0, so the run goes on to the arrival at 1, handles
    // it and only then stops. That makes two requests.
    t.StopByTime(0.0f);
    t.m.Run();
    EXPECT_FLOAT_EQ(t.m.now, 1.0f);
    EXPECT_EQ(t.m.entered, 2u);
}

TEST(StopTest, WithoutAGeneratorMixTheRunEndsAtOnce) {
    TestModel t;
    // Added directly, not through the Generator helper, so no request type is assigned and the
    // generator has nothing to produce.
    CGenerator* g = t.m.AddGenerator("G");
    t.Link(g, t.refusal);
    // A leftover clock value shows that Run resets the time even when no event takes place.
    t.m.now = 5.0f;
    EXPECT_EQ(t.m.Run(), 0);
    EXPECT_EQ(t.m.now, 0.0f);
    EXPECT_EQ(t.m.entered, 0u);
    EXPECT_EQ(t.m.avgInSystem, 0.0f);
    EXPECT_EQ(t.refusal->inputCounts[0], 0u);
}

TEST(StopTest, AZeroIntervalGeneratorCannotHangARun) {
    TestModel t;
    CGenerator* g = t.Generator("G", Det(0.0f));
    g->batchLaw = Det(0.0f); // no requests either: a run by count would not end
    t.Link(g, t.refusal);
    // The clock never leaves 0, so the time limit cannot be reached either. The run has to notice
    // the lack of progress itself and report rnStalled instead of rnCriterion.
    t.StopByTime(10.0f);
    t.m.Run();
    EXPECT_EQ(t.m.LastRunEnd(), rnStalled);
    EXPECT_EQ(t.m.now, 0.0f);
    // The same model then gets usable laws: a stalled run must leave nothing behind that ends the
    // next one early.
    t.StopByCount(10);
    g->intervalLaw = Det(1.0f);
    g->batchLaw = Det(1.0f);
    t.m.Run();
    EXPECT_EQ(t.m.LastRunEnd(), rnCriterion);
    EXPECT_EQ(t.m.entered, 11u);
}

// Arrivals every 2, service 1: never a wait.
TEST(RunTest, DeterministicLineWithoutWaiting) {
    LineModel t(2.0f, 1.0f);
    t.StopByCount(4);
    t.m.Run();
    EXPECT_FLOAT_EQ(t.m.now, 8.0f);
    EXPECT_EQ(t.k->inputCounts[0], 5u);
    // Five services start, at 0, 2, 4, 6 and 8. The device idles 0 before the first and 1 before
    // each of the others, so the average is 4 / 5.
    EXPECT_FLOAT_EQ(t.k->avgIdle, 0.8f);
    EXPECT_FLOAT_EQ(t.k->maxIdle, 1.0f);
    // The service begun at 8 counts as a start but has lasted 0 when the run ends: four finished
    // services of 1 over five starts give 0.8. The minimum stays 1, so the unfinished one does not
    // enter it.
    EXPECT_FLOAT_EQ(t.k->avgService, 0.8f);
    EXPECT_FLOAT_EQ(t.k->utilisation, 0.5f);
    EXPECT_FLOAT_EQ(t.k->minService, 1.0f);
    EXPECT_EQ(t.q->zeroWaitCount[0], 5u);
    EXPECT_EQ(t.q->avgLength[0], 0.0f);
    // Requests that pass straight through go into zeroWaitCount and not into the minimum, which
    // therefore keeps its "nothing recorded" value.
    EXPECT_EQ(t.q->minWaitTime[0], kNoMinimum);
    EXPECT_EQ(t.d->inputCounts[0], 4u);
    EXPECT_FLOAT_EQ(t.d->lifeTime[0], 1.0f);
    EXPECT_FLOAT_EQ(t.m.avgInSystem, 0.5f);
    EXPECT_EQ(t.m.maxInSystem, 1u);
    EXPECT_FLOAT_EQ(t.m.FloatIndicator(23, 255, 255), 0.5f);
}

// Arrivals every 1, service 2: the queue grows; worked out event by event.
// One waiting place in front of a service of 3 with arrivals every 1: the arrivals at 2, 4 and 5
// find the place taken and go to the refusal dispose with a lifetime of 0.
TEST(RunTest, AFullQueueSendsArrivalsToTheRefusalDispose) {
    LineModel t(1.0f, 3.0f);
    t.q->lengthLimit = 1;
    t.StopByCount(5);
    t.m.Run();
    EXPECT_EQ(t.refusal->inputCounts[0], 3u);
    EXPECT_EQ(t.refusal->maxLifeTime[0], 0.0f);
    // The queue takes the arrivals at 0, 1 and 3. The first goes straight to the device; the
    // service ending at 3 frees the waiting place for the third.
    EXPECT_EQ(t.q->inputCounts[0], 3u);
    EXPECT_EQ(t.q->zeroWaitCount[0], 1u);
    EXPECT_EQ(t.q->maxLength[0], 1u);
    EXPECT_EQ(t.d->inputCounts[0], 1u);
    // Indicator 24 counts the requests leaving through both disposes, 1 served and 3 refused,
    // while indicator 23 below takes only the served one: 1 / 5 = 0.2.
    EXPECT_EQ(t.m.IntIndicator(24, 255, 255), 4u);
    EXPECT_FLOAT_EQ(t.m.FloatIndicator(23, 255, 255), 0.2f);
}

// Services run over [0, 2] and [2, 4], and a third starts at 4. The requests from 0, 1 and 2 thus
// wait 0, 1 and 2, and those from 3, 4 and 5 are still queued at the end.
TEST(RunTest, DeterministicLineWithWaiting) {
    LineModel t(1.0f, 2.0f);
    t.StopByCount(5);
    t.m.Run();
    EXPECT_FLOAT_EQ(t.m.now, 5.0f);
    const CQueue& q = *t.q;
    EXPECT_EQ(q.inputCounts[0], 6u);
    EXPECT_EQ(q.zeroWaitCount[0], 1u);
    // Only finished waits enter the sums: 1 + 2 = 3. Over the 5 time units that gives an average
    // length of 0.6, and over the 6 requests that entered the queue an average wait of 0.5.
    EXPECT_FLOAT_EQ(q.avgLength[0], 0.6f);
    EXPECT_FLOAT_EQ(q.waitTime[0], 0.5f);
    EXPECT_FLOAT_EQ(q.minWaitTime[0], 1.0f);
    EXPECT_FLOAT_EQ(q.maxWaitTime[0], 2.0f);
    EXPECT_EQ(q.maxLength[0], 3u);
    EXPECT_EQ(q.inQueue[0], 3u);
    EXPECT_FLOAT_EQ(t.m.FloatIndicator(15, q.index, 255), 0.6f);
    EXPECT_EQ(t.k->inputCounts[0], 3u);
    // The third service is cut off at 5 after 1 time unit, so the busy time is 2 + 2 + 1 over
    // three starts.
    EXPECT_FLOAT_EQ(t.k->avgService, 5.0f / 3.0f);
    EXPECT_EQ(t.k->avgIdle, 0.0f);
    EXPECT_FLOAT_EQ(t.k->utilisation, 1.0f);
    EXPECT_FLOAT_EQ(t.d->lifeTime[0], 2.5f);
    EXPECT_FLOAT_EQ(t.d->minLifeTime[1], 2.0f);
    EXPECT_FLOAT_EQ(t.d->maxLifeTime[1], 3.0f);
    const CRequestType& a = *t.m.RequestType(0);
    EXPECT_EQ(a.entered, 6u);
    // One request is present over [0, 1], two over [1, 3] and three over [3, 5]: (1 + 4 + 6) / 5 =
    // 2.2. The arrival at 5 raises the maximum to 4 but adds no time.
    EXPECT_FLOAT_EQ(a.avgInSystem, 2.2f);
    EXPECT_EQ(a.maxInSystem, 4u);
    EXPECT_EQ(t.m.maxInSystem, 4u);
}

TEST(RunTest, ExperimentCopyKeepsTheResultsButNotTheExperimentSettings) {
    LineModel t(1.0f, 2.0f);
    // The description, a response and a factor are set to non-default values so that their absence
    // from the copy can be seen.
    t.m.description = "comment";
    t.m.AddResponse(255, 255, 25);
    t.m.factor.object = 2;
    t.StopByCount(5);
    t.m.Run();
    CQueuingSystem copy;
    copy.Copy(t.m, true);
    EXPECT_EQ(copy.now, t.m.now);
    EXPECT_EQ(copy.entered, t.m.entered);
    EXPECT_EQ(copy.maxInSystem, t.m.maxInSystem);
    EXPECT_EQ(copy.description, "");
    EXPECT_EQ(copy.ResponseCount(), 0u);
    EXPECT_EQ(copy.factor.object, kNone);
    EXPECT_EQ(copy.ObjectCount(), t.m.ObjectCount());
    ASSERT_NE(copy.RefusalDispose(), nullptr);
    EXPECT_EQ(copy.RefusalDispose()->name, "Сток отказов");
    // Copied objects must point back to their new model; a pointer carried over would tie them to
    // the source.
    EXPECT_EQ(copy.RefusalDispose()->model, &copy);
    for (uint8_t i = 0; i < copy.ObjectCount(); ++i)
        EXPECT_EQ(copy.Object(i)->inputCounts, t.m.Object(i)->inputCounts);
    // The cast relies on the copy keeping each object at its source index, and so with the same
    // kind.
    const auto& q = static_cast<const CQueue&>(*copy.Object(t.q->index));
    EXPECT_EQ(q.waitTime, t.q->waitTime);
    EXPECT_EQ(copy.FloatIndicator(26, 255, 255), t.m.FloatIndicator(26, 255, 255));

    CQueuingSystem bare;
    bare.Copy(t.m, false);
    // Without results the vectors are empty, not filled with zeros, so they must not be indexed
    // before a run.
    EXPECT_TRUE(bare.Object(t.q->index)->inputCounts.empty());
    EXPECT_TRUE(static_cast<const CQueue&>(*bare.Object(t.q->index)).waitTime.empty());
    // The copy runs on its own.
    bare.Run();
    // Six requests again: the limit of 5 and the laws came across even though the results did not.
    EXPECT_EQ(bare.entered, 6u);
}

void ExpectSameHistogram(const CFDistribution* copy, const CFDistribution* source) {
    // Both must be null or both non-null. ASSERT_EQ leaves only this helper, not the calling test,
    // but that is enough to keep the dereferences below from meeting a null.
    ASSERT_EQ(copy == nullptr, source == nullptr);
    if (source == nullptr)
        return;
    // Equal contents are not enough: a shared histogram would be changed by a later run of either
    // model.
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->intervals, source->intervals);
    EXPECT_EQ(copy->lower, source->lower);
    EXPECT_EQ(copy->upper, source->upper);
    EXPECT_EQ(copy->width, source->width);
    EXPECT_EQ(copy->valueCount, source->valueCount);
    EXPECT_EQ(copy->counts, source->counts);
}

// The same comparison for integer histograms, which keep weights where the float ones keep counts.
// The pointer type picks the overload.
void ExpectSameHistogram(const CIDistribution* copy, const CIDistribution* source) {
    ASSERT_EQ(copy == nullptr, source == nullptr);
    if (source == nullptr)
        return;
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->intervals, source->intervals);
    EXPECT_EQ(copy->lower, source->lower);
    EXPECT_EQ(copy->upper, source->upper);
    EXPECT_EQ(copy->width, source->width);
    EXPECT_EQ(copy->valueCount, source->valueCount);
    EXPECT_EQ(copy->weights, source->weights);
}

// Comparing saved bytes covers whatever Save writes, so a field added to the saved form is
// compared without being listed here.
std::vector<uint8_t> SavedBytes(CQSObject& object) {
    std::vector<uint8_t> bytes;
    ModelWriter out(bytes);
    object.Save(out);
    return bytes;
}

TEST(RunTest, ExperimentCopyHoldsEveryHistogramOfTheSource) {
    // Every histogram collected, each with its own bounds so that a mix-up shows.
    LineModel t(1.0f, 2.0f);
    // The second type comes first because the code below fills one service law per type and
    // histogram slots up to index 2.
    t.m.AddRequestType("B");
    t.g->intervalLaw = Expo(0.6f);
    t.g->AddType(1);
    t.g->typeProbs = {0.5f, 0.5f};
    t.k->serviceLaws = {Expo(1.0f), Uni(0.5f, 1.5f)};
    t.k->failuresOn = 1;
    t.k->workLaw = Expo(0.05f);
    t.k->repairLaw = Uni(1.0f, 3.0f);
    t.k->failureRule = frWaitForRepair;
    t.k->collectIdleHistogram = t.k->collectServiceHistogram = 1;
    t.k->idleHistogram.upper = 4.0f;
    t.k->serviceHistogram.upper = 3.0f;
    // Slot 0 is for all requests together, 1 for type A and 2 for type B. The bounds grow with e,
    // for example 5, 6 and 7 for the waits, so swapped slots would differ.
    for (size_t e = 0; e < 3; ++e) {
        t.q->waitHistOn[e] = t.q->lengthHistOn[e] = t.d->lifeHistOn[e] = 1;
        t.q->waitHist[e] = std::make_unique<CFDistribution>();
        t.q->waitHist[e]->upper = float(5 + e);
        t.q->lengthHist[e] = std::make_unique<CIDistribution>();
        t.q->lengthHist[e]->upper = int32_t(6 + e);
        t.d->lifeHist[e] = std::make_unique<CFDistribution>();
        t.d->lifeHist[e]->upper = float(10 + e);
    }
    t.m.collectCountHistogram = 1;
    t.m.countHistogram.upper = 9;
    for (uint8_t type = 0; type < 2; ++type) {
        t.m.RequestType(type)->collectCountHistogram = 1;
        t.m.RequestType(type)->countHistogram.upper = 7 + type;
    }
    t.StopByCount(2000);
    ResetRandomSource();
    t.m.Run();
    // Two empty histograms would compare equal and prove nothing, so the run must have filled some
    // first.
    ASSERT_GT(t.k->idleHistogram.valueCount, 0u);
    ASSERT_GT(t.k->serviceHistogram.valueCount, 0u);
    ASSERT_GT(t.q->waitHist[2]->valueCount, 0u);

    CQueuingSystem copy;
    copy.Copy(t.m, true);
    ASSERT_EQ(copy.ObjectCount(), t.m.ObjectCount());
    for (uint8_t i = 0; i < copy.ObjectCount(); ++i) {
        SCOPED_TRACE(t.m.Object(i)->name);
        // Everything a model file keeps of the object, results included.
        EXPECT_EQ(SavedBytes(*copy.Object(i)), SavedBytes(*t.m.Object(i)));
    }
    const auto& k = static_cast<const CChannel&>(*copy.Object(t.k->index));
    ExpectSameHistogram(&k.idleHistogram, &t.k->idleHistogram);
    ExpectSameHistogram(&k.serviceHistogram, &t.k->serviceHistogram);
    EXPECT_EQ(k.utilisation, t.k->utilisation);
    EXPECT_EQ(k.avgIdle, t.k->avgIdle);
    EXPECT_EQ(k.maxIdle, t.k->maxIdle);
    EXPECT_EQ(k.avgService, t.k->avgService);
    EXPECT_EQ(k.minService, t.k->minService);
    EXPECT_EQ(k.maxService, t.k->maxService);
    const auto& q = static_cast<const CQueue&>(*copy.Object(t.q->index));
    const auto& d = static_cast<const CDispose&>(*copy.Object(t.d->index));
    for (size_t e = 0; e < 3; ++e) {
        SCOPED_TRACE(e);
        ExpectSameHistogram(q.waitHist[e].get(), t.q->waitHist[e].get());
        ExpectSameHistogram(q.lengthHist[e].get(), t.q->lengthHist[e].get());
        ExpectSameHistogram(d.lifeHist[e].get(), t.d->lifeHist[e].get());
    }
    EXPECT_EQ(q.lengthHistOn, t.q->lengthHistOn);
    EXPECT_EQ(q.waitHistOn, t.q->waitHistOn);
    EXPECT_EQ(d.lifeHistOn, t.d->lifeHistOn);
    ASSERT_EQ(copy.RequestTypeCount(), 2);
    for (uint8_t type = 0; type < 2; ++type) {
        const CRequestType& a = *copy.RequestType(type);
        const CRequestType& b = *t.m.RequestType(type);
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.entered, b.entered);
        EXPECT_EQ(a.avgInSystem, b.avgInSystem);
        EXPECT_EQ(a.maxInSystem, b.maxInSystem);
        // Compared with 1 rather than with the source, since the flag was switched on above and
        // must still be on.
        EXPECT_EQ(a.collectCountHistogram, 1);
        ExpectSameHistogram(&a.countHistogram, &b.countHistogram);
    }
    EXPECT_EQ(copy.collectCountHistogram, 1);
    ExpectSameHistogram(&copy.countHistogram, &t.m.countHistogram);
    EXPECT_EQ(copy.avgInSystem, t.m.avgInSystem);
    EXPECT_EQ(copy.maxInSystem, t.m.maxInSystem);
}

TEST(RunTest, RefusedRequestsWithoutARefusalDisposeJustLeave) {
    TestModel t;
    // The name has to match the dispose that TestModel adds. After this the test no longer uses
    // t.refusal.
    t.m.DeleteObject("Сток отказов");
    CGenerator* g = t.Generator("G", Det(1.0f));
    (void)g; // no receivers: every request is refused
    t.StopByCount(9);
    t.m.Run();
    EXPECT_EQ(t.m.entered, 10u);
    EXPECT_EQ(t.m.RequestType(0)->entered, 10u);
    // A refused request still counts as present at the moment it arrives, and it is gone before
    // the next one comes.
    EXPECT_EQ(t.m.maxInSystem, 1u);
}

} // namespace

// Routing in order over many receivers passes over the channels it knows to be full; at every
// event of a run its choice must be the first receiver that can take the request, asked one by
// one: channels with one and two devices, one taking only type A, one without devices, one that
// fails and stands in through its reserve, and a dispose at the end.
TEST(RunTest, InOrderRoutingChoosesTheFirstReceiverThatCanTakeTheRequest) {
    TestModel t(2);
    // The Generator helper would give one type with probability 1; this generator needs both types
    // in equal shares.
    CGenerator* g = t.m.AddGenerator("G");
    g->intervalLaw = Expo(3.0f);
    g->AddType(0);
    g->AddType(1);
    g->typeProbs = {0.5f, 0.5f};
    CChannel* two = t.Channel("Two", Expo(0.8f));
    two->deviceCount = 2;
    CChannel* onlyA = t.Channel("OnlyA", Uni(0.2f, 1.0f));
    onlyA->accepted[1] = 0;
    CChannel* none = t.Channel("None", Det(1.0f));
    none->deviceCount = 0;
    CChannel* failing = t.Channel("Failing", Expo(1.0f));
    CChannel* reserve = t.Channel("Reserve", Det(0.7f));
    failing->failuresOn = 1;
    failing->workLaw = Expo(0.5f);
    failing->repairLaw = Expo(1.0f);
    failing->failureRule = frContinueInReserve;
    failing->reserve = reserve->index;
    CDispose* d = t.m.AddDispose("D");
    // The order of this list is the order of the links from G. The reserve is left out here and
    // added only after those links, so it can get requests only by standing in for the failing
    // channel.
    std::vector<CChannel*> channels{two, onlyA, none, failing};
    for (int i = 0; i < 5; ++i)
        channels.push_back(t.Channel("One" + std::to_string(i), Uni(0.5f, 3.0f)));
    for (CChannel* k : channels)
        t.Link(g, k);
    t.Link(g, d);
    channels.push_back(reserve);
    for (CChannel* k : channels)
        t.Link(k, d);
    // G has ten receivers: the four channels listed, One0 to One4 and the dispose.
    ASSERT_GE(g->receiverCount, 8);
    t.StopByCount(20000);
    ResetRandomSource();
    // InitRun, Step until Stopped, then FinishRun take the place of Run, which would give no
    // chance to look between events.
    t.m.InitRun();
    long checked = 0;
    while (!t.m.Stopped()) {
        for (uint8_t type = 0; type < 2; ++type) {
            // kNone means that no receiver has been found yet, and it also keeps the loop going,
            // so the first receiver that accepts ends the search.
            uint8_t expected = kNone;
            for (uint8_t i = 0; i < g->receiverCount && expected == kNone; ++i) {
                if (ObjectCanAccept(*t.m.Object(g->receivers[i]), type))
                    expected = g->receivers[i];
            }
            // Both types are tried before every step, whichever comes next, so states that a type
            // seldom meets on arrival are checked too.
            ASSERT_EQ(g->SelectReceiver(type), expected) << "type " << int(type);
            ++checked;
        }
        t.m.Step();
    }
    t.m.FinishRun();
    // More than 20000 arrivals at two checks each already exceed 40000; service ends and failures
    // only add to that.
    EXPECT_GT(checked, 40000);
    EXPECT_GT(two->inputCounts[0], 0u);
    EXPECT_GT(onlyA->inputCounts[0], 0u);
    // Requests in the reserve prove that the failing channel did break down and hand over work
    // during the run.
    EXPECT_GT(reserve->inputCounts[0], 0u);
}

TEST(WarmupTest, StatisticsStartAfreshAndTheStopStays) {
    // Arrivals at 0, 1, ..., 5 (the stop after the sixth), services of 2 one after the other:
    // request 0 is served over [0, 2], request 1 over [2, 4], request 2 from 4 on.
    LineModel plain(1.0f, 2.0f);
    plain.StopByCount(5);
    plain.m.Run();
    LineModel t(1.0f, 2.0f);
    t.StopByCount(5);
    t.m.warmupTime = 2.5f;
    t.m.Run();
    EXPECT_TRUE(t.m.WarmupReached());
    EXPECT_FALSE(plain.m.WarmupReached());
    EXPECT_EQ(t.m.StatisticsStart(), 2.5f);
    EXPECT_EQ(t.m.now, plain.m.now); // the stop criterion counts from the start
    EXPECT_FLOAT_EQ(t.m.now, 5.0f);

    // Counts: the arrivals at 3, 4 and 5.
    EXPECT_EQ(t.m.IntIndicator(0, kNone, kNone), 3u);
    EXPECT_EQ(t.m.RequestType(0)->entered, 3u);
    EXPECT_EQ(t.g->inputCounts[0], 3u);
    const CQueue& q = *t.q;
    EXPECT_EQ(q.inputCounts[0], 3u);
    EXPECT_EQ(q.zeroWaitCount[0], 0u);
    // The one request that left the queue after 2.5 waited 2 (from 2 to 4), counted whole; the
    // average length is the waits over the 2.5 time units since.
    EXPECT_FLOAT_EQ(q.minWaitTime[0], 2.0f);
    EXPECT_FLOAT_EQ(q.maxWaitTime[0], 2.0f);
    // The wait of 2 belongs to the request that came at 2, before the restart, while the divisor
    // is the three arrivals after it.
    EXPECT_FLOAT_EQ(q.waitTime[0], 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(q.avgLength[0], 2.0f / 2.5f);
    EXPECT_EQ(q.maxLength[0], 3u); // one waiting at 2.5, two from 3 on, three at 5
    // The channel started one service after 2.5 and was busy all the 2.5 time units since.
    EXPECT_EQ(t.k->inputCounts[0], 1u);
    // The 1.5 left of the service over [2, 4] and the 1 of the service from 4 make 2.5, divided by
    // the single start since the restart.
    EXPECT_FLOAT_EQ(t.k->avgService, 2.5f);
    EXPECT_EQ(t.k->avgIdle, 0.0f);
    EXPECT_FLOAT_EQ(t.k->utilisation, 1.0f);
    // Request 1 left at 4 after a life of 3; request 0 left before the restart.
    EXPECT_EQ(t.d->inputCounts[0], 1u);
    EXPECT_FLOAT_EQ(t.d->lifeTime[0], 3.0f);
    EXPECT_FLOAT_EQ(t.d->minLifeTime[1], 3.0f);
    // In the system over (2.5, 5]: 2 until 3, then 3 (at 4 one leaves and one comes), 4 at 5.
    const CRequestType& a = *t.m.RequestType(0);
    EXPECT_FLOAT_EQ(a.avgInSystem, (0.5f * 2 + 1.0f * 3 + 1.0f * 3) / 2.5f);
    EXPECT_EQ(a.maxInSystem, 4u);
    EXPECT_EQ(t.m.maxInSystem, 4u);
    // Throughput: the one that left over the time since the restart.
    EXPECT_FLOAT_EQ(t.m.FloatIndicator(23, kNone, kNone), 1.0f / 2.5f);
}

TEST(WarmupTest, ARunEndingBeforeTheWarmupKeepsItsWholeStatistics) {
    LineModel plain(1.0f, 2.0f);
    plain.StopByCount(5);
    plain.m.Run();
    LineModel t(1.0f, 2.0f);
    t.StopByCount(5);
    t.m.warmupTime = 50.0f;
    t.m.Run();
    EXPECT_FALSE(t.m.WarmupReached());
    EXPECT_EQ(t.m.StatisticsStart(), 0.0f);
    // Exact equality is meant: a warm-up that is never reached must leave the calculation the same
    // as in a run without one.
    EXPECT_EQ(t.q->avgLength, plain.q->avgLength);
    EXPECT_EQ(t.k->utilisation, plain.k->utilisation);
    EXPECT_EQ(t.m.RequestType(0)->avgInSystem, plain.m.RequestType(0)->avgInSystem);
    EXPECT_EQ(t.m.IntIndicator(0, kNone, kNone), 6u);
}
