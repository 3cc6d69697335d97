// The room server of the end-to-end tests, on the protocol test servers' base: it keeps one room of
// a test world and relays between its clients. Greeting with the server clock; "time a" answered
// "time a <ms>"; "auths3 <token>" admitted by the room's tokens ("sceu" of the room, then "auths
// id=.. key=.. rc=ok") or refused with a scripted code; "cache all n" answered with the user
// window, the item window, "sceu", "sjob" and "visu" ("cache user n": the user window);
// "put"/"itma" become "itmu" to all, "pick" "itmd" to all; "beha" is relayed to the others as "beha
// type=.. fid=.. tid=0 val=.."; "locu"/"locd" are granted to all or refused to the asker with a
// scripted code; "poke" is answered and becomes "poked"/"pokedm" to all; "chat_scene_send" is
// answered to the sender with the line's id and then pushed as its entry (id, scene_id, from_id,
// from_name, to_id, time, data, read) to the sender and the others, a whisper only to its receiver;
// "chat_scene_get_history" gives the room's lines so far. Scripted users enter, leave, place, lock,
// behave, poke, say and whisper; any other line is sent as it is. Free of the test framework and of
// the client's code. The bodies are in room_test_server.cpp.
#pragma once

#include "support/protocol_test_server.h"
#include "support/test_world.h"

#include <algorithm>
#include <cstdlib>
#include <deque>

namespace roomtest
{

class RoomTestServer : public prototest::ProtocolTestServer
{
public:
    RoomTestServer(std::string key, worldtest::World& world, int32_t roomId, uint16_t port = 0);
    ~RoomTestServer() override;

    // ---- scripting ----
    // The next login is refused with the code (empty: admitted again).
    void refuseLogin(const std::string& code);
    // The next lock request of the slot is refused to the asker with the code.
    void refuseLock(const std::string& code);
    // Scripted users of the room.
    void userEnters(const worldtest::User& user);
    void userLeaves(int32_t id);
    void userPuts(const worldtest::Item& item);
    void userPicks(int32_t itemId);
    // The room forgets the item without telling anyone (the next item window leaves it out).
    void userPicksSilently(int32_t itemId);
    void userLocks(int32_t userId, const std::string& slot);
    void userUnlocks(int32_t userId, const std::string& slot);
    void userBehaves(int32_t userId, const std::string& value);
    void userPokes(int32_t from, int32_t to, const std::string& asset);
    void userSays(int32_t from, const std::string& text);
    void userWhispers(int32_t from, int32_t to, const std::string& text) { pushChat(from, to, text); }
    // Any line, to every client.
    void sendToAll(const std::string& message) { broadcast(message); }

    // ---- what the room holds ----
    std::vector<worldtest::Item> items();
    std::map<std::string, int32_t> locks();
    // The user logged in on the connection (1 for the first client); 0 for none.
    int32_t userOf(int connection);
    // The logged-in and the scripted users.
    std::vector<worldtest::User> present();

protected:
    // The id the next chat line gets (the first is 1), and the hook told of each id given.
    void setNextChatId(int32_t next);
    virtual void chatNumbered(int32_t) {}

    std::vector<std::string> defaultReplies(const prototest::ClientLine& line) override;
    nlohmann::json defaultApiReply(const prototest::ApiCall& call) override;
    std::vector<std::string> afterApiReply(const prototest::ApiCall& call) override;

private:
    std::vector<std::string> login(int connection, const std::string& token);
    // "sceu": the room's id, name, owner, size and dress code. Called with room_m_ held.
    std::string roomLine() const;
    std::vector<std::string> cache(int32_t user, const std::string& kind, const std::string& number);
    // The line's entry to every client but the sender's connection (0: none), a whisper only to the
    // receiver's; kept for the history.
    int32_t pushChat(int32_t from, int32_t to, const std::string& text, int senderConnection = 0);
    void placeLocked(const worldtest::Item& item);
    void removeLocked(int32_t id);
    static std::string userLine(const worldtest::User& u);
    static std::string visualLine(const worldtest::User& u);
    static std::string itemLine(const worldtest::Item& i);

    worldtest::World& world_;
    const int32_t roomId_;
    std::mutex room_m_;
    worldtest::Room room_;
    std::string loginRefusal_;
    std::deque<std::string> lockRefusals_;
    std::map<int, int32_t> sessions_;
    std::map<int32_t, worldtest::User> scripted_;
    std::map<std::string, int32_t> locks_;
    int32_t chatCounter_ = 0;
    nlohmann::json chatLog_ = nlohmann::json::array();
};

} // namespace roomtest
