// HTTP replies: a loopback server answers each request with the input as the raw reply (status
// line, headers, body), read by the HTTP component with its events; the body is then read as a
// reply value of the web requests (escapes and character entities).
#include "fuzz_common.h"
#include "fuzz_raw_http.h"
#include "net/net_web_request_thread.h"
#include "port/net/net_http.h"

namespace
{
class Events : public port::net::HttpEvents
{
public:
    void OnStatus(std::string_view version, int32_t code, std::string_view description) override
    {
        m_Seen += version.size() + description.size() + size_t(code & 1);
    }
    void OnTransfer(int32_t, int64_t, int32_t, std::span<const uint8_t> data) override { m_Seen += data.size(); }
    size_t m_Seen = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    FuzzRawHttpServer& server = FuzzRawHttp();
    server.SetReply(std::string(reinterpret_cast<const char*>(data), size));
    Events events;
    port::net::Http http(&events);
    http.SetTimeout(2);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/fuzz";
    http.Get(url);
    const std::string& body = http.TransferredData();
    MOS_StringT<24, 1> text;
    MOS_StringT_SetFromUTF8(text, body.data(), int32_t(body.size()));
    NET_WebRequestThread::WebRequestThread_UnescapeText(
        MOS_StringTemp(text.StringMemory_GetText(), text.StringMemory_GetLength()));
    return 0;
}
