// The tooltip node: a group that times the tooltips of the controls below it. It takes the tooltip
// text of a control that activates, announces it once the pointer is still over that control (at
// once, or after FadeInDelay in timed mode) and the end FadeOutDelay after the control is
// deactivated (or ShowDuration after it showed, in timed mode). In event mode it fires ShowToolTip
// and HideToolTip, otherwise it sends "ToolTipShow" and "ToolTipHide"; it passes on as its events
// what tooltip nodes below it announce. It draws nothing. Main thread only.
#pragma once

#include "picture/pig_bitmap.h"
#include "runtime/evs_event.h"
#include "ui/usi_node_fields.h"
#include "ui/usi_node_group.h"

namespace EVS_Tag
{
struct ShowToolTip;
struct HideToolTip;
} // namespace EVS_Tag

class USI_Node_ToolTip : public USI_NodeWithFields<USI_Node_ToolTip, USI_Node_Group>
{
    RTTI_DECLARE_CLASS(USI_Node_ToolTip)
    RTI_DECLARE_CLASS(USI_Node_ToolTip)

public:
    [[no_unique_address]] USI_CountedInstance<USI_Node_ToolTip> m_CountedInstance;

    static constexpr auto DynamicCast = USI_NodeCast<USI_Node_ToolTip>;

    // A fixed text; the next accepted activation replaces it.
    void SetText(const MOS_StringTemp& text) { CurrentText = text; }
    // 1: announce through the events (the window's owner sets it when it connects to them).
    void ToolTip_SetEventMode(int32_t on) { EventMode = on; }

    // The group's update, then the timing.
    void Update() override;
    int32_t ProcessNotificationEvent(USI_NotificationEvent& event) override;
    // The layout fields after the base's: properties, clone and record, in this order.
    static USI_Fields<USI_Node_ToolTip> Fields();
    int32_t Validate(int32_t flag) override;
    const char16_t* GetClassName() const override { return u"ToolTip"; }

    // First, beside the group's fields: the times an idle tip's update reads.
    float ActivationTime = -1.0f;
    float DeactivationTime = -1.0f;
    float ShownTime = -1.0f;
    float MinimumShowDuration = -1.0f; // below 0: untimed
    EVS_Event2<MOS_StringT<24, 1>, PIG_Point, USI_Node_ToolTip, EVS_Tag::ShowToolTip> ShowToolTip;
    EVS_Event0<USI_Node_ToolTip, EVS_Tag::HideToolTip> HideToolTip;
    PIG_Point Offset{0, 0};
    MOS_StringT<24, 1> ToolTipWindow;
    MOS_StringT<24, 1> ToolTipBackground;
    MOS_StringT<24, 1> TextObject;
    float FadeInDelay = 0.1f;
    float FadeOutDelay = 0.1f;
    int32_t EventMode = 0;
    int32_t RelayedShown = 0;
    MOS_StringT<24, 1> CurrentText;
    float ShowDuration = 1.0f;
    int32_t IsShown = 0;

private:
    void Show();
    void Hide();
};
