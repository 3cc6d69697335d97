// The main menu on the real application window and render device: after the presence client has
// logged in on the presence test server, the menu started in the root applet's scene shows the own
// user's name, currencies and picture; clicks given to the window open and close the option menu,
// choose another language through its sub-menu and so ask for a restart; a larger canvas lays the
// menu out again; the rooms strip shows the own room before any room is entered.
#include "windows/scene_window_world.h"

#include "asset/asset_road.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_loader.h"
#include "data/dab_value.h"
#include "net/net_transport_client_ipw_txt.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "picture/pig_picture.h"
#include "picture/png_test_util.h"
#include "platform/os_command_line.h"
#include "platform/os_global_events.h"
#include "platform/thread_test_util.h"
#include "platform/tht_thread.h"
#include "presence/sgd_options.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_presence_services.h"
#include "protocol/anw_protocol_line.h"
#include "protocol/connection_test_support.h"
#include "scene/sgs_scene_pick.h"
#include "support/asset_depots.h"
#include "support/narrow.h"
#include "support/net_test_servers.h"
#include "support/presence_roles_stand_ins.h"
#include "support/presence_test_server.h"
#include "support/scene_host_stand_ins.h"
#include "support/web_pages_stand_in.h"
#include "ui/observers/sgi_interface_controller.h"
#include "support/ui_roles_stand_ins.h"
#include "ui/usi_handler.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_edit.h"
#include "ui/usi_node_list_box.h"
#include "ui/usi_node_menu.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"
#include "windows/editors/image/sgs_image_editor.h"
#include "windows/editors/snapshot/sgs_snap_shot.h"
#include "windows/mainmenu/sgs_mini_gallery.h"
#include "windows/mainmenu/sgs_tarvo.h"
#include "windows/mainmenu/recording_applet.h"
#include "windows/mainmenu/sgs_user_gallery.h"
#include "windows/notifications/tutorial/sgs_tutorial_app_state.h"
#include "windows/sgs_message_box.h"

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
namespace desk = port::desktop;
using ScreenMenuText = SGS_Tarvo::Text;

// A window of the large browser panel's draw order (20, the main menu's own without the preview strip).
class PanelProbe : public SGS_Menu
{
    RTTI_DECLARE_CLASS_INLINE(PanelProbe, "TST_LargePanel", SGS_Menu)

public:
    int32_t Menu_GetLayer() override { return 20; }
};

class TarvoOnScreen : public SceneWindowTest
{
protected:
    int ScreenWidth() const override { return 1280; }
    int ScreenHeight() const override { return 720; }

    void SetUp() override
    {
        ASSERT_TRUE(m_Server.ok());
        ASSERT_NO_FATAL_FAILURE(SceneWindowTest::SetUp());
        DAB_Node* root = m_Graph.SceneGraph_GetRoot();
        SGB_Factory* factory = m_Graph.SceneGraph_GetFactory();
        m_Options = root->FindNode<SGD_Options>(u"data.template.options");
        ASSERT_NE(m_Options, nullptr);
        TST_GetPresenceHost().options = [options = m_Options] { return options; };
        SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
        ASSERT_NE(presence, nullptr);
        presence->Presence_SetupDataTree();
        if (!root->Node_GetChild(u"config", 0))
            root->Node_ChildAttach(factory->Node_Create(u"dab_node", u"config", 0));
        factory->Factory_SetConfigLocation(root, u"config");
        ASSERT_NO_FATAL_FAILURE(StartAssets());
        m_Tutorial = std::make_unique<SGS_TutorialAppState>();
        SGS_Tarvo::GetStaticLastRoomId() = -1;
        SGS_Tarvo::GetStaticLastCountdownValue() = INT64_MAX;
        TST_GetUserSettings().isAutostartSet = [] { return 0; };
        TST_GetUserSettings().setAutostart = [](int32_t) { return 1; };
        TST_GetSoundSystem().setSoundVolume = [](int32_t, float) {};
        TST_GetUiHost().languageIndex = [] { return 0; };
        TST_GetUiWeb().requestXPProgress = [] {};
    }
    void TearDown() override
    {
        DisconnectPresence();
        m_Scene->Scene_DeleteMembersOfClass<SGS_Tarvo>();
        m_Scene->Scene_DeleteMembersOfClass<SGS_MessageBox>();
        m_Menu = nullptr;
        Beats(1);
        TST_ClearUiStandIns();
        m_Interface.reset();
        m_Tutorial.reset();
        m_Graph.SceneGraph_GetFactory()->Factory_GarbageCollect();
        if (m_Assets)
        {
            m_Assets->AssetController_Shutdown();
            SGA_GetAssetServices() = SGA_AssetServices();
            SGA_AssetLoader::GetStaticAssetPathInternal() = ScreenMenuText();
        }
        m_Graph.SceneGraph_GetFactory()->m_ConfigLocation.PathReference_Clear();
        if (DAB_Node* config = m_Graph.SceneGraph_GetRoot()->Node_GetChild(u"config", 0))
            m_Graph.SceneGraph_GetFactory()->Factory_DeleteNode(&config, 0, 1);
        TST_GetPresenceHost().options = nullptr;
        m_Parts.reset();
        SceneWindowTest::TearDown();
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
    // The presence client logged in as user 7 "ann" with her picture on the asset host. The test
    // holds the application lock from here until the client is disconnected.
    void ConnectPresence()
    {
        m_Presence = std::make_unique<prototest::PresenceTestServer>(std::string(ANW_GetDefaultMessageKey()));
        prototest::PresenceTestServer::Login login;
        login.id = "7";
        login.name = "ann";
        login.dname = "Ann";
        login.img = m_Server.url("/users/ann_face.png");
        m_Presence->setLogin(login);
        SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
        presence->Marshaler_Disconnect(1);
        presence->m_LoggedIn = 0;
        presence->Marshaler_SetTransportFactory(&NET_Transport_Client_IPW_Txt::Transport_Create);
        presence->Marshaler_Connect(ScreenMenuText(u"127.0.0.1"),
                                    ScreenMenuText(std::to_string(m_Presence->port()).c_str()), 0);
        OS_EnterApplicationLock();
        m_Locked = true;
        ASSERT_TRUE(PresenceUntil([&] { return presence->Marshaler_IsConnected() != 0; }));
        presence->SendMessageString(ScreenMenuText(u"authsa logintoken machine key \"{}\""), 1);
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

    // The interface controller, for the tests that listen to its requests.
    SGI_InterfaceController& StartInterface()
    {
        m_Interface = std::make_unique<SGI_InterfaceController>();
        TST_GetUiHost().interfaceController = [ui = m_Interface.get()] { return ui; };
        return *m_Interface;
    }

    USI_Node* Find(const char16_t* name)
    {
        USI_Node_Window* window = m_Menu ? m_Menu->Menu_GetWindow() : nullptr;
        return window ? window->FindNodeByName(name) : nullptr;
    }
    std::string Caption(const char16_t* button)
    {
        USI_Node_Button* node = USI_Node_Button::DynamicCast(Find(button));
        return node ? Narrow(node->Text) : "none";
    }
    // Whether the window, or the window that holds the node, is shown: its state, its fade left out.
    static int32_t Shown(USI_Node* node)
    {
        while (node && !USI_Node_Window::DynamicCast(node)) node = node->m_Parent;
        auto* window = USI_Node_Window::DynamicCast(node);
        if (!window) return -1;
        return window->state == USI_Node_Window::STATE_SHOWN ||
                       window->state == USI_Node_Window::STATE_SHOWING
                   ? 1
                   : 0;
    }
    // The menu started with the large panels' right edge (0: none open) read from panelRight.
    void StartMenuBesidePanel(TST_WebPages& pages, const float& panelRight)
    {
        ASSERT_NO_FATAL_FAILURE(ConnectPresence());
        pages.openPanelRightEdge = [&panelRight] { return panelRight; };
        m_Menu = m_Scene->CreateMember<SGS_Tarvo>(u"tarvomenu", nullptr, 0);
        ASSERT_NE(m_Menu, nullptr);
        m_Menu->Tarvo_Start();
        Beats(10);
    }
    // The node's click area on the screen.
    static PIG_Rectangle AreaRect(USI_Node* node)
    {
        USI_Node* area = node ? node->FindNodeByName(u"ClickArea") : nullptr;
        PIG_Rectangle rect{};
        EXPECT_EQ(SGS_Menu::Menu_GetNodeScreenRect(area ? area : node, rect), 1);
        return rect;
    }
    // The middle of the node's click area on the screen.
    PIG_Point Centre(USI_Node* node)
    {
        const PIG_Rectangle rect = AreaRect(node);
        return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }
    void Send(desk::SystemEvent::Kind kind, PIG_Point at)
    {
        ASSERT_TRUE(PostWindowEvent(kind, at.x, at.y, 0, 0, {}, 1));
        Beats(1);
    }
    void Hover(USI_Node* node, int beats)
    {
        const PIG_Point at = Centre(node);
        ASSERT_TRUE(at.x >= 0 && at.y >= 0 && at.x < ScreenWidth() && at.y < ScreenHeight())
            << at.x << "," << at.y;
        Send(desk::SystemEvent::PointerMove, at);
        Beats(beats);
    }
    void Click(USI_Node* node)
    {
        ASSERT_NO_FATAL_FAILURE(Hover(node, 2));
        const PIG_Point at = Centre(node);
        Send(desk::SystemEvent::ButtonDown, at);
        Send(desk::SystemEvent::ButtonUp, at);
        Beats(2);
    }
    // The anchors that follow the canvas size, as "name x y" lines.
    std::vector<std::string> Anchors()
    {
        std::vector<std::string> out;
        for (const char16_t* name : {u"MainMenuPos", u"TabWindowPos", u"BrowserControlsPos",
                                     u"ToggleFullscreenPos", u"UserStatsPos", u"FrameRatePos"})
            if (USI_Node* node = Find(name))
                out.push_back(Narrow(name) + " " + std::to_string(int(node->m_Position.x)) + " " +
                              std::to_string(int(node->m_Position.y)));
        for (const char16_t* name : {u"MenuBackBitmap0", u"MenuBackBitmap1"})
            if (USI_Node* node = Find(name))
                out.push_back(Narrow(name) + " " + std::to_string(int(node->m_Scale.x)));
        return out;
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
    SGS_Tarvo* m_Menu = nullptr;
    std::unique_ptr<SGS_TutorialAppState> m_Tutorial;
    std::unique_ptr<SGI_InterfaceController> m_Interface;
    std::unique_ptr<prototest::PresenceTestServer> m_Presence;
    bool m_Locked = false;
};
} // namespace

TEST_F(TarvoOnScreen, AfterTheLoginTheMenuShowsTheUserOpensItsMenusAsksForARestartAndFollowsTheCanvas)
{
    const PIG_Color::BGRA_U8 face{200, 40, 40, 255};
    {
        std::vector<PIG_Color::BGRA_U8> pixels(48 * 48, face);
        const std::vector<uint8_t> png = EncodePNG(48, 48, PNG_FORMAT_BGRA, pixels.data());
        m_Server.serveFile("/int/ann_face.png", std::string(png.begin(), png.end()));
    }
    ASSERT_NO_FATAL_FAILURE(ConnectPresence());
    SGD_User* own = SGP_PresenceController::GetInstance()->Presence_GetUser();
    ASSERT_NE(own, nullptr);
    // The own user's record as the login completion fills it.
    own->m_UserId = 7;
    own->m_Name = ScreenMenuText(u"ann");
    own->m_ImageURL = ScreenMenuText(W(m_Server.url("/users/ann_face.png")));
    own->m_CreditsQX = 120;
    own->m_CreditsQZ = 7;

    // The main menu in the root applet's scene.
    m_Menu = m_Scene->CreateMember<SGS_Tarvo>(u"tarvomenu", nullptr, 0);
    ASSERT_NE(m_Menu, nullptr);
    m_Menu->Tarvo_Start();
    ASSERT_NE(m_Menu->Menu_GetWindow(), nullptr);
    Beats(10);
    EXPECT_EQ(Caption(u"UserTabButton"), "ann");
    EXPECT_EQ(Caption(u"UserQXButton"), "120");
    EXPECT_EQ(Caption(u"UserQZButton"), "7");
    ASSERT_TRUE(
        PumpAssets([&] { return m_Menu->Tarvo_GetShownPicture(ScreenMenuText(u"UserImage")) != nullptr; }));
    auto* picture = USI_Node_Bitmap::DynamicCast(Find(u"UserImage"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->SourceBitmap, m_Menu->Tarvo_GetShownPicture(ScreenMenuText(u"UserImage")));
    Beats(3);
    {
        const PIG_Bitmap32 shot = Capture();
        const PIG_Point at = Centre(picture);
        EXPECT_EQ(Rgb(shot, at.x, at.y), (std::array<int, 3>{face.r, face.g, face.b}));
    }

    // A click on the option button opens its menu, a second closes it.
    USI_Node* optionButton = Find(u"OptionMenuButton");
    auto* optionMenu = USI_Node_Menu::DynamicCast(Find(u"OptionMenu"));
    ASSERT_NE(optionButton, nullptr);
    ASSERT_NE(optionMenu, nullptr);
    ASSERT_NO_FATAL_FAILURE(Click(optionButton));
    EXPECT_EQ(m_Menu->Tarvo_GetOpenMenu(), optionMenu);
    EXPECT_EQ(Shown(optionMenu), 1);
    ASSERT_NO_FATAL_FAILURE(Click(optionButton));
    EXPECT_EQ(m_Menu->Tarvo_GetOpenMenu(), nullptr);
    EXPECT_EQ(Shown(optionMenu), 0);

    // Open again, rest on the language item until its sub-menu opens, choose German: the option
    // menu closes and the restart box asks to start again in the new language.
    ASSERT_NO_FATAL_FAILURE(Click(optionButton));
    auto* languages = USI_Node_Menu::DynamicCast(Find(u"OptionLanguageMenu"));
    ASSERT_NE(languages, nullptr);
    ASSERT_NE(Find(u"LanguageMenuItem"), nullptr);
    ASSERT_NO_FATAL_FAILURE(Hover(Find(u"LanguageMenuItem"), 15));
    ASSERT_EQ(m_Menu->Tarvo_GetRestartMessageBox(), nullptr);
    ASSERT_NO_FATAL_FAILURE(Click(Find(u"DE")));
    auto* locale = m_Graph.SceneGraph_GetRoot()->FindNode<DAB_String>(u"base.locale");
    ASSERT_NE(locale, nullptr);
    EXPECT_EQ(Narrow(locale->String_GetValue(0)), "de");
    SGS_MessageBox* box = m_Menu->Tarvo_GetRestartMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(m_Menu->Tarvo_GetOpenMenu(), nullptr);
    Beats(10);
    EXPECT_EQ(Shown(box->Menu_GetWindow()), 1);

    // 1920 x 1080: the anchors keep the parts at the new edges.
    EXPECT_EQ(Anchors(), (std::vector<std::string>{"MainMenuPos 0 360", "TabWindowPos 0 -360",
                                                   "BrowserControlsPos -640 0", "ToggleFullscreenPos 640 0",
                                                   "UserStatsPos 640 0", "FrameRatePos 640 0",
                                                   "MenuBackBitmap0 1290", "MenuBackBitmap1 1290"}));
    SetScreen(1920, 1080);
    m_Renderer->Renderer_UpdateScreenSize();
    Beats(3);
    EXPECT_EQ(Anchors(), (std::vector<std::string>{"MainMenuPos 0 540", "TabWindowPos 0 -540",
                                                   "BrowserControlsPos -960 0", "ToggleFullscreenPos 960 0",
                                                   "UserStatsPos 960 0", "FrameRatePos 960 0",
                                                   "MenuBackBitmap0 1930", "MenuBackBitmap1 1930"}));
}

// The bar's background is 60 pixels high across the canvas at its bottom edge: the view above it
// stays free for the scenes behind the menu.
TEST_F(TarvoOnScreen, TheMenuBarLeavesTheViewAboveItFree)
{
    ASSERT_NO_FATAL_FAILURE(ConnectPresence());
    SGD_User* own = SGP_PresenceController::GetInstance()->Presence_GetUser();
    ASSERT_NE(own, nullptr);
    own->m_UserId = 7;
    own->m_Name = ScreenMenuText(u"ann");
    m_Menu = m_Scene->CreateMember<SGS_Tarvo>(u"tarvomenu", nullptr, 0);
    ASSERT_NE(m_Menu, nullptr);
    m_Menu->Tarvo_Start();
    Beats(10);
    PIG_Rectangle bar{};
    ASSERT_EQ(SGS_Menu::Menu_GetNodeScreenRect(Find(u"MenuBackBitmap0"), bar), 1);
    EXPECT_EQ(bar.left, -5);
    EXPECT_EQ(bar.right, 1285);
    EXPECT_EQ(bar.top, 690);
    EXPECT_EQ(bar.bottom, 750);
    const auto hit = [&](int32_t x, int32_t y)
    {
        SGS_ScenePick pick;
        pick.m_PickPoint = {x, y};
        return m_Menu->Menu_HitTest(pick);
    };
    // Above the bar and its rows of buttons, where a background of eight times its height would reach.
    for (const PIG_Point at : {PIG_Point{640, 500}, PIG_Point{1000, 600}, PIG_Point{300, 560}})
        EXPECT_EQ(hit(at.x, at.y), 0) << at.x << "," << at.y;
    EXPECT_EQ(hit(640, 705), 1);
}

// The tab bar shares the top row with the large web panel's title row (its back, forward, title
// and close cross): while a panel is open the tabs start beside it, at every window size, so that the
// title row is never under them, and they come back when it closes. The panel is 572 wide, docked
// to the left edge or centred.
TEST_F(TarvoOnScreen, TheTabBarStartsBesideTheOpenLargePanelsTitleRow)
{
    TST_WebPages pages;
    float panelRight = 0.0f;
    ASSERT_NO_FATAL_FAILURE(StartMenuBesidePanel(pages, panelRight));
    const auto area = [&](const char16_t* name)
    {
        USI_Node* control = Find(name);
        EXPECT_NE(control, nullptr) << Narrow(name);
        USI_Node* click = control ? control->FindNodeByName(u"ClickArea") : nullptr;
        PIG_Rectangle rect{};
        if (control)
        {
            EXPECT_EQ(SGS_Menu::Menu_GetNodeScreenRect(click ? click : control, rect), 1);
        }
        return rect;
    };
    for (const PIG_Point canvas : {PIG_Point{960, 600}, PIG_Point{1024, 768}, PIG_Point{1280, 800}})
    {
        SetScreen(canvas.x, canvas.y);
        m_Renderer->Renderer_UpdateScreenSize();
        Beats(3);
        const PIG_Rectangle alone = area(u"UserTabButton");
        struct Panel
        {
            const char* place;
            float right;
        };
        for (const Panel panel : {Panel{"docked", 572.0f}, Panel{"centred", canvas.x / 2 + 286.0f}})
        {
            SCOPED_TRACE(std::to_string(canvas.x) + "x" + std::to_string(canvas.y) + ", " + panel.place);
            // Set-up: the panel's opening, as the root applet tells the menu.
            panelRight = panel.right;
            m_Menu->Tarvo_ShowBrowserControls(1);
            Beats(1);
            for (const char16_t* name : {u"UserTabButton", u"NewChatButton"})
            {
                const PIG_Rectangle tab = area(name);
                EXPECT_GE(tab.left, int32_t(panel.right)) << Narrow(name);
            }
            EXPECT_LE(area(u"UserTabButton").right, canvas.x);
            panelRight = 0.0f;
            m_Menu->Tarvo_ShowBrowserControls(0);
            Beats(1);
            const PIG_Rectangle back = area(u"UserTabButton");
            EXPECT_EQ(back.left, alone.left);
            EXPECT_EQ(back.right, alone.right);
        }
    }
}

// In a room with five chat tabs, with a large web panel open (572 wide, docked left) and closed, at
// every window size: the tabs shown, the new-chat button or, while the strip scrolls, its two
// scroll buttons lie inside the window, right of the panel, left of the full-screen button and none
// over another; the strip scrolls exactly when it shows fewer tabs than it holds, the current tab is
// among those shown, and a click on the back button shows the tab before the first one shown.
TEST_F(TarvoOnScreen, ManyChatTabsStayInsideTheWindowAndScrollBesideAnOpenPanel)
{
    TST_WebPages pages;
    float panelRight = 0.0f;
    ASSERT_NO_FATAL_FAILURE(StartMenuBesidePanel(pages, panelRight));
    // Set-up: the room applet's room and five private chats, as the root applet opens them.
    m_Menu->Tarvo_SetCurrentRoom(31);
    for (int32_t id = 1; id <= 5; ++id)
        m_Menu->Tarvo_AddChatTab(id, ScreenMenuText(("buddy" + std::to_string(id)).c_str()), ScreenMenuText(u"0"), -1);
    Beats(2);
    auto* box = USI_Node_ListBox::DynamicCast(Find(u"TabListBox"));
    auto* scrolls = USI_Node_Switch::DynamicCast(Find(u"TabScrollSwitch"));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(scrolls, nullptr);
    const auto overlap = [](const PIG_Rectangle& a, const PIG_Rectangle& b)
    { return std::min(a.right, b.right) - std::max(a.left, b.left) > 1 && std::min(a.bottom, b.bottom) - std::max(a.top, b.top) > 1; };
    for (const PIG_Point canvas : {PIG_Point{960, 600}, PIG_Point{1024, 768}, PIG_Point{1280, 800}})
    {
        SetScreen(canvas.x, canvas.y);
        m_Renderer->Renderer_UpdateScreenSize();
        Beats(3);
        for (const float right : {0.0f, 572.0f})
        {
            SCOPED_TRACE(std::to_string(canvas.x) + "x" + std::to_string(canvas.y) +
                         (right > 0.0f ? ", panel open" : ", no panel"));
            // Set-up: the panel's opening or closing, as the root applet tells the menu.
            panelRight = right;
            m_Menu->Tarvo_ShowBrowserControls(right > 0.0f ? 1 : 0);
            Beats(2);
            const int32_t shown = std::min(box->NumOfVisibleItems, box->itemCount);
            ASSERT_EQ(box->itemCount, 5);
            ASSERT_GE(shown, 1);
            const bool scrolling = shown < box->itemCount;
            EXPECT_EQ(scrolls->ActiveChild, scrolling ? 1 : 0);
            std::vector<std::pair<std::string, PIG_Rectangle>> controls;
            std::vector<std::string> actions;
            for (int32_t k = 0; k < shown; ++k)
            {
                USI_Node_ListBoxItem* item = box->GetVisibleListBoxItem(k);
                ASSERT_NE(item, nullptr);
                actions.push_back(Narrow(item->Action));
                controls.emplace_back(actions.back(), AreaRect(item));
            }
            EXPECT_NE(std::find(actions.begin(), actions.end(), "ChatTab-5"), actions.end());
            // While the strip scrolls, its forward button stands where the new-chat button would.
            std::vector<const char16_t*> others = {u"UserTabButton", u"SceneTabButton"};
            if (scrolling)
                others.insert(others.end(), {u"TabScrollUpButton", u"TabScrollDownButton"});
            else
                others.push_back(u"NewChatButton");
            for (const char16_t* name : others) controls.emplace_back(Narrow(name), AreaRect(Find(name)));
            const PIG_Rectangle fullScreen = AreaRect(Find(u"ToggleFullscreenButton"));
            for (size_t i = 0; i < controls.size(); ++i)
            {
                const auto& [name, rect] = controls[i];
                EXPECT_GE(rect.left, int32_t(right)) << name;
                EXPECT_LE(rect.right, canvas.x) << name;
                EXPECT_FALSE(overlap(rect, fullScreen)) << name;
                for (size_t j = i + 1; j < controls.size(); ++j)
                    EXPECT_FALSE(overlap(rect, controls[j].second)) << name << " on " << controls[j].first;
            }
            if (!scrolling) continue;
            const std::string before = "ChatTab-" + std::to_string(box->firstItem);
            ASSERT_NO_FATAL_FAILURE(Click(Find(u"TabScrollUpButton")));
            USI_Node_ListBoxItem* first = box->GetVisibleListBoxItem(0);
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(Narrow(first->Action), before);
        }
    }
}

// Beside a large web panel (572 wide, docked left) on the narrow windows, the room's tab with its
// close cross and the full-screen button both lie inside the window, apart, and each takes its own
// click: the cross closes the room's tab, the button asks for the full screen.
TEST_F(TarvoOnScreen, BesideAPanelTheRoomTabsCrossAndTheFullScreenButtonLieApart)
{
    TST_WebPages pages;
    float panelRight = 0.0f;
    ASSERT_NO_FATAL_FAILURE(StartMenuBesidePanel(pages, panelRight));
    std::vector<std::string> commands;
    TST_GetCommands().handleCommand = [&](const ScreenMenuText& command, int32_t)
    { commands.push_back(Narrow(command)); };
    const auto overlap = [](const PIG_Rectangle& a, const PIG_Rectangle& b)
    { return std::min(a.right, b.right) > std::max(a.left, b.left) && std::min(a.bottom, b.bottom) > std::max(a.top, b.top); };
    const auto inside = [](const PIG_Rectangle& r, PIG_Point canvas)
    { return r.left >= 0 && r.top >= 0 && r.right <= canvas.x && r.bottom <= canvas.y; };
    for (const PIG_Point canvas : {PIG_Point{800, 600}, PIG_Point{960, 600}})
    {
        SCOPED_TRACE(std::to_string(canvas.x) + "x" + std::to_string(canvas.y));
        SetScreen(canvas.x, canvas.y);
        m_Renderer->Renderer_UpdateScreenSize();
        Beats(3);
        // Set-up: the room applet's room, and the panel's opening as the root applet tells the menu.
        m_Menu->Tarvo_SetCurrentRoom(31);
        panelRight = 572.0f;
        m_Menu->Tarvo_ShowBrowserControls(1);
        Beats(2);
        ASSERT_EQ(m_Menu->Tarvo_IsRoomTabShown(), 1);
        const PIG_Rectangle cross = AreaRect(Find(u"CloseSceneTabButton"));
        const PIG_Rectangle fullScreen = AreaRect(Find(u"ToggleFullscreenButton"));
        EXPECT_TRUE(inside(cross, canvas)) << cross.left << ".." << cross.right;
        EXPECT_TRUE(inside(fullScreen, canvas)) << fullScreen.left << ".." << fullScreen.right;
        EXPECT_FALSE(overlap(cross, fullScreen)) << "cross " << cross.left << ".." << cross.right << ", button "
                                                 << fullScreen.left << ".." << fullScreen.right;
        // Every control of the tab row beside the panel lies inside the window, clear of the button.
        auto* newChat = USI_Node_Switch::DynamicCast(Find(u"NewChatSwitch"));
        ASSERT_NE(newChat, nullptr);
        for (const char16_t* name : {u"UserTabButton", u"SceneTabButton", u"NewChatButton"})
        {
            if (MOS_StringTemp(name).StringTemp_IsEqual(MOS_StringTemp(u"NewChatButton")) && newChat->ActiveChild != 0)
                continue;
            const PIG_Rectangle rect = AreaRect(Find(name));
            EXPECT_TRUE(inside(rect, canvas)) << Narrow(name) << " " << rect.left << ".." << rect.right;
            EXPECT_GE(rect.left, 572) << Narrow(name);
            EXPECT_FALSE(overlap(rect, fullScreen)) << Narrow(name);
        }
        // The browser controls beside the panel, in the row under the tabs, keep clear of it too.
        for (const char16_t* name : {u"BackButton", u"NextButton", u"ReloadButton", u"HideBrowserButton"})
        {
            const PIG_Rectangle rect = AreaRect(Find(name));
            EXPECT_TRUE(inside(rect, canvas)) << Narrow(name) << " " << rect.left << ".." << rect.right;
            EXPECT_GE(rect.left, 572) << Narrow(name);
            EXPECT_FALSE(overlap(rect, fullScreen)) << Narrow(name) << " " << rect.left << ".." << rect.right;
        }
        ASSERT_NO_FATAL_FAILURE(Click(Find(u"CloseSceneTabButton")));
        EXPECT_EQ(m_Menu->Tarvo_IsRoomTabShown(), 0);
        commands.clear();
        ASSERT_NO_FATAL_FAILURE(Click(Find(u"ToggleFullscreenButton")));
        EXPECT_EQ(commands, std::vector<std::string>{"tarvo://ToggleFullscreen()"});
        panelRight = 0.0f;
        m_Menu->Tarvo_ShowBrowserControls(0);
        Beats(2);
    }
    TST_GetCommands().handleCommand = nullptr;
}

// While a large web panel is open, the menu's own browser controls (back, next, reload, hide) stand
// beside it, at every window size and with the panel docked left or centred: inside the window, never
// over the panel's title row or page (the panel is 572 wide and takes the window's height down to
// its page's bottom edge), and clear of the tab bar that moves beside the panel and of the full-screen
// button in the top right corner.
TEST_F(TarvoOnScreen, TheBrowserControlsStandBesideTheOpenLargePanel)
{
    TST_WebPages pages;
    float panelRight = 0.0f;
    ASSERT_NO_FATAL_FAILURE(StartMenuBesidePanel(pages, panelRight));
    const auto overlap = [](const PIG_Rectangle& a, const PIG_Rectangle& b)
    { return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom; };
    for (const PIG_Point canvas : {PIG_Point{960, 600}, PIG_Point{1024, 768}, PIG_Point{1280, 800}})
    {
        SetScreen(canvas.x, canvas.y);
        m_Renderer->Renderer_UpdateScreenSize();
        Beats(3);
        for (const float right : {572.0f, canvas.x / 2 + 286.0f})
        {
            SCOPED_TRACE(std::to_string(canvas.x) + "x" + std::to_string(canvas.y) + ", panel up to " +
                         std::to_string(int(right)));
            // Set-up: the panel's opening, as the root applet tells the menu.
            panelRight = right;
            m_Menu->Tarvo_ShowBrowserControls(1);
            Beats(1);
            ASSERT_EQ(Shown(Find(u"BrowserControlsWindow")), 1);
            const PIG_Rectangle panel{int32_t(right) - 572, 0, int32_t(right), canvas.y - 38};
            for (const char16_t* name : {u"BackButton", u"NextButton", u"ReloadButton", u"HideBrowserButton"})
            {
                const PIG_Rectangle control = AreaRect(Find(name));
                EXPECT_FALSE(overlap(control, panel)) << Narrow(name) << " at " << control.left << "," << control.top;
                EXPECT_GE(control.left, 0) << Narrow(name);
                EXPECT_GE(control.top, 0) << Narrow(name);
                EXPECT_LE(control.right, canvas.x) << Narrow(name);
                EXPECT_LE(control.bottom, canvas.y) << Narrow(name);
                for (const char16_t* other : {u"UserTabButton", u"NewChatButton", u"ToggleFullscreenButton"})
                    EXPECT_FALSE(overlap(control, AreaRect(Find(other)))) << Narrow(name) << " on " << Narrow(other);
            }
            panelRight = 0.0f;
            m_Menu->Tarvo_ShowBrowserControls(0);
            Beats(1);
        }
    }
}

// The full-screen button stands in the top right corner, in line with the tab row, at every window
// height (not at a fixed distance from the window's middle, which puts it below the row on a tall
// window).
TEST_F(TarvoOnScreen, TheTopCornerButtonsStandInLineWithTheTabRow)
{
    TST_WebPages pages;
    const float noPanel = 0.0f;
    ASSERT_NO_FATAL_FAILURE(StartMenuBesidePanel(pages, noPanel));
    for (const PIG_Point canvas : {PIG_Point{960, 600}, PIG_Point{1024, 768}, PIG_Point{1280, 800}})
    {
        SCOPED_TRACE(std::to_string(canvas.x) + "x" + std::to_string(canvas.y));
        SetScreen(canvas.x, canvas.y);
        m_Renderer->Renderer_UpdateScreenSize();
        Beats(3);
        const PIG_Rectangle tab = AreaRect(Find(u"UserTabButton"));
        // The full-screen button in the right half, the browser button in the left.
        for (const bool right : {true, false})
        {
            const PIG_Rectangle button = AreaRect(Find(right ? u"ToggleFullscreenButton" : u"OpenBrowserButton"));
            SCOPED_TRACE(right ? "full screen" : "browser");
            const int32_t middle = (button.top + button.bottom) / 2;
            EXPECT_GE(middle, tab.top) << "button " << button.top << ".." << button.bottom << ", tab " << tab.top
                                       << ".." << tab.bottom;
            EXPECT_LE(middle, tab.bottom) << "button " << button.top << ".." << button.bottom << ", tab " << tab.top
                                          << ".." << tab.bottom;
            EXPECT_GE(button.top, 0);
            EXPECT_GE(button.left, right ? canvas.x / 2 : 0);
            EXPECT_LE(button.right, right ? canvas.x : canvas.x / 2);
        }
    }
}

// The strip's buttons sit above the bar's bottom edge on every canvas, and a click on the rooms
// button opens the strip on the rooms.
TEST_F(TarvoOnScreen, TheStripButtonsLieInsideTheWindowAndOpenTheStrip)
{
    ASSERT_NO_FATAL_FAILURE(ConnectPresence());
    SGD_User* own = SGP_PresenceController::GetInstance()->Presence_GetUser();
    ASSERT_NE(own, nullptr);
    own->m_UserId = 7;
    own->m_Name = ScreenMenuText(u"ann");
    m_Options->Options_SetShowMiniGallery(0);
    m_Menu = m_Scene->CreateMember<SGS_Tarvo>(u"tarvomenu", nullptr, 0);
    ASSERT_NE(m_Menu, nullptr);
    m_Menu->Tarvo_Start();
    m_Menu->Tarvo_SetViewMode(0);
    Beats(10);
    const char16_t* const buttons[] = {u"OutfitsMenuButton", u"AnimsMenuButton", u"SmiliesMenuButton",
                                       u"ItemsMenuButton", u"RoomsMenuButton"};
    for (const PIG_Point canvas : {PIG_Point{1024, 768}, PIG_Point{960, 576}})
    {
        SetScreen(canvas.x, canvas.y);
        m_Renderer->Renderer_UpdateScreenSize();
        Beats(3);
        for (const char16_t* name : buttons)
        {
            USI_Node* button = Find(name);
            ASSERT_NE(button, nullptr) << Narrow(name);
            USI_Node* area = button->FindNodeByName(u"ClickArea");
            PIG_Rectangle rect{};
            ASSERT_EQ(SGS_Menu::Menu_GetNodeScreenRect(area ? area : button, rect), 1);
            EXPECT_TRUE(rect.left >= 0 && rect.top >= 0 && rect.right <= canvas.x && rect.bottom <= canvas.y)
                << Narrow(name) << " at " << canvas.x << "x" << canvas.y << ": " << rect.left << ","
                << rect.top << " - " << rect.right << "," << rect.bottom;
            // Above the menu bar, not under it.
            EXPECT_LT(rect.bottom, canvas.y - 30) << Narrow(name);
        }
    }

    // 960 x 576 stays: a click on the rooms button shows the strip on the rooms.
    SGS_MiniGallery* strip = m_Menu->Tarvo_GetMiniGallery();
    ASSERT_NE(strip, nullptr);
    USI_Node* stripWindow = Find(u"MiniGalleryWindow");
    ASSERT_NE(stripWindow, nullptr);
    EXPECT_EQ(Shown(stripWindow), 0);
    ASSERT_NO_FATAL_FAILURE(Click(Find(u"RoomsMenuButton")));
    EXPECT_EQ(m_Options->Options_IsMiniGalleryShown(), 1);
    EXPECT_EQ(strip->MiniGallery_GetType(), 4);
    Beats(10);
    EXPECT_EQ(Shown(stripWindow), 1);
    auto* rooms = USI_Node_Button::DynamicCast(Find(u"RoomsMenuButton"));
    ASSERT_NE(rooms, nullptr);
    EXPECT_EQ(rooms->selected, 1);
    // The open strip lies inside the window too, clear of the buttons that choose its type.
    PIG_Rectangle list{};
    USI_Node* slot = Find(u"MiniGalleryListBox");
    slot = slot ? slot->FindNodeByName(u"ClickArea") : nullptr;
    ASSERT_NE(slot, nullptr);
    ASSERT_EQ(SGS_Menu::Menu_GetNodeScreenRect(slot, list), 1);
    EXPECT_TRUE(list.top >= 0 && list.bottom <= 576) << list.top << " - " << list.bottom;
    PIG_Rectangle room{};
    ASSERT_EQ(SGS_Menu::Menu_GetNodeScreenRect(rooms->FindNodeByName(u"ClickArea"), room), 1);
    EXPECT_TRUE(list.bottom <= room.top || list.top >= room.bottom)
        << list.top << " - " << list.bottom << " vs " << room.top << " - " << room.bottom;
}

// The room input spans its field from the left end, where the whisper bar shows the partner's name;
// a click on that name reaches the whisper button, not the input under it, and turns the bar off.
TEST_F(TarvoOnScreen, TheWhisperNameSitsAtTheRoomInputsLeftEndAndTakesTheClick)
{
    ASSERT_NO_FATAL_FAILURE(ConnectPresence());
    m_Menu = m_Scene->CreateMember<SGS_Tarvo>(u"tarvomenu", nullptr, 0);
    ASSERT_NE(m_Menu, nullptr);
    m_Menu->Tarvo_Start();
    m_Menu->Tarvo_SetViewMode(2);
    Beats(10);
    m_Menu->Tarvo_SetWhisperTarget(1, ScreenMenuText(u"rowan"));
    Beats(3);
    const auto rectOf = [&](const char16_t* name)
    {
        PIG_Rectangle rect{};
        EXPECT_EQ(SGS_Menu::Menu_GetNodeScreenRect(Find(name), rect), 1) << Narrow(name);
        return rect;
    };
    USI_Node* field = Find(u"RoomChatEdit") ? Find(u"RoomChatEdit")->FindNodeByName(u"ClickArea") : nullptr;
    ASSERT_NE(field, nullptr);
    PIG_Rectangle edit{};
    ASSERT_EQ(SGS_Menu::Menu_GetNodeScreenRect(field, edit), 1);
    const PIG_Rectangle name = rectOf(u"WhisperButtonCA");
    const PIG_Rectangle text = rectOf(u"RoomChatEditText");
    EXPECT_EQ(name.left, edit.left);
    EXPECT_GT(name.right, name.left);
    EXPECT_GE(text.left, name.right) << "the typed text starts after the name";
    EXPECT_LE(text.right, edit.right + 1);

    auto* bar = USI_Node_Switch::DynamicCast(Find(u"WhisperNameSwitch"));
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->ActiveChild, 1);
    const PIG_Point at{(name.left + name.right) / 2, (name.top + name.bottom) / 2};
    Send(desk::SystemEvent::PointerMove, at);
    Beats(2);
    Send(desk::SystemEvent::ButtonDown, at);
    Send(desk::SystemEvent::ButtonUp, at);
    Beats(2);
    EXPECT_EQ(bar->ActiveChild, 0);

    // Both chat inputs start at their anchor, clear of the buttons left of them, with the typed text
    // 4 pixels inside the field.
    PIG_Rectangle rotate{};
    USI_Node* rotateButton = Find(u"RotateSceneButton");
    ASSERT_NE(rotateButton, nullptr);
    ASSERT_EQ(SGS_Menu::Menu_GetNodeScreenRect(rotateButton->FindNodeByName(u"ClickArea"), rotate), 1);
    for (const auto& [mode, input, shown] :
         {std::tuple{2, u"RoomChatEdit", u"RoomChatEditText"}, std::tuple{1, u"ChatEdit", u"ChatEditText"}})
    {
        m_Menu->Tarvo_SetViewMode(mode);
        Beats(3);
        USI_Node* node = Find(input);
        ASSERT_NE(node, nullptr);
        PIG_Rectangle area{};
        ASSERT_EQ(SGS_Menu::Menu_GetNodeScreenRect(node->FindNodeByName(u"ClickArea"), area), 1);
        EXPECT_GE(area.left, rotate.right) << Narrow(input);
        EXPECT_EQ(rectOf(shown).left - area.left, 4) << Narrow(input);
    }
}

// On both narrow windows, with the strip open and closed, the room's and the private chat's field lie
// clear of the buttons of the row under them and take the pointer: a click into the field gives it
// the keyboard and typed text reaches it; in the room, Save, Shout and Discuss take their own clicks.
TEST_F(TarvoOnScreen, TheChatFieldsLieClearOfTheNavRowAndTakeClicksAndTyping)
{
    ASSERT_NO_FATAL_FAILURE(ConnectPresence());
    m_Menu = m_Scene->CreateMember<SGS_Tarvo>(u"tarvomenu", nullptr, 0);
    ASSERT_NE(m_Menu, nullptr);
    m_Menu->Tarvo_Start();
    Beats(10);
    // Set-up: the room and a private chat as the views of the menu, as the root applet gives them.
    RecordingApplet room{SGS_MainMenuApplet::KIND_CHAT_SCENE, u"room"};
    RecordingApplet chat{SGS_MainMenuApplet::KIND_PRESENCE_CHAT, u"5"};
    room.m_HasLogLines = 1;
    const auto overlap = [](const PIG_Rectangle& a, const PIG_Rectangle& b)
    { return std::min(a.right, b.right) > std::max(a.left, b.left) && std::min(a.bottom, b.bottom) > std::max(a.top, b.top); };
    USI_Handler& handler = m_Menu->Menu_GetHandler();
    for (const PIG_Point canvas : {PIG_Point{800, 600}, PIG_Point{960, 600}})
        for (const int32_t strip : {0, 1})
            for (RecordingApplet* view : {&room, &chat})
            {
                const bool inRoom = view == &room;
                SCOPED_TRACE(std::to_string(canvas.x) + "x" + std::to_string(canvas.y) +
                             (strip ? ", strip open" : ", strip closed") + (inRoom ? ", room" : ", private chat"));
                SetScreen(canvas.x, canvas.y);
                m_Renderer->Renderer_UpdateScreenSize();
                m_Options->Options_SetShowMiniGallery(strip);
                m_Menu->Tarvo_SetCurrentApplet(view);
                Beats(3);
                USI_Node_Edit* edit = inRoom ? m_Menu->Tarvo_GetRoomChatEdit() : m_Menu->Tarvo_GetChatEdit();
                ASSERT_NE(edit, nullptr);
                edit->SetText(MOS_StringTemp(u""), 1);
                const PIG_Rectangle field = AreaRect(edit);
                auto* nav = USI_Node_Switch::DynamicCast(Find(u"NavSwitch"));
                ASSERT_NE(nav, nullptr);
                auto* row = USI_Node_Group::DynamicCast(nav->GetActiveChild());
                ASSERT_NE(row, nullptr);
                for (USI_Node* child : row->m_Children)
                    if (auto* button = USI_Node_Button::DynamicCast(child); button && button->GetClickArea())
                    {
                        PIG_Rectangle rect{};
                        ASSERT_EQ(SGS_Menu::Menu_GetNodeScreenRect(button->GetClickArea(), rect), 1);
                        EXPECT_FALSE(overlap(field, rect)) << Narrow(button->m_Name.Get());
                    }
                EXPECT_TRUE(field.left >= 0 && field.right <= canvas.x && field.bottom <= canvas.y);
                // The keyboard elsewhere first, so that only the click can give it to the field.
                handler.SetFocus(nullptr);
                ASSERT_NO_FATAL_FAILURE(Click(edit));
                EXPECT_EQ(handler.focusControl.Get(), edit);
                for (const char c : std::string("hi"))
                {
                    ASSERT_TRUE(PostWindowEvent(desk::SystemEvent::Text, 0, 0, 0, 0, std::string(1, c)));
                    Beats(1);
                }
                EXPECT_EQ(Narrow(edit->Text), "hi");
                if (!inRoom) continue;
                // Past the shout's and the discussion's throttles (1 and 10 s of the scene's clock).
                Beats(310);
                room.Take();
                for (const char16_t* name : {u"SaveRoomChatLogButton", u"RoomShoutButton"})
                    ASSERT_NO_FATAL_FAILURE(Click(Find(name)));
                edit->SetText(MOS_StringTemp(u"yo"), 1);
                ASSERT_NO_FATAL_FAILURE(Click(Find(u"RoomDiscussButton")));
                EXPECT_EQ(room.Take(),
                          (std::vector<std::string>{"SaveRoomChatLog", "ShoutMessage hi", "StartDiscussion yo"}));
            }
    m_Menu->Tarvo_SetCurrentApplet(nullptr);
}

namespace
{
// The interface controller's room requests as "scene room position".
class TarvoRoomRequests : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(TarvoRoomRequests, "TarvoRoomRequests", RTTI_Node)

public:
    void Watch(SGI_InterfaceController& ui)
    {
        EVS_Connect(ui.SceneRequestReceived, &ui, this, m_Handler, &TarvoRoomRequests::OnScene);
    }
    void OnScene(const EVS_RecordT<SGI_InterfaceController::Text, int32_t, MAT_Vector2*>& r)
    {
        m_Requests.push_back(Narrow(r.Arg<0>()) + " " + std::to_string(r.Arg<1>()) +
                             (r.Arg<2>() ? " at" : " -"));
    }
    ~TarvoRoomRequests() override { m_Handler.Handler_DisconnectAll(); }
    EVS_HandlerTemplate<TarvoRoomRequests> m_Handler;
    std::vector<std::string> m_Requests;
};
} // namespace

// Before any room is entered, the rooms strip shows the user's own room: a room without a picture
// shows the strip's house in its slot, the slots after it stay empty, and a click on the house asks
// for that room.
TEST_F(TarvoOnScreen, TheRoomsStripShowsARoomWithoutPictureAndItsClickAsksForIt)
{
    ASSERT_NO_FATAL_FAILURE(ConnectPresence());
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    SGD_User* own = presence->Presence_GetUser();
    ASSERT_NE(own, nullptr);
    own->m_UserId = 7;
    own->m_Name = ScreenMenuText(u"ann");
    presence->Presence_GetRoomList()->RoomList_UpdateRoom(1, 0, 7, ScreenMenuText(u"ann"),
                                                          ScreenMenuText(u"Meadow"), {}, {}, {}, 0, 0, {}, 0,
                                                          0, 0, 0, 0, 0, 0, {});
    TarvoRoomRequests requests;
    requests.Watch(StartInterface());
    m_Options->Options_SetShowMiniGallery(0);
    m_Menu = m_Scene->CreateMember<SGS_Tarvo>(u"tarvomenu", nullptr, 0);
    ASSERT_NE(m_Menu, nullptr);
    m_Menu->Tarvo_Start();
    m_Menu->Tarvo_SetViewMode(0);
    Beats(10);

    PIG_Bitmap32 house;
    ASSERT_EQ(PIG_LoadFileToBitmap(MOS_FileName(u"gui/default/skin/room_nopicture.tga"), house, 0,
                                   PIG_Picture::NO_PIXEL_LIMIT, 0),
              1);
    ASSERT_EQ(house.Bitmap_GetWidth(), 24);
    const PIG_Color::BGRA_U8 wall = house.Bitmap_At(12, 12);
    ASSERT_EQ(wall.a, 255);
    const std::array<int, 3> wallRgb{wall.r, wall.g, wall.b};

    ASSERT_NO_FATAL_FAILURE(Click(Find(u"RoomsMenuButton")));
    ASSERT_EQ(m_Menu->Tarvo_GetMiniGallery()->MiniGallery_GetType(), 4);
    Beats(10);
    USI_Node* first = Find(u"MiniGalleryListItem0");
    USI_Node* second = Find(u"MiniGalleryListItem1");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Narrow(USI_Node_ListBoxItem::DynamicCast(first)->Action), "room-1");
    {
        const PIG_Bitmap32 shot = Capture();
        const PIG_Point at = Centre(first);
        EXPECT_EQ(Rgb(shot, at.x, at.y), wallRgb) << at.x << "," << at.y;
        const PIG_Point empty = Centre(second);
        EXPECT_NE(Rgb(shot, empty.x, empty.y), wallRgb) << empty.x << "," << empty.y;
    }
    ASSERT_NO_FATAL_FAILURE(Click(first));
    EXPECT_EQ(requests.m_Requests, std::vector<std::string>{"tarvo-0 1 -"});
}

// The option menu opens above its button inside the canvas with its sub-menus closed; the pointer
// on "Log out" rests on that entry, and the language sub-menu opens beside the menu's entries.
TEST_F(TarvoOnScreen, TheOptionMenuOpensAboveItsButtonWithItsSubMenusClosed)
{
    ASSERT_NO_FATAL_FAILURE(ConnectPresence());
    m_Menu = m_Scene->CreateMember<SGS_Tarvo>(u"tarvomenu", nullptr, 0);
    ASSERT_NE(m_Menu, nullptr);
    m_Menu->Tarvo_Start();
    Beats(10);
    const auto rectOf = [](USI_Node* node)
    {
        PIG_Rectangle rect{};
        EXPECT_EQ(SGS_Menu::Menu_GetNodeScreenRect(node, rect), 1);
        return rect;
    };
    const auto inside = [&](const PIG_Rectangle& r)
    { return r.left >= 0 && r.top >= 0 && r.right <= ScreenWidth() && r.bottom <= ScreenHeight(); };
    // Each menu of the bar opens above its own button and inside the canvas.
    for (const auto& [name, buttonName] : {std::pair{u"NewsMenu", u"NewsMenuButton"},
                                           std::pair{u"RoomOptionsMenu", u"RoomOptionsMenuButton"},
                                           std::pair{u"StatusMenu", u"StatusMenuButton"},
                                           std::pair{u"OptionMenu", u"OptionMenuButton"}})
    {
        USI_Node* button = Find(buttonName);
        auto* menu = USI_Node_Menu::DynamicCast(Find(name));
        ASSERT_NE(button, nullptr) << Narrow(name);
        ASSERT_NE(menu, nullptr) << Narrow(name);
        ASSERT_NO_FATAL_FAILURE(Click(button));
        ASSERT_EQ(m_Menu->Tarvo_GetOpenMenu(), menu) << Narrow(name);
        Beats(10);
        const PIG_Rectangle under = rectOf(button->FindNodeByName(u"ClickArea"));
        const PIG_Rectangle frame = rectOf(menu->FindNodeByName(u"Background"));
        EXPECT_TRUE(inside(frame)) << Narrow(name) << " " << frame.left << "," << frame.top << " " << frame.right
                                   << "," << frame.bottom;
        EXPECT_LE(frame.bottom, under.top) << Narrow(name);
        EXPECT_TRUE(frame.left < under.right && frame.right > under.left) << Narrow(name);
        if (menu != Find(u"OptionMenu")) { ASSERT_NO_FATAL_FAILURE(Click(button)); }
    }

    auto* menu = USI_Node_Menu::DynamicCast(Find(u"OptionMenu"));
    ASSERT_EQ(m_Menu->Tarvo_GetOpenMenu(), menu);
    const PIG_Rectangle frame = rectOf(menu->FindNodeByName(u"Background"));
    for (const char16_t* name : {u"OptionLanguageMenu", u"OptionVolumeMenu", u"AdvancedOptionsMenu"})
        EXPECT_EQ(Shown(Find(name)), 0) << Narrow(name);
    USI_Node* logout = Find(u"LogoutItem");
    ASSERT_NE(logout, nullptr);
    ASSERT_NO_FATAL_FAILURE(Hover(logout, 3));
    USI_Handler* handler = m_Menu->Menu_GetWindow()->GetHandler();
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->activeControl.Get(), logout)
        << (handler->activeControl.Get() ? Narrow(handler->activeControl.Get()->m_Name.Get()) : "none");

    auto* languages = USI_Node_Menu::DynamicCast(Find(u"OptionLanguageMenu"));
    ASSERT_NE(languages, nullptr);
    USI_Node* languageItem = Find(u"LanguageMenuItem");
    ASSERT_NE(languageItem, nullptr);
    ASSERT_NO_FATAL_FAILURE(Hover(languageItem, 15));
    EXPECT_EQ(Shown(languages), 1);
    const PIG_Rectangle sub = rectOf(languages->FindNodeByName(u"Background"));
    EXPECT_TRUE(inside(sub)) << sub.left << "," << sub.top << " " << sub.right << "," << sub.bottom;
    EXPECT_TRUE(sub.left >= frame.right - 12 || sub.right <= frame.left + 12)
        << sub.left << "-" << sub.right << " beside " << frame.left << "-" << frame.right;
    EXPECT_EQ(Shown(Find(u"OptionVolumeMenu")), 0);
    EXPECT_EQ(Shown(menu), 1);
    USI_Node* german = Find(u"DE");
    ASSERT_NE(german, nullptr);
    ASSERT_NO_FATAL_FAILURE(Hover(german, 3));
    EXPECT_EQ(handler->activeControl.Get(), german)
        << (handler->activeControl.Get() ? Narrow(handler->activeControl.Get()->m_Name.Get()) : "none");
    EXPECT_EQ(Shown(languages), 1);
}

namespace
{
// The program's first window size.
class TarvoOnSmallScreen : public TarvoOnScreen
{
protected:
    int ScreenWidth() const override { return 960; }
    int ScreenHeight() const override { return 600; }
};

class TarvoLogoutRequests : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(TarvoLogoutRequests, "TarvoLogoutRequests", RTTI_Node)

public:
    TarvoLogoutRequests()
    {
        OS_GlobalEvents* global = OS_GlobalEvents::GetInstance();
        EVS_Connect(global->RequestLogout, global, this, m_Handler, &TarvoLogoutRequests::OnLogout);
    }
    ~TarvoLogoutRequests() override { m_Handler.Handler_DisconnectAll(); }
    void OnLogout(const EVS_RecordT<>&) { ++m_Count; }
    EVS_HandlerTemplate<TarvoLogoutRequests> m_Handler;
    int m_Count = 0;
};
} // namespace

// At the program's first window size, with the room's input area shown, every button of the menu bar
// takes a click on its middle (none lies under the statistics at the right edge), and "Log out" in
// the option menu asks for the log-out.
TEST_F(TarvoOnSmallScreen, EveryBarButtonTakesItsClickAndLogOutAsksForTheLogout)
{
    ASSERT_NO_FATAL_FAILURE(ConnectPresence());
    m_Menu = m_Scene->CreateMember<SGS_Tarvo>(u"tarvomenu", nullptr, 0);
    ASSERT_NE(m_Menu, nullptr);
    m_Menu->Tarvo_Start();
    m_Menu->Tarvo_SetViewMode(2);
    Beats(10);
    TarvoLogoutRequests logouts;
    for (const auto& [name, buttonName] :
         {std::pair{u"NewsMenu", u"NewsMenuButton"}, std::pair{u"FriendMenu", u"FriendMenuButton"},
          std::pair{u"ShopMenu", u"ShopMenuButton"}, std::pair{u"RoomOptionsMenu", u"RoomOptionsMenuButton"},
          std::pair{u"HelpMenu", u"HelpMenuButton"}, std::pair{u"StatusMenu", u"StatusMenuButton"},
          std::pair{u"OptionMenu", u"OptionMenuButton"}})
    {
        USI_Node* button = Find(buttonName);
        auto* menu = USI_Node_Menu::DynamicCast(Find(name));
        ASSERT_NE(button, nullptr) << Narrow(name);
        ASSERT_NE(menu, nullptr) << Narrow(name);
        ASSERT_NO_FATAL_FAILURE(Click(button));
        EXPECT_EQ(m_Menu->Tarvo_GetOpenMenu(), menu) << Narrow(name);
        Beats(15);
        if (menu != Find(u"OptionMenu")) { ASSERT_NO_FATAL_FAILURE(Click(button)); }
    }
    ASSERT_EQ(m_Menu->Tarvo_GetOpenMenu(), USI_Node_Menu::DynamicCast(Find(u"OptionMenu")));
    USI_Node* logout = Find(u"LogoutItem");
    ASSERT_NE(logout, nullptr);
    ASSERT_NO_FATAL_FAILURE(Click(logout));
    EXPECT_EQ(logouts.m_Count, 1);
    EXPECT_EQ(m_Menu->Tarvo_GetOpenMenu(), nullptr);
}

// With a large browser panel open in front of the main menu, opening a bar menu changes nothing else
// on the screen: the menu is drawn above the panel and takes the pointer there, while the main menu
// with its strip and chat field keeps its place behind the panel, open or closed (by its button or
// after its delay).
TEST_F(TarvoOnScreen, ABarMenuShowsAboveTheLargePanelAndLeavesTheMainMenuBehindIt)
{
    ASSERT_NO_FATAL_FAILURE(ConnectPresence());
    m_Menu = m_Scene->CreateMember<SGS_Tarvo>(u"tarvomenu", nullptr, 0);
    ASSERT_NE(m_Menu, nullptr);
    m_Menu->Tarvo_Start();
    m_Menu->Tarvo_SetViewMode(0); // the strip's buttons above the bar
    Beats(10);
    SGB_Factory* factory = m_Graph.SceneGraph_GetFactory();
    factory->Factory_RegisterClass<PanelProbe>();
    auto* panel = static_cast<PanelProbe*>(
        m_Scene->Scene_CreateMember(u"TST_LargePanel", u"panel", m_Scene->Scene_GetMemberNode()));
    ASSERT_NE(panel, nullptr);
    auto* layout = static_cast<DAB_String*>(factory->Node_Create(u"dab_string", u"usi", 2));
    layout->String_SetValue(MOS_StringTemp(SGS_Menu::Text("gui/label.usi")), 0);
    panel->Node_ChildAttach(layout);
    // Set-up: the panel opens in front, and the root applet tells the menu so. Its page is an opaque
    // picture over the whole width, from the top down to just above the bar.
    panel->Menu_Start({0, 0}, 0, 0, 1);
    panel->Menu_Show(0, 0, 0.0f);
    m_Menu->Tarvo_ShowBrowserControls(1);
    USI_Node* button = Find(u"FriendMenuButton");
    ASSERT_NE(button, nullptr);
    const int32_t pageBottom = AreaRect(button).top - 4;
    ASSERT_GT(pageBottom, ScreenHeight() / 2);
    auto* page = new USI_Node_Bitmap();
    page->SetName("page");
    page->FileName = MOS_FileName("gui\\default\\skin\\back_fill.tga");
    page->BitPerPixel = 1; // 32 bits
    page->m_Color = {0.1f, 0.1f, 0.1f, 1.0f}; // dark, unlike the menus' light frames
    page->m_Position = {float(ScreenWidth()) * 0.5f, float(pageBottom) * 0.5f, 0.0f};
    panel->Menu_GetWindow()->InsertChild(page, -1);
    page->CreateResources(1);
    const PIG_Point fill = page->Storage.GetPictureSize();
    ASSERT_GT(fill.x, 0);
    ASSERT_GT(fill.y, 0);
    page->m_Scale = {float(ScreenWidth()) / float(fill.x), float(pageBottom) / float(fill.y), 1.0f};
    Beats(30); // the panel grown to its size
    ASSERT_EQ(m_Scene->Scene_GetFrontMenuOfLayer(m_Menu), panel);
    PIG_Rectangle pageRect{};
    ASSERT_EQ(SGS_Menu::Menu_GetNodeScreenRect(page, pageRect), 1);
    ASSERT_LE(pageRect.top, 0);
    ASSERT_GE(pageRect.bottom, pageBottom);
    const PIG_Bitmap32 closed = Capture();
    const std::array<int, 3> pageColour = CaptureRgb(closed, 5, 5);
    EXPECT_TRUE(pageColour[0] < 40 && pageColour[1] < 40 && pageColour[2] < 40)
        << pageColour[0] << "," << pageColour[1] << "," << pageColour[2];
    const PIG_Rectangle rooms = AreaRect(Find(u"RoomsMenuButton"));
    EXPECT_EQ(CaptureRgb(closed, (rooms.left + rooms.right) / 2, (rooms.top + rooms.bottom) / 2), pageColour);

    auto* menu = USI_Node_Menu::DynamicCast(Find(u"FriendMenu"));
    ASSERT_NE(menu, nullptr);
    ASSERT_NO_FATAL_FAILURE(Click(button));
    ASSERT_EQ(m_Menu->Tarvo_GetOpenMenu(), menu);
    Beats(15);
    EXPECT_EQ(m_Scene->Scene_GetFrontMenuOfLayer(m_Menu), panel);
    const PIG_Bitmap32 open = Capture();
    PIG_Rectangle popup{};
    ASSERT_EQ(SGS_Menu::Menu_GetNodeScreenRect(menu->FindNodeByName(u"Background"), popup), 1);
    ASSERT_LT(popup.top, pageBottom - 40);
    // The strip's rooms button lies under the page, beside the popup.
    ASSERT_LT(rooms.bottom, pageBottom);
    ASSERT_TRUE(rooms.left >= popup.right + 10 || rooms.right <= popup.left - 10)
        << rooms.left << "-" << rooms.right << " beside " << popup.left << "-" << popup.right;
    // Over the page: the popup (with a few pixels of frame around it) shows, nothing else changes.
    constexpr int32_t kFrame = 6;
    int32_t inside = 0, shownInside = 0, changedOutside = 0;
    for (int32_t y = 0; y < pageBottom; ++y)
        for (int32_t x = 0; x < ScreenWidth(); ++x)
        {
            const bool changed = CaptureRgb(open, x, y) != CaptureRgb(closed, x, y);
            if (x >= popup.left && x < popup.right && y >= popup.top && y < popup.bottom)
            {
                ++inside;
                shownInside += changed ? 1 : 0;
            }
            else if (x < popup.left - kFrame || x >= popup.right + kFrame || y < popup.top - kFrame ||
                     y >= popup.bottom + kFrame)
                changedOutside += changed ? 1 : 0;
        }
    EXPECT_EQ(changedOutside, 0);
    EXPECT_GT(shownInside, inside / 2) << shownInside << " of " << inside;
    // The pointer over an entry above the page reaches the entry.
    USI_Node* entry = Find(u"FriendsItem");
    ASSERT_NE(entry, nullptr);
    ASSERT_LT(Centre(entry).y, pageBottom);
    ASSERT_NO_FATAL_FAILURE(Hover(entry, 3));
    USI_Handler* handler = m_Menu->Menu_GetWindow()->GetHandler();
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->activeControl.Get(), entry)
        << (handler->activeControl.Get() ? Narrow(handler->activeControl.Get()->m_Name.Get()) : "none");
    ASSERT_NO_FATAL_FAILURE(Click(button));
    EXPECT_EQ(m_Menu->Tarvo_GetOpenMenu(), nullptr);

    struct Case
    {
        const char* how;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"its button again", [&] { Click(button); }},
        {"after its delay", [&]
         {
             m_Menu->Tarvo_CloseMenu(1);
             for (int i = 0; i < 100 && m_Menu->Tarvo_GetOpenMenu(); ++i) Beats(1);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.how);
        ASSERT_NO_FATAL_FAILURE(Click(button));
        ASSERT_NE(m_Menu->Tarvo_GetOpenMenu(), nullptr);
        EXPECT_EQ(m_Scene->Scene_GetFrontMenuOfLayer(m_Menu), panel);
        c.close();
        EXPECT_EQ(m_Menu->Tarvo_GetOpenMenu(), nullptr);
        EXPECT_EQ(m_Scene->Scene_GetFrontMenuOfLayer(m_Menu), panel);
    }
}

// The user gallery over the room with the main menu, as the root applet opens it: at the scene's
// origin, the rooms strip open.
class UserGalleryOverTheMenu : public TarvoOnScreen
{
protected:
    void StartMenuWithStrip()
    {
        ASSERT_NO_FATAL_FAILURE(ConnectPresence());
        m_Menu = m_Scene->CreateMember<SGS_Tarvo>(u"tarvomenu", nullptr, 0);
        ASSERT_NE(m_Menu, nullptr);
        m_Menu->Tarvo_Start();
        m_Menu->Tarvo_SetViewMode(0);
        TST_GetSessionApplets().tarvoMenu = [this] { return m_Menu; };
        Beats(10);
        m_Options->Options_SetShowMiniGallery(0);
        ASSERT_NO_FATAL_FAILURE(Click(Find(u"RoomsMenuButton")));
        ASSERT_EQ(m_Options->Options_IsMiniGalleryShown(), 1);
        Beats(10);
    }
    void Resize(int width, int height)
    {
        SetScreen(width, height);
        m_Renderer->Renderer_UpdateScreenSize();
        Beats(10);
    }
    SGS_UserGallery* OpenGallery()
    {
        auto* gallery = m_Scene->CreateMember<SGS_UserGallery>(u"0", nullptr, 0);
        EXPECT_NE(gallery, nullptr);
        if (!gallery) return nullptr;
        gallery->UserGallery_Start(PIG_Point{0, 0});
        gallery->Gallery_ShowTab(SGS_UserGallery::TAB_ITEMS);
        EXPECT_EQ(gallery->UserGallery_Show(1, 0), 1);
        gallery->Menu_BringToFront(1, 0);
        Beats(30);
        return gallery;
    }
    static USI_Node* FindIn(SGS_Menu* menu, const char16_t* name)
    {
        USI_Node_Window* window = menu ? menu->Menu_GetWindow() : nullptr;
        return window ? window->FindNodeByName(name) : nullptr;
    }
    static PIG_Rectangle FrameRect(SGS_UserGallery* gallery)
    {
        PIG_Rectangle rect{};
        EXPECT_EQ(SGS_Menu::Menu_GetNodeScreenRect(FindIn(gallery, u"Frame"), rect), 1);
        return rect;
    }
    // Widens out by what the node's tree draws or takes clicks on, on the screen: its pictures and
    // texts, of a switch only the shown child's, of a window only while it shows.
    static void Drawn(USI_Node* node, PIG_Rectangle& out)
    {
        if (!node || (USI_Node_Window::DynamicCast(node) && !Shown(node))) return;
        PIG_Rectangle r{};
        if ((USI_Node_Bitmap::DynamicCast(node) || USI_Node_Text::DynamicCast(node)) &&
            SGS_Menu::Menu_GetNodeScreenRect(node, r))
            out = {std::min(out.left, r.left), std::min(out.top, r.top), std::max(out.right, r.right),
                   std::max(out.bottom, r.bottom)};
        if (auto* choice = USI_Node_Switch::DynamicCast(node)) return Drawn(choice->GetActiveChild(), out);
        if (auto* group = USI_Node_Group::DynamicCast(node))
            for (USI_Node* child : group->m_Children) Drawn(child, out);
    }
    static bool Overlap(const PIG_Rectangle& a, const PIG_Rectangle& b)
    {
        return std::min(a.right, b.right) > std::max(a.left, b.left) &&
               std::min(a.bottom, b.bottom) > std::max(a.top, b.top);
    }
    static void ExpectInsideTheWindow(const PIG_Rectangle& r, int width, int height)
    {
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height) << Text(r);
    }
    // The rectangle keeps clear of the open strip's row (its arrows, slots and scroll buttons), of the
    // main menu's rows of buttons and bar and of its top row.
    void ExpectClearOfTheMenu(const PIG_Rectangle& r)
    {
        static const char16_t* const kRows[] = {
            u"OutfitsMenuButton", u"AnimsMenuButton",        u"SmiliesMenuButton",      u"ItemsMenuButton",
            u"RoomsMenuButton",   u"ChatRadarButton",        u"MiniGalleryCloseButton", u"MeInfoButton",
            u"PhotoButton",       u"ToggleFullscreenButton", u"OpenBrowserButtonWindow", u"UserTabButton"};
        PIG_Rectangle stripRect{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        Drawn(Find(u"MiniGalleryPos"), stripRect);
        EXPECT_LT(stripRect.bottom - stripRect.top, 60) << Text(stripRect);
        EXPECT_FALSE(Overlap(r, stripRect)) << Text(r) << " strip " << Text(stripRect);
        PIG_Rectangle bar{};
        EXPECT_EQ(SGS_Menu::Menu_GetNodeScreenRect(Find(u"MenuBackBitmap0"), bar), 1);
        EXPECT_FALSE(Overlap(r, bar)) << Text(r) << " bar " << Text(bar);
        for (const char16_t* row : kRows)
        {
            USI_Node* button = Find(row);
            EXPECT_NE(button, nullptr) << Narrow(row);
            const PIG_Rectangle rect = button ? AreaRect(button) : PIG_Rectangle{};
            EXPECT_FALSE(Overlap(r, rect)) << Narrow(row) << " " << Text(rect) << " on " << Text(r);
        }
    }
    static std::string Text(const PIG_Rectangle& r)
    {
        return std::to_string(r.left) + "," + std::to_string(r.top) + " - " + std::to_string(r.right) + "," +
               std::to_string(r.bottom);
    }
    void TearDown() override
    {
        m_Scene->Scene_DeleteMembersOfClass<SGS_UserGallery>();
        Beats(1);
        TarvoOnScreen::TearDown();
    }
};

// At the window sizes of a 1280 x 800 and a 1024 x 768 screen (960 x 600 and 800 x 600) the
// gallery's frame lies inside the window, clear of the open rooms strip (its arrows and houses), of
// the main menu's rows of buttons and bar and of its top row; it opens in the same place each time
// and follows a change of the window's size.
TEST_F(UserGalleryOverTheMenu, TheFrameLiesInsideTheWindowClearOfTheStripAndTheMenusRows)
{
    ASSERT_NO_FATAL_FAILURE(StartMenuWithStrip());
    const auto check = [&](SGS_UserGallery* gallery, int width, int height)
    {
        const PIG_Rectangle frame = FrameRect(gallery);
        EXPECT_EQ(frame.right - frame.left, 440) << Text(frame);
        EXPECT_EQ(frame.bottom - frame.top, 384) << Text(frame);
        ExpectInsideTheWindow(frame, width, height);
        ExpectClearOfTheMenu(frame);
        return frame;
    };
    for (const auto& [width, height] : {std::pair{960, 600}, std::pair{800, 600}})
    {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        ASSERT_NO_FATAL_FAILURE(Resize(width, height));
        PIG_Rectangle first{};
        for (int opening = 0; opening < 2; ++opening)
        {
            SCOPED_TRACE("opening " + std::to_string(opening));
            SGS_UserGallery* gallery = OpenGallery();
            ASSERT_NE(gallery, nullptr);
            const PIG_Rectangle frame = check(gallery, width, height);
            if (opening == 0) first = frame;
            EXPECT_EQ(Text(frame), Text(first));
            m_Scene->Scene_DeleteMembersOfClass<SGS_UserGallery>();
            Beats(5);
        }
    }
    // Open at 960 x 600, the window made 800 x 600 and back.
    ASSERT_NO_FATAL_FAILURE(Resize(960, 600));
    SGS_UserGallery* gallery = OpenGallery();
    ASSERT_NE(gallery, nullptr);
    for (const auto& [width, height] : {std::pair{800, 600}, std::pair{960, 600}})
    {
        SCOPED_TRACE("resized to " + std::to_string(width) + " x " + std::to_string(height));
        ASSERT_NO_FATAL_FAILURE(Resize(width, height));
        const PIG_Rectangle frame = check(gallery, width, height);
        EXPECT_EQ((frame.left + frame.right) / 2, width / 2) << Text(frame);
    }
}

// The image editor as the root applet opens it (at the screen's corner) over the room with the main
// menu: its back lies inside the window at every size, on the small windows (600 px high, less than
// the back and the menu's rows) as well; where the room between the tab row and the open strip
// holds it, clear of the menu. It opens in the same place each time and follows a resize.
TEST_F(UserGalleryOverTheMenu, TheImageEditorLiesInsideTheWindowAndFollowsAResize)
{
    ASSERT_NO_FATAL_FAILURE(StartMenuWithStrip());
    const auto open = [&]() -> SGS_ImageEditor*
    {
        auto* editor = m_Scene->CreateMember<SGS_ImageEditor>(u"0", nullptr, 0);
        EXPECT_NE(editor, nullptr);
        if (!editor) return nullptr;
        editor->ImageEditor_Start(PIG_Point{0, 0});
        Beats(10);
        return editor;
    };
    const auto back = [&](SGS_ImageEditor* editor)
    {
        PIG_Rectangle rect{};
        EXPECT_EQ(SGS_Menu::Menu_GetNodeScreenRect(FindIn(editor, u"Back"), rect), 1);
        return rect;
    };
    const auto check = [&](SGS_ImageEditor* editor, int width, int height)
    {
        const PIG_Rectangle rect = back(editor);
        ExpectInsideTheWindow(rect, width, height);
        if (height >= 768) ExpectClearOfTheMenu(rect);
        return rect;
    };
    static const std::pair<int, int> kSizes[] = {{800, 600}, {960, 600}, {1024, 768}, {1280, 800}};
    for (const auto& [width, height] : kSizes)
    {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        ASSERT_NO_FATAL_FAILURE(Resize(width, height));
        std::string first;
        for (int opening = 0; opening < 2; ++opening)
        {
            SGS_ImageEditor* editor = open();
            ASSERT_NE(editor, nullptr);
            const std::string at = Text(check(editor, width, height));
            if (opening == 0) first = at;
            EXPECT_EQ(at, first) << "opening " << opening;
            m_Scene->Scene_DeleteMembersOfClass<SGS_ImageEditor>();
            Beats(5);
        }
    }
    ASSERT_NO_FATAL_FAILURE(Resize(1280, 800));
    SGS_ImageEditor* editor = open();
    ASSERT_NE(editor, nullptr);
    for (const auto& [width, height] : kSizes)
    {
        SCOPED_TRACE("resized to " + std::to_string(width) + " x " + std::to_string(height));
        ASSERT_NO_FATAL_FAILURE(Resize(width, height));
        check(editor, width, height);
    }
    m_Scene->Scene_DeleteMembersOfClass<SGS_ImageEditor>();
    Beats(5);
}

// The snapshot window over the room with the main menu, the rooms strip open: in the portrait format
// (the tallest frame) chosen with its check box, the frame and every button, check box and label
// below it lie inside the window in the room that the menu leaves free, clear of the strip's arrows
// and slots and of the menu's rows, at 1024 x 768 and 1280 x 800, and again after a resize.
TEST_F(UserGalleryOverTheMenu, TheSnapshotsTallestFrameAndItsControlsKeepClearOfTheStrip)
{
    ASSERT_NO_FATAL_FAILURE(StartMenuWithStrip());
    // Set-up: the options that keep the chosen format, as the application hands them out.
    TST_GetSceneHost().options = [this]() -> DAB_Node* { return m_Options; };
    auto* snapshot = m_Scene->CreateMember<SGS_SnapShot>(u"0", nullptr, 0);
    ASSERT_NE(snapshot, nullptr);
    snapshot->SnapShot_Start();
    snapshot->SnapShot_SetScene(m_Scene);
    ASSERT_EQ(snapshot->SnapShot_Open(1, 0), 1);
    Beats(30);
    // The portrait format's check box, clicked.
    PIG_Rectangle box{};
    ASSERT_EQ(SGS_Menu::Menu_GetNodeScreenRect(FindIn(snapshot, u"Format2Button")->FindNodeByName(u"ClickArea"), box),
              1);
    const PIG_Point at{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    Send(desk::SystemEvent::PointerMove, at);
    Send(desk::SystemEvent::ButtonDown, at);
    Send(desk::SystemEvent::ButtonUp, at);
    Beats(60);
    ASSERT_EQ(SGS_GetSnapshotFormat(), 2);
    for (const auto& [width, height] : {std::pair{1280, 800}, std::pair{1024, 768}, std::pair{1280, 800}})
    {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        ASSERT_NO_FATAL_FAILURE(Resize(width, height));
        Beats(30);
        PIG_Rectangle frame{};
        ASSERT_EQ(SGS_Menu::Menu_GetNodeScreenRect(FindIn(snapshot, u"SnapshotFrame"), frame), 1);
        PIG_Rectangle drawn = frame;
        Drawn(FindIn(snapshot, u"SnapshotControlsWindow"), drawn);
        EXPECT_GT(drawn.bottom, frame.bottom) << "the controls below the frame";
        ExpectInsideTheWindow(drawn, width, height);
        ExpectClearOfTheMenu(drawn);
    }
    m_Scene->Scene_DeleteMembersOfClass<SGS_SnapShot>();
    Beats(5);
    TST_GetSceneHost().options = nullptr;
}

// The pointer moved over the balance shows its tool tip, the two balances in words.
TEST_F(UserGalleryOverTheMenu, TheBalanceShowsItsToolTipUnderThePointer)
{
    SGI_InterfaceController& ui = StartInterface();
    struct Tips : RTTI_Node
    {
        void On(const EVS_RecordT<DAB_Node*, SGS_Menu::Text, PIG_Point>& r)
        {
            shown.push_back(Narrow(r.Arg<1>()));
        }
        std::vector<std::string> shown;
        EVS_HandlerTemplate<Tips> handler;
    } tips;
    EVS_Connect(ui.ShowToolTip, &ui, &tips, tips.handler, &Tips::On);
    ASSERT_NO_FATAL_FAILURE(StartMenuWithStrip());
    ASSERT_NO_FATAL_FAILURE(Resize(960, 600));
    SGD_User* own = SGP_PresenceController::GetInstance()->Presence_GetUser();
    own->m_CreditsQX = 100;
    own->m_CreditsQZ = 0;
    SGS_UserGallery* gallery = OpenGallery();
    ASSERT_NE(gallery, nullptr);
    USI_Node* balance = FindIn(gallery, u"CreditsTextButton");
    ASSERT_NE(balance, nullptr);
    PIG_Rectangle text{};
    ASSERT_EQ(SGS_Menu::Menu_GetNodeScreenRect(FindIn(gallery, u"CreditsText"), text), 1);
    // On the first digits of the numbers.
    const PIG_Point at{text.left + 4, (text.top + text.bottom) / 2};
    tips.shown.clear();
    Send(desk::SystemEvent::PointerMove, {at.x - 2, at.y});
    Send(desk::SystemEvent::PointerMove, at);
    for (int i = 0; i < 90 && tips.shown.empty(); ++i) Beats(1);
    EXPECT_EQ(tips.shown, (std::vector<std::string>{"100 credits, 0 points"}));
}
