// The private-chat store on a recorded presence connection: the web-API calls it sends, the
// dispatch and decoding of replies and pushes, the rules of storing, thread pages, the history
// reply, hiding, exports and the web application's commands, and when it saves.
#include "chat/chat_proxy_world.h"

#include "data/jsn_json.h"
#include "platform/os_global_events.h"
#include "support/presence_roles_stand_ins.h"

namespace
{
using Entry = ChatProxy::ChatEntry;

// Calls(), Texts() and m_Trace.Take() each return what was recorded since they were last asked and
// empty the record. A bare call therefore throws away the traffic of a set-up step, and a missing
// one makes the next comparison fail on calls that belong to an earlier step.
class ChatStore : public ChatProxyWorld
{
};

// ---- the calls it sends ----

TEST_F(ChatStore, ApiCallsCarryTheirBodiesAndReplyFlags)
{
    struct Case
    {
        const char* what;
        std::function<void(ChatProxy&, ChatProxy::ChatThread&)> act;
        std::vector<std::string> calls; // "name body flag"
    };
    // The flag at the end of each call is e for the two requests whose reply the store decodes and
    // n for marking, hiding and clearing the push. The cases run in this order on one store, so an
    // added case must not depend on a fresh thread.
    const std::vector<Case> cases = {
        {"start without a check time", [](ChatProxy& s, ChatProxy::ChatThread&) { s.ChatProxy_Start(s.ChatProxy_GetConnection()); },
         {R"(chat_presence_get_history {"max_entries_per_thread":1} e)"}},
        {"newest page", [](ChatProxy& s, ChatProxy::ChatThread& t) { s.ChatProxy_RequestThread(t, 0); },
         {R"(chat_presence_get_thread {"to_id":12,"num_of_messages_before":500} e)"}},
        {"page before an id", [](ChatProxy& s, ChatProxy::ChatThread& t) { s.ChatProxy_RequestThread(t, 39); },
         {R"(chat_presence_get_thread {"to_id":12,"num_of_messages_before":500,"message_id":39} e)"}},
        {"mark read", [](ChatProxy& s, ChatProxy::ChatThread&) { s.ChatProxy_MarkRead(12); },
         {R"(chat_mark_read {"toid":12} n)"}},
        {"hide all", [](ChatProxy& s, ChatProxy::ChatThread&) { s.ChatProxy_HideThread(12, -1); },
         {R"(chat_hide {"toid":12,"min_id":-1} n)"}},
        {"hide below", [](ChatProxy& s, ChatProxy::ChatThread&) { s.ChatProxy_HideThread(12, 40); },
         {R"(chat_hide {"toid":12,"min_id":40} n)"}},
        {"a pushed private line clears the push",
         [this](ChatProxy& s, ChatProxy::ChatThread&)
         { s.ProcesssChatMessages(&m_Connection, W("chat_presence_send"), W(Line(50, 12, 7, 100, R"({"t":"hi"})"))); },
         {"chat_clearpush {} n"}},
        {"a room line does not", [this](ChatProxy& s, ChatProxy::ChatThread&)
         { s.ProcesssChatMessages(&m_Connection, W("chat_scene_send"), W(Line(51, 12, 0, 100, R"({"t":"hi"})", 55))); },
         {}},
    };
    // The reference is taken before the start and handed to every case. The test thus relies on a
    // start, including the second one in the first case, leaving existing threads where they are.
    ChatProxy::ChatThread& thread = m_Store.ChatProxy_GetOrCreateThread(User(12, "bob"));
    m_Store.ChatProxy_Start(&m_Connection);
    // Drops the history request of the start above, which would otherwise be counted to the first
    // case.
    Calls();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.act(m_Store, thread);
        EXPECT_EQ(Calls(), c.calls);
    }
    // A known check time is sent back as the lower bound.
    ProcessHistory(R"({"entries":[],"check_time":1700000500})");
    // With check time 1700000500 known, the request carries min_time in place of
    // max_entries_per_thread, so it asks for what came since and no longer for one line per
    // thread.
    m_Store.ChatProxy_Start(&m_Connection);
    EXPECT_EQ(Calls(), std::vector<std::string>{R"(chat_presence_get_history {"min_time":1700000500} e)"});
}

// The store is never started here, so it has no connection to send on. The count is part of the
// test because on a started store it asks for a thread page.
TEST_F(ChatStore, NothingIsSentWithoutAConnection)
{
    m_Store.ChatProxy_MarkRead(12);
    m_Store.ChatProxy_HideThread(12, 3);
    EXPECT_EQ(m_Store.ChatProxy_GetEntryCount(12), 0);
    EXPECT_TRUE(Calls().empty());
}

// ---- replies and pushes ----

TEST_F(ChatStore, ReplyDispatchByName)
{
    struct Case
    {
        const char* name;
        std::string body;
        size_t stored; // entries of thread 12 afterwards
        std::vector<std::string> texts;
    };
    const std::string line = Line(60, 12, 7, 1700000060, R"({"t":"yo"})");
    const std::vector<Case> cases = {
        {"chat_presence_send", line, 1, {"60 1700000060 from 12 user12 to 7 {\"t\":\"yo\"} read 0 notify 1"}},
        {"CHAT_Scene_Send", line, 1, {"60 1700000060 from 12 user12 to 7 {\"t\":\"yo\"} read 0 notify 1"}},
        {"chat_edit", Line(60, 12, 7, 1700000061, R"({"t":"yo!"})"), 1,
         {"60 1700000061 from 12 user12 to 7 {\"t\":\"yo!\"} read 0 notify 1"}},
        {"chat_something_else", Line(61, 12, 7, 1700000070, R"({"t":"x"})"), 1, {}},
        {"chat_presence_get_thread", R"({"error":false,"msg":{"to_id":12,"entries":[)" + Line(62, 7, 12, 1700000080, "{}") + "]}}",
         2, {}},
        {"chat_scene_get_history",
         R"({"error":false,"msg":{"entries":[)" + Line(63, 12, 0, 1700000090, R"({"t":"room"})", 55) + "]}}", 2,
         {"63 1700000090 from 12 user12 to 0 {\"t\":\"room\"} read 1 notify 0"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Store.ProcesssChatMessages(&m_Connection, W(c.name), W(c.body));
        const ChatProxy::ChatThread* thread = m_Store.ChatProxy_FindThread(12);
        EXPECT_EQ(thread ? thread->entries.size() : 0u, c.stored);
        EXPECT_EQ(Texts(), c.texts);
    }
    // The own echo notifies nobody; the sender of the echo is the own user.
    m_Store.ProcesssChatMessages(&m_Connection, W("chat_presence_send"), W(Line(64, 7, 12, 1700000100, "{}")));
    // The line goes from 7 to 12 and is filed under 12, since a thread is keyed by the other
    // party, whichever side sent the line.
    EXPECT_EQ(Texts(), std::vector<std::string>{"64 1700000100 from 7 ann to 12 {} read 0 notify 0"});
    EXPECT_EQ(m_Store.ChatProxy_FindThread(12)->entries.count(64), 1u);
}

// A boolean or numeric "error" marks the object as a reply, even when it says false or 0, and then
// nothing is stored, handed on or sent. The first four bodies also hold a complete line with id 5,
// so a decoder that ignored the member would be caught by the thread lookup.
TEST_F(ChatStore, ErrorMembersAreNeverDecoded)
{
    struct Case
    {
        const char* json;
        const char* logged; // nullptr: nothing logged
    };
    // The last case has a reason on both levels: the one inside "msg" is logged and "outer" is
    // not.
    const Case cases[] = {
        {R"({"error":false,"id":5,"from_id":12,"to_id":7,"data":"{}"})", nullptr},
        {R"({"error":0,"id":5,"from_id":12,"to_id":7,"data":"{}"})", nullptr},
        {R"({"error":0.0,"id":5,"from_id":12,"to_id":7,"data":"{}"})", nullptr},
        {R"({"error":true,"reason":"r1","info":"i1","id":5,"from_id":12,"to_id":7,"data":"{}"})",
         "Message reply received, WITH ERROR! reason:r1 info:i1"},
        {R"({"error":2,"msg":{"reason":"full","info":"box"},"reason":"outer"})",
         "Message reply received, WITH ERROR! reason:full info:box"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.json);
        m_Log.m_Lines.clear();
        JSN_Json object;
        ASSERT_TRUE(object.Json_ReadFromString(MOS_StringTemp(W(c.json)), 0));
        EXPECT_EQ(m_Store.DecodeApiChatMessage(&m_Connection, object, 0, 1), 0u);
        EXPECT_EQ(m_Store.ChatProxy_FindThread(12), nullptr);
        EXPECT_TRUE(Texts().empty());
        EXPECT_TRUE(Calls().empty());
        // Where nothing may be logged, the search text falls back to "WITH ERROR" and the expected
        // result is false, so one comparison covers both kinds of case.
        EXPECT_EQ(LogHas(m_Log, c.logged ? c.logged : "WITH ERROR"), c.logged != nullptr) << Join(m_Log.m_Lines);
    }
    // An "error" of another kind is no error member.
    JSN_Json text;
    ASSERT_TRUE(text.Json_ReadFromString(MOS_StringTemp(W(R"({"error":"no","id":5,"from_id":12,"to_id":7,"data":"{}"})")), 0));
    // The return value is the id of the decoded line, 0 when there is none. Passing no connection
    // is accepted here, and the line is stored all the same.
    EXPECT_EQ(m_Store.DecodeApiChatMessage(nullptr, text, 0, 0), 5u);
    EXPECT_EQ(m_Store.ChatProxy_FindThread(12)->entries.size(), 1u);
}

// A line is stored if the own user 7 is one of its two ends, it has no room, its data is JSON, and
// the data has no "archive" that is false or 0. An "archive" that is a string does not count as a
// refusal.
TEST_F(ChatStore, StoringRules)
{
    struct Case
    {
        const char* what;
        uint64_t id;
        std::string line;
        uint64_t thread; // the thread that must hold the id, 0: stored nowhere
    };
    const std::vector<Case> cases = {
        {"own line to 12", 1, Line(1, 7, 12, 100, "{}"), 12},
        {"line from 13", 2, Line(2, 13, 7, 100, R"({"t":"a"})"), 13},
        {"between two others", 3, Line(3, 12, 13, 100, "{}"), 0},
        {"room line", 4, Line(4, 12, 7, 100, "{}", 55), 0},
        {"archive false", 5, Line(5, 12, 7, 100, R"({"archive":false})"), 0},
        {"archive 0", 6, Line(6, 12, 7, 100, R"({"archive":0})"), 0},
        {"archive 1", 7, Line(7, 12, 7, 100, R"({"archive":1})"), 12},
        {"archive of another kind", 8, Line(8, 12, 7, 100, R"({"archive":"no"})"), 12},
        {"data not JSON", 9, Line(9, 12, 7, 100, "plain"), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Store.ProcesssChatMessages(&m_Connection, W("chat_presence_send"), W(c.line));
        // Every line is handed on, stored or not.
        EXPECT_EQ(Texts().size(), 1u);
        // Both threads are looked at for each id, so a line filed under the wrong partner fails as
        // well as a missing one. A case with thread 0 matches neither 12 nor 13 and so demands
        // that the id is in neither.
        for (uint64_t partner : {12u, 13u})
        {
            const ChatProxy::ChatThread* thread = m_Store.ChatProxy_FindThread(partner);
            EXPECT_EQ(thread && thread->entries.count(c.id), partner == c.thread) << partner;
        }
    }
    // The partner's names are taken from the line.
    EXPECT_EQ(U8(m_Store.ChatProxy_FindThread(13)->partner.m_Name), "user13");
}

// An entry received again replaces the stored one unless its time is older. At equal time the data
// decides: the same data changes nothing and leaves the thread unmarked, other data such as
// {"t":"b"} at time 100 is taken over and marks the thread dirty for the next save.
TEST_F(ChatStore, ReReceivedEntries)
{
    struct Case
    {
        const char* what;
        uint64_t time;
        const char* data;
        uint64_t keptTime;
        const char* keptData;
        int32_t dirty;
    };
    const Case cases[] = {
        {"older time", 90, R"({"t":"older"})", 100, R"({"t":"a"})", 0},
        {"same", 100, R"({"t":"a"})", 100, R"({"t":"a"})", 0},
        {"newer time", 110, R"({"t":"a"})", 110, R"({"t":"a"})", 1},
        {"other data", 100, R"({"t":"b"})", 100, R"({"t":"b"})", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ChatProxy store;
        store.ChatProxy_SetOwnUser(User(7, "ann"));
        ChatProxy::ChatThread& thread = store.ChatProxy_GetOrCreateThread(User(12, "bob"));
        store.ChatProxy_AddEntry(thread, 40, 12, W(R"({"t":"a"})"), 100, 0, 1);
        // Cleared between the two adds, so that the mark checked below can only come from the
        // second one.
        thread.dirty = 0;
        store.ChatProxy_AddEntry(thread, 40, 12, W(c.data), c.time, 0, 1);
        ASSERT_EQ(thread.entries.size(), 1u);
        EXPECT_EQ(thread.entries.at(40).time, c.keptTime);
        EXPECT_EQ(U8(thread.entries.at(40).data), c.keptData);
        EXPECT_EQ(thread.dirty, c.dirty);
    }
}

// Paging walks backwards through a thread. Each page that holds entries leads to a request that
// ends just below its lowest id, until no lower id is possible; an empty page is what marks the
// thread complete.
TEST_F(ChatStore, ThreadPages)
{
    m_Store.ChatProxy_Start(&m_Connection);
    Calls();
    // The count asks for the newest page once.
    EXPECT_EQ(m_Store.ChatProxy_GetEntryCount(12), 0);
    EXPECT_EQ(m_Store.ChatProxy_GetEntryCount(12), 0);
    EXPECT_EQ(Calls(), std::vector<std::string>{R"(chat_presence_get_thread {"to_id":12,"num_of_messages_before":500} e)"});
    auto page = [&](const std::string& entries)
    {
        m_Store.ProcesssChatMessages(&m_Connection, W("chat_presence_get_thread"),
                                     W(R"({"error":false,"msg":{"to_id":12,"entries":[)" + entries + "]}}"));
    };
    page(Line(40, 12, 7, 140, "{}") + "," + Line(41, 7, 12, 141, "{}"));
    // The lowest id of the page is 40, so the next request names 40 - 1 = 39. Only this one
    // request may follow the page.
    EXPECT_EQ(Calls(), std::vector<std::string>{
                           R"(chat_presence_get_thread {"to_id":12,"num_of_messages_before":500,"message_id":39} e)"});
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"history start", "history received"}));
    // Paged entries are read, not handed on.
    EXPECT_TRUE(Texts().empty());
    // Loading a page marks it read up to its newest entry, here entry 41 at time 141.
    EXPECT_EQ(m_Store.ChatProxy_FindThread(12)->readTime, 141u);
    // Below id 1 only 0 would be left, so no further page is asked for. The thread still does not
    // count as complete, because this page was not empty.
    page(Line(1, 12, 7, 101, "{}"));
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(m_Store.ChatProxy_FindThread(12)->complete, 0);
    page("");
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(m_Store.ChatProxy_FindThread(12)->complete, 1);
    EXPECT_EQ(m_Store.ChatProxy_GetEntryCount(12), 3);
    EXPECT_EQ(m_Store.ChatProxy_GetEntryId(12, 0), 1u);
    EXPECT_EQ(m_Store.ChatProxy_GetEntryId(12, 2), 41u);
    // Entries are indexed from 0 in ascending id order. An index past the end gives id 0, and an
    // id that is not there gives index -1, so 0 cannot serve as a real message id.
    EXPECT_EQ(m_Store.ChatProxy_GetEntryId(12, 3), 0u);
    EXPECT_EQ(m_Store.ChatProxy_FindEntryIndex(12, 40), 1);
    EXPECT_EQ(m_Store.ChatProxy_FindEntryIndex(12, 0), -1);
    // Takes out the trace entries of the last two pages, so that the reply without entries is
    // shown to add none.
    m_Trace.Take();
    // Without "entries" only a debug line is written.
    m_Store.ProcesssChatMessages(&m_Connection, W("chat_presence_get_thread"), W(R"({"error":false,"msg":{}})"));
    EXPECT_TRUE(LogHas(m_Log, "chat_presence_get_thread -> no message entries found")) << Join(m_Log.m_Lines);
    EXPECT_TRUE(m_Trace.Take().empty());
}

TEST_F(ChatStore, HistoryReply)
{
    m_Store.ChatProxy_Start(&m_Connection);
    // 150 lines from 12, of which the first 30 are read by the read times, and one own line to 13.
    std::string entries;
    // Line n has time 1000 + n, so the read time 1030 covers ids 1 to 30 and leaves 120 unread.
    for (uint64_t id = 1; id <= 150; ++id)
        entries += (entries.empty() ? "" : ",") + Line(id, 12, 7, 1000 + id, "{}");
    // This line is marked read at time 2000 while read_times gives only 5 for user 13. The higher
    // value has to win, as a read time that went back would make read lines unread again.
    entries += "," + Line(500, 7, 13, 2000, "{}", 0, true);
    ProcessHistory(R"({"entries":[)" + entries +
                   R"(],"read_times":[{"user":12,"time":1030},{"user":13,"time":5}],"check_time":1700000900})");
    EXPECT_EQ(m_Store.ChatProxy_GetCheckTime(), 1700000900u);
    EXPECT_EQ(m_Store.ChatProxy_HasHistory(), 1);
    EXPECT_EQ(m_Store.ChatProxy_FindThread(12)->readTime, 1030u);
    // "read" of the own line raised thread 13's read time.
    EXPECT_EQ(m_Store.ChatProxy_FindThread(13)->readTime, 2000u);
    // The newest 101 of thread 12 are all unread: ids 50 to 150, without notification.
    const std::vector<std::string> texts = Texts();
    // It is the limit of 101 lines that cuts here and not the read time: 150 - 101 + 1 = 50 is the
    // first id handed on, and the unread ids 31 to 49 are left out. Thread 13 adds no text, since
    // its line is read.
    ASSERT_EQ(texts.size(), 101u);
    EXPECT_EQ(texts.front(), "50 1050 from 12 user12 to 7 {} read 0 notify 0");
    EXPECT_EQ(texts.back(), "150 1150 from 12 user12 to 7 {} read 0 notify 0");
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"history start", "history start", "history received",
                                                        "history received"}));
    // An entry whose time equals the read time is unread for HasUnread only.
    EXPECT_EQ(m_Store.ChatProxy_HasUnread(13), 1);
    // A partner without a thread has nothing unread.
    EXPECT_EQ(m_Store.ChatProxy_HasUnread(99), 0);
}

// ---- hiding and exports ----

struct RecordingExporter : ChatProxy::EntryExporter
{
    // Writes an entry as one string such as "20 12>7 read @1", so one comparison covers id,
    // direction, read state, index and order. The unnamed parameter is not recorded, so no case
    // here checks it.
    void Export(const Entry& entry, const ChatProxy::ChatUser& from, const ChatProxy::ChatUser& to, int32_t read,
                int32_t, int32_t index) override
    {
        lines.push_back(std::to_string(entry.id) + " " + std::to_string(from.m_Id) + ">" + std::to_string(to.m_Id) +
                        (read ? " read" : "") + " @" + std::to_string(index));
    }
    std::vector<std::string> lines;
};

TEST_F(ChatStore, ExportRanges)
{
    ChatProxy::ChatThread& thread = m_Store.ChatProxy_GetOrCreateThread(User(12, "bob"));
    // Ids 10, 20, ... 60 at times 110 ... 160; 10 and 30 are own lines; read up to 130.
    for (uint64_t id = 10; id <= 60; id += 10)
        m_Store.ChatProxy_AddEntry(thread, id, id == 10 || id == 30 ? 7 : 12, W("{}"), 100 + id, 0, 1);
    // Entry 30 has exactly this time and is exported as read, while entry 40 at 140 is not. On
    // export, equality counts as read.
    thread.readTime = 130;
    struct Case
    {
        const char* what;
        int32_t onlyUnread, before;
        uint64_t messageId;
        int32_t after;
        // Both bounds exclude their own value. Minimum time 150 drops entry 50, whose time is 150,
        // and hiddenBelow 40 drops entry 40 itself.
        uint64_t minimumTime, hiddenBelow;
        std::vector<std::string> lines;
    };
    // The anchor is the newest entry for message id 0, otherwise the last entry whose id is not
    // above the given one. For 35 that is entry 30 at index 2, and one before and one after give
    // indexes 1 to 3. For 5 the anchor lies ahead of the first entry, so one after reaches index 0
    // only. The exported index is the position in the whole thread, also when entries are filtered
    // out.
    const std::vector<Case> cases = {
        {"newest two", 0, 1, 0, 0, 0, 0, {"50 12>7 @4", "60 12>7 @5"}},
        {"around 35", 0, 1, 35, 1, 0, 0, {"20 12>7 read @1", "30 7>12 read @2", "40 12>7 @3"}},
        {"before every id", 0, 5, 5, 1, 0, 0, {"10 7>12 read @0"}},
        {"only unread", 1, 10, 0, 0, 0, 0, {"40 12>7 @3", "50 12>7 @4", "60 12>7 @5"}},
        {"minimum time", 0, 10, 0, 0, 150, 0, {"60 12>7 @5"}},
        {"hidden below 40", 0, 10, 0, 0, 0, 40, {"50 12>7 @4", "60 12>7 @5"}},
        {"bounds clipped", 0, 100, 20, 100, 0, 0,
         {"10 7>12 read @0", "20 12>7 read @1", "30 7>12 read @2", "40 12>7 @3", "50 12>7 @4", "60 12>7 @5"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Set for every case, 0 included, because the thread is shared and a bound left from the
        // case before would hide entries.
        thread.hiddenBelow = c.hiddenBelow;
        RecordingExporter exporter;
        m_Store.ChatProxy_ExportEntries(exporter, thread, c.onlyUnread, c.before, c.messageId, c.after, c.minimumTime);
        EXPECT_EQ(exporter.lines, c.lines);
    }
}

// SPA_ParseMessage returns 1 when the store has dealt with a command and 0 when the caller still
// has to pass it on. The steps build on each other: the hiding done midway decides what the later
// history answers contain.
TEST_F(ChatStore, HidingAndTheWebApplication)
{
    m_Store.ChatProxy_Start(&m_Connection);
    ProcessHistory(R"({"entries":[)" + Line(30, 12, 7, 130, R"({"t":"a"})") + "," + Line(40, 7, 12, 140, "{}") +
                   "," + Line(50, 12, 7, 150, "{}") + "," + Line(5, 13, 7, 105, "{}") + "]}");
    Calls();
    Texts();
    std::vector<std::string> answers;
    // Without an answer sink every command goes to the server.
    EXPECT_EQ(m_Store.SPA_ParseMessage(3, W("chat_presence_get_history"), W("{}")), 0);
    EXPECT_EQ(m_Store.SPA_ParseMessage(3, W("chat_hide"), W(R"({"toid":12})")), 0);
    // A refused chat_hide must not reach the server from here either, or it would be sent twice
    // once the caller passes it on.
    EXPECT_TRUE(Calls().empty());
    m_Store.ChatProxy_SetAnswerSink([&](uint64_t id, const ChatText& command, const ChatText& answer)
                                    { answers.push_back(std::to_string(id) + " " + U8(command) + " " + U8(answer)); });
    auto history = [&](const char* json, uint64_t id = 0)
    {
        answers.clear();
        EXPECT_EQ(m_Store.SPA_ParseMessage(id, W("chat_presence_get_history"), W(json)), 1);
        EXPECT_EQ(answers.size(), 1u);
        // The sink puts the request id and the command name before the answer, so parsing begins
        // at the first brace.
        return answers.empty() ? nlohmann::json() : nlohmann::json::parse(answers[0].substr(answers[0].find('{')));
    };
    auto ids = [](const nlohmann::json& entries)
    {
        std::vector<uint64_t> out;
        for (const auto& e : entries) out.push_back(e["id"].get<uint64_t>());
        return out;
    };
    nlohmann::json answer = history(R"({"max_entries_per_thread":2})");
    EXPECT_EQ(answer["proxy"], "client_old");
    EXPECT_FALSE(answer.contains("error"));
    // The limit of 2 applies to each thread: 40 and 50 of thread 12, and the single entry of
    // thread 13. Entry 40 keeps index 1, as the left-out entry 30 holds index 0.
    EXPECT_EQ(ids(answer["entries"]), (std::vector<uint64_t>{40, 50, 5}));
    const nlohmann::json first = answer["entries"][0];
    EXPECT_EQ(first, nlohmann::json::parse(R"({"id":40,"from_id":7,"from_name":"ann","from_dname":"Ann",
        "from_image_url":"http://img/7","to_id":12,"to_name":"user12","to_dname":"User 12","to_image_url":"",
        "data":"{}","time":140,"read":false,"index":1})"));
    // With a request id the fields go into "msg".
    answer = history(R"({"only_unread":true})", 9);
    EXPECT_EQ(answer["error"], false);
    EXPECT_EQ(answer["msg"]["check_time"], 0);
    EXPECT_EQ(ids(answer["msg"]["entries"]), (std::vector<uint64_t>{30, 40, 50, 5}));

    // Hiding below 40 keeps the thread, without a lower bound it disappears until a new line.
    EXPECT_EQ(m_Store.SPA_ParseMessage(0, W("chat_hide"), W(R"({"toid":12,"min_id":40})")), 1);
    EXPECT_EQ(Calls(), std::vector<std::string>{R"(chat_hide {"toid":12,"min_id":40} n)"});
    // Entry 40 is gone too, since the given min_id is itself hidden.
    EXPECT_EQ(ids(history("{}")["entries"]), (std::vector<uint64_t>{50, 5}));
    EXPECT_EQ(m_Store.SPA_ParseMessage(0, W("CHAT_HIDE"), W(R"({"toid":12})")), 1);
    // A command without min_id is sent as -1, which hides everything the thread holds so far.
    EXPECT_EQ(Calls(), std::vector<std::string>{R"(chat_hide {"toid":12,"min_id":-1} n)"});
    EXPECT_EQ(ids(history("{}")["entries"]), (std::vector<uint64_t>{5}));
    m_Store.ProcesssChatMessages(&m_Connection, W("chat_presence_send"), W(Line(60, 12, 7, 160, "{}")));
    EXPECT_EQ(ids(history("{}")["entries"]), (std::vector<uint64_t>{60, 5}));
    Calls();

    // A thread answer: the anchor and the bounds; the thread is asked for while not complete.
    answers.clear();
    EXPECT_EQ(m_Store.SPA_ParseMessage(0, W("chat_presence_get_thread"),
                                       W(R"({"to_id":13,"message_id":5,"num_of_messages_before":3})")),
              1);
    // The request asks for the newest 500 whatever count and anchor the web application gave. The
    // answer does not wait for it and is built from the entries already held.
    EXPECT_EQ(Calls(), std::vector<std::string>{R"(chat_presence_get_thread {"to_id":13,"num_of_messages_before":500} e)"});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], R"(0 chat_presence_get_thread {"proxy":"client_old","to_id":13,"entries":[{"id":5,"from_id":13,"from_name":"user13","from_dname":"User 13","from_image_url":"","to_id":7,"to_name":"ann","to_dname":"Ann","to_image_url":"http://img/7","data":"{}","time":105,"read":false,"index":0}]})");

    // Mark read and clear push are the store's; other commands are not.
    EXPECT_EQ(m_Store.SPA_ParseMessage(0, W("chat_mark_read"), W(R"({"toid":13})")), 1);
    EXPECT_EQ(m_Store.SPA_ParseMessage(0, W("chat_mark_read"), W(R"({})")), 1);
    // Only the command with a toid was sent. The one without is still taken as handled, so the
    // caller does not pass it on.
    EXPECT_EQ(Calls(), std::vector<std::string>{R"(chat_mark_read {"toid":13} n)"});
    EXPECT_EQ(m_Store.SPA_ParseMessage(0, W("chat_clearpush"), W("{}")), 1);
    EXPECT_EQ(m_Store.SPA_ParseMessage(0, W("chat_presence_send"), W("{}")), 0);
    EXPECT_TRUE(Calls().empty());
    // The server's confirmation of a mark read by the own user raises the read time.
    m_Store.ProcesssChatMessages(&m_Connection, W("chat_mark_read"), W(R"({"from_id":7,"to_id":13,"read_time":105})"));
    // User 8 is not the own user, so this confirmation must leave thread 12 at read time 0.
    m_Store.ProcesssChatMessages(&m_Connection, W("chat_mark_read"), W(R"({"from_id":8,"to_id":12,"read_time":999})"));
    EXPECT_EQ(m_Store.ChatProxy_FindThread(13)->readTime, 105u);
    EXPECT_EQ(m_Store.ChatProxy_FindThread(12)->readTime, 0u);
}

// ---- when it saves ----

TEST_F(ChatStore, SavesOnlyAfterTheHistoryReply)
{
    m_Store.ChatProxy_Start(&m_Connection);
    m_Store.ProcesssChatMessages(&m_Connection, W("chat_presence_send"), W(Line(60, 12, 7, 160, "{}")));
    // Before the history reply a save writes nothing, even though a line has arrived.
    m_Store.ChatProxy_Save();
    EXPECT_FALSE(std::filesystem::exists(HeadersPath()));
    ProcessHistory(R"({"entries":[]})");
    // Shutdown and suspend save; a resume does not.
    OS_GlobalEvents* events = OS_GlobalEvents::GetInstance();
    events->ApplicationSuspendResumeExit.Event_Fire(OS_GlobalEvents::RESUME);
    EXPECT_FALSE(std::filesystem::exists(HeadersPath()));
    events->ApplicationSuspendResumeExit.Event_Fire(OS_GlobalEvents::SUSPEND);
    EXPECT_TRUE(std::filesystem::exists(HeadersPath()));
    EXPECT_EQ(m_Store.ChatProxy_IsDirty(), 0);
    // The second message matters: a thread of one message gets no thread file, and the check below
    // expects one.
    m_Store.ProcesssChatMessages(&m_Connection, W("chat_presence_send"), W(Line(61, 12, 7, 161, "{}")));
    events->RequestShutDown.Event_Fire(ChatText(u"bye"), 0);
    EXPECT_EQ(m_Store.ChatProxy_IsDirty(), 0);
    EXPECT_TRUE(std::filesystem::exists(ThreadPath(12)));

    // A dropped connection stops the saving until the next history reply.
    m_Connection.Disconnected.Event_Fire();
    EXPECT_EQ(m_Store.ChatProxy_HasHistory(), 0);
    m_Store.ProcesssChatMessages(&m_Connection, W("chat_presence_send"), W(Line(62, 12, 7, 162, "{}")));
    m_Store.ChatProxy_Save();
    EXPECT_EQ(m_Store.ChatProxy_IsDirty(), 1);

    // Another own user resets the store; the logout does too.
    ProcessHistory(R"({"entries":[]})");
    m_Store.ChatProxy_SetOwnUser(User(8, "cid"));
    EXPECT_EQ(m_Store.ChatProxy_FindThread(12), nullptr);
    EXPECT_EQ(m_Store.ChatProxy_GetConnection(), nullptr);
    EXPECT_EQ(m_Store.ChatProxy_HasHistory(), 0);
    m_Store.ChatProxy_SetOwnUser(User(7, "ann"));
    m_Store.ChatProxy_Start(&m_Connection);
    EXPECT_EQ(m_Store.ChatProxy_FindThread(12)->entries.size(), 1u); // the newest, from the headers file
    // The count reads the thread file, which adds the two older entries to the one from the
    // headers file.
    EXPECT_EQ(m_Store.ChatProxy_GetEntryCount(12), 3);
    events->RequestLogout.Event_Fire();
    EXPECT_EQ(m_Store.ChatProxy_FindThread(12), nullptr);
    EXPECT_EQ(m_Store.ChatProxy_GetOwnUser().m_Id, 0);
}

// Runs the path from a received line through the marshaller to the published store. That store is
// the shared instance and not m_Store, so the test has to create, publish and remove it itself.
TEST_F(ChatStore, TheMarshallerHandsApiRepliesToTheStore)
{
    ChatProxy::ChatProxy_CreateInstance();
    ChatProxy* store = ChatProxy::GetInstance();
    ChatProxy::ChatProxy_PublishToPresenceLayer(1);
    SGP_ChatStore* role = SGP_ChatStore::Role_Get();
    ASSERT_NE(role, nullptr);
    // The own user has to be set before a line arrives, since it decides which end of the line is
    // the partner.
    role->ChatStore_SetOwnUser(7, ChatText(u"ann"), ChatText(), ChatText());
    role->ChatStore_Start(&m_Connection);
    EXPECT_EQ(Calls(), std::vector<std::string>{R"(chat_presence_get_history {"max_entries_per_thread":1} e)"});
    FeedLine(ApiLine(0, "chat_presence_send", Line(70, 12, 7, 170, "{}"), ""));
    EXPECT_EQ(store->ChatProxy_GetEntryCount(12), 1);
    EXPECT_EQ(role->ChatStore_HasUnread(12), 1);
    // A reply to a call without the reply flag goes to the connection only.
    FeedLine(ApiLine(1000000009, "chat_presence_send", Line(71, 12, 7, 171, "{}"), "n"));
    EXPECT_EQ(store->ChatProxy_GetEntryCount(12), 1);
    // Withdrawn before the instance is deleted, otherwise the presence layer would keep a role
    // that points to a destroyed store.
    ChatProxy::ChatProxy_PublishToPresenceLayer(0);
    EXPECT_EQ(SGP_ChatStore::Role_Get(), nullptr);
    ChatProxy::ChatProxy_DeleteInstance();
    TST_ClearPresenceStandIns();
}
} // namespace
