// List boxes. A list box shows a fixed number of slots over a list of data items that belongs to its
// owner: it clones the slots from an item template, names them after it with the slot number
// appended, places them at a fixed offset from one another, disables and marks the slots without
// data, shows the selection, pages with a scroll-up and a scroll-down button and reports
// "ListBoxScrollUp", "ListBoxScrollDown" and "ListBoxSelectionChanged". The owner sets itemCount,
// calls UpdateItems and fills slot i with data item firstItem + i. A list ring lays its slots out in
// one centred row between its two scroll buttons. Main thread only.
#pragma once

#include "ui/usi_node_button.h"
#include "ui/usi_node_fields.h"
#include "ui/usi_node_group.h"

#include <vector>

class USI_Node_ListBoxItem;

class USI_Node_ListBox : public USI_NodeWithFields<USI_Node_ListBox, USI_Node_Group>
{
    RTTI_DECLARE_CLASS(USI_Node_ListBox)
    RTI_DECLARE_CLASS(USI_Node_ListBox)

public:
    // The most slots a list box makes, whatever its layout asks for.
    static constexpr int32_t kMaxVisibleItems = 1024;

    USI_Node_ListBox();
    // Parked items belong to no tree any more and go with the list box.
    ~USI_Node_ListBox() override;

    static constexpr auto DynamicCast = USI_NodeCast<USI_Node_ListBox>;

    // Brings the number of slot nodes to NumOfVisibleItems: shrinking parks the last ones, growing
    // takes parked ones back before cloning the template. Slot nodes already in the container under
    // a slot name take their slot.
    virtual void CreateVisibleItems();
    // Clamps firstItem, sets every slot's empty, enabled and selected state and the scroll buttons,
    // then shows or clears the selection look.
    virtual void UpdateItems();
    // Take effect at the next UpdateItems.
    virtual void EnableInput() { inputEnabled = 1; }
    virtual void DisableInput() { inputEnabled = 0; }
    virtual int32_t IsInputEnabled() { return inputEnabled; }

    // The item of the slot; null for an index outside the slots (a fatal stop with checks on).
    USI_Node_ListBoxItem* GetVisibleListBoxItem(int32_t index);
    // ListBoxItem followed by the decimal index.
    MOS_StringT<24, 1> SlotName(int32_t index) const;

    // Pages on a release of a scroll button and selects on a release of a slot; without a handler
    // it answers 0.
    int32_t ProcessNotificationEvent(USI_NotificationEvent& event) override;
    void OnWindowShown() override;
    // The layout fields after the base's: properties, clone and record, in this order.
    static USI_Fields<USI_Node_ListBox> Fields();
    int32_t Validate(int32_t flag) override;
    USI_Node* Clone() override;
    const char16_t* GetClassName() const override { return u"ListBox"; }
    void CollectStates(StateList& list) override;

    MOS_StringT<24, 1> ListBoxItem;
    MAT_Vector3 ItemOffset{0.0f, 0.0f, 0.0f};
    std::vector<USI_Node_ListBoxItem*> recycledItems; // owned
    std::vector<USI_Node_ListBoxItem*> visibleItems; // owned by the container
    int32_t NumOfVisibleItems = 0;
    MOS_StringT<24, 1> ScrollUpButton;
    MOS_StringT<24, 1> ScrollDownButton;
    int32_t NumOfItemsPerPage = 1;
    int32_t itemCount = 0;
    int32_t firstItem = 0;
    int32_t selectedItem = -1;
    int32_t inputEnabled = 1;
    int32_t selectionShown = 0;

protected:
    // The group named "Items" inside the list box, else the list box itself.
    USI_Node_Group* GetContainer();

private:
    void Send(const char16_t* name);
};

class USI_Node_ListBoxItem : public USI_Node_Button
{
    RTTI_DECLARE_CLASS(USI_Node_ListBoxItem)
    RTI_DECLARE_CLASS(USI_Node_ListBoxItem)

public:
    [[no_unique_address]] USI_CountedInstance<USI_Node_ListBoxItem> m_CountedInstance;

    static constexpr auto DynamicCast = USI_NodeCast<USI_Node_ListBoxItem>;

    // Enters "EmptyItem" (reaching past barriers) or "Normal" when the flag changes.
    void SetEmpty(int32_t flag);

    void OnWindowShown() override;
    // The button's clone; the empty mark is not copied.
    USI_Node* Clone() override;
    const char16_t* GetClassName() const override { return u"ListBoxItem"; }
    void CollectStates(StateList& list) override;
    // Both report "ListItemSelected" / "ListItemDeselected" at every call.
    void Select() override;
    void Deselect() override;

    int32_t empty = 0;
};

// Counted as a list box: it has a class definition of its own but no run-time class record.
class USI_Node_ListRing : public USI_Node_ListBox
{
    RTI_DECLARE_CLASS(USI_Node_ListRing)

public:
    USI_Node_ListRing() = default;
    ~USI_Node_ListRing() override = default;

    // The list box's update, then the row of buttons and shown slots centred on x 0.
    void UpdateItems() override;

    // "ItemOffset" is the horizontal distance here.
    void DefineProperties(USI_PropertyList& list) override;
    USI_Node* Clone() override;
    const char16_t* GetClassName() const override { return u"ListRing"; }
    // The list box's record, then Radius, RadiusIncrement, RingButtonHeight and the item offset.
    void RTI_Serialize(RTI_Archive& archive) override;

    int32_t ringLevel = -1;
    float Radius = 128.0f;
    float RadiusIncrement = 24.0f;
    float RingButtonHeight = 20.0f;
    float ringItemOffset = 30.0f;
};
