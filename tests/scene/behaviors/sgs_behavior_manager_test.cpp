// The behaviour manager of a visual: which received texts it queues, how one tick applies the queue
// (switching, creating and stopping behaviours, the own avatar's events), the roads of a request by
// type and applet type, the default animation, the routing of animation requests, and the visual's
// side: the manager made from its template, the behaviour handler with its age, the avatar's idle
// state at start and its "behaviour seen" step.
#include "scene/behaviors/sgs_behavior_manager.h"

#include "chat/sgd_chat_scene_controller.h"
#include "presence/sgd_object.h"
#include "presence/sgd_user.h"
#include "presence/sgd_visual.h"
#include "protocol/connection_test_support.h"
#include "scene/avatar/sgs_user.h"
#include "scene/behaviors/sgs_behavior_message.h"
#include "scene/behaviors/sgs_user_idle.h"
#include "scene/behaviors/sgs_user_walk.h"
#include "scene/scene_world.h"
#include "scene/sgs_scene_controller.h"
#include "support/narrow.h"
#include "support/presence_view_stand_in.h"
#include "support/room_session.h"
#include "support/scene_host_stand_ins.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Manager = SGS_BehaviorManager;
using Message = SGS_Behavior::Message;
using Animation = EMB_AnimationRequest;
using MgrText = MOS_StringT<24, 1>;

// What the test behaviours answer and where they write what happens to them.
struct MgrSetup
{
    // Answer of Behavior_CheckAnimation. The request cases below show its three values: 0 refuses,
    // 1 lets the active behaviour play the animation itself, 2 allows it but hands it to the idle
    // behaviour without asking Behavior_PlayAnimation.
    int32_t check = 2;
    // Answer of Behavior_PlayAnimation, reached when the check gave 1. In the cases below 0 counts
    // as played, 2 passes the animation on to the idle behaviour, and 1 or 7 ends the request as
    // not played.
    int32_t play = 2;
    bool lasting = true;
    // Runs inside Behavior_OnMessage, so while the manager is still applying its queue; this is
    // how a test requests something from within a tick.
    std::function<void(SGS_Behavior*)> onMessage;
    // Points at the fixture's m_Trace between SetUp and TearDown. Null drops the notes, so a
    // behaviour that lives on past its test writes nowhere.
    std::vector<std::string>* trace = nullptr;
};

// One setup shared by the test behaviours. The factory makes them from a class name, so a test has
// no constructor to pass answers through. The static outlives a test, which is why the fixture
// resets it at both ends.
MgrSetup& MgrConf()
{
    static MgrSetup setup;
    return setup;
}

void MgrNote(const std::string& line)
{
    if (MgrConf().trace) MgrConf().trace->push_back(line);
}

// Tells messages of one behaviour apart in the trace: a text with "|2,1,3" gives "3", a message
// without the state chunk gives "-".
std::string MgrState(const SGS_Behavior* behavior)
{
    const Message::Chunk* chunk = behavior->Behavior_GetMessage().Message_GetChunk(SGS_Behavior::CHUNK_STATE);
    return chunk ? std::to_string(chunk->m_Int) : "-";
}

// A behaviour that records its calls ("TestWalk").
class TST_MgrWalk : public SGS_Behavior
{
    // The class is registered with the "SGS_" prefix, while message texts and node names go
    // without it: "|1,0,TestWalk" asks for SGS_TestWalk and the node made is called TestWalk.
    RTTI_DECLARE_CLASS_INLINE(TST_MgrWalk, "SGS_TestWalk", SGS_Behavior)

public:
    std::string Name() const { return Narrow(Node_GetName()); }
    int32_t Behavior_CheckAnimation(const Animation& a) override
    {
        MgrNote("check " + Name() + " " + Narrow(a.m_Name));
        return MgrConf().check;
    }
    int32_t Behavior_PlayAnimation(const Animation& a, int32_t local, int32_t flag) override
    {
        // Ends in the local argument and the flag, so PlayAnimation(wave, 1) reads "play TestWalk
        // wave 1,1" and a call with local 0 ends in "0,1".
        MgrNote("play " + Name() + " " + Narrow(a.m_Name) + " " + std::to_string(local) + "," +
                std::to_string(flag));
        return MgrConf().play;
    }
    void Behavior_OnCreated() override { MgrNote("created " + Name()); }
    void Behavior_Start() override
    {
        // The base runs first here, while Behavior_Stop below writes its note before the base. The
        // notes therefore enclose the time in which the behaviour is started.
        SGS_Behavior::Behavior_Start();
        MgrNote("start " + Name());
    }
    int32_t Behavior_OnMessage() override
    {
        // Noted before the callback, so whatever the callback sets off stands after this message
        // in the trace.
        MgrNote("message " + Name() + " " + MgrState(this));
        if (MgrConf().onMessage) MgrConf().onMessage(this);
        return 0;
    }
    void Behavior_Stop() override
    {
        MgrNote("stop " + Name());
        SGS_Behavior::Behavior_Stop();
    }
    void Behavior_Update() override { MgrNote("update " + Name()); }
};

// Another class of the same kind ("TestOther").
class TST_MgrOther : public TST_MgrWalk
{
    // Inherits the recording unchanged; just the node name in each note tells the two classes
    // apart. A second class is needed to see a switch with its stop and start.
    RTTI_DECLARE_CLASS_INLINE(TST_MgrOther, "SGS_TestOther", TST_MgrWalk)
};

// An idle behaviour whose lasting answer the test sets ("TestIdle").
class TST_MgrIdle : public SGS_UserIdle
{
    RTTI_DECLARE_CLASS_INLINE(TST_MgrIdle, "SGS_TestIdle", SGS_UserIdle)

public:
    // Replaces the real idle behaviour's judgement of an animation, so that the default animation
    // test can vary this one condition while the class still counts as an SGS_UserIdle.
    bool Behavior_IsLastingAnimation(const Animation&) override { return MgrConf().lasting; }
};

// A registered node class that is no behaviour; counts its constructions ("TestSpy").
class TST_MgrSpy : public DAB_Node
{
    RTTI_DECLARE_CLASS_INLINE(TST_MgrSpy, "SGS_TestSpy", DAB_Node)

public:
    // The count goes up on construction and is not lowered on destruction, so a node that is made
    // and thrown away again still shows.
    TST_MgrSpy() { ++Made(); }
    static int& Made()
    {
        static int made = 0;
        return made;
    }
};

// Records UserBehaviorModified: "ended UserWalk".
class TST_MgrEvents : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(TST_MgrEvents, "TST_MgrEvents", RTTI_Node)

public:
    void On(const EVS_RecordT<SGS_Behavior*, Manager::BEHAVIOR_EVENT>& r)
    {
        // The event value is used as the index: 0 started, 1 message, 2 ended. An order change in
        // BEHAVIOR_EVENT would silently mix up the words.
        static const char* const kinds[] = {"started", "message", "ended"};
        m_Lines.push_back(std::string(kinds[r.Arg<1>()]) + " " + Narrow(r.Arg<0>()->Node_GetName()));
    }
    std::vector<std::string> m_Lines;
    EVS_HandlerTemplate<TST_MgrEvents> m_Handler;
};

std::string MgrU8(const MgrText& text)
{
    return Narrow(text);
}

class BehaviorManager : public SceneWorld
{
protected:
    void SetUp() override
    {
        SceneWorld::SetUp();
        // Registration lets the factory build these classes from the names in message texts.
        // TST_MgrSpy is registered as well, so that a refusal of it is due to its class and not to
        // an unknown name.
        m_Factory.Factory_RegisterClass<TST_MgrWalk>();
        m_Factory.Factory_RegisterClass<TST_MgrOther>();
        m_Factory.Factory_RegisterClass<TST_MgrIdle>();
        m_Factory.Factory_RegisterClass<TST_MgrSpy>();
        // The switch has to stand in m_Values before Class_ReadLogSwitch reads it on the next
        // line.
        m_Switches.m_Values["-SGS_BehaviorManager"] = "e,w,i";
        SGS_BehaviorManager::GetStaticClass()->Class_ReadLogSwitch();
        m_Templates = m_DataBase.DataBase_GetRoot()->Node_GetChildByPath(u"scene.template", 0);
        ASSERT_NE(m_Templates, nullptr);
        // Visuals make their manager from this child of scene.template. Without it
        // Visual_GetBehaviorManager returns null, which the first test uses by deleting the node
        // again.
        m_Templates->Node_ChildAttach(m_Factory.Node_Create(u"sgs_behaviormanager", u"behaviormanager", 0));
        // Reset first, then set the trace: the assignment replaces the whole setup, including the
        // trace pointer.
        MgrConf() = MgrSetup{};
        MgrConf().trace = &m_Trace;
        // The counter is static, so constructions from an earlier test would otherwise still be in
        // it.
        TST_MgrSpy::Made() = 0;

        // Avatars with user id 17 get the VF_OWN flag from this answer; other ids count as remote.
        TST_GetPresenceView().ownUserId = [](int32_t& id) -> int32_t
        {
            id = 17;
            return 1;
        };
        TST_GetSceneApplets().presenceChatPartner = [](SGS_Scene*, int32_t& id) -> int32_t
        {
            id = 5;
            return 1;
        };
        // Records "<id>:<text>" for each receiver, so one request to two receivers gives two
        // lines.
        TST_GetPresenceView().sendPresenceBehavior = [this](int32_t id, const MgrText& text)
        { m_Presence.push_back(std::to_string(id) + ":" + MgrU8(text)); };
    }
    void TearDown() override
    {
        // The owners' nodes are noted before SceneWorld::TearDown and deleted after it, so the
        // data nodes still exist while the world is taken down.
        for (const auto& owner : m_Owners) m_Data.push_back(owner->m_Node);
        SceneWorld::TearDown();
        for (DAB_Node* node : m_Data) DeleteNode(node);
        m_Factory.Factory_GarbageCollect();
        MgrConf() = MgrSetup{};
    }

    // Gives a node to the fixture for deletion in TearDown. Pass parentless nodes: Room keeps just
    // the room itself and attaches the rest below it, so no node is deleted twice.
    DAB_Node* Keep(DAB_Node* node)
    {
        m_Data.push_back(node);
        return node;
    }
    // The node returned has no owner yet. The caller either passes it to Keep or attaches it to a
    // tree that is kept.
    SGD_Visual* VisualData(int32_t id, const char16_t* name = u"visual")
    {
        auto* data = static_cast<SGD_Visual*>(m_Factory.Node_Create(u"SGD_Visual", name, 0));
        data->m_OwnerId = id;
        return data;
    }
    // A started avatar of the user id (17 is the own user) with its user and visual data.
    SGS_User* Avatar(SGS_Scene* scene, const char16_t* name, int32_t id, int32_t presence = 1,
                     SGD_Visual* visual = nullptr, int32_t sendIdle = 0)
    {
        auto* user = static_cast<SGS_User*>(
            scene->Scene_CreateMember(u"SGS_User", name, scene->Scene_GetMemberNode()));
        // EXPECT with an early return stands in for ASSERT here, because a fatal assertion can't
        // be used in a function that returns a value.
        EXPECT_NE(user, nullptr);
        if (!user) return nullptr;
        auto* data = static_cast<SGD_User*>(Keep(m_Factory.Node_Create(u"SGD_User", name, 0)));
        // Id and presence state go in before User_Start, which receives this data node.
        data->m_UserId = id;
        data->m_PresenceState = presence;
        // A visual passed in stays with its caller, as with the room's own visual; one made here
        // goes to the fixture.
        if (!visual) visual = static_cast<SGD_Visual*>(Keep(VisualData(id)));
        user->User_Start(visual, data, 1, -1, 0, sendIdle);
        return user;
    }
    SGS_Visual* Item(SGS_Scene* scene, const char16_t* name, DAB_Node* data = nullptr)
    {
        auto* visual = static_cast<SGS_Visual*>(
            scene->Scene_CreateMember(u"SGS_Visual", name, scene->Scene_GetMemberNode()));
        EXPECT_NE(visual, nullptr);
        // Without data the visual has no data node. The object test relies on that: its network
        // request then sends no room line.
        if (visual && data) visual->Visual_SetDataAndRequest(data, 1, 0);
        return visual;
    }
    // The room of the scene: the own user's visual data "avatarvisuals.17", the item 7 with its
    // visual, and a room connection over the in-memory transport.
    SGD_ChatSceneController* Room(SGS_Scene* scene)
    {
        TestRoomSession* room = MakeTestRoomSession(m_Factory, u"room", 1);
        // Keeping the room covers the whole tree built below, as the nodes attached here go with
        // their parent.
        Keep(room);
        DAB_Node* visuals = m_Factory.Node_Create(u"dab_node", u"avatarvisuals", 0);
        room->Node_ChildAttach(visuals);
        // The node name is the user id, which gives the path "avatarvisuals.17".
        m_OwnRoomVisual = VisualData(17, u"17");
        visuals->Node_ChildAttach(m_OwnRoomVisual);
        DAB_Node* items = m_Factory.Node_Create(u"dab_node", u"items", 0);
        room->Node_ChildAttach(items);
        auto* item = static_cast<SGD_Object*>(m_Factory.Node_Create(u"SGD_Object", u"7", 0));
        item->m_ObjectId = 7;
        items->Node_ChildAttach(item);
        m_ItemVisual = VisualData(7);
        item->Node_ChildAttach(m_ItemVisual);
        // The same object as the returned controller, held by its test type so that Queue_Take can
        // read the outgoing lines.
        m_Connection = room;
        scene->Scene_SetRoomController(room);
        return room;
    }

    // The first call on a visual makes its manager. Tests that check whether one exists yet use
    // Node_GetChild instead, since asking here would create it.
    static Manager* Mgr(SGS_Visual* visual) { return visual->Visual_GetBehaviorManager(); }
    // "|0,0,<scene key>" and the rest.
    static MgrText Text(SGS_Scene* scene, const std::string& rest)
    {
        // Takes the key from the scene, because a text with another scene's key is refused. For
        // the scene "room-1" and the rest "|1,0,TestWalk" this gives "|0,0,room-1|1,0,TestWalk".
        return W("|0,0," + MgrU8(Message::Message_GetSceneKey(scene)) + rest);
    }
    static bool Receive(SGS_Visual* visual, const MgrText& text, float age = 0.0f)
    {
        return Mgr(visual)->BehaviorManager_ReceiveText(MOS_StringTemp(text), age);
    }
    // Returns what was recorded since the last call and empties the record. A bare Trace() in a
    // test throws away the notes of its preparation, so the next comparison starts from nothing.
    std::vector<std::string> Trace()
    {
        std::vector<std::string> out;
        out.swap(m_Trace);
        return out;
    }
    std::vector<std::string> Presence()
    {
        std::vector<std::string> out;
        out.swap(m_Presence);
        return out;
    }
    static std::string ActiveName(SGS_Visual* visual)
    {
        SGS_Behavior* active = visual->Visual_GetActiveBehavior();
        return active ? Narrow(active->Node_GetName()) : "none";
    }
    static Animation Named(const char16_t* name, int32_t mode = Animation::MODE_LOOP)
    {
        return Animation::Animation_ByName(name, mode, 0, 0, 1.0f, -1.0f, 0.35f, {});
    }

    DAB_Node* m_Templates = nullptr;
    // Nodes to delete in TearDown, filled by Keep and by the owners' nodes.
    std::vector<DAB_Node*> m_Data;
    std::vector<std::string> m_Trace;
    std::vector<std::string> m_Presence;
    // The room session: its outgoing queue.
    TestRoomSession* m_Connection = nullptr;
    // Both visuals belong to the room's tree, so they are valid after Room was called and must not
    // be passed to Keep.
    SGD_Visual* m_OwnRoomVisual = nullptr;
    SGD_Visual* m_ItemVisual = nullptr;
};

} // namespace

// ---- the visual's manager ----

TEST_F(BehaviorManager, MadeFromItsTemplateOnceAndOnlyOfItsClass)
{
    SGS_Scene* scene = MakeScene(4, u"room-1");
    SGS_Visual* item = Item(scene, u"lamp");
    SGS_User* user = Avatar(scene, u"anna", 5);

    Manager* manager = item->Visual_GetBehaviorManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->Node_GetParent(), item);
    EXPECT_EQ(Narrow(manager->Node_GetName()), "behaviormanager");
    EXPECT_EQ(manager->BehaviorManager_GetVisual(), item);
    EXPECT_EQ(manager->BehaviorManager_GetUser(), nullptr);
    // A second call finds the manager made by the first and does not build another.
    EXPECT_EQ(item->Visual_GetBehaviorManager(), manager);
    Manager* userManager = user->Visual_GetBehaviorManager();
    ASSERT_NE(userManager, nullptr);
    EXPECT_EQ(userManager->BehaviorManager_GetUser(), user);
    EXPECT_EQ(item->Visual_GetActiveBehavior(), nullptr);

    // Without the template, or with one of another class, there is none; the visual is simulated
    // all the same.
    DAB_Node* node = m_Templates->Node_GetChild(u"behaviormanager", 0);
    // Affects visuals that have not asked for a manager yet, which is why a new one is created
    // next.
    DeleteNode(node);
    SGS_Visual* bare = Item(scene, u"bare");
    scene->Scene_SetSimulated(bare, 0);
    EXPECT_EQ(bare->Visual_GetBehaviorManager(), nullptr);
    EXPECT_EQ(bare->Visual_CreateBehavior(u"SGS_TestWalk", 0), nullptr);
    EXPECT_EQ(bare->Node_GetChild(u"behaviormanager", 0), nullptr);
    // The name fits but the class does not: the template's class counts, and no child is left
    // under the visual after the refusal.
    m_Templates->Node_ChildAttach(m_Factory.Node_Create(u"dab_node", u"behaviormanager", 0));
    EXPECT_EQ(bare->Visual_GetBehaviorManager(), nullptr);
    EXPECT_EQ(bare->Node_GetChild(u"behaviormanager", 0), nullptr);
    bool simulated = false;
    RTTI_List* list = scene->Scene_GetGraphList(SGS_Scene::SCENE_LIST::SL_SIMULATE, 0);
    ASSERT_NE(list, nullptr);
    RTTI_List::Iterator walk;
    // Looks through the scene's simulation list itself, since a missing manager must not keep the
    // visual out of it.
    for (RTTI_Node* n = walk.Iterator_First(*list); n; n = walk.Iterator_Next()) simulated |= n == bare;
    EXPECT_TRUE(simulated);
}

TEST_F(BehaviorManager, CreateFindsOrMakesBehavioursOnly)
{
    SGS_Scene* scene = MakeScene(4, u"room-1");
    SGS_Visual* item = Item(scene, u"lamp");
    Manager* manager = Mgr(item);
    ASSERT_NE(manager, nullptr);

    SGS_Behavior* walk = item->Visual_CreateBehavior(u"SGS_TestWalk", 0);
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->Node_GetParent(), manager);
    EXPECT_EQ(Narrow(walk->Node_GetName()), "TestWalk");
    EXPECT_EQ(Join(Trace()), "created TestWalk");
    EXPECT_FALSE(walk->Behavior_IsLocalOnly());
    // Created, not active.
    EXPECT_EQ(item->Visual_GetActiveBehavior(), nullptr);
    // Found again by its name: the message is taken, the old one deleted, the local-only bit set.
    auto* message = new Message(W("|1,0,TestWalk|2,1,4"), 0.0f, 0.0f);
    // The class name SGS_TestWalk leads to the child called TestWalk, so the existing node comes
    // back. The empty trace below proves that no second behaviour was created.
    EXPECT_EQ(manager->BehaviorManager_BehaviorCreate(u"SGS_TestWalk", 1, message), walk);
    EXPECT_EQ(walk->Behavior_GetCurrentMessage(), message);
    EXPECT_TRUE(walk->Behavior_IsLocalOnly());
    EXPECT_TRUE(Trace().empty());
    // Same rule through the typed call: the second request returns the first walker, whichever
    // local-only value it passes.
    SGS_UserWalk* walker = item->Visual_CreateWalkBehavior(1);
    ASSERT_NE(walker, nullptr);
    EXPECT_EQ(walker->Node_GetParent(), manager);
    EXPECT_TRUE(walker->Behavior_IsLocalOnly());
    EXPECT_EQ(item->Visual_CreateWalkBehavior(0), walker);
    // A walk of another class under the walk's name is no walk.
    SGS_Visual* other = Item(scene, u"other");
    // Occupies the name UserWalk with a node that is a behaviour but no SGS_UserWalk. The typed
    // call has to check the class, as the caller uses the result as a walk.
    Mgr(other)->Node_ChildAttach(m_Factory.Node_Create(u"SGS_TestWalk", u"UserWalk", 0));
    EXPECT_EQ(other->Visual_CreateWalkBehavior(0), nullptr);

    LogCapture log;
    EXPECT_EQ(
        manager->BehaviorManager_BehaviorCreate(u"SGS_Unknown", 0, new Message(W("|1,0,x"), 0.0f, 0.0f)),
        nullptr);
    // The refusal is logged and leaves no half-made child under the manager.
    EXPECT_TRUE(log.Has("no behavior created"));
    EXPECT_EQ(manager->Node_GetChild(u"Unknown", 0), nullptr);
    // A child of another class under the name: the new behaviour does not take its place.
    manager->Node_ChildAttach(m_Factory.Node_Create(u"dab_node", u"TestOther", 0));
    EXPECT_EQ(manager->BehaviorManager_BehaviorCreate(u"SGS_TestOther", 0, nullptr), nullptr);
    EXPECT_FALSE(RTTI_IsKindOf(manager->Node_GetChild(u"TestOther", 0), SGS_Behavior::GetStaticClass()));
    // An instance count of zero shows that no TestOther is left over, neither attached nor loose.
    EXPECT_EQ(TST_MgrOther::GetStaticClass()->Class_GetInstanceCount(0), 0);
}

TEST_F(BehaviorManager, NamesOfOtherClassesConstructNothing)
{
    SGS_Scene* scene = MakeScene(4, u"room-1");
    SGS_User* anna = Avatar(scene, u"anna", 5);
    Manager* manager = Mgr(anna);
    // A remote avatar accepts a text without the local origin chunk, so this one needs no
    // "|13,1,1".
    ASSERT_TRUE(Receive(anna, Text(scene, "|1,0,TestWalk")));
    manager->BehaviorManager_Update();
    ASSERT_EQ(ActiveName(anna), "TestWalk");
    Trace();

    // Instance counts before the loop. Together with the spy's counter they show whether a name
    // from a message brought any of these classes to life.
    const int32_t controllers = SGS_SceneController::GetStaticClass()->Class_GetInstanceCount(1);
    const int32_t scenes = SGS_Scene::GetStaticClass()->Class_GetInstanceCount(1);
    const int32_t users = SGS_User::GetStaticClass()->Class_GetInstanceCount(1);
    const int32_t managers = Manager::GetStaticClass()->Class_GetInstanceCount(1);
    const int32_t children = manager->Node_GetNumOfChildren();
    // With the "SGS_" prefix several of these hit registered classes that are no behaviours, such
    // as SGS_Scene or the manager itself. The lower-case spelling is tried too, because the
    // factory accepts it, as "sgs_visual" and "SGS_Visual" in this file show.
    for (const char* name : {"SceneController", "Tarvo", "TestSpy", "Scene", "User", "Visual",
                             "BehaviorManager", "Behavior", "", "testspy"})
    {
        SCOPED_TRACE(name);
        LogCapture log;
        // The empty name is refused on receipt and leaves the queue and the active TestWalk
        // untouched. The loop therefore skips the remaining checks for it.
        ASSERT_TRUE(Receive(anna, Text(scene, std::string("|1,0,") + name + "|13,1,1")) || !*name);
        manager->BehaviorManager_Update();
        if (!*name) continue;
        EXPECT_TRUE(log.Has("no behavior created"));
        // The active behaviour is stopped even though its successor can't be made; the old one
        // does not stay on.
        EXPECT_EQ(anna->Visual_GetActiveBehavior(), nullptr);
        // Put a behaviour back for the next name to stop.
        ASSERT_TRUE(Receive(anna, Text(scene, "|1,0,TestWalk")));
        manager->BehaviorManager_Update();
    }
    EXPECT_EQ(TST_MgrSpy::Made(), 0);
    EXPECT_EQ(SGS_SceneController::GetStaticClass()->Class_GetInstanceCount(1), controllers);
    EXPECT_EQ(SGS_Scene::GetStaticClass()->Class_GetInstanceCount(1), scenes);
    EXPECT_EQ(SGS_User::GetStaticClass()->Class_GetInstanceCount(1), users);
    EXPECT_EQ(Manager::GetStaticClass()->Class_GetInstanceCount(1), managers);
    // Equal because the last round ends as the test began, with one TestWalk under the manager.
    EXPECT_EQ(manager->Node_GetNumOfChildren(), children);
}

// ---- received texts ----

TEST_F(BehaviorManager, ReceivedTextsQueuedOnlyWhenTheyPassTheChecks)
{
    SGS_Scene* scene = MakeScene(4, u"room-1");
    SGS_Scene* other = MakeScene(4, u"room-2");
    SGS_User* own = Avatar(scene, u"me", 17);
    SGS_User* remote = Avatar(scene, u"anna", 5);
    SGS_Visual* item = Item(scene, u"lamp");
    // The cases below depend on this difference: the own avatar refuses texts that a remote one
    // takes.
    ASSERT_TRUE(own->Visual_GetFlags() & SGS_Visual::VF_OWN);
    ASSERT_FALSE(remote->Visual_GetFlags() & SGS_Visual::VF_OWN);

    struct Case
    {
        const char* what;
        SGS_Visual* visual;
        std::string text;
        bool queued;
    };
    const std::string key = "|0,0,room-1";
    // The chunk "|13,1,1" marks a text of local origin. The own avatar and objects need it, since
    // without it the text is the server's copy of something already applied here. A remote avatar
    // takes both kinds, but each visual needs its own scene's key.
    const Case cases[] = {
        {"garbage", remote, "garbage", false},
        {"no chunks", remote, "|||", false},
        {"empty behaviour", remote, key + "|1,0,|13,1,1", false},
        {"behaviour of another type", remote, key + "|1,1,5|13,1,1", false},
        {"no behaviour", remote, key + "|2,1,0|13,1,1", false},
        {"own avatar, server copy", own, key + "|1,0,TestWalk", false},
        {"own avatar, local", own, key + "|1,0,TestWalk|13,1,1", true},
        {"remote avatar", remote, key + "|1,0,TestWalk", true},
        {"remote avatar, local", remote, key + "|1,0,TestWalk|13,1,1", true},
        {"another scene key", remote, "|0,0,room-2|1,0,TestWalk|13,1,1", false},
        {"no scene key", remote, "|1,0,TestWalk|13,1,1", false},
        {"object, server copy", item, key + "|1,0,TestWalk", false},
        {"object, local", item, key + "|1,0,TestWalk|13,1,1", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Manager* manager = Mgr(c.visual);
        // The queue is not emptied between cases and the remote avatar takes two of them, so the
        // length is compared with the one before and not with a fixed number.
        const int32_t before = manager->BehaviorManager_GetQueueLength();
        EXPECT_EQ(Receive(c.visual, W(c.text)), c.queued);
        EXPECT_EQ(manager->BehaviorManager_GetQueueLength(), before + (c.queued ? 1 : 0));
    }
    // In the other scene the other key counts.
    SGS_User* there = Avatar(other, u"anna", 5);
    EXPECT_TRUE(Receive(there, W("|0,0,room-2|1,0,TestWalk")));

    // A manager without visual, and one on its way out, take nothing.
    auto* loose = static_cast<Manager*>(m_Factory.Node_Create(u"sgs_behaviormanager", u"loose", 0));
    EXPECT_FALSE(loose->BehaviorManager_ReceiveText(MOS_StringTemp(W(key + "|1,0,TestWalk|13,1,1")), 0.0f));
    EXPECT_EQ(loose->BehaviorManager_GetQueueLength(), 0);
    DeleteNode(loose);
    Manager* going = Mgr(remote);
    // Deletion is put off, so the pointer can still be used for the call below, which must refuse
    // a text that the same manager accepted before.
    DeleteLater(going);
    EXPECT_FALSE(going->BehaviorManager_ReceiveText(MOS_StringTemp(W(key + "|1,0,TestWalk|13,1,1")), 0.0f));
}

TEST_F(BehaviorManager, OneTickAppliesTheWholeQueueInOrder)
{
    SGS_Scene* scene = MakeScene(4, u"room-1");
    SGS_User* anna = Avatar(scene, u"anna", 5);
    Manager* manager = Mgr(anna);
    TST_MgrEvents events;
    EVS_Connect(manager->UserBehaviorModified, manager, &events, events.m_Handler, &TST_MgrEvents::On);

    // Two messages for one behaviour and one for another: the second TestWalk text must reach the
    // running behaviour without a restart, the third must switch.
    ASSERT_TRUE(Receive(anna, Text(scene, "|1,0,TestWalk|2,1,1")));
    ASSERT_TRUE(Receive(anna, Text(scene, "|1,0,TestWalk|2,1,2")));
    ASSERT_TRUE(Receive(anna, Text(scene, "|1,0,TestOther|2,1,3")));
    // Not applied before the tick.
    EXPECT_EQ(anna->Visual_GetActiveBehavior(), nullptr);
    EXPECT_TRUE(Trace().empty());
    // What a behaviour requests while the queue is applied waits for the next tick.
    MgrConf().onMessage = [&](SGS_Behavior* b)
    {
        // Adds to the queue while it is being applied. If the tick took this message too, TestWalk
        // would already be back at the end of it and four would be applied instead of three.
        if (Narrow(b->Node_GetName()) == "TestOther") Receive(anna, Text(scene, "|1,0,TestWalk|2,1,4"));
    };
    manager->BehaviorManager_Update();
    MgrConf().onMessage = nullptr;
    // The update comes once, after the whole queue, and goes to the behaviour active at the end.
    // TestWalk was stopped within the tick and gets none.
    EXPECT_EQ(Join(Trace()), "created TestWalk | start TestWalk | message TestWalk 1 | message TestWalk 2 | "
                             "stop TestWalk | created TestOther | start TestOther | message TestOther 3 | "
                             "update TestOther");
    EXPECT_EQ(ActiveName(anna), "TestOther");
    EXPECT_EQ(manager->BehaviorManager_GetAppliedCount(), 3);
    EXPECT_EQ(manager->BehaviorManager_GetQueueLength(), 1);
    // The stopped behaviour left the tree.
    EXPECT_EQ(manager->Node_GetChild(u"TestWalk", 0), nullptr);
    // A remote avatar fires no events.
    EXPECT_TRUE(events.m_Lines.empty());

    // Driven by the scene's simulation tick through the visual.
    Beat(scene, 1);
    // A fresh TestWalk is created, as the earlier one left the tree when it was stopped.
    EXPECT_EQ(Join(Trace()),
              "stop TestOther | created TestWalk | start TestWalk | message TestWalk 4 | update TestWalk");
    EXPECT_EQ(manager->BehaviorManager_GetQueueLength(), 0);
    // The count runs on over ticks: three from the first and one from this.
    EXPECT_EQ(manager->BehaviorManager_GetAppliedCount(), 4);
}

TEST_F(BehaviorManager, TheOwnAvatarAnnouncesEndStartAndMessage)
{
    SGS_Scene* scene = MakeScene(4, u"room-1");
    SGS_User* me = Avatar(scene, u"me", 17);
    Manager* manager = Mgr(me);
    TST_MgrEvents events;
    EVS_Connect(manager->UserBehaviorModified, manager, &events, events.m_Handler, &TST_MgrEvents::On);

    // Uses the real walk and idle classes, and the local origin chunk that the own avatar
    // requires.
    ASSERT_TRUE(Receive(me, Text(scene, "|1,0,UserWalk|13,1,1")));
    manager->BehaviorManager_Update();
    ASSERT_EQ(ActiveName(me), "UserWalk");
    // The first message of a behaviour fires both events, the start before the message.
    EXPECT_EQ(Join(events.m_Lines), "started UserWalk | message UserWalk");
    events.m_Lines.clear();

    // Kept across the switch. The stopped node is flagged as garbage and not deleted at once, so
    // its state can still be read below.
    SGS_Behavior* walk = me->Visual_GetActiveBehavior();
    ASSERT_TRUE(Receive(me, Text(scene, "|1,0,UserIdle|13,1,1")));
    manager->BehaviorManager_Update();
    EXPECT_EQ(Join(events.m_Lines), "ended UserWalk | started UserIdle | message UserIdle");
    EXPECT_EQ(ActiveName(me), "UserIdle");
    EXPECT_FALSE(walk->Behavior_IsStarted());
    EXPECT_EQ(manager->Node_GetChild(u"UserWalk", 0), nullptr);
    EXPECT_TRUE(walk->m_Flags & DAB_Node::FLAG_GARBAGE);
    events.m_Lines.clear();

    // An unknown class: the active behaviour ends, nothing starts, until the next message.
    LogCapture log;
    ASSERT_TRUE(Receive(me, Text(scene, "|1,0,NoSuchThing|13,1,1")));
    manager->BehaviorManager_Update();
    EXPECT_EQ(Join(events.m_Lines), "ended UserIdle");
    EXPECT_TRUE(log.Has("SGS_BehaviorManager::BehaviorManager_BehaviorCreate"));
    EXPECT_TRUE(log.Has("no behavior created"));
    EXPECT_EQ(me->Visual_GetActiveBehavior(), nullptr);
    // Two applied, the walk and the idle. The unknown class took its message out of the queue but
    // does not count as applied.
    EXPECT_EQ(manager->BehaviorManager_GetAppliedCount(), 2);
    EXPECT_EQ(manager->BehaviorManager_GetQueueLength(), 0);
    ASSERT_TRUE(Receive(me, Text(scene, "|1,0,UserIdle|13,1,1")));
    manager->BehaviorManager_Update();
    EXPECT_EQ(ActiveName(me), "UserIdle");
}

// ---- requests ----

TEST_F(BehaviorManager, RequestsTakeTheirRoadByTypeAndApplet)
{
    // One request with the expected result on each road: the own queue, the presence connection
    // and the room connection.
    struct Case
    {
        const char* what;
        int32_t applet;
        int32_t type;
        bool result;
        int32_t queued;       // on the own avatar
        const char* presence; // lines to the presence connection, "<id>:" and the keys sent
        bool roomLine;
    };
    // Type 0 just logs, 1 applies locally, 2 goes to the network, and 3 is refused. A network
    // request in a room is also queued here; in applets 1 to 3 it goes to users 17 and 5 and the
    // queue stays empty. In applet 9 it succeeds but reaches no one.
    const Case cases[] = {
        {"log only", 4, 0, true, 0, "", false},
        {"local in a room keeps the path", 4, 1, true, 1, "", false},
        {"local in a private chat drops the path", 3, 1, true, 1, "", false},
        {"local in the avatar applet", 1, 1, true, 1, "", false},
        {"network in a room", 4, 2, true, 1, "", true},
        {"network in a private chat", 3, 2, true, 0, "17:0,1,13,5 | 5:0,1,13,5", false},
        {"network in the preview", 2, 2, true, 0, "17:0,1,13,5 | 5:0,1,13,5", false},
        {"network in the avatar applet", 1, 2, true, 0, "17:0,1,13,5 | 5:0,1,13,5", false},
        {"network elsewhere", 9, 2, true, 0, "", false},
        {"unknown type", 4, 3, false, 0, "", false},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The letter counts up with the cases and gives each scene a name of its own.
        const std::u16string name =
            (c.applet == 3 ? u"privatechat-" : u"room-") + std::u16string(1, char16_t(u'a' + n++));
        SGS_Scene* scene = MakeScene(c.applet, name.c_str());
        ASSERT_NE(scene, nullptr);
        SGD_ChatSceneController* room = c.applet == 4 ? Room(scene) : nullptr;
        // In a room the avatar shares the visual data that the room holds under avatarvisuals.17;
        // elsewhere it gets a separate node.
        SGS_User* me = Avatar(scene, u"me", 17, 1, room ? m_OwnRoomVisual : nullptr);
        Avatar(scene, u"anna", 5, 1);
        // User 6 has presence state 0 and is not the chat partner. A line to this user would show
        // up in the presence comparison.
        Avatar(scene, u"away", 6, 0);
        Manager* manager = Mgr(me);
        SGS_Behavior* owner = me->Visual_CreateBehavior(u"SGS_TestWalk", 0);
        ASSERT_NE(owner, nullptr);
        // Drop what the start left behind.
        manager->BehaviorManager_Update();
        while (manager->BehaviorManager_GetQueueLength() > 0) manager->BehaviorManager_Update();
        Presence();

        // Outside rooms the message comes with a movement text; in rooms the request adds one.
        Message message(Text(scene, "|1,0,TestWalk|13,1,1" + std::string(c.applet == 4 ? "" : "|6,0,4,1,2")),
                        0.0f, 0.0f);
        // The request runs on behalf of a behaviour. This one was created but is not active, which
        // is enough to send.
        message.m_Owner = owner;
        LogCapture log;
        EXPECT_EQ(manager->BehaviorManager_BehaviorRequest(message, c.type), c.result);
        EXPECT_EQ(manager->BehaviorManager_GetQueueLength(), c.queued);

        // Read after the request, because the request changes the message in place: it adds the
        // default animation and, depending on the road, adds or drops the movement chunk.
        const std::string text = MgrU8(message.Message_ToText());
        if (c.result)
        {
            // The default animation goes with every message.
            EXPECT_NE(text.find("|5,0,t,0,"), std::string::npos) << text;
            // In a room the message starts without movement, so it has one just where the network
            // request added it. Elsewhere it starts with one, and of these cases applet 9 alone
            // leaves it in.
            const bool path = c.applet == 4 ? c.type == 2 : c.applet == 9;
            EXPECT_EQ(text.find("|6,0,") != std::string::npos, path) << text;
        }
        if (c.type == 0)
        {
            EXPECT_TRUE(log.Has("SGS_BehaviorManager::BehaviorManager_BehaviorRequest"));
        }

        std::string presence;
        for (const std::string& line : Presence())
        {
            EXPECT_EQ(line.substr(line.find(':') + 1), text);
            // Parses the sent text back to compare its keys. The request began with 0,1,13,6;
            // dropping the movement and adding the default animation gives 0,1,13,5.
            const Message sent(W(line.substr(line.find(':') + 1)), 0.0f, 0.0f);
            std::string keys;
            for (auto* node = sent.m_Chunks.ListDLL_GetFirst(); node; node = node->Node_GetNext())
                keys += (keys.empty() ? "" : ",") + std::to_string(node->Node_GetItem()->m_Key);
            presence += (presence.empty() ? "" : " | ") + line.substr(0, line.find(':') + 1) + keys;
        }
        EXPECT_EQ(presence, c.presence);

        const std::vector<std::string> lines = room ? m_Connection->Queue_Take() : std::vector<std::string>{};
        // A fatal check, since lines[0] is read next.
        ASSERT_EQ(lines.size(), c.roomLine ? 1u : 0u);
        if (c.roomLine)
        {
            // The position went in; the room line lacks the local origin.
            EXPECT_NE(text.find("|6,0,"), std::string::npos);
            // rfind with position 0 matches at the start of the line and nowhere else. An avatar's
            // line carries 0 and the user id, an object's carries 1 and the object id.
            EXPECT_EQ(lines[0].rfind("beha 0 17 |", 0), 0u) << lines[0];
            EXPECT_EQ(lines[0].find("|13,"), std::string::npos);
            EXPECT_NE(lines[0].find("|6,0,"), std::string::npos);
            // The one queued message is the local copy of the network request, so the own avatar
            // acts without waiting for the server.
            manager->BehaviorManager_Update();
            EXPECT_EQ(ActiveName(me), "TestWalk");
        }
    }
}

TEST_F(BehaviorManager, RequestsRefusedWithoutEffect)
{
    SGS_Scene* scene = MakeScene(4, u"room-1");
    Room(scene);
    SGS_User* anna = Avatar(scene, u"anna", 5);
    const MgrText text = Text(scene, "|1,0,TestWalk|13,1,1");

    // Another user's avatar never sends.
    Message message(text, 0.0f, 0.0f);
    // Refused before any effect: the checks at the end find neither a room line, a queued message
    // nor a presence line, although the scene has a room connection.
    EXPECT_FALSE(Mgr(anna)->BehaviorManager_BehaviorRequest(message, 2));
    // Nothing to send.
    Message empty;
    EXPECT_FALSE(Mgr(anna)->BehaviorManager_BehaviorRequest(empty, 1));
    // A visual without scene, a manager without visual.
    auto* loose = static_cast<SGS_Visual*>(m_Factory.Node_Create(u"sgs_visual", u"loose", 0));
    auto* manager =
        static_cast<Manager*>(m_Factory.Node_Create(u"sgs_behaviormanager", u"behaviormanager", 0));
    Message again(text, 0.0f, 0.0f);
    // The manager has no visual yet. The same message serves again below, once there is a visual
    // but still no scene.
    EXPECT_FALSE(manager->BehaviorManager_BehaviorRequest(again, 1));
    loose->Node_ChildAttach(manager);
    manager->BehaviorManager_SetVisual(loose);
    EXPECT_FALSE(manager->BehaviorManager_BehaviorRequest(again, 1));
    EXPECT_EQ(manager->BehaviorManager_GetQueueLength(), 0);
    // Takes the attached manager along, so it needs no deletion of its own.
    DeleteNode(loose);

    EXPECT_TRUE(m_Connection->Queue_Take().empty());
    EXPECT_EQ(Mgr(anna)->BehaviorManager_GetQueueLength(), 0);
    EXPECT_TRUE(Presence().empty());
}

TEST_F(BehaviorManager, AnObjectSendsUnderItsObjectId)
{
    SGS_Scene* scene = MakeScene(4, u"room-1");
    Room(scene);
    // Uses the visual data below item 7 of the room, which is where the 7 in the sent line comes
    // from.
    SGS_Visual* lamp = Item(scene, u"lamp", m_ItemVisual);
    SGS_Visual* plain = Item(scene, u"plain");
    Message message(Text(scene, "|1,0,TestWalk|13,1,1"), 0.0f, 0.0f);
    EXPECT_TRUE(Mgr(lamp)->BehaviorManager_BehaviorRequest(message, 2));
    const std::vector<std::string> lines = m_Connection->Queue_Take();
    ASSERT_EQ(lines.size(), 1u);
    // The default animation follows the behaviour directly: the local origin chunk "|13,1,1" of
    // the message was left out of the room line.
    EXPECT_EQ(lines[0].rfind("beha 1 7 |0,0,room-1|1,0,TestWalk|5,0,", 0), 0u) << lines[0];
    // Applied here through the item's visual data.
    EXPECT_EQ(Mgr(lamp)->BehaviorManager_GetQueueLength(), 1);
    // Without a data node nothing goes out.
    EXPECT_TRUE(Mgr(plain)->BehaviorManager_BehaviorRequest(message, 2));
    EXPECT_TRUE(m_Connection->Queue_Take().empty());
}

// ---- default animation ----

TEST_F(BehaviorManager, DefaultAnimationKeptFromIdleAndFromMessages)
{
    SGS_Scene* scene = MakeScene(4, u"room-1");
    SGS_User* me = Avatar(scene, u"me", 17);
    SGS_User* anna = Avatar(scene, u"anna", 5);
    Manager* manager = Mgr(me);

    const Animation standard = Animation::Animation_ByType(
        SGA_DefaultAnimations::DEFAULT_ANIMATION_TYPE::DEFAULT, 5, 0, 0, 1.0f, -1.0f, 0.35f, {});
    EXPECT_TRUE(manager->BehaviorManager_GetDefaultAnimation(6, 3).Animation_Equals(standard, false));
    // Mode 6 and order 3 give back the stored values, here 5 and 0. Other values replace them in
    // the copy: (4, 2) yields mode 4 and order 2, with the animation type unchanged.
    const struct
    {
        int32_t mode;
        int32_t order;
        int32_t wantMode;
        int32_t wantOrder;
    } copies[] = {{6, 3, 5, 0}, {4, 3, 4, 0}, {6, 1, 5, 1}, {4, 2, 4, 2}};
    for (const auto& c : copies)
    {
        const Animation a = manager->BehaviorManager_GetDefaultAnimation(c.mode, c.order);
        EXPECT_EQ(a.m_Mode, c.wantMode);
        EXPECT_EQ(a.m_Start, c.wantOrder);
        EXPECT_EQ(a.m_Type.m_Value, standard.m_Type.m_Value);
    }

    struct Case
    {
        const char* what;
        SGS_User* user;
        const char16_t* owner;
        bool lasting;
        bool withAnimation;
        bool taken;
    };
    // Each of the first four cases breaks one condition and the last meets them all: the own
    // avatar, an idle behaviour as owner, a lasting animation, and an animation in the message.
    const Case cases[] = {
        {"other behaviour", me, u"SGS_TestWalk", true, true, false},
        {"not lasting", me, u"SGS_TestIdle", false, true, false},
        {"no animation", me, u"SGS_TestIdle", true, false, false},
        {"remote idle", anna, u"SGS_TestIdle", true, true, false},
        {"own idle", me, u"SGS_TestIdle", true, true, true},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Manager* m = Mgr(c.user);
        // Managers and behaviours are reused between cases, so the default is put back first.
        m->BehaviorManager_SetDefaultAnimation(standard);
        MgrConf().lasting = c.lasting;
        SGS_Behavior* owner = c.user->Visual_CreateBehavior(c.owner, 0);
        ASSERT_NE(owner, nullptr);
        // A new name for each case, so that a default left over from another one can't pass for
        // the expected animation.
        const std::u16string name = u"dance-" + std::u16string(1, char16_t(u'a' + n++));
        const Animation dance = Named(name.c_str());
        Message message(Text(scene, "|1,0,TestIdle|13,1,1"), 0.0f, 0.0f);
        message.m_Owner = owner;
        if (c.withAnimation) message.Message_SetAnimation(dance, SGS_Behavior::CHUNK_ANIMATION, false);
        // The request succeeds in each case; just the change of the default depends on the
        // conditions.
        EXPECT_TRUE(m->BehaviorManager_BehaviorRequest(message, 1));
        const Animation& want = c.taken ? dance : standard;
        EXPECT_TRUE(m->BehaviorManager_GetDefaultAnimation(6, 3).Animation_Equals(want, false));
        // The message carries the default as it stands after the request, so a lasting dance from
        // the own idle behaviour appears in that same message already.
        EXPECT_TRUE(message.Message_GetAnimation(SGS_Behavior::CHUNK_DEFAULT_ANIMATION)
                        .Animation_Equals(want, false));
    }

    // An empty default is not written.
    manager->BehaviorManager_SetDefaultAnimation(Animation());
    Message bare(Text(scene, "|1,0,TestWalk|13,1,1"), 0.0f, 0.0f);
    // Type 0 writes the default animation as well, as the road test shows, so its absence here
    // comes from the empty default and not from the type.
    EXPECT_TRUE(manager->BehaviorManager_BehaviorRequest(bare, 0));
    EXPECT_FALSE(bare.Message_HasChunk(SGS_Behavior::CHUNK_DEFAULT_ANIMATION));

    // A received message's default animation becomes the manager's, for every visual.
    Manager* other = Mgr(anna);
    other->BehaviorManager_SetDefaultAnimation(standard);
    // Chunk 5 holds the animation in its own text form. Anna is remote, and her idle requests left
    // the default alone above; a received message does change it.
    ASSERT_TRUE(Receive(anna, Text(scene, "|1,0,TestWalk|5,0," + MgrU8(Named(u"sway").Animation_ToText()))));
    other->BehaviorManager_Update();
    EXPECT_EQ(Narrow(other->BehaviorManager_GetDefaultAnimation(6, 3).m_Name), "sway");
}

// ---- animation requests ----

TEST_F(BehaviorManager, AnimationRequestsFollowTheActiveBehaviour)
{
    SGS_Scene* scene = MakeScene(4, u"room-1");
    SGS_User* me = Avatar(scene, u"me", 17);
    Manager* manager = Mgr(me);
    ASSERT_TRUE(Receive(me, Text(scene, "|1,0,TestWalk|13,1,1")));
    manager->BehaviorManager_Update();
    ASSERT_EQ(ActiveName(me), "TestWalk");
    Trace();
    const Animation wave = Named(u"wave");

    struct Case
    {
        int32_t check;
        int32_t play;
        bool can;
        const char* trace; // of PlayAnimation
        bool toIdle;       // handed to the idle behaviour
        bool played;       // false also when the idle behaviour is asked (it answers after its merge)
    };
    // With check 1 the play answer decides, with 0 or 2 it is not asked. The row (2, 0) shows
    // this: play would have succeeded, yet the trace holds the check alone and the idle behaviour
    // gets the animation.
    const Case cases[] = {
        {0, 0, false, "check TestWalk wave", false, false},
        {1, 0, true, "check TestWalk wave | play TestWalk wave 1,1", false, true},
        {1, 1, true, "check TestWalk wave | play TestWalk wave 1,1", false, false},
        {1, 7, true, "check TestWalk wave | play TestWalk wave 1,1", false, false},
        {1, 2, true, "check TestWalk wave | play TestWalk wave 1,1", true, false},
        {2, 0, true, "check TestWalk wave", true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.check) + "," + std::to_string(c.play));
        MgrConf().check = c.check;
        MgrConf().play = c.play;
        EXPECT_EQ(manager->BehaviorManager_CanPlayAnimation(wave), c.can);
        EXPECT_EQ(Join(Trace()), "check TestWalk wave");
        DAB_Node* idle = manager->Node_GetChild(u"UserIdle", 0);
        // Removed before each request, so that a UserIdle child found afterwards was made by this
        // very call.
        if (idle) DeleteNode(idle);
        const bool played = manager->BehaviorManager_PlayAnimation(wave, 1);
        if (!c.toIdle)
        {
            EXPECT_EQ(played, c.played);
        }
        EXPECT_EQ(Join(Trace()), c.trace);
        EXPECT_EQ(manager->Node_GetChild(u"UserIdle", 0) != nullptr, c.toIdle);
    }

    // Nothing to play, or no avatar: refused before anyone is asked.
    MgrConf().check = 1;
    MgrConf().play = 0;
    EXPECT_FALSE(manager->BehaviorManager_CanPlayAnimation(Animation()));
    EXPECT_FALSE(manager->BehaviorManager_PlayAnimation(Animation(), 1));
    SGS_Visual* lamp = Item(scene, u"lamp");
    EXPECT_FALSE(Mgr(lamp)->BehaviorManager_CanPlayAnimation(wave));
    EXPECT_FALSE(Mgr(lamp)->BehaviorManager_PlayAnimation(wave, 1));
    EXPECT_FALSE(Mgr(lamp)->BehaviorManager_SendIdleState(1));
    EXPECT_FALSE(Mgr(lamp)->BehaviorManager_PlayIdleDefault(1));
    EXPECT_FALSE(Mgr(lamp)->BehaviorManager_PlayIdleAnimation(wave, 1));
    // The refused idle calls did not even create an idle behaviour.
    EXPECT_EQ(Mgr(lamp)->Node_GetChild(u"UserIdle", 0), nullptr);
    EXPECT_TRUE(Trace().empty());

    // Without an active behaviour everything is allowed and goes to the idle behaviour.
    ASSERT_TRUE(Receive(me, Text(scene, "|1,0,None|13,1,1")));
    manager->BehaviorManager_Update();
    Trace();
    EXPECT_TRUE(manager->BehaviorManager_CanPlayAnimation(wave));
    manager->BehaviorManager_PlayAnimation(wave, 1);
    EXPECT_TRUE(Trace().empty());
    EXPECT_NE(manager->Node_GetChild(u"UserIdle", 0), nullptr);
    EXPECT_EQ(manager->BehaviorManager_GetIdleBehavior(), manager->Node_GetChild(u"UserIdle", 0));
}

TEST_F(BehaviorManager, PairAnimationsNeedTheirPartner)
{
    SGS_Scene* scene = MakeScene(4, u"room-1");
    // The avatars of a room are named by their user ids.
    SGS_User* me = Avatar(scene, u"17", 17);
    SGS_User* anna = Avatar(scene, u"5", 5);
    ASSERT_TRUE(Receive(anna, Text(scene, "|1,0,TestOther")));
    Mgr(anna)->BehaviorManager_Update();
    ASSERT_TRUE(Receive(me, Text(scene, "|1,0,TestWalk|13,1,1")));
    Mgr(me)->BehaviorManager_Update();
    Trace();
    MgrConf().play = 0;

    Animation hug = Named(u"pair-hug", Animation::MODE_ONCE);
    hug.m_ActiveUserId = 17;
    // No avatar 99 is in the scene. The request ends before the own behaviour is asked, hence the
    // empty trace.
    hug.m_PassiveUserId = 99;
    EXPECT_FALSE(Mgr(me)->BehaviorManager_CanPlayAnimation(hug));
    EXPECT_FALSE(Mgr(me)->BehaviorManager_PlayAnimation(hug, 1));
    EXPECT_TRUE(Trace().empty());

    hug.m_PassiveUserId = 5;
    // The partner's behaviour refuses: nothing plays.
    MgrConf().check = 0;
    EXPECT_FALSE(Mgr(me)->BehaviorManager_CanPlayAnimation(hug));
    // The partner is asked first, and its refusal spares the own behaviour the question.
    EXPECT_EQ(Join(Trace()), "check TestOther pair-hug");
    // Both accept: the own behaviour plays it.
    MgrConf().check = 1;
    EXPECT_TRUE(Mgr(me)->BehaviorManager_CanPlayAnimation(hug));
    EXPECT_EQ(Join(Trace()), "check TestOther pair-hug | check TestWalk pair-hug");
    EXPECT_TRUE(Mgr(me)->BehaviorManager_PlayAnimation(hug, 0));
    EXPECT_EQ(Join(Trace()),
              "check TestOther pair-hug | check TestWalk pair-hug | play TestWalk pair-hug 0,1");
    // Seen from the partner the own avatar is the partner.
    EXPECT_TRUE(Mgr(anna)->BehaviorManager_CanPlayAnimation(hug));
    EXPECT_EQ(Join(Trace()), "check TestWalk pair-hug | check TestOther pair-hug");
}

// The idle behaviour's requests reach the manager's queue.
TEST_F(BehaviorManager, TheIdleBehaviourPlaysWhatTheActiveOneHandsOn)
{
    SGS_Scene* scene = MakeScene(4, u"room-1");
    SGS_User* me = Avatar(scene, u"me", 17);
    Manager* manager = Mgr(me);
    ASSERT_TRUE(Receive(me, Text(scene, "|1,0,TestWalk|13,1,1")));
    manager->BehaviorManager_Update();
    // The walk hands each animation on, so what happens next is up to the idle behaviour.
    MgrConf().check = 2;
    const Animation sway = Named(u"sway");

    // A named animation the idle behaviour accepts is played; one it refuses gives the default.
    for (const char16_t* name : {u"wave", u"dj-spin"})
    {
        SCOPED_TRACE(Narrow(name));
        // A lasting animation the idle behaviour plays becomes the default: set it again.
        manager->BehaviorManager_SetDefaultAnimation(sway);
        EXPECT_TRUE(manager->BehaviorManager_PlayAnimation(Named(name), 1));
        // The idle behaviour does not start at once. Its request waits in the queue and becomes
        // active with the next tick.
        EXPECT_EQ(manager->BehaviorManager_GetQueueLength(), 1);
        manager->BehaviorManager_Update();
        ASSERT_EQ(ActiveName(me), "UserIdle");
        const Animation played = me->Visual_GetActiveBehavior()->Behavior_GetMessage().Message_GetAnimation(
            SGS_Behavior::CHUNK_ANIMATION);
        EXPECT_EQ(Narrow(played.m_Name), std::u16string(name) == u"wave" ? "wave" : "sway");
        // Back to the walk for the next name.
        ASSERT_TRUE(Receive(me, Text(scene, "|1,0,TestWalk|13,1,1")));
        manager->BehaviorManager_Update();
    }
    // The idle requests of the manager.
    EXPECT_TRUE(manager->BehaviorManager_SendIdleState(1));
    EXPECT_TRUE(manager->BehaviorManager_PlayIdleDefault(1));
    EXPECT_TRUE(manager->BehaviorManager_PlayIdleAnimation(Named(u"wave"), 1));
    // Three requests, three entries: nothing is merged or applied before the tick.
    EXPECT_EQ(manager->BehaviorManager_GetQueueLength(), 3);
}

// ---- the visual's behaviour handler ----

TEST_F(BehaviorManager, TheBehaviourHandlerPassesTextsWithTheirAge)
{
    SGS_Scene* scene = MakeScene(4, u"room-1");
    struct Case
    {
        const char* what;
        std::string text;
        int64_t time;
        bool queued;
        double age;
    };
    const std::string body = "|0,0,room-1|1,0,TestWalk";
    // Age is event time less stamp, in seconds: (3500 - 1000) / 1000 = 2.5. A stamp after the
    // event gives 0 and not -1.5. The farthest pair lies 2^64 - 1 ms apart, more than a signed
    // 64-bit difference can hold, so the subtraction must not be done in int64_t.
    const Case cases[] = {
        {"stamp 2.5 s before", body + "|11,3,1000", 3500, true, 2.5},
        {"stamp later than the event", body + "|11,3,5000", 3500, true, 0.0},
        {"no stamp", body, 3500, true, 0.0},
        {"stamp of another type", body + "|11,1,1000", 3500, true, 0.0},
        {"sent without time", body + "|11,3,1000", -1, true, 0.0},
        {"far apart", body + "|11,3,-9223372036854775808", INT64_MAX, true, 18446744073709551.615},
        {"no chunks", "garbage", 3500, false, 0.0},
        {"no chunks, without time", "garbage", -1, false, 0.0},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::u16string name = u"user-" + std::u16string(1, char16_t(u'a' + n++));
        // A fresh avatar with its own data for each case, because the test checks whether the text
        // made the manager.
        auto* data = static_cast<SGD_Visual*>(Keep(VisualData(5)));
        SGS_User* anna = Avatar(scene, name.c_str(), 5, 1, data);
        ASSERT_NE(anna, nullptr);
        // Takes the real way in: the data node fires, and the visual that User_Start tied to it
        // handles the text.
        data->BehaviorChanged.Event_Fire(W(c.text), c.time);
        // A text without chunks ends the handler before the manager is made; without a time it is
        // handed on unread.
        const bool made = c.queued || c.time == -1;
        // Asks for the child and not for Mgr, which would make the manager and spoil the check.
        ASSERT_EQ(anna->Node_GetChild(u"behaviormanager", 0) != nullptr, made);
        if (!made) continue;
        Manager* manager = Mgr(anna);
        EXPECT_EQ(manager->BehaviorManager_GetQueueLength(), c.queued ? 1 : 0);
        if (!c.queued) continue;
        manager->BehaviorManager_Update();
        const Message* message = anna->Visual_GetActiveBehavior()->Behavior_GetCurrentMessage();
        ASSERT_NE(message, nullptr);
        // The message keeps the age as the distance between its two times, so their difference is
        // the value handed to the manager.
        const float age = message->m_ReceiptTime - message->m_CreationTime;
        EXPECT_TRUE(std::isfinite(age));
        EXPECT_FLOAT_EQ(age, float(c.age));
    }
}

// ---- the avatar ----

TEST_F(BehaviorManager, TheAvatarSendsItsIdleStateOutsideChatRoomsOrWhenAsked)
{
    struct Case
    {
        int32_t applet;
        int32_t sendIdle;
        bool idle;
    };
    // Applet 4 stays quiet unless sendIdle asks for the state; the other applets listed send it
    // with sendIdle 0.
    const Case cases[] = {{4, 0, false}, {4, 1, true}, {1, 0, true}, {3, 0, true}, {14, 0, true}};
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.applet) + "," + std::to_string(c.sendIdle));
        const std::u16string name =
            (c.applet == 3 ? u"privatechat-" : u"room-") + std::u16string(1, char16_t(u'a' + n++));
        SGS_Scene* scene = MakeScene(c.applet, name.c_str());
        SGS_User* me = Avatar(scene, u"me", 17, 1, nullptr, c.sendIdle);
        ASSERT_NE(me, nullptr);
        // Looked up by name, as Mgr would create the missing manager. Having none proves that the
        // start requested nothing.
        DAB_Node* manager = me->Node_GetChild(u"behaviormanager", 0);
        EXPECT_EQ(manager != nullptr, c.idle);
        EXPECT_EQ(manager &&
                      RTTI_IsKindOf(manager->Node_GetChild(u"UserIdle", 0), SGS_UserIdle::GetStaticClass()),
                  c.idle);
    }
}

TEST_F(BehaviorManager, TheAvatarSeesItsBehaviourOnce)
{
    SGS_Scene* scene = MakeScene(4, u"room-1");
    SGS_User* me = Avatar(scene, u"me", 17);
    // A step without any active behaviour, to show that the flag is not set by simulating alone.
    me->User_Simulate(0.0f, 1.0f / 30.0f);
    EXPECT_FALSE(me->User_GetUserFlags() & SGS_User::UF_BEHAVIOR_SEEN);
    ASSERT_TRUE(Receive(me, Text(scene, "|1,0,TestWalk|13,1,1")));
    // The tick applies the message after the step looked; the next one sees it.
    me->User_Simulate(0.1f, 1.0f / 30.0f);
    EXPECT_EQ(ActiveName(me), "TestWalk");
    // Each step first looks at the active behaviour and then applies the queue. The message
    // received above therefore becomes active in the step at 0.1 and is seen in this one.
    me->User_Simulate(0.2f, 1.0f / 30.0f);
    EXPECT_TRUE(me->User_GetUserFlags() & SGS_User::UF_BEHAVIOR_SEEN);
    // Kept when the behaviour ends.
    ASSERT_TRUE(Receive(me, Text(scene, "|1,0,None|13,1,1")));
    // Two steps for the same reason: this one still sees TestWalk and then ends it, the next one
    // looks with nothing active and must leave the flag set.
    me->User_Simulate(0.3f, 1.0f / 30.0f);
    me->User_Simulate(0.4f, 1.0f / 30.0f);
    EXPECT_EQ(me->Visual_GetActiveBehavior(), nullptr);
    EXPECT_TRUE(me->User_GetUserFlags() & SGS_User::UF_BEHAVIOR_SEEN);
}

TEST_F(BehaviorManager, MakingTheManagerInATickKeepsTheSimulationOrder)
{
    SGS_Scene* scene = MakeScene(4, u"room-1");
    SGS_User* me = Avatar(scene, u"me", 17);
    // A second member behind the avatar in the list. A change of order or a skipped entry shows on
    // it.
    scene->Scene_SetSimulated(MakeProbe(scene, u"probe"), 1);
    const auto order = [&]
    {
        std::string out;
        RTTI_List* list = scene->Scene_GetGraphList(SGS_Scene::SCENE_LIST::SL_SIMULATE, 0);
        RTTI_List::Iterator walk;
        for (RTTI_Node* n = list ? walk.Iterator_First(*list) : nullptr; n; n = walk.Iterator_Next())
            out += (out.empty() ? "" : ",") + Narrow(static_cast<DAB_Node*>(n)->Node_GetName());
        return out;
    };
    const std::string before = order();
    ASSERT_EQ(before, "user-me,probe-probe");
    // The manager must not exist yet, or the tick below would not create it during the walk.
    ASSERT_EQ(me->Node_GetChild(u"behaviormanager", 0), nullptr);
    // The avatar's step makes its manager during the simulation walk.
    Beat(scene, 1);
    EXPECT_NE(me->Node_GetChild(u"behaviormanager", 0), nullptr);
    // The new child under the avatar neither moves the avatar in the list nor adds an entry of its
    // own.
    EXPECT_EQ(order(), before);
    // The probe ran exactly once in that beat, so the walk neither lost its place nor started over
    // when the manager was made.
    EXPECT_EQ(Join(m_Calls), "simulate probe-probe");
}
