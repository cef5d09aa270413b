// A request type (customer class) with the per-type statistics of a run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/model_time.h"
#include "stat/random_stat.h"

class ModelWriter;
class ModelReader;

SMO_ENGINE_BEGIN

class CQueuingSystem;

class CRequestType {
public:
    std::string name;
    std::string description;
    uint8_t index = 0;
    CQueuingSystem* model = nullptr; // not owned
    ModelTime lastChange = 0.0f;
    uint8_t priority = 0;
    uint8_t collectCountHistogram = 0;
    uint32_t entered = 0;
    uint32_t inSystem = 0;
    // During a run the time integral of inSystem, after it the time average.
    ModelTime avgInSystem = 0.0f;
    uint32_t maxInSystem = 0;
    CIDistribution countHistogram;

    CRequestType() = default;
    CRequestType(const CRequestType&) = delete;
    CRequestType& operator=(const CRequestType&) = delete;

    // A copy of every field (the histogram deeply) that belongs to owner.
    std::unique_ptr<CRequestType> Clone(CQueuingSystem& owner) const;

    void Init();
    // delta requests of this type entered (+) or left (-) the model at the model's current time.
    // In line (queuing_system.h): it comes twice in every request's life.
    inline void ChangeCount(int32_t delta);
    // The average is taken over [0, lastChange], not over the whole run.
    void Finish();
    // The time average from `at` on, the count and maximum from the requests there are now.
    void RestartStatistics(ModelTime at);

    void Save(ModelWriter& out);
    bool Load(ModelReader& in);

private:
    // The time weights of the count histograms (of this type and of the model) up to now.
    void AddCountWeights(double now);
};

SMO_ENGINE_END
