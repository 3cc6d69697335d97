#include "platform/os_screen.h"

#include <gtest/gtest.h>

namespace
{
OS_WIN32_Monitor Monitor(int left, int top, int width, int height, int bpp, bool primary)
{
    OS_WIN32_Monitor m;
    m.monitorRect[0] = m.workRect[0] = left;
    m.monitorRect[1] = m.workRect[1] = top;
    m.monitorRect[2] = m.workRect[2] = left + width;
    m.monitorRect[3] = top + height;
    m.workRect[3] = top + height - 40; // a task bar
    m.bitsPerPixel = bpp;
    m.primary = primary;
    return m;
}
} // namespace

TEST(OS_Screen, ChangesAreFoundInOrder)
{
    // The left monitor at (-1920, 0): the desktop moves to the origin.
    std::vector<OS_WIN32_Monitor> two{Monitor(-1920, 0, 1920, 1080, 32, false),
                                      Monitor(0, 0, 2560, 1440, 32, true)};
    EXPECT_EQ(OS_WIN32_UpdateMonitors(two, 1), OS_SCREEN_MAIN_OR_COUNT); // main index 1 after 0
    const auto& kept = OS_WIN32_GetMonitors();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].monitorRect[0], 0);
    EXPECT_EQ(kept[1].monitorRect[0], 1920);
    EXPECT_EQ(kept[1].workRect[2], 1920 + 2560);

    EXPECT_EQ(OS_WIN32_UpdateMonitors(two, 1), OS_SCREEN_UNCHANGED);

    auto depth = two;
    depth[0].bitsPerPixel = 16;
    EXPECT_EQ(OS_WIN32_UpdateMonitors(depth, 1), OS_SCREEN_COLOR_DEPTH);

    auto both = two; // a rectangle and the depth: the resolution is told
    both[1].monitorRect[2] += 100;
    both[1].bitsPerPixel = 24;
    EXPECT_EQ(OS_WIN32_UpdateMonitors(both, 1), OS_SCREEN_RESOLUTION);

    std::vector<OS_WIN32_Monitor> one{Monitor(0, 0, 1920, 1080, 32, true)};
    EXPECT_EQ(OS_WIN32_UpdateMonitors(one, 1), OS_SCREEN_MAIN_OR_COUNT); // same main index, fewer
    EXPECT_EQ(OS_WIN32_UpdateMonitors(one, 0), OS_SCREEN_MAIN_OR_COUNT); // main changed
    EXPECT_EQ(OS_WIN32_UpdateMonitors({}, 0), OS_SCREEN_NONE);
}

TEST(OS_Screen, HeadlessDesktopHasOneScreen)
{
    OS_WIN32_DetermineScreenParameters();
    EXPECT_EQ(OS_WIN32_DetermineScreenParameters(), OS_SCREEN_UNCHANGED);
    ASSERT_EQ(OS_WIN32_GetMonitors().size(), 1u);
    EXPECT_EQ(OS_WIN32_GetMonitors()[0].primary, 1);
}
