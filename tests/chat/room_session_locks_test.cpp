// Room notifications and seat locks: the hiding delays, the program without its interface, the
// lock results with their GUI events, granted locks, the pending lock taken by another user, and
// the song and answer limits read from the seat items' meta.
#include "chat/room_session_world.h"

namespace
{
// Runs the lock and notification lines against a room holding item 40, a song seat, and item 41, a
// quiz seat, with user 5 as the own user and user 6 as the other. The tests feed server lines and
// compare the traced events, the GUI events, the items' locked slots and the users' lock texts.
// Only user 5's failures and item 40's locks are watched from the start.
class RoomSessionLocks : public RoomSessionWorld
{
protected:
    void SetUp() override
    {
        // A fatal failure inside the base SetUp returns only from that function; the macro makes
        // this one return too.
        ASSERT_NO_FATAL_FAILURE(RoomSessionWorld::SetUp());
        EnterRoom();
        User(5, "own");
        User(6, "other");
        RoomText dj(u"{\"djSeat\":{\"maxSongs\":3,\"maxSongsVip\":5}}");
        RoomText quiz(u"{\"quizSeat\":{\"maxAnswers\":2,\"maxAnswersVip\":2}}");
        // Quoted in place, because the JSON has quotes of its own and must stay one value after
        // "meta=".
        ANW_QuoteString(dj);
        ANW_QuoteString(quiz);
        Item(40, 8, "meta=" + U8(dj));
        Item(41, 8, "meta=" + U8(quiz));
        m_Own = m_Room->ChatSceneController_GetUser(5);
        m_Other = m_Room->ChatSceneController_GetUser(6);
        ASSERT_NE(m_Own, nullptr);
        m_Trace.Watch(m_Own->SlotLockFailed, m_Own, "SlotLockFailed");
        m_Trace.Watch(m_Room->ChatSceneController_GetItem(40)->SlotLocked, m_Room->ChatSceneController_GetItem(40),
                      "SlotLocked");
        // Drops the events raised by the setup lines, so that each test compares only its own.
        m_Trace.Take();
    }
    // The item must exist, as the lookup is not checked for null.
    std::vector<int32_t> Locked(int32_t item) { return m_Room->ChatSceneController_GetItem(item)->m_LockedSlots; }

    SGD_User* m_Own = nullptr;
    SGD_User* m_Other = nullptr;
};
} // namespace

TEST_F(RoomSessionLocks, NotificationsAndTheirDelays)
{
    Feed("noti hide=LONG user=ann id=3 text=\"Hello\" name=n url=u image=i icon=c type=2 sender=9");
    // "medium" is no known word: the notification is still made, as number 2 with delay 0, and one
    // log line tells of it.
    Feed("noti hide=medium text=x");
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"NotificationReceived 1", "NotificationReceived 2"}));
    const SGP_Notification* first = m_Room->ChatSceneController_GetNotification(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_HidingDelay, 30);
    EXPECT_EQ(Narrow(first->m_Text), "Hello");
    EXPECT_EQ(first->m_Sender, 9);
    EXPECT_EQ(m_Room->ChatSceneController_GetNotification(2)->m_HidingDelay, 0);
    EXPECT_EQ(std::count_if(m_Log.m_Lines.begin(), m_Log.m_Lines.end(),
                            [](const std::string& l) { return l.find("unhandled hiding delay") != std::string::npos; }),
              1);
    const std::pair<const char*, int32_t> delays[] = {{"veryshort", 2}, {"Short", 5}, {"normal", 15}, {"never", 0}};
    // Two notifications exist already, so the loop reads numbers 3 to 6.
    int32_t number = 2;
    for (const auto& [word, delay] : delays)
    {
        Feed(std::string("noti hide=") + word);
        EXPECT_EQ(m_Room->ChatSceneController_GetNotification(++number)->m_HidingDelay, delay) << word;
    }

    // Without the interface the line is dropped before a number is taken; pokes share the numbers.
    TST_GetChatHost().noGui = [] { return 1; };
    Feed("noti hide=long text=x");
    // Put back before the poke, so that only the notification line runs without the interface.
    TST_GetChatHost().noGui = nullptr;
    Feed("poked 6 5 poke-a t");
    // Numbers 1 to 6 are taken, so the poke gets 7. Had the dropped line used a number, the poke
    // would be 8.
    EXPECT_EQ(m_Room->ChatSceneController_GetNotification(7), nullptr);
    EXPECT_NE(m_Room->ChatSceneController_GetPoke(7), nullptr);
}

TEST_F(RoomSessionLocks, LockFailures)
{
    // A refusal code with the GUI events it must raise; an empty list means that the lock fails
    // without telling the GUI.
    struct Case
    {
        const char* rc;
        std::vector<std::string> gui;
    };
    const Case cases[] = {
        {"lock_dj_level_fail", {"LevelUnauthorized"}},  {"lock_dj_access_fail", {"ItemAccessUnauthorized"}},
        {"song_limit_reached", {"SongLimitReached 0"}}, {"lock_quiz_level_fail", {"LevelUnauthorized"}},
        {"lock_quiz_access_fail", {"ItemAccessUnauthorized"}}, {"lock_quiz_state_fail", {"QuizInProgress"}},
        {"other_code", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rc);
        // Asked anew in each round, since the refusal of the round before emptied
        // m_PendingLockName.
        m_Room->ChatSceneController_LockSlot(RoomText(u"i.40.2"));
        EXPECT_EQ(Join(Queued()), "locu i.40.2");
        Feed(std::string("locu name=i.40.2 rc=") + c.rc);
        EXPECT_EQ(Gui(), c.gui);
        // The whole trace is compared, so a refusal that also raised SlotLocked on item 40 would
        // show here.
        EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"SlotLockFailed"}));
        EXPECT_TRUE(m_Room->m_PendingLockName.StringMemory_IsEmpty());
    }
    Feed("locu uid=5");
    EXPECT_TRUE(Logged("CMD_SLOT_LOCK ignored due to missing parameter"));
}

TEST_F(RoomSessionLocks, GrantedLocks)
{
    m_Room->ChatSceneController_LockSlot(RoomText(u"i.40.2"));
    Feed("locu name=i.40.2 uid=5");
    // The name's last part is the slot: "i.40.2" locks slot 2 of item 40. As the own user got it,
    // no SlotLockFailed follows.
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"SlotLocked 2"}));
    EXPECT_EQ(Locked(40), (std::vector<int32_t>{2}));
    EXPECT_EQ(Narrow(m_Own->m_SlotLockKey), "i.40.2");
    EXPECT_TRUE(m_Room->m_PendingLockName.StringMemory_IsEmpty());
    // The search ignores case: "I.40.2" finds the user whose key is "i.40.2".
    EXPECT_EQ(m_Room->ChatSceneController_FindUserBySlotLock(RoomText(u"I.40.2")), 5);

    // The pending slot granted to another user: the own lock failed.
    m_Room->ChatSceneController_LockSlot(RoomText(u"i.40.3"));
    // Matches the pending "i.40.3" in spite of the capital. The item's event comes first, then the
    // own failure, and user 6 keeps the spelling of the line.
    Feed("locu name=I.40.3 uid=6");
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"SlotLocked 3", "SlotLockFailed"}));
    EXPECT_EQ(Narrow(m_Other->m_SlotLockKey), "I.40.3");
    EXPECT_TRUE(m_Room->m_PendingLockName.StringMemory_IsEmpty());

    // Unlocked: the slot goes, the user's text only when it matches exactly.
    Feed("locd name=i.40.3 uid=6");
    // Slot 3 is freed although the spelling differs, while the key "I.40.3" stays because it is
    // compared with case.
    EXPECT_EQ(Locked(40), (std::vector<int32_t>{2}));
    EXPECT_EQ(Narrow(m_Other->m_SlotLockKey), "I.40.3");
    Feed("locd name=I.40.3 uid=6");
    EXPECT_EQ(Narrow(m_Other->m_SlotLockKey), "");

    // Fewer than three parts, or dots only: no item, the user's text still follows.
    Feed("locu name=i.40 uid=6");
    EXPECT_EQ(Narrow(m_Other->m_SlotLockKey), "i.40");
    Feed("locu name=... uid=6");
    EXPECT_EQ(Narrow(m_Other->m_SlotLockKey), "...");
    Feed("locd name=... uid=6");
    EXPECT_EQ(Narrow(m_Other->m_SlotLockKey), "");
    // The malformed names changed the users' keys only; slot 2 from the first grant is still the
    // one locked slot.
    EXPECT_EQ(Locked(40), (std::vector<int32_t>{2}));
    // An unknown user locks nothing.
    Feed("locu name=i.40.7 uid=99");
    EXPECT_EQ(Locked(40), (std::vector<int32_t>{2}));
}

TEST_F(RoomSessionLocks, SongAndAnswerLimits)
{
    // Watched on item 40 alone, which is why the row for item 41 lists no SlotUnlocked.
    m_Trace.Watch(m_Room->ChatSceneController_GetItem(40)->SlotUnlocked, m_Room->ChatSceneController_GetItem(40),
                  "SlotUnlocked");
    // One "locd" line, the own user's acp while it is read, and the events expected from the room
    // and for the GUI.
    struct Case
    {
        const char* line;
        int32_t acp;
        std::vector<std::string> events, gui;
    };
    // Item 40 allows 3 songs, 5 for VIPs, so acp 0 gives 1 and acp 1 gives 0. Item 41 has 2 for
    // both, so 0. Item 77 does not exist: no item event, but the GUI is still told, with 0.
    const Case cases[] = {
        // The VIP limit above the normal one and an own acp other than 1: 1.
        {"locd name=i.40.2 uid=5 rc=song_limit_reached", 0, {"SlotUnlocked 2", "ItemSongLimitReached 40"},
         {"SongLimitReached 1"}},
        {"locd name=i.40.2 uid=5 rc=song_limit_reached", 1, {"SlotUnlocked 2", "ItemSongLimitReached 40"},
         {"SongLimitReached 0"}},
        {"locd name=i.41.1 uid=5 rc=quiz_limit_reached", 0, {"ItemAnswerLimitReached 41"}, {"AnswerLimitReached 0"}},
        {"locd name=i.77.1 uid=5 rc=song_limit_reached", 0, {}, {"SongLimitReached 0"}},
        {"locd name=i.77.1 uid=5 rc=quiz_limit_reached", 0, {}, {"AnswerLimitReached 0"}},
        // Another user's limits only unlock.
        {"locd name=i.40.2 uid=6 rc=song_limit_reached", 0, {"SlotUnlocked 2"}, {}},
        {"locd name=i.40.2 uid=6 rc=lock_dj_access_fail", 0, {"SlotUnlocked 2"}, {"ItemAccessUnauthorized"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        // Written straight into the user, so no user line adds events to the trace.
        m_Own->m_Acp = c.acp;
        Feed(c.line);
        EXPECT_EQ(m_Trace.Take(), c.events);
        EXPECT_EQ(Gui(), c.gui);
    }
}
