/*
 * Builds, reads and evaluates key tracks of three-component values, and holds the neighbour choice
 * and interpolation that the rotation track uses too. Track_Evaluate finds key i and weight w,
 * INT_Track_GetNeighbours picks the surrounding keys from the flags, and INT_Track_Interpolate
 * blends them; both must read the flags alike, with linear taking precedence over cubic.
 * Track_AddKey inserts by time and brings the reciprocals, span and constant state up to date.
 */
#include "runtime/int_vector_track.h"

#include "base/mos_string.h"
#include "base/os_log.h"
#include "runtime/int_track_keys.h"
#include "runtime/mos_read_stream.h"

#include <cmath>
#include <cstdio>

namespace
{
void LogRejected(const char* reason, int32_t count)
{
    char text[200];
    std::snprintf(text, sizeof text, "[ERROR] INT_VectorTrack::Track_Read() - %s (key count %d)", reason,
                  static_cast<int>(count));
    MOS_StringT<24, 1> line;
    line = text;
    MOS_LogWrite(line.StringMemory_GetText());
}

// 1 / interval, or 0 for an interval that is zero or whose reciprocal is not finite.
float Reciprocal(float interval)
{
    const float r = 1.0f / interval;
    return std::isfinite(r) ? r : 0.0f;
}
} // namespace

void INT_Track_GetNeighbours(int32_t i, int32_t n, uint32_t flags, int32_t& p0, int32_t& p2, int32_t& p3)
{
    // Without wrapping the indices stop at the ends: for the last of 4 keys they are 2, 3 and 3.
    if (!(flags & INT_kTrackWrap))
    {
        p0 = i - 1 > 0 ? i - 1 : 0;
        p2 = i + 1 < n - 1 ? i + 1 : n - 1;
        p3 = i + 2 < n - 1 ? i + 2 : n - 1;
        return;
    }
    if (!(flags & INT_kTrackLinear) && (flags & INT_kTrackCubic))
    {
        // The last key of a loop counts as the first one again, so neighbours skip it: with 5
        // keys, key 0 has p0 = 3, and key 3 has p2 = 4 and p3 = 1.
        p0 = i == 0 ? n - 2 : i - 1;
        p2 = i + 1 > n - 1 ? 1 : i + 1;
        p3 = p2 + 1 > n - 1 ? 1 : p2 + 1;
        if (n < 2) p0 = p2 = p3 = 0;
        if (p0 < 0) p0 = 0;
        return;
    }
    // The linear and cosine blends read just keys i and p2; p0 and p3 only need to be valid
    // indices.
    p0 = i;
    p2 = i + 1 > n - 1 ? 0 : i + 1;
    p3 = p2;
}

void INT_Track_Interpolate(float* out, int32_t components, const float* const* keys, float w, uint32_t flags)
{
    const float *k0 = keys[0], *k1 = keys[1], *k2 = keys[2], *k3 = keys[3];
    if (flags & INT_kTrackLinear)
    {
        for (int32_t c = 0; c < components; ++c) out[c] = (1.0f - w) * k1[c] + w * k2[c];
    }
    else if (flags & INT_kTrackCubic)
    {
        // The weights add up to 1, and at w = 0 only key i counts; at w = 0.5 they are -0.0625,
        // 0.5625, 0.5625 and -0.0625.
        const float w2 = w * w, w3 = w2 * w;
        const float a0 = (2.0f * w2 - w3 - w) / 2.0f;
        const float a1 = (3.0f * w3 - 5.0f * w2 + 2.0f) / 2.0f;
        const float a2 = (4.0f * w2 - 3.0f * w3 + w) / 2.0f;
        const float a3 = (w3 - w2) / 2.0f;
        for (int32_t c = 0; c < components; ++c) out[c] = a0 * k0[c] + a1 * k1[c] + a2 * k2[c] + a3 * k3[c];
    }
    else
    {
        // Eases out of one key and into the next: w = 0.25 gives about 0.146, while 0.5 stays 0.5.
        const float s = 0.5f - 0.5f * MAT_Cos(w * MAT_GetPi());
        for (int32_t c = 0; c < components; ++c) out[c] = (1.0f - s) * k1[c] + s * k2[c];
    }
}

MAT_Vector3 INT_VectorTrack::Track_Evaluate(float time, float durationFactor, int32_t& hint) const
{
    if (m_Constant) return m_ConstantValue;
    const int32_t n = m_Keys.Array_GetCount();
    if (n == 0) return {0.0f, 0.0f, 0.0f};
    const Key* keys = m_Keys.Array_GetItems();
    if (n == 1) return keys[0].value;
    int32_t i;
    float w;
    INT_Track_FindKey(
        m_Times.Array_GetItems(), [keys](int32_t k) { return keys[k].reciprocal; }, n, time, m_Start, m_Span,
        m_TimeScale, durationFactor, m_Flags, hint, i, w);
    int32_t p0, p2, p3;
    INT_Track_GetNeighbours(i, n, m_Flags, p0, p2, p3);
    const float* k[4] = {&keys[p0].value.x, &keys[i].value.x, &keys[p2].value.x, &keys[p3].value.x};
    MAT_Vector3 out;
    INT_Track_Interpolate(&out.x, 3, k, w, m_Flags);
    return out;
}

int32_t INT_VectorTrack::Track_AddKey(float time, const MAT_Vector3& value)
{
    const int32_t n = m_Keys.Array_GetCount();
    int32_t at = 0;
    // Searching from the end makes appending quick. A key with an equal time goes before the
    // existing one: adding 1 to times 0, 1, 2 gives index 1.
    for (int32_t k = n; k-- > 0;)
        if (m_Times[k] < time)
        {
            at = k + 1;
            break;
        }
    m_Keys.Resize(n + 1, 1);
    m_Times.Resize(n + 1, 1);
    for (int32_t k = n; k > at; --k)
    {
        m_Keys[k] = m_Keys[k - 1];
        m_Times[k] = m_Times[k - 1];
    }
    m_Keys[at].value = value;
    m_Times[at] = time;
    // Only the new key and its predecessor border a changed interval: inserting 1 between 0 and 4
    // gives them the reciprocals 1/3 and 1.
    m_Keys[at].reciprocal = at == n ? 0.0f : Reciprocal(m_Times[at + 1] - time);
    if (at > 0) m_Keys[at - 1].reciprocal = Reciprocal(time - m_Times[at - 1]);
    if (at == 0) m_Start = time;
    m_Span = m_Times[n] - m_Times[0];
    m_TimeScale = 1.0f;
    Track_UpdateConstant(1.0f / 32768.0f);
    return at;
}

void INT_VectorTrack::Track_UpdateConstant(float tolerance)
{
    const int32_t n = m_Keys.Array_GetCount();
    if (n == 0)
    {
        m_Constant = 0;
        return;
    }
    bool constant = true;
    const MAT_Vector3& first = m_Keys[0].value;
    // Comparing with the first key instead of the previous one catches slow drift: with tolerance
    // 0.1, the values 0, 0.08, 0.16 are not constant.
    for (int32_t k = 1; k < n && constant; ++k)
    {
        const MAT_Vector3& v = m_Keys[k].value;
        constant = std::fabs(v.x - first.x) <= tolerance && std::fabs(v.y - first.y) <= tolerance &&
                   std::fabs(v.z - first.z) <= tolerance;
    }
    m_Constant = constant ? 1 : 0;
    if (constant) m_ConstantValue = first;
}

bool INT_VectorTrack::Track_Read(MOS_ReadStream& stream)
{
    float header[3];
    uint32_t flags = 0, constant = 0;
    int32_t n = 0;
    if (!stream.File_ReadBytes(header, sizeof header) || !stream.File_ReadBytes(&flags, 4) ||
        !stream.File_ReadBytes(&constant, 4) || !stream.File_ReadBytes(&n, 4))
    {
        LogRejected("track data ends early", 0);
        return false;
    }
    // Checked before anything is allocated or changed.
    const char* reason = nullptr;
    if (n < 0)
        reason = "negative key count";
    else if (static_cast<uint64_t>(n) * (sizeof(Key) + sizeof(float)) > stream.File_GetBytesLeft())
        reason = "more keys than data";
    else if (constant && n == 0)
        reason = "constant track without keys";
    if (reason)
    {
        LogRejected(reason, n);
        return false;
    }
    const bool keep = !constant || n > 2;
    Key first{};
    if (!INT_ReadTrackKeys(stream, n, keep, m_Keys, m_Times, &Key::reciprocal, first))
    {
        LogRejected("track data ends early", n);
        return false;
    }
    if (constant) m_ConstantValue = first.value;
    // A constant track of one or two keys was only read past, so keys from an earlier read are
    // dropped here.
    if (!keep)
    {
        m_Keys.Resize(0, 0);
        m_Times.Resize(0, 0);
    }
    // These fields change only after the keys are in; the header holds start, time scale and span
    // in that order.
    m_Start = header[0];
    m_TimeScale = header[1];
    m_Span = header[2];
    m_Flags = flags;
    m_Constant = constant ? 1 : 0;
    return true;
}
