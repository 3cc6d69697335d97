// Texts of other users that name chats and words: the input is split at NULs into a chat key (as a
// link or a server line gives it), a pattern and a replacement. The key is parsed and a private chat
// made from it in the presence world's chat controller (fuzz_presence_client.h); the words of the key
// that hold the pattern are replaced as the sign-up links of received lines are. The chats made are
// deleted after each input.
#include "fuzz_presence_client.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    static FuzzPresenceWorld* world = new FuzzPresenceWorld();
    MOS_StringT<24, 1> parts[3];
    const char* p = reinterpret_cast<const char*>(data);
    const char* end = p + size;
    for (int i = 0; i < 3 && p <= end; ++i)
    {
        const char* stop = i < 2 ? static_cast<const char*>(std::memchr(p, 0, size_t(end - p))) : nullptr;
        if (!stop) stop = end;
        MOS_StringT_SetFromUTF8(parts[i], p, int32_t(stop - p));
        p = stop + 1;
    }
    SGC_ChatController::Participants participants;
    SGC_ChatController::ChatController_ParseChatKey(parts[0], participants);
    SGC_ChatController::ChatController_MakeChatKey(participants);
    world->chats->ChatController_CreateChatFromKey(parts[0]);
    MOS_StringT<24, 1> text(parts[0]);
    SGP_PresenceController::Presence_ReplaceMatchingWords(text, parts[1], parts[2]);
    for (const char16_t* list : {u"active", u"history"})
        if (DAB_Node* chats = world->chats->Node_GetChild(MOS_StringTemp(list), 0))
            world->factory.Factory_DeleteNode(&chats, 1, 1);
    world->factory.Factory_GarbageCollect();
    return 0;
}
