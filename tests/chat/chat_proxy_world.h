// The private-chat store's tests' world: a store of its own with own user 7 "ann" on a presence
// connection over the in-memory line transport whose received lines and chat-history events are
// recorded, in a private home folder (the cache files lie in its roaming folder). The store's debug
// lines and the stream reader's errors are logged.
#pragma once

#include "cache/cache_test_util.h"
#include "presence/presence_world.h"
#include "protocol/connection_test_support.h"
#include "support/protocol_test_server.h"

#include "chat/chat_proxy.h"
#include "port/kernel/kernel_files.h"
#include "runtime/mos_read_stream.h"
#include "presence/sgp_presence_services.h"
#include "protocol/presence/anw_connection_presence.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using ChatText = MOS_StringT<24, 1>;

// The presence connection with its received chat lines recorded.
class StoreConnection : public Queued<ANW_Connection_Presence>
{
public:
    // The factory ignores both of its arguments and hands out a new FakeLineTransport, so
    // connecting opens no socket whatever address a test passes.
    StoreConnection()
        : Queued<ANW_Connection_Presence>(
              [](const ChatText&, uint16_t)
              { return std::unique_ptr<NET_Transport_Client_IPW_Txt>(std::make_unique<FakeLineTransport>()); })
    {
    }
    // Flattens each received line into one string, so a test compares all its fields at once. Id 5
    // at time 100 from user17 to 7 with text hi, read 0, local 0 and notify 1 gives "5 100 from 17
    // user17 to 7 hi read 0 notify 1". A null sender prints as "-", and "local" appears only when
    // the flag is set.
    void OnEventTextReceive(uint64_t id, uint64_t time, const ANW_ChatSender* sender, int32_t receiverId,
                            const ChatText& data, int32_t read, int32_t local, int32_t notify) override
    {
        m_Texts.push_back(std::to_string(id) + " " + std::to_string(time) + " from " +
                          (sender ? std::to_string(sender->m_Id) + " " + U8(sender->m_Name) : std::string("-")) +
                          " to " + std::to_string(receiverId) + " " + U8(data) + " read " + std::to_string(read) +
                          (local ? " local" : "") + " notify " + std::to_string(notify));
    }
    std::vector<std::string> m_Texts;
};

class ChatProxyWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        {
            // The table must still be alive when both classes read their log switches, which is
            // why the reads share its block.
            SwitchTable switches;
            switches.m_Values["-ChatProxy"] = "d,w,e";
            switches.m_Values["-MOS_ReadStream"] = "e";
            ChatProxy::GetStaticClass()->Class_ReadLogSwitch();
            MOS_ReadStream::GetStaticClass()->Class_ReadLogSwitch();
        }
        // The logged-in flag is set by hand after connecting, so no test has to play a login reply
        // first.
        m_Connection.Marshaler_Connect(ChatText(u"presence.test"), ChatText(u"4000"), 0);
        m_Connection.m_LoggedIn = 1;
        m_Store.ChatProxy_SetOwnUser(User(7, "ann"));
        m_Trace.Watch(m_Connection.ChatHistoryStart, &m_Connection, "history start");
        m_Trace.Watch(m_Connection.ChatHistoryReceived, &m_Connection, "history received");
    }

    // The own user 7 is "ann" / "Ann" with an image; the others "user<id>" / "User <id>".
    static ChatProxy::ChatUser User(int64_t id, const std::string& name)
    {
        // The name argument counts only for other ids: User(17, "eve") has the name "eve", the
        // display name "User 17" and an empty image address.
        if (id == 7) return {7, ChatText(u"ann"), ChatText(u"Ann"), ChatText(u"http://img/7")};
        return {id, W(name), W("User " + std::to_string(id)), ChatText()};
    }
    // A message object as the server sends it.
    static std::string Line(uint64_t id, int64_t from, int64_t to, uint64_t time, const std::string& data,
                            uint64_t sceneId = 0, bool read = false)
    {
        // Names follow from the id alone: 17 becomes "user17" and "User 17". A receiver of 0 keeps
        // its to_id of 0 but gets empty names.
        auto name = [](int64_t user) { return user == 7 ? std::string("ann") : "user" + std::to_string(user); };
        auto display = [](int64_t user) { return user == 7 ? std::string("Ann") : "User " + std::to_string(user); };
        nlohmann::json line = {{"id", id},
                               {"scene_id", sceneId},
                               {"from_id", from},
                               {"from_name", name(from)},
                               {"from_dname", display(from)},
                               {"from_image_url", from == 7 ? "http://img/7" : ""},
                               {"to_id", to},
                               {"to_name", to ? name(to) : ""},
                               {"to_dname", to ? display(to) : ""},
                               {"to_image_url", to == 7 ? "http://img/7" : ""},
                               {"time", time},
                               {"data", data}};
        // An unread line has no "read" key at all, rather than one set to false.
        if (read) line["read"] = true;
        return line.dump();
    }
    // Quotes the body and leaves out the flag together with its space when it is empty. Calls()
    // takes apart lines of the same shape.
    static std::string ApiLine(uint64_t id, const std::string& name, const std::string& body, const std::string& flag)
    {
        return "api " + std::to_string(id) + " " + name + " " + prototest::Quote(body) + (flag.empty() ? "" : " " + flag);
    }
    void FeedLine(const std::string& line) { m_Connection.ProcessMessage(W(line)); }
    // Hands the reply straight to the store, past the connection's line parsing that FeedLine goes
    // through. The text is pasted in unquoted, so it must be valid JSON itself: "[]" gives
    // {"error":false,"msg":[]}.
    void ProcessHistory(const std::string& msg)
    {
        m_Store.ProcesssChatMessages(&m_Connection, W("chat_presence_get_history"),
                                     W(R"({"error":false,"msg":)" + msg + "}"));
    }
    // The api calls sent since the last look: "name body flag".
    std::vector<std::string> Calls()
    {
        std::vector<std::string> out;
        for (const std::string& line : m_Connection.Queue_Take())
        {
            const std::vector<std::string> words = prototest::Words(line);
            // Shorter lines and those that are not api calls are skipped, which also keeps the
            // indexes below in range. The call's number, words[1], is dropped, so expectations do
            // not depend on numbering.
            if (words.size() < 4 || words[0] != "api") continue;
            out.push_back(words[2] + " " + prototest::Unquote(words[3]) + (words.size() > 4 ? " " + words[4] : ""));
        }
        return out;
    }
    // The exchange leaves the list empty, so each call returns only the lines received since the
    // one before.
    std::vector<std::string> Texts() { return std::exchange(m_Connection.m_Texts, {}); }

    std::filesystem::path Path(const MOS_FileName& name) const
    {
        return port::kernel::NativePath(OS_FullName(name));
    }
    std::filesystem::path HeadersPath() const { return Path(m_Store.ChatProxy_GetHeadersFileName()); }
    std::filesystem::path ThreadPath(int64_t partner) const
    {
        // The store itself names the file, so the naming rule is not repeated here. Only the
        // partner's id is filled in; a name that came to depend on another field of the thread
        // would need it set here too.
        ChatProxy::ChatThread probe;
        probe.partner.m_Id = partner;
        return Path(m_Store.ChatProxy_GetThreadFileName(probe));
    }
    // Reads raw bytes without skipping white space. A file that cannot be opened gives an empty
    // list, the same as an empty file.
    static std::vector<uint8_t> ReadBytes(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static void WriteBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes)
    {
        // An output stream does not create folders, so they are made first. The stream is a
        // temporary that closes at the end of its statement, so the bytes are written out before a
        // test reads the file. Existing content is replaced.
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // Members are built from here down and destroyed in reverse: the platform exists before the
    // connection and the store and outlives them, and the trace goes first, while the connection
    // it watches still exists.
    CachePlatform m_Platform;
    LogCapture m_Log;
    StoreConnection m_Connection;
    ChatProxy m_Store;
    PresenceTrace m_Trace;
};
