/*
 * Writes the per-entry arrays of a model record and reads them back, turning down numbers that a
 * run could not use. The writers and ReadResult work as pairs: a result whose size does not match
 * is left out together with its tag, and the reader treats a missing tag as an empty result. The
 * checked readers first let ModelReader parse, then test the values and report a bad one through
 * the reader's Fail.
 */
#include "stream/record_fields.h"

#include <cmath>

#include "stream/model_stream.h"

void WriteBytes(ModelWriter& out, const std::vector<uint8_t>& values, size_t n, uint8_t fill) {
    for (size_t i = 0; i < n; ++i) {
        // With values {7}, n = 3 and fill 1 the bytes are 7, 1, 1.
        out.Byte(i < values.size() ? values[i] : fill);
    }
}

void WriteLaws(ModelWriter& out, const std::vector<DLaw>& laws, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        out.Law(i < laws.size() ? laws[i] : DLaw{});
    }
}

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

bool ReadResult(ModelReader& in, std::string_view tag, std::vector<uint32_t>& values,
                size_t entries) {
    values.clear();
    if (!in.Optional(tag)) {
        // A missing tag is no error in itself, so the answer is whether the reader was still good
        // before it.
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

bool LawUsable(const DLaw& law) {
    // Both parameters are tested even for kinds that use only one, and infinity has to be caught
    // here because it would pass the bounds below.
    if (!std::isfinite(law.p1) || !std::isfinite(law.p2)) {
        return false;
    }
    switch (law.kind) {
    case lkDeterministic:
        return law.p1 >= 0.0f;
    case lkUniform:
        // Equal bounds pass.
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
