#include "applets/root/sgx_user.h"

RTTI_DEFINE_CLASS(SGX_User, "SGX_User", SGX_Applet)

SGX_User::SGX_User()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGX_User::~SGX_User()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}
