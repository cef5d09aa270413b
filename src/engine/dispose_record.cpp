// The dispose's record in model files.
#include "engine/dispose.h"
#include "engine/queuing_system.h"
#include "stream/histogram_record.h"
#include "stream/model_stream.h"
#include "stream/record_fields.h"

// Writes the lifetime results only when the model has them, then the flags and one histogram per
// entry. Saving also changes the object: lifeHist is resized and its null entries are filled with
// empty histograms, because the record has no mark for a missing one.
void CDispose::Save(ModelWriter& out) {
    const size_t entries = size_t(model->requestTypeCount) + 1;
    CQSObject::Save(out);
    if (model->resultsPresent == 1) {
        WriteResult(out, "ALFT", lifeTime, entries);
        WriteResult(out, "MILT", minLifeTime, entries);
        WriteResult(out, "MALT", maxLifeTime, entries);
    }
    out.Tag("LFTF");
    WriteBytes(out, lifeHistOn, entries, 0);
    out.Tag("LFTD");
    lifeHist.resize(entries);
    for (auto& histogram : lifeHist) {
        if (!histogram) {
            histogram = std::make_unique<CFDistribution>();
        }
        WriteHistogram(out, *histogram);
    }
    out.Tag("ENDD");
}

// The array lengths come from the model's request type count, which must be known before this
// call.
bool CDispose::Load(ModelReader& in) {
    const size_t entries = size_t(model->requestTypeCount) + 1;
    if (!CQSObject::Load(in) || !ReadResult(in, "ALFT", lifeTime, entries) ||
        !ReadResult(in, "MILT", minLifeTime, entries) ||
        !ReadResult(in, "MALT", maxLifeTime, entries) || !in.Expect("LFTF") ||
        !in.ByteArray(lifeHistOn, entries) || !in.Expect("LFTD")) {
        return false;
    }
    lifeHist.clear();
    // Reads a histogram for every entry whatever its flag says, matching Save, so no entry is null
    // after a successful load.
    for (size_t e = 0; e < entries; ++e) {
        auto histogram = std::make_unique<CFDistribution>();
        if (!ReadHistogram(in, *histogram)) {
            return false;
        }
        lifeHist.push_back(std::move(histogram));
    }
    return in.Expect("ENDD");
}
