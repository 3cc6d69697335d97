// The owner of the input devices and the keyboard and mouse devices. The window procedure calls the
// keyboard and mouse, the web bridge the browser device; every device hands its messages to an
// AIO_Viewport. Main thread only.
#pragma once

#include "base/mat_vector.h"
#include "platform/os_input_message.h"
#include "runtime/rtti_node.h"
#include "window/aio_viewport.h"

#include <cstdint>

class AIO_Keyboard;
class AIO_Mouse;
class AIO_Touch;
class AIO_Browser;

class AIO_Device : public RTTI_Node
{
    RTTI_DECLARE_CLASS(AIO_Device)

public:
    AIO_Device();
    ~AIO_Device() override;

    virtual void Device_OnFocusGained() {}
    virtual void Device_OnFocusLost() {}
    virtual void Device_Update() {}
};

class AIO_Input : public RTTI_Node
{
    RTTI_DECLARE_CLASS(AIO_Input)

public:
    enum : uint32_t
    {
        OPTION_TOUCH_MODE = 1,
        OPTION_EMULATE_TOUCH = 2,
    };
    enum : uint32_t
    {
        DEVICE_KEYBOARD = 1,
        DEVICE_MOUSE = 2,
        DEVICE_TOUCH = 4,
        DEVICE_BROWSER = 8,
        DEVICES_DEFAULT = 11,
    };
    enum : int32_t
    {
        SLOT_KEYBOARD = 0,
        SLOT_MOUSE = 1,
        SLOT_TOUCH = 2,
        SLOT_BROWSER = 3,
        SLOT_COUNT = 4,
    };

    AIO_Input();
    ~AIO_Input() override;

    // The process's instance, built on first use.
    static AIO_Input* GetStatic();

    // Deletes the devices, stores the flags, clears the touch-mode option, creates the devices anew.
    void Input_SetDevices(uint32_t flags);
    void Input_CreateDevices();
    void Input_OnFocusGained();
    void Input_OnFocusLost();
    void Input_Update();

    AIO_Keyboard* Input_GetKeyboard() const;
    AIO_Mouse* Input_GetMouse() const;
    AIO_Touch* Input_GetTouch() const;
    AIO_Browser* Input_GetBrowser() const;

    uint32_t Input_GetOptions() const { return m_Options; }
    void Input_SetOptions(uint32_t options) { m_Options = options; }
    uint32_t Input_GetDeviceFlags() const { return m_DeviceFlags; }

private:
    void Input_DeleteDevices();

    uint32_t m_Options = 0;
    uint32_t m_DeviceFlags = DEVICES_DEFAULT;
    int32_t m_SlotCount = SLOT_COUNT;
    RTTI_Reference<AIO_Device> m_Slots[SLOT_COUNT];
};

class AIO_Keyboard : public AIO_Device
{
    RTTI_DECLARE_CLASS(AIO_Keyboard)

public:
    AIO_Keyboard();
    ~AIO_Keyboard() override;

    // Delivers the message at once to the focused viewport; returns 1.
    virtual int Keyboard_PostMessage(const OS_InputMessage& message);
    virtual int Keyboard_Character(uint8_t character, uint16_t unit, uint8_t flag);
    virtual int Keyboard_Raw(int32_t messageId, int32_t wParam, int32_t lParam);
    virtual int Keyboard_Key(int up, uint8_t key, uint16_t code, uint8_t flag);
    virtual int Keyboard_PostType32(int32_t a, int32_t b);
    virtual int Keyboard_PostType33();
};

class AIO_Mouse : public AIO_Device
{
    RTTI_DECLARE_CLASS(AIO_Mouse)

public:
    enum : int32_t
    {
        BUTTON_LEFT = 4,
        BUTTON_MIDDLE = 5,
        BUTTON_RIGHT = 6,
        BUTTON_A = 7,
        BUTTON_B = 8,
        BUTTON_NONE = 9,
    };
    enum : int32_t
    {
        EMULATE_PRESSED = 0,
        EMULATE_MOVED = 1,
        EMULATE_RELEASED = 2,
    };

    AIO_Mouse();
    ~AIO_Mouse() override;

    void Device_OnFocusGained() override { Mouse_OnFocusGained(); }
    void Device_OnFocusLost() override { Mouse_OnFocusLost(); }
    void Device_Update() override { Mouse_Update(); }

    // Each returns 1 when it queued its message, 0 when it refused it, or the emulation's result.
    int Mouse_Move(const MAT_Vector2& position, int direct);
    int Mouse_ButtonDown(int32_t button, const MAT_Vector2& position, int raise, int direct);
    int Mouse_ButtonUp(int32_t button, const MAT_Vector2& position, int leave, int direct);
    // delta: its low 16 bits, sign-extended, are the wheel delta.
    int Mouse_Wheel(const MAT_Vector2& position, int32_t delta, int raise);
    void Mouse_OnFocusGained();
    void Mouse_OnFocusLost();
    void Mouse_Update();
    // Mouse buttons as touch pointers whose ids are the button numbers.
    int Mouse_EmulateTouch(int32_t kind, const MAT_Vector2& position, int32_t button);

    uint32_t Mouse_GetButtons() const { return m_Buttons; }
    // The mask of held buttons that MT_MOUSEMOVE carries: 1 left, 2 right, 4 middle, 8 A, 16 B.
    uint32_t Mouse_GetButtonMask() const;
    AIO_Viewport& Mouse_GetQueue() { return m_Queue; }

private:
    bool Mouse_AnyButtonHeld() const { return (m_Buttons & 0x1F0u) != 0; }
    bool Mouse_EmulationOn(int direct) const;

    uint32_t m_Buttons = 0;
    AIO_Viewport m_Queue{AIO_Viewport::MODE_QUEUED};
    MAT_Vector2 m_SecondFinger{0.0f, 0.0f};
};
