#include "runtime/con_tree_avl.h"

using Node = CON_TreeAVL::Node;

namespace
{
inline uint32_t AvlBalance(const Node* n)
{
    return n->m_Flags & Node::BALANCE_MASK;
}
inline void AvlSetBalance(Node* n, uint32_t b)
{
    n->m_Flags = (n->m_Flags & ~Node::BALANCE_MASK) | b;
}
inline void AvlResetLinks(Node* n)
{
    AvlSetBalance(n, Node::BALANCED);
    n->m_Left = nullptr;
    n->m_Right = nullptr;
    n->m_Tree = nullptr;
}

// One side of a node: its child link, the one across, and the balance that leans to it.
struct AvlSide
{
    Node* Node::*m_Near;
    Node* Node::*m_Far;
    uint32_t m_Heavy;
    uint32_t m_Light;
};
constexpr AvlSide kAvlLeft{&Node::m_Left, &Node::m_Right, Node::LEFT_HEAVY, Node::RIGHT_HEAVY};
constexpr AvlSide kAvlRight{&Node::m_Right, &Node::m_Left, Node::RIGHT_HEAVY, Node::LEFT_HEAVY};

// Rebalances s, whose subtree on `side` is two levels taller than the other one.
Node* AvlRotate(Node* s, bool& shrank, const AvlSide& side)
{
    Node* c = s->*side.m_Near;
    const uint32_t cb = AvlBalance(c);
    if (cb == Node::BALANCED || cb == side.m_Heavy)
    {
        s->*side.m_Near = c->*side.m_Far;
        c->*side.m_Far = s;
        const bool even = cb == Node::BALANCED;
        AvlSetBalance(s, even ? side.m_Heavy : Node::BALANCED);
        AvlSetBalance(c, even ? side.m_Light : Node::BALANCED);
        shrank = !even;
        return c;
    }
    Node* m = c->*side.m_Far;
    c->*side.m_Far = m->*side.m_Near;
    m->*side.m_Near = c;
    s->*side.m_Near = m->*side.m_Far;
    m->*side.m_Far = s;
    const uint32_t mb = AvlBalance(m);
    AvlSetBalance(s, mb == side.m_Heavy ? side.m_Light : Node::BALANCED);
    AvlSetBalance(c, mb == side.m_Light ? side.m_Heavy : Node::BALANCED);
    AvlSetBalance(m, Node::BALANCED);
    shrank = true;
    return m;
}

// s after its subtree on `side` lost a level (when shrank says so).
Node* AvlShrunk(Node* s, bool& shrank, const AvlSide& side, const AvlSide& other)
{
    if (!shrank) return s;
    const uint32_t b = AvlBalance(s);
    if (b == Node::BALANCED)
    {
        AvlSetBalance(s, side.m_Light);
        shrank = false;
        return s;
    }
    if (b == side.m_Heavy)
    {
        AvlSetBalance(s, Node::BALANCED);
        shrank = true;
        return s;
    }
    return AvlRotate(s, shrank, other);
}
} // namespace

RTTI_DEFINE_CLASS(CON_TreeAVL, "CON_TreeAVL", RTTI_Node)

CON_TreeAVL::CON_TreeAVL()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

CON_TreeAVL::~CON_TreeAVL()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

Node::~Node()
{
    if (!m_Tree) return;
    RTTI_Class* cls = CON_TreeAVL::GetStaticClass();
    cls->Class_Warn("CON_TreeAVL::Node::~Node",
                    MOS_StringTemp(u"node has not been removed from tree before deleted"));
    // The tree would otherwise keep a link to freed memory. The derived part is gone, so the node is
    // found by its address rather than by its key.
    m_Tree->RemoveByIdentity(this);
}

// ---- insertion ----

int CON_TreeAVL::TreeAVL_Insert(Node* node)
{
    // A node that is in a tree already stays where it is.
    if (!node || node->m_Tree) return 0;
    m_Pending = node;
    bool grew = false;
    m_Root = TreeAVL_InsertAt(m_Root, grew);
    if (m_Pending) return 0;
    ++m_Count;
    return 1;
}

Node* CON_TreeAVL::TreeAVL_InsertAt(Node* s, bool& grew)
{
    if (!s)
    {
        Node* n = m_Pending;
        AvlResetLinks(n);
        n->m_Tree = this;
        m_Pending = nullptr;
        grew = true;
        return n;
    }
    int32_t c = m_Pending->Node_Compare(*s);
    if (c == 0)
    {
        grew = false;
        return s;
    }
    const AvlSide& side = c < 0 ? kAvlLeft : kAvlRight;
    bool sub = false;
    s->*side.m_Near = TreeAVL_InsertAt(s->*side.m_Near, sub);
    grew = false;
    if (!sub) return s;
    const uint32_t b = AvlBalance(s);
    if (b == side.m_Light)
    {
        AvlSetBalance(s, Node::BALANCED);
        return s;
    }
    if (b == Node::BALANCED)
    {
        AvlSetBalance(s, side.m_Heavy);
        grew = true;
        return s;
    }
    bool shrank = false;
    return AvlRotate(s, shrank, side);
}

// ---- rebalancing ----

Node* CON_TreeAVL::TreeAVL_LeftShrunk(Node* s, bool& shrank)
{
    return AvlShrunk(s, shrank, kAvlLeft, kAvlRight);
}

Node* CON_TreeAVL::TreeAVL_RightShrunk(Node* s, bool& shrank)
{
    return AvlShrunk(s, shrank, kAvlRight, kAvlLeft);
}

// ---- removal ----

int CON_TreeAVL::TreeAVL_Remove(Node* node)
{
    if (!node || node->m_Tree != this) return 0;
    m_Pending = node;
    bool shrank = false;
    m_Root = TreeAVL_RemoveAt(m_Root, shrank, 0);
    if (m_Pending) return 0;
    AvlResetLinks(node);
    --m_Count;
    return 1;
}

Node* CON_TreeAVL::TreeAVL_RemoveAt(Node* s, bool& shrank, int depth)
{
    if (!s)
    {
        shrank = false;
        return nullptr;
    }
    int32_t c;
    if (m_PathDepth >= 0)
        c = depth >= m_PathDepth ? 0 : (((m_Path >> depth) & 1) ? 1 : -1);
    else
        c = m_Pending->Node_Compare(*s);
    if (c < 0)
    {
        bool sub = false;
        s->m_Left = TreeAVL_RemoveAt(s->m_Left, sub, depth + 1);
        shrank = sub;
        return TreeAVL_LeftShrunk(s, shrank);
    }
    if (c > 0)
    {
        bool sub = false;
        s->m_Right = TreeAVL_RemoveAt(s->m_Right, sub, depth + 1);
        shrank = sub;
        return TreeAVL_RightShrunk(s, shrank);
    }
    m_Pending = nullptr;
    if (!s->m_Left)
    {
        shrank = true;
        return s->m_Right;
    }
    if (!s->m_Right)
    {
        shrank = true;
        return s->m_Left;
    }
    Node* r = s->m_Right;
    Node* succ;
    Node* rest;
    bool sub = false;
    if (r->m_Left)
    {
        rest = TreeAVL_RemoveMin(r, sub);
        succ = m_Pending;
    }
    else
    {
        succ = r;
        rest = r->m_Right;
        sub = true;
    }
    succ->m_Left = s->m_Left;
    succ->m_Right = rest;
    AvlSetBalance(succ, AvlBalance(s));
    m_Pending = nullptr;
    shrank = sub;
    return TreeAVL_RightShrunk(succ, shrank);
}

Node* CON_TreeAVL::TreeAVL_RemoveMin(Node* s, bool& shrank)
{
    if (s->m_Left)
    {
        bool sub = false;
        s->m_Left = TreeAVL_RemoveMin(s->m_Left, sub);
        shrank = sub;
        return TreeAVL_LeftShrunk(s, shrank);
    }
    m_Pending = s;
    shrank = true;
    return s->m_Right;
}

void CON_TreeAVL::RemoveByIdentity(Node* node)
{
    // Depth-first search for the node's path from the root.
    Node* stack[128];
    uint64_t paths[128];
    int depths[128];
    int top = 0;
    if (m_Root)
    {
        stack[0] = m_Root;
        paths[0] = 0;
        depths[0] = 0;
        top = 1;
    }
    while (top > 0)
    {
        --top;
        Node* n = stack[top];
        uint64_t path = paths[top];
        int depth = depths[top];
        if (n == node)
        {
            m_Path = path;
            m_PathDepth = depth;
            m_Pending = node;
            bool shrank = false;
            m_Root = TreeAVL_RemoveAt(m_Root, shrank, 0);
            m_PathDepth = -1;
            if (!m_Pending) --m_Count;
            m_Pending = nullptr;
            break;
        }
        if (depth >= 63) continue;
        if (n->m_Right && top < 128)
        {
            stack[top] = n->m_Right;
            paths[top] = path | (uint64_t(1) << depth);
            depths[top++] = depth + 1;
        }
        if (n->m_Left && top < 128)
        {
            stack[top] = n->m_Left;
            paths[top] = path;
            depths[top++] = depth + 1;
        }
    }
    AvlResetLinks(node);
}

// ---- look-up ----

Node* CON_TreeAVL::TreeAVL_Find(const Node& probe) const
{
    Node* n = m_Root;
    while (n)
    {
        int32_t c = probe.Node_Compare(*n);
        if (c == 0) return n;
        n = c < 0 ? n->m_Left : n->m_Right;
    }
    return nullptr;
}

// ---- whole tree ----

int32_t CON_TreeAVL::TreeAVL_DeleteAll()
{
    int32_t former = m_Count;
    while (m_Root)
    {
        Node* n = m_Root;
        if (n->m_Tree != this || !TreeAVL_Remove(n)) RemoveByIdentity(n);
        MEM_Allocator::GetInstance()->Allocator_Lock();
        MEM_Allocator::GetInstance()->Allocator_Unlock();
        delete n;
    }
    m_Count = 0;
    return former;
}

Node* CON_TreeAVL::TreeAVL_IteratorNext(Iterator& it)
{
    if (it.m_Top < 0)
    {
        if (!it.m_Start) return nullptr;
        for (Node* n = it.m_Start; n; n = n->m_Left) it.m_Stack[++it.m_Top] = n;
        it.m_Start = nullptr;
    }
    Node* result = it.m_Stack[it.m_Top];
    if (result->m_Right)
    {
        for (Node* n = result->m_Right; n; n = n->m_Left) it.m_Stack[++it.m_Top] = n;
    }
    else
    {
        Node* popped = it.m_Stack[it.m_Top--];
        while (it.m_Top >= 0 && it.m_Stack[it.m_Top]->m_Left != popped) popped = it.m_Stack[it.m_Top--];
        if (it.m_Top < 0) it.m_Top = -2;
    }
    return result;
}

int32_t CON_TreeAVL::TreeAVL_GetNodes(CON_Array1D<Node*, 0>& nodes, int append) const
{
    int32_t start = append ? nodes.Array_GetCount() : 0;
    nodes.Resize(start + m_Count, 1);
    Iterator it(m_Root);
    int32_t i = start;
    while (Node* n = TreeAVL_IteratorNext(it)) nodes[i++] = n;
    return m_Count;
}

// ---- string keys ----

CON_TreeAVL::NodeKeyString::NodeKeyString() : m_Key(&m_KeyString) {}

CON_TreeAVL::NodeKeyString::NodeKeyString(const MOS_StringT<24, 1>& key)
    : m_Key(&m_KeyString), m_KeyString(key)
{
}

CON_TreeAVL::NodeKeyString::~NodeKeyString() = default;

int32_t CON_TreeAVL::NodeKeyString::NodeKeyString_Compare(const Node& other) const
{
    const NodeKeyString& o = static_cast<const NodeKeyString&>(other);
    return MOS_StringTemp(*m_Key).StringTemp_Compare(MOS_StringTemp(*o.m_Key));
}

void CON_TreeAVL::NodeKeyString::NodeKeyString_SetKey(const MOS_StringT<24, 1>& key)
{
    if (&key != &m_KeyString) m_KeyString = key;
    m_Key = &m_KeyString;
}

CON_TreeAVL::NodeKeyString* CON_TreeAVL::TreeAVL_FindByString(MOS_StringTemp text) const
{
    Node* n = m_Root;
    while (n)
    {
        int32_t c = text.StringTemp_Compare(MOS_StringTemp(*static_cast<NodeKeyString*>(n)->m_Key));
        if (c == 0) return static_cast<NodeKeyString*>(n);
        n = c < 0 ? n->m_Left : n->m_Right;
    }
    return nullptr;
}

CON_TreeAVL::NodeKeyString* CON_TreeAVL::TreeAVL_FindByString(const MOS_StringT<24, 1>& text) const
{
    return TreeAVL_FindByString(MOS_StringTemp(text));
}
