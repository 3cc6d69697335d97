// TCP port: one client connection on a non-blocking POSIX socket that sends lines and cuts
// the received byte stream into lines.
//
// Threads: one thread uses a port; the events run on that thread inside connect, doEvents,
// sendLine and disconnect. interrupt() is the one call that any thread may make.
// Results: every call returns NETP_OK or a code of net_error.h; lastError() holds the text.
// Events may call any operation of the port except its destruction.
#pragma once

#include "port/net/net_error.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class NETP_TcpEvents
{
public:
    virtual ~NETP_TcpEvents() = default;
    // A connect succeeded (status 0). A failed connect is reported by connect's result only.
    virtual void onConnected(int32_t /*status*/, std::string_view /*description*/) {}
    // Progress of a connect: "resolving", "connecting" (status 0).
    virtual void onConnectionStatus(std::string_view /*stage*/, int32_t /*status*/,
                                    std::string_view /*description*/)
    {
    }
    // One piece of received data without the terminator. endOfLine is set when the piece
    // ends a line; a line longer than the line limit arrives as several pieces of which only
    // the last has it. The bytes are valid during the call only.
    virtual void onDataIn(std::span<const uint8_t> /*piece*/, bool /*endOfLine*/) {}
    // The connection ended: status 0 for a close by either side, else the socket code.
    virtual void onDisconnected(int32_t /*status*/, std::string_view /*description*/) {}
    // A failure that does not end the connection.
    virtual void onError(int32_t /*code*/, std::string_view /*description*/) {}
};

class NETP_TcpPort
{
public:
    // events: not owned, may be null, must outlive the port.
    explicit NETP_TcpPort(NETP_TcpEvents* events);
    // Closes the socket without events.
    ~NETP_TcpPort();
    NETP_TcpPort(const NETP_TcpPort&) = delete;
    NETP_TcpPort& operator=(const NETP_TcpPort&) = delete;

    // Configuration text "Name=Value": "UseIPv6=0|1|2" (NETP_IpFamilies; IPv4 only until set),
    // "ConnectTimeout=<seconds>" (30 by default). Unknown names: NETP_ERR_BAD_CONFIG.
    int32_t config(std::string_view setting);
    // Bytes that end a line (default "\n"); empty: every received chunk is one piece with
    // endOfLine set.
    void setLineTerminator(std::string_view terminator);
    // Longest piece handed to onDataIn (default 2048, at least 1).
    void setMaxLineLength(size_t bytes);
    // Largest amount of unsent data kept before sendLine answers NETP_ERR_WOULD_BLOCK
    // (default 1 MB).
    void setSendBufferLimit(size_t bytes);

    // Resolves host and connects, trying each address of the allowed families in turn; blocks
    // until connected, refused, timed out or interrupted (the name lookup itself cannot be
    // interrupted). On success onConnected(0) runs before the call returns. A failure fires no
    // event; its code is the result.
    int32_t connect(std::string_view host, uint16_t port);
    // Closes the connection: unsent data is dropped; onDisconnected(0) runs when it was open.
    int32_t disconnect();
    // Waits up to timeoutMs (0: no wait) for the socket, then sends what is buffered and
    // hands every complete line received to onDataIn. NETP_ERR_NOT_CONNECTED when closed.
    int32_t doEvents(int timeoutMs = 0);
    // Sends the bytes followed by the terminator, or keeps what the socket does not take
    // for the next doEvents. NETP_ERR_WOULD_BLOCK (nothing taken) when the unsent data
    // exceeds the send buffer limit; NETP_ERR_NOT_CONNECTED when closed.
    int32_t sendLine(std::string_view bytes);
    // Any thread: makes the running connect or doEvents wait, or else the next one, return
    // NETP_ERR_INTERRUPTED.
    void interrupt();

    bool isConnected() const { return fd_ >= 0 && connected_; }
    // Host and port of the last connect attempt (numeric host once an address was tried).
    const std::string& remoteHost() const { return remoteHost_; }
    uint16_t remotePort() const { return remotePort_; }
    size_t unsentBytes() const { return out_.size() - outPos_; }
    const std::string& lastError() const { return lastError_; }

private:
    int32_t fail(int32_t code, std::string text);
    int32_t connectAddress(const void* addr, unsigned addrLen, int family);
    int32_t flush();
    int32_t receive();
    void cutLines();
    void closeSocket();
    void dropConnection(int32_t status, std::string description);
    bool waitWake(int fd, short events, int timeoutMs, short* revents);

    NETP_TcpEvents* events_;
    int fd_ = -1;
    int wakeFd_ = -1;
    bool connected_ = false;
    uint32_t generation_ = 0; // grows with every close, so events can tell a closed socket
    NETP_IpFamilies families_ = NETP_IP4_ONLY;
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
