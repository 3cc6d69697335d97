/*
 * Gathers marks of change and of advanced poses between beats, and turns them into a decision
 * whether to draw and how much. Marks pile up in m_Pending and m_Poses until Pacer_TakeFrame lets
 * a beat through, when PacerTake moves them to the taken members. Pacer_TakeDrawArea reads only
 * those taken members, so it belongs after a Pacer_TakeFrame that returned 1 and before the next
 * one. m_DrawnAreas outlives single frames, because a partial redraw also needs to know where each
 * pose was drawn last.
 */
#include "render/scene/ren_frame_pacer.h"

#include <algorithm>
#include <cmath>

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

void REN_FramePacer::Pacer_MarkPoseAdvanced(const void* pose)
{
    m_Pending |= PENDING_POSE;
    // The poses already held may stay: PacerTake ignores the whole list once m_PoseUnknown is set.
    if (!pose || m_Poses.size() >= kMaxPoses)
        m_PoseUnknown = 1;
    else if (std::find(m_Poses.begin(), m_Poses.end(), pose) == m_Poses.end())
        m_Poses.push_back(pose);
}

int32_t REN_FramePacer::Pacer_IsPoseMarked(const void* pose) const
{
    return pose && std::find(m_Poses.begin(), m_Poses.end(), pose) != m_Poses.end() ? 1 : 0;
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
        // m_LastFrame stays as it is, but the marks are still taken, so none pile up while the
        // pacer is off.
        PacerTake();
        return 1;
    }
    if (Pacer_IsHidden() || !m_Pending) return 0;
    // Focused, a change waits 0 s and a pose alone 1/15 s, about 0.067; unfocused, both wait 0.1
    // s. With the slack, a focused pose beat 0.063 s after the last frame is already due.
    float interval = (m_Pending & PENDING_CHANGE) ? 0.0f : 1.0f / kPoseRate;
    if (!m_Focused) interval = std::max(interval, 1.0f / kUnfocusedRate);
    // A clock that went back (a new heart-beat) draws at once.
    const bool due = m_LastFrame < 0.0f || now < m_LastFrame || now - m_LastFrame + kSlack >= interval;
    if (!due) return 0;
    m_LastFrame = now;
    PacerTake();
    return 1;
}

void REN_FramePacer::PacerTake()
{
    m_TakenPending = m_Pending;
    m_TakenPoses.clear();
    if (!m_PoseUnknown) m_TakenPoses.swap(m_Poses);
    m_Poses.clear();
    m_PoseUnknown = 0;
    // A pose that was not known leaves the frame's poses empty and so draws it whole.
    if (m_TakenPoses.empty() && (m_TakenPending & PENDING_POSE)) m_TakenPending |= PENDING_CHANGE;
    m_Pending = 0;
    ++m_Frames;
}

int32_t REN_FramePacer::Pacer_TakeDrawArea(std::span<const REN_RenderArea> areas, PIG_Point screen,
                                           int32_t usable, REN_RenderArea& out)
{
    out.RenderArea_Reset();
    const bool known = areas.size() == m_TakenPoses.size();
    bool partial = usable && known && !(m_TakenPending & PENDING_CHANGE) && !m_TakenPoses.empty() &&
                   screen.x > 0 && screen.y > 0;
    // Forgotten before the loop, which then records every area anew as the base for the next
    // partial frame.
    if (!partial) m_DrawnAreas.clear();
    for (size_t i = 0; known && i < areas.size(); ++i)
    {
        REN_RenderArea area = areas[i];
        if (!area.RenderArea_IsEmpty())
        {
            const float side = std::max(area.m_Rect[2] - area.m_Rect[0], area.m_Rect[3] - area.m_Rect[1]);
            // An area of 200 by 80 pixels grows by 200 * 0.125 + 4 = 29 pixels on each side.
            const float margin = side * kAreaMarginShare + kAreaMarginPixels;
            area.m_Rect[0] -= margin;
            area.m_Rect[1] -= margin;
            area.m_Rect[2] += margin;
            area.m_Rect[3] += margin;
        }
        auto drawn = std::find_if(m_DrawnAreas.begin(), m_DrawnAreas.end(),
                                  [&](const auto& entry) { return entry.first == m_TakenPoses[i]; });
        if (drawn == m_DrawnAreas.end())
        {
            // No early return here: the remaining poses must still have their areas recorded.
            partial = false;
            m_DrawnAreas.emplace_back(m_TakenPoses[i], area);
            continue;
        }
        // Without the earlier area, pixels the pose has moved away from would keep its old
        // picture.
        out.RenderArea_Include(drawn->second);
        out.RenderArea_Include(area);
        drawn->second = area;
    }
    if (!partial)
    {
        out.RenderArea_Reset();
        return 0;
    }
    // Whole pixels that cover the area, inside the screen.
    out.m_Rect[0] = std::max(std::floor(out.m_Rect[0]), 0.0f);
    out.m_Rect[1] = std::max(std::floor(out.m_Rect[1]), 0.0f);
    out.m_Rect[2] = std::min(std::ceil(out.m_Rect[2]), float(screen.x));
    out.m_Rect[3] = std::min(std::ceil(out.m_Rect[3]), float(screen.y));
    if (out.RenderArea_IsEmpty())
    {
        // Nothing of the poses is in view: nothing to redraw.
        out.m_Rect[0] = out.m_Rect[1] = out.m_Rect[2] = out.m_Rect[3] = 0.0f;
        return 1;
    }
    const float covered = (out.m_Rect[2] - out.m_Rect[0]) * (out.m_Rect[3] - out.m_Rect[1]);
    // On 1920 by 1080 the limit is 1036800 pixels, so a rectangle of 1200 by 900 (1080000) gives a
    // whole frame.
    if (covered > kWholeShare * float(screen.x) * float(screen.y))
    {
        out.RenderArea_Reset();
        return 0;
    }
    return 1;
}

void REN_FramePacer::Pacer_Reset()
{
    *this = REN_FramePacer();
}
