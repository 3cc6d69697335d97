// A node with ordered children, drawn in order, that passes every tree operation on to them. The
// group owns its children: its destructor hands them to the UI device's deletion queue. A child slot
// may read null for a while; compaction removes such slots before the children are walked. The
// update walk leaves out the children whose subtrees have nothing to update (see Update).
// Main thread only.
#pragma once

#include "ui/usi_node.h"

#include <vector>

class USI_Node_Group : public USI_Node
{
    RTTI_DECLARE_CLASS(USI_Node_Group)
    RTI_DECLARE_CLASS(USI_Node_Group)

public:
    USI_Node_Group();
    ~USI_Node_Group() override;

    // The node as a group when its class is a group's or derives from it, else null.
    static constexpr auto DynamicCast = USI_NodeCast<USI_Node_Group>;

    // Stores the child at the index (appended for an index outside 0 to the count) and adopts it.
    void InsertChild(USI_Node* child, int32_t index);
    // Takes the child out (not deleted); a node that is not a child is a fatal stop with checks on,
    // and changes nothing with checks off.
    void RemoveChild(USI_Node* child);
    // Deletes the children at once: through the UI device when there is one, else directly.
    void DeleteChildren();
    // Removes the null slots, keeping the order of the others.
    void CompactChildren();
    // Empties the slot of a child destroyed while it still had this parent.
    void ClearSlot(USI_Node* child);
    // To be called after m_Children was changed other than through the operations above: the
    // group and its ancestors list their children to update again.
    void ChildrenChanged();
    // To be called on the parent when a child's own Update turns from doing nothing to doing
    // something in its new state (a window starts showing, an animation starts playing ...), and
    // may be called when it turns back: the group and its ancestors list their children again.
    void UpdateNeedChanged();

    // Updates the children in order. Children whose whole subtree consists of nodes whose Update
    // does nothing but walk their children (or nothing at all), in their present states, are left
    // out; the list of the others
    // is kept until the children of the group or of a node below it change. When such a change
    // happens during the walk, the walk goes on over every child after the one that made it.
    void Update() override;
    // The group's Update, for classes that add their own part: without a call when the walk has
    // nothing to do (no empty slot, a valid list without entries).
    void UpdateChildren()
    {
        if (m_HasEmptySlots || m_UpdateListStale || m_UpdateCount != 0) USI_Node_Group::Update();
    }
    void Render() override;
    int32_t ComputeBoundingBox(const MAT_CoordinateSystem& transform, GEO_Box& box) override;
    void VisitSubtree(USI_Visitor& visitor, int32_t skipSelf) override;
    void CreateResources(int32_t flag) override;
    int32_t Validate(int32_t flag) override;
    // The node's properties, then the sections "Child0", "Child1" ... up to the first missing one.
    void Load(DES_Section& section, USI_File* file) override;
    int32_t Save(DES_Writer& writer, USI_File* file) override;
    USI_Node* Clone() override;
    const char16_t* GetClassName() const override { return u"Group"; }
    // Direct children are searched before any deeper level.
    USI_Node* FindNode(USI_Node* node) override;
    USI_Node* FindNodeByName(const MOS_StringTemp& name) override;
    USI_Node* FindNodeByClassName(const MOS_StringTemp& name) override;
    void ReleaseResources() override;
    // The last child that answers wins; a group never answers for itself.
    USI_Node* PickNode(const MAT_Vector3& point, uint32_t flags) override;
    uint32_t SetMarked(int32_t on) override;
    int32_t Accept(USI_Visitor& visitor) override;
    // The node's fields, then the child count and each child's type name and fields.
    void RTI_Serialize(RTI_Archive& archive) override;

    int32_t GetNumOfChildren() const { return int32_t(m_Children.size()); }
    USI_Node* GetChild(int32_t index) const { return m_Children[size_t(index)]; }

    // In drawing order; each child's parent is this group.
    std::vector<USI_Node*> m_Children;

private:
    void AdoptChild(USI_Node* child);
    // Lists the children that the update walk visits; 1 when there is none and no empty slot, and
    // the group's own Update does nothing else.
    int32_t RefreshUpdateList();
    int32_t HasStaticSubtree();

    // A child that the update walk visits, its slot in m_Children and how the walk calls its
    // Update (0: through the class table; else straight to that of its exact class).
    struct UpdateEntry
    {
        USI_Node* child = nullptr;
        uint32_t slot = 0;
        uint32_t call = 0;
    };

    std::vector<UpdateEntry> m_UpdateMore;
    // How the render walk calls each of the first 16 children, two bits each (0: through the class
    // table), made with the update list and valid while it is not stale.
    uint32_t m_RenderCalls = 0;
    int32_t m_StaticSubtree = 0;
    uint32_t m_ChildrenChanges = 0;
    // Last, the fields the update walk reads, beside the first fields of a window.
    int32_t m_HasEmptySlots = 0; // set by ClearSlot, cleared by CompactChildren
    uint32_t m_UpdateCount = 0;
    int32_t m_UpdateListStale = 1;
    // The children that the update walk visits, valid while the list is not stale (a stale group's
    // ancestors are stale too): the first here, the others in m_UpdateMore.
    UpdateEntry m_UpdateFirst;
};
