#include "support/presence_test_server.h"

namespace prototest
{

PresenceTestServer::PresenceTestServer(std::string key, int family, uint16_t port)
    : ProtocolTestServer(std::move(key), family, port)
{
}

PresenceTestServer::~PresenceTestServer()
{
    shutdownServer();
}

void PresenceTestServer::setLogin(Login login)
{
    std::lock_guard<std::mutex> lock(lock_);
    login_ = std::move(login);
}

void PresenceTestServer::serveRooms(worldtest::World* world)
{
    std::lock_guard<std::mutex> lock(lock_);
    world_ = world;
}

void PresenceTestServer::setCacheRecords(const std::string& kind, std::vector<std::string> records)
{
    std::lock_guard<std::mutex> lock(lock_);
    cacheRecords_[kind] = std::move(records);
}

void PresenceTestServer::setChatUser(int64_t id, const std::string& name, const std::string& dname, const std::string& img)
{
    std::lock_guard<std::mutex> lock(lock_);
    chatUsers_[id] = {name, dname, img};
}

nlohmann::json PresenceTestServer::addChatLine(int64_t from, int64_t to, const std::string& data, bool push, uint64_t time)
{
    nlohmann::json line;
    {
        std::lock_guard<std::mutex> lock(lock_);
        line = storeChatLine(from, to, data, time);
    }
    if (push) pushApi(0, "chat_presence_send", line, "");
    return line;
}

std::vector<nlohmann::json> PresenceTestServer::chatLines()
{
    std::lock_guard<std::mutex> lock(lock_);
    return chatLines_;
}

uint64_t PresenceTestServer::chatReadTime(int64_t partner)
{
    std::lock_guard<std::mutex> lock(lock_);
    return chatReadTimes_.count(partner) ? chatReadTimes_[partner] : 0;
}

int64_t PresenceTestServer::chatHiddenBelow(int64_t partner)
{
    std::lock_guard<std::mutex> lock(lock_);
    return chatHidden_.count(partner) ? chatHidden_[partner] : 0;
}

int PresenceTestServer::chatClearPushCount()
{
    std::lock_guard<std::mutex> lock(lock_);
    return chatClearPushes_;
}

std::string PresenceTestServer::LoginReply(const Login& login)
{
    std::string line = "auths";
    auto add = [&](const char* name, const std::string& value)
    {
        if (value.empty()) return;
        line += std::string(" ") + name + "=" + (value.find(' ') == std::string::npos ? value : Quote(value));
    };
    add("rc", login.rc);
    add("id", login.id);
    add("name", login.name);
    add("dname", login.dname);
    add("img", login.img);
    add("key", login.key);
    return line;
}

std::vector<std::string> PresenceTestServer::defaultReplies(const ClientLine& line)
{
    const std::string& c = line.command;
    if (c == "time")
        return {"time " + (line.args.empty() ? std::string("0") : line.args[0]) + " " + std::to_string(clock())};
    std::lock_guard<std::mutex> lock(lock_);
    if (c == "authsa" || c == "auth") return {LoginReply(login_)};
    if (c == "sync") return {"sync " + (line.args.empty() ? std::string("1") : line.args[0])};
    if (c == "cache" && !line.args.empty())
    {
        const std::string& kind = line.args[0];
        const std::vector<std::string>& records = cacheRecords_[kind];
        std::vector<std::string> out{"cacheb " + kind + " " + std::to_string(records.size())};
        out.insert(out.end(), records.begin(), records.end());
        out.push_back("cachee " + kind + " " + std::to_string(records.size()));
        return out;
    }
    if (c == "stat")
        return {"stat id=" + login_.id + " stat=" + (line.args.empty() ? std::string("1") : line.args[0]) +
                " name=" + login_.name};
    return {};
}

nlohmann::json PresenceTestServer::defaultApiReply(const ApiCall& call)
{
    if (call.name == "scene_get_token") return sceneTokenReply(call);
    const nlohmann::json& body = call.body.is_object() ? call.body : nlohmann::json::object();
    auto number = [&body](const char* name, int64_t fallback)
    { return body.contains(name) && body[name].is_number_integer() ? body[name].get<int64_t>() : fallback; };
    nlohmann::json reply;
    {
        std::lock_guard<std::mutex> lock(lock_);
        const int64_t own = std::strtoll(login_.id.c_str(), nullptr, 10);
        if (call.name == "chat_presence_send")
        {
            const nlohmann::json line = storeChatLine(
                own, number("toid", 0), body.value("data", std::string()), uint64_t(number("time", 0)));
            reply = {{"error", false}, {"msg", {{"id", line["id"]}}}};
            chatEchoes_[{call.connection, call.id}] = line;
        }
        else if (call.name == "chat_presence_get_history")
        {
            const int64_t minTime = number("min_time", 0);
            const size_t perThread = size_t(std::max<int64_t>(number("max_entries_per_thread", 1000000), 0));
            std::map<int64_t, std::vector<nlohmann::json>> threads;
            for (const nlohmann::json& line : chatLines_)
            {
                const int64_t partner = partnerOf(line, own);
                if (partner == 0 || line["id"].get<int64_t>() <= hiddenBelow(partner) ||
                    line["time"].get<int64_t>() <= minTime)
                    continue;
                threads[partner].push_back(line);
            }
            nlohmann::json entries = nlohmann::json::array();
            for (auto& [partner, lines] : threads)
                for (size_t i = lines.size() > perThread ? lines.size() - perThread : 0; i < lines.size(); ++i)
                {
                    nlohmann::json entry = lines[i];
                    entry["read"] = entry["time"].get<uint64_t>() <= chatReadTimes_[partner];
                    entries.push_back(entry);
                }
            nlohmann::json readTimes = nlohmann::json::array();
            for (const auto& [partner, time] : chatReadTimes_) readTimes.push_back({{"user", partner}, {"time", time}});
            reply = {{"error", false},
                     {"msg", {{"entries", entries}, {"read_times", readTimes}, {"check_time", clockSeconds()}}}};
        }
        else if (call.name == "chat_presence_get_thread")
        {
            const int64_t partner = number("to_id", 0);
            const int64_t before = number("message_id", INT64_MAX);
            const size_t count = size_t(std::max<int64_t>(number("num_of_messages_before", 500), 0));
            std::vector<nlohmann::json> lines;
            for (const nlohmann::json& line : chatLines_)
                if (partnerOf(line, own) == partner && partner != 0 && line["id"].get<int64_t>() <= before)
                    lines.push_back(line);
            if (lines.size() > count) lines.erase(lines.begin(), lines.end() - long(count));
            reply = {{"error", false}, {"msg", {{"to_id", partner}, {"entries", lines}}}};
        }
        else if (call.name == "chat_mark_read")
        {
            const int64_t partner = number("toid", 0);
            uint64_t newest = 0;
            for (const nlohmann::json& line : chatLines_)
                if (partnerOf(line, own) == partner) newest = std::max(newest, line["time"].get<uint64_t>());
            chatReadTimes_[partner] = std::max(chatReadTimes_[partner], newest);
            reply = {{"from_id", own}, {"to_id", partner}, {"read_time", chatReadTimes_[partner]}};
        }
        else if (call.name == "chat_hide")
        {
            const int64_t partner = number("toid", 0);
            int64_t lowest = number("min_id", -1);
            if (lowest < 0)
                for (const nlohmann::json& line : chatLines_)
                    if (partnerOf(line, own) == partner) lowest = std::max(lowest, line["id"].get<int64_t>());
            chatHidden_[partner] = lowest;
            reply = {{"error", false}};
        }
        else if (call.name == "chat_clearpush")
        {
            ++chatClearPushes_;
            reply = {{"error", false}};
        }
        else
            return nullptr;
    }
    return reply;
}

std::vector<std::string> PresenceTestServer::afterApiReply(const ApiCall& call)
{
    if (call.name != "chat_presence_send") return {};
    std::lock_guard<std::mutex> lock(lock_);
    auto it = chatEchoes_.find({call.connection, call.id});
    if (it == chatEchoes_.end()) return {};
    std::vector<std::string> out{apiLine(0, "chat_presence_send", it->second, "")};
    chatEchoes_.erase(it);
    return out;
}

nlohmann::json PresenceTestServer::sceneTokenReply(const ApiCall& call)
{
    worldtest::World* world;
    int32_t user;
    {
        std::lock_guard<std::mutex> lock(lock_);
        world = world_;
        user = std::atoi(login_.id.c_str());
    }
    if (!world || !call.body.is_object()) return nullptr;
    const auto number = [&](const char* name)
    { return call.body.contains(name) && call.body[name].is_number_integer() ? call.body[name].get<int64_t>() : 0; };
    worldtest::Room room;
    if (!world->room(int32_t(number("sceneid")), room))
        return {{"error", true}, {"msg", {{"reason", "join_fail_not_found"}}}};
    nlohmann::json msg = {{"scene_id", room.id},       {"scene_name", room.name},
                          {"server_ip", room.server},  {"access_qx", room.accessQx},
                          {"access_qz", room.accessQz}, {"warn_access", room.warnAccess}};
    const std::string password =
        call.body.contains("password") && call.body["password"].is_string() ? call.body["password"].get<std::string>() : "";
    std::string reason = room.refusal;
    if (reason.empty() && !room.password.empty() && password != room.password)
        reason = password.empty() ? "join_fail_access_password" : "join_fail_unauthorized";
    const bool fee = room.accessQx > 0 || room.accessQz > 0;
    if (reason.empty() && fee && !(room.accessQx > 0 && number("offerqx") == room.accessQx) &&
        !(room.accessQz > 0 && number("offerqz") == room.accessQz))
        reason = "join_fail_access_payment_wrong";
    if (!reason.empty())
    {
        msg["reason"] = reason;
        return {{"error", true}, {"msg", msg}};
    }
    msg["token"] = world->issueToken(room.id, user);
    return {{"error", false}, {"msg", msg}};
}

nlohmann::json PresenceTestServer::storeChatLine(int64_t from, int64_t to, const std::string& data, uint64_t time)
{
    auto user = [this](int64_t id)
    {
        if (std::to_string(id) == login_.id) return ChatUser{login_.name, login_.dname, login_.img};
        auto it = chatUsers_.find(id);
        return it != chatUsers_.end() ? it->second : ChatUser{"user" + std::to_string(id), "", ""};
    };
    const ChatUser sender = user(from), receiver = user(to);
    nlohmann::json line = {{"id", ++chatLastId_},
                           {"scene_id", 0},
                           {"from_id", from},
                           {"from_name", sender.name},
                           {"from_dname", sender.dname},
                           {"from_image_url", sender.img},
                           {"to_id", to},
                           {"to_name", receiver.name},
                           {"to_dname", receiver.dname},
                           {"to_image_url", receiver.img},
                           {"time", time ? time : clockSeconds()},
                           {"data", data}};
    chatLines_.push_back(line);
    return line;
}

int64_t PresenceTestServer::partnerOf(const nlohmann::json& line, int64_t own)
{
    const int64_t from = line["from_id"].get<int64_t>(), to = line["to_id"].get<int64_t>();
    return from == own ? to : to == own ? from : 0;
}

int64_t PresenceTestServer::hiddenBelow(int64_t partner) const
{
    auto it = chatHidden_.find(partner);
    return it == chatHidden_.end() ? 0 : it->second;
}

void ServePresenceRouting(nettest::LoopbackHttpServer& http, const std::string& address)
{
    nettest::HttpReply reply;
    reply.headers.emplace_back("Content-Type", "application/json");
    reply.body = nlohmann::json{{"error", false}, {"msg", {{"presense_connection", address}}}}.dump();
    http.route("/api2j/do/get_routing", std::move(reply));
}

void ServePresenceRouting(nettest::LoopbackHttpServer& http, uint16_t port)
{
    ServePresenceRouting(http, "127.0.0.1:" + std::to_string(port));
}

} // namespace prototest
