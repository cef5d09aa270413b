// The only source of requests: events at intervals of one law, a batch of another law per event.
#pragma once

#include "engine/qs_object.h"
#include "stat/random_stat.h"

class CGenerator final : public CQSObject {
public:
    float nextTime = 0.0f;
    // types, typeProbs and typeCount always agree in length.
    uint8_t typeCount = 0;

private:
    // Run-only: a mix of one type gives that type whatever the draw.
    bool oneType_ = false;
    uint8_t onlyType_ = 0;

public:
    DLaw batchLaw;
    DLaw intervalLaw;

private:
    // Run-only: the requests made per entry.
    RunCounts inputs_;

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

    void Init() override;
    void Finish() override;
    void RestartStatistics(float at) override;
    void Receive(Request) override {}
    void ProcessEvent() override;
    bool CanAccept(uint8_t) override { return false; }
    bool CanGive(const std::vector<uint8_t>&) override { return false; }
    float NextTime() const override { return nextTime; }
    uint32_t RequestCount() const override { return 0; }
    void Save(ModelWriter& out) override;
    bool Load(ModelReader& in) override;
    uint8_t Validate() const override;

    std::unique_ptr<CQSObject> Clone(CQueuingSystem& owner, bool withResults) const override;
    void RequestTypeDeleted(uint8_t type) override;

    // The position in the mix a type draw (0..32767) chooses.
    uint8_t ChooseType(int draw) const;

private:
    // Run-only: the running float sums of typeProbs (entry 0 is 0), and whether they never fall.
    std::vector<float> typeSums_;
    bool sumsRise_ = true;
    // Run-only, for mixes of several types whose sums rise: where the walk stands at the first draw
    // of each bucket of 2^kDrawBucketShift draws, so that a choice takes a step or two.
    static constexpr unsigned kDrawBucketShift = 4;
    std::vector<uint8_t> typeStarts_;
};
