/*
 * Feeds JSON event texts to the browser handler of the shared AIO_Input and checks what arrives at
 * the other end, in a viewport's recorder or in the touch device. Handle widens and submits one
 * event and passes back the handler's 1 or 0; accepted events wait until Frame runs Input_Update.
 * Input and screen are process-wide, so the fixture resets them before and after each test. Tests
 * that need the touch device reset the input again with device flags 15.
 */
#include "window/aio_browser.h"

#include "data/jsn_json.h"
#include "platform/thread_test_util.h"
#include "window/aio_touch.h"
#include "window_test_util.h"

#include <cmath>
#include <string>

namespace
{
// Widens byte by byte, which is right only for ASCII text; the events in these tests keep to
// ASCII.
std::u16string AioWide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

class AioBrowserTest : public testing::Test
{
protected:
    void SetUp() override
    {
        WinResetInput();
        SetScreen(2000, 1000);
        // Large enough to hold the screen in both orientations that the scale test sets up.
        m_A = m_World.Add(1, 0, 0, 2000, 2000);
    }
    void TearDown() override
    {
        WinResetInput();
        DOB_Screen::Screen_GetInstance()->Screen_RemoveAllCanvases();
    }
    static void SetScreen(int32_t w, int32_t h)
    {
        // The old canvases go first, so a test that calls this again still has exactly one canvas.
        DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
        screen->Screen_RemoveAllCanvases();
        screen->Screen_SetCanvas(1, 1, {0, 0, w, h}, {0, 0, w, h}, 32, 0.0f, 1.0f);
    }
    int Handle(const std::string& json)
    {
        // A named local keeps the characters alive for the whole call.
        const std::u16string text = AioWide(json);
        return AIO_Input::GetStatic()->Input_GetBrowser()->Browser_HandleEvent(
            MOS_StringTemp(text.data(), int32_t(text.size())));
    }
    void Frame() { AIO_Input::GetStatic()->Input_Update(); }

    WinWorld m_World;
    VIS_Viewport* m_A = nullptr;
};
} // namespace

TEST_F(AioBrowserTest, ScaleMapsTheLongExtentOntoTheLongSide)
{
    struct Case
    {
        int32_t w, h;
        int maxX, maxY;
    };
    // The larger of maxX and maxY is matched with the longer screen side, so each row scales by
    // 2000 / 1000 = 2 and (100, 50) lands on (200, 100). The second row tells this apart from
    // scaling by axis, which would give 100 * 2000 / 500 = 400 for x.
    const Case cases[] = {{2000, 1000, 1000, 500}, {2000, 1000, 500, 1000}, {1000, 2000, 1000, 500}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << c.maxX << "/" << c.maxY);
        SetScreen(c.w, c.h);
        // SetUp runs once for the whole table. Without these resets a later row would find the
        // messages of earlier rows and the left button still held.
        m_World.Recorder(0).m_Messages.clear();
        WinResetInput();
        EXPECT_EQ(1, Handle("{\"type\": \"mousedown\", \"clientX\": 100, \"clientY\": 50, \"which\": 1, \"maxX\": " +
                            std::to_string(c.maxX) + ", \"maxY\": " + std::to_string(c.maxY) + "}"));
        Frame();
        ASSERT_EQ(1u, m_World.Recorder(0).m_Messages.size());
        const OS_InputMessage& m = m_World.Recorder(0).m_Messages[0];
        EXPECT_EQ(OS_InputMessage::MT_MOUSELBUTTONDOWN, m.m_Type);
        EXPECT_FLOAT_EQ(200.0f, m.m_Position.x);
        EXPECT_FLOAT_EQ(100.0f, m.m_Position.y);
    }
}

TEST_F(AioBrowserTest, WheelStepsBecomeWheelUnits)
{
    // Each whole step is worth 33 units with the sign kept, so -3 becomes -99. The real number 1.5
    // is not an error: the event is accepted and delivered with a delta of 0.
    EXPECT_EQ(1, Handle(R"({"type": "mousewheel", "clientX": 10, "clientY": 10, "deltaY": -3, "maxX": 2000, "maxY": 1000})"));
    EXPECT_EQ(1, Handle(R"({"type": "mousewheel", "clientX": 10, "clientY": 10, "deltaY": 1.5, "maxX": 2000, "maxY": 1000})"));
    Frame();
    ASSERT_EQ(2u, m_World.Recorder(0).m_Messages.size());
    EXPECT_EQ(-99, m_World.Recorder(0).m_Messages[0].m_WheelDelta);
    EXPECT_EQ(0, m_World.Recorder(0).m_Messages[1].m_WheelDelta);
}

TEST_F(AioBrowserTest, IdentifierParse)
{
    struct Case
    {
        const char16_t* text;
        int64_t id;
    };
    // Text before the first number is skipped and parsing stops at the next non-digit, so "7a9"
    // gives 7. A minus counts right before the digits or with a space between, but a letter or a
    // second minus in between cancels it. No digits give 0. The last row is 2^64 + 1, which wraps
    // to 1 instead of being refused.
    const Case cases[] = {{u"x-12", -12}, {u"-x12", 12}, {u"--12", 12},  {u"- 12", -12},
                          {u"abc", 0},    {u"7a9", 7},   {u"", 0},       {u"18446744073709551617", 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        EXPECT_EQ(c.id, AIO_Browser::Browser_ParseIdentifier(c.text));
    }
}

TEST_F(AioBrowserTest, RefusedEvents)
{
    // Each row fails for one reason: maxY missing, real or zero, an unknown button, a real
    // "which", a text coordinate, an unknown, non-text or missing type, and broken JSON. The last
    // row is well formed but finds no touch device, since the default set has none.
    const char* const events[] = {
        R"({"type": "mousedown", "clientX": 1, "clientY": 1, "which": 1, "maxX": 1000})",
        R"({"type": "mousedown", "clientX": 1, "clientY": 1, "which": 1, "maxX": 1000, "maxY": 500.0})",
        R"({"type": "mousedown", "clientX": 1, "clientY": 1, "which": 1, "maxX": 1000, "maxY": 0})",
        R"({"type": "mousedown", "clientX": 1, "clientY": 1, "which": 7, "maxX": 1000, "maxY": 500})",
        R"({"type": "mousedown", "clientX": 1, "clientY": 1, "which": 1.0, "maxX": 1000, "maxY": 500})",
        R"({"type": "mousedown", "clientX": "1", "clientY": 1, "which": 1, "maxX": 1000, "maxY": 500})",
        R"({"type": "mouseclick", "clientX": 1, "clientY": 1, "which": 1, "maxX": 1000, "maxY": 500})",
        R"({"type": 1})",
        R"({"clientX": 1})",
        R"({"type": "mousedown", )",
        R"({"type": "touchstart", "screenX": 1, "screenY": 1, "identifier": "1", "maxX": 1000, "maxY": 500})",
    };
    for (const char* e : events)
    {
        SCOPED_TRACE(e);
        EXPECT_EQ(0, Handle(e));
    }
    // The frame is needed for the check below to mean anything: a wrongly queued event would reach
    // the recorder only now.
    Frame();
    EXPECT_TRUE(m_World.Recorder(0).m_Messages.empty());
}

TEST_F(AioBrowserTest, TouchEventsReachTheTouchDevice)
{
    WinResetInput(15);
    AIO_Touch* touch = AIO_Input::GetStatic()->Input_GetTouch();
    // The identifier must be text and not empty, although the parser itself would turn an empty
    // one into 0. Both coordinates and both extents are required.
    const char* const refused[] = {
        R"({"type": "touchstart", "screenX": 1, "screenY": 1, "identifier": 5, "maxX": 2000, "maxY": 1000})",
        R"({"type": "touchstart", "screenX": 1, "screenY": 1, "identifier": "", "maxX": 2000, "maxY": 1000})",
        R"({"type": "touchstart", "screenX": 1, "identifier": "1", "maxX": 2000, "maxY": 1000})",
        R"({"type": "touchstart", "screenX": 1, "screenY": 1, "identifier": "1", "maxX": 2000})",
    };
    for (const char* e : refused)
    {
        SCOPED_TRACE(e);
        EXPECT_EQ(0, Handle(e));
    }
    EXPECT_EQ(0, touch->Touch_GetPendingCount());

    // Eleven fingers: the eleventh press is dropped, never written past the tenth slot.
    for (int id = 0; id < 11; ++id)
        EXPECT_EQ(1, Handle(R"({"type": "touchstart", "screenX": 10, "screenY": 20, "identifier": "p)" +
                            std::to_string(id) + R"(", "maxX": 2000, "maxY": 1000, "data": {"k": [1, "x"]}})"));
    // The handler answered 1 for the eleventh finger too, so its result does not tell whether a
    // press will be tracked.
    Frame();
    ASSERT_EQ(10, touch->Touch_GetPointerCount());
    EXPECT_FLOAT_EQ(10.0f, touch->Touch_GetPointer(0)->m_Samples[0].m_Point.x);
    // The "data" object is passed on as compact JSON text, without the spaces it came with.
    EXPECT_EQ(u"{\"k\":[1,\"x\"]}", std::u16string(touch->Touch_GetPointer(0)->m_Text.StringMemory_GetText()));
    EXPECT_EQ(1, Handle(R"({"type": "touchcancel", "screenX": 10, "screenY": 20, "identifier": "p3", "maxX": 2000, "maxY": 1000})"));
    Frame();
    EXPECT_EQ(9, touch->Touch_GetPointerCount());
}

TEST_F(AioBrowserTest, EventTimesKeepTheirDistance)
{
    ManualClock clock;
    clock.SetSeconds(5.0);
    WinResetInput(15);
    AIO_Touch* touch = AIO_Input::GetStatic()->Input_GetTouch();
    // A float near this value has steps of 131072 ms, so the 250 ms between the two moves would be
    // lost unless the times are subtracted before they are narrowed.
    const int64_t now = 1765700000000; // December 2025, in milliseconds
    const std::string common = R"(, "screenX": 1, "screenY": 1, "identifier": "1", "maxX": 2000, "maxY": 1000, "timeMS": )";
    EXPECT_EQ(1, Handle(R"({"type": "touchstart")" + common + std::to_string(now) + "}"));
    EXPECT_EQ(1, Handle(R"({"type": "touchmove")" + common + std::to_string(now + 10000) + "}"));
    EXPECT_EQ(1, Handle(R"({"type": "touchmove")" + common + std::to_string(now + 10250) + "}"));
    Frame();
    ASSERT_EQ(1, touch->Touch_GetPointerCount());
    const AIO_TouchPointer& p = *touch->Touch_GetPointer(0);
    // The first event is pinned to the application clock at 5.0 and later ones keep their distance
    // from it: 10000 ms later is 15.0, and 10250 ms later is 15.25.
    EXPECT_FLOAT_EQ(5.0f, p.m_Samples[0].m_Time);
    EXPECT_FLOAT_EQ(15.0f, p.m_Samples[1].m_Time);
    EXPECT_FLOAT_EQ(15.25f, p.m_Samples[2].m_Time);

    // A real "timeMS" takes the application clock.
    clock.SetSeconds(7.0);
    EXPECT_EQ(1, Handle(R"({"type": "touchmove")" + common + "1.5}"));
    Frame();
    EXPECT_FLOAT_EQ(7.0f, touch->Touch_GetPointer(0)->m_Samples[2].m_Time);
}
