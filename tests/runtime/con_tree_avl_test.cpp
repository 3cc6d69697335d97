/*
 * Exercises a balanced tree whose nodes carry the links, the balance code and a pointer to their
 * tree, while the node memory comes from the tests. After a series of inserts and removals, Check
 * follows the links and measures heights, and InOrder reads the keys through the iterator; the
 * results are held against a std::set or a known count. Nodes have to leave the tree before they
 * are destroyed, hence the removal loops at the end of the tests.
 */
#include "runtime/con_tree_avl.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace
{
class IntNode : public CON_TreeAVL::Node
{
public:
    explicit IntNode(int key) : m_Key(key) {}
    int32_t Node_Compare(const Node& other) const override
    {
        // The cast relies on the tree holding nothing but IntNode objects, since the tree passes
        // its nodes as the base class.
        int o = static_cast<const IntNode&>(other).m_Key;
        return m_Key < o ? -1 : (m_Key > o ? 1 : 0);
    }
    int m_Key;
};

// Height of the subtree; checks the balance codes and the key order on the way.
int Check(const CON_TreeAVL::Node* n, const CON_TreeAVL* tree, int& count)
{
    if (!n) return 0;
    ++count;
    EXPECT_EQ(tree, n->m_Tree);
    if (n->m_Left)
    {
        // A child is compared with its direct parent alone, so a key misplaced further down shows
        // up in the InOrder comparison instead.
        EXPECT_LT(n->m_Left->Node_Compare(*n), 0);
    }
    if (n->m_Right)
    {
        EXPECT_GT(n->m_Right->Node_Compare(*n), 0);
    }
    int l = Check(n->m_Left, tree, count);
    int r = Check(n->m_Right, tree, count);
    // The expected code comes from the measured heights, not from stored ones: left height 2 and
    // right height 1 must read LEFT_HEAVY.
    uint32_t expected = l == r ? CON_TreeAVL::Node::BALANCED
                               : (l > r ? CON_TreeAVL::Node::LEFT_HEAVY : CON_TreeAVL::Node::RIGHT_HEAVY);
    EXPECT_LE(std::abs(l - r), 1);
    EXPECT_EQ(expected, n->Node_GetBalance());
    return 1 + std::max(l, r);
}

std::vector<int> InOrder(const CON_TreeAVL& tree)
{
    std::vector<int> keys;
    CON_TreeAVL::Iterator it = tree.TreeAVL_Begin();
    while (CON_TreeAVL::Node* n = CON_TreeAVL::TreeAVL_IteratorNext(it))
        keys.push_back(static_cast<IntNode*>(n)->m_Key);
    return keys;
}

TEST(ConTreeAVL, AscendingInsertsGiveAPerfectTree)
{
    CON_TreeAVL tree;
    std::vector<std::unique_ptr<IntNode>> nodes;
    // Ascending keys lean to the right at each step, so without rotations the height would be 7
    // instead of 3.
    for (int k = 1; k <= 7; ++k)
    {
        nodes.push_back(std::make_unique<IntNode>(k));
        ASSERT_EQ(1, tree.TreeAVL_Insert(nodes.back().get()));
    }
    int count = 0;
    EXPECT_EQ(3, Check(tree.TreeAVL_GetRoot(), &tree, count));
    EXPECT_EQ(4, static_cast<IntNode*>(tree.TreeAVL_GetRoot())->m_Key);
    // A refused duplicate keeps a null m_Tree, so this local node goes out of scope without ever
    // having belonged to the tree.
    IntNode duplicate(5);
    EXPECT_EQ(0, tree.TreeAVL_Insert(&duplicate));
    EXPECT_EQ(nullptr, duplicate.m_Tree);
    EXPECT_EQ(7, tree.TreeAVL_GetCount());
    // The vector is declared after the tree and so is destroyed first; without this loop the nodes
    // would die while still linked.
    for (auto& n : nodes) tree.TreeAVL_Remove(n.get());
}

TEST(ConTreeAVL, StaysBalancedAndOrderedThroughManyInsertsAndRemovals)
{
    CON_TreeAVL tree;
    // The fixed seed gives the same draws on each run, so a failure can be repeated.
    std::mt19937 rng(1234);
    std::vector<std::unique_ptr<IntNode>> nodes;
    for (int k = 0; k < 2000; ++k) nodes.push_back(std::make_unique<IntNode>(k));
    std::shuffle(nodes.begin(), nodes.end(), rng);
    std::set<int> present;
    for (int round = 0; round < 6; ++round)
    {
        for (auto& n : nodes)
        {
            bool in = present.count(n->m_Key) != 0;
            // The draw ignores whether the node is in the tree, so repeated inserts and removals
            // of absent nodes occur too; both must return 0 and change nothing.
            if (rng() % 2)
            {
                EXPECT_EQ(in ? 0 : 1, tree.TreeAVL_Insert(n.get()));
                present.insert(n->m_Key);
            }
            else
            {
                EXPECT_EQ(in ? 1 : 0, tree.TreeAVL_Remove(n.get()));
                present.erase(n->m_Key);
                if (in)
                {
                    EXPECT_EQ(nullptr, n->m_Tree);
                }
            }
        }
        int count = 0;
        Check(tree.TreeAVL_GetRoot(), &tree, count);
        EXPECT_EQ(static_cast<int>(present.size()), count);
        EXPECT_EQ(count, tree.TreeAVL_GetCount());
        EXPECT_EQ(std::vector<int>(present.begin(), present.end()), InOrder(tree));
        for (int probe : {0, 777, 1999})
        {
            // The probe is a separate node that serves for comparison and is never inserted.
            IntNode key(probe);
            CON_TreeAVL::Node* found = tree.TreeAVL_Find(key);
            EXPECT_EQ(present.count(probe) != 0, found != nullptr);
        }
    }
    for (auto& n : nodes) tree.TreeAVL_Remove(n.get());
    EXPECT_EQ(nullptr, tree.TreeAVL_GetRoot());
}

// Removals whose rebalancing goes through each shrink step: the left side shrinking under a
// right-heavy node (rotation to the left, single, double and over a balanced child) and its mirror
// image, plus the steps that only change a balance code.
TEST(ConTreeAVL, RemovalsThroughBothShrinkStepsStayBalanced)
{
    struct Case
    {
        const char* name;
        std::vector<int> inserts;
        std::vector<int> removals;
        int rootAfter;
    };
    // Take the left double rotation: 2, 1, 4, 3 gives root 2 with 4 on the right and 3 to the left
    // of 4. Removing 1 leaves heights 0 and 2, and as 4 leans left, 3 comes up as the root over 2
    // and 4.
    const Case cases[] = {
        {"left shrunk, single rotation", {2, 1, 3, 4}, {1}, 3},
        {"left shrunk, double rotation", {2, 1, 4, 3}, {1}, 3},
        {"left shrunk over a balanced child", {2, 1, 4, 3, 5}, {1}, 4},
        {"right shrunk, single rotation", {3, 4, 2, 1}, {4}, 2},
        {"right shrunk, double rotation", {3, 4, 1, 2}, {4}, 2},
        {"right shrunk over a balanced child", {4, 5, 2, 1, 3}, {5}, 2},
        {"balance codes only", {4, 2, 6, 1, 3, 5, 7}, {1, 3, 7, 5, 2}, 4},
        {"successor taken from the right", {4, 2, 6, 1, 3, 5, 7, 8}, {4, 5, 6, 2}, 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CON_TreeAVL tree;
        std::vector<std::unique_ptr<IntNode>> nodes;
        std::set<int> present;
        for (int k : c.inserts)
        {
            nodes.push_back(std::make_unique<IntNode>(k));
            ASSERT_EQ(1, tree.TreeAVL_Insert(nodes.back().get()));
            present.insert(k);
        }
        for (int k : c.removals)
        {
            SCOPED_TRACE(k);
            IntNode* node = nullptr;
            for (auto& n : nodes)
                if (n->m_Key == k) node = n.get();
            ASSERT_EQ(1, tree.TreeAVL_Remove(node));
            present.erase(k);
            int count = 0;
            Check(tree.TreeAVL_GetRoot(), &tree, count);
            EXPECT_EQ(static_cast<int>(present.size()), count);
            EXPECT_EQ(std::vector<int>(present.begin(), present.end()), InOrder(tree));
        }
        // The root key tells which way the tree was repaired. In the successor case, 4 is replaced
        // by 5, then 5 by 6 and 6 by 7, which ends at root 7; taking predecessors would end at
        // root 3.
        EXPECT_EQ(c.rootAfter, static_cast<IntNode*>(tree.TreeAVL_GetRoot())->m_Key);
        for (auto& n : nodes) tree.TreeAVL_Remove(n.get());
    }
}

TEST(ConTreeAVL, RemoveOfANodeOfAnotherTree)
{
    CON_TreeAVL a, b;
    IntNode n(1);
    a.TreeAVL_Insert(&n);
    // Both calls on b return 0 because n belongs to a, and neither may alter that ownership.
    EXPECT_EQ(0, b.TreeAVL_Remove(&n));
    EXPECT_EQ(0, b.TreeAVL_Insert(&n));
    EXPECT_EQ(&a, n.m_Tree);
    EXPECT_EQ(1, a.TreeAVL_Remove(&n));
}

TEST(ConTreeAVL, DeleteAllAndGetNodes)
{
    CON_TreeAVL tree;
    // No smart pointer holds these nodes; TreeAVL_DeleteAll is what disposes of them.
    for (int k : {5, 3, 8, 1, 4}) tree.TreeAVL_Insert(new IntNode(k));
    CON_Array1D<CON_TreeAVL::Node*, 0> nodes;
    EXPECT_EQ(5, tree.TreeAVL_GetNodes(nodes, 0));
    // With 1 as second argument the nodes are added behind those already in the array. The return
    // value counts this call's 5 nodes, not the 10 entries, so the second run starts at index 5.
    EXPECT_EQ(5, tree.TreeAVL_GetNodes(nodes, 1));
    ASSERT_EQ(10, nodes.Array_GetCount());
    EXPECT_EQ(1, static_cast<IntNode*>(nodes[5])->m_Key);
    EXPECT_EQ(8, static_cast<IntNode*>(nodes[9])->m_Key);
    EXPECT_EQ(5, tree.TreeAVL_DeleteAll());
    EXPECT_EQ(nullptr, tree.TreeAVL_GetRoot());
    EXPECT_EQ(0, tree.TreeAVL_GetCount());
}

TEST(ConTreeAVL, NodeDestroyedInTheTreeIsWarnedAboutAndRemoved)
{
    LogCapture log;
    SwitchTable switches;
    switches.m_Values = {{"-CON_TreeAVL", "w"}};
    CON_TreeAVL tree;
    std::vector<std::unique_ptr<IntNode>> nodes;
    for (int k = 0; k < 20; ++k)
    {
        nodes.push_back(std::make_unique<IntNode>(k));
        tree.TreeAVL_Insert(nodes.back().get());
    }
    // A node with two children, deep in the tree.
    nodes[5].reset();
    // Keys equal their index in the vector, so the root's key finds the pointer that owns it. Its
    // destruction must unlink it and leave a valid tree, as for node 5.
    nodes[static_cast<IntNode*>(tree.TreeAVL_GetRoot())->m_Key].reset();
    EXPECT_EQ(18, tree.TreeAVL_GetCount());
    int count = 0;
    Check(tree.TreeAVL_GetRoot(), &tree, count);
    EXPECT_EQ(18, count);
    ASSERT_EQ(2u, log.m_Lines.size());
    EXPECT_EQ("[WARN]  CON_TreeAVL::Node::~Node() - node has not been removed from tree before deleted",
              log.m_Lines[0]);
    for (auto& n : nodes)
        if (n) tree.TreeAVL_Remove(n.get());
}

TEST(ConTreeAVL, StringKeysSortOrdinally)
{
    CON_TreeAVL tree;
    // Ordinal order puts capitals before small letters and a prefix before the longer text.
    const char* keys[] = {"abc", "a", "Z", "ab", "B"};
    std::vector<std::unique_ptr<CON_TreeAVL::NodeKeyString>> nodes;
    for (const char* k : keys)
    {
        nodes.push_back(std::make_unique<CON_TreeAVL::NodeKeyString>(MOS_StringT<24, 1>(k)));
        tree.TreeAVL_Insert(nodes.back().get());
    }
    std::vector<std::string> order;
    CON_TreeAVL::Iterator it = tree.TreeAVL_Begin();
    while (CON_TreeAVL::Node* n = CON_TreeAVL::TreeAVL_IteratorNext(it))
    {
        const MOS_StringT<24, 1>& key = static_cast<CON_TreeAVL::NodeKeyString*>(n)->NodeKeyString_GetKey();
        order.emplace_back(key.StringMemory_GetText(),
                           key.StringMemory_GetText() + key.StringMemory_GetLength());
    }
    EXPECT_EQ((std::vector<std::string>{"B", "Z", "a", "ab", "abc"}), order);
    // The nodes stand in the vector in the order of keys, so index 3 is "ab"; "AB" is a different
    // key.
    EXPECT_EQ(nodes[3].get(), tree.TreeAVL_FindByString(MOS_StringTemp(u"ab")));
    EXPECT_EQ(nullptr, tree.TreeAVL_FindByString(MOS_StringTemp(u"AB")));
    for (auto& n : nodes) tree.TreeAVL_Remove(n.get());
}
} // namespace
