// The hostile row of the room chat, typed like a user into the main menu's room input.
#pragma once

#include "base/mos_unicode.h"
#include "chat/sgc_chat.h"
#include "chat/sgc_chat_message.h"
#include "world.h"
#include "world/world_steps_chat.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

namespace worldsteps
{
inline std::u16string_view ChatText(SGC_ChatMessage* message)
{
    if (!message) return {};
    return {message->m_DisplayText.StringMemory_GetText(), size_t(message->m_DisplayText.StringMemory_GetLength())};
}

// "stress" typed and sent: the resident's 10 KB line of quotes, backslashes, control characters and
// characters beyond ASCII arrives in the room chat once and unchanged; after the interruption (a room
// client of the test cut in the middle of a line) "still here" typed and sent comes back confirmed
// and answered. Returns the count of chat messages at its end.
inline int SayStressThenStillHere(MenuChat& chat, SGC_Chat* room, const std::function<void()>& interrupt)
{
    const std::string hard = World_StressLine();
    std::u16string expected(hard.size(), u'\0');
    const ptrdiff_t units = MOS_UTF8ToUTF16(hard.data(), hard.size(), expected.data());
    EXPECT_GT(units, 0);
    expected.resize(size_t(std::max<ptrdiff_t>(units, 0)));

    const int before = room->Chat_GetMessageCount();
    chat.Say("stress", false);
    if (::testing::Test::HasFatalFailure()) return before;
    EXPECT_TRUE(MenuChat::PumpUntil([&] { return room->Chat_GetMessageCount() >= before + 2; }, 20))
        << "no answer to \"stress\"";
    interrupt();
    MenuChat::Pump(20);
    EXPECT_EQ(room->Chat_GetMessageCount(), before + 2);
    if (room->Chat_GetMessageCount() < before + 2) return room->Chat_GetMessageCount();
    EXPECT_EQ(ChatText(room->Chat_GetMessage(before)), u"stress");
    SGC_ChatMessage* answer = room->Chat_GetMessage(before + 1);
    EXPECT_EQ(answer->m_SenderId, 18u);
    EXPECT_EQ(ChatText(answer).size(), expected.size());
    EXPECT_TRUE(ChatText(answer) == expected) << "the resident's line arrived changed";

    chat.Say("still here", false);
    if (::testing::Test::HasFatalFailure()) return room->Chat_GetMessageCount();
    EXPECT_TRUE(MenuChat::PumpUntil([&] { return room->Chat_GetMessageCount() >= before + 4; }, 20))
        << "\"still here\" was not confirmed and answered";
    MenuChat::Pump(10);
    EXPECT_EQ(room->Chat_GetMessageCount(), before + 4);
    if (room->Chat_GetMessageCount() < before + 4) return room->Chat_GetMessageCount();
    EXPECT_EQ(ChatText(room->Chat_GetMessage(before + 2)), u"still here");
    EXPECT_EQ(room->Chat_GetMessage(before + 2)->m_SenderId, 17u);
    EXPECT_EQ(ChatText(room->Chat_GetMessage(before + 3)), u"hello Alice");
    // The long line came once.
    int copies = 0;
    for (int i = 0; i < room->Chat_GetMessageCount(); ++i) copies += ChatText(room->Chat_GetMessage(i)) == expected;
    EXPECT_EQ(copies, 1);
    return room->Chat_GetMessageCount();
}
} // namespace worldsteps
