#include "ui/usi_handler.h"

#include "base/mos_terminate.h"
#include "platform/os_input_message.h"
#include "ui/usi_device.h"
#include "ui/usi_node_control.h"
#include "ui/usi_node_edit.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"

#include <algorithm>
#include <cmath>

RTTI_DEFINE_CLASS(USI_Handler, "USI_Handler", RTTI_Node)

// ---- observer ----

void USI_ObserverLink::Set(USI_Observer* observer)
{
    if (observer == m_Observer) return;
    if (m_Observer)
    {
        auto& links = m_Observer->m_Links;
        links.erase(std::find(links.begin(), links.end(), this));
    }
    m_Observer = observer;
    if (m_Observer) m_Observer->m_Links.push_back(this);
}

USI_Observer::~USI_Observer()
{
    for (USI_ObserverLink* link : m_Links) link->m_Observer = nullptr;
    m_Links.clear();
}

USI_Handler* USI_Observer::GetHandler()
{
    USI_Handler* own = handler.Get();
    if (!own && MOS_CheckFlag)
    {
        MOS_CheckFlag = 0;
        MOS_Terminate("USI_Observer::GetHandler()", "no handler set");
    }
    return own;
}

void USI_Observer::SetHandler(USI_Handler* newHandler)
{
    if (handler.Get() != newHandler) handler.Reference_Assign(newHandler);
}

USI_Node_Window* USI_Observer::AttachToWindow(USI_Handler* newHandler, const char16_t* name)
{
    SetHandler(newHandler);
    USI_Node* root = newHandler ? newHandler->rootWindow.Get() : nullptr;
    USI_Node_Window* window =
        root ? USI_Node_Window::DynamicCast(root->FindNodeByName(MOS_StringTemp(name))) : nullptr;
    if (window) window->observer = this;
    return window;
}

// ---- handler ----

namespace
{
// Whether the text is the literal, compared with the literal's known length.
template <size_t N> bool HandlerIsLiteral(const MOS_StringTemp& text, const char16_t (&literal)[N])
{
    return text.StringTemp_IsEqual(MOS_StringTemp(literal, int32_t(N - 1)));
}

// The node itself or its nearest ancestor that is a control or a window, as a control (null when
// that is a window or there is none).
USI_Node_Control* ControlOf(USI_Node* node)
{
    for (USI_Node* n = node; n; n = n->m_Parent)
    {
        if (USI_Node_Control* control = USI_Node_Control::DynamicCast(n)) return control;
        if (USI_Node_Window::DynamicCast(n)) return nullptr;
    }
    return nullptr;
}

// 1 when the window is one of the node's enclosing windows.
int32_t IsInsideWindow(const USI_Node* node, const USI_Node_Window* window)
{
    if (!window) return 0;
    for (USI_Node_Window* w = node->GetWindow(); w; w = w->GetWindow())
        if (w == window) return 1;
    return 0;
}

int32_t IsWindowHidden(const USI_Node* node)
{
    const USI_Node_Window* window = node->GetWindow();
    return window && window->state == USI_Node_Window::STATE_HIDDEN;
}
} // namespace

USI_Handler::USI_Handler()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    SetRootWindow(nullptr);
}

USI_Handler::~USI_Handler()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void USI_Handler::SetRootWindow(USI_Node_Window* window)
{
    if (window != rootWindow.Get())
    {
        USI_Node::ReleaseHandlerReferences(rootWindow.Get());
        USI_Node::ReleaseHandlerReferences(window);
    }
    rootWindow = window;
    if (window && window->m_HandlerReference.Get() != this) window->m_HandlerReference.Reference_Assign(this);
    activeControl = nullptr;
    activeWindow = nullptr;
    inputWindow = nullptr;
    focusControl = nullptr;
    lastFocusControl = nullptr;
    pointerPosition = {0.0f, 0.0f};
    pointerNode = nullptr;
    inputWindowStack.clear();
    keyboardNavigation = 1;
}

void USI_Handler::ShowRootWindow(int32_t exclusiveInput)
{
    if (USI_Node_Window* root = rootWindow.Get()) root->Show(exclusiveInput);
}

void USI_Handler::HideRootWindow()
{
    if (USI_Node_Window* root = rootWindow.Get()) root->Hide();
}

void USI_Handler::ProcessInputMessage(const OS_InputMessage* message)
{
    if (!message || !rootWindow) return;
    USI_InputEvent event;
    if (!TranslateInputMessage(*message, event)) return;
    DispatchInputEvent(event);
    uint32_t buttons = 0;
    if (event.type == USI_InputEvent::LEFT_DOWN) buttons = 1;
    if (event.type == USI_InputEvent::RIGHT_DOWN) buttons = 2;
    if (event.type == USI_InputEvent::MIDDLE_DOWN) buttons = 4;
    if (!buttons) return;
    USI_InputEvent move = event;
    move.type = USI_InputEvent::POINTER_MOVED;
    move.buttons = buttons;
    DispatchInputEvent(move);
}

void USI_Handler::Update()
{
    if (USI_Node_Window* root = rootWindow.Get()) root->Update();
}

void USI_Handler::Render(int32_t passNumber, int32_t passFlag, int32_t drawEnabled,
                         USI_Renderer::RecordList* records)
{
    if (!rootWindow) return;
    USI_Device* device = USI_Device::GetInstance();
    if (USI_Renderer* renderer = device ? device->Device_GetRenderer() : nullptr)
        renderer->RenderTree(this, passNumber, passFlag, drawEnabled, records);
}

int32_t USI_Handler::TranslateInputMessage(const OS_InputMessage& message, USI_InputEvent& event)
{
    using M = OS_InputMessage;
    using E = USI_InputEvent;
    event = USI_InputEvent();
    switch (message.m_Type)
    {
    case M::MT_KEYUP:
        event.type = E::KEY_UP;
        break;
    case M::MT_KEYDOWN:
        event.type = E::KEY_DOWN;
        break;
    case M::MT_CHARACTER:
        event.type = E::CHARACTER;
        break;
    case M::MT_MOUSEMOVE:
        event.type = E::POINTER_MOVED;
        event.buttons = message.m_Flags;
        break;
    case M::MT_MOUSELBUTTONUP:
        event.type = E::LEFT_UP;
        break;
    case M::MT_MOUSELBUTTONDOWN:
        event.type = E::LEFT_DOWN;
        break;
    case M::MT_MOUSERBUTTONUP:
        event.type = E::RIGHT_UP;
        break;
    case M::MT_MOUSERBUTTONDOWN:
        event.type = E::RIGHT_DOWN;
        break;
    case M::MT_MOUSEMBUTTONUP:
        event.type = E::MIDDLE_UP;
        break;
    case M::MT_MOUSEMBUTTONDOWN:
        event.type = E::MIDDLE_DOWN;
        break;
    case M::MT_MOUSEENTER:
        event.type = E::POINTER_ENTERED;
        break;
    case M::MT_MOUSELEAVE:
        event.type = E::POINTER_LEFT;
        break;
    case M::MT_MOUSEWHEEL:
        event.type = E::WHEEL;
        event.wheelDelta = float(message.m_WheelDelta);
        break;
    case M::MT_SELECTALL:
        event.type = E::SELECT_ALL;
        break;
    case M::MT_CUT:
        event.type = E::CUT;
        break;
    case M::MT_COPY:
        event.type = E::COPY;
        break;
    case M::MT_PASTE:
        event.type = E::PASTE;
        break;
    default:
        return 0;
    }
    event.keyCode = message.m_Code;
    event.keyByte = message.m_KeyFlag;
    // Truncated to whole pixels, then into UI space.
    const PIG_Point pixel{int32_t(message.m_Position.x), int32_t(message.m_Position.y)};
    USI_Device* device = USI_Device::GetInstance();
    const USI_Renderer* renderer = device ? device->Device_GetRenderer() : nullptr;
    event.position = renderer ? renderer->ScreenToUI(pixel) : MAT_Vector2{float(pixel.x), float(pixel.y)};
    const uint16_t key = message.m_Code;
    const bool shift = key == 16 || key == 160 || key == 161;
    const bool control = key == 17 || key == 162 || key == 163;
    if (event.type == E::KEY_DOWN)
    {
        switch (key)
        {
        case 8:
            event.type = E::BACKSPACE;
            break;
        case 9:
            event.type = shiftDown ? E::PREVIOUS : E::NEXT;
            break;
        case 13:
            event.type = E::ENTER_DOWN;
            break;
        case 27:
            event.type = E::ESCAPE;
            break;
        case 33:
            event.type = E::PREVIOUS;
            break;
        case 34:
            event.type = E::NEXT;
            break;
        case 35:
            event.type = E::END;
            break;
        case 36:
            event.type = E::HOME;
            break;
        case 37:
            event.type = E::LEFT;
            break;
        case 38:
            event.type = E::UP;
            break;
        case 39:
            event.type = E::RIGHT;
            break;
        case 40:
            event.type = E::DOWN;
            break;
        case 46:
            event.type = E::DELETE_KEY;
            break;
        default:
            break;
        }
        if (shift)
        {
            event.modifierKey = E::MODIFIER_SHIFT;
            shiftDown = 1;
        }
        if (control) event.modifierKey = E::MODIFIER_CONTROL;
    }
    else if (event.type == E::KEY_UP)
    {
        if (key == 13) event.type = E::ENTER_UP;
        if (shift)
        {
            event.modifierKey = E::MODIFIER_SHIFT;
            shiftDown = 0;
        }
        if (control) event.modifierKey = E::MODIFIER_CONTROL;
    }
    return 1;
}

USI_Node* USI_Handler::UpdatePointerNode(const MAT_Vector2& position, USI_Node_Control*& control)
{
    USI_Node* node = inputWindow ? PickNode(inputWindow.Get(), position, 0) : nullptr;
    control = ControlOf(node);
    if (control != activeControl.Get())
    {
        DeactivateActiveControl();
        if (control && control->IsEnabled()) ActivateControl(control);
    }
    pointerPosition = position;
    return node;
}

int32_t USI_Handler::DispatchInputEvent(USI_InputEvent& event)
{
    USI_Node* node = nullptr;
    USI_Node_Control* control = nullptr;
    if (event.type == USI_InputEvent::POINTER_MOVED || event.type == USI_InputEvent::POINTER_ENTERED ||
        event.type == USI_InputEvent::POINTER_LEFT)
        node = UpdatePointerNode(event.position, control);
    else
    {
        node = pointerNode.Get();
        control = ControlOf(node);
    }
    if (control && !control->IsEnabled()) return 1;
    if (USI_Node* old = pointerNode.Get(); old && old != node)
    {
        USI_InputEvent left = event;
        left.type = USI_InputEvent::POINTER_LEFT;
        old->ProcessInputEvent(left);
    }
    pointerNode = node;
    if ((event.type == USI_InputEvent::LEFT_DOWN || event.type == USI_InputEvent::RIGHT_DOWN) && control)
        SetFocus(control);
    if (event.type == USI_InputEvent::PREVIOUS || event.type == USI_InputEvent::NEXT)
    {
        NavigateFocus(event.type);
        return 0;
    }
    // A receiver may destroy nodes; each pointer is read again before its delivery.
    if (USI_Node* n = pointerNode.Get(); n && n == node && !n->ProcessInputEvent(event)) return 0;
    if (USI_Node_Control* focus = focusControl.Get();
        focus && focus != node && !focus->ProcessInputEvent(event))
        return 0;
    if (USI_Node_Control* active = activeControl.Get(); active && !active->ProcessInputEvent(event)) return 0;
    if (USI_Node_Window* window = activeWindow.Get(); window && !window->ProcessInputEvent(event)) return 0;
    if (USI_Node_Window* window = inputWindow.Get()) return window->ProcessInputEvent(event) ? 1 : 0;
    return 1;
}

void USI_Handler::ActivateControl(USI_Node_Control* control)
{
    if (!control || control->IsActive() || !control->IsEnabled()) return;
    DeactivateActiveControl();
    activeControl = control;
    activeWindow = control->GetWindow();
    control->Activate();
}

void USI_Handler::DeactivateActiveControl()
{
    USI_Node_Control* control = activeControl.Get();
    if (!control) return;
    activeControl = nullptr;
    control->Deactivate(0);
}

void USI_Handler::SetFocus(USI_Node_Control* control)
{
    if (!rootWindow || control == focusControl.Get()) return;
    if (control && !control->AcceptsFocus()) return;
    if (USI_Node_Control* old = focusControl.Get())
    {
        focusControl = nullptr;
        if (old->OnFocusChanged(0)) SendNotificationEvent(u"ControlUnfocused", old);
    }
    if (!control) return;
    lastFocusControl = control;
    focusControl = control;
    if (control->OnFocusChanged(1)) SendNotificationEvent(u"ControlFocused", control);
}

void USI_Handler::NavigateFocus(int32_t type)
{
    USI_Node_Window* input = inputWindow.Get();
    if (!input || !keyboardNavigation) return;
    USI_Node_Control* origin = lastFocusControl.Get();
    if (origin && (IsWindowHidden(origin) || !IsInsideWindow(origin, input)))
    {
        lastFocusControl = nullptr;
        origin = nullptr;
    }
    if (!origin) return;
    MOS_StringT<24, 1> list;
    const bool back = type == USI_InputEvent::UP || type == USI_InputEvent::PREVIOUS;
    const bool forward = type == USI_InputEvent::DOWN || type == USI_InputEvent::NEXT;
    if (back) list = origin->NextControlUp;
    if (forward) list = origin->NextControlDown;
    if (list.StringMemory_IsEmpty())
    {
        if (type == USI_InputEvent::LEFT || type == USI_InputEvent::PREVIOUS) list = origin->NextControlLeft;
        if (type == USI_InputEvent::RIGHT || type == USI_InputEvent::NEXT) list = origin->NextControlRight;
    }
    const MOS_StringTemp names = list;
    USI_Node_Control* target = nullptr;
    int32_t start = 0;
    for (int32_t i = 0; i <= names.m_Length && !target; ++i)
    {
        if (i < names.m_Length && names.m_Text[i] != u',') continue;
        if (i > start)
        {
            const MOS_StringTemp name(names.m_Text + start, i - start);
            USI_Node_Control* control = USI_Node_Control::DynamicCast(input->FindNodeByName(name));
            if (control && control->IsEnabled() && !IsWindowHidden(control) && IsInsideWindow(control, input))
                target = control;
        }
        start = i + 1;
    }
    if (!target || target == focusControl.Get()) return;
    SetFocus(target);
    ActivateControl(target);
}

void USI_Handler::SendNotificationEvent(const char16_t* name, USI_Node* source)
{
    USI_NotificationEvent event;
    event.name = name;
    event.source = source;
    SendNotificationEvent(event);
}

void USI_Handler::SendNotificationEvent(USI_NotificationEvent& event)
{
    USI_Node* source = event.source;
    if (!source) return;
    source->ProcessNotificationEvent(event);
    const MOS_StringT<24, 1>& name = event.name;
    if (HandlerIsLiteral(name, u"WindowShown"))
        WindowShown.Event_Fire(source);
    else if (HandlerIsLiteral(name, u"WindowHidden"))
        WindowHidden.Event_Fire(source);
    else if (HandlerIsLiteral(name, u"LinkEntered"))
    {
        if (USI_Node_Text* text = USI_Node_Text::DynamicCast(source))
            LinkEvent.Event_Fire(LINK_ENTERED, text->HoveredLink);
    }
    else if (HandlerIsLiteral(name, u"ShowContextMenu"))
    {
        if (USI_Node_Edit* edit = USI_Node_Edit::DynamicCast(source)) ShowEditContextMenu.Event_Fire(edit);
    }
    else if (HandlerIsLiteral(name, u"LinkLeft"))
        LinkEvent.Event_Fire(LINK_LEFT, MOS_StringT<24, 1>());
    else if (HandlerIsLiteral(name, u"LinkClicked"))
    {
        if (USI_Node_Text* text = USI_Node_Text::DynamicCast(source))
            LinkEvent.Event_Fire(LINK_CLICKED, text->HoveredLink);
    }
}

void USI_Handler::OnWindowShow(USI_Node_Window* window)
{
    if (!window || !window->exclusiveInput) return;
    activeWindow = window;
    if (inputWindow)
        inputWindowStack.push_back(std::make_unique<RTI_Pointer<USI_Node_Window>>(inputWindow.Get()));
    inputWindow = window;
    DeactivateActiveControl();
}

void USI_Handler::OnWindowHide(USI_Node_Window* window)
{
    if (!window) return;
    if (window == inputWindow.Get())
    {
        USI_Node_Window* previous = nullptr;
        // Entries whose windows have gone read null and are passed over.
        while (!inputWindowStack.empty() && !previous)
        {
            previous = inputWindowStack.back()->Get();
            inputWindowStack.pop_back();
        }
        inputWindow = previous;
        activeWindow = previous;
        DeactivateActiveControl();
    }
    else if (window == activeWindow.Get())
    {
        activeWindow = window->GetWindow();
        DeactivateActiveControl();
    }
    else if (window->exclusiveInput)
    {
        for (auto it = inputWindowStack.begin(); it != inputWindowStack.end(); ++it)
            if ((*it)->Get() == window)
            {
                inputWindowStack.erase(it);
                break;
            }
    }
}

USI_Node* USI_Handler::PickNode(USI_Node* node, const MAT_Vector2& point, uint32_t flags)
{
    if (!node) return nullptr;
    MAT_CoordinateSystem inverse;
    node->GetInverseWorldTransform(inverse);
    return node->PickNode(inverse.CoordinateSystem_Transform(MAT_Vector3{point.x, point.y, 0.0f}), flags);
}
