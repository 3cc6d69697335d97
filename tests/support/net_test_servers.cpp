/*
 * Runs small servers on the loopback address so that network client code can be tested against
 * plain HTTP, line-based TCP and TLS. LoopbackServer owns the listening socket, an accept thread
 * and a thread per connection, which runs the derived class's serve and then closes the socket.
 * Tests prepare replies and read recorded requests or lines from their own thread, sharing that
 * state with the serving threads under a mutex and a condition variable. Shutdown goes through an
 * eventfd that the polling waits also watch. Derived destructors first wake whatever is held or
 * paused and then call stop, while their members still exist.
 */
#include "support/net_test_servers.h"

#include <cstdio>

namespace nettest
{

// Returns a listening socket, or -1 on failure, when *port keeps its value. A *port of 0 lets the
// system choose a free port, and the port really bound is written back.
int listenLoopback(int family, uint16_t* port)
{
    int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int one = 1;
    // Lets a fixed port be bound again while connections of an earlier server on it still linger
    // in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Large enough for either address family, and zeroed so that the fields not set below are 0.
    sockaddr_storage ss{};
    socklen_t len;
    if (family == AF_INET6)
    {
        auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
        a->sin6_family = AF_INET6;
        a->sin6_addr = in6addr_loopback;
        a->sin6_port = htons(*port);
        len = sizeof *a;
    }
    else
    {
        auto* a = reinterpret_cast<sockaddr_in*>(&ss);
        a->sin_family = AF_INET;
        a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a->sin_port = htons(*port);
        len = sizeof *a;
    }
    if (bind(fd, reinterpret_cast<sockaddr*>(&ss), len) != 0 || listen(fd, 16) != 0)
    {
        close(fd);
        return -1;
    }
    // Needed for port 0: only after bind does the socket know the port it was given.
    getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len);
    *port = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port
                                     : reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
    return fd;
}

// Loops because send may take only part of the data. False means that the peer is gone or the send
// failed, and part of the data may have been sent by then.
bool sendAll(int fd, std::string_view data)
{
    while (!data.empty())
    {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
        // SIGPIPE would end the test program.
        ssize_t n = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// ---- LoopbackServer ----

LoopbackServer::LoopbackServer(int family, uint16_t port) : family_(family), port_(port)
{
    // Replaces the requested port in port_ with the bound one, which url later reads.
    listenFd_ = listenLoopback(family, &port_);
    stopFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

// Does not stop the threads. They call the virtual serve and use derived members, so the derived
// destructor has to call stop before this runs.
LoopbackServer::~LoopbackServer() = default;

// Called from the constructors of derived classes, not from the base constructor: a client could
// connect at once, and serve must already resolve to the derived class.
void LoopbackServer::startAccepting()
{
    if (ok()) acceptThread_ = std::thread([this] { acceptLoop(); });
}

// Wakes the threads, joins them and closes the sockets. Call it once, because stopFd_ is closed
// here and keeps its old number.
void LoopbackServer::stop()
{
    uint64_t one = 1;
    // The eventfd is never read, so after this write it stays readable and every thread that polls
    // it sees the stop, not just the first.
    [[maybe_unused]] ssize_t n = write(stopFd_, &one, sizeof one);
    // The accept thread goes first, since it is the one that adds to threads_. After the join the
    // list can no longer grow.
    if (acceptThread_.joinable()) acceptThread_.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(threadsLock_);
        threads.swap(threads_);
    }
    // Joined outside the lock, on the swapped-out list. The descriptors close only afterwards, as
    // the connection threads still poll stopFd_.
    for (auto& t : threads) t.join();
    if (listenFd_ >= 0) close(listenFd_);
    close(stopFd_);
    listenFd_ = -1;
}

// True when fd has something to report within ms milliseconds; false on a timeout, a failed poll
// or a stop. The stop wins even if data is waiting.
bool LoopbackServer::waitReadable(int fd, int ms) const
{
    pollfd p[2] = {{fd, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    int n = poll(p, 2, ms);
    // A hang-up or error counts as readable, so that the caller's recv runs and learns of the end
    // itself.
    return n > 0 && !(p[1].revents & POLLIN) && (p[0].revents & (POLLIN | POLLHUP | POLLERR));
}

bool LoopbackServer::stopping() const
{
    pollfd p{stopFd_, POLLIN, 0};
    // A timeout of 0 makes this a check without waiting, fit for use inside a wait condition.
    return poll(&p, 1, 0) > 0;
}

void LoopbackServer::acceptLoop()
{
    // Accepts until stopped, however long no client comes.
    for (;;)
    {
        if (!waitReadable(listenFd_, 60000))
        {
            // waitReadable returns false for a timeout as well as for a stop, so the two are told
            // apart here.
            if (stopping()) return;
            continue;
        }
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard<std::mutex> lock(threadsLock_);
        threads_.emplace_back(
            [this, fd]
            {
                serve(fd);
                // The descriptor belongs to this thread: serve only borrows it and must not close
                // it, and other threads may at most shut it down.
                close(fd);
            });
    }
}

// ---- HTTP ----

std::string HttpRequestRecord::header(std::string_view name) const
{
    // Header names compare without regard to case, and the first match wins. A missing header
    // gives an empty string, which the Content-Length readers turn into 0.
    for (const auto& [n, v] : headers)
        if (n.size() == name.size() &&
            std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) { return tolower(a) == tolower(b); }))
            return v;
    return {};
}

// Expects the head without its closing blank line. lineEnd is where the request line ends; npos
// means that there are no header lines.
void HttpParseHeaders(const std::string& head, size_t lineEnd, HttpRequestRecord& rec)
{
    size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (pos < head.size())
    {
        size_t e = head.find("\r\n", pos);
        // The last header has no line break after it, so it runs to the end of the head.
        if (e == std::string::npos) e = head.size();
        std::string line = head.substr(pos, e - pos);
        size_t c = line.find(':');
        // A line without a colon is skipped.
        if (c != std::string::npos)
        {
            size_t v = line.find_first_not_of(' ', c + 1);
            // Only leading spaces are dropped: "Content-Length: 5" gives "Content-Length" and "5".
            rec.headers.emplace_back(line.substr(0, c), v == std::string::npos ? "" : line.substr(v));
        }
        pos = e + 2;
    }
}

// Splits a multipart body into its parts. Without a boundary in the content type the result is
// empty, and a part with no end to its head or data drops the parts read before it too.
std::vector<MultipartPart> parseMultipart(const std::string& body, const std::string& contentType)
{
    std::vector<MultipartPart> parts;
    size_t b = contentType.find("boundary=");
    if (b == std::string::npos) return parts;
    // Takes the rest of the header as the boundary, so it must be the last parameter and unquoted.
    // From "boundary=X" the delimiter becomes "--X".
    std::string boundary = "--" + contentType.substr(b + 9);
    size_t pos = body.find(boundary);
    while (pos != std::string::npos)
    {
        pos += boundary.size();
        // A delimiter followed by two dashes closes the body.
        if (body.compare(pos, 2, "--") == 0) return parts;
        pos += 2; // CRLF
        size_t headEnd = body.find("\r\n\r\n", pos);
        if (headEnd == std::string::npos) return {};
        std::string head = body.substr(pos, headEnd - pos);
        // The line break before the next delimiter belongs to the delimiter, so searching for both
        // together keeps it out of the part's data.
        size_t next = body.find("\r\n" + boundary, headEnd + 4);
        if (next == std::string::npos) return {};
        MultipartPart p;
        p.data = body.substr(headEnd + 4, next - headEnd - 4);
        auto field = [&](const std::string& key, std::string* out)
        {
            size_t k = head.find(key + "=\"");
            if (k == std::string::npos) return false;
            // Steps over the key, the equals sign and the opening quote.
            k += key.size() + 2;
            *out = head.substr(k, head.find('"', k) - k);
            return true;
        };
        // The leading space matters: without it the search would also match the end of
        // filename="...".
        field(" name", &p.name);
        // Recorded separately, so that an empty file name differs from a part that has none.
        p.hasFileName = field("filename", &p.fileName);
        parts.push_back(std::move(p));
        // Lands on the delimiter itself, where the loop expects to start.
        pos = next + 2;
    }
    return parts;
}

LoopbackHttpServer::LoopbackHttpServer(int family, uint16_t port) : LoopbackServer(family, port)
{
    startAccepting();
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // Must come before stop: the wait for a held reply looks only at released_, so stop would
    // otherwise wait for it to time out.
    release();
    stop();
}

std::string LoopbackHttpServer::url(std::string_view path) const
{
    // An IPv6 address needs brackets in a URL, to keep its colons apart from the port.
    return std::string(family_ == AF_INET6 ? "http://[::1]:" : "http://127.0.0.1:") + std::to_string(port_) +
           std::string(path);
}

// Gives a path a fixed reply, replacing an earlier one. Path means the target without its query,
// so "/a" also answers "/a?x=1".
void LoopbackHttpServer::route(const std::string& path, HttpReply reply)
{
    std::lock_guard<std::mutex> lock(m_);
    routes_[path] = std::move(reply);
}

// The handler runs on a connection thread with the server's lock held, so it must not call methods
// of this server that take the lock, such as route or requests.
void LoopbackHttpServer::handle(const std::string& path, std::function<HttpReply(const HttpRequestRecord&)> handler)
{
    std::lock_guard<std::mutex> lock(m_);
    handlers_[path] = std::move(handler);
}

void LoopbackHttpServer::handleOthers(std::function<HttpReply(const HttpRequestRecord&)> handler)
{
    std::lock_guard<std::mutex> lock(m_);
    others_ = std::move(handler);
}

void LoopbackHttpServer::serveFile(const std::string& path, std::string bytes)
{
    HttpReply r;
    r.body = std::move(bytes);
    route(path, std::move(r));
}

// For paths whose beginning the test cannot know: the suffix "/a.bin" answers "/v1/a.bin". Exact
// routes and handlers for the path come first.
void LoopbackHttpServer::serveFileEndingWith(const std::string& suffix, std::string bytes)
{
    HttpReply r;
    r.body = std::move(bytes);
    std::lock_guard<std::mutex> lock(m_);
    suffixRoutes_[suffix] = std::move(r);
}

void LoopbackHttpServer::redirect(const std::string& path, int status, const std::string& location)
{
    HttpReply r;
    r.status = status;
    r.reason = "Found";
    r.headers.emplace_back("Location", location);
    route(path, std::move(r));
}

std::vector<HttpRequestRecord> LoopbackHttpServer::requests()
{
    // Returns a copy, as connection threads may add requests while the caller looks through it.
    std::lock_guard<std::mutex> lock(m_);
    return requests_;
}

bool LoopbackHttpServer::waitForRequests(size_t n)
{
    // n counts from the server's start, not from the last call.
    return waitFor(m_, cv_, [&] { return requests_.size() >= n; });
}

void LoopbackHttpServer::release()
{
    std::lock_guard<std::mutex> lock(m_);
    released_ = true;
    // While released_ is set, replies marked to be held go straight out.
    cv_.notify_all();
}

// Reads one request from the connection. buf lives across calls, because one recv may also bring
// the start of the next request; what this request used is removed and the rest stays.
bool LoopbackHttpServer::readRequest(int fd, std::string& buf, HttpRequestRecord* rec)
{
    size_t headEnd;
    while ((headEnd = buf.find("\r\n\r\n")) == std::string::npos)
    {
        // Bounds a head that never ends. The size is checked before each read, so the last read
        // may go past it.
        if (buf.size() > 65536 || !readMore(fd, buf)) return false;
    }
    std::string head = buf.substr(0, headEnd);
    buf.erase(0, headEnd + 4);
    size_t lineEnd = head.find("\r\n");
    std::string first = head.substr(0, lineEnd);
    size_t s1 = first.find(' '), s2 = first.rfind(' ');
    // Both spaces must be there. In "GET /a HTTP/1.1" they are at 3 and 6, so the target is the 2
    // characters from 4, "/a".
    if (s1 == std::string::npos || s2 <= s1) return false;
    rec->method = first.substr(0, s1);
    rec->target = first.substr(s1 + 1, s2 - s1 - 1);
    HttpParseHeaders(head, lineEnd, *rec);
    size_t length = std::strtoul(rec->header("Content-Length").c_str(), nullptr, 10);
    // A body of more than 64 MiB ends the connection without a record or a reply.
    if (length > (64u << 20)) return false;
    while (buf.size() < length)
        if (!readMore(fd, buf)) return false;
    rec->body = buf.substr(0, length);
    buf.erase(0, length);
    return true;
}

// Waits before recv so that a stop ends an idle connection instead of leaving the thread blocked
// in recv.
bool LoopbackHttpServer::readMore(int fd, std::string& buf)
{
    if (!waitReadable(fd)) return false;
    char tmp[65536];
    ssize_t n = recv(fd, tmp, sizeof tmp, 0);
    if (n <= 0) return false;
    buf.append(tmp, static_cast<size_t>(n));
    return true;
}

void LoopbackHttpServer::serve(int fd)
{
    std::string buf;
    for (;;)
    {
        HttpRequestRecord rec;
        // False also when the client has closed or the server is stopping, so this is the usual
        // way out of a kept-alive connection.
        if (!readRequest(fd, buf, &rec)) return;
        std::string path = rec.target.substr(0, rec.target.find('?'));
        HttpReply reply;
        {
            std::unique_lock<std::mutex> lock(m_);
            auto it = routes_.find(path);
            auto handler = handlers_.find(path);
            auto ending = std::find_if(suffixRoutes_.begin(), suffixRoutes_.end(), [&](const auto& route)
                                       { return path.size() >= route.first.size() &&
                                                path.compare(path.size() - route.first.size(),
                                                             route.first.size(), route.first) == 0; });
            // The order is the precedence: exact route, handler for the path, suffix, catch-all
            // handler, and 404 last.
            if (it != routes_.end())
                reply = it->second;
            else if (handler != handlers_.end())
                reply = handler->second(rec);
            else if (ending != suffixRoutes_.end())
                reply = ending->second;
            else if (others_)
                reply = others_(rec);
            else
            {
                reply.status = 404;
                reply.reason = "Not Found";
                reply.body = "missing";
            }
            // Recorded before anything is sent, so waitForRequests can return while the client
            // still waits for a held reply.
            requests_.push_back(rec);
            cv_.notify_all();
            // The wait gives up the lock, so the test and other connections go on meanwhile. If no
            // release comes in time, the connection closes without a reply.
            if (reply.hold && !cv_.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return released_; }))
                return;
        }
        std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
        for (const auto& [n, v] : reply.headers) out += n + ": " + v + "\r\n";
        // Without a length, only the end of the connection tells the client where the body ends; a
        // cut reply closes to break off early.
        bool closeAfter = reply.noLength || reply.cutAfter != std::string::npos;
        if (reply.chunked)
            out += "Transfer-Encoding: chunked\r\n";
        else if (!reply.noLength)
            out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        // The length above is that of the whole body even when cutAfter is set: a 10-byte body cut
        // after 4 promises 10 bytes and delivers 4.
        out += closeAfter ? "Connection: close\r\n\r\n" : "\r\n";
        if (reply.holdAt != std::string::npos && !reply.chunked)
        {
            // Sends the head and the first holdAt bytes, then waits with the client in the middle
            // of the body. This case comes before cutAfter, and chunked replies do not take it.
            out += reply.body.substr(0, reply.holdAt);
            if (!sendAll(fd, out)) return;
            // The min keeps substr from throwing when holdAt lies past the end of the body; the
            // remainder is then empty.
            out = reply.body.substr(std::min(reply.holdAt, reply.body.size()));
            std::unique_lock<std::mutex> lock(m_);
            if (!cv_.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return released_ || stopping(); }))
                return;
        }
        else if (reply.cutAfter != std::string::npos)
            out += reply.body.substr(0, reply.cutAfter);
        else if (reply.chunked)
        {
            for (size_t i = 0; i < reply.body.size(); i += 100)
            {
                // Chunks hold at most 100 bytes with their size in hex: a body of 250 bytes goes
                // out as chunks of 64, 64 and 32, then the closing 0.
                std::string piece = reply.body.substr(i, 100);
                char len[16];
                std::snprintf(len, sizeof len, "%zx\r\n", piece.size());
                out += len + piece + "\r\n";
            }
            out += "0\r\n\r\n";
        }
        else
            out += reply.body;
        if (!sendAll(fd, out) || closeAfter) return;
    }
}

std::vector<HttpRequestRecord> RequestsWithout(LoopbackHttpServer& server, const std::string& prefix)
{
    std::vector<HttpRequestRecord> out;
    // Works on the copy that requests returns, so moving records out leaves the server's own list
    // whole. rfind from position 0 matches only at the start of the target, and an empty prefix
    // matches everything.
    for (HttpRequestRecord& request : server.requests())
        if (request.target.rfind(prefix, 0) != 0) out.push_back(std::move(request));
    return out;
}

// ---- TCP lines ----

LoopbackLineServer::LoopbackLineServer(int family) : LoopbackServer(family) { startAccepting(); }

LoopbackLineServer::~LoopbackLineServer()
{
    // The pause wait does not watch for a stop, so it has to be lifted before stop joins the
    // threads.
    setPaused(false);
    closeClient();
    stop();
}

bool LoopbackLineServer::waitForClients(size_t n)
{
    return waitFor(m_, cv_, [&] { return accepted_ >= n; });
}

bool LoopbackLineServer::waitForLines(size_t n)
{
    return waitFor(m_, cv_, [&] { return lines_.size() >= n; });
}

bool LoopbackLineServer::waitForClientGone()
{
    // Also true before a client has connected if clientFd_ starts out negative, so wait for the
    // client first.
    return waitFor(m_, cv_, [&] { return clientFd_ < 0; });
}

std::vector<std::string> LoopbackLineServer::lines()
{
    std::lock_guard<std::mutex> lock(m_);
    return lines_;
}

bool LoopbackLineServer::send(std::string_view bytes)
{
    // The lock keeps serve from giving up clientFd_ during the send, so the bytes cannot go to a
    // closed or reused descriptor.
    std::lock_guard<std::mutex> lock(m_);
    return clientFd_ >= 0 && sendAll(clientFd_, bytes);
}

void LoopbackLineServer::closeClient()
{
    std::lock_guard<std::mutex> lock(m_);
    // Shuts the connection down without closing it: the serving thread's read then ends, and that
    // thread closes the descriptor.
    if (clientFd_ >= 0) shutdown(clientFd_, SHUT_RDWR);
}

// Takes effect before the next read; a thread already waiting for data still finishes that one.
void LoopbackLineServer::setPaused(bool paused)
{
    std::lock_guard<std::mutex> lock(m_);
    paused_ = paused;
    cv_.notify_all();
}

void LoopbackLineServer::serve(int fd)
{
    {
        std::lock_guard<std::mutex> lock(m_);
        clientFd_ = fd;
        ++accepted_;
        cv_.notify_all();
    }
    // Holds an unfinished line between reads. A last piece without a line feed is not recorded
    // when the client leaves.
    std::string pending;
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock(m_);
            if (!cv_.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return !paused_; })) break;
        }
        if (!waitReadable(fd)) break;
        char buf[65536];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        pending.append(buf, static_cast<size_t>(n));
        std::lock_guard<std::mutex> lock(m_);
        size_t e;
        while ((e = pending.find('\n')) != std::string::npos)
        {
            // Only the line feed is removed, so "PING\r\n" is stored as "PING\r".
            lines_.push_back(pending.substr(0, e));
            pending.erase(0, e + 1);
        }
        cv_.notify_all();
    }
    std::lock_guard<std::mutex> lock(m_);
    // Reset before serve returns and the descriptor is closed, so that send and closeClient stop
    // using it in time.
    clientFd_ = -1;
    cv_.notify_all();
}

// ---- TLS ----

TestCertificates::TestCertificates()
{
    char tmpl[] = "/tmp/nettest-certs-XXXXXX";
    // On failure dir_ stays empty, and the destructor then removes nothing.
    if (!mkdtemp(tmpl)) return;
    dir_ = tmpl;
    std::string d = dir_;
    std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    // Success means exit status 0. The openssl command-line tool has to be on the path.
    auto run = [](const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; };
    auto sign = [&](const std::string& name, const std::string& host, int days, const std::string& more = "")
    {
        std::string ext = d + "/" + name + ".ext";
        // Written here: a shell redirection would be overridden by run's own.
        std::ofstream(ext) << "subjectAltName=DNS:" << host << more << "\n";
        // Makes a key and a signing request, then has the test authority sign it. The host name
        // goes in through the extension file, because openssl x509 does not by default copy
        // extensions from a request.
        return run("openssl req -new" + ec + " -keyout " + d + "/" + name + ".key -out " + d + "/" + name +
                   ".csr -subj /CN=" + host) &&
               run("openssl x509 -req -in " + d + "/" + name + ".csr -CA " + d + "/ca.pem -CAkey " + d +
                   "/ca.key -CAcreateserial -out " + d + "/" + name + ".pem -days " + std::to_string(days) +
                   " -extfile " + ext);
    };
    ok_ = run("openssl req -x509" + ec + " -keyout " + d + "/ca.key -out " + d +
              "/ca.pem -days 2 -subj /CN=NetTestAuthority") &&
          sign("good", "localhost", 2) && sign("expired", "localhost", -1) && sign("other", "other.example", 2) &&
          sign("loopback", "localhost", 2, ",IP:127.0.0.1") &&
          run("openssl req -x509" + ec + " -keyout " + d + "/self.key -out " + d +
              "/self.pem -days 2 -subj /CN=localhost -addext subjectAltName=DNS:localhost");
}

TestCertificates::~TestCertificates()
{
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
}

LoopbackTlsServer::LoopbackTlsServer(const std::string& certFile, const std::string& keyFile)
    : LoopbackServer(AF_INET)
{
    ctx_ = SSL_CTX_new(TLS_server_method());
    if (!ctx_ || SSL_CTX_use_certificate_chain_file(ctx_, certFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx_, keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
    {
        // With an unusable certificate or key no accept thread starts. The -1 keeps stop from
        // closing the socket a second time.
        if (listenFd_ >= 0) close(listenFd_);
        listenFd_ = -1;
        return;
    }
    startAccepting();
}

LoopbackTlsServer::~LoopbackTlsServer()
{
    // Wakes a held reply at once; stop by itself does not notify the condition variable.
    setHeld(false);
    stop();
    // Only after stop, since the connection threads create their sessions from this context.
    SSL_CTX_free(ctx_);
}

void LoopbackTlsServer::setReplyBody(const std::string& body)
{
    std::lock_guard<std::mutex> lock(m_);
    body_ = body;
}

void LoopbackTlsServer::setHeld(bool held)
{
    std::lock_guard<std::mutex> lock(m_);
    held_ = held;
    cv_.notify_all();
}

std::vector<HttpRequestRecord> LoopbackTlsServer::requests()
{
    std::lock_guard<std::mutex> lock(m_);
    return requests_;
}

bool LoopbackTlsServer::waitForRequests(size_t n)
{
    return waitFor(m_, cv_, [&] { return requests_.size() >= n; });
}

std::string LoopbackTlsServer::url(std::string_view path) const
{
    // Uses the name and not the address, because the test certificates are issued for localhost.
    return "https://localhost:" + std::to_string(port_) + std::string(path);
}

void LoopbackTlsServer::serve(int fd)
{
    // Writes to a client that gave up on the handshake must not raise SIGPIPE.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    // The mask belongs to this thread alone, which ends soon after serve, so it is not restored.
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    // The TLS calls block in the socket and do not watch stopFd_; these 10-second limits keep a
    // silent client from blocking stop for good.
    timeval tv{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    SSL* ssl = SSL_new(ctx_);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) == 1)
    {
        ++handshakes_;
        std::string req;
        char buf[4096];
        while (req.find("\r\n\r\n") == std::string::npos && req.size() < 65536)
        {
            int n = SSL_read(ssl, buf, sizeof buf);
            if (n <= 0) break;
            req.append(buf, static_cast<size_t>(n));
        }
        HttpRequestRecord rec;
        const size_t headEnd = req.find("\r\n\r\n");
        // A request whose head never completed is neither parsed nor recorded, but still gets the
        // reply below.
        if (headEnd != std::string::npos) readTlsRequest(ssl, req, headEnd, &rec);
        std::string body;
        {
            std::unique_lock<std::mutex> lock(m_);
            if (headEnd != std::string::npos) requests_.push_back(rec);
            cv_.notify_all();
            // The result is ignored, so the reply goes out even when the hold times out.
            cv_.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return !held_ || stopping(); });
            // Read after the wait, so a body set while the reply was held is the one sent.
            body = body_;
        }
        std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                            "\r\nConnection: close\r\n\r\n" + body;
        SSL_write(ssl, reply.data(), static_cast<int>(reply.size()));
        SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    ERR_clear_error();
}

// Fills the record from the head and whatever came with it, then reads the rest of the body. A
// malformed request line leaves method and target empty instead of ending the connection.
void LoopbackTlsServer::readTlsRequest(SSL* ssl, std::string& req, size_t headEnd, HttpRequestRecord* rec)
{
    std::string head = req.substr(0, headEnd);
    std::string rest = req.substr(headEnd + 4);
    size_t lineEnd = head.find("\r\n");
    std::string first = head.substr(0, lineEnd);
    size_t s1 = first.find(' '), s2 = first.rfind(' ');
    if (s1 != std::string::npos && s2 > s1)
    {
        rec->method = first.substr(0, s1);
        rec->target = first.substr(s1 + 1, s2 - s1 - 1);
    }
    HttpParseHeaders(head, lineEnd, *rec);
    // A client that sent this header may hold its body back until it gets the interim reply, so
    // the reply must go out before the body is read.
    if (rec->header("Expect").find("100") != std::string::npos)
    {
        static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
        SSL_write(ssl, kContinue, int(sizeof kContinue - 1));
    }
    size_t length = std::strtoul(rec->header("Content-Length").c_str(), nullptr, 10);
    // A larger body is not read, and the record's body is then empty.
    if (length > (64u << 20)) length = 0;
    char buf[65536];
    while (rest.size() < length)
    {
        int n = SSL_read(ssl, buf, sizeof buf);
        if (n <= 0) break;
        rest.append(buf, static_cast<size_t>(n));
    }
    // Cuts off anything past the stated length. If the client stopped early, the record keeps the
    // part that arrived.
    rec->body = rest.substr(0, length);
}

} // namespace nettest
