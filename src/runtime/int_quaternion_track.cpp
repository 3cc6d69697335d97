/*
 * Reads a track's rotation keys from a stream, prepares them once, then answers the rotation at a
 * given time. Track_Read fills the keys through QuaternionTrack_ReadKeys and ends with
 * Track_Prepare, whose sign pass and tangents Track_Evaluate relies on. Evaluation turns the time
 * into a position u, finds key i and weight w, then blends by component for modes below 2 and
 * spherically from mode 2 on. Key search, neighbour choice and component blend are shared with the
 * vector track.
 */
#include "runtime/int_quaternion_track.h"

#include "base/mos_string.h"
#include "base/os_log.h"
#include "runtime/int_track_keys.h"
#include "runtime/int_vector_track.h"
#include "runtime/mos_read_stream.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "track data is read as stored in memory");
static_assert(sizeof(INT_QuaternionTrack::Key) == 20, "a key is stored as five floats");

namespace
{
constexpr uint32_t kBytesPerKey = sizeof(INT_QuaternionTrack::Key) + sizeof(float);

// One ERROR line in the form of the class logs.
void LogRejected(const char* method, const char* reason, int32_t count)
{
    char text[256];
    std::snprintf(text, sizeof text, "[ERROR] INT_QuaternionTrack::%s() - %s (key count %d)", method, reason,
                  static_cast<int>(count));
    MOS_StringT<24, 1> line;
    line = text;
    MOS_LogWrite(line.StringMemory_GetText());
}

MAT_Quaternion Conjugate(const MAT_Quaternion& q)
{
    return {-q.x, -q.y, -q.z, q.w};
}

// Gives the rotation axis scaled by half the angle, for a unit quaternion; Exp turns it back.
MAT_Vector3 Log(const MAT_Quaternion& q)
{
    const float r = 1.0f - q.w * q.w;
    // Near w = 1 the vector part already equals the result; the test also keeps a w slightly above
    // 1 out of the square root.
    if (r > 1e-7f)
    {
        const float s = std::sqrt(r);
        const float f = std::atan2(s, q.w) / s;
        return {q.x * f, q.y * f, q.z * f};
    }
    return {q.x, q.y, q.z};
}

MAT_Quaternion Exp(const MAT_Vector3& v)
{
    const float k = std::sqrt(v.Vector3_GetLengthSquared());
    const float s = std::sin(k);
    // At k = 0 the division would be 0 / 0; for small k, sin(k) / k is close to 1, so v itself
    // serves.
    if (std::fabs(s) > 1e-4f) return {v.x * s / k, v.y * s / k, v.z * s / k, std::cos(k)};
    return {v.x, v.y, v.z, std::cos(k)};
}
} // namespace

bool INT_QuaternionTrack::Track_Read(MOS_ReadStream& stream)
{
    int32_t newMode = 0;
    if (!stream.File_ReadBytes(&newMode, 4))
    {
        LogRejected("Track_Read", "track data ends early", 0);
        return false;
    }
    const int32_t oldMode = m_Mode;
    m_Mode = newMode;
    if (!QuaternionTrack_ReadKeys(stream))
    {
        m_Mode = oldMode;
        return false;
    }
    Track_Prepare();
    return true;
}

bool INT_QuaternionTrack::QuaternionTrack_ReadKeys(MOS_ReadStream& stream)
{
    uint32_t newHeader[4];
    int32_t newConstant = 0, n = 0;
    const char* method = "QuaternionTrack_ReadKeys";
    if (!stream.File_ReadBytes(newHeader, sizeof newHeader) || !stream.File_ReadBytes(&newConstant, 4) ||
        !stream.File_ReadBytes(&n, 4))
    {
        LogRejected(method, "track data ends early", 0);
        return false;
    }
    // Checked before anything is allocated or changed: the reads below then find their bytes.
    const char* reason = nullptr;
    // The sign is tested first because the cast would turn a negative count into a huge one. The
    // 64-bit product cannot wrap: 200000000 keys of 24 bytes give 4800000000.
    if (n < 0)
        reason = "negative key count";
    else if (static_cast<uint64_t>(n) * kBytesPerKey > stream.File_GetBytesLeft())
        reason = "more keys than data";
    else if (newConstant && n == 0)
        reason = "constant track without keys";
    else if (!newConstant && n == 1 && (newHeader[3] & kFlagLoops))
        reason = "looping track with one key";
    if (reason)
    {
        LogRejected(method, reason, n);
        return false;
    }

    Key first{};
    if (!INT_ReadTrackKeys(stream, n, !newConstant || n > 2, m_Keys, m_Times, &Key::extra, first))
    {
        LogRejected(method, "track data ends early", n);
        return false;
    }
    if (newConstant) m_ConstantRotation = first.rotation;
    std::memcpy(m_Header, newHeader, sizeof m_Header);
    m_Constant = newConstant;
    return true;
}

void INT_QuaternionTrack::Track_Prepare()
{
    const int32_t n = m_Keys.Array_GetCount();
    // q and -q are the same rotation, but a blend between opposite signs takes the long way round.
    // Each key is compared with its already corrected predecessor, so the order must stay
    // ascending: w values 1, -1, 1 become 1, 1, 1.
    for (int32_t k = 0; k + 1 < n; ++k)
    {
        MAT_Quaternion& next = m_Keys[k + 1].rotation;
        if (m_Keys[k].rotation.Quaternion_Dot(next) < 0.0f) next = {-next.x, -next.y, -next.z, -next.w};
    }
    const bool loops = (m_Header[3] & kFlagLoops) != 0;
    // An empty tangent array is what tells Track_Evaluate to use the plain blend. A looping track
    // with one key is excluded because its previous index would be n - 2 = -1.
    if (m_Mode < 2 || m_Constant || (m_Header[3] & kFlagNoTangents) || (loops && n < 2))
    {
        m_Tangents.Array_Clear();
        m_Tangents.Array_GetStorage().DynamicAllocator_Release();
        return;
    }
    m_Tangents.Array_GetStorage().Reconstruct(n);
    m_Tangents.Resize(n, 0);
    for (int32_t k = 0; k < n; ++k)
    {
        int32_t previous, next;
        if (loops)
        {
            // In a loop the last key counts as the first one again and is skipped: with 5 keys,
            // both key 0 and key 4 have neighbours 3 and 1.
            previous = k == 0 ? n - 2 : k - 1;
            next = k == n - 1 ? 1 : k + 1;
        }
        else
        {
            // An end key stands in for its own missing neighbour, which adds a zero logarithm.
            previous = k > 0 ? k - 1 : 0;
            next = k + 1 < n ? k + 1 : n - 1;
        }
        const MAT_Quaternion& q = m_Keys[k].rotation;
        const MAT_Quaternion inverse = Conjugate(q);
        const MAT_Vector3 la = Log(inverse.Quaternion_Multiply(m_Keys[previous].rotation));
        const MAT_Vector3 lb = Log(inverse.Quaternion_Multiply(m_Keys[next].rotation));
        // Evenly turning neighbours cancel, leaving the key as its own tangent. About one axis,
        // neighbours at -40 and 60 degrees have logarithms of -20 and 30 degrees, so v is -2.5 and
        // the tangent lies 5 degrees back.
        const MAT_Vector3 v{-(la.x + lb.x) / 4.0f, -(la.y + lb.y) / 4.0f, -(la.z + lb.z) / 4.0f};
        m_Tangents[k] = q.Quaternion_Multiply(Exp(v));
    }
}

namespace
{
// Copies the bits instead of converting the number: the word 0x3F800000 reads as 1.0.
float HeaderFloat(uint32_t word)
{
    float f;
    std::memcpy(&f, &word, 4);
    return f;
}
} // namespace

float INT_QuaternionTrack::Track_GetStart() const
{
    return HeaderFloat(m_Header[0]);
}

float INT_QuaternionTrack::Track_GetTimeScale() const
{
    return HeaderFloat(m_Header[1]);
}

float INT_QuaternionTrack::Track_GetSpan() const
{
    return HeaderFloat(m_Header[2]);
}

void INT_QuaternionTrack::Track_FindKeyBinary(float tau, int32_t& hint, int32_t& i, float& w) const
{
    const Key* keys = m_Keys.Array_GetItems();
    INT_Track_FindKeyAt(
        m_Times.Array_GetItems(), [keys](int32_t k) { return keys[k].extra; }, m_Keys.Array_GetCount(), tau,
        hint, i, w);
}

void INT_QuaternionTrack::Track_FindKeyClamped(float u, int32_t& hint, int32_t& i, float& w) const
{
    i = 0;
    w = 0.0f;
    const int32_t n = m_Keys.Array_GetCount();
    // The negated test also sends NaN to key 0.
    if (n <= 1 || !(u > 0.0f)) return;
    if (u >= 1.0f)
    {
        i = n - 1;
        return;
    }
    // With span 4, first key time 2 and u = 0.25 the track time is 3.
    Track_FindKeyBinary(Track_GetSpan() * u + m_Times[0], hint, i, w);
}

void INT_QuaternionTrack::Track_FindKeyWrapped(float u, int32_t& hint, int32_t& i, float& w) const
{
    i = 0;
    w = 0.0f;
    if (m_Keys.Array_GetCount() <= 1 || u != u) return;
    // Negative positions wrap upwards: -0.25 becomes 0.75.
    u = u - std::floor(u);
    // Still negative only for non-finite input.
    Track_FindKeyBinary(u >= 0.0f ? Track_GetSpan() * u + m_Times[0] : m_Times[0], hint, i, w);
}

MAT_Quaternion INT_QuaternionTrack::Track_EvaluateComponents(int32_t i, float w) const
{
    const Key* keys = m_Keys.Array_GetItems();
    int32_t p0, p2, p3;
    INT_Track_GetNeighbours(i, m_Keys.Array_GetCount(), m_Header[3], p0, p2, p3);
    const float* k[4] = {&keys[p0].rotation.x, &keys[i].rotation.x, &keys[p2].rotation.x,
                         &keys[p3].rotation.x};
    MAT_Quaternion q;
    INT_Track_Interpolate(&q.x, 4, k, w, m_Header[3]);
    // Blending by component shortens the quaternion: linearly halfway between two perpendicular
    // ones the length is about 0.71.
    if (m_Mode == 0)
        q.Quaternion_NormalizeFast();
    else
        q.Quaternion_Normalize();
    return q;
}

MAT_Quaternion INT_QuaternionTrack::Track_Evaluate(float time, float durationFactor, int32_t& hint) const
{
    if (m_Constant) return m_ConstantRotation;
    const int32_t n = m_Keys.Array_GetCount();
    if (n == 0) return m_ConstantRotation;
    const Key* keys = m_Keys.Array_GetItems();
    if (n == 1) return keys[0].rotation;
    const uint32_t flags = m_Header[3];
    int32_t i = 0;
    float w = 0.0f;
    // A track without a finite positive duration stays at its first key.
    const float duration = Track_GetSpan() * Track_GetTimeScale() * durationFactor;
    if (duration > 0.0f && duration <= FLT_MAX)
    {
        // With start 0, span 2, scale 1 and factor 1.5 the duration is 3, so time 1.5 gives u =
        // 0.5.
        const float u = (time - Track_GetStart()) / duration;
        if (flags & kFlagLoops)
            Track_FindKeyWrapped(u, hint, i, w);
        else
            Track_FindKeyClamped(u, hint, i, w);
    }
    if (m_Mode < 2) return Track_EvaluateComponents(i, w);
    const int32_t e = (flags & kFlagLoops) ? (i + 1 > n - 1 ? 0 : i + 1) : (i + 1 < n - 1 ? i + 1 : n - 1);
    const MAT_Quaternion q = MAT_Quaternion::Quaternion_Slerp(keys[i].rotation, keys[e].rotation, w);
    // Without tangents (linear, or none prepared) the plain spherical blend.
    if ((flags & INT_kTrackLinear) || m_Tangents.Array_GetCount() != n) return q;
    const MAT_Quaternion s = MAT_Quaternion::Quaternion_Slerp(m_Tangents[i], m_Tangents[e], w);
    // The factor is 0 at w = 0 and w = 1, so the curve passes through the keys, and it peaks at
    // 0.5 for w = 0.5.
    return MAT_Quaternion::Quaternion_Slerp(q, s, 2.0f * w * (1.0f - w));
}
