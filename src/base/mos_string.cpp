// String operations of MOS_StringT.
#include "base/mos_string.h"

template <int N, int G>
uint64_t MOS_StringT<N, G>::StringT_Hash(const char16_t* text, int32_t count, int32_t baseFlag)
{
    if (!text || count <= 0) return 0;
    const uint64_t P = 1000000009ull;
    const uint64_t B = baseFlag ? 31 : 51;
    uint64_t h = 0;
    uint64_t w = 1;
    for (int32_t i = 0; i < count; ++i)
    {
        const uint64_t d = static_cast<uint64_t>(static_cast<uint16_t>(text[i])) - 96u;
        h = (h + d * w) % P;
        w = (w * B) % P;
    }
    return h;
}

template class MOS_StringT<24, 1>;

namespace
{
const MOS_StringT<24, 1> g_applicationTitle("Tarvo Land");
}

const MOS_StringT<24, 1>& MOS_GetApplicationTitle()
{
    return g_applicationTitle;
}
