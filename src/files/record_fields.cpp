/*
 * Holds the field-level reading, writing and checking that a model file's records share. The
 * writers turn vectors of varying length into runs of a fixed length or into optional tagged
 * blocks, and the readers take those blocks back and refuse unusable numbers through the reader's
 * own failure state. LinksValid is the last step of the path: it looks at a whole model, so its
 * objects and request types must already be in place.
 */
#include "files/record_fields.h"

#include <cmath>
#include <set>

#include "engine/queuing_system.h"
#include "files/model_stream.h"

// Exactly n bytes go out whatever the vector holds: for n = 4, values {7, 9} give 7, 9, fill,
// fill, and a longer vector is cut at n.
void WriteBytes(ModelWriter& out, const std::vector<uint8_t>& values, size_t n, uint8_t fill) {
    for (size_t i = 0; i < n; ++i) {
        out.Byte(i < values.size() ? values[i] : fill);
    }
}

void WriteLaws(ModelWriter& out, const std::vector<DLaw>& laws, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        out.Law(i < laws.size() ? laws[i] : DLaw{});
    }
}

// A result whose size is not entries leaves no trace, not even its tag, which ReadResult takes as
// an absent block.
void WriteResult(ModelWriter& out, std::string_view tag, const std::vector<uint32_t>& values,
                 size_t entries) {
    if (values.size() != entries) {
        return;
    }
    out.Tag(tag);
    for (uint32_t v : values) {
        out.Uint32(v);
    }
}

void WriteResult(ModelWriter& out, std::string_view tag, const std::vector<float>& values,
                 size_t entries) {
    if (values.size() != entries) {
        return;
    }
    out.Tag(tag);
    for (float v : values) {
        out.Float(v);
    }
}

// An absent block is no error: values stays empty and the outcome is whatever state the reader
// already had.
bool ReadResult(ModelReader& in, std::string_view tag, std::vector<uint32_t>& values,
                size_t entries) {
    values.clear();
    if (!in.Optional(tag)) {
        return in.Ok();
    }
    return in.Uint32Array(values, entries);
}

bool ReadResult(ModelReader& in, std::string_view tag, std::vector<float>& values, size_t entries) {
    values.clear();
    if (!in.Optional(tag)) {
        return in.Ok();
    }
    return in.FloatArray(values, entries);
}

// Infinity would pass the >= tests below, so both parameters must be finite first, even a p2 that
// the kind ignores.
bool LawUsable(const DLaw& law) {
    if (!std::isfinite(law.p1) || !std::isfinite(law.p2)) {
        return false;
    }
    switch (law.kind) {
    case lkDeterministic:
        return law.p1 >= 0.0f;
    case lkUniform:
        return law.p1 >= 0.0f && law.p2 >= law.p1;
    case lkExponential:
        return law.p1 > 0.0f;
    case lkNormal:
        return law.p1 >= 0.0f && law.p2 > 0.0f;
    default:
        return false;
    }
}

bool ReadUsableLaw(ModelReader& in, DLaw& law) {
    if (!in.Law(law)) {
        return false;
    }
    return LawUsable(law) || in.Fail();
}

bool ReadUsableLaws(ModelReader& in, std::vector<DLaw>& laws, size_t n) {
    if (!in.LawArray(laws, n)) {
        return false;
    }
    for (const DLaw& law : laws) {
        if (!LawUsable(law)) {
            return in.Fail();
        }
    }
    return true;
}

bool ReadFinite(ModelReader& in, float& value) {
    if (!in.Float(value)) {
        return false;
    }
    return std::isfinite(value) || in.Fail();
}

bool IndexOrNone(uint8_t index, uint8_t count) {
    return index == kNone || index < count;
}

namespace {

// The stored counts must match both vectors, receivers must be distinct existing objects, a
// dispose sends nowhere, nothing sends to a generator and no queue feeds a queue.
bool ReceiversValid(const CQueuingSystem& model, const CQSObject& object) {
    if (object.receivers.size() != object.receiverCount ||
        object.receiverProbs.size() != object.receiverCount) {
        return false;
    }
    if (object.kind == okDispose && object.receiverCount > 0) {
        return false;
    }
    std::set<uint8_t> seen;
    for (uint8_t to : object.receivers) {
        // The range test must come before model.Object(to); insert reports a repeat, so {2, 5, 2}
        // fails at its third entry.
        if (to >= model.objectCount || !seen.insert(to).second) {
            return false;
        }
        const uint8_t toKind = model.Object(to)->kind;
        if (toKind == okGenerator || (object.kind == okQueue && toKind == okQueue)) {
            return false;
        }
    }
    return true;
}

// A channel's sources are exactly the objects linked to it: taking a request from an unlinked
// object, or missing one, would break link removal and the pull of requests.
bool ChannelValid(const CQueuingSystem& model, const CChannel& channel, uint8_t self) {
    if (channel.sources.size() != channel.sourceCount ||
        channel.sourceProbs.size() != channel.sourceCount) {
        return false;
    }
    std::set<uint8_t> sources;
    for (uint8_t from : channel.sources) {
        if (from >= model.objectCount || !sources.insert(from).second) {
            return false;
        }
    }
    // The links are rebuilt from the senders' side and compared as sets, so order is free: with
    // objects 0 and 3 linked here, {3, 0} passes but {0} does not.
    std::set<uint8_t> linked;
    for (uint8_t i = 0; i < model.objectCount; ++i) {
        if (model.Object(i)->FindReceiver(self) >= 0) {
            linked.insert(i);
        }
    }
    if (sources != linked) {
        return false;
    }
    return channel.reserve == kNone || (channel.reserve < model.objectCount &&
                                        model.Object(channel.reserve)->kind == okChannel);
}

} // namespace

bool LinksValid(const CQueuingSystem& model) {
    std::set<std::string> names;
    for (uint8_t i = 0; i < model.objectCount; ++i) {
        const CQSObject& object = *model.Object(i);
        if (!names.insert(object.name).second || !ReceiversValid(model, object)) {
            return false;
        }
        // The kind is tested first because the static_cast has no check of its own.
        if (object.kind == okChannel &&
            !ChannelValid(model, static_cast<const CChannel&>(object), i)) {
            return false;
        }
    }
    // Request types are compared only with each other, so one may share its name with an object.
    names.clear();
    for (uint8_t t = 0; t < model.requestTypeCount; ++t) {
        if (!names.insert(model.RequestType(t)->name).second) {
            return false;
        }
    }
    return true;
}
