/*
 * Turns study settings into a tagged, length-prefixed record and back. The writer collects the
 * fields in a buffer of their own, because the length that precedes them is known only once they
 * are all written. The reader confines itself to that length and gives up the whole record for the
 * defaults as soon as one check fails. The body carries no field names, so WriteStudyRecord and
 * ReadBody must go through the fields in exactly the same order, and a new field belongs at the
 * end under a higher version.
 */
#include "files/study_record.h"

#include <bit>
#include <cmath>

#include "stream/model_stream.h"

namespace {

// Version 2 adds the generator and the time's precision after the fields of version 1, version 3
// the automatic warm-up after those; each record is written in the first version that holds it,
// so settings that keep the later fields at their defaults are still written byte for byte as
// before.
uint8_t VersionFor(const StudySettings& settings) {
    // Tested first because a version 3 body also contains the version 2 fields: automatic warm-up
    // with the Lcg generator still gives 3, and the generator and time bytes are then written with
    // their default values.
    if (settings.warmupAuto) {
        return 3;
    }
    return settings.generator != RandomGenerator::Lcg || settings.doubleTime ? 2 : 1;
}

void WriteDouble(ModelWriter& out, double value) {
    // The bit pattern is stored, not a rounded text, so a value reads back exactly. The low half
    // goes first: 1.0 is 0x3FF0000000000000 and is written as 0, then 0x3FF00000.
    const auto bits = std::bit_cast<uint64_t>(value);
    out.Uint32(uint32_t(bits));
    out.Uint32(uint32_t(bits >> 32));
}

bool ReadDouble(ModelReader& in, double& value) {
    uint32_t low = 0;
    uint32_t high = 0;
    if (!in.Uint32(low) || !in.Uint32(high)) {
        return false;
    }
    // The high half is widened before the shift; shifting a 32-bit value by 32 would be undefined.
    value = std::bit_cast<double>(uint64_t(high) << 32 | low);
    return true;
}

void WriteIndicator(ModelWriter& out, const StudyIndicator& indicator) {
    out.ShortText(indicator.object);
    out.Byte(indicator.code);
    out.ShortText(indicator.requestType);
}

bool ReadIndicator(ModelReader& in, StudyIndicator& indicator) {
    return in.ShortText(indicator.object) && in.Byte(indicator.code) &&
           in.ShortText(indicator.requestType);
}

// A level or a precision: strictly between 0 and 1, as the window takes them.
bool Fraction(double value) {
    // NaN fails both comparisons, so it is refused as well.
    return value > 0.0 && value < 1.0;
}

// Fills settings as it goes, so after false they may be half read and the caller must drop them.
bool ReadBody(ModelReader& in, StudySettings& settings) {
    uint8_t version = 0;
    uint8_t has = 0;
    if (!in.Byte(version) || version < 1 || !in.Uint32(settings.replications) ||
        settings.replications < 1 || settings.replications > StudySettings::kMostReplications ||
        !ReadDouble(in, settings.confidence) || !Fraction(settings.confidence)) {
        return false;
    }
    double precision = 0.0;
    // The value follows its flag even when the flag is 0, so it must be read either way to stay in
    // step. Its range matters only when the flag is set, since the 0.0 written for an absent
    // precision would fail Fraction.
    if (!in.Byte(has) || !ReadDouble(in, precision)) {
        return false;
    }
    if (has != 0) {
        if (!Fraction(precision)) {
            return false;
        }
        settings.precision = precision;
    }
    float warmup = 0.0f;
    if (!in.Byte(has) || !in.Float(warmup)) {
        return false;
    }
    if (has != 0) {
        // The comparison alone would let infinity through.
        if (!std::isfinite(warmup) || !(warmup > 0.0f)) {
            return false;
        }
        settings.warmup = warmup;
    }
    if (!in.Byte(has)) {
        return false;
    }
    // Unlike the two optional numbers above, an absent chart leaves no placeholder: its bytes
    // exist only when the flag is set.
    if (has != 0) {
        StudyIndicator chart;
        if (!ReadIndicator(in, chart)) {
            return false;
        }
        settings.chart = chart;
    }
    uint32_t count = 0;
    // Each indicator takes at least three bytes: a count the body cannot hold is damage.
    if (!in.Uint32(count) || count > in.Remaining() / 3) {
        return false;
    }
    // With 10 bytes left after the count, 3 indicators are still tried and 4 are refused before
    // the loop starts.
    for (uint32_t i = 0; i < count; ++i) {
        StudyIndicator target;
        if (!ReadIndicator(in, target)) {
            return false;
        }
        settings.precisionFor.push_back(std::move(target));
    }
    if (version >= 2) {
        uint8_t generator = 0;
        uint8_t doubleTime = 0;
        if (!in.Byte(generator) || !in.Byte(doubleTime) ||
            generator > uint8_t(RandomGenerator::Philox) || doubleTime > 1) {
            return false;
        }
        // The cast relies on the range check above; a byte beyond Philox would name no generator.
        settings.generator = RandomGenerator(generator);
        settings.doubleTime = doubleTime != 0;
    }
    if (version >= 3) {
        uint8_t warmupAuto = 0;
        if (!in.Byte(warmupAuto) || warmupAuto > 1) {
            return false;
        }
        settings.warmupAuto = warmupAuto != 0;
    }
    return in.Ok();
}

} // namespace

void WriteStudyRecord(ModelWriter& out, const StudySettings& settings) {
    if (settings == StudySettings{}) {
        return;
    }
    std::vector<uint8_t> body;
    ModelWriter fields(body);
    const uint8_t version = VersionFor(settings);
    fields.Byte(version);
    fields.Uint32(settings.replications);
    WriteDouble(fields, settings.confidence);
    fields.Byte(settings.precision ? 1 : 0);
    WriteDouble(fields, settings.precision.value_or(0.0));
    fields.Byte(settings.warmup ? 1 : 0);
    fields.Float(settings.warmup.value_or(0.0f));
    fields.Byte(settings.chart ? 1 : 0);
    if (settings.chart) {
        WriteIndicator(fields, *settings.chart);
    }
    fields.Uint32(uint32_t(settings.precisionFor.size()));
    for (const StudyIndicator& target : settings.precisionFor) {
        WriteIndicator(fields, target);
    }
    if (version >= 2) {
        fields.Byte(uint8_t(settings.generator));
        fields.Byte(settings.doubleTime ? 1 : 0);
    }
    if (version >= 3) {
        fields.Byte(settings.warmupAuto ? 1 : 0);
    }
    out.Tag("STDY");
    // The length covers the body alone, without the tag and the length field itself.
    out.Uint32(uint32_t(body.size()));
    out.Bytes(body.data(), body.size());
}

StudySettings ReadStudyRecord(const uint8_t* data, size_t size) {
    ModelReader in(data, size);
    uint32_t length = 0;
    if (size == 0 || !in.Expect("STDY") || !in.Uint32(length) || length > in.Remaining()) {
        return {};
    }
    // The size minus what remains is the number of bytes already consumed, which is where the body
    // starts. The second reader ends with the record, so a damaged field cannot run on into bytes
    // behind it.
    ModelReader body(data + (size - in.Remaining()), length);
    StudySettings settings;
    return ReadBody(body, settings) ? settings : StudySettings{};
}
