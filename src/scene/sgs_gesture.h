// A one-dimensional gesture follower: fed with the phases of a platform gesture (wait for begin,
// began, changed, ended) and their start and current coordinates, it makes a value that follows the
// finger, stays within limits, coasts on after the release and reports its state changes. Also the
// scaling of screen positions to the design screen. Main thread only.
#pragma once

#include "base/con_array.h"
#include "base/mat_vector.h"
#include "runtime/evs_event.h"
#include "runtime/rtti_node.h"

#include <cstdint>

namespace EVS_Tag
{
struct GestureStateChanged;
} // namespace EVS_Tag

class SGS_Gesture : public RTTI_Node
{
    RTTI_DECLARE_CLASS(SGS_Gesture)

public:
    enum GESTURE_STATE : int32_t
    {
        GS_WAIT_FOR_BEGIN = 0,
        GS_BEGAN = 1,
        GS_CHANGED = 2,
        GS_ENDED = 3,
        GS_NONE = 4,
    };
    enum : uint32_t
    {
        FLAG_ABSOLUTE_START = 0x1,
        FLAG_ANGLE = 0x2,
        FLAG_FLING_PENDING = 0x4,
    };

    // One queued command, and the form of the current and previous state.
    struct StateRecord
    {
        int32_t state = GS_NONE;
        float time = 0.0f;
        float start = 0.0f;
        float current = 0.0f;
    };

    SGS_Gesture();
    ~SGS_Gesture() override;

    void Gesture_SetParameters(uint32_t flags, float scale, float friction, float gain, float spare, float minimum,
                               float maximum);
    // Queues a command; states above 3 are ignored.
    void Gesture_PushCommand(uint32_t state, float time, float start, float current);
    // One step at the time; with drain every queued command that can be taken is stepped at once.
    void Gesture_Update(float time, int32_t drain);
    // Takes the first queued command into effect; 1 when taken, 0 when none or refused (dropped).
    int32_t Gesture_ProcessCommand(float time);
    void Gesture_SetState(float time, const StateRecord& record, int32_t removeFirst);
    // 1 while coasting faster than 0.001, or in states 1 to 3.
    int32_t Gesture_IsActive() const;

    uint32_t Gesture_GetFlags() const { return m_GestureFlags; }
    // The parameters as last set.
    struct Parameters
    {
        uint32_t flags;
        float scale, friction, gain, spare, minimum, maximum;
    };
    Parameters Gesture_GetParameters() const
    {
        return {m_GestureFlags, m_Scale, m_Friction, m_Gain, m_Spare, m_Minimum, m_Maximum};
    }
    GESTURE_STATE Gesture_GetState() const { return GESTURE_STATE(m_Current.state); }
    float Gesture_GetValue() const { return m_Value; }
    float Gesture_GetStartValue() const { return m_StartValue; }
    float Gesture_GetPreviousValue() const { return m_PreviousValue; }
    float Gesture_GetTarget() const { return m_Target; }
    float Gesture_GetVelocity() const { return m_Velocity; }
    int32_t Gesture_GetCommandCount() const { return m_Commands.Array_GetCount(); }

    // (old state, new state, time)
    EVS_Event3<GESTURE_STATE, GESTURE_STATE, float, SGS_Gesture, EVS_Tag::GestureStateChanged>
        GestureStateChanged;

private:
    void Gesture_RemoveFirst();
    float Gesture_Clamp(float value) const;
    // The state step of an update (steps 4 and 5).
    void Gesture_Step(float time);

    uint32_t m_GestureFlags = 0;
    float m_Scale = 1.0f;
    float m_Friction = 1.0f;
    float m_Gain = 1.0f;
    float m_Spare = 0.3f;
    float m_Minimum = -1.7014117e38f;
    float m_Maximum = 1.7014117e38f;
    StateRecord m_Current;
    StateRecord m_Previous;
    int32_t m_TicksInState = 0;
    float m_StartValue = 0.0f;
    float m_PreviousValue = 0.0f;
    float m_Value = 0.0f;
    float m_Target = 0.0f;
    float m_LastUpdateTime = -1.0f;
    float m_SmoothedVelocity = 0.0f;
    float m_Velocity = 0.0f;
    CON_Array1D<StateRecord> m_Commands;
};

template <> struct CON_ArrayTraits<SGS_Gesture::StateRecord>
{
    static constexpr int32_t MinCapacity = 12;
};

// A screen position in units of a 1334 x 750 design screen (750 x 1334 for a portrait screen);
// unchanged without a screen size.
MAT_Vector2 SGS_ScaleToDesignScreen(const MAT_Vector2& position);
