/*
 * Keeps visuals hung on the slots of other visuals, as a tree whose child entries live inside the
 * nodes themselves. A chaining first enters the parent's child list as pending and becomes chained
 * once the parent's visual reports a link mode for the slot; until then it can be retried. Parent
 * and child are told of each step by events, whose handlers may change the tree, so state is
 * written before firing and checked again after. Changes to the tree also bump a stamp shared by
 * all bodies.
 */
#include "scene/sgs_visual_graph.h"

#include "scene/avatar/sgs_visual.h"

RTTI_DEFINE_CLASS(SGS_VisualGraph, "SGS_VisualGraph", RTTI_Node)

namespace
{
// Every chaining takes the next value, so a higher serial means a later chaining.
uint32_t g_SgsVisualGraphChainCounter = 0;
} // namespace

SGS_VisualGraph::SGS_VisualGraph(SGS_Visual* owner) : m_Owner(owner)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_VisualGraph::~SGS_VisualGraph()
{
    SGS_Body::Body_BumpChangeStamp();
    // Takes the first entry until none is left, since each unlinking changes the list. The node's
    // own entry must leave the parent's list too, as it is part of this object and would dangle
    // there.
    while (CON_ListDLL<SGS_VisualGraph>::Node* entry = m_Children.ListDLL_GetFirst())
        m_Children.ListBase_Unlink(entry);
    if (CON_ListDLL<SGS_VisualGraph>* list = m_ParentEntry.Node_GetList())
        list->ListBase_Unlink(&m_ParentEntry);
    ChainedToParent.Event_DisconnectAll();
    ChildChained.Event_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int32_t SGS_VisualGraph::VisualGraph_ChainTo(SGS_VisualGraph* parent, int32_t slotIndex)
{
    // Runs before the arguments are checked, so a call with a null parent or negative slot still
    // leaves the node unchained.
    VisualGraph_Unchain(0);
    if (slotIndex < 0 || !parent) return 0;
    SGS_Body::Body_BumpChangeStamp();
    m_Serial = g_SgsVisualGraphChainCounter++;
    m_SlotIndex = slotIndex;
    m_State = CS_PENDING;
    parent->m_Children.ListDLL_AppendNode(&m_ParentEntry);
    VisualGraph_FireChainEvents(this, parent, CS_PENDING);
    // A handler may have unchained or resolved the node meanwhile.
    if (m_State == CS_PENDING && VisualGraph_GetParent() == parent) VisualGraph_Resolve(parent);
    // Also returned when the chain is still pending, so 1 does not mean that the slot has
    // answered.
    return 1;
}

void SGS_VisualGraph::VisualGraph_ChainToParent()
{
    if (m_State != CS_PENDING) return;
    // A node whose parent was destroyed has nothing to resolve against.
    if (SGS_VisualGraph* parent = VisualGraph_GetParent()) VisualGraph_Resolve(parent);
}

void SGS_VisualGraph::VisualGraph_Resolve(SGS_VisualGraph* parent)
{
    SGS_Visual* visual = parent->m_Owner;
    const int32_t link = visual ? visual->Visual_GetSlotLink(m_SlotIndex) : kLinkModeNone;
    // The node stays pending and no event fires, which lets a later call try again.
    if (link == kLinkModeNone) return;
    SGS_Body::Body_BumpChangeStamp();
    m_LinkMode = link;
    m_State = CS_CHAINED;
    VisualGraph_FireChainEvents(this, parent, CS_CHAINED);
}

// Not a mere query: a pending node is resolved here if possible, and the chain events then fire.
int32_t SGS_VisualGraph::VisualGraph_IsChainResolved()
{
    SGS_VisualGraph* parent = VisualGraph_GetParent();
    if (m_SlotIndex == -1) return parent ? 0 : 1;
    if (!parent) return 0;
    if (m_State == CS_PENDING) VisualGraph_Resolve(parent);
    return m_State != CS_PENDING ? 1 : 0;
}

int32_t SGS_VisualGraph::VisualGraph_Unchain(int32_t withChildren)
{
    if (m_State == CS_UNCHAINED) return 0;
    // Read before the unlinking, because the parent is found through the list that holds the
    // entry. The events below still need it.
    SGS_VisualGraph* parent = VisualGraph_GetParent();
    if (parent) parent->m_Children.ListBase_Unlink(&m_ParentEntry);
    SGS_Body::Body_BumpChangeStamp();
    m_SlotIndex = -1;
    m_LinkMode = kLinkModeNone;
    m_State = CS_UNCHAINED;
    VisualGraph_FireChainEvents(this, parent, CS_UNCHAINED);
    if (withChildren)
        while (CON_ListDLL<SGS_VisualGraph>::Node* entry = m_Children.ListDLL_GetFirst())
        {
            // A child whose state says unchained would not leave the list by itself.
            if (!entry->Node_GetItem()->VisualGraph_Unchain(0)) m_Children.ListBase_Unlink(entry);
        }
    return 1;
}

// For C on B on A, where B has link mode "inf", a start at C gives B with stopAtInf and A without.
SGS_VisualGraph* SGS_VisualGraph::VisualGraph_GetRoot(int32_t stopAtInf)
{
    SGS_VisualGraph* node = this;
    while (!(stopAtInf && node->m_LinkMode == kLinkModeInf))
    {
        SGS_VisualGraph* parent = node->VisualGraph_GetParent();
        if (!parent) break;
        node = parent;
    }
    return node;
}

MOS_StringT<24, 1> SGS_VisualGraph::VisualGraph_GetSlotName() const
{
    const SGS_VisualGraph* parent = VisualGraph_GetParent();
    if (!parent || !parent->m_Owner) return MOS_StringT<24, 1>();
    return parent->m_Owner->Visual_GetSlotTypeText(m_SlotIndex);
}

void SGS_VisualGraph::VisualGraph_FireChainEvents(SGS_VisualGraph* child, SGS_VisualGraph* parent,
                                                  CHAIN_STATE state)
{
    if (parent) parent->ChildChained.Event_Fire(child, state);
    child->ChainedToParent.Event_Fire(parent, state);
}

int32_t SGS_VisualGraph::VisualGraph_Walk(SGS_VisualGraph* start, Visitor& visitor, int32_t postOrder)
{
    // Adapts the virtual visitor to the inline walk, so both kinds of caller share one traversal;
    // a 0 from the visitor ends the whole walk.
    const auto visit = [&visitor](SGS_Visual* visual) { return visitor.Visitor_Visit(visual); };
    return postOrder ? VisualGraph_WalkWith<true>(start, visit) : VisualGraph_WalkWith<false>(start, visit);
}
