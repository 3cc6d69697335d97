// The edit gizmo's parts around the picked item and the room's front and back signs.
#include "asset/kinds/sga_visual.h"
#include "data/dab_value.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/navigation/sgs_navigation_edit.h"
#include "scene/sgs_grid.h"
#include "scene/sgs_scene.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
constexpr float kBuildFade = 0.2f;
constexpr float kFade = 0.02f;
constexpr float kColorBound = 1.0633823e37f;

// Appends the decimal index to the prefix, so "grip" and 7 give "grip7". The digits are plain
// ASCII, which makes widening each char to char16_t exact.
std::u16string NavGizmoName(const char16_t* prefix, int32_t index)
{
    std::u16string name(prefix);
    for (char c : std::to_string(index)) name.push_back(static_cast<char16_t>(c));
    return name;
}

float NavGizmoLength(const MAT_Vector3& v)
{
    return std::sqrt(v.Vector3_GetLengthSquared());
}

bool NavGizmoFinite(const MAT_Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
} // namespace

// Creates one hidden part and stores it in slot index: 0 to 5 arrows, 6 to 11 grips, 12 and 13
// rings, 20 and 21 signs. Returns null, leaving the slot untouched, when there is no scene or the
// member can't be created, so users of the slots test each one.
SGS_Visual* SGS_NavigationEdit::NavigationEdit_MakeGizmoPart(int32_t index, const char16_t* prefix,
                                                             const MOS_StringTemp& mesh, int32_t marked)
{
    SGS_Scene* scene = Member_GetScene();
    if (!scene) return nullptr;
    const std::u16string name = NavGizmoName(prefix, index);
    SGS_Visual* part =
        scene->CreateMember<SGS_Visual>(MOS_StringTemp(name.data(), int32_t(name.size())), this, 0);
    if (!part) return nullptr;
    part->Visual_Reset(SGS_Visual::VK_VIEWER_DUMMY, marked);
    if (index >= 20) part->Visual_SetFlags(part->Visual_GetFlags() | SGS_Visual::VF_NOT_PICKABLE_PARENT);
    part->Visual_RequestAsset(mesh, 0, 1, 0);
    part->Member_Hide(kBuildFade, 0.0f);
    m_GizmoParts[index].Reference_Assign(part);
    return part;
}

// Runs once per object: the flag is set before the first part is made, so later calls return at
// once whether or not every part could be created.
void SGS_NavigationEdit::NavigationEdit_BuildGizmo()
{
    if (m_EditFlags & EF_GIZMO_BUILT) return;
    m_EditFlags |= EF_GIZMO_BUILT;
    const MOS_StringTemp arrow(u"axis2.pakc");
    DAB_Node* gripNode = Node_GetChild(MOS_StringTemp(u"gripmesh"), 0);
    // The kind is checked before the static_cast, so a child of another type falls back to a
    // default text instead of being misread.
    const DAB_Text grip = RTTI_IsKindOf(gripNode, DAB_String::GetStaticClass())
                              ? static_cast<DAB_String*>(gripNode)->String_GetValue(0)
                              : DAB_Text();
    for (int32_t i = 0; i < 6; ++i) NavigationEdit_MakeGizmoPart(i, u"axis", arrow, 1);
    for (int32_t i = 6; i < 12; ++i) NavigationEdit_MakeGizmoPart(i, u"grip", MOS_StringTemp(grip), 1);
    for (int32_t i = 12; i < 14; ++i)
        if (SGS_Visual* ring = NavigationEdit_MakeGizmoPart(i, u"axis", arrow, 1))
        {
            MAT_CoordinateSystem frame = MAT_CoordinateSystem::GetStaticIdentity();
            // The second ring is turned half a turn about X, so the pair faces opposite ways.
            if (i == 13) frame.axes.Matrix3_RotateX(MAT_Angle(MAT_GetPi()));
            ring->Body_SetCoordinateSystem(frame, 0);
        }
    // Colour rows: arrows 0, 2, 4, grips 1, 3, 5, rings 6.
    DAB_Node* colorNode = Node_GetChild(MOS_StringTemp(u"gripcolor"), 0);
    const auto* colors = RTTI_IsKindOf(colorNode, DAB_Vector3::GetStaticClass())
                             ? static_cast<DAB_Vector3*>(colorNode)
                             : nullptr;
    for (int32_t i = 0; i < 14; ++i)
    {
        SGS_Visual* part = m_GizmoParts[i].Get();
        if (!part) continue;
        // Integer division gives both parts of an axis the same row: arrows 2 and 3 take (3 / 2) *
        // 2 = 2, grips 8 and 9 take ((9 - 6) / 2) * 2 + 1 = 3.
        const int32_t row = i < 6 ? (i / 2) * 2 : i < 12 ? ((i - 6) / 2) * 2 + 1 : 6;
        const DAB_Vector3Value v = colors ? colors->Vector3_GetValue(row) : DAB_Vector3Value();
        const auto clamp = [](float c) { return std::clamp(c, -kColorBound, kColorBound); };
        part->Member_SetColor({clamp(v.x), clamp(v.y), clamp(v.z), 1.0f}, 0);
    }
    m_GizmoMode = GIZMO_HIDDEN;
    NavigationEdit_MakeGizmoPart(20, u"frontbacksign", MOS_StringTemp(u"scene-view-front-000.pakc"), 0);
    NavigationEdit_MakeGizmoPart(21, u"frontbacksign", MOS_StringTemp(u"scene-view-back-000.pakc"), 0);
}

// Moves the parts that belong to the current mode onto the picked item: mode 5 places the rings,
// other modes up to 4 the arrows and grips. It returns early, leaving the parts where they are,
// outside edit mode, without a picked item or while the gizmo is hidden.
void SGS_NavigationEdit::NavigationEdit_PlaceGizmo()
{
    SGS_Scene* scene = Member_GetScene();
    SGS_Visual* item = NavigationEdit_GetPickedVisual();
    if (!scene || !(scene->Scene_GetFlags() & SGS_Scene::FLAG_EDIT_MODE) || !item ||
        m_GizmoMode == GIZMO_HIDDEN)
        return;
    const MAT_CoordinateSystem& pivot = item->Body_GetCoordinateSystem(1);
    // The origin of the inverse is the point that the pivot frame maps to zero, in the same space
    // as the mesh box. The extents below are measured from it.
    const MAT_Vector3 offset = pivot.CoordinateSystem_GetInverse().origin;
    MAT_CoordinateSystem world = item->Body_GetWorld();
    const MAT_Vector3 centre = world.CoordinateSystem_Transform(offset);
    if (m_GizmoMode == 5)
    {
        for (int32_t i = 12; i < 14; ++i)
            if (SGS_Visual* ring = m_GizmoParts[i].Get())
            {
                // The rings follow the item in x and y only; their height is fixed.
                ring->Body_SetPosition({centre.x, centre.y, 1.5f}, 0);
                ring->Body_SetScale({1.75f, 1.75f, 1.5f}, 0);
            }
        return;
    }
    if (m_GizmoMode > 4) return;
    // The item's box; an item without one gets arrows of length 0.25 from its pivot.
    MAT_Vector3 low{0.0f, 0.0f, 0.0f}, high{0.0f, 0.0f, 0.0f};
    if (const SGA_Visual* asset = item->Visual_GetCurrentAsset())
    {
        const GEO_Box box = asset->Visual_GetMeshBox();
        // Rejects boxes with NaN, infinite or inverted bounds, which would otherwise end up in the
        // scales and positions of the parts.
        if (NavGizmoFinite(box.minimum) && NavGizmoFinite(box.maximum) && box.minimum.x <= box.maximum.x &&
            box.minimum.y <= box.maximum.y && box.minimum.z <= box.maximum.z)
        {
            low = box.minimum;
            high = box.maximum;
        }
    }
    const float sx = NavGizmoLength(pivot.axes.row[0]);
    const float sy = NavGizmoLength(pivot.axes.row[1]);
    const float sz = NavGizmoLength(pivot.axes.row[2]);
    // Distance from the pivot point to each side of the box, scaled, plus a margin of 0.25. With
    // low.x = -1, offset.x = 0 and sx = 2 the first entry is 2.25. The order, low then high for x,
    // y and z, must match the rotations chosen by i below.
    const float extent[6] = {
        std::fabs((low.x - offset.x) * sx) + 0.25f, std::fabs((high.x - offset.x) * sx) + 0.25f,
        std::fabs((low.y - offset.y) * sy) + 0.25f, std::fabs((high.y - offset.y) * sy) + 0.25f,
        std::fabs((low.z - offset.z) * sz) + 0.25f, std::fabs((high.z - offset.z) * sz) + 0.25f,
    };
    // The item's scale is already in the extents. Unit axes keep it from being applied twice and
    // make extent[i] a true distance along row 2 when the grip is moved.
    for (MAT_Vector3& r : world.axes.row) r.Normalize();
    const float quarter = 0.5f * MAT_GetPi();
    for (int32_t i = 0; i < 6; ++i)
    {
        MAT_CoordinateSystem frame = world;
        // Each turn aims the frame's Z axis at side i of the box; side 5 needs none, as Z already
        // points there.
        if (i == 0) frame.axes.Matrix3_RotateY(MAT_Angle(-quarter));
        if (i == 1) frame.axes.Matrix3_RotateY(MAT_Angle(quarter));
        if (i == 2) frame.axes.Matrix3_RotateX(MAT_Angle(quarter));
        if (i == 3) frame.axes.Matrix3_RotateX(MAT_Angle(-quarter));
        if (i == 4) frame.axes.Matrix3_RotateX(MAT_Angle(MAT_GetPi()));
        if (SGS_Visual* arrow = m_GizmoParts[i].Get())
        {
            arrow->Body_SetScale({1.0f, 1.0f, extent[i]}, 1);
            arrow->Body_SetCoordinateSystem(frame, 0);
        }
        if (SGS_Visual* grip = m_GizmoParts[i + 6].Get())
        {
            // The arrow has already taken the unshifted frame, so only the grip moves out to the
            // arrow's far end.
            frame.origin = frame.origin + frame.axes.row[2] * extent[i];
            grip->Body_SetScale({1.4f, 1.4f, 1.4f}, 1);
            grip->Body_SetCoordinateSystem(frame, 0);
        }
    }
}

// Shows the signs in edit mode when there is a grid and hides them outside it. In edit mode
// without a grid, or without a scene, they stay as they are.
void SGS_NavigationEdit::NavigationEdit_PlaceSigns()
{
    if (!(m_EditFlags & EF_GIZMO_BUILT)) return;
    SGS_Scene* scene = Member_GetScene();
    SGS_Visual* front = m_GizmoParts[20].Get();
    SGS_Visual* back = m_GizmoParts[21].Get();
    SGS_Grid* grid = m_Grid.Get();
    if (scene && (scene->Scene_GetFlags() & SGS_Scene::FLAG_EDIT_MODE) && grid)
    {
        const GEO_Box& room = grid->Grid_GetBox();
        // Middle of the room in x: bounds 2 and 10 give (10 - 2) * 0.5 + 2 = 6.
        const float cx = (room.maximum.x - room.minimum.x) * 0.5f + room.minimum.x;
        if (front)
        {
            // The front sign stands one unit outside the room's low y side, turned by half a turn;
            // the back sign stands one unit beyond the high y side and keeps its rotation.
            front->Body_SetPosition({cx, room.minimum.y - 1.0f, room.minimum.z}, 0);
            front->Body_SetRotation(
                MAT_Matrix3::Matrix3_SetEulerAngles(MAT_Angle(MAT_GetPi()), MAT_Angle(), MAT_Angle()), 0);
            front->Member_Show(kFade, 0.0f);
        }
        if (back)
        {
            back->Body_SetPosition({cx, room.maximum.y + 1.0f, room.minimum.z}, 0);
            back->Member_Show(kFade, 0.0f);
        }
        return;
    }
    if (!scene || (scene->Scene_GetFlags() & SGS_Scene::FLAG_EDIT_MODE)) return;
    if (front) front->Member_Hide(kFade, 0.0f);
    if (back) back->Member_Hide(kFade, 0.0f);
}
