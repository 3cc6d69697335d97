// The root applet's rooms and private chats on the presence test server: entering and leaving
// rooms, the own avatar beside them, the main menu's tabs, the background click, and the requests
// of the interface controller and the named pipe.
#include "applets/presence_chat_world.h"

#include "application/src/application_main/app_services.h"
#include "application/src/application_main/sgb_named_pipe.h"
#include "applets/room/sgx_chat_scene.h"
#include "applets/root/sgx_preview.h"
#include "applets/root/sgx_tarvo.h"
#include "applets/root/sgx_user.h"
#include "applets/sgx_applet_services.h"
#include "presence/sgp_animation_list.h"
#include "presence/sgp_list_records.h"
#include "ui/observers/sgi_animation_interface.h"
#include "presence/sgp_presence_controller.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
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
    void On(const EVS_RecordT<SGX_Applet*>& record)
    {
        CON_Array1D<SGX_ChatScene*> rooms;
        m_Applets->AppletController_GetAppletsOfClass(rooms);
        m_Deleted.push_back(Narrow(std::u16string_view(record.Arg<0>()->Node_GetName().StringMemory_GetText())));
        m_RoomsAtDeletion.push_back(rooms.Array_GetCount());
    }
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
    void Watch(SGI_InterfaceController* ui)
    {
        const std::pair<EVS_EventT<>*, const char*> plain[] = {
            {&ui->HideDjBrowser, "HideDjBrowser"}, {&ui->HideQuizBrowser, "HideQuizBrowser"},
            {&ui->ShowDjBrowser, "ShowDjBrowser"}};
        for (const auto& [event, name] : plain)
        {
            EVS_Connect(*event, ui, this, m_Plain, &BrowserEvents::OnPlain);
            m_Names[event] = name;
        }
        EVS_Connect(ui->ShowHideWebBrowser, ui, this, m_Integer, &BrowserEvents::OnInteger);
    }
    std::vector<std::string> Take() { return std::exchange(m_Lines, {}); }
    void OnPlain(const EVS_RecordT<>& record) { m_Lines.push_back(m_Names[record.m_Event]); }
    void OnInteger(const EVS_RecordT<int32_t>& record)
    {
        m_Lines.push_back("ShowHideWebBrowser " + std::to_string(record.Arg<0>()));
    }
    std::map<const EVS_Event*, std::string> m_Names;
    std::vector<std::string> m_Lines;
    EVS_HandlerTemplate<BrowserEvents> m_Plain;
    EVS_HandlerTemplate<BrowserEvents> m_Integer;
};

class RootRooms : public PresenceChatWorld
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PresenceChatWorld::SetUp());
        SGS_ChatScene::History::GetStaticInstance()->History_Reset();
        // The named pipe and the shell's road from "EnterScene(" to the interface controller.
        m_Pipe = new SGB_NamedPipe();
        SGX_AppletServices& services = SGX_GetAppletServices();
        services.namedPipe = m_Pipe;
        services.chatRequestReceived = &m_Pipe->ChatRequestReceived;
        services.equipItemRequestReceived = &m_Pipe->EquipItemRequestReceived;
        services.playAnimRequestReceived = &m_Pipe->PlayAnimRequestReceived;
        services.toFrontReceived = &m_Pipe->ToFrontReceived;
        APP_GetServices().sceneRequestReceived = [](const Text& text, int32_t roomId)
        {
            if (SGI_InterfaceController* ui = SGI_GetInterfaceController())
                ui->SceneRequestReceived.Event_Fire(text, roomId, nullptr);
        };
        m_Ui = SGI_GetInterfaceController();
        ASSERT_NE(m_Ui, nullptr);
        m_Root->OnLoginCompletedPRCImplementation(EVS_RecordT<>{});
        m_Menu = static_cast<SGS_Tarvo*>(m_Root->Tarvo_GetMainMenu());
        ASSERT_NE(m_Menu, nullptr);
        ASSERT_NE(m_Root->_UserApplet.Get(), nullptr);
        m_Events.Watch(m_Ui);
        m_Probe.m_Applets = m_Applets;
        EVS_Connect(m_Applets->AppletGetsDeleted, m_Applets, &m_Probe, m_Probe.m_Handler, &DeletionProbe::On);
    }
    void TearDown() override
    {
        m_Probe.m_Handler.Handler_DisconnectAll();
        m_Events.m_Plain.Handler_DisconnectAll();
        m_Events.m_Integer.Handler_DisconnectAll();
        APP_GetServices().sceneRequestReceived = nullptr;
        SGX_GetAppletServices() = SGX_AppletServices{};
        SGS_ChatScene::History::GetStaticInstance()->History_Reset();
        PresenceChatWorld::TearDown();
        delete m_Pipe;
    }
    SGX_ChatScene* Room(int32_t id)
    {
        SGX_Applet* applet = m_Applets->AppletController_GetApplet(u"SGX_ChatScene", W(std::to_string(id)));
        return RTTI_IsKindOf(applet, SGX_ChatScene::GetStaticClass()) ? static_cast<SGX_ChatScene*>(applet)
                                                                        : nullptr;
    }
    int32_t Rooms()
    {
        CON_Array1D<SGX_ChatScene*> rooms;
        return m_Applets->AppletController_GetAppletsOfClass(rooms);
    }
    int32_t Connected(SGX_Tarvo::HANDLER row) const { return m_Root->Tarvo_GetConnectionCount(row); }
    std::vector<std::string> Fired(std::initializer_list<const char*> names)
    {
        std::vector<std::string> out;
        for (const std::string& line : m_Events.Take())
            for (const char* name : names)
                if (line.rfind(name, 0) == 0) out.push_back(line);
        return out;
    }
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
        m_Probe.m_Deleted.clear();
        m_Probe.m_RoomsAtDeletion.clear();
        if (row.lastRoom > 0) SGS_ChatScene::History::GetStaticInstance()->History_Add(Text(u"r"), row.lastRoom);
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
        if (before) EXPECT_EQ(room, before) << "not made again";
        EXPECT_EQ(m_Probe.m_Deleted, row.deleted[0] ? std::vector<std::string>{row.deleted} : std::vector<std::string>{});
        // The old room applet went before the new one was made.
        for (int32_t count : m_Probe.m_RoomsAtDeletion) EXPECT_EQ(count, 1);
        EXPECT_EQ(Connected(SGX_Tarvo::TH_CHAT_SCENE_INPUT_FOCUS_SET), 1);
        EXPECT_LE(Connected(SGX_Tarvo::TH_SCENE_CONNECTION_ESTABLISHED), 1);
        EXPECT_EQ(m_Root->Tarvo_GetActiveApplet()->ActiveApplet_GetRequestedId(), row.roomAfter);
        EXPECT_EQ(m_Applets->AppletController_HasChatApplet(nullptr), 1);
    }
}

TEST_F(RootRooms, ClosingTheRoomTabDeletesTheRoomAndBringsTheOwnAvatarBack)
{
    m_Root->Tarvo_CreateChatScene(4, Text(), Text(), nullptr);
    ASSERT_NE(Room(4), nullptr);
    // Clicks: the room is shown (a room still connecting goes when it steps back).
    m_Events.Take();
    m_Menu->TarvoMenuSceneTabClicked.Event_Fire(4);
    EXPECT_EQ(m_Root->Tarvo_GetActiveApplet()->ActiveApplet_GetRequestedId(), 4);
    const std::vector<std::string> fired = Fired({"ShowDjBrowser"});
    EXPECT_FALSE(fired.empty());
    m_Menu->TarvoMenuSceneTabClicked.Event_Fire(5);
    EXPECT_TRUE(m_Log.Has("scene not found: 5"));
    EXPECT_TRUE(m_Log.Has("SGX_Tarvo::OnTarvoMenuSceneTabClickedImplementation"));
    m_Menu->TarvoMenuSceneTabClosed.Event_Fire(5);
    EXPECT_TRUE(m_Log.Has("SGX_Tarvo::OnTarvoMenuSceneTabClosedImplementation"));
    ASSERT_NE(Room(4), nullptr);

    m_Menu->TarvoMenuSceneTabClosed.Event_Fire(4);
    Pump();
    EXPECT_EQ(Rooms(), 0);
    EXPECT_EQ(m_Probe.m_Deleted, std::vector<std::string>{"chatscene-4"});
    Pump();
    // The last room went: the own avatar is asked for again.
    EXPECT_EQ(m_Root->Tarvo_GetActiveApplet()->ActiveApplet_GetRequestedType(), SGX_ActiveApplet::AT_USER);
}

TEST_F(RootRooms, PrivateChatsOpenReopenAndKeepTheirTabs)
{
    // A stranger opens nothing; the direct request says why.
    EXPECT_EQ(m_Root->Tarvo_CreatePresenceChat(9, 1, nullptr), nullptr);
    EXPECT_TRUE(m_Log.Has("buddy data not found"));

    // The server's observation of a buddy opens the chat; of a stranger nothing.
    m_Presence->ObserveUserStart.Event_Fire(9);
    EXPECT_EQ(Chat(9), nullptr);
    Server({"obss2 id=5 rc=ok"});
    ASSERT_TRUE(Until([&] { return Chat(5) != nullptr; }));
    SGX_PresenceChat* chat = Chat(5);
    EXPECT_EQ(Narrow(std::u16string_view(chat->Node_GetName().StringMemory_GetText())), "presencechat-5");
    EXPECT_EQ(Connected(SGX_Tarvo::TH_CHAT_SESSION_STARTED), 1);
    EXPECT_EQ(Connected(SGX_Tarvo::TH_CHAT_SESSION_STOPPED), 1);
    EXPECT_EQ(Connected(SGX_Tarvo::TH_PRESENCE_CHAT_INPUT_FOCUS_SET), 1);
    ASSERT_TRUE(Until([&] { return (chat->PresenceChat_GetFlags() & SGX_PresenceChat::PC_SESSION_RUNNING) != 0; }));
    // The running session has its tab, with the buddy's name; the own avatar steps back.
    EXPECT_EQ(Tabs(), std::vector<std::string>{"ChatTab-5 bob"});

    // The session ends: the tab goes. Reopened with a position: the same applet, its tab again.
    chat->PresenceChat_StopChatSession();
    EXPECT_EQ(Tabs(), std::vector<std::string>{});
    const int32_t applets = m_Applets->AppletController_GetNumOfApplets();
    const PIG_Point at{40, 30};
    EXPECT_EQ(m_Root->Tarvo_CreatePresenceChat(5, 1, &at), chat);
    EXPECT_EQ(m_Applets->AppletController_GetNumOfApplets(), applets);
    EXPECT_EQ(Tabs(), std::vector<std::string>{"ChatTab-5 bob"});
    EXPECT_EQ(Connected(SGX_Tarvo::TH_CHAT_SESSION_STARTED), 1);

    // A room taking the focus makes the running chat inactive and shows the room.
    m_Root->Tarvo_CreateChatScene(3, Text(), Text(), nullptr);
    ASSERT_NE(Room(3), nullptr);
    Room(3)->SceneInputFocusSet.Event_Fire();
    EXPECT_EQ(chat->PresenceChat_GetParticipantState(), SGX_PresenceChat::PS_INACTIVE);

    // Deleted: the presence server hears the end, the tab goes.
    m_Applets->AppletController_AppletDelete(chat);
    EXPECT_EQ(Tabs(), std::vector<std::string>{});
    EXPECT_TRUE(Sent("obse2"));
}

TEST_F(RootRooms, BuddyIdsAreReadFromNodeNames)
{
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
        m_Log.Clear();
        SGX_Applet* preview = nullptr;
        if (row.preview)
        {
            DAB_Node* made = Factory()->Node_Create(MOS_StringTemp(u"SGX_Preview"),
                                                    MOS_StringTemp(u"preview-previewapplet"), 0);
            ASSERT_TRUE(RTTI_IsKindOf(made, SGX_Preview::GetStaticClass()));
            preview = static_cast<SGX_Preview*>(made);
            m_Applets->Node_GetChild(u"applets", 0)->Node_ChildAttach(preview);
            m_Root->_PreviewApplet.Reference_Assign(preview);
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
        EXPECT_EQ(Fired({"HideDjBrowser", "HideQuizBrowser"}), row.fired);
        if (row.what == std::string("user tab"))
            EXPECT_EQ(m_Root->Tarvo_GetCurrentApplet(), m_Root->_UserApplet.Get());
        if (row.what == std::string("chat tab")) EXPECT_EQ(m_Root->Tarvo_GetCurrentApplet(), chat);
        if (preview)
        {
            EXPECT_EQ(Narrow(std::u16string_view(
                          m_Root->Tarvo_GetActiveApplet()->ActiveApplet_GetRequestedName().StringMemory_GetText())),
                      "previewapplet");
            // Closing the shop tab deletes the preview applet.
            m_Menu->TarvoMenuChatTabClosed.Event_Fire(0);
            Pump();
            EXPECT_EQ(m_Root->_PreviewApplet.Get(), nullptr);
        }
    }
    // Closing the buddy's tab quits the chat.
    m_Menu->TarvoMenuChatTabClosed.Event_Fire(5);
    EXPECT_TRUE(Sent("obse2"));
    EXPECT_TRUE(Until([&] { return Chat(5) == nullptr; }));
}

TEST_F(RootRooms, TheChatTabClosesTheBuddysBalloons)
{
    SGX_PresenceChat* chat = m_Root->Tarvo_CreatePresenceChat(5, 1, nullptr);
    ASSERT_NE(chat, nullptr);
    SGS_PopupEvents* popups = m_Root->_PopupEvents.Get();
    ASSERT_NE(popups, nullptr);
    for (int32_t id : {5, 6})
        popups->m_SystemEvents.push_back(std::make_unique<SGS_PopupEvents::SystemEvent>(
            popups, SGS_PopupEvents::SE_NEWCHATMESSAGE, id, Text(u"hi"), 1, Text(u"x")));
    popups->m_SystemEvents.push_back(std::make_unique<SGS_PopupEvents::SystemEvent>(
        popups, SGS_PopupEvents::SE_BUDDYPRESENCECHANGED, 5, Text(), 1, Text(u"x")));
    m_Menu->TarvoMenuChatTabClicked.Event_Fire(5);
    std::vector<std::pair<int32_t, int32_t>> left;
    for (const auto& event : popups->m_SystemEvents) left.emplace_back(event->type, event->id);
    EXPECT_EQ(left, (std::vector<std::pair<int32_t, int32_t>>{{SGS_PopupEvents::SE_NEWCHATMESSAGE, 6},
                                                              {SGS_PopupEvents::SE_BUDDYPRESENCECHANGED, 5}}));
}

TEST_F(RootRooms, BackgroundClicksOpenAndCloseThePanel)
{
    SGS_Scene* scene = m_Root->Applet_GetScene();
    ASSERT_NE(scene, nullptr);
    const auto click = [&](int32_t button)
    {
        m_Events.Take();
        m_Ui->BackGroundPicked.Event_Fire(SGS_ScenePick::BUTTON_TYPE(button));
        return Fired({"ShowHideWebBrowser"});
    };
    m_Root->_MaxiBrowser.Reference_Assign(nullptr);
    using Lines = std::vector<std::string>;
    EXPECT_EQ(click(0), Lines{}) << "button 0 only closes";
    EXPECT_EQ(click(1), Lines{});
    // An exclusive-input member keeps every click.
    SGS_WebBrowserCef* holder = scene->CreateMember<SGS_WebBrowserCef>(u"77", nullptr, 0);
    ASSERT_NE(holder, nullptr);
    m_Root->Tarvo_SetExclusiveInputMember(holder);
    EXPECT_EQ(click(2), Lines{});
    m_Root->Tarvo_SetExclusiveInputMember(nullptr);
    // Without an open panel button 2 opens one; with one, buttons 0 and 2 close it.
    EXPECT_EQ(click(2), Lines{"ShowHideWebBrowser 1"});
    m_Root->_MaxiBrowser.Reference_Assign(nullptr);
    SGS_MaxiBrowser* panel = scene->CreateMember<SGS_MaxiBrowser>(u"testpanel", nullptr, 0);
    ASSERT_NE(panel, nullptr);
    panel->Member_EnterState(SGS_Member::CH_SHOWN);
    ASSERT_EQ(panel->Menu_IsShown(), 1);
    m_Root->_MaxiBrowser.Reference_Assign(panel);
    EXPECT_EQ(click(0), Lines{"ShowHideWebBrowser 0"});
    m_Root->_MaxiBrowser.Reference_Assign(panel);
    EXPECT_EQ(click(2), Lines{"ShowHideWebBrowser 0"});
    EXPECT_EQ(click(1), Lines{});
}

TEST_F(RootRooms, DeletedWebBrowsersGoByTheirKind)
{
    SGS_Scene* scene = m_Root->Applet_GetScene();
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->CreateMember<SGS_WebBrowserCef>(u"4", nullptr, 0), nullptr);
    ASSERT_NE(scene->CreateMember<SGS_QuizBrowser>(u"6", nullptr, 0), nullptr);
    const auto gone = [&](int32_t kind, int32_t window)
    {
        SGS_BrowserParams params;
        params.kind = kind;
        params.window = window;
        m_Ui->DeleteWebBrowser.Event_Fire(params);
        Pump();
        return scene->FindMember<SGS_WebBrowserCef>(MOS_StringTemp(Text(window))) == nullptr;
    };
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
    int32_t AnimationInterface_CheckAnimation(int32_t id, int32_t& playing) override
    {
        playing = id == m_Playing ? 1 : 0;
        return 1;
    }
    void AnimationInterface_StartAnimation(int32_t id, const Text& name, int32_t mode, int32_t second,
                                           const Text&) override
    {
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

class AnimatedApplet : public DAB_Node, public SGI_AnimationSource
{
    RTTI_DECLARE_CLASS_INLINE(AnimatedApplet, "AnimatedApplet", DAB_Node)

public:
    RTTI_Node* Applet_GetAnimationInterface() override { return &m_Animations; }
    RecordingAnimations m_Animations;
};
} // namespace

TEST_F(RootRooms, InvitationsAndSceneRequestsEnterTheirRoom)
{
    m_Ui->RoomInvitationClicked.Event_Fire(1);
    EXPECT_TRUE(m_Log.Has("invitation data not found"));
    EXPECT_EQ(Rooms(), 0);
    Server({"invi fid=8 tid=17 id=77 name=Loft ticket=T1 ac=x fname=dan tname=me"});
    ASSERT_TRUE(Until([&] { return m_Presence->Presence_GetInvitation(1) != nullptr; }));
    m_Ui->RoomInvitationClicked.Event_Fire(1);
    EXPECT_NE(Room(77), nullptr);

    // Offline a request is dropped; online it enters, from the pipe's link too.
    SGD_User* own = m_Presence->Presence_GetUser();
    own->m_PresenceState = 0;
    MAT_Vector2 start{3.0f, 4.0f};
    m_Ui->SceneRequestReceived.Event_Fire(Text(u"ignored"), 5, &start);
    EXPECT_EQ(Room(5), nullptr);
    own->m_PresenceState = 1;
    m_Pipe->HandleCommand(Text(u"tarvo:EnterScene(5)"));
    ASSERT_NE(Room(5), nullptr);
    EXPECT_EQ(Room(77), nullptr) << "one room at a time";
    EXPECT_EQ(Room(5)->ChatScene_GetSceneId(), 5);
}

TEST_F(RootRooms, PlayRequestsToggleTheOwnAvatarsAnimation)
{
    AnimatedApplet applet;
    m_Ui->InterfaceController_SetCurrentApplet(&applet);
    // The own avatar wears avatar 3 of template 300.
    Server({"avau id=3 tid=300 ta=avatar-a tn=A oid=17"});
    m_Presence->Presence_GetUser()->m_AvatarId = 3;
    ASSERT_TRUE(Until([&] { return m_Presence->Presence_GetCurrentAvatarTemplateId() == 300; }));
    SGP_AnimationList* list = m_Presence->Presence_GetAnimationList();
    ASSERT_NE(list, nullptr);
    list->AnimationList_UpdateAnimation(41, 900, Text(u"wave"), Text(u"Wave"), 300, 0);
    list->AnimationList_UpdateAnimation(42, 901, Text(u"bow"), Text(u"Bow"), 301, 0);
    list->AnimationList_UpdateAnimation(43, 902, Text(u"nod"), Text(u"Nod"), 0, 0);
    ASSERT_NE(list->AnimationList_FindAnimation(41), nullptr);

    struct Row
    {
        const char* what;
        int32_t id;
        const char16_t* name;
        std::vector<std::string> calls;
        const char* warning;
    };
    const std::vector<Row> rows = {
        {"by name, no look-up", 999, u"dance", {"start 999 dance 7 0"}, nullptr},
        {"unknown instance", 998, u"", {}, "specified animation instance not found. id = 998"},
        {"another template", 42, u"", {}, nullptr},
        {"no template", 43, u"", {}, nullptr},
        {"own template", 41, u"", {"start 41  7 0"}, nullptr},
        {"own template again: stops", 41, u"", {"stop 41"}, nullptr},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        m_Log.Clear();
        applet.m_Animations.m_Calls.clear();
        m_Pipe->PlayAnimRequestReceived.Event_Fire(row.id, Text(row.name), 7);
        EXPECT_EQ(applet.m_Animations.m_Calls, row.calls);
        if (row.warning)
            EXPECT_TRUE(m_Log.Has(row.warning));
        else
            EXPECT_FALSE(m_Log.Has("SGX_Tarvo::OnPlayAnimRequestReceivedImplementation"));
    }
    m_Ui->InterfaceController_SetCurrentApplet(nullptr);
}

TEST_F(RootRooms, PipeRequestsReachThePresenceServer)
{
    m_Pipe->HandleCommand(Text(u"tarvo:StartChat(cleo)"));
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
    EXPECT_TRUE(m_Log.Has("equip in progress"));
    m_Presence->m_PendingEquip = 0;
}

TEST_F(RootRooms, ToFrontAndTheTrayIconShowTheMainMenu)
{
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass == 0 ? "pipe" : "tray icon");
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
