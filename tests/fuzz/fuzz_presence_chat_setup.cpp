// Set-up texts of a private chat, as the web application hands them over: read as UTF-8 bytes and
// as one unit per byte.
#include "applets/sgx_presence_chat_setup.h"
#include "base/mos_unicode.h"
#include "fuzz_common.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    std::u16string bytes;
    for (size_t i = 0; i < size; ++i) bytes += char16_t(data[i]);
    SGX_PresenceChatSetup setup;
    SGX_PresenceChat_ReadSetup(MOS_StringTemp(bytes.data(), int32_t(bytes.size())), setup);
    MOS_StringT<24, 1> wide;
    MOS_StringT_SetFromUTF8(wide, reinterpret_cast<const char*>(data), int32_t(size));
    SGX_PresenceChatSetup second;
    SGX_PresenceChat_ReadSetup(MOS_StringTemp(wide), second);
    return 0;
}
