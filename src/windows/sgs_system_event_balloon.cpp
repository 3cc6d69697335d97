/*
 * Builds a notification balloon from text or from a picture asset, sizes its frame and passes
 * button clicks on as events. Text balloons are laid out at once, while picture balloons wait in
 * StartWithPicture until the asset reports back or is found already loaded. The type chosen at the
 * start decides sizes, switch pages and whether an icon may show, so icon, tooltip and tail are
 * set after starting. Closing is only announced here; hiding the window is left to whoever
 * listens.
 */
#include "windows/sgs_system_event_balloon.h"

#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "asset/sga_file.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "platform/os_global_events.h"
#include "ui/observers/aui_balloon.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"

#include <algorithm>
#include <cmath>
#include <memory>

RTTI_DEFINE_CLASS(SGS_SystemEventBalloon, "SGS_SystemEventBalloon", SGS_Menu)

namespace
{
// The order is significant: an entry's position plus 1 is its page in "IconSwitch", page 0 being
// no icon. Adding a name means raising kIconCount and adding the page at the same place. Matching
// is by prefix and the first hit wins, so a name that begins another must come after it.
constexpr const char16_t* kEventIconNames[SGS_SystemEventBalloon::kIconCount] = {
    u"blog-post",
    u"cash-add",
    u"chat-request",
    u"file-error",
    u"file-success",
    u"generic-error",
    u"generic-info",
    u"generic-link",
    u"generic-ok",
    u"invitation-accepted",
    u"invitation-received",
    u"invitation-rejected",
    u"object-get",
    u"object-give",
    u"profile-view",
    u"rchat-received",
    u"room-discuss",
    u"room-enter",
    u"room-full",
    u"room-hot",
    u"room-invite",
    u"room-leave",
    u"room-locked",
    u"room-modified",
    u"shop-buy",
    u"shop-sell",
    u"status-away",
    u"status-offline",
    u"status-online",
    u"upload-complete",
    u"now-playing",
    u"ugt-item",
    u"xp-earned",
};

// Only A to Z compare without case.
char16_t EventBalloonFold(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

// Gives null for a null root or a node of another class, which lets callers skip pieces that a
// layout does not have.
template <class T> T* EventBalloonFind(USI_Node* root, const char16_t* name)
{
    if (!root) return nullptr;
    USI_Node* node = root->FindNodeByName(MOS_StringTemp(name));
    return RTTI_IsKindOf(node, T::GetStaticClass()) ? static_cast<T*>(node) : nullptr;
}
} // namespace

SGS_SystemEventBalloon::SGS_SystemEventBalloon()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_SystemEventBalloon::~SGS_SystemEventBalloon()
{
    // "BalloonImage" points at the fitted picture: it lets go before the picture does.
    SystemEventBalloon_SetImage(nullptr);
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_SystemEventBalloon::Warn(const char* method, const MOS_StringTemp& text) const
{
    GetStaticClass()->Class_Log(RTTI_Class::LOG_WARN, method, text);
}

int32_t SGS_SystemEventBalloon::Member_GetCursor(const MAT_Vector2& point)
{
    USI_Node_Button* button = EventBalloonFind<USI_Node_Button>(Menu_GetWindow(), u"BalloonButton");
    // The picture reference is assigned by the image start, so a balloon started with text falls
    // through to the base class cursor.
    if (m_Picture.Get() && button && button->IsActive()) return 13;
    return SGS_Menu::Member_GetCursor(point);
}

int32_t SGS_SystemEventBalloon::SystemEventBalloon_GetIconType(const MOS_StringTemp& name)
{
    for (int32_t i = 0; i < kIconCount; ++i)
    {
        const MOS_StringTemp icon(kEventIconNames[i]);
        // A text shorter than the icon name cannot begin with it, and the check keeps the loop
        // below inside the text.
        if (name.m_Length < icon.m_Length) continue;
        bool match = true;
        for (int32_t k = 0; k < icon.m_Length && match; ++k)
            match = EventBalloonFold(name.m_Text[k]) == EventBalloonFold(icon.m_Text[k]);
        // For example "Room-Enter now" matches the entry at position 17 and returns 18.
        if (match) return i + 1;
    }
    return 0;
}

void SGS_SystemEventBalloon::SetPosition(const char16_t* name, const MAT_Vector3& position)
{
    if (USI_Node* node = EventBalloonFind<USI_Node>(Menu_GetWindow(), name)) node->m_Position = position;
}

void SGS_SystemEventBalloon::SetScale(const char16_t* name, const MAT_Vector3& scale)
{
    if (USI_Node* node = EventBalloonFind<USI_Node>(Menu_GetWindow(), name)) node->m_Scale = scale;
}

// Looks the buttons up in the current window, so it has to run after Menu_Start. Each connection
// has its own handler slot.
void SGS_SystemEventBalloon::ConnectButtons()
{
    USI_Node_Window* window = Menu_GetWindow();
    if (USI_Node_Button* button = EventBalloonFind<USI_Node_Button>(window, u"BalloonButton"))
    {
        EVS_Connect(button->ButtonClicked, button, this, m_Handlers[H_BALLOON_CLICKED],
                    &SGS_SystemEventBalloon::OnBalloonClickedImplementation);
        EVS_Connect(button->ButtonClickedRight, button, this, m_Handlers[H_BALLOON_CLICKED_RIGHT],
                    &SGS_SystemEventBalloon::OnBalloonClickedRightImplementation);
    }
    if (USI_Node_Button* button = EventBalloonFind<USI_Node_Button>(window, u"CloseButton"))
        EVS_Connect(button->ButtonClicked, button, this, m_Handlers[H_CLOSE_CLICKED],
                    &SGS_SystemEventBalloon::OnCloseClickedImplementation);
    if (USI_Node_Button* button = EventBalloonFind<USI_Node_Button>(window, u"ReportButton"))
        EVS_Connect(button->ButtonClicked, button, this, m_Handlers[H_REPORT_CLICKED],
                    &SGS_SystemEventBalloon::OnReportClickedImplementation);
}

// Types 0 and 1 get a frame that grows with the text, in a narrow and a wide form. Types 2 to 7
// use fixed artwork of 266 by 106, where only the switch pages and the text node differ.
void SGS_SystemEventBalloon::SystemEventBalloon_StartText(int32_t type, const Text& text)
{
    auto layout = std::make_unique<AUI_Balloon>(64, 256);
    m_Type = type;
    Menu_Start(PIG_Point{0, 0}, 0, 0, 0);
    // Clears whatever picture the layout's image node holds, so that a text balloon shows none.
    SystemEventBalloon_SetImage(nullptr);
    Text shown(text);
    // The text may carry a backslash followed by the letter n; each such pair becomes a real line
    // break before measuring.
    shown.Replace(MOS_StringTemp(u"\\n"), MOS_StringTemp(u"\n"), INT32_MAX);

    USI_Node_Window* window = Menu_GetWindow();
    const bool generic = type >= 2 && type <= 7;
    if (!generic)
    {
        int32_t offset = 0, areaWidth = 0;
        if (type == 0)
        {
            layout->Balloon_SetSize(210, 210, 12, 4);
            offset = 114;
            areaWidth = 252;
        }
        else if (type == 1)
        {
            layout->Balloon_SetSize(332, 332, 12, 4);
            offset = 175;
            areaWidth = 374;
        }
        else
        {
            Text message;
            message.StringT_Format("unhandled balloon type: %d", int(type));
            Warn("SGS_SystemEventBalloon::SystemEventBalloon_StartText", message);
        }
        layout->Balloon_SetText(window, shown);
        layout->SetTailPosition(0.9f, window);
        m_Width = int32_t(layout->Balloon_GetOuterSize().x);
        m_Height = int32_t(layout->Balloon_GetOuterSize().y);
        USI_Node_Text* node = EventBalloonFind<USI_Node_Text>(window, u"BalloonText");
        // Read after the layout object has set the text, because the button and icon positions
        // depend on the resulting height.
        const float h = node ? node->TextAreaSize.y : 0.0f;
        // With type 0 and a text height of 40, the click area is 252 by 58, the close button sits
        // at (114, -20), the icon at (-114, -18) and the report switch at (114, 20).
        SetScale(u"BalloonButtonCA", MAT_Vector3{float(areaWidth), h + 18.0f, 1.0f});
        SetPosition(u"CloseButton", MAT_Vector3{float(offset), -h / 2, 0.0f});
        SetPosition(u"IconSwitch", MAT_Vector3{float(-offset), 2.0f - h / 2, 0.0f});
        SetPosition(u"ReportButtonSwitch", MAT_Vector3{float(offset), h / 2, 0.0f});
    }
    else
    {
        m_Width = 266;
        m_Height = 106;
        // Types 2, 3 and 4 use backgrounds 0, 1 and 2, while 5, 6 and 7 share background 3.
        const int32_t background = type <= 4 ? type - 2 : 3;
        Menu_SetSwitchIndex(MOS_StringTemp(u"BackgroundSwitch"), background);
        Menu_SetSwitchIndex(MOS_StringTemp(u"TextSwitch"), type <= 4 ? 0 : 1);
        if (USI_Node_Text* node =
                EventBalloonFind<USI_Node_Text>(window, type <= 4 ? u"BalloonTextGeneric" : u"BalloonText"))
        {
            node->Text = shown;
            node->CenterVertically();
        }
    }
    // Buttons are connected before the started event, so a listener that shows the balloon gets
    // one that already reacts.
    ConnectButtons();
    // Types 5 to 7 start silently.
    if (type < 5 || type > 7)
        OS_GlobalEvents::GetInstance()->RequestSound.Event_Fire(Text(u"BalloonStarted"));
    BalloonStarted.Event_Fire();
}

// Raises no started event of its own; that comes from StartWithPicture, possibly before this call
// returns when the picture is already loaded. Listeners should therefore be connected before
// calling it.
void SGS_SystemEventBalloon::SystemEventBalloon_StartImage(int32_t type, const Text& pictureName)
{
    Menu_Start(PIG_Point{0, 0}, 0, 0, 0);
    m_Type = type;
    // The frame is shared with text balloons, so the text is emptied and its resources rebuilt to
    // keep it from showing under the picture.
    if (USI_Node_Text* node = EventBalloonFind<USI_Node_Text>(Menu_GetWindow(), u"BalloonText"))
    {
        node->Text = Text();
        node->ReleaseResources();
        node->CreateResources(1);
    }
    SystemEventBalloon_SetImage(nullptr);
    SGA_AssetController* assets = SGA_GetAssetServices().assetController;
    m_Picture.Reference_Assign(assets ? assets->AssetController_RequestFile(MOS_StringTemp(pictureName), 0, 0)
                                      : nullptr);
    SGA_Asset* picture = m_Picture.Get();
    // Connected before the state is tested below, so a load finishing later still arrives through
    // the event.
    if (picture)
        EVS_Connect(picture->AssetEvent, picture, this, m_Handlers[H_ASSET],
                    &SGS_SystemEventBalloon::OnAssetEventImplementation);
    ConnectButtons();
    // A picture that is loaded already raises no event again.
    if (picture && picture->m_State.m_Value == SGA_Asset::ASSET_STATE::loaded)
        StartWithPicture(SGA_Asset::ASSET_LOADED);
}

void SGS_SystemEventBalloon::OnAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record)
{
    StartWithPicture(record.Arg<0>());
}

// Runs once per picture and ends each path with exactly one event: started when the layout
// succeeded, closed when loading, decoding, fitting or the type failed. Warnings carry the event
// handler's name even when the image start called this directly.
void SGS_SystemEventBalloon::StartWithPicture(SGA_Asset::ASSET_EVENT value)
{
    static constexpr const char* kMethod = "SGS_SystemEventBalloon::OnAssetEventImplementation";
    auto layout = std::make_unique<AUI_Balloon>(64, 256);
    // Dropped first, so further events from the same asset cannot lay the balloon out again or
    // raise a second result.
    m_Handlers[H_ASSET].Handler_DisconnectAll();
    if (value == SGA_Asset::ASSET_CANCELED || value == SGA_Asset::ASSET_CORRUPTED)
    {
        Warn(kMethod, u"error loading balloon image");
        BalloonClosed.Event_Fire();
        return;
    }
    SGA_Asset* asset = m_Picture.Get();
    SGA_File* file =
        RTTI_IsKindOf(asset, SGA_File::GetStaticClass()) ? static_cast<SGA_File*>(asset) : nullptr;
    PIG_Bitmap32* picture = file ? file->File_GetPicture(0, PIG_Point{0, 0}) : nullptr;
    if (!picture || picture->Bitmap_GetWidth() <= 0 || picture->Bitmap_GetHeight() <= 0)
    {
        Warn(kMethod, u"no balloon image");
        BalloonClosed.Event_Fire();
        return;
    }
    // The box width limits the fitted picture and sets the frame width; the offsets are the same
    // as those of the text balloons of each type.
    int32_t box = 0, offset = 0;
    if (m_Type == 0)
    {
        box = 234;
        offset = 114;
    }
    else if (m_Type == 1)
    {
        box = 356;
        offset = 175;
    }
    else
    {
        Warn(kMethod, u"unhandled balloon type");
        BalloonClosed.Event_Fire();
        return;
    }
    // The balloon keeps the fitted picture: the node refers to it without a copy.
    SystemEventBalloon_SetImage(nullptr);
    if (!PIG_SaveBitmapFitted(*picture, MOS_FileName(), PIG_Point{box, 60}, &m_Fitted, 80) ||
        m_Fitted.Bitmap_GetWidth() <= 0 || m_Fitted.Bitmap_GetHeight() <= 0)
    {
        Warn(kMethod, u"no balloon image");
        BalloonClosed.Event_Fire();
        return;
    }
    USI_Node_Window* window = Menu_GetWindow();
    // A very flat picture still gets a frame 22 high, leaving room for the controls: a fitted
    // height of 10 gives 22, a height of 60 stays 60. The click area below follows the picture's
    // own size instead.
    layout->Resize(window, box, std::max(22, m_Fitted.Bitmap_GetHeight()));
    m_Width = int32_t(layout->Balloon_GetOuterSize().x);
    m_Height = int32_t(layout->Balloon_GetOuterSize().y);
    // Bound again only after fitting, since the node takes over the bitmap's size at this moment.
    SystemEventBalloon_SetImage(&m_Fitted);
    SetScale(u"BalloonButtonCA",
             MAT_Vector3{float(m_Fitted.Bitmap_GetWidth()), float(m_Fitted.Bitmap_GetHeight()), 0.0f});
    const float outer = layout->Balloon_GetOuterSize().y;
    // Placed from the frame's outer height rather than the picture's: an outer height of 80 puts
    // both controls at 16 - 40 = -24.
    SetPosition(u"CloseButton", MAT_Vector3{float(offset), 16.0f - outer / 2, 0.0f});
    SetPosition(u"IconSwitch", MAT_Vector3{float(-offset), 16.0f - outer / 2, 0.0f});
    BalloonStarted.Event_Fire();
}

void SGS_SystemEventBalloon::SystemEventBalloon_SetIcon(int32_t index)
{
    const MOS_StringTemp icon(u"IconSwitch");
    // These types have no event icon, so any index is ignored without a warning.
    if (m_Type >= 2 && m_Type <= 7)
    {
        Menu_SetSwitchIndex(icon, 0);
        return;
    }
    // The upper bound is inclusive because index 0 means no icon, which makes kIconCount the last
    // valid page. Results of SystemEventBalloon_GetIconType always fall in this range.
    if (index < 0 || index > kIconCount)
    {
        Menu_SetSwitchIndex(icon, 0);
        Warn("SGS_SystemEventBalloon::SystemEventBalloon_SetIcon", u"illegal icon type");
        return;
    }
    Menu_SetSwitchIndex(icon, index);
}

void SGS_SystemEventBalloon::SystemEventBalloon_SetToolTip(const Text& text)
{
    if (USI_Node_Button* button = EventBalloonFind<USI_Node_Button>(Menu_GetWindow(), u"BalloonButton"))
        button->ToolTipText = text;
}

void SGS_SystemEventBalloon::SystemEventBalloon_SetTail(bool tail)
{
    Menu_SetSwitchIndex(MOS_StringTemp(u"Tail"), tail ? 2 : 0);
}

// The node stores the pointer, so the bitmap must outlive the binding or be unbound with null
// first.
void SGS_SystemEventBalloon::SystemEventBalloon_SetImage(const PIG_Bitmap32* bitmap)
{
    USI_Node_Bitmap* node = EventBalloonFind<USI_Node_Bitmap>(Menu_GetWindow(), u"BalloonImage");
    if (!node) return;
    node->SourceBitmap = bitmap;
    node->SourceRegions = nullptr;
    node->SourceSize = bitmap ? bitmap->Bitmap_GetSize() : PIG_Point{0, 0};
    node->SourceOrigin = PIG_Point::GetStaticUndefined();
    node->FileName = MOS_FileName();
    // The resources are rebuilt so that the node picks up the new source, or drops the old one
    // when the bitmap is null.
    node->ReleaseResources();
    node->CreateResources(1);
}

void SGS_SystemEventBalloon::OnBalloonClickedImplementation(const EVS_RecordT<Text>& record)
{
    // The text comes from the button's own click event and is handed on unchanged.
    BalloonClicked.Event_Fire(record.Arg<0>());
}

void SGS_SystemEventBalloon::OnCloseClickedImplementation(const EVS_RecordT<Text>&)
{
    BalloonClosed.Event_Fire();
}

// A right click anywhere on the balloon button dismisses it, just like the close button.
void SGS_SystemEventBalloon::OnBalloonClickedRightImplementation(const EVS_RecordT<Text>&)
{
    BalloonClosed.Event_Fire();
}

void SGS_SystemEventBalloon::OnReportClickedImplementation(const EVS_RecordT<Text>&)
{
    BalloonReported.Event_Fire();
}
