// The real program's buy step: the floor item bought through its item menu.
#pragma once

#include "real_run.h"
#include "real_steps_dress.h"
#include "real_steps_floor.h"

namespace
{
// The floor item's grey where the room's light falls on it from above.
inline constexpr std::array<uint8_t, 3> kRealRunFloorItemGrey{115, 123, 145};
// The fill of a notification balloon.
inline constexpr std::array<uint8_t, 3> kRealRunNoticeFill{227, 234, 244};

// A point of the floor item that shows its grey all around (9 x 9 pixels) and lies well away from
// the avatars, the tab strip and the main menu.
std::optional<std::pair<int, int>> RealRunFreeFloorPoint(const ScreenImage& image, const ScreenBox& client)
{
    const auto grey = [&](int x, int y)
    {
        const auto& p = image.pixels[size_t(y) * size_t(image.width) + size_t(x)];
        for (int c = 0; c < 3; ++c)
            if (std::abs(p[size_t(c)] - kRealRunFloorItemGrey[size_t(c)]) > 4) return false;
        return true;
    };
    const std::vector<ScreenBox> avatars = image.figures(kWorldFigureColours);
    for (int y = client.top + 60; y < client.top + client.height - 140; y += 8)
        for (int x = client.left + 40; x < client.left + client.width - 40; x += 8)
        {
            bool all = true;
            for (int dy = -4; dy <= 4 && all; ++dy)
                for (int dx = -4; dx <= 4 && all; ++dx) all = grey(x + dx, y + dy);
            if (!all) continue;
            if (std::any_of(avatars.begin(), avatars.end(),
                            [&](const ScreenBox& a) { return RealRunDistance(a, x, y) < 16; }))
                continue;
            return std::pair{x, y};
        }
    return std::nullopt;
}

// A free point of the floor item, looked for once the view holds still (a zoom or a turn glides, and a
// point of a moving view lies elsewhere when it is clicked); where the floor is small or the avatars or
// the labels cover it, the view is zoomed in and then turned as a user does until one shows. `last` is
// the read it was found in.
std::optional<std::pair<int, int>> RealRunSeeAFreeFloorPoint(XScreen& screen, const ScreenBox& client,
                                                             ScreenImage& last)
{
    std::optional<std::pair<int, int>> point;
    for (int turn = 0; turn < 10 && !point; ++turn)
    {
        if (turn > 0) RealRunLookCloserOrTurn(screen, client, turn);
        RealStepAvatarsAtRest(screen, 10, last);
        RealRunUntil(turn == 0 ? 20 : 5,
                     [&]
                     {
                         last = screen.Read();
                         return (point = RealRunFreeFloorPoint(last, client)).has_value();
                     });
    }
    return point;
}

// The region's pixels once two reads half a second apart agree (at most 5 s).
std::vector<std::array<uint8_t, 3>> RealStepAtRest(XScreen& screen, const ScreenBox& box)
{
    std::vector<std::array<uint8_t, 3>> now = screen.Read().region(box), previous;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (now != previous && std::chrono::steady_clock::now() < end)
    {
        previous = now;
        const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        RealRunUntil(1, [&] { return std::chrono::steady_clock::now() >= next; });
        now = screen.Read().region(box);
    }
    return now;
}

// A right click on the floor item opens its item menu (its back colour, at rest); its third entry,
// "BuyQX", opens the "buyitem" box, whose first button buys the item's template once in the first
// currency at the web host. The "purchasesuccess" balloon then stands at the top of the top-right
// stack.
void RealRunBuyTheFloorItem(XScreen& screen, const RealRun& run, const ScreenBox& client)
{
    const std::string bought = "/api3/shop_buy_item id=1 curr=1 by alice";
    ASSERT_EQ(RealRunCount(run.Log(), bought), 0u);
    screen.Move(client.left + 40, client.top + 200);
    std::optional<std::pair<int, int>> point;
    ScreenImage last;
    ASSERT_TRUE((point = RealRunSeeAFreeFloorPoint(screen, client, last)).has_value())
        << "the screen is in " << RealRunShot(last, "tarvo-real-buyfloor.ppm");
    const int x = point->first, y = point->second;

    // The notification balloons of the top-right stack before the purchase (their fill, at least
    // 150 px wide).
    const auto stack = [&](const ScreenImage& image)
    {
        std::vector<ScreenBox> out;
        for (const ScreenBox& box : image.regions(kRealRunNoticeFill, 2, 2000))
            if (box.width >= 150 && box.left > client.left + client.width / 2 &&
                box.top < client.top + client.height / 2)
                out.push_back(box);
        return out;
    };
    const std::vector<ScreenBox> stackBefore = stack(screen.Read());

    // The right click is given once more when no menu shows within 20 s (a press the loaded machine
    // lost).
    std::optional<ScreenBox> menuBox, previous;
    const auto menuAtRest = [&]
    {
        last = screen.Read();
        std::optional<ScreenBox> now;
        for (const ScreenBox& box : last.regions(kRealRunMenuBack, 2, 2000))
            if (box.height > 100 && box.left <= x + 10 && box.left + box.width > x && box.top <= y + 10 &&
                box.top + box.height >= y - 10)
                now = box;
        const bool still = now && previous && *now == *previous;
        previous = now;
        if (still) menuBox = now;
        return still;
    };
    bool opened = false;
    for (int attempt = 0; attempt < 2 && !opened; ++attempt)
    {
        screen.Move(x, y);
        RealStepAtRest(screen, ScreenBox{x - 30, y - 15, 60, 30});
        screen.Click(x, y, 3);
        opened = RealRunUntil(20, menuAtRest);
    }
    ASSERT_TRUE(opened) << "no item menu at " << x << "," << y << "; the screen is in "
                        << RealRunShot(last, "tarvo-real-itemmenu.ppm") << "\n"
                        << run.Log();
    // "BuyQX": the third entry (the first stands 47 px below the menu's top, each entry 22 px high).
    const auto buttons = [&] { return RealRunBoxButtons(screen.Read()); };
    std::vector<ScreenBox> asked;
    ASSERT_TRUE(RealRunClickUntil(
        screen, menuBox->left + 70, menuBox->top + 47 + 2 * 22, [&] { return !(asked = buttons()).empty(); },
        true))
        << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-buyqx.ppm") << "\n"
        << run.Log();
    EXPECT_EQ(RealRunCount(run.Log(), bought), 0u);
    EXPECT_TRUE(RealRunClickUntil(
        screen, asked[0].centreX(), asked[0].centreY(), [&] { return RealRunCount(run.Log(), bought) > 0; },
        true))
        << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-buybox.ppm") << "\n"
        << run.Log();
    EXPECT_TRUE(RealRunUntil(20, [&] { return buttons().empty(); }))
        << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-bought.ppm");
    EXPECT_EQ(RealRunCount(run.Log(), bought), 1u) << run.Log();

    // The new balloon: the topmost of the stack, one that was not there before.
    const bool shown =
        RealRunUntil(20,
                     [&]
                     {
                         last = screen.Read();
                         const std::vector<ScreenBox> now = stack(last);
                         if (now.empty()) return false;
                         const ScreenBox top = *std::min_element(now.begin(), now.end(),
                                                                 [](const ScreenBox& a, const ScreenBox& b)
                                                                 { return a.top < b.top; });
                         return std::find(stackBefore.begin(), stackBefore.end(), top) == stackBefore.end();
                     });
    EXPECT_TRUE(shown) << "the screen is in " << RealRunShot(last, "tarvo-real-purchase-balloon.ppm") << "\n"
                       << run.Log();
}
} // namespace
