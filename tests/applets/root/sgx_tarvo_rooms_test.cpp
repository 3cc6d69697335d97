// The root applet's rooms and private chats on the presence test server: entering and leaving
// rooms, the own avatar beside them, the main menu's tabs, the background click, and the requests
// of the interface controller and the named pipe.
#include "applets/presence_chat_world.h"

#include "application/src/application_main/app_services.h"
#include "application/src/application_main/sgb_named_pipe.h"
#include "applets/room/sgx_chat_scene.h"
#include "chat/sgd_chat_scene_controller.h"
#include "applets/root/sgx_preview.h"
#include "applets/root/sgx_tarvo.h"
#include "applets/root/sgx_user.h"
#include "presence/sgp_animation_list.h"
#include "presence/sgp_list_records.h"
#include "support/interface_event_log.h"
#include "support/room_test_server.h"
#include "support/test_world.h"
#include "ui/observers/sgi_animation_interface.h"
#include "ui/observers/sgi_sound_sample.h"
#include "asset/sga_file.h"
#include "presence/sgp_presence_controller.h"
#include "ui/observers/sgi_interface_controller.h"
#include "support/ui_roles_stand_ins.h"
#include "applets/service/sgx_applet_placement.h"
#include "web/sgs_maxi_browser.h"
#include "web/sgs_quiz_browser.h"
#include "web/sgs_web_browser_cef.h"
#include "windows/mainmenu/sgs_tarvo.h"
#include "windows/notifications/sgs_popup_events.h"
#include "windows/sgs_chat_scene.h"

#include <climits>
#include <map>
#include <utility>

namespace
{
using Text = MOS_StringT<24, 1>;

// The applets the controller holds when it is told one goes.
class DeletionProbe : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(DeletionProbe, "DeletionProbe", RTTI_Node)

public:
    // Runs while the deletion event is being fired, so the dying applet can still be asked for its
    // name and is still counted among the rooms. A lone room that goes therefore gives a count of
    // 1, not 0.
    void On(const EVS_RecordT<SGX_Applet*>& record)
    {
        CON_Array1D<SGX_ChatScene*> rooms;
        m_Applets->AppletController_GetAppletsOfClass(rooms);
        m_Deleted.push_back(Narrow(std::u16string_view(record.Arg<0>()->Node_GetName().StringMemory_GetText())));
        m_RoomsAtDeletion.push_back(rooms.Array_GetCount());
    }
    // Must be set before the handler is connected, because On uses it without a null check.
    SGX_AppletController* m_Applets = nullptr;
    std::vector<std::string> m_Deleted;
    std::vector<int32_t> m_RoomsAtDeletion;
    EVS_HandlerTemplate<DeletionProbe> m_Handler;
};

// The interface controller's browser events, by name and argument, in order.
class BrowserEvents : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(BrowserEvents, "BrowserEvents", RTTI_Node)

public:
    // The three events without arguments share one handler, and ShowHideWebBrowser has its own
    // because its record carries an integer. The watcher does not disconnect itself; the fixture
    // does that in TearDown.
    void Watch(SGI_InterfaceController* ui)
    {
        const std::pair<EVS_EventT<>*, const char*> plain[] = {
            {&ui->HideDjBrowser, "HideDjBrowser"}, {&ui->HideQuizBrowser, "HideQuizBrowser"},
            {&ui->ShowDjBrowser, "ShowDjBrowser"}};
        for (const auto& [event, name] : plain)
        {
            EVS_Connect(*event, ui, this, m_Plain, &BrowserEvents::OnPlain);
            // The record of a plain event holds no name, only the event's address. Storing the
            // text under that address lets OnPlain tell the three events apart.
            m_Names[event] = name;
        }
        EVS_Connect(ui->ShowHideWebBrowser, ui, this, m_Integer, &BrowserEvents::OnInteger);
    }
    // Hands over the lines and leaves the list empty, so the next call returns only what came
    // after this one.
    std::vector<std::string> Take() { return std::exchange(m_Lines, {}); }
    void OnPlain(const EVS_RecordT<>& record) { m_Lines.push_back(m_Names[record.m_Event]); }
    void OnInteger(const EVS_RecordT<int32_t>& record)
    {
        // The argument becomes part of the line, so a fired 1 is kept as "ShowHideWebBrowser 1"
        // and a test can compare name and value in one string.
        m_Lines.push_back("ShowHideWebBrowser " + std::to_string(record.Arg<0>()));
    }
    std::map<const EVS_Event*, std::string> m_Names;
    std::vector<std::string> m_Lines;
    EVS_HandlerTemplate<BrowserEvents> m_Plain;
    EVS_HandlerTemplate<BrowserEvents> m_Integer;
};

// Brings the root applet to the state after a login, with main menu, own user applet and named
// pipe in place. The tests then fire the events that a user or the pipe would cause and read the
// result from the applets, the log and the two recorders.
class RootRooms : public PresenceChatWorld
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base only returns from the base's own function. The wrapper makes
        // this function return too, before the lines below use pointers that were not set.
        ASSERT_NO_FATAL_FAILURE(PresenceChatWorld::SetUp());
        // The room history is one static object that outlives a single test. Without the reset
        // here and in TearDown, a request for the last room (-1) could find a room that another
        // test entered.
        SGS_ChatScene::History::GetStaticInstance()->History_Reset();
        // The named pipe and the shell's road from "EnterScene(" to the interface controller.
        m_Pipe = new SGB_NamedPipe();
        SGX_PipeRequests::Role_Install(m_Pipe);
        // The controller is looked up on each request instead of being captured, so a request that
        // arrives when there is none is dropped. The null argument means that no start position is
        // given.
        APP_GetServices().sceneRequestReceived = [](const Text& text, int32_t roomId)
        {
            if (SGI_InterfaceController* ui = SGI_GetInterfaceController())
                ui->SceneRequestReceived.Event_Fire(text, roomId, nullptr);
        };
        m_Ui = SGI_GetInterfaceController();
        ASSERT_NE(m_Ui, nullptr);
        // The login's end is called directly, without waiting for a server. The asserts below rely
        // on the main menu and the user applet being there once it returns.
        m_Root->OnLoginCompletedPRCImplementation(EVS_RecordT<>{});
        // A static_cast of a null pointer stays null, so the assert on the next line still catches
        // a missing menu.
        m_Menu = static_cast<SGS_Tarvo*>(m_Root->Tarvo_GetMainMenu());
        ASSERT_NE(m_Menu, nullptr);
        ASSERT_NE(m_Root->m_UserApplet.Get(), nullptr);
        m_Events.Watch(m_Ui);
        m_Probe.m_Applets = m_Applets;
        // Connected last, so applets that go during the set-up do not show up in the probe's
        // lists.
        EVS_Connect(m_Applets->AppletGetsDeleted, m_Applets, &m_Probe, m_Probe.m_Handler, &DeletionProbe::On);
    }
    void TearDown() override
    {
        // The recorders are fixture members and live on after TearDown, so without this step
        // applets deleted by the base's teardown would still call the probe. The handlers are cut
        // while the objects that fire the events still exist.
        m_Probe.m_Handler.Handler_DisconnectAll();
        m_Events.m_Plain.Handler_DisconnectAll();
        m_Events.m_Integer.Handler_DisconnectAll();
        // The callback sits in the application-wide services and would otherwise stay installed
        // after the test.
        APP_GetServices().sceneRequestReceived = nullptr;
        SGS_ChatScene::History::GetStaticInstance()->History_Reset();
        PresenceChatWorld::TearDown();
        // The pipe goes after the base's teardown, so the world can still reach it while it is
        // taken down. If the set-up stopped before the pipe was made, the pointer is null and
        // delete does nothing.
        delete m_Pipe;
    }
    // Looks the applet up by class name and by the id as decimal text, then checks its kind before
    // the cast, since the controller hands back the base type. The result is null when no such
    // room is open.
    SGX_ChatScene* Room(int32_t id)
    {
        SGX_Applet* applet = m_Applets->AppletController_GetApplet(u"SGX_ChatScene", W(std::to_string(id)));
        return RTTI_IsKindOf(applet, SGX_ChatScene::GetStaticClass()) ? static_cast<SGX_ChatScene*>(applet)
                                                                        : nullptr;
    }
    // Only the returned count matters; the array is there because the call needs a place to put
    // the applets.
    int32_t Rooms()
    {
        CON_Array1D<SGX_ChatScene*> rooms;
        return m_Applets->AppletController_GetAppletsOfClass(rooms);
    }
    // Counts the connections in one of the root applet's handler rows. A value of 1 after opening
    // something twice shows that the second opening did not connect a second time.
    int32_t Connected(SGX_Tarvo::HANDLER row) const { return m_Root->Tarvo_GetConnectionCount(row); }
    // Keeps the lines that begin with one of the names, so "ShowHideWebBrowser" also finds
    // "ShowHideWebBrowser 1". It goes through Take, so events that were not asked for are lost to
    // later calls. A name that begins another name would list the same line twice.
    std::vector<std::string> Fired(std::initializer_list<const char*> names)
    {
        std::vector<std::string> out;
        for (const std::string& line : m_Events.Take())
            for (const char* name : names)
                if (line.rfind(name, 0) == 0) out.push_back(line);
        return out;
    }
    // Joins the tab's name and its text with a space, which lets one comparison check order,
    // number and labels of the tabs, as in "ChatTab-5" followed by the buddy's name.
    std::vector<std::string> Tabs() const
    {
        std::vector<std::string> out;
        for (const auto& tab : m_Menu->Tarvo_GetChatTabs())
            out.push_back(Narrow(std::u16string_view(tab.name.StringMemory_GetText())) + " " +
                          Narrow(std::u16string_view(tab.text.StringMemory_GetText())));
        return out;
    }

    SGB_NamedPipe* m_Pipe = nullptr;
    SGI_InterfaceController* m_Ui = nullptr;
    SGS_Tarvo* m_Menu = nullptr;
    BrowserEvents m_Events;
    DeletionProbe m_Probe;
};
} // namespace

// The rows share one world and build on each other. With room 7 open from the rows before, the
// request for 9 must delete "chatscene-7"; the last row then puts 7 back into the history, so -1
// leads to 7 and deletes "chatscene-9".
TEST_F(RootRooms, EnteringRoomsKeepsOneRoomApplet)
{
    struct Row
    {
        const char* what;
        int32_t lastRoom; // -1: no history
        int32_t requested;
        const char* warning;
        int32_t roomAfter; // the one room applet afterwards, 0 none
        const char* deleted;
    };
    // The rows without history have to come first, because a room once added stays in the history
    // for the rest of the test. An illegal id is warned about, while -1 with no history is
    // silently ignored.
    const Row rows[] = {
        {"zero", -1, 0, "illegal room id", 0, ""},
        {"below -1", -1, -2, "illegal room id", 0, ""},
        {"lowest", -1, INT32_MIN, "illegal room id", 0, ""},
        {"last room without history", -1, -1, nullptr, 0, ""},
        {"last room", 7, -1, nullptr, 7, ""},
        {"the same room", 7, 7, nullptr, 7, ""},
        {"another room", 7, 9, nullptr, 9, "chatscene-7"},
        {"the last room again", 7, -1, nullptr, 7, "chatscene-9"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        m_Log.Clear();
        // The probe gathers over the whole test, so its lists are emptied to show only the
        // deletions of this row.
        m_Probe.m_Deleted.clear();
        m_Probe.m_RoomsAtDeletion.clear();
        if (row.lastRoom > 0) SGS_ChatScene::History::GetStaticInstance()->History_Add(Text(u"r"), row.lastRoom);
        // Looked up before the request is made. It is non-null only in the row "the same room",
        // where the check further down demands the same applet and not a new one under the same
        // name.
        SGX_ChatScene* before = row.roomAfter ? Room(row.roomAfter) : nullptr;
        m_Root->Tarvo_CreateChatScene(row.requested, Text(), Text(), nullptr);
        Pump();
        if (row.warning)
        {
            EXPECT_TRUE(m_Log.Has(row.warning));
            EXPECT_TRUE(m_Log.Has("SGX_Tarvo::Tarvo_CreateChatScene"));
        }
        else
            EXPECT_FALSE(m_Log.Has("SGX_Tarvo::Tarvo_CreateChatScene"));
        if (row.roomAfter == 0)
        {
            EXPECT_EQ(Rooms(), 0);
            continue;
        }
        SGX_ChatScene* room = Room(row.roomAfter);
        ASSERT_NE(room, nullptr);
        EXPECT_EQ(Rooms(), 1);
        EXPECT_EQ(Narrow(std::u16string_view(room->Node_GetName().StringMemory_GetText())),
                  "chatscene-" + std::to_string(row.roomAfter));
        EXPECT_EQ(room->ChatScene_GetSceneId(), row.roomAfter);
        if (before) { EXPECT_EQ(room, before) << "not made again"; }
        // An empty string in the row means that nothing may be deleted; otherwise exactly one
        // applet of that name must have gone.
        EXPECT_EQ(m_Probe.m_Deleted, row.deleted[0] ? std::vector<std::string>{row.deleted} : std::vector<std::string>{});
        // The old room applet went before the new one was made.
        for (int32_t count : m_Probe.m_RoomsAtDeletion) EXPECT_EQ(count, 1);
        EXPECT_EQ(Connected(SGX_Tarvo::TH_CHAT_SCENE_INPUT_FOCUS_SET), 1);
        // Zero or one is accepted, since the row does not fix how far the connection has come. Two
        // would mean that the handler of a former room was left connected beside the new one.
        EXPECT_LE(Connected(SGX_Tarvo::TH_SCENE_CONNECTION_ESTABLISHED), 1);
        // The requested applet is checked, not the active one: a room that is still connecting has
        // been asked for but need not be in front yet.
        EXPECT_EQ(m_Root->Tarvo_GetActiveApplet()->ActiveApplet_GetRequestedId(), row.roomAfter);
        EXPECT_EQ(m_Applets->AppletController_HasChatApplet(nullptr), 1);
    }
}

TEST_F(RootRooms, ClosingTheRoomTabDeletesTheRoomAndBringsTheOwnAvatarBack)
{
    // The applet exists as soon as the call returns; no pump is needed before it can be looked up.
    m_Root->Tarvo_CreateChatScene(4, Text(), Text(), nullptr);
    ASSERT_NE(Room(4), nullptr);
    // Clicks: the room is shown (a room still connecting goes when it steps back).
    m_Events.Take();
    m_Menu->TarvoMenuSceneTabClicked.Event_Fire(4);
    EXPECT_EQ(m_Root->Tarvo_GetActiveApplet()->ActiveApplet_GetRequestedId(), 4);
    // Only the presence of the event is checked, not how often it came.
    const std::vector<std::string> fired = Fired({"ShowDjBrowser"});
    EXPECT_FALSE(fired.empty());
    // No room 5 is open, so neither the click nor the close may touch room 4. Both must leave a
    // trace in the log instead.
    m_Menu->TarvoMenuSceneTabClicked.Event_Fire(5);
    EXPECT_TRUE(m_Log.Has("scene not found: 5"));
    EXPECT_TRUE(m_Log.Has("SGX_Tarvo::OnTarvoMenuSceneTabClickedImplementation"));
    m_Menu->TarvoMenuSceneTabClosed.Event_Fire(5);
    // The log is not cleared after the click, so its "scene not found: 5" is still there. The
    // method's name is what shows that the close was reported as well.
    EXPECT_TRUE(m_Log.Has("SGX_Tarvo::OnTarvoMenuSceneTabClosedImplementation"));
    ASSERT_NE(Room(4), nullptr);

    m_Menu->TarvoMenuSceneTabClosed.Event_Fire(4);
    Pump();
    EXPECT_EQ(Rooms(), 0);
    EXPECT_EQ(m_Probe.m_Deleted, std::vector<std::string>{"chatscene-4"});
    // The own avatar's return is checked one pump later than the room's deletion, because it
    // follows from the room being gone.
    Pump();
    // The last room went: the own avatar is asked for again.
    EXPECT_EQ(m_Root->Tarvo_GetActiveApplet()->ActiveApplet_GetRequestedType(), SGX_ActiveApplet::AT_USER);
}

TEST_F(RootRooms, PrivateChatsOpenReopenAndKeepTheirTabs)
{
    // A stranger opens nothing; the direct request says why.
    EXPECT_EQ(m_Root->Tarvo_CreatePresenceChat(9, 1, nullptr), nullptr);
    // User 9 is not in the buddy list, so no applet is made and the caller gets null.
    EXPECT_TRUE(m_Log.Has("buddy data not found"));

    // The server's observation of a buddy opens the chat; of a stranger nothing.
    m_Presence->ObserveUserStart.Event_Fire(9);
    EXPECT_EQ(Chat(9), nullptr);
    Server({"obss2 id=5 rc=ok"});
    // The message travels through the test server, so the chat is waited for instead of being
    // expected at once.
    ASSERT_TRUE(Until([&] { return Chat(5) != nullptr; }));
    SGX_PresenceChat* chat = Chat(5);
    EXPECT_EQ(Narrow(std::u16string_view(chat->Node_GetName().StringMemory_GetText())), "presencechat-5");
    EXPECT_EQ(Connected(SGX_Tarvo::TH_CHAT_SESSION_STARTED), 1);
    EXPECT_EQ(Connected(SGX_Tarvo::TH_CHAT_SESSION_STOPPED), 1);
    EXPECT_EQ(Connected(SGX_Tarvo::TH_PRESENCE_CHAT_INPUT_FOCUS_SET), 1);
    // The tab belongs to the running session, not to the applet, so the tabs can only be checked
    // after this flag is set.
    ASSERT_TRUE(Until([&] { return (chat->PresenceChat_GetFlags() & SGX_PresenceChat::PC_SESSION_RUNNING) != 0; }));
    // The running session has its tab, with the buddy's name; the own avatar steps back.
    EXPECT_EQ(Tabs(), std::vector<std::string>{"ChatTab-5 bob"});

    // The session ends: the tab goes. Reopened with a position: the same applet, its tab again.
    chat->PresenceChat_StopChatSession();
    // Only the tab has gone; the applet stays alive, which is why the pointer can still be used
    // below.
    EXPECT_EQ(Tabs(), std::vector<std::string>{});
    // Taken before the reopening, so that an applet made beside the existing one would show as a
    // higher count.
    const int32_t applets = m_Applets->AppletController_GetNumOfApplets();
    const PIG_Point at{40, 30};
    EXPECT_EQ(m_Root->Tarvo_CreatePresenceChat(5, 1, &at), chat);
    EXPECT_EQ(m_Applets->AppletController_GetNumOfApplets(), applets);
    EXPECT_EQ(Tabs(), std::vector<std::string>{"ChatTab-5 bob"});
    // Still one connection after the second opening; with two, one session start would be handled
    // twice.
    EXPECT_EQ(Connected(SGX_Tarvo::TH_CHAT_SESSION_STARTED), 1);

    // A room taking the focus makes the running chat inactive and shows the room.
    m_Root->Tarvo_CreateChatScene(3, Text(), Text(), nullptr);
    ASSERT_NE(Room(3), nullptr);
    // Fired by hand in place of a user who puts the cursor into the room's input line.
    Room(3)->SceneInputFocusSet.Event_Fire();
    EXPECT_EQ(chat->PresenceChat_GetParticipantState(), SGX_PresenceChat::PS_INACTIVE);

    // Deleted: the presence server hears the end, the tab goes.
    m_Applets->AppletController_AppletDelete(chat);
    // From here on the chat pointer must not be used any more, as its applet has been deleted.
    EXPECT_EQ(Tabs(), std::vector<std::string>{});
    EXPECT_TRUE(Sent("obse2"));
}

TEST_F(RootRooms, BuddyIdsAreReadFromNodeNames)
{
    // Reading starts after the dash, skips blanks, accepts a minus sign and stops at the first
    // character that is no digit, so "12ab" gives 12. Without digits the result is 0. A number
    // beyond 32 bits also gives 0 and is not cut to the limit: 99999999999 becomes 0, while
    // 2147483647 is still read in full.
    const std::pair<const char16_t*, int32_t> rows[] = {
        {u"presencechat-42", 42}, {u"presencechat-  -7", -7}, {u"presencechat-12ab", 12},
        {u"presencechat-x", 0},   {u"presencechat-", 0},      {u"presencechat-99999999999", 0},
        {u"presencechat-2147483647", INT32_MAX},
    };
    for (const auto& [name, id] : rows)
        EXPECT_EQ(SGX_Tarvo::Tarvo_GetBuddyIdFromName(MOS_StringTemp(name)), id) << Narrow(std::u16string_view(name));
}

TEST_F(RootRooms, ChatTabsAndTheUserTabSwitchTheActiveApplet)
{
    Server({"obss2 id=5 rc=ok"});
    ASSERT_TRUE(Until([&] { return Chat(5) != nullptr; }));
    SGX_PresenceChat* chat = Chat(5);
    Pump();
    // Throws away the browser events that opening the chat caused, so the first row sees only its
    // own.
    m_Events.Take();
    struct Row
    {
        const char* what;
        int32_t event; // 0 user tab, 1 chat click, 2 chat close
        int32_t id;
        bool preview;
        const char* error;
        std::vector<std::string> fired;
    };
    // A chat tab with id 0 is the shop tab and stands for the preview applet; other ids are
    // buddies. The order matters: the row "shop tab" deletes its preview at the end, so the last
    // row again finds none.
    const std::vector<Row> rows = {
        {"user tab", 0, 0, false, nullptr, {"HideDjBrowser", "HideQuizBrowser"}},
        {"chat tab", 1, 5, false, nullptr, {"HideDjBrowser", "HideQuizBrowser"}},
        {"missing chat", 1, 8, false, "chat not found: 8", {}},
        {"shop tab without preview", 1, 0, false, "preview applet not found", {}},
        {"shop tab", 1, 0, true, nullptr, {"HideDjBrowser", "HideQuizBrowser"}},
        {"closing a missing chat", 2, 8, false, "chat not found: 8", {}},
        {"closing the shop without preview", 2, 0, false, "preview applet not found", {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // The row without an error checks that "not found" appears nowhere in the log, so an
        // earlier row's message would make it fail.
        m_Log.Clear();
        SGX_Applet* preview = nullptr;
        if (row.preview)
        {
            // The preview is made by the factory from its class name, without going through the
            // shop. The factory returns a plain node, so the kind is checked before the cast.
            DAB_Node* made = Factory()->Node_Create(MOS_StringTemp(u"SGX_Preview"),
                                                    MOS_StringTemp(u"preview-previewapplet"), 0);
            ASSERT_TRUE(RTTI_IsKindOf(made, SGX_Preview::GetStaticClass()));
            preview = static_cast<SGX_Preview*>(made);
            // The applet has to hang below the controller's "applets" node and also be held in the
            // root's reference; the shop tab is resolved through that reference.
            m_Applets->Node_GetChild(u"applets", 0)->Node_ChildAttach(preview);
            m_Root->m_PreviewApplet.Reference_Assign(preview);
        }
        if (row.event == 0)
            m_Menu->TarvoMenuUserTabClicked.Event_Fire();
        else if (row.event == 1)
            m_Menu->TarvoMenuChatTabClicked.Event_Fire(row.id);
        else
            m_Menu->TarvoMenuChatTabClosed.Event_Fire(row.id);
        if (row.error)
            EXPECT_TRUE(m_Log.Has(row.error));
        else
            EXPECT_FALSE(m_Log.Has("not found"));
        // A click that finds its applet hides both browsers. One that fails must leave them as
        // they are, so the rows with an error expect an empty list.
        EXPECT_EQ(Fired({"HideDjBrowser", "HideQuizBrowser"}), row.fired);
        if (row.what == std::string("user tab"))
        {
            EXPECT_EQ(m_Root->Tarvo_GetCurrentApplet(), m_Root->m_UserApplet.Get());
        }
        if (row.what == std::string("chat tab")) { EXPECT_EQ(m_Root->Tarvo_GetCurrentApplet(), chat); }
        if (preview)
        {
            // The active applet is asked for by the part after the dash: the node
            // "preview-previewapplet" gives "previewapplet".
            EXPECT_EQ(Narrow(std::u16string_view(
                          m_Root->Tarvo_GetActiveApplet()->ActiveApplet_GetRequestedName().StringMemory_GetText())),
                      "previewapplet");
            // Closing the shop tab deletes the preview applet.
            m_Menu->TarvoMenuChatTabClosed.Event_Fire(0);
            Pump();
            // The reference reads null once the applet has gone, so the root applet is not left
            // with a stale pointer.
            EXPECT_EQ(m_Root->m_PreviewApplet.Get(), nullptr);
        }
    }
    // Closing the buddy's tab quits the chat.
    m_Menu->TarvoMenuChatTabClosed.Event_Fire(5);
    EXPECT_TRUE(Sent("obse2"));
    EXPECT_TRUE(Until([&] { return Chat(5) == nullptr; }));
}

TEST_F(RootRooms, BackgroundClicksOpenAndCloseThePanel)
{
    SGS_Scene* scene = m_Root->Applet_GetScene();
    ASSERT_NE(scene, nullptr);
    // Empties the recorder first, so the returned lines belong to this one click.
    const auto click = [&](int32_t button)
    {
        m_Events.Take();
        m_Ui->BackGroundPicked.Event_Fire(SGS_ScenePick::BUTTON_TYPE(button));
        return Fired({"ShowHideWebBrowser"});
    };
    m_Root->m_MaxiBrowser.Reference_Assign(nullptr);
    using Lines = std::vector<std::string>;
    EXPECT_EQ(click(0), Lines{}) << "button 0 only closes";
    EXPECT_EQ(click(1), Lines{});
    // An exclusive-input member keeps every click.
    SGS_WebBrowserCef* holder = scene->CreateMember<SGS_WebBrowserCef>(u"77", nullptr, 0);
    ASSERT_NE(holder, nullptr);
    m_Root->Tarvo_SetExclusiveInputMember(holder);
    // Button 2 would open a panel here, as the same click does once the holder is released, so the
    // empty result is due to the exclusive member.
    EXPECT_EQ(click(2), Lines{});
    m_Root->Tarvo_SetExclusiveInputMember(nullptr);
    // Without an open panel button 2 opens one; with one, buttons 0 and 2 close it.
    EXPECT_EQ(click(2), Lines{"ShowHideWebBrowser 1"});
    // Starts the second half without a panel, whatever the opening click has put into the
    // reference.
    m_Root->m_MaxiBrowser.Reference_Assign(nullptr);
    SGS_MaxiBrowser* panel = scene->CreateMember<SGS_MaxiBrowser>(u"testpanel", nullptr, 0);
    ASSERT_NE(panel, nullptr);
    // The state is entered directly to make the panel visible. Merely having a panel is not enough
    // for the clicks below, so the assert confirms that it counts as shown.
    panel->Member_EnterState(SGS_Member::CH_SHOWN);
    ASSERT_EQ(panel->Menu_IsShown(), 1);
    m_Root->m_MaxiBrowser.Reference_Assign(panel);
    EXPECT_EQ(click(0), Lines{"ShowHideWebBrowser 0"});
    // Assigned again so that this click meets the same open panel, whatever the click before did
    // to the reference.
    m_Root->m_MaxiBrowser.Reference_Assign(panel);
    EXPECT_EQ(click(2), Lines{"ShowHideWebBrowser 0"});
    EXPECT_EQ(click(1), Lines{});
}

TEST_F(RootRooms, DeletedWebBrowsersGoByTheirKind)
{
    SGS_Scene* scene = m_Root->Applet_GetScene();
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->CreateMember<SGS_WebBrowserCef>(u"4", nullptr, 0), nullptr);
    ASSERT_NE(scene->CreateMember<SGS_QuizBrowser>(u"6", nullptr, 0), nullptr);
    // The browser's scene member is named after the window number in decimal, so window 4 is
    // looked up as "4". The answer is true when no web browser of that name is left after a pump.
    const auto gone = [&](int32_t kind, int32_t window)
    {
        SGS_BrowserParams params;
        params.kind = kind;
        params.window = window;
        m_Ui->DeleteWebBrowser.Event_Fire(params);
        Pump();
        return scene->FindMember<SGS_WebBrowserCef>(MOS_StringTemp(Text(window))) == nullptr;
    };
    // A window is only deleted when its kind fits. Window 4 is a plain web browser, so kinds 2 and
    // 3 must leave it standing; these two checks come before kind 0 removes it.
    EXPECT_FALSE(gone(2, 4)) << "no DJ window of that name";
    EXPECT_FALSE(gone(3, 4)) << "no quiz window of that name";
    EXPECT_TRUE(gone(0, 4));
    EXPECT_TRUE(gone(3, 6));
}

namespace
{
// The animation interface of a current applet: its calls, and whether an animation plays.
class RecordingAnimations : public SGI_AnimationInterface
{
    RTTI_DECLARE_CLASS_INLINE(RecordingAnimations, "RecordingAnimations", SGI_AnimationInterface)

public:
    // Reports an animation as playing only if it was the last one started and has not been stopped
    // since. This is what lets a repeated play request turn into a stop.
    int32_t AnimationInterface_CheckAnimation(int32_t id, int32_t& playing) override
    {
        playing = id == m_Playing ? 1 : 0;
        return 1;
    }
    void AnimationInterface_StartAnimation(int32_t id, const Text& name, int32_t mode, int32_t second,
                                           const Text&) override
    {
        // An empty name leaves two blanks in the line, so a start of 43 without a name in mode 7
        // reads "start 43  7 0". The expected rows depend on this spacing.
        m_Calls.push_back("start " + std::to_string(id) + " " + Narrow(std::u16string_view(name.StringMemory_GetText())) +
                          " " + std::to_string(mode) + " " + std::to_string(second));
        m_Playing = id;
    }
    void AnimationInterface_StopAnimation(int32_t id) override
    {
        m_Calls.push_back("stop " + std::to_string(id));
        m_Playing = -1;
    }
    std::vector<std::string> m_Calls;
    int32_t m_Playing = -1;
};

// Joins the two roles the test needs: a node that can be set as the current applet, and a source
// from which its animation interface can be fetched.
class AnimatedApplet : public DAB_Node, public SGI_AnimationSource
{
    RTTI_DECLARE_CLASS_INLINE(AnimatedApplet, "AnimatedApplet", DAB_Node)

public:
    // The returned interface is a member of the applet, so it is valid only as long as the applet
    // lives.
    RTTI_Node* Applet_GetAnimationInterface() override { return &m_Animations; }
    RecordingAnimations m_Animations;
};
} // namespace

TEST_F(RootRooms, InvitationsAndSceneRequestsEnterTheirRoom)
{
    // No invitation has arrived yet, so the click must be logged and open no room.
    m_Ui->RoomInvitationClicked.Event_Fire(1);
    EXPECT_TRUE(m_Log.Has("invitation data not found"));
    EXPECT_EQ(Rooms(), 0);
    // The room to enter is the message's id=77, whereas the interface names the invitation by its
    // number 1. A click on 1 therefore has to open room 77.
    Server({"invi fid=8 tid=17 id=77 name=Loft ticket=T1 ac=x fname=dan tname=me"});
    ASSERT_TRUE(Until([&] { return m_Presence->Presence_GetInvitation(1) != nullptr; }));
    m_Ui->RoomInvitationClicked.Event_Fire(1);
    EXPECT_NE(Room(77), nullptr);

    // Offline a request is dropped; online it enters, from the pipe's link too.
    SGD_User* own = m_Presence->Presence_GetUser();
    own->m_PresenceState = 0;
    MAT_Vector2 start{3.0f, 4.0f};
    // Carries a full set of arguments, position included, so that the offline state is the only
    // reason left for dropping it.
    m_Ui->SceneRequestReceived.Event_Fire(Text(u"ignored"), 5, &start);
    EXPECT_EQ(Room(5), nullptr);
    own->m_PresenceState = 1;
    // Takes the whole road: the pipe parses the link, the services' callback set in SetUp fires
    // SceneRequestReceived, and the root applet enters room 5.
    m_Pipe->HandleCommand(Text(u"tarvo:EnterScene(5)"));
    ASSERT_NE(Room(5), nullptr);
    EXPECT_EQ(Room(77), nullptr) << "one room at a time";
    EXPECT_EQ(Room(5)->ChatScene_GetSceneId(), 5);
}

TEST_F(RootRooms, PlayRequestsToggleTheOwnAvatarsAnimation)
{
    // Lives on the test's stack, which is why it is taken out of the interface controller again at
    // the end.
    AnimatedApplet applet;
    m_Ui->InterfaceController_SetCurrentApplet(&applet);
    // The own avatar wears avatar 3 of template 300.
    Server({"avau id=3 tid=300 ta=avatar-a tn=A oid=17"});
    m_Presence->Presence_GetUser()->m_AvatarId = 3;
    // The template is known only after the server's message about avatar 3 has been handled. Until
    // then the check for the own template could not succeed.
    ASSERT_TRUE(Until([&] { return m_Presence->Presence_GetCurrentAvatarTemplateId() == 300; }));
    SGP_AnimationList* list = m_Presence->Presence_GetAnimationList();
    ASSERT_NE(list, nullptr);
    // The first number is the instance a play request names, the fifth the avatar template it is
    // bound to. Number 41 fits the worn template 300, 42 belongs to 301, and 43 and 44 have no
    // template.
    list->AnimationList_UpdateAnimation(41, 900, Text(u"wave"), Text(u"Wave"), 300, 0);
    list->AnimationList_UpdateAnimation(42, 901, Text(u"bow"), Text(u"Bow"), 301, 0);
    list->AnimationList_UpdateAnimation(43, 902, Text(u"nod"), Text(u"Nod"), 0, 0);
    list->AnimationList_UpdateAnimation(44, 903, Text(u"shrug"), Text(u"Shrug"), -1, 0);
    ASSERT_NE(list->AnimationList_FindAnimation(41), nullptr);

    struct Row
    {
        const char* what;
        int32_t id;
        const char16_t* name;
        std::vector<std::string> calls;
        const char* warning;
    };
    // The rows run in order because the recorder remembers what plays. The first request for 41
    // starts it and the second finds it playing and stops it. A request with a name needs no list
    // entry, so 999 starts although the list does not know it.
    const std::vector<Row> rows = {
        {"by name, no look-up", 999, u"dance", {"start 999 dance 7 0"}, nullptr},
        {"unknown instance", 998, u"", {}, "specified animation instance not found. id = 998"},
        {"another template", 42, u"", {}, nullptr},
        {"no template: any avatar", 43, u"", {"start 43  7 0"}, nullptr},
        {"template below zero: any avatar", 44, u"", {"start 44  7 0"}, nullptr},
        {"own template", 41, u"", {"start 41  7 0"}, nullptr},
        {"own template again: stops", 41, u"", {"stop 41"}, nullptr},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        m_Log.Clear();
        // Clears only the calls; the playing id is kept from row to row, as the last row needs it.
        applet.m_Animations.m_Calls.clear();
        m_Pipe->PlayAnimRequestReceived.Event_Fire(row.id, Text(row.name), 7);
        EXPECT_EQ(applet.m_Animations.m_Calls, row.calls);
        if (row.warning)
            EXPECT_TRUE(m_Log.Has(row.warning));
        else
            EXPECT_FALSE(m_Log.Has("SGX_Tarvo::OnPlayAnimRequestReceivedImplementation"));
    }
    // The controller must let go of the applet before it leaves the scope, or it would keep a
    // pointer to a destroyed object.
    m_Ui->InterfaceController_SetCurrentApplet(nullptr);
}

TEST_F(RootRooms, PipeRequestsReachThePresenceServer)
{
    m_Pipe->HandleCommand(Text(u"tarvo:StartChat(cleo)"));
    // The link gives a name, not an id, so the proof is an "obss" line at the server that contains
    // this name.
    EXPECT_TRUE(Until(
        [&]
        {
            for (const auto& line : m_Server->lines())
                if (line.command == "obss" && line.raw.find("cleo") != std::string::npos) return true;
            return false;
        }));
    // The equip request reaches the presence controller, which turns it down while one is pending.
    m_Presence->m_PendingEquip = 1;
    m_Pipe->HandleCommand(Text(u"tarvo:EquipItem(12)"));
    // The refusal is the evidence that the request arrived: the message comes from the presence
    // controller, and nothing has to be equipped for it.
    EXPECT_TRUE(m_Log.Has("equip in progress"));
    m_Presence->m_PendingEquip = 0;
}

TEST_F(RootRooms, ToFrontAndTheTrayIconShowTheMainMenu)
{
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass == 0 ? "pipe" : "tray icon");
        // Hidden anew in both passes; otherwise the tray icon would find the menu already shown by
        // the pipe and prove nothing.
        m_Menu->Menu_Hide(0.0f, 0.0f);
        Pump();
        ASSERT_NE(m_Menu->Menu_IsHidden(), 0);
        if (pass == 0)
            m_Pipe->ToFrontReceived.Event_Fire();
        else
            m_Root->OnTrayIconButtonDownImplementation(EVS_RecordT<int, PIG_Point>{});
        EXPECT_EQ(m_Menu->Menu_IsHidden(), 0);
    }
}

namespace
{
// A sample of the sound system: its calls, one line each; the stream it refuses answers 8.
class RecordingSample : public SGI_SoundSample
{
    RTTI_DECLARE_CLASS_INLINE(RecordingSample, "RecordingSample", SGI_SoundSample)

public:
    // The list is borrowed and shared with the other samples and the music events, so calls from
    // different objects end up in one order. It must outlive the sample.
    explicit RecordingSample(std::vector<std::string>* calls) : m_Calls(calls) {}
    int32_t Sample_LoadFile(const MOS_FileName& file) override
    {
        m_Calls->push_back("file " + Narrow(std::u16string_view(file.FileName_GetFullName().StringMemory_GetText())));
        return 0;
    }
    int32_t Sample_LoadStream(const MOS_StringT<24, 1>& name) override
    {
        m_Calls->push_back("stream " + Narrow(std::u16string_view(name.StringMemory_GetText())));
        return 0;
    }
    int32_t Sample_Play(int64_t start) override
    {
        m_Calls->push_back("play " + std::to_string(start));
        return 0;
    }
    // Answers that nothing plays, even after Sample_Play, so the expected call lists are those for
    // a sample without playback.
    int Sample_IsPlaying() const override { return 0; }
    int32_t Sample_StopChannel() override
    {
        m_Calls->push_back("stopchannel");
        return 0;
    }
    int32_t Sample_Stop(int keep, int force) override
    {
        m_Calls->push_back("stop " + std::to_string(keep) + " " + std::to_string(force));
        return 0;
    }
    // Hands out the sample's own event, so a test can fire it by hand as if the sound system had
    // reported the end.
    EVS_EventT<>& Sample_GetStoppedEvent() override { return m_Stopped; }
    EVS_EventT<>& Sample_GetPlaylistStoppedEvent() override { return m_PlaylistStopped; }
    EVS_EventT<> m_Stopped;
    EVS_EventT<> m_PlaylistStopped;
    std::vector<std::string>* m_Calls;
};

// The applet controller's music announcements, with the sound calls in one order.
class MusicEvents : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(MusicEvents, "MusicEvents", RTTI_Node)

public:
    // Notes only whether an applet was given, not which one, followed by the id of the request, as
    // in "MusicStarted applet 3".
    void OnStarted(const EVS_RecordT<SGX_Applet*, int32_t>& record)
    {
        m_Calls->push_back("MusicStarted " + std::string(record.Arg<0>() ? "applet " : "none ") +
                           std::to_string(record.Arg<1>()));
    }
    void OnStopped(const EVS_RecordT<>&) { m_Calls->push_back("MusicStopped"); }
    std::vector<std::string>* m_Calls = nullptr;
    EVS_HandlerTemplate<MusicEvents> m_Started;
    EVS_HandlerTemplate<MusicEvents> m_Stopped;
};

class RootMusic : public RootRooms
{
protected:
    // The test framework constructs the fixture before it calls SetUp, so the flag is already set
    // when the base builds its world.
    RootMusic() { m_StartAssets = true; }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RootRooms::SetUp());
        // Makes a new recorder for each sample asked for. The fixture owns it and the caller gets
        // a bare pointer, so m_Samples must outlast the use of the samples. With the sound off the
        // answer is null.
        TST_GetSoundSystem().createSample = [this]() -> SGI_SoundSample*
        {
            if (!m_SoundOn) return nullptr;
            m_Samples.push_back(std::make_unique<RecordingSample>(&m_Calls));
            return m_Samples.back().get();
        };
        m_Music.m_Calls = &m_Calls;
        EVS_Connect(m_Applets->MusicStarted, m_Applets, &m_Music, m_Music.m_Started, &MusicEvents::OnStarted);
        EVS_Connect(m_Applets->MusicStopped, m_Applets, &m_Music, m_Music.m_Stopped, &MusicEvents::OnStopped);
        // Despite the member's name this is a user applet; the music request only needs some
        // applet as its sender.
        m_Room = m_Applets->AppletController_GetOrCreate<SGX_User>(u"music");
        ASSERT_NE(m_Room, nullptr);
    }
    // The handlers go first, so the final stop is no longer announced to the recorder. The stream
    // is then stopped and its sample released while the sample still exists, and the samples
    // themselves are destroyed only after the world.
    void TearDown() override
    {
        m_Music.m_Started.Handler_DisconnectAll();
        m_Music.m_Stopped.Handler_DisconnectAll();
        m_Root->Tarvo_StopStream();
        m_Root->m_StreamSample.Reference_Assign(nullptr);
        TST_GetSoundSystem().createSample = nullptr;
        RootRooms::TearDown();
        m_Samples.clear();
    }
    // Returns the sound calls and announcements made while the request was being fired, in order.
    // It leaves m_Calls empty, so what follows later, such as a finished download, is recorded
    // separately.
    std::vector<std::string> Request(int32_t id, const Text& address, SGX_Applet* applet)
    {
        m_Calls.clear();
        m_Applets->MusicRequest.Event_Fire(applet, id, address);
        return std::exchange(m_Calls, {});
    }
    SGA_File* Playlist() { return m_Root->m_StreamFile.Get(); }

    std::vector<std::unique_ptr<RecordingSample>> m_Samples;
    std::vector<std::string> m_Calls;
    MusicEvents m_Music;
    SGX_Applet* m_Room = nullptr;
    // Read each time a sample is asked for, so a test can switch the sound off after the set-up.
    bool m_SoundOn = true;
};
} // namespace

TEST_F(RootMusic, AddressesPlayByTheirClass)
{
    using Calls = std::vector<std::string>;
    struct Row
    {
        const char16_t* address;
        Calls calls;
        bool playlist;
        const char* warning;
    };
    // Every start first stops: with a sample from before, its channel and MusicStopped.
    const std::vector<Row> rows = {
        {u"HTTP://X/A.M3U", {}, true, nullptr},
        {u"https://h/list.pls", {}, true, nullptr},
        {u"www.x/y", {"stream http://www.x/y", "stopchannel", "MusicStopped", "play -1", "MusicStarted applet 3"}, false, nullptr},
        {u"http://h/live", {"stopchannel", "MusicStopped", "stop 0 1", "stream http://h/live", "stopchannel", "MusicStopped",
                            "play -1", "MusicStarted applet 3"}, false, nullptr},
        {u"C:\\music\\a.mp3", {"stopchannel", "MusicStopped"}, false, "address refused (not a web address)"},
        {u"/dev/zero", {"stopchannel", "MusicStopped"}, false, "address refused (not a web address)"},
        {u"http://", {"stopchannel", "MusicStopped", "stop 0 1", "stream http://", "stopchannel", "MusicStopped", "play -1",
                      "MusicStarted applet 3"}, false, nullptr},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(Narrow(std::u16string_view(row.address)));
        m_Log.Clear();
        EXPECT_EQ(Request(3, Text(row.address), m_Room), row.calls);
        // Only a playlist waits for a download. For the other addresses the count of 0 also shows
        // that the download of an earlier row has been dropped.
        EXPECT_EQ(Connected(SGX_Tarvo::TH_STREAM_FILE_ASSET), row.playlist ? 1 : 0);
        if (row.playlist) { EXPECT_NE(Playlist(), nullptr); }
        if (row.warning)
            EXPECT_TRUE(m_Log.Has(row.warning));
        else
            EXPECT_FALSE(m_Log.Has("address refused"));
        // Derived from the recorded calls: a list that ends in a MusicStarted line means that a
        // stream plays. A list that is empty or ends in "MusicStopped" means the state bit must be
        // clear.
        const bool plays = !row.calls.empty() && row.calls.back().rfind("MusicStarted", 0) == 0;
        EXPECT_EQ((m_Root->m_State & SGX_Tarvo::STATE_STREAM) != 0, plays);
    }
    // Files on this machine never play from a room's data, nor devices: no file was loaded.
    for (const std::string& call : m_Calls) EXPECT_EQ(call.rfind("file", 0), std::string::npos);
}

TEST_F(RootMusic, StopsRequestsAndDownloads)
{
    using Calls = std::vector<std::string>;
    ASSERT_EQ(Request(3, Text(u"http://h/live"), m_Room).back(), "MusicStarted applet 3");
    // Id -1, an empty address or no applet: only the stop.
    EXPECT_EQ(Request(-1, Text(u"http://h/live"), m_Room), (Calls{"stopchannel", "MusicStopped"}));
    // The stop is announced again although the request before has already stopped the music,
    // because the sample itself is kept.
    EXPECT_EQ(Request(3, Text(), m_Room), (Calls{"stopchannel", "MusicStopped"}));
    EXPECT_EQ(Request(3, Text(u"http://h/live"), nullptr), (Calls{"stopchannel", "MusicStopped"}));
    EXPECT_EQ(m_Root->m_State & SGX_Tarvo::STATE_STREAM, 0u);

    // A second playlist while the first downloads: the first's end plays nothing.
    Request(4, Text(u"http://h/one.m3u"), m_Room);
    SGA_File* first = Playlist();
    ASSERT_NE(first, nullptr);
    Request(5, Text(u"http://h/two.m3u"), m_Room);
    SGA_File* second = Playlist();
    ASSERT_NE(second, nullptr);
    // Two separate files are needed, since the check below depends on the root applet telling the
    // old download from the current one.
    ASSERT_NE(first, second);
    m_Calls.clear();
    // Fired by hand on the replaced file, as if its download ended late. Playing it would override
    // the newer request.
    first->AssetEvent.Event_Fire(SGA_Asset::ASSET_LOADED);
    EXPECT_EQ(m_Calls, Calls{});
    second->AssetEvent.Event_Fire(SGA_Asset::ASSET_LOADED);
    ASSERT_FALSE(m_Calls.empty());
    // The id 5 comes from the second request and has been kept until its download was finished.
    EXPECT_EQ(m_Calls.back(), "MusicStarted applet 5");
    EXPECT_EQ(Connected(SGX_Tarvo::TH_STREAM_FILE_ASSET), 0);

    // A failed download stops and tells the user.
    InterfaceEventLog failures;
    failures.InterfaceEventLog_Watch(m_Ui);
    Request(6, Text(u"http://h/three.pls"), m_Room);
    ASSERT_NE(Playlist(), nullptr);
    m_Calls.clear();
    // The damaged file is reported by hand, so no server has to deliver one.
    Playlist()->AssetEvent.Event_Fire(SGA_Asset::ASSET_CORRUPTED);
    EXPECT_EQ(m_Calls, (Calls{"stopchannel", "MusicStopped"}));
    const std::vector<std::string> told = failures.InterfaceEventLog_Take();
    EXPECT_NE(std::find(told.begin(), told.end(), "StreamFileDownloadError"), told.end());

    // The playlist end of an old sample says nothing; of the current one MusicStopped.
    Request(7, Text(u"http://h/live"), m_Room);
    // Samples are stored in the order they were made: the last is the one playing now, the one
    // before it the sample it replaced.
    RecordingSample* current = m_Samples.back().get();
    RecordingSample* old = m_Samples[m_Samples.size() - 2].get();
    m_Calls.clear();
    old->m_PlaylistStopped.Event_Fire();
    EXPECT_EQ(m_Calls, Calls{});
    current->m_PlaylistStopped.Event_Fire();
    EXPECT_EQ(m_Calls, Calls{"MusicStopped"});

    // The requesting applet's deletion stops the sample; the login start and the reset stop the stream.
    m_Calls.clear();
    m_Applets->AppletController_AppletDelete(m_Room);
    // The applet has been deleted, so the pointer is cleared to keep it from being used again.
    m_Room = nullptr;
    // Searched for instead of comparing the whole list, because the deletion may cause other calls
    // around it.
    EXPECT_NE(std::find(m_Calls.begin(), m_Calls.end(), "stop 0 1"), m_Calls.end());
    m_Calls.clear();
    m_Root->Tarvo_StartLogin(0);
    EXPECT_EQ(m_Calls, (Calls{"stopchannel", "MusicStopped"}));
}

TEST_F(RootMusic, WithoutSoundNothingPlays)
{
    m_SoundOn = false;
    // No sample can be made, so not even a stop is recorded, and above all no MusicStarted is
    // announced for music that cannot be heard.
    EXPECT_EQ(Request(3, Text(u"http://h/live"), m_Room), std::vector<std::string>{});
    EXPECT_EQ(m_Root->m_State & SGX_Tarvo::STATE_STREAM, 0u);
}

TEST_F(RootMusic, HostileAddressesAreHandledSafely)
{
    std::u16string huge = u"http://h/" + std::u16string(65536, u'a');
    std::u16string control = u"http://h/\x01\x02\n\r";
    for (const std::u16string& address : {huge, control, std::u16string(u"www."), huge + u".m3u"})
        Request(3, Text(address.c_str()), m_Room);
    EXPECT_FALSE(m_Log.Has("address refused"));
    // Room ids at the 32-bit limits: the lowest is refused, the highest names its applet.
    m_Root->Tarvo_CreateChatScene(INT32_MAX, Text(), Text(), nullptr);
    // The id is turned into text to find the applet again, so the lookup for "2147483647" must
    // survive both directions without overflow.
    EXPECT_NE(Room(INT32_MAX), nullptr);
}

namespace
{
// The room 1 of the world on the room test server; the presence test server hands out its tokens.
class RootRoomCapability : public RootRooms
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RootRooms::SetUp());
        // User 17 is the own user and user 18 owns the room, so the test enters a room that
        // belongs to somebody else.
        m_World.addUser({17, "me", "avatar-f", 0, 0, 0, 0, ""});
        m_World.addUser({18, "rowan", "avatar-m", 0, 0, 0, 0, ""});
        worldtest::Room lounge;
        lounge.id = 1;
        lounge.name = "Lounge";
        lounge.owner = 18;
        m_World.addRoom(lounge);
        // The room server has to exist before its address can be entered in the world, and the
        // presence server gets the finished world last.
        m_RoomServer = std::make_unique<roomtest::RoomTestServer>(std::string(ANW_GetDefaultMessageKey()), m_World, 1);
        m_World.setRoomServer(1, m_RoomServer->address());
        m_Server->serveRooms(&m_World);
        // Marks the own user as online; a scene request is dropped while this state is 0.
        m_Presence->Presence_GetUser()->m_PresenceState = 1;
    }
    void TearDown() override
    {
        // The applets and their sessions are taken down first, so the room server is still there
        // while they let go of it.
        RootRooms::TearDown();
        m_RoomServer.reset();
    }
    worldtest::World m_World;
    std::unique_ptr<roomtest::RoomTestServer> m_RoomServer;
};
} // namespace

TEST_F(RootRoomCapability, ALinkEntersTheRoomAndClosingItsTabBringsTheOwnAvatarBack)
{
    m_Pipe->HandleCommand(Text(u"tarvo:EnterScene(1)"));
    SGX_ChatScene* room = Room(1);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(Rooms(), 1);
    // The connecting box stands in the root applet's scene; its appearance (drawn by the windows,
    // which this world does not step) starts the room's login.
    ASSERT_NE(room->ChatScene_GetConnectingBox(), nullptr);
    room->OnConnectingBoxShownImplementation(EVS_RecordT<>{});
    EXPECT_TRUE(Called("scene_get_token")) << "the room's login asks for its token";
    EXPECT_TRUE(Until(
        [&]
        {
            // Nothing else steps the session here, so each round of waiting drives it by hand. It
            // may not exist in the first rounds, hence the null check.
            if (auto* session = room->RoomApplet_GetSession()) session->Heartbeat(25.0f);
            return m_RoomServer->count("auths3") >= 1;
        }))
        << "and logs in at the room server";
    // Unlike the requested id, the active applet changes only when the room is ready to be shown,
    // so this has to be waited for.
    EXPECT_TRUE(Until([&] { return m_Root->Tarvo_GetActiveApplet()->ActiveApplet_GetActiveApplet() == room; }));

    m_Menu->TarvoMenuSceneTabClosed.Event_Fire(1);
    Pump();
    EXPECT_EQ(Room(1), nullptr);
    EXPECT_EQ(m_Probe.m_Deleted, std::vector<std::string>{"chatscene-1"});
    // The check is on the applet really in front, not just on the request for it: the own avatar
    // must have taken over from the deleted room.
    EXPECT_TRUE(Until([&] { return m_Root->Tarvo_GetActiveApplet()->ActiveApplet_GetActiveApplet() == m_Root->m_UserApplet.Get(); }));
}
