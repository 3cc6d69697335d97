// The main menu windows on the real application window and render device: the own user 7 in the
// presence data, the program's asset controller on a loopback host, the presence client logged in
// on the presence test server, the own avatar's scene "user-0", and mouse messages given to the
// window. Each test's fixture derives from it and calls the parts it needs.
#pragma once

#include "windows/applet_scenes.h"
#include "windows/presence_login.h"
#include "windows/scene_window_world.h"

#include "asset/asset_road.h"
#include "asset/sga_asset.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_loader.h"
#include "net/net_transport_client_ipw_txt.h"
#include "platform/os_command_line.h"
#include "platform/thread_test_util.h"
#include "presence/sgd_options.h"
#include "presence/sgd_user.h"
#include "presence/sgd_visual.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_presence_services.h"
#include "protocol/anw_protocol_line.h"
#include "protocol/connection_test_support.h"
#include "render/mesh/mesh_builders.h"
#include "scene/avatar/sgs_user.h"
#include "scene/sgs_scene_controller.h"
#include "support/asset_depots.h"
#include "support/net_test_servers.h"
#include "support/presence_roles_stand_ins.h"
#include "support/presence_test_server.h"
#include "windows/sgs_menu.h"

#include <memory>
#include <string>
#include <vector>

class MainMenuOnScreen : public SceneWindowTest
{
protected:
    using ScreenText = SGS_Menu::Text;

    // The options of the data template and the own user 7, present.
    void StartOwnUser()
    {
        m_Options = m_Graph.SceneGraph_GetRoot()->FindNode<SGD_Options>(u"data.template.options");
        ASSERT_NE(m_Options, nullptr);
        TST_GetPresenceHost().options = [options = m_Options] { return options; };
        SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
        ASSERT_NE(presence, nullptr);
        presence->Presence_SetupDataTree();
        SGD_User* own = presence->Presence_GetUser();
        ASSERT_NE(own, nullptr);
        own->m_UserId = 7;
        own->m_PresenceState = 1;
    }
    // The configuration root that the data tree mirrors its configuration nodes into.
    void StartConfiguration()
    {
        DAB_Node* root = m_Graph.SceneGraph_GetRoot();
        SGB_Factory* factory = m_Graph.SceneGraph_GetFactory();
        if (!root->Node_GetChild(u"config", 0))
            root->Node_ChildAttach(factory->Node_Create(u"dab_node", u"config", 0));
        factory->Factory_SetConfigLocation(root, u"config");
    }
    void ResetConfiguration()
    {
        m_Graph.SceneGraph_GetFactory()->m_ConfigLocation.PathReference_Clear();
        if (DAB_Node* config = m_Graph.SceneGraph_GetRoot()->Node_GetChild(u"config", 0))
            m_Graph.SceneGraph_GetFactory()->Factory_DeleteNode(&config, 0, 1);
        TST_GetPresenceHost().options = nullptr;
    }
    // The program's asset controller with its remote folders on the loopback host.
    void StartAssets()
    {
        m_Parts = std::make_unique<Parts>();
        m_Assets = m_Graph.SceneGraph_GetRoot()->FindNode<SGA_AssetController>(u"asset.assetcontroller");
        ASSERT_NE(m_Assets, nullptr);
        AssetRoadPrepare(m_Server.url("/int/"), m_Parts->presence);
        SGA_AssetServices& services = SGA_GetAssetServices();
        services.heartBeat = &m_Parts->beat;
        services.dataBase = m_Graph.SceneGraph_GetDataBase();
        services.options = m_Options;
        services.assetController = m_Assets;
        services.commandLine = &m_Parts->commandLine;
        services.memory = &m_Parts->memory;
        m_Assets->AssetController_Start();
        SGA_AssetLoader* loader = m_Assets->AssetController_GetAssetLoader();
        ASSERT_NE(loader, nullptr);
        for (int32_t kind = 0; kind < 10; ++kind)
            loader->AssetLoader_SetRemoteFolder(kind, W(m_Server.url("/k" + std::to_string(kind) + "/")));
        AssetRoadReleasePreloadWait(m_Parts->presence, m_Parts->clock, loader);
    }
    void StopAssets()
    {
        if (!m_Assets) return;
        m_Assets->AssetController_Shutdown();
        SGA_GetAssetServices() = SGA_AssetServices();
        SGA_AssetLoader::GetStaticAssetPathInternal() = ScreenText();
    }
    template <class F> bool PumpAssets(F done)
    {
        return AssetRoadPumpUntil(m_Parts->clock, m_Assets->AssetController_GetAssetLoader(),
                                  [&]
                                  {
                                      Beats(1);
                                      return done();
                                  });
    }

    // The scene "user-0" with the own avatar: user 7's avatar visual names an asset of the host with
    // a "hat" slot, loaded before the test goes on.
    void OwnAvatarScene()
    {
        const std::string slots =
            "[slot0]\n{\ntype = \"hat\"\ntext = \"hat\"\nlink = \"rc\"\ntrans = 0, 0, 0.2\n}\n";
        m_Server.serveFile(
            "/k" + std::to_string(SGA_Asset::KIND_AVATAR) + "/dds/stripavatar.pakc",
            VisualPackBytes("stripavatar", {{"m.msh", mesh_builders::MeshText()}, {"m.slt", slots}}));
        SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
        presence->OnEventVisualUpdate(7, ScreenText(u"stripavatar"), ScreenText(), ScreenText());
        ASSERT_NE(presence->Presence_GetAvatarVisual(7), nullptr);
        m_OwnSceneNode = m_Graph.SceneGraph_GetFactory()->Node_Create(u"dab_node", u"user-0", 0);
        m_OwnSceneOwner = std::make_unique<AppletScenes::Owner>(m_OwnSceneNode, 4);
        m_OwnScene = m_Controller->SceneController_SceneCreate(m_OwnSceneOwner.get());
        ASSERT_NE(m_OwnScene, nullptr);
        auto* avatar = static_cast<SGS_User*>(
            m_OwnScene->Scene_CreateMember(u"SGS_User", u"7", m_OwnScene->Scene_GetMemberNode()));
        ASSERT_NE(avatar, nullptr);
        avatar->User_Start(presence->Presence_GetAvatarVisual(7), presence->Presence_GetUser(), 0, -1, 0, 0);
        ASSERT_TRUE(PumpAssets([&] { return avatar->Visual_GetCurrentAsset() != nullptr; }));
    }
    void DeleteOwnScene()
    {
        if (m_OwnScene) m_Controller->SceneController_SceneDelete(m_OwnScene);
        m_OwnScene = nullptr;
    }
    void DeleteOwnSceneNode()
    {
        if (m_OwnSceneNode) m_Graph.SceneGraph_GetFactory()->Factory_DeleteNode(&m_OwnSceneNode, 0, 1);
        m_OwnSceneOwner.reset();
    }

    // The presence client logged in as user 7 on the presence test server. The test holds the
    // application lock from here until the client is disconnected.
    void ConnectPresence()
    {
        m_Locked = true;
        ASSERT_NO_FATAL_FAILURE(LogInPresence(m_Presence));
        SGP_PresenceController::GetInstance()->Presence_GetUser()->m_PresenceState = 1;
    }
    void DisconnectPresence()
    {
        if (m_Locked) OS_LeaveApplicationLock();
        m_Locked = false;
        if (!m_Presence) return;
        SGP_PresenceController::GetInstance()->Marshaler_Disconnect(1);
        m_Presence.reset();
    }
    // The presence server's lines of the command.
    std::vector<std::string> PresenceLines(const std::string& command)
    {
        std::vector<std::string> out;
        for (const std::string& m : m_Presence->messages())
            if (m.rfind(command + " ", 0) == 0) out.push_back(m);
        return out;
    }

    // The middle of the node's click area on the screen.
    PIG_Point Centre(USI_Node* node)
    {
        USI_Node* area = node ? node->FindNodeByName(u"ClickArea") : nullptr;
        PIG_Rectangle rect{};
        EXPECT_EQ(SGS_Menu::Menu_GetNodeScreenRect(area ? area : node, rect), 1);
        return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }
    void Send(port::desktop::SystemEvent::Kind kind, PIG_Point at, int button = 1)
    {
        ASSERT_TRUE(PostWindowEvent(kind, at.x, at.y, 0, 0, {}, button));
        Beats(1);
    }
    void Click(USI_Node* node, int button = 1)
    {
        const PIG_Point at = Centre(node);
        ASSERT_TRUE(at.x >= 0 && at.y >= 0 && at.x < ScreenWidth() && at.y < ScreenHeight())
            << at.x << "," << at.y;
        Send(port::desktop::SystemEvent::PointerMove, at);
        Beats(2);
        Send(port::desktop::SystemEvent::ButtonDown, at, button);
        Send(port::desktop::SystemEvent::ButtonUp, at, button);
        Beats(2);
    }

    struct Parts
    {
        ManualClock clock;
        AssetTestMemory memory;
        OS_CommandLine commandLine;
        RTTI_HeartBeat beat;
        AssetRoadPresence presence;
    };
    nettest::LoopbackHttpServer m_Server;
    std::unique_ptr<Parts> m_Parts;
    SGA_AssetController* m_Assets = nullptr;
    SGD_Options* m_Options = nullptr;
    DAB_Node* m_OwnSceneNode = nullptr;
    std::unique_ptr<AppletScenes::Owner> m_OwnSceneOwner;
    SGS_Scene* m_OwnScene = nullptr;
    std::unique_ptr<prototest::PresenceTestServer> m_Presence;
    bool m_Locked = false;
};
