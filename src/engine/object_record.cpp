// The common part of every object record in model files.
#include "engine/qs_object.h"
#include "engine/queuing_system.h"
#include "stream/model_stream.h"
#include "stream/record_fields.h"

SMO_ENGINE_BEGIN

void CQSObject::Save(ModelWriter& out) {
    // One entry per request type plus entry 0 for the total over all types, so 3 types give 4
    // entries.
    const size_t entries = size_t(model->requestTypeCount) + 1;
    out.Tag("OBJT");
    out.Byte(kind);
    out.Tag("NAME");
    out.ShortText(name);
    out.Tag("DESC");
    out.LongText(description);
    if (model->resultsPresent == 1) {
        WriteResult(out, "INCT", inputCounts, entries);
    }
    if (kind != okDispose) {
        out.Tag("RCDT");
        out.Byte(static_cast<uint8_t>(receivers.size()));
        WriteBytes(out, receivers, receivers.size(), 0);
        // Writes exactly one probability per receiver, as Load reads both arrays with the same
        // count. A missing one is written as 0.
        for (size_t i = 0; i < receivers.size(); ++i) {
            out.Float(i < receiverProbs.size() ? receiverProbs[i] : 0.0f);
        }
        out.Tag("RCCH");
        out.Byte(routing);
    }
    out.Tag("XYDT");
    out.Int32(x);
    out.Int32(y);
}

bool CQSObject::Load(ModelReader& in) {
    const size_t entries = size_t(model->requestTypeCount) + 1;
    // The kind byte is repeated here; the one before the record already chose the class.
    uint8_t repeatedKind = 0;
    if (!in.Expect("OBJT") || !in.Byte(repeatedKind) || !in.Expect("NAME") || !in.ShortText(name) ||
        !in.Expect("DESC") || !in.LongText(description) ||
        !ReadResult(in, "INCT", inputCounts, entries)) {
        return false;
    }
    // Loading over an existing model reuses this object, so its old links must go first. The tags
    // below are optional: without them the object ends up with no receivers and in-order routing.
    receivers.clear();
    receiverProbs.clear();
    receiverCount = 0;
    routing = crInOrder;
    if (kind != okDispose) {
        if (in.Optional("RCDT")) {
            // The count must be read first, since it gives the length of both arrays.
            if (!in.Byte(receiverCount) || !in.ByteArray(receivers, receiverCount) ||
                !in.FloatArray(receiverProbs, receiverCount)) {
                return false;
            }
        }
        if (in.Optional("RCCH") && !in.Byte(routing)) {
            return false;
        }
    }
    return in.Expect("XYDT") && in.Int32(x) && in.Int32(y);
}

SMO_ENGINE_END
