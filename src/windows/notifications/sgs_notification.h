// One notification balloon: a picture on the left, a wrapping text, the balloon's button with its
// caption, a close button and a report button shown for some notices. It loads its picture as an
// asset, fits its background to the text and reports started, clicked, closed and reported.
// Main thread.
#pragma once

#include "asset/sga_asset.h"
#include "picture/pig_bitmap.h"
#include "runtime/evs_event.h"
#include "windows/sgs_menu.h"

#include <cstdint>

class MOS_FileName;

namespace EVS_Tag
{
struct BalloonStarted;
struct BalloonClicked;
struct BalloonClosed;
struct BalloonReported;
} // namespace EVS_Tag

class SGS_Notification : public SGS_Menu
{
    RTTI_DECLARE_CLASS(SGS_Notification)

public:
    static constexpr int32_t kOrder = 30;
    // The folder of the pack's balloon pictures.
    static constexpr const char16_t* kPictureFolder = u"gui/default/systemeventballoon/";

    // The layout as designed, in whole pixels, measured before any text is set.
    struct Design
    {
        int32_t textLeftLessIcon = 0;
        int32_t textTop = 0;
        int32_t textRight = 0;
        int32_t marginX = 0;
        int32_t marginY = 0;
        int32_t iconLeft = 0;
        int32_t iconTop = 0;
        int32_t closeRight = 0;
        int32_t closeY = 0;
        int32_t reportRight = 0;
        int32_t reportBottom = 0;
        int32_t clickAreaDx = 0;
        int32_t clickAreaDy = 0;
    };

    SGS_Notification();
    ~SGS_Notification() override;

    int32_t Member_IsDraggable() const override { return 0; }

    int32_t Menu_HasNoWindow() override { return 0; }
    int32_t Menu_GetDensityScale(float& scale) override;
    int32_t Menu_ClosesWhenHidden() override { return 1; }
    int32_t Menu_GetKeepVisibleWidth() override { return 0; }
    int32_t Menu_GetKeepVisibleHeight() override { return 0; }
    int32_t Menu_GetLayer() override { return kOrder; }
    int32_t Menu_IsPopup() override { return 1; }

    // Starts the window, measures the design, asks for the picture, sets the texts, lays the
    // balloon out and connects the buttons.
    void Notification_Start(const Text& text, const Text& caption, const MOS_FileName& picture);
    void Notification_MeasureLayout();
    void Notification_SetIcon(const MOS_FileName& picture);
    void Notification_SetText(const Text& text, const Text& caption);
    void Notification_Layout();
    // Child 1 of "ReportButtonSwitch" with the flag, else child 0.
    void Notification_SetReportButton(bool show);
    // The background's size in whole pixels; (0, 0) without one.
    PIG_Point Notification_GetSize();

    void OnAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record);
    void OnNotiButtonClickedImplementation(const EVS_RecordT<Text>& record);
    void OnCloseButtonClickedImplementation(const EVS_RecordT<Text>& record);
    void OnNotiButtonRightClickedImplementation(const EVS_RecordT<Text>& record);
    void OnReportButtonClickedImplementation(const EVS_RecordT<Text>& record);

    const Design& Notification_GetDesign() const { return m_Design; }
    SGA_Asset* Notification_GetIconAsset() const { return iconAsset.Get(); }
    // What the last start was given.
    const Text& Notification_GetText() const { return m_StartText; }
    const Text& Notification_GetCaption() const { return m_StartCaption; }
    // The asset name the picture was asked for and its request flags; empty before a request.
    const Text& Notification_GetRequestedName() const { return m_RequestedName; }
    uint32_t Notification_GetRequestedFlags() const { return m_RequestedFlags; }

    EVS_Event0<SGS_Notification, EVS_Tag::BalloonStarted> BalloonStarted;
    EVS_Event1<Text, SGS_Notification, EVS_Tag::BalloonClicked> BalloonClicked;
    EVS_Event0<SGS_Notification, EVS_Tag::BalloonClosed> BalloonClosed;
    EVS_Event0<SGS_Notification, EVS_Tag::BalloonReported> BalloonReported;

    EVS_HandlerTemplate<SGS_Notification> notiButtonClickedHandler;
    EVS_HandlerTemplate<SGS_Notification> closeButtonClickedHandler;
    EVS_HandlerTemplate<SGS_Notification> notiButtonRightClickedHandler;
    EVS_HandlerTemplate<SGS_Notification> reportButtonClickedHandler;
    EVS_HandlerTemplate<SGS_Notification> iconAssetHandler;

protected:
    Design m_Design;
    RTTI_Reference<SGA_Asset> iconAsset;

private:
    void ConnectButtons();
    // The icon's picture: the balloon's own, for the window's life.
    PIG_Bitmap32 m_IconPicture;
    Text m_StartText;
    Text m_StartCaption;
    Text m_RequestedName;
    uint32_t m_RequestedFlags = 0;
};
