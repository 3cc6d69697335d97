// The message box on the program's layout: the start (sound, fade, layer, focus, the first button
// active), presses and the answer after the hide, boxes that stay open or are hidden by their
// owner, the box types with extras, the check box's option, Enter and Escape, the progress bar, and
// hostile types and arguments.
#include "windows/box_world.h"

#include "support/manual_mix_sound.h"

#include "asset/sga_file.h"
#include "data/dab_value.h"
#include "presence/sgd_options.h"
#include "presence/sgp_presence_services.h"
#include "support/presence_roles_stand_ins.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_choice.h"
#include "ui/usi_node_slider.h"
#include "windows/sgs_message_box.h"

namespace
{
// Records the box's answers.
class BoxAnswers : public RTTI_Node
{
public:
    // One handler and one list serve every box a test starts, so an answer does not tell which box
    // gave it. Tests that start several boxes press on one at a time.
    void Watch(SGS_MessageBox* box) { EVS_Connect(box->Selected, box, this, m_Handler, &BoxAnswers::On); }
    void On(const EVS_RecordT<int32_t>& record) { m_Selected.push_back(record.Arg<0>()); }

    std::vector<int32_t> m_Selected;
    EVS_HandlerTemplate<BoxAnswers> m_Handler;
};

// The fixture starts real boxes from the layout and keeps what they raise: answers in m_Answers,
// requested sounds in m_Sounds. Both gather over the whole test, so a check on one action either
// clears the list first or counts on from the earlier total.
class MessageBoxTest : public BoxWorld
{
protected:
    // Creates a box under the given name, connects the recorder and then starts it. The order
    // matters: an answer raised during the start would be missed if the recorder were connected
    // afterwards. Returns null when the box cannot be made, which callers check before using it.
    SGS_MessageBox* Start(const char16_t* name, int32_t type,
                          const SGS_MessageBox::Arguments* arguments = nullptr)
    {
        SGS_MessageBox* box = Make<SGS_MessageBox>(name, "gui/messagebox.usi");
        if (!box) return nullptr;
        m_Answers.Watch(box);
        box->MessageBox_Start(PIG_Point{0, 0}, 1, type, arguments);
        return box;
    }
    static std::string Label(SGS_MessageBox* box, int32_t index)
    {
        USI_Node_Button* button = box->MessageBox_GetObserver().MessageBoxObserver_GetButton(index);
        return button ? TextOf(button->FindNodeByName(MOS_StringTemp(u"Text"))) : "<none>";
    }
    // A window that is absent from the layout reads as hidden. A test for hidden therefore says
    // something only after the same window has been seen in another state, as the wait animation
    // test does.
    static int32_t WindowState(SGS_MessageBox* box, const char16_t* name)
    {
        USI_Node_Window* window = USI_Node_Window::DynamicCast(Find(box, name));
        return window ? window->state : USI_Node_Window::STATE_HIDDEN;
    }

    BoxAnswers m_Answers;
    ui_test::SoundRequests m_Sounds;
};
} // namespace

TEST_F(MessageBoxTest, TheStartShowsTheTemplateInFrontWithItsSoundAndTheFirstButtonActive)
{
    SGS_MessageBox* box = Start(u"confirm", 27);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(m_Sounds.Count("MessageBoxShown"), 1);
    EXPECT_EQ(KindOf(box), 0);
    EXPECT_FLOAT_EQ(DurationOf(box), 0.2f);
    EXPECT_EQ(box->Menu_GetLayer(), 18);
    ASSERT_NE(box->Menu_GetRenderMenu(), nullptr);
    EXPECT_EQ(box->Menu_GetRenderMenu()->Menu_GetOrder(), 18);
    EXPECT_EQ(box->Member_IsFocusable(), 1);
    EXPECT_EQ(box->Member_IsDraggable(), 1);
    EXPECT_EQ(box->Menu_ClosesWhenHidden(), 1);
    // Type 27: two buttons and the question.
    EXPECT_EQ(ActiveChild(box, u"ButtonSwitch"), 1);
    EXPECT_EQ(ActiveChild(box, u"IconSwitch"), 1);
    EXPECT_EQ(Label(box, 0), "Yes");
    EXPECT_EQ(Label(box, 1), "No");
    EXPECT_EQ(TextOf(Find(box, u"BalloonText")), "Are you sure?");
    USI_Node_Text* body = USI_Node_Text::DynamicCast(Find(box, u"BalloonText"));
    ASSERT_NE(body, nullptr);
    EXPECT_GT(body->GetTextHeight(), 0);
    // The text area takes the text height rounded up to an even number: a height of 37 gives 38,
    // and 36 stays 36.
    EXPECT_EQ(int32_t(body->TextAreaSize.y), body->GetTextHeight() + body->GetTextHeight() % 2);

    // Half a second is well past the fade of 0.2 seconds, so the box is fully shown when the
    // controls are looked at.
    Step(0.5f);
    ASSERT_TRUE(box->Menu_IsShown());
    // The first button answers Enter: it is the active control, though a button takes no focus.
    USI_Handler& handler = box->Menu_GetHandler();
    EXPECT_EQ(handler.activeControl.Get(), box->MessageBox_GetObserver().MessageBoxObserver_GetButton(0));
    EXPECT_NE(handler.focusControl.Get(), box->MessageBox_GetObserver().MessageBoxObserver_GetButton(0));
    EXPECT_TRUE(m_Answers.m_Selected.empty());
}

TEST_F(MessageBoxTest, APressHidesTheBoxThenAnswersOnceAndTheBoxGoes)
{
    SGS_MessageBox* box = Start(u"confirm", 27);
    ASSERT_NE(box, nullptr);
    Step(0.5f);
    // Button "Two" is the second button, so the answer expected below is its index 1, not 2.
    Release(box, Find(box, u"Two"));
    // Nothing until the hide has ended.
    EXPECT_TRUE(m_Answers.m_Selected.empty());
    EXPECT_EQ(KindOf(box), 1);
    EXPECT_FLOAT_EQ(DurationOf(box), 0.2f);
    // The reference follows the box's life: it must read null once the box has gone, which the raw
    // pointer cannot show.
    RTTI_Reference<SGS_Member> alive(box);
    // A second press while it fades changes nothing.
    Release(box, Find(box, u"One"));
    Step(0.5f);
    // One answer, and it is the first press's 1. Had the second press counted, the list would hold
    // a 0 as well or instead.
    EXPECT_EQ(m_Answers.m_Selected, std::vector<int32_t>{1});
    Step(0.1f);
    // The collection is run by hand, so the box is really gone before its name is used again.
    m_Factory.Factory_GarbageCollect();
    EXPECT_EQ(alive.Get(), nullptr);
    EXPECT_EQ(m_Answers.m_Selected, std::vector<int32_t>{1});

    // A box of the same name starts again with its sound.
    SGS_MessageBox* again = Start(u"confirm", 27);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, box);
    EXPECT_EQ(m_Sounds.Count("MessageBoxShown"), 2);
}

TEST_F(MessageBoxTest, ABoxThatStaysAnswersAtOnceAndAnOwnersHideAnswersNothing)
{
    SGS_MessageBox* box = Start(u"updateavailable", 8);
    ASSERT_NE(box, nullptr);
    // With this flag at 0 a press leaves the box up, so there is no hide to wait for and the
    // answer comes within the Release call.
    box->m_ClosesOnPress = 0;
    Step(0.5f);
    Release(box, Find(box, u"One"));
    Release(box, Find(box, u"Two"));
    // Both presses are answered, in the order they were made. A box that closes would have dropped
    // the second one.
    EXPECT_EQ(m_Answers.m_Selected, (std::vector<int32_t>{0, 1}));
    Step(0.5f);
    EXPECT_TRUE(box->Menu_IsShown());

    // A released button of another name raises nothing.
    Release(box, Find(box, u"ExternalURLButton"));
    EXPECT_EQ(m_Answers.m_Selected.size(), 2u);

    // The earlier answers are cleared first, so an empty list after the hide speaks for the hide
    // alone.
    m_Answers.m_Selected.clear();
    EXPECT_EQ(box->Menu_Hide(0.2f, 0.0f), 1);
    Step(0.5f);
    EXPECT_TRUE(m_Answers.m_Selected.empty());
}

TEST_F(MessageBoxTest, EnterPressesTheFirstButtonAndEscapeTheLast)
{
    const struct
    {
        // Each row pairs a key with the index of the button it must press. With three buttons the
        // last one has index 2, which tells Escape's answer apart from the second button's 1.
        int32_t inputType;
        int32_t expected;
    } cases[] = {{USI_InputEvent::ENTER_DOWN, 0}, {USI_InputEvent::ESCAPE, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.inputType);
        m_Answers.m_Selected.clear();
        // Type 13: three buttons.
        SGS_MessageBox* box = Start(c.inputType == USI_InputEvent::ESCAPE ? u"faceescape" : u"faceenter", 13);
        ASSERT_NE(box, nullptr);
        box->m_ClosesOnPress = 0;
        Step(0.5f);
        USI_InputEvent event;
        event.type = c.inputType;
        // A result of 0 means the event was used up here; the 1 further down means it was left for
        // others.
        EXPECT_EQ(box->Menu_GetWindow()->ProcessInputEvent(event), 0);
        EXPECT_EQ(m_Answers.m_Selected, std::vector<int32_t>{c.expected});
        // Other keys pass.
        event.type = USI_InputEvent::KEY_DOWN;
        EXPECT_EQ(box->MessageBox_GetObserver().ProcessInputEvent(event), 1);
    }
}

TEST_F(MessageBoxTest, TheTypesShowTheirExtras)
{
    SGS_MessageBox* wait = Start(u"chatsceneconnecting", 3);
    ASSERT_NE(wait, nullptr);
    Step(0.5f);
    EXPECT_NE(WindowState(wait, u"WaitAnimWindow"), USI_Node_Window::STATE_HIDDEN);
    // The message is changed on a box that is already open. The extras of the old type have to be
    // taken away, not just the new ones shown, and the step gives the window time to hide.
    wait->MessageBox_SetMessage(27, nullptr);
    Step(0.5f);
    EXPECT_EQ(WindowState(wait, u"WaitAnimWindow"), USI_Node_Window::STATE_HIDDEN);
    EXPECT_EQ(wait->MessageBox_GetObserver().MessageBoxObserver_GetType(), 27);
    EXPECT_EQ(TextOf(Find(wait, u"BalloonText")), "Are you sure?");

    // The external address: its page, the address on the button, no dragging.
    const SGS_MessageBox::Arguments address = {SGS_MessageBox::Text(u"https://example.org/a?b=1")};
    SGS_MessageBox* link = Start(u"openexternalwebsite", 28, &address);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(ActiveChild(link, u"MessageTypeSwitch"), 1);
    auto* button = USI_Node_Button::DynamicCast(Find(link, u"ExternalURLButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(ui_test::Narrow(button->Text), "https://example.org/a?b=1");
    EXPECT_EQ(ui_test::Narrow(button->ToolTipText), "https://example.org/a?b=1");
    const std::string warning = TextOf(Find(link, u"ExternalURLWarningText"));
    // Line breaks are written in the template as a backslash and an n. The two checks together
    // show that at least one was turned into a real break and that none was left as written.
    EXPECT_NE(warning.find('\n'), std::string::npos);
    EXPECT_EQ(warning.find("\\n"), std::string::npos);
    EXPECT_EQ(TextOf(Find(link, u"BalloonText")),
              "Do you want to open the address https://example.org/a?b=1?");
    EXPECT_EQ(link->Member_IsDraggable(), 0);
    Step(0.5f);
    // The page for addresses has a further button, yet the active control is still the first
    // answer button, so Enter does not open the address button instead.
    EXPECT_EQ(link->Menu_GetHandler().activeControl.Get(),
              link->MessageBox_GetObserver().MessageBoxObserver_GetButton(0));
    Release(link, Find(link, u"Two"));
    Step(0.5f);
    EXPECT_EQ(m_Answers.m_Selected, std::vector<int32_t>{1});
}

TEST_F(MessageBoxTest, TheFatalLoginErrorEndsTheProgramWhileChecksAreOn)
{
    SGS_MessageBox* box = Make<SGS_MessageBox>(u"loginupdateerror", "gui/messagebox.usi");
    ASSERT_NE(box, nullptr);
    // The start itself is expected to stop the program, so the call is wrapped and the title and
    // message of the stop are compared.
    ExpectStop(
        [&] {
            box->MessageBox_Start(PIG_Point{0, 0}, 1, 10, nullptr);
        },
        "Tarvo Land", "Tarvo Land could not be updated and has to close.");
    // With checks off it only shows its text.
    SGS_MessageBox* shown = Make<SGS_MessageBox>(u"loginupdateerror2", "gui/messagebox.usi");
    MOS_CheckFlag = 0;
    shown->MessageBox_Start(PIG_Point{0, 0}, 1, 10, nullptr);
    // The flag is global, so it is set back right after the start; the stop tested above depends
    // on it being on.
    MOS_CheckFlag = 1;
    EXPECT_EQ(TextOf(Find(shown, u"BalloonText")), "Tarvo Land could not be updated and has to close.");
    EXPECT_EQ(ActiveChild(shown, u"IconSwitch"), 2);
}

TEST_F(MessageBoxTest, TheBuyCheckBoxWritesTheConfirmOption)
{
    // The options node is built by hand with the one child this test needs, named
    // confirmitempurchase and starting at 1, which means the box asks before a purchase.
    auto* options = static_cast<SGD_Options*>(m_Factory.Node_Create(u"sgd_options", u"options", 0));
    auto* confirm = static_cast<DAB_S32*>(m_Factory.Node_Create(u"dab_s32", u"confirmitempurchase", 1));
    // The count is set first, so that element 0 exists when the value is written to it.
    confirm->Value_SetCount(1);
    confirm->S32_SetValue(1, 0);
    options->Node_ChildAttach(confirm);
    // The box reaches the options through this hook. The lambda holds a bare pointer, so the hook
    // has to be emptied before the options node is deleted at the end.
    TST_GetPresenceHost().options = [options] { return options; };
    std::vector<int32_t> announced;
    // Records each value the options announce. It points to a list outside itself, which is set
    // before the connection is made.
    struct Listener : RTTI_Node
    {
        void On(const EVS_RecordT<int32_t>& r) { values->push_back(r.Arg<0>()); }
        std::vector<int32_t>* values = nullptr;
        EVS_HandlerTemplate<Listener> handler;
    } listener;
    listener.values = &announced;
    EVS_Connect(options->ConfirmItemPurchase, options, &listener, listener.handler, &Listener::On);

    SGS_MessageBox* box = Start(u"buyitem", 4);
    ASSERT_NE(box, nullptr);
    box->MessageBox_GetObserver().MessageBoxObserver_SetCheckbox(AUI_MessageBoxObserver::CHECKBOX_CONFIRM_BUY,
                                                                 0);
    EXPECT_EQ(ActiveChild(box, u"CheckboxSwitch"), 2);
    auto* choice = USI_Node_Choice::DynamicCast(Find(box, u"ConfirmBuyChoice"));
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->GetChoiceIndex(), 0);
    // Ticked through the widget: the box asks no more.
    choice->StepChoice();
    // The option is the opposite of the tick: ticking moves the choice from 0 to 1 and writes 0,
    // and unticking writes 1 again. The announced list shows the same two values in that order.
    EXPECT_EQ(options->Options_GetConfirmItemPurchase(), 0);
    choice->StepChoice();
    EXPECT_EQ(options->Options_GetConfirmItemPurchase(), 1);
    EXPECT_EQ(announced, (std::vector<int32_t>{0, 1}));
    // Setting the state shows it without a toggle.
    box->MessageBox_GetObserver().MessageBoxObserver_SetCheckbox(AUI_MessageBoxObserver::CHECKBOX_CONFIRM_BUY,
                                                                 1);
    EXPECT_EQ(choice->GetChoiceIndex(), 1);
    // The count is still 2, so showing a state neither writes nor announces the option. Otherwise
    // opening a box with a given state would change the user's setting.
    EXPECT_EQ(announced.size(), 2u);
    // The report check box is not the box's business.
    box->MessageBox_GetObserver().MessageBoxObserver_SetCheckbox(
        AUI_MessageBoxObserver::CHECKBOX_SILENT_REPORT, 0);
    USI_Node_Choice::DynamicCast(Find(box, u"SilentReportChoice"))->StepChoice();
    EXPECT_EQ(announced.size(), 2u);
    // The hook goes first, then the connection of the listener, which lives on the stack, and last
    // the node that both refer to.
    TST_GetPresenceHost().options = nullptr;
    listener.handler.Handler_DisconnectAll();
    DeleteNode(options);
}

TEST_F(MessageBoxTest, TheProgressFollowsTheTransferUntilTheAssetHasLoaded)
{
    SGS_MessageBox* box = Start(u"updateavailable", 8);
    ASSERT_NE(box, nullptr);
    auto* asset = static_cast<SGA_File*>(m_Factory.Node_Create(u"sga_file", u"update", 0));
    ASSERT_NE(asset, nullptr);
    // The state is set directly, so no real transfer runs and the test alone decides when progress
    // changes.
    asset->m_State.m_Value = SGA_Asset::ASSET_STATE::transferring;
    box->MessageBox_ShowProgress(asset);
    Step(0.3f);
    EXPECT_NE(WindowState(box, u"ProgressSliderWindow"), USI_Node_Window::STATE_HIDDEN);
    auto* slider = USI_Node_Slider::DynamicCast(Find(box, u"ProgressSlider"));
    ASSERT_NE(slider, nullptr);
    asset->m_RemoteFile.progress = 42;
    // The box reads the progress when this scene event fires. Firing it by hand makes each reading
    // happen at a known moment, without waiting for the scene's clock.
    m_Scene->SceneCallsPerSecond2.Event_Fire();
    EXPECT_EQ(slider->Value, 42);
    asset->m_RemoteFile.progress = 0x164; // the low byte: 100
    m_Scene->SceneCallsPerSecond2.Event_Fire();
    EXPECT_EQ(slider->Value, 100);
    EXPECT_EQ(box->MessageBox_IsTracking(), 1);
    asset->m_State.m_Value = SGA_Asset::ASSET_STATE::loaded;
    // The 7 is a marker: the slider must stay at 100 below, which shows that the reading that
    // finds the asset loaded ends the tracking without copying the progress.
    asset->m_RemoteFile.progress = 7;
    m_Scene->SceneCallsPerSecond2.Event_Fire();
    EXPECT_EQ(box->MessageBox_IsTracking(), 0);
    EXPECT_EQ(slider->Value, 100);
    // A loaded asset shows no bar.
    SGS_MessageBox* other = Start(u"updateavailable2", 8);
    // The asset is already loaded when the tracking is asked for, so the box does not begin it at
    // all.
    other->MessageBox_ShowProgress(asset);
    EXPECT_EQ(other->MessageBox_IsTracking(), 0);
    DeleteNode(asset);
}

TEST_F(MessageBoxTest, HostileTypesAndArgumentsChangeNothingOrStayText)
{
    SGS_MessageBox* box = Start(u"hostile", 27);
    ASSERT_NE(box, nullptr);
    // One below the range, one above it and the largest int. A refused type must leave both the
    // stored type and the text as they were.
    for (int32_t type : {-1, AUI_MessageBoxObserver::kTypeConnectionLost + 1, 2147483647})
    {
        SCOPED_TRACE(type);
        box->MessageBox_SetMessage(type, nullptr);
        EXPECT_EQ(box->MessageBox_GetObserver().MessageBoxObserver_GetType(), 27);
        EXPECT_EQ(TextOf(Find(box, u"BalloonText")), "Are you sure?");
    }
    std::u16string huge;
    while (huge.size() < 100000) huge += u"\\b2\\t0\\iimage\\m%1%2%3\\n";
    const SGS_MessageBox::Arguments arguments = {
        SGS_MessageBox::Text(MOS_StringTemp(huge.data(), int32_t(huge.size()))),
        SGS_MessageBox::Text(u"ann")};
    // A stop is caught here and reported with its place and message, so the test fails with a
    // reason instead of ending in an unhandled exception.
    try
    {
        box->MessageBox_SetMessage(21, &arguments);
    }
    catch (const MOS_TerminateException&)
    {
        ADD_FAILURE() << Narrow(MOS_TerminateWhereText) << ": " << Narrow(MOS_TerminateMessageText);
    }
    EXPECT_EQ(ActiveChild(box, u"ButtonSwitch"), 1);
    // The whole argument appears unchanged, including %1%2%3. Filling in marks a second time would
    // put the arguments inside the argument.
    EXPECT_EQ(TextOf(Find(box, u"BalloonText")), "Do you want to give " + Narrow(huge) + " to ann?");
    // The body is cut at its tallest.
    EXPECT_EQ(USI_Node_Text::DynamicCast(Find(box, u"BalloonText"))->TextAreaSize.y,
              float(AUI_MessageBoxObserver::kMaxBodyHeight));
    // The empty templates of unused types show their empty text with one button.
    box->MessageBox_SetMessage(0, nullptr);
    EXPECT_EQ(TextOf(Find(box, u"BalloonText")), "");
    EXPECT_EQ(ActiveChild(box, u"ButtonSwitch"), 0);
}

// On the program's sound manager (mixed by hand) with its named sounds from data.big: every start
// plays "MessageBoxShown" once, also for a box of the same name started again, and nothing else.
TEST_F(MessageBoxTest, EveryStartPlaysTheShownSoundOnTheSoundManager)
{
    ManualMixSound sound;
    // The named sounds are loaded before any box starts, and the count of 0 that follows is the
    // base for the counts below.
    ASSERT_TRUE(sound.StartNamedSounds()) << sound.m_Unloaded;
    ASSERT_EQ(sound.Plays("MessageBoxShown"), 0);

    SGS_MessageBox* box = Start(u"confirm", 27);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(sound.Plays("MessageBoxShown"), 1);
    EXPECT_TRUE(sound.Playing("MessageBoxShown"));
    Step(0.5f);
    Release(box, Find(box, u"Two"));
    Step(0.5f);
    m_Factory.Factory_GarbageCollect();
    EXPECT_EQ(m_Answers.m_Selected, std::vector<int32_t>{1});
    EXPECT_EQ(sound.Plays("MessageBoxShown"), 1) << "the press and the hide play nothing";

    // The first box has been collected by now, so its name is free for a new box, whose start
    // counts as a new play.
    ASSERT_NE(Start(u"confirm", 27), nullptr);
    EXPECT_EQ(sound.Plays("MessageBoxShown"), 2);
    ASSERT_NE(Start(u"updateavailable", 8), nullptr);
    EXPECT_EQ(sound.Plays("MessageBoxShown"), 3);
    EXPECT_TRUE(sound.Playing("MessageBoxShown"));
    // Taken at the very end, so it covers the three starts, the press and the hide together.
    EXPECT_EQ(sound.PlaysOfOthers("MessageBoxShown"), 0);
}
