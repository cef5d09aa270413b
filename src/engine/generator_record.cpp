// The generator's record in model files.
#include <set>

#include "engine/generator.h"
#include "engine/queuing_system.h"
#include "stream/model_stream.h"
#include "stream/record_fields.h"

// Writes and reads the generator's part of a model file as tagged fields in a fixed order. Save
// and Load must list the same tags and fields in the same order, since Load expects each tag
// exactly where Save puts it.
SMO_ENGINE_BEGIN

void CGenerator::Save(ModelWriter& out) {
    CQSObject::Save(out);
    out.Tag("RQDT");
    out.Byte(static_cast<uint8_t>(types.size()));
    WriteBytes(out, types, types.size(), 0);
    for (size_t i = 0; i < types.size(); ++i) {
        // A missing probability is written as 0, because Load reads as many probabilities as
        // types.
        out.Float(i < typeProbs.size() ? typeProbs[i] : 0.0f);
    }
    out.Tag("EFDL");
    out.Law(intervalLaw);
    out.Tag("EQDL");
    out.Law(batchLaw);
    out.Tag("FEDL");
    out.Float(firstTime);
    out.Tag("ECLM");
    out.Uint32(reservedCount);
    out.Tag("CLMF");
    out.Byte(reservedFlag);
    out.Tag("ENDG");
}

bool CGenerator::Load(ModelReader& in) {
    if (!CQSObject::Load(in) || !in.Expect("RQDT") || !in.Byte(typeCount) ||
        !in.ByteArray(types, typeCount) || !in.FloatArray(typeProbs, typeCount)) {
        return false;
    }
    // Each type must exist in the model and occur once in the mix.
    std::set<uint8_t> seen;
    for (uint8_t type : types) {
        if (type >= model->requestTypeCount || !seen.insert(type).second) {
            return in.Fail();
        }
    }
    // The chain stops at the first failure, leaving the fields already read changed.
    return in.Expect("EFDL") && ReadUsableLaw(in, intervalLaw) && in.Expect("EQDL") &&
           ReadUsableLaw(in, batchLaw) && in.Expect("FEDL") && ReadFinite(in, firstTime) &&
           in.Expect("ECLM") && in.Uint32(reservedCount) && in.Expect("CLMF") &&
           in.Byte(reservedFlag) && in.Expect("ENDG");
}

SMO_ENGINE_END
