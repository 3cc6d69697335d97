// The real program's drop-down list step: the shop page's category list opened with the mouse,
// an entry chosen with the mouse and one with the keys, the page showing each choice.
#pragma once

#include "real_run.h"

namespace
{
// The highlighted row of the client's own drop-down list.
inline constexpr std::array<uint8_t, 3> kRealRunListHighlight{0, 120, 215};

// The shop, opened on furniture, shows its category list with the entries "All", "Clothes" and
// "Furniture" (content/world/web/shop.html). A click on the list opens the client's own list below
// it with "Furniture" lit; a click on "All" asks the world for the shop of every category and the
// page shows the buy buttons of all items on sale. Opened again, Down lights "Clothes" and Enter
// chooses it: the page asks for the clothes and shows theirs alone. The mouse's back button steps
// the page back to all items, its forward button on to the clothes. Opened once more, Escape closes
// the list and the page stays as it is.
void RealStepChooseTheShopCategory(XScreen& screen, const RealRun& run)
{
    // The buy buttons of each category: one per price of each template on sale in the world.
    WorldDescription world;
    std::string error;
    ASSERT_TRUE(World_ReadDescription(RealRunRead(TARVO_SOURCE_DIR "/content/world/world.json"), world, error))
        << error;
    size_t clothes = 0, furniture = 0;
    for (const WorldTemplate& t : world.templates)
        if (t.shop != 0) (t.kind == "wear" ? clothes : furniture) += size_t(t.priceQX > 0) + size_t(t.priceQZ > 0);
    ASSERT_GT(clothes, 0u);
    ASSERT_GT(furniture, 0u);

    // The list (the largest region of its colour) at rest (the same box in two reads), and the
    // page's buttons below it (the page's frames are JPEG: their flat colours within 8 or 10).
    std::optional<ScreenBox> list;
    const auto listAtRest = [&]
    {
        std::optional<ScreenBox> previous;
        return RealRunUntil(20,
                            [&]
                            {
                                std::optional<ScreenBox> now;
                                for (const ScreenBox& box : screen.Read().regions(kWorldChoiceColour, 8, 200))
                                    if (!now || box.width * box.height > now->width * now->height) now = box;
                                const bool still = now && previous && *now == *previous;
                                previous = now;
                                if (still) list = now;
                                return still;
                            });
    };
    const auto buttons = [&]
    {
        size_t count = 0;
        for (const ScreenBox& box : screen.Read().regions(kRealRunPageButton, 10, 500))
            if (box.top > list->top + list->height && box.left > list->left && box.width >= 60 && box.height >= 16 &&
                box.height <= 60)
                ++count;
        return count;
    };
    ASSERT_TRUE(listAtRest()) << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-category.ppm");
    EXPECT_TRUE(RealRunUntil(20, [&] { return buttons() == furniture; })) << buttons() << " buttons";

    // The open list's lit row: over the page's list's width, within three rows below or above it.
    const auto litRow = [&]() -> std::optional<ScreenBox>
    {
        const int top = list->top, bottom = list->top + list->height;
        for (const ScreenBox& box : screen.Read().regions(kRealRunListHighlight, 2, 100))
        {
            const int rows = 3 * box.height + 2;
            if (box.height >= 12 && box.left < list->left + list->width && box.left + box.width > list->left &&
                ((box.top >= bottom - 2 && box.top <= bottom + rows) ||
                 (box.top + box.height <= top + 2 && box.top + box.height >= top - rows)))
                return box;
        }
        return std::nullopt;
    };
    // A click on the page's list opens the client's; the row lit, once two reads agree.
    const auto open = [&](std::optional<ScreenBox>& row)
    {
        std::optional<ScreenBox> previous;
        return RealRunClickUntil(screen, list->centreX(), list->centreY(),
                                 [&]
                                 {
                                     const std::optional<ScreenBox> now = litRow();
                                     const bool still = now && previous && *now == *previous;
                                     previous = now;
                                     if (still) row = now;
                                     return still;
                                 });
    };
    const auto asked = [&](const std::string& query) { return RealRunCount(run.Log(), "GET /market/shop?" + query); };

    // By the mouse: "All", two rows above the lit "Furniture".
    std::optional<ScreenBox> row;
    ASSERT_TRUE(open(row)) << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-list.ppm");
    const size_t all = asked("lu="), cloth = asked("cat=cloth&");
    EXPECT_TRUE(RealRunClickUntil(screen, row->centreX(), row->centreY() - 2 * row->height,
                                  [&] { return asked("lu=") > all; }, true))
        << run.Log();
    EXPECT_TRUE(RealRunUntil(20, [&] { return !litRow().has_value(); }));
    ASSERT_TRUE(listAtRest());
    EXPECT_TRUE(RealRunUntil(20, [&] { return buttons() == clothes + furniture; }))
        << buttons() << " buttons; the screen is in " << RealRunShot(screen.Read(), "tarvo-real-all.ppm");

    // By the keys: Down lights "Clothes" one row lower, Enter chooses it.
    ASSERT_TRUE(open(row)) << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-list2.ppm");
    const ScreenBox first = *row;
    screen.Key("Down");
    EXPECT_TRUE(RealRunUntil(5,
                             [&]
                             {
                                 row = litRow();
                                 return row && row->top == first.top + first.height;
                             }))
        << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-down.ppm");
    screen.Key("Return");
    EXPECT_TRUE(RealRunUntil(20, [&] { return asked("cat=cloth&") > cloth; })) << run.Log();
    EXPECT_TRUE(RealRunUntil(20, [&] { return !litRow().has_value(); }));
    ASSERT_TRUE(listAtRest());
    EXPECT_TRUE(RealRunUntil(20, [&] { return buttons() == clothes; }))
        << buttons() << " buttons; the screen is in " << RealRunShot(screen.Read(), "tarvo-real-clothes.ppm");

    // The mouse's back button over the page steps back to every category, its forward button on to
    // the clothes again (X's buttons 8 and 9).
    const int pageX = list->centreX(), pageY = list->top + 200;
    screen.Move(pageX, pageY);
    screen.Click(pageX, pageY, 8);
    EXPECT_TRUE(RealRunUntil(20, [&] { return buttons() == clothes + furniture; }))
        << buttons() << " buttons; the screen is in " << RealRunShot(screen.Read(), "tarvo-real-back.ppm");
    screen.Click(pageX, pageY, 9);
    EXPECT_TRUE(RealRunUntil(20, [&] { return buttons() == clothes; }))
        << buttons() << " buttons; the screen is in " << RealRunShot(screen.Read(), "tarvo-real-forward.ppm");
    ASSERT_TRUE(listAtRest());

    // Escape closes the list without a choice.
    ASSERT_TRUE(open(row)) << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-list3.ppm");
    const std::string log = run.Log();
    screen.Key("Escape");
    EXPECT_TRUE(RealRunUntil(5, [&] { return !litRow().has_value(); }))
        << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-escape.ppm");
    EXPECT_EQ(RealRunCount(run.Log(), "GET /market/shop?"), RealRunCount(log, "GET /market/shop?"));
    EXPECT_EQ(buttons(), clothes);
}
} // namespace
