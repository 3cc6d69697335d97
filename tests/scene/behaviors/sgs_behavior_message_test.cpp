// Behaviour messages: the text form read and written, the chunk operations, the age of a stamp,
// and messages built for a behaviour in scenes of each applet type (chunk order, serial, scene key,
// time, animations, position).
#include "scene/behaviors/sgs_behavior_message.h"

#include "chat/sgd_chat_scene_controller.h"
#include "presence/sgp_presence_controller.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/behaviors/sgs_behavior_manager.h"
#include "scene/scene_world.h"
#include "support/narrow.h"
#include "support/presence_view_stand_in.h"
#include "support/scene_host_stand_ins.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

namespace
{
using Message = SGS_Behavior::Message;
using Text = Message::Text;
using Animation = Message::Animation;
using AnimationType = SGA_DefaultAnimations::DEFAULT_ANIMATION_TYPE;

// The length is passed explicitly, so the conversion does not depend on a terminator. The test
// names text in UTF-8 and compares it in UTF-8 again through MsgU8, which keeps the tables below
// readable.
Text MsgW(const std::string& s)
{
    Text out;
    MOS_StringT_SetFromUTF8(out, s.data(), static_cast<int32_t>(s.size()));
    return out;
}

std::string MsgU8(const Text& s)
{
    return Narrow(s);
}

// The chunks a lookup finds, key by key: "key=type:value".
std::string MsgFound(const Message& m)
{
    std::string out;
    // The range runs past both ends of the usual keys on purpose: a chunk under key 20 can sit in
    // the message without being found, and a lookup of -1 has to give nothing. Output is therefore
    // in rising key order, whatever the list order is.
    for (int32_t key = -1; key <= 20; ++key)
    {
        // One lookup per key means a repeated key shows up once, with the value of its first
        // chunk.
        const Message::Chunk* c = m.Message_GetChunk(static_cast<SGS_Behavior::CHUNK_NAME>(key));
        if (!c) continue;
        std::string value;
        switch (c->m_Type)
        {
        case 0: value = MsgU8(c->m_Text); break;
        case 1: value = std::to_string(c->m_Int); break;
        // Floats go through the engine's own formatter, so 2.50000 is compared as "2.5" and an
        // unreadable number as "0.0".
        case 2: value = MsgU8(Text().StringT_SetFloat(c->m_Float)); break;
        default: value = std::to_string(c->m_Int64); break;
        }
        out += (out.empty() ? "" : " ") + std::to_string(key) + "=" + std::to_string(c->m_Type) + ":" + value;
    }
    return out;
}

// The keys of the message's chunks in list order.
std::string MsgKeys(const Message& m)
{
    // Unlike MsgFound, this walks the list itself, so it shows insertion order and would also show
    // repeated keys.
    std::string out;
    for (auto* n = m.m_Chunks.ListDLL_GetFirst(); n; n = n->Node_GetNext())
        out += (out.empty() ? "" : ",") + std::to_string(n->Node_GetItem()->m_Key);
    return out;
}

// A behaviour class whose name the messages can name ("TestBehavior").
class TST_Behavior : public SGS_Behavior
{
    // The registered name carries the "SGS_" prefix while messages write just "TestBehavior";
    // Message_IsBehaviorClass has to bridge the two.
    RTTI_DECLARE_CLASS_INLINE(TST_Behavior, "SGS_TestBehavior", SGS_Behavior)
};

} // namespace

TEST(SgsBehaviorMessage, TextReadAndWritten)
{
    struct Case
    {
        const char* text;
        const char* found;   // what lookups find
        int32_t count;       // chunks kept, found or not
        const char* written; // the text form of what was read
    };
    // The form is "|key,type,value". An unknown type (7) or key 16 drops the chunk, but key 20 is
    // kept and counted while being neither found nor written back, hence a count of 2 with one
    // chunk in the text. Whatever stands before the first "|" is skipped, and a key, type or
    // number that does not parse reads as 0, so "|x,y,z" comes back as "|0,0,z".
    const Case cases[] = {
        {"|1,0,UserWalk|2,1,0", "1=0:UserWalk 2=1:0", 2, "|1,0,UserWalk|2,1,0"},
        // A text value runs to the next "|", commas and all.
        {"|4,0,n,wave,0,1,1.0|2,1,3", "2=1:3 4=0:n,wave,0,1,1.0", 2, "|4,0,n,wave,0,1,1.0|2,1,3"},
        {"|2,7,5", "", 0, ""},
        {"|20,0,x|1,0,A", "1=0:A", 2, "|1,0,A"},
        {"|16,1,3", "", 0, ""},
        {"1,0,UserWalk", "", 0, ""},
        {"", "", 0, ""},
        // A repeated key keeps both chunks; lookups find the first.
        {"|2,1,1|2,1,4", "2=1:1", 2, "|2,1,1|2,1,4"},
        // A chunk without the "," after its key or its type is dropped; reading goes on at the next "|".
        {"|5", "", 0, ""},
        {"|5|1,0,A", "1=0:A", 1, "|1,0,A"},
        {"|1,0|2,1,3", "2=1:3", 1, "|2,1,3"},
        {"|", "", 0, ""},
        {"||||", "", 0, ""},
        {"|1,0,", "1=0:", 1, "|1,0,"},
        // Float chunks are read and written back in the short "%f" form.
        {"|8,2,2.50000", "8=2:2.5", 1, "|8,2,2.5"},
        {"|8,2,x", "8=2:0.0", 1, "|8,2,0.0"},
        {"|10,3,-9223372036854775808|11,3,123456789012345", "10=3:-9223372036854775808 11=3:123456789012345", 2,
         "|10,3,-9223372036854775808|11,3,123456789012345"},
        {"| 2, 1, -7", "2=1:-7", 1, "|2,1,-7"},
        {"|x,y,z", "0=0:z", 1, "|0,0,z"},
        {"|2,1,q", "2=1:0", 1, "|2,1,0"},
        {"junk|1,0,a b|", "1=0:a b", 1, "|1,0,a b"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The two times play no part in reading the text, so they stay 0 here.
        Message m(MsgW(c.text), 0.0f, 0.0f);
        EXPECT_EQ(MsgFound(m), c.found);
        EXPECT_EQ(m.ChunkedData_GetCount(), c.count);
        EXPECT_EQ(m.ChunkedData_HasChunks(), c.count > 0);
        EXPECT_EQ(MsgU8(m.Message_ToText()), c.written);
        // Reading again clears what was there.
        m.Message_ReadText(MsgW("|12,1,3"));
        // If reading only appended, the first case would still show keys 1 and 2 in front of
        // "12=1:3".
        EXPECT_EQ(MsgFound(m), "12=1:3");
    }
}

TEST(SgsBehaviorMessage, ChunkOperations)
{
    // Key 2 appears twice at the start so that the steps below can tell "remove the first" from
    // "remove all".
    Message m(MsgW("|2,1,1|2,1,4|1,0,UserWalk"), 0.0f, 0.0f);
    // Setting a key removes only its first chunk and appends.
    EXPECT_TRUE(m.Message_SetInt(SGS_Behavior::CHUNK_STATE, 9));
    // The 1 is gone, the 4 survives, and the new 9 stands at the end instead of taking over the
    // old place.
    EXPECT_EQ(MsgU8(m.Message_ToText()), "|2,1,4|1,0,UserWalk|2,1,9");
    // This takes out the 4, now the first chunk with key 2, and uncovers the 9 for lookups.
    EXPECT_TRUE(m.Message_RemoveChunk(SGS_Behavior::CHUNK_STATE));
    EXPECT_EQ(MsgFound(m), "1=0:UserWalk 2=1:9");
    // Removing a key that is not there reports false and leaves the message alone.
    EXPECT_FALSE(m.Message_RemoveChunk(SGS_Behavior::CHUNK_PATH));
    EXPECT_TRUE(m.Message_SetInt64(SGS_Behavior::CHUNK_SERIAL, INT64_MIN));
    EXPECT_TRUE(m.Message_SetText(SGS_Behavior::CHUNK_SCENE, Text(u"room-1")));
    // The text follows the order of setting, not the key order: the scene chunk, key 0, comes last
    // because it was set last.
    EXPECT_EQ(MsgU8(m.Message_ToText()), "|1,0,UserWalk|2,1,9|10,3,-9223372036854775808|0,0,room-1");
    // A default chunk carries the invalid key. Message_SetChunk takes the chunk over even when it
    // refuses it, so the test must neither delete the pointer nor read it afterwards.
    auto* invalid = new Message::Chunk();
    EXPECT_FALSE(m.Message_SetChunk(invalid)); // key 16: deleted
    EXPECT_FALSE(m.Message_SetInt(SGS_Behavior::CHUNK_INVALID, 1));

    // Typed reads fall back when the chunk has another type.
    EXPECT_EQ(MsgU8(m.Message_GetBehaviorType(Text(u"none"))), "UserWalk");
    // Three keys with the wrong type: an integer as behaviour type, a text as local-only flag and
    // an integer as animation. The reads must give the caller's default, false and an invalid
    // animation.
    Message odd(MsgW("|1,1,5|14,0,1|4,1,7"), 0.0f, 0.0f);
    EXPECT_EQ(MsgU8(odd.Message_GetBehaviorType(Text(u"none"))), "none");
    EXPECT_FALSE(odd.Message_IsLocalOnly());
    EXPECT_FALSE(odd.Message_GetAnimation(SGS_Behavior::CHUNK_ANIMATION).Animation_IsValid());
    // The flag is tested against zero, not against 1, so a value of 2 counts as set.
    EXPECT_TRUE(Message(MsgW("|14,1,2"), 0.0f, 0.0f).Message_IsLocalOnly());
    EXPECT_FALSE(Message(MsgW("|14,1,0"), 0.0f, 0.0f).Message_IsLocalOnly());

    // Animations read back from their chunks, only under the animation keys.
    const Animation wave = Animation::Animation_ByName(u"wave", 5, 0, 0, 1.0f, -1.0f, 0.35f, {});
    Message a;
    EXPECT_TRUE(a.Message_SetAnimation(wave, SGS_Behavior::CHUNK_PAIR_ANIMATION, false));
    EXPECT_FALSE(a.Message_SetAnimation(wave, SGS_Behavior::CHUNK_PATH, false));
    EXPECT_FALSE(a.Message_SetAnimation(Animation(), SGS_Behavior::CHUNK_ANIMATION, true));
    EXPECT_FALSE(a.Message_SetAnimation(Animation::Animation_ByType(AnimationType::NONE, 5, 0, 0, 1.0f, -1.0f, 0.35f, {}),
                                        SGS_Behavior::CHUNK_ANIMATION, true));
    // Key 9 alone shows that the three refused calls (wrong key, invalid animation, type NONE)
    // left no chunk behind.
    EXPECT_EQ(MsgKeys(a), "9");
    EXPECT_TRUE(a.Message_GetAnimation(SGS_Behavior::CHUNK_PAIR_ANIMATION).Animation_Equals(wave, false));
    EXPECT_FALSE(a.Message_GetAnimation(SGS_Behavior::CHUNK_ANIMATION).Animation_IsValid());
    // Without an owner nothing is lasting and no position can be added.
    EXPECT_TRUE(a.Message_SetAnimation(wave, SGS_Behavior::CHUNK_ANIMATION, true));
    // Lasting was requested, yet only key 4 was appended. With an owner the same call would also
    // write key 15, as LastingCopyPositionAndAges shows.
    EXPECT_EQ(MsgKeys(a), "9,4");
    EXPECT_FALSE(a.Message_AddPosition(0));

    // The queue owns what it holds; a message moves between queues and leaves when deleted.
    Message::Queue first, second;
    // Once enqueued, these belong to the queue. The test deletes only "one", to see it unlink
    // itself; "two" is left to the queue that holds it.
    auto* one = new Message(MsgW("|1,0,A"), 0.0f, 0.0f);
    auto* two = new Message(MsgW("|1,0,B"), 0.0f, 0.0f);
    one->Message_Enqueue(first);
    two->Message_Enqueue(first);
    one->Message_Enqueue(first);
    // Enqueuing "one" again moved it to the back instead of adding a second entry, so "two" is now
    // first and the count stays 2.
    EXPECT_EQ(first.ListDLL_GetFirst()->Node_GetItem(), two);
    EXPECT_EQ(first.ListDLL_GetCount(), 2);
    two->Message_Enqueue(second);
    EXPECT_EQ(first.ListDLL_GetCount(), 1);
    // The destructor takes the message out of its queue, so no node is left pointing at freed
    // memory.
    delete one;
    EXPECT_EQ(first.ListDLL_GetCount(), 0);
}

TEST(SgsBehaviorMessage, StampAgeNeverOverflows)
{
    struct Case
    {
        const char* text;
        int64_t now;
        // The age is in seconds while the stamp and now are in milliseconds. It is written as a
        // double and narrowed to float only for the comparison.
        double age;
    };
    // The age is (now - stamp) / 1000, and never below 0: 3500 - 1000 gives 2.5, while a stamp of
    // 5000 lies in the future and gives 0. From INT64_MIN to INT64_MAX the difference is
    // 18446744073709551615, which does not fit a signed 64-bit integer, so a plain signed
    // subtraction would overflow. A missing stamp or one of another type also gives 0.
    const Case cases[] = {
        {"|11,3,1000", 3500, 2.5},
        {"|11,3,5000", 3500, 0.0},
        {"|11,3,3500", 3500, 0.0},
        {"|11,3,-9223372036854775808", INT64_MAX, 18446744073709551.615},
        {"|11,3,-9223372036854775808", 0, 9223372036854775.808},
        {"|11,3,-9223372036854775807", -1, 9223372036854775.806},
        {"|11,3,9223372036854775807", INT64_MAX, 0.0},
        {"|11,1,5", 3500, 0.0},
        {"|11,0,5", 3500, 0.0},
        {"|1,0,UserWalk", 3500, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.now));
        const Message m(MsgW(c.text), 0.0f, 0.0f);
        const float age = m.Message_GetStampAge(c.now);
        EXPECT_TRUE(std::isfinite(age));
        // Float equality here allows a few units in the last place, which absorbs the rounding of
        // the huge ages.
        EXPECT_FLOAT_EQ(age, static_cast<float>(c.age));
    }
}

TEST(SgsBehaviorMessage, HostileTextsEndWithoutHarm)
{
    // 100,000 chunks.
    std::string many;
    // All of these chunks share key 2, so the list grows to 100,000 duplicates, and the lookup
    // must still return the one holding 0.
    for (int i = 0; i < 100000; ++i) many += "|2,1," + std::to_string(i);
    Message big(MsgW(many), 0.0f, 0.0f);
    EXPECT_EQ(big.ChunkedData_GetCount(), 100000);
    EXPECT_EQ(big.Message_GetChunk(SGS_Behavior::CHUNK_STATE)->m_Int, 0);
    // The output must match the input character for character, nearly a million of them, so no
    // duplicate may be lost or reordered.
    EXPECT_EQ(MsgU8(big.Message_ToText()), many);

    // Numbers beyond 64 bits wrap as the integer reader reads them; key -1 is never found.
    Message wide(MsgW("|2,1,99999999999999999999999|10,3,-999999999999999999999999999|99999999999999999999999,0,x"
                      "|-1,0,minus|1,99999999999999999999,y"),
                 0.0f, 0.0f);
    EXPECT_EQ(wide.Message_GetChunk(static_cast<SGS_Behavior::CHUNK_NAME>(-1)), nullptr);
    // Only the presence of the chunks is checked; the wrapped values themselves are not pinned
    // down.
    EXPECT_TRUE(wide.Message_HasChunk(SGS_Behavior::CHUNK_STATE));
    EXPECT_TRUE(wide.Message_HasChunk(SGS_Behavior::CHUNK_SERIAL));
    // The chunk with key -1 is left out of the written text as well, so it cannot travel on to
    // another reader.
    EXPECT_EQ(MsgU8(wide.Message_ToText()).find("minus"), std::string::npos);

    // A text of 1 MB: one long value, then one chunk per three units.
    const std::string value(1 << 20, 'a');
    Message one(MsgW("|1,0," + value), 0.0f, 0.0f);
    EXPECT_EQ(one.Message_GetBehaviorType(Text()).StringMemory_GetLength(), 1 << 20);
    // In "|,," key, type and value are all empty, but both commas are there, so it still counts as
    // a chunk. The loop stops at the first length of at least 1,048,576, which is 349,526 chunks
    // or 1,048,578 units.
    std::string commas;
    while (commas.size() < (1u << 20)) commas += "|,,";
    Message dense(MsgW(commas), 0.0f, 0.0f);
    EXPECT_EQ(dense.ChunkedData_GetCount(), static_cast<int32_t>(commas.size() / 3));
    // Bars alone have no comma after a key, so a million of them must yield no chunk at all.
    std::string bars(1 << 20, '|');
    Message empty(MsgW(bars), 0.0f, 0.0f);
    EXPECT_FALSE(empty.ChunkedData_HasChunks());
}

// ---- messages built for a behaviour ----

class SgsBehaviorBuild : public SceneWorld
{
protected:
    // The class must be registered before MakeBehavior runs, because the factory creates the
    // behaviour by its class name.
    void SetUp() override
    {
        SceneWorld::SetUp();
        m_Factory.Factory_RegisterClass<TST_Behavior>();
    }
    // The owners' nodes are not attached anywhere: they go after the scenes.
    void TearDown() override
    {
        // The node pointers are copied out first, so the loop after the base TearDown does not
        // have to read m_Owners or its entries again.
        std::vector<DAB_Node*> owners;
        for (const auto& owner : m_Owners) owners.push_back(owner->m_Node);
        SceneWorld::TearDown();
        for (DAB_Node* node : owners) DeleteNode(node);
    }

    // A visual in a new scene, with a behaviour named name under its manager.
    TST_Behavior* MakeBehavior(int32_t type, const char16_t* sceneName, const char16_t* name = u"UserWalk")
    {
        // The chain is scene, visual, manager, behaviour, and a behaviour reaches its scene only
        // once it hangs in it. A null return means a step failed, so callers assert on it before
        // going on.
        SGS_Scene* scene = MakeScene(type, sceneName);
        if (!scene) return nullptr;
        auto* visual = static_cast<SGS_Visual*>(scene->Scene_CreateMember(u"SGS_Visual", u"v", scene->Scene_GetMemberNode()));
        // The static_cast trusts the class name given to the scene, so this check is what reports
        // a node of another class.
        EXPECT_TRUE(RTTI_IsKindOf(visual, SGS_Visual::GetStaticClass()));
        if (!visual) return nullptr;
        m_Visual = visual;
        auto* manager =
            static_cast<SGS_BehaviorManager*>(m_Factory.Node_Create(u"SGS_BehaviorManager", u"behaviormanager", 0));
        visual->Node_ChildAttach(manager);
        manager->BehaviorManager_SetVisual(visual);
        auto* behavior = static_cast<TST_Behavior*>(m_Factory.Node_Create(u"SGS_TestBehavior", name, 0));
        manager->Node_ChildAttach(behavior);
        return behavior;
    }

    // The visual of the latest MakeBehavior call; a further call overwrites it.
    SGS_Visual* m_Visual = nullptr;
};

TEST_F(SgsBehaviorBuild, StandardChunksInOrderWithRisingSerial)
{
    auto* room = static_cast<SGD_ChatSceneController*>(m_Factory.Node_Create(u"SGD_ChatSceneController", u"room", 0));
    TST_Behavior* behavior = MakeBehavior(4, u"room-12");
    ASSERT_NE(behavior, nullptr);
    behavior->Behavior_GetScene()->Scene_SetRoomController(room);

    // The second argument is the state. 0 is a real state and writes key 2, whereas -1 writes no
    // state chunk, which is the only difference between the two key lists below.
    const Message first(behavior, 0);
    const Message second(behavior, -1);
    EXPECT_EQ(first.m_Owner, behavior);
    EXPECT_EQ(MsgKeys(first), "2,0,10,12,1,13,14,11");
    EXPECT_EQ(MsgKeys(second), "0,10,12,1,13,14,11");
    // Messages draw their serials from one running counter, so two built back to back differ by
    // exactly 1. No other message may be built between them.
    EXPECT_EQ(second.Message_GetChunk(SGS_Behavior::CHUNK_SERIAL)->m_Int64,
              first.Message_GetChunk(SGS_Behavior::CHUNK_SERIAL)->m_Int64 + 1);
    std::string text = MsgU8(first.Message_ToText());
    // The counter's starting point depends on what ran before, so the serial is read from the
    // message rather than written as a literal.
    const std::string serial = std::to_string(first.Message_GetChunk(SGS_Behavior::CHUNK_SERIAL)->m_Int64);
    // The last chunk holds INT64_MAX because the room controller has been given no server time
    // yet.
    EXPECT_EQ(text, "|2,1,0|0,0,room-12|10,3," + serial + "|12,1,3|1,0,UserWalk|13,1,1|14,1,0|11,3,9223372036854775807");
    EXPECT_TRUE(first.Message_IsForScene(behavior->Behavior_GetScene()));
    // Key 1 holds the behaviour's node name, "UserWalk", which is not its class name, so the class
    // test fails.
    EXPECT_FALSE(first.Message_IsBehaviorClass(behavior));

    // The current message's lasting animation is carried; the local-only flag is written.
    behavior->Behavior_SetMessage(new Message(MsgW("|15,0,n,wave|1,0,TestBehavior"), 0.0f, 0.0f));
    // "TestBehavior" matches the class registered as "SGS_TestBehavior".
    EXPECT_TRUE(behavior->Behavior_GetMessage().Message_IsBehaviorClass(behavior));
    behavior->Behavior_SetFlags(SGS_Behavior::FLAG_LOCAL_ONLY);
    const Message third(behavior, 7);
    // The carried animation is appended after the standard chunks, so their order does not change.
    EXPECT_EQ(MsgKeys(third), "2,0,10,12,1,13,14,11,15");
    EXPECT_EQ(MsgFound(third).find("14=1:1") != std::string::npos, true);
    EXPECT_EQ(MsgU8(third.Message_GetChunk(SGS_Behavior::CHUNK_LASTING_ANIMATION)->m_Text), "n,wave");
    behavior->Behavior_SetMessage(new Message(MsgW("|15,1,4"), 0.0f, 0.0f));
    // Key 15 of the current message is an integer here. The new message still gets the chunk, but
    // with an empty text.
    EXPECT_EQ(MsgU8(Message(behavior, 0).Message_GetChunk(SGS_Behavior::CHUNK_LASTING_ANIMATION)->m_Text), "");

    // Without a scene the message stays empty but keeps its owner.
    auto* loose = static_cast<TST_Behavior*>(m_Factory.Node_Create(u"SGS_TestBehavior", u"Loose", 0));
    // This behaviour was never attached to a manager, so it has no scene to take a key or time
    // from.
    const Message none(loose, 0);
    EXPECT_FALSE(none.ChunkedData_HasChunks());
    EXPECT_EQ(none.m_Owner, loose);
    EXPECT_FALSE(Message(nullptr, 0).ChunkedData_HasChunks());
    // Neither node was attached to a parent, so the test has to delete them itself.
    DeleteNode(loose);
    DeleteNode(room);
}

TEST_F(SgsBehaviorBuild, TimeChunkFromTheRoomOrPresenceClock)
{
    SGP_PresenceController presence(NET_TransportFactory{});
    // The server's greeting sets the presence clock.
    presence.OnEventHello(MOS_StringT<24, 1>(), MOS_StringT<24, 1>(), MOS_StringT<24, 1>(), 5000000);
    // The presence view answers from this controller's clock, so cases that fall back to presence
    // time start at 5000000.
    TST_GetPresenceView().serverTimeMs = [&presence] { return presence.Presence_GetServerClockMs(); };
    auto* room = static_cast<SGD_ChatSceneController*>(m_Factory.Node_Create(u"SGD_ChatSceneController", u"room", 0));
    struct Case
    {
        int32_t type;
        bool withRoom;
        uint64_t roomTime; // 0: the room clock is not synchronised
        int64_t expected;
        int64_t slack; // the clocks run on while the test does
    };
    // Scene type decides the clock. Type 4 uses the room's and gets INT64_MAX when there is no
    // room or its clock is unset; it does not fall back to presence. Types 1, 3 and 14 use
    // presence time, and type 1 does so even with a synchronised room attached.
    const Case cases[] = {
        {4, true, 0, INT64_MAX, 0},
        {4, true, 1700000000123, 1700000000123, 60000},
        {4, false, 1700000000123, INT64_MAX, 0},
        {1, true, 1700000000123, 5000000, 60000},
        {3, false, 0, 5000000, 60000},
        {14, false, 0, 5000000, 60000},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.type) + (c.withRoom ? " with room" : ""));
        // The scenes of earlier cases live until TearDown, so the names run from "room-a" to
        // "room-f" to stay distinct.
        const std::u16string name = u"room-" + std::u16string(1, char16_t(u'a' + index++));
        TST_Behavior* behavior = MakeBehavior(c.type, name.c_str());
        ASSERT_NE(behavior, nullptr);
        room->ChatSceneController_SetServerTime(c.roomTime);
        if (c.withRoom) behavior->Behavior_GetScene()->Scene_SetRoomController(room);
        const Message m(behavior, 0);
        ASSERT_TRUE(m.Message_HasChunk(SGS_Behavior::CHUNK_TIME));
        const int64_t time = m.Message_GetChunk(SGS_Behavior::CHUNK_TIME)->m_Int64;
        // Both bounds are needed: 5000000 with a slack of 60000 accepts 5000000 to 5060000. Where
        // INT64_MAX is expected, it is the lower bound that catches a wrong clock, since a smaller
        // time would pass the upper one.
        EXPECT_GE(time, c.expected);
        EXPECT_LE(time - c.expected, c.slack);
    }
    DeleteNode(room);
}

TEST_F(SgsBehaviorBuild, SceneKeys)
{
    int32_t own = 17;
    int32_t partner = 5;
    bool hasChat = true;
    TST_GetPresenceView().ownUserId = [&](int32_t& id) -> int32_t
    {
        id = own;
        return 1;
    };
    TST_GetSceneApplets().presenceChatPartner = [&](SGS_Scene*, int32_t& id) -> int32_t
    {
        id = partner;
        // The partner id is filled in even when the answer is 0, so the key code must go by the
        // return value and not by the id.
        return hasChat ? 1 : 0;
    };
    struct Case
    {
        int32_t type;
        const char16_t* name;
        int32_t own;
        int32_t partner;
        bool hasChat;
        const char* key;
    };
    // For type 3 the key is the name up to its first "-", then the smaller and the larger user id.
    // Users 17 and 5 thus both arrive at "privatechat-5-17", whichever side computes it. A name
    // without "-" leaves just "5-17", and no partner leaves the key empty. The other types use the
    // scene name unchanged, even when a partner is known.
    const Case cases[] = {
        {3, u"privatechat-a", 17, 5, true, "privatechat-5-17"},
        {3, u"privatechat-b", 5, 17, true, "privatechat-5-17"},
        {3, u"privatechat-a-b", 5, 17, true, "privatechat-5-17"},
        {3, u"privatechat", 5, 17, true, "5-17"},
        {3, u"privatechat-c", 5, 17, false, ""},
        {4, u"room-12", 5, 17, false, "room-12"},
        {1, u"avatar", 5, 17, false, "avatar"},
        {-1, u"loose", 5, 17, true, "loose"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Narrow(Text(c.name)) + " type " + std::to_string(c.type));
        own = c.own;
        partner = c.partner;
        hasChat = c.hasChat;
        SGS_Scene* scene = MakeScene(c.type, c.name);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(MsgU8(Message::Message_GetSceneKey(scene)), c.key);
        // A message is for the scene only under a non-empty key.
        Message m;
        m.Message_SetText(SGS_Behavior::CHUNK_SCENE, MsgW(c.key));
        // In the "privatechat-c" case the message's scene text and the scene's key are both empty;
        // comparing them alone would wrongly match.
        EXPECT_EQ(m.Message_IsForScene(scene), c.key[0] != 0);
        EXPECT_FALSE(Message().Message_IsForScene(scene));
    }
    EXPECT_EQ(MsgU8(Message::Message_GetSceneKey(nullptr)), "");
    EXPECT_FALSE(Message().Message_IsForScene(nullptr));
}

TEST_F(SgsBehaviorBuild, LastingCopyPositionAndAges)
{
    TST_Behavior* behavior = MakeBehavior(1, u"avatar");
    ASSERT_NE(behavior, nullptr);
    struct Case
    {
        Animation animation;
        bool lasting;
        const char* keys;
    };
    // The rows after the first change one thing at a time. The lasting copy, key 15, goes in ahead
    // of key 4 only for the first row; not asking for it, 4 in place of 5, the 0x100 value, an
    // animation given by type, or the name "dance-sit-1" each suppress it, while the animation
    // itself is still set.
    const Case cases[] = {
        {Animation::Animation_ByName(u"wave", 5, 0, 0, 1.0f, -1.0f, 0.35f, {}), true, "15,4"},
        {Animation::Animation_ByName(u"wave", 5, 0, 0, 1.0f, -1.0f, 0.35f, {}), false, "4"},
        {Animation::Animation_ByName(u"wave", 4, 0, 0, 1.0f, -1.0f, 0.35f, {}), true, "4"},
        {Animation::Animation_ByName(u"wave", 5, 0, 0x100, 1.0f, -1.0f, 0.35f, {}), true, "4"},
        {Animation::Animation_ByType(AnimationType::WALK, 5, 0, 0, 1.0f, -1.0f, 0.35f, {}), true, "4"},
        {Animation::Animation_ByName(u"dance-sit-1", 5, 0, 0, 1.0f, -1.0f, 0.35f, {}), true, "4"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(MsgU8(c.animation.Animation_ToText()));
        Message m;
        // A default message has no owner, and without one the lasting copy would be missing from
        // the first row too.
        m.m_Owner = behavior;
        EXPECT_TRUE(m.Message_SetAnimation(c.animation, SGS_Behavior::CHUNK_ANIMATION, c.lasting));
        EXPECT_EQ(MsgKeys(m), c.keys);
    }

    // The position is the body's current placement, added once.
    m_Visual->Body_SetPosition(MAT_Vector3{1.0f, 2.0f, 0.0f}, 0);
    Text expected;
    // The expected text comes from the visual's own writer at the same time value, 0, so the test
    // does not depend on how a placement is spelled.
    ASSERT_TRUE(m_Visual->Body_WriteCurrentPlacementText(0.3f, 0, expected));
    Message m(behavior, 0);
    EXPECT_TRUE(m.Message_AddPosition(0));
    EXPECT_EQ(MsgU8(m.Message_GetChunk(SGS_Behavior::CHUNK_PATH)->m_Text), MsgU8(expected));
    // The path chunk is already there, so a second call reports false instead of replacing it.
    EXPECT_FALSE(m.Message_AddPosition(0));

    // Ages run on the behaviour's scene clock from receipt and from creation.
    const Message received(MsgW("|1,0,UserWalk"), 5.0f, 2.0f);
    // The second time is how old the message already was on receipt: 5 - 2 gives a creation time
    // of 3.
    EXPECT_FLOAT_EQ(received.m_CreationTime, 3.0f);
    EXPECT_FLOAT_EQ(received.m_ReceiptTime, 5.0f);
    const float now = behavior->Behavior_GetScene()->Scene_GetTime();
    // Unlike the stamp age, this is not held at 0: a scene clock reading 1 would give -4.
    EXPECT_FLOAT_EQ(received.Message_GetAge(behavior), now - 5.0f);
    EXPECT_FLOAT_EQ(received.Message_GetAgeSinceCreation(behavior), now - 3.0f);
    // Without a behaviour there is no scene clock to measure against, and the age is exactly 0.
    EXPECT_EQ(received.Message_GetAge(nullptr), 0.0f);
    EXPECT_EQ(received.Message_GetAgeSinceCreation(nullptr), 0.0f);
}
