// The channel's record in model files.
#include "engine/channel.h"
#include "engine/queuing_system.h"
#include "stream/histogram_record.h"
#include "stream/model_stream.h"
#include "stream/record_fields.h"

SMO_ENGINE_BEGIN

void CChannel::Save(ModelWriter& out) {
    // The tags are written in the order in which Load asks for them, so a block added or moved
    // here must be added or moved there too.
    const size_t n = model->requestTypeCount;
    CQSObject::Save(out);
    out.Tag("DVCT");
    out.Byte(deviceCount);
    out.Tag("SRDT");
    out.Byte(static_cast<uint8_t>(sources.size()));
    WriteBytes(out, sources, sources.size(), 0);
    for (size_t i = 0; i < sources.size(); ++i) {
        // The count byte promises one probability per source, so a short sourceProbs is filled up
        // with zeros: three sources with one probability write that one, then 0 and 0.
        out.Float(i < sourceProbs.size() ? sourceProbs[i] : 0.0f);
    }
    out.Tag("RTTF");
    out.Byte(transformOn);
    if (n > 0) {
        // Unlike the two blocks after it, this one is written whenever there are request types,
        // because Load then refuses a record without it.
        out.Tag("RQAC");
        WriteBytes(out, accepted, n, 1);
        if (!serviceLaws.empty()) {
            out.Tag("RQPT");
            WriteLaws(out, serviceLaws, n);
        }
        if (!transform.empty()) {
            out.Tag("TRQT");
            for (size_t t = 0; t < n; ++t) {
                // Types past the end of transform are written as themselves: with n = 4 and
                // transform {1, 0}, the bytes are 1, 0, 2, 3.
                out.Byte(t < transform.size() ? transform[t] : static_cast<uint8_t>(t));
            }
        }
    }
    out.Tag("FLAL");
    out.Byte(failuresOn);
    out.Tag("WKTM");
    out.Law(workLaw);
    out.Tag("RPTM");
    out.Law(repairLaw);
    out.Tag("FLRL");
    out.Byte(failureRule);
    out.Tag("RSCH");
    out.Byte(reserve);
    out.Tag("SRCH");
    out.Byte(sourceRule);
    out.Tag("DWTF");
    out.Byte(collectIdleHistogram);
    out.Tag("PRTF");
    out.Byte(collectServiceHistogram);
    out.Tag("USEC");
    out.Float(utilisation);
    out.Tag("ADWT");
    out.Float(avgIdle);
    out.Tag("MDWT");
    out.Float(maxIdle);
    out.Tag("DWTD");
    WriteHistogram(out, idleHistogram);
    out.Tag("APRT");
    out.Float(avgService);
    out.Tag("MIPT");
    out.Float(minService);
    out.Tag("MAPT");
    out.Float(maxService);
    out.Tag("PRTD");
    WriteHistogram(out, serviceHistogram);
    WriteResult(out, "RQCT", reservedCounts, n + 1);
    out.Tag("ENDC");
}

bool CChannel::Load(ModelReader& in) {
    const uint8_t n = model->requestTypeCount;
    // Fields are read straight into the members, so a false return leaves the channel partly
    // overwritten. One count sizes both arrays, which keeps sources, sourceProbs and sourceCount
    // in agreement.
    if (!CQSObject::Load(in) || !in.Expect("DVCT") || !in.Byte(deviceCount) || !in.Expect("SRDT") ||
        !in.Byte(sourceCount) || !in.ByteArray(sources, sourceCount) ||
        !in.FloatArray(sourceProbs, sourceCount)) {
        return false;
    }
    // With zero devices, the test busy >= deviceCount in BusyChanged would hold even for an idle
    // channel.
    if (deviceCount == 0) {
        return in.Fail();
    }
    transformOn = 0;
    if (in.Optional("RTTF") && !in.Byte(transformOn)) {
        return false;
    }
    // Without the accepted flags the channel cannot tell which requests it serves.
    accepted.clear();
    if (in.Optional("RQAC")) {
        if (!in.ByteArray(accepted, n)) {
            return false;
        }
    } else if (!in.Ok() || n > 0) {
        // The block may be missing only while the model has no request types, which is just when
        // Save leaves it out.
        return in.Fail();
    }
    // Absent arrays stay absent, so that saving the file again writes what it held.
    serviceLaws.clear();
    if (in.Optional("RQPT") && !ReadUsableLaws(in, serviceLaws, n)) {
        return false;
    }
    transform.clear();
    if (in.Optional("TRQT")) {
        if (!in.ByteArray(transform, n)) {
            return false;
        }
        // A target is itself a request type, so it must be below n: with three types, 0 to 2 pass
        // and 3 fails the load.
        for (uint8_t target : transform) {
            if (target >= n) {
                return in.Fail();
            }
        }
    }
    // Each of the five blocks below may be absent on its own. Without these defaults, a missing
    // one would leave the setting the channel had before the load.
    failuresOn = 0;
    workLaw = DLaw{};
    repairLaw = DLaw{};
    failureRule = frToRefusal;
    reserve = kNone;
    if ((in.Optional("FLAL") && !in.Byte(failuresOn)) ||
        (in.Optional("WKTM") && !ReadUsableLaw(in, workLaw)) ||
        (in.Optional("RPTM") && !ReadUsableLaw(in, repairLaw)) ||
        (in.Optional("FLRL") && !in.Byte(failureRule)) ||
        (in.Optional("RSCH") && !in.Byte(reserve))) {
        return false;
    }
    // These blocks are required, and the chain stops at the first one that fails. The reserved
    // counts have one entry more than there are types, as in Save.
    return in.Expect("SRCH") && in.Byte(sourceRule) && in.Expect("DWTF") &&
           in.Byte(collectIdleHistogram) && in.Expect("PRTF") && in.Byte(collectServiceHistogram) &&
           in.Expect("USEC") && in.Float(utilisation) && in.Expect("ADWT") &&
           ReadStoredTime(in, avgIdle) && in.Expect("MDWT") && in.Float(maxIdle) &&
           in.Expect("DWTD") && ReadHistogram(in, idleHistogram) && in.Expect("APRT") &&
           ReadStoredTime(in, avgService) && in.Expect("MIPT") && in.Float(minService) &&
           in.Expect("MAPT") && in.Float(maxService) && in.Expect("PRTD") &&
           ReadHistogram(in, serviceHistogram) &&
           ReadResult(in, "RQCT", reservedCounts, size_t(n) + 1) && in.Expect("ENDC");
}

SMO_ENGINE_END
