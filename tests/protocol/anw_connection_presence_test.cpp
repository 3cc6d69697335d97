#include "protocol/presence/anw_connection_presence.h"

#include "connection_test_support.h"
#include "protocol/anw_coded_payload.h"
#include "protocol_test_support.h"

#include <gtest/gtest.h>

namespace
{
using String = MOS_StringT<24, 1>;
using P = ANW_Connection_Presence;

class RecordingPresence : public Queued<ANW_Connection_Presence>
{
public:
    explicit RecordingPresence(NET_TransportFactory factory)
        : Queued<ANW_Connection_Presence>(std::move(factory))
    {
    }

    std::vector<std::string> m_Events;
    void Add(std::string s) { m_Events.push_back(std::move(s)); }

    void OnEventRosterUpdate(int32_t id, const String& name, int32_t r, int32_t rr, const String& f) override
    {
        Add(Call("RosterUpdate", id, name, r, rr, f));
    }
    void OnEventSync(int32_t v) override { Add(Call("Sync", v)); }
    void OnEventUserUpdate(const UserUpdate& u) override
    {
        Add(Call("UserUpdate", u.id, u.n, u.aid, u.atid, u.qx, u.qz, u.img, u.acg, u.acp, u.g, u.c, u.m,
                 u.afid, u.djl, u.xpl, u.xp, u.dname, u.fstate, u.tstate));
    }
    void OnEventStatusChange(int32_t id, int32_t stat, const String& n, const String& img,
                             const String& d) override
    {
        Add(Call("StatusChange", id, stat, n, img, d));
    }
    void OnEventEquip(int32_t trid, int32_t ok) override { Add(Call("Equip", trid, ok)); }
    void OnEventAvatarUpdate(int32_t id, int32_t tid, const String& ta, const String& tn,
                             int32_t oid) override
    {
        Add(Call("AvatarUpdate", id, tid, ta, tn, oid));
    }
    void OnEventAnimationUpdate(int32_t id, int32_t tid, const String& ta, const String& tn, int32_t atid,
                                int32_t atype) override
    {
        Add(Call("AnimationUpdate", id, tid, ta, tn, atid, atype));
    }
    void OnEventItemUpdate(const ItemUpdate& i) override
    {
        Add(Call("ItemUpdate", i.id, i.tid, i.tt, i.ta, i.tn, i.ts, i.oid, i.sid, i.aid, i.data, i.meta,
                 i.metat, i.atid, i.de, i.sp, i.acg, i.acp, i.der, i.menu, i.image));
    }
    void OnEventItemDelete(int32_t id) override { Add(Call("ItemDelete", id)); }
    void OnEventVisualUpdate(int32_t id, const String& atn, const String& slots, const String& face) override
    {
        Add(Call("VisualUpdate", id, atn, slots, face));
    }
    void OnEventSceneUpdate(const SceneUpdate& s) override
    {
        Add(Call("SceneUpdate", s.id, s.tid, s.oid, s.name, s.imageurl, s.ac, s.country, s.pu, s.aa, s.ap,
                 s.tqx, s.tqz, s.p));
    }
    void OnEventPokeResult(int32_t trid, int32_t ok) override { Add(Call("PokeResult", trid, ok)); }
    void OnEventPoke(int64_t& a, int64_t& b, const String& asset, const String& text, float scale) override
    {
        Add(Call("Poke", a, b, asset, text, scale));
    }
    void OnEventCacheBegin(const String& kind, int32_t count) override
    {
        Add(Call("CacheBegin", kind, count));
    }
    void OnEventCacheEnd(const String& kind, int32_t count) override { Add(Call("CacheEnd", kind, count)); }
    void OnEventAsset(const String& n, int32_t c, int32_t t, int32_t v) override
    {
        Add(Call("Asset", n, c, t, v));
    }
    void OnEventObserveStart(int32_t id, const String& rc) override { Add(Call("ObserveStartId", id, rc)); }
    void OnEventObserveStart(const String& name, const String& rc) override
    {
        Add(Call("ObserveStartName", name, rc));
    }
    void OnEventObserveEnd(int32_t id, const String& rc) override { Add(Call("ObserveEnd", id, rc)); }
    void OnEventSceneTicket(int32_t id) override { Add(Call("SceneTicket", id)); }
    void OnEventUserInfo(const UserInfo& u) override
    {
        Add(Call("UserInfo", u.id, u.name, u.motto, u.gender, u.imageurl, u.acg, u.acp, u.country));
    }
    void OnEventBuddyJoinRoom(int32_t id, int32_t sid, const String& sname) override
    {
        Add(Call("BuddyJoin", id, sid, sname));
    }
    void OnEventBuddyLeaveRoom(int32_t id, int32_t sid) override { Add(Call("BuddyLeave", id, sid)); }
    void OnEventSceneInfo(const SceneInfo& s) override
    {
        Add(Call("SceneInfo", s.id, s.oid, s.name, s.oname, s.tags, s.imageurl, s.ac, s.users, s.maxusers,
                 s.country, s.visits, s.pu, s.aa, s.ap, s.tqx, s.tqz, s.p, s.meta));
    }
    void OnEventObjectTemplate(TEMPLATE_TYPE type, const ObjectTemplate& t) override
    {
        Add(Call("ObjectTemplate", static_cast<int32_t>(type), t.id, t.type, t.asset, t.name, t.info, t.slots,
                 t.shopid, t.qx, t.qz, t.qxo, t.qzo, t.dimx, t.dimy, t.atid, t.acg, t.acp, t.ts, t.te, t.de,
                 t.sp, t.mi, t.ugt, t.ownerid, t.meta, t.der, t.atype, t.cat, t.catsub, t.image));
    }
    void OnEventItemBuy(int32_t trid, int32_t id, int32_t ok) override { Add(Call("ItemBuy", trid, id, ok)); }
    void OnEventItemSell(int32_t trid, int32_t ok) override { Add(Call("ItemSell", trid, ok)); }
    void OnEventRoomBuy(int32_t trid, int32_t id, int32_t ok) override { Add(Call("RoomBuy", trid, id, ok)); }
    void OnEventObjectGive(TEMPLATE_TYPE type, int32_t trid, const String& result) override
    {
        Add(Call("ObjectGive", static_cast<int32_t>(type), trid, result));
    }
    void OnEventObjectReceive(TEMPLATE_TYPE type, int32_t fid, const String& fname, int32_t id) override
    {
        Add(Call("ObjectReceive", static_cast<int32_t>(type), fid, fname, id));
    }
    void OnEventNotification(const String& kind, const Notification& n) override
    {
        Add(Call("Notification", kind, n.hide, n.user, n.id, n.text, n.name, n.url, n.image, n.icon, n.type,
                 n.sender));
    }
    void OnEventRoomInvitation(const RoomInvitation& i) override
    {
        Add(Call("Invitation", i.fid, i.tid, i.id, i.name, i.ticket, i.ac, i.fname, i.tname));
    }
    void OnEventRandomChatStatus(const String& state) override { Add(Call("RandomChatStatus", state)); }
    void OnEventRandomChatQuery(int32_t ttl) override { Add(Call("RandomChatQuery", ttl)); }
    void OnEventBehavior(int32_t fid, int32_t tid, const String& val) override
    {
        Add(Call("Behavior", fid, tid, val));
    }
    void OnEventAssetHost(const String& type, const String& host, int32_t delay, int32_t reset) override
    {
        Add(Call("AssetHost", type, host, delay, reset));
    }
    void OnEventTunnelMessage(const String& message) override { Add(Call("Tunnel", message)); }
};

double FixedClock()
{
    return 100.0;
}

class PresenceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ConnectionLogSwitches();
        m_Connection.Marshaler_SetClock(&FixedClock);
        m_Connection.Marshaler_Connect(String(u"presence.test"), String(u"4000"), 0);
        m_Connection.m_LoggedIn = 1;
    }

    FakeLineTransport* m_Transport = nullptr;
    RecordingPresence m_Connection{[this](const String&, uint16_t)
                                   {
                                       auto t = std::make_unique<FakeLineTransport>();
                                       m_Transport = t.get();
                                       return std::unique_ptr<NET_Transport_Client_IPW_Txt>(std::move(t));
                                   }};
};

struct DispatchCase
{
    const char* line;
    const char* events;  // joined with " | "
    const char* warning; // a text the log must hold, or nullptr for none
};

void RunCases(RecordingPresence& connection, const std::vector<DispatchCase>& cases)
{
    for (const DispatchCase& c : cases)
    {
        SCOPED_TRACE(c.line);
        LogCapture log;
        connection.m_Events.clear();
        EXPECT_EQ(1, connection.ProcessMessage(W(c.line)));
        EXPECT_EQ(c.events, Join(connection.m_Events));
        if (c.warning)
            EXPECT_TRUE(LogHas(log, c.warning)) << Join(log.m_Lines);
        else
            EXPECT_FALSE(LogHas(log, "ignored")) << Join(log.m_Lines);
    }
}

TEST_F(PresenceTest, UsersRosterAndObservation)
{
    RunCases(m_Connection,
             {
                 {"sync 5", "Sync(5)", nullptr},
                 {"sync", "Sync(0)", nullptr},
                 {"SYNC2 x", "Sync(0)", nullptr},
                 {"rosu 7 bob 0 0", "RosterUpdate(7,bob,0,0,)", nullptr},
                 {"rosu", "RosterUpdate(0,,0,0,)", nullptr},
                 {"rosu 7 bob 1 2 \"a \\\"b\\\"\"", "RosterUpdate(7,bob,1,2,a \"b\")", nullptr},
                 {"usru id=5 n=bob m=\"a\\nb\\tc\\r\" age=30 dname=\"Bob B\" fstate=1 qx=10",
                  "UserUpdate(5,bob,-1,-1,10,-1,,-1,-1,-1,,abc,-1,-1,-1,-1,Bob B,1,-1)", nullptr},
                 {"usru n=bob", "", "CMD_USER_UPDATE ignored due to missing parameter"},
                 {"usru id=abc n=bob", "", "CMD_USER_UPDATE ignored due to missing parameter"},
                 {"usru id=99999999999", "", "CMD_USER_UPDATE ignored due to missing parameter"},
                 {"usru id=-1", "", "CMD_USER_UPDATE ignored due to missing parameter"},
                 {"stat id=1 stat=2 dname=\"D d\" id=3", "StatusChange(3,2,,,D d)", nullptr},
                 {"stat stat=2", "", "CMD_STATUS_CHANGE ignored due to missing parameter"},
                 {"USRI id=3 name=x motto=\"a\\tb\" dname=zz country=de", "UserInfo(3,x,ab,-1,,-1,-1,de)",
                  nullptr},
                 {"usri name=x", "", "CMD_USER_INFO ignored due to missing parameter"},
                 {"usrj id=1 sid=2 sname=\"The Room\"", "BuddyJoin(1,2,The Room)", nullptr},
                 {"usrj id=1", "", "CMD_USER_JOIN ignored due to missing parameter"},
                 {"usrl id=1 sid=2", "BuddyLeave(1,2)", nullptr},
                 {"usrl sid=2", "", "CMD_USER_LEAVE ignored due to missing parameter"},
                 {"avau id=1 tid=2 ta=x tn=\"n n\" oid=3", "AvatarUpdate(1,2,x,n n,3)", nullptr},
                 {"avau tid=2", "", "CMD_AVATAR_UPDATE ignored due to missing parameter"},
                 {"visu id=4 atn=a slots=1,2 face=f", "VisualUpdate(4,a,1,2,f)", nullptr},
                 {"visu", "", "CMD_VISUAL_UPDATE ignored due to missing parameter"},
                 {"obss name=bob rc=ok", "ObserveStartName(bob,ok)", nullptr},
                 {"obss name=bob", "", "CMD_OBSERVE_START ignored due to missing parameter"},
                 {"obss2 id=4 rc=ok", "ObserveStartId(4,ok)", nullptr},
                 {"obss2 id=4", "", "CMD_OBSERVE_START2 ignored due to missing parameter"},
                 {"obse2 rc=ok", "ObserveEnd(-1,ok)", nullptr},
                 {"obse2 id=4", "", "CMD_OBSERVE_END ignored due to missing parameter"},
             });
}

TEST_F(PresenceTest, ObservationLists)
{
    m_Connection.SendObserveStart(7);
    m_Connection.SendObserveStart(7);
    m_Connection.SendObserveStartByName(String(u"Ann"));
    m_Connection.SendObserveStartByName(String(u"Ann"));
    EXPECT_EQ("obss2 7 | obss2 7 | obss Ann | obss Ann", Join(m_Connection.Queue_Take()));
    EXPECT_EQ(1u, m_Connection.Presence_GetObservedUsers().size());
    EXPECT_EQ(1u, m_Connection.Presence_GetPendingObserveNames().size());

    // A name that differs in case changes nothing; the exact one moves to the ids, once.
    m_Connection.ProcessMessage(W("usru id=9 n=ann"));
    EXPECT_EQ(1u, m_Connection.Presence_GetPendingObserveNames().size());
    m_Connection.ProcessMessage(W("usru id=9 n=Ann"));
    m_Connection.ProcessMessage(W("usru id=9 n=Ann"));
    EXPECT_TRUE(m_Connection.Presence_GetPendingObserveNames().empty());
    EXPECT_EQ((std::vector<int64_t>{7, 9}), m_Connection.Presence_GetObservedUsers());

    m_Connection.SendObserveEnd(7);
    EXPECT_EQ("obse2 7", Join(m_Connection.Queue_Take()));
    EXPECT_EQ((std::vector<int64_t>{9}), m_Connection.Presence_GetObservedUsers());

    // Requested while logged out: not sent, but kept for the next login.
    m_Connection.m_LoggedIn = 0;
    m_Connection.SendObserveStart(11);
    EXPECT_TRUE(m_Connection.Queue_Take().empty());
    m_Connection.m_LoggedIn = 1;
    m_Connection.ResendPresenceState();
    EXPECT_EQ("obss2 9 | obss2 11", Join(m_Connection.Queue_Take()));
}

TEST_F(PresenceTest, ItemsInventoryAndTransactions)
{
    RunCases(m_Connection,
             {
                 {"itmu id=1 tt=ANIM tid=2 atype=3 tn=\"A b\"", "AnimationUpdate(1,2,,A b,-1,3)", nullptr},
                 {"itmu id=1 de=-5 der=2", "ItemUpdate(1,-1,,,,,-1,-1,-1,,,,-1,0,-1,-1,-1,0,,)", nullptr},
                 {"itmu id=1 tt=deco de=3 der=1 data=\"{\\\"a\\\":1}\" menu=\"m\"",
                  "ItemUpdate(1,-1,deco,,,,-1,-1,-1,{\"a\":1},,,-1,3,-1,-1,-1,1,m,)", nullptr},
                 {"itmu tt=x", "", "CMD_ITEM_UPDATE ignored due to missing parameter"},
                 {"itmd ID=42", "ItemDelete(42)", nullptr},
                 {"itmd 42", "", nullptr},
                 {"itmd name=42", "", nullptr},
                 {"itmd id=x42", "", nullptr},
                 {"itmd id=99999999999", "", nullptr},
                 {"itmd", "", nullptr},
                 {"equip trid=3 result=OK", "Equip(3,1)", nullptr},
                 {"equip result=ok", "", "CMD_EQUIP ignored due to missing parameter"},
                 {"itmb trid=4 id=9 result=Ok", "ItemBuy(4,9,1)", nullptr},
                 {"itms trid=4 id=9 result=okay", "ItemSell(4,0)", nullptr},
                 {"SCEB trid=1 id=2 result=no", "RoomBuy(1,2,0)", nullptr},
                 {"itmb id=1 result=ok", "", "message ignored due to missing parameter"},
                 {"itmg trid=5 result=not_allowed", "ObjectGive(1,5,not_allowed)", nullptr},
                 {"itmp trid=5 result=ok", "ObjectGive(1,5,ok)", nullptr},
                 {"scep trid=6 result=ok", "ObjectGive(2,6,ok)", nullptr},
                 {"itmg result=ok", "", "CMD_ITEM_GIVE ignored due to missing parameter"},
                 {"itmp result=ok", "", "CMD_ITEM_PRESENT ignored due to missing parameter"},
                 {"scep", "", "CMD_ROOM_PRESENT ignored due to missing parameter"},
                 {"itmr fid=8 fname=ann id=3", "ObjectReceive(1,8,ann,3)", nullptr},
                 {"scer fid=8 id=3", "ObjectReceive(2,8,,3)", nullptr},
                 {"itmr id=3", "", "CMD_ITEM_RECEIVE ignored due to missing parameter"},
                 {"scer id=3", "", "CMD_ROOM_RECEIVE ignored due to missing parameter"},
                 {"cacheb inventory 12", "CacheBegin(inventory,12)", nullptr},
                 {"cachee pokes x", "CacheEnd(pokes,0)", nullptr},
                 {"cacheb", "CacheBegin(,0)", nullptr},
                 {"asst n=tree c=1 t=2 v=3", "Asset(tree,1,2,3)", nullptr},
                 {"asst c=1", "", "CMD_ASSET ignored due to missing parameter"},
             });
}

TEST_F(PresenceTest, ObjectTemplates)
{
    RunCases(
        m_Connection,
        {
            {"itti id=5 type=anim name=\"Wave hi\" na=9 qx=10",
             "ObjectTemplate(0,5,anim,,Wave "
             "hi,,,-1,10,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,0,-1,-1,0,-1,,0,-1,-1,-1,)",
             nullptr},
            {"itti id=5 type=ANIM de=-3 ugt=2 der=1 meta=\"m\"",
             "ObjectTemplate(1,5,ANIM,,,,,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,0,-1,-1,1,-1,m,1,-1,-1,-1,)",
             nullptr},
            {"scti id=6 image=i.png",
             "ObjectTemplate(2,6,,,,,,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,0,-1,-1,0,-1,,0,-1,-1,-1,i.png)",
             nullptr},
            {"itti name=x", "", "message ignored due to missing parameter"},
        });
}

TEST_F(PresenceTest, RoomsInvitationsAndRandomChat)
{
    RunCases(m_Connection,
             {
                 {"scei id=1 name=\"My room\" tags=\"a b\" meta=\"x y\"",
                  "SceneInfo(1,-1,My room,,a b,,,-1,-1,,-1,-1,-1,1,-1,-1,1,\"x y\")", nullptr},
                 {"scei id=1 ap=0 p=0", "SceneInfo(1,-1,,,,,,-1,-1,,-1,-1,-1,0,-1,-1,0,)", nullptr},
                 {"scei oid=1", "", "CMD_SCENE_INFO ignored due to missing parameter"},
                 {"sceu id=1 oid=2 name=\"R r\" ap=3", "SceneUpdate(1,-1,2,R r,,,,-1,-1,1,-1,-1,1)", nullptr},
                 {"sceu id=1", "", "CMD_SCENE_UPDATE ignored due to missing parameter"},
                 {"scet id=44", "SceneTicket(44)", nullptr},
                 {"scet", "", "CMD_SCENE_TICKET ignored due to missing parameter"},
                 {"invi", "Invitation(-1,-1,-1,,,,,)", nullptr},
                 {"invi2 fid=1 tid=2 id=3 name=\"R\" fname=\"A a\" tname=b ticket=t ac=x",
                  "Invitation(1,2,3,R,t,x,A a,b)", nullptr},
                 {"rchat state=pending", "RandomChatStatus(pending)", nullptr},
                 {"rchat", "", "CMD_RANDOM_CHAT_REQUEST ignored due to missing parameter"},
                 {"rchatq ttl=30 sid=1 sname=x lang=de", "RandomChatQuery(30)", nullptr},
                 {"rchatq sid=1", "", "CMD_RANDOM_CHAT_REPLY ignored due to missing parameter"},
             });
}

TEST_F(PresenceTest, NotificationsPokesBehavioursAndHosts)
{
    RunCases(m_Connection, {
                               {"noti", "Notification(generic,,,-1,,,,,,-1,-1)", nullptr},
                               {"noti hide=short text=\"Hello there\" type=2 sender=5",
                                "Notification(generic,short,,-1,Hello there,,,,,2,5)", nullptr},
                               {"poke trid=3 result=OK", "PokeResult(3,1)", nullptr},
                               {"poke result=ok", "", "CMD_POKE ignored due to missing parameter"},
                               {"poked 1 2", "Poke(1,2,,,1)", nullptr},
                               {"poked 1 2 \"hug\" \"hi you\" 50", "Poke(1,2,hug,hi you,0.5)", nullptr},
                               {"poked -1 x", "Poke(4294967295,0,,,1)", nullptr},
                               {"beha type=0 fid=1 tid=2 val=walk", "Behavior(1,2,walk)", nullptr},
                               {"beha fid=1 tid=2", "", "CMD_BEHAVIOR ignored due to missing parameter"},
                               {"host type=img host=cdn.test recovery_delay=30 reset=0",
                                "AssetHost(img,cdn.test,30,0)", nullptr},
                               {"host type=img", "AssetHost(img,,-1,1)", nullptr},
                           });
}

TEST_F(PresenceTest, UnhandledCommandsAndTunnel)
{
    {
        LogCapture log;
        EXPECT_EQ(1, m_Connection.ProcessMessage(W("bogus 1 2")));
        EXPECT_TRUE(LogHas(log, "unhandled command, message = bogus 1 2"));
    }
    m_Connection.Marshaler_SetFeatureList(String(u"ITMU,bogus,ping,visu:a|b"));
    RunCases(
        m_Connection,
        {
            {"itmu id=1", "ItemUpdate(1,-1,,,,,-1,-1,-1,,,,-1,0,-1,-1,-1,0,,) | Tunnel(itmu id=1)", nullptr},
            {"itmu", "Tunnel(itmu)", "CMD_ITEM_UPDATE ignored due to missing parameter"},
            {"bogus", "Tunnel(bogus)", "unhandled command"},
            {"visu id=1", "VisualUpdate(1,,,)", nullptr}, // an entry with values is no tunnel
            {"ping", "", nullptr},                        // base messages never reach the tunnel
        });
    m_Connection.m_Events.clear();
    EXPECT_EQ(0, m_Connection.ProcessMessage(W("quit")));
    EXPECT_TRUE(m_Connection.m_Events.empty());
}

TEST_F(PresenceTest, HostileAndIncompleteLines)
{
    const char* lines[] = {
        "",
        " ",
        "usru id=1 n=\"unterminated",
        "usru \"id=1",
        "rosu \"",
        "usru ==== =5 id== id=",
        "itmd id=",
        "itmd id=99999999999999999999999",
        "poked 99999999999999999999 -99999999999999999999 \"a\\",
        "cacheb \"\" \"\"",
        "itti id=1 name=\"\\",
        "noti text=\"\\\"",
        "beha type=x fid=1 tid=2 val=\"",
        "\"quoted command\" id=1",
        "auths rc",
        "api",
        "api 1 chat_presence_send",
    };
    for (const char* line : lines)
    {
        SCOPED_TRACE(line);
        LogCapture log;
        EXPECT_EQ(1, m_Connection.ProcessMessage(W(line)));
    }
    // A long line with many parameters.
    std::string big = "usru id=3";
    for (int i = 0; i < 5000; ++i) big += " m=x" + std::to_string(i);
    m_Connection.m_Events.clear();
    EXPECT_EQ(1, m_Connection.ProcessMessage(W(big)));
    ASSERT_EQ(1u, m_Connection.m_Events.size());
    EXPECT_NE(std::string::npos, m_Connection.m_Events[0].find("x4999"));
}

TEST_F(PresenceTest, Senders)
{
    struct SendCase
    {
        std::function<void(RecordingPresence&)> send;
        const char* lines;
    };
    const std::vector<SendCase> cases = {
        {[](RecordingPresence& c) { c.SendStatus(String(u"1 away")); }, "stat 1 away"},
        {[](RecordingPresence& c) { c.SendSync(String(u"1")); }, "sync 1"},
        {[](RecordingPresence& c) { c.SendUserInfoRequest(String(u"ann")); }, "usri ann"},
        {[](RecordingPresence& c) { c.SendUserInfoRequestById(4000000000u); }, "usri2 4000000000"},
        {[](RecordingPresence& c) { c.SendVisualRequest(); }, "visu"},
        {[](RecordingPresence& c) { c.SendVisualInfoRequest(String(u"12")); }, "visi 12"},
        {[](RecordingPresence& c) { c.SendFace(String(u"a\"b")); }, "face \"a\\\"b\""},
        {[](RecordingPresence& c) { c.SendCache(0, String(u"5")); }, "cache inventory 5"},
        {[](RecordingPresence& c) { c.SendCache(1, String(u"5")); }, "cache pokes 5"},
        {[](RecordingPresence& c) { c.SendCache(2, String(u"5")); }, "cache assets 5"},
        {[](RecordingPresence& c) { c.SendCache(3, String(u"5")); }, ""},
        {[](RecordingPresence& c) { c.SendEquip(String(u"1"), String(u"a"), String(u"b")); }, "equip 1 a b"},
        {[](RecordingPresence& c) { c.SendItemSell(String(u"2"), String(u"9")); }, "itms 2 9"},
        {[](RecordingPresence& c) { c.SendItemGive(String(u"3"), String(u"9"), String(u"7")); },
         "itmg 3 9 7"},
        {[](RecordingPresence& c) { c.SendItemPresent(String(u"3"), String(u"9"), String(u"7")); },
         "itmp 3 9 7"},
        {[](RecordingPresence& c) { c.SendRoomPresent(String(u"3"), String(u"9"), String(u"7")); },
         "scep 3 9 7"},
        {[](RecordingPresence& c) { c.SendItemTemplateRequest(String(u"55")); }, "itti 55"},
        {[](RecordingPresence& c) { c.SendSceneInfoRequest(String(u"66")); }, "scei 66"},
        {[](RecordingPresence& c) { c.SendInvitation(1, -2); }, "invi 1 -2"},
        {[](RecordingPresence& c) { c.SendInvitation2(String(u"ann"), 3); }, "invi2 ann 3"},
        {[](RecordingPresence& c) { c.SendRandomChatRequest(String(u"de"), 5000000000LL, 4, 2); },
         "rchat de 5000000000 4 2"},
        {[](RecordingPresence& c) { c.SendRandomChatAnswer(7); }, "rchatq 1"},
        {[](RecordingPresence& c) { c.SendRandomChatAnswer(0); }, "rchatq 0"},
        {[](RecordingPresence& c) { c.SendRandomChatLanguage(String(u"--")); }, "rchatl --"},
        {[](RecordingPresence& c) { c.SendPoke(String(u"1"), String(u"22"), String(u"333")); },
         "poke 1 333 22"},
        {[](RecordingPresence& c) { c.SendBehavior(-5, String(u"v")); }, "beha -5 v"},
        {[](RecordingPresence& c) { c.SendLanguage(String(u"en")); }, "lang en"},
        {[](RecordingPresence& c) { c.SendRosterChangeFriend(4, 3); },
         "api 1000000001 roster_change_friend \"{\\\"id\\\":4,\\\"status\\\":3}\" e"},
    };
    int row = 0;
    for (const SendCase& c : cases)
    {
        SCOPED_TRACE(row++);
        c.send(m_Connection);
        EXPECT_EQ(c.lines, Join(m_Connection.Queue_Take()));
    }
    EXPECT_EQ("stat 1 away", U8(m_Connection.Presence_GetLastStateLine()));
}

TEST_F(PresenceTest, PrivateChatTakesConsecutiveTransactionIds)
{
    uint64_t first = m_Connection.SendChatMessageViaAPI(String(u"{\"t\":\"hi\"}"), 1, 2, 3, 0);
    uint64_t second = m_Connection.Marshaler_CallApi(String(u"other"), String(u"{}"));
    uint64_t third = m_Connection.SendChatMessageViaAPI(String(u"{}"), 1, 2, 3, 0);
    EXPECT_EQ(1000000001u, first);
    EXPECT_EQ(first + 1, second);
    EXPECT_EQ(second + 1, third);
    std::vector<std::string> queued = m_Connection.Queue_Take();
    ASSERT_EQ(3u, queued.size());
    EXPECT_EQ(0u, queued[0].find("api 1000000001 chat_presence_send \"{"));
    EXPECT_NE(std::string::npos, queued[0].find("\\\"txn_id\\\":1000000001"));
    EXPECT_EQ(" e", queued[0].substr(queued[0].size() - 2));
}

// The login exchange on the wire, as the login thread drives it.
TEST_F(PresenceTest, LoginExchangeInOrder)
{
    ANW_CodedPayload_SetModel(std::make_shared<ANW_ContextModel>(TestModel::Table()));
    const std::u16string lookup = u"0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ+-_/=";
    const std::u16string login(lookup.rbegin(), lookup.rend());
    ASSERT_EQ(1, ANW_SetLoginAlphabets(lookup, login, lookup));

    m_Connection.m_LoggedIn = 0;
    m_Transport->m_Incoming.push_back("connected");
    m_Connection.Heartbeat(20.0f);
    m_Connection.Marshaler_SendTime(String(u"123456"));
    m_Connection.Marshaler_SendType(0, 1);
    m_Connection.SendStatus(String(u"1")); // needs the login: discarded
    ASSERT_EQ(1,
              m_Connection.SendAutoLogin(String(u"TOKEN"), String(u"0123abcd"), String(u"778899"), String()));
    m_Connection.Heartbeat(20.0f);

    std::vector<std::string> bodies;
    for (const std::string& line : m_Transport->m_Sent) bodies.push_back(line.substr(9));
    ASSERT_EQ(4u, bodies.size()) << Join(bodies);
    EXPECT_EQ("1 coding 512 prod2", bodies[0]);
    EXPECT_EQ("2 time 123456", bodies[1]);
    EXPECT_EQ("3 type 0 1", bodies[2]);
    const std::string prefix = "4 authsa TOKEN 0123abcd 778899 \"";
    ASSERT_EQ(0u, bodies[3].find(prefix));
    ASSERT_EQ('"', bodies[3].back());
    // Undo the scrambling: the fourth field is the Base64 of "{}".
    std::string scrambled = bodies[3].substr(prefix.size(), bodies[3].size() - prefix.size() - 1);
    std::string plain;
    for (char c : scrambled) plain += static_cast<char>(lookup[login.find(static_cast<char16_t>(c))]);
    EXPECT_EQ("e30=", plain);
    EXPECT_NE("e30=", scrambled);

    // The reply: the logged-in flag and the login thread's reading agree.
    struct ReplyCase
    {
        const char* line;
        int accepted;
    };
    for (const ReplyCase& c :
         {ReplyCase{"auths id=5 rc=ok key=kkk name=ann", 1}, ReplyCase{"AUTH rc=ok", 1},
          ReplyCase{"auths rc=OK id=5", 0}, ReplyCase{"auths rc=\"ok\"", 0},
          ReplyCase{"auths rc=ok_but_not", 0}, ReplyCase{"auths rc=user_banned", 0}, ReplyCase{"auths", 0}})
    {
        SCOPED_TRACE(c.line);
        m_Transport->m_Incoming.push_back(SignedLine(c.line));
        m_Connection.Heartbeat(20.0f);
        EXPECT_EQ(c.accepted, m_Connection.Marshaler_IsLoggedIn());
        P::LoginReply reply;
        ASSERT_EQ(1, P::DecodeLoginReply(W(c.line), reply));
        EXPECT_EQ(c.accepted, P::IsLoginAccepted(reply.rc));
    }
    P::LoginReply reply;
    ASSERT_EQ(1, P::DecodeLoginReply(W("auths id=5 rc=ok key=kkk name=ann dname=\"A\" img=i"), reply));
    EXPECT_EQ(5, reply.id);
    EXPECT_EQ("kkk", U8(reply.key));
    EXPECT_EQ("ann", U8(reply.name));
    EXPECT_EQ(0, P::DecodeLoginReply(W("stat id=5 rc=ok"), reply));
    ANW_ResetLoginAlphabets();
    ANW_CodedPayload_SetModel(nullptr);
}

TEST_F(PresenceTest, LoginAfterServerMove)
{
    ASSERT_EQ(1, m_Connection.SendAutoLogin(String(u"FIRST"), String(u"mid"), String(u"mkey"),
                                            String(u"{\"a\":1}")));
    m_Connection.SendStatus(String(u"2"));
    m_Connection.SendObserveStart(7);
    m_Connection.SendObserveStart(9);
    std::vector<std::string> first = m_Connection.Queue_Take();
    ASSERT_EQ(4u, first.size());

    m_Connection.ProcessMessage(W("server_move other.test:4001 MOVED"));
    EXPECT_EQ(0, m_Connection.Marshaler_IsLoggedIn());
    m_Connection.ProcessMessage(W("hello key=abcd"));
    std::vector<std::string> login = m_Connection.Queue_Take();
    ASSERT_EQ(1u, login.size());
    EXPECT_EQ(first[0].substr(std::string("authsa FIRST").size()),
              login[0].substr(std::string("authsa MOVED").size()));
    EXPECT_EQ(0u, login[0].find("authsa MOVED mid mkey \""));

    m_Connection.ProcessMessage(W("auths rc=ok"));
    EXPECT_EQ("sync2 1 | stat 2 | obss2 7 | obss2 9", Join(m_Connection.Queue_Take()));

    // A refused login after a move sends nothing and stays logged out.
    m_Connection.ProcessMessage(W("auths rc=OK"));
    EXPECT_EQ(0, m_Connection.Marshaler_IsLoggedIn());
    EXPECT_TRUE(m_Connection.Queue_Take().empty());
}

TEST_F(PresenceTest, LoginRefusesEmptyCredentialsAndBadAlphabets)
{
    LogCapture log;
    EXPECT_EQ(0, m_Connection.SendAutoLogin(String(), String(u"mid"), String(u"mkey"), String()));
    EXPECT_EQ(0, m_Connection.SendAutoLogin(String(u"t"), String(), String(u"mkey"), String()));
    EXPECT_TRUE(m_Connection.Queue_Take().empty());
    EXPECT_TRUE(LogHas(log, "empty parameter encountered!"));

    const std::u16string lookup = u"0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ+-_/=";
    std::u16string twice = lookup;
    twice[1] = u'0';
    EXPECT_EQ(0, ANW_SetLoginAlphabets(lookup, twice, lookup));
    EXPECT_EQ(0, ANW_SetLoginAlphabets(lookup, lookup.substr(1), lookup));
    // Characters outside the set pass unchanged; the default alphabets replace every one inside it.
    String out = P::SubstituteCharacters(String(u"a.b"), 1);
    EXPECT_EQ(u'.', out.StringMemory_GetText()[1]);
    EXPECT_EQ(3, out.StringMemory_GetLength());
}

TEST_F(PresenceTest, CrashInfoOnlyWhenConnected)
{
    ASSERT_EQ(
        1, m_Connection.SendAutoLogin(String(u"T"), String(u"mid"), String(u"mkey"), String(u"{\"c\":2}")));
    m_Connection.Queue_Take();
    m_Connection.SendCrashInfo(String(u"boom"), 3, String(u"k1"), String(u"k2"));
    std::vector<std::string> q = m_Connection.Queue_Take();
    ASSERT_EQ(1u, q.size());
    EXPECT_NE(std::string::npos, q[0].find("crash_info"));
    EXPECT_NE(std::string::npos, q[0].find("\\\"Fingerprint\\\":\\\"{\\\\\\\"c\\\\\\\":2}\\\""));
    m_Connection.Marshaler_Disconnect(1);
    m_Connection.SendCrashInfo(String(u"boom"), 3, String(u"k1"), String(u"k2"));
    EXPECT_TRUE(m_Connection.Queue_Take().empty());
}
} // namespace
