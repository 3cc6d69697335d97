// The main menu's tabs: chat tabs in strip order with their history, falling back when one
// closes, scrolling a tab into view, flashing, the room tab, the whisper bar and input recall.
#include "windows/mainmenu/tarvo_world.h"

#include "render/material/dob_screen.h"
#include "ui/usi_node_animation.h"

namespace
{
class TarvoTabsTest : public TarvoWorld
{
protected:
    void SetUp() override
    {
        TarvoWorld::SetUp();
        if (HasFatalFailure()) return;
        // Set-up: a window wide enough for the layout's four chat tabs beside the user and room
        // tabs, so that the strip shows as many as the layout gives.
        DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
        screen->Screen_RemoveAllCanvases();
        screen->Screen_SetCanvas(1, 1, {0, 0, 1280, 800}, {0, 0, 1280, 800}, 32, 0.0f, 1.0f);
        ASSERT_NE(StartMenu(), nullptr);
        m_Events.Take();
    }
    USI_Node_ListBox* Box() { return USI_Node_ListBox::DynamicCast(Find(u"TabListBox")); }
    std::vector<std::string> Tabs()
    {
        std::vector<std::string> out;
        for (const SGS_Tarvo::ChatTab& tab : m_Menu->Tarvo_GetChatTabs()) out.push_back(Narrow(tab.name));
        return out;
    }
    // The texts of the visible tab items.
    std::vector<std::string> Shown()
    {
        std::vector<std::string> out;
        USI_Node_ListBox* box = Box();
        for (int32_t k = 0; k < std::min(box->NumOfVisibleItems, box->itemCount); ++k)
            if (USI_Node_ListBoxItem* item = box->GetVisibleListBoxItem(k))
                out.push_back(Narrow(item->Action));
        return out;
    }
};

TEST_F(TarvoTabsTest, ChatTabsAreAddedOnceSelectedAndCloseToTheTabSelectedBefore)
{
    m_Menu->Tarvo_AddChatTab(9, TarvoText(u"bob"), TarvoText(u"0"), -1);
    m_Menu->Tarvo_AddChatTab(11, TarvoText(u"cid"), TarvoText(u"1"), -1);
    m_Menu->Tarvo_AddChatTab(0, TarvoText(u"Shop"), TarvoText(u"Shop"), 0);
    m_Menu->Tarvo_AddChatTab(9, TarvoText(u"renamed"), TarvoText(u"1"), -1);
    EXPECT_EQ(m_Events.Take(), (std::vector<std::string>{"chat 9", "chat 11", "chat 0", "chat 9"}));
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"ChatTab-0", "ChatTab-9", "ChatTab-11"}));
    EXPECT_EQ(History(), (std::vector<std::string>{"ChatTab-9", "ChatTab-0", "ChatTab-11", "UserTab"}));
    // An existing tab keeps its text and picture.
    EXPECT_EQ(Narrow(m_Menu->Tarvo_GetChatTabs()[1].text), "bob");
    const std::vector<int32_t> kinds = {m_Menu->Tarvo_GetChatTabs()[0].pictureKind,
                                        m_Menu->Tarvo_GetChatTabs()[1].pictureKind,
                                        m_Menu->Tarvo_GetChatTabs()[2].pictureKind};
    EXPECT_EQ(kinds, (std::vector<int32_t>{4, 0, 1}));
    EXPECT_EQ(Box()->itemCount, 3);
    EXPECT_EQ(Box()->selectedItem, 1);
    EXPECT_EQ(Selected(u"UserTabButton"), 0);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"ChatTab-0", "ChatTab-9", "ChatTab-11"}));

    // Closing the current tab falls back to the one selected before; the shop tab hides the strip.
    m_Menu->Tarvo_CloseChatTab(9);
    EXPECT_EQ(m_Events.Take(), (std::vector<std::string>{"chat closed 9", "chat 0"}));
    SetOption(u"showminigallery", 1);
    m_Menu->Tarvo_CloseChatTab(0);
    EXPECT_EQ(m_Events.Take(), (std::vector<std::string>{"chat closed 0", "chat 11"}));
    EXPECT_EQ(Option(u"showminigallery"), 0);
    EXPECT_EQ(m_Menu->Tarvo_GetMiniGallery()->MiniGallery_GetType(), SGS_MiniGallery::OUTFITS);
    m_Menu->Tarvo_CloseChatTab(11);
    EXPECT_EQ(m_Events.Take(), (std::vector<std::string>{"chat closed 11", "user"}));
    EXPECT_TRUE(Tabs().empty());
    // A tab that is not there closes nothing and falls back to the first of the history.
    m_Menu->Tarvo_CloseChatTab(42);
    EXPECT_EQ(m_Events.Take(), (std::vector<std::string>{"user"}));
}

// The template of the tab slots stands where the first slot does, under the new-chat button while
// no tab is open: it stays hidden (its fade in the empty look) and takes no click, with and without tabs.
TEST_F(TarvoTabsTest, TheTabTemplateDrawsNothingUnderTheNewChatButton)
{
    const auto look = [](USI_Node* item)
    {
        auto* fade = item ? USI_Node_Animation::DynamicCast(item->FindNodeByName(u"EmptyFade")) : nullptr;
        return fade && fade->CurrentSequence ? Narrow(fade->CurrentSequence->StateStart)
                                             : std::string("none");
    };
    auto* pattern = USI_Node_ListBoxItem::DynamicCast(Find(u"ChatTabItem"));
    ASSERT_NE(pattern, nullptr);
    EXPECT_FLOAT_EQ(Find(u"NewChatButton")->m_Position.x, 0.0f);
    EXPECT_EQ(look(pattern), "EmptyItem");
    EXPECT_EQ(pattern->IsEnabled(), 0);
    m_Menu->Tarvo_AddChatTab(9, TarvoText(u"bob"), TarvoText(), -1);
    EXPECT_EQ(look(pattern), "EmptyItem");
    EXPECT_EQ(pattern->IsEnabled(), 0);
    EXPECT_EQ(look(Box()->GetVisibleListBoxItem(0)), "Normal");
    EXPECT_EQ(look(Box()->GetVisibleListBoxItem(1)), "EmptyItem");
    EXPECT_FLOAT_EQ(Find(u"NewChatButton")->m_Position.x, 90.0f);
    m_Menu->Tarvo_CloseChatTab(9);
    EXPECT_EQ(look(pattern), "EmptyItem");
    EXPECT_EQ(look(Box()->GetVisibleListBoxItem(0)), "EmptyItem");
}

// A tab's name stands beside its close cross and ends a few pixels before the cross's picture: a
// name too long for it is cut with an ellipsis, and the tab's tool tip keeps it whole.
TEST_F(TarvoTabsTest, ALongNameIsCutBesideTheCloseCross)
{
    m_Menu->Tarvo_AddChatTab(9, TarvoText(u"rowan"), TarvoText(), -1);
    m_Menu->Tarvo_AddChatTab(10, TarvoText(u"willow"), TarvoText(), -1);
    m_Menu->Tarvo_AddChatTab(11, TarvoText(u"Maximiliana Longfellow"), TarvoText(), -1);
    const auto label = [&](int32_t k)
    { return USI_Node_Text::DynamicCast(Box()->GetVisibleListBoxItem(k)->FindNodeByName(u"ChatTabText")); };
    ASSERT_NE(label(0), nullptr);
    EXPECT_EQ(Narrow(label(0)->Text), "rowan");
    EXPECT_EQ(Narrow(label(2)->Text).substr(0, 3), "Max");
    EXPECT_EQ(label(2)->Text[label(2)->Text.StringMemory_GetLength() - 1], u'\u2026');
    EXPECT_EQ(Narrow(Box()->GetVisibleListBoxItem(2)->ToolTipText), "Maximiliana Longfellow");
    for (int32_t k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(Narrow(label(k)->Text));
        USI_Node_Text* text = label(k);
        EXPECT_LE(text->GetTextWidth(), int32_t(text->TextAreaSize.x));
        USI_Node* cross = Box()->GetVisibleListBoxItem(k)->FindNodeByName(u"CloseTabButton");
        ASSERT_NE(cross, nullptr);
        USI_Node* area = cross->FindNodeByName(u"ClickArea");
        ASSERT_NE(area, nullptr);
        EXPECT_LE(text->m_Position.x + text->TextAreaSize.x,
                  cross->m_Position.x + area->m_Position.x - std::fabs(area->m_Scale.x) / 2 + 1.0f);
        // The name's area, and so any name fitted into it, ends a small gap before the cross.
        USI_Node* icon = cross->FindNodeByName(u"Icon");
        ASSERT_NE(icon, nullptr);
        MAT_Vector2 corner, size;
        ASSERT_TRUE(icon->GetExtent(corner, size));
        EXPECT_LE(text->m_Position.x + text->TextAreaSize.x + 4.0f, cross->m_Position.x + icon->m_Position.x + corner.x);
    }
}

// The room tab names the room beside its close cross: a short name whole, a long one cut with an
// ellipsis, the tool tip whole.
TEST_F(TarvoTabsTest, TheRoomTabShowsTheRoomsNameBesideItsCloseCross)
{
    auto* tab = USI_Node_Button::DynamicCast(Find(u"SceneTabButton"));
    ASSERT_NE(tab, nullptr);
    auto* caption = USI_Node_Text::DynamicCast(tab->FindNodeByName(u"caption"));
    ASSERT_NE(caption, nullptr);
    USI_Node* cross = tab->FindNodeByName(u"CloseSceneTabButton");
    ASSERT_NE(cross, nullptr);
    USI_Node* area = cross->FindNodeByName(u"ClickArea");
    ASSERT_NE(area, nullptr);
    struct Row
    {
        int32_t room;
        const char16_t* name;
        bool whole;
    };
    for (const Row& row : {Row{31, u"Meadow", true}, Row{32, u"Maximiliana's winter garden", false}})
    {
        SCOPED_TRACE(Narrow(TarvoText(row.name)));
        m_Presence->Presence_GetRoomInfoList()->RoomList_UpdateRoom(row.room, 2, 9, u"bob", row.name, u"", u"", u"", 0,
                                                                    0, u"", 0, -1, -1, 0, -1, -1, 0, u"");
        m_Menu->Tarvo_SetCurrentRoom(row.room);
        const std::string shown = Narrow(caption->Text);
        if (row.whole)
            EXPECT_EQ(shown, Narrow(TarvoText(row.name)));
        else
        {
            EXPECT_EQ(shown.substr(0, 3), "Max");
            EXPECT_EQ(caption->Text[caption->Text.StringMemory_GetLength() - 1], u'\u2026');
        }
        EXPECT_EQ(Narrow(tab->ToolTipText), Narrow(TarvoText(row.name)));
        EXPECT_LE(caption->GetTextWidth(), int32_t(caption->TextAreaSize.x));
        EXPECT_LE(caption->m_Position.x + caption->TextAreaSize.x / 2,
                  cross->m_Position.x + area->m_Position.x - std::fabs(area->m_Scale.x) / 2 + 1.0f);
    }
}

TEST_F(TarvoTabsTest, TheHistoryHoldsEachTabOnceAndARoomFallsBackToTheRoom)
{
    m_Presence->Presence_GetRoomInfoList()->RoomList_UpdateRoom(31, 2, 9, u"bob", u"Lounge", u"", u"", u"", 0,
                                                                0, u"", 0, -1, -1, 0, -1, -1, 0, u"");
    m_Menu->Tarvo_SetCurrentRoom(31);
    m_Menu->Tarvo_AddChatTab(9, TarvoText(u"bob"), TarvoText(), -1);
    m_Menu->Tarvo_SelectTab(TarvoText(u"31"));
    m_Menu->Tarvo_SelectTab(TarvoText(u"ChatTab-9"));
    m_Menu->Tarvo_SelectTab(TarvoText(u"31"));
    EXPECT_EQ(History(), (std::vector<std::string>{"31", "ChatTab-9", "UserTab"}));
    m_Menu->Tarvo_SelectTab(TarvoText(u"ChatTab-9"));
    m_Events.Take();
    m_Menu->Tarvo_CloseChatTab(9);
    EXPECT_EQ(m_Events.Take(), (std::vector<std::string>{"chat closed 9", "room 31"}));
    // Closing the room tab goes back to the user tab and hides it; the event of closing is the command's.
    m_Menu->Tarvo_CloseRoomTab();
    EXPECT_EQ(m_Events.Take(), (std::vector<std::string>{"user"}));
    EXPECT_EQ(Switch(u"SceneButtonSwitch"), 0);
    EXPECT_EQ(m_Menu->Tarvo_IsRoomTabShown(), 0);
    EXPECT_EQ(m_Tutorial->TutorialAppState_GetRoomTab(), 0);
    EXPECT_EQ(History(), (std::vector<std::string>{"UserTab"}));
    EXPECT_EQ(Narrow(m_Menu->Tarvo_RemoveFromTabHistory(TarvoText(u"UserTab"))), "");
}

TEST_F(TarvoTabsTest, ATabBeyondTheCountIsAppendedWithAWarning)
{
    m_Menu->Tarvo_AddChatTab(9, TarvoText(u"bob"), TarvoText(), -1);
    m_Menu->Tarvo_AddChatTab(11, TarvoText(u"cid"), TarvoText(), 5);
    m_Menu->Tarvo_AddChatTab(12, TarvoText(u"dan"), TarvoText(), 1);
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"ChatTab-9", "ChatTab-12", "ChatTab-11"}));
    EXPECT_TRUE(m_Log.Has("tab position beyond the tab count"));
}

TEST_F(TarvoTabsTest, ATabOutsideTheVisibleItemsIsScrolledIntoViewAndFlashesThroughTheScrollButtons)
{
    // Four visible items, six tabs.
    for (int32_t id = 1; id <= 6; ++id)
        m_Menu->Tarvo_AddChatTab(id, TarvoText(std::to_string(id).c_str()), TarvoText(), -1);
    ASSERT_EQ(Box()->NumOfVisibleItems, 4);
    EXPECT_EQ(Box()->firstItem, 2);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"ChatTab-3", "ChatTab-4", "ChatTab-5", "ChatTab-6"}));
    EXPECT_EQ(Switch(u"TabScrollSwitch"), 1);
    EXPECT_FLOAT_EQ(Find(u"ChatTabPos")->m_Position.x, 94.0f + 19.0f);
    EXPECT_FLOAT_EQ(Find(u"NewChatButton")->m_Position.x, 4 * 90.0f);
    m_Menu->Tarvo_SelectTab(TarvoText(u"ChatTab-1"));
    EXPECT_EQ(Box()->firstItem, 0);
    m_Menu->Tarvo_SelectTab(TarvoText(u"ChatTab-3"));
    EXPECT_EQ(Box()->firstItem, 0);
    // A flashing tab below the visible ones lights the down button, and the strip-wide switch.
    m_Menu->Tarvo_SetChatTabFlashing(6, 1);
    auto state = [&](const char16_t* button)
    {
        USI_Node* node = Find(button);
        auto* animator =
            node ? USI_Node_StateAnimator::DynamicCast(node->FindNodeByName(u"FlashingState")) : nullptr;
        return animator ? animator->GetState() : -1;
    };
    EXPECT_EQ(state(u"TabScrollDownButton"), 1);
    EXPECT_EQ(state(u"TabScrollUpButton"), 0);
    EXPECT_EQ(Switch(u"NoTabsFlashingSwitch"), 1);
    EXPECT_EQ(m_Menu->Tarvo_IsAnyTabFlashing(), 1);
    m_Menu->Tarvo_SetChatTabFlashing(6, 0);
    m_Menu->Tarvo_SetChatTabFlashing(77, 1);
    EXPECT_EQ(Switch(u"NoTabsFlashingSwitch"), 0);
    EXPECT_EQ(m_Menu->Tarvo_IsAnyTabFlashing(), 0);
}

TEST_F(TarvoTabsTest, NamesOfOtherUsersAreShownAsTheyAreAndChangeNoOtherText)
{
    m_Menu->Tarvo_AddChatTab(9, TarvoText(u"<b>%0%1</b>"), TarvoText(), -1);
    USI_Node_ListBoxItem* item = Box()->GetVisibleListBoxItem(0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(Narrow(item->ToolTipText), "<b>%0%1</b>");
    auto* text = USI_Node_Text::DynamicCast(item->FindNodeByName(u"ChatTabText"));
    ASSERT_NE(text, nullptr);
    // The name as it is; the tab shows its beginning, cut with an ellipsis where it is long.
    EXPECT_EQ(Narrow(item->Text), "<b>%0%1</b>");
    const std::u16string shown(text->Text.StringMemory_GetText());
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(std::u16string(u"<b>%0%1</b>").compare(0, shown.size() - 1, shown, 0, shown.size() - 1), 0);
    EXPECT_EQ(text->RenderURI, 0);
    // The whisper bar: the name fills the template once, its own "%1" stays.
    m_Menu->Tarvo_SetWhisperTarget(1, TarvoText(u"%1x"));
    EXPECT_EQ(Narrow(Button(u"WhisperButton")->ToolTipText), "Whisper to %1x");
    EXPECT_EQ(Narrow(Button(u"WhisperButton")->Text), "@%1x:");
    EXPECT_EQ(Switch(u"WhisperNameSwitch"), 1);
}

TEST_F(TarvoTabsTest, TheWhisperBarNarrowsTheRoomTextAndSwitchingItOffRestoresIt)
{
    auto* text = USI_Node_Text::DynamicCast(Find(u"RoomChatEditText"));
    ASSERT_NE(text, nullptr);
    const MAT_Vector2 size = text->TextAreaSize;
    const MAT_Vector3 position = text->m_Position;
    m_Menu->Tarvo_SetWhisperTarget(1, TarvoText(u"bob"));
    auto* name = USI_Node_Text::DynamicCast(Find(u"WhisperNameText"));
    const int32_t width = int32_t(name->TextAreaSize.x);
    EXPECT_EQ(width % 2, 0);
    EXPECT_GT(width, 0);
    EXPECT_FLOAT_EQ(text->TextAreaSize.x, size.x - float(width) - 10.0f);
    EXPECT_FLOAT_EQ(text->m_Position.x, float(width + 10));
    EXPECT_FLOAT_EQ(Find(u"RoomChatCursorBitmap")->m_Position.x, float(width + 10));
    EXPECT_FLOAT_EQ(Find(u"WhisperButtonCA")->m_Scale.x, float(width + 10));
    m_Menu->Tarvo_SetWhisperTarget(0, TarvoText());
    EXPECT_EQ(Switch(u"WhisperNameSwitch"), 0);
    EXPECT_FLOAT_EQ(text->TextAreaSize.x, size.x);
    EXPECT_FLOAT_EQ(text->m_Position.x, position.x);
}

TEST_F(TarvoTabsTest, TheRoomChatPlaceholderShowsOnlyWithoutAWhisperName)
{
    auto* text = USI_Node_Text::DynamicCast(Find(u"RoomChatEditText"));
    auto* placeholder = USI_Node_Text::DynamicCast(Find(u"RoomChatEditTextEmpty"));
    auto* edit = USI_Node_Edit::DynamicCast(Find(u"RoomChatEdit"));
    ASSERT_NE(text, nullptr);
    ASSERT_NE(placeholder, nullptr);
    ASSERT_NE(edit, nullptr);
    const std::string shown = Narrow(placeholder->Text);
    ASSERT_FALSE(shown.empty());
    edit->CreateResources(1);
    EXPECT_EQ(Narrow(text->Text), shown);
    m_Menu->Tarvo_SetWhisperTarget(1, TarvoText(u"bob"));
    EXPECT_EQ(Narrow(text->Text), "");
    m_Menu->Tarvo_SetWhisperTarget(0, TarvoText());
    EXPECT_EQ(Narrow(text->Text), shown);
}

TEST_F(TarvoTabsTest, AChatTabPictureIsShownOnceItHasLoaded)
{
    m_Server.serveFile("/int/bob_face.png", SolidPng(48, 48, {40, 80, 120, 255}));
    m_Menu->Tarvo_AddChatTab(9, TarvoText(u"bob"), TarvoText(W(m_Server.url("/k7/bob_face.png"))), -1);
    const SGS_Tarvo::ChatTab& tab = m_Menu->Tarvo_GetChatTabs()[0];
    ASSERT_NE(tab.picture.Get(), nullptr);
    EXPECT_EQ(tab.pictureKind, 2);
    ASSERT_TRUE(PumpAssets([&] { return tab.pictureKind == 3; })) << int(tab.picture->m_State.m_Value);
    USI_Node_ListBoxItem* item = Box()->GetVisibleListBoxItem(0);
    auto* images = USI_Node_Switch::DynamicCast(item->FindNodeByName(u"ChatImageSwitch"));
    EXPECT_EQ(images->ActiveChild, 3);
    auto* image = USI_Node_Bitmap::DynamicCast(item->FindNodeByName(u"ChatImage"));
    ASSERT_NE(image, nullptr);
    ASSERT_NE(image->SourceBitmap, nullptr);
    EXPECT_EQ(image->SourceBitmap->Bitmap_GetWidth(), 24);
}
} // namespace

namespace
{
TEST_F(TarvoTabsTest, HostileNamesManyTabsAndExtremeNumbersAreTakenAsData)
{
    std::u16string big;
    while (big.size() < 10 * 1024) big += u"%0%1\n<b>x</b>[u]";
    const TarvoText name(big.c_str());
    // A chat id of -2^31 with a name of 10 KB: shown as it is, as plain text.
    m_Menu->Tarvo_AddChatTab(INT32_MIN, name, TarvoText(), -1);
    USI_Node_ListBoxItem* item = Box()->GetVisibleListBoxItem(0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(Narrow(item->Action), "ChatTab-" + std::to_string(INT32_MIN));
    auto* text = USI_Node_Text::DynamicCast(item->FindNodeByName(u"ChatTabText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(MOS_StringTemp(item->Text).m_Length, int32_t(big.size()));
    EXPECT_EQ(MOS_StringTemp(item->ToolTipText).m_Length, int32_t(big.size()));
    // The tab shows its beginning with an ellipsis.
    EXPECT_EQ(std::u16string(text->Text.StringMemory_GetText()).back(), u'\u2026');
    EXPECT_LE(text->GetTextWidth(), int32_t(text->TextAreaSize.x));
    EXPECT_EQ(text->RenderURI, 0);
    // A room id of 2^31 - 1 with a room name of 10 KB.
    m_Presence->Presence_GetRoomInfoList()->RoomList_UpdateRoom(
        INT32_MAX, 2, 9, u"bob", big.c_str(), u"", u"", u"", 0, 0, u"", 0, -1, -1, 0, -1, -1, 0, u"");
    m_Menu->Tarvo_SetCurrentRoom(INT32_MAX);
    EXPECT_EQ(Narrow(Button(u"SceneTabButton")->Action), std::to_string(INT32_MAX));
    EXPECT_EQ(MOS_StringTemp(Button(u"SceneTabButton")->Text).m_Length, int32_t(big.size()));
    // A thousand tabs: each once, the last one scrolled into view.
    for (int32_t id = 1; id <= 1000; ++id)
        m_Menu->Tarvo_AddChatTab(id, TarvoText(std::to_string(id).c_str()), TarvoText(), -1);
    EXPECT_EQ(Tabs().size(), 1001u);
    EXPECT_EQ(Shown().back(), "ChatTab-1000");
    m_Menu->Tarvo_SelectTab(TarvoText(("ChatTab-" + std::to_string(INT32_MIN)).c_str()));
    EXPECT_EQ(Box()->firstItem, 0);
    m_Menu->Tarvo_CloseChatTab(INT32_MIN);
    EXPECT_EQ(Tabs().size(), 1000u);
    // Option, room-option and button numbers out of range change nothing and are logged.
    TakeCalls();
    for (int32_t number : {-1, INT32_MAX, INT32_MIN})
    {
        m_Menu->Tarvo_SetOption(number, 1);
        m_Menu->Tarvo_SetRoomOption(number, 1);
        m_Menu->Tarvo_SetButtonState(number, 0);
        m_Menu->Tarvo_EnableRoomOptionsMenuItem(number, 0);
    }
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_TRUE(m_Log.Has("unhandled option"));
}
} // namespace

namespace
{
TEST_F(TarvoTabsTest, ARoomWithoutInformationGetsItsTabAndItsNameLaterAndMovesTheChatTabs)
{
    // Without a room tab the chat tabs start at 94, with one at 197, with scrolling 19 further.
    EXPECT_FLOAT_EQ(Find(u"ChatTabPos")->m_Position.x, 94.0f);
    m_Menu->Tarvo_SetCurrentRoom(7);
    EXPECT_EQ(m_Events.Take(), (std::vector<std::string>{"room 7"}));
    EXPECT_EQ(Narrow(Button(u"SceneTabButton")->Action), "7");
    EXPECT_EQ(Switch(u"SceneButtonSwitch"), 1);
    EXPECT_FLOAT_EQ(Find(u"ChatTabPos")->m_Position.x, 197.0f);
    for (int32_t id = 1; id <= 6; ++id)
        m_Menu->Tarvo_AddChatTab(id, TarvoText(std::to_string(id).c_str()), TarvoText(), -1);
    EXPECT_FLOAT_EQ(Find(u"ChatTabPos")->m_Position.x, 197.0f + 19.0f);
    // The name arriving later fills the tab.
    m_Presence->Presence_GetRoomInfoList()->RoomList_UpdateRoom(7, 2, 9, u"bob", u"Late", u"", u"", u"", 0, 0,
                                                                u"", 0, -1, -1, 0, -1, -1, 0, u"");
    EXPECT_EQ(Narrow(Button(u"SceneTabButton")->Text), "Late");
}
} // namespace
