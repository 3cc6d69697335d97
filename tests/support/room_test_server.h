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
// the client's code.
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
    RoomTestServer(std::string key, worldtest::World& world, int32_t roomId, uint16_t port = 0)
        : prototest::ProtocolTestServer(std::move(key), AF_INET, port), world_(world), roomId_(roomId)
    {
        world_.room(roomId_, room_);
    }
    ~RoomTestServer() override { shutdownServer(); }

    // ---- scripting ----
    // The next login is refused with the code (empty: admitted again).
    void refuseLogin(const std::string& code)
    {
        std::lock_guard<std::mutex> lock(room_m_);
        loginRefusal_ = code;
    }
    // The next lock request of the slot is refused to the asker with the code.
    void refuseLock(const std::string& code)
    {
        std::lock_guard<std::mutex> lock(room_m_);
        lockRefusals_.push_back(code);
    }
    // Scripted users of the room.
    void userEnters(const worldtest::User& user)
    {
        {
            std::lock_guard<std::mutex> lock(room_m_);
            scripted_[user.id] = user;
        }
        broadcast(userLine(user));
        broadcast(visualLine(user));
    }
    void userLeaves(int32_t id)
    {
        {
            std::lock_guard<std::mutex> lock(room_m_);
            scripted_.erase(id);
            for (auto it = locks_.begin(); it != locks_.end();)
                it = it->second == id ? locks_.erase(it) : std::next(it);
        }
        broadcast("usrd id=" + std::to_string(id));
    }
    void userPuts(const worldtest::Item& item)
    {
        {
            std::lock_guard<std::mutex> lock(room_m_);
            placeLocked(item);
        }
        broadcast(itemLine(item));
    }
    void userPicks(int32_t itemId)
    {
        {
            std::lock_guard<std::mutex> lock(room_m_);
            removeLocked(itemId);
        }
        broadcast("itmd id=" + std::to_string(itemId));
    }
    // The room forgets the item without telling anyone (the next item window leaves it out).
    void userPicksSilently(int32_t itemId)
    {
        std::lock_guard<std::mutex> lock(room_m_);
        removeLocked(itemId);
    }
    void userLocks(int32_t userId, const std::string& slot)
    {
        {
            std::lock_guard<std::mutex> lock(room_m_);
            locks_[slot] = userId;
        }
        broadcast("locu name=" + slot + " uid=" + std::to_string(userId));
    }
    void userUnlocks(int32_t userId, const std::string& slot)
    {
        {
            std::lock_guard<std::mutex> lock(room_m_);
            locks_.erase(slot);
        }
        broadcast("locd name=" + slot + " uid=" + std::to_string(userId));
    }
    void userBehaves(int32_t userId, const std::string& value)
    {
        broadcast("beha type=0 fid=" + std::to_string(userId) + " tid=0 val=" + value);
    }
    void userPokes(int32_t from, int32_t to, const std::string& asset)
    {
        broadcast(to ? "poked " + std::to_string(from) + " " + std::to_string(to) + " " + asset + " \"\""
                     : "pokedm " + std::to_string(from) + " " + asset + " \"\"");
    }
    void userSays(int32_t from, const std::string& text)
    {
        pushChat(from, 0, text);
    }
    void userWhispers(int32_t from, int32_t to, const std::string& text) { pushChat(from, to, text); }
    // Any line, to every client.
    void sendToAll(const std::string& message) { broadcast(message); }

    // ---- what the room holds ----
    std::vector<worldtest::Item> items()
    {
        std::lock_guard<std::mutex> lock(room_m_);
        return room_.items;
    }
    std::map<std::string, int32_t> locks()
    {
        std::lock_guard<std::mutex> lock(room_m_);
        return locks_;
    }
    // The user logged in on the connection (1 for the first client); 0 for none.
    int32_t userOf(int connection)
    {
        std::lock_guard<std::mutex> lock(room_m_);
        auto it = sessions_.find(connection);
        return it == sessions_.end() ? 0 : it->second;
    }

    // The logged-in and the scripted users.
    std::vector<worldtest::User> present()
    {
        std::vector<int32_t> ids;
        std::vector<worldtest::User> out;
        {
            std::lock_guard<std::mutex> lock(room_m_);
            for (const auto& [connection, id] : sessions_) ids.push_back(id);
            for (const auto& [id, user] : scripted_) out.push_back(user);
        }
        for (int32_t id : ids)
        {
            worldtest::User user;
            if (world_.user(id, user)) out.push_back(user);
        }
        return out;
    }

protected:
    // The id the next chat line gets (the first is 1), and the hook told of each id given.
    void setNextChatId(int32_t next)
    {
        std::lock_guard<std::mutex> lock(room_m_);
        chatCounter_ = next - 1;
    }
    virtual void chatNumbered(int32_t) {}

    std::vector<std::string> defaultReplies(const prototest::ClientLine& line) override
    {
        const std::vector<std::string>& a = line.args;
        const std::string& c = line.command;
        const auto arg = [&](size_t i) { return i < a.size() ? a[i] : std::string(); };
        if (c == "time") return {"time " + arg(0) + " " + std::to_string(clock())};
        if (c == "auths3") return login(line.connection, arg(0));
        const int32_t user = userOf(line.connection);
        if (user == 0) return {};
        if (c == "cache") return cache(user, arg(0), arg(1));
        if (c == "put" || c == "itma")
        {
            const int32_t id = std::atoi(arg(0).c_str());
            worldtest::Item item;
            {
                std::lock_guard<std::mutex> lock(room_m_);
                auto it = std::find_if(room_.items.begin(), room_.items.end(), [&](const auto& i) { return i.id == id; });
                if (it != room_.items.end()) item = *it;
                item.id = id;
                if (c == "put") item.owner = user;
                item.data = prototest::Unquote(arg(1));
                placeLocked(item);
            }
            broadcast(itemLine(item));
            return {};
        }
        if (c == "pick")
        {
            const int32_t id = std::atoi(arg(0).c_str());
            {
                std::lock_guard<std::mutex> lock(room_m_);
                removeLocked(id);
            }
            broadcast("itmd id=" + std::to_string(id));
            return {};
        }
        if (c == "beha")
        {
            std::string value = line.message.substr(std::min(line.message.size(), 5 + arg(0).size() + 1 + arg(1).size() + 1));
            broadcast("beha type=" + arg(0) + " fid=" + arg(1) + " tid=0 val=" + value, line.connection);
            return {};
        }
        if (c == "locu")
        {
            std::string refusal;
            {
                std::lock_guard<std::mutex> lock(room_m_);
                if (!lockRefusals_.empty())
                {
                    refusal = lockRefusals_.front();
                    lockRefusals_.pop_front();
                }
                else if (locks_.count(arg(0)) && locks_[arg(0)] != user)
                    refusal = "lock_dj_access_fail";
                else
                    locks_[arg(0)] = user;
            }
            if (!refusal.empty()) return {"locu name=" + arg(0) + " rc=" + refusal};
            broadcast("locu name=" + arg(0) + " uid=" + std::to_string(user));
            return {};
        }
        if (c == "locd")
        {
            {
                std::lock_guard<std::mutex> lock(room_m_);
                locks_.erase(arg(0));
            }
            broadcast("locd name=" + arg(0) + " uid=" + std::to_string(user));
            return {};
        }
        if (c == "poke")
        {
            const int32_t to = std::atoi(arg(2).c_str());
            userPokes(user, to, "poke-" + arg(1));
            return {"poke trid=" + arg(0) + " result=ok"};
        }
        return {};
    }

    nlohmann::json defaultApiReply(const prototest::ApiCall& call) override
    {
        if (call.name == "chat_scene_get_history")
        {
            std::lock_guard<std::mutex> lock(room_m_);
            return {{"error", false}, {"msg", {{"entries", chatLog_}}}};
        }
        if (call.name != "chat_scene_send" || !call.body.is_object()) return nullptr;
        // The others get the line now, the sender after the reply.
        const int32_t id = pushChat(call.body.value("from_id", 0), call.body.value("toid", 0),
                                    call.body.value("data", std::string()), call.connection);
        return {{"error", false}, {"msg", {{"id", id}}}};
    }
    std::vector<std::string> afterApiReply(const prototest::ApiCall& call) override
    {
        if (call.name != "chat_scene_send") return {};
        std::lock_guard<std::mutex> lock(room_m_);
        if (chatLog_.empty()) return {};
        return {apiLine(0, "chat_scene_send", chatLog_.back(), "e")};
    }

private:
    std::vector<std::string> login(int connection, const std::string& token)
    {
        std::string refusal;
        {
            std::lock_guard<std::mutex> lock(room_m_);
            refusal = std::exchange(loginRefusal_, std::string());
        }
        if (!refusal.empty()) return {"auths rc=" + refusal};
        const int32_t user = world_.admit(roomId_, token);
        if (user == 0) return {"auths rc=bad_token"};
        {
            std::lock_guard<std::mutex> lock(room_m_);
            sessions_[connection] = user;
        }
        worldtest::User record;
        world_.user(user, record);
        // The others see the user enter.
        broadcast(userLine(record), connection);
        broadcast(visualLine(record), connection);
        // The room's description comes ahead of the admission: the client lays the room out from it
        // as soon as it is admitted.
        std::lock_guard<std::mutex> lock(room_m_);
        return {roomLine(),
                "auths id=" + std::to_string(user) + " key=roomkey" + std::to_string(connection) + " rc=ok"};
    }

    // "sceu": the room's id, name, owner, size and dress code. Called with room_m_ held.
    std::string roomLine() const
    {
        return "sceu id=" + std::to_string(room_.id) + " name=" + room_.name +
               " oid=" + std::to_string(room_.owner) + " dx=" + std::to_string(room_.dx) +
               " dy=" + std::to_string(room_.dy) + " pu=" + std::to_string(room_.dressCode);
    }

    std::vector<std::string> cache(int32_t user, const std::string& kind, const std::string& number)
    {
        std::vector<worldtest::User> users = present();
        std::vector<std::string> out;
        if (kind == "all" || kind == "user")
        {
            out.push_back("cacheb user " + number);
            for (const auto& u : users) out.push_back(userLine(u));
            out.push_back("cachee user " + number);
        }
        if (kind != "all") return out;
        std::lock_guard<std::mutex> lock(room_m_);
        out.push_back("cacheb item " + number);
        for (const auto& item : room_.items) out.push_back(itemLine(item));
        out.push_back("cachee item " + number);
        out.push_back(roomLine());
        const auto rights = room_.rights.find(user);
        const auto putMax = room_.putMax.find(user);
        out.push_back("sjob id=" + std::to_string(user) + " r=" + (rights == room_.rights.end() ? "" : rights->second) +
                      " c=0 t=\"\" pm=" + std::to_string(putMax == room_.putMax.end() ? 0 : putMax->second));
        for (const auto& u : users) out.push_back(visualLine(u));
        return out;
    }


    // The line's entry to every client but the sender's connection (0: none), a whisper only to the
    // receiver's; kept for the history.
    int32_t pushChat(int32_t from, int32_t to, const std::string& text, int senderConnection = 0)
    {
        worldtest::User sender;
        world_.user(from, sender);
        {
            std::lock_guard<std::mutex> lock(room_m_);
            if (sender.name.empty() && scripted_.count(from)) sender = scripted_[from];
        }
        int32_t id;
        nlohmann::json entry;
        std::vector<int> receivers;
        {
            std::lock_guard<std::mutex> lock(room_m_);
            id = ++chatCounter_;
            entry = {{"id", id},   {"scene_id", room_.id}, {"from_id", from},           {"from_name", sender.name},
                     {"to_id", to}, {"time", clock() / 1000}, {"data", text}, {"read", false}};
            chatLog_.push_back(entry);
            for (const auto& [connection, user] : sessions_)
                if (connection != senderConnection && (to == 0 || user == to)) receivers.push_back(connection);
        }
        chatNumbered(id);
        const std::string line = apiLine(0, "chat_scene_send", entry, "e");
        for (int connection : receivers) sendToClient(connection, line);
        return id;
    }
    void placeLocked(const worldtest::Item& item)
    {
        auto it = std::find_if(room_.items.begin(), room_.items.end(), [&](const auto& i) { return i.id == item.id; });
        if (it == room_.items.end())
            room_.items.push_back(item);
        else
            *it = item;
    }
    void removeLocked(int32_t id)
    {
        room_.items.erase(std::remove_if(room_.items.begin(), room_.items.end(), [&](const auto& i) { return i.id == id; }),
                          room_.items.end());
    }

    static std::string userLine(const worldtest::User& u)
    {
        return "usru id=" + std::to_string(u.id) + " n=" + u.name + " acg=" + std::to_string(u.acg) +
               " acp=" + std::to_string(u.acp) + " xpl=" + std::to_string(u.xpl) + " xp=" + std::to_string(u.xp) +
               " dname=" + prototest::Quote(u.dname.empty() ? u.name : u.dname) + " fstate=0 tstate=0";
    }
    static std::string visualLine(const worldtest::User& u)
    {
        // The attachment string and the face travel as they are.
        return "visu id=" + std::to_string(u.id) + " atn=" + u.avatar + " slots=" + u.slots + " face=" + u.face;
    }
    static std::string itemLine(const worldtest::Item& i)
    {
        return "itmu id=" + std::to_string(i.id) + " tid=" + std::to_string(i.tid) + " tt=" + i.kind + " ta=" + i.asset +
               " oid=" + std::to_string(i.owner) + " data=" + prototest::Quote(i.data) +
               " meta=" + prototest::Quote(i.meta) + (i.metat.empty() ? "" : " metat=" + prototest::Quote(i.metat)) +
               " de=" + std::to_string(i.de);
    }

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
