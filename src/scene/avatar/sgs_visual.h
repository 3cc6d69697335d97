// The scene member that shows a visual asset: its kind, visual flags, skeleton and current asset.
// Loading, render objects and the slot table come with the visual's own classes; until then the
// screen area is empty and no slot exists. Main thread only.
#pragma once

#include "render/scene/ren_render_area.h"
#include "scene/sgs_body.h"
#include "scene/sgs_visual_graph.h"

#include <cstdint>

class REN_Visual;
class SGA_Asset;
class SGA_Visual;

class SGS_Visual : public SGS_Body
{
    RTTI_DECLARE_CLASS(SGS_Visual)

public:
    SGS_Visual();
    ~SGS_Visual() override;

    // Visuals never take the focus.
    int32_t Member_IsFocusable() const override { return 0; }

    // The visual's rectangle on the screen; empty without render objects.
    void Visual_GetRenderArea(REN_RenderArea& out, int32_t index, int32_t uncached);
    // The link mode of a slot: 4 while there is no slot table.
    int32_t Visual_GetSlotLink(int32_t index) const;
    // The type text of a slot: empty while there is no slot table.
    const MOS_StringT<24, 1>& Visual_GetSlotTypeText(int32_t index) const;

    uint32_t Visual_GetFlags() const { return m_VisualFlags; }
    void Visual_SetFlags(uint32_t flags) { m_VisualFlags = flags; }
    int32_t Visual_GetKind() const { return m_Kind; }
    RTTI_Node* Visual_GetSkeleton() const { return m_Skeleton.Get(); }
    SGA_Asset* Visual_GetAsset() const;
    // The node by which the visual hangs on a slot of another visual.
    SGS_VisualGraph* Visual_GetGraph() { return &m_Graph; }

    // ---- readiness, render objects and geometry (least answers until they come) ----
    // 1 when the visual's render objects are ready to draw: never without them.
    int32_t Visual_CanBeRendered();
    // The current asset when it is a visual asset.
    SGA_Visual* Visual_GetCurrentAsset() const;
    // The render-side visual: none without render objects.
    REN_Visual* Visual_GetRenderVisual() const { return nullptr; }
    // The world box: index 0 static, 1 animated; empty without geometry.
    GEO_Box Visual_GetBoundingBox(int32_t index);

protected:
    uint32_t m_VisualFlags = 0;
    int32_t m_Kind = 11;
    RTTI_Reference<RTTI_Node> m_Skeleton;
    RTTI_Reference<DAB_Node> m_Asset;
    SGS_VisualGraph m_Graph{this};
};
