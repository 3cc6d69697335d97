#include "scene/ady_channel.h"

#include "base/mat_vector.h"

#include <cmath>

namespace
{
constexpr float kAdyChannelTwoPi = 2.0f * MAT_kPi;
}

void ADY_Channel::Channel_SetGlideTarget(float target, float targetSlope, float duration, float startTime)
{
    if (!Channel_Request(m_Value, Channel_GetSlope(), target, targetSlope, duration, startTime)) return;
    m_State = STATE_TARGET_PENDING;
    if (startTime == -1.0f) return;
    // Begins now: the running curve hands over its value and slope at the start time.
    Channel_Evaluate(startTime);
    m_Requested.startValue = m_Value;
    m_Requested.startSlope = m_Slope;
    Channel_Begin(startTime);
    m_State = STATE_RUNNING;
    Channel_Evaluate(startTime);
}

void ADY_Channel::Channel_BeginRequest(float t)
{
    if (m_Requested.startTime < 0.0f) m_Requested.startTime = t;
    if (m_State == STATE_TARGET_PENDING)
    {
        Channel_Evaluate(m_Requested.startTime);
        m_Requested.startValue = m_Value;
        m_Requested.startSlope = m_Slope;
    }
    Channel_Begin(t);
}

void ADY_Channel::Channel_SetAngle(bool on)
{
    if (on)
        m_Flags |= FLAG_ANGLE;
    else
        m_Flags &= ~uint32_t(FLAG_ANGLE);
}

void ADY_Channel::Channel_Begin(float t)
{
    const Request& r = m_Requested;
    m_EndTime = r.startTime + r.duration;
    m_Target = r.target;
    m_TargetSlope = r.targetSlope;
    m_Value = r.startValue;
    m_Slope = r.startSlope;
    m_SlopeTau = kNoSlopeTau;
    m_Flags |= FLAG_MOVING;
    if (t >= m_EndTime) return;
    const float p0 = r.startValue, s0 = r.startSlope, s1 = r.targetSlope;
    float p1 = r.target;
    if ((m_Flags & FLAG_ANGLE) && !(p0 * p1 >= 0.0f && std::fabs(p1 - p0) <= MAT_kPi))
    {
        // The equivalent target nearest the start: the short way round.
        float d;
        if (p0 * p1 >= 0.0f)
        {
            const float e = (p1 - p0) / kAdyChannelTwoPi;
            d = (e - std::floor(e)) * kAdyChannelTwoPi;
        }
        else
            d = MAT_WrapAngle(p1) - MAT_WrapAngle(p0);
        if (d >= MAT_kPi)
            d -= kAdyChannelTwoPi;
        else if (d < -MAT_kPi)
            d += kAdyChannelTwoPi;
        p1 = p0 + d;
        m_Target = p1;
    }
    const float duration = m_EndTime - r.startTime;
    if (std::fabs(duration) <= MAT_kZero)
    {
        m_BaseTime = m_EndTime;
        m_C0 = p1;
        m_C1 = s1;
        m_C2 = m_C3 = 0.0f;
        return;
    }
    // The cubic through (t0, p0) with slope s0 and (t1, p1) with slope s1.
    m_BaseTime = r.startTime;
    m_C0 = p0;
    m_C1 = s0;
    // Second and third derivatives at the start, kept divided by 2 and by 6.
    const float cube = duration * duration * duration;
    if (std::isfinite(cube))
    {
        const float c3 = 12.0f * ((s0 + s1) * duration / 2.0f + p0 - p1) / cube;
        m_C2 = (s1 - s0 - (duration * duration / 2.0f) * c3) / duration / 2.0f;
        m_C3 = c3 / 6.0f;
        return;
    }
    // A duration whose cube overflows a float (a text from another client can ask for one): the
    // same cubic in double, so that no infinity times zero leaves a NaN.
    const double d = duration;
    const double c3 = 12.0 * ((double(s0) + s1) * d / 2.0 + p0 - p1) / (d * d * d);
    m_C3 = float(c3 / 6.0);
    m_C2 = float((double(s1) - s0 - (d * d / 2.0) * c3) / d / 2.0);
}
