// The own-avatar applet: the user's own avatar alone in its own scene, the main view while the
// user is in no room and no private chat. Main thread only.
#pragma once

#include "applets/sgx_applet.h"
#include "runtime/evs_event.h"
#include "scene/sgs_member.h"
#include "scene/sgs_scene_pick.h"

class SGS_AvatarMenu;
class SGS_User;

class SGX_User : public SGX_Applet
{
    RTTI_DECLARE_CLASS(SGX_User)

public:
    SGX_User();
    ~SGX_User() override;

    int32_t Applet_GetType() const override { return 1; }
    KIND MainMenuApplet_GetKind() const override { return KIND_USER; }
    int32_t Applet_AllowsPrintScreen() override { return 1; }
    int32_t Applet_SupportsArc() override { return 1; }
    // Deletes the open avatar menu, then the base's deactivate.
    void Applet_Deactivate() override;
    SGS_Visual* Applet_GetMainVisual() override;
    // Faded while the own user's presence state is 0 or below.
    void Applet_UpdateVisual(SGS_Visual* visual) override;
    GEO_Box Applet_GetShadowBox() override;

    // The base's start, then the own avatar "<own id>" from the own visual data, turned half a
    // turn; WARN "avatar visual data not found" without the data.
    void User_Start();
    SGS_User* User_GetAvatar() const;
    SGS_AvatarMenu* User_GetAvatarMenu() const;

    using MemberRecord = EVS_RecordT<SGS_Member*, SGS_Member::STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>;
    // Transition 1 anywhere in the scene closes the avatar menu.
    void OnMemberPickedImplementation(const MemberRecord& record);
    // A click on the own avatar: button 1 the own nick page, button 2 the avatar menu at the mouse.
    void OnMemberSelectedImplementation(const MemberRecord& record);
    void OnPresenceStateChangedImplementation(const EVS_RecordT<>& record);
    // The avatar goes back to its idle state, ending a running animation.
    void OnStopAnimationImplementation(const EVS_RecordT<>& record);

private:
    void User_DeleteAvatarMenu();

    RTTI_Reference<SGS_User> m_Avatar;
    RTTI_Reference<SGS_AvatarMenu> m_AvatarMenu;
    EVS_HandlerTemplate<SGX_User> m_MemberPickedHandler;
    EVS_HandlerTemplate<SGX_User> m_MemberSelectedHandler;
    EVS_HandlerTemplate<SGX_User> m_PresenceHandler;
    EVS_HandlerTemplate<SGX_User> m_StopAnimationHandler;
};
