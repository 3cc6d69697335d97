#include "windows/sgs_menu.h"

RTTI_DEFINE_CLASS(SGS_Menu, "SGS_Menu", SGS_Member)

SGS_Menu::SGS_Menu()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_Menu::~SGS_Menu()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}
