// The browser input device: pointer events that the web application forwards as JSON drive the
// mouse or the touch device, with the page's coordinates scaled to the screen. Main thread only.
#pragma once

#include "base/mos_string.h"
#include "runtime/con_enum_by_string.h"
#include "window/aio_input.h"

#include <cstdint>

class JSN_Section;

class AIO_Browser : public AIO_Device
{
    RTTI_DECLARE_CLASS(AIO_Browser)

public:
    enum BROWSER_EVENT : int32_t
    {
        BE_MOUSEMOVE = 0,
        BE_MOUSEDOWN = 1,
        BE_MOUSEUP = 2,
        BE_MOUSEWHEEL = 3,
        BE_TOUCHSTART = 4,
        BE_TOUCHMOVE = 5,
        BE_TOUCHEND = 6,
        BE_TOUCHCANCEL = 7,
    };

    AIO_Browser();
    ~AIO_Browser() override;

    static CON_EnumByString<BROWSER_EVENT, 8>* GetStaticEvents();

    // One event object as JSON text; 1 when a device operation was called and succeeded, else 0.
    int Browser_HandleEvent(MOS_StringTemp jsonText);
    // The scale from the page's extents "maxX" and "maxY" to the screen; false when they are not
    // positive integers.
    static bool Browser_GetScale(const JSN_Section& event, float* scaleX, float* scaleY);
    // The pointer id of an "identifier" text: a signed decimal number after any leading characters.
    static int64_t Browser_ParseIdentifier(MOS_StringTemp text);
    // Seconds on the application clock for an event time in milliseconds since 1970: the first
    // stamped event is taken as now, later ones keep their distance from it.
    float Browser_ConvertEventTime(int64_t timeMS);

private:
    bool m_HasTimeBase = false;
    int64_t m_TimeBaseMS = 0;
    double m_TimeBaseSeconds = 0.0;
};
