// Switch nodes: only the active child draws, boxes and picks; changing the active child plays the
// disappear and appear transitions below the old and the new child; the layout, clone and archive
// forms keep the index. Ends with a layout read from text that plays, cross-fades and switches.
#include "ui/usi_node_switch.h"

#include "files/rti_archive.h"
#include "ui/ui_test_support.h"
#include "ui/usi_node_animation.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace ui_test;

namespace
{
using Animation = USI_Node_Animation;

// A test bitmap that records its draws.
class RecordingBitmap : public TestBitmap
{
public:
    static const RTI_ClassDefinition* GetStaticClassDefinition()
    {
        static RTI_ClassDefinition definition(u"USI_Node_Primitive", u"UiTestRecordingBitmap", &New,
                                              sizeof(RecordingBitmap));
        return &definition;
    }
    const RTI_ClassDefinition* GetClassDefinition() const override { return GetStaticClassDefinition(); }
    static RTI_Class* New() { return new RecordingBitmap(); }
    void Render() override
    {
        Drawn().push_back(Narrow(m_Name));
        TestBitmap::Render();
    }
    static std::vector<std::string>& Drawn()
    {
        static std::vector<std::string> drawn;
        return drawn;
    }
};

// A group that the walk passes only when the visitor says so, as disabled controls and stoppers do.
class TestBarrier : public USI_Node_Group
{
public:
    void VisitSubtree(USI_Visitor& visitor, int32_t skipSelf) override
    {
        if (visitor.PassBarrier()) USI_Node_Group::VisitSubtree(visitor, skipSelf);
    }
};

class SwitchTest : public UiTest
{
protected:
    USI_Node_Switch* MakeSwitch(const char* name) { return Make<USI_Node_Switch>("Switch", name); }
    RecordingBitmap* Leaf(const char* name, float x)
    {
        auto* leaf = new RecordingBitmap();
        leaf->SetName(name);
        leaf->m_Position = {x, 0, 0};
        return leaf;
    }
    // An animation node with both switch transitions, one keyframe each.
    Animation* Animated(const char* name)
    {
        auto* node = Make<Animation>("Animation", name);
        for (const char* from : {"BeforeAppear", "Normal"})
        {
            auto* s = new Animation::Sequence();
            s->StateStart = from;
            s->StateEnd = USI_IsEqual(s->StateStart, u"Normal") ? "AfterDisappear" : "Normal";
            s->Keyframes.Array_Append(Animation::Keyframe());
            node->AddSequence(s);
        }
        return node;
    }
    // The sequence each animation node below the root plays, by name.
    static void Playing(USI_Node* node, std::map<std::string, std::string>& out)
    {
        if (Animation* a = Animation::DynamicCast(node))
            out[Narrow(a->m_Name)] = a->CurrentSequence ? Narrow(a->CurrentSequence->GetName()) : "";
        if (USI_Node_Group* g = USI_Node_Group::DynamicCast(node))
            for (USI_Node* child : g->m_Children) Playing(child, out);
    }
    static std::vector<uint8_t> Archived(USI_Node* node)
    {
        RTI_Archive size(RTI_Archive::MODE_SIZE, nullptr, 0);
        node->RTI_Serialize(size);
        std::vector<uint8_t> bytes(size_t(size.Archive_GetByteCount()));
        RTI_Archive out(RTI_Archive::MODE_WRITE, bytes.data(), int64_t(bytes.size()));
        node->RTI_Serialize(out);
        return bytes;
    }
};

TEST_F(SwitchTest, OnlyTheActiveChildDrawsBoxesAndPicks)
{
    auto owner = Own(MakeSwitch("S"));
    auto* sw = static_cast<USI_Node_Switch*>(owner.get());
    auto probe = [&]
    {
        RecordingBitmap::Drawn().clear();
        sw->Render();
        GEO_Box box;
        box.Box_SetEmpty();
        const int32_t boxed = sw->ComputeBoundingBox(MAT_CoordinateSystem::GetStaticIdentity(), box);
        USI_Node* picked = sw->PickNode({10, 0, 0}, 0);
        if (!picked) picked = sw->PickNode({20, 0, 0}, 0);
        return std::make_tuple(RecordingBitmap::Drawn(), boxed, picked ? Narrow(picked->m_Name) : "");
    };
    using Result = std::tuple<std::vector<std::string>, int32_t, std::string>;
    EXPECT_EQ(probe(), Result({}, 0, "")); // no children

    sw->InsertChild(Leaf("a", 10), -1);
    sw->InsertChild(Leaf("b", 20), -1);
    struct Case
    {
        int32_t active;
        Result expected;
    };
    const Case cases[] = {{0, {{"a"}, 1, "a"}}, {1, {{"b"}, 1, "b"}}, {-1, {{}, 0, ""}}, {2, {{}, 0, ""}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.active);
        sw->ActiveChild = c.active;
        EXPECT_EQ(probe(), c.expected);
    }
    // The box is the active child's alone, under the switch's own transform.
    sw->ActiveChild = 1;
    sw->m_Position = {0, 5, 0};
    GEO_Box box;
    box.Box_SetEmpty();
    ASSERT_EQ(sw->ComputeBoundingBox(MAT_CoordinateSystem::GetStaticIdentity(), box), 1);
    EXPECT_FLOAT_EQ(box.minimum.x, 18.0f);
    EXPECT_FLOAT_EQ(box.maximum.x, 22.0f);
    EXPECT_FLOAT_EQ(box.minimum.y, 4.0f);
    sw->m_Position = {0, 0, 0};

    // A hidden active child is asked to draw, adds nothing to a box; a hidden switch draws nothing.
    sw->GetChild(1)->m_Color.a = 0;
    EXPECT_EQ(probe(), Result({"b"}, 0, "b"));
    sw->GetChild(1)->m_Color.a = 1;
    sw->m_Scale = {1, 0, 1};
    RecordingBitmap::Drawn().clear();
    sw->Render();
    EXPECT_TRUE(RecordingBitmap::Drawn().empty());
}

TEST_F(SwitchTest, ChangingTheActiveChildPlaysBothTransitions)
{
    // S: [A0, G1 [A1, N (switch) [N0, N1], B (barrier) [X]]]
    auto build = [&]
    {
        USI_Node_Switch* sw = MakeSwitch("S");
        sw->InsertChild(Animated("A0"), -1);
        USI_Node_Group* g1 = Make("Group", "G1");
        sw->InsertChild(g1, -1);
        g1->InsertChild(Animated("A1"), -1);
        USI_Node_Switch* nested = MakeSwitch("N");
        g1->InsertChild(nested, -1);
        nested->InsertChild(Animated("N0"), -1);
        nested->InsertChild(Animated("N1"), -1);
        auto* barrier = new TestBarrier();
        barrier->SetName("B");
        g1->InsertChild(barrier, -1);
        barrier->InsertChild(Animated("X"), -1);
        return sw;
    };
    const std::string appear = "BeforeAppear->Normal", disappear = "Normal->AfterDisappear";
    struct Case
    {
        int32_t from, to;
        std::map<std::string, std::string> playing;
    };
    const Case cases[] = {
        {0, 0, {{"A0", ""}, {"A1", ""}, {"N0", ""}, {"N1", ""}, {"X", ""}}},
        {-1, 1, {{"A0", ""}, {"A1", appear}, {"N0", appear}, {"N1", appear}, {"X", ""}}},
        {0, 5, {{"A0", disappear}, {"A1", ""}, {"N0", ""}, {"N1", ""}, {"X", ""}}},
        {1, 0, {{"A0", appear}, {"A1", disappear}, {"N0", disappear}, {"N1", disappear}, {"X", ""}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        auto owner = Own(build());
        auto* sw = static_cast<USI_Node_Switch*>(owner.get());
        sw->ActiveChild = c.from;
        sw->SetActiveChild(c.to);
        EXPECT_EQ(sw->ActiveChild, c.to);
        std::map<std::string, std::string> playing;
        Playing(sw, playing);
        EXPECT_EQ(playing, c.playing);
        EXPECT_EQ(static_cast<USI_Node_Switch*>(sw->GetChild(1)->FindNodeByName(u"N"))->ActiveChild, 0);
    }
}

TEST_F(SwitchTest, TheIndexIsKeptAsItStands)
{
    auto owner = Own(MakeSwitch("S"));
    auto* sw = static_cast<USI_Node_Switch*>(owner.get());
    for (const char* name : {"a", "b", "c"}) sw->InsertChild(Leaf(name, 0), -1);
    sw->ActiveChild = 1;
    auto cloneOwner = Own(sw->Clone());
    auto* clone = USI_Node_Switch::DynamicCast(cloneOwner.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->ActiveChild, 1);
    EXPECT_EQ(clone->GetNumOfChildren(), 3);
    EXPECT_EQ(USI_Node_Switch::DynamicCast(sw->GetChild(0)), nullptr);

    // Removing a child shifts the others under the index.
    USI_Node* first = sw->GetChild(0);
    sw->RemoveChild(first);
    delete first;
    EXPECT_EQ(sw->ActiveChild, 1);
    EXPECT_EQ(Narrow(sw->GetActiveChild()->m_Name), "c");
    sw->ActiveChild = 2;
    EXPECT_EQ(sw->GetActiveChild(), nullptr);

    // The archive record: the group's, then the index.
    std::vector<uint8_t> bytes = Archived(sw);
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), (std::vector<uint8_t>{2, 0, 0, 0}));
    auto readOwner = Own(MakeSwitch("R"));
    RTI_Archive in(RTI_Archive::MODE_READ, bytes.data(), int64_t(bytes.size()));
    readOwner->RTI_Serialize(in);
    EXPECT_EQ(in.Archive_GetBytesLeft(), 0);
    EXPECT_EQ(static_cast<USI_Node_Switch*>(readOwner.get())->ActiveChild, 2);
    EXPECT_EQ(Archived(readOwner.get()), bytes);
}

TEST_F(SwitchTest, ALoadedSwitchShowsItsChildWithoutATransition)
{
    auto source = Own(MakeSwitch("S"));
    auto* sw = static_cast<USI_Node_Switch*>(source.get());
    sw->InsertChild(Animated("a"), -1);
    sw->InsertChild(Animated("b"), -1);
    sw->ActiveChild = 1;
    const std::string text = SaveTree(sw);
    EXPECT_NE(text.find("ActiveChild_S32 = 1"), std::string::npos) << text;
    auto loaded = Own(LoadTree(m_Device, text));
    auto* read = USI_Node_Switch::DynamicCast(loaded.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->ActiveChild, 1);
    std::map<std::string, std::string> playing;
    Playing(read, playing);
    EXPECT_EQ(playing, (std::map<std::string, std::string>{{"a", ""}, {"b", ""}}));
}

// A layout read from text plays its appear transition, cross-fades into its loop and, switched,
// plays the disappear and appear transitions, value by value against the UI clock.
TEST_F(SwitchTest, ALayoutPlaysTransitionsLoopsAndSwitches)
{
    const std::string layout = R"([UIFile]
{
Type = "Switch"
[Properties]
{
Name_String = "Views"
ActiveChild_S32 = 0
}
[Child0]
{
Type = "Animation"
[Properties]
{
Name_String = "First"
TransitionLength_F32 = 0.5
}
[Sequence0]
{
StateStart = "BeforeAppear"
StateEnd = "Normal"
[Keyframe0]
{
Time_F32 = 0.0
Position_Vector3 = 0.0,0.0,0.0
}
[Keyframe1]
{
Time_F32 = 1.0
Position_Vector3 = 10.0,0.0,0.0
}
}
[Sequence1]
{
StateStart = "Normal"
StateEnd = "Normal"
[Keyframe0]
{
Time_F32 = 0.0
Position_Vector3 = 20.0,0.0,0.0
}
[Keyframe1]
{
Time_F32 = 2.0
Position_Vector3 = 40.0,0.0,0.0
}
}
[Sequence2]
{
StateStart = "Normal"
StateEnd = "AfterDisappear"
[Keyframe0]
{
Time_F32 = 0.0
Color_RGBA = 1.0,1.0,1.0,1.0
}
[Keyframe1]
{
Time_F32 = 0.5
Color_RGBA = 1.0,1.0,1.0,0.0
}
}
}
[Child1]
{
Type = "Animation"
[Properties]
{
Name_String = "Second"
TransitionLength_F32 = 0.0
}
[Sequence0]
{
StateStart = "BeforeAppear"
StateEnd = "Normal"
[Keyframe0]
{
Time_F32 = 0.0
Scale_Vector3 = 0.0,0.0,1.0
}
[Keyframe1]
{
Time_F32 = 0.25
Scale_Vector3 = 1.0,1.0,1.0
}
}
}
}
)";
    auto owner = Own(LoadTree(m_Device, layout));
    auto* sw = USI_Node_Switch::DynamicCast(owner.get());
    ASSERT_NE(sw, nullptr);
    ASSERT_EQ(sw->Validate(1), 1);
    sw->CreateResources(1);
    auto* first = Animation::DynamicCast(sw->GetChild(0));
    auto* second = Animation::DynamicCast(sw->GetChild(1));
    ASSERT_TRUE(first && second);

    m_Device->m_ClockFlags = 0;
    auto at = [&](float time)
    {
        m_Device->m_ClockValue = time;
        sw->Update();
    };
    // The first view appears from (0, 0, 0): the fade of 0.5 s blends for its first 0.25 s.
    m_Device->m_ClockValue = 1.0f;
    sw->ActiveChild = -1;
    sw->SetActiveChild(0);
    EXPECT_EQ(Narrow(first->CurrentSequence->GetName()), "BeforeAppear->Normal");
    at(1.125f); // sequence 1.25, blend halfway from 0
    EXPECT_FLOAT_EQ(first->m_Position.x, 0.625f);
    at(1.25f);
    EXPECT_FLOAT_EQ(first->m_Position.x, 2.5f);
    at(1.75f);
    EXPECT_FLOAT_EQ(first->m_Position.x, 7.5f);
    // At its end the transition hands over to the loop, which fades in from 10.
    at(2.0f);
    EXPECT_EQ(first->m_Position.x, 10.0f);
    EXPECT_EQ(Narrow(first->CurrentSequence->GetName()), "Normal (Loop)");
    at(2.125f); // loop 21.25, blend halfway from 10
    EXPECT_FLOAT_EQ(first->m_Position.x, 15.625f);
    at(3.0f);
    EXPECT_FLOAT_EQ(first->m_Position.x, 30.0f);
    at(4.5f); // the loop wraps
    EXPECT_FLOAT_EQ(first->m_Position.x, 25.0f);

    // Switching: the first view fades out, cross-fading from where its loop stood (x 25, alpha 1),
    // while the second grows in without a fade.
    sw->SetActiveChild(1);
    EXPECT_EQ(Narrow(first->CurrentSequence->GetName()), "Normal->AfterDisappear");
    EXPECT_EQ(Narrow(second->CurrentSequence->GetName()), "BeforeAppear->Normal");
    at(4.625f); // disappear alpha 0.75 and x 0, blend halfway
    EXPECT_FLOAT_EQ(first->m_Color.a, 0.875f);
    EXPECT_FLOAT_EQ(first->m_Position.x, 12.5f);
    EXPECT_FLOAT_EQ(second->m_Scale.x, 0.5f);
    at(4.75f); // the blend is over: the pure sequence
    EXPECT_FLOAT_EQ(first->m_Color.a, 0.5f);
    EXPECT_EQ(first->m_Position.x, 0.0f);
    EXPECT_EQ(second->m_Scale.x, 1.0f);
    EXPECT_EQ(second->CurrentSequence, nullptr); // no loop of "Normal" to go on with
    at(5.0f);
    EXPECT_EQ(first->m_Color.a, 0.0f);
    EXPECT_EQ(first->CurrentSequence, nullptr);
}
} // namespace
