// The model record of model files: the model's settings and results, its request types and
// objects, the factors and the responses.
#include <set>
#include <tuple>

#include "engine/indicator_codes.h"
#include "engine/model_links.h"
#include "engine/queuing_system.h"
#include "stream/histogram_record.h"
#include "stream/model_stream.h"
#include "stream/record_fields.h"

SMO_ENGINE_BEGIN

namespace {

// The highest codes a file may hold. A code added after either one is refused on load until the
// constant here moves with it.
constexpr uint8_t kLastParameter = fpServiceUpper;
constexpr uint8_t kLastIndicator = icInSystemHistogram;

// Zero bytes fill each group of single bytes up to four, so the numbers after them start at
// multiples of four within the record. ReadFactor must read the same fields in the same order.
void WriteFactor(ModelWriter& out, const FactorPlan& plan) {
    out.Byte(plan.object);
    out.Byte(plan.requestType);
    out.Byte(plan.parameter);
    out.Byte(0);
    out.Float(plan.start);
    out.Float(plan.step);
    out.Byte(plan.levels);
    out.Byte(0);
    out.Byte(0);
    out.Byte(0);
    out.Int32(plan.savedInt);
    out.Float(plan.savedA);
    out.Float(plan.savedB);
}

// The chain reads strictly left to right and stops at the first failure, leaving the plan partly
// filled. Padding is read only to move past it; its value is not checked.
bool ReadFactor(ModelReader& in, FactorPlan& plan) {
    uint8_t padding[3];
    return in.Byte(plan.object) && in.Byte(plan.requestType) && in.Byte(plan.parameter) &&
           in.Bytes(padding, 1) && ReadFinite(in, plan.start) && ReadFinite(in, plan.step) &&
           in.Byte(plan.levels) && in.Bytes(padding, 3) && in.Int32(plan.savedInt) &&
           in.Float(plan.savedA) && in.Float(plan.savedB);
}

// The experiment window names the factor's object, request type and parameter.
bool FactorValid(const CQueuingSystem& model, const FactorPlan& plan) {
    // An unset object or request type passes as kNone, so a model without a chosen factor still
    // loads.
    return IndexOrNone(plan.object, model.objectCount) &&
           IndexOrNone(plan.requestType, model.requestTypeCount) &&
           plan.parameter <= kLastParameter;
}

// The dependencies page names every response and plots usedFactor.levels values of each one
// that has values.
bool ResponsesValid(const CQueuingSystem& model) {
    // Object, request type and indicator together identify a response. Two responses may share any
    // two of them, but not all three.
    std::set<std::tuple<uint8_t, uint8_t, uint8_t>> seen;
    for (const auto& item : model.responses.items) {
        if (!IndexOrNone(item->object, model.objectCount) ||
            !IndexOrNone(item->requestType, model.requestTypeCount) ||
            item->indicator > kLastIndicator ||
            !seen.emplace(item->object, item->requestType, item->indicator).second) {
            return false;
        }
        // With 5 levels a response holds either no values or exactly 5; 4 would leave a level
        // without a point.
        if (!item->values.empty() && item->values.size() != model.usedFactor.levels) {
            return false;
        }
    }
    return true;
}

// Returns null for an unknown kind, which LoadRecord turns into a failed load.
std::unique_ptr<CQSObject> NewObject(uint8_t kind) {
    switch (kind) {
    case okGenerator:
        return std::make_unique<CGenerator>();
    case okChannel:
        return std::make_unique<CChannel>();
    case okQueue:
        return std::make_unique<CQueue>();
    case okDispose:
        return std::make_unique<CDispose>();
    default:
        return nullptr;
    }
}

} // namespace

// The tags must follow the order in which LoadRecord expects them, so a field added here needs its
// counterpart at the same place there.
void CQueuingSystem::Save(ModelWriter& out) {
    out.Tag("NAME");
    out.ShortText(name);
    out.Tag("DESC");
    out.LongText(description);
    out.Tag("FCCF");
    out.Byte(factorRun);
    out.Tag("STCR");
    out.Byte(resultsPresent);
    out.Tag("RQDS");
    out.Byte(static_cast<uint8_t>(requestTypes.size()));
    for (const auto& type : requestTypes) {
        type->Save(out);
    }
    out.Tag("OBDS");
    out.Byte(static_cast<uint8_t>(objects.size()));
    // The refusal dispose is held as a pointer, which means nothing in a file, so its position in
    // the object list is stored. It stays kNone when no object matches.
    uint8_t refusalIndex = kNone;
    for (size_t i = 0; i < objects.size(); ++i) {
        out.Tag("OBJT");
        out.Byte(objects[i]->kind);
        objects[i]->Save(out);
        if (objects[i].get() == refusalDispose) {
            refusalIndex = static_cast<uint8_t>(i);
        }
    }
    out.Tag("DSPN");
    out.Byte(refusalIndex);
    out.Tag("TLMF");
    out.Byte(stopByTime);
    out.Tag("TMLM");
    out.Float(timeLimit);
    out.Tag("ICLM");
    out.Uint32(arrivalLimit);
    out.Tag("RQQF");
    out.Byte(collectCountHistogram);
    out.Tag("CRTM");
    // The time and the average below are doubles in the double_time build and are narrowed to
    // float here.
    out.Float(now);
    out.Tag("INCT");
    out.Uint32(entered);
    out.Tag("ARQC");
    out.Float(avgInSystem);
    out.Tag("MARC");
    out.Uint32(maxInSystem);
    out.Tag("RQCD");
    WriteHistogram(out, countHistogram);
    out.Tag("PLFC");
    WriteFactor(out, factor);
    out.Tag("USFC");
    WriteFactor(out, usedFactor);
    out.Tag("DPVC");
    responses.Save(out);
}

bool CQueuingSystem::Load(ModelReader& in) {
    return LoadRecord(in, false);
}

// Reads a record into the objects and request types that already exist. Their counts and each
// object's kind must match the record, and since none is replaced, pointers to them stay valid.
bool CQueuingSystem::LoadOver(ModelReader& in) {
    return LoadRecord(in, true);
}

// Request types come before objects because each object's Load sizes its results from
// requestTypeCount. A failure leaves the model with whatever was read up to then, so the caller
// must not use it as loaded.
bool CQueuingSystem::LoadRecord(ModelReader& in, bool over) {
    uint8_t typeCount = 0;
    if (!in.Expect("NAME") || !in.ShortText(name) || !in.Expect("DESC") ||
        !in.LongText(description) || !in.Expect("FCCF") || !in.Byte(factorRun) ||
        !in.Expect("STCR") || !in.Byte(resultsPresent) || !in.Expect("RQDS") ||
        !in.Byte(typeCount)) {
        return false;
    }
    // 255 means "none" wherever an index is stored, so at most 250 of each fit a model.
    if (typeCount > kMaxRequestTypes || (over && typeCount != requestTypeCount)) {
        return in.Fail();
    }
    for (uint8_t t = 0; t < typeCount; ++t) {
        CRequestType* type =
            over ? RequestType(t) : AdoptRequestType(std::make_unique<CRequestType>());
        if (!type->Load(in)) {
            return false;
        }
    }
    uint8_t count = 0;
    if (!in.Expect("OBDS") || !in.Byte(count)) {
        return false;
    }
    // When loading over a model of 5 objects, a record of 4 is refused before any object is
    // touched.
    if (count > kMaxObjects || (over && count != objectCount)) {
        return in.Fail();
    }
    for (uint8_t i = 0; i < count; ++i) {
        uint8_t kind = 0;
        if (!in.Expect("OBJT") || !in.Byte(kind)) {
            return false;
        }
        if (over) {
            // An existing object cannot change its class, so a generator's record cannot be read
            // into a queue.
            if (kind != Object(i)->kind) {
                return in.Fail();
            }
            if (!Object(i)->Load(in)) {
                return false;
            }
            continue;
        }
        // Only the four kinds exist; another value is a damaged file.
        std::unique_ptr<CQSObject> object = NewObject(kind);
        if (!object) {
            return in.Fail();
        }
        // Adopted before it is loaded, because the object's Load reads the request type count
        // through its model pointer.
        if (!AdoptObject(std::move(object))->Load(in)) {
            return false;
        }
    }
    uint8_t refusalIndex = kNone;
    if (!in.Expect("DSPN") || !in.Byte(refusalIndex)) {
        return false;
    }
    // Checked only after all objects are read, as both the count and the kind at that index are
    // needed. Anything but a dispose is refused.
    if (refusalIndex != kNone &&
        (refusalIndex >= objectCount || Object(refusalIndex)->kind != okDispose)) {
        return in.Fail();
    }
    refusalDispose = refusalIndex == kNone ? nullptr : Object(refusalIndex);
    if (!in.Expect("TLMF") || !in.Byte(stopByTime) || !in.Expect("TMLM") ||
        !ReadFinite(in, timeLimit) || !in.Expect("ICLM") || !in.Uint32(arrivalLimit) ||
        !in.Expect("RQQF") || !in.Byte(collectCountHistogram) || !in.Expect("CRTM") ||
        !ReadStoredTime(in, now) || !in.Expect("INCT") || !in.Uint32(entered) ||
        !in.Expect("ARQC") || !ReadStoredTime(in, avgInSystem) || !in.Expect("MARC") ||
        !in.Uint32(maxInSystem) || !in.Expect("RQCD") || !ReadHistogram(in, countHistogram) ||
        !in.Expect("PLFC") || !ReadFactor(in, factor) || !in.Expect("USFC") ||
        !ReadFactor(in, usedFactor) || !in.Expect("DPVC") || !responses.Load(in)) {
        return false;
    }
    // These checks wait for the whole record: object 0 may link to object 3, which is read later,
    // and the responses are measured against usedFactor, which comes just before them.
    if (!LinksValid(*this) || !FactorValid(*this, factor) || !FactorValid(*this, usedFactor) ||
        !ResponsesValid(*this)) {
        return in.Fail();
    }
    return true;
}

SMO_ENGINE_END
