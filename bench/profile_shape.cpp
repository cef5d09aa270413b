// Runs one model shape of the speed table a given number of times, for profilers that count
// instructions or cache misses (callgrind), where the benchmark's timing loops would only add
// noise:
//     valgrind --tool=callgrind build/bench/smo-bench-shape tandem_120 10
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_models.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: smo-bench-shape SHAPE [RUNS] [ARRIVALS]\n");
        return 2;
    }
    const std::string shape = argv[1];
    const int runs = argc > 2 ? std::atoi(argv[2]) : 10;
    const unsigned long arrivals = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 10000;
    std::vector<BenchModel> models = ShapeModels();
    for (BenchModel& model : PairModels())
        models.push_back(std::move(model));
    for (const BenchModel& model : models) {
        if (model.name != shape)
            continue;
        CQueuingSystem m;
        model.build(m);
        m.arrivalLimit = uint32_t(arrivals);
        m.Run(); // grows the queues, as the speed table's first run does
        double events = 0.0;
        for (int r = 0; r < runs; ++r) {
            m.Run();
            events += double(m.entered);
            for (uint8_t i = 0; i < m.ObjectCount(); ++i) {
                if (m.Object(i)->kind == okChannel)
                    events += double(m.Object(i)->inputCounts[0]);
            }
        }
        std::printf("%s: %d runs, %.0f events\n", shape.c_str(), runs, events);
        return 0;
    }
    std::fprintf(stderr, "smo-bench-shape: no shape %s\n", shape.c_str());
    return 2;
}
