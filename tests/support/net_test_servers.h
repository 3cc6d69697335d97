// Loopback servers for network tests: an HTTP server (routes, given statuses, recorded
// requests, held and cut replies), a TCP line server and a TLS server with certificates made
// by the openssl tool. Each serves 127.0.0.1 (or ::1), bounds every wait and stops in its
// destructor. The bodies are in net_test_servers.cpp (the tests' support library).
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
int listenLoopback(int family, uint16_t* port);

bool sendAll(int fd, std::string_view data);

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
    explicit LoopbackServer(int family, uint16_t port = 0);
    virtual ~LoopbackServer();
    void startAccepting();
    // Called by the most derived destructor.
    void stop();
    // Waits until fd is readable; false on stop or after ms.
    bool waitReadable(int fd, int ms = kWaitMs) const;
    bool stopping() const;
    // Handles one accepted connection on its own thread; closes it after.
    virtual void serve(int fd) = 0;

    int family_;
    int listenFd_ = -1;
    int stopFd_ = -1;
    uint16_t port_ = 0;

private:
    void acceptLoop();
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

    std::string header(std::string_view name) const;
};

// The header lines of a request head whose request line ends at lineEnd.
void HttpParseHeaders(const std::string& head, size_t lineEnd, HttpRequestRecord& rec);

struct MultipartPart
{
    std::string name;
    std::string fileName;
    bool hasFileName = false;
    std::string data;
};

// Parts of a multipart/form-data body; empty when it is malformed.
std::vector<MultipartPart> parseMultipart(const std::string& body, const std::string& contentType);

class LoopbackHttpServer : public LoopbackServer
{
public:
    explicit LoopbackHttpServer(int family = AF_INET, uint16_t port = 0);
    ~LoopbackHttpServer() override;

    std::string url(std::string_view path) const;
    // Reply for a path (the target without its query).
    void route(const std::string& path, HttpReply reply);
    // Answers a path by a function of the request (run with the server's lock held: it must not call
    // the server). A route of the same path goes first.
    void handle(const std::string& path, std::function<HttpReply(const HttpRequestRecord&)> handler);
    // Answers every path that has no route, handler or ending of its own (as handle; without it such
    // a path gets 404 "missing").
    void handleOthers(std::function<HttpReply(const HttpRequestRecord&)> handler);
    void serveFile(const std::string& path, std::string bytes);
    // Serves the bytes for every path that ends with the suffix and has no route of its own (for
    // clients that put a folder of their own in front of the name).
    void serveFileEndingWith(const std::string& suffix, std::string bytes);
    void redirect(const std::string& path, int status, const std::string& location);
    std::vector<HttpRequestRecord> requests();
    bool waitForRequests(size_t n);
    void release();

private:
    // Reads one request; false when the connection ended or is malformed.
    bool readRequest(int fd, std::string& buf, HttpRequestRecord* rec);
    bool readMore(int fd, std::string& buf);
    void serve(int fd) override;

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
std::vector<HttpRequestRecord> RequestsWithout(LoopbackHttpServer& server, const std::string& prefix);

// ---- TCP lines ----

// Accepts clients one after another; records the lines each sends (split at "\n").
class LoopbackLineServer : public LoopbackServer
{
public:
    explicit LoopbackLineServer(int family = AF_INET);
    ~LoopbackLineServer() override;

    bool waitForClients(size_t n);
    bool waitForLines(size_t n);
    bool waitForClientGone();
    std::vector<std::string> lines();
    // Raw bytes to the current client.
    bool send(std::string_view bytes);
    void closeClient();
    // While paused the server reads nothing, so the client's sends pile up.
    void setPaused(bool paused);

private:
    void serve(int fd) override;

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
    TestCertificates();
    ~TestCertificates();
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
    LoopbackTlsServer(const std::string& certFile, const std::string& keyFile);
    ~LoopbackTlsServer() override;
    void setReplyBody(const std::string& body);
    // While held, a request is recorded and answered only after the hold ends.
    void setHeld(bool held);
    std::vector<HttpRequestRecord> requests();
    bool waitForRequests(size_t n);
    std::string url(std::string_view path) const;
    int handshakes() const { return handshakes_.load(); }

private:
    void serve(int fd) override;
    // The request line, headers and the body of Content-Length (after a 100 Continue when asked).
    static void readTlsRequest(SSL* ssl, std::string& req, size_t headEnd, HttpRequestRecord* rec);

    SSL_CTX* ctx_ = nullptr;
    std::atomic<int> handshakes_{0};
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<HttpRequestRecord> requests_;
    std::string body_ = "hello";
    bool held_ = false;
};

} // namespace nettest
