// The visual's shape: its world boxes, its rectangle on the screen, its anchor points, the ray pick
// through its collision parts and the hit test of the scene's pick, and the shift that keeps it in
// the room's grid box.
#include "scene/avatar/sgs_visual.h"

#include "asset/kinds/sga_slots.h"
#include "asset/kinds/sga_visual.h"
#include "render/dre_fragment.h"
#include "render/dre_mesh.h"
#include "render/material/dob_transformation.h"
#include "render/material/dre_material.h"
#include "render/material/dre_mesh_material_fader.h"
#include "render/mesh/kin_tree.h"
#include "render/mesh/obb_tree.h"
#include "render/scene/ren_visual.h"
#include "scene/ady_body.h"
#include "scene/avatar/sgs_visual_data.h"
#include "scene/sgs_grid.h"
#include "scene/sgs_scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Corner pairs of a box's twelve edges (corners as GEO_Box::Box_GetCorners numbers them) and of a
// triangle's three edges.
constexpr int32_t kVisualGeoBoxEdges[12][2] = {{0, 4}, {4, 7}, {7, 3}, {3, 0}, {1, 5}, {5, 6},
                                               {6, 2}, {2, 1}, {4, 5}, {7, 6}, {3, 2}, {0, 1}};
constexpr int32_t kVisualGeoTriangleEdges[3][2] = {{0, 1}, {1, 2}, {2, 0}};
// A part faded below 2/255 cannot be picked.
constexpr float kVisualGeoMinimumOpacity = 0.007843138f;
// Added to each non-zero part of the floor correction, away from zero, so that the box ends a
// little inside the grid box instead of exactly on its side.
constexpr float kVisualGeoFloorMargin = 0.001f;

GEO_Box VisualGeoEmptyBox()
{
    GEO_Box box;
    box.Box_SetEmpty(); // the visual's empty box bounds
    return box;
}

// One inverted axis is enough to make a box empty. A box whose minimum equals its maximum is not
// empty, so the single point that Visual_GetBoundingBox falls back to still counts as a box.
bool VisualGeoIsEmpty(const GEO_Box& box)
{
    return box.maximum.x < box.minimum.x || box.maximum.y < box.minimum.y || box.maximum.z < box.minimum.z;
}

// The eight corners of a collision part's oriented box, in the part's space.
void VisualGeoPartCorners(const OBB_Tree& part, MAT_Vector3 out[8])
{
    const OBB_Node& root = part.Tree_GetNode(0);
    // Each axis row is scaled by its half extent, and the corners are built from the lowest one by
    // adding doubled half axes. With unit axes, origin 0 and half extents (1, 2, 3), low is (-1,
    // -2, -3) and corner 6 is (1, 2, 3).
    const MAT_Vector3 x = root.axes.row[0] * root.halfExtents.x, y = root.axes.row[1] * root.halfExtents.y,
                      z = root.axes.row[2] * root.halfExtents.z;
    const MAT_Vector3 low = root.origin - x - y - z;
    out[0] = low;
    out[1] = low + y * 2.0f;
    out[2] = low + x * 2.0f + y * 2.0f;
    out[3] = low + x * 2.0f;
    out[4] = low + z * 2.0f;
    out[5] = low + y * 2.0f + z * 2.0f;
    out[6] = low + x * 2.0f + y * 2.0f + z * 2.0f;
    out[7] = low + x * 2.0f + z * 2.0f;
}

// Where the bone puts its part's vertices: the mesh holds them where the skeleton's bind pose has
// them, so the bone's world is composed with the inverse of its bind world, as the renderer skins them.
MAT_CoordinateSystem VisualGeoBoneSkin(const KIN_Node& node)
{
    return node.m_Static ? node.m_World.CoordinateSystem_Multiply(node.m_Static->Node_GetInverseBindWorld())
                         : node.m_World;
}

// The node of the part's bone in the skeleton, cached on the part while the skeleton data stays;
// -1 when the skeleton has no such bone.
int32_t VisualGeoPartBone(OBB_Tree& part, KIN_Tree* skeleton);

// Calls f(part, bone, skin) for each part of the mesh that has triangles, with its bone in the
// skeleton (-1 without one) and that bone's skin (the identity without).
template <class F> void VisualGeoForEachPart(OBB_Mesh& collision, KIN_Tree* skeleton, F&& f)
{
    for (int32_t p = 0; p < collision.Mesh_GetTreeCount(); ++p)
    {
        OBB_Tree& part = collision.Mesh_GetTree(p);
        if (part.Tree_GetTriangleCount() <= 0) continue;
        // Parts without a bone are still handed on here, with the identity. The posed box and the
        // ray pick do it differently: with a skeleton they leave such parts out.
        const int32_t bone = skeleton ? VisualGeoPartBone(part, skeleton) : -1;
        const MAT_CoordinateSystem skin = bone >= 0 ? VisualGeoBoneSkin(skeleton->Tree_GetNode(bone))
                                                    : MAT_CoordinateSystem::GetStaticIdentity();
        f(part, bone, skin);
    }
}

int32_t VisualGeoPartBone(OBB_Tree& part, KIN_Tree* skeleton)
{
    KIN_Tree_DataStatic* data = skeleton->m_Skeleton.Get();
    // The cached index is keyed by the skeleton data, not by the skeleton, so skeletons that share
    // data share the lookup. Without data there is nothing to key on and the name is looked up
    // each time.
    if (!data || part.m_Skeleton.Reference_Get() != data)
    {
        part.m_BoneIndex = skeleton->Tree_FindBone(part.Tree_GetName(), 0);
        part.m_Skeleton.Reference_Set(data);
    }
    const int32_t bone = part.m_BoneIndex;
    // The index is checked against this skeleton's node count on every call, cached or not,
    // because callers use it directly to fetch a node.
    return bone >= 0 && bone < skeleton->Tree_GetNodeCount() ? bone : -1;
}

// Projects homogeneous clip points into the area: points behind (z < 0) are skipped and, when only
// some are, the edges' crossings of z = 0 are added instead.
void VisualGeoProject(REN_RenderArea& area, const MAT_Vector4* points, int32_t count, const int32_t (*edges)[2],
                      int32_t edgeCount, const MAT_Matrix4& viewport)
{
    const auto add = [&](const MAT_Vector4& p)
    {
        // The viewport matrix is applied before the division by w. A w close to zero is not
        // divided by, which would throw the point far out and blow up the area.
        const MAT_Vector4 s = viewport.Matrix4_Transform(p);
        float x = s.x, y = s.y;
        if (std::fabs(s.w) > MAT_kZero)
        {
            x /= s.w;
            y /= s.w;
        }
        area.m_Rect[0] = std::min(area.m_Rect[0], x);
        area.m_Rect[1] = std::min(area.m_Rect[1], y);
        area.m_Rect[2] = std::max(area.m_Rect[2], x);
        area.m_Rect[3] = std::max(area.m_Rect[3], y);
    };
    int32_t behind = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        if (points[i].z < 0.0f)
            ++behind;
        else
            add(points[i]);
    }
    // With no point behind, the points alone bound the shape. With all of them behind, nothing is
    // visible and the area stays as it came in.
    if (behind == 0 || behind == count) return;
    for (int32_t e = 0; e < edgeCount; ++e)
    {
        const MAT_Vector4 &a = points[edges[e][0]], &b = points[edges[e][1]];
        // Only an edge with one end on each side crosses z = 0, which also keeps the divisor below
        // from being zero. For a.z = -1 and b.z = 3, t is 1 / 4, and the point a quarter of the
        // way from a to b has z = 0.
        if ((a.z < 0.0f) == (b.z < 0.0f)) continue;
        const float t = -a.z / (b.z - a.z);
        add({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, 0.0f, a.w + (b.w - a.w) * t});
    }
}

MAT_Vector4 VisualGeoToClip(const MAT_Matrix4& m, const MAT_Vector3& p)
{
    // The fourth component 1 makes the vector a point, so the matrix's translation takes effect.
    return m.Matrix4_Transform({p.x, p.y, p.z, 1.0f});
}

// Only triangles whose material exists take part in the screen area.
bool VisualGeoMaterialDrawn(const DRE_Mesh* mesh, int32_t index)
{
    return mesh->Mesh_GetMaterial(index) != nullptr;
}

bool VisualGeoMaterialFlag(const DRE_Material* material, DRE_MaterialBase::MATERIAL_FLAG::ITEM flag)
{
    // The flag is a bit number, not a mask: a flag numbered 3 tests the bit worth 8.
    return (material->m_Properties.Base.m_Value.BaseFlags.m_Value >> uint32_t(flag)) & 1u;
}

// The world sphere around a collision tree's root box under the placement: false (no sphere) unless
// the box axes are unit and at right angles, as the tree's ray query takes them. The radius is
// widened a little and by the placement's greatest stretch.
bool VisualGeoRootSphere(const OBB_Node& root, const MAT_CoordinateSystem& placement, MAT_Vector3& centre, float& radius)
{
    const MAT_Vector3* a = root.axes.row;
    constexpr float kSlack = 1e-4f;
    for (int32_t i = 0; i < 3; ++i)
    {
        // Written as a negated comparison so that a NaN fails too. The index (i + 1) % 3 covers
        // the pairs 0-1, 1-2 and 2-0.
        if (!(std::fabs(MAT_Dot(a[i], a[i]) - 1.0f) <= kSlack)) return false;
        if (!(std::fabs(MAT_Dot(a[i], a[(i + 1) % 3])) <= kSlack)) return false;
    }
    const MAT_Vector3& h = root.halfExtents;
    // Half the box diagonal, which reaches from the centre to the farthest corner: half extents
    // (1, 2, 2) give 3.
    const float half = std::sqrt(h.x * h.x + h.y * h.y + h.z * h.z);
    // The largest row sum of the axes' Gram matrix bounds its largest eigenvalue, the square of the
    // placement's greatest stretch.
    const MAT_Vector3* r = placement.axes.row;
    float stretch = 0.0f;
    for (int32_t i = 0; i < 3; ++i)
        stretch = std::max(stretch, std::fabs(MAT_Dot(r[i], r[0])) + std::fabs(MAT_Dot(r[i], r[1])) +
                                        std::fabs(MAT_Dot(r[i], r[2])));
    // For right-angled axes of length 2 the Gram matrix has 4 on its diagonal and 0 elsewhere, so
    // the row sum is 4 and the stretch 2. A half diagonal of 3 then gives the radius 3 * 1.001 * 2
    // = 6.006.
    stretch = std::sqrt(stretch);
    centre = placement.CoordinateSystem_Transform(root.origin);
    radius = half * 1.001f * stretch;
    // Overflowing or NaN values give no sphere, and the pick then tests the part's triangles
    // without the shortcut.
    return std::isfinite(radius) && std::isfinite(centre.x) && std::isfinite(centre.y) && std::isfinite(centre.z);
}

// True when the ray's line passes the sphere by more than a margin that covers the rounding of the
// exact tests; false whenever in doubt (a zero or non-finite direction).
bool VisualGeoLineMissesSphere(const GEO_Ray& ray, const MAT_Vector3& centre, float radius)
{
    const float length2 = MAT_Dot(ray.direction, ray.direction);
    if (!(length2 > 1e-12f) || !std::isfinite(length2)) return false;
    const MAT_Vector3 d = centre - ray.origin;
    const float dd = MAT_Dot(d, d), along = MAT_Dot(d, ray.direction);
    // Squared distance of the centre from the line, by Pythagoras. With the origin at 0, direction
    // (1, 0, 0) and centre (3, 4, 0), dd is 25 and along is 3, leaving 16. It is the whole line
    // that is measured, so a sphere behind the origin is not ruled out here; such crossings fall
    // out later by their negative distance.
    const float apart2 = dd - along * along / length2;
    // sqrt(dd) <= (dd + 1) / 2: the margin grows with the distance without a root.
    const float margin = 1e-4f + 1e-3f * radius + 1e-5f * (dd + 1.0f) * 0.5f;
    const float limit = radius + margin;
    // Both sides are squared, so no root is needed. For a distance squared of 16, dd of 25 and a
    // radius of 3, the limit is about 3.003 and its square about 9.02, so the ray misses.
    return apart2 > limit * limit + 1e-5f * dd;
}

bool VisualGeoSameArea(const REN_RenderArea& a, const REN_RenderArea& b)
{
    // The comparison is exact, without tolerance, so even a tiny movement of the rectangle counts
    // as a change and is stored.
    return a.m_Flag == b.m_Flag && std::equal(std::begin(a.m_Rect), std::end(a.m_Rect), std::begin(b.m_Rect));
}
} // namespace

// ---- boxes ----

GEO_Box SGS_Visual::Visual_GetBoundingBox(int32_t index)
{
    // Index 1 asks for the box of the current pose; any other value means the box of the unposed
    // mesh.
    const int32_t i = index == 1 ? 1 : 0;
    if (!Visual_HasValidAssets(CHECK_ASSET, 0))
    {
        m_Boxes[i] = VisualGeoEmptyBox();
        return m_Boxes[i];
    }
    SGA_Visual* asset = m_CurrentAsset.Get();
    KIN_Tree* skeleton = m_Skeleton.Get();
    if (i == 1 && skeleton)
    {
        const SGS_Scene* scene = Member_GetScene();
        const int32_t step = scene ? int32_t(scene->Scene_GetStepCount()) : 0;
        // The posed box is worked out at most once per scene step. A pose that changes again
        // within the same step shows in the box only from the next step on.
        if (step == m_AnimatedBoxStamp) return m_Boxes[1];
        m_AnimatedBoxStamp = step;
        GEO_Box posed = VisualGeoEmptyBox();
        OBB_Mesh* collision = asset->Visual_GetCollisionMesh();
        for (int32_t p = 0; collision && p < collision->Mesh_GetTreeCount(); ++p)
        {
            OBB_Tree& part = collision->Mesh_GetTree(p);
            if (part.Tree_GetTriangleCount() <= 0) continue;
            const int32_t bone = VisualGeoPartBone(part, skeleton);
            // Parts without a bone have no place in the pose and add nothing to the box.
            if (bone < 0) continue;
            const MAT_CoordinateSystem matrix = VisualGeoBoneSkin(skeleton->Tree_GetNode(bone));
            MAT_Vector3 corners[8];
            VisualGeoPartCorners(part, corners);
            for (MAT_Vector3& c : corners) posed.Box_ExtendByPoint(matrix.CoordinateSystem_Transform(c));
        }
        const MAT_CoordinateSystem& world = Body_GetWorld();
        if (VisualGeoIsEmpty(posed))
            m_Boxes[1] = {world.origin, world.origin};
        else
        {
            MAT_Vector3 corners[8];
            // The model box is turned into the world by its eight corners and boxed again along
            // the world axes. The result encloses the shape but may be larger than needed: a
            // square from -1 to 1 turned by 45 degrees gives about -1.414 to 1.414.
            posed.Box_GetTransformedCorners(corners, world);
            m_Boxes[1].Box_SetFromPoints(corners, 8);
        }
        return m_Boxes[1];
    }
    // The kept box belongs to the asset box and the world placement it was made from. A change of
    // either must clear VF_STATIC_BOX_VALID, or the old box is returned.
    if (!(m_VisualFlags & VF_STATIC_BOX_VALID))
    {
        MAT_Vector3 corners[8];
        asset->Visual_GetMeshBox().Box_GetTransformedCorners(corners, Body_GetWorld());
        m_Boxes[0].Box_SetFromPoints(corners, 8);
        m_VisualFlags |= VF_STATIC_BOX_VALID;
    }
    // A request for index 1 on a visual without a skeleton also ends here and gets the unposed
    // box.
    return m_Boxes[0];
}

// ---- screen areas ----

void SGS_Visual::Visual_MarkSceneRenderAreaDirty()
{
    SGS_Scene* scene = Member_GetScene();
    // Only a static visual without a parent that is wanted and visible marks the scene. These are
    // also the visuals without skeleton and parent that Visual_HitTest checks by their rectangle
    // first.
    if (scene && !m_Skeleton && !m_Graph.VisualGraph_GetParent() && (m_VisualFlags & VF_WANTS_SHOWN) &&
        m_RenderVisual && m_RenderVisual->Visual_IsVisible())
        scene->Scene_MarkRenderAreaDirty();
}

void SGS_Visual::Visual_GetRenderArea(REN_RenderArea& out, int32_t index, int32_t uncached)
{
    const int32_t i = index == 1 ? 1 : 0;
    const uint32_t cacheFlag = i ? uint32_t(VF_AREA1_VALID) : uint32_t(VF_AREA0_VALID);
    // A non-zero uncached only skips this shortcut. The fresh result is still stored and flagged
    // below, so later cached reads see it.
    if (!uncached && (m_VisualFlags & cacheFlag))
    {
        out = m_Areas[i];
        return;
    }
    out.RenderArea_Reset();
    SGS_Scene* scene = Member_GetScene();
    REN_Visual* render = m_RenderVisual.Get();
    const bool hidden = !render || !render->Visual_IsVisible();
    // Being wanted or being visible is enough to go on; only a visual that is neither is given up.
    // These early returns leave an empty area without setting the cache flag, so the next call
    // tries again.
    if (((m_VisualFlags & VF_WANTS_SHOWN) == 0 && hidden) || !scene ||
        (scene->Scene_GetFlags() & SGS_Scene::FLAG_NOT_VISIBLE) || !Visual_HasValidAssets(CHECK_ASSET, 0))
        return;
    SGA_Visual* asset = m_CurrentAsset.Get();
    OBB_Mesh* collision = asset->Visual_GetCollisionMesh();
    DRE_Mesh* mesh = asset->Visual_GetMesh();
    DOB_Transformation* view = scene->Scene_GetCameraTransformation();
    // The coarse area needs only the collision mesh. Index 1 also needs the drawn mesh, because it
    // looks up each triangle's material there.
    if (render && collision && view && (i == 0 || mesh))
    {
        KIN_Tree* skeleton = render->m_Instance.m_Pose;
        // The model system has to be set before the clip matrix is fetched, as that matrix leads
        // from this visual's model space to clip space. The scene's camera transformation is used
        // directly and still holds this model system on return.
        view->Transformation_SetModelCoordinateSystem(Body_GetWorld());
        const MAT_Matrix4& clip = view->Transformation_GetModelToClipMatrix();
        const MAT_Matrix4& viewport = view->Transformation_GetViewportMatrix();
        if (i == 0)
        {
            // The coarse area joins all parts into one model-space box and projects only its eight
            // corners. It is cheap but may be wider than the drawn shape.
            GEO_Box box = VisualGeoEmptyBox();
            VisualGeoForEachPart(*collision, skeleton,
                                 [&](OBB_Tree& part, int32_t bone, const MAT_CoordinateSystem& skin)
                                 {
                                     MAT_Vector3 corners[8];
                                     VisualGeoPartCorners(part, corners);
                                     for (MAT_Vector3& c : corners)
                                         box.Box_ExtendByPoint(bone >= 0 ? skin.CoordinateSystem_Transform(c)
                                                                         : c);
                                 });
            if (!VisualGeoIsEmpty(box))
            {
                MAT_Vector4 points[8];
                box.Box_GetProjectedCorners(points, clip);
                VisualGeoProject(out, points, 8, kVisualGeoBoxEdges, 12, viewport);
            }
        }
        else
        {
            std::vector<MAT_Vector4> points;
            VisualGeoForEachPart(
                *collision, skeleton,
                [&](OBB_Tree& part, int32_t bone, const MAT_CoordinateSystem& skin)
                {
                    const MAT_Vector3* vertices = part.Tree_GetVertices();
                    points.resize(size_t(part.Tree_GetVertexCount()));
                    // Each vertex is skinned and projected to clip space once, then looked up by
                    // the triangles that share it. The vector is declared outside the loop over
                    // the parts so that its storage can be reused.
                    for (size_t v = 0; v < points.size(); ++v)
                        points[v] = VisualGeoToClip(
                            clip, bone >= 0 ? skin.CoordinateSystem_Transform(vertices[v]) : vertices[v]);
                    int32_t lastMaterial = -1;
                    bool drawn = false;
                    for (int32_t t = 0; t < part.Tree_GetTriangleCount(); ++t)
                    {
                        const OBB_Triangle& triangle = part.Tree_GetTriangle(t);
                        const int32_t material = triangle.Triangle_GetMaterial();
                        // Neighbouring triangles mostly matter in runs: the lookup is repeated
                        // only when the material index differs from the triangle before. Starting
                        // at -1 with drawn false means that a leading triangle with index -1 is
                        // skipped without a lookup.
                        if (material != lastMaterial)
                        {
                            lastMaterial = material;
                            drawn = VisualGeoMaterialDrawn(mesh, material);
                        }
                        if (!drawn) continue;
                        MAT_Vector4 corners[3];
                        bool inside = true;
                        for (int32_t c = 0; c < 3; ++c)
                        {
                            const uint32_t k = triangle.Triangle_GetIndex(c);
                            // A triangle with an index beyond the part's vertices is dropped as a
                            // whole, since one missing corner would leave its projection
                            // undefined.
                            inside = inside && k < points.size();
                            if (inside) corners[c] = points[k];
                        }
                        if (inside) VisualGeoProject(out, corners, 3, kVisualGeoTriangleEdges, 3, viewport);
                    }
                });
        }
    }
    // An empty area keeps the values from its reset. Otherwise the rectangle is made relative to
    // the scene's origin: left and right of 110 and 150 with an origin x of 100 become 10 and 50.
    // Visual_HitTest compares it with the pick's relative point.
    if (!out.RenderArea_IsEmpty())
    {
        const MAT_Vector2 origin = scene->Scene_GetOrigin();
        out.m_Rect[0] -= origin.x;
        out.m_Rect[1] -= origin.y;
        out.m_Rect[2] -= origin.x;
        out.m_Rect[3] -= origin.y;
    }
    // The flag is set for an empty result too, so a visual that covers nothing is not projected
    // again until the flag is cleared.
    m_VisualFlags |= cacheFlag;
    if (!VisualGeoSameArea(out, m_Areas[i]))
    {
        // The new area is stored before the scene is marked, and an unchanged area marks nothing.
        m_Areas[i] = out;
        Visual_MarkSceneRenderAreaDirty();
    }
}

// ---- anchors ----

namespace
{
// The anchor's point from the bottom and top centres of the model box.
[[gnu::always_inline]] inline MAT_Vector3 VisualGeoAnchor(const MAT_Vector3& bottom, const MAT_Vector3& top,
                                                          int32_t anchor)
{
    // The cast turns negative anchors into large numbers, which fall to the default and give the
    // bottom. The offsets are plain y shifts in whatever units the ends are in: a top y of 50
    // becomes 36 for anchor 0 and 38 for anchor 5.
    switch (uint32_t(anchor))
    {
    case 0: return {top.x, top.y - 14.0f, top.z};
    case 1: return {bottom.x, bottom.y, top.z};
    case 3:
    case 4:
    case 8:
    case 9: return top;
    case 5: return {top.x, top.y - 12.0f, top.z};
    case 7: return (bottom + top) * 0.5f;
    default: return bottom; // 2, 6 and everything above 9
    }
}
} // namespace

// The bottom and top centres of the model box (screen pixels with screen 1); false while the
// visual gives no anchor.
[[gnu::always_inline]] inline bool SGS_Visual::Visual_GetAnchorEnds(MAT_Vector3& bottom, MAT_Vector3& top,
                                                                    int32_t screen)
{
    REN_Visual* render = m_RenderVisual.Get();
    if (!(Body_GetFlags() & BF_HAS_COORDINATES) || !(m_VisualFlags & VF_WANTS_SHOWN) || !render ||
        !render->Visual_IsVisible() || !Visual_HasValidAssets(CHECK_ASSET, 0))
        return false;
    // The unposed mesh box is used, so the anchors follow the body's placement but not the
    // movement of single bones.
    const GEO_Box box = m_CurrentAsset->Visual_GetMeshBox();
    const float cx = (box.minimum.x + box.maximum.x) * 0.5f, cy = (box.minimum.y + box.maximum.y) * 0.5f;
    const MAT_CoordinateSystem& world = Body_GetWorld();
    bottom = world.CoordinateSystem_Transform({cx, cy, box.minimum.z});
    top = world.CoordinateSystem_Transform({cx, cy, box.maximum.z});
    if (screen == 1)
        if (SGS_Scene* scene = Member_GetScene())
        {
            // The ends are projected before the anchor is chosen, so the fixed y offsets apply to
            // screen coordinates here. Without a scene the points stay in world space and the
            // answer is still true.
            bottom = scene->Scene_WorldToScreen(bottom);
            top = scene->Scene_WorldToScreen(top);
        }
    return true;
}

int32_t SGS_Visual::Visual_GetAnchorPoint(MAT_Vector3& out, int32_t anchor, int32_t screen)
{
    MAT_Vector3 bottom, top;
    // On 0 the output point is left untouched, so callers have to check the answer before they use
    // it.
    if (!Visual_GetAnchorEnds(bottom, top, screen)) return 0;
    out = VisualGeoAnchor(bottom, top, anchor);
    return 1;
}

int32_t SGS_Visual::Visual_GetAnchorPoints(MAT_Vector3& first, int32_t firstAnchor, MAT_Vector3& second,
                                           int32_t secondAnchor, int32_t screen)
{
    MAT_Vector3 bottom, top;
    if (!Visual_GetAnchorEnds(bottom, top, screen)) return 0;
    first = VisualGeoAnchor(bottom, top, firstAnchor);
    second = VisualGeoAnchor(bottom, top, secondAnchor);
    // Both points come from one computation of the ends. Success is 3 here, not the 1 that
    // Visual_GetAnchorPoint gives.
    return 3;
}

// ---- ray pick ----

int32_t SGS_Visual::Visual_PickRay(const GEO_Ray& ray, PickHit& hit, CON_Array1D<PickHit>* list,
                                   const MOS_StringTemp& materialName)
{
    if (!Visual_HasValidAssets(CHECK_ASSET, 0)) return 0;
    SGA_Visual* asset = m_CurrentAsset.Get();
    DRE_Mesh* mesh = asset->Visual_GetMesh();
    OBB_Mesh* collision = asset->Visual_GetCollisionMesh();
    if (!mesh || !collision) return 0;
    // The list is emptied only after the asset checks, so a return of 0 above leaves its old
    // entries in place.
    if (list) list->Array_Clear();
    constexpr float kNone = 3.4028235e38f;
    // The largest float stands for no hit yet. The same value in a crossing's distance marks it as
    // none.
    float nearest = kNone;
    // A filter of -1 lets every material through. It also stays -1 when the name asked for is not
    // found among the mesh's materials.
    int32_t filter = -1;
    if (materialName.m_Length > 0)
        for (int32_t m = 0; m < mesh->Mesh_GetMaterialCount(); ++m)
            if (const DRE_Material* material = mesh->Mesh_GetMaterial(m))
            {
                const auto& name = DRE_Fragment::GetMaterialName(material->m_Properties);
                if (MOS_StringTemp(name).StringTemp_IsEqual(materialName))
                {
                    filter = m;
                    break;
                }
            }

    KIN_Tree* skeleton = m_Skeleton.Get();
    const MAT_CoordinateSystem* world = &Body_GetWorld();
    // A visual linked this way is placed by its parent: the bones and the world come from the
    // parent, while the collision parts and materials stay its own. If the parent has no skeleton,
    // the visual's own pose and world are used.
    if (Visual_GetChainLink() == SGA_Slots::LINK_PS)
        if (SGS_Visual* parent = Visual_GetParentVisual(); parent && parent->m_Skeleton)
        {
            skeleton = parent->m_Skeleton.Get();
            world = &parent->Body_GetWorld();
        }
    const DRE_MeshMaterialFader* fader = m_PartFader;

    // Tests one part with the ray in its space; P takes part space to the world.
    const auto testPart = [&](const OBB_Tree& part, const MAT_CoordinateSystem& P, const GEO_Ray& local)
    {
        const std::vector<OBB_ContactDetection::Intersection>& found = part.Tree_IntersectRay(local, 1);
        const MAT_Vector3* vertices = part.Tree_GetVertices();
        bool first = true;
        for (const OBB_ContactDetection::Intersection& entry : found)
        {
            // Crossings behind the ray's origin are no hits.
            if (entry.distance == kNone || entry.distance < 0.0f || !entry.triangle) continue;
            const OBB_Triangle& triangle = *entry.triangle;
            const int32_t m = triangle.Triangle_GetMaterial();
            if (filter >= 0 && m != filter) continue;
            const DRE_Material* material = mesh->Mesh_GetMaterial(m);
            // A triangle without a material or with a material marked as not pickable does not
            // stop the ray; the search goes on with the next crossing.
            if (!material || VisualGeoMaterialFlag(material, DRE_MaterialBase::MATERIAL_FLAG::IsNotPickable)) continue;
            // Materials beyond the fader's entries count as not faded.
            if (fader && m < fader->MeshMaterialFader_GetEntryCount())
            {
                const DRE_MeshMaterialFader::Entry& fade = fader->MeshMaterialFader_GetEntry(m);
                float opacity = fade.alpha;
                // Only positive offsets are added, and the sum is held at 1. An alpha of 0.005
                // alone is too faint to be picked, but with an offset of 0.01 it reaches 0.015 and
                // is hit.
                if (fade.alphaOffset > 0.0f) opacity = std::min(1.0f, opacity + fade.alphaOffset);
                if (fader->MeshMaterialFader_GetExtraAlpha() > 0.0f)
                    opacity = std::min(1.0f, opacity + fader->MeshMaterialFader_GetExtraAlpha());
                if (opacity < kVisualGeoMinimumOpacity) continue;
            }
            const MAT_Vector3 &v0 = triangle.Triangle_GetVertex(0, vertices), &v1 = triangle.Triangle_GetVertex(1, vertices),
                              &v2 = triangle.Triangle_GetVertex(2, vertices);
            // The drawn side's normal: the renderer draws a triangle where its corners run clockwise.
            const MAT_Vector3 normal = MAT_Cross(v2 - v0, v1 - v0);
            // A ray running along the normal or parallel to the face meets the undrawn side. With
            // corners (0, 0, 0), (0, 1, 0) and (1, 0, 0) the normal is (0, 0, 1), so a ray going
            // towards -z hits and one going towards +z passes, unless the material is
            // double-sided.
            if (!VisualGeoMaterialFlag(material, DRE_MaterialBase::MATERIAL_FLAG::DoubleSided) &&
                MAT_Dot(normal, local.direction) >= 0.0f)
                continue;
            PickHit record;
            record.point = P.CoordinateSystem_Transform(local.origin + local.direction * entry.distance);
            // Only the axes are applied, since a direction must not take on the placement's
            // translation. For a double-sided triangle met from behind, the normal is not turned
            // towards the ray.
            record.normal = P.axes.Matrix3_Transform(normal).Vector3_GetNormalized();
            if (first)
            {
                first = false;
                // Only a part's first accepted crossing competes for the nearest hit, which relies
                // on the tree giving the crossings in order of distance. Without a list the part
                // is finished at that point; with one, all its accepted crossings are appended, so
                // the list is grouped by part and not sorted overall.
                if (entry.distance < nearest)
                {
                    nearest = entry.distance;
                    hit = record;
                }
                if (!list) return;
            }
            list->Array_Append(record);
        }
    };
    // A part's placement (world, or world times bone) and its inverse are kept per part while the
    // world and the bone stay the same bit for bit: the inverse is the costly step of a part. A part on
    // a bone also keeps the world sphere around its root box while that box stays.
    const auto placementOf = [&](size_t slot, const MAT_CoordinateSystem* bone, const OBB_Tree* part) -> const PickInverse&
    {
        // Growing the vector may move its entries, so the returned reference holds only until the
        // next call. The loop over the parts uses it within a single pass.
        if (m_PickInverses.size() <= slot) m_PickInverses.resize(slot + 1);
        PickInverse& kept = m_PickInverses[slot];
        const MAT_CoordinateSystem& boneWorld = bone ? *bone : MAT_CoordinateSystem::GetStaticIdentity();
        // The boned mark keeps a static placement in slot 0 apart from part 0 on a bone. Comparing
        // bytes can at worst see a difference between 0 and -0, which costs a new inverse but
        // never keeps a wrong one.
        if (!kept.valid || kept.boned != (bone != nullptr) || std::memcmp(&kept.world, world, sizeof *world) != 0 ||
            std::memcmp(&kept.bone, &boneWorld, sizeof boneWorld) != 0)
        {
            kept.world = *world;
            kept.bone = boneWorld;
            kept.boned = bone != nullptr;
            // The bone is applied first and the world after it, so a point goes from part space
            // through the pose into the world.
            kept.placement = bone ? world->CoordinateSystem_Multiply(*bone) : *world;
            kept.inverse = kept.placement.CoordinateSystem_GetInverse();
            kept.valid = true;
            kept.sphere = false;
            kept.rootHalf = {-1.0f, -1.0f, -1.0f}; // no tree's box: the sphere is made below
        }
        if (part)
        {
            const OBB_Node& root = part->Tree_GetNode(0);
            // The root box is compared apart from the placement because the slot is only the
            // part's number: after a change of asset, another tree may stand in the same slot
            // under the same placement.
            if (std::memcmp(&kept.rootOrigin, &root.origin, sizeof root.origin) != 0 ||
                std::memcmp(&kept.rootAxes, &root.axes, sizeof root.axes) != 0 ||
                std::memcmp(&kept.rootHalf, &root.halfExtents, sizeof root.halfExtents) != 0)
            {
                kept.rootOrigin = root.origin;
                kept.rootAxes = root.axes;
                kept.rootHalf = root.halfExtents;
                kept.sphere = VisualGeoRootSphere(root, kept.placement, kept.centre, kept.radius);
            }
        }
        return kept;
    };
    const auto toLocal = [&](const MAT_CoordinateSystem& inverse)
    {
        GEO_Ray local;
        local.origin = inverse.CoordinateSystem_Transform(ray.origin);
        // Transforming two points and subtracting them cancels the translation and leaves the
        // turned direction. It is normalised so that the distances found by the tree are lengths
        // in part space.
        local.direction = inverse.CoordinateSystem_Transform(ray.origin + ray.direction) - local.origin;
        local.direction.Normalize();
        return local;
    };

    if (skeleton)
    {
        for (int32_t p = 0; p < collision->Mesh_GetTreeCount(); ++p)
        {
            OBB_Tree& part = collision->Mesh_GetTree(p);
            if (part.Tree_GetTriangleCount() <= 0) continue;
            const int32_t bone = VisualGeoPartBone(part, skeleton);
            if (bone < 0) continue;
            const MAT_CoordinateSystem skin = VisualGeoBoneSkin(skeleton->Tree_GetNode(bone));
            const PickInverse& placed = placementOf(size_t(p), &skin, &part);
            // A ray that passes well clear of the part's root box crosses none of its triangles.
            if (placed.sphere && VisualGeoLineMissesSphere(ray, placed.centre, placed.radius)) continue;
            testPart(part, placed.placement, toLocal(placed.inverse));
        }
    }
    else
    {
        // Without a skeleton all parts share the visual's world, so one inverse and one local ray
        // serve them all, and no sphere is needed.
        const GEO_Ray local = toLocal(placementOf(0, nullptr, nullptr).inverse);
        for (int32_t p = 0; p < collision->Mesh_GetTreeCount(); ++p)
        {
            const OBB_Tree& part = collision->Mesh_GetTree(p);
            if (part.Tree_GetTriangleCount() > 0) testPart(part, *world, local);
        }
    }
    return nearest != kNone ? 1 : 0;
}

// ---- hit test ----

int32_t SGS_Visual::Visual_HitTest(SGS_ScenePick& pick)
{
    REN_Visual* render = m_RenderVisual.Get();
    if (!(m_VisualFlags & VF_WANTS_SHOWN) || !render || !render->Visual_IsVisible()) return 0;
    const SGS_Scene* scene = Member_GetScene();
    const bool editing = scene && (scene->Scene_GetFlags() & SGS_Scene::FLAG_EDIT_MODE);
    // In edit mode VF_NOT_PICKABLE_DESCRIPTION is ignored, so such visuals can be picked for
    // editing. VF_NOT_PICKABLE blocks in both modes.
    const uint32_t blocking = editing ? uint32_t(VF_NOT_PICKABLE) : uint32_t(VF_NOT_PICKABLE | VF_NOT_PICKABLE_DESCRIPTION);
    if (m_VisualFlags & blocking) return 0;
    // A cheap rectangle test comes before the ray, but only for static visuals without a parent.
    // The finer area is used when it is already valid; otherwise the coarse one is fetched, so
    // picking never pays for projecting each triangle.
    if (!m_Skeleton && !m_Graph.VisualGraph_GetParent())
    {
        REN_RenderArea area;
        if (m_VisualFlags & VF_AREA1_VALID)
            area = m_Areas[1];
        else
            Visual_GetRenderArea(area, 0, 0);
        const float x = float(pick.m_PickRelativePoint.x), y = float(pick.m_PickRelativePoint.y);
        if (!(area.m_Rect[0] <= x && x <= area.m_Rect[2] && area.m_Rect[1] <= y && y <= area.m_Rect[3])) return 0;
    }
    PickHit hit;
    if (!Visual_PickRay(pick.m_PickRay, hit, nullptr, MOS_StringTemp(u""))) return 0;
    if (pick.m_Visual)
    {
        // Squared distances from the ray's origin order the hits without a root. A held hit at
        // distance 5 (25) gives way to one at 4 (16), while an equal distance keeps the visual
        // found earlier.
        const MAT_Vector3 mine = hit.point - pick.m_PickRay.origin, held = pick.m_HitPoint - pick.m_PickRay.origin;
        if (!(mine.Vector3_GetLengthSquared() < held.Vector3_GetLengthSquared())) return 0;
    }
    pick.ScenePick_SetVisualCandidate(this);
    // The point has to be stored along with the candidate, because the next visual tested is
    // measured against it.
    pick.m_HitPoint = hit.point;
    pick.m_HitNormal = hit.normal;
    return 1;
}

// ---- floor correction ----

int32_t SGS_Visual::Visual_CorrectFloorPosition(int32_t move, MAT_Vector3* correction)
{
    // Other kinds and visuals attached to a parent are never shifted. This and the following early
    // returns leave the correction output unwritten.
    if ((m_Kind != VK_ITEM && m_Kind != VK_AVATAR && m_Kind != VK_SEAT && m_Kind != VK_OBSTACLE) ||
        m_Graph.VisualGraph_GetParent())
        return 0;
    const GEO_Box box = Visual_GetBoundingBox(0);
    if (VisualGeoIsEmpty(box)) return 0;
    SGS_Scene* scene = Member_GetScene();
    SGS_Grid* grid = scene ? scene->Scene_GetGrid() : nullptr;
    if (!grid) return 0;
    MAT_Vector3 c = grid->Grid_GetBoxOffset(box);
    // An offset of 0.25 becomes 0.251 and -0.25 becomes -0.251. An exact 0 stays 0, so an axis
    // that already fits is not moved.
    for (float* v : {&c.x, &c.y, &c.z})
        if (*v > 0.0f)
            *v += kVisualGeoFloorMargin;
        else if (*v < 0.0f)
            *v -= kVisualGeoFloorMargin;
    const bool needed = std::fabs(c.x) > MAT_kZero || std::fabs(c.y) > MAT_kZero || std::fabs(c.z) > MAT_kZero;
    // The shift is handed to the body's dynamics as a target position. With any other value of
    // move nothing is changed, and the caller learns from the answer and the correction whether a
    // shift would be needed.
    if (move == 1 && needed)
        Body_GetDynamics()->Body_SetTargetPosition(Body_GetCoordinateSystem(0).origin + c, 0, 0.0f);
    if (correction) *correction = c;
    return needed ? 1 : 0;
}
