// TCP port: one client connection on a non-blocking POSIX socket that sends lines and cuts
// the received byte stream into lines.
//
// Threads: one thread uses a port; the events run on that thread inside Connect, DoEvents,
// SendLine and Disconnect. Interrupt() is the one call that any thread may make.
// Results: every call returns kOk or a code of net_error.h; LastError() holds the text.
// Events may call any operation of the port except its destruction.
#pragma once

#include "port/net/net_error.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace port::net
{

class TcpEvents
{
public:
    virtual ~TcpEvents() = default;
    // A connect succeeded (status 0). A failed connect is reported by connect's result only.
    virtual void OnConnected(int32_t /*status*/, std::string_view /*description*/) {}
    // Progress of a connect: "resolving", "connecting" (status 0).
    virtual void OnConnectionStatus(std::string_view /*stage*/, int32_t /*status*/,
                                    std::string_view /*description*/)
    {
    }
    // One piece of received data without the terminator. endOfLine is set when the piece
    // ends a line; a line longer than the line limit arrives as several pieces of which only
    // the last has it. The bytes are valid during the call only.
    virtual void OnDataIn(std::span<const uint8_t> /*piece*/, bool /*endOfLine*/) {}
    // The connection ended: status 0 for a close by either side, else the socket code.
    virtual void OnDisconnected(int32_t /*status*/, std::string_view /*description*/) {}
    // A failure that does not end the connection.
    virtual void OnError(int32_t /*code*/, std::string_view /*description*/) {}
};

class TcpPort
{
public:
    // events: not owned, may be null, must outlive the port.
    explicit TcpPort(TcpEvents* events);
    // Closes the socket without events.
    ~TcpPort();
    TcpPort(const TcpPort&) = delete;
    TcpPort& operator=(const TcpPort&) = delete;

    // Configuration text "Name=Value": "UseIPv6=0|1|2" (IpFamilies; IPv4 only until set),
    // "ConnectTimeout=<seconds>" (30 by default). Unknown names: kErrBadConfig.
    int32_t Config(std::string_view setting);
    // Bytes that end a line (default "\n"); empty: every received chunk is one piece with
    // endOfLine set.
    void SetLineTerminator(std::string_view terminator);
    // Longest piece handed to OnDataIn (default 2048, at least 1).
    void SetMaxLineLength(size_t bytes);
    // Largest amount of unsent data kept before SendLine answers kErrWouldBlock
    // (default 1 MB).
    void SetSendBufferLimit(size_t bytes);

    // Resolves host and connects, trying each address of the allowed families in turn; blocks
    // until connected, refused, timed out or interrupted (the name lookup itself cannot be
    // interrupted). On success OnConnected(0) runs before the call returns. A failure fires no
    // event; its code is the result.
    int32_t Connect(std::string_view host, uint16_t port);
    // Closes the connection: unsent data is dropped; OnDisconnected(0) runs when it was open.
    int32_t Disconnect();
    // Waits up to timeoutMs (0: no wait) for the socket, then sends what is buffered and
    // hands every complete line received to OnDataIn. kErrNotConnected when closed.
    int32_t DoEvents(int timeoutMs = 0);
    // Sends the bytes followed by the terminator, or keeps what the socket does not take
    // for the next DoEvents. kErrWouldBlock (nothing taken) when the unsent data
    // exceeds the send buffer limit; kErrNotConnected when closed.
    int32_t SendLine(std::string_view bytes);
    // Any thread: makes the running connect or DoEvents wait, or else the next one, return
    // kErrInterrupted.
    void Interrupt();

    bool IsConnected() const { return fd_ >= 0 && connected_; }
    // Host and port of the last connect attempt (numeric host once an address was tried).
    const std::string& RemoteHost() const { return remoteHost_; }
    uint16_t RemotePort() const { return remotePort_; }
    size_t UnsentBytes() const { return out_.size() - outPos_; }
    const std::string& LastError() const { return lastError_; }

private:
    int32_t Fail(int32_t code, std::string text);
    int32_t ConnectAddress(const void* addr, unsigned addrLen, int family);
    int32_t Flush();
    int32_t Receive();
    void CutLines();
    void CloseSocket();
    void DropConnection(int32_t status, std::string description);
    bool WaitWake(int fd, short events, int timeoutMs, short* revents);

    TcpEvents* events_;
    int fd_ = -1;
    int wakeFd_ = -1;
    bool connected_ = false;
    uint32_t generation_ = 0; // grows with every close, so events can tell a closed socket
    IpFamilies families_ = kIp4Only;
    int connectTimeoutMs_ = 30000;
    std::string terminator_ = "\n";
    size_t maxLine_ = 2048;
    size_t sendLimit_ = 1 << 20;
    std::string in_;     // received bytes not yet handed out
    size_t inPos_ = 0;   // start of the unhanded bytes in in_
    size_t scanPos_ = 0; // where the terminator search goes on
    std::string out_;    // bytes waiting for the socket
    size_t outPos_ = 0;
    std::string remoteHost_;
    uint16_t remotePort_ = 0;
    std::string lastError_;
    std::atomic<bool> interrupted_{false};
};

} // namespace port::net
