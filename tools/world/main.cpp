// world [--world <folder>] [--ports <web>,<presence>,<room>,<assets>] [--ready <file>] [--log <file>]
// world --pack <folder> --ready <file> [--content <folder>] [--generated <folder>]
// Serves a local world on 127.0.0.1: the web API's routing and configuration answers, a presence
// server, a room server per room with the resident who answers every room line of another user, and
// the asset host. Ports 0 (the default) are free ones; the ready file lists the addresses once all
// listen. Every line received and sent goes to the log with its secrets masked. Ends with 0 on
// SIGTERM or SIGINT, with 1 and a message when a port is taken or the world cannot be read. SIGUSR1
// makes the room servers drop their connections and refuse new ones, SIGUSR2 lets them take clients
// again (a room server that goes away while presence stays); --rooms-refusing starts them so.
// With --pack it writes the client's data.big for a run against the world of the ready file.
#include "world.h"

#include "protocol/anw_protocol_line.h"
#include "support/presence_test_server.h"
#include "support/room_test_server.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <poll.h>
#include <random>
#include <set>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

// The log file: one line per line received ('<') or sent ('>'), secrets masked.
class WorldLog
{
public:
    bool open(const std::string& file)
    {
        out_.open(file, std::ios::trunc);
        return bool(out_);
    }
    void write(const std::string& service, int connection, char direction, std::string_view line)
    {
        std::lock_guard<std::mutex> lock(m_);
        out_ << service << ' ' << connection << ' ' << direction << ' ' << World_MaskSecrets(line) << '\n';
        out_.flush();
    }

private:
    std::mutex m_;
    std::ofstream out_;
};

int g_StopPipe[2] = {-1, -1};
// 1 while the room servers are to refuse their clients (SIGUSR1), 0 again after SIGUSR2.
std::atomic<int> g_RoomsRefusing{0};
static_assert(std::atomic<int>::is_always_lock_free);

void OnStopSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_StopPipe[1], &byte, 1);
}

void OnRoomsSignal(int signal)
{
    g_RoomsRefusing.store(signal == SIGUSR1 ? 1 : 0);
}

std::string NewSessionKey()
{
    static const char hex[] = "0123456789abcdef";
    std::random_device random;
    std::string key;
    for (int i = 0; i < 32; ++i) key += hex[random() & 15];
    return key;
}

// A resident's answer to a chat line's data: "hello <display name>", a text object when the line
// was one, else plain text; empty for a typing notice, which is no line. said: the words of the line.
std::string ResidentAnswer(const std::string& text, const worldtest::User& sender, std::string& said)
{
    const nlohmann::json data = nlohmann::json::parse(text, nullptr, false);
    if (data.is_object() && data.contains("info") && !data.contains("t")) return {};
    const bool object = data.is_object() && data.contains("t");
    said = object ? (data["t"].is_string() ? data["t"].get<std::string>() : std::string()) : text;
    const std::string words = "hello " + (sender.dname.empty() ? sender.name : sender.dname);
    return object ? nlohmann::json{{"t", words}}.dump() : words;
}

// The items bought while the world runs, by buyer: they join the buyer's inventory; their prices
// come off the buyer's balance. Also where the users' items lie: an item put into a room stays there
// across sign-ins until it is picked up.
class WorldPurchases
{
public:
    explicit WorldPurchases(const WorldDescription& world) : balances_(world.balances) {}

    // Takes the price in the currency (1 the first, 0 the second) where the balance covers it.
    bool spend(int32_t buyer, int32_t currency, int32_t price)
    {
        std::lock_guard<std::mutex> lock(m_);
        const auto balance = balances_.find(buyer);
        if (balance == balances_.end() || price < 0) return false;
        int32_t& held = balance->second[currency == 1 ? 0 : 1];
        if (held < price) return false;
        held -= price;
        return true;
    }
    std::array<int32_t, 2> balance(int32_t user)
    {
        std::lock_guard<std::mutex> lock(m_);
        const auto balance = balances_.find(user);
        return balance == balances_.end() ? std::array<int32_t, 2>{} : balance->second;
    }
    worldtest::Item add(int32_t buyer, const WorldTemplate& bought)
    {
        std::lock_guard<std::mutex> lock(m_);
        worldtest::Item item;
        item.id = next_++;
        item.owner = buyer;
        item.tid = bought.id;
        item.kind = bought.kind;
        item.asset = bought.asset;
        item.slots = bought.slots;
        items_[buyer].push_back(item);
        return item;
    }
    // What the user bought since the world started, in the order bought.
    std::vector<worldtest::Item> held(int32_t user)
    {
        std::lock_guard<std::mutex> lock(m_);
        const auto items = items_.find(user);
        return items == items_.end() ? std::vector<worldtest::Item>{} : items->second;
    }
    bool find(int32_t user, int32_t id, worldtest::Item& out)
    {
        std::lock_guard<std::mutex> lock(m_);
        const auto held = items_.find(user);
        if (held == items_.end()) return false;
        for (const worldtest::Item& item : held->second)
            if (item.id == id)
            {
                out = item;
                return true;
            }
        return false;
    }

    // The item lies in the room with its place (the data of the put line).
    void place(int32_t owner, int32_t id, int32_t room, const std::string& data)
    {
        std::lock_guard<std::mutex> lock(m_);
        placed_[{owner, id}] = {room, data};
    }
    // The placed item's new place in the room it lies in; nothing for an item in no room or another.
    void move(int32_t owner, int32_t id, int32_t room, const std::string& data)
    {
        std::lock_guard<std::mutex> lock(m_);
        const auto at = placed_.find({owner, id});
        if (at != placed_.end() && at->second.first == room) at->second.second = data;
    }
    // The item is back in its owner's inventory.
    void pick(int32_t owner, int32_t id)
    {
        std::lock_guard<std::mutex> lock(m_);
        placed_.erase({owner, id});
    }
    // The item as the owner's inventory lists it: with its place where it lies in a room; room: that
    // room's id, 0 for none.
    worldtest::Item placed(const worldtest::Item& item, int32_t& room)
    {
        std::lock_guard<std::mutex> lock(m_);
        const auto at = placed_.find({item.owner, item.id});
        room = at == placed_.end() ? 0 : at->second.first;
        worldtest::Item out = item;
        if (at != placed_.end()) out.data = at->second.second;
        return out;
    }

private:
    std::mutex m_;
    int32_t next_ = 1001; // past the ids of world.json
    std::map<std::pair<int32_t, int32_t>, std::pair<int32_t, std::string>> placed_; // owner, item -> room, data
    std::map<int32_t, std::vector<worldtest::Item>> items_;
    std::map<int32_t, std::array<int32_t, 2>> balances_;
};

// An item of the user's inventory: one of world.json or one bought since.
bool HeldItem(const WorldDescription& world, WorldPurchases& purchases, int32_t user, int32_t id,
              worldtest::Item& out)
{
    if (const worldtest::Item* held = world.inventoryItem(user, id))
    {
        out = *held;
        return true;
    }
    return purchases.find(user, id, out);
}

// Logs in the users of the world by their tokens, with their balances and inventories, answers
// the shop's template requests, dresses the user ("equip") and changes her face ("face"), both
// answered with her visual, and hands her what she bought.
class WorldPresence : public prototest::PresenceTestServer
{
public:
    WorldPresence(const WorldDescription& world, WorldPurchases& purchases, uint16_t port)
        : PresenceTestServer(std::string(ANW_GetDefaultMessageKey()), AF_INET, port), world_(world),
          purchases_(purchases)
    {
        for (const worldtest::User& user : world.users)
            setChatUser(user.id, user.name, user.dname.empty() ? user.name : user.dname);
    }

    // The bought item goes to the buyer's inventory, then the purchase's result line and her record
    // with the balance left.
    void sold(int32_t buyer, const WorldTemplate& bought)
    {
        for (const std::string& line : saleLines(buyer, bought)) pushToUser(buyer, line);
    }
    std::vector<std::string> saleLines(int32_t buyer, const WorldTemplate& bought)
    {
        const worldtest::Item item = purchases_.add(buyer, bought);
        std::vector<std::string> lines{World_InventoryLine(item, bought.nameIn(languageOf(buyer))),
                                       "itmb trid=0 result=ok id=" + std::to_string(item.id)};
        if (const worldtest::User* user = world_.user(buyer))
            lines.push_back(World_OwnUserLine(*user, purchases_.balance(buyer)));
        return lines;
    }
    // Told the user's new visual line after an "equip" or a "face" (set before the world serves).
    void setVisualChanged(std::function<void(int32_t user, const std::string& line)> changed)
    {
        visualChanged_ = std::move(changed);
    }
    // A line to the user's newest connection; false when she has none.
    bool pushToUser(int32_t user, const std::string& line)
    {
        int connection = 0;
        {
            std::lock_guard<std::mutex> lock(sessions_m_);
            const auto it = connections_.find(user);
            if (it == connections_.end()) return false;
            connection = it->second;
        }
        return sendToClient(connection, line);
    }
    ~WorldPresence() override { shutdownServer(); }

    // Whether the user is in the world now: a resident, or a user with a presence connection.
    bool isOnline(int32_t user)
    {
        if (world_.isResident(user)) return true;
        std::lock_guard<std::mutex> lock(sessions_m_);
        return connections_.count(user) != 0;
    }

    // The session keys handed out so far and their users.
    std::map<std::string, int32_t> sessions()
    {
        std::lock_guard<std::mutex> lock(sessions_m_);
        return sessions_;
    }

    // Told the record of each purchase made through the presence connection (set before the world serves).
    void setPurchaseLog(std::function<void(const std::string& line)> log) { purchaseLog_ = std::move(log); }

    // The notice each user gets right after the synchronisation of the login ("noti" line).
    void setWelcome(std::string line)
    {
        std::lock_guard<std::mutex> lock(sessions_m_);
        welcome_ = std::move(line);
    }

protected:
    // A user's look: the avatar, the worn items' slots and the face.
    static std::string VisualLine(const worldtest::User& user)
    {
        return "visu id=" + std::to_string(user.id) + " atn=" + user.avatar + " slots=" + user.slots +
               " face=" + user.face;
    }

    std::vector<std::string> defaultReplies(const prototest::ClientLine& line) override
    {
        if ((line.command == "authsa" || line.command == "auth") && !line.args.empty())
        {
            auto it = world_.tokens.find(prototest::Unquote(line.args[0]));
            const worldtest::User* user = it == world_.tokens.end() ? nullptr : world_.user(it->second);
            if (!user) return {"auths rc=login_failed"};
            Login login;
            login.id = std::to_string(user->id);
            login.name = user->name;
            login.dname = user->dname.empty() ? user->name : user->dname;
            login.img = "";
            login.key = NewSessionKey();
            {
                std::lock_guard<std::mutex> lock(sessions_m_);
                sessions_[login.key] = user->id;
            }
            setLogin(login);
            {
                // A new session names her items in English until she tells her language.
                std::lock_guard<std::mutex> lock(sessions_m_);
                languages_.erase(user->id);
            }
            setCacheRecords("inventory", inventoryLines(user->id));
            loggedIn_ = user->id;
            std::lock_guard<std::mutex> lock(sessions_m_);
            connections_[user->id] = line.connection;
        }
        // The user's language (sent after the login, before the inventory is asked for): the names of
        // her items and of the templates she asks for come in it.
        if (line.command == "lang" && !line.args.empty())
        {
            int32_t user = 0;
            {
                std::lock_guard<std::mutex> lock(sessions_m_);
                for (const auto& [id, connection] : connections_)
                    if (connection == line.connection) user = id;
                if (user != 0) languages_[user] = prototest::Unquote(line.args[0]);
            }
            if (user != 0) setCacheRecords("inventory", inventoryLines(user));
            return {};
        }
        if (line.command == "equip" && line.args.size() >= 3) return equip(line);
        if (line.command == "face" && !line.args.empty()) return face(line);
        // A private chat opened by a buddy's name.
        if (line.command == "obss" && !line.args.empty())
        {
            const std::string name = prototest::Unquote(line.args[0]);
            const bool buddy = std::any_of(world_.buddies.begin(), world_.buddies.end(),
                                           [&](int32_t id) { return world_.user(id)->name == name; });
            const bool plain = World_IsPlainWord(name);
            return {"obss name=" + (plain ? name : prototest::Quote(name)) + " rc=" + (buddy && plain ? "ok" : "not_found")};
        }
        // The look of another user, asked for when a private chat shows the buddy's avatar.
        if (line.command == "visi" && !line.args.empty())
        {
            const worldtest::User* user = world_.user(std::atoi(line.args[0].c_str()));
            return user ? std::vector<std::string>{VisualLine(*user)} : std::vector<std::string>{};
        }
        if (line.command == "itti" && !line.args.empty())
        {
            const WorldTemplate* known = world_.itemTemplate(std::atoi(line.args[0].c_str()));
            return known ? std::vector<std::string>{World_TemplateLine(*known, languageOf(userOf(line.connection)))}
                         : std::vector<std::string>{};
        }
        // A room's information, asked for when the client enters it: the room tab shows its name.
        if (line.command == "scei" && !line.args.empty())
        {
            const int32_t id = std::atoi(line.args[0].c_str());
            for (const WorldRoom& room : world_.rooms)
                if (room.room.id == id)
                {
                    const worldtest::User* owner = world_.user(room.room.owner);
                    std::string info = "scei id=" + std::to_string(id) + " oid=" + std::to_string(room.room.owner) +
                                       " name=" + prototest::Quote(room.room.name);
                    if (owner && World_IsPlainWord(owner->name)) info += " oname=" + owner->name;
                    return {info};
                }
            return {};
        }
        std::vector<std::string> replies = PresenceTestServer::defaultReplies(line);
        if (line.command == "sync")
        {
            // The user's own rooms go into the room list before the sync answer.
            const int32_t own = loggedIn_;
            std::vector<std::string> rooms;
            for (const WorldRoom& room : world_.rooms)
                if (room.room.owner == own)
                    rooms.push_back("sceu id=" + std::to_string(room.room.id) + " oid=" + std::to_string(own) +
                                    " name=" + prototest::Quote(room.room.name));
            replies.insert(replies.begin(), rooms.begin(), rooms.end());
            // The own user's record with the balance follows the synchronisation, once the client knows
            // its own id.
            // Then the look of the own avatar, which the own-avatar view shows once the login completes.
            if (const worldtest::User* user = world_.user(own))
            {
                replies.push_back(World_OwnUserLine(*user, purchases_.balance(user->id)));
                replies.push_back(VisualLine(*user));
            }
            // The buddies, friends both ways (relation 1). Their presence state is the web pages'
            // to show; the client hears of none, and so shows no one coming online. Each has no
            // picture (picture number 0), which the private chat's tab shows as none.
            for (int32_t id : world_.buddies)
                if (const worldtest::User* buddy = world_.user(id); buddy && id != own)
                {
                    const std::string shown = buddy->dname.empty() ? buddy->name : buddy->dname;
                    replies.push_back("rosu " + std::to_string(id) + " " + buddy->name + " 1 1 " + shown);
                    replies.push_back("usru id=" + std::to_string(id) + " n=" + buddy->name +
                                      " aid=0 dname=" + prototest::Quote(shown));
                }
            std::lock_guard<std::mutex> lock(sessions_m_);
            if (!welcome_.empty()) replies.push_back(welcome_);
        }
        return replies;
    }

    // A purchase the web shop asks for through the client's bridge: "shop_buy_item" with {"id", "curr"},
    // for the user of the connection, answered as the web API answers it.
    nlohmann::json defaultApiReply(const prototest::ApiCall& call) override
    {
        if (call.name != "shop_buy_item") return PresenceTestServer::defaultApiReply(call);
        const auto number = [&call](const char* key)
        {
            const auto value = call.body.is_object() ? call.body.find(key) : call.body.end();
            return call.body.is_object() && value != call.body.end() && value->is_number_integer()
                       ? std::to_string(value->get<int64_t>())
                       : std::string();
        };
        // The buyer is the user logged in on this connection, never another connection's.
        int32_t own = 0;
        {
            std::lock_guard<std::mutex> lock(sessions_m_);
            for (const auto& [user, connection] : connections_)
                if (connection == call.connection) own = user;
        }
        const std::map<std::string, int32_t> buyer{{"connection", own}};
        const std::string form = "id=" + number("id") + "&curr=" + number("curr") + "&psessionkey=connection";
        std::string line;
        const std::string reply = World_ShopBuy(world_, buyer, form, line,
                                                [this](int32_t user, int32_t currency, int32_t price)
                                                { return purchases_.spend(user, currency, price); });
        // The record names the call, not the web API's address.
        if (purchaseLog_) purchaseLog_("shop_buy_item" + line.substr(line.find(' ')));
        int32_t user = 0, bought = 0;
        if (World_SoldTo(world_, buyer, form, reply, user, bought))
        {
            std::lock_guard<std::mutex> lock(sessions_m_);
            sales_[{call.connection, call.id}] = {user, bought};
        }
        return nlohmann::json::parse(reply, nullptr, false);
    }

    // A private line to a resident is answered by him after its echo; a sold purchase brings the item
    // and the purchase's result after the answer.
    std::vector<std::string> afterApiReply(const prototest::ApiCall& call) override
    {
        std::vector<std::string> out = PresenceTestServer::afterApiReply(call);
        if (call.name == "shop_buy_item")
        {
            std::pair<int32_t, int32_t> sale{0, 0};
            {
                std::lock_guard<std::mutex> lock(sessions_m_);
                const auto it = sales_.find({call.connection, call.id});
                if (it == sales_.end()) return out;
                sale = it->second;
                sales_.erase(it);
            }
            const std::vector<std::string> lines = saleLines(sale.first, *world_.itemTemplate(sale.second));
            out.insert(out.end(), lines.begin(), lines.end());
        }
        if (call.name == "chat_presence_send" && call.body.is_object())
        {
            const nlohmann::json& body = call.body;
            const int32_t from = loggedIn_;
            const auto toid = body.find("toid");
            const auto data = body.find("data");
            const worldtest::User* sender = world_.user(from);
            if (toid == body.end() || !toid->is_number_integer() || data == body.end() || !data->is_string() ||
                !sender)
                return out;
            const int32_t to = int32_t(toid->get<int64_t>());
            std::string said;
            const std::string answer = world_.isResident(to) && to != from
                                           ? ResidentAnswer(data->get<std::string>(), *sender, said)
                                           : std::string();
            if (!answer.empty()) out.push_back(apiLine(0, "chat_presence_send", addChatLine(to, from, answer, false), ""));
        }
        return out;
    }

private:
    // "equip <transaction> <slot> <item id>": the item of her inventory worn in the slot (0: the slot
    // emptied); her visual, then the result. An unknown item or a slot that is no plain word fails.
    std::vector<std::string> equip(const prototest::ClientLine& line)
    {
        const std::string& transaction = line.args[0];
        const std::string& slot = line.args[1];
        const bool numbers = !transaction.empty() && transaction.size() <= 9 &&
                             transaction.find_first_not_of("0123456789") == std::string::npos &&
                             !line.args[2].empty() && line.args[2].size() <= 9 &&
                             line.args[2].find_first_not_of("0123456789") == std::string::npos;
        const std::string failed = "equip trid=" + (numbers ? transaction : std::string("0")) + " result=failed";
        const int32_t user = loggedIn_;
        const bool plainSlot = !slot.empty() && slot.size() <= 32 &&
                               std::all_of(slot.begin(), slot.end(),
                                           [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
        if (!numbers || !plainSlot || user == 0) return {failed};
        const int32_t id = std::atoi(line.args[2].c_str());
        worldtest::Item item;
        if (id != 0 && !HeldItem(world_, purchases_, user, id, item)) return {failed};
        {
            std::lock_guard<std::mutex> lock(sessions_m_);
            if (id == 0)
                worn_[user].erase(slot);
            else
                worn_[user][slot] = {item.asset, id};
        }
        const std::string visual = visualLine(user);
        if (visualChanged_) visualChanged_(user, visual);
        return {visual, "equip trid=" + transaction + " result=ok"};
    }

    // "face <quoted face>": her visual with that face; a face that is no plain word is not taken.
    std::vector<std::string> face(const prototest::ClientLine& line)
    {
        const int32_t user = loggedIn_;
        const std::string text = prototest::Unquote(line.args[0]);
        if (user == 0 || !World_IsPlainWord(text)) return {};
        {
            std::lock_guard<std::mutex> lock(sessions_m_);
            faces_[user] = text;
        }
        const std::string visual = visualLine(user);
        if (visualChanged_) visualChanged_(user, visual);
        return {visual};
    }

    std::string visualLine(int32_t user)
    {
        const worldtest::User* known = world_.user(user);
        if (!known) return {};
        std::lock_guard<std::mutex> lock(sessions_m_);
        std::string slots;
        for (const auto& [slot, worn] : worn_[user])
            slots += (slots.empty() ? "" : ",") + slot + "=" + worn.first + "," + slot + "Id=" +
                     std::to_string(worn.second);
        const auto own = faces_.find(user);
        return World_VisualLine(user, known->avatar, slots.empty() ? known->slots : slots,
                                own == faces_.end() ? known->face : own->second);
    }

    // The user's language as she told it ("lang"); empty: none told.
    std::string languageOf(int32_t user)
    {
        std::lock_guard<std::mutex> lock(sessions_m_);
        const auto it = languages_.find(user);
        return it == languages_.end() ? std::string() : it->second;
    }
    // The user of the connection; 0: none logged in on it.
    int32_t userOf(int connection)
    {
        std::lock_guard<std::mutex> lock(sessions_m_);
        for (const auto& [user, newest] : connections_)
            if (newest == connection) return user;
        return 0;
    }
    // The inventory of world.json, then what she bought in this run of the world, also in an earlier
    // sign-in; each item in the room where it was put, named in her language.
    std::vector<std::string> inventoryLines(int32_t user)
    {
        const std::string language = languageOf(user);
        std::vector<std::string> inventory;
        const auto list = [&](const std::vector<worldtest::Item>& items)
        {
            for (const worldtest::Item& item : items)
            {
                const WorldTemplate* t = world_.itemTemplate(item.tid);
                int32_t room = 0;
                const worldtest::Item listed = purchases_.placed(item, room);
                inventory.push_back(World_InventoryLine(listed, t ? t->nameIn(language) : std::string(), room));
            }
        };
        if (const auto items = world_.inventories.find(user); items != world_.inventories.end()) list(items->second);
        list(purchases_.held(user));
        return inventory;
    }

    const WorldDescription& world_;
    WorldPurchases& purchases_;
    std::mutex sessions_m_;
    std::map<int32_t, std::string> languages_; // user -> language code
    std::map<std::string, int32_t> sessions_;
    std::string welcome_;
    std::map<int32_t, int> connections_;                                           // user -> newest connection
    std::map<int32_t, std::map<std::string, std::pair<std::string, int32_t>>> worn_; // user -> slot -> asset, item
    std::map<int32_t, std::string> faces_;
    std::atomic<int32_t> loggedIn_{0};
    std::map<std::pair<int, uint64_t>, std::pair<int32_t, int32_t>> sales_; // api call -> buyer, template
    std::function<void(const std::string&)> purchaseLog_;
    std::function<void(int32_t, const std::string&)> visualChanged_;
};

std::string ReadFile(const std::string& path);

// A room with its resident, who answers each room line of another user once ("hello <display name>"),
// or puts the items that the line asks for.
class WorldRoomServer : public roomtest::RoomTestServer
{
public:
    using Notify = std::function<void(int32_t user, const std::string& line)>;

    // notify: a presence line to a user (the resident's notifications, the inventory's placed items).
    // lineIds: the file that keeps the last line id given, so that a world started again numbers on.
    WorldRoomServer(worldtest::World& world, const WorldDescription& description, WorldPurchases& purchases,
                    int32_t roomId, uint16_t port, int32_t resident, Notify notify, std::string lineIds)
        : RoomTestServer(std::string(ANW_GetDefaultMessageKey()), world, roomId, port), world_(world),
          description_(description), purchases_(purchases), roomId_(roomId), resident_(resident),
          notify_(std::move(notify)), lineIds_(std::move(lineIds))
    {
        // A server never gives a line's id twice: after a restart its lines go on above the last.
        const std::string last = ReadFile(lineIds_);
        char* end = nullptr;
        const long value = std::strtol(last.c_str(), &end, 10);
        if (end != last.c_str() && value > 0 && value < INT32_MAX) setNextChatId(int32_t(value) + 1);
        for (const WorldRoom& room : description.rooms)
            if (room.room.id == roomId)
            {
                songLimitStations_ = room.songLimitStations;
                putWhenSaid_ = room.putWhenSaid;
                residentSpot_ = room.residentSpot;
            }
    }
    ~WorldRoomServer() override { shutdownServer(); }

    void chatNumbered(int32_t id) override
    {
        std::lock_guard<std::mutex> lock(lineIds_m_);
        std::ofstream(lineIds_, std::ios::trunc) << id << "\n";
    }

    // A user's changed visual goes to everyone in the room when she is in it.
    void userChangedVisual(int32_t user, const std::string& line)
    {
        const std::vector<worldtest::User> here = present();
        if (std::any_of(here.begin(), here.end(), [&](const worldtest::User& u) { return u.id == user; }))
            sendToAll(line);
    }

protected:
    void afterReplies(const prototest::ClientLine& line) override
    {
        if (resident_ && line.command == "beha") return showResident(line);
        if (!resident_ || line.command != "api" || line.args.size() < 3 || line.args[1] != "chat_scene_send")
            return;
        const nlohmann::json body = nlohmann::json::parse(prototest::Unquote(line.args[2]), nullptr, false);
        const int32_t from = userOf(line.connection);
        if (!body.is_object() || from == 0 || from == resident_) return;
        const auto toid = body.find("toid");
        const auto text = body.find("data");
        if (text == body.end() || !text->is_string()) return;
        // A line to the room, or a whisper to the resident, which he answers with a whisper.
        const int64_t to = toid == body.end() ? 0 : toid->is_number_integer() ? toid->get<int64_t>() : -1;
        if (to != 0 && to != resident_) return;
        worldtest::User sender;
        if (!world_.user(from, sender)) return;
        std::string said;
        const std::string hello = ResidentAnswer(text->get<std::string>(), sender, said);
        if (hello.empty()) return;
        if (to != 0) return userWhispers(resident_, from, hello);
        const bool object = hello.front() == '{';
        const auto answer = [&](const std::string& words)
        { userSays(resident_, object ? nlohmann::json{{"t", words}}.dump() : words); };
        // A line that asks for items: the resident puts those not in the room yet, and says nothing.
        if (const auto put = putWhenSaid_.find(said); put != putWhenSaid_.end())
        {
            const std::vector<worldtest::Item> room = items();
            for (const worldtest::Item& item : put->second)
                if (std::none_of(room.begin(), room.end(), [&](const auto& i) { return i.id == item.id; }))
                    userPuts(item);
            return;
        }
        if (said == "stress")
        {
            // A hard line for the chat, then a notification whose link must not be followed.
            answer(World_StressLine());
            worldtest::User resident;
            if (notify_ && world_.user(resident_, resident))
                notify_(from, World_NotificationLine(resident_, resident.name, "file:///etc/passwd",
                                                     World_StressNotificationText()));
            return;
        }
        userSays(resident_, hello);
    }

    // An item of the user's inventory put into the room comes in as that item, at the place the line
    // gives.
    std::vector<std::string> defaultReplies(const prototest::ClientLine& line) override
    {
        if (line.command == "put" && line.args.size() >= 2)
        {
            const int32_t id = std::atoi(line.args[0].c_str());
            const std::vector<worldtest::Item> room = items();
            const bool placed =
                std::any_of(room.begin(), room.end(), [&](const auto& i) { return i.id == id; });
            worldtest::Item item;
            const int32_t owner = userOf(line.connection);
            if (HeldItem(description_, purchases_, owner, id, item) && !placed)
            {
                item.data = prototest::Unquote(line.args[1]);
                purchases_.place(owner, id, roomId_, item.data);
                userPuts(item);
                // Her inventory hears that the item lies in this room now.
                const WorldTemplate* kind = description_.itemTemplate(item.tid);
                if (notify_) notify_(owner, World_InventoryLine(item, kind ? kind->name : std::string(), roomId_));
                return {};
            }
        }
        // Her item moved in the room lies at its new place.
        if ((line.command == "itma" || line.command == "put") && line.args.size() >= 2)
            purchases_.move(userOf(line.connection), std::atoi(line.args[0].c_str()), roomId_,
                            prototest::Unquote(line.args[1]));
        // Her item picked up is in no room any more.
        if (line.command == "pick" && !line.args.empty())
            purchases_.pick(userOf(line.connection), std::atoi(line.args[0].c_str()));
        // A DJ station at its song limit: the seat's lock, then the limit report that gives it back.
        if (line.command == "locu" && !line.args.empty() && AtSongLimit(line.args[0]))
        {
            std::vector<std::string> replies = RoomTestServer::defaultReplies(line);
            const int32_t user = userOf(line.connection);
            if (replies.empty() && user != 0)
                broadcast("locd name=" + line.args[0] + " uid=" + std::to_string(user) + " rc=song_limit_reached");
            return replies;
        }
        return RoomTestServer::defaultReplies(line);
    }

private:
    // The resident's client answers the first behaviour of a newcomer's avatar with its own, standing
    // idle at his spot, in the scene that the newcomer's line names (its chunk "|0,0,<scene>"). The
    // spot is a path chunk that moves him along the floor: "2,x,y,z,pitch,roll,heading,seconds".
    void showResident(const prototest::ClientLine& line)
    {
        const int32_t from = userOf(line.connection);
        if (from == 0 || from == resident_ || !greeted_.insert(line.connection).second) return;
        const size_t scene = line.message.find("|0,0,");
        if (scene == std::string::npos) return;
        const size_t end = line.message.find('|', scene + 5);
        const std::array<float, 3>& spot = residentSpot_;
        char place[128];
        std::snprintf(place, sizeof place, "|6,0,2,%g,%g,%g,0,0,0,0.3", double(spot[0]), double(spot[1]),
                      double(spot[2]));
        userBehaves(resident_,
                    line.message.substr(scene, end == std::string::npos ? std::string::npos : end - scene) +
                        "|1,0,UserIdle" + place);
    }

    worldtest::World& world_;
    const WorldDescription& description_;
    WorldPurchases& purchases_;
    const int32_t roomId_;
    const int32_t resident_;
    const Notify notify_;
    std::set<int> greeted_;
    std::set<int32_t> songLimitStations_;
    std::map<std::string, std::vector<worldtest::Item>> putWhenSaid_;
    std::array<float, 3> residentSpot_{};
    const std::string lineIds_;
    std::mutex lineIds_m_;

    // Whether the lock name "i.<item>.<seat>" is a seat of a station at its song limit.
    bool AtSongLimit(const std::string& name) const
    {
        if (name.rfind("i.", 0) != 0) return false;
        const size_t dot = name.find('.', 2);
        if (dot == std::string::npos || dot == 2) return false;
        const std::string id = name.substr(2, dot - 2);
        if (id.size() > 9 || id.find_first_not_of("0123456789") != std::string::npos) return false;
        return songLimitStations_.count(std::stoi(id)) != 0;
    }
};

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Logs the HTTP requests that came since the last call.
void LogRequests(nettest::LoopbackHttpServer& server, const char* service, size_t& seen, WorldLog& log)
{
    const std::vector<nettest::HttpRequestRecord> requests = server.requests();
    for (; seen < requests.size(); ++seen)
        log.write(service, 0, '<', requests[seen].method + " " + requests[seen].target);
}

// Logs the refused client lines (bad tag, falling sequence number) that came since the last call.
void LogRefusals(prototest::ProtocolTestServer& server, const std::string& service, size_t& seen,
                 WorldLog& log)
{
    const std::vector<std::string> errors = server.errors();
    for (; seen < errors.size(); ++seen) log.write(service, 0, '!', "refused: " + errors[seen]);
}

// The first value of the DES node named name in the text; empty when there is none.
std::string DesValue(const std::string& text, const std::string& name)
{
    const size_t node = text.find("n = \"" + name + "\"");
    const size_t value = node == std::string::npos ? node : text.find("d0 = \"", node);
    if (value == std::string::npos) return {};
    const size_t end = text.find('"', value + 6);
    return end == std::string::npos ? std::string() : text.substr(value + 6, end - value - 6);
}

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int Usage()
{
    std::fprintf(
        stderr, "usage: world [--world <folder>] [--ports <web>,<presence>,<room>,<assets>] [--ready <file>] "
                "[--log <file>]\n             [--latest <a.b.c.d>] [--minimum <a.b.c.d>] [--bundle <folder>] "
                "[--then-latest <a.b.c.d>] [--path path_<kind>=<folder>] [--bad-signature]\n"
                "             [--silent-presence] [--rooms-refusing]\n       world "
                "--pack <folder> --ready <file> [--content <folder>] "
                "[--generated <folder>]\n");
    return 2;
}

int Pack(const std::string& folder, const std::string& ready, const std::string& content,
         const std::string& generated)
{
    WorldAddresses addresses;
    if (!World_ReadReady(ReadFile(ready), addresses))
    {
        std::fprintf(stderr, "world: %s lists no world\n", ready.c_str());
        return 1;
    }
    std::string error;
    if (!World_WritePack(addresses, content, generated, folder, error))
    {
        std::fprintf(stderr, "world: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    std::string worldFolder = TARVO_SOURCE_DIR "/content/world", ready = "world.ready", log = "world.log";
    std::string pack, content = TARVO_SOURCE_DIR "/content",
                      generated = TARVO_BINARY_DIR "/content-generated";
    uint16_t ports[4] = {0, 0, 0, 0};
    WorldUpdate update;
    bool silentPresence = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--bad-signature")
        {
            update.badSignature = true;
            continue;
        }
        if (arg == "--silent-presence")
        {
            silentPresence = true;
            continue;
        }
        if (arg == "--rooms-refusing")
        {
            g_RoomsRefusing.store(1);
            continue;
        }
        if (i + 1 >= argc) return Usage();
        const std::string value = argv[++i];
        if (arg == "--world")
            worldFolder = value;
        else if (arg == "--ready")
            ready = value;
        else if (arg == "--log")
            log = value;
        else if (arg == "--pack")
            pack = value;
        else if (arg == "--content")
            content = value;
        else if (arg == "--generated")
            generated = value;
        else if (arg == "--latest")
            update.latest = value;
        else if (arg == "--minimum")
            update.minimum = value;
        else if (arg == "--then-latest")
            update.thenLatest = value;
        else if (arg == "--bundle")
            update.bundle = value;
        else if (arg == "--path")
        {
            // "path_<kind>=<folder>"
            const size_t equals = value.find('=');
            if (value.rfind("path_", 0) != 0 || equals == std::string::npos) return Usage();
            update.paths.emplace_back(value.substr(0, equals), value.substr(equals + 1));
        }
        else if (arg == "--ports")
        {
            unsigned p[4];
            if (std::sscanf(value.c_str(), "%u,%u,%u,%u", &p[0], &p[1], &p[2], &p[3]) != 4) return Usage();
            for (int k = 0; k < 4; ++k)
            {
                if (p[k] > 65535) return Usage();
                ports[k] = uint16_t(p[k]);
            }
        }
        else
            return Usage();
    }
    if (!pack.empty()) return Pack(pack, ready, content, generated);

    WorldDescription description;
    std::string error;
    if (!World_ReadDescription(ReadFile(worldFolder + "/world.json"), description, error))
    {
        std::fprintf(stderr, "world: %s/world.json: %s\n", worldFolder.c_str(), error.c_str());
        return 1;
    }
    if (description.rooms.empty())
    {
        std::fprintf(stderr, "world: %s/world.json has no room\n", worldFolder.c_str());
        return 1;
    }
    // Opened once the ports are this world's: a world that finds them taken leaves the log and the
    // ready file of the one that runs there alone.
    WorldLog worldLog;
    // SIGTERM and SIGINT, on whichever thread they land, only wake the main loop.
    if (::pipe2(g_StopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        std::fprintf(stderr, "world: cannot make the stop pipe\n");
        return 1;
    }
    struct sigaction stop
    {
    };
    stop.sa_handler = OnStopSignal;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGINT, &stop, nullptr);
    struct sigaction roomsSignal
    {
    };
    roomsSignal.sa_handler = OnRoomsSignal;
    sigemptyset(&roomsSignal.sa_mask);
    sigaction(SIGUSR1, &roomsSignal, nullptr);
    sigaction(SIGUSR2, &roomsSignal, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    worldtest::World world;
    for (const worldtest::User& user : description.users) world.addUser(user);
    for (const WorldRoom& room : description.rooms) world.addRoom(room.room);

    const auto taken = [](const char* service, uint16_t port)
    {
        std::fprintf(stderr, "world: cannot listen on 127.0.0.1:%u for the %s service (is the port taken?)\n",
                     unsigned(port), service);
        return 1;
    };
    nettest::LoopbackHttpServer web(AF_INET, ports[0]);
    if (!web.ok()) return taken("web", ports[0]);
    WorldPurchases purchases(description);
    WorldPresence presence(description, purchases, ports[1]);
    if (!presence.ok()) return taken("presence", ports[1]);
    // A presence server that takes the connection and never greets.
    if (silentPresence)
    {
        prototest::ProtocolTestServer::Greeting none;
        none.send = false;
        presence.setGreeting(none);
    }
    std::vector<std::unique_ptr<WorldRoomServer>> rooms;
    for (size_t i = 0; i < description.rooms.size(); ++i)
    {
        const int32_t id = description.rooms[i].room.id;
        const uint16_t port = i == 0 ? ports[2] : 0;
        rooms.push_back(std::make_unique<WorldRoomServer>(
            world, description, purchases, id, port, description.rooms[i].resident,
            [&presence](int32_t user, const std::string& line) { presence.pushToUser(user, line); },
            (std::filesystem::path(log).parent_path() / ("room" + std::to_string(id) + ".lineid")).string()));
        if (!rooms.back()->ok()) return taken("room", port);
        world.setRoomServer(id, rooms.back()->address());
    }
    presence.setPurchaseLog([&worldLog](const std::string& line) { worldLog.write("presence", 0, '!', line); });
    presence.setVisualChanged(
        [&rooms](int32_t user, const std::string& line)
        {
            for (const auto& room : rooms) room->userChangedVisual(user, line);
        });
    nettest::LoopbackHttpServer assets(AF_INET, ports[3]);
    if (!assets.ok()) return taken("assets", ports[3]);
    // A ready file of an earlier run must not announce this one before it listens.
    std::remove(ready.c_str());
    if (!worldLog.open(log))
    {
        std::fprintf(stderr, "world: cannot write %s\n", log.c_str());
        return 1;
    }

    presence.setClock(NowMs());
    for (auto& room : rooms) room->setClock(NowMs());
    presence.setTrace([&](int c, char d, std::string_view line) { worldLog.write("presence", c, d, line); });
    presence.serveRooms(&world);
    for (size_t i = 0; i < rooms.size(); ++i)
    {
        const std::string service = "room" + std::to_string(description.rooms[i].room.id);
        rooms[i]->setTrace([&worldLog, service](int c, char d, std::string_view line)
                           { worldLog.write(service, c, d, line); });
        if (const worldtest::User* resident = description.user(description.rooms[i].resident))
            rooms[i]->userEnters(*resident);
    }
    prototest::ServePresenceRouting(web, presence.address());
    nettest::HttpReply config;
    config.headers.emplace_back("Content-Type", "application/json");
    config.body =
        nlohmann::json{{"error", false},
                       {"msg", {{"type", "asset"}, {"version", "1"}, {"assets", nlohmann::json::array()}}}}
            .dump();
    web.route("/api3/config_cache2", config);
    // The web site's pages, from the world's page templates and texts: the sign-in form (also after
    // signing out) and the problem pages, each in the language its address names.
    WorldPages pages;
    if (!World_ReadPages(worldFolder + "/web", pages, error))
    {
        std::fprintf(stderr, "world: %s\n", error.c_str());
        return 1;
    }
    nettest::HttpReply html;
    html.headers.emplace_back("Content-Type", "text/html; charset=utf-8");
    html.headers.emplace_back("Cache-Control", "no-store");
    // The client opens them below its language's folder of the site ("/de/login?lang=de").
    const auto sitePage =
        [&web, &pages](const std::string& path,
                       const std::function<nettest::HttpReply(const nettest::HttpRequestRecord&)>& handler)
    {
        web.handle(path, handler);
        web.handle("/www" + path, handler);
        for (const auto& [language, texts] : pages.texts) web.handle("/" + language + path, handler);
    };
    sitePage("/logout",
             [&pages, html](const nettest::HttpRequestRecord& request)
             {
                 nettest::HttpReply reply = html;
                 reply.body = World_SignInPage(pages, request.target, "");
                 return reply;
             });
    sitePage("/login",
             [&description, &worldLog, &pages, html](const nettest::HttpRequestRecord& request)
             {
                 nettest::HttpReply reply = html;
                 reply.body = World_SignInPage(pages, request.target, "");
                 if (request.method != "POST") return reply;
                 int32_t user = 0;
                 bool signedIn = false;
                 reply.body = World_SignIn(description, pages, request.target, request.body, user, signedIn);
                 const worldtest::User* known = description.user(user);
                 worldLog.write("web", 0, '!',
                                std::string("sign-in of ") + (known ? known->name : "an unknown user") +
                                    (signedIn ? " accepted" : " refused"));
                 return reply;
             });
    // The shop's purchases, by the buyer's token or presence session.
    web.handle("/api3/shop_buy_item",
               [&description, &worldLog, &presence, &purchases](const nettest::HttpRequestRecord& request)
               {
                   nettest::HttpReply reply;
                   reply.headers.emplace_back("Content-Type", "application/json");
                   std::string line;
                   const std::map<std::string, int32_t> sessions = presence.sessions();
                   reply.body = World_ShopBuy(description, sessions, request.body, line,
                                              [&purchases](int32_t user, int32_t currency, int32_t price)
                                              { return purchases.spend(user, currency, price); });
                   worldLog.write("web", 0, '!', line);
                   int32_t buyer = 0, bought = 0;
                   if (World_SoldTo(description, sessions, request.body, reply.body, buyer, bought))
                       presence.sold(buyer, *description.itemTemplate(bought));
                   return reply;
               });
    // The reports the client sends as it goes: taken, with nothing to say back.
    nettest::HttpReply noted;
    noted.headers.emplace_back("Content-Type", "application/json");
    noted.body = nlohmann::json{{"error", false}, {"msg", nlohmann::json::object()}}.dump();
    for (const char* report : {"/api3/xp_progress", "/api3/analytics"}) web.route(report, noted);
    // The client's crash reports: accepted, and logged by their size alone.
    web.handle("/api3/crash_info",
               [&worldLog](const nettest::HttpRequestRecord& request)
               {
                   nettest::HttpReply reply;
                   reply.headers.emplace_back("Content-Type", "application/json");
                   reply.body = nlohmann::json{{"error", false}}.dump();
                   worldLog.write("web", 0, '!',
                                  "crash report of " + std::to_string(request.body.size()) + " bytes");
                   return reply;
               });
    // The tutorial steps the user earned.
    web.handle("/api3/tutorial",
               [&description, &worldLog](const nettest::HttpRequestRecord& request)
               {
                   nettest::HttpReply reply;
                   reply.headers.emplace_back("Content-Type", "application/json");
                   std::string line;
                   reply.body = World_TutorialStep(description, request.body, line);
                   worldLog.write("web", 0, '!', line);
                   return reply;
               });
    // The pictures the client uploads, below "/upload/<category>".
    for (const char* category : {"misc", "user", "scene", "avatar"})
        web.handle(std::string("/upload/") + category,
                   [&worldLog](const nettest::HttpRequestRecord& request)
                   {
                       nettest::HttpReply reply;
                       if (request.method != "POST")
                       {
                           reply.status = 405;
                           reply.reason = "Method Not Allowed";
                           return reply;
                       }
                       std::string line;
                       if (!World_UploadLine(request.target, request.body, request.header("Content-Type"), line))
                       {
                           reply.status = 400;
                           reply.reason = "Bad Request";
                       }
                       worldLog.write("web", 0, '!', line);
                       return reply;
                   });
    sitePage("/client/problem/disconnect",
             [&pages, html](const nettest::HttpRequestRecord& request)
             {
                 nettest::HttpReply reply = html;
                 reply.body = World_DisconnectPage(pages, request.target);
                 return reply;
             });
    sitePage("/client/problem/banned",
             [&pages, html](const nettest::HttpRequestRecord& request)
             {
                 nettest::HttpReply reply = html;
                 reply.body = World_ProblemPage(pages, request.target, "banned");
                 return reply;
             });
    // Every other page of the site, from the world's page templates; the signed-in user is the one
    // the address's login proof names.
    const std::string salt = DesValue(ReadFile(content + "/dab-tarvo.des"), "autologinsalt");
    web.handleOthers(
        [&description, &pages, &presence, &salt, &worldLog, html](const nettest::HttpRequestRecord& request)
        {
            WorldPageContext context;
            context.user = World_PageUser(description, presence.sessions(), salt, request.target);
            context.online = [&presence](int32_t user) { return presence.isOnline(user); };
            const WorldPage page = World_Page(description, pages, request.target, context);
            for (const std::string& key : page.lacking)
                worldLog.write("web", 0, '!',
                               "the page texts of \"" + World_PageLanguage(pages, request.target) +
                                   "\" lack \"" + key + "\"");
            nettest::HttpReply reply = html;
            reply.status = page.status;
            reply.reason = page.status == 404 ? "Not Found" : "OK";
            reply.body = page.body;
            return reply;
        });
    // The asset host serves the depots, animations and files built from the world's assets.
    WorldAssetFiles assetFiles;
    if (!World_BuildAssets(worldFolder + "/assets", kWorldSkinColour, assetFiles, error, kWorldHatColour,
                           kWorldHairColours))
    {
        std::fprintf(stderr, "world: %s\n", error.c_str());
        return 1;
    }
    for (const auto& [path, bytes] : assetFiles)
    {
        assets.serveFile(path, bytes);
        // A face's pictures are asked below the client's own cache folder: "<cache>/face/<name>/<file>".
        if (path.rfind("/face/", 0) == 0 && std::count(path.begin(), path.end(), '/') == 3)
            assets.serveFileEndingWith(path, bytes);
    }

    // The signed version file: the client's own version unless told otherwise, with the bundle.
    std::string bundle;
    if (!update.bundle.empty())
    {
        if (!World_PackBundle(update.bundle, bundle, error))
        {
            std::fprintf(stderr, "world: %s\n", error.c_str());
            return 1;
        }
        assets.serveFile(std::string("/") + kWorldBundleAddress, bundle);
    }
    const auto serveVersion = [&](const std::string& latest)
    {
        const std::string file = World_VersionFile(update, latest, bundle);
        assets.serveFile("/files/version.des", file);
        assets.serveFile("/files/version.des.sig", World_SignatureFile(file, update.badSignature));
    };
    serveVersion(update.latest.empty() ? std::string(TARVO_PROJECT_VERSION) : update.latest);
    bool announcedThen = update.thenLatest.empty() || bundle.empty();

    // The inventory items' small pictures, as the items strip and the drag label ask for them, and
    // those of the shop's templates for the items bought.
    // The large previews (120 x 120) of the same, as the item information asks for them.
    const auto servePreviews = [&assets](const std::string& asset)
    {
        assets.serveFile("/visual/" + asset + "_48.png", World_ThingPng(48, kWorldItemPictureColour, asset));
        assets.serveFile("/visual/" + asset + "_120.png", World_ThingPng(120, kWorldItemPictureColour, asset));
    };
    for (const auto& [user, items] : description.inventories)
        for (const worldtest::Item& item : items) servePreviews(item.asset);
    for (const WorldTemplate& t : description.templates) servePreviews(t.asset);
    for (const WorldRoom& room : description.rooms)
        for (const worldtest::Item& item : room.room.items) servePreviews(item.asset);

    // The welcome notice: a generic server notice with an own-site page and its picture.
    assets.serveFile("/welcome.png", World_ThingPng(48, kWorldWelcomeColour, "welcome"));
    presence.setWelcome("noti hide=normal id=1 text=\"Welcome to the Meadow\" url=http://127.0.0.1:" +
                        std::to_string(web.port()) + "/welcome icon=http://127.0.0.1:" +
                        std::to_string(assets.port()) + "/welcome.png");

    // The room servers refuse their clients or take them (SIGUSR1, SIGUSR2); --rooms-refusing
    // starts them refusing before the world says it is ready.
    int roomsRefusing = 0;
    const auto followRoomsSignal = [&]()
    {
        const int refusing = g_RoomsRefusing.load();
        if (refusing == roomsRefusing) return;
        roomsRefusing = refusing;
        for (size_t i = 0; i < rooms.size(); ++i)
        {
            rooms[i]->setRefusing(refusing != 0);
            worldLog.write("room" + std::to_string(description.rooms[i].room.id), 0, '!',
                           refusing ? "refusing connections" : "taking connections");
        }
    };
    followRoomsSignal();

    WorldAddresses addresses{"127.0.0.1:" + std::to_string(web.port()), presence.address(),
                             rooms.front()->address(), "127.0.0.1:" + std::to_string(assets.port())};
    {
        const std::string temporary = ready + ".tmp";
        std::ofstream out(temporary, std::ios::trunc);
        out << World_ReadyText(addresses);
        out.close();
        if (!out || std::rename(temporary.c_str(), ready.c_str()) != 0)
        {
            std::fprintf(stderr, "world: cannot write %s\n", ready.c_str());
            return 1;
        }
    }
    std::printf("world: serving web %s, presence %s, room %s, assets %s\n", addresses.web.c_str(),
                addresses.presence.c_str(), addresses.room.c_str(), addresses.assets.c_str());
    std::fflush(stdout);

    size_t webSeen = 0, assetsSeen = 0, presenceSeen = 0;
    std::vector<size_t> roomSeen(rooms.size(), 0);
    for (;;)
    {
        followRoomsSignal();
        // The servers' clocks follow the wall clock.
        presence.setClock(NowMs());
        for (auto& room : rooms) room->setClock(NowMs());
        pollfd wake{g_StopPipe[0], POLLIN, 0};
        const bool stopped = ::poll(&wake, 1, 100) > 0;
        LogRequests(web, "web", webSeen, worldLog);
        const size_t assetsBefore = assetsSeen;
        LogRequests(assets, "assets", assetsSeen, worldLog);
        // Once the bundle was served the next version is announced.
        if (!announcedThen)
        {
            const std::vector<nettest::HttpRequestRecord> requests = assets.requests();
            for (size_t k = assetsBefore; k < requests.size() && !announcedThen; ++k)
                if (requests[k].target.rfind(std::string("/") + kWorldBundleAddress, 0) == 0)
                {
                    serveVersion(update.thenLatest);
                    announcedThen = true;
                }
        }
        LogRefusals(presence, "presence", presenceSeen, worldLog);
        for (size_t i = 0; i < rooms.size(); ++i)
            LogRefusals(*rooms[i], "room" + std::to_string(description.rooms[i].room.id), roomSeen[i],
                        worldLog);
        if (stopped) break;
    }
    std::printf("world: stopped\n");
    return 0;
}
