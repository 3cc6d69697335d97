// A video item ("video" section of the meta): a click opens a small control window near the
// pointer; play switches the video on, the room's music stops and an off-screen page of the web
// application plays the video, whose pictures become the item's texture. The page reports its
// state and times, the window sends play, pause, seek and volume back. The control window and the
// page live above the scene layer and fill the two interfaces below. Main thread only.
#pragma once

#include "base/con_array.h"
#include "base/mat_vector.h"
#include "base/mos_string.h"
#include "picture/pig_bitmap.h"
#include "runtime/evs_event.h"
#include "scene/embeds/emb_embed.h"

#include <cstdint>
#include <memory>

class DRE_Texture;
class SGS_Member;

namespace EVS_Tag
{
struct WebViewBitmapUpdated;
struct WebViewIsNowLoading;
struct WebViewCallbackWebToClient;
} // namespace EVS_Tag

// The video's control window as the embed needs it.
class SGS_SceneVideoControls
{
public:
    // What a press of the play button asks for.
    enum PLAY_PAUSE_STATE : int32_t
    {
        PPS_PLAY = 0,
        PPS_PAUSE = 1,
    };
    // The controls' numbers.
    enum : int32_t
    {
        CONTROL_SYNC = 0,
        CONTROL_FULLSCREEN = 7,
        CONTROL_PROGRESS = 8,
    };

    virtual ~SGS_SceneVideoControls() = default;
    // Once, after the window was made under the visual.
    virtual void VideoControls_Start(SGS_Visual* visual) = 0;
    // The child of the play switch shown: 1 while the video plays, else 0.
    virtual void VideoControls_SetPlayState(int32_t index) = 0;
    virtual void VideoControls_EnableControl(int32_t number, int32_t enable) = 0;
    virtual void VideoControls_SetDuration(int32_t seconds) = 0;
    virtual void VideoControls_SetPosition(int32_t seconds) = 0;
    virtual int32_t Menu_Show(int32_t bringToFront, int32_t takeInputFocus, float duration) = 0;
    virtual void Menu_SetPosition(const MAT_Vector2& pixelPoint, int32_t pointIsViewportRelative,
                                  float duration, const MAT_Vector2& spare) = 0;
    // The window as a scene member (its deletion) and its member show state (INT_ShowHide).
    virtual SGS_Member* SceneVideoControls_GetMember() = 0;
    virtual int32_t SceneVideoControls_GetShowState() = 0;
    // Its events Stop, Seek (seconds) and PlayPause.
    virtual EVS_EventT<>& SceneVideoControls_GetStop() = 0;
    virtual EVS_EventT<int32_t>& SceneVideoControls_GetSeek() = 0;
    virtual EVS_EventT<PLAY_PAUSE_STATE>& SceneVideoControls_GetPlayPause() = 0;

    // The member as video controls; null when it is none.
    static SGS_SceneVideoControls* SceneVideoControls_Of(RTTI_Node* member);
};

// An off-screen web page: it draws into a picture of its view size and talks with the page's
// script. Its events fire on the main thread.
class SGS_SceneWebView : public RTTI_Node
{
public:
    using Text = MOS_StringT<24, 1>;
    using Picture = PIG_Bitmap32;
    using Rectangles = CON_Array1D<PIG_Rectangle>;

    ~SGS_SceneWebView() override = default;
    // Makes the page's window at the size; 1 when made.
    virtual int32_t CreateView(PIG_Point size, int32_t flag) = 0;
    virtual void LoadUrl(const Text& address) = 0;
    virtual void ResizeWebView(int32_t width, int32_t height) = 0;
    virtual PIG_Point GetViewSize() const = 0;
    // Runs the page's bridge function for the message with the argument text.
    virtual void CallClientToWeb(const Text& name, const Text& argument) = 0;
    // Fires BitmapUpdated once when the picture changed since the last delivery, or when forced.
    virtual void DeliverBitmap(int32_t force) = 0;
    virtual void Shutdown() = 0;

    // The page's picture and its changed rectangles.
    EVS_Event2<const Picture*, const Rectangles*, SGS_SceneWebView, EVS_Tag::WebViewBitmapUpdated>
        BitmapUpdated;
    // 1 while loading, 0 when loading ended.
    EVS_Event1<int32_t, SGS_SceneWebView, EVS_Tag::WebViewIsNowLoading> IsNowLoading;
    // A call of the page: its command and data text.
    EVS_Event2<const Text*, const Text*, SGS_SceneWebView, EVS_Tag::WebViewCallbackWebToClient>
        CallbackWebToClient;
};

class EMB_Video : public EMB_Embed
{
    RTTI_DECLARE_CLASS(EMB_Video)

public:
    using Controls = SGS_SceneVideoControls;
    enum : int32_t
    {
        PLAY_PLAYING = 0,
        PLAY_PAUSED = 1,
        PLAY_COMPLETED = 2,
        PLAY_NONE = 3,
    };
    // Flags of the video's texture.
    static constexpr uint32_t kTextureFlags = 0x701;

    EMB_Video();
    ~EMB_Video() override;
    static const Text& GetStaticSectionName();

    // The configuration state: 1 when both sizes are valid.
    int32_t Embed_Start() override;
    int32_t Embed_IsValid() override { return m_Configured; }
    int32_t Embed_HasAction() override { return m_Address.StringMemory_IsEmpty() ? 0 : 1; }
    // Shows the control window at the pointer; 1 when shown.
    int32_t Embed_Activate() override;

    // The new on flag.
    int32_t Video_Toggle();
    void Video_Stop();
    void Video_OpenWebView();
    void Video_GetControls();
    void Video_UpdateControls();
    void Video_SendVolume();
    void Video_RestoreTexture();
    // Row i of the picture gets the first pixels of page row n - 1 - i: the top-left of the page,
    // at most the view's size, turned upside down.
    static void Video_CopyPage(const SGS_SceneWebView::Picture& page, PIG_Bitmap32& picture, PIG_Point view);
    // The page's address for the item: empty without a web application host.
    Text Video_GetPageAddress() const;

    int32_t Video_IsOn() const { return m_On; }
    int32_t Video_GetPlayState() const { return m_PlayState; }
    PIG_Point Video_GetTextureSize() const { return {m_TextureWidth, m_TextureHeight}; }
    PIG_Point Video_GetViewSize() const { return {m_ViewWidth, m_ViewHeight}; }
    SGS_SceneWebView* Video_GetWebView() const { return m_WebView.get(); }
    Controls* Video_GetControlWindow() const;
    DRE_Texture* Video_GetTexture() const;
    const PIG_Bitmap32& Video_GetPicture() const { return m_Picture; }

    void OnCallbackWebToClientImplementation(const EVS_RecordT<const Text*, const Text*>& record);
    void OnPlayPauseImplementation(const EVS_RecordT<Controls::PLAY_PAUSE_STATE>& record);
    void OnSeekImplementation(const EVS_RecordT<int32_t>& record);
    void OnStopImplementation(const EVS_RecordT<>& record);
    void OnBitmapUpdatedImplementation(
        const EVS_RecordT<const SGS_SceneWebView::Picture*, const SGS_SceneWebView::Rectangles*>& record);
    void OnIsNowLoadingImplementation(const EVS_RecordT<int32_t>& record);
    void OnSoundVolumeSetImplementation(const EVS_RecordT<int32_t, float>& record);
    void OnSceneCallsPerSimulationImplementation(const EVS_RecordT<>& record);

    // The page's messages as the page sends them (command, data).
    void Video_HandlePageMessage(const Text& command, const Text& data);

private:
    // The "picture" of the visual description's "specialtexture"; empty when none.
    Text Video_GetTargetName() const;
    void Video_Send(const char16_t* name, const Text& argument);

    enum
    {
        H_VOLUME,
        H_SIMULATION,
        H_BITMAP,
        H_LOADING,
        H_CALLBACK,
        H_STOP,
        H_SEEK,
        H_PLAY_PAUSE,
        H_COUNT
    };
    EVS_HandlerTemplate<EMB_Video> m_Handlers[H_COUNT];
    int32_t m_Configured = 0;
    Text m_Address;
    int32_t m_TextureWidth = 0;
    int32_t m_TextureHeight = 0;
    int32_t m_ViewWidth = 0;
    int32_t m_ViewHeight = 0;
    int32_t m_On = 0;
    RTTI_Reference<DRE_Texture> m_Texture;
    std::unique_ptr<SGS_SceneWebView> m_WebView;
    RTTI_Reference<SGS_Member> m_Controls;
    int32_t m_PlayState = PLAY_NONE;
    PIG_Bitmap32 m_Picture;
};
