#include "windows/sgs_buddy_menu.h"

// The poke shop's sub-menus are not built yet: no entries, so the menus disable or remove the
// entries that open them.

bool SGS_BuddyMenu_Base::BuddyMenu_Base_SetPokes()
{
    return false;
}

bool SGS_BuddyMenu_Base::BuddyMenu_Base_SetPokesForAll()
{
    return false;
}

bool SGS_BuddyMenu_Base::BuddyMenu_Base_SetPairAnims()
{
    return false;
}
