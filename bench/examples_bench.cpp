// Single runs of the example models: requests created per second of run time.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "engine/queuing_system.h"
#include "files/model_file.h"

namespace {

// Loads the model once, outside the timed loop, so file reading does not count. The second model
// that the loader fills is not used here.
void ExampleRun(benchmark::State& state, const char* file) {
    const std::string path = std::string(SMO_EXAMPLES_DIR) + "/" + file;
    std::unique_ptr<CQueuingSystem> model;
    std::unique_ptr<CQueuingSystem> copy;
    // On failure the benchmark is marked as failed and returns before the loop, with model left
    // unused.
    if (LoadModelFile(path, model, copy) != LoadResult::Ok) {
        state.SkipWithError(("cannot read " + path).c_str());
        return;
    }
    // An example may have a factor experiment switched on; clearing it makes each iteration a
    // single run.
    model->factorRun = 0;
    double requests = 0;
    for (auto _ : state) {
        model->Run();
        requests += double(model->entered);
    }
    state.counters["requests/s"] = benchmark::Counter(requests, benchmark::Counter::kIsRate);
    // Taken from the last run, not averaged.
    state.counters["requests_per_run"] = double(model->entered);
}

} // namespace

// The middle argument only names the benchmark; the file is looked up in SMO_EXAMPLES_DIR.
BENCHMARK_CAPTURE(ExampleRun, mm1, "mm1.qsf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ExampleRun, mm3_limited_queue, "mm3_limited_queue.qsf")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ExampleRun, tandem, "tandem.qsf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ExampleRun, priorities, "priorities.qsf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ExampleRun, failures_reserve, "failures_reserve.qsf")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ExampleRun, factor_devices, "factor_devices.qsf")->Unit(benchmark::kMillisecond);
