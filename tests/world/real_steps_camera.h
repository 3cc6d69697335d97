// The real program's camera steps: the room's view turned by a right-button drag across the floor.
#pragma once

#include "real_layout.h"
#include "real_run.h"

namespace
{
bool RealStepSameBox(const ScreenBox& a, const ScreenBox& b)
{
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

// An avatar standing still sways by a pixel or two (its idle animation), and reads some hundred
// milliseconds apart show it in other phases: boxes within 3 px on every side are the same place.
bool RealStepNearBox(const ScreenBox& a, const ScreenBox& b)
{
    constexpr int kSway = 3;
    return std::abs(a.left - b.left) <= kSway && std::abs(a.top - b.top) <= kSway &&
           std::abs(a.left + a.width - b.left - b.width) <= kSway &&
           std::abs(a.top + a.height - b.top - b.height) <= kSway;
}

// The avatars' skin regions once they hold still (the same places in two reads in a row), at least
// two of them; empty when they did not within the seconds.
std::vector<ScreenBox> RealStepAvatarsAtRest(XScreen& screen, int seconds, ScreenImage& last)
{
    std::vector<ScreenBox> previous, now;
    // Figures at about the same height may come in either order.
    const auto wasThere = [&](const ScreenBox& box)
    {
        return std::any_of(previous.begin(), previous.end(),
                           [&](const ScreenBox& old) { return RealStepNearBox(box, old); });
    };
    const bool still = RealRunUntil(seconds,
                                    [&]
                                    {
                                        last = screen.Read();
                                        now = last.figures(kWorldFigureColours);
                                        const bool same = now.size() >= 2 && now.size() == previous.size() &&
                                                          std::all_of(now.begin(), now.end(), wasThere);
                                        previous = now;
                                        return same;
                                    });
    return still ? now : std::vector<ScreenBox>{};
}

// Back in the room from another main view (the shop's), a right-button drag across the floor below
// the avatars, in steps of 20 px to the right, turns the camera: every avatar's skin region leaves
// its place, both avatars are seen, and their spread across the screen changes (a turn, not a shift
// of the view). The tutorial's hint beside alice may cover her in one view or another: any read
// during the drag or after it may show the turn.
void RealStepDragTheFloor(XScreen& screen, const RealRun& run, const ScreenBox& client)
{
    ScreenImage last;
    const auto avatarsShown = [&] { return screen.Read().figures(kWorldFigureColours).size() >= 2; };
    // The shop's page in the large panel (its white page, which the shop's own view does not show).
    const auto page = [&]() -> std::optional<ScreenBox>
    {
        for (const ScreenBox& box : screen.Read().regions({255, 255, 255}, 0, 40000))
            if (box.width >= 300 && box.height >= 300) return box;
        return std::nullopt;
    };
    // The main menu's room tab, at its place in the main menu's layout beside the shop's panel (572
    // wide at the window's left edge), shows the room again, the shop's page over it.
    const ScreenBox roomTab = RealMenuArea(run, client, u"SceneTabButton", 572);
    ASSERT_TRUE(RealRunClickUntil(screen, roomTab.centreX(), roomTab.centreY(),
                                  [&] { return avatarsShown() || page().has_value(); }))
        << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-room-tab.ppm");
    // The large panel at rest (it glides in) gives its page back to the side panel through its close
    // button, at its place in the panel's layout beside the page's top right corner.
    std::optional<ScreenBox> panel, previous;
    RealRunUntil(5,
                 [&]
                 {
                     panel = page();
                     const bool still = panel && previous && RealStepSameBox(*panel, *previous);
                     previous = panel;
                     return still;
                 });
    if (panel)
    {
        // The room tab's click brought the main menu to the front; its tab bar keeps clear of the
        // panel's title row, so the cross takes the click.
        const ScreenBox cross = RealPanelCloseArea(run, *panel);
        EXPECT_TRUE(RealRunClickUntil(screen, cross.centreX(), cross.centreY(),
                                      [&]
                                      {
                                          const std::optional<ScreenBox> now = page();
                                          return !now || !RealStepSameBox(*now, *panel);
                                      }))
            << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-shop-panel.ppm");
    }
    // The hint may cover alice in this view; a user turns the view a little until both show.
    std::vector<ScreenBox> before = RealStepAvatarsAtRest(screen, 20, last);
    for (int turn = 0; turn < 3 && before.size() < 2; ++turn)
    {
        const int x = client.left + client.width / 2 - 60, y = client.top + client.height * 3 / 5;
        screen.Press(x, y, 3);
        for (int step = 1; step <= 6; ++step) screen.Move(x + 20 * step, y);
        screen.Release(3);
        before = RealStepAvatarsAtRest(screen, 10, last);
    }
    ASSERT_GE(before.size(), 2u) << "the avatars at rest: the screen is in "
                                 << RealRunShot(last, "tarvo-real-drag-before.ppm");
    const auto spread = [](const std::vector<ScreenBox>& boxes)
    {
        int left = boxes.front().left, right = 0;
        for (const ScreenBox& box : boxes) left = std::min(left, box.left), right = std::max(right, box.left + box.width);
        return right - left;
    };
    int bottom = 0;
    for (const ScreenBox& box : before) bottom = std::max(bottom, box.top + box.height);
    const int fromX = before.front().left + spread(before) / 2 - 100, y = bottom + 50;
    bool turned = false;
    size_t seen = 0;
    const auto read = [&]
    {
        last = screen.Read();
        const std::vector<ScreenBox> now = last.figures(kWorldFigureColours);
        seen = now.size();
        turned = turned || (now.size() >= 2 && std::abs(spread(now) - spread(before)) >= 4 &&
                            std::none_of(now.begin(), now.end(),
                                         [&](const ScreenBox& box)
                                         {
                                             return std::any_of(before.begin(), before.end(),
                                                                [&](const ScreenBox& old) { return RealStepNearBox(box, old); });
                                         }));
        return turned;
    };
    screen.Press(fromX, y, 3);
    for (int step = 1; step <= 10; ++step)
    {
        const auto shown = screen.Read().pixels;
        screen.Move(fromX + 20 * step, y);
        RealRunUntil(1, [&] { return screen.Read().pixels != shown; });
        read();
    }
    screen.Release(3);
    EXPECT_TRUE(RealRunUntil(20, read)) << seen << " skin regions; the screen is in "
                                        << RealRunShot(last, "tarvo-real-drag.ppm");
}
} // namespace
