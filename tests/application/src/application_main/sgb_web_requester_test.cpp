/*
 * Runs a web requester against a loopback HTTP server and checks the requests it sends, the events
 * its replies fire and the lines it logs. The fixture hangs the requester in a node tree next to
 * its connection settings, and a listener turns its events into text lines in a vector of the
 * fixture. Requests leave on their own, but a test sees replies only when it beats the requester
 * or passes a result to its handler directly. Tests therefore start the requester first and wait
 * until the server has seen their requests before they beat or read them.
 */
#include "app_test_support.h"
#include "application/src/application_main/sgb_web_requester.h"
#include "asset/sga_asset_services.h"
#include "data/dab_value.h"
#include "data/jsn_json.h"
#include "net/net_web_request_thread.h"
#include "support/net_test_servers.h"

#include <ctime>
#include <memory>
#include <regex>

namespace
{
using Text = SGB_WebRequester::Text;

// Records the requester's events as "Name arg arg".
class RequesterListener : public RTTI_Node
{
public:
    // The vector stays the caller's. The listener only appends to it, so the vector must live as
    // long as events can arrive.
    explicit RequesterListener(std::vector<std::string>* events) : m_Events(events) {}

    // Each event gets its own slot in m_H, so an index may be used only once and must stay below
    // the array's size. The requester must still exist when the listener goes, which is why the
    // fixture's Stop drops the listener first.
    void Connect(SGB_WebRequester& r)
    {
        EVS_Connect(r.PresenceServerAddressReceived, &r, this, m_H[0], &RequesterListener::OnAddress);
        EVS_Connect(r.PresenceServerAddressFailed, &r, this, m_H[1], &RequesterListener::OnAddressFailed);
        EVS_Connect(r.CacheAssetDataReceived, &r, this, m_H[2], &RequesterListener::OnCache);
        EVS_Connect(r.CacheAssetDataFailed, &r, this, m_H[3], &RequesterListener::OnCacheFailed);
        EVS_Connect(r.TranslationReceived, &r, this, m_H[4], &RequesterListener::OnTranslation);
        EVS_Connect(r.DJSearchReceived, &r, this, m_H[5], &RequesterListener::OnDJ);
        EVS_Connect(r.WishlistItemAdded, &r, this, m_H[6], &RequesterListener::OnWish);
        EVS_Connect(r.XPProgressUpdateReceived, &r, this, m_H[7], &RequesterListener::OnXP);
        EVS_Connect(r.ItemBuyReceived, &r, this, m_H[8], &RequesterListener::OnBuy);
        EVS_Connect(r.FileTransferDataReceived, &r, this, m_H[9], &RequesterListener::OnTransferData);
        EVS_Connect(r.FileTransferSuccessReceived, &r, this, m_H[10], &RequesterListener::OnTransferSuccess);
        EVS_Connect(r.CrashDumpUploadDataReceived, &r, this, m_H[11], &RequesterListener::OnCrash);
        EVS_Connect(r.TextureUploadVerifyReceived, &r, this, m_H[12], &RequesterListener::OnVerify);
        EVS_Connect(r.TextureUploadDataReceived, &r, this, m_H[13], &RequesterListener::OnTextureData);
        EVS_Connect(r.TextureUploadFinishReceived, &r, this, m_H[14], &RequesterListener::OnTextureFinish);
    }
    using R1 = EVS_RecordT<Text>;
    using RV = EVS_RecordT<uint64_t, Text>;
    void OnAddress(const R1& r) { Add("Address " + AppNarrow(r.Arg<0>())); }
    void OnAddressFailed(const R1& r) { Add("AddressFailed " + AppNarrow(r.Arg<0>())); }
    void OnCache(const EVS_RecordT<uint32_t, const JSN_Array*>& r)
    {
        // Only the number of array entries is written, not their content: version 12 with the
        // assets [1,2] gives "Cache 12 2".
        Add("Cache " + std::to_string(r.Arg<0>()) + " " + std::to_string(r.Arg<1>()->Node_GetCount()));
    }
    void OnCacheFailed(const R1& r) { Add("CacheFailed " + AppNarrow(r.Arg<0>())); }
    void OnTranslation(const EVS_RecordT<Text, uint64_t, Text>& r)
    {
        Add("Translation " + AppNarrow(r.Arg<0>()) + " " + std::to_string(r.Arg<1>()) + " " +
            AppNarrow(r.Arg<2>()));
    }
    // Only the second argument is recorded. The narrowed text shows a question mark for a
    // character outside ASCII, which the DJ reply test counts on.
    void OnDJ(const EVS_RecordT<uint64_t, Text, Text>& r) { Add("DJ " + AppNarrow(r.Arg<1>())); }
    void OnWish(const R1& r) { Add("Wish " + AppNarrow(r.Arg<0>())); }
    void OnXP(const EVS_RecordT<>&) { Add("XP"); }
    void OnBuy(const EVS_RecordT<uint64_t>& r) { Add("Buy " + std::to_string(r.Arg<0>())); }
    void OnTransferData(const RV& r)
    {
        // The id stands before the text here, while the other handlers of this record type drop
        // it. An empty text leaves a trailing blank, as in "TransferData 4 ", and the expected
        // strings include it.
        Add("TransferData " + std::to_string(r.Arg<0>()) + " " + AppNarrow(r.Arg<1>()));
    }
    void OnTransferSuccess(const RV& r) { Add("TransferSuccess " + AppNarrow(r.Arg<1>())); }
    void OnCrash(const RV& r) { Add("Crash " + AppNarrow(r.Arg<1>())); }
    void OnVerify(const RV& r) { Add("Verify " + AppNarrow(r.Arg<1>())); }
    void OnTextureData(const RV& r) { Add("TextureData " + AppNarrow(r.Arg<1>())); }
    void OnTextureFinish(const RV& r) { Add("TextureFinish " + AppNarrow(r.Arg<1>())); }
    void Add(const std::string& line) { m_Events->push_back(line); }

    std::vector<std::string>* m_Events;
    // One slot for each connection made in Connect; a further event needs a larger array as well
    // as a new index.
    EVS_HandlerTemplate<RequesterListener> m_H[15];
};

// Fixture that owns the node tree and at most one running requester. Start may be called
// repeatedly within a test, each time with another server.
class WebRequester : public AppShellTest
{
protected:
    void SetUp() override
    {
        AppShellTest::SetUp();
        ::setenv("TZ", "UTC-1", 1);
        ::tzset();
        APP_GetServices().clientKey = [](int) { return Text(u"CK-SECRET-1"); };
        // The null value makes this a plain node that only groups the settings. Its children come
        // with the first Start, when a server address is known.
        m_Settings = AddString(&m_Root, u"connection", nullptr);
        // The request thread looks at its queue every millisecond.
        NET_WebRequestThread::WebRequestThread_SetPassMs(1);
    }
    void TearDown() override
    {
        // The requester must leave the tree before DeleteTree runs. Otherwise the tree walk would
        // delete it as a child of the root, and m_Requester would point to freed memory.
        Stop();
        // The pass time is a static setting that outlives the fixture, so it is set back for the
        // tests that follow.
        NET_WebRequestThread::WebRequestThread_SetPassMs(0);
        // Only the nodes below the root are deleted; the root is a member of the fixture.
        // m_Settings dangles from here on.
        DeleteTree(&m_Root);
        ::unsetenv("TZ");
        ::tzset();
        AppShellTest::TearDown();
    }
    // A null value gives a plain node, any other value a string node with one row. An empty text
    // is not null, so "webapiurl" starts as a string node whose row Start can fill later.
    DAB_Node* AddString(DAB_Node* parent, const char16_t* name, const char16_t* value)
    {
        DAB_Node* node = value ? new DAB_String() : new DAB_Node();
        node->Node_SetName(name);
        parent->Node_ChildAttach(node);
        if (value)
        {
            node->Value_SetCount(1);
            static_cast<DAB_String*>(node)->String_SetValue(value, 0);
        }
        return node;
    }
    // Deletes everything below the node, deepest first, and leaves the node itself to the caller.
    // Each child is detached before it is deleted, so the parent never keeps a pointer to a freed
    // node and the count sinks until the loop ends.
    static void DeleteTree(DAB_Node* node)
    {
        while (node->Node_GetNumOfChildren() > 0)
        {
            DAB_Node* child = node->Node_GetChildAt(node->Node_GetNumOfChildren() - 1);
            DeleteTree(child);
            node->Node_ChildDetach(child);
            delete child;
        }
    }
    // A started requester whose web API is the server.
    void Start(nettest::LoopbackHttpServer& server)
    {
        // Ends the requester of an earlier Start, so a test can loop over servers without two
        // requesters hanging in the tree.
        Stop();
        // The setting nodes are made once per fixture. A second Start finds them and only rewrites
        // the address, so no duplicates pile up under the same name.
        if (!m_Settings->Node_GetChild(u"webapiurl", 0))
        {
            AddString(m_Settings, u"webapiurl", u"");
            AddString(m_Settings, u"presencehost", u"presence.tarvo.example.org");
            auto* hosts = static_cast<DAB_String*>(
                AddString(m_Settings, u"djsearchhosts", u"search.tarvo.example.org"));
            // The second row lists the loopback address on purpose: the DJ search test shows that
            // it is refused even though it is listed.
            hosts->Value_SetCount(2);
            hosts->String_SetValue(u"127.0.0.1", 1);
        }
        // Written on each Start because every test server has an address of its own.
        m_Settings->FindNode<DAB_String>(u"webapiurl")
            ->String_SetValue(OS_ToString(port::kernel::Utf8ToUtf16(server.url(""))), 0);
        m_Requester = new SGB_WebRequester();
        m_Root.Node_ChildAttach(m_Requester);
        m_Requester->m_Token = u"TOK-SECRET-2";
        m_Requester->WebRequester_Start();
        // The listener connects after the requester has started, so an event fired during the
        // start would not be recorded.
        m_Listener = std::make_unique<RequesterListener>(&m_Events);
        m_Listener->Connect(*m_Requester);
    }
    // Can be called at any time, also twice in a row or before the first Start, since a null
    // requester ends it early.
    void Stop()
    {
        // The listener's connections go while the requester they refer to still exists.
        m_Listener.reset();
        if (!m_Requester) return;
        m_Requester->WebRequester_Stop();
        m_Root.Node_ChildDetach(m_Requester);
        delete m_Requester;
        // The null marks that nothing runs; without it the next Stop, at the latest the one in
        // TearDown, would delete the requester a second time.
        m_Requester = nullptr;
    }
    // Runs one heart-beat and returns the events it fired, joined in order, such as "Cache 12 2 |
    // Buy 99", or an empty string if none came. Events recorded before the call are dropped, so
    // two calls in a row show which beat delivered what.
    std::string Beat()
    {
        m_Events.clear();
        m_Requester->RTTI_HeartBeatHandler(0, 0, 10, 0.0f, 0.0f);
        std::string out;
        for (const auto& e : m_Events) out += (out.empty() ? "" : " | ") + e;
        return out;
    }

    DAB_Node m_Root;
    DAB_Node* m_Settings = nullptr;
    // Held by the tree while it runs, but deleted by Stop, which detaches it first.
    SGB_WebRequester* m_Requester = nullptr;
    std::unique_ptr<RequesterListener> m_Listener;
    std::vector<std::string> m_Events;
};

// Regular expression for the parameters that follow a request's own ones, so literal dots are
// escaped and the version and time match by shape only. The session key is empty because no test
// login is set at that point.
std::string CommonTail()
{
    // The zone set in SetUp is "UTC-1". POSIX counts such offsets westward, so this is one hour
    // east of UTC: the name is "UTC", the offset "+0100" with its plus sent as %2B, and the
    // difference in minutes -60.
    return "&psessionkey=&ckey=CK-SECRET-1&client=[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+&timestamp=[0-9]{2}\\.[0-"
           "9]{2}\\.[0-9]{4} "
           "[0-9]{2}:[0-9]{2}:[0-9]{2}&tzn=UTC&tzop=%2B0100&tzo=-60";
}
} // namespace

TEST_F(WebRequester, EndpointsSendTheirMethodPathAndParameters)
{
    // No route is set: this test looks only at the requests and never beats the requester, so the
    // replies do not matter.
    nettest::LoopbackHttpServer server;
    Start(server);
    // Routing and cache requests carry no token, so their rows leave it out. The progress request
    // has no parameter before it and therefore spells the token without the leading ampersand.
    const std::string token = "&token=TOK-SECRET-2";
    const std::string common = CommonTail();
    // The second row puts "&group=2" into the user id and expects it as %26group%3D2, so a value
    // cannot add a parameter of its own. The policy text "p%2Bq" is expected unchanged, not
    // encoded a second time.
    const struct
    {
        std::function<void(SGB_WebRequester&)> call;
        const char* path;
        std::string body; // a regular expression
    } cases[] = {
        {[](SGB_WebRequester& r) { r.WebRequester_RequestPresenceRouting(u"42"); }, "/api2j/do/get_routing",
         "user_id=42" + common},
        {[](SGB_WebRequester& r) { r.WebRequester_RequestPresenceRouting(u"42&group=2"); },
         "/api2j/do/get_routing", "user_id=42%26group%3D2" + common},
        {[](SGB_WebRequester& r) { r.WebRequester_RequestConfigCache(12); }, "/api3/config_cache2",
         "type=asset&version=12" + common},
        {[](SGB_WebRequester& r) { r.WebRequester_RequestTranslation(u"u", 7, u"a b&c"); }, "/api3/translate",
         "q=a%20b%26c&target=en" + token + common},
        {[](SGB_WebRequester& r) { r.WebRequester_SendTutorial(u"step1"); }, "/api3/tutorial",
         "type=step1" + token + common},
        {[](SGB_WebRequester& r) { r.WebRequester_AddWishlistItem(5); }, "/api3/wishes_add_item",
         "id=5" + token + common},
        {[](SGB_WebRequester& r) { r.WebRequester_SendAnalytics(u"x=1"); }, "/api3/analytics",
         "dat=x%3D1" + token + common},
        {[](SGB_WebRequester& r) { r.WebRequester_RequestXPProgress(); }, "/api3/xp_progress",
         "token=TOK-SECRET-2" + common},
        {[](SGB_WebRequester& r) { r.WebRequester_RequestItemBuy(3, 9, 1); }, "/api3/shop_buy_item",
         "id=9&curr=1" + token + common},
        {[](SGB_WebRequester& r)
         { r.WebRequester_RequestTransferSignature(3, u"b\u00e4r.png", 100, u"abc"); },
         "/api3/xfer_signature", "filename=b%C3%A4r\\.png&filesize=100&filehash=abc" + token + common},
        {[](SGB_WebRequester& r) { r.WebRequester_SendTransferSuccess(3, 8, u"p%2Bq"); },
         "/api3/xfer_success", "txid=8&policy=p%2Bq" + token + common},
        {[](SGB_WebRequester& r) { r.WebRequester_RequestCrashSignature(3, u"c.dmp", 10, u"h", u"1.2"); },
         "/api3/crash_signature", "filename=c\\.dmp&filesize=10&filehash=h&version=1\\.2" + token + common},
        {[](SGB_WebRequester& r) { r.WebRequester_SendCrashInfo(u"boom", 2, u"k1", u"k2"); },
         "/api3/crash_info",
         "type=2&text=boom&fingerprint=&hardwarekey1=k1&hardwarekey2=k2" + token + common},
        {[](SGB_WebRequester& r) { r.WebRequester_VerifyTransferSuccess(3, 8, u"p"); }, "/api3/xfer_success",
         "txid=8&policy=p" + token + common + "&check=1"},
        {[](SGB_WebRequester& r) { r.WebRequester_RequestTextureSignature(3, u"t.png", 5); },
         "/api3/texture_signature", "filename=t\\.png&filesize=5" + token + common},
        {[](SGB_WebRequester& r) { r.WebRequester_SendTextureSuccess(3, 8, u"p", u"m"); },
         "/api3/texture_success", "txid=8&policy=p&meta=m" + token + common},
    };
    // The server counts all requests since its start, so the number to wait for grows by one with
    // each call. Waiting before the next call also makes the last record the one of this row.
    size_t n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        c.call(*m_Requester);
        ASSERT_TRUE(server.waitForRequests(++n));
        const nettest::HttpRequestRecord request = server.requests().back();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, c.path);
        EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
        // The whole body has to match, so an extra, missing or reordered parameter fails the row.
        EXPECT_TRUE(std::regex_match(request.body, std::regex(c.body))) << request.body;
    }
    // With a presence login the key stands after "&psessionkey=".
    APP_GetServices().sessionKey = [] { return Text(u"SK-SECRET-3"); };
    // The key is set after the start and must still appear, so it has to be read when the request
    // is built.
    m_Requester->WebRequester_RequestConfigCache(1);
    ASSERT_TRUE(server.waitForRequests(++n));
    EXPECT_NE(server.requests().back().body.find("&psessionkey=SK-SECRET-3&ckey="), std::string::npos);
    // The test server switch or option adds the group.
    DAB_S32 testServer;
    testServer.Node_SetName(u"testserver");
    DAB_Node options;
    options.Node_ChildAttach(&testServer);
    testServer.Value_SetCount(1);
    testServer.S32_SetValue(1, 0);
    APP_GetServices().options = &options;
    m_Requester->WebRequester_RequestPresenceRouting(u"7");
    ASSERT_TRUE(server.waitForRequests(++n));
    // A search backwards from position 0 can only match at the start, so this checks the prefix:
    // the group comes before the user id.
    EXPECT_EQ(server.requests().back().body.rfind("group=2&user_id=7&", 0), 0u);
    // Both option nodes live on the stack. The services let go of them first, then the child is
    // detached, before either is destroyed.
    APP_GetServices().options = nullptr;
    options.Node_ChildDetach(&testServer);
}

// Checks the path by which uploads reach the requester: a block of callables and event pointers
// that is filled from it.
TEST_F(WebRequester, TheUploadBlocksTextureSuccessCarriesTheMetaTextWhole)
{
    nettest::LoopbackHttpServer server;
    Start(server);
    SGA_UploadRequests block;
    SGB_PublishUploadRequests(block, m_Requester);
    ASSERT_TRUE(block.sendTextureSuccess);
    // The block must point to the requester's own event and not to a copy, or listeners on the
    // block would hear nothing.
    EXPECT_EQ(block.textureUploadFinishReceived, &m_Requester->TextureUploadFinishReceived);
    // The text holds the characters that have a meaning in a form body, and two outside ASCII. The
    // "%41" in it would come out as "A" if the percent sign itself were not encoded.
    const Text meta(u"{\"ugt\":{\"prev\":\"5,3\",\"n\":\"a&b=c#d%41 \u00e4\u20ac\"}}");
    block.sendTextureSuccess(5123, 12, u"pol", meta);
    ASSERT_TRUE(server.waitForRequests(1));
    const nettest::HttpRequestRecord request = server.requests().back();
    EXPECT_EQ(request.target, "/api3/texture_success");
    const std::string& body = request.body;
    const size_t from = body.find("&meta=");
    ASSERT_NE(from, std::string::npos) << body;
    // The ampersand inside the text is encoded, so the first bare one after the six characters of
    // "&meta=" ends the value.
    const size_t to = body.find('&', from + 6);
    const std::string encoded = body.substr(from + 6, to - from - 6);
    std::string decoded;
    for (size_t i = 0; i < encoded.size(); ++i)
    {
        // Turns each %XX back into one byte: "%26" becomes 38, the ampersand. The index skips the
        // two digits here and the percent sign in the loop's own step. The length test keeps a
        // cut-off escape from being read past the end.
        if (encoded[i] == '%' && i + 2 < encoded.size())
        {
            decoded += char(std::stoi(encoded.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
        else
            decoded += encoded[i];
    }
    // The text comes back as UTF-8, so the two characters outside ASCII appear as two and three
    // bytes.
    EXPECT_EQ(decoded, "{\"ugt\":{\"prev\":\"5,3\",\"n\":\"a&b=c#d%41 \xC3\xA4\xE2\x82\xAC\"}}");
    // The first argument, 5123, is the caller's own id and does not appear among the parameters;
    // 12 is the transaction.
    EXPECT_EQ(body.rfind("txid=12&policy=pol&meta=", 0), 0u) << body;
    EXPECT_NE(body.find("&token=TOK-SECRET-2", to), std::string::npos);
}

// Each row queues the request under test, then a purchase, then a request that the server holds.
// The purchase event shows whether the beat went on after the first result.
TEST_F(WebRequester, RepliesFireTheirEventAndFailuresEndTheBeat)
{
    const struct
    {
        std::function<void(SGB_WebRequester&)> call;
        const char* path;
        int status;
        // Types in the reply matter. The version as text "12" gives 12, but as a number it gives
        // 0. An error of 1 or true is a failure, while the text "1" or false lets the reply
        // through.
        const char* reply;
        // Some failures still fire an event: a verification gives "unknown" for an error without a
        // reason and an empty text for no reply, while an empty object counts as "ok".
        const char* events;
        // True if the same beat goes on to the next result. False means the beat ends after this
        // one, and the purchase has to wait for the next beat.
        bool continues;
    } cases[] = {
        {[](SGB_WebRequester& r) { r.WebRequester_RequestPresenceRouting(u"1"); }, "/api2j/do/get_routing",
         200, R"({"msg":{"presense_connection":"h.example.org:5"}})", "Address h.example.org:5", true},
        {[](SGB_WebRequester& r) { r.WebRequester_RequestPresenceRouting(u"1"); }, "/api2j/do/get_routing",
         200, R"({"msg":{"presense_connection":5}})", "AddressFailed address_not_found", false},
        {[](SGB_WebRequester& r) { r.WebRequester_RequestPresenceRouting(u"1"); }, "/api2j/do/get_routing",
         200, R"({"msg":"x"})", "AddressFailed msg_not_found", false},
        {[](SGB_WebRequester& r) { r.WebRequester_RequestPresenceRouting(u"1"); }, "/api2j/do/get_routing",
         500, "", "Address presence.tarvo.example.org:1864", false},
        {[](SGB_WebRequester& r) { r.WebRequester_RequestPresenceRouting(u"1"); }, "/api2j/do/get_routing",
         200, "not json", "AddressFailed decode_result", false},
        {[](SGB_WebRequester& r) { r.WebRequester_RequestPresenceRouting(u"1"); }, "/api2j/do/get_routing",
         200, R"({"error":1,"msg":"bad"})", "AddressFailed decode_result", false},
        {[](SGB_WebRequester& r) { r.WebRequester_RequestPresenceRouting(u"1"); }, "/api2j/do/get_routing",
         200, R"({"error":"1","msg":{"presense_connection":"a:1"}})", "Address a:1", true},
        {[](SGB_WebRequester& r) { r.WebRequester_RequestPresenceRouting(u"1"); }, "/api2j/do/get_routing",
         200, R"({"error":false,"msg":{"presense_connection":"a:2"}})", "Address a:2", true},
        {[](SGB_WebRequester& r) { r.WebRequester_RequestConfigCache(1); }, "/api3/config_cache2", 200,
         R"({"msg":{"type":"ASSET","version":"12","assets":[1,2]}})", "Cache 12 2", true},
        {[](SGB_WebRequester& r) { r.WebRequester_RequestConfigCache(1); }, "/api3/config_cache2", 200,
         R"({"msg":{"type":"asset","version":12,"assets":[]}})", "Cache 0 0", true},
        {[](SGB_WebRequester& r) { r.WebRequester_RequestConfigCache(1); }, "/api3/config_cache2", 500, "",
         "CacheFailed empty_result", false},
        {[](SGB_WebRequester& r) { r.WebRequester_RequestConfigCache(1); }, "/api3/config_cache2", 200, "{",
         "CacheFailed decode_result", false},
        {[](SGB_WebRequester& r) { r.WebRequester_RequestConfigCache(1); }, "/api3/config_cache2", 200,
         R"({"msg":{"type":"x","assets":[]}})", "CacheFailed illegal_type", false},
        {[](SGB_WebRequester& r) { r.WebRequester_RequestConfigCache(1); }, "/api3/config_cache2", 200,
         R"({"msg":{"type":"asset"}})", "CacheFailed no_data", false},
        {[](SGB_WebRequester& r) { r.WebRequester_RequestTranslation(u"who", 7, u"x"); }, "/api3/translate",
         200, R"({"msg":{"translatedText":"Hallo &amp; mehr"}})", "Translation who 7 Hallo & mehr", true},
        {[](SGB_WebRequester& r) { r.WebRequester_RequestTranslation(u"who", 7, u"x"); }, "/api3/translate",
         200, R"({"msg":{"translatedText":""}})", "", false},
        {[](SGB_WebRequester& r) { r.WebRequester_SendTutorial(u"x"); }, "/api3/tutorial", 500, "", "", true},
        {[](SGB_WebRequester& r) { r.WebRequester_SendAnalytics(u"x"); }, "/api3/analytics", 200, "{", "",
         true},
        {[](SGB_WebRequester& r) { r.WebRequester_AddWishlistItem(1); }, "/api3/wishes_add_item", 200,
         R"({"error":1})", "", false},
        {[](SGB_WebRequester& r) { r.WebRequester_RequestXPProgress(); }, "/api3/xp_progress", 200,
         R"({"msg":{"level_curr_xp":1,"level_next_xp":2,"level_up_xp":true,"level_percent":"5"}})", "XP",
         true},
        {[](SGB_WebRequester& r) { r.WebRequester_RequestTransferSignature(4, u"f", 1, u"h"); },
         "/api3/xfer_signature", 200, R"({"error":true,"msg":{"reason":"r"}})", "TransferData 4 ", true},
        {[](SGB_WebRequester& r) { r.WebRequester_SendTransferSuccess(4, 1, u"p"); }, "/api3/xfer_success",
         200, R"({"msg":{"url":"https://u"}})", "TransferSuccess https://u", true},
        {[](SGB_WebRequester& r) { r.WebRequester_VerifyTransferSuccess(4, 1, u"p"); }, "/api3/xfer_success",
         200, R"({"error":1,"msg":{}})", "Verify unknown", true},
        {[](SGB_WebRequester& r) { r.WebRequester_VerifyTransferSuccess(4, 1, u"p"); }, "/api3/xfer_success",
         500, "", "Verify ", true},
        {[](SGB_WebRequester& r) { r.WebRequester_VerifyTransferSuccess(4, 1, u"p"); }, "/api3/xfer_success",
         200, "{}", "Verify ok", true},
        {[](SGB_WebRequester& r) { r.WebRequester_SendCrashInfo(u"t", 1, u"a", u"b"); }, "/api3/crash_info",
         200, R"({"error":1})", "", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.path) + " " + c.reply);
        // A new server for each row keeps the request count at three and the routes apart.
        nettest::LoopbackHttpServer server;
        nettest::HttpReply reply;
        reply.status = c.status;
        reply.body = c.reply;
        server.route(c.path, reply);
        server.route("/api3/shop_buy_item", nettest::HttpReply{200, "OK", {}, "{}"});
        nettest::HttpReply held;
        // The held reply keeps a third result from turning up in the beats below.
        held.hold = true;
        server.route("/api3/texture_success", held);
        Start(server);
        c.call(*m_Requester);
        m_Requester->WebRequester_RequestItemBuy(99, 1, 1);
        // The third request waits in the server: both results before it are finished.
        m_Requester->WebRequester_SendTextureSuccess(5, 1, u"p", u"m");
        ASSERT_TRUE(server.waitForRequests(3));
        const std::string first = Beat();
        // With a first event "XP" this gives "XP | Buy 99" if the beat continues. A row without an
        // event gives "Buy 99" alone, and one that ends the beat gives just its own event or
        // nothing.
        const std::string expected =
            std::string(c.events) + (c.continues ? (c.events[0] ? " | Buy 99" : "Buy 99") : "");
        EXPECT_EQ(first, expected);
        if (!c.continues)
        {
            // The result left over from the ended beat is not lost; the next beat delivers it.
            EXPECT_EQ(Beat(), "Buy 99");
        }
        // Let go before Stop, so that the held request can finish while the requester shuts down.
        server.release();
        Stop();
    }
    EXPECT_EQ(m_Requester, nullptr);
    // The log has collected lines over all rows, so these checks stand after the loop.
    EXPECT_TRUE(Logged("request failed, reply msg = bad, type = 0")) << LogText();
    EXPECT_TRUE(Logged("request failed. type = 9, reason = r, info = ")) << LogText();
    EXPECT_TRUE(Logged("request failed (no reply msg). type = 5")) << LogText();
    EXPECT_TRUE(Logged("empty result received (type 1)")) << LogText();
    EXPECT_TRUE(Logged("error decoding result (type 0): not json")) << LogText();
    // Some rows with a failed or broken reply expect neither an event nor an end of the beat;
    // these two types must not leave a line either.
    EXPECT_FALSE(Logged("(type 4)"));
    EXPECT_FALSE(Logged("(type 6)"));
    // The test's keys and tokens all contain this word, so one search finds any of them in the
    // log.
    EXPECT_EQ(LogText().find("SECRET"), std::string::npos) << LogText();
}

TEST_F(WebRequester, EachRoutingRequestHasItsIdAndItsReplyNamesIt)
{
    nettest::LoopbackHttpServer server;
    server.route("/api2j/do/get_routing",
                 nettest::HttpReply{200, "OK", {}, R"({"msg":{"presense_connection":"a:1"}})"});
    Start(server);
    // Zero means that no routing reply has been handled yet, so a request id must never be zero.
    EXPECT_EQ(m_Requester->WebRequester_GetRoutingReplyId(), 0u);
    const uint64_t first = m_Requester->WebRequester_RequestPresenceRouting(u"1");
    // The same user id again still gets a new, larger id.
    const uint64_t second = m_Requester->WebRequester_RequestPresenceRouting(u"1");
    EXPECT_NE(first, 0u);
    EXPECT_GT(second, first);
    ASSERT_TRUE(server.waitForRequests(2));
    // A reply is handled with the id its request was sent with.
    SGB_WebRequester::WebRequest late;
    late.WebRequest_Reset();
    late.requestType = SGB_WebRequester::RT_PRESENCE_ROUTING;
    // The result carries the id of the older request although a newer one is out. The requester
    // must name the request that was answered, not the latest one sent.
    late.userValue = first;
    late.response = Text(u"{\"msg\":{\"presense_connection\":\"b:2\"}}");
    m_Events.clear();
    m_Requester->WebRequester_HandleResult(late);
    EXPECT_EQ(m_Requester->WebRequester_GetRoutingReplyId(), first);
    EXPECT_EQ(m_Events, std::vector<std::string>{"Address b:2"});
}

// A routing request that gets no answer (the web API is down) goes to the last presence address a
// reply gave; the default host only stands in while none was given.
TEST_F(WebRequester, AnUnansweredRoutingFallsBackOnTheLastAddressGiven)
{
    nettest::LoopbackHttpServer server;
    Start(server);
    // Passes a hand-made routing result to the handler and returns the last event it fired. An
    // empty reply stands for a request that got no answer, so nothing has to be sent.
    const auto handle = [&](const char16_t* reply)
    {
        SGB_WebRequester::WebRequest result;
        result.WebRequest_Reset();
        result.requestType = SGB_WebRequester::RT_PRESENCE_ROUTING;
        result.response = Text(reply);
        m_Events.clear();
        m_Requester->WebRequester_HandleResult(result);
        return m_Events.empty() ? std::string("<none>") : m_Events.back();
    };
    const struct
    {
        const char16_t* reply;
        const char* event;
    } steps[] = {
        {u"", "Address presence.tarvo.example.org:1864"},
        {u"{\"msg\":{\"presense_connection\":\"127.0.0.1:47402\"}}", "Address 127.0.0.1:47402"},
        {u"", "Address 127.0.0.1:47402"},
        {u"{\"msg\":{\"presense_connection\":\"\"}}", "AddressFailed address_not_found"},
        {u"", "Address 127.0.0.1:47402"},
        {u"{\"msg\":{\"presense_connection\":\"h:9\"}}", "Address h:9"},
        {u"", "Address h:9"},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(AppNarrow(Text(step.reply)));
        EXPECT_EQ(handle(step.reply), step.event);
    }
}

TEST_F(WebRequester, DJSearchesGoOnlyToListedHttpsHosts)
{
    nettest::LoopbackHttpServer server;
    Start(server);
    for (const char16_t* url :
         {u"http://search.tarvo.example.org/q", u"https://other.example.org/q", u"https://127.0.0.1/q",
          u"https://localhost/q", u"https://192.168.1.2/q", u"https://169.254.1.1/q", u"file:///etc/passwd"})
    {
        SCOPED_TRACE(AppNarrow(url));
        // Cleared for each address, or the line of the first refusal would satisfy all the later
        // checks.
        m_Log->m_Lines.clear();
        m_Requester->WebRequester_RequestDJSearch(1, Text(url), u"a=b");
        EXPECT_TRUE(Logged("RT_DJ_SEARCH: address refused")) << LogText();
    }
    // A refused search is only logged; it fires no event.
    EXPECT_EQ(Beat(), "");
}

TEST_F(WebRequester, LogLinesMaskKeysAndTokens)
{
    nettest::LoopbackHttpServer server;
    Start(server);
    APP_GetServices().sessionKey = [] { return Text(u"SK-SECRET-3"); };
    (void)m_Requester->WebRequester_GetCommonParameters();
    JSN_Json document;
    // The text is no valid JSON, so decoding returns 0 and logs the text. The 2 is the request
    // type named in that line.
    EXPECT_EQ(
        m_Requester->WebRequester_DecodeResultString(u"SK-SECRET-3 TOK-SECRET-2 CK-SECRET-1 {", 2, document),
        0);
    // Each of the three values turns into four asterisks, while the rest of the text, here the
    // brace, stays readable.
    EXPECT_TRUE(Logged("error decoding result (type 2): **** **** **** {")) << LogText();
    EXPECT_EQ(LogText().find("SECRET"), std::string::npos) << LogText();
}

TEST_F(WebRequester, ResultsOfOtherTypesAndDJRepliesAreHandledInPlace)
{
    nettest::LoopbackHttpServer server;
    Start(server);
    SGB_WebRequester::WebRequest result;
    // The end marker of the types is logged by its name, an unknown number such as 17 as the
    // number itself. Both count as handled and return 1.
    result.requestType = SGB_WebRequester::RT_NUMOF;
    EXPECT_EQ(m_Requester->WebRequester_HandleResult(result), 1);
    EXPECT_TRUE(Logged("unhandled request type: RT_NUMOF"));
    result.requestType = 17;
    EXPECT_EQ(m_Requester->WebRequester_HandleResult(result), 1);
    EXPECT_TRUE(Logged("unhandled request type: 17"));

    // A DJ reply arrives as UTF-8 bytes, one per unit.
    m_Events.clear();
    result.requestType = SGB_WebRequester::RT_DJ_SEARCH;
    // Nine units for nine bytes: the accented letter takes two of them and the euro sign three.
    result.response = OS_WidenBytes("caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(m_Requester->WebRequester_HandleResult(result), 1);
    ASSERT_EQ(m_Events.size(), 1u);
    // One question mark for each character shows that the bytes were joined to characters first;
    // undecoded, five units outside ASCII would be left.
    EXPECT_EQ(m_Events[0], "DJ caf? ?");
    result.response = Text();
    result.error = u"28 - timeout";
    // An empty reply with an error text still returns 1; the failure shows only in the log.
    EXPECT_EQ(m_Requester->WebRequester_HandleResult(result), 1);
    EXPECT_TRUE(Logged("RT_DJ_SEARCH: empty or error result received: 28 - timeout")) << LogText();
}
