// The notification balloon over a room: a text with one of 33 event icons, or a picture file
// fitted into the balloon, with the balloon button (its action), a close button and a report
// button. The frame around the content is laid out by a chat balloon working on this window. It
// reports through its events and deletes itself once hidden. Main thread.
#pragma once

#include "asset/sga_asset.h"
#include "picture/pig_bitmap.h"
#include "runtime/evs_event.h"
#include "windows/sgs_menu.h"

#include <cstdint>

namespace EVS_Tag
{
struct BalloonStarted;
struct BalloonClicked;
struct BalloonClosed;
struct BalloonReported;
} // namespace EVS_Tag

class SGS_SystemEventBalloon : public SGS_Menu
{
    RTTI_DECLARE_CLASS(SGS_SystemEventBalloon)

public:
    using Text = MOS_StringT<24, 1>;

    static constexpr int32_t kLayer = 30;
    static constexpr int32_t kIconCount = 33;

    SGS_SystemEventBalloon();
    ~SGS_SystemEventBalloon() override;

    // Never dragged.
    int32_t Member_IsDraggable() const override { return 0; }
    // The hand over the button of a picture balloon.
    int32_t Member_GetCursor(const MAT_Vector2& point) override;
    int32_t Menu_ClosesWhenHidden() override { return 1; }
    int32_t Menu_GetKeepVisibleWidth() override { return 0; }
    int32_t Menu_GetKeepVisibleHeight() override { return 0; }
    int32_t Menu_GetLayer() override { return kLayer; }

    // A text (types 0 and 1) or generic (2 to 7) balloon; started at once.
    void SystemEventBalloon_StartText(int32_t type, const Text& text);
    // A picture balloon (types 0 and 1); started or closed when the picture arrives.
    void SystemEventBalloon_StartImage(int32_t type, const Text& pictureName);
    void SystemEventBalloon_SetIcon(int32_t index);
    // The index of the first icon whose name the text begins with (A to Z without case); 0 for none.
    static int32_t SystemEventBalloon_GetIconType(const MOS_StringTemp& name);
    void SystemEventBalloon_SetToolTip(const Text& text);
    void SystemEventBalloon_SetTail(bool tail);
    // Binds the bitmap (kept by the caller) to "BalloonImage"; null unbinds it.
    void SystemEventBalloon_SetImage(const PIG_Bitmap32* bitmap);

    void OnAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record);
    void OnBalloonClickedImplementation(const EVS_RecordT<Text>& record);
    void OnCloseClickedImplementation(const EVS_RecordT<Text>& record);
    void OnBalloonClickedRightImplementation(const EVS_RecordT<Text>& record);
    void OnReportClickedImplementation(const EVS_RecordT<Text>& record);

    int32_t SystemEventBalloon_GetType() const { return m_Type; }
    SGA_Asset* SystemEventBalloon_GetPicture() const { return m_Picture.Get(); }
    const PIG_Bitmap32& SystemEventBalloon_GetFittedPicture() const { return m_Fitted; }

    EVS_Event0<SGS_SystemEventBalloon, EVS_Tag::BalloonStarted> BalloonStarted;
    EVS_Event1<Text, SGS_SystemEventBalloon, EVS_Tag::BalloonClicked> BalloonClicked;
    EVS_Event0<SGS_SystemEventBalloon, EVS_Tag::BalloonClosed> BalloonClosed;
    EVS_Event0<SGS_SystemEventBalloon, EVS_Tag::BalloonReported> BalloonReported;

    // The laid-out outer size in pixels; -1 until laid out.
    int32_t m_Width = -1;
    int32_t m_Height = -1;

protected:
    // The picture file of a picture balloon.
    RTTI_Reference<SGA_Asset> m_Picture;

private:
    enum : int32_t
    {
        H_BALLOON_CLICKED,
        H_CLOSE_CLICKED,
        H_BALLOON_CLICKED_RIGHT,
        H_REPORT_CLICKED,
        H_ASSET,
        H_UNUSED,
        H_COUNT,
    };

    void Warn(const char* method, const MOS_StringTemp& text) const;
    void ConnectButtons();
    void SetPosition(const char16_t* name, const MAT_Vector3& position);
    void SetScale(const char16_t* name, const MAT_Vector3& scale);
    // Lays the picture out once it is there.
    void StartWithPicture(SGA_Asset::ASSET_EVENT value);

    EVS_HandlerTemplate<SGS_SystemEventBalloon> m_Handlers[H_COUNT];
    int32_t m_Type = 8;
    RTTI_Reference<SGA_Asset> m_SecondAsset;
    // The fitted picture "BalloonImage" shows: the balloon's own, for the window's life.
    PIG_Bitmap32 m_Fitted;
};
