// The context menus of another user's avatar. SGS_BuddyMenu_Base keeps the target's avatar and user
// data and fills the poke and pair-animation sub-menus; SGS_BuddyMenu is the menu of a buddy's avatar
// in a private chat: a chat, pokes and pair animations, the buddy's pages, joining the buddy's room,
// inviting the buddy, translation, a file and closing the chat. It follows the buddy's room and
// presence while it is open. Main thread only.
#pragma once

#include "windows/sgs_context_menu.h"

#include <cstdint>

namespace EVS_Tag
{
struct StartChat;
struct PokeButtonClicked;
struct AutoTranslateToggled;
struct SendFile;
struct CloseBuddy;
} // namespace EVS_Tag
class SGD_User;
class SGS_User;

class SGS_BuddyMenu_Base : public SGS_ContextMenu
{
    RTTI_DECLARE_CLASS(SGS_BuddyMenu_Base)

public:
    static constexpr int32_t kBuddyMenuKeepVisibleHeight = 80;

    SGS_BuddyMenu_Base();
    ~SGS_BuddyMenu_Base() override;

    int32_t Menu_GetKeepVisibleHeight() override { return kBuddyMenuKeepVisibleHeight; }

    // Fill the poke, poke-for-everybody and pair-animation sub-menus from the poke shop's templates;
    // true when at least one entry was made. Defined with the notifications.
    bool BuddyMenu_Base_SetPokes();
    bool BuddyMenu_Base_SetPokesForAll();
    bool BuddyMenu_Base_SetPairAnims();

    SGS_User* BuddyMenu_Base_GetAvatar() const;
    // The user's data; null once it or the menu is being deleted, so that a late action does
    // nothing.
    SGD_User* BuddyMenu_Base_GetUser() const;

    // The decimal number after the prefix: blanks skipped, an optional '-', the digits up to the
    // first other character; 0 without digits, held to the 32-bit range.
    static int32_t BuddyMenu_Base_ReadNumber(const MOS_StringTemp& text, int32_t start);
    // Whether the text begins with the prefix, letter case included.
    static bool BuddyMenu_Base_HasPrefix(const MOS_StringTemp& text, const char* prefix);

    RTTI_Reference<SGS_User> m_Avatar;
    RTTI_Reference<SGD_User> m_UserData;

protected:
    // The avatar when it is an SGS_User and its user data when that is an SGD_User, else none.
    void BuddyMenu_Base_SetTarget(SGS_User* avatar);
    // The pair-animation action of the template: true when the owner is to start it; false when
    // the item information was shown or the shop or template is missing (logged with the method).
    bool BuddyMenu_Base_HandlePairAnim(int32_t templateId, const char* method);
    // Enables or disables "PairAnimMenu1" and "PairAnimMenu2"; 1 when enabled.
    int32_t BuddyMenu_Base_OfferPairAnims(bool offered);
    // The user's pages, in any letter case: "info" and "profile" the nick page, "outfit" and "rooms"
    // the site's pages; false for any other action.
    bool BuddyMenu_Base_HandlePageAction(const MOS_StringTemp& action);
    // "ShowNickPage" with the user's nick.
    void BuddyMenu_Base_ShowNickPage();
    // The program's site at the path followed by the user's nick as one encoded path segment;
    // nothing for a nick that cannot be one.
    void BuddyMenu_Base_OpenUserPage(const char16_t* path);
};

class SGS_BuddyMenu : public SGS_BuddyMenu_Base
{
    RTTI_DECLARE_CLASS(SGS_BuddyMenu)

public:
    SGS_BuddyMenu();
    ~SGS_BuddyMenu() override;

    // Fills and shows the menu for the buddy's avatar. With sendFileOff "SendFile" is disabled,
    // otherwise "Chat".
    void BuddyMenu_Start(SGS_User* buddyAvatar, int32_t sendFileOff);
    // The room wildcards and "Join" and "Invite".
    void BuddyMenu_UpdateRoomItems();
    // The room entries, the poke entries by presence, then the pair animations.
    void BuddyMenu_UpdatePokes();
    // Enables "PairAnimMenu1" and "PairAnimMenu2" when pair animations are offered; 1 when they are.
    int32_t BuddyMenu_UpdatePairAnims();

    void OnRoomChangedImplementation(const EVS_RecordT<>& record);
    void OnPresenceStateChangedImplementation(const EVS_RecordT<>& record);
    void ContextMenu_HandleMenuItem(const Text& action) override;

    EVS_Event0<SGS_BuddyMenu, EVS_Tag::StartChat> StartChat;
    // The template id of the poke or pair animation.
    EVS_Event1<int32_t, SGS_BuddyMenu, EVS_Tag::PokeButtonClicked> PokeButtonClicked;
    EVS_Event0<SGS_BuddyMenu, EVS_Tag::AutoTranslateToggled> AutoTranslateToggled;
    EVS_Event0<SGS_BuddyMenu, EVS_Tag::SendFile> SendFile;
    EVS_Event0<SGS_BuddyMenu, EVS_Tag::CloseBuddy> CloseBuddy;

private:
    EVS_HandlerTemplate<SGS_BuddyMenu> m_RoomHandler;
    EVS_HandlerTemplate<SGS_BuddyMenu> m_PresenceHandler;
    // The pair-animation fill runs once per menu: -1 not yet, else whether it made entries.
    int32_t m_PairAnimsFilled = -1;
};
