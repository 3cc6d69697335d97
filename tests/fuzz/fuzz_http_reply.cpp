// HTTP replies: a loopback server answers each request with the input as the raw reply (status
// line, headers, body), read by the HTTP component with its events; the body is then read as a
// reply value of the web requests (escapes and character entities).
#include "fuzz_common.h"
#include "net/net_web_request_thread.h"
#include "port/net/net_http.h"
#include "support/net_test_servers.h"

namespace
{
// Serves one reply per connection: reads the request head, sends the reply, closes.
class RawServer
{
public:
    RawServer()
    {
        m_Listen = nettest::listenLoopback(AF_INET, &m_Port);
        std::thread([this] { Loop(); }).detach();
    }
    void SetReply(std::string reply)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Reply = std::move(reply);
    }
    uint16_t Port() const { return m_Port; }

private:
    void Loop()
    {
        for (;;)
        {
            const int fd = accept4(m_Listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::string head;
            char buffer[4096];
            while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536)
            {
                pollfd p{fd, POLLIN, 0};
                if (poll(&p, 1, 2000) <= 0) break;
                const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                head.append(buffer, size_t(n));
            }
            std::string reply;
            {
                std::lock_guard<std::mutex> lock(m_Lock);
                reply = m_Reply;
            }
            for (size_t sent = 0; sent < reply.size();)
            {
                const ssize_t n = send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += size_t(n);
            }
            shutdown(fd, SHUT_RDWR);
            close(fd);
        }
    }
    int m_Listen = -1;
    uint16_t m_Port = 0;
    std::mutex m_Lock;
    std::string m_Reply;
};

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
    static RawServer* server = []
    {
        unsetenv("http_proxy");
        unsetenv("HTTP_PROXY");
        unsetenv("all_proxy");
        unsetenv("ALL_PROXY");
        return new RawServer();
    }();
    server->SetReply(std::string(reinterpret_cast<const char*>(data), size));
    Events events;
    port::net::Http http(&events);
    http.SetTimeout(2);
    const std::string url = "http://127.0.0.1:" + std::to_string(server->Port()) + "/fuzz";
    http.Get(url);
    const std::string& body = http.TransferredData();
    MOS_StringT<24, 1> text;
    MOS_StringT_SetFromUTF8(text, body.data(), int32_t(body.size()));
    NET_WebRequestThread::WebRequestThread_UnescapeText(
        MOS_StringTemp(text.StringMemory_GetText(), text.StringMemory_GetLength()));
    return 0;
}
