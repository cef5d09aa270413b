#include "engine/generator.h"

#include <algorithm>

#include "engine/queuing_system.h"

uint8_t CGenerator::AddType(uint8_t type) {
    if (type >= model->requestTypeCount)
        return 2;
    if (std::find(types.begin(), types.begin() + typeCount, type) != types.begin() + typeCount)
        return 0;
    types.push_back(type);
    typeProbs.push_back(0.0f);
    typeCount = uint8_t(types.size());
    return 0;
}

uint8_t CGenerator::RemoveType(uint8_t type) {
    if (type >= model->requestTypeCount)
        return 2;
    const auto it = std::find(types.begin(), types.begin() + typeCount, type);
    if (it == types.begin() + typeCount)
        return 18;
    const auto position = it - types.begin();
    types.erase(it);
    typeProbs.erase(typeProbs.begin() + position);
    typeCount = uint8_t(types.size());
    return 0;
}

void CGenerator::Init() {
    nextTime = firstTime;
    ResetInputCounts();
}

void CGenerator::RestartStatistics(float /*at*/) {
    ResetInputCounts();
}

void CGenerator::Finish() {
    SumInputCounts();
}

void CGenerator::ProcessEvent() {
    CQueuingSystem& m = *model;
    const float t = nextTime;
    // A law outside its valid range may draw a negative interval; time never runs backwards.
    nextTime = float(double(nextTime) + std::max(SampleLaw(intervalLaw), 0.0));
    m.events.ReplaceHead();

    const double batch = SampleLaw(batchLaw) + 0.49999;
    const uint32_t n = batch > 0.0 && typeCount > 0 ? uint32_t(std::min(batch, 4294967295.0)) : 0;
    for (uint32_t k = 0; k < n; ++k) {
        const float threshold = float(double(RandomInt()) * (1.0 / 32767.0));
        uint8_t e = 0;
        float sum = 0.0f;
        while (threshold > sum && e < typeCount) {
            sum = float(double(sum) + double(typeProbs[e]));
            ++e;
        }
        if (e > 0)
            --e;
        const uint8_t type = types[e];
        m.requestTypes[type]->ChangeCount(+1);
        const Request request{type, t};
        const uint8_t r = SelectReceiver(type);
        if (r != kNone)
            m.objects[r]->Receive(request);
        else
            m.Refuse(request);
        ++m.entered;
        ++inputCounts[size_t(type) + 1];
        // A batch may be a billion requests: the run's checks also look in between.
        if ((k + 1) % kBatchCheckInterval == 0 && m.Checkpoint())
            break;
    }
}

uint8_t CGenerator::Validate() const {
    if (!ProbabilitySumValid(typeProbs, typeCount))
        return 11;
    return CQSObject::Validate();
}

std::unique_ptr<CQSObject> CGenerator::Clone(CQueuingSystem& owner, bool withResults) const {
    auto copy = std::make_unique<CGenerator>();
    CopyBaseTo(*copy, owner, withResults);
    copy->nextTime = nextTime;
    copy->typeCount = typeCount;
    copy->types = types;
    copy->typeProbs = typeProbs;
    // The batch law is part of the model as much as the interval law, so the copy keeps it.
    copy->batchLaw = batchLaw;
    copy->intervalLaw = intervalLaw;
    copy->firstTime = firstTime;
    copy->reservedCount = reservedCount;
    copy->reservedFlag = reservedFlag;
    return copy;
}

void CGenerator::RequestTypeDeleted(uint8_t type) {
    const auto it = std::find(types.begin(), types.end(), type);
    if (it != types.end()) {
        typeProbs.erase(typeProbs.begin() + (it - types.begin()));
        types.erase(it);
    }
    for (uint8_t& entry : types) {
        if (entry > type)
            --entry;
    }
    typeCount = uint8_t(types.size());
}
