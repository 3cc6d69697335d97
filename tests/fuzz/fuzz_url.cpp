// Addresses: the parser of the HTTP layer, percent-encoding both ways (encoding then decoding gives
// the bytes back), the network layer's coder, and the checks for auto-login, trusted and internal
// addresses and of the maker's own site.
#include "fuzz_common.h"
#include "net/net_net_code.h"
#include "net/net_url.h"
#include "port/net/net_http.h"
#include "port/net/net_url_code.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    port::net::ParseUrl(bytes);
    port::net::UrlDecode(bytes);
    if (port::net::UrlDecode(port::net::UrlEncode(bytes)) != bytes) std::abort();

    MOS_StringT<24, 1> text;
    MOS_StringT_SetFromUTF8(text, bytes.data(), int32_t(bytes.size()));
    NET_NetCode_Encode(text);
    NET_NetCode_Decode(MOS_StringTemp(text.StringMemory_GetText(), text.StringMemory_GetLength()));
    const MOS_StringTemp address(text.StringMemory_GetText(), text.StringMemory_GetLength());
    bool hasLogin = false;
    NET_URL_HasQuery(address, hasLogin);
    for (const char16_t* domain : {u"tarvo.example.org", u"127.0.0.1"})
    {
        NET_URL_SetOwnDomain(MOS_StringTemp(domain));
        NET_URL_IsTrusted(address, MOS_StringTemp(u"de", 2));
        NET_URL_IsInternalPage(address);
        NET_URL_IsOwnSite(address);
    }
    return 0;
}
