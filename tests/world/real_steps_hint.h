// The tutorial's hint to open another avatar's menu, earned as a user does: it shows beside the
// resident once the room's welcome has gone, and a right click on him opens his menu, which ends it.
#pragma once

#include "real_run.h"

namespace
{
// The hint at rest beside the resident (its fill reaching across his height); none within 20 s.
std::optional<ScreenBox> RealStepAvatarHintShows(XScreen& screen, const ScreenBox& resident,
                                                 const std::array<uint8_t, 3>& fill)
{
    std::optional<ScreenBox> previous, found;
    RealRunUntil(20,
                 [&]
                 {
                     std::optional<ScreenBox> now;
                     for (const ScreenBox& box : screen.Read().regions(fill, 2, 2000))
                         if (box.top <= resident.centreY() && box.top + box.height > resident.centreY()) now = box;
                     const bool still = now && previous && *now == *previous;
                     previous = now;
                     if (still) found = now;
                     return still;
                 });
    return found;
}

// With the resident's menu open the step is earned: the web host hears of it and the hint leaves
// its place.
void RealStepAvatarHintEarned(XScreen& screen, const RealRun& run, const ScreenBox& hint,
                              const std::array<uint8_t, 3>& fill)
{
    EXPECT_TRUE(RealRunUntil(20, [&] { return RealRunLogHas(run, "/api3/tutorial type=room_people by alice"); }))
        << run.Log();
    ScreenImage last;
    const bool gone = RealRunUntil(20,
                                   [&]
                                   {
                                       last = screen.Read();
                                       for (const ScreenBox& box : last.regions(fill, 2, 2000))
                                           if (box.left < hint.left + hint.width && hint.left < box.left + box.width &&
                                               box.top < hint.top + hint.height && hint.top < box.top + box.height)
                                               return false;
                                       return true;
                                   });
    EXPECT_TRUE(gone) << "the screen is in " << (gone ? std::string() : RealRunShot(last, "tarvo-real-hint.ppm"));
}
} // namespace
