// The room connection's dispatcher over received messages.
#include "fuzz_connection.h"
#include "protocol/room/anw_connection_scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzDispatch<ANW_Connection_Scene>(data, size);
    return 0;
}
