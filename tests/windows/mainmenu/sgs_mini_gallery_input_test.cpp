// The strip's input as traces with the scene clock stepped by the test: pin requests by the right
// button and by resting on the pin icon, the actions of each kind of entry, the smiley-pack and
// type buttons, the tutorial's notice, the drag support and rooms dropped on the scene.
#include "windows/mainmenu/mini_gallery_world.h"

#include "scene/sgs_scene_input.h"
#include "scene/sgs_scene_window.h"
#include "support/recording_drag_label.h"

namespace
{
class MiniGalleryInputTest : public MiniGalleryWorld
{
protected:
    USI_Node* PinIcon(int32_t k) { return ListItem(k)->FindNodeByName(u"MiniGalleryItemPin"); }
    // Puts the text into the first list item and releases on it, so a test can try an action whose
    // entry is not listed or does not exist. The result is the strip's answer to the release: in
    // these tests 1 for a handled action and 0 for a refused one.
    int32_t PressAction(const char16_t* action)
    {
        ListItem(0)->Action = StripText(action);
        return Release(0);
    }
};

TEST_F(MiniGalleryInputTest, TheRightButtonPinsAndUnpinsAtOnce)
{
    AddOutfit(1, 100, u"a", u"A");
    AddOutfit(2, 200, u"b", u"B");
    ASSERT_NE(StartStrip(), nullptr);
    EXPECT_EQ(Actions(), (std::vector<std::string>{"outfit-2", "outfit-1"}));
    // The second argument asks for the right button. Slot 1 holds outfit-1 because template 200 is
    // listed before 100; once pinned it moves to slot 0.
    EXPECT_EQ(Release(1, true), 1);
    EXPECT_EQ(Actions(), (std::vector<std::string>{"outfit-1", "outfit-2"}));
    // The hint switch tells the next right release which way to go: at 1 the release below unpins,
    // at 0 it would ask for a pin.
    EXPECT_EQ(Switch(0, u"MiniGalleryItemPinHintSwitch"), 1);
    EXPECT_EQ(Release(0, true), 1);
    EXPECT_EQ(Actions(), (std::vector<std::string>{"outfit-2", "outfit-1"}));
    EXPECT_TRUE(m_Strip->MiniGallery_GetStickyOutfits().empty());
}

TEST_F(MiniGalleryInputTest, ThePinIconActsAfterTheHoverRests)
{
    AddOutfit(1, 100, u"a", u"A");
    // With the option at 0 an outfit put on is reported as "tutorial 6" instead of "tutorial 0",
    // which is how the plain click is recognised below.
    SetOption(u"showminigallery", 0);
    ASSERT_NE(StartStrip(), nullptr);
    // Take hands over the recorded events and empties the record, so what the start reported does
    // not mix with the events of the releases.
    m_Events.Take();
    Notify(u"ControlActivated", ListItem(0));
    // Both steps are needed: the notification makes the slot the active control, and the pointer
    // must lie on its pin icon for the rest to count. State 11 is the hint before the rest is
    // over, 2 the one after it.
    PointAt(PinIcon(0));
    EXPECT_EQ(m_Strip->MiniGallery_GetPinHintState(), 11);
    // Within the second: a plain click puts the outfit on.
    StepScene(0.5f);
    EXPECT_EQ(Release(0), 1);
    EXPECT_TRUE(m_Strip->MiniGallery_GetStickyOutfits().empty());
    EXPECT_EQ(m_Events.Take(), (std::vector<std::string>{"tutorial 6"}));
    // Resting longer: the pointer shows the pin and the release pins.
    Notify(u"ControlActivated", ListItem(0));
    // The new activation starts the wait again, and 1.5 seconds pass the one-second limit. The
    // pointer was not moved, so it still lies on the icon. The release now pins in place of
    // putting the outfit on, hence no tutorial event.
    StepScene(1.5f);
    EXPECT_EQ(m_Strip->MiniGallery_GetPinHintState(), 2);
    EXPECT_EQ(Release(0), 1);
    EXPECT_EQ(m_Strip->MiniGallery_GetStickyOutfits().size(), 1u);
    EXPECT_TRUE(m_Events.Take().empty());
    // Leaving the control forgets the rest.
    Notify(u"ControlDeactivated", ListItem(0));
    // Two seconds would be long enough for a rest, but no slot is active, so the hint stays at its
    // first state.
    StepScene(2.0f);
    EXPECT_EQ(m_Strip->MiniGallery_GetPinHintState(), 11);
}

TEST_F(MiniGalleryInputTest, AnimationsPlayStopOrAskForAPartner)
{
    AddAnimation(31, 5, u"wave", u"Wave");
    AddAnimation(33, 5, u"PAIR-hug", u"Hug");
    AddAnimation(34, 5, u"jump", u"Jump", 11);
    // Group 1 may use pair animations; for group 0 the strip leaves them out of its list.
    m_Presence->Presence_GetUser()->m_Acg = 1;
    ASSERT_NE(StartStrip(), nullptr);
    m_Strip->MiniGallery_SetType(SGS_MiniGallery::ANIMS);
    StripAnimations& anims = m_Applet->m_Animations;
    SetOption(u"showminigallery", 1);
    m_Events.Take();
    // The capture has to exist before the presses, since the messages of the refused ones are
    // looked up in it.
    LogCapture log;

    // The name's "PAIR-" prefix counts in upper case too. Such an animation asks for a partner
    // through the event and does not reach the animation interface.
    EXPECT_EQ(PressAction(u"anim-33"), 1);
    EXPECT_EQ(m_Events.Take(), (std::vector<std::string>{"pair 33"}));
    EXPECT_TRUE(anims.m_Calls.empty());

    // With the check at 1 the playing flag decides: a running animation is stopped, an idle one
    // started. The calls add up over both presses, so the list below reads stop, then start.
    anims.m_Check = 1;
    anims.m_Playing = 1;
    EXPECT_EQ(PressAction(u"anim-31"), 1);
    anims.m_Playing = 0;
    EXPECT_EQ(PressAction(u"anim-31"), 1);
    EXPECT_EQ(anims.m_Calls, (std::vector<std::string>{"stop 31", "start 31"}));
    EXPECT_EQ(m_Events.Take(), (std::vector<std::string>{"tutorial 1", "tutorial 1"}));

    EXPECT_EQ(PressAction(u"anim-77"), 0);
    EXPECT_TRUE(log.Has("no animdata existing for given anim id (1). (77)"));
    EXPECT_EQ(PressAction(u"anim-34"), 0);
    EXPECT_TRUE(log.Has("wrong avatar template of selected animation. (Jump)"));
    // After the prefix "anim-" the text "-5" is left, which reads as a negative id and fails the
    // lookup like any unknown one.
    EXPECT_EQ(PressAction(u"anim--5"), 0);
    EXPECT_TRUE(log.Has("no animdata existing for given anim id (1). (-5)"));
    // Still the two calls from above: the three refused presses did not get as far as the
    // animation interface.
    EXPECT_EQ(anims.m_Calls.size(), 2u);
}

TEST_F(MiniGalleryInputTest, EntriesActByTheirKind)
{
    AddOutfit(1, 100, u"a", u"A");
    AddOutfit(2, 200, u"b", u"B", 11);
    AddRoomItem(5, 500, u"lamp", u"Lamp");
    AddRoom(40, 2, u"Den", u"");
    SGD_Shop* shop = m_Presence->Presence_GetPreviewShop();
    // Makes template 901 known to the preview shop. The rows below use it and 902, which the shop
    // lacks: both are answered with 1, but just the known one gives an event.
    shop->Shop_AddObjectTemplate(1, 901, 1, StripText(u"robe"), StripText(u"Robe"), StripText(u"body"),
                                 StripText(), 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, StripText(),
                                 0, 0, 0, 0, StripText());
    SetOption(u"showminigallery", 1);
    ASSERT_NE(StartStrip(), nullptr);
    m_Events.Take();
    struct Row
    {
        const char16_t* action;
        int32_t answer;
        std::vector<std::string> events;
    };
    // The rows run in order on one strip. GalleryTypeNext leads from type 0 to 1 and
    // GalleryTypePrev back to 0, so swapping those two would change the expected numbers. Outfit 2
    // was added for avatar template 11 and opens its info instead of being put on. The forty-digit
    // id reads as 0 and finds no outfit.
    const Row rows[] = {
        {u"outfit-1", 1, {"tutorial 0"}},
        {u"outfit-2", 1, {"info 2", "tutorial 0"}},
        {u"outfit-9", 0, {}},
        {u"outfit-1234567890123456789012345678901234567890", 0, {}},
        {u"smiley-packa 3", 1, {"smiley packa 3", "tutorial 0"}},
        {u"item-5", 1, {"info 5", "tutorial 0"}},
        {u"item-6", 0, {}},
        {u"room-40", 1, {"scene " + Narrow(m_Scene->Node_GetName()) + " 40", "tutorial 0"}},
        {u"room-41", 0, {}},
        {u"preview-901", 1, {"preview 901"}},
        {u"preview-902", 1, {}},
        {u"GalleryTypeNext", 1, {"type 1"}},
        {u"GalleryTypePrev", 1, {"type 0"}},
        {u"something", 1, {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(Narrow(row.action));
        EXPECT_EQ(PressAction(row.action), row.answer);
        EXPECT_EQ(m_Events.Take(), row.events);
    }
    // Offline the room does nothing.
    m_Presence->Presence_GetUser()->m_PresenceState = 0;
    // The release still counts as handled, so the answer is 1, but neither the scene nor the
    // tutorial hears of it.
    EXPECT_EQ(PressAction(u"room-40"), 1);
    EXPECT_TRUE(m_Events.Take().empty());
    // A room pinned twice is refused.
    ListItem(0)->Action = StripText(u"room-40");
    // The kind to pin comes from the action text and not from the type on show: the strip is on
    // the outfits here and still pins a room.
    EXPECT_EQ(Release(0, true), 1);
    EXPECT_EQ(m_Strip->MiniGallery_GetStickyRooms().size(), 1u);
    auto* hint = USI_Node_Switch::DynamicCast(ListItem(0)->FindNodeByName(u"MiniGalleryItemPinHintSwitch"));
    // Sets the slot back to looking unpinned, so the next right release asks for a pin again
    // instead of taking the existing one away. The list already has room 40, and the answer is 0.
    hint->SetActiveChild(0);
    ListItem(0)->Action = StripText(u"room-40");
    EXPECT_EQ(Release(0, true), 0);
    // The strip switched off: the tutorial hears 6.
    SetOption(u"showminigallery", 0);
    EXPECT_EQ(PressAction(u"outfit-1"), 1);
    EXPECT_EQ(m_Events.Take(), (std::vector<std::string>{"tutorial 6"}));
    // A strip on its way out answers nothing.
    m_Strip->m_Flags |= DAB_Node::FLAG_GARBAGE;
    EXPECT_EQ(PressAction(u"outfit-1"), 0);
    EXPECT_TRUE(m_Events.Take().empty());
    // The flag was set by hand, so it is taken off by hand and the strip leaves the test as an
    // ordinary node.
    m_Strip->m_Flags &= ~DAB_Node::FLAG_GARBAGE;
}

TEST_F(MiniGalleryInputTest, TheSmileyButtonsWrapAroundThePacks)
{
    AddObject(1, 500, u"smiley", u"packa", u"A", u"");
    AddObject(2, 600, u"smiley", u"packb", u"B", u"");
    AddObject(3, 700, u"smiley", u"packc", u"C", u"");
    ASSERT_NE(StartStrip(), nullptr);
    m_Strip->MiniGallery_SetType(SGS_MiniGallery::SMILEYS);
    m_Events.Take();
    // The packs stand in the order 500, 600, 700. Up from the first wraps to 700, and down from
    // 700 wraps to 500. Setting the option directly reports no event, so the one taken below comes
    // from the button.
    SetOption(u"smileypackid", 500);
    EXPECT_EQ(ReleaseButton(u"SmileUpButton"), 0);
    EXPECT_EQ(m_Events.Take(), (std::vector<std::string>{"pack 700"}));
    // The button changes the stored option as well as firing the event; the next press starts from
    // this stored value.
    EXPECT_EQ(Option(u"smileypackid"), 700);
    EXPECT_EQ(ReleaseButton(u"SmileDownButton"), 0);
    EXPECT_EQ(m_Events.Take(), (std::vector<std::string>{"pack 500"}));
    // No pack matches: the first, both ways.
    SetOption(u"smileypackid", 42);
    EXPECT_EQ(ReleaseButton(u"SmileUpButton"), 0);
    // From the first pack, up would have led to 700. Getting 500 shows that an unknown id selects
    // the first pack without a step from it.
    EXPECT_EQ(m_Events.Take(), (std::vector<std::string>{"pack 500"}));
}

TEST_F(MiniGalleryInputTest, DragsCarryTheSlotsEntry)
{
    AddOutfit(1, 100, u"a", u"Coat");
    AddAnimation(31, 5, u"wave", u"Wave");
    AddRoom(40, 2, u"Den", u"den.jpg");
    ASSERT_NE(StartStrip(), nullptr);
    // The drag kind by type number. Outfits give 5 and rooms 2, the kinds that the drop test below
    // puts into its label; the smileys, type 2, give 0.
    const int32_t kinds[] = {5, 7, 0, 3, 2, 0};
    for (int32_t type = 0; type < 6; ++type)
    {
        m_Strip->MiniGallery_SetType(type);
        EXPECT_EQ(m_Strip->MiniGallery_GetDragKind(), kinds[type]) << type;
    }
    struct Row
    {
        int32_t type, id, icon;
        const char* name;
    };
    // The id is read from the slot's entry, so each type needs one entry of its own in slot 0. The
    // icon index depends on the type: 6 for the outfit, 0 for the animation, 5 for the room.
    for (const Row& row : {Row{0, 1, 6, "Coat"}, Row{1, 31, 0, "Wave"}, Row{4, 40, 5, "Den"}})
    {
        SCOPED_TRACE(row.type);
        m_Strip->MiniGallery_SetType(row.type);
        SGS_PullRecord record;
        ASSERT_TRUE(m_Strip->MiniGallery_FillDragData(record, ListItem(0)));
        EXPECT_EQ(record.m_Id, row.id);
        EXPECT_EQ(Narrow(record.m_Name), row.name);
        EXPECT_EQ(record.m_IconIndex, row.icon);
        // The record refers to the slot's own thumbnail asset, not to another asset with the same
        // picture.
        EXPECT_EQ(record.m_Asset.Get(), Slot(0)->Item_GetThumbnail());
    }
    SGS_PullRecord record;
    EXPECT_FALSE(m_Strip->MiniGallery_FillDragData(record, nullptr));
    EXPECT_FALSE(m_Strip->MiniGallery_FillDragData(record, StripWindow()->FindNodeByName(u"SmileUpButton")));
    USI_Node_ListBoxItem* item = ListItem(0);
    // The slot is found through the list item's name, a fixed beginning followed by the slot's
    // number. 99 lies past the last slot; the name after it has a usable number but the wrong
    // beginning. Both must fail before a slot is touched.
    item->SetName(StripText(u"MiniGalleryListItem99"));
    EXPECT_FALSE(m_Strip->MiniGallery_FillDragData(record, item));
    item->SetName(StripText(u"OtherItem0"));
    EXPECT_FALSE(m_Strip->MiniGallery_FillDragData(record, item));
}

TEST_F(MiniGalleryInputTest, ARoomDroppedOnEmptySceneAsksForIt)
{
    ASSERT_NE(StartStrip(), nullptr);
    // The scene creates the label through the factory, so its class has to be registered before
    // CreateMember.
    Factory()->Factory_RegisterClass<RecordingDragLabel>();
    auto* label = m_Scene->CreateMember<RecordingDragLabel>(u"label", nullptr, 0);
    ASSERT_NE(label, nullptr);
    TestPullIntoLabel(label, 2, 40);
    m_Events.Take();
    // The second argument is the member under the pointer, null for empty space; the third is 1
    // while the label hovers and 0 when it is dropped. A room gets icon 1 over empty space and 2
    // over a member.
    m_Scene->MemberTouchedOrDropped.Event_Fire(label, nullptr, 1);
    EXPECT_EQ(label->m_DropIcon, 1);
    m_Scene->MemberTouchedOrDropped.Event_Fire(label, m_Menu, 1);
    EXPECT_EQ(label->m_DropIcon, 2);
    // Dropped on an avatar: nothing; on empty space: the room at the pointer.
    m_Scene->MemberTouchedOrDropped.Event_Fire(label, m_Menu, 0);
    EXPECT_TRUE(m_Events.Take().empty());
    // The drop event brings no position: the handler takes it from this shared static, which must
    // therefore be set before the event. It reappears as "at 120,80".
    SGS_SceneInput::GetStaticLastPointerPosition() = {120.0f, 80.0f};
    m_Scene->MemberTouchedOrDropped.Event_Fire(label, nullptr, 0);
    EXPECT_EQ(m_Events.Take(),
              (std::vector<std::string>{"scene " + Narrow(m_Scene->Node_GetName()) + " 40 at 120,80"}));
    // Other labels keep their icon over empty space and are not dropped here.
    label->m_DropIcon = 0;
    TestPullIntoLabel(label, 5, 1);
    m_Scene->MemberTouchedOrDropped.Event_Fire(label, nullptr, 1);
    EXPECT_EQ(label->m_DropIcon, 0);
    m_Scene->MemberTouchedOrDropped.Event_Fire(label, nullptr, 0);
    EXPECT_TRUE(m_Events.Take().empty());
}
} // namespace
