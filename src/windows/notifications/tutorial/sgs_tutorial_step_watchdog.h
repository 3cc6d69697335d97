// The target of a tutorial step: a bitmap or a button in a scene window, an avatar or a visual.
// At every tutorial heartbeat it is looked up in the scene of the applet of its type and checked
// for being on screen; each change, a click on the button and a selection of the avatar or visual
// (or of anything chained to it) are reported through TargetChangedState. Main thread only.
#pragma once

#include "base/mos_string.h"
#include "runtime/evs_event.h"
#include "runtime/rtti_node.h"
#include "scene/sgs_member.h"
#include "scene/sgs_scene_pick.h"
#include "windows/notifications/tutorial/sgs_tutorial_app_state.h"

#include <cstdint>

class SGS_Menu;
class SGS_Scene;
class SGS_User;
class SGS_Visual;
class USI_Node_Bitmap;
class USI_Node_Button;

namespace EVS_Tag
{
struct TargetChangedState;
} // namespace EVS_Tag

class SGS_TutorialStep_WatchDog : public RTTI_Node
{
    RTTI_DECLARE_CLASS(SGS_TutorialStep_WatchDog)

public:
    using Text = MOS_StringT<24, 1>;

    enum TARGET_KIND : int32_t
    {
        TK_BITMAP = 0,
        TK_BUTTON = 1,
        TK_VISUAL = 2,
        TK_USER = 3,
        TK_NONE = 4,
    };
    enum TARGET_STATE : int32_t
    {
        TARGET_FOUND = 0,
        TARGET_VISIBLE = 1,
        TARGET_ACTIVATED = 2, // only fired, never kept
        TARGET_HIDDEN = 3,
        TARGET_LOST = 4,
        TARGET_SEARCHING = 5,
    };

    SGS_TutorialStep_WatchDog();
    ~SGS_TutorialStep_WatchDog() override;

    // Disconnects everything and forgets the target (the anchor name stays), without firing.
    void WatchDog_Reset();
    // An empty bitmap or button name leaves the watchdog reset.
    void WatchDog_WatchBitmap(SGS_TutorialAppState::APPLET_TYPE type, const MOS_StringTemp& windowClass,
                              const MOS_StringTemp& windowName, const MOS_StringTemp& bitmapName);
    void WatchDog_WatchButton(SGS_TutorialAppState::APPLET_TYPE type, const MOS_StringTemp& windowClass,
                              const MOS_StringTemp& windowName, const MOS_StringTemp& buttonName,
                              const MOS_StringTemp& anchorName);
    // The applet's own avatar, taken when the search runs.
    void WatchDog_WatchAppletUser(SGS_TutorialAppState::APPLET_TYPE type);
    // Kept only when it is an avatar (else the applet's own is taken).
    void WatchDog_WatchUser(SGS_TutorialAppState::APPLET_TYPE type, RTTI_Node* user);
    void WatchDog_WatchVisual(SGS_TutorialAppState::APPLET_TYPE type, RTTI_Node* visual);
    void WatchDog_SetState(TARGET_STATE state);

    // 2 wholly inside a canvas, 1 partly, 0 not on screen (or no rectangle).
    int32_t WatchDog_GetNodeVisibility();
    // Whether the avatar or visual can be seen in its scene, and the negation.
    static int32_t WatchDog_IsTargetShown(SGS_Visual* visual);
    static int32_t WatchDog_IsTargetHidden(SGS_Visual* visual) { return WatchDog_IsTargetShown(visual) ? 0 : 1; }

    SGS_TutorialAppState::APPLET_TYPE WatchDog_GetAppletType() const { return m_AppletType; }
    TARGET_KIND WatchDog_GetKind() const { return m_Kind; }
    TARGET_STATE WatchDog_GetState() const { return m_State; }
    USI_Node_Bitmap* WatchDog_GetBitmap() const;
    USI_Node_Button* WatchDog_GetButton() const;
    SGS_Menu* WatchDog_GetWindow() const;
    SGS_Visual* WatchDog_GetVisual() const;
    SGS_User* WatchDog_GetUser() const;
    const Text& WatchDog_GetWindowClass() const { return m_WindowClass; }
    const Text& WatchDog_GetWindowName() const { return m_WindowName; }
    const Text& WatchDog_GetBitmapName() const { return m_BitmapName; }
    const Text& WatchDog_GetButtonName() const { return m_ButtonName; }
    const Text& WatchDog_GetAnchorName() const { return m_AnchorName; }

    EVS_Event1<TARGET_STATE, SGS_TutorialStep_WatchDog, EVS_Tag::TargetChangedState> TargetChangedState;

    void WatchDog_PollMenuTarget(const EVS_RecordT<float>& record);
    void WatchDog_PollUserTarget(const EVS_RecordT<float>& record);
    void WatchDog_PollVisualTarget(const EVS_RecordT<float>& record);
    void WatchDog_OnButtonClicked(const EVS_RecordT<Text>& record);
    void WatchDog_OnMemberSelected(
        const EVS_RecordT<SGS_Member*, SGS_Member::STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record);

private:
    // Resets and keeps type and kind; 0 without hub (nothing connected).
    SGS_TutorialAppState* WatchDogBegin(SGS_TutorialAppState::APPLET_TYPE type, TARGET_KIND kind);
    void WatchDogLose();
    // The visual poll's common part for avatars (user 1) and visuals.
    void WatchDogPollVisual(int32_t user);

    EVS_HandlerTemplate<SGS_TutorialStep_WatchDog> m_MenuHeartbeatHandler;
    EVS_HandlerTemplate<SGS_TutorialStep_WatchDog> m_UserHeartbeatHandler;
    EVS_HandlerTemplate<SGS_TutorialStep_WatchDog> m_VisualHeartbeatHandler;
    EVS_HandlerTemplate<SGS_TutorialStep_WatchDog> m_ButtonHandler;
    EVS_HandlerTemplate<SGS_TutorialStep_WatchDog> m_SelectionHandler;
    SGS_TutorialAppState::APPLET_TYPE m_AppletType = SGS_TutorialAppState::AT_NONE;
    TARGET_KIND m_Kind = TK_NONE;
    TARGET_STATE m_State = TARGET_SEARCHING;
    RTTI_Reference<USI_Node_Bitmap> m_Bitmap;
    RTTI_Reference<USI_Node_Button> m_Button;
    RTTI_Reference<SGS_Menu> m_Window;
    RTTI_Reference<SGS_Visual> m_Visual;
    RTTI_Reference<SGS_User> m_User;
    Text m_WindowClass;
    Text m_WindowName;
    Text m_BitmapName;
    Text m_ButtonName;
    Text m_AnchorName;
};
