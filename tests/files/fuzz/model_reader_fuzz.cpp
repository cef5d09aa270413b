// libFuzzer target over the model-file reader. A file that reads must also save, read back to
// the same bytes and answer every indicator; then it runs as the file says (a single run or the
// one-factor experiment, with its own laws and stop criterion) under the engine's run control,
// and what it saves after the run must read back too.
#include <chrono>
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

// The budget of one input: the run control looks every few thousand events and every few ten
// thousand new requests, whatever their batches; after this many looks, or this much time, the
// run stops as if the user had interrupted it. Counting looks keeps an input's run the same on
// every replay; the clock only guards against looks that come slowly.
class RunBudget final : public CRunObserver {
public:
    bool RunProgress(const CQueuingSystem&) override {
        return ++looks_ > kLooks || std::chrono::steady_clock::now() > deadline_;
    }

private:
    static constexpr int kLooks = 48;
    int looks_ = 0;
    std::chrono::steady_clock::time_point deadline_ =
        std::chrono::steady_clock::now() + std::chrono::seconds(3);
};

// Requests held at once: 16 bytes each in a queue, so the run stays far below -rss_limit_mb.
constexpr uint32_t kRequestLimit = 1000000;

void Indicators(CQueuingSystem& model) {
    for (int indicator = 0; indicator <= 28; ++indicator) {
        for (int object = 0; object <= model.objectCount; ++object) {
            for (int type = 0; type <= model.requestTypeCount; ++type) {
                const auto o = static_cast<uint8_t>(object == model.objectCount ? 255 : object);
                const auto t = static_cast<uint8_t>(type == model.requestTypeCount ? 255 : type);
                const auto c = static_cast<uint8_t>(indicator);
                (void)model.IntIndicator(c, o, t);
                (void)model.FloatIndicator(c, o, t);
                (void)model.HistogramIndicator(c, o, t);
            }
        }
    }
}

void SavesAndReadsBack(CQueuingSystem& model, CQueuingSystem* copy) {
    const std::vector<uint8_t> saved = WriteModelBytes(model, copy);
    std::unique_ptr<CQueuingSystem> again;
    std::unique_ptr<CQueuingSystem> againCopy;
    Check(ReadModelBytes(saved.data(), saved.size(), again, againCopy) == LoadResult::Ok);
    Check((againCopy != nullptr) == (copy != nullptr));
    Check(WriteModelBytes(*again, againCopy.get()) == saved);
}

void Exercise(CQueuingSystem& model) {
    Indicators(model);
    RunBudget budget;
    model.runObserver = &budget;
    model.requestLimit = kRequestLimit;
    ResetRandomSource();
    (void)model.Run();
    model.runObserver = nullptr;
    Indicators(model);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<CQueuingSystem> model;
    std::unique_ptr<CQueuingSystem> copy;
    if (ReadModelBytes(data, size, model, copy) != LoadResult::Ok) {
        Check(model == nullptr && copy == nullptr);
        return 0;
    }
    SavesAndReadsBack(*model, copy.get());
    Exercise(*model);
    if (copy) {
        Exercise(*copy);
    }
    // What the run left (results, histograms, a factor's responses) is stored and read again.
    SavesAndReadsBack(*model, copy.get());
    return 0;
}
