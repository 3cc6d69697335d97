/*
 * Opens a notification balloon, fits it to its text and picture, and turns clicks and the
 * picture's loading result into balloon events. Notification_Start takes the distances of the
 * untouched design into m_Design, and Notification_Layout computes the positions from these and
 * the current icon and text sizes, so it can run again at any time. It does so when the picture
 * arrives, and only then is BalloonStarted fired. A picture that fails to load ends in
 * BalloonClosed instead. Nodes are looked up by name at each use, so no node pointer is kept
 * between calls.
 */
#include "windows/notifications/sgs_notification.h"

#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "asset/sga_file.h"
#include "base/mos_file_name.h"
#include "picture/font/pig_font.h"
#include "picture/font/pig_text_output.h"
#include "protocol/anw_marshaler_base.h"
#include "render/material/dob_screen.h"
#include "ui/usi_device.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"

#include <algorithm>
#include <cmath>
#include <vector>

RTTI_DEFINE_CLASS(SGS_Notification, "SGS_Notification", SGS_Menu)

namespace
{
constexpr const char* kNotificationAssetMethod = "SGS_Notification::OnAssetEventImplementation";

// The class is checked before the cast, so a node of another kind under the expected name is
// treated like a missing one and the callers simply skip it.
template <class T> T* NotificationFind(USI_Node* root, const char16_t* name)
{
    if (!root) return nullptr;
    USI_Node* node = root->FindNodeByName(MOS_StringTemp(name));
    return RTTI_IsKindOf(node, T::GetStaticClass()) ? static_cast<T*>(node) : nullptr;
}

// Truncated to a whole number, saturating; NaN counts as 0.
int32_t NotificationWhole(float value)
{
    // NaN is the one value unequal to itself. It has to go first, because clamping would let it
    // through and converting it to an integer is undefined. The limits below are the floats next
    // to the 32-bit ends, so the conversion cannot overflow; 12.9 gives 12 and -12.9 gives -12.
    if (!(value == value)) return 0;
    return int32_t(std::clamp(std::trunc(value), -2147483520.0f, 2147483520.0f));
}

// Rounded up to a whole number, then up to the next even one.
float NotificationEvenCeil(float value)
{
    if (!(value == value)) return 0.0f;
    // Sizes are made even because nodes are placed by their centres, and half of an even size is a
    // whole pixel. 100.2 goes to 101 and then 102, while 100 stays 100. The work is done in
    // double, where adding 1 to a large whole number is still exact.
    const double whole = std::ceil(std::clamp(double(value), -2147483520.0, 2147483520.0));
    return float(std::fmod(whole, 2.0) != 0.0 ? whole + 1.0 : whole);
}

MAT_Vector2 NotificationExtent(USI_Node* node)
{
    MAT_Vector2 offset{0.0f, 0.0f}, size{0.0f, 0.0f};
    node->GetExtent(offset, size);
    return size;
}

// The tallest text box the main canvas can show, in layout units.
float NotificationTallestText()
{
    const DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
    PIG_Rectangle area{0, 0, screen->Screen_GetSize().x, screen->Screen_GetSize().y};
    // The whole screen is only the fallback for a screen without a main canvas. The height is then
    // rounded down to an even number, 1081 to 1080, to suit the even text heights.
    if (const DOB_Canvas* canvas = screen->Screen_GetMainCanvas()) area = canvas->Canvas_GetRect(1);
    const float height = float(area.bottom - area.top);
    return std::max(height - std::fmod(height, 2.0f), 0.0f);
}

// The node's text laid out wrapped at the width in the node's font; false without the font.
bool NotificationLayText(USI_Node_Text* text, float width, PIG_Bitmap16& scratch, PIG_TextOutput& output)
{
    PIG_Font* font = PIG_FontManager::FontManager_GetInstance()->GetFont(text->FontName, 1);
    if (!font) return false;
    const int32_t wrap = std::max(NotificationWhole(width), 1);
    // One row of pixels is enough, since the text is only laid out here and not drawn. The output
    // keeps pointers to the bitmap and the font, so the caller owns both objects and must keep the
    // bitmap alive while it reads the output.
    scratch.Reconstruct(wrap, 1);
    output.m_Target = &scratch;
    output.m_Clip = PIG_Rectangle{0, 0, wrap, 1};
    output.m_Font = font;
    output.m_Wrap = 1;
    output.TextOutput_SetText(text->Text);
    // The line breaks come from the layout; the height counts them.
    output.TextOutput_Layout();
    return true;
}

// The height the text needs wrapped at the width in the node's font.
float NotificationNeededHeight(USI_Node_Text* text, float width)
{
    PIG_Bitmap16 scratch;
    PIG_TextOutput output;
    // Without the font the height is 0, and the layout then treats the text as one shorter than
    // the icon.
    if (!NotificationLayText(text, width, scratch, output)) return 0.0f;
    return float(output.TextOutput_GetHeight());
}

// Cuts the node's text to the lines that fit the height at the width, the last one ending in "...";
// a text that fits stays as it is.
void NotificationCutText(USI_Node_Text* text, float width, float height)
{
    PIG_Bitmap16 scratch;
    PIG_TextOutput output;
    if (!NotificationLayText(text, width, scratch, output)) return;
    const int32_t lineHeight = output.m_Font->GetHeight();
    if (lineHeight <= 0) return;
    // Only whole lines count: a height of 50 with lines of 16 gives 3. At least one line is kept
    // even when the height is smaller than a line.
    const int32_t lines = std::max(NotificationWhole(height) / lineHeight, 1);
    const std::vector<int32_t>& breaks = output.TextOutput_GetLineBreaks();
    // A text of n lines has n - 1 breaks. With room for 3 lines, 2 breaks mean the text fits and
    // is left alone, while 3 breaks mean a fourth line exists and the cut is needed.
    if (int32_t(breaks.size()) < lines) return;
    const MOS_StringTemp ellipsis(u"...");
    const int32_t clip = output.m_Clip.right - output.m_Clip.left;
    const char16_t* units = output.TextOutput_GetText().StringMemory_GetText();
    // The last kept line lies between two breaks: for 3 lines from breaks[1] to breaks[2], for a
    // single line from 0 to breaks[0].
    const int32_t start = lines >= 2 ? breaks[size_t(lines) - 2] : 0;
    int32_t end = std::min(breaks[size_t(lines) - 1], output.TextOutput_GetText().StringMemory_GetLength());
    // The last line keeps what fits beside the ellipsis, without a line feed or a half surrogate pair.
    while (end > start &&
           (units[end - 1] == u'\n' || (units[end - 1] >= 0xD800 && units[end - 1] <= 0xDBFF) ||
            output.TextOutput_MeasureText(MOS_StringTemp(units + start, end - start)) +
                    output.TextOutput_MeasureText(ellipsis) >
                clip))
        --end;
    // Everything before the end is kept, so the earlier lines do not change. If nothing of the
    // last line fits beside the dots, they stand there alone.
    SGS_Notification::Text cut(MOS_StringTemp(units, end));
    cut.StringMemory_Append(SGS_Notification::Text(u"..."));
    text->Text = cut;
}
} // namespace

SGS_Notification::SGS_Notification()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_Notification::~SGS_Notification()
{
    // The icon points at the balloon's picture: it lets go first.
    if (USI_Node_Bitmap* icon = NotificationFind<USI_Node_Bitmap>(Menu_GetWindow(), u"Icon"))
        if (icon->SourceBitmap == &m_IconPicture) icon->SourceBitmap = nullptr;
    iconAssetHandler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int32_t SGS_Notification::Menu_GetDensityScale(float& scale)
{
    scale = USI_Device::ScaleByScreenDpi(1.0f);
    return 1;
}

// The order matters. Measuring needs the open window and must come before the layout, which
// overwrites the very sizes and positions that are measured. The first layout uses the icon as
// designed, since the picture arrives later through the asset event.
void SGS_Notification::Notification_Start(const Text& text, const Text& caption, const MOS_FileName& picture)
{
    m_StartText = text;
    m_StartCaption = caption;
    Menu_Start(PIG_Point{0, 0}, 0, 0, 0);
    Notification_MeasureLayout();
    Notification_SetIcon(picture);
    Notification_SetText(text, caption);
    Notification_Layout();
    ConnectButtons();
}

// Node positions are centres, so half the size is taken off or added to get the edges. Distances
// to the right and bottom are kept as differences from the background's size and so stay right
// when it changes. The steps run from the most needed node to the least; a missing one leaves the
// remaining distances at 0.
void SGS_Notification::Notification_MeasureLayout()
{
    USI_Node_Window* window = Menu_GetWindow();
    auto* background = NotificationFind<USI_Node_ScalableBitmap>(window, u"NotiBackground");
    if (!background) return;
    const float w = background->Size.x, h = background->Size.y;
    auto* icon = NotificationFind<USI_Node_Bitmap>(window, u"Icon");
    if (!icon) return;
    const MAT_Vector2 iconSize = NotificationExtent(icon);
    const float iw = iconSize.x, ih = iconSize.y;
    m_Design.iconLeft = NotificationWhole(icon->m_Position.x - iw / 2);
    m_Design.iconTop = NotificationWhole(icon->m_Position.y - ih / 2);
    auto* text = NotificationFind<USI_Node_Text>(window, u"Text");
    if (!text) return;
    const float tw = text->TextAreaSize.x, th = text->TextAreaSize.y;
    // The left edge is kept without the icon's width so that a picture of another width can shift
    // it. With the text centred at 170, 200 wide, beside a 48 wide icon, the edge is 70 and 22 is
    // kept; a 64 wide picture then puts the text at 86.
    m_Design.textLeftLessIcon = NotificationWhole(text->m_Position.x - iw - tw / 2);
    m_Design.textTop = NotificationWhole(text->m_Position.y - th / 2);
    m_Design.textRight = NotificationWhole(text->m_Position.x + tw / 2);
    m_Design.marginX = NotificationWhole(w - tw - iw);
    m_Design.marginY = NotificationWhole(h - th);
    auto* close = NotificationFind<USI_Node_Button>(window, u"CloseButton");
    if (!close) return;
    m_Design.closeRight = NotificationWhole(w - close->m_Position.x);
    m_Design.closeY = NotificationWhole(close->m_Position.y);
    auto* report = NotificationFind<USI_Node>(window, u"ReportButtonSwitch");
    if (!report) return;
    m_Design.reportRight = NotificationWhole(w - report->m_Position.x);
    m_Design.reportBottom = NotificationWhole(h - report->m_Position.y);
    auto* area = NotificationFind<USI_Node>(window, u"NotiButtonCA");
    if (!area) return;
    m_Design.clickAreaDx = NotificationWhole(w - area->m_Scale.x);
    m_Design.clickAreaDy = NotificationWhole(h - area->m_Scale.y);
}

void SGS_Notification::Notification_SetIcon(const MOS_FileName& picture)
{
    // The handler leaves the previous picture's asset first, so that a late event of it cannot
    // reach the new request.
    iconAssetHandler.Handler_DisconnectAll();
    MOS_FileName name(picture);
    const Text full = name.FileName_GetFullName();
    const std::u16string_view text(full.StringMemory_GetText(),
                                   size_t(std::max(full.StringMemory_GetLength(), 0)));
    SGA_AssetController* assets = SGA_GetAssetServices().assetController;
    SGA_Asset* asset = nullptr;
    if (name.FileName_IsURL())
    {
        m_RequestedName = full;
        m_RequestedFlags = 0;
        if (assets) asset = assets->AssetController_RequestFile(MOS_StringTemp(full), 0, 1);
    }
    else
    {
        if (text.substr(0, 2) == u"//")
        {
            m_RequestedName = Text(u"http:");
            m_RequestedName.StringMemory_Append(full);
            m_RequestedFlags = 0;
        }
        else
        {
            m_RequestedName = Text(kPictureFolder);
            m_RequestedName.StringMemory_Append(name.FileName_GetName());
            m_RequestedName.StringMemory_Append(Text(u".tga"));
            m_RequestedFlags = SGA_Asset::REQUEST_LOCAL_FILE;
        }
        if (assets)
            asset = assets->AssetController_RequestAssetByClassName(
                MOS_StringTemp(u"SGA_File"), MOS_StringTemp(m_RequestedName), m_RequestedFlags, 1);
    }
    // The reference is set before the handler is connected, because the handler compares the
    // sender with it. Without an asset nothing is connected, so the picture brings neither
    // BalloonStarted nor BalloonClosed.
    iconAsset.Reference_Assign(asset);
    if (asset)
        EVS_Connect(asset->AssetEvent, asset, this, iconAssetHandler,
                    &SGS_Notification::OnAssetEventImplementation);
}

void SGS_Notification::Notification_SetText(const Text& text, const Text& caption)
{
    USI_Node_Window* window = Menu_GetWindow();
    auto* node = NotificationFind<USI_Node_Text>(window, u"Text");
    if (!node) return;
    Text shown(text);
    // Unquoting works on a copy, so the caller's text stays as given. The caption is shown without
    // this step.
    ANW_UnquoteString(shown);
    node->Text = shown;
    node->ReleaseResources();
    node->CreateResources(1);
    // An empty caption leaves the button with the one it already has.
    if (caption.StringMemory_GetLength() <= 0) return;
    if (auto* button = NotificationFind<USI_Node_Button>(window, u"NotiButton"))
    {
        button->Text = caption;
        button->ReleaseResources();
        button->CreateResources(1);
    }
}

void SGS_Notification::Notification_Layout()
{
    USI_Node_Window* window = Menu_GetWindow();
    auto* background = NotificationFind<USI_Node_ScalableBitmap>(window, u"NotiBackground");
    auto* text = NotificationFind<USI_Node_Text>(window, u"Text");
    auto* icon = NotificationFind<USI_Node_Bitmap>(window, u"Icon");
    if (!background || !text || !icon) return;
    const MAT_Vector2 iconSize = NotificationExtent(icon);
    const float iw = iconSize.x, ih = iconSize.y;
    const float iconLeft = float(m_Design.iconLeft), iconTop = float(m_Design.iconTop);
    icon->m_Position = MAT_Vector3{iconLeft + iw / 2, iconTop + ih / 2, 0.0f};

    const float textLeft = float(m_Design.textLeftLessIcon) + iw;
    // The right edge of the text is fixed, so a wider picture narrows the text and the balloon
    // keeps its designed width, apart from rounding. With a right edge of 270 and a left edge of
    // 86 the text is 184 wide.
    const float tw = NotificationEvenCeil(float(m_Design.textRight) - textLeft);
    // Someone else's long text is cut to what the main canvas can show below the margins: the
    // balloon stays on the canvas, and the text's bitmap within the size a bitmap may have.
    float tallest = std::max(NotificationTallestText() - float(m_Design.marginY), 0.0f);
    tallest -= std::fmod(tallest, 2.0f);
    float th = NotificationEvenCeil(NotificationNeededHeight(text, tw));
    if (th > tallest)
    {
        NotificationCutText(text, tw, tallest);
        // The shortened text is measured again, since it may need less than the limit. The minimum
        // still matters for the one line that the cut always keeps, which can be taller than the
        // limit.
        th = std::min(NotificationEvenCeil(NotificationNeededHeight(text, tw)), tallest);
    }
    text->TextAreaSize = MAT_Vector2{tw, th};
    text->ReleaseResources();
    text->CreateResources(1);
    // A text lower than the picture is centred on it, and the picture sets the height with the
    // same margin above and below: a top of 10 and a height of 48 give 68. Otherwise the text sets
    // it: a margin of 30 and a text of 64 give 94.
    const bool besideIcon = th < ih;
    text->m_Position = MAT_Vector3{textLeft + tw / 2,
                                   besideIcon ? iconTop + ih / 2 : float(m_Design.textTop) + th / 2, 0.0f};

    const float width = float(m_Design.marginX) + tw + iw;
    const float height = besideIcon ? 2 * iconTop + ih : float(m_Design.marginY) + th;
    const float w = NotificationEvenCeil(width), h = NotificationEvenCeil(height);
    background->SetSize(w, h);
    // A scalable bitmap is drawn centred on its position; the balloon's other nodes are placed from
    // its top-left corner.
    background->m_Position = MAT_Vector3{w / 2, h / 2, 0.0f};

    USI_Node* noti = NotificationFind<USI_Node>(window, u"Noti");
    if (!noti) return;
    // The balloon is centred on the origin: at 300 by 94, "Noti" goes to (-150, -47). From here on
    // a missing node ends the layout and leaves the later ones where they were.
    noti->m_Position = MAT_Vector3{-w / 2, -h / 2, 0.0f};
    USI_Node* area = NotificationFind<USI_Node>(window, u"NotiButtonCA");
    if (!area) return;
    area->m_Scale =
        MAT_Vector3{width - float(m_Design.clickAreaDx), height - float(m_Design.clickAreaDy), 0.0f};
    USI_Node* close = NotificationFind<USI_Node>(window, u"CloseButton");
    if (!close) return;
    close->m_Position = MAT_Vector3{w - float(m_Design.closeRight), float(m_Design.closeY), 0.0f};
    USI_Node* report = NotificationFind<USI_Node>(window, u"ReportButtonSwitch");
    if (!report) return;
    report->m_Position = MAT_Vector3{w - float(m_Design.reportRight), h - float(m_Design.reportBottom), 0.0f};
}

void SGS_Notification::Notification_SetReportButton(bool show)
{
    Menu_SetSwitchIndex(MOS_StringTemp(u"ReportButtonSwitch"), show ? 1 : 0);
}

// The size is the one the last layout set, so it can change once more when the picture arrives;
// BalloonStarted marks that point.
PIG_Point SGS_Notification::Notification_GetSize()
{
    auto* background = NotificationFind<USI_Node_ScalableBitmap>(Menu_GetWindow(), u"NotiBackground");
    if (!background) return PIG_Point{0, 0};
    return PIG_Point{NotificationWhole(background->Size.x), NotificationWhole(background->Size.y)};
}

void SGS_Notification::ConnectButtons()
{
    USI_Node_Window* window = Menu_GetWindow();
    if (auto* button = NotificationFind<USI_Node_Button>(window, u"NotiButton"))
    {
        EVS_Connect(button->ButtonClicked, button, this, notiButtonClickedHandler,
                    &SGS_Notification::OnNotiButtonClickedImplementation);
        EVS_Connect(button->ButtonClickedRight, button, this, notiButtonRightClickedHandler,
                    &SGS_Notification::OnNotiButtonRightClickedImplementation);
    }
    if (auto* button = NotificationFind<USI_Node_Button>(window, u"CloseButton"))
        EVS_Connect(button->ButtonClicked, button, this, closeButtonClickedHandler,
                    &SGS_Notification::OnCloseButtonClickedImplementation);
    // The report button is connected whether or not its switch shows it, so
    // Notification_SetReportButton needs no further wiring.
    if (auto* button = NotificationFind<USI_Node_Button>(window, u"ReportButton"))
        EVS_Connect(button->ButtonClicked, button, this, reportButtonClickedHandler,
                    &SGS_Notification::OnReportButtonClickedImplementation);
}

void SGS_Notification::OnAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record)
{
    SGA_Asset* asset = iconAsset.Get();
    // An event sent by an asset other than the current one is ignored. A record without an event
    // object cannot be checked and is accepted.
    if (!asset || (record.m_Event && record.m_Event->Event_GetSender() != asset)) return;
    // The first accepted event decides the outcome, so the handler disconnects before anything
    // else. Cancelled and corrupted mean failure; with any other value the picture is asked for.
    iconAssetHandler.Handler_DisconnectAll();
    const SGA_Asset::ASSET_EVENT value = record.Arg<0>();
    if (value == SGA_Asset::ASSET_CANCELED || value == SGA_Asset::ASSET_CORRUPTED)
    {
        Text message(u"Error loading balloon image: ");
        message.StringMemory_Append(asset->m_RemoteFile.remoteName);
        GetStaticClass()->Class_Log(RTTI_Class::LOG_WARN, kNotificationAssetMethod, message);
        if (BalloonClosed.Event_IsFireable()) BalloonClosed.Event_Fire();
        return;
    }
    SGA_File* file =
        RTTI_IsKindOf(asset, SGA_File::GetStaticClass()) ? static_cast<SGA_File*>(asset) : nullptr;
    PIG_Bitmap32* picture = file ? file->File_GetScaledPicture(0, PIG_Point{48, 48}) : nullptr;
    // An asset that is no SGA_File, a missing picture and an empty one all end here, and listeners
    // get the same event as from the close button. Firing comes last, and no member is used after
    // it.
    if (!picture || picture->Bitmap_GetWidth() <= 0 || picture->Bitmap_GetHeight() <= 0)
    {
        GetStaticClass()->Class_Log(RTTI_Class::LOG_WARN, kNotificationAssetMethod,
                                    Text(u"No balloon image."));
        if (BalloonClosed.Event_IsFireable()) BalloonClosed.Event_Fire();
        return;
    }
    if (auto* icon = NotificationFind<USI_Node_Bitmap>(Menu_GetWindow(), u"Icon"))
    {
        // The node gets a pointer to the balloon's own copy, not to the asset's picture, which is
        // why the destructor has to clear it. The file name and the regions are reset so that they
        // no longer describe the earlier picture.
        m_IconPicture = *picture;
        icon->SourceBitmap = &m_IconPicture;
        icon->SourceRegions = nullptr;
        icon->SourceSize = m_IconPicture.Bitmap_GetSize();
        icon->SourceOrigin = PIG_Point::GetStaticUndefined();
        icon->FileName = MOS_FileName();
        icon->ReleaseResources();
        icon->CreateResources(1);
    }
    // The new picture may differ in size from the designed icon, so the layout runs again. It must
    // precede the event, so that a listener asking for the size gets the final one.
    Notification_Layout();
    if (BalloonStarted.Event_IsFireable()) BalloonStarted.Event_Fire();
}

void SGS_Notification::OnNotiButtonClickedImplementation(const EVS_RecordT<Text>& record)
{
    if (BalloonClicked.Event_IsFireable()) BalloonClicked.Event_Fire(record.Arg<0>());
}

void SGS_Notification::OnCloseButtonClickedImplementation(const EVS_RecordT<Text>&)
{
    if (BalloonClosed.Event_IsFireable()) BalloonClosed.Event_Fire();
}

// A right click anywhere on the balloon's button dismisses it, just as the close button does.
void SGS_Notification::OnNotiButtonRightClickedImplementation(const EVS_RecordT<Text>&)
{
    if (BalloonClosed.Event_IsFireable()) BalloonClosed.Event_Fire();
}

void SGS_Notification::OnReportButtonClickedImplementation(const EVS_RecordT<Text>&)
{
    if (BalloonReported.Event_IsFireable()) BalloonReported.Event_Fire();
}
