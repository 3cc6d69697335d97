// One simulation tick and one render preparation of a room scene with 300 loaded item visuals and
// 30 groups of a root and 8 chained visuals ("rc" slots), all shown, through the visuals' simulate
// and render preparation, against a plain loop over an array of structs that makes the same flag
// tests, group counts and coordinate-system compositions and writes the same render-visual fields.
#include "bench_room.h"

#include "application/src/application_main/sgb_factory.h"
#include "asset/kinds/sga_slots.h"
#include "asset/kinds/sga_visual.h"
#include "data/dab_database.h"
#include "render/scene/ren_scene.h"
#include "render/scene/ren_visual.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_services.h"
#include "support/scene_host_stand_ins.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kItems = 300;
constexpr int32_t kGroups = 30;
constexpr int32_t kChained = 8;

// ---- ours: visuals of a scene of the real data tree and factory ----

struct RoomVisualsWorld
{
    RoomVisualsWorld() : dataBase(u"tarvo", &factory)
    {
        factory.Factory_RegisterClass<BenchVisual>();
        factory.m_DataBase.Reference_Assign(&dataBase);
        const std::string text = BenchRoomSceneText();
        folder = std::filesystem::temp_directory_path() / ("tarvo_bench_visuals_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        const std::filesystem::path file = folder / "scene.des";
        std::ofstream(file, std::ios::binary) << text;
        dataBase.DataBase_Load(MOS_StringT<24, 1>(file.u16string().c_str()), 1, dataBase.DataBase_GetRoot(), 0);
        SGS_GetSceneServices().dataBase = &dataBase;
        int32_t code = 0;
        scene = static_cast<SGS_Scene*>(dataBase.DataBase_ReadNodeFromString(u"scene.template.scene", u"room", &code));
        dataBase.DataBase_GetRoot()->FindNode<DAB_Node>(u"scene.scenes")->Node_ChildAttach(scene);
        scene->Scene_Begin(nullptr);

        // Two loaded assets: a plain item and a group root with eight "rc" slots.
        std::string slots;
        for (int32_t i = 0; i < kChained; ++i)
            slots += "[slot" + std::to_string(i) + "]\n{\ntype = \"s\"\ntext = \"s\"\nlink = \"rc\"\ntrans = " +
                     std::to_string(0.1f * float(i)) + ", 0, 1\nrot = 0, 0, " + std::to_string(10 * i) + "\n}\n";
        const std::filesystem::path slotFile = folder / "root.slt";
        std::ofstream(slotFile, std::ios::binary) << slots;
        for (SGA_Visual* asset : {&item, &root})
        {
            auto* data = new SGA_Visual::Data();
            if (asset == &root)
            {
                data->m_Slots = std::make_unique<SGA_Slots>();
                data->m_Slots->Slots_LoadThreaded(MOS_StringTemp(slotFile.u16string().c_str()), nullptr);
            }
            asset->Asset_SetLoadData(data);
            asset->m_State = SGA_Asset::ASSET_STATE::loaded;
        }

        const auto make = [&](int32_t n, SGA_Visual* asset, float x, float y)
        {
            auto* v = static_cast<BenchVisual*>(scene->Scene_CreateMember(
                u"TST_GivenAssetVisual", MOS_StringT<24, 1>(std::to_string(n).c_str()),
                scene->Scene_GetMemberNode()));
            v->Take(asset, &renderScene);
            v->Body_SetPosition({x, y, 0.0f}, 0);
            return v;
        };
        int32_t n = 0;
        for (int32_t i = 0; i < kItems; ++i, ++n) make(n, &item, float(i % 20), float(i / 20));
        for (int32_t g = 0; g < kGroups; ++g)
        {
            BenchVisual* top = make(n++, &root, float(g), 30.0f);
            for (int32_t c = 0; c < kChained; ++c)
                make(n++, &item, 0.0f, 0.0f)->Visual_GetGraph()->VisualGraph_ChainTo(top->Visual_GetGraph(), c);
        }
        // Past the grow-in: everything shown and at rest.
        for (int i = 0; i < 40; ++i) Tick();
    }
    ~RoomVisualsWorld()
    {
        DAB_Node* node = scene;
        factory.Factory_DeleteNode(&node, 0, 1);
        factory.Factory_GarbageCollect();
        SGS_GetSceneServices() = SGS_SceneServices{};
        TST_ClearSceneHostStandIns();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // One tick: the scene's simulation step, then the render preparation of its Render list.
    void Tick() { BenchRoomTick(scene, beat); }
    int32_t Shown()
    {
        int32_t shown = 0;
        for (CON_ListDLL<REN_Visual>::Node* v = renderScene.Scene_GetVisuals().ListDLL_GetFirst(); v; v = v->Node_GetNext())
            shown += v->Node_GetItem()->Visual_IsVisible();
        return shown;
    }

    SGB_Factory factory;
    DAB_DataBase dataBase;
    std::filesystem::path folder;
    REN_Scene renderScene;
    SGA_Visual item, root;
    SGS_Scene* scene = nullptr;
    uint32_t beat = 0;
};

void Ours_RoomVisuals(benchmark::State& state)
{
    RoomVisualsWorld world;
    if (world.Shown() != kItems + kGroups * (kChained + 1))
    {
        state.SkipWithError("not every visual is shown");
        return;
    }
    for (auto _ : state) world.Tick();
    state.SetItemsProcessed(state.iterations() * (kItems + kGroups * (kChained + 1)));
}

// ---- peer: a plain loop over an array of structs ----

struct PeerRender
{
    MAT_CoordinateSystem placement, model;
    float scale = 1.0f;
    int32_t stamp = -1;
    uint32_t flags = 0;
};

struct PeerVisual
{
    uint32_t flags = 0x802 | 0x2000 | 0x4000 | 0x8000 | 0x20000;
    int32_t stepStamp = -1;
    int32_t parent = -1;
    int32_t firstChild = -1, childCount = 0;
    MAT_CoordinateSystem system = MAT_CoordinateSystem::GetStaticIdentity();
    MAT_CoordinateSystem slot = MAT_CoordinateSystem::GetStaticIdentity();
    MAT_Vector3 scaleVector{1.0f, 1.0f, 1.0f};
    MAT_CoordinateSystem world = MAT_CoordinateSystem::GetStaticIdentity();
    PeerRender render;
};

struct PeerRoom
{
    std::vector<PeerVisual> visuals;
    int32_t step = 0, renders = 0;

    PeerRoom()
    {
        for (int32_t i = 0; i < kItems; ++i)
        {
            PeerVisual v;
            v.system.origin = {float(i % 20), float(i / 20), 0.0f};
            visuals.push_back(v);
        }
        for (int32_t g = 0; g < kGroups; ++g)
        {
            const int32_t top = int32_t(visuals.size());
            PeerVisual r;
            r.system.origin = {float(g), 30.0f, 0.0f};
            r.firstChild = top + 1;
            r.childCount = kChained;
            visuals.push_back(r);
            for (int32_t c = 0; c < kChained; ++c)
            {
                PeerVisual v;
                v.parent = top;
                v.slot.origin = {0.1f * float(c), 0.0f, 1.0f};
                visuals.push_back(v);
            }
        }
    }
    void Compose(PeerVisual& v)
    {
        MAT_CoordinateSystem w = v.system;
        for (int k = 0; k < 3; ++k)
        {
            const float s = (&v.scaleVector.x)[k];
            w.axes.row[k] = {w.axes.row[k].x * s, w.axes.row[k].y * s, w.axes.row[k].z * s};
        }
        v.world = w;
    }
    void Evaluate(PeerVisual& v)
    {
        v.flags &= ~0x10000u;
        if ((v.flags & 0x2000) && !(v.flags & 0x4000000u) && (v.flags & 0x800)) v.flags |= 0x10000;
    }
    void Announce(PeerVisual& v)
    {
        if ((v.flags & 0x8000) && !(v.flags & 0x10000)) v.flags &= ~0x8000u;
        else if ((v.flags & 0x10000) && !(v.flags & 0x8000)) v.flags |= 0x8000;
    }
    void UpdateVisibility(int32_t i)
    {
        PeerVisual& v = visuals[size_t(i)];
        if (v.stepStamp == step) return;
        v.stepStamp = step;
        if (v.parent < 0)
        {
            if (v.childCount)
            {
                int32_t all = 0, wanting = 0;
                for (int32_t k = i; k < v.firstChild + v.childCount; ++k)
                {
                    Evaluate(visuals[size_t(k)]);
                    ++all;
                    wanting += (visuals[size_t(k)].flags & 0x10000) ? 1 : 0;
                }
                if (!(v.flags & 0x400) && all && wanting * 100 / all > 90) v.flags |= 0x400;
            }
            else
                Evaluate(v);
        }
        Announce(v);
    }
    void Tick()
    {
        ++step;
        for (size_t i = 0; i < visuals.size(); ++i)
        {
            PeerVisual& v = visuals[i];
            if (v.flags & 0x200)
                v.flags &= ~0x200u;
            else
                UpdateVisibility(int32_t(i));
        }
        ++renders;
        for (size_t i = 0; i < visuals.size(); ++i)
        {
            PeerVisual& v = visuals[i];
            v.flags |= 0x200;
            UpdateVisibility(int32_t(i));
            if (v.flags & 0x10000)
            {
                if (v.parent >= 0)
                {
                    const MAT_CoordinateSystem target = visuals[size_t(v.parent)].world.CoordinateSystem_Multiply(v.slot);
                    if (std::memcmp(&target, &v.system, sizeof target) != 0) v.system = target;
                }
                Compose(v);
                PeerRender& r = v.render;
                if (std::memcmp(&r.placement, &v.world, sizeof v.world) != 0 ||
                    std::memcmp(&r.model, &MAT_CoordinateSystem::GetStaticIdentity(), sizeof r.model) != 0)
                {
                    r.placement = v.world;
                    r.model = MAT_CoordinateSystem::GetStaticIdentity();
                    float largest = 0.0f;
                    for (const MAT_Vector3& a : v.world.axes.row) largest = std::max(largest, a.x * a.x + a.y * a.y + a.z * a.z);
                    r.scale = std::sqrt(largest);
                    r.stamp = renders;
                }
            }
            r_SetVisible(v.render, (v.flags & 0x10000) != 0);
        }
    }
    static void r_SetVisible(PeerRender& r, bool on)
    {
        if (((r.flags & 1u) != 0) == on) return;
        r.flags = on ? (r.flags | 1u) : (r.flags & ~1u);
    }
};

void Peer_RoomVisuals(benchmark::State& state)
{
    PeerRoom room;
    for (int i = 0; i < 3; ++i) room.Tick();
    for (auto _ : state)
    {
        room.Tick();
        benchmark::DoNotOptimize(room.visuals.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(room.visuals.size()));
}
} // namespace

BENCHMARK(Ours_RoomVisuals)->Name("ours:room_visuals_tick")->Unit(benchmark::kMicrosecond);
BENCHMARK(Peer_RoomVisuals)->Name("peer:room_visuals_tick")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
