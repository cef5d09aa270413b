// The only source of requests: events at intervals of one law, a batch of another law per event.
#pragma once

#include "engine/model_time.h"
#include "engine/qs_object.h"
#include "stat/random_stat.h"

SMO_ENGINE_BEGIN

class CGenerator final : public CQSObject {
public:
    // What an arrival reads follows the common part.
    ModelTime nextTime = 0.0f;
    // types, typeProbs and typeCount always agree in length.
    uint8_t typeCount = 0;
    DLaw batchLaw;
    DLaw intervalLaw;

private:
    GeneratorRun run_;

public:
    std::vector<uint8_t> types;
    std::vector<float> typeProbs;
    float firstTime = 0.0f;
    uint32_t reservedCount = 0;
    uint8_t reservedFlag = 0;

    CGenerator() : CQSObject(okGenerator) {}

    // 2 when the type does not exist; 0 otherwise (a type already in the mix stays as it is).
    uint8_t AddType(uint8_t type);
    // 2 when the type does not exist, 18 when it is not in the mix.
    uint8_t RemoveType(uint8_t type);
    // The whole mix at once, as the object dialog gives it.
    void SetMix(std::vector<uint8_t> mixTypes, std::vector<float> mixProbs);

    void Init() override;
    void Finish() override;
    void RestartStatistics(ModelTime at) override;
    void ProcessEvent();
    void Save(ModelWriter& out) override;
    bool Load(ModelReader& in) override;
    uint8_t Validate() const override;

    std::unique_ptr<CQSObject> Clone(CQueuingSystem& owner, bool withResults) const override;
    void RequestTypeDeleted(uint8_t type) override;

    // The requests created since the statistics started, during a run as after it.
    uint32_t RequestsMade() const {
        if (run_.inputs.counts != nullptr)
            return run_.inputs.Total(inputCounts);
        return inputCounts.empty() ? 0 : inputCounts[0];
    }

    // The position in the mix a type draw (0..32767) chooses; during a run.
    uint8_t ChooseType(int draw) const;
    // The position a threshold from 0 to 1 chooses, walking from position k (0, or a position
    // the threshold is known to be past).
    uint8_t ChooseTypeFrom(float threshold, size_t k) const;

private:
    // The tests of the run state: its cache lines, and its rest between runs.
    friend struct RunStateTestAccess;

    // The run state, from Init and Finish.
    void BeginRun();
    void EndRun();
};

SMO_ENGINE_END
