// The one-factor experiment plan and the list of responses recorded at each of its levels.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/model_time.h"

class ModelWriter;
class ModelReader;

SMO_ENGINE_BEGIN

// Parameter codes of a factor.
enum FactorParameter : uint8_t {
    fpDeviceCount = 0,
    fpLengthLimit = 1,
    fpWaitLimit = 2,
    fpIntervalMean = 3,
    fpIntervalDeviation = 4,
    fpIntervalIntensity = 5,
    fpIntervalLower = 6,
    fpIntervalUpper = 7,
    fpServiceMean = 8,
    fpServiceDeviation = 9,
    fpServiceIntensity = 10,
    fpServiceLower = 11,
    fpServiceUpper = 12,
};

struct FactorPlan {
    uint8_t object = 255;
    uint8_t requestType = 255;
    uint8_t parameter = fpDeviceCount;
    float start = 1.0f;
    float step = 1.0f;
    uint8_t levels = 8;
    // The parameter's own value while an experiment runs.
    int32_t savedInt = 0;
    float savedA = 0.0f;
    float savedB = 0.0f;
};

// One response: an indicator of an object (255: the model) for a request type (255: all).
class CDependInfo {
public:
    uint8_t object = 255;
    uint8_t requestType = 255;
    uint8_t indicator = 0;
    std::vector<float> values; // one per level of the last experiment; empty before one
};

class CDependsVector {
public:
    uint32_t count = 0;
    // Entries allocated; kept as the list has always counted them, since model files store it.
    uint32_t capacity = 0;
    uint32_t growth = 15;
    uint8_t levels = 0;
    std::vector<std::unique_ptr<CDependInfo>> items; // count entries

    CDependsVector() = default;
    CDependsVector(const CDependsVector&) = delete;
    CDependsVector& operator=(const CDependsVector&) = delete;

    CDependInfo* Item(uint32_t i) const { return items[i].get(); }
    // Position of the response, or -1.
    int Find(uint8_t object, uint8_t requestType, uint8_t indicator) const;
    // The new response without values, or null when it is listed already.
    CDependInfo* Add(uint8_t object, uint8_t requestType, uint8_t indicator);
    void RemoveAt(uint32_t position);
    // Position it had, or -1.
    int Remove(uint8_t object, uint8_t requestType, uint8_t indicator);
    // Drops the responses of a deleted object and renumbers the later objects.
    void RemoveObject(uint8_t object);
    void RemoveRequestType(uint8_t requestType);
    void Clear();

    void Save(ModelWriter& out);
    bool Load(ModelReader& in);

private:
    template <typename Field> void RemoveIndex(uint8_t deleted, Field field);
};

SMO_ENGINE_END
