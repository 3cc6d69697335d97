// The automatic-screenshot applet (type 8): photographs the own avatar of its scene into a file once
// the avatar shows its latest outfit. It knows that by a marker: an animation request named by the
// applet's node number queued on the avatar's animation embed, whose start says that the requests
// before it were taken. Then it waits for the avatar to be drawn and asks the scene controller for
// the picture. One sequence at a time. Main thread only.
#pragma once

#include "applets/sgx_applet.h"
#include "presence/sgp_screen_shot_applet.h"
#include "scene/embeds/emb_animation.h"

#include <cstdint>

class SGS_User;

namespace EVS_Tag
{
struct ScreenShotEvent;
} // namespace EVS_Tag

class SGX_AutoScreenShot : public SGX_Applet, public SGP_ScreenShotApplet
{
    RTTI_DECLARE_CLASS(SGX_AutoScreenShot)

public:
    using Text = MOS_StringT<24, 1>;
    static constexpr int32_t kTypeAutoScreenShot = 8;
    // The screenshot request's flags.
    static constexpr uint32_t kShotFlags = 12;

    SGX_AutoScreenShot();
    ~SGX_AutoScreenShot() override;

    int32_t Applet_GetType() const override { return kTypeAutoScreenShot; }

    // Keeps the file and the zoom and starts a file picture. While no avatar is set, the own user's
    // avatar of the scene is taken first.
    int32_t AutoScreenShot_Request(const MOS_FileName& file, float zoom) override;
    // Drops a sequence under way, then starts one of the mode (below 3) on the avatar: 1 when the
    // marker was queued, 0 without avatar or when the embed refused the marker.
    int32_t AutoScreenShot_Start(int32_t mode);
    // "cam-autoscreenshot", the text of every screenshot request of the applet.
    static const Text& AutoScreenShot_GetRequestText();
    // The avatar photographed; null clears it.
    void AutoScreenShot_SetAvatar(SGS_User* avatar);
    SGS_User* AutoScreenShot_GetAvatar() const;
    int32_t AutoScreenShot_GetMode() const { return m_Mode; }
    // The marker animation's name: the node number in decimal.
    Text AutoScreenShot_GetMarkerName() const;

    RTTI_Node* ScreenShotApplet_GetNode() override { return this; }
    SGS_Scene* ScreenShotApplet_GetScene() override { return Applet_GetScene(); }
    EVS_EventT<int32_t, int32_t>& ScreenShotApplet_GetEvent() override { return ScreenShotEvent; }

    // A finished picture: (mode, 1).
    EVS_Event2<int32_t, int32_t, SGX_AutoScreenShot, EVS_Tag::ScreenShotEvent> ScreenShotEvent;

    void OnAnimationStarted(const EVS_RecordT<const EMB_Animation::Animation*, const EMB_Animation::Animation*>& record);
    void OnSceneCallsPerSimulation(const EVS_RecordT<>& record);
    void OnSceneScreenShot(const EVS_RecordT<int32_t, MOS_FileName, PIG_Bitmap<PIG_Color::BGRA_U8>*>& record);

private:
    void AutoScreenShot_Disconnect();

    RTTI_Reference<SGS_User> m_Avatar;
    int32_t m_Mode = 0;
    MOS_FileName m_PictureFile;
    float m_Zoom = 0.0f;
    EVS_HandlerTemplate<SGX_AutoScreenShot> m_AnimationHandler;
    EVS_HandlerTemplate<SGX_AutoScreenShot> m_StepHandler;
    EVS_HandlerTemplate<SGX_AutoScreenShot> m_ScreenShotHandler;
};
