// The snapshot menu laid over the photographed applet: a frame in one of four formats, zoomed in
// steps, the create, clear, browse and information buttons and the two choices; it takes a
// screenshot of the frame, converts it on the picture modifier's worker thread into a JPEG (or a
// PNG keeping transparency) of bounded size, shows a preview in the frame and uploads the picture
// to the target chosen in the upload window. Main thread only; the conversions report back on it.
#pragma once

#include "base/mos_file_name.h"
#include "base/mos_string.h"
#include "picture/pig_bitmap.h"
#include "platform/mos_executor.h"
#include "scene/ady_channel.h"
#include "windows/sgs_menu.h"

#include <cstdint>

class PIG_PictureSequence;
class SGS_ImageUpload;
class SGS_Scene;

// The MD5 digest of a whole file, read from wherever the file system finds it; 0 when the file
// cannot be read.
int32_t SGS_ComputeFileDigest(const MOS_FileName& file, uint8_t digest[16]);

// The option "snapshotformat" (0 to 3); 0 when missing or not an integer.
int32_t SGS_GetSnapshotFormat();

class SGS_SnapShot : public SGS_Menu
{
    RTTI_DECLARE_CLASS(SGS_SnapShot)

public:
    static constexpr int32_t kFormatCount = 4;
    static constexpr int32_t kWholeView = 3;
    // Screenshot flags: the picture with the scene's windows, delete the file after the event, and
    // a bit the scene controller ignores.
    enum : uint32_t
    {
        SHOT_BASE = 12,
        SHOT_WINDOWS = 2,
        SHOT_DELETE = 256,
        SHOT_IGNORED = 1024,
    };

    SGS_SnapShot();
    ~SGS_SnapShot() override;

    // ---- called by the snapshot applet ----
    void SnapShot_Start();
    void SnapShot_SetScene(SGS_Scene* scene);
    // 1: rooms and private chats (the menu choice); 0: the background choice.
    void SnapShot_SetChoiceMode(int32_t chatMode);
    // Shows the menu over the scene; 1 when shown.
    virtual int32_t SnapShot_Open(int32_t bringToFront, int32_t argument);
    // A target that replaces the last one when it is not empty.
    void SnapShot_SetUploadTarget(const Text& target);
    int32_t SnapShot_Hide(float seconds, float delay);
    void SnapShot_LoadPicture(const MOS_FileName& file);

    // ---- the frame ----
    void SnapShot_Reset();
    void SnapShot_SelectFormat(int32_t format);
    void SnapShot_SetZoom(float zoom, float seconds);
    void SnapShot_SetFrameSize(const PIG_Point& size, float seconds);
    void SnapShot_SetCreateButtonState(int32_t state);
    void SnapShot_EnableClearButton(int32_t on);
    void SnapShot_ShowBitmap(const PIG_Bitmap32* bitmap);
    void SnapShot_SetMenuChoice(int32_t state);
    void SnapShot_SetBackgroundChoice(int32_t state);
    void SnapShot_PlaceControls();

    // ---- capture and upload ----
    void SnapShot_RequestPicture(const MOS_FileName& file);
    // The screenshot's flag word: with the scene's windows or not, the file kept or deleted.
    static uint32_t SnapShot_GetShotFlags(int32_t windows, int32_t keepFile);
    void SnapShot_OpenUpload();
    void SnapShot_CloseUpload();
    int32_t SnapShot_IsOwnRoomWithoutImage();
    void SnapShot_OnSceneScreenShot(const EVS_RecordT<int32_t, MOS_FileName, PIG_Bitmap<PIG_Color::BGRA_U8>*>& record);
    void SnapShot_OnPictureConverted(
        const EVS_RecordT<const MOS_Executable::EXECUTABLE_RESULT, const PIG_PictureSequence*>& record);
    void SnapShot_OnPreviewReady(
        const EVS_RecordT<const MOS_Executable::EXECUTABLE_RESULT, const PIG_PictureSequence*>& record);
    void SnapShot_OnUploadSelected(const EVS_RecordT<Text>& record);
    void SnapShot_OnUploadToWallSelected(const EVS_RecordT<Text>& record);
    void SnapShot_OnUploadCancelled(const EVS_RecordT<>& record);

    // ---- window slots ----
    int32_t ProcessNotificationEvent(USI_NotificationEvent& event) override;
    void Menu_Update(float time, float tickLength) override;
    int32_t Menu_Hide(float duration, float delay) override;
    void Menu_SetPosition(const MAT_Vector2& pixelPoint, int32_t pointIsViewportRelative, float duration,
                          const MAT_Vector2& spare) override;
    int32_t Menu_GetDensityScale(float& scale) override;
    int32_t Menu_GetLayer() override { return 27; }
    int32_t Member_IsMarked() const override { return 0; }

    // ---- state ----
    SGS_Scene* SnapShot_GetScene() const;
    SGS_ImageUpload* SnapShot_GetUploadWindow() const;
    const Text& SnapShot_GetUploadTarget() const { return m_LastUploadTarget; }
    const MOS_FileName& SnapShot_GetSnapshotFile() const { return m_SnapshotFile; }
    const uint8_t* SnapShot_GetDigest() const { return m_Digest; }
    PIG_Point SnapShot_GetBaseFrameSize(int32_t format) const;
    float SnapShot_GetZoom(int32_t format) const;
    // The current frame size (the channels' values, truncated): the size of the picture taken.
    PIG_Point SnapShot_GetFrameSize() const;
    // The frame as the window shows it: the frame size scaled down, where the window would not fit
    // the screen otherwise, by the factor below (1 where it fits). A picture taken of a smaller
    // frame is enlarged to what the full frame would have given.
    PIG_Point SnapShot_GetShownFrameSize() const;
    float SnapShot_GetFrameScale() const { return m_FrameScale; }
    // The largest factor up to 1 at which a frame of this size, its border, the controls below it
    // and the rest of the window fit the screen's layout area.
    float SnapShot_GetFitScale(float width, float height);
    const MAT_Vector2& SnapShot_GetLaidOutSize() const { return m_LaidOutSize; }
    int32_t SnapShot_IsWholeView() const { return m_WholeView; }
    int32_t SnapShot_IsPictureShown() const { return m_PictureShown; }
    int32_t SnapShot_GetRoomId() const { return m_RoomId; }
    int32_t SnapShot_IsOwnRoom() const { return m_OwnRoom; }
    // Started once; opened and not hidden since; the last picture handed in; the last fade-out.
    int32_t SnapShot_IsStarted() const { return m_Started; }
    int32_t SnapShot_IsShown() const { return m_Shown; }
    int32_t SnapShot_GetChatMode() const { return m_ChatMode; }
    const MOS_FileName& SnapShot_GetPicture() const { return m_Picture; }
    float SnapShot_GetHideSeconds() const { return m_HideSeconds; }

private:
    enum : int32_t
    {
        H_UPLOAD_SELECTED,
        H_UPLOAD_TO_WALL,
        H_UPLOAD_CANCELLED,
        H_SCREEN_SHOT,
        H_CONVERTED,
        H_PREVIEW,
        HANDLER_COUNT,
    };
    void SnapShot_RaiseBackground(int32_t choiceIndex);
    int32_t SnapShot_IsOwnAvatarView() const;
    void SnapShot_SetLoading(int32_t on);
    void SnapShot_SetChannels(int32_t width, int32_t height, float seconds);
    void SnapShot_Upload(int32_t type, int32_t id, bool wall, const Text& text);
    // Sizes the frame's nodes for the channels' size and the screen, and keeps the window inside it.
    void SnapShot_LayOutFrame(float width, float height);
    // Moves the window, over the duration, by what brings all of it inside the screen's layout area.
    void SnapShot_KeepInside(float duration);
    // Converts the picture; a capture of a frame shown smaller is enlarged by the factors first.
    void SnapShot_ConvertPicture(const MOS_FileName& file, MAT_Vector2 enlarge);
    void SnapShot_DropSequences();

    EVS_HandlerTemplate<SGS_SnapShot> m_Handlers[HANDLER_COUNT];
    ADY_Channel m_Width;
    ADY_Channel m_Height;
    MAT_Vector2 m_LaidOutSize{0.0f, 0.0f};
    // The screen's layout area the frame was last fitted into, the factor it got, the frame's size
    // as shown, and for the capture under way the factors from the shown frame to the full one.
    PIG_Rectangle m_FittedArea{0, 0, 0, 0};
    float m_FrameScale = 1.0f;
    MAT_Vector2 m_ShownSize{0.0f, 0.0f};
    MAT_Vector2 m_ShotEnlarge{1.0f, 1.0f};
    PIG_Point m_FrameSizes[kFormatCount]{};
    int32_t m_FrameSizeCount = kFormatCount;
    float m_Zooms[kFormatCount]{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t m_ZoomCount = kFormatCount;
    int32_t m_WholeView = 0;
    int32_t m_PictureShown = 0;
    RTTI_Reference<SGS_Scene> m_Scene;
    RTTI_Reference<SGS_ImageUpload> m_UploadWindow;
    Text m_LastUploadTarget;
    MOS_FileName m_SnapshotFile;
    uint8_t m_Digest[16]{};
    int32_t m_RoomId = 0;
    int32_t m_OwnRoom = 0;
    // The sequences handed to the shared modifier, compared by identity only: their end events
    // are told apart from those of the modifier's other jobs.
    const PIG_PictureSequence* m_Conversion = nullptr;
    const PIG_PictureSequence* m_Preview = nullptr;
    // The preview's picture, drawn by "SnapshotBitmap".
    PIG_Bitmap32 m_PreviewBitmap;
    int32_t m_Started = 0;
    int32_t m_Shown = 0;
    int32_t m_ChatMode = 0;
    float m_HideSeconds = -1.0f;
    MOS_FileName m_Picture;
};
