// Key tracks of three-component values over time (bone positions and scales), evaluated linearly,
// with a cosine ease or a uniform Catmull-Rom spline, clamped or wrapped, with a caller-kept key hint.
#pragma once

#include "base/con_array.h"
#include "base/mat_vector.h"

#include <cmath>

class MOS_ReadStream;

// Flags of a key track.
constexpr uint32_t INT_kTrackWrap = 1u;
constexpr uint32_t INT_kTrackLinear = 2u;
constexpr uint32_t INT_kTrackCubic = 4u;

// The key interval and weight of a time, shared by the vector and rotation tracks. reciprocal(k) is
// the stored 1 / (time[k+1] - time[k]). A track whose duration is zero or not finite, or a time that
// is not a number, answers key 0 with weight 0; a weight that is not finite becomes 0.
template <class Reciprocal>
void INT_Track_FindKey(const float* times, Reciprocal reciprocal, int32_t n, float time, float start,
                       float span, float timeScale, float durationFactor, uint32_t flags, int32_t& hint,
                       int32_t& i, float& w);
// The search of INT_Track_FindKey once the time is the track time tau: the hint's interval or the
// next one, else a binary search; the hint becomes the key found.
template <class Reciprocal>
void INT_Track_FindKeyAt(const float* times, Reciprocal reciprocal, int32_t n, float tau, int32_t& hint,
                         int32_t& i, float& w);

// The interpolation of n-component keys (E): p1 = key i; neighbours chosen by the flags.
void INT_Track_Interpolate(float* out, int32_t components, const float* const* keys, float w, uint32_t flags);
// The neighbour indices p0, p2, p3 of key i among n keys.
void INT_Track_GetNeighbours(int32_t i, int32_t n, uint32_t flags, int32_t& p0, int32_t& p2, int32_t& p3);

class INT_VectorTrack
{
public:
    struct Key
    {
        MAT_Vector3 value;
        float reciprocal; // 1 / (time of the next key - time of this key); 0 for the last key
    };

    INT_VectorTrack() = default;
    INT_VectorTrack(const INT_VectorTrack&) = delete;
    INT_VectorTrack& operator=(const INT_VectorTrack&) = delete;

    MAT_Vector3 Track_Evaluate(float time, float durationFactor, int32_t& hint) const;
    // A linear, clamped, not constant track of two keys or more from time 0 to time 1 at scale 1 (a
    // polyline parameterised by its length).
    bool Track_IsUnitLinear() const
    {
        return !m_Constant && m_Keys.Array_GetCount() >= 2 && m_Flags == INT_kTrackLinear && m_Start == 0.0f &&
               m_Span == 1.0f && m_TimeScale == 1.0f && m_Times[0] == 0.0f;
    }
    // Track_Evaluate(time, 1, hint) of a track that Track_IsUnitLinear: the time is its own track
    // time.
    MAT_Vector3 Track_EvaluateUnitLinear(float time, int32_t& hint) const;
    int32_t Track_AddKey(float time, const MAT_Vector3& value);
    void Track_UpdateConstant(float tolerance);
    // The binary record; false (track unchanged) when the stream ends early or the record is malformed.
    bool Track_Read(MOS_ReadStream& stream);
    int32_t Track_GetKeyCount() const { return m_Keys.Array_GetCount(); }

    int32_t m_Constant = 0;
    MAT_Vector3 m_ConstantValue{0.0f, 0.0f, 0.0f};
    CON_Array1D<Key> m_Keys;
    CON_Array1D<float> m_Times;
    float m_Start = 0.0f;
    float m_TimeScale = 1.0f;
    float m_Span = 0.0f;
    uint32_t m_Flags = INT_kTrackWrap | INT_kTrackLinear;
};

// ---- template ----

template <class Reciprocal>
void INT_Track_FindKey(const float* times, Reciprocal reciprocal, int32_t n, float time, float start,
                       float span, float timeScale, float durationFactor, uint32_t flags, int32_t& hint,
                       int32_t& i, float& w)
{
    i = 0;
    w = 0.0f;
    const float duration = span * timeScale * durationFactor;
    if (n <= 1 || !(duration > 0.0f) || duration > FLT_MAX) return;
    float u = (time - start) / duration;
    if (u != u) return;
    float tau;
    if (flags & INT_kTrackWrap)
    {
        u = u - std::floor(u);
        tau = u >= 0.0f ? span * u + times[0] : times[0];
    }
    else
    {
        if (u <= 0.0f) return;
        if (u >= 1.0f)
        {
            i = n - 1;
            return;
        }
        tau = span * u + times[0];
    }
    INT_Track_FindKeyAt(times, reciprocal, n, tau, hint, i, w);
}

template <class Reciprocal>
void INT_Track_FindKeyAt(const float* times, Reciprocal reciprocal, int32_t n, float tau, int32_t& hint,
                         int32_t& i, float& w)
{
    auto finish = [&](int32_t k, float weight)
    {
        i = k;
        w = std::isfinite(weight) ? weight : 0.0f;
        hint = k;
    };
    int32_t h = hint;
    bool stepped = false;
    if (h >= 0 && h < n - 1 && tau >= times[h])
    {
        const float weight = (tau - times[h]) * reciprocal(h);
        if (weight < 1.0f) return finish(h, weight);
        stepped = true;
    }
    if (stepped)
    {
        h = h + 1;
        hint = h;
        if (h < n - 1)
        {
            const float weight = (tau - times[h]) * reciprocal(h);
            if (weight < 1.0f) return finish(h, weight);
        }
    }
    int32_t lo = 0, hi = n - 2;
    while (lo <= hi)
    {
        const int32_t mid = (lo + hi) / 2;
        if (tau < times[mid])
            hi = mid - 1;
        else if (tau > times[mid + 1])
            lo = mid + 1;
        else
            return finish(mid, (tau - times[mid]) * reciprocal(mid));
    }
    finish(lo, 0.0f);
}

// Inline: three samples per walking body and tick.
inline MAT_Vector3 INT_VectorTrack::Track_EvaluateUnitLinear(float time, int32_t& hint) const
{
    const int32_t n = m_Keys.Array_GetCount();
    const Key* keys = m_Keys.Array_GetItems();
    int32_t i = 0;
    float w = 0.0f;
    // At or below 0 and NaN the first key, from 1 the last; between them (time - 0) / 1 * 1 + 0 is the
    // time itself.
    if (time >= 1.0f)
        i = n - 1;
    else if (time > 0.0f)
        INT_Track_FindKeyAt(
            m_Times.Array_GetItems(), [keys](int32_t k) { return keys[k].reciprocal; }, n, time, hint, i, w);
    const MAT_Vector3& a = keys[i].value;
    const MAT_Vector3& b = keys[i + 1 < n - 1 ? i + 1 : n - 1].value;
    const float v = 1.0f - w;
    return {v * a.x + w * b.x, v * a.y + w * b.y, v * a.z + w * b.z};
}
