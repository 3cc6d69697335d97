/*
 * Moves a visibility value between 0 and 1 and fires events as it changes. Request_Set only
 * records a pending request; ShowHide_Update starts it once its delay has passed, steps the active
 * transition and returns the scaled value. The cubic's coefficients belong to m_Active, so
 * ShowHide_StartTransition replaces both together.
 */
#include "runtime/int_show_hide.h"

#include "base/mat_vector.h"

#include <algorithm>
#include <cmath>

RTTI_DEFINE_CLASS(INT_ShowHide, "INT_ShowHide", RTTI_Node)

INT_ShowHide::INT_ShowHide(bool shown)
    : m_State(shown ? SHOWING : HIDING), m_Pending{2, 3, 0.0f, 0.0f, 0.0f}, m_Active{shown ? 0 : 1, 3, 0.0f,
                                                                                     0.0f, 0.0f},
      m_P0(shown ? 1.0f : 0.0f), m_Value(shown ? 1.0f : 0.0f)
{
    s_RequestStamp.fetch_add(1, std::memory_order_relaxed);
    GetStaticClass()->Class_IncreaseInstanceCount();
}

INT_ShowHide::~INT_ShowHide()
{
    s_RequestStamp.fetch_add(1, std::memory_order_relaxed);
    GetStaticClass()->Class_DecreaseInstanceCount();
}

bool INT_ShowHide::Request_Set(int32_t kind, float duration, float delay)
{
    // The phase is not compared, so repeating the last request after it has finished is refused as
    // well.
    if (m_Pending.kind == kind && m_Pending.duration == duration && m_Pending.delay == delay) return false;
    m_Pending = {kind, 0, delay, 0.0f, duration};
    s_RequestStamp.fetch_add(1, std::memory_order_relaxed);
    return true;
}

float INT_ShowHide::ShowHide_Update(float time)
{
    if (m_Pending.phase == 0)
    {
        m_Pending.phase = 1;
        // The delay counts from the first update that sees the request: seen at 10 with delay 0.5,
        // it starts at 10.5.
        m_Pending.start = time + m_Pending.delay;
    }
    if (m_Pending.phase == 1 && time >= m_Pending.start)
    {
        // The active copy is taken while the phase is 2; with 3 it would count as finished and the
        // value would not move.
        m_Pending.phase = 2;
        ShowHide_StartTransition(m_Pending);
        m_Pending.phase = 3;
    }
    if (m_Active.phase != 3) ShowHide_Advance(time, 0.001f);
    return m_Value * m_Scale;
}

INT_ShowHide::Evaluation INT_ShowHide::ShowHide_Evaluate(float time) const
{
    if (m_Active.duration <= time - m_Active.start)
        return {0.0f, m_Active.kind == 0 ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f};
    const float elapsed = std::max(0.0f, time - m_Active.start);
    const float tau = elapsed - m_T0;
    const float v = m_P0 + m_S0 * tau + m_A0 * tau * tau / 2.0f + m_Jerk * tau * tau * tau / 6.0f;
    return {elapsed, std::clamp(v, 0.0f, 1.0f), m_S0 + m_A0 * tau + m_Jerk * tau * tau / 2.0f,
            m_A0 + m_Jerk * tau, m_Jerk};
}

void INT_ShowHide::ShowHide_StartTransition(const Request& request)
{
    // Reads the outgoing transition, so it must come before the coefficients and m_Active are
    // overwritten.
    const Evaluation now = ShowHide_Evaluate(request.start);
    const float target = request.kind == 0 ? 1.0f : 0.0f;
    const float d = request.duration;
    if (std::fabs(d) <= MAT_kZero)
    {
        m_T0 = d;
        m_P0 = target;
        m_S0 = m_A0 = m_Jerk = 0.0f;
    }
    else
    {
        const float g = now.value, f = now.speed;
        m_T0 = 0.0f;
        m_P0 = g;
        m_S0 = f;
        // Solved so that after d the value is the target and the speed 0. From rest at 0 to 1 with
        // d = 2, the jerk is -1.5 and the acceleration 1.5, which gives 0.5 at the middle.
        m_Jerk = (0.5f * d * f + g - target) * 12.0f / (d * d * d);
        m_A0 = (-f - 0.5f * d * d * m_Jerk) / d;
    }
    m_Active = request;
}

void INT_ShowHide::Fire(SHOWHIDE_STATE previous, SHOWHIDE_STATE newState, float published)
{
    StateChanged.Event_Fire(previous, newState, published);
    switch (newState)
    {
    case SHOWING:
        Showing.Event_Fire();
        break;
    case SHOWN:
        Shown.Event_Fire();
        break;
    case HIDING:
        Hiding.Event_Fire();
        break;
    case HIDDEN:
        Hidden.Event_Fire();
        break;
    }
}

void INT_ShowHide::ShowHide_Advance(float time, float lookAhead)
{
    const float old = m_Value;
    const float next = std::clamp(ShowHide_Evaluate(time + lookAhead).value, 0.0f, 1.0f);
    // SHOWING is fired on each tick the value rises, not just the first. State and value are set
    // before the event so that handlers read the new ones.
    if (next > old)
    {
        const SHOWHIDE_STATE previous = m_State;
        m_Value = next;
        m_State = SHOWING;
        Fire(previous, SHOWING, next * m_Scale);
        if (next >= 1.0f)
        {
            m_State = SHOWN;
            m_Value = 1.0f;
            Fire(SHOWING, SHOWN, m_Scale);
        }
    }
    else if (next < old)
    {
        const SHOWHIDE_STATE previous = m_State;
        m_Value = next;
        m_State = HIDING;
        Fire(previous, HIDING, next * m_Scale);
        if (next <= 0.0f)
        {
            m_State = HIDDEN;
            m_Value = 0.0f;
            Fire(HIDING, HIDDEN, 0.0f);
        }
    }
    // With a look-ahead of 0 or more, the value above was then taken past the end and has reached
    // its target.
    if (time > m_Active.start + m_Active.duration) m_Active.phase = 3;
}
