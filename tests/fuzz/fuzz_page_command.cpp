// The browser panel's readers of page data: a page command (first byte: the command, then the
// caller's address and the data as UTF-8 split at the first NUL) and a local error page (the bytes
// as the file, the command's text as the browser's error text).
#include "fuzz_common.h"
#include "net/net_url.h"
#include "support/ui_roles_stand_ins.h"
#include "web/sgs_web_browser_cef.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    static SGS_WebBrowserCef* panel = nullptr;
    if (!panel)
    {
        NET_URL_SetOwnDomain(MOS_StringTemp(u"tarvo.example.org"));
        TST_GetCommands().handleCommand = [](const MOS_StringT<24, 1>&, int32_t) {};
        panel = new SGS_WebBrowserCef();
    }
    if (size == 0) return 0;
    static const char16_t* const kNames[] = {u"navigate.exec", u"auth.autologin", u"webui.close", u"other"};
    const MOS_StringTemp name(kNames[data[0] % 4]);
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t split = rest.find('\0');
    const std::string_view caller = rest.substr(0, split);
    const std::string_view body =
        split == std::string_view::npos ? std::string_view() : rest.substr(split + 1);
    MOS_StringT<24, 1> callerText, bodyText;
    MOS_StringT_SetFromUTF8(callerText, caller.data(), int32_t(caller.size()));
    MOS_StringT_SetFromUTF8(bodyText, body.data(), int32_t(body.size()));
    panel->WebBrowser_RunPageCommand(callerText, MOS_StringT<24, 1>(name), bodyText);

    MOS_StringT<24, 1> page;
    SGS_WebBrowserCef::WebBrowser_MakeErrorPage(std::span<const uint8_t>(data, size), bodyText, -105, page);
    return 0;
}
