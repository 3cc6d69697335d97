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
#include "platform/os_windows.h"
#include "files/mos_file.h"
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
#include "scene/avatar/sgs_visual.h"
#include "scene/ady_body.h"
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

// ---- meshes in the text form ----

struct PickVertex
{
    MAT_Vector3 p;
    int bone = -1;
};
struct PickMeshText
{
    std::vector<PickVertex> vertices;
    std::vector<int> corners; // three per triangle
    std::vector<int> materials;
};

// A closed block on its floor: a bumpy top of n x n cells (2n^2 triangles), four sides of s quads
// and a floor of s strips (10s triangles): 1,000 triangles for n = s = 20, 500 for n = 15, s = 5 and
// 250 for n = 10, s = 5.
// Material 0 on the top and floor, 1 on the sides.
void PickBlock(PickMeshText& m, MAT_Vector3 centre, MAT_Vector3 half, float bump, int n, int s, int bone)
{
    const auto add = [&](float x, float y, float z)
    {
        m.vertices.push_back({{centre.x + x, centre.y + y, centre.z + z}, bone});
        return int(m.vertices.size()) - 1;
    };
    const auto tri = [&](int a, int b, int c, int material)
    {
        m.corners.insert(m.corners.end(), {a, b, c});
        m.materials.push_back(material);
    };
    const float top = 2.0f * half.z;
    const int first = int(m.vertices.size());
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
        {
            const float u = float(i) / float(n), v = float(j) / float(n);
            const float z = top + bump * std::sin(3.14159265f * u) * std::sin(3.14159265f * v) *
                                      (0.6f + 0.4f * std::cos(9.0f * u + 5.0f * v));
            add((2.0f * u - 1.0f) * half.x, (2.0f * v - 1.0f) * half.y, z);
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
        {
            const int a = first + j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
            tri(a, b, d, 0); // counter-clockwise from above: facing up
            tri(a, d, c, 0);
        }
    // Sides: each edge of the top's outline down to the floor in s quads, facing out.
    const MAT_Vector3 ring[4] = {{-half.x, -half.y, 0}, {half.x, -half.y, 0}, {half.x, half.y, 0}, {-half.x, half.y, 0}};
    for (int e = 0; e < 4; ++e)
    {
        const MAT_Vector3 &p = ring[e], &q = ring[(e + 1) % 4];
        for (int k = 0; k < s; ++k)
        {
            const float t0 = float(k) / float(s), t1 = float(k + 1) / float(s);
            const MAT_Vector3 a = p + (q - p) * t0, b = p + (q - p) * t1;
            const int a0 = add(a.x, a.y, 0.0f), b0 = add(b.x, b.y, 0.0f), a1 = add(a.x, a.y, top), b1 = add(b.x, b.y, top);
            tri(a0, b0, b1, 1);
            tri(a0, b1, a1, 1);
        }
    }
    // The floor in s strips, facing down.
    for (int k = 0; k < s; ++k)
    {
        const float y0 = -half.y + 2.0f * half.y * float(k) / float(s), y1 = -half.y + 2.0f * half.y * float(k + 1) / float(s);
        const int a = add(-half.x, y0, 0.0f), b = add(half.x, y0, 0.0f), c = add(-half.x, y1, 0.0f), d = add(half.x, y1, 0.0f);
        tri(a, d, b, 0);
        tri(a, c, d, 0);
    }
}

std::string PickMeshDes(const PickMeshText& m, const std::vector<std::string>& bones)
{
    std::string t = "[Mesh]\n{\nVersion = 4\n}\n[Material]\n{\n[Material0]\n{\n[Base]\n{\nMaterialName = \"wood\"\n}\n}\n"
                    "[Material1]\n{\n[Base]\n{\nMaterialName = \"paint\"\n}\n}\n}\n[Vertex]\n{\n";
    char number[96];
    for (size_t i = 0; i < m.vertices.size(); ++i)
    {
        const PickVertex& v = m.vertices[i];
        std::snprintf(number, sizeof number, "%.6f,%.6f,%.6f", double(v.p.x), double(v.p.y), double(v.p.z));
        t += "[V" + std::to_string(i) + "]\n{\nP = " + number + "\nN = 0.0,0.0,1.0\nT = 0.0,0.0\n";
        if (v.bone >= 0) t += "[Bone]\n{\nB0 = " + std::to_string(v.bone) + "\nW0 = 1.0\n}\n";
        t += "}\n";
    }
    t += "}\n[Triangle]\n{\n";
    for (size_t i = 0; i < m.materials.size(); ++i)
        t += "[T" + std::to_string(i) + "]\n{\nV0 = " + std::to_string(m.corners[3 * i]) + "\nV1 = " +
             std::to_string(m.corners[3 * i + 1]) + "\nV2 = " + std::to_string(m.corners[3 * i + 2]) +
             "\nM = " + std::to_string(m.materials[i]) + "\nG = 0\n}\n";
    t += "}\n";
    if (!bones.empty())
    {
        t += "[BoneMapping]\n{\n";
        for (size_t i = 0; i < bones.size(); ++i) t += "B" + std::to_string(i) + " = \"" + bones[i] + "\"\n";
        t += "}\n";
    }
    return t;
}

const std::vector<std::string> kPickBones = {"hips", "waist", "chest", "head"};
constexpr float kPickBoneStep = 0.3f;

// One collision part as the peer sees it: its tree, the materials' pick answers of its mesh and the
// transformation of its space to the world.
struct PickPeerPart
{
    const OBB_Tree* tree = nullptr;
    const uint8_t* pickable = nullptr;     // per material: exists and not "IsNotPickable"
    const uint8_t* doubleSided = nullptr;  // per material: "DoubleSided"
    MAT_CoordinateSystem toWorld;
    int32_t visual = 0;
};

struct PickHitRecord
{
    int32_t visual = -1;
    MAT_Vector3 point{0.0f, 0.0f, 0.0f};
};

// ---- the world: device, scene, camera, assets and visuals ----

struct PickWorld
{
    PickWorld() : dataBase(u"tarvo", &factory)
    {
        folder = fs::temp_directory_path() / ("tarvo_bench_pick_" + std::to_string(::getpid()));
        fs::create_directories(folder / "data");
        fs::create_directories(folder / "config");
        ::setenv("HOME", folder.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        os = std::make_unique<OS_Windows>();
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        window = SDL_CreateWindow("", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        handle = window;
        device = std::make_unique<DX11_Device>(1024, 1024);
        if (!window || device->CreateDevice(1, handle, 64, 64, 0) != 1)
        {
            failure = "no device";
            return;
        }
        const PIG_Rectangle canvas{0, 0, kPickWidth, kPickHeight};
        DOB_Screen::Screen_GetInstance()->Screen_SetCanvas(1, 1, canvas, canvas, 32, 0.0f, 1.0f);
        if (!StartRenderer() || !MakeScene() || !MakeAssets()) return;
        MakeVisuals();
        if (failure) return;
        MakeRays();
        MakePeer();
        Check();
    }
    ~PickWorld()
    {
        peerParts.clear();
        if (scene)
        {
            DAB_Node* node = scene;
            factory.Factory_DeleteNode(&node, 0, 1);
            factory.Factory_GarbageCollect();
        }
        SGS_GetSceneServices() = SGS_SceneServices{};
        if (glue)
        {
            DAB_Node* node = glue;
            factory.Factory_DeleteNode(&node, 0, 1);
        }
        renderer.reset();
        viewports.reset();
        for (auto& asset : assets) asset->Asset_SetLoadData(nullptr);
        assets.clear();
        DOB_Screen::Screen_GetInstance()->Screen_RemoveAllCanvases();
        renderScene.reset();
        device.reset();
        os.reset();
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // The renderer glue with its viewport manager: the scene gets a viewport and is visible.
    bool StartRenderer()
    {
        viewports = std::make_unique<VIS_ViewportManager_WinOS>(0);
        renderer = std::make_unique<REN_Renderer>();
        glue = static_cast<SGS_Renderer*>(factory.Node_Create(u"sgs_renderer", u"renderer", 0));
        if (!glue)
        {
            failure = "no renderer glue";
            return false;
        }
        SGS_SceneServices& services = SGS_GetSceneServices();
        services.renderer = [this] { return glue; };
        services.webInterface = glue;
        services.renderSuspend = &renderSuspend;
        services.renderResume = &renderResume;
        services.clock = [] { return 0.0; };
        services.sleep = [](uint32_t) {};
        glue->Renderer_Start();
        return true;
    }

    bool MakeScene()
    {
        factory.Factory_RegisterClass<BenchVisual>();
        factory.m_DataBase.Reference_Assign(&dataBase);
        const std::string text = BenchRoomSceneText();
        const fs::path file = folder / "scene.des";
        std::ofstream(file, std::ios::binary) << text;
        dataBase.DataBase_Load(MOS_StringT<24, 1>(file.u16string().c_str()), 1, dataBase.DataBase_GetRoot(), 0);
        SGS_GetSceneServices().dataBase = &dataBase;
        int32_t code = 0;
        DAB_Node* node = dataBase.DataBase_ReadNodeFromString(u"scene.template.scene", u"room", &code);
        if (!RTTI_IsKindOf(node, SGS_Scene::GetStaticClass()))
        {
            failure = "no scene";
            return false;
        }
        scene = static_cast<SGS_Scene*>(node);
        dataBase.DataBase_GetRoot()->FindNode<DAB_Node>(u"scene.scenes")->Node_ChildAttach(scene);
        scene->Scene_Begin(nullptr);
        scene->Scene_SetActive(1);
        if (scene->Scene_GetFlags() & SGS_Scene::FLAG_NOT_VISIBLE)
        {
            failure = "the scene is not visible";
            return false;
        }
        camera = scene->Scene_GetCamera(u"camera", 1);
        if (!camera)
        {
            failure = "no camera";
            return false;
        }
        scene->Scene_SetCamera(camera);
        scene->Scene_SetScreenPosition({0.5f, 0.5f}, 1);
        renderScene = std::make_unique<REN_Scene>();
        return true;
    }

    // A loaded asset of the mesh text: render mesh with its materials on the device, collision
    // trees, and optionally a skeleton and a slot table.
    SGA_Visual* MakeAsset(const std::string& name, const std::string& meshText, bool skeleton, const std::string& slots)
    {
        const fs::path meshFile = folder / (name + ".msh");
        std::ofstream(meshFile, std::ios::binary) << meshText;
        MSH_Mesh mesh(std::u16string(name.begin(), name.end()));
        if (MSH_Loader::LoadFromFile(meshFile.u16string(), mesh).m_Value != 0)
        {
            failure = "mesh";
            return nullptr;
        }
        auto* data = new SGA_Visual::Data();
        auto asset = std::make_unique<SGA_Visual>();
        const MOS_FileName file = MOS_MakeFileName(OS_ToTemp(meshFile.u16string()));
        DRE_Mesh* render = device->Device_GetResourceManager()->ResourceManager_GetMesh(file.FileName_GetFullName(), 2);
        DRE_TextureResources resources;
        resources.m_BaseFolder = file.FileName_GetDirectory();
        resources.m_Locations = DRE_TextureResources::Locations::GetStaticLocations();
        resources.m_NamesToReject = DRE_TextureResources::GetStaticNamesToReject();
        data->m_CollisionMesh = std::make_unique<OBB_Mesh>();
        if (!render || !render->Mesh_Create(mesh, &resources) || !data->m_CollisionMesh->Mesh_Build(mesh))
        {
            delete data;
            failure = "render mesh or collision";
            return nullptr;
        }
        data->m_Mesh = render;
        data->m_MeshBox = data->m_TransformedBox = render->Mesh_GetBoundingBox();
        if (skeleton)
        {
            KIN_Tree_DataStatic bones;
            for (size_t i = 0; i < kPickBones.size(); ++i)
            {
                KIN_Node_DataStatic bone;
                bone.m_Owner = &bones;
                bone.m_BoneIndex = int16_t(i);
                bone.m_ParentIndex = int16_t(int(i) - 1);
                bone.m_Name = std::u16string(kPickBones[i].begin(), kPickBones[i].end());
                MAT_CoordinateSystem system = MAT_CoordinateSystem::GetStaticIdentity();
                system.origin = {0.0f, 0.0f, i ? kPickBoneStep : 0.0f};
                bone.Pose_SetFromCoordinateSystem(system);
                bones.m_Bones.push_back(bone);
            }
            std::vector<uint8_t> bytes;
            bones.Write(bytes);
            data->m_Skeleton = std::make_unique<KIN_Tree_DataStatic>();
            data->m_Skeleton->ReadFromBytes(bytes.data(), bytes.size());
        }
        if (!slots.empty())
        {
            const fs::path slotFile = folder / (name + ".slt");
            std::ofstream(slotFile, std::ios::binary) << slots;
            data->m_Slots = std::make_unique<SGA_Slots>();
            data->m_Slots->Slots_LoadThreaded(MOS_StringTemp(slotFile.u16string().c_str()), data->m_Skeleton.get());
        }
        asset->Asset_SetLoadData(data);
        asset->m_State = SGA_Asset::ASSET_STATE::loaded;
        assets.push_back(std::move(asset));
        return assets.back().get();
    }

    bool MakeAssets()
    {
        // Eight plain items of different shapes.
        for (int k = 0; k < 8; ++k)
        {
            PickMeshText m;
            PickBlock(m, {0.0f, 0.0f, 0.0f}, {0.3f + 0.02f * float(k), 0.35f - 0.01f * float(k), 0.15f + 0.03f * float(k)},
                      0.1f + 0.05f * float(k), 20, 20, -1);
            if (!(plain[k] = MakeAsset("item" + std::to_string(k), PickMeshDes(m, {}), false, ""))) return false;
        }
        // The figure: a block of 250 triangles on each of its four bones, in the bone's space.
        PickMeshText body;
        for (int b = 0; b < 4; ++b) PickBlock(body, {0.0f, 0.0f, 0.0f}, {0.22f, 0.15f, 0.13f}, 0.04f, 10, 5, b);
        const std::string slots = "[slot0]\n{\ntype = \"wear\"\ntext = \"wear\"\nlink = \"ps\"\ntrans = 0, 0, 0\n}\n"
                                  "[slot1]\n{\ntype = \"hand\"\ntext = \"hand\"\nlink = \"rc\"\ntrans = 0.4, 0, 0.6\n}\n";
        figure = MakeAsset("figure", PickMeshDes(body, kPickBones), true, slots);
        // Worn on the figure's waist and chest: two parts of 500 triangles, a little wider.
        PickMeshText worn;
        PickBlock(worn, {0.0f, 0.0f, -0.01f}, {0.26f, 0.19f, 0.15f}, 0.03f, 15, 5, 0);
        PickBlock(worn, {0.0f, 0.0f, -0.01f}, {0.26f, 0.19f, 0.15f}, 0.03f, 15, 5, 1);
        wornAsset = MakeAsset("worn", PickMeshDes(worn, {"waist", "chest"}), false, "");
        // Carried beside the figure: one part of 1,000 triangles.
        PickMeshText carried;
        PickBlock(carried, {0.0f, 0.0f, 0.0f}, {0.12f, 0.12f, 0.2f}, 0.05f, 20, 20, -1);
        carriedAsset = MakeAsset("carried", PickMeshDes(carried, {}), false, "");
        return figure && wornAsset && carriedAsset;
    }

    BenchVisual* Place(SGA_Visual* asset, float x, float y)
    {
        auto* v = static_cast<BenchVisual*>(scene->Scene_CreateMember(
            u"TST_GivenAssetVisual", MOS_StringT<24, 1>(std::to_string(visuals.size()).c_str()),
            scene->Scene_GetMemberNode()));
        v->Take(asset, renderScene.get());
        v->Body_SetPosition({x, y, 0.0f}, 0);
        v->Body_GetDynamics()->Body_SetTargetScale({1.0f, 1.0f, 1.0f}, 0, 0.0f);
        visuals.push_back(v);
        return v;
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
            v->Visual_GetGraph()->VisualGraph_ChainTo(figures[size_t(c * 3)]->Visual_GetGraph(), worn ? 0 : 1);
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
            if (!(v->Visual_GetFlags() & SGS_Visual::VF_SHOWN) || !v->Visual_GetRenderVisual()->Visual_IsVisible() ||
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

    void Tick() { BenchRoomTick(scene, beat); }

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
                if (RTTI_IsKindOf(node, SGS_Visual::GetStaticClass())) order.push_back(static_cast<SGS_Visual*>(node));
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
                const DRE_Material* material = m < mesh->Mesh_GetMaterialCount() ? mesh->Mesh_GetMaterial(m) : nullptr;
                const uint32_t flags = material ? material->m_Properties.Base.m_Value.BaseFlags.m_Value : 0u;
                pick.push_back(material && !((flags >> uint32_t(DRE_MaterialBase::MATERIAL_FLAG::IsNotPickable)) & 1u));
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
                local.direction = inverse.CoordinateSystem_Transform(ray.origin + ray.direction) - local.origin;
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
            const std::vector<OBB_ContactDetection::Intersection>& found = part.tree->Tree_IntersectRay(local[p], 1);
            const MAT_Vector3* vertices = part.tree->Tree_GetVertices();
            for (const OBB_ContactDetection::Intersection& entry : found)
            {
                if (entry.distance < 0.0f || !entry.triangle) continue;
                const OBB_Triangle& triangle = *entry.triangle;
                const uint8_t m = triangle.Triangle_GetMaterial();
                if (!part.pickable[m]) continue;
                const MAT_Vector3& v0 = triangle.Triangle_GetVertex(0, vertices);
                const MAT_Vector3 normal =
                    MAT_Cross(triangle.Triangle_GetVertex(1, vertices) - v0, triangle.Triangle_GetVertex(2, vertices) - v0);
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
        out.point = part.toWorld.CoordinateSystem_Transform(local[best].origin + local[best].direction * nearest);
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
                std::fprintf(stderr, "ray %zu: ours picks visual %d, the peer %d\n", i, ours.visual, peer.visual);
                failure = "the sides pick different visuals";
                return;
            }
            if (ours.visual >= 0 && !samePoint)
            {
                std::fprintf(stderr, "ray %zu: hit points differ by %g\n", i, double(std::sqrt(d.Vector3_GetLengthSquared())));
                failure = "the sides find different hit points";
                return;
            }
            if (ours.visual >= 0)
            {
                SGS_Visual* v = peerVisuals[size_t(ours.visual)];
                if (v->Visual_GetSkeleton() || v->Visual_GetGraph()->VisualGraph_GetParent()) ++boneOrChainHits;
            }
        }
        if (hits < kPickRays / 2 || boneOrChainHits < 10) failure = "too few rays hit the room";
    }

    SGB_Factory factory;
    DAB_DataBase dataBase;
    fs::path folder;
    std::unique_ptr<OS_Windows> os;
    std::unique_ptr<VIS_ViewportManager> viewports;
    std::unique_ptr<REN_Renderer> renderer;
    SGS_Renderer* glue = nullptr;
    EVS_EventT<float> renderSuspend;
    EVS_EventT<> renderResume;
    SDL_Window* window = nullptr;
    port::gpu::WindowHandle handle = nullptr;
    std::unique_ptr<DX11_Device> device;
    std::unique_ptr<REN_Scene> renderScene;
    std::vector<std::unique_ptr<SGA_Visual>> assets;
    SGA_Visual* plain[8] = {};
    SGA_Visual *figure = nullptr, *wornAsset = nullptr, *carriedAsset = nullptr;
    SGS_Scene* scene = nullptr;
    SGS_Camera* camera = nullptr;
    std::vector<BenchVisual*> visuals;
    uint32_t beat = 0;
    std::vector<MAT_Vector2> points;
    std::vector<SGS_Visual*> peerVisuals;
    std::map<const SGA_Visual*, std::vector<uint8_t>> materialPick, materialDouble;
    std::vector<PickPeerPart> peerParts;
    std::vector<GEO_Ray> localRays;
    int32_t hits = 0, boneOrChainHits = 0;
    const char* failure = nullptr;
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
        for (const MAT_Vector2& point : world.points) benchmark::DoNotOptimize(scene->Scene_PickMember(point, 0));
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
