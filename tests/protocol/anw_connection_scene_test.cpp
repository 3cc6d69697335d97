#include "protocol/room/anw_connection_scene.h"

#include "connection_test_support.h"
#include "protocol_test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using String = MOS_StringT<24, 1>;
using Subject = ANW_Connection_Scene::Subject;

std::string Arg(const Subject& s)
{
    return "{" + std::to_string(s.userId) + "," + std::to_string(s.itemId) + "}";
}

std::string Features(const std::vector<String>* values)
{
    if (!values) return "none";
    std::string out;
    for (const String& v : *values) out += (out.empty() ? "" : "/") + U8(v);
    return out;
}

std::string Vec(const MAT_Vector3& v)
{
    return ::Arg(v.x) + ";" + ::Arg(v.y) + ";" + ::Arg(v.z);
}

class RecordingScene : public Queued<ANW_Connection_Scene>
{
public:
    explicit RecordingScene(NET_TransportFactory factory) : Queued<ANW_Connection_Scene>(std::move(factory))
    {
    }

    std::vector<std::string> m_Events;
    int32_t m_TunnelAnswer = 0;
    void Add(std::string s) { m_Events.push_back(std::move(s)); }

    void OnEventCacheBegin(const String& kind, int32_t count) override
    {
        Add(Call("CacheBegin", kind, count));
    }
    void OnEventCacheEnd(const String& kind, int32_t count) override { Add(Call("CacheEnd", kind, count)); }
    void OnEventSceneUpdate(int32_t id, const String& name, int32_t oid, int32_t dx, int32_t dy, int32_t pu,
                            const String& metat) override
    {
        Add(Call("SceneUpdate", id, name, oid, dx, dy, pu, metat));
    }
    void OnEventPermissionChange(int32_t id, const String& r, int32_t c, const String& t, int32_t pm) override
    {
        Add(Call("PermissionChange", id, r, c, t, pm));
    }
    void OnEventStatusChange(int32_t id, int32_t stat) override { Add(Call("StatusChange", id, stat)); }
    void OnEventUserUpdate(const UserUpdate& u) override
    {
        Add(Call("UserUpdate", u.id, u.n, u.atid, u.img, u.acg, u.acp, u.g, u.c, u.m, u.afid, u.djl, u.xpl,
                 u.xp, u.dname, u.fstate, u.tstate));
    }
    void OnEventUserDelete(int32_t id) override { Add(Call("UserDelete", id)); }
    int32_t OnEventItemUpdate(const ItemUpdate& i, const std::vector<String>* features) override
    {
        Add(Call("ItemUpdate", i.id, i.tid, i.tt, i.ta, i.tn, i.ts, i.oid, i.data, i.meta, i.metat, i.de,
                 i.sp, i.acg, i.acp, i.der, i.menu, i.image) +
            "[" + Features(features) + "]");
        return m_TunnelAnswer;
    }
    void OnEventItemMenuUpdate(int32_t id, const String& menu) override
    {
        Add(Call("ItemMenuUpdate", id, menu));
    }
    int32_t OnEventItemDelete(int32_t id, const std::vector<String>* features) override
    {
        Add(Call("ItemDelete", id) + "[" + Features(features) + "]");
        return m_TunnelAnswer;
    }
    void OnEventVisualUpdate(int32_t id, const String& atn, const String& slots, const String& face) override
    {
        Add(Call("VisualUpdate", id, atn, slots, face));
    }
    void OnEventPokeResult(int32_t trid, int32_t ok) override { Add(Call("PokeResult", trid, ok)); }
    void OnEventPoke(Subject& from, Subject& to, const String& asset, const String& text,
                     float scale) override
    {
        Add("Poke(" + Arg(from) + "," + Arg(to) + "," + U8(asset) + "," + U8(text) + "," + ::Arg(scale) +
            ")");
    }
    void OnEventPokeAll(Subject& from, const String& asset, const String& text, float scale,
                        int32_t flag) override
    {
        Add("PokeAll(" + Arg(from) + "," + U8(asset) + "," + U8(text) + "," + ::Arg(scale) + "," +
            ::Arg(flag) + ")");
    }
    void OnEventNotification(const String& kind, const Notification& n) override
    {
        Add(Call("Notification", kind, n.hide, n.user, n.id, n.text, n.name, n.url, n.image, n.icon, n.type,
                 n.sender));
    }
    void OnEventBehavior(Subject& subject, int32_t tid, const String& value) override
    {
        Add("Behavior(" + Arg(subject) + "," + ::Arg(tid) + "," + U8(value) + ")");
    }
    void OnEventSlotLock(const String& name, int32_t uid, const String& rc) override
    {
        Add(Call("SlotLock", name, uid, rc));
    }
    void OnEventSlotUnlock(const String& name, int32_t uid, const String& rc) override
    {
        Add(Call("SlotUnlock", name, uid, rc));
    }
    void OnEventArPosUpdate(int32_t uid, MAT_Vector3& a, MAT_Vector3& b, const String& text) override
    {
        Add("ArPos(" + ::Arg(uid) + "," + Vec(a) + "," + Vec(b) + "," + U8(text) + ")");
    }
    void OnEventTunnelMessage(const String& message) override { Add(Call("Tunnel", message)); }
};

double SceneFixedClock()
{
    return 100.0;
}

class SceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ConnectionLogSwitches();
        m_Connection.Marshaler_SetClock(&SceneFixedClock);
        m_Connection.Marshaler_Connect(String(u"room.test"), String(u"5000"), 0);
        m_Connection.m_LoggedIn = 1;
    }

    struct Case
    {
        const char* line;
        const char* events;
        const char* warning;
    };

    void Run(const std::vector<Case>& cases)
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.line);
            LogCapture log;
            m_Connection.m_Events.clear();
            EXPECT_EQ(1, m_Connection.ProcessMessage(W(c.line)));
            EXPECT_EQ(c.events, Join(m_Connection.m_Events));
            if (c.warning)
                EXPECT_TRUE(LogHas(log, c.warning)) << Join(log.m_Lines);
            else
                EXPECT_FALSE(LogHas(log, "ignored")) << Join(log.m_Lines);
        }
    }

    FakeLineTransport* m_Transport = nullptr;
    RecordingScene m_Connection{[this](const String&, uint16_t)
                                {
                                    auto t = std::make_unique<FakeLineTransport>();
                                    m_Transport = t.get();
                                    return std::unique_ptr<NET_Transport_Client_IPW_Txt>(std::move(t));
                                }};
};

TEST_F(SceneTest, StateUsersAndPositions)
{
    Run({
        {"cacheb item 5", "CacheBegin(item,5)", nullptr},
        {"cacheb", "CacheBegin(,0)", nullptr},
        {"CACHEE user x", "CacheEnd(user,0)", nullptr},
        {"sceu id=1", "SceneUpdate(1,,-1,-1,-1,-1,)", nullptr},
        {"sceu id=1 name=\"Big room\" oid=2 dx=10 dy=20 pu=1 metat=\"a b\"",
         "SceneUpdate(1,\"Big room\",2,10,20,1,a b)", nullptr},
        {"sceu name=x", "", "CMD_SCENE ignored due to missing parameter"},
        {"sjob id=3 r=ban,put c=1 t=\"x\" pm=5", "PermissionChange(3,ban,put,1,x,5)", nullptr},
        {"sjob r=ban", "", "CMD_SCENE_JOB ignored due to missing parameter"},
        {"stat id=4", "StatusChange(4,-1)", nullptr},
        {"stat stat=1", "", "CMD_STATUS_CHANGE ignored due to missing parameter"},
        {"stat id=4x stat=1", "", "CMD_STATUS_CHANGE ignored due to missing parameter"},
        {"usru id=5 n=ann m=\"hi\\nyou\\t!\" age=33 dname=\"A a\" fstate=2",
         "UserUpdate(5,ann,-1,,-1,-1,-1,,hiyou!,-1,-1,-1,-1,A a,2,-1)", nullptr},
        {"usru n=ann", "", "CMD_USER_UPDATE ignored due to missing parameter"},
        {"usrd id=7", "UserDelete(7)", nullptr},
        {"usrd ID=8 more", "UserDelete(8)", nullptr},
        {"usrd 7", "", nullptr},
        {"usrd id=7b", "", nullptr},
        {"visu id=5 atn=x slots=s face=f", "VisualUpdate(5,x,s,f)", nullptr},
        {"visu atn=x", "", "CMD_VISUAL_UPDATE ignored due to missing parameter"},
        {"arpos 9", "ArPos(9,0;0;0,0;0;0,)", nullptr},
        {"arpos 9 1 2.5 -3 4 5 6 \"a b\"", "ArPos(9,1;2.5;-3,4;5;6,a b)", nullptr},
        {"arpos 9 nan inf -inf 1e999 x 2", "ArPos(9,0;0;0,0;0;2,)", nullptr},
    });
}

TEST_F(SceneTest, ItemsAndItemTunnel)
{
    Run({
        {"itmu id=1 de=-5 der=2 data=\"{\\\"p\\\":1}\" tn=\"q\"",
         "ItemUpdate(1,-1,,,\"q\",,-1,{\"p\":1},,,0,-1,-1,-1,0,,)[none]", nullptr},
        {"itmu id=1 de=4 der=1 menu=\"m m\"", "ItemUpdate(1,-1,,,,,-1,,,,4,-1,-1,-1,1,m m,)[none]", nullptr},
        {"itmu tid=1", "", "CMD_ITEM_UPDATE ignored due to missing parameter"},
        {"itmum id=2 menu=\"a\"", "ItemMenuUpdate(2,a)", nullptr},
        {"itmum menu=a", "", "CMD_ITEM_UPDATE ignored due to missing parameter"},
        {"itmd id=3", "ItemDelete(3)[none]", nullptr},
        {"itmd", "", "CMD_ITEM_DELETE ignored due to missing parameter"},
    });
    m_Connection.Marshaler_SetFeatureList(String(u"itmu:a|b,itmd:x,ITMD:y|z,itmu"));
    Run({
        {"itmu id=1", "ItemUpdate(1,-1,,,,,-1,,,,0,-1,-1,-1,0,,)[a/b] | Tunnel(itmu id=1)", nullptr},
        {"itmd id=3", "ItemDelete(3)[y/z]", nullptr},
    });
    m_Connection.m_TunnelAnswer = 1;
    Run({
        {"itmd id=3", "ItemDelete(3)[y/z] | Tunnel(itmd id=3)", nullptr},
        {"itmd", "", "CMD_ITEM_DELETE ignored due to missing parameter"},
        {"itmu", "Tunnel(itmu)", "CMD_ITEM_UPDATE ignored due to missing parameter"},
    });
}

TEST_F(SceneTest, BehavioursPokesNotificationsAndSlotLocks)
{
    Run({
        {"beha type=3 fid=42 tid=1 val=\"x\"", "Behavior({0,42},1,\"x\")", nullptr},
        {"beha type=0 fid=42 tid=1 val=walk", "Behavior({42,0},1,walk)", nullptr},
        {"beha fid=42 tid=1 val=walk", "", "CMD_BEHAVIOR ignored due to missing parameter"},
        {"beha type=0 fid=42 tid=1", "", "CMD_BEHAVIOR ignored due to missing parameter"},
        {"poke trid=1 result=OK", "PokeResult(1,1)", nullptr},
        {"poke result=ok", "", "CMD_POKE ignored due to missing parameter"},
        {"poked 1 2 \"hug\" \"hi\" 120", "Poke({1,0},{2,0},hug,hi,1.2)", nullptr},
        {"pokedi 1 2 0 a t", "Poke({1,0},{0,2},a,t,1)", nullptr},
        {"pokedi 1 2 1 a t", "Poke({0,2},{1,0},a,t,1)", nullptr},
        {"pokedi 1 2 2 a t", "Poke({0,0},{0,0},a,t,1)", nullptr},
        {"pokedii 1 2 a t 50", "Poke({0,1},{0,2},a,t,0.5)", nullptr},
        {"pokedm 7 a t", "PokeAll({7,0},a,t,1,0)", nullptr},
        {"poked", "Poke({0,0},{0,0},,,1)", nullptr},
        {"noti", "Notification(generic,,,-1,,,,,,-1,-1)", nullptr},
        {"noti hide=long text=\"a b\" id=3", "Notification(generic,long,,3,a b,,,,,-1,-1)", nullptr},
        {"locu name=1.2 uid=5", "SlotLock(1.2,5,)", nullptr},
        {"locu rc=lock_dj_level_fail", "SlotLock(,-1,lock_dj_level_fail)", nullptr},
        {"locu name=1.2", "", "CMD_SLOT_LOCK ignored due to missing parameter"},
        {"locd uid=5", "", "CMD_SLOT_UNLOCK ignored due to missing parameter"},
        {"locd name=1.2 uid=5", "SlotUnlock(1.2,5,)", nullptr},
    });

    m_Connection.Scene_SetPokeSizes(String(u"80,60,40"));
    Run({
        {"poked 1 2 a t 100", "Poke({1,0},{2,0},a,t,0.8)", nullptr},
        {"poked 1 2 a t 120", "Poke({1,0},{2,0},a,t,0.6)", nullptr},
        {"pokedm 7 a t 10", "PokeAll({7,0},a,t,0.4,0)", nullptr},
    });
    m_Connection.Scene_SetPokeSizes(String(u"80"));
    Run({{"pokedm 7 a t", "PokeAll({7,0},a,t,0.5,0)", nullptr}});
}

TEST_F(SceneTest, PendingSlotLock)
{
    m_Connection.SendSlotLock(String(u"3.1"));
    m_Connection.ProcessMessage(W("locu name=3.1 uid=5"));
    EXPECT_EQ("3.1", U8(m_Connection.Scene_GetPendingSlotLock())); // granted: kept
    m_Connection.ProcessMessage(W("locu name=3.10 rc=x"));
    EXPECT_EQ("3.1", U8(m_Connection.Scene_GetPendingSlotLock())); // another slot
    m_Connection.ProcessMessage(W("locu name=3.1 rc=lock_quiz_state_fail"));
    EXPECT_TRUE(m_Connection.Scene_GetPendingSlotLock().StringMemory_IsEmpty()); // refused
    m_Connection.SendSlotLock(String(u"3.1"));
    m_Connection.ProcessMessage(W("locd name=3.1"));
    EXPECT_TRUE(m_Connection.Scene_GetPendingSlotLock().StringMemory_IsEmpty()); // released
    EXPECT_EQ(0, m_Connection.RelockSlot());
    m_Connection.SendSlotLock(String(u"4.2"));
    m_Connection.SendSlotUnlock(String(u"4.2"));
    EXPECT_EQ("locu 3.1 | locu 3.1 | locu 4.2 | locd 4.2", Join(m_Connection.Queue_Take()));
}

TEST_F(SceneTest, LoginReply)
{
    m_Connection.Scene_SetLoginOptions(1, String(u"Linux \"6\""));
    m_Connection.SendLoginLine(String(u"TICKET"));
    EXPECT_EQ("auths3 TICKET invisible os \"Linux \\\"6\\\"\"", Join(m_Connection.Queue_Take()));

    m_Connection.SendSlotLock(String(u"1.1"));
    m_Connection.SendBehavior(Subject{7, 0}, String(u"sit"));
    m_Connection.Queue_Take();

    // Without a move token: logged in, nothing queued.
    m_Connection.ProcessMessage(W("AUTHS id=1 key=abcdef rc=ok"));
    EXPECT_EQ(1, m_Connection.Marshaler_IsLoggedIn());
    EXPECT_EQ("abcdef", U8(m_Connection.m_SessionKey));
    EXPECT_EQ("abcd", U8(m_Connection.m_KeyPrefix));
    EXPECT_TRUE(m_Connection.Queue_Take().empty());

    // The case of the result counts.
    m_Connection.ProcessMessage(W("auths rc=OK"));
    EXPECT_EQ(0, m_Connection.Marshaler_IsLoggedIn());

    // After a server move the hello sends the login with the token; success replays the state.
    m_Connection.ProcessMessage(W("server_move other.test:5001 MOVED"));
    m_Connection.ProcessMessage(W("hello key=zz"));
    EXPECT_EQ("auths3 MOVED invisible os \"Linux \\\"6\\\"\"", Join(m_Connection.Queue_Take()));
    m_Connection.ProcessMessage(W("auths rc=ok"));
    EXPECT_EQ("locu 1.1 | beha 0 7 sit | cache user 0", Join(m_Connection.Queue_Take()));
}

TEST_F(SceneTest, UnhandledBaseAndHostileLines)
{
    m_Connection.Marshaler_SetFeatureList(String(u"bogus,bogus,ping"));
    Run({
        {"bogus 1", "Tunnel(bogus 1) | Tunnel(bogus 1)", "unhandled command, message = bogus 1"},
        {"ping", "", nullptr},
        {"time 1 2", "", nullptr},
    });
    const char* lines[] = {
        "",
        " ",
        "usru id=1 n=\"open",
        "arpos \"",
        "poked \"a\\",
        "pokedi 99999999999 x 5",
        "locu name=\"",
        "itmu id=1 data=\"\\",
        "sjob id=1 t=\"\\\"",
        "usrd id=\"",
        "\"\" id=1",
        "api 1",
    };
    for (const char* line : lines)
    {
        SCOPED_TRACE(line);
        LogCapture log;
        EXPECT_EQ(1, m_Connection.ProcessMessage(W(line)));
    }
    EXPECT_EQ(0, m_Connection.ProcessMessage(W("QUIT")));
}

TEST_F(SceneTest, Senders)
{
    struct SendCase
    {
        std::function<void(RecordingScene&)> send;
        const char* lines;
    };
    const std::vector<SendCase> cases = {
        {[](RecordingScene& c) { c.SendCacheAll(String(u"3")); }, "cache all 3"},
        {[](RecordingScene& c) {
             c.SendArPos({1.0f, 2.5f, -0.125f}, {0.0f, 0.0f, 0.0f});
         },
         "arpos 1.0 2.5 -0.125 0.0 0.0 0.0"},
        {[](RecordingScene& c) { c.SendItemAdd(String(u"12"), String(u"{\"posH\":[98304,0,-131072]}")); },
         "itma 12 \"{\\\"posH\\\":[98304,0,-131072]}\""},
        {[](RecordingScene& c) { c.SendItemPut(String(u"13"), String(u"{}")); }, "put 13 \"{}\""},
        {[](RecordingScene& c) { c.SendPick(String(u"14")); }, "pick 14"},
        {[](RecordingScene& c) { c.SendSimulate(18446744073709551615ull); }, "simu 18446744073709551615"},
        {[](RecordingScene& c) {
             c.SendBehavior(Subject{0, 9}, String(u"spin"));
         },
         "beha 1 9 spin"},
        {[](RecordingScene& c) { c.SendPoke(String(u"2"), String(u"0"), String(u"5"), 0); }, "poke 2 5 0 0"},
        {[](RecordingScene& c) { c.SendPoke(String(u"2"), String(u"8"), String(u"5"), 1); }, "poke 2 5 8 1"},
        {[](RecordingScene& c) { c.SendDiscussion(String(u"Is \"this\" ok")); },
         "disc \"Is \\\"this\\\" ok\""},
        {[](RecordingScene& c) { c.SendBan(String(u"77"), String(u"0")); }, "ban 77 0"},
        {[](RecordingScene& c) { c.ResendBehavior(); }, "beha 1 9 spin"},
    };
    int row = 0;
    for (const SendCase& c : cases)
    {
        SCOPED_TRACE(row++);
        c.send(m_Connection);
        EXPECT_EQ(c.lines, Join(m_Connection.Queue_Take()));
    }
    // Discarded while logged out, but kept as the last behaviour.
    m_Connection.m_LoggedIn = 0;
    m_Connection.SendBehavior(Subject{7, 0}, String(u"wave"));
    EXPECT_TRUE(m_Connection.Queue_Take().empty());
    EXPECT_EQ("beha 0 7 wave", U8(m_Connection.Scene_GetLastBehaviorLine()));
}

TEST_F(SceneTest, ChatLinesTakeConsecutiveTransactionIds)
{
    uint64_t first = m_Connection.SendChatMessageViaAPI(String(u"{\"t\":\"hi\"}"), 5, 6, 0, 1234, 0);
    uint64_t second = m_Connection.SendChatMessageViaAPI(String(u"{}"), 5, 6, 7, 1234, 0);
    EXPECT_EQ(1000000001u, first);
    EXPECT_EQ(first + 1, second);
    std::vector<std::string> queued = m_Connection.Queue_Take();
    ASSERT_EQ(2u, queued.size());
    EXPECT_EQ(0u, queued[0].find("api 1000000001 chat_scene_send \"{"));
    EXPECT_NE(std::string::npos, queued[0].find("\\\"scene_id\\\":5"));
    EXPECT_EQ(" e", queued[1].substr(queued[1].size() - 2));
}
} // namespace
