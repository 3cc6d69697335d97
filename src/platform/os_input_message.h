// One input message: keyboard, mouse, touch, gesture and drop input in one record.
#pragma once

#include "base/con_array.h"
#include "base/mat_vector.h"
#include "base/mos_string.h"
#include "runtime/con_enum_by_string.h"

#include <cstdint>

class OS_InputMessage
{
public:
    enum MESSAGE_TYPE : int32_t
    {
        MT_CHARACTER = 0,
        MT_MOUSEMOVE,
        MT_MOUSELBUTTONUP,
        MT_MOUSELBUTTONDOWN,
        MT_MOUSELBUTTONDBLCLK,
        MT_MOUSERBUTTONUP,
        MT_MOUSERBUTTONDOWN,
        MT_MOUSERBUTTONDBLCLK,
        MT_MOUSEMBUTTONUP,
        MT_MOUSEMBUTTONDOWN,
        MT_MOUSEMBUTTONDBLCLK,
        MT_MOUSEABUTTONUP,
        MT_MOUSEABUTTONDOWN,
        MT_MOUSEABUTTONDBLCLK,
        MT_MOUSEBBUTTONUP,
        MT_MOUSEBBUTTONDOWN,
        MT_MOUSEBBUTTONDBLCLK,
        MT_MOUSEWHEEL,
        MT_MOUSEENTER,
        MT_MOUSELEAVE,
        MT_SELECTALL,
        MT_CUT,
        MT_COPY,
        MT_PASTE,
        MT_UNDO,
        MT_REDO,
        MT_COMMAND,
        MT_NOTIFICATION,
        MT_KEYDOWN,
        MT_KEYUP,
        MT_KEYPRESSED,
        MT_KEYRAW,
        MT_UNNAMED_32, // no text
        MT_UNNAMED_33, // no text; a notification of the keyboard device
        MT_TOUCH_POINTER_PRESSED,
        MT_TOUCH_POINTER_MOVED,
        MT_TOUCH_POINTER_RELEASED,
        MT_TOUCH_POINTER_CANCELED,
        MT_GESTURE_TAP_WAIT_FOR_POINTERS,
        MT_GESTURE_TAP_WAIT_FOR_BEGIN,
        MT_GESTURE_TAP_BEGIN,
        MT_GESTURE_TAP_HANDLE,
        MT_GESTURE_TAP_END,
        MT_GESTURE_PINCH_WAIT_FOR_POINTERS,
        MT_GESTURE_PINCH_WAIT_FOR_BEGIN,
        MT_GESTURE_PINCH_BEGIN,
        MT_GESTURE_PINCH_HANDLE,
        MT_GESTURE_PINCH_END,
        MT_GESTURE_PAN_WAIT_FOR_POINTERS,
        MT_GESTURE_PAN_WAIT_FOR_BEGIN,
        MT_GESTURE_PAN_BEGIN,
        MT_GESTURE_PAN_HANDLE,
        MT_GESTURE_PAN_END,
        MT_DROP_FILE,
        MT_DROP_URL,
        MT_DROP_TEXT,
        MT_NONE = 56, // no message
    };
    static constexpr int32_t kTypeCount = 56;

    OS_InputMessage() : OS_InputMessage(MAT_Vector2{0.0f, 0.0f}, MT_NONE) {}
    explicit OS_InputMessage(const MAT_Vector2& point, MESSAGE_TYPE type = MT_NONE);
    OS_InputMessage(const OS_InputMessage& other);
    OS_InputMessage& operator=(const OS_InputMessage& other);
    ~OS_InputMessage() = default;

    // The process-wide table between the types and their texts.
    static CON_EnumByString<MESSAGE_TYPE, kTypeCount>* GetStaticMessageTypes();
    // Registers the texts of the types (all but 32 and 33) with the type table.
    static void InputMessage_RegisterTypes();
    // The text of a type; empty for 32, 33 and (with a warning) values outside 0 to 55.
    static const MOS_StringT<24, 1>& InputMessage_GetTypeText(int32_t type);
    // The type of a text; defaultValue when no registered type has it.
    static int32_t InputMessage_GetTypeByText(MOS_StringTemp text, int32_t defaultValue);

    static int InputMessage_IsKeyboard(int32_t type);
    static int InputMessage_IsMouse(int32_t type);
    static int InputMessage_IsPress(int32_t type);
    static int InputMessage_IsRelease(int32_t type);
    static int InputMessage_IsTouch(int32_t type);
    int InputMessage_IsKeyboard() const { return InputMessage_IsKeyboard(m_Type); }
    int InputMessage_IsMouse() const { return InputMessage_IsMouse(m_Type); }
    int InputMessage_IsPress() const { return InputMessage_IsPress(m_Type); }
    int InputMessage_IsRelease() const { return InputMessage_IsRelease(m_Type); }
    int InputMessage_IsTouch() const { return InputMessage_IsTouch(m_Type); }

    // 1 when the type has a screen position, stored in out when given; 0 and out untouched otherwise.
    int InputMessage_GetPosition(MAT_Vector2* out) const;

    MESSAGE_TYPE m_Type;
    uint32_t m_Flags = 0;
    uint8_t m_Character = 0;
    uint16_t m_Code = 0;
    uint8_t m_KeyFlag = 0;
    uint32_t m_KeyData[3] = {};
    MAT_Vector2 m_Position;
    int32_t m_WheelDelta = 0;
    uint64_t m_Value64 = 0;
    MOS_StringT<24, 1> m_Text;
    uint32_t m_Values[2] = {};
    MAT_Vector2 m_PointerPoints[6];
    int32_t m_TapValue = 0;
    MAT_Vector2 m_PanPoints[3];
    float m_PinchValues[6] = {};
    MAT_Vector2 m_PinchPoints[3];
    CON_Array1D<MOS_StringT<24, 1>> m_Strings;
};

// The point (-1, -1) that stands for a missing position.
const MAT_Vector2& OS_InputMessage_GetMinusOne();

// The ring of pending input messages (128 places). Post: 0 when the ring is full. Take: the
// oldest message into out, 0 when the ring is empty. Any thread.
int OS_InputMessage_Post(const OS_InputMessage& message);
int OS_InputMessage_Take(OS_InputMessage& out);
