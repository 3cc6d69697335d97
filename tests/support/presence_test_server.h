// A presence server on loopback for the tests and the local world. Its default script completes a
// login: "time" is echoed with the server clock, "authsa" gets an "auths" for the login set here,
// "sync" is answered, each "cache" gets "cacheb", the records the test gives for that kind and
// "cachee", "stat" gets the own user's state; with a world, "scene_get_token" is answered from its
// rooms for the login's user (refusal reason, password, entry prices, access warning, the room
// server's address and a token the room admits). Scripts of the base replace any of these; the test
// sends notifications, buddy updates and any other line when it likes. The private-chat calls keep
// the one-to-one lines of the logged-in user: "chat_presence_send" stores the line, replies with its
// id ("msg"."id") and then pushes the line back to the sender; the history, thread pages of 500
// before an id, mark read, hide and clear push are answered from the stored lines, and a scripted
// buddy's line is pushed. Also the web API's answer with the
// server's address. Free of the test framework. The bodies are in presence_test_server.cpp.
#pragma once

#include "support/protocol_test_server.h"
#include "support/test_world.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace prototest
{

class PresenceTestServer : public ProtocolTestServer
{
public:
    // The "auths" reply: rc, id, name, dname, img, key as the words of the line (empty ones left
    // out, a value with blanks quoted).
    struct Login
    {
        std::string rc = "ok";
        std::string id = "42";
        std::string name = "tester";
        std::string dname = "Tester";
        std::string img = "http://img.test/42.png";
        std::string key = "SESSIONKEY42";
    };

    explicit PresenceTestServer(std::string key, int family = AF_INET, uint16_t port = 0);
    ~PresenceTestServer() override;

    void setLogin(Login login);
    // The world whose rooms "scene_get_token" hands out (null: not answered).
    void serveRooms(worldtest::World* world);
    // Lines sent between "cacheb" and "cachee" for a kind ("inventory", "pokes", "assets").
    void setCacheRecords(const std::string& kind, std::vector<std::string> records);

    // ---- private chat ----
    // The name, display name and image of a scripted user in its lines.
    void setChatUser(int64_t id, const std::string& name, const std::string& dname, const std::string& img = "");
    // Stores a line (time 0: the server clock's seconds) and returns it; push sends it to the newest
    // client as a pushed "chat_presence_send".
    nlohmann::json addChatLine(int64_t from, int64_t to, const std::string& data, bool push, uint64_t time = 0);
    std::vector<nlohmann::json> chatLines();
    // The read time the user set for a partner, and the lowest shown id of a hidden thread.
    uint64_t chatReadTime(int64_t partner);
    int64_t chatHiddenBelow(int64_t partner);
    int chatClearPushCount();

    static std::string LoginReply(const Login& login);

protected:
    std::vector<std::string> defaultReplies(const ClientLine& line) override;
    nlohmann::json defaultApiReply(const ApiCall& call) override;
    // The sender gets its own line pushed after the reply to its "chat_presence_send".
    std::vector<std::string> afterApiReply(const ApiCall& call) override;

private:
    // "scene_get_token" from the world's rooms; nothing without a world.
    nlohmann::json sceneTokenReply(const ApiCall& call);

    struct ChatUser
    {
        std::string name, dname, img;
    };
    // Under lock_.
    nlohmann::json storeChatLine(int64_t from, int64_t to, const std::string& data, uint64_t time);
    static int64_t partnerOf(const nlohmann::json& line, int64_t own);
    int64_t hiddenBelow(int64_t partner) const;
    uint64_t clockSeconds() { return uint64_t(std::max<int64_t>(clock(), 0) / 1000); }

    std::mutex lock_;
    Login login_;
    worldtest::World* world_ = nullptr;
    std::map<std::string, std::vector<std::string>> cacheRecords_;
    std::map<int64_t, ChatUser> chatUsers_;
    std::vector<nlohmann::json> chatLines_;
    std::map<std::pair<int, uint64_t>, nlohmann::json> chatEchoes_; // by connection and transaction id
    std::map<int64_t, uint64_t> chatReadTimes_;
    std::map<int64_t, int64_t> chatHidden_;
    int64_t chatLastId_ = 0;
    int chatClearPushes_ = 0;
};

// The web API's routing answer on an HTTP test server: the presence server's address.
void ServePresenceRouting(nettest::LoopbackHttpServer& http, const std::string& address);
void ServePresenceRouting(nettest::LoopbackHttpServer& http, uint16_t port);

} // namespace prototest
