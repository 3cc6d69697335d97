// The drawable leaf of a UI tree (bitmaps, texts, videos ...): the concrete primitives draw, box and
// pick themselves. PerformHitTest decides whether a pick without force finds the primitive.
// Main thread only.
#pragma once

#include "ui/usi_node.h"

class USI_Node_Primitive : public USI_Node
{
    RTTI_DECLARE_CLASS(USI_Node_Primitive)

public:
    [[no_unique_address]] USI_CountedInstance<USI_Node_Primitive> m_CountedInstance;

    static const RTI_ClassDefinition* GetStaticClassDefinition();
    const RTI_ClassDefinition* GetClassDefinition() const override { return GetStaticClassDefinition(); }
    // The abstract class makes no instance: the fatal stop with checks on, else null.
    static RTI_Class* BaseNewInstance();
    static constexpr auto DynamicCast = USI_NodeCast<USI_Node_Primitive>;

    void Update() override {}
    void Render() override {}
    // The base table, then "PerformHitTest".
    void DefineProperties(USI_PropertyList& list) override;
    USI_Node* Clone() override;
    int32_t Accept(USI_Visitor& visitor) override;
    // The node's fields, then PerformHitTest.
    void RTI_Serialize(RTI_Archive& archive) override;

    int32_t PerformHitTest = 1;
};
