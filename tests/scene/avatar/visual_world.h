// The visual tests' world: scenes of the scene world with the renderer glue on Mesa, and beside them
// the asset pipeline on its whole road (asset controller, loader, data jobs) fed with ".pakc" depots
// from a loopback web server. Visuals are bound to item data nodes, stepped and rendered frame by
// frame, and their events recorded in the order they fire.
#pragma once

#include "asset/asset_road.h"
#include "asset/kinds/sga_visual.h"
#include "platform/os_time.h"
#include "presence/sgd_object.h"
#include "render/dx11_device.h"
#include "presence/sgd_visual.h"
#include "render/mesh/kin_tree.h"
#include "render/mesh/obb_tree.h"
#include "render/mesh/mesh_builders.h"
#include "render/scene/ren_visual.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/scene_world.h"
#include "scene/sgs_camera.h"
#include "support/asset_depots.h"
#include "support/net_test_servers.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Records a visual's events as "<name> asset <e>", "<name> visibility <v>", "<name> rendered",
// "<name> can", "<name> obstacle".
class TST_VisualTrace : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(TST_VisualTrace, "TST_VisualTrace", RTTI_Node)

public:
    struct Watch
    {
        std::string name;
        EVS_HandlerTemplate<TST_VisualTrace> handlers[5];
    };

    void Add(SGS_Visual* v, const std::string& name)
    {
        auto& w = m_Watches[v];
        w = std::make_unique<Watch>();
        w->name = name;
        EVS_Connect(v->VisualAssetEvent, v, this, w->handlers[0], &TST_VisualTrace::OnAsset);
        EVS_Connect(v->VisualChangedVisibility, v, this, w->handlers[1], &TST_VisualTrace::OnVisibility);
        EVS_Connect(v->VisualRenderedInitially, v, this, w->handlers[2], &TST_VisualTrace::OnRendered);
        EVS_Connect(v->VisualCanBeRendered, v, this, w->handlers[3], &TST_VisualTrace::OnCan);
        EVS_Connect(v->VisualObstacleFailed, v, this, w->handlers[4], &TST_VisualTrace::OnObstacle);
    }
    std::vector<std::string> Take() { return std::exchange(m_Events, {}); }

    void OnAsset(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& r) { Note(r, " asset " + std::to_string(r.Arg<0>())); }
    void OnVisibility(const EVS_RecordT<int32_t>& r) { Note(r, " visibility " + std::to_string(r.Arg<0>())); }
    void OnRendered(const EVS_RecordT<>& r) { Note(r, " rendered"); }
    void OnCan(const EVS_RecordT<>& r) { Note(r, " can"); }
    void OnObstacle(const EVS_RecordT<>& r) { Note(r, " obstacle"); }

    std::vector<std::string> m_Events;
    std::map<const RTTI_Node*, std::unique_ptr<Watch>> m_Watches;

private:
    void Note(const EVS_Record& r, const std::string& what)
    {
        const RTTI_Node* sender = r.m_Event->Event_GetSender();
        auto it = m_Watches.find(sender);
        m_Events.push_back((it == m_Watches.end() ? std::string("?") : it->second->name) + what);
    }
};

// The asset side: the asset world's controller and loader with the real visual class, on the road
// of the loopback host.
class VisualAssetSide : public AssetWorld
{
public:
    void TestBody() override {}

    void Start(nettest::LoopbackHttpServer& server)
    {
        AssetRoadPrepare(server.url("/int/"), m_Presence);
        AssetWorld::SetUp();
        m_Switches.m_Values["-SGA_Visual"] = "e";
        m_Switches.m_Values["-SGS_Visual"] = "e";
        DAB_Node* templates = Root()->Node_GetChildByPath(u"asset.template", 0);
        DAB_Node* node = templates->Node_GetChild(u"visual", 0);
        m_Factory.Factory_DeleteNode(&node, 0, 1);
        Add(templates, u"SGA_Visual", u"visual");
        Loader()->AssetLoader_SetRemoteFolder(SGA_Asset::KIND_VISUAL, MOS_StringT<24, 1>(server.url("/item/").c_str()));
        AssetRoadReleasePreloadWait(m_Presence, m_Clock, Loader());
    }
    void Stop()
    {
        EndFrame();
        AssetWorld::TearDown();
        SGA_AssetLoader::GetStaticAssetPathInternal() = MOS_StringT<24, 1>();
    }
    // Animation assets from the host's folder "/anim/".
    void ServeAnimations(nettest::LoopbackHttpServer& server)
    {
        DAB_Node* templates = Root()->Node_GetChildByPath(u"asset.template", 0);
        DAB_Node* node = templates->Node_GetChild(u"animation", 0);
        m_Factory.Factory_DeleteNode(&node, 0, 1);
        Add(templates, u"SGA_Animation", u"animation");
        Loader()->AssetLoader_SetRemoteFolder(SGA_Asset::KIND_ANIMATION, MOS_StringT<24, 1>(server.url("/anim/").c_str()));
    }
    // Assets of the kind are made by the class and come from the host's folder.
    void UseKind(const char16_t* type, const char16_t* templateName, int32_t kind, const std::string& url)
    {
        UseTemplateClass(type, templateName);
        Loader()->AssetLoader_SetRemoteFolder(kind, MOS_StringT<24, 1>(url.c_str()));
    }
    SGA_AssetLoader* Loader() { return m_Controller->AssetController_GetAssetLoader(); }
    void Frame() { AssetRoadFrame(m_Clock, Loader()); }
    std::vector<std::string>& Lines() { return m_Log.m_Lines; }
    SGA_AssetController* Controller() { return m_Controller; }
    SwitchTable& Switches() { return m_Switches; }

private:
    AssetRoadPresence m_Presence;
};

// A slot section of a ".slt" file.
inline std::string VisualSlot(int index, const std::string& type, const std::string& link,
                              const std::string& trans, const std::string& extra = "")
{
    return "[slot" + std::to_string(index) + "]\n{\ntype = \"" + type + "\"\ntext = \"" + type + "\"\nlink = \"" +
           link + "\"\ntrans = " + trans + "\n" + extra + "}\n";
}

// Serves "<name>.pakc" holding the files below "<name>/" from the host's folder "/item/dds/".
inline void VisualServePack(nettest::LoopbackHttpServer& server, const std::string& name, const VisualFiles& files)
{
    server.serveFile("/item/dds/" + name + ".pakc", VisualPackBytes(name, files));
}

// The animation text of one bone, "root", moving one unit along x over one second.
inline std::string VisualAnimationText()
{
    return "[Animation]\n{\n[B0]\n{\nN = \"root\"\n[SV0]\n{\nT = 0.0\nP = 0.0,0.0,0.0\n}\n[SV1]\n{\n"
           "T = 1.0\nP = 1.0,0.0,0.0\n}\n}\n}\n";
}

// Serves the animation "<name>.rar" of the text from the host's folder "/anim/".
inline void VisualServeAnimation(nettest::LoopbackHttpServer& server, const std::string& name,
                                 const std::string& text = VisualAnimationText())
{
    server.serveFile("/anim/" + name + ".rar", VisualAnimationArchive(name, text));
}

// An item node of the type word with its "visual" child naming the asset.
inline SGD_Visual* VisualItemNode(DAB_Factory& factory, const char16_t* name, const char16_t* type,
                                  const char16_t* asset, int32_t id = 1, const char16_t* templateMeta = u"")
{
    auto* item = static_cast<SGD_Object*>(factory.Node_Create(u"SGD_Object", name, 0));
    item->m_Type = MOS_StringTemp(type);
    item->m_ObjectId = id;
    item->Object_SetTemplateMetaText(MOS_StringT<24, 1>(MOS_StringTemp(templateMeta)));
    auto* visual = static_cast<SGD_Visual*>(factory.Node_Create(u"SGD_Visual", u"visual", 0));
    visual->m_AssetName = MOS_StringTemp(asset);
    visual->m_OwnerId = id;
    item->Node_ChildAttach(visual);
    return visual;
}

struct GeoVertex
{
    MAT_Vector3 p;
    int bone = -1; // index into the bone names, -1 unskinned
    MAT_Vector3 n{0.0f, 0.0f, 1.0f};
    bool textured = false; // with the texture coordinate uv
    MAT_Vector2 uv{0.0f, 0.0f};
};
struct GeoTriangle
{
    int a, b, c, material;
};
struct GeoMaterial
{
    std::string name;
    std::string base; // extra lines of the Base block
};

// A DES text mesh of the vertices, triangles, materials and bone names.
inline std::string GeoMesh(const std::vector<GeoVertex>& vertices, const std::vector<GeoTriangle>& triangles,
                           const std::vector<GeoMaterial>& materials, const std::vector<std::string>& bones = {})
{
    std::string t = "[Mesh]\n{\nVersion = 4\n}\n[Material]\n{\n";
    for (size_t i = 0; i < materials.size(); ++i)
        t += "[Material" + std::to_string(i) + "]\n{\n[Base]\n{\nMaterialName = \"" + materials[i].name + "\"\n" +
             materials[i].base + "}\n}\n";
    t += "}\n[Vertex]\n{\n";
    const auto num = [](float f)
    {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.6f", double(f));
        return std::string(buffer);
    };
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        const GeoVertex& v = vertices[i];
        t += "[V" + std::to_string(i) + "]\n{\nP = " + num(v.p.x) + "," + num(v.p.y) + "," + num(v.p.z) +
             "\nN = " + num(v.n.x) + "," + num(v.n.y) + "," + num(v.n.z) + "\n";
        if (v.textured) t += "T = " + num(v.uv.x) + "," + num(v.uv.y) + "\n";
        if (v.bone >= 0) t += "[Bone]\n{\nB0 = " + std::to_string(v.bone) + "\nW0 = 1.0\n}\n";
        t += "}\n";
    }
    t += "}\n[Triangle]\n{\n";
    for (size_t i = 0; i < triangles.size(); ++i)
        t += "[T" + std::to_string(i) + "]\n{\nV0 = " + std::to_string(triangles[i].a) + "\nV1 = " +
             std::to_string(triangles[i].b) + "\nV2 = " + std::to_string(triangles[i].c) +
             "\nM = " + std::to_string(triangles[i].material) + "\nG = 0\n}\n";
    t += "}\n";
    if (!bones.empty())
    {
        t += "[BoneMapping]\n{\n";
        for (size_t i = 0; i < bones.size(); ++i) t += "B" + std::to_string(i) + " = \"" + bones[i] + "\"\n";
        t += "}\n";
    }
    return t;
}

// A wall 7 long, 1 deep and 4 high in cells of 0.125, standing on its origin.
inline VisualFiles VisualWallFiles()
{
    return {{"m.msh", mesh_builders::MeshText()},
            {"m.vox", mesh_builders::VoxBytes(56, 8, 32, {-3.5f, -0.5f, 0.0f}, {7.0f, 1.0f, 4.0f},
                                              std::vector<uint8_t>(56 * 8 * 32 / 8, 0xff))}};
}

// Frames until the walking body reaches the goal (at most ten seconds): it never enters the band
// y 3.6..4.4 west of x 5.9 that the wall placed at (2.5, 4) blocks, and goes round its east end.
inline void VisualWalkRoundWall(SGS_Body* walker, const MAT_Vector3& goal, const std::function<void()>& frame)
{
    const auto arrived = [&]
    {
        const MAT_Vector3& p = walker->Body_GetWorld().origin;
        return std::fabs(p.x - goal.x) < 1e-2f && std::fabs(p.y - goal.y) < 1e-2f;
    };
    float furthest = 0.0f;
    for (int i = 0; i < 30 * 10 && !arrived(); ++i)
    {
        frame();
        const MAT_Vector3& p = walker->Body_GetWorld().origin;
        furthest = std::max(furthest, p.x);
        EXPECT_FALSE(p.x < 5.9f && p.y > 3.6f && p.y < 4.4f) << p.x << " " << p.y;
    }
    EXPECT_TRUE(arrived());
    EXPECT_GT(furthest, 6.0f);
}

class VisualWorld : public SceneWorld
{
protected:
    void SetUp() override
    {
        SceneWorld::SetUp();
        ASSERT_TRUE(m_Server.ok());
        // The asset side's platform object serves the renderer too.
        m_Assets = std::make_unique<VisualAssetSide>();
        ASSERT_NO_FATAL_FAILURE(StartDisplay());
        m_Assets->Start(m_Server);
        m_Scene = MakeScene(4);
        ASSERT_NE(m_Scene, nullptr);
        SGS_Camera* camera = m_Scene->Scene_GetCamera(u"camera", 1);
        ASSERT_NE(camera, nullptr);
        m_Scene->Scene_SetCamera(camera);
        Beat(m_Scene, 0);
    }
    void TearDown() override
    {
        m_Trace.m_Watches.clear();
        for (SGS_Scene* scene : m_Made) DeleteNode(scene);
        m_Made.clear();
        m_Factory.Factory_GarbageCollect();
        for (DAB_Node* node : m_DataNodes) DeleteNode(node);
        m_DataNodes.clear();
        if (m_Assets) m_Assets->Stop();
        m_Assets.reset();
        SceneWorld::TearDown();
        m_Device.reset();
        if (m_Window) SDL_DestroyWindow(m_Window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // The window, device and renderer the scenes draw on: a 64 x 64 window of the test's own with
    // the test renderer. The video subsystem is quit at tear-down.
    virtual void StartDisplay()
    {
        StartWindow(64);
        StartRenderer(false);
    }
    // The test's own window and device, of side by side pixels.
    void StartWindow(int side)
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        m_Window = SDL_CreateWindow("visuals", 0, 0, side, side, SDL_WINDOW_OPENGL);
        ASSERT_NE(m_Window, nullptr) << SDL_GetError();
        m_Handle = m_Window;
        m_Device = std::make_unique<DX11_Device>(1024, 1024);
        ASSERT_EQ(m_Device->CreateDevice(1, m_Handle, side, side, 0), 1);
    }

    // Serves "<name>.pakc" holding the files below "<name>/".
    void Serve(const std::string& name, const VisualFiles& files) { VisualServePack(m_Server, name, files); }
    // A plain item: one text mesh.
    void ServePlain(const std::string& name, const std::string& extra = "")
    {
        VisualFiles files = {{"m.msh", mesh_builders::MeshText()}};
        if (!extra.empty()) files.push_back({"m.vis", extra});
        Serve(name, files);
    }

    // An item node of the type word with its "visual" child naming the asset.
    SGD_Visual* MakeItem(const char16_t* name, const char16_t* type, const char16_t* asset, int32_t id = 1,
                         const char16_t* templateMeta = u"")
    {
        SGD_Visual* visual = VisualItemNode(m_Factory, name, type, asset, id, templateMeta);
        m_DataNodes.push_back(visual->Node_GetParent());
        return visual;
    }
    SGS_Visual* MakeVisual(const char16_t* name, SGS_Scene* scene = nullptr)
    {
        if (!scene) scene = m_Scene;
        auto* v = static_cast<SGS_Visual*>(scene->Scene_CreateMember(u"SGS_Visual", name, scene->Scene_GetMemberNode()));
        if (v) m_Trace.Add(v, std::string(name, name + std::char_traits<char16_t>::length(name)));
        return v;
    }

    // One frame: the loader's beats, a scene step and, unless told, a rendering.
    void Frame(bool render = true)
    {
        if (m_ServerStep && OS_GetServerTime() < std::numeric_limits<int64_t>::max() - m_ServerStep)
            OS_SetServerTime(OS_GetServerTime() + m_ServerStep);
        m_Assets->Frame();
        Beat(m_Scene, ++m_Beat);
        if (render) m_Scene->Scene_Render(1);
    }
    // At least the limit's frames, and on a loaded machine (the loader and the server are threads
    // of their own) more, until a minute has passed.
    template <class F> bool FrameUntil(F done, int limit = 3000, bool render = true)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int i = 0; i < limit || std::chrono::steady_clock::now() < deadline; ++i)
        {
            if (done()) return true;
            Frame(render);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // Frames until the visual's requested asset has loaded (and its event was handled).
    bool LoadFor(SGS_Visual* v, int limit = 3000)
    {
        return FrameUntil([&] { return !v->Visual_GetRequestedAsset() && v->Visual_GetCurrentAsset(); }, limit, false);
    }
    bool Has(const std::vector<std::string>& events, const std::string& e)
    {
        return std::find(events.begin(), events.end(), e) != events.end();
    }

    nettest::LoopbackHttpServer m_Server;
    SDL_Window* m_Window = nullptr;
    port::gpu::WindowHandle m_Handle = nullptr;
    std::unique_ptr<DX11_Device> m_Device;
    std::unique_ptr<VisualAssetSide> m_Assets;
    SGS_Scene* m_Scene = nullptr;
    uint32_t m_Beat = 0;
    // Milliseconds the server clock moves on at each frame (0: it stands).
    int64_t m_ServerStep = 0;
    TST_VisualTrace m_Trace;
    std::vector<DAB_Node*> m_DataNodes;
};
