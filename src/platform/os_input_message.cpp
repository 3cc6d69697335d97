#include "platform/os_input_message.h"

#include "base/mos_static.h"
#include "base/os_critical_section.h"

#include <deque>

namespace
{
const char16_t* const kTypeTexts[OS_InputMessage::kTypeCount] = {
    u"MT_CHARACTER",
    u"MT_MOUSEMOVE",
    u"MT_MOUSELBUTTONUP",
    u"MT_MOUSELBUTTONDOWN",
    u"MT_MOUSELBUTTONDBLCLK",
    u"MT_MOUSERBUTTONUP",
    u"MT_MOUSERBUTTONDOWN",
    u"MT_MOUSERBUTTONDBLCLK",
    u"MT_MOUSEMBUTTONUP",
    u"MT_MOUSEMBUTTONDOWN",
    u"MT_MOUSEMBUTTONDBLCLK",
    u"MT_MOUSEABUTTONUP",
    u"MT_MOUSEABUTTONDOWN",
    u"MT_MOUSEABUTTONDBLCLK",
    u"MT_MOUSEBBUTTONUP",
    u"MT_MOUSEBBUTTONDOWN",
    u"MT_MOUSEBBUTTONDBLCLK",
    u"MT_MOUSEWHEEL",
    u"MT_MOUSEENTER",
    u"MT_MOUSELEAVE",
    u"MT_SELECTALL",
    u"MT_CUT",
    u"MT_COPY",
    u"MT_PASTE",
    u"MT_UNDO",
    u"MT_REDO",
    u"MT_COMMAND",
    u"MT_NOTIFICATION",
    u"MT_KEYDOWN",
    u"MT_KEYUP",
    u"MT_KEYPRESSED",
    u"MT_KEYRAW",
    nullptr,
    nullptr,
    u"MT_TOUCH_POINTER_PRESSED",
    u"MT_TOUCH_POINTER_MOVED",
    u"MT_TOUCH_POINTER_RELEASED",
    u"MT_TOUCH_POINTER_CANCELED",
    u"MT_GESTURE_TAP_WAIT_FOR_POINTERS",
    u"MT_GESTURE_TAP_WAIT_FOR_BEGIN",
    u"MT_GESTURE_TAP_BEGIN",
    u"MT_GESTURE_TAP_HANDLE",
    u"MT_GESTURE_TAP_END",
    u"MT_GESTURE_PINCH_WAIT_FOR_POINTERS",
    u"MT_GESTURE_PINCH_WAIT_FOR_BEGIN",
    u"MT_GESTURE_PINCH_BEGIN",
    u"MT_GESTURE_PINCH_HANDLE",
    u"MT_GESTURE_PINCH_END",
    u"MT_GESTURE_PAN_WAIT_FOR_POINTERS",
    u"MT_GESTURE_PAN_WAIT_FOR_BEGIN",
    u"MT_GESTURE_PAN_BEGIN",
    u"MT_GESTURE_PAN_HANDLE",
    u"MT_GESTURE_PAN_END",
    u"MT_DROP_FILE",
    u"MT_DROP_URL",
    u"MT_DROP_TEXT",
};

bool In(int32_t t, int32_t a, int32_t b)
{
    return t >= a && t <= b;
}
} // namespace

const MAT_Vector2& OS_InputMessage_GetMinusOne()
{
    static const MAT_Vector2 minusOne{-1.0f, -1.0f};
    return minusOne;
}

OS_InputMessage::OS_InputMessage(const MAT_Vector2& point, MESSAGE_TYPE type)
    : m_Type(type), m_Position(point)
{
    for (auto& p : m_PointerPoints) p = point;
    for (auto& p : m_PanPoints) p = point;
    for (auto& p : m_PinchPoints) p = point;
}

OS_InputMessage::OS_InputMessage(const OS_InputMessage& other) : m_Type(MT_NONE)
{
    *this = other;
}

OS_InputMessage& OS_InputMessage::operator=(const OS_InputMessage& other)
{
    if (this == &other) return *this;
    m_Type = other.m_Type;
    m_Flags = other.m_Flags;
    m_Character = other.m_Character;
    m_Code = other.m_Code;
    m_KeyFlag = other.m_KeyFlag;
    for (int i = 0; i < 3; ++i) m_KeyData[i] = other.m_KeyData[i];
    m_Position = other.m_Position;
    m_WheelDelta = other.m_WheelDelta;
    m_Value64 = other.m_Value64;
    m_Text = other.m_Text;
    for (int i = 0; i < 2; ++i) m_Values[i] = other.m_Values[i];
    for (int i = 0; i < 6; ++i) m_PointerPoints[i] = other.m_PointerPoints[i];
    m_TapValue = other.m_TapValue;
    for (int i = 0; i < 3; ++i) m_PanPoints[i] = other.m_PanPoints[i];
    for (int i = 0; i < 6; ++i) m_PinchValues[i] = other.m_PinchValues[i];
    for (int i = 0; i < 3; ++i) m_PinchPoints[i] = other.m_PinchPoints[i];
    m_Strings.Resize(0, 0);
    for (const auto& s : other.m_Strings) m_Strings.Array_Append(s);
    return *this;
}

CON_EnumByString<OS_InputMessage::MESSAGE_TYPE, OS_InputMessage::kTypeCount>*
OS_InputMessage::GetStaticMessageTypes()
{
    static MOS_Static::Node<CON_EnumByString<MESSAGE_TYPE, kTypeCount>, 1> node;
    return CON_EnumByString_GetStatic(node, "OS_InputMessage::MESSAGE_TYPE", {});
}

void OS_InputMessage::InputMessage_RegisterTypes()
{
    auto* table = GetStaticMessageTypes();
    for (int32_t i = 0; i < kTypeCount; ++i)
        if (kTypeTexts[i]) table->EnumByString_SetString(uint32_t(i), kTypeTexts[i]);
}

const MOS_StringT<24, 1>& OS_InputMessage::InputMessage_GetTypeText(int32_t type)
{
    return GetStaticMessageTypes()->EnumByString_GetString(uint32_t(type));
}

int32_t OS_InputMessage::InputMessage_GetTypeByText(MOS_StringTemp text, int32_t defaultValue)
{
    return GetStaticMessageTypes()->EnumByString_GetEnumByString(text, defaultValue);
}

int OS_InputMessage::InputMessage_IsKeyboard(int32_t t)
{
    return (t == 0 || In(t, 20, 25) || In(t, 28, 31)) ? 1 : 0;
}

int OS_InputMessage::InputMessage_IsMouse(int32_t t)
{
    return In(t, 1, 19) ? 1 : 0;
}

int OS_InputMessage::InputMessage_IsPress(int32_t t)
{
    return (t == 3 || t == 6 || t == 9 || t == 17) ? 1 : 0;
}

int OS_InputMessage::InputMessage_IsRelease(int32_t t)
{
    switch (t)
    {
    case 2:
    case 5:
    case 8:
    case 11:
    case 14:
    case 19:
    case 29:
    case 42:
    case 47:
        return 1;
    default:
        return In(t, 52, 55) ? 1 : 0;
    }
}

int OS_InputMessage::InputMessage_IsTouch(int32_t t)
{
    return In(t, 34, 52) ? 1 : 0;
}

int OS_InputMessage::InputMessage_GetPosition(MAT_Vector2* out) const
{
    const int32_t t = m_Type;
    const MAT_Vector2* p = nullptr;
    switch (t)
    {
    case 1:
    case 2:
    case 3:
    case 5:
    case 6:
    case 8:
    case 9:
    case 17:
    case 53:
    case 54:
    case 55:
        p = &m_Position;
        break;
    case 19:
        p = &OS_InputMessage_GetMinusOne();
        break;
    default:
        if (In(t, 34, 37))
            p = &m_PointerPoints[2];
        else if (In(t, 39, 42))
            p = &m_PointerPoints[5];
        else if (In(t, 44, 47))
            p = &m_PinchPoints[2];
        else if (In(t, 49, 52))
            p = &m_PanPoints[2];
    }
    if (!p) return 0;
    if (out) *out = *p;
    return 1;
}

namespace
{
constexpr std::size_t kInputRingSize = 128;

struct InputMessageRing
{
    OS_CriticalSection lock;
    std::deque<OS_InputMessage> messages;
};

InputMessageRing& InputMessageGetRing()
{
    static InputMessageRing* ring = new InputMessageRing();
    return *ring;
}
} // namespace

int OS_InputMessage_Post(const OS_InputMessage& message)
{
    InputMessageRing& ring = InputMessageGetRing();
    ring.lock.CriticalSection_Enter();
    const bool full = ring.messages.size() >= kInputRingSize;
    if (!full) ring.messages.push_back(message);
    ring.lock.CriticalSection_Leave();
    return full ? 0 : 1;
}

int OS_InputMessage_Take(OS_InputMessage& out)
{
    InputMessageRing& ring = InputMessageGetRing();
    ring.lock.CriticalSection_Enter();
    const bool any = !ring.messages.empty();
    if (any)
    {
        out = ring.messages.front();
        ring.messages.pop_front();
    }
    ring.lock.CriticalSection_Leave();
    return any ? 1 : 0;
}
