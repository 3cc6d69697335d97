#include "scene/embeds/emb_embeds.h"

#include "data/jsn_json.h"
#include "scene/avatar/sgs_visual_data.h"

RTTI_DEFINE_CLASS(EMB_Embed, "EMB_Embed", DAB_Node)
RTTI_DEFINE_CLASS(EMB_Animation, "EMB_Animation", EMB_Embed)
RTTI_DEFINE_CLASS(EMB_Embeds, "EMB_Embeds", DAB_Node)

EMB_Embed::EMB_Embed()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

EMB_Embed::~EMB_Embed()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

EMB_Animation::EMB_Animation()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

EMB_Animation::~EMB_Animation()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

EMB_Embeds::EMB_Embeds()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

EMB_Embeds::~EMB_Embeds()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int32_t EMB_Embeds::Embeds_AreReady() const
{
    for (int32_t i = 0; i < Node_GetNumOfChildren(); ++i)
    {
        DAB_Node* child = Node_GetChildAt(i);
        if (RTTI_IsKindOf(child, EMB_Embed::GetStaticClass()) && !static_cast<EMB_Embed*>(child)->Embed_IsReady())
            return 0;
    }
    return 1;
}

int32_t EMB_Embeds::Embeds_CollectAssets(CON_Array1D<SGA_Asset*>& list) const
{
    int32_t added = 0;
    for (int32_t i = 0; i < Node_GetNumOfChildren(); ++i)
    {
        DAB_Node* child = Node_GetChildAt(i);
        if (RTTI_IsKindOf(child, EMB_Embed::GetStaticClass()))
            added += static_cast<EMB_Embed*>(child)->Embed_CollectAssets(list);
    }
    return added;
}

EMB_Animation* EMB_Embeds::Embeds_FindAnimation() const
{
    for (int32_t i = 0; i < Node_GetNumOfChildren(); ++i)
    {
        DAB_Node* child = Node_GetChildAt(i);
        if (RTTI_IsKindOf(child, EMB_Animation::GetStaticClass())) return static_cast<EMB_Animation*>(child);
    }
    return nullptr;
}

int32_t EMB_IsNpcObject(SGS_VisualItem* item)
{
    if (!item || item->VisualItem_GetEmbedMeta().StringMemory_IsEmpty()) return 0;
    JSN_Json meta;
    if (!meta.Json_ReadFromString(JSN_ToView(item->VisualItem_GetEmbedMeta()), 0)) return 0;
    JSN_Section* npc = meta.Section_GetSection(u"npc", 0);
    return npc && npc->Node_GetCount() > 0 ? 1 : 0;
}
