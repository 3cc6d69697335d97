// The private-chat store's cache files: the headers file's exact bytes, round trips through a
// restart, older versions, broken and cut files, a save that never replaces a good file with a
// broken one, and hostile replies and pushes.
#include "chat/chat_proxy_world.h"
#include "chat/sgd_chat_scene_controller.h"

#include <zlib.h>

namespace
{
// Little-endian file content with the trailer computed here (the complement of zlib's CRC-32).
struct FileBytes : IndexBytes
{
    void Byte(uint8_t v) { b.push_back(v); }
    void Text(const std::string& s) { Str(std::u16string(s.begin(), s.end())); }
    void Entry(uint64_t id, uint64_t sender, uint64_t time, const std::string& data)
    {
        U64(id);
        U64(sender);
        U64(time);
        Text(data);
    }
    static std::vector<uint8_t> Sealed(std::vector<uint8_t> content)
    {
        const uint32_t crc = ~uint32_t(crc32(0, content.data(), uInt(content.size())));
        for (int i = 0; i < 4; ++i) content.push_back(uint8_t(crc >> (8 * i)));
        return content;
    }
    std::vector<uint8_t> Sealed() const { return Sealed(b); }
};

class ChatFiles : public ChatProxyWorld
{
protected:
    // Thread 12 (read up to 25, complete, hidden below 30) with three entries, thread 13 with one,
    // thread 14 with none; saved after the history reply with check time 900.
    void SaveThreads()
    {
        m_Store.ChatProxy_Start(&m_Connection);
        ProcessHistory(R"({"entries":[)" + Line(10, 12, 7, 110, R"({"t":"one"})") + "," + Line(20, 7, 12, 120, "{}") +
                       "," + Line(30, 12, 7, 130, R"({"t":"three"})") + "," + Line(5, 13, 7, 105, "{}") +
                       R"(],"read_times":[{"user":12,"time":25},{"user":14,"time":3}],"check_time":900})");
        ChatProxy::ChatThread& twelve = m_Store.ChatProxy_GetOrCreateThread(User(12, "user12"));
        twelve.complete = 1;
        m_Store.ChatProxy_HideThread(12, 30);
        m_Store.ChatProxy_HideThread(13, -1);
        m_Store.ChatProxy_Save();
        ASSERT_EQ(m_Store.ChatProxy_IsDirty(), 0);
    }
    // A store of the same own user started again: it reads the headers file.
    std::unique_ptr<ChatProxy> Restart()
    {
        auto store = std::make_unique<ChatProxy>();
        store->ChatProxy_SetOwnUser(User(7, "ann"));
        store->ChatProxy_Start(&m_Connection);
        Calls();
        return store;
    }
};

TEST_F(ChatFiles, EmptyHeadersFileBytes)
{
    m_Store.ChatProxy_SetOwnUser({17, ChatText(u"a"), ChatText(u"A"), ChatText()});
    ASSERT_EQ(m_Store.ChatProxy_SaveHeaders(), 1);
    FileBytes expected;
    expected.U32(1000005);
    expected.U64(17);
    expected.Text("a");
    expected.Text("A");
    expected.Text("");
    expected.U64(0);
    expected.Byte(0);
    EXPECT_EQ(ReadBytes(HeadersPath()), expected.Sealed());
    EXPECT_EQ(HeadersPath().filename(), "chat-headers-17.dat");
    EXPECT_FALSE(std::filesystem::exists(HeadersPath().string() + ".tmp"));
}

TEST_F(ChatFiles, ThreadsComeBackAfterARestart)
{
    SaveThreads();
    EXPECT_EQ(ThreadPath(12).filename(), "chat-thread-7-12.dat");
    EXPECT_TRUE(std::filesystem::exists(ThreadPath(12)));
    // A thread of one message writes no thread file.
    EXPECT_FALSE(std::filesystem::exists(ThreadPath(13)));

    std::unique_ptr<ChatProxy> store = Restart();
    EXPECT_EQ(store->ChatProxy_GetCheckTime(), 900u);
    const ChatProxy::ChatThread* twelve = store->ChatProxy_FindThread(12);
    ASSERT_NE(twelve, nullptr);
    EXPECT_EQ(U8(twelve->partner.m_Name), "user12");
    EXPECT_EQ(U8(twelve->partner.m_DisplayName), "User 12");
    EXPECT_EQ(twelve->readTime, 25u);
    EXPECT_EQ(twelve->complete, 1);
    EXPECT_EQ(twelve->hidden, 0);
    EXPECT_EQ(twelve->hiddenBelow, 30u);
    EXPECT_EQ(twelve->loaded, 0);
    // Only the newest entry is in the headers file; the rest comes from the thread file.
    ASSERT_EQ(twelve->entries.size(), 1u);
    EXPECT_EQ(U8(twelve->entries.at(30).data), R"({"t":"three"})");
    // Reading the thread file marks its messages read.
    EXPECT_EQ(store->ChatProxy_GetEntryCount(12), 3);
    EXPECT_EQ(twelve->readTime, 130u);
    EXPECT_EQ(store->ChatProxy_GetEntryId(12, 0), 10u);
    EXPECT_EQ(twelve->entries.at(20).senderId, 7u);
    const ChatProxy::ChatThread* thirteen = store->ChatProxy_FindThread(13);
    ASSERT_NE(thirteen, nullptr);
    EXPECT_EQ(thirteen->hidden, 1);
    EXPECT_EQ(thirteen->hiddenBelow, 5u);
    EXPECT_EQ(store->ChatProxy_GetEntryCount(13), 1);
    const ChatProxy::ChatThread* fourteen = store->ChatProxy_FindThread(14);
    ASSERT_NE(fourteen, nullptr);
    EXPECT_EQ(fourteen->readTime, 3u);
    EXPECT_TRUE(fourteen->entries.empty());
}

TEST_F(ChatFiles, OlderVersions)
{
    // Version 1000003: no image addresses and no hidden-below id.
    FileBytes old;
    old.U32(1000003);
    old.U64(7);
    old.Text("ann");
    old.Text("Ann");
    old.U64(55);
    old.Byte(1);
    old.U64(12);
    old.Text("bob");
    old.Text("Bob");
    old.U64(20);
    old.U64(0);
    old.U32(1);
    old.U32(1);
    old.Byte(1);
    old.Entry(9, 12, 19, "{}");
    old.Byte(0);
    WriteBytes(HeadersPath(), old.Sealed());
    std::unique_ptr<ChatProxy> store = Restart();
    EXPECT_EQ(store->ChatProxy_GetCheckTime(), 55u);
    const ChatProxy::ChatThread* bob = store->ChatProxy_FindThread(12);
    ASSERT_NE(bob, nullptr);
    EXPECT_EQ(U8(bob->partner.m_Name), "bob");
    EXPECT_EQ(bob->partner.m_ImageURL.StringMemory_GetLength(), 0);
    EXPECT_EQ(bob->complete, 1);
    EXPECT_EQ(bob->hidden, 1);
    EXPECT_EQ(bob->hiddenBelow, 0u);
    EXPECT_EQ(bob->highestId, 9u);
    // Written again it is of the current version.
    ASSERT_EQ(store->ChatProxy_SaveHeaders(), 1);
    const std::vector<uint8_t> written = ReadBytes(HeadersPath());
    ASSERT_GE(written.size(), 4u);
    EXPECT_EQ(MOS_LoadU32(written.data()), 1000005u);
    std::unique_ptr<ChatProxy> again = Restart();
    ASSERT_NE(again->ChatProxy_FindThread(12), nullptr);
    EXPECT_EQ(again->ChatProxy_FindThread(12)->entries.count(9), 1u);

    // Below 1000002 the file is ignored.
    FileBytes ancient;
    ancient.U32(1000001);
    ancient.U64(7);
    ancient.Text("ann");
    ancient.Text("Ann");
    ancient.U64(55);
    ancient.Byte(0);
    WriteBytes(HeadersPath(), ancient.Sealed());
    std::unique_ptr<ChatProxy> ignored = Restart();
    EXPECT_EQ(ignored->ChatProxy_GetCheckTime(), 0u);
    EXPECT_EQ(ignored->ChatProxy_FindThread(12), nullptr);
}

TEST_F(ChatFiles, BrokenAndCutFiles)
{
    SaveThreads();
    // A thread file whose trailer does not match is still read: its whole records are kept.
    std::vector<uint8_t> thread = ReadBytes(ThreadPath(12));
    thread.back() ^= 0x55;
    WriteBytes(ThreadPath(12), thread);
    std::unique_ptr<ChatProxy> store = Restart();
    EXPECT_EQ(store->ChatProxy_GetEntryCount(12), 3);
    EXPECT_EQ(store->ChatProxy_FindThread(12)->loaded, 1);
    EXPECT_TRUE(LogHas(m_Log, "damaged or cut")) << Join(m_Log.m_Lines);

    // A headers file cut inside its second record keeps the first thread and the check time.
    std::vector<uint8_t> headers = ReadBytes(HeadersPath());
    headers.resize(headers.size() - 4);
    const std::vector<uint8_t> content = headers;
    const size_t secondRecord = [&]
    {
        // The second marker byte 1 follows thread 12's record: find thread 13's id after it.
        for (size_t i = 40; i + 9 <= content.size(); ++i)
            if (content[i] == 1 && content[i + 1] == 13 && content[i + 2] == 0) return i;
        return size_t(0);
    }();
    ASSERT_GT(secondRecord, 0u);
    WriteBytes(HeadersPath(), FileBytes::Sealed({content.begin(), content.begin() + long(secondRecord) + 12}));
    std::unique_ptr<ChatProxy> cut = Restart();
    EXPECT_EQ(cut->ChatProxy_GetCheckTime(), 900u);
    EXPECT_NE(cut->ChatProxy_FindThread(12), nullptr);
    EXPECT_EQ(cut->ChatProxy_FindThread(13), nullptr);

    // Cut at every byte: never more than the whole file holds, and nothing broken stored.
    for (size_t n = 0; n <= content.size(); ++n)
    {
        WriteBytes(HeadersPath(), FileBytes::Sealed({content.begin(), content.begin() + long(n)}));
        std::unique_ptr<ChatProxy> part = Restart();
        for (int64_t partner : {12, 13, 14})
        {
            const ChatProxy::ChatThread* t = part->ChatProxy_FindThread(partner);
            EXPECT_LE(t ? t->entries.size() : 0u, 1u) << n;
        }
    }
}

// A kill while the thread file was being replaced by an older writer, or a damaged disk: the file
// ends inside its second record and has no trailer. The first record and every other file are
// kept, one line says so, and the next save writes back all that was kept.
TEST_F(ChatFiles, AThreadFileCutInsideARecordKeepsItsWholeRecords)
{
    SaveThreads();
    std::vector<uint8_t> thread = ReadBytes(ThreadPath(12));
    // version, then marker and entry 10 ({"t":"one"}: 4 + 3 * 8 + 4 + 22 bytes), then 5 bytes of entry 20.
    const size_t firstRecordEnd = 4 + 1 + 3 * 8 + 4 + 2 * 11;
    ASSERT_GT(thread.size(), firstRecordEnd + 5);
    thread.resize(firstRecordEnd + 5);
    WriteBytes(ThreadPath(12), thread);
    m_Log.Clear();

    std::unique_ptr<ChatProxy> store = Restart();
    // Entry 10 from the thread file, entry 30 (the newest) from the headers file.
    ASSERT_EQ(store->ChatProxy_GetEntryCount(12), 2);
    EXPECT_EQ(store->ChatProxy_GetEntryId(12, 0), 10u);
    EXPECT_EQ(U8(store->ChatProxy_FindThread(12)->entries.at(10).data), R"({"t":"one"})");
    EXPECT_EQ(store->ChatProxy_GetEntryId(12, 1), 30u);
    EXPECT_EQ(store->ChatProxy_GetEntryCount(13), 1);
    EXPECT_EQ(store->ChatProxy_GetCheckTime(), 900u);
    int lines = 0;
    for (const std::string& line : m_Log.m_Lines)
        lines += line.find("damaged or cut") != std::string::npos && line.find("chat-thread-7-12") != std::string::npos;
    EXPECT_EQ(lines, 1) << Join(m_Log.m_Lines);

    // The kept records are written back whole at the next save.
    store->ProcesssChatMessages(&m_Connection, W("chat_presence_get_history"),
                                W(R"({"error":false,"msg":{"entries":[)" + Line(40, 12, 7, 140, "{}") + "]}}"));
    store->ChatProxy_Save();
    m_Log.Clear();
    std::unique_ptr<ChatProxy> again = Restart();
    EXPECT_EQ(again->ChatProxy_GetEntryCount(12), 3);
    EXPECT_FALSE(LogHas(m_Log, "damaged or cut")) << Join(m_Log.m_Lines);
}

// A kill loses no line that arrived before the configuration's save or a room change: each of them
// writes the store's files, and a start after it reads the line back.
TEST_F(ChatFiles, ArrivedLinesAreOnDiskBeforeAnyClose)
{
    // Set-up: the application object and its configuration save, as the application hands them over.
    RTTI_Node application;
    EVS_EventT<> configurationSaved;
    ChatProxy::ChatProxy_SetConfigurationSave(&application, &configurationSaved);
    ChatProxy::ChatProxy_CreateInstance();
    ChatProxy& store = *ChatProxy::GetInstance();
    store.ChatProxy_SetOwnUser(User(7, "ann"));
    store.ChatProxy_Start(&m_Connection);
    store.ProcesssChatMessages(&m_Connection, W("chat_presence_get_history"),
                               W(R"({"error":false,"msg":{"entries":[)" + Line(10, 12, 7, 110, "{}") + "," +
                                 Line(20, 7, 12, 120, "{}") + "]}}"));
    SGD_ChatSceneController room;
    struct Case
    {
        const char* trigger;
        std::function<void()> fire;
    };
    const Case cases[] = {
        {"configuration save", [&] { configurationSaved.Event_Fire(); }},
        {"room change", [&] { room.ChatSceneController_RequestConnection(ChatText(u"127.0.0.1:1")); }},
    };
    uint64_t id = 40;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.trigger);
        store.ProcesssChatMessages(&m_Connection, W("chat_presence_send"),
                                   W(Line(id, 12, 7, 100 + id, R"({"t":"new"})")));
        ASSERT_EQ(store.ChatProxy_IsDirty(), 1);
        c.fire();
        EXPECT_EQ(store.ChatProxy_IsDirty(), 0);
        EXPECT_EQ(store.ChatProxy_FindThread(12)->dirty, 0);
        // What a start after a kill reads.
        std::unique_ptr<ChatProxy> after = Restart();
        EXPECT_EQ(after->ChatProxy_GetEntryCount(12), id == 40 ? 3 : 4);
        EXPECT_NE(after->ChatProxy_FindEntryIndex(12, id), -1);
        id += 10;
    }
    ChatProxy::ChatProxy_SetConfigurationSave(nullptr, nullptr);
    ChatProxy::ChatProxy_DeleteInstance();
}

TEST_F(ChatFiles, AHugeStringCountIsRefused)
{
    FileBytes bytes;
    bytes.U32(1000005);
    bytes.U64(7);
    bytes.U32(0xFFFFFFFFu);
    bytes.Text("ann");
    WriteBytes(HeadersPath(), bytes.Sealed());
    std::unique_ptr<ChatProxy> store = Restart();
    EXPECT_TRUE(LogHas(m_Log, "illegal string (1)")) << Join(m_Log.m_Lines);
    EXPECT_TRUE(LogHas(m_Log, "MOS_ReadStream::File_Read"));
    EXPECT_EQ(U8(store->ChatProxy_GetOwnUser().m_Name), "ann");
    EXPECT_EQ(store->ChatProxy_GetCheckTime(), 0u);
}

TEST_F(ChatFiles, AFailedSaveKeepsTheOldFilesAndTheDirtyMarks)
{
    SaveThreads();
    const std::vector<uint8_t> headers = ReadBytes(HeadersPath());
    const std::vector<uint8_t> thread = ReadBytes(ThreadPath(12));
    m_Store.ProcesssChatMessages(&m_Connection, W("chat_presence_send"), W(Line(40, 12, 7, 140, "{}")));
    for (port::kernel::FileFault fault :
         {port::kernel::FileFault::Write, port::kernel::FileFault::Flush, port::kernel::FileFault::Rename})
    {
        SCOPED_TRACE(int(fault));
        port::kernel::SetFileFault(fault, 100, 28 /* ENOSPC */);
        m_Store.ChatProxy_Save();
        port::kernel::SetFileFault(fault, 0, 0);
        EXPECT_EQ(ReadBytes(HeadersPath()), headers);
        EXPECT_EQ(ReadBytes(ThreadPath(12)), thread);
        EXPECT_EQ(m_Store.ChatProxy_IsDirty(), 1);
        EXPECT_EQ(m_Store.ChatProxy_FindThread(12)->dirty, 1);
        EXPECT_FALSE(std::filesystem::exists(HeadersPath().string() + ".tmp"));
        EXPECT_FALSE(std::filesystem::exists(ThreadPath(12).string() + ".tmp"));
    }
    m_Store.ChatProxy_Save();
    EXPECT_EQ(m_Store.ChatProxy_IsDirty(), 0);
    EXPECT_EQ(Restart()->ChatProxy_GetEntryCount(12), 4);
}

// ---- hostile replies and pushes ----

TEST_F(ChatFiles, HostileReplies)
{
    m_Store.ChatProxy_Start(&m_Connection);
    ProcessHistory(R"({"entries":[]})");
    auto push = [&](const std::string& body) { m_Store.ProcesssChatMessages(&m_Connection, W("chat_presence_send"), W(body)); };
    auto thread = [&](const std::string& msg)
    { m_Store.ProcesssChatMessages(&m_Connection, W("chat_presence_get_thread"), W(R"({"error":false,"msg":)" + msg + "}")); };

    // A megabyte of data is kept whole.
    const std::string big = R"({"t":")" + std::string(1 << 20, 'x') + R"("})";
    push(Line(1, 12, 7, 101, big));
    EXPECT_EQ(m_Store.ChatProxy_FindThread(12)->entries.at(1).data.StringMemory_GetLength(), int32_t(big.size()));
    // Too deep JSON is no message.
    const std::string deep = std::string(10000, '[') + std::string(10000, ']');
    push(deep);
    push(R"({"id":2,"from_id":12,"to_id":7,"data":")" + std::string(10000, '[') + R"("})");
    thread(R"({"to_id":12,"entries":)" + deep + "}");
    EXPECT_EQ(m_Store.ChatProxy_FindThread(12)->entries.count(2), 0u);
    // Ids that are not 64-bit numbers are 0.
    push(R"({"id":"3","from_id":12,"to_id":7,"time":1,"data":"{}"})");
    push(R"({"id":184467440737095516160,"from_id":12,"to_id":7,"time":1,"data":"{}"})");
    EXPECT_EQ(m_Store.ChatProxy_FindThread(12)->entries.count(3), 0u);
    // "entries" of another kind only logs.
    thread(R"({"to_id":12,"entries":{"0":{}}})");
    EXPECT_TRUE(LogHas(m_Log, "no message entries found"));
    // 100,000 entries.
    std::string many;
    many.reserve(100000 * 64);
    for (uint64_t n = 100000; n >= 1; --n)
    {
        if (n != 100000) many += ',';
        many += R"({"id":)" + std::to_string(n * 7 % 200003 + 10) + R"(,"from_id":12,"to_id":7,"time":)" +
                std::to_string(n) + R"(,"data":"{}"})";
    }
    Calls();
    thread(R"({"to_id":12,"entries":[)" + many + "]}");
    EXPECT_GE(m_Store.ChatProxy_FindThread(12)->entries.size(), 100000u);
    EXPECT_EQ(Calls().size(), 1u);
    // Read times of garbage.
    ProcessHistory(R"({"entries":[],"read_times":[1,"x",null,{"user":"a","time":5},{"user":13,"time":"late"},[{}]]})");
    ASSERT_NE(m_Store.ChatProxy_FindThread(13), nullptr);
    EXPECT_EQ(m_Store.ChatProxy_FindThread(13)->readTime, 0u);
    m_Store.ChatProxy_Save();
    EXPECT_EQ(Restart()->ChatProxy_GetEntryCount(12), int32_t(m_Store.ChatProxy_FindThread(12)->entries.size()));
}
} // namespace
