// The curve that one sequence of an animation node plays: keys (a time and a node value) sorted by
// time, evaluated at any time by looping or clamping it over the keys' span and blending the
// neighbouring keys linearly or with Catmull-Rom weights. Insertion does the divisions once, so an
// evaluation is a binary search and a few weighted sums, without allocation. Main thread only.
#pragma once

#include "base/con_array.h"
#include "base/mat_vector.h"
#include "picture/pig_bitmap.h"
#include "scene/sgs_lanes.h"
#include "ui/usi_property.h"

#include <cstdint>
#include <type_traits>

class USI_KeyframeTrack
{
public:
    // A node's animated value: position, rotation, scale and colour, fourteen floats in the order
    // of the node's own fields. Blends work float by float; nothing is normalised.
    struct KeyValue
    {
        static constexpr int32_t kFloats = 14;

        MAT_Vector3 Position{0.0f, 0.0f, 0.0f};
        USI_Rotation Rotation;
        MAT_Vector3 Scale{1.0f, 1.0f, 1.0f};
        PIG_Color::RGBA_F32 Color{1.0f, 1.0f, 1.0f, 1.0f};

        float* Floats() { return &Position.x; }
        const float* Floats() const { return &Position.x; }
        // Every float multiplied by the factor; every float of this plus the other's.
        KeyValue Scaled(float factor) const
        {
            KeyValue out;
            (Lanes::Load(*this) * factor).Store(out);
            return out;
        }
        KeyValue Added(const KeyValue& other) const
        {
            KeyValue out;
            (Lanes::Load(*this) + Lanes::Load(other)).Store(out);
            return out;
        }
    };

    // A value as three vectors of four floats and two single floats, for the weighted sums: each
    // float gets the same arithmetic, in the same order, as in a float-by-float loop.
    struct Lanes
    {
        SGS_Float4 q0, q1, q2;
        float r0, r1;

        static Lanes Load(const KeyValue& value)
        {
            const float* from = value.Floats();
            return {SGS_Load4(from), SGS_Load4(from + 4), SGS_Load4(from + 8), from[12], from[13]};
        }
        void Store(KeyValue& value) const
        {
            float* to = value.Floats();
            SGS_Store4(to, q0);
            SGS_Store4(to + 4, q1);
            SGS_Store4(to + 8, q2);
            to[12] = r0;
            to[13] = r1;
        }
        Lanes operator*(float w) const { return {q0 * w, q1 * w, q2 * w, r0 * w, r1 * w}; }
        Lanes operator+(const Lanes& o) const { return {q0 + o.q0, q1 + o.q1, q2 + o.q2, r0 + o.r0, r1 + o.r1}; }
    };

    // One key's value and 1 / (next key's time - its time), 0 for the last key.
    struct KeyEntry
    {
        KeyValue value;
        float reciprocalSpan;
    };

    enum MODE : uint32_t
    {
        MODE_LOOP = 1,
        MODE_LINEAR = 2,
        MODE_CUBIC = 4,
    };

    // Keys closer than this in every float to key 0 make a constant track.
    static constexpr float kConstantTolerance = 0.000030517578f; // 2^-15

    USI_KeyframeTrack() = default;
    USI_KeyframeTrack(const USI_KeyframeTrack&) = delete;
    USI_KeyframeTrack& operator=(const USI_KeyframeTrack&) = delete;

    // Empties the keys and reserves room for count of them (no room is the arrays' out-of-memory
    // stop with checks on). First time and mode are kept.
    void Reset(int32_t count);
    // Frees the keys' storage: no keys, duration 0, not constant.
    void Release();
    // Inserts a key before any keys of the same or a later time; answers its position.
    int32_t InsertKey(float time, const KeyValue& value);
    // Constant when every float of every key is within the tolerance of key 0's.
    void UpdateConstant(float tolerance);
    // The value at the time; a track without keys answers the default value.
    void Evaluate(float time, KeyValue& out) const;
    KeyValue Evaluate(float time) const
    {
        KeyValue out;
        Evaluate(time, out);
        return out;
    }

    void SetLinear() { m_Mode = (m_Mode & ~12u) | MODE_LINEAR; }
    void SetCubic() { m_Mode = (m_Mode & ~10u) | MODE_CUBIC; }
    void SetLoop(bool loop) { m_Mode = loop ? (m_Mode | MODE_LOOP) : (m_Mode & ~uint32_t(MODE_LOOP)); }

    int32_t GetKeyCount() const { return m_KeyCount; }
    float GetKeyTime(int32_t index) const { return m_KeyTimes[index]; }
    const KeyEntry& GetKey(int32_t index) const { return m_Keys[index]; }
    float GetFirstTime() const { return m_FirstTime; }
    float GetDuration() const { return m_Duration; }
    int32_t IsConstant() const { return m_Constant; }
    // What Evaluate answers at every time while the track is constant.
    const KeyValue& GetConstantValue() const { return m_CachedValue; }
    uint32_t GetMode() const { return m_Mode; }
    void SetMode(uint32_t mode) { m_Mode = mode; }

private:
    // First, on one line: what a constant loop's reader asks.
    int32_t m_Constant = 0;
    uint32_t m_Mode = MODE_LOOP | MODE_LINEAR;
    KeyValue m_CachedValue;
    int32_t m_KeyCount = 0;
    CON_Array1D<KeyEntry> m_Keys;
    CON_Array1D<float> m_KeyTimes;
    float m_FirstTime = 0.0f;
    float m_Duration = 0.0f;
};

static_assert(sizeof(USI_KeyframeTrack::KeyValue) == 14 * sizeof(float), "fourteen floats, no padding");
static_assert(std::is_trivially_copyable_v<USI_KeyframeTrack::KeyValue>);
