// The desktop's idle time under Xvfb: input that the X input-test extension sends to another
// program's window counts; without X the session's screen saver (a stand-in on a private session
// bus) answers.
#include "support/private_bus.h"

#include "port/desktop/desktop_idle.h"
#include "port/desktop/desktop_messages.h"
#include "world/x_screen.h"

#include <gtest/gtest.h>

#include <atomic>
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

TEST(DesktopIdle, WithoutXTheSessionsScreenSaverAnswersElseTheWindowsOwnInputCounts)
{
    enum class Answer
    {
        Milliseconds,
        Text,
        Refusal,
    };
    const struct
    {
        Answer answer;
        bool answers;
    } cases[] = {{Answer::Milliseconds, true}, {Answer::Text, false}, {Answer::Refusal, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.answer));
        // Each case on a bus of its own: a bus without an answer is not asked again for a minute.
        test_bus::PrivateBus bus;
        ASSERT_TRUE(bus.Error().empty()) << bus.Error() << " (scripts/setup --test installs dbus-daemon)";
        test_bus::ScopedVariable address("DBUS_SESSION_BUS_ADDRESS", bus.Address());
        std::atomic<int> asked{0};
        test_bus::StandIn saver(bus.Address(),
                                [&](DBusConnection*, DBusMessage* m) -> DBusMessage*
                                {
                                    if (!dbus_message_is_method_call(m, "org.freedesktop.ScreenSaver",
                                                                     "GetSessionIdleTime") ||
                                        std::string(dbus_message_get_path(m)) != "/org/freedesktop/ScreenSaver")
                                        return nullptr;
                                    ++asked;
                                    if (c.answer == Answer::Refusal)
                                        return dbus_message_new_error(m, "org.freedesktop.DBus.Error.NotSupported",
                                                                      "not supported");
                                    DBusMessage* answer = dbus_message_new_method_return(m);
                                    const dbus_uint32_t ms = 654321;
                                    const char* text = "654321";
                                    if (c.answer == Answer::Milliseconds)
                                        dbus_message_append_args(answer, DBUS_TYPE_UINT32, &ms, DBUS_TYPE_INVALID);
                                    else
                                        dbus_message_append_args(answer, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID);
                                    return answer;
                                });
        ASSERT_TRUE(saver.Ok());
        ASSERT_TRUE(saver.Own("org.freedesktop.ScreenSaver"));

        // No SDL video runs here, so no X display is asked.
        const std::uint32_t idle = port::desktop::GetIdleMilliseconds();
        EXPECT_EQ(asked, 1);
        if (c.answers)
        {
            EXPECT_EQ(idle, 654321u);
            EXPECT_EQ(port::desktop::GetIdleMilliseconds(), 654321u);
            EXPECT_EQ(asked, 2);
        }
        else
        {
            // The window's own input counts instead.
            EXPECT_NE(idle, 654321u);
            EXPECT_NE(port::desktop::GetIdleMilliseconds(), 654321u);
            EXPECT_EQ(asked, 1) << "asked again at once";
        }
    }
}
