// libFuzzer target over the model-file reader. A file that reads must also save, read back to
// the same bytes, answer every indicator and survive a short run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/queuing_system.h"
#include "files/model_file.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void BoundedRun(CQueuingSystem& model) {
    model.InitRun();
    for (int step = 0; step < 2000 && !model.Stopped(); ++step) {
        model.Step();
    }
    model.FinishRun();
}

void Exercise(CQueuingSystem& model) {
    for (int indicator = 0; indicator <= 28; ++indicator) {
        for (int object = 0; object <= model.objectCount; ++object) {
            for (int type = 0; type <= model.requestTypeCount; ++type) {
                const auto o = static_cast<uint8_t>(object == model.objectCount ? 255 : object);
                const auto t = static_cast<uint8_t>(type == model.requestTypeCount ? 255 : type);
                const auto c = static_cast<uint8_t>(indicator);
                (void)model.FloatIndicator(c, o, t);
                (void)model.HistogramIndicator(c, o, t);
            }
        }
    }
    // A bounded run: at most 2000 events of at most a few requests each, since the file's own
    // limits and batch laws may ask for as long a run as the user likes.
    for (const auto& object : model.objects) {
        if (object->kind == okGenerator) {
            DLaw& batch = static_cast<CGenerator&>(*object).batchLaw;
            if (batch.kind > lkUniform || !(batch.p1 <= 8.0f) || !(batch.p2 <= 8.0f)) {
                batch = DLaw{};
            }
        }
    }
    ResetRandomSource();
    BoundedRun(model);
    // The first levels of the one-factor experiment, as Run would carry them out.
    if (model.CheckFactor() == 0 && model.PrepareFactor() == 0) {
        for (uint8_t level = 0; level < model.factor.levels && level < 3; ++level) {
            model.SetLevel(level);
            BoundedRun(model);
        }
        model.RestoreFactor();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<CQueuingSystem> model;
    std::unique_ptr<CQueuingSystem> copy;
    if (ReadModelBytes(data, size, model, copy) != LoadResult::Ok) {
        Check(model == nullptr && copy == nullptr);
        return 0;
    }
    const std::vector<uint8_t> saved = WriteModelBytes(*model, copy.get());
    std::unique_ptr<CQueuingSystem> again;
    std::unique_ptr<CQueuingSystem> againCopy;
    Check(ReadModelBytes(saved.data(), saved.size(), again, againCopy) == LoadResult::Ok);
    Check((againCopy != nullptr) == (copy != nullptr));
    Check(WriteModelBytes(*again, againCopy.get()) == saved);
    Exercise(*model);
    if (copy) {
        Exercise(*copy);
    }
    return 0;
}
