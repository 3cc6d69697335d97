// The real program's crash-safe chat history: after a private chat with Rowan, a room change writes
// the client's chat files; the client is killed (SIGKILL), the world ends with it, and a new start
// brings a world that holds no chat at all. Signed in again, alice is told of Rowan's message, and
// his chat, opened by his chat link, shows the old lines, which only her own files can hold.
#pragma once

#include "real_run.h"
#include "real_steps_balloons.h"

#include <optional>

namespace
{
// After the private chat with Rowan ("hi rowan", answered): Garden entered from the strip, the kill,
// the new start and sign-in; the client tells of Rowan's message from its files, and his chat shows
// the old lines in its balloons.
void RealStepHistoryAfterAKill(XScreen& screen, RealRun& run, const ScreenBox& client)
{
    RealRunEnterFromTheStrip(screen, run, client, 2);
    if (::testing::Test::HasFatalFailure()) return;
    // The room change has reached the room server: the files were written when its connection was
    // asked for.
    ASSERT_TRUE(RealRunUntil(30, [&] { return RealRunLines(run.Log(), {"room2 ", " < "}) > 0; })) << run.Log();
    ASSERT_EQ(run.KillClient(), 1);
    // The run's script ends with its client and stops the world.
    EXPECT_EQ(run.End(30), 128 + SIGKILL) << run.Errors();

    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(RealRunUntil(120, [&] { return RealRunLogHas(run, "< GET /en/login"); })) << run.Errors();
    std::optional<ScreenBox> button;
    ASSERT_TRUE(RealRunFindButton(screen, button))
        << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-history-signin.ppm") << run.Log();
    auto clicked = std::chrono::steady_clock::now();
    RealRunSignIn(screen, run, button, clicked);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(RealRunUntil(20, [&] { return RealRunLogHas(run, "id=17"); })) << run.Log();
    // The program's window stands where the first start had it.
    const std::optional<ScreenBox> window = screen.LargestWindow();
    ASSERT_TRUE(window.has_value());
    ASSERT_TRUE(*window == client) << window->left << "," << window->top << " " << window->width << "x"
                                   << window->height;

    // The notice of Rowan's message, its chat icon in the top-right stack.
    const ScreenPicture icon =
        RealRunPicture(run.Run() + "/data.big", "gui\\default\\systemeventballoon\\chat-request.tga");
    ASSERT_GT(icon.width, 0);
    std::optional<ScreenBox> found;
    ScreenImage last;
    const bool told = RealRunUntil(30,
                                   [&]
                                   {
                                       last = screen.Read();
                                       found = last.findPicture(icon);
                                       return found && found->left > client.left + client.width / 2 &&
                                              found->top < client.top + client.height / 3;
                                   });
    ASSERT_TRUE(told) << "the screen is in " << RealRunShot(last, "tarvo-real-history-notice.ppm");
    // Rowan's chat through his chat link, as the friends page hands it on (a second start): its
    // balloons hold his line and alice's, two more than the screen showed before.
    const RealStepChatColumn column = RealStepChatColumn::Of(run, client);
    const auto balloons = [&](const ScreenImage& image)
    {
        size_t count = 0;
        for (const ScreenBox& box : image.regions(column.fill, 2, 300))
            count += box.left >= client.left && box.top >= client.top &&
                     box.left + box.width <= client.left + client.width &&
                     box.top + box.height <= client.top + client.height;
        return count;
    };
    const size_t before = balloons(last);
    EXPECT_EQ(run.StartAgain("tarvo:StartChat(rowan)"), 2) << RealRunRead(run.Folder() + "/again.err");
    size_t shown = 0;
    EXPECT_TRUE(RealRunUntil(20,
                             [&]
                             {
                                 last = screen.Read();
                                 shown = balloons(last);
                                 return shown >= before + 2;
                             }))
        << shown << " balloons, " << before << " before; the screen is in "
        << RealRunShot(last, "tarvo-real-history.ppm");
    // The new world holds no chat: nothing of it came from there.
    EXPECT_EQ(RealRunLines(run.Log(), {"presence ", " > ", "hi rowan"}), 0u) << run.Log();
}
} // namespace
