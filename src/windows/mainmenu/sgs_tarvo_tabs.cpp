// The main menu's tabs: the user tab, the room tab and the chat tabs with their history and
// falling back, the whisper bar and the recall of earlier input lines.
#include "windows/mainmenu/sgs_tarvo.h"

#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "asset/sga_file.h"
#include "base/mos_file_name.h"
#include "base/mos_wide_format.h"
#include "picture/font/pig_font.h"
#include "picture/font/pig_text_output.h"
#include "presence/sgd_options.h"
#include "presence/sgp_presence_services.h"
#include "presence/sgp_room_list.h"
#include "render/material/dob_screen.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_edit.h"
#include "ui/usi_node_group.h"
#include "ui/usi_node_list_box.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "windows/notifications/tutorial/sgs_tutorial_app_state.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
using TabText = SGS_Tarvo::Text;

// This prefix alone marks a chat tab's name. kChatTabPrefixLength must equal its length without
// the terminator, because the prefix test and the number parse both use it as an offset.
const char16_t kChatTabPrefix[] = u"ChatTab-";
constexpr int32_t kChatTabPrefixLength = 8;

// Chat 12 gives "ChatTab-12", which TabChatId turns back into 12. The name is the key of the tab
// in m_ChatTabs and m_TabHistory, and it becomes the Action of the tab's list item.
TabText TabName(int32_t chatId)
{
    TabText name(kChatTabPrefix);
    name += TabText(std::to_string(chatId).c_str());
    return name;
}

bool TabIsChat(const TabText& name)
{
    // The length comes first because the view below covers eight characters whatever the text
    // holds; "UserTab" with its seven stops here.
    return name.StringMemory_GetLength() >= kChatTabPrefixLength &&
           MOS_StringTemp(name.StringMemory_GetText(), kChatTabPrefixLength)
               .StringTemp_IsEqual(MOS_StringTemp(kChatTabPrefix));
}

// The decimal number at the text's start as the string conversion reads it (0 without digits).
int32_t TabNumber(const MOS_StringTemp& text)
{
    return MOS_WideToInt32(text.m_Text, text.m_Length);
}

// The name must have passed TabIsChat, otherwise the remaining length can be negative. For
// "ChatTab-12" the length is 10, so the view starts at 8 and covers the two digits.
int32_t TabChatId(const TabText& name)
{
    return TabNumber(MOS_StringTemp(name.StringMemory_GetText() + kChatTabPrefixLength,
                                    name.StringMemory_GetLength() - kChatTabPrefixLength));
}

bool TabNearZero(float v)
{
    // The tolerance is 2 to the power of -20, far below a pixel, so that positions and sizes which
    // differ from zero by rounding still count as zero.
    return std::fabs(v) <= 1.0f / 1048576.0f;
}
} // namespace

// Adds a tab for the chat or, if it has one already, just brings that one to the front: the
// existing tab keeps its text and picture. A negative position appends and a position equal to the
// count does the same by insertion. In both cases the tab becomes the newest entry of the history
// and the click event is fired, as if the user had chosen it.
void SGS_Tarvo::Tarvo_AddChatTab(int32_t chatId, const Text& text, const Text& pictureText, int32_t position)
{
    USI_Node_ListBox* box = Tarvo_FindAs<USI_Node_ListBox>(MOS_StringTemp(u"TabListBox"));
    if (!box) return;
    ChatTab tab;
    tab.name = TabName(chatId);
    tab.text = text;
    // pictureKind is the child index of the tab's image switch. The texts "0", "1" and "Shop"
    // choose the fixed children 0, 1 and 4; other text names a picture file, which is 2 while it
    // is not ready and 3 once it can be shown.
    if (pictureText.StringMemory_IsEmpty() ||
        MOS_StringTemp(pictureText).StringTemp_IsEqual(MOS_StringTemp(u"0")))
        tab.pictureKind = 0;
    else if (MOS_StringTemp(pictureText).StringTemp_IsEqual(MOS_StringTemp(u"1")))
        tab.pictureKind = 1;
    else if (MOS_StringTemp(pictureText).StringTemp_IsEqual(MOS_StringTemp(u"Shop")))
        tab.pictureKind = 4;
    else
    {
        SGA_AssetController* assets = SGA_GetAssetServices().assetController;
        MOS_FileName file(pictureText);
        Text name(file.FileName_GetName());
        name += file.FileName_GetExtension();
        SGA_Asset* asset = assets ? assets->AssetController_RequestFile(MOS_StringTemp(name), 0, 0) : nullptr;
        tab.picture.Reference_Assign(asset);
        tab.pictureKind = 2;
        if (asset)
        {
            // An asset that is still loading reports through this handler; one that is loaded
            // already goes straight to 3.
            EVS_Connect(asset->AssetEvent, asset, this, m_Handlers[H_CHAT_TAB_IMAGE_ASSET],
                        &SGS_Tarvo::OnChatTabImageAssetEventImplementation);
            if (asset->m_State.m_Value == SGA_Asset::ASSET_STATE::loaded) tab.pictureKind = 3;
        }
    }
    if (Tarvo_FindChatTab(tab.name) < 0)
    {
        const int32_t count = int32_t(m_ChatTabs.size());
        if (position > count)
        {
            Tarvo_Warn("SGS_Tarvo::Tarvo_AddChatTab", "tab position beyond the tab count");
            position = -1;
        }
        if (position < 0)
            m_ChatTabs.push_back(tab);
        else
            m_ChatTabs.insert(m_ChatTabs.begin() + position, tab);
        box->itemCount += 1;
        box->UpdateItems();
    }
    // The tab has to be in m_ChatTabs before this call, since scrolling it into view looks up its
    // index. The refresh that follows is needed because the scroll returns without one when the
    // tab is visible already.
    Tarvo_SelectTab(tab.name);
    Tarvo_RefreshTabs();
    TarvoMenuChatTabClicked.Event_Fire(chatId);
}

// The front of m_TabHistory is the active tab and the rest are the earlier ones, newest first.
// Removing the name before inserting it keeps one entry per tab, so falling back does not meet a
// tab twice.
void SGS_Tarvo::Tarvo_SelectTab(const Text& name)
{
    Tarvo_RemoveFromTabHistory(name);
    m_TabHistory.insert(m_TabHistory.begin(), name);
    if (TabIsChat(name))
        Tarvo_ScrollTabIntoView(name);
    else
        Tarvo_RefreshTabs();
}

// Gives the index in bar order, or -1 for a name without a chat tab. Tarvo_RefreshTabs passes that
// -1 on as the list's selection when the user tab or the room tab is active.
int32_t SGS_Tarvo::Tarvo_FindChatTab(const Text& name) const
{
    for (size_t i = 0; i < m_ChatTabs.size(); ++i)
        if (MOS_StringTemp(m_ChatTabs[i].name).StringTemp_IsEqual(MOS_StringTemp(name))) return int32_t(i);
    return -1;
}

void SGS_Tarvo::Tarvo_ScrollTabIntoView(const Text& name)
{
    USI_Node_ListBox* box = Tarvo_FindAs<USI_Node_ListBox>(MOS_StringTemp(u"TabListBox"));
    if (!box) return;
    // The number of visible slots depends on the window's width, so it is brought up to date
    // before it is compared.
    Tarvo_FitTabSlots(box);
    if (box->NumOfVisibleItems >= box->itemCount || !TabIsChat(name)) return;
    const int32_t index = Tarvo_FindChatTab(name);
    if (index < 0) return;
    const int32_t first = box->firstItem;
    const int32_t visible = box->NumOfVisibleItems;
    if (index >= first && index < first + visible) return;
    // Scrolls by the least that shows the tab. With four slots and firstItem 2, index 7 gives 7 +
    // 1 - 4 = 4, so tabs 4 to 7 show; index 1 lies before the range and becomes firstItem itself.
    box->firstItem = index >= first + visible ? index + 1 - visible : index;
    Tarvo_RefreshTabs();
}

void SGS_Tarvo::Tarvo_SetChatTabFlashing(int32_t chatId, int32_t flashing)
{
    const int32_t index = Tarvo_FindChatTab(TabName(chatId));
    if (index < 0) return;
    m_ChatTabs[size_t(index)].flashing = flashing;
    Tarvo_RefreshTabs();
}

// The result goes directly to NoTabsFlashingSwitch as a child index: 1 when the room tab or a chat
// tab flashes, 0 when none does.
int32_t SGS_Tarvo::Tarvo_IsAnyTabFlashing() const
{
    if (m_RoomTabFlashing) return 1;
    for (const ChatTab& tab : m_ChatTabs)
        if (tab.flashing) return 1;
    return 0;
}

// Returns the new front of the history, which is the tab to fall back to, or an empty text when
// nothing is left. Removing a name that is not in the history changes nothing and returns the
// present front.
SGS_Tarvo::Text SGS_Tarvo::Tarvo_RemoveFromTabHistory(const Text& name)
{
    m_TabHistory.erase(
        std::remove_if(m_TabHistory.begin(), m_TabHistory.end(),
                       [&](const Text& entry)
                       { return MOS_StringTemp(entry).StringTemp_IsEqual(MOS_StringTemp(name)); }),
        m_TabHistory.end());
    return m_TabHistory.empty() ? Text() : m_TabHistory.front();
}

// Makes the given tab the active one by firing the click event that belongs to its kind; the
// history is not changed here. An empty name, from an exhausted history, leads to the user tab,
// and a name that is neither "UserTab" nor a chat name is taken as the room tab's number.
void SGS_Tarvo::Tarvo_FallBack(const Text& name, bool closingRoomTab)
{
    if (name.StringMemory_IsEmpty() || MOS_StringTemp(name).StringTemp_IsEqual(MOS_StringTemp(u"UserTab")))
    {
        TarvoMenuUserTabClicked.Event_Fire();
        return;
    }
    if (TabIsChat(name))
    {
        // Tarvo_CloseChatTab has scrolled to the tab before it falls back, so just the closing of
        // the room tab needs it here.
        if (closingRoomTab) Tarvo_ScrollTabIntoView(name);
        const int32_t chatId = TabChatId(name);
        Tarvo_SetChatTabFlashing(chatId, 0);
        TarvoMenuChatTabClicked.Event_Fire(chatId);
        return;
    }
    // Tarvo_CloseRoomTab has already reset the flashing of the room tab's button and the switch,
    // so this part is for a closed chat tab.
    if (!closingRoomTab)
    {
        Tarvo_SetStateOf(Tarvo_Find(MOS_StringTemp(u"SceneTabButton")), Text(u"FlashingState"), 0);
        Tarvo_SetSwitch(MOS_StringTemp(u"NoTabsFlashingSwitch"), Tarvo_IsAnyTabFlashing());
    }
    TarvoMenuSceneTabClicked.Event_Fire(TabNumber(MOS_StringTemp(name)));
}

// Closes the tab, announces it and falls back to the front of the remaining history. When a tab in
// the background is closed, the active tab is still at the front, so its click event is fired
// again and it stays active. Chat 0 also resets the mini gallery and the view mode.
void SGS_Tarvo::Tarvo_CloseChatTab(int32_t chatId)
{
    const Text name = TabName(chatId);
    for (size_t i = 0; i < m_ChatTabs.size();)
    {
        if (!MOS_StringTemp(m_ChatTabs[i].name).StringTemp_IsEqual(MOS_StringTemp(name)))
        {
            ++i;
            continue;
        }
        // The index stays where it is after the erase, because the next tab has moved into this
        // place.
        m_ChatTabs.erase(m_ChatTabs.begin() + ptrdiff_t(i));
        TarvoMenuChatTabClosed.Event_Fire(chatId);
    }
    if (chatId == 0)
    {
        if (SGS_MiniGallery* strip = m_MiniGallery.Get())
            strip->MiniGallery_SetType(SGS_MiniGallery::OUTFITS);
        if (SGD_Options* options = SGP_PresenceHost::PresenceHost_Options())
            options->Options_SetShowMiniGallery(0);
        Tarvo_SetViewMode(4);
        Tarvo_UpdateGalleryButtons();
    }
    // The entry must leave the history before the fallback is chosen, or the closed tab itself
    // would be chosen.
    const Text next = Tarvo_RemoveFromTabHistory(name);
    Tarvo_ScrollTabIntoView(next);
    Tarvo_FallBack(next, false);
    Tarvo_RefreshTabs();
}

// The quiet counterpart of Tarvo_CloseChatTab: neither the closed event nor a click event is fired
// and nothing falls back. The refresh marks whatever tab is now at the front of the history. An
// unknown chat leaves everything as it was.
void SGS_Tarvo::Tarvo_RemoveChatTab(int32_t chatId)
{
    const Text name = TabName(chatId);
    const int32_t index = Tarvo_FindChatTab(name);
    if (index < 0) return;
    m_ChatTabs.erase(m_ChatTabs.begin() + index);
    Tarvo_RemoveFromTabHistory(name);
    Tarvo_RefreshTabs();
}

void SGS_Tarvo::Tarvo_CloseRoomTab()
{
    Tarvo_SetSwitch(MOS_StringTemp(u"SceneButtonSwitch"), 0);
    Tarvo_SetSwitch(MOS_StringTemp(u"TabRoomScrollBackSwitch"), 0);
    if (SGS_TutorialAppState* tutorial = SGS_TutorialAppState::GetInstance())
        tutorial->TutorialAppState_RoomTabOnOff(0);
    // The shown flag is cleared before the refresh at the end, which places the chat tabs by it:
    // at 94 without the room tab and at 197 with it.
    m_RoomTabShown = 0;
    USI_Node_Button* sceneTab = Tarvo_FindAs<USI_Node_Button>(MOS_StringTemp(u"SceneTabButton"));
    Tarvo_SetStateOf(sceneTab, Text(u"FlashingState"), 0);
    // Cleared before Tarvo_IsAnyTabFlashing is asked, so that the switch reflects the chat tabs
    // alone.
    m_RoomTabFlashing = 0;
    Tarvo_SetSwitch(MOS_StringTemp(u"NoTabsFlashingSwitch"), Tarvo_IsAnyTabFlashing());
    Tarvo_SetWhisperTarget(0, Text());
    // The room tab's entry in the history is the Action of its button. Without the button the
    // empty text stands in, and the fallback goes to the present front.
    const Text next = Tarvo_RemoveFromTabHistory(sceneTab ? sceneTab->Action : Text());
    Tarvo_FallBack(next, true);
    Tarvo_RefreshTabs();
}

// Takes the name and the picture from the room. An empty room name leaves the caption as it is,
// and an empty image address switches the picture off and ends the update there.
void SGS_Tarvo::Tarvo_UpdateRoomTab(SGP_Room* room)
{
    if (!room) return;
    if (!room->m_RoomName.StringMemory_IsEmpty()) Tarvo_SetRoomTabName(room->m_RoomName);
    if (room->m_ImageURL.StringMemory_IsEmpty())
    {
        Tarvo_SetSwitch(MOS_StringTemp(u"SceneImageSwitch"), 0);
        return;
    }
    SGA_AssetController* assets = SGA_GetAssetServices().assetController;
    MOS_FileName file(room->m_ImageURL);
    Text name(file.FileName_GetName());
    name += file.FileName_GetExtension();
    // Assigning null when there is no asset controller drops the reference to the former room's
    // picture.
    m_SceneImage.Reference_Assign(assets ? assets->AssetController_RequestFile(MOS_StringTemp(name), 0, 0)
                                         : nullptr);
    Tarvo_SetSwitch(MOS_StringTemp(u"SceneImageSwitch"), 1);
    Tarvo_WatchImageAsset(m_SceneImage.Get());
}

void SGS_Tarvo::Tarvo_SetRoomTabName(const Text& name)
{
    USI_Node_Button* sceneTab = Tarvo_FindAs<USI_Node_Button>(MOS_StringTemp(u"SceneTabButton"));
    if (!sceneTab) return;
    sceneTab->ToolTipText = name;
    sceneTab->Text = name;
    sceneTab->CreateResources(1);
    // The rebuild gives the caption the whole name.
    if (USI_Node_Text* caption = USI_Node_Text::DynamicCast(sceneTab->FindNodeByName(u"caption")))
        caption->FitToArea(name);
}

void SGS_Tarvo::Tarvo_UpdateTabSlots(USI_Node_ListBox* box)
{
    // The pattern is the item that ListBoxItem names. It is disabled and marked empty after the
    // update, so that it does not stand among the tabs as one of them.
    box->UpdateItems();
    if (USI_Node_ListBoxItem* pattern =
            USI_Node_ListBoxItem::DynamicCast(box->FindNodeByName(box->ListBoxItem)))
    {
        pattern->Disable();
        pattern->SetEmpty(1);
    }
}

// Works out how many tab slots fit between the start of the chat tabs and the window's right edge,
// and stores it in the list box, in m_NewChatFits and in the position of the forward button. The
// layout's own number, m_LayoutTabSlots, is the upper limit and one slot the lower. If that number
// is below 1 or a needed node is missing, nothing is changed.
void SGS_Tarvo::Tarvo_FitTabSlots(USI_Node_ListBox* box)
{
    if (m_LayoutTabSlots < 1) return;
    auto* userTab = USI_Node_Button::DynamicCast(Tarvo_Find(MOS_StringTemp(u"UserTabButton")));
    USI_Node* userArea = userTab ? userTab->GetClickArea() : nullptr;
    auto* newChat = USI_Node_Button::DynamicCast(Tarvo_Find(MOS_StringTemp(u"NewChatButton")));
    USI_Node* newChatArea = newChat ? newChat->GetClickArea() : nullptr;
    USI_Node* down = Tarvo_Find(MOS_StringTemp(box->ScrollDownButton));
    auto* downButton = USI_Node_Button::DynamicCast(down);
    USI_Node* downArea = downButton ? downButton->GetClickArea() : nullptr;
    PIG_Rectangle tab{};
    // Before the bar is on the screen the layout's number stands.
    if (!userArea || !newChatArea || !downArea || !Menu_GetNodeScreenRect(userArea, tab)) return;
    // The tab bar's origin on the screen, from the user tab that it holds.
    const float barX = float(tab.left) - (userTab->m_Position.x + userArea->m_Position.x -
                                          std::fabs(userArea->m_Scale.x) * 0.5f);
    constexpr float kEdgeGap = 8.0f;
    DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
    float right = float(screen ? screen->Screen_GetSize().x : 0) - kEdgeGap;
    PIG_Rectangle corner{};
    auto* fullScreen = USI_Node_Button::DynamicCast(Tarvo_Find(MOS_StringTemp(u"ToggleFullscreenButton")));
    // The full-screen button limits the row just when the two overlap in height; placed above or
    // below the tabs it takes no room from them.
    if (fullScreen && fullScreen->GetClickArea() && Menu_GetNodeScreenRect(fullScreen->GetClickArea(), corner) &&
        corner.top < tab.bottom && corner.bottom > tab.top)
        right = std::min(right, float(corner.left) - kEdgeGap);
    // Room for the slots and the new-chat button after the shown ones; while the list scrolls, for
    // its back button in the gap before the slots and its forward button after them, where the
    // new-chat button gives way (the friends menu still opens a new chat).
    const float step = box->ItemOffset.x;
    // The two offsets are where the chat tabs start in the bar, with and without the room tab.
    // They must agree with the base in Tarvo_RefreshTabs, as must the 19 below, which is the shift
    // for the back button.
    const float room = right - barX - (m_RoomTabShown == 1 ? 197.0f : 94.0f);
    const float newChatRight = newChatArea->m_Position.x + std::fabs(newChatArea->m_Scale.x) * 0.5f;
    const float downRight = downArea->m_Position.x + std::fabs(downArea->m_Scale.x) * 0.5f;
    const int32_t count = int32_t(m_ChatTabs.size());
    int32_t slots = m_LayoutTabSlots;
    // The layout's number stands if all tabs and the new-chat button fit. Otherwise slots go until
    // the forward button's right edge fits. Say six slots of 100, the forward button at 620
    // reaching 20 to its right, and room 498: six need 659, five need 559, four need 459, so four
    // remain. A step of zero or less is left out, since fewer slots would then gain nothing.
    if (step > 0.0f && !(count <= slots && float(count) * step + newChatRight <= room))
        while (slots > 1 &&
               19.0f + m_LayoutTabScrollDownX + float(slots - m_LayoutTabSlots) * step + downRight > room)
            --slots;
    box->NumOfVisibleItems = slots;
    m_NewChatFits = float(std::min(count, slots)) * step + newChatRight <= room ? 1 : 0;
    // The forward button moves left by one step for each slot that was given up, so it stays right
    // behind the last one; in the example above it goes from 620 to 420.
    down->m_Position.x = m_LayoutTabScrollDownX + float(slots - m_LayoutTabSlots) * step;
}

// Rewrites the whole bar from m_ChatTabs, m_TabHistory and the flashing flags, so a method that
// changes one of them calls this afterwards. The order inside matters: the item count and the
// full-screen button's place feed the slot calculation, and the slot count must be set before the
// list box updates its items.
void SGS_Tarvo::Tarvo_RefreshTabs()
{
    USI_Node_ListBox* box = Tarvo_FindAs<USI_Node_ListBox>(MOS_StringTemp(u"TabListBox"));
    if (!box) return;
    const Text first = m_TabHistory.empty() ? Text() : m_TabHistory.front();
    // With an empty history the list keeps its selection. For the user tab or the room tab the
    // search gives -1, which leaves no chat tab selected.
    if (!m_TabHistory.empty()) box->selectedItem = Tarvo_FindChatTab(first);
    const bool userTab = MOS_StringTemp(first).StringTemp_IsEqual(MOS_StringTemp(u"UserTab"));
    const bool roomTab = !m_TabHistory.empty() && !userTab && !TabIsChat(first);
    Tarvo_SetButtonState(USER_TAB, userTab ? BS_SELECT : BS_DESELECT);
    Tarvo_SetButtonState(SCENE_TAB, roomTab ? BS_SELECT : BS_DESELECT);

    box->itemCount = int32_t(m_ChatTabs.size());
    Tarvo_PlaceFullScreenButton();
    Tarvo_FitTabSlots(box);
    Tarvo_UpdateTabSlots(box);
    const int32_t firstVisible = box->firstItem;
    const int32_t visible = std::min(box->NumOfVisibleItems, box->itemCount);
    USI_Node* scrollUp = Tarvo_Find(MOS_StringTemp(box->ScrollUpButton));
    USI_Node* scrollDown = Tarvo_Find(MOS_StringTemp(box->ScrollDownButton));
    // Both arrows start without flashing; the loop turns one on when a flashing tab is hidden on
    // its side.
    Tarvo_SetStateOf(scrollUp, Text(u"FlashingState"), 0);
    Tarvo_SetStateOf(scrollDown, Text(u"FlashingState"), 0);
    // With firstItem 2 and three visible slots, tabs 0 and 1 count for the back arrow, tabs 2 to 4
    // fill slots 0 to 2, and tabs from 5 on count for the forward arrow.
    for (int32_t k = 0; k < int32_t(m_ChatTabs.size()); ++k)
    {
        ChatTab& tab = m_ChatTabs[size_t(k)];
        if (k < firstVisible)
        {
            if (tab.flashing) Tarvo_SetStateOf(scrollUp, Text(u"FlashingState"), 1);
            continue;
        }
        if (k >= firstVisible + visible)
        {
            if (tab.flashing) Tarvo_SetStateOf(scrollDown, Text(u"FlashingState"), 1);
            continue;
        }
        USI_Node_ListBoxItem* item = box->GetVisibleListBoxItem(k - firstVisible);
        if (!item) continue;
        if (SGA_Asset* asset = tab.picture.Get())
        {
            // Back to the waiting picture first; 3 is set below after a picture has really been
            // handed to the slot's bitmap.
            tab.pictureKind = 2;
            USI_Node_Bitmap* image = USI_Node_Bitmap::DynamicCast(item->FindNodeByName(u"ChatImage"));
            SGA_File* file =
                RTTI_IsKindOf(asset, SGA_File::GetStaticClass()) ? static_cast<SGA_File*>(asset) : nullptr;
            if (file && image && asset->m_State.m_Value == SGA_Asset::ASSET_STATE::loaded)
            {
                const PIG_Bitmap32* picture = file->File_GetScaledPicture(0, PIG_Point{24, 24});
                // The product is taken in 64 bits so that large dimensions cannot overflow, and a
                // picture without any pixels is passed over.
                if (picture && int64_t(picture->Bitmap_GetWidth()) * picture->Bitmap_GetHeight() > 0)
                {
                    // The bitmap node is given a pointer, so the pixels need a home that outlasts
                    // this call. m_ShownPictures keeps one copy for each slot's node, not for each
                    // tab: after scrolling, the same entry is overwritten with the picture of the
                    // tab that now stands in the slot.
                    PIG_Bitmap32* shown = nullptr;
                    for (auto& entry : m_ShownPictures)
                        if (entry.first == image) shown = &entry.second;
                    if (!shown)
                    {
                        m_ShownPictures.emplace_back(image, PIG_Bitmap32());
                        shown = &m_ShownPictures.back().second;
                    }
                    *shown = *picture;
                    image->SourceBitmap = shown;
                    // Regions, origin and file name from an earlier source are cleared before the
                    // rebuild, so that the node draws the whole of the new bitmap.
                    image->SourceRegions = nullptr;
                    image->SourceSize = PIG_Point{shown->Bitmap_GetWidth(), shown->Bitmap_GetHeight()};
                    image->SourceOrigin = PIG_Point::GetStaticUndefined();
                    image->FileName.FileName_Clear();
                    image->CreateResources(1);
                    tab.pictureKind = 3;
                }
            }
        }
        item->Text = tab.text;
        USI_Node_Text* label = USI_Node_Text::DynamicCast(item->FindNodeByName(u"ChatTabText"));
        if (label)
        {
            label->Text = tab.text;
            label->CreateResources(1);
        }
        item->ToolTipText = tab.text;
        item->Action = tab.name;
        item->CreateResources(1);
        // The item's rebuild gives its texts the whole name; beside the close cross a long one is cut
        // with an ellipsis, and the tool tip shows it whole.
        if (label) label->FitToArea(tab.text);
        if (USI_Node_Switch* images = USI_Node_Switch::DynamicCast(item->FindNodeByName(u"ChatImageSwitch")))
            images->SetActiveChild(tab.pictureKind);
        Tarvo_SetStateOf(item, Text(u"FlashingState"), tab.flashing ? 1 : 0);
    }
    Tarvo_SetSwitch(MOS_StringTemp(u"NoTabsFlashingSwitch"), Tarvo_IsAnyTabFlashing());

    USI_Node* position = Tarvo_Find(MOS_StringTemp(u"ChatTabPos"));
    if (!position) return;
    const float base = m_RoomTabShown == 1 ? 197.0f : 94.0f;
    // True when more chat tabs exist than slots. It drives the scroll switches, the hiding of the
    // new-chat button and the shift of 19 for the back button.
    const bool scrolls = visible < box->itemCount;
    Tarvo_SetSwitch(MOS_StringTemp(u"TabScrollSwitch"), scrolls ? 1 : 0);
    Tarvo_SetSwitch(MOS_StringTemp(u"TabScrollBackSwitch"), scrolls ? 1 : 0);
    // The scroll buttons show only while the list scrolls: hidden in a switch, they no longer take
    // the pointer from the room tab's close cross and the user tab that they lie over otherwise.
    Tarvo_SetSwitch(MOS_StringTemp(u"TabScrollButtonSwitch"), scrolls ? 1 : 0);
    // Where it does not fit before the window's edge it gives way too.
    Tarvo_SetSwitch(MOS_StringTemp(u"NewChatSwitch"), scrolls || !m_NewChatFits ? 1 : 0);
    position->m_Position = MAT_Vector3{scrolls ? base + 19.0f : base, 0.0f, 0.0f};
    // Directly behind the last visible tab: three tabs with a step of 100 put it at 300.
    if (USI_Node* newChat = Tarvo_Find(MOS_StringTemp(u"NewChatButton")))
        newChat->m_Position = MAT_Vector3{float(visible) * box->ItemOffset.x, 0.0f, 0.0f};
}

// Shows "@name:" in front of the room chat input and narrows the input by the label's width, or
// with on at 0 removes the label and restores the layout.
void SGS_Tarvo::Tarvo_SetWhisperTarget(int32_t on, const Text& name)
{
    if (!on)
    {
        Tarvo_SetSwitch(MOS_StringTemp(u"WhisperNameSwitch"), 0);
        Tarvo_PlaceRoomChatText(MAT_Vector3{0.0f, 0.0f, 0.0f}, MAT_Vector2{0.0f, 0.0f});
        return;
    }
    Text shown(u"@");
    shown += name;
    shown += u":";
    USI_Node_Text* nameText = Tarvo_FindAs<USI_Node_Text>(MOS_StringTemp(u"WhisperNameText"));
    int32_t width = 0;
    PIG_Font* font =
        nameText ? PIG_FontManager::FontManager_GetInstance()->GetFont(nameText->FontName, 0) : nullptr;
    if (nameText && font)
    {
        PIG_TextOutput output;
        output.m_Font = font;
        output.m_Clip = {0, 0, 4096, 1024};
        output.TextOutput_SetText(MOS_StringTemp(shown));
        width = output.TextOutput_GetWidth();
        // An odd width is rounded up so that the centre of the click area falls on a whole pixel:
        // 41 becomes 42, the area is 52 wide and its centre is at 26.
        width += width % 2;
        nameText->TextAreaSize.x = float(width);
        nameText->CreateResources(1);
    }
    if (USI_Node* area = Tarvo_Find(MOS_StringTemp(u"WhisperButtonCA")))
    {
        area->m_Scale.x = float(width + 10);
        area->m_Position = MAT_Vector3{float(width + 10) / 2.0f, 0.0f, 0.0f};
    }
    USI_Node_Button* button = Tarvo_FindAs<USI_Node_Button>(MOS_StringTemp(u"WhisperButton"));
    if (button)
    {
        // The name is data: the template is filled once and the name's own "%1" stays as typed.
        Text tip;
        // Without the template node the tool tip stays empty. On "%1" the extra step of the index
        // skips the digit, so that it is not copied after the name.
        if (USI_Node_Text* templateText = Tarvo_FindAs<USI_Node_Text>(MOS_StringTemp(u"WhisperTooltipText")))
        {
            const Text pattern = templateText->Text;
            const MOS_StringTemp view(pattern);
            for (int32_t i = 0; i < view.m_Length; ++i)
            {
                if (i + 1 < view.m_Length && view.m_Text[i] == u'%' && view.m_Text[i + 1] == u'1')
                {
                    tip += name;
                    ++i;
                    continue;
                }
                const char16_t unit[2] = {view.m_Text[i], 0};
                tip += unit;
            }
        }
        button->ToolTipText = tip;
        button->Text = shown;
        button->CreateResources(1);
    }
    // The input starts behind the label and loses the same width, so its right edge stays put: a
    // label of 42 moves it to 52 and takes 52 from the size. Both come from the stored layout
    // values, so setting one target after another does not add up.
    Tarvo_PlaceRoomChatText(MAT_Vector3{float(width + 10), m_RoomChatTextPosition.y, 0.0f},
                            MAT_Vector2{m_RoomChatTextSize.x - float(width) - 10.0f, m_RoomChatTextSize.y});
    Tarvo_SetSwitch(MOS_StringTemp(u"WhisperNameSwitch"), 1);
}

// A position and size that are all zero mean the stored layout, which is how
// Tarvo_SetWhisperTarget takes the label away. The cursor is moved along with the text in both
// cases.
void SGS_Tarvo::Tarvo_PlaceRoomChatText(const MAT_Vector3& position, const MAT_Vector2& size)
{
    USI_Node_Text* text = Tarvo_FindAs<USI_Node_Text>(MOS_StringTemp(u"RoomChatEditText"));
    if (!text) return;
    USI_Node* cursor = Tarvo_Find(MOS_StringTemp(u"RoomChatCursorBitmap"));
    const bool zero = TabNearZero(position.x) && TabNearZero(position.y) && TabNearZero(position.z) &&
                      TabNearZero(size.x) && TabNearZero(size.y);
    if (zero)
    {
        text->TextAreaSize = m_RoomChatTextSize;
        text->m_Position = m_RoomChatTextPosition;
        if (cursor) cursor->m_Position = m_RoomChatCursorPosition;
    }
    else
    {
        text->TextAreaSize = size;
        text->m_Position = position;
        if (cursor) cursor->m_Position = position;
    }
    text->CreateResources(1);
    // The placeholder shows only while no whisper name stands before the input.
    if (USI_Node_Edit* edit = Tarvo_FindAs<USI_Node_Edit>(MOS_StringTemp(u"RoomChatEdit")))
    {
        edit->TextEmpty = zero ? Text(u"RoomChatEditTextEmpty") : Text();
        edit->CreateResources(1);
    }
}

// Puts an earlier own line into the input. A direction of 0 is passed on as 1 and any other as 0.
// Applets other than the two chat kinds are ignored, and an empty answer leaves what is typed
// untouched.
void SGS_Tarvo::Tarvo_RecallChatInput(int32_t direction, USI_Node_Edit* edit)
{
    SGS_MainMenuApplet* view = Tarvo_GetAppletView();
    if (!view || !edit) return;
    const SGS_MainMenuApplet::KIND kind = view->MainMenuApplet_GetKind();
    if (kind != SGS_MainMenuApplet::KIND_PRESENCE_CHAT && kind != SGS_MainMenuApplet::KIND_CHAT_SCENE) return;
    const Text line = view->MainMenuApplet_RecallOwnLine(direction == 0 ? 1 : 0);
    if (!line.StringMemory_IsEmpty()) edit->SetText(MOS_StringTemp(line), 1);
}
