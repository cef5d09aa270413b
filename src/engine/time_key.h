// The bits of a model time made to sort as unsigned integers in the high part of a key, for the
// trees of the event list and the device list: a key orders by time first, then by what its low
// bits hold. A float time takes the high 32 bits of a 64-bit key, a double one the high 64 bits
// of a 128-bit key.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/model_time.h"

SMO_ENGINE_BEGIN

#ifdef SMO_DOUBLE_TIME
__extension__ typedef unsigned __int128 TimeKey;
using TimeKeyBits = uint64_t;
#else
using TimeKey = uint64_t;
using TimeKeyBits = uint32_t;
#endif
static_assert(sizeof(TimeKeyBits) == sizeof(ModelTime));

constexpr unsigned kTimeKeyShift = 8 * (sizeof(TimeKey) - sizeof(TimeKeyBits));
// The high part of a key, where the time's bits are.
constexpr TimeKey kTimeKeyMask = ~TimeKey(0) << kTimeKeyShift;

// The time's bits made to sort as unsigned (0 and -0 alike), in the high part of a key. Only for
// times that are numbers.
inline TimeKey TimeKeyOf(ModelTime time) {
    if (time == ModelTime(0))
        time = ModelTime(0);
    constexpr TimeKeyBits sign = TimeKeyBits(1) << (8 * sizeof(TimeKeyBits) - 1);
    TimeKeyBits bits;
    std::memcpy(&bits, &time, sizeof bits);
    bits = bits & sign ? ~bits : bits | sign;
    return TimeKey(bits) << kTimeKeyShift;
}

// The time whose bits the key holds (0 for -0).
inline ModelTime TimeOfKey(TimeKey key) {
    constexpr TimeKeyBits sign = TimeKeyBits(1) << (8 * sizeof(TimeKeyBits) - 1);
    TimeKeyBits bits = TimeKeyBits(key >> kTimeKeyShift);
    bits = bits & sign ? bits & ~sign : ~bits;
    ModelTime time;
    std::memcpy(&time, &bits, sizeof time);
    return time;
}

SMO_ENGINE_END
