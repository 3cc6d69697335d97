// The base of the scene windows: a scene member that loads its layout, wraps it into the shared
// tool-tip layout, is drawn through one render menu, animates its position, scale and show zoom in
// channels, takes the scene's input through its UI handler and turns its widgets' notifications
// into the client's events. Main thread only.
#pragma once

#include "base/con_array.h"
#include "base/con_list_dll.h"
#include "render/scene/ren_menu.h"
#include "scene/ady_channel.h"
#include "scene/sgs_member.h"
#include "scene/sgs_scene_window.h"
#include "ui/usi_handler.h"
#include "ui/usi_node_control.h"
#include "ui/usi_node_window.h"

#include <cmath>

class DAB_S32;
class DAB_Vector3;
class OS_InputMessage;
class SGS_CutPasteMenu;
class USI_Node;
class USI_Node_Bitmap;
class USI_Node_Button;
class USI_Node_Control;
class USI_Node_ToolTip;
class USI_Node_Window;

class SGS_Menu : public SGS_Member, public USI_Observer, public SGS_SceneWindow
{
    RTTI_DECLARE_CLASS(SGS_Menu)

public:
    using Text = MOS_StringT<24, 1>;
    static constexpr int32_t kLayer = 50;
    // The handlers, in field order (3 and 8 are not connected by the base).
    enum HANDLER : int32_t
    {
        H_USER_INPUT_MOUSE,
        H_USER_INPUT_KEYBOARD,
        H_SPARE_3,
        H_SCENE_MINIMIZED,
        H_SCENE_HIDDEN,
        H_LINK_EVENT,
        H_CHANGE_MOUSE_CURSOR,
        H_SPARE_8,
        H_SHOW_EDIT_CONTEXT_MENU,
        H_START_EDITING,
        H_CHANGE_CURSOR_POS,
        H_STOP_EDITING,
        H_MEMBER_TOUCHED,
        H_MEMBER_PICKED,
        H_MEMBER_DRAGGED,
        H_MEMBER_FOCUSED,
        H_MEMBER_HIDING,
        H_MEMBER_HIDDEN,
        H_MEMBER_SHOWING,
        H_MEMBER_SHOWN,
        H_NODE_GETS_DELETED,
        H_SHOW_TOOL_TIP,
        H_HIDE_TOOL_TIP,
        H_DISPLAY_RESOLUTION_CHANGED,
        HANDLER_COUNT,
    };

    SGS_Menu();
    ~SGS_Menu() override;

    // The process's run stamp (at least 1 once a menu was made) and the offset origin, fixed on
    // first use from the main canvas's layout rectangle.
    static int32_t& GetStaticRunStamp();
    static PIG_Point& GetStaticOffsetOrigin();
    static const PIG_Point& Menu_GetOffsetOrigin();

    // ---- member slots ----
    int32_t Member_IsDraggable() const override { return Menu_HasNoActiveControl(); }
    int32_t Member_IsEditable() const override { return 0; }
    int32_t Member_GetCursor(const MAT_Vector2&) override { return m_CursorKind; }
    void Member_Simulate(float time, float tickLength) override { Menu_Update(time, tickLength); }
    void Member_Render() override { Menu_UpdateRender(); }
    int32_t Member_Pick(SGS_ScenePick& pick) override { return Menu_HitTest(pick); }

    // ---- start ----
    // Once per menu: layout, wrapper, render menu, placement, connections; the menu stays hidden.
    void Menu_Start(const PIG_Point& defaultPosition, int32_t defaultIsViewportRelative,
                    int32_t takeInputFocus, int32_t bringToFront);
    // The layout's root window, or null (a missing required layout stops while checks are on).
    static USI_Node_Window* Menu_LoadUSI(const MOS_StringTemp& fileName, int32_t required);
    // Row 0 of "usi"; empty without one.
    virtual Text Menu_GetLayoutFile();
    void Menu_ConnectToolTipNode(USI_Node_ToolTip* node, int32_t callLimit);

    // ---- frame ----
    virtual void Menu_Update(float time, float tickLength);
    virtual void Menu_UpdateRender();
    virtual int32_t Menu_HitTest(SGS_ScenePick& pick);

    // ---- show, hide and order ----
    virtual int32_t Menu_Show(int32_t bringToFront, int32_t takeInputFocus, float duration);
    virtual int32_t Menu_Hide(float duration, float delay);
    virtual void Menu_BringToFront(int32_t takeInputFocus, int32_t focusViewport);
    virtual void Menu_SendToBack();

    // ---- placement ----
    virtual void Menu_SetPosition(const MAT_Vector2& pixelPoint, int32_t pointIsViewportRelative,
                                  float duration, const MAT_Vector2& spare);
    virtual void Menu_ScaleTo(const MAT_Vector2& scale, float duration);
    virtual void Menu_ReleasePointer(int32_t ignored, int32_t releaseButtons);
    virtual void Menu_ApplyFocus(STATE_TRANSITION transition);
    virtual void Menu_KeepOnScreen(int32_t force);
    virtual void Menu_OnRawKey(const OS_InputMessage&) {}
    // The window's bounds on the screen, collected again; with fresh 0 the render menu's areas serve
    // until the scene's next frame or a change of the render menu.
    virtual void Menu_GetScreenArea(REN_RenderArea& out, int32_t fresh = 1);
    void Menu_ApplyPlacement(int32_t advance);
    // Moves the window at once so that the node's middle (its extent's, at the layout's scale) stands
    // in the area's middle, as far from it as the node needs to lie on the screen.
    void Menu_CentreNodeInArea(USI_Node* node, const PIG_Rectangle& area);
    void Menu_GetScreenPosition(PIG_Point& out, int32_t relativeToViewport, int32_t current);
    void Menu_GetScaleTarget(MAT_Vector2& out, int32_t current) const;

    // ---- class properties ----
    virtual int32_t Menu_GetDensityScale(float&) { return 0; }
    virtual int32_t Menu_IsInFrontOfScene() { return 1; }
    virtual int32_t Menu_SnapsToPixels() { return 1; }
    virtual int32_t Menu_ShowsInVideoMode() { return 0; }
    // 1 keeps the window in place while it is dragged; none here.
    virtual int32_t Menu_IsPinned() { return 0; }
    // A drag label was filled from the window; nothing here.
    virtual void Menu_DragStarted(int32_t /*started*/, int32_t /*byLabel*/) {}
    virtual int32_t Menu_IsViewportRelative() { return 0; }
    virtual int32_t Menu_TakesKeyboardFocus() { return 0; }
    virtual int32_t Menu_ClosesWhenHidden() { return 0; }
    virtual int32_t Menu_GetKeepVisibleWidth() { return 20; }
    virtual int32_t Menu_GetKeepVisibleHeight() { return 20; }
    virtual int32_t Menu_KeepsInsideLayoutArea() { return 1; }
    virtual float Menu_GetHiddenScale() { return 0.8f; }
    virtual int32_t Menu_GetLayer() { return kLayer; }
    virtual int32_t Menu_IsPopup() { return 0; }

    int32_t Menu_HasNoActiveControl() const { return m_Handler.activeControl.Get() ? 0 : 1; }
    void Menu_Blink(int32_t on);
    // Hidden: the member's hidden state is 1 or 2.
    int32_t Menu_IsHidden() const;
    int32_t Menu_IsShown() const;

    // ---- room windows of the chat (the chat overlay answers these) ----
    // 1 when the pointer passes through the window to the scene: the base answers it for a menu
    // without window.
    virtual int32_t Menu_HasNoWindow() { return m_Window.Get() ? 0 : 1; }
    // The pointer state over the window (0: the scene's own).
    virtual int32_t Menu_GetPointerState() { return 0; }
    // A wheel delta at the canvas point; 1 when the window handled it.
    virtual int32_t Menu_OnMouseWheel(int32_t, const MAT_Vector2&) { return 0; }
    // Whether the window stays in the scene's debug display, and whether it stays above the
    // scene's input.
    virtual int32_t Menu_IsShownInDebugDisplay() { return 0; }
    virtual int32_t Menu_IsInputOverlay() { return 0; }

    // ---- sub-menus ----
    void Menu_AddSubMenu(SGS_Menu* subMenu);
    void Menu_RemoveFromParent();
    // The group with sub-menus before their parent: next sibling's group, first sub-menu's group,
    // the menu; with fromRoot from the top-level menu.
    static void Menu_CollectGroup(SGS_Menu* menu, CON_Array1D<SGS_Menu*>& out, int32_t fromRoot);
    SGS_Menu* Menu_GetParentMenu() const;
    const CON_ListDLL<SGS_Menu>& Menu_GetSubMenus() const { return m_SubMenus; }

    // ---- named nodes of the window ----
    // The window's node of that name; null without a window or such a node.
    USI_Node* Menu_FindNode(const char16_t* name) const;
    // Enables (on 1) or disables the window's control of that name; nothing without one.
    void Menu_EnableControl(const char16_t* name, int32_t on);
    int32_t Menu_GetSwitchIndex(const MOS_StringTemp& name);
    void Menu_SetSwitchIndex(const MOS_StringTemp& name, int32_t index);
    void Menu_ShowWindow(const MOS_StringTemp& name, int32_t show);
    USI_Node_Bitmap* Menu_FindBitmap(const MOS_StringTemp& name);
    USI_Node_Button* Menu_FindButton(const MOS_StringTemp& name);
    static int32_t Menu_GetNodeScreenRect(USI_Node* node, PIG_Rectangle& out);
    static int32_t Menu_GetBitmapScreenRect(USI_Node_Button* button, const MOS_StringTemp& name,
                                            PIG_Rectangle& out);
    static void Menu_CollectUIGarbage();

    // ---- state ----
    USI_Handler& Menu_GetHandler() { return m_Handler; }
    USI_Node_Window* Menu_GetWindow() const { return m_Window.Get(); }
    USI_Node_Window* Menu_GetToolTipWindow() const { return m_ToolTipWindow.Get(); }
    USI_Node_Control* Menu_GetDefaultControl() const { return m_DefaultControl; }
    REN_Menu* Menu_GetRenderMenu() const { return m_RenderMenu.Get(); }
    ADY_Channel& Menu_GetChannel(int32_t index) { return Menu_Channel(index); }
    int32_t Menu_GetBlinkCounter() const { return m_BlinkCounter; }
    int32_t Menu_GetCloseRequested() const { return m_CloseRequested; }
    void Menu_SetCloseRequested() { m_CloseRequested = 1; }
    int32_t Menu_GetKeepOnScreenCounter() const { return m_KeepOnScreenCounter; }
    // Whether the requested position and its duration are within MAT_kZero of zero: a
    // viewport-relative menu asked for the viewport's origin at once would then change nothing.
    bool Menu_IsRequestedAtZero() const
    {
        return std::fabs(Menu_Channel(CHANNEL_X).Channel_GetRequestedTarget()) <= MAT_kZero &&
               std::fabs(Menu_Channel(CHANNEL_Y).Channel_GetRequestedTarget()) <= MAT_kZero &&
               std::fabs(m_PositionDuration) <= MAT_kZero;
    }
    void Menu_SetOverhang(const PIG_Point& overhang) { m_Overhang = overhang; }
    SGS_Member* Menu_GetCutPasteMenu() const { return m_CutPasteMenu.Get(); }

    // The channels: position x and y (screen-relative), scale x and y, show scale.
    enum : int32_t
    {
        CHANNEL_X = 0,
        CHANNEL_Y = 1,
        CHANNEL_SCALE_X = 2,
        CHANNEL_SCALE_Y = 3,
        CHANNEL_SHOW_SCALE = 4,
    };

    SGS_Member* SceneWindow_GetMember() override { return this; }
    REN_Menu* SceneWindow_GetRenderMenu() const override { return m_RenderMenu.Get(); }
    int32_t SceneWindow_GetLayer() override { return Menu_GetLayer(); }
    int32_t SceneWindow_TakesPrecedence() override { return 1; }

    // ---- handlers ----
    void OnUserInputMouseImplementation(const EVS_RecordT<const OS_InputMessage*>& record);
    void OnUserInputKeyboardImplementation(const EVS_RecordT<const OS_InputMessage*>& record);
    void OnSceneHiddenImplementation(const EVS_RecordT<>& record);
    void OnLinkEventImplementation(const EVS_RecordT<USI_Handler::LINK_EVENT, Text>& record);
    void OnChangeMouseCursorImplementation(const EVS_RecordT<USI_Handler::USI_CURSOR>& record);
    void OnShowEditContextMenuImplementation(const EVS_RecordT<USI_Node_Edit*>& record);
    void OnStartEditingImplementation(const EVS_RecordT<USI_Node_Edit*>&) {}
    void OnChangeCursorPosImplementation(const EVS_RecordT<USI_Node_Edit*, PIG_Point>&) {}
    void OnStopEditingImplementation(const EVS_RecordT<USI_Node_Edit*>& record);
    void OnMemberTouchedImplementation(const EVS_RecordT<STATE_TRANSITION>& record);
    void
    OnMemberPickedImplementation(const EVS_RecordT<STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record);
    void
    OnMemberDraggedImplementation(const EVS_RecordT<STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record);
    void OnMemberFocusedImplementation(const EVS_RecordT<STATE_TRANSITION>& record);
    void OnMemberHidingImplementation(const EVS_RecordT<>& record);
    void OnMemberHiddenImplementation(const EVS_RecordT<>& record);
    void OnMemberShowingImplementation(const EVS_RecordT<>& record);
    void OnMemberShownImplementation(const EVS_RecordT<>& record);
    void OnNodeGetsDeletedImplementation(const EVS_RecordT<>& record);
    void OnShowToolTipImplementation(const EVS_RecordT<Text, PIG_Point>& record);
    void OnHideToolTipImplementation(const EVS_RecordT<>& record);
    void OnDisplayResolutionChangedImplementation(const EVS_RecordT<PIG_Point, PIG_Point>& record);

    // Links that may be opened from a window's texts: "http://", "https://", "www." and "tarvo:".
    static int32_t Menu_IsOpenableLink(const MOS_StringTemp& link);

protected:
    // Menu_SetPosition for a menu whose Menu_IsViewportRelative answers viewportRelative.
    void Menu_MoveTo(const MAT_Vector2& pixelPoint, int32_t pointIsViewportRelative, bool viewportRelative,
                     float duration);

    EVS_HandlerTemplate<SGS_Menu> m_MenuHandlers[HANDLER_COUNT];

private:
    void Menu_PlaceFromData(const PIG_Point& defaultPosition, int32_t defaultIsViewportRelative);
    // Hands the queued input messages to the handler in order; 0 when the menu went away or became
    // garbage on the way (the update then stops).
    int32_t Menu_DeliverQueuedInput();
    void Menu_SetChannel(int32_t index, float target, float duration, float startTime);
    MAT_Vector2 Menu_GetSceneOriginRelative() const;
    MAT_Vector2 Menu_GetSceneOriginPixels() const;
    float Menu_GetTime() const;
    int32_t Menu_IsGarbage() const { return (m_Flags & FLAG_GARBAGE) ? 1 : 0; }
    int32_t Menu_IsTouched() const;
    int32_t Menu_IsFocused() const;

    // The channel of a CHANNEL_ index: the position channels are stored last, so that the y
    // channel's request, the position duration and the window share a line.
    static constexpr int32_t Menu_ChannelSlot(int32_t index) { return (index + 3) % 5; }
    ADY_Channel& Menu_Channel(int32_t index) { return m_Channels[Menu_ChannelSlot(index)]; }
    const ADY_Channel& Menu_Channel(int32_t index) const { return m_Channels[Menu_ChannelSlot(index)]; }

    RTI_Pointer<USI_Node_Window> m_ToolTipWindow;
    USI_Node_Control* m_DefaultControl = nullptr; // not owned
    // On 16 bytes, the y channel's request and the duration in one 16-byte block.
    alignas(16) ADY_Channel m_Channels[5];
    float m_PositionDuration = 0.0f;
    RTI_Pointer<USI_Node_Window> m_Window;
    int32_t m_CursorKind = 2;
    RTTI_Reference<DAB_Vector3> m_Anchor;
    int32_t m_BlinkCounter = 0;
    PIG_Point m_Overhang{0, 0};
    RTTI_Reference<REN_Menu> m_RenderMenu; // owned by the render scene
    RTTI_Reference<SGS_Member> m_CutPasteMenu;
    CON_ListDLL<SGS_Menu> m_SubMenus{this};
    CON_ListDLL<SGS_Menu>::Node m_SubMenuLink{this};
    RTTI_Reference<DAB_S32> m_Offset;
    int32_t m_KeepOnScreenCounter = 0;
    // 1 while the render menu's areas were collected at the window's present placement.
    int32_t m_AreasKept = 0;
    int32_t m_Started = 0;
    // Last: the update reads the close request and the handler's root window, its last field.
    USI_Handler m_Handler;
    int32_t m_CloseRequested = 0;
};
