#include "scene/embeds/emb_embeds.h"

#include "asset/kinds/sga_vis_file.h"
#include "asset/kinds/sga_visual.h"
#include "asset/kinds/ugt_user_texture_meta.h"
#include "data/dab_database.h"
#include "data/dab_factory.h"
#include "data/jsn_json.h"
#include "platform/os_time.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/avatar/sgs_visual_data.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_services.h"

#include <limits>
#include <vector>

RTTI_DEFINE_CLASS(EMB_Embeds, "EMB_Embeds", DAB_Node)

namespace
{
DAB_Factory* EmbEmbedsFactory()
{
    DAB_DataBase* base = SGS_GetSceneServices().dataBase;
    return base ? base->DataBase_GetFactory() : nullptr;
}

void EmbEmbedsDelete(DAB_Node* node)
{
    if (DAB_Factory* factory = EmbEmbedsFactory())
        factory->Factory_DeleteNode(&node, 0, 0);
    else if (DAB_Node* parent = node->Node_GetParent())
    {
        parent->Node_ChildDetach(node);
        delete node;
    }
}

bool EmbEmbedsHasDefaultAnimations(const SGS_Visual* visual)
{
    const SGA_Visual* asset = visual ? visual->Visual_GetCurrentAsset() : nullptr;
    const SGA_VisFile* file = asset ? asset->Visual_GetVisFile() : nullptr;
    if (!file || !file->m_DefaultAnimations) return false;
    for (const auto& target : file->m_DefaultAnimations->m_Targets)
        if (target)
            for (const auto& list : target->m_Types)
                if (list && !list->m_Entries.empty()) return true;
    return false;
}

int32_t EmbEmbedsHasChild(const DAB_Node* node, const char16_t* name)
{
    return node && node->Node_GetChild(MOS_StringTemp(name), 0) ? 1 : 0;
}
} // namespace

EMB_Embeds::EMB_Embeds()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

EMB_Embeds::~EMB_Embeds()
{
    m_TickHandler.Handler_DisconnectAll();
    m_Owner = nullptr;
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void EMB_Embeds::Embeds_SetOwner(SGS_Visual* owner)
{
    if (m_Owner.Get() != owner) m_Owner = owner;
}

SGS_Visual* EMB_Embeds::Embeds_GetOwner() const
{
    return m_Owner.Get();
}

void EMB_Embeds::Embeds_StartStandard()
{
    if (EmbEmbedsHasDefaultAnimations(m_Owner.Get()))
        EMB_CreateEmbed(this, EMB_Animation::GetStaticClass()->Class_GetName(), 1);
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

int32_t EMB_Embeds::Embeds_Activate()
{
    std::vector<RTTI_Reference<EMB_Embed>> embeds(static_cast<size_t>(Node_GetNumOfChildren()));
    for (int32_t i = 0; i < Node_GetNumOfChildren(); ++i)
    {
        DAB_Node* child = Node_GetChildAt(i);
        if (RTTI_IsKindOf(child, EMB_Embed::GetStaticClass())) embeds[size_t(i)] = child;
    }
    int32_t handled = 0;
    for (auto& embed : embeds)
        if (EMB_Embed* e = embed.Get(); e && e->Embed_Activate()) handled = 1;
    return handled;
}

EMB_Animation* EMB_Embeds::Embeds_FindAnimation() const
{
    DAB_Node* child = Node_GetChild(MOS_StringTemp(u"Animation"), 0);
    return RTTI_IsKindOf(child, EMB_Animation::GetStaticClass()) ? static_cast<EMB_Animation*>(child) : nullptr;
}

void EMB_Embeds::Embeds_ConnectTicks(SGS_Scene* scene)
{
    if (scene)
        EVS_Connect(scene->SceneCallsPerSimulation, scene, this, m_TickHandler,
                    &EMB_Embeds::OnSceneCallsPerSimulationImplementation);
}

void EMB_Embeds::OnSceneCallsPerSimulationImplementation(const EVS_RecordT<>&)
{
    const bool clockUnset = OS_GetServerTime() == std::numeric_limits<int64_t>::max();
    std::vector<RTTI_Reference<EMB_Embed>> embeds(static_cast<size_t>(Node_GetNumOfChildren()));
    for (int32_t i = 0; i < Node_GetNumOfChildren(); ++i)
    {
        DAB_Node* child = Node_GetChildAt(i);
        if (RTTI_IsKindOf(child, EMB_Embed::GetStaticClass())) embeds[size_t(i)] = child;
    }
    std::vector<EMB_Embed*> done;
    for (auto& embed : embeds)
    {
        EMB_Embed* e = embed.Get();
        if (!e || e->Node_GetParent() != this) continue;
        if (clockUnset && e->Embed_NeedsServerTime()) continue;
        if (!e->Embed_Handle()) done.push_back(e);
    }
    for (EMB_Embed* e : done) EmbEmbedsDelete(e);
    if (Node_GetNumOfChildren() == 0) m_TickHandler.Handler_DisconnectAll();
}

EMB_Embed* EMB_CreateEmbed(DAB_Node* node, const MOS_StringTemp& className, int32_t create)
{
    if (!node || className.m_Length <= 4) return nullptr;
    const MOS_StringTemp childName(className.m_Text + 4, className.m_Length - 4);
    bool path = false;
    for (int32_t i = 0; i < childName.m_Length; ++i) path = path || childName.m_Text[i] == u'.';
    DAB_Node* found = path ? node->Node_GetChildByPath(childName, 0) : node->Node_GetChild(childName, 0);
    // A child of that name that is no embed is not handed out as one.
    if (found) return RTTI_IsKindOf(found, EMB_Embed::GetStaticClass()) ? static_cast<EMB_Embed*>(found) : nullptr;
    if (!create) return nullptr;
    DAB_Factory* factory = EmbEmbedsFactory();
    DAB_Node* made = factory ? factory->Node_Create(className, childName, 0) : nullptr;
    if (!made) return nullptr;
    if (!RTTI_IsKindOf(made, EMB_Embed::GetStaticClass()))
    {
        factory->Factory_DeleteNode(&made, 0, 1);
        return nullptr;
    }
    auto* embed = static_cast<EMB_Embed*>(made);
    node->Node_ChildAttach(embed);
    auto* embeds = RTTI_IsKindOf(node, EMB_Embeds::GetStaticClass()) ? static_cast<EMB_Embeds*>(node) : nullptr;
    if (embeds) embed->Embed_SetEmbeds(embeds);
    embed->Embed_Start();
    if (embeds) embeds->Embeds_ConnectTicks(embed->Embed_GetScene());
    return embed;
}

int32_t EMB_Embeds_HasDoor(const DAB_Node* node)
{
    return EmbEmbedsHasChild(node, u"Door");
}

int32_t EMB_Embeds_HasLabel(const DAB_Node* node)
{
    return EmbEmbedsHasChild(node, u"Label");
}

int32_t EMB_Embeds_HasMusic(const DAB_Node* node)
{
    return EmbEmbedsHasChild(node, u"Music");
}

int32_t EMB_Embeds_HasPickup(const DAB_Node* node)
{
    return EmbEmbedsHasChild(node, u"Pickup");
}

int32_t EMB_Embeds_HasSlotPet(const DAB_Node* node)
{
    return EmbEmbedsHasChild(node, u"SlotPet");
}

int32_t EMB_Embeds_HasVideo(const DAB_Node* node)
{
    return EmbEmbedsHasChild(node, u"Video");
}

int32_t EMB_Embeds_HasWebLink(const DAB_Node* node)
{
    return EmbEmbedsHasChild(node, u"WebLink");
}

namespace
{
// 1 when the item's embed meta holds the named section with at least one member.
int32_t EmbHasMetaSection(SGS_VisualItem* item, const char16_t* name)
{
    if (!item || item->VisualItem_GetEmbedMeta().StringMemory_IsEmpty()) return 0;
    JSN_Json meta;
    if (!meta.Json_ReadFromString(JSN_ToView(item->VisualItem_GetEmbedMeta()), 0)) return 0;
    JSN_Section* section = meta.Section_GetSection(name, 0);
    return section && section->Node_GetCount() > 0 ? 1 : 0;
}
} // namespace

int32_t EMB_IsNpcObject(SGS_VisualItem* item)
{
    return EmbHasMetaSection(item, u"npc");
}

int32_t EMB_IsEnvObject(SGS_VisualItem* item)
{
    return EmbHasMetaSection(item, u"env");
}

namespace
{
// Reads the item's user-texture meta into meta: 1 when its "ugt" section was read.
int32_t EmbReadUserTextureMeta(SGS_VisualItem* item, UGT_UserTextureMeta& meta)
{
    if (!item) return 0;
    const UGT_Meta::Text texts[UGT_Meta::NUM_OF_TEXTS] = {item->VisualItem_GetEmbedMeta(), item->VisualItem_GetMeta()};
    meta.Meta_AssignTexts(texts);
    return meta.UserTextureMeta_Update() ? 1 : 0;
}
} // namespace

int32_t EMB_HasUserTexture(SGS_VisualItem* item)
{
    UGT_UserTextureMeta meta;
    return EmbReadUserTextureMeta(item, meta);
}

int32_t EMB_GetUserTextureSubmitter(SGS_VisualItem* item, int32_t& canUpload, MOS_StringT<24, 1>& previewName)
{
    canUpload = 0;
    previewName = MOS_StringT<24, 1>();
    UGT_UserTextureMeta meta;
    if (!EmbReadUserTextureMeta(item, meta)) return 0;
    canUpload = meta.UserTextureMeta_HasUploadsLeft();
    previewName = UGT_UserTextureMeta::UserTextureMeta_MakePreviewFileName(meta.m_PreviewFirst, meta.m_PreviewSecond);
    return 1;
}
