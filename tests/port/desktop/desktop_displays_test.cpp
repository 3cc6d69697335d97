#include "port/desktop/desktop_displays.h"

#include <gtest/gtest.h>

TEST(DesktopDisplays, HeadlessGivesOnePrimaryDisplay)
{
    // The test programs run with SDL's offscreen video driver.
    const auto displays = port::desktop::QueryDisplays();
    ASSERT_EQ(displays.size(), 1u);
    EXPECT_TRUE(displays[0].primary);
    EXPECT_GT(displays[0].right - displays[0].left, 0);
    EXPECT_GT(displays[0].bottom - displays[0].top, 0);
    EXPECT_GT(displays[0].bits_per_pixel, 0);
}
