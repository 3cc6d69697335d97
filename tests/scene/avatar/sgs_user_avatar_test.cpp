// The avatar's start (label, flags, connections), its preparation over the ticks (activation,
// hiding, screenshot), gender, arc visual and the scene's queries on started avatars.
#include "asset/kinds/sga_avatar.h"
#include "platform/app_memorys.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_roster.h"
#include "scene/avatar/avatar_world.h"
#include "scene/avatar/sgs_user.h"
#include "scene/embeds/emb_animation.h"
#include "support/presence_view_stand_in.h"
#include "support/scene_host_stand_ins.h"
#include "windows/sgs_label.h"
#include "scene/sgs_scene_switches.h"

namespace
{
// Counts UserCanBeScreenShooted.
class TST_ShotCounter : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(TST_ShotCounter, "TST_ShotCounter", RTTI_Node)

public:
    void OnShot(const EVS_RecordT<>&) { ++m_Count; }
    int m_Count = 0;
    // EVS_Connect receives this handler together with the counter and OnShot, so the connection is
    // tied to the counter's own member. The counter has to stay alive while the avatar can still
    // fire.
    EVS_HandlerTemplate<TST_ShotCounter> m_Handler;
};

// An avatar whose current asset the test sets.
class TST_AssetUser : public SGS_User
{
public:
    // Writes the current asset directly, with no request or load. The pointer is raw, so whoever
    // deletes the asset must first set null here, as the gender test does.
    void SetAsset(SGA_Visual* asset) { m_CurrentAsset = asset; }
};

// Fixture for avatars that are built by hand: user data and visual data come from the factory, the
// avatar comes from a scene, and User_Start joins them. Nodes created outside a scene are noted in
// m_DataNodes, which also supplies the number that keeps user data names apart.
class UserAvatar : public VisualWorld
{
protected:
    void SetUp() override
    {
        VisualWorld::SetUp();
        // The asset side's switch table is the one in force.
        m_Assets->Switches().m_Values["-SGS_User"] = "e,w,i";
        // The class reads its switch at this call, so the table entry has to be written before it.
        // The test that searches the log for the missing label line relies on the info level being
        // on.
        SGS_User::GetStaticClass()->Class_ReadLogSwitch();
    }
    void TearDown() override
    {
        // The pressure answer is set through a static call and so outlives the fixture. It goes
        // back to -1 here so that a value such as 1 or 3 does not reach the next test.
        APP_MemoryS::MemoryS_SetMemoryPressureAnswer(-1);
        VisualWorld::TearDown();
    }

    // The default gender -1 means the data gives no answer, and the avatar then falls back on its
    // asset's name.
    SGD_User* MakeUserData(int32_t id, int32_t gender = -1)
    {
        // The count of data nodes makes the name unique even when one id is used repeatedly. With
        // three nodes noted, id 4 gives "user-4-3". This holds because each node made here is
        // pushed before the next name is built.
        const std::string digits = "user-" + std::to_string(id) + "-" + std::to_string(m_DataNodes.size());
        const std::u16string name(digits.begin(), digits.end());
        auto* data = static_cast<SGD_User*>(m_Factory.Node_Create(u"SGD_User", name.c_str(), 0));
        data->m_UserId = id;
        data->m_Gender = gender;
        m_DataNodes.push_back(data);
        return data;
    }
    SGD_Visual* MakeAvatarData(int32_t id, const char16_t* asset = u"body")
    {
        auto* data = static_cast<SGD_Visual*>(m_Factory.Node_Create(u"SGD_Visual", u"visual", 0));
        data->m_AssetName = MOS_StringTemp(asset);
        data->m_OwnerId = id;
        m_DataNodes.push_back(data);
        return data;
    }
    // A null scene selects m_Scene. The check is an EXPECT because gtest's ASSERT macros need a
    // function returning void, so a failed creation still returns null and the caller has to cope
    // with it.
    SGS_User* MakeUser(const char16_t* name, SGS_Scene* scene = nullptr)
    {
        if (!scene) scene = m_Scene;
        auto* user = static_cast<SGS_User*>(scene->Scene_CreateMember(u"SGS_User", name, scene->Scene_GetMemberNode()));
        EXPECT_NE(user, nullptr);
        return user;
    }
    // A started avatar of the user id in the room.
    SGS_User* StartUser(const char16_t* name, int32_t id, int32_t withLabel = 0, int32_t labelIndex = -1,
                        SGS_Scene* scene = nullptr)
    {
        SGS_User* user = MakeUser(name, scene);
        // Mind the order: StartUser takes the label switch before the label index, while
        // User_Start takes the index first and the switch second. The constant 1 before them is
        // the in-room argument.
        if (user) user->User_Start(MakeAvatarData(id), MakeUserData(id), 1, labelIndex, withLabel, 0);
        return user;
    }
    // Replaces the presence view's answer to who the own user is. The id is captured by value, so
    // the function stays valid after this call returns. User_Start derives the own flag from it,
    // so call this before starting the avatar.
    void SetOwnId(int32_t id)
    {
        TST_GetPresenceView().ownUserId = [id](int32_t& out) -> int32_t
        {
            out = id;
            return 1;
        };
    }
    void Place(SGS_User* user, const MAT_Vector3& p)
    {
        user->Body_SetPosition(p, 0);
        // Setting the position alone changes the placement. The world transform is brought up to
        // date here because callers compare world positions, or tick the avatar, without running a
        // scene frame in between.
        user->Body_UpdateWorld();
    }
    // Finds the label by its fixed name and the avatar it belongs to, or gives null. It searches
    // m_Scene, so it does not suit avatars started in a room of their own.
    SGS_Label* LabelOf(SGS_User* user) { return m_Scene->FindMember<SGS_Label>(u"userlabel", user); }
};

// ---- start ----

TEST_F(UserAvatar, TheLabelFlagsWordFollowsOwnIndexAndRoom)
{
    SetOwnId(1);
    const struct
    {
        int32_t id;
        int32_t labelIndex;
        int32_t inRoom;
        // The words build on 0x65. The own user adds 0x08 (0x6D), a label index of 0 adds 0x02
        // (0x67), and being in the room adds 0x1180 (0x11E5). The last row combines all three,
        // which gives 0x11EF, and carries a further 0x200, hence 0x13EF.
        uint64_t flags;
    } rows[] = {
        {2, -1, 0, 0x65},   {1, -1, 0, 0x6D},     {2, 0, 0, 0x67},
        {2, -1, 1, 0x11E5}, {1, 3, 1, 0x13EF},
    };
    int n = 0;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(n);
        // The counter moves on here, after the trace has taken its value, so trace 2 belongs to
        // avatar "u2". Distinct names keep the avatars and their labels apart in the one scene.
        const std::u16string name = u"u" + std::u16string(1, char16_t(u'0' + n++));
        SGS_User* user = MakeUser(name.c_str());
        SGD_User* data = MakeUserData(row.id);
        user->User_Start(MakeAvatarData(row.id), data, row.inRoom, row.labelIndex, 1, 0);
        SGS_Label* label = LabelOf(user);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->Label_GetTypeMask(), row.flags);
        EXPECT_EQ(label->Label_GetIndex(), row.labelIndex);
        EXPECT_EQ(label->Label_GetVisual(), user);
        EXPECT_EQ(label->Label_GetUser(), data);
    }
}

TEST_F(UserAvatar, ARestartWithLabelReplacesItAndOneWithoutLeavesIt)
{
    SGS_User* user = StartUser(u"anna", 4, 1, 0);
    SGS_Label* first = LabelOf(user);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(user->User_GetUserFlags() & SGS_User::UF_WANTS_LABEL);

    // The restart reuses the same data nodes, so the label switch and the index are what differ
    // from the first start.
    user->User_Start(user->Visual_GetDataNode(), user->User_GetDataNode(), 1, -1, 1, 0);
    SGS_Label* second = LabelOf(user);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    // The replaced label is only marked as garbage at this point. The old pointer is read here,
    // which is why the collection waits until the end of the test.
    EXPECT_TRUE(first->Node_IsGarbage());
    EXPECT_EQ(second->Label_GetIndex(), -1);

    // Index 2 is passed with the label switch off. The existing label survives and keeps index -1,
    // so the index has no effect without the switch, whereas the wish flag follows the latest
    // start and goes off.
    user->User_Start(user->Visual_GetDataNode(), user->User_GetDataNode(), 1, 2, 0, 0);
    EXPECT_EQ(LabelOf(user), second);
    EXPECT_EQ(second->Label_GetIndex(), -1);
    EXPECT_FALSE(user->User_GetUserFlags() & SGS_User::UF_WANTS_LABEL);
    m_Factory.Factory_GarbageCollect();
}

TEST_F(UserAvatar, AnAvatarWithoutSceneGoesOnWithoutLabelAndSaysSoAtInfo)
{
    // Created by the factory instead of a scene, so the avatar has no scene in which a label could
    // be made, although the start below asks for one.
    auto* user = static_cast<SGS_User*>(m_Factory.Node_Create(u"SGS_User", u"lone", 0));
    ASSERT_NE(user, nullptr);
    m_DataNodes.push_back(user);
    user->User_Start(MakeAvatarData(3), MakeUserData(3), 1, 0, 1, 0);
    // The asset side's log sink is the one in force.
    const std::vector<std::string>& lines = m_Assets->Lines();
    const auto logged = std::find_if(lines.begin(), lines.end(), [](const std::string& line)
                                     { return line.find("could not create user label") != std::string::npos; });
    // This has to stop the test on failure, because the next line reads through the iterator and
    // must not do so at the end of the list.
    ASSERT_NE(logged, lines.end());
    EXPECT_NE(logged->find("SGS_User::User_Start"), std::string::npos) << *logged;
    // The user id is set even though the label failed, which shows that the start is not abandoned
    // half way.
    EXPECT_EQ(user->User_GetUserId(), 3);
}

TEST_F(UserAvatar, TheStartSetsTheIgnoreAndOwnFlags)
{
    SetOwnId(5);
    std::vector<int32_t> asked;
    TST_GetPresenceView().isIgnored = [&](int32_t id) -> int32_t
    {
        // Records the ids in the order asked, so that the check after the loop can prove one
        // question for each start.
        asked.push_back(id);
        return id == 6 ? 1 : 0;
    };
    const struct
    {
        int32_t id;
        bool withData;
        bool own;
        // The last row passes no user data and expects the id -1. Own and ignored are separate
        // answers: id 5 is own, id 6 is ignored, id 7 is neither.
        bool ignored;
    } rows[] = {{5, true, true, false}, {6, true, false, true}, {7, true, false, false}, {-1, false, false, false}};
    int n = 0;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(n);
        const std::u16string name = u"f" + std::u16string(1, char16_t(u'0' + n++));
        SGS_User* user = MakeUser(name.c_str());
        // Leftovers of an earlier start are replaced.
        user->Visual_SetFlags(SGS_Visual::VF_OWN | SGS_Visual::VF_CAN_BE_RENDERED);
        // The flags are set beforehand so that finding them clear afterwards proves the start
        // cleared them. For id 5 the seeded ignore flag must also go, since the answer for that id
        // is 0.
        user->User_SetUserFlags(SGS_User::UF_IGNORED | SGS_User::UF_PREPARED_ONCE | SGS_User::UF_SCREENSHOT_FIRED);
        user->User_Start(MakeAvatarData(row.id), row.withData ? MakeUserData(row.id) : nullptr, 0, -1, 0, 0);
        EXPECT_EQ(user->User_GetUserId(), row.id);
        EXPECT_EQ((user->Visual_GetFlags() & SGS_Visual::VF_OWN) != 0, row.own);
        EXPECT_FALSE(user->Visual_GetFlags() & SGS_Visual::VF_CAN_BE_RENDERED);
        EXPECT_EQ((user->User_GetUserFlags() & SGS_User::UF_IGNORED) != 0, row.ignored);
        EXPECT_FALSE(user->User_GetUserFlags() & (SGS_User::UF_PREPARED_ONCE | SGS_User::UF_SCREENSHOT_FIRED));
    }
    // The question is put once per start, for the own user and for the missing user's -1 as well.
    EXPECT_EQ(asked, (std::vector<int32_t>{5, 6, 7, -1}));

    // Without a presence controller the ignore flag keeps its value.
    TST_GetPresenceView().isIgnored = nullptr;
    SGS_User* kept = MakeUser(u"kept");
    // Set before the start: with nobody to ask, the start must neither clear this flag nor replace
    // it with a default.
    kept->User_SetUserFlags(SGS_User::UF_IGNORED);
    kept->User_Start(MakeAvatarData(8), MakeUserData(8), 0, -1, 0, 0);
    EXPECT_TRUE(kept->User_GetUserFlags() & SGS_User::UF_IGNORED);
}

TEST_F(UserAvatar, IgnoringIsARelationOf3InEitherDirection)
{
    SGP_PresenceController presence(NET_TransportFactory{});
    // With no roster attached the answer is simply no.
    EXPECT_FALSE(presence.Presence_IsIgnored(1));
    auto* roster = static_cast<SGP_Roster*>(m_Factory.Node_Create(u"SGP_Roster", u"roster", 0));
    // The buddies hang under a node named "buddylist" inside the roster, not directly under the
    // roster.
    DAB_Node* buddies = m_Factory.Node_Create(u"dab_node", u"buddylist", 0);
    roster->Node_ChildAttach(buddies);
    m_DataNodes.push_back(roster);
    const struct
    {
        int32_t id, relation, reverse;
        // Either direction has to equal 3 by itself. The row with 1 and 2 guards this: the two add
        // up to 3, and also combine to 3 as bits, yet the user is not ignored.
        bool ignored;
    } rows[] = {{1, 0, 0, false}, {2, 3, 0, true}, {3, 0, 3, true}, {4, 1, 2, false}, {5, 3, 3, true}};
    for (const auto& row : rows)
    {
        const std::string digits = std::to_string(row.id);
        const std::u16string name(digits.begin(), digits.end());
        auto* buddy = static_cast<SGD_User*>(m_Factory.Node_Create(u"SGD_User", name.c_str(), 0));
        buddy->m_UserId = row.id;
        buddy->m_Relation = row.relation;
        buddy->m_ReverseRelation = row.reverse;
        buddies->Node_ChildAttach(buddy);
    }
    presence.Node_ChildAttach(roster);
    for (const auto& row : rows) EXPECT_EQ(presence.Presence_IsIgnored(row.id), row.ignored) << row.id;
    EXPECT_FALSE(presence.Presence_IsIgnored(9));
    // The roster is also noted in m_DataNodes, while the controller is a local that ends with this
    // function. Detaching parts them before the controller is destroyed.
    presence.Node_ChildDetach(roster);
}

TEST_F(UserAvatar, ConnectionsAreMadeOnlyForWhatExistsAndOnceOverRestarts)
{
    SGP_PresenceController controller(NET_TransportFactory{});
    // Despite its name this is the controller's event, not the controller. The handler counts and
    // the firing below work on it directly, while the view hands the avatars its address and
    // sender.
    auto& presence = controller.BuddyIgnoreStateChanged;
    TST_GetPresenceView().buddyIgnoreStateChanged = [&](RTTI_Node*& sender) -> EVS_EventT<int32_t, int32_t>*
    {
        sender = &controller;
        return &presence;
    };
    SGS_User* user = StartUser(u"bound", 4);
    SGS_User* bare = MakeUser(u"bare");
    bare->User_Start(nullptr, nullptr, 0, -1, 0, 0);
    auto* data = static_cast<SGD_Visual*>(user->Visual_GetDataNode());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->VisualChanged.Event_GetHandlerCount(), 1);
    // Two handlers: one from the avatar with data and one from the bare avatar. Missing user data
    // does not prevent this connection.
    EXPECT_EQ(presence.Event_GetHandlerCount(), 2);
    EXPECT_EQ(user->Visual_GetGraph()->ChildChained.Event_GetHandlerCount(), 1);
    // A second start with the same data must leave all three counts as they were. A doubled
    // connection would make the avatar handle each event twice.
    user->User_Start(data, user->User_GetDataNode(), 1, -1, 0, 0);
    EXPECT_EQ(data->VisualChanged.Event_GetHandlerCount(), 1);
    EXPECT_EQ(presence.Event_GetHandlerCount(), 2);
    EXPECT_EQ(user->Visual_GetGraph()->ChildChained.Event_GetHandlerCount(), 1);

    // The ignore state follows the presence controller for this user's id only.
    const struct
    {
        int32_t id;
        int32_t state;
        // The expected flag after each event, so the rows depend on their order. Id 4 turns it on,
        // id 9 leaves it on, id 4 turns it off, and id -1 leaves it off here but turns it on for
        // the bare avatar.
        bool ignored;
    } changes[] = {{4, 1, true}, {9, 0, true}, {4, 0, false}, {-1, 1, false}};
    for (const auto& change : changes)
    {
        presence.Event_Fire(change.id, change.state);
        EXPECT_EQ((user->User_GetUserFlags() & SGS_User::UF_IGNORED) != 0, change.ignored) << change.id;
    }
    // The avatar without user data has the id -1: it follows that id.
    EXPECT_TRUE(bare->User_GetUserFlags() & SGS_User::UF_IGNORED);

    // Without the application controller no connection is made.
    TST_GetPresenceView().buddyIgnoreStateChanged = nullptr;
    SGS_User* alone = StartUser(u"alone", 5);
    EXPECT_EQ(presence.Event_GetHandlerCount(), 2);
    // The avatars are deleted while the local controller still exists, so their handlers leave a
    // live event and the count can be seen to fall to 0.
    DeleteNode(user);
    DeleteNode(bare);
    DeleteNode(alone);
    EXPECT_EQ(presence.Event_GetHandlerCount(), 0);
}

// ---- preparation over ticks ----

TEST_F(UserAvatar, ActivationWaitsForWhatTheRoomAsks)
{
    const struct
    {
        const char* name;
        int32_t applet;
        bool own;
        bool canRender;
        int32_t pressure;
        bool ownPresent;
        bool stealth;
        // The own avatar activates without being renderable and even under pressure 3. Another
        // avatar must be renderable. With applet 4 it also needs pressure 0 and either a present
        // own avatar or stealth mode; with applet 1 being renderable is enough, even under
        // pressure 2.
        bool activated;
    } rows[] = {
        {"own avatar at once", 4, true, false, 3, false, false, true},
        {"other waits for rendering", 4, false, false, 0, true, false, false},
        {"other in room", 4, false, true, 0, true, false, true},
        {"memory pressure", 4, false, true, 1, true, false, false},
        {"no own avatar", 4, false, true, 0, false, false, false},
        {"stealth mode", 4, false, true, 0, false, true, true},
        {"outside chat rooms", 1, false, true, 2, false, false, true},
        {"outside chat rooms unrenderable", 1, false, false, 0, false, false, false},
    };
    int n = 0;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::u16string scene = u"room-" + std::u16string(1, char16_t(u'a' + n++));
        SGS_Scene* room = MakeScene(row.applet, scene.c_str());
        ASSERT_NE(room, nullptr);
        // Id 10 is the avatar under test, 11 is the extra own avatar and 12 belongs to nobody. The
        // chosen id thus makes the tested avatar own, another avatar own, or leaves the room
        // without an own avatar.
        SetOwnId(row.own ? 10 : (row.ownPresent ? 11 : 12));
        APP_MemoryS::MemoryS_SetMemoryPressureAnswer(row.pressure);
        TST_GetSceneSwitches().isSwitchOn = [&row](int32_t which) -> int32_t
        { return which == SGS_SceneSwitches::SWITCH_STEALTH_MODE && row.stealth ? 1 : 0; };
        if (row.ownPresent)
        {
            // The own avatar has to be in the room before the tick below, as its presence is one
            // of the conditions evaluated there.
            ASSERT_NE(StartUser(u"me", 11, 0, -1, room), nullptr);
        }
        SGS_User* user = StartUser(u"other", 10, 0, -1, room);
        // Set after the start, because User_Start clears this flag.
        if (row.canRender) user->Visual_SetFlags(user->Visual_GetFlags() | SGS_Visual::VF_CAN_BE_RENDERED);
        user->User_Simulate(0.0f, 1.0f / 30.0f);
        EXPECT_EQ((user->User_GetUserFlags() & SGS_User::UF_ACTIVATED) != 0, row.activated);
        // The first pass ran once, nothing is ready; the first VisualCanBeRendered at the tick's end
        // asks for that pass again.
        EXPECT_EQ((user->User_GetUserFlags() & SGS_User::UF_SLOTS_BUILT) != 0, !row.canRender);
        // The avatar counts as prepared once exactly in the rows where it activates, whereas the
        // slots flag above depends on whether it can be rendered.
        EXPECT_EQ((user->User_GetUserFlags() & SGS_User::UF_PREPARED_ONCE) != 0, row.activated);
        EXPECT_FALSE(user->User_GetUserFlags() & SGS_User::UF_READY);
    }
}

TEST_F(UserAvatar, WithoutBehavioursTheAvatarNeverGetsReady)
{
    SetOwnId(3);
    SGS_User* user = StartUser(u"me", 3);
    user->Visual_SetFlags(user->Visual_GetFlags() | SGS_Visual::VF_CAN_BE_RENDERED);
    // Four ticks at times 0 to 3/30 give preparation several passes, so a missing ready flag is
    // not just a matter of too few ticks.
    for (int i = 0; i < 4; ++i) user->User_Simulate(float(i) / 30.0f, 1.0f / 30.0f);
    const uint32_t flags = user->User_GetUserFlags();
    EXPECT_TRUE(flags & SGS_User::UF_ACTIVATED);
    EXPECT_FALSE(flags & SGS_User::UF_BEHAVIOR_SEEN);
    EXPECT_FALSE(flags & SGS_User::UF_READY);
    // The flag set by hand above is not enough: without the ready state the avatar neither counts
    // as renderable nor is drawn.
    EXPECT_EQ(user->User_CanBeRendered(), 0);
    EXPECT_EQ(user->Member_IsDrawn(), 0);
}

TEST_F(UserAvatar, TheScreenshotEventFiresOnceThenAfterAResetInTheSecondEligibleTick)
{
    SGS_User* user = StartUser(u"shot", 3);
    TST_ShotCounter shots;
    EVS_Connect(user->UserCanBeScreenShooted, user, &shots, shots.m_Handler, &TST_ShotCounter::OnShot);
    // These bits are written by hand in place of a real preparation. User_SetUserFlags replaces
    // the whole word, so writing this mask also drops the fired and slot-changed bits.
    const uint32_t eligible = SGS_User::UF_STEPS | SGS_User::UF_ACTIVATED | SGS_User::UF_PREPARED_ONCE;
    const auto tick = [&] { user->User_Simulate(0.0f, 1.0f / 30.0f); };

    // The first tick closes the eyes (the head step opens again); later ticks stay before the next blink.
    tick();
    // Not eligible without a slot change.
    user->User_SetUserFlags(eligible);
    tick();
    // The avatar does become ready here, so the missing slot change alone holds the event back.
    EXPECT_TRUE(user->User_GetUserFlags() & SGS_User::UF_READY);
    EXPECT_EQ(shots.m_Count, 0);
    // A fresh avatar fires in its first eligible tick, and only once.
    user->User_SetUserFlags(eligible | SGS_User::UF_SLOT_CHANGED);
    tick();
    EXPECT_EQ(shots.m_Count, 1);
    EXPECT_TRUE(user->User_GetUserFlags() & SGS_User::UF_SCREENSHOT_FIRED);
    // The flags are not rewritten before this tick. Writing the mask again would erase the fired
    // bit that this tick is meant to respect.
    tick();
    EXPECT_EQ(shots.m_Count, 1);

    // After a reset the countdown is reloaded first.
    user->User_ResetScreenshotState();
    EXPECT_FALSE(user->User_GetUserFlags() & (SGS_User::UF_SCREENSHOT_FIRED | SGS_User::UF_PREPARED_ONCE));
    tick(); // the reset's blink
    user->User_SetUserFlags(eligible | SGS_User::UF_SLOT_CHANGED);
    tick();
    EXPECT_EQ(shots.m_Count, 1);
    // The first eligible tick after a reset only loads the countdown, and the event follows in the
    // next one. A fresh avatar skips this step and fires at once.
    EXPECT_EQ(user->User_GetScreenshotCountdown(), SGS_User::kScreenshotCountdown);
    tick();
    EXPECT_EQ(shots.m_Count, 2);
}

TEST_F(UserAvatar, IgnoredUsersNearTheOwnAvatarAndAllAvatarsOnTheSceneFlagAreHidden)
{
    SetOwnId(1);
    TST_GetPresenceView().isIgnored = [](int32_t id) -> int32_t { return id == 2 ? 1 : 0; };
    SGS_User* me = StartUser(u"me", 1);
    SGS_User* ignored = StartUser(u"ignored", 2);
    SGS_User* friendly = StartUser(u"friendly", 3);
    ASSERT_EQ(m_Scene->Scene_GetLocalUser(), me);
    Place(me, {0.0f, 0.0f, 0.0f});
    // Well within the hiding distance but not ignored, so this avatar shows that nearness alone
    // hides nobody.
    Place(friendly, {0.5f, 0.0f, 0.0f});
    // Not a plain query: it runs one tick, in which the hidden flag is worked out, and then reads
    // the flag. Some callers below use it just for that tick.
    const auto hidden = [](SGS_User* user)
    {
        user->User_Simulate(0.0f, 1.0f / 30.0f);
        return (user->User_GetUserFlags() & SGS_User::UF_HIDDEN) != 0;
    };
    const struct
    {
        MAT_Vector3 at;
        // The distance is measured in x and y and must be below 1.5. The first row is hidden
        // despite its height of 5, and exactly 1.5 is shown. For (1, 1) the square is 2.0, under
        // 2.25, so it is hidden; for (1.1, 1.1) it is 2.42, so it is shown, which a test per axis
        // would get wrong.
        bool hidden;
    } rows[] = {{{1.49f, 0.0f, 5.0f}, true}, {{1.5f, 0.0f, 0.0f}, false}, {{1.0f, 1.0f, 0.0f}, true},
                {{1.1f, 1.1f, 0.0f}, false}};
    for (const auto& row : rows)
    {
        Place(ignored, row.at);
        EXPECT_EQ(hidden(ignored), row.hidden) << row.at.x << " " << row.at.y;
        EXPECT_EQ(ignored->User_IsEnabled(), row.hidden ? 0 : 1);
    }
    EXPECT_FALSE(hidden(friendly));
    EXPECT_FALSE(hidden(me));

    m_Scene->Scene_SetFlags(m_Scene->Scene_GetFlags() | SGS_Scene::FLAG_AVATARS_HIDDEN);
    // The scene flag hides the own avatar and the friendly one too. The ignored avatar last stood
    // out of range, so its hiding also comes from the flag.
    for (SGS_User* user : {me, ignored, friendly})
    {
        EXPECT_TRUE(hidden(user));
        EXPECT_EQ(user->Visual_IsEnabled(), 0);
    }
    m_Scene->Scene_SetFlags(m_Scene->Scene_GetFlags() & ~uint32_t(SGS_Scene::FLAG_AVATARS_HIDDEN));
    EXPECT_FALSE(hidden(friendly));

    // The hidden flag however it is written, and what the visibility's evaluation wishes with it:
    // a user that can be rendered wants to be shown only while not hidden.
    const auto wantsShown = [](SGS_User* user)
    {
        user->Visual_SetFlags(user->Visual_GetFlags() | SGS_Visual::VF_CAN_BE_RENDERED);
        user->Visual_EvaluateVisibility();
        return (user->Visual_GetFlags() & SGS_Visual::VF_WANTS_SHOWN) != 0;
    };
    const uint32_t flags = friendly->User_GetUserFlags();
    const struct
    {
        const char* route;
        // The routes run in this order on one avatar. The last one clears the scene flag that the
        // third has set, so they cannot be reordered freely.
        std::function<void()> write;
        bool hidden;
    } writes[] = {
        {"set with the flags word", [&] { friendly->User_SetUserFlags(flags | SGS_User::UF_HIDDEN); }, true},
        {"cleared with the flags word",
         [&] { friendly->User_SetUserFlags(flags & ~uint32_t(SGS_User::UF_HIDDEN)); }, false},
        {"set by the scene's flag",
         [&]
         {
             m_Scene->Scene_SetFlags(m_Scene->Scene_GetFlags() | SGS_Scene::FLAG_AVATARS_HIDDEN);
             // Changing the scene flag is followed by a tick, because the avatar takes the flag
             // over while it simulates. The returned value is not needed.
             hidden(friendly);
         },
         true},
        {"cleared by the next tick",
         [&]
         {
             m_Scene->Scene_SetFlags(m_Scene->Scene_GetFlags() & ~uint32_t(SGS_Scene::FLAG_AVATARS_HIDDEN));
             hidden(friendly);
         },
         false},
    };
    for (const auto& write : writes)
    {
        SCOPED_TRACE(write.route);
        write.write();
        EXPECT_EQ((friendly->User_GetUserFlags() & SGS_User::UF_HIDDEN) != 0, write.hidden);
        EXPECT_EQ(friendly->Visual_IsEnabled(), write.hidden ? 0 : 1);
        EXPECT_EQ(wantsShown(friendly), !write.hidden);
    }
}

// ---- gender, anchors and the arc visual ----

TEST_F(UserAvatar, GenderComesFromTheUserDataThenTheAvatarName)
{
    const struct
    {
        int32_t dataGender; // -2: no user data
        const char16_t* asset; // null: no asset
        // A gender in the data wins over the name. Otherwise "female" gives 1 and "male" gives 0.
        // As "female" contains "male", it has to be looked for first: "x_female_male" gives 1. A
        // name with neither, or no asset, gives -1.
        int32_t gender;
    } rows[] = {
        {1, u"male_body", 1},         {0, u"female_body", 0},    {-1, u"female_body", 1},
        {-1, u"male_body", 0},        {-2, u"x_female_male", 1}, {-2, u"robot", -1},
        {-1, nullptr, -1},
    };
    int n = 0;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(n++);
        TST_AssetUser user;
        SGA_Avatar* asset = nullptr;
        if (row.asset)
        {
            asset = static_cast<SGA_Avatar*>(m_Factory.Node_Create(u"SGA_Avatar", row.asset, 0));
            ASSERT_NE(asset, nullptr);
            user.SetAsset(asset);
        }
        user.User_Start(nullptr, row.dataGender == -2 ? nullptr : MakeUserData(1, row.dataGender), 0, -1, 0, 0);
        EXPECT_EQ(user.User_GetGender(), row.gender);
        // The avatar lives until the end of the loop body, past the deletion below, so it must let
        // go of the asset first.
        user.SetAsset(nullptr);
        if (asset) DeleteNode(asset);
    }
}

TEST_F(UserAvatar, WithoutANoseSlotTheAnchorsAreTheBoxAnchors)
{
    SGS_User* user = StartUser(u"noseless", 4);
    EXPECT_EQ(user->User_GetHeadOffset(), (MAT_Vector3{0.0f, 0.0f, 0.0f}));
    for (int32_t anchor : {3, 5, 9})
    {
        MAT_Vector3 point{7.0f, 7.0f, 7.0f};
        // The box anchors answer 0 while the avatar has no place or asset.
        EXPECT_EQ(user->Visual_GetAnchorPoint(point, anchor, 0), 0) << anchor;
    }
}

using UserAnchors = AvatarWorld;

TEST_F(UserAnchors, HeadAnchorsStandOverTheNoseSlotOnceTheAnimationHasBlended)
{
    SGS_User* avatar = StartAvatar(u"anna", MakeUserData(7));
    ASSERT_NE(avatar, nullptr);
    avatar->Body_SetPosition({2.0f, 3.0f, 0.0f}, 0);
    // The head anchors need a real nose slot, so the asset has to be loaded before the frames run
    // and the slot is read.
    ASSERT_TRUE(LoadFor(avatar));
    for (int i = 0; i < 3; ++i) Frame(false);
    EMB_Animation* animation = avatar->Visual_GetAnimationEmbed();
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->AnimationBlended.Event_GetHandlerCount(), 1);
    EXPECT_EQ(animation->AnimationStarted.Event_GetHandlerCount(), 1);
    MAT_CoordinateSystem nose;
    ASSERT_EQ(avatar->Visual_GetSlotTransformByType(MOS_StringTemp(u"nose"), 0, 0, nose, avatar), 1);
    // A nose well above the origin makes the later comparisons meaningful: an offset that had
    // stayed zero could not pass them.
    EXPECT_GT(nose.origin.z, 1.0f);

    // Before the blend the head offset is zero: the box anchors answer.
    MAT_Vector3 box{0.0f, 0.0f, 0.0f};
    // The qualified call goes past the avatar's override and gives the plain box answer to compare
    // with.
    const int32_t boxAnswer = avatar->SGS_Visual::Visual_GetAnchorPoint(box, 3, 0);
    MAT_Vector3 point{0.0f, 0.0f, 0.0f};
    EXPECT_EQ(avatar->Visual_GetAnchorPoint(point, 3, 0), boxAnswer);
    if (boxAnswer)
    {
        EXPECT_EQ(point, box);
    }

    // Firing the event by hand stands in for a finished blend. At this moment the avatar takes the
    // nose position as its head offset.
    animation->AnimationBlended.Event_Fire(nullptr);
    EXPECT_EQ(avatar->User_GetHeadOffset(), nose.origin);
    // The placement, not the growing world: the anchors stand where the head will be.
    const MAT_Vector3 head = avatar->Body_GetCoordinateSystem(0).CoordinateSystem_Transform(nose.origin);
    EXPECT_NEAR(head.x, 2.0f + nose.origin.x, 1e-4f);
    EXPECT_NEAR(head.y, 3.0f + nose.origin.y, 1e-4f);
    const struct
    {
        int32_t anchor;
        // Height added over the nose: anchor 3 stands at 0.22, anchors 5 and 9 at 0.27.
        float above;
    } rows[] = {{3, 0.22f}, {5, 0.27f}, {9, 0.27f}};
    for (const auto& row : rows)
    {
        ASSERT_EQ(avatar->Visual_GetAnchorPoint(point, row.anchor, 0), 1) << row.anchor;
        EXPECT_NEAR(point.x, head.x, 1e-4f) << row.anchor;
        EXPECT_NEAR(point.y, head.y, 1e-4f) << row.anchor;
        EXPECT_NEAR(point.z, head.z + row.above, 1e-4f) << row.anchor;
    }
    // On the screen: the scene's projection of that point.
    ASSERT_EQ(avatar->Visual_GetAnchorPoint(point, 5, 1), 1);
    const MAT_Vector3 screen = m_Scene->Scene_WorldToScreen({head.x, head.y, head.z + 0.27f});
    EXPECT_NEAR(point.x, screen.x, 1e-3f);
    EXPECT_NEAR(point.y, screen.y, 1e-3f);
    // Other anchors stay the box anchors.
    MAT_Vector3 other{0.0f, 0.0f, 0.0f};
    EXPECT_EQ(avatar->Visual_GetAnchorPoint(other, 1, 0), avatar->SGS_Visual::Visual_GetAnchorPoint(box, 1, 0));

    // Two anchors at once, a head anchor among them or not: each point and each answer bit as the
    // anchor gives it alone; the head anchors stand over the nose whether the box anchors answer or
    // not.
    const struct
    {
        int32_t a, b;
    } pairs[] = {{1, 5}, {5, 1}, {3, 9}, {1, 2}, {7, 0}, {9, 9}};
    for (const auto& pair : pairs)
        for (int32_t screen : {0, 1})
        {
            SCOPED_TRACE(::testing::Message() << pair.a << " and " << pair.b << " screen " << screen);
            // All points start with the same sevens, so the comparison of the points also holds
            // when an anchor does not answer and leaves its point untouched.
            MAT_Vector3 aloneA{7.0f, 7.0f, 7.0f}, aloneB{7.0f, 7.0f, 7.0f};
            const int32_t answerA = avatar->Visual_GetAnchorPoint(aloneA, pair.a, screen);
            const int32_t answerB = avatar->Visual_GetAnchorPoint(aloneB, pair.b, screen);
            MAT_Vector3 first{7.0f, 7.0f, 7.0f}, second{7.0f, 7.0f, 7.0f};
            const int32_t answer = avatar->Visual_GetAnchorPoints(first, pair.a, second, pair.b, screen);
            // Bit 0 is the first anchor's answer and bit 1 the second's: both answering gives 3,
            // the second alone gives 2.
            EXPECT_EQ(answer, answerA | (answerB << 1));
            EXPECT_EQ(first, aloneA);
            EXPECT_EQ(second, aloneB);
            const auto atHead = [](int32_t anchor) { return anchor == 3 || anchor == 5 || anchor == 9; };
            if (atHead(pair.a))
            {
                EXPECT_EQ(answer & 1, 1);
            }
            if (atHead(pair.b))
            {
                EXPECT_EQ(answer & 2, 2);
            }
        }
}

TEST_F(UserAvatar, TheArcVisualIsMadeOnceMovedAndDeletedWhenArcModeEnds)
{
    ServePlain("arc");
    MOS_StringT<24, 1> arcName;
    arcName = MOS_StringTemp(u"arc");
    m_Scene->Scene_SetArcVisualName(arcName);
    SetOwnId(1);
    SGS_User* me = StartUser(u"me", 1);
    SGS_User* other = StartUser(u"other", 42);
    Place(me, {1.0f, 2.0f, 0.0f});
    Place(other, {3.0f, 4.0f, 0.0f});

    // Outside arc mode nothing is made and the position is the avatar's own.
    other->User_UpdateArcVisual({5.0f, 5.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.5f);
    EXPECT_EQ(other->User_GetArcVisual(), nullptr);
    EXPECT_EQ(*other->User_GetArcPosition(), (MAT_Vector3{3.0f, 4.0f, 0.0f}));

    m_Scene->Scene_SetArcMode(1);
    me->User_UpdateArcVisual({5.0f, 5.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.5f);
    // The own avatar gets no arc visual, even in arc mode.
    EXPECT_EQ(me->User_GetArcVisual(), nullptr);
    EXPECT_EQ(m_Scene->FindMember<SGS_Visual>(u"arc-visual(1)", me), nullptr);

    other->User_UpdateArcVisual({6.0f, 2.0f, 0.0f}, {0.0f, 0.0f, 7.0f}, 0.5f);
    SGS_Visual* arc = other->User_GetArcVisual();
    ASSERT_NE(arc, nullptr);
    // The name carries the user id in brackets, and the avatar is the parent it is looked up by.
    EXPECT_EQ(m_Scene->FindMember<SGS_Visual>(u"arc-visual(42)", other), arc);
    EXPECT_EQ(arc->Visual_GetKind(), SGS_Visual::VK_ATTACHMENT);
    EXPECT_TRUE(arc->Member_GetFlags() & SGS_Member::MF_MARKED);
    EXPECT_TRUE(arc->Visual_GetFlags() & SGS_Visual::VF_NOT_PICKABLE_PARENT);
    ASSERT_NE(arc->Visual_GetRequestedAsset(), nullptr);
    // Both bits of 0x300 must be set; comparing with the mask instead of testing for non-zero
    // excludes a request with just one of them.
    EXPECT_EQ(arc->Visual_GetRequestedAsset()->m_RequestFlags & 0x300u, 0x300u);

    // Moved over half a second, not jumped.
    Frame(false);
    // Read after a single frame, when a visual that jumped would already be at x 6.
    const MAT_Vector3 early = arc->Body_GetWorld().origin;
    EXPECT_LT(early.x, 5.9f);
    for (int i = 0; i < 20; ++i) Frame(false);
    EXPECT_NEAR(arc->Body_GetWorld().origin.x, 6.0f, 1e-3f);
    EXPECT_NEAR(arc->Body_GetWorld().origin.y, 2.0f, 1e-3f);
    // The addresses are compared, not the values: the result points into the visual's world
    // transform and so follows it without another call.
    EXPECT_EQ(other->User_GetArcPosition(), &arc->Body_GetWorld().origin);
    // 7 radians wraps to 7 - 2 pi about the first axis given.
    const MAT_Matrix3 expected = MAT_Matrix3::Matrix3_SetEulerAngles(MAT_Angle(), MAT_Angle(), [] {
        // 7 less a full turn is about 0.7168. The 7 was passed as the third component of the
        // rotation, and this angle is likewise the third argument of the matrix.
        MAT_Angle a;
        a.Angle_Set(7.0f - 6.2831853f);
        return a;
    }());
    for (int r = 0; r < 3; ++r)
    {
        EXPECT_NEAR(arc->Body_GetCoordinateSystem(0).axes.row[r].x, expected.row[r].x, 1e-3f) << r;
        EXPECT_NEAR(arc->Body_GetCoordinateSystem(0).axes.row[r].y, expected.row[r].y, 1e-3f) << r;
    }

    // Later updates move the same visual.
    other->User_UpdateArcVisual({7.0f, 2.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.5f);
    EXPECT_EQ(other->User_GetArcVisual(), arc);

    // The own avatar's position is the camera's in frame mode, else its own.
    SGS_Camera* camera = m_Scene->Scene_GetCurrentCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(me->User_GetArcPosition(), &me->Body_GetWorld().origin);
    camera->Camera_SetFlags(camera->Camera_GetFlags() | SGS_Camera::CF_FRAME_MODE);
    EXPECT_EQ(me->User_GetArcPosition(), &camera->Body_GetWorld().origin);

    // Leaving arc mode makes the avatar drop its visual at once. The visual is garbage but not yet
    // collected, so the old pointer can still be read until the collection at the end.
    m_Scene->Scene_SetArcMode(0);
    EXPECT_EQ(other->User_GetArcVisual(), nullptr);
    EXPECT_TRUE(arc->Node_IsGarbage());
    EXPECT_EQ(other->User_GetArcPosition(), &other->Body_GetWorld().origin);
    m_Factory.Factory_GarbageCollect();
}

// ---- scene queries on started avatars ----

TEST_F(UserAvatar, TheLocalUserIsCachedAndSearchedAgainAfterItsDeletion)
{
    SetOwnId(1);
    // The guest is started first, so taking simply the first avatar in the scene would give the
    // wrong one.
    SGS_User* guest = StartUser(u"guest", 2);
    SGS_User* first = StartUser(u"me-a", 1);
    SGS_User* second = StartUser(u"me-b", 1);
    // Two avatars carry the own id and the one started first is found. This call also fills the
    // cache that the deletion below has to invalidate.
    ASSERT_EQ(m_Scene->Scene_GetLocalUser(), first);
    EXPECT_EQ(m_Scene->Scene_FindUserById(2), guest);
    EXPECT_EQ(m_Scene->Scene_FindUserById(3), nullptr);
    DeleteNode(first);
    // The collection really removes the first avatar, so a cached pointer kept past this point
    // would refer to a destroyed node.
    m_Factory.Factory_GarbageCollect();
    EXPECT_EQ(m_Scene->Scene_GetLocalUser(), second);
}

TEST_F(UserAvatar, AvatarPartsCountHalfUntilTheirAvatarCouldBePhotographed)
{
    ServePlain("lamp");
    SGS_User* user = StartUser(u"wearer", 2);
    SGS_Visual* part = MakeVisual(u"part");
    part->Visual_Reset(SGS_Visual::VK_ATTACHMENT, 0);
    part->Visual_RequestAsset(MOS_StringTemp(u"lamp"), 0, 1, 0);
    part->Body_SetPosition({0.0f, 0.0f, 0.0f}, 0);
    ASSERT_TRUE(LoadFor(part));
    // Chaining the graphs is what makes the visual a part of the avatar: the root of its graph is
    // then owned by the user.
    ASSERT_EQ(part->Visual_GetGraph()->VisualGraph_ChainTo(user->Visual_GetGraph(), 0), 1);
    ASSERT_EQ(part->Visual_GetGraph()->VisualGraph_GetRoot(0)->VisualGraph_GetOwner(), user);
    // Whether the part is ready is read once and not assumed, and the expected fractions below are
    // chosen by it.
    const bool partReady = part->Visual_CanBeRendered() != 0;

    APP_MemoryS::MemoryS_SetMemoryPressureAnswer(0);
    // The figures fit a mean over avatar and part. A ready part counts 0.5 and the avatar 0, so (0
    // + 0.5) / 2 is 0.25. Once the screenshot has fired the avatar counts 1, giving 0.75. Under
    // pressure the ready part counts fully and the avatar 0, giving 0.5.
    const float half = partReady ? 0.25f : 0.0f;
    EXPECT_FLOAT_EQ(m_Scene->Scene_GetVisualsLoadedFraction(0), half);
    user->User_SetUserFlags(user->User_GetUserFlags() | SGS_User::UF_SCREENSHOT_FIRED);
    EXPECT_FLOAT_EQ(m_Scene->Scene_GetVisualsLoadedFraction(0), partReady ? 0.75f : 0.5f);
    // Under memory pressure and when skipping parts the avatar's photograph does not count.
    APP_MemoryS::MemoryS_SetMemoryPressureAnswer(1);
    EXPECT_FLOAT_EQ(m_Scene->Scene_GetVisualsLoadedFraction(0), partReady ? 0.5f : 0.0f);
    // The argument 1 skips parts, so the result is 1 whether the part is ready or not.
    EXPECT_FLOAT_EQ(m_Scene->Scene_GetVisualsLoadedFraction(1), 1.0f);
}
} // namespace
