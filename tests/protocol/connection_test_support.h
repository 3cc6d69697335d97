// Shared pieces of the connection tests: an in-memory line transport, text conversion, log
// switches that turn the connections' warnings on, and a look into the outgoing queue.
#pragma once

#include "base/mos_unicode.h"
#include "net/net_transport_client_ipw_txt.h"
#include "protocol/anw_marshaler_base.h"
#include "protocol/presence/anw_connection_presence.h"
#include "protocol/room/anw_connection_scene.h"
#include "support/log_capture.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

inline std::string U8(const MOS_StringT<24, 1>& s)
{
    std::string out(static_cast<size_t>(s.StringMemory_GetLength()) * 3, '\0');
    ptrdiff_t n = MOS_UTF16ToUTF8(s.StringMemory_GetText(), static_cast<size_t>(s.StringMemory_GetLength()),
                                  out.data());
    out.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return out;
}

inline MOS_StringT<24, 1> W(const std::string& s)
{
    MOS_StringT<24, 1> out;
    MOS_StringT_SetFromUTF8(out, s.data(), static_cast<int32_t>(s.size()));
    return out;
}

class FakeLineTransport : public NET_Transport_Client_IPW_Txt
{
public:
    void Transport_QueueLine(const MOS_StringT<24, 1>& line) override { m_Sent.push_back(U8(line)); }
    MOS_StringT<24, 1> Transport_GetLine() override
    {
        if (m_Incoming.empty()) return MOS_StringT<24, 1>();
        MOS_StringT<24, 1> line = W(m_Incoming.front());
        m_Incoming.pop_front();
        return line;
    }
    int Transport_IsConnected() override { return 1; }
    int64_t Transport_GetBytesReceived() override { return 0; }
    ConnectResult Transport_GetConnectResult() override { return {}; }
    void Transport_Stop() override {}

    std::vector<std::string> m_Sent;
    std::deque<std::string> m_Incoming;
};

// Turns WARN and ERROR on for the connection classes before their switches are first read; the
// marshaller's and the pipe's switches match those of the other protocol tests.
inline void ConnectionLogSwitches()
{
    static SwitchTable* table = []
    {
        auto* t = new SwitchTable();
        t->m_Values["-ANW_Marshaler_Base"] = "t,i,w,e,n";
        t->m_Values["-ANW_NamedPipe"] = "i,w,e";
        t->m_Values["-ANW_Connection_Presence"] = "w,e";
        t->m_Values["-ANW_Connection_Scene"] = "w,e";
        // Read now: a switch table made later by other tests must not decide them.
        ANW_Marshaler_Base::GetStaticClass()->Class_ReadLogSwitch();
        ANW_Connection_Presence::GetStaticClass()->Class_ReadLogSwitch();
        ANW_Connection_Scene::GetStaticClass()->Class_ReadLogSwitch();
        return t;
    }();
    (void)table;
}

// Test access to the outgoing queue of a connection class C.
template <class C> class Queued : public C
{
public:
    using C::C;
    std::vector<std::string> Queue_Take()
    {
        std::vector<std::string> out;
        for (const auto& m : this->m_Queue) out.push_back(U8(m.m_Text));
        this->m_Queue.clear();
        return out;
    }
};

inline std::string Join(const std::vector<std::string>& v)
{
    std::string out;
    for (const std::string& s : v) out += (out.empty() ? "" : " | ") + s;
    return out;
}

inline bool LogHas(const LogCapture& log, const std::string& text)
{
    for (const std::string& line : log.m_Lines)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

// Event records: "Name(a,b,...)".
inline std::string Arg(const MOS_StringT<24, 1>& s)
{
    return U8(s);
}
inline std::string Arg(int32_t v)
{
    return std::to_string(v);
}
inline std::string Arg(int64_t v)
{
    return std::to_string(v);
}
inline std::string Arg(uint64_t v)
{
    return std::to_string(v);
}
inline std::string Arg(float v)
{
    char buffer[32];
    snprintf(buffer, sizeof buffer, "%g", static_cast<double>(v));
    return buffer;
}

template <class... A> std::string Call(const char* name, const A&... args)
{
    std::string out = std::string(name) + "(";
    bool first = true;
    ((out += (first ? "" : ",") + Arg(args), first = false), ...);
    return out + ")";
}
