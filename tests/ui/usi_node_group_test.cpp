// Groups and their walks: children, searches, picks, visitors, DES loading and saving, the archive
// record and the render safety checks.
#include "ui/usi_node_group.h"

#include "files/rti_archive.h"
#include "ui/ui_test_support.h"
#include "ui/usi_node_anchor3d.h"
#include "ui/usi_node_animation.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_slider.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_tooltip.h"
#include "ui/usi_node_window.h"
#include "ui/usi_visitor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <typeinfo>

using namespace ui_test;

namespace
{

// Builds trees of real nodes on the base fixture's device and reduces a tree to something
// comparable: a list of child names, saved text or archive bytes. The tests then compare whole
// values, so a wrong order or a stray child fails as surely as a missing one.
class GroupTest : public UiTest
{
protected:
    // Goes over the raw child slots, so a slot left empty by a child deleted in place shows as
    // "null". An expected list without "null" therefore also proves that the empty slots have been
    // closed.
    std::vector<std::string> Names(const USI_Node_Group* group)
    {
        std::vector<std::string> names;
        for (const USI_Node* child : group->m_Children)
            names.push_back(child ? Narrow(child->m_Name) : "null");
        return names;
    }
    std::string Saved(USI_Node* root) { return SaveTree(root); }
    USI_Node* Loaded(const std::string& text) { return LoadTree(m_Device, text); }
    // Serializes the tree twice: a sizing pass with no buffer counts the bytes, then a writing
    // pass fills a buffer of just that length. Both passes must take the same path through the
    // nodes, or the count and the written record disagree, which the check at the end reports.
    static std::vector<uint8_t> Archived(USI_Node* root)
    {
        RTI_Archive size(RTI_Archive::MODE_SIZE, nullptr, 0);
        root->RTI_Serialize(size);
        std::vector<uint8_t> bytes(size_t(size.Archive_GetByteCount()));
        RTI_Archive out(RTI_Archive::MODE_WRITE, bytes.data(), int64_t(bytes.size()));
        root->RTI_Serialize(out);
        EXPECT_EQ(out.Archive_GetByteCount(), size.Archive_GetByteCount());
        return bytes;
    }
};

// Records the operations it is called with; answers 0 for those named in refuse.
class RecordingVisitor : public USI_Visitor
{
public:
    int32_t VisitNode(USI_Node* n) override { return Seen("Node", n); }
    int32_t VisitGroup(USI_Node_Group* n) override { return Seen("Group", n); }
    int32_t VisitPrimitive(USI_Node_Primitive* n) override { return Seen("Primitive", n); }
    int32_t VisitWindow(USI_Node_Window* n) override { return Seen("Window", n); }
    // Notes the call before looking up the refusal, so a refused step still appears in the list.
    // An expected list thus ends with the refusing call where the walk stops there.
    int32_t Seen(const std::string& what, USI_Node* n)
    {
        m_Calls.push_back(what + ":" + Narrow(n->m_Name));
        return m_Refuse.count(m_Calls.back()) ? 0 : 1;
    }
    std::vector<std::string> m_Calls;
    // Entries use the same "kind:name" form as the recorded calls. "Group:A" refuses just the
    // group step of A; its node step needs an entry of its own, "Node:A".
    std::set<std::string> m_Refuse;
};

TEST_F(GroupTest, InsertAtAnIndexOrAppend)
{
    struct Case
    {
        int32_t index;
        std::vector<std::string> order;
    };
    // With A and B present, 0 puts the new child in front and 1 puts it between them. Both -1 and
    // 7 append: an index beyond the last child is treated as the end, not as an error.
    const Case cases[] = {
        {0, {"new", "A", "B"}}, {-1, {"A", "B", "new"}}, {7, {"A", "B", "new"}}, {1, {"A", "new", "B"}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        // Each case starts from a new tree, as the insertion changes the indices that the next
        // case would rely on.
        auto root = Own(Make("Group", "R"));
        auto* group = static_cast<USI_Node_Group*>(root.get());
        group->InsertChild(Make("Group", "A"), -1);
        group->InsertChild(Make("Group", "B"), -1);
        USI_Node* added = Make("Group", "new");
        group->InsertChild(added, c.index);
        EXPECT_EQ(Names(group), c.order);
        EXPECT_EQ(added->m_Parent, group);
    }
    m_Device->GarbageCollect();
}

TEST_F(GroupTest, RemovingAStrangerIsAFatalStopOrNothing)
{
    auto root = Own(Make("Group", "R"));
    auto* group = static_cast<USI_Node_Group*>(root.get());
    group->InsertChild(Make("Group", "A"), -1);
    auto stranger = Own(Make("Group", "S"));
    // With the checks on, removing a node that is not a child stops with this message. The call is
    // repeated below with the checks off, where it must return and leave the children as they
    // were.
    ExpectStop([&] { group->RemoveChild(stranger.get()); }, u"USI_Node_Group::RemoveChild()",
               u"Delete attempt of invalid child");
    MOS_CheckFlag = 0;
    group->RemoveChild(stranger.get());
    EXPECT_EQ(Names(group), std::vector<std::string>{"A"});
    USI_Node* a = group->GetChild(0);
    // Removal detaches the child without destroying it: the parent pointer is cleared and the
    // caller becomes the owner. That is why the test has to delete the node itself at the end.
    group->RemoveChild(a);
    EXPECT_EQ(a->m_Parent, nullptr);
    EXPECT_EQ(group->GetNumOfChildren(), 0);
    delete a;
}

// A list whose oldest line goes keeps its other lines in order (they are drawn and linked in order).
TEST_F(GroupTest, RemovingAChildKeepsTheOrderOfTheOthers)
{
    auto root = Own(Make("Group", "R"));
    auto* group = static_cast<USI_Node_Group*>(root.get());
    for (const char* name : {"A", "B", "C", "D", "E"}) group->InsertChild(Make("Group", name), -1);
    // Takes over the node while it is still a child. This works because the next line detaches it
    // from the group, so the group and this pointer do not both destroy it.
    std::unique_ptr<USI_Node> first(group->GetChild(0));
    group->RemoveChild(first.get());
    EXPECT_EQ(Names(group), (std::vector<std::string>{"B", "C", "D", "E"}));
    // Index 1 of B, C, D, E is C. Moving the last child into the gap would give B, E, D here,
    // which the next comparison rules out.
    std::unique_ptr<USI_Node> middle(group->GetChild(1));
    group->RemoveChild(middle.get());
    EXPECT_EQ(Names(group), (std::vector<std::string>{"B", "D", "E"}));
    // A child destroyed in place leaves a slot that compaction closes, again in order.
    delete group->GetChild(0);
    // The node deleted in place was B, at index 0, so the slots hold an empty one, D and E until
    // this call. Indices taken before compaction are no longer valid after it.
    group->CompactChildren();
    EXPECT_EQ(Names(group), (std::vector<std::string>{"D", "E"}));
}

// Two nodes share the name X, one nested in the earlier child and one a direct child placed after
// it, so the result shows which rule decides.
TEST_F(GroupTest, SearchesFindDirectChildrenFirstAndPicksTheLastChildOnTop)
{
    auto root = Own(Make("Group", "R"));
    auto* group = static_cast<USI_Node_Group*>(root.get());
    USI_Node_Group* first = Make("Group", "first");
    auto* deep = new TestBitmap();
    deep->SetName("X");
    first->InsertChild(deep, -1);
    auto* direct = new TestBitmap();
    direct->SetName("X");
    group->InsertChild(first, -1);
    group->InsertChild(direct, -1);
    // The nested X comes first in tree order, yet the direct child is returned: a group looks
    // through its own children before it goes down into any of them. The search by class name
    // below follows the same order.
    EXPECT_EQ(group->FindNodeByName(u"X"), direct);
    EXPECT_EQ(group->FindNodeByName(u"x"), nullptr);
    EXPECT_EQ(group->FindNodeByClassName(u"TestBitmap"), direct);
    EXPECT_EQ(group->FindNode(deep), deep);
    // The search takes in the group it starts from, not just what lies below it.
    EXPECT_EQ(group->FindNodeByName(u"R"), group);

    // Two overlapping pictures: the later one answers; outside both, none.
    direct->m_Position = {1, 0, 0};
    // The pictures reach 2 to each side in x and 1 in y, so the nested one covers x from -2 to 2
    // and the direct one, moved by 1, covers -1 to 3. The point 0.5 lies in both and goes to the
    // later child; -1.5 lies in the nested one alone.
    EXPECT_EQ(group->PickNode({0.5f, 0.5f, 0}, 0), direct);
    EXPECT_EQ(group->PickNode({-1.5f, 0, 0}, 0), deep);
    EXPECT_EQ(group->PickNode({9, 9, 0}, 0), nullptr);
    // A primitive that skips hit tests is found only when forced.
    direct->PerformHitTest = 0;
    // With its hit test off, the upper picture does not block the one below it: the pick goes on
    // to the nested picture. Passing 1 as the second argument ignores the setting, and the upper
    // one answers again.
    EXPECT_EQ(group->PickNode({0.5f, 0.5f, 0}, 0), deep);
    EXPECT_EQ(group->PickNode({0.5f, 0.5f, 0}, 1), direct);
}

TEST_F(GroupTest, SearchByNameWalksEarlierSubtreesFirstPastChildlessGroupsAndEmptiedSlots)
{
    // R: A (E deleted in place, F childless, button B (text X)), X2 childless, D (test picture X)
    auto root = Own(Make("Group", "R"));
    auto* group = static_cast<USI_Node_Group*>(root.get());
    USI_Node_Group* a = Make("Group", "A");
    a->InsertChild(Make("Group", "E"), -1);
    a->InsertChild(Make("Group", "F"), -1);
    USI_Node_Group* b = Make("Button", "B");
    USI_Node* deep = Make<USI_Node>("Text", "X");
    b->InsertChild(deep, -1);
    a->InsertChild(b, -1);
    group->InsertChild(a, -1);
    group->InsertChild(Make("Group", "X2"), -1);
    USI_Node_Group* d = Make("Group", "D");
    auto* later = new TestBitmap();
    later->SetName("X");
    d->InsertChild(later, -1);
    group->InsertChild(d, -1);
    // Leaves slot 0 of A empty instead of removing it, so the search has to get past a null child
    // before it reaches the button.
    delete a->GetChild(0);

    // The whole subtree of an earlier child comes before a shallower match under a later one.
    EXPECT_EQ(group->FindNodeByName(u"X"), deep);
    // The search has closed the empty slot on its way, so A now has F at 0 and B at 1. The lookups
    // below depend on these new indices.
    EXPECT_EQ(Names(a), (std::vector<std::string>{"F", "B"}));
    // Names are compared as a whole: "X2" is found here, while the search for "X" above passed
    // this direct child by.
    EXPECT_EQ(group->FindNodeByName(u"X2"), group->GetChild(1));
    EXPECT_EQ(group->FindNodeByName(u"F"), a->GetChild(0));
    // The rename takes effect at once: the next search for X has to walk all of A's subtree
    // without a match before it comes to D.
    deep->SetName("Y");
    EXPECT_EQ(group->FindNodeByName(u"X"), later);
    EXPECT_EQ(group->FindNodeByName(u"Y"), deep);
    EXPECT_EQ(group->FindNodeByName(u"E"), nullptr);
    // A search started at D stays in D's subtree and does not climb to the parent or to the
    // siblings.
    EXPECT_EQ(d->FindNodeByName(u"Y"), nullptr);
}

TEST_F(GroupTest, SearchByNameKeepsItsOrderInDeepTrees)
{
    // R: a chain C0 .. C79 of mixed group kinds, each Ck holding C(k+1), then a text "n<k>"; "Y" as
    // well under C40 and C70, "X" under C79 and under D, a later child of R.
    auto root = Own(Make("Group", "R"));
    auto* group = static_cast<USI_Node_Group*>(root.get());
    const char* kinds[] = {"Group", "Button", "Switch", "Window", "Edit", "StateAnimator"};
    constexpr int32_t kChain = 80;
    // Keeps every link by its number, so a node at any depth can be reached without walking the
    // chain.
    std::vector<USI_Node_Group*> chain;
    USI_Node_Group* parent = group;
    // In each round the parent is the link of the round before. For k = 61 the parent is C60,
    // which gets C61 at index 0 and then the text "n60" at index 1. The root gets C0 but no text,
    // and "n79" does not exist, as the loop ends before it would be added.
    for (int32_t k = 0; k < kChain; ++k)
    {
        USI_Node_Group* link = Make(kinds[k % 6], ("C" + std::to_string(k)).c_str());
        parent->InsertChild(link, -1);
        if (k > 0) parent->InsertChild(Make<USI_Node>("Text", ("n" + std::to_string(k - 1)).c_str()), -1);
        chain.push_back(link);
        parent = link;
    }
    USI_Node* deepX = Make<USI_Node>("Text", "X");
    chain[79]->InsertChild(deepX, -1);
    USI_Node* y40 = Make<USI_Node>("Text", "Y");
    // C40 holds C41, "n40" and then this Y. Its children are compared before C41 is entered, so
    // this Y is met ahead of the one 30 links further down.
    chain[40]->InsertChild(y40, -1);
    chain[70]->InsertChild(Make<USI_Node>("Text", "Y"), -1);
    USI_Node_Group* d = Make("Group", "D");
    USI_Node* laterX = Make<USI_Node>("Text", "X");
    d->InsertChild(laterX, -1);
    group->InsertChild(d, -1);
    // Index 1 is the text, since C61 was inserted before it. The searches that pass through C60
    // then meet the empty slot halfway down the chain.
    delete chain[60]->GetChild(1); // "n60", emptied in place

    struct Case
    {
        const char16_t* name;
        USI_Node* expected;
    };
    const Case cases[] = {
        {u"X", deepX},       // the whole earlier subtree, 80 levels deep, before D's child
        {u"Y", y40},         // the shallower of two in one subtree
        {u"C75", chain[75]}, // a group met on the way down
        {u"n78", chain[78]->GetChild(1)},
        {u"n60", nullptr}, // deleted
        {u"D", d},         // R's own child, before any subtree
        {u"Z", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Narrow(c.name));
        EXPECT_EQ(group->FindNodeByName(c.name), c.expected);
    }
    // The searches above passed through C60 and closed its empty slot, leaving C61 as its one
    // child.
    EXPECT_EQ(Names(chain[60]), (std::vector<std::string>{"C61"}));
    deepX->SetName("W");
    EXPECT_EQ(group->FindNodeByName(u"X"), laterX);
    // Starting in the middle of the chain gives the same node as long as it lies below the start.
    EXPECT_EQ(chain[10]->FindNodeByName(u"W"), deepX);
}

TEST_F(GroupTest, AcceptChainsStopAtTheFirstRefusal)
{
    auto window = Own(Make("Window", "w"));
    auto group = Own(Make("Group", "g"));
    TestBitmap primitive;
    primitive.SetName("p");
    struct Case
    {
        USI_Node* node;
        std::string refuse;
        std::vector<std::string> calls;
        int32_t result;
    };
    // Accept goes from the node's own kind to the more general ones: a window is offered as
    // window, then as group, then as node. A refusal ends the chain and makes the result 0.
    // Refusing the last step gives the same calls as refusing nothing, so only the result tells
    // these two apart.
    const Case cases[] = {
        {group.get(), "", {"Group:g", "Node:g"}, 1},
        {group.get(), "Group:g", {"Group:g"}, 0},
        {group.get(), "Node:g", {"Group:g", "Node:g"}, 0},
        {&primitive, "", {"Primitive:p", "Node:p"}, 1},
        {&primitive, "Primitive:p", {"Primitive:p"}, 0},
        {window.get(), "", {"Window:w", "Group:w", "Node:w"}, 1},
        {window.get(), "Window:w", {"Window:w"}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Narrow(c.node->m_Name) + " " + c.refuse);
        RecordingVisitor v;
        if (!c.refuse.empty()) v.m_Refuse.insert(c.refuse);
        EXPECT_EQ(c.node->Accept(v), c.result);
        EXPECT_EQ(v.m_Calls, c.calls);
    }
    RecordingVisitor v;
    // The qualified name bypasses virtual dispatch and runs the base version on a group, so the
    // group step is left out and just the node step is recorded.
    EXPECT_EQ(group->USI_Node::Accept(v), 1);
    EXPECT_EQ(v.m_Calls, std::vector<std::string>{"Node:g"});
}

TEST_F(GroupTest, VisitsSkipTheSubtreesOfRefusingGroups)
{
    auto root = Own(Make("Group", "R"));
    auto* group = static_cast<USI_Node_Group*>(root.get());
    USI_Node_Group* a = Make("Group", "A");
    auto* leaf = new TestBitmap();
    leaf->SetName("L");
    a->InsertChild(leaf, -1);
    group->InsertChild(a, -1);
    group->InsertChild(Make("Group", "B"), -1);

    RecordingVisitor refuse;
    // The refusal concerns A's group step, so neither A's node step nor the leaf L below it is
    // visited. The walk does not end there: the sibling B is still visited.
    refuse.m_Refuse.insert("Group:A");
    root->VisitSubtree(refuse, 0);
    EXPECT_EQ(refuse.m_Calls,
              (std::vector<std::string>{"Group:R", "Node:R", "Group:A", "Group:B", "Node:B"}));

    RecordingVisitor skip;
    // With 1 as the second argument the start node itself is left out and the walk begins with its
    // children. The walk up the tree below takes the same argument.
    root->VisitSubtree(skip, 1);
    EXPECT_EQ(skip.m_Calls,
              (std::vector<std::string>{"Group:A", "Node:A", "Primitive:L", "Node:L", "Group:B", "Node:B"}));

    // Up the tree until a node refuses.
    RecordingVisitor up;
    // Refuses the second step of A, so both of A's steps are recorded but the root is not reached.
    up.m_Refuse.insert("Node:A");
    leaf->VisitAncestors(up, 0);
    EXPECT_EQ(up.m_Calls, (std::vector<std::string>{"Primitive:L", "Node:L", "Group:A", "Node:A"}));
    RecordingVisitor above;
    leaf->VisitAncestors(above, 1);
    EXPECT_EQ(above.m_Calls, (std::vector<std::string>{"Group:A", "Node:A", "Group:R", "Node:R"}));
}

TEST_F(GroupTest, LoadReadsChildSectionsUpToTheFirstGap)
{
    // The file has Child0 and Child2 but no Child1. Sections are read by counting up until one is
    // missing, so the group named "two" is not loaded. A layout edited by hand has to keep its
    // child numbers contiguous.
    auto root =
        Own(Loaded("[UIFile]\n{\nType = \"Group\"\n[Properties]\n{\nName_String = \"R\"\n}\n"
                   "[Child0]\n{\nType = \"TestBitmap\"\n[Properties]\n{\nName_String = \"zero\"\n"
                   "PerformHitTest_Enum = \"False\"\n}\n}\n"
                   "[Child2]\n{\nType = \"Group\"\n[Properties]\n{\nName_String = \"two\"\n}\n}\n}\n"));
    auto* group = static_cast<USI_Node_Group*>(root.get());
    EXPECT_EQ(Names(group), std::vector<std::string>{"zero"});
    EXPECT_EQ(static_cast<TestBitmap*>(group->GetChild(0))->PerformHitTest, 0);
    EXPECT_EQ(group->GetChild(0)->m_Parent, group);

    ExpectStop(
        [&]
        {
            // A child section without a type cannot be built, and the message names both the
            // section and the file. The delete just covers the case in which the load returns
            // after all.
            delete Loaded(
                "[UIFile]\n{\nType = \"Group\"\n[Properties]\n{\n}\n[Child0]\n{\n[Properties]\n{\n}\n}\n}\n");
        },
        u"DesFile Error", u"Data \"Type\" not found. (Section: \"Child0\", File: \"test.usi\")");
    ExpectStop(
        [&] {
            delete Loaded(
                "[UIFile]\n{\nType = \"Group\"\n[Properties]\n{\n}\n[Child0]\n{\nType = \"Blob\"\n}\n}\n");
        },
        u"USI_Device::CreateObjectByName()", u"Invalid object type: Blob");
    m_Device->GarbageCollect();
}

TEST_F(GroupTest, SaveThenLoadGivesAnEqualTree)
{
    auto root = Own(Make("Window", "Root"));
    auto* window = static_cast<USI_Node_Group*>(root.get());
    // The fractions used in this tree have exact binary forms, so converting them to text and back
    // does not change them.
    root->m_Color = {1, 0.5f, 0.25f, 0.75f};
    USI_Node_Group* inner = Make("Group", "Inner");
    inner->m_Position = {10, -20, 1.5f};
    inner->m_Rotation = {0.25f, {0, 1, 0}};
    auto* bitmap = new TestBitmap();
    bitmap->SetName("Pic");
    bitmap->m_Scale = {2, 3, 1};
    bitmap->PerformHitTest = 0;
    inner->InsertChild(bitmap, -1);
    window->InsertChild(inner, -1);
    window->InsertChild(Make("Group", ""), -1);
    // The editor data is reached through the property lookup and written as a string property,
    // before the tree is saved.
    static_cast<USI_Property::PropertyString*>(root->FindProperty(u"_EditorData_"))->GetValue() = "note";

    const std::string text = Saved(root.get());
    EXPECT_NE(text.find("[Child1]"), std::string::npos);
    auto back = Own(Loaded(text));
    // Compares the text saved from the loaded tree with the first one. This covers everything the
    // save writes, without listing the fields one by one. It cannot show a field that the save
    // leaves out, so a few values are also checked directly below.
    EXPECT_EQ(Saved(back.get()), text);
    auto* loaded = static_cast<USI_Node_Group*>(back.get());
    EXPECT_EQ(std::u16string(loaded->GetClassName()), u"Window");
    EXPECT_EQ(static_cast<USI_Node_Group*>(loaded->GetChild(0))->GetChild(0)->m_Scale.y, 3.0f);
}

TEST_F(GroupTest, TheArchiveRecordHoldsTheCountAndTypedChildren)
{
    auto root = Own(Make("Group", "R"));
    auto* group = static_cast<USI_Node_Group*>(root.get());
    for (const char* name : {"a", "b"}) group->InsertChild(Make("Group", name), -1);
    auto* pic = new TestBitmap();
    pic->SetName("c");
    group->InsertChild(pic, -1);

    // Name, position, rotation, scale, colour; then the count and (type name, record) pairs.
    auto node = [](const char* name, const std::vector<uint8_t>& tail)
    {
        // A string is a four-byte length, low byte first, followed by two bytes for each
        // character. The length is put in one byte here, which holds for names of up to 255
        // characters. "R" becomes 1, 0, 0, 0, 'R', 0.
        std::vector<uint8_t> b = {uint8_t(std::strlen(name)), 0, 0, 0};
        for (const char* p = name; *p; ++p) b.insert(b.end(), {uint8_t(*p), 0});
        // These are 14 floats of four bytes, 56 bytes in all: three for position, four for
        // rotation, three for scale and four for colour. The bytes 0, 0, 0x80, 0x3F are 1.0 with
        // the low byte first.
        const std::vector<uint8_t> fields = {
            0, 0, 0,    0,    0, 0, 0,    0,    0, 0, 0,    0,                       // position
            0, 0, 0,    0,    0, 0, 0,    0,    0, 0, 0,    0,    0, 0, 0x80, 0x3F,  // rotation: 0 about z
            0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F,                    // scale
            0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F}; // colour
        b.insert(b.end(), fields.begin(), fields.end());
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    // A type name has the same string form as a node name and stands in front of the child's
    // record, so the reader knows which class to create before it reads the fields.
    auto type = [](const char* name)
    {
        std::vector<uint8_t> b = {uint8_t(std::strlen(name)), 0, 0, 0};
        for (const char* p = name; *p; ++p) b.insert(b.end(), {uint8_t(*p), 0});
        return b;
    };
    const std::vector<uint8_t> empty = {0, 0, 0, 0};
    // The root's own part is 4 + 2 + 56 + 4 = 66 bytes. Each group child adds 14 for its type name
    // and 66 for its record, and the picture adds 24 and 66, so the whole record has 316 bytes.
    std::vector<uint8_t> expected = node("R", {3, 0, 0, 0});
    for (const char* name : {"a", "b"})
    {
        const std::vector<uint8_t> t = type("Group"), n = node(name, empty);
        expected.insert(expected.end(), t.begin(), t.end());
        expected.insert(expected.end(), n.begin(), n.end());
    }
    // The picture's record ends in four bytes holding 1, where a group without children has a
    // count of 0.
    const std::vector<uint8_t> t = type("TestBitmap"), n = node("c", {1, 0, 0, 0});
    expected.insert(expected.end(), t.begin(), t.end());
    expected.insert(expected.end(), n.begin(), n.end());
    std::vector<uint8_t> bytes = Archived(root.get());
    EXPECT_EQ(bytes, expected);

    // Read into a group that has children: those are deleted first.
    auto other = Own(Make("Group", "old"));
    auto* target = static_cast<USI_Node_Group*>(other.get());
    std::vector<std::string> destroyed;
    // Makes the pictures report their destruction into this local list, so the test can see when
    // the old child goes.
    TestBitmap::Destroyed() = &destroyed;
    auto* previous = new TestBitmap();
    previous->SetName("previous");
    target->InsertChild(previous, -1);
    RTI_Archive in(RTI_Archive::MODE_READ, bytes.data(), int64_t(bytes.size()));
    other->RTI_Serialize(in);
    // The list is destroyed before the trees are, because it was declared after them. Without this
    // reset, the pictures destroyed with the trees would write to a list that no longer exists.
    TestBitmap::Destroyed() = nullptr;
    EXPECT_EQ(destroyed, std::vector<std::string>{"previous"});
    // Reading has to use up the whole record. Bytes left over would mean that the reader and the
    // writer disagree about the layout.
    EXPECT_EQ(in.Archive_GetBytesLeft(), 0);
    EXPECT_EQ(Std(other->m_Name), u"R");
    EXPECT_EQ(Names(target), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(target->GetChild(2)->m_Parent, target);
    EXPECT_EQ(Archived(other.get()), bytes);
}

TEST_F(GroupTest, ACorruptArchiveRecordReadsNothingBeyondItsBytes)
{
    auto root = Own(Make("Group", "R"));
    auto* group = static_cast<USI_Node_Group*>(root.get());
    group->InsertChild(Make("Group", "a"), -1);
    std::vector<uint8_t> bytes = Archived(root.get());
    // The root's child count comes after its name and fields: 4 bytes of length, 2 for the single
    // character of "R" and 56 of floats put it at offset 62. A longer name or a new field moves
    // it.
    const size_t countAt = 4 + 2 + 56;
    // A child count far beyond the bytes left, and one of -1.
    for (uint8_t high : {uint8_t(0x7F), uint8_t(0xFF)})
    {
        SCOPED_TRACE(int(high));
        std::vector<uint8_t> bad = bytes;
        // With the low byte first, a high byte of 0x7F gives 0x7FFFFFFF, or 2147483647 children,
        // and 0xFF gives -1. Neither can be met by the few bytes that follow.
        bad[countAt] = 0xFF;
        bad[countAt + 1] = 0xFF;
        bad[countAt + 2] = 0xFF;
        bad[countAt + 3] = high;
        auto other = Own(Make("Group", "x"));
        // With the checks off, the bad count does not stop the program, so the read has to fail by
        // itself: the archive is marked corrupt and the group ends up without children.
        MOS_CheckFlag = 0;
        RTI_Archive in(RTI_Archive::MODE_READ, bad.data(), int64_t(bad.size()));
        other->RTI_Serialize(in);
        // The checks have to be on again before the last part of the test, which expects the count
        // of -1 to end in a stop.
        MOS_CheckFlag = 1;
        EXPECT_EQ(in.Archive_IsCorrupt(), 1);
        EXPECT_EQ(static_cast<USI_Node_Group*>(other.get())->GetNumOfChildren(), 0);
    }
    std::vector<uint8_t> negative = bytes;
    std::memset(negative.data() + countAt, 0xFF, 4);
    auto other = Own(Make("Group", "x"));
    RTI_Archive in(RTI_Archive::MODE_READ, negative.data(), int64_t(negative.size()));
    ExpectStop([&] { other->RTI_Serialize(in); }, u"CON_Array1::Resize()", u"Negative size not allowed");
}

TEST_F(GroupTest, RenderSafetyAndInvisibleGroups)
{
    m_Device->Device_GetRenderer()->BeginFrame({100, 100});
    auto root = Own(Make("Group", "R"));
    auto* group = static_cast<USI_Node_Group*>(root.get());
    // Makes the group its own child, so its render would go round without end if the check did not
    // stop it.
    group->InsertChild(group, -1);
    ExpectStop([&] { group->Render(); }, u"Tarvo Land", u"render safety2 check failed");
    // Ends the cycle. The box computations below and the destruction of the tree also go through
    // the children and must not meet the group inside itself.
    group->RemoveChild(group);
    // The stopped render did not get to undo the renderer state it had pushed, so this is done by
    // hand.
    m_Device->Device_GetRenderer()->PopState();

    // A group of alpha 0 adds nothing to a box, whatever its children.
    auto* pic = new TestBitmap();
    group->InsertChild(pic, -1);
    GEO_Box box;
    // An empty box has its minimum above its maximum, so the first point added sets both. The
    // comparison after the first call shows that the box is still in this state.
    box.Box_SetEmpty();
    group->m_Color.a = 0.0f;
    EXPECT_EQ(group->ComputeBoundingBox(MAT_CoordinateSystem::GetStaticIdentity(), box), 0);
    EXPECT_GT(box.minimum.x, box.maximum.x);
    group->m_Color.a = 1.0f;
    // The picture reaches 2 to each side and 1 up and down. Moving the group by 10 in x puts the
    // left edge at 10 - 2 = 8 and leaves the top at 1.
    group->m_Position = {10, 0, 0};
    EXPECT_EQ(group->ComputeBoundingBox(MAT_CoordinateSystem::GetStaticIdentity(), box), 1);
    EXPECT_EQ(box.minimum.x, 8.0f);
    EXPECT_EQ(box.maximum.y, 1.0f);
}

TEST_F(GroupTest, ClonesCopyTheTreeAndTheEditorData)
{
    auto root = Own(Make("Window", "Root"));
    auto* window = static_cast<USI_Node_Group*>(root.get());
    auto* pic = new TestBitmap();
    pic->SetName("pic");
    pic->m_Size = {8, 6};
    pic->PerformHitTest = 0;
    window->InsertChild(pic, -1);
    static_cast<USI_Property::PropertyString*>(root->FindProperty(u"_EditorData_"))->GetValue() = "hint";

    auto clone = Own(m_Device->CloneObject(root.get()));
    auto* copy = USI_Node_Window::DynamicCast(clone.get());
    ASSERT_NE(copy, nullptr);
    // The clone is a tree of its own, not hung under the source's parent, and belongs to the
    // caller. Its children are new nodes whose parent is the copy.
    EXPECT_EQ(copy->m_Parent, nullptr);
    ASSERT_EQ(copy->GetNumOfChildren(), 1);
    auto* picCopy = static_cast<TestBitmap*>(copy->GetChild(0));
    EXPECT_NE(picCopy, pic);
    EXPECT_EQ(picCopy->m_Parent, copy);
    EXPECT_EQ(picCopy->PerformHitTest, 0);
    EXPECT_EQ(picCopy->m_Size.x, 8.0f);
    // Creation is reported once to the copied picture and not to the source, which was made with
    // plain new.
    EXPECT_EQ(picCopy->m_Created, std::vector<int32_t>{1});
    EXPECT_EQ(pic->m_Created, std::vector<int32_t>{});
    EXPECT_EQ(picCopy->m_HandlerReference.Get(), nullptr);
    EXPECT_EQ(
        Std(static_cast<USI_Property::PropertyString*>(copy->FindProperty(u"_EditorData_"))->GetValue()),
        u"hint");
}

TEST_F(GroupTest, ClonesOfEachNodeTypeKeepTheirClassChildrenAndHitTest)
{
    // A group type without a class definition of its own: its clones are plain groups.
    struct PlainGroup : USI_Node_Group
    {
    };
    struct Case
    {
        const char* type; // factory name, or null for the plain group
        // Decides which cast the loop uses: a group gets a picture as its child, and the other
        // types have their own hit test turned off. A wrong value here would send the node through
        // an invalid cast.
        bool group;
        // Sets a field of the node's own class and reads it back as text; null: none.
        std::function<void(USI_Node*)> set;
        // Turns the field into text, so that one string comparison serves fields of different
        // types. It runs on the clone and again on the clone made as a group's child.
        std::function<std::string(USI_Node*)> get;
        std::string value;
    } cases[] = {
        {"Group", true, nullptr, nullptr, ""},
        {"Switch", true, [](USI_Node* n) { static_cast<USI_Node_Switch*>(n)->SetActiveChild(0); },
         [](USI_Node* n)
         { return std::to_string(static_cast<USI_Node_Switch*>(n)->GetActiveChild() != nullptr); },
         "1"},
        {"Window", true, [](USI_Node* n) { static_cast<USI_Node_Window*>(n)->DeferredLoading = 1; },
         [](USI_Node* n) { return std::to_string(static_cast<USI_Node_Window*>(n)->DeferredLoading); }, "1"},
        {"Button", true, [](USI_Node* n) { static_cast<USI_Node_Button*>(n)->ClickArea = "pic"; },
         [](USI_Node* n) { return Narrow(static_cast<USI_Node_Button*>(n)->ClickArea); }, "pic"},
        {"Slider", true, [](USI_Node* n) { static_cast<USI_Node_Button*>(n)->ClickArea = "pic"; },
         [](USI_Node* n) { return Narrow(static_cast<USI_Node_Button*>(n)->ClickArea); }, "pic"},
        {"BoundedGroup", true, nullptr, nullptr, ""},
        {nullptr, true, nullptr, nullptr, ""},
        {"Bitmap", false, [](USI_Node* n) { static_cast<USI_Node_Bitmap*>(n)->BitPerPixel = 3; },
         [](USI_Node* n) { return std::to_string(static_cast<USI_Node_Bitmap*>(n)->BitPerPixel); }, "3"},
        {"Text", false, [](USI_Node* n) { static_cast<USI_Node_Text*>(n)->Text = "words"; },
         [](USI_Node* n) { return Narrow(static_cast<USI_Node_Text*>(n)->Text); }, "words"},
        {"Anchor3D", false, nullptr, nullptr, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type ? c.type : "plain group");
        auto node = Own(c.type ? Make<USI_Node>(c.type, "node") : new PlainGroup());
        node->SetName("node");
        if (c.group)
        {
            auto* pic = new TestBitmap();
            pic->SetName("pic");
            pic->PerformHitTest = 0;
            static_cast<USI_Node_Group*>(node.get())->InsertChild(pic, -1);
        }
        else
            static_cast<USI_Node_Primitive*>(node.get())->PerformHitTest = 0;
        // Runs after the child is in place, because the switch row makes child 0 the active one
        // and needs it to exist. The clone then has to have an active child as well.
        if (c.set) c.set(node.get());
        auto clone = Own(node->Clone());
        ASSERT_NE(clone, nullptr);
        // Compares the registered class, not the C++ type. The plain group has no definition of
        // its own, so it and its clone both answer with that of the group class.
        EXPECT_EQ(clone->GetClassDefinition(), node->GetClassDefinition());
        EXPECT_EQ(Narrow(clone->m_Name), "node");
        if (c.group)
        {
            auto* copy = USI_Node_Group::DynamicCast(clone.get());
            ASSERT_NE(copy, nullptr);
            ASSERT_EQ(copy->GetNumOfChildren(), 1);
            auto* picCopy = static_cast<TestBitmap*>(copy->GetChild(0));
            EXPECT_EQ(Narrow(picCopy->m_Name), "pic");
            EXPECT_EQ(picCopy->m_Parent, copy);
            EXPECT_EQ(picCopy->PerformHitTest, 0);
        }
        else
            EXPECT_EQ(static_cast<USI_Node_Primitive*>(clone.get())->PerformHitTest, 0);

        if (c.get)
        {
            EXPECT_EQ(c.get(clone.get()), c.value);
        }

        // As a group's child, the node is cloned as it clones itself, fields of its own class too.
        auto holder = Own(Make("Group", "holder"));
        // Hands the node over to the holder, so the old pointer is empty from here on. The
        // comparisons that follow use the first clone instead.
        static_cast<USI_Node_Group*>(holder.get())->InsertChild(node.release(), -1);
        auto held = Own(holder->Clone());
        auto* heldGroup = USI_Node_Group::DynamicCast(held.get());
        ASSERT_EQ(heldGroup->GetNumOfChildren(), 1);
        USI_Node* child = heldGroup->GetChild(0);
        // Compares the run-time C++ types of the two clones. The source is no use as a measure
        // here, since the clone of the plain group is of the group class itself.
        EXPECT_EQ(&typeid(static_cast<RTI_Class&>(*child)), &typeid(static_cast<RTI_Class&>(*clone)));
        EXPECT_EQ(child->m_Parent, heldGroup);
        if (c.get)
        {
            EXPECT_EQ(c.get(child), c.value);
        }
    }
}

// A node of a class derived from one the group's render walk knows, with its own render.
template <class Base> class GroupRenderTraceNode : public Base
{
public:
    // Keeps a reference to the caller's list, so the list has to outlive the node. The test
    // declares it before the root for that reason.
    GroupRenderTraceNode(const char* name, std::vector<std::string>& trace) : m_Trace(trace)
    {
        this->SetName(name);
    }
    void Render() override
    {
        // Recorded before the base class renders, so a group's name stands ahead of those of its
        // children.
        m_Trace.push_back(Narrow(this->m_Name));
        Base::Render();
    }
    std::vector<std::string>& m_Trace;
};

// The render walk reaches each child through the render of its own class: classes derived from a
// bitmap, a text or a group render on their own, and each change of the children (through the
// group's operations, or written directly and announced) is seen by the next walk.
TEST_F(GroupTest, EveryChildRendersThroughItsOwnClassAfterEveryChangeOfTheChildren)
{
    std::vector<std::string> trace;
    using TraceBitmap = GroupRenderTraceNode<USI_Node_Bitmap>;
    using TraceText = GroupRenderTraceNode<USI_Node_Text>;
    using TraceGroup = GroupRenderTraceNode<USI_Node_Group>;
    auto root = Own(Make("Group", "R"));
    auto* group = static_cast<USI_Node_Group*>(root.get());
    group->InsertChild(Make<USI_Node>("Bitmap", "plainBitmap"), -1);
    group->InsertChild(new TraceBitmap("bitmap", trace), -1);
    group->InsertChild(Make<USI_Node>("Text", "plainText"), -1);
    group->InsertChild(new TraceText("text", trace), -1);
    auto* inner = new TraceGroup("group", trace);
    inner->InsertChild(new TraceBitmap("innerBitmap", trace), -1);
    group->InsertChild(inner, -1);
    group->InsertChild(Make("Group", "plainGroup"), -1);
    // Index 5 is the plain group just added. Its picture shows that a group which leaves no trace
    // itself still passes the render on.
    static_cast<USI_Node_Group*>(group->GetChild(5))->InsertChild(new TraceBitmap("deepBitmap", trace), -1);
    m_Device->Device_GetRenderer()->BeginFrame({100, 100});
    auto rendered = [&]
    {
        trace.clear();
        root->Render();
        // The depth has to be back at 0 after each render, so a push without its pop fails in the
        // very walk that caused it.
        EXPECT_EQ(m_Device->Device_GetRenderer()->GetStackDepth(), 0);
        return trace;
    };
    using Trace = std::vector<std::string>;
    // The plain nodes leave no entry. A derived node drawn as if it were plain would be missing
    // from this list.
    const Trace all = {"bitmap", "text", "group", "innerBitmap", "deepBitmap"};
    EXPECT_EQ(rendered(), all);
    root->Update(); // lists the children again
    EXPECT_EQ(rendered(), all);

    // A plain bitmap's slot takes a tracing text, through the group's operations.
    USI_Node* plain = group->GetChild(0);
    group->RemoveChild(plain);
    std::unique_ptr<USI_Node> removed(plain);
    // Slot 0 held a plain bitmap and now holds a derived text. Anything the group remembered about
    // the slot's class would be wrong, and "newText" would be missing from the trace.
    group->InsertChild(new TraceText("newText", trace), 0);
    const Trace inserted = {"newText", "bitmap", "text", "group", "innerBitmap", "deepBitmap"};
    EXPECT_EQ(rendered(), inserted);
    root->Update();
    EXPECT_EQ(rendered(), inserted);

    // Slots written directly: the plain text changes places with the tracing bitmap, then with the
    // new text.
    std::swap(group->m_Children[1], group->m_Children[2]);
    // A direct write to the slots goes past the group's operations, so the group has to be told.
    // The expected trace stays the same because the tracing nodes keep their order: newText,
    // plainText, bitmap. Each state is rendered before and after an update, so both ways of
    // noticing the change are covered.
    group->ChildrenChanged();
    EXPECT_EQ(rendered(), inserted);
    root->Update();
    EXPECT_EQ(rendered(), inserted);
    std::swap(group->m_Children[0], group->m_Children[1]);
    group->ChildrenChanged();
    EXPECT_EQ(rendered(), inserted);
    root->Update();
    EXPECT_EQ(rendered(), inserted);
}

// A leaf that updates on its own: it traces its name and runs its action once.
class GroupUpdateTraceLeaf : public TestBitmap
{
public:
    GroupUpdateTraceLeaf(const char* name, std::vector<std::string>& trace) : m_Trace(trace)
    {
        SetName(name);
    }
    void Update() override
    {
        m_Trace.push_back(Narrow(m_Name));
        // The action is moved into a local first, so it stays alive while it runs even if it
        // changes the member or destroys the leaf. The member is then set to null because a
        // moved-from function has no specified content.
        const std::function<void()> action = std::move(m_Action);
        m_Action = nullptr;
        if (action) action();
    }
    std::vector<std::string>& m_Trace;
    std::function<void()> m_Action;
};

// The update walk leaves out subtrees that have nothing to update; each change of the children, at
// any depth, brings the nodes that update into the walk again, in tree order.
TEST_F(GroupTest, UpdatesReachEveryUpdatingNodeAfterEveryChangeOfTheTree)
{
    std::vector<std::string> trace;
    auto root = Own(Make("Group", "R"));
    auto* r = static_cast<USI_Node_Group*>(root.get());
    auto* a = Make("Group", "A");
    auto* a1 = Make("Reference", "a1");
    auto* a2 = Make("Group", "a2");
    auto* b = Make("Switch", "B");
    r->InsertChild(a, -1);
    r->InsertChild(b, -1);
    a->InsertChild(a1, -1);
    a->InsertChild(a2, -1);
    a2->InsertChild(Make<USI_Node>("Bitmap", "plain"), -1);
    auto* x = new GroupUpdateTraceLeaf("x", trace);
    a1->InsertChild(x, -1);
    auto* y = new GroupUpdateTraceLeaf("y", trace);
    auto* z = new GroupUpdateTraceLeaf("z", trace);
    auto* held = Make("Group", "held");
    // The steps build on one another, and each expected list holds for the tree left by the steps
    // before it. Reordering or dropping one changes the results of those that follow. At the start
    // only x, below A's first child, updates.
    const struct
    {
        const char* step;
        std::function<void()> change;
        std::vector<std::string> updated;
    } steps[] = {
        {"first walk", [] {}, {"x"}},
        {"again, nothing changed", [] {}, {"x"}},
        {"added deep in a subtree that had nothing", [&] { a2->InsertChild(y, 0); }, {"x", "y"}},
        {"taken out", [&] { a1->RemoveChild(x); }, {"y"}},
        {"put back in front", [&] { a->InsertChild(x, 0); }, {"x", "y"}},
        {"destroyed in place (an empty slot)", [&] { delete x; }, {"y"}},
        {"a group with an updating child added",
         [&]
         {
             // The leaf goes in before the group joins the tree, so the group arrives with
             // something to update. The next step tests the other order, a leaf added below a
             // group that is already there.
             held->InsertChild(z, -1);
             b->InsertChild(held, 0);
         },
         {"y", "z"}},
        {"added below a group that is already in the tree",
         [&] { held->InsertChild(new GroupUpdateTraceLeaf("w", trace), 0); },
         {"y", "w", "z"}},
        {"a subtree handed to the garbage collection",
         [&] { m_Device->AddToGarbageCollector(a, 1, 0); },
         {"w", "z"}},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.step);
        step.change();
        trace.clear();
        r->Update();
        EXPECT_EQ(trace, step.updated);
    }
    m_Device->GarbageCollect();
}

// A node of a class derived from one the group's update walk knows, with its own update.
template <class Base> class GroupUpdateTraceNode : public Base
{
public:
    GroupUpdateTraceNode(const char* name, std::vector<std::string>& trace) : m_Trace(trace)
    {
        this->SetName(name);
    }
    void Update() override
    {
        m_Trace.push_back(Narrow(this->m_Name));
        Base::Update();
    }
    std::vector<std::string>& m_Trace;
};

// The update walk reaches each listed child through the update of its own class: classes derived
// from a window, an animation, a tool tip or a group update on their own, and the plain ones walk
// their children.
TEST_F(GroupTest, EveryListedChildUpdatesThroughItsOwnClass)
{
    std::vector<std::string> trace;
    auto root = Own(Make("Group", "R"));
    auto* r = static_cast<USI_Node_Group*>(root.get());
    // Gives the node its leaf first and then appends it to the root, so the leaves' names show
    // whether each node walked its own children.
    const auto add = [&](USI_Node_Group* node, const char* leaf)
    {
        node->InsertChild(new GroupUpdateTraceLeaf(leaf, trace), -1);
        r->InsertChild(node, -1);
    };
    add(new GroupUpdateTraceNode<USI_Node_Window>("w", trace), "w1");
    add(Make("Window", "W"), "W1");
    add(new GroupUpdateTraceNode<USI_Node_Animation>("a", trace), "a1");
    add(Make("Animation", "A"), "A1");
    add(new GroupUpdateTraceNode<USI_Node_ToolTip>("t", trace), "t1");
    add(Make("ToolTip", "T"), "T1");
    add(new GroupUpdateTraceNode<USI_Node_Group>("g", trace), "g1");
    add(Make("Group", "G"), "G1");
    // Lower case marks the derived nodes, which trace themselves before their leaf. The plain
    // ones, in capitals, show only through the leaf: "w", "w1" for the derived window and "W1"
    // alone for the plain one.
    const std::vector<std::string> all = {"w", "w1", "W1", "a", "a1", "A1", "t", "t1", "T1", "g", "g1", "G1"};
    // The first walk works out which children have something to update, and the second uses that
    // result, so the dispatch is checked on both paths.
    for (const char* walk : {"listing", "listed"})
    {
        SCOPED_TRACE(walk);
        trace.clear();
        r->Update();
        EXPECT_EQ(trace, all);
    }
}

// A change of the children during the walk: the walk goes on as the full walk would, over the
// children after the one that made the change.
TEST_F(GroupTest, ChangesDuringTheUpdateWalkReachTheNodesAfterThem)
{
    const struct
    {
        const char* name;
        std::vector<std::string> updated;
    } rows[] = {{"insert into a later group that had nothing", {"p", "q", "s"}},
                {"remove a later updating sibling", {"p", "s"}},
                {"insert before itself", {"p", "p", "s"}}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::vector<std::string> trace;
        auto root = Own(Make("Group", "R"));
        auto* r = static_cast<USI_Node_Group*>(root.get());
        auto* p = new GroupUpdateTraceLeaf("p", trace);
        auto* later = Make("Group", "later");
        auto* rr = new GroupUpdateTraceLeaf("r", trace);
        auto* s = new GroupUpdateTraceLeaf("s", trace);
        auto* quiet = Make("Group", "quiet");
        r->InsertChild(quiet, -1);
        r->InsertChild(p, -1);
        r->InsertChild(later, -1);
        r->InsertChild(rr, -1);
        r->InsertChild(s, -1);
        // An update before the action is set, so the action changes a tree that has already been
        // walked. The trace is cleared afterwards to leave this walk out.
        r->Update();
        const std::string which = row.name;
        // Takes over the removed leaf and keeps it alive until the round is over, as the update
        // walk is still running when it is taken out.
        std::unique_ptr<USI_Node> removed;
        p->m_Action = [&, which]
        {
            // Tests whether the name begins with these words. The second word is needed, because
            // two of the rows begin with "insert".
            if (which.rfind("insert into", 0) == 0)
            {
                later->InsertChild(new GroupUpdateTraceLeaf("q", trace), -1);
                r->RemoveChild(rr);
                removed.reset(rr);
            }
            else if (which.rfind("remove", 0) == 0)
            {
                r->RemoveChild(rr);
                removed.reset(rr);
            }
            else
            {
                r->RemoveChild(rr);
                removed.reset(rr);
                // The children are now front, quiet, p, later, s. The walk was at index 1 and goes
                // on at 2, where p stands again. Its action has been used up, so the second visit
                // just adds another "p" before "s".
                r->InsertChild(Make("Group", "front"), 0); // p moves on to index 2, seen again
            }
        };
        trace.clear();
        r->Update();
        EXPECT_EQ(trace, row.updated);
    }
}

// Nodes of classes that update on their own are reached through loaded layouts and archive
// records below groups that do not.
TEST_F(GroupTest, LoadedAndArchivedTreesUpdateTheirDeepNodes)
{
    const std::string text =
        "[UIFile]\n{\nType = \"Group\"\n[Properties]\n{\nName_String = \"R\"\n}\n"
        "[Child0]\n{\nType = \"Group\"\n[Properties]\n{\nName_String = \"inner\"\n}\n"
        "[Child0]\n{\nType = \"Anchor3D\"\n[Properties]\n{\nName_String = \"anchor\"\n}\n}\n}\n"
        "[Child1]\n{\nType = \"Bitmap\"\n[Properties]\n{\nName_String = \"pic\"\n}\n}\n}\n";
    auto loaded = Own(Loaded(text));
    auto other = Own(Make("Group", "other"));
    auto* otherGroup = static_cast<USI_Node_Group*>(other.get());
    otherGroup->InsertChild(Make("Group", "before"), -1);
    // The group is walked while it has nothing to update. Reading the record has to discard that
    // result, or the anchor that arrives with the new children would be left out of later updates.
    otherGroup->Update(); // its list is made before the record replaces the children
    const std::vector<uint8_t> bytes = Archived(loaded.get());
    RTI_Archive in(RTI_Archive::MODE_READ, const_cast<uint8_t*>(bytes.data()), int64_t(bytes.size()));
    other->RTI_Serialize(in);
    m_Device->GarbageCollect();
    m_Device->Device_GetRenderer()->BeginFrame({100, 100});
    for (USI_Node* root : {loaded.get(), other.get()})
    {
        auto* anchor = static_cast<USI_Node_Anchor3D*>(root->FindNodeByName(u"anchor"));
        ASSERT_NE(anchor, nullptr);
        root->Render();
        EXPECT_EQ(anchor->RenderFlags & USI_Node_Anchor3D::RENDERED, uint32_t(USI_Node_Anchor3D::RENDERED));
        // Render sets the flag and the anchor's update clears it, so a cleared flag proves that
        // the update reached the anchor, two levels down below groups with no update of their own.
        // Without the render before it, the check would pass even if the anchor were skipped.
        root->Update();
        EXPECT_EQ(anchor->RenderFlags & USI_Node_Anchor3D::RENDERED, 0u);
    }
}

} // namespace
