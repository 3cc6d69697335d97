// The receive loop of the server connections: the lines of the input come from the line transport
// as the server sends them and are read by the heart-beat (signature check, "ZIP " and "c "
// containers, the base messages, "api … download" replies, then the connection's own dispatcher).
// The first byte picks the connection and its state: bit 0 the room connection (else presence),
// bit 1 logged in, bit 2 a move token (the reconnect road of hello and the login replies), bit 3
// the message log. Each further line is signed with the message key, unless it starts with "!",
// which is handed over as it stands. A download reply must hand out exactly the bytes its length
// promises, or none.
#include "fuzz_connection.h"
#include "protocol/anw_protocol_line.h"
#include "protocol/presence/anw_connection_presence.h"
#include "protocol/room/anw_connection_scene.h"

#include <cstdlib>
#include <deque>
#include <string>

namespace
{
using Line = MOS_StringT<24, 1>;

// What the server sends, shared by every transport the connection makes (a server move makes one).
struct FuzzServer
{
    std::deque<Line> lines;
    int connects = 0;
};

class FuzzServerTransport : public FuzzLineTransport
{
public:
    explicit FuzzServerTransport(FuzzServer& server) : m_Server(server) {}
    Line Transport_GetLine() override
    {
        if (m_Server.lines.empty()) return Line();
        Line line = m_Server.lines.front();
        m_Server.lines.pop_front();
        return line;
    }

private:
    FuzzServer& m_Server;
};

class FuzzDownloads : public RTTI_Node
{
public:
    void OnDownload(const EVS_RecordT<const unsigned char*, int, uint64_t>& record)
    {
        const unsigned char* bytes = record.Arg<0>();
        const int count = record.Arg<1>();
        if (count < 0 || (count > 0) != (bytes != nullptr)) std::abort();
        unsigned sum = 0;
        for (int i = 0; i < count; ++i) sum += bytes[i];
        m_Sum += sum;
    }
    unsigned m_Sum = 0;
    EVS_HandlerTemplate<FuzzDownloads> m_Handler;
};

// The line as the transport hands it over: one byte per unit.
Line Bytes(const std::string& bytes)
{
    Line line;
    line.StringMemory_SetChars(bytes.data(), int32_t(bytes.size()), 0);
    return line;
}

template <class Connection> void Run(const uint8_t* data, size_t size)
{
    const uint8_t pick = data[0];
    FuzzServer server;
    const char* p = reinterpret_cast<const char*>(data + 1);
    const char* end = reinterpret_cast<const char*>(data + size);
    while (p < end && server.lines.size() < 64)
    {
        const char* eol = p;
        while (eol < end && *eol != '\n') ++eol;
        std::string body(p, eol);
        p = eol + 1;
        if (!body.empty() && body[0] == '!')
        {
            server.lines.push_back(Bytes(body.substr(1)));
            continue;
        }
        char tag[8];
        ANW_GetMessageKey()->MessageKey_Tag(body.data(), body.size(), tag);
        server.lines.push_back(Bytes(std::string(tag, 8) + " " + body));
    }

    Connection connection(
        [&server](const Line&, uint16_t)
        {
            ++server.connects;
            return server.connects > 4 ? nullptr
                                       : std::unique_ptr<NET_Transport_Client_IPW_Txt>(new FuzzServerTransport(server));
        });
    FuzzDownloads downloads;
    EVS_Connect(connection.DownloadFinished, &connection, &downloads, downloads.m_Handler, &FuzzDownloads::OnDownload);
    connection.Marshaler_SetClock(&FuzzClock);
    connection.Marshaler_SetLogMessages(pick & 8);
    connection.Marshaler_Connect(Line(u"fuzz.test"), Line(u"4000"), 0);
    connection.m_LoggedIn = pick & 2 ? 1 : 0;
    if (pick & 4) connection.m_MoveToken = Line(u"move-token");
    // An empty line ends a heart-beat's reading; the next beat goes on with the rest.
    for (int beat = 0; beat < 80 && !server.lines.empty() && connection.Marshaler_GetTransport(); ++beat)
        connection.Heartbeat(10.0f);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    if (size == 0) return 0;
    if (data[0] & 1)
        Run<ANW_Connection_Scene>(data, size);
    else
        Run<ANW_Connection_Presence>(data, size);
    return 0;
}
