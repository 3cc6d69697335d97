#include "web/sgs_web_browser_cef.h"

RTTI_DEFINE_CLASS(SGS_WebBrowserCef, "SGS_WebBrowserCef", SGS_Menu)

SGS_WebBrowserCef::SGS_WebBrowserCef()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_WebBrowserCef::~SGS_WebBrowserCef()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_WebBrowserCef::WebBrowser_TunnelAPICallToWeb(int32_t, int32_t, const Text&, const Text&)
{
    RTTI_Class* cls = GetClass();
    if (cls->Class_IsLogEnabled(RTTI_Class::LOG_WARN, cls))
        cls->Class_Log(RTTI_Class::LOG_WARN, "SGS_WebBrowserCef::WebBrowser_TunnelAPICallToWeb",
                       MOS_StringTemp(u"Browser view not set"));
}
