// The presence client over received messages (fuzz_presence_client.h).
#include "fuzz_presence_client.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    static FuzzPresenceWorld* world = new FuzzPresenceWorld();
    FuzzPresenceInput(*world, data, size);
    return 0;
}
