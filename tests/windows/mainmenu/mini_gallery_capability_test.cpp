// The quick-pick strip on the real application window and render device, driven by mouse messages
// given to the window: the own user's outfits show with their thumbnails from the asset host, a
// click on the first puts it on the own avatar of the scene "user-0" (the presence test server
// records the equip request), a right click pins the third so that it moves to the front and stays
// there after the data tree is loaded again from the configuration file, and the type buttons cycle
// through all six lists and back.
#include "windows/applet_scenes.h"
#include "windows/scene_window_world.h"

#include "asset/asset_road.h"
#include "asset/sga_asset.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_loader.h"
#include "data/dab_database.h"
#include "net/net_transport_client_ipw_txt.h"
#include "picture/png_test_util.h"
#include "platform/os_command_line.h"
#include "platform/thread_test_util.h"
#include "platform/tht_thread.h"
#include "presence/sgd_options.h"
#include "presence/sgd_user.h"
#include "presence/sgd_visual.h"
#include "presence/sgp_inventory.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_presence_services.h"
#include "protocol/anw_protocol_line.h"
#include "protocol/connection_test_support.h"
#include "render/mesh/mesh_builders.h"
#include "scene/avatar/sgs_user.h"
#include "scene/sgs_scene_controller.h"
#include "support/asset_depots.h"
#include "support/narrow.h"
#include "support/net_test_servers.h"
#include "support/presence_test_server.h"
#include "ui/usi_node_list_box.h"
#include "ui/usi_node_switch.h"
#include "windows/mainmenu/sgs_mini_gallery.h"
#include "windows/notifications/tutorial/sgs_tutorial_app_state.h"

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace
{
namespace desk = port::desktop;
using ScreenStripText = SGS_MiniGallery::Text;

// The main menu's stand-in on the start scene: a scene window on the strip's layout.
class ScreenStripMenu : public SGS_Menu
{
    RTTI_DECLARE_CLASS_INLINE(ScreenStripMenu, "TST_ScreenStripMenu", SGS_Menu)

public:
    Text Menu_GetLayoutFile() override { return Text(u"gui/minigallery.usi"); }
};

// The strip's type changes and the tutorial hub's selections, in their order.
class ScreenStripEvents : public RTTI_Node
{
public:
    void OnType(const EVS_RecordT<SGS_MiniGallery::MINI_GALLERY_TYPE>& r)
    {
        lines.push_back("type " + std::to_string(r.Arg<0>()));
    }
    void OnTutorial(const EVS_RecordT<int32_t>& r)
    {
        lines.push_back("selected " + std::to_string(r.Arg<0>()));
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(lines);
        return out;
    }
    std::vector<std::string> lines;
    EVS_HandlerTemplate<ScreenStripEvents> handlers[2];
};

class MiniGalleryOnScreen : public SceneWindowTest
{
protected:
    int ScreenWidth() const override { return 400; }
    int ScreenHeight() const override { return 300; }

    void SetUp() override
    {
        ASSERT_TRUE(m_Server.ok());
        ASSERT_NO_FATAL_FAILURE(SceneWindowTest::SetUp());
        DAB_Node* root = m_Graph.SceneGraph_GetRoot();
        SGB_Factory* factory = m_Graph.SceneGraph_GetFactory();
        m_Options = root->FindNode<SGD_Options>(u"data.template.options");
        ASSERT_NE(m_Options, nullptr);
        SGP_GetPresenceServices().options = [options = m_Options] { return options; };
        SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
        ASSERT_NE(presence, nullptr);
        presence->Presence_SetupDataTree();
        SGD_User* own = presence->Presence_GetUser();
        ASSERT_NE(own, nullptr);
        own->m_UserId = 7;
        own->m_PresenceState = 1;
        // The configuration root that the data tree mirrors its configuration nodes into.
        if (!root->Node_GetChild(u"config", 0))
            root->Node_ChildAttach(factory->Node_Create(u"dab_node", u"config", 0));
        factory->Factory_SetConfigLocation(root, u"config");
        ASSERT_NO_FATAL_FAILURE(StartAssets());
        m_Tutorial = std::make_unique<SGS_TutorialAppState>();
        EVS_Connect(m_Tutorial->MenuMiniGalleryItemSelected, m_Tutorial.get(), &m_Events,
                    m_Events.handlers[1], &ScreenStripEvents::OnTutorial);
        factory->Factory_RegisterClass<ScreenStripMenu>();
        m_Menu = m_Scene->CreateMember<ScreenStripMenu>(u"strip", nullptr, 0);
        ASSERT_NE(m_Menu, nullptr);
        m_Menu->Menu_Start({0, 0}, 0, 0, 0);
        m_Menu->Menu_Show(0, 0, 0.0f);
        Beats(3);
    }
    void TearDown() override
    {
        DisconnectPresence();
        if (m_OwnScene) m_Controller->SceneController_SceneDelete(m_OwnScene);
        m_OwnScene = nullptr;
        m_Scene->Scene_DeleteMembersOfClass<SGS_MiniGallery>();
        m_Strip = nullptr;
        m_Scene->Scene_DeleteMembersOfClass<ScreenStripMenu>();
        Beats(1);
        m_Tutorial.reset();
        m_Graph.SceneGraph_GetFactory()->Factory_GarbageCollect();
        if (m_OwnSceneNode) m_Graph.SceneGraph_GetFactory()->Factory_DeleteNode(&m_OwnSceneNode, 0, 1);
        m_OwnSceneOwner.reset();
        if (m_Assets)
        {
            m_Assets->AssetController_Shutdown();
            SGA_GetAssetServices() = SGA_AssetServices();
            SGA_AssetLoader::GetStaticAssetPathInternal() = ScreenStripText();
        }
        ResetConfiguration();
        // The test's clock gives the application time back while the platform still lives.
        m_Parts.reset();
        SceneWindowTest::TearDown();
    }
    void ResetConfiguration()
    {
        m_Graph.SceneGraph_GetFactory()->m_ConfigLocation.PathReference_Clear();
        if (DAB_Node* config = m_Graph.SceneGraph_GetRoot()->Node_GetChild(u"config", 0))
            m_Graph.SceneGraph_GetFactory()->Factory_DeleteNode(&config, 0, 1);
        SGP_GetPresenceServices().options = nullptr;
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
        presence->OnEventVisualUpdate(7, ScreenStripText(u"stripavatar"), ScreenStripText(),
                                      ScreenStripText());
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
    // The presence client logged in as user 7 on the presence test server. The test holds the
    // application lock from here until the client is disconnected.
    void ConnectPresence()
    {
        m_Presence = std::make_unique<prototest::PresenceTestServer>(std::string(ANW_GetDefaultMessageKey()));
        prototest::PresenceTestServer::Login login;
        login.id = "7";
        login.name = "ann";
        m_Presence->setLogin(login);
        SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
        presence->Marshaler_Disconnect(1);
        presence->m_LoggedIn = 0;
        presence->Marshaler_SetTransportFactory(&NET_Transport_Client_IPW_Txt::Transport_Create);
        presence->Marshaler_Connect(ScreenStripText(u"127.0.0.1"),
                                    ScreenStripText(std::to_string(m_Presence->port()).c_str()), 0);
        OS_EnterApplicationLock();
        m_Locked = true;
        ASSERT_TRUE(PresenceUntil([&] { return presence->Marshaler_IsConnected() != 0; }));
        presence->SendMessageString(ScreenStripText(u"authsa logintoken machine key \"{}\""), 1);
        ASSERT_TRUE(PresenceUntil([&] { return presence->Marshaler_IsLoggedIn() != 0; }));
        presence->Presence_GetUser()->m_PresenceState = 1;
    }
    void DisconnectPresence()
    {
        if (m_Locked) OS_LeaveApplicationLock();
        m_Locked = false;
        if (!m_Presence) return;
        SGP_PresenceController::GetInstance()->Marshaler_Disconnect(1);
        m_Presence.reset();
    }
    // Waits for the condition while the presence client takes its server's lines.
    template <class F> bool PresenceUntil(F done)
    {
        return WaitUntil(
            [&]
            {
                SGP_PresenceController::GetInstance()->Heartbeat(20.0f);
                OS_YieldApplicationLock();
                return done();
            });
    }
    // The presence server's lines of the command.
    std::vector<std::string> PresenceLines(const std::string& command)
    {
        std::vector<std::string> out;
        for (const std::string& m : m_Presence->messages())
            if (m.rfind(command + " ", 0) == 0) out.push_back(m);
        return out;
    }

    USI_Node_Window* StripWindow()
    {
        USI_Node_Window* root = m_Menu->Menu_GetWindow();
        if (!root) return nullptr;
        if (MOS_StringTemp(root->m_Name.Get()).StringTemp_IsEqual(MOS_StringTemp(u"MiniGalleryWindow")))
            return root;
        return USI_Node_Window::DynamicCast(root->FindNodeByName(u"MiniGalleryWindow"));
    }
    SGS_MiniGallery* StartStrip()
    {
        m_Strip = m_Scene->CreateMember<SGS_MiniGallery>(u"0", nullptr, 0);
        EXPECT_NE(m_Strip, nullptr);
        if (!m_Strip) return nullptr;
        EVS_Connect(m_Strip->TypeChanged, m_Strip, &m_Events, m_Events.handlers[0],
                    &ScreenStripEvents::OnType);
        m_Strip->MiniGallery_Start(StripWindow());
        Beats(3);
        return m_Strip;
    }
    // The strip made again after the configuration was written to its file and read back.
    SGS_MiniGallery* RestartStrip()
    {
        m_Scene->Scene_DeleteMembersOfClass<SGS_MiniGallery>();
        m_Strip = nullptr;
        Beats(1);
        DAB_DataBase* db = m_Graph.SceneGraph_GetDataBase();
        SGB_Factory* factory = m_Graph.SceneGraph_GetFactory();
        DAB_Node* root = m_Graph.SceneGraph_GetRoot();
        const std::string file = (std::filesystem::temp_directory_path() /
                                  ("tarvo_strip_screen_" + std::to_string(::getpid()) + ".des"))
                                     .string();
        DAB_Node* config = root->Node_GetChild(u"config", 0);
        EXPECT_EQ(db->DataBase_SaveNode(config, MOS_StringTemp(W(file)), u"", 0), 1);
        factory->Factory_DeleteNode(&config, 0, 1);
        EXPECT_EQ(db->DataBase_Load(MOS_StringTemp(W(file)), 1, root, 0), 1);
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        EXPECT_NE(root->Node_GetChild(u"config", 0), nullptr);
        return StartStrip();
    }

    void AddOutfit(int32_t id, int32_t templateId, const char16_t* asset, const char16_t* name)
    {
        SGP_PresenceController::GetInstance()->Presence_GetInventory()->Inventory_UpdateItem(
            id, templateId, ScreenStripText(u"wear"), ScreenStripText(asset), ScreenStripText(name),
            ScreenStripText(u"hat"), 7, 0, 0, ScreenStripText(), ScreenStripText(), 0, 0, 0, 0, 0, 0,
            ScreenStripText(), ScreenStripText());
    }
    void ServeThumb(const std::string& name, PIG_Color::BGRA_U8 colour)
    {
        std::vector<PIG_Color::BGRA_U8> pixels(20 * 20, colour);
        const std::vector<uint8_t> png = EncodePNG(20, 20, PNG_FORMAT_BGRA, pixels.data());
        m_Server.serveFile("/k1/" + name + "_48.png", std::string(png.begin(), png.end()));
    }

    USI_Node_ListBoxItem* ListItem(int32_t k)
    {
        SGS_MiniGallery::Item* slot = m_Strip->MiniGallery_GetSlot(k);
        return slot ? slot->Item_GetListItem() : nullptr;
    }
    std::vector<std::string> Actions()
    {
        std::vector<std::string> out;
        for (int32_t k = 0; k < m_Strip->MiniGallery_GetSlotCount(); ++k)
            if (USI_Node_ListBoxItem* item = ListItem(k); item && !Narrow(item->Action).empty())
                out.push_back(Narrow(item->Action));
        return out;
    }
    int32_t ImageState(int32_t k)
    {
        auto* node =
            ListItem(k)
                ? USI_Node_Switch::DynamicCast(ListItem(k)->FindNodeByName(u"MiniGalleryItemImageState"))
                : nullptr;
        return node ? node->ActiveChild : -100;
    }
    // The middle of the node's click area on the screen.
    PIG_Point Centre(USI_Node* node)
    {
        USI_Node* area = node ? node->FindNodeByName(u"ClickArea") : nullptr;
        PIG_Rectangle rect{};
        EXPECT_EQ(SGS_Menu::Menu_GetNodeScreenRect(area ? area : node, rect), 1);
        return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }
    void Send(desk::SystemEvent::Kind kind, PIG_Point at, int button = 1)
    {
        ASSERT_TRUE(PostWindowEvent(kind, at.x, at.y, 0, 0, {}, button));
        Beats(1);
    }
    void Click(USI_Node* node, int button = 1)
    {
        const PIG_Point at = Centre(node);
        ASSERT_TRUE(at.x >= 0 && at.y >= 0 && at.x < ScreenWidth() && at.y < ScreenHeight())
            << at.x << "," << at.y;
        Send(desk::SystemEvent::PointerMove, at);
        Beats(2);
        Send(desk::SystemEvent::ButtonDown, at, button);
        Send(desk::SystemEvent::ButtonUp, at, button);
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
    ScreenStripMenu* m_Menu = nullptr;
    SGS_MiniGallery* m_Strip = nullptr;
    std::unique_ptr<SGS_TutorialAppState> m_Tutorial;
    ScreenStripEvents m_Events;
    DAB_Node* m_OwnSceneNode = nullptr;
    std::unique_ptr<AppletScenes::Owner> m_OwnSceneOwner;
    SGS_Scene* m_OwnScene = nullptr;
    std::unique_ptr<prototest::PresenceTestServer> m_Presence;
    bool m_Locked = false;
};
} // namespace

TEST_F(MiniGalleryOnScreen, OutfitsShowClickPinSurviveARestartAndTheTypesCycle)
{
    // Templates descending: the gown (3) first, the coat (1) third.
    AddOutfit(1, 100, u"coat", u"Coat");
    AddOutfit(2, 200, u"cap", u"Cap");
    AddOutfit(3, 300, u"gown", u"Gown");
    const PIG_Color::BGRA_U8 colours[] = {{200, 40, 40, 255}, {40, 200, 40, 255}, {40, 40, 200, 255}};
    ServeThumb("gown", colours[0]);
    ServeThumb("cap", colours[1]);
    ServeThumb("coat", colours[2]);
    ASSERT_NE(StartStrip(), nullptr);
    ASSERT_NE(StripWindow(), nullptr);
    EXPECT_EQ(Actions(), (std::vector<std::string>{"outfit-3", "outfit-2", "outfit-1"}));
    ASSERT_TRUE(PumpAssets([&] { return ImageState(0) != 1 && ImageState(1) != 1 && ImageState(2) != 1; }));
    Beats(3);
    const PIG_Bitmap32 shot = Capture();
    for (int32_t k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(ImageState(k), 2);
        // The thumbnail's own colour in the middle of its slot.
        const PIG_Point at = Centre(ListItem(k));
        const std::array<int, 3> rgb = Rgb(shot, at.x, at.y);
        EXPECT_EQ(rgb, (std::array<int, 3>{colours[k].r, colours[k].g, colours[k].b}));
    }
    ASSERT_NO_FATAL_FAILURE(OwnAvatarScene());
    ASSERT_NO_FATAL_FAILURE(ConnectPresence());
    m_Events.Take();

    // A click on the first puts it on: the presence server records the equip request of the gown
    // (object 3) for the avatar's "hat" slot, and the strip tells the tutorial hub it chose an outfit.
    Click(ListItem(0));
    EXPECT_EQ(m_Events.Take(), (std::vector<std::string>{"selected 0"}));
    ASSERT_TRUE(PresenceUntil([&] { return !PresenceLines("equip").empty(); }));
    const std::vector<std::string> equips = PresenceLines("equip");
    ASSERT_EQ(equips.size(), 1u);
    EXPECT_TRUE(std::regex_match(equips[0], std::regex("equip [0-9]+ hat 3"))) << equips[0];
    DisconnectPresence();

    // A right click on the third pins it to the front.
    Click(ListItem(2), 3);
    EXPECT_EQ(Actions(), (std::vector<std::string>{"outfit-1", "outfit-3", "outfit-2"}));
    ASSERT_NE(RestartStrip(), nullptr);
    EXPECT_EQ(Actions(), (std::vector<std::string>{"outfit-1", "outfit-3", "outfit-2"}));
    m_Events.Take();

    // "Next" through all six lists and back to the outfits, then "previous" to the previews.
    USI_Node* next = StripWindow()->FindNodeByName(u"GalleryTypeNextButton");
    USI_Node* previous = StripWindow()->FindNodeByName(u"GalleryTypePrevButton");
    ASSERT_NE(next, nullptr);
    ASSERT_NE(previous, nullptr);
    for (int i = 0; i < 6; ++i) Click(next);
    Click(previous);
    EXPECT_EQ(m_Events.Take(), (std::vector<std::string>{"type 1", "type 2", "type 3", "type 4", "type 5",
                                                         "type 0", "type 5"}));
    EXPECT_EQ(m_Strip->MiniGallery_GetType(), SGS_MiniGallery::PREVIEWS);
}
