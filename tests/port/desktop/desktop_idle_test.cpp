// The desktop's idle time under Xvfb: input that the X input-test extension sends to another
// program's window counts.
#include "port/desktop/desktop_idle.h"
#include "world/x_screen.h"

#include <gtest/gtest.h>

#include <chrono>

namespace
{
// Waits until the idle time holds; false after the guard's deadline.
template <typename Holds> bool IdleUntil(const std::string& display, Holds holds, std::uint32_t& idle)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end)
    {
        const std::optional<std::uint32_t> now = port::desktop::DesktopIdleMilliseconds(display);
        if (!now) return false;
        idle = *now;
        if (holds(idle)) return true;
    }
    return false;
}
} // namespace

TEST(DesktopIdle, InputToAnotherWindowCounts)
{
    XScreen screen;
    ASSERT_TRUE(screen.Start(320, 200)) << "Xvfb cannot start (scripts/setup --test installs it)";
    // Another program's window under the pointer.
    Display* other = XOpenDisplay(screen.Name().c_str());
    ASSERT_TRUE(other);
    const Window window = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 200, 100, 0, 0, 0);
    XSelectInput(other, window, KeyPressMask | ButtonPressMask);
    XMapWindow(other, window);
    XSync(other, False);

    std::uint32_t idle = 0;
    ASSERT_TRUE(IdleUntil(
        screen.Name(), [](std::uint32_t ms) { return ms >= 400; }, idle));
    const std::uint32_t before = idle;
    screen.Click(50, 50);
    screen.Key("a");
    EXPECT_TRUE(IdleUntil(
        screen.Name(), [&](std::uint32_t ms) { return ms < before; }, idle))
        << before << " " << idle;
    XCloseDisplay(other);

    // A display that does not answer gives no idle time: the window's own input counts then.
    EXPECT_FALSE(port::desktop::DesktopIdleMilliseconds(":9876"));
}
