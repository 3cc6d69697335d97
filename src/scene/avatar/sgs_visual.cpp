#include "scene/avatar/sgs_visual.h"

#include "asset/kinds/sga_visual.h"
#include "asset/sga_asset.h"

RTTI_DEFINE_CLASS(SGS_Visual, "SGS_Visual", SGS_Body)

SGS_Visual::SGS_Visual()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_Visual::~SGS_Visual()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_Visual::Visual_GetRenderArea(REN_RenderArea& out, int32_t, int32_t)
{
    out.RenderArea_Reset();
}

int32_t SGS_Visual::Visual_GetSlotLink(int32_t) const
{
    return 4;
}

const MOS_StringT<24, 1>& SGS_Visual::Visual_GetSlotTypeText(int32_t) const
{
    return MOS_StringT_GetEmpty();
}

SGA_Asset* SGS_Visual::Visual_GetAsset() const
{
    DAB_Node* asset = m_Asset.Get();
    return RTTI_IsKindOf(asset, SGA_Asset::GetStaticClass()) ? static_cast<SGA_Asset*>(asset) : nullptr;
}

int32_t SGS_Visual::Visual_CanBeRendered()
{
    return 0;
}

SGA_Visual* SGS_Visual::Visual_GetCurrentAsset() const
{
    SGA_Asset* asset = Visual_GetAsset();
    return RTTI_IsKindOf(asset, SGA_Visual::GetStaticClass()) ? static_cast<SGA_Visual*>(asset) : nullptr;
}

GEO_Box SGS_Visual::Visual_GetBoundingBox(int32_t)
{
    GEO_Box box;
    box.Box_SetEmpty();
    return box;
}
