// The real program's web page steps: the shop page opened from the main menu's bar buys an item
// through the client's bridge, and the friends page's chat link opens a private chat that the
// resident answers. Included by real_program_test.cpp after real_steps_decorate.h.
#pragma once

#include "real_layout.h"
#include "real_run.h"
#include "real_steps_buy.h"
#include "real_steps_decorate.h"

#include <optional>

namespace
{
// The page's buttons on the screen, top first, once two reads in a row agree; with `noneCounts`, two
// reads that agree on no buttons end the wait too (the page has closed).
std::vector<ScreenBox> RealStepPageButtons(XScreen& screen, const ScreenBox& client, bool noneCounts = false)
{
    std::vector<ScreenBox> now, previous;
    RealRunUntil(20,
                 [&]
                 {
                     now.clear();
                     for (const ScreenBox& box : screen.Read().regions(kRealRunPageButton, 12, 200))
                         if (box.width >= 40 && box.height >= 20 && box.height <= 44 && box.top > client.top + 60)
                             now.push_back(box);
                     std::sort(now.begin(), now.end(),
                               [](const ScreenBox& a, const ScreenBox& b) { return a.top < b.top; });
                     const bool still = (noneCounts || !now.empty()) && now == previous;
                     previous = now;
                     return still;
                 });
    return now;
}

// A menu of the bar: its button (offset from the bar's centre, 16 px above the window's bottom
// edge) opens it above the button; its entries stand 24 px apart, the first 47 px below its top.
// A click on the entry (0 the first).
void RealStepBarMenuEntry(XScreen& screen, const ScreenBox& client, int fromCentre, int entry)
{
    const int buttonX = client.left + client.width / 2 + fromCentre, buttonY = client.top + client.height - 16;
    std::optional<ScreenBox> menu, previous;
    const auto opened = [&]
    {
        std::optional<ScreenBox> now;
        for (const ScreenBox& box : screen.Read().regions(kRealRunMenuBack, 2, 2000))
            if (box.width >= 100 && box.width < client.width / 2 && box.top + box.height <= buttonY - 11 &&
                box.top + box.height >= buttonY - 60 && std::abs(box.left - buttonX) <= 40 &&
                (!now || box.width * box.height > now->width * now->height))
                now = box;
        const bool still = now && previous && *now == *previous;
        previous = now;
        if (still) menu = now;
        return still;
    };
    ASSERT_TRUE(RealRunClickUntil(screen, buttonX, buttonY, opened, true))
        << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-barmenu.ppm");
    // The menu closes once the entry is chosen.
    const ScreenBox shown = *menu;
    const auto open = screen.Read().region(shown);
    EXPECT_TRUE(RealRunClickUntil(screen, shown.left + 70, shown.top + 47 + 24 * entry,
                                  [&] { return screen.Read().region(shown) != open; }, true))
        << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-barentry.ppm");
}

// The items strip's slots that hold an item's picture, as the user sees them. The strip is shown on the room items first: their button (75 px left of the window's
// centre, 100 px above its bottom) shows them, or hides them when they showed, so it is clicked once
// and again when the first click hid them (the other strips' slots show pictures of the same
// colour). Slots 32 px apart from 120 px left of the centre, 130 px above the edge; the pointer is
// then moved off the menu so that no tool tip covers them.
int RealStepItemsInTheStrip(XScreen& screen, const ScreenBox& client)
{
    const int bottom = client.top + client.height, centre = client.left + client.width / 2;
    const auto slot = [&](int k) { return ScreenBox{centre - 120 - 15 + 32 * k, bottom - 130 - 15, 30, 30}; };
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
    for (int click = 0; click < 2; ++click)
    {
        const auto before = screen.Read().region(slot(0));
        screen.Move(centre - 75, bottom - 100);
        RealStepAtRest(screen, ScreenBox{centre - 75 - 40, bottom - 100 - 12, 80, 24});
        screen.Click(centre - 75, bottom - 100);
        RealRunUntil(3, [&] { return screen.Read().region(slot(0)) != before; });
        if (holdsItem(RealStepAtRest(screen, slot(0)))) break;
    }
    screen.Move(client.left + 40, client.top + 200);
    RealStepAtRest(screen, ScreenBox{slot(0).left, slot(0).top, 32 * 8, 30});
    const ScreenImage image = screen.Read();
    int count = 0;
    while (count < 8 && holdsItem(image.region(slot(count)))) ++count;
    return count;
}

// The shop's furniture page, open on the screen: its first button buys the floor in credits
// through the client's bridge: the world records one purchase on the presence connection and hands
// the item over, and once the page is closed by its close button the items strip shows it in a slot
// of its own.
void RealStepBuyFromTheShopPage(XScreen& screen, const RealRun& run, const ScreenBox& client,
                                int held)
{
    const std::string bought = "presence 0 ! shop_buy_item id=1 curr=1 by alice";
    const std::vector<ScreenBox> buttons = RealStepPageButtons(screen, client);
    ASSERT_FALSE(buttons.empty()) << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-shoppage.ppm");
    ASSERT_EQ(RealRunCount(run.Log(), bought), 0u);
    const auto handed = [&] { return RealRunLines(run.Log(), {"presence ", " > ", " itmu ", " tid=1 "}); };
    const size_t items = handed();
    EXPECT_TRUE(RealRunClickUntil(screen, buttons[0].centreX(), buttons[0].centreY(),
                                  [&] { return RealRunCount(run.Log(), bought) > 0; }, true))
        << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-shopbuy.ppm") << "\n" << run.Log();
    EXPECT_TRUE(RealRunUntil(20, [&] { return handed() > items; })) << run.Log();
    EXPECT_EQ(RealRunCount(run.Log(), bought), 1u) << run.Log();

    // The panel's close button, in its title row.
    const ScreenPicture close = RealRunPicture(run.Run() + "/data.big", "gui\\default\\icons\\close_normal.tga");
    ASSERT_GT(close.width, 0);
    std::optional<ScreenBox> cross;
    for (int k = 0; k < 40 && !cross; ++k)
    {
        const ScreenImage image = screen.Read();
        int count = 0;
        if (const std::optional<ScreenBox> found = image.findPicture(close, 2, &count, 1);
            found && found->top < client.top + 40)
            cross = found;
        else
            RealRunUntil(1, [] { return false; });
    }
    ASSERT_TRUE(cross) << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-shopclose.ppm");
    EXPECT_TRUE(RealRunClickUntil(screen, cross->centreX(), cross->centreY(),
                                  [&] { return RealStepPageButtons(screen, client, true).empty(); }, true))
        << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-shopclosed.ppm");
    // The floor bought before lies in the room, so the new one has a slot of its own.
    EXPECT_EQ(RealStepItemsInTheStrip(screen, client), held + 1)
        << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-shopstrip.ppm");
}

// Friends -> Friends from the bar opens the friends page; the chat link of the first friend, Rowan,
// opens his private chat; a line typed into the chat field and sent with Enter reaches him, and he
// answers it.
void RealStepChatFromTheFriendsPage(XScreen& screen, const RealRun& run, const ScreenBox& client)
{
    const size_t pages = RealRunCount(run.Log(), "< GET /en/users/myfriends");
    ASSERT_NO_FATAL_FAILURE(RealStepBarMenuEntry(screen, client, -320, 0));
    ASSERT_TRUE(
        RealRunUntil(20, [&] { return RealRunCount(run.Log(), "< GET /en/users/myfriends") > pages; }))
        << run.Log();
    const std::vector<ScreenBox> links = RealStepPageButtons(screen, client);
    ASSERT_FALSE(links.empty()) << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-friendspage.ppm");
    // The link closes the page: the room's chat field shows again under it.
    screen.Click(links[0].centreX(), links[0].centreY());
    ASSERT_TRUE(RealRunUntil(20, [&] { return RealStepPageButtons(screen, client, true).empty(); }))
        << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-friendslink.ppm");
    // Typed in small letters, as the screen's typing gives them.
    const auto said = [&]
    { return RealRunLines(run.Log(), {"presence ", " < ", "chat_presence_send", R"(\"toid\":18)", "hi rowan"}); };
    const auto answered = [&]
    { return RealRunLines(run.Log(), {"presence ", " > ", "chat_presence_send", "hello Alice", R"(\"to_id\":17)"}); };
    ASSERT_EQ(said(), 0u);
    const ScreenBox chatField = RealMenuArea(run, client, u"ChatEdit");
    const int chatX = chatField.centreX(), chatY = chatField.centreY();
    bool sent = false;
    for (int attempt = 0; attempt < 3 && !sent; ++attempt)
    {
        screen.Click(chatX, chatY);
        if (attempt == 0) screen.Type("hi rowan");
        screen.Key("Return");
        sent = RealRunUntil(5, [&] { return said() > 0; });
    }
    EXPECT_TRUE(sent) << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-private.ppm") << "\n"
                      << RealRunChatSent(run.Log());
    EXPECT_TRUE(RealRunUntil(20, [&] { return answered() > 0; })) << run.Log();
}
} // namespace
