/*
 * Keeps one room's items, locks, sessions and chat log and turns each client line, API call or
 * scripted action into a change of that state and the lines that tell of it. Client lines go
 * through defaultReplies, which returns what the asker gets and broadcasts what the others must
 * see; API calls go through defaultApiReply and then afterApiReply. The shared state is guarded by
 * room_m_, and broadcasts are made after the lock is released. Nothing but the login and "time" is
 * answered until "auths3" has recorded the connection in sessions_.
 */
#include "support/room_test_server.h"

namespace roomtest
{

RoomTestServer::RoomTestServer(std::string key, worldtest::World& world, int32_t roomId, uint16_t port)
    : prototest::ProtocolTestServer(std::move(key), AF_INET, port), world_(world), roomId_(roomId)
{
    // Fills room_, which this server then changes by itself: puts and picks are not written back
    // to world_.
    world_.room(roomId_, room_);
}

RoomTestServer::~RoomTestServer()
{
    // Stopped here and not left to the base's destructor: by then the members below and the
    // overrides that use them are gone.
    shutdownServer();
}

void RoomTestServer::refuseLogin(const std::string& code)
{
    std::lock_guard<std::mutex> lock(room_m_);
    // One refusal is held at a time: a second call replaces the first, and login empties it as it
    // reads it.
    loginRefusal_ = code;
}

void RoomTestServer::refuseLock(const std::string& code)
{
    std::lock_guard<std::mutex> lock(room_m_);
    // Refusals queue up and are used one per "locu" request in order, whichever slot the request
    // names.
    lockRefusals_.push_back(code);
}

void RoomTestServer::userEnters(const worldtest::User& user)
{
    {
        std::lock_guard<std::mutex> lock(room_m_);
        // Recorded before the broadcast, so a client that asks for the cache on seeing the line
        // finds the user in present(). Entering again with the same id replaces the record.
        scripted_[user.id] = user;
    }
    broadcast(userLine(user));
    broadcast(visualLine(user));
}

void RoomTestServer::userLeaves(int32_t id)
{
    {
        std::lock_guard<std::mutex> lock(room_m_);
        scripted_.erase(id);
        // The locks of the leaving user go too, but no "locd" line is sent for them. erase gives
        // the next iterator, as the erased one can't be advanced.
        for (auto it = locks_.begin(); it != locks_.end();)
            it = it->second == id ? locks_.erase(it) : std::next(it);
    }
    broadcast("usrd id=" + std::to_string(id));
}

void RoomTestServer::userPuts(const worldtest::Item& item)
{
    {
        std::lock_guard<std::mutex> lock(room_m_);
        placeLocked(item);
    }
    broadcast(itemLine(item));
}

void RoomTestServer::userPicks(int32_t itemId)
{
    {
        std::lock_guard<std::mutex> lock(room_m_);
        removeLocked(itemId);
    }
    broadcast("itmd id=" + std::to_string(itemId));
}

void RoomTestServer::userPicksSilently(int32_t itemId)
{
    std::lock_guard<std::mutex> lock(room_m_);
    removeLocked(itemId);
}

void RoomTestServer::userLocks(int32_t userId, const std::string& slot)
{
    {
        std::lock_guard<std::mutex> lock(room_m_);
        // Takes the slot over from any holder, without the check a client's "locu" goes through.
        locks_[slot] = userId;
    }
    broadcast("locu name=" + slot + " uid=" + std::to_string(userId));
}

void RoomTestServer::userUnlocks(int32_t userId, const std::string& slot)
{
    {
        std::lock_guard<std::mutex> lock(room_m_);
        // The slot is freed whoever holds it; userId only goes into the line.
        locks_.erase(slot);
    }
    broadcast("locd name=" + slot + " uid=" + std::to_string(userId));
}

void RoomTestServer::userBehaves(int32_t userId, const std::string& value)
{
    broadcast("beha type=0 fid=" + std::to_string(userId) + " tid=0 val=" + value);
}

void RoomTestServer::userPokes(int32_t from, int32_t to, const std::string& asset)
{
    // A receiver of 0 means the whole room: from 7 to 9 gives "poked 7 9 ...", from 7 to 0 gives
    // "pokedm 7 ...". Both go to every client.
    broadcast(to ? "poked " + std::to_string(from) + " " + std::to_string(to) + " " + asset + " \"\""
                 : "pokedm " + std::to_string(from) + " " + asset + " \"\"");
}

void RoomTestServer::userSays(int32_t from, const std::string& text)
{
    pushChat(from, 0, text);
}

std::vector<worldtest::Item> RoomTestServer::items()
{
    std::lock_guard<std::mutex> lock(room_m_);
    return room_.items;
}

std::map<std::string, int32_t> RoomTestServer::locks()
{
    std::lock_guard<std::mutex> lock(room_m_);
    return locks_;
}

int32_t RoomTestServer::userOf(int connection)
{
    std::lock_guard<std::mutex> lock(room_m_);
    auto it = sessions_.find(connection);
    return it == sessions_.end() ? 0 : it->second;
}

std::vector<worldtest::User> RoomTestServer::present()
{
    // The ids are copied under the lock and looked up in the world after it, so room_m_ is not
    // held during calls into world_. Scripted users come first, a user logged in on two
    // connections is listed twice, and an id the world doesn't know is left out.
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

void RoomTestServer::setNextChatId(int32_t next)
{
    std::lock_guard<std::mutex> lock(room_m_);
    // pushChat increments before use, so 1 here stores 0 and the next line gets 1.
    chatCounter_ = next - 1;
}

std::vector<std::string> RoomTestServer::defaultReplies(const prototest::ClientLine& line)
{
    const std::vector<std::string>& a = line.args;
    const std::string& c = line.command;
    // A missing argument reads as empty, which atoi below turns into 0.
    const auto arg = [&](size_t i) { return i < a.size() ? a[i] : std::string(); };
    if (c == "time") return {"time " + arg(0) + " " + std::to_string(clock())};
    if (c == "auths3") return login(line.connection, arg(0));
    const int32_t user = userOf(line.connection);
    // From here on a command needs a logged-in user; without one it is dropped with no answer.
    if (user == 0) return {};
    if (c == "cache") return cache(user, arg(0), arg(1));
    if (c == "put" || c == "itma")
    {
        const int32_t id = std::atoi(arg(0).c_str());
        worldtest::Item item;
        {
            // Lookup and replacement share one lock, so no other change falls between them. The
            // stored item is the starting point, so only its data changes, and with "put" its
            // owner: if user 7 puts item 12 of user 3, it becomes 7's, while "itma" leaves it 3's.
            // An unknown id starts from a blank item and is added.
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
        // The value may hold spaces, so it is cut from the raw message and not taken from the
        // arguments. The 5 is "beha " and each 1 a single space: in "beha 0 7 wave hand" the value
        // starts at 5+1+1+1+1 = 9. The min keeps substr from throwing when the line ends before a
        // value.
        std::string value = line.message.substr(std::min(line.message.size(), 5 + arg(0).size() + 1 + arg(1).size() + 1));
        broadcast("beha type=" + arg(0) + " fid=" + arg(1) + " tid=0 val=" + value, line.connection);
        return {};
    }
    if (c == "locu")
    {
        std::string refusal;
        {
            std::lock_guard<std::mutex> lock(room_m_);
            // A scripted refusal comes first and refuses even a free slot. Otherwise the slot is
            // refused only when another user holds it; its holder may ask again and is granted.
            // count is asked before operator[], which would add the slot with user 0.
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
        // Arguments are the request's id, the asset and the receiver: "poke 5 heart 9" from user 7
        // broadcasts "poked 7 9 poke-heart ..." and answers "poke trid=5 result=ok". Without a
        // receiver it goes to the room as "pokedm".
        const int32_t to = std::atoi(arg(2).c_str());
        userPokes(user, to, "poke-" + arg(1));
        return {"poke trid=" + arg(0) + " result=ok"};
    }
    return {};
}

nlohmann::json RoomTestServer::defaultApiReply(const prototest::ApiCall& call)
{
    if (call.name == "chat_scene_get_history")
    {
        std::lock_guard<std::mutex> lock(room_m_);
        return {{"error", false}, {"msg", {{"entries", chatLog_}}}};
    }
    // The body must be an object before value() is used below, since value() throws on other JSON
    // types.
    if (call.name != "chat_scene_send" || !call.body.is_object()) return nullptr;
    // The others get the line now, the sender after the reply.
    const int32_t id = pushChat(call.body.value("from_id", 0), call.body.value("toid", 0),
                                call.body.value("data", std::string()), call.connection);
    return {{"error", false}, {"msg", {{"id", id}}}};
}

std::vector<std::string> RoomTestServer::afterApiReply(const prototest::ApiCall& call)
{
    if (call.name != "chat_scene_send") return {};
    std::lock_guard<std::mutex> lock(room_m_);
    if (chatLog_.empty()) return {};
    // The entry is the newest of the log, where pushChat appends, and the sender was left out when
    // pushChat sent it.
    return {apiLine(0, "chat_scene_send", chatLog_.back(), "e")};
}

std::vector<std::string> RoomTestServer::login(int connection, const std::string& token)
{
    std::string refusal;
    {
        std::lock_guard<std::mutex> lock(room_m_);
        // exchange reads and clears in one step under the lock, so one scripted code refuses one
        // login.
        refusal = std::exchange(loginRefusal_, std::string());
    }
    if (!refusal.empty()) return {"auths rc=" + refusal};
    const int32_t user = world_.admit(roomId_, token);
    if (user == 0) return {"auths rc=bad_token"};
    {
        std::lock_guard<std::mutex> lock(room_m_);
        // From here userOf knows the connection, and chat lines and present() include it.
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

std::string RoomTestServer::roomLine() const
{
    return "sceu id=" + std::to_string(room_.id) + " name=" + room_.name +
           " oid=" + std::to_string(room_.owner) + " dx=" + std::to_string(room_.dx) +
           " dy=" + std::to_string(room_.dy) + " pu=" + std::to_string(room_.dressCode);
}

std::vector<std::string> RoomTestServer::cache(int32_t user, const std::string& kind, const std::string& number)
{
    // Must come before the lock below: present() takes room_m_ itself, and a std::mutex can't be
    // locked twice by one thread.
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
    // find and not operator[], so asking adds no entry. A user without entries gets an empty "r="
    // and "pm=0".
    const auto rights = room_.rights.find(user);
    const auto putMax = room_.putMax.find(user);
    out.push_back("sjob id=" + std::to_string(user) + " r=" + (rights == room_.rights.end() ? "" : rights->second) +
                  " c=0 t=\"\" pm=" + std::to_string(putMax == room_.putMax.end() ? 0 : putMax->second));
    // These come last: RoomLinesEnter waits for a "visu" line after its cache request, and by then
    // the windows and "sjob" have gone ahead.
    for (const auto& u : users) out.push_back(visualLine(u));
    return out;
}

int32_t RoomTestServer::pushChat(int32_t from, int32_t to, const std::string& text, int senderConnection)
{
    worldtest::User sender;
    world_.user(from, sender);
    {
        std::lock_guard<std::mutex> lock(room_m_);
        // The world's record wins; the scripted one serves when the world gave no name, as for a
        // user that exists only in the script.
        if (sender.name.empty() && scripted_.count(from)) sender = scripted_[from];
    }
    int32_t id;
    nlohmann::json entry;
    std::vector<int> receivers;
    {
        std::lock_guard<std::mutex> lock(room_m_);
        id = ++chatCounter_;
        // The server clock counts milliseconds and the entry's time seconds: 125000 becomes 125.
        entry = {{"id", id},   {"scene_id", room_.id}, {"from_id", from},           {"from_name", sender.name},
                 {"to_id", to}, {"time", clock() / 1000}, {"data", text}, {"read", false}};
        chatLog_.push_back(entry);
        // Receivers are picked under the lock and sent to after it. With users 7, 9 and 9 on
        // connections 1, 2 and 3, a whisper to 9 from connection 1 goes to 2 and 3. A whisper to a
        // user without a connection is sent to nobody but stays in the log.
        for (const auto& [connection, user] : sessions_)
            if (connection != senderConnection && (to == 0 || user == to)) receivers.push_back(connection);
    }
    // Called without the lock, so an override may call methods that take it, and before the line
    // is sent, so the id is known ahead of its arrival.
    chatNumbered(id);
    const std::string line = apiLine(0, "chat_scene_send", entry, "e");
    for (int connection : receivers) sendToClient(connection, line);
    return id;
}

// The caller holds room_m_. Keeps one item per id: a known one is replaced where it stands, so the
// order of the item window doesn't change, and a new one goes to the end.
void RoomTestServer::placeLocked(const worldtest::Item& item)
{
    auto it = std::find_if(room_.items.begin(), room_.items.end(), [&](const auto& i) { return i.id == item.id; });
    if (it == room_.items.end())
        room_.items.push_back(item);
    else
        *it = item;
}

// The caller holds room_m_. An unknown id changes nothing, though the callers that announce a pick
// still send "itmd" for it.
void RoomTestServer::removeLocked(int32_t id)
{
    room_.items.erase(std::remove_if(room_.items.begin(), room_.items.end(), [&](const auto& i) { return i.id == id; }),
                      room_.items.end());
}

// An empty display name falls back to the user's name, and only "dname" is quoted.
std::string RoomTestServer::userLine(const worldtest::User& u)
{
    return "usru id=" + std::to_string(u.id) + " n=" + u.name + " acg=" + std::to_string(u.acg) +
           " acp=" + std::to_string(u.acp) + " xpl=" + std::to_string(u.xpl) + " xp=" + std::to_string(u.xp) +
           " dname=" + prototest::Quote(u.dname.empty() ? u.name : u.dname) + " fstate=0 tstate=0";
}

std::string RoomTestServer::visualLine(const worldtest::User& u)
{
    // The attachment string and the face travel as they are.
    return "visu id=" + std::to_string(u.id) + " atn=" + u.avatar + " slots=" + u.slots + " face=" + u.face;
}

// "metat" is left out when empty, while "data" and "meta" are sent even then.
std::string RoomTestServer::itemLine(const worldtest::Item& i)
{
    return "itmu id=" + std::to_string(i.id) + " tid=" + std::to_string(i.tid) + " tt=" + i.kind + " ta=" + i.asset +
           " oid=" + std::to_string(i.owner) + " data=" + prototest::Quote(i.data) +
           " meta=" + prototest::Quote(i.meta) + (i.metat.empty() ? "" : " metat=" + prototest::Quote(i.metat)) +
           " de=" + std::to_string(i.de);
}

} // namespace roomtest
