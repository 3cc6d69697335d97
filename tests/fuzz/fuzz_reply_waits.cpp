// What the waits of the worker steps and of a sent chat line take from the presence connection: a
// line wait for up to three commands, a web-API call waiting for the reply of transaction 1, and a
// chat line sent as transaction 2 waiting for the server's id of it. The input is as the presence
// target's (fuzz_presence_client.h) with one line more in front: the commands the line wait expects,
// split at blanks. The waits are made without a running job, as the handlers of the main thread see
// them; the line wait is then asked once more, which a command without its job refuses at once.
#include "chat/sgc_chat_message.h"
#include "fuzz_presence_client.h"
#include "presence/thc_command.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    static FuzzPresenceWorld* world = new FuzzPresenceWorld();
    if (size < 1) return 0;
    const char* first = reinterpret_cast<const char*>(data + 1);
    const char* end = reinterpret_cast<const char*>(data + size);
    const char* eol = static_cast<const char*>(std::memchr(first, '\n', size_t(end - first)));
    if (!eol) eol = end;

    THC_NetWait wait(nullptr);
    int32_t expected = 0;
    for (const char* p = first; p < eol && expected < 3;)
    {
        const char* blank = p;
        while (blank < eol && *blank != ' ') ++blank;
        MOS_StringT_SetFromUTF8(wait.m_Expected[expected++], p, int32_t(blank - p));
        p = blank + 1;
    }
    SGP_PresenceController* presence = world->presence;
    EVS_Connect(presence->GenericNETCallBack, presence, &wait, wait.m_Handler, &THC_NetWait::OnGenericNETCallBack);
    THC_NetAPI call(nullptr);
    call.m_TransactionId = 1;
    EVS_Connect(presence->GenericAPICallBack, presence, &call, call.m_Handler, &THC_NetAPI::OnGenericAPICallBack);
    SGC_ChatMessage line;
    line.m_MessageId = 2;
    line.ChatMessage_WatchApiReply(presence);

    std::vector<uint8_t> rest(1, data[0]);
    if (eol < end) rest.insert(rest.end(), eol + 1, end);
    FuzzPresenceInput(*world, rest.data(), rest.size());
    if (wait.m_Done.flag && wait.m_Command.StringMemory_IsEmpty() && !wait.m_Expected[0].StringMemory_IsEmpty())
        std::abort();
    wait.m_Handler.Handler_DisconnectAll();
    call.m_Handler.Handler_DisconnectAll();
    if (wait.NetWait_WaitForLine(presence, 1.0f, wait.m_Expected[0], wait.m_Expected[1], wait.m_Expected[2]) != 0)
        std::abort();
    return 0;
}
