// The room session over received messages (fuzz_room_session.h).
#include "fuzz_room_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    static FuzzRoomWorld* world = new FuzzRoomWorld();
    FuzzRoomInput(*world, data, size);
    return 0;
}
