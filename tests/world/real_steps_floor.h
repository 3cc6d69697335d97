// The room's floor as a user sees it in the real program: the floor item of room 1 shows.
#pragma once

#include "real_run.h"

namespace
{
// The floor item's grey (the diffuse colour of content/world/assets/visual/worldfloor, lit).
inline constexpr std::array<uint8_t, 3> kRealRunFloorColour{115, 128, 140};

// Once the room shows, the floor item lies in the client's window as a wide region of its colour
// at the rows where the avatars stand (a floor culled from above shows nothing but the sky there).
void RealRunFloorShows(XScreen& screen, const RealRun& run, const ScreenBox& client,
                       const std::vector<ScreenBox>& avatars)
{
    ASSERT_FALSE(avatars.empty());
    const auto besideAnAvatar = [&](const ScreenBox& floor)
    {
        return std::any_of(avatars.begin(), avatars.end(), [&](const ScreenBox& a)
                           { return floor.top <= a.top + a.height && a.top <= floor.top + floor.height; });
    };
    ScreenImage last;
    const bool shown = RealRunUntil(20,
                                    [&]
                                    {
                                        last = screen.Read();
                                        for (const ScreenBox& box : last.regions(kRealRunFloorColour, 12, 400))
                                            if (box.width >= 60 && besideAnAvatar(box) && box.left >= client.left &&
                                                box.left + box.width <= client.left + client.width &&
                                                box.top + box.height <= client.top + client.height)
                                                return true;
                                        return false;
                                    });
    EXPECT_TRUE(shown) << "the screen is in " << RealRunShot(last, "tarvo-real-floor.ppm") << "\n" << run.Log();
}
} // namespace
