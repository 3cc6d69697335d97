// Scroll boxes. A scroll box flows items of different sizes left to right into rows inside a
// rectangle and scrolls them row by row with a scroll bar made of a slider, a handle, a sliding
// animation and two step buttons; the row tops are the scroll stops. Items are cloned from its
// "ItemTemplate" by its own "+1" and "+16" buttons, and "EndValue" steps every item to its next
// view. A scroll box item is a group with a size, a row and a place from the layout, and optional
// views in a switch "ViewSwitch" whose "SizeHint" bitmap gives the item's size. Main thread only.
#pragma once

#include "base/con_list_dll.h"
#include "ui/usi_node_fields.h"
#include "ui/usi_node_group.h"

#include <vector>

class USI_Node_ScrollBoxItem;

class USI_Node_ScrollBox : public USI_NodeWithFields<USI_Node_ScrollBox, USI_Node_Group>
{
    RTTI_DECLARE_CLASS(USI_Node_ScrollBox)
    RTI_DECLARE_CLASS(USI_Node_ScrollBox)

public:
    [[no_unique_address]] USI_CountedInstance<USI_Node_ScrollBox> m_CountedInstance;

    static constexpr auto DynamicCast = USI_NodeCast<USI_Node_ScrollBox>;

    // A clone of "ItemTemplate" under the name, appended to "ScrollBoxItems" and to the items; null
    // without either. Nothing is laid out.
    USI_Node_ScrollBoxItem* AddItem(const MOS_StringTemp& name);
    // Flows the items into rows, computes the stops, sizes the scroll bar and shows the window.
    void LayoutItems();
    // Places the canvas, the step buttons and the scroll bar for Size; nothing when Validate fails.
    void ArrangeControls();
    // Sizes the handle and the drag length and sets the slider's range to the content offsets.
    void UpdateScrollSlider();
    // Shows the items that fit in the window starting at the current stop.
    void ShowVisibleItems();
    // The index of the stop nearest to the offset (a tie goes to the lower one); 0 with fewer than
    // two stops.
    int32_t FindNearestStop(float offset) const;

    // Answers 1: input neither consumed nor passed on.
    int32_t ProcessInputEvent(USI_InputEvent& event) override;
    // Handles the box's own buttons and slider; never passes the event on.
    int32_t ProcessNotificationEvent(USI_NotificationEvent& event) override;
    // The layout fields after the base's: properties, clone and record, in this order.
    static USI_Fields<USI_Node_ScrollBox> Fields();
    // The group's resources, then ArrangeControls and LayoutItems.
    void CreateResources(int32_t flag) override;
    int32_t Validate(int32_t flag) override;
    const char16_t* GetClassName() const override { return u"ScrollBox"; }

    MAT_Vector2 Size{0.0f, 0.0f};
    float contentHeight = 0.0f;
    std::vector<float> stops;
    CON_ListDLL<USI_Node_ScrollBoxItem> items;
    int32_t currentStop = 0;
    int32_t lastStop = 0;
    int32_t sliderGrabbed = 0;
};

class USI_Node_ScrollBoxItem : public USI_NodeWithFields<USI_Node_ScrollBoxItem, USI_Node_Group>
{
    RTTI_DECLARE_CLASS(USI_Node_ScrollBoxItem)
    RTI_DECLARE_CLASS(USI_Node_ScrollBoxItem)

public:
    [[no_unique_address]] USI_CountedInstance<USI_Node_ScrollBoxItem> m_CountedInstance;

    static constexpr auto DynamicCast = USI_NodeCast<USI_Node_ScrollBoxItem>;

    virtual MAT_Vector2 GetSize() { return Size; }
    // A hidden item is transparent and passes no events.
    void SetVisible(int32_t flag);
    // Children of "ViewSwitch"; -1 without it.
    int32_t GetViewCount();
    // The active view, -1 when none is or without "ViewSwitch".
    int32_t GetView();
    // Makes the view active and takes the size of its "SizeHint" bitmap; 0 without "ViewSwitch".
    int32_t SetView(int32_t index);

    int32_t ProcessInputEvent(USI_InputEvent& event) override;
    int32_t ProcessNotificationEvent(USI_NotificationEvent& event) override;
    // The layout fields after the base's: properties, clone and record, in this order.
    static USI_Fields<USI_Node_ScrollBoxItem> Fields();
    // Answers 1 without checking the children.
    int32_t Validate(int32_t flag) override;
    const char16_t* GetClassName() const override { return u"ScrollBoxItem"; }

    MAT_Vector3 layoutPosition{0.0f, 0.0f, 0.0f};
    int32_t row = 0;
    CON_ListDLL<USI_Node_ScrollBoxItem>::Node link{this}; // in the scroll box's items
    MAT_Vector2 Size{0.0f, 0.0f};
    int32_t visible = 1;
};
