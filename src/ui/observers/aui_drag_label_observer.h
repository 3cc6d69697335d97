// The drag label's access to the window "LabelWindow" of its layout: the icon (none, drop
// allowed, drop refused), the item picture from a file or from a bitmap in memory, and the text,
// around which it sizes the background. It answers no event of its window. The layout's own
// background size is the smallest frame. Main thread.
#pragma once

#include "base/mos_file_name.h"
#include "base/mos_string.h"
#include "picture/pig_bitmap.h"
#include "runtime/rti_class.h"
#include "ui/usi_handler.h"

#include <cstdint>

class USI_Node_Window;

class AUI_DragLabelObserver : public USI_Observer
{
public:
    AUI_DragLabelObserver() = default;
    ~AUI_DragLabelObserver() override = default;

    int32_t ProcessInputEvent(USI_InputEvent&) override { return 1; }
    int32_t ProcessNotificationEvent(USI_NotificationEvent&) override { return 1; }

    // Binds to the handler and observes "LabelWindow" when the layout has it.
    void AttachToLabelWindow(USI_Handler* handler);
    // 0 none, 1 drop allowed, 2 drop refused; other values are ignored.
    void SetIcon(int32_t index);
    // Index 2 shows the file in "Image" (an empty name changes nothing); 0 and 1 only switch.
    void SetImageFile(const MOS_FileName& file, int32_t index);
    // Index 2 shows the bitmap, referred to and not copied (the caller keeps it alive); 0 and 1
    // only switch.
    void SetImageBitmap(const PIG_Bitmap32* bitmap, int32_t index);
    // An empty text hides the text window; any other is laid out with the background around it.
    void SetText(const MOS_StringT<24, 1>& text);
    void LayoutText();

    USI_Node_Window* GetLabelWindow() const { return m_LabelWindow.Get(); }

private:
    RTI_Pointer<USI_Node_Window> m_LabelWindow;
    float m_InitialBackgroundWidth = 0.0f;
    float m_InitialBackgroundHeight = 0.0f;
    int32_t m_SizePending = 1;
};
