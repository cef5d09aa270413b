// The queue's record in model files.
#include "engine/queue.h"
#include "engine/queuing_system.h"
#include "stream/histogram_record.h"
#include "stream/model_stream.h"
#include "stream/record_fields.h"

// Writes a queue to a model file and reads it back as a sequence of four-letter tags and values.
// Save and Load walk the same fields in the same order, so a change to one needs the matching
// change in the other. Both begin with the base object's part and both use the model's request
// type count, which must therefore be known before a queue is loaded. The admitted flags come
// ahead of the histograms because they decide which histogram records are present.
SMO_ENGINE_BEGIN

namespace {

// Entry 0 and the entries of admitted types have histogram records; the others have none.
bool EntryStored(const std::vector<uint8_t>& admitted, size_t entry) {
    // Entry e belongs to request type e - 1, so entry 3 looks at admitted[2]. Testing entry 0
    // first keeps the unsigned subtraction from wrapping, and a type beyond the end of the array
    // counts as not admitted.
    return entry == 0 || (entry - 1 < admitted.size() && admitted[entry - 1] != 0);
}

template <typename Histogram>
void WriteEntries(ModelWriter& out, std::vector<std::unique_ptr<Histogram>>& histograms,
                  const std::vector<uint8_t>& admitted, size_t entries) {
    histograms.resize(entries);
    for (size_t e = 0; e < entries; ++e) {
        if (!EntryStored(admitted, e)) {
            continue;
        }
        // An entry that must be stored may have no histogram yet; a default one is made because
        // the reader expects a record for it.
        if (!histograms[e]) {
            histograms[e] = std::make_unique<Histogram>();
        }
        WriteHistogram(out, *histograms[e]);
    }
}

template <typename Histogram>
bool ReadEntries(ModelReader& in, std::vector<std::unique_ptr<Histogram>>& histograms,
                 const std::vector<uint8_t>& admitted, size_t entries) {
    // Clearing before the resize drops the old histograms, so entries without a record end up null
    // instead of keeping earlier data.
    histograms.clear();
    histograms.resize(entries);
    for (size_t e = 0; e < entries; ++e) {
        if (!EntryStored(admitted, e)) {
            continue;
        }
        histograms[e] = std::make_unique<Histogram>();
        if (!ReadHistogram(in, *histograms[e])) {
            return false;
        }
    }
    return true;
}

} // namespace

void CQueue::Save(ModelWriter& out) {
    const size_t n = model->requestTypeCount;
    const size_t entries = n + 1;
    CQSObject::Save(out);
    out.Tag("RQCH");
    out.Byte(selectionRule);
    out.Tag("APRF");
    out.Byte(usePriority);
    out.Tag("CLMF");
    out.Byte(lengthLimited);
    out.Tag("WTRL");
    out.Byte(waitLimitRule);
    out.Tag("WTLM");
    out.Float(waitLimit);
    out.Tag("RQCL");
    out.Uint32(lengthLimit);
    // The histogram entries below follow the flags as written, so pad them the same way.
    admitted.resize(n, 1);
    // Load accepts a missing RQAC only when the model has no request types, so the tag is left out
    // in just that case.
    if (n > 0) {
        out.Tag("RQAC");
        WriteBytes(out, admitted, n, 1);
        if (!waitLimitLaws.empty()) {
            out.Tag("WLDL");
            WriteLaws(out, waitLimitLaws, n);
        }
    }
    out.Tag("QLTF");
    WriteBytes(out, lengthHistOn, entries, 0);
    out.Tag("WTFL");
    WriteBytes(out, waitHistOn, entries, 0);
    if (model->resultsPresent == 1) {
        WriteResult(out, "RFCF", refusals, entries);
        WriteResult(out, "AWTM", waitTime, entries);
        WriteResult(out, "MIWT", minWaitTime, entries);
        WriteResult(out, "MAWT", maxWaitTime, entries);
        WriteResult(out, "AQLT", avgLength, entries);
        WriteResult(out, "MAQL", maxLength, entries);
        WriteResult(out, "RQCT", inQueue, entries);
        WriteResult(out, "NINC", zeroWaitCount, entries);
    }
    out.Tag("WTMD");
    WriteEntries(out, waitHist, admitted, entries);
    out.Tag("QLTD");
    WriteEntries(out, lengthHist, admitted, entries);
    out.Tag("ENDQ");
}

bool CQueue::Load(ModelReader& in) {
    const uint8_t n = model->requestTypeCount;
    const size_t entries = size_t(n) + 1;
    if (!CQSObject::Load(in) || !in.Expect("RQCH") || !in.Byte(selectionRule)) {
        return false;
    }
    // A record without APRF loads with usePriority at 0, whatever the queue held before.
    usePriority = 0;
    if (in.Optional("APRF") && !in.Byte(usePriority)) {
        return false;
    }
    if (!in.Expect("CLMF") || !in.Byte(lengthLimited) || !in.Expect("WTRL") ||
        !in.Byte(waitLimitRule) || !in.Expect("WTLM") || !ReadFinite(in, waitLimit) ||
        !in.Expect("RQCL") || !in.Uint32(lengthLimit)) {
        return false;
    }
    // Rules without a defined behaviour would leave a channel's pull without a request.
    if (selectionRule > srLeastTimeLeft || waitLimitRule > wlFixed) {
        return in.Fail();
    }
    // The admitted flags decide which histogram records follow, so they cannot be guessed.
    admitted.clear();
    // With the tag absent, the record passes only if the stream is still sound and there are no
    // request types; admitted then stays empty and just entry 0 has histograms.
    if (in.Optional("RQAC")) {
        if (!in.ByteArray(admitted, n)) {
            return false;
        }
    } else if (!in.Ok() || n > 0) {
        return in.Fail();
    }
    // Without "WLDL" the array stays absent, so that saving the file again does not add it.
    waitLimitLaws.clear();
    if (in.Optional("WLDL") && !ReadUsableLaws(in, waitLimitLaws, n)) {
        return false;
    }
    // The chain stops at the first failure and does not undo what was read before it, so a queue
    // whose Load returned false may be partly overwritten.
    return in.Expect("QLTF") && in.ByteArray(lengthHistOn, entries) && in.Expect("WTFL") &&
           in.ByteArray(waitHistOn, entries) && ReadResult(in, "RFCF", refusals, entries) &&
           ReadResult(in, "AWTM", waitTime, entries) &&
           ReadResult(in, "MIWT", minWaitTime, entries) &&
           ReadResult(in, "MAWT", maxWaitTime, entries) &&
           ReadResult(in, "AQLT", avgLength, entries) &&
           ReadResult(in, "MAQL", maxLength, entries) && ReadResult(in, "RQCT", inQueue, entries) &&
           ReadResult(in, "NINC", zeroWaitCount, entries) && in.Expect("WTMD") &&
           ReadEntries(in, waitHist, admitted, entries) && in.Expect("QLTD") &&
           ReadEntries(in, lengthHist, admitted, entries) && in.Expect("ENDQ");
}

SMO_ENGINE_END
