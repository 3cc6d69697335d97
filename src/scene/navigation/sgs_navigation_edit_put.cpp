// Putting a dragged inventory item into the room.
#include "data/dab_factory.h"
#include "platform/os_input_message.h"
#include "scene/ady_body.h"
#include "scene/avatar/sgs_user.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/navigation/sgs_camera_navigation.h"
#include "scene/navigation/sgs_navigation_edit.h"
#include "scene/navigation/sgs_navigation_edit_controls.h"
#include "scene/sgs_camera.h"
#include "scene/sgs_grid.h"
#include "scene/sgs_room_session.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_controller.h"
#include "scene/sgs_scene_host.h"

#include <cmath>

namespace
{
constexpr const char* kHitPositionMethod = "SGS_NavigationEdit::NavigationEdit_GetDragItemHitPosition";
constexpr float kPutFade = 0.1f;

void NavPutLog(int32_t level, const MOS_StringTemp& text)
{
    SGS_NavigationEdit::GetStaticClass()->Class_Log(level, kHitPositionMethod, text);
}

// A visual whose graph has no root counts as its own root. The root's owner may be null, so
// callers test the result.
SGS_Visual* NavPutRootOf(SGS_Visual* visual)
{
    SGS_VisualGraph* root = visual ? visual->Visual_GetGraph()->VisualGraph_GetRoot(0) : nullptr;
    return root ? root->VisualGraph_GetOwner() : visual;
}

// Does nothing when the scene, its camera or the camera's navigation is missing.
void NavPutCamera(SGS_Scene* scene, int32_t enabled)
{
    SGS_Camera* camera = scene ? scene->Scene_GetCurrentCamera() : nullptr;
    if (SGS_CameraNavigation* navigation = camera ? camera->Camera_GetNavigation() : nullptr)
        navigation->CameraNavigation_SetEnabled(enabled);
}
} // namespace

void SGS_NavigationEdit::NavigationEdit_SetPutVisuals(SGS_Visual* preview, SGS_Visual* marker)
{
    // Both visuals must be set before a drag: NavigationEdit_PutDrag returns at once while either
    // is missing.
    m_PutPreview.Reference_Assign(preview);
    m_PutMarker.Reference_Assign(marker);
}

// Answers whether the dragged item may be put where the pointer is. The hovered and the picked
// visual must belong to the same root, then the room's permission, item limit and the kind of item
// decide. A refusal may come after out was written, so the point counts only when 1 is returned.
int32_t SGS_NavigationEdit::NavigationEdit_GetDragItemHitPosition(MAT_Vector3& out)
{
    SGS_SceneController* controller = SGS_SceneHost::SceneHost_SceneController();
    SGS_Scene* scene = controller ? controller->SceneController_GetPointerScene() : nullptr;
    if (!scene)
    {
        NavPutLog(RTTI_Class::LOG_INFO, MOS_StringTemp(u"no hit scene found!"));
        return 0;
    }
    SGS_ScenePick& pick = scene->Scene_GetPick();
    SGS_Member* hovered = pick.m_Member.Get();
    if (!RTTI_IsKindOf(hovered, SGS_Visual::GetStaticClass()))
    {
        NavPutLog(RTTI_Class::LOG_WARN, MOS_StringTemp(u"hit member is NO SGS_Visual!"));
        return 0;
    }
    SGS_Visual* hit = NavPutRootOf(static_cast<SGS_Visual*>(hovered));
    if (!hit)
    {
        NavPutLog(RTTI_Class::LOG_WARN, MOS_StringTemp(u"root visual not found!"));
        return 0;
    }
    // Nothing can be put on a user. The test compares the exact class name and refuses without a
    // log line.
    if (hit->GetClass()->Class_GetName() == MOS_StringT<24, 1>(u"SGS_User")) return 0;
    SGS_Visual* picked = pick.m_Visual.Get();
    if (!picked)
    {
        NavPutLog(RTTI_Class::LOG_WARN, MOS_StringTemp(u"picked visual not found!"));
        return 0;
    }
    out = pick.m_HitPoint;
    SGS_Visual* root = NavPutRootOf(picked);
    if (!root)
    {
        NavPutLog(RTTI_Class::LOG_WARN, MOS_StringTemp(u"picked visual ROOT not found!"));
        return 0;
    }
    // Roots are compared by node name. A mismatch means the hit point belongs to another visual
    // than the hovered one.
    if (!(root->Node_GetName() == hit->Node_GetName()))
    {
        Text text(u"picked visual does not match hit visual! ");
        text += root->Node_GetName();
        text += Text(u" - ");
        text += hit->Node_GetName();
        NavPutLog(RTTI_Class::LOG_WARN, MOS_StringTemp(text));
        return 0;
    }
    SGS_RoomSession* room = SGS_RoomSession::RoomSession_Of(scene->Scene_GetRoomController());
    if (!room || !(room->RoomSession_GetPermissions() & 0x2)) return 0;
    const int32_t own = room->RoomSession_IsOwnRoom();
    if (!own)
    {
        // The limit applies in other people's rooms only, and 0 or less means none. With a limit
        // of 50, the put is allowed at 49 items and refused at 50.
        const int32_t putMax = room->RoomSession_GetPutMax();
        if (putMax > 0 && room->RoomSession_GetItemCount(0) >= putMax) return 0;
    }
    SGS_NavigationEditControlsBase* controls = m_Controls.Get();
    const Text kind = controls ? controls->m_SelectionTexts[1] : Text();
    // A floor can be put only into the user's own room, and only while that has no floor of this
    // sort. A background needs just a room without one.
    if (kind == Text(u"floor")) return own && !room->RoomSession_HasDecoFloor() ? 1 : 0;
    if (kind == Text(u"background")) return room->RoomSession_HasDecoBackground() ? 0 : 1;
    return 1;
}

void SGS_NavigationEdit::OnGesturePanImplementation(const EVS_RecordT<const OS_InputMessage*>& record)
{
    const OS_InputMessage* message = record.Arg<0>();
    SGS_NavigationEditControlsBase* controls = m_Controls.Get();
    if (!message || !controls || controls->m_SelectionIndex == -1) return;
    RTTI_Reference<SGS_NavigationEdit> alive(this);
    switch (message->m_Type)
    {
    case OS_InputMessage::MT_GESTURE_PAN_BEGIN:
        // The three gesture messages become phases 1 (begin), 2 (move) and 3 (drop) of
        // NavigationEdit_PutDrag.
        m_PutDragActive = 1;
        NavigationEdit_PutDrag(1);
        break;
    case OS_InputMessage::MT_GESTURE_PAN_HANDLE:
        NavigationEdit_PutDrag(2);
        break;
    case OS_InputMessage::MT_GESTURE_PAN_END:
        m_PutDragActive = 0;
        NavigationEdit_PutDrag(3);
        if (!alive.Get()) return;
        // The item fields are emptied after phase 3, which still reads the index for the put. The
        // controls are fetched again because the drop may have replaced them.
        if (SGS_NavigationEditControlsBase* after = m_Controls.Get())
        {
            after->m_SelectionIndex = -1;
            for (Text& text : after->m_SelectionTexts) text = Text();
        }
        break;
    default:
        break;
    }
}

void SGS_NavigationEdit::NavigationEdit_PutDrag(int32_t phase)
{
    SGS_NavigationEditControlsBase* controls = m_Controls.Get();
    SGS_Scene* scene = Member_GetScene();
    SGS_Visual* preview = m_PutPreview.Get();
    SGS_Visual* marker = m_PutMarker.Get();
    // The put runs once the controls' side has filled the item and both visuals.
    if (!controls || controls->m_SelectionIndex == -1 || !scene || !preview || !marker) return;
    RTTI_Reference<SGS_NavigationEdit> alive(this);
    if (phase == 1)
    {
        scene->Scene_SetInputFocus(3, preview);
        scene->Scene_SetInputFocus(9, preview);
        // Keeps the pan from moving the camera as well; phase 3 turns it on again.
        NavPutCamera(scene, 0);
        // Unpicking and clearing empty the controls' item fields, which hold the dragged item.
        const int32_t item = controls->m_SelectionIndex;
        Text texts[3] = {controls->m_SelectionTexts[0], controls->m_SelectionTexts[1],
                         controls->m_SelectionTexts[2]};
        {
            // The inner scope ends the guard before the alive test, so handlers told of a changed
            // pick have already run by then.
            VisualSet::Guard guard(m_VisualSet.get());
            m_VisualSet->VisualSet_IncrementSelectionCounter();
        }
        if (!alive.Get()) return;
        m_VisualSet->VisualSet_Clear();
        if (!alive.Get()) return;
        if (SGS_NavigationEditControlsBase* after = m_Controls.Get())
        {
            after->m_SelectionIndex = item;
            for (int32_t i = 0; i < 3; ++i) after->m_SelectionTexts[i] = texts[i];
        }
        return;
    }
    MAT_Vector3 p{0.0f, 0.0f, 0.0f};
    // A hit point with an infinite or NaN coordinate counts as refused, so it reaches neither the
    // preview nor the room.
    const int32_t allowed = NavigationEdit_GetDragItemHitPosition(p) && std::isfinite(p.x) &&
                            std::isfinite(p.y) && std::isfinite(p.z);
    if (!alive.Get()) return;
    if (phase == 2)
    {
        if (!allowed)
        {
            // Over a forbidden spot both visuals fade out, but the drag goes on, and the next
            // allowed position shows them again.
            preview->Member_Hide(kPutFade, 0.0f);
            marker->Member_Hide(kPutFade, 0.0f);
            controls->NavigationEditControls_SetPutState(0, 0);
            return;
        }
        preview->Member_Show(kPutFade, 0.0f);
        // Keeps the preview's own rotation and replaces the origin alone.
        MAT_CoordinateSystem placement = preview->Body_GetCoordinateSystem(0);
        placement.origin = p;
        preview->Body_GetDynamics()->Body_SetTargetCoordinateSystem(placement, 0, 0.0f);
        controls->NavigationEditControls_SetPutState(1, 0);
        // A marker without an asset has nothing to show and stays as it is. Otherwise it takes the
        // preview's place, turned by half a turn about z.
        if (marker->Visual_GetCurrentAsset())
        {
            marker->Member_Show(kPutFade, 0.0f);
            MAT_Angle half;
            half.Angle_Set(MAT_GetPi());
            placement.axes.Matrix3_RotateZ(half);
            marker->Body_GetDynamics()->Body_SetTargetCoordinateSystem(placement, 0, 0.0f);
        }
        return;
    }
    if (phase != 3) return;
    // Camera, preview and marker are dealt with before the test of allowed, so a refused drop also
    // ends the drag properly.
    NavPutCamera(scene, 1);
    preview->Member_Hide(kPutFade, 0.0f);
    DAB_GarbageReferencedNode(m_PutMarker);
    if (!allowed) return;
    controls->NavigationEditControls_SetPutState(1, 1);
    SGS_RoomSession* room = NavigationEdit_GetRoomSession();
    if (!room) return;
    if (SGS_Grid* grid = m_Grid.Get())
    {
        // The grid works on boxes, so the point is passed as a box without size, and the offset it
        // returns is added to the position.
        GEO_Box point;
        point.minimum = point.maximum = p;
        p = p + grid->Grid_GetBoxOffset(point);
    }
    // The pi matches the half turn that phase 2 gives the marker.
    room->RoomSession_PutItem(controls->m_SelectionIndex, p, 0.0f, 0.0f, MAT_GetPi());
}
