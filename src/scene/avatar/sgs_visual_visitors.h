// Visitors of the visual graph's walk.
#pragma once

#include "render/scene/ren_render_area.h"
#include "scene/sgs_visual_graph.h"

#include <cstdint>

class SGS_Visual;

class SGS_VisualVisitors
{
public:
    // Unites the screen render areas (index 1, uncached) of the visuals walked; empty areas add
    // nothing. Starts empty.
    class DetermineRenderArea : public SGS_VisualGraph::Visitor
    {
    public:
        int32_t Visitor_Visit(SGS_Visual* visual) override;
        const REN_RenderArea& DetermineRenderArea_GetArea() const { return m_Area; }

    private:
        REN_RenderArea m_Area;
    };
};
