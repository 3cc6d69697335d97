// The web-application bridge: its name tables, sending and the held message, the client key, the
// item context, the deferred queue, the dispatch frame and its readers, and the road from pages.
#include "web/spa_web_interface.h"

#include "application/src/application_main/sgb_factory.h"
#include "asset/sga_asset_data_loader.h"
#include "base/mos_unicode.h"
#include "chat/chat_proxy.h"
#include "data/dab_value.h"
#include "data/jsn_json.h"
#include "files/mos_shuffle.h"
#include "net/net_transport_client_ipw_txt.h"
#include "net/net_url.h"
#include "platform/os_global_events.h"
#include "platform/os_windows.h"
#include "port/kernel/kernel_files.h"
#include "presence/sgd_object.h"
#include "presence/sgd_options.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_presence_services.h"
#include "protocol/room/anw_connection_scene.h"
#include "support/log_capture.h"
#include "support/presence_roles_stand_ins.h"
#include "ui/observers/sgi_interface_controller.h"
#include "support/ui_roles_stand_ins.h"
#include "web/net_web_browser_cef.h"
#include "web/spa_messages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace
{
using SpaT = SPA_WebInterface::Text;

SpaT SpaW(const std::string& s)
{
    SpaT out;
    MOS_StringT_SetFromUTF8(out, s.data(), static_cast<int32_t>(s.size()));
    return out;
}

std::string SpaU8(const SpaT& s)
{
    // Three bytes for each UTF-16 unit is the largest need: a single unit takes at most three, and
    // a surrogate pair takes four for two units.
    std::string out(static_cast<size_t>(s.StringMemory_GetLength()) * 3, '\0');
    ptrdiff_t n = MOS_UTF16ToUTF8(s.StringMemory_GetText(), static_cast<size_t>(s.StringMemory_GetLength()),
                                  out.data());
    // A negative count reports a failed conversion, which becomes an empty string.
    out.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return out;
}

std::string SpaJoin(const std::vector<std::string>& v)
{
    std::string out;
    // The separator is added only once there is text, so empty entries at the front leave no
    // trace: "" and "a" give "a".
    for (const std::string& s : v) out += (out.empty() ? "" : " | ") + s;
    return out;
}

class SpaLogSwitches : public ::testing::Environment
{
public:
    SpaLogSwitches()
    {
        // The list is filled at registration, before the first environment's SetUp installs it.
        TestLogSwitches::Add({"-SPA_WebInterface"}, "d,i,w,e");
        TestLogSwitches::Add({"-CON_EnumByString", "-ANW_Marshaler_Base"});
    }
    void SetUp() override
    {
        TestLogSwitches::Install();
        // Read from a table of its own, whichever environment set up first.
        SwitchTable own;
        own.m_Values["-SPA_WebInterface"] = "d,i,w,e";
        own.m_Values["-CON_EnumByString"] = "w,e";
        SPA_WebInterface::GetStaticClass()->Class_ReadLogSwitch();
        // The name tables log under a class of their own, so their switch has to be read
        // separately for the duplicate-name warning to be captured.
        SPA_WebInterface::GetClientToSpaNames()->GetClass()->Class_ReadLogSwitch();
        SPA_WebInterface::GetSpaToClientNames()->GetClass()->Class_ReadLogSwitch();
    }
};
[[maybe_unused]] ::testing::Environment* const g_SpaLogSwitches =
    ::testing::AddGlobalTestEnvironment(new SpaLogSwitches);

// An in-memory line transport: what the connection sends is kept.
class SpaLines : public NET_Transport_Client_IPW_Txt
{
public:
    // Lines that reach the transport are dropped. The tests read them earlier, from the
    // connection's own queue through SpaConnection::Take.
    void Transport_QueueLine(const MOS_StringT<24, 1>&) override {}
    MOS_StringT<24, 1> Transport_GetLine() override { return {}; }
    // Reports a connection at all times, so that no test depends on a network.
    int Transport_IsConnected() override { return 1; }
    int64_t Transport_GetBytesReceived() override { return 0; }
    ConnectResult Transport_GetConnectResult() override { return {}; }
    void Transport_Stop() override {}
};

// The host and port are ignored: whatever address a connection is opened with, it gets a fresh
// in-memory transport.
NET_TransportFactory SpaTransport()
{
    return [](const SpaT&, uint16_t)
    { return std::unique_ptr<NET_Transport_Client_IPW_Txt>(std::make_unique<SpaLines>()); };
}

// A connection of class C whose queued lines the test takes; Open connects and logs it in.
template <class C> class SpaConnection : public C
{
public:
    SpaConnection() : C(SpaTransport()) {}
    void Open()
    {
        this->Marshaler_Connect(SpaT(u"host.test"), SpaT(u"5000"), 0);
        // Set by hand, because no server is there to answer a login. Without it the connection
        // would not count as logged in.
        this->m_LoggedIn = 1;
    }
    // Returns the queued lines and empties the queue, so each check sees only what was sent since
    // the last one.
    std::string Take()
    {
        std::vector<std::string> out;
        for (const auto& m : this->m_Queue) out.push_back(SpaU8(m.m_Text));
        this->m_Queue.clear();
        return SpaJoin(out);
    }
};

// A page whose address the test sets; what the bridge calls on it is recorded.
class SpaPage : public NET_WebBrowserCef5414
{
public:
    // The address of the page that is shown, which the bridge consults when it sends. It is
    // separate from the address given to Say, which is the sender's, so a test can let the two
    // differ.
    Text GetCurrentURL() override { return m_Url; }
    void CallClientToWeb(const Text& name, const Text& data) override
    {
        m_Calls.push_back(SpaU8(name) + " " + SpaU8(data));
    }
    // Recorded with "api" in front to tell it from a plain message: numbers 0 and 21 with name
    // get_x and data "first" read "api 0 21 get_x first".
    void TunnelAPICallToWeb(int64_t a, uint64_t b, const Text& name, const Text& data) override
    {
        m_Calls.push_back("api " + std::to_string(a) + " " + std::to_string(b) + " " + SpaU8(name) + " " +
                          SpaU8(data));
    }
    // A page call of the document at url.
    void Say(const std::string& url, const std::string& name, const std::string& data)
    {
        // Enters where a call from a real document would, so the checks on the caller, the name
        // and the text length all apply.
        OnPageCall(name, data, nullptr, url);
    }
    std::string Take()
    {
        std::string out = SpaJoin(m_Calls);
        m_Calls.clear();
        return out;
    }
    Text m_Url;
    std::vector<std::string> m_Calls;
};

// The clock of the client key. It is a global because the clock hook takes a plain function, and
// it stands still unless a test moves it.
int64_t g_SpaNow = 1700000000;
int64_t SpaNow()
{
    return g_SpaNow;
}

// The bridge with the interface controller, the options, the presence connection (down until
// the test opens it), a room connection and a page on an own site.
class SpaBridge : public ::testing::Test, public RTTI_Node
{
protected:
    // The hooks come first, then the options and the room, and the bridge last, so that it finds
    // its surroundings complete. The presence connection is left closed on purpose, for the tests
    // about waiting.
    void SetUp() override
    {
        NET_URL_SetOwnDomain(MOS_StringTemp(u"tarvo.test"));
        TST_GetUiHost().interfaceController = [this] { return &m_Ui; };
        TST_GetUserSettings().saveToken = [this](const MOS_StringTemp& token)
        { m_Events.push_back("token " + SpaU8(SpaT(token))); };
        TST_GetUserSettings().loadToken = [this] { return m_TokenFile; };
        TST_GetUserSettings().saveConfiguration = [this] { m_Events.push_back("saved"); };
        TST_GetCommands().openDocument = [this](const SpaT& address) { m_Opened.push_back(SpaU8(address)); };
        // Scene 0 is the presence connection, and both -1 and 77 are the room. Any other number,
        // such as the 5 used in the server-call rows, has no connection.
        TST_GetUiHost().findChatScene = [this](int64_t id) -> ANW_Marshaler_Base*
        {
            if (id == 0) return &m_Presence;
            return id == -1 || id == 77 ? &m_Room : nullptr;
        };
        m_Options = static_cast<SGD_Options*>(m_Factory.Node_Create(u"sgd_options", u"options", 0));
        AddOption(u"dab_s32", u"renderquality", "2");
        AddOption(u"dab_s32", u"testserver", "0");
        AddOption(u"dab_string", u"webmenuurl", "");
        AddOption(u"dab_string", u"tunnelpresence", "");
        AddOption(u"dab_string", u"tunnelscene", "");
        TST_GetPresenceHost().options = [this] { return m_Options; };
        m_Room.Open();
        m_Bridge = std::make_unique<SPA_WebInterface>();
        // The handlers are connected before the page is attached, so an event raised while
        // attaching would be recorded too.
        Watch();
        m_Bridge->WebInterface_AttachBrowser(&m_Page);
        m_Page.m_Url = SpaT(u"https://www.tarvo.test/app");
        SPA_SetClientKeyClock(&SpaNow);
        SPA_SetClientKeySecret(SpaT(u"Ab1"));
        // Forgets when the last key was built. Without this, the 300-second period of an earlier
        // test could hold back the first key of the next one.
        SPA_ResetClientKey();
        g_SpaNow = 1700000000;
    }
    void TearDown() override
    {
        // The bridge goes first, while the page, the options and the hooks it may still use are
        // alive.
        m_Bridge.reset();
        // The hooks capture this fixture and must not outlive it.
        TST_ClearUiStandIns();
        TST_GetPresenceHost().options = nullptr;
        DAB_Node* options = m_Options;
        // The options belong to the factory, which takes the address of a base-class pointer,
        // hence the copy. Collecting afterwards finishes the deletion before the factory itself is
        // destroyed.
        m_Factory.Factory_DeleteNode(&options, 0, 1);
        m_Factory.Factory_GarbageCollect();
        SPA_SetClientKeyClock(nullptr);
        SPA_SetClientKeySecret(SpaT());
        NET_URL_SetOwnDomain(MOS_StringTemp(u""));
    }

    // Adds one option with a single value. The value is given as text and converted by the node's
    // type, so "2" becomes a number in a dab_s32. The count has to be set before slot 0 can be
    // written.
    void AddOption(const char16_t* type, const char16_t* name, const char* value)
    {
        DAB_Node* node = m_Factory.Node_Create(MOS_StringTemp(type), MOS_StringTemp(name), 1);
        node->Value_SetCount(1);
        node->Value_SetFromText(0, SpaT(value));
        m_Options->Node_ChildAttach(node);
    }

    // Connects one handler slot to each signal, and all of them write short words into m_Events,
    // so the order across different senders can be checked. The network object is a global
    // instance that exists beyond the fixture.
    void Watch()
    {
        SPA_WebInterface* b = m_Bridge.get();
        EVS_Connect(b->BrowserReady, b, this, m_H[0], &SpaBridge::OnReady);
        EVS_Connect(b->BrowserReload, b, this, m_H[1], &SpaBridge::OnReload);
        EVS_Connect(b->StateEvent, b, this, m_H[2], &SpaBridge::OnState);
        EVS_Connect(b->AssetHostSet, b, this, m_H[3], &SpaBridge::OnHost);
        EVS_Connect(m_Ui.AutoLoginReceived, &m_Ui, this, m_H[4], &SpaBridge::OnLogin);
        EVS_Connect(m_Options->SetRenderQuality, m_Options, this, m_H[5], &SpaBridge::OnQuality);
        EVS_Connect(m_Ui.RequestGarbageCollection, &m_Ui, this, m_H[6], &SpaBridge::OnGarbage);
        OS_NetworkConnection* network = OS_NetworkConnection::GetInstance();
        EVS_Connect(network->NetworkTypeChanged, network, this, m_H[7], &SpaBridge::OnNetwork);
    }
    void OnReady(const EVS_RecordT<>&) { m_Events.push_back("ready"); }
    void OnReload(const EVS_RecordT<>&) { m_Events.push_back("reload"); }
    void OnState(const EVS_RecordT<SPA_WebInterface::ENGINE_STATE, const JSN_Json*>& r)
    {
        m_Events.push_back("state " + std::to_string(r.Arg<0>()));
    }
    // Written as type, host, recovery delay and reset flag, for example "host avatar
    // cdn.tarvo.test 60 1".
    void OnHost(const EVS_RecordT<const SpaT*, const SpaT*, int32_t, int32_t>& r)
    {
        m_Events.push_back("host " + SpaU8(*r.Arg<0>()) + " " + SpaU8(*r.Arg<1>()) + " " +
                           std::to_string(r.Arg<2>()) + " " + std::to_string(r.Arg<3>()));
    }
    void OnLogin(const EVS_RecordT<SpaT>& r) { m_Events.push_back("login " + SpaU8(r.Arg<0>())); }
    void OnQuality(const EVS_RecordT<int32_t>& r)
    {
        m_Events.push_back("quality " + std::to_string(r.Arg<0>()));
    }
    void OnGarbage(const EVS_RecordT<>&) { m_Events.push_back("garbage"); }
    void OnNetwork(const EVS_RecordT<const OS_NetworkConnection::NETWORK_TYPE,
                                     const OS_NetworkConnection::NETWORK_TYPE>& r)
    {
        // Records the second of the two types that the signal carries.
        m_Events.push_back("network " + std::to_string(r.Arg<1>()));
    }

    // Looks the name up in the incoming table and calls the handler directly. This leaves out the
    // checks on the calling page that Say goes through, and it does not make any page the host.
    int32_t Handle(const std::string& name, const std::string& text)
    {
        const int32_t value = SPA_WebInterface::GetSpaToClientNames()->EnumByString_GetEnumByString(
            MOS_StringTemp(SpaW(name)), -1);
        EXPECT_GE(value, 0) << name;
        return m_Bridge->WebInterface_HandleMessageFromSPA(value, SpaW(text));
    }
    // What reached the page in the next 60-per-second beat.
    std::string Beat()
    {
        // Outgoing messages wait in the bridge until a beat of this rate, so a send shows up on
        // the page only after this call.
        m_Bridge->RTTI_HeartBeatHandler(0, 0, 60, 0.0f, 0.0f);
        return m_Page.Take();
    }
    std::string Events()
    {
        std::string out = SpaJoin(m_Events);
        m_Events.clear();
        return out;
    }
    void Ready()
    {
        // The page that says hello becomes the host.
        m_Page.Say("https://www.tarvo.test/app", "w2c_hello", "{}");
        // A failed ASSERT leaves only this helper, not the test that called it. The events are
        // cleared afterwards so that the "ready" of the setup does not appear in the test's own
        // checks.
        ASSERT_NE(m_Bridge->WebInterface_GetFlags() & SPA_WebInterface::FLAG_BROWSER_READY, 0u);
        m_Events.clear();
    }

    LogCapture m_Log;
    SGB_Factory m_Factory;
    SGI_InterfaceController m_Ui;
    SGD_Options* m_Options = nullptr;
    SpaConnection<SGP_PresenceController> m_Presence;
    SpaConnection<ANW_Connection_Scene> m_Room;
    SpaPage m_Page;
    std::unique_ptr<SPA_WebInterface> m_Bridge;
    SpaT m_TokenFile;
    std::vector<std::string> m_Events;
    std::vector<std::string> m_Opened;
    // Last member and so the first to be destroyed, ahead of the senders in the fixture that the
    // handlers are connected to.
    EVS_HandlerTemplate<SpaBridge> m_H[8];
};
} // namespace

TEST(SpaWebNames, BothTablesHoldTheirTextsByValue)
{
    LogCapture log;
    // Constructing a bridge fills both tables, so one has to exist before they are counted.
    SPA_WebInterface first;
    auto* out = SPA_WebInterface::GetClientToSpaNames();
    auto* in = SPA_WebInterface::GetSpaToClientNames();
    // The outgoing values run from 0 to 53, which is 54 numbers less the one without a text.
    EXPECT_EQ(out->EnumByString_GetTree().TreeAVL_GetCount(), 53); // value 46 has no text
    // The incoming values run from 0 to 80 without a gap.
    EXPECT_EQ(in->EnumByString_GetTree().TreeAVL_GetCount(), 81);
    const struct
    {
        int32_t value;
        const char* text;
    } outgoing[] = {{0, "c2p_application_load"},     {16, "c2w_version"},       {17, "c2w_ckey"},
                    {18, "c2w_presence_connection"}, {34, "c2w_context_itemi"}, {46, ""},
                    {47, "c2w_generic_menu"},        {53, "c2w_assettool"}},
      incoming[] = {{0, "w2c_hello"},     {12, "w2c_scene_invite"},  {46, "w2c_render_timeslice"},
                    {64, "w2c_api"},      {72, "c2w_network_state"}, {73, "c2w_keyboard_debug_cmd"},
                    {80, "w2c_assettool"}};
    // The outgoing table is checked from value to text and the incoming one from text to value,
    // which are the directions the bridge uses them in.
    for (const auto& c : outgoing) EXPECT_EQ(SpaU8(out->EnumByString_GetString(c.value)), c.text) << c.value;
    for (const auto& c : incoming)
        EXPECT_EQ(in->EnumByString_GetEnumByString(MOS_StringTemp(SpaW(c.text)), -1), c.value) << c.text;

    // A second bridge registers the same texts again: nothing changes, nothing is logged.
    log.m_Lines.clear();
    SPA_WebInterface second;
    // A text registered again for its own value is accepted silently; only a different text counts
    // as a conflict.
    EXPECT_TRUE(log.m_Lines.empty()) << SpaJoin(log.m_Lines);
    EXPECT_EQ(in->EnumByString_GetTree().TreeAVL_GetCount(), 81);

    // Another text for a value that has one is refused and the first stays.
    EXPECT_FALSE(out->EnumByString_SetString(5, MOS_StringTemp(u"c2w_other")));
    EXPECT_TRUE(log.Has("enum already added with different string (enum/string): 5/c2w_fps"))
        << SpaJoin(log.m_Lines);
    EXPECT_EQ(SpaU8(out->EnumByString_GetString(5)), "c2w_fps");
}

TEST_F(SpaBridge, SendingWaitsForTheReadyPageAndHoldsThePresenceConnection)
{
    // Before "w2c_hello" nothing is kept.
    EXPECT_EQ(m_Bridge->WebInterface_SendMessageToSPA(SpaT(u"c2w_ping"), SpaT(u"{}")), 0);
    EXPECT_TRUE(m_Log.Has("Browser not ready yet for: c2w_ping"));
    // The refused message is in neither queue, so the page will not receive it after its hello
    // either.
    EXPECT_EQ(m_Bridge->WebInterface_GetOutgoingCount(), 0);
    EXPECT_EQ(m_Bridge->WebInterface_GetDeferredCount(), 0);
    Ready();

    const struct
    {
        // Value 14 is the same message as "c2w_ping". Value 46 lies in the range but has no text,
        // and 54 is one past the end; both give 0 and deliver nothing, as does an empty name.
        const char* name; // by name when set, else by value
        int32_t value;
        int32_t result;
        const char* delivered;
    } cases[] = {
        {"c2w_ping", 0, 1, "c2w_ping {\"a\":1}"},
        {nullptr, 14, 1, "c2w_ping {\"a\":1}"},
        {nullptr, 46, 0, ""},
        {nullptr, 54, 0, ""},
        {"", 0, 0, ""},
    };
    for (const auto& c : cases)
    {
        const SpaT text(u"{\"a\":1}");
        const int32_t result = c.name ? m_Bridge->WebInterface_SendMessageToSPA(SpaW(c.name), text)
                                      : m_Bridge->WebInterface_SendMessage(c.value, text);
        EXPECT_EQ(result, c.result) << c.value;
        EXPECT_EQ(Beat(), c.delivered) << c.value;
    }
    EXPECT_TRUE(m_Log.Has("enum does not fit range (num): 54"));

    // By value while the web login is not done: held, the last one only.
    EXPECT_EQ(m_Bridge->WebInterface_SendMessage(18, SpaT(u"{\"n\":1}")), 1);
    // The second message replaces the held one. Both sends report success although nothing has
    // gone out yet.
    EXPECT_EQ(m_Bridge->WebInterface_SendMessage(18, SpaT(u"{\"n\":2}")), 1);
    EXPECT_EQ(Beat(), "");
    // Only the newest connection state is of use to the page, so the slot holds one message and
    // not a list.
    EXPECT_EQ(SpaU8(m_Bridge->WebInterface_GetHeld().text), "{\"n\":2}");
    // By name it is not held.
    EXPECT_EQ(m_Bridge->WebInterface_SendMessageToSPA(SpaT(u"c2w_presence_connection"), SpaT(u"{}")), 1);
    EXPECT_EQ(Beat(), "c2w_presence_connection {}");

    // The login releases the held message once; a second login sends nothing more.
    EXPECT_EQ(Handle("w2c_auth_login", "{\"token\":\"t1\"}"), 1);
    EXPECT_EQ(Beat(), "c2w_presence_connection {\"n\":2}");
    EXPECT_EQ(Handle("w2c_auth_login", "{\"token\":\"t2\"}"), 1);
    EXPECT_EQ(Beat(), "");
    // Each login is passed on to the interface controller; it is just the held message that goes
    // out a single time.
    EXPECT_EQ(Events(), "login t1 | login t2");
}

TEST_F(SpaBridge, ClientKeyIsTheDigestOfSecretSecondsAndNumber)
{
    // The stored text is the scrambled secret.
    const std::u16string plain = u"Kq7secretTextForTests";
    std::u16string scrambled;
    // The client key code undoes this scrambling before it builds the digest, so the test has to
    // scramble its plain secret with the same alphabet first.
    MOS_Shuffle(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", 0)
        .Shuffle_Apply(scrambled, plain, 0, 0);
    SPA_SetClientKeySecret(SpaT(MOS_StringTemp(scrambled.data(), static_cast<int32_t>(scrambled.size()))));
    const struct
    {
        int64_t now;
        // A key is the digest in hex, the seconds and a number, joined by hyphens. The clock is
        // fixed, so the number can be written down: 43831 for 1700000000 and 211613 for 5489.
        const char* key;
    } cases[] = {
        {1700000000, "fd4910851e82903cef6491257655466d-1700000000-43831"},
        {5489, "cdccc44b4da32b587412410da3f9917e-5489-211613"},
    };
    for (const auto& c : cases)
    {
        g_SpaNow = c.now;
        // The argument 1 forces a build whatever the time since the last one.
        EXPECT_EQ(SpaU8(SPA_GetClientKey(1)), c.key);
    }

    // Unforced: nothing within 300 s of the last build; forced builds restart the period.
    g_SpaNow = 1700000000;
    // This forced build starts the period at 1700000000. At 299 seconds an unforced request still
    // gets nothing, at 300 it gets a key, and asking again in the same second gets nothing,
    // because that build began a new period.
    EXPECT_FALSE(SPA_GetClientKey(1).StringMemory_IsEmpty());
    g_SpaNow += 299;
    EXPECT_TRUE(SPA_GetClientKey(0).StringMemory_IsEmpty());
    g_SpaNow += 1;
    EXPECT_FALSE(SPA_GetClientKey(0).StringMemory_IsEmpty());
    EXPECT_TRUE(SPA_GetClientKey(0).StringMemory_IsEmpty());
    EXPECT_FALSE(SPA_GetClientKey(1).StringMemory_IsEmpty());
    // The forced key just before restarted the period as well, so an unforced request finds
    // nothing due.
    EXPECT_TRUE(SPA_GetClientKey(0).StringMemory_IsEmpty());

    const std::regex form("[0-9a-f]{32}-([0-9]+)-([0-9]+)");
    for (int64_t seed = 1; seed <= 1000; ++seed)
    {
        // Times 7919 seconds apart give a thousand different seeds for the number, which must stay
        // between 1 and 1000000 for each.
        g_SpaNow = seed * 7919;
        const std::string key = SpaU8(SPA_GetClientKey(1));
        std::smatch m;
        // Stops on a mismatch, since the groups read below exist only after a match.
        ASSERT_TRUE(std::regex_match(key, m, form)) << key;
        EXPECT_EQ(m[1].str(), std::to_string(g_SpaNow));
        const long number = std::stol(m[2].str());
        EXPECT_TRUE(number >= 1 && number <= 1000000) << key;
    }
}

TEST_F(SpaBridge, KeyMessageGoesOutOncePerPeriodWhileReady)
{
    g_SpaNow = 1700000000;
    // The once-per-second beat is the one that builds the key message. Before the page is ready it
    // must not use up the period either, or the same second could give no key after Ready.
    m_Bridge->RTTI_HeartBeatHandler(0, 0, 1, 0.0f, 0.0f);
    EXPECT_EQ(Beat(), "");
    Ready();
    // One beat queues the message and the 60-per-second beat inside Beat delivers it.
    m_Bridge->RTTI_HeartBeatHandler(0, 0, 1, 0.0f, 0.0f);
    const std::string sent = Beat();
    EXPECT_EQ(sent.rfind("c2w_ckey {\"ckey\":\"", 0), 0u) << sent;
    // The number is the same 43831 as for the longer secret at this second, so it follows from the
    // time and not from the secret. The digest is left out of the comparison.
    EXPECT_NE(sent.find("-1700000000-43831\"}"), std::string::npos) << sent;
    // Ten seconds later the 300-second period is still running, so no second key goes out.
    g_SpaNow += 10;
    m_Bridge->RTTI_HeartBeatHandler(0, 0, 1, 0.0f, 0.0f);
    EXPECT_EQ(Beat(), "");
    g_SpaNow = 1700000000;
}

TEST_F(SpaBridge, ItemContextNamesTheItemOrNone)
{
    Ready();
    // Without an item the message still goes out, with id 0 and none of the item's fields, so the
    // page can tell that nothing is chosen.
    EXPECT_EQ(m_Bridge->WebInterface_SendItemContext(nullptr, 77, SpaT(u"aim")), 1);
    EXPECT_EQ(Beat(), "c2w_context_itemi {\"scene_id\":77,\"action\":\"aim\",\"id\":0}");

    SGD_Object item;
    item.m_ObjectId = 12;
    item.m_Type = SpaT(u"pet");
    item.m_SlotNames = SpaT(u"hat");
    item.m_Image = SpaT(u"i.png");
    item.m_OwnerId = 5;
    item.m_Meta = SpaT(u"m");
    item.m_TemplateMeta = SpaT(u"t");
    item.m_Name = SpaT(u"Rex");
    m_Bridge->WebInterface_SendItemContext(&item, 77, SpaT(u"aim"));
    // The whole text is compared, so the order of the fields counts too. Slot names travel as
    // "slots" and the template's meta as "metat".
    EXPECT_EQ(Beat(), "c2w_context_itemi {\"scene_id\":77,\"action\":\"aim\",\"id\":12,\"type\":\"pet\","
                      "\"slots\":\"hat\",\"image\":\"i.png\",\"owner_id\":5,\"meta\":\"m\",\"metat\":\"t\","
                      "\"name\":\"Rex\"}");
}

TEST_F(SpaBridge, PresenceStateWaitsForTheConnectionInABoundedQueue)
{
    // The message is accepted with 1 although it cannot be carried out yet, because the presence
    // connection is still down.
    EXPECT_EQ(Handle("w2c_state", "{\"state\":\"presence\"}"), 1);
    EXPECT_EQ(Beat(), "");
    EXPECT_EQ(Events(), "");
    // Still one after a beat: the message was tried, found the connection down and was put back
    // without being lost or doubled.
    EXPECT_EQ(m_Bridge->WebInterface_GetDeferredCount(), 1);
    m_Presence.Open();
    // Handled in the next beat; a message deferred again during a pass waits for the next beat.
    m_Bridge->WebInterface_QueueMessageFromSPA(SPA_WebInterface::W2C_STATE, SpaT(u"{\"state\":\"scene\"}"));
    Beat();
    // The older message comes first, so the order of arrival is kept through the queue: presence
    // is state 4 and scene is state 5.
    EXPECT_EQ(Events(), "state 4 | state 5");
    EXPECT_EQ(m_Bridge->WebInterface_GetDeferredCount(), 0);
    // Takes the connection down again so that the following messages are deferred and not handled.
    m_Presence.Marshaler_Disconnect(1);

    // Sends more messages than the queue has room for. What does not fit is dropped with a log
    // line, and the entries already waiting stay.
    for (int i = 0; i < 65; ++i) Handle("w2c_state", "{\"state\":\"presence\"}");
    EXPECT_EQ(m_Bridge->WebInterface_GetDeferredCount(), SPA_WebInterface::kMaxDeferred);
    EXPECT_TRUE(m_Log.Has("deferred queue full: w2c_state"));
}

TEST_F(SpaBridge, DispatchFrameAndKeyReaders)
{
    // Value 81 is one past the last incoming name. The log line carries the parameters, so an
    // unexpected message can be traced.
    EXPECT_EQ(m_Bridge->WebInterface_HandleMessageFromSPA(81, SpaT(u"{\"x\":1}")), 0);
    EXPECT_TRUE(m_Log.Has("unhandled command: 81, parameters: {\"x\":1}"));
    const struct
    {
        // The result depends on the message. Editing a scene and the hello need readable JSON and
        // give 0 without it, while equipping and observing an item give 1 even for "no json".
        // Reload and resume take no text at all.
        const char* name;
        const char* text;
        int32_t result;
    } frame[] = {
        {"w2c_scene_edit", "x", 0},
        {"w2c_scene_edit", "{}", 1},
        {"w2c_reload", "", 1},
        {"w2c_equip_item", "no json", 1},
        {"w2c_observe_item", "no json", 1},
        {"c2w_keyboard_debug_cmd", "no json", 1},
        {"w2c_hello", "no json", 0},
        {"w2c_render_resume", "", 1},
    };
    for (const auto& c : frame) EXPECT_EQ(Handle(c.name, c.text), c.result) << c.name << " " << c.text;

    JSN_Json document;
    ASSERT_TRUE(document.Json_ReadFromString(
        JSN_View(u"{\"duration\":2,\"off\":0,\"on\":1,\"count\":true,\"name\":5,\"big\":4294967297}"), 0));
    // A whole number in the document is accepted where a float is wanted, and the default of 0.5
    // is not used.
    EXPECT_EQ(SPA_ReadFloat(document, u"duration", 0.5f), 2.0f);
    // Numbers serve as switches, 0 for false and 1 for true, and each default is the opposite
    // value so that falling back would be noticed.
    EXPECT_FALSE(SPA_ReadBool(document, u"off", true));
    EXPECT_TRUE(SPA_ReadBool(document, u"on", false));
    EXPECT_EQ(SPA_ReadInt(document, u"count", 7), 1);
    // A number is not turned into text: a value of the wrong type reads as an empty string.
    EXPECT_EQ(SpaU8(SPA_ReadString(document, u"name")), "");
    // 4294967297 is 2^32 + 1, so cutting it to 32 bits leaves 1, while the 64-bit reader below
    // returns it whole.
    EXPECT_EQ(SPA_ReadInt(document, u"big", 0), 1); // the low 32 bits
    EXPECT_EQ(SPA_ReadU64(document, u"big", 0), 4294967297u);
    // A missing key gives the default, so 9 comes back.
    EXPECT_EQ(SPA_ReadInt(document, u"missing", 9), 9);
}

TEST_F(SpaBridge, SessionMessages)
{
    const struct
    {
        // The rows run in order and build on each other. The second hello is silent because the
        // page is already ready, and the reload ends that state, so the third hello raises the
        // event again. The quality starts at 2, and only a changed value is reported: ULTRA gives
        // 4, high gives 3, and high again gives nothing.
        const char* name;
        // Keys are compared exactly but the quality and state names without case, so
        // RENDER_QUALITY does nothing while ULTRA and Scene work. A flush saves even when the key
        // is unknown. A host message without further fields uses a delay of 60 and a reset of 1,
        // and its host must lie in the own domain and contain no path.
        const char* text;
        int32_t result;
        const char* events;
    } rows[] = {
        {"w2c_hello", "{}", 1, "ready"},
        {"w2c_hello", "{}", 1, ""},
        {"w2c_reload", "", 1, "reload"},
        {"w2c_hello", "{}", 1, "ready"},
        {"w2c_config_set", "{\"key\":\"render_quality\",\"value\":\"ULTRA\"}", 1, "quality 4"},
        {"w2c_config_set", "{\"key\":\"RENDER_QUALITY\",\"value\":\"low\"}", 1, ""},
        {"w2c_config_set", "{\"key\":\"render_quality\",\"value\":\"high\"}", 1, "quality 3"},
        {"w2c_config_set", "{\"key\":\"render_quality\",\"value\":\"high\"}", 1, ""},
        {"w2c_config_set", "{\"key\":\"nothing\",\"flush\":true}", 1, "saved"},
        {"w2c_config_set", "{}", 1, ""},
        {"w2c_config_set", "{\"key\":\"token\",\"value\":\"tok\"}", 1, "token tok"},
        {"w2c_config_set", "{\"key\":\"token\",\"value\":\"tok2\",\"flush\":1}", 1, "token tok2 | saved"},
        {"w2c_auth_login", "{\"token\":\"\"}", 0, ""},
        {"w2c_auth_login", "{}", 0, ""},
        {"w2c_state", "{\"state\":\"scene\"}", 1, "state 5"},
        {"w2c_state", "{\"state\":\"Scene\"}", 1, "state 5"},
        {"w2c_state", "{\"state\":\"scenes\"}", 1, ""},
        {"w2c_state", "{\"state\":\"\"}", 0, ""},
        {"w2c_state", "{}", 0, ""},
        {"w2c_host", "{\"type\":\"avatar\",\"host\":\"\"}", 1, ""},
        {"w2c_host", "{}", 1, ""},
        {"w2c_host", "{\"type\":\"avatar\",\"host\":\"cdn.tarvo.test\"}", 1,
         "host avatar cdn.tarvo.test 60 1"},
        {"w2c_host", "{\"type\":\"avatar\",\"host\":\"cdn.tarvo.test\",\"reset\":false,\"recovery_delay\":5}",
         1, "host avatar cdn.tarvo.test 5 0"},
        {"w2c_host", "{\"type\":\"avatar\",\"host\":\"evil.example\"}", 1, ""},
        {"w2c_host", "{\"type\":\"avatar\",\"host\":\"evil.example/x.tarvo.test\"}", 1, ""},
        {"w2c_request_garbage_collection", "", 1, "garbage"},
        {"w2c_external_url", "{}", 1, ""},
        {"w2c_auth_logout", "no json", 1, ""},
        {"w2c_render_timeslice", "{}", 1, ""},
        {"w2c_config_get", "{}", 1, ""},
    };
    for (const auto& r : rows)
    {
        EXPECT_EQ(Handle(r.name, r.text), r.result) << r.name << " " << r.text;
        // Taking the events after each row also proves that a row with an empty expectation raised
        // nothing.
        EXPECT_EQ(Events(), r.events) << r.name << " " << r.text;
    }
    EXPECT_TRUE(m_Log.Has("illegal token"));
    EXPECT_TRUE(m_Log.Has("illegal state name"));
    EXPECT_TRUE(m_Log.Has("asset host refused: evil.example"));
    // The logins with an empty or missing token must leave no web login behind.
    EXPECT_EQ(m_Bridge->WebInterface_GetFlags() & SPA_WebInterface::FLAG_WEB_LOGIN, 0u);
    // The token goes to the user settings' own store. It must appear neither among the options,
    // which are saved with the configuration, nor in the log.
    EXPECT_EQ(m_Options->FindNode<DAB_Node>(u"spatoken"), nullptr);
    EXPECT_FALSE(m_Log.Has("tok2"));

    // The test-server switch, compared without case.
    const struct
    {
        const char* value;
        // Only "on" switches the server on. "yes" comes after a stored 1, so its 0 shows that any
        // other value switches it off. The last row leaves 1, which the reply for test_server
        // below relies on.
        int32_t stored;
    } servers[] = {{"on", 1}, {"yes", 0}, {"ON", 1}};
    for (const auto& s : servers)
    {
        Handle("w2c_config_set", std::string("{\"key\":\"test_server\",\"value\":\"") + s.value + "\"}");
        EXPECT_EQ(m_Options->FindNode<DAB_S32>(u"testserver")->S32_GetValue(0), s.stored) << s.value;
    }

    // Replies of "w2c_config_get".
    m_Options->FindNode<DAB_S32>(u"renderquality")->S32_SetValue(7, 0);
    // Stands in for the saved token file, which the reply for the key "token" is read from.
    m_TokenFile = SpaT(u"filetoken");
    m_Page.Say("https://www.tarvo.test/app", "w2c_hello", "{}"); // the page becomes the host
    // Discards what was already waiting, so that the first reply is compared alone.
    Beat();
    const struct
    {
        const char* key;
        const char* reply;
    } gets[] = {
        {"render_quality", "c2w_config_set {\"key\":\"render_quality\",\"value\":\"off\"}"},
        {"test_server", "c2w_config_set {\"key\":\"test_server\",\"value\":\"on\"}"},
        {"web_url", "c2w_config_set {\"key\":\"web_url\",\"value\":\"\"}"},
        {"token", "c2w_config_set {\"key\":\"token\",\"value\":\"filetoken\"}"},
        {"tunnel_scene", ""},
    };
    // The tunnel lists can be set by a page but not read back. Asking for one is logged and gets
    // no reply, though the message itself still counts as handled.
    for (const auto& g : gets)
    {
        EXPECT_EQ(Handle("w2c_config_get", std::string("{\"key\":\"") + g.key + "\"}"), 1);
        EXPECT_EQ(Beat(), g.reply) << g.key;
    }
    EXPECT_TRUE(m_Log.Has("unhandled request: tunnel_scene"));

    // The asset time slice: paced on machines below power class 2 only.
    OS_Windows* os = OS_GetInstance();
    ASSERT_NE(os, nullptr);
    // The pacing depends on the machine that runs the test, so the expectation is worked out from
    // its power class. A weaker machine gets 8 when no time is given and otherwise the given 20.
    const bool strong = os->OS_GetMachinePowerClass() >= 2;
    Handle("w2c_render_timeslice", "{}");
    EXPECT_EQ(SGA_AssetData::GetStaticResourcecScheduler().interval, strong ? 0 : 8);
    Handle("w2c_render_timeslice", "{\"time_ms\":20}");
    EXPECT_EQ(SGA_AssetData::GetStaticResourcecScheduler().interval, strong ? 0 : 20);
    // The interval is global and would slow the asset loading of later tests.
    SGA_AssetData::AssetData_SetSchedulerInterval(0);

    // The network type: a change is told once; types are compared exactly.
    OS_NetworkConnection::GetInstance()->NetworkConnection_SetType(OS_NetworkConnection::ETHERNET);
    // Drops the event of the starting type, which may or may not have been raised, depending on
    // the type before it.
    Events();
    Handle("c2w_network_state", "{\"type\":\"wifi\"}");
    Handle("c2w_network_state", "{\"type\":\"wifi\"}");
    // The capital spelling is not recognised as wifi and is stored as type 6, which is itself a
    // change and is therefore told.
    Handle("c2w_network_state", "{\"type\":\"WIFI\"}");
    EXPECT_EQ(Events(), "network 3 | network 6");

    // Only absolute web addresses reach the system's opener.
    const struct
    {
        // The last address holds a JSON escape that becomes a line break once the text is read, so
        // the check has to look at the decoded address and not at the raw message.
        const char* url;
        bool opened;
    } addresses[] = {
        {"https://example.org/x", true}, {"/etc/passwd", false},         {"file:///etc/passwd", false},
        {"javascript:1", false},         {"tarvo:EnterScene(1)", false}, {"https://a\\u000Ab", false},
    };
    for (const auto& a : addresses)
    {
        // Emptied for each address, so one that was opened earlier cannot hide a wrong result.
        m_Opened.clear();
        Handle("w2c_external_url", std::string("{\"url\":\"") + a.url + "\"}");
        EXPECT_EQ(SpaJoin(m_Opened), a.opened ? a.url : "") << a.url;
    }
    EXPECT_TRUE(m_Log.Has("external address refused"));
}

TEST_F(SpaBridge, FeatureListsReplaceTheConnectionsListsWithinBounds)
{
    Handle("w2c_config_set", "{\"key\":\"tunnel_presence\",\"value\":\"chat:1,beha\"}");
    EXPECT_EQ(SpaU8(m_Options->FindNode<DAB_String>(u"tunnelpresence")->String_GetValue(0)), "chat:1,beha");
    // The list is split at commas, and "chat:1" with its suffix is one entry, which makes two.
    EXPECT_EQ(m_Presence.m_FeatureList.size(), 2u);
    Handle("w2c_config_set", "{\"key\":\"tunnel_scene\",\"value\":\"move\"}");
    EXPECT_EQ(SpaU8(m_Options->FindNode<DAB_String>(u"tunnelscene")->String_GetValue(0)), "move");
    EXPECT_EQ(m_Room.m_FeatureList.size(), 1u);

    std::string many;
    // Builds f0 to f64, 65 names, one kind of excess; the single name of 5000 letters after it is
    // the other.
    for (int i = 0; i < 65; ++i) many += (i ? "," : "") + std::string("f") + std::to_string(i);
    Handle("w2c_config_set", "{\"key\":\"tunnel_scene\",\"value\":\"" + many + "\"}");
    Handle("w2c_config_set", "{\"key\":\"tunnel_presence\",\"value\":\"" + std::string(5000, 'a') + "\"}");
    // A refused list changes nothing: the option keeps its earlier text and the connection its
    // earlier entries, so no shortened list comes into force.
    EXPECT_EQ(SpaU8(m_Options->FindNode<DAB_String>(u"tunnelscene")->String_GetValue(0)), "move");
    EXPECT_EQ(m_Presence.m_FeatureList.size(), 2u);
    EXPECT_EQ(m_Room.m_FeatureList.size(), 1u);
    EXPECT_TRUE(m_Log.Has("feature list refused"));
}

TEST_F(SpaBridge, ServerCallsAndTunnels)
{
    // The room is already open from the setup, so from here on both connections can take lines.
    m_Presence.Open();
    const struct
    {
        const char* name;
        const char* text;
        int32_t result;
        // The lines that each connection had queued after the message, empty when none may be
        // sent. Data goes out quoted with its inner quotes escaped, and a call with data but no
        // txId gets the id 0. With neither, the command stands alone, as in "ping".
        const char* presence;
        // The scene number picks the connection: none given means presence, 77 and -1 mean the
        // room. For scene 5 the message counts as handled but no line goes out. A blank or line
        // break in an api command is refused, because it would add a word or a whole line; a
        // tunnelled line may hold blanks but no line break.
        const char* room;
    } rows[] = {
        {"w2c_api", "{\"txId\":12,\"cmd\":\"get_x\",\"data\":\"a\\\"b\"}", 1, "api 12 get_x \"a\\\"b\"", ""},
        {"w2c_api", "{\"cmd\":\"ping\"}", 1, "ping", ""},
        {"w2c_api", "{\"scene_id\":77,\"cmd\":\"get_y\",\"data\":\"{}\"}", 1, "", "api 0 get_y \"{}\""},
        {"w2c_api", "{\"scene_id\":5,\"cmd\":\"ping\"}", 1, "", ""},
        {"w2c_api", "{\"cmd\":\"a b\"}", 0, "", ""},
        {"w2c_api", "{\"cmd\":\"a\\nb\"}", 0, "", ""},
        {"w2c_api", "{}", 0, "", ""},
        {"w2c_tunnel", "{\"scene_id\":-1,\"cmd\":\"move 1 2\"}", 1, "", "move 1 2"},
        {"w2c_tunnel", "{\"cmd\":\"x\\ny\"}", 0, "", ""},
        {"w2c_tunnel", "{\"scene_id\":5,\"cmd\":\"move\"}", 1, "", ""},
        {"w2c_tunnel", "{}", 1, "", ""},
        {"w2c_scene_invite", "{\"toId\":5,\"sceneId\":7}", 1, "invi 5 7", ""},
    };
    for (const auto& r : rows)
    {
        EXPECT_EQ(Handle(r.name, r.text), r.result) << r.text;
        // Both queues are emptied for each row, so a line sent to the wrong connection fails the
        // row that caused it.
        EXPECT_EQ(m_Presence.Take(), r.presence) << r.text;
        EXPECT_EQ(m_Room.Take(), r.room) << r.text;
    }
    EXPECT_TRUE(m_Log.Has("api command refused"));
    EXPECT_TRUE(m_Log.Has("tunnel line refused"));

    // The server's reply to the page's own call goes back to the page that spoke; other replies
    // do not.
    m_Page.Say("https://www.tarvo.test/app", "w2c_api", "{\"txId\":21,\"cmd\":\"get_x\"}");
    // Drops the outgoing request; what counts is that the bridge now remembers call 21 as this
    // page's own.
    m_Presence.Take();
    // The page made no call 13, so this reply must not reach it.
    m_Presence.ProcessMessage(SpaT(u"api 13 get_x \"other\""));
    m_Presence.ProcessMessage(SpaT(u"api 21 get_x \"first\""));
    // The first reply settled the call, so a second one with the same number is no longer passed
    // on.
    m_Presence.ProcessMessage(SpaT(u"api 21 get_x \"again\""));
    EXPECT_EQ(m_Page.Take(), "api 0 21 get_x first");

    // The private-chat store answers its own commands to the page; none reaches a server.
    ChatProxy::ChatProxy_CreateInstance();
    ChatProxy* store = ChatProxy::GetInstance();
    ASSERT_NE(store, nullptr);
    // The store is started before the bridge, so that it is already there when the bridge's own
    // start runs.
    store->ChatProxy_Start(&m_Presence);
    m_Bridge->WebInterface_Start(nullptr);
    m_Presence.Take(); // the store's own requests at its start
    m_Page.Say("https://www.tarvo.test/app", "w2c_api",
               "{\"txId\":12,\"cmd\":\"chat_hide\",\"data\":\"{}\"}");
    m_Page.Say("https://www.tarvo.test/app", "w2c_api",
               "{\"txId\":12,\"cmd\":\"chat_presence_get_history\",\"data\":\"{}\"}");
    // Both chat commands were taken by the store, so no request may be queued for the presence
    // server.
    EXPECT_EQ(m_Presence.Take(), "");
    const std::string answers = m_Page.Take();
    // The match is at the very start, so the hide command gave no answer ahead of this one. The
    // history itself is not compared.
    EXPECT_EQ(answers.rfind("api 0 12 chat_presence_get_history {", 0), 0u) << answers;
    // The bridge stops using the store before the store is deleted.
    m_Bridge->WebInterface_Stop();
    ChatProxy::ChatProxy_DeleteInstance();
}

TEST_F(SpaBridge, UploadsTakeOnlyFilesOfThePictureAndUserFolders)
{
    OS_Windows* os = OS_GetInstance();
    ASSERT_NE(os, nullptr);
    const std::string folder = SpaU8(os->OS_GetDataStorageLocation(OS_DATA_PICTURES).FileName_GetFullName());
    ASSERT_FALSE(folder.empty());
    // The platform layer's file name is turned into a path that the standard file functions
    // accept.
    const std::string native = port::kernel::NativePath(port::kernel::Utf8ToUtf16(folder));
    std::filesystem::create_directories(native);
    const std::string picture = native + "/spa_upload.png";
    std::FILE* f = std::fopen(picture.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("png", f);
    std::fclose(f);
    // Lies in the temporary folder, outside the picture and user folders, and is the target of
    // both the climbing path and the link below.
    const std::string outside = std::filesystem::temp_directory_path().string() + "/spa_token.txt";
    f = std::fopen(outside.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    const std::string link = native + "/spa_link.png";
    std::error_code ignored;
    // Clears a link left by an interrupted run, since create_symlink throws when the name is
    // already taken.
    std::filesystem::remove(link, ignored);
    // The link's own name lies in the permitted folder while its target does not, so a check of
    // the written path alone would let it through.
    std::filesystem::create_symlink(outside, link);

    const struct
    {
        const char* name;
        // The path is pasted into the JSON text unescaped, so it must hold no quotes or
        // backslashes. The row with ".." starts in the permitted folder, leaves it, comes back and
        // then climbs out, so it has to be resolved before it is compared.
        std::string file;
        // More JSON fields for the row. An assocType of 3 is refused, while 2 is taken together
        // with post. The txid has to fit in 32 bits: 4294967295 is the largest that passes, and
        // one more is refused.
        const char* extra;
        int32_t result;
    } rows[] = {
        {"w2c_media_upload_image", picture, "", 1},
        {"w2c_media_upload_image", picture, ",\"assocType\":3", 0},
        {"w2c_media_upload_image", picture, ",\"post\":true,\"assocType\":2", 1},
        {"w2c_media_upload_image", outside, "", 0},
        {"w2c_media_upload_image",
         native + "/../" + std::filesystem::path(native).filename().string() + "/../../spa_token.txt", "", 0},
        {"w2c_media_upload_image", link, "", 0},
        {"w2c_upload_file", picture, ",\"txid\":4294967295", 1},
        {"w2c_upload_file", picture, ",\"txid\":4294967296", 0},
        {"w2c_upload_file", native, "", 0},
    };
    for (const auto& r : rows)
        EXPECT_EQ(Handle(r.name, "{\"name\":\"" + r.file + "\"" + r.extra + "}"), r.result)
            << r.file << r.extra;
    // The refusal gives the file name without its folder, which keeps the user's directory names
    // out of the log.
    EXPECT_TRUE(m_Log.Has("upload refused: spa_token.txt"));
    EXPECT_TRUE(m_Log.Has("upload refused: spa_link.png"));
    // The error-code form does not throw, so one failed removal does not keep the others from
    // being tried.
    std::filesystem::remove(link, ignored);
    std::filesystem::remove(picture, ignored);
    std::filesystem::remove(outside, ignored);
}

TEST_F(SpaBridge, OnlyOwnPagesSpeakAndHear)
{
    const struct
    {
        const char* caller;
        // The foreign callers come first. Had one of them been accepted, it would have raised
        // "ready" in its own row and left the last row without an event.
        bool taken;
    } callers[] = {
        {"https://evil.example/", false},
        {"http://www.tarvo.test/app", false},
        {"https://tarvo.test.evil.example/", false},
        {"", false},
        {"https://www.tarvo.test/app", true},
    };
    for (const auto& c : callers)
    {
        m_Page.Say(c.caller, "w2c_hello", "{}");
        EXPECT_EQ(Events(), c.taken ? "ready" : "") << c.caller;
    }
    EXPECT_TRUE(m_Log.Has("web message refused: w2c_hello from https://evil.example"));
    // Refusals of one caller and name are logged once per second.
    m_Log.m_Lines.clear();
    // The path differs from the one before, but a caller is counted by scheme and host, so this
    // still falls under the same one-second limit.
    m_Page.Say("https://evil.example/x", "w2c_hello", "{}");
    EXPECT_FALSE(m_Log.Has("web message refused"));

    // The caller is accepted here, so the unknown name is what gets logged.
    m_Page.Say("https://www.tarvo.test/app", "w2c_nothing", "{}");
    EXPECT_TRUE(m_Log.Has("unknown web message: w2c_nothing"));
    m_Page.Say("https://www.tarvo.test/app", std::string(64 * 1024, 'n'), "{}");
    // One character more than 1 MiB. The text is just blanks, so it is the length and not the
    // content that gets it refused.
    m_Page.Say("https://www.tarvo.test/app", "w2c_hello", std::string((1 << 20) + 1, ' '));
    // The name that is too long is not repeated in the log, whereas the refusal for a long text
    // can name its message.
    EXPECT_TRUE(m_Log.Has("web message refused: name too long"));
    EXPECT_TRUE(m_Log.Has("web message refused: text too long: w2c_hello"));

    // Messages go out only while the host shows an own page.
    m_Bridge->WebInterface_SendMessageToSPA(SpaT(u"c2w_ping"), SpaT(u"{}"));
    EXPECT_EQ(Beat(), "c2w_ping {}");
    // Imitates a host page that moves to a foreign site after its hello. The bridge must ask for
    // the present address and not rely on the earlier greeting.
    m_Page.m_Url = SpaT(u"https://evil.example/");
    m_Bridge->RTTI_HeartBeatHandler(0, 0, 1, 0.0f, 0.0f);
    m_Bridge->WebInterface_SendMessageToSPA(SpaT(u"c2w_ping"), SpaT(u"{}"));
    EXPECT_EQ(Beat(), "");
    EXPECT_TRUE(m_Log.Has("host is not an own page: c2w_ping"));

    // A detached browser is no host.
    m_Page.m_Url = SpaT(u"https://www.tarvo.test/app");
    m_Bridge->WebInterface_DetachBrowser(&m_Page);
    m_Page.Say("https://www.tarvo.test/app", "w2c_reload", "");
    EXPECT_EQ(Events(), "");
}

TEST_F(SpaBridge, HostileMessagesStayBounded)
{
    // Half a MiB of opening and as many closing brackets make exactly 1 MiB, which the length
    // limit still lets through, so the nesting really reaches the JSON reader.
    std::string nested(1 << 19, '[');
    nested += std::string(1 << 19, ']');
    // 400 digits exceed every integer type and also the range of a double, so the readers have to
    // cope with a number that they cannot represent.
    std::string digits(400, '9');
    for (int i = 0; i < 3; ++i)
    {
        m_Page.Say("https://www.tarvo.test/app", "w2c_scene_edit", nested);
        m_Page.Say("https://www.tarvo.test/app", "w2c_api", "{\"txId\":" + digits + ",\"cmd\":\"x\"}");
        m_Page.Say("https://www.tarvo.test/app", "w2c_render_timeslice", "{\"time_ms\":" + digits + "}");
    }
    // The presence connection is down, so each of these messages would have to wait. The queue
    // must stay at its limit instead of growing with the page's calls.
    for (int i = 0; i < 10000; ++i)
        m_Page.Say("https://www.tarvo.test/app", "w2c_state", "{\"state\":\"presence\"}");
    EXPECT_EQ(m_Bridge->WebInterface_GetDeferredCount(), SPA_WebInterface::kMaxDeferred);
    // The time-slice messages above may have changed the global interval.
    SGA_AssetData::AssetData_SetSchedulerInterval(0);
}
