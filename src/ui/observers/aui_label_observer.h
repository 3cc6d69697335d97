// The observer of the avatar label's window "LabelRoot": it turns the releases of the user-name
// plate's buttons into two events, plays the beginner badge's sound and lays the plate out after
// its texts changed. Main thread.
#pragma once

#include "runtime/evs_event.h"
#include "runtime/rti_class.h"
#include "runtime/rtti_node.h"
#include "ui/usi_handler.h"

#include <cstdint>

class USI_Node_Window;

namespace EVS_Tag
{
struct PremiumIconPressed;
struct XPLevelButtonPressed;
} // namespace EVS_Tag

class AUI_LabelObserver : public USI_Observer, public RTTI_Node
{
    RTTI_DECLARE_CLASS(AUI_LabelObserver)

public:
    AUI_LabelObserver();
    ~AUI_LabelObserver() override;

    int32_t ProcessInputEvent(USI_InputEvent&) override { return 1; }
    // "ButtonReleased" of the plate's buttons: 0 when handled, else 1.
    int32_t ProcessNotificationEvent(USI_NotificationEvent& event) override;

    // Binds to the handler and observes "LabelRoot" when the layout has it.
    void AttachToLabelRoot(USI_Handler* handler);
    // Sizes the name and level texts to even widths and centres the plate around them; stops at
    // the first node the layout lacks.
    void LayoutUserName();

    USI_Node_Window* GetLabelRoot() const { return m_LabelRoot.Get(); }

    EVS_Event0<AUI_LabelObserver, EVS_Tag::PremiumIconPressed> PremiumIconPressed;
    EVS_Event0<AUI_LabelObserver, EVS_Tag::XPLevelButtonPressed> XPLevelButtonPressed;

private:
    RTI_Pointer<USI_Node_Window> m_LabelRoot;
};
