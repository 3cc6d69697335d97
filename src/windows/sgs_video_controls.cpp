#include "windows/sgs_video_controls.h"

#include "presence/sgd_options.h"
#include "presence/sgp_presence_services.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/navigation/sgs_navigation_user.h"
#include "scene/sgs_scene.h"
#include "ui/usi_node_slider.h"
#include "ui/usi_node_switch.h"

RTTI_DEFINE_CLASS(SGS_VideoControls, "SGS_VideoControls", SGS_Menu)

namespace
{
bool VideoControlsIs(const MOS_StringT<24, 1>& text, const char16_t* literal)
{
    return MOS_StringTemp(text).StringTemp_IsEqual(MOS_StringTemp(literal));
}
} // namespace

SGS_VideoControls::SGS_VideoControls()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_VideoControls::~SGS_VideoControls()
{
    m_PickHandler.Handler_DisconnectAll();
    m_VolumeHandler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGS_Visual* SGS_VideoControls::VideoControls_GetVisual() const
{
    return m_Visual.Get();
}

USI_Node* SGS_VideoControls::VideoControls_FindNode(const MOS_StringTemp& name) const
{
    USI_Node_Window* window = Menu_GetWindow();
    return window && name.m_Length > 0 ? window->FindNodeByName(name) : nullptr;
}

SGS_VideoControls::Text SGS_VideoControls::VideoControls_GetControlName(int32_t number)
{
    static const char16_t* const kNames[] = {u"SyncButton",   u"PrevButton",       u"NextButton",
                                             u"PlayButton",   u"PauseButton",      u"StopButton",
                                             u"VolumeSlider", u"FullscreenButton", u"ProgressSlider"};
    if (number < 0 || number >= int32_t(std::size(kNames))) return Text();
    return Text(kNames[number]);
}

SGS_VideoControls::Text SGS_VideoControls::VideoControls_FormatTime(int32_t seconds)
{
    if (seconds < 0) seconds = 0;
    const int32_t hours = seconds >= 3600 ? seconds / 3600 : 0;
    const int32_t rest = seconds - hours * 3600;
    const int32_t minutes = rest >= 60 ? rest / 60 : 0;
    const int32_t secs = rest - 60 * minutes;
    Text text;
    if (hours > 0)
        text.StringT_Format("%d:%02d:%02d", int(hours), int(minutes), int(secs));
    else
        text.StringT_Format("%d:%02d", int(minutes), int(secs));
    return text;
}

void SGS_VideoControls::VideoControls_Start(SGS_Visual* visual)
{
    m_Visual.Reference_Assign(RTTI_IsKindOf(visual, SGS_Visual::GetStaticClass()) ? visual : nullptr);
    Menu_Start(PIG_Point{0, 0}, 0, 0, 0);
    SGD_Options* options = SGP_PresenceHost::PresenceHost_Options();
    if (USI_Node_Slider* volume = USI_Node_Slider::DynamicCast(VideoControls_FindNode(u"VolumeSlider"));
        volume && options)
        volume->SetRelativeValue(options->Options_GetVolume(kVolumeChannel));
    for (const char16_t* name : {u"SyncButton", u"PrevButton", u"NextButton", u"FullscreenButton"})
        if (USI_Node_Control* control = USI_Node_Control::DynamicCast(VideoControls_FindNode(name)))
            control->Disable();
    if (SGS_Scene* scene = Member_GetScene())
        EVS_Connect(scene->MemberPicked, scene, this, m_PickHandler,
                    &SGS_VideoControls::OnMemberPickedImplementation);
    if (options)
        EVS_Connect(options->SoundVolumeSet, options, this, m_VolumeHandler,
                    &SGS_VideoControls::OnSoundVolumeSetImplementation);
    Menu_Hide(0.0f, 0.0f);
}

int32_t SGS_VideoControls::ProcessNotificationEvent(USI_NotificationEvent& event)
{
    USI_Node_Button* button = USI_Node_Button::DynamicCast(event.source);
    if (button && VideoControlsIs(event.name, u"ButtonReleased"))
    {
        const Text& action = button->Action;
        bool pressed = true;
        if (VideoControlsIs(action, u"play"))
        {
            USI_Node_Switch* state =
                USI_Node_Switch::DynamicCast(button->FindNodeByName(MOS_StringTemp(u"PauseSwitch")));
            if (!state) return 1;
            const int32_t index = state->ActiveChild;
            const bool valid = index >= 0 && index < state->GetNumOfChildren();
            PlayPause.Event_Fire(static_cast<PLAY_PAUSE_STATE>(valid ? index : -1));
        }
        else if (VideoControlsIs(action, u"stop"))
            Stop.Event_Fire();
        else if (VideoControlsIs(action, u"fullscreen"))
            Fullscreen.Event_Fire(1);
        else if (VideoControlsIs(action, u"prev"))
            Prev.Event_Fire();
        else if (VideoControlsIs(action, u"next"))
            Next.Event_Fire();
        else
            pressed = false;
        if (pressed)
        {
            SGS_SetNavigationPickCount(Member_GetScene(), 0);
            Menu_Hide(0.2f, 0.0f);
        }
    }
    USI_Node_Slider* slider = USI_Node_Slider::DynamicCast(event.source);
    if (slider && VideoControlsIs(event.name, u"SliderValueChanged"))
    {
        if (VideoControlsIs(slider->m_Name, u"VolumeSlider"))
        {
            if (SGD_Options* options = SGP_PresenceHost::PresenceHost_Options())
                options->Options_SetVolume(kVolumeChannel, slider->GetRelativeValue());
        }
        else if (VideoControlsIs(slider->m_Name, u"ProgressSlider"))
            Seek.Event_Fire(slider->Value);
    }
    return 1;
}

void SGS_VideoControls::OnMemberPickedImplementation(
    const EVS_RecordT<SGS_Member*, STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record)
{
    if (record.Arg<1>() == STATE_TRANSITION(3)) return;
    if (record.Arg<0>() == this)
        SGS_SetNavigationPickCount(Member_GetScene(), 1);
    else
        Menu_Hide(0.2f, 0.0f);
}

void SGS_VideoControls::OnSoundVolumeSetImplementation(const EVS_RecordT<int32_t, float>& record)
{
    if (record.Arg<0>() != kVolumeChannel) return;
    if (USI_Node_Slider* volume = USI_Node_Slider::DynamicCast(VideoControls_FindNode(u"VolumeSlider")))
        volume->SetRelativeValue(record.Arg<1>());
}

void SGS_VideoControls::VideoControls_EnableControl(int32_t number, int32_t enable)
{
    const Text name = VideoControls_GetControlName(number);
    USI_Node_Control* control = USI_Node_Control::DynamicCast(VideoControls_FindNode(MOS_StringTemp(name)));
    if (!control) return;
    if (enable)
        control->Enable();
    else
        control->Disable();
}

void SGS_VideoControls::VideoControls_SetDuration(int32_t seconds)
{
    USI_Node_Slider* progress = USI_Node_Slider::DynamicCast(VideoControls_FindNode(u"ProgressSlider"));
    if (!progress) return;
    progress->EndValue = seconds;
    progress->UpdateValueAnimations();
}

void SGS_VideoControls::VideoControls_SetPosition(int32_t seconds)
{
    USI_Node_Slider* progress = USI_Node_Slider::DynamicCast(VideoControls_FindNode(u"ProgressSlider"));
    if (!progress) return;
    // The position comes from the web page: a negative one counts as the start.
    progress->SetValue(seconds < 0 ? 0 : seconds);
    progress->Text = VideoControls_FormatTime(seconds);
    progress->CreateResources(0);
}

void SGS_VideoControls::VideoControls_SetPlayState(int32_t index)
{
    USI_Node* play = VideoControls_FindNode(u"PlayButton");
    USI_Node_Control* button = USI_Node_Control::DynamicCast(play);
    USI_Node_Switch* state =
        button ? USI_Node_Switch::DynamicCast(button->FindNodeByName(MOS_StringTemp(u"PauseSwitch")))
               : nullptr;
    if (!state || state->ActiveChild == index) return;
    state->SetActiveChild(index);
}
