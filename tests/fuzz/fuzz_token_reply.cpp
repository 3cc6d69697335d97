// The room login's reading of a "scene_get_token" reply body (JSON with "error" and "msg").
#include "chat/tht_chat_scene_login.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    MOS_StringT<24, 1> body;
    MOS_StringT_SetFromUTF8(body, reinterpret_cast<const char*>(data), int32_t(size));
    THT_ChatSceneLogin::ChatSceneLogin_ReadTokenReply(body);
    return 0;
}
