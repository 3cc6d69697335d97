// The TCP line transport: a line client with a thread of its own that connects at once, sends
// queued lines and queues received ones. The marshaller sees the interface; the threaded client
// (NET_Transport_Client_IPW_Txt_Thread, made by Transport_Create) implements it on the TCP port.
//
// Lines are wide strings holding one byte per unit (received bytes sign-extended), without the
// line end. The transport inserts the status lines "connected", "notconnected" and "quit".
#pragma once

#include "base/mos_string.h"

#include <cstdint>
#include <functional>
#include <memory>

class NET_Transport_Client_IPW_Txt
{
public:
    // The connect result as the network layer reports it.
    struct ConnectResult
    {
        int32_t errorCode = 0;
        MOS_StringT<24, 1> errorText;
        MOS_StringT<24, 1> host;
        int32_t port = 0;
        MOS_StringT<24, 1> reportedText;
        int32_t reportedNumber = 0;
    };

    virtual ~NET_Transport_Client_IPW_Txt() = default;

    // Appends a line to the send queue (main thread).
    virtual void Transport_QueueLine(const MOS_StringT<24, 1>& line) = 0;
    // Takes the next received line; empty when none.
    virtual MOS_StringT<24, 1> Transport_GetLine() = 0;
    virtual int Transport_IsConnected() = 0;
    virtual int64_t Transport_GetBytesReceived() = 0;
    virtual ConnectResult Transport_GetConnectResult() = 0;
    // Sets the stop event; the destructor then ends the thread and closes the connection.
    virtual void Transport_Stop() = 0;
    // Stops the transport; 1.
    virtual int Transport_Close()
    {
        Transport_Stop();
        return 1;
    }

    // The threaded client on the TCP port, connecting to host and port at once.
    static std::unique_ptr<NET_Transport_Client_IPW_Txt> Transport_Create(const MOS_StringT<24, 1>& host,
                                                                          uint16_t port);
};

// Makes a transport for host and port that starts connecting at once; null when none can be
// made. The marshaller takes one of these, so tests can hand it an in-memory transport.
using NET_TransportFactory = std::function<std::unique_ptr<NET_Transport_Client_IPW_Txt>(
    const MOS_StringT<24, 1>& host, uint16_t port)>;
