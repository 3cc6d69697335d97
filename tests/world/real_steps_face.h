// The real program's face step: the face editor opened from alice's own avatar menu, the hair's
// second item picked and applied. Included by real_program_test.cpp after real_run.h.
#pragma once

#include "real_run.h"
#include "real_steps_dress.h"

namespace
{
// The editor's thumbnails: a region of at least 30 x 30 pixels in the colour.
std::vector<ScreenBox> RealRunThumbnails(const ScreenImage& image, const std::array<uint8_t, 3>& colour)
{
    std::vector<ScreenBox> out;
    for (const ScreenBox& box : image.regions(colour, 2, 900))
        if (box.width >= 30 && box.height >= 30) out.push_back(box);
    return out;
}

// The menu of the right button's click at (x, y) once it holds still (the same box in two reads in
// a row): the skin's menu back colour above the pointer, reaching down to it.
std::optional<ScreenBox> RealRunMenuAt(XScreen& screen, int x, int y, ScreenImage& last)
{
    screen.Click(x, y, 3);
    std::optional<ScreenBox> menu, previous;
    RealRunUntil(20,
                 [&]
                 {
                     last = screen.Read();
                     std::optional<ScreenBox> now;
                     for (const ScreenBox& box : last.regions(kRealRunMenuBack, 2, 2000))
                         if (box.height > 100 && box.top < y && box.top + box.height >= y - 40 && box.left <= x + 10 &&
                             box.left + box.width > x)
                             now = box;
                     const bool still = now && previous && *now == *previous;
                     previous = now;
                     if (still) menu = now;
                     return still;
                 });
    return menu;
}

// Alice, found by the hat she wears, is right-clicked: her own avatar menu opens; its second
// shown entry, "faceedit" (24 px below "Info", which is 47 px below the menu's top), opens the face
// editor. There the "Hair" element shows the first
// hair colour as its thumbnail; a click on it lists the hair items, the second in the second hair
// colour; a click on that one and on "ApplyButton" (264 px right of and 260 px below the "Hair"
// element) sends one face line naming the second hair item, which the world answers with alice's
// visual holding that face.
void RealRunChangeTheHair(XScreen& screen, const RealRun& run, const ScreenBox&)
{
    ScreenImage last;
    std::optional<ScreenBox> alice;
    ASSERT_TRUE(RealRunUntil(20, [&] { return (alice = RealRunHatOnSkin(last = screen.Read())).has_value(); }))
        << "the screen is in " << RealRunShot(last, "tarvo-real-alice.ppm");
    const std::optional<ScreenBox> menu = RealRunMenuAt(screen, alice->centreX(), alice->centreY(), last);
    ASSERT_TRUE(menu.has_value()) << "the screen is in " << RealRunShot(last, "tarvo-real-ownmenu.ppm");
    const std::array<uint8_t, 3> firstHair = kWorldHairColours[0], secondHair = kWorldHairColours[1];
    std::vector<ScreenBox> hair;
    ASSERT_TRUE(RealRunClickUntil(screen, menu->left + 70, menu->top + 47 + 24,
                                  [&] { return (hair = RealRunThumbnails(screen.Read(), firstHair)).size() == 1; }))
        << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-faceeditor.ppm") << "\n" << run.Log();
    const ScreenBox element = hair.front();
    EXPECT_TRUE(RealRunThumbnails(screen.Read(), secondHair).empty());

    std::vector<ScreenBox> second;
    ASSERT_TRUE(RealRunClickUntil(screen, element.centreX(), element.centreY(),
                                  [&] { return (second = RealRunThumbnails(screen.Read(), secondHair)).size() == 1; }))
        << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-hairitems.ppm");
    // Both hair items listed below the elements, the second right of the first.
    const std::vector<ScreenBox> first = RealRunThumbnails(screen.Read(), firstHair);
    ASSERT_EQ(first.size(), 2u) << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-hairitems.ppm");
    EXPECT_TRUE(std::any_of(first.begin(), first.end(),
                            [&](const ScreenBox& box)
                            { return box.top == second.front().top && box.left < second.front().left; }));
    // The thumbnails come from the face's own folder in the local cache, not from the asset host.
    for (const char* preview : {"/face/worldface-02/hair0p.png", "/face/worldface-02/hair1p.png"})
        EXPECT_EQ(RealRunLines(run.Log(), {"< GET ", preview}), 0u) << preview << "\n" << run.Log();

    const auto faces = [&] { return RealRunLines(run.Log(), {"presence ", " < ", " face \"worldface-02;"}); };
    ASSERT_EQ(faces(), 0u);
    // The pick changes alice at once; nothing is sent before "ApplyButton".
    RealRunClickUntil(screen, second.front().centreX(), second.front().centreY(), [] { return true; });
    EXPECT_EQ(faces(), 0u);
    ASSERT_TRUE(RealRunClickUntil(screen, element.centreX() + 264, element.centreY() + 260, [&] { return faces() > 0; }, true))
        << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-faceapply.ppm") << "\n" << run.Log();
    EXPECT_TRUE(RealRunUntil(20,
                             [&]
                             {
                                 const std::string log = run.Log();
                                 return RealRunLines(log, {"presence ", " < ", " face \"worldface-02;", ";e;Hair;b;1"}) == 1 &&
                                        RealRunLines(log, {"presence ", " > ", "visu id=17 ", " face=worldface-02;", ";e;Hair;b;1"}) > 0;
                             }))
        << run.Log();
    // The editor closes.
    EXPECT_TRUE(RealRunUntil(20, [&] { return RealRunThumbnails(screen.Read(), firstHair).empty(); }))
        << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-faceclosed.ppm");
    EXPECT_EQ(faces(), 1u) << run.Log();
}
} // namespace
namespace
{
// The second hair colour on a head under the hat: a region of it within a hat region's width, its top
// at most 4 px below the hat's top (the head's upper quarter lies under the hat's crown, between
// its sides); the box of that hair, or none.
std::optional<ScreenBox> RealRunHairUnderHat(const ScreenImage& image, const std::array<uint8_t, 3>& hair)
{
    const std::vector<ScreenBox> hats = image.regions(kWorldHatColour, 40, 3);
    for (const ScreenBox& box : image.regions(hair, 30, 2))
        for (const ScreenBox& hat : hats)
            if (hat.left <= box.left && box.left + box.width <= hat.left + hat.width && box.top > hat.top &&
                box.top - hat.top <= 4)
                return box;
    return std::nullopt;
}

// After "ApplyButton" alice's head shows the face she chose: the view is zoomed in on the room by
// Page Down (at most four times) until the second hair colour stands on her head under the hat, and
// zoomed back out as often after; the first hair colour is on no head then.
void RealRunTheHairOnHerHead(XScreen& screen, const RealRun&, const ScreenBox& client)
{
    ScreenImage last;
    std::optional<ScreenBox> hair;
    int zooms = 0;
    screen.Move(client.left + client.width / 2, client.top + client.height / 2);
    for (; !hair; ++zooms)
    {
        RealRunUntil(zooms == 0 ? 10 : 3,
                     [&] { return (hair = RealRunHairUnderHat(last = screen.Read(), kWorldHairColours[1])).has_value(); });
        if (hair || zooms == 4) break;
        screen.Key("Next");
    }
    EXPECT_TRUE(hair.has_value()) << "the screen is in " << RealRunShot(last, "tarvo-real-haironhead.ppm");
    EXPECT_FALSE(RealRunHairUnderHat(last, kWorldHairColours[0]).has_value())
        << "the screen is in " << RealRunShot(last, "tarvo-real-haironhead.ppm");
    if (zooms > 0) screen.Key("Prior", zooms);
}
} // namespace
