#include "scene/avatar/sgs_user.h"

RTTI_DEFINE_CLASS(SGS_User, "SGS_User", SGS_Visual)

SGS_User::SGS_User()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_User::~SGS_User()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}
