#include "ui/usi_node_window.h"

#include "ui/usi_visitor.h"

RTTI_DEFINE_CLASS(USI_Node_Window, "USI_Node_Window", USI_Node_Group)
RTI_DEFINE_CLASS(USI_Node_Window, "USI_Node_Window", "USI_Node_Group")

USI_Node_Window::USI_Node_Window()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

USI_Node_Window::~USI_Node_Window()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

USI_Node_Window* USI_Node_Window::DynamicCast(USI_Node* node)
{
    return node && node->RTI_IsKindOf(GetStaticClassDefinition()) ? static_cast<USI_Node_Window*>(node)
                                                                  : nullptr;
}

int32_t USI_Node_Window::Accept(USI_Visitor& visitor)
{
    return visitor.VisitWindow(this) && USI_Node_Group::Accept(visitor) ? 1 : 0;
}

MAT_Vector4 USI_Node_Window::MenuWindow_GetColor() const
{
    return {m_Color.r, m_Color.g, m_Color.b, m_Color.a};
}

void USI_Node_Window::MenuWindow_SetColor(const MAT_Vector4& colour)
{
    m_Color = {colour.x, colour.y, colour.z, colour.w};
}
