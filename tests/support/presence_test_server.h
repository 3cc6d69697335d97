// A presence server on loopback for the tests and the local world. Its default script completes a
// login: "time" is echoed with the server clock, "authsa" gets an "auths" for the login set here,
// "sync" is answered, each "cache" gets "cacheb", the records the test gives for that kind and
// "cachee", "stat" gets the own user's state; with a world, "scene_get_token" is answered from its
// rooms for the login's user (refusal reason, password, entry prices, access warning, the room
// server's address and a token the room admits). Scripts of the base replace any of these; the test
// sends notifications, buddy updates and any other line when it likes. Also the web API's answer
// with the server's address. Free of the test framework.
#pragma once

#include "support/protocol_test_server.h"
#include "support/test_world.h"

#include <map>
#include <string>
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

    explicit PresenceTestServer(std::string key, int family = AF_INET) : ProtocolTestServer(std::move(key), family) {}
    ~PresenceTestServer() override { shutdownServer(); }

    void setLogin(Login login)
    {
        std::lock_guard<std::mutex> lock(lock_);
        login_ = std::move(login);
    }
    // The world whose rooms "scene_get_token" hands out (null: not answered).
    void serveRooms(worldtest::World* world)
    {
        std::lock_guard<std::mutex> lock(lock_);
        world_ = world;
    }
    // Lines sent between "cacheb" and "cachee" for a kind ("inventory", "pokes", "assets").
    void setCacheRecords(const std::string& kind, std::vector<std::string> records)
    {
        std::lock_guard<std::mutex> lock(lock_);
        cacheRecords_[kind] = std::move(records);
    }

    static std::string LoginReply(const Login& login)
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

protected:
    std::vector<std::string> defaultReplies(const ClientLine& line) override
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

    nlohmann::json defaultApiReply(const ApiCall& call) override
    {
        if (call.name == "scene_get_token") return sceneTokenReply(call);
        return nullptr;
    }

private:
    // "scene_get_token" from the world's rooms; nothing without a world.
    nlohmann::json sceneTokenReply(const ApiCall& call)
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

    std::mutex lock_;
    Login login_;
    worldtest::World* world_ = nullptr;
    std::map<std::string, std::vector<std::string>> cacheRecords_;
};

// The web API's routing answer on an HTTP test server: the presence server's address.
inline void ServePresenceRouting(nettest::LoopbackHttpServer& http, const std::string& address)
{
    nettest::HttpReply reply;
    reply.headers.emplace_back("Content-Type", "application/json");
    reply.body = nlohmann::json{{"error", false}, {"msg", {{"presense_connection", address}}}}.dump();
    http.route("/api2j/do/get_routing", std::move(reply));
}

inline void ServePresenceRouting(nettest::LoopbackHttpServer& http, uint16_t port)
{
    ServePresenceRouting(http, "127.0.0.1:" + std::to_string(port));
}

} // namespace prototest
