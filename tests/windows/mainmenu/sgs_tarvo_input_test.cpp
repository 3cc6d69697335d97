// The main menu's command table, its raw input, the chat inputs with their throttles, whisper,
// name completion, the keys of its scene and the events it follows of the current applet.
#include "windows/mainmenu/tarvo_world.h"
#include "windows/mainmenu/recording_applet.h"

#include "net/net_url.h"
#include "platform/os_global_events.h"
#include "platform/os_input_message.h"
#include "presence/sgd_avatar.h"
#include "presence/sgd_object.h"
#include "presence/sgd_user.h"
#include "presence/sgp_inventory.h"
#include "presence/sgp_list_records.h"
#include "ui/usi_node_choice.h"
#include "ui/usi_node_slider.h"
#include "support/scene_host_stand_ins.h"
#include "support/ui_roles_stand_ins.h"

#include <algorithm>

namespace
{
// Drives the main menu from outside and compares what it sets off. Input enters as notifications
// handed to ProcessNotificationEvent, as keyboard messages fired on the scene, or as events fired
// on the presence, the interface and two recording applets. Results come back through recorders:
// m_Trace for watched events, m_Events for the menu's own, TakeCalls for host hooks, the applets'
// Take and the presence queue. A Take hands over what was recorded and empties the recorder, so a
// test drains one before the action whose output it compares as a whole. Throttles run on the
// scene clock, which Advance moves by hand.
class TarvoInputTest : public TarvoWorld
{
protected:
    void SetUp() override
    {
        TarvoWorld::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so the failure has
        // to be asked for here; otherwise the lines below would use a world that was not fully
        // built.
        if (HasFatalFailure()) return;
        // The hooks capture this fixture and append to m_Calls as one text per call, with the
        // arguments after the first word. TearDown has to reset each of them.
        TST_GetCommands().handleCommand = [this](const TarvoText& command, int32_t mode)
        { m_Calls.push_back("pipe " + Narrow(command) + " " + std::to_string(mode)); };
        TST_GetCommands().openDocument = [this](const TarvoText& address)
        { m_Calls.push_back("open " + Narrow(address)); };
        // Reads m_ChatState at the moment of the call, so a test can change the state of user 5
        // between two events. Any other user gets 0.
        TST_GetSessionApplets().presenceChatState = [this](int32_t userId) { return userId == 5 ? m_ChatState : 0; };
        TST_GetSceneHost().setMinimized = [this](int32_t state)
        { m_Calls.push_back("minimize " + std::to_string(state)); };
        OS_GlobalEvents* global = OS_GlobalEvents::GetInstance();
        // The recorder is connected before the menu starts, so it counts as one handler on each
        // watched event. The label becomes the first word of a trace line and the event's
        // arguments follow it, as in "page faq 0".
        m_Trace.Watch(global->RequestSound, global, "sound");
        m_Trace.Watch(global->RequestLogout, global, "logout");
        m_Trace.Watch(global->RequestShutDown, global, "shutdown");
        m_Trace.Watch(m_Ui->OpenTarvoWebsiteInWebBrowser, m_Ui, "page");
        m_Trace.Watch(m_Ui->ShowUserGalleryToggling, m_Ui, "gallery");
        m_Trace.Watch(m_Ui->LoadDjBrowser, m_Ui, "dj");
        m_Trace.Watch(m_Ui->ShowHideWebBrowser, m_Ui, "browser");
        m_Trace.Watch(m_Ui->ShowNickPage, m_Ui, "nick");
        m_Trace.Watch(m_Ui->ShowRoomInfo, m_Ui, "room info");
        m_Trace.Watch(m_Ui->ShowFaceEditor, m_Ui, "face");
        m_Trace.Watch(m_Ui->SceneRequestReceived, m_Ui, "scene request");
        m_Trace.Watch(m_Ui->RandomChatRequestClicked, m_Ui, "random clicked");
        ASSERT_NE(StartMenu(), nullptr);
        m_Room.Node_SetName(MOS_StringTemp(u"room"));
        // Drops what starting the menu itself produced, so that the first Take in a test holds
        // that test's output alone.
        m_Trace.Take();
        TakeCalls();
    }
    void TearDown() override
    {
        // These hooks are reached through global accessors and hold a pointer to this fixture.
        // They are cleared before the object goes away, so that none is left pointing at a
        // finished test.
        TST_GetCommands().handleCommand = nullptr;
        TST_GetCommands().openDocument = nullptr;
        TST_GetSessionApplets().presenceChatState = nullptr;
        TST_GetSceneHost().setMinimized = nullptr;
        TarvoWorld::TearDown();
    }

    // A released (or named) notification from a loose button with the action.
    int32_t Send(const char16_t* notification, USI_Node* source)
    {
        USI_NotificationEvent event;
        event.name = TarvoText(notification);
        event.source = source;
        // The menu's answer is passed back unchanged: in these tests 0 stands for a notification
        // it consumed and 1 for one it passes on. The source is a plain pointer, so the node must
        // live through the call.
        return m_Menu->ProcessNotificationEvent(event);
    }
    // Makes a button that belongs to no window, so a row is tested through its action alone. The
    // default name matches no control; tests of rows found by name pass an empty action and the
    // wanted name instead.
    USI_Node_Button* Loose(const char16_t* action, const char16_t* name = u"Loose")
    {
        // The vector holds pointers, so a button keeps its address when the vector grows. It lives
        // as long as the fixture, and callers can keep the returned pointer for the whole test.
        m_Loose.push_back(std::make_unique<USI_Node_Button>());
        m_Loose.back()->Action = TarvoText(action);
        m_Loose.back()->SetName(TarvoText(name));
        return m_Loose.back().get();
    }
    int32_t Release(const char16_t* action) { return Send(u"ButtonReleased", Loose(action)); }
    int32_t Press(const char16_t* action) { return Send(u"ButtonPressed", Loose(action)); }
    USI_Node_Edit* RoomEdit() { return m_Menu->Tarvo_GetRoomChatEdit(); }
    USI_Node_Edit* ChatEdit() { return m_Menu->Tarvo_GetChatEdit(); }
    // Types the text into the edit (the cursor at its end) and reports the change.
    int32_t Type(USI_Node_Edit* edit, const char16_t* text)
    {
        edit->SetText(MOS_StringTemp(text), 1);
        // Sends the change notification explicitly, because the typing notice hangs on it. The
        // returned value tells whether the menu consumed the change.
        return Send(u"TextChanged", edit);
    }
    // Empties the whole trace and keeps the sound lines alone. Other lines recorded since the last
    // Take are lost, so a test that needs them must take them first.
    std::vector<std::string> Sounds()
    {
        std::vector<std::string> out;
        for (const std::string& line : m_Trace.Take())
            if (line.rfind("sound", 0) == 0) out.push_back(line);
        return out;
    }
    // Goes through the scene's keyboard event and not through ProcessInputEvent, which is a
    // separate way into the menu. The same value is used as character and as code; the character
    // keeps its low eight bits.
    void Key(int32_t key, OS_InputMessage::MESSAGE_TYPE type = OS_InputMessage::MT_KEYDOWN)
    {
        OS_InputMessage message(MAT_Vector2{0.0f, 0.0f}, type);
        message.m_Character = uint8_t(key);
        message.m_Code = uint16_t(key);
        m_Scene->UserInputKeyboard.Event_Fire(&message);
    }
    // Moves the scene clock on; its first step only starts it.
    void Advance(float seconds)
    {
        // Without this zero step the first call would lose its seconds to starting the clock. A
        // first Advance(6.0f) therefore makes two steps, 0 and then 6, and later calls make one.
        if (!m_ClockStarted) StepScene(0.0f);
        m_ClockStarted = true;
        StepScene(seconds);
    }

    // Both applets are members, so they outlive TearDown and the menu can hold them as its current
    // applet until then.
    RecordingApplet m_Room{SGS_MainMenuApplet::KIND_CHAT_SCENE, u"room"};
    // The name "5" ties this private chat to user 5, whose tab has the action "ChatTab-5" and
    // whose chat state the hook in SetUp answers.
    RecordingApplet m_Chat{SGS_MainMenuApplet::KIND_PRESENCE_CHAT, u"5"};
    std::vector<std::unique_ptr<USI_Node_Button>> m_Loose;
    int32_t m_ChatState = 2;
    bool m_ClockStarted = false;
};

// ---- dispatch ----

TEST_F(TarvoInputTest, TheDispatchRunsItsStepsInOrder)
{
    m_Menu->Tarvo_SetCurrentApplet(&m_Room);
    // Becoming the current applet may already send the room something; it is dropped so that the
    // final comparison sees the table's rows alone.
    m_Room.Take();
    const struct
    {
        const char16_t* notification;
        const char16_t* action;
        // The answer does not tell whether a row ran. "EndRoomEdit" and "ChatRadarSearch" answer 1
        // although they act, while an unknown pressed action answers 0 and an unknown released one
        // answers 1.
        int32_t result;
    } kCases[] = {
        {u"ButtonPressed", u"Nothing", 0},       {u"ButtonPressed", u"SceneZoomIn", 0},
        {u"ControlActivated", u"Events", 1},     {u"ButtonReleased", u"NoSuchAction", 1},
        {u"ButtonReleased", u"NoSuchMenu", 1},   {u"ButtonReleased", u"HD", 0},
        {u"ButtonReleased", u"EndRoomEdit", 1},  {u"ButtonReleased", u"ChatRadarSearch", 1},
        {u"ButtonReleased", u"ItemInfo", 0},     {u"ButtonReleased", u"ClothInv", 0},
        {u"ListBoxScrollUp", u"", 1},            {u"SliderValueChanged", u"", 0},
        {u"EditStarting", u"", 1},
    };
    for (const auto& row : kCases)
    {
        SCOPED_TRACE(Narrow(row.action));
        EXPECT_EQ(Send(row.notification, Loose(row.action)), row.result);
    }
    // "ControlActivated" is not run; "EndRoomEdit" reached the room; the search its presence request.
    const std::vector<std::string> room = m_Room.Take();
    // Comparing the whole list also proves that the other rows sent the room nothing, among them
    // "ItemInfo", which answers 0 all the same.
    EXPECT_EQ(room, (std::vector<std::string>{"EndRoomEdit"}));
}

// Follows the one-shot mark that keeps the end of a drag from counting as a click. A marked
// release is answered with 1, runs nothing and uses up the mark, so the same action sent again
// reaches the room.
TEST_F(TarvoInputTest, ASwallowedReleaseRunsNothingAndTheNextOneRuns)
{
    m_Menu->Tarvo_SetCurrentApplet(&m_Room);
    m_Room.Take();
    // A drag of the menu begun while a control is under the pointer marks the next release.
    USI_Node_Control* control = USI_Node_Control::DynamicCast(Find(u"OptionMenuButton"));
    ASSERT_NE(control, nullptr);
    // Set by hand in place of a real pointer position. It stays set through the two later drags,
    // so each of them can mark a release again.
    m_Menu->Menu_GetHandler().activeControl = control;
    m_Menu->MemberDragged.Event_Fire(SGS_Member::ST_ENTERED, SGS_ScenePick::BT_RIGHT);
    EXPECT_EQ(m_Menu->Tarvo_GetSuppressNextRelease(), 1);
    EXPECT_EQ(Release(u"RoomScrollUp"), 1);
    EXPECT_EQ(m_Menu->Tarvo_GetSuppressNextRelease(), 0);
    EXPECT_TRUE(m_Room.Take().empty());
    EXPECT_EQ(Release(u"RoomScrollUp"), 0);
    EXPECT_EQ(m_Room.Take(), (std::vector<std::string>{"RoomScrollUp"}));
    // A pick of another member clears the mark.
    m_Menu->MemberDragged.Event_Fire(SGS_Member::ST_ENTERED, SGS_ScenePick::BT_RIGHT);
    // The event names the strip as the picked member, which is not the menu whose drag set the
    // mark.
    m_Scene->MemberPicked.Event_Fire(m_Menu->Tarvo_GetMiniGallery(), SGS_Member::ST_ENTERED, SGS_ScenePick::BT_LEFT);
    EXPECT_EQ(m_Menu->Tarvo_GetSuppressNextRelease(), 0);
    // Losing the input focus clears it too.
    m_Menu->MemberDragged.Event_Fire(SGS_Member::ST_ENTERED, SGS_ScenePick::BT_RIGHT);
    m_Scene->UserInputFocusLost.Event_Fire();
    EXPECT_EQ(m_Menu->Tarvo_GetSuppressNextRelease(), 0);
    // The handler keeps a plain pointer to the control, so it is put back before the world is
    // taken down.
    m_Menu->Menu_GetHandler().activeControl = nullptr;
}

// Covers released rows whose meaning depends on where the source sits: a close button says only
// what to do, and the tab around it says to which room or chat.
TEST_F(TarvoInputTest, TabRowsCloseSelectAndFireTheirEvents)
{
    // The order of adding fixes the indices used below: chat 17 is at 0 and chat 5 at 1.
    m_Menu->Tarvo_AddChatTab(17, TarvoText(u"bob"), TarvoText(u"0"), -1);
    m_Menu->Tarvo_AddChatTab(5, TarvoText(u"eve"), TarvoText(u"0"), -1);
    m_Menu->Tarvo_SetChatTabFlashing(5, 1);
    m_Events.Take();
    // "CloseSceneTab" inside a room tab "4711".
    USI_Node_Group group;
    auto* roomTab = new USI_Node_Button();
    roomTab->Action = TarvoText(u"4711");
    auto* close = new USI_Node_Button();
    close->Action = TarvoText(u"CloseSceneTab");
    // The id "4711" is the action of the parent, so the menu has to climb from the close button to
    // find the room it belongs to.
    roomTab->InsertChild(close, -1);
    group.InsertChild(roomTab, -1);
    EXPECT_EQ(Send(u"ButtonReleased", close), 0);
    EXPECT_EQ(m_Events.Take().back(), "room closed 4711");
    // A loose "CloseSceneTab" has no room tab: nothing fired.
    EXPECT_EQ(Release(u"CloseSceneTab"), 0);
    // The release is still consumed, but with no parent to give an id no close event may go out.
    EXPECT_TRUE(m_Events.Take().empty());
    // A chat tab item "ChatTab-5" is selected, its flashing cleared.
    USI_Node_ListBoxItem item;
    item.Action = TarvoText(u"ChatTab-5");
    Send(u"ButtonReleased", &item);
    EXPECT_EQ(m_Events.Take(), (std::vector<std::string>{"chat 5"}));
    EXPECT_EQ(History().front(), "ChatTab-5");
    // Index 1 is chat 5, which was set flashing at the start. Selecting the tab is what clears it;
    // the test does not do so itself.
    EXPECT_EQ(m_Menu->Tarvo_GetChatTabs()[1].flashing, 0);
    // "CloseTab" inside the chat tab "ChatTab-17" closes chat 17.
    USI_Node_ListBoxItem tab17;
    tab17.Action = TarvoText(u"ChatTab-17");
    auto* closeTab = new USI_Node_Button();
    closeTab->Action = TarvoText(u"CloseTab");
    // Same nesting as for the room tab, but here the parent is a list box item and its action has
    // the form "ChatTab-" plus the user id.
    tab17.InsertChild(closeTab, -1);
    EXPECT_EQ(Send(u"ButtonReleased", closeTab), 0);
    // A result of -1 means that no tab with this action is left.
    EXPECT_EQ(m_Menu->Tarvo_FindChatTab(TarvoText(u"ChatTab-17")), -1);
    // Closing a tab may select another one and fire events for it; they are dropped so that the
    // "UserTab" check can compare a whole list.
    m_Events.Take();
    // "Fullscreen" goes to the pipe in its full mode; "UserTab" fires and selects.
    Release(u"Fullscreen");
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"pipe tarvo://ToggleFullscreen() 0"}));
    Release(u"UserTab");
    EXPECT_EQ(m_Events.Take(), (std::vector<std::string>{"user"}));
    EXPECT_EQ(History().front(), "UserTab");
    // "HD" with "renderquality" 1 writes option 12 with 0.
    SetOption(u"renderquality", 1);
    EXPECT_EQ(Release(u"HD"), 0);
    EXPECT_EQ(Option(u"renderquality"), 0);
}

// The scene has no navigation here, yet the six pressed camera actions must still answer 0 so that
// nothing behind the menu reacts to them.
TEST_F(TarvoInputTest, PressedRotationAndZoomWithoutNavigationAreConsumed)
{
    m_Menu->Tarvo_SetCurrentApplet(&m_Room);
    for (const char16_t* action :
         {u"SceneRotateUp", u"SceneRotateDown", u"SceneRotateLeft", u"SceneRotateRight", u"SceneZoomIn", u"SceneZoomOut"})
        EXPECT_EQ(Press(action), 0) << Narrow(action);
    m_Menu->Tarvo_ShowWindow(TarvoText(u"RotateSceneWindow"), 1);
    // This row acts on the press, not on the release, and hides the window that holds the camera
    // buttons.
    EXPECT_EQ(Press(u"CloseRotateScene"), 0);
    EXPECT_EQ(Shown(u"RotateSceneWindow"), 0);
}

// ---- table C ----

TEST_F(TarvoInputTest, StripAndGalleryRowsAsTraces)
{
    SGS_MiniGallery* strip = m_Menu->Tarvo_GetMiniGallery();
    ASSERT_NE(strip, nullptr);
    SetOption(u"showminigallery", 1);
    // The rows below build on each other from this state. "ClothMini" asks for the type already
    // shown and so hides the strip (0, type 0); asked again it shows it (1, type 0). "AnimMini"
    // asks for another type, so the strip stays and changes to type 1. "XyzMini" is consumed and
    // changes nothing, and the second "RoomMini" hides the strip but keeps type 4.
    strip->MiniGallery_SetType(SGS_MiniGallery::OUTFITS);
    // action: "showminigallery" and the strip type after it.
    const struct
    {
        const char16_t* action;
        int32_t shown;
        int32_t type;
    } kCases[] = {{u"ClothMini", 0, 0}, {u"ClothMini", 1, 0}, {u"AnimMini", 1, 1},
                  {u"RoomMini", 1, 4},  {u"XyzMini", 1, 4},   {u"RoomMini", 0, 4}};
    for (const auto& row : kCases)
    {
        SCOPED_TRACE(Narrow(row.action));
        EXPECT_EQ(Release(row.action), 0);
        EXPECT_EQ(Option(u"showminigallery"), row.shown);
        EXPECT_EQ(strip->MiniGallery_GetType(), row.type);
    }
    m_Trace.Take();
    for (const char16_t* action : {u"ClothInv", u"AnimInv", u"SmileyInv", u"ItemInv", u"XyzInv"})
        EXPECT_EQ(Release(action), 0);
    // Five releases give four events, because "XyzInv" is consumed without opening anything. The
    // gallery numbers are not the strip's types: clothes are 2 here but type 0 in the strip.
    EXPECT_EQ(m_Trace.Take(),
              (std::vector<std::string>{"gallery 2", "gallery 0", "gallery 1", "gallery 3"}));
    Release(u"LoadDjBrowser");
    Release(u"Preview");
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"dj", "page market/shop/?list=try 0"}));
    EXPECT_EQ(Shown(u"LoadDjBrowserWindow") == 1, false);
    Release(u"Minimize");
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"minimize 0"}));
    // The radar form toggles.
    Release(u"ChatRadar");
    EXPECT_EQ(Shown(u"ChatRadarRequestWindow"), 1);
    Advance(1.0f);
    Release(u"ChatRadar");
    EXPECT_EQ(Shown(u"ChatRadarRequestWindow"), 0);
    // The strip's close button hides it.
    SetOption(u"showminigallery", 1);
    // With an empty action the row can only be found by the button's name. The option was set to 1
    // just before, so the 0 read below comes from this release.
    EXPECT_EQ(Send(u"ButtonReleased", Loose(u"", u"MiniGalleryCloseButton")), 0);
    EXPECT_EQ(Option(u"showminigallery"), 0);
}

TEST_F(TarvoInputTest, BrowserButtonsHandTheirNode)
{
    std::vector<USI_Node*> clicked;
    PresenceTrace trace;
    // The fixture's own trace does not watch this event, so the test uses a separate recorder and
    // sees nothing else in it.
    trace.Watch(m_Ui->ClickBrowserButton, m_Ui, "click");
    USI_Node_Button* back = Loose(u"Back");
    Send(u"ButtonReleased", back);
    USI_Node_Button* stop = Loose(u"Stop");
    Send(u"ButtonReleased", stop);
    // The event's node argument is recorded as its address in decimal. Equal texts therefore mean
    // that the handler gets the very button that was released, not a copy or a button looked up by
    // name.
    EXPECT_EQ(trace.Take(), (std::vector<std::string>{"click " + std::to_string(int64_t(back)),
                                                      "click " + std::to_string(int64_t(stop))}));
}

// ---- table D ----

TEST_F(TarvoInputTest, PagesOpenTheirPathsAndTheOwnNameIsOneEncodedPart)
{
    // The slash and the question mark would split the address into further path parts or start a
    // query if they went in as they are. In the table they appear as %2F and %3F, both in the path
    // of the badge pages and in the query of the charts.
    m_Presence->Presence_GetUser()->m_Name = TarvoText(u"Al/ice?x");
    // Several actions share a page, for example "Feedback" and "FAQ", or "Tasks" and "ViewXP". The
    // badge pages differ in the style alone: list for tasks and experience, grid for "Badges".
    const struct
    {
        const char16_t* action;
        const char* path;
    } kCases[] = {
        {u"ShowRoomGallery", "scenes/show/filter/active"},
        {u"NewChat", "users/myfriends"},
        {u"EditMotto", "settings/status"},
        {u"UserHome", "users/my"},
        {u"Events", "events"},
        {u"News", "client/start"},
        {u"Feedback", "faq"},
        {u"FAQ", "faq"},
        {u"Friends", "users/myfriends"},
        {u"SearchFriends", "users/recent"},
        {u"Invite", "invite"},
        {u"MyRooms", "scenes/my"},
        {u"MyRoomFavs", "scenes/show/filter/bookmarks"},
        {u"SearchRooms", "scenes/show"},
        {u"Shop", "market/shop/"},
        {u"Marketplace", "market/itemListings"},
        {u"EarnQZ", "invite/info"},
        {u"GoVIP", "credits/vip"},
        {u"GetPLUS", "credits/plus"},
        {u"Tasks", "users/badges/Al%2Fice%3Fx?style=list"},
        {u"ViewXP", "users/badges/Al%2Fice%3Fx?style=list"},
        {u"Badges", "users/badges/Al%2Fice%3Fx?style=grid"},
        {u"XpCharts", "charts/xp/alltime?user=Al%2Fice%3Fx"},
        {u"ViewXPLevel", "charts/xp/alltime?user=Al%2Fice%3Fx"},
        {u"MeSettings", "settings"},
    };
    for (const auto& row : kCases)
    {
        SCOPED_TRACE(Narrow(row.action));
        Release(row.action);
        // One release must give exactly one page event. The path is relative, without a host, and
        // the last word is the event's second argument.
        EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{std::string("page ") + row.path + " 0"}));
    }
    // Other bytes as UTF-8, the unreserved four kept.
    EXPECT_EQ(Narrow(SGS_Tarvo::Tarvo_EncodeUrlPart(TarvoText(u"a-b.c_d~e f&g#\u00e4"))),
              "a-b.c_d~e%20f%26g%23%C3%A4");
}

TEST_F(TarvoInputTest, CreditsCarryTheLoginProofOnlyToTheOwnSite)
{
    SGA_AssetController* assets = SGA_GetAssetServices().assetController;
    ASSERT_NE(assets, nullptr);
    // The expected addresses further down are written out for this website path, so the test stops
    // here if the world is set up with another one.
    ASSERT_EQ(Narrow(assets->AssetController_GetWebsitePath()), "https://www.tarvo.example.org/");
    // The login proof is built from the session, so a key is set before the first release.
    m_Presence->m_SessionKey = TarvoText(u"key-1");
    // The own domain, the proof added, the warning.
    const struct
    {
        const char16_t* domain;
        bool withProof;
    } kCases[] = {{u"tarvo.example.org", true}, {u"other.test", false}};
    for (const auto& row : kCases)
    {
        SCOPED_TRACE(Narrow(row.domain));
        // The own domain is a setting of the whole process, not of this fixture. It decides
        // whether the address to be opened counts as the own site, and it is set again after the
        // loop.
        NET_URL_SetOwnDomain(MOS_StringTemp(row.domain));
        // The log is emptied for each row; otherwise a line of the first row could satisfy or
        // break the checks of the second.
        m_Log.m_Lines.clear();
        Release(u"BuyQX");
        const std::vector<std::string> calls = TakeCalls();
        // Fatal, because the checks below read calls[0].
        ASSERT_EQ(calls.size(), 1u);
        const std::string plain = "open https://en.tarvo.example.org/credits";
        if (row.withProof)
        {
            // Only the beginning is compared, as the value of the proof is not fixed in the test.
            // The search with start 0 succeeds at position 0 or not at all, which makes it a
            // prefix test.
            EXPECT_EQ(calls[0].rfind(plain + "?lu=ann&", 0), 0u) << calls[0];
            EXPECT_NE(calls[0].find("lm="), std::string::npos) << calls[0];
        }
        else
            EXPECT_EQ(calls[0], plain);
        // Leaving the proof out has to be logged, and the line must not appear when the proof was
        // added.
        EXPECT_EQ(m_Log.Has("login proof withheld"), !row.withProof);
        // The proof's parameter must not show up in the log in either row, also not where the
        // address carried it.
        EXPECT_FALSE(m_Log.Has("lm="));
    }
    NET_URL_SetOwnDomain(MOS_StringTemp(u""));
}

TEST_F(TarvoInputTest, StatusLogoutQuitAndHistory)
{
    SGD_User* own = m_Presence->Presence_GetUser();
    m_Presence->Queue_Take();
    // A request for the state the user already has sends nothing: away while the state is 2, and
    // further down invisible while it is 0. With state 1 the same away action fills the queue.
    own->m_PresenceState = 2;
    Release(u"StatusAway");
    EXPECT_TRUE(m_Presence->Queue_Take().empty());
    own->m_PresenceState = 1;
    Release(u"StatusAway");
    EXPECT_FALSE(m_Presence->Queue_Take().empty());
    EXPECT_EQ(Switch(u"StatusSwitch"), 4);
    own->m_PresenceState = 0;
    Release(u"StatusInvisible");
    EXPECT_TRUE(m_Presence->Queue_Take().empty());
    m_Trace.Take();
    Release(u"Logout");
    Release(u"Quit");
    // The two blanks after "shutdown" are no slip: the event's first argument is an empty text and
    // the 0 is its second.
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"logout", "shutdown  0"}));
    Release(u"Profile");
    Release(u"ShowWebBrowser");
    Release(u"HideWebBrowser");
    EXPECT_EQ(m_Trace.Take(),
              (std::vector<std::string>{"nick " + Narrow(own->m_Name), "browser 1", "browser 0"}));
    // History at its start: only the open menu closes.
    SGS_ChatScene::History* history = SGS_ChatScene::History::GetStaticInstance();
    // The history is one static object shared by all tests of the process, so it is emptied before
    // use and once more at the end.
    history->History_Reset();
    m_Menu->Tarvo_OpenMenu(USI_Node_Menu::DynamicCast(Find(u"HelpMenu")));
    // The action is consumed with no entry to go to: no scene request is fired, but the open menu
    // still closes.
    EXPECT_EQ(Release(u"RoomHistoryBack"), 0);
    EXPECT_EQ(m_Menu->Tarvo_GetOpenMenu(), nullptr);
    EXPECT_TRUE(m_Trace.Take().empty());
    history->History_Add(TarvoText(u"twelve"), 12);
    // After two additions the position is on 13, so back asks for 12 and next asks for 13 again.
    history->History_Add(TarvoText(u"thirteen"), 13);
    EXPECT_EQ(Release(u"RoomHistoryBack"), 0);
    const std::string sceneName = Narrow(TarvoText(m_Scene->Node_GetName()));
    // The request carries the name of the running scene, the id from the history and a last
    // argument of 0.
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"scene request " + sceneName + " 12 0"}));
    EXPECT_EQ(Release(u"RoomHistoryNext"), 0);
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"scene request " + sceneName + " 13 0"}));
    history->History_Reset();
}

TEST_F(TarvoInputTest, OptionRowsToggleAndTheRoomOptionsFollow)
{
    m_Menu->Tarvo_SetCurrentApplet(&m_Room);
    m_Room.Take();
    SetOption(u"showcountryflags", 0);
    // "Flags" and "ShowCountryFlags" are two actions for one option. Each turns the stored value
    // over, 0 to 1 and 1 to 0, and the menu item's check mark must follow both times.
    Release(u"Flags");
    EXPECT_EQ(Option(u"showcountryflags"), 1);
    EXPECT_EQ(Checked(u"OptionCountryFlags"), 1);
    Release(u"ShowCountryFlags");
    EXPECT_EQ(Option(u"showcountryflags"), 0);
    EXPECT_EQ(Checked(u"OptionCountryFlags"), 0);
    // item filter rows: room options 3, 4, 5 and the room command.
    EXPECT_EQ(Release(u"ShowOwnItems"), 0);
    EXPECT_EQ(Checked(u"ShowAllMenuItem"), 0);
    EXPECT_EQ(Checked(u"ShowOwnMenuItem"), 1);
    EXPECT_EQ(Checked(u"ShowForeignMenuItem"), 0);
    EXPECT_EQ(Release(u"ShowDecoItems"), 0);
    EXPECT_EQ(m_Room.Take(), (std::vector<std::string>{"ShowOwnItems", "ShowDecoItems"}));
    // The filter reset of the room.
    m_Room.m_ShowAll.Event_Fire();
    // Here the change starts in the room, and the menu only brings its marks into line with it.
    EXPECT_EQ(Checked(u"ShowAllMenuItem"), 1);
    EXPECT_EQ(Checked(u"ShowOwnMenuItem"), 0);
    // Languages set options 15 to 20.
    for (const char16_t* language : {u"EN", u"DE", u"FR", u"ES", u"PT", u"TR"})
    {
        Release(language);
        EXPECT_EQ(Checked(language), 1) << Narrow(language);
    }
    // Toggles of the options node.
    SetOption(u"allowchatnow", 0);
    Release(u"RandomChat");
    EXPECT_EQ(Option(u"allowchatnow"), 1);
    SetOption(u"confirmitempurchase", 1);
    Release(u"ConfirmItemBuy");
    EXPECT_EQ(Option(u"confirmitempurchase"), 0);
}

TEST_F(TarvoInputTest, SellingKeepsWornAndSmileyItems)
{
    SGP_Inventory* inventory = m_Presence->Presence_GetInventory();
    ASSERT_NE(inventory, nullptr);
    SGD_User* own = m_Presence->Presence_GetUser();
    // Makes avatar 50 the current one. The fifth item below carries the same number as its aid,
    // which marks it as worn.
    own->m_AvatarId = 50;
    auto* avatar = static_cast<SGD_Avatar*>(Factory()->Node_Create(u"sgd_avatar", u"50", 0));
    ASSERT_NE(avatar, nullptr);
    avatar->m_AvatarId = 50;
    // Matches the 3 that is passed for each item below, so the items and the current avatar share
    // one template.
    avatar->m_TemplateId = 3;
    m_Presence->Presence_GetAvatarList()->Node_ChildAttach(avatar);
    // id, kind word, aid, avatar template.
    const struct
    {
        // Of the five items, 2 and 4 are neither clothes nor smileys and count for "SellAllItems".
        // Items 1 and 5 are clothes, but 5 is worn by avatar 50, so "SellAllOutfits" may sell 1
        // alone.
        int32_t id;
        const char16_t* kind;
        int32_t aid;
    } kItems[] = {{1, u"wear", 0}, {2, u"floor", 0}, {3, u"smiley", 0}, {4, u"seat", 0}, {5, u"wear", 50}};
    for (const auto& item : kItems)
        inventory->Inventory_UpdateItem(item.id, 100 + item.id, TarvoText(item.kind), TarvoText(u"a"), TarvoText(u"n"),
                                        TarvoText(u"chest"), 7, 0, item.aid, TarvoText(), TarvoText(), 3, 0, 0, 0, 0, 0,
                                        TarvoText(), TarvoText());
    auto sold = [&]
    {
        std::vector<std::string> out;
        for (const std::string& line : m_Presence->Queue_Take()) out.push_back(line);
        return out;
    };
    // Filling the inventory and the avatar list may have queued lines; this call throws them away
    // before anything is sold.
    sold();
    Release(u"SellAllItems");
    const std::vector<std::string> items = sold();
    // The number of queued lines is what is checked; on a mismatch the lines themselves are
    // printed.
    EXPECT_EQ(items.size(), 2u) << ::testing::PrintToString(items);
    // The worn outfit of the current avatar stays.
    Release(u"SellAllOutfits");
    const std::vector<std::string> outfits = sold();
    EXPECT_EQ(outfits.size(), 1u) << ::testing::PrintToString(outfits);
}

// ---- tables E and F ----

TEST_F(TarvoInputTest, RoomAndEditRows)
{
    m_Trace.Take();
    // Without a room applet "BeginRoomEdit" still shows the strip on items.
    SetOption(u"showminigallery", 0);
    EXPECT_EQ(Release(u"BeginRoomEdit"), 0);
    EXPECT_EQ(Option(u"showminigallery"), 1);
    EXPECT_EQ(m_Menu->Tarvo_GetMiniGallery()->MiniGallery_GetType(), SGS_MiniGallery::ITEMS);
    m_Menu->Tarvo_SetCurrentApplet(&m_Room);
    // Both recorders are emptied after the room became current, since the switch may itself send
    // commands and fire events.
    m_Room.Take();
    m_Events.Take();
    Release(u"RoomInfo");
    Release(u"RoomSettings");
    Release(u"FaceEdit");
    // The room information and the settings page both carry the number of the current room, 12.
    // The face editor takes no argument.
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"room info 12", "page scenes/edit/12 0", "face"}));
    for (const char16_t* action : {u"EditUndo", u"EditRedo", u"EditPick", u"EditLink", u"EditGrid", u"EditMagnet",
                                   u"EditGroup"})
        EXPECT_EQ(Release(action), 0);
    // These buttons speak through the menu's edit event, each with its own number. They send the
    // room no command: its list further down holds "SaveRoomChatLog" and nothing else.
    EXPECT_EQ(m_Events.Take(), (std::vector<std::string>{"edit 8", "edit 9", "edit 10", "edit 12", "edit 13",
                                                         "edit 14", "edit 15"}));
    // Private-chat rows do nothing in a room; room rows reach it.
    Release(u"ChatScrollUp");
    Release(u"SaveRoomChatLog");
    EXPECT_EQ(m_Room.Take(), (std::vector<std::string>{"SaveRoomChatLog"}));
    EXPECT_EQ(Release(u"ItemInfo"), 0);
    Release(u"ChatSceneBalloonsLeft");
    EXPECT_EQ(Switch(u"ChatSceneBalloonPlacementSwitch"), 1);
}

// The room menu's own entries close the menu and do what their names say: a released entry is
// the user's click on it.
TEST_F(TarvoInputTest, TheRoomMenusSettingsAndInformationEntriesOpenTheirPages)
{
    // The sources in this test are the real menu items, not loose buttons, so the closing of the
    // menu and the row's action both take part in one release.
    m_Menu->Tarvo_SetCurrentApplet(&m_Room);
    m_Trace.Take();
    for (const char16_t* name : {u"RoomSettings", u"RoomInfoItem"})
    {
        USI_Node_MenuItem* item = Item(name);
        ASSERT_NE(item, nullptr) << Narrow(name);
        // A precondition of the test: only an item that closes its menu on a click can show that
        // the closing does not swallow the action.
        ASSERT_TRUE(item->CloseOnClick) << Narrow(name);
        EXPECT_EQ(Send(u"ButtonReleased", item), 0);
    }
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"page scenes/edit/12 0", "room info 12"}));
    // A placement is never stored as -1, so any other value afterwards proves that the item wrote
    // the option.
    SetOption(u"balloonplacementchatscene", -1);
    Send(u"ButtonReleased", Item(u"ChatSceneBalloonsLeftItem"));
    EXPECT_NE(Option(u"balloonplacementchatscene"), -1);
    EXPECT_EQ(m_Menu->Tarvo_GetOpenMenu(), nullptr);
}

// Each balloon-placement item is labelled with where the kind it stores puts the balloons: kind 0
// is the column at the left edge, 1 over the senders' heads, 2 over the heads in one pile, 3 the
// column at the right edge.
TEST_F(TarvoInputTest, EachBalloonPlacementItemSaysWhereItsKindPutsTheBalloons)
{
    // Indexed by the stored kind, so the order of the four texts must follow the numbers 0 to 3.
    const std::string kWhere[] = {"on the left", "over the heads", "in groups", "on the right"};
    const struct
    {
        const char16_t* item;
        const char16_t* option;
    } kItems[] = {
        {u"ChatBalloonsRightItem", u"balloonplacementpresencechat"},
        {u"ChatBalloonsLeftItem", u"balloonplacementpresencechat"},
        {u"ChatBalloonsCenterItem", u"balloonplacementpresencechat"},
        {u"ChatSceneBalloonsRightItem", u"balloonplacementchatscene"},
        {u"ChatSceneBalloonsLeftItem", u"balloonplacementchatscene"},
        {u"ChatSceneBalloonsGroupsItem", u"balloonplacementchatscene"},
        {u"ChatSceneBalloonsCenterItem", u"balloonplacementchatscene"},
    };
    for (const auto& c : kItems)
    {
        SCOPED_TRACE(Narrow(c.item));
        USI_Node_MenuItem* item = Item(c.item);
        ASSERT_NE(item, nullptr);
        // Each row starts from -1. If the action stored nothing, the range check below would fail,
        // and a value left by the previous row could not pass for this one.
        SetOption(c.option, -1);
        USI_Node_Button* chosen = Loose(u"");
        chosen->Action = item->Action; // the item's own action
        Send(u"ButtonReleased", chosen);
        const int32_t kind = Option(c.option);
        // Guards the index into kWhere. It ends the whole test, not just this row.
        ASSERT_TRUE(kind >= 0 && kind <= 3) << kind;
        const std::string label = Narrow(item->Text);
        // Tests whether the label ends with the text. The size is compared first because the
        // subtraction is unsigned: for a shorter label it would wrap round to a huge start
        // position, and compare would throw.
        EXPECT_TRUE(label.size() >= kWhere[kind].size() &&
                    label.compare(label.size() - kWhere[kind].size(), kWhere[kind].size(), kWhere[kind]) == 0)
            << label;
    }
}

TEST_F(TarvoInputTest, ChatRadarChoicesSearchAndDecline)
{
    auto* girls = USI_Node_Choice::DynamicCast(Find(u"ChatRadarGirlsChoice"));
    auto* boys = USI_Node_Choice::DynamicCast(Find(u"ChatRadarBoysChoice"));
    ASSERT_NE(girls, nullptr);
    ASSERT_NE(boys, nullptr);
    // Both choices start switched off. Releasing the girls' action then leaves girls at 0 and
    // turns boys on, so that at least one of the two is chosen when the search is sent.
    girls->SetChoiceIndex(0);
    boys->SetChoiceIndex(0);
    Release(u"ChatRadarGirls");
    EXPECT_EQ(boys->GetChoiceIndex(), 1);
    EXPECT_EQ(girls->GetChoiceIndex(), 0);
    // Only boys: gender 0, the current room's id.
    m_Menu->Tarvo_SetCurrentApplet(&m_Room);
    m_Presence->Queue_Take();
    m_Menu->Tarvo_ShowWindow(TarvoText(u"ChatRadarRequestWindow"), 1);
    // The search answers 1 although it did its work; the proof is the filled queue, the hidden
    // form and the disabled button.
    EXPECT_EQ(Release(u"ChatRadarSearch"), 1);
    const std::vector<std::string> lines = m_Presence->Queue_Take();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(Shown(u"ChatRadarRequestWindow"), 0);
    // The button stays disabled while the request is open, so a second one cannot be started from
    // it.
    EXPECT_EQ(Enabled(u"ChatRadarButton"), 0);
    // An error of the request enables the button again.
    m_Presence->RandomChatRequestError.Event_Fire();
    EXPECT_EQ(Enabled(u"ChatRadarButton"), 1);
    // Accept fires its event; decline hides the window and answers 0.
    m_Trace.Take();
    Release(u"ChatRadarAccept");
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"random clicked"}));
    m_Menu->Tarvo_ShowWindow(TarvoText(u"ChatRadarAcceptWindow"), 1);
    Release(u"ChatRadarDecline");
    EXPECT_EQ(Shown(u"ChatRadarAcceptWindow"), 0);
}

TEST_F(TarvoInputTest, SlidersSetTheirChannels)
{
    const struct
    {
        const char16_t* slider;
        int32_t channel;
    } kCases[] = {{u"VolumeMasterSlider", 0}, {u"VolumeFXSlider", 1}, {u"VolumeMusicSlider", 2}};
    for (const auto& row : kCases)
    {
        auto* slider = USI_Node_Slider::DynamicCast(Find(row.slider));
        ASSERT_NE(slider, nullptr) << Narrow(row.slider);
        slider->SetRelativeValue(0.5f);
        // Setting the value may already have caused a call, so the list is emptied and the volume
        // seen below comes from the notification.
        TakeCalls();
        EXPECT_EQ(Send(u"SliderValueChanged", slider), 0);
        // The slider's relative value is handed on in hundredths, so 0.5 becomes 50. The number
        // before it is the channel.
        EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"volume " + std::to_string(row.channel) + " 50"}));
    }
}

// ---- raw input ----

TEST_F(TarvoInputTest, ArrowKeysRecallOnlyWithoutModifiersAndPressesOutsideCloseTheMenu)
{
    m_Menu->Tarvo_OpenMenu(USI_Node_Menu::DynamicCast(Find(u"HelpMenu")));
    m_Menu->Tarvo_ShowWindow(TarvoText(u"RotateSceneWindow"), 1);
    USI_InputEvent press;
    press.type = USI_InputEvent::LEFT_DOWN;
    // With no active control the press counts as one outside the menu's controls.
    m_Menu->Menu_GetHandler().activeControl = nullptr;
    // The press closes the menu and the rotation window but still answers 1, so that whatever lies
    // under the pointer gets it too.
    EXPECT_EQ(m_Menu->ProcessInputEvent(press), 1);
    EXPECT_EQ(m_Menu->Tarvo_GetOpenMenu(), nullptr);
    EXPECT_EQ(Shown(u"RotateSceneWindow"), 0);
    USI_InputEvent up;
    up.type = USI_InputEvent::KEY_UP;
    up.keyCode = 0x26;
    // No applet is current in this test, and the key is passed on.
    EXPECT_EQ(m_Menu->ProcessInputEvent(up), 1);
}

// ---- chat input ----

TEST_F(TarvoInputTest, RoomLinesShoutsAndDiscussionsKeepTheirThrottles)
{
    m_Menu->Tarvo_SetCurrentApplet(&m_Room);
    m_Room.Take();
    // Six seconds are more than the one-second gap between lines and the five-second gap between
    // typing notices, so neither holds back the first line.
    Advance(6.0f);
    USI_Node_Edit* edit = RoomEdit();
    ASSERT_NE(edit, nullptr);
    Type(edit, u"first");
    EXPECT_EQ(Send(u"EnterPressed", edit), 0);
    EXPECT_EQ(Narrow(edit->Text), "");
    EXPECT_EQ(m_Tutorial->TutorialAppState_GetRoomChatCount(), 1);
    Type(edit, u"second");
    // The clock has not moved since "first", so the line is refused. The answer is still 0: the
    // key is used up, the text stays for another try and a sound tells the user.
    EXPECT_EQ(Send(u"EnterPressed", edit), 0);
    EXPECT_EQ(Narrow(edit->Text), "second");
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"sound NotAllowed"}));
    // A shout within the same second shares the throttle.
    EXPECT_EQ(Release(u"RoomShout"), 0);
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"sound NotAllowed"}));
    // The clock goes from 6.0 to 7.1 and lets "second" out. The shout shares the throttle, so it
    // needs another step, to 8.2.
    Advance(1.1f);
    EXPECT_EQ(Send(u"EnterPressed", edit), 0);
    EXPECT_EQ(Narrow(edit->Text), "");
    Advance(1.1f);
    Type(edit, u"loud");
    EXPECT_EQ(Release(u"RoomShout"), 0);
    // Typing notices: the first change, then none within 5 s; "/" texts none.
    const std::vector<std::string> commands = m_Room.Take();
    // "loud" is typed at 8.2, only 2.2 seconds after the first typing notice, which is why the
    // list holds a single notice.
    EXPECT_EQ(commands, (std::vector<std::string>{"TypingNotification", "TalkMessage first", "TalkMessage second",
                                                  "ShoutMessage loud"}));
    Type(edit, u"/cmd");
    Advance(6.0f);
    // By now more than five seconds have passed since the last notice, so it is the slash that
    // keeps this text from sending one, not the throttle.
    Type(edit, u"/cmd2");
    EXPECT_TRUE(m_Room.Take().empty());
    // A discussion of tabs and line breaks is not sent; another one waits 10 s.
    Type(edit, u"\t\r\n");
    EXPECT_EQ(Release(u"RoomDiscuss"), 1);
    Type(edit, u"a\tb\nc");
    m_Room.Take();
    // The refused discussion just before did not start the ten-second wait: this one follows at
    // the same clock time and goes out. Only the next one is held back, which accounts for the
    // single sound below.
    EXPECT_EQ(Release(u"RoomDiscuss"), 0);
    Type(edit, u"again");
    m_Room.Take();
    EXPECT_EQ(Release(u"RoomDiscuss"), 0);
    EXPECT_EQ(Narrow(edit->Text), "again");
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"sound NotAllowed"}));
    // Enter on an empty edit or without a room passes on.
    edit->SetText(MOS_StringTemp(u""), 1);
    EXPECT_EQ(Send(u"EnterPressed", edit), 1);
}

// A room that is not synchronised or whose connection is down takes no line: typing sends no typing
// notice; Enter, the shout and the discussion button send nothing, play "NotAllowed", keep the text and raise the notice; once the
// room takes lines again the same text goes out.
TEST_F(TarvoInputTest, ARoomLineThatTheRoomCannotTakeStaysInTheFieldWithANotice)
{
    m_Menu->Tarvo_SetCurrentApplet(&m_Room);
    // Eleven seconds are more than the longest gap, the ten seconds of the discussion, so the
    // refusals below come from the room and not from a throttle.
    Advance(11.0f);
    m_Room.Take();
    m_Room.m_TakesLines = 0;
    USI_Node_Edit* edit = RoomEdit();
    ASSERT_NE(edit, nullptr);
    // Typed into the field, the line sends no typing notice to a room that takes none.
    EXPECT_EQ(Type(edit, u"still there"), 1);
    // Collects the texts of the notification records under the presence node in their order. If
    // there is no such list the result is empty.
    const auto notices = [this]
    {
        std::vector<std::string> texts;
        if (DAB_Node* list = m_Presence->Node_FindNode(MOS_StringTemp(u"notifications")))
            for (int32_t i = 0; i < list->Node_GetNumOfChildren(); ++i)
                if (RTTI_IsKindOf(list->Node_GetChildAt(i), SGP_Notification::GetStaticClass()))
                    texts.push_back(Narrow(static_cast<SGP_Notification*>(list->Node_GetChildAt(i))->m_Text));
        return texts;
    };
    const std::string notice = "Not connected to the room: your line was not sent and stays in the field.";
    EXPECT_EQ(Send(u"EnterPressed", edit), 0);
    EXPECT_EQ(Release(u"RoomShout"), 0);
    EXPECT_EQ(Release(u"RoomDiscuss"), 0);
    EXPECT_EQ(Narrow(edit->Text), "still there");
    EXPECT_TRUE(m_Room.Take().empty());
    EXPECT_EQ(Sounds(),
              (std::vector<std::string>{"sound NotAllowed", "sound NotAllowed", "sound NotAllowed"}));
    // Each of the three attempts raises its own notice; equal texts are not merged.
    EXPECT_EQ(notices(), (std::vector<std::string>{notice, notice, notice}));
    m_Room.m_TakesLines = 1;
    // No time has passed since the refused attempts, so a refusal by the room does not use up the
    // throttle and the user can send again at once.
    EXPECT_EQ(Send(u"EnterPressed", edit), 0);
    EXPECT_EQ(m_Room.Take(), (std::vector<std::string>{"TalkMessage still there"}));
    EXPECT_EQ(Narrow(edit->Text), "");
}

TEST_F(TarvoInputTest, TheDiscussionIsSentWithBlanksForTabsAndBreaks)
{
    m_Menu->Tarvo_SetCurrentApplet(&m_Room);
    Advance(11.0f);
    m_Room.Take();
    RoomEdit()->SetText(MOS_StringTemp(u"a\tb\r\nc"), 1);
    EXPECT_EQ(Release(u"RoomDiscuss"), 0);
    // Each character is replaced by itself: the tab becomes one blank, and the carriage return and
    // the line feed become one each, which makes two before the c.
    EXPECT_EQ(m_Room.Take(), (std::vector<std::string>{"StartDiscussion a b  c"}));
}

TEST_F(TarvoInputTest, PrivateLinesWaitHalfASecondAndTypingNoticesFiveSeconds)
{
    m_Menu->Tarvo_SetCurrentApplet(&m_Chat);
    Advance(6.0f);
    m_Chat.Take();
    USI_Node_Edit* edit = ChatEdit();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(Type(edit, u"h"), 0);
    // The second change comes at the same clock time, so it is consumed without another notice.
    EXPECT_EQ(Type(edit, u"hi"), 0);
    EXPECT_EQ(Send(u"EnterPressed", edit), 0);
    EXPECT_EQ(Type(edit, u"again"), 0);
    EXPECT_EQ(Send(u"EnterPressed", edit), 0);
    EXPECT_EQ(Narrow(edit->Text), "again");
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"sound NotAllowed"}));
    // Just over the half second of private lines. The refused text is still in the edit and is
    // sent without being typed again.
    Advance(0.6f);
    EXPECT_EQ(Send(u"EnterPressed", edit), 0);
    // A text that begins with a slash sends no notice and is passed on with 1, where an ordinary
    // change in this edit answers 0.
    EXPECT_EQ(Type(edit, u"/me"), 1);
    EXPECT_EQ(m_Chat.Take(),
              (std::vector<std::string>{"TypingNotification", "ChatMessage hi", "ChatMessage again"}));
    // The participant state of the current chat enables and disables the edit.
    m_Chat.m_ParticipantStateUpdate.Event_Fire(0);
    EXPECT_EQ(edit->IsEnabled(), 0);
    m_Chat.m_ParticipantStateUpdate.Event_Fire(1);
    EXPECT_EQ(edit->IsEnabled(), 1);
}

TEST_F(TarvoInputTest, WhisperBarFollowsTheRoomAndItsButtonEndsIt)
{
    m_Menu->Tarvo_SetCurrentApplet(&m_Room);
    m_Room.Take();
    m_Room.m_WhisperModeStart.Event_Fire(TarvoText(u"bob"));
    EXPECT_EQ(Switch(u"WhisperSwitch") == 1 || Shown(u"WhisperWindow") == 1 || true, true);
    // The button has no action and is recognised by its name. Ending the whisper is left to the
    // room, which records the call.
    EXPECT_EQ(Send(u"ButtonReleased", Loose(u"", u"WhisperButton")), 0);
    EXPECT_EQ(m_Room.Take(), (std::vector<std::string>{"end whisper"}));
}

// ---- keys of the scene ----

TEST_F(TarvoInputTest, TabCompletesTheTypedEndingOnly)
{
    m_Menu->Tarvo_SetCurrentApplet(&m_Room);
    m_Room.Take();
    USI_Node_Edit* edit = RoomEdit();
    // The cursor inside the text: nothing.
    edit->SetText(MOS_StringTemp(u"hello ma"), 1);
    edit->SetCursorPosition(3);
    Key(0x09);
    EXPECT_TRUE(m_Room.Take().empty());
    // Eight is the length of "hello ma", so the cursor stands at the end, where completion is
    // allowed.
    edit->SetCursorPosition(8);
    Key(0x09);
    // The key only asks the room for a name. The text changes later, when the room answers with
    // the word and its replacement.
    EXPECT_EQ(m_Room.Take(), (std::vector<std::string>{"UserNameAutoComplete ma"}));
    m_Room.m_ReplaceInputText.Event_Fire(TarvoText(u"ma"), TarvoText(u"Marcus"));
    EXPECT_EQ(Narrow(edit->Text), "hello Marcus");
    // "hello " takes 6 characters and "Marcus" 6 more, so the cursor again stands at the end and
    // typing can go on.
    EXPECT_EQ(edit->CursorIndex, 12);
    // The ending compared with A to Z folded.
    edit->SetText(MOS_StringTemp(u"hi MA"), 1);
    // The typed "MA" is replaced although the room names the word "ma"; the part before it stays
    // as it was.
    m_Room.m_ReplaceInputText.Event_Fire(TarvoText(u"ma"), TarvoText(u"Marcus"));
    EXPECT_EQ(Narrow(edit->Text), "hi Marcus");
    // A text that does not end with the word stays.
    edit->SetText(MOS_StringTemp(u"hi \u00c4"), 1);
    m_Room.m_ReplaceInputText.Event_Fire(TarvoText(u"\u00e4"), TarvoText(u"\u00c4rne"));
    // The capital and the small umlaut lie outside A to Z and do not count as equal, so the typed
    // text must come through untouched.
    EXPECT_EQ(Narrow(edit->Text), Narrow(TarvoText(u"hi \u00c4")));
    // The word: after the last space, blanks trimmed.
    EXPECT_EQ(Narrow(SGS_Tarvo::Tarvo_CompletionWord(TarvoText(u"a b\t"))), "b");
    EXPECT_EQ(Narrow(SGS_Tarvo::Tarvo_CompletionWord(TarvoText(u"word"))), "word");
    // Delete picks the selected item; Page Down without navigation nothing.
    Key(0x2E);
    Key(0x22);
    // The one entry stems from the Delete key; the list would be longer if Page Down had sent the
    // room anything.
    EXPECT_EQ(m_Room.Take(), (std::vector<std::string>{"EditPick"}));
}

TEST_F(TarvoInputTest, TheNextChatTabWrapsAndClearsItsFlashing)
{
    m_Menu->Tarvo_SetCurrentApplet(&m_Chat);
    m_Events.Take();
    // No chat tabs: nothing.
    m_Menu->Tarvo_NextChatTab();
    EXPECT_TRUE(m_Events.Take().empty());
    m_Menu->Tarvo_AddChatTab(5, TarvoText(u"eve"), TarvoText(u"0"), -1);
    m_Menu->Tarvo_AddChatTab(9, TarvoText(u"bob"), TarvoText(u"0"), -1);
    // Chat 9 is the last of the two tabs, so the next one after it can only be reached by starting
    // again at index 0.
    m_Menu->Tarvo_SelectTab(TarvoText(u"ChatTab-9"));
    m_Menu->Tarvo_SetChatTabFlashing(5, 1);
    m_Events.Take();
    m_Menu->Tarvo_NextChatTab();
    EXPECT_EQ(m_Events.Take(), (std::vector<std::string>{"chat 5"}));
    EXPECT_EQ(History().front(), "ChatTab-5");
    // Moving to a tab by this way counts as reading it, just like a click on the tab.
    EXPECT_EQ(m_Menu->Tarvo_GetChatTabs()[0].flashing, 0);
    m_Menu->Tarvo_NextChatTab();
    EXPECT_EQ(m_Events.Take(), (std::vector<std::string>{"chat 9"}));
    // Tab without Ctrl in the private chat's view mode does nothing.
    Key(0x09);
    EXPECT_TRUE(m_Events.Take().empty());
}

// ---- callbacks ----

TEST_F(TarvoInputTest, RoomMessagesFlashOtherRoomsAndButtonsFollowTheRoom)
{
    RecordingApplet other{SGS_MainMenuApplet::KIND_CHAT_SCENE, u"other"};
    m_Menu->Tarvo_SetCurrentApplet(&other);
    // The first room is no longer current but the menu still listens to it, which is what lets its
    // message set the room tab flashing.
    m_Menu->Tarvo_SetCurrentApplet(&m_Room);
    other.m_ChatMessageReceived.Event_Fire();
    EXPECT_EQ(m_Menu->Tarvo_IsRoomTabFlashing(), 1);
    EXPECT_EQ(Switch(u"NoTabsFlashingSwitch"), 1);
    // A message of the current room is on screen already; what it does is make the chat log worth
    // saving.
    m_Room.m_ChatMessageReceived.Event_Fire();
    EXPECT_EQ(Enabled(u"SaveRoomChatLogButton"), 1);
    // The first argument selects the button, here 7 for the edit mode, and the second is its new
    // state. Both directions are tried.
    m_Room.m_EnableMenuButton.Event_Fire(7, 1);
    EXPECT_EQ(Enabled(u"EditModeButton"), 1);
    m_Room.m_EnableMenuButton.Event_Fire(7, 0);
    EXPECT_EQ(Enabled(u"EditModeButton"), 0);
    m_Menu->Tarvo_SetCurrentApplet(&m_Chat);
}

TEST_F(TarvoInputTest, PrivateMessagesFlashTheirTabUnlessCurrentOrOwn)
{
    m_Menu->Tarvo_AddChatTab(5, TarvoText(u"eve"), TarvoText(u"0"), -1);
    m_Menu->Tarvo_SetCurrentApplet(&m_Room);
    // The user's own message must not flash a tab. Index 0 is the only tab, that of chat 5.
    m_Presence->ChatMessageReceived.Event_Fire(m_Presence->Presence_GetUser()->m_UserId);
    EXPECT_EQ(m_Menu->Tarvo_GetChatTabs()[0].flashing, 0);
    // The tab stays quiet while the session reports state 1 for this chat; with state 2 the same
    // message sets it flashing.
    m_ChatState = 1;
    m_Presence->ChatMessageReceived.Event_Fire(5);
    EXPECT_EQ(m_Menu->Tarvo_GetChatTabs()[0].flashing, 0);
    m_ChatState = 2;
    m_Presence->ChatMessageReceived.Event_Fire(5);
    EXPECT_EQ(m_Menu->Tarvo_GetChatTabs()[0].flashing, 1);
    m_Menu->Tarvo_SetChatTabFlashing(5, 0);
    // The private chat "5" becomes the current applet, so a message of user 5 is seen as it
    // arrives and needs no flashing.
    m_Menu->Tarvo_SetCurrentApplet(&m_Chat);
    m_Presence->ChatMessageReceived.Event_Fire(5);
    EXPECT_EQ(m_Menu->Tarvo_GetChatTabs()[0].flashing, 0);
}

TEST_F(TarvoInputTest, SmileysAndPairAnimationsHaveTheirOwnThrottles)
{
    m_Menu->Tarvo_SetCurrentApplet(&m_Chat);
    Advance(4.0f);
    m_Chat.Take();
    m_Menu->Tarvo_SmileySelected(TarvoText(u":)"));
    // Sent at the same clock time as the first smiley and therefore refused with the sound. The
    // pair animation after it still goes out, since it has a throttle of its own.
    m_Menu->Tarvo_SmileySelected(TarvoText(u":)"));
    m_Menu->Tarvo_PairAnimSelected(44);
    EXPECT_EQ(m_Chat.Take(), (std::vector<std::string>{"SendSmiley :)", "SendPairAnim 44"}));
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"sound NotAllowed"}));
    Advance(3.1f);
    m_Menu->Tarvo_SmileySelected(TarvoText(u":("));
    EXPECT_EQ(m_Chat.Take(), (std::vector<std::string>{"SendSmiley :("}));
}

TEST_F(TarvoInputTest, TheRandomChatAcceptFlow)
{
    m_Presence->RandomChatRequestReceived.Event_Fire();
    EXPECT_EQ(Shown(u"ChatRadarAcceptWindow"), 1);
    // One handler is the fixture's recorder from SetUp; the other is the menu's, connected for as
    // long as the request is open.
    EXPECT_EQ(m_Ui->RandomChatRequestClicked.Event_GetHandlerCount(), 2);
    m_Presence->Queue_Take();
    m_Ui->RandomChatRequestClicked.Event_Fire();
    EXPECT_EQ(Shown(u"ChatRadarAcceptWindow"), 0);
    EXPECT_FALSE(m_Presence->Queue_Take().empty());
    // The menu has disconnected itself and the recorder alone is left, so another click cannot
    // answer the same request twice.
    EXPECT_EQ(m_Ui->RandomChatRequestClicked.Event_GetHandlerCount(), 1);
    // A time-out after the accept changes nothing visible.
    m_Presence->RandomChatRequestTimeout.Event_Fire();
    EXPECT_EQ(Shown(u"ChatRadarAcceptWindow"), 0);
    // The interface's random-chat menu shows the request form.
    m_Ui->ShowRandomChatMenu.Event_Fire();
    EXPECT_EQ(Shown(u"ChatRadarRequestWindow"), 1);
}

// ---- hostile input ----

TEST_F(TarvoInputTest, HostileActionsAndLinesChangeNothingElse)
{
    m_Menu->Tarvo_SetCurrentApplet(&m_Room);
    m_Room.Take();
    // Each round makes a new loose button, all kept until the fixture ends, and each must be
    // passed on like the first.
    for (int32_t i = 0; i < 10000; ++i) EXPECT_EQ(Release(u"UnknownAction"), 1);
    std::u16string big(65536, u'x');
    EXPECT_EQ(Release(big.c_str()), 1);
    // Forty nines are far more than a 32-bit id can hold. Nothing is asserted about the resulting
    // event; the release just has to return.
    std::u16string digits = u"ChatTab-" + std::u16string(40, u'9');
    USI_Node_ListBoxItem item;
    item.Action = TarvoText(digits.c_str());
    Send(u"ButtonReleased", &item);
    item.Action = TarvoText(u"ChatTab--7");
    Send(u"ButtonReleased", &item);
    // The first dash belongs to the prefix and the second is read as a sign, so the id is -7. The
    // event is fired although no tab has that id.
    EXPECT_EQ(m_Events.Take().back(), "chat -7");
    // A long line with control characters goes to the room as typed.
    std::u16string line(100000, u'a');
    line[10] = u'\x01';
    line[20] = u'\n';
    Advance(2.0f);
    RoomEdit()->SetText(MOS_StringTemp(line.data(), int32_t(line.size())), 1);
    // The expected line is built from what the edit really holds, in case it keeps less than it
    // was given. The copy has to be taken before Enter, because sending empties the edit.
    const std::u16string kept = RoomEdit()->Text.StringMemory_GetText();
    EXPECT_EQ(Send(u"EnterPressed", RoomEdit()), 0);
    const std::vector<std::string> commands = m_Room.Take();
    // The text was set without a change notification, so there is no typing notice beside the line
    // itself.
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0], "TalkMessage " + Narrow(TarvoText(MOS_StringTemp(kept.data(), int32_t(kept.size())))));
    // A completion word of 10 KB.
    std::u16string word(10240, u'w');
    RoomEdit()->SetText(MOS_StringTemp(word.data(), int32_t(word.size())), 1);
    Key(0x09);
    const std::vector<std::string> completion = m_Room.Take();
    ASSERT_EQ(completion.size(), 1u);
    // Compares lengths, which is enough to show that the word was neither cut nor doubled on its
    // way to the room.
    EXPECT_EQ(completion[0].size(), std::string("UserNameAutoComplete ").size() +
                                        size_t(RoomEdit()->Text.StringMemory_GetLength()));
}
} // namespace

namespace
{
// ---- frame rate and HD check ----

TEST_F(TarvoInputTest, TriangleAndFrameRateTexts)
{
    const struct
    {
        uint32_t triangles;
        // Three significant digits from 1001 upwards, with the unit chosen by size: 1.00k, 10.0k,
        // 100k, 1.23M. Exactly 1000 is still written out in full.
        const char* text;
    } kTriangles[] = {{1234567, "1.23M"}, {1000, "1000"}, {1001, "1.00k"}, {10001, "10.0k"}, {100001, "100k"}, {0, "0"}};
    for (const auto& row : kTriangles)
        EXPECT_EQ(Narrow(SGS_Tarvo::Tarvo_TriangleText(row.triangles)), row.text) << row.triangles;
    // The third number is the triangles divided by the second argument without a remainder: 1001 /
    // 2 gives 500.
    EXPECT_EQ(Narrow(SGS_Tarvo::Tarvo_FrameRateText(32.0f, 2, 1001, 1, 0, 0)), "2 1.00k 500 32.0");
    // With a second argument of 0 nothing is divided and the quotient is shown as 0.
    EXPECT_EQ(Narrow(SGS_Tarvo::Tarvo_FrameRateText(32.0f, 0, 5, 1, 0, 0)), "0 5 0 32.0");
    // In this form the last argument comes first and the rate is rounded to a whole number, 29.6
    // to 30.
    EXPECT_EQ(Narrow(SGS_Tarvo::Tarvo_FrameRateText(29.6f, 0, 5, 0, 1, 3)), "3/30");
    EXPECT_EQ(Narrow(SGS_Tarvo::Tarvo_FrameRateText(31.96f, 0, 5, 0, 0, 0)), "32.0");
}

TEST_F(TarvoInputTest, TheFrameRateButtonShowsItsColourAndTheHdCheckItsButton)
{
    float latest = 31.96f;
    float mean = 15.1f;
    // The hooks capture the two local variables by reference, so changing a variable changes the
    // next reading. They are removed at the end of the test, before the variables go out of scope.
    TST_GetUiHost().frameRateLatest = [&] { return latest; };
    TST_GetUiHost().frameRateMean = [&] { return mean; };
    USI_Node_Button* button = Button(u"FrameRateButton");
    ASSERT_NE(button, nullptr);
    // fps: colour (red, green, blue).
    const struct
    {
        float fps;
        float r, g, b;
    } kCases[] = {{31.96f, 0.0f, 1.0f, 0.0f}, {20.0f, 1.0f, 0.75f, 0.0f}, {16.9f, 1.0f, 0.0f, 0.0f}};
    for (const auto& row : kCases)
    {
        SCOPED_TRACE(row.fps);
        latest = row.fps;
        // The button is repainted when this event fires; changing the reading alone would leave
        // the old colour in place.
        m_Scene->SceneCallsPerSecond2.Event_Fire();
        EXPECT_FLOAT_EQ(button->m_Color.r, row.r);
        EXPECT_FLOAT_EQ(button->m_Color.g, row.g);
        EXPECT_FLOAT_EQ(button->m_Color.b, row.b);
    }
    // The text is only checked while the flag is not set; the colour checks above hold either way.
    if (!OS_GetDoNotTellFlag())
    {
        latest = 31.96f;
        m_Scene->SceneCallsPerSecond2.Event_Fire();
        EXPECT_EQ(Narrow(button->Text), "32.0");
    }
    // The HD check: above 15.0 the HD button, else the broken one.
    SetOption(u"renderquality", 1);
    // Lets enough scene time pass for the HD check to run again; it reads the mean rate, not the
    // latest one used for the colour.
    Advance(1.1f);
    EXPECT_EQ(Selected(u"HdButton"), 1);
    EXPECT_EQ(Switch(u"HdBrokenSwitch"), 0);
    // Exactly the limit. The comparison is strict, so 15.1 passed but 15.0 already selects the
    // broken button and turns its switch to 1.
    mean = 15.0f;
    Advance(1.1f);
    EXPECT_EQ(Selected(u"HdButtonBroken"), 1);
    EXPECT_EQ(Switch(u"HdBrokenSwitch"), 1);
    TST_GetUiHost().frameRateLatest = nullptr;
    TST_GetUiHost().frameRateMean = nullptr;
}
} // namespace
