// Reading the keys of an animation track: n keys, then their n times. The caller has checked the
// count against the bytes left. Any thread.
#pragma once

#include "runtime/mos_read_stream.h"

#include <cmath>
#include <cstdint>

// keep: the keys and times go into the arrays (emptied again when the stream ends early), and a
// reciprocal that is not finite (equal key times: such an interval is never entered) becomes 0.
// Otherwise (a constant track of at most two keys) they are read past and the arrays stay as
// they are. first gets the first key. False when the stream ends early.
template <class Key, class KeyArray, class TimeArray>
bool INT_ReadTrackKeys(MOS_ReadStream& stream, int32_t n, bool keep, KeyArray& keys, TimeArray& times,
                       float Key::*reciprocal, Key& first)
{
    const uint32_t keyBytes = static_cast<uint32_t>(n) * sizeof(Key);
    const uint32_t timeBytes = static_cast<uint32_t>(n) * sizeof(float);
    if (!keep)
    {
        Key scratchKeys[2];
        float scratchTimes[2];
        if (n > 2 || !stream.File_ReadBytes(scratchKeys, keyBytes) ||
            !stream.File_ReadBytes(scratchTimes, timeBytes))
            return false;
        first = scratchKeys[0];
        return true;
    }
    keys.Resize(n, 0);
    times.Resize(n, 0);
    if (n > 0 && (!stream.File_ReadBytes(keys.Array_GetItems(), keyBytes) ||
                  !stream.File_ReadBytes(times.Array_GetItems(), timeBytes)))
    {
        keys.Resize(0, 0);
        times.Resize(0, 0);
        return false;
    }
    for (int32_t k = 0; k < n; ++k)
        if (!std::isfinite(keys[k].*reciprocal)) keys[k].*reciprocal = 0.0f;
    if (n > 0) first = keys[0];
    return true;
}
