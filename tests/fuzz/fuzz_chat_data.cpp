// Chat data from other users: read as room and private lines, whispered or not, then resolved and
// formatted as the balloon and the export would (no presence data or assets behind them).
#include "chat/sgc_chat.h"
#include "chat/sgc_chat_message.h"
#include "fuzz_common.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    std::u16string text;
    for (size_t i = 0; i < size; ++i) text += char16_t(data[i]);
    const MOS_StringT<24, 1> chatData(MOS_StringTemp(text.data(), int32_t(text.size())));
    SGC_Chat chat;
    for (int32_t flags = 0; flags < 4; ++flags)
    {
        MOS_StringT<24, 1> display(u"default");
        const SGC_ChatMessage::MESSAGE_TYPE type =
            SGC_ChatMessage::ChatMessage_ReadData(display, chatData, flags & 1, flags & 2);
        SGC_ChatMessage message;
        message.ChatMessage_Init(1, {2, MOS_StringT<24, 1>(u"a"), MOS_StringT<24, 1>()}, 3, flags & 1, type, display,
                                 1700000000, 0, 0, 0);
        message.ChatMessage_ExtractMessageData();
        chat.Chat_FormatChatMessage(&message);
    }
    return 0;
}
