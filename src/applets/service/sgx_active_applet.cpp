#include "applets/service/sgx_active_applet.h"

RTTI_DEFINE_CLASS(SGX_ActiveApplet, "SGX_ActiveApplet", RTTI_Node)
RTTI_DEFINE_CLASS(SGX_PictureEditor, "SGX_PictureEditor", SGX_Applet)
RTTI_DEFINE_CLASS(SGX_Item, "SGX_Item", SGX_Applet)

SGX_ActiveApplet::SGX_ActiveApplet()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGX_ActiveApplet::~SGX_ActiveApplet()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGX_Applet* SGX_ActiveApplet::ActiveApplet_GetActiveApplet() const
{
    return m_ActiveApplet.Get();
}
