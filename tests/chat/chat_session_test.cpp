// Chat sessions: chat keys, private sessions made, reopened from "history" and found, the own
// line replaced by the server's copy, the running index over the private-chat store's entries
// and the local lines, the walks over the user's own text lines, and the participants.
#include "chat/chat_world.h"

namespace
{
using M = SGC_ChatMessage;
using Ids = SGC_ChatController::Participants;

// Lists the participants in stored order, which need not be the sorted order of the key. A missing
// node and an empty one both give an empty list.
std::vector<uint64_t> Rows(SGC_Chat* chat)
{
    std::vector<uint64_t> out;
    const auto* rows = chat->FindNode<DAB_U64>(u"participants");
    for (int32_t r = 0; rows && r < rows->Value_GetCount(); ++r) out.push_back(rows->U64_GetValue(r));
    return out;
}

TEST(ChatKeys, MakeAndParse)
{
    Ids ids{17, 4};
    // The key is sorted, but the caller's list keeps its order, as the next check shows.
    EXPECT_EQ(U8(SGC_ChatController::ChatController_MakeChatKey(ids)), "4-17");
    EXPECT_EQ(ids, (Ids{17, 4}));
    EXPECT_EQ(U8(SGC_ChatController::ChatController_MakeChatKey({9})), "9");
    // The order is numeric, since as text "12" would come before "3". The largest 64-bit id must
    // stay unsigned, or it would print as -1.
    EXPECT_EQ(U8(SGC_ChatController::ChatController_MakeChatKey({18446744073709551615ull, 3, 12})),
              "3-12-18446744073709551615");

    // Characters other than digits are dropped from a piece, so "x4y" is 4 and "ab" still yields
    // an entry of 0. An empty piece ends the parse: "4--17" stops after 4.
    const struct
    {
        const char16_t* key;
        Ids ids;
    } cases[] = {
        {u"4-17", {4, 17}},
        {u"4--17", {4}},
        {u"x4y-ab-17", {4, 0, 17}},
        {u"", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(U8(ChatText(c.key)));
        // The leftover 99 shows that parsing replaces the list instead of appending to it, even
        // for an empty key.
        Ids out{99};
        SGC_ChatController::ChatController_ParseChatKey(ChatText(c.key), out);
        EXPECT_EQ(out, c.ids);
    }
}

class ChatSessions : public ChatWorld
{
};

TEST_F(ChatSessions, PrivateSessionsByKeyAndParticipants)
{
    SGC_Chat* chat = m_Chats->ChatController_CreateChat({17, 7});
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(U8(chat->Node_GetName()), "7-17");
    // With two participants the partner is the one other than user 7; the session of three below
    // has 0 instead.
    EXPECT_EQ(chat->m_PartnerId, 17u);
    EXPECT_EQ(Rows(chat), (std::vector<uint64_t>{17, 7}));
    EXPECT_EQ(m_Chats->ChatController_FindChat({7, 17}, 1), chat);
    // With 0 as second argument a part of the participants is enough, so 17 alone finds the
    // session of 7 and 17. The next list fails because 8 is not in it, and an empty list matches
    // nothing.
    EXPECT_EQ(m_Chats->ChatController_FindChat({17}, 0), chat);
    EXPECT_EQ(m_Chats->ChatController_FindChat({17, 8}, 0), nullptr);
    EXPECT_EQ(m_Chats->ChatController_FindChat({}, 0), nullptr);
    EXPECT_EQ(m_Chats->ChatController_GetActiveChat(u"7-17"), chat);

    SGC_Chat* three = m_Chats->ChatController_CreateChatFromKey(ChatText(u"7-8-9"));
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->m_PartnerId, 0u);
    EXPECT_EQ(Rows(three), (std::vector<uint64_t>{7, 8, 9}));

    // A room is named by its bare number, the same text as the key of a lone participant 55. The
    // search below must therefore go by participants and not by name.
    SGC_Chat* room = m_Chats->ChatController_CreateRoomChat(55);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(U8(room->Node_GetName()), "55");
    EXPECT_TRUE(Rows(room).empty());
    EXPECT_EQ(m_Chats->ChatController_FindChat({55}, 0), nullptr); // no participants: never matches
    EXPECT_EQ(U8(m_Chats->ChatController_GetText(u"shouttag")), "(shouts)");
    EXPECT_EQ(U8(m_Chats->ChatController_GetText(u"fileformat.02-text")), ".txt");
    // An unknown text name gives an empty string.
    EXPECT_EQ(U8(m_Chats->ChatController_GetText(u"nothing")), "");
}

TEST_F(ChatSessions, SessionFromHistoryIsMovedWithItsMessages)
{
    SGC_Chat* kept = m_Chats->ChatController_CreateChat({4, 17});
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(Deliver(kept, 300, Who(4, u"dan"), R"({"t":"old"})"), nullptr);
    DAB_Node* active = m_Chats->Node_GetChild(u"active", 0);
    DAB_Node* history = m_Chats->Node_GetChild(u"history", 0);
    // Moves the session by hand, so that no active one has the key "4-17" when it is asked for
    // again.
    active->Node_ChildDetach(kept);
    history->Node_ChildAttach(kept);

    // These ids make the key "4-7-17", so a new session is created and the kept one stays in
    // history.
    SGC_Chat* chat = m_Chats->ChatController_CreateChat({17, 7, 4});
    EXPECT_NE(chat, kept); // another key
    // The ids sort to "4-17" again, so the same object comes back under "active" with its
    // messages. Its participants take the order of this call, 17 before 4, not that of the first.
    chat = m_Chats->ChatController_CreateChat({17, 4});
    EXPECT_EQ(chat, kept);
    EXPECT_EQ(chat->Node_GetParent(), active);
    EXPECT_EQ(history->Node_GetNumOfChildren(), 0);
    EXPECT_EQ(Rows(chat), (std::vector<uint64_t>{17, 4}));
    ASSERT_NE(chat->Chat_FindMessage(300), nullptr);
    EXPECT_EQ(U8(chat->Chat_FindMessage(300)->m_DisplayText), "old");
}

TEST_F(ChatSessions, OwnLineIsReplacedByTheServersCopy)
{
    SGC_Chat* room = m_Chats->ChatController_CreateRoomChat(55);
    ASSERT_NE(Deliver(room, 1, Who(9, u"bob"), R"({"t":"one"})", 55), nullptr);
    // A line appended locally goes into list 1, while delivered lines are in list 0. The running
    // index counts list 0 first, so id 1 has index 0 and this line has index 1.
    SGC_ChatMessage* own = room->Chat_AppendMessage(2, Who(7, u"ann"), 0, 55, M::MT_TEXT_ROOM, ChatText(u"mine"),
                                                    1700000001, 0, 0, 0, m_Presence.get());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(Names(room->Chat_GetMessageList(1)), (std::vector<std::string>{"2"}));
    EXPECT_EQ(room->Chat_GetMessageCount(), 2);
    EXPECT_EQ(room->Chat_GetMessage(1), own);
    EXPECT_EQ(room->Chat_GetMessageIndex(2), 1);

    // The copy carries the same id 2, so it enters list 0 and the local line leaves list 1. The
    // count stays at 2, and index 1 now yields the copy, so the old pointer is not used from here
    // on.
    SGC_ChatMessage* copy = Deliver(room, 2, Who(7, u"ann"), R"({"t":"mine"})", 55);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(room->Chat_GetMessageCount(), 2);
    EXPECT_EQ(Names(room->Chat_GetMessageList(0)), (std::vector<std::string>{"1", "2"}));
    EXPECT_TRUE(Names(room->Chat_GetMessageList(1)).empty());
    EXPECT_EQ(room->Chat_GetMessage(1), copy);
    // An index past either end gives null, and an unknown id gives -1.
    EXPECT_EQ(room->Chat_GetMessage(2), nullptr);
    EXPECT_EQ(room->Chat_GetMessage(-1), nullptr);
    EXPECT_EQ(room->Chat_GetMessageIndex(3), -1);
    Frame();

    // A message's redraw reaches the session's listeners.
    m_Trace.Watch(room->UpdateRequired, room, "chat update");
    copy->ChatMessage_RaiseUpdate();
    EXPECT_EQ(m_Trace.Take().size(), 1u);
}

TEST_F(ChatSessions, PrivateRunningIndexOverTheStore)
{
    ChatProxy* store = ChatProxy::GetInstance();
    SGC_Chat* chat = m_Chats->ChatController_CreateChat({7, 17});
    ASSERT_NE(chat, nullptr);
    // The store hands entries back as received lines, as the presence client will.
    int32_t deliveries = 0;
    // The session calls this hook when it needs a message for a store entry it has not made yet;
    // the counter shows how often that happens.
    store->m_Deliver = [&](uint64_t, const ChatProxy::ChatEntry& entry)
    {
        ++deliveries;
        Deliver(chat, entry.id, Who(entry.senderId, entry.senderId == 7 ? u"ann" : u"eve"), U8(entry.data).c_str());
    };
    store->ChatProxy_AddEntry(17, {30, 17, 1700000030, W(R"({"t":"third"})")});
    store->ChatProxy_AddEntry(17, {10, 7, 1700000010, W(R"({"t":"first"})")});
    store->ChatProxy_AddEntry(17, {20, 17, 1700000020, W(R"({"smiley":"p 1"})")});
    SGC_ChatMessage* local = chat->Chat_AppendMessage(40, Who(7, u"ann"), 17, 0, M::MT_TEXT, ChatText(u"fourth"),
                                                      1700000040, 0, 0, 0, m_Presence.get());
    ASSERT_NE(local, nullptr);

    // Three store entries and one local line are counted before any entry has been made into a
    // message.
    EXPECT_EQ(chat->Chat_GetMessageCount(), 4);
    EXPECT_TRUE(Names(chat->Chat_GetMessageList(0)).empty()); // made on demand
    EXPECT_EQ(U8(chat->Chat_GetMessage(0)->m_DisplayText), "first");
    EXPECT_EQ(U8(chat->Chat_GetMessage(2)->m_DisplayText), "third");
    EXPECT_EQ(chat->Chat_GetMessage(3), local);
    EXPECT_EQ(chat->Chat_GetMessage(4), nullptr);
    // Only indexes 0 and 2 had to be made. Counting, the local line and the index past the end
    // cost no delivery.
    EXPECT_EQ(deliveries, 2);
    chat->Chat_GetMessage(0);
    EXPECT_EQ(deliveries, 2); // made once
    // Entry 20 has not been fetched by index so far, yet its place is already known.
    EXPECT_EQ(chat->Chat_GetMessageIndex(20), 1);
    EXPECT_EQ(chat->Chat_GetMessageIndex(40), 3);
    EXPECT_EQ(chat->Chat_GetMessageIndex(99), -1);

    // The own text lines, walking over the partner's lines and the smiley.
    int32_t position = 4;
    EXPECT_EQ(chat->Chat_FindPreviousMessageOfUser(7, position), local);
    EXPECT_EQ(position, 3);
    EXPECT_EQ(U8(chat->Chat_FindPreviousMessageOfUser(7, position)->m_DisplayText), "first");
    EXPECT_EQ(position, 0);
    // A search without a hit leaves the position where it was.
    EXPECT_EQ(chat->Chat_FindPreviousMessageOfUser(7, position), nullptr);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(chat->Chat_FindNextMessageOfUser(7, position), local);
    EXPECT_EQ(position, 3);
    EXPECT_EQ(chat->Chat_FindNextMessageOfUser(7, position), nullptr);
    position = 0;
    // Index 1 is also from user 17 but is a smiley, so the walk goes on to id 30 at index 2.
    EXPECT_EQ(chat->Chat_FindNextMessageOfUser(17, position)->m_MessageId, 30u);

    // An entry that cannot be made ends the walk.
    store->m_Deliver = nullptr;
    // Entry 25 sorts between 20 and 30, so the local line moves to index 4. Walking back from
    // there passes the partner's 30 and stops at 25, which has no hook to make it; the own line
    // "first" at index 0 is not reached.
    store->ChatProxy_AddEntry(17, {25, 7, 1700000025, W(R"({"t":"lost"})")});
    position = 5;
    EXPECT_EQ(chat->Chat_FindPreviousMessageOfUser(7, position), local);
    EXPECT_EQ(chat->Chat_FindPreviousMessageOfUser(7, position), nullptr);
}

TEST_F(ChatSessions, ParticipantsAddedOnceAndRemoved)
{
    SGC_Chat* room = m_Chats->ChatController_CreateRoomChat(55);
    room->Chat_AddParticipant(9);
    room->Chat_AddParticipant(3);
    // The second 9 is ignored and the first keeps its place ahead of 3.
    room->Chat_AddParticipant(9);
    EXPECT_EQ(Rows(room), (std::vector<uint64_t>{9, 3}));
    // A room can be found by participant once it has some.
    EXPECT_EQ(m_Chats->ChatController_FindChat({3}, 0), room);
    room->Chat_RemoveParticipant(9);
    // Removing an id that is not in the list changes nothing.
    room->Chat_RemoveParticipant(1);
    EXPECT_EQ(Rows(room), (std::vector<uint64_t>{3}));
}
} // namespace
