// The room's people: user, status and visual lines, the roster hand-over, the experience marker,
// behaviours to avatars and items, and the poke lines with their sizes and the "poke" sender.
#include "chat/room_session_world.h"

#include "presence/sgp_presence_controller.h"
#include "scene/behaviors/sgs_behavior_message.h"

namespace
{
// A presence client that records the roster updates the room hands it.
class RosterPresence : public SGP_PresenceController
{
public:
    // The transport factory is empty, as only the override below is used. The test never hands the
    // object to the room; it must merely exist before the user lines are fed.
    RosterPresence() : SGP_PresenceController(NET_TransportFactory{}) {}
    // Keeps each update as "id name relation reverse displayName". The relation comes from the
    // line's fstate and the reverse from its tstate: fstate=1 tstate=0 for bob gives "6 bob 1 0
    // Bob".
    void OnEventRosterUpdate(int32_t id, const String& name, int32_t relation, int32_t reverse,
                             const String& displayName) override
    {
        updates.push_back(std::to_string(id) + " " + Narrow(name) + " " + std::to_string(relation) + " " +
                          std::to_string(reverse) + " " + Narrow(displayName));
    }
    std::vector<std::string> updates;
};

// Reads the user while UserRemoved is raised.
class RemovedReader : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(RemovedReader, "RemovedReader", RTTI_Node)

public:
    // Looks the user up during the event: the name shows that the user is still in the room,
    // "gone" that the removal came first.
    void On(const EVS_RecordT<int32_t>& r)
    {
        const SGD_User* user = room->ChatSceneController_GetUser(r.Arg<0>());
        seen.push_back(user ? Narrow(user->m_Name) : "gone");
    }
    // Must be set before the event can arrive, since the handler uses it unchecked.
    SGD_ChatSceneController* room = nullptr;
    std::vector<std::string> seen;
    EVS_HandlerTemplate<RemovedReader> handler;
};

// Records the behaviour texts of a visual.
class BehaviorReader : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(BehaviorReader, "BehaviorReader", RTTI_Node)

public:
    // Keeps the text only; the event's second, 64-bit argument is left out of the comparison.
    void On(const EVS_RecordT<RoomText, int64_t>& r) { seen.push_back(Narrow(r.Arg<0>())); }
    std::vector<std::string> seen;
    EVS_HandlerTemplate<BehaviorReader> handler;
};

// Turns the room's marker and poke records into short strings, so that one comparison covers all
// their fields.
class RoomSessionUsers : public RoomSessionWorld
{
protected:
    // Joins the ids of all marked users without a separator. Expecting "3" therefore also proves
    // that nobody else is marked, as a second one would give "34".
    std::string Marked()
    {
        std::string out;
        DAB_Node* users = m_Room->ChatSceneController_GetUsers();
        for (int32_t i = 0; i < users->Node_GetNumOfChildren(); ++i)
        {
            auto* user = static_cast<SGD_User*>(users->Node_GetChildAt(i));
            if (user->m_UserFlags & SGD_User::UF_LEADING) out += std::to_string(user->m_UserId);
        }
        return out;
    }
    // Written as "user,item>user,item asset text factor", sender first, or "none" if the number
    // holds no poke. An empty text leaves two spaces in a row.
    std::string PokeOf(int32_t number)
    {
        const SGD_Poke* poke = m_Room->ChatSceneController_GetPoke(number);
        if (!poke) return "none";
        char scale[16];
        // "%g" drops trailing zeros, so a factor of 1 reads "1" and a half reads "0.5".
        std::snprintf(scale, sizeof scale, "%g", double(poke->m_Factor));
        return std::to_string(poke->m_Sender.userId) + "," + std::to_string(poke->m_Sender.itemId) + ">" +
               std::to_string(poke->m_Target.userId) + "," + std::to_string(poke->m_Target.itemId) + " " +
               Narrow(poke->m_AssetName) + " " + Narrow(poke->m_Text) + " " + scale;
    }
};
} // namespace

TEST_F(RoomSessionUsers, UsersEnterChangeAndLeave)
{
    RosterPresence presence;
    // The line carries a backslash and a "t"; the motto ends up without either, and without a tab.
    Feed("usru id=5 n=ann atid=3 acg=1 acp=2 g=1 c=de m=\"hi\\tthere\" xpl=0 xp=0 dname=\"Ann A\" fstate=0 tstate=0");
    EXPECT_EQ(Narrow(m_Room->ChatSceneController_GetUser(5)->m_Motto), "hithere");
    Feed("usru id=6 n=bob dname=Bob fstate=1 tstate=0");
    Feed("usru id=5 n=ann acp=4 dname=\"Ann B\" fstate=0 tstate=2");
    // Ann's first line has both states 0 and hands over nothing. Her second has tstate=2 and does,
    // after bob's.
    EXPECT_EQ(presence.updates, (std::vector<std::string>{"6 bob 1 0 Bob", "5 ann 0 2 Ann B"}));
    // The second line for user 5 changes the existing user, so UserAdded is not raised again.
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"UserAdded 5", "UserAdded 6"}));
    const SGD_User* ann = m_Room->ChatSceneController_GetUser(5);
    ASSERT_NE(ann, nullptr);
    EXPECT_EQ(ann->m_Acp, 4);
    // The display name is returned, not the "ann" of the n field; an unknown id gives an empty
    // text.
    EXPECT_EQ(Narrow(m_Room->ChatSceneController_GetUserName(5)), "Ann B");
    EXPECT_EQ(Narrow(m_Room->ChatSceneController_GetUserName(99)), "");

    Feed("stat id=6 stat=2");
    EXPECT_EQ(m_Room->ChatSceneController_GetUser(6)->m_PresenceState, 2);
    Feed("stat id=77 stat=2");
    EXPECT_TRUE(Logged("user data not found"));

    // UserRemoved comes while the user can still be read; the visual goes with the user.
    Feed("visu id=6 atn=avatar-m slots=\"\" face=\"\"");
    RemovedReader reader;
    reader.room = m_Room;
    // Connected before the "usrd" line, as the name can be read only while the event is being
    // raised.
    EVS_Connect(m_Room->UserRemoved, m_Room, &reader, reader.handler, &RemovedReader::On);
    Feed("usrd id=6");
    EXPECT_EQ(reader.seen, (std::vector<std::string>{"bob"}));
    EXPECT_EQ(m_Room->ChatSceneController_GetUser(6), nullptr);
    EXPECT_EQ(m_Room->ChatSceneController_GetTargetVisual({6, 0}), nullptr);
    // The reader is a local object and the room outlives it, so the connection is cut before the
    // test ends.
    reader.handler.Handler_DisconnectAll();
}

TEST_F(RoomSessionUsers, TopExperienceMarker)
{
    User(1, "a", 0, 50);
    EXPECT_EQ(Marked(), "");
    User(2, "b", 0, 70);
    // 10 with a third value of 2 wins over 70 with 0. Below, 11 with 1 wins over 10 with 2, so
    // among the users whose third value is not 0 the fourth decides.
    User(3, "c", 2, 10);
    EXPECT_EQ(Marked(), "3");
    // Equal greatest experience: the earlier one.
    User(4, "d", 1, 10);
    EXPECT_EQ(Marked(), "3");
    User(4, "d", 1, 11);
    EXPECT_EQ(Marked(), "4");
    // Alone in the room nobody carries it.
    for (int32_t id : {1, 2, 3}) Feed("usrd id=" + std::to_string(id));
    // User 4 carried the marker until now and loses it as the last one left.
    EXPECT_EQ(Marked(), "");
}

TEST_F(RoomSessionUsers, VisualsAndBehaviours)
{
    Connect();
    m_Room->ChatSceneController_SetServerTime(1700000000000);
    Feed("visu id=5 atn=avatar-f slots= face=f1");
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"UserVisualAdded 5"}));
    SGD_Visual* visual = m_Room->ChatSceneController_GetTargetVisual({5, 0});
    ASSERT_NE(visual, nullptr);
    EXPECT_EQ(visual->m_OwnerId, 5);
    Feed("visu id=5 atn=avatar-m slots= face=f2");
    // The second line changes the visual in place: no new event, and the pointer taken above
    // already shows the new asset and face.
    EXPECT_TRUE(m_Trace.Take().empty());
    EXPECT_EQ(Narrow(visual->m_AssetName), "avatar-m");
    EXPECT_EQ(Narrow(visual->m_FaceText), "f2");
    Feed("visu atn=x");
    EXPECT_TRUE(Logged("CMD_VISUAL_UPDATE ignored due to missing parameter"));

    Item(7, 5);
    // A target is a user id and an item id with the unused one 0: {5, 0} is the avatar, {0, 7} the
    // item.
    SGD_Visual* itemVisual = m_Room->ChatSceneController_GetTargetVisual({0, 7});
    ASSERT_NE(itemVisual, nullptr);
    // Two readers keep the routes apart, so a text delivered to the wrong visual would show.
    BehaviorReader avatar, item;
    EVS_Connect(visual->BehaviorChanged, visual, &avatar, avatar.handler, &BehaviorReader::On);
    EVS_Connect(itemVisual->BehaviorChanged, itemVisual, &item, item.handler, &BehaviorReader::On);

    // Sent: applied at once, sent without the local-origin chunk 13.
    m_Room->ChatSceneController_SendBehavior({5, 0}, W("|1,0,UserWalk|13,1,1|2,1,0"));
    // Type 0 is followed by a user id, type 1 by an item id. Only the sent line loses chunk 13;
    // the avatar's own event still has it, as the first entry below shows.
    EXPECT_EQ(Join(Queued()), "beha 0 5 |1,0,UserWalk|2,1,0");
    m_Room->ChatSceneController_SendBehavior({0, 7}, W("|1,0,UserIdle"));
    EXPECT_EQ(Join(Queued()), "beha 1 7 |1,0,UserIdle");
    // Received: to the avatar, to the item, to nothing.
    Feed("beha type=0 fid=5 tid=0 val=|1,0,UserIdle");
    Feed("beha type=1 fid=7 tid=0 val=|1,0,UserWalk");
    Feed("beha type=0 fid=99 tid=0 val=|1,0,UserWalk");
    EXPECT_TRUE(Logged("SGD_ChatSceneController::OnEventBehavior() : path could not be dispatched to visual node"));
    // The sent text comes first, then the received one. The line for user 99 reached neither
    // reader.
    EXPECT_EQ(avatar.seen, (std::vector<std::string>{"|1,0,UserWalk|13,1,1|2,1,0", "|1,0,UserIdle"}));
    EXPECT_EQ(item.seen, (std::vector<std::string>{"|1,0,UserIdle", "|1,0,UserWalk"}));
    avatar.handler.Handler_DisconnectAll();
    item.handler.Handler_DisconnectAll();

    // Augmented-reality positions go out as floats and come in as the event.
    m_Room->ChatSceneController_SendArPosition({1.5f, 0, 0}, {0, 0, 2});
    const std::vector<std::string> ar = Queued();
    ASSERT_EQ(ar.size(), 1u);
    EXPECT_EQ(ar[0].rfind("arpos 1.5", 0), 0u) << ar[0];
    // Six spaces mean six numbers after the command, three for each vector, without fixing how the
    // floats are printed.
    EXPECT_EQ(std::count(ar[0].begin(), ar[0].end(), ' '), 6) << ar[0];
}

TEST_F(RoomSessionUsers, PokeLines)
{
    for (int32_t id : {5, 6, 7}) User(id, "u" + std::to_string(id));
    m_Trace.Take();
    Feed("poked 5 6 poke-kiss \"hello\"");
    // The last value is a percentage: 50 gives the factor 0.5, and a line without it gives 1.
    Feed("poked 5 6 poke-kiss hi 50");
    // The number after the item gives the direction: 0 is user to item, 1 is item to user. With 2
    // the poke is still recorded, but all its ids are 0.
    Feed("pokedi 5 40 0 poke-a t");
    Feed("pokedi 5 40 1 poke-a t");
    Feed("pokedi 5 40 2 poke-a t");
    Feed("pokedii 40 41 poke-b t 200");
    EXPECT_EQ(PokeOf(1), "5,0>6,0 poke-kiss hello 1");
    EXPECT_EQ(PokeOf(2), "5,0>6,0 poke-kiss hi 0.5");
    EXPECT_EQ(PokeOf(3), "5,0>0,40 poke-a t 1");
    EXPECT_EQ(PokeOf(4), "0,40>5,0 poke-a t 1");
    EXPECT_EQ(PokeOf(5), "0,0>0,0 poke-a t 1");
    EXPECT_EQ(PokeOf(6), "0,40>0,41 poke-b t 2");

    // "pokedm" pokes every user of the room, the sender too.
    m_Trace.Take();
    Feed("pokedm 5 poke-all t");
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"PokeReceived 7", "PokeReceived 8", "PokeReceived 9"}));
    // Users 5, 6 and 7 take numbers 7, 8 and 9 in that order, so 9 is the poke to user 7.
    EXPECT_EQ(PokeOf(9), "5,0>7,0 poke-all t 1");

    // The scene layer's entry makes the records for every user but the sender, and sends nothing.
    Queued();
    Sent();
    SGS_RoomSession* session = SGS_RoomSession::RoomSession_Of(m_Room);
    ASSERT_NE(session, nullptr);
    session->RoomSession_PokeAllEntry(6, 0, RoomText(u"poke-dance"), RoomText(u""), 2.0f, 1);
    // User 6 is the sender and is skipped; numbers 10 and 11 go to users 5 and 7.
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"PokeReceived 10", "PokeReceived 11"}));
    EXPECT_EQ(PokeOf(10), "6,0>5,0 poke-dance  2");
    EXPECT_EQ(PokeOf(11), "6,0>7,0 poke-dance  2");
    session->RoomSession_PokeAllEntry(0, 40, RoomText(u"poke-dance"), RoomText(u""), 1.0f, 1);
    // These take numbers 12 to 14, so the next line starts at 15.
    EXPECT_EQ(m_Trace.Take().size(), 3u); // an item sends: every user
    EXPECT_TRUE(Queued().empty());
    EXPECT_TRUE(Sent().empty());

    // The "-pokesize" values replace the sizes: 1 for full-size "poked" and the item pokes, 2 for
    // other "poked" sizes, 3 for "pokedm".
    m_Room->Scene_SetPokeSizes(RoomText(u"80,60,40"));
    // With "80,60,40" the factors are 0.8, 0.6 and 0.4. This line names no size and counts as
    // full, so it gets the first.
    Feed("poked 5 6 p t");
    // The 30 only tells that the poke is not full-size; the factor becomes 0.6, not 0.3.
    Feed("poked 5 6 p t 30");
    // An item poke takes the first value even with a size of its own.
    Feed("pokedii 40 41 p t 30");
    Feed("pokedm 5 p t");
    EXPECT_EQ(PokeOf(15), "5,0>6,0 p t 0.8");
    EXPECT_EQ(PokeOf(16), "5,0>6,0 p t 0.6");
    EXPECT_EQ(PokeOf(17), "0,40>0,41 p t 0.8");
    // "pokedm" made numbers 18 to 20; the first goes to user 5, who is also the sender.
    EXPECT_EQ(PokeOf(18), "5,0>5,0 p t 0.4");
}

TEST_F(RoomSessionUsers, PokeLineOrderAndSharedNumber)
{
    Connect();
    TestRoomSession* other = MakeTestRoomSession(*Factory(), u"otherroom", 1);
    m_Holder->Node_ChildAttach(other);
    // The call takes the user before the poke id, while the line has the poke id first.
    m_Room->ChatSceneController_SendPoke(6, 31, 0);
    other->ChatSceneController_SendPoke(7, 32, 1);
    const std::vector<std::string> first = Queued();
    // Each session has its own queue, so the second line is taken from the other session.
    const std::vector<std::string> second = other->Queue_Take();
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    // "poke", the number, the poke id, the user id, the flag.
    int number = 0, pokeId = 0, userId = 0, flag = 0;
    // The number is read rather than expected, as the counter is shared between sessions and its
    // start is not fixed here. The other session's line must carry the next one.
    ASSERT_EQ(std::sscanf(first[0].c_str(), "poke %d %d %d %d", &number, &pokeId, &userId, &flag), 4);
    EXPECT_EQ(pokeId, 31);
    EXPECT_EQ(userId, 6);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(second[0], "poke " + std::to_string(number + 1) + " 32 7 1");
    // The server's result line is read and ignored.
    Feed("poke trid=1 result=ok");
    EXPECT_TRUE(Queued().empty());
}
