// Animation nodes: sequences played over the UI clock with cross-fades and the hand-over from a
// transition to the loop of the state it enters, the layout and archive forms, clones, validation
// and archive records that lie about their counts.
#include "ui/usi_node_animation.h"

#include "files/rti_archive.h"
#include "ui/ui_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace ui_test;

namespace
{
using Animation = USI_Node_Animation;
using Sequence = USI_Node_Animation::Sequence;
using KeyValue = USI_Node_Animation::KeyValue;

struct PositionKey
{
    float time;
    float x; // the position's x; every other float keeps the keyframe default
};

// Keys are appended in the order given and not sorted by time, which some tests rely on. The
// result comes from a plain new; the tests hand it to a node through AddSequence.
Sequence* MakeSequence(const char* from, const char* to, const std::vector<PositionKey>& keys,
                       int32_t interpolation = 0)
{
    auto* s = new Sequence();
    s->StateStart = from;
    s->StateEnd = to;
    s->InterpolationType = interpolation;
    for (const PositionKey& k : keys)
    {
        Animation::Keyframe frame;
        frame.Time = k.time;
        frame.Value.Position.x = k.x;
        s->Keyframes.Array_Append(frame);
    }
    return s;
}

// Null gives an empty name, so a test that finds no current sequence fails on the comparison
// instead of dereferencing null.
std::string NameOf(const Sequence* s)
{
    return s ? Narrow(s->GetName()) : "";
}

// Writes the bytes of the value as they lie in memory, without padding or alignment between items.
// The type of the argument therefore sets the width in the record, which is why callers cast
// counts to int32_t.
template <class T> void Append(std::vector<uint8_t>& out, T value)
{
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

void AppendString(std::vector<uint8_t>& out, const std::u16string& text)
{
    // The length counts 16-bit units, not bytes, and no terminator follows the text.
    Append(out, int32_t(text.size()));
    for (char16_t c : text) Append(out, c);
}

// A node's own record: the name, position, rotation, scale and colour, then the child count.
void AppendGroupRecord(std::vector<uint8_t>& out, const std::u16string& name, const KeyValue& pose)
{
    AppendString(out, name);
    for (int32_t k = 0; k < KeyValue::kFloats; ++k) Append(out, pose.Floats()[k]);
    Append(out, int32_t(0));
}

// Serialises twice: a pass without a buffer counts the bytes, then a second pass writes into a
// buffer of exactly that size. The node is not const here because writing can change its pose.
std::vector<uint8_t> Archived(USI_Node* node)
{
    RTI_Archive size(RTI_Archive::MODE_SIZE, nullptr, 0);
    node->RTI_Serialize(size);
    std::vector<uint8_t> bytes(size_t(size.Archive_GetByteCount()));
    RTI_Archive out(RTI_Archive::MODE_WRITE, bytes.data(), int64_t(bytes.size()));
    node->RTI_Serialize(out);
    // Both passes must agree on the size; a field handled in just one of the two modes would show
    // here.
    EXPECT_EQ(out.Archive_GetByteCount(), int64_t(bytes.size()));
    return bytes;
}

class AnimationTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        SetTime(0.0f);
    }
    // The UI clock stands at the time.
    void SetTime(float time)
    {
        m_Device->m_ClockFlags = 0;
        m_Device->m_ClockValue = time;
    }
    // One update at the time.
    void UpdateAt(Animation* node, float time)
    {
        // The clock has to be set first, because Update takes its time from the device and not
        // from an argument.
        SetTime(time);
        node->Update();
    }
    Animation* MakeAnimation(const char* name = "A") { return Make<Animation>("Animation", name); }
    static bool Fading(const Animation* node) { return node->m_Flags & Animation::FLAG_TRANSITION_ACTIVE; }
};

// ---- sequences and playback ----

TEST_F(AnimationTest, SequenceNamesAndTheLoopFallBack)
{
    auto owner = Own(MakeAnimation());
    auto* node = static_cast<Animation*>(owner.get());
    node->AddSequence(MakeSequence("Normal", "Normal", {{0, 1}, {1, 2}}));
    EXPECT_EQ(NameOf(node->SequenceList[0]), "Normal (Loop)");
    // This one is never added to the node. It serves to check the name of a transition, and the
    // StartSequence below must not find it.
    Sequence transition;
    transition.StateStart = "BeforeAppear";
    transition.StateEnd = "Normal";
    EXPECT_EQ(NameOf(&transition), "BeforeAppear->Normal");

    SetTime(3.0f);
    // No transition from BeforeAppear to Normal is stored, so the loop of the target state starts
    // instead, with the clock's 3.0 as its start time.
    node->StartSequence(u"BeforeAppear", u"Normal");
    EXPECT_EQ(node->CurrentSequence, node->SequenceList[0]);
    EXPECT_EQ(node->StartTime, 3.0f);
    // Neither the transition nor a loop of the entered state: the loop goes on untouched.
    SetTime(4.0f);
    node->StartSequence(u"BeforeAppear", u"Pressed");
    EXPECT_EQ(node->CurrentSequence, node->SequenceList[0]);
    EXPECT_EQ(node->StartTime, 3.0f);
}

TEST_F(AnimationTest, ATransitionCrossFadesFromTheStartValue)
{
    auto owner = Own(MakeAnimation());
    auto* node = static_cast<Animation*>(owner.get());
    node->AddSequence(MakeSequence("BeforeAppear", "Normal", {{0, 0}, {1, 8}}));
    // Builds the tracks. StartSequence needs the duration that comes with them: without it the
    // duration is 0 and there would be no cross-fade.
    node->CreateResources(1);
    // The value to fade from, far outside the sequence's range of 0 to 8, so that its share in a
    // blend is easy to see.
    node->m_Position.x = 100;
    SetTime(10.0f);
    node->StartSequence(u"BeforeAppear", u"Normal");
    // The default cross-fade of 0.25 is shorter than the transition's 1 second, so it is used in
    // full.
    EXPECT_EQ(node->ActiveTransitionLength, 0.25f);
    ASSERT_TRUE(Fading(node));

    struct Step
    {
        float time;
        float x;
        bool fading;
    };
    // Sequence values 0.5, 1, 1.5 and 2: half of each at 10.0625, the pure value from 10.125.
    const Step steps[] = {{10.0625f, 0.5f * 100 + 0.5f * 0.5f, true},
                          {10.125f, 1.0f, true},
                          {10.1875f, 1.5f, true},
                          {10.25f, 2.0f, false}};
    // The blend is complete after half the cross-fade, while the flag stays set for its full
    // length. At 10.0625 the weight is 0.0625 / 0.125 = 0.5, which gives 50.25. At 10.125 the
    // start value is gone but the node still counts as fading, and at 10.25 the flag drops.
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.time);
        UpdateAt(node, s.time);
        EXPECT_FLOAT_EQ(node->m_Position.x, s.x);
        EXPECT_EQ(Fading(node), s.fading);
    }

    // A longer cross-fade than the transition lasts only as long as the transition.
    node->SequenceList[0]->Keyframes[1].Time = 0.5f;
    // Needed again after the keyframe was moved: the duration must become 0.5 before StartSequence
    // limits the cross-fade by it.
    node->CreateResources(1);
    node->TransitionLength = 2.0f;
    node->m_Position.x = 100;
    SetTime(20.0f);
    node->StartSequence(u"BeforeAppear", u"Normal");
    // The smaller of the requested 2.0 and the duration of 0.5.
    EXPECT_EQ(node->ActiveTransitionLength, 0.5f);
    UpdateAt(node, 20.125f); // sequence at 2, blend halfway
    // 0.125 into a sequence of 0.5 gives 8 * 0.25 = 2, and the weight is 0.125 / 0.25 = 0.5, so
    // the result is 51.
    EXPECT_FLOAT_EQ(node->m_Position.x, 0.5f * 100 + 0.5f * 2);
    UpdateAt(node, 20.375f);
    // 0.375 / 0.5 of the way to 8. The blend ended at 0.25, so nothing of the 100 is left although
    // the flag is still set.
    EXPECT_FLOAT_EQ(node->m_Position.x, 6.0f);
    EXPECT_TRUE(Fading(node));
    UpdateAt(node, 20.5f);
    EXPECT_FALSE(Fading(node));
}

TEST_F(AnimationTest, AOneKeyframeSequenceShowsItsKeyframeWithoutAFade)
{
    auto owner = Own(MakeAnimation());
    auto* node = static_cast<Animation*>(owner.get());
    node->AddSequence(MakeSequence("BeforeAppear", "Normal", {{0, 5}}));
    node->CreateResources(1);
    node->m_Position.x = 100;
    // Left over on purpose, as if an earlier fade were running: StartSequence has to clear it when
    // the new sequence has no duration.
    node->m_Flags = Animation::FLAG_TRANSITION_ACTIVE;
    SetTime(1.0f);
    node->StartSequence(u"BeforeAppear", u"Normal");
    EXPECT_FALSE(Fading(node));
    // No time has passed since the start, yet a sequence of duration 0 is over at once: the update
    // applies its keyframe and then lets go of it.
    UpdateAt(node, 1.0f);
    EXPECT_EQ(node->m_Position.x, 5.0f);
    EXPECT_EQ(node->CurrentSequence, nullptr); // ended, and no loop to go on with
}

TEST_F(AnimationTest, AConstantLoopIsFadedIntoAndAppliedAtEveryUpdate)
{
    // Two equal keyframes fade in like any loop; one keyframe shows at once. Either way a value
    // written over the node's own is replaced at the next update.
    for (bool twoKeys : {true, false})
    {
        SCOPED_TRACE(twoKeys);
        auto owner = Own(MakeAnimation());
        auto* node = static_cast<Animation*>(owner.get());
        node->AddSequence(MakeSequence("Normal", "Normal",
                                       twoKeys ? std::vector<PositionKey>{{0, 5}, {1, 5}}
                                               : std::vector<PositionKey>{{0, 5}}));
        node->CreateResources(1);
        node->TransitionLength = 0.25f;
        node->m_Position.x = 100;
        SetTime(10.0f);
        node->StartSequence(u"Normal", u"Normal");
        // With two keyframes the duration is 1 and a fade starts. With one keyframe it is 0, so
        // there is nothing to fade over.
        EXPECT_EQ(Fading(node), twoKeys);
        UpdateAt(node, 10.0625f);
        EXPECT_FLOAT_EQ(node->m_Position.x, twoKeys ? 0.5f * 100 + 0.5f * 5 : 5.0f);
        UpdateAt(node, 10.125f);
        EXPECT_FLOAT_EQ(node->m_Position.x, 5.0f);
        // The times lie inside the first round, exactly on its end and in a much later round. The
        // loop must not end or skip the write at any of them.
        for (float time : {10.5f, 11.0f, 37.25f})
        {
            node->m_Position.x = 100;
            // Alpha is spoiled too, because the keyframe replaces the whole pose: its default
            // alpha of 1 must come back along with the position.
            node->m_Color.a = 0.5f;
            UpdateAt(node, time);
            EXPECT_EQ(node->m_Position.x, 5.0f);
            EXPECT_EQ(node->m_Color.a, 1.0f);
        }
        EXPECT_EQ(NameOf(node->CurrentSequence), "Normal (Loop)");
    }
}

// The keyframes are listed out of time order, as 0, 1 and 0.5. Playback goes by time, from 0 over
// 4 to 10, but the end applies the keyframe that stands last in the list. The node therefore jumps
// to 4 instead of staying at 10.
TEST_F(AnimationTest, ATransitionEndsOnTheKeyframeListedLastThenPlaysTheLoop)
{
    for (bool withLoop : {false, true})
    {
        SCOPED_TRACE(withLoop);
        auto owner = Own(MakeAnimation());
        auto* node = static_cast<Animation*>(owner.get());
        // Without a cross-fade the expected values below are those of the sequence alone.
        node->TransitionLength = 0.0f;
        node->AddSequence(MakeSequence("BeforeAppear", "Normal", {{0, 0}, {1, 10}, {0.5f, 4}}));
        if (withLoop) node->AddSequence(MakeSequence("Normal", "Normal", {{0, 20}, {1, 30}}));
        node->CreateResources(1);
        SetTime(2.0f);
        node->StartSequence(u"BeforeAppear", u"Normal");
        UpdateAt(node, 2.25f);
        EXPECT_FLOAT_EQ(node->m_Position.x, 2.0f);
        UpdateAt(node, 2.75f);
        // Halfway between the keyframes at 0.5 and 1 in time order: 4 + 0.5 * 6.
        EXPECT_FLOAT_EQ(node->m_Position.x, 7.0f);
        UpdateAt(node, 3.0f);
        EXPECT_EQ(node->m_Position.x, 4.0f);
        if (!withLoop)
        {
            EXPECT_EQ(node->CurrentSequence, nullptr);
            // With no current sequence an update leaves the pose as it was.
            UpdateAt(node, 3.5f);
            EXPECT_EQ(node->m_Position.x, 4.0f);
            continue;
        }
        // The same update that ends the transition starts the loop, so the node is never without a
        // sequence in between. The loop counts from 3.0, the time of that update.
        ASSERT_EQ(NameOf(node->CurrentSequence), "Normal (Loop)");
        EXPECT_EQ(node->StartTime, 3.0f);
        // The loop cross-fades from the keyframe just applied.
        node->TransitionLength = 0.25f;
        // The hand-over ran with a cross-fade of 0, so the loop is started again with 0.25. The
        // clock still stands at 3.0 and the node at 4, and these become the start time and the
        // value to fade from.
        node->StartSequence(u"Normal", u"Normal");
        UpdateAt(node, 3.0625f);
        // The loop is at 20 + 10 * 0.0625 = 20.625 and the weight is 0.0625 / 0.125 = 0.5, which
        // gives 12.3125.
        EXPECT_FLOAT_EQ(node->m_Position.x, 0.5f * 4 + 0.5f * 20.625f);
        // 1.5 seconds after the start, a loop of 1 second is at 0.5 again, halfway from 20 to 30.
        UpdateAt(node, 4.5f);
        EXPECT_FLOAT_EQ(node->m_Position.x, 25.0f); // the loop wraps
    }
}

TEST_F(AnimationTest, GlobalTimeLoopsShareTheirPhase)
{
    auto owner = Own(MakeAnimation("R"));
    auto* root = static_cast<Animation*>(owner.get());
    Animation* nodes[2] = {MakeAnimation("a"), MakeAnimation("b")};
    // Different starts, to tell the two time bases apart. Counted from their own starts the loops
    // would be at 0 and at 2 when the clock is 5.0. On the global clock both are 1 second into
    // their 2 seconds, which gives 4.
    float started[2] = {3.0f, 4.5f};
    for (int i = 0; i < 2; ++i)
    {
        root->InsertChild(nodes[i], -1);
        Sequence* loop = MakeSequence("Normal", "Normal", {{0, 0}, {2, 8}});
        loop->UseGlobalTime = 1;
        nodes[i]->AddSequence(loop);
        SetTime(started[i]);
        nodes[i]->StartSequence(u"Normal", u"Normal");
    }
    // Updating the root is enough, as it passes the update on to its children.
    UpdateAt(root, 5.0f);
    EXPECT_FLOAT_EQ(nodes[0]->m_Position.x, 4.0f);
    EXPECT_FLOAT_EQ(nodes[1]->m_Position.x, 4.0f);
}

TEST_F(AnimationTest, ShowSequenceStartAndReleaseResourcesStopPlayback)
{
    auto owner = Own(MakeAnimation());
    auto* node = static_cast<Animation*>(owner.get());
    // The last keyframe listed is neither the first nor the latest in time, so the 6 of the start,
    // the 7 of the stop and the 10 at time 1 cannot be mixed up.
    node->AddSequence(MakeSequence("BeforeAppear", "Normal", {{0, 6}, {1, 10}, {0.5f, 7}}));
    node->AddSequence(MakeSequence("Normal", "Normal", {{0, 1}, {1, 2}}));
    node->CreateResources(1);

    node->StartSequence(u"Normal", u"Normal");
    // Ends the running loop and puts the node on the first keyframe of the named sequence, without
    // playing that sequence.
    node->ShowSequenceStart(u"BeforeAppear", u"Normal");
    EXPECT_EQ(node->CurrentSequence, nullptr);
    EXPECT_EQ(node->m_Position.x, 6.0f);

    SetTime(1.0f);
    node->StartSequence(u"BeforeAppear", u"Normal");
    UpdateAt(node, 1.25f);
    EXPECT_FLOAT_EQ(node->m_Position.x, 6.5f);
    // Stopping in the middle of a transition does not leave the node at 6.5: it goes to the pose
    // in which the transition would have ended.
    node->ReleaseResources();
    EXPECT_EQ(node->CurrentSequence, nullptr);
    EXPECT_EQ(node->m_Position.x, 7.0f); // the last keyframe listed
    for (const Sequence* s : node->SequenceList)
    {
        EXPECT_EQ(s->TrackBuilt, 0);
        EXPECT_EQ(s->track.GetKeyCount(), 0);
        EXPECT_EQ(s->GetDuration(), 0.0f);
    }
    // Before the next CreateResources the sequence's duration is 0: no cross-fade.
    node->m_Position.x = 100;
    SetTime(2.0f);
    node->StartSequence(u"BeforeAppear", u"Normal");
    EXPECT_EQ(node->ActiveTransitionLength, 0.0f);
    UpdateAt(node, 2.25f);
    // Sampling still works after the release: a quarter second in, halfway between 6 at time 0 and
    // 7 at 0.5.
    EXPECT_FLOAT_EQ(node->m_Position.x, 6.5f);
    EXPECT_FALSE(Fading(node));
}

TEST_F(AnimationTest, SetStateStartsFromTheStateTheNodeIsIn)
{
    auto owner = Own(MakeAnimation());
    auto* node = static_cast<Animation*>(owner.get());
    node->AddSequence(MakeSequence("Normal", "Normal", {{0, 1}}));
    node->AddSequence(MakeSequence("Normal", "Pressed", {{0, 2}, {1, 3}}));
    node->AddSequence(MakeSequence("Pressed", "Pressed", {{0, 4}}));
    node->AddSequence(MakeSequence("Hover", "Hover", {{0, 5}}));
    // Idle: from "Normal", so the authored transition plays.
    Animation::Animation_SetState(node, u"Pressed");
    EXPECT_EQ(NameOf(node->CurrentSequence), "Normal->Pressed");
    // From "Pressed" to "Hover" nothing is authored: the loop of "Hover".
    Animation::Animation_SetState(node, u"Hover");
    EXPECT_EQ(NameOf(node->CurrentSequence), "Hover (Loop)");
    // A null node is accepted and the call just returns.
    Animation::Animation_SetState(nullptr, u"Hover");
}

// ---- forms ----

TEST_F(AnimationTest, LayoutTextReadsAndWritesBackEqual)
{
    auto owner = Own(MakeAnimation("Fade"));
    auto* node = static_cast<Animation*>(owner.get());
    node->TransitionLength = 0.5f;
    // Interpolation type 1 is the one that the layout text writes as Cubic. The sequence list and
    // the keyframe list keep their order in the text, which the indexed checks further down need.
    Sequence* loop = MakeSequence("Normal", "Normal", {{0, 1}, {1.5f, -2}}, 1);
    loop->UseGlobalTime = 1;
    // These values differ from the defaults and mostly from each other, so that a dropped or
    // swapped component is noticed. They are exact binary fractions or whole numbers, so the way
    // through decimal text can give back identical bytes.
    loop->Keyframes[1].Value.Rotation = {0.5f, {0, 1, 0}};
    loop->Keyframes[1].Value.Scale = {2, 3, 4};
    loop->Keyframes[1].Value.Color = {0.25f, 0.5f, 0.75f, 0.125f};
    node->AddSequence(loop);
    node->AddSequence(MakeSequence("BeforeAppear", "Normal", {{0, 3}}));
    node->InsertChild(Make("Group", "Inside"), -1);

    const std::string text = SaveTree(node);
    for (const char* item : {"[Sequence0]", "[Sequence1]", "[Keyframe0]", "[Keyframe1]", "StateStart",
                             "InterpolationType_Enum = \"Cubic\"", "UseGlobalTime_Enum = \"True\"",
                             "TransitionLength_F32"})
        EXPECT_NE(text.find(item), std::string::npos) << item << "\n" << text;
    // The node's own pose is played, never stored as properties.
    const std::string properties = text.substr(0, text.find("[Child0]"));
    EXPECT_EQ(properties.find("Position"), std::string::npos) << properties;
    EXPECT_EQ(properties.find("Color"), std::string::npos) << properties;

    auto loaded = Own(LoadTree(m_Device, text));
    auto* copy = Animation::DynamicCast(loaded.get());
    ASSERT_NE(copy, nullptr);
    // Saving the loaded tree must give the same text again. This also covers items that the checks
    // below do not look at.
    EXPECT_EQ(SaveTree(copy), text);
    ASSERT_EQ(copy->SequenceList.size(), 2u);
    EXPECT_EQ(copy->TransitionLength, 0.5f);
    const Sequence& read = *copy->SequenceList[0];
    EXPECT_EQ(read.InterpolationType, 1);
    EXPECT_EQ(read.UseGlobalTime, 1);
    ASSERT_EQ(read.Keyframes.Array_GetCount(), 2);
    EXPECT_EQ(std::memcmp(&read.Keyframes[1], &loop->Keyframes[1], sizeof(Animation::Keyframe)), 0);
    EXPECT_EQ(copy->GetNumOfChildren(), 1);
}

TEST_F(AnimationTest, MissingItemsKeepTheirDefaults)
{
    const std::string layout = "[UIFile]\n{\nType = \"Animation\"\n[Properties]\n{\nName_String = \"A\"\n}\n"
                               "[Sequence0]\n{\nStateStart = \"Normal\"\nStateEnd = \"Normal\"\n"
                               "[Keyframe0]\n{\nTime_F32 = 0.5\n}\n}\n}\n";
    auto loaded = Own(LoadTree(m_Device, layout));
    auto* node = static_cast<Animation*>(loaded.get());
    ASSERT_EQ(node->SequenceList.size(), 1u);
    const Sequence& s = *node->SequenceList[0];
    EXPECT_EQ(s.InterpolationType, 0);
    EXPECT_EQ(s.UseGlobalTime, 0);
    EXPECT_EQ(node->TransitionLength, 0.25f);
    ASSERT_EQ(s.Keyframes.Array_GetCount(), 1);
    // A default keyframe with just the time changed, compared byte for byte with the one read from
    // a section that names nothing but its time.
    Animation::Keyframe expected;
    expected.Time = 0.5f;
    EXPECT_EQ(std::memcmp(&s.Keyframes[0], &expected, sizeof expected), 0);
    // These three are spelled out because the comparison above would still pass if the defaults
    // themselves were changed.
    EXPECT_EQ(s.Keyframes[0].Value.Rotation.axis.z, 1.0f);
    EXPECT_EQ(s.Keyframes[0].Value.Scale.y, 1.0f);
    EXPECT_EQ(s.Keyframes[0].Value.Color.a, 1.0f);
}

TEST_F(AnimationTest, AMissingStateStartIsTheReadersStopOrStaysEmpty)
{
    const std::string layout = "[UIFile]\n{\nType = \"Animation\"\n[Properties]\n{\n}\n"
                               "[Sequence0]\n{\nStateEnd = \"Normal\"\n}\n}\n";
    // The delete releases the tree in case the load does not stop, so that a failing test does not
    // leak as well.
    ExpectStop([&] { delete LoadTree(m_Device, layout); }, u"DesFile Error",
               u"Data \"StateStart\" not found. (Section: \"Sequence0\", File: \"test.usi\")");
    m_Device->GarbageCollect();
    // With checks off the same layout loads and the missing item stays empty. The flag is global,
    // so it has to be 1 again before the next test that expects a stop.
    MOS_CheckFlag = 0;
    auto loaded = Own(LoadTree(m_Device, layout));
    MOS_CheckFlag = 1;
    auto* node = static_cast<Animation*>(loaded.get());
    ASSERT_EQ(node->SequenceList.size(), 1u);
    EXPECT_TRUE(node->SequenceList[0]->StateStart.StringMemory_IsEmpty());
    EXPECT_EQ(Narrow(node->SequenceList[0]->StateEnd), "Normal");
}

TEST_F(AnimationTest, TheArchiveRecordByteForByte)
{
    auto owner = Own(MakeAnimation("A"));
    auto* node = static_cast<Animation*>(owner.get());
    node->m_Position = {1, 2, 3};
    node->m_Color = {1, 1, 1, 0.5f};
    node->TransitionLength = 0.75f;
    Sequence* loop = MakeSequence("Normal", "Normal", {{0, 4}, {1, 5}}, 1);
    loop->UseGlobalTime = 1;
    node->AddSequence(loop);
    node->AddSequence(MakeSequence("BeforeAppear", "Normal", {{0, 6}}));

    // The record is built by hand in the order of the format: the group's record, the number of
    // sequences, the transition length, then the sequences one after another. A change of order or
    // width in the serialiser breaks archives already written, and this comparison shows it.
    std::vector<uint8_t> expected;
    AppendGroupRecord(expected, u"A", node->GetValue()); // kept: the node has a "Normal" loop
    Append(expected, int32_t(2));
    Append(expected, 0.75f);
    for (const Sequence* s : node->SequenceList)
    {
        AppendString(expected, Std(s->StateStart));
        AppendString(expected, Std(s->StateEnd));
        Append(expected, s->InterpolationType);
        Append(expected, s->Keyframes.Array_GetCount());
        for (const Animation::Keyframe& k : s->Keyframes)
        {
            Append(expected, k.Time);
            for (int32_t f = 0; f < KeyValue::kFloats; ++f) Append(expected, k.Value.Floats()[f]);
        }
        // Follows the keyframes and not the other settings of the sequence, so a reader reaches it
        // after consuming exactly the stated number of keyframes.
        Append(expected, s->UseGlobalTime);
    }
    std::vector<uint8_t> bytes = Archived(node);
    EXPECT_EQ(bytes, expected);

    // Read back into a node that plays: playback stops, the sequences are replaced.
    auto readOwner = Own(MakeAnimation("B"));
    auto* read = static_cast<Animation*>(readOwner.get());
    read->AddSequence(MakeSequence("Old", "Old", {{0, 1}}));
    // The current sequence now points into the list that the read replaces. It has to be null
    // afterwards, or it would refer to a sequence that is gone.
    read->StartSequence(u"Old", u"Old");
    RTI_Archive in(RTI_Archive::MODE_READ, bytes.data(), int64_t(bytes.size()));
    read->RTI_Serialize(in);
    EXPECT_FALSE(in.Archive_IsCorrupt());
    EXPECT_EQ(in.Archive_GetBytesLeft(), 0);
    EXPECT_EQ(read->CurrentSequence, nullptr);
    ASSERT_EQ(read->SequenceList.size(), 2u);
    // Writing the read node again compares the name, the pose and the sequences in one step. The
    // pose survives this because the node read has a Normal loop.
    EXPECT_EQ(Archived(read), bytes);
}

TEST_F(AnimationTest, WritingWithoutANormalLoopStoresTheNeutralPose)
{
    auto owner = Own(MakeAnimation("A"));
    auto* node = static_cast<Animation*>(owner.get());
    node->AddSequence(MakeSequence("BeforeAppear", "Normal", {{0, 6}}));
    node->m_Position = {5, 6, 7};
    node->m_Rotation = {1, {1, 0, 0}};
    node->m_Scale = {2, 2, 2};
    node->m_Color = {0.5f, 0.5f, 0.5f, 0.5f};
    // Archiving changes the node itself: without a Normal loop the pose is set to neutral before
    // it is written, as the last checks confirm.
    const std::vector<uint8_t> bytes = Archived(node);
    std::vector<uint8_t> pose;
    AppendGroupRecord(pose, u"A", KeyValue());
    ASSERT_GE(bytes.size(), pose.size());
    // Just the front of the record is compared, since the sequences follow it.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(pose.size())), pose);
    // The live node keeps the neutral pose too.
    EXPECT_EQ(node->m_Position.x, 0.0f);
    EXPECT_EQ(node->m_Rotation.angle, 0.0f);
    EXPECT_EQ(node->m_Scale.x, 1.0f);
    EXPECT_EQ(node->m_Color.a, 1.0f);
}

TEST_F(AnimationTest, AClonePlaysItsOwnSequences)
{
    auto owner = Own(MakeAnimation("A"));
    auto* node = static_cast<Animation*>(owner.get());
    node->TransitionLength = 0.5f;
    node->AddSequence(MakeSequence("Normal", "Normal", {{0, 1}, {1, 2}}));
    node->AddSequence(MakeSequence("BeforeAppear", "Normal", {{0, 3}, {1, 4}}));
    node->CreateResources(1);
    node->m_Position.x = 50;
    SetTime(7.0f);
    node->StartSequence(u"BeforeAppear", u"Normal");

    // Taken in the middle of a transition, so that the playback state has to be carried over along
    // with the sequences.
    auto cloneOwner = Own(node->Clone());
    auto* clone = Animation::DynamicCast(cloneOwner.get());
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(clone->SequenceList.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        // The clone holds copies at other addresses. Shared sequences would tie the two nodes'
        // tracks and lifetimes together.
        EXPECT_NE(clone->SequenceList[i], node->SequenceList[i]);
        EXPECT_EQ(NameOf(clone->SequenceList[i]), NameOf(node->SequenceList[i]));
        EXPECT_EQ(clone->SequenceList[i]->Keyframes[1].Value.Position.x,
                  node->SequenceList[i]->Keyframes[1].Value.Position.x);
        // The source has built tracks by now, but the copies start without one.
        EXPECT_EQ(clone->SequenceList[i]->TrackBuilt, 0);
    }
    // The pointer is translated to the clone's own entry at the same index. A plain copy of it
    // would point into the source's list.
    EXPECT_EQ(clone->CurrentSequence, clone->SequenceList[1]);
    EXPECT_EQ(clone->StartTime, 7.0f);
    EXPECT_EQ(clone->TransitionLength, 0.5f);
    EXPECT_EQ(clone->ActiveTransitionLength, 0.5f);
    EXPECT_TRUE(Fading(clone));
    // Both fade from the same start value to the same sequence.
    UpdateAt(node, 7.125f);
    // The clock already stands at 7.125 from the line before, so both nodes are updated for the
    // same moment.
    clone->Update();
    EXPECT_FLOAT_EQ(clone->m_Position.x, node->m_Position.x);
    // The cross-fade of 0.5 has its blend done after 0.25, so the weight at 0.125 is 0.5. The
    // sequence is at 3.125 by then, and the result is 26.5625.
    EXPECT_FLOAT_EQ(clone->m_Position.x, 0.5f * 50 + 0.5f * 3.125f);
}

TEST_F(AnimationTest, AddingADuplicateKeyIsAStop)
{
    auto owner = Own(MakeAnimation("A"));
    auto* node = static_cast<Animation*>(owner.get());
    node->AddSequence(MakeSequence("Normal", "Normal", {{0, 1}}));
    // The names of the two states form the key, so a different keyframe value does not make the
    // sequence a new one. The stop comes before the append and leaves the list at one entry.
    ExpectStop([&] { node->AddSequence(MakeSequence("Normal", "Normal", {{0, 2}})); },
               u"USI_Node_Animation::AddSequence()", u"Duplicate sequence key");
    EXPECT_EQ(node->SequenceList.size(), 1u);
    // With checks off the duplicate is appended all the same. The validation test uses this to
    // build its faulty lists.
    MOS_CheckFlag = 0;
    node->AddSequence(MakeSequence("Normal", "Normal", {{0, 2}}));
    MOS_CheckFlag = 1;
    EXPECT_EQ(node->SequenceList.size(), 2u);
}

// ---- validation ----

TEST_F(AnimationTest, ValidateNamesTheFirstFault)
{
    struct Case
    {
        // A function and not a finished list, so the sequences are created when their case runs
        // and go straight to the node under test.
        std::vector<Sequence*> (*sequences)();
        const char* message; // null: valid
    };
    // The last case marks the limits of the rules: interpolation type 1 passes where 2 is refused,
    // and a transition with a single keyframe at time 0 is complete.
    const Case cases[] = {
        {[] { return std::vector<Sequence*>{MakeSequence("", "Normal", {{0, 1}})}; }, "Sequence key empty."},
        {[] {
             return std::vector<Sequence*>{MakeSequence("Normal", "Normal", {{0, 1}}),
                                           MakeSequence("Normal", "Normal", {{0, 1}})};
         },
         "Duplicate sequence key: Normal (Loop)"},
        {[] { return std::vector<Sequence*>{MakeSequence("Normal", "Normal", {})}; },
         "Sequence without a keyframe (Sequence Normal (Loop))"},
        {[] { return std::vector<Sequence*>{MakeSequence("Normal", "Normal", {{0, 1}, {-1, 1}})}; },
         "Negative keyframe time: -1.0 (Sequence Normal (Loop))"},
        {[] { return std::vector<Sequence*>{MakeSequence("Normal", "Normal", {{0, 1}, {0.5f, 1}, {0.5f, 2}})}; },
         "Duplicate keyframe time: 0.5 (Sequence Normal (Loop))"},
        {[] { return std::vector<Sequence*>{MakeSequence("BeforeAppear", "Normal", {{0.5f, 1}, {1, 1}})}; },
         "First keyframe not at time 0 (Sequence BeforeAppear->Normal)"},
        {[] { return std::vector<Sequence*>{MakeSequence("Normal", "Normal", {{0, 1}}, 2)}; },
         "Invalid interpolation type (Sequence Normal (Loop))"},
        {[] {
             return std::vector<Sequence*>{MakeSequence("Normal", "Normal", {{0, 1}, {1, 2}}, 1),
                                           MakeSequence("BeforeAppear", "Normal", {{0, 1}})};
         },
         nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message ? c.message : "valid");
        auto parent = Own(Make("Group", "Win"));
        auto* node = MakeAnimation("A");
        // The parent is there for the message, which names the node by its path: Win/A here, and
        // plain A for the node without a parent at the end.
        static_cast<USI_Node_Group*>(parent.get())->InsertChild(node, -1);
        MOS_CheckFlag = 0; // duplicates are appended
        for (Sequence* s : c.sequences()) node->AddSequence(s);
        MOS_CheckFlag = 1;
        if (!c.message)
        {
            EXPECT_EQ(node->Validate(1), 1);
            continue;
        }
        ExpectStop([&] { node->Validate(1); }, u"Animation [Win/A] Consistency Failure", Wide(c.message));
        MOS_CheckFlag = 0;
        // With checks off the same fault is reported through the return value alone.
        EXPECT_EQ(node->Validate(1), 0);
        MOS_CheckFlag = 1;
    }

    auto owner = Own(MakeAnimation("A"));
    auto* node = static_cast<Animation*>(owner.get());
    node->AddSequence(MakeSequence("Normal", "Normal", {{0, 1}}));
    Sequence stranger;
    // A current sequence that is not in the node's list is a fault of its own, even though the
    // list is valid.
    node->CurrentSequence = &stranger;
    ExpectStop([&] { node->Validate(1); }, u"Animation [A] Consistency Failure", u"Current sequence invalid.");
    // The stranger is declared after the owner and so is destroyed before it. Without the reset
    // the node would be destroyed with a pointer to a dead sequence.
    node->CurrentSequence = nullptr;
}

// ---- hostile archives ----

TEST_F(AnimationTest, HostileCountsAreRefusedBeforeAnythingIsMade)
{
    // Builds a record that holds exactly one sequence, whatever the counts claim. The keyframe
    // bytes are given separately from the keyframe count, so that the two can contradict each
    // other. One keyframe takes 60 bytes: its time and the 14 floats of position, rotation, scale
    // and colour.
    auto record = [](int32_t sequences, int32_t keyframes, int32_t keyframeBytes)
    {
        std::vector<uint8_t> bytes;
        AppendGroupRecord(bytes, u"H", KeyValue());
        Append(bytes, sequences);
        Append(bytes, 0.25f);
        AppendString(bytes, u"Normal");
        AppendString(bytes, u"Normal");
        Append(bytes, int32_t(0));
        Append(bytes, keyframes);
        for (int32_t i = 0; i < keyframeBytes; ++i) bytes.push_back(0);
        Append(bytes, int32_t(0));
        return bytes;
    };
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool corrupt;
    };
    // In the sound record 2 keyframes need 2 * 60 = 120 bytes, which are there. The record cut
    // short claims 3, or 180 bytes, and offers 100. The two huge counts must be refused before
    // memory is reserved for them. In the last case the first sequence reads well and the data
    // ends where the second should begin.
    const Case cases[] = {
        {"a sound record", record(1, 2, 120), false},
        {"sequences beyond the bytes", record(0x7FFFFFFF, 1, 60), true},
        {"keyframes beyond the bytes", record(1, 100000000, 60), true},
        {"keyframes cut short", record(1, 3, 100), true},
        {"a second sequence missing", record(2, 1, 60), true},
    };
    // Checks are off for the loop, so a bad record has to be turned down by the reading code
    // itself and show in the archive's corrupt state.
    MOS_CheckFlag = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto owner = Own(MakeAnimation("Old"));
        auto* node = static_cast<Animation*>(owner.get());
        // The node starts with a playing sequence, so that a refused record is also tested for
        // what it leaves behind of the old content.
        node->AddSequence(MakeSequence("Old", "Old", {{0, 1}}));
        node->StartSequence(u"Old", u"Old");
        // A copy of its own, because the case is const and the archive works on a writable buffer.
        std::vector<uint8_t> bytes = c.bytes;
        RTI_Archive in(RTI_Archive::MODE_READ, bytes.data(), int64_t(bytes.size()));
        node->RTI_Serialize(in);
        EXPECT_EQ(in.Archive_IsCorrupt() != 0, c.corrupt);
        EXPECT_EQ(node->CurrentSequence, nullptr);
        // After a corrupt record the list is empty: neither the old sequence nor one that was read
        // before the fault remains.
        EXPECT_EQ(node->SequenceList.size(), c.corrupt ? 0u : 1u);
    }
    MOS_CheckFlag = 1;
    // A negative count is the array's stop with checks on.
    auto owner = Own(MakeAnimation("N"));
    // The -1 is the number of sequences. The keyframe count is 0, so it cannot be the cause of the
    // stop.
    std::vector<uint8_t> bytes = record(-1, 0, 0);
    RTI_Archive in(RTI_Archive::MODE_READ, bytes.data(), int64_t(bytes.size()));
    ExpectStop([&] { owner->RTI_Serialize(in); }, u"CON_Array1::Resize()", u"Negative size not allowed");
}
} // namespace
