// The real program's dress step: alice puts the world's hat on from the main menu's outfits strip.
// Included by real_program_test.cpp after real_run.h.
#pragma once

#include "real_run.h"

namespace
{
// The main menu's outfits button (300 px left of the rooms button) turns the strip to alice's
// outfits, the hat in its first slot; a click on it asks the presence server once to put item 202
// on in the "hat" slot. The world answers with her visual wearing it, and the client fetches the
// hat's model to put on her. (On the screen she stands under the tutorial's hint and the door's
// label since her walk, so the hat is checked on the world's side.)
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
                                        RealRunLines(run.Log(), {"presence ", " > ", "equip trid=", "result=ok"}) > 0;
                             }))
        << run.Log();
    EXPECT_TRUE(RealRunUntil(20, [&] { return model() > 0; })) << run.Log();
    EXPECT_EQ(equips(), 1u) << run.Log();
}
} // namespace
