#include "presence/sgd_user.h"

RTTI_DEFINE_CLASS(SGD_User, "SGD_User", DAB_Node)

SGD_User::SGD_User()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGD_User::~SGD_User()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}
