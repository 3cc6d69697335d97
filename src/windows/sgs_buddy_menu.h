// The context menu of a buddy's avatar in a private chat: its entries are its events. Its layout
// comes with the windows' own layouts. Main thread only.
#pragma once

#include "windows/sgs_menu.h"

#include <cstdint>

namespace EVS_Tag
{
struct StartChat;
struct PokeButtonClicked;
struct AutoTranslateToggled;
struct SendFile;
struct CloseBuddy;
} // namespace EVS_Tag
class SGS_User;

class SGS_BuddyMenu : public SGS_Menu
{
    RTTI_DECLARE_CLASS(SGS_BuddyMenu)

public:
    SGS_BuddyMenu();
    ~SGS_BuddyMenu() override;

    // Starts the window for the buddy's avatar; closed is 1 when no chat session runs.
    void BuddyMenu_Start(SGS_User* avatar, int32_t closed);

    EVS_Event0<SGS_BuddyMenu, EVS_Tag::StartChat> StartChat;
    // The poke's id.
    EVS_Event1<int32_t, SGS_BuddyMenu, EVS_Tag::PokeButtonClicked> PokeButtonClicked;
    EVS_Event0<SGS_BuddyMenu, EVS_Tag::AutoTranslateToggled> AutoTranslateToggled;
    EVS_Event0<SGS_BuddyMenu, EVS_Tag::SendFile> SendFile;
    EVS_Event0<SGS_BuddyMenu, EVS_Tag::CloseBuddy> CloseBuddy;

    RTTI_Reference<SGS_User> m_Avatar;
    int32_t m_Closed = 0;
};
