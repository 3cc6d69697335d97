/*
 * Checks the search for the smallest rectangle enclosing the pixels that exceed a threshold. Each
 * table row marks a few pixels in a new 7x5 bitmap and compares the result and both inclusive
 * corners; an empty bitmap must give 0.
 */
#include "picture/pig_bitmap.h"

#include <gtest/gtest.h>

namespace
{

TEST(PictureBitmap, FindContentBounds)
{
    struct Mark
    {
        int32_t x, y;
        PIG_Color::BGRA_U8 pixel;
    };
    struct Case
    {
        const char* what;
        std::vector<Mark> marks;
        int32_t found;
        PIG_Point first, last;
    };
    // A channel has to be strictly greater to count: alpha 4 is ignored below and alpha 5 is
    // found.
    const PIG_Color::BGRA_U8 threshold{0, 0, 0, 4};
    const Case cases[] = {
        {"nothing above the threshold", {{3, 2, {0, 0, 0, 4}}}, 0, {}, {}},
        {"one pixel", {{3, 2, {1, 0, 0, 0}}}, 1, {3, 2}, {3, 2}},
        {"alpha alone counts", {{0, 0, {0, 0, 0, 5}}, {6, 4, {0, 0, 9, 0}}}, 1, {0, 0}, {6, 4}},
        {"separate columns and rows", {{1, 3, {0, 7, 0, 0}}, {5, 1, {0, 0, 0, 255}}}, 1, {1, 1}, {5, 3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PIG_Bitmap32 bitmap;
        // The cases rely on unmarked pixels being at or below the threshold after this call.
        bitmap.Reconstruct(7, 5);
        for (const Mark& m : c.marks) bitmap.Bitmap_At(m.x, m.y) = m.pixel;
        // No case expects -1, so a result of 1 with the corners left unwritten fails.
        PIG_Point first{-1, -1}, last{-1, -1};
        EXPECT_EQ(bitmap.Bitmap_FindContentBounds(threshold, first, last), c.found);
        if (!c.found) continue;
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
    }
    PIG_Bitmap32 empty;
    PIG_Point first, last;
    EXPECT_EQ(empty.Bitmap_FindContentBounds(threshold, first, last), 0);
}

} // namespace
