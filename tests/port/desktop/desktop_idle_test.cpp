// The desktop's idle time under Xvfb: input that the X input-test extension sends to another
// program's window counts; without X the session's screen saver (a stand-in on a private session
// bus) answers.
#include "support/private_bus.h"

#include "port/desktop/desktop_idle.h"
#include "port/desktop/desktop_messages.h"
#include "port/desktop/desktop_window.h"
#include "world/x_screen.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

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
        // The idle time moves with the clock: ask again after a pause instead of spinning on the server.
        ::poll(nullptr, 0, 20);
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

std::intptr_t IdleWindowProc(port::desktop::WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t)
{
    return 0;
}

// The program's window half: disabled in the test program's own run, it runs only in the process
// that the test below starts. It shows a window and pumps its events until its input ends.
TEST(DesktopIdleWindow, DISABLED_PumpsItsWindowUntilItsInputEnds)
{
    ASSERT_NE(std::getenv("TARVO_IDLE_WINDOW"), nullptr) << "the window of DesktopIdle.*, run by it";
    const port::desktop::WindowHandle window =
        port::desktop::CreateAppWindow(u"Idle", 0, 0, 160, 100, IdleWindowProc, true);
    ASSERT_NE(window, 0u);
    port::desktop::ShowAppWindow(window, port::desktop::kShowNormal);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int turn = 0; std::chrono::steady_clock::now() < end; ++turn)
    {
        port::desktop::Message m;
        while (port::desktop::PeekMessage(m)) port::desktop::DispatchMessage(m);
        if (turn == 20)
        {
            std::printf("pumped\n");
            std::fflush(stdout);
        }
        pollfd p{0, POLLIN, 0};
        char byte = 0;
        if (::poll(&p, 1, 10) > 0 && ::read(0, &byte, 1) <= 0) break;
    }
    port::desktop::DestroyAppWindow(window);
}

// A program's window that pumps its events leaves the desktop's idle time running: the screen
// saver is not held off, so input to no program still counts as absence.
TEST(DesktopIdle, TheProgramsOwnWindowDoesNotResetTheDesktopsIdleTime)
{
    XScreen screen;
    ASSERT_TRUE(screen.Start(320, 200)) << "Xvfb cannot start (scripts/setup --test installs it)";
    std::uint32_t idle = 0;
    ASSERT_TRUE(IdleUntil(
        screen.Name(), [](std::uint32_t ms) { return ms >= 400; }, idle));
    const std::uint32_t before = idle;
    const auto beforeTime = std::chrono::steady_clock::now();

    int input[2], output[2];
    ASSERT_EQ(::pipe(input), 0);
    ASSERT_EQ(::pipe(output), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_addclose(&actions, input[1]);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    test_bus::ScopedVariable display("DISPLAY", screen.Name());
    test_bus::ScopedVariable driver("SDL_VIDEODRIVER", "x11");
    test_bus::ScopedVariable side("TARVO_IDLE_WINDOW", "1");
    test_bus::ScopedVariable leaks("ASAN_OPTIONS", "detect_leaks=0");
    char* argv[] = {const_cast<char*>("idle-window"),
                    const_cast<char*>("--gtest_filter=DesktopIdleWindow.DISABLED_PumpsItsWindowUntilItsInputEnds"),
                    const_cast<char*>("--gtest_also_run_disabled_tests"), const_cast<char*>("--gtest_brief=1"),
                    nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    ASSERT_EQ(spawned, 0);

    // The window's events pumped a while, the idle time still counts from before the window came.
    std::string seen;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (seen.find("pumped\n") == std::string::npos && std::chrono::steady_clock::now() < end)
    {
        pollfd p{output[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char chunk[256];
        const ssize_t n = ::read(output[0], chunk, sizeof chunk);
        if (n <= 0) break;
        seen.append(chunk, std::size_t(n));
    }
    EXPECT_NE(seen.find("pumped\n"), std::string::npos) << seen;
    const std::optional<std::uint32_t> after = port::desktop::DesktopIdleMilliseconds(screen.Name());
    ASSERT_TRUE(after.has_value());
    // No input came since: the idle time grew by the time that passed (within 100 ms).
    const auto passed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - beforeTime);
    EXPECT_GE(std::int64_t(*after) + 100, std::int64_t(before) + passed.count()) << before << " then " << *after;
    ::close(input[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(output[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << seen;
}

// The session bus's answers as the desktops give them: KDE's screen saver answers
// GetSessionIdleTime with a uint32 of milliseconds, GNOME's refuses it and GNOME's compositor
// answers GetIdletime with a uint64 of milliseconds.
TEST(DesktopIdle, WithoutXTheSessionBusAnswersElseTheWindowsOwnInputCounts)
{
    enum class Answer
    {
        Absent, // the name is not owned
        Number32,
        Number64,
        Text,
        Refusal,
    };
    constexpr std::uint64_t kOwnInput = ~std::uint64_t(0);
    const struct
    {
        const char* what;
        Answer saver, mutter;
        std::uint64_t number;      // what the answering side sends
        std::uint64_t idle;        // kOwnInput: the window's own input counts
        int saverAsks, mutterAsks; // after two questions
    } cases[] = {
        {"KDE: the screen saver's milliseconds", Answer::Number32, Answer::Absent, 654321, 654321, 2, 0},
        {"GNOME: the compositor's milliseconds", Answer::Refusal, Answer::Number64, 654321, 654321, 1, 2},
        {"the compositor alone", Answer::Absent, Answer::Number64, 7200000, 7200000, 0, 2},
        {"beyond 49 days: the largest count", Answer::Absent, Answer::Number64, 5000000000u, 4294967295u, 0,
         2},
        {"the screen saver first where both answer", Answer::Number32, Answer::Number64, 1500, 1500, 2, 0},
        {"a text", Answer::Text, Answer::Absent, 654321, kOwnInput, 1, 0},
        {"a uint64 from the screen saver", Answer::Number64, Answer::Absent, 654321, kOwnInput, 1, 0},
        {"a uint32 from the compositor", Answer::Absent, Answer::Number32, 654321, kOwnInput, 0, 1},
        {"both refuse", Answer::Refusal, Answer::Refusal, 654321, kOwnInput, 1, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case on a bus of its own: a bus without an answer is not asked again for a minute.
        test_bus::PrivateBus bus;
        ASSERT_TRUE(bus.Error().empty()) << bus.Error() << " (scripts/setup --test installs dbus-daemon)";
        test_bus::ScopedVariable address("DBUS_SESSION_BUS_ADDRESS", bus.Address());
        std::atomic<int> saverAsks{0}, mutterAsks{0};
        const auto reply = [&c](DBusMessage* m, Answer how) -> DBusMessage*
        {
            if (how == Answer::Refusal)
                return dbus_message_new_error(m, "org.freedesktop.DBus.Error.NotSupported", "not supported");
            DBusMessage* answer = dbus_message_new_method_return(m);
            const dbus_uint32_t narrow = dbus_uint32_t(c.number);
            const dbus_uint64_t wide = c.number;
            const std::string text = std::to_string(c.number);
            const char* chars = text.c_str();
            if (how == Answer::Number32)
                dbus_message_append_args(answer, DBUS_TYPE_UINT32, &narrow, DBUS_TYPE_INVALID);
            else if (how == Answer::Number64)
                dbus_message_append_args(answer, DBUS_TYPE_UINT64, &wide, DBUS_TYPE_INVALID);
            else
                dbus_message_append_args(answer, DBUS_TYPE_STRING, &chars, DBUS_TYPE_INVALID);
            return answer;
        };
        test_bus::StandIn desktop(
            bus.Address(),
            [&](DBusConnection*, DBusMessage* m) -> DBusMessage*
            {
                const std::string path = dbus_message_get_path(m) ? dbus_message_get_path(m) : "";
                if (dbus_message_is_method_call(m, "org.freedesktop.ScreenSaver", "GetSessionIdleTime") &&
                    path == "/org/freedesktop/ScreenSaver")
                {
                    ++saverAsks;
                    return reply(m, c.saver);
                }
                if (dbus_message_is_method_call(m, "org.gnome.Mutter.IdleMonitor", "GetIdletime") &&
                    path == "/org/gnome/Mutter/IdleMonitor/Core")
                {
                    ++mutterAsks;
                    return reply(m, c.mutter);
                }
                return nullptr;
            });
        ASSERT_TRUE(desktop.Ok());
        if (c.saver != Answer::Absent)
        {
            ASSERT_TRUE(desktop.Own("org.freedesktop.ScreenSaver"));
        }
        if (c.mutter != Answer::Absent)
        {
            ASSERT_TRUE(desktop.Own("org.gnome.Mutter.IdleMonitor"));
        }

        // No SDL video runs here, so no X display is asked.
        const std::uint32_t first = port::desktop::GetIdleMilliseconds();
        const std::uint32_t second = port::desktop::GetIdleMilliseconds();
        if (c.idle == kOwnInput)
        {
            EXPECT_NE(first, std::uint32_t(c.number));
            EXPECT_NE(second, std::uint32_t(c.number));
        }
        else
        {
            EXPECT_EQ(first, c.idle);
            EXPECT_EQ(second, c.idle);
        }
        // A bus that did not answer is not asked again at once; the side that answered is asked first.
        EXPECT_EQ(saverAsks, c.saverAsks);
        EXPECT_EQ(mutterAsks, c.mutterAsks);
    }
}
