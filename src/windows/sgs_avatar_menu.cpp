#include "windows/sgs_avatar_menu.h"

RTTI_DEFINE_CLASS(SGS_AvatarMenu, "SGS_AvatarMenu", SGS_Menu)

SGS_AvatarMenu::SGS_AvatarMenu()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_AvatarMenu::~SGS_AvatarMenu()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_AvatarMenu::AvatarMenu_Start(int32_t mode)
{
    m_Mode = mode;
    Menu_Start(PIG_Point{0, 0}, 0, 0, 0);
}
