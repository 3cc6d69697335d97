// The real program's decorate step: in room editing the bought item is carried from the main
// menu's items strip onto the floor. Included by real_program_test.cpp after real_steps_buy.h.
#pragma once

#include "real_run.h"
#include "real_steps_buy.h"

namespace
{
// The bought item's id, from the presence server's answer to the purchase; -1 when none.
int RealStepBoughtItem(const RealRun& run)
{
    const std::string answer = " itmb trid=0 result=ok id=";
    std::istringstream in(run.Log());
    for (std::string line; std::getline(in, line);)
        if (line.rfind("presence ", 0) == 0 && line.find(" > ") != std::string::npos)
            if (const size_t at = line.find(answer); at != std::string::npos)
                return std::atoi(line.c_str() + at + answer.size());
    return -1;
}

// The main menu's items button (75 px left of the window's centre, 100 px above its bottom) shows
// the strip on alice's room items, or hides it when it showed them; its first slot (120 px left of
// the centre, 130 px above the edge) holds a picture in the world's item colour, and the bought
// item, the newest, comes last.
// Pressed there and carried in steps onto a free point of the floor item, the item's drag label
// shows its picture under the pointer; released, the room server hears "put" with the bought item,
// and the bought floor shows around that point.
void RealStepDecorate(XScreen& screen, const RealRun& run, const ScreenBox& client)
{
    const int bought = RealStepBoughtItem(run);
    ASSERT_GT(bought, 0) << run.Log();
    const std::string putLine = " put " + std::to_string(bought) + " ";
    const auto puts = [&] { return RealRunLines(run.Log(), {"room1 ", " < ", putLine}); };
    ASSERT_EQ(puts(), 0u);
    const int bottom = client.top + client.height, centre = client.left + client.width / 2;
    const ScreenBox slot{centre - 120 - 15, bottom - 130 - 15, 30, 30};
    const auto holdsItem = [](const std::vector<std::array<uint8_t, 3>>& pixels)
    {
        return std::count_if(pixels.begin(), pixels.end(),
                             [](const std::array<uint8_t, 3>& p)
                             {
                                 return std::abs(p[0] - kWorldItemPictureColour[0]) <= 8 &&
                                        std::abs(p[1] - kWorldItemPictureColour[1]) <= 8 &&
                                        std::abs(p[2] - kWorldItemPictureColour[2]) <= 8;
                             }) >= 400;
    };
    // A free point of the floor item, which covers most of the room's floor, found before the strip
    // may cover anything; the floor's extent on the screen.
    ScreenImage last;
    std::optional<std::pair<int, int>> point;
    ASSERT_TRUE((point = RealRunSeeAFreeFloorPoint(screen, client, last)).has_value())
        << "the screen is in " << RealRunShot(last, "tarvo-real-decorate-floor.ppm");
    const auto [x1, y1] = *point;
    // The floor's extent is its own grey region, the one around the point: the same grey in a
    // balloon's or a bar's shading elsewhere on the screen is no part of it.
    const auto overlaps = [](const ScreenBox& a, const ScreenBox& b)
    {
        return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
               b.top < a.top + a.height;
    };
    std::optional<ScreenBox> floorBefore;
    for (const ScreenBox& box : last.regions(kRealRunFloorItemGrey, 4, 200))
        if (overlaps(box, ScreenBox{x1, y1, 1, 1})) floorBefore = box;
    ASSERT_TRUE(floorBefore) << "the screen is in " << RealRunShot(last, "tarvo-real-decorate-floor.ppm");

    // The strip on the items: one click, and a second when the first hid them.
    const ScreenBox pointer{centre - 75 - 40, bottom - 100 - 12, 80, 24};
    for (int click = 0; click < 2; ++click)
    {
        const auto before = screen.Read().region(slot);
        screen.Move(centre - 75, bottom - 100);
        RealStepAtRest(screen, pointer);
        screen.Click(centre - 75, bottom - 100);
        RealRunUntil(3, [&] { return screen.Read().region(slot) != before; });
        if (holdsItem(RealStepAtRest(screen, slot))) break;
    }
    ASSERT_TRUE(holdsItem(screen.Read().region(slot)))
        << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-decorate-strip.ppm");
    // The bought item, the newest, in the strip's last slot that holds a picture (slots 32 px apart).
    ScreenBox newest = slot;
    while (
        holdsItem(screen.Read().region(ScreenBox{newest.left + 32, newest.top, newest.width, newest.height})))
        newest.left += 32;
    ASSERT_GT(newest.left, slot.left) << "one item in the strip; the screen is in "
                                      << RealRunShot(screen.Read(), "tarvo-real-decorate-strip.ppm");

    // Pressed on the slot and carried out of the strip, over the main menu, onto the point.
    const int x0 = newest.centreX(), y0 = newest.centreY();
    screen.Move(x0 + 1, y0);
    screen.Move(x0, y0);
    RealStepAtRest(screen, newest);
    screen.Press(x0, y0, 1);
    constexpr int kSteps = 24;
    for (int i = 1; i <= kSteps; ++i)
    {
        const auto shown = screen.Read().pixels;
        screen.Move(x0 + (x1 - x0) * i / kSteps, y0 + (y1 - y0) * i / kSteps);
        RealRunUntil(1, [&] { return screen.Read().pixels != shown; });
    }
    // The label's picture under the pointer: a region of the item's colour within reach of it.
    const auto labelAtPointer = [&]
    {
        last = screen.Read();
        for (const ScreenBox& box : last.regions(kWorldItemPictureColour, 8, 200))
            if (RealRunDistance(box, x1, y1) <= 24 && box.width <= 64 && box.height <= 64) return true;
        return false;
    };
    const bool labelled = RealRunUntil(20, labelAtPointer);
    // Held still over the point until the room has drawn a few frames under the pointer (its pick
    // follows the pointer from frame to frame), then released.
    for (const int dx : {1, 0, 0, 0})
    {
        const auto shown = screen.Read().pixels;
        screen.Move(x1 + dx, y1);
        RealRunUntil(1, [&] { return screen.Read().pixels != shown; });
    }
    screen.Release(1);
    EXPECT_TRUE(labelled) << "the screen is in " << RealRunShot(last, "tarvo-real-decorate-label.ppm");
    const bool put = RealRunUntil(20, [&] { return puts() > 0; });
    ASSERT_TRUE(put) << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-decorate-put.ppm")
                     << "\n"
                     << run.Log();
    EXPECT_EQ(puts(), 1u) << run.Log();
    // The item stands there: its floor, as large as the first, reaches out of the first one's extent
    // towards the point's side. It shows in its own grey, or in the selection's green when the room
    // has selected the new item (on a slow machine it may have shown under the pointer before the
    // release), and the first floor may cover part of it: the two colours' regions over the first
    // floor's extent, taken together, reach wider than it.
    constexpr std::array<uint8_t, 3> kSelectedGreen{48, 118, 73};
    screen.Move(client.left + 40, client.top + 200);
    const bool placed = RealRunUntil(
        20,
        [&]
        {
            last = screen.Read();
            int left = floorBefore->left, right = left + floorBefore->width;
            for (const auto& colour : {kRealRunFloorItemGrey, kSelectedGreen})
                for (const ScreenBox& box : last.regions(colour, colour == kSelectedGreen ? 12 : 4, 200))
                    if (overlaps(box, *floorBefore))
                        left = std::min(left, box.left), right = std::max(right, box.left + box.width);
            if (right - left >= floorBefore->width + 8) return true;
            // Where the first floor's extent hides the new one's reach (the name plates under the
            // avatars' feet may cover what reaches out of it), the room's selection of the new item
            // shows it: its green around the point where it was put.
            for (const ScreenBox& box : last.regions(kSelectedGreen, 12, 400))
                if (RealRunDistance(box, x1, y1) <= 4) return true;
            return false;
        });
    EXPECT_TRUE(placed) << "the screen is in " << RealRunShot(last, "tarvo-real-decorate-placed.ppm");
}
} // namespace
