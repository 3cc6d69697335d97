// One simulation tick of a scene whose Simulate list holds 1,000 bodies gliding to position,
// rotation and scale targets (100 of them walking paths of a room's grid, facing where they go),
// against a plain loop over an array of structs that evaluates the same channel cubics, rotation
// blends, path look-aheads and turn limits and composes the same coordinate systems.
#include "application/src/application_main/sgb_factory.h"
#include "data/dab_database.h"
#include "render/mesh/vox_path_search.h"
#include "scene/sgs_body.h"
#include "scene/sgs_grid.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_services.h"

// Our side needs the body dynamics; without them only the peer runs.
#if __has_include("scene/ady_body.h")
#include "scene/ady_body.h"
#include "support/scene_host_stand_ins.h"
#define SCENE_STEP_HAS_DYNAMICS 1
#endif

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kBodies = 1000;
constexpr int32_t kWalkers = 100;
constexpr float kTick = 1.0f / 30.0f;
constexpr float kLong = 100000.0f; // targets that stay running for the whole run
constexpr float kWalkSpeed = 1e-4f; // units a second: walks that stay running for the whole run

// ---- peer: a plain loop over an array of structs ----

// value(t) = c0 + c1 s + c2 s^2 + c3 s^3 with s = t - start, held at the end.
struct PeerCubic
{
    float start, end, c0, c1, c2, c3;

    void Set(float from, float to, float t0, float duration)
    {
        // Hermite from (from, slope 0) to (to, slope 0).
        const float d = to - from, inv = 1.0f / duration;
        start = t0;
        end = t0 + duration;
        c0 = from;
        c1 = 0.0f;
        c2 = 3.0f * d * inv * inv;
        c3 = -2.0f * d * inv * inv * inv;
    }
    float Evaluate(float t) const
    {
        const float s = std::min(t, end) - start;
        return c0 + s * (c1 + s * (c2 + s * c3));
    }
};

// A walker as ours walks: it glides towards a point a little ahead on a polyline (parameterised by
// length, sampled three times for the point and its velocity), turns at most turnSpeed radians a
// second, and faces where it goes.
struct PeerWalker
{
    std::vector<MAT_Vector3> keys;
    std::vector<float> times; // of the keys, as fractions of the length
    int32_t cache[3] = {0, 0, 0};
    float start = 0.0f, duration = 1.0f, end = 1.0f;
    float turnSpeed = MAT_kPi;
    MAT_Vector3 point{0.0f, 0.0f, 0.0f}, velocity{0.0f, 0.0f, 0.0f};
    float time = 0.0f, last = 0.0f;
};

struct PeerBody
{
    PeerCubic position[3];
    PeerCubic scale[3];
    PeerCubic blend;
    MAT_Quaternion rotationFrom, rotationTo;
    int32_t walking;
    PeerWalker walker;
    MAT_CoordinateSystem placement, model, world;
};

MAT_Vector3 PeerSamplePolyline(PeerWalker& w, float u, int32_t slot)
{
    u = std::clamp(u, 0.0f, 1.0f);
    const int32_t last = int32_t(w.keys.size()) - 1;
    int32_t& i = w.cache[slot];
    while (i > 0 && w.times[size_t(i)] > u) --i;
    while (i < last - 1 && w.times[size_t(i + 1)] < u) ++i;
    const float span = w.times[size_t(i + 1)] - w.times[size_t(i)];
    const float f = span > 0.0f ? (u - w.times[size_t(i)]) / span : 0.0f;
    const MAT_Vector3& a = w.keys[size_t(i)];
    const MAT_Vector3& b = w.keys[size_t(i + 1)];
    return a * (1.0f - f) + b * f;
}

// The cubic from (p0, s0) to (p1, s1) over d, at tau.
void PeerHermite(float p0, float s0, float p1, float s1, float d, float tau, float& value, float& slope)
{
    const float c3 = 12.0f * ((s0 + s1) * d / 2.0f + p0 - p1) / (d * d * d);
    const float c2 = (s1 - s0 - (d * d / 2.0f) * c3) / d;
    value = p0 + s0 * tau + c2 * tau * tau / 2.0f + c3 * tau * tau * tau / 6.0f;
    slope = s0 + c2 * tau + c3 * tau * tau / 2.0f;
}

// One walker step at t: the walker's point, and the rotation that faces along its velocity.
MAT_Vector3 PeerWalk(PeerWalker& w, float t, MAT_Matrix3& facing)
{
    const float progress = std::clamp((t - w.start) / w.duration, 0.0f, 1.0f);
    const float factor = std::sqrt(1.0f - progress);
    const float dt = t - w.last;
    const float ahead = factor * MAT_kHalfPi / w.turnSpeed;
    const float f = std::clamp(t - w.start + ahead, 0.0f, w.duration);
    const float h = ahead / 2.0f + 1.0f / 60.0f;
    const MAT_Vector3 before = PeerSamplePolyline(w, (f - h) / w.duration, 0);
    const MAT_Vector3 target = PeerSamplePolyline(w, f / w.duration, 1);
    const MAT_Vector3 after = PeerSamplePolyline(w, (f + h) / w.duration, 2);
    const MAT_Vector3 targetVelocity = (after - before) * (1.0f / (2.0f * h));
    const float d = std::min(w.start + f, w.end) - w.time;
    const float now = std::min(t, w.end);
    MAT_Vector3 p = target, v = targetVelocity;
    if (d > MAT_kZero)
        for (int k = 0; k < 3; ++k)
            PeerHermite((&w.point.x)[k], (&w.velocity.x)[k], (&target.x)[k], (&targetVelocity.x)[k], d,
                        now - w.time, (&p.x)[k], (&v.x)[k]);
    // The turn limit.
    const MAT_Vector2 from{w.velocity.x, w.velocity.y}, to{v.x, v.y};
    if (std::sqrt(from.x * from.x + from.y * from.y) > MAT_kZero &&
        std::sqrt(to.x * to.x + to.y * to.y) > MAT_kZero)
    {
        const float change = MAT_WrapAngle(to.Vector2_GetHeading() - from.Vector2_GetHeading());
        const float limit = dt * w.turnSpeed;
        if (std::fabs(change) > limit)
        {
            float s, c;
            MAT_SinCos(MAT_WrapAngle(((change > 0.0f ? limit : -limit) - change) * factor), &s, &c);
            v = {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
        }
    }
    w.point = p;
    w.velocity = v;
    w.time = now;
    w.last = t;
    const MAT_Vector3 direction = v.Vector3_GetNormalized();
    float s, c;
    MAT_SinCos(MAT_Vector2{direction.x, direction.y}.Vector2_GetHeading(), &s, &c);
    facing.row[0] = {c, s, 0.0f};
    facing.row[1] = {-s, c, 0.0f};
    facing.row[2] = {0.0f, 0.0f, 1.0f};
    return p;
}

void PeerTick(std::vector<PeerBody>& bodies, float t)
{
    for (PeerBody& b : bodies)
    {
        const MAT_Vector3 s = {b.scale[0].Evaluate(t), b.scale[1].Evaluate(t), b.scale[2].Evaluate(t)};
        if (b.walking)
            b.placement.origin = PeerWalk(b.walker, t, b.placement.axes);
        else
        {
            b.placement.origin = {b.position[0].Evaluate(t), b.position[1].Evaluate(t),
                                  b.position[2].Evaluate(t)};
            const MAT_Quaternion q =
                MAT_Quaternion::Quaternion_Slerp(b.rotationFrom, b.rotationTo, b.blend.Evaluate(t));
            b.placement.axes = q.Quaternion_ToMatrix3();
        }
        MAT_CoordinateSystem scaled = b.model;
        scaled.axes.Matrix3_ScaleRows(s);
        b.world = b.placement.CoordinateSystem_Multiply(scaled);
    }
}

// The same numbers for both sides: targets, angles, scales and paths of the room grid's cells.
struct SceneStepPlan
{
    struct Item
    {
        MAT_Vector3 position, angles, scale;
        float duration;
        int32_t walking;
        VOX_Path path;
    };
    std::vector<Item> items;
};

SceneStepPlan MakePlan(const ADY_GridMap& map)
{
    SceneStepPlan plan;
    std::mt19937 rng{54};
    std::uniform_real_distribution<float> u(1.0f, 9.0f), a(-3.0f, 3.0f), s(0.5f, 2.0f), d(0.5f, 1.0f);
    const int32_t* dims = map.GridMap_GetSpace().Grid_GetDimensions();
    for (int32_t i = 0; i < kBodies; ++i)
    {
        SceneStepPlan::Item item;
        item.position = {u(rng), u(rng), 0.0f};
        item.angles = {0.0f, 0.0f, a(rng)};
        item.scale = {s(rng), s(rng), s(rng)};
        item.duration = kLong * d(rng);
        item.walking = i % (kBodies / kWalkers) == 0;
        if (item.walking)
        {
            // A zig-zag of cells across the room.
            for (int32_t k = 0; k < 12; ++k)
                item.path.m_Cells.push_back({(k * 7 + i) % dims[0], (k * 5 + i * 3) % dims[1], 0});
            item.path.m_Status = VOX_Path::STATUS_FOUND;
            item.path.m_GoalCell = item.path.m_Cells.back();
            item.path.m_GoalPoint = map.GridMap_GetCellCentre(item.path.m_GoalCell);
        }
        plan.items.push_back(std::move(item));
    }
    return plan;
}

// ---- ours: a scene of the real data tree and factory ----

struct SceneStepWorld
{
    SceneStepWorld() : dataBase(u"tarvo", &factory)
    {
        factory.m_DataBase.Reference_Assign(&dataBase);
        auto record =
            [](int index, const std::string& type, const std::string& name, const std::string& body = "")
        {
            return "[n" + std::to_string(index) + "]\n{\nt = \"" + type + "\"\nn = \"" + name + "\"\n" +
                   body + "}\n";
        };
        const std::string templates = record(0, "sgs_scene", "scene", record(0, "dab_node", "members"));
        const std::string text =
            record(0, "dab_node", "scene",
                   record(0, "dab_node", "template", templates) + record(1, "dab_node", "scenes"));
        folder = std::filesystem::temp_directory_path() / ("tarvo_bench_scene_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        const std::filesystem::path file = folder / "scene.des";
        std::ofstream(file, std::ios::binary) << text;
        dataBase.DataBase_Load(MOS_StringT<24, 1>(file.u16string().c_str()), 1, dataBase.DataBase_GetRoot(),
                               0);
        SGS_GetSceneServices().dataBase = &dataBase;
        int32_t code = 0;
        scene = static_cast<SGS_Scene*>(
            dataBase.DataBase_ReadNodeFromString(u"scene.template.scene", u"room", &code));
        dataBase.DataBase_GetRoot()->FindNode<DAB_Node>(u"scene.scenes")->Node_ChildAttach(scene);
        scene->Scene_Begin(nullptr);
        grid = scene->CreateMember<SGS_Grid>(u"grid", nullptr, 0);
        grid->Grid_SetCells(10, 8, 1.0f, 1.0f);
        grid->Grid_SetBox({1, 1, 0}, {10, 8, 8});
    }
    ~SceneStepWorld()
    {
        DAB_Node* node = scene;
        factory.Factory_DeleteNode(&node, 0, 1);
        factory.Factory_GarbageCollect();
        SGS_GetSceneServices() = SGS_SceneServices{};
        TST_ClearSceneHostStandIns();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    void Step()
    {
        ++beat;
        const float t = float(beat) * kTick;
        scene->Scene_Step(0, beat, 30, t);
        scene->Scene_Step(1, beat, 30, t);
    }

    SGB_Factory factory;
    DAB_DataBase dataBase;
    std::filesystem::path folder;
    SGS_Scene* scene = nullptr;
    SGS_Grid* grid = nullptr;
    uint32_t beat = 0;
};

#ifdef SCENE_STEP_HAS_DYNAMICS
void Ours_SceneStep(benchmark::State& state)
{
    SceneStepWorld world;
    ADY_GridMap* map = world.grid->Grid_GetUpdatedMap();
    const SceneStepPlan plan = MakePlan(*map);
    world.Step();
    for (int32_t i = 0; i < kBodies; ++i)
    {
        const SceneStepPlan::Item& item = plan.items[size_t(i)];
        auto* body = static_cast<SGS_Body*>(world.scene->Scene_CreateMember(
            u"SGS_Body", MOS_StringT<24, 1>(std::to_string(i).c_str()), world.scene->Scene_GetMemberNode()));
        body->Body_ResetCoordinateSystems();
        ADY_Body* d = body->Body_GetDynamics();
        if (item.walking)
            d->Body_SetPath(item.path, map->GridMap_GetOrigin(), map->GridMap_GetSpace().Grid_GetCellSize(),
                            kWalkSpeed, world.scene->Scene_GetTime(), 0.0f);
        else
            d->Body_SetTargetPosition(item.position, 0, item.duration);
        d->Body_SetTargetRotation(item.angles, 0, item.duration);
        d->Body_SetTargetScale(item.scale, 0, item.duration);
    }
    world.Step();
    for (auto _ : state) world.Step();
    state.SetItemsProcessed(state.iterations() * kBodies);
}
#endif

void Peer_SceneStep(benchmark::State& state)
{
    ADY_GridMap map;
    map.GridMap_Reconstruct({0, 0, 0.2f}, {12, 10, 1.5f}, {0.125f, 0.125f, 1.75f}, {0.5f, 0.5f, 0});
    const SceneStepPlan plan = MakePlan(map);
    std::vector<PeerBody> bodies(kBodies);
    for (int32_t i = 0; i < kBodies; ++i)
    {
        const SceneStepPlan::Item& item = plan.items[size_t(i)];
        PeerBody& b = bodies[size_t(i)];
        for (int k = 0; k < 3; ++k)
        {
            b.position[k].Set(0.0f, (&item.position.x)[k], 0.0f, item.duration);
            b.scale[k].Set(1.0f, (&item.scale.x)[k], 0.0f, item.duration);
        }
        b.blend.Set(0.0f, 1.0f, 0.0f, item.duration);
        b.rotationFrom = MAT_Quaternion::GetStaticIdentity();
        b.rotationTo = MAT_Quaternion::Quaternion_SetFromAngleVector(item.angles);
        b.walking = item.walking;
        if (b.walking)
        {
            // From where the body stands, through the cells' centres, timed by length at ours' speed.
            PeerWalker& w = b.walker;
            w.keys.push_back({0.0f, 0.0f, 0.0f});
            for (const VOX_Cell& c : item.path.m_Cells) w.keys.push_back(map.GridMap_GetCellCentre(c));
            float length = 0.0f;
            w.times.push_back(0.0f);
            for (size_t k = 1; k < w.keys.size(); ++k)
            {
                const MAT_Vector3 step = w.keys[k] - w.keys[k - 1];
                length += std::sqrt(step.x * step.x + step.y * step.y);
                w.times.push_back(length);
            }
            for (float& time : w.times) time /= length;
            w.duration = length / kWalkSpeed;
            w.end = w.duration;
            w.velocity = {0.0f, kWalkSpeed, 0.0f};
        }
        b.placement = b.model = b.world = MAT_CoordinateSystem::GetStaticIdentity();
    }
    float t = 0.0f;
    for (auto _ : state)
    {
        t += kTick;
        PeerTick(bodies, t);
        benchmark::DoNotOptimize(bodies.data());
    }
    state.SetItemsProcessed(state.iterations() * kBodies);
}
} // namespace

#ifdef SCENE_STEP_HAS_DYNAMICS
BENCHMARK(Ours_SceneStep)->Name("ours:scene_step_1000_bodies")->Unit(benchmark::kMicrosecond);
#endif
BENCHMARK(Peer_SceneStep)->Name("peer:scene_step_1000_bodies")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
