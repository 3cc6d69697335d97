// The node by which a visual hangs on a slot of a parent visual, the children that hang on it, and
// walks over a visual and its chained descendants. Each visual holds one node; nothing is
// allocated by a chaining. Main thread only.
#pragma once

#include "asset/kinds/sga_default_animations.h"
#include "base/con_list_dll.h"
#include "base/mem_prefetch.h"
#include "base/mos_string.h"
#include "runtime/evs_event.h"
#include "runtime/rtti_node.h"

#include <cstdint>
#include <vector>

class SGS_Visual;

namespace EVS_Tag
{
struct ChainedToParent;
struct ChildChained;
} // namespace EVS_Tag

class SGS_VisualGraph : public RTTI_Node
{
    RTTI_DECLARE_CLASS(SGS_VisualGraph)

public:
    enum CHAIN_STATE : int32_t
    {
        CS_UNCHAINED = 0,
        CS_PENDING = 1, // in the parent's child list; the parent's slot table cannot answer yet
        CS_CHAINED = 2, // resolved: the link mode is the slot's
    };
    // Link modes of a slot: 0 "rc", 1 "rp", 2 "ps", 3 "inf" (not moved by its parent), 4 none.
    static constexpr int32_t kLinkModeInf = 3;
    static constexpr int32_t kLinkModeNone = 4;

    // Called with each visual of a walk; answers 1 to go on, 0 to stop the walk.
    class Visitor
    {
    public:
        virtual ~Visitor() = default;
        virtual int32_t Visitor_Visit(SGS_Visual* visual) = 0;
    };

    using AnimationType = SGA_DefaultAnimations::DEFAULT_ANIMATION_TYPE;
    using AnimationTarget = SGA_DefaultAnimations::DEFAULT_ANIMATION_TARGET;

    // Holds the visual of the highest serial with a default animation of the target and type among
    // those with loaded assets; of equal serials the first visited. Filled field by field.
    class DefaultAnimationFinder : public Visitor
    {
    public:
        int32_t Visitor_Visit(SGS_Visual* visual) override;

        int32_t m_Mode = 0; // read by the walk's caller; 0 for the avatar's lookup
        const SGA_DefaultAnimations::Entry* m_FoundAnimation = nullptr;
        SGS_Visual* m_FoundVisual = nullptr;
        AnimationType m_Type{AnimationType::NONE};
        AnimationTarget m_Target;
        int32_t m_GoOn = 1; // the answer of every visit
    };

    // Plays on each visual the first type of its list the visual has an own default animation for,
    // unless it plays or is about to play that type or a named animation.
    class DefaultAnimationApplier : public Visitor
    {
    public:
        // The list is [first], then second when it differs, then "default" unless one of them is it.
        DefaultAnimationApplier(const AnimationType& first, const AnimationType& second, SGS_Visual* skip);
        int32_t Visitor_Visit(SGS_Visual* visual) override;

        AnimationType m_Types[3] = {AnimationType::NONE, AnimationType::NONE, AnimationType::NONE};
        int32_t m_TypeCount = 0;
        std::vector<SGS_Visual*> m_Skip;
        std::vector<SGS_Visual*> m_Started;
    };

    // Mode 1: every visual whose loaded asset carries the AutoUnequip flag; mode 0: the single
    // visual of the highest serial, the first of equal ones. Any other mode stops the walk at once.
    class FlaggedVisualCollector : public Visitor
    {
    public:
        int32_t Visitor_Visit(SGS_Visual* visual) override;

        int32_t m_Mode = 0;
        std::vector<SGS_Visual*> m_Visuals;
    };

    explicit SGS_VisualGraph(SGS_Visual* owner);
    // Lets go of the children silently (they keep their state and slot index) and leaves the parent.
    ~SGS_VisualGraph() override;

    // Leaves the old parent, then hangs on the slot of the parent; 1, or 0 for a negative index.
    int32_t VisualGraph_ChainTo(SGS_VisualGraph* parent, int32_t slotIndex);
    // Resolves a pending chain when the parent's slot table answers for the index.
    void VisualGraph_ChainToParent();
    // 1 for an unchained or a resolved node, 0 for one that stays pending or lost its parent.
    int32_t VisualGraph_IsChainResolved();
    // 1, or 0 when the node was unchained; with children, the direct children are unchained too.
    int32_t VisualGraph_Unchain(int32_t withChildren);
    // The top of the group; with stopAtInf also the first node of link mode "inf". Never null.
    SGS_VisualGraph* VisualGraph_GetRoot(int32_t stopAtInf);
    // The parent visual's slot type text for the slot index; empty without parent.
    MOS_StringT<24, 1> VisualGraph_GetSlotName() const;
    // The parent's ChildChained first, then the child's ChainedToParent; without parent only the latter.
    static void VisualGraph_FireChainEvents(SGS_VisualGraph* child, SGS_VisualGraph* parent,
                                            CHAIN_STATE state);
    // Depth first over start and its descendants, children in chaining order; 1 when completed.
    static int32_t VisualGraph_Walk(SGS_VisualGraph* start, Visitor& visitor, int32_t postOrder);
    // The same walk with visit(SGS_Visual*) answering nonzero to go on, inline for walks run every
    // frame; a child's own walk runs only when it has children.
    template <bool PostOrder, class F> static int32_t VisualGraph_WalkWith(SGS_VisualGraph* start, F& visit)
    {
        if (!PostOrder && !visit(start->m_Owner)) return 0;
        if (start->m_Children.ListDLL_GetFirst() && !VisualGraph_WalkChildren<PostOrder>(start, visit))
            return 0;
        if (PostOrder && !visit(start->m_Owner)) return 0;
        return 1;
    }

    SGS_Visual* VisualGraph_GetOwner() const { return m_Owner; }
    SGS_VisualGraph* VisualGraph_GetParent() const
    {
        const CON_ListDLL<SGS_VisualGraph>* list = m_ParentEntry.Node_GetList();
        return list ? static_cast<SGS_VisualGraph*>(list->ListDLL_GetOwner()) : nullptr;
    }
    CHAIN_STATE VisualGraph_GetState() const { return CHAIN_STATE(m_State); }
    int32_t VisualGraph_GetSlotIndex() const { return m_SlotIndex; }
    uint32_t VisualGraph_GetSerial() const { return m_Serial; }
    int32_t VisualGraph_GetLinkMode() const { return m_LinkMode; }
    // The owner's change stamp after its last chain transform from a slot without bone; 0 for none.
    uint32_t VisualGraph_GetChainStamp() const { return m_ChainStamp; }
    void VisualGraph_SetChainStamp(uint32_t stamp) { m_ChainStamp = stamp; }
    CON_ListDLL<SGS_VisualGraph>& VisualGraph_GetChildren() { return m_Children; }
    bool VisualGraph_HasChildren() const { return m_Children.ListDLL_GetFirst() != nullptr; }
    // Asks for the chain state (children, state, slot, link mode, parent entry) ahead of use.
    void VisualGraph_Prefetch() const
    {
        MEM_PrefetchRange(&m_Children, size_t(reinterpret_cast<const char*>(&m_ParentEntry + 1) -
                                              reinterpret_cast<const char*>(&m_Children)));
    }

    EVS_Event2<SGS_VisualGraph*, CHAIN_STATE, SGS_VisualGraph, EVS_Tag::ChainedToParent> ChainedToParent;
    EVS_Event2<SGS_VisualGraph*, CHAIN_STATE, SGS_VisualGraph, EVS_Tag::ChildChained> ChildChained;

    // The part of VisualGraph_WalkWith after the visit of start, from its child from on (the
    // children before it taken as visited), as that walk goes on from there.
    template <class F>
    static int32_t VisualGraph_WalkChildrenFrom(SGS_VisualGraph* start, const SGS_VisualGraph* from, F& visit)
    {
        CON_ListDLL<SGS_VisualGraph>::Iterator it;
        SGS_VisualGraph* child = it.Iterator_First(start->m_Children);
        while (child && child != from) child = it.Iterator_Next();
        return VisualGraph_WalkOn<false>(it, child, visit);
    }

private:
    template <bool PostOrder, class F>
    static int32_t VisualGraph_WalkChildren(SGS_VisualGraph* node, F& visit)
    {
        CON_ListDLL<SGS_VisualGraph>::Iterator it;
        return VisualGraph_WalkOn<PostOrder>(it, it.Iterator_First(node->m_Children), visit);
    }
    template <bool PostOrder, class F>
    static int32_t VisualGraph_WalkOn(CON_ListDLL<SGS_VisualGraph>::Iterator& it, SGS_VisualGraph* child,
                                      F& visit)
    {
        // The iterator survives a visit that unchains the current child.
        for (; child; child = it.Iterator_Next())
        {
            if (!PostOrder && !visit(child->m_Owner)) return 0;
            // Its children as they are after its visit.
            if (child->m_Children.ListDLL_GetFirst() && !VisualGraph_WalkChildren<PostOrder>(child, visit))
                return 0;
            if (PostOrder && !visit(child->m_Owner)) return 0;
        }
        return 1;
    }

    // Takes the parent visual's slot link; on a link the node is chained and the events fire.
    void VisualGraph_Resolve(SGS_VisualGraph* parent);

    // The children first, then the state, the link mode (a byte each) and the chain stamp, then the
    // entry in the parent's children and the owner: a visual's frame reads the children's first
    // entry, the state, the stamp and the entry's list on one line, a walk over a parent's children
    // the entry's neighbours and the owner of each child on the next.
    CON_ListDLL<SGS_VisualGraph> m_Children{this};
    uint8_t m_State = CS_UNCHAINED;
    int8_t m_LinkMode = kLinkModeNone;
    int32_t m_SlotIndex = -1;
    uint32_t m_Serial = 0;
    uint32_t m_ChainStamp = 0;
    CON_ListDLL<SGS_VisualGraph>::Node m_ParentEntry{this};
    SGS_Visual* const m_Owner;
};
