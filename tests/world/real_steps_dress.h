// The real program's dress step: alice puts the world's hat on from the main menu's outfits strip.
// Included by real_program_test.cpp after real_run.h.
#pragma once

#include "real_run.h"
#include "real_steps_camera.h"

namespace
{
// The hat on an avatar in the room: a region of the hat's colour just above a skin region and beside
// it; that skin region, or none. Far off in the room the hat is a few pixels, lit and blended at
// its edges.
std::optional<ScreenBox> RealRunHatOnSkin(const ScreenImage& image)
{
    const std::vector<ScreenBox> skin = image.figures(kWorldFigureColours);
    for (const ScreenBox& hat : image.regions(kWorldHatColour, 40, 3))
        for (const ScreenBox& body : skin)
            if (hat.left < body.left + body.width && body.left < hat.left + hat.width &&
                hat.top + hat.height <= body.top && body.top - (hat.top + hat.height) <= 16)
                return body;
    return std::nullopt;
}

// Turns the room's view as a user does to see past what stands in front: a right-button drag of
// 120 px across the sky below the room's middle.
void RealRunTurnTheView(XScreen& screen, const ScreenBox& client)
{
    const int x = client.left + client.width / 2 - 60, y = client.top + client.height / 2 + 110;
    screen.Press(x, y, 3);
    for (int step = 1; step <= 6; ++step) screen.Move(x + 20 * step, y);
    screen.Release(3);
}

// The view changed for the look numbered `look` (from 1) as a user does to see something small or
// covered: looks 1 to 4 zoom in by one Page Down each with the pointer over the view, up to the
// closest zoom (labels keep their size, the room grows), the later ones turn the view.
void RealRunLookCloserOrTurn(XScreen& screen, const ScreenBox& client, int look)
{
    if (look > 4) return RealRunTurnTheView(screen, client);
    screen.Move(client.left + client.width / 2, client.top + client.height / 2);
    screen.Key("Next");
}

// The main menu's outfits button (300 px left of the rooms button) turns the strip to alice's
// outfits, the hat in its first slot; a click on it asks the presence server once to put item 202
// on in the "hat" slot. The world answers with her visual wearing it, and the client fetches the
// hat's model to put on her; the room's server shows the room her new visual. On the screen the
// hat's colour stands on her head. She enters in front of the door, whose label stands over her at
// the fitted view's zoom (where she is a dozen pixels tall and the hat two pixels across); as a user
// does, the view is zoomed in by Page Down with the pointer over it (the label keeps its size, the
// figure grows) up to the closest zoom, then turned, until she shows.
void RealRunDressFromTheStrip(XScreen& screen, const RealRun& run, const ScreenBox& client)
{
    const int bottom = client.top + client.height, centre = client.left + client.width / 2;
    const ScreenBox slot{centre - 120 - 15, bottom - 130 - 15, 30, 30};
    const auto before = screen.Read().region(slot);
    ASSERT_TRUE(RealRunClickUntil(screen, centre - 300, bottom - 100,
                                  [&] { return screen.Read().region(slot) != before; }))
        << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-outfits.ppm");
    const auto equips = [&] { return RealRunLines(run.Log(), {"presence ", " < ", " equip ", " hat 202"}); };
    const auto model = [&] { return RealRunLines(run.Log(), {"assets ", " < ", "GET /visual/dds/worldhat.pakc"}); };
    ASSERT_EQ(equips(), 0u);
    ASSERT_EQ(model(), 0u);
    ASSERT_TRUE(RealRunClickUntil(screen, slot.centreX(), slot.centreY(), [&] { return equips() > 0; }, true))
        << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-outfit.ppm") << "\n" << run.Log();
    EXPECT_TRUE(RealRunUntil(20,
                             [&]
                             {
                                 return RealRunLines(run.Log(), {"presence ", " > ", "visu id=17 ", "hat=worldhat,hatId=202"}) > 0 &&
                                        RealRunLines(run.Log(), {"room1 ", " > ", "visu id=17 ", "hat=worldhat,hatId=202"}) > 0 &&
                                        RealRunLines(run.Log(), {"presence ", " > ", "equip trid=", "result=ok"}) > 0;
                             }))
        << run.Log();
    ASSERT_TRUE(RealRunUntil(20, [&] { return model() > 0; })) << run.Log();
    EXPECT_EQ(equips(), 1u) << run.Log();
    ScreenImage last;
    std::optional<ScreenBox> worn;
    for (int turn = 0; turn < 10 && !worn; ++turn)
    {
        if (turn > 0) RealRunLookCloserOrTurn(screen, client, turn);
        RealStepAvatarsAtRest(screen, 10, last);
        RealRunUntil(turn == 0 ? 10 : 3, [&] { return (worn = RealRunHatOnSkin(last = screen.Read())).has_value(); });
    }
    EXPECT_TRUE(worn.has_value()) << "the screen is in " << RealRunShot(last, "tarvo-real-hat.ppm");
}
} // namespace
