// Where requests leave the model: counts them and measures their lifetimes.
#pragma once

#include "engine/model_time.h"
#include "engine/qs_object.h"
#include "stat/random_stat.h"

SMO_ENGINE_BEGIN

class CDispose final : public CQSObject {
private:
    DisposeRun run_;

public:
    // Per-entry arrays (entry 0 all types, t + 1 type t). The statistics are empty until a run
    // (or a model file with results) fills them; the flags and histograms always exist.
    std::vector<ModelTime> lifeTime;
    std::vector<float> minLifeTime;
    std::vector<float> maxLifeTime;
    std::vector<uint8_t> lifeHistOn;
    std::vector<std::unique_ptr<CFDistribution>> lifeHist; // an entry may be null

    CDispose();

    void Init() override;
    void Finish() override;
    void RestartStatistics(ModelTime at) override;
    void Receive(Request request);
    // The requests received since the statistics started, during a run as after it.
    uint32_t Received() const {
        uint32_t total = 0;
        for (size_t e = 1; e < inputCounts.size(); ++e)
            total += inputCounts[e];
        return total;
    }
    void Save(ModelWriter& out) override;
    bool Load(ModelReader& in) override;
    uint8_t Validate() const override { return 0; }

    std::unique_ptr<CQSObject> Clone(CQueuingSystem& owner, bool withResults) const override;
    void RequestTypeAdded() override;
    void RequestTypeDeleted(uint8_t type) override;
    void ObjectDeleted(uint8_t) override {}

    // Sizes the flag and histogram arrays for n request types (entry 0 gets its histogram).
    void SizeForTypes(uint8_t n);

private:
    // The run state, from Init and Finish.
    void BeginRun() { run_.lifeHistograms = AnyFlagSet(lifeHistOn); }
    void EndRun() { run_ = DisposeRun{}; }
    // A lifetime into the histograms that are kept, out of the usual path.
    [[gnu::noinline]] void AddLife(size_t entry, float life);
};

SMO_ENGINE_END
