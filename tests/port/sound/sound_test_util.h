// Helpers of the sound tests: WAV bytes, a loopback HTTP server, condition waits.
#pragma once

#include "support/test_paths.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace soundtest
{

inline void put16(std::string& s, uint16_t v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}
inline void put32(std::string& s, uint32_t v)
{
    put16(s, static_cast<uint16_t>(v & 0xFFFF));
    put16(s, static_cast<uint16_t>(v >> 16));
}

// A PCM WAV file; samples are interleaved 16-bit values (bits 8 keeps their high byte).
inline std::string makeWav(int rate, int channels, int bits, const std::vector<int16_t>& samples)
{
    std::string data;
    for (int16_t v : samples)
    {
        if (bits == 8)
            data += static_cast<char>(static_cast<uint8_t>((v >> 8) + 128));
        else
            put16(data, static_cast<uint16_t>(v));
    }
    std::string w = "RIFF";
    put32(w, static_cast<uint32_t>(36 + data.size()));
    w += "WAVEfmt ";
    put32(w, 16);
    put16(w, 1);
    put16(w, static_cast<uint16_t>(channels));
    put32(w, static_cast<uint32_t>(rate));
    put32(w, static_cast<uint32_t>(rate * channels * bits / 8));
    put16(w, static_cast<uint16_t>(channels * bits / 8));
    put16(w, static_cast<uint16_t>(bits));
    w += "data";
    put32(w, static_cast<uint32_t>(data.size()));
    return w + data;
}

inline std::vector<int16_t> tone(int rate, int channels, int frames, double freq = 441.0, double amp = 0.5)
{
    std::vector<int16_t> s;
    for (int i = 0; i < frames; ++i)
    {
        auto v = static_cast<int16_t>(std::lround(amp * 32767 * std::sin(2 * M_PI * freq * i / rate)));
        for (int c = 0; c < channels; ++c) s.push_back(v);
    }
    return s;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

inline std::string fixture(const char* name)
{
    return std::string(TARVO_TEST_FIXTURES) + "/sound/" + name;
}

// Waits on a flag set under a mutex, at most the given time.
struct Signal
{
    std::mutex m;
    std::condition_variable cv;
    int count = 0;
    int value = -1;
    void set(int v)
    {
        std::lock_guard lk(m);
        value = v;
        ++count;
        cv.notify_all();
    }
    bool wait(int atLeast = 1, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::unique_lock lk(m);
        return cv.wait_for(lk, timeout, [&] { return count >= atLeast; });
    }
};

// Serves one canned response to each of up to `connections` clients on 127.0.0.1, then stops;
// it also stops by itself after 10 seconds.
class LoopbackServer
{
public:
    LoopbackServer(std::string response, int connections) : m_response(std::move(response))
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        socklen_t len = sizeof(a);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        ::listen(m_fd, 4);
        m_thread = std::thread([this, connections] { serve(connections); });
    }
    ~LoopbackServer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    std::string url(const char* path = "/tone.wav") const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

    // Response of status 200 with a body.
    static std::string ok(const std::string& body, size_t claimedLength = 0)
    {
        return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
               std::to_string(claimedLength ? claimedLength : body.size()) + "\r\nConnection: close\r\n\r\n" +
               body;
    }

    // A port on loopback where nobody listens.
    static int closedPort()
    {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        socklen_t len = sizeof(a);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        ::close(fd);
        return ntohs(a.sin_port);
    }

private:
    void serve(int connections)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (int served = 0; served < connections && !m_stop;)
        {
            if (std::chrono::steady_clock::now() > deadline) return;
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0) continue;
            std::string req;
            char buf[1024];
            while (req.find("\r\n\r\n") == std::string::npos && req.size() < 16384)
            {
                pollfd q{c, POLLIN, 0};
                if (::poll(&q, 1, 2000) <= 0) break;
                ssize_t n = ::recv(c, buf, sizeof(buf), 0);
                if (n <= 0) break;
                req.append(buf, static_cast<size_t>(n));
                if (!std::isupper(static_cast<unsigned char>(req[0]))) break; // not HTTP: answer at once
            }
            size_t sent = 0;
            while (sent < m_response.size())
            {
                ssize_t n = ::send(c, m_response.data() + sent, m_response.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
            }
            ::close(c);
            ++served;
        }
    }

    std::string m_response;
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace soundtest
