// The scene tests' world: the real data tree and factory with a small database of member
// templates, scenes made from "scene.template.scene" for owners of a given applet type, a probe
// member class that records its calls, and on demand the renderer glue with the viewport manager.
#pragma once

#include "application/src/application_main/sgb_factory.h"
#include "base/mos_terminate.h"
#include "data/dab_database.h"
#include "data/dab_value.h"
#include "platform/os_windows.h"
#include "render/scene/ren_renderer.h"
#include "scene/avatar/sgs_user.h"
#include "scene/sgs_body.h"
#include "scene/sgs_renderer.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_services.h"
#include "support/log_capture.h"
#include "support/narrow.h"
#include "support/presence_view_stand_in.h"
#include "support/scene_host_stand_ins.h"
#include "support/window_layouts.h"
#include "window/vis_app_window.h"
#include "window/vis_viewport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

// A member that records its hooks into a shared log and runs a test's action when simulated.
class TST_Probe : public SGS_Member
{
    RTTI_DECLARE_CLASS_INLINE(TST_Probe, "TST_Probe", SGS_Member)

public:
    void Member_OnHit(STATE_TRANSITION s) override { Note("hook hit " + std::to_string(s)); }
    void Member_OnPicked(STATE_TRANSITION s, SGS_ScenePick::BUTTON_TYPE b) override
    {
        Note("hook picked " + std::to_string(s) + "," + std::to_string(b));
    }
    void Member_OnColorChanged(MEMBER_COLOR c) override { Note("hook color " + std::to_string(c)); }
    void Member_OnShowing() override { Note("hook showing"); }
    void Member_OnShown() override { Note("hook shown"); }
    void Member_OnHiding() override { Note("hook hiding"); }
    void Member_OnHidden() override
    {
        Note(std::string("hook hidden, captured ") + (GetStaticCapturingMember().Get() ? "yes" : "no"));
    }
    void Member_Simulate(float time, float tick) override
    {
        Note("simulate " + Narrow(Node_GetName()));
        m_LastTime = time;
        m_LastTick = tick;
        if (m_OnSimulate) m_OnSimulate();
    }

    void Note(const std::string& line)
    {
        if (m_Log) m_Log->push_back(line);
    }

    std::vector<std::string>* m_Log = nullptr;
    std::function<void()> m_OnSimulate;
    float m_LastTime = -1.0f;
    float m_LastTick = -1.0f;
};

class SceneTestOs : public OS_Windows
{
public:
    int OS_ShowMessageBox(int, int, MOS_StringTemp, MOS_StringTemp) override { return 1; }
};

class SceneTestWindow : public VIS_AppWindow
{
public:
    void AppWindow_ToggleFullScreen() override {}
};

class SceneTestFactory : public SGB_Factory
{
public:
    SceneTestFactory() { Factory_RegisterClass<TST_Probe>(); }
};

// An owner of a fixed applet type.
class SceneTestOwner : public SGS_SceneOwner
{
public:
    SceneTestOwner(DAB_Factory& factory, const char16_t* name, int32_t type)
        : m_Node(factory.Node_Create(u"dab_node", name, 0)), m_Type(type)
    {
    }
    DAB_Node* SceneOwner_GetNode() override { return m_Node; }
    int32_t SceneOwner_GetAppletType() const override { return m_Type; }

    DAB_Node* m_Node;
    int32_t m_Type;
};

inline std::string SceneTestRecord(int index, const std::string& type, const std::string& name,
                                   const std::string& body = "")
{
    return "[n" + std::to_string(index) + "]\n{\nt = \"" + type + "\"\nn = \"" + name + "\"\n" + body + "}\n";
}

class SceneWorld : public ::testing::Test
{
protected:
    SceneWorld() : m_DataBase(u"tarvo", &m_Factory) { m_Factory.m_DataBase.Reference_Assign(&m_DataBase); }

    void SetUp() override
    {
        m_Switches.m_Values = {{"-SGS_Scene", "e,w"}, {"-CON_EnumByString", "w"}};
        SGS_Scene::GetStaticClass()->Class_ReadLogSwitch();
        const std::string templates =
            SceneTestRecord(0, "sgs_scene", "scene", SceneTestRecord(0, "dab_node", "members")) +
            SceneTestRecord(1, "sgs_logic", "logic") +
            SceneTestRecord(2, "sgs_visual", "visual",
                            SceneTestRecord(0, "dab_s32", "fromtemplate", "d0 = 1\n")) +
            // The labels over avatars and items are scene windows with layouts of their own.
            SceneTestRecord(3, "sgs_label", "label",
                            SceneTestRecord(0, "dab_string", "usi", "d0 = \"gui/label.usi\"\n")) +
            SceneTestRecord(4, "sgs_objectinfolabel", "objectinfolabel",
                            SceneTestRecord(0, "dab_string", "usi", "d0 = \"gui/objectinfolabel.usi\"\n")) +
            SceneTestRecord(5, "sgs_draglabel", "draglabel",
                            SceneTestRecord(0, "dab_string", "usi", "d0 = \"gui/draglabel.usi\"\n"));
        m_Layouts = std::make_unique<WindowLayouts>();
        m_Layouts->Layout("label", WindowLayouts::Root("LabelRoot"));
        m_Layouts->Layout("objectinfolabel", WindowLayouts::Root("LabelWindow"));
        m_Layouts->Layout("draglabel", WindowLayouts::Root("LabelWindow"));
        // The data templates that the presence records make their children from.
        const std::string data =
            SceneTestRecord(1, "dab_node", "data",
                            SceneTestRecord(0, "dab_node", "template",
                                            SceneTestRecord(0, "sgd_object", "object") +
                                                SceneTestRecord(1, "sgd_visual", "visual"))) +
            SceneTestRecord(2, "dab_node", "dab",
                            SceneTestRecord(0, "dab_node", "template", SceneTestRecord(0, "dab_node", "node")));
        const std::string text = SceneTestRecord(0, "dab_node", "scene",
                                                 SceneTestRecord(0, "dab_node", "template", templates) +
                                                     SceneTestRecord(1, "dab_node", "scenes")) +
                                 data;
        m_Folder = std::filesystem::temp_directory_path() / ("tarvo_scene_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Folder);
        const std::filesystem::path file = m_Folder / "scene.des";
        std::ofstream(file, std::ios::binary) << text;
        ASSERT_EQ(m_DataBase.DataBase_Load(MOS_StringT<24, 1>(file.u16string().c_str()), 1,
                                           m_DataBase.DataBase_GetRoot(), 0),
                  1);
        m_Scenes = m_DataBase.DataBase_GetRoot()->FindNode<DAB_Node>(u"scene.scenes");
        ASSERT_NE(m_Scenes, nullptr);
        SGS_GetSceneServices().dataBase = &m_DataBase;
    }

    void TearDown() override
    {
        for (SGS_Scene* scene : m_Made) DeleteNode(scene);
        m_Made.clear();
        m_Owners.clear();
        m_Factory.Factory_GarbageCollect();
        SGS_GetSceneServices() = SGS_SceneServices{};
        TST_ClearSceneHostStandIns();
        TST_ClearPresenceView();
        if (m_Glue) DeleteNode(m_Glue);
        m_Renderer.reset();
        delete m_Manager;
        delete m_Window;
        delete m_Os;
        SGS_Member::GetStaticCapturingMember().Reference_Assign(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
        MOS_CheckFlag = 1;
    }

    // The renderer glue with its viewport manager: scenes made afterwards get a viewport. Without
    // makeOs the platform object is one the test made.
    void StartRenderer(bool makeOs = true, std::unique_ptr<REN_Renderer> renderer = nullptr)
    {
        // A test may have put its own platform, window and viewport manager in place first.
        if (makeOs && !m_Os) m_Os = new SceneTestOs();
        if (!m_Window) m_Window = new SceneTestWindow();
        if (!m_Manager) m_Manager = new VIS_ViewportManager_WinOS(0);
        m_Renderer = renderer ? std::move(renderer) : std::make_unique<REN_Renderer>();
        StartGlue();
    }

    // The scenes' renderer glue over the renderer in place, with the scene services it answers.
    void StartGlue()
    {
        m_Glue = static_cast<SGS_Renderer*>(m_Factory.Node_Create(u"sgs_renderer", u"renderer", 0));
        SGS_SceneServices& services = SGS_GetSceneServices();
        TST_GetSceneHost().renderer = [this] { return m_Glue; };
        services.webInterface = m_Glue;
        services.renderSuspend = &m_RenderSuspend;
        services.renderResume = &m_RenderResume;
        TST_GetSceneClock().clock = [] { return 0.0; };
        TST_GetSceneClock().sleep = [](uint32_t) {};
        m_Glue->Renderer_Start();
    }

    // A scene begun for an owner of the applet type (no owner for -1).
    SGS_Scene* MakeScene(int32_t type, const char16_t* name = u"scene-1")
    {
        int32_t code = 0;
        DAB_Node* node = m_DataBase.DataBase_ReadNodeFromString(u"scene.template.scene", name, &code);
        EXPECT_TRUE(RTTI_IsKindOf(node, SGS_Scene::GetStaticClass()));
        if (!RTTI_IsKindOf(node, SGS_Scene::GetStaticClass())) return nullptr;
        auto* scene = static_cast<SGS_Scene*>(node);
        m_Scenes->Node_ChildAttach(scene);
        SGS_SceneOwner* owner = nullptr;
        if (type >= 0)
        {
            m_Owners.push_back(std::make_unique<SceneTestOwner>(m_Factory, name, type));
            owner = m_Owners.back().get();
        }
        scene->Scene_Begin(owner);
        m_Made.push_back(scene);
        return scene;
    }

    TST_Probe* MakeProbe(SGS_Scene* scene, const char16_t* name)
    {
        auto* probe = static_cast<TST_Probe*>(
            scene->Scene_CreateMember(u"TST_Probe", name, scene->Scene_GetMemberNode()));
        if (probe) probe->m_Log = &m_Calls;
        return probe;
    }

    // Runs phases 0 and 1 of a beat.
    static void Beat(SGS_Scene* scene, uint32_t beat, int32_t rate = 30)
    {
        scene->Scene_Step(0, beat, rate, float(beat) / float(rate));
        scene->Scene_Step(1, beat, rate, float(beat) / float(rate));
    }

    void DeleteNode(DAB_Node* node) { m_Factory.Factory_DeleteNode(&node, 0, 1); }
    void DeleteLater(DAB_Node* node) { m_Factory.Factory_DeleteNode(&node, 0, 0); }

    LogCapture m_Log;
    SwitchTable m_Switches;
    SceneTestFactory m_Factory;
    DAB_DataBase m_DataBase;
    DAB_Node* m_Scenes = nullptr;
    std::vector<std::unique_ptr<SceneTestOwner>> m_Owners;
    std::vector<SGS_Scene*> m_Made;
    std::vector<std::string> m_Calls;
    std::filesystem::path m_Folder;
    // The labels' layouts in the current folder; it goes with the fixture, after the layouts that a
    // derived fixture or a test made in folders of their own.
    std::unique_ptr<WindowLayouts> m_Layouts;

    SceneTestOs* m_Os = nullptr;
    SceneTestWindow* m_Window = nullptr;
    VIS_ViewportManager* m_Manager = nullptr;
    std::unique_ptr<REN_Renderer> m_Renderer;
    SGS_Renderer* m_Glue = nullptr;
    EVS_EventT<float> m_RenderSuspend;
    EVS_EventT<> m_RenderResume;
};
