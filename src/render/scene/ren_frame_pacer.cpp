#include "render/scene/ren_frame_pacer.h"

#include <algorithm>

REN_FramePacer& REN_FramePacer::GetInstance()
{
    static REN_FramePacer pacer;
    return pacer;
}

void REN_FramePacer::Pacer_SetEnabled(int32_t on)
{
    m_Enabled = on ? 1 : 0;
    Pacer_MarkChanged();
}

int32_t REN_FramePacer::Pacer_TakeSignature(uint64_t signature)
{
    if (signature == m_Signature) return 0;
    m_Signature = signature;
    Pacer_MarkChanged();
    return 1;
}

void REN_FramePacer::Pacer_SetFocused(int32_t focused)
{
    focused = focused ? 1 : 0;
    if (focused && !m_Focused) Pacer_MarkChanged();
    m_Focused = focused;
}

void REN_FramePacer::Pacer_SetMinimized(int32_t minimized)
{
    minimized = minimized ? 1 : 0;
    if (!minimized && m_Minimized) Pacer_MarkChanged();
    m_Minimized = minimized;
}

void REN_FramePacer::Pacer_SetCovered(int32_t covered)
{
    covered = covered ? 1 : 0;
    if (!covered && m_Covered) Pacer_MarkChanged();
    m_Covered = covered;
}

int32_t REN_FramePacer::Pacer_TakeFrame(float now)
{
    if (!m_Enabled)
    {
        m_Pending = 0;
        ++m_Frames;
        return 1;
    }
    if (Pacer_IsHidden() || !m_Pending) return 0;
    float interval = (m_Pending & PENDING_CHANGE) ? 0.0f : 1.0f / kPoseRate;
    if (!m_Focused) interval = std::max(interval, 1.0f / kUnfocusedRate);
    // A clock that went back (a new heart-beat) draws at once.
    const bool due = m_LastFrame < 0.0f || now < m_LastFrame || now - m_LastFrame + kSlack >= interval;
    if (!due) return 0;
    m_LastFrame = now;
    m_Pending = 0;
    ++m_Frames;
    return 1;
}

void REN_FramePacer::Pacer_Reset()
{
    *this = REN_FramePacer();
}
