// The room applet's handlers on the world's scene: the entry position of a room without doors,
// the avatars of the room's users and the own avatar, the participants and the entry sound, the
// item highlight keys, NPCs with their user data, the arc position from other clients, hostile
// room sizes, and the ways the applet ends itself.
#include "applets/room/room_applet_world.h"

#include "chat/sgc_chat.h"
#include "platform/os_global_events.h"
#include "platform/os_input_message.h"
#include "presence/sgd_user.h"
#include "scene/behaviors/sgs_user_walk.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/embeds/emb_item_embeds.h"

#include <cmath>
#include <limits>

using namespace roomapplet;

namespace
{
// Keeps the requested sound names in the order they arrive, so a test can assert both that nothing
// was asked for and how often a name came. The object handed to the event is the node, its handler
// member and the method together.
class RoomSoundCount : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(RoomSoundCount, "RoomSoundCount", RTTI_Node)

public:
    void OnSound(const EVS_RecordT<MOS_StringT<24, 1>>& r) { m_Sounds.push_back(Narrow(r.Arg<0>())); }
    // The connection to the sound event hangs on this member. The object is a local of the test,
    // so the test disconnects the handler before the object goes out of scope.
    EVS_HandlerTemplate<RoomSoundCount> m_Handler;
    std::vector<std::string> m_Sounds;
};

// Adds to the login fixture a scene clock that the test moves by hand, for rules counted in scene
// seconds, and a call for the entry position that keeps the answer and the text apart.
class RoomAppletMembers : public RoomAppletLogin
{
protected:
    // The scene stepped to the time (seconds), which drives its per-second events.
    void StepTo(float seconds)
    {
        // Both calls below share one beat number, with 0 and then 1 as their first argument; the
        // next StepTo gets a new number.
        ++m_Beat;
        m_WindowScene->Scene_Step(0, m_Beat, 30, seconds);
        m_WindowScene->Scene_Step(1, m_Beat, 30, seconds);
    }
    // The text goes in as "untouched", so a refused call that leaves its argument alone can be
    // told from one that writes a position. The return value is the text, which is why the answer
    // goes to m_LastAnswer.
    SGX_ChatScene::Text Entry()
    {
        SGX_ChatScene::Text text(u"untouched");
        m_LastAnswer = m_Step->ChatScene_GetEntryPosition(text, 2.0f);
        return text;
    }
    // Starts at -1, which is neither the refusal 0 nor the success 1, so a check made before the
    // first Entry() cannot pass by accident.
    int32_t m_LastAnswer = -1;
};
} // namespace

TEST_F(RoomAppletMembers, ARoomWithoutDoorsGivesTheDefaultEntryOnceLoaded)
{
    EXPECT_EQ(Narrow(Entry()), "untouched") << "not loaded yet";
    EXPECT_EQ(m_LastAnswer, 0);
    m_Step->SetLoaded();
    // The bit is added to the flags the scene already has. While it is set the position is refused
    // with 0 even though the room counts as loaded; clearing the same bit is all it takes to get
    // the answer 1.
    m_WindowScene->Scene_SetFlags(m_WindowScene->Scene_GetFlags() | 0x8000);
    EXPECT_EQ(Narrow(Entry()), "untouched");
    EXPECT_EQ(m_LastAnswer, 0);
    m_WindowScene->Scene_SetFlags(m_WindowScene->Scene_GetFlags() & ~0x8000u);
    EXPECT_EQ(Narrow(Entry()), "1.5,1.5,0.0,-0.7854");
    EXPECT_EQ(m_LastAnswer, 1);
}

TEST_F(RoomAppletMembers, AvatarsNeedTheirVisualAndUserDataAndTheOwnOneWalksFromTheEntry)
{
    EXPECT_TRUE(Enter().empty());
    ASSERT_TRUE(Synchronised());
    // No visual data of 44, no user data of the visual 45 has.
    DAB_Node* visuals = m_Session->FindNode<DAB_Node>(MOS_StringTemp(u"avatarvisuals"));
    ASSERT_NE(visuals, nullptr);
    // User 44 has no child under "avatarvisuals", so the creation stops at the first lookup:
    // answer 0, one error, and no member left in the scene.
    EXPECT_EQ(m_Step->ChatScene_CreateUser(44, SGX_ChatScene::Text()), 0);
    EXPECT_EQ(Logged("ERROR", "avatar visual not found."), 1);
    EXPECT_EQ(m_WindowScene->FindMember<SGS_User>(MOS_StringTemp(u"44")), nullptr);
    ASSERT_NE(visuals->Node_GetChild(MOS_StringTemp(u"7"), 0), nullptr)
        << "the own visual came with the cache";
    // The own visual is renamed to 45 to get a user who has a visual but no user data. That way
    // the call passes the check that stopped 44 and fails at the next one.
    DAB_Node* own = visuals->Node_GetChild(MOS_StringTemp(u"7"), 0);
    visuals->Node_ChildDetach(own);
    own->Node_SetName(u"45");
    visuals->Node_ChildAttach(own);
    EXPECT_EQ(m_Step->ChatScene_CreateUser(45, SGX_ChatScene::Text()), 0);
    EXPECT_EQ(Logged("ERROR", "avatar data not found."), 1);
    // Both refusals log the method's name, and the count runs over the whole test: one for 44 and
    // one for 45 makes 2.
    EXPECT_EQ(Logged("ERROR", "SGX_ChatScene::ChatScene_CreateUser"), 2);
    // The visual needs its own name back, or creating user 7 below would end at the missing visual
    // as it did for 44.
    own->Node_SetName(u"7");

    // The own avatar: the user navigation's, files can be dropped on it, its walk stands at the
    // entry; a second creation reuses the member.
    const SGX_ChatScene::Text at(u"2.5,3.5,0.0,1.5");
    ASSERT_EQ(m_Step->ChatScene_CreateUser(7, at), 1);
    SGS_User* avatar = m_WindowScene->FindMember<SGS_User>(MOS_StringTemp(u"7"));
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(m_Step->ChatScene_GetOwnAvatar(), avatar);
    EXPECT_EQ(m_Step->Applet_GetMainVisual(), avatar);
    ASSERT_NE(m_Step->ChatScene_GetUserNavigation(), nullptr);
    EXPECT_EQ(m_Step->ChatScene_GetUserNavigation()->NavigationUser_GetUser(), avatar);
    EXPECT_NE(avatar->Visual_GetDropKindsWord() & SGS_Visual::DROP_FILE, 0u);
    ASSERT_EQ(m_Step->ChatScene_CreateUser(7, at), 1);
    EXPECT_EQ(m_WindowScene->FindMember<SGS_User>(MOS_StringTemp(u"7")), avatar);
    EXPECT_EQ(Count(SGS_User::GetStaticClass()), 1);
    // A position text of three numbers is refused with 0, while the four numbers of
    // "2.5,3.5,0.0,1.5" are taken. The avatar must exist by now, as it is the one being placed.
    EXPECT_EQ(m_Step->ChatScene_PlaceOwnAvatar(SGX_ChatScene::Text(u"1,2,3")), 0) << "three numbers";
    EXPECT_EQ(m_Step->ChatScene_PlaceOwnAvatar(at), 1);
}

// The handlers are called directly and the clock is moved by hand, so no server takes part. The
// cache ends at scene time 100, which puts the border for the sound at 105: user 6 at 104.9 is
// silent, user 8 at 105.1 is heard.
TEST_F(RoomAppletMembers, UsersEnterWithTheSoundOnlyFiveSecondsAfterTheCacheAndLeaveTheParticipants)
{
    // The overlay's start makes the room chat; the test gives it its participants list.
    m_Step->m_Entry.roomId = 31;
    m_Step->ChatScene_SetupRoom(0);
    SGC_Chat* chat = m_Chats->ChatController_GetActiveChat(MOS_StringTemp(u"31"));
    ASSERT_NE(chat, nullptr);
    // The list is made when the chat has none, so an existing one is not doubled.
    if (!chat->FindNode<DAB_U64>(u"participants"))
        chat->Node_ChildAttach(Factory()->Node_Create(u"DAB_U64", u"participants", 0));
    RoomSoundCount sounds;
    OS_GlobalEvents* events = OS_GlobalEvents::GetInstance();
    EVS_Connect(events->RequestSound, events, &sounds, sounds.m_Handler, &RoomSoundCount::OnSound);
    const auto added = [&](int32_t id) {
        // The record holds the address of the id, not the id itself, so the value has to live
        // until the handler returns. For the same reason the other ids below are named locals.
        m_Step->OnUserAddedImplementation(EVS_RecordT<int32_t>{{}, {&id}});
    };

    StepTo(100.0f);
    added(5);
    EXPECT_TRUE(sounds.m_Sounds.empty()) << "before the cache is complete";
    const int32_t stamp = 0;
    // The scene time at this call, 100.0, is where the five seconds start, so the step to 100 has
    // to come before it.
    m_Step->OnCacheItemEndImplementation(EVS_RecordT<int32_t>{{}, {&stamp}});
    StepTo(104.9f);
    added(6);
    EXPECT_TRUE(sounds.m_Sounds.empty());
    StepTo(105.1f);
    added(8);
    // Adding user 8 twice asks for the sound twice but lists the user once: the participants are
    // 5, 6 and 8, which gives the count of 3 and puts 8 at index 2.
    added(8);
    EXPECT_EQ(sounds.m_Sounds, (std::vector<std::string>{"UserEnteredRoom", "UserEnteredRoom"}));
    ASSERT_EQ(chat->Chat_GetParticipantCount(), 3);
    EXPECT_EQ(chat->Chat_GetParticipantId(0), 5u);
    EXPECT_EQ(chat->Chat_GetParticipantId(2), 8u);
    const int32_t gone = 6;
    m_Step->OnUserRemovedImplementation(EVS_RecordT<int32_t>{{}, {&gone}});
    // The second removal finds no user 6 any more and changes nothing: 3 less 1 stays 2.
    m_Step->OnUserRemovedImplementation(EVS_RecordT<int32_t>{{}, {&gone}});
    EXPECT_EQ(chat->Chat_GetParticipantCount(), 2);
    sounds.m_Handler.Handler_DisconnectAll();

    // Without the room chat: a warning, nothing else.
    DAB_Node* active = m_Chats->Node_GetChild(u"active", 0);
    ASSERT_NE(active, nullptr);
    // Takes away the node that holds the active chats, so the lookup for room 31 fails. The chat
    // pointer from above must not be used after this.
    Factory()->Factory_DeleteNode(&active, 1, 1);
    added(9);
    EXPECT_EQ(Logged("WARN", "no chat data found"), 1);

    // The own visual announced: a flag, no avatar.
    const int32_t self = 7;
    m_Step->OnUserVisualAddedImplementation(EVS_RecordT<int32_t>{{}, {&self}});
    EXPECT_NE(m_Step->ChatScene_GetFlags() & SGX_ChatScene::CS_OWN_VISUAL, 0u);
    EXPECT_EQ(m_WindowScene->FindMember<SGS_User>(MOS_StringTemp(u"7")), nullptr);
}

TEST_F(RoomAppletMembers, F2AndF3PulseTheOwnOrTheOtherItems)
{
    worldtest::Item mine;
    mine.id = 103;
    mine.owner = 7;
    // Put into the room before the login, so that it arrives with the two items already there;
    // hence the wait for three.
    m_Room->userPuts(mine);
    EXPECT_TRUE(Enter().empty());
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            Pump();
            return m_Step->ChatScene_GetItemsAnnounced() >= 3;
        }));
    // A missing member gives -1, which fails against an expected 0 as well as 1, so an item that
    // never arrived cannot pass as one that does not pulse.
    const auto pulse = [&](const char16_t* name) -> int32_t
    {
        SGS_Visual* visual = m_WindowScene->FindMember<SGS_Visual>(MOS_StringTemp(name));
        if (!visual) return -1;
        EMB_Embed* embed =
            EMB_CreateEmbed(visual->Visual_GetEmbeds(0), EMB_Color::GetStaticClass()->Class_GetName(), 0);
        return RTTI_IsKindOf(embed, EMB_Color::GetStaticClass())
                   ? static_cast<EMB_Color*>(embed)->Color_IsPulsing()
                   : 0;
    };
    // The event carries a pointer to the message on this stack frame, which is enough because the
    // checks follow directly after the event has fired.
    const auto key = [&](OS_InputMessage::MESSAGE_TYPE type, uint16_t code)
    {
        OS_InputMessage message(MAT_Vector2{0.0f, 0.0f}, type);
        message.m_Code = code;
        const OS_InputMessage* sent = &message;
        m_WindowScene->UserInputKeyboard.Event_Fire(sent);
    };
    // The rows depend on their order, since each starts from the state the row before left behind.
    // Key 0x73 expects 0 and 1 because it changes nothing after F3 (0x72) went down, and the last
    // row shows that a character message with the code of F2 starts no pulse.
    struct Case
    {
        OS_InputMessage::MESSAGE_TYPE type;
        uint16_t code;
        int32_t own, other;
    };
    // The lamp 101 is of user 9; the floor 102 is never highlighted; 103 is the own item.
    const std::vector<Case> cases = {
        {OS_InputMessage::MT_KEYDOWN, 0x71, 1, 0}, {OS_InputMessage::MT_KEYUP, 0x71, 0, 0},
        {OS_InputMessage::MT_KEYDOWN, 0x72, 0, 1}, {OS_InputMessage::MT_KEYDOWN, 0x73, 0, 1},
        {OS_InputMessage::MT_KEYUP, 0x72, 0, 0},   {OS_InputMessage::MT_CHARACTER, 0x71, 0, 0},
    };
    for (const Case& c : cases)
    {
        key(c.type, c.code);
        EXPECT_EQ(pulse(u"103"), c.own) << c.code << " " << int(c.type);
        EXPECT_EQ(pulse(u"101"), c.other) << c.code << " " << int(c.type);
        EXPECT_EQ(pulse(u"102"), 0);
    }
}

TEST_F(RoomAppletMembers, AnNpcKeepsItsUserDataWithItsAvatarUntilItGoes)
{
    worldtest::Item npc;
    npc.id = 104;
    npc.owner = 9;
    // The gender 1 expected below goes with the FEMALE in this asset name; the test sets no gender
    // anywhere else.
    npc.asset = "npc-FEMALE-guide";
    npc.metat = R"({"npc":{}})";
    m_Room->userPuts(npc);
    EXPECT_TRUE(Enter().empty());
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            Pump();
            return m_Step->ChatScene_GetItemsAnnounced() >= 3;
        }));
    SGS_User* avatar = m_WindowScene->FindMember<SGS_User>(MOS_StringTemp(u"104"));
    ASSERT_NE(avatar, nullptr);
    // This applet has no "npcs" child: the data stays under the applet, and one warning says so.
    DAB_Node* data = m_Step->Node_GetChild(MOS_StringTemp(u"npcdata-104"), 0);
    ASSERT_TRUE(RTTI_IsKindOf(data, SGD_User::GetStaticClass()));
    auto* user = static_cast<SGD_User*>(data);
    // The id is that of the item, 104, and not that of its owner, 9.
    EXPECT_EQ(user->m_UserId, 104);
    EXPECT_EQ(Narrow(user->m_Name), "NPC");
    EXPECT_EQ(Narrow(user->m_DisplayName), "NPC");
    EXPECT_EQ(user->m_Gender, 1);
    EXPECT_EQ(Narrow(user->m_Country), "--");
    EXPECT_EQ(Logged("WARN", "npcs"), 1);

    m_Room->userPicks(104);
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            Pump();
            return m_Step->ChatScene_GetItemsAnnounced() == 2;
        }));
    // One more frame runs after the count has dropped, before the avatar is looked for.
    Frame();
    EXPECT_EQ(m_WindowScene->FindMember<SGS_User>(MOS_StringTemp(u"104")), nullptr);
    DAB_Node* left = m_Step->Node_GetChild(MOS_StringTemp(u"npcdata-104"), 0);
    // Deletion may be deferred, so a node still attached but marked as garbage counts as gone.
    EXPECT_TRUE(left == nullptr || (left->m_Flags & DAB_Node::FLAG_GARBAGE));
}

TEST_F(RoomAppletMembers, HostileRoomSizesAndArcPositionsAreRefused)
{
    DAB_S32* dimension = m_Session->FindNode<DAB_S32>(MOS_StringTemp(u"dimension"));
    // One side is negative and the other is the largest int32_t. Their product, -10737418235, does
    // not fit into 32 bits, so the sizes have to be refused before a grid is laid from them.
    dimension->S32_SetValue(-5, 0);
    dimension->S32_SetValue(2147483647, 1);
    m_Step->ChatScene_SetupRoom(0);
    EXPECT_EQ(m_Step->ChatScene_GetGrid(), nullptr);
    EXPECT_EQ(m_WindowScene->FindMember<SGS_Grid>(MOS_StringTemp(u"grid")), nullptr);
    EXPECT_EQ(Logged("ERROR", "room grid refused (cells"), 1);
    // The rest of the room is set up all the same.
    EXPECT_NE(m_Step->ChatScene_GetOverlay(), nullptr);
    m_Step->SetLoaded();
    SGX_ChatScene::Text text;
    EXPECT_EQ(m_Step->ChatScene_GetEntryPosition(text, 2.0f), 1) << "no doors: the default";

    // Positions from other clients are heard while arc mode is on, so it has to be set before the
    // events fire.
    m_Step->Applet_SetArcMode(1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // One pair has its bad number in the position and the other in the direction, so both vectors
    // must be checked. Each pair adds one warning, which makes 2.
    for (const auto& [position, direction] :
         std::vector<std::pair<MAT_Vector3, MAT_Vector3>>{{{nan, 0, 0}, {0, 0, 1}}, {{0, 0, 0}, {0, inf, 0}}})
        m_Session->ArPosUpdate.Event_Fire(9, position, direction);
    EXPECT_EQ(Logged("WARN", "SGX_ChatScene::OnArPosUpdateImplementation"), 2);
    m_Step->Applet_SetArcMode(0);
    m_Session->ArPosUpdate.Event_Fire(9, MAT_Vector3{nan, 0, 0}, MAT_Vector3{0, 0, 1});
    EXPECT_EQ(Logged("WARN", "SGX_ChatScene::OnArPosUpdateImplementation"), 2) << "arc mode off: not heard";
}

TEST_F(RoomAppletMembers, DeactivatingWhileConnectingDeletesTheApplet)
{
    // The connecting box stands: deleted, not hidden.
    m_Step->Applet_Deactivate();
    EXPECT_TRUE(Deleted());
}

TEST_F(RoomAppletMembers, AnOfflineUserDeletesTheRoomAtTheNextSecond)
{
    // The box goes first and the set-up is called directly, so the room stands without any login
    // job and the tick is the one thing that can end it.
    m_Step->RoomApplet_RemoveConnectingBox();
    m_Step->ChatScene_SetupRoom(0);
    m_WindowScene->SceneCallsPerSecond1.Event_Fire();
    // A tick with the user still online deletes nothing, which shows that the later deletion comes
    // from the changed state.
    EXPECT_FALSE(Deleted());
    m_Presence->Presence_GetUser()->m_PresenceState = 0;
    EXPECT_FALSE(Deleted()) << "not before the tick";
    m_WindowScene->SceneCallsPerSecond1.Event_Fire();
    EXPECT_TRUE(Deleted());
}

TEST_F(RoomAppletMembers, AFailedObstacleDeletesTheRoomAtTheNextSecond)
{
    m_Step->RoomApplet_RemoveConnectingBox();
    m_Step->ChatScene_SetupRoom(0);
    // The handler leaves the applet alive; the deletion happens in the next one-second event, the
    // same path an offline user takes.
    m_Step->OnVisualObstacleFailedImplementation(EVS_RecordT<>{});
    EXPECT_FALSE(Deleted()) << "not before the tick";
    m_WindowScene->SceneCallsPerSecond1.Event_Fire();
    EXPECT_TRUE(Deleted());
}

TEST_F(RoomAppletMembers, TheHeartBeatLogsInAgainOnlyOncePerSecondWhileNotConnected)
{
    // The third argument is the rate of the beat. A beat of ten per second is ignored even though
    // the session is not connected.
    m_Step->RTTI_HeartBeatHandler(1, 1, 10, 0.0f, 0.1f);
    EXPECT_EQ(Thread().Thread_GetJobState(), THT_Thread::JOB_IDLE) << "ten per second: nothing";
    m_Step->RTTI_HeartBeatHandler(1, 1, 1, 0.0f, 1.0f);
    EXPECT_EQ(Thread().Thread_GetJobState(), THT_Thread::JOB_IDLE) << "the job was never set up";
    Enter();
    ASSERT_TRUE(m_Session->Marshaler_IsConnected());
    // Taken after the first login and before the disconnect, so that one more token request at the
    // end proves a single new login.
    const size_t tokens = TokenBodies().size();
    m_Step->RTTI_HeartBeatHandler(2, 2, 1, 1.0f, 1.0f);
    EXPECT_EQ(Thread().Thread_GetJobState(), THT_Thread::JOB_SUCCEEDED) << "connected: nothing";
    m_Session->Marshaler_Disconnect(1);
    m_Step->RTTI_HeartBeatHandler(3, 3, 1, 2.0f, 1.0f);
    EXPECT_TRUE(Running());
    // The flag tells this run from a first login, and it shows in the last two steps: "setup 1"
    // and then "cache", where the first login had "setup 0".
    EXPECT_EQ(Thread().m_Reconnect, 1);
    Drive();
    EXPECT_EQ(TokenBodies().size(), tokens + 1);
    EXPECT_EQ(m_Step->m_Steps.back(), "cache");
    EXPECT_EQ(m_Step->m_Steps[m_Step->m_Steps.size() - 2], "setup 1");
}

TEST_F(RoomAppletMembers, TheArcCameraIsSentAtMostOncePerQuarterSecond)
{
    EXPECT_TRUE(Enter().empty());
    // Twenty steps of 0.05 s from 50.0 with a camera change in each: one line per quarter second
    // crossed (50.25, 50.5, 50.75, 51.0).
    StepTo(50.0f);
    // Counted after the step to 50.0, so lines sent before the loop do not enter the result.
    const size_t before = m_Room->count("arpos");
    for (int32_t i = 1; i <= 20; ++i)
    {
        // Each time is worked out from i instead of adding 0.05 to the last one, so rounding
        // errors do not pile up: i = 5 gives 50.25 and i = 20 gives 51.0.
        StepTo(50.0f + 0.05f * float(i));
        m_Step->Applet_OnArcCameraChanged(0, 0, 0);
    }
    // The lines reach the room server with the session's beats (which do not step the scene).
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            m_Session->Heartbeat(25.0f);
            OS_YieldApplicationLock();
            return m_Room->count("arpos") >= before + 4;
        }));
    // The wait above ends as soon as four lines have come and would not notice a fifth. These ten
    // further beats give a surplus line time to arrive before the exact count is checked.
    for (int i = 0; i < 10; ++i)
    {
        m_Session->Heartbeat(25.0f);
        OS_YieldApplicationLock();
    }
    EXPECT_EQ(m_Room->count("arpos"), before + 4);
    for (const std::string& line : m_Room->messages())
        if (line.rfind("arpos", 0) == 0)
        {
            // Six blanks mean the word "arpos" followed by six values.
            EXPECT_EQ(std::count(line.begin(), line.end(), ' '), 6) << line;
        }
}
