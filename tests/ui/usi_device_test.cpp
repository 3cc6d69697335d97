// The UI device: the factory's name table, deferred deletion, clones, the clock, density scaling
// and the notification names.
#include "ui/usi_device.h"

#include "platform/app_memorys.h"
#include "platform/os_time.h"
#include "port/kernel/kernel_clock.h"
#include "render/material/dob_screen.h"
#include "runtime/evs_event.h"
#include "ui/ui_test_support.h"
#include "ui/usi_handler.h"
#include "ui/usi_node_action.h"
#include "ui/usi_node_anchor3d.h"
#include "ui/usi_node_animation.h"
#include "ui/usi_node_bounded_group.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_choice.h"
#include "ui/usi_node_list_box.h"
#include "ui/usi_node_menu.h"
#include "ui/usi_node_slider.h"
#include "ui/usi_node_edit.h"
#include "ui/usi_node_state_animator.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_rich_text.h"
#include "ui/usi_node_scroll_box.h"
#include "ui/usi_node_tooltip.h"
#include "ui/usi_node_video.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace ui_test;

namespace
{

// Drives one USI_Device through small node trees: nodes are made by name, linked, queued with
// AddToGarbageCollector and deleted by GarbageCollect. Results are read back from names that
// destructors log, from the global node count and from the number each collection returns. Own
// keeps hold of the roots a test wants to keep, while a queued node belongs to the device until a
// collection deletes it. The checks flag, the canvases of DOB_Screen and the log pointers of
// TestBitmap live outside the device, so the order of steps within a test matters.
class DeviceTest : public UiTest
{
};

TEST_F(DeviceTest, TheFactoryMakesTheLandedTypesByTheirExactName)
{
    EXPECT_EQ(USI_Device::GetInstance(), m_Device);
    // With no create callback the names below can be resolved only by the device itself, not by a
    // hook that adds types.
    m_Device->m_CreateCallback = nullptr;
    struct Case
    {
        const char16_t* name;
        const RTI_ClassDefinition* definition;
    };
    const Case cases[] = {
        {u"Group", USI_Node_Group::GetStaticClassDefinition()},
        {u"Window", USI_Node_Window::GetStaticClassDefinition()},
        {u"Switch", USI_Node_Switch::GetStaticClassDefinition()},
        {u"Animation", USI_Node_Animation::GetStaticClassDefinition()},
        {u"StateAnimator", USI_Node_StateAnimator::GetStaticClassDefinition()},
        {u"Text", USI_Node_Text::GetStaticClassDefinition()},
        {u"Button", USI_Node_Button::GetStaticClassDefinition()},
        {u"ToolTip", USI_Node_ToolTip::GetStaticClassDefinition()},
        {u"Action", USI_Node_Action::GetStaticClassDefinition()},
        {u"Choice", USI_Node_Choice::GetStaticClassDefinition()},
        {u"ShowHideButton", USI_Node_ShowHideButton::GetStaticClassDefinition()},
        {u"Slider", USI_Node_Slider::GetStaticClassDefinition()},
        {u"Menu", USI_Node_Menu::GetStaticClassDefinition()},
        {u"MenuItem", USI_Node_MenuItem::GetStaticClassDefinition()},
        {u"BoundedGroup", USI_Node_BoundedGroup::GetStaticClassDefinition()},
        {u"Replicator", USI_Node_Replicator::GetStaticClassDefinition()},
        {u"ComplexText", USI_Node_ComplexText::GetStaticClassDefinition()},
        {u"RichText", USI_Node_RichText::GetStaticClassDefinition()},
        {u"Anchor3D", USI_Node_Anchor3D::GetStaticClassDefinition()},
        {u"Video", USI_Node_Video::GetStaticClassDefinition()},
        {u"Stopper", USI_Node_Stopper::GetStaticClassDefinition()},
        {u"Edit", USI_Node_Edit::GetStaticClassDefinition()},
        {u"ListBox", USI_Node_ListBox::GetStaticClassDefinition()},
        {u"ListBoxItem", USI_Node_ListBoxItem::GetStaticClassDefinition()},
        {u"ListRing", USI_Node_ListRing::GetStaticClassDefinition()},
        {u"ScrollBox", USI_Node_ScrollBox::GetStaticClassDefinition()},
        {u"ScrollBoxItem", USI_Node_ScrollBoxItem::GetStaticClassDefinition()},
    };
    for (const Case& c : cases)
    {
        auto node = Own(m_Device->CreateObjectByName(c.name));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetClassDefinition(), c.definition);
        // The name has to make the round trip: what a node reports as its class name is the same
        // short name that makes another one, without the USI_Node_ prefix of the class.
        EXPECT_EQ(std::u16string(node->GetClassName()), c.name);
    }
    // Only the first letter's case differs from a known name, which shows that the lookup compares
    // case.
    ExpectStop([&] { m_Device->CreateObjectByName(u"group"); }, u"USI_Device::CreateObjectByName()",
               u"Invalid object type: group");
    // With checks off the same unknown name no longer stops. The caller gets a plain group in its
    // place rather than null, so a wrong type name shows up as an empty group in the tree.
    MOS_CheckFlag = 0;
    auto fallback = Own(m_Device->CreateObjectByName(u"group"));
    EXPECT_EQ(fallback->GetClassDefinition(), USI_Node_Group::GetStaticClassDefinition());
}

TEST_F(DeviceTest, TheToolkitsClassesAreMadeByClassNameAndTheAbstractOnesAreNot)
{
    // Walks the linked list of registered class definitions and compares names; null means that no
    // class registered under that name.
    auto find = [](const char16_t* name) -> const RTI_ClassDefinition*
    {
        for (const RTI_ClassDefinition* d = RTI_ClassDefinition::ClassDefinition_GetFirst(); d;
             d = d->ClassDefinition_GetNext())
            if (d->ClassDefinition_GetName().StringTemp_IsEqual(name)) return d;
        return nullptr;
    };
    for (const char16_t* name : {u"USI_Node_Anchor3D", u"USI_Node_BoundedGroup", u"USI_Node_Replicator",
                                 u"USI_Node_Stopper", u"USI_Node_RichText", u"USI_Node_ComplexText",
                                 u"USI_Node_Video"})
    {
        SCOPED_TRACE(Narrow(name));
        const RTI_ClassDefinition* definition = find(name);
        ASSERT_NE(definition, nullptr);
        std::unique_ptr<RTI_Class> made(definition->ClassDefinition_Create());
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetClassDefinition(), definition);
        // Climbs the parent links to the top. The chain has to end at RTI_Class, so a class
        // registered with a parent link missing on the way would stop early under another name.
        const RTI_ClassDefinition* top = definition;
        while (top->ClassDefinition_GetParent()) top = top->ClassDefinition_GetParent();
        EXPECT_EQ(Narrow(top->ClassDefinition_GetName()), "RTI_Class");
    }
    MOS_CheckFlag = 0;
    // These classes must be registered, so that they can be found and serve as parents, yet
    // creating one answers null. The checks flag is off for these calls and is set back to 1
    // afterwards.
    for (const char16_t* name : {u"USI_Node", u"USI_Property", u"USI_Node_Primitive"})
    {
        SCOPED_TRACE(Narrow(name));
        ASSERT_NE(find(name), nullptr);
        EXPECT_EQ(find(name)->ClassDefinition_Create(), nullptr);
    }
    MOS_CheckFlag = 1;
}

TEST_F(DeviceTest, DeferredDeletionTakesSubtreesOutAndDeletesChildrenFirst)
{
    std::vector<std::string> destroyed;
    // TestBitmap's destructor writes through these two pointers into locals of this test. Both are
    // set back to null at the end, because a bitmap destroyed later would otherwise write into
    // strings that no longer exist.
    TestBitmap::Destroyed() = &destroyed;
    std::string activity;
    TestBitmap::ActivityAtDestruction() = &activity;
    // Kept as a pointer, and the later EXPECT_EQ compares pointers too: a collection sets its own
    // activity label while it deletes and must then put back the very label it found.
    const char* before = MOS_MemoryActivityText;

    auto root = Own(Make("Group", "root"));
    auto* group = static_cast<USI_Node_Group*>(root.get());
    USI_Node_Group* sub = Make("Group", "sub");
    USI_Node_Group* inner = Make("Group", "inner");
    for (const char* name : {"a", "b"})
    {
        auto* pic = new TestBitmap();
        pic->SetName(name);
        inner->InsertChild(pic, -1);
    }
    auto* c = new TestBitmap();
    c->SetName("c");
    sub->InsertChild(inner, -1);
    sub->InsertChild(c, -1);
    group->InsertChild(sub, -1);

    m_Device->AddToGarbageCollector(sub, 0, 0);
    m_Device->AddToGarbageCollector(sub, 0, 0); // queued once
    m_Device->AddToGarbageCollector(nullptr, 0, 0);
    // Queueing unlinks the node from its parent at once, while the deletion itself waits. Between
    // the two calls the subtree is alive and still counted, but can no longer be reached from the
    // root.
    EXPECT_EQ(group->GetNumOfChildren(), 0);
    EXPECT_EQ(sub->m_Parent, nullptr);
    EXPECT_TRUE(destroyed.empty());
    const int32_t live = USI_Node::GetNodeCount();
    // The five are a, b, inner, c and sub. The second call for sub and the one with null add
    // nothing to the count.
    EXPECT_EQ(m_Device->GarbageCollect(), 5);
    EXPECT_EQ(USI_Node::GetNodeCount(), live - 5);
    // Only the bitmaps log their names. The children of inner go before its sibling c, so the walk
    // finishes one branch before it moves on to the next.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(activity, "USI_Device::GarbageCollect");
    EXPECT_EQ(MOS_MemoryActivityText, before);
    EXPECT_EQ(m_Device->GarbageCollect(), 0);

    // Keep the node, delete its subtree at once.
    USI_Node_Group* keep = Make("Group", "keep");
    auto* d = new TestBitmap();
    d->SetName("d");
    keep->InsertChild(d, -1);
    group->InsertChild(keep, -1);
    // With both arguments 1, d is destroyed before the call returns, as the activity label shows.
    // The node keep stays linked to its parent and nothing is queued, so the collection below
    // finds 0 nodes.
    m_Device->AddToGarbageCollector(keep, 1, 1);
    EXPECT_EQ(destroyed.back(), "d");
    EXPECT_EQ(activity, "USI_Device::AddToGarbageCollector");
    EXPECT_EQ(keep->GetNumOfChildren(), 0);
    EXPECT_EQ(keep->m_Parent, group);
    EXPECT_EQ(m_Device->GarbageCollect(), 0);
    TestBitmap::Destroyed() = nullptr;
    TestBitmap::ActivityAtDestruction() = nullptr;
}

TEST_F(DeviceTest, EveryKindOfGroupIsQueuedWithItsChildrenAndLeavesWithoutThem)
{
    // A group type without a class definition of its own.
    struct PlainSwitch : USI_Node_Switch
    {
    };
    struct Case
    {
        const char* type; // factory name, or null for the plain switch
        // Says whether the node is given a child below. The cast to USI_Node_Group is done only
        // for rows where this is true.
        bool group;
    } cases[] = {
        {"Group", true},        {"Switch", true},         {"Window", true}, {"Button", true},
        {"BoundedGroup", true}, {"ScalableBitmap", true}, {nullptr, true},  {"Bitmap", false},
        {"Text", false},        {"Anchor3D", false},
    };
    std::vector<std::string> destroyed;
    TestBitmap::Destroyed() = &destroyed;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type ? c.type : "plain switch");
        destroyed.clear();
        auto root = Own(Make("Group", "root"));
        USI_Node* node = c.type ? static_cast<USI_Node*>(m_Device->CreateObjectByName(Wide(c.type).c_str()))
                                : new PlainSwitch();
        // The factory and the constructor give no name that the test could rely on, so the node
        // gets one here.
        node->SetName("node");
        static_cast<USI_Node_Group*>(root.get())->InsertChild(node, -1);
        if (c.group)
        {
            auto* pic = new TestBitmap();
            pic->SetName("pic");
            static_cast<USI_Node_Group*>(node)->InsertChild(pic, -1);
        }
        // Taken before queueing, with root, node and, for a group, its picture alive. Queueing
        // must not change it; the collection lowers it by 2 for a group and by 1 otherwise.
        const int32_t live = USI_Node::GetNodeCount();
        m_Device->AddToGarbageCollector(node, 0, 0);
        EXPECT_EQ(static_cast<USI_Node_Group*>(root.get())->GetNumOfChildren(), 0);
        if (c.group)
        {
            // The node may still be read here, since it is only queued. Its child has been taken
            // out and queued as an entry of its own, which is why the collection counts 2.
            EXPECT_EQ(static_cast<USI_Node_Group*>(node)->GetNumOfChildren(), 0);
        }
        EXPECT_EQ(m_Device->GarbageCollect(), c.group ? 2 : 1);
        EXPECT_EQ(USI_Node::GetNodeCount(), live - (c.group ? 2 : 1));
        EXPECT_EQ(destroyed, c.group ? std::vector<std::string>{"pic"} : std::vector<std::string>{});
    }
    TestBitmap::Destroyed() = nullptr;
}

TEST_F(DeviceTest, EveryQueuedNodeIsMarkedAndTellsItsListenersOnce)
{
    // Hears one node's notice of its coming deletion.
    struct Listener : RTTI_Node
    {
        Listener(std::vector<std::string>* log, std::string name) : m_Log(log), m_Name(std::move(name)) {}
        void Heard(const EVS_RecordT<>&) { m_Log->push_back(m_Name); }
        std::vector<std::string>* m_Log;
        std::string m_Name;
        EVS_HandlerTemplate<Listener> OnDeleted;
    };
    // A group with a garbage hook of its own.
    struct Hooked : USI_Node_Group
    {
        // Does not call the base version. The node must be marked as garbage and its listeners
        // told all the same, so neither may depend on the base hook being run.
        void Node_OnGarbage() override { ++m_Calls; }
        int32_t m_Calls = 0;
    };
    struct Case
    {
        const char* type; // factory name, or null for the hooked group
        bool group;
    } cases[] = {
        {"Group", true},   {"Switch", true},      {"Window", true}, {"Button", true}, {"Slider", true},
        {"Bitmap", false}, {"ComplexText", true}, {"Text", false},  {nullptr, true},  {"BoundedGroup", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type ? c.type : "hooked group");
        auto root = Own(Make("Group", "root"));
        Hooked* hooked = c.type ? nullptr : new Hooked();
        USI_Node* node =
            c.type ? static_cast<USI_Node*>(m_Device->CreateObjectByName(Wide(c.type).c_str())) : hooked;
        ASSERT_NE(node, nullptr);
        static_cast<USI_Node_Group*>(root.get())->InsertChild(node, -1);
        // Holds the nodes in the order in which they should be told. The picture is put in front
        // of its parent, as children are queued first.
        std::vector<USI_Node*> queued{node};
        if (c.group)
        {
            auto* pic = new TestBitmap();
            static_cast<USI_Node_Group*>(node)->InsertChild(pic, -1);
            queued.insert(queued.begin(), pic);
        }
        // Declared before the listeners that write to it, so it is destroyed after them.
        std::vector<std::string> log;
        std::vector<std::unique_ptr<Listener>> listeners;
        for (USI_Node* n : queued)
        {
            listeners.push_back(std::make_unique<Listener>(&log, n == node ? "node" : "pic"));
            Listener* l = listeners.back().get();
            // The answer 1 means that the connection was made. Without this check a failed
            // connection would look the same as a notice that was not sent.
            ASSERT_EQ(EVS_Connect(n->NodeGetsDeleted, n, l, l->OnDeleted, &Listener::Heard), 1);
        }
        // The notice goes out while the node is being queued, not when it is deleted: the log is
        // compared before any collection, with the nodes still alive and open to a last look by
        // their listeners.
        m_Device->AddToGarbageCollector(node, 0, 0);
        m_Device->AddToGarbageCollector(node, 0, 0); // queued once, told once
        for (USI_Node* n : queued) EXPECT_TRUE(n->Node_IsGarbage());
        const std::vector<std::string> told =
            c.group ? std::vector<std::string>{"pic", "node"} : std::vector<std::string>{"node"};
        EXPECT_EQ(log, told);
        if (hooked)
        {
            EXPECT_EQ(hooked->m_Calls, 1);
        }
        EXPECT_EQ(m_Device->GarbageCollect(), int32_t(queued.size()));
    }
}

TEST_F(DeviceTest, TheDestructionOrderIsChildrenBeforeParents)
{
    // Records the names of the groups destroyed.
    struct Recording : USI_Node_Group
    {
        explicit Recording(std::vector<std::string>* log) : m_Log(log) {}
        // A derived destructor runs before the base members are destroyed, so the name is still
        // readable here.
        ~Recording() override { m_Log->push_back(Narrow(m_Name)); }
        std::vector<std::string>* m_Log;
    };
    std::vector<std::string> log;
    auto* top = new Recording(&log);
    top->SetName("top");
    auto* left = new Recording(&log);
    left->SetName("left");
    auto* leaf = new Recording(&log);
    leaf->SetName("leaf");
    auto* right = new Recording(&log);
    right->SetName("right");
    left->InsertChild(leaf, -1);
    top->InsertChild(left, -1);
    top->InsertChild(right, -1);
    // Only the top is queued by hand; the other three nodes follow through the tree, which makes
    // the collection count 4.
    m_Device->AddToGarbageCollector(top, 0, 0);
    EXPECT_EQ(m_Device->GarbageCollect(), 4);
    // Post-order: leaf before left, the whole left branch before right, and top last. A destructor
    // may therefore rely on its parent being alive, but not on its children.
    EXPECT_EQ(log, (std::vector<std::string>{"leaf", "left", "right", "top"}));
}

TEST_F(DeviceTest, NodesQueuedWhileACollectionDeletesWaitForTheNext)
{
    // Runs its hook when destroyed, then records its name.
    struct Hooked : USI_Node_Group
    {
        Hooked(std::vector<std::string>* log, const char* name) : m_Log(log) { SetName(name); }
        ~Hooked() override
        {
            // The hook runs before the name is logged, so whatever it deletes appears in the log
            // ahead of this node.
            if (m_Hook) m_Hook();
            m_Log->push_back(Narrow(m_Name));
        }
        std::vector<std::string>* m_Log;
        std::function<void()> m_Hook;
    };
    std::vector<std::string> log;
    auto* a = new Hooked(&log, "a");
    auto* b = new Hooked(&log, "b");
    auto* c = new Hooked(&log, "c");
    auto* late = new Hooked(&log, "late");
    auto* waiting = new Hooked(&log, "waiting");
    // a queues a new node and puts c, still due behind it, back in the queue; b collects within the
    // collection, which takes those two; what their deletion queues waits for the next collection.
    int32_t nested = -1;
    a->m_Hook = [&]
    {
        m_Device->AddToGarbageCollector(late, 0, 0);
        m_Device->AddToGarbageCollector(c, 0, 0);
    };
    b->m_Hook = [&] { nested = m_Device->GarbageCollect(); };
    late->m_Hook = [&] { m_Device->AddToGarbageCollector(waiting, 0, 0); };
    for (USI_Node* node : {static_cast<USI_Node*>(a), static_cast<USI_Node*>(b), static_cast<USI_Node*>(c)})
        m_Device->AddToGarbageCollector(node, 0, 0);
    // Counts the batch as it stood at the start: a, b and c. The collection nested in b deletes c,
    // and the outer one has to pass over it without deleting it a second time.
    EXPECT_EQ(m_Device->GarbageCollect(), 3);
    // Here late and c are counted, so c is part of both results: 3 and 2 are returned although
    // four nodes were deleted.
    EXPECT_EQ(nested, 2);
    // b comes last because its hook, and with it the nested collection, finishes before b logs its
    // own name.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "late", "c", "b"}));
    // waiting was queued while the nested collection was deleting late, so neither of the two
    // running collections took it.
    EXPECT_EQ(m_Device->GarbageCollect(), 1);
    EXPECT_EQ(log.back(), "waiting");
    EXPECT_EQ(m_Device->GarbageCollect(), 0);
    // The queue works on after any number of collections.
    for (int i = 0; i < 3; ++i)
    {
        m_Device->AddToGarbageCollector(new Hooked(&log, "again"), 0, 0);
        EXPECT_EQ(m_Device->GarbageCollect(), 1);
    }
    // Four names from the nested run, then waiting, then three times again: 4 + 1 + 3 = 8.
    EXPECT_EQ(log.size(), 8u);
}

TEST_F(DeviceTest, AClonedTreeHasItsResourcesAndNoParentOrHandler)
{
    auto root = Own(Make("Window", "root"));
    auto* pic = new TestBitmap();
    static_cast<USI_Node_Group*>(root.get())->InsertChild(pic, -1);
    USI_Handler handler;
    pic->m_HandlerReference.Reference_Assign(&handler);
    auto clone = Own(m_Device->CloneObject(pic));
    auto* copy = static_cast<TestBitmap*>(clone.get());
    // One entry means that resources were created once for the copy, within CloneObject itself;
    // the caller has no further step to take.
    EXPECT_EQ(copy->m_Created, std::vector<int32_t>{1});
    // The source sits in a window, but the copy is handed over loose, so the caller has to insert
    // it somewhere or delete it.
    EXPECT_EQ(copy->m_Parent, nullptr);
    EXPECT_EQ(copy->m_HandlerReference.Get(), nullptr);
    EXPECT_EQ(copy->GetHandler(), nullptr);
    EXPECT_EQ(m_Device->CloneObject(nullptr), nullptr);
}

TEST_F(DeviceTest, TheClockRunsFromZeroOnTheApplicationClock)
{
    TestClock clock;
    EXPECT_EQ(m_Device->GetTime(), 0.0f);
    // The application clock counts milliseconds and the device answers in seconds: 2500 becomes
    // 2.5.
    clock.m_Now = 2500;
    EXPECT_EQ(m_Device->GetTime(), 2.5f);
    // While the clock runs, this value is subtracted from the application time: 2.5 - 0.5 = 2.0.
    m_Device->m_ClockValue = 0.5f;
    EXPECT_EQ(m_Device->GetTime(), 2.0f);
    // With the flags cleared the clock stands still and the stored value is itself the time, so
    // the same 0.5 is now returned as it is.
    m_Device->m_ClockFlags = 0;
    EXPECT_EQ(m_Device->GetTime(), 0.5f);
    EXPECT_EQ(m_Device->m_DoubleClickInterval, 0.5f);
}

TEST_F(DeviceTest, SizesScaleByTheMainCanvasDensity)
{
    DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
    struct Case
    {
        float dpi;
        float scaled;
    };
    // The factor does not simply follow the density. It is 1 at both 96 and 120, then 1.375 at
    // 125, where 125 / 96 would give about 1.30, and 2 at 188.68.
    const Case cases[] = {{96.0f, 10.0f}, {120.0f, 10.0f}, {125.0f, 13.75f}, {188.68f, 20.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.dpi);
        // Clears the canvas of the previous row, so that the density just set is the only one the
        // scaling can find.
        screen->Screen_RemoveAllCanvases();
        screen->Screen_SetCanvas(1, 1, {0, 0, 800, 600}, {0, 0, 800, 600}, 32, c.dpi, 1.0f);
        EXPECT_EQ(USI_Device::ScaleByScreenDpi(10.0f), c.scaled);
    }
    screen->Screen_RemoveAllCanvases();
    // Without a canvas there is no density to read and the size comes back unchanged.
    EXPECT_EQ(USI_Device::ScaleByScreenDpi(10.0f), 10.0f);
}

TEST_F(DeviceTest, TheNotificationNamesAreBuiltOnce)
{
    const auto& names = m_Device->GetNotificationEventNames();
    const auto& again = m_Device->GetNotificationEventNames();
    // Equal addresses show that both calls return the same array, not a rebuilt copy.
    EXPECT_EQ(&names, &again);
    ASSERT_EQ(again.Array_GetCount(), 37);
    // Names are checked at fixed positions from first to last, so one inserted or removed in the
    // middle shifts the later ones and fails here even if the count were adjusted.
    EXPECT_EQ(Std(names[0]), u"Anchor3DRendered");
    EXPECT_EQ(Std(names[28]), u"MovieEnded");
    EXPECT_EQ(Std(names[29]), u"ToolTipHide");
    EXPECT_EQ(Std(names[31]), u"SliderValueChanged");
    EXPECT_EQ(Std(names[36]), u"WindowShown");
}

TEST_F(DeviceTest, TheDeviceCollectsOnItsWayOutAndTheInstanceFollowsIt)
{
    USI_Node_Group* orphan = Make("Group", "orphan");
    m_Device->AddToGarbageCollector(orphan, 0, 0);
    // The orphan is still queued at this point, and the node count of 0 below shows that the
    // destructor ran the collection.
    delete m_Device;
    // Cleared at once, so that nothing reaches the deleted device through the fixture while no
    // device exists.
    m_Device = nullptr;
    EXPECT_EQ(USI_Device::GetInstance(), nullptr);
    EXPECT_EQ(USI_Node::GetNodeCount(), 0);
    // A device made with no renderer gets a plain one.
    m_Device = new USI_Device(nullptr);
    EXPECT_NE(m_Device->Device_GetRenderer(), nullptr);
    EXPECT_EQ(USI_Device::GetInstance(), m_Device);
}

} // namespace
