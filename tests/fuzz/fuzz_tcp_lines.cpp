// The byte stream of a server connection as the TCP port cuts it into pieces and the transport's
// sink puts the pieces together into lines: a loopback peer sends the input and closes. The first
// byte picks the port's set-up (bits 0-1: the terminator "\n", "\r\n", "ab" or none; bits 2-3: the
// longest piece 2,048, 1, 7 or 64 bytes) and seeds the sizes of the peer's writes (1 to 256 bytes);
// the rest is the stream. The pieces with their terminators must give the stream back, none longer
// than the limit, and the transport must queue exactly the lines the pieces make, between
// "connected" and "quit".
#include "fuzz_common.h"
#include "net/net_transport_client_ipw_txt_thread.h"
#include "support/net_test_servers.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The transport's own sink, recording the pieces it gets.
class FuzzRecordingSink : public IPW_Transport_Client_Txt
{
public:
    using IPW_Transport_Client_Txt::IPW_Transport_Client_Txt;
    void OnDataIn(std::span<const uint8_t> piece, bool endOfLine) override
    {
        m_Pieces.emplace_back(std::string(piece.begin(), piece.end()), endOfLine);
        IPW_Transport_Client_Txt::OnDataIn(piece, endOfLine);
    }
    std::vector<std::pair<std::string, bool>> m_Pieces;
};

struct FuzzTcpWorld
{
    int listener = -1;
    uint16_t port = 0;
    NET_Transport_Client_IPW_Txt_Thread* transport = nullptr;

    FuzzTcpWorld()
    {
        listener = nettest::listenLoopback(AF_INET, &port);
        // A transport whose own connect is refused: its thread ends at once and leaves the queues
        // to the sink of the harness.
        uint16_t closed = 0;
        const int refused = nettest::listenLoopback(AF_INET, &closed);
        close(refused);
        transport = new NET_Transport_Client_IPW_Txt_Thread(MOS_StringT<24, 1>(u"127.0.0.1"), closed);
        transport->Transport_Stop();
    }
};

MOS_StringT<24, 1> Units(const std::string& bytes)
{
    MOS_StringT<24, 1> text;
    text.StringMemory_SetChars(bytes.data(), int32_t(bytes.size()), 0);
    return text;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    if (size < 1) return 0;
    static FuzzTcpWorld* world = new FuzzTcpWorld();
    if (world->listener < 0) std::abort();
    NET_Transport_Client_IPW_Txt_Thread& transport = *world->transport;
    while (transport.m_InQueue.StringQueue_GetCount() > 0) transport.m_InQueue.StringQueue_Pop();

    const uint8_t pick = data[0];
    static const char* const terminators[4] = {"\n", "\r\n", "ab", ""};
    static const size_t limits[4] = {2048, 1, 7, 64};
    const std::string terminator = terminators[pick & 3];
    const size_t limit = limits[(pick >> 2) & 3];
    const std::string stream(reinterpret_cast<const char*>(data + 1), size - 1);

    FuzzRecordingSink sink(&transport);
    sink.m_Port.SetLineTerminator(terminator);
    sink.m_Port.SetMaxLineLength(limit);
    if (sink.m_Port.Connect("127.0.0.1", world->port) != 0) std::abort();
    const int peer = accept4(world->listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) std::abort();
    uint32_t seed = pick * 2654435761u + 1;
    for (size_t at = 0; at < stream.size();)
    {
        seed = seed * 1103515245u + 12345u;
        const size_t n = std::min<size_t>(stream.size() - at, 1 + (seed >> 8) % 256);
        if (send(peer, stream.data() + at, n, MSG_NOSIGNAL) != ssize_t(n)) std::abort();
        at += n;
        sink.m_Port.DoEvents(0);
    }
    close(peer);
    for (int i = 0; i < 200 && sink.m_Port.IsConnected(); ++i) sink.m_Port.DoEvents(50);
    if (sink.m_Port.IsConnected()) std::abort();

    // The framing: the stream again, no piece beyond the limit.
    std::string again;
    for (const auto& [piece, endOfLine] : sink.m_Pieces)
    {
        if (piece.size() > limit) std::abort();
        again += piece;
        if (endOfLine) again += terminator;
    }
    if (again != stream) std::abort();

    // The sink: "connected", a line for each piece that ends one (each piece up to its first zero
    // byte), then "quit".
    std::vector<std::string> lines{"connected"};
    std::string pending;
    for (const auto& [piece, endOfLine] : sink.m_Pieces)
    {
        pending += piece.substr(0, piece.find('\0'));
        if (!endOfLine) continue;
        lines.push_back(pending);
        pending.clear();
    }
    lines.push_back("quit");
    if (transport.m_InQueue.StringQueue_GetCount() != lines.size()) std::abort();
    for (const std::string& line : lines)
    {
        const MOS_StringT<24, 1> queued = transport.m_InQueue.StringQueue_Pop();
        if (!MOS_StringTemp(queued).StringTemp_IsEqual(MOS_StringTemp(Units(line)))) std::abort();
    }
    return 0;
}
