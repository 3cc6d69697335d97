#include "ui/usi_node_primitive.h"

#include "base/mos_terminate.h"
#include "files/rti_archive.h"
#include "ui/usi_visitor.h"

RTTI_DEFINE_CLASS(USI_Node_Primitive, "USI_Node_Primitive", USI_Node)

RTI_Class* USI_Node_Primitive::BaseNewInstance()
{
    return USI_AbstractInstance("USI_Node_Primitive::BaseNewInstance()");
}

static RTI_ClassDefinition USI_Node_Primitive_ClassDefinition(u"USI_Node", u"USI_Node_Primitive",
                                                              &USI_Node_Primitive::BaseNewInstance,
                                                              sizeof(USI_Node_Primitive));

const RTI_ClassDefinition* USI_Node_Primitive::GetStaticClassDefinition()
{
    return &USI_Node_Primitive_ClassDefinition;
}

USI_Node_Primitive::USI_Node_Primitive()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

USI_Node_Primitive::~USI_Node_Primitive()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

USI_Node_Primitive* USI_Node_Primitive::DynamicCast(USI_Node* node)
{
    return node && node->RTI_IsKindOf(GetStaticClassDefinition()) ? static_cast<USI_Node_Primitive*>(node)
                                                                  : nullptr;
}

void USI_Node_Primitive::DefineProperties(USI_PropertyList& list)
{
    USI_Node::DefineProperties(list);
    list.AddProperty(u"PerformHitTest", new USI_Property::PropertyBool(&PerformHitTest));
}

USI_Node* USI_Node_Primitive::Clone()
{
    USI_Node* clone = USI_Node::Clone();
    if (USI_Node_Primitive* primitive = DynamicCast(clone)) primitive->PerformHitTest = PerformHitTest;
    return clone;
}

int32_t USI_Node_Primitive::Accept(USI_Visitor& visitor)
{
    return visitor.VisitPrimitive(this) && visitor.VisitNode(this) ? 1 : 0;
}

void USI_Node_Primitive::RTI_Serialize(RTI_Archive& archive)
{
    USI_Node::RTI_Serialize(archive);
    archive.Archive_SerializeInt(&PerformHitTest);
}
