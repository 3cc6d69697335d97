#include "ui/usi_node_state_animator.h"

#include "files/rti_archive.h"
#include "ui/usi_node_window.h"
#include "ui/usi_visitor.h"

RTTI_DEFINE_CLASS(USI_Node_StateAnimator, "USI_Node_StateAnimator", USI_Node_Group)
RTI_DEFINE_CLASS(USI_Node_StateAnimator, "USI_Node_StateAnimator", "USI_Node_Group")

MOS_StringT<24, 1> USI_Node_StateAnimator::GetStateName(int32_t n) const
{
    if (n == 0) return MOS_StringT<24, 1>(u"Normal");
    if (n < 0) return MOS_StringT<24, 1>();
    const MOS_StringTemp names = StateName;
    int32_t item = 1;
    int32_t start = 0;
    for (int32_t i = 0; i <= names.m_Length; ++i)
    {
        if (i < names.m_Length && names.m_Text[i] != u',') continue;
        if (item == n) return MOS_StringT<24, 1>(MOS_StringTemp(names.m_Text + start, i - start));
        ++item;
        start = i + 1;
    }
    return MOS_StringT<24, 1>();
}

void USI_Node_StateAnimator::SetState(int32_t n)
{
    const MOS_StringT<24, 1> from = GetStateName(CurrentState);
    const MOS_StringT<24, 1> to = GetStateName(n);
    USI_VisitorStartAnimation visitor(from, to, 1);
    VisitSubtree(visitor, 1);
    CurrentState = n;
}

void USI_Node_StateAnimator::VisitSubtree(USI_Visitor& visitor, int32_t skipSelf)
{
    if (!skipSelf && !Accept(visitor)) return;
    for (size_t i = 0; i < m_Children.size(); ++i)
        if (USI_Node* child = m_Children[i]) child->VisitSubtree(visitor, 0);
}

USI_Fields<USI_Node_StateAnimator> USI_Node_StateAnimator::Fields()
{
    static constexpr USI_Field<USI_Node_StateAnimator> fields[] = {
        {u"StateName", &USI_Node_StateAnimator::StateName},
    };
    return fields;
}

int32_t USI_Node_StateAnimator::Validate(int32_t flag)
{
    if (!USI_Node_Group::Validate(flag)) return 0;
    if (StateName.StringMemory_IsEmpty())
    {
        ReportConsistencyFailure(u"Animation sequence state name not specified");
        return 0;
    }
    return 1;
}

USI_Node* USI_Node_StateAnimator::Clone()
{
    return USI_CloneNode<FieldsBase>(this, [this](USI_Node_StateAnimator* animator)
    {
        animator->CurrentState = CurrentState;
    });
}

void USI_Node_StateAnimator::CollectStates(StateList& list)
{
    USI_Node::CollectStates(list);
    for (int32_t i = 0;; ++i)
    {
        const MOS_StringT<24, 1> left = GetStateName(i);
        if (left.StringMemory_IsEmpty()) break;
        for (int32_t j = 0;; ++j)
        {
            const MOS_StringT<24, 1> entered = GetStateName(j);
            if (entered.StringMemory_IsEmpty()) break;
            AddStateEntry(list, left, entered);
        }
    }
}

int32_t USI_Node_StateAnimator::Accept(USI_Visitor& visitor)
{
    return visitor.VisitStateAnimator(this) && USI_Node_Group::Accept(visitor) ? 1 : 0;
}
