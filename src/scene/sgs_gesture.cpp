/*
 * Turns queued gesture phases into a value that chases a target and coasts after the release.
 * Gesture_PushCommand only fills a queue; Gesture_Update takes its head through
 * Gesture_ProcessCommand, which checks the order of phases, sets the target and calls
 * Gesture_SetState. Gesture_Step then works out a velocity for the current state and adds it to
 * the value. That velocity is a distance per step, not per second, so speed depends on how often
 * steps run. A began command is refused unless the state is wait-for-begin, and a new object
 * starts in GS_NONE.
 */
#include "scene/sgs_gesture.h"

#include "render/material/dob_screen.h"

#include <cmath>
#include <cstring>

RTTI_DEFINE_CLASS(SGS_Gesture, "SGS_Gesture", RTTI_Node)

SGS_Gesture::SGS_Gesture()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_Gesture::~SGS_Gesture()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_Gesture::Gesture_SetParameters(uint32_t flags, float scale, float friction, float gain, float spare,
                                        float minimum, float maximum)
{
    m_GestureFlags = flags;
    m_Scale = scale;
    m_Friction = friction;
    m_Gain = gain;
    m_Spare = spare;
    m_Minimum = minimum;
    m_Maximum = maximum;
}

void SGS_Gesture::Gesture_PushCommand(uint32_t state, float time, float start, float current)
{
    if (state > GS_ENDED) return;
    StateRecord record;
    record.state = int32_t(state);
    record.time = time;
    record.start = start;
    record.current = current;
    m_Commands.Array_Append(record);
}

void SGS_Gesture::Gesture_RemoveFirst()
{
    const int32_t count = m_Commands.Array_GetCount();
    if (count <= 0) return;
    StateRecord* items = m_Commands.Array_GetItems();
    std::memmove(static_cast<void*>(items), items + 1, size_t(count - 1) * sizeof(StateRecord));
    items[count - 1] = StateRecord();
    m_Commands.Resize(count - 1, 1);
}

float SGS_Gesture::Gesture_Clamp(float value) const
{
    if (value < m_Minimum) return m_Minimum;
    if (value > m_Maximum) return m_Maximum;
    return value;
}

int32_t SGS_Gesture::Gesture_ProcessCommand(float time)
{
    if (m_Commands.Array_GetCount() == 0) return 0;
    const StateRecord command = m_Commands[0];
    bool accepted = true;
    switch (command.state)
    {
    case GS_BEGAN:
    case GS_CHANGED:
    case GS_ENDED:
        if (command.state == GS_BEGAN)
        {
            accepted = m_Current.state == GS_WAIT_FOR_BEGIN;
            if (!accepted) break;
            // An absolute start makes the value jump to the touched place and clears both
            // velocities, so an earlier coast does not carry over. Otherwise the drag goes on from
            // wherever the value stands.
            if (m_GestureFlags & FLAG_ABSOLUTE_START)
            {
                m_StartValue = Gesture_Clamp(m_Scale * command.start);
                m_Value = m_StartValue;
                m_PreviousValue = m_StartValue;
                m_Velocity = 0.0f;
                m_SmoothedVelocity = 0.0f;
            }
            else
                m_StartValue = m_Value;
            m_GestureFlags &= ~uint32_t(FLAG_FLING_PENDING);
        }
        else
        {
            accepted = m_Current.state == GS_BEGAN || m_Current.state == GS_CHANGED;
            if (!accepted) break;
        }
        // Distances are measured from the start of the drag, not from the last command. Without
        // the angle flag, a start value of 5, a scale of 2 and a finger going from 10 to 13 give a
        // target of 11.
        if (m_GestureFlags & FLAG_ANGLE)
        {
            const float d = MAT_AngleDifference(command.start, command.current);
            m_Target = m_StartValue + MAT_AngleDifference(m_StartValue, m_StartValue + d * m_Scale);
        }
        else
            m_Target = m_StartValue + (command.current - command.start) * m_Scale;
        m_Target = Gesture_Clamp(m_Target);
        if (command.state == GS_ENDED) m_GestureFlags |= FLAG_FLING_PENDING;
        break;
    default: // wait for begin
        break;
    }
    if (!accepted)
    {
        // A refused command is dropped, or it would stay at the head and hold up those behind it.
        Gesture_RemoveFirst();
        return 0;
    }
    Gesture_SetState(time, command, 1);
    return 1;
}

void SGS_Gesture::Gesture_SetState(float time, const StateRecord& record, int32_t removeFirst)
{
    const StateRecord taken = record; // the record may be the queue's head
    m_Previous = m_Current.state == GS_BEGAN ? StateRecord() : m_Current;
    m_Current = taken;
    if (removeFirst && m_Commands.Array_GetCount() > 0) Gesture_RemoveFirst();
    m_TicksInState = 0;
    // A run of changed commands reports only its first, as old and new state are equal from then
    // on.
    if (m_Previous.state != m_Current.state)
        GestureStateChanged.Event_Fire(GESTURE_STATE(m_Previous.state), GESTURE_STATE(m_Current.state), time);
}

void SGS_Gesture::Gesture_Update(float time, int32_t drain)
{
    m_PreviousValue = m_Value;
    if (!Gesture_ProcessCommand(time))
    {
        const bool resting = std::fabs(m_Velocity) <= 0.001f &&
                             (m_Current.state == GS_WAIT_FOR_BEGIN || m_Current.state == GS_NONE);
        // A second call with the same time moves nothing unless it took a command, so a coast does
        // not advance twice.
        if (resting || time == m_LastUpdateTime) return;
    }
    m_LastUpdateTime = time;
    // One step runs even without a command, to keep chasing or coasting. Draining stops at an
    // empty queue or at the first refused command.
    do
        Gesture_Step(time);
    while (drain && Gesture_ProcessCommand(time));
}

void SGS_Gesture::Gesture_Step(float time)
{
    switch (m_Current.state)
    {
    case GS_WAIT_FOR_BEGIN:
        if (m_TicksInState < 1)
            m_Velocity -= m_Velocity * m_Friction;
        else
            m_Velocity = 0.0f;
        break;
    case GS_BEGAN:
    case GS_CHANGED:
    {
        const float difference =
            (m_GestureFlags & FLAG_ANGLE) ? MAT_AngleDifference(m_Value, m_Target) : m_Target - m_Value;
        // With gain 0.5 and 8 to go the steps are 4, 2, 1 and so on. The smoothed copy, three
        // quarters new and one quarter old, becomes the launch speed of the coast.
        m_Velocity = difference * m_Gain;
        m_SmoothedVelocity = m_SmoothedVelocity * 0.25f + m_Velocity * 0.75f;
        break;
    }
    case GS_ENDED:
        // The first step after the release launches the coast, later ones only brake it: from a
        // smoothed velocity of 4 with friction 0.5 the value moves by 2, 1, 0.5 and so on, until
        // the velocity is down to 0.01 and the state becomes GS_NONE.
        if (m_GestureFlags & FLAG_FLING_PENDING)
        {
            m_GestureFlags &= ~uint32_t(FLAG_FLING_PENDING);
            m_Velocity = m_SmoothedVelocity;
        }
        else
        {
            if (m_Previous.state != GS_ENDED) m_Previous = m_Current;
            if (std::fabs(m_Velocity) <= 0.01f)
            {
                // The fling has died down.
                m_TicksInState = 0;
                m_Previous = m_Current;
                m_Current = StateRecord();
                GestureStateChanged.Event_Fire(GS_ENDED, GS_NONE, time);
            }
        }
        m_Velocity -= m_Velocity * m_Friction;
        break;
    default: // none: nothing moves
        return;
    }
    if (std::fabs(m_Velocity) > 0.01f)
    {
        const float moved = m_Value + m_Velocity;
        const float clamped = Gesture_Clamp(moved);
        if (clamped != moved)
        {
            m_Velocity = 0.0f;
            m_SmoothedVelocity = 0.0f;
        }
        m_Value = clamped;
    }
    else
    {
        m_Velocity = 0.0f;
        m_SmoothedVelocity = 0.0f;
    }
    ++m_TicksInState;
}

int32_t SGS_Gesture::Gesture_IsActive() const
{
    if (std::fabs(m_Velocity) > 0.001f) return 1;
    return (m_Current.state == GS_BEGAN || m_Current.state == GS_CHANGED || m_Current.state == GS_ENDED) ? 1 : 0;
}

MAT_Vector2 SGS_ScaleToDesignScreen(const MAT_Vector2& position)
{
    const DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
    if (!screen) return position;
    const PIG_Point size = screen->Screen_GetSize();
    if (size.x <= 0 || size.y <= 0) return position;
    const float width = float(size.x), height = float(size.y);
    // Each axis is scaled on its own, and a square screen counts as landscape. On a screen of 2668
    // x 1500, (100, 100) becomes (50, 50).
    if (size.x >= size.y) return {position.x * 1334.0f / width, position.y * 750.0f / height};
    return {position.x * 750.0f / width, position.y * 1334.0f / height};
}
