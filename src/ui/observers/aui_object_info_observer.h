// The observer of the object info label's window "LabelWindow": it puts the label's text in and
// sizes the plate around it, keeps the icon at the plate's left edge, selects the icon and the
// link-state animation, and turns presses of the label and of its icon into two events. Main
// thread.
#pragma once

#include "base/mos_string.h"
#include "runtime/evs_event.h"
#include "runtime/rti_class.h"
#include "runtime/rtti_node.h"
#include "ui/usi_handler.h"

#include <cstdint>

class USI_Node_Window;

namespace EVS_Tag
{
struct LabelClicked;
struct IconClicked;
} // namespace EVS_Tag

class AUI_ObjectInfoObserver : public USI_Observer, public RTTI_Node
{
    RTTI_DECLARE_CLASS(AUI_ObjectInfoObserver)

public:
    AUI_ObjectInfoObserver();
    ~AUI_ObjectInfoObserver() override;

    int32_t ProcessInputEvent(USI_InputEvent&) override { return 1; }
    // "ButtonPressed" fires the label's or the icon's event and is passed on (1); every other
    // notification is consumed (0).
    int32_t ProcessNotificationEvent(USI_NotificationEvent& event) override;

    // Binds to the handler, observes "LabelWindow" and measures the minimum text width, the margin
    // and the icon's base from the layout; the icon button starts disabled.
    void ObjectInfoObserver_Attach(USI_Handler* handler);
    // An empty text makes the plate transparent.
    void ObjectInfoObserver_SetText(const MOS_StringT<24, 1>& text);
    // Index 0 disables the icon button; any other enables it. The icon switch shows the index.
    void ObjectInfoObserver_SetIcon(int32_t index);
    // "Normal" when linked, else "NoLink".
    void ObjectInfoObserver_SetLinkState(bool linked);
    void ObjectInfoObserver_DisableIcon();
    void ObjectInfoObserver_Relayout();

    USI_Node_Window* ObjectInfoObserver_GetWindow() const { return m_Window.Get(); }
    int32_t ObjectInfoObserver_GetMinimumTextWidth() const { return m_MinimumTextWidth; }
    int32_t ObjectInfoObserver_GetMargin() const { return m_Margin; }
    float ObjectInfoObserver_GetIconBase() const { return m_IconBase; }

    EVS_Event0<AUI_ObjectInfoObserver, EVS_Tag::LabelClicked> LabelClicked;
    EVS_Event0<AUI_ObjectInfoObserver, EVS_Tag::IconClicked> IconClicked;

private:
    RTI_Pointer<USI_Node_Window> m_Window;
    int32_t m_MinimumTextWidth = 32;
    int32_t m_Margin = 0;
    float m_IconBase = 0.0f;
};
