// The rotation keys of one animated bone, read from an animation file and prepared for spherical
// quadrangle interpolation (hemisphere pass and one inner control quaternion per key).
#pragma once

#include "base/con_array.h"
#include "base/mat_quaternion.h"

class MOS_ReadStream;

class INT_QuaternionTrack
{
public:
    struct Key
    {
        MAT_Quaternion rotation;
        float extra; // 1 / (time of the next key - time of this key); 0 for the last key
    };

    // Bits of header word 3.
    static constexpr uint32_t kFlagLoops = 1u;
    static constexpr uint32_t kFlagNoTangents = 2u | 8u;

    int32_t m_Constant = 0;
    MAT_Quaternion m_ConstantRotation{0.0f, 0.0f, 0.0f, 1.0f};
    CON_Array1D<Key> m_Keys;
    CON_Array1D<float> m_Times;
    uint32_t m_Header[4] = {};
    int32_t m_Mode = 0;
    CON_Array1D<MAT_Quaternion> m_Tangents;

    // Mode, keys, then the tangents. False when the stream ends early or the track is malformed
    // (negative key count, more keys than bytes left, a looping track with one key, a constant track
    // without keys); the track is then left as it was.
    bool Track_Read(MOS_ReadStream& stream);
    // Header words, constant flag, key count, keys and times.
    bool QuaternionTrack_ReadKeys(MOS_ReadStream& stream);
    // After reading: every key on the hemisphere of its predecessor, then one squad tangent per key
    // (none for modes below 2, constant tracks and tracks flagged linear or without tangents).
    void Track_Prepare();

    // The rotation at a time in seconds (stretched by the duration factor); the caller keeps the hint.
    // A track without keys answers its constant value (the identity unless one was read).
    MAT_Quaternion Track_Evaluate(float time, float durationFactor, int32_t& hint) const;
    float Track_GetStart() const;
    float Track_GetTimeScale() const;
    float Track_GetSpan() const;
    uint32_t Track_GetFlags() const { return m_Header[3]; }

    // The key search of a track of two keys or more at the normalised position u ((time - start) /
    // (span x time scale x duration factor)): key index i and weight w in [0, 1). Clamped holds the
    // first and last keys outside the range, wrapped repeats the track.
    void Track_FindKeyClamped(float u, int32_t& hint, int32_t& i, float& w) const;
    void Track_FindKeyWrapped(float u, int32_t& hint, int32_t& i, float& w) const;
    // The hinted search at track time tau: the hint's interval or the next one, else a binary search
    // over the intervals; the hint becomes the key found.
    void Track_FindKeyBinary(float tau, int32_t& hint, int32_t& i, float& w) const;
    // Component-wise interpolation from key i with weight w (modes 0 and 1), normalised fast (mode 0)
    // or exactly.
    MAT_Quaternion Track_EvaluateComponents(int32_t i, float w) const;
};
