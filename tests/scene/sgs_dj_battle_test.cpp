// The DJ battle of a DJ room with the real interface controller, presence controller, room session
// node and a DJ panel in the root applet's scene, as traces with the room scene's clock: when the
// panel is asked for and whether it slides in, the address, the key copies, the "dj_" messages,
// the low-bandwidth road and the panel's removal.
#include "scene/sgs_dj_battle.h"

#include "chat/sgd_chat_scene_controller.h"
#include "data/dab_value.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "scene_world.h"
#include "support/presence_view_stand_in.h"
#include "support/scene_host_stand_ins.h"
#include "support/tutorial_reports_log.h"
#include "support/web_pages_stand_in.h"
#include "ui/observers/sgi_interface_controller.h"
#include "web/sgs_dj_browser.h"

#include <string>
#include <vector>

namespace
{
using DjText = MOS_StringT<24, 1>;

// The DJ panel with its tunnelled calls and placement recorded.
class TST_DjBrowser : public SGS_DjBrowser
{
    // The panel is created by its class name, so this name must match the one used in OnShow, and
    // SetUp has to register the class with the factory first.
    RTTI_DECLARE_CLASS_INLINE(TST_DjBrowser, "TST_DjBrowser", SGS_DjBrowser)

public:
    void DJPanel_TunnelApiCall(int64_t sceneId, uint64_t id, const Text& name, const Text& body) override
    {
        // The name's full length is written before its first 20 characters, so a name of 64 units
        // can be checked without a long trace line.
        m_Log->push_back("tunnel " + std::to_string(sceneId) + " " + std::to_string(id) + " " +
                         std::to_string(name.StringMemory_GetLength()) + ":" + Narrow(name).substr(0, 20) + " " +
                         Narrow(body));
    }
    void DJPanel_PlaceAndShow(const MAT_Vector2& at) override
    {
        m_Log->push_back("place " + std::to_string(int32_t(at.x)) + "," + std::to_string(int32_t(at.y)));
    }
    std::vector<std::string>* m_Log = nullptr;
};

// The root applet's side of the interface controller.
class DjInterfaceSide : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(DjInterfaceSide, "DjInterfaceSide", RTTI_Node)

public:
    // Each connection has its own handler object in m_H. All five write to one list, so a trace
    // also shows the order across different events.
    void Watch(SGI_InterfaceController& ui)
    {
        EVS_Connect(ui.ShowWebBrowser, &ui, this, m_H[0], &DjInterfaceSide::OnShow);
        EVS_Connect(ui.DeleteWebBrowser, &ui, this, m_H[1], &DjInterfaceSide::OnDelete);
        EVS_Connect(ui.ShowDjBrowser, &ui, this, m_H[2], &DjInterfaceSide::OnSlideIn);
        EVS_Connect(ui.HideDjBrowser, &ui, this, m_H[3], &DjInterfaceSide::OnSlideOut);
        EVS_Connect(ui.ShowHideDjBrowserButton, &ui, this, m_H[4], &DjInterfaceSide::OnButton);
    }
    static std::string Params(const SGS_BrowserParams& p)
    {
        return std::to_string(p.width) + "x" + std::to_string(p.height) + " kind " + std::to_string(p.kind) +
               " placement " + std::to_string(p.placement) + " at " + std::to_string(p.positionX) + "," +
               std::to_string(p.positionY) + " window " + std::to_string(p.window);
    }
    void OnShow(const EVS_RecordT<SGS_BrowserParams>& r)
    {
        m_Address = Narrow(r.Arg<0>().address);
        // The room scene's time is cut to whole seconds, so a request at any moment of the
        // eleventh second reads t10.
        m_Events.push_back("show " + Params(r.Arg<0>()) + " t" + std::to_string(int32_t(m_Clock->Scene_GetTime())));
        // Plays the root applet's part and makes the panel while the request is still being
        // handled, at most once. With m_MakePanel off the request stays unanswered, which lets a
        // test see the battle ask again.
        if (m_MakePanel && m_PanelScene && !m_Panel)
        {
            m_Panel = static_cast<TST_DjBrowser*>(
                m_PanelScene->Scene_CreateMember(u"TST_DjBrowser", u"1", m_PanelScene->Scene_GetMemberNode()));
            // Has to be set before the battle uses the panel, as the recording methods write
            // through this pointer unchecked. The place call comes right after this event.
            m_Panel->m_Log = &m_Events;
        }
    }
    void OnDelete(const EVS_RecordT<SGS_BrowserParams>& r)
    {
        m_Events.push_back("delete '" + Narrow(r.Arg<0>().address) + "' " + Params(r.Arg<0>()));
    }
    void OnSlideIn(const EVS_RecordT<>&) { m_Events.push_back("slide in"); }
    void OnSlideOut(const EVS_RecordT<>&) { m_Events.push_back("slide out"); }
    void OnButton(const EVS_RecordT<int32_t>& r) { m_Events.push_back("button " + std::to_string(r.Arg<0>())); }

    SGS_Scene* m_PanelScene = nullptr;
    SGS_Scene* m_Clock = nullptr;
    bool m_MakePanel = true;
    TST_DjBrowser* m_Panel = nullptr;
    std::string m_Address;
    std::vector<std::string> m_Events;
    EVS_HandlerTemplate<DjInterfaceSide> m_H[5];
};

class DjBattleWorld : public SceneWorld
{
protected:
    DjBattleWorld() : m_Presence(NET_TransportFactory{}) {}

    void SetUp() override
    {
        SceneWorld::SetUp();
        m_Factory.Factory_RegisterClass<TST_DjBrowser>();
        // The presence key starts with P and the room key, set further down, with R, so the
        // address shows which of them went into which parameter.
        m_Presence.Marshaler_SetSessionKey(DjText(u"P-5ECRET"));
        m_OwnUser.Node_SetName(u"user");
        m_OwnUser.m_Name = DjText(u"anna");
        m_Presence.Node_ChildAttach(&m_OwnUser);
        m_Presence.Presence_SetAutoLoginSalt(DjText(u"0123456789ABCDEF"));
        m_Options = m_Factory.Node_Create(u"dab_node", u"options", 1);
        m_Pages.djRoomAddress = [] { return DjText(u"https://en.tarvo.example.org/dj/room2/"); };
        // The owner whose room slides the panel in. Only the test that gives its room this ownerid
        // gets that; the other rooms have no owner entry.
        m_Pages.djAutoShowOwner = [] { return 669312; };
        TST_GetPresenceView().presenceSessionKey = [this] { return m_Presence.Presence_GetSessionKey(); };
        TST_GetPresenceView().autoLoginString = [this](int32_t first)
        { return m_Presence.Presence_GetAutoLoginString(first); };
        TST_GetSceneHost().options = [this] { return m_Options; };
        m_Ui.InterfaceController_PublishToSceneLayer(1);
        m_Side.Watch(m_Ui);
        // Two scenes take part: the panel lives in the root scene, while the battle is a member of
        // the room scene and runs by its clock.
        m_PanelScene = MakeScene(0, u"root");
        m_Scene = MakeScene(4, u"room");
        ASSERT_NE(m_Scene, nullptr);
        m_Side.m_PanelScene = m_PanelScene;
        m_Side.m_Clock = m_Scene;
        m_Room = static_cast<SGD_ChatSceneController*>(m_Factory.Node_Create(u"SGD_ChatSceneController", u"room", 0));
        ASSERT_NE(m_Room, nullptr);
        AddS32(m_Room, u"sceneid", 4711);
        m_Room->Marshaler_SetSessionKey(DjText(u"R-5ECRET"));
        m_Scene->Scene_SetRoomController(m_Room);
    }
    void TearDown() override
    {
        // The scenes go before the room controller and the options, because the battle in the room
        // scene uses both. The own user is a member of the fixture and is detached from the
        // presence controller, not deleted.
        for (SGS_Scene* scene : m_Made) DeleteNode(scene);
        m_Made.clear();
        m_Factory.Factory_GarbageCollect();
        if (m_Room) DeleteNode(m_Room);
        if (m_Options) DeleteNode(m_Options);
        m_Ui.InterfaceController_PublishToSceneLayer(0);
        m_Presence.Node_ChildDetach(&m_OwnUser);
        SceneWorld::TearDown();
    }
    void AddS32(DAB_Node* parent, const char16_t* name, int32_t value)
    {
        auto* node = static_cast<DAB_S32*>(m_Factory.Node_Create(u"dab_s32", name, 1));
        node->S32_SetValue(value, 0);
        parent->Node_ChildAttach(node);
    }
    SGS_DJBattle* Start()
    {
        // The battle may be null here; it is returned as it is so that the caller's ASSERT reports
        // it.
        m_Battle = m_Scene->CreateMember<SGS_DJBattle>(u"0", nullptr, 0);
        if (m_Battle) m_Battle->DJBattle_Start(m_PanelScene);
        return m_Battle;
    }
    // Stops at the first beat that reaches the given time, and does nothing if that has passed.
    // m_Beat carries on between calls, so no beat number comes twice. Targets such as 11.05 lie
    // just past a full second.
    void RunUntil(float seconds)
    {
        while (m_Scene->Scene_GetTime() < seconds) Beat(m_Scene, ++m_Beat);
    }
    void Message(uint64_t id, const std::u16string& name, const char16_t* body)
    {
        // Built with an explicit length, so names of any size arrive whole. The room's event is
        // fired directly and no connection is needed.
        const DjText apiName(MOS_StringTemp(name.data(), int32_t(name.size())));
        const DjText apiBody(body);
        m_Room->ApiMessageReceived.Event_Fire(id, &apiName, &apiBody);
    }
    // Hands over the events and leaves the list empty, so each check covers only what happened
    // since the one before.
    std::vector<std::string> Take() { return std::exchange(m_Side.m_Events, {}); }

    SGD_User m_OwnUser;
    SGP_PresenceController m_Presence;
    SGI_InterfaceController m_Ui;
    DjInterfaceSide m_Side;
    // Writes into m_Side's list, so tutorial reports appear in order among the interface events.
    // It is declared after m_Side because it holds that list's address.
    TST_TutorialReportsLog m_Tutorial{&m_Side.m_Events};
    DAB_Node* m_Options = nullptr;
    TST_WebPages m_Pages;
    SGS_Scene* m_PanelScene = nullptr;
    SGS_Scene* m_Scene = nullptr;
    SGD_ChatSceneController* m_Room = nullptr;
    SGS_DJBattle* m_Battle = nullptr;
    uint32_t m_Beat = 0;
};
} // namespace

TEST_F(DjBattleWorld, AnotherRoomOpensThePanelSlidOutAfterTenSeconds)
{
    ASSERT_NE(Start(), nullptr);
    EXPECT_EQ(Take(), (std::vector<std::string>{"tutorial refresh"}));
    // Messages before the panel exists are dropped.
    Message(5, u"dj_state", u"{}");
    RunUntil(10.0f);
    EXPECT_TRUE(Take().empty());
    RunUntil(11.05f);
    // The panel is 500 wide and is placed at x = -500, one full width to the left of 0. The early
    // message is missing from the trace: it was not kept for later.
    EXPECT_EQ(Take(), (std::vector<std::string>{"show 500x404 kind 2 placement 1 at 0,0 window 1 t10", "place -500,0",
                                                "slide out"}));
    // The address: the room page, the scene, the auto-login query and the keys.
    const std::string start = "https://en.tarvo.example.org/dj/room2/4711?lu=anna&lt=";
    // The start and the end of the address are compared. The login token after "lt=" is left out
    // of the comparison.
    EXPECT_EQ(m_Side.m_Address.rfind(start, 0), 0u) << m_Side.m_Address;
    const std::string keys = "&sskey=R-5ECRET&pskey=P-5ECRET&sessionID=P-5ECRET";
    EXPECT_EQ(m_Side.m_Address.substr(m_Side.m_Address.size() - keys.size()), keys);

    // Each second the room's key is copied; the panel is not asked for again.
    EXPECT_TRUE(m_Side.m_Panel->DjBrowser_GetSessionKey().StringMemory_IsEmpty());
    m_Room->Marshaler_SetSessionKey(DjText(u"R-NEW"));
    RunUntil(12.05f);
    EXPECT_EQ(Narrow(m_Side.m_Panel->DjBrowser_GetSessionKey()), "R-NEW");
    EXPECT_TRUE(Take().empty());

    // "dj_" messages go to the page; capitals, other names and names of more than 64 units do not.
    Message(7, u"dj_state", u"{\"a\":1}");
    Message(8, u"DJ_state", u"{}");
    Message(9, u"quiz_state", u"{}");
    Message(10, u"dj_\"'x", u"{}");
    // The limit is tested exactly: 3 + 61 = 64 units still pass, while the next name with 3 +
    // 65536 is dropped. The quotes in the message before show that other characters go through
    // unchanged.
    Message(11, u"dj_" + std::u16string(61, u'q'), u"{}");
    Message(12, u"dj_" + std::u16string(64u * 1024u, u'q'), u"{}");
    EXPECT_EQ(Take(), (std::vector<std::string>{"tunnel 4711 7 8:dj_state {\"a\":1}", "tunnel 4711 10 6:dj_\"'x {}",
                                                "tunnel 4711 11 64:dj_qqqqqqqqqqqqqqqqq {}"}));

    // Deleting the battle takes the panel and the load button away.
    DeleteLater(m_Battle);
    // The delete request carries no address and another size than the show request. The kind, 2,
    // is the same in both.
    EXPECT_EQ(Take(), (std::vector<std::string>{"delete '' 256x256 kind 2 placement 3 at 0,0 window 1", "button 0"}));
}

TEST_F(DjBattleWorld, TheAutoShowOwnersRoomSlidesThePanelIn)
{
    AddS32(m_Room, u"ownerid", 669312);
    m_Side.m_MakePanel = false;
    ASSERT_NE(Start(), nullptr);
    Take();
    // Until the root applet makes the panel, it is asked for every second.
    RunUntil(13.05f);
    // One request a second, starting in the eleventh second, makes three by now: at 10, 11 and 12.
    EXPECT_EQ(Take().size(), 3u);
    m_Side.m_MakePanel = true;
    RunUntil(14.05f);
    const std::vector<std::string> events = Take();
    // The repeated request, which now makes the panel, is followed at once by placing it and
    // sliding it in. The first entry is not compared.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1], "place -500,0");
    EXPECT_EQ(events[2], "slide in");
}

TEST_F(DjBattleWorld, LowBandwidthWaitsForTheUsersLoadRequest)
{
    AddS32(m_Options, u"lowbandwidth", 1);
    ASSERT_NE(Start(), nullptr);
    EXPECT_EQ(Take(), (std::vector<std::string>{"button 1", "tutorial refresh"}));
    // Twice the usual ten seconds pass, so the silence comes from the option and not from the
    // delay.
    RunUntil(20.05f);
    EXPECT_TRUE(Take().empty());
    // The event only sets the flag. The panel is requested at the battle's next one-second step,
    // so nothing is traced yet.
    m_Ui.LoadDjBrowser.Event_Fire();
    EXPECT_EQ(m_Battle->DJBattle_IsLoadRequested(), 1);
    EXPECT_TRUE(Take().empty());
    RunUntil(21.05f);
    const std::vector<std::string> events = Take();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].rfind("show 500x404", 0), 0u);
    // This room has no ownerid, yet the panel slides in, because the user asked for it.
    EXPECT_EQ(events[2], "slide in");
}

TEST_F(DjBattleWorld, WithoutAPanelSceneNothingHappens)
{
    m_Battle = m_Scene->CreateMember<SGS_DJBattle>(u"0", nullptr, 0);
    ASSERT_NE(m_Battle, nullptr);
    // A room controller is passed where a scene is expected. The battle keeps no panel scene then,
    // and even after the ten seconds it asks for no panel.
    m_Battle->DJBattle_Start(m_Room);
    EXPECT_EQ(m_Battle->DJBattle_GetPanelScene(), nullptr);
    RunUntil(12.05f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"tutorial refresh"}));
    EXPECT_EQ(Narrow(m_Battle->DJBattle_GetDJName()), "");
}
