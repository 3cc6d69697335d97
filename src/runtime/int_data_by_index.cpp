/*
 * Turns a float position into table indexes, clamped at the ends or wrapped around, plus name
 * tables for the address and sampling modes. Both lookups first sanitise the position and need a
 * count of at least 1; one picks a single entry, the other four neighbours and a blend fraction.
 */
#include "runtime/int_data_by_index.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kDataByIndexEpsilon = 1.1920929e-7f;

float DataByIndexSafePosition(float position)
{
    // NaN, infinities and negatives become 0 before any integer conversion, so -1 does not wrap to
    // the last entry.
    return std::isfinite(position) && position > 0.0f ? position : 0.0f;
}
} // namespace

INT_DataByIndexBase::ADDRESS_MODE::Table* INT_DataByIndexBase::ADDRESS_MODE::GetStaticEnumByString()
{
    static MOS_Static::Node<Table, 1> node;
    return CON_EnumByString_GetStatic(node, "INT_DataByIndexBase::ADDRESS_MODE::ITEM", {{Clamp, "Clamp"}, {Wrap, "Wrap"}});
}

INT_DataByIndexBase::SAMPLING_MODE::Table* INT_DataByIndexBase::SAMPLING_MODE::GetStaticEnumByString()
{
    static MOS_Static::Node<Table, 1> node;
    return CON_EnumByString_GetStatic(node, "INT_DataByIndexBase::SAMPLING_MODE::ITEM",
                                      {{Nearest, "Nearest"}, {Linear, "Linear"}, {Cubic, "Cubic"}});
}

int32_t INT_DataByIndexBase::DataByIndex_GetNearest(int32_t count, float position, int32_t clamp)
{
    // The epsilon sends position 0.5 to entry 0. With count 4, position 3.6 gives 3 clamped, 0
    // wrapped.
    const float p = DataByIndexSafePosition(position) + 0.5f - kDataByIndexEpsilon;
    const float n = float(count);
    if (clamp) return p >= n ? count - 1 : std::max(int32_t(p), 0);
    const int32_t index = int32_t(std::fmod(std::max(p, 0.0f), n));
    return index < count ? index : count - 1;
}

INT_DataByIndexBase::Span INT_DataByIndexBase::DataByIndex_GetSpan(int32_t count, float position, int32_t clamp)
{
    Span s{};
    int32_t index = 0;
    if (count == 1)
        s.fraction = 0.5f;
    else
    {
        const float n = float(count);
        float p = DataByIndexSafePosition(position);
        p = clamp ? std::min(p, n - kDataByIndexEpsilon) : std::fmod(p, n);
        // With count 4 the clamped limit rounds back to 4.0, so this min holds index at 3 and
        // fraction reaches 1.
        index = std::min(int32_t(p), count - 1);
        s.fraction = p - float(index);
    }
    const int32_t last = count - 1;
    int32_t next = index + 1;
    if (next > last) next = clamp ? last : 0;
    int32_t previous = index - 1;
    if (previous < 0) previous = clamp ? 0 : last;
    int32_t after = next + 1;
    if (after > last) after = clamp ? last : 0;
    // Count 4, position 3.25: wrapped 2, 3, 0, 1; clamped 2, 3, 3, 3.
    s.index[0] = previous;
    s.index[1] = index;
    s.index[2] = next;
    s.index[3] = after;
    return s;
}
