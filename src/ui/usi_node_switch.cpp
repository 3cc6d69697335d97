#include "ui/usi_node_switch.h"

#include "files/rti_archive.h"
#include "ui/usi_device.h"
#include "ui/usi_node_animation.h"
#include "ui/usi_renderer.h"

#include <typeinfo>

RTTI_DEFINE_CLASS(USI_Node_Switch, "USI_Node_Switch", USI_Node_Group)
RTI_DEFINE_CLASS(USI_Node_Switch, "USI_Node_Switch", "USI_Node_Group")

int32_t USI_Node_Switch::StartAnimVisitor::VisitAnimation(USI_Node_Animation* node)
{
    if (m_Appear)
        node->StartSequence(u"BeforeAppear", u"Normal");
    else
        node->StartSequence(u"Normal", u"AfterDisappear");
    return 1;
}

USI_Node* USI_Node_Switch::GetActiveChild() const
{
    // Unsigned, so that a negative index names no child.
    return uint32_t(ActiveChild) < uint32_t(GetNumOfChildren()) ? GetChild(ActiveChild) : nullptr;
}

void USI_Node_Switch::SetActiveChild(int32_t index)
{
    if (index == ActiveChild) return;
    StartAnimVisitor disappear(0);
    StartAnimVisitor appear(1);
    if (USI_Node* old = GetActiveChild()) old->VisitSubtree(disappear, 0);
    ActiveChild = index;
    if (USI_Node* now = GetActiveChild()) now->VisitSubtree(appear, 0);
}

void USI_Node_Switch::Render()
{
    if (IsInvisible()) return;
    USI_Node* child = GetActiveChild();
    if (!child) return;
    USI_Renderer* renderer = USI_Device::GetCurrentRenderer();
    if (!renderer) return;
    PushLocalState(*renderer);
    child->Render();
    renderer->PopState();
}

int32_t USI_Node_Switch::ComputeBoundingBox(const MAT_CoordinateSystem& transform, GEO_Box& box)
{
    if (IsInvisible()) return 0;
    USI_Node* child = GetActiveChild();
    if (!child || child->IsInvisible()) return 0;
    MAT_CoordinateSystem local;
    GetLocalTransform(local);
    return child->ComputeBoundingBox(transform.CoordinateSystem_Multiply(local), box);
}

USI_Fields<USI_Node_Switch> USI_Node_Switch::Fields()
{
    static constexpr USI_Field<USI_Node_Switch> fields[] = {
        {u"ActiveChild", &USI_Node_Switch::ActiveChild},
    };
    return fields;
}

USI_Node* USI_Node_Switch::PickNode(const MAT_Vector3& point, uint32_t flags)
{
    USI_Node* child = GetActiveChild();
    if (!child) return nullptr;
    MAT_CoordinateSystem inverse;
    child->GetInverseLocalTransform(inverse);
    return child->PickNode(inverse.CoordinateSystem_Transform(point), flags);
}

int32_t USI_Node_Switch::Accept(USI_Visitor& visitor)
{
    return visitor.VisitSwitch(this) && USI_Node_Group::Accept(visitor) ? 1 : 0;
}
