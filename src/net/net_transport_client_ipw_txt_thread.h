// The threaded TCP line client: its thread owns the TCP port and its event sink, connects, waits
// for the socket, a queued line or the stop (at most 50 ms at a time), sends the queued lines and
// queues the received ones with the status lines.
#pragma once

#include "base/os_critical_section.h"
#include "net/net_string_queue.h"
#include "net/net_transport_client_ipw_txt.h"
#include "platform/os_event.h"
#include "platform/os_thread.h"
#include "port/net/net_tcp_port.h"

#include <cstdint>

class IPW_Transport_Client_Txt;

class NET_Transport_Client_IPW_Txt_Thread : public NET_Transport_Client_IPW_Txt, public OS_Thread
{
    RTTI_DECLARE_CLASS(NET_Transport_Client_IPW_Txt_Thread)

public:
    static constexpr int POLL_MS = 50;

    // Starts the thread at once.
    NET_Transport_Client_IPW_Txt_Thread(const MOS_StringT<24, 1>& host, uint16_t port);
    // Sets the stop event and waits for the thread's end.
    ~NET_Transport_Client_IPW_Txt_Thread() override;

    int32_t Run() override;

    void Transport_QueueLine(const MOS_StringT<24, 1>& line) override;
    MOS_StringT<24, 1> Transport_GetLine() override;
    int Transport_IsConnected() override;
    int64_t Transport_GetBytesReceived() override;
    ConnectResult Transport_GetConnectResult() override;
    // Sets the stop event and waits for the thread's end.
    void Transport_Stop() override;
    // Transport thread only: sends queued lines while the port takes them.
    void Transport_SendQueuedLines();

    // Lines received and status lines; lines waiting to be sent.
    NET_StringQueue m_InQueue;
    NET_StringQueue m_OutQueue;

private:
    friend class IPW_Transport_Client_Txt;

    // Any thread: ends the transport thread's wait for the socket, once it is connected.
    void Transport_Wake();
    // Fills the report of a failed connect (under m_SinkLock).
    void Transport_SetReport(int32_t code, const MOS_StringT<24, 1>& text,
                             const MOS_StringT<24, 1>& remoteHost, int32_t remotePort);

    // Guards m_Sink, the sink's connected flag, the report and the byte count: the sink is
    // cleared under it before it is destroyed, so the owner never reads a dying sink.
    OS_CriticalSection m_SinkLock;
    IPW_Transport_Client_Txt* m_Sink = nullptr;
    // Set while the thread waits in its loop after the connect (under m_SinkLock): a wake before
    // then would end the connect itself.
    bool m_Waking = false;
    OS_Event m_StopEvent;
    MOS_StringT<24, 1> m_Host;
    uint16_t m_Port;
    ConnectResult m_Report;
    uint64_t m_BytesReceived = 0;
};

// The TCP port's event sink, made and destroyed by the transport thread: it queues the status lines
// and puts the received pieces together into lines.
class IPW_Transport_Client_Txt : public port::net::TcpEvents
{
public:
    explicit IPW_Transport_Client_Txt(NET_Transport_Client_IPW_Txt_Thread* transport);

    void OnConnected(int32_t status, std::string_view description) override;
    // A piece is taken up to its first zero byte, one unit per byte; the piece that ends a line
    // queues the line.
    void OnDataIn(std::span<const uint8_t> piece, bool endOfLine) override;
    void OnDisconnected(int32_t status, std::string_view description) override;
    void OnError(int32_t code, std::string_view description) override;

    NET_Transport_Client_IPW_Txt_Thread* m_Transport;
    port::net::TcpPort m_Port;
    MOS_StringT<24, 1> m_Pending;
    uint32_t m_ConnectedFlag = 0; // under the transport's sink lock
};
