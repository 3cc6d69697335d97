/*
 * Turns one browser input event, given as JSON text, into a call on the mouse or touch device of
 * the static input object. The event's type name picks the device and the call, and page
 * coordinates are scaled to screen size before they are passed on. An event that lacks a needed
 * member is logged and answered with 0; otherwise the device's own result comes back. The one
 * state kept between events is the time base, which the first touch event with a usable time sets
 * and later ones are measured against.
 */
#include "window/aio_browser.h"

#include "base/mos_static.h"
#include "data/jsn_json.h"
#include "data/jsn_writer.h"
#include "platform/os_time.h"
#include "render/material/dob_screen.h"
#include "window/aio_touch.h"

RTTI_DEFINE_CLASS(AIO_Browser, "AIO_Browser", AIO_Device)

namespace
{
// The method name in the log is fixed text, so a call from anywhere but Browser_HandleEvent would
// be logged under the wrong method.
void BrowserRefuse(const char16_t* why)
{
    AIO_Browser::GetStaticClass()->Class_LogIfEnabled(3, "AIO_Browser::Browser_HandleEvent",
                                                      MOS_StringTemp(why));
}

// Null stands both for a missing member and for a child that is no plain value, so callers need
// one test for the two.
const JSN_Value* BrowserMember(const JSN_Section& event, JSN_View name)
{
    const JSN_Section::Connector* c = event.Section_FindMember(name);
    return c ? JSN_Node::Node_AsValue(static_cast<const JSN_Node*>(c->Connector_GetChild())) : nullptr;
}

// An integer member (a boolean counts as 0 or 1).
bool BrowserGetInteger(const JSN_Section& event, JSN_View name, int64_t* out)
{
    const JSN_Value* v = BrowserMember(event, name);
    if (!v) return false;
    if (v->Value_GetKind() == JSN_Value::KIND_INTEGER)
        *out = v->Value_GetInteger();
    else if (v->Value_GetKind() == JSN_Value::KIND_BOOLEAN)
        *out = v->Value_GetFlag() ? 1 : 0;
    else
        return false;
    return true;
}

// Without an application clock the time is 0, and a time base taken at that moment starts from 0
// as well.
float BrowserApplicationSeconds()
{
    OS_Time* clock = OS_ApplicationTime.load();
    return clock ? clock->Time_GetSecondsF() : 0.0f;
}
} // namespace

AIO_Browser::AIO_Browser()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

AIO_Browser::~AIO_Browser()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// The numbers must match the BROWSER_EVENT values, because the looked-up number is compared with
// the BE_ constants directly.
CON_EnumByString<AIO_Browser::BROWSER_EVENT, 8>* AIO_Browser::GetStaticEvents()
{
    static MOS_Static::Node<CON_EnumByString<BROWSER_EVENT, 8>, 1> node;
    return CON_EnumByString_GetStatic(node, "AIO_Browser::BROWSER_EVENT",
                                      {{0, "mousemove"},
                                       {1, "mousedown"},
                                       {2, "mouseup"},
                                       {3, "mousewheel"},
                                       {4, "touchstart"},
                                       {5, "touchmove"},
                                       {6, "touchend"},
                                       {7, "touchcancel"}});
}

bool AIO_Browser::Browser_GetScale(const JSN_Section& event, float* scaleX, float* scaleY)
{
    int64_t maxX = 0;
    int64_t maxY = 0;
    if (!BrowserGetInteger(event, u"maxX", &maxX) || !BrowserGetInteger(event, u"maxY", &maxY)) return false;
    // A page without extent would map every point to infinity.
    if (maxX <= 0 || maxY <= 0) return false;
    // Page and screen extents are paired by length, not by axis. A 360 x 640 page on a 1920 x 1080
    // screen gives scaleX = 1920 / 640 = 3 and scaleY = 1080 / 360 = 3, the same factors as on a
    // 1080 x 1920 screen.
    const float longExtent = float(maxX > maxY ? maxX : maxY);
    const float shortExtent = float(maxX > maxY ? maxY : maxX);
    const PIG_Point& size = DOB_Screen::Screen_GetInstance()->Screen_GetSize();
    const float w = float(size.x);
    const float h = float(size.y);
    if (size.x < size.y)
    {
        *scaleX = w / shortExtent;
        *scaleY = h / longExtent;
    }
    else
    {
        *scaleX = w / longExtent;
        *scaleY = h / shortExtent;
    }
    return true;
}

// Reads the first run of digits as a signed number and ignores what follows: "touch-7" gives -7
// and "12ab" gives 12. Text without digits gives 0, the same id as "0".
int64_t AIO_Browser::Browser_ParseIdentifier(MOS_StringTemp text)
{
    bool negative = false;
    int32_t i = 0;
    for (; i < text.m_Length; ++i)
    {
        const char16_t c = text.m_Text[i];
        if (c >= u'0' && c <= u'9') break;
        // A minus counts only if nothing but spaces or further minuses stand between it and the
        // digits: "- 5" is -5, "-a5" is 5 and "--5" is 5.
        if (c == u'-')
            negative = !negative;
        else if (c != u' ')
            negative = false;
    }
    if (i == text.m_Length) return 0;
    uint64_t value = 0;
    for (; i < text.m_Length && text.m_Text[i] >= u'0' && text.m_Text[i] <= u'9'; ++i)
        value = value * 10u + uint64_t(text.m_Text[i] - u'0');
    // Unsigned arithmetic keeps a long run of digits and the negation well defined; a value too
    // large wraps modulo 2^64.
    if (negative) value = 0u - value;
    return static_cast<int64_t>(value);
}

float AIO_Browser::Browser_ConvertEventTime(int64_t timeMS)
{
    // The first event ties its page time to the application clock, and later ones add their
    // distance. With a base of 5000 ms at 12.0 s, 5250 ms becomes 12.25 s; an earlier page time
    // gives a smaller result.
    if (!m_HasTimeBase)
    {
        m_HasTimeBase = true;
        m_TimeBaseMS = timeMS;
        m_TimeBaseSeconds = BrowserApplicationSeconds();
    }
    int64_t difference = 0;
    // A distance that doesn't fit 64 bits falls back to the current clock and leaves the base as
    // it is.
    if (__builtin_sub_overflow(timeMS, m_TimeBaseMS, &difference)) return BrowserApplicationSeconds();
    return static_cast<float>(m_TimeBaseSeconds + double(difference) / 1000.0);
}

int AIO_Browser::Browser_HandleEvent(MOS_StringTemp jsonText)
{
    JSN_Json document;
    if (!document.Json_ReadFromString(jsonText, 0))
    {
        BrowserRefuse(u"input event is not JSON text");
        return 0;
    }
    const JSN_Section& event = document;
    const JSN_Value* typeValue = BrowserMember(event, u"type");
    const JSN_String* typeText = typeValue ? typeValue->Value_GetStringPointer() : nullptr;
    // A type that is missing, no string or not in the table ends up as -1 and is refused below.
    const int32_t type =
        typeText ? GetStaticEvents()->EnumByString_GetEnumByString(JSN_ToView(*typeText), -1) : -1;
    if (type < 0)
    {
        BrowserRefuse(u"input event without a known \"type\"");
        return 0;
    }
    AIO_Input* input = AIO_Input::GetStatic();
    float scaleX = 1.0f;
    float scaleY = 1.0f;

    // The split needs the mouse events numbered before the touch events.
    if (type <= BE_MOUSEWHEEL)
    {
        AIO_Mouse* mouse = input->Input_GetMouse();
        if (!mouse) return 0;
        // Both coordinates are checked first, since Section_GetFloat would otherwise put its
        // default 0 in place of a missing one.
        if (!event.Section_HasNumber(u"clientX") || !event.Section_HasNumber(u"clientY") ||
            !Browser_GetScale(event, &scaleX, &scaleY))
        {
            BrowserRefuse(u"mouse event needs \"clientX\", \"clientY\", \"maxX\" and \"maxY\"");
            return 0;
        }
        const MAT_Vector2 point{event.Section_GetFloat(u"clientX", 0.0f, 1) * scaleX,
                                event.Section_GetFloat(u"clientY", 0.0f, 1) * scaleY};
        int64_t which = 0;
        int32_t button = AIO_Mouse::BUTTON_NONE;
        // Values 1 to 5 map to consecutive buttons from BUTTON_LEFT, so 3 gives BUTTON_LEFT + 2. A
        // missing or other value leaves BUTTON_NONE and the event still goes on.
        if (BrowserGetInteger(event, u"which", &which) && which >= 1 && which <= 5)
            button = AIO_Mouse::BUTTON_LEFT + int32_t(which - 1);
        switch (type)
        {
        case BE_MOUSEMOVE:
            return mouse->Mouse_Move(point, 0);
        case BE_MOUSEDOWN:
            return mouse->Mouse_ButtonDown(button, point, 1, 0);
        case BE_MOUSEUP:
            return mouse->Mouse_ButtonUp(button, point, 0, 0);
        default:
        {
            int64_t deltaY = 0;
            // A wheel event without an integer delta is still sent, with 0. The product is
            // unsigned so that a huge delta wraps instead of overflowing; -3 arrives as -99.
            if (!BrowserGetInteger(event, u"deltaY", &deltaY)) deltaY = 0;
            // Only the low 16 bits reach the wheel message.
            const uint32_t delta = uint32_t(uint64_t(deltaY) * 33u);
            return mouse->Mouse_Wheel(point, int32_t(delta), 0);
        }
        }
    }

    AIO_Touch* touch = input->Input_GetTouch();
    if (!touch) return 0;
    if (!event.Section_HasNumber(u"screenX") || !event.Section_HasNumber(u"screenY"))
    {
        BrowserRefuse(u"touch event needs \"screenX\" and \"screenY\"");
        return 0;
    }
    const JSN_Value* identifierValue = BrowserMember(event, u"identifier");
    const JSN_String* identifier = identifierValue ? identifierValue->Value_GetStringPointer() : nullptr;
    if (!identifier || identifier->StringMemory_GetLength() == 0)
    {
        BrowserRefuse(u"touch event needs a text \"identifier\"");
        return 0;
    }
    // The optional object is written back to text for the touch device. If it is absent, no object
    // or can't be written, the text stays empty and the event is not refused.
    MOS_StringT<24, 1> data;
    if (const JSN_Section::Connector* c = event.Section_FindMember(u"data"))
        if (const JSN_Section* object = JSN_Node::Node_AsSection(static_cast<const JSN_Node*>(c->Connector_GetChild())))
        {
            JSN_Writer writer(1);
            if (object->Section_WriteText(writer)) data = writer.Writer_GetText();
        }
    if (!Browser_GetScale(event, &scaleX, &scaleY))
    {
        BrowserRefuse(u"touch event needs \"maxX\" and \"maxY\"");
        return 0;
    }
    const MAT_Vector2 point{event.Section_GetFloat(u"screenX", 0.0f, 1) * scaleX,
                            event.Section_GetFloat(u"screenY", 0.0f, 1) * scaleY};
    int64_t timeMS = 0;
    // This comes after the refusals, so a refused event can't set the time base. Without an
    // integer time the event gets the current clock.
    const float time = BrowserGetInteger(event, u"timeMS", &timeMS) ? Browser_ConvertEventTime(timeMS)
                                                                    : BrowserApplicationSeconds();
    const int64_t id = Browser_ParseIdentifier(JSN_ToView(*identifier));
    switch (type)
    {
    case BE_TOUCHSTART:
        return touch->Touch_PointerPressed(id, point, time, data);
    case BE_TOUCHMOVE:
        return touch->Touch_PointerMoved(id, point, time, data);
    case BE_TOUCHEND:
        return touch->Touch_PointerReleased(id, point, time, data);
    // Only touchcancel is left here, as the type is known to be in the table.
    default:
        return touch->Touch_PointerCanceled(id, point, time, data);
    }
}
