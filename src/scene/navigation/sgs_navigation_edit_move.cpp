// Drags, turns, nudges and snapping of the room edit logic.
#include "base/sort_function.h"
#include "data/dab_value.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/navigation/sgs_navigation_edit.h"
#include "scene/navigation/sgs_navigation_edit_controls.h"
#include "scene/sgs_camera.h"
#include "scene/sgs_scene.h"

#include <cmath>

namespace
{
// Smallest size of view ray times plane normal that NavigationEdit_MoveOnPlane still divides by.
// With a ray closer to parallel, the hit point would run off towards infinity.
constexpr float kPlaneEpsilon = 1.1920929e-7f; // 2^-23
// Gap kept between an item's origin and the face it snaps to, measured along the face normal: a
// flat face at z 0.8 puts the origin at 0.8051.
constexpr float kSurfaceLift = 0.0051f;
// Length of one nudge while grid snapping is off; with it on, the "snappos" step is used instead.
constexpr float kNudgeStep = 0.025f;

// A drag multiplies many small turns into the same matrix. Setting the rows back to length 1 keeps
// the rounding errors from building up into a scale; a scale that was there before is lost too.
void NavMoveNormalizeRows(MAT_Matrix3& m)
{
    for (MAT_Vector3& r : m.row) r.Normalize();
}

// Anything other than 0 or 1 turns about z, so an axis index has to be brought into 0 to 2 before
// the call.
void NavMoveTurnAbout(MAT_Matrix3& m, int32_t axis, const MAT_Angle& a)
{
    if (axis == 0)
        m.Matrix3_RotateX(a);
    else if (axis == 1)
        m.Matrix3_RotateY(a);
    else
        m.Matrix3_RotateZ(a);
}

float NavMoveLength(const MAT_Vector3& v)
{
    return std::sqrt(v.Vector3_GetLengthSquared());
}

// The pointer position: absolute (relative 0, for rays) or relative to the scene's area (1).
MAT_Vector2 NavMovePointer(SGS_Scene* scene, int32_t relative)
{
    MAT_Vector2 p{0.0f, 0.0f};
    scene->Scene_GetPick().ScenePick_GetMousePosition(p, relative);
    return p;
}

// The camera's view direction on the floor plane, (0, 0, 0) when it looks straight up or down.
bool NavMoveCameraHeading(SGS_Scene* scene, MAT_Vector3& out)
{
    SGS_Camera* camera = scene ? scene->Scene_GetCurrentCamera() : nullptr;
    if (!camera) return false;
    const MAT_Vector3& view = camera->Body_GetCoordinateSystem(0).axes.row[1];
    // Not of length 1: the more the camera tilts, the shorter it gets. Callers normalise it or use
    // its direction alone.
    out = {view.x, view.y, 0.0f};
    return true;
}
} // namespace

// ---- orientation fitting ----

float OrientationTransformer::Function_Evaluate(float t)
{
    // Mode 0 turns the start's up row about m_TurnAxis by t and measures how well it meets the
    // normal. Mode 1 turns the target frame about its own up axis and measures how well one of the
    // other rows meets m_OtherRow.
    if (m_Mode == 0)
    {
        const MAT_Matrix3 r = MAT_Matrix3::Matrix3_SetAxisAngle(MAT_Angle(t), m_TurnAxis);
        return MAT_Dot(r.Matrix3_Transform(m_UpRow), m_Normal);
    }
    MAT_Matrix3 frame = m_TargetFrame;
    NavMoveTurnAbout(frame, m_UpAxis, MAT_Angle(t));
    return MAT_Dot(frame.row[m_OtherAxis], m_OtherRow);
}

// Gives a rotation like start, but with row upAxis along the normal. An up row well away from the
// normal swings the whole start rotation over. One within the cone of the normal, or of its
// opposite, takes a fresh frame built on the normal, which is then turned about the up axis.
MAT_Matrix3 OrientationTransformer::OrientationTransformer_Align(float cone, const MAT_Matrix3& start,
                                                                 int32_t upAxis, const MAT_Vector3& normal)
{
    OrientationTransformer f;
    // Wraps any index into 0 to 2, negative ones too: -1 becomes 2 and 4 becomes 1.
    const int32_t a = ((upAxis % 3) + 3) % 3;
    MAT_Matrix3 s = start;
    NavMoveNormalizeRows(s);
    MAT_Vector3 n = normal;
    n.Normalize();
    const MAT_Vector3 q = s.row[a];
    const float dot = MAT_Dot(q, n);
    // Already aligned: start goes back as it came, with its row lengths, so an upright item over a
    // level floor is not disturbed.
    if (std::fabs(dot - 1.0f) <= MAT_kZero) return start;
    f.m_UpRow = q;
    f.m_UpAxis = a;
    f.m_Normal = n;
    // With a cone of 5 degrees the cosine is about 0.996, so a wall at right angles (dot 0) is
    // handled here, while a slope of 3 degrees (dot about 0.9986) goes on to mode 1.
    if (std::fabs(dot) <= std::cos(cone))
    {
        f.m_Mode = 0;
        f.m_TurnAxis = MAT_Cross(q, normal);
        float angle = 0.0f;
        // Parallel vectors have a cross product of zero and so give no axis to search around; the
        // angle then follows from the sign of the dot product.
        if (f.m_TurnAxis.Vector3_GetLengthSquared() > MAT_kZero)
            angle = f.Function_Maximize(-MAT_GetPi(), MAT_GetPi());
        else
            angle = dot >= 0.0f ? 0.0f : MAT_GetPi();
        const MAT_Matrix3 r = MAT_Matrix3::Matrix3_SetAxisAngle(MAT_Angle(angle), f.m_TurnAxis);
        // Every row of the start rotation turned by r.
        return r.Matrix3_Multiply(s);
    }
    f.m_Mode = 1;
    f.m_TargetFrame = MAT_Matrix3::Matrix3_SetBasisFromVector(n, a);
    float best[2] = {0.0f, 0.0f};
    float g[2] = {0.0f, 0.0f};
    for (int32_t i = 0; i < 2; ++i)
    {
        f.m_OtherAxis = (a + i + 1) % 3;
        const MAT_Vector3& other = s.row[f.m_OtherAxis];
        f.m_OtherRow = other * (1.0f - MAT_Dot(other, n));
        best[i] = f.Function_Maximize(-MAT_GetPi(), MAT_GetPi());
        g[i] = best[i] > 1.0f ? 0.0f : best[i] < -1.0f ? MAT_GetPi() : std::acos(best[i]);
    }
    const float chosen = MAT_WrapAngle(g[0] > g[1] ? best[0] : best[1]);
    MAT_Matrix3 result = f.m_TargetFrame;
    // The scale of each start row is put back here, as s was normalised for the search.
    for (int32_t i = 0; i < 3; ++i) result.row[i] = result.row[i] * NavMoveLength(start.row[i]);
    NavMoveTurnAbout(result, a, MAT_Angle(chosen));
    return result;
}

// ---- steps ----

float SGS_NavigationEdit::NavigationEdit_RoundToStep(float v, float step)
{
    // A zero step means no snapping on that axis and hands v back. The negated test sends a NaN
    // step the same way, and the division below never sees zero.
    if (!(std::fabs(step) > MAT_kZero)) return v;
    // Rounds to the nearest multiple, halves upwards: with step 0.25, 0.13 gives floor(0.52 + 0.5)
    // = 1 and so 0.25, while -0.125 gives 0.
    return std::floor(v / step + 0.5f) * step;
}

// Reads the step from a child node of the given name, here "snappos" or "snaprot". A child that is
// not a DAB_Vector3 yields zeros, which NavigationEdit_RoundToStep takes as no snapping.
MAT_Vector3 SGS_NavigationEdit::NavigationEdit_GetSnapStep(const char16_t* name) const
{
    DAB_Node* child = const_cast<SGS_NavigationEdit*>(this)->Node_GetChild(MOS_StringTemp(name), 0);
    if (!RTTI_IsKindOf(child, DAB_Vector3::GetStaticClass())) return {0.0f, 0.0f, 0.0f};
    const DAB_Vector3Value v = static_cast<DAB_Vector3*>(child)->Vector3_GetValue(0);
    return {v.x, v.y, v.z};
}

// ---- drag mode and moves ----

int32_t SGS_NavigationEdit::NavigationEdit_GetDragMode() const
{
    // The order of the tests is the priority: the lift flag beats everything, a ring lifts too,
    // and on an item the control flag beats snapping to items. The move steps ask again on each
    // call, so a flag that changes during a drag takes effect at once.
    if (m_EditFlags & EF_LIFT) return DM_LIFT;
    if (m_HitKind == HK_RING) return DM_LIFT;
    if (m_HitKind != HK_ITEM) return DM_NO_PLANE;
    if (m_EditFlags & EF_CONTROL) return DM_LIFT;
    if (NavigationEdit_IsSnapToItem()) return DM_SNAP_TO_ITEM;
    return DM_FLOOR_PLANE;
}

int32_t SGS_NavigationEdit::NavigationEdit_BeginMove(int32_t strict)
{
    // Reset first, so that a failed start leaves no old mode behind. The next move step on an item
    // then finds a different mode and tries to begin again.
    m_DragMode = DM_NO_PLANE;
    SGS_Visual* picked = NavigationEdit_GetPickedVisual();
    SGS_Scene* scene = Member_GetScene();
    if (!picked || !scene) return 0;
    const GEO_Ray ray = scene->Scene_ScreenToWorldRay(NavMovePointer(scene, 0), 0);
    SGS_Visual::PickHit hit;
    // Seeded with the stored point, so a start that is not strict has a grab point to go on with
    // when the ray misses.
    hit.point = m_HitPoint;
    const int32_t found = picked->Visual_PickRay(ray, hit, nullptr, MOS_StringTemp(u""));
    if (found || !strict) m_HitPoint = hit.point;
    if (!found && strict) return 0;
    m_DragMode = NavigationEdit_GetDragMode();
    // The landed vis file names no up axis: items stand on their z axis.
    m_UpAxis = 2;
    // Becomes the set's stored colour mode, to which the selection returns after it has been shown
    // as blocked.
    m_VisualSet->VisualSet_SetColorMode(CM_DRAGGED);
    if (m_DragMode == DM_LIFT)
    {
        // Lifting uses an upright plane through the grabbed point, facing along the camera
        // heading, so pointer movement up and down becomes z. Points on it satisfy dot(normal, p)
        // + distance = 0: heading (0, 1, 0) and a hit at (2, 3, 1) give distance -3.
        MAT_Vector3 heading{0.0f, 0.0f, 0.0f};
        NavMoveCameraHeading(scene, heading);
        heading.Normalize();
        m_PlaneNormal = heading;
        m_PlaneDistance = -MAT_Dot(heading, m_HitPoint);
    }
    else if (m_DragMode == DM_FLOOR_PLANE)
    {
        // A level plane at the height of the grabbed point, not of the item's origin, so the point
        // under the pointer stays under it.
        m_PlaneNormal = {0.0f, 0.0f, 1.0f};
        m_PlaneDistance = -m_HitPoint.z;
    }
    const MAT_CoordinateSystem& placement = picked->Body_GetCoordinateSystem(0);
    m_DragStartRotation = m_DragRotation = placement.axes;
    m_DragPosition = placement.origin;
    // Taken off each later hit, so the item does not jump with its origin to the pointer: a hit at
    // (2, 3, 1) on an item at (1.5, 3, 0) gives (0.5, 0, 1).
    m_GrabOffset = m_HitPoint - m_DragPosition;
    // VisualSet_ApplyToSelection places the other selected visuals from these transforms, so they
    // must be taken before the first step.
    m_VisualSet->VisualSet_StoreStartTransforms();
    return 1;
}

int32_t SGS_NavigationEdit::NavigationEdit_MoveOnPlane()
{
    SGS_Visual* picked = NavigationEdit_GetPickedVisual();
    SGS_Scene* scene = Member_GetScene();
    if (!picked || !scene) return 0;
    // The mode changed during the drag: plane and grab offset belong to the old one. A fresh start
    // takes both from the item's present place, so nothing jumps.
    if (NavigationEdit_GetDragMode() != m_DragMode) return NavigationEdit_BeginMove(1);
    const GEO_Ray ray = scene->Scene_ScreenToWorldRay(NavMovePointer(scene, 0), 0);
    const float denominator = MAT_Dot(ray.direction, m_PlaneNormal);
    // Also turns away NaN, because the comparison is negated. A camera that looks straight down
    // has no heading, so a lift ends here without a move.
    if (!(std::fabs(denominator) >= kPlaneEpsilon)) return 0;
    // Ray parameter of the plane hit. From (0, 0, 10) straight down onto distance -0.8: -(10 -
    // 0.8) / -1 = 9.2, so the hit lies at z 0.8.
    const float t = -(MAT_Dot(ray.origin, m_PlaneNormal) + m_PlaneDistance) / denominator;
    const MAT_Vector3 hit = ray.origin + ray.direction * t;
    if (!std::isfinite(hit.x) || !std::isfinite(hit.y) || !std::isfinite(hit.z)) return 0;
    // A lift changes z alone and a floor drag x and y alone; the other coordinates keep their
    // value from the start of the drag.
    if (m_DragMode == DM_LIFT)
        m_DragPosition.z = hit.z - m_GrabOffset.z;
    else
    {
        m_DragPosition.x = hit.x - m_GrabOffset.x;
        m_DragPosition.y = hit.y - m_GrabOffset.y;
    }
    if (NavigationEdit_IsSnapToGrid())
    {
        // Rounding covers all three axes, so a floor drag also brings an item's z onto the grid.
        // The moved axes are computed anew from the hit each time, so rounding does not hold back
        // slow drags.
        const MAT_Vector3 step = NavigationEdit_GetSnapStep(u"snappos");
        m_DragPosition = {NavigationEdit_RoundToStep(m_DragPosition.x, step.x),
                          NavigationEdit_RoundToStep(m_DragPosition.y, step.y),
                          NavigationEdit_RoundToStep(m_DragPosition.z, step.z)};
    }
    // Multiples of 2^-16, as the room server keeps them.
    for (float* v : {&m_DragPosition.x, &m_DragPosition.y, &m_DragPosition.z})
        *v = static_cast<float>(static_cast<int64_t>(std::floor(*v * 65536.0f + 0.5f))) / 65536.0f;
    return 1;
}

// ---- turns ----

int32_t SGS_NavigationEdit::NavigationEdit_BeginTurn()
{
    SGS_Visual* picked = NavigationEdit_GetPickedVisual();
    SGS_Scene* scene = Member_GetScene();
    if (!picked || !scene) return 0;
    m_VisualSet->VisualSet_SetColorMode(CM_DRAGGED);
    const MAT_Vector2 m = NavMovePointer(scene, 1);
    m_TurnPointer = {m.x, m.y, 0.0f};
    // Tells the first NavigationEdit_Turn on a gizmo handle to take the pointer's position then as
    // its zero, so that grabbing a handle turns nothing.
    m_HandleBase = kUnset;
    m_TurnMatrix = picked->Body_GetCoordinateSystem(0).axes;
    m_VisualSet->VisualSet_StoreStartTransforms();
    return 1;
}

// Adds the pointer's movement since the last call to m_TurnMatrix and hands out the rotation to
// apply. Without a handle the item turns about z by sideways movement; handles 0 to 5 turn about
// one axis each. NavigationEdit_BeginTurn must have set the matrix and the starting pointer.
int32_t SGS_NavigationEdit::NavigationEdit_Turn(MAT_Matrix3& out)
{
    SGS_Visual* picked = NavigationEdit_GetPickedVisual();
    SGS_Scene* scene = Member_GetScene();
    if (!picked || !scene) return 0;
    const MAT_Vector2 m = NavMovePointer(scene, 1);
    const bool grid = NavigationEdit_IsSnapToGrid() != 0;
    const MAT_Vector3 snaprot = grid ? NavigationEdit_GetSnapStep(u"snaprot") : MAT_Vector3{0.0f, 0.0f, 0.0f};
    const float degrees = MAT_GetStaticDegreesToRadians();
    const int32_t h = m_GizmoHandle;
    if (h < 0)
    {
        // One pixel is one degree: 10 pixels to the right give -10 degrees. The pointer is stored
        // anew below, so each call adds just the movement since the last.
        const float angle = MAT_WrapAngle(-(m.x - m_TurnPointer.x) * degrees);
        m_TurnPointer = {m.x, m.y, 0.0f};
        m_TurnMatrix.Matrix3_ApplyInverseRotationZ(MAT_Angle(angle));
        NavMoveNormalizeRows(m_TurnMatrix);
        out = m_TurnMatrix;
        const float step = snaprot.z * degrees;
        // Only the result is snapped; m_TurnMatrix keeps the exact angle, or slow movements would
        // be rounded away each time. With a step of 15 degrees, z at 22 gives 15 and at 23 gives
        // 30, while x and y stay.
        if (grid && std::fabs(step) > MAT_kZero)
        {
            MAT_Angle z, x, y;
            m_TurnMatrix.Matrix3_GetEulerAngles(&z, &x, &y);
            z = MAT_Angle(MAT_WrapAngle(NavigationEdit_RoundToStep(z.angle, step)));
            out = MAT_Matrix3::Matrix3_SetEulerAngles(z, x, y);
        }
        return 1;
    }
    SGS_Visual* part = h <= 5 ? m_GizmoParts[h].Get() : nullptr;
    if (part)
    {
        const MAT_CoordinateSystem& frame = part->Body_GetCoordinateSystem(0);
        // The handle's third axis is projected to the screen, and c is the pointer's signed
        // distance in pixels from that line. With u = (1, 0), p0 = (100, 100) and the pointer at
        // (130, 112), c is 12.
        const MAT_Vector3 p0 = scene->Scene_WorldToScreen(frame.origin);
        const MAT_Vector3 p1 = scene->Scene_WorldToScreen(frame.origin + frame.axes.row[2]);
        MAT_Vector3 u{p1.x - p0.x, p1.y - p0.y, 0.0f};
        u.Normalize();
        const float c = u.x * (m.y - p0.y) - u.y * (m.x - p0.x);
        if (m_HandleBase == kUnset) m_HandleBase = c;
        float angle = (c - m_HandleBase) * degrees;
        // Handles come in pairs per axis: 0 and 1 for x, 2 and 3 for y, 4 and 5 for z.
        const float step = (h < 2 ? snaprot.x : h < 4 ? snaprot.y : snaprot.z) * degrees;
        if (grid)
        {
            // Steps here count from the last turn, not from absolute angles. With 15 degrees, 7
            // pixels round to 0 and the base stays; at 8 the item turns by 15 and the base moves
            // up.
            angle = NavigationEdit_RoundToStep(angle, step);
            // Small movements add up until half a step is reached.
            if (std::fabs(angle) > MAT_kZero) m_HandleBase = c;
        }
        else
            m_HandleBase = c;
        // The two handles of a pair turn opposite ways: 3 turns about y by the angle, 2 by its
        // negative.
        const MAT_Angle turn = MAT_Angle((h % 2) ? angle : -angle);
        NavMoveTurnAbout(m_TurnMatrix, h / 2, turn);
        NavMoveNormalizeRows(m_TurnMatrix);
    }
    out = m_TurnMatrix;
    return 1;
}

// ---- the drag ----

void SGS_NavigationEdit::NavigationEdit_DragSelection(SGS_Member*, int32_t transition, int32_t button)
{
    if (!(m_EditFlags & EF_DRAG_ARMED)) return;
    SGS_Visual* picked = NavigationEdit_GetPickedVisual();
    if (!picked || picked->Visual_GetKind() == SGS_Visual::VK_FLOOR) return;
    // Applying a placement can end this object's life, so the reference is tested before members
    // are used again.
    RTTI_Reference<SGS_NavigationEdit> alive(this);
    // With the box gizmo the left button's move branch is skipped, and every button goes to the
    // turning part below.
    const bool box = (m_EditFlags & EF_BOX_GIZMO) != 0;
    if (!box && button == SGS_ScenePick::BT_LEFT)
    {
        if (m_HitKind != HK_RING && m_HitKind != HK_GIZMO && m_HitKind != HK_ITEM) return;
        if (transition == SGS_Member::ST_ENTERED)
        {
            // Mode 5 moves and mode 4 turns. The start is not strict, so a ray that misses the
            // item still begins the drag.
            if (m_GizmoMode == 5)
                NavigationEdit_BeginMove(0);
            else if (m_GizmoMode == 4)
                NavigationEdit_BeginTurn();
        }
        else if (transition == SGS_Member::ST_REPEATED)
        {
            if (m_GizmoMode == 5)
            {
                int32_t applied = 0;
                // Snapping yields a position and a rotation, applied one after the other; a
                // failure stops the chain. The plane move changes the position alone.
                if (m_DragMode == DM_SNAP_TO_ITEM)
                    applied = NavigationEdit_SnapToItem() &&
                              m_VisualSet->VisualSet_ApplyToSelection(&m_DragPosition, nullptr) &&
                              alive.Get() &&
                              m_VisualSet->VisualSet_ApplyToSelection(nullptr, &m_DragRotation);
                else
                    applied = NavigationEdit_MoveOnPlane() &&
                              m_VisualSet->VisualSet_ApplyToSelection(&m_DragPosition, nullptr);
                if (applied && alive.Get()) NavigationEdit_PlaceGizmo();
            }
            else if (m_GizmoMode == 4)
            {
                MAT_Matrix3 turned;
                if (NavigationEdit_Turn(turned) &&
                    m_VisualSet->VisualSet_ApplyToSelection(nullptr, &turned) && alive.Get())
                    NavigationEdit_PlaceGizmo();
            }
            else
                NavigationEdit_PlaceGizmo();
        }
        else if (transition == SGS_Member::ST_LEFT && m_GizmoMode <= 5)
            NavigationEdit_CommitMove();
        return;
    }
    // From here on a drag can only turn. Rings are left out, as they serve for lifting.
    if (!box && button != SGS_ScenePick::BT_RIGHT) return;
    if (m_HitKind != HK_GIZMO && m_HitKind != HK_ITEM) return;
    if (transition == SGS_Member::ST_ENTERED)
    {
        if (m_GizmoMode == 4) NavigationEdit_BeginTurn();
    }
    else if (transition == SGS_Member::ST_REPEATED)
    {
        MAT_Matrix3 turned;
        if (m_GizmoMode == 4 && NavigationEdit_Turn(turned) &&
            m_VisualSet->VisualSet_ApplyToSelection(nullptr, &turned) && alive.Get())
            NavigationEdit_PlaceGizmo();
    }
    else if (transition == SGS_Member::ST_LEFT)
        NavigationEdit_CommitMove();
}

// ---- nudges ----

void SGS_NavigationEdit::NavigationEdit_NudgeSelection(float dx, float dy, float dz)
{
    if (m_GizmoMode != 5 || m_HitKind == HK_WINDOW) return;
    SGS_Visual* picked = NavigationEdit_GetPickedVisual();
    SGS_Scene* scene = Member_GetScene();
    MAT_Vector3 heading{0.0f, 0.0f, 0.0f};
    if (!picked || picked->Visual_GetKind() == SGS_Visual::VK_FLOOR || !NavMoveCameraHeading(scene, heading))
        return;
    MAT_Vector3 d{0.0f, 0.0f, dz};
    // A vertical nudge ignores dx and dy. A level one is turned by quarter turns to suit the
    // camera.
    if (dz == 0.0f)
    {
        // The heading picks the nearest quarter turn: below 45 degrees (dx, dy) stays, up to 135
        // it turns by 90 to the heading's side, beyond that it is reversed. Thus (1, 0) becomes
        // (0, 1) at +90 and (0, -1) at -90.
        const float h = MAT_WrapAngle(MAT_Vector2{heading.x, heading.y}.Vector2_GetHeading());
        const float quarter = 0.25f * MAT_GetPi();
        const float a = std::fabs(h);
        if (a < quarter)
            d = {dx, dy, 0.0f};
        else if (a < 3.0f * quarter)
            d = h >= 0.0f ? MAT_Vector3{-dy, dx, 0.0f} : MAT_Vector3{dy, -dx, 0.0f};
        else
            d = {-dx, -dy, 0.0f};
        if (d.Vector3_GetLengthSquared() <= MAT_kZero) return;
    }
    MAT_Vector3 p = picked->Body_GetCoordinateSystem(0).origin;
    if (!NavigationEdit_IsSnapToGrid())
        p = p + d * kNudgeStep;
    else
    {
        const MAT_Vector3 s = NavigationEdit_GetSnapStep(u"snappos");
        const float steps[3] = {s.x, s.y, s.z};
        const float dirs[3] = {d.x, d.y, d.z};
        float* out[3] = {&p.x, &p.y, &p.z};
        // The extra thousandth tips positions midway between grid lines over in the nudge's
        // direction. At 0.625 with step 0.25, a nudge of -1 gives 0.37475 and rounds to 0.25,
        // where an exact step would round back to 0.5. Axes without movement are rounded too.
        for (int32_t i = 0; i < 3; ++i)
        {
            *out[i] = steps[i] * dirs[i] * 1.001f + *out[i];
            *out[i] = NavigationEdit_RoundToStep(*out[i], steps[i]);
        }
    }
    RTTI_Reference<SGS_NavigationEdit> alive(this);
    if (!m_VisualSet->VisualSet_ApplyToSelection(&p, nullptr) || !alive.Get()) return;
    NavigationEdit_CommitMove();
    if (!alive.Get()) return;
    NavigationEdit_PlaceGizmo();
    // Must follow the commit, which records the old start as the undo position. The next nudge
    // then begins from here.
    m_VisualSet->VisualSet_StoreStartTransforms();
}

// ---- snapping onto items ----

int32_t SGS_NavigationEdit::NavigationEdit_SnapToItem()
{
    SGS_Visual* picked = NavigationEdit_GetPickedVisual();
    SGS_Scene* scene = Member_GetScene();
    if (!picked || !scene) return 0;
    if (NavigationEdit_GetDragMode() != m_DragMode) return NavigationEdit_BeginMove(1);
    MAT_Vector3 step{0.0f, 0.0f, 0.0f};
    const bool grid = NavigationEdit_IsSnapToGrid() != 0;
    if (grid) step = NavigationEdit_GetSnapStep(u"snappos");
    const GEO_Ray ray = scene->Scene_ScreenToWorldRay(NavMovePointer(scene, 0), 0);
    const MAT_Vector2 area = NavMovePointer(scene, 1);
    // Whole pixels, cut towards zero, for the test against the render rectangles below.
    const float px = static_cast<float>(static_cast<int32_t>(area.x));
    const float py = static_cast<float>(static_cast<int32_t>(area.y));
    bool found = false;
    MAT_Vector3 best{1e10f, 0.0f, 0.0f};
    MAT_Vector3 bestNormal{0.0f, 0.0f, 1.0f};
    RTTI_List* nodes = scene->Scene_GetGraphList(SGS_Scene::SCENE_LIST::SL_VISUAL, 0);
    if (!nodes) return 0;
    RTTI_List::Iterator walk;
    CON_Array1D<SGS_Visual::PickHit> faces;
    for (RTTI_Node* node = walk.Iterator_First(*nodes); node; node = walk.Iterator_Next())
    {
        if (!RTTI_IsKindOf(node, SGS_Visual::GetStaticClass())) continue;
        auto* visual = static_cast<SGS_Visual*>(node);
        // The screen rectangle rules out visuals away from the pointer before the costlier ray
        // test.
        REN_RenderArea rect;
        visual->Visual_GetRenderArea(rect, 0, 0);
        if (px < rect.m_Rect[0] || py < rect.m_Rect[1] || px > rect.m_Rect[2] || py > rect.m_Rect[3])
            continue;
        // Selected visuals are passed over, or the dragged item would snap onto itself.
        const int32_t kind = visual->Visual_GetKind();
        if (kind == SGS_Visual::VK_VIEWER_DUMMY || kind == SGS_Visual::VK_ATTACHMENT ||
            kind == SGS_Visual::VK_HALO || m_VisualSet->VisualSet_IsSelected(visual))
            continue;
        SGS_Visual::PickHit hit;
        if (!visual->Visual_PickRay(ray, hit, nullptr, MOS_StringTemp(u""))) continue;
        MAT_Vector3 c = hit.point;
        MAT_Vector3 normal = hit.normal;
        if (grid)
        {
            // The faces above the rounded point that face the viewer; the pick ray lists only the
            // faces that face it, so the vertical ray comes down from above.
            c.x = NavigationEdit_RoundToStep(c.x, step.x);
            c.y = NavigationEdit_RoundToStep(c.y, step.y);
            const GEO_Ray down{{c.x, c.y, 1000.0f}, {0.0f, 0.0f, -1.0f}};
            SGS_Visual::PickHit first;
            if (!visual->Visual_PickRay(down, first, &faces, MOS_StringTemp(u""))) continue;
            float nearest = 0.0f;
            bool face = false;
            // Picks the face nearest to the view ray. The squared cross product grows with the
            // distance from the ray, and as it is just compared it needs no root: direction (0, 1,
            // 0) and offset (3, 7, 0) give 9. On a tie the earlier face stays.
            for (int32_t i = 0; i < faces.Array_GetCount(); ++i)
            {
                if (!(MAT_Dot(faces[i].normal, ray.direction) < 0.0f)) continue;
                const float apart =
                    MAT_Cross(ray.direction, faces[i].point - ray.origin).Vector3_GetLengthSquared();
                if (face && !(apart < nearest)) continue;
                face = true;
                nearest = apart;
                c = faces[i].point;
                normal = faces[i].normal;
            }
            // No face of it there faces the viewer: nothing to stand on.
            if (!face) continue;
        }
        // Keeps the candidate nearest to the ray's origin, so the item lands on what the user sees
        // in front. On equal distance the later visual wins.
        if (!found ||
            !((ray.origin - best).Vector3_GetLengthSquared() < (ray.origin - c).Vector3_GetLengthSquared()))
        {
            found = true;
            best = c;
            bestNormal = normal;
        }
    }
    if (!found) return 0;
    best = best + bestNormal * kSurfaceLift;
    // Aligned from the rotation at the start of the drag, not from the last result, so tilts do
    // not pile up as the item passes over several surfaces, and over a level one it stands as it
    // began.
    m_DragRotation = OrientationTransformer::OrientationTransformer_Align(
        5.0f * MAT_GetStaticDegreesToRadians(), m_DragStartRotation, m_UpAxis, bestNormal);
    m_DragPosition = best;
    m_SurfaceNormal = bestNormal;
    return 1;
}
