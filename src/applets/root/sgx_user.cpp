/*
 * Puts the own user's avatar into the applet's scene, fades it by presence state and answers
 * clicks on it. User_Start has to run first: it creates the avatar and the camera navigation and
 * connects the scene's pick and select events and the user's presence event. A pick closes the
 * avatar menu, while a click on the avatar leads to the nick page or a new menu, whose
 * StopAnimation event sends the avatar back to idle. Avatar and menu are held by reference and can
 * be null, so the handlers test them on each call.
 */
#include "applets/root/sgx_user.h"

#include "applets/root/sgx_tarvo.h"
#include "applets/sgx_applet_controller.h"
#include "data/dab_factory.h"
#include "presence/sgd_user.h"
#include "presence/sgd_visual.h"
#include "presence/sgp_presence_controller.h"
#include "scene/avatar/sgs_user.h"
#include "scene/behaviors/sgs_behavior_manager.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_visual_graph.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "windows/sgs_avatar_menu.h"

#include <numbers>

RTTI_DEFINE_CLASS(SGX_User, "SGX_User", SGX_Applet)

SGX_User::SGX_User()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

// The connections call back into this object, so they are cut before its members go away.
SGX_User::~SGX_User()
{
    m_MemberPickedHandler.Handler_DisconnectAll();
    m_MemberSelectedHandler.Handler_DisconnectAll();
    m_PresenceHandler.Handler_DisconnectAll();
    m_StopAnimationHandler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGS_User* SGX_User::User_GetAvatar() const
{
    return m_Avatar.Get();
}

SGS_AvatarMenu* SGX_User::User_GetAvatarMenu() const
{
    return m_AvatarMenu.Get();
}

SGS_Visual* SGX_User::Applet_GetMainVisual()
{
    return m_Avatar.Get();
}

GEO_Box SGX_User::Applet_GetShadowBox()
{
    return Applet_GetAvatarShadowBox();
}

// Passes 0 for a presence state above 0 and 1 otherwise: state 2 gives 0, state 0 gives 1. A
// missing controller or own user counts like state 0.
void SGX_User::Applet_UpdateVisual(SGS_Visual* visual)
{
    if (!visual) return;
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    const SGD_User* own = presence ? presence->Presence_GetUser() : nullptr;
    visual->Visual_SetFaded(own && own->UserData_GetPresenceState() > 0 ? 0 : 1);
}

// On the early return the base is started, but there is no avatar, no camera navigation and no
// connection.
void SGX_User::User_Start()
{
    Applet_Start(nullptr);
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    SGD_User* own = presence ? presence->Presence_GetUser() : nullptr;
    // own is non-null only if presence is, so presence needs no second test here.
    SGD_Visual* visual = own ? presence->Presence_GetAvatarVisual(own->m_UserId) : nullptr;
    SGS_Scene* scene = Applet_GetScene();
    // A null own user leaves visual null as well, so past this test own can be dereferenced.
    if (!visual || !scene)
    {
        RTTI_Class* record = GetStaticClass();
        record->Class_Warn("SGX_User::User_Start", MOS_StringTemp(u"avatar visual data not found"));
        return;
    }
    const MOS_StringT<24, 1> name(int32_t(own->m_UserId));
    m_Avatar.Reference_Assign(scene->CreateMember<SGS_User>(MOS_StringTemp(name), nullptr, 0));
    if (SGS_User* avatar = m_Avatar.Get())
    {
        avatar->User_Start(visual, own, 0, -1, 1, 0);
        avatar->Body_SetRotation(
            MAT_Matrix3::Matrix3_SetEulerAngles(MAT_Angle(std::numbers::pi_v<float>), MAT_Angle(0.0f), MAT_Angle(0.0f)),
            0);
    }
    Applet_CreateCameraNavigation(0, 1, 1, 1, 1);
    EVS_Connect(scene->MemberPicked, scene, this, m_MemberPickedHandler, &SGX_User::OnMemberPickedImplementation);
    EVS_Connect(scene->MemberSelected, scene, this, m_MemberSelectedHandler,
                &SGX_User::OnMemberSelectedImplementation);
    EVS_Connect(own->PresenceStateChanged, own, this, m_PresenceHandler, &SGX_User::OnPresenceStateChangedImplementation);
    scene->UserInputFocusSet.Event_Fire();
    // The presence event reports only later changes, so the visuals are brought up to date once
    // here.
    Applet_UpdateVisuals();
}

void SGX_User::OnPresenceStateChangedImplementation(const EVS_RecordT<>&)
{
    Applet_UpdateVisuals();
}

// SGX_ActiveApplet calls this when another applet becomes the main view.
void SGX_User::Applet_Deactivate()
{
    User_DeleteAvatarMenu();
    SGX_Applet::Applet_Deactivate();
}

// Works without an open menu too. Clearing the reference makes User_GetAvatarMenu return null from
// here on.
void SGX_User::User_DeleteAvatarMenu()
{
    m_StopAnimationHandler.Handler_DisconnectAll();
    if (m_AvatarMenu.Get()) DAB_GarbageReferencedNode(m_AvatarMenu);
    m_AvatarMenu.Reference_Assign(nullptr);
}

// Looks at the transition alone, so a pick on the avatar itself closes the menu as well.
void SGX_User::OnMemberPickedImplementation(const MemberRecord& record)
{
    if (record.Arg<1>() == SGS_Member::ST_ENTERED) User_DeleteAvatarMenu();
}

void SGX_User::OnMemberSelectedImplementation(const MemberRecord& record)
{
    const int32_t transition = record.Arg<1>();
    const int32_t button = record.Arg<2>();
    if ((button != 1 && button != 2) || (transition != 1 && transition != 2)) return;
    SGS_Member* member = record.Arg<0>();
    SGS_User* avatar = m_Avatar.Get();
    // The kind is tested before the cast below, because the scene can report members that are no
    // visuals.
    if (!avatar || !RTTI_IsKindOf(member, SGS_Visual::GetStaticClass())) return;
    // The visual that owns the root of the member's graph: the avatar for any of its parts.
    auto* visual = static_cast<SGS_Visual*>(member);
    SGS_VisualGraph* graph = visual->Visual_GetGraph()->VisualGraph_GetRoot(0);
    // Without a root graph the clicked visual itself is compared with the avatar.
    if ((graph ? graph->VisualGraph_GetOwner() : visual) != avatar) return;

    // Runs before the button is looked at: button 1 closes an open menu too, and button 2 never
    // leaves two menus behind.
    User_DeleteAvatarMenu();
    if (button == 1)
    {
        SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
        const SGD_User* own = presence ? presence->Presence_GetUser() : nullptr;
        if (SGI_InterfaceController* ui = SGI_GetInterfaceController(); ui && own)
            ui->FireStringEvent(MOS_StringTemp(u"ShowNickPage"), MOS_StringTemp(own->m_Name));
        return;
    }
    auto* menu = Applet_CreateRootMenuOf<SGS_AvatarMenu>(0);
    if (!menu) return;
    m_AvatarMenu.Reference_Assign(menu);
    menu->AvatarMenu_Start(0);
    EVS_Connect(menu->StopAnimation, menu, this, m_StopAnimationHandler, &SGX_User::OnStopAnimationImplementation);
    menu->Menu_BringToFront(0, 0);
    MAT_Vector2 mouse{0.0f, 0.0f};
    // Without a scene the menu opens at 0, 0.
    if (SGS_Scene* scene = avatar->Member_GetScene()) scene->Scene_GetPick().ScenePick_GetMousePosition(mouse, 0);
    menu->Menu_SetPosition(mouse, 0, 0.0f, MAT_Vector2{0.0f, 0.0f});
}

void SGX_User::OnStopAnimationImplementation(const EVS_RecordT<>&)
{
    SGS_User* avatar = m_Avatar.Get();
    if (SGS_BehaviorManager* manager = avatar ? avatar->Visual_GetBehaviorManager() : nullptr)
        manager->BehaviorManager_SendIdleState(1);
}
