// Message updates: a line that repeats the id of a stored message rewrites it in place, and the
// answers to pair-animation requests tell the chat's listeners and the interface controller.
#include "chat/chat_world.h"

#include "platform/os_time.h"
#include "port/kernel/kernel_clock.h"

namespace
{
using M = SGC_ChatMessage;

// Records the chat's pair-animation events.
class ChatListener : public RTTI_Node
{
public:
    // Both handlers write to the one m_Lines list, so the chat's accepted and rejected lines keep
    // their firing order among themselves.
    void Watch(SGC_Chat* chat)
    {
        EVS_Connect(chat->PairAnimationAccepted, chat, this, m_Accepted, &ChatListener::OnAccepted);
        EVS_Connect(chat->PairAnimationRejected, chat, this, m_Rejected, &ChatListener::OnRejected);
    }
    void OnAccepted(const EVS_RecordT<SGC_ChatMessage*>& record)
    {
        m_Lines.push_back("chat accepted " + std::to_string(record.Arg<0>()->m_MessageId));
    }
    void OnRejected(const EVS_RecordT<SGC_ChatMessage*, ChatText>& record)
    {
        m_Lines.push_back("chat rejected " + std::to_string(record.Arg<0>()->m_MessageId) + " " + U8(record.Arg<1>()));
    }
    std::vector<std::string> m_Lines;
    EVS_HandlerTemplate<ChatListener> m_Accepted;
    EVS_HandlerTemplate<ChatListener> m_Rejected;
};

// Serves as its own tick source: m_Clock asks this object for Ticks(), so a test moves the
// application time by setting m_Now.
class UpdateClock : public port::kernel::TickSource
{
public:
    UpdateClock() : m_Clock(0, 0.0, this)
    {
        // The exchanged pointer is kept because m_Clock dies with this object. Without the store
        // in the destructor, OS_ApplicationTime would go on pointing at a destroyed clock.
        m_Former = OS_ApplicationTime.exchange(&m_Clock);
        // The first reading is taken while m_Now is still 0. The test moves m_Now to 12500 only
        // afterwards and expects a pair time of 12.5.
        m_Clock.Time_GetSeconds();
    }
    ~UpdateClock() override { OS_ApplicationTime.store(m_Former); }
    std::int64_t Ticks() override { return m_Now; }
    // Declared ahead of m_Clock, so it already holds 0 when m_Clock is built with this object as
    // its tick source.
    std::int64_t m_Now = 0;

private:
    OS_Time_Windows m_Clock;
    OS_Time* m_Former = nullptr;
};

// One row of the table: a message is stored with type "stored", then a line with the same id, type
// "line" and text "display" is applied to it.
struct UpdateCase
{
    const char* name;
    ChatType stored;
    ChatType line;
    bool own; // the line's sender is the own user
    const char* display;
    // Interface lines come first, then the chat listener's. The two logs are joined in that order,
    // so a row says nothing about how the two kinds interleave.
    std::vector<std::string> events;
    // Seconds of application time. The rows that turn a request into an accepted message expect
    // 12.5, the others 0.
    float pairTime;
};

// Expected when the partner answers a stored request; the own user's answers show up as accepted,
// rejected or canceled instead. 100 is the id of the message.
const char* const kStatus = "ui status 100";

class ChatUpdates : public ChatWorld
{
};

TEST_F(ChatUpdates, PairAnimationAnswers)
{
    // The third token of a rejecting text is the reason seen in the events: "12 hug busy default"
    // gives busy, and quotes keep "not now" together. In the own accepting row the token "default"
    // comes out as an empty reason.
    const std::vector<UpdateCase> cases = {
        {"the partner accepts an own request", M::MT_PAIR_ANIM_REQUEST, M::MT_PAIR_ANIM_ACCEPTED, false,
         "12 hug default default", {kStatus, "chat accepted 100"}, 12.5f},
        {"the own user accepts a received request", M::MT_PAIR_ANIM_REQUEST, M::MT_PAIR_ANIM_ACCEPTED, true,
         "12 hug default default",
         {R"(ui accepted {"id":100,"sender":7,"receiver":9,"name":"bob","scene":55,"asset":"hug","reason":""})",
          "chat accepted 100"},
         12.5f},
        {"the own user rejects with a reason of its own", M::MT_PAIR_ANIM_REQUEST, M::MT_PAIR_ANIM_REJECTED, true,
         "12 hug busy default",
         {R"(ui rejected {"id":100,"sender":7,"receiver":9,"name":"bob","scene":55,"asset":"hug","reason":"busy"})",
          "chat rejected 100 busy"},
         0.0f},
        {"a quoted reason with blanks is one token", M::MT_PAIR_ANIM_REQUEST, M::MT_PAIR_ANIM_REJECTED, true,
         "12 hug \"not now\" default",
         {R"(ui rejected {"id":100,"sender":7,"receiver":9,"name":"bob","scene":55,"asset":"hug","reason":"not now"})",
          "chat rejected 100 not now"},
         0.0f},
        {"the own user changes its mind after accepting", M::MT_PAIR_ANIM_ACCEPTED, M::MT_PAIR_ANIM_REJECTED, true,
         "12 hug changedmind default",
         {R"(ui canceled {"id":100,"sender":7,"receiver":9,"scene":55,"asset":"hug","reason":"changedmind","name":"bob"})",
          "chat rejected 100 changedmind"},
         0.0f},
        {"the partner's timeout", M::MT_PAIR_ANIM_REQUEST, M::MT_PAIR_ANIM_REJECTED, false,
         "12 hug timeout timeout", {kStatus, "chat rejected 100 timeout"}, 0.0f},
        {"the partner overrides", M::MT_PAIR_ANIM_REQUEST, M::MT_PAIR_ANIM_REJECTED, false,
         "12 hug override default",
         {kStatus,
          R"(ui canceled {"id":100,"sender":9,"receiver":9,"scene":55,"asset":"hug","reason":"override","name":"bob"})",
          "chat rejected 100 override"},
         0.0f},
        {"an accepted line for a message already accepted", M::MT_PAIR_ANIM_ACCEPTED, M::MT_PAIR_ANIM_ACCEPTED, false,
         "12 hug default default", {}, 0.0f},
        {"a text line repeated", M::MT_TEXT_ROOM, M::MT_TEXT_ROOM, false, "edited", {}, 0.0f},
    };
    UpdateClock clock;
    clock.m_Now = 12500;
    SGC_Chat* room = m_Chats->ChatController_CreateRoomChat(55);
    ASSERT_NE(room, nullptr);
    ChatListener listener;
    listener.Watch(room);
    for (const UpdateCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each row appends id 100 to the same room again, and the count of 1 at the end of the row
        // shows that no second message stays beside it. A row that expects 0 after one that
        // expects 12.5 also needs the former pair time to be gone.
        SGC_ChatMessage* stored = room->Chat_AppendMessage(100, Who(9, u"bob"), 7, 55, c.stored,
                                                           ChatText(u"12 hug default default"), 1, 0, 0, 0, nullptr);
        ASSERT_NE(stored, nullptr);
        // The text's second token and this field both say hug, so the asset in the expected events
        // does not tell which of the two it came from.
        stored->m_LinkPictureName = ChatText(u"hug");
        // User 7 is the own user set up by ChatWorld. The update passes receiver 9 in both cases,
        // which is why the override row expects 9 as sender and as receiver.
        const auto sender = c.own ? Who(7, u"ann") : Who(9, u"bob");
        SGC_ChatMessage* updated = room->Chat_UpdateMessage(100, sender, 9, ChatText(u"bob"), 55, c.line,
                                                            W(c.display), 1700000100, 2, 0, 3);
        // Same pointer, not just equal content: holders of the stored message must see the new
        // values.
        EXPECT_EQ(updated, stored);
        EXPECT_EQ(stored->m_Type, c.line);
        EXPECT_EQ(U8(stored->m_DisplayText), c.display);
        EXPECT_EQ(stored->m_SenderId, sender.id);
        EXPECT_EQ(stored->m_Time, 1700000100u);
        EXPECT_EQ(stored->m_NameColour, 3);
        EXPECT_TRUE(stored->m_StateFlags & M::FLAG_CHANGED);
        EXPECT_EQ(stored->m_PairAnimationTime, c.pairTime);
        // This also collects what the append above raised, so a row passes only if storing the
        // message fires none of the watched interface events.
        std::vector<std::string> events = m_Trace.Take();
        events.insert(events.end(), listener.m_Lines.begin(), listener.m_Lines.end());
        // The listener's list is separate from m_Trace and has to be emptied by hand, or the next
        // row would see these lines again.
        listener.m_Lines.clear();
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(room->Chat_GetMessageCount(), 1);
    }
}

TEST_F(ChatUpdates, UnknownIdsAreNotUpdated)
{
    SGC_Chat* room = m_Chats->ChatController_CreateRoomChat(55);
    ASSERT_NE(Deliver(room, 100, Who(9, u"bob"), R"({"t":"hi"})", 55), nullptr);
    EXPECT_EQ(room->Chat_UpdateMessage(101, Who(9, u"bob"), 7, ChatText(), 55, M::MT_TEXT_ROOM, ChatText(u"x"), 1, 0,
                                       0, 0),
              nullptr);
    // Id 0 finds nothing either, even though the room holds a message at this point.
    EXPECT_EQ(room->Chat_UpdateMessage(0, Who(9, u"bob"), 7, ChatText(), 55, M::MT_TEXT_ROOM, ChatText(u"x"), 1, 0, 0,
                                       0),
              nullptr);
    // An own line still waiting for its confirmation is not a stored message.
    ASSERT_NE(room->Chat_AppendMessage(102, Who(7, u"ann"), 0, 55, M::MT_TEXT_ROOM, ChatText(u"x"), 1, 0, 0, 0,
                                       m_Presence.get()),
              nullptr);
    EXPECT_EQ(room->Chat_UpdateMessage(102, Who(7, u"ann"), 7, ChatText(), 55, M::MT_TEXT_ROOM, ChatText(u"y"), 1, 0,
                                       0, 0),
              nullptr);
    // Nothing was taken from the trace before, so this covers the delivery, the local append and
    // the three refused updates together.
    EXPECT_TRUE(m_Trace.Take().empty());
}
} // namespace
