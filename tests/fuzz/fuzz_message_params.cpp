// The named and positional values of received messages: a parameter table read from the input
// (the first byte picks the kinds of four parameters), the integer checks, unquoting, the line-break
// removal and a "noti" message.
#include "fuzz_connection.h"
#include "protocol/anw_message_params.h"
#include "protocol/presence/anw_connection_presence.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    if (size == 0) return 0;
    static ANW_Connection_Presence* connection = new ANW_Connection_Presence(
        [](const MOS_StringT<24, 1>&, uint16_t)
        { return std::unique_ptr<NET_Transport_Client_IPW_Txt>(new FuzzLineTransport()); });
    const uint8_t kinds = data[0];
    MOS_StringT<24, 1> rest;
    MOS_StringT_SetFromUTF8(rest, reinterpret_cast<const char*>(data + 1), int32_t(size - 1));
    auto kind = [&](int i) { return (kinds >> i) & 1 ? ANW_INT : ANW_TEXT; };
    ANW_ReadParameters(*connection, {{"id", kind(0)}, {"n", kind(1)}, {"t", kind(2)}, {"x", kind(3)}}, rest);
    for (int32_t i = 0; i < 4; ++i)
    {
        if (kind(i) == ANW_INT)
            ANW_HasIntParameter(*connection, i, rest);
        else
            ANW_UnquoteParameter(*connection, i);
    }
    ANW_IsInt32Text(rest, kinds % 8);
    MOS_StringT<24, 1> text(rest);
    ANW_RemoveLineBreaks(text);
    ANW_ReadNotification(*connection, rest);
    return 0;
}
