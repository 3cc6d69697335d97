#include "applets/tools/sgx_asset_viewer.h"

RTTI_DEFINE_CLASS(SGX_AssetViewer, "SGX_AssetViewer", SGX_Applet)

SGX_AssetViewer::SGX_AssetViewer()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGX_AssetViewer::~SGX_AssetViewer()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}
