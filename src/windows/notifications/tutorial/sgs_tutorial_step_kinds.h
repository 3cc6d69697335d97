// The tutorial's step kinds. Each one decides what its menu points at, which report of the hub
// completes it and whether it may be passed at once; stopping is the base's. Window kinds read
// their target from four rows (applet type, window class, window name, node). Main thread only.
#pragma once

#include "windows/notifications/tutorial/sgs_tutorial_step.h"

class SGS_Visual;

// ---- avatar and visual kinds ----

// The view of the own avatar dragged far enough (squared length 25).
class SGS_TutorialStep_UserDrag : public SGS_TutorialStep
{
    RTTI_DECLARE_CLASS(SGS_TutorialStep_UserDrag)
    Counted<SGS_TutorialStep_UserDrag> m_Counted;

public:
    void TutorialStep_Start() override;
    void TutorialStep_OnUserTarget(const EVS_RecordT<SGS_TutorialStep_WatchDog::TARGET_STATE>& record);
    void TutorialStep_OnDragged(const EVS_RecordT<SGS_TutorialAppState::APPLET_TYPE, MAT_Vector2>& record);

private:
    EVS_HandlerTemplate<SGS_TutorialStep_UserDrag> m_UserTargetHandler;
    EVS_HandlerTemplate<SGS_TutorialStep_UserDrag> m_ActionHandler;
};

// The view of the own avatar turned far enough (squared length 4).
class SGS_TutorialStep_UserRotate : public SGS_TutorialStep
{
    RTTI_DECLARE_CLASS(SGS_TutorialStep_UserRotate)
    Counted<SGS_TutorialStep_UserRotate> m_Counted;

public:
    void TutorialStep_Start() override;
    void TutorialStep_OnUserTarget(const EVS_RecordT<SGS_TutorialStep_WatchDog::TARGET_STATE>& record);
    void TutorialStep_OnRotated(const EVS_RecordT<SGS_TutorialAppState::APPLET_TYPE, MAT_Vector2>& record);

private:
    EVS_HandlerTemplate<SGS_TutorialStep_UserRotate> m_UserTargetHandler;
    EVS_HandlerTemplate<SGS_TutorialStep_UserRotate> m_ActionHandler;
};

class SGS_TutorialStep_UserZoom : public SGS_TutorialStep
{
    RTTI_DECLARE_CLASS(SGS_TutorialStep_UserZoom)
    Counted<SGS_TutorialStep_UserZoom> m_Counted;

public:
    void TutorialStep_Start() override;
    void TutorialStep_OnUserTarget(const EVS_RecordT<SGS_TutorialStep_WatchDog::TARGET_STATE>& record);
    void TutorialStep_OnZoomed(const EVS_RecordT<SGS_TutorialAppState::APPLET_TYPE>& record);

private:
    EVS_HandlerTemplate<SGS_TutorialStep_UserZoom> m_UserTargetHandler;
    EVS_HandlerTemplate<SGS_TutorialStep_UserZoom> m_ActionHandler;
};

// Passed (not earned) once the avatar shows when the user has walked before.
class SGS_TutorialStep_UserWalk : public SGS_TutorialStep
{
    RTTI_DECLARE_CLASS(SGS_TutorialStep_UserWalk)
    Counted<SGS_TutorialStep_UserWalk> m_Counted;

public:
    void TutorialStep_Start() override;
    void TutorialStep_OnUserTarget(const EVS_RecordT<SGS_TutorialStep_WatchDog::TARGET_STATE>& record);
    void TutorialStep_OnWalked(const EVS_RecordT<SGS_TutorialAppState::APPLET_TYPE>& record);

private:
    EVS_HandlerTemplate<SGS_TutorialStep_UserWalk> m_UserTargetHandler;
    EVS_HandlerTemplate<SGS_TutorialStep_UserWalk> m_ActionHandler;
};

// Points at a random avatar of the room other than the own one, when there is another.
class SGS_TutorialStep_UserContextMenu : public SGS_TutorialStep
{
    RTTI_DECLARE_CLASS(SGS_TutorialStep_UserContextMenu)
    Counted<SGS_TutorialStep_UserContextMenu> m_Counted;

public:
    void TutorialStep_Start() override;
    void TutorialStep_OnUserTarget(const EVS_RecordT<SGS_TutorialStep_WatchDog::TARGET_STATE>& record);
    void TutorialStep_OnContextMenu(const EVS_RecordT<SGS_TutorialAppState::APPLET_TYPE>& record);

private:
    EVS_HandlerTemplate<SGS_TutorialStep_UserContextMenu> m_UserTargetHandler;
    EVS_HandlerTemplate<SGS_TutorialStep_UserContextMenu> m_ActionHandler;
};

// Points at a DJ station, a free one (state 1) first.
class SGS_TutorialStep_UserDJStation : public SGS_TutorialStep
{
    RTTI_DECLARE_CLASS(SGS_TutorialStep_UserDJStation)
    Counted<SGS_TutorialStep_UserDJStation> m_Counted;

public:
    void TutorialStep_Start() override;
    void TutorialStep_OnStationTarget(const EVS_RecordT<SGS_TutorialStep_WatchDog::TARGET_STATE>& record);
    void TutorialStep_OnLocked(const EVS_RecordT<int32_t>& record);

private:
    EVS_HandlerTemplate<SGS_TutorialStep_UserDJStation> m_StationTargetHandler;
    EVS_HandlerTemplate<SGS_TutorialStep_UserDJStation> m_ActionHandler;
};

// ---- window kinds ----

// Watches the button of the child's four rows with the anchor "CA2" and builds the menu; 1 when
// watching. Rows of another count, or no menu, leave the step without target.
int32_t SGS_TutorialStep_WatchDataButton(SGS_TutorialStep* step, const char16_t* child);
// Aims the menu at the watched button's anchor (or at the watched bitmap) and shows it.
void SGS_TutorialStep_ShowAtWatchedNode(SGS_TutorialStep* step);

class SGS_TutorialStep_ButtonClick : public SGS_TutorialStep
{
    RTTI_DECLARE_CLASS(SGS_TutorialStep_ButtonClick)
    Counted<SGS_TutorialStep_ButtonClick> m_Counted;

public:
    void TutorialStep_Start() override;
    void TutorialStep_OnButtonTarget(const EVS_RecordT<SGS_TutorialStep_WatchDog::TARGET_STATE>& record);

private:
    EVS_HandlerTemplate<SGS_TutorialStep_ButtonClick> m_ButtonTargetHandler;
};

// Points at a bitmap; only the timers and OK end it.
class SGS_TutorialStep_BitmapShow : public SGS_TutorialStep
{
    RTTI_DECLARE_CLASS(SGS_TutorialStep_BitmapShow)
    Counted<SGS_TutorialStep_BitmapShow> m_Counted;

public:
    void TutorialStep_Start() override;
    void TutorialStep_OnBitmapTarget(const EVS_RecordT<SGS_TutorialStep_WatchDog::TARGET_STATE>& record);

private:
    EVS_HandlerTemplate<SGS_TutorialStep_BitmapShow> m_BitmapTargetHandler;
};

class SGS_TutorialStep_RoomChat : public SGS_TutorialStep_BitmapShow
{
    RTTI_DECLARE_CLASS(SGS_TutorialStep_RoomChat)
    Counted<SGS_TutorialStep_RoomChat> m_Counted;

public:
    void TutorialStep_Start() override;
    void TutorialStep_OnRoomChat(const EVS_RecordT<SGS_TutorialAppState::APPLET_TYPE>& record);

private:
    EVS_HandlerTemplate<SGS_TutorialStep_RoomChat> m_ActionHandler;
};

// A text at a point of the menu's own scene, shown 1.35 s after the start; its auto-complete delay
// counts from then.
class SGS_TutorialStep_Banner : public SGS_TutorialStep
{
    RTTI_DECLARE_CLASS(SGS_TutorialStep_Banner)
    Counted<SGS_TutorialStep_Banner> m_Counted;

public:
    static constexpr float kLead = 1.35f;

    void TutorialStep_Start() override;
    void TutorialStep_OnHeartbeat(const EVS_RecordT<float>& record);
    float TutorialStep_GetLeadStart() const { return m_LeadStart; }

private:
    EVS_HandlerTemplate<SGS_TutorialStep_Banner> m_HeartbeatHandler;
    float m_LeadStart = kNever;
};

// The room tab's plus button: "button0" while the tab is off, "button1" while on.
class SGS_TutorialStep_ScenePlusButton : public SGS_TutorialStep
{
    RTTI_DECLARE_CLASS(SGS_TutorialStep_ScenePlusButton)
    Counted<SGS_TutorialStep_ScenePlusButton> m_Counted;

public:
    void TutorialStep_Start() override;
    void TutorialStep_OnButtonTarget(const EVS_RecordT<SGS_TutorialStep_WatchDog::TARGET_STATE>& record);
    void TutorialStep_OnRoomTab(const EVS_RecordT<int32_t>& record);

private:
    void TutorialStepWatchTabButton();

    EVS_HandlerTemplate<SGS_TutorialStep_ScenePlusButton> m_ButtonTargetHandler;
    EVS_HandlerTemplate<SGS_TutorialStep_ScenePlusButton> m_ActionHandler;
};

// Opening the quick-pick gallery named by "mgt".
class SGS_TutorialStep_MiniGalleryActivate : public SGS_TutorialStep_ButtonClick
{
    RTTI_DECLARE_CLASS(SGS_TutorialStep_MiniGalleryActivate)
    Counted<SGS_TutorialStep_MiniGalleryActivate> m_Counted;

public:
    void TutorialStep_Start() override;
    void TutorialStep_OnGallery(const EVS_RecordT<int32_t>& record);

private:
    EVS_HandlerTemplate<SGS_TutorialStep_MiniGalleryActivate> m_GalleryHandler;
};

// Choosing an item of the open quick-pick gallery named by "mgt".
class SGS_TutorialStep_MiniGalleryItemSelect : public SGS_TutorialStep_ButtonClick
{
    RTTI_DECLARE_CLASS(SGS_TutorialStep_MiniGalleryItemSelect)
    Counted<SGS_TutorialStep_MiniGalleryItemSelect> m_Counted;

public:
    void TutorialStep_Start() override;
    void TutorialStep_OnGallery(const EVS_RecordT<int32_t>& record);
    void TutorialStep_OnItem(const EVS_RecordT<int32_t>& record);

private:
    EVS_HandlerTemplate<SGS_TutorialStep_MiniGalleryItemSelect> m_GalleryHandler;
    EVS_HandlerTemplate<SGS_TutorialStep_MiniGalleryItemSelect> m_ItemHandler;
};

// Passed once the windows of "menu" are closed ("faceeditor" is the one that is known).
class SGS_TutorialStep_MenuClosed : public SGS_TutorialStep
{
    RTTI_DECLARE_CLASS(SGS_TutorialStep_MenuClosed)
    Counted<SGS_TutorialStep_MenuClosed> m_Counted;

public:
    void TutorialStep_Start() override;
    int32_t TutorialStep_AreMenusClosed() const;
    void TutorialStep_OnFaceEditor(const EVS_RecordT<int32_t>& record);

private:
    EVS_HandlerTemplate<SGS_TutorialStep_MenuClosed> m_MenuHandler;
};

// Browser panels of "browser" by name, content types login 0, welcome 1, music 2, quiz 3, maxi 4;
// -1 for another name.
int32_t SGS_TutorialStep_GetBrowserType(const MOS_StringTemp& name);

class SGS_TutorialStep_OpenBrowser : public SGS_TutorialStep
{
    RTTI_DECLARE_CLASS(SGS_TutorialStep_OpenBrowser)
    Counted<SGS_TutorialStep_OpenBrowser> m_Counted;

public:
    void TutorialStep_Start() override;
    int32_t TutorialStep_IsBrowserOpen() const;
    void TutorialStep_OnButtonTarget(const EVS_RecordT<SGS_TutorialStep_WatchDog::TARGET_STATE>& record);
    void TutorialStep_OnBrowser(const EVS_RecordT<int32_t, int32_t>& record);

private:
    EVS_HandlerTemplate<SGS_TutorialStep_OpenBrowser> m_ButtonTargetHandler;
    EVS_HandlerTemplate<SGS_TutorialStep_OpenBrowser> m_ActionHandler;
};

class SGS_TutorialStep_CloseBrowser : public SGS_TutorialStep
{
    RTTI_DECLARE_CLASS(SGS_TutorialStep_CloseBrowser)
    Counted<SGS_TutorialStep_CloseBrowser> m_Counted;

public:
    void TutorialStep_Start() override;
    int32_t TutorialStep_IsBrowserClosed() const;
    void TutorialStep_OnButtonTarget(const EVS_RecordT<SGS_TutorialStep_WatchDog::TARGET_STATE>& record);
    void TutorialStep_OnBrowser(const EVS_RecordT<int32_t, int32_t>& record);

private:
    EVS_HandlerTemplate<SGS_TutorialStep_CloseBrowser> m_ButtonTargetHandler;
    EVS_HandlerTemplate<SGS_TutorialStep_CloseBrowser> m_ActionHandler;
};
