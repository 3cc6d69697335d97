// The base of the protocol test servers (presence, room, the local world): accepts clients on
// loopback, frames lines at "\n", greets, signs its lines with the message key and checks the tag
// and the rising sequence number of every client line (a bad one is recorded as an error), parses
// "api" lines and answers them as quoted JSON, and keeps scripts of reply lines per message code
// and per api name. It sends lines at any time (also raw bytes, lines with a bad tag and "ZIP "
// containers), withholds replies, stops reading and closes a connection. Every wait is bounded;
// the destructor stops everything. Free of the test framework and of the client's code: the tag is
// OpenSSL's HMAC-MD5, JSON is nlohmann-json. The bodies are in protocol_test_server.cpp.
#pragma once

#include "support/net_test_servers.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <zlib.h>

#include <cctype>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace prototest
{

// The first 8 lower-case hex digits of HMAC-MD5 of body under key.
std::string Tag(std::string_view key, std::string_view body);

// Words of a message: blank-separated; a double-quoted span is one word (quotes kept), a
// backslash keeps the next character inside it.
std::vector<std::string> Words(std::string_view text);

// A word without its surrounding quotes and with its backslash escapes resolved.
std::string Unquote(std::string_view word);

// Text in double quotes with backslash escapes for quote, backslash, line feed, return and tab.
std::string Quote(std::string_view text);

// The value of the first word "key=value" (key compared without regard to case, value unquoted);
// empty when none.
std::string Param(const std::vector<std::string>& words, std::string_view key);

// A "ZIP " container of the lines (joined by "\n"): length, blank, Base64 of the zlib stream.
std::string ZipContainer(const std::vector<std::string>& lines);

// One line a client sent: the raw bytes without "\n", and when well formed its tag, sequence
// number, message, command word and words after it.
struct ClientLine
{
    int connection = 0; // 1 for the first accepted client
    std::string raw;
    std::string tag;
    uint64_t sequence = 0;
    std::string message;
    std::string command;
    std::vector<std::string> args;

    std::string param(std::string_view key) const { return Param(args, key); }
};

// An "api" line of a client.
struct ApiCall
{
    int connection = 0; // 1 for the first accepted client
    uint64_t id = 0;
    std::string name;
    nlohmann::json body; // null when the body is no JSON
    std::string flag;    // "e", "n" or empty
};

class ProtocolTestServer : public nettest::LoopbackServer
{
public:
    // The lines a script answers with (messages, signed when sent).
    using Responder = std::function<std::vector<std::string>(const ClientLine&)>;
    // The reply body of an api call; null sends nothing.
    using ApiResponder = std::function<nlohmann::json(const ApiCall&)>;

    struct Greeting
    {
        bool send = true;
        std::string sv = "1";
        std::string pv = "33"; // empty: no "pv"
        std::string key = "greetkey";
        std::optional<int64_t> t; // none: the server clock
        bool sendT = true;        // false: no "t" at all
    };

    // Sees each line received ('<') or sent ('>'), without its "\n", with the client's number; and
    // "closed by the client" ('-') once when the client ends its connection.
    using Trace = std::function<void(int connection, char direction, std::string_view line)>;

    // key: the message key both sides sign with; port: 0 for a free one.
    explicit ProtocolTestServer(std::string key, int family = AF_INET, uint16_t port = 0);
    ~ProtocolTestServer() override;

    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

    // ---- set-up ----
    void setGreeting(Greeting greeting);
    // The server's milliseconds; fixed until set again.
    void setClock(int64_t ms);
    int64_t clock();
    // Replies to a message code (the command word, exact): fixed lines or a responder. An empty
    // script answers nothing.
    void script(const std::string& command, std::vector<std::string> replies);
    void respond(const std::string& command, Responder responder);
    void setTrace(Trace trace);
    void apiScript(const std::string& name, ApiResponder responder);
    // The next count replies to the command are not sent (-1: all until withheld again with 0).
    void withhold(const std::string& command, int count = -1);
    // While paused the server reads nothing from its clients.
    void setPaused(bool paused);

    // ---- sending to the newest client ----
    bool send(const std::string& message);
    bool sendBadTag(const std::string& message);
    bool sendZip(const std::vector<std::string>& lines);
    // An api line: id, name, quoted JSON, flag (left out when empty).
    bool pushApi(uint64_t id, const std::string& name, const nlohmann::json& body, const std::string& flag = "e");
    bool sendRaw(std::string_view bytes);
    // The message to every open client but the one numbered except (0: none); false when a write
    // failed.
    bool broadcast(const std::string& message, int except = 0);
    // The message to the open client numbered so (1 for the first); false when it is gone.
    bool sendToClient(int number, const std::string& message);
    void closeClient();
    // Closes the connection of every client.
    void closeClients();
    // While refusing, the open connections are closed and each new one is closed as it comes.
    void setRefusing(bool refusing);
    std::string signedLine(const std::string& message) const;
    static std::string apiLine(uint64_t id, const std::string& name, const nlohmann::json& body,
                               const std::string& flag);

    // ---- what happened ----
    std::vector<ClientLine> lines();
    // The messages of the well-formed lines, in order.
    std::vector<std::string> messages();
    std::vector<ApiCall> apiCalls();
    // Bad lines of the clients (wrong tag, falling sequence number, malformed).
    std::vector<std::string> errors();
    size_t clients();
    bool waitForClients(size_t n, int ms = nettest::kWaitMs);
    bool waitForClientGone(int ms = nettest::kWaitMs);
    // Until n lines with the command arrived (all clients together).
    bool waitForCommand(const std::string& command, size_t n = 1, int ms = nettest::kWaitMs);
    size_t count(const std::string& command);

protected:
    // Stops accepting and serving; the most derived destructor calls it before its members go.
    void shutdownServer();
    // The greeting line's message, or empty for none.
    std::string greetingMessage();
    // A well-formed line the scripts did not answer; derived servers add their defaults here.
    virtual std::vector<std::string> defaultReplies(const ClientLine&);
    virtual nlohmann::json defaultApiReply(const ApiCall&);
    // Lines written to the caller right after the reply of an api call (none by default).
    virtual std::vector<std::string> afterApiReply(const ApiCall&);
    // Called once the replies of a well-formed line are written.
    virtual void afterReplies(const ClientLine&);

private:
    struct Client;

    std::shared_ptr<Client> newest();
    size_t countLocked(const std::string& command) const;
    void serve(int fd) override;
    void handleLine(Client& client, int number, std::string raw, uint64_t& lastSequence);
    // True (and one withheld reply used up) when the command's reply is withheld.
    bool takeWithheld(const std::string& key);
    std::vector<std::string> answer(const ClientLine& line);
    std::vector<std::string> answerApi(const ClientLine& line);

    const std::string key_;
    std::mutex m_;
    std::condition_variable cv_;
    Greeting greeting_;
    std::shared_ptr<const Trace> trace_;
    int64_t clock_ = 1700000000000;
    std::map<std::string, Responder> scripts_;
    std::map<std::string, ApiResponder> apiScripts_;
    std::map<std::string, int> withheld_;
    bool paused_ = false;
    bool refusing_ = false;
    bool stopped_ = false;
    size_t accepted_ = 0;
    size_t open_ = 0;
    std::weak_ptr<Client> newest_;
    std::vector<std::weak_ptr<Client>> clients_;
    std::vector<ClientLine> lines_;
    std::vector<ApiCall> apiCalls_;
    std::vector<std::string> errors_;
};

} // namespace prototest
