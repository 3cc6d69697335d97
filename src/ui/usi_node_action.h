// The action node: a group that reacts to one notification event of the nodes below it without
// program code. When the event has the chosen name (and comes from the named origin, when one is
// named) it shows or hides a window, or switches a state animator to its first named state or back
// to "Normal"; the target is searched by name in the whole tree at every event. The event always
// goes on upward. Main thread only.
#pragma once

#include "ui/usi_node_group.h"

class USI_Node_Action : public USI_Node_Group
{
    RTTI_DECLARE_CLASS(USI_Node_Action)
    RTI_DECLARE_CLASS(USI_Node_Action)

public:
    enum ACTION_TYPE : int32_t
    {
        SHOW_WINDOW = 0,
        HIDE_WINDOW = 1,
        ENTER_STATE = 2,
        LEAVE_STATE = 3,
    };

    [[no_unique_address]] USI_CountedInstance<USI_Node_Action> m_CountedInstance;

    static constexpr auto DynamicCast = USI_NodeCast<USI_Node_Action>;

    int32_t ProcessNotificationEvent(USI_NotificationEvent& event) override;
    void DefineProperties(USI_PropertyList& list) override;
    int32_t Validate(int32_t flag) override;
    USI_Node* Clone() override;
    const char16_t* GetClassName() const override { return u"Action"; }
    // The group's record, then EventType, EventOrigin, ActionType and ActionTarget.
    void RTI_Serialize(RTI_Archive& archive) override;

    int32_t EventType = 0; // index into the device's notification names
    MOS_StringT<24, 1> EventOrigin;
    int32_t ActionType = SHOW_WINDOW;
    MOS_StringT<24, 1> ActionTarget;

private:
    // The first node named ActionTarget below the root of the tree.
    USI_Node* FindTarget();
};
