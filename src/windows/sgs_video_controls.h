// The control panel of a video screen: play and pause, stop, a progress slider with the time text
// that seeks, a volume slider bound to the video volume option, and previous, next, synchronise
// and full-screen buttons that the panel only reports. The video embed drives it through its
// operations and receives its events; the panel hides after a press and when another member is
// picked. Main thread only.
#pragma once

#include "runtime/int_show_hide.h"
#include "scene/embeds/emb_video.h"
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

class SGS_VideoControls : public SGS_Menu, public SGS_SceneVideoControls
{
    RTTI_DECLARE_CLASS(SGS_VideoControls)

public:
    // What a press of the play button asks for (PPS_PLAY, PPS_PAUSE); -1 when its switch shows no
    // valid child.
    using PLAY_PAUSE_STATE = SGS_SceneVideoControls::PLAY_PAUSE_STATE;
    // The video volume's row of the "volume" option.
    static constexpr int32_t kVolumeChannel = 3;

    SGS_VideoControls();
    ~SGS_VideoControls() override;

    // Once, after the embed made the panel: starts the window hidden, with the volume slider at
    // the option's value and the buttons without behaviour disabled.
    void VideoControls_Start(SGS_Visual* visual) override;
    // Enables (non-zero) or disables the control of the number; other numbers select none.
    void VideoControls_EnableControl(int32_t number, int32_t enable) override;
    void VideoControls_SetDuration(int32_t seconds) override;
    // The progress slider's value and its time text ("m:ss" or "h:mm:ss"; negative gives "0:00").
    void VideoControls_SetPosition(int32_t seconds) override;
    // The child of "PauseSwitch" shown: 1 while the video plays, else 0.
    void VideoControls_SetPlayState(int32_t index) override;

    // The window's show and placement for the embed.
    int32_t Menu_Show(int32_t bringToFront, int32_t takeInputFocus, float duration) override
    {
        return SGS_Menu::Menu_Show(bringToFront, takeInputFocus, duration);
    }
    void Menu_SetPosition(const MAT_Vector2& pixelPoint, int32_t pointIsViewportRelative, float duration,
                          const MAT_Vector2& spare) override
    {
        SGS_Menu::Menu_SetPosition(pixelPoint, pointIsViewportRelative, duration, spare);
    }
    SGS_Member* SceneVideoControls_GetMember() override { return this; }
    int32_t SceneVideoControls_GetShowState() override { return Member_GetShowHide()->ShowHide_GetState(); }
    EVS_EventT<>& SceneVideoControls_GetStop() override { return Stop; }
    EVS_EventT<int32_t>& SceneVideoControls_GetSeek() override { return Seek; }
    EVS_EventT<PLAY_PAUSE_STATE>& SceneVideoControls_GetPlayPause() override { return PlayPause; }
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
