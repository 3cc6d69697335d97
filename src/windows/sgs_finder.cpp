/*
 * Registers a window class that adds only instance counting to SGS_Menu.
 */
#include "windows/sgs_finder.h"

RTTI_DEFINE_CLASS(SGS_Finder, "SGS_Finder", SGS_Menu)

SGS_Finder::SGS_Finder()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_Finder::~SGS_Finder()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}
