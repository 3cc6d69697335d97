#include "applets/root/sgx_preview.h"

#include "applets/root/sgx_tarvo.h"
#include "applets/sgx_applet_controller.h"
#include "data/dab_factory.h"
#include "platform/os_time.h"
#include "presence/sgd_nodes.h"
#include "presence/sgd_object_template.h"
#include "presence/sgd_user.h"
#include "presence/sgd_visual.h"
#include "presence/sgp_presence_controller.h"
#include "protocol/presence/anw_connection_presence.h"
#include "scene/avatar/sgs_user.h"
#include "scene/behaviors/sgs_behavior_manager.h"
#include "scene/embeds/emb_animation.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_visual_graph.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "windows/sgs_avatar_menu.h"

#include <numbers>

RTTI_DEFINE_CLASS(SGX_Preview, "SGX_Preview", SGX_Applet)

namespace
{
using Text = SGX_Preview::Text;

SGP_PresenceController* Presence()
{
    return SGP_PresenceController::GetInstance();
}

void FireFocusWebBrowser()
{
    if (SGI_InterfaceController* ui = SGI_GetInterfaceController()) ui->FocusWebBrowser.Event_Fire();
}

// A child made from the data template, attached only when it is a T.
template <class T> void CreateDataChild(DAB_Node* parent, const char16_t* templatePath, const char16_t* name)
{
    if (T* child = SGD_CreateFromTemplate<T>(parent, MOS_StringTemp(templatePath), MOS_StringTemp(name)))
        parent->Node_ChildAttach(child);
}

// Seconds since 1970 on the application clock: its start time plus the whole seconds since.
int64_t ClockNow()
{
    OS_Time* clock = OS_ApplicationTime.load();
    if (!clock) return 0;
    return clock->Time_GetCreationTime() + static_cast<int64_t>(clock->Time_GetSeconds());
}
} // namespace

SGX_Preview::SGX_Preview()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGX_Preview::~SGX_Preview()
{
    for (EVS_HandlerTemplate<SGX_Preview>& handler : m_Handlers) handler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGS_Visual* SGX_Preview::Applet_GetMainVisual()
{
    return m_Avatar.Get();
}

GEO_Box SGX_Preview::Applet_GetShadowBox()
{
    return Applet_GetAvatarShadowBox();
}

void SGX_Preview::DeleteAvatarMenu()
{
    if (m_AvatarMenu.Get()) DAB_GarbageReferencedNode(m_AvatarMenu);
    m_AvatarMenu.Reference_Assign(nullptr);
}

void SGX_Preview::Applet_Deactivate()
{
    DeleteAvatarMenu();
    SGX_Applet::Applet_Deactivate();
}

SGD_Visual* SGX_Preview::Preview_GetUserVisual() const
{
    return SGD_FindChild<SGD_Visual>(this, MOS_StringTemp(u"uservisual"));
}

SGD_User* SGX_Preview::Preview_GetUserData() const
{
    return SGD_FindChild<SGD_User>(this, MOS_StringTemp(u"userdata"));
}

SGS_User* SGX_Preview::Preview_GetAvatar() const
{
    return m_Avatar.Get();
}

SGS_AvatarMenu* SGX_Preview::Preview_GetAvatarMenu() const
{
    return m_AvatarMenu.Get();
}

EMB_Animation* SGX_Preview::AnimationEmbed()
{
    return SGS_User::User_GetAnimationEmbed(m_Avatar.Get(), 1);
}

void SGX_Preview::Preview_Start()
{
    Applet_Start(nullptr);
    if (!Preview_GetUserData()) CreateDataChild<SGD_User>(this, u"data.template.user", u"userdata");
    if (!Preview_GetUserVisual()) CreateDataChild<SGD_Visual>(this, u"data.template.visual", u"uservisual");
    SGS_Scene* scene = Applet_GetScene();
    if (scene) m_Avatar.Reference_Assign(scene->CreateMember<SGS_User>(MOS_StringTemp(u"previewavatar"), nullptr, 0));
    Preview_ResetUserData();
    if (SGS_User* avatar = m_Avatar.Get())
    {
        avatar->User_Start(Preview_GetUserVisual(), Preview_GetUserData(), 0, -1, 0, 0);
        avatar->Body_SetRotation(
            MAT_Matrix3::Matrix3_SetEulerAngles(MAT_Angle(std::numbers::pi_v<float>), MAT_Angle(0.0f), MAT_Angle(0.0f)),
            0);
    }
    Applet_CreateCameraNavigation(0, 1, 1, 1, 0);
    if (EMB_Animation* animation = AnimationEmbed())
        EVS_Connect(animation->AnimationPassed, animation, this, m_Handlers[H_ANIMATION_PASSED],
                    &SGX_Preview::OnAnimationPassedImplementation);
    if (scene)
    {
        EVS_Connect(scene->MemberPicked, scene, this, m_Handlers[H_MEMBER_PICKED],
                    &SGX_Preview::OnMemberPickedImplementation);
        EVS_Connect(scene->MemberSelected, scene, this, m_Handlers[H_MEMBER_SELECTED],
                    &SGX_Preview::OnMemberSelectedImplementation);
        EVS_Connect(scene->SceneCallsPerSimulation, scene, this, m_Handlers[H_SCENE_CALLS_PER_SIMULATION],
                    &SGX_Preview::OnSceneCallsPerSimulationImplementation);
    }
}

void SGX_Preview::Preview_ResetUserData()
{
    if (SGS_User* avatar = m_Avatar.Get()) avatar->User_ResetScreenshotState();
    SGP_PresenceController* presence = Presence();
    SGD_User* own = presence ? presence->Presence_GetUser() : nullptr;
    SGD_Visual* visual = own ? presence->Presence_GetAvatarVisual(own->m_UserId) : nullptr;
    if (!visual)
    {
        RTTI_Class* record = GetStaticClass();
        record->Class_Warn("SGX_Preview::Preview_ResetUserData",
                           MOS_StringTemp(u"user visual data not found"));
        return;
    }
    if (SGD_User* user = Preview_GetUserData()) user->User_Assign(own);
    if (SGD_Visual* copy = Preview_GetUserVisual())
    {
        copy->Visual_Assign(visual);
        copy->Visual_SetAttachment(MOS_StringTemp(u"background"), -1, MOS_StringTemp(u""), MOS_StringTemp(u""),
                                   MOS_StringTemp(u""));
    }
    EVS_Connect(visual->AttachmentAdded, visual, this, m_Handlers[H_ATTACHMENT_ADDED],
                &SGX_Preview::OnAttachmentAddedImplementation);
    EVS_Connect(visual->AttachmentRemoved, visual, this, m_Handlers[H_ATTACHMENT_REMOVED],
                &SGX_Preview::OnAttachmentRemovedImplementation);
    EVS_Connect(visual->FaceChanged, visual, this, m_Handlers[H_FACE_CHANGED], &SGX_Preview::OnFaceChangedImplementation);
}

int32_t SGX_Preview::Preview_IsAvailable(const SGD_ObjectTemplate& t)
{
    SGP_PresenceController* presence = Presence();
    if (t.m_AvatarTemplateId > 0 && (!presence || t.m_AvatarTemplateId != presence->Presence_GetCurrentAvatarTemplateId()))
        return 0;
    const SGD_User* own = presence ? presence->Presence_GetUser() : nullptr;
    const int32_t role = own ? own->m_Acg : 0;
    if (role == 1 || role == 5) return 1;
    if (t.m_Acg != 0 && t.m_Acg != role) return 0;
    if (t.m_AvailableFrom > 0 && int64_t(t.m_AvailableFrom) > ClockNow()) return 0;
    return 1;
}

void SGX_Preview::Apply(const SGD_ObjectTemplate& t)
{
    if (t.m_TemplateType == ANW_Connection_Presence::TEMPLATE_ITEM)
        Preview_SetOutfit(t.m_TemplateId, t.m_AssetName, t.m_SlotNames, t.m_Meta);
    else if (t.m_TemplateType == ANW_Connection_Presence::TEMPLATE_ANIMATION)
        Preview_SetAnimByName(t.m_AssetName);
}

void SGX_Preview::Try(int32_t kind, int32_t templateId)
{
    SGP_PresenceController* presence = Presence();
    if (!presence) return;
    SGD_ObjectTemplate* held = presence->Presence_GetObjectTemplate(kind, templateId);
    if (held && held->m_TemplateId != -1)
    {
        if (!Preview_IsAvailable(*held)) return;
        if (kind == ANW_Connection_Presence::TEMPLATE_ANIMATION)
            Preview_SetAnimByName(held->m_AssetName);
        else
            Preview_SetOutfit(held->m_TemplateId, held->m_AssetName, held->m_SlotNames, held->m_Meta);
        return;
    }
    if (kind == ANW_Connection_Presence::TEMPLATE_ANIMATION)
        presence->Presence_RequestAnimationTemplate(templateId);
    else
        presence->Presence_RequestItemTemplate(templateId);
    if (SGD_ObjectTemplate* waited = presence->Presence_GetObjectTemplate(kind, templateId))
        EVS_Connect(waited->DataChanged, waited, this, m_Handlers[H_TEMPLATE_DATA_CHANGED],
                    &SGX_Preview::OnTemplateDataChangedImplementation);
}

void SGX_Preview::Preview_TryItem(int32_t templateId)
{
    Try(ANW_Connection_Presence::TEMPLATE_ITEM, templateId);
}

void SGX_Preview::Preview_TryAnim(int32_t templateId)
{
    Try(ANW_Connection_Presence::TEMPLATE_ANIMATION, templateId);
}

void SGX_Preview::OnTemplateDataChangedImplementation(const EVS_RecordT<>& record)
{
    // The sender is read first: an event without connections has none.
    RTTI_Node* sender = record.m_Event ? record.m_Event->Event_GetSender() : nullptr;
    m_Handlers[H_TEMPLATE_DATA_CHANGED].Handler_DisconnectAll();
    if (!RTTI_IsKindOf(sender, SGD_ObjectTemplate::GetStaticClass())) return;
    const auto& t = *static_cast<const SGD_ObjectTemplate*>(sender);
    if (Preview_IsAvailable(t)) Apply(t);
}

void SGX_Preview::Preview_SetOutfit(int32_t templateId, const Text& assetName, const Text& slotName,
                                    const Text& metaText)
{
    OutfitEntry entry{templateId, assetName, slotName, metaText};
    bool replaced = false;
    for (OutfitEntry& queued : m_OutfitQueue)
        if (queued.slotName == slotName)
        {
            queued = entry;
            replaced = true;
            break;
        }
    if (!replaced) m_OutfitQueue.push_back(std::move(entry));
    FireFocusWebBrowser();
}

void SGX_Preview::Preview_ApplyOutfitQueue()
{
    if (m_OutfitQueue.empty()) return;
    // The queue is taken first: the events of the changes below may queue again.
    std::vector<OutfitEntry> queue;
    queue.swap(m_OutfitQueue);
    SGD_Visual* visual = Preview_GetUserVisual();
    SGP_PresenceController* presence = Presence();
    if (visual)
        for (const OutfitEntry& entry : queue)
        {
            const MOS_StringTemp slot(entry.slotName), meta(entry.metaText), asset(entry.assetName), none(u"");
            if (visual->Visual_FindAttachment(slot, meta, asset) == 1)
                visual->Visual_SetAttachment(slot, -1, none, none, none);
            else
                visual->Visual_SetAttachment(slot, -1, meta, none, asset);
            if (entry.templateId > 0 && presence)
                if (SGD_ObjectTemplate* t = presence->Presence_GetObjectTemplate(
                        ANW_Connection_Presence::TEMPLATE_ITEM, entry.templateId))
                    presence->Presence_AddPreviewShopTemplate(t);
        }
}

void SGX_Preview::Preview_SetAnimByName(const Text& name)
{
    if (!m_Avatar.Get()) return;
    if (EMB_Animation* animation = AnimationEmbed())
        animation->Animation_Play(EMB_AnimationRequest::Animation_ByName(name, 4, 1, 0, 1.0f, -1.0f, 0.35f, Text()), 1);
    FireFocusWebBrowser();
}

void SGX_Preview::OnSceneCallsPerSimulationImplementation(const EVS_RecordT<>&)
{
    Preview_ApplyOutfitQueue();
}

void SGX_Preview::OnAnimationPassedImplementation(const EVS_RecordT<const EMB_AnimationRequest*>&)
{
    if (EMB_Animation* animation = AnimationEmbed()) animation->Animation_PlayDefault(Text());
}

void SGX_Preview::OnAttachmentAddedImplementation(const EVS_RecordT<Text>&)
{
    Preview_ResetUserData();
}

void SGX_Preview::OnAttachmentRemovedImplementation(const EVS_RecordT<Text, int32_t>&)
{
    Preview_ResetUserData();
}

void SGX_Preview::OnFaceChangedImplementation(const EVS_RecordT<>&)
{
    Preview_ResetUserData();
}

void SGX_Preview::OnStopAnimationImplementation(const EVS_RecordT<>&)
{
    if (SGS_User* avatar = m_Avatar.Get())
        if (SGS_BehaviorManager* manager = avatar->Visual_GetBehaviorManager()) manager->BehaviorManager_SendIdleState(1);
}

void SGX_Preview::OnMemberPickedImplementation(
    const EVS_RecordT<SGS_Member*, SGS_Member::STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record)
{
    if (record.Arg<1>() == SGS_Member::ST_ENTERED) DeleteAvatarMenu();
}

void SGX_Preview::OnMemberSelectedImplementation(
    const EVS_RecordT<SGS_Member*, SGS_Member::STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record)
{
    const SGS_Member::STATE_TRANSITION transition = record.Arg<1>();
    if (static_cast<int32_t>(record.Arg<2>()) != 2) return;
    if (transition != SGS_Member::ST_ENTERED && transition != SGS_Member::ST_REPEATED) return;
    SGS_Member* member = record.Arg<0>();
    if (!RTTI_IsKindOf(member, SGS_Visual::GetStaticClass())) return;
    SGS_VisualGraph* graph = static_cast<SGS_Visual*>(member)->Visual_GetGraph()->VisualGraph_GetRoot(0);
    SGS_User* avatar = m_Avatar.Get();
    if (!avatar || !graph || graph->VisualGraph_GetOwner() != avatar) return;

    SGS_Scene* scene = member->Member_GetScene();
    const MAT_Vector2 mouse = scene ? scene->Scene_GetInput().SceneInput_GetPickPosition() : MAT_Vector2{0.0f, 0.0f};
    DeleteAvatarMenu();
    auto* avatarMenu = Applet_CreateRootMenuOf<SGS_AvatarMenu>(0);
    if (!avatarMenu) return;
    m_AvatarMenu.Reference_Assign(avatarMenu);
    avatarMenu->AvatarMenu_Start(0);
    EVS_Connect(avatarMenu->StopAnimation, avatarMenu, this, m_Handlers[H_STOP_ANIMATION],
                &SGX_Preview::OnStopAnimationImplementation);
    avatarMenu->Menu_BringToFront(0, 0);
    avatarMenu->Menu_SetPosition(mouse, 0, 0.0f, MAT_Vector2{0.0f, 0.0f});
}
