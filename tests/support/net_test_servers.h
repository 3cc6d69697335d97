// Loopback servers for network tests: an HTTP server (routes, given statuses, recorded
// requests, held and cut replies), a TCP line server and a TLS server with certificates made
// by the openssl tool. Each serves 127.0.0.1 (or ::1), bounds every wait and stops in its
// destructor.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace nettest
{

constexpr int kWaitMs = 10000; // bound of every wait of the tests

// Waits until pred() holds or the bound passes; pred is checked under lock with cv.
template <class Pred> bool waitFor(std::mutex& m, std::condition_variable& cv, Pred pred, int ms = kWaitMs)
{
    std::unique_lock<std::mutex> lock(m);
    return cv.wait_for(lock, std::chrono::milliseconds(ms), pred);
}

// Listening socket on the loopback address of the family at *port; port 0 picks a free one. *port
// holds the port listened on; -1 when the address cannot be bound (a taken port).
inline int listenLoopback(int family, uint16_t* port)
{
    int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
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
    getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len);
    *port = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port
                                     : reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
    return fd;
}

inline bool sendAll(int fd, std::string_view data)
{
    while (!data.empty())
    {
        ssize_t n = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Base of the servers: a listening socket, a stop descriptor and the threads to join.
class LoopbackServer
{
public:
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;
    bool ok() const { return listenFd_ >= 0; }
    uint16_t port() const { return port_; }

protected:
    // port: the port to listen on (0: a free one).
    explicit LoopbackServer(int family, uint16_t port = 0) : family_(family), port_(port)
    {
        listenFd_ = listenLoopback(family, &port_);
        stopFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    }
    virtual ~LoopbackServer() = default;
    void startAccepting()
    {
        if (ok()) acceptThread_ = std::thread([this] { acceptLoop(); });
    }
    // Called by the most derived destructor.
    void stop()
    {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(stopFd_, &one, sizeof one);
        if (acceptThread_.joinable()) acceptThread_.join();
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> lock(threadsLock_);
            threads.swap(threads_);
        }
        for (auto& t : threads) t.join();
        if (listenFd_ >= 0) close(listenFd_);
        close(stopFd_);
        listenFd_ = -1;
    }
    // Waits until fd is readable; false on stop or after ms.
    bool waitReadable(int fd, int ms = kWaitMs) const
    {
        pollfd p[2] = {{fd, POLLIN, 0}, {stopFd_, POLLIN, 0}};
        int n = poll(p, 2, ms);
        return n > 0 && !(p[1].revents & POLLIN) && (p[0].revents & (POLLIN | POLLHUP | POLLERR));
    }
    bool stopping() const
    {
        pollfd p{stopFd_, POLLIN, 0};
        return poll(&p, 1, 0) > 0;
    }
    // Handles one accepted connection on its own thread; closes it after.
    virtual void serve(int fd) = 0;

    int family_;
    int listenFd_ = -1;
    int stopFd_ = -1;
    uint16_t port_ = 0;

private:
    void acceptLoop()
    {
        // Accepts until stopped, however long no client comes.
        for (;;)
        {
            if (!waitReadable(listenFd_, 60000))
            {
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
                    close(fd);
                });
        }
    }
    std::thread acceptThread_;
    std::mutex threadsLock_;
    std::vector<std::thread> threads_;
};

// ---- HTTP ----

struct HttpReply
{
    int status = 200;
    std::string reason = "OK";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool chunked = false;                // Transfer-Encoding: chunked
    bool noLength = false;               // neither length nor chunks; the end of the body closes
    size_t cutAfter = std::string::npos; // close after this many body bytes (full length announced)
    bool hold = false;                   // answer only after release()
    size_t holdAt = std::string::npos;   // send this many body bytes, the rest only after release()
};

struct HttpRequestRecord
{
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    std::string header(std::string_view name) const
    {
        for (const auto& [n, v] : headers)
            if (n.size() == name.size() &&
                std::equal(n.begin(), n.end(), name.begin(),
                           [](char a, char b) { return tolower(a) == tolower(b); }))
                return v;
        return {};
    }
};

// The header lines of a request head whose request line ends at lineEnd.
inline void HttpParseHeaders(const std::string& head, size_t lineEnd, HttpRequestRecord& rec)
{
    size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (pos < head.size())
    {
        size_t e = head.find("\r\n", pos);
        if (e == std::string::npos) e = head.size();
        std::string line = head.substr(pos, e - pos);
        size_t c = line.find(':');
        if (c != std::string::npos)
        {
            size_t v = line.find_first_not_of(' ', c + 1);
            rec.headers.emplace_back(line.substr(0, c), v == std::string::npos ? "" : line.substr(v));
        }
        pos = e + 2;
    }
}

struct MultipartPart
{
    std::string name;
    std::string fileName;
    bool hasFileName = false;
    std::string data;
};

// Parts of a multipart/form-data body; empty when it is malformed.
inline std::vector<MultipartPart> parseMultipart(const std::string& body, const std::string& contentType)
{
    std::vector<MultipartPart> parts;
    size_t b = contentType.find("boundary=");
    if (b == std::string::npos) return parts;
    std::string boundary = "--" + contentType.substr(b + 9);
    size_t pos = body.find(boundary);
    while (pos != std::string::npos)
    {
        pos += boundary.size();
        if (body.compare(pos, 2, "--") == 0) return parts;
        pos += 2; // CRLF
        size_t headEnd = body.find("\r\n\r\n", pos);
        if (headEnd == std::string::npos) return {};
        std::string head = body.substr(pos, headEnd - pos);
        size_t next = body.find("\r\n" + boundary, headEnd + 4);
        if (next == std::string::npos) return {};
        MultipartPart p;
        p.data = body.substr(headEnd + 4, next - headEnd - 4);
        auto field = [&](const std::string& key, std::string* out)
        {
            size_t k = head.find(key + "=\"");
            if (k == std::string::npos) return false;
            k += key.size() + 2;
            *out = head.substr(k, head.find('"', k) - k);
            return true;
        };
        field(" name", &p.name);
        p.hasFileName = field("filename", &p.fileName);
        parts.push_back(std::move(p));
        pos = next + 2;
    }
    return parts;
}

class LoopbackHttpServer : public LoopbackServer
{
public:
    explicit LoopbackHttpServer(int family = AF_INET, uint16_t port = 0) : LoopbackServer(family, port)
    {
        startAccepting();
    }
    ~LoopbackHttpServer() override
    {
        release();
        stop();
    }

    std::string url(std::string_view path) const
    {
        return std::string(family_ == AF_INET6 ? "http://[::1]:" : "http://127.0.0.1:") +
               std::to_string(port_) + std::string(path);
    }
    // Reply for a path (the target without its query).
    void route(const std::string& path, HttpReply reply)
    {
        std::lock_guard<std::mutex> lock(m_);
        routes_[path] = std::move(reply);
    }
    // Answers a path by a function of the request (run with the server's lock held: it must not call
    // the server). A route of the same path goes first.
    void handle(const std::string& path, std::function<HttpReply(const HttpRequestRecord&)> handler)
    {
        std::lock_guard<std::mutex> lock(m_);
        handlers_[path] = std::move(handler);
    }
    // Answers every path that has no route, handler or ending of its own (as handle; without it such
    // a path gets 404 "missing").
    void handleOthers(std::function<HttpReply(const HttpRequestRecord&)> handler)
    {
        std::lock_guard<std::mutex> lock(m_);
        others_ = std::move(handler);
    }
    void serveFile(const std::string& path, std::string bytes)
    {
        HttpReply r;
        r.body = std::move(bytes);
        route(path, std::move(r));
    }
    // Serves the bytes for every path that ends with the suffix and has no route of its own (for
    // clients that put a folder of their own in front of the name).
    void serveFileEndingWith(const std::string& suffix, std::string bytes)
    {
        HttpReply r;
        r.body = std::move(bytes);
        std::lock_guard<std::mutex> lock(m_);
        suffixRoutes_[suffix] = std::move(r);
    }
    void redirect(const std::string& path, int status, const std::string& location)
    {
        HttpReply r;
        r.status = status;
        r.reason = "Found";
        r.headers.emplace_back("Location", location);
        route(path, std::move(r));
    }
    std::vector<HttpRequestRecord> requests()
    {
        std::lock_guard<std::mutex> lock(m_);
        return requests_;
    }
    bool waitForRequests(size_t n)
    {
        return waitFor(m_, cv_, [&] { return requests_.size() >= n; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m_);
        released_ = true;
        cv_.notify_all();
    }

private:
    // Reads one request; false when the connection ended or is malformed.
    bool readRequest(int fd, std::string& buf, HttpRequestRecord* rec)
    {
        size_t headEnd;
        while ((headEnd = buf.find("\r\n\r\n")) == std::string::npos)
        {
            if (buf.size() > 65536 || !readMore(fd, buf)) return false;
        }
        std::string head = buf.substr(0, headEnd);
        buf.erase(0, headEnd + 4);
        size_t lineEnd = head.find("\r\n");
        std::string first = head.substr(0, lineEnd);
        size_t s1 = first.find(' '), s2 = first.rfind(' ');
        if (s1 == std::string::npos || s2 <= s1) return false;
        rec->method = first.substr(0, s1);
        rec->target = first.substr(s1 + 1, s2 - s1 - 1);
        HttpParseHeaders(head, lineEnd, *rec);
        size_t length = std::strtoul(rec->header("Content-Length").c_str(), nullptr, 10);
        if (length > (64u << 20)) return false;
        while (buf.size() < length)
            if (!readMore(fd, buf)) return false;
        rec->body = buf.substr(0, length);
        buf.erase(0, length);
        return true;
    }
    bool readMore(int fd, std::string& buf)
    {
        if (!waitReadable(fd)) return false;
        char tmp[65536];
        ssize_t n = recv(fd, tmp, sizeof tmp, 0);
        if (n <= 0) return false;
        buf.append(tmp, static_cast<size_t>(n));
        return true;
    }

    void serve(int fd) override
    {
        std::string buf;
        for (;;)
        {
            HttpRequestRecord rec;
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
                requests_.push_back(rec);
                cv_.notify_all();
                if (reply.hold &&
                    !cv_.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return released_; }))
                    return;
            }
            std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
            for (const auto& [n, v] : reply.headers) out += n + ": " + v + "\r\n";
            bool closeAfter = reply.noLength || reply.cutAfter != std::string::npos;
            if (reply.chunked)
                out += "Transfer-Encoding: chunked\r\n";
            else if (!reply.noLength)
                out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
            out += closeAfter ? "Connection: close\r\n\r\n" : "\r\n";
            if (reply.holdAt != std::string::npos && !reply.chunked)
            {
                out += reply.body.substr(0, reply.holdAt);
                if (!sendAll(fd, out)) return;
                out = reply.body.substr(std::min(reply.holdAt, reply.body.size()));
                std::unique_lock<std::mutex> lock(m_);
                if (!cv_.wait_for(lock, std::chrono::milliseconds(kWaitMs),
                                  [&] { return released_ || stopping(); }))
                    return;
            }
            else if (reply.cutAfter != std::string::npos)
                out += reply.body.substr(0, reply.cutAfter);
            else if (reply.chunked)
            {
                for (size_t i = 0; i < reply.body.size(); i += 100)
                {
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

    std::mutex m_;
    std::condition_variable cv_;
    std::map<std::string, HttpReply> routes_;
    std::map<std::string, HttpReply> suffixRoutes_;
    std::map<std::string, std::function<HttpReply(const HttpRequestRecord&)>> handlers_;
    std::function<HttpReply(const HttpRequestRecord&)> others_;
    std::vector<HttpRequestRecord> requests_;
    bool released_ = false;
};

// The server's requests but those whose target starts with prefix, in their order.
inline std::vector<HttpRequestRecord> RequestsWithout(LoopbackHttpServer& server, const std::string& prefix)
{
    std::vector<HttpRequestRecord> out;
    for (HttpRequestRecord& request : server.requests())
        if (request.target.rfind(prefix, 0) != 0) out.push_back(std::move(request));
    return out;
}

// ---- TCP lines ----

// Accepts clients one after another; records the lines each sends (split at "\n").
class LoopbackLineServer : public LoopbackServer
{
public:
    explicit LoopbackLineServer(int family = AF_INET) : LoopbackServer(family) { startAccepting(); }
    ~LoopbackLineServer() override
    {
        setPaused(false);
        closeClient();
        stop();
    }

    bool waitForClients(size_t n)
    {
        return waitFor(m_, cv_, [&] { return accepted_ >= n; });
    }
    bool waitForLines(size_t n)
    {
        return waitFor(m_, cv_, [&] { return lines_.size() >= n; });
    }
    bool waitForClientGone()
    {
        return waitFor(m_, cv_, [&] { return clientFd_ < 0; });
    }
    std::vector<std::string> lines()
    {
        std::lock_guard<std::mutex> lock(m_);
        return lines_;
    }
    // Raw bytes to the current client.
    bool send(std::string_view bytes)
    {
        std::lock_guard<std::mutex> lock(m_);
        return clientFd_ >= 0 && sendAll(clientFd_, bytes);
    }
    void closeClient()
    {
        std::lock_guard<std::mutex> lock(m_);
        if (clientFd_ >= 0) shutdown(clientFd_, SHUT_RDWR);
    }
    // While paused the server reads nothing, so the client's sends pile up.
    void setPaused(bool paused)
    {
        std::lock_guard<std::mutex> lock(m_);
        paused_ = paused;
        cv_.notify_all();
    }

private:
    void serve(int fd) override
    {
        {
            std::lock_guard<std::mutex> lock(m_);
            clientFd_ = fd;
            ++accepted_;
            cv_.notify_all();
        }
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
                lines_.push_back(pending.substr(0, e));
                pending.erase(0, e + 1);
            }
            cv_.notify_all();
        }
        std::lock_guard<std::mutex> lock(m_);
        clientFd_ = -1;
        cv_.notify_all();
    }

    std::mutex m_;
    std::condition_variable cv_;
    int clientFd_ = -1;
    size_t accepted_ = 0;
    bool paused_ = false;
    std::vector<std::string> lines_;
};

// ---- TLS ----

// A temporary folder with a test authority and server certificates, made by the openssl tool:
// ca.pem (the authority), good.pem (localhost, signed by it), expired.pem (localhost, signed,
// expired), other.pem (other.example, signed), loopback.pem (localhost and 127.0.0.1, signed),
// self.pem (localhost, self-signed); each with its key <name>.key.
class TestCertificates
{
public:
    TestCertificates()
    {
        char tmpl[] = "/tmp/nettest-certs-XXXXXX";
        if (!mkdtemp(tmpl)) return;
        dir_ = tmpl;
        std::string d = dir_;
        std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        auto run = [](const std::string& cmd)
        { return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; };
        auto sign = [&](const std::string& name, const std::string& host, int days, const std::string& more = "")
        {
            std::string ext = d + "/" + name + ".ext";
            // Written here: a shell redirection would be overridden by run's own.
            std::ofstream(ext) << "subjectAltName=DNS:" << host << more << "\n";
            return run("openssl req -new" + ec + " -keyout " + d + "/" + name + ".key -out " + d + "/" +
                       name + ".csr -subj /CN=" + host) &&
                   run("openssl x509 -req -in " + d + "/" + name + ".csr -CA " + d + "/ca.pem -CAkey " + d +
                       "/ca.key -CAcreateserial -out " + d + "/" + name + ".pem -days " +
                       std::to_string(days) + " -extfile " + ext);
        };
        ok_ = run("openssl req -x509" + ec + " -keyout " + d + "/ca.key -out " + d +
                  "/ca.pem -days 2 -subj /CN=NetTestAuthority") &&
              sign("good", "localhost", 2) && sign("expired", "localhost", -1) &&
              sign("other", "other.example", 2) && sign("loopback", "localhost", 2, ",IP:127.0.0.1") &&
              run("openssl req -x509" + ec + " -keyout " + d + "/self.key -out " + d +
                  "/self.pem -days 2 -subj /CN=localhost -addext subjectAltName=DNS:localhost");
    }
    ~TestCertificates()
    {
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    bool ok() const { return ok_; }
    std::string path(const std::string& file) const { return dir_ + "/" + file; }

private:
    std::string dir_;
    bool ok_ = false;
};

// Answers every request with 200 and the body "hello" (or the body set) over TLS with the given
// certificate; records each request with its body; holds the answers while held.
class LoopbackTlsServer : public LoopbackServer
{
public:
    LoopbackTlsServer(const std::string& certFile, const std::string& keyFile) : LoopbackServer(AF_INET)
    {
        ctx_ = SSL_CTX_new(TLS_server_method());
        if (!ctx_ || SSL_CTX_use_certificate_chain_file(ctx_, certFile.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(ctx_, keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
        {
            if (listenFd_ >= 0) close(listenFd_);
            listenFd_ = -1;
            return;
        }
        startAccepting();
    }
    ~LoopbackTlsServer() override
    {
        setHeld(false);
        stop();
        SSL_CTX_free(ctx_);
    }
    void setReplyBody(const std::string& body)
    {
        std::lock_guard<std::mutex> lock(m_);
        body_ = body;
    }
    // While held, a request is recorded and answered only after the hold ends.
    void setHeld(bool held)
    {
        std::lock_guard<std::mutex> lock(m_);
        held_ = held;
        cv_.notify_all();
    }
    std::vector<HttpRequestRecord> requests()
    {
        std::lock_guard<std::mutex> lock(m_);
        return requests_;
    }
    bool waitForRequests(size_t n)
    {
        return waitFor(m_, cv_, [&] { return requests_.size() >= n; });
    }
    std::string url(std::string_view path) const
    {
        return "https://localhost:" + std::to_string(port_) + std::string(path);
    }
    int handshakes() const { return handshakes_.load(); }

private:
    void serve(int fd) override
    {
        // Writes to a client that gave up on the handshake must not raise SIGPIPE.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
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
            if (headEnd != std::string::npos) readTlsRequest(ssl, req, headEnd, &rec);
            std::string body;
            {
                std::unique_lock<std::mutex> lock(m_);
                if (headEnd != std::string::npos) requests_.push_back(rec);
                cv_.notify_all();
                cv_.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return !held_ || stopping(); });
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

    // The request line, headers and the body of Content-Length (after a 100 Continue when asked).
    static void readTlsRequest(SSL* ssl, std::string& req, size_t headEnd, HttpRequestRecord* rec)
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
        if (rec->header("Expect").find("100") != std::string::npos)
        {
            static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
            SSL_write(ssl, kContinue, int(sizeof kContinue - 1));
        }
        size_t length = std::strtoul(rec->header("Content-Length").c_str(), nullptr, 10);
        if (length > (64u << 20)) length = 0;
        char buf[65536];
        while (rest.size() < length)
        {
            int n = SSL_read(ssl, buf, sizeof buf);
            if (n <= 0) break;
            rest.append(buf, static_cast<size_t>(n));
        }
        rec->body = rest.substr(0, length);
    }

    SSL_CTX* ctx_ = nullptr;
    std::atomic<int> handshakes_{0};
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<HttpRequestRecord> requests_;
    std::string body_ = "hello";
    bool held_ = false;
};

} // namespace nettest
