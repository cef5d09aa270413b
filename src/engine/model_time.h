// The type of a run's model time, event times and running sums. The engine is built twice: as
// itself with float, and in namespace double_time with double for runs that keep time and sums
// exact (engine/double_time_run.h); the stored results are float in both.
#pragma once

#ifdef SMO_DOUBLE_TIME
#define SMO_ENGINE_BEGIN namespace double_time {
#define SMO_ENGINE_END }
#else
#define SMO_ENGINE_BEGIN
#define SMO_ENGINE_END
#endif

SMO_ENGINE_BEGIN

#ifdef SMO_DOUBLE_TIME
using ModelTime = double;
#else
using ModelTime = float;
#endif

// A time or sum as a model file stores it, in float; a double one rounded once on the way.
template <typename Reader> bool ReadStoredTime(Reader& in, ModelTime& value) {
#ifdef SMO_DOUBLE_TIME
    float stored = 0.0f;
    const bool read = in.Float(stored);
    value = stored;
    return read;
#else
    return in.Float(value);
#endif
}

SMO_ENGINE_END
