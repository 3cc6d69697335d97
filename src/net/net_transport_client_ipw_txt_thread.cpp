/*
 * Runs one TCP line connection on a thread of its own: Run connects, then alternates between
 * waiting in DoEvents and sending queued lines until the stop event is set. The port's callbacks
 * turn network events into status lines and received lines in m_InQueue, which the owner takes out
 * with Transport_GetLine. In the other direction Transport_QueueLine fills m_OutQueue and
 * interrupts the wait. m_SinkLock covers the state both sides read, while the queues have locks of
 * their own, taken after m_SinkLock when both are held.
 */
#include "net/net_transport_client_ipw_txt_thread.h"

#include "base/os_log.h"
#include "platform/os_windows.h"
#include "port/net/net_error.h"
#include "port/net/net_tcp_port.h"

#include <string>

RTTI_DEFINE_CLASS(NET_Transport_Client_IPW_Txt_Thread, "NET_Transport_Client_IPW_Txt", OS_Thread)

namespace
{
using String = MOS_StringT<24, 1>;

String Text(const char* text)
{
    return String(text);
}

int NoIp6()
{
    // Without an OS instance the switch counts as absent, so Run still sends the IPv6 setting.
    OS_Windows* os = OS_GetInstance();
    return os && os->OS_GetCommandLine().CommandLine_HasParameter(u"-no_ip6") ? 1 : 0;
}
} // namespace

IPW_Transport_Client_Txt::IPW_Transport_Client_Txt(NET_Transport_Client_IPW_Txt_Thread* transport)
    : m_Transport(transport), m_Port(this)
{
}

void IPW_Transport_Client_Txt::OnConnected(int32_t status, std::string_view description)
{
    OS_CriticalSectionGuard guard(m_Transport->m_SinkLock);
    if (status == 0)
    {
        // The flag is set before the line is queued, so an owner that reads "connected" doesn't
        // find Transport_IsConnected still at its initial 0.
        m_ConnectedFlag = 1;
        m_Transport->m_InQueue.StringQueue_Push(Text("connected"));
        return;
    }
    const String text = OS_WidenBytes(description);
    if (OS_IsLogFileActiveStatic())
    {
        String line =
            Text("[ERROR] IPW_Transport_Client_Txt::FireConnected() - connect failed. Error code: ");
        line += std::to_string(status).c_str();
        line += " ";
        line += text;
        line += ", address: ";
        line += m_Port.RemoteHost().c_str();
        line += ":";
        line += std::to_string(m_Port.RemotePort()).c_str();
        MOS_LogWriteString(line);
    }
    // The report is complete before "notconnected" is queued, so whoever reads that line can fetch
    // the matching error with Transport_GetConnectResult.
    m_Transport->Transport_SetReport(status, text, OS_WidenBytes(m_Port.RemoteHost()), m_Port.RemotePort());
    m_Transport->m_InQueue.StringQueue_Push(Text("notconnected"));
}

void IPW_Transport_Client_Txt::OnDataIn(std::span<const uint8_t> piece, bool endOfLine)
{
    OS_CriticalSectionGuard guard(m_Transport->m_SinkLock);
    // The whole piece is counted, including bytes after a zero that the text below drops: 'a',
    // 'b', 0, 'c' adds 4 here but just "ab" to m_Pending.
    m_Transport->m_BytesReceived += piece.size();
    size_t length = 0;
    while (length < piece.size() && piece[length] != 0) ++length;
    m_Pending += OS_WidenBytes(std::string_view(reinterpret_cast<const char*>(piece.data()), length));
    // A line may arrive in several pieces: "he" without an end waits in m_Pending, and "llo" with
    // the end queues "hello". Clearing m_Pending keeps the next line from starting with this one.
    if (endOfLine)
    {
        m_Transport->m_InQueue.StringQueue_Push(m_Pending);
        m_Pending = String();
    }
}

void IPW_Transport_Client_Txt::OnDisconnected(int32_t status, std::string_view description)
{
    OS_CriticalSectionGuard guard(m_Transport->m_SinkLock);
    // Cleared for every status, so Transport_SendQueuedLines stops handing lines to the port;
    // unsent ones stay in m_OutQueue.
    m_ConnectedFlag = 0;
    m_Transport->m_InQueue.StringQueue_Push(Text("quit"));
    if (status != 0 && OS_IsLogFileActiveStatic())
    {
        String line = Text("TCP/IP disconnected type:");
        line += std::to_string(status).c_str();
        line += " description ";
        line += OS_WidenBytes(description);
        MOS_LogWriteString(line);
    }
}

void IPW_Transport_Client_Txt::OnError(int32_t code, std::string_view description)
{
    // Errors are just logged. No shared state is touched, so m_SinkLock isn't needed, and the
    // status lines come from the other callbacks.
    if (!OS_IsLogFileActiveStatic()) return;
    String line = Text("[ERROR] IPW_Transport_Client_Txt::FireError() - code: ");
    line += std::to_string(code).c_str();
    line += ", description: ";
    line += OS_WidenBytes(description);
    MOS_LogWriteString(line);
}

std::unique_ptr<NET_Transport_Client_IPW_Txt>
NET_Transport_Client_IPW_Txt::Transport_Create(const String& host, uint16_t port)
{
    return std::make_unique<NET_Transport_Client_IPW_Txt_Thread>(host, port);
}

NET_Transport_Client_IPW_Txt_Thread::NET_Transport_Client_IPW_Txt_Thread(const String& host, uint16_t port)
    : m_StopEvent(1, 0), m_Host(host), m_Port(port)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    // Started last, because Run may begin at once and reads the host, the port and the events.
    Start("NET_Transport_Client");
}

NET_Transport_Client_IPW_Txt_Thread::~NET_Transport_Client_IPW_Txt_Thread()
{
    // The stop is set before the wake, so the loop finds it when DoEvents returns. The wait must
    // finish before any member is destroyed, since Run uses the queues and the lock to its end.
    m_StopEvent.Set();
    Transport_Wake();
    Thread_WaitForEnd();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int32_t NET_Transport_Client_IPW_Txt_Thread::Run()
{
    IPW_Transport_Client_Txt* sink = new IPW_Transport_Client_Txt(this);
    {
        OS_CriticalSectionGuard guard(m_SinkLock);
        m_Sink = sink;
    }
    // The port lives inside the sink, so this reference is valid until the delete at the end.
    port::net::TcpPort& port = sink->m_Port;
    port.SetLineTerminator("\n");
    if (!NoIp6()) port.Config("UseIPv6=2");

    const std::string host = OS_NarrowBytes(m_Host);
    // m_Waking is still false during the connect, so Transport_Wake does nothing. A stop set
    // meanwhile is seen at the first loop test, after Connect has returned.
    Thread_EnterBlocking();
    const int32_t code = port.Connect(host, m_Port);
    Thread_LeaveBlocking();

    if (code != 0)
    {
        const String text = OS_WidenBytes(port.LastError());
        RTTI_Class* record = GetStaticClass();
        if (record->Class_IsLogEnabled(RTTI_Class::LOG_ERROR, nullptr))
        {
            String line = Text("connect failed. Error code: ");
            line += std::to_string(code).c_str();
            line += " ";
            line += text;
            line += ", address: ";
            line += m_Host;
            line += ":";
            line += std::to_string(m_Port).c_str();
            record->Class_Log(RTTI_Class::LOG_ERROR, "NET_Transport_Client_IPW_Txt::Run",
                              MOS_StringTemp(line));
        }
        {
            OS_CriticalSectionGuard guard(m_SinkLock);
            Transport_SetReport(code, text, OS_WidenBytes(port.RemoteHost()), port.RemotePort());
        }
        m_InQueue.StringQueue_Push(Text("notconnected"));
    }
    else
    {
        {
            // From here a queued line can cut the wait short. One queued earlier caused no
            // interrupt and goes out after the first DoEvents, which waits at most POLL_MS (50
            // ms).
            OS_CriticalSectionGuard guard(m_SinkLock);
            m_Waking = true;
        }
        while (!m_StopEvent.Wait(0))
        {
            // Ends when data comes, a line is queued or the stop is asked; a closed or failing
            // connection waits out the interval instead.
            const int32_t result = port.DoEvents(POLL_MS);
            // kErrInterrupted is the normal result of a wake and goes straight on to sending. For
            // other failures the wait keeps the loop from spinning when DoEvents returns at once,
            // and a stop ends it early.
            if (result != port::net::kOk && result != port::net::kErrInterrupted && m_StopEvent.Wait(POLL_MS)) break;
            Transport_SendQueuedLines();
        }
        {
            OS_CriticalSectionGuard guard(m_SinkLock);
            m_Waking = false;
        }
        // Lines queued just before the stop still get a last chance to go out while the connection
        // is up.
        Transport_SendQueuedLines();
        port.Disconnect();
    }

    {
        OS_CriticalSectionGuard guard(m_SinkLock);
        m_Sink = nullptr;
    }
    delete sink;
    return 0;
}

void NET_Transport_Client_IPW_Txt_Thread::Transport_SetReport(int32_t code, const String& text,
                                                              const String& remoteHost, int32_t remotePort)
{
    m_Report.errorCode = code;
    m_Report.errorText = text;
    // host and port are what the caller asked for; reportedText and reportedNumber are what the
    // port names as its remote end.
    m_Report.host = m_Host;
    m_Report.port = static_cast<int16_t>(m_Port);
    m_Report.reportedText = remoteHost;
    m_Report.reportedNumber = static_cast<int16_t>(remotePort);
}

void NET_Transport_Client_IPW_Txt_Thread::Transport_QueueLine(const String& line)
{
    // Push before wake: in the other order the thread could wake, find the queue empty and wait
    // again, delaying the line by up to 50 ms.
    m_OutQueue.StringQueue_Push(line);
    Transport_Wake();
}

void NET_Transport_Client_IPW_Txt_Thread::Transport_Wake()
{
    // Held across Interrupt, so Run can't clear and delete the sink in the middle of the call.
    OS_CriticalSectionGuard guard(m_SinkLock);
    if (m_Sink && m_Waking) m_Sink->m_Port.Interrupt();
}

MOS_StringT<24, 1> NET_Transport_Client_IPW_Txt_Thread::Transport_GetLine()
{
    return m_InQueue.StringQueue_Pop();
}

int NET_Transport_Client_IPW_Txt_Thread::Transport_IsConnected()
{
    OS_CriticalSectionGuard guard(m_SinkLock);
    // A null sink, before Run has made it or after Run has dropped it, counts as not connected.
    return m_Sink && m_Sink->m_ConnectedFlag ? 1 : 0;
}

int64_t NET_Transport_Client_IPW_Txt_Thread::Transport_GetBytesReceived()
{
    OS_CriticalSectionGuard guard(m_SinkLock);
    return static_cast<int64_t>(m_BytesReceived);
}

NET_Transport_Client_IPW_Txt::ConnectResult NET_Transport_Client_IPW_Txt_Thread::Transport_GetConnectResult()
{
    return OS_ReadLocked(m_SinkLock, m_Report);
}

void NET_Transport_Client_IPW_Txt_Thread::Transport_Stop()
{
    m_StopEvent.Set();
    Transport_Wake();
    // Once this returns the sink is gone, but lines already received can still be taken with
    // Transport_GetLine.
    Thread_WaitForEnd();
}

void NET_Transport_Client_IPW_Txt_Thread::Transport_SendQueuedLines()
{
    // Only the transport thread destroys the sink, so it may use it here without the lock.
    IPW_Transport_Client_Txt* sink = m_Sink;
    if (!sink || !Transport_IsConnected()) return;
    while (m_OutQueue.StringQueue_GetCount() > 0)
    {
        // The line is peeked and leaves the queue after SendLine has returned 0, so a refused line
        // stays first and is tried again on the next pass. New lines join at the back, so the pop
        // removes the very line that was sent.
        const std::string bytes = OS_NarrowBytes(m_OutQueue.StringQueue_Peek());
        if (sink->m_Port.SendLine(bytes) != 0) return;
        m_OutQueue.StringQueue_Pop();
    }
}
