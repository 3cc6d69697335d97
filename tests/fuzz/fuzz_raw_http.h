// A loopback HTTP peer for the fuzz targets: it answers each request with the raw bytes it is given
// (status line, headers, body) and closes; a proxy of the environment is not used.
#pragma once

#include "support/net_test_servers.h"

#include <mutex>
#include <string>
#include <thread>
#include <utility>

// Serves one reply per connection: reads the request head, sends the reply, closes.
class FuzzRawHttpServer
{
public:
    FuzzRawHttpServer()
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

// The process's server; made once.
inline FuzzRawHttpServer& FuzzRawHttp()
{
    static FuzzRawHttpServer* server = []
    {
        unsetenv("http_proxy");
        unsetenv("HTTP_PROXY");
        unsetenv("all_proxy");
        unsetenv("ALL_PROXY");
        return new FuzzRawHttpServer();
    }();
    return *server;
}
