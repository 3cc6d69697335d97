// A visual whose asset and render visual are handed over directly: no loader.
#pragma once

#include "asset/kinds/sga_visual.h"
#include "render/scene/ren_scene.h"
#include "scene/avatar/sgs_visual.h"

class TST_GivenAssetVisual : public SGS_Visual
{
    RTTI_DECLARE_CLASS_INLINE(TST_GivenAssetVisual, "TST_GivenAssetVisual", SGS_Visual)

public:
    void Take(SGA_Visual* asset, REN_Scene* scene)
    {
        Visual_Reset(VK_ITEM, 0);
        m_RenderVisual = scene->Scene_CreateVisual();
        m_CurrentAsset = asset;
        Visual_Rebuild(1);
    }
};
