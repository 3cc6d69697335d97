// The real program's log-out step: the main menu's option menu, opened at its button, ends with
// "Log out" and "Quit"; a click on "Log out" closes the client's presence connection, asks the web
// host for the log-out page, and the sign-in form shows again. Then alice signs in again at once.
#pragma once

#include "real_run.h"

#include <optional>

namespace
{
// client: the client's window on the screen.
void RealStepLogOut(XScreen& screen, const RealRun& run, const ScreenBox& client)
{
    // The option menu's button: 60 px left of the bar's centre, 16 px above the window's bottom edge.
    const int buttonX = client.left + client.width / 2 - 60, buttonY = client.top + client.height - 16;
    // The menu stands above its button: its back, the largest region of the menus' colour over the
    // button, found at rest (the same box in two reads in a row).
    std::optional<ScreenBox> menu, previous;
    const auto opened = [&]
    {
        std::optional<ScreenBox> now;
        for (const ScreenBox& box : screen.Read().regions(kRealRunMenuBack, 2, 2000))
            if (box.width >= 100 && box.width < client.width / 2 && box.top + box.height <= buttonY - 11 &&
                box.top + box.height >= buttonY - 60 && box.left <= buttonX && box.left + box.width > buttonX &&
                (!now || box.width * box.height > now->width * now->height))
                now = box;
        const bool still = now && previous && now->left == previous->left && now->top == previous->top &&
                           now->width == previous->width && now->height == previous->height;
        previous = now;
        if (still) menu = now;
        return still;
    };
    ASSERT_TRUE(RealRunClickUntil(screen, buttonX, buttonY, opened, true))
        << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-options.ppm");

    const auto closed = [&] { return RealRunLines(run.Log(), {"presence ", " - closed by the client"}); };
    const size_t before = closed();
    ASSERT_EQ(RealRunCount(run.Log(), "< GET /logout"), 0u);
    // "Log out", the last but one entry (24 px each), its middle 41 px above the menu's bottom.
    EXPECT_TRUE(RealRunClickUntil(screen, menu->centreX(), menu->top + menu->height - 41,
                                  [&] { return closed() > before; }, true))
        << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-logout.ppm") << "\n" << run.Log();
    EXPECT_TRUE(RealRunUntil(20, [&] { return RealRunLogHas(run, "< GET /logout"); })) << run.Log();
    // The sign-in form again.
    std::optional<ScreenBox> button;
    EXPECT_TRUE(RealRunFindButton(screen, button))
        << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-signin-again.ppm") << "\n" << run.Log();
}

// Signing in again as soon as the form shows, typed at once as a quick user or a typing tool gives
// it: a click into the name field, the name, a click into the password field, the password and
// Enter, with no pause between them; the world accepts alice.
void RealStepSignInAtOnce(XScreen& screen, const RealRun& run)
{
    std::optional<ScreenBox> button;
    ASSERT_TRUE(RealRunFindButton(screen, button)) << run.Log();
    // The large panel slides in, and a busy client may show one frame to two reads while it moves:
    // the form is at rest once its button stays in place for a second.
    auto still = std::chrono::steady_clock::now();
    ASSERT_TRUE(RealRunUntil(30,
                             [&]
                             {
                                 const std::optional<ScreenBox> now = screen.Read().find(kWorldButtonColour);
                                 if (now && *now == *button)
                                     return std::chrono::steady_clock::now() - still >= std::chrono::seconds(1);
                                 if (now) button = now;
                                 still = std::chrono::steady_clock::now();
                                 return false;
                             }))
        << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-signin-moving.ppm");
    const size_t accepted = RealRunCount(run.Log(), "sign-in of alice accepted");
    const ScreenBox user = RealRunFormBox(*button, kWorldSignInLayout.user),
                    password = RealRunFormBox(*button, kWorldSignInLayout.password);
    screen.Click(user.centreX(), user.centreY(), 1, 0);
    screen.Type("alice", 0);
    screen.Click(password.centreX(), password.centreY(), 1, 0);
    screen.Type("looking-glass", 0);
    screen.Key("Return");
    const auto signIns = [&]
    {
        std::string out;
        std::istringstream in(run.Log());
        for (std::string line; std::getline(in, line);)
            if (line.find("sign-in of") != std::string::npos) out += line + "\n";
        return out;
    };
    EXPECT_TRUE(RealRunUntil(20, [&] { return RealRunCount(run.Log(), "sign-in of alice accepted") > accepted; }))
        << signIns() << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-signin-at-once.ppm");
    EXPECT_EQ(RealRunLines(run.Log(), {"sign-in of", " refused"}), 0u) << signIns();
}
} // namespace
