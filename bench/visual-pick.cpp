// The scene's pick for 1,000 random pointer positions in a room of 300 visuals of 1,000 collision
// triangles each: 262 plain items, 30 skinned figures of four bones and 8 attachments chained to
// figures (four worn through the figure's skeleton, four carried in their own frame). Ours goes
// through the scene's pick and every visual's hit test; the peer calls the collision trees' ray query
// directly on the same trees with the rays already in each part's space (transformed outside the
// clock) and keeps the nearest front-facing pickable hit. Set-up checks that both sides find the
// same nearest hits. The render meshes with their materials are made on a device on a hidden window
// (Mesa); the pick itself is the main thread's own work: CPU time.
#include "bench_room.h"

#include "application/src/application_main/sgb_factory.h"
#include "asset/kinds/sga_slots.h"
#include "asset/kinds/sga_visual.h"
#include "base/os_string_conversion.h"
#include "data/dab_database.h"
#include "files/mos_file.h"
#include "platform/os_windows.h"
#include "render/dre_mesh.h"
#include "render/dre_resource_manager.h"
#include "render/dre_texture_resources.h"
#include "render/dx11_device.h"
#include "render/material/dob_screen.h"
#include "render/material/dre_material.h"
#include "render/mesh/kin_tree.h"
#include "render/mesh/msh_mesh.h"
#include "render/mesh/obb_tree.h"
#include "render/scene/ren_renderer.h"
#include "render/scene/ren_scene.h"
#include "render/scene/ren_visual.h"
#include "scene/ady_body.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/sgs_camera.h"
#include "scene/sgs_renderer.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_services.h"
#include "scene/sgs_visual_graph.h"
#include "window/vis_viewport.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
constexpr int32_t kPickItems = 262;
constexpr int32_t kPickFigures = 30;
constexpr int32_t kPickWorn = 4;    // chained "ps": the figure's skeleton and placement
constexpr int32_t kPickCarried = 4; // chained "rc": its own frame on the figure's slot
constexpr int32_t kPickRays = 1000;
constexpr int32_t kPickWidth = 1024, kPickHeight = 768;
constexpr float kPickNone = 3.4028235e38f;

// One collision part as the peer sees it: its tree, the materials' pick answers of its mesh and the
// transformation of its space to the world.
struct PickPeerPart
{
    const OBB_Tree* tree = nullptr;
    const uint8_t* pickable = nullptr;    // per material: exists and not "IsNotPickable"
    const uint8_t* doubleSided = nullptr; // per material: "DoubleSided"
    MAT_CoordinateSystem toWorld;
    int32_t visual = 0;
};

struct PickHitRecord
{
    int32_t visual = -1;
    MAT_Vector3 point{0.0f, 0.0f, 0.0f};
};

// ---- the world: device, scene, camera, assets and visuals ----

struct PickWorld : BenchRoomWorld
{
    PickWorld() : BenchRoomWorld("pick", kPickWidth, kPickHeight)
    {
        if (failure || !MakeAssets()) return;
        MakeVisuals();
        if (failure) return;
        MakeRays();
        MakePeer();
        Check();
    }
    ~PickWorld() override { peerParts.clear(); }

    bool MakeAssets()
    {
        // Eight plain items of different shapes.
        for (int k = 0; k < 8; ++k)
        {
            BenchMeshText m;
            BenchBlock(m, {0.0f, 0.0f, 0.0f},
                       {0.3f + 0.02f * float(k), 0.35f - 0.01f * float(k), 0.15f + 0.03f * float(k)},
                       0.1f + 0.05f * float(k), 20, 20, -1);
            if (!(plain[k] = MakeAsset("item" + std::to_string(k), BenchMeshDes(m, {}), false, "")))
                return false;
        }
        // The figure: a block of 250 triangles on each of its four bones, in the bone's space.
        BenchMeshText body;
        for (int b = 0; b < 4; ++b)
            BenchBlock(body, {0.0f, 0.0f, 0.0f}, {0.22f, 0.15f, 0.13f}, 0.04f, 10, 5, b);
        const std::string slots =
            "[slot0]\n{\ntype = \"wear\"\ntext = \"wear\"\nlink = \"ps\"\ntrans = 0, 0, 0\n}\n"
            "[slot1]\n{\ntype = \"hand\"\ntext = \"hand\"\nlink = \"rc\"\ntrans = 0.4, 0, 0.6\n}\n";
        figure = MakeAsset("figure", BenchMeshDes(body, kBenchBones), true, slots);
        // Worn on the figure's waist and chest: two parts of 500 triangles, a little wider.
        BenchMeshText worn;
        BenchBlock(worn, {0.0f, 0.0f, -0.01f}, {0.26f, 0.19f, 0.15f}, 0.03f, 15, 5, 0);
        BenchBlock(worn, {0.0f, 0.0f, -0.01f}, {0.26f, 0.19f, 0.15f}, 0.03f, 15, 5, 1);
        wornAsset = MakeAsset("worn", BenchMeshDes(worn, {"waist", "chest"}), false, "");
        // Carried beside the figure: one part of 1,000 triangles.
        BenchMeshText carried;
        BenchBlock(carried, {0.0f, 0.0f, 0.0f}, {0.12f, 0.12f, 0.2f}, 0.05f, 20, 20, -1);
        carriedAsset = MakeAsset("carried", BenchMeshDes(carried, {}), false, "");
        return figure && wornAsset && carriedAsset;
    }

    void MakeVisuals()
    {
        // A room of 20 x 15 places 1.2 apart; figures on every tenth place, turned a little.
        std::mt19937 random(57);
        std::vector<BenchVisual*> figures;
        int32_t items = 0;
        for (int32_t i = 0; i < 20 * 15; ++i)
        {
            const float x = float(i % 20), y = float(i / 20);
            const bool isFigure = i % 10 == 5;
            if (!isFigure && items == kPickItems) continue;
            BenchVisual* v = Place(isFigure ? figure : plain[random() % 8], x, y);
            MAT_CoordinateSystem system = v->Body_GetCoordinateSystem(0);
            MAT_Angle turn;
            turn.Angle_Set(float(random() % 360) * 3.14159265f / 180.0f);
            system.axes.Matrix3_RotateZ(turn);
            v->Body_SetCoordinateSystem(system, 0);
            if (isFigure)
                figures.push_back(v);
            else
                ++items;
        }
        if (int32_t(figures.size()) != kPickFigures || items != kPickItems)
        {
            failure = "the room is not laid out as planned";
            return;
        }
        for (int32_t c = 0; c < kPickWorn + kPickCarried; ++c)
        {
            const bool worn = c < kPickWorn;
            BenchVisual* v = Place(worn ? wornAsset : carriedAsset, 0.0f, 0.0f);
            v->Visual_GetGraph()->VisualGraph_ChainTo(figures[size_t(c * 3)]->Visual_GetGraph(),
                                                      worn ? 0 : 1);
        }
        // Every visual has 1,000 collision triangles.
        for (BenchVisual* v : visuals)
        {
            OBB_Mesh* collision = v->Visual_GetCurrentAsset()->Visual_GetCollisionMesh();
            int32_t triangles = 0;
            for (int32_t p = 0; p < collision->Mesh_GetTreeCount(); ++p)
                triangles += collision->Mesh_GetTree(p).Tree_GetTriangleCount();
            if (triangles != 1000) failure = "a visual has not 1,000 collision triangles";
        }
        // Past the grow-in: everything shown, at rest and at full size.
        for (int i = 0; i < 60; ++i) Tick();
        for (BenchVisual* v : visuals)
            if (!(v->Visual_GetFlags() & SGS_Visual::VF_SHOWN) ||
                !v->Visual_GetRenderVisual()->Visual_IsVisible() ||
                std::fabs(v->Body_GetScale(0).x - 1.0f) > 1e-6f)
                failure = "not every visual is shown at full size";
        // The camera above the room's front edge, looking down into it.
        const float pitch = 1.4f;
        MAT_CoordinateSystem eye = MAT_CoordinateSystem::GetStaticIdentity();
        eye.axes.row[1] = {0.0f, std::cos(pitch), -std::sin(pitch)};
        eye.axes.row[2] = {0.0f, std::sin(pitch), std::cos(pitch)};
        eye.origin = {9.5f, 5.5f, 12.0f};
        camera->Camera_SetZoomAndOffset(2.5f, 2.5f, 0.0f, 0.0f, 0.0f);
        camera->Body_SetCoordinateSystem(eye, 0);
        scene->Scene_UpdateCamera();
    }

    void MakeRays()
    {
        std::mt19937 random(1000);
        std::uniform_int_distribution<int> x(0, kPickWidth - 1), y(0, kPickHeight - 1);
        for (int32_t i = 0; i < kPickRays; ++i) points.push_back({float(x(random)), float(y(random))});
    }

    // The peer's parts in the order the scene's pick visits the visuals, and every ray in every part's
    // space.
    void MakePeer()
    {
        std::vector<SGS_Visual*> order;
        if (RTTI_List* rendered = scene->Scene_GetGraphList(SGS_Scene::SCENE_LIST::SL_RENDER, 0))
        {
            RTTI_List::Iterator walk;
            for (RTTI_Node* node = walk.Iterator_First(*rendered); node; node = walk.Iterator_Next())
                if (RTTI_IsKindOf(node, SGS_Visual::GetStaticClass()))
                    order.push_back(static_cast<SGS_Visual*>(node));
        }
        if (order.size() != visuals.size())
        {
            failure = "render list differs";
            return;
        }
        for (const auto& asset : assets)
        {
            DRE_Mesh* mesh = asset->Visual_GetMesh();
            std::vector<uint8_t>& pick = materialPick[asset.get()];
            std::vector<uint8_t>& both = materialDouble[asset.get()];
            for (int32_t m = 0; m < 256; ++m)
            {
                const DRE_Material* material =
                    m < mesh->Mesh_GetMaterialCount() ? mesh->Mesh_GetMaterial(m) : nullptr;
                const uint32_t flags = material ? material->m_Properties.Base.m_Value.BaseFlags.m_Value : 0u;
                pick.push_back(material &&
                               !((flags >> uint32_t(DRE_MaterialBase::MATERIAL_FLAG::IsNotPickable)) & 1u));
                both.push_back((flags >> uint32_t(DRE_MaterialBase::MATERIAL_FLAG::DoubleSided)) & 1u);
            }
        }
        for (size_t index = 0; index < order.size(); ++index)
        {
            SGS_Visual* v = order[index];
            peerVisuals.push_back(v);
            SGA_Visual* asset = v->Visual_GetCurrentAsset();
            OBB_Mesh* collision = asset->Visual_GetCollisionMesh();
            KIN_Tree* skeleton = v->Visual_GetSkeleton();
            const MAT_CoordinateSystem* world = &v->Body_GetWorld();
            SGS_VisualGraph* graph = v->Visual_GetGraph();
            if (graph->VisualGraph_GetState() == SGS_VisualGraph::CS_CHAINED &&
                graph->VisualGraph_GetLinkMode() == SGA_Slots::LINK_PS)
            {
                SGS_Visual* parent = graph->VisualGraph_GetParent()->VisualGraph_GetOwner();
                skeleton = parent->Visual_GetSkeleton();
                world = &parent->Body_GetWorld();
            }
            for (int32_t p = 0; p < collision->Mesh_GetTreeCount(); ++p)
            {
                const OBB_Tree& tree = collision->Mesh_GetTree(p);
                if (tree.Tree_GetTriangleCount() <= 0) continue;
                PickPeerPart part;
                part.tree = &tree;
                part.pickable = materialPick[asset].data();
                part.doubleSided = materialDouble[asset].data();
                part.visual = int32_t(index);
                part.toWorld = *world;
                if (skeleton)
                {
                    const int32_t bone = skeleton->Tree_FindBone(tree.Tree_GetName(), 0);
                    if (bone < 0) continue;
                    part.toWorld = world->CoordinateSystem_Multiply(skeleton->Tree_GetNode(bone).m_World);
                }
                peerParts.push_back(part);
            }
        }
        localRays.reserve(size_t(kPickRays) * peerParts.size());
        for (const MAT_Vector2& point : points)
        {
            const GEO_Ray ray = scene->Scene_ScreenToWorldRay(point, 0);
            for (const PickPeerPart& part : peerParts)
            {
                const MAT_CoordinateSystem inverse = part.toWorld.CoordinateSystem_GetInverse();
                GEO_Ray local;
                local.origin = inverse.CoordinateSystem_Transform(ray.origin);
                local.direction =
                    inverse.CoordinateSystem_Transform(ray.origin + ray.direction) - local.origin;
                local.direction.Normalize();
                localRays.push_back(local);
            }
        }
    }

    // Ours: the scene's pick at the point; the picked visual's index and the hit point.
    PickHitRecord OursPick(const MAT_Vector2& point)
    {
        PickHitRecord out;
        SGS_Member* picked = scene->Scene_PickMember(point, 0);
        if (!picked) return out;
        for (size_t i = 0; i < peerVisuals.size(); ++i)
            if (peerVisuals[i] == picked) out.visual = int32_t(i);
        out.point = scene->Scene_GetPick().m_HitPoint;
        return out;
    }

    // The peer: the nearest front-facing pickable hit over every part, with the ray in its space.
    PickHitRecord PeerPick(size_t ray) const
    {
        const GEO_Ray* local = &localRays[ray * peerParts.size()];
        float nearest = kPickNone;
        size_t best = 0;
        for (size_t p = 0; p < peerParts.size(); ++p)
        {
            const PickPeerPart& part = peerParts[p];
            const std::vector<OBB_ContactDetection::Intersection>& found =
                part.tree->Tree_IntersectRay(local[p], 1);
            const MAT_Vector3* vertices = part.tree->Tree_GetVertices();
            for (const OBB_ContactDetection::Intersection& entry : found)
            {
                if (entry.distance < 0.0f || !entry.triangle) continue;
                const OBB_Triangle& triangle = *entry.triangle;
                const uint8_t m = triangle.Triangle_GetMaterial();
                if (!part.pickable[m]) continue;
                const MAT_Vector3& v0 = triangle.Triangle_GetVertex(0, vertices);
                const MAT_Vector3 normal = MAT_Cross(triangle.Triangle_GetVertex(1, vertices) - v0,
                                                     triangle.Triangle_GetVertex(2, vertices) - v0);
                if (!part.doubleSided[m] && MAT_Dot(normal, local[p].direction) >= 0.0f) continue;
                if (entry.distance < nearest)
                {
                    nearest = entry.distance;
                    best = p;
                }
                break;
            }
        }
        PickHitRecord out;
        if (nearest == kPickNone) return out;
        const PickPeerPart& part = peerParts[best];
        out.visual = part.visual;
        out.point =
            part.toWorld.CoordinateSystem_Transform(local[best].origin + local[best].direction * nearest);
        return out;
    }

    // Both sides find the same nearest hits: the same visual and point, or (on a near tie between
    // two visuals) points at the same distance.
    void Check()
    {
        if (failure) return;
        for (size_t i = 0; i < points.size(); ++i)
        {
            const PickHitRecord ours = OursPick(points[i]), peer = PeerPick(i);
            if (ours.visual >= 0) ++hits;
            const MAT_Vector3 d = ours.point - peer.point;
            const bool samePoint = d.Vector3_GetLengthSquared() < 1e-6f;
            if (ours.visual != peer.visual && !(ours.visual >= 0 && peer.visual >= 0 && samePoint))
            {
                std::fprintf(stderr, "ray %zu: ours picks visual %d, the peer %d\n", i, ours.visual,
                             peer.visual);
                failure = "the sides pick different visuals";
                return;
            }
            if (ours.visual >= 0 && !samePoint)
            {
                std::fprintf(stderr, "ray %zu: hit points differ by %g\n", i,
                             double(std::sqrt(d.Vector3_GetLengthSquared())));
                failure = "the sides find different hit points";
                return;
            }
            if (ours.visual >= 0)
            {
                SGS_Visual* v = peerVisuals[size_t(ours.visual)];
                if (v->Visual_GetSkeleton() || v->Visual_GetGraph()->VisualGraph_GetParent())
                    ++boneOrChainHits;
            }
        }
        if (hits < kPickRays / 2 || boneOrChainHits < 10) failure = "too few rays hit the room";
    }

    SGA_Visual* plain[8] = {};
    SGA_Visual *figure = nullptr, *wornAsset = nullptr, *carriedAsset = nullptr;
    std::vector<MAT_Vector2> points;
    std::vector<SGS_Visual*> peerVisuals;
    std::map<const SGA_Visual*, std::vector<uint8_t>> materialPick, materialDouble;
    std::vector<PickPeerPart> peerParts;
    std::vector<GEO_Ray> localRays;
    int32_t hits = 0, boneOrChainHits = 0;
};

PickWorld& PickBenchWorld()
{
    static PickWorld world;
    return world;
}

void Ours_VisualPick(benchmark::State& state)
{
    PickWorld& world = PickBenchWorld();
    if (world.failure)
    {
        state.SkipWithError(world.failure);
        return;
    }
    SGS_Scene* scene = world.scene;
    for (auto _ : state)
        for (const MAT_Vector2& point : world.points)
            benchmark::DoNotOptimize(scene->Scene_PickMember(point, 0));
    state.SetItemsProcessed(state.iterations() * kPickRays);
    state.counters["hits"] = world.hits;
}

void Peer_VisualPick(benchmark::State& state)
{
    PickWorld& world = PickBenchWorld();
    if (world.failure)
    {
        state.SkipWithError(world.failure);
        return;
    }
    for (auto _ : state)
        for (size_t i = 0; i < world.points.size(); ++i) benchmark::DoNotOptimize(world.PeerPick(i));
    state.SetItemsProcessed(state.iterations() * kPickRays);
    state.counters["hits"] = world.hits;
}
} // namespace

// CPU time: the pick is the main thread's own work.
BENCHMARK(Ours_VisualPick)->Name("ours:visual_pick_1000")->Unit(benchmark::kMillisecond);
BENCHMARK(Peer_VisualPick)->Name("peer:visual_pick_1000")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
