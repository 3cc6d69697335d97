// A group of which at most one child, the active one, takes part in drawing, bounding boxes and
// picks. The other children stay loaded, are updated and are reached by visitors. Changing the
// active child plays the disappear transition of the old child and the appear transition of the
// new one on the animation nodes below them. Main thread only.
#pragma once

#include "ui/usi_node_fields.h"
#include "ui/usi_node_group.h"
#include "ui/usi_visitor.h"

class USI_Node_Switch : public USI_NodeWithFields<USI_Node_Switch, USI_Node_Group>
{
    RTTI_DECLARE_CLASS(USI_Node_Switch)
    RTI_DECLARE_CLASS(USI_Node_Switch)

public:
    // Starts "BeforeAppear" to "Normal" (appear) or "Normal" to "AfterDisappear" on every animation
    // node it visits; barriers keep their default.
    class StartAnimVisitor : public USI_Visitor
    {
    public:
        explicit StartAnimVisitor(int32_t appear) : m_Appear(appear) {}
        int32_t VisitAnimation(USI_Node_Animation* node) override;

        int32_t m_Appear;
    };

    [[no_unique_address]] USI_CountedInstance<USI_Node_Switch> m_CountedInstance;

    // The node as a switch when its class is a switch's or derives from it, else null.
    static constexpr auto DynamicCast = USI_NodeCast<USI_Node_Switch>;

    // Makes the child at the index active, playing the old child's disappear and the new child's
    // appear transitions; an index outside the children is stored and leaves none active.
    void SetActiveChild(int32_t index);
    // The active child, or null when the index names none.
    USI_Node* GetActiveChild() const;

    void Render() override;
    int32_t ComputeBoundingBox(const MAT_CoordinateSystem& transform, GEO_Box& box) override;
    // The layout fields after the base's: properties, clone and record, in this order.
    static USI_Fields<USI_Node_Switch> Fields();
    const char16_t* GetClassName() const override { return u"Switch"; }
    USI_Node* PickNode(const MAT_Vector3& point, uint32_t flags) override;
    // VisitSwitch, then the group's chain.
    int32_t Accept(USI_Visitor& visitor) override;

    int32_t ActiveChild = 0;
};
