/*
 * Fits a label's plate and icon to its text and turns button notifications into two events.
 * Attaching measures the layout once and keeps three numbers: the minimum text width, the margin
 * and the icon's base. Relayout works from these numbers, not from the current plate, so repeated
 * text changes do not add up. Attach must therefore run before a text is set. Nodes are looked up
 * by name on each call, and one that is absent is skipped.
 */
#include "ui/observers/aui_object_info_observer.h"

#include "ui/observers/aui_node_lookup.h"
#include "ui/usi_node_animation.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"

#include <algorithm>
#include <cmath>

RTTI_DEFINE_CLASS(AUI_ObjectInfoObserver, "AUI_ObjectInfoObserver", RTTI_Node)

AUI_ObjectInfoObserver::AUI_ObjectInfoObserver()
{
    // Paired with the decrease in the destructor.
    GetStaticClass()->Class_IncreaseInstanceCount();
}

AUI_ObjectInfoObserver::~AUI_ObjectInfoObserver()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void AUI_ObjectInfoObserver::ObjectInfoObserver_Attach(USI_Handler* uiHandler)
{
    USI_Node_Window* window = AttachToWindow(uiHandler, u"LabelWindow");
    // Stored before the null test, so an attach that finds no window leaves a null pointer and the
    // setters then do nothing.
    m_Window = window;
    if (!window) return;
    if (auto* text = AUI_FindNode<USI_Node_Text>(window, u"Text"))
        m_MinimumTextWidth = AUI_EvenWhole(text->TextAreaSize.x);
    float backgroundWidth = 0.0f;
    if (auto* background = AUI_FindNode<USI_Node_ScalableBitmap>(window, u"Background"))
        backgroundWidth = float(int32_t(std::clamp(std::trunc(background->Size.x), -1e9f, 1e9f)));
    // Half of what the background leaves beside the text, made even. A background of 110 and a
    // text area of 60 give 25, then 26.
    const int32_t margin = (int32_t(backgroundWidth) - m_MinimumTextWidth) / 2;
    m_Margin = margin + margin % 2;
    USI_Node* icon = window->FindNodeByName(u"IconButton");
    // The icon's distance from the plate's left edge, with the plate centred on x 0. A background
    // 110 wide and an icon at x -50 give 5.
    m_IconBase = backgroundWidth * 0.5f + (icon ? icon->m_Position.x : 0.0f);
    ObjectInfoObserver_DisableIcon();
}

void AUI_ObjectInfoObserver::ObjectInfoObserver_SetText(const MOS_StringT<24, 1>& text)
{
    USI_Node_Window* window = m_Window.Get();
    if (!window) return;
    if (auto* background = AUI_FindNode<USI_Node_ScalableBitmap>(window, u"Background"))
        background->m_Color = {1.0f, 1.0f, 1.0f, text.StringMemory_IsEmpty() ? 0.0f : 1.0f};
    if (auto* node = AUI_FindNode<USI_Node_Text>(window, u"Text"))
    {
        node->Text = text;
        // Needed before Relayout, which reads the text's width.
        node->CreateResources(1);
    }
    ObjectInfoObserver_Relayout();
    if (auto* textWindow = AUI_FindNode<USI_Node_Window>(window, u"TextWindow")) textWindow->Show(0);
}

void AUI_ObjectInfoObserver::ObjectInfoObserver_Relayout()
{
    USI_Node_Window* window = m_Window.Get();
    auto* text = AUI_FindNode<USI_Node_Text>(window, u"Text");
    // Also covers a null window, since the lookup then returns null; below this line the window is
    // valid.
    if (!text) return;
    // The plate never gets narrower than the layout's minimum. A text 75 wide with a minimum of 60
    // gives 76.
    const int32_t width = AUI_EvenWhole(float(std::max(text->GetTextWidth(), m_MinimumTextWidth)));
    text->TextAreaSize.x = float(width);
    text->CreateResources(1);
    const float plateWidth = float(width) + 2.0f * float(m_Margin);
    auto* background = AUI_FindNode<USI_Node_ScalableBitmap>(window, u"Background");
    if (background)
    {
        background->SetSize(plateWidth, background->Size.y);
        // The button takes the plate's size as its scale, so the area that can be pressed follows
        // the plate.
        if (USI_Node* button = window->FindNodeByName(u"LabelButton"))
            button->m_Scale = MAT_Vector3{background->Size.x, background->Size.y, 1.0f};
    }
    // With a base of 5 and a plate 112 wide the icon goes to x -51, again 5 from the left edge at
    // -56. An empty text puts it at the origin.
    if (USI_Node* icon = window->FindNodeByName(u"IconButton"))
        icon->m_Position = text->Text.StringMemory_IsEmpty()
                               ? MAT_Vector3{0.0f, 0.0f, 0.0f}
                               : MAT_Vector3{m_IconBase - plateWidth * 0.5f, 0.0f, 0.0f};
}

void AUI_ObjectInfoObserver::ObjectInfoObserver_SetIcon(int32_t index)
{
    USI_Node_Window* window = m_Window.Get();
    if (!window) return;
    if (auto* button = AUI_FindNode<USI_Node_Button>(window, u"IconButton"))
    {
        if (index != 0)
            button->Enable();
        else
            button->Disable();
    }
    if (auto* states = AUI_FindNode<USI_Node_Switch>(window, u"IconButtonSwitch"))
        states->SetActiveChild(index != 0 ? 1 : 0);
    if (auto* icons = AUI_FindNode<USI_Node_Switch>(window, u"IconSwitch")) icons->SetActiveChild(index);
}

void AUI_ObjectInfoObserver::ObjectInfoObserver_SetLinkState(bool linked)
{
    if (auto* animation = AUI_FindNode<USI_Node_Animation>(m_Window.Get(), u"StateAnim"))
        USI_Node_Animation::Animation_SetState(animation, linked ? MOS_StringTemp(u"Normal")
                                                                 : MOS_StringTemp(u"NoLink"));
}

void AUI_ObjectInfoObserver::ObjectInfoObserver_DisableIcon()
{
    // Changes the button only; both icon switches keep their state.
    if (auto* button = AUI_FindNode<USI_Node_Button>(m_Window.Get(), u"IconButton")) button->Disable();
}

int32_t AUI_ObjectInfoObserver::ProcessNotificationEvent(USI_NotificationEvent& event)
{
    if (!MOS_StringTemp(event.name).StringTemp_IsEqual(u"ButtonPressed")) return 0;
    const MOS_StringTemp source = event.source ? MOS_StringTemp(event.source->m_Name) : MOS_StringTemp();
    if (source.StringTemp_IsEqual(u"LabelButton"))
        LabelClicked.Event_Fire();
    else if (source.StringTemp_IsEqual(u"IconButton"))
        IconClicked.Event_Fire();
    // Also reached for a null source or another button, where no event is fired.
    return 1;
}
