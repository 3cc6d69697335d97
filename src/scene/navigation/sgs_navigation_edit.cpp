/*
 * Turns pointer, key and button input in a room's edit mode into selecting, moving, grouping and
 * undoing of placed items. NavigationEdit_Start makes the controls and connects two timers;
 * NavigationEdit_SwitchEditMode adds or removes the handlers needed while editing. A pointer event
 * is classified, changes the shared VisualSet and sets the gizmo mode, and the set's own events
 * refresh the item information and widen a selection to its group. Moves wait in a queue that the
 * quarter-second timer sends to the room. Calls that run handlers may destroy this object, so many
 * methods hold a reference to themselves and stop once it is empty.
 */
#include "scene/navigation/sgs_navigation_edit.h"

#include "asset/kinds/sga_visual.h"
#include "data/dab_value.h"
#include "platform/os_input_message.h"
#include "platform/os_windows.h"
#include "scene/ady_body.h"
#include "scene/avatar/sgs_user.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/avatar/sgs_visual_data.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/navigation/sgs_navigation_edit_controls.h"
#include "scene/sgs_grid.h"
#include "scene/sgs_presence_view.h"
#include "scene/sgs_room_editing.h"
#include "scene/sgs_room_session.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_events.h"
#include "scene/sgs_scene_host.h"
#include "scene/sgs_scene_services.h"
#include "window/aio_input.h"

#include <algorithm>
#include <string>

RTTI_DEFINE_CLASS(SGS_NavigationEdit, "SGS_NavigationEdit", SGS_Logic)

namespace
{
constexpr const char* kSelectItemMethod = "SGS_NavigationEdit::NavigationEdit_SelectItem";
constexpr const char* kPickItemMethod = "SGS_NavigationEdit::NavigationEdit_PickItem";
constexpr const char* kEditItemMethod = "SGS_NavigationEdit::NavigationEdit_EditItem";

enum : int32_t
{
    // Windows virtual-key codes of the arrow keys. NavigationEdit_HandleKey compares them with the
    // character of a key-down message, next to capital letters such as 'G', which are their own
    // key codes.
    kKeyLeft = 0x25,
    kKeyUp = 0x26,
    kKeyRight = 0x27,
    kKeyDown = 0x28,
};

void NavEditWarn(const char* method, const std::u16string& text)
{
    SGS_NavigationEdit::GetStaticClass()->Class_Log(
        RTTI_Class::LOG_WARN, method, MOS_StringTemp(text.data(), static_cast<int32_t>(text.size())));
}

int32_t NavEditItemIdOf(SGS_Visual* visual)
{
    // Gives -1 for a null visual, for one without a data node and for a data node of another
    // class.
    auto* data = visual ? dynamic_cast<SGS_VisualData*>(visual->Visual_GetDataNode()) : nullptr;
    return data ? data->VisualData_GetId() : -1;
}

DAB_S32* NavEditOption(const char16_t* name)
{
    DAB_Node* options = SGS_SceneHost::SceneHost_Options();
    DAB_Node* child = options ? options->Node_GetChild(MOS_StringTemp(name), 0) : nullptr;
    // A child of another value type counts as missing, which makes the static_cast valid. Callers
    // read a null as switched off and write nothing to it.
    return RTTI_IsKindOf(child, DAB_S32::GetStaticClass()) ? static_cast<DAB_S32*>(child) : nullptr;
}

// Row 0 of the option set to the value, the row made when the option has none.
void NavEditSetOption(DAB_S32* option, int32_t value)
{
    if (option->Value_GetCount() < 1) option->Value_SetCount(1);
    option->S32_SetValue(value, 0);
}

// The root of the visual's graph.
SGS_Visual* NavEditRootOf(SGS_Visual* visual)
{
    // A visual whose graph has no root stands for itself, and null stays null, so callers need to
    // test just the result.
    SGS_VisualGraph* root = visual ? visual->Visual_GetGraph()->VisualGraph_GetRoot(0) : nullptr;
    return root ? root->VisualGraph_GetOwner() : visual;
}

bool NavEditIsRole15(int32_t role)
{
    // The unknown role, -1 from NavigationEdit_GetOwnRole, fails this test, so a user without
    // presence data gets none of the rights that hang on it.
    return role == 1 || role == 5;
}

// The group's own visuals but skip (which may be null), and the ids of its inner groups.
template <class Group>
void NavEditSplitGroup(const Group& group, const SGS_Visual* skip, std::vector<SGS_Visual*>& visuals,
                       std::vector<int32_t>& inner)
{
    for (const auto& member : group.members)
    {
        // Kind 0 is a visual and the other kind a nested group. Visuals that have gone since they
        // were grouped are skipped. Callers work on the two lists, so they need not touch the
        // group again while selecting runs handlers.
        if (member->kind == 0)
        {
            if (SGS_Visual* other = member->visual.Get(); other && other != skip) visuals.push_back(other);
        }
        else
            inner.push_back(member->groupId);
    }
}
} // namespace

// The set is given this object's undo history, the same one that grouping and ungrouping write
// their steps to.
SGS_NavigationEdit::SGS_NavigationEdit() : m_VisualSet(std::make_unique<VisualSet>(this, &m_UndoHistory))
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_NavigationEdit::~SGS_NavigationEdit()
{
    // Moves already shown must still reach the server.
    m_NextSendTime = -kNever;
    // Has to run while the scene and room can still be reached through this object; the negative
    // time set above makes the queue due at once.
    NavigationEdit_SendPendingMoves();
    // Comes before the set is freed, because several of these handlers listen to events that
    // belong to the set.
    for (auto& handler : m_Handlers) handler.Handler_DisconnectAll();
    m_Groups.clear();
    m_UndoHistory.records.clear();
    m_VisualSet.reset();
    // The member is a reference and does not delete what it points to, so the controls made in
    // NavigationEdit_Start are deleted by hand.
    delete m_Controls.Get();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// ---- context ----

DAB_Node* SGS_NavigationEdit::NavigationEdit_GetRoomNode() const
{
    SGS_Scene* scene = Member_GetScene();
    return scene ? scene->Scene_GetRoomController() : nullptr;
}

SGS_RoomSession* SGS_NavigationEdit::NavigationEdit_GetRoomSession() const
{
    return SGS_RoomSession::RoomSession_Of(NavigationEdit_GetRoomNode());
}

SGS_NavigationEditControlsBase* SGS_NavigationEdit::NavigationEdit_GetControls() const
{
    return m_Controls.Get();
}

SGS_Visual* SGS_NavigationEdit::NavigationEdit_GetGizmoPart(int32_t i) const
{
    return i >= 0 && i < kGizmoParts ? m_GizmoParts[i].Get() : nullptr;
}

int32_t SGS_NavigationEdit::NavigationEdit_GetOwnRole()
{
    // Looked up anew on each call, so a role change takes effect at the next check. Without a view
    // or an own user the answer is -1.
    SGS_PresenceView* view = SGS_PresenceView::Role_Get();
    if (SGS_UserData* own = view ? view->PresenceView_GetOwnUser() : nullptr) return own->UserData_GetRole();
    return -1;
}

int32_t SGS_NavigationEdit::NavigationEdit_IsSnapToGrid()
{
    const DAB_S32* option = NavEditOption(u"snaptogrid");
    return option && option->S32_GetValue(0) ? 1 : 0;
}

int32_t SGS_NavigationEdit::NavigationEdit_IsSnapToItem()
{
    const DAB_S32* option = NavEditOption(u"snaptoitem");
    return option && option->S32_GetValue(0) ? 1 : 0;
}

void SGS_NavigationEdit::NavigationEdit_FlipSnapOption(const char16_t* name, const char16_t* other)
{
    DAB_S32* option = NavEditOption(name);
    if (!option) return;
    // Switching one option on switches the other off, so the pair is not left on together;
    // switching it off leaves the other alone. With grid off and item on, flipping grid gives grid
    // on and item off, and flipping it again gives both off. A null other name skips the second
    // part.
    const int32_t on = option->S32_GetValue(0) ? 0 : 1;
    NavEditSetOption(option, on);
    if (!on || !other) return;
    if (DAB_S32* second = NavEditOption(other)) NavEditSetOption(second, 0);
}

// ---- the room applet's calls ----

void SGS_NavigationEdit::NavigationEdit_Start(DAB_Node* mainMenu)
{
    m_MainMenu.Reference_Assign(mainMenu);
    Member_StartSimulation();
    // A second start keeps the controls that exist. The room editing role may supply its own kind;
    // without that role, or when it returns null, the plain base controls stand in, so the call
    // below has an object to work on.
    if (!m_Controls.Get())
    {
        SGS_RoomEditing* editing = SGS_RoomEditing::Role_Get();
        SGS_NavigationEditControlsBase* controls = editing ? editing->RoomEditing_MakeEditControls(this) : nullptr;
        if (!controls) controls = new SGS_NavigationEditControlsBase(this);
        m_Controls.Reference_Assign(controls);
    }
    m_Controls.Get()->NavigationEditControls_OnEditModeChanged(0);
    m_HitKind = HK_NONE_YET;
    SGS_Scene* scene = Member_GetScene();
    if (!scene) return;
    m_Grid.Reference_Assign(scene->Scene_GetGrid());
    // These two connections are not among those dropped on leaving edit mode: modifier keys are
    // still polled, and queued moves still go out.
    EVS_Connect(scene->SceneCallsPerSimulation, scene, this, m_Handlers[H_SIMULATION],
                &SGS_NavigationEdit::OnSimulationImplementation);
    EVS_Connect(scene->SceneCallsPerSecond4, scene, this, m_Handlers[H_QUARTER_SECOND],
                &SGS_NavigationEdit::OnQuarterSecondImplementation);
    // Group ids start at 1 because 0 means "in no group" in NavigationEdit_GetGroupIdOf and "no
    // parent" in a group's parentId.
    m_NextGroupId = 1;
}

void SGS_NavigationEdit::NavigationEdit_SwitchEditMode()
{
    SGS_Scene* scene = Member_GetScene();
    SGS_RoomSession* room = NavigationEdit_GetRoomSession();
    if (!scene || !room) return;
    // The state before the switch: 1 here means that this call leaves edit mode.
    const int32_t on = (scene->Scene_GetFlags() & SGS_Scene::FLAG_EDIT_MODE) ? 1 : 0;
    // Leaving needs no permission: a user who lost it must not stay in edit mode.
    if (!on && !room->RoomSession_HasEditPermission()) return;
    RTTI_Reference<SGS_NavigationEdit> alive(this);
    if (on)
    {
        // The handlers go first, so clearing the set no longer reaches
        // OnPickedVisualChangedImplementation. That is why the item actions are cleared directly a
        // few lines below. The gizmo is hidden while the picked visual is still known.
        NavigationEdit_DisconnectEditHandlers();
        NavigationEdit_SetGizmoMode(GIZMO_HIDDEN);
        m_VisualSet->VisualSet_Clear();
        if (!alive.Get()) return;
        if (SGS_NavigationEditControlsBase* controls = m_Controls.Get())
            controls->NavigationEditControls_ClearItemActions();
    }
    else
    {
        // The gizmo parts are built before the pointer handlers are connected, so the first hit
        // can already be compared with them.
        NavigationEdit_BuildGizmo();
        NavigationEdit_ConnectEditHandlers();
    }
    if (SGS_NavigationEditControlsBase* controls = m_Controls.Get())
        controls->NavigationEditControls_OnEditModeChanged(on ? 0 : 1);
    scene->Scene_SetEditMode(on ? 0 : 1);
    NavigationEdit_PlaceSigns();
    // Moves already shown go out now rather than at the next tick, which may never come.
    if (on)
    {
        m_NextSendTime = -kNever;
        NavigationEdit_SendPendingMoves();
    }
}

void SGS_NavigationEdit::NavigationEdit_ConnectEditHandlers()
{
    // Each handler index connected here must also be listed in
    // NavigationEdit_DisconnectEditHandlers, or it would go on reacting after edit mode ends.
    SGS_Scene* scene = Member_GetScene();
    if (!scene) return;
    EVS_Connect(scene->MouseDragged, scene, this, m_Handlers[H_MOUSE_DRAGGED],
                &SGS_NavigationEdit::OnMouseDraggedImplementation);
    EVS_Connect(scene->GesturePan, scene, this, m_Handlers[H_GESTURE_PAN],
                &SGS_NavigationEdit::OnGesturePanImplementation);
    EVS_Connect(scene->MemberPicked, scene, this, m_Handlers[H_MEMBER_PICKED],
                &SGS_NavigationEdit::OnMemberPickedImplementation);
    EVS_Connect(scene->MemberSelected, scene, this, m_Handlers[H_MEMBER_SELECTED],
                &SGS_NavigationEdit::OnMemberSelectedImplementation);
    EVS_Connect(scene->MemberDragged, scene, this, m_Handlers[H_MEMBER_DRAGGED],
                &SGS_NavigationEdit::OnMemberDraggedImplementation);
    EVS_Connect(scene->UserInputKeyboard, scene, this, m_Handlers[H_KEYBOARD],
                &SGS_NavigationEdit::OnUserInputKeyboardImplementation);
    VisualSet* set = m_VisualSet.get();
    EVS_Connect(set->PickedVisualChanged, set, this, m_Handlers[H_PICKED_VISUAL],
                &SGS_NavigationEdit::OnPickedVisualChangedImplementation);
    EVS_Connect(set->InsertGroup, set, this, m_Handlers[H_INSERT_GROUP],
                &SGS_NavigationEdit::OnInsertGroupImplementation);
    EVS_Connect(set->RemoveGroup, set, this, m_Handlers[H_REMOVE_GROUP],
                &SGS_NavigationEdit::OnRemoveGroupImplementation);
    EVS_Connect(set->CreateGroup, set, this, m_Handlers[H_CREATE_GROUP],
                &SGS_NavigationEdit::OnCreateGroupImplementation);
    EVS_Connect(set->DeleteGroup, set, this, m_Handlers[H_DELETE_GROUP],
                &SGS_NavigationEdit::OnDeleteGroupImplementation);
    // The grid was taken from the scene in NavigationEdit_Start; without one the signs are placed
    // on a mode switch but not on height changes.
    if (SGS_Grid* grid = m_Grid.Get())
        EVS_Connect(grid->GridHeightFieldChanged, grid, this, m_Handlers[H_GRID_HEIGHT],
                    &SGS_NavigationEdit::OnGridHeightFieldChangedImplementation);
}

void SGS_NavigationEdit::NavigationEdit_DisconnectEditHandlers()
{
    // Holds the edit-mode handlers alone. The simulation and quarter-second timers stay connected,
    // and so do the item asset and item information handlers, which are managed where they are
    // used.
    for (int32_t h :
         {H_MOUSE_DRAGGED, H_GESTURE_PAN, H_MEMBER_PICKED, H_MEMBER_SELECTED, H_MEMBER_DRAGGED, H_KEYBOARD,
          H_PICKED_VISUAL, H_INSERT_GROUP, H_REMOVE_GROUP, H_CREATE_GROUP, H_DELETE_GROUP, H_GRID_HEIGHT})
        m_Handlers[h].Handler_DisconnectAll();
}

// ---- hits ----

int32_t SGS_NavigationEdit::NavigationEdit_ClassifyHit(SGS_Member* member)
{
    // Sorts a hit from the cheap tests to the costly ones: nothing, the scene window, items that
    // may not be edited, gizmo parts, and last floors and items. Gizmo parts and items also need a
    // ray hit, which supplies m_HitPoint; when the ray misses, the answer is HK_NOTHING.
    if (!member) return HK_NOTHING;
    const SGS_SceneServices& services = SGS_GetSceneServices();
    if (services.sceneWindowClass && RTTI_IsKindOf(member, services.sceneWindowClass)) return HK_WINDOW;
    if (!RTTI_IsKindOf(member, SGS_Visual::GetStaticClass())) return HK_NOTHING;
    auto* visual = static_cast<SGS_Visual*>(member);
    // Reset before the remaining tests, so a hit on an item does not keep the handle of an earlier
    // gizmo hit.
    m_GizmoHandle = -1;
    if (!NavigationEdit_IsEditable(visual)) return HK_NOT_EDITABLE;
    // While such a drag is active, just the picked visual counts as editable; a hit on one of its
    // attachments is traced to the root visual first.
    if (m_PutDragActive)
    {
        SGS_Visual* target =
            visual->Visual_GetKind() == SGS_Visual::VK_ATTACHMENT ? NavEditRootOf(visual) : visual;
        if (target != NavigationEdit_GetPickedVisual()) return HK_NOT_EDITABLE;
    }
    SGS_Scene* scene = Member_GetScene();
    if (!scene) return HK_NOTHING;
    MAT_Vector2 pointer;
    scene->Scene_GetPick().ScenePick_GetMousePosition(pointer, 0);
    const GEO_Ray ray = scene->Scene_ScreenToWorldRay(pointer, 0);
    SGS_Visual::PickHit hit;
    for (int32_t i = 0; i < kGizmoParts; ++i)
    {
        if (m_GizmoParts[i].Get() != visual) continue;
        if (!visual->Visual_PickRay(ray, hit, nullptr, MOS_StringTemp(u""))) return HK_NOTHING;
        m_HitPoint = hit.point;
        // Parts 0 to 5 and 6 to 11 share handle numbers: part 2 and part 8 both give handle 2.
        // Parts 12 and 13 give handles 6 and 7 and are reported as the ring.
        m_GizmoHandle = i > 5 ? i - 6 : i;
        return i == 12 || i == 13 ? HK_RING : HK_GIZMO;
    }
    if (!visual->Visual_PickRay(ray, hit, nullptr, MOS_StringTemp(u""))) return HK_NOTHING;
    m_HitPoint = hit.point;
    return visual->Visual_GetKind() == SGS_Visual::VK_FLOOR ? HK_FLOOR : HK_ITEM;
}

int32_t SGS_NavigationEdit::NavigationEdit_IsEditable(SGS_Member* member)
{
    // Checks run from general to particular: edit mode, kind of visual, the room's permission for
    // the item, and the user's role for decorations. One refusal is enough.
    if (!RTTI_IsKindOf(member, SGS_Visual::GetStaticClass())) return 0;
    auto* visual = static_cast<SGS_Visual*>(member);
    SGS_Scene* scene = visual->Member_GetScene();
    if (!scene || !(scene->Scene_GetFlags() & SGS_Scene::FLAG_EDIT_MODE)) return 0;
    const int32_t kind = visual->Visual_GetKind();
    if (kind == SGS_Visual::VK_VIEWER_DUMMY) return 1;
    SGS_Visual* standing = visual;
    if (kind == SGS_Visual::VK_AVATAR || kind == SGS_Visual::VK_ATTACHMENT)
    {
        // Avatars and attachments are judged by the visual at the root of their graph, and pass
        // only if that one's object is an NPC. From here on, permission and decoration are checked
        // on the root and not on the part that was hit.
        standing = NavEditRootOf(visual);
        SGS_VisualItem* item = standing ? standing->Visual_GetObjectData() : nullptr;
        if (!item || !EMB_IsNpcObject(item)) return 0;
    }
    else if (RTTI_IsKindOf(visual, SGS_User::GetStaticClass()))
        return 0;
    // The room is asked only about visuals with item data. A visual without it skips this test and
    // still faces the decoration test below.
    if (standing->Visual_GetDataNode())
    {
        SGS_RoomSession* room = SGS_RoomSession::RoomSession_Of(scene->Scene_GetRoomController());
        if (!room || !room->RoomSession_CanMoveItem(NavEditItemIdOf(standing))) return 0;
    }
    SGS_VisualItem* item = standing->Visual_GetObjectData();
    // Decorations need role 1 or 5 on top of the room's permission to move the item.
    if (item && item->VisualItem_IsDecoration() && !NavEditIsRole15(NavigationEdit_GetOwnRole())) return 0;
    return 1;
}

void SGS_NavigationEdit::NavigationEdit_HandlePointer(SGS_Member* member, int32_t extra, int32_t pressed)
{
    // The set's calls below fire events whose handlers may destroy this object or the target, so
    // both are held by references and tested after such calls.
    RTTI_Reference<SGS_NavigationEdit> alive(this);
    m_HitKind = NavigationEdit_ClassifyHit(member);
    SGS_Scene* scene = Member_GetScene();
    const bool control = (m_EditFlags & EF_CONTROL) != 0;
    // A press with Control held on a floor or item gets a drag threshold of 4, and other hits get
    // 0. Set on each pointer event, so the larger value does not linger after the Control press.
    if (scene)
        scene->Scene_GetPick().m_DragThreshold =
            (m_HitKind == HK_FLOOR || m_HitKind == HK_ITEM) && pressed && control ? 4.0f : 0.0f;
    if (!RTTI_IsKindOf(member, SGS_Visual::GetStaticClass())) return;
    auto* visual = static_cast<SGS_Visual*>(member);
    // An attachment is never selected itself; the root visual that carries it is handled in its
    // place.
    SGS_Visual* target =
        visual->Visual_GetKind() == SGS_Visual::VK_ATTACHMENT ? NavEditRootOf(visual) : visual;
    RTTI_Reference<SGS_Visual> targetAlive(target);
    NavigationEdit_ArmDrag(target, pressed);
    VisualSet& set = *m_VisualSet;
    // A right-button event arrives with extra set to 2, so it behaves as if the box gizmo were on:
    // a floor is not selected, and an item gets gizmo mode 4.
    const bool boxOrExtra = (m_EditFlags & EF_BOX_GIZMO) || extra;
    switch (m_HitKind)
    {
    case HK_NOT_EDITABLE:
        // Only a release without Control clears the selection. A press, or a Control click that
        // misses an editable item, leaves a multiple selection as it was.
        if (!pressed && !control)
        {
            set.VisualSet_Clear();
            if (!alive.Get()) return;
            NavigationEdit_SetGizmoMode(GIZMO_HIDDEN);
        }
        break;
    case HK_FLOOR:
        // Floors are handled on release alone, so pressing on one to begin a drag does not change
        // the selection.
        if (pressed) break;
        set.VisualSet_ReleaseFloors();
        if (!alive.Get() || !targetAlive.Get()) return;
        if (boxOrExtra)
        {
            set.VisualSet_SetColorMode(CM_NONE);
            NavigationEdit_SetGizmoMode(GIZMO_HIDDEN);
        }
        else if (!control)
        {
            SGS_Grid* grid = m_Grid.Get();
            // The default floor and the grid's current floor count as empty ground: clicking them
            // clears the selection. Another floor is selected like an item.
            if (grid && (grid->Grid_IsDefaultFloorAsset(target) || grid->Grid_GetCurrentFloor() == target))
            {
                set.VisualSet_Clear();
                if (!alive.Get()) return;
                NavigationEdit_SetGizmoMode(GIZMO_HIDDEN);
            }
            else
            {
                set.VisualSet_Select(target, 1);
                if (!alive.Get()) return;
                set.VisualSet_SetColorMode(CM_SELECTED);
                NavigationEdit_SetGizmoMode(5);
            }
        }
        break;
    case HK_ITEM:
    {
        set.VisualSet_ReleaseFloors();
        if (!alive.Get() || !targetAlive.Get()) return;
        // Read before anything is selected, because the choices below depend on the state before
        // this event.
        const bool selected = set.VisualSet_IsSelected(target) != 0;
        int32_t exclusive = 0;
        // Without Control, a click on an unselected item replaces the selection, while one on a
        // selected item keeps the rest. With A and B selected, clicking B keeps both, and clicking
        // C leaves only C.
        if (!pressed && !control)
            exclusive = selected ? 0 : 1;
        else if (!pressed)
        {
            // A Control release toggles: a selected item is taken out, an unselected one is added
            // by the non-exclusive select below. With the box gizmo or the right button, a
            // selected item stays in.
            if (set.VisualSet_GetColorMode() != CM_NONE && selected && !boxOrExtra)
            {
                set.VisualSet_Deselect(target);
                if (!alive.Get()) return;
                NavigationEdit_SetGizmoMode(GIZMO_HIDDEN);
                break;
            }
            exclusive = 0;
        }
        else if (control)
        {
            // A Control press does not add an unselected item; that waits for the release.
            // Otherwise the press would add it and the release would take it straight out again.
            if (!selected) break;
            exclusive = 0;
        }
        else
            exclusive = selected ? 0 : 1;
        set.VisualSet_Select(target, exclusive);
        if (!alive.Get()) return;
        set.VisualSet_SetColorMode(CM_SELECTED);
        // Mode 4 shows gizmo parts 0 to 11, and mode 5 shows parts 12 and 13.
        NavigationEdit_SetGizmoMode(boxOrExtra ? 4 : 5);
        break;
    }
    default:
        break;
    }
    if (!alive.Get()) return;
    if (SGS_NavigationEditControlsBase* controls = m_Controls.Get())
        controls->NavigationEditControls_UpdateGroupButton();
}

void SGS_NavigationEdit::NavigationEdit_ArmDrag(SGS_Visual* target, int32_t pressed)
{
    const AIO_Input* input = AIO_Input::GetStatic();
    const bool keyboard = input && (input->Input_GetDeviceFlags() & AIO_Input::DEVICE_KEYBOARD);
    // A press on a gizmo part is a press on the picked item it belongs to.
    for (const auto& part : m_GizmoParts)
        if (target && part.Get() == target) target = NavigationEdit_GetPickedVisual();
    // With a keyboard present, a press arms dragging only on an item that is already selected and
    // coloured, so the first press on a new item does not move it. Without a keyboard, and on
    // release, dragging is armed regardless.
    if (pressed && keyboard)
    {
        if (m_VisualSet->VisualSet_IsSelected(target) && m_VisualSet->VisualSet_GetColorMode() != CM_NONE)
            m_EditFlags |= EF_DRAG_ARMED;
        else
            m_EditFlags &= ~uint32_t(EF_DRAG_ARMED);
    }
    else
        m_EditFlags |= EF_DRAG_ARMED;
}

void SGS_NavigationEdit::OnMemberPickedImplementation(
    const EVS_RecordT<SGS_Member*, SGS_Member::STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record)
{
    // The picked event counts as the press and the selected event as the release; this last
    // argument is the sole difference between the two paths.
    NavigationEdit_HandlePick(record.Arg<0>(), record.Arg<1>(), record.Arg<2>(), 1);
}

void SGS_NavigationEdit::OnMemberSelectedImplementation(
    const EVS_RecordT<SGS_Member*, SGS_Member::STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record)
{
    NavigationEdit_HandlePick(record.Arg<0>(), record.Arg<1>(), record.Arg<2>(), 0);
}

void SGS_NavigationEdit::NavigationEdit_HandlePick(SGS_Member* member, int32_t transition, int32_t button,
                                                   int32_t pressed)
{
    // Other transitions are ignored, so the end of a pick does not run the selection logic again.
    if (transition != SGS_Member::ST_ENTERED && transition != SGS_Member::ST_REPEATED) return;
    RTTI_Reference<SGS_NavigationEdit> alive(this);
    // The box gizmo sends each button down the same path as the right button. Without it, buttons
    // other than left and right change nothing, but the gizmo is still placed afterwards.
    if ((m_EditFlags & EF_BOX_GIZMO) || button == SGS_ScenePick::BT_RIGHT)
        NavigationEdit_HandlePointer(member, 2, pressed);
    else if (button == SGS_ScenePick::BT_LEFT)
        NavigationEdit_HandlePointer(member, 0, pressed);
    if (alive.Get()) NavigationEdit_PlaceGizmo();
}

void SGS_NavigationEdit::OnMemberDraggedImplementation(
    const EVS_RecordT<SGS_Member*, SGS_Member::STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record)
{
    NavigationEdit_DragSelection(record.Arg<0>(), record.Arg<1>(), record.Arg<2>());
}

void SGS_NavigationEdit::OnMouseDraggedImplementation(
    const EVS_RecordT<SGS_ScenePick::BUTTON_TYPE, SGS_Member::STATE_TRANSITION, MAT_Vector2, MAT_Vector2,
                      MAT_Vector2>&)
{
}

// ---- keys ----

void SGS_NavigationEdit::NavigationEdit_PollModifierKeys()
{
    OS_Windows* os = OS_GetInstance();
    if (!os) return;
    SGS_NavigationEditControlsBase* controls = m_Controls.Get();
    const bool control = os->OS_IsAnyControlDown() != 0;
    // Runs on each simulation call, so flag and button are touched only when the key state differs
    // from the stored one.
    if (control != ((m_EditFlags & EF_CONTROL) != 0))
    {
        m_EditFlags = control ? (m_EditFlags | EF_CONTROL) : (m_EditFlags & ~uint32_t(EF_CONTROL));
        if (controls)
            controls->NavigationEditControls_SetButtonState(
                SGS_NavigationEditControlsBase::CONTROL_CONTROL_KEY,
                control ? SGS_NavigationEditControlsBase::STATE_PRESSED
                        : SGS_NavigationEditControlsBase::STATE_RELEASED);
    }
    const bool alt = os->OS_IsAltDown(1, 0) != 0;
    // Returning when nothing changed matters here: the toggle at the end would otherwise flip the
    // gizmo on each simulation call.
    if (alt == ((m_EditFlags & EF_ALT) != 0)) return;
    m_EditFlags = alt ? (m_EditFlags | EF_ALT) : (m_EditFlags & ~uint32_t(EF_ALT));
    if (controls)
        controls->NavigationEditControls_SetButtonState(SGS_NavigationEditControlsBase::CONTROL_ALT_KEY,
                                                        alt ? SGS_NavigationEditControlsBase::STATE_PRESSED
                                                            : SGS_NavigationEditControlsBase::STATE_RELEASED);
    // Runs on both edges of Alt, so holding the key swaps the gizmo for that time. If the box
    // gizmo was already on, holding Alt turns it off and letting go brings it back.
    NavigationEdit_ToggleBoxGizmo();
}

void SGS_NavigationEdit::NavigationEdit_HandleKey(const OS_InputMessage* message)
{
    if (!message || message->m_Type != OS_InputMessage::MT_KEYDOWN) return;
    const bool control = (m_EditFlags & EF_CONTROL) != 0;
    switch (message->m_Character)
    {
    case kKeyLeft:
        NavigationEdit_NudgeSelection(-1.0f, 0.0f, 0.0f);
        break;
    case kKeyRight:
        NavigationEdit_NudgeSelection(1.0f, 0.0f, 0.0f);
        break;
    case kKeyUp:
        // Control turns the up and down arrows from the second axis to the third: Up alone nudges
        // by (0, 1, 0), with Control by (0, 0, 1). Left and right ignore Control.
        if (control)
            NavigationEdit_NudgeSelection(0.0f, 0.0f, 1.0f);
        else
            NavigationEdit_NudgeSelection(0.0f, 1.0f, 0.0f);
        break;
    case kKeyDown:
        if (control)
            NavigationEdit_NudgeSelection(0.0f, 0.0f, -1.0f);
        else
            NavigationEdit_NudgeSelection(0.0f, -1.0f, 0.0f);
        break;
    case 'G':
    case 'M':
        if (!control) break;
        // Flips just the option that belongs to the key, whereas NavigationEdit_FlipSnapOption can
        // also switch off its partner. The buttons are refreshed even if the option does not
        // exist.
        if (DAB_S32* option = NavEditOption(message->m_Character == 'G' ? u"snaptogrid" : u"snaptoitem"))
            NavEditSetOption(option, option->S32_GetValue(0) ? 0 : 1);
        if (SGS_NavigationEditControlsBase* controls = m_Controls.Get())
            controls->NavigationEditControls_UpdateSnapButtons();
        break;
    case 'Y':
        if (control) NavigationEdit_UndoRedo(1);
        break;
    case 'Z':
        if (control) NavigationEdit_UndoRedo(0);
        break;
    default:
        break;
    }
}

void SGS_NavigationEdit::OnUserInputKeyboardImplementation(const EVS_RecordT<const OS_InputMessage*>& record)
{
    NavigationEdit_HandleKey(record.Arg<0>());
}

void SGS_NavigationEdit::OnSimulationImplementation(const EVS_RecordT<>&)
{
    NavigationEdit_PollModifierKeys();
}

void SGS_NavigationEdit::OnQuarterSecondImplementation(const EVS_RecordT<>&)
{
    NavigationEdit_SendPendingMoves();
}

void SGS_NavigationEdit::OnGridHeightFieldChangedImplementation(const EVS_RecordT<>&)
{
    NavigationEdit_PlaceSigns();
}

// ---- item information ----

SGS_VisualItem* SGS_NavigationEdit::NavigationEdit_GetPlacedItem(SGS_Visual* visual, int32_t logMissing)
{
    SGS_VisualItem* item = visual ? visual->Visual_GetObjectData() : nullptr;
    DAB_Node* node = item ? item->VisualItem_GetNode() : nullptr;
    // An item counts as placed only when its node's class is named SGD_Object; other data nodes
    // give null.
    if (node && node->GetClass()->Class_GetName() == MOS_StringT<24, 1>(u"SGD_Object")) return item;
    // NavigationEdit_SelectItem asks for the warnings. NavigationEdit_GetActedItem passes 0 and
    // logs the failure itself, under the name of the method that called it.
    if (logMissing)
    {
        if (!node)
        {
            const std::string id = std::to_string(NavEditItemIdOf(visual));
            NavEditWarn(kSelectItemMethod, u"visual has no parent: " + std::u16string(id.begin(), id.end()));
        }
        else
            NavEditWarn(kSelectItemMethod, u"object data not found");
    }
    return nullptr;
}

int32_t SGS_NavigationEdit::NavigationEdit_HasNpcPrivilege(SGS_Visual* visual)
{
    // Both conditions are needed: the visual carries an NPC embed, and the own role is 1 or 5.
    return visual && visual->Visual_HasNpcEmbed() && NavEditIsRole15(NavigationEdit_GetOwnRole()) ? 1 : 0;
}

void SGS_NavigationEdit::NavigationEdit_SelectItem()
{
    SGS_Visual* visual = NavigationEdit_GetPickedVisual();
    if (!visual || !visual->Visual_GetDataNode()) return;
    SGS_VisualItem* item = NavigationEdit_GetPlacedItem(visual, 1);
    if (!item) return;
    SGS_RoomSession* room = NavigationEdit_GetRoomSession();
    if (!NavigationEdit_GetRoomNode())
    {
        NavEditWarn(kSelectItemMethod, u"server not found");
        return;
    }
    // Drops the previously picked item first, so one item at a time reports changes of its meta
    // text.
    m_Handlers[H_ITEM_INFORMATION].Handler_DisconnectAll();
    EVS_Connect(item->VisualItem_GetMetaTextChanged(), item->VisualItem_GetNode(), this,
                m_Handlers[H_ITEM_INFORMATION], &SGS_NavigationEdit::OnItemMetaTextChangedImplementation);
    const int32_t id = item->VisualItem_GetId();
    // A room node that yields no session gives 0 for both rights, which leads to the same clearing
    // as a refusal. NavigationEdit_ClearItemInfo then also removes the connection just made.
    const int32_t mayMove = room && room->RoomSession_CanMoveItem(id);
    const int32_t mayPickUp = room && room->RoomSession_CanPickUpItem(id);
    if (!mayMove && !mayPickUp)
    {
        NavigationEdit_ClearItemInfo();
        return;
    }
    int32_t ownId = 0;
    SGS_PresenceView* view = SGS_PresenceView::Role_Get();
    const int32_t haveOwn = view ? view->PresenceView_GetOwnUserId(ownId) : 0;
    const int32_t ownerId = item->VisualItem_GetOwnerId();
    const bool own = haveOwn && ownerId == ownId;
    int32_t mayChange = 0;
    int32_t foreign = 0;
    switch (visual->Visual_GetKind())
    {
    case SGS_Visual::VK_ITEM:
    case SGS_Visual::VK_AVATAR:
    case SGS_Visual::VK_FLOOR:
    case SGS_Visual::VK_SEAT:
    case SGS_Visual::VK_OBSTACLE:
        mayChange = mayPickUp;
        // An owner id of 0 or less counts as unowned and keeps the pick-up right. For owner 7 and
        // own id 3, mayChange falls to 0 and foreign becomes 1. When the own id is unknown, an
        // owned item counts as foreign too.
        if (ownerId > 0 && !own)
        {
            mayChange = 0;
            foreign = 1;
        }
        break;
    default:
        break;
    }
    const int32_t npc = NavigationEdit_HasNpcPrivilege(visual);
    const int32_t mayLink = room && room->RoomSession_CanLinkItem(id);
    int32_t canUpload = 0;
    Text preview;
    int32_t editable = 0;
    // Three ways to be editable, tried in order: editable slots with the right to link, an own
    // item whose texture may be uploaded, or an NPC item with both the right to link and the role
    // for it.
    if (item->VisualItem_HasEditableSlots() && mayLink)
        editable = 1;
    else if (own && EMB_GetUserTextureSubmitter(item, canUpload, preview) == 1 && canUpload)
        editable = 1;
    else if (mayLink && npc)
        editable = 1;
    EMB_Embeds* embeds = visual->Visual_GetEmbeds(0);
    JSN_Json* meta = embeds ? embeds->Embeds_GetMetaJson() : nullptr;
    // The vis file's name; empty without a loaded asset.
    Text visText;
    if (const SGA_Visual* asset = visual->Visual_GetCurrentAsset()) visText = asset->m_RequestedName;
    if (SGS_NavigationEditControlsBase* controls = m_Controls.Get())
        controls->NavigationEditControls_SetItemActions(mayChange, foreign, editable,
                                                        item->VisualItem_GetNode(), meta, visText, Text());
}

void SGS_NavigationEdit::OnItemMetaTextChangedImplementation(const EVS_RecordT<>& record)
{
    RTTI_Node* sender = record.m_Event ? record.m_Event->Event_GetSender() : nullptr;
    SGS_Visual* visual = NavigationEdit_GetPickedVisual();
    SGS_VisualItem* item = visual ? visual->Visual_GetObjectData() : nullptr;
    // The information is rebuilt only if the sender is still the picked item's node; a late event
    // from an earlier item is ignored.
    if (item && sender && item->VisualItem_GetNode() == sender) NavigationEdit_SelectItem();
}

void SGS_NavigationEdit::NavigationEdit_ClearItemInfo()
{
    RTTI_Reference<SGS_NavigationEdit> alive(this);
    // The mode is tested so that parts already hidden are not told to hide again. The fields are
    // changed directly here, not through NavigationEdit_SetGizmoMode.
    if (m_GizmoMode != GIZMO_HIDDEN)
    {
        m_GizmoMode = GIZMO_HIDDEN;
        for (int32_t i = 0; i < 14; ++i)
            if (SGS_Visual* part = m_GizmoParts[i].Get()) part->Member_Hide(0.02f, 0.0f);
    }
    if (NavigationEdit_GetPickedVisual()) NavigationEdit_PlaceGizmo();
    // The controls' selection goes; the selection set keeps its items (undo and redo reselect
    // items with nothing picked).
    if (SGS_NavigationEditControlsBase* controls = m_Controls.Get())
    {
        // The index, the texts and the actions are reset together, so the controls do not go on
        // offering actions for an item that is no longer shown.
        controls->m_SelectionIndex = -1;
        for (Text& text : controls->m_SelectionTexts) text = Text();
        controls->NavigationEditControls_ClearItemActions();
    }
    if (!alive.Get()) return;
    // Last, because the controls' calls may have destroyed this object, and the handlers would
    // have gone with it.
    m_Handlers[H_ITEM_INFORMATION].Handler_DisconnectAll();
}

// ---- picking up and editing ----

SGS_VisualItem* SGS_NavigationEdit::NavigationEdit_GetActedItem(const char* method, const char16_t* noObject,
                                                                SGS_Visual*& visual)
{
    // Shared entry checks for picking up and editing. Outside edit mode it fails silently; the
    // other failures log a warning under the given method name. The visual can be set even when
    // the result is null, so callers must test the item.
    SGS_Scene* scene = Member_GetScene();
    if (!scene || !(scene->Scene_GetFlags() & SGS_Scene::FLAG_EDIT_MODE)) return nullptr;
    visual = NavigationEdit_GetPickedVisual();
    if (!visual)
    {
        NavEditWarn(method, u"no navigated item");
        return nullptr;
    }
    if (!visual->Visual_GetDataNode())
    {
        NavEditWarn(method, u"no item data");
        return nullptr;
    }
    SGS_VisualItem* item = NavigationEdit_GetPlacedItem(visual, 0);
    if (!item) NavEditWarn(method, noObject);
    return item;
}

void SGS_NavigationEdit::NavigationEdit_PickItem()
{
    SGS_Visual* visual = nullptr;
    SGS_VisualItem* item = NavigationEdit_GetActedItem(kPickItemMethod, u"no object data", visual);
    if (!item) return;
    // The role is checked again at the moment of the action, as it may have changed since the item
    // was selected.
    if (item->VisualItem_IsDecoration() && !NavEditIsRole15(NavigationEdit_GetOwnRole())) return;
    SGS_RoomSession* room = NavigationEdit_GetRoomSession();
    if (!room) return;
    // Read before the room call and used after it, so the item itself is not touched again once
    // the room has been asked to take it.
    const int32_t id = item->VisualItem_GetId();
    RTTI_Reference<SGS_NavigationEdit> alive(this);
    room->RoomSession_PickItem(id);
    if (!alive.Get()) return;
    if (SGS_NavigationEditControlsBase* controls = m_Controls.Get())
        controls->NavigationEditControls_ItemPicked(id);
    if (alive.Get()) NavigationEdit_ClearItemInfo();
}

void SGS_NavigationEdit::NavigationEdit_EditItem()
{
    SGS_Visual* visual = nullptr;
    SGS_VisualItem* item = NavigationEdit_GetActedItem(kEditItemMethod, u"object data not found", visual);
    if (!item) return;
    const int32_t npc = NavigationEdit_HasNpcPrivilege(visual);
    int32_t canUpload = 0;
    Text preview;
    SGS_SceneEvents* events = SGS_SceneEvents::Role_Get();
    // The submitter result picks the editor: 0 leads to the link editor, if the item has editable
    // slots or the user has the NPC privilege. Another result leads to the image editor, provided
    // uploading is allowed.
    if (EMB_GetUserTextureSubmitter(item, canUpload, preview) == 0)
    {
        if ((item->VisualItem_HasEditableSlots() || npc) && events)
            events->SceneEvents_ShowLinkEdit(item->VisualItem_GetNode());
    }
    else if (canUpload && events)
        events->SceneEvents_FireNodeEvent(MOS_StringTemp(u"ShowImageEditor"), item->VisualItem_GetNode());
}

// ---- item visuals ----

void SGS_NavigationEdit::NavigationEdit_PlaceItemVisual(SGS_Visual* visual,
                                                        const MAT_CoordinateSystem& placement)
{
    if (!visual) return;
    // A visual without a body skips this step, yet is still offered to the grid and watched for
    // its asset.
    if (ADY_Body* body = visual->Body_GetDynamics()) body->Body_SetTargetCoordinateSystem(placement, 0, 0.0f);
    // A floor item is offered to the grid as its floor; other items only ask for their grid object.
    if (SGS_Grid* grid = m_Grid.Get())
    {
        if (visual->Visual_GetKind() == SGS_Visual::VK_FLOOR)
            grid->Grid_SetFloorCandidate(visual);
        else
            visual->Visual_SetFlags(visual->Visual_GetFlags() | SGS_Visual::VF_WANTS_GRID_OBJECT);
    }
    // Selecting the item has to wait for its asset, whose flags decide what happens next, so the
    // rest is done in OnItemAssetEventImplementation.
    EVS_Connect(visual->VisualAssetEvent, visual, this, m_Handlers[H_ITEM_ASSET],
                &SGS_NavigationEdit::OnItemAssetEventImplementation);
}

void SGS_NavigationEdit::OnItemAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record)
{
    RTTI_Node* sender = record.m_Event ? record.m_Event->Event_GetSender() : nullptr;
    if (!RTTI_IsKindOf(sender, SGS_Visual::GetStaticClass())) return;
    auto* visual = static_cast<SGS_Visual*>(sender);
    // Disconnected whatever the event says, so a visual is handled once per placement. Only this
    // sender is let go, since other placed visuals may still be waiting.
    m_Handlers[H_ITEM_ASSET].Handler_DisconnectFromSender(visual);
    if (record.Arg<0>() != 0) return;
    const SGA_Visual* asset = visual->Visual_GetCurrentAsset();
    const uint32_t flags = asset ? asset->Visual_GetVisualFlags() : 0u;
    // PlaceItemVisual offers a floor to the grid before its asset is known; when flag 0x1 is
    // clear, or there is no asset, the offer is taken back here.
    if (!(flags & 0x1))
        if (SGS_Grid* grid = m_Grid.Get()) grid->Grid_ReleaseFloor(visual);
    if (!(flags & 0x40) || !NavigationEdit_IsEditable(visual)) return;
    RTTI_Reference<SGS_NavigationEdit> alive(this);
    RTTI_Reference<SGS_Visual> visualAlive(visual);
    // Exclusive, so the newly placed item replaces the selection and is ready to be moved at once.
    m_VisualSet->VisualSet_Select(visual, 1);
    if (!alive.Get() || !visualAlive.Get()) return;
    m_VisualSet->VisualSet_SetColorMode(CM_SELECTED);
    NavigationEdit_SetGizmoMode(5);
    // A nonzero result is committed like a move made by the user, so the corrected position is
    // also recorded and sent.
    if (visual->Visual_KeepInsideRoom(1, nullptr)) NavigationEdit_CommitPosition();
}

void SGS_NavigationEdit::NavigationEdit_RemoveItemVisual(SGS_Visual* visual)
{
    if (!visual) return;
    int32_t groupId = NavigationEdit_GetGroupIdOf(visual);
    if (Group* group = groupId > 0 ? NavigationEdit_GetGroup(groupId) : nullptr)
    {
        auto& members = group->members;
        for (size_t i = 0; i < members.size(); ++i)
            if (members[i]->kind == 0 && members[i]->visual.Get() == visual)
            {
                // The last member fills the gap, so the order of members is not kept; nothing here
                // relies on it.
                members[i] = std::move(members.back());
                members.pop_back();
                break;
            }
        // A group needs two members, so a removal can empty its way upwards. Take group 1 with A
        // and B inside group 2 with C: removing A leaves one member in group 1, which is taken out
        // of group 2 and dissolved; group 2 then holds only C, has no parent and is dissolved too.
        // B and C end up in no group.
        while (group && group->members.size() < 2)
        {
            Group* parent = group->parentId > 0 ? NavigationEdit_GetGroup(group->parentId) : nullptr;
            // Copied because dissolving destroys the group. The parent pointer stays good, since
            // groups are held by unique_ptr and do not move when the list is reordered.
            const int32_t id = group->id;
            if (!parent)
            {
                NavigationEdit_DissolveGroup(id);
                break;
            }
            auto& up = parent->members;
            // The parent's entry is removed before the group is dissolved, or the parent would
            // keep an id that leads nowhere and its member count would be too high.
            for (size_t i = 0; i < up.size(); ++i)
                if (up[i]->kind == 1 && up[i]->groupId == id)
                {
                    up[i] = std::move(up.back());
                    up.pop_back();
                    break;
                }
            NavigationEdit_DissolveGroup(id);
            group = parent;
        }
    }
    if (SGS_Grid* grid = m_Grid.Get()) grid->Grid_ReleaseFloor(visual);
}

// ---- gizmo mode and flags ----

void SGS_NavigationEdit::NavigationEdit_SetGizmoMode(int32_t mode)
{
    // Stored even when nothing is picked; the parts then stay hidden.
    m_GizmoMode = mode;
    const bool picked = NavigationEdit_GetPickedVisual() != nullptr;
    auto show = [this](int32_t first, int32_t last, bool on)
    {
        for (int32_t i = first; i <= last; ++i)
            if (SGS_Visual* part = m_GizmoParts[i].Get())
            {
                if (on)
                    part->Member_Show(0.02f, 0.0f);
                else
                    part->Member_Hide(0.02f, 0.0f);
            }
    };
    if (mode == GIZMO_HIDDEN || !picked)
        show(0, 13, false);
    else if (mode == 5)
    {
        show(0, 11, false);
        show(12, 13, true);
    }
    else
    {
        // Modes other than 4 and 5 hide parts 12 and 13 here and leave parts 0 to 11 as they are;
        // the placing below follows for them as well.
        show(12, 13, false);
        if (mode == 4) show(0, 11, true);
    }
    if (picked) NavigationEdit_PlaceGizmo();
}

void SGS_NavigationEdit::NavigationEdit_ToggleBoxGizmo()
{
    m_EditFlags ^= EF_BOX_GIZMO;
    // The flag flips even with nothing picked, so the next item that is clicked gets the chosen
    // gizmo.
    if (NavigationEdit_GetPickedVisual()) NavigationEdit_SetGizmoMode((m_EditFlags & EF_BOX_GIZMO) ? 4 : 5);
}

void SGS_NavigationEdit::NavigationEdit_SetAxisButton(int32_t axis, int32_t held)
{
    // The double remainder brings a negative axis into 0 to 3 as well: -1 gives 3, and 5 gives 1.
    // The four axis flags must be neighbouring bits starting at EF_AXIS_0.
    const uint32_t flag = EF_AXIS_0 << (((axis % 4) + 4) % 4);
    m_EditFlags = held ? (m_EditFlags | flag) : (m_EditFlags & ~flag);
    if (!NavigationEdit_GetPickedVisual()) return;
    // The lowest axis still held decides the mode. With axes 1 and 3 held the mode is 1; letting
    // go of 1 gives 3, and letting go of both returns to 5.
    int32_t mode = 5;
    for (int32_t i = 0; i < 4; ++i)
        if (m_EditFlags & (EF_AXIS_0 << i))
        {
            mode = i;
            break;
        }
    NavigationEdit_SetGizmoMode(mode);
}

void SGS_NavigationEdit::NavigationEdit_ToggleLift()
{
    m_EditFlags ^= EF_LIFT;
    // Switching lift off applies the current mode again, which shows, hides and places the parts
    // anew.
    NavigationEdit_SetGizmoMode((m_EditFlags & EF_LIFT) ? 5 : m_GizmoMode);
}

// ---- moves ----

int32_t SGS_NavigationEdit::NavigationEdit_CommitMove()
{
    // A 0 means that this object was destroyed during the commit, so no member may be touched
    // after it.
    if (!NavigationEdit_CommitPosition()) return 0;
    m_VisualSet->VisualSet_SetColorMode(CM_SELECTED);
    NavigationEdit_PlaceGizmo();
    // The next drag is measured from the transforms stored here, so they are taken after the
    // commit and not before it.
    m_VisualSet->VisualSet_StoreStartTransforms();
    m_DragMode = DM_NO_PLANE;
    return 1;
}

int32_t SGS_NavigationEdit::NavigationEdit_CommitPosition()
{
    RTTI_Reference<SGS_NavigationEdit> alive(this);
    // The set's commit may run handlers that destroy this object, so the reference is tested
    // before the controls are used.
    m_VisualSet->VisualSet_CommitMove(NavigationEdit_GetRoomNode());
    if (!alive.Get()) return 0;
    if (SGS_NavigationEditControlsBase* controls = m_Controls.Get())
        controls->NavigationEditControls_UpdateUndoRedoButtons();
    return 1;
}

void SGS_NavigationEdit::NavigationEdit_QueuePendingMove(int32_t itemId,
                                                         const MAT_CoordinateSystem& placement)
{
    // Keeps one entry per item, where a newer placement overwrites the older. The search starts
    // just behind the last hit and wraps round. When items 5, 6 and 7 are moved again and again in
    // that order, 6 and 7 are found at the first look.
    const size_t count = m_PendingMoves.size();
    size_t found = count;
    for (size_t i = m_PendingSearchStart; i < count && found == count; ++i)
        if (m_PendingMoves[i].itemId == itemId) found = i;
    for (size_t i = 0; i < std::min(m_PendingSearchStart, count) && found == count; ++i)
        if (m_PendingMoves[i].itemId == itemId) found = i;
    if (found < count)
    {
        m_PendingMoves[found].placement = placement;
        m_PendingSearchStart = found + 1;
    }
    else
    {
        m_PendingSearchStart = count;
        m_PendingMoves.push_back({itemId, placement});
    }
    SGS_Scene* scene = Member_GetScene();
    // Each queued move pushes the sending time back, so a drag in progress is not sent step by
    // step. Moves at 10.0 and 10.5 are due at 11.5, and the first quarter-second call from then on
    // sends them.
    m_NextSendTime = (scene ? scene->Scene_GetTime() : 0.0f) + 1.0f;
}

void SGS_NavigationEdit::NavigationEdit_SendPendingMoves()
{
    SGS_Scene* scene = Member_GetScene();
    if (!scene || m_NextSendTime > scene->Scene_GetTime()) return;
    SGS_RoomSession* room = NavigationEdit_GetRoomSession();
    // Without a room session the moves stay queued and the time stays due, so the next tick tries
    // again.
    if (!room) return;
    std::vector<PendingMove> moves;
    // Swapped out before sending, so a move queued while the room is being called goes into the
    // fresh list and does not disturb this loop.
    moves.swap(m_PendingMoves);
    m_PendingSearchStart = 0;
    // Puts the next check far ahead; NavigationEdit_QueuePendingMove brings it back to one second
    // when there is something to send.
    m_NextSendTime = scene->Scene_GetTime() + 1000.0f;
    for (const PendingMove& move : moves) room->RoomSession_MoveItemTo(move.itemId, move.placement);
}

// ---- groups ----

SGS_NavigationEdit::Group* SGS_NavigationEdit::NavigationEdit_GetGroup(int32_t id)
{
    for (auto& group : m_Groups)
        if (group->id == id) return group.get();
    return nullptr;
}

const SGS_NavigationEdit::Group* SGS_NavigationEdit::NavigationEdit_FindGroup(int32_t id) const
{
    for (const auto& group : m_Groups)
        if (group->id == id) return group.get();
    return nullptr;
}

int32_t SGS_NavigationEdit::NavigationEdit_GetGroupIdOf(const SGS_Visual* visual) const
{
    if (!visual) return 0;
    // Finds the group that holds the visual directly, not the outermost one. The result 0 is never
    // a real id, as ids start at 1.
    for (const auto& group : m_Groups)
        for (const auto& member : group->members)
            if (member->kind == 0 && member->visual.Get() == visual) return group->id;
    return 0;
}

int32_t SGS_NavigationEdit::NavigationEdit_GetTopGroupId(SGS_Visual* visual) const
{
    // Three kinds of answer: -1 for a visual without item data or a broken chain, 0 for an item in
    // no group, otherwise the id of the outermost group. Callers test for a positive id before
    // they act on a group.
    if (!visual || !visual->Visual_GetDataNode()) return -1;
    int32_t id = NavigationEdit_GetGroupIdOf(visual);
    if (id == 0) return 0;
    // Parent ids only ever point to groups made later, so the walk ends.
    for (size_t steps = 0; steps <= m_Groups.size(); ++steps)
    {
        const Group* group = NavigationEdit_FindGroup(id);
        if (!group) return -1;
        if (group->parentId <= 0) return group->id;
        id = group->parentId;
    }
    return -1;
}

int32_t SGS_NavigationEdit::NavigationEdit_GetGroupState() const
{
    const std::vector<SGS_Visual*> visuals = m_VisualSet->VisualSet_GetVisuals();
    // Answers 0 for fewer than two visuals, 1 for a selection that can be grouped and 2 for one
    // that already shares an outermost group.
    if (visuals.size() < 2) return 0;
    bool first = true;
    int32_t common = 0;
    for (SGS_Visual* visual : visuals)
    {
        if (!visual->Visual_GetDataNode()) continue;
        const int32_t id = NavigationEdit_GetTopGroupId(visual);
        if (first)
        {
            common = id;
            first = false;
        }
        else if (id != common)
            return 1;
    }
    // Items that share the value 0 are all ungrouped and still count as groupable. With A in group
    // 1, group 1 inside group 3 and B directly in group 3, both give 3 and the answer is 2.
    return common != 0 ? 2 : 1;
}

void SGS_NavigationEdit::NavigationEdit_GroupSelection()
{
    const std::vector<SGS_Visual*> visuals = m_VisualSet->VisualSet_GetVisuals();
    if (visuals.size() < 2) return;
    auto group = std::make_unique<Group>();
    group->id = m_NextGroupId;
    std::vector<int32_t> taken;
    for (SGS_Visual* visual : visuals)
    {
        const int32_t top = NavigationEdit_GetTopGroupId(visual);
        // A visual without item data cannot belong to a group and is left out.
        if (top < 0) continue;
        if (top == 0)
        {
            auto member = std::make_unique<GroupMember>();
            member->kind = 0;
            member->visual.Reference_Assign(visual);
            group->members.push_back(std::move(member));
            continue;
        }
        // A selected group enters the new one as a single member, however many of its items are
        // selected. With A and B in group 1 and C on its own, the new group 2 holds group 1 and C,
        // and group 1 gets 2 as its parent.
        if (std::find(taken.begin(), taken.end(), top) != taken.end()) continue;
        taken.push_back(top);
        auto member = std::make_unique<GroupMember>();
        member->kind = 1;
        member->groupId = top;
        group->members.push_back(std::move(member));
        if (Group* inner = NavigationEdit_GetGroup(top); inner && inner->parentId == 0)
            inner->parentId = group->id;
    }
    m_Groups.push_back(std::move(group));
    ++m_NextGroupId;
    if (SGS_Visual* first =
            m_VisualSet->VisualSet_GetVisuals().empty() ? nullptr : m_VisualSet->VisualSet_GetVisuals()[0])
    {
        // Grouping moves nothing, so the step records the first visual with the identity as both
        // placements; the step kind carries the meaning.
        m_UndoHistory.UndoHistory_BeginStep(STEP_GROUP);
        m_UndoHistory.UndoHistory_Record(first, MAT_CoordinateSystem::GetStaticIdentity(),
                                         MAT_CoordinateSystem::GetStaticIdentity());
        m_UndoHistory.UndoHistory_EndStep();
        m_VisualSet->VisualSet_SetColorMode(CM_SELECTED);
    }
}

void SGS_NavigationEdit::NavigationEdit_DissolveGroup(int32_t id)
{
    for (size_t i = 0; i < m_Groups.size(); ++i)
    {
        if (m_Groups[i]->id != id) continue;
        // Nested groups are kept and become outermost groups again. An entry for this group in a
        // parent is not touched here, so NavigationEdit_RemoveItemVisual removes that one
        // beforehand.
        for (const auto& member : m_Groups[i]->members)
            if (member->kind == 1)
                if (Group* inner = NavigationEdit_GetGroup(member->groupId)) inner->parentId = 0;
        // The last group fills the gap and the dissolved one is destroyed, so a Group pointer to
        // it must not be used after this call.
        m_Groups[i] = std::move(m_Groups.back());
        m_Groups.pop_back();
        return;
    }
}

void SGS_NavigationEdit::NavigationEdit_UngroupSelection(int32_t id)
{
    const std::vector<SGS_Visual*> visuals = m_VisualSet->VisualSet_GetVisuals();
    // An id of 0 or less means the outermost group of the first selected visual, which is what the
    // set's DeleteGroup event asks for.
    if (id <= 0)
    {
        if (visuals.size() < 2) return;
        id = NavigationEdit_GetTopGroupId(visuals[0]);
        if (id <= 0) return;
    }
    if (!NavigationEdit_GetGroup(id)) return;
    // Only this level is taken apart: if group 2 holds group 1 and C, group 1 stays together and C
    // becomes a single item.
    NavigationEdit_DissolveGroup(id);
    if (!visuals.empty())
    {
        m_UndoHistory.UndoHistory_BeginStep(STEP_UNGROUP);
        m_UndoHistory.UndoHistory_Record(visuals[0], MAT_CoordinateSystem::GetStaticIdentity(),
                                         MAT_CoordinateSystem::GetStaticIdentity());
        m_UndoHistory.UndoHistory_EndStep();
        m_VisualSet->VisualSet_SetColorMode(CM_SELECTED);
    }
}

void SGS_NavigationEdit::NavigationEdit_SelectGroup(int32_t id, int32_t exclusive, SGS_Visual* visual)
{
    const Group* group = NavigationEdit_FindGroup(id);
    if (!group) return;
    // Only this first visual may replace the old selection. The other members are added
    // non-exclusively, as each would otherwise push out the one before it.
    if (visual) m_VisualSet->VisualSet_Select(visual, exclusive);
    std::vector<SGS_Visual*> others;
    std::vector<int32_t> inner;
    NavEditSplitGroup(*group, visual, others, inner);
    // A counter and not a flag, because the recursion below raises it once more per level; each
    // level must lower it again before it returns.
    ++m_UndoHistory.suppression;
    for (SGS_Visual* other : others) m_VisualSet->VisualSet_Select(other, 0);
    // Inner groups get no visual to skip, so a visual that sits in one of them is simply selected
    // again with the rest.
    for (int32_t child : inner) NavigationEdit_SelectGroup(child, 0, nullptr);
    --m_UndoHistory.suppression;
}

void SGS_NavigationEdit::NavigationEdit_DeselectGroup(int32_t id, SGS_Visual* keep)
{
    const Group* group = NavigationEdit_FindGroup(id);
    if (!group) return;
    std::vector<SGS_Visual*> others;
    std::vector<int32_t> inner;
    NavEditSplitGroup(*group, keep, others, inner);
    ++m_UndoHistory.suppression;
    for (SGS_Visual* other : others) m_VisualSet->VisualSet_Deselect(other);
    // The visual to keep is passed down, unlike when selecting, since it may sit in an inner group
    // and must not be deselected there.
    for (int32_t child : inner) NavigationEdit_DeselectGroup(child, keep);
    --m_UndoHistory.suppression;
}

void SGS_NavigationEdit::NavigationEdit_UndoRedo(int32_t direction)
{
    DAB_Node* room = NavigationEdit_GetRoomNode();
    if (!room) return;
    RTTI_Reference<SGS_NavigationEdit> alive(this);
    // Direction 1 comes from the Y key and 0 from the Z key. The step may run handlers that
    // destroy this object, hence the test afterwards.
    m_VisualSet->VisualSet_UndoRedo(room, direction);
    if (!alive.Get()) return;
    if (SGS_NavigationEditControlsBase* controls = m_Controls.Get())
        controls->NavigationEditControls_UpdateUndoRedoButtons();
    m_VisualSet->VisualSet_SetColorMode(CM_SELECTED);
    // Hidden because an undone or redone step can leave items selected with none of them picked,
    // and the gizmo needs a picked item.
    NavigationEdit_SetGizmoMode(GIZMO_HIDDEN);
}

void SGS_NavigationEdit::OnPickedVisualChangedImplementation(const EVS_RecordT<SGS_Visual*>& record)
{
    RTTI_Reference<SGS_NavigationEdit> alive(this);
    if (SGS_NavigationEditControlsBase* controls = m_Controls.Get())
        controls->NavigationEditControls_UpdateUndoRedoButtons();
    if (!alive.Get()) return;
    // A null visual means that nothing is picked any more, so the item information and its
    // connection are cleared.
    if (record.Arg<0>())
        NavigationEdit_SelectItem();
    else
        NavigationEdit_ClearItemInfo();
}

void SGS_NavigationEdit::OnInsertGroupImplementation(const EVS_RecordT<SGS_Visual*, int32_t>& record)
{
    SGS_Visual* visual = record.Arg<0>();
    const int32_t top = NavigationEdit_GetTopGroupId(visual);
    if (top <= 0) return;
    // The group is selected from its outermost level, so clicking one item brings in nested groups
    // as well. An ungrouped visual has already returned above.
    NavigationEdit_SelectGroup(top, record.Arg<1>(), visual);
    // Selected once more after its group, so the visual that was clicked is the last one handed to
    // the set.
    m_VisualSet->VisualSet_Select(visual, 0);
}

void SGS_NavigationEdit::OnRemoveGroupImplementation(const EVS_RecordT<SGS_Visual*>& record)
{
    SGS_Visual* visual = record.Arg<0>();
    const int32_t top = NavigationEdit_GetTopGroupId(visual);
    if (top <= 0) return;
    // The rest of the group goes first and the visual itself last, which is why it is passed as
    // the one to keep.
    NavigationEdit_DeselectGroup(top, visual);
    m_VisualSet->VisualSet_Deselect(visual);
}

void SGS_NavigationEdit::OnCreateGroupImplementation(const EVS_RecordT<>&)
{
    NavigationEdit_GroupSelection();
}

void SGS_NavigationEdit::OnDeleteGroupImplementation(const EVS_RecordT<>&)
{
    NavigationEdit_UngroupSelection(0);
}
