#include "engine/generator.h"

#include <algorithm>
#include <utility>

#include "engine/object_calls.h"
#include "engine/queuing_system.h"

SMO_ENGINE_BEGIN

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

void CGenerator::SetMix(std::vector<uint8_t> mixTypes, std::vector<float> mixProbs) {
    types = std::move(mixTypes);
    typeProbs = std::move(mixProbs);
    typeCount = uint8_t(types.size());
}

void CGenerator::Init() {
    nextTime = firstTime;
    ResetInputCounts();
    BeginRun();
}

void CGenerator::BeginRun() {
    BeginSenderRun();
    GeneratorRun& run = run_;
    run.inputs.Begin(inputCounts);
    run.oneType = typeCount == 1 && !types.empty();
    run.onlyType = run.oneType ? types[0] : 0;
    run.typeSums.assign(size_t(typeCount) + 1, 0.0f);
    bool sumsRise = true;
    for (uint8_t e = 0; e < typeCount; ++e) {
        run.typeSums[e + 1u] = float(double(run.typeSums[e]) + double(typeProbs[e]));
        sumsRise = sumsRise && run.typeSums[e + 1u] >= run.typeSums[e];
    }
    run.typeStarts.clear();
    if (sumsRise && typeCount > 1) {
        run.typeStarts.resize(size_t(32768) >> GeneratorRun::kDrawBucketShift);
        size_t k = 0;
        for (size_t bucket = 0; bucket < run.typeStarts.size(); ++bucket) {
            const float first =
                float(double(bucket << GeneratorRun::kDrawBucketShift) * (1.0 / 32767.0));
            while (k < typeCount && first > run.typeSums[k])
                ++k;
            run.typeStarts[bucket] = uint8_t(k);
        }
    }
}

void CGenerator::EndRun() {
    run_.inputs.End(inputCounts);
    run_.oneType = false;
    EndSenderRun();
}

uint8_t CGenerator::ChooseType(int draw) const {
    // The first running sum the threshold does not exceed ends the mix's walk; its type is the
    // last one added (the first for a threshold of 0). A mix of several types starts the walk where
    // it stands at the first draw of the draw's bucket: the threshold only grows with the draw.
    const float threshold = float(double(draw) * (1.0 / 32767.0));
    const size_t k = run_.typeStarts.empty()
                         ? 0
                         : run_.typeStarts[size_t(draw) >> GeneratorRun::kDrawBucketShift];
    return ChooseTypeFrom(threshold, k);
}

uint8_t CGenerator::ChooseTypeFrom(float threshold, size_t k) const {
    const float* const sums = run_.typeSums.data();
    while (k < typeCount && threshold > sums[k])
        ++k;
    return uint8_t(k > 0 ? k - 1 : 0);
}

void CGenerator::RestartStatistics(ModelTime /*at*/) {
    ResetInputCounts();
    run_.inputs.Begin(inputCounts);
}

void CGenerator::Finish() {
    EndRun();
    SumInputCounts();
}

void CGenerator::ProcessEvent() {
    CQueuingSystem& m = *model;
    const ModelTime t = nextTime;
    // A law outside its valid range may draw a negative interval; time never runs backwards.
    nextTime = ModelTime(double(nextTime) + std::max(SampleLaw(intervalLaw, index), 0.0));
    m.events.ReplaceHead();

    const double batch = SampleLaw(batchLaw, index) + 0.49999;
    uint32_t left = batch > 0.0 && typeCount > 0 ? uint32_t(std::min(batch, 4294967295.0)) : 0;
    // The run's checks look after every so many new requests, inside a batch as between them.
    while (left > 0) {
        const uint32_t part = std::min(left, m.RequestsBeforeCheck());
        for (uint32_t k = 0; k < part; ++k) {
            // The draw is made for a mix of one type too: it is part of the random stream.
            uint8_t type;
            if (CounterStreamOn()) [[unlikely]] {
                const float threshold = float(CounterUniform(index));
                type = run_.oneType ? run_.onlyType : types[ChooseTypeFrom(threshold, 0)];
            } else {
                const int draw = RandomInt();
                type = run_.oneType ? run_.onlyType : types[ChooseType(draw)];
            }
            m.requestTypes[type]->ChangeCount(+1);
            const Request request{type, t};
            const uint8_t r = ChooseReceiver(type);
            if (r != kNone)
                ObjectReceive(*m.objects[r], request);
            else
                m.Refuse(request);
            ++m.entered;
            run_.inputs.Count(type);
        }
        left -= part;
        if (m.CountRequests(part))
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

SMO_ENGINE_END
