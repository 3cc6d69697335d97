#include "render/material/dob_screen.h"

#include "platform/os_screen.h"
#include "platform/os_windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Records the screen's events as text lines.
class Recorder : public RTTI_Node
{
public:
    explicit Recorder(DOB_Screen* screen)
    {
        EVS_Connect(screen->ScreenOriginChanged, screen, this, m_Origin, &Recorder::OnOrigin);
        EVS_Connect(screen->ScreenSizeChanged, screen, this, m_Size, &Recorder::OnSize);
        EVS_Connect(screen->ScreenOrientationChanged, screen, this, m_Orientation, &Recorder::OnOrientation);
        EVS_Connect(screen->MainCanvasChanged, screen, this, m_Main, &Recorder::OnMain);
    }
    static std::string Text(const PIG_Point& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
    void OnOrigin(const EVS_RecordT<PIG_Point, PIG_Point>& r)
    {
        m_Events.push_back("origin " + Text(r.Arg<0>()) + " " + Text(r.Arg<1>()));
    }
    void OnSize(const EVS_RecordT<PIG_Point, PIG_Point>& r)
    {
        m_Events.push_back("size " + Text(r.Arg<0>()) + " " + Text(r.Arg<1>()));
    }
    void OnOrientation(const EVS_RecordT<DOB_Screen::SCREEN_ORIENTATION, DOB_Screen::SCREEN_ORIENTATION>& r)
    {
        m_Events.push_back("orientation " + std::to_string(r.Arg<0>()) + " " + std::to_string(r.Arg<1>()));
    }
    void OnMain(const EVS_RecordT<const DOB_Canvas*, const DOB_Canvas*>& r)
    {
        m_Events.push_back("main " + std::to_string(r.Arg<0>() ? r.Arg<0>()->m_Key : 0) + " " +
                           std::to_string(r.Arg<1>() ? r.Arg<1>()->m_Key : 0));
    }

    std::vector<std::string> m_Events;
    EVS_HandlerTemplate<Recorder> m_Origin, m_Size, m_Orientation, m_Main;
};

OS_WIN32_Monitor Monitor(std::intptr_t handle, int l, int t, int r, int b, int primary)
{
    OS_WIN32_Monitor m;
    m.monitor = handle;
    m.bitsPerPixel = 32;
    m.primary = primary;
    const int rect[4] = {l, t, r, b};
    for (int i = 0; i < 4; ++i) m.monitorRect[i] = m.workRect[i] = rect[i];
    m.workRect[3] -= 40; // a task bar
    return m;
}

void ExpectRect(const PIG_Rectangle& r, int l, int t, int rr, int b)
{
    EXPECT_EQ(r.left, l);
    EXPECT_EQ(r.top, t);
    EXPECT_EQ(r.right, rr);
    EXPECT_EQ(r.bottom, b);
}

class ScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        screen->Screen_RemoveAllCanvases();
        DOB_Screen_InstallMonitorHook();
        OS_WIN32_UpdateMonitors({}, 0);
    }
    void TearDown() override
    {
        OS_WIN32_SetMonitorHook(nullptr);
        screen->Screen_RemoveAllCanvases();
    }
    DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
};
} // namespace

TEST_F(ScreenTest, MonitorsBecomeCanvasesAndMoveTheScreen)
{
    Recorder events(screen);
    OS_WIN32_UpdateMonitors({Monitor(1, 0, 0, 1920, 1080, 1)}, 0);
    EXPECT_EQ(events.m_Events, (std::vector<std::string>{"size 16,16 1920,1080", "main 0 1"}));
    events.m_Events.clear();

    OS_WIN32_UpdateMonitors({Monitor(1, 0, 0, 1920, 1080, 1), Monitor(2, -1024, 0, 0, 768, 0)}, 0);
    EXPECT_EQ(events.m_Events, (std::vector<std::string>{"origin 0,0 -1024,0", "size 1920,1080 2944,1080"}));
    ASSERT_EQ(screen->Screen_GetCanvases().ListDLL_GetCount(), 2);
    const DOB_Canvas* first = screen->Screen_FindCanvas(1);
    const DOB_Canvas* second = screen->Screen_FindCanvas(2);
    ExpectRect(first->m_Rect, 1024, 0, 2944, 1080);
    ExpectRect(first->m_WorkRect, 1024, 0, 2944, 1040);
    ExpectRect(second->m_Rect, 0, 0, 1024, 768);
    ExpectRect(second->m_GivenRect, -1024, 0, 0, 768);
    EXPECT_EQ(screen->Screen_GetMainCanvas(), first);
    EXPECT_EQ(screen->Screen_GetFirstCanvas(), first);
    EXPECT_EQ(first->m_Dpi, DOB_DEFAULT_DPI);
    EXPECT_EQ(first->m_Scale, 1.0f);
    events.m_Events.clear();

    // The same monitors again, and the main canvas set to itself: nothing fires, nothing moves.
    OS_WIN32_UpdateMonitors({Monitor(1, 0, 0, 1920, 1080, 1), Monitor(2, -1024, 0, 0, 768, 0)}, 0);
    EXPECT_EQ(screen->Screen_SetMainCanvas(1), 1);
    EXPECT_TRUE(events.m_Events.empty());
    EXPECT_EQ(screen->Screen_GetCanvases().ListDLL_GetCount(), 2);
    EXPECT_EQ(screen->Screen_GetFirstCanvas(), first);
    EXPECT_EQ(screen->Screen_SetMainCanvas(99), 0);

    // Portrait.
    screen->Screen_SetCanvas(2, 1, {-1024, 0, 0, 4000}, {-1024, 0, 0, 4000}, 32, 0, 1);
    EXPECT_EQ(events.m_Events, (std::vector<std::string>{"size 2944,1080 2944,4000", "orientation 1 0", "main 1 2"}));
}

TEST_F(ScreenTest, LookupsAndFits)
{
    screen->Screen_SetCanvas(7, 1, {0, 0, 100, 100}, {0, 0, 100, 90}, 32, 96, 1);
    screen->Screen_SetCanvas(8, 0, {200, 0, 300, 100}, {200, 0, 300, 100}, 32, 96, 1);
    EXPECT_EQ(screen->Screen_GetCanvasAtPoint({50, 50}, 0)->m_Key, 7u);
    EXPECT_EQ(screen->Screen_GetCanvasAtPoint({100, 50}, 0)->m_Key, 7u); // right edge: outside, distance 0
    EXPECT_EQ(screen->Screen_GetCanvasAtPoint({150, 50}, 0)->m_Key, 7u); // equal distance: the first wins
    EXPECT_EQ(screen->Screen_GetCanvasAtPoint({160, 50}, 0)->m_Key, 8u);
    EXPECT_EQ(screen->Screen_IsBoxInsideCanvas(0, {10, 10, 100, 100}), 1);
    EXPECT_EQ(screen->Screen_IsBoxInsideCanvas(1, {10, 10, 100, 100}), 0); // the work area is lower
    EXPECT_EQ(screen->Screen_IsBoxOffScreen(0, {100, 0, 200, 10}), 1);
    EXPECT_EQ(screen->Screen_IsBoxOffScreen(0, {99, 0, 200, 10}), 0);

    // A box wider than the allowed area meets its right edge.
    const PIG_Point fit = screen->Screen_GetOffsetToFitCanvas({50, 50}, 0, {-20, 10, 130, 20}, {5, 5});
    EXPECT_EQ(fit, (PIG_Point{-25, 0}));
    const PIG_Point nearest = screen->Screen_GetOffsetToNearestCanvas(0, {150, 10, 180, 20}, {0, 0});
    EXPECT_EQ(nearest, (PIG_Point{50, 0}));
    EXPECT_EQ(screen->Screen_GetOffsetToNearestCanvas(0, {110, 10, 130, 20}, {0, 0}), (PIG_Point{-30, 0}));
    EXPECT_EQ(screen->Screen_GetOffsetToNearestCanvas(0, {10, 10, 30, 20}, {0, 0}), (PIG_Point{0, 0}));

    const MAT_Vector2 r = screen->Screen_FindCanvas(8)->Canvas_PixelToRelative({225, 50});
    EXPECT_FLOAT_EQ(r.x, 0.25f);
    EXPECT_FLOAT_EQ(r.y, 0.5f);
    const MAT_Vector2 s = screen->Screen_PixelPointToRelative({150, 25});
    EXPECT_FLOAT_EQ(s.x, 0.5f);
    EXPECT_FLOAT_EQ(s.y, 0.25f);
}

TEST(Canvas, ResolutionAndCommandLine)
{
    DOB_Canvas canvas(1, nullptr);
    EXPECT_EQ(canvas.m_Scale, 1.0f);
    EXPECT_EQ(canvas.m_Dpi, 0.0f);
    // No resolution given: the default, and dots per millimetre from the same default.
    canvas.Canvas_SetGeometry({0, 0, 10, 10}, {0, 0, 10, 10}, 24, 0.0f, 1.5f);
    EXPECT_EQ(canvas.m_Dpi, 94.34f);
    EXPECT_NEAR(canvas.m_DotsPerMillimetre, 94.34f / 25.4f, 1e-5f);
    canvas.Canvas_SetGeometry({0, 0, 10, 10}, {0, 0, 10, 10}, 24, 254.0f, 1.5f);
    EXPECT_NEAR(canvas.m_DotsPerMillimetre, 10.0f, 1e-5f);

    EXPECT_EQ(canvas.Canvas_SetFromCommandLine(), 0); // no platform object
    auto* os = new OS_Windows();
    os->OS_GetCommandLine().CommandLine_AddParameter(u"-dresx", u"1280");
    os->OS_GetCommandLine().CommandLine_AddParameter(u"-dresy", u"720");
    EXPECT_EQ(canvas.Canvas_SetFromCommandLine(), 0);
    ExpectRect(canvas.m_Rect, 0, 0, 10, 10);
    EXPECT_EQ(canvas.m_BitsPerPixel, 24);
    os->OS_GetCommandLine().CommandLine_AddParameter(u"-dppi", u"120.5");
    EXPECT_EQ(canvas.Canvas_SetFromCommandLine(), 1);
    ExpectRect(canvas.m_Rect, 0, 0, 1280, 720);
    ExpectRect(canvas.m_WorkRect, 0, 0, 1280, 720);
    EXPECT_EQ(canvas.m_BitsPerPixel, 32);
    EXPECT_EQ(canvas.m_Dpi, 120.5f);
    EXPECT_EQ(canvas.m_Scale, 1.0f);
    delete os;
}
