// A group that gives the part of a window below it named states of its own: state 0 is "Normal",
// states 1, 2 ... are the comma-separated names of "StateName". Changing the state plays the
// transition between the two names on the animation nodes below it; the window's show and hide
// walks use the current state's name in place of "Normal". Main thread only.
#pragma once

#include "ui/usi_node_fields.h"
#include "ui/usi_node_group.h"

class USI_Node_StateAnimator : public USI_NodeWithFields<USI_Node_StateAnimator, USI_Node_Group>
{
    RTTI_DECLARE_CLASS(USI_Node_StateAnimator)
    RTI_DECLARE_CLASS(USI_Node_StateAnimator)

public:
    [[no_unique_address]] USI_CountedInstance<USI_Node_StateAnimator> m_CountedInstance;

    // The node as a state animator when its class is this one or derives from it, else null.
    static constexpr auto DynamicCast = USI_NodeCast<USI_Node_StateAnimator>;

    // Plays the transition from the current state's name to state n's below this node.
    void SetState(int32_t n);
    int32_t GetState() const { return CurrentState; }
    // "Normal" for 0; the n-th item of StateName as written for n >= 1; else empty.
    MOS_StringT<24, 1> GetStateName(int32_t n) const;

    void OnWindowShown() override {}
    void OnWindowHidden() override {}
    // The children as they stand; empty slots are skipped.
    void VisitSubtree(USI_Visitor& visitor, int32_t skipSelf) override;
    // The layout fields after the base's: properties, clone and record, in this order.
    static USI_Fields<USI_Node_StateAnimator> Fields();
    int32_t Validate(int32_t flag) override;
    USI_Node* Clone() override;
    const char16_t* GetClassName() const override { return u"StateAnimator"; }
    // The ancestors' entries, then every ordered pair of the named states up to the first empty name.
    void CollectStates(StateList& list) override;
    // VisitStateAnimator, then the group's chain.
    int32_t Accept(USI_Visitor& visitor) override;

    MOS_StringT<24, 1> StateName;
    int32_t CurrentState = 0;
};
