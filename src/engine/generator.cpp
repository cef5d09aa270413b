#include "engine/generator.h"

#include <algorithm>

#include "engine/object_calls.h"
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
    typeSums_.assign(size_t(typeCount) + 1, 0.0f);
    sumsRise_ = true;
    for (uint8_t e = 0; e < typeCount; ++e) {
        typeSums_[e + 1u] = float(double(typeSums_[e]) + double(typeProbs[e]));
        sumsRise_ = sumsRise_ && typeSums_[e + 1u] >= typeSums_[e];
    }
}

uint8_t CGenerator::ChooseType(float threshold) const {
    // The first running sum the threshold does not exceed ends the mix's walk; its type is the
    // last one added (the first for a threshold of 0).
    size_t k = 0;
    if (sumsRise_ && typeCount > 8) {
        // Halving without jumps: `base` stays on a sum the threshold exceeds, or on entry 0. The
        // step is masked rather than chosen, so no branch on the threshold is left to mispredict.
        const float* const sums = typeSums_.data();
        size_t base = 0;
        size_t n = size_t(typeCount) + 1;
        while (n > 1) {
            const size_t half = n / 2;
            base += half & (size_t(0) - size_t(threshold > sums[base + half - 1]));
            n -= half;
        }
        k = base + size_t(threshold > sums[base]);
        k = std::min<size_t>(k, typeCount);
    } else {
        while (k < typeCount && threshold > typeSums_[k])
            ++k;
    }
    return uint8_t(k > 0 ? k - 1 : 0);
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
        const uint8_t type = types[ChooseType(threshold)];
        m.requestTypes[type]->ChangeCount(+1);
        const Request request{type, t};
        const uint8_t r = ChooseReceiver(*this, type);
        if (r != kNone)
            ObjectReceive(*m.objects[r], request);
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
