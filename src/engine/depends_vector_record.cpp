// The response list's record in model files.
#include "engine/depends_vector.h"
#include "stream/model_stream.h"

SMO_ENGINE_BEGIN

namespace {

// The list always grows by 15; anything far beyond is damage.
constexpr uint32_t kMaxGrowth = 1024;

} // namespace

void CDependsVector::Save(ModelWriter& out) {
    out.Uint32(static_cast<uint32_t>(items.size()));
    out.Uint32(capacity);
    out.Uint32(growth);
    out.Byte(levels);
    for (const auto& item : items) {
        out.Byte(item->object);
        out.Byte(item->requestType);
        out.Byte(item->indicator);
        // Values of another length than `levels` cannot be described by the record.
        const bool hasValues = levels > 0 && item->values.size() == levels;
        out.Byte(hasValues ? levels : 0);
        if (hasValues) {
            for (float value : item->values) {
                out.Float(value);
            }
        }
    }
}

bool CDependsVector::Load(ModelReader& in) {
    uint32_t readCount = 0;
    if (!in.Uint32(readCount) || !in.Uint32(capacity) || !in.Uint32(growth) || !in.Byte(levels)) {
        return false;
    }
    // Every response takes at least four bytes, which bounds the count before allocating. The
    // list grows its array by `growth` entries when a response is added, so an absurd step
    // would ask for gigabytes later.
    if (readCount > in.Remaining() / 4 || growth > kMaxGrowth) {
        return in.Fail();
    }
    items.clear();
    count = 0;
    for (uint32_t i = 0; i < readCount; ++i) {
        auto item = std::make_unique<CDependInfo>();
        uint8_t m = 0;
        if (!in.Byte(item->object) || !in.Byte(item->requestType) || !in.Byte(item->indicator) ||
            !in.Byte(m)) {
            return false;
        }
        if (m != 0 && m != levels) {
            return in.Fail();
        }
        if (m > 0 && !in.FloatArray(item->values, m)) {
            return false;
        }
        items.push_back(std::move(item));
    }
    count = readCount;
    capacity = count;
    return true;
}

SMO_ENGINE_END
