/*
 * Group nodes that change how much of their child list takes part in drawing, picking, walks or
 * events. The bounded group derives one clamped count and uses it in drawing, boxing and picking,
 * so the three agree on which children exist. The replicator fills its row in two ways: Render
 * moves the single template from slot to slot until Replicate, run when the window is shown, has
 * made real children with positions of their own. Both ways take x from GetSlotX, so the row looks
 * the same before and after. Releasing the resources shrinks the row back to the one child that
 * Validate asks for. The stopper answers with 0 where a walk or an event should end.
 */
#include "ui/usi_node_bounded_group.h"

#include "files/rti_archive.h"
#include "ui/usi_device.h"
#include "ui/usi_node_window.h"
#include "ui/usi_renderer.h"
#include "ui/usi_visitor.h"

#include <algorithm>
#include <cmath>
#include <vector>

RTTI_DEFINE_CLASS(USI_Node_BoundedGroup, "USI_Node_BoundedGroup", USI_Node_Group)
RTI_DEFINE_CLASS(USI_Node_BoundedGroup, "USI_Node_BoundedGroup", "USI_Node_Group")
RTTI_DEFINE_CLASS(USI_Node_Replicator, "USI_Node_Replicator", USI_Node_Group)
RTI_DEFINE_CLASS(USI_Node_Replicator, "USI_Node_Replicator", "USI_Node_Group")
RTTI_DEFINE_CLASS(USI_Node_Stopper, "USI_Node_Stopper", USI_Node_Group)
RTI_DEFINE_CLASS(USI_Node_Stopper, "USI_Node_Stopper", "USI_Node_Group")

// ---- bounded group ----

int32_t USI_Node_BoundedGroup::VisibleCount() const
{
    // Clamps the layout's number to the children present: with 5 children, 8 gives 5 and -1 gives
    // 0, so the loops need no range check of their own.
    return std::max(0, std::min(GetNumOfChildren(), NumOfVisibleItems));
}

void USI_Node_BoundedGroup::Render()
{
    if (IsInvisible()) return;
    USI_Renderer* renderer = USI_Device::GetCurrentRenderer();
    if (!renderer) return;
    // Pairs with PopState below. The early returns come before the push, which keeps the
    // renderer's state stack balanced.
    PushLocalState(*renderer);
    for (int32_t i = 0; i < VisibleCount(); ++i)
    {
        USI_Node* child = GetChild(i);
        if (child && child != this) child->Render();
    }
    renderer->PopState();
}

int32_t USI_Node_BoundedGroup::ComputeBoundingBox(const MAT_CoordinateSystem& transform, GEO_Box& box)
{
    if (IsInvisible()) return 0;
    MAT_CoordinateSystem local;
    GetLocalTransform(local);
    // The children's boxes are wanted in the caller's space, so the caller's transform is joined
    // with this node's own before it is handed down.
    const MAT_CoordinateSystem combined = transform.CoordinateSystem_Multiply(local);
    int32_t any = 0;
    for (int32_t i = 0; i < VisibleCount(); ++i)
        if (USI_Node* child = GetChild(i))
            if (child->ComputeBoundingBox(combined, box)) any = 1;
    return any;
}

USI_Node* USI_Node_BoundedGroup::PickNode(const MAT_Vector3& point, uint32_t flags)
{
    // Runs from the last visible child to the first: later children are drawn over earlier ones,
    // so the topmost answers first. The test comes before the decrement, so 3 items give 2, 1, 0
    // and none skips the loop.
    for (int32_t i = VisibleCount(); i-- > 0;)
    {
        USI_Node* child = GetChild(i);
        if (!child) continue;
        MAT_CoordinateSystem inverse;
        child->GetInverseLocalTransform(inverse);
        // The point arrives in this group's space and each child expects it in its own, hence the
        // inverse of the child's transform.
        if (USI_Node* found = child->PickNode(inverse.CoordinateSystem_Transform(point), flags)) return found;
    }
    return nullptr;
}

USI_Fields<USI_Node_BoundedGroup> USI_Node_BoundedGroup::Fields()
{
    static constexpr USI_Field<USI_Node_BoundedGroup> fields[] = {
        {u"NumOfVisibleItems", &USI_Node_BoundedGroup::NumOfVisibleItems},
    };
    return fields;
}

// ---- replicator ----

float USI_Node_Replicator::GetSlotX(const MAT_Vector2& area, int32_t n, int32_t k)
{
    // Each copy is taken to be as wide as the area is high, and the row is centred on x = 0. For
    // 100 by 10 and n = 19 the step is 90 / 18 = 5 and the slots run from -45 to 45, so the copies
    // overlap and fill the width. For n = 5 the step would be 22.5, wider than a copy, so it
    // becomes 10 and the slots are -20, -10, 0, 10, 20. A single item skips the division by n - 1
    // and lands at 0.
    const float width = area.x, height = area.y;
    float step = n >= 2 ? (width - height) / float(n - 1) : 0.0f;
    float start;
    if (step > height)
    {
        // The copies would leave gaps: a whole-number pitch of the height, centred.
        step = std::trunc(height + 0.5f);
        start = -std::trunc(float(n - 1) * step * 0.5f + 0.5f);
    }
    else
        start = (height - (float(n - 1) * step + height)) * 0.5f;
    return start + float(k) * step;
}

void USI_Node_Replicator::Replicate()
{
    // At least 1, so that the template at index 0 survives even when no items are asked for.
    const int32_t n = NumOfItems > 0 ? std::min(NumOfItems, kMaxItems) : 1;
    const int32_t count = GetNumOfChildren();
    // With the right count nothing is laid out again, and without a child there is nothing to
    // clone.
    if (count == n || count == 0) return;
    if (n < count)
    {
        // The surplus is gathered before any of it is removed, so the loop below does not index a
        // list it is changing. With 4 children and n = 1, indexes 1 to 3 go.
        std::vector<RTTI_Reference<USI_Node>> surplus(size_t(count - n));
        for (int32_t i = n; i < count; ++i) surplus[size_t(i - n)].Reference_Assign(GetChild(i));
        USI_Device* device = USI_Device::GetInstance();
        for (RTTI_Reference<USI_Node>& child : surplus)
            if (USI_Node* node = child.Get())
            {
                if (device)
                    device->AddToGarbageCollector(node, 0, 1);
                else
                {
                    // Without a device the node is freed at once, so it has to leave the child
                    // list first or the list would keep a dangling pointer.
                    RemoveChild(node);
                    delete node;
                }
            }
        CompactChildren();
    }
    else
    {
        USI_Device* device = USI_Device::GetInstance();
        USI_Node* first = GetChild(0);
        // Without a device no copies are made; the count then stays below n and Render goes on
        // drawing through the template.
        for (int32_t i = count; i < n && first && device; ++i) InsertChild(device->CloneObject(first), -1);
    }
    // Bounded by the real count as well, since cloning may not have happened. After shrinking to
    // one item, slot 0 of 1 puts the template back at x = 0.
    for (int32_t k = 0; k < n && k < GetNumOfChildren(); ++k)
        if (USI_Node* child = GetChild(k)) child->m_Position = MAT_Vector3{GetSlotX(ReplicatorArea, n, k), 0.0f, 0.0f};
}

void USI_Node_Replicator::Render()
{
    if (NumOfItems < 1) return;
    // Equal counts mean that the children stand in their slots already, so the plain group draw is
    // enough.
    if (NumOfItems == GetNumOfChildren())
    {
        USI_Node_Group::Render();
        return;
    }
    USI_Renderer* renderer = USI_Device::GetCurrentRenderer();
    USI_Node* first = GetNumOfChildren() > 0 ? GetChild(0) : nullptr;
    if (!renderer || !first || first == this) return;
    PushLocalState(*renderer);
    const int32_t n = std::min(NumOfItems, kMaxItems);
    for (int32_t k = 0; k < n; ++k)
    {
        first->m_Position = MAT_Vector3{GetSlotX(ReplicatorArea, n, k), 0.0f, 0.0f};
        first->Render();
    }
    renderer->PopState();
    // The template was left in the last slot; Validate expects it at the origin. Any other
    // position it had before the draw is not kept.
    first->m_Position = MAT_Vector3{0.0f, 0.0f, 0.0f};
}

int32_t USI_Node_Replicator::Validate(int32_t flag)
{
    if (!USI_Node_Group::Validate(flag)) return 0;
    if (GetNumOfChildren() == 1)
    {
        USI_Node* child = GetChild(0);
        if (USI_Node_Window::DynamicCast(child))
        {
            const MAT_Vector3& p = child->m_Position;
            // Compares the squared length, which saves a root: 2^-20 squared means a distance of
            // up to 2^-10, about 0.00098. An x of 0.0009 passes and 0.001 does not; z counts too.
            if (p.x * p.x + p.y * p.y + p.z * p.z <= 0x1p-20f) return 1;
        }
    }
    ReportConsistencyFailure(u"The only child of this node must be a window at position (0, 0).");
    return 0;
}

void USI_Node_Replicator::ReleaseResources()
{
    // Overwrites the layout's count, so a later Replicate keeps a single child until NumOfItems is
    // set again. The copies go before the base releases what is left.
    NumOfItems = 1;
    Replicate();
    USI_Node_Group::ReleaseResources();
}

int32_t USI_Node_Replicator::GetExtent(MAT_Vector2& offset, MAT_Vector2& size)
{
    offset = MAT_Vector2{-ReplicatorArea.x / 2.0f, -ReplicatorArea.y / 2.0f};
    size = ReplicatorArea;
    return 1;
}

USI_Fields<USI_Node_Replicator> USI_Node_Replicator::Fields()
{
    static constexpr USI_Field<USI_Node_Replicator> fields[] = {
        {u"ReplicatorArea", &USI_Node_Replicator::ReplicatorArea},
        {u"NumOfItems", &USI_Node_Replicator::NumOfItems},
    };
    return fields;
}

// ---- stopper ----

int32_t USI_Node_Stopper::ProcessInputEvent(USI_InputEvent& event)
{
    // Names USI_Node directly, so an override in USI_Node_Group would not run here.
    return StopEvents ? 0 : USI_Node::ProcessInputEvent(event);
}

int32_t USI_Node_Stopper::ProcessNotificationEvent(USI_NotificationEvent& event)
{
    return StopEvents ? 0 : USI_Node::ProcessNotificationEvent(event);
}

void USI_Node_Stopper::DefineProperties(USI_PropertyList& list)
{
    list.RemoveAllProperties();
    list.AddProperty(u"_EditorData_", new USI_Property::PropertyString());
    list.AddProperty(u"StopVisitors", new USI_Property::PropertyBool(&StopVisitors));
    list.AddProperty(u"StopEvents", new USI_Property::PropertyBool(&StopEvents));
}

USI_Node* USI_Node_Stopper::Clone()
{
    // This class has no field table: a new member has to be added here, in DefineProperties and in
    // RTI_Serialize.
    return USI_CloneNode<USI_Node_Group>(this, [this](USI_Node_Stopper* stopper)
    {
        stopper->StopVisitors = StopVisitors;
        stopper->StopEvents = StopEvents;
    });
}

int32_t USI_Node_Stopper::Accept(USI_Visitor& visitor)
{
    return visitor.PassBarrier() || !StopVisitors ? 1 : 0;
}

void USI_Node_Stopper::RTI_Serialize(RTI_Archive& archive)
{
    // The base's record comes first, then the two flags; changing this order would misread records
    // already written.
    USI_Node_Group::RTI_Serialize(archive);
    archive.Archive_SerializeInt(&StopVisitors);
    archive.Archive_SerializeInt(&StopEvents);
}
