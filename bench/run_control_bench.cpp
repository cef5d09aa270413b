// The cost of the run loop's checks: the same runs with them (Run, watched by an observer that
// never stops it, as the windows and smo-run do) and without (the bare loop of InitRun, Step and
// FinishRun), interleaved so that both see the same machine load. The counter "ratio" is the
// time with the checks over the time without.
#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/queuing_system.h"

namespace {

DLaw Expo(float rate) {
    return DLaw{lkExponential, rate, 0.0f};
}

class NeverStop final : public CRunObserver {
public:
    bool RunProgress(const CQueuingSystem&) override { return false; }
};

// The loop as it was before the checks: the stop criterion, then Step.
void BareRun(CQueuingSystem& m) {
    m.InitRun();
    while (!m.Stopped())
        m.Step();
    m.FinishRun();
}

double Seconds(void (*run)(CQueuingSystem&), CQueuingSystem& m) {
    ResetRandomSource(); // both variants process the very same events
    const auto start = std::chrono::steady_clock::now();
    run(m);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void WatchedRun(CQueuingSystem& m) {
    m.factorRun = 0;
    m.Run();
}

// M/M/1 at load 0.8 (generator -> queue -> channel -> dispose), 200000 requests a run.
void BM_RunControlCost(benchmark::State& state) {
    CQueuingSystem m;
    m.AddRequestType("Тип_заявки1");
    m.AddDispose("Сток отказов");
    m.SetRefusalDispose("Сток отказов");
    CGenerator* g = m.AddGenerator("Генератор1");
    g->intervalLaw = Expo(0.8f);
    g->AddType(0);
    g->typeProbs[0] = 1.0f;
    CQueue* q = m.AddQueue("Накопитель1");
    CChannel* k = m.AddChannel("Канал1");
    k->serviceLaws[0] = Expo(1.0f);
    CDispose* d = m.AddDispose("Сток1");
    m.AddLink(g->index, q->index);
    m.AddLink(q->index, k->index);
    m.AddLink(k->index, d->index);
    m.stopByTime = 0;
    m.arrivalLimit = 200000;
    NeverStop observer;
    m.runObserver = &observer;
    BareRun(m); // grows the queue to its peak

    double bare = 0.0;
    double watched = 0.0;
    uint64_t requests = 0;
    bool bareFirst = true;
    for (auto _ : state) {
        if (bareFirst) {
            bare += Seconds(BareRun, m);
            watched += Seconds(WatchedRun, m);
        } else {
            watched += Seconds(WatchedRun, m);
            bare += Seconds(BareRun, m);
        }
        bareFirst = !bareFirst;
        requests += m.entered;
        benchmark::DoNotOptimize(m.now);
    }
    const double perRun = double(requests) / 1e9;
    state.counters["bare_ns_per_request"] = bare / perRun;
    state.counters["checked_ns_per_request"] = watched / perRun;
    state.counters["ratio"] = watched / bare;
}
BENCHMARK(BM_RunControlCost)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace
