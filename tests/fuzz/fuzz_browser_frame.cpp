// Frames and reports of the browser as the off-screen browser reads them. Each record: a kind
// byte (bit 0 popup, bit 1 JPEG, bit 2 a popup move, bit 3 a popup hide, bit 4 a page call), a
// width and a height byte, a length byte, then that many bytes of picture (or call text). Frames
// go to the browser without a page, whose view is 2 x 2: every larger frame is refused.
#include "web/net_web_browser_cef.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NET_WebBrowserCef5414 browser;
    size_t at = 0;
    while (at + 4 <= size)
    {
        const uint8_t kind = data[at];
        const int32_t w = int8_t(data[at + 1]), h = int8_t(data[at + 2]);
        size_t length = data[at + 3];
        at += 4;
        if (length > size - at) length = size - at;
        const std::span<const uint8_t> bytes(data + at, length);
        at += length;
        if (kind & 4) browser.OnPopupShown(true, w, h);
        if (kind & 8) browser.OnPopupShown(false, -1, -1);
        if (kind & 16)
        {
            const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            const uint32_t third = w;
            browser.OnPageCall(text.substr(0, text.size() / 2), text.substr(text.size() / 2),
                               h & 1 ? &third : nullptr, text);
            browser.OnTitle(text);
            continue;
        }
        browser.OnPaint(kind & 1,
                        (kind & 2) ? port::browser::PictureFormat::kJpeg : port::browser::PictureFormat::kPng,
                        bytes, w, h);
        browser.DeliverPaint(0);
        browser.IsTransparentAt({w, h}, 3);
    }
    return 0;
}
