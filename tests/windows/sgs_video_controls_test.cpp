// The video controls on the program's layout: the start, the notifications of its buttons and
// sliders (events, the navigation's pick count, hiding, the answer), the volume option both ways,
// picks in the scene, and the operations the video embed calls, with the time text.
#include "windows/media_window_world.h"

#include "presence/sgd_options.h"
#include "scene/navigation/sgs_navigation_user.h"
#include "ui/usi_node_animation.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_slider.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "windows/sgs_video_controls.h"

#include <cmath>

namespace video_controls_test
{
using Text = MOS_StringT<24, 1>;

// Records the panel's events in firing order.
class VideoRecorder : public RTTI_Node
{
public:
    // Each connection has a handler of its own in h. The recorder hears nothing fired before this
    // call, and a panel that is not watched has no receivers from here.
    void Watch(SGS_VideoControls* panel)
    {
        EVS_Connect(panel->Sync, panel, this, h[0], &VideoRecorder::OnSync);
        EVS_Connect(panel->Prev, panel, this, h[1], &VideoRecorder::OnPrev);
        EVS_Connect(panel->Next, panel, this, h[2], &VideoRecorder::OnNext);
        EVS_Connect(panel->Stop, panel, this, h[3], &VideoRecorder::OnStop);
        EVS_Connect(panel->Fullscreen, panel, this, h[4], &VideoRecorder::OnFullscreen);
        EVS_Connect(panel->Seek, panel, this, h[5], &VideoRecorder::OnSeek);
        EVS_Connect(panel->PlayPause, panel, this, h[6], &VideoRecorder::OnPlayPause);
    }
    void OnSync(const EVS_RecordT<>&) { lines.push_back("sync"); }
    void OnPrev(const EVS_RecordT<>&) { lines.push_back("prev"); }
    void OnNext(const EVS_RecordT<>&) { lines.push_back("next"); }
    void OnStop(const EVS_RecordT<>&) { lines.push_back("stop"); }
    void OnFullscreen(const EVS_RecordT<int32_t>& r)
    {
        lines.push_back("fullscreen " + std::to_string(r.Arg<0>()));
    }
    void OnSeek(const EVS_RecordT<int32_t>& r) { lines.push_back("seek " + std::to_string(r.Arg<0>())); }
    // The state is written as its number: 0, 1, or -1 for a switch at neither of its two children.
    void OnPlayPause(const EVS_RecordT<SGS_VideoControls::PLAY_PAUSE_STATE>& r)
    {
        lines.push_back("playpause " + std::to_string(int(r.Arg<0>())));
    }
    // Hands over the lines and leaves the list empty, so each check sees just what happened since
    // the one before.
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
    std::vector<std::string> lines;
    EVS_HandlerTemplate<VideoRecorder> h[7];
};

class VideoControlsWorld : public MediaWindowWorld
{
protected:
    VideoControlsWorld() : MediaWindowWorld(false) {}
    void SetUp() override
    {
        MediaWindowWorld::SetUp();
        // Set after the base has made the options and before a panel starts, so the start has a
        // known volume to take over.
        m_Options->Options_SetVolume(SGS_VideoControls::kVolumeChannel, 0.4f);
    }
    // Two panels in one scene need different names, hence the parameter. The start loads the
    // window, which Find, NodeOf and TextOf look into.
    SGS_VideoControls* StartPanel(const char16_t* name = u"0")
    {
        auto* panel = m_Scene->CreateMember<SGS_VideoControls>(MOS_StringTemp(name), nullptr, 1);
        EXPECT_NE(panel, nullptr);
        if (!panel) return nullptr;
        panel->VideoControls_Start(nullptr);
        EXPECT_NE(panel->Menu_GetWindow(), nullptr);
        return panel;
    }
    // The typed lookup: a node of another class does not pass the cast. The panel must have been
    // started, because it has no window before.
    template <class T> static T* Find(SGS_VideoControls* panel, const char16_t* name)
    {
        return T::DynamicCast(panel->Menu_GetWindow()->FindNodeByName(MOS_StringTemp(name)));
    }
    static USI_Node* NodeOf(SGS_VideoControls* panel, const char16_t* name)
    {
        return panel->Menu_GetWindow()->FindNodeByName(MOS_StringTemp(name));
    }
    // Hands the notification straight to the panel, past the layout's own input. That is why the
    // disabled previous, next and fullscreen buttons can still be tried. The result is the panel's
    // answer.
    static int32_t Notify(SGS_VideoControls* panel, const char16_t* event, USI_Node* source)
    {
        USI_NotificationEvent notification;
        notification.name = Text(event);
        notification.source = source;
        return panel->ProcessNotificationEvent(notification);
    }
    // 0 for a show, 1 for a hide: the request last taken, whether or not its fade has ended.
    static int32_t HideKind(SGS_Member* member)
    {
        return member->Member_GetShowHide()->ShowHide_GetActive().kind;
    }
    static float HideDuration(SGS_Member* member)
    {
        return member->Member_GetShowHide()->ShowHide_GetActive().duration;
    }
    // Reads the text property of the slider; the node that displays it is checked apart, in the
    // test of the time text.
    static std::string TextOf(SGS_VideoControls* panel)
    {
        return Narrow(Find<USI_Node_Slider>(panel, u"ProgressSlider")->Text);
    }
    VideoRecorder m_Recorder;
};

TEST_F(VideoControlsWorld, TheStartLeavesAHiddenPanelWithTheVolumeAndItsButtonsWithoutBehaviourDisabled)
{
    SGS_VideoControls* panel = StartPanel();
    ASSERT_NE(panel, nullptr);
    auto* volume = Find<USI_Node_Slider>(panel, u"VolumeSlider");
    ASSERT_NE(volume, nullptr);
    EXPECT_NEAR(volume->GetRelativeValue(), 0.4f, 1e-6f);
    // These four start disabled, the controls in the next list enabled. The embed can change
    // either later through VideoControls_EnableControl.
    for (const char16_t* name : {u"SyncButton", u"PrevButton", u"NextButton", u"FullscreenButton"})
        EXPECT_FALSE(Find<USI_Node_Control>(panel, name)->IsEnabled()) << Narrow(name);
    for (const char16_t* name :
         {u"PlayButton", u"PauseButton", u"StopButton", u"VolumeSlider", u"ProgressSlider"})
        EXPECT_TRUE(Find<USI_Node_Control>(panel, name)->IsEnabled()) << Narrow(name);
    EXPECT_EQ(HideKind(panel), 1);
    EXPECT_EQ(HideDuration(panel), 0.0f);
    EXPECT_TRUE(panel->Menu_IsHidden());
    EXPECT_EQ(panel->Member_IsDraggable(), 0);
    EXPECT_EQ(panel->Menu_GetKeepVisibleWidth(), 100);
    EXPECT_EQ(panel->Menu_GetKeepVisibleHeight(), 100);
    // Hidden, it stays alive.
    RTTI_Reference<SGS_VideoControls> alive;
    alive.Reference_Assign(panel);
    StepScene(1.0f);
    Frame();
    EXPECT_EQ(alive.Get(), panel);
    EXPECT_EQ(panel->Menu_ClosesWhenHidden(), 0);
}

TEST_F(VideoControlsWorld, NotificationsRaiseTheirEventsSetThePickCountAndHide)
{
    SGS_VideoControls* panel = StartPanel();
    ASSERT_NE(panel, nullptr);
    m_Recorder.Watch(panel);
    auto* play = Find<USI_Node_Button>(panel, u"PlayButton");
    auto* pauseSwitch = Find<USI_Node_Switch>(panel, u"PauseSwitch");
    auto* pause = Find<USI_Node_Button>(panel, u"PauseButton");
    auto* volume = Find<USI_Node_Slider>(panel, u"VolumeSlider");
    auto* progress = Find<USI_Node_Slider>(panel, u"ProgressSlider");
    ASSERT_TRUE(play && pauseSwitch && pause && volume && progress);
    // Gives a button the play action without the switch that tells the state. With no state to
    // report, its row expects no event, no change of the count and no hide.
    pause->Action = Text(u"play"); // a "play" button without a switch below it
    // Acting on a button goes together with a pick count of 2 and a hide. Moving the progress
    // slider raises its event but leaves both alone, so the panel stays open while the user seeks.
    const struct
    {
        const char* name;
        const char16_t* event;
        USI_Node* source;
        int32_t switchState;
        std::vector<std::string> events;
        uint32_t pickCount; // 9: unchanged
        bool hides;
    } rows[] = {
        {"play at 0", u"ButtonReleased", play, 0, {"playpause 0"}, 2, true},
        {"play at 1", u"ButtonReleased", play, 1, {"playpause 1"}, 2, true},
        {"play outside", u"ButtonReleased", play, 5, {"playpause -1"}, 2, true},
        {"play without switch", u"ButtonReleased", pause, 0, {}, 9, false},
        {"play pressed only", u"ButtonPressed", play, 0, {}, 9, false},
        {"stop", u"ButtonReleased", NodeOf(panel, u"StopButton"), 0, {"stop"}, 2, true},
        {"fullscreen", u"ButtonReleased", NodeOf(panel, u"FullscreenButton"), 0, {"fullscreen 1"}, 2, true},
        {"prev", u"ButtonReleased", NodeOf(panel, u"PrevButton"), 0, {"prev"}, 2, true},
        {"next", u"ButtonReleased", NodeOf(panel, u"NextButton"), 0, {"next"}, 2, true},
        {"sync", u"ButtonReleased", NodeOf(panel, u"SyncButton"), 0, {}, 9, false},
        {"progress moved", u"SliderValueChanged", progress, 0, {"seek 42"}, 9, false},
        {"no source", u"ButtonReleased", nullptr, 0, {}, 9, false},
    };
    // Set once before the loop; the seek row reports this value.
    progress->SetValue(42);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The play rows take their state from the active child: 0 and 1 are reported as they are,
        // and 5, which is no child the panel knows, becomes -1.
        pauseSwitch->ActiveChild = row.switchState;
        // Shows the panel at once before every row, as an earlier row may have hidden it. Without
        // this a leftover hide would pass for a new one.
        panel->Menu_Show(0, 0, 0.0f);
        // 9 is a marker the panel does not set itself, so a count still at 9 proves it was not
        // touched.
        SGS_NavigationUser::GetStaticPickCount() = 9;
        // The answer is 1 throughout, also for a press that does nothing and for a notification
        // without a source.
        EXPECT_EQ(Notify(panel, row.event, row.source), 1);
        EXPECT_EQ(m_Recorder.Take(), row.events);
        EXPECT_EQ(SGS_NavigationUser::GetStaticPickCount(), row.pickCount);
        EXPECT_EQ(HideKind(panel), row.hides ? 1 : 0);
        if (row.hides)
        {
            EXPECT_FLOAT_EQ(HideDuration(panel), 0.2f);
        }
    }

    // The volume slider stores the video volume and stays where it was.
    volume->SetValue(25);
    // 25 on the slider is stored as 0.25. The option reports its change back to the slider, as the
    // next test shows, so the trip there and back must end at 25 again.
    EXPECT_EQ(Notify(panel, u"SliderValueChanged", volume), 1);
    EXPECT_NEAR(m_Options->Options_GetVolume(SGS_VideoControls::kVolumeChannel), 0.25f, 1e-6f);
    EXPECT_EQ(volume->Value, 25);
    EXPECT_TRUE(m_Recorder.Take().empty());

    // Without receivers the panel still hides after a press.
    SGS_VideoControls* bare = StartPanel(u"1");
    bare->Menu_Show(0, 0, 0.0f);
    SGS_NavigationUser::GetStaticPickCount() = 9;
    EXPECT_EQ(Notify(bare, u"ButtonReleased", NodeOf(bare, u"StopButton")), 1);
    EXPECT_EQ(SGS_NavigationUser::GetStaticPickCount(), 2u);
    EXPECT_EQ(HideKind(bare), 1);
}

TEST_F(VideoControlsWorld, TheVolumeOptionAndPicksInTheScene)
{
    SGS_VideoControls* panel = StartPanel();
    SGS_VideoControls* other = StartPanel(u"1");
    ASSERT_TRUE(panel && other);
    auto* volume = Find<USI_Node_Slider>(panel, u"VolumeSlider");
    // The way from the option to the slider: 0.7 is shown as 70, without a notification from the
    // slider.
    m_Options->Options_SetVolume(SGS_VideoControls::kVolumeChannel, 0.7f);
    EXPECT_EQ(volume->Value, 70);
    // The other channels pass through the same options, and the panel must let them go by.
    for (int32_t channel : {0, 1, 2})
    {
        m_Options->Options_SetVolume(channel, 0.1f);
        EXPECT_EQ(volume->Value, 70) << channel;
    }

    // A pick of the panel keeps it and clears the pick count; the end of a pick does nothing; a
    // pick of another member hides it.
    panel->Menu_Show(0, 0, 0.0f);
    // Neither 0 nor 2, so both a clearing and a setting would be seen.
    SGS_NavigationUser::GetStaticPickCount() = 5;
    m_Scene->MemberPicked.Event_Fire(panel, SGS_Member::STATE_TRANSITION(1), SGS_ScenePick::BUTTON_TYPE(0));
    EXPECT_EQ(SGS_NavigationUser::GetStaticPickCount(), 0u);
    EXPECT_EQ(HideKind(panel), 0);
    // Transition 3 is the end of a pick. It comes from the other panel on purpose: the beginning
    // of a pick there would hide this one.
    m_Scene->MemberPicked.Event_Fire(other, SGS_Member::STATE_TRANSITION(3), SGS_ScenePick::BUTTON_TYPE(0));
    EXPECT_EQ(HideKind(panel), 0);
    // Another button type than before, and the panel hides all the same.
    m_Scene->MemberPicked.Event_Fire(other, SGS_Member::STATE_TRANSITION(1), SGS_ScenePick::BUTTON_TYPE(2));
    EXPECT_EQ(HideKind(panel), 1);
    EXPECT_FLOAT_EQ(HideDuration(panel), 0.2f);
    // Unlike a press on one of the panel's buttons, hiding because of a pick elsewhere leaves the
    // count alone.
    EXPECT_EQ(SGS_NavigationUser::GetStaticPickCount(), 0u);

    // The shared counter: a non-zero flag clears it, 0 sets 2.
    SGS_SetNavigationPickCount(nullptr, 7);
    EXPECT_EQ(SGS_NavigationUser::GetStaticPickCount(), 0u);
    SGS_SetNavigationPickCount(m_Scene, 0);
    EXPECT_EQ(SGS_NavigationUser::GetStaticPickCount(), 2u);
}

TEST_F(VideoControlsWorld, OperationsOfTheEmbed)
{
    SGS_VideoControls* panel = StartPanel();
    ASSERT_NE(panel, nullptr);
    // The place in this list is the control's number, by which the embed names it. The order is
    // therefore part of the interface.
    const char* const names[] = {"SyncButton",   "PrevButton",       "NextButton",
                                 "PlayButton",   "PauseButton",      "StopButton",
                                 "VolumeSlider", "FullscreenButton", "ProgressSlider"};
    for (int32_t number = 0; number < 9; ++number)
    {
        SCOPED_TRACE(number);
        EXPECT_EQ(Narrow(SGS_VideoControls::VideoControls_GetControlName(number)), names[number]);
        auto* control = Find<USI_Node_Control>(panel, W(names[number]).StringMemory_GetText());
        ASSERT_NE(control, nullptr);
        panel->VideoControls_EnableControl(number, 0);
        EXPECT_FALSE(control->IsEnabled());
        // 3 and not 1: a flag that is not 0 enables.
        panel->VideoControls_EnableControl(number, 3);
        EXPECT_TRUE(control->IsEnabled());
    }
    // Just past the end, just before the start and the lowest number there is. The name is empty
    // and the enabling call returns without doing anything.
    for (const int32_t number : {9, -1, std::numeric_limits<int32_t>::min()})
    {
        EXPECT_TRUE(SGS_VideoControls::VideoControls_GetControlName(number).StringMemory_IsEmpty());
        panel->VideoControls_EnableControl(number, 0);
    }

    // The duration moves the end value and the knob's place.
    auto* progress = Find<USI_Node_Slider>(panel, u"ProgressSlider");
    progress->SetValue(30);
    const float before = progress->GetRelativeValue();
    panel->VideoControls_SetDuration(600);
    EXPECT_EQ(progress->EndValue, 600);
    // The value stays at 30 while the end moves to 600, so the knob belongs at 30 / 600 = 0.05. A
    // duration that changed just the end value would leave the knob at its old place.
    EXPECT_NEAR(progress->GetRelativeValue(), 0.05f, 1e-6f);
    EXPECT_NE(progress->GetRelativeValue(), before);

    // The play state switches the child and starts its animation once.
    auto* pauseSwitch = Find<USI_Node_Switch>(panel, u"PauseSwitch");
    auto* second = USI_Node_Animation::DynamicCast(pauseSwitch->GetChild(1));
    ASSERT_NE(second, nullptr);
    panel->VideoControls_SetPlayState(1);
    EXPECT_EQ(pauseSwitch->ActiveChild, 1);
    EXPECT_NE(second->CurrentSequence, nullptr);
    // Cleared by hand as a marker: if the same state started the animation again, the sequence
    // would no longer be null after the second call.
    second->CurrentSequence = nullptr;
    panel->VideoControls_SetPlayState(1);
    EXPECT_EQ(second->CurrentSequence, nullptr);
    panel->VideoControls_SetPlayState(0);
    EXPECT_EQ(pauseSwitch->ActiveChild, 0);

    // The time text.
    const struct
    {
        int32_t seconds;
        const char* text;
        int32_t value;
    } times[] = {{0, "0:00", 0},
                 {59, "0:59", 59},
                 {61, "1:01", 61},
                 {3599, "59:59", 3599},
                 {3600, "1:00:00", 3600},
                 {3725, "1:02:05", 3725},
                 {90000, "25:00:00", 90000},
                 {std::numeric_limits<int32_t>::max(), "596523:14:07", std::numeric_limits<int32_t>::max()},
                 {-5, "0:00", 0},
                 {std::numeric_limits<int32_t>::min(), "0:00", 0}};
    for (const auto& t : times)
    {
        SCOPED_TRACE(t.seconds);
        panel->VideoControls_SetPosition(t.seconds);
        EXPECT_EQ(TextOf(panel), t.text);
        EXPECT_EQ(progress->Value, t.value);
        // The slider's text must also have reached the node that displays it.
        auto* shown = USI_Node_Text::DynamicCast(progress->FindNodeByName(MOS_StringTemp(u"Text")));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(Narrow(shown->Text), t.text);
    }
    // Hostile durations.
    for (const int32_t seconds :
         {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), 0})
    {
        // The duration is stored as given, even when negative or 0. The progress still has a value
        // from the loop above, so its place is worked out for a range that is empty or reversed.
        panel->VideoControls_SetDuration(seconds);
        EXPECT_EQ(progress->EndValue, seconds);
    }
}

// The video embed reaches the panel through the scene layer's interface: the same operations,
// events, show state and placement.
TEST_F(VideoControlsWorld, ThePanelAnswersTheEmbedsInterface)
{
    SGS_VideoControls* panel = StartPanel();
    ASSERT_NE(panel, nullptr);
    SGS_SceneVideoControls* seam = SGS_SceneVideoControls::SceneVideoControls_Of(panel);
    // Compared after a cast to the interface, because that part of the object need not begin at
    // the panel's own address.
    ASSERT_EQ(seam, static_cast<SGS_SceneVideoControls*>(panel));
    // A node that does not offer the interface gives null, which is how a caller tells the two
    // apart.
    EXPECT_EQ(SGS_SceneVideoControls::SceneVideoControls_Of(m_Scene), nullptr);
    EXPECT_EQ(seam->SceneVideoControls_GetMember(), panel);
    EXPECT_EQ(seam->SceneVideoControls_GetShowState(), panel->Member_GetShowHide()->ShowHide_GetState());
    EXPECT_NE(seam->SceneVideoControls_GetShowState(), int32_t(INT_ShowHide::SHOWN));
    seam->Menu_Show(1, 0, 0.2f);
    const INT_ShowHide* fade = panel->Member_GetShowHide();
    // The show may be running already or still be waiting behind the first hide, so either place
    // counts.
    EXPECT_TRUE(fade->ShowHide_GetPending().kind == 0 || fade->ShowHide_GetActive().kind == 0);
    seam->VideoControls_SetPosition(3);
    EXPECT_EQ(TextOf(panel), "0:03");
    seam->VideoControls_SetDuration(125);
    EXPECT_EQ(Find<USI_Node_Slider>(panel, u"ProgressSlider")->EndValue, 125);
    m_Recorder.Watch(panel);
    // Fired through the interface, heard by a recorder connected to the panel's own members: both
    // sides must hand out the same event objects, not copies.
    seam->SceneVideoControls_GetStop().Event_Fire();
    seam->SceneVideoControls_GetSeek().Event_Fire(42);
    seam->SceneVideoControls_GetPlayPause().Event_Fire(SGS_SceneVideoControls::PPS_PAUSE);
    EXPECT_EQ(m_Recorder.Take(), (std::vector<std::string>{"stop", "seek 42", "playpause 1"}));
}

TEST_F(VideoControlsWorld, APanelWithoutItsNodesDoesNothing)
{
    // Made but not started, so there is no window and no control to find. The calls below must
    // return quietly.
    auto* panel = m_Scene->CreateMember<SGS_VideoControls>(MOS_StringTemp(u"0"), nullptr, 1);
    ASSERT_NE(panel, nullptr);
    // Not started: no window.
    panel->VideoControls_EnableControl(3, 0);
    panel->VideoControls_SetDuration(10);
    panel->VideoControls_SetPosition(10);
    panel->VideoControls_SetPlayState(1);
    // A change of the option must not trouble a panel that has no slider either.
    m_Options->Options_SetVolume(SGS_VideoControls::kVolumeChannel, 0.5f);
    // None of the calls has made a window on its own; that is left to the start.
    EXPECT_EQ(panel->Menu_GetWindow(), nullptr);
}
} // namespace video_controls_test
