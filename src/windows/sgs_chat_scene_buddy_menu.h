// The context menu of another user's avatar in a room: the user's pages, whispering, pokes and pair
// animations, ignoring, translation, reporting within an hour of the user's last line, a file, and
// for room owners and staff kicks and bans. It reports the choice through its events with the
// user's id and deletes itself when the user's data goes. Main thread only.
#pragma once

#include "windows/sgs_buddy_menu.h"

#include <cstdint>

namespace EVS_Tag
{
struct WhisperButtonClicked;
struct IgnoreUserClicked;
struct ReportUserClicked;
struct KickUserClicked;
struct BanUserShortClicked;
struct BanUserLongClicked;
struct BanUserVeryLongClicked;
} // namespace EVS_Tag

class SGS_ChatSceneBuddyMenu : public SGS_BuddyMenu_Base
{
    RTTI_DECLARE_CLASS(SGS_ChatSceneBuddyMenu)

public:
    // A user can be reported for this many seconds after his last line.
    static constexpr uint64_t kReportWindowSeconds = 3600;
    static constexpr uint64_t kNoMessage = ~uint64_t(0);

    SGS_ChatSceneBuddyMenu();
    ~SGS_ChatSceneBuddyMenu() override;

    // Fills and shows the menu for the avatar, which must have user data. ignorable: the user may
    // be ignored; canKick: the own user may kick in this room; lastMessageTime: server seconds of
    // the user's last line, kNoMessage for none.
    void ChatSceneBuddyMenu_Start(SGS_User* avatar, int32_t ignorable, int32_t canKick,
                                  uint64_t lastMessageTime);
    // Enables "PairAnimMenu1" and "PairAnimMenu2" when pair animations are offered; 1 when they are.
    int32_t ChatSceneBuddyMenu_UpdatePairAnims();
    // The user's data goes: so does the menu.
    void OnNodeGetsDeletedImplementation(const EVS_RecordT<>& record);
    void ContextMenu_HandleMenuItem(const Text& action) override;

    // Each with the user's id.
    EVS_Event1<int32_t, SGS_ChatSceneBuddyMenu, EVS_Tag::WhisperButtonClicked> WhisperButtonClicked;
    // The user id (0 for everybody in the room) and the template id.
    EVS_Event2<int32_t, int32_t, SGS_ChatSceneBuddyMenu, EVS_Tag::PokeButtonClicked> PokeButtonClicked;
    EVS_Event1<int32_t, SGS_ChatSceneBuddyMenu, EVS_Tag::IgnoreUserClicked> IgnoreUserClicked;
    EVS_Event1<int32_t, SGS_ChatSceneBuddyMenu, EVS_Tag::AutoTranslateToggled> AutoTranslateToggled;
    // The user id and the time of his last line.
    EVS_Event2<int32_t, uint64_t, SGS_ChatSceneBuddyMenu, EVS_Tag::ReportUserClicked> ReportUserClicked;
    EVS_Event1<int32_t, SGS_ChatSceneBuddyMenu, EVS_Tag::KickUserClicked> KickUserClicked;
    EVS_Event1<int32_t, SGS_ChatSceneBuddyMenu, EVS_Tag::BanUserShortClicked> BanUserShortClicked;
    EVS_Event1<int32_t, SGS_ChatSceneBuddyMenu, EVS_Tag::BanUserLongClicked> BanUserLongClicked;
    EVS_Event1<int32_t, SGS_ChatSceneBuddyMenu, EVS_Tag::BanUserVeryLongClicked> BanUserVeryLongClicked;
    EVS_Event1<int32_t, SGS_ChatSceneBuddyMenu, EVS_Tag::SendFile> SendFile;

    uint64_t m_LastMessageTime = kNoMessage;

private:
    EVS_HandlerTemplate<SGS_ChatSceneBuddyMenu> m_UserDeletedHandler;
};
