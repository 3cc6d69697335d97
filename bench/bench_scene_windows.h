// A scene for the benchmarks of scene windows: the real data tree and factory, data.big mounted, an
// 800 x 600 screen, the UI device, a viewport manager and the renderer glue without a device (so
// that windows get render menus), and a scene of the room template, begun. A scratch folder is
// made for the benchmark's own files.
#pragma once

#include "bench_room.h"

#include "application/src/application_main/sgb_factory.h"
#include "data/dab_database.h"
#include "files/mos_pack_file.h"
#include "platform/os_windows.h"
#include "render/material/dob_screen.h"
#include "render/scene/ren_renderer.h"
#include "scene/sgs_renderer.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_services.h"
#include "ui/usi_device.h"
#include "ui/usi_file.h"
#include "window/vis_app_window.h"
#include "window/vis_viewport.h"
#include "windows/sgs_menu.h"
#include "support/scene_host_stand_ins.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

class BenchSceneWindows
{
public:
    // The folder's name ends in the tag; the scene is named so.
    BenchSceneWindows(const std::string& tag, const char16_t* sceneName) : m_DataBase(u"tarvo", &m_Factory)
    {
        // The process id keeps runs side by side apart: tag "menu" in process 4321 gives
        // tarvo_bench_menu_4321.
        m_Folder = std::filesystem::temp_directory_path() /
                   ("tarvo_bench_" + tag + "_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Folder);
        const std::string pack = std::string(TARVO_GENERATED_CONTENT) + "/../data.big";
        auto* depot = new MOS_PackFile::Depot(
            MOS_MakeFileName(OS_ToTemp(std::u16string(pack.begin(), pack.end()))), 0x22);
        m_Ready = depot->Depot_IsOpen() && MOS_PackFile::GetInstance().PackFile_AddDepot(depot);

        m_Factory.m_DataBase.Reference_Assign(&m_DataBase);
        const std::filesystem::path file = m_Folder / "scene.des";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the load below opens the file.
        std::ofstream(file, std::ios::binary) << BenchRoomSceneText();
        m_Ready = m_Ready && m_DataBase.DataBase_Load(MOS_StringT<24, 1>(file.u16string().c_str()), 1,
                                                      m_DataBase.DataBase_GetRoot(), 0);
        DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
        screen->Screen_RemoveAllCanvases();
        screen->Screen_SetCanvas(1, 1, {0, 0, 800, 600}, {0, 0, 800, 600}, 32, 0.0f, 1.0f);
        m_Ui = std::make_unique<USI_Device>();
        m_Manager = new VIS_ViewportManager_WinOS(0);
        m_Renderer = std::make_unique<REN_Renderer>();
        SGS_SceneServices& services = SGS_GetSceneServices();
        services.dataBase = &m_DataBase;
        m_Glue = static_cast<SGS_Renderer*>(m_Factory.Node_Create(u"sgs_renderer", u"renderer", 0));
        // The lambda reads m_Glue through this at call time, so it must be cleared before the
        // object dies.
        TST_GetSceneHost().renderer = [this] { return m_Glue; };
        TST_GetSceneClock().clock = [] { return 0.0; };
        TST_GetSceneClock().sleep = [](uint32_t) {};
        services.sceneWindowClass = SGS_Menu::GetStaticClass();
        m_Glue->Renderer_Start();
        int32_t code = 0;
        DAB_Node* node = m_DataBase.DataBase_ReadNodeFromString(u"scene.template.scene", sceneName, &code);
        // The class check guards the static_cast below; on failure the early return leaves m_Scene
        // null, which DeleteNode accepts.
        m_Ready = m_Ready && RTTI_IsKindOf(node, SGS_Scene::GetStaticClass());
        if (!m_Ready) return;
        m_Scene = static_cast<SGS_Scene*>(node);
        m_DataBase.DataBase_GetRoot()->FindNode<DAB_Node>(u"scene.scenes")->Node_ChildAttach(m_Scene);
        m_Scene->Scene_Begin(nullptr);
    }
    BenchSceneWindows(const BenchSceneWindows&) = delete;
    BenchSceneWindows& operator=(const BenchSceneWindows&) = delete;
    virtual ~BenchSceneWindows()
    {
        DeleteScene();
        m_Ui->GarbageCollect();
        USI_File::DeleteLoadedFiles();
        m_Ui->GarbageCollect();
        // The services still point to m_DataBase and the renderer lambda to this object, so both
        // are reset while their targets live.
        SGS_GetSceneServices() = SGS_SceneServices{};
        TST_ClearSceneHostStandIns();
        DeleteNode(m_Glue);
        m_Renderer.reset();
        delete m_Manager;
        m_Ui.reset();
        MOS_PackFile::GetInstance().PackFile_DeleteAllDepots();
        DOB_Screen::Screen_GetInstance()->Screen_RemoveAllCanvases();
        // With an error code remove_all reports failure without throwing; an exception leaving a
        // destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }

    // The scene with its members, and what they left to collect.
    void DeleteScene()
    {
        DeleteNode(m_Scene);
        m_Scene = nullptr;
        m_Factory.Factory_GarbageCollect();
    }
    // The factory gets the address of the local copy, so the caller's pointer stays as it was;
    // that is why DeleteScene nulls m_Scene itself.
    void DeleteNode(DAB_Node* node)
    {
        if (node) m_Factory.Factory_DeleteNode(&node, 0, 1);
    }

    OS_Windows m_Os;
    // Declared before m_DataBase, which takes its address on construction; members die in reverse
    // order, so the factory outlives the database.
    SGB_Factory m_Factory;
    DAB_DataBase m_DataBase;
    std::filesystem::path m_Folder;
    std::unique_ptr<USI_Device> m_Ui;
    VIS_ViewportManager* m_Manager = nullptr;
    std::unique_ptr<REN_Renderer> m_Renderer;
    SGS_Renderer* m_Glue = nullptr;
    SGS_Scene* m_Scene = nullptr;
    bool m_Ready = false;

private:
    class NoFullScreenWindow : public VIS_AppWindow
    {
    public:
        void AppWindow_ToggleFullScreen() override {}
    };
    NoFullScreenWindow m_Window;
};
