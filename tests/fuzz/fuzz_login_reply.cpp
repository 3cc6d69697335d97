// The login thread's reading of server lines: a parameter by key from a line's text (the input's
// first line is the key, the rest the text) and the login reply read from the same text as the
// text after "auths".
#include "fuzz_common.h"
#include "presence/thc_command.h"
#include "presence/tht_presence_workers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    const char* bytes = reinterpret_cast<const char*>(data);
    const std::string_view input(bytes, size);
    const size_t newline = input.find('\n');
    const std::string_view keyBytes = input.substr(0, newline == std::string_view::npos ? 0 : newline);
    const std::string_view textBytes = newline == std::string_view::npos ? input : input.substr(newline + 1);
    MOS_StringT<24, 1> key, text;
    MOS_StringT_SetFromUTF8(key, keyBytes.data(), int32_t(keyBytes.size()));
    MOS_StringT_SetFromUTF8(text, textBytes.data(), int32_t(textBytes.size()));
    THC_NetWait::NetWait_GetParameter(text, key);
    THC_NetWait::NetWait_GetParameter(text, MOS_StringT<24, 1>(u"pv"));
    THT_PresenceLogin::PresenceLogin_ReadReply(MOS_StringT<24, 1>(u"auths"), text);
    return 0;
}
