// The main menu's options and status menus and its displays: what applying an option writes and
// passes on, the statistics, the room history, the chat-radar countdown, the gallery buttons, the
// layout anchors, the browser windows, the restart request and the handlers that refresh them.
#include "windows/mainmenu/tarvo_world.h"

#include "platform/os_command_line.h"
#include "platform/os_global_events.h"
#include "presence/sgd_user.h"
#include "presence/sgp_list_records.h"
#include "render/material/dob_screen.h"
#include "render/scene/ren_renderer.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_slider.h"
#include "windows/sgs_chat_scene.h"
#include "support/ui_roles_stand_ins.h"

namespace
{
// Adds two readers to the shared world: one for the language stored in the data tree, one for the
// random-chat lines the menu queued for the presence connection.
class TarvoOptionsTest : public TarvoWorld
{
protected:
    // Gives "none" when the tree has no such node, so a comparison fails with a readable value
    // instead of following a null pointer.
    std::string Locale()
    {
        DAB_String* locale = Root()->FindNode<DAB_String>(u"base.locale");
        return locale ? Narrow(locale->String_GetValue(0)) : "none";
    }
    std::vector<std::string> RandomChatLanguages()
    {
        std::vector<std::string> out;
        // Searching backwards from position 0 can match only at the start, so this is a
        // starts-with test. Other queued lines are left out of the result, so a test can compare
        // the whole list.
        for (const std::string& line : m_Presence->Queue_Take())
            if (line.rfind("rchatl", 0) == 0) out.push_back(line);
        return out;
    }
};

// Each row stores a full set of options, starts the menu anew and compares what it shows. The
// placements and the language have more than two values and get their own expected columns.
TEST_F(TarvoOptionsTest, StartShowsEveryStoredOption)
{
    // autostart, flags, random chat, render quality, low bandwidth, confirm, the two placements,
    // the language: the check marks and switches shown.
    const struct
    {
        int32_t autostart, flags, chat, quality, lowBandwidth, confirm, presencePlacement, roomPlacement,
            language;
        // The two placements number their switches differently. For the private chat a stored 2
        // shows child 1 and a stored 3 shows child 2, while 0 stays 0. For the room the stored
        // value is the child's number, as 3 and 3 in the ES row.
        int32_t presenceSwitch, roomSwitch;
        // The one language item that must be checked. Language 9 has no item of its own and falls
        // back to EN.
        const char16_t* languageItem;
    } kCases[] = {
        {1, 1, 1, 2, 1, 1, 0, 0, 0, 0, 0, u"EN"}, {0, 0, 0, 0, 0, 0, 2, 1, 1, 1, 1, u"DE"},
        {0, 1, 0, 1, 0, 1, 3, 2, 2, 2, 2, u"FR"}, {1, 0, 1, 0, 1, 0, 0, 3, 3, 0, 3, u"ES"},
        {0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, u"PT"}, {0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, u"TR"},
        {0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, u"EN"},
    };
    for (const auto& row : kCases)
    {
        // Packs the row's key into one number for the failure message: language 2 with placements
        // 3 and 2 reads as 2032.
        SCOPED_TRACE(row.language * 1000 + row.presencePlacement * 10 + row.roomPlacement);
        m_Autostart = row.autostart;
        SetOption(u"showcountryflags", row.flags);
        SetOption(u"allowchatnow", row.chat);
        SetOption(u"renderquality", row.quality);
        SetOption(u"lowbandwidth", row.lowBandwidth);
        SetOption(u"confirmitempurchase", row.confirm);
        SetOption(u"balloonplacementpresencechat", row.presencePlacement);
        SetOption(u"balloonplacementchatscene", row.roomPlacement);
        m_Language = row.language;
        // The values have to be in place before this call, because the test is about what the menu
        // reads while it starts. A null result ends the test, as the checks below need a menu.
        ASSERT_NE(RestartMenu(), nullptr);
        EXPECT_EQ(Checked(u"StartWithWindows"), row.autostart);
        EXPECT_EQ(Checked(u"Flags"), row.flags);
        EXPECT_EQ(Checked(u"RandomChat"), row.chat);
        // The stored quality has three levels but the item is a plain check mark, so 1 and 2 both
        // show as checked.
        EXPECT_EQ(Checked(u"AntiAliasing"), row.quality != 0 ? 1 : 0);
        EXPECT_EQ(Checked(u"LowBandwidthMode"), row.lowBandwidth);
        EXPECT_EQ(Checked(u"ConfirmItemBuy"), row.confirm);
        EXPECT_EQ(Switch(u"ChatBalloonPlacementSwitch"), row.presenceSwitch);
        EXPECT_EQ(Switch(u"ChatSceneBalloonPlacementSwitch"), row.roomSwitch);
        // Goes through the six items rather than the expected one alone, so a second check mark
        // left standing beside the right one also fails.
        for (const char16_t* item : {u"EN", u"DE", u"FR", u"ES", u"PT", u"TR"})
            EXPECT_EQ(Checked(item),
                      MOS_StringTemp(item).StringTemp_IsEqual(MOS_StringTemp(row.languageItem)) ? 1 : 0)
                << Narrow(item);
        EXPECT_EQ(Checked(u"OptionCountryFlags"), row.flags);
        // Checking the item of the stored language at the start must not count as choosing a
        // language, or the menu would ask for a restart each time it opens.
        EXPECT_EQ(m_Menu->Tarvo_GetRestartMessageBox(), nullptr);
    }
}

// Follows one choice through the stored locale, the configuration, the check marks and the message
// box, then makes a second choice while the first box still stands.
TEST_F(TarvoOptionsTest, ALanguageIsStoredAndAnotherLanguageAsksForARestart)
{
    ASSERT_NE(StartMenu(), nullptr);
    // The count before any request is the base for the check at the end, so boxes that exist for
    // other reasons do not disturb it.
    const int32_t boxes = SGS_MessageBox::GetStaticClass()->Class_GetInstanceCount(0);
    // Option 15 is the language already in use: it is stored and checked, but there is nothing to
    // restart for, so no box may appear.
    m_Menu->Tarvo_SetOption(15, 1);
    EXPECT_EQ(Locale(), "en");
    EXPECT_EQ(Checked(u"EN"), 1);
    EXPECT_EQ(m_Menu->Tarvo_GetRestartMessageBox(), nullptr);
    // Switching a language item off chooses nothing. The locale stays "en" until the same option
    // comes with 1.
    m_Menu->Tarvo_SetOption(16, 0);
    EXPECT_EQ(Locale(), "en");
    m_Menu->Tarvo_SetOption(16, 1);
    EXPECT_EQ(Locale(), "de");
    // The choice is in the configuration that the restart loads before it picks the language.
    {
        DAB_Node* config = Root()->FindNode<DAB_Node>(u"config");
        ASSERT_NE(config, nullptr);
        // Here the dotted text is the name of one child directly under the configuration node, and
        // the cast also requires that child to be a string.
        auto* entry = dynamic_cast<DAB_String*>(config->Node_GetChild(MOS_StringTemp(u"base.locale"), 0));
        ASSERT_NE(entry, nullptr) << "the language is not in the configuration";
        EXPECT_EQ(Narrow(entry->String_GetValue(0)), "de");
    }
    EXPECT_EQ(Checked(u"DE"), 1);
    EXPECT_EQ(Checked(u"EN"), 0);
    SGS_MessageBox* first = m_Menu->Tarvo_GetRestartMessageBox();
    ASSERT_NE(first, nullptr);
    // The menu's pointer and the scene's member of this name must be the same box. The name is
    // also how the replacement is found below.
    EXPECT_EQ(m_Scene->FindMember<SGS_MessageBox>(u"restartrequest"), first);
    // The first box stands in the middle of the room's view, not on the window's corner (its frame
    // would lie half outside the window).
    PIG_Point at{0, 0};
    first->Menu_GetScreenPosition(at, 0, 1);
    const PIG_Rectangle view = DOB_Screen::Screen_GetInstance()->Screen_GetMainCanvas()->Canvas_GetRect(1);
    // Averages both edges instead of halving the width, so it also holds for a view that does not
    // begin at 0: edges 100 and 900 give 500, not 400.
    EXPECT_EQ(at.x, (view.left + view.right) / 2);
    EXPECT_EQ(at.y, (view.top + view.bottom) / 2);
    // Asking again replaces the box by a new one at the old one's place.
    m_Menu->Tarvo_SetOption(17, 1);
    // The replacement is looked at after a scene step and a frame, not straight after the request.
    StepScene(0.1f);
    Frame();
    SGS_MessageBox* second = m_Menu->Tarvo_GetRestartMessageBox();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(m_Scene->FindMember<SGS_MessageBox>(u"restartrequest"), second);
    // One more than at the start, although two boxes were asked for: the first must be gone, not
    // hidden under the second.
    EXPECT_EQ(SGS_MessageBox::GetStaticClass()->Class_GetInstanceCount(0), boxes + 1);
    PIG_Point now{0, 0};
    second->Menu_GetScreenPosition(now, 0, 1);
    EXPECT_EQ(now.x, at.x);
    EXPECT_EQ(now.y, at.y);
}

// The box reports the chosen button by its index. Index 1 must lead to no shutdown request, and
// index 0 to exactly one, even when it is reported twice.
TEST_F(TarvoOptionsTest, TheRestartAnswerRelaunchesOnlyOnTheFirstButton)
{
    ASSERT_NE(StartMenu(), nullptr);
    // Listens to the shutdown request in place of the program. The handler is declared last and so
    // is destroyed first, before the vector that On writes to.
    struct Shutdowns : RTTI_Node
    {
        // Keeps the second argument, the relaunch flag. The string before it plays no part in this
        // test.
        void On(const EVS_RecordT<MOS_StringT<24, 1>, int32_t>& r) { relaunch.push_back(r.Arg<1>()); }
        std::vector<int32_t> relaunch;
        EVS_HandlerTemplate<Shutdowns> handler;
    } shutdowns;
    OS_GlobalEvents* events = OS_GlobalEvents::GetInstance();
    ASSERT_NE(events, nullptr);
    EVS_Connect(events->RequestShutDown, events, &shutdowns, shutdowns.handler, &Shutdowns::On);
    m_Menu->Tarvo_RequestRestart();
    m_Menu->Tarvo_GetRestartMessageBox()->Selected.Event_Fire(1);
    EXPECT_TRUE(shutdowns.relaunch.empty());
    // The first box has had its answer, so a new request is made before the other button is tried.
    m_Menu->Tarvo_RequestRestart();
    m_Menu->Tarvo_GetRestartMessageBox()->Selected.Event_Fire(0);
    // Reports the same button again. The getter is followed without a check, so the menu must
    // still hand out a box after the first answer.
    m_Menu->Tarvo_GetRestartMessageBox()->Selected.Event_Fire(0);
    EXPECT_EQ(shutdowns.relaunch, (std::vector<int32_t>{1}));
}

// The steps share one menu and build on each other: several checks look at what an earlier option
// left behind, so their order matters.
TEST_F(TarvoOptionsTest, OptionsWriteTheirValueAndPassItOn)
{
    ASSERT_NE(StartMenu(), nullptr);
    // Drops what starting the menu recorded and queued, so the comparisons below see just the
    // lines caused by the options.
    TakeCalls();
    RandomChatLanguages();
    // The private-chat placement is stored also without moving the switch.
    m_Menu->Tarvo_SetOption(7, 1);
    m_Menu->Tarvo_SetOption(6, 0);
    // The two 2s mean different things. A stored 3 shows child 2 and a stored 2 shows child 1, so
    // the switch still stands where option 7 put it, while the stored value is already that of
    // option 6.
    EXPECT_EQ(Switch(u"ChatBalloonPlacementSwitch"), 2);
    EXPECT_EQ(Option(u"balloonplacementpresencechat"), 2);
    m_Menu->Tarvo_SetOption(10, 1);
    EXPECT_EQ(Switch(u"ChatSceneBalloonPlacementSwitch"), 2);
    EXPECT_EQ(Option(u"balloonplacementchatscene"), 2);
    // The random-chat language follows the language the program runs in; off sends "--".
    m_Language = 1;
    // Language 1 is German, so switching on sends "rchatl de". The language is set after the menu
    // started, which shows that it is read when the option is applied.
    m_Menu->Tarvo_SetOption(4, 1);
    m_Menu->Tarvo_SetOption(4, 0);
    EXPECT_EQ(RandomChatLanguages(), (std::vector<std::string>{"rchatl de", "rchatl --"}));
    EXPECT_EQ(Option(u"allowchatnow"), 0);
    EXPECT_EQ(Checked(u"RandomChat"), 0);
    // High quality off: neither HD button selected, shadows off.
    m_Menu->Tarvo_SetOption(12, 1);
    EXPECT_EQ(Selected(u"HdButton"), 1);
    // Without "-donottell" the command line's "-shadows" is not read: medium shadows.
    if (REN_Renderer* renderer = REN_Renderer::GetStaticRenderer(); renderer && !OS_GetDoNotTellFlag())
    {
        EXPECT_EQ(renderer->Renderer_GetShadowQuality(), REN_Renderer::RQ_MEDIUM);
    }
    m_Menu->Tarvo_SetOption(12, 0);
    EXPECT_EQ(Selected(u"HdButton"), 0);
    EXPECT_EQ(Selected(u"HdButtonBroken"), 0);
    EXPECT_EQ(Switch(u"HdBrokenSwitch"), 0);
    EXPECT_EQ(Option(u"renderquality"), 0);
    // The shadow checks are skipped where no renderer exists. The option's stored value and its
    // buttons are checked either way.
    if (REN_Renderer* renderer = REN_Renderer::GetStaticRenderer())
    {
        EXPECT_EQ(renderer->Renderer_GetShadowQuality(), REN_Renderer::RQ_OFF);
    }
    m_Menu->Tarvo_SetOption(13, 1);
    EXPECT_EQ(Option(u"lowbandwidth"), 1);
    EXPECT_EQ(Checked(u"LowBandwidthMode"), 1);
    m_Menu->Tarvo_SetOption(14, 0);
    EXPECT_EQ(Option(u"confirmitempurchase"), 0);
    // Options 0, 1 and above 20 do nothing.
    for (int32_t option : {0, 1, 21}) m_Menu->Tarvo_SetOption(option, 1);
    // The list was last emptied at the top, so this covers the whole test: none of the options
    // used here may reach the recorded calls, which the autostart entry and the volumes do.
    EXPECT_TRUE(TakeCalls().empty());
}

// First switches autostart on while writing works, then makes writing fail, so that the old state,
// 1, differs from the requested 0.
TEST_F(TarvoOptionsTest, AnAutostartEntryThatCannotBeWrittenLeavesTheOptionAsItWas)
{
    ASSERT_NE(StartMenu(), nullptr);
    m_Menu->Tarvo_SetOption(2, 1);
    EXPECT_EQ(Checked(u"StartWithWindows"), 1);
    m_AutostartWorks = 0;
    TakeCalls();
    m_Menu->Tarvo_SetOption(2, 0);
    // The attempt must still be made. That the call is recorded while the check mark stays shows
    // that the mark follows the result, not the request.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"autostart 0"}));
    EXPECT_EQ(Checked(u"StartWithWindows"), 1);
    EXPECT_EQ(m_Autostart, 1);
}

TEST_F(TarvoOptionsTest, RoomOptionsAndVolumes)
{
    ASSERT_NE(StartMenu(), nullptr);
    m_Menu->Tarvo_SetRoomOption(7, 1);
    EXPECT_EQ(Checked(u"ShowDecoMenuItem"), 1);
    m_Menu->Tarvo_SetRoomOption(6, 1);
    // A number without a room option changes nothing but leaves a log entry that names the method,
    // so a wrong number in a menu item can be traced.
    EXPECT_TRUE(m_Log.Has("unhandled option"));
    EXPECT_TRUE(m_Log.Has("SGS_Tarvo::Tarvo_SetRoomOption"));
    m_Menu->Tarvo_EnableRoomOptionsMenuItem(10, 0);
    EXPECT_EQ(Enabled(u"PickForeignMenuItem"), 0);
    m_Menu->Tarvo_EnableRoomOptionsMenuItem(11, 0);
    EXPECT_TRUE(m_Log.Has("SGS_Tarvo::Tarvo_EnableRoomOptionsMenuItem"));
    TakeCalls();
    m_Menu->Tarvo_SetVolume(1, 0.25f);
    m_Menu->Tarvo_SetVolume(3, 0.5f);
    // Channel 1 is passed on as a whole percentage, 0.25 becoming 25. Channel 3 makes no such
    // call, but both fractions are stored in the options, as the next lines check.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"volume 1 25"}));
    EXPECT_FLOAT_EQ(m_Options->Options_GetVolume(1), 0.25f);
    EXPECT_FLOAT_EQ(m_Options->Options_GetVolume(3), 0.5f);
    // The options' volume event moves the slider of its channel.
    auto* slider = USI_Node_Slider::DynamicCast(Find(u"VolumeVideoSlider"));
    ASSERT_NE(slider, nullptr);
    // The slider may be off by about a hundredth, whereas the stored volume has to match as a
    // float.
    EXPECT_NEAR(slider->GetRelativeValue(), 0.5f, 0.011f);
}

// ---- displays ----

class TarvoDisplaysTest : public TarvoWorld
{
protected:
    // The history is one static object that outlives a test. Without the reset its rooms would
    // show up in the next test's buttons.
    void TearDown() override
    {
        SGS_ChatScene::History::GetStaticInstance()->History_Reset();
        TarvoWorld::TearDown();
    }
};

TEST_F(TarvoDisplaysTest, TheRoomHistoryButtonsNameTheirRoomsAsData)
{
    SGS_ChatScene::History* history = SGS_ChatScene::History::GetStaticInstance();
    // Also emptied before the menu starts, because the first checks describe the buttons with no
    // room to go to.
    history->History_Reset();
    ASSERT_NE(StartMenu(), nullptr);
    USI_Node_Button* back = Button(u"RoomHistoryBackButton");
    // With no room the placeholder is filled with nothing, which leaves the space before it at the
    // end of the text.
    EXPECT_EQ(Narrow(back->ToolTipText), "Previous room ");
    EXPECT_EQ(back->IsEnabled(), 0);
    // The name itself contains the placeholder and a tag. Both must come out as plain characters:
    // a second round of filling in would replace the %0 inside the name.
    history->History_Add(TarvoText(u"Lounge %0 <i>"), 31);
    history->History_Add(TarvoText(u"Beach"), 32);
    EXPECT_EQ(Narrow(back->ToolTipText), "Previous room (Lounge %0 <i>)");
    EXPECT_EQ(back->IsEnabled(), 1);
    EXPECT_EQ(Button(u"RoomHistoryNextButton")->IsEnabled(), 0);
    // Steps from Beach back to Lounge. The next button then names Beach, and the back button has
    // nothing left and is disabled.
    history->History_Back();
    m_Ui->ChatSceneHistoryUpdate.Event_Fire();
    EXPECT_EQ(Narrow(Button(u"RoomHistoryNextButton")->ToolTipText), "Next room (Beach)");
    EXPECT_EQ(back->IsEnabled(), 0);
    // The template itself stays.
    auto* templateText = USI_Node_Text::DynamicCast(back->FindNodeByName(u"ToolTipText"));
    // The text is filled into a copy. If the template were overwritten, its %0 would be gone and
    // the next room could not be named.
    EXPECT_EQ(Narrow(templateText->Text), "Previous room %0");
}

TEST_F(TarvoDisplaysTest, TheCountdownTicksOncePerNewValue)
{
    ASSERT_NE(StartMenu(), nullptr);
    // There is no random-chat request yet, so the update finds no end time. It has to log that and
    // return.
    m_Menu->Tarvo_UpdateChatRadarCountdown(1);
    EXPECT_TRUE(m_Log.Has("data node not found"));
    struct Sounds : RTTI_Node
    {
        void On(const EVS_RecordT<MOS_StringT<24, 1>>& r) { names.push_back(Narrow(r.Arg<0>())); }
        std::vector<std::string> names;
        EVS_HandlerTemplate<Sounds> handler;
    } sounds;
    OS_GlobalEvents* events = OS_GlobalEvents::GetInstance();
    ASSERT_NE(events, nullptr);
    EVS_Connect(events->RequestSound, events, &sounds, sounds.handler, &Sounds::On);
    // Server seconds 1000 onwards; the request ends at 1005.
    m_Presence->m_LocalClockAtSync = SGP_PresenceController::Presence_GetLocalClockMs();
    // The clock counts milliseconds and the request's end is in seconds: 1000000 is second 1000,
    // which leaves 5 seconds until 1005. Taking the local clock as the moment of the sync keeps
    // the server time near this value.
    m_Presence->m_ServerClock = 1000000;
    m_Presence->OnEventRandomChatQuery(1005);
    ASSERT_NE(m_Presence->Presence_GetRandomChat(1), nullptr);
    std::vector<std::string> shown;
    for (int32_t second = 0; second < 5; ++second)
    {
        m_Presence->m_ServerClock = 1000000 + int64_t(second) * 1000;
        // The countdown is updated twice within each second. The second call finds the same number
        // and must stay silent, so five values give five ticks, not ten.
        m_Menu->Tarvo_UpdateChatRadarCountdown(second == 0);
        m_Menu->Tarvo_UpdateChatRadarCountdown(0);
        shown.push_back(Narrow(USI_Node_Text::DynamicCast(Find(u"ChatNowCountdown"))->Text));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"5", "4", "3", "2", "1"}));
    std::vector<std::string> ticks;
    for (const std::string& name : sounds.names)
        if (name.rfind("ChatNowTick", 0) == 0) ticks.push_back(name);
    // The sound changes near the end: 5 and 4 play the first tick, and 3, 2 and 1 play the other.
    EXPECT_EQ(ticks, (std::vector<std::string>{"ChatNowTick1", "ChatNowTick1", "ChatNowTick3", "ChatNowTick3",
                                               "ChatNowTick3"}));
    // Once the end has come nothing changes.
    m_Presence->m_ServerClock = 1005000;
    // At 1005 the remainder is 0. Even an update called with 1 must not write it, so the last text
    // stays "1".
    m_Menu->Tarvo_UpdateChatRadarCountdown(1);
    EXPECT_EQ(Narrow(USI_Node_Text::DynamicCast(Find(u"ChatNowCountdown"))->Text), "1");
}

// Switches the strip off, on and off again, and reads what depends on it: the tutorial's gallery
// type, the selected button, the anchor of the pop-ups and the menu's draw order.
TEST_F(TarvoDisplaysTest, TheGalleryButtonsFollowTheStrip)
{
    ASSERT_NE(StartMenu(), nullptr);
    SetOption(u"showminigallery", 0);
    m_Menu->Tarvo_UpdateGalleryButtons();
    EXPECT_EQ(m_Tutorial->TutorialAppState_GetMiniGalleryType(), 6);
    for (const char16_t* name : {u"OutfitsMenuButton", u"AnimsMenuButton", u"SmiliesMenuButton"})
        EXPECT_EQ(Selected(name), 0) << Narrow(name);
    // Measured from the window's centre with y growing downwards. Without the strip the pop-ups
    // sit 36 lower, at 234 instead of 198, as there is no row of slots to clear.
    EXPECT_EQ(PopupAnchor(), "0,234");
    SetOption(u"showminigallery", 1);
    m_Menu->Tarvo_GetMiniGallery()->MiniGallery_SetType(SGS_MiniGallery::SMILEYS);
    EXPECT_EQ(m_Tutorial->TutorialAppState_GetMiniGalleryType(), 2);
    EXPECT_EQ(Selected(u"SmiliesMenuButton"), 1);
    EXPECT_EQ(Selected(u"OutfitsMenuButton"), 0);
    EXPECT_EQ(PopupAnchor(), "0,198");
    m_Menu->Tarvo_GetMiniGallery()->MiniGallery_SetType(SGS_MiniGallery::PREVIEWS);
    EXPECT_EQ(Selected(u"SmiliesMenuButton"), 0);
    EXPECT_EQ(m_Menu->Tarvo_GetDrawOrder(), 19);
    SetOption(u"showminigallery", 0);
    // No update is called in between: the draw order must follow the option by itself.
    EXPECT_EQ(m_Menu->Tarvo_GetDrawOrder(), 20);
}

TEST_F(TarvoDisplaysTest, TheAnchorsKeepThePartsAtTheScreensEdges)
{
    ASSERT_NE(StartMenu(), nullptr);
    DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
    // The old canvas is removed first, so the layout measures against the new 1280 x 720 one
    // alone.
    screen->Screen_RemoveAllCanvases();
    screen->Screen_SetCanvas(1, 1, {0, 0, 1280, 720}, {0, 0, 1280, 720}, 32, 0.0f, 1.0f);
    // Runs with and without the strip, since the edge anchors must not depend on it. Only the
    // pop-ups' anchor moves, by the same 36 as in a window of another height.
    for (int32_t strip : {1, 0})
    {
        SetOption(u"showminigallery", strip);
        m_Menu->Tarvo_UpdateLayout();
        // Half the size in each direction: the bottom edge is at 720 / 2 = 360, the top at -360,
        // the left at -640 and the right at 640.
        EXPECT_FLOAT_EQ(Find(u"MainMenuPos")->m_Position.y, 360.0f);
        EXPECT_FLOAT_EQ(Find(u"TabWindowPos")->m_Position.y, -360.0f);
        EXPECT_FLOAT_EQ(Find(u"BrowserControlsPos")->m_Position.x, -640.0f);
        for (const char16_t* name : {u"ToggleFullscreenPos", u"UserStatsPos", u"FrameRatePos"})
            EXPECT_FLOAT_EQ(Find(name)->m_Position.x, 640.0f) << Narrow(name);
        // The background bars are 10 wider than the 1280 of the window.
        EXPECT_FLOAT_EQ(Find(u"MenuBackBitmap0")->m_Scale.x, 1290.0f);
        EXPECT_FLOAT_EQ(Find(u"MenuBackBitmap1")->m_Scale.x, 1290.0f);
        EXPECT_EQ(PopupAnchor(), strip ? "0,258" : "0,294");
    }
}

// The two browser windows exclude each other, so both are checked after each change.
TEST_F(TarvoDisplaysTest, TheBrowserWindowsAndTheRefreshingHandlers)
{
    ASSERT_NE(StartMenu(), nullptr);
    m_Menu->Tarvo_ShowBrowserControls(1);
    EXPECT_EQ(Shown(u"BrowserControlsWindow"), 1);
    EXPECT_EQ(Shown(u"OpenBrowserButtonWindow"), 0);
    m_Menu->Tarvo_ShowBrowserControls(0);
    EXPECT_EQ(Shown(u"BrowserControlsWindow"), 0);
    EXPECT_EQ(Shown(u"OpenBrowserButtonWindow"), 1);
    // The reload state: 1 while a page loads (Stop shows), 2 otherwise (Reload shows).
    auto* loading = USI_Node_Switch::DynamicCast(Find(u"LoadingReloadSwitch"));
    ASSERT_NE(loading, nullptr);
    // Names the visible child instead of trusting the switch's number, so a changed order of the
    // children would be noticed. "none" stands for a switch with no active child.
    const auto shownButton = [&]
    {
        USI_Node* child = loading->GetActiveChild();
        return child ? Narrow(MOS_StringT<24, 1>(MOS_StringTemp(child->m_Name))) : std::string("none");
    };
    EXPECT_EQ(shownButton(), "ReloadButton");
    // The arguments are the reload state, then whether going back and going forward are possible:
    // 1, 0, 1 shows Stop with Back disabled and Next enabled.
    m_Menu->Tarvo_SetBrowserNavigation(1, 0, 1);
    EXPECT_EQ(Switch(u"LoadingReloadSwitch"), 1);
    EXPECT_EQ(shownButton(), "StopButton");
    EXPECT_EQ(Enabled(u"BackButton"), 0);
    EXPECT_EQ(Enabled(u"NextButton"), 1);
    m_Menu->Tarvo_SetBrowserNavigation(2, 1, 0);
    EXPECT_EQ(shownButton(), "ReloadButton");
    EXPECT_EQ(Enabled(u"BackButton"), 1);
    // From here on the test fires the events themselves and calls no menu method, so it checks
    // that the menu is connected to them.
    m_Ui->ShowHideDjBrowserButton.Event_Fire(1);
    EXPECT_EQ(Shown(u"LoadDjBrowserWindow"), 1);
    m_Ui->FaceEditorShowHide.Event_Fire(1);
    EXPECT_EQ(Selected(u"FaceEditButton"), 1);
    m_Ui->FaceEditorShowHide.Event_Fire(0);
    EXPECT_EQ(Selected(u"FaceEditButton"), 0);
    // The options' own events check their items.
    m_Options->Options_SetConfirmItemPurchase(1);
    EXPECT_EQ(Checked(u"ConfirmItemBuy"), 1);
    m_Options->Options_SetShowCountryFlags(1);
    EXPECT_EQ(Checked(u"Flags"), 1);
}
TEST_F(TarvoDisplaysTest, TheOwnPictureAndTheXPBarFollowTheirEvents)
{
    // The picture is put on the server under /int/, while the user's address below names /users/.
    m_Server.serveFile("/int/ann_face.png", SolidPng(48, 48, {200, 40, 40, 255}));
    ASSERT_NE(StartMenu(), nullptr);
    SGD_User* own = m_Presence->Presence_GetUser();
    own->m_ImageURL = TarvoText(W(m_Server.url("/users/ann_face.png")));
    // Writing the field tells nobody. The menu learns of the new address through this event.
    own->UserImageURLChanged.Event_Fire();
    SGA_Asset* image = m_Menu->Tarvo_GetUserImage();
    ASSERT_NE(image, nullptr);
    // Loading takes several rounds, so assets are pumped until the picture shows. It has to be
    // there before the next line uses it without a check.
    ASSERT_TRUE(
        PumpAssets([&] { return m_Menu->Tarvo_GetShownPicture(TarvoText(u"UserImage")) != nullptr; }));
    // The served picture is 48 wide and the shown one 24, so the menu shows a version reduced to
    // half.
    EXPECT_EQ(m_Menu->Tarvo_GetShownPicture(TarvoText(u"UserImage"))->Bitmap_GetWidth(), 24);
    EXPECT_EQ(USI_Node_Bitmap::DynamicCast(Find(u"UserImage"))->SourceBitmap,
              m_Menu->Tarvo_GetShownPicture(TarvoText(u"UserImage")));
    // The XP bar: the last reply's level_percent and level_up_xp with the next level.
    TST_GetUiWeb().xpProgress = [](int32_t& levelUpXp, int32_t& levelPercent)
    {
        levelUpXp = 250;
        levelPercent = 40;
    };
    // The level is set before the handler runs, because the tool tip names the level after it: 6 +
    // 1 gives "Level 7".
    own->m_Level = 6;
    m_Menu->OnXPProgressUpdateReceivedImplementation(EVS_RecordT<>());
    // The hook is shared beyond this test, so it is taken out as soon as the reply has been
    // handled.
    TST_GetUiWeb().xpProgress = nullptr;
    EXPECT_EQ(USI_Node_Slider::DynamicCast(Find(u"XPLevelBarSlider"))->Value, 40);
    // The bar fills to the percentage from its left end.
    EXPECT_NEAR(Find(u"XPLevelBarFill")->m_Scale.x, 0.4f, 1e-4f);
    EXPECT_FLOAT_EQ(Find(u"XPLevelBarFill")->m_Position.x, -50.0f);
    EXPECT_EQ(Narrow(Button(u"XPLevelBarButton")->ToolTipText), "+250 XP -> Level 7");
}
} // namespace

// The bottom bar on the narrowest window, 800 x 600, where its captioned row would start left of the
// window and run under the user's counters: the icons alone stand inside the window, apart from each
// other and from the counters, and a wider window shows the captions at the layout's places again.
TEST_F(TarvoDisplaysTest, TheMenuBarFitsTheNarrowestWindowAndShowsItsCaptionsWhereTheyFit)
{
    ASSERT_NE(StartMenu(), nullptr);
    static const char16_t* const kBar[] = {u"NewsMenuButton", u"FriendMenuButton", u"ShopMenuButton",
                                           u"RoomOptionsMenuButton", u"OptionMenuButton", u"HelpMenuButton",
                                           u"StatusMenuButton"};
    static const char16_t* const kCounters[] = {u"UserQXButton", u"UserQZButton", u"UserXPLevelButton",
                                                u"UserXPButton", u"XPLevelBarButton"};
    // The edges of a rectangle, with y0 the upper one because y grows downwards.
    struct Box
    {
        float x0, y0, x1, y1;
    };
    // A button's click area in the window's coordinates (origin at its centre), from its anchor.
    const auto area = [&](const char16_t* name)
    {
        USI_Node_Button* button = Button(name);
        USI_Node* click = button ? button->GetClickArea() : nullptr;
        if (!click) return Box{0, 0, 0, 0};
        // The click area's position is relative to its button, so the two are added before the
        // walk up through the parents.
        float x = button->m_Position.x + click->m_Position.x, y = button->m_Position.y + click->m_Position.y;
        // Up to the window's centre: the menu's root stands where the first canvas had its centre.
        for (USI_Node* node = button->m_Parent; node && node->m_Parent; node = node->m_Parent)
            x += node->m_Position.x, y += node->m_Position.y;
        // A scale may be negative for a mirrored node. Without the absolute value the left edge
        // would end up right of the right one.
        const float hw = std::fabs(click->m_Scale.x) * 0.5f, hh = std::fabs(click->m_Scale.y) * 0.5f;
        return Box{x - hw, y - hh, x + hw, y + hh};
    };
    // The comparisons are strict, so areas that merely touch do not overlap: 0 to 10 and 10 to 20
    // give 10 > 10, which is false.
    const auto overlap = [](const Box& a, const Box& b)
    { return std::min(a.x1, b.x1) > std::max(a.x0, b.x0) && std::min(a.y1, b.y1) > std::max(a.y0, b.y0); };
    const auto caption = [&](const char16_t* name) { return Button(name)->FindNodeByName(MOS_StringTemp(u"caption")); };
    DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
    // The narrow size comes first and last: once on the fresh menu and once after wider windows,
    // so hiding the captions again is checked as well as showing them.
    for (const auto& [width, height] :
         {std::pair{800, 600}, std::pair{1280, 800}, std::pair{960, 600}, std::pair{800, 600}})
    {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        screen->Screen_RemoveAllCanvases();
        screen->Screen_SetCanvas(1, 1, {0, 0, width, height}, {0, 0, width, height}, 32, 0.0f, 1.0f);
        m_Menu->Tarvo_UpdateLayout();
        for (size_t i = 0; i < std::size(kBar); ++i)
        {
            const Box a = area(kBar[i]);
            EXPECT_GE(a.x0, -float(width) / 2) << Narrow(kBar[i]);
            EXPECT_LE(a.x1, float(width) / 2) << Narrow(kBar[i]);
            // Starting after i compares each pair once and never a button with itself, which makes
            // 21 pairs for the seven buttons.
            for (size_t j = i + 1; j < std::size(kBar); ++j)
                EXPECT_FALSE(overlap(a, area(kBar[j]))) << Narrow(kBar[i]) << " " << Narrow(kBar[j]);
            for (const char16_t* counter : kCounters)
                EXPECT_FALSE(overlap(a, area(counter))) << Narrow(kBar[i]) << " " << Narrow(counter);
            ASSERT_NE(caption(kBar[i]), nullptr);
            // Icons alone on the narrow window (the tool tip names the button), captions on the
            // default 960-px window and the wide one.
            EXPECT_EQ(caption(kBar[i])->IsInvisible(), width == 800 ? 1 : 0) << Narrow(kBar[i]);
        }
        // The wide window keeps the layout's row, which hangs from the centre at x -403 to 110.
        if (width == 1280)
        {
            // At 1280 the left edge is at -640, so -403 fits easily. At 800 the edge is at -400,
            // and this place would already lie outside.
            EXPECT_FLOAT_EQ(Button(u"NewsMenuButton")->m_Position.x, -403.0f);
            EXPECT_FLOAT_EQ(Button(u"StatusMenuButton")->m_Position.x, 110.0f);
        }
    }
}

// The menu's pop-ups (the camera pad, the random-chat request and answer forms) open over the room:
// at every window size each stands on its back inside the window, and the back covers none of the
// buttons under it (the strip's and the tools' rows), none of the strip's slots, which are 28 px
// tall on their anchor, and not the camera pad, which can show beside either form; each ends just
// above the strip's slots.
TEST_F(TarvoDisplaysTest, TheMenusPopUpsStandInsideTheWindowAboveTheRowsOfButtons)
{
    ASSERT_NE(StartMenu(), nullptr);
    struct Box
    {
        float x0, y0, x1, y1;
    };
    // A node's place in the window's coordinates (origin at its centre).
    const auto at = [](USI_Node* node)
    {
        MAT_Vector2 p{0.0f, 0.0f};
        // Stops at the node without a parent, whose own position is not added, so the result is
        // relative to the menu's root. The walk begins with the node itself, so its own offset
        // counts.
        for (; node && node->m_Parent; node = node->m_Parent) p.x += node->m_Position.x, p.y += node->m_Position.y;
        return p;
    };
    const auto area = [&](const char16_t* name)
    {
        USI_Node_Button* button = Button(name);
        USI_Node* click = button ? button->GetClickArea() : nullptr;
        if (!click) return Box{0, 0, 0, 0};
        const MAT_Vector2 p = at(click);
        const float hw = std::fabs(click->m_Scale.x) * 0.5f, hh = std::fabs(click->m_Scale.y) * 0.5f;
        return Box{p.x - hw, p.y - hh, p.x + hw, p.y + hh};
    };
    static const char16_t* const kRows[] = {u"OutfitsMenuButton",       u"AnimsMenuButton",
                                            u"SmiliesMenuButton",       u"ItemsMenuButton",
                                            u"RoomsMenuButton",         u"MiniGalleryToggleButton",
                                            u"MiniGalleryCloseButton", u"ChatRadarButton",
                                            u"RotateSceneButton",       u"MeInfoButton",
                                            u"PhotoButton"};
    DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
    for (const auto& [width, height] : {std::pair{800, 600}, std::pair{960, 600}, std::pair{1280, 800}})
    {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        screen->Screen_RemoveAllCanvases();
        screen->Screen_SetCanvas(1, 1, {0, 0, width, height}, {0, 0, width, height}, 32, 0.0f, 1.0f);
        m_Menu->Tarvo_UpdateLayout();
        // The slots are 28 tall and centred on their anchor, so their upper edge lies 14 above it.
        const float stripTop = at(Find(u"MiniGalleryPos")).y - 14.0f;
        std::vector<Box> backs;
        // The camera pad has to stay first, because the overlap check below takes the first stored
        // back as the pad and compares both forms with it. The forms are not compared with each
        // other.
        for (const char16_t* name : {u"RotateSceneWindow", u"ChatRadarRequestWindow", u"ChatRadarAcceptWindow"})
        {
            SCOPED_TRACE(Narrow(name));
            USI_Node* window = Find(name);
            ASSERT_NE(window, nullptr);
            auto* back = USI_Node_ScalableBitmap::DynamicCast(window->FindNodeByName(MOS_StringTemp(u"Back")));
            ASSERT_NE(back, nullptr);
            const MAT_Vector2 c = at(back);
            // The back is placed by its centre, so half its size goes to each side.
            const Box b{c.x - back->Size.x / 2, c.y - back->Size.y / 2, c.x + back->Size.x / 2, c.y + back->Size.y / 2};
            if (!backs.empty())
            {
                EXPECT_FALSE(std::min(backs[0].x1, b.x1) > std::max(backs[0].x0, b.x0) &&
                             std::min(backs[0].y1, b.y1) > std::max(backs[0].y0, b.y0));
            }
            backs.push_back(b);
            EXPECT_GE(b.x0, -float(width) / 2);
            EXPECT_GE(b.y0, -float(height) / 2);
            EXPECT_LE(b.x1, float(width) / 2);
            EXPECT_LE(b.y1, stripTop);
            // Near the buttons that open them, at every height.
            EXPECT_GE(b.y1, stripTop - 12.0f);
            for (const char16_t* row : kRows)
            {
                const Box a = area(row);
                // A shared edge is allowed here too, since the comparisons are strict. The row's
                // name is added because the trace names just the window size and the pop-up.
                EXPECT_FALSE(std::min(a.x1, b.x1) > std::max(a.x0, b.x0) && std::min(a.y1, b.y1) > std::max(a.y0, b.y0))
                    << Narrow(row);
            }
        }
    }
}
