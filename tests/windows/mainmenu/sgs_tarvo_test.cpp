// The main menu window: its start on the packed layout, the applets' view of it, the current
// applet and room, the stateful buttons, the named windows and the menus of the menu bar.
#include "windows/mainmenu/tarvo_world.h"

#include "files/mos_file.h"
#include "platform/os_command_line.h"
#include "platform/os_windows.h"
#include "presence/sgd_user.h"

namespace
{
// Adds nothing to TarvoWorld. The empty class only gives these tests a suite name of their own, so
// a helper needed by several suites belongs in the base.
class TarvoStartTest : public TarvoWorld
{
};

TEST_F(TarvoStartTest, StartConnectsItsSubscriptionsOnceAndShowsTheOwnUser)
{
    // The user's data is filled in before the menu starts and no change event is fired, so the
    // first texts 120, 7, 4 and 950 can only come from the start itself reading the user.
    SGD_User* own = m_Presence->Presence_GetUser();
    own->m_CreditsQX = 120;
    own->m_CreditsQZ = 7;
    own->m_Level = 4;
    own->m_XPCount = 950;
    ASSERT_NE(StartMenu(), nullptr);
    // The counts are compared with exactly 1. A second subscription would show the same texts but
    // run the handler twice for each fired event, which the text checks could not detect.
    EXPECT_EQ(own->CreditsChanged.Event_GetHandlerCount(), 1);
    EXPECT_EQ(own->XPCountChanged.Event_GetHandlerCount(), 1);
    EXPECT_EQ(m_Options->ShowCountryFlags.Event_GetHandlerCount(), 1);
    EXPECT_EQ(Narrow(Button(u"UserTabButton")->Text), "ann");
    EXPECT_EQ(Narrow(Button(u"UserQXButton")->Text), "120");
    EXPECT_EQ(Narrow(Button(u"UserQZButton")->Text), "7");
    EXPECT_EQ(Narrow(Button(u"UserXPLevelButton")->Text), "4");
    EXPECT_EQ(Narrow(Button(u"UserXPButton")->Text), "950");
    // A change of the own user's credits is shown once through the one subscription.
    own->m_CreditsQX = 121;
    // Assigning the field notifies nobody. The event has to be fired by hand before the button can
    // follow the new value.
    own->CreditsChanged.Event_Fire();
    EXPECT_EQ(Narrow(Button(u"UserQXButton")->Text), "121");
    own->m_XPCount = 990;
    own->XPCountChanged.Event_Fire();
    EXPECT_EQ(Narrow(Button(u"UserXPButton")->Text), "990");
    // The whole list is compared in order, so an extra, missing or moved call fails here. It
    // covers the start and both fired events, which is why a change in any of those steps can show
    // up in this line.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"autostart 0", "volume 0 80", "volume 1 80",
                                                     "volume 2 80", "xp request", "xp request"}));
    // The version item carries the version text of the 64-bit variant; the window the title.
    const std::string version =
        Narrow(USI_Node_Text::DynamicCast(Item(u"VersionItem")->FindNodeByName(u"Text"))->Text);
    EXPECT_NE(version.find(" 64bit"), std::string::npos) << version;
    // The title equals the application title, plus one trailing space when the flag is set. The
    // expected text is built from the same flag, so the check holds for either value; the
    // parentheses are needed because + binds tighter than the conditional operator.
    EXPECT_EQ(Narrow(SGS_Tarvo::Tarvo_MakeWindowTitle()),
              Narrow(MOS_GetApplicationTitle()) + (OS_GetDoNotTellFlag() ? " " : ""));
    // The strip, the tool tip, the room popups and the windows hidden at start.
    EXPECT_EQ(m_Menu->Tarvo_GetMiniGallery(), m_Scene->FindMember<SGS_MiniGallery>(u"0", m_Menu));
    EXPECT_EQ(Shown(u"OpenBrowserButtonWindow"), 0);
    EXPECT_EQ(USI_Node_ToolTip::DynamicCast(Find(u"MiniGalleryToolTip"))->Offset.y, -60);
    EXPECT_EQ(History(), (std::vector<std::string>{"UserTab"}));
    EXPECT_EQ(Selected(u"UserTabButton"), 1);
}

TEST_F(TarvoStartTest, TheStatusMenuShowsThePresenceState)
{
    // state: the item disabled, the switch child; -1 disables all four.
    const struct
    {
        // The state is not the index of the switch child: state 1 shows child 0 and state 0 shows
        // child 2. Only 2 to 1, 3 to 3 and -1 to 4 complete the mapping, so the two numbers must
        // not be swapped for each other.
        int32_t state;
        const char16_t* disabled;
        int32_t child;
    } kCases[] = {
        {1, u"Visible", 0}, {2, u"Away", 1}, {0, u"Invisible", 2}, {3, u"Occupied", 3}, {-1, nullptr, 4}};
    ASSERT_NE(StartMenu(), nullptr);
    for (const auto& row : kCases)
    {
        SCOPED_TRACE(row.state);
        m_Presence->Presence_GetUser()->m_PresenceState = row.state;
        // The rows run on one menu that is never restarted, so each row also checks that the item
        // disabled by the row before is enabled again.
        m_Presence->UserPresenceChanged.Event_Fire();
        EXPECT_EQ(Switch(u"StatusSwitch"), row.child);
        for (const char16_t* item : {u"Visible", u"Away", u"Invisible", u"Occupied"})
        {
            // A null name means that all four items are off. It is tested first, so the short
            // circuit keeps the null pointer from being turned into a string.
            const bool off =
                !row.disabled || MOS_StringTemp(item).StringTemp_IsEqual(MOS_StringTemp(row.disabled));
            EXPECT_EQ(Enabled(item), off ? 0 : 1) << Narrow(item);
        }
    }
}

TEST_F(TarvoStartTest, AccountTypesHideTheAdminAndPickItemsAndMenusOpenByTheirMasks)
{
    const struct
    {
        // Account 5 shows the admin items but not the pick item, while 2 shows neither. This
        // proves that the two are decided separately and not by one shared condition.
        int32_t account;
        bool pickOwn;
        bool admin;
    } kCases[] = {{1, true, true}, {2, false, false}, {5, false, true}};
    for (const auto& row : kCases)
    {
        SCOPED_TRACE(row.account);
        m_Presence->Presence_GetUser()->m_Acg = row.account;
        // The account type is written without an event, so a new menu is started for every row to
        // have the items decided afresh.
        ASSERT_NE(RestartMenu(), nullptr);
        EXPECT_EQ(Item(u"PickOwnMenuItem")->IsHidden(), row.pickOwn ? 0 : 1);
        EXPECT_EQ(Item(u"AdminSubMenu")->IsHidden(), row.admin ? 0 : 1);
        EXPECT_EQ(Item(u"AdminSep")->IsHidden(), row.admin ? 0 : 1);
        // Unlike the other items, this one is expected to be hidden for all three account types.
        EXPECT_EQ(Item(u"TutorialMenuItem")->IsHidden(), 1);
    }
    const struct
    {
        const char16_t* menu;
        // The masks are sums of bits: 6 is 2 + 4 and 10 is 2 + 8. The bit of value 2 is therefore
        // forbidden in every menu listed, and a new row has to combine bits in the same way.
        int32_t mask;
    } kMasks[] = {{u"NewsMenu", 6},           {u"RoomOptionsMenu", 6},     {u"ItemFilterMenu", 2},
                  {u"OptionLanguageMenu", 2}, {u"AdvancedOptionsMenu", 2}, {u"OptionMenu", 10},
                  {u"HelpMenu", 10},          {u"StatusMenu", 10}};
    for (const auto& row : kMasks)
        EXPECT_EQ(USI_Node_Menu::DynamicCast(Find(row.menu))->forbiddenDirections, row.mask)
            << Narrow(row.menu);
    EXPECT_EQ(Enabled(u"MasterMenuItem"), 0);
    EXPECT_EQ(Enabled(u"VideoMenuItem"), 0);
}

TEST_F(TarvoStartTest, TheRoomPopupsStartBesideTheStripAndTheStripIsMadeOnce)
{
    // 800 x 600: (0, 300 - 102) with the strip, (0, 300 - 66) without.
    SetOption(u"showminigallery", 1);
    // The option is set before the start because the anchor is looked at straight afterwards. The
    // second half changes the option and restarts for the same reason.
    ASSERT_NE(StartMenu(), nullptr);
    EXPECT_EQ(PopupAnchor(), "0,198");
    EXPECT_EQ(PopupsVisible(), 1);
    SetOption(u"showminigallery", 0);
    ASSERT_NE(RestartMenu(), nullptr);
    EXPECT_EQ(PopupAnchor(), "0,234");
    // One strip "0" below the menu.
    Frame();
    // The strip is looked up again by name and parent after a frame. Equal pointers show that the
    // restarted menu holds the strip registered below it, and not one from the first menu.
    EXPECT_EQ(m_Menu->Tarvo_GetMiniGallery(), m_Scene->FindMember<SGS_MiniGallery>(u"0", m_Menu));
}

TEST_F(TarvoStartTest, TheOwnPictureIsRequestedOrTheDefaultOfTheGender)
{
    const struct
    {
        // The gender counts only when the url is empty: 1 gives the female picture, 0 and -1 both
        // give the male one. The last row keeps gender 1 together with a url to show that the url
        // wins, and that only its last part, ann_face.png, becomes the file name.
        const char16_t* url;
        int32_t gender;
        const char16_t* name;
    } kCases[] = {{u"", 1, u"gui/default/gallery/default-female-48.tga"},
                  {u"", 0, u"gui/default/gallery/default-male-48.tga"},
                  {u"", -1, u"gui/default/gallery/default-male-48.tga"},
                  {u"http://a.test/users/ann_face.png", 1, u"ann_face.png"}};
    for (const auto& row : kCases)
    {
        SCOPED_TRACE(Narrow(row.name));
        SGD_User* own = m_Presence->Presence_GetUser();
        own->m_ImageURL = TarvoText(row.url);
        own->m_Gender = row.gender;
        ASSERT_NE(RestartMenu(), nullptr);
        SGA_Asset* image = m_Menu->Tarvo_GetUserImage();
        ASSERT_NE(image, nullptr);
        // The picture is identified by pointer: requesting the same name again is expected to
        // return the same asset object. The second argument differs between the built-in defaults,
        // 128, and a picture from a url, 0.
        EXPECT_EQ(image, m_Assets->AssetController_RequestFile(MOS_StringTemp(TarvoText(row.name)),
                                                               row.url[0] ? 0 : 128, 0));
    }
}

TEST_F(TarvoStartTest, TheRoomChatLogFileGetsItsMarkAtEveryStartAndOnlyInsideTheUserFiles)
{
    OS_Windows* os = OS_GetInstance();
    ASSERT_NE(os, nullptr);
    // The parameter has to be on the command line before the menu starts, since the log file is
    // prepared during the start.
    os->OS_GetCommandLine().CommandLine_AddParameter(MOS_StringTemp(u"-autologroomchat"),
                                                     MOS_StringTemp(u"chat.txt"));
    // The function turns the bare value into the file name that is really used, and an empty
    // result means refusal. Asking it here keeps the test and the menu on the same file.
    const MOS_StringT<24, 1> name = SGS_Tarvo::Tarvo_AutoLogFileName(TarvoText(u"chat.txt"));
    ASSERT_FALSE(name.StringMemory_IsEmpty());
    MOS_FileName file(name);
    {
        MOS_File old;
        ASSERT_TRUE(old.File_OpenForWrite(file, 1));
        // The older lines are there to be lost. If a start appended to the file, they would still
        // stand in front of the mark.
        old.File_Write(u"older lines");
        old.File_Close();
    }
    // The second pass starts on a file that already holds the mark. A start that added to it would
    // leave the mark twice, so the same content after both passes shows that the file is replaced
    // each time.
    for (int32_t start = 0; start < 2; ++start)
    {
        ASSERT_NE(RestartMenu(), nullptr);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(MOS_File::File_ReadContentInFileSystem(file, bytes));
        // The expected content is nine bytes: the three bytes of the UTF-8 byte order mark, four
        // dashes and a line end of CR and LF. The dash is no hex digit, so it ends the escape
        // \xBF; a letter such as A in its place would be read as part of it.
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "\xEF\xBB\xBF----\r\n");
    }
    // A value that leaves the folder is refused with a warning.
    for (const char16_t* value : {u"../x", u"a/b.txt", u"..", u"c:\\x", u""})
        EXPECT_TRUE(SGS_Tarvo::Tarvo_AutoLogFileName(TarvoText(value)).StringMemory_IsEmpty())
            << Narrow(value);
}

TEST_F(TarvoStartTest, ARefusedRoomChatLogFileIsLoggedAndNothingIsWritten)
{
    OS_Windows* os = OS_GetInstance();
    ASSERT_NE(os, nullptr);
    os->OS_GetCommandLine().CommandLine_AddParameter(MOS_StringTemp(u"-autologroomchat"),
                                                     MOS_StringTemp(u"../x"));
    // A refused log file must not stop the menu: the start still has to return one, and the
    // refusal shows only in the log.
    ASSERT_NE(StartMenu(), nullptr);
    EXPECT_TRUE(m_Log.Has("log file refused"));
}

// ---- the applets' view ----

class TarvoAppletTest : public TarvoWorld
{
};

TEST_F(TarvoAppletTest, EachAppletClassAnswersItsKindAndOtherNodesHaveNoView)
{
    // The nodes are held by their base type, so the kind has to be found from the object at run
    // time. Keep the chat scene as the fourth row, because it is taken out again below by index 3.
    const struct
    {
        DAB_Node* node;
        SGS_MainMenuApplet::KIND kind;
    } kCases[] = {
        {MakeApplet<SGX_User>(u"user"), SGS_MainMenuApplet::KIND_USER},
        {MakeApplet<SGX_Preview>(u"previewapplet"), SGS_MainMenuApplet::KIND_PREVIEW},
        {MakeApplet<SGX_PresenceChat>(u"9"), SGS_MainMenuApplet::KIND_PRESENCE_CHAT},
        {MakeApplet<SGX_ChatScene>(u"room"), SGS_MainMenuApplet::KIND_CHAT_SCENE},
        {MakeApplet<SGX_Applet>(u"plain"), SGS_MainMenuApplet::KIND_OTHER},
    };
    for (const auto& row : kCases)
    {
        SGS_MainMenuApplet* view = SGS_GetMainMenuApplet(row.node);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->MainMenuApplet_GetKind(), row.kind);
        // The view has to lead back to the node it was asked for, so that code holding only a view
        // can still reach the applet.
        EXPECT_EQ(view->MainMenuApplet_GetNode(), row.node);
    }
    // A plain SGX_Applet above still gets a view of KIND_OTHER, while a node that is no applet
    // gets none at all. Callers therefore have to check for null before they ask for the kind.
    EXPECT_EQ(SGS_GetMainMenuApplet(m_Holder), nullptr);
    EXPECT_EQ(SGS_GetMainMenuApplet(nullptr), nullptr);
    // The room's ready flag and its one-shot camera flag come from the room's flags.
    auto* room = static_cast<SGX_ChatScene*>(kCases[3].node);
    SGS_MainMenuApplet* view = SGS_GetMainMenuApplet(room);
    room->ChatScene_SetFlags(SGX_ChatScene::CS_CREATED);
    EXPECT_EQ(view->MainMenuApplet_IsRoomReady(), 0);
    // The flags are replaced and not added: CS_CREATED from the call before is gone, as the
    // comparison after the clearing shows.
    room->ChatScene_SetFlags(SGX_ChatScene::CS_SYNCHRONISED | SGS_MainMenuApplet::kOneShotCamera);
    EXPECT_EQ(view->MainMenuApplet_IsRoomReady(), 1);
    EXPECT_EQ(view->MainMenuApplet_HasOneShotCamera(), 1);
    // Clearing must take away the camera bit alone. If it reset all flags, the room would also
    // stop counting as ready.
    view->MainMenuApplet_ClearOneShotCamera();
    EXPECT_EQ(room->ChatScene_GetFlags(), SGX_ChatScene::CS_SYNCHRONISED);
    EXPECT_EQ(view->MainMenuApplet_HasLogLines(), 0);
    // The structure is filled by the view. Events that the applet does not have stay null, as
    // participantStateUpdate does for a room, so a subscriber must check each pointer before using
    // it.
    SGS_MainMenuAppletEvents events;
    view->MainMenuApplet_GetEvents(events);
    EXPECT_EQ(events.sender, room);
    EXPECT_EQ(events.whisperModeEnd, &room->WhisperModeEnd);
    EXPECT_EQ(events.participantStateUpdate, nullptr);
}

// ---- current applet ----

class TarvoCurrentAppletTest : public TarvoWorld
{
};

TEST_F(TarvoCurrentAppletTest, EachKindArrangesTheInputAreaAndTheSameAppletChangesNothing)
{
    ASSERT_NE(StartMenu(), nullptr);
    auto* user = MakeApplet<SGX_User>(u"user");
    auto* chat = MakeApplet<SGX_PresenceChat>(u"9");
    auto* room = MakeApplet<SGX_ChatScene>(u"room");
    auto* preview = MakeApplet<SGX_Preview>(u"previewapplet");
    // The strip is switched off first, so that the value 1 found after the preview can only have
    // been set by the change to the preview.
    SetOption(u"showminigallery", 0);
    const struct
    {
        // The order of the rows matters because they all run on one menu. The room turns the
        // popups on, and the user applet after it has to turn them off again.
        DAB_Node* applet;
        int32_t viewMode;
        int32_t popups;
    } kCases[] = {{chat, 1, 0}, {room, 2, 1}, {user, 0, 0}, {preview, 0, 0}};
    for (const auto& row : kCases)
    {
        m_Menu->Tarvo_SetCurrentApplet(row.applet);
        EXPECT_EQ(m_Menu->Tarvo_GetCurrentApplet(), row.applet);
        EXPECT_EQ(m_Menu->Tarvo_GetViewMode(), row.viewMode);
        EXPECT_EQ(Switch(u"NavSwitch"), row.viewMode);
        EXPECT_EQ(PopupsVisible(), row.popups);
    }
    // The preview shows the strip with previews.
    EXPECT_EQ(Option(u"showminigallery"), 1);
    EXPECT_EQ(m_Menu->Tarvo_GetMiniGallery()->MiniGallery_GetType(), SGS_MiniGallery::PREVIEWS);
    EXPECT_EQ(m_Menu->Tarvo_GetDrawOrder(), 19);
    m_Menu->Tarvo_SetCurrentApplet(room);
    m_Menu->Tarvo_SetCurrentApplet(room);
    // Null is ignored and does not clear the view: the popups of the room are still visible
    // afterwards.
    m_Menu->Tarvo_SetCurrentApplet(nullptr);
    EXPECT_EQ(PopupsVisible(), 1);
    m_Menu->Tarvo_SetCurrentApplet(preview);
    EXPECT_EQ(m_Menu->Tarvo_GetCurrentApplet(), preview);
}

TEST_F(TarvoCurrentAppletTest, APrivateChatKeepsItsUnsentInputWhileAnotherAppletIsCurrent)
{
    ASSERT_NE(StartMenu(), nullptr);
    auto* chat = MakeApplet<SGX_PresenceChat>(u"9");
    auto* user = MakeApplet<SGX_User>(u"user");
    USI_Node_Edit* edit = m_Menu->Tarvo_GetChatEdit();
    ASSERT_NE(edit, nullptr);
    m_Menu->Tarvo_SetCurrentApplet(chat);
    edit->SetText(MOS_StringTemp(u"half a line"), 1);
    // Choosing the applet that is already current must not load its stored input again, because
    // that would overwrite the half-typed line.
    m_Menu->Tarvo_SetCurrentApplet(chat);
    EXPECT_EQ(Narrow(edit->Text), "half a line");
    m_Menu->Tarvo_SetCurrentApplet(user);
    // Leaving the chat moves the text of the edit field into the chat's own view. This is what
    // lets one field serve several applets.
    EXPECT_EQ(Narrow(SGS_GetMainMenuApplet(chat)->MainMenuApplet_GetUnsentInput()), "half a line");
    // The field is emptied while the other applet is current. The text found after switching back
    // can then only come from the chat's stored input.
    edit->SetText(MOS_StringTemp(u""), 1);
    m_Menu->Tarvo_SetCurrentApplet(chat);
    EXPECT_EQ(Narrow(edit->Text), "half a line");
    // The cursor goes to the end of the restored text, so typing continues where it stopped: "half
    // a line" has 11 characters, hence index 11.
    EXPECT_EQ(edit->CursorIndex, 11);
    // Without the participant flag the partner cannot be written to.
    EXPECT_EQ(edit->IsEnabled(), 0);
}

// The menu holds the keyboard in the own-avatar view when a room that is not synchronised yet (just
// entered, or entered again after a lost connection) becomes current: the keys go on into the room's
// chat field, not into the own-avatar view's hidden field; once the room is ready the field keeps them.
TEST_F(TarvoCurrentAppletTest, ARoomNotReadyYetTakesTheKeysIntoItsChatField)
{
    ASSERT_NE(StartMenu(), nullptr);
    auto* user = MakeApplet<SGX_User>(u"user");
    auto* room = MakeApplet<SGX_ChatScene>(u"room");
    room->ChatScene_SetFlags(SGX_ChatScene::CS_CREATED);
    m_Menu->Tarvo_SetCurrentApplet(user);
    m_Menu->Menu_BringToFront(1, 0);
    StepScene(0.1f);
    // This is a reference to the menu's live handler, so the later checks read the focus as it is
    // at that moment and not a copy taken here.
    const USI_Handler& keys = m_Menu->Menu_GetHandler();
    // This is the precondition of the whole test. Unless the focus starts in the own-avatar view's
    // field, finding it in the room's field later would not prove that it moved.
    ASSERT_EQ(keys.focusControl.Get(), m_Menu->Tarvo_GetMeDummyEdit());
    m_Menu->Tarvo_SetCurrentApplet(room);
    USI_Node_Edit* field = m_Menu->Tarvo_GetRoomChatEdit();
    EXPECT_EQ(keys.focusControl.Get(), field);
    room->ChatScene_SetFlags(SGX_ChatScene::CS_SYNCHRONISED);
    // Enabling the controls is a second point at which the focus could be lost, so it is checked
    // again after the room becomes ready.
    m_Menu->Tarvo_EnableRoomControls(1);
    EXPECT_EQ(keys.focusControl.Get(), field);
}

TEST_F(TarvoCurrentAppletTest, AnAppletOfAnotherClassIsRefusedWithAWarning)
{
    ASSERT_NE(StartMenu(), nullptr);
    auto* user = MakeApplet<SGX_User>(u"user");
    m_Menu->Tarvo_SetCurrentApplet(user);
    // Two ways of being refused are tried: the plain applet has a view but of KIND_OTHER, and the
    // holder has no view at all. Both must leave the user applet current.
    m_Menu->Tarvo_SetCurrentApplet(MakeApplet<SGX_Applet>(u"plain"));
    m_Menu->Tarvo_SetCurrentApplet(m_Holder);
    EXPECT_EQ(m_Menu->Tarvo_GetCurrentApplet(), user);
    EXPECT_TRUE(m_Log.Has("applet type mismatch"));
    EXPECT_TRUE(m_Log.Has("SGS_Tarvo::Tarvo_SetCurrentApplet"));
}

TEST_F(TarvoCurrentAppletTest, ARoomEnablesItsControlsOnlyOnceItIsReady)
{
    ASSERT_NE(StartMenu(), nullptr);
    auto* room = MakeApplet<SGX_ChatScene>(u"room");
    auto* other = MakeApplet<SGX_ChatScene>(u"other");
    room->ChatScene_SetFlags(SGX_ChatScene::CS_CREATED);
    other->ChatScene_SetFlags(SGX_ChatScene::CS_SYNCHRONISED);
    m_Menu->Tarvo_SetCurrentApplet(room);
    for (const char16_t* name :
         {u"RoomShoutButton", u"RoomDiscussButton", u"RoomOptionsMenuButton", u"EditModeButton"})
        EXPECT_EQ(Enabled(name), 0) << Narrow(name);
    // The field takes typing before the room is ready; only its lines wait (refused with a notice).
    EXPECT_EQ(m_Menu->Tarvo_GetRoomChatEdit()->IsEnabled(), 1);
    // The second room was marked as synchronised before it became current, so the switch alone has
    // to enable the controls. EditModeButton is left out of the list below, so nothing is claimed
    // about its state in a ready room.
    m_Menu->Tarvo_SetCurrentApplet(other);
    for (const char16_t* name : {u"RoomShoutButton", u"RoomDiscussButton", u"RoomOptionsMenuButton"})
        EXPECT_EQ(Enabled(name), 1) << Narrow(name);
    EXPECT_EQ(m_Menu->Tarvo_GetRoomChatEdit()->IsEnabled(), 1);
    // No log lines yet: the save button and the scroll buttons are off.
    EXPECT_EQ(Enabled(u"SaveRoomChatLogButton"), 0);
    EXPECT_EQ(Enabled(u"RoomScrollUpButton"), 0);
}

// ---- current room ----

class TarvoCurrentRoomTest : public TarvoWorld
{
};

TEST_F(TarvoCurrentRoomTest, TheRoomTabShowsTheRoomAndTheControlsResetOncePerRoom)
{
    ASSERT_NE(StartMenu(), nullptr);
    // Messages queued by the start are thrown away, so the request looked for at the end must have
    // been sent by the room changes.
    m_Presence->Queue_Take();
    // The room is known before it becomes current. Its name holds markup and a %1 on purpose: the
    // tab and its tool tip have to show both literally, without formatting or filling in a
    // placeholder.
    m_Presence->Presence_GetRoomInfoList()->RoomList_UpdateRoom(
        31, 2, 9, u"bob", u"Bob's <b>%1</b>", u"", u"", u"", 0, 0, u"", 0, -1, -1, 0, -1, -1, 0, u"");
    m_Events.Take();
    // Undo is enabled first so that the reset can be seen. Its turning to disabled below is the
    // sign that the controls were reset.
    m_Menu->Tarvo_SetButtonState(SGS_Tarvo::UNDO, SGS_Tarvo::BS_ENABLE);
    m_Menu->Tarvo_SetCurrentRoom(31);
    EXPECT_EQ(m_Events.Take(), (std::vector<std::string>{"room 31"}));
    EXPECT_EQ(Narrow(Button(u"SceneTabButton")->Action), "31");
    EXPECT_EQ(Narrow(Button(u"SceneTabButton")->Text), "Bob's <b>%1</b>");
    EXPECT_EQ(Narrow(Button(u"SceneTabButton")->ToolTipText), "Bob's <b>%1</b>");
    EXPECT_EQ(Switch(u"SceneButtonSwitch"), 1);
    EXPECT_EQ(m_Menu->Tarvo_IsRoomTabShown(), 1);
    EXPECT_EQ(m_Tutorial->TutorialAppState_GetRoomTab(), 1);
    EXPECT_EQ(Enabled(u"Undo"), 0);
    EXPECT_EQ(Checked(u"ShowAllMenuItem"), 1);
    EXPECT_EQ(Checked(u"ShowOwnMenuItem"), 0);
    EXPECT_EQ(Enabled(u"ItemFilterMenuItem"), 0);
    // The newest entry stands at the front of the history, so the room now comes before the user
    // tab.
    EXPECT_EQ(History().front(), "31");
    EXPECT_EQ(Selected(u"SceneTabButton"), 1);
    EXPECT_EQ(Selected(u"UserTabButton"), 0);
    // The same room again, also from a new menu, keeps the controls; another room resets them.
    m_Menu->Tarvo_SetButtonState(SGS_Tarvo::UNDO, SGS_Tarvo::BS_ENABLE);
    m_Menu->Tarvo_SetCurrentRoom(31);
    EXPECT_EQ(Enabled(u"Undo"), 1);
    ASSERT_NE(RestartMenu(), nullptr);
    m_Menu->Tarvo_SetButtonState(SGS_Tarvo::UNDO, SGS_Tarvo::BS_ENABLE);
    // This menu is new and has never been given a room, and yet room 31 does not reset the
    // controls. The last room therefore has to be remembered outside the menu object.
    m_Menu->Tarvo_SetCurrentRoom(31);
    EXPECT_EQ(Enabled(u"Undo"), 1);
    // No data was entered for room 32. The controls are still reset and the tab still carries the
    // number, so the change does not depend on the room being known.
    m_Menu->Tarvo_SetCurrentRoom(32);
    EXPECT_EQ(Enabled(u"Undo"), 0);
    EXPECT_EQ(Narrow(Button(u"SceneTabButton")->Action), "32");
    // A later change of the room's data renames the tab.
    m_Presence->Presence_GetRoomInfoList()->RoomList_UpdateRoom(33, 2, 9, u"bob", u"Lounge", u"", u"", u"", 0,
                                                                0, u"", 0, -1, -1, 0, -1, -1, 0, u"");
    m_Menu->Tarvo_SetCurrentRoom(33);
    EXPECT_EQ(Narrow(Button(u"SceneTabButton")->Text), "Lounge");
    SGP_Room* info = m_Presence->Presence_GetRoomInfoList()->RoomList_FindRoom(33);
    ASSERT_NE(info, nullptr);
    // The entry is changed directly and the current room is not set again. The tab can only follow
    // if the menu listens to the data of its current room.
    info->Room_Set(33, 2, 9, u"bob", u"Lounge 2", u"", u"", u"", 0, 0, u"", 0, -1, -1, 0, -1, -1, 0, u"");
    EXPECT_EQ(Narrow(Button(u"SceneTabButton")->Text), "Lounge 2");
    // The room information was asked for.
    bool asked = false;
    // Taking the queue empties it, so its lines are gone through once and a single match is
    // enough. Other messages may stand around the request.
    for (const std::string& line : m_Presence->Queue_Take())
        asked = asked || line.find("scei") != std::string::npos;
    EXPECT_TRUE(asked);
}

// ---- buttons, windows and menus ----

class TarvoButtonsTest : public TarvoWorld
{
};

TEST_F(TarvoButtonsTest, ButtonStatesAndTheirSideEffects)
{
    ASSERT_NE(StartMenu(), nullptr);
    // Removing and picking share one place in the window. Enabling either button also brings its
    // child of the switch to the front, 1 for removing and 0 for picking.
    m_Menu->Tarvo_SetButtonState(SGS_Tarvo::REMOVE_ITEM, SGS_Tarvo::BS_ENABLE);
    EXPECT_EQ(Switch(u"PickRemoveButtonSwitch"), 1);
    m_Menu->Tarvo_SetButtonState(SGS_Tarvo::PICK_ITEM, SGS_Tarvo::BS_ENABLE);
    EXPECT_EQ(Switch(u"PickRemoveButtonSwitch"), 0);
    m_Menu->Tarvo_SetButtonState(SGS_Tarvo::GRID, SGS_Tarvo::BS_DISABLE);
    EXPECT_EQ(Enabled(u"Grid"), 0);
    m_Menu->Tarvo_SetButtonState(SGS_Tarvo::GRID, SGS_Tarvo::BS_SELECT);
    EXPECT_EQ(Selected(u"Grid"), 1);
    m_Menu->Tarvo_SetButtonState(SGS_Tarvo::GRID, SGS_Tarvo::BS_DESELECT);
    EXPECT_EQ(Selected(u"Grid"), 0);
    m_Menu->Tarvo_SetButtonState(SGS_Tarvo::HD_BROKEN, SGS_Tarvo::BS_SELECT);
    EXPECT_EQ(m_Menu->Tarvo_IsHdBroken(), 1);
    // The two buttons drive one flag: selecting HD_BROKEN sets it and selecting HD clears it,
    // without HD_BROKEN having to be deselected.
    m_Menu->Tarvo_SetButtonState(SGS_Tarvo::HD, SGS_Tarvo::BS_SELECT);
    EXPECT_EQ(m_Menu->Tarvo_IsHdBroken(), 0);
    // 20 and above name no button.
    m_Menu->Tarvo_SetButtonState(SGS_Tarvo::NO_BUTTON, SGS_Tarvo::BS_DISABLE);
    m_Menu->Tarvo_SetButtonState(-1, SGS_Tarvo::BS_DISABLE);
    EXPECT_EQ(Enabled(u"ChatInfoButton"), 1);
}

TEST_F(TarvoButtonsTest, TheCameraWindowFiresItsEventAndClosesTheOpenMenu)
{
    ASSERT_NE(StartMenu(), nullptr);
    auto* news = USI_Node_Menu::DynamicCast(Find(u"NewsMenu"));
    // Null opens nothing and is answered with 0, so the result of a failed lookup can be passed on
    // as it is.
    EXPECT_EQ(m_Menu->Tarvo_OpenMenu(nullptr), 0);
    EXPECT_EQ(m_Menu->Tarvo_OpenMenu(news), 1);
    EXPECT_EQ(Selected(u"NewsMenuButton"), 1);
    EXPECT_EQ(Shown(u"NewsMenuWindow"), 1);
    const int32_t tabWindow = Shown(u"TabWindow");
    // The opposite of the present state is asked for, so that the request would be visible if it
    // were obeyed. TabWindow has to ignore it whether it starts shown or hidden.
    m_Menu->Tarvo_ShowWindow(TarvoText(u"TabWindow"), tabWindow ? 0 : 1);
    EXPECT_EQ(Shown(u"TabWindow"), tabWindow);
    // Events collected so far are dropped, so the next comparison sees the camera event alone.
    m_Events.Take();
    m_Menu->Tarvo_ShowWindow(TarvoText(u"RotateSceneWindow"), 1);
    EXPECT_EQ(m_Events.Take(), (std::vector<std::string>{"camera 1"}));
    EXPECT_EQ(m_Menu->Tarvo_GetOpenMenu(), nullptr);
    EXPECT_EQ(Selected(u"NewsMenuButton"), 0);
    // Opening a menu hides the camera window again.
    m_Menu->Tarvo_OpenMenu(news);
    EXPECT_EQ(m_Events.Take(), (std::vector<std::string>{"camera 0"}));
    EXPECT_EQ(Shown(u"RotateSceneWindow"), 0);
}

TEST_F(TarvoButtonsTest, ADelayedCloseIsMeasuredFromTheFirstRequest)
{
    ASSERT_NE(StartMenu(), nullptr);
    // With no menu open there is nothing to close, and both the delayed and the immediate request
    // return 0.
    EXPECT_EQ(m_Menu->Tarvo_CloseMenu(1), 0);
    EXPECT_EQ(m_Menu->Tarvo_CloseMenu(0), 0);
    // The scene's clock starts with its first step.
    StepScene(0.1f);
    StepScene(0.1f);
    m_Menu->Tarvo_OpenMenu(USI_Node_Menu::DynamicCast(Find(u"HelpMenu")));
    const float first = m_Scene->Scene_GetTime();
    EXPECT_EQ(m_Menu->Tarvo_CloseMenu(1), 1);
    StepScene(0.3f);
    // The repeated request comes 0.3 after the first, returns 0 and leaves the stored time alone.
    // At 0.4 the menu is still open and at 0.6 it is closed. Had the second request restarted the
    // delay, only 0.3 would have passed by then and the menu would still be open.
    EXPECT_EQ(m_Menu->Tarvo_CloseMenu(1), 0);
    EXPECT_FLOAT_EQ(m_Menu->Tarvo_GetMenuCloseTime(), first);
    StepScene(0.1f);
    EXPECT_NE(m_Menu->Tarvo_GetOpenMenu(), nullptr);
    StepScene(0.2f);
    EXPECT_EQ(m_Menu->Tarvo_GetOpenMenu(), nullptr);
    // FLT_MAX means that no close is pending, so the time has to be put back once the menu has
    // closed.
    EXPECT_EQ(m_Menu->Tarvo_GetMenuCloseTime(), FLT_MAX);
}

TEST_F(TarvoButtonsTest, TheViewModeMovesTheInputsUnderTheAnchorsOfTheStrip)
{
    ASSERT_NE(StartMenu(), nullptr);
    // mode, strip on: back switch, the anchor of the input.
    const struct
    {
        // The switch child follows from both columns: 2 if the strip is on, plus 1 if the mode is
        // not 0. Mode 1 with the strip gives 3, mode 0 without it gives 0.
        int32_t mode;
        int32_t strip;
        int32_t back;
        const char16_t* node;
        const char16_t* anchor;
    } kCases[] = {{0, 1, 2, nullptr, nullptr},
                  {0, 0, 0, nullptr, nullptr},
                  {1, 1, 3, u"ChatEditGroup", u"ChatEditAnchor"},
                  {1, 0, 1, u"ChatEditGroup", u"ChatEditAnchorNoGallery"},
                  {2, 1, 3, u"ChatSceneEditSwitch", u"ChatSceneEditAnchor"},
                  {2, 0, 1, u"ChatSceneEditSwitch", u"ChatSceneEditAnchorNoGallery"},
                  {3, 1, 3, u"ChatSceneEditSwitch", u"ChatSceneEditAnchor"},
                  {3, 0, 1, u"ChatSceneEditSwitch", u"ChatSceneEditAnchorNoGallery"}};
    for (const auto& row : kCases)
    {
        // Both values are packed into one number for the failure message: mode 2 with the strip on
        // is shown as 21.
        SCOPED_TRACE(row.mode * 10 + row.strip);
        SetOption(u"showminigallery", row.strip);
        m_Menu->Tarvo_SetViewMode(row.mode);
        EXPECT_EQ(Switch(u"NavSwitch"), row.mode);
        EXPECT_EQ(Switch(u"BackSwitch"), row.back);
        EXPECT_EQ(Switch(u"MiniGalleryGripSwitch"), row.back);
        EXPECT_EQ(Switch(u"ChatSceneEditSwitch"), row.mode >= 2 ? 1 : 0);
        EXPECT_EQ(Shown(u"MiniGalleryWindow"), row.strip);
        // One chat field at a time: the private chat's shows in its mode only (both stand in one place).
        bool privateFieldDrawn = true;
        // The walk goes from the field up through all its parents, because a hidden group hides
        // everything below it. Asking the field alone would miss that.
        for (USI_Node* node = Find(u"ChatEdit"); node; node = node->m_Parent)
            if (node->IsInvisible()) privateFieldDrawn = false;
        EXPECT_EQ(privateFieldDrawn, row.mode == 1);
        // Mode 0 has no input to place, so its rows carry null and skip the check of the anchor.
        if (row.node)
        {
            EXPECT_TRUE(MOS_StringTemp(Find(row.node)->m_Parent->m_Name)
                            .StringTemp_IsEqual(MOS_StringTemp(row.anchor)));
        }
    }
    // The modes end at 3. A mode of 4 is ignored, and the menu stays in mode 3 from the last row.
    m_Menu->Tarvo_SetViewMode(4);
    EXPECT_EQ(m_Menu->Tarvo_GetViewMode(), 3);
}

TEST_F(TarvoButtonsTest, ReleasedMenuButtonsOpenCloseAndSwitchTheirMenus)
{
    ASSERT_NE(StartMenu(), nullptr);
    // Hands a release of the named button straight to the menu, without a pointer or a frame. The
    // result is 0 if the menu consumed the event and 1 if it passed it on. The source is checked
    // with EXPECT because ASSERT cannot be used in a function that returns a value.
    auto release = [&](const char16_t* name)
    {
        USI_NotificationEvent event;
        event.name = TarvoText(u"ButtonReleased");
        event.source = Find(name);
        EXPECT_NE(event.source, nullptr) << Narrow(name);
        return m_Menu->ProcessNotificationEvent(event);
    };
    auto open = [&]
    {
        USI_Node_Menu* menu = m_Menu->Tarvo_GetOpenMenu();
        return menu ? Narrow(menu->m_Name.Get()) : std::string("none");
    };
    // button released: what it returns, the open menu after it.
    const struct
    {
        // The rows build on each other, so their order must stay. Help is pressed while the option
        // menu is open and replaces it, the second press closes it, and UserQXButton, which
        // belongs to no menu, is passed on and leaves the status menu open.
        const char16_t* button;
        int32_t passed;
        const char* open;
    } kCases[] = {{u"OptionMenuButton", 0, "OptionMenu"},
                  {u"HelpMenuButton", 0, "HelpMenu"},
                  {u"HelpMenuButton", 0, "none"},
                  {u"StatusMenuButton", 0, "StatusMenu"},
                  {u"UserQXButton", 1, "StatusMenu"}};
    for (const auto& row : kCases)
    {
        SCOPED_TRACE(Narrow(row.button));
        EXPECT_EQ(release(row.button), row.passed);
        EXPECT_EQ(open(), row.open);
    }
    EXPECT_EQ(Selected(u"HelpMenuButton"), 0);
    EXPECT_EQ(Selected(u"StatusMenuButton"), 1);
    // A language item sets its language and closes the menu it lies in.
    ASSERT_NE(release(u"OptionMenuButton"), 1);
    EXPECT_EQ(release(u"EN"), 0);
    EXPECT_EQ(Checked(u"EN"), 1);
    EXPECT_EQ(open(), "none");
    // A press is consumed and opens nothing.
    USI_NotificationEvent other;
    other.name = TarvoText(u"ButtonPressed");
    other.source = Find(u"OptionMenuButton");
    // The result 0 is the same as for a release that opens a menu, so only the check of the open
    // menu tells the two apart.
    EXPECT_EQ(m_Menu->ProcessNotificationEvent(other), 0);
    EXPECT_EQ(open(), "none");
}
TEST_F(TarvoButtonsTest, OnlyAStripEntryPressedInTheWindowStartsADragOfItsKind)
{
    ASSERT_NE(StartMenu(), nullptr);
    SGS_MiniGallery* strip = m_Menu->Tarvo_GetMiniGallery();
    ASSERT_NE(strip, nullptr);
    ASSERT_GT(strip->MiniGallery_GetSlotCount(), 0);
    // The test writes the pressed control into the handler directly, where a real press would
    // otherwise have to be played through the window.
    USI_Handler& handler = m_Menu->Menu_GetHandler();
    EXPECT_EQ(m_Menu->Member_IsDraggable(), 0);
    // type, draggable, pull type (the strip's), pointer state over a pin.
    const struct
    {
        SGS_MiniGallery::MINI_GALLERY_TYPE type;
        int32_t draggable;
        // A pull type of 0 stands for no drag. The expected answers on accepting a label and on
        // the pointer state are derived from this column, so a new row needs no further values.
        int32_t pullType;
    } kCases[] = {{SGS_MiniGallery::OUTFITS, 1, 5}, {SGS_MiniGallery::ANIMS, 1, 7},
                  {SGS_MiniGallery::ITEMS, 1, 3},   {SGS_MiniGallery::ROOMS, 1, 2},
                  {SGS_MiniGallery::SMILEYS, 0, 0}, {SGS_MiniGallery::PREVIEWS, 0, 0}};
    for (const auto& row : kCases)
    {
        SCOPED_TRACE(int(row.type));
        strip->MiniGallery_SetType(row.type);
        // The slot is fetched after the type is set, so every row works with the entry as it is
        // for that type.
        handler.activeControl = strip->MiniGallery_GetSlot(0)->Item_GetListItem();
        // With no node under the pointer, the pointer state can only come from the pressed entry.
        handler.pointerNode = nullptr;
        EXPECT_EQ(m_Menu->Member_IsDraggable(), row.draggable);
        EXPECT_EQ(m_Menu->DragItem_GetPullType(), row.pullType);
        EXPECT_EQ(m_Menu->DragItem_AcceptsLabel(nullptr), row.pullType != 0 ? 1 : 0);
        EXPECT_EQ(m_Menu->Menu_GetPointerState(), row.pullType != 0 ? 11 : 0);
    }
    // Another control pressed: the window's own drag and pointer.
    handler.activeControl = Button(u"NewsMenuButton");
    // The strip is still there and holds entries, but the pressed control is not one of them. The
    // drag has to depend on what is pressed and not on the strip being present.
    EXPECT_EQ(m_Menu->Member_IsDraggable(), 0);
    EXPECT_EQ(m_Menu->DragItem_GetPullType(), 0);
    // The control put in by hand is taken out again, so that the fixture is torn down with nothing
    // pressed.
    handler.activeControl = nullptr;
}
} // namespace
