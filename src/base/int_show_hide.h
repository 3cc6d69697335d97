// A visibility value between 0 (hidden) and 1 (shown), moved by show and hide requests along a cubic
// that starts from the current value and speed and arrives with zero speed.
#pragma once

#include <cstdint>

class INT_ShowHide
{
public:
    enum SHOWHIDE_STATE : int32_t
    {
        SHOWING = 0,
        SHOWN = 1,
        HIDING = 2,
        HIDDEN = 3
    };

    // Receives the object's events: StateChanged (previous, new, value times scale), then the event of
    // the new state (Showing, Shown, Hiding or Hidden).
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void ShowHide_StateChanged(SHOWHIDE_STATE previous, SHOWHIDE_STATE state, float value) = 0;
        virtual void ShowHide_State(SHOWHIDE_STATE state) = 0;
    };

    struct Request
    {
        int32_t kind;  // 0 show, 1 hide, 2 none
        int32_t phase; // 0 new, 1 waiting, 2 starting, 3 started (active copy: 3 once its time has run out)
        float delay;
        float start;
        float duration;
    };

    struct Evaluation
    {
        float elapsed, value, speed, acceleration, jerk;
    };

    explicit INT_ShowHide(bool shown);

    void ShowHide_SetListener(Listener* listener) { this->listener = listener; }
    // False (no change) when the same request is already pending.
    bool ShowHide_RequestShow(float duration, float delay) { return Request_Set(0, duration, delay); }
    bool ShowHide_RequestHide(float duration, float delay) { return Request_Set(1, duration, delay); }
    // The per-tick driver; returns value times scale.
    float ShowHide_Update(float time);
    Evaluation ShowHide_Evaluate(float time) const;
    void ShowHide_StartTransition(const Request& request);
    void ShowHide_Advance(float time, float lookAhead);

    SHOWHIDE_STATE ShowHide_GetState() const { return state; }
    float ShowHide_GetValue() const { return value; }
    float ShowHide_GetScale() const { return scale; }
    void ShowHide_SetScale(float newScale) { scale = newScale; }
    const Request& ShowHide_GetPending() const { return pending; }
    const Request& ShowHide_GetActive() const { return active; }

private:
    bool Request_Set(int32_t kind, float duration, float delay);
    void Fire(SHOWHIDE_STATE previous, SHOWHIDE_STATE newState, float published);

    Listener* listener = nullptr;
    SHOWHIDE_STATE state;
    Request pending;
    Request active;
    float t0 = 0.0f;
    float p0;
    float s0 = 0.0f;
    float a0 = 0.0f;
    float j = 0.0f;
    float scale = 1.0f;
    float value;
};
