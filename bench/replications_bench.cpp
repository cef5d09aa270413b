// smo-run --replications 64 on the M/M/1 example in 1, 2, 4, 8 and as many threads as there are
// cores: wall time per call, from reading the model to the printed summary. Streams of 2^25
// draws, so that 64 of them are distinct (a run of mm1 takes far fewer).
#include <sstream>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "cli/cli_run.h"

namespace {

void Replications64(benchmark::State& state) {
    const std::string path = std::string(SMO_EXAMPLES_DIR) + "/mm1.qsf";
    const std::vector<std::string> args{path,
                                        "--replications",
                                        "64",
                                        "--stream-length",
                                        "33554432",
                                        "--jobs",
                                        std::to_string(state.range(0))};
    for (auto _ : state) {
        std::ostringstream out;
        std::ostringstream err;
        if (RunCommandLine(args, out, err) != 0) {
            state.SkipWithError(err.str().c_str());
            return;
        }
        benchmark::DoNotOptimize(out.str());
    }
    state.counters["replications/s"] =
        benchmark::Counter(64.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

void JobCounts(benchmark::internal::Benchmark* bench) {
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    for (const int jobs : {1, 2, 4, 8}) {
        if (jobs < cores) {
            bench->Arg(jobs);
        }
    }
    bench->Arg(cores);
}

} // namespace

BENCHMARK(Replications64)
    ->Apply(JobCounts)
    ->ArgName("jobs")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
