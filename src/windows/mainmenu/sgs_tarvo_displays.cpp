// The main menu's smaller displays: statistics, room history, chat-radar countdown, gallery
// buttons, layout anchors, the browser windows and the restart request.
#include "windows/mainmenu/sgs_tarvo.h"

#include "data/dab_factory.h"
#include "platform/os_global_events.h"
#include "presence/sgd_options.h"
#include "presence/sgd_user.h"
#include "presence/sgp_list_records.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_presence_services.h"
#include "render/material/dob_screen.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_web_pages.h"
#include "ui/observers/sgi_ui_services.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_state_animator.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"
#include "windows/notifications/sgs_room_popups.h"
#include "windows/notifications/tutorial/sgs_tutorial_app_state.h"
#include "windows/sgs_chat_scene.h"
#include "windows/sgs_message_box.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <utility>

namespace
{
using DisplayText = SGS_Tarvo::Text;

int32_t DisplayStripShown()
{
    const SGD_Options* options = SGP_PresenceHost::PresenceHost_Options();
    return options && options->Options_IsMiniGalleryShown() ? 1 : 0;
}

PIG_Point DisplayScreenSize()
{
    DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
    return screen ? screen->Screen_GetSize() : PIG_Point{0, 0};
}

DisplayText DisplayNumber(int64_t value)
{
    return DisplayText(std::to_string(value).c_str());
}

// The template with every "%0" replaced by the value; the value's own text is not searched again.
DisplayText DisplayFill(const DisplayText& pattern, const DisplayText& value)
{
    DisplayText out;
    const MOS_StringTemp view(pattern);
    for (int32_t i = 0; i < view.m_Length; ++i)
    {
        if (i + 1 < view.m_Length && view.m_Text[i] == u'%' && view.m_Text[i + 1] == u'0')
        {
            out += value;
            ++i;
            continue;
        }
        const char16_t unit[2] = {view.m_Text[i], 0};
        out += unit;
    }
    return out;
}
} // namespace

int64_t& SGS_Tarvo::GetStaticLastCountdownValue()
{
    static int64_t lastCountdownValue = INT64_MAX;
    return lastCountdownValue;
}

void SGS_Tarvo::Tarvo_GetRoomPopupsOffset(PIG_Point& out)
{
    const int32_t height = DisplayScreenSize().y;
    out = PIG_Point{0, height / 2 - (DisplayStripShown() ? 102 : 66)};
}

PIG_Rectangle SGS_Tarvo::Tarvo_GetRoomArea() const
{
    const PIG_Point size = DisplayScreenSize();
    // The tab row's buttons are centred 20 px below the top edge and end above 40 px; the strip's
    // row, 30 px tall with its arrows, is centred on its anchor, which keeps its distance from the
    // bottom edge.
    constexpr int32_t kTabRowBottom = 40, kStripHalfHeight = 15;
    const USI_Node* strip = Tarvo_Find(MOS_StringTemp(u"MiniGalleryPos"));
    const int32_t lift = strip ? int32_t(std::ceil(-strip->m_Position.y)) + kStripHalfHeight : 0;
    return PIG_Rectangle{0, kTabRowBottom, size.x, std::max(kTabRowBottom, size.y - lift)};
}

PIG_Rectangle SGS_Tarvo::GetStaticRoomArea()
{
    if (SGS_Tarvo* menu = SGI_Role<SGI_SessionApplets>().SessionApplets_GetTarvoMenu())
        return menu->Tarvo_GetRoomArea();
    DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
    const PIG_Point size = screen ? screen->Screen_GetSize() : PIG_Point{0, 0};
    return PIG_Rectangle{0, 0, size.x, size.y};
}

void SGS_Tarvo::Tarvo_UpdateUserStats()
{
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    const SGD_User* own = presence ? presence->Presence_GetUser() : nullptr;
    if (!own) return;
    const struct
    {
        const char16_t* button;
        int32_t value;
    } kStats[] = {
        {u"UserQXButton", own->m_CreditsQX},
        {u"UserQZButton", own->m_CreditsQZ},
        {u"UserXPLevelButton", own->m_Level},
        {u"UserXPButton", own->m_XPCount},
    };
    for (const auto& stat : kStats)
        if (USI_Node_Button* button = Tarvo_FindAs<USI_Node_Button>(MOS_StringTemp(stat.button)))
        {
            button->Text = DisplayNumber(stat.value);
            button->CreateResources(1);
        }
}

void SGS_Tarvo::Tarvo_UpdateRoomHistory()
{
    const SGS_ChatScene::History* history = SGS_ChatScene::History::GetStaticInstance();
    const SGS_ChatScene::History::Entry empty;
    const struct
    {
        const char16_t* button;
        const SGS_ChatScene::History::Entry& entry;
    } kButtons[] = {
        {u"RoomHistoryBackButton", history ? history->History_PeekPrevious() : empty},
        {u"RoomHistoryNextButton", history ? history->History_PeekNext() : empty},
    };
    for (const auto& row : kButtons)
    {
        USI_Node_Button* button = Tarvo_FindAs<USI_Node_Button>(MOS_StringTemp(row.button));
        USI_Node_Text* templateText =
            button ? USI_Node_Text::DynamicCast(button->FindNodeByName(MOS_StringTemp(u"ToolTipText")))
                   : nullptr;
        if (!templateText) continue;
        const bool none = row.entry.id == -1;
        DisplayText value;
        if (!none)
        {
            value = DisplayText(u"(");
            value += row.entry.name;
            value += u")";
        }
        button->ToolTipText = DisplayFill(templateText->Text, value);
        button->CreateResources(1);
        if (none)
            button->Disable();
        else
            button->Enable();
    }
}

void SGS_Tarvo::Tarvo_UpdateChatRadarCountdown(int32_t clearFirst)
{
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    SGP_RandomChat* request = presence ? presence->Presence_GetRandomChat(1) : nullptr;
    if (!request)
    {
        Tarvo_Warn("SGS_Tarvo::Tarvo_UpdateChatRadarCountdown", "data node not found");
        return;
    }
    const int64_t now = presence->Presence_GetServerTime();
    const int64_t end = request->m_TimeToLive;
    if (now >= end) return;
    USI_Node_Text* text = Tarvo_FindAs<USI_Node_Text>(MOS_StringTemp(u"ChatNowCountdown"));
    if (!text) return;
    if (clearFirst)
    {
        text->Text = DisplayText();
        text->CreateResources(1);
    }
    const int64_t remaining = end - now;
    text->Text = DisplayNumber(remaining);
    text->CreateResources(1);
    int64_t& last = GetStaticLastCountdownValue();
    if (remaining == last) return;
    if (OS_GlobalEvents* events = OS_GlobalEvents::GetInstance())
        events->RequestSound.Event_Fire(DisplayText(remaining < 4 ? u"ChatNowTick3" : u"ChatNowTick1"));
    last = remaining;
    if (USI_Node_StateAnimator* animator =
            Tarvo_FindAs<USI_Node_StateAnimator>(MOS_StringTemp(u"CountdownAnimator")))
    {
        animator->SetState(0);
        animator->SetState(1);
        if (SGS_Scene* scene = Member_GetScene()) scene->Scene_MarkUserActivity();
    }
}

void SGS_Tarvo::Tarvo_UpdateGalleryButtons()
{
    SGS_MiniGallery* strip = m_MiniGallery.Get();
    const int32_t type = strip ? strip->MiniGallery_GetType() : 0;
    if (SGS_TutorialAppState* tutorial = SGS_TutorialAppState::GetInstance())
        tutorial->TutorialAppState_MiniGalleryActivated(type);
    if (SGS_RoomPopups* popups = m_RoomPopups.Get())
    {
        PIG_Point offset{0, 0};
        Tarvo_GetRoomPopupsOffset(offset);
        popups->RoomPopups_SetAnchor(offset);
    }
    static const char16_t* const kButtons[5] = {u"OutfitsMenuButton", u"AnimsMenuButton",
                                                u"SmiliesMenuButton", u"ItemsMenuButton", u"RoomsMenuButton"};
    for (const char16_t* name : kButtons)
        if (USI_Node_Button* button = Tarvo_FindAs<USI_Node_Button>(MOS_StringTemp(name))) button->Deselect();
    if (!DisplayStripShown() || type < 0 || type > 4) return;
    if (USI_Node_Button* button = Tarvo_FindAs<USI_Node_Button>(MOS_StringTemp(kButtons[type])))
        button->Select();
}

namespace
{
// The middle of the top row's buttons (the tabs, the full-screen and the browser button) below the
// window's top edge, and the step to the row under it.
constexpr float kTopRowButtonTop = 20.0f;
constexpr float kTopRowStep = 30.0f;
} // namespace

void SGS_Tarvo::Tarvo_UpdateLayout()
{
    USI_Node* tabWindow = Tarvo_Find(MOS_StringTemp(u"TabWindowPos"));
    USI_Node* mainMenu = Tarvo_Find(MOS_StringTemp(u"MainMenuPos"));
    if (!tabWindow || !mainMenu) return;
    const PIG_Point size = DisplayScreenSize();
    const float width = float(size.x);
    const float height = float(size.y);
    tabWindow->m_Position = MAT_Vector3{0.0f, -std::ceil(height * 0.5f), 0.0f};
    mainMenu->m_Position = MAT_Vector3{0.0f, std::ceil(height * 0.5f), 0.0f};
    for (int32_t i = 0; i < 10; ++i)
    {
        DisplayText name(u"MenuBackBitmap");
        name += DisplayNumber(i);
        if (USI_Node* bitmap = Tarvo_Find(MOS_StringTemp(name))) bitmap->m_Scale.x = width + 10.0f;
    }
    if (USI_Node* browser = Tarvo_Find(MOS_StringTemp(u"BrowserControlsPos")))
        browser->m_Position = MAT_Vector3{std::floor(-width * 0.5f), 0.0f, 0.0f};
    for (const char16_t* name : {u"ToggleFullscreenPos", u"UserStatsPos", u"FrameRatePos"})
        if (USI_Node* node = Tarvo_Find(MOS_StringTemp(name)))
            node->m_Position = MAT_Vector3{std::ceil(width * 0.5f), 0.0f, 0.0f};
    // The full-screen button and the browser button hang from the top edge, in the tab row's line, at
    // every height: their anchors stand at the middle of the window's height. The browser controls
    // take the browser button's line unless an open panel places them.
    const float topRow = kTopRowButtonTop - std::ceil(height * 0.5f);
    if (USI_Node* button = Tarvo_Find(MOS_StringTemp(u"OpenBrowserButtonWindow")))
        button->m_Position.y = topRow;
    // The menu's pop-ups (the camera pad, the random-chat forms) stand on their backs just above the
    // strip's row, which keeps its distance from the bottom edge: the lift is the distance of each
    // window's origin from that edge.
    static const std::pair<const char16_t*, float> kPopups[] = {{u"RotateSceneWindow", 190.0f},
                                                                {u"ChatRadarRequestWindow", 198.0f},
                                                                {u"ChatRadarAcceptWindow", 196.0f}};
    for (const auto& [name, lift] : kPopups)
        if (USI_Node* window = Tarvo_Find(MOS_StringTemp(name)))
            window->m_Position.y = std::ceil(height * 0.5f) - lift;
    SGS_WebPages* pages = SGS_WebPages::Role_Get();
    if (!pages || pages->WebPages_GetOpenPanelRightEdge() <= 0.0f)
        if (USI_Node* controls = Tarvo_Find(MOS_StringTemp(u"BrowserControlsWindow")))
            controls->m_Position.y = topRow;
    Tarvo_PlaceMenuBar(width, height);
    Tarvo_PlaceTabBar();
    if (SGS_RoomPopups* popups = m_RoomPopups.Get())
        popups->RoomPopups_SetAnchor(PIG_Point{0, size.y / 2 - (DisplayStripShown() ? 102 : 66)});
    if (SGS_Scene* scene = Member_GetScene())
        scene->Scene_SetScreenPosition(MAT_Vector2{width * 0.5f, height * 0.5f}, 0);
    Menu_SetPosition(MAT_Vector2{0.0f, 0.0f}, 1, 0.0f, MAT_Vector2{0.0f, 0.0f});
    Tarvo_PlaceBrowserControls();
}

namespace
{

// A button's horizontal span in its parent (its click area's, its icon's and its measured caption's,
// those that it has) and its click area's vertical one.
struct ButtonSpan
{
    float left = FLT_MAX, right = -FLT_MAX, top = 0.0f, bottom = 0.0f;
};

// A button's icon's picture around the icon's place; the picture is read where the layout has not
// drawn it yet.
bool IconExtent(USI_Node_Button* button, float& left, float& width)
{
    USI_Node* icon = button->FindNodeByName(MOS_StringTemp(u"Icon"));
    MAT_Vector2 offset, size;
    if (!icon) return false;
    if (!icon->GetExtent(offset, size))
    {
        icon->CreateResources(1);
        if (!icon->GetExtent(offset, size)) return false;
    }
    left = icon->m_Position.x + offset.x;
    width = size.x;
    return true;
}

ButtonSpan MeasureButton(USI_Node_Button* button, bool withArea)
{
    ButtonSpan span;
    const float x = button->m_Position.x;
    if (USI_Node* area = button->GetClickArea())
    {
        const float cx = x + area->m_Position.x, hw = std::fabs(area->m_Scale.x) * 0.5f;
        const float cy = button->m_Position.y + area->m_Position.y, hh = std::fabs(area->m_Scale.y) * 0.5f;
        span.top = cy - hh;
        span.bottom = cy + hh;
        if (withArea) span = {cx - hw, cx + hw, span.top, span.bottom};
    }
    float iconLeft = 0.0f, iconWidth = 0.0f;
    if (IconExtent(button, iconLeft, iconWidth)) span.left = std::min(span.left, x + iconLeft);
    if (auto* caption = USI_Node_Text::DynamicCast(button->FindNodeByName(MOS_StringTemp(u"caption")));
        caption && !caption->IsInvisible())
    {
        caption->CreateResources(1);
        const float width = float(caption->GetTextWidth());
        const float left = caption->Alignment == 0   ? caption->m_Position.x
                           : caption->Alignment == 1 ? caption->m_Position.x - width
                                                     : caption->m_Position.x - width * 0.5f;
        span.right = std::max(span.right, x + left + width);
    }
    return span;
}

} // namespace

void SGS_Tarvo::Tarvo_PlaceMenuBar(float width, float height)
{
    // The gap between two buttons' words, and between the bar and the counters.
    constexpr float kGap = 12.0f;
    auto* bar = USI_Node_Group::DynamicCast(Tarvo_Find(MOS_StringTemp(u"MenuBarWindow")));
    USI_Node* anchor = Tarvo_Find(MOS_StringTemp(u"MainMenuPos"));
    if (!bar || !anchor) return;
    std::vector<USI_Node_Button*> buttons;
    for (USI_Node* child : bar->m_Children)
        if (auto* button = child ? USI_Node_Button::DynamicCast(child) : nullptr;
            button && button->GetClickArea())
            buttons.push_back(button);
    if (m_MenuBarSlots.empty())
        for (USI_Node_Button* button : buttons)
        {
            auto* caption = button->FindNodeByName(MOS_StringTemp(u"caption"));
            m_MenuBarSlots.push_back({Text(MOS_StringTemp(button->m_Name)), button->m_Position.x,
                                      button->GetClickArea()->m_Position, button->GetClickArea()->m_Scale,
                                      caption ? caption->m_Color.a : 1.0f});
        }
    // The layout's row first.
    const auto slot = [&](USI_Node_Button* button) -> const MenuBarSlot*
    {
        for (const MenuBarSlot& s : m_MenuBarSlots)
            if (USI_IsEqual(MOS_StringTemp(s.name), MOS_StringTemp(button->m_Name))) return &s;
        return nullptr;
    };
    float rowLeft = FLT_MAX, rowRight = -FLT_MAX, rowTop = FLT_MAX, rowBottom = -FLT_MAX;
    for (USI_Node_Button* button : buttons)
        if (const MenuBarSlot* s = slot(button))
        {
            button->m_Position.x = s->x;
            button->GetClickArea()->m_Position = s->areaPosition;
            button->GetClickArea()->m_Scale = s->areaScale;
            if (USI_Node* caption = button->FindNodeByName(MOS_StringTemp(u"caption")))
                caption->m_Color.a = s->captionAlpha;
            const ButtonSpan span = MeasureButton(button, false);
            rowLeft = std::min(rowLeft, span.left);
            rowRight = std::max(rowRight, span.right);
            rowTop = std::min(rowTop, span.top);
            rowBottom = std::max(rowBottom, span.bottom);
        }
    if (rowLeft > rowRight) return;
    // The window's coordinates: the bar hangs from the bottom centre, the counters from the right edge.
    const float barX = anchor->m_Position.x + bar->m_Position.x;
    const float barY = std::ceil(height * 0.5f) + bar->m_Position.y;
    float limit = std::floor(width * 0.5f);
    if (auto* stats = USI_Node_Group::DynamicCast(Tarvo_Find(MOS_StringTemp(u"UserStatsPos"))))
        for (USI_Node* child : stats->m_Children)
            if (auto* counter = child ? USI_Node_Button::DynamicCast(child) : nullptr)
            {
                const ButtonSpan span = MeasureButton(counter, true);
                const float y = stats->m_Position.y;
                if (span.left <= span.right && y + span.top < barY + rowBottom &&
                    y + span.bottom > barY + rowTop)
                    limit = std::min(limit, std::ceil(width * 0.5f) + span.left - kGap);
            }
    const float left = -std::floor(width * 0.5f);
    if (barX + rowLeft >= left && barX + rowRight <= limit) return;
    // As wide as the room left of the counters, only too far right (the default 960-px window): the
    // row with its words moves left, as far as it must.
    float areaLeft = FLT_MAX, areaRight = -FLT_MAX;
    for (USI_Node_Button* button : buttons)
    {
        const USI_Node* area = button->GetClickArea();
        const float half = std::fabs(area->m_Scale.x) * 0.5f;
        areaLeft = std::min(areaLeft, button->m_Position.x + area->m_Position.x - half);
        areaRight = std::max(areaRight, button->m_Position.x + area->m_Position.x + half);
    }
    // The words end a gap before the counters, the click areas at the counters.
    const float shift = std::min({0.0f, limit - (barX + rowRight), limit + kGap - (barX + areaRight)});
    if (barX + std::min(rowLeft, areaLeft) + shift >= left + kGap)
    {
        for (USI_Node_Button* button : buttons) button->m_Position.x += shift;
        return;
    }
    // Too narrow for the words: the icons alone, from the left edge, each clicked on itself.
    float at = left + kGap - barX;
    for (USI_Node_Button* button : buttons)
    {
        float iconLeft = 0.0f, iconWidth = 0.0f;
        if (!IconExtent(button, iconLeft, iconWidth)) continue;
        if (USI_Node* caption = button->FindNodeByName(MOS_StringTemp(u"caption"))) caption->m_Color.a = 0.0f;
        button->m_Position.x = at - iconLeft;
        USI_Node* area = button->GetClickArea();
        area->m_Position.x = iconLeft + iconWidth * 0.5f;
        area->m_Scale.x = iconWidth + kGap * 0.5f;
        at += iconWidth + kGap;
    }
}

void SGS_Tarvo::Tarvo_PlaceTabBar()
{
    // The tab bar hangs from the screen's centre; its first tab is the user's.
    USI_Node* bar = Tarvo_Find(MOS_StringTemp(u"TabWindow"));
    USI_Node* userTab = Tarvo_Find(MOS_StringTemp(u"UserTabButton"));
    if (!bar || !userTab) return;
    float halfTab = 0.0f;
    if (auto* button = USI_Node_Button::DynamicCast(userTab))
        if (USI_Node* area = button->GetClickArea()) halfTab = area->m_Scale.x * 0.5f;
    // Clear of the panel's frame and of the user's picture, which stands a little left of the tab's click
    // area.
    constexpr float kGap = 16.0f;
    SGS_WebPages* pages = SGS_WebPages::Role_Get();
    const float panelsRight = pages ? pages->WebPages_GetOpenPanelRightEdge() : 0.0f;
    const float barLeft = std::ceil(float(DisplayScreenSize().x) * 0.5f) + userTab->m_Position.x - halfTab;
    const float shift = panelsRight > 0.0f ? std::max(0.0f, panelsRight + kGap - barLeft) : 0.0f;
    bar->m_Position.x = shift;
    // The room left for the chat tabs has changed: as many as fit are shown, the current one among them.
    Tarvo_RefreshTabs();
    if (!m_TabHistory.empty()) Tarvo_ScrollTabIntoView(m_TabHistory.front());
}

void SGS_Tarvo::Tarvo_PlaceFullScreenButton()
{
    // In the top right corner, in the tab row's line; where the tab bar (moved beside an open panel on
    // a narrow window) reaches it, in the row under it, so that the room tab's close cross and the
    // button lie apart.
    auto* button = USI_Node_Button::DynamicCast(Tarvo_Find(MOS_StringTemp(u"ToggleFullscreenButton")));
    USI_Node* area = button ? button->GetClickArea() : nullptr;
    USI_Node* bar = Tarvo_Find(MOS_StringTemp(u"TabWindow"));
    if (!area || !bar) return;
    // A click area's right edge in the tab bar's space.
    const auto rightInBar = [bar](USI_Node* node)
    {
        float x = std::fabs(node->m_Scale.x) * 0.5f;
        for (USI_Node* n = node; n && n != bar; n = n->m_Parent) x += n->m_Position.x;
        return x;
    };
    float barRight = 0.0f;
    if (auto* userTab = USI_Node_Button::DynamicCast(Tarvo_Find(MOS_StringTemp(u"UserTabButton"))))
        if (USI_Node* tab = userTab->GetClickArea()) barRight = rightInBar(tab);
    if (m_RoomTabShown == 1)
        if (auto* cross = USI_Node_Button::DynamicCast(Tarvo_Find(MOS_StringTemp(u"CloseSceneTabButton"))))
            if (USI_Node* crossArea = cross->GetClickArea()) barRight = std::max(barRight, rightInBar(crossArea));
    const PIG_Point size = DisplayScreenSize();
    const float half = std::ceil(float(size.x) * 0.5f);
    const float left = half + button->m_Position.x + area->m_Position.x - std::fabs(area->m_Scale.x) * 0.5f;
    constexpr float kGap = 8.0f;
    const bool reached = bar->m_Position.x + barRight + kGap > left;
    button->m_Position.y = kTopRowButtonTop - std::ceil(float(size.y) * 0.5f) + (reached ? kTopRowStep : 0.0f);
}

int32_t SGS_Tarvo::Tarvo_BrowserControlsExtent(PIG_Rectangle& extent)
{
    int32_t found = 0;
    for (const char16_t* name :
         {u"BackButton", u"NextButton", u"ReloadButton", u"StopButton", u"HideBrowserButton"})
    {
        auto* button = USI_Node_Button::DynamicCast(Tarvo_Find(MOS_StringTemp(name)));
        PIG_Rectangle rect{};
        if (!button || !Menu_GetNodeScreenRect(button->GetClickArea(), rect)) continue;
        extent = found
                     ? PIG_Rectangle{std::min(extent.left, rect.left), std::min(extent.top, rect.top),
                                     std::max(extent.right, rect.right), std::max(extent.bottom, rect.bottom)}
                     : rect;
        found = 1;
    }
    return found;
}

PIG_Rectangle SGS_Tarvo::Tarvo_GetBrowserControlsRect()
{
    PIG_Rectangle extent{};
    if (!m_PanelOpen || !Tarvo_BrowserControlsExtent(extent)) return PIG_Rectangle{};
    return extent;
}

void SGS_Tarvo::Tarvo_PlaceBrowserControls()
{
    // Beside the open panels' right edge, under the tab bar's row: clear of the panels' title rows
    // and pages. Without an open panel the controls keep their place.
    USI_Node* controls = Tarvo_Find(MOS_StringTemp(u"BrowserControlsWindow"));
    auto* userTab = USI_Node_Button::DynamicCast(Tarvo_Find(MOS_StringTemp(u"UserTabButton")));
    SGS_WebPages* pages = SGS_WebPages::Role_Get();
    const float panelsRight = pages ? pages->WebPages_GetOpenPanelRightEdge() : 0.0f;
    if (!controls || !userTab || panelsRight <= 0.0f) return;
    PIG_Rectangle extent{}, tab{};
    if (!Tarvo_BrowserControlsExtent(extent) || !Menu_GetNodeScreenRect(userTab->GetClickArea(), tab)) return;
    // As far from the panels' frame as the tab bar, where the window's width leaves room.
    constexpr float kPanelGap = 16.0f;
    constexpr float kGap = 8.0f;
    const float width = float(extent.right - extent.left);
    float right = float(DisplayScreenSize().x) - kGap;
    // Left of the full-screen button where it stands in their row, under a full tab row.
    const float top = float(tab.bottom) + kGap, bottom = top + float(extent.bottom - extent.top);
    PIG_Rectangle corner{};
    auto* fullScreen = USI_Node_Button::DynamicCast(Tarvo_Find(MOS_StringTemp(u"ToggleFullscreenButton")));
    if (fullScreen && fullScreen->GetClickArea() && Menu_GetNodeScreenRect(fullScreen->GetClickArea(), corner) &&
        float(corner.top) < bottom && float(corner.bottom) > top)
        right = std::min(right, float(corner.left) - kGap);
    const float left = std::max(0.0f, std::min(panelsRight + kPanelGap, right - width));
    controls->m_Position.x += left - float(extent.left);
    controls->m_Position.y += float(tab.bottom) + kGap - float(extent.top);
}

void SGS_Tarvo::Tarvo_ShowBrowserControls(int32_t on)
{
    m_PanelOpen = on ? 1 : 0;
    Tarvo_PlaceTabBar();
    Tarvo_PlaceBrowserControls();
    Menu_ShowWindow(MOS_StringTemp(u"BrowserControlsWindow"), on ? 1 : 0);
    Menu_ShowWindow(MOS_StringTemp(u"OpenBrowserButtonWindow"), on ? 0 : 1);
}

void SGS_Tarvo::Tarvo_ShowLoadDjBrowserButton(int32_t on)
{
    Menu_ShowWindow(MOS_StringTemp(u"LoadDjBrowserWindow"), on ? 1 : 0);
}

void SGS_Tarvo::Tarvo_SetBrowserNavigation(int32_t loadingState, int32_t canGoBack, int32_t canGoForward)
{
    Tarvo_SetSwitch(MOS_StringTemp(u"LoadingReloadSwitch"), loadingState);
    Tarvo_EnableControl(MOS_StringTemp(u"BackButton"), canGoBack != 0);
    Tarvo_EnableControl(MOS_StringTemp(u"NextButton"), canGoForward != 0);
}

void SGS_Tarvo::Tarvo_RequestRestart()
{
    SGS_Scene* scene = Member_GetScene();
    if (!scene) return;
    // The first box stands at the scene's centre; a box asked for again stays where the old one was.
    PIG_Point position{0, 0};
    int32_t relativeToScene = 1;
    if (SGS_MessageBox* old = m_RestartMessageBox.Get())
    {
        old->Menu_GetScreenPosition(position, 0, 1);
        relativeToScene = 0;
        m_Handlers[H_RESTART_ANSWERED].Handler_DisconnectAll();
        m_RestartMessageBox.Reference_Assign(nullptr);
        DAB_Node* node = old;
        if (auto* factory = static_cast<DAB_Factory*>(old->Node_GetListOwner()))
            factory->Factory_DeleteNode(&node, 0, 0);
    }
    m_RestartMessageBox.Reference_Assign(
        scene->CreateMember<SGS_MessageBox>(MOS_StringTemp(u"restartrequest"), nullptr, 1));
    SGS_MessageBox* box = m_RestartMessageBox.Get();
    if (!box) return;
    box->MessageBox_Start(position, relativeToScene, 24, nullptr);
    EVS_Connect(box->Selected, box, this, m_Handlers[H_RESTART_ANSWERED],
                &SGS_Tarvo::OnRestartAnsweredImplementation);
}

void SGS_Tarvo::OnRestartAnsweredImplementation(const EVS_RecordT<int32_t>& record)
{
    m_Handlers[H_RESTART_ANSWERED].Handler_DisconnectAll();
    if (record.Arg<0>() != 0) return;
    if (OS_GlobalEvents* events = OS_GlobalEvents::GetInstance())
        events->RequestShutDown.Event_Fire(DisplayText(), 1);
}
