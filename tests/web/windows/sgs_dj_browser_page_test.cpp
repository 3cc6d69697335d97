// A DJ room's battle with the DJ panel on the real browser: the room's session is logged in at the
// room test server; after ten seconds of room time the panel opens on the DJ page, served on
// loopback as an own page; the page gets the volumes and keys and the "dj_" messages the room server
// sends, its commands set the video region cut out of the real frames (relayed by the battle) and
// the DJ name, its look-up is fetched by the web requester from a search host (a loopback TLS
// server) and answered with the matches of its pattern, and leaving the room deletes the panel.
#include "windows/box_world.h"

#include "support/log_capture.h"
#include "support/narrow.h"
#include "support/net_test_servers.h"
#include "support/presence_view_stand_in.h"
#include "support/room_lines.h"
#include "support/room_test_server.h"
#include "support/scene_host_stand_ins.h"
#include "support/web_pages_stand_in.h"
#include "web/real_browser_environment.h"

#include "application/src/application_main/app_services.h"
#include "application/src/application_main/sgb_web_requester.h"
#include "applets/root/sgx_tarvo.h"
#include "base/os_string_conversion.h"
#include "chat/sgd_chat_scene_controller.h"
#include "data/dab_value.h"
#include "net/net_transport_client_ipw_txt.h"
#include "net/net_url.h"
#include "net/net_web_request_thread.h"
#include "port/kernel/kernel_files.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "protocol/anw_protocol_line.h"
#include "scene/sgs_dj_battle.h"
#include "scene/sgs_scene_services.h"
#include "ui/observers/sgi_interface_controller.h"
#include "support/ui_roles_stand_ins.h"
#include "web/net_web_browser_cef.h"
#include "web/sgs_dj_browser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
using DjPageText = SGS_DjBrowser::Text;

[[maybe_unused]] ::testing::Environment* const g_DjPageBrowser =
    ::testing::AddGlobalTestEnvironment(new TstRealBrowserEnvironment);

// What the page hands the client, and the pictures the panel cuts.
class DjPageSide : public RTTI_Node
{
public:
    void OnPageCall(const EVS_RecordT<const SGS_SceneWebView::Text*, const SGS_SceneWebView::Text*>& r)
    {
        if (r.Arg<0>() && r.Arg<1>()) m_Calls.emplace_back(NarrowView(*r.Arg<0>()), NarrowView(*r.Arg<1>()));
    }
    void OnVideo(const EVS_RecordT<SGS_DJBattle::Picture*>& r)
    {
        m_Video = *r.Arg<0>();
        ++m_Videos;
    }
    std::string Got(const std::string& name) const
    {
        for (auto it = m_Calls.rbegin(); it != m_Calls.rend(); ++it)
            if (it->first == name) return it->second;
        return "<none>";
    }
    std::vector<std::pair<std::string, std::string>> m_Calls;
    SGS_DjBrowser::Picture m_Video;
    int32_t m_Videos = 0;
    EVS_HandlerTemplate<DjPageSide> m_H[2];
};

// The lines the room session reported.
class DjRoomLines : public RTTI_Node, public RoomLines
{
public:
    void On(const EVS_RecordT<DjPageText, DjPageText>& r) { lines.push_back(NarrowView(r.Arg<1>())); }
    EVS_HandlerTemplate<DjRoomLines> m_H;
};

// What the interface controller asks of the root applet.
class DjPageRoot : public RTTI_Node
{
public:
    void OnShow(const EVS_RecordT<SGS_BrowserParams>& r)
    {
        const SGS_BrowserParams& p = r.Arg<0>();
        m_Events.push_back("show " + NarrowView(p.address).substr(0, m_Prefix.size()) + " " +
                           std::to_string(p.width) + "x" + std::to_string(p.height) + " kind " +
                           std::to_string(p.kind));
    }
    void OnDelete(const EVS_RecordT<SGS_BrowserParams>& r)
    {
        m_Events.push_back("delete kind " + std::to_string(r.Arg<0>().kind));
    }
    std::string m_Prefix;
    std::vector<std::string> m_Events;
    EVS_HandlerTemplate<DjPageRoot> m_H[2];
};

// The root applet's scene, which the applet base keeps to itself.
struct DjPageRootScene : SGX_Tarvo
{
    static auto Member() { return &DjPageRootScene::m_Scene; }
};

// A red page whose green box at (10, 20) of 64 x 48 is the video; a pixel in the corner changes
// every frame as a playing video would, so frames keep coming. Its bridge hands back what the
// client sends. The commands go out as soon as the client's bridge is there; the look-up asks a
// search host (its port put in for PORT).
constexpr const char* kDjPage = R"(<!doctype html><html><body style="margin:0;background:#ff0000">
<div style="position:absolute;left:10px;top:20px;width:64px;height:48px;background:#00ff00"></div>
<div id="tick" style="position:absolute;left:0;top:0;width:1px;height:1px"></div>
<script>
var ticks = 0;
function tick() { document.getElementById('tick').style.background = ++ticks % 2 ? '#000' : '#fff';
                  requestAnimationFrame(tick); }
requestAnimationFrame(tick);
window.qxBridge = {c2w: function (n, d) { qxClient.w2c('got:' + n, d); },
                   c2wAPI: function (a, b, c, d) { qxClient.w2c('api:' + a + ',' + b + ',' + c, d); }};
function go() {
  if (typeof qxClient === 'undefined') { setTimeout(go, 10); return; }
  qxClient.w2c('dj.view.region', JSON.stringify({video: {left: 10, top: 20, width: 64, height: 48}}));
  qxClient.w2c('dj.state', JSON.stringify({dj: {name: 'Ann'}}));
  qxClient.w2c('p2c_scrape', JSON.stringify({handle: 'h1', url: 'https://other.example:PORT/list?q=ann',
                                            regex: '<b>(\\w+)</b>'}));
}
go();
</script></body></html>)";

class DjPageWorld : public BoxWorld
{
protected:
    DjPageWorld() : m_Presence(NET_TransportFactory{}) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BoxWorld::SetUp());
        m_Presence.Marshaler_SetSessionKey(DjPageText(u"P-5ECRET"));
        m_OwnUser.Node_SetName(u"user");
        m_OwnUser.m_Name = DjPageText(u"anna");
        m_Presence.Node_ChildAttach(&m_OwnUser);
        m_Presence.Presence_SetAutoLoginSalt(DjPageText(u"0123456789ABCDEF"));
        NET_URL_SetOwnDomain(MOS_StringTemp(u"127.0.0.1"));
        TST_GetUiHost().interfaceController = [this] { return &m_Ui; };
        // The web requester on its own settings root; the search host "other.example" of its host list
        // is the loopback TLS server, trusted and found through the requester's HTTP settings.
        ASSERT_TRUE(m_Certs.ok()) << "the openssl tool could not make the test certificates";
        m_Search = std::make_unique<nettest::LoopbackTlsServer>(m_Certs.path("other.pem"), m_Certs.path("other.key"));
        ASSERT_TRUE(m_Search->ok());
        m_Search->setReplyBody("<ul><li><b>Ann</b></li><li><b>Bob</b></li></ul>");
        auto* connection = new DAB_Node();
        connection->Node_SetName(u"connection");
        m_WebRoot.Node_ChildAttach(connection);
        auto* hosts = new DAB_String();
        hosts->Node_SetName(u"djsearchhosts");
        hosts->Value_SetCount(1);
        hosts->String_SetValue(u"other.example", 0);
        connection->Node_ChildAttach(hosts);
        APP_GetServices().webRequestSettings = {
            "TrustedCAFile=" + m_Certs.path("ca.pem"),
            "ResolveHost=other.example:" + std::to_string(m_Search->port()) + ":127.0.0.1"};
        NET_WebRequestThread::WebRequestThread_SetPassMs(1);
        m_Requester = new SGB_WebRequester();
        m_WebRoot.Node_ChildAttach(m_Requester);
        m_Requester->WebRequester_Start();
        TST_GetUiWeb().requestDJSearch = [this](uint64_t id, const DjPageText& url, const DjPageText& query)
        { m_Requester->WebRequester_RequestDJSearch(id, url, query); };
        TST_GetUiWeb().djSearchReceived = [this](RTTI_Node*& sender) -> EVS_EventT<uint64_t, DjPageText, DjPageText>*
        {
            sender = m_Requester;
            return &m_Requester->DJSearchReceived;
        };
        m_Options = m_Factory.Node_Create(u"dab_node", u"options", 1);
        auto* volume = static_cast<DAB_F32*>(m_Factory.Node_Create(u"dab_f32", u"volume", 1));
        volume->Value_SetCount(3);
        m_Options->Node_ChildAttach(volume);
        volume->F32_SetValue(0.5, 0); // master
        volume->F32_SetValue(1.0, 1); // effects
        volume->F32_SetValue(0.8, 2); // music
        SGS_SceneServices& services = SGS_GetSceneServices();
        TST_GetSceneHost().options = [this] { return m_Options; };
        services.optionsSender = &m_OptionsSender;
        services.soundVolumeSet = &m_VolumeSet;
        TST_GetPresenceView().presenceSessionKey = [this] { return m_Presence.Presence_GetSessionKey(); };
        TST_GetPresenceView().autoLoginString = [this](int32_t first)
        { return m_Presence.Presence_GetAutoLoginString(first); };
        m_Pages.djRoomAddress = [this]
        { return OS_ToString(port::kernel::Utf8ToUtf16(m_Server.url("/dj/room2/"))); };
        m_Pages.djAutoShowOwner = [] { return 669312; };
        m_Ui.InterfaceController_PublishToSceneLayer(1);
        EVS_Connect(m_Ui.ShowWebBrowser, &m_Ui, &m_Root, m_Root.m_H[0], &DjPageRoot::OnShow);
        EVS_Connect(m_Ui.DeleteWebBrowser, &m_Ui, &m_Root, m_Root.m_H[1], &DjPageRoot::OnDelete);
        // The root applet on the root scene makes and deletes the browser windows, the DJ window from
        // the program's template; its handlers take the interface controller's requests as its
        // session connects them after the login.
        const std::filesystem::path templates =
            std::filesystem::temp_directory_path() / ("tarvo_djpage_" + std::to_string(::getpid()) + ".des");
        std::ofstream(templates, std::ios::binary)
            << SceneTestRecord(0, "sgs_djbrowser", "djbrowser",
                               SceneTestRecord(0, "dab_string", "usi", "d0 = \"gui/djbrowser.usi\"\n"));
        ASSERT_EQ(m_DataBase.DataBase_Load(MOS_StringT<24, 1>(templates.u16string().c_str()), 1,
                                           m_DataBase.DataBase_GetRoot()->FindNode<DAB_Node>(u"scene.template"), 0),
                  1);
        std::filesystem::remove(templates);
        m_Tarvo = new SGX_Tarvo();
        (m_Tarvo->*DjPageRootScene::Member()).Reference_Assign(m_Scene);
        EVS_Connect(m_Ui.ShowWebBrowser, &m_Ui, m_Tarvo, m_TarvoH[0], &SGX_Tarvo::OnShowWebBrowserImplementation);
        EVS_Connect(m_Ui.DeleteWebBrowser, &m_Ui, m_Tarvo, m_TarvoH[1], &SGX_Tarvo::OnDeleteWebBrowserImplementation);
        // The DJ room: its own scene and clock; its session logged in at the room test server, which
        // gives the session key.
        m_World.addUser({5, "anna", "avatar-f", 0, 0, 1, 10, ""});
        worldtest::Room world;
        world.id = 4711;
        world.name = "Stage";
        world.owner = 6;
        m_World.addRoom(world);
        m_RoomServer = std::make_unique<roomtest::RoomTestServer>(std::string(ANW_GetDefaultMessageKey()), m_World, 4711);
        m_RoomServer->setClock(1700000000000);
        m_RoomScene = MakeScene(4, u"djroom");
        ASSERT_NE(m_RoomScene, nullptr);
        m_Room = static_cast<SGD_ChatSceneController*>(
            m_Factory.Node_Create(u"SGD_ChatSceneController", u"room", 0));
        ASSERT_NE(m_Room, nullptr);
        auto* id = static_cast<DAB_S32*>(m_Factory.Node_Create(u"dab_s32", u"sceneid", 1));
        id->S32_SetValue(4711, 0);
        m_Room->Node_ChildAttach(id);
        m_Room->Marshaler_SetTransportFactory(&NET_Transport_Client_IPW_Txt::Transport_Create);
        EVS_Connect(m_Room->GenericNETCallBack, m_Room, &m_RoomLines, m_RoomLines.m_H, &DjRoomLines::On);
        m_Room->ChatSceneController_Start();
        ASSERT_NO_FATAL_FAILURE(RoomLinesEnter(
            m_Room, m_RoomLines, OS_ToString(port::kernel::Utf8ToUtf16(m_RoomServer->address())),
            OS_ToString(port::kernel::Utf8ToUtf16(m_World.issueToken(4711, 5))),
            [this](auto done)
            {
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (std::chrono::steady_clock::now() < end)
                {
                    m_Room->Heartbeat(25.0f);
                    if (done()) return true;
                }
                return false;
            }));
        m_RoomScene->Scene_SetRoomController(m_Room);
    }
    void TearDown() override
    {
        // The room goes first, as when it is left: its battle asks for the panel's deletion.
        if (m_RoomScene)
        {
            m_Made.erase(std::remove(m_Made.begin(), m_Made.end(), m_RoomScene), m_Made.end());
            DeleteNode(m_RoomScene);
        }
        m_TarvoH[0].Handler_DisconnectAll();
        m_TarvoH[1].Handler_DisconnectAll();
        delete m_Tarvo;
        for (SGS_Scene* scene : m_Made) DeleteNode(scene);
        m_Made.clear();
        m_Factory.Factory_GarbageCollect();
        if (m_Room)
        {
            m_Room->ChatSceneController_Stop();
            m_RoomLines.m_H.Handler_DisconnectAll();
            DeleteNode(m_Room);
        }
        m_RoomServer.reset();
        m_Ui.InterfaceController_PublishToSceneLayer(0);
        m_Presence.Node_ChildDetach(&m_OwnUser);
        TST_ClearUiStandIns();
        if (m_Requester)
        {
            m_Requester->WebRequester_Stop();
            m_WebRoot.Node_ChildDetach(m_Requester);
            delete m_Requester;
        }
        while (m_WebRoot.Node_GetNumOfChildren() > 0)
        {
            DAB_Node* connection = m_WebRoot.Node_GetChildAt(0);
            DAB_Node* hosts = connection->Node_GetChildAt(0);
            connection->Node_ChildDetach(hosts);
            delete hosts;
            m_WebRoot.Node_ChildDetach(connection);
            delete connection;
        }
        APP_GetServices().webRequestSettings.clear();
        NET_WebRequestThread::WebRequestThread_SetPassMs(0);
        NET_URL_SetOwnDomain(MOS_StringTemp(u""));
        if (m_Options) DeleteNode(m_Options);
        BoxWorld::TearDown();
    }
    // The DJ window the root applet made in its scene.
    SGS_DjBrowser* DjPanel() { return m_Scene->FindMember<SGS_DjBrowser>(u"1"); }
    // One beat of the root scene, of the requester and of the room.
    void Beats()
    {
        Step(1.0f / 30.0f);
        m_Requester->RTTI_HeartBeatHandler(0, 0, 10, 0.0f, 0.0f);
        Beat(m_RoomScene, ++m_RoomBeat);
        m_Room->Heartbeat(25.0f);
    }
    // Browser work and a beat a round, until the condition holds.
    template <class Pred> bool Until(Pred pred)
    {
        return TstRealBrowserWorkUntil(pred, [this] { Beats(); });
    }

    SGI_InterfaceController m_Ui;
    RTTI_Node m_OptionsSender;
    EVS_EventT<int32_t, float> m_VolumeSet;
    DAB_Node* m_Options = nullptr;
    TST_WebPages m_Pages;
    nettest::TestCertificates m_Certs;
    std::unique_ptr<nettest::LoopbackTlsServer> m_Search;
    DAB_Node m_WebRoot;
    SGB_WebRequester* m_Requester = nullptr;
    nettest::LoopbackHttpServer m_Server;
    SGD_User m_OwnUser;
    SGP_PresenceController m_Presence;
    DjPageRoot m_Root;
    SGX_Tarvo* m_Tarvo = nullptr;
    EVS_HandlerTemplate<SGX_Tarvo> m_TarvoH[2];
    SGS_Scene* m_RoomScene = nullptr;
    uint32_t m_RoomBeat = 0;
    SGD_ChatSceneController* m_Room = nullptr;
    worldtest::World m_World;
    std::unique_ptr<roomtest::RoomTestServer> m_RoomServer;
    DjRoomLines m_RoomLines;
};
} // namespace

TEST_F(DjPageWorld, ADjRoomOpensTheRealDjPageWhichGetsItsKeysCutsItsVideoAndFindsMatches)
{
    std::string page = kDjPage;
    const std::string port = std::to_string(m_Search->port());
    page.replace(page.find("PORT"), 4, port);
    m_Server.serveFile("/dj/room2/4711", page);
    m_Root.m_Prefix = m_Server.url("/dj/room2/4711?lu=anna&lt=");
    LogCapture log;
    DjPageSide side;
    auto* battle = m_RoomScene->CreateMember<SGS_DJBattle>(u"0", nullptr, 0);
    ASSERT_NE(battle, nullptr);
    battle->DJBattle_Start(m_Scene);
    EVS_Connect(battle->VideoUpdated, battle, &side, side.m_H[1], &DjPageSide::OnVideo);

    // Nothing before ten seconds of room time; then the panel on the room's page.
    while (m_RoomScene->Scene_GetTime() < 10.0f) Beats();
    EXPECT_EQ(DjPanel(), nullptr);
    while (m_RoomScene->Scene_GetTime() < 11.05f) Beats();
    EXPECT_EQ(m_Root.m_Events, (std::vector<std::string>{"show " + m_Root.m_Prefix + " 500x404 kind 2"}));
    SGS_DjBrowser* panel = DjPanel();
    ASSERT_NE(panel, nullptr);
    NET_WebBrowserCef* browser = panel->WebBrowser_GetBrowser();
    ASSERT_NE(browser, nullptr);
    EVS_Connect(browser->CallbackWebToClient, browser, &side, side.m_H[0], &DjPageSide::OnPageCall);

    // The page's commands: the DJ name and the video region.
    ASSERT_TRUE(Until([&] { return NarrowView(battle->DJBattle_GetDJName()) == "Ann"; }));

    // The real frames give cuts of 64 x 48; once the page has painted, its green box and nothing of
    // the red around it.
    // Slid in, as by the user's button.
    m_Ui.ShowDjBrowser.Event_Fire();
    ASSERT_TRUE(Until([&] { return side.m_Videos > 0; }));
    ASSERT_EQ(side.m_Video.Bitmap_GetSize().x, 64);
    ASSERT_EQ(side.m_Video.Bitmap_GetSize().y, 48);
    const auto green = [&](int32_t x, int32_t y)
    {
        const uint32_t v = side.m_Video.Bitmap_GetRow(y)[x];
        return (v >> 16 & 0xFF) < 16 && (v >> 8 & 0xFF) > 239 && (v & 0xFF) < 16;
    };
    ASSERT_TRUE(Until([&] { return green(32, 24); }));
    ASSERT_EQ(side.m_Video.Bitmap_GetSize().x, 64);
    ASSERT_EQ(side.m_Video.Bitmap_GetSize().y, 48);
    // The frames come a few units off and blend at the box's edges: inside, green; nowhere the red
    // around the box.
    int32_t inside = 0, reddish = 0;
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x)
        {
            const uint32_t v = side.m_Video.Bitmap_GetRow(y)[x];
            if (x >= 2 && x < 62 && y >= 2 && y < 46) inside += green(x, y) ? 1 : 0;
            reddish += (v >> 16 & 0xFF) >= (v >> 8 & 0xFF) ? 1 : 0;
        }
    EXPECT_EQ(inside, 60 * 44);
    EXPECT_EQ(reddish, 0);

    // The look-up, fetched by the requester from the search host.
    ASSERT_TRUE(Until([&] { return !m_Search->requests().empty(); }));
    EXPECT_EQ(m_Search->requests()[0].method + " " + m_Search->requests()[0].target, "GET /list?q=ann");

    // Within a second of scene time the page has the volumes and the keys, the room's copied by the
    // battle; and the room's "dj_" messages.
    ASSERT_TRUE(Until([&] { return side.Got("got:c2wAuth") != "<none>"; }));
    EXPECT_EQ(side.Got("got:audio.volume"), "{\"music\":40,\"effects\":50}");
    ASSERT_TRUE(Until([&] { return side.Got("got:c2wAuth").find("sskey") != std::string::npos; }));
    EXPECT_EQ(side.Got("got:c2wAuth"),
              "{\"sessionID\":\"P-5ECRET\",\"pskey\":\"P-5ECRET\",\"sskey\":\"roomkey1\"}");
    // The room server's message comes as an api line without the event flag.
    ASSERT_TRUE(m_RoomServer->pushApi(9, "dj_state", {{"round", 2}}, ""));
    ASSERT_TRUE(Until([&] { return side.Got("api:4711,9,dj_state") != "<none>"; }));
    EXPECT_EQ(side.Got("api:4711,9,dj_state"), "{\"round\":2}");

    // The fetched page's matches go back to the page, group 0 left out.
    ASSERT_TRUE(Until([&] { return side.Got("got:c2p_scrape") != "<none>"; }));
    EXPECT_EQ(side.Got("got:c2p_scrape"), "{\"handle\":\"h1\",\"url\":\"https://other.example:" + port +
                                              "/list\",\"matches\":[[\"Ann\"],[\"Bob\"]],\"error\":\"\"}");
    EXPECT_FALSE(log.Has("page command refused"));
    EXPECT_FALSE(log.Has("5ECRET"));
    EXPECT_FALSE(log.Has("roomkey1"));

    // Leaving the room deletes the panel and its browser.
    DeleteLater(battle);
    EXPECT_EQ(m_Root.m_Events.back(), "delete kind 2");
    m_Factory.Factory_GarbageCollect();
    EXPECT_EQ(DjPanel(), nullptr);
    EXPECT_TRUE(TstRealBrowserWorkUntil([] { return NET_WebBrowserCef_OpenBrowserCount == 0; },
                                        [this]
                                        {
                                            m_Factory.Factory_GarbageCollect();
                                            Beats();
                                        }));
}
