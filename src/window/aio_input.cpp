/*
 * Owns the input devices in fixed slots and turns keyboard and mouse calls into messages for an
 * AIO_Viewport. AIO_Input builds the devices its flags ask for and passes focus changes and
 * updates on to them in slot order. Mouse messages collect in the mouse's own queue, while a key
 * first flushes that queue and then goes out through a viewport of its own. With touch emulation
 * on, mouse moves and buttons go to the touch device instead, so the held-button bits have to be
 * right on both paths.
 */
#include "window/aio_input.h"

#include "base/mos_static.h"
#include "platform/os_time.h"
#include "window/aio_browser.h"
#include "window/aio_touch.h"

RTTI_DEFINE_CLASS(AIO_Device, "AIO_Device", RTTI_Node)
RTTI_DEFINE_CLASS(AIO_Input, "AIO_Input", RTTI_Node)
RTTI_DEFINE_CLASS(AIO_Keyboard, "AIO_Keyboard", AIO_Device)
RTTI_DEFINE_CLASS(AIO_Mouse, "AIO_Mouse", AIO_Device)

namespace
{
// The class is tested before the cast, so a device of another class gives null instead of a wrong
// pointer. An empty slot gives null too: DEVICES_DEFAULT is 11, that is 1 + 2 + 8, so the default
// set has no touch device and callers of Input_GetTouch must check.
template <class T> T* InputSlotAs(const RTTI_Reference<AIO_Device>& slot)
{
    AIO_Device* device = slot.Get();
    return RTTI_IsKindOf(device, T::GetStaticClass()) ? static_cast<T*>(device) : nullptr;
}
} // namespace

AIO_Device::AIO_Device()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

AIO_Device::~AIO_Device()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// ---- owner ----

AIO_Input::AIO_Input()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    Input_CreateDevices();
}

AIO_Input::~AIO_Input()
{
    Input_DeleteDevices();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

AIO_Input* AIO_Input::GetStatic()
{
    static MOS_Static::Node<AIO_Input, 1> node;
    return node.Node_GetInstance();
}

// Input_SetDevices runs this twice, once itself and once through Input_CreateDevices. That relies
// on a slot reading null after its device is deleted; deleting null does nothing.
void AIO_Input::Input_DeleteDevices()
{
    for (int32_t slot = m_SlotCount - 1; slot >= 0; --slot) delete m_Slots[slot].Get();
}

// Replaces the devices, so pointers got from Input_GetMouse and the like before this call are
// dead, and the held buttons are forgotten. A new touch device also puts the gesture defaults
// back, so the sensitivity has to be set after this call.
void AIO_Input::Input_SetDevices(uint32_t flags)
{
    Input_DeleteDevices();
    m_DeviceFlags = flags;
    m_Options &= ~uint32_t(OPTION_TOUCH_MODE);
    Input_CreateDevices();
}

void AIO_Input::Input_CreateDevices()
{
    Input_DeleteDevices();
    if (m_DeviceFlags & DEVICE_KEYBOARD) m_Slots[SLOT_KEYBOARD].Reference_Assign(new AIO_Keyboard);
    if (m_DeviceFlags & DEVICE_MOUSE) m_Slots[SLOT_MOUSE].Reference_Assign(new AIO_Mouse);
    if (m_DeviceFlags & DEVICE_TOUCH) m_Slots[SLOT_TOUCH].Reference_Assign(new AIO_Touch);
    if (m_DeviceFlags & DEVICE_BROWSER) m_Slots[SLOT_BROWSER].Reference_Assign(new AIO_Browser);
}

void AIO_Input::Input_OnFocusGained()
{
    for (int32_t slot = 0; slot < m_SlotCount; ++slot)
        if (AIO_Device* device = m_Slots[slot].Get()) device->Device_OnFocusGained();
}

void AIO_Input::Input_OnFocusLost()
{
    for (int32_t slot = 0; slot < m_SlotCount; ++slot)
        if (AIO_Device* device = m_Slots[slot].Get()) device->Device_OnFocusLost();
}

void AIO_Input::Input_Update()
{
    for (int32_t slot = 0; slot < m_SlotCount; ++slot)
        if (AIO_Device* device = m_Slots[slot].Get()) device->Device_Update();
}

AIO_Keyboard* AIO_Input::Input_GetKeyboard() const
{
    return InputSlotAs<AIO_Keyboard>(m_Slots[SLOT_KEYBOARD]);
}

AIO_Mouse* AIO_Input::Input_GetMouse() const
{
    return InputSlotAs<AIO_Mouse>(m_Slots[SLOT_MOUSE]);
}

AIO_Touch* AIO_Input::Input_GetTouch() const
{
    return InputSlotAs<AIO_Touch>(m_Slots[SLOT_TOUCH]);
}

AIO_Browser* AIO_Input::Input_GetBrowser() const
{
    return InputSlotAs<AIO_Browser>(m_Slots[SLOT_BROWSER]);
}

// ---- keyboard ----

AIO_Keyboard::AIO_Keyboard()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

AIO_Keyboard::~AIO_Keyboard()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int AIO_Keyboard::Keyboard_PostMessage(const OS_InputMessage& message)
{
    // Keys go out at once, the pointer's messages at the frame's flush: what the pointer queued
    // before this key goes first, so that a click that moves the focus (or a field's caret) comes
    // before the keys typed after it, also when both came in one frame.
    if (AIO_Input* input = AIO_Input::GetStatic())
        if (AIO_Mouse* mouse = input->Input_GetMouse()) mouse->Mouse_GetQueue().Viewport_Flush();
    AIO_Viewport delivery(AIO_Viewport::MODE_IMMEDIATE);
    delivery.Viewport_QueueMessage(message, AIO_Viewport::TARGET_FOCUS);
    return 1;
}

int AIO_Keyboard::Keyboard_Character(uint8_t character, uint16_t unit, uint8_t flag)
{
    OS_InputMessage message(MAT_Vector2{0.0f, 0.0f}, OS_InputMessage::MT_CHARACTER);
    message.m_Character = character;
    message.m_Code = unit;
    message.m_KeyFlag = flag;
    return Keyboard_PostMessage(message);
}

int AIO_Keyboard::Keyboard_Raw(int32_t messageId, int32_t wParam, int32_t lParam)
{
    OS_InputMessage message(MAT_Vector2{0.0f, 0.0f}, OS_InputMessage::MT_KEYRAW);
    message.m_KeyData[0] = uint32_t(messageId);
    message.m_KeyData[1] = uint32_t(wParam);
    message.m_KeyData[2] = uint32_t(lParam);
    return Keyboard_PostMessage(message);
}

int AIO_Keyboard::Keyboard_Key(int up, uint8_t key, uint16_t code, uint8_t flag)
{
    OS_InputMessage message(MAT_Vector2{0.0f, 0.0f}, up ? OS_InputMessage::MT_KEYUP : OS_InputMessage::MT_KEYDOWN);
    message.m_Character = key;
    message.m_Code = code;
    message.m_KeyFlag = flag;
    return Keyboard_PostMessage(message);
}

int AIO_Keyboard::Keyboard_PostType32(int32_t a, int32_t b)
{
    OS_InputMessage message(MAT_Vector2{0.0f, 0.0f}, OS_InputMessage::MT_UNNAMED_32);
    message.m_Values[0] = uint32_t(a);
    message.m_Values[1] = uint32_t(b);
    return Keyboard_PostMessage(message);
}

int AIO_Keyboard::Keyboard_PostType33()
{
    return Keyboard_PostMessage(OS_InputMessage(MAT_Vector2{0.0f, 0.0f}, OS_InputMessage::MT_UNNAMED_33));
}

// ---- mouse ----

AIO_Mouse::AIO_Mouse()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

AIO_Mouse::~AIO_Mouse()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// m_Buttons has one bit per button number, 4 to 8, and the message uses another order. With left
// and right held, m_Buttons is 0x10 + 0x40 = 0x50 and the result is 1 + 2 = 3.
uint32_t AIO_Mouse::Mouse_GetButtonMask() const
{
    uint32_t mask = 0;
    if (m_Buttons & (1u << BUTTON_LEFT)) mask |= 1;
    if (m_Buttons & (1u << BUTTON_RIGHT)) mask |= 2;
    if (m_Buttons & (1u << BUTTON_MIDDLE)) mask |= 4;
    if (m_Buttons & (1u << BUTTON_A)) mask |= 8;
    if (m_Buttons & (1u << BUTTON_B)) mask |= 16;
    return mask;
}

// A non-zero direct bypasses the emulation for this one call. A press and its release have to
// agree on it, or the touch pointer made by the press gets no release.
bool AIO_Mouse::Mouse_EmulationOn(int direct) const
{
    return !direct && (AIO_Input::GetStatic()->Input_GetOptions() & AIO_Input::OPTION_EMULATE_TOUCH) != 0;
}

int AIO_Mouse::Mouse_Move(const MAT_Vector2& position, int direct)
{
    if (Mouse_EmulationOn(direct)) return Mouse_EmulateTouch(EMULATE_MOVED, position, BUTTON_NONE);
    OS_InputMessage message(position, OS_InputMessage::MT_MOUSEMOVE);
    message.m_Flags = Mouse_GetButtonMask();
    return m_Queue.Viewport_QueueMessage(message, Mouse_AnyButtonHeld() ? AIO_Viewport::TARGET_CAPTURE
                                                                          : AIO_Viewport::TARGET_HOVER);
}

namespace
{
// The message types of a button's press and release; MT_NONE outside 4 to 8.
OS_InputMessage::MESSAGE_TYPE MouseButtonType(int32_t button, bool down)
{
    switch (button)
    {
    case AIO_Mouse::BUTTON_LEFT:
        return down ? OS_InputMessage::MT_MOUSELBUTTONDOWN : OS_InputMessage::MT_MOUSELBUTTONUP;
    case AIO_Mouse::BUTTON_MIDDLE:
        return down ? OS_InputMessage::MT_MOUSEMBUTTONDOWN : OS_InputMessage::MT_MOUSEMBUTTONUP;
    case AIO_Mouse::BUTTON_RIGHT:
        return down ? OS_InputMessage::MT_MOUSERBUTTONDOWN : OS_InputMessage::MT_MOUSERBUTTONUP;
    case AIO_Mouse::BUTTON_A:
        return down ? OS_InputMessage::MT_MOUSEABUTTONDOWN : OS_InputMessage::MT_MOUSEABUTTONUP;
    case AIO_Mouse::BUTTON_B:
        return down ? OS_InputMessage::MT_MOUSEBBUTTONDOWN : OS_InputMessage::MT_MOUSEBBUTTONUP;
    default:
        return OS_InputMessage::MT_NONE;
    }
}

uint32_t MouseButtonBit(int32_t button)
{
    return button >= 0 && button < 32 ? 1u << button : 0u;
}
} // namespace

int AIO_Mouse::Mouse_ButtonDown(int32_t button, const MAT_Vector2& position, int raise, int direct)
{
    // The bit is set before the emulation runs because Mouse_EmulateTouch counts the held buttons,
    // the new one included, to recognise the second finger.
    m_Buttons |= MouseButtonBit(button);
    if (Mouse_EmulationOn(direct)) return Mouse_EmulateTouch(EMULATE_PRESSED, position, button);
    const OS_InputMessage::MESSAGE_TYPE type = MouseButtonType(button, true);
    if (type == OS_InputMessage::MT_NONE) return 0;
    // The capture is set first, since the press itself is addressed to the capture target.
    m_Queue.Viewport_QueueCommandAt(AIO_Viewport::CMD_SET_CAPTURE_AT, position);
    m_Queue.Viewport_QueueMessage(OS_InputMessage(position, type), AIO_Viewport::TARGET_CAPTURE);
    if (raise) m_Queue.Viewport_QueueCommand(AIO_Viewport::CMD_RAISE_AND_FOCUS_HOVER, 0);
    return 1;
}

int AIO_Mouse::Mouse_ButtonUp(int32_t button, const MAT_Vector2& position, int leave, int direct)
{
    if (Mouse_EmulationOn(direct))
    {
        // The bit is cleared only after the emulation: with left and right held, releasing right
        // must still count two buttons to lift the second finger at its own place.
        const int result = Mouse_EmulateTouch(EMULATE_RELEASED, position, button);
        m_Buttons &= ~MouseButtonBit(button);
        return result;
    }
    m_Buttons &= ~MouseButtonBit(button);
    const OS_InputMessage::MESSAGE_TYPE type = MouseButtonType(button, false);
    if (type == OS_InputMessage::MT_NONE) return 0;
    m_Queue.Viewport_QueueMessage(OS_InputMessage(position, type), AIO_Viewport::TARGET_CAPTURE);
    if (leave)
        m_Queue.Viewport_QueueMessage(OS_InputMessage(OS_InputMessage_GetMinusOne(), OS_InputMessage::MT_MOUSELEAVE),
                                      AIO_Viewport::TARGET_CAPTURE);
    // The capture outlives a release while another button is down: with left and right held,
    // releasing right keeps it and releasing left clears it. This goes last because the release
    // and the leave message are addressed to the capture target.
    if (!Mouse_AnyButtonHeld()) m_Queue.Viewport_QueueCommand(AIO_Viewport::CMD_CLEAR_CAPTURE, 0);
    return 1;
}

int AIO_Mouse::Mouse_Wheel(const MAT_Vector2& position, int32_t delta, int raise)
{
    OS_InputMessage message(position, OS_InputMessage::MT_MOUSEWHEEL);
    // Example: a delta of 0x0001FF88 keeps 0xFF88, which as a signed 16-bit value is -120.
    message.m_WheelDelta = int32_t(int16_t(uint16_t(uint32_t(delta) & 0xFFFFu)));
    const int result = m_Queue.Viewport_QueueMessage(message, AIO_Viewport::TARGET_HOVER);
    if (raise) m_Queue.Viewport_QueueCommand(AIO_Viewport::CMD_RAISE_AND_FOCUS_HOVER, 0);
    return result;
}

void AIO_Mouse::Mouse_OnFocusGained()
{
    m_Buttons &= ~0x1F0u;
    m_Queue.Viewport_QueueCommand(AIO_Viewport::CMD_CLEAR_HOVER_AND_CAPTURE, 0);
}

void AIO_Mouse::Mouse_OnFocusLost()
{
    AIO_BroadcastMessage(OS_InputMessage(OS_InputMessage_GetMinusOne(), OS_InputMessage::MT_MOUSELEAVE));
    // Drops buttons 4 to 8. A button released while the focus is elsewhere may send no release
    // here, and a stale bit would keep sending moves to the capture target.
    m_Buttons &= ~0x1F0u;
    m_Queue.Viewport_QueueCommand(AIO_Viewport::CMD_CLEAR_HOVER_AND_CAPTURE, 0);
}

void AIO_Mouse::Mouse_Update()
{
    m_Queue.Viewport_Update(1, 0);
}

// Moves hand their kind to the touch device unchanged, so EMULATE_MOVED has to keep the value of
// AIO_TouchEvent::KIND_MOVED. Returns 0 only when there is no touch device. Without a clock the
// events carry time 0.
int AIO_Mouse::Mouse_EmulateTouch(int32_t kind, const MAT_Vector2& position, int32_t button)
{
    AIO_Touch* touch = AIO_Input::GetStatic()->Input_GetTouch();
    if (!touch) return 0;
    OS_Time* clock = OS_ApplicationTime.load();
    const float time = clock ? clock->Time_GetSecondsF() : 0.0f;
    int32_t held = 0;
    for (int32_t b = BUTTON_LEFT; b <= BUTTON_B; ++b)
        if (m_Buttons & (1u << b)) ++held;
    const MOS_StringT<24, 1>& empty = MOS_StringT_GetEmpty();
    const bool secondFinger = held == 2;

    // A move is sent once for each held button, as each is a pointer of its own. With none held
    // nothing is queued: the touch device cancels everything on a move of an id it does not know.
    if (kind == EMULATE_MOVED || button == BUTTON_NONE)
    {
        for (int32_t b = BUTTON_LEFT; b <= BUTTON_B; ++b)
            if (m_Buttons & (1u << b))
            {
                const MAT_Vector2& at = b == BUTTON_RIGHT && secondFinger ? m_SecondFinger : position;
                touch->Touch_QueuePointerEvent(kind, b, at, time, empty);
            }
        return 1;
    }
    if (kind == EMULATE_PRESSED)
    {
        if (button == BUTTON_RIGHT && secondFinger)
        {
            // The second finger is put 128 lower in y than the mouse and stays there while both
            // buttons are held: right pressed at (300, 400) with left down gives (300, 272).
            // Moving the mouse then changes the distance between the two pointers, which can begin
            // a pinch.
            m_SecondFinger = {position.x, position.y - 128.0f};
            touch->Touch_PointerPressed(button, m_SecondFinger, time, empty);
        }
        else
            touch->Touch_PointerPressed(button, position, time, empty);
        return 1;
    }
    if (kind == EMULATE_RELEASED)
    {
        const MAT_Vector2& at = button == BUTTON_RIGHT && secondFinger ? m_SecondFinger : position;
        touch->Touch_PointerReleased(button, at, time, empty);
        return 1;
    }
    return 1;
}
