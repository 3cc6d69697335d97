/*
 * Runs HTTP, upload and TLS calls against loopback servers and checks both ends: what the call
 * returned and what the server recorded. A recorder handed to the component turns its callbacks
 * into short texts, so a test can compare their order and codes. Replies are registered on the
 * server before the call that asks for them. Recorders are declared before the component that
 * calls them, so they are destroyed after it. The URL splitter is tested from a table without a
 * server.
 */
#include "port/net/net_http.h"

#include "support/net_test_servers.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace nettest;

namespace
{
// Records the events of a component as short texts and the transferred bytes by direction.
struct Recorder : port::net::HttpEvents
{
    // Entries stand in the order of the callbacks. Transfers are left out, since their number
    // depends on how the bytes happen to arrive.
    std::vector<std::string> log;
    std::string sent, received;
    // Empty until response data arrives, so a test may call back() or front() only when it expects
    // some.
    std::vector<int32_t> percents; // of the response direction

    void OnConnected(int32_t s, std::string_view) override
    {
        log.push_back("connected " + std::to_string(s));
    }
    void OnDisconnected(int32_t s, std::string_view) override
    {
        log.push_back("disconnected " + std::to_string(s));
    }
    void OnEndTransfer(int32_t d) override { log.push_back("end " + std::to_string(d)); }
    void OnError(int32_t c, std::string_view) override { log.push_back("error " + std::to_string(c)); }
    void OnStatus(std::string_view v, int32_t c, std::string_view d) override
    {
        log.push_back("status " + std::string(v) + " " + std::to_string(c) + " " + std::string(d));
    }
    // Direction 0 is the request and any other value the response, matching "end 0" and "end 1" in
    // the log. Pieces are appended, so the strings hold whole bodies however they were split.
    void OnTransfer(int32_t d, int64_t, int32_t pct, std::span<const uint8_t> data) override
    {
        (d ? received : sent).append(data.begin(), data.end());
        if (d) percents.push_back(pct);
    }
    // Ignores position and repetition; tests that care about order compare the log itself.
    bool has(const std::string& entry) const { return std::find(log.begin(), log.end(), entry) != log.end(); }
};
} // namespace

TEST(Http, GetDeliversEventsInOrderAndTheBody)
{
    LoopbackHttpServer server;
    server.serveFile("/file.txt", std::string(3000, 'z'));
    Recorder rec;
    port::net::Http http(&rec);
    ASSERT_EQ(http.Config("UserAgent=tarvo"), port::net::kOk);
    ASSERT_EQ(http.Get(server.url("/file.txt?v=1")), port::net::kOk) << http.LastError();
    EXPECT_EQ(http.TransferredData(), std::string(3000, 'z'));
    EXPECT_EQ(rec.received, http.TransferredData());
    EXPECT_EQ(http.StatusCode(), 200);
    // Stops the test when entries are missing, because the indexed reads below would run past the
    // end.
    ASSERT_GE(rec.log.size(), 4u);
    EXPECT_EQ(rec.log[0], "connected 0");
    EXPECT_EQ(rec.log[1], "status HTTP/1.1 200 OK");
    EXPECT_EQ(rec.log[2], "end 1");
    EXPECT_EQ(rec.log[3], "disconnected 0");
    // The length is known here, so the last piece brings the count to 3000 of 3000 bytes.
    EXPECT_EQ(rec.percents.back(), 100);
    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "GET");
    // The query string belongs to the request target and must reach the server unchanged.
    EXPECT_EQ(reqs[0].target, "/file.txt?v=1");
    EXPECT_EQ(reqs[0].header("User-Agent"), "tarvo");
}

TEST(Http, StatusesAboveTwoHundredNinetyNineFailWithTheirLine)
{
    struct Case
    {
        int status;
        const char* reason;
        // The rows bracket the limit: 299 still succeeds and 304 fails just like the 4xx and 5xx
        // statuses.
        int32_t result;
    } cases[] = {{200, "OK", port::net::kOk},
                 {204, "No Content", port::net::kOk},
                 {299, "Odd", port::net::kOk},
                 {304, "Not Modified", port::net::kErrHttpStatus},
                 {404, "Not Found", port::net::kErrHttpStatus},
                 {410, "Gone", port::net::kErrHttpStatus},
                 {503, "Service Unavailable", port::net::kErrHttpStatus},
                 {599, "Odd", port::net::kErrHttpStatus}};
    LoopbackHttpServer server;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.status);
        HttpReply reply;
        reply.status = c.status;
        reply.reason = c.reason;
        // HTTP allows no body in 204 and 304 replies, so these two expect empty data.
        reply.body = c.status == 204 || c.status == 304 ? "" : "body of " + std::to_string(c.status);
        // Each round replaces the reply for the same path, and a new component below starts
        // without state from the round before.
        server.route("/s", reply);
        Recorder rec;
        port::net::Http http(&rec);
        EXPECT_EQ(http.Get(server.url("/s")), c.result);
        EXPECT_EQ(http.StatusCode(), c.status);
        // A failing status still delivers its body and the end of transfer. The failure shows in
        // the return value, LastError and the error event.
        EXPECT_EQ(http.TransferredData(), reply.body);
        EXPECT_TRUE(rec.has("end 1"));
        if (c.result != port::net::kOk)
        {
            // For 404 this gives "HTTP protocol error. 404 Not Found".
            std::string line = "HTTP protocol error. " + std::to_string(c.status) + " " + c.reason;
            EXPECT_EQ(http.LastError(), line);
            EXPECT_TRUE(rec.has("error 151"));
        }
    }
}

TEST(Http, RedirectsByMode)
{
    LoopbackHttpServer server;
    server.redirect("/a", 302, "/b");
    server.serveFile("/b", "bee");
    // This address leads back to itself, so the call can end only when the client gives up
    // following.
    server.redirect("/loop", 302, "/loop");
    // Nothing needs to listen at the target: the expected code is the redirect error, not a
    // connection error, so the change of scheme alone decides.
    server.redirect("/tls", 302, "https://127.0.0.1:1/x");
    {
        Recorder rec;
        port::net::Http http(&rec);
        http.SetFollowRedirects(port::net::kRedirectSameScheme);
        ASSERT_EQ(http.Get(server.url("/a")), port::net::kOk) << http.LastError();
        EXPECT_EQ(http.TransferredData(), "bee");
        // Each hop reports its own status, so one call logs both the 302 and the final 200.
        EXPECT_TRUE(rec.has("status HTTP/1.1 302 Found"));
        EXPECT_TRUE(rec.has("status HTTP/1.1 200 OK"));
        EXPECT_EQ(http.Get(server.url("/loop")), port::net::kErrRedirect);
        EXPECT_EQ(http.Get(server.url("/tls")), port::net::kErrRedirect); // another scheme
    }
    {
        // A new component, because the mode set above stays with the other one. It also shows that
        // a component works without an event receiver.
        port::net::Http http;
        EXPECT_EQ(http.Get(server.url("/a")), port::net::kErrHttpStatus); // never follows by default
        EXPECT_EQ(http.StatusCode(), 302);
    }
}

TEST(Http, PostSendsBodyAndTypeAndKeepsDirectionsApart)
{
    LoopbackHttpServer server;
    server.serveFile("/api", "{\"ok\":1}");
    Recorder rec;
    port::net::Http http(&rec);
    // Sent byte for byte: the "%20" is neither decoded nor encoded a second time, as the recorder
    // and the server both confirm.
    http.SetPostData("a=1&b=%20");
    ASSERT_EQ(http.Post(server.url("/api")), port::net::kOk) << http.LastError();
    EXPECT_EQ(rec.sent, "a=1&b=%20");
    EXPECT_EQ(rec.received, "{\"ok\":1}");
    // A post closes the request direction with its own end event, apart from "end 1" for the
    // reply.
    EXPECT_TRUE(rec.has("end 0"));
    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "POST");
    EXPECT_EQ(reqs[0].body, "a=1&b=%20");
    // No type was set, so this is the default for posted data.
    EXPECT_EQ(reqs[0].header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST(Http, BodiesWithoutLengthEndAtOneHundredPercent)
{
    LoopbackHttpServer server;
    HttpReply chunked;
    // The size of a chunked body is known only when its last chunk has arrived.
    chunked.chunked = true;
    chunked.body = std::string(450, 'c');
    server.route("/chunked", chunked);
    HttpReply closing;
    // Here the closing of the connection is the sole mark of the end.
    closing.noLength = true;
    closing.body = "until close";
    server.route("/closing", closing);
    for (const char* path : {"/chunked", "/closing"})
    {
        SCOPED_TRACE(path);
        Recorder rec;
        port::net::Http http(&rec);
        ASSERT_EQ(http.Get(server.url(path)), port::net::kOk) << http.LastError();
        // At least one piece with an unknown share, given as -1, and then the closing 100 that is
        // reported once the end is certain.
        ASSERT_GE(rec.percents.size(), 2u);
        EXPECT_EQ(rec.percents.front(), -1);
        EXPECT_EQ(rec.percents.back(), 100);
        EXPECT_TRUE(rec.has("end 1"));
    }
}

TEST(Http, CutReplyIsIncompleteWithoutEndOfTransfer)
{
    LoopbackHttpServer server;
    HttpReply cut;
    cut.body = std::string(1000, 'x');
    // The server stops after 400 of the 1000 bytes, so the last share reported is 400 / 1000, or
    // 40 percent.
    cut.cutAfter = 400;
    server.route("/cut", cut);
    Recorder rec;
    port::net::Http http(&rec);
    EXPECT_EQ(http.Get(server.url("/cut")), port::net::kErrIncomplete);
    // The part that did arrive stays readable after the failure.
    EXPECT_EQ(http.TransferredData().size(), 400u);
    EXPECT_EQ(rec.percents.back(), 40);
    // The end event is kept for complete bodies, so a receiver can tell a cut reply from a
    // finished one.
    EXPECT_FALSE(rec.has("end 1"));
    EXPECT_TRUE(rec.has("error 155"));
}

// One component answers call after call: a reply whose first header line is folded (a continuation
// with nothing to continue) after an ordinary reply is refused, and the next call
// works again.
TEST(Http, FoldedFirstHeaderAfterAnOrdinaryReplyIsRefused)
{
    LoopbackHttpServer server;
    HttpReply plain;
    // These headers give the component something to remember. The folded line of the next reply
    // must not be joined to a header of this one.
    plain.headers = {{"X-First", "one"}, {"X-Second", "two"}};
    plain.noLength = true;
    plain.body = "plain";
    server.route("/plain", plain);
    HttpReply folded;
    // The leading tab makes this line a continuation in HTTP syntax.
    folded.headers = {{"\tX-Folded", "y"}};
    folded.body = "folded";
    server.route("/folded", folded);
    server.serveFile("/after", "after");
    Recorder rec;
    port::net::Http http(&rec);
    ASSERT_EQ(http.Get(server.url("/plain")), port::net::kOk) << http.LastError();
    // Only the refusal matters here; the test does not fix which code is returned.
    EXPECT_NE(http.Get(server.url("/folded")), port::net::kOk);
    // Shows that the refused reply leaves nothing behind that could disturb the next call, and
    // that its data is replaced.
    ASSERT_EQ(http.Get(server.url("/after")), port::net::kOk) << http.LastError();
    EXPECT_EQ(http.TransferredData(), "after");
}

TEST(Http, ConnectionFailuresAreConnectEvents)
{
    uint16_t closedPort = 0;
    // Binding a listener and closing it at once yields a port where nobody listens, so the
    // connection attempt is refused rather than left to time out.
    int fd = listenLoopback(AF_INET, &closedPort);
    ASSERT_GE(fd, 0);
    close(fd);
    Recorder rec;
    port::net::Http http(&rec);
    EXPECT_EQ(http.Get("http://127.0.0.1:" + std::to_string(closedPort) + "/"), port::net::kErrConnRefused);
    // The whole log is compared: a failed connection gives one connected event with a non-zero
    // code, and neither an error nor a disconnected event follows.
    EXPECT_EQ(rec.log, std::vector<std::string>{"connected 10061"});
    rec.log.clear();
    // The top-level name "invalid" is reserved and does not resolve.
    int32_t r = http.Get("http://no-such-host.invalid/");
    EXPECT_EQ(r, port::net::kErrHostNotFound);
    EXPECT_EQ(rec.log, std::vector<std::string>{"connected 11001"});
}

TEST(Http, IPv6OnlyWhenConfigured)
{
    LoopbackHttpServer server6(AF_INET6);
    if (!server6.ok()) GTEST_SKIP() << "no IPv6 loopback";
    server6.serveFile("/six", "6");
    port::net::Http http;
    EXPECT_NE(http.Get(server6.url("/six")), port::net::kOk); // IPv4 only by default
    // The setting acts on the next call of the same component, so no new one is needed after the
    // failed attempt.
    ASSERT_EQ(http.Config("UseIPv6=2"), port::net::kOk);
    ASSERT_EQ(http.Get(server6.url("/six")), port::net::kOk) << http.LastError();
    EXPECT_EQ(http.TransferredData(), "6");
}

TEST(Http, RefusedAddressesAndLimits)
{
    LoopbackHttpServer server;
    server.serveFile("/big", std::string(5000, 'b'));
    Recorder rec;
    port::net::Http http(&rec);
    // Two foreign schemes, an empty text and one without "://" are all refused with the same code.
    for (const char* url : {"ftp://127.0.0.1/x", "file:///etc/passwd", "", "http//x"})
    {
        SCOPED_TRACE(url);
        EXPECT_EQ(http.Get(url), port::net::kErrBadUrl);
    }
    ASSERT_EQ(http.Config("MaxBodySize=4096"), port::net::kOk);
    // The body has 5000 bytes, 904 more than the limit allows.
    EXPECT_EQ(http.Get(server.url("/big")), port::net::kErrTooLarge);
    // A setting needs the form name=value; a text without "=" is refused.
    EXPECT_EQ(http.Config("Nonsense"), port::net::kErrBadConfig);
}

TEST(Http, InterruptFromAnotherThreadEndsTheCall)
{
    LoopbackHttpServer server;
    HttpReply held;
    // The server keeps this reply back until release(), so the call below stays blocked and can be
    // interrupted.
    held.hold = true;
    server.route("/slow", held);
    port::net::Http http;
    std::thread t(
        [&]
        {
            // Waits for the request to arrive, so the interrupt meets a call that is really under
            // way.
            if (server.waitForRequests(1)) http.Interrupt();
        });
    EXPECT_EQ(http.Get(server.url("/slow")), port::net::kErrInterrupted);
    // Joined before the next call, so that no late interrupt can hit it.
    t.join();
    // The reply is let go only after the call has returned, so it cannot be what ended the wait.
    server.release();
    server.serveFile("/next", "fine");
    EXPECT_EQ(http.Get(server.url("/next")), port::net::kOk); // a later call is not affected
}

TEST(Http, ReentrantCallFromAnEventIsBusy)
{
    LoopbackHttpServer server;
    server.serveFile("/x", "x");
    // The receiver and the component need each other: the receiver is built first and gets its
    // pointer once the component exists.
    struct Reenter : port::net::HttpEvents
    {
        port::net::Http* http = nullptr;
        int32_t inner = -1;
        void OnEndTransfer(int32_t d) override
        {
            // Called while the outer call is still running. Nothing has to listen at this address,
            // as the busy check comes before any connection.
            if (d) inner = http->Get("http://127.0.0.1:1/");
        }
    } ev;
    port::net::Http http(&ev);
    ev.http = &http;
    // The refused inner call does not disturb the outer one, which still succeeds.
    EXPECT_EQ(http.Get(server.url("/x")), port::net::kOk);
    EXPECT_EQ(ev.inner, port::net::kErrBusy);
}

TEST(WebUpload, MultipartBodyAsTheServerReceivesIt)
{
    LoopbackHttpServer server;
    server.serveFile("/up", "OK stored");
    Recorder rec;
    port::net::WebUpload up(&rec);
    ASSERT_EQ(up.AddFormVar("key", "user/1.png"), port::net::kOk);
    // Line breaks inside a value must survive, although multipart bodies use the same bytes to
    // separate their parts.
    ASSERT_EQ(up.AddFormVar("policy", "a b\r\nc"), port::net::kOk);
    // The length is given because the data holds a zero byte, at which a plain C string would end
    // after 4 of the 7 bytes.
    std::string bytes("\x89PNG\0\r\n", 7);
    up.SetFileName("1.png");
    // The span only refers to the string, which therefore has to stay alive and unchanged until
    // the upload is done.
    up.SetFileData(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_EQ(up.Upload(server.url("/up")), port::net::kOk) << up.LastError();
    EXPECT_EQ(up.TransferredData(), "OK stored");
    EXPECT_EQ(rec.received, "OK stored");

    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "POST");
    // The boundary between the parts is named in the Content-Type header, so the body cannot be
    // split without it.
    auto parts = parseMultipart(reqs[0].body, reqs[0].header("Content-Type"));
    // Two form variables and the file, in that order: the file comes last under the field name
    // "file".
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].name, "key");
    EXPECT_EQ(parts[0].data, "user/1.png");
    EXPECT_FALSE(parts[0].hasFileName);
    EXPECT_EQ(parts[1].name, "policy");
    EXPECT_EQ(parts[1].data, "a b\r\nc");
    EXPECT_EQ(parts[2].name, "file");
    EXPECT_EQ(parts[2].fileName, "1.png");
    EXPECT_EQ(parts[2].data, bytes);

    // After a reset: an empty file alone, and an error status.
    up.Reset();
    // No data is set after the reset, so the file name alone must still produce a part, with empty
    // content.
    up.SetFileName("empty.txt");
    server.route("/up", HttpReply{403, "Forbidden", {}, "denied"});
    EXPECT_EQ(up.Upload(server.url("/up")), port::net::kErrHttpStatus);
    EXPECT_EQ(up.TransferredData(), "denied");
    reqs = server.requests();
    // The server's list keeps growing, so the second upload is at index 1.
    parts = parseMultipart(reqs[1].body, reqs[1].header("Content-Type"));
    // A single part shows that the reset dropped both form variables along with the file.
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].fileName, "empty.txt");
    EXPECT_EQ(parts[0].data, "");
}

TEST(Tls, CertificateAndHostNameAreChecked)
{
    TestCertificates certs;
    ASSERT_TRUE(certs.ok()) << "the openssl tool could not make the test certificates";
    struct Case
    {
        // Base name of a .pem and .key pair. The pair "other" is refused for its name alone: the
        // next test accepts it when asking for other.example.
        const char* cert;
        int32_t result;
    } cases[] = {{"good", port::net::kOk},
                 {"self", port::net::kErrTls},
                 {"expired", port::net::kErrTls},
                 {"other", port::net::kErrTls}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.cert);
        LoopbackTlsServer server(certs.path(std::string(c.cert) + ".pem"),
                                 certs.path(std::string(c.cert) + ".key"));
        ASSERT_TRUE(server.ok());
        Recorder rec;
        port::net::Http http(&rec);
        // Set for the refused certificates too, so their failure cannot come from a missing
        // authority.
        ASSERT_EQ(http.Config("TrustedCAFile=" + certs.path("ca.pem")), port::net::kOk);
        EXPECT_EQ(http.Get(server.url("/")), c.result) << http.LastError();
        // When the handshake is refused, no reply data reaches the caller.
        EXPECT_EQ(http.TransferredData(), c.result == port::net::kOk ? "hello" : "");
        // Compares two booleans: the error event must appear for each refused certificate and must
        // be absent for the good one.
        EXPECT_EQ(rec.has("error 270"), c.result != port::net::kOk);
    }
    // Without the authority even the good certificate is refused.
    LoopbackTlsServer server(certs.path("good.pem"), certs.path("good.key"));
    port::net::Http http;
    EXPECT_EQ(http.Get(server.url("/")), port::net::kErrTls);
}

TEST(Tls, AHostGivenItsAddressIsReachedUnderItsOwnName)
{
    TestCertificates certs;
    ASSERT_TRUE(certs.ok()) << "the openssl tool could not make the test certificates";
    LoopbackTlsServer server(certs.path("other.pem"), certs.path("other.key"));
    ASSERT_TRUE(server.ok());
    const std::string port = std::to_string(server.port());
    port::net::Http http;
    ASSERT_EQ(http.Config("TrustedCAFile=" + certs.path("ca.pem")), port::net::kOk);
    // The value has the form host:port:address. These lack parts, have an empty host or address,
    // or give a port that is zero, above 65535 or not a number.
    for (const char* bad : {"ResolveHost=other.example", "ResolveHost=:443:127.0.0.1", "ResolveHost=h:0:127.0.0.1",
                            "ResolveHost=h:70000:127.0.0.1", "ResolveHost=h:443:", "ResolveHost=h:x:127.0.0.1"})
        EXPECT_EQ(http.Config(bad), port::net::kErrBadConfig) << bad;
    // The entry holds for one host and port and supplies the address itself, so the reserved name
    // other.example needs no lookup.
    ASSERT_EQ(http.Config("ResolveHost=other.example:" + port + ":127.0.0.1"), port::net::kOk);
    // The certificate is checked against the name asked for.
    EXPECT_EQ(http.Get("https://other.example:" + port + "/"), port::net::kOk) << http.LastError();
    EXPECT_EQ(http.TransferredData(), "hello");
    // Same server and address under another name. The certificate does not cover localhost, so the
    // mapping alone does not make it acceptable.
    ASSERT_EQ(http.Config("ResolveHost=localhost:" + port + ":127.0.0.1"), port::net::kOk);
    EXPECT_EQ(http.Get("https://localhost:" + port + "/"), port::net::kErrTls);
}

TEST(ParseUrl, HostAndPathTable)
{
    struct Case
    {
        const char* url;
        // Lower case, without user, password, port or the brackets of an IPv6 address. It is empty
        // when the URL has no scheme or names no host.
        const char* host;
        // Keeps case and escapes but drops the fragment, and becomes "/" when a host has no path.
        // A backslash counts as a slash, so "evil.example\@good.example" ends its host before the
        // "@" instead of treating the first name as a user.
        const char* path;
    } cases[] = {
        {"http://Example.COM/a/b?x=1&y=%20", "example.com", "/a/b?x=1&y=%20"},
        {"https://example.com", "example.com", "/"},
        {"https://user:pw@good.example:8443/p#frag", "good.example", "/p"},
        {"http://evil.example\\@good.example/", "evil.example", "/@good.example/"},
        {"http://[::1]:80/v6", "::1", "/v6"},
        {"www.example.com/path?q", "", "www.example.com/path?q"},
        {"http://", "", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.url);
        // No error code is returned: a text without a scheme is recognised by its empty host and
        // comes back whole as the path.
        port::net::UrlParts p = port::net::ParseUrl(c.url);
        EXPECT_EQ(p.host, c.host);
        EXPECT_EQ(p.pathAndQuery, c.path);
    }
}
