// Bounded groups, replicators and stoppers: the visible prefix of a bounded group, the replicator's
// layout, copies and validation, and the stopper's cut of events and walks.
#include "ui/usi_node_bounded_group.h"

#include "ui/ui_input_support.h"
#include "ui/usi_visitor.h"

#include <gtest/gtest.h>

using namespace ui_test;

namespace
{

// A bitmap that traces its renders (with its x) and updates.
class CountingBitmap : public TestBitmap
{
public:
    // Logs before calling the base class, so the entry shows the x the bitmap has while it is
    // being drawn. The cast to int truncates, which loses nothing for the whole-number slot
    // positions used here.
    void Render() override
    {
        Log("render " + Narrow(m_Name) + " " + std::to_string(int(m_Position.x)));
        TestBitmap::Render();
    }
    // Only logs and does not call the base version, so one trace entry stands for one child
    // updated.
    void Update() override { Log("update " + Narrow(m_Name)); }
};

// A group that traces the events that reach it.
class EventGroup : public USI_Node_Group
{
public:
    // The returned 1 lets a test tell an event that got here from one that was cut off below,
    // which comes back as 0.
    int32_t ProcessInputEvent(USI_InputEvent& event) override
    {
        Log("input " + std::to_string(event.type));
        return 1;
    }
    int32_t ProcessNotificationEvent(USI_NotificationEvent& event) override
    {
        Log("notification " + Narrow(event.name));
        return 1;
    }
};

// Counts the primitives and groups it visits; passes barriers when asked.
class CountingVisitor : public USI_Visitor
{
public:
    int32_t VisitPrimitive(USI_Node_Primitive*) override
    {
        ++primitives;
        return 1;
    }
    int32_t VisitGroup(USI_Node_Group*) override
    {
        ++groups;
        return 1;
    }
    // A field rather than a constant, so one visitor class can run both the stopped and the
    // passing walks.
    int32_t PassBarrier() override { return pass; }
    int32_t primitives = 0, groups = 0, pass = 0;
};

class ContainerTest : public InputTest
{
protected:
    // Inserts at index -1, which appends, so children keep the order in which they are added. The
    // prefix and slot tests depend on that order.
    CountingBitmap* AddBitmap(USI_Node_Group* parent, const std::string& name)
    {
        auto* bitmap = new CountingBitmap();
        bitmap->SetName(name.c_str());
        parent->InsertChild(bitmap, -1);
        return bitmap;
    }
    // Opens a frame first and then empties the trace, so a following Take() returns just what this
    // render logged.
    void Draw(USI_Node* node)
    {
        m_Device->Device_GetRenderer()->BeginFrame({800, 600});
        Take();
        node->Render();
    }
    // Dereferences each child without a null check, so the group must have no empty slots when
    // this is called.
    static std::vector<float> Xs(USI_Node_Group* group)
    {
        std::vector<float> xs;
        for (USI_Node* child : group->m_Children) xs.push_back(child->m_Position.x);
        return xs;
    }
};

// The count runs from none, through a part, to more than there are children: 9 over five bitmaps
// must behave like 5.
TEST_F(ContainerTest, ABoundedGroupDrawsBoxesAndPicksOnlyItsFirstChildren)
{
    auto* bounded = Make<USI_Node_BoundedGroup>("BoundedGroup", "bounded");
    auto group = Own(bounded);
    for (int i = 0; i < 5; ++i) AddBitmap(bounded, "b" + std::to_string(i));
    struct Case
    {
        int32_t visible;
        Trace drawn;
        const char* picked;
    } cases[] = {
        {0, {}, nullptr},
        {3, {"render b0 0", "render b1 0", "render b2 0"}, "b2"},
        {9, {"render b0 0", "render b1 0", "render b2 0", "render b3 0", "render b4 0"}, "b4"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.visible);
        bounded->NumOfVisibleItems = c.visible;
        Draw(bounded);
        EXPECT_EQ(Take(), c.drawn);
        GEO_Box box;
        // With nothing visible there is no box to report, so the call returns 0 instead of an
        // empty box.
        EXPECT_EQ(bounded->ComputeBoundingBox(MAT_CoordinateSystem::GetStaticIdentity(), box), c.visible ? 1 : 0);
        // All five bitmaps sit at the origin and overlap, so the pick has to choose among them. It
        // takes the last visible one: b2 for a count of 3, b4 for 9, and null for 0.
        USI_Node* picked = bounded->PickNode({0, 0, 0}, 0);
        EXPECT_EQ(picked ? Narrow(picked->m_Name) : std::string("none"), c.picked ? c.picked : "none");
        // The visible count limits drawing, boxes and picking but not updates, so five entries are
        // expected even when the count is 0.
        bounded->Update();
        EXPECT_EQ(Take().size(), 5u); // every child updates
    }
}

// Rendering, the box and picking each walk the children, so each must step over a null entry in
// the middle of the visible range.
TEST_F(ContainerTest, ABoundedGroupSkipsEmptySlots)
{
    auto group = Own(Make<USI_Node_BoundedGroup>("BoundedGroup", "bounded"));
    auto* bounded = static_cast<USI_Node_BoundedGroup*>(group.get());
    AddBitmap(bounded, "b0");
    CountingBitmap* gone = AddBitmap(bounded, "b1");
    AddBitmap(bounded, "b2");
    delete gone; // leaves an empty slot until the next compaction
    // The count still includes the empty slot. If the group had compacted already, the checks
    // below would no longer cover a gap.
    ASSERT_EQ(bounded->GetNumOfChildren(), 3);
    bounded->NumOfVisibleItems = 3;
    Draw(bounded);
    EXPECT_EQ(Take(), (Trace{"render b0 0", "render b2 0"}));
    GEO_Box box;
    EXPECT_EQ(bounded->ComputeBoundingBox(MAT_CoordinateSystem::GetStaticIdentity(), box), 1);
    EXPECT_EQ(Narrow(bounded->PickNode({0, 0, 0}, 0)->m_Name), "b2");
}

// The expected values fit a step of min(height, (width - height) / (n - 1)) around the centre. For
// 100 x 10 and five slots, 90 / 4 = 22.5 is capped at 10, giving -20 to 20. For 30 x 10 the step
// is 20 / 4 = 5, so the outer slots at -10 and 10, each 10 wide, end exactly at the edges. A
// single slot sits at 0.
TEST_F(ContainerTest, ReplicatorSlotsSpanTheAreaOrPackAtTheHeight)
{
    struct Case
    {
        MAT_Vector2 area;
        int32_t n;
        std::vector<float> xs;
    } cases[] = {
        {{100, 10}, 5, {-20, -10, 0, 10, 20}},
        {{30, 10}, 5, {-10, -5, 0, 5, 10}},
        {{100, 10}, 1, {0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.area.x);
        std::vector<float> xs;
        for (int32_t k = 0; k < c.n; ++k) xs.push_back(USI_Node_Replicator::GetSlotX(c.area, c.n, k));
        EXPECT_EQ(xs, c.xs);
    }
}

TEST_F(ContainerTest, AReplicatorCopiesItsWindowWhenShownAndDeletesTheCopiesOnRelease)
{
    auto node = Own(Make<USI_Node_Replicator>("Replicator", "row"));
    auto* replicator = static_cast<USI_Node_Replicator*>(node.get());
    auto* window = Make<USI_Node_Window>("Window", "item");
    replicator->InsertChild(window, -1);
    AddBitmap(window, "face");
    // Validation runs before the copies are made, while the window is still the only child.
    EXPECT_EQ(replicator->Validate(1), 1);
    replicator->NumOfItems = 5;
    replicator->OnWindowShown();
    ASSERT_EQ(replicator->GetNumOfChildren(), 5);
    EXPECT_EQ(Xs(replicator), (std::vector<float>{-20, -10, 0, 10, 20}));
    // Starts at 1 because child 0 is the original window; the copies follow it and carry its name.
    for (int i = 1; i < 5; ++i)
    {
        auto* copy = static_cast<USI_Node_Group*>(replicator->GetChild(i));
        EXPECT_EQ(Narrow(copy->m_Name), "item");
        // Exactly one entry, so the bitmap inside each copy was set up once and not again for
        // every further item.
        EXPECT_EQ(static_cast<TestBitmap*>(copy->GetChild(0))->m_Created, std::vector<int32_t>{1});
    }
    MAT_Vector2 offset, size;
    EXPECT_EQ(replicator->GetExtent(offset, size), 1);
    // The area is centred on the node: a width of 100 puts its left edge at -50, however many
    // items there are.
    EXPECT_EQ(offset.x, -50.0f);
    EXPECT_EQ(size.y, 10.0f);

    // Release also resets the item count to 1, so the count agrees with the one child left. The
    // survivor is the original window, moved from its slot at -20 back to 0, where validation
    // requires it to be.
    replicator->ReleaseResources();
    EXPECT_EQ(replicator->NumOfItems, 1);
    ASSERT_EQ(replicator->GetNumOfChildren(), 1);
    EXPECT_EQ(replicator->GetChild(0), window);
    EXPECT_EQ(window->m_Position.x, 0.0f);
}

TEST_F(ContainerTest, ReplicateWithOneOrNoItemsDeletesTheOthersAtOnce)
{
    // Zero items gives the same result as one: the first child is kept as the template and the
    // others are deleted.
    for (int32_t items : {1, 0})
    {
        SCOPED_TRACE(items);
        auto node = Own(Make<USI_Node_Replicator>("Replicator", "row"));
        auto* replicator = static_cast<USI_Node_Replicator*>(node.get());
        std::vector<std::string> destroyed;
        TestBitmap::Destroyed() = &destroyed;
        // The offset of (5, 5) makes the later position checks meaningful, because Replicate must
        // move the remaining child to the origin.
        for (int i = 0; i < 3; ++i) AddBitmap(replicator, "c" + std::to_string(i))->m_Position = {5, 5, 0};
        replicator->NumOfItems = items;
        replicator->Replicate();
        EXPECT_EQ(destroyed, (std::vector<std::string>{"c1", "c2"}));
        ASSERT_EQ(replicator->GetNumOfChildren(), 1);
        EXPECT_EQ(replicator->GetChild(0)->m_Position.x, 0.0f);
        EXPECT_EQ(replicator->GetChild(0)->m_Position.y, 0.0f);
        // The node outlives the vector, since it was declared first. Its last bitmap is destroyed
        // after the vector is gone, so the pointer has to be cleared here.
        TestBitmap::Destroyed() = nullptr;
    }
}

TEST_F(ContainerTest, BeforeTheCopiesExistTheTemplateIsDrawnAtEverySlot)
{
    auto node = Own(Make<USI_Node_Replicator>("Replicator", "row"));
    auto* replicator = static_cast<USI_Node_Replicator*>(node.get());
    replicator->NumOfItems = 3;
    Draw(replicator); // no child: nothing
    EXPECT_TRUE(Take().empty());
    AddBitmap(replicator, "t");
    Draw(replicator);
    // Three items in the default 100 x 10 area are 10 apart. The one template is drawn three
    // times, its position being changed for each draw.
    EXPECT_EQ(Take(), (Trace{"render t -10", "render t 0", "render t 10"}));
    // The moves are temporary: after the draw the template is back at 0, so later copies and
    // validation see the original position.
    EXPECT_EQ(replicator->GetChild(0)->m_Position.x, 0.0f);
    replicator->NumOfItems = 0;
    Draw(replicator);
    EXPECT_TRUE(Take().empty());
}

TEST_F(ContainerTest, AReplicatorMustHoldOneWindowAtTheOrigin)
{
    const std::u16string message = u"The only child of this node must be a window at position (0, 0).";
    {
        auto node = Own(Make<USI_Node_Replicator>("Replicator", "row"));
        auto* replicator = static_cast<USI_Node_Replicator*>(node.get());
        replicator->InsertChild(Make<USI_Node_Window>("Window", "w"), -1);
        // Only z is off, though the message speaks of (0, 0): the check covers the whole position.
        replicator->GetChild(0)->m_Position = {0, 0, 1};
        ExpectStop([&] { replicator->Validate(1); }, u"Replicator [row] Consistency Failure", message);
        // With the flag off, a failed check returns 0 instead of stopping. The flag is global, so
        // it is set back to 1 for the stop expected in the next block.
        MOS_CheckFlag = 0;
        EXPECT_EQ(replicator->Validate(1), 0);
        MOS_CheckFlag = 1;
    }
    {
        auto node = Own(Make<USI_Node_Replicator>("Replicator", "row"));
        auto* replicator = static_cast<USI_Node_Replicator*>(node.get());
        replicator->InsertChild(Make<USI_Node_Window>("Window", "a"), -1);
        replicator->InsertChild(Make<USI_Node_Window>("Window", "b"), -1);
        ExpectStop([&] { replicator->Validate(1); }, u"Replicator [row] Consistency Failure", message);
    }
}

TEST_F(ContainerTest, AStopperWithStopEventsSwallowsEventsFromBelow)
{
    auto top = Own(new EventGroup());
    auto* stopper = Make<USI_Node_Stopper>("Stopper", "stop");
    static_cast<USI_Node_Group*>(top.get())->InsertChild(stopper, -1);
    auto* leaf = AddBitmap(stopper, "leaf");
    for (int32_t stop : {0, 1})
    {
        SCOPED_TRACE(stop);
        stopper->StopEvents = stop;
        USI_InputEvent input;
        input.type = USI_InputEvent::LEFT_DOWN;
        USI_NotificationEvent note;
        note.name = "ButtonPressed";
        note.source = leaf;
        // The qualified call runs USI_Node's own version whatever the bitmap classes override. The
        // result 1 comes from the group at the top; a swallowed event yields 0.
        EXPECT_EQ(leaf->USI_Node::ProcessInputEvent(input), stop ? 0 : 1);
        EXPECT_EQ(leaf->ProcessNotificationEvent(note), stop ? 0 : 1);
        // The 6 is the numeric value of LEFT_DOWN, which the group writes as a plain number.
        EXPECT_EQ(Take(), stop ? Trace{} : (Trace{"input 6", "notification ButtonPressed"}));
    }
}

TEST_F(ContainerTest, AStopperCutsWalksUnlessTheVisitorPassesBarriers)
{
    auto top = Own(Make("Group", "top"));
    auto* stopper = Make<USI_Node_Stopper>("Stopper", "stop");
    static_cast<USI_Node_Group*>(top.get())->InsertChild(stopper, -1);
    auto* leaf = AddBitmap(stopper, "leaf");
    struct Case
    {
        // Reading the rows: {1, 0} cuts the walk above the leaf, {1, 1} passes because the visitor
        // asks for it, and {0, 0} passes because the stopper does not stop.
        int32_t stopVisitors, pass, primitives, groups;
    } cases[] = {{1, 0, 0, 1}, {1, 1, 1, 1}, {0, 0, 1, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stopVisitors * 10 + c.pass);
        stopper->StopVisitors = c.stopVisitors;
        CountingVisitor down;
        down.pass = c.pass;
        top->VisitSubtree(down, 0);
        EXPECT_EQ(down.primitives, c.primitives);
        EXPECT_EQ(down.groups, c.groups); // the stopper itself is never visited
        CountingVisitor up;
        up.pass = c.pass;
        leaf->VisitAncestors(up, 1);
        // Going up from the leaf, the only group that can be counted is the top one beyond the
        // stopper. It is reached in the same cases in which the downward walk reaches the leaf, so
        // one expected value serves both.
        EXPECT_EQ(up.groups, c.primitives);
    }
    std::vector<std::string> names;
    for (int32_t i = 0; i < stopper->GetPropertyList().GetNumOfProperties(); ++i)
        names.push_back(Narrow(stopper->GetPropertyList().GetProperty(i)->m_Name));
    EXPECT_EQ(names, (std::vector<std::string>{"_EditorData_", "StopVisitors", "StopEvents"}));
}

TEST_F(ContainerTest, TheSettingsTravelThroughArchivesAndClones)
{
    auto bounded = Own(Make<USI_Node_BoundedGroup>("BoundedGroup", "b"));
    static_cast<USI_Node_BoundedGroup*>(bounded.get())->NumOfVisibleItems = 4;
    auto replicator = Own(Make<USI_Node_Replicator>("Replicator", "r"));
    // Differs from the 100 x 10 of a new replicator, so a copy that kept its initial area would
    // fail.
    static_cast<USI_Node_Replicator*>(replicator.get())->ReplicatorArea = {60, 12};
    static_cast<USI_Node_Replicator*>(replicator.get())->NumOfItems = 3;
    auto stopper = Own(Make<USI_Node_Stopper>("Stopper", "s"));
    static_cast<USI_Node_Stopper*>(stopper.get())->StopVisitors = 0;
    static_cast<USI_Node_Stopper*>(stopper.get())->StopEvents = 1;
    for (USI_Node* node : {bounded.get(), replicator.get(), stopper.get()})
    {
        SCOPED_TRACE(Narrow(node->GetClassName()));
        auto read = Own(m_Device->CreateObjectByName(node->GetClassName()));
        // Writes the node and reads the record into a fresh object made from the class name, so
        // archives and clones go through the same checks below.
        RoundTrip(node, *read);
        auto clone = Own(node->Clone());
        for (USI_Node* copy : {read.get(), clone.get()})
        {
            // The casts select the checks that belong to the class at hand, which lets one loop
            // serve all three nodes.
            if (auto* b = dynamic_cast<USI_Node_BoundedGroup*>(copy))
            {
                EXPECT_EQ(b->NumOfVisibleItems, 4);
            }
            if (auto* r = dynamic_cast<USI_Node_Replicator*>(copy))
            {
                EXPECT_EQ(r->ReplicatorArea.x, 60.0f);
                EXPECT_EQ(r->ReplicatorArea.y, 12.0f);
                EXPECT_EQ(r->NumOfItems, 3);
            }
            if (auto* s = dynamic_cast<USI_Node_Stopper*>(copy))
            {
                EXPECT_EQ(s->StopVisitors, 0);
                EXPECT_EQ(s->StopEvents, 1);
            }
        }
    }
    // The stopper's layout items are only its own.
    const std::string text = SaveTree(stopper.get());
    EXPECT_NE(text.find("StopEvents_Enum"), std::string::npos);
    EXPECT_EQ(text.find("Position"), std::string::npos);
}

} // namespace
