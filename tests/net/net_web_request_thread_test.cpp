#include "net/net_web_request_thread.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::u16string unescape(const std::u16string& in)
{
    MOS_StringT<24, 1> s = NET_WebRequestThread::WebRequestThread_UnescapeText(
        MOS_StringTemp(in.data(), static_cast<int32_t>(in.size())));
    return std::u16string(s.StringMemory_GetText(), static_cast<size_t>(s.StringMemory_GetLength()));
}
} // namespace

TEST(UnescapeText, Table)
{
    struct Case
    {
        std::u16string in, out;
    } cases[] = {
        {u"", u""},
        {u"plain text", u"plain text"},
        {u"&lt;b&gt; &quot;x&quot; &apos;y&apos; a&amp;b", u"<b> \"x\" 'y' a&b"},
        {u"&LT;", u""}, // names are case-sensitive; unknown ones vanish
        {u"a&nbsp;b", u"ab"},
        {u"&#x41;&#65;", u"AA"},
        {u"&#x1F600;", u"\U0001F600"},
        {u"&# 65;&#--65;", u"AA"}, // a space is skipped; two minus signs cancel
        {u"&#a-65;", u"\uFFFD"},   // "-" switches the sign: negative becomes U+FFFD
        {u"\\u00e9t\\u00E9", u"\u00e9t\u00e9"},
        {u"\\U0041", u"A"},
        {u"\\ud83d\\ude00", u"\U0001F600"}, // an escaped surrogate pair
        {u"x&", u"x"},                      // trailing ampersand
        {u"a&b c", u"a"},                   // no semicolon: the rest is the name
        {u"&#66", u"B"},
        {u"back\\slash", u"back\\slash"},
        {u"\\u", u"\\u"}, // too short: copied
        {u"\\u41", u"\\u41"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.in.begin(), c.in.end()));
        EXPECT_EQ(unescape(c.in), c.out);
    }
}

TEST(UnescapeText, StaysInsideTheTextAndEmitsOnlyScalarValues)
{
    // Three characters after the letter: read those three, not a fourth beyond the end.
    std::u16string buffer = u"\\u041Z";
    MOS_StringT<24, 1> s =
        NET_WebRequestThread::WebRequestThread_UnescapeText(MOS_StringTemp(buffer.data(), 5));
    ASSERT_EQ(s.StringMemory_GetLength(), 1);
    EXPECT_EQ(s[0], u'A');

    struct Case
    {
        std::u16string in, out;
    } cases[] = {
        {u"&#xD800;", u"\uFFFD"},
        {u"&#55296;", u"\uFFFD"},
        {u"&#x110000;", u"\uFFFD"},
        {u"&#99999999999999999999999;", u"\uFFFD"},
        {u"&#xFFFFFFFFFFFFFFFFFFFFFFFF;", u"\uFFFD"},
        {u"\\ud83dx", u"\uFFFDx"}, // lone high surrogate
        {u"\\ude00", u"\uFFFD"},   // lone low surrogate
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.in.begin(), c.in.end()));
        EXPECT_EQ(unescape(c.in), c.out);
    }
}

// ---- the request thread against the loopback HTTP server ----

#include "../support/net_test_servers.h"
#include "support/narrow.h"

#include <chrono>
#include <thread>

namespace
{
using Request = NET_WebRequestThread::WebRequest;

Request MakeRequest(const std::string& url, int32_t method, const std::string& parameters, uint64_t user)
{
    Request r;
    r.url = MOS_StringT<24, 1>(url.c_str());
    r.method = method;
    r.parameters = MOS_StringT<24, 1>(parameters.c_str());
    r.userValue = user;
    return r;
}

// Takes n results, polling until they are there or the bound passes.
std::vector<Request> TakeResults(NET_WebRequestThread& thread, size_t n)
{
    std::vector<Request> out;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(nettest::kWaitMs);
    while (out.size() < n && std::chrono::steady_clock::now() < end)
    {
        Request r;
        if (thread.WebRequestThread_PopResult(r))
            out.push_back(r);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return out;
}
} // namespace

TEST(WebRequestThread, RequestsRepliesRedirectsAndStatusClassesInOrder)
{
    nettest::LoopbackHttpServer server;
    ASSERT_TRUE(server.ok());
    server.serveFile("/get", "got it");
    server.serveFile("/post", "posted");
    server.redirect("/moved", 302, server.url("/get"));
    nettest::HttpReply missing;
    missing.status = 404;
    missing.reason = "Not Found";
    missing.body = "no such thing";
    server.route("/missing", missing);
    nettest::HttpReply broken;
    broken.status = 500;
    broken.reason = "Internal Server Error";
    broken.body = "oops";
    server.route("/broken", broken);

    NET_WebRequestThread thread;
    Request none;
    EXPECT_FALSE(thread.WebRequestThread_PopResult(none));
    EXPECT_EQ(16, none.requestType);

    thread.SendRequest(MakeRequest("", 1, "a=1", 99)); // refused: no URL
    thread.SendRequest(MakeRequest(server.url("/get"), 1, "a=1&b=2", 1));
    thread.SendRequest(MakeRequest(server.url("/post"), 0, "x=%41&y=2", 2));
    thread.SendRequest(MakeRequest(server.url("/moved"), 1, "", 3));
    thread.SendRequest(MakeRequest(server.url("/missing"), 1, "", 4));
    thread.SendRequest(MakeRequest(server.url("/broken"), 0, "z=1", 5));
    thread.SendRequest(MakeRequest(server.url("/get"), 7, "", 6)); // not sent, returned as is

    std::vector<Request> results = TakeResults(thread, 6);
    ASSERT_EQ(6u, results.size());
    for (size_t i = 0; i < results.size(); ++i) EXPECT_EQ(i + 1, results[i].userValue);

    EXPECT_EQ("got it", Narrow(results[0].response));
    EXPECT_EQ("", Narrow(results[0].error));
    // The request body never shows in the response.
    EXPECT_EQ("posted", Narrow(results[1].response));
    EXPECT_EQ("", Narrow(results[1].error));
    EXPECT_EQ("got it", Narrow(results[2].response));
    EXPECT_EQ("", Narrow(results[2].error));
    EXPECT_EQ("no such thing", Narrow(results[3].response));
    EXPECT_NE(std::string::npos, Narrow(results[3].error).find(" - "));
    EXPECT_NE(std::string::npos, Narrow(results[3].error).find("404"));
    EXPECT_EQ("oops", Narrow(results[4].response));
    EXPECT_NE(std::string::npos, Narrow(results[4].error).find("500"));
    EXPECT_EQ(7, results[5].method);
    EXPECT_EQ("", Narrow(results[5].response));
    EXPECT_EQ("", Narrow(results[5].error));

    std::vector<nettest::HttpRequestRecord> seen = server.requests();
    ASSERT_EQ(6u, seen.size()); // the redirect is two requests
    EXPECT_EQ("GET", seen[0].method);
    EXPECT_EQ("/get?a=1&b=2", seen[0].target);
    EXPECT_EQ("POST", seen[1].method);
    EXPECT_EQ("/post", seen[1].target);
    EXPECT_EQ("x=%41&y=2", seen[1].body);
    EXPECT_EQ("application/x-www-form-urlencoded", seen[1].header("Content-Type"));
    EXPECT_EQ("/moved?", seen[2].target);
    EXPECT_EQ("/get", seen[3].target);
    thread.WebRequestThread_Stop();
}

TEST(WebRequestThread, CutBodyIsNotTakenAsTheResponse)
{
    nettest::LoopbackHttpServer server;
    ASSERT_TRUE(server.ok());
    nettest::HttpReply cut;
    cut.body = std::string(1000, 'x');
    cut.cutAfter = 400;
    server.route("/cut", cut);
    NET_WebRequestThread thread;
    thread.SendRequest(MakeRequest(server.url("/cut"), 1, "", 1));
    std::vector<Request> results = TakeResults(thread, 1);
    ASSERT_EQ(1u, results.size());
    EXPECT_EQ("", Narrow(results[0].response));
    EXPECT_FALSE(results[0].error.StringMemory_IsEmpty());
}
