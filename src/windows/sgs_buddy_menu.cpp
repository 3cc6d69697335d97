#include "windows/sgs_buddy_menu.h"

#include "scene/avatar/sgs_user.h"

RTTI_DEFINE_CLASS(SGS_BuddyMenu, "SGS_BuddyMenu", SGS_Menu)

SGS_BuddyMenu::SGS_BuddyMenu()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_BuddyMenu::~SGS_BuddyMenu()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_BuddyMenu::BuddyMenu_Start(SGS_User* avatar, int32_t closed)
{
    m_Avatar.Reference_Assign(avatar);
    m_Closed = closed;
    Menu_Start(PIG_Point{0, 0}, 0, 0, 0);
}
