// The user gallery on the real application window and render device, driven by mouse and text
// messages given to the window: opened on the outfit tab it shows the own user's 25 wearables
// ten to a page, the next button pages to "2/3" and "3/3", a click on an entry puts it on the own
// avatar of the scene "user-0" (the presence test server records the equip request), typed text
// narrows the list, and the outfit filter menu offers only the groups the wearables cover.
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
#include "ui/usi_node_menu.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "windows/mainmenu/sgs_user_gallery.h"

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace
{
namespace desk = port::desktop;
using ScreenGalleryText = SGS_UserGallery::Text;

class UserGalleryOnScreen : public SceneWindowTest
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
        Beats(3);
    }
    void TearDown() override
    {
        DisconnectPresence();
        if (m_OwnScene) m_Controller->SceneController_SceneDelete(m_OwnScene);
        m_OwnScene = nullptr;
        m_Scene->Scene_DeleteMembersOfClass<SGS_UserGallery>();
        m_Gallery = nullptr;
        Beats(1);
        m_Graph.SceneGraph_GetFactory()->Factory_GarbageCollect();
        if (m_OwnSceneNode) m_Graph.SceneGraph_GetFactory()->Factory_DeleteNode(&m_OwnSceneNode, 0, 1);
        m_OwnSceneOwner.reset();
        if (m_Assets)
        {
            m_Assets->AssetController_Shutdown();
            SGA_GetAssetServices() = SGA_AssetServices();
            SGA_AssetLoader::GetStaticAssetPathInternal() = ScreenGalleryText();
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
        presence->OnEventVisualUpdate(7, ScreenGalleryText(u"stripavatar"), ScreenGalleryText(),
                                      ScreenGalleryText());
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
        presence->Marshaler_Connect(ScreenGalleryText(u"127.0.0.1"),
                                    ScreenGalleryText(std::to_string(m_Presence->port()).c_str()), 0);
        OS_EnterApplicationLock();
        m_Locked = true;
        ASSERT_TRUE(PresenceUntil([&] { return presence->Marshaler_IsConnected() != 0; }));
        presence->SendMessageString(ScreenGalleryText(u"authsa logintoken machine key \"{}\""), 1);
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

    void AddOutfit(int32_t id, int32_t templateId, const char16_t* asset, const char16_t* name,
                   const char16_t* slots)
    {
        SGP_PresenceController::GetInstance()->Presence_GetInventory()->Inventory_UpdateItem(
            id, templateId, ScreenGalleryText(u"wear"), ScreenGalleryText(asset), ScreenGalleryText(name),
            ScreenGalleryText(slots), 7, 0, 0, ScreenGalleryText(), ScreenGalleryText(), 0, 0, 0, 0, 0, 0,
            ScreenGalleryText(), ScreenGalleryText());
    }
    // The program's gallery from its template, opened on the outfit tab as the root applet does.
    SGS_UserGallery* OpenGallery(int32_t tab)
    {
        m_Gallery = m_Scene->CreateMember<SGS_UserGallery>(u"0", nullptr, 0);
        EXPECT_NE(m_Gallery, nullptr);
        if (!m_Gallery) return nullptr;
        m_Gallery->UserGallery_Start({ScreenWidth() / 2, ScreenHeight() / 2});
        m_Gallery->Gallery_ShowTab(tab);
        EXPECT_EQ(m_Gallery->UserGallery_Show(1, 0), 1);
        Beats(30);
        return m_Gallery;
    }
    USI_Node* Find(const char16_t* name)
    {
        USI_Node_Window* root = m_Gallery ? m_Gallery->Menu_GetHandler().rootWindow.Get() : nullptr;
        return root ? root->FindNodeByName(MOS_StringTemp(name)) : nullptr;
    }
    std::string PageText()
    {
        auto* text = USI_Node_Text::DynamicCast(Find(u"ItemCountText"));
        return text ? Narrow(text->Text) : "<none>";
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> out;
        AUI_GalleryControlObserver& o = m_Gallery->Gallery_GetObserver();
        for (int32_t i = 0; i < m_Gallery->Gallery_GetItemHelperCount(); ++i)
        {
            USI_Node_Button* slot = o.GetItemButton(i);
            auto* name = slot ? USI_Node_Button::DynamicCast(slot->FindNodeByName(u"ItemNameButton")) : nullptr;
            out.push_back(name ? Narrow(name->Text) : "<none>");
        }
        return out;
    }
    void Type(const std::string& text)
    {
        for (char c : text)
        {
            ASSERT_TRUE(PostWindowEvent(desk::SystemEvent::Text, 0, 0, 0, 0, std::string(1, c)));
            Beats(1);
        }
    }
    void ServeThumb(const std::string& name, PIG_Color::BGRA_U8 colour)
    {
        std::vector<PIG_Color::BGRA_U8> pixels(20 * 20, colour);
        const std::vector<uint8_t> png = EncodePNG(20, 20, PNG_FORMAT_BGRA, pixels.data());
        m_Server.serveFile("/k1/" + name + "_48.png", std::string(png.begin(), png.end()));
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
    SGS_UserGallery* m_Gallery = nullptr;
    DAB_Node* m_OwnSceneNode = nullptr;
    std::unique_ptr<AppletScenes::Owner> m_OwnSceneOwner;
    SGS_Scene* m_OwnScene = nullptr;
    std::unique_ptr<prototest::PresenceTestServer> m_Presence;
    bool m_Locked = false;
};
TEST_F(UserGalleryOnScreen, OutfitsPageEquipFilterAndOfferTheirGroups)
{
    // Outfits "Outfit 00" to "Outfit 24", templates descending: "Outfit 24" first.
    for (int32_t i = 0; i < 25; ++i)
    {
        const std::string name = (i < 10 ? "Outfit 0" : "Outfit ") + std::to_string(i);
        AddOutfit(100 + i, 1000 + i, u"coat", W(name).StringMemory_GetText(), i == 3 ? u"shoes,feet" : u"hat");
    }
    ASSERT_NE(OpenGallery(SGS_UserGallery::TAB_OUTFITS), nullptr);
    AUI_GalleryControlObserver& o = m_Gallery->Gallery_GetObserver();
    ASSERT_EQ(o.GetActiveTab(), SGS_UserGallery::TAB_OUTFITS);
    ASSERT_EQ(m_Gallery->Gallery_GetItemHelperCount(), 10);
    EXPECT_EQ(Names().front(), "Outfit 24");
    EXPECT_EQ(PageText(), "1/3");

    // The next button through the window: the second and the third page.
    Click(Find(u"NextButton"));
    Beats(10);
    EXPECT_EQ(PageText(), "2/3");
    EXPECT_EQ(Names().front(), "Outfit 14");
    Click(Find(u"NextButton"));
    Beats(10);
    EXPECT_EQ(PageText(), "3/3");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Outfit 04", "Outfit 03", "Outfit 02", "Outfit 01", "Outfit 00"}));

    // A click on "Outfit 04" puts it on: the presence server records its equip for the hat slot.
    ASSERT_NO_FATAL_FAILURE(OwnAvatarScene());
    ASSERT_NO_FATAL_FAILURE(ConnectPresence());
    Click(o.GetItemButton(0));
    ASSERT_TRUE(PresenceUntil([&] { return !PresenceLines("equip").empty(); }));
    const std::vector<std::string> equips = PresenceLines("equip");
    ASSERT_EQ(equips.size(), 1u);
    EXPECT_TRUE(std::regex_match(equips[0], std::regex("equip [0-9]+ hat 104"))) << equips[0];
    DisconnectPresence();

    // Typed text narrows the list once the typing rests.
    Click(Find(u"InfoEdit"));
    Type("outfit 1");
    Beats(40);
    EXPECT_EQ(PageText(), "");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Outfit 19", "Outfit 18", "Outfit 17", "Outfit 16", "Outfit 15",
                                                 "Outfit 14", "Outfit 13", "Outfit 12", "Outfit 11", "Outfit 10"}));

    // The filter menu offers the head group (hats) and the feet group (the shoes) only.
    Click(Find(u"OutfitFilterOptionsButton"));
    Beats(5);
    const char16_t* const options[] = {u"FilterHead", u"FilterGlasses", u"FilterChest", u"FilterHands",
                                       u"FilterLegs", u"FilterFeet",    u"FilterAccessories"};
    const int32_t offered[] = {1, 0, 0, 0, 0, 1, 0};
    for (int32_t g = 0; g < 7; ++g)
    {
        auto* item = USI_Node_MenuItem::DynamicCast(Find(options[g]));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->IsEnabled(), offered[g]) << g;
    }
    auto* menu = USI_Node_Window::DynamicCast(Find(u"OutfitFilterOptionsMenuWindow"));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->state == USI_Node_Window::STATE_SHOWN || menu->state == USI_Node_Window::STATE_SHOWING);
}
} // namespace
