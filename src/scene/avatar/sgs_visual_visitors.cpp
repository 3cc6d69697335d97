/*
 * Merges each visited visual's non-empty area into one running area; every path, null visual
 * included, returns 1.
 */
#include "scene/avatar/sgs_visual_visitors.h"

#include "scene/avatar/sgs_visual.h"

int32_t SGS_VisualVisitors::DetermineRenderArea::Visitor_Visit(SGS_Visual* visual)
{
    if (!visual) return 1;
    REN_RenderArea area;
    visual->Visual_GetRenderArea(area, 1, 1);
    if (!area.RenderArea_IsEmpty()) m_Area.RenderArea_Include(area);
    return 1;
}
