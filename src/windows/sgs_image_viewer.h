// The picture viewer of a chat: shows the chat's shared pictures one at a time at up to 320 x 240,
// steps to the previous and next picture of the same chat, enables "Next" when a newer picture
// arrives, asks its owner to save the shown picture, and closes on "Close" or a right click.
// Main thread only.
#pragma once

#include "asset/sga_asset.h"
#include "picture/pig_bitmap.h"
#include "windows/sgs_menu.h"

#include <cstdint>

namespace EVS_Tag
{
struct SaveFile;
} // namespace EVS_Tag
class SGA_Asset;
class SGC_Chat;
class SGC_ChatMessage;

class SGS_ImageViewer : public SGS_Menu
{
    RTTI_DECLARE_CLASS(SGS_ImageViewer)

public:
    using Text = MOS_StringT<24, 1>;
    // The largest picture shown, in pixels.
    static constexpr PIG_Point kPictureSize{320, 240};

    SGS_ImageViewer();
    ~SGS_ImageViewer() override;

    // Binds the chat and, for a picture message, starts and shows the window on it. A viewer that
    // is already started switches to the new chat and message instead.
    void ImageViewer_Start(SGC_Chat* chat, SGC_ChatMessage* message);
    // Makes a picture message of the chat current and loads its picture; with none, loads the
    // current picture again. Messages of other chats and messages that are no picture change
    // nothing.
    void ImageViewer_ShowMessage(SGC_ChatMessage* message);
    // The nearest picture before (direction < 0) or after (> 0) the message (none: the current
    // one); direction 0 gives the message itself when it is a picture.
    SGC_ChatMessage* ImageViewer_FindImage(int32_t direction, SGC_ChatMessage* from);
    // A shared file whose name has an allowed picture format.
    static bool ImageViewer_IsViewable(SGC_ChatMessage* message);
    void ImageViewer_UpdateButtons();
    // Raises SaveFile with the picture's local file, its file name and its sender's name.
    void ImageViewer_Save();

    // The picture shown, a copy of the asset's.
    const PIG_Bitmap32& ImageViewer_GetPicture() const { return m_Picture; }
    SGA_Asset* ImageViewer_GetAsset() const { return m_Asset.Get(); }

    int32_t ProcessNotificationEvent(USI_NotificationEvent& event) override;
    int32_t Member_IsMarked() const override { return 0; }
    int32_t Member_GetCursor(const MAT_Vector2&) override;
    int32_t Menu_ClosesWhenHidden() override { return 1; }
    int32_t Menu_GetKeepVisibleWidth() override { return 100; }
    int32_t Menu_GetKeepVisibleHeight() override { return 100; }

    void OnAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record);
    void OnFileAppendedImplementation(const EVS_RecordT<uint64_t>& record);
    void
    OnMemberSelectedImplementation(const EVS_RecordT<STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record);

    // Local file, file name, sender name.
    EVS_Event3<Text, Text, Text, SGS_ImageViewer, EVS_Tag::SaveFile> SaveFile;

    RTTI_Reference<SGC_Chat> m_Chat;
    RTTI_Reference<SGC_ChatMessage> m_Message;

private:
    void ImageViewer_ShowAsset(SGA_Asset* asset);

    EVS_HandlerTemplate<SGS_ImageViewer> m_AssetHandler;
    EVS_HandlerTemplate<SGS_ImageViewer> m_ChatHandler;
    EVS_HandlerTemplate<SGS_ImageViewer> m_SelectionHandler;
    RTTI_Reference<SGA_Asset> m_Asset;
    PIG_Bitmap32 m_Picture;
    int32_t m_WindowStarted = 0;
};
