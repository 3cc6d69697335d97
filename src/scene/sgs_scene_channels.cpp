// A scene's input channels, the pick of the member under the pointer, the order of its scene
// windows and its drag label.
#include "scene/sgs_scene.h"

#include "render/scene/ren_menu.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/sgs_scene_window.h"

#include <cmath>

namespace
{
// Compared with Scene_GetTime() minus the time at which the touch was entered: a member touched
// for longer than this also takes the hover channel.
constexpr float kChannelsHoverDelay = 0.3f;

bool SgsChannelsSame(const MAT_Vector2& a, const MAT_Vector2& b)
{
    return std::fabs(a.x - b.x) <= MAT_kZero && std::fabs(a.y - b.y) <= MAT_kZero;
}

bool SgsChannelsSameRay(const GEO_Ray& a, const GEO_Ray& b)
{
    // Both ends of the ray are compared axis by axis, so a camera that turns in place (same
    // origin, new direction) counts as a change, as does one that slides without turning.
    const auto same = [](const MAT_Vector3& p, const MAT_Vector3& q)
    {
        return std::fabs(p.x - q.x) <= MAT_kZero && std::fabs(p.y - q.y) <= MAT_kZero &&
               std::fabs(p.z - q.z) <= MAT_kZero;
    };
    return same(a.origin, b.origin) && same(a.direction, b.direction);
}

bool SgsChannelsIsGarbage(const DAB_Node* node)
{
    return (node->m_Flags & DAB_Node::FLAG_GARBAGE) != 0;
}

// The window's render-side record, or null when it is no window, is marked as garbage or has none.
REN_Menu* SgsChannelsRecord(SGS_Member* window, SGS_SceneWindow** out = nullptr)
{
    SGS_SceneWindow* scene =
        window && !SgsChannelsIsGarbage(window) ? SGS_SceneWindow::SceneWindow_Of(window) : nullptr;
    // The window is handed out even where the function returns null because the window has no
    // record yet, so callers decide by the returned record and then may use out.
    if (out) *out = scene;
    return scene ? scene->SceneWindow_GetRenderMenu() : nullptr;
}

// True when a sorts after b: the list runs from the highest (layer, order) at its head.
bool SgsChannelsBelow(const REN_Menu* a, const REN_Menu* b)
{
    // The layer decides and the stamp breaks ties. In one layer, stamp 5 sorts after stamp 9; a
    // window of a lower layer sorts after both, whatever its stamp. Equal pairs give false both
    // ways.
    if (a->Menu_GetOrder() != b->Menu_GetOrder()) return a->Menu_GetOrder() < b->Menu_GetOrder();
    return a->Menu_GetOrderStamp() < b->Menu_GetOrderStamp();
}
} // namespace

SGS_SceneWindow* SGS_SceneWindow::SceneWindow_Of(RTTI_Node* member)
{
    // A null argument gives null, so the result of a lookup can be passed straight in.
    return dynamic_cast<SGS_SceneWindow*>(member);
}

SGS_SceneDragLabel* SGS_SceneDragLabel::SceneDragLabel_Of(RTTI_Node* member)
{
    return dynamic_cast<SGS_SceneDragLabel*>(member);
}

// ---- channels ----

void SGS_Scene::Scene_SetInputFocus(int32_t channel, SGS_Member* member)
{
    if (channel < 0 || channel >= SGS_Member::CHANNEL_COUNT) return;
    // Setting no member is the same as releasing the channel, including the release of hover that
    // goes with touch.
    if (!member)
    {
        Scene_ReleaseInputChannel(channel);
        return;
    }
    // While input is captured the channel keeps its member; the capturing member is told who would
    // have got it instead.
    if (member->Member_IsInputCaptured(channel))
    {
        if (SGS_Member* capturing = SGS_Member::GetStaticCapturingMember().Get())
            capturing->Member_OnCapturedChannel(member, channel);
        return;
    }
    // A refusal comes before anything is changed, so the previous holder keeps the channel and
    // hears nothing.
    if (!member->Member_StateCanBeEntered(channel)) return;
    // Calls into other members follow, and they may end this one. The reference is tested after
    // each of them before the raw pointer is used again.
    RTTI_Reference<SGS_Member> alive(member);
    SGS_Member* previous = m_ChannelMembers[channel].Get();
    // The new holder is stored before the old one leaves, so code run by Member_LeaveState already
    // finds the new member in the channel.
    m_ChannelMembers[channel].Reference_Assign(member);
    if (previous && previous != member)
    {
        previous->Member_LeaveState(channel);
        // Hover belongs to the touched member, so it ends as the touch moves to another one; the
        // new member must earn it through the delay below.
        if (channel == SGS_Member::CH_TOUCHED) Scene_ReleaseInputChannel(SGS_Member::CH_HOVERED);
    }
    if (!alive) return;
    // This also runs when the member already held the channel: it then enters again without having
    // left.
    member->Member_EnterState(channel);
    // The channels from CH_DRAGGED up to CH_FOCUSED stand for one mouse button each; the distance
    // from CH_DRAGGED is the button, so CH_DRAGGED + 1 records the dragged member of button 1.
    if (channel >= SGS_Member::CH_DRAGGED && channel < SGS_Member::CH_FOCUSED)
    {
        Scene_SetDragMember(channel - SGS_Member::CH_DRAGGED, member);
        return;
    }
    if (channel != SGS_Member::CH_TOUCHED || !alive) return;
    const SGS_Member::ChannelSlot& slot = member->Member_GetChannel(SGS_Member::CH_TOUCHED);
    // With a touch entered at 10.0, a call at 10.2 leaves hover alone and one at 10.4 grants it.
    // In any other state the -1 makes the touch look at least a second old, so the delay does not
    // hold hover back.
    const float entered =
        slot.state == SGS_Member::ST_ENTERED || slot.state == SGS_Member::ST_REPEATED ? slot.time : -1.0f;
    if (Scene_GetTime() - entered > kChannelsHoverDelay &&
        member->Member_StateCanBeEntered(SGS_Member::CH_HOVERED))
        Scene_SetInputFocus(SGS_Member::CH_HOVERED, member);
}

void SGS_Scene::Scene_ReleaseInputChannel(int32_t channel)
{
    if (channel < 0 || channel >= SGS_Member::CHANNEL_COUNT) return;
    if (SGS_Member* member = m_ChannelMembers[channel].Get())
    {
        // Cleared before the member is told, so a release of the same channel made from within
        // Member_LeaveState finds it empty and does not notify twice.
        m_ChannelMembers[channel].Reference_Assign(nullptr);
        member->Member_LeaveState(channel);
    }
    if (channel == SGS_Member::CH_TOUCHED) Scene_ReleaseInputChannel(SGS_Member::CH_HOVERED);
}

void SGS_Scene::Scene_SetDragMember(int32_t button, SGS_Member* member)
{
    if (button < 0 || button > 2) return;
    if (m_Pick.m_DraggedMembers[button].Get() != member)
        m_Pick.m_DraggedMembers[button].Reference_Assign(member);
}

// ---- picking ----

SGS_Member* SGS_Scene::Scene_PickMember(const MAT_Vector2& point, int32_t mode)
{
    VIS_Viewport* viewport = m_Viewport.Get();
    // Mode 2 is how the controller tells a scene that the pointer belongs to one behind it. Like a
    // hidden scene or a minimized viewport, it forgets the earlier result, so the next real pick
    // starts afresh.
    if (mode == 2 || (m_SceneFlags & FLAG_NOT_VISIBLE) ||
        (viewport && (viewport->Viewport_GetFlags() & VIS_Viewport::VF_MINIMIZED)))
    {
        m_Pick.ScenePick_ClearPickResult();
        return nullptr;
    }
    const MAT_Vector2 origin = Scene_GetOrigin();
    RTTI_List* rendered = Scene_GetGraphList(SCENE_LIST::SL_RENDER, 0);
    // The version of the render list stands in for its contents: a member added or removed makes
    // the kept result stale without comparing the lists.
    const uint32_t version = rendered ? rendered->ListDLL_GetMirror().version : 0;
    // An unchanged point keeps the member found there while the rendered members and the view stay
    // the same. Where none was found, or it has gone, the point is picked again: a window made or
    // drawn anew under a resting pointer is found without the pointer moving; so is what a turned or
    // moved camera brought under it.
    const GEO_Ray ray = Scene_ScreenToWorldRay(point, 0);
    SGS_Member* previous = m_Pick.m_Member.Get();
    if (previous && SgsChannelsSame(point, m_Pick.m_PickPosition) &&
        SgsChannelsSame(origin, m_Pick.m_PickOrigin) && version == m_Pick.m_RenderVersion &&
        SgsChannelsSameRay(ray, m_Pick.m_PickRay))
    {
        // Mode 1 takes the kept member as it is. Mode 0 also asks whether it still shows: alpha
        // 0.5 times visibility 0 is nothing, so what lies behind a faded member is picked instead.
        if (mode == 1) return previous;
        const float shown = previous->Member_GetColor(0).a * previous->Member_GetVisibility();
        if (std::fabs(shown) > MAT_kZero) return previous;
    }
    // Point, origin, ray and version are stored before the walk, because the members test
    // themselves against m_Pick and the next call compares with these values.
    m_Pick.ScenePick_SetPickResult(point, origin, ray);
    m_Pick.m_RenderVersion = version;
    if (rendered)
    {
        RTTI_List::Iterator walk;
        for (RTTI_Node* node = walk.Iterator_First(*rendered); node; node = walk.Iterator_Next())
        {
            if (!RTTI_IsKindOf(node, SGS_Member::GetStaticClass())) continue;
            auto* member = static_cast<SGS_Member*>(node);
            if (member->Member_StateCanBeEntered(SGS_Member::CH_TOUCHED)) member->Member_Pick(m_Pick);
        }
    }
    SGS_Member* window = m_Pick.m_Menu.Get();
    SGS_SceneWindow* asWindow = window ? SGS_SceneWindow::SceneWindow_Of(window) : nullptr;
    SGS_Member* picked = nullptr;
    // The walk can leave both a window and a visual. The window wins if it claims precedence or
    // stands alone, otherwise the visual does; the loser's reference is cleared, so at most one of
    // the two remains beside m_Member.
    if (asWindow && (asWindow->SceneWindow_TakesPrecedence() || !m_Pick.m_Visual))
    {
        picked = window;
        m_Pick.m_Visual.Reference_Assign(nullptr);
    }
    else
    {
        m_Pick.m_Menu.Reference_Assign(nullptr);
        picked = m_Pick.m_Visual.Get();
    }
    m_Pick.m_Member.Reference_Assign(picked);
    return m_Pick.m_Member.Get();
}

SGS_Visual* SGS_Scene::Scene_GetPickedVisual(MAT_Vector3& origin, MAT_Vector3& direction)
{
    // This reads the last pick and does not make a new one. The ray is the one that found the
    // visual; where null is returned, origin and direction are left untouched.
    SGS_Member* member = m_Pick.m_Member.Get();
    if (!RTTI_IsKindOf(member, SGS_Visual::GetStaticClass())) return nullptr;
    origin = m_Pick.m_PickRay.origin;
    direction = m_Pick.m_PickRay.direction;
    return static_cast<SGS_Visual*>(member);
}

// ---- window order ----

void SGS_Scene::Scene_BringMenuToFront(SGS_Member* window)
{
    REN_Menu* record = SgsChannelsRecord(window);
    if (!record) return;
    // The renderer draws the greatest order stamp first: the front gets the smallest.
    --m_LowestWindowOrder;
    record->Menu_SetOrderStamp(m_LowestWindowOrder);
    Scene_SortMenu(window);
}

void SGS_Scene::Scene_SendMenuToBack(SGS_Member* window)
{
    REN_Menu* record = SgsChannelsRecord(window);
    if (!record) return;
    ++m_HighestWindowOrder;
    record->Menu_SetOrderStamp(m_HighestWindowOrder);
    Scene_SortMenu(window);
}

void SGS_Scene::Scene_SortMenu(SGS_Member* window)
{
    SGS_SceneWindow* asWindow = nullptr;
    REN_Menu* record = SgsChannelsRecord(window, &asWindow);
    if (!record) return;
    // The layer is copied into the record first, since the comparison below reads the record and
    // not the window.
    record->Menu_SetOrder(asWindow->SceneWindow_GetLayer());
    RTTI_List* list = Scene_GetGraphList(SCENE_LIST::SL_MENU_ORDERED, 1);
    // Taken out before the search, so that the window is not compared with its own old place.
    list->List_RemoveNode(window);
    CON_ListDLL<RTTI_Node>::Node* before = nullptr;
    for (auto* link = list->ListDLL_GetFirst(); link; link = link->Node_GetNext())
    {
        auto* other = static_cast<SGS_Member*>(link->Node_GetItem());
        REN_Menu* otherRecord = SgsChannelsRecord(other);
        // The first entry that sorts after the window marks its place. In one layer with stamps 9,
        // 5, 2, a window of stamp 4 goes before the 2; one of stamp 1 finds no such entry and
        // stays where List_AddNode puts it.
        if (otherRecord && SgsChannelsBelow(otherRecord, record))
        {
            before = link;
            break;
        }
    }
    list->List_AddNode(window);
    if (before) list->ListDLL_InsertBefore(window->Connector_FindNode(list), before);
}

SGS_Member* SGS_Scene::Scene_FindMenuByWindow(SGS_Member* window)
{
    REN_Menu* record = SgsChannelsRecord(window);
    if (!record) return nullptr;
    RTTI_List* list = Scene_GetGraphList(SCENE_LIST::SL_MENU_ORDERED, 0);
    for (auto* link = list ? list->ListDLL_GetLast() : nullptr; link; link = link->Node_GetPrevious())
    {
        RTTI_Node* node = link->Node_GetItem();
        if (!RTTI_IsKindOf(node, SGS_Member::GetStaticClass())) continue;
        auto* other = static_cast<SGS_Member*>(node);
        REN_Menu* otherRecord = SgsChannelsRecord(other);
        // Two records match when they share the render-side window, so the argument itself can be
        // the answer. The walk from the tail meets the lowest layer and, within it, the smallest
        // stamp first.
        if (otherRecord && otherRecord->Menu_GetWindow() == record->Menu_GetWindow()) return other;
    }
    return nullptr;
}

SGS_Member* SGS_Scene::Scene_GetFrontMenuOfLayer(SGS_Member* window)
{
    REN_Menu* record = SgsChannelsRecord(window);
    if (!record) return nullptr;
    RTTI_List* list = Scene_GetGraphList(SCENE_LIST::SL_MENU_ORDERED, 0);
    SGS_Member* front = nullptr;
    const REN_Menu* frontRecord = nullptr;
    // From the tail: of equal order stamps the one drawn last is in front.
    for (auto* link = list ? list->ListDLL_GetLast() : nullptr; link; link = link->Node_GetPrevious())
    {
        RTTI_Node* node = link->Node_GetItem();
        if (!RTTI_IsKindOf(node, SGS_Member::GetStaticClass())) continue;
        auto* other = static_cast<SGS_Member*>(node);
        REN_Menu* otherRecord = SgsChannelsRecord(other);
        if (!otherRecord || otherRecord->Menu_GetOrder() != record->Menu_GetOrder()) continue;
        // The strict comparison keeps the first one met among equal stamps, which the walk from
        // the tail relies on. The window passed in competes as well and is returned when it is in
        // front.
        if (!frontRecord || otherRecord->Menu_GetOrderStamp() < frontRecord->Menu_GetOrderStamp())
        {
            front = other;
            frontRecord = otherRecord;
        }
    }
    return front;
}

// ---- drag label ----

SGS_SceneDragLabel* SGS_Scene::Scene_GetDragLabel()
{
    const MOS_StringTemp kClass(u"SGS_DragLabel");
    const MOS_StringTemp kName(u"0");
    if (SGS_SceneDragLabel* label = SGS_SceneDragLabel::SceneDragLabel_Of(Scene_FindMember(kClass, kName)))
        return label;
    SGS_Member* made = Scene_CreateMember(kClass, kName, Scene_GetMemberNode());
    // The label is started once, when it is made. A member of this class that turns out to be no
    // drag label is deleted again, and the lookup at the end then decides what the caller gets.
    if (SGS_SceneDragLabel* label = SGS_SceneDragLabel::SceneDragLabel_Of(made))
        label->DragLabel_Start();
    else if (made)
        Scene_DeleteMember(made);
    return SGS_SceneDragLabel::SceneDragLabel_Of(Scene_FindMember(kClass, kName));
}

int32_t SGS_Scene::Scene_FillDragLabel(SGS_DragItem* item, SGS_SceneDragLabel* label)
{
    // The label type is an interface beside the node type, hence the dynamic cast across to the
    // node that the item judges. Zero means refused or missing; otherwise the result is the
    // label's own.
    if (!item || !label || !item->DragItem_AcceptsLabel(dynamic_cast<RTTI_Node*>(label))) return 0;
    return label->DragLabel_Fill(item);
}
