/*
 * Loads a rotation track from a stream and derives the inner control quaternions for smooth spline
 * interpolation. Data arrives as mode, header, constant flag, key count, then the keys and their
 * times. Reading checks the counts first, then fills the arrays; only after success are key signs
 * aligned and tangents rebuilt, since both work on the loaded keys.
 */
#include "base/int_quaternion_track.h"

#include "files/mos_stream.h"

#include <bit>
#include <cmath>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "track data is read as stored in memory");
static_assert(sizeof(INT_QuaternionTrack::Key) == 20, "a key is stored as five floats");

namespace
{
constexpr uint32_t kBytesPerKey = sizeof(INT_QuaternionTrack::Key) + sizeof(float);

MAT_Quaternion Conjugate(const MAT_Quaternion& q) { return {-q.x, -q.y, -q.z, q.w}; }

// For a unit quaternion w is cos(a) and the vector part has length sin(a), so scaling by a /
// sin(a) leaves the axis times a, half the turn angle. With w = 0.5, s is 0.866 and f is 1.209.
// Near w = 1 the factor tends to 1, and the plain vector avoids 0 / 0.
MAT_Vector3 Log(const MAT_Quaternion& q)
{
    const float r = 1.0f - q.w * q.w;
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
    // Inverse of Log; the test keeps a zero vector from dividing by k = 0.
    if (std::fabs(s) > 1e-4f) return {v.x * s / k, v.y * s / k, v.z * s / k, std::cos(k)};
    return {v.x, v.y, v.z, std::cos(k)};
}
} // namespace

bool INT_QuaternionTrack::QuaternionTrack_Read(MOS_ReadStream& stream)
{
    int32_t newMode = 0;
    if (!stream.File_ReadBytes(&newMode, 4)) return false;
    const int32_t oldMode = mode;
    mode = newMode;
    if (!QuaternionTrack_ReadKeys(stream))
    {
        // The mode was set before the keys were read, so a failed read has to put it back.
        mode = oldMode;
        return false;
    }
    QuaternionTrack_PrepareTangents();
    return true;
}

bool INT_QuaternionTrack::QuaternionTrack_ReadKeys(MOS_ReadStream& stream)
{
    uint32_t newHeader[4];
    int32_t newConstant = 0, n = 0;
    if (!stream.File_ReadBytes(newHeader, sizeof newHeader) || !stream.File_ReadBytes(&newConstant, 4) ||
        !stream.File_ReadBytes(&n, 4))
        return false;
    // Checked before anything is allocated or changed: the reads below then find their bytes.
    if (n < 0) return false;
    // The product needs 64 bits: 200,000,000 keys take 4,800,000,000 bytes, which would wrap in
    // 32.
    if (static_cast<uint64_t>(n) * kBytesPerKey > stream.File_GetBytesLeft()) return false;
    if (newConstant && n == 0) return false;
    // A looping track takes neighbours n - 2 and 1, which a single key does not have.
    if (!newConstant && n == 1 && (newHeader[3] & kFlagLoops)) return false;

    if (!newConstant || n > 2)
    {
        keys.Resize(n, 0);
        times.Resize(n, 0);
        if (n > 0 && (!stream.File_ReadBytes(keys.Array_GetItems(), static_cast<uint32_t>(n) * sizeof(Key)) ||
                      !stream.File_ReadBytes(times.Array_GetItems(), static_cast<uint32_t>(n) * sizeof(float))))
        {
            keys.Resize(0, 0);
            times.Resize(0, 0);
            return false;
        }
        if (newConstant) constantRotation = keys[0].rotation;
    }
    else
    {
        // One or two keys of a constant track pass through locals: only the first rotation is
        // kept, and keys and times are not touched.
        Key temporaryKeys[2];
        float temporaryTimes[2];
        if (!stream.File_ReadBytes(temporaryKeys, static_cast<uint32_t>(n) * sizeof(Key)) ||
            !stream.File_ReadBytes(temporaryTimes, static_cast<uint32_t>(n) * sizeof(float)))
            return false;
        constantRotation = temporaryKeys[0].rotation;
    }
    std::memcpy(header, newHeader, sizeof header);
    constant = newConstant;
    return true;
}

void INT_QuaternionTrack::QuaternionTrack_PrepareTangents()
{
    const int32_t n = keys.Array_GetCount();
    for (int32_t k = 0; k + 1 < n; ++k)
    {
        // q and -q are the same rotation. Going forward, each key is matched to its already
        // adjusted predecessor, so the logarithms below take the shorter turn between them.
        MAT_Quaternion& next = keys[k + 1].rotation;
        if (keys[k].rotation.Quaternion_Dot(next) < 0.0f) next = {-next.x, -next.y, -next.z, -next.w};
    }
    const bool loops = (header[3] & kFlagLoops) != 0;
    if (mode < 2 || constant || (header[3] & kFlagNoTangents) || (loops && n < 2))
    {
        tangents.Array_Clear();
        tangents.Array_GetStorage().DynamicAllocator_Release();
        return;
    }
    tangents.Array_GetStorage().Reconstruct(n);
    tangents.Resize(n, 0);
    for (int32_t k = 0; k < n; ++k)
    {
        int32_t previous, next;
        if (loops)
        {
            // The end key is skipped as a neighbour, which fits a loop whose last key repeats the
            // first: with 5 keys, key 0 looks back to 3 and key 4 ahead to 1.
            previous = k == 0 ? n - 2 : k - 1;
            next = k == n - 1 ? 1 : k + 1;
        }
        else
        {
            // At an open end the key is its own neighbour and adds a zero logarithm.
            previous = k > 0 ? k - 1 : 0;
            next = k + 1 < n ? k + 1 : n - 1;
        }
        const MAT_Quaternion& q = keys[k].rotation;
        const MAT_Quaternion inverse = Conjugate(q);
        const MAT_Vector3 la = Log(inverse.Quaternion_Multiply(keys[previous].rotation));
        const MAT_Vector3 lb = Log(inverse.Quaternion_Multiply(keys[next].rotation));
        // Squad control point: q * exp(-(log(q^-1 * previous) + log(q^-1 * next)) / 4). Equal
        // turns on both sides cancel and give q itself. Key times play no part.
        const MAT_Vector3 v{-(la.x + lb.x) / 4.0f, -(la.y + lb.y) / 4.0f, -(la.z + lb.z) / 4.0f};
        tangents[k] = q.Quaternion_Multiply(Exp(v));
    }
}
