#include "render/scene/ren_render_area.h"

#include "render/scene/ren_visual.h"

#include <algorithm>

void REN_RenderArea::RenderArea_SetFromQuad(const REN_WindowQuad& quad)
{
    const MAT_Vector2& big = MAT_Vector2::GetStaticMaximum();
    m_Rect[0] = big.x;
    m_Rect[1] = big.y;
    m_Rect[2] = -big.x;
    m_Rect[3] = -big.y;
    for (const MAT_Vector2& corner : quad.m_Corners)
    {
        m_Rect[0] = std::min(m_Rect[0], corner.x);
        m_Rect[1] = std::min(m_Rect[1], corner.y);
        m_Rect[2] = std::max(m_Rect[2], corner.x);
        m_Rect[3] = std::max(m_Rect[3], corner.y);
    }
    m_Flag = (quad.m_Flags & QUAD_AREA_FLAG) ? 1u : 0u;
}

void REN_RenderArea::RenderArea_Include(const REN_RenderArea& other)
{
    m_Rect[0] = std::min(m_Rect[0], other.m_Rect[0]);
    m_Rect[1] = std::min(m_Rect[1], other.m_Rect[1]);
    m_Rect[2] = std::max(m_Rect[2], other.m_Rect[2]);
    m_Rect[3] = std::max(m_Rect[3], other.m_Rect[3]);
}

void REN_RenderArea::RenderArea_Move(float dx, float dy)
{
    if (RenderArea_IsEmpty()) return;
    m_Rect[0] += dx;
    m_Rect[1] += dy;
    m_Rect[2] += dx;
    m_Rect[3] += dy;
}

int32_t REN_RenderArea::RenderArea_Clip(PIG_Point lower, PIG_Point upper, int32_t growth)
{
    return REN_ClipRect(m_Rect, lower, upper, growth);
}
