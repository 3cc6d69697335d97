/*
 * Feeds literal strings to the browser protocol's parsers and compares what comes out. The stages
 * are tested apart: MessageFramer cuts the byte stream at each NUL, ParseMessage turns one cut
 * text into a Message, and the Read functions take typed fields out of it. CheckText judges a
 * page's text only after its envelope has been accepted. Several tests reuse one output object
 * across calls, so leftovers from an earlier parse would show.
 */
#include "port/browser/browser_errors.h"
#include "port/browser/browser_protocol.h"
#include "support/network_error_names.h"

#include <gtest/gtest.h>

#include <string>

using namespace port::browser;

TEST(BrowserErrors, TheTableBothWays)
{
    // The loop below checks only the rows that exist, so a dropped row would go unnoticed without
    // this count.
    ASSERT_EQ(std::size(kTstNetworkErrorNames), 49u);
    for (const auto& [code, name] : kTstNetworkErrorNames)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(ErrorName(code), name);
        EXPECT_EQ(ErrorCode(name), code);
        EXPECT_EQ(ErrorCode(std::string("net::") + name), code);
    }
    EXPECT_EQ(ErrorCode("net::ERR_BLOCKED_BY_CLIENT"), -2);
    EXPECT_EQ(ErrorName(-1), "");
    EXPECT_EQ(ErrorName(-218), "");
}

TEST(BrowserProtocol, FramingSplitsAtNulAndRefusesOversizedMessages)
{
    MessageFramer f;
    std::string m;
    // The length is given because the text holds a NUL: 8 bytes of message, the NUL and 5 bytes of
    // the next message make 14. From the pointer alone the view would end at the NUL.
    f.Feed(std::string_view("{\"id\":1}\0{\"id\"", 14));
    ASSERT_EQ(f.Next(&m), MessageFramer::Result::kMessage);
    EXPECT_EQ(m, "{\"id\":1}");
    EXPECT_EQ(f.Next(&m), MessageFramer::Result::kNeedMore);
    f.Feed(std::string_view(":2}\0", 4));
    ASSERT_EQ(f.Next(&m), MessageFramer::Result::kMessage);
    EXPECT_EQ(m, "{\"id\":2}");

    MessageFramer big;
    // One byte over the limit and no NUL: the refusal must not wait for a terminator that may
    // never come.
    big.Feed(std::string(kMaxMessageBytes + 1, ' '));
    EXPECT_EQ(big.Next(&m), MessageFramer::Result::kTooLarge);
}

TEST(BrowserProtocol, EnvelopesAndTheirKinds)
{
    Message m;
    ASSERT_TRUE(ParseMessage(R"({"id":7,"result":{"targetId":"T"}})", &m));
    EXPECT_EQ(m.id, 7);
    std::string s;
    EXPECT_TRUE(ReadResultString(m, "targetId", &s));
    EXPECT_EQ(s, "T");
    ASSERT_TRUE(ParseMessage(R"({"id":8,"error":{"code":-32000,"message":"no"}})", &m));
    EXPECT_TRUE(m.failed);
    EXPECT_EQ(m.errorText, "no");
    // m held a targetId from the reply with id 7; a failed reply must not let it through.
    EXPECT_FALSE(ReadResultString(m, "targetId", &s));
    for (const char* bad : {"[1]", "\"x\"", "{\"id\":\"1\"}", "{\"method\":5}",
                            "{\"method\":\"a\",\"params\":[]}", "{}", "{\"id\":1", "not json"})
    {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseMessage(bad, &m));
    }
    // A page's lone surrogate reads as a broken text, not as a broken message.
    ASSERT_TRUE(ParseMessage(
        R"({"method":"Runtime.bindingCalled","params":{"name":"b","payload":"P\udc00y","executionContextId":1}})",
        &m));
    BindingCall call;
    ASSERT_TRUE(ReadBindingCalled(m, &call));
    EXPECT_EQ(CheckText(&call.payload, 100, false), TextCheck::kBroken);
    // Broken text is emptied in place, so no half-valid payload is left to use.
    EXPECT_EQ(call.payload, "");
    ASSERT_TRUE(ParseMessage(R"({"method":"x","params":{"t":"\ud83d\ude00"}})", &m));
    s = m.body["t"].get<std::string>();
    EXPECT_EQ(CheckText(&s, 100, true), TextCheck::kOk);
}

TEST(BrowserProtocol, TextsAreBoundedAndChecked)
{
    std::string t = "abc";
    EXPECT_EQ(CheckText(&t, 3, true), TextCheck::kOk);
    t = "abcd";
    EXPECT_EQ(CheckText(&t, 3, true), TextCheck::kCut);
    EXPECT_EQ(t, "abc");
    t = "a\xF0\x9F\x98\x80"; // a and one character of two units
    // The bound counts UTF-16 units: 1 for the a and 2 for the emoji make 3. Cutting at 2 would
    // split the pair, so the whole character goes.
    EXPECT_EQ(CheckText(&t, 2, true), TextCheck::kCut);
    EXPECT_EQ(t, "a");
    t = "ab\xC3";
    EXPECT_EQ(CheckText(&t, 100, false), TextCheck::kBroken);
    t = std::string(10, 'a') + "\xED\xA0\x80"; // an encoded surrogate after the bound
    // The bound of 4 falls well before the bad bytes, yet the answer is kBroken: the whole text is
    // checked, not just the part that would be kept.
    EXPECT_EQ(CheckText(&t, 4, false), TextCheck::kBroken);
}

TEST(BrowserProtocol, PageCallPayloads)
{
    // The third value converts as JavaScript does to an unsigned 32-bit number: -1 wraps to
    // 4294967295, 4294967297.5 loses its fraction and then 2^32, leaving 1, and a text that is no
    // number gives 0. Null counts as absent, not as 0.
    struct Case
    {
        const char* payload;
        bool ok;
        const char* name;
        const char* data;
        std::optional<uint32_t> third;
    } cases[] = {
        {R"(["a","b"])", true, "a", "b", std::nullopt},
        {R"(["a","b",null])", true, "a", "b", std::nullopt},
        {R"(["a","b",1])", true, "a", "b", 1u},
        {R"(["a","b",2])", true, "a", "b", 2u},
        {R"(["a","b","x"])", true, "a", "b", 0u},
        {R"(["a","b",-1])", true, "a", "b", 4294967295u},
        {R"(["a","b",4294967297.5])", true, "a", "b", 1u},
        {R"(["a"])", false, "", "", std::nullopt},
        {R"(["a","b",1,2])", false, "", "", std::nullopt},
        {R"([1,"b"])", false, "", "", std::nullopt},
        {R"([1,2])", false, "", "", std::nullopt},
        {R"({"a":"b"})", false, "", "", std::nullopt},
        {"not json", false, "", "", std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.payload);
        PageCallPayload p;
        std::string why;
        ASSERT_EQ(ReadPageCall(c.payload, &p, &why), c.ok);
        if (!c.ok)
        {
            EXPECT_FALSE(why.empty());
            continue;
        }
        EXPECT_EQ(p.name, c.name);
        EXPECT_EQ(p.data, c.data);
        EXPECT_EQ(p.third, c.third);
    }
    PageCallPayload p;
    std::string why;
    // Two proper strings, so only the size can refuse it: the x's alone reach the limit and the 8
    // characters around them go over.
    EXPECT_FALSE(ReadPageCall("[\"a\",\"" + std::string(kMaxPageCallBytes, 'x') + "\"]", &p, &why));
}

// A drop-down list's report: its box, chosen item and items, each checked before it is taken.
TEST(BrowserProtocol, ListReports)
{
    // s is the index of the chosen item, -1 for none, so two items allow -1, 0 and 1. Each item is
    // a pair of a text and a boolean.
    const struct
    {
        std::string list;
        bool ok;
    } cases[] = {
        {R"({"x":2,"y":3,"w":40,"h":20,"s":1,"i":[["a",false],["b",true]]})", true},
        {R"({"x":2,"y":3,"w":40,"h":20,"s":-1,"i":[]})", true},
        {R"({"x":2,"y":3,"w":40,"h":20,"s":2,"i":[["a",false],["b",true]]})", false}, // chosen past the end
        {R"({"x":2,"y":3,"w":40,"h":20,"s":-2,"i":[["a",false]]})", false},
        {R"({"x":2,"y":3,"w":-1,"h":20,"s":0,"i":[["a",false]]})", false},
        {R"({"x":2,"y":3,"w":40,"h":20,"s":0,"i":[["a"]]})", false},
        {R"({"x":2,"y":3,"w":40,"h":20,"s":0,"i":[[1,false]]})", false},
        {R"({"x":2,"y":3,"w":40,"h":20,"s":0,"i":"a"})", false},
        {R"({"x":2,"y":3,"w":40,"h":20,"s":0})", false},
        {R"("a")", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.list);
        WorldReport r;
        ASSERT_EQ(ReadWorldReport(R"({"k":"select","v":)" + c.list + "}", &r), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(r.kind, WorldReport::kSelect);
        EXPECT_EQ(std::vector<int32_t>({r.select.x, r.select.y, r.select.width, r.select.height}),
                  std::vector<int32_t>({2, 3, 40, 20}));
    }
    std::string many;
    // Runs through i == kMaxSelectItems, one item more than allowed; the rest of the report is
    // valid.
    for (size_t i = 0; i <= kMaxSelectItems; ++i) many += std::string(i ? "," : "") + R"(["a",false])";
    WorldReport r;
    EXPECT_FALSE(ReadWorldReport(R"({"k":"select","v":{"x":0,"y":0,"w":1,"h":1,"s":0,"i":[)" + many + "]}}", &r));
}

TEST(BrowserProtocol, Base64)
{
    std::string out;
    ASSERT_TRUE(DecodeBase64("aGVsbG8=", &out));
    EXPECT_EQ(out, "hello");
    // out still holds hello, so empty input has to clear it as well as succeed.
    ASSERT_TRUE(DecodeBase64("", &out));
    EXPECT_EQ(out, "");
    for (const char* bad : {"aGVsbG8", "aGV=bG8=", "a!==", "===="})
    {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(DecodeBase64(bad, &out));
    }
}
