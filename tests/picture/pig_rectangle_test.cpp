/*
 * Tests overlap, intersection and movement of PIG_Rectangle, whose right and bottom edges lie
 * outside its area. A table drives the first two, and a single rectangle is then moved twice.
 */
#include "picture/pig_bitmap.h"

#include <gtest/gtest.h>

TEST(PigRectangle, OverlapIntersectAndMoves)
{
    struct Case
    {
        PIG_Rectangle a, b;
        int overlaps;
        PIG_Rectangle common;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 15, 15}, 1, {5, 5, 10, 10}},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, 0, {}}, // touching edges share no area
        {{0, 0, 10, 10}, {2, 2, 2, 8}, 0, {}},    // empty
        {{0, 0, 10, 10}, {8, -5, 9, 20}, 1, {8, 0, 9, 10}},
        {{10, 10, 0, 0}, {0, 0, 20, 20}, 0, {}}, // turned inside out counts as empty
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.b.left);
        EXPECT_EQ(PIG_Rectangle::Rectangle_Overlaps(c.a, c.b), c.overlaps);
        EXPECT_EQ(PIG_Rectangle::Rectangle_Overlaps(c.b, c.a), c.overlaps);
        // Starts non-zero so that a miss shows whether the intersection really resets the result
        // to zeros.
        PIG_Rectangle out{1, 1, 1, 1};
        EXPECT_EQ(PIG_Rectangle::Rectangle_Intersect(c.a, c.b, &out), c.overlaps);
        EXPECT_EQ(out.left, c.common.left);
        EXPECT_EQ(out.top, c.common.top);
        EXPECT_EQ(out.right, c.common.right);
        EXPECT_EQ(out.bottom, c.common.bottom);
    }
    PIG_Rectangle r{1, 2, 4, 8};
    r.Rectangle_Translate({10, -2});
    EXPECT_EQ(r.left, 11);
    EXPECT_EQ(r.bottom, 6);
    // Moving keeps the size: {11, 0, 14, 6} is 3 x 6 and becomes {0, 0, 3, 6}.
    r.Rectangle_MoveTo({0, 0});
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 3);
    EXPECT_EQ(r.bottom, 6);
}
