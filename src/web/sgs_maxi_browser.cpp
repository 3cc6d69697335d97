#include "web/sgs_maxi_browser.h"

#include "net/net_url.h"
#include "platform/os_input_message.h"
#include "platform/os_windows.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "web/net_web_browser_cef.h"

#include <algorithm>

RTTI_DEFINE_CLASS(SGS_MaxiBrowser, "SGS_MaxiBrowser", SGS_WebBrowserCef)

namespace
{
constexpr uint16_t kKeyF5 = 0x74;
constexpr uint16_t kKeyR = 0x52;
} // namespace

SGS_MaxiBrowser::SGS_MaxiBrowser()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_MaxiBrowser::~SGS_MaxiBrowser()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGS_MaxiBrowser::Geometry
SGS_MaxiBrowser::MaxiBrowser_ComputeGeometry(int32_t screenWidth, int32_t windowMode, int32_t contentType)
{
    Geometry g;
    const int32_t widened = screenWidth + (windowMode == 1 || windowMode == 2 ? 16 : 0);
    g.width = std::min(widened, kMaxWidth);
    g.x = contentType != 0 ? g.width / 2 - 1 : screenWidth / 2;
    return g;
}

int32_t SGS_MaxiBrowser::MaxiBrowser_GetCentreY(const Geometry& geometry, int32_t screenHeight)
{
    return (screenHeight + 1) / 2 + geometry.yOffset;
}

int32_t SGS_MaxiBrowser::MaxiBrowser_GetReloadForKey(const OS_InputMessage& message, int32_t control,
                                                     int32_t shift)
{
    if (message.m_Type != OS_InputMessage::MT_KEYDOWN) return RELOAD_NONE;
    if (message.m_Code != kKeyF5 && !(message.m_Code == kKeyR && control)) return RELOAD_NONE;
    return shift ? RELOAD_IGNORING_CACHE : RELOAD;
}

void SGS_MaxiBrowser::OnUserInputKeyboardImplementation(const EVS_RecordT<const OS_InputMessage*>& record)
{
    const OS_InputMessage* message = record.Arg<0>();
    if (!message || !Menu_IsShown() || !WebBrowser_GetBrowser()) return;
    OS_Windows* os = OS_GetInstance();
    const int32_t control = os ? os->OS_IsControlDown(1, 1) : 0;
    const int32_t shift = os ? os->OS_IsShiftDown(1, 1) : 0;
    const int32_t reload = MaxiBrowser_GetReloadForKey(*message, control, shift);
    if (reload != RELOAD_NONE) WebBrowser_GetBrowser()->Reload(reload);
}

int32_t SGS_MaxiBrowser::MaxiBrowser_OpenLink(const Text& url)
{
    if (NET_URL_IsInternalPage(url) && NET_URL_IsOwnSite(url))
    {
        if (NET_WebBrowserCef* browser = WebBrowser_GetBrowser()) browser->LoadUrl(url);
        Menu_Show(1, 1, 0.0f);
        return 1;
    }
    if (SGI_InterfaceController* ui = SGI_GetInterfaceController())
        ui->OpenInWebBrowserSecure.Event_Fire(url, 0);
    return 0;
}

void SGS_MaxiBrowser::OnLinkClickedImplementation(const EVS_RecordT<Text>& record)
{
    MaxiBrowser_OpenLink(record.Arg<0>());
}
