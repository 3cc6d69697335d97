/*
 * Drives a value between 0 and 1 from show and hide requests and reports each change to a
 * listener. A request waits in pending until an update finds its start time reached, then its
 * curve replaces the active one. Updates evaluate that curve, and the state follows from whether
 * the value rose or fell.
 */
#include "base/int_show_hide.h"

#include "base/mat_vector.h"

#include <algorithm>
#include <cmath>

INT_ShowHide::INT_ShowHide(bool shown)
    : state(shown ? SHOWING : HIDING), pending{2, 3, 0.0f, 0.0f, 0.0f}, active{shown ? 0 : 1, 3, 0.0f, 0.0f, 0.0f},
      p0(shown ? 1.0f : 0.0f), value(shown ? 1.0f : 0.0f)
{
}

bool INT_ShowHide::Request_Set(int32_t kind, float duration, float delay)
{
    // Compares with the last request even after it has started, so repeating the same call each
    // tick does not restart the curve.
    if (pending.kind == kind && pending.duration == duration && pending.delay == delay) return false;
    pending = {kind, 0, delay, 0.0f, duration};
    return true;
}

float INT_ShowHide::ShowHide_Update(float time)
{
    if (pending.phase == 0)
    {
        pending.phase = 1;
        // The delay counts from the first update after the request, not from the request itself.
        pending.start = time + pending.delay;
    }
    if (pending.phase == 1 && time >= pending.start)
    {
        // The active copy is taken with phase 2, which lets the advance below run; pending alone
        // is then marked 3.
        pending.phase = 2;
        ShowHide_StartTransition(pending);
        pending.phase = 3;
    }
    // Looking slightly ahead gives a change already on the starting tick, where the curve still
    // equals the old value.
    if (active.phase != 3) ShowHide_Advance(time, 0.001f);
    return value * scale;
}

INT_ShowHide::Evaluation INT_ShowHide::ShowHide_Evaluate(float time) const
{
    if (active.duration <= time - active.start) return {0.0f, active.kind == 0 ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f};
    const float elapsed = std::max(0.0f, time - active.start);
    const float tau = elapsed - t0;
    const float v = p0 + s0 * tau + a0 * tau * tau / 2.0f + j * tau * tau * tau / 6.0f;
    return {elapsed, std::clamp(v, 0.0f, 1.0f), s0 + a0 * tau + j * tau * tau / 2.0f, a0 + j * tau, j};
}

void INT_ShowHide::ShowHide_StartTransition(const Request& request)
{
    // The old curve is read at the planned start time, so active and the coefficients may be
    // replaced only after this.
    const Evaluation now = ShowHide_Evaluate(request.start);
    const float target = request.kind == 0 ? 1.0f : 0.0f;
    const float d = request.duration;
    if (std::fabs(d) <= MAT_kZero)
    {
        t0 = d;
        p0 = target;
        s0 = a0 = j = 0.0f;
    }
    else
    {
        const float g = now.value, f = now.speed;
        t0 = 0.0f;
        p0 = g;
        s0 = f;
        // Solves value = target and speed = 0 at time d. From 0 at rest to 1 in d = 2, j is -1.5
        // and a0 is 1.5, so the end value is 3 - 2 = 1.
        j = (0.5f * d * f + g - target) * 12.0f / (d * d * d);
        a0 = (-f - 0.5f * d * d * j) / d;
    }
    active = request;
}

void INT_ShowHide::Fire(SHOWHIDE_STATE previous, SHOWHIDE_STATE newState, float published)
{
    if (!listener) return;
    listener->ShowHide_StateChanged(previous, newState, published);
    listener->ShowHide_State(newState);
}

void INT_ShowHide::ShowHide_Advance(float time, float lookAhead)
{
    const float old = value;
    const float next = std::clamp(ShowHide_Evaluate(time + lookAhead).value, 0.0f, 1.0f);
    if (next > old)
    {
        const SHOWHIDE_STATE previous = state;
        value = next;
        // State and value are stored before the event, so a listener that reads them back sees the
        // new ones. Reaching the end fires twice in one tick, first SHOWING, then SHOWN.
        state = SHOWING;
        Fire(previous, SHOWING, next * scale);
        if (next >= 1.0f)
        {
            state = SHOWN;
            value = 1.0f;
            Fire(SHOWING, SHOWN, scale);
        }
    }
    else if (next < old)
    {
        const SHOWHIDE_STATE previous = state;
        value = next;
        state = HIDING;
        Fire(previous, HIDING, next * scale);
        if (next <= 0.0f)
        {
            state = HIDDEN;
            value = 0.0f;
            Fire(HIDING, HIDDEN, 0.0f);
        }
    }
    if (time > active.start + active.duration) active.phase = 3;
}
