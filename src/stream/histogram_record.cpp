/*
 * Turns both kinds of histogram into the same record layout and back: 18 bytes of fixed fields
 * ending in the array flag, then 4 bytes per interval if the flag is 1. The record names neither
 * its fields nor its kind, so writer and reader must keep the same order and the caller must know
 * which kind comes next.
 */
#include "stream/histogram_record.h"

#include "stream/model_stream.h"

namespace {

// The one-byte mark before the per-interval array; any other value is damage.
bool ReadArrayFlag(ModelReader& in, bool& present) {
    uint8_t flag = 0;
    if (!in.Byte(flag)) {
        return false;
    }
    // Failing through the reader, not just returning false, makes every later read fail too.
    if (flag > 1) {
        return in.Fail();
    }
    present = flag == 1;
    return true;
}

} // namespace

void WriteHistogram(ModelWriter& out, const CFDistribution& histogram) {
    out.Float(histogram.lower);
    out.Float(histogram.upper);
    out.Byte(histogram.intervals);
    out.Uint32(histogram.valueCount);
    out.Float(histogram.width);
    // An array that does not match the number of intervals cannot be described by the record.
    const bool present =
        !histogram.counts.empty() && histogram.counts.size() == histogram.intervals;
    // The array length is not written separately: the reader takes it from the interval count, so
    // 8 intervals must mean exactly 8 entries or everything after them would shift.
    out.Byte(present ? 1 : 0);
    if (present) {
        for (uint32_t count : histogram.counts) {
            out.Uint32(count);
        }
    }
}

void WriteHistogram(ModelWriter& out, const CIDistribution& histogram) {
    out.Int32(histogram.lower);
    out.Int32(histogram.upper);
    out.Byte(histogram.intervals);
    out.Uint32(histogram.valueCount);
    out.Int32(histogram.width);
    const bool present =
        !histogram.weights.empty() && histogram.weights.size() == histogram.intervals;
    out.Byte(present ? 1 : 0);
    if (present) {
        for (float weight : histogram.weights) {
            out.Float(weight);
        }
    }
}

bool ReadHistogram(ModelReader& in, CFDistribution& histogram) {
    bool present = false;
    // The chain stops at the first failed read, and fields read before it keep their new values,
    // so after false the histogram may be partly overwritten.
    if (!in.Float(histogram.lower) || !in.Float(histogram.upper) || !in.Byte(histogram.intervals) ||
        !in.Uint32(histogram.valueCount) || !in.Float(histogram.width) ||
        !ReadArrayFlag(in, present)) {
        return false;
    }
    // Without this, a record with flag 0 would leave the histogram's previous array in place.
    histogram.counts.clear();
    return !present || in.Uint32Array(histogram.counts, histogram.intervals);
}

bool ReadHistogram(ModelReader& in, CIDistribution& histogram) {
    bool present = false;
    if (!in.Int32(histogram.lower) || !in.Int32(histogram.upper) || !in.Byte(histogram.intervals) ||
        !in.Uint32(histogram.valueCount) || !in.Int32(histogram.width) ||
        !ReadArrayFlag(in, present)) {
        return false;
    }
    histogram.weights.clear();
    return !present || in.FloatArray(histogram.weights, histogram.intervals);
}
