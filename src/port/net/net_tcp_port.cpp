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

namespace
{
constexpr size_t kReadChunk = 64 * 1024;
constexpr size_t kReadPerCall = 4 * 1024 * 1024; // bytes taken per doEvents before returning

std::string errnoText(int err)
{
    return std::strerror(err);
}

int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

NETP_TcpPort::NETP_TcpPort(NETP_TcpEvents* events) : events_(events)
{
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

NETP_TcpPort::~NETP_TcpPort()
{
    closeSocket();
    if (wakeFd_ >= 0) close(wakeFd_);
}

int32_t NETP_TcpPort::fail(int32_t code, std::string text)
{
    lastError_ = std::move(text);
    return code;
}

int32_t NETP_TcpPort::config(std::string_view setting)
{
    std::string_view name, value;
    int64_t n = 0;
    if (!NETP_SplitSetting(setting, &name, &value))
        return fail(NETP_ERR_BAD_CONFIG, "Malformed configuration text");
    if (NETP_EqualNoCase(name, "UseIPv6") && NETP_ParseCount(value, 2, &n))
    {
        families_ = static_cast<NETP_IpFamilies>(n);
        return NETP_OK;
    }
    if (NETP_EqualNoCase(name, "ConnectTimeout") && NETP_ParseCount(value, 3600, &n) && n > 0)
    {
        connectTimeoutMs_ = static_cast<int>(n * 1000);
        return NETP_OK;
    }
    return fail(NETP_ERR_BAD_CONFIG, "Unknown configuration setting: " + std::string(setting));
}

void NETP_TcpPort::setLineTerminator(std::string_view terminator)
{
    terminator_.assign(terminator);
    scanPos_ = inPos_;
}

void NETP_TcpPort::setMaxLineLength(size_t bytes)
{
    maxLine_ = bytes ? bytes : 1;
}

void NETP_TcpPort::setSendBufferLimit(size_t bytes)
{
    sendLimit_ = bytes;
}

void NETP_TcpPort::interrupt()
{
    if (wakeFd_ < 0) return;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
}

// Polls fd together with the wake descriptor. False when interrupted (the wake is consumed).
bool NETP_TcpPort::waitWake(int fd, short events, int timeoutMs, short* revents)
{
    pollfd p[2] = {{fd, events, 0}, {wakeFd_, POLLIN, 0}};
    int n;
    do n = poll(p, wakeFd_ >= 0 ? 2 : 1, timeoutMs);
    while (n < 0 && errno == EINTR);
    if (wakeFd_ >= 0 && (p[1].revents & POLLIN))
    {
        uint64_t v;
        [[maybe_unused]] ssize_t r = read(wakeFd_, &v, sizeof v);
        return false;
    }
    *revents = n > 0 ? p[0].revents : 0;
    return true;
}

void NETP_TcpPort::closeSocket()
{
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    connected_ = false;
    ++generation_;
    in_.clear();
    inPos_ = scanPos_ = 0;
    out_.clear();
    outPos_ = 0;
}

void NETP_TcpPort::dropConnection(int32_t status, std::string description)
{
    bool was = connected_;
    closeSocket();
    lastError_ = description;
    if (was && events_) events_->onDisconnected(status, description);
}

int32_t NETP_TcpPort::connectAddress(const void* addr, unsigned addrLen, int family)
{
    int fd = socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) return fail(NETP_CodeOfErrno(errno), errnoText(errno));
    if (::connect(fd, static_cast<const sockaddr*>(addr), addrLen) == 0)
    {
        fd_ = fd;
        return NETP_OK;
    }
    if (errno != EINPROGRESS)
    {
        int err = errno;
        close(fd);
        return fail(NETP_CodeOfErrno(err), errnoText(err));
    }
    int64_t deadline = nowMs() + connectTimeoutMs_;
    for (;;)
    {
        int64_t left = deadline - nowMs();
        if (left <= 0)
        {
            close(fd);
            return fail(NETP_ERR_TIMED_OUT, "Connection timed out");
        }
        short rev = 0;
        if (!waitWake(fd, POLLOUT, static_cast<int>(left), &rev))
        {
            close(fd);
            return fail(NETP_ERR_INTERRUPTED, "Interrupted");
        }
        if (rev == 0) continue;
        int err = 0;
        socklen_t len = sizeof err;
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
        if (err != 0)
        {
            close(fd);
            return fail(NETP_CodeOfErrno(err), errnoText(err));
        }
        fd_ = fd;
        return NETP_OK;
    }
}

int32_t NETP_TcpPort::connect(std::string_view host, uint16_t port)
{
    if (fd_ >= 0) return fail(NETP_ERR_ALREADY_CONNECTED, "Already connected");
    remoteHost_.assign(host);
    remotePort_ = port;
    if (host.empty()) return fail(NETP_ERR_HOST_NOT_FOUND, "No host name");

    if (events_) events_->onConnectionStatus("resolving", 0, remoteHost_);
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_family = families_ == NETP_IP4_ONLY   ? AF_INET
                      : families_ == NETP_IP6_ONLY ? AF_INET6
                                                   : AF_UNSPEC;
    hints.ai_flags = AI_NUMERICSERV | (families_ == NETP_IP6_AND_IP4 ? AI_ADDRCONFIG : 0);
    std::string service = std::to_string(port);
    addrinfo* list = nullptr;
    int g = getaddrinfo(remoteHost_.c_str(), service.c_str(), &hints, &list);
    if (g != 0) return fail(NETP_CodeOfLookup(g), g == EAI_SYSTEM ? errnoText(errno) : gai_strerror(g));

    int32_t result = fail(NETP_ERR_NO_ADDRESS, "No address of an allowed family");
    for (addrinfo* a = list; a; a = a->ai_next)
    {
        char numeric[NI_MAXHOST];
        if (getnameinfo(a->ai_addr, a->ai_addrlen, numeric, sizeof numeric, nullptr, 0, NI_NUMERICHOST) == 0)
            remoteHost_ = numeric;
        if (events_) events_->onConnectionStatus("connecting", 0, remoteHost_);
        result = connectAddress(a->ai_addr, a->ai_addrlen, a->ai_family);
        if (result == NETP_OK || result == NETP_ERR_INTERRUPTED) break;
    }
    freeaddrinfo(list);
    if (result != NETP_OK) return result;

    connected_ = true;
    ++generation_;
    lastError_.clear();
    if (events_) events_->onConnected(0, "OK");
    return NETP_OK;
}

int32_t NETP_TcpPort::disconnect()
{
    if (fd_ < 0) return NETP_OK;
    shutdown(fd_, SHUT_RDWR);
    dropConnection(0, "Disconnected");
    return NETP_OK;
}

int32_t NETP_TcpPort::flush()
{
    while (outPos_ < out_.size())
    {
        ssize_t n = send(fd_, out_.data() + outPos_, out_.size() - outPos_, MSG_NOSIGNAL);
        if (n > 0)
        {
            outPos_ += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        int err = errno;
        int32_t code = NETP_CodeOfErrno(err);
        dropConnection(code, errnoText(err));
        return code;
    }
    if (outPos_ == out_.size())
    {
        out_.clear();
        outPos_ = 0;
    }
    else if (outPos_ > (1 << 16) && outPos_ * 2 > out_.size())
    {
        out_.erase(0, outPos_);
        outPos_ = 0;
    }
    return NETP_OK;
}

int32_t NETP_TcpPort::sendLine(std::string_view bytes)
{
    if (!isConnected()) return fail(NETP_ERR_NOT_CONNECTED, "Not connected");
    if (unsentBytes() > sendLimit_) return fail(NETP_ERR_WOULD_BLOCK, "Send buffer full");
    out_.append(bytes);
    out_.append(terminator_);
    return flush();
}

// Hands complete lines (and overlong pieces) of in_ to onDataIn. Stops when an event closed
// the connection.
void NETP_TcpPort::cutLines()
{
    uint32_t gen = generation_;
    const size_t tl = terminator_.size();
    auto emit = [&](size_t from, size_t len, bool eol)
    {
        if (events_)
            events_->onDataIn(
                std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(in_.data()) + from, len), eol);
        return gen == generation_;
    };
    if (tl == 0)
    {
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
            inPos_ += maxLine_;
            bool last = found != std::string::npos && inPos_ == found;
            if (last) inPos_ += tl;
            if (!emit(from, maxLine_, last)) return;
            continue;
        }
        if (found == std::string::npos)
        {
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

int32_t NETP_TcpPort::receive()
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
            cutLines();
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
                std::string rest = in_.substr(inPos_);
                in_.clear();
                inPos_ = scanPos_ = 0;
                events_->onDataIn(
                    std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(rest.data()), rest.size()),
                    false);
                if (gen != generation_) break;
            }
            dropConnection(0, "Connection closed by the remote host");
            break;
        }
        int err = errno;
        dropConnection(NETP_CodeOfErrno(err), errnoText(err));
        break;
    }
    return NETP_OK;
}

int32_t NETP_TcpPort::doEvents(int timeoutMs)
{
    if (fd_ < 0) return fail(NETP_ERR_NOT_CONNECTED, "Not connected");
    short want = POLLIN | (unsentBytes() ? POLLOUT : 0);
    short rev = 0;
    if (!waitWake(fd_, want, timeoutMs < 0 ? 0 : timeoutMs, &rev))
        return fail(NETP_ERR_INTERRUPTED, "Interrupted");
    uint32_t gen = generation_;
    if (rev & POLLOUT)
    {
        int32_t r = flush();
        if (r != NETP_OK) return r;
    }
    if (rev & (POLLIN | POLLHUP | POLLERR)) receive();
    if (gen == generation_ && fd_ >= 0 && unsentBytes()) flush();
    return NETP_OK;
}
