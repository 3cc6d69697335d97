/*
 * Keeps the keys sorted as they are inserted and answers the blended value for a time. Each
 * insertion shifts the later keys in two parallel arrays, refreshes the reciprocal spans next to
 * the new key, then the duration and the constant flag. Evaluate relies on all of these being
 * current: a constant track answers its cached value at once, otherwise the time becomes a
 * fraction of the duration, the fraction a span and the span a blend.
 */
#include "ui/usi_keyframe_track.h"

#include <cmath>
#include <cstring>

void USI_KeyframeTrack::Reset(int32_t count)
{
    m_Keys.Array_GetStorage().Reconstruct(count);
    m_KeyTimes.Array_GetStorage().Reconstruct(count);
    m_Keys.Resize(0, 0);
    m_KeyTimes.Resize(0, 0);
    m_KeyCount = 0;
    m_Duration = 0.0f;
    m_Constant = 0;
}

void USI_KeyframeTrack::Release()
{
    Reset(0);
}

int32_t USI_KeyframeTrack::InsertKey(float time, const KeyValue& value)
{
    int32_t position = m_KeyCount;
    while (position > 0 && m_KeyTimes[position - 1] >= time) --position;

    m_Keys.Resize(m_KeyCount + 1, 1);
    m_KeyTimes.Resize(m_KeyCount + 1, 1);
    // With 3 keys and position 1, keys 1 and 2 move to 2 and 3. The arrays have already grown, so
    // the last slot exists; the ranges overlap, which memmove allows.
    const int32_t behind = m_KeyCount - position;
    if (behind > 0)
    {
        std::memmove(static_cast<void*>(&m_Keys[position + 1]), &m_Keys[position], size_t(behind) * sizeof(KeyEntry));
        std::memmove(&m_KeyTimes[position + 1], &m_KeyTimes[position], size_t(behind) * sizeof(float));
    }
    ++m_KeyCount;
    m_Keys[position].value = value;
    m_KeyTimes[position] = time;
    const int32_t last = m_KeyCount - 1;
    m_Keys[position].reciprocalSpan = position == last ? 0.0f : 1.0f / (m_KeyTimes[position + 1] - time);
    // The key before now ends its span at the new key; no other span changes.
    if (position > 0) m_Keys[position - 1].reciprocalSpan = 1.0f / (time - m_KeyTimes[position - 1]);
    if (position == 0) m_FirstTime = time;
    m_Duration = m_KeyTimes[last] - m_KeyTimes[0];
    UpdateConstant(kConstantTolerance);
    return position;
}

void USI_KeyframeTrack::UpdateConstant(float tolerance)
{
    if (m_KeyCount <= 0)
    {
        m_Constant = 0;
        return;
    }
    const float* first = m_Keys[0].value.Floats();
    for (int32_t i = 1; i < m_KeyCount; ++i)
    {
        const float* other = m_Keys[i].value.Floats();
        // The negated test makes a NaN count as a difference.
        for (int32_t k = 0; k < KeyValue::kFloats; ++k)
            if (!(std::fabs(other[k] - first[k]) <= tolerance))
            {
                m_Constant = 0;
                return;
            }
    }
    m_Constant = 1;
    m_CachedValue = m_Keys[0].value;
}

void USI_KeyframeTrack::Evaluate(float time, KeyValue& out) const
{
    // A single key is constant too, so it does not reach the division by the duration.
    if (m_Constant)
    {
        out = m_CachedValue;
        return;
    }
    if (m_KeyCount <= 0)
    {
        out = KeyValue();
        return;
    }

    const int32_t last = m_KeyCount - 1;
    const bool loop = (m_Mode & MODE_LOOP) != 0;
    int32_t i = 0;
    float f = 0.0f;
    // Looping keys at 1 and 3 with time 6: p is 2.5, its fraction 0.5, and s is 2.
    float p = (time - m_FirstTime) / m_Duration;
    bool search = true;
    if (loop)
        p = p - std::floor(p);
    else if (p <= 0.0f)
        search = false;
    else if (p >= 1.0f)
    {
        i = last;
        search = false;
    }
    if (search)
    {
        const float s = m_FirstTime + m_Duration * p;
        int32_t lo = 0, hi = last - 1;
        bool hit = false;
        while (lo <= hi)
        {
            const int32_t mid = (lo + hi) / 2;
            if (m_KeyTimes[mid] > s)
                hi = mid - 1;
            else if (s > m_KeyTimes[mid + 1])
                lo = mid + 1;
            else
            {
                i = mid;
                f = (s - m_KeyTimes[mid]) * m_Keys[mid].reciprocalSpan;
                hit = true;
                break;
            }
        }
        // Rounding can put s just outside the keys: lo is then 0 or last, and f stays 0.
        if (!hit) i = lo;
    }

    if (m_Mode & MODE_LINEAR)
    {
        const int32_t j = i + 1 > last ? (loop ? 0 : last) : i + 1;
        (Lanes::Load(m_Keys[i].value) * (1.0f - f) + Lanes::Load(m_Keys[j].value) * f).Store(out);
        return;
    }
    if (!(m_Mode & MODE_CUBIC))
    {
        out = m_Keys[i].value;
        return;
    }

    int32_t a, b, c;
    if (loop)
    {
        // In a loop the last key stands at the same moment as key 0, so neighbours step over it:
        // with 4 keys and i 2, a, b and c are 1, 3 and 1.
        a = i == 0 ? last - 1 : i - 1;
        b = i + 1 > last ? 1 : i + 1;
        c = b + 1 > last ? 1 : b + 1;
    }
    else
    {
        a = i - 1 < 0 ? 0 : i - 1;
        b = i + 1 > last ? last : i + 1;
        c = i + 2 > last ? last : i + 2;
    }
    const float f2 = f * f;
    const float f3 = f2 * f;
    // The weights sum to 1: f 0 gives 0, 1, 0, 0 and f 0.5 gives -0.0625, 0.5625, 0.5625, -0.0625.
    const float w0 = (2.0f * f2 - f3 - f) / 2.0f;
    const float w1 = (3.0f * f3 - 5.0f * f2 + 2.0f) / 2.0f;
    const float w2 = (4.0f * f2 - 3.0f * f3 + f) / 2.0f;
    const float w3 = (f3 - f2) / 2.0f;
    const Lanes sum = ((Lanes::Load(m_Keys[a].value) * w0 + Lanes::Load(m_Keys[i].value) * w1) +
                       Lanes::Load(m_Keys[b].value) * w2) +
                      Lanes::Load(m_Keys[c].value) * w3;
    sum.Store(out);
}
