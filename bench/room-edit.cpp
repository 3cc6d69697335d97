// The room edit logic's snap onto items for 1,000 random pointer positions in a room of 300 item
// visuals of 1,000 collision triangles each, with and without grid snapping, while the picked item
// is dragged. Ours is the edit logic's own snap, which skips every visual whose screen rectangle
// misses the pointer; the peer casts the same view rays with the visuals' ray pick against every
// visual of the room, with the same skips, the same grid rounding and surface fit, and keeps the
// nearest hit. Set-up checks that both sides land on the same points. The render meshes are made on
// a device on a hidden window (Mesa); the snap itself is the main thread's own work: CPU time.
#include "bench_room.h"

#include "data/dab_value.h"
#include "scene/navigation/sgs_navigation_edit.h"
#include "support/room_editing_stand_in.h"
#include "support/scene_host_stand_ins.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kEditItems = 300;
constexpr int32_t kEditRays = 1000;
constexpr int32_t kEditWidth = 1024, kEditHeight = 768;
constexpr float kEditLift = 0.0051f;
constexpr float kEditGridStep = 0.25f;

// What one snap gives: whether it found a surface, the dragged item's point and the surface normal.
struct EditSnapResult
{
    int32_t found = 0;
    MAT_Vector3 position{0.0f, 0.0f, 0.0f};
    MAT_Vector3 normal{0.0f, 0.0f, 0.0f};
};

struct EditWorld : BenchRoomWorld
{
    EditWorld() : BenchRoomWorld("edit", kEditWidth, kEditHeight)
    {
        if (failure || !MakeAssets()) return;
        MakeVisuals();
        if (failure) return;
        StartEdit();
        if (failure) return;
        MakePoints();
        for (int32_t grid = 0; grid < 2 && !failure; ++grid) Check(grid);
    }
    ~EditWorld() override
    {
        if (edit)
        {
            DAB_Node* node = edit;
            factory.Factory_DeleteNode(&node, 0, 1);
        }
        for (DAB_Node* node : {options, room})
            if (node) factory.Factory_DeleteNode(&node, 0, 1);
    }

    bool MakeAssets()
    {
        // Eight items of different shapes.
        for (int k = 0; k < 8; ++k)
        {
            BenchMeshText m;
            BenchBlock(m, {0.0f, 0.0f, 0.0f},
                       {0.3f + 0.02f * float(k), 0.35f - 0.01f * float(k), 0.15f + 0.03f * float(k)},
                       0.1f + 0.05f * float(k), 20, 20, -1);
            if (!(items[k] = MakeAsset("item" + std::to_string(k), BenchMeshDes(m, {}), false, "")))
                return false;
        }
        return true;
    }

    void MakeVisuals()
    {
        // A room of 20 x 15 places 1 apart, every item turned a little.
        std::mt19937 random(57);
        for (int32_t i = 0; i < kEditItems; ++i)
        {
            BenchVisual* v = Place(items[random() % 8], float(i % 20), float(i / 20));
            MAT_CoordinateSystem system = v->Body_GetCoordinateSystem(0);
            MAT_Angle turn;
            turn.Angle_Set(float(random() % 360) * 3.14159265f / 180.0f);
            system.axes.Matrix3_RotateZ(turn);
            v->Body_SetCoordinateSystem(system, 0);
        }
        for (BenchVisual* v : visuals)
        {
            OBB_Mesh* collision = v->Visual_GetCurrentAsset()->Visual_GetCollisionMesh();
            int32_t triangles = 0;
            for (int32_t p = 0; p < collision->Mesh_GetTreeCount(); ++p)
                triangles += collision->Mesh_GetTree(p).Tree_GetTriangleCount();
            if (triangles != 1000) failure = "a visual has not 1,000 collision triangles";
        }
        // The camera above the room's front edge, looking down into it.
        const float pitch = 1.4f;
        MAT_CoordinateSystem eye = MAT_CoordinateSystem::GetStaticIdentity();
        eye.axes.row[1] = {0.0f, std::cos(pitch), -std::sin(pitch)};
        eye.axes.row[2] = {0.0f, std::sin(pitch), std::cos(pitch)};
        eye.origin = {9.5f, 5.5f, 12.0f};
        camera->Camera_SetZoomAndOffset(2.5f, 2.5f, 0.0f, 0.0f, 0.0f);
        camera->Body_SetCoordinateSystem(eye, 0);
        scene->Scene_UpdateCamera();
        // Past the grow-in: everything shown, at rest, at full size and with its screen rectangle.
        for (int i = 0; i < 60; ++i) Tick();
        for (BenchVisual* v : visuals)
            if (!(v->Visual_GetFlags() & SGS_Visual::VF_SHOWN) ||
                std::fabs(v->Body_GetScale(0).x - 1.0f) > 1e-6f)
                failure = "not every visual is shown at full size";
    }

    // The pointer at the canvas point, as the scene's mouse handling leaves it in the pick.
    void PointerAt(const MAT_Vector2& point)
    {
        SGS_ScenePick& pick = scene->Scene_GetPick();
        pick.m_Position = point;
        pick.m_Origin = scene->Scene_GetOrigin();
    }

    // The scene in edit mode with the edit logic, "snaptoitem" on and a drag of the middle item of
    // the front row begun, as a release and a press over it begin it.
    void StartEdit()
    {
        room = factory.Node_Create(u"dab_node", u"room", 0);
        options = factory.Node_Create(u"dab_node", u"options", 0);
        for (const char16_t* name : {u"snaptogrid", u"snaptoitem"})
        {
            auto* option = static_cast<DAB_S32*>(factory.Node_Create(u"dab_s32", name, 0));
            option->Value_SetCount(1);
            option->S32_SetValue(std::u16string(name) == u"snaptoitem" ? 1 : 0, 0);
            options->Node_ChildAttach(option);
        }
        TST_GetSceneHost().options = [this] { return options; };
        editing.hasEditPermission = [](DAB_Node*) { return 1; };
        scene->Scene_SetRoomController(room);
        scene->Scene_SetEditMode(1);
        edit = scene->CreateMember<SGS_NavigationEdit>(u"navigationedit", nullptr, 0);
        if (!edit || !(scene->Scene_GetFlags() & SGS_Scene::FLAG_EDIT_MODE))
        {
            failure = "no edit logic in edit mode";
            return;
        }
        edit->NavigationEdit_Start(nullptr);
        auto* step = static_cast<DAB_Vector3*>(factory.Node_Create(u"dab_vector3", u"snappos", 0));
        step->Value_SetCount(1);
        step->Vector3_SetValue(kEditGridStep, kEditGridStep, 0.0f, 0);
        edit->Node_ChildAttach(step);
        dragged = visuals[10];
        const MAT_Vector3 top = dragged->Body_GetCoordinateSystem(0).origin + MAT_Vector3{0.0f, 0.0f, 0.2f};
        const MAT_Vector3 local = scene->Scene_WorldToScreen(top);
        PointerAt({local.x + scene->Scene_GetOrigin().x, local.y + scene->Scene_GetOrigin().y});
        edit->NavigationEdit_HandlePointer(dragged, 0, 0);
        edit->NavigationEdit_HandlePointer(dragged, 0, 1);
        if (edit->NavigationEdit_GetPickedVisual() != dragged || !edit->NavigationEdit_BeginMove(1) ||
            edit->NavigationEdit_GetCurrentDragMode() != SGS_NavigationEdit::DM_SNAP_TO_ITEM)
            failure = "the drag onto items does not begin";
    }

    void MakePoints()
    {
        std::mt19937 random(1000);
        std::uniform_int_distribution<int> x(0, kEditWidth - 1), y(0, kEditHeight - 1);
        for (int32_t i = 0; i < kEditRays; ++i) points.push_back({float(x(random)), float(y(random))});
    }

    void SetGrid(int32_t on)
    {
        static_cast<DAB_S32*>(options->Node_GetChild(u"snaptogrid", 0))->S32_SetValue(on, 0);
    }

    EditSnapResult Ours(const MAT_Vector2& point)
    {
        PointerAt(point);
        EditSnapResult out;
        out.found = edit->NavigationEdit_SnapToItem();
        out.position = edit->NavigationEdit_GetDragPosition();
        out.normal = edit->NavigationEdit_GetSurfaceNormal();
        return out;
    }

    // The peer: every visual of the room, no screen rectangle.
    EditSnapResult Peer(const MAT_Vector2& point, int32_t grid)
    {
        PointerAt(point);
        MAT_Vector2 pointer{0.0f, 0.0f};
        scene->Scene_GetPick().ScenePick_GetMousePosition(pointer, 0);
        const GEO_Ray ray = scene->Scene_ScreenToWorldRay(pointer, 0);
        const SGS_NavigationEdit::VisualSet& set = edit->NavigationEdit_GetVisualSet();
        EditSnapResult out;
        MAT_Vector3 best{1e10f, 0.0f, 0.0f}, bestNormal{0.0f, 0.0f, 1.0f};
        RTTI_List* nodes = scene->Scene_GetGraphList(SGS_Scene::SCENE_LIST::SL_VISUAL, 0);
        if (!nodes) return out;
        RTTI_List::Iterator walk;
        for (RTTI_Node* node = walk.Iterator_First(*nodes); node; node = walk.Iterator_Next())
        {
            if (!RTTI_IsKindOf(node, SGS_Visual::GetStaticClass())) continue;
            auto* visual = static_cast<SGS_Visual*>(node);
            const int32_t kind = visual->Visual_GetKind();
            if (kind == SGS_Visual::VK_VIEWER_DUMMY || kind == SGS_Visual::VK_ATTACHMENT ||
                kind == SGS_Visual::VK_HALO || set.VisualSet_IsSelected(visual))
                continue;
            SGS_Visual::PickHit hit;
            if (!visual->Visual_PickRay(ray, hit, nullptr, MOS_StringTemp(u""))) continue;
            MAT_Vector3 c = hit.point, normal = hit.normal;
            if (grid)
            {
                c.x = SGS_NavigationEdit::NavigationEdit_RoundToStep(c.x, kEditGridStep);
                c.y = SGS_NavigationEdit::NavigationEdit_RoundToStep(c.y, kEditGridStep);
                const GEO_Ray down{{c.x, c.y, 1000.0f}, {0.0f, 0.0f, -1.0f}};
                SGS_Visual::PickHit first;
                if (!visual->Visual_PickRay(down, first, &faces, MOS_StringTemp(u""))) continue;
                float nearest = 0.0f;
                bool face = false;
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
                if (!face) continue;
            }
            if (!out.found || !((ray.origin - best).Vector3_GetLengthSquared() <
                                (ray.origin - c).Vector3_GetLengthSquared()))
            {
                out.found = 1;
                best = c;
                bestNormal = normal;
            }
        }
        if (!out.found) return out;
        benchmark::DoNotOptimize(OrientationTransformer::OrientationTransformer_Align(
            5.0f * 3.14159265f / 180.0f, startRotation, 2, bestNormal));
        out.position = best + bestNormal * kEditLift;
        out.normal = bestNormal;
        return out;
    }

    // Both sides snap onto the same points for every pointer position; a third of them at least snap
    // (with grid snapping the rounded point may fall beside the item).
    void Check(int32_t grid)
    {
        SetGrid(grid);
        startRotation = dragged->Body_GetCoordinateSystem(0).axes;
        int32_t found = 0;
        for (size_t i = 0; i < points.size(); ++i)
        {
            const EditSnapResult ours = Ours(points[i]), peer = Peer(points[i], grid);
            const MAT_Vector3 d = ours.position - peer.position;
            if (ours.found != peer.found || (ours.found && d.Vector3_GetLengthSquared() > 1e-8f))
            {
                std::fprintf(stderr,
                             "pointer %zu (grid %d): ours %d at (%g, %g, %g), the peer %d at (%g, %g, %g)\n",
                             i, grid, ours.found, double(ours.position.x), double(ours.position.y),
                             double(ours.position.z), peer.found, double(peer.position.x),
                             double(peer.position.y), double(peer.position.z));
                failure = "the sides snap onto different points";
                return;
            }
            found += ours.found;
        }
        hits[grid] = found;
        if (found < kEditRays / 3) failure = "too few pointer positions snap onto an item";
    }

    SGA_Visual* items[8] = {};
    DAB_Node* room = nullptr;
    DAB_Node* options = nullptr;
    TST_RoomEditing editing;
    SGS_NavigationEdit* edit = nullptr;
    BenchVisual* dragged = nullptr;
    MAT_Matrix3 startRotation = MAT_Matrix3::GetStaticIdentity();
    std::vector<MAT_Vector2> points;
    CON_Array1D<SGS_Visual::PickHit> faces;
    int32_t hits[2] = {};
};

EditWorld& EditBenchWorld()
{
    static EditWorld world;
    return world;
}

void Ours_SnapToItem(benchmark::State& state, int32_t grid)
{
    EditWorld& world = EditBenchWorld();
    if (world.failure)
    {
        state.SkipWithError(world.failure);
        return;
    }
    world.SetGrid(grid);
    SGS_NavigationEdit* edit = world.edit;
    for (auto _ : state)
        for (const MAT_Vector2& point : world.points)
        {
            world.PointerAt(point);
            benchmark::DoNotOptimize(edit->NavigationEdit_SnapToItem());
        }
    state.SetItemsProcessed(state.iterations() * kEditRays);
    state.counters["hits"] = world.hits[grid];
}

void Peer_SnapToItem(benchmark::State& state, int32_t grid)
{
    EditWorld& world = EditBenchWorld();
    if (world.failure)
    {
        state.SkipWithError(world.failure);
        return;
    }
    for (auto _ : state)
        for (const MAT_Vector2& point : world.points) benchmark::DoNotOptimize(world.Peer(point, grid));
    state.SetItemsProcessed(state.iterations() * kEditRays);
    state.counters["hits"] = world.hits[grid];
}
} // namespace

// CPU time: the snap is the main thread's own work.
BENCHMARK_CAPTURE(Ours_SnapToItem, free, 0)->Name("ours:snap_to_item_1000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Peer_SnapToItem, free, 0)->Name("peer:snap_to_item_1000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours_SnapToItem, grid, 1)
    ->Name("ours:snap_to_item_grid_1000")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Peer_SnapToItem, grid, 1)
    ->Name("peer:snap_to_item_grid_1000")
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
