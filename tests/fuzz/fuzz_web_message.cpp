// Web messages from pages: the input is a caller byte, the message name, a NUL and the message
// text. The caller byte picks the calling document (an own page, a foreign one, a plain "http:"
// page of the own domain, none); the call goes the whole road through a page of the bridge, then
// straight to the dispatcher by the name's value, and the bridge's beats run.
#include "fuzz_common.h"
#include "net/net_url.h"
#include "web/net_web_browser_cef.h"
#include "web/spa_web_interface.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
using Text = MOS_StringT<24, 1>;

// A page that shows an own address and keeps nothing of what it is sent.
class FuzzPage : public NET_WebBrowserCef5414
{
public:
    Text GetCurrentURL() override { return Text(u"https://www.tarvo.test/app"); }
    void CallClientToWeb(const Text&, const Text&) override {}
    void TunnelAPICallToWeb(int64_t, uint64_t, const Text&, const Text&) override {}
};

std::string FuzzUtf8(const std::u16string& text)
{
    return port::kernel::Utf16ToUtf8(text);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    if (size == 0) return 0;
    static const char* const kCallers[] = {"https://www.tarvo.test/app", "https://evil.example/",
                                           "http://www.tarvo.test/", ""};
    const char* caller = kCallers[data[0] & 3];
    std::u16string texts[2];
    FuzzSplitAtNul(data + 1, size - 1, texts);
    NET_URL_SetOwnDomain(MOS_StringTemp(u"tarvo.test"));
    {
        SPA_WebInterface bridge;
        FuzzPage page;
        bridge.WebInterface_AttachBrowser(&page);
        page.OnPageCall(FuzzUtf8(texts[0]), FuzzUtf8(texts[1]), nullptr, caller);
        const Text name(MOS_StringTemp(texts[0].data(), int32_t(texts[0].size())));
        const Text text(MOS_StringTemp(texts[1].data(), int32_t(texts[1].size())));
        const int32_t value =
            SPA_WebInterface::GetSpaToClientNames()->EnumByString_GetEnumByString(MOS_StringTemp(name), -1);
        bridge.WebInterface_HandleMessageFromSPA(value < 0 ? 81 : value, text);
        bridge.RTTI_HeartBeatHandler(0, 0, 60, 0.0f, 0.0f);
        bridge.RTTI_HeartBeatHandler(0, 0, 1, 0.0f, 0.0f);
        bridge.WebInterface_DetachBrowser(&page);
    }
    NET_URL_SetOwnDomain(MOS_StringTemp(u""));
    return 0;
}
