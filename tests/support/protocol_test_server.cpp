/*
 * Plays the server side of a signed, line-based protocol for tests. serve() runs one connection:
 * it greets the client, cuts the received bytes into lines and gives each to handleLine(), which
 * checks tag and sequence number, records the line and writes the replies of a script or, without
 * one, of the virtual defaults. Test threads change scripts, read the records and send lines
 * meanwhile, so m_ guards that shared state and cv_ wakes the waiting calls. Each Client has a
 * write lock of its own, taken after m_ where both are held.
 */
#include "support/protocol_test_server.h"

namespace prototest
{

// The first 8 lower-case hex digits of HMAC-MD5 of body under key.
std::string Tag(std::string_view key, std::string_view body)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_md5(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(body.data()),
         body.size(), digest, &length);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    // Four bytes give the eight digits, high half first: a byte 0xA7 becomes "a7".
    for (int i = 0; i < 4; ++i)
    {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

// Words of a message: blank-separated; a double-quoted span is one word (quotes kept), a
// backslash keeps the next character inside it.
std::vector<std::string> Words(std::string_view text)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size())
    {
        while (i < text.size() && text[i] == ' ') ++i;
        // Trailing blanks end here; without this check they would add an empty word.
        if (i >= text.size()) break;
        std::string word;
        bool quoted = false;
        while (i < text.size() && (quoted || text[i] != ' '))
        {
            // A quote may open in mid-word, so name="A B" stays one word. An unclosed quote runs
            // to the end of the text.
            if (text[i] == '"') quoted = !quoted;
            // Takes the backslash here and the escaped character on the next line, so that an
            // escaped quote never reaches the toggle above and does not end the span.
            if (quoted && text[i] == '\\' && i + 1 < text.size()) word += text[i++];
            word += text[i++];
        }
        words.push_back(std::move(word));
    }
    return words;
}

// A word without its surrounding quotes and with its backslash escapes resolved.
std::string Unquote(std::string_view word)
{
    // The length check keeps a lone quote character from counting as both its own start and end.
    if (word.size() >= 2 && word.front() == word.back() && (word.front() == '"' || word.front() == '\''))
        word = word.substr(1, word.size() - 2);
    std::string out;
    for (size_t i = 0; i < word.size(); ++i)
    {
        if (word[i] != '\\' || i + 1 >= word.size())
        {
            // Only a backslash at the very end gets here as a backslash; it has nothing to escape
            // and is dropped.
            if (word[i] != '\\') out += word[i];
            continue;
        }
        char c = word[++i];
        out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
    }
    return out;
}

// Text in double quotes with backslash escapes for quote, backslash, line feed, return and tab.
std::string Quote(std::string_view text)
{
    // Unquote() reverses this. Escaping the line feed matters most: a raw one would end the
    // protocol line in the middle of the text.
    std::string out = "\"";
    for (char c : text)
    {
        switch (c)
        {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out + "\"";
}

// The value of the first word "key=value" (key compared without regard to case, value unquoted);
// empty when none.
std::string Param(const std::vector<std::string>& words, std::string_view key)
{
    for (const std::string& w : words)
    {
        // The "=" must stand right after the key's length, so key "name" does not match "dname=x",
        // where index 4 holds "e".
        if (w.size() <= key.size() || w[key.size()] != '=') continue;
        bool same = true;
        for (size_t i = 0; i < key.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(w[i])) == std::tolower(static_cast<unsigned char>(key[i]));
        // An empty value, as in "name=", gives the same result as a missing key.
        if (same) return Unquote(std::string_view(w).substr(key.size() + 1));
    }
    return {};
}

// A "ZIP " container of the lines (joined by "\n"): length, blank, Base64 of the zlib stream.
std::string ZipContainer(const std::vector<std::string>& lines)
{
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    // n goes into compress() as the room available and comes back as the size used; the Base64
    // step depends on that second value.
    uLongf n = compressBound(text.size());
    std::vector<unsigned char> packed(n);
    compress(packed.data(), &n, reinterpret_cast<const Bytef*>(text.data()), text.size());
    // Four characters for every three bytes begun, plus one for the terminator EVP_EncodeBlock
    // writes: 10 bytes need 4 * 4 + 1 = 17, and the resize below leaves 16.
    std::string base64(4 * ((n + 2) / 3) + 1, '\0');
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), packed.data(), static_cast<int>(n));
    base64.resize(static_cast<size_t>(written));
    // The length is that of the text before compression, not of the Base64.
    return "ZIP " + std::to_string(text.size()) + " " + base64;
}

// ---- ProtocolTestServer ----

struct ProtocolTestServer::Client
{
    int fd = -1;
    int number = 0;
    std::shared_ptr<const Trace> trace;
    // Keeps lines from the serving thread and from test threads from mixing. closeClients() takes
    // it while holding m_, so nothing that runs under it, the trace included, may take m_.
    std::mutex writeLock;
    // Once set, write() leaves fd alone, so a thread that still holds this Client cannot write to
    // the descriptor after serve() has ended.
    bool closed = false;
    bool write(std::string_view bytes)
    {
        std::lock_guard<std::mutex> lock(writeLock);
        if (closed) return false;
        if (trace)
            for (size_t at = 0; at < bytes.size();)
            {
                // Traces a multi-line write line by line: "a\nb\n" gives "a" and "b". Without a
                // line feed, end is the end of the bytes.
                const size_t end = std::min(bytes.find('\n', at), bytes.size());
                (*trace)(number, '>', bytes.substr(at, end - at));
                at = end + 1;
            }
        return nettest::sendAll(fd, bytes);
    }
    void close()
    {
        std::lock_guard<std::mutex> lock(writeLock);
        // shutdown() wakes a serving thread that waits for data, while the descriptor itself stays
        // open for that thread to finish with.
        if (!closed) shutdown(fd, SHUT_RDWR);
        closed = true;
    }
    // Whether this side closed it (a close, the server's stop).
    bool closedHere()
    {
        std::lock_guard<std::mutex> lock(writeLock);
        return closed;
    }
};

ProtocolTestServer::ProtocolTestServer(std::string key, int family, uint16_t port)
    : nettest::LoopbackServer(family, port), key_(std::move(key))
{
    // Called once key_ is set, since a client accepted from here on is greeted with a line signed
    // by it.
    startAccepting();
}

ProtocolTestServer::~ProtocolTestServer() { shutdownServer(); }

void ProtocolTestServer::setGreeting(Greeting greeting)
{
    std::lock_guard<std::mutex> lock(m_);
    greeting_ = std::move(greeting);
}

void ProtocolTestServer::setClock(int64_t ms)
{
    std::lock_guard<std::mutex> lock(m_);
    clock_ = ms;
}

int64_t ProtocolTestServer::clock()
{
    std::lock_guard<std::mutex> lock(m_);
    return clock_;
}

void ProtocolTestServer::script(const std::string& command, std::vector<std::string> replies)
{
    // An empty list silences the command: a responder then exists, so defaultReplies() is not
    // asked.
    respond(command, [replies](const ClientLine&) { return replies; });
}

void ProtocolTestServer::respond(const std::string& command, Responder responder)
{
    std::lock_guard<std::mutex> lock(m_);
    scripts_[command] = std::move(responder);
}

void ProtocolTestServer::setTrace(Trace trace)
{
    std::lock_guard<std::mutex> lock(m_);
    // Each connection takes its own reference when it starts, so a new trace applies to later
    // connections and the old one lives as long as a client uses it.
    trace_ = std::make_shared<const Trace>(std::move(trace));
}

void ProtocolTestServer::apiScript(const std::string& name, ApiResponder responder)
{
    std::lock_guard<std::mutex> lock(m_);
    apiScripts_[name] = std::move(responder);
}

void ProtocolTestServer::withhold(const std::string& command, int count)
{
    std::lock_guard<std::mutex> lock(m_);
    // A positive count drops that many replies, a negative one drops them until 0 is set. An API
    // call is named "api " plus its name here.
    if (count == 0)
        withheld_.erase(command);
    else
        withheld_[command] = count;
}

void ProtocolTestServer::setPaused(bool paused)
{
    std::lock_guard<std::mutex> lock(m_);
    paused_ = paused;
    cv_.notify_all();
}

bool ProtocolTestServer::send(const std::string& message) { return sendRaw(signedLine(message) + "\n"); }

bool ProtocolTestServer::sendBadTag(const std::string& message)
{
    std::string tag = Tag(key_, message);
    // Changes the first digit to another hex digit, so the tag is surely wrong but still well
    // formed.
    tag[0] = tag[0] == '0' ? '1' : '0';
    return sendRaw(tag + " " + message + "\n");
}

bool ProtocolTestServer::sendZip(const std::vector<std::string>& lines) { return send(ZipContainer(lines)); }

bool ProtocolTestServer::pushApi(uint64_t id, const std::string& name, const nlohmann::json& body,
                                 const std::string& flag)
{
    return send(apiLine(id, name, body, flag));
}

bool ProtocolTestServer::sendRaw(std::string_view bytes)
{
    // newest() has released m_ by the time of the write, so a slow socket does not hold up the
    // rest of the server.
    std::shared_ptr<Client> client = newest();
    return client && client->write(bytes);
}

bool ProtocolTestServer::broadcast(const std::string& message, int except)
{
    std::vector<std::shared_ptr<Client>> targets;
    {
        std::lock_guard<std::mutex> lock(m_);
        for (size_t i = 0; i < clients_.size(); ++i)
            if (static_cast<int>(i) + 1 != except)
                if (std::shared_ptr<Client> client = clients_[i].lock()) targets.push_back(client);
    }
    const std::string line = signedLine(message) + "\n";
    bool all = true;
    // The write stands before "&& all" so that one failed client does not stop the lines to the
    // others. With no clients the result is true.
    for (const auto& client : targets) all = client->write(line) && all;
    return all;
}

bool ProtocolTestServer::sendToClient(int number, const std::string& message)
{
    std::shared_ptr<Client> target;
    {
        std::lock_guard<std::mutex> lock(m_);
        // Connection n sits at index n - 1. Entries of ended connections stay in the list as
        // expired pointers, which keeps the numbers valid.
        if (number >= 1 && size_t(number) <= clients_.size()) target = clients_[size_t(number) - 1].lock();
    }
    return target && target->write(signedLine(message) + "\n");
}

void ProtocolTestServer::closeClient()
{
    if (std::shared_ptr<Client> client = newest()) client->close();
}

void ProtocolTestServer::closeClients()
{
    std::lock_guard<std::mutex> lock(m_);
    for (auto& client : clients_)
        if (auto c = client.lock()) c->close();
}

void ProtocolTestServer::setRefusing(bool refusing)
{
    {
        // The flag is set first, so a client that reconnects at once is refused. The scope must
        // end before closeClients(), which locks m_ again.
        std::lock_guard<std::mutex> lock(m_);
        refusing_ = refusing;
    }
    if (refusing) closeClients();
}

std::string ProtocolTestServer::signedLine(const std::string& message) const
{
    // Outgoing lines carry no sequence number, unlike the incoming ones handleLine() checks.
    return Tag(key_, message) + " " + message;
}

std::string ProtocolTestServer::apiLine(uint64_t id, const std::string& name, const nlohmann::json& body,
                                        const std::string& flag)
{
    // The quoting makes the JSON one word for Words(), as in: api 7 ping "{\"a\":1}".
    return "api " + std::to_string(id) + " " + name + " " + Quote(body.dump()) + (flag.empty() ? "" : " " + flag);
}

std::vector<ClientLine> ProtocolTestServer::lines()
{
    std::lock_guard<std::mutex> lock(m_);
    return lines_;
}

std::vector<std::string> ProtocolTestServer::messages()
{
    std::vector<std::string> out;
    // Only accepted lines have a tag, so this leaves out the rejected ones that lines() still
    // lists.
    for (const ClientLine& line : lines())
        if (!line.tag.empty()) out.push_back(line.message);
    return out;
}

std::vector<ApiCall> ProtocolTestServer::apiCalls()
{
    std::lock_guard<std::mutex> lock(m_);
    return apiCalls_;
}

std::vector<std::string> ProtocolTestServer::errors()
{
    std::lock_guard<std::mutex> lock(m_);
    return errors_;
}

size_t ProtocolTestServer::clients()
{
    std::lock_guard<std::mutex> lock(m_);
    return accepted_;
}

bool ProtocolTestServer::waitForClients(size_t n, int ms)
{
    return nettest::waitFor(m_, cv_, [&] { return accepted_ >= n; }, ms);
}

bool ProtocolTestServer::waitForClientGone(int ms)
{
    // Also true before the first client has connected, so wait for the client first.
    return nettest::waitFor(m_, cv_, [&] { return open_ == 0; }, ms);
}

bool ProtocolTestServer::waitForCommand(const std::string& command, size_t n, int ms)
{
    // Counts from the server's start: to wait for one more, pass the current count plus one.
    return nettest::waitFor(m_, cv_, [&] { return countLocked(command) >= n; }, ms);
}

size_t ProtocolTestServer::count(const std::string& command)
{
    std::lock_guard<std::mutex> lock(m_);
    return countLocked(command);
}

void ProtocolTestServer::shutdownServer()
{
    // Lets a derived destructor shut down while its own overrides and members still exist, with
    // the base destructor's later call doing nothing.
    if (stopped_) return;
    stopped_ = true;
    // Ending the pause and closing the sockets come before stop(), so that it finds no connection
    // held in either wait.
    setPaused(false);
    closeClients();
    stop();
}

std::string ProtocolTestServer::greetingMessage()
{
    std::lock_guard<std::mutex> lock(m_);
    if (!greeting_.send) return {};
    std::string hello = "hello sv=" + greeting_.sv;
    if (!greeting_.pv.empty()) hello += " pv=" + greeting_.pv;
    hello += " key=" + greeting_.key;
    // Reads clock_ directly, because clock() would lock m_ a second time.
    if (greeting_.sendT) hello += " t=" + std::to_string(greeting_.t ? *greeting_.t : clock_);
    return hello;
}

std::vector<std::string> ProtocolTestServer::defaultReplies(const ClientLine&) { return {}; }
nlohmann::json ProtocolTestServer::defaultApiReply(const ApiCall&) { return nullptr; }
std::vector<std::string> ProtocolTestServer::afterApiReply(const ApiCall&) { return {}; }
void ProtocolTestServer::afterReplies(const ClientLine&) {}

std::shared_ptr<ProtocolTestServer::Client> ProtocolTestServer::newest()
{
    std::lock_guard<std::mutex> lock(m_);
    // Null once the latest connection has ended, even if an older one is still open.
    return newest_.lock();
}

size_t ProtocolTestServer::countLocked(const std::string& command) const
{
    size_t n = 0;
    for (const ClientLine& line : lines_) n += line.command == command;
    return n;
}

void ProtocolTestServer::serve(int fd)
{
    {
        std::lock_guard<std::mutex> lock(m_);
        // A refused connection is never counted, so clients() and the waits do not see it.
        if (refusing_) return;
    }
    auto client = std::make_shared<Client>();
    client->fd = fd;
    int number;
    {
        // Numbering, counting and listing happen under one lock, so a test woken by
        // waitForClients() can already reach the client by its number.
        std::lock_guard<std::mutex> lock(m_);
        number = static_cast<int>(++accepted_);
        client->number = number;
        client->trace = trace_;
        ++open_;
        newest_ = client;
        clients_.push_back(client);
        cv_.notify_all();
    }
    if (std::string hello = greetingMessage(); !hello.empty()) client->write(signedLine(hello) + "\n");
    std::string pending;
    // Starts anew with each connection, so the first accepted sequence number is 1 or higher.
    uint64_t lastSequence = 0;
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock(m_);
            // A pause that outlasts kWaitMs ends the connection.
            if (!cv_.wait_for(lock, std::chrono::milliseconds(nettest::kWaitMs), [&] { return !paused_; })) break;
        }
        // A quiet client stays connected until the server stops.
        if (!waitReadable(fd, 60000))
        {
            if (stopping()) break;
            continue;
        }
        char buf[65536];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
        {
            // Only an end from the other side is traced, not one made by close() or the server's
            // stop.
            if (client->trace && !client->closedHere() && !stopping())
                (*client->trace)(number, '-', "closed by the client");
            break;
        }
        pending.append(buf, static_cast<size_t>(n));
        size_t e;
        // One read may hold several lines or part of one: after "ab\nc" the line "ab" is handled
        // and "c" waits for more bytes.
        while ((e = pending.find('\n')) != std::string::npos)
        {
            std::string raw = pending.substr(0, e);
            pending.erase(0, e + 1);
            if (!raw.empty() && raw.back() == '\r') raw.pop_back();
            handleLine(*client, number, std::move(raw), lastSequence);
        }
    }
    client->close();
    std::lock_guard<std::mutex> lock(m_);
    // Every way out of the loop leads here, which waitForClientGone() relies on.
    --open_;
    cv_.notify_all();
}

void ProtocolTestServer::handleLine(Client& client, int number, std::string raw, uint64_t& lastSequence)
{
    if (client.trace) (*client.trace)(number, '<', raw);
    ClientLine line;
    line.connection = number;
    line.raw = raw;
    std::string error;
    const size_t space = raw.find(' ');
    const size_t second = space == std::string::npos ? std::string::npos : raw.find(' ', space + 1);
    // The form is eight tag characters, a blank, the sequence number, a blank and the message. The
    // tag covers all from index 9 on, so the number is signed too.
    if (space != 8 || second == std::string::npos)
        error = "malformed line: " + raw.substr(0, 64);
    else if (Tag(key_, std::string_view(raw).substr(9)) != raw.substr(0, 8))
        error = "wrong tag: " + raw.substr(0, 64);
    else
    {
        const std::string digits = raw.substr(9, second - 9);
        uint64_t sequence = 0;
        // At most 19 digits, whose largest value still fits in 64 bits, so the sum below cannot
        // overflow.
        bool number_ok = !digits.empty() && digits.size() < 20;
        for (char c : digits)
            if (c < '0' || c > '9')
                number_ok = false;
            else
                sequence = sequence * 10 + static_cast<uint64_t>(c - '0');
        if (!number_ok)
            error = "malformed sequence number: " + digits;
        else if (sequence <= lastSequence)
            error = "sequence number " + std::to_string(sequence) + " after " + std::to_string(lastSequence);
        else
        {
            lastSequence = sequence;
            line.tag = raw.substr(0, 8);
            line.sequence = sequence;
            line.message = raw.substr(second + 1);
            std::vector<std::string> words = Words(line.message);
            if (!words.empty())
            {
                line.command = words.front();
                line.args.assign(words.begin() + 1, words.end());
            }
        }
    }
    std::vector<std::string> replies;
    {
        // Recorded before any reply is made, so a test woken by waitForCommand() may run before
        // the reply is sent.
        std::lock_guard<std::mutex> lock(m_);
        if (!error.empty()) errors_.push_back(error);
        lines_.push_back(line);
        cv_.notify_all();
    }
    // A rejected line gets no answer, but the connection stays open.
    if (!error.empty()) return;
    if (line.command == "api")
        replies = answerApi(line);
    else
        replies = answer(line);
    for (const std::string& reply : replies) client.write(signedLine(reply) + "\n");
    afterReplies(line);
}

bool ProtocolTestServer::takeWithheld(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_);
    auto it = withheld_.find(key);
    if (it == withheld_.end()) return false;
    // With a count of 2 the first two calls return true, the second erasing the entry, and the
    // third returns false. Negative counts never change.
    if (it->second > 0 && --it->second == 0) withheld_.erase(it);
    return true;
}

std::vector<std::string> ProtocolTestServer::answer(const ClientLine& line)
{
    Responder responder;
    {
        std::lock_guard<std::mutex> lock(m_);
        auto it = scripts_.find(line.command);
        // Copied so that it runs without m_: a responder may then call the server's locking
        // methods or replace its own script.
        if (it != scripts_.end()) responder = it->second;
    }
    std::vector<std::string> replies = responder ? responder(line) : defaultReplies(line);
    // The order saves the withheld count for commands that would have had an answer. The responder
    // has run either way.
    if (replies.empty() || takeWithheld(line.command)) return {};
    return replies;
}

std::vector<std::string> ProtocolTestServer::answerApi(const ClientLine& line)
{
    ApiCall call;
    call.connection = line.connection;
    if (line.args.size() >= 1) call.id = std::strtoull(line.args[0].c_str(), nullptr, 10);
    if (line.args.size() >= 2) call.name = line.args[1];
    // Parsing without exceptions marks bad JSON as discarded; the next line turns that into null,
    // so the call is still recorded and answered.
    if (line.args.size() >= 3) call.body = nlohmann::json::parse(Unquote(line.args[2]), nullptr, false);
    if (call.body.is_discarded()) call.body = nullptr;
    if (line.args.size() >= 4) call.flag = line.args[3];
    ApiResponder responder;
    {
        std::lock_guard<std::mutex> lock(m_);
        apiCalls_.push_back(call);
        auto it = apiScripts_.find(call.name);
        if (it != apiScripts_.end()) responder = it->second;
    }
    nlohmann::json reply = responder ? responder(call) : defaultApiReply(call);
    // Null means no reply, while an empty object is sent as one. Without a reply afterApiReply()
    // is not asked either.
    if (reply.is_null() || takeWithheld("api " + call.name)) return {};
    // Id and flag come back as the client sent them, ahead of any further lines.
    std::vector<std::string> out{apiLine(call.id, call.name, reply, call.flag)};
    for (std::string& more : afterApiReply(call)) out.push_back(std::move(more));
    return out;
}

} // namespace prototest
