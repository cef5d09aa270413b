// The request type's record in model files.
#include "engine/request_type.h"
#include "stream/histogram_record.h"
#include "stream/model_stream.h"

SMO_ENGINE_BEGIN

void CRequestType::Save(ModelWriter& out) {
    // Load expects these tags in this same order, so a field added or moved here has to change
    // there too.
    out.Tag("NAME");
    out.ShortText(name);
    out.Tag("DESC");
    out.LongText(description);
    out.Tag("PRIO");
    out.Byte(priority);
    out.Tag("QDFL");
    out.Byte(collectCountHistogram);
    out.Tag("INCT");
    out.Uint32(entered);
    out.Tag("RQCT");
    out.Uint32(inSystem);
    out.Tag("AVGC");
    out.Float(avgInSystem);
    out.Tag("MAXC");
    out.Uint32(maxInSystem);
    out.Tag("QTYD");
    WriteHistogram(out, countHistogram);
    out.Tag("ENDR");
}

bool CRequestType::Load(ModelReader& in) {
    if (!in.Expect("NAME") || !in.ShortText(name) || !in.Expect("DESC") ||
        !in.LongText(description)) {
        // A failed load is not undone: name may already hold the new text.
        return false;
    }
    // Reset first, because a record without PRIO is accepted and must not leave the priority this
    // object had before.
    priority = 0;
    if (in.Optional("PRIO") && !in.Byte(priority)) {
        return false;
    }
    // The chain stops at the first tag or value that fails, leaving the fields after it as they
    // were.
    return in.Expect("QDFL") && in.Byte(collectCountHistogram) && in.Expect("INCT") &&
           in.Uint32(entered) && in.Expect("RQCT") && in.Uint32(inSystem) && in.Expect("AVGC") &&
           ReadStoredTime(in, avgInSystem) && in.Expect("MAXC") && in.Uint32(maxInSystem) &&
           in.Expect("QTYD") && ReadHistogram(in, countHistogram) && in.Expect("ENDR");
}

SMO_ENGINE_END
