// The roads of behaviour texts between clients: the room session applies a text to the visual data
// of a user or an item and sends it without its local-origin chunk over its real room connection;
// received behaviour lines reach the visual data the same way; the presence controller handles the
// own user's texts locally and sends the others'. Connections run over the in-memory transport.
#include "chat/sgd_chat_scene_controller.h"
#include "presence/sgd_object.h"
#include "presence/sgd_user.h"
#include "presence/sgd_visual.h"
#include "presence/sgp_presence_controller.h"
#include "protocol/connection_test_support.h"
#include "application/src/application_main/sgb_factory.h"
#include "support/room_session.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace
{
using RoadText = MOS_StringT<24, 1>;

// Records the behaviour texts a visual data node carries: "label:text@time".
class RoadRecorder : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(RoadRecorder, "RoadRecorder", RTTI_Node)

public:
    void OnBehavior(const EVS_RecordT<RoadText, int64_t>& r)
    {
        m_Log->push_back(m_Label + ":" + U8(r.Arg<0>()) + "@" + std::to_string(r.Arg<1>()));
    }
    std::string m_Label;
    std::vector<std::string>* m_Log = nullptr;
    EVS_HandlerTemplate<RoadRecorder> m_Handler;
};

class BehaviorRoad : public ::testing::Test
{
protected:
    void SetUp() override { ConnectionLogSwitches(); }
    void TearDown() override
    {
        for (auto& r : m_Recorders) r->m_Handler.Handler_DisconnectAll();
        for (DAB_Node* node : m_Roots) m_Factory.Factory_DeleteNode(&node, 0, 1);
        m_Factory.Factory_GarbageCollect();
    }

    DAB_Node* Make(DAB_Node* parent, const char16_t* type, const char16_t* name)
    {
        DAB_Node* node = m_Factory.Node_Create(type, name, 0);
        if (parent)
            parent->Node_ChildAttach(node);
        else
            m_Roots.push_back(node);
        return node;
    }

    SGD_Visual* Watch(DAB_Node* parent, const char16_t* name, const std::string& label)
    {
        auto* visual = static_cast<SGD_Visual*>(Make(parent, u"SGD_Visual", name));
        m_Recorders.push_back(std::make_unique<RoadRecorder>());
        RoadRecorder* r = m_Recorders.back().get();
        r->m_Label = label;
        r->m_Log = &m_Seen;
        EVS_Connect(visual->BehaviorChanged, visual, r, r->m_Handler, &RoadRecorder::OnBehavior);
        return visual;
    }

    // A room session, connected over the in-memory transport, with the user 42's visual data and
    // the item 7 with its "visual".
    TestRoomSession* MakeRoom(const char16_t* name, const std::string& label)
    {
        TestRoomSession* room = MakeTestRoomSession(m_Factory, name, 1);
        m_Roots.push_back(room);
        Watch(Make(room, u"dab_node", u"avatarvisuals"), u"42", label + "-user42");
        auto* item = static_cast<SGD_Object*>(Make(Make(room, u"dab_node", u"items"), u"SGD_Object", u"7"));
        item->m_ObjectId = 7;
        Watch(item, u"visual", label + "-item7");
        return room;
    }

    static NET_TransportFactory Transport()
    {
        return [](const RoadText&, uint16_t)
        { return std::unique_ptr<NET_Transport_Client_IPW_Txt>(std::make_unique<FakeLineTransport>()); };
    }

    template <class C> static void Open(C& connection)
    {
        connection.Marshaler_Connect(RoadText(u"host.test"), RoadText(u"5000"), 0);
        connection.m_LoggedIn = 1;
    }

    std::vector<std::string> Seen()
    {
        std::vector<std::string> out;
        out.swap(m_Seen);
        return out;
    }

    SGB_Factory m_Factory;
    std::vector<DAB_Node*> m_Roots;
    std::vector<std::unique_ptr<RoadRecorder>> m_Recorders;
    std::vector<std::string> m_Seen;
};

} // namespace

TEST_F(BehaviorRoad, RoomSessionAppliesLocallyAndSendsWithoutLocalOrigin)
{
    TestRoomSession* room = MakeRoom(u"room", "a");
    TestRoomSession& connection = *room;
    EXPECT_EQ(room->ChatSceneController_GetServerTime(), INT64_MAX);

    struct Case
    {
        int32_t user;
        int32_t item;
        const char* text;
        const char* seen; // nullptr: nobody, the log line instead
        const char* line;
    };
    const Case cases[] = {
        {42, 0, "|1,0,UserWalk|13,1,1|2,1,0", "a-user42:|1,0,UserWalk|13,1,1|2,1,0@9223372036854775807",
         "beha 0 42 |1,0,UserWalk|2,1,0"},
        {0, 7, "|13,1,1|1,0,UserIdle|13,1,1", "a-item7:|13,1,1|1,0,UserIdle|13,1,1@9223372036854775807",
         "beha 1 7 |1,0,UserIdle|13,1,1"},
        {99, 0, "|1,0,UserWalk", nullptr, "beha 0 99 |1,0,UserWalk"},
        {0, 8, "|1,0,UserWalk", nullptr, "beha 1 8 |1,0,UserWalk"},
        {0, 0, "|1,0,UserWalk", nullptr, "beha 0 0 |1,0,UserWalk"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        LogCapture log;
        room->ChatSceneController_SendBehavior({c.user, c.item}, W(c.text));
        EXPECT_EQ(Join(Seen()), c.seen ? c.seen : "");
        EXPECT_EQ(LogHas(log, "SGD_ChatSceneController::OnEventBehavior() : path could not be dispatched to visual node"),
                  c.seen == nullptr);
        EXPECT_EQ(Join(connection.Queue_Take()), c.line);
    }

    // Received behaviour lines take the same road, with the room clock once it is set.
    room->ChatSceneController_SetServerTime(1700000000000);
    connection.ProcessMessage(W("beha type=0 fid=42 tid=3 val=|1,0,UserIdle"));
    connection.ProcessMessage(W("beha type=1 fid=7 tid=3 val=|1,0,UserWalk"));
    const std::vector<std::string> seen = Seen();
    ASSERT_EQ(seen.size(), 2u);
    const int64_t time = std::stoll(seen[0].substr(seen[0].find('@') + 1));
    EXPECT_GE(time, 1700000000000);
    EXPECT_LT(time, 1700000000000 + 60000);
    EXPECT_EQ(seen[0].substr(0, seen[0].find('@')), "a-user42:|1,0,UserIdle");
    EXPECT_EQ(seen[1].substr(0, seen[1].find('@')), "a-item7:|1,0,UserWalk");
    EXPECT_TRUE(connection.Queue_Take().empty());

    // A clock set near the largest value does not wrap; 0 leaves the clock as it was.
    room->ChatSceneController_SetServerTime(uint64_t(INT64_MAX) - 1);
    EXPECT_GE(room->ChatSceneController_GetServerTime(), INT64_MAX - 1);
    room->ChatSceneController_SetServerTime(0);
    EXPECT_GE(room->ChatSceneController_GetServerTime(), INT64_MAX - 1);
}

TEST_F(BehaviorRoad, LineOfOneClientReachesTheOther)
{
    TestRoomSession* roomA = MakeRoom(u"rooma", "a");
    TestRoomSession* roomB = MakeRoom(u"roomb", "b");
    TestRoomSession& connectionA = *roomA;
    TestRoomSession& connectionB = *roomB;

    roomA->ChatSceneController_SendBehavior({42, 0}, W("|2,1,1|0,0,room-1|13,1,1|1,0,UserWalk|6,0,4,1.0,2.0"));
    const std::vector<std::string> sent = connectionA.Queue_Take();
    ASSERT_EQ(sent.size(), 1u);
    const std::string prefix = "beha 0 42 ";
    ASSERT_EQ(sent[0].rfind(prefix, 0), 0u);
    Seen();
    // The room server hands the line on to the other client in its named form.
    connectionB.ProcessMessage(W("beha type=0 fid=42 tid=0 val=" + sent[0].substr(prefix.size())));
    EXPECT_EQ(Join(Seen()), "b-user42:|2,1,1|0,0,room-1|1,0,UserWalk|6,0,4,1.0,2.0@9223372036854775807");
    EXPECT_TRUE(connectionB.Queue_Take().empty());
}

TEST_F(BehaviorRoad, PresenceHandlesTheOwnUserLocallyAndSendsTheOthers)
{
    DAB_Node* visuals = Make(nullptr, u"dab_node", u"avatarvisuals");
    Watch(visuals, u"17", "own");
    Watch(visuals, u"5", "partner");
    Queued<SGP_PresenceController> presence(Transport());
    Open(presence);
    auto* own = static_cast<SGD_User*>(Make(nullptr, u"SGD_User", u"user"));
    own->m_UserId = 17;
    presence.Node_ChildAttach(own);
    presence.Node_ChildAttach(visuals);

    presence.Presence_SendBehavior(17, W("|1,0,UserIdle|13,1,1"));
    EXPECT_EQ(Join(Seen()), "own:|1,0,UserIdle|13,1,1@-1");
    EXPECT_TRUE(presence.Queue_Take().empty());

    presence.Presence_SendBehavior(5, W("|1,0,UserIdle|13,1,1"));
    EXPECT_TRUE(Seen().empty());
    EXPECT_EQ(Join(presence.Queue_Take()), "beha 5 |1,0,UserIdle|13,1,1");

    // Received lines reach the sender's avatar visual; an unknown sender reaches nobody.
    presence.ProcessMessage(W("beha type=0 fid=5 tid=17 val=|1,0,UserWalk"));
    presence.ProcessMessage(W("beha type=0 fid=6 tid=17 val=|1,0,UserWalk"));
    EXPECT_EQ(Join(Seen()), "partner:|1,0,UserWalk@-1");

    // Without an avatar-visual list nothing is applied, nothing breaks.
    presence.Node_ChildDetach(visuals);
    presence.Presence_SendBehavior(17, W("|1,0,UserIdle"));
    EXPECT_TRUE(Seen().empty());
    presence.Node_ChildDetach(own);
}
