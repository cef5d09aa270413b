// The dispose's record in model files.
#include "engine/dispose.h"
#include "engine/queuing_system.h"
#include "stream/histogram_record.h"
#include "stream/model_stream.h"
#include "stream/record_fields.h"

SMO_ENGINE_BEGIN

#ifdef SMO_DOUBLE_TIME
namespace {

// The file keeps the mean lifetimes in float.
void WriteResult(ModelWriter& out, std::string_view tag, const std::vector<double>& values,
                 size_t entries) {
    ::WriteResult(out, tag, std::vector<float>(values.begin(), values.end()), entries);
}
bool ReadResult(ModelReader& in, std::string_view tag, std::vector<double>& values,
                size_t entries) {
    // The values are replaced even when the read fails, by whatever `stored` then holds.
    std::vector<float> stored;
    const bool read = ::ReadResult(in, tag, stored, entries);
    values.assign(stored.begin(), stored.end());
    return read;
}
using ::ReadResult;
using ::WriteResult;

} // namespace
#endif

// Load reads the same tags in the same order, so a change to one needs the same change in the
// other.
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
    // The record has one histogram for each entry and no mark for an absent one, so null entries
    // are filled here and stay filled in the object after saving.
    lifeHist.resize(entries);
    for (auto& histogram : lifeHist) {
        if (!histogram) {
            histogram = std::make_unique<CFDistribution>();
        }
        WriteHistogram(out, *histogram);
    }
    out.Tag("ENDD");
}

bool CDispose::Load(ModelReader& in) {
    // The number of entries comes from the model, not from this record, so the model's type count
    // must be set before its objects load; 3 types mean 4 flags and 4 histograms.
    const size_t entries = size_t(model->requestTypeCount) + 1;
    if (!CQSObject::Load(in) || !ReadResult(in, "ALFT", lifeTime, entries) ||
        !ReadResult(in, "MILT", minLifeTime, entries) ||
        !ReadResult(in, "MALT", maxLifeTime, entries) || !in.Expect("LFTF") ||
        !in.ByteArray(lifeHistOn, entries) || !in.Expect("LFTD")) {
        return false;
    }
    // A histogram that fails to read leaves lifeHist shorter than lifeHistOn, and the caller
    // learns of it only by the false returned.
    lifeHist.clear();
    for (size_t e = 0; e < entries; ++e) {
        auto histogram = std::make_unique<CFDistribution>();
        if (!ReadHistogram(in, *histogram)) {
            return false;
        }
        lifeHist.push_back(std::move(histogram));
    }
    return in.Expect("ENDD");
}

SMO_ENGINE_END
