// The control panel of a video screen: play and pause, stop, a progress slider with the time text
// that seeks, a volume slider bound to the video volume option, and previous, next, synchronise
// and full-screen buttons that the panel only reports. The video embed drives it through its
// operations and receives its events; the panel hides after a press and when another member is
// picked. Main thread only.
#pragma once

#include "windows/sgs_menu.h"

#include <cstdint>

namespace EVS_Tag
{
struct VideoSync;
struct VideoPrev;
struct VideoNext;
struct VideoStop;
struct VideoFullscreen;
struct VideoSeek;
struct VideoPlayPause;
} // namespace EVS_Tag
class SGS_Visual;

class SGS_VideoControls : public SGS_Menu
{
    RTTI_DECLARE_CLASS(SGS_VideoControls)

public:
    using Text = MOS_StringT<24, 1>;
    // What a press of the play button asks for; -1 when its switch shows no valid child.
    enum PLAY_PAUSE_STATE : int32_t
    {
        PPS_PLAY = 0,
        PPS_PAUSE = 1,
    };
    // The video volume's row of the "volume" option.
    static constexpr int32_t kVolumeChannel = 3;

    SGS_VideoControls();
    ~SGS_VideoControls() override;

    // Once, after the embed made the panel: starts the window hidden, with the volume slider at
    // the option's value and the buttons without behaviour disabled.
    void VideoControls_Start(SGS_Visual* visual);
    // Enables (non-zero) or disables the control of the number; other numbers select none.
    void VideoControls_EnableControl(int32_t number, int32_t enable);
    void VideoControls_SetDuration(int32_t seconds);
    // The progress slider's value and its time text ("m:ss" or "h:mm:ss"; negative gives "0:00").
    void VideoControls_SetPosition(int32_t seconds);
    // The child of "PauseSwitch" shown: 1 while the video plays, else 0.
    void VideoControls_SetPlayState(int32_t index);
    // The node name of control 0 to 8; empty for other numbers.
    static Text VideoControls_GetControlName(int32_t number);
    // The time text of a position in seconds.
    static Text VideoControls_FormatTime(int32_t seconds);

    SGS_Visual* VideoControls_GetVisual() const;

    // Always 1: every notification is passed on.
    int32_t ProcessNotificationEvent(USI_NotificationEvent& event) override;
    int32_t Member_IsDraggable() const override { return 0; }
    int32_t Menu_GetKeepVisibleWidth() override { return 100; }
    int32_t Menu_GetKeepVisibleHeight() override { return 100; }

    void OnMemberPickedImplementation(
        const EVS_RecordT<SGS_Member*, STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record);
    void OnSoundVolumeSetImplementation(const EVS_RecordT<int32_t, float>& record);

    EVS_Event0<SGS_VideoControls, EVS_Tag::VideoSync> Sync;
    EVS_Event0<SGS_VideoControls, EVS_Tag::VideoPrev> Prev;
    EVS_Event0<SGS_VideoControls, EVS_Tag::VideoNext> Next;
    EVS_Event0<SGS_VideoControls, EVS_Tag::VideoStop> Stop;
    EVS_Event1<int32_t, SGS_VideoControls, EVS_Tag::VideoFullscreen> Fullscreen;
    EVS_Event1<int32_t, SGS_VideoControls, EVS_Tag::VideoSeek> Seek;
    EVS_Event1<PLAY_PAUSE_STATE, SGS_VideoControls, EVS_Tag::VideoPlayPause> PlayPause;

private:
    USI_Node* VideoControls_FindNode(const MOS_StringTemp& name) const;

    EVS_HandlerTemplate<SGS_VideoControls> m_PickHandler;
    EVS_HandlerTemplate<SGS_VideoControls> m_VolumeHandler;
    RTTI_Reference<SGS_Visual> m_Visual;
};
