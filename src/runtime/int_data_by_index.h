// A table of evenly spaced samples evaluated over time: nearest, linear or cubic (Catmull-Rom)
// between samples, clamped at the ends or wrapped around.
#pragma once

#include "base/mat_vector.h"
#include "runtime/con_enum_by_string.h"

#include <cstdint>
#include <vector>

class INT_DataByIndexBase
{
public:
    struct ADDRESS_MODE : MOS_StaticEnum<ADDRESS_MODE, 2>
    {
        enum ITEM : int32_t
        {
            Clamp,
            Wrap,
        };
        using Table = CON_EnumByString<ITEM, 2>;
        static Table* GetStaticEnumByString();
    };
    struct SAMPLING_MODE : MOS_StaticEnum<SAMPLING_MODE, 3>
    {
        enum ITEM : int32_t
        {
            Nearest,
            Linear,
            Cubic,
        };
        using Table = CON_EnumByString<ITEM, 3>;
        static Table* GetStaticEnumByString();
    };

    enum : uint32_t
    {
        FLAG_CLAMP = 1, // clear: wrap around
    };

    // The two samples and the fraction between them, or (cubic) the four samples and the fraction,
    // for a position in samples. The count must be at least 1; a position that is negative or not
    // finite counts as 0.
    struct Span
    {
        int32_t index[4]; // previous, index, next, after next
        float fraction;
    };
    static Span DataByIndex_GetSpan(int32_t count, float position, int32_t clamp);
    // The sample index for nearest sampling.
    static int32_t DataByIndex_GetNearest(int32_t count, float position, int32_t clamp);

    uint32_t m_Flags = 0;
    SAMPLING_MODE m_SamplingMode;
};

template <class T> class INT_DataByIndex : public INT_DataByIndexBase
{
public:
    void DataByIndex_Assign(const INT_DataByIndex& other)
    {
        m_Flags = other.m_Flags;
        m_Samples = other.m_Samples;
        m_SamplingMode.m_Value = other.m_SamplingMode.m_Value;
    }

    // The value at the time: position = count x time / duration. An empty table gives T{}.
    T DataByIndex_Evaluate(float time, float duration) const;

    std::vector<T> m_Samples;
};

// Weighted sums of the value types the tables hold.
inline MAT_Vector4 INT_DataByIndex_Scale(const MAT_Vector4& v, float w)
{
    return {v.x * w, v.y * w, v.z * w, v.w * w};
}
inline MAT_Vector4 INT_DataByIndex_Add(const MAT_Vector4& a, const MAT_Vector4& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}

template <class T> T INT_DataByIndex<T>::DataByIndex_Evaluate(float time, float duration) const
{
    const int32_t count = int32_t(m_Samples.size());
    if (count == 0) return T{};
    const float position = float(count) * time / duration;
    const int32_t clamp = (m_Flags & FLAG_CLAMP) ? 1 : 0;
    if (m_SamplingMode.m_Value == SAMPLING_MODE::Nearest)
        return m_Samples[size_t(DataByIndex_GetNearest(count, position, clamp))];
    const Span s = DataByIndex_GetSpan(count, position, clamp);
    const float f = s.fraction;
    if (m_SamplingMode.m_Value != SAMPLING_MODE::Cubic)
        return INT_DataByIndex_Add(INT_DataByIndex_Scale(m_Samples[size_t(s.index[1])], 1.0f - f),
                                   INT_DataByIndex_Scale(m_Samples[size_t(s.index[2])], f));
    const float f2 = f * f, f3 = f2 * f;
    const float w[4] = {0.5f * (2.0f * f2 - f3 - f), 0.5f * (3.0f * f3 - 5.0f * f2 + 2.0f),
                        0.5f * (4.0f * f2 - 3.0f * f3 + f), 0.5f * (f3 - f2)};
    T sum = INT_DataByIndex_Scale(m_Samples[size_t(s.index[0])], w[0]);
    for (int32_t k = 1; k < 4; ++k)
        sum = INT_DataByIndex_Add(sum, INT_DataByIndex_Scale(m_Samples[size_t(s.index[k])], w[k]));
    return sum;
}
