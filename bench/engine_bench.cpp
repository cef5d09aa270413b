// Requests per second through typical models; each iteration is one whole run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/speed_table.h"
#include "engine/queuing_system.h"

namespace {

constexpr uint32_t kRequests = 200000;

DLaw Expo(float rate) {
    return DLaw{lkExponential, rate, 0.0f};
}

// A model with one request type and the refusal dispose.
void Start(CQueuingSystem& m) {
    m.AddRequestType("Тип_заявки1");
    m.AddDispose("Сток отказов");
    m.SetRefusalDispose("Сток отказов");
    m.stopByTime = 0;
    m.arrivalLimit = kRequests;
}

CGenerator* AddSource(CQueuingSystem& m, float rate) {
    CGenerator* g = m.AddGenerator("Генератор1");
    g->intervalLaw = Expo(rate);
    g->AddType(0);
    g->typeProbs[0] = 1.0f;
    return g;
}

CChannel* AddServer(CQueuingSystem& m, const std::string& name, float rate) {
    CChannel* k = m.AddChannel(name);
    k->serviceLaws[0] = Expo(rate);
    return k;
}

void RunModel(benchmark::State& state, CQueuingSystem& m) {
    ResetRandomSource();
    m.Run(); // grows the queues to their peaks
    uint64_t requests = 0;
    for (auto _ : state) {
        m.Run();
        requests += m.entered;
        benchmark::DoNotOptimize(m.now);
    }
    state.SetItemsProcessed(int64_t(requests));
    state.counters["requests/s"] =
        benchmark::Counter(double(requests), benchmark::Counter::kIsRate);
}

// Generator -> queue -> one-device channel -> dispose, at load 0.8.
void BM_MM1(benchmark::State& state) {
    CQueuingSystem m;
    Start(m);
    CGenerator* g = AddSource(m, 0.8f);
    CQueue* q = m.AddQueue("Накопитель1");
    CChannel* k = AddServer(m, "Канал1", 1.0f);
    CDispose* d = m.AddDispose("Сток1");
    m.AddLink(g->index, q->index);
    m.AddLink(q->index, k->index);
    m.AddLink(k->index, d->index);
    RunModel(state, m);
}
BENCHMARK(BM_MM1)->Unit(benchmark::kMillisecond);

// Three queue/channel stages in a row.
void BM_Tandem3(benchmark::State& state) {
    CQueuingSystem m;
    Start(m);
    CQSObject* previous = AddSource(m, 0.8f);
    for (int stage = 1; stage <= 3; ++stage) {
        CQueue* q = m.AddQueue("Накопитель" + std::to_string(stage));
        CChannel* k = AddServer(m, "Канал" + std::to_string(stage), 1.0f);
        m.AddLink(previous->index, q->index);
        m.AddLink(q->index, k->index);
        previous = k;
    }
    CDispose* d = m.AddDispose("Сток1");
    m.AddLink(previous->index, d->index);
    RunModel(state, m);
}
BENCHMARK(BM_Tandem3)->Unit(benchmark::kMillisecond);

// A failing channel whose requests continue in a reserve channel; both take from one queue.
void BM_FailuresWithReserve(benchmark::State& state) {
    CQueuingSystem m;
    Start(m);
    CGenerator* g = AddSource(m, 0.8f);
    CQueue* q = m.AddQueue("Накопитель1");
    CChannel* k = AddServer(m, "Канал1", 1.0f);
    CChannel* r = AddServer(m, "Канал2", 1.0f);
    CDispose* d = m.AddDispose("Сток1");
    k->failuresOn = 1;
    k->workLaw = Expo(0.05f);
    k->repairLaw = Expo(0.5f);
    k->failureRule = frContinueInReserve;
    k->reserve = r->index;
    m.AddLink(g->index, q->index);
    m.AddLink(q->index, k->index);
    m.AddLink(q->index, r->index);
    m.AddLink(k->index, d->index);
    m.AddLink(r->index, d->index);
    RunModel(state, m);
}
BENCHMARK(BM_FailuresWithReserve)->Unit(benchmark::kMillisecond);

} // namespace

// Without arguments: the speed table, then every benchmark. `--table [ROUNDS]` prints only the
// table; Google Benchmark's own options (--benchmark_filter=...) run only the benchmarks.
int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--table") == 0) {
        PrintSpeedTable(argc >= 3 ? std::atoi(argv[2]) : 7);
        return 0;
    }
    if (argc == 1) {
        PrintSpeedTable(7);
        std::printf("\n");
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
