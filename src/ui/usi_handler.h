// The input handler of one UI tree: it turns the platform's input messages into UI input events,
// finds the node under the pointer, keeps the active control, the keyboard focus and the stack of
// windows that take the pointer, moves the focus with the keyboard, and carries the nodes'
// notifications up to the observers of their windows. Nodes find it through their handler
// references; the renderer draws its root window. Main thread only.
#pragma once

#include "base/mat_vector.h"
#include "base/mos_string.h"
#include "picture/pig_bitmap.h"
#include "runtime/evs_event.h"
#include "runtime/rti_class.h"
#include "runtime/rtti_node.h"
#include "ui/usi_renderer.h"

#include <cstdint>
#include <vector>

class OS_InputMessage;
class USI_Node;
class USI_Node_Control;
class USI_Node_Edit;
class USI_Node_Window;
class USI_Handler;

namespace EVS_Tag
{
struct WindowShown;
struct WindowHidden;
struct LinkEvent;
struct ShowEditContextMenu;
struct ChangeMouseCursor;
struct StartEditing;
struct ChangeCursorPos;
struct StopEditing;
} // namespace EVS_Tag

// The toolkit's input event, built by the handler and read by the receivers during the call.
class USI_InputEvent
{
public:
    enum TYPE : int32_t
    {
        KEY_UP = 0,
        KEY_DOWN = 1,
        CHARACTER = 3,
        POINTER_MOVED = 4,
        LEFT_UP = 5,
        LEFT_DOWN = 6,
        RIGHT_UP = 7,
        RIGHT_DOWN = 8,
        MIDDLE_UP = 9,
        MIDDLE_DOWN = 10,
        POINTER_ENTERED = 11,
        POINTER_LEFT = 12,
        WHEEL = 13,
        UP = 14,
        DOWN = 15,
        LEFT = 16,
        RIGHT = 17,
        ENTER_DOWN = 18,
        ENTER_UP = 19,
        ESCAPE = 20,
        DELETE_KEY = 22,
        BACKSPACE = 23,
        HOME = 24,
        END = 25,
        PREVIOUS = 26,
        NEXT = 27,
        SELECT_ALL = 34,
        CUT = 35,
        COPY = 36,
        PASTE = 37,
    };
    enum : int32_t
    {
        MODIFIER_CONTROL = 28,
        MODIFIER_SHIFT = 41,
    };

    int32_t type = 0;
    int32_t modifierKey = 0;
    float wheelDelta = 0.0f;
    uint32_t buttons = 0; // of a pointer move: 1 left, 2 right, 4 middle
    uint16_t keyCode = 0;
    uint8_t keyByte = 0;
    MAT_Vector2 position{0.0f, 0.0f}; // UI coordinates
};

// A named notification from a node; the receivers read more from the source when they need it.
class USI_NotificationEvent
{
public:
    MOS_StringT<24, 1> name;
    USI_Node* source = nullptr; // not owned
};

class USI_Observer;

// A window's reference to its observer: the observer empties every such reference when it is
// destroyed, so a window (or a clone of it) never calls an observer that has gone.
class USI_ObserverLink
{
public:
    USI_ObserverLink() = default;
    USI_ObserverLink(const USI_ObserverLink&) = delete;
    USI_ObserverLink& operator=(const USI_ObserverLink&) = delete;
    ~USI_ObserverLink() { Set(nullptr); }

    USI_ObserverLink& operator=(USI_Observer* observer)
    {
        Set(observer);
        return *this;
    }
    USI_Observer* Get() const { return m_Observer; }
    USI_Observer* operator->() const { return m_Observer; }
    explicit operator bool() const { return m_Observer != nullptr; }

private:
    friend class USI_Observer;
    void Set(USI_Observer* observer);

    USI_Observer* m_Observer = nullptr;
};

// The receiver of a window's input and notification events; 0 from either consumes the event.
class USI_Observer
{
public:
    USI_Observer() = default;
    USI_Observer(const USI_Observer&) = delete;
    USI_Observer& operator=(const USI_Observer&) = delete;
    // Forgets itself in every window that points at it.
    virtual ~USI_Observer();
    virtual int32_t ProcessInputEvent(USI_InputEvent&) { return 1; }
    virtual int32_t ProcessNotificationEvent(USI_NotificationEvent&) { return 1; }

    // Without a handler: the fatal stop with checks on, else null.
    USI_Handler* GetHandler();
    void SetHandler(USI_Handler* handler);
    // SetHandler, then the observer of the window of that name below the handler's root window;
    // that window, or null when there is none.
    USI_Node_Window* AttachToWindow(USI_Handler* handler, const char16_t* name);
    // How many windows point at the observer.
    int32_t GetWindowCount() const { return int32_t(m_Links.size()); }

    RTTI_Reference<USI_Handler> handler;

private:
    friend class USI_ObserverLink;
    std::vector<USI_ObserverLink*> m_Links;
};

class USI_Handler : public RTTI_Node
{
    RTTI_DECLARE_CLASS(USI_Handler)

public:
    using LINK_EVENT = int32_t;
    using USI_CURSOR = int32_t;
    enum : int32_t
    {
        LINK_ENTERED = 0,
        LINK_LEFT = 1,
        LINK_CLICKED = 2,
    };

    USI_Handler();
    // Calls nothing on any node.
    ~USI_Handler() override;

    // Makes the window the root of the tree and resets pointer, activation, focus and input windows;
    // keyboard navigation is switched on.
    void SetRootWindow(USI_Node_Window* window);
    // While keyboard navigation is off, the navigation inputs (Tab, Page Up, Page Down) move no focus.
    void SetKeyboardNavigation(int32_t on) { keyboardNavigation = on ? 1 : 0; }
    void SetActiveWindow(USI_Node_Window* window) { activeWindow = window; }
    void ShowRootWindow(int32_t exclusiveInput);
    void HideRootWindow();
    // Translates and delivers one message; a press is followed by a pointer move with its button.
    void ProcessInputMessage(const OS_InputMessage* message);
    void Update();
    void Render(int32_t passNumber, int32_t passFlag, int32_t drawEnabled, USI_Renderer::RecordList* records);
    void SetPointerPosition(const MAT_Vector2& point) { pointerPosition = point; }
    // Controls that do not accept the focus leave it as it is.
    void SetFocus(USI_Node_Control* control);
    void ActivateControl(USI_Node_Control* control);
    // The node under a point of the node's parent space.
    USI_Node* PickNode(USI_Node* node, const MAT_Vector2& point, uint32_t flags);

    // 1 when the message became an event.
    int32_t TranslateInputMessage(const OS_InputMessage& message, USI_InputEvent& event);
    // 0 when a receiver consumed the event.
    int32_t DispatchInputEvent(USI_InputEvent& event);
    // Moves the focus along the NextControl lists (types 14 to 17, 26 and 27); nothing while
    // keyboard navigation is off.
    void NavigateFocus(int32_t type);

    // For nodes.
    void SendNotificationEvent(USI_NotificationEvent& event);
    void SendNotificationEvent(const char16_t* name, USI_Node* source);
    void OnWindowShow(USI_Node_Window* window);
    void OnWindowHide(USI_Node_Window* window);

    EVS_Event1<USI_Node*, USI_Handler, EVS_Tag::WindowShown> WindowShown;
    EVS_Event1<USI_Node*, USI_Handler, EVS_Tag::WindowHidden> WindowHidden;
    EVS_Event2<LINK_EVENT, MOS_StringT<24, 1>, USI_Handler, EVS_Tag::LinkEvent> LinkEvent;
    EVS_Event1<USI_Node_Edit*, USI_Handler, EVS_Tag::ShowEditContextMenu> ShowEditContextMenu;
    EVS_Event1<USI_CURSOR, USI_Handler, EVS_Tag::ChangeMouseCursor> ChangeMouseCursor;
    EVS_Event1<USI_Node_Edit*, USI_Handler, EVS_Tag::StartEditing> StartEditing;
    EVS_Event2<USI_Node_Edit*, PIG_Point, USI_Handler, EVS_Tag::ChangeCursorPos> ChangeCursorPos;
    EVS_Event1<USI_Node_Edit*, USI_Handler, EVS_Tag::StopEditing> StopEditing;

    int32_t shiftDown = 0;
    int32_t keyboardNavigation = 1;
    RTI_Pointer<USI_Node_Control> activeControl;
    RTI_Pointer<USI_Node_Control> focusControl;
    RTI_Pointer<USI_Node_Control> lastFocusControl; // origin of navigation; kept when the focus goes
    RTI_Pointer<USI_Node_Window> activeWindow;
    RTI_Pointer<USI_Node_Window> inputWindow; // the pointer picks only inside it
    // Input windows covered by a newer one, oldest first.
    std::vector<std::unique_ptr<RTI_Pointer<USI_Node_Window>>> inputWindowStack;
    RTI_Pointer<USI_Node> pointerNode;
    MAT_Vector2 pointerPosition{0.0f, 0.0f};
    // Last, beside what an owner keeps after its handler.
    RTI_Pointer<USI_Node_Window> rootWindow;

private:
    // The node under the position and its control; activation follows the pointer.
    USI_Node* UpdatePointerNode(const MAT_Vector2& position, USI_Node_Control*& control);
    void DeactivateActiveControl();
};
