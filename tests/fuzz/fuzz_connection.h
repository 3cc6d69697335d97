// Shared body of the dispatcher fuzz targets: a connection on an in-memory transport that is handed
// each line of the input as a received message. The first byte gives its state: bit 0 logged in,
// bit 1 a move token (a reconnect, where the login replies log in again and resend the state).
#pragma once

#include "fuzz_common.h"
#include "net/net_transport_client_ipw_txt.h"

#include <memory>

class FuzzLineTransport : public NET_Transport_Client_IPW_Txt
{
public:
    void Transport_QueueLine(const MOS_StringT<24, 1>&) override {}
    MOS_StringT<24, 1> Transport_GetLine() override { return MOS_StringT<24, 1>(); }
    int Transport_IsConnected() override { return 1; }
    int64_t Transport_GetBytesReceived() override { return 0; }
    ConnectResult Transport_GetConnectResult() override { return {}; }
    void Transport_Stop() override {}
};

inline double FuzzClock()
{
    return 1000.0;
}

// Hands each line of the input after its state byte to the function as the transport hands lines
// over: UTF-8 decoded, one message per line, at most limit lines.
template <class F> void FuzzForEachLine(const uint8_t* data, size_t size, int limit, F handle)
{
    const char* p = reinterpret_cast<const char*>(data + 1);
    const char* end = reinterpret_cast<const char*>(data + size);
    int lines = 0;
    while (p < end && lines++ < limit)
    {
        const char* eol = p;
        while (eol < end && *eol != '\n') ++eol;
        MOS_StringT<24, 1> message;
        MOS_StringT_SetFromUTF8(message, p, int32_t(eol - p));
        handle(message);
        p = eol + 1;
    }
}

template <class Connection> void FuzzDispatch(const uint8_t* data, size_t size)
{
    FuzzInit();
    if (size == 0) return;
    Connection connection([](const MOS_StringT<24, 1>&, uint16_t)
                          { return std::unique_ptr<NET_Transport_Client_IPW_Txt>(new FuzzLineTransport()); });
    connection.Marshaler_SetClock(&FuzzClock);
    connection.Marshaler_Connect(MOS_StringT<24, 1>(u"fuzz.test"), MOS_StringT<24, 1>(u"4000"), 0);
    connection.m_LoggedIn = data[0] & 1;
    if (data[0] & 2) connection.m_MoveToken = MOS_StringT<24, 1>(u"move-token");
    FuzzForEachLine(data, size, 64, [&](const MOS_StringT<24, 1>& message) { connection.ProcessMessage(message); });
}
