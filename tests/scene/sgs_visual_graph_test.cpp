// The visual graph on visuals without slot tables: every chain stays pending (link mode 4).
#include "scene/avatar/sgs_visual.h"
#include "scene/sgs_visual_graph.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Graph = SGS_VisualGraph;

// Records both chain events of every node as "<sender> child|parent <other> <state>".
class GraphRecorder : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(GraphRecorder, "GraphRecorder", RTTI_Node)

public:
    void OnChildChained(const EVS_RecordT<Graph*, Graph::CHAIN_STATE>& r) { Record(r, "child"); }
    void OnChainedToParent(const EVS_RecordT<Graph*, Graph::CHAIN_STATE>& r) { Record(r, "parent"); }

    // Gives "none" for a null or unregistered node. It uses find because the indexing operator
    // would insert an entry and is not available on a const map.
    std::string Name(const RTTI_Node* node) const
    {
        auto it = m_Names.find(node);
        return it == m_Names.end() ? "none" : it->second;
    }
    void Record(const EVS_RecordT<Graph*, Graph::CHAIN_STATE>& r, const char* kind)
    {
        // The sender is the node whose event fired, the argument is the other end. When A is
        // chained to R, R's event reads "R child A 1" and A's reads "A parent R 1".
        m_Events.push_back(Name(r.m_Event->Event_GetSender()) + " " + kind + " " + Name(r.Arg<0>()) + " " +
                           std::to_string(int(r.Arg<1>())));
    }

    // One handler per kind of event, shared by all nodes, so the sender has to be read from the
    // record.
    EVS_HandlerTemplate<GraphRecorder> m_Handlers[2];
    std::map<const RTTI_Node*, std::string> m_Names;
    std::vector<std::string> m_Events;
};

class VisualGraphTest : public ::testing::Test
{
protected:
    // Takes the count as a baseline, since graphs made elsewhere may already exist.
    void SetUp() override { m_Count = Graph::GetStaticClass()->Class_GetInstanceCount(0); }
    void TearDown() override
    {
        // The visuals own their graphs, so they must go before the count is compared. A graph left
        // behind by any test then fails here.
        m_Visuals.clear();
        EXPECT_EQ(Graph::GetStaticClass()->Class_GetInstanceCount(0), m_Count);
    }

    // The returned pointer is valid as long as the visual stays in m_Visuals. Reusing a name would
    // destroy the earlier visual and leave its pointer dangling.
    Graph* Make(const std::string& name)
    {
        m_Visuals[name] = std::make_unique<SGS_Visual>();
        Graph* node = m_Visuals[name]->Visual_GetGraph();
        // Registered before the events are connected, so no event can reach the recorder with an
        // unknown sender.
        m_Recorder.m_Names[node] = name;
        EVS_Connect(node->ChildChained, node, &m_Recorder, m_Recorder.m_Handlers[0],
                    &GraphRecorder::OnChildChained);
        EVS_Connect(node->ChainedToParent, node, &m_Recorder, m_Recorder.m_Handlers[1],
                    &GraphRecorder::OnChainedToParent);
        return node;
    }
    // Returns the events and empties the list, so each check sees just what happened since the
    // last call.
    std::vector<std::string> Take() { return std::exchange(m_Recorder.m_Events, {}); }
    std::vector<std::string> Children(Graph* node)
    {
        std::vector<std::string> names;
        // Keeps the list order, which the tests rely on to check where a node stands among its
        // siblings.
        for (auto* e = node->VisualGraph_GetChildren().ListDLL_GetFirst(); e; e = e->Node_GetNext())
            names.push_back(m_Recorder.Name(e->Node_GetItem()));
        return names;
    }

    GraphRecorder m_Recorder;
    std::map<std::string, std::unique_ptr<SGS_Visual>> m_Visuals;
    int32_t m_Count = 0;
};

using Events = std::vector<std::string>;

TEST_F(VisualGraphTest, ChainingStaysPendingAndUnchains)
{
    Graph* r = Make("R");
    Graph* a = Make("A");
    Graph* b = Make("B");
    // The answer is 1 although the chain is merely pending: it tells that a parent was set, not
    // that the slot was resolved.
    EXPECT_EQ(a->VisualGraph_ChainTo(r, 2), 1);
    EXPECT_EQ(Take(), (Events{"R child A 1", "A parent R 1"}));
    EXPECT_EQ(a->VisualGraph_GetState(), Graph::CS_PENDING);
    EXPECT_EQ(a->VisualGraph_GetSlotIndex(), 2);
    EXPECT_EQ(a->VisualGraph_GetLinkMode(), Graph::kLinkModeNone);
    EXPECT_EQ(a->VisualGraph_GetParent(), r);
    // A pending node counts as unresolved, while R, which was never chained to anything, counts as
    // resolved below.
    EXPECT_EQ(a->VisualGraph_IsChainResolved(), 0);
    // Tries the pending chain again. Without slot tables nothing can change, so no event may fire.
    a->VisualGraph_ChainToParent();
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(r->VisualGraph_IsChainResolved(), 1);
    EXPECT_TRUE(a->VisualGraph_GetSlotName().StringMemory_IsEmpty());
    EXPECT_TRUE(r->VisualGraph_GetSlotName().StringMemory_IsEmpty());

    // Chaining again fires 0 then 1 and moves the node behind its siblings; serials grow.
    EXPECT_EQ(b->VisualGraph_ChainTo(r, 0), 1);
    Take();
    EXPECT_EQ(Children(r), (std::vector<std::string>{"A", "B"}));
    // Kept in a variable because a must exceed it after being chained again, though a started with
    // the lower serial.
    const uint32_t serialB = b->VisualGraph_GetSerial();
    EXPECT_GT(serialB, a->VisualGraph_GetSerial());
    EXPECT_EQ(a->VisualGraph_ChainTo(r, 1), 1);
    // The old link is fully taken down, parent's event first, before the new one is announced,
    // even though the parent stays the same.
    EXPECT_EQ(Take(), (Events{"R child A 0", "A parent R 0", "R child A 1", "A parent R 1"}));
    EXPECT_EQ(Children(r), (std::vector<std::string>{"B", "A"}));
    EXPECT_GT(a->VisualGraph_GetSerial(), serialB);

    // Index -1 unchains and answers 0; unchaining an unchained node answers 0 and fires nothing.
    EXPECT_EQ(a->VisualGraph_ChainTo(r, -1), 0);
    EXPECT_EQ(Take(), (Events{"R child A 0", "A parent R 0"}));
    EXPECT_EQ(a->VisualGraph_GetState(), Graph::CS_UNCHAINED);
    EXPECT_EQ(a->VisualGraph_GetSlotIndex(), -1);
    EXPECT_EQ(a->VisualGraph_GetParent(), nullptr);
    EXPECT_EQ(a->VisualGraph_Unchain(1), 0);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(Children(r), (std::vector<std::string>{"B"}));
}

// The tree is R with child A, A with children C and E, and C with child D. Unchaining A with its
// children cuts three links and keeps the one from D to C.
TEST_F(VisualGraphTest, UnchainWithChildrenLeavesGrandchildren)
{
    Graph* r = Make("R");
    Graph* a = Make("A");
    Graph* c = Make("C");
    Graph* d = Make("D");
    Graph* e = Make("E");
    a->VisualGraph_ChainTo(r, 0);
    c->VisualGraph_ChainTo(a, 0);
    e->VisualGraph_ChainTo(a, 1);
    d->VisualGraph_ChainTo(c, 0);
    // With every link pending, both arguments lead to the same root.
    EXPECT_EQ(d->VisualGraph_GetRoot(0), r);
    EXPECT_EQ(d->VisualGraph_GetRoot(1), r);
    Take();
    EXPECT_EQ(a->VisualGraph_Unchain(1), 1);
    // A leaves its parent first, then its children follow in chaining order. D does not appear,
    // since its link is untouched.
    EXPECT_EQ(Take(), (Events{"R child A 0", "A parent R 0", "A child C 0", "C parent A 0", "A child E 0",
                              "E parent A 0"}));
    EXPECT_TRUE(Children(a).empty());
    EXPECT_EQ(d->VisualGraph_GetParent(), c);
    EXPECT_EQ(d->VisualGraph_GetState(), Graph::CS_PENDING);
    // C has lost its parent and is now the top of what remains above D.
    EXPECT_EQ(d->VisualGraph_GetRoot(0), c);
}

// Collects visited visuals by name; answers 0 at the visual named stop.
class GraphVisitRecorder : public Graph::Visitor
{
public:
    // Takes its own copy of the names, so one map can serve several visitors.
    GraphVisitRecorder(std::map<const SGS_Visual*, std::string> names, std::string stop)
        : m_Names(std::move(names)), m_Stop(std::move(stop))
    {
    }
    int32_t Visitor_Visit(SGS_Visual* visual) override
    {
        m_Order += m_Names[visual];
        // Happens after the letter was appended and during the visit itself, so the walk goes on
        // with A already out of R's list.
        if (m_Unchain && m_Names[visual] == "A") m_Unchain->VisualGraph_Unchain(0);
        return m_Names[visual] == m_Stop ? 0 : 1;
    }
    std::map<const SGS_Visual*, std::string> m_Names;
    std::string m_Stop;
    std::string m_Order;
    // Null in the plain walks. When set, this node is unchained at the visit of "A".
    Graph* m_Unchain = nullptr;
};

TEST_F(VisualGraphTest, WalksInChainingOrder)
{
    Graph* r = Make("R");
    Graph* a = Make("A");
    Graph* b = Make("B");
    Graph* c = Make("C");
    a->VisualGraph_ChainTo(r, 0);
    b->VisualGraph_ChainTo(r, 1);
    c->VisualGraph_ChainTo(a, 0);
    std::map<const SGS_Visual*, std::string> names;
    // Turns the map around, because the visitor receives a visual and needs its name.
    for (auto& [name, visual] : m_Visuals) names[visual.get()] = name;

    // The tree is R with children A and B, and A with child C. Stopping at A before its children
    // gives "RA", so C and B are never reached. With children first, C has already been visited,
    // which gives "CA" and leaves out B and R. A stopped walk answers 0.
    struct
    {
        int32_t postOrder;
        const char* stop;
        const char* order;
        int32_t result;
    } const cases[] = {
        {0, "", "RACB", 1},
        {1, "", "CABR", 1},
        {0, "A", "RA", 0},
        {1, "A", "CA", 0},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(std::string(k.order));
        GraphVisitRecorder visitor(names, k.stop);
        EXPECT_EQ(Graph::VisualGraph_Walk(r, visitor, k.postOrder), k.result);
        EXPECT_EQ(visitor.m_Order, k.order);
    }

    // A visit that unchains the child being walked does not break the walk.
    GraphVisitRecorder unchaining(names, "");
    unchaining.m_Unchain = a;
    // Unchain(0) leaves C under A, so C is still visited, and B follows although A no longer links
    // to it as a sibling. The walk therefore must not depend on A's place in the list after
    // visiting it.
    EXPECT_EQ(Graph::VisualGraph_Walk(r, unchaining, 0), 1);
    EXPECT_EQ(unchaining.m_Order, "RACB");
    EXPECT_EQ(Children(r), (std::vector<std::string>{"B"}));
}

TEST_F(VisualGraphTest, OrphanOfADestroyedParent)
{
    Graph* p = Make("P");
    Graph* x = Make("X");
    Graph* y = Make("Y");
    Graph* q = Make("Q");
    x->VisualGraph_ChainTo(p, 3);
    y->VisualGraph_ChainTo(p, 4);
    // Destroys the visual together with its graph, so p must not be used from here on. Whatever
    // events this raises are dropped by the next call.
    m_Visuals.erase("P");
    Take();

    // The orphans keep state and slot index without a parent.
    for (Graph* orphan : {x, y})
    {
        // A pending state does not prove that there is a parent, so code that follows the parent
        // has to check it for null.
        EXPECT_EQ(orphan->VisualGraph_GetState(), Graph::CS_PENDING);
        EXPECT_EQ(orphan->VisualGraph_GetParent(), nullptr);
        // Differs from a node that was never chained, which counts as resolved although it has no
        // parent either.
        EXPECT_EQ(orphan->VisualGraph_IsChainResolved(), 0);
        EXPECT_EQ(orphan->VisualGraph_GetRoot(0), orphan);
        EXPECT_TRUE(orphan->VisualGraph_GetSlotName().StringMemory_IsEmpty());
        orphan->VisualGraph_ChainToParent();
    }
    EXPECT_EQ(x->VisualGraph_GetSlotIndex(), 3);
    EXPECT_TRUE(Take().empty());

    // Unchaining or chaining again fires only the node's own event for the lost parent.
    EXPECT_EQ(x->VisualGraph_Unchain(1), 1);
    EXPECT_EQ(Take(), (Events{"X parent none 0"}));
    EXPECT_EQ(x->VisualGraph_GetSlotIndex(), -1);
    EXPECT_EQ(y->VisualGraph_ChainTo(q, 1), 1);
    // The lost link is reported first with "none" as the other end. P can no longer send its own
    // event, so the usual pair of lines appears for Q alone.
    EXPECT_EQ(Take(), (Events{"Y parent none 0", "Q child Y 1", "Y parent Q 1"}));
    EXPECT_EQ(y->VisualGraph_GetParent(), q);
}
} // namespace
