// Replies of the web API: the first byte picks the request type and number (fuzz_web_listeners.h),
// the rest is the reply text, one unit per byte.
#include "fuzz_web_listeners.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    MOS_StringT<24, 1> reply;
    reply.StringMemory_SetChars(reinterpret_cast<const char*>(data + 1), int32_t(size - 1), 0);
    FuzzWebResult(data[0], reply);
    return 0;
}
