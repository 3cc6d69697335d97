/*
 * Follows one on-screen target at a time with a small state machine driven by the tutorial
 * heartbeat. A Watch call resets the object, stores what to look for and connects one poll
 * handler; the polls then move from searching to found and on between visible and hidden. When the
 * reference to a found target empties, the loss is reported and the reset ends the polling. Clicks
 * and selections arrive through their own handlers and are fired as activations without touching
 * the stored state.
 */
#include "windows/notifications/tutorial/sgs_tutorial_step_watchdog.h"

#include "render/material/dob_screen.h"
#include "render/scene/ren_menu.h"
#include "render/scene/ren_render_area.h"
#include "render/scene/ren_visual.h"
#include "scene/avatar/sgs_user.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_visual_graph.h"
#include "ui/observers/sgi_ui_services.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_button.h"
#include "windows/sgs_menu.h"

#include <cmath>

RTTI_DEFINE_CLASS(SGS_TutorialStep_WatchDog, "SGS_TutorialStep_WatchDog", RTTI_Node)

namespace
{
using Hub = SGS_TutorialAppState;

SGS_Scene* WatchDogAppletScene(SGX_Applet* applet)
{
    return applet ? SGI_Role<SGI_TutorialApplets>().TutorialApplets_GetScene(applet) : nullptr;
}

// A box of pixels from a render area's corners; empty for an empty area.
PIG_Rectangle WatchDogBox(const REN_RenderArea& area)
{
    PIG_Rectangle box;
    if (area.RenderArea_IsEmpty()) return box;
    // Rounding outward keeps partly covered pixels in the box: 10.4 to 20.2 becomes 10 to 21.
    box.left = int32_t(std::floor(area.m_Rect[0]));
    box.top = int32_t(std::floor(area.m_Rect[1]));
    box.right = int32_t(std::ceil(area.m_Rect[2]));
    box.bottom = int32_t(std::ceil(area.m_Rect[3]));
    return box;
}
} // namespace

SGS_TutorialStep_WatchDog::SGS_TutorialStep_WatchDog()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_TutorialStep_WatchDog::~SGS_TutorialStep_WatchDog()
{
    // The handlers point at this object, so they are disconnected before it goes.
    EVS_EventSystem::GetStaticInstance()->EventSystem_DisconnectAllHandlers(this);
    GetStaticClass()->Class_DecreaseInstanceCount();
}

USI_Node_Bitmap* SGS_TutorialStep_WatchDog::WatchDog_GetBitmap() const { return m_Bitmap.Get(); }
USI_Node_Button* SGS_TutorialStep_WatchDog::WatchDog_GetButton() const { return m_Button.Get(); }
SGS_Menu* SGS_TutorialStep_WatchDog::WatchDog_GetWindow() const { return m_Window.Get(); }
SGS_Visual* SGS_TutorialStep_WatchDog::WatchDog_GetVisual() const { return m_Visual.Get(); }
SGS_User* SGS_TutorialStep_WatchDog::WatchDog_GetUser() const { return m_User.Get(); }

void SGS_TutorialStep_WatchDog::WatchDog_Reset()
{
    // This drops the heartbeat connection as well, so after a reset nothing is polled until the
    // next Watch call. The state returns to searching without an event.
    EVS_EventSystem::GetStaticInstance()->EventSystem_DisconnectAllHandlers(this);
    m_AppletType = Hub::AT_NONE;
    m_Kind = TK_NONE;
    m_State = TARGET_SEARCHING;
    m_Bitmap.Reference_Assign(nullptr);
    m_Button.Reference_Assign(nullptr);
    m_Window.Reference_Assign(nullptr);
    m_Visual.Reference_Assign(nullptr);
    m_User.Reference_Assign(nullptr);
    m_WindowClass = Text();
    m_WindowName = Text();
    m_BitmapName = Text();
    m_ButtonName = Text();
}

SGS_TutorialAppState* SGS_TutorialStep_WatchDog::WatchDogBegin(Hub::APPLET_TYPE type, TARGET_KIND kind)
{
    // The reset clears the names and references, which is why callers store theirs after this call
    // and not before it.
    WatchDog_Reset();
    SGS_TutorialAppState* hub = Hub::GetInstance();
    if (!hub) return nullptr;
    m_AppletType = type;
    m_Kind = kind;
    return hub;
}

void SGS_TutorialStep_WatchDog::WatchDog_WatchBitmap(Hub::APPLET_TYPE type, const MOS_StringTemp& windowClass,
                                                     const MOS_StringTemp& windowName,
                                                     const MOS_StringTemp& bitmapName)
{
    // The reset comes before the name test so that an empty name also ends an earlier watch
    // instead of leaving it running.
    WatchDog_Reset();
    if (bitmapName.m_Length == 0) return;
    SGS_TutorialAppState* hub = WatchDogBegin(type, TK_BITMAP);
    if (!hub) return;
    m_WindowClass = Text(windowClass);
    m_WindowName = Text(windowName);
    m_BitmapName = Text(bitmapName);
    // Nothing is looked up here. The search runs in the poll, so the window and the bitmap may
    // appear long after this call.
    EVS_Connect(hub->TutorialHeartbeat, hub, this, m_MenuHeartbeatHandler,
                &SGS_TutorialStep_WatchDog::WatchDog_PollMenuTarget);
}

void SGS_TutorialStep_WatchDog::WatchDog_WatchButton(Hub::APPLET_TYPE type, const MOS_StringTemp& windowClass,
                                                     const MOS_StringTemp& windowName,
                                                     const MOS_StringTemp& buttonName,
                                                     const MOS_StringTemp& anchorName)
{
    WatchDog_Reset();
    if (buttonName.m_Length == 0) return;
    SGS_TutorialAppState* hub = WatchDogBegin(type, TK_BUTTON);
    if (!hub) return;
    m_WindowClass = Text(windowClass);
    m_WindowName = Text(windowName);
    m_ButtonName = Text(buttonName);
    // The anchor is a node below the button whose rectangle stands for the button when visibility
    // is judged; the click is still taken from the button itself.
    m_AnchorName = Text(anchorName);
    EVS_Connect(hub->TutorialHeartbeat, hub, this, m_MenuHeartbeatHandler,
                &SGS_TutorialStep_WatchDog::WatchDog_PollMenuTarget);
}

void SGS_TutorialStep_WatchDog::WatchDog_WatchAppletUser(Hub::APPLET_TYPE type)
{
    // The user reference is empty after the reset, which is what makes the poll ask for the
    // applet's user.
    if (SGS_TutorialAppState* hub = WatchDogBegin(type, TK_USER))
        EVS_Connect(hub->TutorialHeartbeat, hub, this, m_UserHeartbeatHandler,
                    &SGS_TutorialStep_WatchDog::WatchDog_PollUserTarget);
}

void SGS_TutorialStep_WatchDog::WatchDog_WatchUser(Hub::APPLET_TYPE type, RTTI_Node* user)
{
    SGS_TutorialAppState* hub = WatchDogBegin(type, TK_USER);
    if (!hub) return;
    m_User.Reference_Assign(user);
    EVS_Connect(hub->TutorialHeartbeat, hub, this, m_UserHeartbeatHandler,
                &SGS_TutorialStep_WatchDog::WatchDog_PollUserTarget);
}

void SGS_TutorialStep_WatchDog::WatchDog_WatchVisual(Hub::APPLET_TYPE type, RTTI_Node* visual)
{
    SGS_TutorialAppState* hub = WatchDogBegin(type, TK_VISUAL);
    if (!hub) return;
    // Unlike an avatar, a visual has no fallback lookup: if this reference is empty, the poll
    // stays in the searching state and reports nothing.
    m_Visual.Reference_Assign(visual);
    EVS_Connect(hub->TutorialHeartbeat, hub, this, m_VisualHeartbeatHandler,
                &SGS_TutorialStep_WatchDog::WatchDog_PollVisualTarget);
}

void SGS_TutorialStep_WatchDog::WatchDog_SetState(TARGET_STATE state)
{
    // The state is stored before the event fires, so a handler that asks WatchDog_GetState gets
    // the new one.
    m_State = state;
    if (TargetChangedState.Event_GetHandlerCount() > 0) TargetChangedState.Event_Fire(state);
}

void SGS_TutorialStep_WatchDog::WatchDogLose()
{
    // The loss fires while type, kind and names are still set, so handlers can read them. A new
    // watch has to be started after this returns, because the reset would wipe one begun inside
    // the handler.
    WatchDog_SetState(TARGET_LOST);
    WatchDog_Reset();
}

int32_t SGS_TutorialStep_WatchDog::WatchDog_GetNodeVisibility()
{
    // The references are tested at each call because the window or node may have gone since the
    // last heartbeat. A window without a render menu or with an empty screen area hides whatever
    // it contains.
    SGS_Menu* window = m_Window.Get();
    REN_Menu* render = window ? window->Menu_GetRenderMenu() : nullptr;
    if (!render || render->Menu_GetScreenArea().RenderArea_IsEmpty()) return 0;
    PIG_Rectangle rect;
    int32_t found = 0;
    // A bitmap is measured by its own rectangle, a button by its anchor's. If the button has no
    // node with the anchor's name, the result is 0 and the button stays in the found state.
    if (m_Kind == TK_BITMAP && m_Bitmap.Get())
        found = SGS_Menu::Menu_GetNodeScreenRect(m_Bitmap.Get(), rect);
    else if (m_Kind == TK_BUTTON && m_Button.Get())
        if (USI_Node* anchor = m_Button.Get()->FindNodeByName(MOS_StringTemp(m_AnchorName)))
            found = SGS_Menu::Menu_GetNodeScreenRect(anchor, rect);
    if (!found) return 0;
    const DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
    if (!screen) return 0;
    // A box that hangs over the canvas edge gives 1. The poll compares with 0, so partly visible
    // is enough for TARGET_VISIBLE.
    if (screen->Screen_IsBoxInsideCanvas(0, rect)) return 2;
    return screen->Screen_IsBoxOffScreen(0, rect) ? 0 : 1;
}

int32_t SGS_TutorialStep_WatchDog::WatchDog_IsTargetShown(SGS_Visual* visual)
{
    if (!visual || !visual->Visual_CanBeRendered()) return 0;
    const REN_Visual* drawn = visual->Visual_GetRenderVisual();
    // A missing render visual doesn't count against the target; one that exists must carry the
    // visible flag.
    if (drawn && !(drawn->m_Flags & REN_Visual::FLAG_VISIBLE)) return 0;
    // A fade that is still running counts as hidden already, so the target is reported hidden at
    // the start of the fade and not at its end.
    if (const INT_ShowHide* fade = visual->Member_FindShowHide())
        if (fade->ShowHide_GetState() == INT_ShowHide::HIDING || fade->ShowHide_GetState() == INT_ShowHide::HIDDEN)
            return 0;
    REN_RenderArea area;
    visual->Visual_GetRenderArea(area, 1, 1);
    // The render area is relative to the scene's origin on the screen.
    if (!area.RenderArea_IsEmpty())
        if (const SGS_Scene* scene = visual->Member_GetScene())
        {
            // With the origin at (100, 50), the area 10, 10, 30, 40 becomes 110, 60, 130, 90. Both
            // corners move, so the size stays the same.
            const MAT_Vector2 origin = scene->Scene_GetOrigin();
            area.m_Rect[0] += origin.x;
            area.m_Rect[1] += origin.y;
            area.m_Rect[2] += origin.x;
            area.m_Rect[3] += origin.y;
        }
    const PIG_Rectangle box = WatchDogBox(area);
    const DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
    // An empty box has no place on the screen, so it counts as not shown.
    return screen && !box.Rectangle_IsEmpty() && !screen->Screen_IsBoxOffScreen(0, box) ? 1 : 0;
}

// Makes at most one state change per heartbeat. Without an applet the state is left as it is, so a
// target isn't reported lost just because its applet can't be found at the moment.
void SGS_TutorialStep_WatchDog::WatchDog_PollMenuTarget(const EVS_RecordT<float>&)
{
    SGS_TutorialAppState* hub = Hub::GetInstance();
    SGX_Applet* applet = hub ? hub->TutorialAppState_GetApplet(m_AppletType) : nullptr;
    if (!applet) return;
    // This test has to precede the visibility tests: a window that is gone has visibility 0 and
    // would otherwise be reported as hidden instead of lost.
    if ((m_State == TARGET_FOUND || m_State == TARGET_VISIBLE || m_State == TARGET_HIDDEN) && !m_Window.Get())
    {
        WatchDogLose();
        return;
    }
    if (m_State == TARGET_FOUND || m_State == TARGET_HIDDEN)
    {
        // A found target that isn't on screen yet stays found; TARGET_HIDDEN is fired here only
        // after it has been visible once.
        if (WatchDog_GetNodeVisibility() != 0) WatchDog_SetState(TARGET_VISIBLE);
        return;
    }
    if (m_State == TARGET_VISIBLE)
    {
        if (WatchDog_GetNodeVisibility() == 0) WatchDog_SetState(TARGET_HIDDEN);
        return;
    }
    if (m_State != TARGET_SEARCHING) return;
    SGS_Scene* scene = WatchDogAppletScene(applet);
    if (!scene) return;
    // A window found earlier is kept while its button or bitmap is still missing, so later
    // heartbeats repeat just the inner lookup.
    if (!m_Window.Get())
        m_Window.Reference_Assign(scene->Scene_FindMember(MOS_StringTemp(m_WindowClass), MOS_StringTemp(m_WindowName)));
    SGS_Menu* window = m_Window.Get();
    if (!window) return;
    if (m_Kind == TK_BUTTON)
    {
        m_Button.Reference_Assign(window->Menu_FindButton(MOS_StringTemp(m_ButtonName)));
        if (USI_Node_Button* button = m_Button.Get())
        {
            // The click is connected before TARGET_FOUND fires. A handler that resets the watchdog
            // at that event thereby drops this connection too.
            EVS_Connect(button->ButtonClicked, button, this, m_ButtonHandler,
                        &SGS_TutorialStep_WatchDog::WatchDog_OnButtonClicked);
            WatchDog_SetState(TARGET_FOUND);
        }
    }
    else if (m_Kind == TK_BITMAP)
    {
        m_Bitmap.Reference_Assign(window->Menu_FindBitmap(MOS_StringTemp(m_BitmapName)));
        if (m_Bitmap.Get()) WatchDog_SetState(TARGET_FOUND);
    }
}

// Runs the same transitions as the menu poll, with the avatar or visual itself as the target
// instead of a window and a node in it.
void SGS_TutorialStep_WatchDog::WatchDogPollVisual(int32_t user)
{
    SGS_TutorialAppState* hub = Hub::GetInstance();
    SGX_Applet* applet = hub ? hub->TutorialAppState_GetApplet(m_AppletType) : nullptr;
    if (!applet) return;
    SGS_Visual* target = user ? m_User.Get() : m_Visual.Get();
    // A lost avatar isn't replaced by the applet's current one, since the lookup below belongs to
    // the searching state. The loss is reported and the watch ends.
    if ((m_State == TARGET_FOUND || m_State == TARGET_VISIBLE || m_State == TARGET_HIDDEN) && !target)
    {
        WatchDogLose();
        return;
    }
    if (m_State == TARGET_FOUND || m_State == TARGET_HIDDEN)
    {
        if (WatchDog_IsTargetShown(target)) WatchDog_SetState(TARGET_VISIBLE);
        return;
    }
    if (m_State == TARGET_VISIBLE)
    {
        if (WatchDog_IsTargetHidden(target)) WatchDog_SetState(TARGET_HIDDEN);
        return;
    }
    if (m_State != TARGET_SEARCHING) return;
    // A preset avatar is used as it is. Otherwise the lookup is repeated at each heartbeat until
    // the applet has one.
    if (user && !target)
    {
        m_User.Reference_Assign(SGI_Role<SGI_TutorialApplets>().TutorialApplets_GetUser(applet));
        target = m_User.Get();
    }
    if (!target) return;
    // The scene's selection event is used because a selection may hit something chained to the
    // target; WatchDog_OnMemberSelected sorts out which ones count.
    if (SGS_Scene* scene = target->Member_GetScene())
        EVS_Connect(scene->MemberSelected, scene, this, m_SelectionHandler,
                    &SGS_TutorialStep_WatchDog::WatchDog_OnMemberSelected);
    WatchDog_SetState(TARGET_FOUND);
}

void SGS_TutorialStep_WatchDog::WatchDog_PollUserTarget(const EVS_RecordT<float>&)
{
    WatchDogPollVisual(1);
}

void SGS_TutorialStep_WatchDog::WatchDog_PollVisualTarget(const EVS_RecordT<float>&)
{
    WatchDogPollVisual(0);
}

void SGS_TutorialStep_WatchDog::WatchDog_OnButtonClicked(const EVS_RecordT<Text>&)
{
    // The activation is fired directly and not stored. Stored as the state, it would make the
    // polls return early, and visibility would no longer be followed.
    if (m_Kind == TK_BUTTON && TargetChangedState.Event_GetHandlerCount() > 0)
        TargetChangedState.Event_Fire(TARGET_ACTIVATED);
}

void SGS_TutorialStep_WatchDog::WatchDog_OnMemberSelected(
    const EVS_RecordT<SGS_Member*, SGS_Member::STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record)
{
    if (m_Kind != TK_VISUAL && m_Kind != TK_USER) return;
    SGS_Member* member = record.Arg<0>();
    // The event covers members of other classes as well, so the class is tested before the cast.
    if (!RTTI_IsKindOf(member, SGS_Visual::GetStaticClass())) return;
    // Climbs from the selected visual to the owner of its graph's root. Selecting an item chained
    // to the watched avatar thus counts as selecting the avatar; without a root nothing fires.
    SGS_VisualGraph* root = static_cast<SGS_Visual*>(member)->Visual_GetGraph()->VisualGraph_GetRoot(0);
    SGS_Visual* top = root ? root->VisualGraph_GetOwner() : nullptr;
    const SGS_Visual* watched = m_Kind == TK_USER ? static_cast<SGS_Visual*>(m_User.Get()) : m_Visual.Get();
    if (top && top == watched && TargetChangedState.Event_GetHandlerCount() > 0)
        TargetChangedState.Event_Fire(TARGET_ACTIVATED);
}
