#include "applets/root/sgx_preview.h"

RTTI_DEFINE_CLASS(SGX_Preview, "SGX_Preview", SGX_Applet)

SGX_Preview::SGX_Preview()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGX_Preview::~SGX_Preview()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}
