// The presence connection's dispatcher over received messages.
#include "fuzz_connection.h"
#include "protocol/presence/anw_connection_presence.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzDispatch<ANW_Connection_Presence>(data, size);
    return 0;
}
