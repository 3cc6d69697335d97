// The observers of the avatar label and of the object info label: the user-name plate's layout
// around measured texts, the plate's button releases, the info plate sized around its text, its
// icon and link state, and its presses.
#include "ui/observers/aui_label_observer.h"
#include "ui/observers/aui_object_info_observer.h"

#include "observer_test_support.h"

#include "ui/usi_node_animation.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"

namespace
{
using namespace observer_test;
using LText = MOS_StringT<24, 1>;

// A text in the plate's font whose measured width is the target: a run of one character with a
// few of another.
std::u16string LabelTextOfWidth(USI_Node_Text* probe, int32_t target)
{
    // The search goes over pairs of characters: n copies of the first and up to three of the
    // second. On a hit the function returns at once, so the probe node still holds the matching
    // text; Layout relies on this and never sets the text itself. No match gives an empty string.
    const std::u16string chars(u"il1.I0aWmM");
    for (char16_t c : chars)
        for (char16_t d : chars)
            for (int k = 0; k <= 3; ++k)
                for (int n = 1; n <= 40; ++n)
                {
                    const std::u16string text = std::u16string(size_t(n), c) + std::u16string(size_t(k), d);
                    probe->Text = MOS_StringTemp(text.data(), int32_t(text.size()));
                    // LayoutUserName narrows this area to the measured width, so it is widened
                    // again before every measurement; otherwise the second row of a test would
                    // measure inside the first row's area.
                    probe->TextAreaSize.x = 400.0f;
                    probe->CreateResources(1);
                    if (probe->GetTextWidth() == target) return text;
                    // The run only gets wider with n, so once it is past the target the search
                    // goes on with the next k.
                    if (probe->GetTextWidth() > target) break;
                }
    return {};
}

// Only the back plate gets a size, 10 by 18, and no node gets a position. A test can therefore
// tell an untouched plate by x = 0 and a back width of 10.
LayoutNode LabelPlate(bool withIconSwitch)
{
    LayoutNode plate{
        "Group", "Plate", "", {TextNode("UserNameText", 400.0f), TextNode("UserXPLevelText", 400.0f)}};
    // The switch can be left out because the observer lays out nothing but the text widths without
    // it. The rows below select children up to 7, hence 8 of them.
    if (withIconSwitch) plate.children.push_back(SwitchNode("UserIconSwitch", 8));
    plate.children.push_back(ButtonNode("XPLevelButton"));
    plate.children.push_back({"Group", "UserSeparator", "", {}});
    plate.children.push_back({"Group", "UserFrontPos", "", {}});
    plate.children.push_back({"ScalableBitmap", "UserNameBack", "Size_Vector2 = 10.0,18.0\n", {}});
    // The two trophy buttons differ in their second string, and the release test expects different
    // results from them: an event for the first, a sound for the second.
    return WindowNode("LabelRoot", true,
                      {plate, ButtonNode("PremiumButton"), ButtonNode("XPTrophyButton1", "XPTrophy"),
                       ButtonNode("XPTrophyButton2", "XPNoob"), ButtonNode("OtherButton", "Other")});
}

class LabelObserverTest : public ObserverWorld
{
protected:
    void TearDown() override
    {
        // The reverse order of Attach: the recorder listens to the observer, and the observer is
        // attached to nodes of the layout, so each goes before what it refers to.
        m_Events.reset();
        m_Observer.reset();
        ObserverWorld::TearDown();
    }
    void Attach(bool withIconSwitch = true)
    {
        // The layout has to be loaded first, since the observer is attached to the label root
        // found through m_Handler.
        LoadLayout("labeltest", LayoutFile(LabelPlate(withIconSwitch)));
        m_Observer = std::make_unique<AUI_LabelObserver>();
        m_Observer->AttachToLabelRoot(m_Handler.get());
        m_Events = std::make_unique<EventRecorder>();
        m_Events->Listen(m_Observer->PremiumIconPressed, m_Observer.get(), "PremiumIconPressed");
        m_Events->Listen(m_Observer->XPLevelButtonPressed, m_Observer.get(), "XPLevelButtonPressed");
    }
    int32_t Send(const char16_t* event, const char16_t* source)
    {
        USI_NotificationEvent n;
        n.name = event;
        n.source = Node(source);
        // EXPECT and not ASSERT, as a fatal assertion cannot be used in a function that returns a
        // value. It catches a name that is not in the layout.
        EXPECT_NE(n.source, nullptr);
        return m_Observer->ProcessNotificationEvent(n);
    }
    // Sets the two texts to measured widths and lays the plate out.
    void Layout(int32_t nameWidth, int32_t levelWidth)
    {
        auto* name = Node<USI_Node_Text>(u"UserNameText");
        auto* level = Node<USI_Node_Text>(u"UserXPLevelText");
        // Finding the text also puts it into the node, so both searches must run before
        // LayoutUserName measures the two nodes.
        const std::u16string nameText = LabelTextOfWidth(name, nameWidth);
        const std::u16string levelText = LabelTextOfWidth(level, levelWidth);
        // A failed ASSERT leaves only this helper, not the test that called it; the expectations
        // after the call still run.
        ASSERT_FALSE(nameText.empty()) << "no text " << nameWidth << " wide";
        ASSERT_FALSE(levelText.empty()) << "no text " << levelWidth << " wide";
        m_Observer->LayoutUserName();
    }
    // The name must be in the current layout, since the node is used without a check; the test
    // that deletes the separator does not ask for its position.
    float X(const char16_t* name) { return Node(name)->m_Position.x; }

    std::unique_ptr<AUI_LabelObserver> m_Observer;
    std::unique_ptr<EventRecorder> m_Events;
};

// With level 12 the rows fit back = name area + level + 20, plus 16 when the icon is not 0: 40 +
// 12 + 20 + 16 = 88 with an icon, 72 without. The front position is 6 - back / 2, so 6 - 44 = -38.
// The separator lies 8.5 and the name 10 to the right of the level button.
TEST_F(LabelObserverTest, ThePlateIsCentredAroundItsTexts)
{
    struct Row
    {
        int icon, name, level;
        float button, separator, nameX, front, back;
        float nameArea;
    } rows[] = {
        {1, 40, 12, 24.0f, 32.5f, 34.0f, -38.0f, 88.0f, 40.0f},
        {7, 40, 12, 24.0f, 32.5f, 34.0f, -38.0f, 88.0f, 40.0f},
        {0, 40, 12, 8.0f, 16.5f, 18.0f, -30.0f, 72.0f, 40.0f},
        // A measured 41 counts as 42.
        {0, 41, 12, 8.0f, 16.5f, 18.0f, -31.0f, 74.0f, 42.0f},
    };
    Attach();
    // All rows use the same nodes, so each layout must start from the measured texts and not from
    // the last positions: after 88 for icon 7 the back has to shrink to 72 for icon 0.
    for (const Row& row : rows)
    {
        SCOPED_TRACE(::testing::Message() << "icon " << row.icon << " name " << row.name);
        // Set before the layout, which depends on it. Icons 1 and 7 give equal numbers; only child
        // 0 takes no room.
        Node<USI_Node_Switch>(u"UserIconSwitch")->SetActiveChild(row.icon);
        Layout(row.name, row.level);
        EXPECT_FLOAT_EQ(X(u"XPLevelButton"), row.button);
        EXPECT_FLOAT_EQ(X(u"UserSeparator"), row.separator);
        EXPECT_FLOAT_EQ(X(u"UserNameText"), row.nameX);
        EXPECT_FLOAT_EQ(X(u"UserFrontPos"), row.front);
        EXPECT_FLOAT_EQ(Node<USI_Node_ScalableBitmap>(u"UserNameBack")->Size.x, row.back);
        // Only the width follows the texts; the height stays at the 18 of the layout data.
        EXPECT_FLOAT_EQ(Node<USI_Node_ScalableBitmap>(u"UserNameBack")->Size.y, 18.0f);
        EXPECT_FLOAT_EQ(Node<USI_Node_Text>(u"UserNameText")->TextAreaSize.x, row.nameArea);
        EXPECT_FLOAT_EQ(Node<USI_Node_Text>(u"UserXPLevelText")->TextAreaSize.x, 12.0f);
        EXPECT_EQ(Node(u"UserNameText")->m_Position.y, 0.0f);
    }
}

TEST_F(LabelObserverTest, WithoutTheIconSwitchOnlyTheWidthsAreSet)
{
    // The area of 42 shows that the widths, with 41 made even, are written although the switch is
    // missing. The positions of 0 and the back width of 10 are those of the loaded layout, so
    // nothing was moved or resized.
    Attach(false);
    Layout(41, 12);
    EXPECT_FLOAT_EQ(Node<USI_Node_Text>(u"UserNameText")->TextAreaSize.x, 42.0f);
    EXPECT_FLOAT_EQ(X(u"XPLevelButton"), 0.0f);
    EXPECT_FLOAT_EQ(X(u"UserNameText"), 0.0f);
    EXPECT_FLOAT_EQ(Node<USI_Node_ScalableBitmap>(u"UserNameBack")->Size.x, 10.0f);
}

TEST_F(LabelObserverTest, AMissingNodeStopsTheLayoutAtItsStep)
{
    Attach();
    // Without the separator the level button still moves, the rest stays.
    USI_Node* separator = Node(u"UserSeparator");
    // The node is taken out of its group before it is deleted, so that the group keeps no pointer
    // to it. This happens after Attach, so the layout has to cope with a node that has gone since
    // then.
    Node<USI_Node_Group>(u"Plate")->RemoveChild(separator);
    delete separator;
    Node<USI_Node_Switch>(u"UserIconSwitch")->SetActiveChild(1);
    Layout(40, 12);
    // 24 is the value of the first row of the centring test with the same icon and widths, so this
    // step ran in full. Name, front position and back come after the separator and keep their
    // loaded values.
    EXPECT_FLOAT_EQ(X(u"XPLevelButton"), 24.0f);
    EXPECT_FLOAT_EQ(X(u"UserNameText"), 0.0f);
    EXPECT_FLOAT_EQ(X(u"UserFrontPos"), 0.0f);
    EXPECT_FLOAT_EQ(Node<USI_Node_ScalableBitmap>(u"UserNameBack")->Size.x, 10.0f);
}

TEST_F(LabelObserverTest, ReleasesOfThePlateButtons)
{
    Attach();
    ui_test::SoundRequests sounds;
    // An answer of 0 means the release was used up, 1 that it passes on. The second trophy button
    // is used up without raising an event: it only asks for a sound, whose expected count is noob.
    struct Row
    {
        const char16_t* event;
        const char16_t* source;
        int32_t answer;
        std::vector<std::string> fired;
        int noob;
    } rows[] = {
        {u"ButtonReleased", u"PremiumButton", 0, {"PremiumIconPressed"}, 0},
        {u"ButtonReleased", u"XPLevelButton", 0, {"XPLevelButtonPressed"}, 0},
        {u"ButtonReleased", u"XPTrophyButton1", 0, {"XPLevelButtonPressed"}, 0},
        {u"ButtonReleased", u"XPTrophyButton2", 0, {}, 1},
        {u"ButtonReleased", u"OtherButton", 1, {}, 0},
        {u"ButtonReleased", u"UserSeparator", 1, {}, 0},
        {u"ButtonPressed", u"PremiumButton", 1, {}, 0},
        {u"ButtonPressed", u"XPTrophyButton2", 1, {}, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(Narrow(row.event) + " " + Narrow(row.source));
        // Without this the sound of the fourth row would still be counted in the rows after it,
        // which expect none.
        sounds.m_Names.clear();
        EXPECT_EQ(Send(row.event, row.source), row.answer);
        // The whole list is compared, so a second or an unexpected event fails the row as well.
        EXPECT_EQ(m_Events->Take(), row.fired);
        EXPECT_EQ(sounds.Count("XPNoob"), row.noob);
    }
    EXPECT_EQ(m_Observer->GetLabelRoot(), Node(u"LabelRoot"));
    EXPECT_EQ(Narrow(AUI_LabelObserver::GetStaticClass()->Class_GetParent()->Class_GetName()), "RTTI_Node");
    EXPECT_EQ(Narrow(AUI_ObjectInfoObserver::GetStaticClass()->Class_GetParent()->Class_GetName()),
              "RTTI_Node");
}

// ---- object info observer ----

// The label window: text, plate, buttons, switches, the link-state animation and the text window.
std::string ObjectInfoLayout(const std::string& textWidth = "33.0", bool withText = true)
{
    // Ten children, so that an icon number can be used directly as the child index; the icon test
    // selects 7.
    LayoutNode icons{"Switch", "IconSwitch", "", {}};
    for (int i = 0; i < 10; ++i) icons.children.push_back({"Group", "Icon" + std::to_string(i), "", {}});
    // The plate's width of 100, the icon's x of -40 and the text width are the numbers the
    // observer measures on attaching. The animation's transition length of 0 lets a test read the
    // new state right after it was set.
    std::vector<LayoutNode> children = {
        {"ScalableBitmap", "Background", "Size_Vector2 = 100.0,24.0\n", {}},
        {"Group", "LabelButton", "", {}},
        {"Button", "IconButton", "Position_Vector3 = -40.0,0.0,0.0\n", {}},
        SwitchNode("IconButtonSwitch", 2),
        icons,
        {"Animation", "StateAnim", "TransitionLength_F32 = 0.0\n", {}},
        WindowNode("TextWindow", false, {}),
    };
    if (withText)
        children.insert(children.begin(), {"Text",
                                           "Text",
                                           std::string(kObserverFont) + "TextAreaSize_Vector2 = " +
                                               textWidth + ",20.0\nRenderBB_Enum = \"False\"\n",
                                           {}});
    std::string text = LayoutFile(WindowNode("LabelWindow", true, children));
    // The animation's two loops.
    std::string sequences;
    // Each sequence starts and ends in the same state with a single keyframe at time 0, giving
    // Sequence0 for Normal and Sequence1 for NoLink.
    int k = 0;
    for (const char* state : {"Normal", "NoLink"})
        sequences += "[Sequence" + std::to_string(k++) + "]\n{\nStateStart = \"" + state +
                     "\"\nStateEnd = \"" + state +
                     "\"\n[Keyframe0]\n{\nTime_F32 = 0.0\nScale_Vector3 = 1.0,1.0,1.0\n}\n}\n";
    // The anchor must match the text written for the animation's properties, down to the closing
    // brace, because the sequences go right behind it. Whoever changes the StateAnim entry above
    // has to change this string too; the position found is used without a check.
    const std::string anchor = "Name_String = \"StateAnim\"\nTransitionLength_F32 = 0.0\n}\n";
    text.insert(text.find(anchor) + anchor.size(), sequences);
    return text;
}

class ObjectInfoObserverTest : public ObserverWorld
{
protected:
    void TearDown() override
    {
        // Recorder, observer, then the world with the nodes, for the same reason as in the label
        // fixture.
        m_Events.reset();
        m_Observer.reset();
        ObserverWorld::TearDown();
    }
    void Attach(const std::string& textWidth = "33.0")
    {
        LoadLayout("objectinfotest", ObjectInfoLayout(textWidth));
        m_Observer = std::make_unique<AUI_ObjectInfoObserver>();
        // Measuring happens here, so the layout must be loaded with its final text width before
        // this call.
        m_Observer->ObjectInfoObserver_Attach(m_Handler.get());
        m_Events = std::make_unique<EventRecorder>();
        m_Events->Listen(m_Observer->LabelClicked, m_Observer.get(), "LabelClicked");
        m_Events->Listen(m_Observer->IconClicked, m_Observer.get(), "IconClicked");
    }
    USI_Node_Button* Icon() { return Node<USI_Node_Button>(u"IconButton"); }
    USI_Node_ScalableBitmap* Plate() { return Node<USI_Node_ScalableBitmap>(u"Background"); }
    int32_t Child(const char16_t* name) { return Node<USI_Node_Switch>(name)->ActiveChild; }
    std::string State()
    {
        auto* animation = Node<USI_Node_Animation>(u"StateAnim");
        // Both sequences end where they start, so the end state names the current one. The empty
        // string means that no sequence has been chosen yet.
        return animation->CurrentSequence ? Narrow(animation->CurrentSequence->StateEnd) : "";
    }

    std::unique_ptr<AUI_ObjectInfoObserver> m_Observer;
    std::unique_ptr<EventRecorder> m_Events;
};

TEST_F(ObjectInfoObserverTest, AttachMeasuresTheLayout)
{
    Attach();
    EXPECT_EQ(m_Observer->ObjectInfoObserver_GetWindow(), Node(u"LabelWindow"));
    // 33 is made 34; (100 - 34) / 2 = 33 is made 34; the icon's base is 50 - 40.
    EXPECT_EQ(m_Observer->ObjectInfoObserver_GetMinimumTextWidth(), 34);
    EXPECT_EQ(m_Observer->ObjectInfoObserver_GetMargin(), 34);
    // 50 is half the plate's width, so the base is the icon's distance from the plate's left edge.
    EXPECT_FLOAT_EQ(m_Observer->ObjectInfoObserver_GetIconBase(), 10.0f);
    // The icon cannot be pressed until SetIcon gives it a picture.
    EXPECT_FALSE(Icon()->IsEnabled());
    EXPECT_EQ(Node<USI_Node_Window>(u"LabelWindow")->observer.Get(), m_Observer.get());
}

TEST_F(ObjectInfoObserverTest, ThePlateIsSizedAroundTheText)
{
    Attach();
    auto* text = Node<USI_Node_Text>(u"Text");
    // A short text gets the minimum width.
    m_Observer->ObjectInfoObserver_SetText(LText(u"ab"));
    // Guards the premise: if the font made this text 34 wide or more, the minimum width would not
    // be tested.
    ASSERT_LT(text->GetTextWidth(), 34);
    EXPECT_FLOAT_EQ(text->TextAreaSize.x, 34.0f);
    // 68 is the margin of 34 on both sides, so the plate becomes 34 + 68 = 102 wide.
    EXPECT_FLOAT_EQ(Plate()->Size.x, 34.0f + 68.0f);
    EXPECT_FLOAT_EQ(Plate()->m_Color.a, 1.0f);
    // The label button is a plain group whose scale serves as its size; it must follow the plate,
    // or the area for presses would no longer match what is seen.
    EXPECT_FLOAT_EQ(Node(u"LabelButton")->m_Scale.x, 102.0f);
    EXPECT_FLOAT_EQ(Node(u"LabelButton")->m_Scale.y, 24.0f);
    EXPECT_FLOAT_EQ(Node(u"LabelButton")->m_Scale.z, 1.0f);
    // The icon keeps its distance from the left edge: 10 - 102 / 2.
    EXPECT_FLOAT_EQ(Icon()->m_Position.x, -41.0f);
    // The window is hidden in the layout and the first text brings it up. No time has passed yet,
    // so the test asks only that it is not hidden.
    EXPECT_NE(Node<USI_Node_Window>(u"TextWindow")->state, USI_Node_Window::STATE_HIDDEN);

    // A long text is measured; its width even.
    m_Observer->ObjectInfoObserver_SetText(LText(u"DJ Level 3 - 7 and a long tail"));
    // An odd width goes up by one and an even one stays: 151 would give 152, 152 stays 152.
    const int32_t width = text->GetTextWidth() + text->GetTextWidth() % 2;
    ASSERT_GT(width, 34);
    EXPECT_FLOAT_EQ(text->TextAreaSize.x, float(width));
    EXPECT_FLOAT_EQ(Plate()->Size.x, float(width + 68));
    // For a width of 152 the plate would be 220 wide and the icon at 10 - 110 = -100.
    EXPECT_FLOAT_EQ(Icon()->m_Position.x, 10.0f - float(width + 68) / 2.0f);

    // The empty text: transparent plate, icon in the middle.
    m_Observer->ObjectInfoObserver_SetText(LText());
    // The plate is hidden by its alpha alone; its size still falls back to the minimum of 102. The
    // icon goes to 0 instead of the -41 that this width gave with a text.
    EXPECT_FLOAT_EQ(Plate()->m_Color.a, 0.0f);
    EXPECT_FLOAT_EQ(Icon()->m_Position.x, 0.0f);
    EXPECT_FLOAT_EQ(Plate()->Size.x, 102.0f);
}

TEST_F(ObjectInfoObserverTest, IconAndLinkState)
{
    Attach();
    // A number other than 0 enables the button and turns its switch to child 1, while the number
    // itself picks the picture.
    m_Observer->ObjectInfoObserver_SetIcon(7);
    EXPECT_TRUE(Icon()->IsEnabled());
    EXPECT_EQ(Child(u"IconButtonSwitch"), 1);
    EXPECT_EQ(Child(u"IconSwitch"), 7);
    // Disabling takes away only the press; the picture stays at 7, unlike SetIcon(0) below, which
    // resets both switches.
    m_Observer->ObjectInfoObserver_DisableIcon();
    EXPECT_FALSE(Icon()->IsEnabled());
    EXPECT_EQ(Child(u"IconSwitch"), 7);
    m_Observer->ObjectInfoObserver_SetIcon(0);
    EXPECT_FALSE(Icon()->IsEnabled());
    EXPECT_EQ(Child(u"IconButtonSwitch"), 0);
    EXPECT_EQ(Child(u"IconSwitch"), 0);

    // Both directions are tried, so a state that merely stayed as it was would fail one of the two
    // checks.
    m_Observer->ObjectInfoObserver_SetLinkState(false);
    EXPECT_EQ(State(), "NoLink");
    m_Observer->ObjectInfoObserver_SetLinkState(true);
    EXPECT_EQ(State(), "Normal");
}

TEST_F(ObjectInfoObserverTest, PressesRaiseTheirEvents)
{
    Attach();
    // The answers run differently from the label observer's: a ButtonPressed gives 1 whether or
    // not it raised an event, and the other notifications give 0.
    struct Row
    {
        const char16_t* event;
        const char16_t* source;
        int32_t answer;
        std::vector<std::string> fired;
    } rows[] = {
        {u"ButtonPressed", u"LabelButton", 1, {"LabelClicked"}},
        {u"ButtonPressed", u"IconButton", 1, {"IconClicked"}},
        {u"ButtonPressed", u"Background", 1, {}},
        {u"ButtonReleased", u"LabelButton", 0, {}},
        {u"ControlActivated", u"IconButton", 0, {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(Narrow(row.event) + " " + Narrow(row.source));
        USI_NotificationEvent n;
        n.name = row.event;
        n.source = Node(row.source);
        EXPECT_EQ(m_Observer->ProcessNotificationEvent(n), row.answer);
        EXPECT_EQ(m_Events->Take(), row.fired);
    }
}

TEST_F(ObjectInfoObserverTest, ALayoutWithoutTheWindowLeavesTheObserverDetached)
{
    // The fixture's own observer stays null here, which TearDown allows for.
    LoadLayout("objectinfotest", LayoutFile(WindowNode("OtherWindow", true, {})));
    AUI_ObjectInfoObserver observer;
    observer.ObjectInfoObserver_Attach(m_Handler.get());
    EXPECT_EQ(observer.ObjectInfoObserver_GetWindow(), nullptr);
    // Without a window the setters have no nodes to work on and must simply return. The minimum
    // width then stays at 32, the value before any measurement, and not the 34 of an attached
    // layout.
    observer.ObjectInfoObserver_SetText(LText(u"x"));
    observer.ObjectInfoObserver_SetIcon(3);
    observer.ObjectInfoObserver_SetLinkState(true);
    EXPECT_EQ(observer.ObjectInfoObserver_GetMinimumTextWidth(), 32);
}

} // namespace
