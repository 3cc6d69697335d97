/*
 * Adds the hit-test switch to a UI node and carries it through the property table, cloning and
 * archiving, each time after the base class has done its own part. The class definition gets
 * BaseNewInstance as its factory, so creating this class by name ends in the abstract-class
 * handling.
 */
#include "ui/usi_node_primitive.h"

#include "base/mos_terminate.h"
#include "files/rti_archive.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_text.h"
#include "ui/usi_visitor.h"

#include <typeinfo>

RTTI_DEFINE_CLASS(USI_Node_Primitive, "USI_Node_Primitive", USI_Node)

namespace
{
// A clone as a primitive, or null. Bitmaps and texts answer from the address of their exact type's
// record; any other type (or a type with two records) asks its class definitions.
USI_Node_Primitive* PrimitiveCloneAsPrimitive(USI_Node* clone)
{
    if (!clone) return nullptr;
    const std::type_info* type = &typeid(static_cast<RTI_Class&>(*clone));
    // Comparing record addresses spares bitmaps and texts the class definition lookup. A miss
    // costs only time: a bitmap whose type has a second record elsewhere fails here and
    // DynamicCast decides.
    if (type == &typeid(USI_Node_Bitmap) || type == &typeid(USI_Node_Text))
        return static_cast<USI_Node_Primitive*>(clone);
    return USI_Node_Primitive::DynamicCast(clone);
}
} // namespace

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

void USI_Node_Primitive::DefineProperties(USI_PropertyList& list)
{
    USI_Node::DefineProperties(list);
    list.AddProperty(u"PerformHitTest", new USI_Property::PropertyBool(&PerformHitTest));
}

USI_Node* USI_Node_Primitive::Clone()
{
    USI_Node* clone = USI_Node::Clone();
    if (USI_Node_Primitive* primitive = PrimitiveCloneAsPrimitive(clone))
        primitive->PerformHitTest = PerformHitTest;
    return clone;
}

int32_t USI_Node_Primitive::Accept(USI_Visitor& visitor)
{
    // VisitNode runs only when VisitPrimitive returns nonzero, so a visitor can stop at the
    // narrower call; the result is 1 only when both accept.
    return visitor.VisitPrimitive(this) && visitor.VisitNode(this) ? 1 : 0;
}

void USI_Node_Primitive::RTI_Serialize(RTI_Archive& archive)
{
    USI_Node::RTI_Serialize(archive);
    archive.Archive_SerializeInt(&PerformHitTest);
}
