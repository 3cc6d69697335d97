// The real program's face step: the face editor opened from the main menu's own row, the hair's
// second item picked and applied. Included by real_program_test.cpp after real_run.h.
#pragma once

#include "real_run.h"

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

// In the room alice stands under the tutorial's hint, so her own row is reached through her tab
// (the tab strip's first tab, 45 px right of the window's centre): its "Face" button (the row's
// third, 150 px right of "Info") opens the face editor. There the "Hair" element shows the first
// hair colour as its thumbnail; a click on it lists the hair items, the second in the second hair
// colour; a click on that one and on "ApplyButton" (264 px right of and 260 px below the "Hair"
// element) sends one face line naming the second hair item, which the world answers with alice's
// visual holding that face. The room's tab (145 px right of the centre) brings the room's row back.
void RealRunChangeTheHair(XScreen& screen, const RealRun& run, const ScreenBox& client)
{
    const int bottom = client.top + client.height, centre = client.left + client.width / 2;
    const ScreenBox row{client.left, bottom - 50, client.width, 22};
    const auto rowAtRest = [&]
    {
        screen.Move(client.left + 40, client.top + 200);
        std::vector<std::array<uint8_t, 3>> now, previous;
        RealRunUntil(5,
                     [&]
                     {
                         now = screen.Read().region(row);
                         const bool still = now == previous;
                         previous = now;
                         return still;
                     });
        return now;
    };
    const auto roomRow = rowAtRest();
    ASSERT_TRUE(RealRunClickUntil(screen, centre + 45, client.top + 17, [&] { return screen.Read().region(row) != roomRow; }))
        << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-usertab.ppm");

    const std::array<uint8_t, 3> firstHair = kWorldHairColours[0], secondHair = kWorldHairColours[1];
    std::vector<ScreenBox> hair;
    ASSERT_TRUE(RealRunClickUntil(screen, client.left + 331, bottom - 39,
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

    // Back in the room's row.
    EXPECT_TRUE(RealRunClickUntil(screen, centre + 145, client.top + 17, [&] { return rowAtRest() == roomRow; }))
        << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-roomtab.ppm");
}
} // namespace
