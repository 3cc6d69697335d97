// The main menu's input: the command table of its buttons, menu items and sliders, the raw input
// of its window, the chat inputs with their throttles, whisper, name completion and the keys of
// the menu's scene.
#include "windows/mainmenu/sgs_tarvo.h"

#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "base/mos_locale.h"
#include "base/os_log.h"
#include "data/dab_value.h"
#include "net/net_url.h"
#include "platform/os_global_events.h"
#include "platform/os_input_message.h"
#include "platform/os_windows.h"
#include "presence/sgd_object.h"
#include "presence/sgd_options.h"
#include "presence/sgd_user.h"
#include "presence/sgp_inventory.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_presence_services.h"
#include "scene/navigation/sgs_camera_navigation.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_host.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "ui/usi_file.h"
#include "ui/usi_handler.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_choice.h"
#include "ui/usi_node_edit.h"
#include "ui/usi_node_list_box.h"
#include "ui/usi_node_menu.h"
#include "ui/usi_node_slider.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_window.h"
#include "windows/mainmenu/sgs_mini_gallery.h"
#include "windows/notifications/tutorial/sgs_tutorial_app_state.h"
#include "windows/sgs_chat_scene.h"

#include <climits>

namespace
{
using TarvoText = SGS_Tarvo::Text;

// Every action and control name in this file is matched through this helper against the whole
// text. "Item" therefore does not match "ItemInfo"; families of actions go through InBeginsWith
// and InEndsWith instead.
bool InIs(const MOS_StringTemp& text, const char16_t* other)
{
    return text.StringTemp_IsEqual(MOS_StringTemp(other));
}

// Matches action families such as "ClothMini" or "SmileyInv". With "ClothMini" (9 characters) and
// "Mini" (4) the comparison starts at index 5.
bool InEndsWith(const MOS_StringTemp& text, const char16_t* suffix)
{
    const MOS_StringTemp tail(suffix);
    // The length test has to come first: for a text shorter than the suffix the difference would
    // be negative and the pointer would lie before the text.
    return text.m_Length >= tail.m_Length &&
           MOS_StringTemp(text.m_Text + (text.m_Length - tail.m_Length), tail.m_Length).StringTemp_IsEqual(tail);
}

// Only the first head.m_Length characters are compared, so "ChatTab-42" begins with "ChatTab-".
// The length test keeps the comparison inside the text, and an empty text matches no prefix that
// has characters.
bool InBeginsWith(const MOS_StringTemp& text, const char16_t* prefix)
{
    const MOS_StringTemp head(prefix);
    return text.m_Length >= head.m_Length && MOS_StringTemp(text.m_Text, head.m_Length).StringTemp_IsEqual(head);
}

// Leading spaces skipped, an optional "-", decimal digits; 0 without digits; saturated to 32 bits.
int32_t InReadNumber(const MOS_StringTemp& text)
{
    int32_t i = 0;
    while (i < text.m_Length && text.m_Text[i] == u' ') ++i;
    bool negative = false;
    if (i < text.m_Length && text.m_Text[i] == u'-')
    {
        negative = true;
        ++i;
    }
    // The sum is kept in 64 bits and clamped after each digit, so it never exceeds 2147483648
    // before the next multiplication by ten. However many digits follow, the 64-bit value cannot
    // overflow.
    int64_t value = 0;
    for (; i < text.m_Length && text.m_Text[i] >= u'0' && text.m_Text[i] <= u'9'; ++i)
    {
        value = value * 10 + (text.m_Text[i] - u'0');
        // The clamp is one above INT32_MAX on purpose, because the negative range reaches one
        // further. "-99999999999" stops at 2147483648 and is negated to INT32_MIN, while
        // "99999999999" is cut to 2147483647 by the last check below.
        if (value > int64_t(INT32_MAX) + 1) value = int64_t(INT32_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    return int32_t(value);
}

// The text with every "ChatTab-" removed.
TarvoText InWithoutChatTabMark(const MOS_StringTemp& text)
{
    static const MOS_StringTemp kMark(u"ChatTab-");
    std::u16string out;
    out.reserve(size_t(text.m_Length));
    // The index advances by the whole mark or by one character, so a mark is found at any position
    // and not only at the start. "ChatTab-42" gives "42", which InReadNumber can then read; a text
    // without the mark comes back unchanged.
    for (int32_t i = 0; i < text.m_Length;)
    {
        if (i + kMark.m_Length <= text.m_Length &&
            MOS_StringTemp(text.m_Text + i, kMark.m_Length).StringTemp_IsEqual(kMark))
        {
            i += kMark.m_Length;
            continue;
        }
        out.push_back(text.m_Text[i++]);
    }
    return TarvoText(MOS_StringTemp(out.data(), int32_t(out.size())));
}

// Null while there is no presence controller, and whatever Presence_GetUser returns otherwise. The
// callers in this file test the result before using it.
SGD_User* InputOwnUser()
{
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    return presence ? presence->Presence_GetUser() : nullptr;
}

// Reads a numeric option by name. Without an options object the result is 0, the same as for an
// option that is off, so callers cannot tell the two apart.
int32_t InputOption(const char16_t* name)
{
    const SGD_Options* options = SGP_PresenceHost::PresenceHost_Options();
    return options ? options->Options_GetS32(MOS_StringTemp(name), 0) : 0;
}

bool InControlDown()
{
    OS_Windows* os = OS_GetInstance();
    return os && os->OS_IsControlDown(1, 1);
}

bool InAnyModifierDown()
{
    OS_Windows* os = OS_GetInstance();
    return os && (os->OS_IsShiftDown(1, 1) || os->OS_IsControlDown(1, 1) || os->OS_IsAltDown(1, 1) ||
                  os->OS_IsWindowsKeyDown(1, 1));
}

bool InIsBlank(char16_t c)
{
    // Codes 9 to 13 are tab, line feed, vertical tab, form feed and carriage return. Other Unicode
    // spaces, such as the no-break space, do not count as blank.
    return c == u' ' || (c >= 9 && c <= 13);
}

// Pages of the web application by action.
constexpr struct
{
    // Matched in Tarvo_RunPages by exact comparison. The path goes to Tarvo_OpenPage without
    // further encoding, so it must already be valid as written, query included. Two actions may
    // share a path, but an action listed twice would open two pages, since the loop does not stop
    // at the first match.
    const char16_t* action;
    const char16_t* path;
} kInPages[] = {
    {u"ShowRoomGallery", u"scenes/show/filter/active"},
    {u"NewChat", u"users/myfriends"},
    {u"EditMotto", u"settings/status"},
    {u"UserHome", u"users/my"},
    {u"Events", u"events"},
    {u"News", u"client/start"},
    {u"Feedback", u"faq"},
    {u"FAQ", u"faq"},
    {u"Friends", u"users/myfriends"},
    {u"SearchFriends", u"users/recent"},
    {u"Invite", u"invite"},
    {u"MyRooms", u"scenes/my"},
    {u"MyRoomFavs", u"scenes/show/filter/bookmarks"},
    {u"SearchRooms", u"scenes/show"},
    {u"Shop", u"market/shop/"},
    {u"Marketplace", u"market/itemListings"},
    {u"EarnQZ", u"invite/info"},
    {u"GoVIP", u"credits/vip"},
    {u"GetPLUS", u"credits/plus"},
};

// The option number is the index that Tarvo_RunPages hands to Tarvo_SetOption with the value 1.
// The entries are choices to be set, not toggles: clicking the same language again sets it again.
constexpr struct
{
    const char16_t* action;
    int32_t option;
} kInLanguageItems[] = {{u"EN", 15}, {u"DE", 16}, {u"FR", 17}, {u"ES", 18}, {u"PT", 19}, {u"TR", 20}};

// Used by Tarvo_RunRoom in the same way as the language table, with Tarvo_SetOption(option, 1).
// These numbers share one index space with the language items and the literal indexes in
// Tarvo_RunPages, so a new entry must not reuse a number from there.
constexpr struct
{
    const char16_t* action;
    int32_t option;
} kInBalloonItems[] = {{u"ChatBalloonsRight", 5},      {u"ChatBalloonsLeft", 6},
                     {u"ChatBalloonsCenter", 7},     {u"ChatSceneBalloonsRight", 8},
                     {u"ChatSceneBalloonsLeft", 9},  {u"ChatSceneBalloonsGroups", 10},
                     {u"ChatSceneBalloonsCenter", 11}};

// These actions do not touch the scene here. Tarvo_RunRoom only fires SceneEditButtonClicked with
// the button value, and the listeners of that event do the work.
constexpr struct
{
    const char16_t* action;
    int32_t button;
} kInEditButtons[] = {{u"EditUndo", SGS_Tarvo::UNDO},  {u"EditRedo", SGS_Tarvo::REDO},
                    {u"EditPick", SGS_Tarvo::PICK_ITEM}, {u"EditLink", SGS_Tarvo::LINK},
                    {u"EditGrid", SGS_Tarvo::GRID},  {u"EditMagnet", SGS_Tarvo::MAGNET},
                    {u"EditGroup", SGS_Tarvo::GROUP}};

// Key codes of the menu scene's key messages.
enum : int32_t
{
    IN_KEY_TAB = 0x09,
    IN_KEY_UP = 0x26,
    IN_KEY_DOWN = 0x28,
    IN_KEY_DELETE = 0x2E,
};
} // namespace

// ---- helpers ----

SGS_CameraNavigation* SGS_Tarvo::Tarvo_GetCameraNavigation() const
{
    SGS_MainMenuApplet* view = Tarvo_GetAppletView();
    return view ? view->MainMenuApplet_GetCameraNavigation() : nullptr;
}

// Passes a command on only while the current applet is a chat scene, and drops it silently
// otherwise. Callers may thus send without checking, but one that has to tell the user about a
// refusal must test the applet itself, as Tarvo_RunChatInput does.
void SGS_Tarvo::Tarvo_RoomCommand(SGS_MenuCommand command, const Text& argument)
{
    SGS_MainMenuApplet* view = Tarvo_GetAppletView();
    if (view && view->MainMenuApplet_GetKind() == SGS_MainMenuApplet::KIND_CHAT_SCENE)
        view->MainMenuApplet_HandleCommand(command, argument);
}

// The counterpart of Tarvo_RoomCommand for a presence chat. An applet is of one kind at a time, so
// for a given current applet at most one of the two methods delivers.
void SGS_Tarvo::Tarvo_ChatCommand(SGS_MenuCommand command, const Text& argument)
{
    SGS_MainMenuApplet* view = Tarvo_GetAppletView();
    if (view && view->MainMenuApplet_GetKind() == SGS_MainMenuApplet::KIND_PRESENCE_CHAT)
        view->MainMenuApplet_HandleCommand(command, argument);
}

void SGS_Tarvo::Tarvo_PlaySound(const char16_t* name)
{
    if (OS_GlobalEvents* events = OS_GlobalEvents::GetInstance()) events->RequestSound.Event_Fire(Text(name));
}

// Tells the user that a room line was not sent. The sound comes first and does not depend on the
// rest; the notification needs both the "roomlinenotsent" string node and the presence controller.
// The input field is not touched, so the typed line stays there.
void SGS_Tarvo::Tarvo_RefuseRoomLine()
{
    Tarvo_PlaySound(u"NotAllowed");
    const auto* notice = FindNode<DAB_String>(MOS_StringTemp(u"roomlinenotsent"));
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    if (!notice || !presence) return;
    presence->Presence_AddLocalNotification(Text(u"generic-info"), Text(notice->String_GetValue(0)), Text(),
                                            0, 0);
}

void SGS_Tarvo::Tarvo_CloseWindows()
{
    Tarvo_CloseMenu(0);
    Tarvo_ShowWindow(Text(u"RotateSceneWindow"), 0);
    Tarvo_ShowWindow(Text(u"ChatRadarRequestWindow"), 0);
}

// Chooses what the mini gallery shows and whether it is visible. A negative type leaves both alone
// and only refreshes the view. With toggle set, asking for the type already on display hides the
// strip: if type 3 is shown, (3, 1) hides it, while (3, 0) keeps it and (2, 1) switches to type 2.
void SGS_Tarvo::Tarvo_ShowStrip(int32_t type, int32_t toggle)
{
    SGD_Options* options = SGP_PresenceHost::PresenceHost_Options();
    SGS_MiniGallery* strip = m_MiniGallery.Get();
    if (type >= 0)
    {
        // All three conditions are needed to hide. If the strip is off but still holds this type
        // from last time, the click has to show it again, not switch it off once more.
        if (toggle && InputOption(u"showminigallery") != 0 && strip && strip->MiniGallery_GetType() == type)
        {
            if (options) options->Options_SetShowMiniGallery(0);
        }
        else
        {
            if (strip) strip->MiniGallery_SetType(type);
            if (options) options->Options_SetShowMiniGallery(1);
        }
    }
    // Runs after the option has been written, in each branch, so that the view and the gallery
    // buttons are brought up to date with the new setting.
    Tarvo_SetViewMode(4);
    Tarvo_UpdateGalleryButtons();
}

void SGS_Tarvo::Tarvo_OpenPage(const Text& path)
{
    if (SGI_InterfaceController* ui = SGI_GetInterfaceController()) ui->OpenTarvoWebsiteInWebBrowser.Event_Fire(path, 0);
}

// Percent-encodes a text for use inside a path or query. The text is first turned into UTF-8 and
// each byte outside letters, digits and "-._~" becomes "%" with two hex digits: a space gives
// "%20", "ä" (bytes C3 A4) gives "%C3%A4". A text that cannot be converted yields an empty result.
SGS_Tarvo::Text SGS_Tarvo::Tarvo_EncodeUrlPart(const Text& text)
{
    MOS_StringMemory<char, 1024, 1> bytes;
    if (!text.StringT_ToUTF8(bytes)) return Text();
    static const char kHex[] = "0123456789ABCDEF";
    std::u16string out;
    const char* data = bytes.StringMemory_GetText();
    const int32_t length = bytes.StringMemory_GetLength();
    // Three characters per byte is the worst case, reached when each byte is escaped, so the loop
    // never has to grow the string.
    out.reserve(size_t(length) * 3);
    for (int32_t i = 0; i < length; ++i)
    {
        // The cast to unsigned matters where char is signed: a byte such as C3 would otherwise be
        // negative, and c >> 4 would index kHex out of its bounds.
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~')
            out.push_back(char16_t(c));
        else
        {
            out.push_back(u'%');
            out.push_back(char16_t(kHex[c >> 4]));
            out.push_back(char16_t(kHex[c & 15]));
        }
    }
    return Text(MOS_StringTemp(out.data(), int32_t(out.size())));
}

// Builds the localized address of the credits page and opens it as a document. The steps depend on
// their order: the site address is localized, the page name is appended, and only the finished
// address is tested before the login string is added at its end.
void SGS_Tarvo::Tarvo_OpenCredits()
{
    SGA_AssetController* assets = SGA_GetAssetServices().assetController;
    if (!assets) return;
    const Text site = assets->AssetController_GetWebsitePath();
    Text address;
    MOS_Locale(MOS_Locale::GetLanguageCode(SGI_GetLanguageIndex())).Locale_LocalizeURL(address, site);
    address += Text(u"credits");
    // The login proof goes only to the own site.
    if (NET_URL_IsOwnSite(MOS_StringTemp(address)))
    {
        if (SGP_PresenceController* presence = SGP_PresenceController::GetInstance())
            address += presence->Presence_GetAutoLoginString(1);
    }
    else
    {
        // The page still opens without the login string; the user then arrives there without the
        // automatic login. The warning is written only if that level is enabled for this class,
        // and the address goes through OS_LogAddress first.
        RTTI_Class* record = GetStaticClass();
        if (record->Class_IsLogEnabled(RTTI_Class::LOG_WARN, record))
        {
            Text line(u"login proof withheld: ");
            line += OS_LogAddress(address);
            record->Class_Log(RTTI_Class::LOG_WARN, "SGS_Tarvo::Tarvo_OpenCredits", MOS_StringTemp(line));
        }
    }
    SGI_Role<SGI_Commands>().Commands_OpenDocument(address);
}

// Requests the sale of many inventory items at once. With outfits set, only items of kind 1 for
// the current avatar template are considered; without it, all items except kinds 1 and 4. No
// question is asked here, so a caller that wants a confirmation must get it before the call.
void SGS_Tarvo::Tarvo_SellAll(int32_t outfits)
{
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    SGP_Inventory* inventory = presence ? presence->Presence_GetInventory() : nullptr;
    if (!inventory) return;
    std::vector<SGD_Object*> items;
    const int32_t templateId = outfits ? presence->Presence_GetCurrentAvatarTemplateId() : -1;
    inventory->Inventory_GetFilteredItems(items, Text(), templateId, SGP_Inventory::ANY_KIND, 0, 0, 0);
    const SGD_User* own = presence->Presence_GetUser();
    std::vector<int32_t> sold;
    for (SGD_Object* item : items)
    {
        const int32_t kind = SGD_Object::Object_GetTypeFromString(MOS_StringTemp(item->m_Type));
        if (!outfits)
        {
            if (kind != 1 && kind != 4) sold.push_back(item->m_ObjectId);
            continue;
        }
        if (kind != 1) continue;
        // The outfit that the own user is wearing is kept: its m_Aid equals the user's m_AvatarId.
        // Items with an m_Aid of 0 or less carry no id to compare and go on to the next test.
        if (item->m_Aid > 0 && own && item->m_Aid == own->m_AvatarId) continue;
        int32_t flag = 0;
        Text texture;
        // An outfit is also kept if a texture name is found for it and the flag comes back as 0.
        // If the lookup fails, or the flag is set, the outfit is put on the list.
        if (UGT_GetObjectTextureName(item->m_ObjectId, flag, texture) && flag == 0) continue;
        sold.push_back(item->m_ObjectId);
    }
    // The ids are collected before the first request goes out, so this loop no longer depends on
    // the item pointers, even if a sale changes the inventory.
    for (int32_t id : sold) presence->Presence_RequestItemSell(id);
}

// Sends a request only when the state really differs from the own user's current one; clicking the
// active status again does nothing. The status menu is refreshed right after the request.
void SGS_Tarvo::Tarvo_RequestState(int32_t state)
{
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    const SGD_User* own = InputOwnUser();
    if (!presence || !own || own->m_PresenceState == state) return;
    presence->Presence_RequestPresenceState(state, false);
    Tarvo_UpdateStatusMenu(-1);
}

// Steps through the visited rooms and fires a request for the room found, as if it had been asked
// for from the current scene. A negative id, also used when there is no history, means there is
// nowhere to go. The menu is closed in either case.
void SGS_Tarvo::Tarvo_HistoryStep(int32_t forward)
{
    SGS_ChatScene::History* history = SGS_ChatScene::History::GetStaticInstance();
    const int32_t roomId = history ? (forward ? history->History_Forward() : history->History_Back()) : -1;
    if (roomId >= 0)
        if (SGI_InterfaceController* ui = SGI_GetInterfaceController())
        {
            SGS_Scene* scene = Member_GetScene();
            ui->SceneRequestReceived.Event_Fire(scene ? Text(scene->Node_GetName()) : Text(), roomId, nullptr);
        }
    Tarvo_CloseMenu(0);
}

// ---- notifications ----

int32_t SGS_Tarvo::Tarvo_RunPressed(const MOS_StringTemp& action)
{
    // Actions that run when the button goes down, not when it is released.
    // ProcessNotificationEvent ignores the result and returns 0 for any press, so the return
    // values here have no effect on the sender.
    if (InIs(action, u"CloseRotateScene"))
    {
        Tarvo_ShowWindow(Text(u"RotateSceneWindow"), 0);
        return 0;
    }
    // The step in x and y that one press turns the camera by. Left and right change only x, up and
    // down only y; "SceneRotateLeft" for example passes (-20, 0).
    static const struct
    {
        const char16_t* action;
        float x, y;
    } kTurns[] = {{u"SceneRotateUp", 0.0f, -20.0f},
                  {u"SceneRotateDown", 0.0f, 20.0f},
                  {u"SceneRotateLeft", -20.0f, 0.0f},
                  {u"SceneRotateRight", 20.0f, 0.0f}};
    for (const auto& turn : kTurns)
        if (InIs(action, turn.action))
        {
            if (SGS_CameraNavigation* navigation = Tarvo_GetCameraNavigation())
                navigation->CameraNavigation_Rotate(MAT_Vector2{turn.x, turn.y}, 0);
            return 0;
        }
    // One press is one zoom step, with 1 for in and 0 for out. The step is skipped if the current
    // applet has no camera navigation.
    if (InIs(action, u"SceneZoomIn") || InIs(action, u"SceneZoomOut"))
        if (SGS_CameraNavigation* navigation = Tarvo_GetCameraNavigation())
            navigation->CameraNavigation_ZoomStep(InIs(action, u"SceneZoomIn") ? 1 : 0, 1.0f, 0,
                                                  -SGS_CameraNavigation::kNone, SGS_CameraNavigation::kNone, 0);
    return 0;
}

// First stage for a released button. A result of 0 or more ends the handling and is returned as it
// is, while -1 lets the later stages see the same action. Selecting a tab returns -1 for that
// reason: the tab is switched here and the rest of the chain still runs.
int32_t SGS_Tarvo::Tarvo_RunTabs(USI_Node_Button* button, const MOS_StringTemp& action)
{
    if (InIs(action, u"UserTab"))
    {
        TarvoMenuUserTabClicked.Event_Fire();
        Tarvo_SelectTab(Text(u"UserTab"));
        Tarvo_RefreshTabs();
        return -1;
    }
    if (InIs(action, u"CloseSceneTab"))
    {
        USI_Node_Button* tab = nullptr;
        // The close button sits inside the tab button, so the search starts at its parent;
        // starting at the button itself would find the close button and read the wrong action.
        for (USI_Node* node = button->m_Parent; node && !tab; node = node->m_Parent)
            tab = USI_Node_Button::DynamicCast(node);
        if (tab)
        {
            // The room id is the number in the tab's action. It is read before the tab is closed,
            // so that the event can still name the room.
            const int32_t roomId = InReadNumber(MOS_StringTemp(tab->Action));
            Tarvo_CloseRoomTab();
            TarvoMenuSceneTabClosed.Event_Fire(roomId);
        }
        return 0;
    }
    // Recognized by the name of the button, because its action holds the room id and differs from
    // room to room. The tab's flashing ends with the click, and the general switch is recomputed
    // after that flag is cleared, since other tabs may still be flashing.
    if (InIs(MOS_StringTemp(button->m_Name), u"SceneTabButton"))
    {
        const Text name(action);
        Tarvo_SelectTab(name);
        Tarvo_RefreshTabs();
        Tarvo_SetStateOf(button, Text(u"FlashingState"), 0);
        m_RoomTabFlashing = 0;
        Tarvo_SetSwitch(MOS_StringTemp(u"NoTabsFlashingSwitch"), Tarvo_IsAnyTabFlashing() ? 1 : 0);
        TarvoMenuSceneTabClicked.Event_Fire(InReadNumber(action));
        return -1;
    }
    if (InIs(action, u"CloseTab"))
    {
        USI_Node_ListBoxItem* item = nullptr;
        // Unlike the search for the room tab, this one starts at the button itself and then
        // climbs, so it also works if the clicked button is the list item. The chat id comes from
        // the item's action: "ChatTab-42" closes chat 42.
        for (USI_Node* node = button; node && !item; node = node->m_Parent) item = USI_Node_ListBoxItem::DynamicCast(node);
        if (item) Tarvo_CloseChatTab(InReadNumber(MOS_StringTemp(InWithoutChatTabMark(MOS_StringTemp(item->Action)))));
        return 0;
    }
    // A click on a chat's list item selects it. The 8 skipped characters are the length of
    // "ChatTab-"; the full action is the tab's name, the number after it the chat id.
    if (USI_Node_ListBoxItem::DynamicCast(button) && InBeginsWith(action, u"ChatTab-"))
    {
        const int32_t id = InReadNumber(MOS_StringTemp(action.m_Text + 8, action.m_Length - 8));
        Tarvo_SelectTab(Text(action));
        Tarvo_SetChatTabFlashing(id, 0);
        Tarvo_RefreshTabs();
        TarvoMenuChatTabClicked.Event_Fire(id);
        return -1;
    }
    if (InIs(action, u"Fullscreen"))
    {
        SGI_Role<SGI_Commands>().Commands_Handle(Text(u"tarvo://ToggleFullscreen()"), 0);
        return -1;
    }
    // Switches option 12 between 0 and 1, the same option that the "AntiAliasing" action of
    // Tarvo_RunPages changes. Without an options object the new value is 1.
    if (InIs(action, u"HD"))
    {
        const SGD_Options* options = SGP_PresenceHost::PresenceHost_Options();
        Tarvo_SetOption(12, options && options->Options_GetRenderQuality() != 0 ? 0 : 1);
        return 0;
    }
    return -1;
}

// Second stage for a released button: browser buttons, the menus, the mini gallery and the
// inventory buttons. Much of it goes by the ending of the action, so a new action that ends in
// "Menu", "Mini" or "Inv" is caught here and never reaches the pages or room stages.
int32_t SGS_Tarvo::Tarvo_RunStrip(USI_Node_Button* button, const MOS_StringTemp& action)
{
    SGI_InterfaceController* ui = SGI_GetInterfaceController();
    if (InIs(action, u"Back") || InIs(action, u"Forward") || InIs(action, u"Stop") || InIs(action, u"Reload"))
    {
        if (ui) ui->ClickBrowserButton.Event_Fire(button);
        return 0;
    }
    if (InIs(action, u"LoadDjBrowser"))
    {
        Tarvo_ShowLoadDjBrowserButton(0);
        if (ui) ui->LoadDjBrowser.Event_Fire();
        return 0;
    }
    if (InIs(action, u"ChatRadar"))
    {
        auto* window = USI_Node_Window::DynamicCast(Tarvo_Find(MOS_StringTemp(u"ChatRadarRequestWindow")));
        if (window && window->state == USI_Node_Window::STATE_SHOWN)
            Tarvo_ShowWindow(Text(u"ChatRadarRequestWindow"), 0);
        else
        {
            Tarvo_ShowWindow(Text(u"ChatRadarRequestWindow"), 1);
            Tarvo_CloseMenu(0);
        }
        return 0;
    }
    // The action is also the name of the menu node to open. An unknown name returns 1 and ends the
    // chain. A click on the menu that is already open closes it; any other open menu is closed
    // before the new one opens.
    if (action.m_Length > 0 && InEndsWith(action, u"Menu"))
    {
        USI_Node_Window* window = Menu_GetWindow();
        USI_Node_Menu* menu = window ? USI_Node_Menu::DynamicCast(window->FindNodeByName(action)) : nullptr;
        if (!menu) return 1;
        if (menu == m_OpenMenu)
        {
            Tarvo_CloseWindows();
            return 0;
        }
        Tarvo_CloseMenu(0);
        Tarvo_OpenMenu(menu);
        return 0;
    }
    // One row per item family, with its type in the mini gallery strip and its number in the user
    // gallery. The two numberings differ: "SmileyMini" shows strip type 2, "SmileyInv" toggles
    // gallery 1. A gallery of -1 means that there is none, so "RoomInv" fires nothing.
    static const struct
    {
        const char16_t* begin;
        int32_t strip;
        int32_t gallery;
    } kKinds[] = {{u"Cloth", 0, 2}, {u"Anim", 1, 0}, {u"Smiley", 2, 1}, {u"Item", 3, 3}, {u"Room", 4, -1}};
    if (InEndsWith(action, u"Mini"))
    {
        Tarvo_CloseMenu(0);
        // An action ending in "Mini" that fits no family leaves -1, with which Tarvo_ShowStrip
        // only refreshes the view.
        int32_t type = -1;
        for (const auto& kind : kKinds)
            if (InBeginsWith(action, kind.begin)) type = kind.strip;
        Tarvo_ShowStrip(type, 1);
        return 0;
    }
    if (InEndsWith(action, u"Inv"))
    {
        Tarvo_CloseMenu(0);
        for (const auto& kind : kKinds)
            if (kind.gallery >= 0 && InBeginsWith(action, kind.begin) && ui)
                ui->FireIntegerEvent(MOS_StringTemp(u"ShowUserGalleryToggling"), kind.gallery);
        return 0;
    }
    if (InIs(action, u"Preview"))
    {
        Tarvo_OpenPage(Text(u"market/shop/?list=try"));
        return 0;
    }
    if (InIs(action, u"Minimize"))
    {
        SGS_SceneHost::SceneHost_RequestMinimized(0);
        return 0;
    }
    if (InIs(MOS_StringTemp(button->m_Name), u"MiniGalleryCloseButton"))
    {
        if (SGD_Options* options = SGP_PresenceHost::PresenceHost_Options())
            options->Options_SetShowMiniGallery(0);
        Tarvo_SetViewMode(4);
        Tarvo_UpdateGalleryButtons();
        return 0;
    }
    return -1;
}

// Third stage for a released button: web pages, status, logout, options and display filters. Most
// branches fall through to the end, where a plain button returns -1 and its action goes on to
// Tarvo_RunRoom. An action handled both here and there would therefore run twice.
int32_t SGS_Tarvo::Tarvo_RunPages(USI_Node_Button* button, const MOS_StringTemp& action)
{
    SGI_InterfaceController* ui = SGI_GetInterfaceController();
    SGD_Options* options = SGP_PresenceHost::PresenceHost_Options();
    const SGD_User* own = InputOwnUser();
    const Text ownName = own ? own->m_Name : Text();
    bool matched = false;
    for (const auto& page : kInPages)
        if (InIs(action, page.action))
        {
            Tarvo_OpenPage(Text(page.path));
            matched = true;
        }
    if (matched)
    {
    }
    else if (InIs(action, u"Tasks") || InIs(action, u"ViewXP") || InIs(action, u"Badges"))
    {
        // The user name is encoded because it may hold characters that would break the path.
        // Without an own user the name is empty and the path ends right after "badges/" before the
        // style is added.
        Text path(u"users/badges/");
        path += Tarvo_EncodeUrlPart(ownName);
        path += Text(InIs(action, u"Badges") ? u"?style=grid" : u"?style=list");
        Tarvo_OpenPage(path);
    }
    else if (InIs(action, u"XpCharts") || InIs(action, u"ViewXPLevel"))
    {
        Text path(u"charts/xp/alltime?user=");
        path += Tarvo_EncodeUrlPart(ownName);
        Tarvo_OpenPage(path);
    }
    else if (InIs(action, u"BuyQX"))
        Tarvo_OpenCredits();
    else if (InIs(action, u"SellAllItems"))
        Tarvo_SellAll(0);
    else if (InIs(action, u"SellAllOutfits"))
        Tarvo_SellAll(1);
    else if (InIs(action, u"StatusVisible"))
        Tarvo_RequestState(1);
    else if (InIs(action, u"StatusAway"))
        Tarvo_RequestState(2);
    else if (InIs(action, u"StatusOccupied"))
        Tarvo_RequestState(3);
    else if (InIs(action, u"StatusInvisible"))
        Tarvo_RequestState(0);
    else if (InIs(action, u"Logout"))
    {
        if (OS_GlobalEvents* events = OS_GlobalEvents::GetInstance()) events->RequestLogout.Event_Fire();
    }
    else if (InIs(action, u"Quit"))
    {
        if (OS_GlobalEvents* events = OS_GlobalEvents::GetInstance()) events->RequestShutDown.Event_Fire(Text(), 0);
    }
    else if (InIs(action, u"ShowWebBrowser") || InIs(action, u"HideWebBrowser"))
    {
        if (ui) ui->ShowHideWebBrowser.Event_Fire(InIs(action, u"ShowWebBrowser") ? 1 : 0);
    }
    else if (InIs(action, u"Profile"))
    {
        if (ui) ui->FireStringEvent(MOS_StringTemp(u"ShowNickPage"), MOS_StringTemp(ownName));
    }
    else if (InIs(action, u"RoomHistoryBack") || InIs(action, u"RoomHistoryNext"))
    {
        Tarvo_HistoryStep(InIs(action, u"RoomHistoryNext") ? 1 : 0);
        return 0;
    }
    else if (InIs(action, u"AutoStart"))
    {
        Tarvo_SetOption(2, SGI_Role<SGI_UserSettings>().UserSettings_IsAutostartSet() ? 0 : 1);
    }
    else if (InIs(action, u"Flags"))
    {
        // The option is toggled first and then read again, so that the room option follows the
        // value actually stored and not the one that was asked for.
        Tarvo_SetOption(3, options && options->Options_GetShowCountryFlags() ? 0 : 1);
        Tarvo_SetRoomOption(1, options ? options->Options_GetShowCountryFlags() : 0);
    }
    else if (InIs(action, u"ShowCountryFlags"))
    {
        if (options) options->Options_SetShowCountryFlags(options->Options_GetShowCountryFlags() ? 0 : 1);
        Tarvo_SetRoomOption(1, options ? options->Options_GetShowCountryFlags() : 0);
    }
    else if (InIs(action, u"RandomChat"))
        Tarvo_SetOption(4, options && options->Options_GetAllowChatNow() ? 0 : 1);
    else if (InIs(action, u"AntiAliasing"))
        Tarvo_SetOption(12, options && options->Options_GetRenderQuality() ? 0 : 1);
    else if (InIs(action, u"LowBandwidth"))
        Tarvo_SetOption(13, options && SGA_AssetController::AssetController_IsLowBandwidth(options) ? 0 : 1);
    else if (InIs(action, u"ConfirmItemBuy"))
        Tarvo_SetOption(14, options && options->Options_GetConfirmItemPurchase() ? 0 : 1);
    else if (InIs(action, u"ShowUserLabels"))
    {
        if (options) options->Options_SetShowUsernameLabels(options->Options_GetShowUsernameLabels() ? 0 : 1);
        Tarvo_SetRoomOption(0, options ? options->Options_GetShowUsernameLabels() : 0);
    }
    else if (InIs(action, u"ShowItemLabels"))
    {
        if (options) options->Options_SetShowItemLinkLabels(options->Options_GetShowItemLinkLabels() ? 0 : 1);
        Tarvo_SetRoomOption(2, options ? options->Options_GetShowItemLinkLabels() : 0);
    }
    else if (InIs(action, u"ShowAllItems") || InIs(action, u"ShowOwnItems") || InIs(action, u"ShowForeignItems"))
    {
        // The three filters exclude each other: exactly one of the room options 3, 4 and 5 is set
        // and the other two are cleared. The command then tells the room itself. This branch
        // returns 0 directly and so skips the close-on-click step below.
        Tarvo_SetRoomOption(3, InIs(action, u"ShowAllItems") ? 1 : 0);
        Tarvo_SetRoomOption(4, InIs(action, u"ShowOwnItems") ? 1 : 0);
        Tarvo_SetRoomOption(5, InIs(action, u"ShowForeignItems") ? 1 : 0);
        Tarvo_RoomCommand(SGS_MenuCommand_FromName(action), Text());
        return 0;
    }
    else if (InIs(action, u"ShowDecoItems"))
    {
        USI_Node* item = Tarvo_Find(MOS_StringTemp(u"ShowDecoMenuItem"));
        auto* icon = item ? USI_Node_Switch::DynamicCast(item->FindNodeByName(MOS_StringTemp(u"IconSwitch"))) : nullptr;
        // The new state is taken from the icon in the menu: if its first child is showing, the
        // option is set to 1, otherwise to 0. A missing menu item or icon also gives 0.
        Tarvo_SetRoomOption(7, icon && icon->ActiveChild == 0 ? 1 : 0);
        Tarvo_RoomCommand(SGS_MenuCommand_FromName(action), Text());
        return 0;
    }
    else if (InIs(action, u"PickOwnItems") || InIs(action, u"RemoveForeignItems"))
        Tarvo_RoomCommand(SGS_MenuCommand_FromName(action), Text());
    else if (InIs(action, u"RotateScene"))
        Tarvo_ShowWindow(Text(u"RotateSceneWindow"), 1);
    else if (InIs(action, u"CloseRotateScene"))
        Tarvo_ShowWindow(Text(u"RotateSceneWindow"), 0);
    else
        for (const auto& item : kInLanguageItems)
            if (InIs(action, item.action)) Tarvo_SetOption(item.option, 1);
    if (USI_Node_MenuItem* menuItem = USI_Node_MenuItem::DynamicCast(button); menuItem && menuItem->CloseOnClick)
    {
        // A menu entry whose action is a room or chat row (room settings, room information, the balloon
        // places) runs it as well: closing the menu alone left those entries doing nothing.
        Tarvo_RunRoom(action);
        // The result of Tarvo_RunRoom is dropped, since the click is finished here in any case.
        // Returning 0 also keeps ProcessNotificationEvent from calling Tarvo_RunRoom a second time
        // for the same action.
        Tarvo_CloseMenu(0);
        return 0;
    }
    return -1;
}

// Fourth stage for a released button, also called by Tarvo_RunPages for menu entries that close on
// click. It deals with the room and chat rows; an action it does not know returns -1 and goes on
// to the chat input and chat radar stages.
int32_t SGS_Tarvo::Tarvo_RunRoom(const MOS_StringTemp& action)
{
    SGI_InterfaceController* ui = SGI_GetInterfaceController();
    SGS_MainMenuApplet* view = Tarvo_GetAppletView();
    const bool room = view && view->MainMenuApplet_GetKind() == SGS_MainMenuApplet::KIND_CHAT_SCENE;
    const SGD_User* own = InputOwnUser();
    if (InIs(action, u"Photo"))
    {
        if (ui) ui->FireStringEvent(MOS_StringTemp(u"ShowSnapshotMenu"), MOS_StringTemp());
        return 0;
    }
    if (InIs(action, u"MiniGallery"))
    {
        // The strip is toggled only if its window exists in the layout. Otherwise the option would
        // change with nothing on screen to show it; the click counts as handled either way.
        if (Tarvo_Find(MOS_StringTemp(u"MiniGalleryWindow")))
        {
            if (SGD_Options* options = SGP_PresenceHost::PresenceHost_Options())
                options->Options_SetShowMiniGallery(InputOption(u"showminigallery") ? 0 : 1);
            Tarvo_SetViewMode(4);
            Tarvo_UpdateGalleryButtons();
        }
        return 0;
    }
    if (InIs(action, u"MeInfo"))
    {
        if (ui) ui->FireStringEvent(MOS_StringTemp(u"ShowNickPage"), MOS_StringTemp(own ? own->m_Name : Text()));
        return 0;
    }
    if (InIs(action, u"MeSettings"))
    {
        Tarvo_OpenPage(Text(u"settings"));
        return 0;
    }
    if (InIs(action, u"FaceEdit"))
    {
        if (ui) ui->FireEvent(MOS_StringTemp(u"ShowFaceEditor"));
        return 0;
    }
    // The action name is turned into a command, and the commands without an argument are simply
    // passed on to the applet of the matching kind. They count as handled even if that applet is
    // not the current one and the command was dropped.
    switch (const SGS_MenuCommand command = SGS_MenuCommand_FromName(action))
    {
    case SGS_MenuCommand::CHAT_INFO:
    case SGS_MenuCommand::CHAT_SCROLL_UP:
    case SGS_MenuCommand::CHAT_SCROLL_DOWN:
    case SGS_MenuCommand::CHAT_SCROLL_END:
    case SGS_MenuCommand::SEND_PM:
    case SGS_MenuCommand::SAVE_CHAT_LOG:
        Tarvo_ChatCommand(command, Text());
        return 0;
    case SGS_MenuCommand::SAVE_ROOM_CHAT_LOG:
    case SGS_MenuCommand::ROOM_SCROLL_UP:
    case SGS_MenuCommand::ROOM_SCROLL_DOWN:
    case SGS_MenuCommand::ROOM_SCROLL_END:
    case SGS_MenuCommand::END_ROOM_EDIT:
        Tarvo_RoomCommand(command, Text());
        // Ending the room edit is passed on and yet reported as not handled, so the remaining
        // stages still see the release. The other commands of this group stop here.
        return command == SGS_MenuCommand::END_ROOM_EDIT ? -1 : 0;
    default: // the commands below, and actions that are no command
        break;
    }
    if (InIs(action, u"RoomInfo"))
    {
        if (room && ui) ui->FireIntegerEvent(MOS_StringTemp(u"ShowRoomInfo"), view->MainMenuApplet_GetRoomId());
        return 0;
    }
    if (InIs(action, u"BeginRoomEdit"))
    {
        Tarvo_RoomCommand(SGS_MenuCommand_FromName(action), Text());
        // Beginning to edit also brings up the strip with the items. The toggle is 0, so a strip
        // that already shows them stays open.
        Tarvo_ShowStrip(SGS_MiniGallery::ITEMS, 0);
        return 0;
    }
    if (InIs(action, u"RoomSettings"))
    {
        if (room)
        {
            Text path(u"scenes/edit/");
            path += Text(view->MainMenuApplet_GetRoomId());
            Tarvo_OpenPage(path);
        }
        return 0;
    }
    for (const auto& item : kInBalloonItems)
        if (InIs(action, item.action))
        {
            Tarvo_SetOption(item.option, 1);
            return 0;
        }
    for (const auto& item : kInEditButtons)
        if (InIs(action, item.action))
        {
            SceneEditButtonClicked.Event_Fire(item.button);
            return 0;
        }
    if (InIs(action, u"ItemInfo")) return 0;
    return -1;
}

// Handles typing and Enter in the two chat fields and the buttons next to them. A result of 0 or 1
// is returned by ProcessNotificationEvent unchanged, and -1 means the event belongs to none of
// these. The private chat, room lines and discussions each have their own time of last sending, so
// one does not hold back another.
int32_t SGS_Tarvo::Tarvo_RunChatInput(const MOS_StringTemp& name, USI_Node* source, const MOS_StringTemp& action)
{
    const bool changed = InIs(name, u"TextChanged");
    const bool enter = InIs(name, u"EnterPressed");
    const bool released = InIs(name, u"ButtonReleased");
    const MOS_StringTemp sourceName(source ? MOS_StringTemp(source->m_Name) : MOS_StringTemp());
    SGS_MainMenuApplet* view = Tarvo_GetAppletView();
    const bool chat = view && view->MainMenuApplet_GetKind() == SGS_MainMenuApplet::KIND_PRESENCE_CHAT;
    const bool room = view && view->MainMenuApplet_GetKind() == SGS_MainMenuApplet::KIND_CHAT_SCENE;
    const float now = Tarvo_Now();
    auto clear = [](USI_Node_Edit* edit)
    {
        edit->SetText(MOS_StringTemp(), 0);
        edit->SetCursorPosition(0);
    };

    if ((changed || enter) && InIs(sourceName, u"ChatEdit"))
    {
        USI_Node_Edit* edit = USI_Node_Edit::DynamicCast(source);
        if (!edit) return 1;
        const Text text = edit->Text;
        if (changed)
        {
            if (InBeginsWith(MOS_StringTemp(text), u"/") || !chat) return 1;
            // A typing notice goes out at most once in 5.0 on the clock of Tarvo_Now. After one at
            // 10.0, changes up to and including 15.0 send nothing. The time is kept by the applet,
            // not in a member here as for the room. Text starting with "/" never sends a notice.
            if (now > view->MainMenuApplet_GetLastTypingTime() + 5.0f)
            {
                Tarvo_ChatCommand(SGS_MenuCommand::TYPING_NOTIFICATION, Text());
                view->MainMenuApplet_SetLastTypingTime(now);
            }
            return 0;
        }
        if (text.StringMemory_IsEmpty()) return 1;
        // Enter within 0.5 of the last message only plays the refusal sound. The field is not
        // cleared, so the text can be sent a moment later. An empty field has already returned
        // above and makes no sound.
        if (!(now > m_LastChatSendTime + 0.5f))
        {
            Tarvo_PlaySound(u"NotAllowed");
            return 0;
        }
        if (!chat) return 1;
        Tarvo_ChatCommand(SGS_MenuCommand::CHAT_MESSAGE, text);
        clear(edit);
        m_LastChatSendTime = now;
        return 0;
    }
    if ((changed || enter) && InIs(sourceName, u"RoomChatEdit"))
    {
        USI_Node_Edit* edit = USI_Node_Edit::DynamicCast(source);
        if (!edit) return 1;
        const Text text = edit->Text;
        if (changed)
        {
            if (InBeginsWith(MOS_StringTemp(text), u"/") || !room || !view->MainMenuApplet_TakesRoomLines())
                return 1;
            if (now > m_LastRoomTypingTime + 5.0f)
            {
                Tarvo_RoomCommand(SGS_MenuCommand::TYPING_NOTIFICATION, Text());
                m_LastRoomTypingTime = now;
            }
            return 0;
        }
        if (text.StringMemory_IsEmpty()) return 1;
        // A room that is gone, or not back yet, takes no line: it stays in the field, with a notice.
        if (!room)
        {
            Tarvo_RefuseRoomLine();
            return 1;
        }
        // From here on view is not null, because room is only true for an existing applet. The
        // room is open but takes no lines at the moment; the text stays in the field.
        if (!view->MainMenuApplet_TakesRoomLines())
        {
            Tarvo_RefuseRoomLine();
            return 0;
        }
        if (now > m_LastRoomSendTime + 1.0f)
        {
            // The Control key is read at the moment of Enter and turns the line into a shout. The
            // field is cleared and the time stored only after a line was passed on, so a refused
            // one does not extend the wait.
            Tarvo_RoomCommand(
                InControlDown() ? SGS_MenuCommand::SHOUT_MESSAGE : SGS_MenuCommand::TALK_MESSAGE, text);
            clear(edit);
            m_LastRoomSendTime = now;
            if (SGS_TutorialAppState* tutorial = SGS_TutorialAppState::GetInstance())
                tutorial->TutorialAppState_UserRoomChat();
        }
        else
            Tarvo_PlaySound(u"NotAllowed");
        return 0;
    }
    // Past this point only released buttons matter; the text and Enter events of other fields end
    // here.
    if (!released) return -1;
    if (InIs(action, u"RoomShout") || InIs(action, u"RoomDiscuss"))
    {
        USI_Node_Edit* edit = m_RoomChatEdit.Get();
        if (!edit || !room) return 1;
        const bool shout = InIs(action, u"RoomShout");
        Text text = edit->Text;
        if (!shout)
        {
            // Only a discussion's text is cleaned: tabs and line breaks become single spaces, so
            // "a", tab, "b" gives "a b". The work is done on a copy, and the field keeps the
            // original text if the line is refused.
            std::u16string cleaned(text.StringMemory_GetText(), size_t(text.StringMemory_GetLength()));
            for (char16_t& c : cleaned)
                if (c == u'\t' || c == u'\r' || c == u'\n') c = u' ';
            text = Text(MOS_StringTemp(cleaned.data(), int32_t(cleaned.size())));
            // A text of blanks only is empty once cleaned.
            bool blank = true;
            for (char16_t c : cleaned) blank = blank && c == u' ';
            if (blank) return 1;
        }
        if (text.StringMemory_IsEmpty()) return 1;
        if (!view->MainMenuApplet_TakesRoomLines())
        {
            Tarvo_RefuseRoomLine();
            return 0;
        }
        // The reference picks which time is both checked and updated. A shout shares its time with
        // lines sent by Enter and waits 1.0, so switching between the two does not get round the
        // limit. A discussion has its own time and waits 10.0.
        float& last = shout ? m_LastRoomSendTime : m_LastDiscussionTime;
        if (now > last + (shout ? 1.0f : 10.0f))
        {
            Tarvo_RoomCommand(shout ? SGS_MenuCommand::SHOUT_MESSAGE : SGS_MenuCommand::START_DISCUSSION,
                              text);
            clear(edit);
            last = now;
        }
        else
            Tarvo_PlaySound(u"NotAllowed");
        return 0;
    }
    if (InIs(sourceName, u"WhisperButton"))
    {
        // Leaving whisper mode has two sides: the target shown in the menu is cleared here, and
        // the room applet, if there is one, is told to stop whispering.
        Tarvo_SetWhisperTarget(0, Text());
        if (room) view->MainMenuApplet_EndWhisper();
        return 0;
    }
    return -1;
}

// Last stage for a released button: the window for finding a random chat partner. Besides 0 for
// handled and -1 for unknown it can return -2, with which ProcessNotificationEvent goes straight
// to its end and returns 1.
int32_t SGS_Tarvo::Tarvo_RunChatRadar(const MOS_StringTemp& action)
{
    auto choice = [this](const char16_t* name)
    { return USI_Node_Choice::DynamicCast(Tarvo_Find(MOS_StringTemp(name))); };
    auto selected = [](USI_Node_Choice* node) { return node && node->GetChoiceIndex() == 1; };
    if (InIs(action, u"ChatRadarClose"))
    {
        Tarvo_ShowWindow(Text(u"ChatRadarRequestWindow"), 0);
        return 0;
    }
    if (InIs(action, u"ChatRadarGirls") || InIs(action, u"ChatRadarBoys"))
    {
        USI_Node_Choice* girls = choice(u"ChatRadarGirlsChoice");
        USI_Node_Choice* boys = choice(u"ChatRadarBoysChoice");
        // Keeps at least one of the two choices selected. If a click has just switched off the
        // last one, the other is switched on: turning off girls while boys is off selects boys.
        if (!selected(girls) && !selected(boys))
            if (USI_Node_Choice* other = InIs(action, u"ChatRadarGirls") ? boys : girls) other->SetChoiceIndex(1);
        return 0;
    }
    if (InIs(action, u"ChatRadarSearch"))
    {
        const bool girls = selected(choice(u"ChatRadarGirlsChoice"));
        const bool boys = selected(choice(u"ChatRadarBoysChoice"));
        // Boys alone gives 0, girls alone 1. Both together, or neither, gives 2.
        const int32_t gender = boys && !girls ? 0 : girls && !boys ? 1 : 2;
        auto* slider = USI_Node_Slider::DynamicCast(Tarvo_Find(MOS_StringTemp(u"ChatRadarAgeSlider")));
        const int32_t age = slider ? slider->Value : 0;
        SGS_MainMenuApplet* view = Tarvo_GetAppletView();
        // The request carries the id of the room the user is in, or 0 if the current applet is not
        // a room.
        const int32_t roomId = view && view->MainMenuApplet_GetKind() == SGS_MainMenuApplet::KIND_CHAT_SCENE
                                   ? view->MainMenuApplet_GetRoomId()
                                   : 0;
        if (SGP_PresenceController* presence = SGP_PresenceController::GetInstance())
        {
            presence->Presence_RequestRandomChatSession(MOS_Locale::GetLanguageCode(SGI_GetLanguageIndex()),
                                                        roomId, age, gender);
            Tarvo_ShowWindow(Text(u"ChatRadarRequestWindow"), 0);
            Tarvo_WatchRandomChatRequest(presence, nullptr);
        }
        else
            Tarvo_ShowWindow(Text(u"ChatRadarRequestWindow"), 0);
        Tarvo_EnableControl(MOS_StringTemp(u"ChatRadarButton"), 0);
        return -2;
    }
    if (InIs(action, u"ChatRadarAccept"))
    {
        if (SGI_InterfaceController* ui = SGI_GetInterfaceController())
            ui->FireEvent(MOS_StringTemp(u"RandomChatRequestClicked"));
        return 0;
    }
    if (InIs(action, u"ChatRadarDecline"))
    {
        // The window is closed and the waiting for an answer stopped before the refusal is sent.
        // Both happen even without a presence controller.
        Tarvo_ShowWindow(Text(u"ChatRadarAcceptWindow"), 0);
        Tarvo_StopRandomChatAccept();
        if (SGP_PresenceController* presence = SGP_PresenceController::GetInstance())
            presence->Presence_AnswerRandomChatRequest(0);
        return 0;
    }
    return -1;
}

// Entry point for notifications from the controls. A released button runs through the stages tabs,
// strip, pages, room, chat input and chat radar in this order until one returns 0 or more. The
// order decides who gets an action that several stages could match, so it must not be changed
// lightly.
int32_t SGS_Tarvo::ProcessNotificationEvent(USI_NotificationEvent& event)
{
    // A menu marked as garbage, or one without a window, handles nothing; the stages below look up
    // controls and change them, which needs a living window.
    if (m_Flags & DAB_Node::FLAG_GARBAGE) return 1;
    if (!Menu_GetWindow()) return 1;
    const MOS_StringTemp name(event.name);
    USI_Node_Button* button = USI_Node_Button::DynamicCast(event.source);
    const bool released = InIs(name, u"ButtonReleased");
    // The mark works once: the next release, from whatever control, is swallowed and the mark is
    // cleared, so later clicks work normally.
    if (released && m_SuppressNextRelease)
    {
        m_SuppressNextRelease = 0;
        return 1;
    }
    // The button's action is held in a local text for the whole method. The stages compare against
    // this one, even after an earlier stage has closed or changed the tab that was clicked.
    const Text actionText = button ? button->Action : Text();
    const MOS_StringTemp action(actionText);
    if (InIs(name, u"ButtonPressed"))
    {
        if (button) Tarvo_RunPressed(action);
        return 0;
    }
    if (InIs(name, u"ControlActivated") && button) return 1;
    bool toEnd = false;
    if (released && button)
    {
        int32_t result = Tarvo_RunTabs(button, action);
        if (result < 0) result = Tarvo_RunStrip(button, action);
        if (result < 0) result = Tarvo_RunPages(button, action);
        if (result < 0) result = Tarvo_RunRoom(action);
        if (result >= 0) return result;
    }
    const int32_t input = Tarvo_RunChatInput(name, event.source, action);
    if (input >= 0) return input;
    if (released && button)
    {
        const int32_t result = Tarvo_RunChatRadar(action);
        if (result >= 0) return result;
        toEnd = result == -2;
    }
    if (!toEnd && InIs(name, u"SliderValueChanged"))
    {
        static const char16_t* const kSliders[4] = {u"VolumeMasterSlider", u"VolumeFXSlider", u"VolumeMusicSlider",
                                                   u"VolumeVideoSlider"};
        // The position of the name in kSliders is the volume kind given to Tarvo_SetVolume, so the
        // order of the names matters. The value passed is the slider's relative one. Other sliders
        // change nothing, yet the event still returns 0.
        if (USI_Node_Slider* slider = USI_Node_Slider::DynamicCast(event.source))
            for (int32_t kind = 0; kind < 4; ++kind)
                if (InIs(MOS_StringTemp(slider->m_Name), kSliders[kind]))
                    Tarvo_SetVolume(kind, slider->GetRelativeValue());
        return 0;
    }
    if (!toEnd && (InIs(name, u"ListBoxScrollUp") || InIs(name, u"ListBoxScrollDown"))) Tarvo_RefreshTabs();
    // Starting to type closes whatever could cover the input: the open menu, the rotate window and
    // the radar request window.
    if (InIs(name, u"EditStarting"))
    {
        Tarvo_CloseMenu(0);
        Tarvo_ShowWindow(Text(u"RotateSceneWindow"), 0);
        Tarvo_ShowWindow(Text(u"ChatRadarRequestWindow"), 0);
    }
    return 1;
}

// Sees the raw input of the window but never consumes it: each path returns 1. It recalls earlier
// chat lines with the arrow keys and closes the menu on a click beside the controls.
int32_t SGS_Tarvo::ProcessInputEvent(USI_InputEvent& event)
{
    if ((m_Flags & DAB_Node::FLAG_GARBAGE) || !Menu_GetWindow()) return 1;
    USI_Handler& handler = Menu_GetHandler();
    if (event.type == USI_InputEvent::KEY_UP && (event.keyCode == IN_KEY_UP || event.keyCode == IN_KEY_DOWN))
    {
        USI_Node_Control* focus = handler.focusControl.Get();
        USI_Node_Edit* edit = USI_Node_Edit::DynamicCast(focus);
        // Only the two chat fields have a recall. With Shift, Control, Alt or the Windows key held
        // the arrows are left alone. Up passes 1 and Down passes 0 as the direction.
        if (edit && (InIs(MOS_StringTemp(edit->m_Name), u"ChatEdit") || InIs(MOS_StringTemp(edit->m_Name), u"RoomChatEdit")) &&
            !InAnyModifierDown())
            Tarvo_RecallChatInput(event.keyCode == IN_KEY_UP ? 1 : 0, edit);
    }
    else if ((event.type == USI_InputEvent::LEFT_DOWN || event.type == USI_InputEvent::RIGHT_DOWN ||
              event.type == USI_InputEvent::MIDDLE_DOWN) &&
             !handler.activeControl.Get())
    {
        // Reached only when no control is active under the click. A click on a menu entry must not
        // close the menu here, or its release would find the menu already gone.
        Tarvo_CloseMenu(0);
        Tarvo_ShowWindow(Text(u"RotateSceneWindow"), 0);
    }
    return 1;
}

// ---- the chat inputs' events ----

SGS_Tarvo::Text SGS_Tarvo::Tarvo_CompletionWord(const Text& text)
{
    const char16_t* data = text.StringMemory_GetText();
    int32_t end = text.StringMemory_GetLength();
    // Walks back from the end to the last space. "hello an" gives "an", while "hello an " ends in
    // a space and gives an empty word. Only the space separates words; other blanks such as tabs
    // are merely trimmed from the ends of the result.
    int32_t begin = end;
    while (begin > 0 && data[begin - 1] != u' ') --begin;
    while (begin < end && InIsBlank(data[begin])) ++begin;
    while (end > begin && InIsBlank(data[end - 1])) --end;
    return Text(MOS_StringTemp(data + begin, end - begin));
}

void SGS_Tarvo::Tarvo_CompleteName()
{
    USI_Node_Edit* edit = m_RoomChatEdit.Get();
    if (!edit) return;
    const int32_t length = edit->Text.StringMemory_GetLength();
    // Completion works only with the cursor behind the last character, because the word is taken
    // from the end of the text and the replacement is put there too.
    if (edit->CursorIndex == 0 || edit->CursorIndex != length) return;
    const Text word = Tarvo_CompletionWord(edit->Text);
    if (word.StringMemory_IsEmpty()) return;
    // The word goes to the room applet as a command, and nothing is changed in the field yet. The
    // replacement is made in OnReplaceInputTextImplementation when the event with the old and the
    // new text arrives.
    Tarvo_RoomCommand(SGS_MenuCommand::USER_NAME_AUTO_COMPLETE, word);
}

void SGS_Tarvo::OnReplaceInputTextImplementation(const EVS_RecordT<Text, Text>& record)
{
    USI_Node_Edit* edit = m_RoomChatEdit.Get();
    if (!edit) return;
    const Text& old = record.Arg<0>();
    const Text& replacement = record.Arg<1>();
    const Text text = edit->Text;
    const int32_t length = text.StringMemory_GetLength();
    const int32_t oldLength = old.StringMemory_GetLength();
    // This test must precede the tail below, whose start would otherwise lie before the text.
    if (oldLength > length) return;
    const MOS_StringTemp tail(text.StringMemory_GetText() + (length - oldLength), oldLength);
    // The field is changed only if it still ends in the old word, ignoring case; if the user has
    // typed on in the meantime, the replacement is dropped. With "hi an", old "an" and new "Anna",
    // the tail starts at 3 and the result is "hi Anna".
    if (tail.m_Length != oldLength || tail.StringTemp_CompareNoCase(MOS_StringTemp(old)) != 0) return;
    Text result(MOS_StringTemp(text.StringMemory_GetText(), length - oldLength));
    result += replacement;
    edit->SetText(MOS_StringTemp(result), 0);
    // The cursor goes to the end, using the length of the text the field now holds. That is also
    // where Tarvo_CompleteName needs it for another completion.
    edit->SetCursorPosition(edit->Text.StringMemory_GetLength());
}

void SGS_Tarvo::Tarvo_NextChatTab()
{
    if (m_ChatTabs.empty()) return;
    // The front of the tab history is taken as the current tab. If there is no history, or its
    // front is not a chat tab, current is -1 and the first chat is chosen.
    const int32_t current = m_TabHistory.empty() ? -1 : Tarvo_FindChatTab(m_TabHistory.front());
    // Steps one further and wraps round: with three tabs, 0 leads to 1 and 2 leads back to 0. With
    // a single tab the same one is selected again.
    const size_t next = current < 0 || size_t(current) + 1 >= m_ChatTabs.size() ? 0 : size_t(current) + 1;
    const Text name = m_ChatTabs[next].name;
    const int32_t id = InReadNumber(MOS_StringTemp(InWithoutChatTabMark(MOS_StringTemp(name))));
    // The same steps as for a click on the chat's list item in Tarvo_RunTabs, including the event,
    // so listeners cannot tell the key from the mouse. A change to one place belongs in the other
    // too.
    Tarvo_SelectTab(name);
    Tarvo_SetChatTabFlashing(id, 0);
    Tarvo_RefreshTabs();
    TarvoMenuChatTabClicked.Event_Fire(id);
}

void SGS_Tarvo::OnUserInputKeyboardImplementation(const EVS_RecordT<const OS_InputMessage*>& record)
{
    const OS_InputMessage* message = record.Arg<0>();
    if (!message || message->m_Type != OS_InputMessage::MT_KEYDOWN) return;
    const int32_t key = message->m_Character;
    // Page Up and Down reach the current applet's scene too, whose camera navigation steps its
    // zoom itself (one step per key); a second step here would zoom twice.
    if (key == IN_KEY_TAB)
    {
        const bool control = InControlDown();
        // Tab alone completes a name in view mode 2, Control with Tab goes to the next chat in
        // view mode 1. Other combinations do nothing.
        if (!control && m_ViewMode == 2)
            Tarvo_CompleteName();
        else if (control && m_ViewMode == 1)
            Tarvo_NextChatTab();
        return;
    }
    // Needs no check of its own, since Tarvo_RoomCommand drops the command unless a room is the
    // current applet.
    if (key == IN_KEY_DELETE) Tarvo_RoomCommand(SGS_MenuCommand::EDIT_PICK, Text());
}

void SGS_Tarvo::OnWhisperModeStartImplementation(const EVS_RecordT<Text>& record)
{
    Tarvo_SetWhisperTarget(1, record.Arg<0>());
}

void SGS_Tarvo::OnWhisperModeEndImplementation(const EVS_RecordT<>&)
{
    Tarvo_SetWhisperTarget(0, Text());
}

void SGS_Tarvo::OnParticipantStateUpdateImplementation(const EVS_RecordT<int32_t>& record)
{
    RTTI_Node* sender = record.m_Event ? record.m_Event->Event_GetSender() : nullptr;
    // Participant updates can come from applets other than the one on display. Only the current
    // one may switch the chat field, or a chat in the background would lock or unlock the wrong
    // input.
    if (!sender || sender != m_CurrentApplet.Get()) return;
    USI_Node_Edit* edit = m_ChatEdit.Get();
    if (!edit) return;
    Tarvo_EnableChatEdit(record.Arg<0>() != 0 ? 1 : 0);
    // The focus is set again after the field was enabled or disabled, since that can change which
    // input is able to take it. Other focus states are left as they are.
    if (m_FocusState == 1 || m_FocusState == 2) Tarvo_FocusInput(m_FocusState);
}
