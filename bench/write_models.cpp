// Writes the benchmark's model shapes, the shapes it pairs with another simulator's and the rule
// models as model files, to compare the results of two builds of smo-run on them:
//     smo-bench-models FOLDER [ARRIVALS]
// ARRIVALS (default 20000) is the stop criterion of the shapes; the rule models keep their own.
// The objects are laid out in rows and columns, so the files open as schemes to look at.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_models.h"
#include "files/model_file.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "Использование: smo-bench-models ПАПКА [ЧИСЛО_ЗАЯВОК]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const uint32_t arrivals = argc >= 3 ? uint32_t(std::atol(argv[2])) : 20000u;
    int failed = 0;
    const auto write = [&](const BenchModel& item, bool shape) {
        CQueuingSystem model;
        item.build(model);
        LayOutObjects(model);
        model.name = item.name;
        if (shape)
            model.arrivalLimit = arrivals;
        const std::string path = folder + "/" + item.name + ".qsf";
        if (!SaveModelFile(path, model, nullptr)) {
            std::fprintf(stderr, "Невозможно открыть файл \"%s\" для записи.\n", path.c_str());
            ++failed;
        }
    };
    for (const BenchModel& item : ShapeModels())
        write(item, true);
    for (const BenchModel& item : PairModels())
        write(item, true);
    for (const BenchModel& item : RuleModels())
        write(item, false);
    return failed ? 3 : 0;
}
