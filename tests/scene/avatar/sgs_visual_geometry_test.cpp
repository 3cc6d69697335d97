// A visual's boxes, screen areas, anchors, ray pick, hit test and floor correction, and the scene's
// queries over visuals, on visuals whose meshes, skeletons and slots come from the loopback host.
#include "scene/avatar/visual_world.h"

#include "asset/kinds/sga_vis_file.h"
#include "render/dre_mesh.h"
#include "render/material/dob_transformation.h"
#include "render/material/dre_material.h"
#include "render/material/dre_mesh_material_fader.h"
#include "scene/ady_body.h"
#include "scene/sgs_grid.h"
#include "scene/sgs_scene_pick.h"

#include <cmath>
#include <random>

namespace
{
// A quad x0..x1, y0..y1 at height z as two triangles of the material, facing up (or down): drawn
// when seen from above (or below), clockwise as seen from there.
void GeoQuad(std::vector<GeoVertex>& v, std::vector<GeoTriangle>& t, float x0, float x1, float y0, float y1,
             float z, int material, bool up = true, int bone = -1)
{
    const int n = int(v.size());
    v.push_back({{x0, y0, z}, bone});
    v.push_back({{x1, y0, z}, bone});
    v.push_back({{x1, y1, z}, bone});
    v.push_back({{x0, y1, z}, bone});
    if (up)
    {
        t.push_back({n, n + 2, n + 1, material});
        t.push_back({n, n + 3, n + 2, material});
    }
    else
    {
        t.push_back({n, n + 1, n + 2, material});
        t.push_back({n, n + 2, n + 3, material});
    }
}

void GeoNear(const MAT_Vector3& a, const MAT_Vector3& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

bool GeoEmpty(const GEO_Box& box)
{
    return box.minimum.x == SGS_Visual::kEmptyBoxBound && box.maximum.x == -SGS_Visual::kEmptyBoxBound;
}

GEO_Ray GeoDown(float x, float y, float z = 10.0f)
{
    return {{x, y, z}, {0.0f, 0.0f, -1.0f}};
}

// A body of bones: root at the origin, then each at its offset from the one before.
std::string GeoSkeleton(const std::vector<std::pair<std::string, MAT_Vector3>>& bones)
{
    return VisualSkeleton(bones);
}

struct GeoWorldTriangle
{
    MAT_Vector3 p0, p1, p2;
};

// Brute force: every triangle in the world, the drawn faces only (clockwise as the ray's origin sees
// them), the nearest crossing ahead.
bool GeoBruteForce(const std::vector<GeoWorldTriangle>& triangles, const GEO_Ray& ray, MAT_Vector3& point)
{
    float best = FLT_MAX;
    for (const GeoWorldTriangle& tri : triangles)
    {
        const MAT_Vector3 e1 = tri.p1 - tri.p0, e2 = tri.p2 - tri.p0;
        if (MAT_Dot(MAT_Cross(e1, e2), ray.direction) <= 0.0f) continue;
        const MAT_Vector3 h = MAT_Cross(ray.direction, e2);
        const float det = MAT_Dot(e1, h);
        if (std::fabs(det) < 1e-9f) continue;
        const MAT_Vector3 s = ray.origin - tri.p0;
        const float u = MAT_Dot(s, h) / det;
        const MAT_Vector3 q = MAT_Cross(s, e1);
        const float w = MAT_Dot(ray.direction, q) / det;
        const float d = MAT_Dot(e2, q) / det;
        if (u < 0.0f || w < 0.0f || u + w > 1.0f || d < 0.0f || d >= best) continue;
        best = d;
        point = ray.origin + ray.direction * d;
    }
    return best < FLT_MAX;
}

// The visual's ray pick against brute force over its world triangles; counts the rays that agree
// and those that hit.
void GeoCompareWithBruteForce(SGS_Visual* visual, const std::vector<GeoWorldTriangle>& triangles, const GEO_Ray& ray,
                              int i, int& hits, int& agreed)
{
    MAT_Vector3 expected{0.0f, 0.0f, 0.0f};
    const bool want = GeoBruteForce(triangles, ray, expected);
    SGS_Visual::PickHit hit;
    const int32_t got = visual->Visual_PickRay(ray, hit, nullptr, MOS_StringTemp(u""));
    // Rays that graze an edge may fall on either side; such near ties are not counted.
    if (want != (got == 1))
    {
        MAT_Vector3 shifted;
        GEO_Ray nudged = ray;
        nudged.origin = ray.origin + MAT_Vector3{1e-3f, 1e-3f, 1e-3f};
        const bool stable = GeoBruteForce(triangles, nudged, shifted) == want;
        EXPECT_FALSE(stable) << "ray " << i;
        return;
    }
    ++agreed;
    if (!want) return;
    ++hits;
    const MAT_Vector3 d = hit.point - expected;
    if (d.Vector3_GetLengthSquared() > 1e-6f)
    {
        // The same distance on another triangle is a tie, not a fault.
        const float mine = (hit.point - ray.origin).Vector3_GetLengthSquared(),
                    theirs = (expected - ray.origin).Vector3_GetLengthSquared();
        EXPECT_NEAR(std::sqrt(mine), std::sqrt(theirs), 1e-3f) << "ray " << i;
    }
}
} // namespace

class VisualGeometry : public VisualWorld
{
protected:
    void SetUp() override
    {
        VisualWorld::SetUp();
        // Eye at (0, -10, 1) looking along +y, the scene moved off the canvas corner.
        SGS_Camera* camera = m_Scene->Scene_GetCurrentCamera();
        camera->Camera_SetZoomAndOffset(1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
        camera->Body_SetCoordinateSystem({{0.0f, -10.0f, 1.0f}, MAT_CoordinateSystem::GetStaticIdentity().axes}, 0);
        m_Scene->Scene_SetScreenPosition({0.25f, 0.1f}, 1);
        m_Scene->Scene_UpdateCamera();
    }
    // A visual of the kind requesting the asset, placed at the point.
    SGS_Visual* Place(const char16_t* name, const char16_t* asset, MAT_Vector3 at, int32_t kind = 0)
    {
        SGS_Visual* v = MakeVisual(name);
        v->Visual_Reset(kind, 0);
        v->Visual_RequestAsset(MOS_StringTemp(asset), 0, 1, 0);
        v->Body_SetPosition(at, 0);
        // Full size at once instead of parked until the grow-in.
        v->Body_GetDynamics()->Body_SetTargetScale({1.0f, 1.0f, 1.0f}, 0, 0.0f);
        return v;
    }
    // Frames until the visual is shown with full scale and drawn.
    bool Show(SGS_Visual* v)
    {
        return FrameUntil(
            [&]
            {
                return (v->Visual_GetFlags() & SGS_Visual::VF_SHOWN) && v->Visual_GetRenderVisual()->Visual_IsVisible() &&
                       v->Body_GetScale(0).x == 1.0f;
            });
    }
    static DRE_Material* Material(SGS_Visual* v, int32_t i)
    {
        return v->Visual_GetCurrentAsset()->Visual_GetMesh()->Mesh_GetMaterial(i);
    }
    static void SetMaterialFlag(SGS_Visual* v, int32_t i, DRE_MaterialBase::MATERIAL_FLAG::ITEM flag)
    {
        Material(v, i)->m_Properties.Base.m_Value.BaseFlags.m_Value |= 1u << uint32_t(flag);
    }
    static int32_t Pick(SGS_Visual* v, const GEO_Ray& ray, SGS_Visual::PickHit& hit, const char16_t* filter = u"",
                        CON_Array1D<SGS_Visual::PickHit>* list = nullptr)
    {
        return v->Visual_PickRay(ray, hit, list, MOS_StringTemp(filter));
    }
    // The bounds of the points on the screen, scene-relative.
    REN_RenderArea ScreenBounds(const std::vector<MAT_Vector3>& world)
    {
        REN_RenderArea area;
        for (const MAT_Vector3& p : world)
        {
            const MAT_Vector3 s = m_Scene->Scene_WorldToScreen(p);
            area.m_Rect[0] = std::min(area.m_Rect[0], s.x);
            area.m_Rect[1] = std::min(area.m_Rect[1], s.y);
            area.m_Rect[2] = std::max(area.m_Rect[2], s.x);
            area.m_Rect[3] = std::max(area.m_Rect[3], s.y);
        }
        return area;
    }
    static void AreaNear(const REN_RenderArea& a, const REN_RenderArea& b, float tolerance = 0.05f)
    {
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(a.m_Rect[k], b.m_Rect[k], tolerance) << k;
    }
};

// ---- boxes ----

TEST_F(VisualGeometry, StaticBoxOncePerMoveAnimatedBoxOncePerStepFromTheBones)
{
    std::vector<GeoVertex> v;
    std::vector<GeoTriangle> t;
    GeoQuad(v, t, -1.0f, 1.0f, -0.5f, 0.5f, 0.0f, 0);
    GeoQuad(v, t, -1.0f, 1.0f, -0.5f, 0.5f, 2.0f, 0);
    Serve("slab", {{"m.msh", GeoMesh(v, t, {{"stone", ""}})}});
    // Two parts on bones "a" (at the origin) and "b" (1 up), each where its bone stands in the bind
    // pose; "none" is not in the skeleton.
    std::vector<GeoVertex> bv;
    std::vector<GeoTriangle> bt;
    GeoQuad(bv, bt, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0, true, 0);
    GeoQuad(bv, bt, 0.0f, 2.0f, 0.0f, 1.0f, 1.0f, 0, true, 1);
    Serve("boned", {{"m.msh", GeoMesh(bv, bt, {{"stone", ""}}, {"a", "b"})},
                    {"m.brb", GeoSkeleton({{"a", {0.0f, 0.0f, 0.0f}}, {"b", {0.0f, 0.0f, 1.0f}}})}});
    Serve("lost", {{"m.msh", GeoMesh(bv, bt, {{"stone", ""}}, {"x", "y"})},
                   {"m.brb", GeoSkeleton({{"a", {0.0f, 0.0f, 0.0f}}})}});

    SGS_Visual* slab = Place(u"slab", u"slab", {5.0f, 0.0f, 1.0f});
    SGS_Visual* boned = Place(u"boned", u"boned", {0.0f, 3.0f, 0.0f});
    SGS_Visual* lost = Place(u"lost", u"lost", {7.0f, 7.0f, 7.0f});
    SGS_Visual* waiting = Place(u"waiting", u"nothing-served", {0.0f, 0.0f, 0.0f});
    // Before the asset: the empty box.
    EXPECT_TRUE(GeoEmpty(slab->Visual_GetBoundingBox(0)));
    EXPECT_TRUE(GeoEmpty(waiting->Visual_GetBoundingBox(1)));
    ASSERT_TRUE(LoadFor(slab));
    ASSERT_TRUE(LoadFor(boned));
    ASSERT_TRUE(LoadFor(lost));

    GEO_Box box = slab->Visual_GetBoundingBox(0);
    GeoNear(box.minimum, {4.0f, -0.5f, 1.0f});
    GeoNear(box.maximum, {6.0f, 0.5f, 3.0f});
    EXPECT_TRUE(slab->Visual_GetFlags() & SGS_Visual::VF_STATIC_BOX_VALID);
    // Without a skeleton index 1 is the static box.
    GeoNear(slab->Visual_GetBoundingBox(1).maximum, {6.0f, 0.5f, 3.0f});
    // Moving drops it; the next call follows the move.
    slab->Body_SetPosition({5.0f, 1.0f, 1.0f}, 0);
    EXPECT_FALSE(slab->Visual_GetFlags() & SGS_Visual::VF_STATIC_BOX_VALID);
    GeoNear(slab->Visual_GetBoundingBox(0).minimum, {4.0f, 0.5f, 1.0f});

    // The animated box: parts through their bones' moves from the bind pose, then the visual's
    // placement.
    box = boned->Visual_GetBoundingBox(1);
    GeoNear(box.minimum, {0.0f, 3.0f, 0.0f}, 1e-3f);
    GeoNear(box.maximum, {2.0f, 4.0f, 1.0f}, 1e-3f);
    EXPECT_EQ(boned->Visual_GetAnimatedBoxStamp(), int32_t(m_Scene->Scene_GetStepCount()));
    // Within the step the cached box stands although a bone moved.
    KIN_Tree* skeleton = boned->Visual_GetSkeleton();
    ASSERT_NE(skeleton, nullptr);
    skeleton->Tree_GetNode(1).m_World.origin.z = 3.0f;
    GeoNear(boned->Visual_GetBoundingBox(1).maximum, {2.0f, 4.0f, 1.0f}, 1e-3f);
    Frame(false);
    skeleton->Tree_GetNode(1).m_World.origin.z = 3.0f;
    GeoNear(boned->Visual_GetBoundingBox(1).maximum, {2.0f, 4.0f, 3.0f}, 1e-3f);

    // No part found in the skeleton: the single point at the world origin.
    box = lost->Visual_GetBoundingBox(1);
    GeoNear(box.minimum, {7.0f, 7.0f, 7.0f});
    GeoNear(box.maximum, {7.0f, 7.0f, 7.0f});
}

// ---- ray pick ----

class VisualPick : public VisualGeometry
{
protected:
    // Five cells along x, each 1 wide: A a front quad at z 1; B a back-facing quad at z 2 over a front
    // one at z 1; C the same with the upper quad "DoubleSided"; D the upper quad "IsNotPickable";
    // E a front quad at z 2 over one of material "floor" at z 1.
    SGS_Visual* Cells(MAT_Vector3 at)
    {
        std::vector<GeoVertex> v;
        std::vector<GeoTriangle> t;
        GeoQuad(v, t, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0);
        GeoQuad(v, t, 2.0f, 3.0f, 0.0f, 1.0f, 2.0f, 0, false);
        GeoQuad(v, t, 2.0f, 3.0f, 0.0f, 1.0f, 1.0f, 0);
        GeoQuad(v, t, 4.0f, 5.0f, 0.0f, 1.0f, 2.0f, 1, false);
        GeoQuad(v, t, 4.0f, 5.0f, 0.0f, 1.0f, 1.0f, 0);
        GeoQuad(v, t, 6.0f, 7.0f, 0.0f, 1.0f, 2.0f, 2);
        GeoQuad(v, t, 6.0f, 7.0f, 0.0f, 1.0f, 1.0f, 0);
        GeoQuad(v, t, 8.0f, 9.0f, 0.0f, 1.0f, 2.0f, 0);
        GeoQuad(v, t, 8.0f, 9.0f, 0.0f, 1.0f, 1.0f, 3);
        Serve("cells", {{"m.msh", GeoMesh(v, t, {{"plain", ""}, {"two", ""}, {"ghost", ""}, {"floor", ""}})}});
        SGS_Visual* cells = Place(u"cells", u"cells", at);
        EXPECT_TRUE(LoadFor(cells));
        SetMaterialFlag(cells, 1, DRE_MaterialBase::MATERIAL_FLAG::DoubleSided);
        SetMaterialFlag(cells, 2, DRE_MaterialBase::MATERIAL_FLAG::IsNotPickable);
        return cells;
    }
};

TEST_F(VisualPick, FrontBackDoubleSidedNotPickableAndTheMaterialFilter)
{
    const MAT_Vector3 at{10.0f, 20.0f, 0.5f};
    SGS_Visual* cells = Cells(at);
    const struct
    {
        float x;
        const char16_t* filter;
        int32_t hits;
        float z;      // local height of the hit
        float normal; // z of the world normal
    } cases[] = {
        {0.5f, u"", 1, 1.0f, 1.0f},      // a front face
        {1.5f, u"", 0, 0.0f, 0.0f},      // between the cells
        {2.5f, u"", 1, 1.0f, 1.0f},      // the back face is skipped, the next triangle taken
        {4.5f, u"", 1, 2.0f, -1.0f},     // "DoubleSided": the back face is the hit
        {6.5f, u"", 1, 1.0f, 1.0f},      // "IsNotPickable" skipped
        {8.5f, u"", 1, 2.0f, 1.0f},      // no filter: the nearest
        {8.5f, u"floor", 1, 1.0f, 1.0f}, // only the filter's material
        {0.5f, u"floor", 0, 0.0f, 0.0f},
        {8.5f, u"Floor", 1, 2.0f, 1.0f}, // no material of that exact name: no filter
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::string(c.filter, c.filter + std::char_traits<char16_t>::length(c.filter)));
        SGS_Visual::PickHit hit;
        hit.point = {-1.0f, -1.0f, -1.0f};
        ASSERT_EQ(Pick(cells, GeoDown(at.x + c.x, at.y + 0.3f), hit, c.filter), c.hits);
        if (!c.hits) continue;
        GeoNear(hit.point, {at.x + c.x, at.y + 0.3f, at.z + c.z});
        GeoNear(hit.normal, {0.0f, 0.0f, c.normal});
    }
    // From below every upper quad of B faces the ray; a ray pointing away hits nothing.
    SGS_Visual::PickHit hit;
    EXPECT_EQ(Pick(cells, {{at.x + 0.5f, at.y + 0.5f, 10.0f}, {0.0f, 0.0f, 1.0f}}, hit), 0);
    // A hit list: every passing triangle of the part, nearest first.
    CON_Array1D<SGS_Visual::PickHit> list;
    ASSERT_EQ(Pick(cells, GeoDown(at.x + 8.5f, at.y + 0.3f), hit, u"", &list), 1);
    ASSERT_EQ(list.Array_GetCount(), 2);
    EXPECT_NEAR(list[0].point.z, at.z + 2.0f, 1e-4f);
    EXPECT_NEAR(list[1].point.z, at.z + 1.0f, 1e-4f);
    EXPECT_NEAR(hit.point.z, at.z + 2.0f, 1e-4f);
    // A miss empties the list.
    EXPECT_EQ(Pick(cells, GeoDown(at.x + 1.5f, at.y + 0.5f), hit, u"", &list), 0);
    EXPECT_EQ(list.Array_GetCount(), 0);
    // A turned visual: point and normal come back to the world.
    MAT_CoordinateSystem turned = MAT_CoordinateSystem::GetStaticIdentity();
    turned.axes = {{{0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}}; // x -> y
    turned.origin = at;
    cells->Body_SetCoordinateSystem(turned, 0);
    ASSERT_EQ(Pick(cells, GeoDown(at.x - 0.5f, at.y + 4.5f), hit), 1);
    GeoNear(hit.point, {at.x - 0.5f, at.y + 4.5f, at.z + 2.0f});
    GeoNear(hit.normal, {0.0f, 0.0f, -1.0f});
}

TEST_F(VisualPick, APartFadedBelowTwoOf255IsSkipped)
{
    std::vector<GeoVertex> v;
    std::vector<GeoTriangle> t;
    GeoQuad(v, t, 0.0f, 1.0f, 0.0f, 1.0f, 2.0f, 0);
    GeoQuad(v, t, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1);
    Serve("roof", {{"m.msh", GeoMesh(v, t, {{"roof", ""}, {"floor", ""}})}});
    SGS_Visual* roof = Place(u"roof", u"roof", {0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(LoadFor(roof));
    // The roof hides from above; the rebuild makes the part fader.
    DRE_MaterialBase& base = Material(roof, 0)->m_Properties.Base.m_Value;
    base.BaseHideFromTop.m_Value = 90.0f;
    base.Base_UpdateHidePlanes();
    roof->Visual_Rebuild(1);
    auto* fader = static_cast<DRE_MeshMaterialFader*>(roof->Visual_GetRenderVisual()->m_FadeRecord);
    ASSERT_NE(fader, nullptr);
    SGS_Visual::PickHit hit;
    ASSERT_EQ(Pick(roof, GeoDown(0.5f, 0.5f), hit), 1);
    EXPECT_NEAR(hit.point.z, 2.0f, 1e-4f);
    // Seen from above the roof fades out step by step; once below 2/255 the floor is hit.
    DOB_Transformation above;
    MAT_CoordinateSystem eye = MAT_CoordinateSystem::GetStaticIdentity();
    eye.origin = {0.0f, 0.0f, 20.0f};
    above.Transformation_SetCameraCoordinateSystem(eye);
    for (int i = 0; i < 60 && fader->MeshMaterialFader_GetEntry(0).alpha > 0.0f; ++i)
        fader->MeshMaterialFader_Update(roof->Body_GetWorld(), above, 0.0f);
    ASSERT_EQ(fader->MeshMaterialFader_GetEntry(0).alpha, 0.0f);
    ASSERT_EQ(Pick(roof, GeoDown(0.5f, 0.5f), hit), 1);
    EXPECT_NEAR(hit.point.z, 1.0f, 1e-4f);
    // The fade rate (0.3 in the editors) keeps it pickable.
    fader->MeshMaterialFader_Update(roof->Body_GetWorld(), above, 0.3f);
    ASSERT_EQ(Pick(roof, GeoDown(0.5f, 0.5f), hit), 1);
    EXPECT_NEAR(hit.point.z, 2.0f, 1e-4f);
}

TEST_F(VisualPick, SkinnedPartsThroughTheirBonesAndPsChildrenThroughTheParent)
{
    // The mesh holds its parts where the bind pose has them, as they are drawn: part "a" at its bone
    // at z 0, part "b" at its bone one above.
    std::vector<GeoVertex> v;
    std::vector<GeoTriangle> t;
    GeoQuad(v, t, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0, true, 0);
    GeoQuad(v, t, 2.0f, 3.0f, 0.0f, 1.0f, 1.0f, 0, true, 1);
    const std::string skeleton = GeoSkeleton({{"a", {0.0f, 0.0f, 0.0f}}, {"b", {0.0f, 0.0f, 1.0f}}});
    Serve("body", {{"m.msh", GeoMesh(v, t, {{"skin", ""}}, {"a", "b"})},
                   {"m.brb", skeleton},
                   {"m.slt", VisualSlot(0, "wear", "ps", "0, 0, 0") + VisualSlot(1, "hand", "rc", "0, 0, 0")}});
    // A worn part with no skeleton of its own: its one part hangs on "b", half a unit above it.
    std::vector<GeoVertex> wv;
    std::vector<GeoTriangle> wt;
    GeoQuad(wv, wt, 4.0f, 5.0f, 0.0f, 1.0f, 1.5f, 0, true, 0);
    Serve("sleeve", {{"m.msh", GeoMesh(wv, wt, {{"cloth", ""}}, {"b"})}});

    const MAT_Vector3 at{1.0f, 2.0f, 3.0f};
    SGS_Visual* body = Place(u"body", u"body", at);
    SGS_Visual* sleeve = Place(u"sleeve", u"sleeve", {50.0f, 50.0f, 50.0f});
    SGS_Visual* held = Place(u"held", u"sleeve", {50.0f, 50.0f, 50.0f});
    ASSERT_TRUE(LoadFor(body));
    ASSERT_TRUE(LoadFor(sleeve));
    ASSERT_TRUE(LoadFor(held));
    KIN_Tree* bones = body->Visual_GetSkeleton();
    ASSERT_NE(bones, nullptr);

    SGS_Visual::PickHit hit;
    ASSERT_EQ(Pick(body, GeoDown(at.x + 0.5f, at.y + 0.5f), hit), 1);
    GeoNear(hit.point, at + MAT_Vector3{0.5f, 0.5f, 0.0f});
    ASSERT_EQ(Pick(body, GeoDown(at.x + 2.5f, at.y + 0.5f), hit), 1);
    GeoNear(hit.point, at + MAT_Vector3{2.5f, 0.5f, 1.0f});
    // The bone moves: its part follows.
    bones->Tree_GetNode(1).m_World.origin = {0.0f, 0.0f, 4.0f};
    ASSERT_EQ(Pick(body, GeoDown(at.x + 2.5f, at.y + 0.5f), hit), 1);
    GeoNear(hit.point, at + MAT_Vector3{2.5f, 0.5f, 4.0f});
    // A part whose bone is not in the skeleton is skipped; unchained the sleeve has no skeleton and
    // takes its own space.
    ASSERT_EQ(Pick(sleeve, GeoDown(54.5f, 50.5f, 60.0f), hit), 1);
    GeoNear(hit.point, {54.5f, 50.5f, 51.5f});

    // Chained in mode "ps": the parent's skeleton and placement.
    sleeve->Visual_GetGraph()->VisualGraph_ChainTo(body->Visual_GetGraph(), 0);
    ASSERT_EQ(Pick(sleeve, GeoDown(at.x + 4.5f, at.y + 0.5f), hit), 1);
    GeoNear(hit.point, at + MAT_Vector3{4.5f, 0.5f, 4.5f});
    // In mode "rc" its own frame stays.
    held->Visual_GetGraph()->VisualGraph_ChainTo(body->Visual_GetGraph(), 1);
    held->Body_SetPosition({50.0f, 50.0f, 50.0f}, 0);
    ASSERT_EQ(Pick(held, GeoDown(54.5f, 50.5f, 60.0f), hit), 1);
    GeoNear(hit.point, {54.5f, 50.5f, 51.5f});
}

TEST_F(VisualPick, TiesKeepTheFirstPartAndTheFirstVisual)
{
    // Two parts over the same square at the same height: part "a" faces up, part "b" (double sided)
    // faces down. The first in the mesh's bone order is the hit; the order is swapped in "ba".
    for (const bool swapped : {false, true})
    {
        SCOPED_TRACE(swapped);
        std::vector<GeoVertex> v;
        std::vector<GeoTriangle> t;
        GeoQuad(v, t, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0, true, swapped ? 1 : 0);
        GeoQuad(v, t, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1, false, swapped ? 0 : 1);
        const std::string name = swapped ? "ba" : "ab";
        Serve(name, {{"m.msh", GeoMesh(v, t, {{"up", ""}, {"down", ""}}, {"a", "b"})},
                     {"m.brb", GeoSkeleton({{"a", {0.0f, 0.0f, 0.0f}}, {"b", {0.0f, 0.0f, 0.0f}}})}});
        const std::u16string asset(name.begin(), name.end());
        SGS_Visual* tie = Place(asset.c_str(), asset.c_str(), {0.0f, 0.0f, 0.0f});
        ASSERT_TRUE(LoadFor(tie));
        SetMaterialFlag(tie, 1, DRE_MaterialBase::MATERIAL_FLAG::DoubleSided);
        SGS_Visual::PickHit hit;
        ASSERT_EQ(Pick(tie, GeoDown(0.5f, 0.5f), hit), 1);
        EXPECT_NEAR(hit.normal.z, swapped ? -1.0f : 1.0f, 1e-5f);
    }
}

// ---- hit test ----

TEST_F(VisualPick, HitTestVisibilityPickFlagsScreenRectangleAndTheNearerVisual)
{
    // Cell A two units before the eye and one below it.
    const MAT_Vector3 at{-0.5f, -8.5f, -1.0f};
    SGS_Visual* cells = Cells(at);
    SGS_Visual* twin = Place(u"twin", u"cells", at);
    ASSERT_TRUE(LoadFor(twin));
    const MAT_Vector3 target{0.0f, -8.2f, 0.0f};
    const GEO_Ray ray = GeoDown(target.x, target.y);
    // The pointer at the point's screen position, scene-relative.
    const MAT_Vector3 screen = m_Scene->Scene_WorldToScreen(target);
    SGS_ScenePick pick;
    const auto reset = [&](float dx)
    {
        pick.ScenePick_SetPickResult({0.0f, 0.0f}, {0.0f, 0.0f}, ray);
        pick.m_PickRelativePoint = {int32_t(std::lround(screen.x + dx)), int32_t(std::lround(screen.y))};
    };
    reset(0.0f);
    // Not shown yet.
    EXPECT_EQ(cells->Visual_HitTest(pick), 0);
    ASSERT_TRUE(Show(cells));
    ASSERT_TRUE(Show(twin));
    reset(0.0f);
    ASSERT_EQ(cells->Visual_HitTest(pick), 1);
    EXPECT_EQ(pick.m_Visual.Get(), cells);
    GeoNear(pick.m_HitPoint, target);
    GeoNear(pick.m_HitNormal, {0.0f, 0.0f, 1.0f});
    // At the same distance the visual tested first stays the hit.
    EXPECT_EQ(twin->Visual_HitTest(pick), 0);
    EXPECT_EQ(pick.m_Visual.Get(), cells);
    // A nearer one takes it.
    twin->Body_SetPosition(at + MAT_Vector3{0.0f, 0.0f, 0.5f}, 0);
    ASSERT_EQ(twin->Visual_HitTest(pick), 1);
    EXPECT_EQ(pick.m_Visual.Get(), twin);
    GeoNear(pick.m_HitPoint, target + MAT_Vector3{0.0f, 0.0f, 0.5f});
    twin->Body_SetPosition(at, 0);

    // Pick flags, in and out of edit mode.
    const uint32_t flags = cells->Visual_GetFlags();
    const struct
    {
        uint32_t flag;
        uint32_t sceneFlags;
        int32_t hit;
    } cases[] = {
        {SGS_Visual::VF_NOT_PICKABLE_DESCRIPTION, 0, 0},
        {SGS_Visual::VF_NOT_PICKABLE, 0, 0},
        {SGS_Visual::VF_NOT_PICKABLE_DESCRIPTION, SGS_Scene::FLAG_EDIT_MODE, 1},
        {SGS_Visual::VF_NOT_PICKABLE, SGS_Scene::FLAG_EDIT_MODE, 0},
        {SGS_Visual::VF_NOT_PICKABLE_PARENT, 0, 1},
    };
    const uint32_t sceneFlags = m_Scene->Scene_GetFlags();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.flag) + " " + std::to_string(c.sceneFlags));
        cells->Visual_SetFlags(flags | c.flag);
        m_Scene->Scene_SetFlags(sceneFlags | c.sceneFlags);
        reset(0.0f);
        EXPECT_EQ(cells->Visual_HitTest(pick), c.hit);
    }
    cells->Visual_SetFlags(flags);
    m_Scene->Scene_SetFlags(sceneFlags);

    // The pointer outside the screen rectangle: rejected before the ray although it hits.
    reset(-40.0f);
    EXPECT_EQ(cells->Visual_HitTest(pick), 0);
    SGS_Visual::PickHit hit;
    EXPECT_EQ(Pick(cells, ray, hit), 1);
    // A hidden render visual.
    reset(0.0f);
    cells->Visual_GetRenderVisual()->Visual_SetVisible(0);
    EXPECT_EQ(cells->Visual_HitTest(pick), 0);
    cells->Visual_GetRenderVisual()->Visual_SetVisible(1);
    EXPECT_EQ(cells->Visual_HitTest(pick), 1);
}

TEST_F(VisualPick, RandomRaysAgreeWithBruteForceOverAllTriangles)
{
    std::mt19937 random(57);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<GeoVertex> v;
    std::vector<GeoTriangle> t;
    for (int i = 0; i < 60; ++i)
    {
        const MAT_Vector3 c{unit(random) * 2.0f, unit(random) * 2.0f, unit(random) * 2.0f};
        const int n = int(v.size());
        for (int k = 0; k < 3; ++k)
            v.push_back({c + MAT_Vector3{unit(random), unit(random), unit(random)} * 0.8f, -1});
        t.push_back({n, n + 1, n + 2, 0});
    }
    Serve("heap", {{"m.msh", GeoMesh(v, t, {{"stone", ""}})}});
    MAT_CoordinateSystem place = MAT_CoordinateSystem::GetStaticIdentity();
    const float a = 0.7f;
    place.axes = {{{std::cos(a), std::sin(a), 0.0f}, {-std::sin(a), std::cos(a), 0.0f}, {0.0f, 0.0f, 1.0f}}};
    place.origin = {3.0f, -2.0f, 1.0f};
    SGS_Visual* heap = Place(u"heap", u"heap", {0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(LoadFor(heap));
    heap->Body_SetCoordinateSystem(place, 0);

    std::vector<GeoWorldTriangle> world;
    for (const GeoTriangle& tri : t)
        world.push_back({place.CoordinateSystem_Transform(v[size_t(tri.a)].p), place.CoordinateSystem_Transform(v[size_t(tri.b)].p),
                         place.CoordinateSystem_Transform(v[size_t(tri.c)].p)});
    int hits = 0, agreed = 0;
    for (int i = 0; i < 500; ++i)
    {
        GEO_Ray ray;
        ray.origin = place.origin + MAT_Vector3{unit(random), unit(random), unit(random)} * 6.0f;
        const MAT_Vector3 target = place.origin + MAT_Vector3{unit(random), unit(random), unit(random)} * 2.5f;
        ray.direction = target - ray.origin;
        ray.direction.Normalize();
        GeoCompareWithBruteForce(heap, world, ray, i, hits, agreed);
    }
    EXPECT_GT(hits, 100);
    EXPECT_GT(agreed, 490);
}

TEST_F(VisualPick, RandomRaysThroughTurnedBonesOfAScaledMovingBodyAgreeWithBruteForce)
{
    // A heap of triangles on each of two bones, around the bone where the bind pose has it (bone "b"
    // 1 up); the body scaled by 1.6, the bones turned; rays aimed at and just around the heaps,
    // before and after a bone and the body move.
    const MAT_Vector3 bind[2] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    std::mt19937 random(58);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<GeoVertex> v;
    std::vector<GeoTriangle> t;
    for (int bone = 0; bone < 2; ++bone)
        for (int i = 0; i < 40; ++i)
        {
            const MAT_Vector3 c{unit(random) * 0.5f, unit(random) * 0.5f, 0.5f + unit(random) * 0.5f};
            const int n = int(v.size());
            for (int k = 0; k < 3; ++k)
                v.push_back({bind[bone] + c + MAT_Vector3{unit(random), unit(random), unit(random)} * 0.3f, bone});
            t.push_back({n, n + 1, n + 2, 0});
        }
    Serve("limbs", {{"m.msh", GeoMesh(v, t, {{"stone", ""}}, {"a", "b"})},
                    {"m.brb", GeoSkeleton({{"a", {0.0f, 0.0f, 0.0f}}, {"b", {0.0f, 0.0f, 1.0f}}})}});
    SGS_Visual* limbs = Place(u"limbs", u"limbs", {2.0f, 1.0f, 0.0f});
    ASSERT_TRUE(LoadFor(limbs));
    limbs->Body_GetDynamics()->Body_SetTargetScale({1.6f, 1.6f, 1.6f}, 0, 0.0f);
    Frame(false);
    Frame(false);
    KIN_Tree* bones = limbs->Visual_GetSkeleton();
    ASSERT_NE(bones, nullptr);
    const auto turned = [](float a, MAT_Vector3 at)
    {
        MAT_CoordinateSystem c = MAT_CoordinateSystem::GetStaticIdentity();
        c.axes = {{{std::cos(a), 0.0f, std::sin(a)}, {0.0f, 1.0f, 0.0f}, {-std::sin(a), 0.0f, std::cos(a)}}};
        c.origin = at;
        return c;
    };
    bones->Tree_GetNode(0).m_World = turned(0.4f, {0.0f, 0.0f, 0.0f});
    bones->Tree_GetNode(1).m_World = turned(-0.9f, {0.3f, 0.0f, 1.2f});

    // Round 1 moves a bone only, round 2 the body only.
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        if (round == 1) bones->Tree_GetNode(1).m_World = turned(1.3f, {-0.4f, 0.2f, 0.9f});
        if (round == 2)
        {
            MAT_CoordinateSystem place = MAT_CoordinateSystem::GetStaticIdentity();
            place.axes = {{{0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
            place.origin = {-3.0f, 4.0f, 0.5f};
            limbs->Body_SetCoordinateSystem(place, 0);
        }
        const MAT_CoordinateSystem world = limbs->Body_GetWorld();
        ASSERT_NEAR(std::sqrt(MAT_Dot(world.axes.row[0], world.axes.row[0])), 1.6f, 1e-4f);
        std::vector<GeoWorldTriangle> triangles;
        MAT_Vector3 centres[2];
        for (int bone = 0; bone < 2; ++bone)
            centres[bone] = world.CoordinateSystem_Multiply(bones->Tree_GetNode(bone).m_World)
                                .CoordinateSystem_Transform({0.0f, 0.0f, 0.5f});
        for (const GeoTriangle& tri : t)
        {
            // A bone carries its heap from where the bind pose put it.
            const int bone = v[size_t(tri.a)].bone;
            const MAT_CoordinateSystem P = world.CoordinateSystem_Multiply(bones->Tree_GetNode(bone).m_World);
            triangles.push_back({P.CoordinateSystem_Transform(v[size_t(tri.a)].p - bind[bone]),
                                 P.CoordinateSystem_Transform(v[size_t(tri.b)].p - bind[bone]),
                                 P.CoordinateSystem_Transform(v[size_t(tri.c)].p - bind[bone])});
        }
        int hits = 0, agreed = 0;
        for (int i = 0; i < 300; ++i)
        {
            GEO_Ray ray;
            const MAT_Vector3& centre = centres[i % 2];
            ray.origin = centre + MAT_Vector3{unit(random), unit(random), unit(random)} * 8.0f;
            // Out to 1.5 times the heap's reach: many rays pass just by its edge.
            const MAT_Vector3 target = centre + MAT_Vector3{unit(random), unit(random), unit(random)} * 1.9f;
            ray.direction = target - ray.origin;
            ray.direction.Normalize();
            GeoCompareWithBruteForce(limbs, triangles, ray, i, hits, agreed);
        }
        EXPECT_GT(hits, 30);
        EXPECT_GT(agreed, 294);
    }
}


// ---- screen areas and anchors ----

class VisualScreen : public VisualGeometry
{
protected:
    // A 2 x 1 quad at height 0 (material "stone") and a small one at height 0.5 (material "glass").
    SGS_Visual* Quad(const char16_t* name, MAT_Vector3 at)
    {
        std::vector<GeoVertex> v;
        std::vector<GeoTriangle> t;
        GeoQuad(v, t, -1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0);
        GeoQuad(v, t, 0.0f, 0.5f, 0.0f, 0.5f, 0.5f, 1);
        m_QuadVertices.clear();
        for (const GeoVertex& p : v) m_QuadVertices.push_back(p.p);
        Serve("quad", {{"m.msh", GeoMesh(v, t, {{"stone", ""}, {"glass", ""}})}});
        SGS_Visual* q = Place(name, u"quad", at);
        EXPECT_TRUE(LoadFor(q));
        EXPECT_TRUE(Show(q));
        return q;
    }
    std::vector<MAT_Vector3> World(SGS_Visual* v, size_t first, size_t count)
    {
        std::vector<MAT_Vector3> out;
        for (size_t i = first; i < first + count; ++i) out.push_back(v->Body_GetWorld().CoordinateSystem_Transform(m_QuadVertices[i]));
        return out;
    }
    void ClearDirty() { m_Scene->Scene_SetFlags(m_Scene->Scene_GetFlags() & ~uint32_t(SGS_Scene::FLAG_RENDER_AREA_DIRTY)); }
    bool Dirty() const { return (m_Scene->Scene_GetFlags() & SGS_Scene::FLAG_RENDER_AREA_DIRTY) != 0; }
    std::vector<MAT_Vector3> m_QuadVertices;
};

TEST_F(VisualScreen, AreasFromBoxesAndTrianglesRelativeToTheViewport)
{
    SGS_Visual* q = Quad(u"q", {0.0f, -7.0f, 0.0f});
    REN_RenderArea triangles, boxes;
    q->Visual_GetRenderArea(triangles, 1, 1);
    q->Visual_GetRenderArea(boxes, 0, 1);
    ASSERT_FALSE(triangles.RenderArea_IsEmpty());
    // Triangles: the projected corners of every triangle, scene-relative.
    AreaNear(triangles, ScreenBounds(World(q, 0, 8)));
    // Boxes: the parts' oriented box holds the triangles.
    EXPECT_LE(boxes.m_Rect[0], triangles.m_Rect[0] + 0.05f);
    EXPECT_LE(boxes.m_Rect[1], triangles.m_Rect[1] + 0.05f);
    EXPECT_GE(boxes.m_Rect[2], triangles.m_Rect[2] - 0.05f);
    EXPECT_GE(boxes.m_Rect[3], triangles.m_Rect[3] - 0.05f);
    EXPECT_EQ(q->Visual_GetFlags() & (SGS_Visual::VF_AREA0_VALID | SGS_Visual::VF_AREA1_VALID),
              SGS_Visual::VF_AREA0_VALID | SGS_Visual::VF_AREA1_VALID);
    REN_RenderArea without = triangles;
    // A scene that is not visible gives the empty area and leaves the cache alone.
    m_Scene->Scene_SetFlags(m_Scene->Scene_GetFlags() | SGS_Scene::FLAG_NOT_VISIBLE);
    REN_RenderArea none;
    q->Visual_GetRenderArea(none, 1, 1);
    EXPECT_TRUE(none.RenderArea_IsEmpty());
    q->Visual_GetRenderArea(none, 1, 0);
    AreaNear(none, without);
}

TEST_F(VisualScreen, ABoxPartlyBehindTheCameraTakesTheEdgeCrossings)
{
    // A long quad below the eye reaching from before it to behind it.
    std::vector<GeoVertex> v;
    std::vector<GeoTriangle> t;
    GeoQuad(v, t, -1.0f, 1.0f, -13.0f, 0.0f, -0.5f, 0);
    Serve("lane", {{"m.msh", GeoMesh(v, t, {{"stone", ""}})}});
    SGS_Visual* lane = Place(u"lane", u"lane", {0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(LoadFor(lane));
    ASSERT_TRUE(Show(lane));
    REN_RenderArea area;
    lane->Visual_GetRenderArea(area, 1, 1);
    ASSERT_FALSE(area.RenderArea_IsEmpty());
    // Expected: the corners ahead and, for each edge of each triangle that crosses the camera's
    // near plane, its crossing point found in the world.
    DOB_Transformation* view = m_Scene->Scene_GetCameraTransformation();
    const MAT_Matrix4& clip = view->Transformation_GetWorldToClipMatrix();
    const auto depth = [&](const MAT_Vector3& p) { return clip.Matrix4_Transform({p.x, p.y, p.z, 1.0f}).z; };
    std::vector<MAT_Vector3> points;
    for (const GeoTriangle& tri : t)
    {
        const MAT_Vector3 c[3] = {v[size_t(tri.a)].p, v[size_t(tri.b)].p, v[size_t(tri.c)].p};
        for (int k = 0; k < 3; ++k)
        {
            const MAT_Vector3 &a = c[k], &b = c[(k + 1) % 3];
            if (depth(a) >= 0.0f) points.push_back(a);
            if ((depth(a) < 0.0f) != (depth(b) < 0.0f))
                points.push_back(a + (b - a) * (-depth(a) / (depth(b) - depth(a))));
        }
    }
    ASSERT_GT(points.size(), 2u);
    AreaNear(area, ScreenBounds(points), 0.5f);
    // The box area crosses the same plane: not empty.
    REN_RenderArea boxes;
    lane->Visual_GetRenderArea(boxes, 0, 1);
    EXPECT_FALSE(boxes.RenderArea_IsEmpty());
}

TEST_F(VisualScreen, CachedOnlyWhileAButtonIsDownAndTheSceneToldOnlyOfChanges)
{
    SGS_Visual* q = Quad(u"q", {0.0f, -7.0f, 0.0f});
    REN_RenderArea first;
    q->Visual_GetRenderArea(first, 0, 0);
    // The same area again: the scene hears nothing.
    ClearDirty();
    REN_RenderArea again;
    q->Visual_GetRenderArea(again, 0, 1);
    EXPECT_FALSE(Dirty());
    // No button down: a move drops the cache and tells the scene.
    q->Body_SetPosition({0.5f, -7.0f, 0.0f}, 0);
    EXPECT_FALSE(q->Visual_GetFlags() & SGS_Visual::VF_AREA0_VALID);
    EXPECT_TRUE(Dirty());
    REN_RenderArea moved;
    q->Visual_GetRenderArea(moved, 0, 0);
    EXPECT_GT(moved.m_Rect[0], first.m_Rect[0] + 0.5f);

    // A button down: moves keep the cached area.
    SGS_ScenePick& pick = m_Scene->Scene_GetPick();
    pick.ScenePick_Press(0, {10.0f, 10.0f}, {0.0f, 0.0f}, m_Scene->Scene_GetTime(), nullptr);
    ASSERT_TRUE(pick.ScenePick_IsDown(SGS_ScenePick::BT_ANY));
    q->Body_SetPosition({0.0f, -7.0f, 0.0f}, 0);
    EXPECT_TRUE(q->Visual_GetFlags() & SGS_Visual::VF_AREA0_VALID);
    REN_RenderArea held;
    q->Visual_GetRenderArea(held, 0, 0);
    AreaNear(held, moved, 0.0f);
    // Recomputed on request: it changed, so the scene hears of it.
    ClearDirty();
    q->Visual_GetRenderArea(held, 0, 1);
    AreaNear(held, first);
    EXPECT_TRUE(Dirty());
    Frame(false);
    EXPECT_TRUE(q->Visual_GetFlags() & SGS_Visual::VF_AREA0_VALID);
    // Released: the next tick drops the cache.
    pick.ScenePick_Release(0, {10.0f, 10.0f}, {0.0f, 0.0f}, 0);
    ASSERT_FALSE(pick.ScenePick_IsDown(SGS_ScenePick::BT_ANY));
    Frame(false);
    EXPECT_FALSE(q->Visual_GetFlags() & SGS_Visual::VF_AREA0_VALID);
}

TEST_F(VisualScreen, AnchorsOnAKnownBoxInTheWorldAndOnTheScreen)
{
    // The slab's model box: x -1..1, y -0.5..0.5, z 0..2; turned so that its z runs along -y.
    std::vector<GeoVertex> v;
    std::vector<GeoTriangle> t;
    GeoQuad(v, t, -1.0f, 1.0f, -0.5f, 0.5f, 0.0f, 0);
    GeoQuad(v, t, -1.0f, 1.0f, -0.5f, 0.5f, 2.0f, 0);
    Serve("slab", {{"m.msh", GeoMesh(v, t, {{"stone", ""}})}});
    SGS_Visual* slab = Place(u"slab", u"slab", {0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(LoadFor(slab));
    ASSERT_TRUE(Show(slab));
    MAT_CoordinateSystem turned = MAT_CoordinateSystem::GetStaticIdentity();
    turned.axes = {{{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, -1.0f, 0.0f}}};
    turned.origin = {0.5f, -3.0f, 1.0f};
    slab->Body_SetCoordinateSystem(turned, 0);
    const MAT_Vector3 B{0.5f, -3.0f, 1.0f}, T{0.5f, -5.0f, 1.0f};
    const MAT_Vector3 sB = m_Scene->Scene_WorldToScreen(B), sT = m_Scene->Scene_WorldToScreen(T);
    const struct
    {
        int32_t anchor;
        MAT_Vector3 world, screen;
    } cases[] = {
        {0, {T.x, T.y - 14.0f, T.z}, {sT.x, sT.y - 14.0f, sT.z}},
        {1, {B.x, B.y, T.z}, {sB.x, sB.y, sT.z}},
        {2, B, sB},
        {3, T, sT},
        {5, {T.x, T.y - 12.0f, T.z}, {sT.x, sT.y - 12.0f, sT.z}},
        {7, (B + T) * 0.5f, (sB + sT) * 0.5f},
        {10, B, sB},
        {-1, B, sB},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.anchor);
        MAT_Vector3 out;
        ASSERT_EQ(slab->Visual_GetAnchorPoint(out, c.anchor, 0), 1);
        GeoNear(out, c.world);
        ASSERT_EQ(slab->Visual_GetAnchorPoint(out, c.anchor, 1), 1);
        GeoNear(out, c.screen, 1e-3f);
    }
    // Two anchors at once: each the point of its own row, in either order and for the same anchor
    // twice.
    for (const auto& a : cases)
        for (const auto& b : cases)
        {
            SCOPED_TRACE(::testing::Message() << a.anchor << " and " << b.anchor);
            MAT_Vector3 first, second;
            ASSERT_EQ(slab->Visual_GetAnchorPoints(first, a.anchor, second, b.anchor, 0), 3);
            GeoNear(first, a.world);
            GeoNear(second, b.world);
            ASSERT_EQ(slab->Visual_GetAnchorPoints(first, a.anchor, second, b.anchor, 1), 3);
            GeoNear(first, a.screen, 1e-3f);
            GeoNear(second, b.screen, 1e-3f);
        }
    // Hidden, or without coordinates: no point.
    MAT_Vector3 out;
    slab->Visual_GetRenderVisual()->Visual_SetVisible(0);
    EXPECT_EQ(slab->Visual_GetAnchorPoint(out, 2, 0), 0);
    // Nor two, and both are left as they were.
    MAT_Vector3 first{7.0f, 7.0f, 7.0f}, second{8.0f, 8.0f, 8.0f};
    EXPECT_EQ(slab->Visual_GetAnchorPoints(first, 1, second, 5, 1), 0);
    EXPECT_EQ(first, (MAT_Vector3{7.0f, 7.0f, 7.0f}));
    EXPECT_EQ(second, (MAT_Vector3{8.0f, 8.0f, 8.0f}));
    slab->Visual_GetRenderVisual()->Visual_SetVisible(1);
    SGS_Visual* unplaced = MakeVisual(u"unplaced");
    unplaced->Visual_Reset(0, 0);
    unplaced->Visual_RequestAsset(MOS_StringTemp(u"slab"), 0, 1, 0);
    ASSERT_TRUE(LoadFor(unplaced));
    unplaced->Visual_SetFlags(unplaced->Visual_GetFlags() | SGS_Visual::VF_WANTS_SHOWN);
    unplaced->Visual_GetRenderVisual()->Visual_SetVisible(1);
    EXPECT_EQ(unplaced->Visual_GetAnchorPoint(out, 2, 0), 0);
}

// ---- floor correction ----

TEST_F(VisualGeometry, FloorCorrectionKeepsTheBoxInTheGrid)
{
    SGS_Grid* grid = m_Scene->CreateMember<SGS_Grid>(u"grid", nullptr, 0);
    ASSERT_NE(grid, nullptr);
    grid->Grid_SetCells(8, 8, 1.0f, 1.0f);
    ASSERT_EQ(grid->Grid_SetBox({0.0f, 0.0f, 0.0f}, {8.0f, 8.0f, 10.0f}), 1);
    std::vector<GeoVertex> v;
    std::vector<GeoTriangle> t;
    GeoQuad(v, t, -1.0f, 1.0f, -0.5f, 0.5f, 0.0f, 0);
    GeoQuad(v, t, -1.0f, 1.0f, -0.5f, 0.5f, 2.0f, 0);
    Serve("slab", {{"m.msh", GeoMesh(v, t, {{"stone", ""}})}});
    // The box reaches 0.4999 over the grid's low x side: the shift is 0.5, made 0.501.
    const MAT_Vector3 out{0.5001f, 4.0f, 1.0f};
    SGS_Visual* slab = Place(u"slab", u"slab", out);
    ASSERT_TRUE(LoadFor(slab));
    Frame(false);
    const struct
    {
        int32_t kind;
        int32_t corrects;
    } kinds[] = {{0, 1}, {1, 1}, {2, 0}, {3, 0}, {4, 0}, {5, 1}, {6, 1}, {7, 0}, {10, 0}};
    for (const auto& k : kinds)
    {
        SCOPED_TRACE(k.kind);
        slab->Visual_Reset(k.kind, 0);
        slab->Body_SetPosition(out, 0);
        slab->Body_GetDynamics()->Body_SetTargetScale({1.0f, 1.0f, 1.0f}, 0, 0.0f);
        Frame(false);
        MAT_Vector3 c{9.0f, 9.0f, 9.0f};
        EXPECT_EQ(slab->Visual_CorrectFloorPosition(0, &c), k.corrects);
        if (k.corrects) GeoNear(c, {0.501f, 0.0f, 0.0f}, 1e-5f);
    }
    // Inside the grid: exactly zero, nothing to do.
    slab->Visual_Reset(0, 0);
    slab->Body_SetPosition({4.0f, 4.0f, 1.0f}, 0);
    slab->Body_GetDynamics()->Body_SetTargetScale({1.0f, 1.0f, 1.0f}, 0, 0.0f);
    Frame(false);
    MAT_Vector3 c{9.0f, 9.0f, 9.0f};
    EXPECT_EQ(slab->Visual_CorrectFloorPosition(1, &c), 0);
    GeoNear(c, {0.0f, 0.0f, 0.0f}, 0.0f);
    EXPECT_EQ(slab->Body_GetCoordinateSystem(0).origin.x, 4.0f);
    // Over the high y side with move: the body jumps there at once.
    slab->Body_SetPosition({4.0f, 7.75f, 1.0f}, 0);
    Frame(false);
    ASSERT_EQ(slab->Visual_CorrectFloorPosition(1, &c), 1);
    EXPECT_NEAR(c.y, -0.2501f - 0.001f, 1e-5f);
    Frame(false);
    GeoNear(slab->Body_GetCoordinateSystem(0).origin, {4.0f, 7.75f + c.y, 1.0f}, 1e-5f);
    EXPECT_EQ(slab->Visual_CorrectFloorPosition(0, nullptr), 0);
    // Chained to a parent: none.
    SGS_Visual* parent = Place(u"parent", u"slab", {4.0f, 4.0f, 1.0f});
    ASSERT_TRUE(LoadFor(parent));
    slab->Body_SetPosition(out, 0);
    Frame(false);
    slab->Visual_GetGraph()->VisualGraph_ChainTo(parent->Visual_GetGraph(), 0);
    EXPECT_EQ(slab->Visual_CorrectFloorPosition(0, &c), 0);
}

// ---- scene queries ----

TEST_F(VisualGeometry, SceneBoundingBoxOptionsExclusionsAndVisualByObjectId)
{
    std::vector<GeoVertex> v;
    std::vector<GeoTriangle> t;
    GeoQuad(v, t, -1.0f, 1.0f, -0.5f, 0.5f, 0.0f, 0);
    GeoQuad(v, t, -1.0f, 1.0f, -0.5f, 0.5f, 2.0f, 0);
    const std::string mesh = GeoMesh(v, t, {{"stone", ""}});
    Serve("slab", {{"m.msh", mesh}});
    Serve("shadowless", {{"m.msh", mesh}, {"m.vis", "[visual]\n{\nnoshadowboundingbox = 1\n}\n"}});
    std::vector<GeoVertex> bv;
    std::vector<GeoTriangle> bt;
    GeoQuad(bv, bt, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0, true, 0);
    Serve("boned", {{"m.msh", GeoMesh(bv, bt, {{"stone", ""}}, {"a"})},
                    {"m.brb", GeoSkeleton({{"a", {0.0f, 0.0f, 0.0f}}})}});

    SGS_Visual* slab = Place(u"slab", u"slab", {0.0f, 0.0f, 0.0f});
    SGS_Visual* boned = Place(u"boned", u"boned", {5.0f, 5.0f, 0.0f});
    SGS_Visual* shadow = Place(u"shadow", u"slab", {-20.0f, 0.0f, 0.0f}, SGS_Visual::VK_SHADOW_PLANE);
    SGS_Visual* shadowless = Place(u"shadowless", u"shadowless", {20.0f, 0.0f, 0.0f});
    SGS_Visual* flagged = Place(u"flagged", u"slab", {0.0f, -20.0f, 0.0f});
    for (SGS_Visual* s : {slab, boned, shadow, shadowless, flagged})
    {
        ASSERT_TRUE(LoadFor(s));
        ASSERT_TRUE(Show(s));
    }
    flagged->Visual_GetRenderVisual()->m_Flags |= 0x4;
    // Bone "a" leans up by 3 once posed.
    boned->Visual_GetSkeleton()->Tree_GetNode(0).m_World.origin = {0.0f, 0.0f, 3.0f};
    const struct
    {
        uint32_t options;
        MAT_Vector3 minimum, maximum;
    } cases[] = {
        {0x0, {-1.0f, -0.5f, 0.0f}, {6.0f, 6.0f, 3.0f}},
        {0x4, {-1.0f, -0.5f, 0.0f}, {6.0f, 6.0f, 2.0f}}, // the skinned one unposed: its model box
        {0x1, {-1.0f, -0.5f, 0.0f}, {1.0f, 0.5f, 2.0f}},
        {0x2, {-1.0f, -0.5f, 0.0f}, {6.0f, 6.0f, 3.0f}}, // no grid yet
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.options);
        GEO_Box box;
        m_Scene->Scene_GetVisualsBoundingBox(box, c.options);
        GeoNear(box.minimum, c.minimum, 1e-3f);
        GeoNear(box.maximum, c.maximum, 1e-3f);
    }
    SGS_Grid* grid = m_Scene->CreateMember<SGS_Grid>(u"grid", nullptr, 0);
    ASSERT_NE(grid, nullptr);
    grid->Grid_SetCells(8, 8, 1.0f, 1.0f);
    ASSERT_EQ(grid->Grid_SetBox({0.0f, 0.0f, 0.0f}, {8.0f, 8.0f, 4.0f}), 1);
    GEO_Box box;
    m_Scene->Scene_GetVisualsBoundingBox(box, 0x2);
    GeoNear(box.maximum, {8.0f, 8.0f, 4.0f});

    // By object id through the item of the data node.
    SGS_Visual* item = MakeVisual(u"item");
    item->Visual_SetData(MakeItem(u"thing", u"anim", u"slab", 41), 1, 0);
    SGS_Visual* other = MakeVisual(u"other");
    other->Visual_SetData(MakeItem(u"other", u"anim", u"slab", 42), 1, 0);
    EXPECT_EQ(m_Scene->Scene_FindVisualByObjectId(41), item);
    EXPECT_EQ(m_Scene->Scene_FindVisualByObjectId(42), other);
    EXPECT_EQ(m_Scene->Scene_FindVisualByObjectId(43), nullptr);
    EXPECT_EQ(slab->Visual_GetObjectData(), nullptr);
}
