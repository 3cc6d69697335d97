// One animated float that glides to a target over a duration along a cubic that keeps value and
// slope continuous, optionally as an angle wrapped into [-pi, pi). Plain record, embedded by value,
// no allocation. Times are seconds on the scene clock; a start time of -1 means the next update.
#pragma once

#include "base/mat_vector.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

class ADY_Channel
{
public:
    enum : uint32_t
    {
        FLAG_MOVING = 0x1,
        FLAG_ANGLE = 0x2,
    };
    enum STATE : uint32_t
    {
        STATE_SEGMENT_PENDING = 0, // an explicit segment begins at the next update
        STATE_TARGET_PENDING = 1,  // a new target begins at the next update
        STATE_JUMPED = 2,          // jumped to the target; idle after the next update
        STATE_RUNNING = 3,         // following the curve, or idle when not moving
    };

    // Glide from the current value and slope to the target. Ignored for a negative duration and when
    // target, target slope and duration equal the last request (a NaN never equals). Duration 0
    // jumps; startTime -1 begins at the next update, any other time begins the glide now.
    void Channel_SetTarget(float target, float targetSlope, float duration, float startTime)
    {
        if (!(duration >= 0.0f)) return;
        if (target == m_Requested.target && targetSlope == m_Requested.targetSlope &&
            duration == m_Requested.duration)
            return;
        // A jump, inline: the request recorded and the jump made.
        if (duration == 0.0f)
        {
            Channel_Request(m_Value, Channel_GetSlope(), target, targetSlope, duration, startTime);
            return;
        }
        Channel_SetGlideTarget(target, targetSlope, duration, startTime);
    }
    // The same from an explicit start value and slope; begins at the next update.
    void Channel_SetSegment(float startValue, float startSlope, float target, float targetSlope,
                            float duration, float startTime)
    {
        if (!(duration >= 0.0f)) return;
        if (Channel_Request(startValue, startSlope, target, targetSlope, duration, startTime))
            m_State = STATE_SEGMENT_PENDING;
    }
    // Advances to t and answers the current value (wrapped for angle channels).
    float Channel_Update(float t);
    // The same, with the common case first: a plain channel running on its curve before its end.
    float Channel_Advance(float t);
    // Channel_Advance, or current for an idle channel.
    float Channel_Step(float t, float current);

    // Stops where it is: running and idle, the current value and slope kept.
    void Channel_Stop()
    {
        m_Slope = Channel_GetSlope();
        m_SlopeTau = kNoSlopeTau;
        m_State = STATE_RUNNING;
        m_Flags &= ~uint32_t(FLAG_MOVING);
    }
    // Rests an idle channel at value with slope 0: its current value and its active target, as if it
    // had glided there. For a channel that takes over a value it did not make.
    void Channel_Rest(float value)
    {
        m_Value = m_Target = value;
        m_Slope = 0.0f;
        m_SlopeTau = kNoSlopeTau;
    }
    void Channel_SetAngle(bool on);
    bool Channel_IsAngle() const { return (m_Flags & FLAG_ANGLE) != 0; }
    bool Channel_IsIdle() const { return m_State == STATE_RUNNING && !(m_Flags & FLAG_MOVING); }
    bool Channel_IsMoving() const { return (m_Flags & FLAG_MOVING) != 0; }
    STATE Channel_GetState() const { return STATE(m_State); }
    // The current value (not wrapped) and slope.
    float Channel_GetValue() const { return m_Value; }
    float Channel_GetSlope() const
    {
        return m_SlopeTau == m_SlopeTau ? Channel_GetCubicSlope(m_SlopeTau) : m_Slope;
    }
    // The target of the running segment, and the target of the last request.
    float Channel_GetTarget() const { return m_Target; }
    float Channel_GetTargetSlope() const { return m_TargetSlope; }
    float Channel_GetRequestedTarget() const { return m_Requested.target; }
    float Channel_GetRequestedDuration() const { return m_Requested.duration; }

    // The common case of Channel_Step and Channel_Advance, for a caller that checks several channels
    // before it steps them: moving, no other flag, running and before its end (one compare of the
    // flags and the state). Channel_StepOnCurve is then the whole step, and the channel stays moving.
    bool Channel_IsOnCurve(float t) const { return Channel_IsGliding() && t < m_EndTime; }
    // The time Channel_IsOnCurve holds before (it holds for every t before it): the end of the
    // running segment of a gliding channel, -infinity for any other.
    float Channel_GetCurveEnd() const
    {
        return Channel_IsGliding() ? m_EndTime : -std::numeric_limits<float>::infinity();
    }
    // The running cubic of a gliding channel: Channel_StepOnCurve(t) leaves the value
    // c0 + tau * (c1 + tau * (c2 + tau * c3)) with tau = t - base.
    struct Curve
    {
        float base, c0, c1, c2, c3;
    };
    Curve Channel_GetCurve() const { return {m_BaseTime, m_C0, m_C1, m_C2, m_C3}; }
    float Channel_StepOnCurve(float t)
    {
        // The slope only when asked for: most runs never ask.
        m_SlopeTau = t - m_BaseTime;
        m_Value = Channel_GetCubicValue(m_SlopeTau);
        return m_Value;
    }

private:
    // Moving, no other flag, and running.
    bool Channel_IsGliding() const
    {
        static_assert(offsetof(ADY_Channel, m_State) == offsetof(ADY_Channel, m_Flags) + 4);
        constexpr uint64_t kOnCurve = std::endian::native == std::endian::little
                                          ? uint64_t(STATE_RUNNING) << 32 | FLAG_MOVING
                                          : uint64_t(FLAG_MOVING) << 32 | STATE_RUNNING;
        uint64_t both;
        std::memcpy(&both, &m_Flags, sizeof both);
        return both == kOnCurve;
    }

    // The last request: the segment that begins at the next update, or began last.
    struct Request
    {
        float startTime = 0.0f;
        float duration = 0.0f;
        float startValue = 0.0f;
        float startSlope = 0.0f;
        float target = 0.0f;
        float targetSlope = 0.0f;
    };

    // Records a request; a duration of 0 jumps at once and answers false.
    bool Channel_Request(float startValue, float startSlope, float target, float targetSlope, float duration,
                         float startTime)
    {
        m_Requested = {startTime, duration, startValue, startSlope, target, targetSlope};
        if (duration != 0.0f) return true;
        Channel_Jump(target, targetSlope);
        return false;
    }
    void Channel_Begin(float t);
    // The pending request begins at t (its start time when it has one).
    void Channel_BeginRequest(float t);
    void Channel_Evaluate(float t);
    // Value and slope on the running cubic, tau seconds after its base time.
    float Channel_GetCubicValue(float tau) const { return m_C0 + tau * (m_C1 + tau * (m_C2 + tau * m_C3)); }
    float Channel_GetCubicSlope(float tau) const
    {
        return m_C1 + tau * ((m_C2 + m_C2) + tau * (3.0f * m_C3));
    }
    void Channel_EvaluateCubic(float tau)
    {
        m_Value = Channel_GetCubicValue(tau);
        m_Slope = Channel_GetCubicSlope(tau);
        m_SlopeTau = kNoSlopeTau;
    }
    void Channel_Jump(float target, float targetSlope)
    {
        m_Target = target;
        m_TargetSlope = targetSlope;
        m_Value = target;
        m_Slope = targetSlope;
        m_SlopeTau = kNoSlopeTau;
        m_Flags &= ~uint32_t(FLAG_MOVING);
        m_State = STATE_JUMPED;
    }
    // The rest of Channel_SetTarget for a new target over a duration above 0.
    void Channel_SetGlideTarget(float target, float targetSlope, float duration, float startTime);

    static constexpr float kNoSlopeTau = std::numeric_limits<float>::quiet_NaN();

    // What an update of a running channel reads and writes lies in its first 40 bytes.
    uint32_t m_Flags = 0;
    uint32_t m_State = STATE_RUNNING;
    float m_EndTime = 0.0f; // of the running segment
    float m_BaseTime = 0.0f;
    // The cubic's coefficients by power of the time since the base time.
    float m_C0 = 0.0f, m_C1 = 0.0f, m_C2 = 0.0f, m_C3 = 0.0f;
    // The time on the cubic of the last quick update, which left the slope to be asked for; NaN
    // when m_Slope holds the slope.
    float m_SlopeTau = kNoSlopeTau;
    float m_Value = 0.0f; // not wrapped
    float m_Slope = 0.0f;
    // The target of the running segment.
    float m_Target = 0.0f;
    float m_TargetSlope = 0.0f;
    Request m_Requested;
};

static_assert(sizeof(ADY_Channel) == 19 * 4, "a channel is a plain record of 19 words");

// ---- inline: every running channel of every body, every tick ----

inline float ADY_Channel::Channel_Update(float t)
{
    if (m_State == STATE_SEGMENT_PENDING || m_State == STATE_TARGET_PENDING) Channel_BeginRequest(t);
    m_State = STATE_RUNNING;
    Channel_Evaluate(t);
    return (m_Flags & FLAG_ANGLE) ? MAT_WrapAngle(m_Value) : m_Value;
}

inline float ADY_Channel::Channel_Advance(float t)
{
    return Channel_IsOnCurve(t) ? Channel_StepOnCurve(t) : Channel_Update(t);
}

inline float ADY_Channel::Channel_Step(float t, float current)
{
    if (Channel_IsOnCurve(t)) return Channel_StepOnCurve(t);
    return Channel_IsIdle() ? current : Channel_Update(t);
}

inline void ADY_Channel::Channel_Evaluate(float t)
{
    if (!(m_Flags & FLAG_MOVING)) return;
    if (t >= m_EndTime)
    {
        m_Flags &= ~uint32_t(FLAG_MOVING);
        m_Value = m_Target;
        m_Slope = m_TargetSlope;
        m_SlopeTau = kNoSlopeTau;
        return;
    }
    Channel_EvaluateCubic(t - m_BaseTime);
}
