// Pieces shared by the room benchmarks: a visual handed its asset and render visual directly, the
// database text of a scene template, one tick of a scene, meshes in the text form and a room world
// on a device of a hidden window (Mesa) whose visuals are handed loaded assets.
#pragma once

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
#include "render/mesh/kin_tree.h"
#include "render/mesh/msh_mesh.h"
#include "render/mesh/obb_tree.h"
#include "render/scene/ren_renderer.h"
#include "render/scene/ren_scene.h"
#include "scene/ady_body.h"
#include "scene/sgs_camera.h"
#include "scene/sgs_renderer.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_services.h"
#include "support/given_asset_visual.h"
#include "support/scene_host_stand_ins.h"
#include "window/vis_viewport.h"

#include <SDL2/SDL.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

// A visual whose asset and render visual the bench hands over directly: no loader.
using BenchVisual = TST_GivenAssetVisual;

// "scene.template.scene" (a scene with its members node) and the folder "scene.scenes".
inline std::string BenchRoomSceneText()
{
    // Nested calls make the tree: the body is written inside the braces, and the index numbers a
    // record among its siblings, which is why "template" is 0 and "scenes" is 1 under the same
    // parent.
    auto record =
        [](int index, const std::string& type, const std::string& name, const std::string& body = "")
    {
        return "[n" + std::to_string(index) + "]\n{\nt = \"" + type + "\"\nn = \"" + name + "\"\n" + body +
               "}\n";
    };
    const std::string templates = record(0, "sgs_scene", "scene", record(0, "dab_node", "members"));
    return record(0, "dab_node", "scene",
                  record(0, "dab_node", "template", templates) + record(1, "dab_node", "scenes"));
}

// One tick at 30 a second: the scene's simulation step, then the render preparation of its render
// list.
inline void BenchRoomTick(SGS_Scene* scene, uint32_t& beat)
{
    // The caller owns the beat and starts it at 0, so the first tick is beat 1. The time is
    // computed from the beat, not summed up, so rounding does not build up: beat 90 gives 3
    // seconds.
    ++beat;
    const float t = float(beat) * (1.0f / 30.0f);
    scene->Scene_Step(0, beat, 30, t);
    scene->Scene_Step(1, beat, 30, t);
    // A scene may give no render list, and then the tick is the simulation alone. The cast below
    // is unchecked and relies on the list holding nothing but SGS_Member nodes.
    if (RTTI_List* rendered = scene->Scene_GetGraphList(SGS_Scene::SCENE_LIST::SL_RENDER, 0))
    {
        RTTI_List::Iterator walk;
        for (RTTI_Node* node = walk.Iterator_First(*rendered); node; node = walk.Iterator_Next())
            static_cast<SGS_Member*>(node)->Member_Render();
    }
}

// ---- meshes in the text form ----

struct BenchMeshVertex
{
    MAT_Vector3 p;
    // A negative value means no bone, and BenchMeshDes then writes no bone block for the vertex.
    int bone = -1;
};
struct BenchMeshText
{
    std::vector<BenchMeshVertex> vertices;
    // Indices into vertices. This list must stay three times as long as materials, which has one
    // entry per triangle; BenchBlock keeps the two in step through its tri helper.
    std::vector<int> corners; // three per triangle
    std::vector<int> materials;
};

// A closed block on its floor: a bumpy top of n x n cells (2n^2 triangles), four sides of s quads
// and a floor of s strips (10s triangles): 1,000 triangles for n = s = 20, 500 for n = 15, s = 5 and
// 250 for n = 10, s = 5.
// Material 0 on the top and floor, 1 on the sides.
inline void BenchBlock(BenchMeshText& m, MAT_Vector3 centre, MAT_Vector3 half, float bump, int n, int s,
                       int bone)
{
    // Adds a vertex relative to centre and returns its index. The heights used below run from 0
    // upwards, so centre.z is the level of the floor, not the middle of the block.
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
    // The block is appended to what the mesh already holds, so its indices start here and not at
    // 0. This allows several blocks, each with its own bone, in one mesh.
    const int first = int(m.vertices.size());
    // Makes (n + 1) * (n + 1) grid points, 441 for n = 20. n must be at least 1, because it
    // divides both coordinates.
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
        {
            const float u = float(i) / float(n), v = float(j) / float(n);
            // Both sines are zero, up to rounding, on the outline, so the bumpy top meets the
            // straight upper edge of the sides. The last factor stays between 0.2 and 1, so the
            // bump never changes sign.
            const float z = top + bump * std::sin(3.14159265f * u) * std::sin(3.14159265f * v) *
                                      (0.6f + 0.4f * std::cos(9.0f * u + 5.0f * v));
            add((2.0f * u - 1.0f) * half.x, (2.0f * v - 1.0f) * half.y, z);
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
        {
            // Rows are n + 1 points long. With n = 20 and first = 0, the cell at i = 1, j = 1 has
            // a = 22, b = 23, c = 43 and d = 44.
            const int a = first + j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
            tri(a, b, d, 0); // counter-clockwise from above: facing up
            tri(a, d, c, 0);
        }
    // Sides: each edge of the top's outline down to the floor in s quads, facing out.
    const MAT_Vector3 ring[4] = {
        {-half.x, -half.y, 0}, {half.x, -half.y, 0}, {half.x, half.y, 0}, {-half.x, half.y, 0}};
    for (int e = 0; e < 4; ++e)
    {
        // The modulo closes the ring, so the fourth side runs from the last corner back to the
        // first. The corners go counter-clockwise seen from above, and the outward facing of the
        // triangles below depends on that.
        const MAT_Vector3 &p = ring[e], &q = ring[(e + 1) % 4];
        for (int k = 0; k < s; ++k)
        {
            const float t0 = float(k) / float(s), t1 = float(k + 1) / float(s);
            const MAT_Vector3 a = p + (q - p) * t0, b = p + (q - p) * t1;
            // Four new vertices per quad, shared neither with the next quad nor with the top. A
            // block with n = s = 20 has 441 + 320 + 80 = 841 vertices.
            const int a0 = add(a.x, a.y, 0.0f), b0 = add(b.x, b.y, 0.0f), a1 = add(a.x, a.y, top),
                      b1 = add(b.x, b.y, top);
            tri(a0, b0, b1, 1);
            tri(a0, b1, a1, 1);
        }
    }
    // The floor in s strips, facing down.
    for (int k = 0; k < s; ++k)
    {
        const float y0 = -half.y + 2.0f * half.y * float(k) / float(s),
                    y1 = -half.y + 2.0f * half.y * float(k + 1) / float(s);
        const int a = add(-half.x, y0, 0.0f), b = add(half.x, y0, 0.0f), c = add(-half.x, y1, 0.0f),
                  d = add(half.x, y1, 0.0f);
        // The corners run the other way round than on the top, which turns the faces down.
        tri(a, d, b, 0);
        tri(a, c, d, 0);
    }
}

inline std::string BenchMeshDes(const BenchMeshText& m, const std::vector<std::string>& bones)
{
    std::string t =
        "[Mesh]\n{\nVersion = 4\n}\n[Material]\n{\n[Material0]\n{\n[Base]\n{\nMaterialName = \"wood\"\n}\n}\n"
        "[Material1]\n{\n[Base]\n{\nMaterialName = \"paint\"\n}\n}\n}\n[Vertex]\n{\n";
    char number[96];
    for (size_t i = 0; i < m.vertices.size(); ++i)
    {
        const BenchMeshVertex& v = m.vertices[i];
        // snprintf cuts the text at 95 characters, far more than three coordinates of room size
        // need with six decimals.
        std::snprintf(number, sizeof number, "%.6f,%.6f,%.6f", double(v.p.x), double(v.p.y), double(v.p.z));
        t += "[V" + std::to_string(i) + "]\n{\nP = " + number + "\nN = 0.0,0.0,1.0\nT = 0.0,0.0\n";
        // A single bone with full weight: the vertex follows that bone rigidly.
        if (v.bone >= 0) t += "[Bone]\n{\nB0 = " + std::to_string(v.bone) + "\nW0 = 1.0\n}\n";
        t += "}\n";
    }
    t += "}\n[Triangle]\n{\n";
    // Driven by the materials, one per triangle: triangle 2 reads corners 6, 7 and 8. The material
    // number refers to the two blocks written at the top, so it must be 0 or 1.
    for (size_t i = 0; i < m.materials.size(); ++i)
        t += "[T" + std::to_string(i) + "]\n{\nV0 = " + std::to_string(m.corners[3 * i]) +
             "\nV1 = " + std::to_string(m.corners[3 * i + 1]) +
             "\nV2 = " + std::to_string(m.corners[3 * i + 2]) + "\nM = " + std::to_string(m.materials[i]) +
             "\nG = 0\n}\n";
    t += "}\n";
    // Entry B0 names bone 0 and so on, so the bone numbers of the vertices are positions in this
    // list. An empty list leaves the section out.
    if (!bones.empty())
    {
        t += "[BoneMapping]\n{\n";
        for (size_t i = 0; i < bones.size(); ++i) t += "B" + std::to_string(i) + " = \"" + bones[i] + "\"\n";
        t += "}\n";
    }
    return t;
}

// Listed from the root up: MakeAsset makes each bone the child of the one before it, so the order
// here is the shape of the skeleton.
inline const std::vector<std::string> kBenchBones = {"hips", "waist", "chest", "head"};
// The distance from a bone to its parent, along z. Three steps put "head" 0.9 above "hips".
constexpr float kBenchBoneStep = 0.3f;

// The room world: a device on a hidden window, the renderer glue, a visible scene with its camera
// on a canvas of the size given; failure names what could not be made.
struct BenchRoomWorld
{
    // A return on failure still completes the constructor, so the destructor runs later and has to
    // cope with members that were not made. Callers must check failure before using the world.
    BenchRoomWorld(const char* name, int32_t width, int32_t height) : dataBase(u"tarvo", &factory)
    {
        folder = std::filesystem::temp_directory_path() /
                 ("tarvo_bench_" + std::string(name) + "_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "data");
        std::filesystem::create_directories(folder / "config");
        ::setenv("HOME", folder.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        // Comes after the environment is set, so that paths looked up through it lie in the
        // temporary folder.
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
        const PIG_Rectangle canvas{0, 0, width, height};
        DOB_Screen::Screen_GetInstance()->Screen_SetCanvas(1, 1, canvas, canvas, 32, 0.0f, 1.0f);
        // Both steps record their own reason in failure, which is why the result of MakeScene is
        // not passed on.
        if (!StartRenderer()) return;
        MakeScene();
    }
    virtual ~BenchRoomWorld()
    {
        // The scene goes first, while the services, the renderer and the device it worked with
        // still exist. The factory takes the address of a pointer, so it is given a local copy.
        if (scene)
        {
            DAB_Node* node = scene;
            factory.Factory_DeleteNode(&node, 0, 1);
            factory.Factory_GarbageCollect();
        }
        SGS_GetSceneServices() = SGS_SceneServices{};
        TST_ClearSceneHostStandIns();
        if (glue)
        {
            DAB_Node* node = glue;
            factory.Factory_DeleteNode(&node, 0, 1);
        }
        renderer.reset();
        viewports.reset();
        // The load data refers to meshes obtained from the device's resource manager, so it is
        // dropped while the device is still alive.
        for (auto& asset : assets) asset->Asset_SetLoadData(nullptr);
        assets.clear();
        DOB_Screen::Screen_GetInstance()->Screen_RemoveAllCanvases();
        renderScene.reset();
        device.reset();
        os.reset();
        // Destroyed after the device, which was created on this window's handle.
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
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
        TST_GetSceneHost().renderer = [this] { return glue; };
        services.webInterface = glue;
        // The services keep the addresses of these two events, so the world must not be moved or
        // copied while they are installed.
        services.renderSuspend = &renderSuspend;
        services.renderResume = &renderResume;
        // The clock stands still and sleep returns at once, so code that uses them adds no waiting
        // to the measurement. Scene time comes from the beat passed to BenchRoomTick.
        TST_GetSceneClock().clock = [] { return 0.0; };
        TST_GetSceneClock().sleep = [](uint32_t) {};
        glue->Renderer_Start();
        return true;
    }

    bool MakeScene()
    {
        // Must happen before Place, which creates its visuals through the class name
        // "TST_GivenAssetVisual".
        factory.Factory_RegisterClass<BenchVisual>();
        factory.m_DataBase.Reference_Assign(&dataBase);
        const std::string text = BenchRoomSceneText();
        const std::filesystem::path file = folder / "scene.des";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the database loads it by name.
        std::ofstream(file, std::ios::binary) << text;
        dataBase.DataBase_Load(MOS_StringT<24, 1>(file.u16string().c_str()), 1, dataBase.DataBase_GetRoot(),
                               0);
        SGS_GetSceneServices().dataBase = &dataBase;
        int32_t code = 0;
        DAB_Node* node = dataBase.DataBase_ReadNodeFromString(u"scene.template.scene", u"room", &code);
        // The kind is checked before the static_cast below, which would accept a node of another
        // class without notice.
        if (!RTTI_IsKindOf(node, SGS_Scene::GetStaticClass()))
        {
            failure = "no scene";
            return false;
        }
        scene = static_cast<SGS_Scene*>(node);
        // The scene is attached to the folder "scene.scenes" of the loaded text before it begins,
        // so it already has its place in the tree when Scene_Begin runs.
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
        // Made at the end, so it is null after any failure above. Place hands it to each visual
        // and therefore needs a world without failure.
        renderScene = std::make_unique<REN_Scene>();
        return true;
    }

    // A loaded asset of the mesh text: render mesh with its materials on the device, collision
    // trees, and optionally a skeleton and a slot table.
    SGA_Visual* MakeAsset(const std::string& name, const std::string& meshText, bool skeleton,
                          const std::string& slots)
    {
        // The name becomes the file name and the key for the render mesh, so use a different one
        // for each asset: a repeated name overwrites the file and asks the manager for the same
        // mesh again.
        const std::filesystem::path meshFile = folder / (name + ".msh");
        std::ofstream(meshFile, std::ios::binary) << meshText;
        MSH_Mesh mesh(std::u16string(name.begin(), name.end()));
        if (MSH_Loader::LoadFromFile(meshFile.u16string(), mesh).m_Value != 0)
        {
            failure = "mesh";
            return nullptr;
        }
        // A plain pointer until Asset_SetLoadData takes it near the end, so the failure path below
        // has to delete it by hand.
        auto* data = new SGA_Visual::Data();
        auto asset = std::make_unique<SGA_Visual>();
        const MOS_FileName file = MOS_MakeFileName(OS_ToTemp(meshFile.u16string()));
        DRE_Mesh* render =
            device->Device_GetResourceManager()->ResourceManager_GetMesh(file.FileName_GetFullName(), 2);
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
            for (size_t i = 0; i < kBenchBones.size(); ++i)
            {
                KIN_Node_DataStatic bone;
                bone.m_Owner = &bones;
                bone.m_BoneIndex = int16_t(i);
                // Bone 0 gets parent -1 and is the root; bones 1, 2 and 3 get 0, 1 and 2, a single
                // chain.
                bone.m_ParentIndex = int16_t(int(i) - 1);
                bone.m_Name = std::u16string(kBenchBones[i].begin(), kBenchBones[i].end());
                MAT_CoordinateSystem system = MAT_CoordinateSystem::GetStaticIdentity();
                // The origin is relative to the parent: the root sits at 0 and the others one step
                // above the bone before them.
                system.origin = {0.0f, 0.0f, i ? kBenchBoneStep : 0.0f};
                bone.Pose_SetFromCoordinateSystem(system);
                bones.m_Bones.push_back(bone);
            }
            // The skeleton is written to bytes and read back, so the one that is kept is built by
            // the reader. The bones of the local tree point to that local as their owner, which
            // ends with this block.
            std::vector<uint8_t> bytes;
            bones.Write(bytes);
            data->m_Skeleton = std::make_unique<KIN_Tree_DataStatic>();
            data->m_Skeleton->ReadFromBytes(bytes.data(), bytes.size());
        }
        if (!slots.empty())
        {
            const std::filesystem::path slotFile = folder / (name + ".slt");
            std::ofstream(slotFile, std::ios::binary) << slots;
            // Comes after the skeleton because the slots are loaded against it; without a skeleton
            // they are given a null pointer.
            data->m_Slots = std::make_unique<SGA_Slots>();
            data->m_Slots->Slots_LoadThreaded(MOS_StringTemp(slotFile.u16string().c_str()),
                                              data->m_Skeleton.get());
        }
        asset->Asset_SetLoadData(data);
        // Set by hand, since no loader runs here to do it.
        asset->m_State = SGA_Asset::ASSET_STATE::loaded;
        assets.push_back(std::move(asset));
        // The world keeps ownership, and the pointer stays valid while the list grows, because the
        // list holds unique_ptrs and not the assets themselves.
        return assets.back().get();
    }

    BenchVisual* Place(SGA_Visual* asset, float x, float y)
    {
        // The number of visuals so far serves as the name: "0", "1" and so on. The names stay
        // distinct because the list is only added to.
        auto* v = static_cast<BenchVisual*>(scene->Scene_CreateMember(
            u"TST_GivenAssetVisual", MOS_StringT<24, 1>(std::to_string(visuals.size()).c_str()),
            scene->Scene_GetMemberNode()));
        v->Take(asset, renderScene.get());
        v->Body_SetPosition({x, y, 0.0f}, 0);
        v->Body_GetDynamics()->Body_SetTargetScale({1.0f, 1.0f, 1.0f}, 0, 0.0f);
        visuals.push_back(v);
        return v;
    }

    void Tick() { BenchRoomTick(scene, beat); }

    // Declared before dataBase, which is built with its address: the factory is then made first
    // and destroyed last.
    SGB_Factory factory;
    DAB_DataBase dataBase;
    std::filesystem::path folder;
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
    SGS_Scene* scene = nullptr;
    SGS_Camera* camera = nullptr;
    // Not owned: these are members of the scene, and the pointers must not be used once the scene
    // has been deleted.
    std::vector<BenchVisual*> visuals;
    uint32_t beat = 0;
    // Null as long as everything has worked. A later failure of MakeAsset is reported here as
    // well, along with its null result.
    const char* failure = nullptr;
};
