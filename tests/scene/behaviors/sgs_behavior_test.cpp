// The behaviour base on real avatars of a stepped chat-room scene, with animations from the loopback
// host: the links through the manager, starting and stopping, which animations last and which may
// play, the message's motion and animation (pair animations on both users), the pair placement and
// its release, the fall-back after a play-once animation, and the animation locks.
#include "scene/avatar/avatar_world.h"

#include "platform/os_time.h"
#include "scene/behaviors/sgs_behavior.h"
#include "scene/behaviors/sgs_behavior_manager.h"
#include "scene/behaviors/sgs_behavior_message.h"
#include "scene/embeds/emb_animation.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/sgs_room_session.h"
#include "support/presence_view_stand_in.h"
#include "support/scene_host_stand_ins.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <thread>

namespace
{
using BaseAnim = EMB_AnimationRequest;
using BaseAnimType = SGA_DefaultAnimations::DEFAULT_ANIMATION_TYPE;
using BaseMessage = SGS_Behavior::Message;

// A behaviour with one handler of its own, to show that stopping drops every handler.
class TST_BaseBehavior : public SGS_Behavior
{
    // Node_Create finds the class by the registered string "SGS_BaseTestBehavior", not by the C++
    // name. Message texts and child lookups use "BaseTestBehavior", the node name without the
    // prefix, so the two strings have to change together.
    RTTI_DECLARE_CLASS_INLINE(TST_BaseBehavior, "SGS_BaseTestBehavior", SGS_Behavior)

public:
    // Gives the handler below a real target with a matching signature. What the test checks is the
    // number of connections, not the count of ticks.
    void OnTick(const EVS_RecordT<>&) { ++m_Ticks; }
    // The base class does not declare this handler. StartFollowsTheEmbedAndStopDropsEveryHandler
    // connects it to the scene from outside and expects Behavior_Stop to empty it too.
    EVS_HandlerTemplate<TST_BaseBehavior> m_TickHandler;
    int m_Ticks = 0;
};

// A room session that records the behaviour texts it is asked to send: "user,item:text".
class TST_BaseRoom : public DAB_Node, public SGS_RoomSession
{
    RTTI_DECLARE_CLASS_INLINE(TST_BaseRoom, "TST_BaseRoom", DAB_Node)

public:
    // Returns a reference to the member, so the event lives exactly as long as this room node.
    EVS_EventT<uint64_t, const MOS_StringT<24, 1>*, const MOS_StringT<24, 1>*>& RoomSession_GetApiMessageReceived() override
    {
        return m_Api;
    }
    MOS_StringT<24, 1> RoomSession_GetSessionId() const override { return {}; }
    // A fixed time, so nothing derived from the room clock varies between runs.
    int64_t RoomSession_GetServerTimeMs() const override { return 1700000000000; }
    // Sends nothing anywhere. The text is kept in the order of the calls, and the tests clear
    // m_Sent before the step they measure.
    void RoomSession_SendBehavior(int32_t userId, int32_t itemId, const MOS_StringT<24, 1>& text) override
    {
        m_Sent.push_back(std::to_string(userId) + "," + std::to_string(itemId) + ":" + Narrow(text));
    }
    EVS_EventT<uint64_t, const MOS_StringT<24, 1>*, const MOS_StringT<24, 1>*> m_Api;
    std::vector<std::string> m_Sent;
};

// Builds a record identified by its name. The numbers after the flags are the same ones the pair
// records in these tests use, so records differ just in what a case sets.
BaseAnim BaseNamed(const char16_t* name, int32_t mode, uint32_t flags = 0)
{
    return BaseAnim::Animation_ByName(BaseAnim::Text(name), mode, BaseAnim::START_AT_ONCE, flags, 1.0f, -1.0f,
                                      0.35f, BaseAnim::Text());
}

// Builds a record identified by its default type, with an empty name. BaseName therefore shows it
// as "type" plus the number.
BaseAnim BaseTyped(BaseAnimType::ITEM type, int32_t mode)
{
    return BaseAnim::Animation_ByType(BaseAnimType(type), mode, BaseAnim::START_AT_ONCE, 0, 1.0f, -1.0f,
                                      0.35f, BaseAnim::Text());
}

// Makes any record comparable as text: "-" for null or an invalid record, the name if there is
// one, else the type number. An embed whose latest record has no name and type value 0 gives
// "type0".
std::string BaseName(const BaseAnim* record)
{
    if (!record || !record->Animation_IsValid()) return "-";
    if (!record->m_Name.StringMemory_IsEmpty()) return Narrow(record->m_Name);
    return "type" + std::to_string(record->m_Type.m_Value);
}

// Sets just the heading; the other two Euler angles stay zero, so the avatar remains upright.
// BaseHeadingOf reads the heading back from row 1 of such a matrix.
MAT_Matrix3 BaseHeading(float heading)
{
    MAT_Angle h;
    h.Angle_Set(heading);
    return MAT_Matrix3::Matrix3_SetEulerAngles(h, MAT_Angle{}, MAT_Angle{});
}

// The length is passed explicitly, so the text need not end in a zero for the conversion.
BaseAnim::Text BaseW(const std::string& s)
{
    BaseAnim::Text out;
    MOS_StringT_SetFromUTF8(out, s.data(), static_cast<int32_t>(s.size()));
    return out;
}

// The heading of a forward axis.
float BaseHeadingOf(const MAT_Vector3& forward)
{
    // Only x and y count, z is ignored. Heading 0 looks along +y and a heading h along (-sin h,
    // cos h), so -pi/2 looks along +x, which is what the expected values for pair partners build
    // on.
    return MAT_Vector2{forward.x, forward.y}.Vector2_GetHeading();
}
} // namespace

// Fixture for behaviours on visuals of a real scene. ManagerOf and BehaviorOf find or make the
// nodes under a visual, Apply feeds a message through the manager, and Tick, TickUntil and
// FrameFor move the scene on, since motions and asset loading progress just across frames.
class BehaviorBase : public AvatarWorld
{
protected:
    // The order matters: the classes must be registered before a node of them is created by name,
    // and the manager template must hang in the database before the first avatar is made.
    void SetUp() override
    {
        // A fatal assertion leaves just the function it stands in. The wrapper makes a failure in
        // the base SetUp end this one too, before it uses a half-built world.
        ASSERT_NO_FATAL_FAILURE(AvatarWorld::SetUp());
        m_Factory.Factory_RegisterClass<TST_BaseBehavior>();
        m_Factory.Factory_RegisterClass<TST_BaseRoom>();
        // These are the animations that the tests play or lock. Names such as "quiz-think.rar" or
        // "bench-SIT-low.rar" are merely classified and need no asset.
        for (const char* name : {"wave-once", "wave-loop", "pair-hug", "rest"})
            VisualServeAnimation(m_Server, name);
        // The server clock is set through a free function and so outlives the fixture, which is
        // why TearDown has to set it again.
        OS_SetServerTime(1000000);
        m_ServerStep = 34;
        // The visuals make their managers from this template.
        DAB_Node* templates = m_DataBase.DataBase_GetRoot()->FindNode<DAB_Node>(u"scene.template");
        // The template node belongs to the base world. Without it the attach below would go
        // through a null pointer.
        ASSERT_NE(templates, nullptr);
        templates->Node_ChildAttach(m_Factory.Node_Create(u"SGS_BehaviorManager", u"behaviormanager", 0));
    }
    void TearDown() override
    {
        // Puts the clock at the largest value, so that the next test does not start from this
        // test's time.
        OS_SetServerTime(std::numeric_limits<int64_t>::max());
        AvatarWorld::TearDown();
    }

    // The visual's manager: its own, else one made here for it.
    SGS_BehaviorManager* ManagerOf(SGS_Visual* visual)
    {
        // Looks in three places: the manager the visual holds itself, then a child made by an
        // earlier call, then a new one. The second look is needed because a visual does not
        // necessarily know a manager attached from here; without it every call would add another.
        if (SGS_BehaviorManager* manager = visual->Visual_GetBehaviorManager()) return manager;
        if (auto* made = dynamic_cast<SGS_BehaviorManager*>(visual->Node_GetChild(u"behaviormanager", 0)))
            return made;
        auto* manager = static_cast<SGS_BehaviorManager*>(
            m_Factory.Node_Create(u"SGS_BehaviorManager", u"behaviormanager", 0));
        visual->Node_ChildAttach(manager);
        // A manager created by hand is not linked to its visual by the visual itself, so the link
        // is set here. Behaviors reach their visual through the manager.
        manager->BehaviorManager_SetVisual(visual);
        return manager;
    }
    // The test behaviour under the visual's manager.
    TST_BaseBehavior* BehaviorOf(SGS_Visual* visual)
    {
        // Finds or makes, so repeated calls for one visual return the same behaviour and keep its
        // message, flags and handlers.
        SGS_BehaviorManager* manager = ManagerOf(visual);
        if (auto* found = dynamic_cast<TST_BaseBehavior*>(manager->Node_GetChild(u"BaseTestBehavior", 0)))
            return found;
        // The first string is the registered class, the second the node name. The node name must
        // equal the one in the "1,0" chunk that Apply writes, or a message would not name this
        // behaviour.
        auto* behavior = static_cast<TST_BaseBehavior*>(
            m_Factory.Node_Create(u"SGS_BaseTestBehavior", u"BaseTestBehavior", 0));
        manager->Node_ChildAttach(behavior);
        return behavior;
    }
    // A loaded avatar of the user id in the room, named by the id as the room names them, standing
    // at the point with the heading.
    SGS_User* Avatar(int32_t id, MAT_Vector3 at = {0.0f, 0.0f, 0.0f}, float heading = 0.0f)
    {
        // Widening char by char is enough here, because a decimal number holds ASCII characters
        // only.
        const std::string digits = std::to_string(id);
        const std::u16string name(digits.begin(), digits.end());
        SGD_User* user = MakeUserData(id);
        user->m_Gender = 0; // pair animations play the variants of the partners' genders
        SGS_User* avatar = StartAvatar(name.c_str(), user);
        // Null is passed on to the caller, so the tests assert the result before they use it.
        if (!avatar) return nullptr;
        avatar->Body_SetPosition(at, 0);
        avatar->Body_SetRotation(BaseHeading(heading), 0);
        // A failed load is reported without ending the test, and the avatar is still returned.
        EXPECT_TRUE(LoadFor(avatar));
        return avatar;
    }
    // A plain visual in a new scene of the applet type.
    SGS_Visual* VisualIn(int32_t appletType, const char16_t* sceneName)
    {
        // One name serves both the scene and the visual in it. Null comes back if the scene could
        // not be made.
        SGS_Scene* scene = MakeScene(appletType, sceneName);
        return scene ? MakeVisual(sceneName, scene) : nullptr;
    }
    // Hands the behaviour the text as a message received from the room and applies it.
    static void Apply(SGS_Visual* visual, SGS_BehaviorManager* manager, const std::string& text)
    {
        // The text must be empty or start with "|", because it is appended straight to the
        // behaviour name. "|2,1,0" becomes "|0,0,<key>|1,0,BaseTestBehavior|2,1,0". The key is
        // taken from the visual's own scene, so the message names the scene it is applied in.
        const std::string key = Narrow(BaseMessage::Message_GetSceneKey(visual->Member_GetScene()));
        EXPECT_TRUE(manager->BehaviorManager_ReceiveText(
            BaseW("|0,0," + key + "|1,0,BaseTestBehavior" + text), 0.0f));
        // Receiving and applying are two steps. The update runs here so that the effect can be
        // checked as soon as Apply returns.
        manager->BehaviorManager_Update();
    }
    // The message is allocated with new and handed straight to Behavior_SetMessage; the callers
    // never delete it. The key decides the role of the animation: the one to play or the lasting
    // one to return to.
    static BaseMessage* MessageWith(SGS_Behavior::CHUNK_NAME key, const BaseAnim& animation)
    {
        auto* message = new BaseMessage();
        message->Message_SetAnimation(animation, key, false);
        return message;
    }
    // One frame without rendering. A visual that holds its manager stays simulated; one that does
    // not know the manager made here is kept in the list by hand.
    void Tick()
    {
        // Runs ahead of the frame so that the avatar is simulated in that very frame. Avatars
        // whose visual holds its manager are skipped.
        for (SGS_User* avatar : m_Avatars)
            if (SGS_Scene* scene = avatar->Member_GetScene(); scene && !avatar->Visual_GetBehaviorManager())
                scene->Scene_SetSimulated(avatar, 1);
        Frame(false);
    }
    template <class F> bool TickUntil(F done)
    {
        // The condition is tested before each frame, so if it already holds no frame runs at all.
        // Otherwise up to 3000 frames follow, each with a sleep of at least 1 ms, which gives
        // loading at least three seconds before the wait fails.
        for (int i = 0; i < 3000; ++i)
        {
            if (done()) return true;
            Tick();
            // The assets load on other threads.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The last frame may have met the condition, so it is asked once more.
        return done();
    }
    // Frames for the scene time in seconds.
    void FrameFor(float seconds)
    {
        // Counts 30 frames to the second and rounds up, so a wait is not cut short: 0.35 s is 10.5
        // frames and runs 11.
        for (int i = 0; i < int(std::ceil(seconds * 30.0f)); ++i) Tick();
    }
};

TEST_F(BehaviorBase, LinksRunThroughTheManager)
{
    SGS_User* anna = Avatar(7);
    ASSERT_NE(anna, nullptr);
    TST_BaseBehavior* behavior = BehaviorOf(anna);
    EXPECT_EQ(behavior->Behavior_GetManager(), ManagerOf(anna));
    EXPECT_EQ(behavior->Behavior_GetVisual(), anna);
    EXPECT_EQ(behavior->Behavior_GetScene(), m_Scene);
    // No room controller has been set on this scene. RequestAppliesHereOrSendsToTheOthers shows
    // the other side, where Behavior_GetRoomConnection returns the controller.
    EXPECT_EQ(behavior->Behavior_GetRoomConnection(), nullptr);
    EXPECT_EQ(behavior->Behavior_FindAnimationEmbed(), SGS_User::User_GetAnimationEmbed(anna, 0));
    // Compares addresses, not contents: without a message the getter returns the one shared empty
    // message, so callers get a valid reference and need no null check.
    EXPECT_EQ(&behavior->Behavior_GetMessage(), &BaseMessage::GetStaticEmpty());

    // Under a node that is no manager, even one named like it, the behaviour has no links.
    DAB_Node* other = m_Factory.Node_Create(u"dab_node", u"behaviormanager2", 0);
    anna->Node_ChildAttach(other);
    auto* loose = static_cast<TST_BaseBehavior*>(m_Factory.Node_Create(u"SGS_BaseTestBehavior", u"Loose", 0));
    other->Node_ChildAttach(loose);
    EXPECT_EQ(loose->Behavior_GetManager(), nullptr);
    EXPECT_EQ(loose->Behavior_GetVisual(), nullptr);
    EXPECT_EQ(loose->Behavior_GetScene(), nullptr);
    EXPECT_EQ(loose->Behavior_GetUser(), nullptr);
    EXPECT_EQ(loose->Behavior_GetUserData(), nullptr);
    EXPECT_EQ(loose->Behavior_GetAnimationEmbed(1), nullptr);
    // The failure shows as an invalid record, not as a null pointer, so a caller has to ask
    // Animation_IsValid.
    EXPECT_FALSE(loose->Behavior_GetDefaultAnimation(5, 0).Animation_IsValid());
    // With no scene to tell the applet type, a behaviour counts as local. That agrees with the
    // unknown types -1 and 9 in LocalByFlagAndAppletType.
    EXPECT_TRUE(loose->Behavior_IsLocal());
    BaseMessage message;
    message.Message_SetText(SGS_Behavior::CHUNK_BEHAVIOR, BaseMessage::Text(u"BaseTestBehavior"));
    // The message itself names a behaviour, so the refusal comes from the absent manager and not
    // from an empty message.
    EXPECT_FALSE(loose->Behavior_Request(message, 0));
    EXPECT_FALSE(SGS_Behavior::Behavior_SendMovementText(loose, BaseMessage::Text(u"0,1,2,0,0")));
    // The function is static and takes the behaviour as an argument, so null is an input it must
    // answer with false.
    EXPECT_FALSE(SGS_Behavior::Behavior_SendMovementText(nullptr, BaseMessage::Text(u"0,1,2,0,0")));
    // Start, update and play have to get through without visual, scene or embed. The started flag
    // is still set and cleared, as it does not depend on the links.
    loose->Behavior_Start();
    loose->Behavior_Update();
    loose->Behavior_PlayMessageAnimation();
    EXPECT_TRUE(loose->Behavior_IsStarted());
    loose->Behavior_Stop();
    EXPECT_FALSE(loose->Behavior_IsStarted());
}

TEST_F(BehaviorBase, StartFollowsTheEmbedAndStopDropsEveryHandler)
{
    // A plain visual without embeds gets its container and animation embed on start.
    SGS_Visual* lamp = VisualIn(1, u"avatar-1");
    ASSERT_NE(lamp, nullptr);
    TST_BaseBehavior* behavior = BehaviorOf(lamp);
    // Looking for the embed does not create it; that happens in Behavior_Start.
    EXPECT_EQ(behavior->Behavior_FindAnimationEmbed(), nullptr);
    behavior->Behavior_Start();
    EXPECT_TRUE(behavior->Behavior_IsStarted());
    EMB_Animation* embed = behavior->Behavior_FindAnimationEmbed();
    ASSERT_NE(embed, nullptr);
    EXPECT_EQ(embed->Node_GetParent(), lamp->Visual_GetEmbeds(0));
    EXPECT_EQ(embed->AnimationStarted.Event_GetHandlerCount(), 1);
    EXPECT_EQ(embed->AnimationPassed.Event_GetHandlerCount(), 1);
    // Starting again connects nothing twice.
    behavior->Behavior_Start();
    EXPECT_EQ(embed->AnimationStarted.Event_GetHandlerCount(), 1);

    SGS_Scene* scene = lamp->Member_GetScene();
    // Connects a handler that Behavior_Start knows nothing of, to tell apart "drops its own two"
    // from "drops every one".
    EVS_Connect(scene->SceneCallsPerSimulation, scene, behavior, behavior->m_TickHandler,
                &TST_BaseBehavior::OnTick);
    behavior->Behavior_Stop();
    EXPECT_FALSE(behavior->Behavior_IsStarted());
    EXPECT_EQ(embed->AnimationStarted.Event_GetHandlerCount(), 0);
    EXPECT_EQ(embed->AnimationPassed.Event_GetHandlerCount(), 0);
    EXPECT_EQ(behavior->m_TickHandler.Handler_GetEventCount(), 0);
    // A stopped behaviour hears nothing of its embed.
    const BaseAnim once = BaseNamed(u"wave-once.rar", BaseAnim::MODE_ONCE);
    // Gives the fall-back something to play. If the stopped behaviour still heard the event below,
    // the latest animation would be "rest.rar" and not "-".
    ManagerOf(lamp)->BehaviorManager_SetDefaultAnimation(BaseNamed(u"rest.rar", BaseAnim::MODE_LOOP));
    // Fired by hand with a play-once record, the kind that makes a started behaviour fall back to
    // another animation.
    embed->AnimationPassed.Event_Fire(&once);
    EXPECT_EQ(BaseName(embed->Animation_GetLatest()), "-");
}

TEST_F(BehaviorBase, LastingAnimations)
{
    SGS_Visual* lamp = VisualIn(1, u"avatar-1");
    ASSERT_NE(lamp, nullptr);
    TST_BaseBehavior* behavior = BehaviorOf(lamp);
    // A pair record needs all three: a pair name, an active and a passive user. This one has them,
    // pairAlone lacks the passive user, and PlacementNeedsAPairWithBothUsers covers users without
    // a pair name.
    BaseAnim pair = BaseNamed(u"pair-hug.rar", BaseAnim::MODE_LOOP);
    pair.m_ActiveUserId = 7;
    pair.m_PassiveUserId = 8;
    BaseAnim pairAlone = BaseNamed(u"pair-hug.rar", BaseAnim::MODE_LOOP);
    pairAlone.m_ActiveUserId = 7;
    struct Case
    {
        const char* what;
        BaseAnim animation;
        bool lasting;
    };
    // The first row is the plain lasting case. The next three change just its mode or its flags,
    // and each change alone is enough to refuse it. The "sit name" row carries no sitting type:
    // SIT inside the name, here in capitals, already rules it out.
    const Case cases[] = {
        {"named loop", BaseNamed(u"wave-loop.rar", BaseAnim::MODE_LOOP), true},
        {"play once", BaseNamed(u"wave-loop.rar", BaseAnim::MODE_ONCE), false},
        {"none", BaseNamed(u"wave-loop.rar", BaseAnim::MODE_NONE), false},
        {"held", BaseNamed(u"wave-loop.rar", BaseAnim::MODE_LOOP, BaseAnim::FLAG_HELD), false},
        {"default type", BaseTyped(BaseAnimType::DEFAULT, BaseAnim::MODE_LOOP), true},
        {"walk type", BaseTyped(BaseAnimType::WALK, BaseAnim::MODE_LOOP), false},
        {"sit type", BaseTyped(BaseAnimType::SIT, BaseAnim::MODE_LOOP), false},
        {"sit name", BaseNamed(u"bench-SIT-low.rar", BaseAnim::MODE_LOOP), false},
        {"pair", pair, false},
        {"pair name without a second user", pairAlone, true},
        {"quiz", BaseNamed(u"quiz-think.rar", BaseAnim::MODE_LOOP), true},
        {"dj", BaseNamed(u"dj-spin.rar", BaseAnim::MODE_LOOP), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(behavior->Behavior_IsLastingAnimation(c.animation), c.lasting);
    }
}

TEST_F(BehaviorBase, LastingAnimationOfTheMessageWithModeAndOrder)
{
    SGS_Visual* lamp = VisualIn(1, u"avatar-1");
    ASSERT_NE(lamp, nullptr);
    TST_BaseBehavior* behavior = BehaviorOf(lamp);
    EXPECT_FALSE(behavior->Behavior_GetLastingAnimation(5, 0).Animation_IsValid());
    BaseAnim loop = BaseNamed(u"wave-loop.rar", BaseAnim::MODE_LOOP);
    // The record gets a start order of its own, so that the order in the result can be checked
    // against both the record and the argument.
    loop.m_Start = BaseAnim::START_AFTER_BLEND;
    behavior->Behavior_SetMessage(MessageWith(SGS_Behavior::CHUNK_LASTING_ANIMATION, loop));
    struct Case
    {
        int32_t mode, order;
        int32_t wantMode, wantOrder;
    };
    // Mode 6 comes back as 5 and order 3 as 1, whereas mode 4 and the orders 0 and 2 come back as
    // they were asked for. The rows mix the two, so each is shown to be resolved independently of
    // the other.
    const Case cases[] = {{6, 3, 5, 1}, {4, 3, 4, 1}, {6, 0, 5, 0}, {4, 2, 4, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mode) + "," + std::to_string(c.order));
        const BaseAnim got = behavior->Behavior_GetLastingAnimation(c.mode, c.order);
        EXPECT_EQ(BaseName(&got), "wave-loop.rar");
        EXPECT_EQ(got.m_Mode, c.wantMode);
        EXPECT_EQ(got.m_Start, c.wantOrder);
    }
    // Only the lasting chunk counts.
    EXPECT_FALSE(behavior->Behavior_SetMessage(nullptr));
    // The same loop under the other chunk key: it would qualify as lasting by its content, but its
    // place in the message says it is just the animation to play.
    behavior->Behavior_SetMessage(MessageWith(SGS_Behavior::CHUNK_ANIMATION, loop));
    EXPECT_FALSE(behavior->Behavior_GetLastingAnimation(6, 3).Animation_IsValid());
}

TEST_F(BehaviorBase, LocalByFlagAndAppletType)
{
    struct Case
    {
        int32_t appletType;
        bool localOnly;
        bool local;
    };
    // Without the flag, types 3 and 4 alone are not local; the flag makes these two local as well.
    // Types outside the known ones, -1 and 9, fall on the local side, so nothing is sent from a
    // scene that cannot be told.
    const Case cases[] = {{1, false, true}, {2, false, true}, {3, false, false}, {4, false, false},
                          {4, true, true},  {3, true, true},  {-1, false, true}, {9, false, true}};
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.appletType) + (c.localOnly ? " local-only" : ""));
        // Gives "scene-a", "scene-b" and so on, so no two cases share a scene name.
        const std::u16string name = u"scene-" + std::u16string(1, char16_t(u'a' + index++));
        SGS_Visual* visual = VisualIn(c.appletType, name.c_str());
        ASSERT_NE(visual, nullptr);
        TST_BaseBehavior* behavior = BehaviorOf(visual);
        if (c.localOnly) behavior->Behavior_SetFlags(SGS_Behavior::FLAG_LOCAL_ONLY);
        EXPECT_EQ(behavior->Behavior_IsLocal(), c.local);
    }
}

TEST_F(BehaviorBase, RemotePlayOnceNamedAnimationIsNotReplayedInTheRoom)
{
    SetOwnUserId(7);
    SGS_User* own = Avatar(7);
    SGS_User* remote = Avatar(8);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(remote, nullptr);
    // A precondition of the "own" rows: the own user id was set before the avatar was made, and
    // this proves that it took hold.
    ASSERT_NE(own->Visual_GetFlags() & SGS_Visual::VF_OWN, 0u);
    // The same remote avatar outside a chat room.
    SGS_Scene* avatarScene = MakeScene(1, u"avatar-1");
    // Started by hand and not waited for, because only the rule is asked about this avatar and
    // nothing is played on it.
    SGS_User* elsewhere = MakeAvatar(u"8", avatarScene);
    ASSERT_NE(elsewhere, nullptr);
    SGD_User* data = MakeUserData(8);
    elsewhere->User_Start(VisualDataOf(data), data, 1, -1, 0, 0);

    // Neither a name nor a type: valid in its mode, but with nothing to play.
    BaseAnim nameless = BaseTyped(BaseAnimType::NONE, BaseAnim::MODE_LOOP);
    struct Case
    {
        const char* what;
        SGS_User* avatar;
        BaseAnim animation;
        bool allowed;
    };
    // A refusal needs four things at once: a remote avatar, play-once, a name and the chat room.
    // Each of the four following rows changes one of them and is allowed. The last three are
    // refused even for the own avatar, having no mode or nothing to play. No message may be
    // applied to the remote avatar before this, since from the second applied one play-once is
    // allowed.
    const Case cases[] = {
        {"remote play-once", remote, BaseNamed(u"wave-once.rar", BaseAnim::MODE_ONCE), false},
        {"remote loop", remote, BaseNamed(u"wave-loop.rar", BaseAnim::MODE_LOOP), true},
        {"remote play-once default type", remote, BaseTyped(BaseAnimType::ACTIVE, BaseAnim::MODE_ONCE), true},
        {"own play-once", own, BaseNamed(u"wave-once.rar", BaseAnim::MODE_ONCE), true},
        {"remote play-once outside the room", elsewhere, BaseNamed(u"wave-once.rar", BaseAnim::MODE_ONCE),
         true},
        {"none", own, BaseNamed(u"wave-loop.rar", BaseAnim::MODE_NONE), false},
        {"none of a type", own, BaseTyped(BaseAnimType::DEFAULT, BaseAnim::MODE_NONE), false},
        {"no name", own, nameless, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TST_BaseBehavior* behavior = BehaviorOf(c.avatar);
        EXPECT_EQ(behavior->Behavior_IsAnimationAllowed(c.animation), c.allowed);
    }

    // A refused message animation gives way to the manager's default animation.
    TST_BaseBehavior* behavior = BehaviorOf(remote);
    // Without a default the refusal would leave nothing to see; with it the latest record has to
    // become "rest.rar".
    ManagerOf(remote)->BehaviorManager_SetDefaultAnimation(BaseNamed(u"rest.rar", BaseAnim::MODE_LOOP));
    behavior->Behavior_SetMessage(
        MessageWith(SGS_Behavior::CHUNK_ANIMATION, BaseNamed(u"wave-once.rar", BaseAnim::MODE_ONCE)));
    behavior->Behavior_PlayMessageAnimation();
    EXPECT_EQ(BaseName(SGS_User::User_GetAnimationEmbed(remote, 0)->Animation_GetLatest()), "rest.rar");
}

TEST_F(BehaviorBase, MessageAnimationPlaysOnTheVisualOrOnBothPartners)
{
    SetOwnUserId(7);
    SGS_User* anna = Avatar(7);
    SGS_User* ben = Avatar(8, {2.0f, 0.0f, 0.0f});
    ASSERT_NE(anna, nullptr);
    ASSERT_NE(ben, nullptr);
    TST_BaseBehavior* behavior = BehaviorOf(anna);
    ManagerOf(anna)->BehaviorManager_SetDefaultAnimation(BaseNamed(u"rest.rar", BaseAnim::MODE_LOOP));
    EMB_Animation* annaEmbed = behavior->Behavior_GetAnimationEmbed(1);
    EMB_Animation* benEmbed = SGS_User::User_GetAnimationEmbed(ben, 1);
    ASSERT_NE(annaEmbed, nullptr);
    ASSERT_NE(benEmbed, nullptr);

    // Without a message: the manager's default animation.
    behavior->Behavior_PlayMessageAnimation();
    EXPECT_EQ(BaseName(annaEmbed->Animation_GetLatest()), "rest.rar");
    // Animation_GetLatest already shows a record that still waits for its asset. Waiting for the
    // current record makes sure the default really plays before the next one is requested.
    ASSERT_TRUE(TickUntil(
        [&]
        { return BaseName(&annaEmbed->Animation_GetRecord(EMB_Animation::ORDER_CURRENT)) == "rest.rar"; }));

    // The message's animation.
    behavior->Behavior_SetMessage(
        MessageWith(SGS_Behavior::CHUNK_ANIMATION, BaseNamed(u"wave-loop.rar", BaseAnim::MODE_LOOP)));
    behavior->Behavior_PlayMessageAnimation();
    EXPECT_EQ(BaseName(annaEmbed->Animation_GetLatest()), "wave-loop.rar");
    // An animation that is not a pair stays on the behaviour's own visual, so ben's embed still
    // shows its first record.
    EXPECT_EQ(BaseName(benEmbed->Animation_GetLatest()), "type0");

    // A pair animation naming a user who is not in the scene plays nowhere.
    BaseAnim stray = BaseNamed(u"pair-hug.rar", BaseAnim::MODE_ONCE);
    stray.m_ActiveUserId = 7;
    stray.m_PassiveUserId = 99;
    behavior->Behavior_SetMessage(MessageWith(SGS_Behavior::CHUNK_ANIMATION, stray));
    behavior->Behavior_PlayMessageAnimation();
    // Anna is in the scene, yet her embed keeps the former animation: both partners are needed, or
    // neither plays.
    EXPECT_EQ(BaseName(annaEmbed->Animation_GetLatest()), "wave-loop.rar");

    // A pair animation: the same record on both users' embeds.
    const BaseAnim hug =
        BaseAnim::Animation_ForPair(anna, ben, BaseAnim::Text(u"pair-hug.rar"), BaseAnim::MODE_LOOP,
                                    BaseAnim::START_AT_ONCE, 0, 1.0f, -1.0f, 0.35f, BaseAnim::Text());
    // Checks that the record was built with both users, as the steps below depend on that and not
    // on the name alone.
    ASSERT_EQ(hug.m_PassiveUserId, 8);
    behavior->Behavior_SetMessage(MessageWith(SGS_Behavior::CHUNK_ANIMATION, hug));
    behavior->Behavior_PlayMessageAnimation();
    const BaseAnim* annaHug = annaEmbed->Animation_GetLatest();
    const BaseAnim* benHug = benEmbed->Animation_GetLatest();
    ASSERT_EQ(BaseName(annaHug), "pair-hug.rar");
    ASSERT_EQ(BaseName(benHug), "pair-hug.rar");
    // The serial is what ties the two records together. Two calls of Animation_ForPair give
    // different serials, so equal ones prove that one record went to both embeds.
    EXPECT_EQ(annaHug->m_Serial, benHug->m_Serial);
    EXPECT_EQ(benHug->m_ActiveUserId, 7);
    EXPECT_EQ(benHug->m_PassiveUserId, 8);
}

TEST_F(BehaviorBase, MessageMotionRunsFromReceiptOrCreation)
{
    SGS_User* anna = Avatar(7);
    ASSERT_NE(anna, nullptr);
    TST_BaseBehavior* behavior = BehaviorOf(anna);
    EXPECT_FALSE(behavior->Behavior_ApplyMessageMotion(0));
    MAT_CoordinateSystem target = MAT_CoordinateSystem::GetStaticIdentity();
    target.origin = {3.0f, 0.0f, 0.0f};
    BaseMessage::Text path;
    // Writes the way from the avatar's present place to x = 3 as text, the same form a path chunk
    // carries between clients.
    ASSERT_EQ(anna->Body_WriteMoveText(target, 1.0f, 0, path), 1);

    // A path of another type, or an empty one, moves nothing.
    for (const char* text : {"|6,1,5", "|6,0,", "|2,1,0"})
    {
        SCOPED_TRACE(text);
        behavior->Behavior_SetMessage(new BaseMessage(BaseW(text), m_Scene->Scene_GetTime(), 0.0f));
        EXPECT_FALSE(behavior->Behavior_ApplyMessageMotion(1));
    }

    struct Case
    {
        int32_t sinceCreation;
        bool arrived; // one frame later
    };
    // Counted from receipt the motion has just begun, so after two frames x is still below 1.5,
    // half the way. Counted from creation ten seconds have gone by, the path is over and x is 3.
    const Case cases[] = {{0, false}, {1, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.sinceCreation);
        // The path starts at the origin and the second case must not inherit the first one's
        // position.
        anna->Body_SetPosition({0.0f, 0.0f, 0.0f}, 0);
        Tick();
        // Received now, created ten seconds ago.
        auto* message = new BaseMessage(BaseMessage::Text(), m_Scene->Scene_GetTime(), 10.0f);
        message->Message_SetText(SGS_Behavior::CHUNK_PATH, path);
        behavior->Behavior_SetMessage(message);
        EXPECT_TRUE(behavior->Behavior_ApplyMessageMotion(c.sinceCreation));
        Tick();
        Tick();
        const float x = anna->Body_GetCoordinateSystem(0).origin.x;
        if (c.arrived)
            EXPECT_NEAR(x, 3.0f, 1e-3f);
        else
            EXPECT_LT(x, 1.5f);
    }
}

TEST_F(BehaviorBase, PairPartnersStandApartFacingTheMidpointAndAreReleased)
{
    SetOwnUserId(7);
    SGS_User* anna = Avatar(7, {0.0f, 0.0f, 0.0f});
    SGS_User* ben = Avatar(8, {2.0f, 0.0f, 0.0f});
    ASSERT_NE(anna, nullptr);
    ASSERT_NE(ben, nullptr);
    TST_BaseBehavior* annaBehavior = BehaviorOf(anna);
    TST_BaseBehavior* benBehavior = BehaviorOf(ben);
    // Both behaviours must be started: each places its own avatar when its own embed reports that
    // the pair animation began.
    annaBehavior->Behavior_Start();
    benBehavior->Behavior_Start();
    const BaseAnim hug =
        BaseAnim::Animation_ForPair(anna, ben, BaseAnim::Text(u"pair-hug.rar"), BaseAnim::MODE_LOOP,
                                    BaseAnim::START_AT_ONCE, 0, 1.0f, -1.0f, 0.35f, BaseAnim::Text());
    annaBehavior->Behavior_SetMessage(MessageWith(SGS_Behavior::CHUNK_ANIMATION, hug));
    annaBehavior->Behavior_PlayMessageAnimation();

    // The flag is set while the behaviour holds its avatar in the pair placement, and it is the
    // one sign of this that shows from outside.
    const auto placing = [](SGS_Behavior* b)
    { return (b->Behavior_GetFlags() & SGS_Behavior::FLAG_PAIR_PLACEMENT) != 0; };
    // The two embeds may get to the animation in different frames, hence the wait for both flags
    // and not just anna's.
    ASSERT_TRUE(TickUntil([&] { return placing(annaBehavior) && placing(benBehavior); }));
    // The motion takes 0.3 s.
    Tick();
    // Right after the start the avatar must not be at its spot yet, which tells a motion from a
    // jump.
    EXPECT_GT(std::fabs(anna->Body_GetWorld().origin.x - 0.55f), 0.01f);
    FrameFor(0.35f);
    struct Spot
    {
        SGS_User* avatar;
        float x;
        float heading;
    };
    // The midpoint between x = 0 and x = 2 is 1, and the partners stand 0.9 apart, 0.45 to each
    // side: 0.55 and 1.45. Anna looks along +x, heading -pi/2, and ben along -x, heading pi/2.
    for (const Spot& s : {Spot{anna, 0.55f, -MAT_kHalfPi}, Spot{ben, 1.45f, MAT_kHalfPi}})
    {
        SCOPED_TRACE(Narrow(s.avatar->Node_GetName()));
        const MAT_CoordinateSystem& world = s.avatar->Body_GetWorld();
        EXPECT_NEAR(world.origin.x, s.x, 1e-3f);
        EXPECT_NEAR(world.origin.y, 0.0f, 1e-3f);
        EXPECT_NEAR(BaseHeadingOf(world.axes.row[1]), s.heading, 1e-3f);
    }
    // The placement itself stays where it was.
    EXPECT_EQ(anna->Body_GetCoordinateSystem(0).origin.x, 0.0f);

    // Released: back to the placement over 0.5 s.
    annaBehavior->Behavior_SetMessage(
        MessageWith(SGS_Behavior::CHUNK_ANIMATION, BaseNamed(u"wave-loop.rar", BaseAnim::MODE_LOOP)));
    // A loop that is no pair replaces the hug. The release starts when this animation takes over
    // on the embed, so the flag has to be waited for.
    annaBehavior->Behavior_PlayMessageAnimation();
    ASSERT_TRUE(TickUntil([&] { return !placing(annaBehavior); }));
    FrameFor(0.3f);
    const float halfway = anna->Body_GetWorld().origin.x;
    // After 0.3 of the 0.5 s the avatar has to be strictly between its spot at 0.55 and the
    // placement at 0; the bounds keep a small margin on both sides.
    EXPECT_GT(halfway, 0.01f);
    EXPECT_LT(halfway, 0.54f);
    // Together with the frames above this makes 0.6 s, more than the motion needs.
    FrameFor(0.3f);
    EXPECT_NEAR(anna->Body_GetWorld().origin.x, 0.0f, 1e-3f);
    EXPECT_NEAR(BaseHeadingOf(anna->Body_GetWorld().axes.row[1]), 0.0f, 1e-3f);
}

TEST_F(BehaviorBase, PairPlacementFollowsAMovingPartner)
{
    struct Case
    {
        bool update;
        float x; // where anna ends
    };
    // The target is fixed when the placement starts: midpoint 1, less 0.45, is 0.55. With the
    // update the partner's new place x = 3 counts, the midpoint moves to 1.5 and anna ends at
    // 1.05.
    const Case cases[] = {{false, 0.55f}, {true, 1.05f}};
    // Counts on through the cases, so both pairs can be in the same scene without sharing an id.
    int32_t id = 30;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.update ? "updated" : "not updated");
        SGS_User* anna = Avatar(id++, {0.0f, 0.0f, 0.0f});
        SGS_User* ben = Avatar(id++, {2.0f, 0.0f, 0.0f});
        ASSERT_NE(anna, nullptr);
        ASSERT_NE(ben, nullptr);
        TST_BaseBehavior* behavior = BehaviorOf(anna);
        behavior->Behavior_Start();
        const BaseAnim hug =
            BaseAnim::Animation_ForPair(anna, ben, BaseAnim::Text(u"pair-hug.rar"), BaseAnim::MODE_LOOP,
                                        BaseAnim::START_AT_ONCE, 0, 1.0f, -1.0f, 0.35f, BaseAnim::Text());
        behavior->Behavior_SetMessage(MessageWith(SGS_Behavior::CHUNK_ANIMATION, hug));
        behavior->Behavior_PlayMessageAnimation();
        ASSERT_TRUE(TickUntil(
            [&] { return (behavior->Behavior_GetFlags() & SGS_Behavior::FLAG_PAIR_PLACEMENT) != 0; }));
        // The partner moves on while the placement runs.
        ben->Body_SetPosition({3.0f, 0.0f, 0.0f}, 0);
        // The flag FLAG_PAIR_PLACEMENT is set by now, which is the state in which an update has a
        // running placement to correct.
        if (c.update) behavior->Behavior_Update();
        FrameFor(0.4f);
        EXPECT_NEAR(anna->Body_GetWorld().origin.x, c.x, 1e-3f);
    }
}

// With both partners on one point their positions give no direction to part in, so it comes from
// the headings: the middle between anna's heading and ben's turned by pi.
TEST_F(BehaviorBase, PartnersOnTheMidpointSplitAlongTheBisector)
{
    struct Case
    {
        const char* what;
        float annaHeading;
        float benHeading;
        float bisector; // anna stands half the distance behind the midpoint along it
    };
    // The third row guards the turn of the angle. Anna's 3.0 and ben's turned heading -2.9 have
    // the plain mean 0.05, which points the opposite way. Taking -2.9 as 3.38319 gives 3.19159,
    // the expected bisector.
    const Case cases[] = {
        {"facing each other along x", -MAT_kHalfPi, MAT_kHalfPi, -MAT_kHalfPi},
        {"headings of opposite sign", 0.3f, -0.2f + MAT_kPi, 0.05f},
        {"across the turn of the angle", 3.0f, -2.9f + MAT_kPi, 3.0f + 0.19159f},
        {"headings of the same sign", 0.5f, 1.5f - MAT_kPi, 1.0f},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Gives 20 and 21, then 22 and 23, so each case has a fresh pair.
        const int32_t first = 20 + 2 * index, second = 21 + 2 * index;
        ++index;
        SGS_User* anna = Avatar(first, {1.0f, 1.0f, 0.5f}, c.annaHeading);
        SGS_User* ben = Avatar(second, {1.0f, 1.0f, 0.5f}, c.benHeading);
        ASSERT_NE(anna, nullptr);
        ASSERT_NE(ben, nullptr);
        const BaseAnim hug =
            BaseAnim::Animation_ForPair(anna, ben, BaseAnim::Text(u"pair-hug.rar"), BaseAnim::MODE_LOOP,
                                        BaseAnim::START_AT_ONCE, 0, 1.0f, -1.0f, 0.35f, BaseAnim::Text());
        // The last argument 0.0f places at once, so the world positions can be read below without
        // running a frame.
        ASSERT_TRUE(BehaviorOf(anna)->Behavior_PlaceForPair(hug, 0.9f, 0.0f));
        // Anna's world position has already moved by 0.45 here. Ben still has to be measured from
        // the common point (1, 1), so the midpoint must come from the placements and not from the
        // shifted world positions.
        ASSERT_TRUE(BehaviorOf(ben)->Behavior_PlaceForPair(hug, 0.9f, 0.0f));
        // The bisector b looks along (-sin b, cos b), and anna stands 0.45 behind the midpoint on
        // that line. For b = -pi/2, sin is -1 and cos 0, which puts her at (0.55, 1) and ben at
        // (1.45, 1).
        const float s = std::sin(c.bisector), k = std::cos(c.bisector);
        const MAT_Vector3 annaSpot = anna->Body_GetWorld().origin;
        const MAT_Vector3 benSpot = ben->Body_GetWorld().origin;
        EXPECT_NEAR(annaSpot.x, 1.0f + 0.45f * s, 1e-3f);
        EXPECT_NEAR(annaSpot.y, 1.0f - 0.45f * k, 1e-3f);
        EXPECT_NEAR(annaSpot.z, 0.5f, 1e-3f);
        EXPECT_NEAR(benSpot.x, 1.0f - 0.45f * s, 1e-3f);
        EXPECT_NEAR(benSpot.y, 1.0f + 0.45f * k, 1e-3f);
        // Both face the midpoint.
        EXPECT_NEAR(MAT_AngleDifference(BaseHeadingOf(anna->Body_GetWorld().axes.row[1]), c.bisector), 0.0f,
                    1e-3f);
        EXPECT_NEAR(
            MAT_AngleDifference(BaseHeadingOf(ben->Body_GetWorld().axes.row[1]), c.bisector + MAT_kPi), 0.0f,
            1e-3f);
    }
}

TEST_F(BehaviorBase, PlacementNeedsAPairWithBothUsers)
{
    SGS_User* anna = Avatar(7);
    SGS_User* ben = Avatar(8, {2.0f, 0.0f, 0.0f});
    ASSERT_NE(anna, nullptr);
    ASSERT_NE(ben, nullptr);
    TST_BaseBehavior* behavior = BehaviorOf(anna);
    BaseAnim stray = BaseNamed(u"pair-hug.rar", BaseAnim::MODE_LOOP);
    stray.m_ActiveUserId = 7;
    stray.m_PassiveUserId = 99;
    // Taken from the first record and then reversed: here the active user is absent and the
    // passive one is present.
    BaseAnim noFirst = stray;
    noFirst.m_ActiveUserId = 98;
    noFirst.m_PassiveUserId = 8;
    // Both users are in the scene, so it is the name alone that keeps this record from being a
    // pair.
    BaseAnim notPair = BaseNamed(u"hug.rar", BaseAnim::MODE_LOOP);
    notPair.m_ActiveUserId = 7;
    notPair.m_PassiveUserId = 8;
    for (const BaseAnim& animation : {stray, noFirst, notPair, BaseAnim()})
    {
        SCOPED_TRACE(BaseName(&animation));
        EXPECT_FALSE(behavior->Behavior_PlaceForPair(animation, 0.9f, 0.0f));
        // A refusal must leave the body untouched: no motion has been started on it.
        EXPECT_EQ(anna->Body_GetMotion(), nullptr);
    }
}

TEST_F(BehaviorBase, PassedPlayOnceFallsBackToTheLastingThenTheDefaultAnimation)
{
    // Needed because a remote avatar would be refused a named play-once animation in the chat room
    // before its second applied message.
    SetOwnUserId(7);
    SGS_User* anna = Avatar(7);
    ASSERT_NE(anna, nullptr);
    TST_BaseBehavior* behavior = BehaviorOf(anna);
    ManagerOf(anna)->BehaviorManager_SetDefaultAnimation(BaseNamed(u"rest.rar", BaseAnim::MODE_LOOP));
    behavior->Behavior_Start();
    EMB_Animation* embed = behavior->Behavior_FindAnimationEmbed();
    ASSERT_NE(embed, nullptr);
    struct Case
    {
        bool withLasting;
        const char* after;
    };
    // The lasting animation in the message goes first; the manager's default is used when the
    // message has none.
    const Case cases[] = {{true, "wave-loop.rar"}, {false, "rest.rar"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.after);
        auto* message = new BaseMessage();
        message->Message_SetAnimation(BaseNamed(u"wave-once.rar", BaseAnim::MODE_ONCE),
                                      SGS_Behavior::CHUNK_ANIMATION, false);
        if (c.withLasting)
            message->Message_SetAnimation(BaseNamed(u"wave-loop.rar", BaseAnim::MODE_LOOP),
                                          SGS_Behavior::CHUNK_LASTING_ANIMATION, false);
        behavior->Behavior_SetMessage(message);
        behavior->Behavior_PlayMessageAnimation();
        // First the play-once animation must really become current. Only then does the next wait
        // show a fall-back and not some record from before.
        ASSERT_TRUE(TickUntil(
            [&] {
                return BaseName(&embed->Animation_GetRecord(EMB_Animation::ORDER_CURRENT)) == "wave-once.rar";
            }));
        ASSERT_TRUE(TickUntil(
            [&] { return BaseName(&embed->Animation_GetRecord(EMB_Animation::ORDER_CURRENT)) == c.after; }));
    }

    // A looping record that passes, or one with its successor waiting for its asset, changes nothing.
    const BaseAnim loop = BaseNamed(u"wave-loop.rar", BaseAnim::MODE_LOOP);
    // Fired by hand at a moment when "rest.rar" is the latest record, so a wrongly chosen lasting
    // animation or a replay would show.
    embed->AnimationPassed.Event_Fire(&loop);
    EXPECT_EQ(BaseName(embed->Animation_GetLatest()), "rest.rar");
    ASSERT_EQ(embed->Animation_Play(BaseNamed(u"wave-once.rar", BaseAnim::MODE_ONCE), 0), 0);
    // Sets up the second half: a successor that is already requested and stands in the next slot.
    // The fall-back must not push it out, or an animation asked for in the meantime would be lost.
    ASSERT_NE(embed->Animation_GetRecord(EMB_Animation::ORDER_NEXT).m_Asset.Get(), nullptr);
    const BaseAnim once = BaseNamed(u"wave-once.rar", BaseAnim::MODE_ONCE);
    embed->AnimationPassed.Event_Fire(&once);
    EXPECT_EQ(BaseName(&embed->Animation_GetRecord(EMB_Animation::ORDER_NEXT)), "wave-once.rar");
}

TEST_F(BehaviorBase, AnimationLockKeepsTheAssetOfItsName)
{
    // The controller sits in services shared by the whole program, so the test keeps the pointer
    // to put it back at the end.
    SGA_AssetController* controller = SGA_GetAssetServices().assetController;
    ASSERT_NE(controller, nullptr);
    // Requests by class and name yield the same asset object for the same name, so comparing
    // pointers shows which asset the lock holds.
    const auto asset = [&](const char16_t* name)
    {
        return controller->AssetController_RequestAssetByClassName(MOS_StringTemp(u"SGA_Animation"),
                                                                   MOS_StringTemp(name), 0, 1);
    };
    SGS_Behavior::AnimationLock lock;
    const BaseAnim wave = BaseNamed(u"wave-loop.rar", BaseAnim::MODE_LOOP);
    lock.AnimationLock_Assign(wave);
    EXPECT_TRUE(lock.m_Animation.Animation_Equals(wave, false));
    EXPECT_EQ(Narrow(lock.m_AssetName), "wave-loop.rar");
    ASSERT_NE(lock.m_Asset.Get(), nullptr);
    EXPECT_EQ(lock.m_Asset.Get(), asset(u"wave-loop.rar"));

    // An unchanged name does nothing, not even a new request.
    lock.m_Asset = nullptr;
    lock.AnimationLock_SetAssetName(BaseAnim::Text(u"wave-loop.rar"));
    EXPECT_EQ(lock.m_Asset.Get(), nullptr);
    lock.AnimationLock_SetAssetName(BaseAnim::Text(u"wave-once.rar"));
    EXPECT_EQ(lock.m_Asset.Get(), asset(u"wave-once.rar"));

    // A record without a name drops the asset.
    lock.AnimationLock_Assign(BaseTyped(BaseAnimType::DEFAULT, BaseAnim::MODE_LOOP));
    EXPECT_TRUE(lock.m_AssetName.StringMemory_IsEmpty());
    EXPECT_EQ(lock.m_Asset.Get(), nullptr);
    EXPECT_EQ(lock.m_Animation.m_Type.m_Value, BaseAnimType::DEFAULT);

    // Without an asset controller the name is kept, no asset.
    SGA_GetAssetServices().assetController = nullptr;
    lock.AnimationLock_SetAssetName(BaseAnim::Text(u"rest.rar"));
    // Restored before the checks, so the services are whole again whatever the expectations below
    // say.
    SGA_GetAssetServices().assetController = controller;
    EXPECT_EQ(Narrow(lock.m_AssetName), "rest.rar");
    EXPECT_EQ(lock.m_Asset.Get(), nullptr);
}

TEST_F(BehaviorBase, RequestAppliesHereOrSendsToTheOthers)
{
    SetOwnUserId(7);
    std::vector<std::string> presence;
    TST_GetPresenceView().sendPresenceBehavior = [&](int32_t userId, const MOS_StringT<24, 1>& text)
    { presence.push_back(std::to_string(userId) + ":" + Narrow(text)); };
    // Stands in for the presence applet: it names user 5 as the partner for whichever scene asks
    // and returns 1 for success.
    TST_GetSceneApplets().presenceChatPartner = [](SGS_Scene*, int32_t& id) -> int32_t
    {
        id = 5;
        return 1;
    };
    auto* room = static_cast<TST_BaseRoom*>(m_Factory.Node_Create(u"TST_BaseRoom", u"room", 0));
    m_DataNodes.push_back(room);
    struct Case
    {
        int32_t appletType;
        bool localOnly;
        int32_t local;
        bool toRoom, toPresence;
    };
    // Type 4 sends to the room and type 3 to the presence chat, unless the flag or the argument
    // keeps the request local. Type 1 has no other side to send to. No row has both targets set.
    const Case cases[] = {
        {4, false, 0, true, false}, {4, false, 1, false, false}, {4, true, 0, false, false},
        {3, false, 0, false, true}, {3, true, 0, false, false},  {1, false, 0, false, false},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.appletType) + (c.localOnly ? " local-only" : "") + " local " +
                     std::to_string(c.local));
        const std::u16string name = u"scene-" + std::u16string(1, char16_t(u'a' + index++));
        SGS_Scene* scene = MakeScene(c.appletType, name.c_str());
        ASSERT_NE(scene, nullptr);
        // Set before the avatar starts, and read back below through Behavior_GetRoomConnection.
        scene->Scene_SetRoomController(room);
        SGS_User* own = MakeAvatar(u"7", scene);
        ASSERT_NE(own, nullptr);
        SGD_User* data = MakeUserData(7);
        own->User_Start(VisualDataOf(data), data, 1, -1, 0, 0);
        TST_BaseBehavior* behavior = BehaviorOf(own);
        EXPECT_EQ(behavior->Behavior_GetRoomConnection(), room);
        if (c.localOnly) behavior->Behavior_SetFlags(SGS_Behavior::FLAG_LOCAL_ONLY);
        // Cleared after the set-up, so that something sent while the avatar started does not count
        // as this request.
        room->m_Sent.clear();
        presence.clear();
        SGS_BehaviorManager* manager = ManagerOf(own);
        // Starting the avatar may have queued messages already, so the check below compares with
        // this length and not with zero.
        const int32_t queued = manager->BehaviorManager_GetQueueLength();
        BaseMessage message(behavior, 0);
        // True means accepted, whichever way the message went: sent or put in the local queue.
        EXPECT_TRUE(behavior->Behavior_Request(message, c.local));
        EXPECT_EQ(room->m_Sent.size(), c.toRoom ? 1u : 0u);
        EXPECT_EQ(presence.empty(), !c.toPresence);
        // What is not sent is applied here.
        if (!c.toRoom && !c.toPresence)
        {
            EXPECT_EQ(manager->BehaviorManager_GetQueueLength(), queued + 1);
        }
    }

    // The room applet's movement texts: a state-0 message holding the text.
    SGS_User* own = Avatar(7);
    ASSERT_NE(own, nullptr);
    m_Scene->Scene_SetRoomController(room);
    room->m_Sent.clear();
    // An empty text is refused before anything is sent, unlike a request without a path.
    EXPECT_FALSE(SGS_Behavior::Behavior_SendMovementText(BehaviorOf(own), BaseMessage::Text()));
    EXPECT_TRUE(room->m_Sent.empty());
    EXPECT_TRUE(SGS_Behavior::Behavior_SendMovementText(BehaviorOf(own), BaseMessage::Text(u"0,1,2,0,0")));
    ASSERT_EQ(room->m_Sent.size(), 1u);
    // "2,1,0" is the state chunk with state 0, closed by the next "|". The movement text follows
    // unchanged after "6,0,", so "0,1,2,0,0" appears as "6,0,0,1,2,0,0".
    EXPECT_NE(room->m_Sent[0].find("|2,1,0|"), std::string::npos);
    EXPECT_NE(room->m_Sent[0].find("|6,0,0,1,2,0,0"), std::string::npos);
}

TEST_F(BehaviorBase, PlayOnceIsAllowedFromTheSecondAppliedMessage)
{
    SGS_User* remote = Avatar(8);
    ASSERT_NE(remote, nullptr);
    SGS_BehaviorManager* manager = ManagerOf(remote);
    TST_BaseBehavior* behavior = BehaviorOf(remote);
    const BaseAnim once = BaseNamed(u"wave-once.rar", BaseAnim::MODE_ONCE);
    // The checks stand before Apply, so each number is the count of messages applied so far: with
    // 0 and 1 play-once is refused, with 2 and 3 allowed. The messages carry no animation, so the
    // count is all that changes.
    for (int32_t applied : {0, 1, 2, 3})
    {
        SCOPED_TRACE(applied);
        EXPECT_EQ(manager->BehaviorManager_GetAppliedCount(), applied);
        EXPECT_EQ(behavior->Behavior_IsAnimationAllowed(once), applied >= 2);
        Apply(remote, manager, "|2,1,0");
    }
}

TEST_F(BehaviorBase, MessagesOfTheOwnAvatarMarkTheUserActivity)
{
    SetOwnUserId(7);
    SGS_User* own = Avatar(7);
    SGS_User* remote = Avatar(8);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(remote, nullptr);
    FrameFor(0.5f);
    // A visual that finished loading in the last frame marks activity too: a frame past it.
    for (int i = 0; i < 30 && m_Scene->Scene_GetLastUserActivity() >= m_Scene->Scene_GetTime(); ++i) Tick();
    const float before = m_Scene->Scene_GetLastUserActivity();
    // The activity must lie before the scene time. If the two were equal already, the comparison
    // after the own avatar's message would prove nothing.
    ASSERT_LT(before, m_Scene->Scene_GetTime());
    EXPECT_EQ(BehaviorOf(remote)->Behavior_OnMessage(), 0);
    // An exact comparison is right here: the value must not have been written at all.
    EXPECT_EQ(m_Scene->Scene_GetLastUserActivity(), before);
    EXPECT_EQ(BehaviorOf(own)->Behavior_OnMessage(), 0);
    EXPECT_EQ(m_Scene->Scene_GetLastUserActivity(), m_Scene->Scene_GetTime());
    EXPECT_EQ(BehaviorOf(own)->Behavior_GetUser(), own);
    EXPECT_NE(BehaviorOf(own)->Behavior_GetUserData(), nullptr);
}

TEST_F(BehaviorBase, EndOfAPairAnimationTurnsThePartnerStillOnIt)
{
    SGS_User* anna = Avatar(7);
    SGS_User* ben = Avatar(8, {2.0f, 0.0f, 0.0f});
    ASSERT_NE(anna, nullptr);
    ASSERT_NE(ben, nullptr);
    // Ben's behaviour is active; its manager's default animation is what he turns to.
    SGS_BehaviorManager* benManager = ManagerOf(ben);
    benManager->BehaviorManager_SetDefaultAnimation(BaseNamed(u"rest.rar", BaseAnim::MODE_LOOP));
    // Called for its effect: the behaviour node has to exist under the manager before a message
    // names it.
    BehaviorOf(ben);
    Apply(ben, benManager, "|2,1,0");
    // The partner is turned through his active behaviour, so without one the cases below could not
    // show anything.
    ASSERT_NE(ben->Visual_GetActiveBehavior(), nullptr);
    TST_BaseBehavior* behavior = BehaviorOf(anna);
    EMB_Animation* benEmbed = SGS_User::User_GetAnimationEmbed(ben, 1);
    // Each call makes a record with its own serial. The two hugs have the same name and users, so
    // only the serial can tell them apart.
    const auto pair = [&]
    {
        return BaseAnim::Animation_ForPair(anna, ben, BaseAnim::Text(u"pair-hug.rar"), BaseAnim::MODE_LOOP,
                                           BaseAnim::START_AT_ONCE, 0, 1.0f, -1.0f, 0.35f, BaseAnim::Text());
    };
    const BaseAnim hug = pair();

    // Ben waits for another pair animation (another id): nothing happens.
    const BaseAnim other = pair();
    // The result 0 means that the record has been taken up and waits; it is then what
    // Animation_GetLatest returns.
    ASSERT_EQ(benEmbed->Animation_Play(other, 0), 0);
    behavior->Behavior_EndPairAnimation(hug);
    EXPECT_EQ(benEmbed->Animation_GetLatest()->m_Serial, other.m_Serial);
    // Not a pair animation: nothing happens.
    behavior->Behavior_EndPairAnimation(BaseNamed(u"pair-hug.rar", BaseAnim::MODE_LOOP));
    EXPECT_EQ(benEmbed->Animation_GetLatest()->m_Serial, other.m_Serial);

    // Ben waits for this one: he turns to his default animation, looping, at once.
    ASSERT_EQ(benEmbed->Animation_Play(hug, 0), 0);
    behavior->Behavior_EndPairAnimation(hug);
    const BaseAnim* latest = benEmbed->Animation_GetLatest();
    ASSERT_EQ(BaseName(latest), "rest.rar");
    EXPECT_EQ(latest->m_Mode, BaseAnim::MODE_LOOP);
    EXPECT_EQ(latest->m_Start, BaseAnim::START_AT_ONCE);

    // Ben plays this one with nothing waiting: the same.
    ASSERT_EQ(benEmbed->Animation_Play(hug, 0), 0);
    ASSERT_TRUE(TickUntil(
        [&]
        { return benEmbed->Animation_GetRecord(EMB_Animation::ORDER_CURRENT).m_Serial == hug.m_Serial; }));
    // With nothing in the next slot it is the current record that decides, which is the branch
    // under test here.
    ASSERT_FALSE(benEmbed->Animation_GetRecord(EMB_Animation::ORDER_NEXT).Animation_IsValid());
    behavior->Behavior_EndPairAnimation(hug);
    EXPECT_EQ(BaseName(benEmbed->Animation_GetLatest()), "rest.rar");
    // Ben plays another one with nothing waiting: nothing happens.
    ASSERT_TRUE(TickUntil(
        [&]
        { return BaseName(&benEmbed->Animation_GetRecord(EMB_Animation::ORDER_CURRENT)) == "rest.rar"; }));
    // The other pair animation has to become current first, so that this is again the case with
    // nothing waiting, now with a serial that does not match.
    ASSERT_EQ(benEmbed->Animation_Play(other, 0), 0);
    ASSERT_TRUE(TickUntil(
        [&]
        { return benEmbed->Animation_GetRecord(EMB_Animation::ORDER_CURRENT).m_Serial == other.m_Serial; }));
    behavior->Behavior_EndPairAnimation(hug);
    EXPECT_EQ(benEmbed->Animation_GetLatest()->m_Serial, other.m_Serial);
}

TEST_F(BehaviorBase, OwnAvatarLeftWithoutAnimationTurnsToTheIdleBehaviour)
{
    SetOwnUserId(7);
    SGS_User* own = Avatar(7);
    SGS_User* remote = Avatar(8);
    SGS_User* partner = Avatar(9);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(remote, nullptr);
    ASSERT_NE(partner, nullptr);
    // A default-built record is invalid and stands for "nothing next"; a null pointer must be
    // treated the same way, as the last row shows.
    const BaseAnim none;
    const BaseAnim wave = BaseNamed(u"wave-loop.rar", BaseAnim::MODE_LOOP);
    const BaseAnim hug =
        BaseAnim::Animation_ForPair(own, partner, BaseAnim::Text(u"pair-hug.rar"), BaseAnim::MODE_LOOP,
                                    BaseAnim::START_AT_ONCE, 0, 1.0f, -1.0f, 0.35f, BaseAnim::Text());
    struct Case
    {
        const char* what;
        SGS_User* avatar;
        const BaseAnim* previous;
        const BaseAnim* next;
        bool idle;
    };
    // The idle behaviour needs all of these: the own avatar, nothing valid next, and a previous
    // animation that was no pair. Each of the first three rows breaks one condition.
    const Case cases[] = {
        {"remote, nothing next", remote, &wave, &none, false},
        {"own, something next", own, &none, &wave, false},
        {"own, after a pair animation", own, &hug, &none, false},
        {"own, nothing next", own, &wave, &none, true},
        {"own, no record", own, &wave, nullptr, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SGS_BehaviorManager* manager = ManagerOf(c.avatar);
        // The own avatar is used by several cases, so an idle behaviour left from an earlier one
        // would make the next check pass or fail for the wrong reason.
        if (DAB_Node* idle = manager->Node_GetChild(u"UserIdle", 0)) DeleteNode(idle);
        TST_BaseBehavior* behavior = BehaviorOf(c.avatar);
        behavior->Behavior_Start();
        // Fired by hand, the previous record first and then the next, so no asset has to load and
        // null can be passed as well.
        behavior->Behavior_FindAnimationEmbed()->AnimationStarted.Event_Fire(c.previous, c.next);
        EXPECT_EQ(manager->Node_GetChild(u"UserIdle", 0) != nullptr, c.idle);
        // Drops the handlers, so the next case on the same avatar starts from a stopped behaviour.
        behavior->Behavior_Stop();
    }
}
