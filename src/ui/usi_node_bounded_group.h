// Three groups that change how their children are drawn, repeated or reached: the bounded group
// draws, boxes and picks only its first NumOfVisibleItems children; the replicator turns its one
// template window into a row of NumOfItems copies across its area; the stopper cuts tree walks and
// event propagation at its place. Main thread only.
#pragma once

#include "ui/usi_node_fields.h"
#include "ui/usi_node_group.h"

class USI_Node_BoundedGroup : public USI_NodeWithFields<USI_Node_BoundedGroup, USI_Node_Group>
{
    RTTI_DECLARE_CLASS(USI_Node_BoundedGroup)
    RTI_DECLARE_CLASS(USI_Node_BoundedGroup)

public:
    [[no_unique_address]] USI_CountedInstance<USI_Node_BoundedGroup> m_CountedInstance;

    // Only the first NumOfVisibleItems children; empty slots are skipped.
    void Render() override;
    int32_t ComputeBoundingBox(const MAT_CoordinateSystem& transform, GEO_Box& box) override;
    USI_Node* PickNode(const MAT_Vector3& point, uint32_t flags) override;
    // The layout fields after the base's: properties, clone and record, in this order.
    static USI_Fields<USI_Node_BoundedGroup> Fields();
    const char16_t* GetClassName() const override { return u"BoundedGroup"; }

    int32_t NumOfVisibleItems = 0;

private:
    int32_t VisibleCount() const;
};

class USI_Node_Replicator : public USI_NodeWithFields<USI_Node_Replicator, USI_Node_Group>
{
    RTTI_DECLARE_CLASS(USI_Node_Replicator)
    RTI_DECLARE_CLASS(USI_Node_Replicator)

public:
    // The most copies a replicator places or draws, whatever its layout asks for.
    static constexpr int32_t kMaxItems = 1024;

    [[no_unique_address]] USI_CountedInstance<USI_Node_Replicator> m_CountedInstance;

    // The x of slot k of n over the area (n at least 1).
    static float GetSlotX(const MAT_Vector2& area, int32_t n, int32_t k);

    // Draws the template at every slot until the copies exist; nothing without a child.
    void Render() override;
    void OnWindowShown() override { Replicate(); }
    // One child, a window at the origin.
    int32_t Validate(int32_t flag) override;
    // Deletes the copies, then releases the template's resources.
    void ReleaseResources() override;
    int32_t GetExtent(MAT_Vector2& offset, MAT_Vector2& size) override;
    // The layout fields after the base's: properties, clone and record, in this order.
    static USI_Fields<USI_Node_Replicator> Fields();
    const char16_t* GetClassName() const override { return u"Replicator"; }

    // Brings the children to NumOfItems (at least 1) by cloning the first or deleting the last ones,
    // and lays them out.
    void Replicate();

    MAT_Vector2 ReplicatorArea{100.0f, 10.0f};
    int32_t NumOfItems = 0;
};

class USI_Node_Stopper : public USI_Node_Group
{
    RTTI_DECLARE_CLASS(USI_Node_Stopper)
    RTI_DECLARE_CLASS(USI_Node_Stopper)

public:
    [[no_unique_address]] USI_CountedInstance<USI_Node_Stopper> m_CountedInstance;

    // With StopEvents set: 0, and the event goes no further.
    int32_t ProcessInputEvent(USI_InputEvent& event) override;
    int32_t ProcessNotificationEvent(USI_NotificationEvent& event) override;
    // Only "_EditorData_", "StopVisitors" and "StopEvents".
    void DefineProperties(USI_PropertyList& list) override;
    USI_Node* Clone() override;
    const char16_t* GetClassName() const override { return u"Stopper"; }
    // Lets the walk through when StopVisitors is 0 or the visitor passes barriers; never visited.
    int32_t Accept(USI_Visitor& visitor) override;
    void RTI_Serialize(RTI_Archive& archive) override;

    int32_t StopVisitors = 1;
    int32_t StopEvents = 0;
};
