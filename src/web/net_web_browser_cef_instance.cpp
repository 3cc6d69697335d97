#include "web/net_web_browser_cef_instance.h"

RTTI_DEFINE_CLASS(NET_WebBrowserCefInstance, "NET_WebBrowserCefInstance", RTTI_Node)
RTTI_DEFINE_CLASS(NET_WebBrowserCefInstance5414, "NET_WebBrowserCefInstance5414", NET_WebBrowserCefInstance)

int32_t NET_WebBrowserCef_OpenBrowserCount = 0;

NET_WebBrowserCefInstance::NET_WebBrowserCefInstance()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

NET_WebBrowserCefInstance::~NET_WebBrowserCefInstance()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

NET_WebBrowserCefInstance5414::NET_WebBrowserCefInstance5414()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

NET_WebBrowserCefInstance5414::~NET_WebBrowserCefInstance5414()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

NET_WebBrowserCefInstance* NET_WebBrowserCefApp5414_Create()
{
    return new NET_WebBrowserCefInstance5414();
}
