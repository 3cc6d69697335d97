#include "scene/embeds/emb_embed.h"

#include "scene/avatar/sgs_user.h"
#include "scene/avatar/sgs_visual_data.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/sgs_scene.h"

RTTI_DEFINE_CLASS(EMB_Embed, "EMB_Embed", DAB_Node)

EMB_Embed::EMB_Embed()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

EMB_Embed::~EMB_Embed()
{
    m_Embeds = nullptr;
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void EMB_Embed::Embed_SetEmbeds(EMB_Embeds* embeds)
{
    if (m_Embeds.Get() != embeds) m_Embeds = embeds;
}

EMB_Embeds* EMB_Embed::Embed_GetEmbeds() const
{
    return m_Embeds.Get();
}

SGS_Visual* EMB_Embed::Embed_GetVisual() const
{
    EMB_Embeds* embeds = m_Embeds.Get();
    return embeds ? embeds->Embeds_GetOwner() : nullptr;
}

SGS_Scene* EMB_Embed::Embed_GetScene() const
{
    SGS_Visual* visual = Embed_GetVisual();
    return visual ? visual->Member_GetScene() : nullptr;
}

SGS_User* EMB_Embed::Embed_GetUser() const
{
    SGS_Visual* visual = Embed_GetVisual();
    return RTTI_IsKindOf(visual, SGS_User::GetStaticClass()) ? static_cast<SGS_User*>(visual) : nullptr;
}

int32_t EMB_Embed::Embed_GetObjectId() const
{
    SGS_Visual* visual = Embed_GetVisual();
    auto* data = visual ? dynamic_cast<SGS_VisualData*>(visual->Visual_GetDataNode()) : nullptr;
    SGS_VisualItem* item = data ? data->VisualData_GetItem() : nullptr;
    return item ? item->VisualItem_GetId() : -1;
}
