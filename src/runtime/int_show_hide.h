// A visibility value between 0 (hidden) and 1 (shown), moved by show and hide requests along a cubic
// that starts from the current value and speed and arrives with zero speed.
#pragma once

#include "runtime/rtti_node.h"

#include <atomic>
#include <cstdint>

namespace EVS_Tag
{
struct StateChanged;
struct Showing;
struct Shown;
struct Hiding;
struct Hidden;
} // namespace EVS_Tag

class INT_ShowHide : public RTTI_Node
{
    RTTI_DECLARE_CLASS(INT_ShowHide)

public:
    enum SHOWHIDE_STATE : int32_t
    {
        SHOWING = 0,
        SHOWN = 1,
        HIDING = 2,
        HIDDEN = 3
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
    ~INT_ShowHide() override;

    // Previous state, new state, value times scale; then the event of the new state.
    EVS_Event3<SHOWHIDE_STATE, SHOWHIDE_STATE, float, INT_ShowHide, EVS_Tag::StateChanged> StateChanged;
    EVS_Event0<INT_ShowHide, EVS_Tag::Showing> Showing;
    EVS_Event0<INT_ShowHide, EVS_Tag::Shown> Shown;
    EVS_Event0<INT_ShowHide, EVS_Tag::Hiding> Hiding;
    EVS_Event0<INT_ShowHide, EVS_Tag::Hidden> Hidden;

    // False (no change) when the same request is already pending.
    bool ShowHide_RequestShow(float duration, float delay) { return Request_Set(0, duration, delay); }
    bool ShowHide_RequestHide(float duration, float delay) { return Request_Set(1, duration, delay); }
    // The per-tick driver; returns value times scale.
    float ShowHide_Update(float time);
    Evaluation ShowHide_Evaluate(float time) const;
    void ShowHide_StartTransition(const Request& request);
    void ShowHide_Advance(float time, float lookAhead);

    SHOWHIDE_STATE ShowHide_GetState() const { return m_State; }
    float ShowHide_GetValue() const { return m_Value; }
    float ShowHide_GetScale() const { return m_Scale; }
    void ShowHide_SetScale(float newScale) { m_Scale = newScale; }
    const Request& ShowHide_GetPending() const { return m_Pending; }
    const Request& ShowHide_GetActive() const { return m_Active; }
    // Moves on whenever a pending request is set and whenever a fade is made or deleted: while it
    // stands still, every fade's pending request is as it was.
    static uint64_t ShowHide_GetRequestStamp() { return s_RequestStamp.load(std::memory_order_relaxed); }

private:
    bool Request_Set(int32_t kind, float duration, float delay);
    void Fire(SHOWHIDE_STATE previous, SHOWHIDE_STATE newState, float published);

    static inline std::atomic<uint64_t> s_RequestStamp{1};

    SHOWHIDE_STATE m_State;
    Request m_Pending;
    Request m_Active;
    float m_T0 = 0.0f;
    float m_P0;
    float m_S0 = 0.0f;
    float m_A0 = 0.0f;
    float m_Jerk = 0.0f;
    float m_Scale = 1.0f;
    float m_Value;
};
