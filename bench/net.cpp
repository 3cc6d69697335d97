// Network: MD5 over 64 MB against OpenSSL's MD5; TCP lines over loopback through the TCP port
// against a plain blocking-socket loop, both directions, one million 100-byte lines.
#include "net/net_md5.h"
#include "port/net/net_tcp_port.h"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
// 64u << 20 is 67,108,864 bytes. The value feeds both the buffer size and the bytes-per-second
// figure.
constexpr size_t kMd5Bytes = 64u << 20;
constexpr int kLines = 1000000;
// A line is 99 characters plus the feed, so one iteration moves 1,000,000 x 100 = 100,000,000
// bytes. Code that writes the feed itself builds 99 characters and appends it.
constexpr size_t kLineBytes = 100; // with the line feed

const std::vector<uint8_t>& md5Input()
{
    // A function-local static is filled once, on the first call. Both MD5 benchmarks call this
    // before their timed loop, so they hash the same bytes and the fill isn't measured.
    static std::vector<uint8_t> data = []
    {
        std::vector<uint8_t> d(kMd5Bytes);
        uint32_t x = 12345;
        // The generator wraps modulo 2^32 through unsigned arithmetic. The top byte is taken
        // because the low bits of such a generator repeat after short periods. From 12345 the
        // first step gives 3554416254, whose top byte is 211.
        for (auto& b : d) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
        return d;
    }();
    return data;
}

void OursMd5(benchmark::State& state)
{
    const auto& d = md5Input();
    NET_MD5_Context ctx;
    for (auto _ : state) benchmark::DoNotOptimize(NET_MD5_DigestBytes(ctx, d.data(), d.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.size()));
}
BENCHMARK(OursMd5)->Name("ours:md5_64mb")->Unit(benchmark::kMillisecond);

void PeerMd5(benchmark::State& state)
{
    const auto& d = md5Input();
    unsigned char out[16];
    unsigned int len = 0;
    for (auto _ : state)
    {
        // The one-shot call initialises, updates and finalises inside the library, so its context
        // setup is part of each timed pass. len receives 16, the MD5 digest length.
        EVP_Digest(d.data(), d.size(), out, &len, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.size()));
}
BENCHMARK(PeerMd5)->Name("peer:md5_64mb")->Unit(benchmark::kMillisecond);

// A loopback listener whose one client is served by fn on a thread.
struct Server
{
    // Opened in the constructor and closed in the destructor, after the thread that polls and
    // accepts on it has ended.
    int listenFd = -1;
    uint16_t port = 0;
    // The thread's lambda captures this. A std::thread member together with the user-declared
    // destructor makes Server neither copyable nor movable, so that pointer holds for the thread's
    // whole life.
    std::thread thread;

    template <class Fn> explicit Server(Fn fn)
    {
        listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        // sin_port stays zero from the initialiser, which lets the kernel pick a free port.
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        bind(listenFd, reinterpret_cast<sockaddr*>(&a), len);
        listen(listenFd, 1);
        // The port chosen by bind is read back here, in network byte order. Since listen has
        // already run, a client may connect as soon as the constructor returns: the backlog holds
        // the connection until the thread accepts it.
        getsockname(listenFd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        thread = std::thread(
            [this, fn]
            {
                pollfd p{listenFd, POLLIN, 0};
                // Waiting at most 10 seconds bounds the join in the destructor when no client ever
                // connects; fn is then not run.
                if (poll(&p, 1, 10000) <= 0) return;
                int fd = accept(listenFd, nullptr, nullptr);
                if (fd < 0) return;
                fn(fd);
                close(fd);
            });
    }
    ~Server()
    {
        // The join waits for fn to return. With drain that happens once the client's end is
        // closed, so callers disconnect before the Server goes out of scope. The listener is
        // closed after the join because the thread still uses it.
        thread.join();
        close(listenFd);
    }
};

const std::string& lineBlock() // 1,000 lines
{
    static std::string block = []
    {
        std::string b;
        for (int i = 0; i < 1000; ++i)
            b += std::string(kLineBytes - 1, static_cast<char>('a' + i % 26)) + "\n";
        return b;
    }();
    return block;
}

// Sends the block 1,000 times. send may take only part of the buffer, so off resumes where it
// stopped. MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would
// end the process.
void sendLines(int fd)
{
    const std::string& b = lineBlock();
    for (int i = 0; i < kLines / 1000; ++i)
    {
        size_t off = 0;
        while (off < b.size())
        {
            ssize_t n = send(fd, b.data() + off, b.size() - off, MSG_NOSIGNAL);
            if (n <= 0) return;
            off += static_cast<size_t>(n);
        }
    }
}

// Reads and discards until recv reports end of stream (0) or an error (-1).
void drain(int fd)
{
    char buf[65536];
    while (recv(fd, buf, sizeof buf, 0) > 0)
    {
    }
}

// A line may arrive in several pieces. bytes grows with each piece, while lines grows by one just
// when eol is set, so a split line counts once.
struct CountLines : port::net::TcpEvents
{
    int lines = 0;
    size_t bytes = 0;
    void OnDataIn(std::span<const uint8_t> piece, bool eol) override
    {
        bytes += piece.size();
        lines += eol;
    }
};

void OursLinesIn(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Starting the server, connecting and joining the thread all fall inside the timed
        // iteration, as they do in the plain-socket loop.
        Server server(sendLines);
        CountLines ev;
        port::net::TcpPort port(&ev);
        if (port.Connect("127.0.0.1", server.port) != port::net::kOk) state.SkipWithError("connect");
        while (ev.lines < kLines && port.IsConnected()) port.DoEvents(50);
        port.Disconnect();
        benchmark::DoNotOptimize(ev.bytes);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
    state.SetBytesProcessed(int64_t(state.iterations()) * kLines * kLineBytes);
}
// The sender runs on its own thread, so wall time is used; the default CPU time would cover just
// the main thread's share.
BENCHMARK(OursLinesIn)->Name("ours:tcp_lines_in_1m")->Unit(benchmark::kMillisecond)->UseRealTime();

int plainConnect(uint16_t port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    return fd;
}

void PeerLinesIn(benchmark::State& state)
{
    for (auto _ : state)
    {
        Server server(sendLines);
        int fd = plainConnect(server.port);
        std::vector<char> buf(65536);
        // Holds the unfinished tail of one recv until the feed arrives in a later one.
        std::string partial;
        int lines = 0;
        size_t bytes = 0;
        while (lines < kLines)
        {
            ssize_t n = recv(fd, buf.data(), buf.size(), 0);
            if (n <= 0) break;
            const char* p = buf.data();
            const char* end = p + n;
            while (const char* nl =
                       static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p))))
            {
                // The line's length is the carried tail plus what precedes the feed: a tail of 60
                // and a feed at offset 39 give 99.
                bytes += partial.size() + static_cast<size_t>(nl - p);
                partial.clear();
                ++lines;
                p = nl + 1;
            }
            // When the buffer ends exactly on a feed, p equals end and nothing is carried.
            partial.append(p, end);
        }
        close(fd);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
    state.SetBytesProcessed(int64_t(state.iterations()) * kLines * kLineBytes);
}
BENCHMARK(PeerLinesIn)->Name("peer:tcp_lines_in_1m")->Unit(benchmark::kMillisecond)->UseRealTime();

void OursLinesOut(benchmark::State& state)
{
    const std::string line(kLineBytes - 1, 'q');
    for (auto _ : state)
    {
        Server server(drain);
        port::net::TcpPort port(nullptr);
        if (port.Connect("127.0.0.1", server.port) != port::net::kOk) state.SkipWithError("connect");
        // i advances only when SendLine accepts the line. Otherwise events are run for a while and
        // the same line is offered again, so a refusal loses nothing.
        for (int i = 0; i < kLines;)
        {
            if (port.SendLine(line) == port::net::kOk)
                ++i;
            else
                port.DoEvents(50);
        }
        while (port.UnsentBytes() && port.IsConnected()) port.DoEvents(50);
        port.Disconnect();
    }
    state.SetItemsProcessed(state.iterations() * kLines);
    state.SetBytesProcessed(int64_t(state.iterations()) * kLines * kLineBytes);
}
BENCHMARK(OursLinesOut)->Name("ours:tcp_lines_out_1m")->Unit(benchmark::kMillisecond)->UseRealTime();

void PeerLinesOut(benchmark::State& state)
{
    // Raw sockets add no line ending, so the feed is part of the text here, while SendLine is
    // given the 99 characters alone.
    const std::string line = std::string(kLineBytes - 1, 'q') + "\n";
    for (auto _ : state)
    {
        Server server(drain);
        int fd = plainConnect(server.port);
        for (int i = 0; i < kLines; ++i)
        {
            size_t off = 0;
            while (off < line.size())
            {
                ssize_t n = send(fd, line.data() + off, line.size() - off, MSG_NOSIGNAL);
                if (n <= 0) break;
                off += static_cast<size_t>(n);
            }
        }
        // Ends the outgoing stream after the queued data, so drain's recv returns 0 once it has
        // read everything and the server thread can be joined.
        shutdown(fd, SHUT_WR);
        close(fd);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
    state.SetBytesProcessed(int64_t(state.iterations()) * kLines * kLineBytes);
}
BENCHMARK(PeerLinesOut)->Name("peer:tcp_lines_out_1m")->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
