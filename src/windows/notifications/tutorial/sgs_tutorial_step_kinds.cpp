/*
 * Starts the tutorial steps and ends them when the awaited action or state comes about. A start
 * override runs its base's start, then typically sets the step's watch dog on an avatar, station,
 * button or bitmap and connects a target handler. When the watch dog reports the target visible,
 * the menu is aimed at it and shown. Completion comes from the watch dog's activated report or
 * from an event of the shared hub, and TutorialStep_Finish gets FF_EARNED in addition to
 * FF_COMPLETED where the user's action earned it. Several steps also test the hub's state at the
 * start and pass at once.
 */
#include "windows/notifications/tutorial/sgs_tutorial_step_kinds.h"

#include "base/mat_rng_uniform.h"
#include "data/dab_value.h"
#include "scene/avatar/sgs_user.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/sgs_scene.h"
#include "ui/observers/sgi_ui_services.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_button.h"
#include "windows/notifications/tutorial/sgs_tutorial_menu.h"

#include <vector>

// The third argument repeats the C++ base of the class, so keep both in step: RoomChat names
// BitmapShow and the two gallery steps name ButtonClick, not the common SGS_TutorialStep.
RTTI_DEFINE_CLASS(SGS_TutorialStep_UserDrag, "SGS_TutorialStep_UserDrag", SGS_TutorialStep)
RTTI_DEFINE_CLASS(SGS_TutorialStep_UserRotate, "SGS_TutorialStep_UserRotate", SGS_TutorialStep)
RTTI_DEFINE_CLASS(SGS_TutorialStep_UserZoom, "SGS_TutorialStep_UserZoom", SGS_TutorialStep)
RTTI_DEFINE_CLASS(SGS_TutorialStep_UserWalk, "SGS_TutorialStep_UserWalk", SGS_TutorialStep)
RTTI_DEFINE_CLASS(SGS_TutorialStep_UserContextMenu, "SGS_TutorialStep_UserContextMenu", SGS_TutorialStep)
RTTI_DEFINE_CLASS(SGS_TutorialStep_UserDJStation, "SGS_TutorialStep_UserDJStation", SGS_TutorialStep)
RTTI_DEFINE_CLASS(SGS_TutorialStep_ButtonClick, "SGS_TutorialStep_ButtonClick", SGS_TutorialStep)
RTTI_DEFINE_CLASS(SGS_TutorialStep_BitmapShow, "SGS_TutorialStep_BitmapShow", SGS_TutorialStep)
RTTI_DEFINE_CLASS(SGS_TutorialStep_RoomChat, "SGS_TutorialStep_RoomChat", SGS_TutorialStep_BitmapShow)
RTTI_DEFINE_CLASS(SGS_TutorialStep_Banner, "SGS_TutorialStep_Banner", SGS_TutorialStep)
RTTI_DEFINE_CLASS(SGS_TutorialStep_ScenePlusButton, "SGS_TutorialStep_ScenePlusButton", SGS_TutorialStep)
RTTI_DEFINE_CLASS(SGS_TutorialStep_MiniGalleryActivate, "SGS_TutorialStep_MiniGalleryActivate",
                  SGS_TutorialStep_ButtonClick)
RTTI_DEFINE_CLASS(SGS_TutorialStep_MiniGalleryItemSelect, "SGS_TutorialStep_MiniGalleryItemSelect",
                  SGS_TutorialStep_ButtonClick)
RTTI_DEFINE_CLASS(SGS_TutorialStep_MenuClosed, "SGS_TutorialStep_MenuClosed", SGS_TutorialStep)
RTTI_DEFINE_CLASS(SGS_TutorialStep_OpenBrowser, "SGS_TutorialStep_OpenBrowser", SGS_TutorialStep)
RTTI_DEFINE_CLASS(SGS_TutorialStep_CloseBrowser, "SGS_TutorialStep_CloseBrowser", SGS_TutorialStep)

namespace
{
using Hub = SGS_TutorialAppState;
using WatchDog = SGS_TutorialStep_WatchDog;
// Third argument of Menu_Show wherever this code shows a menu, so avatar, window and banner menus
// come up alike.
constexpr float kKindFade = 0.2f;

// Builds the step's menu for its type, aims it at the visual and shows it; 0 when not built.
int32_t KindShowAtVisual(SGS_TutorialStep* step, SGS_Visual* visual)
{
    // A 0 from here tells KindOnUserVisible to leave the action unconnected, so a step whose menu
    // could not be built does not complete through that action.
    if (!step->TutorialStep_ShowMenu(step->TutorialStep_GetAppletType())) return 0;
    // Fetched after TutorialStep_ShowMenu, since that call is what builds the menu for the type.
    SGS_TutorialMenu* menu = step->TutorialStep_GetMenu();
    if (!menu) return 0;
    // Aimed before Menu_Show, so the menu already has its target when it starts to appear.
    menu->TutorialMenu_PointAtVisual(visual);
    menu->Menu_Show(0, 0, kKindFade);
    return 1;
}

// The string child with exactly four rows, else null (logged when the child is there).
const DAB_String* KindTargetRows(const SGS_TutorialStep* step, const char16_t* child)
{
    // The typed lookup gives null both for a missing child and for one that is not a string node;
    // the untyped lookup below tells these two apart.
    const auto* rows = step->FindNode<DAB_String>(child);
    // Callers read rows 0 to 3 without checking again, so the exact count of four is their
    // guarantee.
    if (rows && rows->Value_GetCount() == 4) return rows;
    RTTI_Class* cls = SGS_TutorialStep::GetStaticClass();
    // A child that is absent altogether stays silent and just yields null. Three rows, or a child
    // of another node type, get the error line.
    if ((rows || step->FindNode<DAB_Node>(child)) && cls->Class_IsLogEnabled(RTTI_Class::LOG_ERROR, cls))
    {
        // The line ends in step name, dot and child name, so the faulty entry can be found in the
        // tutorial's data.
        MOS_StringT<24, 1> line("target rows are not four strings, step without target: ");
        line += step->Node_GetName();
        line += u".";
        line += child;
        cls->Class_Log(RTTI_Class::LOG_ERROR, "SGS_TutorialStep::TutorialStep_Start", MOS_StringTemp(line));
    }
    return nullptr;
}

Hub::APPLET_TYPE KindTargetType(const SGS_TutorialStep* step, const DAB_String* rows)
{
    // Row 0 names the applet type of the window that holds the target, which can differ from the
    // step's own type; that own type goes along as the second argument.
    return Hub::TutorialAppState_GetAppletTypeByName(MOS_StringTemp(rows->String_GetValue(0)),
                                                     step->TutorialStep_GetAppletType());
}

// Starts watching the applet's own avatar and connects the kind's target handler.
template <class K>
void KindWatchAppletUser(K* step, EVS_HandlerTemplate<K>& handler,
                         void (K::*function)(const EVS_RecordT<WatchDog::TARGET_STATE>&))
{
    // The watch is set before the handler is connected, the same order as in the other start
    // routines here.
    WatchDog& dog = step->TutorialStep_GetWatchDog();
    dog.WatchDog_WatchAppletUser(step->TutorialStep_GetAppletType());
    EVS_Connect(dog.TargetChangedState, &dog, step, handler, function);
}

// At every visible target: the menu at the watched avatar and the action connected (once).
template <class K, class... A>
void KindOnUserVisible(K* step, WatchDog::TARGET_STATE state, EVS_EventT<A...>& event,
                       EVS_HandlerTemplate<K>& handler, void (K::*function)(const EVS_RecordT<A...>&))
{
    // Other target states, activation among them, do nothing for avatar steps; their completion
    // comes from the hub event.
    if (state != WatchDog::TARGET_VISIBLE) return;
    WatchDog& dog = step->TutorialStep_GetWatchDog();
    // The action is connected after the menu has been shown, so a drag or zoom made before the
    // avatar was visible does not count.
    if (!KindShowAtVisual(step, dog.WatchDog_GetUser())) return;
    if (Hub* hub = Hub::GetInstance()) EVS_Connect(event, hub, step, handler, function);
}

// For steps that have chosen their own target: the caller must already have set the watch dog on a
// visual, button or bitmap.
template <class K>
void KindConnectTarget(K* step, EVS_HandlerTemplate<K>& handler,
                       void (K::*function)(const EVS_RecordT<WatchDog::TARGET_STATE>&))
{
    WatchDog& dog = step->TutorialStep_GetWatchDog();
    EVS_Connect(dog.TargetChangedState, &dog, step, handler, function);
}

// Stays squared to save the square root, so limits compared with it must be squared too: a length
// of 5 is tested as 25.
float KindLengthSquared(const MAT_Vector2& v)
{
    return v.x * v.x + v.y * v.y;
}
} // namespace

// ---- avatar gestures ----

void SGS_TutorialStep_UserDrag::TutorialStep_Start()
{
    // The base start comes first, before the step touches its watch dog or menu; the other start
    // overrides keep to this as well.
    SGS_TutorialStep::TutorialStep_Start();
    KindWatchAppletUser(this, m_UserTargetHandler, &SGS_TutorialStep_UserDrag::TutorialStep_OnUserTarget);
}

void SGS_TutorialStep_UserDrag::TutorialStep_OnUserTarget(const EVS_RecordT<WatchDog::TARGET_STATE>& record)
{
    // The null check has to stand here although KindOnUserVisible fetches the hub again, because
    // hub->AppletDragged is bound as a reference in the call itself.
    Hub* hub = Hub::GetInstance();
    if (!hub) return;
    KindOnUserVisible(this, record.Arg<0>(), hub->AppletDragged, m_ActionHandler,
                      &SGS_TutorialStep_UserDrag::TutorialStep_OnDragged);
}

void SGS_TutorialStep_UserDrag::TutorialStep_OnDragged(const EVS_RecordT<Hub::APPLET_TYPE, MAT_Vector2>& record)
{
    // The hub reports drags for any applet type, so those of another applet are dropped.
    if (record.Arg<0>() != m_AppletType) return;
    // The vector of a single record must reach the limit, as nothing is summed up here: (3, 4)
    // gives 9 + 16 = 25 and completes, (4, 2) gives 20 and does not.
    if (KindLengthSquared(record.Arg<1>()) >= 25.0f) TutorialStep_Finish(FF_COMPLETED | FF_EARNED);
}

void SGS_TutorialStep_UserRotate::TutorialStep_Start()
{
    SGS_TutorialStep::TutorialStep_Start();
    KindWatchAppletUser(this, m_UserTargetHandler, &SGS_TutorialStep_UserRotate::TutorialStep_OnUserTarget);
}

// Same path as for dragging: the visible avatar brings up the menu and then connects the rotate
// event of the hub.
void SGS_TutorialStep_UserRotate::TutorialStep_OnUserTarget(const EVS_RecordT<WatchDog::TARGET_STATE>& record)
{
    Hub* hub = Hub::GetInstance();
    if (!hub) return;
    KindOnUserVisible(this, record.Arg<0>(), hub->AppletRotated, m_ActionHandler,
                      &SGS_TutorialStep_UserRotate::TutorialStep_OnRotated);
}

void SGS_TutorialStep_UserRotate::TutorialStep_OnRotated(const EVS_RecordT<Hub::APPLET_TYPE, MAT_Vector2>& record)
{
    if (record.Arg<0>() != m_AppletType) return;
    // The limit is a length of 2: (2, 0) gives 4 and completes, (1, 1) gives 2 and keeps the step
    // waiting.
    if (KindLengthSquared(record.Arg<1>()) >= 4.0f) TutorialStep_Finish(FF_COMPLETED | FF_EARNED);
}

void SGS_TutorialStep_UserZoom::TutorialStep_Start()
{
    SGS_TutorialStep::TutorialStep_Start();
    KindWatchAppletUser(this, m_UserTargetHandler, &SGS_TutorialStep_UserZoom::TutorialStep_OnUserTarget);
}

void SGS_TutorialStep_UserZoom::TutorialStep_OnUserTarget(const EVS_RecordT<WatchDog::TARGET_STATE>& record)
{
    Hub* hub = Hub::GetInstance();
    if (!hub) return;
    KindOnUserVisible(this, record.Arg<0>(), hub->AppletZoomed, m_ActionHandler,
                      &SGS_TutorialStep_UserZoom::TutorialStep_OnZoomed);
}

void SGS_TutorialStep_UserZoom::TutorialStep_OnZoomed(const EVS_RecordT<Hub::APPLET_TYPE>& record)
{
    // Zooming has no threshold: the record carries no amount, so the first zoom reported for this
    // applet earns the step.
    if (record.Arg<0>() == m_AppletType) TutorialStep_Finish(FF_COMPLETED | FF_EARNED);
}

void SGS_TutorialStep_UserWalk::TutorialStep_Start()
{
    SGS_TutorialStep::TutorialStep_Start();
    KindWatchAppletUser(this, m_UserTargetHandler, &SGS_TutorialStep_UserWalk::TutorialStep_OnUserTarget);
}

void SGS_TutorialStep_UserWalk::TutorialStep_OnUserTarget(const EVS_RecordT<WatchDog::TARGET_STATE>& record)
{
    Hub* hub = Hub::GetInstance();
    if (!hub) return;
    // Tested when the avatar becomes visible and not at the start, and ahead of KindOnUserVisible,
    // so no menu is built for a user who has already walked.
    if (record.Arg<0>() == WatchDog::TARGET_VISIBLE && hub->TutorialAppState_GetWalkCount() > 0)
    {
        TutorialStep_Finish(FF_COMPLETED);
        return;
    }
    KindOnUserVisible(this, record.Arg<0>(), hub->UserWalked, m_ActionHandler,
                      &SGS_TutorialStep_UserWalk::TutorialStep_OnWalked);
}

void SGS_TutorialStep_UserWalk::TutorialStep_OnWalked(const EVS_RecordT<Hub::APPLET_TYPE>& record)
{
    // A walk in another applet leaves the step waiting; one in its own applet earns it.
    if (record.Arg<0>() == m_AppletType) TutorialStep_Finish(FF_COMPLETED | FF_EARNED);
}

// ---- a random avatar of the room ----

void SGS_TutorialStep_UserContextMenu::TutorialStep_Start()
{
    SGS_TutorialStep::TutorialStep_Start();
    Hub* hub = Hub::GetInstance();
    // Each lookup depends on the one before, so a missing hub, applet or scene falls through to a
    // null list and one common exit.
    SGX_Applet* applet = hub ? hub->TutorialAppState_GetApplet(m_AppletType) : nullptr;
    SGS_Scene* scene = applet ? SGI_Role<SGI_TutorialApplets>().TutorialApplets_GetScene(applet) : nullptr;
    RTTI_List* list = scene ? scene->Scene_GetGraphList(SGS_Scene::SCENE_LIST::SL_USER, 0) : nullptr;
    if (!list)
    {
        // Without a user list there is nobody to point at, so the step passes unearned instead of
        // blocking the tutorial.
        TutorialStep_Finish(FF_COMPLETED);
        return;
    }
    std::vector<RTTI_Node*> users;
    RTTI_List::Iterator walk;
    // The list can only be walked, so its nodes are copied into a vector that can be indexed. The
    // vector borrows the pointers and lives for this call.
    for (RTTI_Node* node = walk.Iterator_First(*list); node; node = walk.Iterator_Next()) users.push_back(node);
    if (users.empty()) return;
    // The modulo keeps the index within 0 to size - 1 and needs the empty check above, since a
    // modulo by zero is undefined.
    size_t n = MAT_RNG_Uniform::GetStaticGenerator().RNG_Uniform_Next() % users.size();
    const auto own = [](RTTI_Node* node)
    {
        // The kind is tested before the cast, and a node that is no SGS_Visual simply counts as
        // not own.
        return RTTI_IsKindOf(node, SGS_Visual::GetStaticClass()) &&
               (static_cast<SGS_Visual*>(node)->Visual_GetFlags() & SGS_Visual::VF_OWN) != 0;
    };
    // The own avatar is swapped for a neighbour, the next one first. With three users, own at 0
    // gives 1 and own at 2 gives 1. A lone own avatar has no neighbour and stays chosen.
    if (own(users[n]))
    {
        if (n + 1 < users.size())
            ++n;
        else if (n > 0)
            --n;
    }
    // The node is handed over with the step's applet type; KindOnUserVisible later asks the watch
    // dog for this user to aim the menu.
    m_WatchDog.WatchDog_WatchUser(m_AppletType, users[n]);
    KindConnectTarget(this, m_UserTargetHandler, &SGS_TutorialStep_UserContextMenu::TutorialStep_OnUserTarget);
}

void SGS_TutorialStep_UserContextMenu::TutorialStep_OnUserTarget(const EVS_RecordT<WatchDog::TARGET_STATE>& record)
{
    Hub* hub = Hub::GetInstance();
    if (!hub) return;
    KindOnUserVisible(this, record.Arg<0>(), hub->MenuContextMenuStarted, m_ActionHandler,
                      &SGS_TutorialStep_UserContextMenu::TutorialStep_OnContextMenu);
}

void SGS_TutorialStep_UserContextMenu::TutorialStep_OnContextMenu(const EVS_RecordT<Hub::APPLET_TYPE>& record)
{
    // The record carries just the applet type, so a context menu opened on any avatar of this
    // applet earns the step, not just on the one pointed at.
    if (record.Arg<0>() == m_AppletType) TutorialStep_Finish(FF_COMPLETED | FF_EARNED);
}

// ---- DJ station ----

void SGS_TutorialStep_UserDJStation::TutorialStep_Start()
{
    SGS_TutorialStep::TutorialStep_Start();
    Hub* hub = Hub::GetInstance();
    if (hub && hub->TutorialAppState_GetUserLockedStation() != 0) TutorialStep_Finish(FF_COMPLETED | FF_EARNED);
    SGS_Visual* station = nullptr;
    if (hub)
    {
        // State 1 is asked for first and state 0 is the fallback, so a station that is not free is
        // still pointed at when no free one exists.
        station = hub->TutorialAppState_FindDJStation(1);
        if (!station) station = hub->TutorialAppState_FindDJStation(0);
    }
    if (!station)
        TutorialStep_Finish(0);
    else
    {
        // A station is watched as a plain visual, so the target handler reads it back with
        // WatchDog_GetVisual and not with WatchDog_GetUser.
        m_WatchDog.WatchDog_WatchVisual(m_AppletType, station);
        KindConnectTarget(this, m_StationTargetHandler, &SGS_TutorialStep_UserDJStation::TutorialStep_OnStationTarget);
    }
    if (hub)
        EVS_Connect(hub->DJPartyUserLockedStation, hub, this, m_ActionHandler,
                    &SGS_TutorialStep_UserDJStation::TutorialStep_OnLocked);
}

void SGS_TutorialStep_UserDJStation::TutorialStep_OnStationTarget(const EVS_RecordT<WatchDog::TARGET_STATE>& record)
{
    // Unlike the avatar steps, this one can also be earned through the watch dog itself, when the
    // station is activated.
    if (record.Arg<0>() == WatchDog::TARGET_VISIBLE)
        KindShowAtVisual(this, m_WatchDog.WatchDog_GetVisual());
    else if (record.Arg<0>() == WatchDog::TARGET_ACTIVATED)
        TutorialStep_Finish(FF_COMPLETED | FF_EARNED);
}

void SGS_TutorialStep_UserDJStation::TutorialStep_OnLocked(const EVS_RecordT<int32_t>& record)
{
    // A value of 0 means that no station is locked, as in the check at the start, so such a report
    // is ignored.
    if (record.Arg<0>() != 0) TutorialStep_Finish(FF_COMPLETED | FF_EARNED);
}

// ---- window targets ----

int32_t SGS_TutorialStep_WatchDataButton(SGS_TutorialStep* step, const char16_t* child)
{
    // Wrong rows have been logged by now, so callers need no message of their own; on 0 they skip
    // connecting the target handler.
    const DAB_String* rows = KindTargetRows(step, child);
    if (!rows) return 0;
    const Hub::APPLET_TYPE type = KindTargetType(step, rows);
    // The menu is built for the target window's applet type, whereas avatar menus use the step's
    // own. It precedes the watch, so without a menu nothing is watched.
    if (!step->TutorialStep_ShowMenu(type)) return 0;
    // Rows 1 to 3 are window class, window name and node name, in the order in which
    // WatchDog_WatchButton takes them.
    step->TutorialStep_GetWatchDog().WatchDog_WatchButton(type, MOS_StringTemp(rows->String_GetValue(1)),
                                                          MOS_StringTemp(rows->String_GetValue(2)),
                                                          MOS_StringTemp(rows->String_GetValue(3)), u"CA2");
    return 1;
}

void SGS_TutorialStep_ShowAtWatchedNode(SGS_TutorialStep* step)
{
    SGS_TutorialMenu* menu = step->TutorialStep_GetMenu();
    if (!menu) return;
    WatchDog& dog = step->TutorialStep_GetWatchDog();
    // The kind decides which getter applies: a bitmap is pointed at directly, while anything else
    // is treated as a button with a named anchor.
    if (dog.WatchDog_GetKind() == WatchDog::TK_BITMAP)
        menu->TutorialMenu_PointAtMenuNode(dog.WatchDog_GetWindow(), dog.WatchDog_GetBitmap());
    else
    {
        USI_Node_Button* button = dog.WatchDog_GetButton();
        // The button can be null here; then an empty anchor name goes along, so that name and
        // button stay consistent.
        menu->TutorialMenu_PointAtNamedNode(dog.WatchDog_GetWindow(), button,
                                            button ? MOS_StringTemp(dog.WatchDog_GetAnchorName()) : MOS_StringTemp());
    }
    menu->Menu_Show(0, 0, kKindFade);
}

void SGS_TutorialStep_ButtonClick::TutorialStep_Start()
{
    SGS_TutorialStep::TutorialStep_Start();
    // Connected only when a button is really being watched; without usable rows or a menu the step
    // has no target handler.
    if (SGS_TutorialStep_WatchDataButton(this, u"button"))
        KindConnectTarget(this, m_ButtonTargetHandler, &SGS_TutorialStep_ButtonClick::TutorialStep_OnButtonTarget);
}

void SGS_TutorialStep_ButtonClick::TutorialStep_OnButtonTarget(const EVS_RecordT<WatchDog::TARGET_STATE>& record)
{
    // Visible shows the menu and activated earns the step; other states are ignored, so the button
    // may appear later or come back.
    if (record.Arg<0>() == WatchDog::TARGET_VISIBLE)
        SGS_TutorialStep_ShowAtWatchedNode(this);
    else if (record.Arg<0>() == WatchDog::TARGET_ACTIVATED)
        TutorialStep_Finish(FF_COMPLETED | FF_EARNED);
}

void SGS_TutorialStep_BitmapShow::TutorialStep_Start()
{
    SGS_TutorialStep::TutorialStep_Start();
    const DAB_String* rows = KindTargetRows(this, u"bitmap");
    if (!rows) return;
    const Hub::APPLET_TYPE type = KindTargetType(this, rows);
    if (!TutorialStep_ShowMenu(type)) return;
    // Same row layout as for buttons but without an anchor, because the menu points at the bitmap
    // node itself.
    m_WatchDog.WatchDog_WatchBitmap(type, MOS_StringTemp(rows->String_GetValue(1)),
                                    MOS_StringTemp(rows->String_GetValue(2)), MOS_StringTemp(rows->String_GetValue(3)));
    KindConnectTarget(this, m_BitmapTargetHandler, &SGS_TutorialStep_BitmapShow::TutorialStep_OnBitmapTarget);
}

void SGS_TutorialStep_BitmapShow::TutorialStep_OnBitmapTarget(const EVS_RecordT<WatchDog::TARGET_STATE>& record)
{
    // Activation is not handled, so touching the bitmap does not complete the step. RoomChat
    // inherits this and adds its own completion.
    if (record.Arg<0>() == WatchDog::TARGET_VISIBLE) SGS_TutorialStep_ShowAtWatchedNode(this);
}

void SGS_TutorialStep_RoomChat::TutorialStep_Start()
{
    // The bitmap's watch is set up first, and the chat handling after it does not depend on
    // whether the bitmap rows were usable.
    SGS_TutorialStep_BitmapShow::TutorialStep_Start();
    Hub* hub = Hub::GetInstance();
    if (!hub) return;
    // A user who has already chatted in a room passes unearned; the event is connected just for
    // the one who has not.
    if (hub->TutorialAppState_GetRoomChatCount() > 0)
        TutorialStep_Finish(FF_COMPLETED);
    else
        EVS_Connect(hub->UserRoomChat, hub, this, m_ActionHandler, &SGS_TutorialStep_RoomChat::TutorialStep_OnRoomChat);
}

void SGS_TutorialStep_RoomChat::TutorialStep_OnRoomChat(const EVS_RecordT<Hub::APPLET_TYPE>& record)
{
    if (record.Arg<0>() == m_AppletType) TutorialStep_Finish(FF_COMPLETED | FF_EARNED);
}

// ---- banner ----

void SGS_TutorialStep_Banner::TutorialStep_Start()
{
    // Reset on each start, so a step started again waits the full lead and does not reuse the old
    // time.
    m_LeadStart = kNever;
    SGS_TutorialStep::TutorialStep_Start();
    if (!TutorialStep_ShowMenu(m_AppletType)) return;
    SGS_TutorialMenu* menu = TutorialStep_GetMenu();
    // The offset is optional; without it the point is (0, 0) of the menu's scene.
    const auto* offset = FindNode<DAB_S32>(u"offset");
    const PIG_Point point{offset ? offset->S32_GetValue(0) : 0, offset ? offset->S32_GetValue(1) : 0};
    // Aimed now but not shown: Menu_Show waits for the heartbeat handler, which is not connected
    // if aiming fails.
    if (!menu || !menu->TutorialMenu_PointAtScenePoint(menu->Member_GetScene(), point)) return;
    // Called with 0 here and with 1 when the banner appears, so that the time spent waiting is not
    // taken from the banner's auto-complete delay.
    TutorialStep_ArmAutoComplete(0);
    if (Hub* hub = Hub::GetInstance())
        EVS_Connect(hub->TutorialHeartbeat, hub, this, m_HeartbeatHandler, &SGS_TutorialStep_Banner::TutorialStep_OnHeartbeat);
}

void SGS_TutorialStep_Banner::TutorialStep_OnHeartbeat(const EVS_RecordT<float>& record)
{
    SGS_TutorialMenu* menu = TutorialStep_GetMenu();
    // Stands before the lead is started, so heartbeats without a menu or scene do not count
    // towards the wait.
    if (!menu || !menu->Member_GetScene()) return;
    const float time = record.Arg<0>();
    // The first usable heartbeat sets the origin. With heartbeats at 10.0, 11.0 and 11.5 the
    // differences are 0, 1.0 and 1.5, and the banner shows at the third, the first to reach 1.35.
    if (m_LeadStart == kNever) m_LeadStart = time;
    if (time - m_LeadStart < kLead) return;
    // Disconnected before showing, so the banner is armed and shown once and not at each further
    // heartbeat.
    m_HeartbeatHandler.Handler_DisconnectAll();
    TutorialStep_ArmAutoComplete(1);
    menu->Menu_Show(0, 0, kKindFade);
}

// ---- room tab ----

void SGS_TutorialStep_ScenePlusButton::TutorialStepWatchTabButton()
{
    // This runs again at each change of the room tab. Dropping the old connection first avoids a
    // second one and leaves no handler behind if the new rows are unusable.
    m_ButtonTargetHandler.Handler_DisconnectAll();
    if (SGS_TutorialStep_WatchDataButton(this, Hub::TutorialAppState_IsRoomTabOff() ? u"button0" : u"button1"))
        KindConnectTarget(this, m_ButtonTargetHandler, &SGS_TutorialStep_ScenePlusButton::TutorialStep_OnButtonTarget);
}

void SGS_TutorialStep_ScenePlusButton::TutorialStep_Start()
{
    SGS_TutorialStep::TutorialStep_Start();
    TutorialStepWatchTabButton();
    // Stays connected next to the button handler, as the tab can change several times before the
    // plus button is used.
    if (Hub* hub = Hub::GetInstance())
        EVS_Connect(hub->MenuRoomTabOnOff, hub, this, m_ActionHandler, &SGS_TutorialStep_ScenePlusButton::TutorialStep_OnRoomTab);
}

void SGS_TutorialStep_ScenePlusButton::TutorialStep_OnButtonTarget(const EVS_RecordT<WatchDog::TARGET_STATE>& record)
{
    if (record.Arg<0>() == WatchDog::TARGET_VISIBLE)
        SGS_TutorialStep_ShowAtWatchedNode(this);
    else if (record.Arg<0>() == WatchDog::TARGET_ACTIVATED)
        TutorialStep_Finish(FF_COMPLETED | FF_EARNED);
}

void SGS_TutorialStep_ScenePlusButton::TutorialStep_OnRoomTab(const EVS_RecordT<int32_t>&)
{
    // The record's value is not used; the tab state is read afresh from the hub, so start and
    // change choose the child in the same way.
    TutorialStepWatchTabButton();
}

// ---- quick-pick galleries ----

namespace
{
// Only row 0 of "mgt" is asked about. A missing or empty child counts as not active, which makes
// the item step pass at its start.
int32_t KindGalleryIsActive(const SGS_TutorialStep* step)
{
    const auto* name = step->FindNode<DAB_String>(u"mgt");
    return name && name->Value_GetCount() > 0
               ? Hub::TutorialAppState_IsMiniGalleryType(MOS_StringTemp(name->String_GetValue(0)))
               : 0;
}
} // namespace

void SGS_TutorialStep_MiniGalleryActivate::TutorialStep_Start()
{
    // The inherited button watch runs beside the gallery event, so activating the watched button
    // earns the step through ButtonClick's handler.
    SGS_TutorialStep_ButtonClick::TutorialStep_Start();
    if (KindGalleryIsActive(this))
        TutorialStep_Finish(FF_COMPLETED);
    else if (Hub* hub = Hub::GetInstance())
        EVS_Connect(hub->MenuMiniGalleryActivated, hub, this, m_GalleryHandler,
                    &SGS_TutorialStep_MiniGalleryActivate::TutorialStep_OnGallery);
}

void SGS_TutorialStep_MiniGalleryActivate::TutorialStep_OnGallery(const EVS_RecordT<int32_t>&)
{
    if (!KindGalleryIsActive(this)) TutorialStep_Finish(FF_COMPLETED);
}

void SGS_TutorialStep_MiniGalleryItemSelect::TutorialStep_Start()
{
    SGS_TutorialStep_ButtonClick::TutorialStep_Start();
    Hub* hub = Hub::GetInstance();
    // Without an open gallery there is no item to choose, so the step passes unearned and connects
    // neither gallery event.
    if (!KindGalleryIsActive(this) || !hub)
    {
        TutorialStep_Finish(FF_COMPLETED);
        return;
    }
    EVS_Connect(hub->MenuMiniGalleryItemSelected, hub, this, m_ItemHandler,
                &SGS_TutorialStep_MiniGalleryItemSelect::TutorialStep_OnItem);
    EVS_Connect(hub->MenuMiniGalleryActivated, hub, this, m_GalleryHandler,
                &SGS_TutorialStep_MiniGalleryItemSelect::TutorialStep_OnGallery);
}

void SGS_TutorialStep_MiniGalleryItemSelect::TutorialStep_OnGallery(const EVS_RecordT<int32_t>&)
{
    // The gallery closed or changed to another type before an item was chosen, so the step passes
    // unearned rather than wait for a choice that can't come.
    if (!KindGalleryIsActive(this)) TutorialStep_Finish(FF_COMPLETED);
}

void SGS_TutorialStep_MiniGalleryItemSelect::TutorialStep_OnItem(const EVS_RecordT<int32_t>&)
{
    // The choice earns the step only while the named gallery is the active one; an item from
    // another gallery merely completes it.
    TutorialStep_Finish(KindGalleryIsActive(this) ? FF_COMPLETED | FF_EARNED : FF_COMPLETED);
}

// ---- windows closed ----

int32_t SGS_TutorialStep_MenuClosed::TutorialStep_AreMenusClosed() const
{
    const auto* menus = FindNode<DAB_String>(u"menu");
    // No list means nothing to wait for. Names other than "faceeditor" are skipped, so a list of
    // unknown windows counts as closed too.
    if (!menus) return 1;
    for (int32_t row = 0; row < menus->Value_GetCount(); ++row)
        if (MOS_StringTemp(menus->String_GetValue(row)).StringTemp_EqualsChars("faceeditor") && Hub::TutorialAppState_IsFaceEditorOpen())
            return 0;
    return 1;
}

void SGS_TutorialStep_MenuClosed::TutorialStep_Start()
{
    SGS_TutorialStep::TutorialStep_Start();
    // The same test serves the start and the event, so a step whose windows are already closed
    // connects nothing.
    if (TutorialStep_AreMenusClosed())
        TutorialStep_Finish(FF_COMPLETED);
    else if (Hub* hub = Hub::GetInstance())
        EVS_Connect(hub->MenuFaceEditorOnOff, hub, this, m_MenuHandler, &SGS_TutorialStep_MenuClosed::TutorialStep_OnFaceEditor);
}

void SGS_TutorialStep_MenuClosed::TutorialStep_OnFaceEditor(const EVS_RecordT<int32_t>&)
{
    if (!TutorialStep_AreMenusClosed()) return;
    // Dropped before finishing, so that later face editor reports no longer reach a step that is
    // done.
    m_MenuHandler.Handler_DisconnectAll();
    TutorialStep_Finish(FF_COMPLETED);
}

// ---- browser panels ----

int32_t SGS_TutorialStep_GetBrowserType(const MOS_StringTemp& name)
{
    // The position in this table is the browser type passed to the hub, so the order must follow
    // the hub's numbering: "musicbrowser" gives 2. If kBrowserTypes grows without a new name, the
    // last entry is null and would be compared.
    static const char* const names[Hub::kBrowserTypes] = {"loginbrowser", "welcomebrowser", "musicbrowser",
                                                          "quizbrowser", "maxibrowser"};
    for (int32_t type = 0; type < Hub::kBrowserTypes; ++type)
        if (name.StringTemp_EqualsChars(names[type])) return type;
    return -1;
}

int32_t SGS_TutorialStep_OpenBrowser::TutorialStep_IsBrowserOpen() const
{
    const auto* rows = FindNode<DAB_String>(u"browser");
    // Without names no browser can count as open, so the step waits; the closing step answers the
    // same case with 1 and passes.
    if (!rows || rows->Value_GetCount() == 0) return 0;
    // "any" is recognised in the first row only, and the rows after it are then not read.
    if (MOS_StringTemp(rows->String_GetValue(0)).StringTemp_EqualsChars("any"))
    {
        for (int32_t type = 0; type < Hub::kBrowserTypes; ++type)
            if (!Hub::TutorialAppState_IsBrowserClosed(type)) return 1;
        return 0;
    }
    for (int32_t row = 0; row < rows->Value_GetCount(); ++row)
    {
        const int32_t type = SGS_TutorialStep_GetBrowserType(MOS_StringTemp(rows->String_GetValue(row)));
        // An unknown name gives -1 and must not reach the hub as a type. With the rows "other" and
        // "quizbrowser" the first is skipped and the second asks about type 3.
        if (type >= 0 && !Hub::TutorialAppState_IsBrowserClosed(type)) return 1;
    }
    return 0;
}

void SGS_TutorialStep_OpenBrowser::TutorialStep_Start()
{
    SGS_TutorialStep::TutorialStep_Start();
    if (TutorialStep_IsBrowserOpen())
        TutorialStep_Finish(FF_COMPLETED);
    else if (Hub* hub = Hub::GetInstance())
        EVS_Connect(hub->MenuBrowserOnOff, hub, this, m_ActionHandler, &SGS_TutorialStep_OpenBrowser::TutorialStep_OnBrowser);
    if (SGS_TutorialStep_WatchDataButton(this, u"button"))
        KindConnectTarget(this, m_ButtonTargetHandler, &SGS_TutorialStep_OpenBrowser::TutorialStep_OnButtonTarget);
}

void SGS_TutorialStep_OpenBrowser::TutorialStep_OnButtonTarget(const EVS_RecordT<WatchDog::TARGET_STATE>& record)
{
    // The button just guides the user: pressing it does not finish the step, the opened browser
    // does.
    if (record.Arg<0>() == WatchDog::TARGET_VISIBLE) SGS_TutorialStep_ShowAtWatchedNode(this);
}

void SGS_TutorialStep_OpenBrowser::TutorialStep_OnBrowser(const EVS_RecordT<int32_t, int32_t>&)
{
    // The record is not read; the state is asked afresh. A report that leaves the wanted browsers
    // closed keeps the step connected and waiting.
    if (!TutorialStep_IsBrowserOpen()) return;
    m_ActionHandler.Handler_DisconnectAll();
    TutorialStep_Finish(FF_COMPLETED);
}

int32_t SGS_TutorialStep_CloseBrowser::TutorialStep_IsBrowserClosed() const
{
    const auto* rows = FindNode<DAB_String>(u"browser");
    // With nothing named there is nothing to close, so the step passes as soon as it starts.
    if (!rows || rows->Value_GetCount() == 0) return 1;
    // With "all" in the first row, one browser still open is enough to keep the step waiting.
    if (MOS_StringTemp(rows->String_GetValue(0)).StringTemp_EqualsChars("all"))
    {
        for (int32_t type = 0; type < Hub::kBrowserTypes; ++type)
            if (!Hub::TutorialAppState_IsBrowserClosed(type)) return 0;
        return 1;
    }
    for (int32_t row = 0; row < rows->Value_GetCount(); ++row)
    {
        const int32_t type = SGS_TutorialStep_GetBrowserType(MOS_StringTemp(rows->String_GetValue(row)));
        if (type >= 0 && Hub::TutorialAppState_IsBrowserClosed(type)) return 1;
    }
    return 0;
}

void SGS_TutorialStep_CloseBrowser::TutorialStep_Start()
{
    SGS_TutorialStep::TutorialStep_Start();
    if (TutorialStep_IsBrowserClosed())
        TutorialStep_Finish(FF_COMPLETED);
    else if (Hub* hub = Hub::GetInstance())
        EVS_Connect(hub->MenuBrowserOnOff, hub, this, m_ActionHandler, &SGS_TutorialStep_CloseBrowser::TutorialStep_OnBrowser);
    if (SGS_TutorialStep_WatchDataButton(this, u"button"))
        KindConnectTarget(this, m_ButtonTargetHandler, &SGS_TutorialStep_CloseBrowser::TutorialStep_OnButtonTarget);
}

void SGS_TutorialStep_CloseBrowser::TutorialStep_OnButtonTarget(const EVS_RecordT<WatchDog::TARGET_STATE>& record)
{
    // As for opening, the button only places the menu; completion comes from the browser report.
    if (record.Arg<0>() == WatchDog::TARGET_VISIBLE) SGS_TutorialStep_ShowAtWatchedNode(this);
}

void SGS_TutorialStep_CloseBrowser::TutorialStep_OnBrowser(const EVS_RecordT<int32_t, int32_t>&)
{
    if (!TutorialStep_IsBrowserClosed()) return;
    // The handler goes before the finish, so further browser reports do not complete the step a
    // second time.
    m_ActionHandler.Handler_DisconnectAll();
    TutorialStep_Finish(FF_COMPLETED);
}
