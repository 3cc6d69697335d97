// The presence client's requests, read back from its outgoing queue on the in-memory transport: the
// lines of every request, the transaction counter shared by purchases, sales, gifts, pokes and
// equip requests, the guards, the local records made before the server answers, the private
// line's echo, the crash reports, the login, and the auto-login query and hardware fingerprint.
#include "presence/presence_world.h"
#include "presence/sgd_nodes.h"
#include "presence/sgd_object.h"
#include "presence/sgd_object_template.h"
#include "presence/sgd_options.h"
#include "presence/sgd_user.h"
#include "presence/sgd_user_info.h"
#include "presence/sgp_inventory.h"
#include "presence/sgp_list_records.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_presence_services.h"
#include "presence/sgp_room_list.h"

#include "application/src/application_main/sgb_web_requester.h"
#include "data/dab_value.h"
#include "data/jsn_json.h"
#include "net/net_web_request_thread.h"
#include "platform/os_windows.h"
#include "platform/thread_test_util.h"
#include "port/kernel/kernel_files.h"
#include "protocol/connection_test_support.h"
#include "support/md5_hex.h"
#include "support/net_test_servers.h"
#include "support/presence_roles_stand_ins.h"

#include <cstdio>

namespace
{
using Text = PresenceText;

// The presence client with its local handlers recorded.
class RequestPresence : public Queued<SGP_PresenceController>
{
public:
    explicit RequestPresence(NET_TransportFactory factory)
        : Queued<SGP_PresenceController>(std::move(factory))
    {
    }

    void OnEventTextReceive(uint64_t messageId, uint64_t time, const ANW_ChatSender* sender,
                            int32_t receiverId, const Text& data, int32_t read, int32_t local,
                            int32_t notify) override
    {
        m_Calls.push_back("text " + std::to_string(messageId) + " " + std::to_string(time) + " " +
                          (sender ? std::to_string(sender->m_Id) + " " + U8(sender->m_Name) + " " +
                                        U8(sender->m_DisplayName) + " " + U8(sender->m_ImageURL)
                                  : std::string("-")) +
                          " " + std::to_string(receiverId) + " " + U8(data) + " " + std::to_string(read) +
                          " " + std::to_string(local) + " " + std::to_string(notify));
    }
    void OnEventNotification(const Text& kind, const Notification& n) override
    {
        m_Calls.push_back("noti " + U8(kind) + " " + U8(n.hide) + " [" + U8(n.user) + "] " +
                          std::to_string(n.id) + " " + U8(n.text) + " [" + U8(n.name) + "] " + U8(n.url) +
                          " [" + U8(n.image) + "] " + U8(n.icon) + " " + std::to_string(n.type) + " " +
                          std::to_string(n.sender));
    }
    void OnEventBehavior(int32_t fid, int32_t tid, const Text& val) override
    {
        m_Calls.push_back("beha " + std::to_string(fid) + " " + std::to_string(tid) + " " + U8(val));
    }

    std::vector<std::string> m_Calls;
};

// The presence client's time and debug lines and the marshaller's warnings and message dumps (only
// with "-logmessages") on, read before any test reads the switches (a class reads its switch once).
class RequestLogSwitches : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static SwitchTable* table = new SwitchTable();
        table->m_Values["-SGP_PresenceController"] = "t,w,e,d";
        table->m_Values["-ANW_Marshaler_Base"] = "w,e,n";
        SGP_PresenceController::GetStaticClass()->Class_ReadLogSwitch();
        ANW_Marshaler_Base::GetStaticClass()->Class_ReadLogSwitch();
    }
};
[[maybe_unused]] ::testing::Environment* const g_RequestLogSwitches =
    ::testing::AddGlobalTestEnvironment(new RequestLogSwitches);

class PresenceRequests : public PresenceWorld
{
protected:
    void SetUp() override
    {
        PresenceWorld::SetUp();
        m_Presence = std::make_unique<RequestPresence>(
            [this](const Text&, uint16_t)
            {
                auto transport = std::make_unique<FakeLineTransport>();
                m_Transport = transport.get();
                return std::unique_ptr<NET_Transport_Client_IPW_Txt>(std::move(transport));
            });
        m_Presence->Node_SetName(u"presencecontroller");
        // Known to the factory like a node it made, so that templates reach the database.
        Factory()->m_Live.ListDLL_AppendNode(&m_Presence->m_ListLink);
        m_Holder->Node_ChildAttach(m_Presence.get());
        // The lists the program's definition gives the presence client.
        AdoptPresenceDefinition(m_Presence.get());
        m_Options = Make<SGD_Options>(u"data.template.options", u"options");
        ASSERT_NE(m_Options, nullptr);
        TST_GetPresenceHost().options = [this] { return m_Options; };
        m_Presence->Presence_SetupDataTree();
        SGD_User* own = m_Presence->Presence_GetUser();
        ASSERT_NE(own, nullptr);
        own->m_UserId = 7;
        own->m_Name = Text(u"ann");
        own->m_DisplayName = Text(u"Ann A.");
        own->m_ImageURL = Text(u"http://img/7");
        Connect();
    }
    void TearDown() override
    {
        TST_ClearPresenceStandIns();
        if (m_Requester)
        {
            m_Requester->WebRequester_Stop();
            m_Holder->Node_ChildDetach(m_Requester);
            delete m_Requester;
        }
        NET_WebRequestThread::WebRequestThread_SetPassMs(0);
        m_Holder->Node_ChildDetach(m_Presence.get());
        while (m_Presence->Node_GetNumOfChildren() > 0)
        {
            DAB_Node* child = m_Presence->Node_GetChildAt(0);
            m_Presence->Node_ChildDetach(child);
            Factory()->Factory_DeleteNode(&child, 0, 1);
        }
        Frame();
        m_Presence.reset();
        PresenceWorld::TearDown();
    }
    void Connect()
    {
        m_Presence->Marshaler_Connect(Text(u"presence.test"), Text(u"4000"), 0);
        m_Presence->m_LoggedIn = 1;
    }
    std::vector<std::string> Lines() { return m_Presence->Queue_Take(); }
    // A started web requester whose web API is the server.
    void StartRequester()
    {
        Root()
            ->FindNode<DAB_String>(u"connection.webapiurl")
            ->String_SetValue(Text(OS_ToTemp(port::kernel::Utf8ToUtf16(m_Web.url("")))), 0);
        // Its request thread looks at its queue every millisecond.
        NET_WebRequestThread::WebRequestThread_SetPassMs(1);
        m_Requester = new SGB_WebRequester();
        m_Holder->Node_ChildAttach(m_Requester);
        m_Requester->WebRequester_Start();
        TST_PresenceWeb& services = TST_GetPresenceWeb();
        SGB_WebRequester* requester = m_Requester;
        services.requestItemBuy = [requester](uint64_t transaction, int32_t templateId, int32_t currency)
        { requester->WebRequester_RequestItemBuy(transaction, templateId, currency); };
        services.sendCrashInfoByWeb =
            [requester](const Text& text, int32_t type, const Text& key1, const Text& key2)
        { requester->WebRequester_SendCrashInfo(text, type, key1, key2); };
    }
    SGD_Object* AddItem(int32_t id, int32_t templateId, const char16_t* kind, const char16_t* slots,
                        int32_t avatarTemplateId = 0)
    {
        m_Presence->Presence_GetInventory()->Inventory_UpdateItem(
            id, templateId, Text(kind), Text(u"asset"), Text(u"name"), Text(slots), 7, 0, 0, Text(), Text(),
            avatarTemplateId, 0, 0, 0, 0, 0, Text(), Text());
        return m_Presence->Presence_GetInventory()->Inventory_FindItem(id);
    }

    nettest::LoopbackHttpServer m_Web;
    SGB_WebRequester* m_Requester = nullptr;
    FakeLineTransport* m_Transport = nullptr;
    std::unique_ptr<RequestPresence> m_Presence;
    SGD_Options* m_Options = nullptr;
};

// The member names of a JSON object, in their order.
std::vector<std::string> MemberNames(const JSN_Json& json)
{
    std::vector<std::string> out;
    for (const JSN_Section::Connector* c = json.Section_GetFirst(); c; c = c->Connector_GetNext())
        out.push_back(U8(c->ConnectorBase_GetName()));
    return out;
}

// The JSON members of an "api" line's quoted body, in their order.
std::vector<std::string> ApiMembers(const std::string& line, const std::string& api)
{
    const std::string head = "api ";
    const size_t nameAt = line.find(" " + api + " ");
    if (line.rfind(head, 0) != 0 || nameAt == std::string::npos) return {"not an api line: " + line};
    Text body = W(line.substr(nameAt + api.size() + 2, line.size() - nameAt - api.size() - 4));
    ANW_UnquoteString(body);
    JSN_Json json;
    if (!json.Json_ReadFromString(JSN_View(body), 0)) return {"not JSON: " + U8(body)};
    return MemberNames(json);
}


// The value of a query parameter ("&name=" up to the next "&").
std::string QueryValue(const std::string& query, const std::string& name)
{
    const size_t at = query.find(name + "=");
    if (at == std::string::npos) return "";
    const size_t from = at + name.size() + 1;
    return query.substr(from, query.find('&', from) - from);
}
} // namespace

// ---- Requests ----

TEST_F(PresenceRequests, EachRequestQueuesItsLineAndTheTransactionsShareOneCounter)
{
    const struct
    {
        std::function<void(RequestPresence&)> call;
        const char* line;
    } cases[] = {
        {[](RequestPresence& p) { p.Presence_RequestItemSell(31); }, "itms 1 31"},
        {[](RequestPresence& p) { p.Presence_RequestItemGive(31, 9); }, "itmg 2 31 9"},
        {[](RequestPresence& p) { p.Presence_RequestTemplateGift(300, 9); }, "itmp 3 300 9"},
        {[](RequestPresence& p) { p.Presence_RequestRoomGift(400, 9); }, "scep 4 400 9"},
        // The poke line keeps its landed order: transaction, poke id, user id.
        {[](RequestPresence& p) { p.Presence_RequestPoke(9, 55); }, "poke 5 55 9"},
        {[](RequestPresence& p) { p.Presence_RequestUnequipSlot(Text(u"hat")); }, "equip 6 hat 0"},
        {[](RequestPresence& p) { p.Presence_RequestItemSell(32); }, "itms 7 32"},
        {[](RequestPresence& p) { p.Presence_RequestItemTemplate(42); }, "itti 42"},
        {[](RequestPresence& p) { p.Presence_RequestAnimationTemplate(43); }, "itti 43"},
        {[](RequestPresence& p) { p.Presence_RequestUserInfoByName(Text(u"bob")); }, "usri bob"},
        {[](RequestPresence& p) { p.Presence_RequestUserInfoById(12); }, "usri2 12"},
        {[](RequestPresence& p) { p.Presence_RequestRoomInfo(200); }, "scei 200"},
        {[](RequestPresence& p) { p.Presence_RequestVisualInfo(12); }, "visi 12"},
        {[](RequestPresence& p) { p.Presence_SendVisualUpdate(); }, "visu"},
        {[](RequestPresence& p) { p.Presence_SendFace(Text(u"f1")); }, "face \"f1\""},
        {[](RequestPresence& p) { p.Presence_AnswerRandomChatRequest(5); }, "rchatq 1"},
        {[](RequestPresence& p) { p.Presence_AnswerRandomChatRequest(0); }, "rchatq 0"},
        {[](RequestPresence& p) { p.Presence_SendRandomChatLanguage(Text(u"--")); }, "rchatl --"},
        {[](RequestPresence& p) { p.Presence_SendRequest(12, 200); }, "invi 12 200"},
        {[](RequestPresence& p) { p.Presence_SendRequestByName(Text(u"bob"), 200); }, "invi2 bob 200"},
        {[](RequestPresence& p) { p.Presence_SendBehavior(12, Text(u"wave")); }, "beha 12 wave"},
        {[](RequestPresence& p) { p.Presence_RequestSync(); }, "sync 1"},
        {[](RequestPresence& p) { p.Presence_SendLanguage(Text(u"de")); }, "lang de"},
        {[](RequestPresence& p) { p.Presence_RequestCacheInventory(3); }, "cache inventory 3"},
        {[](RequestPresence& p) { p.Presence_RequestCachePokes(4); }, "cache pokes 4"},
        {[](RequestPresence& p) { p.Presence_RequestCacheAssets(5); }, "cache assets 5"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        c.call(*m_Presence);
        EXPECT_EQ(Lines(), std::vector<std::string>{c.line});
    }
    EXPECT_TRUE(m_Log.Has("SGP_PresenceController::Presence_RequestCacheInventory() - reached"));
    EXPECT_TRUE(m_Presence->m_Calls.empty());

    // The random-chat request with the three gender choices of the chat radar.
    for (int32_t gender : {0, 1, 2})
    {
        SGD_DeleteChildren(m_Presence->Node_GetChild(u"randomchats", 0));
        Frame();
        m_Presence->Presence_RequestRandomChatSession(Text(u"en"), 200, 25, gender);
        EXPECT_EQ(Lines(), std::vector<std::string>{"rchat en 200 25 " + std::to_string(gender)});
    }

    // Nothing goes out unless logged in.
    m_Presence->m_LoggedIn = 0;
    m_Presence->Presence_RequestItemSell(31);
    EXPECT_TRUE(Lines().empty());
    EXPECT_TRUE(LogHas(m_Log, "not logged in (message gets discarded): itms 8 31"));
}

TEST_F(PresenceRequests, PlaceholdersAreMadeBeforeTheServerAnswers)
{
    m_Presence->Presence_RequestUserInfoByName(Text(u"Ann\u00e9"));
    m_Presence->Presence_RequestUserInfoByName(Text(u"Ann\u00e9"));
    m_Presence->Presence_RequestUserInfoById(12);
    EXPECT_NE(m_Presence->Presence_GetUserInfoByName(Text(u"Ann\u00e9")), nullptr);
    EXPECT_NE(m_Presence->Node_GetChildByPath(u"userinfos.QW5uw6k=", 0), nullptr);
    EXPECT_EQ(m_Presence->Node_GetChild(u"userinfos", 0)->Node_GetNumOfChildren(), 1);
    EXPECT_NE(m_Presence->Presence_GetUserInfoById(12), nullptr);

    m_Presence->Presence_RequestRoomInfo(200);
    m_Presence->Presence_RequestRoomInfo(200);
    const SGP_Room* room = m_Presence->Presence_GetRoomInfoList()->RoomList_FindRoom(200);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(m_Presence->Presence_GetRoomInfoList()->Node_GetNumOfChildren(), 1);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"usri Ann\u00e9", "usri Ann\u00e9", "usri2 12", "scei 200",
                                                 "scei 200"}));
}

TEST_F(PresenceRequests, TemplatesGetOnePlaceholderAndEveryRequestGoesOut)
{
    m_Presence->Presence_RequestItemTemplate(0);
    m_Presence->Presence_RequestAnimationTemplate(-3);
    EXPECT_TRUE(m_Log.Has("SGP_PresenceController::Presence_RequestItemTemplate() - Illegal template id!"));
    EXPECT_TRUE(
        m_Log.Has("SGP_PresenceController::Presence_RequestAnimationTemplate() - Illegal template id!"));
    EXPECT_TRUE(Lines().empty());

    m_Presence->Presence_RequestItemTemplate(42);
    m_Presence->Presence_RequestItemTemplate(42);
    m_Presence->Presence_RequestAnimationTemplate(42);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"itti 42", "itti 42", "itti 42"}));
    const SGD_ObjectTemplate* item =
        m_Presence->Presence_GetObjectTemplate(ANW_Connection_Presence::TEMPLATE_ITEM, 42);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->m_TemplateId, -1);
    EXPECT_EQ(item->m_TemplateType, ANW_Connection_Presence::TEMPLATE_ITEM);
    EXPECT_EQ(item->m_ShopId, -1);
    EXPECT_EQ(item->m_PriceQX, -1);
    EXPECT_EQ(item->m_OwnerId, -1);
    EXPECT_NE(m_Presence->Presence_GetObjectTemplate(ANW_Connection_Presence::TEMPLATE_ANIMATION, 42),
              nullptr);
    // One "item42" and one "anim42".
    EXPECT_EQ(m_Presence->Node_GetChild(u"objecttemplates", 0)->Node_GetNumOfChildren(), 2);
}

TEST_F(PresenceRequests, PurchasesWaitForTheirReplyAndAreGivenUpAfterAMinute)
{
    ManualClock clock;
    m_Web.route("/api3/shop_buy_item", nettest::HttpReply{200, "OK", {}, "{}"});
    StartRequester();
    m_Trace.Watch(m_Presence->PurchasePending, m_Presence.get(), "PurchasePending");

    m_Presence->Presence_RequestItemBuy(300, 1);
    m_Presence->Presence_RequestRoomBuy(400, 2);
    EXPECT_TRUE(
        m_Log.Has("SGP_PresenceController::Presence_RequestRoomBuy() - purchase already in progress"));
    EXPECT_EQ(m_Trace.Take(), std::vector<std::string>{"PurchasePending 1"});
    EXPECT_EQ(m_Presence->m_PendingPurchase, 1u);
    ASSERT_TRUE(m_Web.waitForRequests(1));
    EXPECT_EQ(m_Web.requests()[0].target, "/api3/shop_buy_item");
    EXPECT_EQ(m_Web.requests()[0].body.rfind("id=300&curr=1&", 0), 0u) << m_Web.requests()[0].body;
    // A sale is never refused and takes the next number.
    m_Presence->Presence_RequestItemSell(31);
    EXPECT_EQ(Lines(), std::vector<std::string>{"itms 2 31"});

    // No reply: exactly 60 s keeps waiting, later it is given up.
    clock.SetSeconds(60.0);
    m_Presence->Presence_CheckPendingPurchase();
    EXPECT_EQ(m_Presence->m_PendingPurchase, 1u);
    m_Presence->Presence_RequestAnimationBuy(500, 1);
    EXPECT_TRUE(
        m_Log.Has("SGP_PresenceController::Presence_RequestAnimationBuy() - purchase already in progress"));
    EXPECT_TRUE(m_Trace.Take().empty());
    clock.SetSeconds(60.002);
    m_Presence->Presence_CheckPendingPurchase();
    EXPECT_EQ(m_Presence->m_PendingPurchase, 0u);
    EXPECT_EQ(m_Trace.Take(), std::vector<std::string>{"PurchasePending 0"});
    EXPECT_TRUE(m_Log.Has("no reply to the purchase, given up"));

    // The next purchase goes out with the next number.
    m_Presence->Presence_RequestAnimationBuy(500, 2);
    EXPECT_EQ(m_Presence->m_PendingPurchase, 3u);
    ASSERT_TRUE(m_Web.waitForRequests(2));
    EXPECT_EQ(m_Web.requests()[1].body.rfind("id=500&curr=2&", 0), 0u);
    EXPECT_EQ(m_Trace.Take(), std::vector<std::string>{"PurchasePending 1"});
    // A purchase asked for after the deadline gives the overdue one up first.
    clock.SetSeconds(200.0);
    m_Presence->Presence_RequestItemBuy(600, 1);
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"PurchasePending 0", "PurchasePending 1"}));
    EXPECT_EQ(m_Presence->m_PendingPurchase, 4u);
}

TEST_F(PresenceRequests, SellingTheSelectedSmileyPackUnselectsItFirst)
{
    auto* packId = m_Options->FindNode<DAB_S32>(u"smileypackid");
    ASSERT_NE(packId, nullptr);
    packId->S32_SetValue(77, 0);
    AddItem(1, 77, u"smiley", u"");
    AddItem(2, 78, u"smiley", u"");
    AddItem(3, 77, u"wear", u"hat");

    for (int32_t item : {2, 3})
    {
        m_Presence->Presence_RequestItemSell(item);
        EXPECT_EQ(m_Options->Options_GetSmileyPackId(), 77);
    }
    Lines();
    m_Presence->m_LoggedIn = 0;
    m_Presence->Presence_RequestItemSell(1);
    // Unselected even when the line cannot go out.
    EXPECT_EQ(m_Options->Options_GetSmileyPackId(), -1);
}

TEST_F(PresenceRequests, EquipGuards)
{
    AddItem(31, 300, u"wear", u"hat", 5);
    // The item fits another avatar template (the own avatar is unknown: template 0).
    EXPECT_FALSE(m_Presence->Presence_RequestEquip(31));
    EXPECT_TRUE(m_Log.Has("avatar data not found"));
    EXPECT_FALSE(m_Presence->Presence_RequestEquip(99));
    // Without the own avatar in the scene "user-0" nothing is sent.
    AddItem(32, 301, u"wear", u"hat", 0);
    EXPECT_FALSE(m_Presence->Presence_RequestEquip(32));
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(m_Presence->m_PurchaseCounter, 0);

    // A pending equip refuses the next one; taking a slot off replaces the pending number.
    m_Presence->Presence_RequestUnequipSlot(Text(u"hat"));
    EXPECT_EQ(m_Presence->m_PendingEquip, 1);
    EXPECT_FALSE(m_Presence->Presence_RequestEquip(32));
    EXPECT_TRUE(m_Log.Has("SGP_PresenceController::Presence_RequestEquip() - equip in progress"));
    m_Presence->Presence_RequestUnequipSlot(Text(u"shoes"));
    EXPECT_EQ(m_Presence->m_PendingEquip, 2);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"equip 1 hat 0", "equip 2 shoes 0"}));
}

TEST_F(PresenceRequests, RandomChatSwitchesChattingOnEvenWhenRefused)
{
    auto* allow = m_Options->FindNode<DAB_S32>(u"allowchatnow");
    ASSERT_NE(allow, nullptr);
    m_Presence->Presence_RequestRandomChatSession(Text(u"en"), 0, 20, 2);
    EXPECT_EQ(m_Options->Options_GetAllowChatNow(), 1);
    const SGP_RandomChat* chat = m_Presence->Presence_GetRandomChat(0);
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->m_State, 0);
    EXPECT_EQ(chat->m_TimeToLive, 0);
    EXPECT_EQ(Lines(), std::vector<std::string>{"rchat en 0 20 2"});

    allow->S32_SetValue(0, 0);
    m_Presence->Presence_RequestRandomChatSession(Text(u"de"), 0, 20, 2);
    EXPECT_EQ(m_Options->Options_GetAllowChatNow(), 1);
    EXPECT_TRUE(
        m_Log.Has("SGP_PresenceController::Presence_RequestRandomChatSession() - request already exists"));
    EXPECT_TRUE(Lines().empty());
}

TEST_F(PresenceRequests, APrivateLineGoesOutAndIsEchoedOnce)
{
    m_Presence->Presence_SendTextMessage(12, Text());
    EXPECT_TRUE(Lines().empty());
    EXPECT_TRUE(m_Presence->m_Calls.empty());

    ManualClock clock;
    clock.SetSeconds(5.0);
    m_Presence->m_ServerClock = 9000000;
    m_Presence->m_LocalClockAtSync = 1000;
    const uint64_t transaction = uint64_t(m_Presence->m_TransactionCounter) + 1;
    m_Presence->Presence_SendTextMessage(12, Text(u"{\"t\":\"hi\"}"));
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("api " + std::to_string(transaction) + " chat_presence_send \"", 0), 0u)
        << lines[0];
    EXPECT_EQ(
        ApiMembers(lines[0], "chat_presence_send"),
        (std::vector<std::string>{"scene_id", "from_id", "toid", "time", "session_id", "txn_id", "data"}));
    EXPECT_NE(lines[0].find("\\\"from_id\\\":7"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("\\\"toid\\\":12"), std::string::npos);
    EXPECT_NE(lines[0].find("\\\"time\\\":9004"), std::string::npos);
    // Server time (9000000 + 5000 - 1000) ms = 9004 s.
    EXPECT_EQ(m_Presence->m_Calls,
              std::vector<std::string>{"text " + std::to_string(transaction) +
                                       " 9004 7 ann Ann A. http://img/7 12 {\"t\":\"hi\"} 1 1 0"});
}

TEST_F(PresenceRequests, OwnBehavioursAndLocalNotificationsStayInTheClient)
{
    m_Presence->Presence_SendBehavior(7, Text(u"dance"));
    m_Presence->Presence_AddLocalNotification(Text(u"generic-info"), Text(u"Saved"), Text(u"http://x"), 4, 1);
    m_Presence->Presence_AddLocalNotification(Text(u"generic-info"), Text(u"Kept"), Text(), 5, 0);
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(m_Presence->m_Calls,
              (std::vector<std::string>{"beha 7 0 dance",
                                        "noti generic veryshort [] 4 Saved [] http://x [] generic-info 0 0",
                                        "noti generic long [] 5 Kept []  [] generic-info 0 0"}));
}

TEST_F(PresenceRequests, CrashInfoGoesOverTheLineOrThroughTheWebRequester)
{
    m_Web.route("/api3/crash_info", nettest::HttpReply{200, "OK", {}, "{}"});
    StartRequester();
    m_Presence->Presence_SendCrashInfo(Text(u"file not found"), 4, Text(u"404 gone"), Text(u"a/b.vis"));
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(ApiMembers(lines[0], "crash_info"),
              (std::vector<std::string>{"Text", "Type", "Fingerprint", "HardwareKey1", "HardwareKey2"}));
    EXPECT_NE(lines[0].find("\\\"Type\\\":4"), std::string::npos) << lines[0];
    EXPECT_TRUE(m_Web.requests().empty());

    m_Presence->Marshaler_Disconnect(0);
    m_Presence->Presence_SendCrashInfo(Text(u"presence connection failed"), 5, Text(u"k1"), Text(u"k2"));
    ASSERT_TRUE(m_Web.waitForRequests(1));
    EXPECT_EQ(m_Web.requests()[0].target, "/api3/crash_info");
    EXPECT_EQ(m_Web.requests()[0].body.rfind("type=5&text=presence%20connection%20failed&fingerprint=", 0),
              0u)
        << m_Web.requests()[0].body;
    EXPECT_NE(m_Web.requests()[0].body.find("&hardwarekey1=k1&hardwarekey2=k2"), std::string::npos);
}

TEST_F(PresenceRequests, StoredCrashRecordsAreReportedOnce)
{
    auto os = std::make_unique<OS_Windows>();
    os->OS_GetCpuInfo().detected = 1;
    ASSERT_EQ(os->OS_WriteCrashInfo(0, "CON_Array1::Resize()", "Negative size", 2, Text(u"m0")), 1);
    ASSERT_EQ(os->OS_WriteCrashInfo(1, "APP_Memory::Memory_HandleOutOfMemory()", "no memory", 1, Text(u"m1")),
              1);

    m_Presence->Presence_SendStoredCrashInfo();
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    // Record: where, message, version and running time, kind.
    const struct
    {
        const char* text;
        int64_t type;
        const char* key1;
    } expected[] = {{"CON_Array1::Resize() Negative size", 2, "m0"},
                    {"APP_Memory::Memory_HandleOutOfMemory() no memory", 1, "m1"}};
    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        const size_t at = lines[i].find(" crash_info ") + 12;
        Text body = W(lines[i].substr(at, lines[i].size() - at - 2));
        ANW_UnquoteString(body);
        JSN_Json json;
        ASSERT_TRUE(json.Json_ReadFromString(JSN_View(body), 0)) << U8(body);
        EXPECT_EQ(U8(json.Section_GetStringOrDefault(u"Text", Text())), expected[i].text);
        EXPECT_EQ(json.Section_GetInt(u"Type", -1, 0), expected[i].type);
        EXPECT_EQ(U8(json.Section_GetStringOrDefault(u"HardwareKey1", Text())), expected[i].key1);
        EXPECT_NE(U8(json.Section_GetStringOrDefault(u"HardwareKey2", Text())).find(" running time "),
                  std::string::npos);
    }
    // Reading a record takes it away.
    m_Presence->Presence_SendStoredCrashInfo();
    EXPECT_TRUE(Lines().empty());
}

TEST_F(PresenceRequests, LogoutDisconnectsAndResetsWhenAsked)
{
    m_Presence->Marshaler_SetSessionKey(Text(u"SECRETKEY"));
    m_Presence->m_PendingEquip = 3;
    m_Presence->Presence_Logout(0, 1);
    EXPECT_FALSE(m_Presence->Marshaler_IsConnected());
    EXPECT_EQ(m_Presence->Presence_GetUser()->m_UserId, 7);
    EXPECT_EQ(m_Presence->m_PendingEquip, 3);

    Connect();
    m_Presence->Presence_Logout(1, 1);
    EXPECT_FALSE(m_Presence->Marshaler_IsConnected());
    EXPECT_EQ(m_Presence->Presence_GetUser()->m_UserId, -1);
    EXPECT_EQ(m_Presence->m_PendingEquip, 0);
    EXPECT_TRUE(m_Presence->Presence_GetSessionKey().StringMemory_IsEmpty());
    EXPECT_EQ(U8(m_Presence->m_KeyPrefix), "SECR");
}

TEST_F(PresenceRequests, TheLoginSendsTheClientTypeThenTheCodedFingerprint)
{
    TST_PresenceHost& services = TST_GetPresenceHost();
    services.machineId = [] { return Text(u"MID"); };
    services.machineKey = [] { return Text(u"VOL"); };
    m_Presence->m_LoggedIn = 0;
    m_Presence->Presence_SendLogin(Text(u"TOKEN"));
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "type 0 1");
    ASSERT_EQ(lines[1].rfind("authsa TOKEN MID VOL \"", 0), 0u) << lines[1];

    // The coded text is the fingerprint's UTF-8 in Base64 through the login alphabet.
    const Text fingerprint = m_Presence->Presence_GetHardwareFingerprint();
    MOS_StringMemory<char, 1024, 1> utf8;
    (fingerprint.StringMemory_IsEmpty() ? Text(u"{}") : fingerprint).StringT_ToUTF8(utf8);
    CON_Array1D<char, 1> base64;
    MOS_Base64_Encode(reinterpret_cast<const unsigned char*>(utf8.StringMemory_GetText()),
                      utf8.StringMemory_GetLength(), base64);
    const std::string coded = U8(ANW_Connection_Presence::SubstituteCharacters(
        W(std::string(&base64[0], size_t(base64.Array_GetCount()))), 1));
    EXPECT_EQ(lines[1], "authsa TOKEN MID VOL \"" + coded + "\"");
}

// ---- Auto-login and fingerprint ----

TEST_F(PresenceRequests, TheAutoLoginQueryNeedsASessionKey)
{
    m_Presence->Presence_SetAutoLoginSalt(Text(u"0123456789ABCDEF"));
    const std::string before = U8(m_Presence->Presence_GetAutoLoginString(1));
    EXPECT_EQ(before, "");
    EXPECT_TRUE(m_Log.Has("SGP_PresenceController::Presence_GetAutoLoginString() - not yet available!"));

    ManualClock clock;
    clock.SetSeconds(12.75);
    m_Presence->Marshaler_SetSessionKey(Text(u"K3Y-SECRET"));
    m_Presence->Presence_GetUser()->m_Name = Text(u"b&b c\u00e4");
    const std::string first = U8(m_Presence->Presence_GetAutoLoginString(1));
    const std::string second = U8(m_Presence->Presence_GetAutoLoginString(0));
    const std::string ls = QueryValue(first, "ls");
    ASSERT_FALSE(ls.empty()) << first;
    // The local clock stands in for the server's before any synchronisation: 12750 ms.
    EXPECT_EQ(first,
              "?lu=b%26b%20c%C3%A4&lt=12&ls=" + ls + "&lm=" + TstMd5Hex("0123456789ABCDEFK3Y-SECRET12" + ls));
    EXPECT_EQ(second.rfind("&lu=b%26b%20c%C3%A4&lt=12&ls=", 0), 0u) << second;
    EXPECT_EQ(QueryValue(second, "ls"), std::to_string(std::stoi(ls) + 1));

    // The query consumed no number while there was no key, and numbering goes on across a logout.
    m_Presence->Presence_ResetDataTree();
    EXPECT_EQ(U8(m_Presence->Presence_GetAutoLoginString(1)), "");
    m_Presence->Marshaler_SetSessionKey(Text(u"OTHER"));
    EXPECT_EQ(QueryValue(U8(m_Presence->Presence_GetAutoLoginString(1)), "ls"),
              std::to_string(std::stoi(ls) + 2));
    for (const std::string& line : m_Log.m_Lines)
    {
        EXPECT_EQ(line.find("K3Y-SECRET"), std::string::npos) << line;
        EXPECT_EQ(line.find("lm="), std::string::npos) << line;
    }
}

TEST_F(PresenceRequests, TheFingerprintWritesItsMembersInOrder)
{
    SGP_PresenceController::HardwareInfo info;
    info.os = Text(u"Debian GNU/Linux 12");
    info.language = Text(u"Deutsch (German) (de_DE)");
    info.cpu = Text(u"Some CPU \"8\" @ 3 GHz");
    info.cores = 8;
    info.memoryBytes = 17179869184ull + 1023;
    info.gpu = Text(u"llvmpipe");
    info.renderer = Text(u"OpenGL 4.5 (Core Profile) Mesa");
    info.width = 1920;
    info.height = 1080;
    info.computer = Text(u"host");
    info.user = Text(u"anna");
    const std::string written = U8(m_Presence->Presence_WriteHardwareFingerprint(info));
    JSN_Json json;
    ASSERT_TRUE(json.Json_ReadFromString(JSN_View(W(written)), 0)) << written;
    std::vector<std::string> members;
    for (const std::string& name : MemberNames(json))
        members.push_back(name + "=" + U8(json.Section_GetStringOrDefault(JSN_View(W(name)), Text(u"?"))));
    EXPECT_EQ(members,
              (std::vector<std::string>{"os=Debian GNU/Linux 12", "lang=Deutsch (German) (de_DE)",
                                        "cpu=Some CPU \"8\" @ 3 GHz", "cores=8", "mem=16777216",
                                        "gpu=llvmpipe", "tex=", "renderer=OpenGL 4.5 (Core Profile) Mesa",
                                        "res=1920x1080", "info1=host", "info2=anna"}));
    info.version = Text(u"1.2.3.4 64bit");
    EXPECT_NE(U8(m_Presence->Presence_WriteHardwareFingerprint(info)).find("\"version\":\"1.2.3.4 64bit\""),
              std::string::npos);
    for (const std::string& line : m_Log.m_Lines) EXPECT_EQ(line.find("llvmpipe"), std::string::npos) << line;
}
