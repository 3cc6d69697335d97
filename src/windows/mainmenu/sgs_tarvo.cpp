#include "windows/mainmenu/sgs_tarvo.h"

RTTI_DEFINE_CLASS(SGS_Tarvo, "SGS_Tarvo", SGS_Menu)

SGS_Tarvo::SGS_Tarvo()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_Tarvo::~SGS_Tarvo()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}
