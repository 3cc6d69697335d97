/*
 * Runs a line-oriented TCP client on one non-blocking socket. Connect tries the resolved addresses
 * in turn; after that the owner has to keep calling DoEvents, which reads input, cuts it into
 * lines for the events and sends what SendLine had to leave queued. Each buffer has a position
 * that marks its consumed front, so used bytes are removed in bulk. An event handler may close or
 * reopen the connection, so generation_ changes on both, and the code compares it after events
 * before it goes on. An eventfd polled beside the socket lets Interrupt end a wait.
 */
#include "port/net/net_tcp_port.h"

#include "port/net/net_internal.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace port::net
{

namespace
{
constexpr size_t kReadChunk = 64 * 1024;
constexpr size_t kReadPerCall = 4 * 1024 * 1024; // bytes taken per DoEvents before returning

std::string ErrnoText(int err)
{
    return std::strerror(err);
}

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

TcpPort::TcpPort(TcpEvents* events) : events_(events)
{
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

// Ends an open connection without OnDisconnected, since CloseSocket raises no events.
TcpPort::~TcpPort()
{
    CloseSocket();
    if (wakeFd_ >= 0) close(wakeFd_);
}

int32_t TcpPort::Fail(int32_t code, std::string text)
{
    lastError_ = std::move(text);
    return code;
}

int32_t TcpPort::Config(std::string_view setting)
{
    std::string_view name, value;
    int64_t n = 0;
    if (!SplitSetting(setting, &name, &value)) return Fail(kErrBadConfig, "Malformed configuration text");
    if (EqualNoCase(name, "UseIPv6") && ParseCount(value, 2, &n))
    {
        families_ = static_cast<IpFamilies>(n);
        return kOk;
    }
    if (EqualNoCase(name, "ConnectTimeout") && ParseCount(value, 3600, &n) && n > 0)
    {
        // At most 3600 * 1000 = 3600000 ms, which fits an int.
        connectTimeoutMs_ = static_cast<int>(n * 1000);
        return kOk;
    }
    return Fail(kErrBadConfig, "Unknown configuration setting: " + std::string(setting));
}

void TcpPort::SetLineTerminator(std::string_view terminator)
{
    terminator_.assign(terminator);
    // Bytes already searched for the old terminator may contain the new one, so the search
    // restarts at the first byte not yet handed out.
    scanPos_ = inPos_;
}

void TcpPort::SetMaxLineLength(size_t bytes)
{
    // A limit of 0 would make CutLines hand out empty pieces without ever advancing.
    maxLine_ = bytes ? bytes : 1;
}

void TcpPort::SetSendBufferLimit(size_t bytes)
{
    sendLimit_ = bytes;
}

void TcpPort::Interrupt()
{
    if (wakeFd_ < 0) return;
    // The eventfd keeps its count until it is read, so an interrupt sent while nothing waits ends
    // the next wait instead.
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
}

// Polls fd together with the wake descriptor. False when interrupted (the wake is consumed).
bool TcpPort::WaitWake(int fd, short events, int timeoutMs, short* revents)
{
    pollfd p[2] = {{fd, events, 0}, {wakeFd_, POLLIN, 0}};
    int n;
    do n = poll(p, wakeFd_ >= 0 ? 2 : 1, timeoutMs);
    while (n < 0 && errno == EINTR);
    if (wakeFd_ >= 0 && (p[1].revents & POLLIN))
    {
        // One read resets the count to zero, so three interrupts before it end a single wait.
        // Socket readiness seen in the same poll is not lost, because the next poll reports it
        // again.
        uint64_t v;
        [[maybe_unused]] ssize_t r = read(wakeFd_, &v, sizeof v);
        return false;
    }
    *revents = n > 0 ? p[0].revents : 0;
    return true;
}

void TcpPort::CloseSocket()
{
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    connected_ = false;
    // Tells callers further up the stack that the buffers and the descriptor they worked with are
    // gone.
    ++generation_;
    in_.clear();
    inPos_ = scanPos_ = 0;
    out_.clear();
    outPos_ = 0;
}

void TcpPort::DropConnection(int32_t status, std::string description)
{
    // Read before CloseSocket clears it. The event comes last, when the object is already fully
    // closed, so a handler may call Connect from inside it.
    bool was = connected_;
    CloseSocket();
    lastError_ = description;
    if (was && events_) events_->OnDisconnected(status, description);
}

int32_t TcpPort::ConnectAddress(const void* addr, unsigned addrLen, int family)
{
    int fd = socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) return Fail(CodeOfErrno(errno), ErrnoText(errno));
    if (::connect(fd, static_cast<const sockaddr*>(addr), addrLen) == 0)
    {
        fd_ = fd;
        return kOk;
    }
    if (errno != EINPROGRESS)
    {
        // Saved first, because close may change errno.
        int err = errno;
        close(fd);
        return Fail(CodeOfErrno(err), ErrnoText(err));
    }
    // The limit counts per address: with 5 seconds and three silent addresses, Connect can take 15
    // seconds.
    int64_t deadline = NowMs() + connectTimeoutMs_;
    for (;;)
    {
        int64_t left = deadline - NowMs();
        if (left <= 0)
        {
            close(fd);
            return Fail(kErrTimedOut, "Connection timed out");
        }
        short rev = 0;
        if (!WaitWake(fd, POLLOUT, static_cast<int>(left), &rev))
        {
            close(fd);
            return Fail(kErrInterrupted, "Interrupted");
        }
        if (rev == 0) continue;
        // Writability only says that the attempt has ended; SO_ERROR tells whether it succeeded.
        // fd_ is set on success alone, so a failed attempt leaves the object unconnected.
        int err = 0;
        socklen_t len = sizeof err;
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
        if (err != 0)
        {
            close(fd);
            return Fail(CodeOfErrno(err), ErrnoText(err));
        }
        fd_ = fd;
        return kOk;
    }
}

int32_t TcpPort::Connect(std::string_view host, uint16_t port)
{
    if (fd_ >= 0) return Fail(kErrAlreadyConnected, "Already connected");
    remoteHost_.assign(host);
    remotePort_ = port;
    if (host.empty()) return Fail(kErrHostNotFound, "No host name");

    if (events_) events_->OnConnectionStatus("resolving", 0, remoteHost_);
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_family = families_ == kIp4Only ? AF_INET : families_ == kIp6Only ? AF_INET6 : AF_UNSPEC;
    // The service is always a decimal port, so no service name lookup is needed. With both
    // families allowed, AI_ADDRCONFIG leaves out those for which this machine has no address
    // configured.
    hints.ai_flags = AI_NUMERICSERV | (families_ == kIp6AndIp4 ? AI_ADDRCONFIG : 0);
    std::string service = std::to_string(port);
    addrinfo* list = nullptr;
    int g = getaddrinfo(remoteHost_.c_str(), service.c_str(), &hints, &list);
    if (g != 0) return Fail(CodeOfLookup(g), g == EAI_SYSTEM ? ErrnoText(errno) : gai_strerror(g));

    int32_t result = Fail(kErrNoAddress, "No address of an allowed family");
    for (addrinfo* a = list; a; a = a->ai_next)
    {
        char numeric[NI_MAXHOST];
        if (getnameinfo(a->ai_addr, a->ai_addrlen, numeric, sizeof numeric, nullptr, 0, NI_NUMERICHOST) == 0)
            remoteHost_ = numeric;
        if (events_) events_->OnConnectionStatus("connecting", 0, remoteHost_);
        result = ConnectAddress(a->ai_addr, a->ai_addrlen, a->ai_family);
        // Other failures move on to the next address, and the code of the last one tried is
        // returned.
        if (result == kOk || result == kErrInterrupted) break;
    }
    freeaddrinfo(list);
    if (result != kOk) return result;

    connected_ = true;
    ++generation_;
    lastError_.clear();
    if (events_) events_->OnConnected(0, "OK");
    return kOk;
}

int32_t TcpPort::Disconnect()
{
    if (fd_ < 0) return kOk;
    shutdown(fd_, SHUT_RDWR);
    DropConnection(0, "Disconnected");
    return kOk;
}

int32_t TcpPort::Flush()
{
    while (outPos_ < out_.size())
    {
        // MSG_NOSIGNAL turns a write to a closed connection into EPIPE; without it SIGPIPE would
        // by default end the process.
        ssize_t n = send(fd_, out_.data() + outPos_, out_.size() - outPos_, MSG_NOSIGNAL);
        if (n > 0)
        {
            outPos_ += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        int err = errno;
        int32_t code = CodeOfErrno(err);
        DropConnection(code, ErrnoText(err));
        return code;
    }
    if (outPos_ == out_.size())
    {
        out_.clear();
        outPos_ = 0;
    }
    else if (outPos_ > (1 << 16) && outPos_ * 2 > out_.size())
    {
        // Moves the rest down only when over 64 KB and more than half of the buffer is sent, which
        // keeps the copying cheap. With 120000 of 200000 bytes sent, 80000 are moved.
        out_.erase(0, outPos_);
        outPos_ = 0;
    }
    return kOk;
}

int32_t TcpPort::SendLine(std::string_view bytes)
{
    if (!IsConnected()) return Fail(kErrNotConnected, "Not connected");
    // Checked before appending, so one line may take the queue past the limit. kOk means sent or
    // queued.
    if (UnsentBytes() > sendLimit_) return Fail(kErrWouldBlock, "Send buffer full");
    out_.append(bytes);
    out_.append(terminator_);
    return Flush();
}

// Hands complete lines (and overlong pieces) of in_ to OnDataIn. Stops when an event closed
// the connection.
void TcpPort::CutLines()
{
    uint32_t gen = generation_;
    const size_t tl = terminator_.size();
    auto emit = [&](size_t from, size_t len, bool eol)
    {
        if (events_)
            events_->OnDataIn(
                std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(in_.data()) + from, len), eol);
        return gen == generation_;
    };
    if (tl == 0)
    {
        // Without a terminator all input goes out at once, in pieces of at most maxLine_ bytes,
        // each marked as a line end. The position advances before the event runs, so nothing is
        // handed out twice.
        while (inPos_ < in_.size())
        {
            size_t len = std::min(in_.size() - inPos_, maxLine_);
            size_t from = inPos_;
            inPos_ += len;
            if (!emit(from, len, true)) return;
        }
    }
    for (;;)
    {
        if (tl == 0) break;
        size_t start = std::max(scanPos_, inPos_);
        size_t found = std::string::npos;
        if (tl == 1)
        {
            const void* p = std::memchr(in_.data() + start, terminator_[0], in_.size() - start);
            if (p) found = static_cast<size_t>(static_cast<const char*>(p) - in_.data());
        }
        else
            found = in_.find(terminator_, start);
        size_t avail = (found == std::string::npos ? in_.size() : found) - inPos_;
        if (avail >= maxLine_ && (found != std::string::npos || avail >= maxLine_ + tl - 1))
        {
            // An overlong line: hand out a full piece without the end-of-line mark.
            size_t from = inPos_;
            // With a limit of 4 and "\r\n", "abcdef\r\n" gives "abcd" unmarked, then "ef" marked.
            // "abcd\r\n" gives "abcd" marked at once, and its terminator is skipped so that no
            // empty line follows.
            inPos_ += maxLine_;
            bool last = found != std::string::npos && inPos_ == found;
            if (last) inPos_ += tl;
            if (!emit(from, maxLine_, last)) return;
            continue;
        }
        if (found == std::string::npos)
        {
            // The last tl - 1 bytes may be the start of a split terminator, so they are searched
            // again. With "\r\n" and 10 bytes buffered, the next search starts at 9.
            scanPos_ = in_.size() >= tl ? std::max(inPos_, in_.size() - (tl - 1)) : inPos_;
            break;
        }
        size_t from = inPos_;
        inPos_ = found + tl;
        if (!emit(from, found - from, true)) return;
    }
    if (inPos_ == in_.size())
    {
        in_.clear();
        inPos_ = scanPos_ = 0;
    }
    else if (inPos_ > (1 << 16))
    {
        in_.erase(0, inPos_);
        scanPos_ -= inPos_;
        inPos_ = 0;
    }
}

int32_t TcpPort::Receive()
{
    size_t taken = 0;
    uint32_t gen = generation_;
    while (taken < kReadPerCall && gen == generation_)
    {
        size_t old = in_.size();
        in_.resize(old + kReadChunk);
        ssize_t n = recv(fd_, in_.data() + old, kReadChunk, 0);
        in_.resize(old + (n > 0 ? static_cast<size_t>(n) : 0));
        if (n > 0)
        {
            taken += static_cast<size_t>(n);
            CutLines();
            // A short read means the socket is most likely drained; anything left, a close by the
            // peer included, shows up in the next poll.
            if (static_cast<size_t>(n) < kReadChunk) break;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n == 0)
        {
            // Closed by the peer: the unterminated rest goes out as a last piece.
            if (inPos_ < in_.size() && events_)
            {
                // Moved out of in_ first, so the span stays valid even if the handler closes the
                // connection and clears the buffer.
                std::string rest = in_.substr(inPos_);
                in_.clear();
                inPos_ = scanPos_ = 0;
                events_->OnDataIn(
                    std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(rest.data()), rest.size()),
                    false);
                // The handler has already closed or replaced this connection; dropping it here
                // would hit the new one.
                if (gen != generation_) break;
            }
            DropConnection(0, "Connection closed by the remote host");
            break;
        }
        int err = errno;
        DropConnection(CodeOfErrno(err), ErrnoText(err));
        break;
    }
    return kOk;
}

int32_t TcpPort::DoEvents(int timeoutMs)
{
    if (fd_ < 0) return Fail(kErrNotConnected, "Not connected");
    // POLLOUT is requested only while bytes are queued, since an idle socket is nearly always
    // writable and the wait would return at once.
    short want = POLLIN | (UnsentBytes() ? POLLOUT : 0);
    short rev = 0;
    if (!WaitWake(fd_, want, timeoutMs < 0 ? 0 : timeoutMs, &rev))
        return Fail(kErrInterrupted, "Interrupted");
    uint32_t gen = generation_;
    if (rev & POLLOUT)
    {
        int32_t r = Flush();
        if (r != kOk) return r;
    }
    // Hang-ups and errors also go through recv, so data still buffered is delivered before the
    // close is reported.
    if (rev & (POLLIN | POLLHUP | POLLERR)) Receive();
    if (gen == generation_ && fd_ >= 0 && UnsentBytes()) Flush();
    return kOk;
}

} // namespace port::net
