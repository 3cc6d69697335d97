/*
 * Puts an icon, a picture and a text on the label that goes with a drag, by changing named child
 * nodes of one window. The setters start from m_LabelWindow, so AttachToLabelWindow has to run
 * first; the child nodes are looked up again at each use and not kept. SetText goes on through
 * LayoutText, which fits the background to the text and remembers the layout's background size
 * from its first run.
 */
#include "ui/observers/aui_drag_label_observer.h"

#include "ui/observers/aui_node_lookup.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"

#include <algorithm>
#include <cmath>

void AUI_DragLabelObserver::AttachToLabelWindow(USI_Handler* uiHandler)
{
    m_LabelWindow = AttachToWindow(uiHandler, u"LabelWindow");
}

void AUI_DragLabelObserver::SetIcon(int32_t index)
{
    if (index < 0 || index > 2) return;
    if (auto* icons = AUI_FindNode<USI_Node_Switch>(m_LabelWindow.Get(), u"IconSwitch"))
        icons->SetActiveChild(index);
}

void AUI_DragLabelObserver::SetImageFile(const MOS_FileName& file, int32_t index)
{
    USI_Node_Window* window = m_LabelWindow.Get();
    if (index == 2)
    {
        // The return comes before the switch below, so the old picture and the active child both
        // stay.
        if (file.FileName_GetDirectory().StringMemory_IsEmpty() &&
            file.FileName_GetName().StringMemory_IsEmpty() &&
            file.FileName_GetExtension().StringMemory_IsEmpty())
            return;
        if (auto* image = AUI_FindNode<USI_Node_Bitmap>(window, u"Image"))
        {
            // Drops a bitmap that SetImageBitmap may have left, so the file name is the only
            // source when the resources are created.
            image->SourceBitmap = nullptr;
            image->FileName = file;
            image->CreateResources(1);
        }
    }
    if (auto* pictures = AUI_FindNode<USI_Node_Switch>(window, u"BitmapSwitch"))
        pictures->SetActiveChild(index);
}

void AUI_DragLabelObserver::SetImageBitmap(const PIG_Bitmap32* bitmap, int32_t index)
{
    USI_Node_Window* window = m_LabelWindow.Get();
    if (index == 2)
    {
        if (!bitmap) return;
        if (auto* image = AUI_FindNode<USI_Node_Bitmap>(window, u"Image"))
        {
            image->SetSourcePicture(bitmap);
            image->CreateResources(1);
        }
    }
    if (auto* pictures = AUI_FindNode<USI_Node_Switch>(window, u"BitmapSwitch"))
        pictures->SetActiveChild(index);
}

void AUI_DragLabelObserver::SetText(const MOS_StringT<24, 1>& text)
{
    USI_Node_Window* window = m_LabelWindow.Get();
    auto* textWindow = AUI_FindNode<USI_Node_Window>(window, u"TextWindow");
    if (text.StringMemory_IsEmpty())
    {
        if (textWindow) textWindow->Hide();
        return;
    }
    if (auto* node = AUI_FindNode<USI_Node_Text>(window, u"Text"))
    {
        node->Text = text;
        node->CreateResources(1);
    }
    LayoutText();
    if (textWindow) textWindow->Show(0);
}

void AUI_DragLabelObserver::LayoutText()
{
    USI_Node_Window* window = m_LabelWindow.Get();
    auto* text = AUI_FindNode<USI_Node_Text>(window, u"Text");
    if (!text) return;
    // The order matters: the measured width becomes the text area and the resources are created
    // again, so that the height read next belongs to that width.
    const int32_t width = AUI_EvenWhole(float(text->GetTextWidth()));
    text->TextAreaSize.x = float(width);
    text->CreateResources(1);
    const int32_t height = text->GetTextHeight();
    auto* background = AUI_FindNode<USI_Node_ScalableBitmap>(window, u"Background");
    if (!background) return;
    // Taken once, before the first SetSize below. Read again later, the base would include the
    // last text: 20 plus a text of 100 gives 120, and the next layout would start from 120.
    if (m_SizePending)
    {
        m_InitialBackgroundWidth = background->Size.x;
        m_InitialBackgroundHeight = background->Size.y;
        m_SizePending = 0;
    }
    const int32_t initialWidth = int32_t(std::clamp(std::trunc(m_InitialBackgroundWidth), -1e9f, 1e9f));
    const int32_t initialHeight = int32_t(std::clamp(std::trunc(m_InitialBackgroundHeight), -1e9f, 1e9f));
    // Width adds up, height takes the larger: a 20 by 32 background with a 100 by 18 text becomes
    // 120 by 32.
    const int32_t frameWidth = std::max(initialWidth + width, initialWidth);
    const int32_t frameHeight = std::max(height, initialHeight);
    background->SetSize(float(AUI_EvenWhole(float(frameWidth))), float(AUI_EvenWhole(float(frameHeight))));
}
