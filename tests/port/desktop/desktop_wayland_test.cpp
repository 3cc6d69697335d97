// The window as a native Wayland client: the compositor is Weston on a socket of the test's own,
// shown on a virtual X display (its X11 backend gives it a seat: the X input-test extension's
// pointer and keyboard), the client is this program again (its DesktopWaylandClient test) with
// SDL's Wayland video driver and no X display, drawing through the GPU port's OpenGL context (EGL
// under Wayland). The display's picture shows what was presented; a click and a key sent to the
// display reach the window's procedure through the compositor, and the clipboard goes both ways
// between the window and wl-clipboard's tools. Weston's headless backend, which has no seat, shows
// the start on a compositor without one.
#include "port/desktop/desktop_displays.h"
#include "port/desktop/desktop_messages.h"
#include "port/desktop/desktop_services.h"
#include "port/desktop/desktop_window.h"
#include "port/gpu/gpu_device.h"
#include "world/x_screen.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The colour the client clears its window to (red, green, blue).
constexpr int kWaylandColour[3] = {0x20, 0xC0, 0x60};
constexpr int kWaylandWidth = 200, kWaylandHeight = 150;
constexpr std::uint8_t kWaylandCursor[3] = {0xFF, 0x00, 0xFF};
constexpr int kWaylandCursorSide = 16;
constexpr const char* kClientLine = "wayland-client: presented on ";

constexpr const char* kClientInput = "wayland-client: input ";
constexpr const char* kClientNotice = "wayland-client: notice ";
constexpr const char16_t* kWaylandCopied = u"copied in the window";

// Tells the test of the input that reached the window.
std::intptr_t WaylandClientProc(port::desktop::WindowHandle, std::uint32_t message, std::uintptr_t wParam,
                                std::intptr_t)
{
    if (message == port::desktop::kWmLButtonDown)
        std::printf("%sbutton\n", kClientInput);
    else if (message == port::desktop::kWmKeyDown)
        std::printf("%skey %u\n", kClientInput, unsigned(wParam));
    else if (message == port::desktop::kWmChar)
    {
        std::printf("%schar %u\n", kClientInput, unsigned(wParam));
        // c copies the window's text, v tells the clipboard's.
        if (wParam == 'c') port::desktop::SetClipboardText(kWaylandCopied);
        if (wParam == 'v')
        {
            const std::optional<std::u16string> text = port::desktop::GetClipboardText();
            std::printf("%sclipboard %s\n", kClientInput,
                        text ? std::string(text->begin(), text->end()).c_str() : "(none)");
        }
    }
    else
        return 0;
    std::fflush(stdout);
    return 0;
}

std::string WaylandRead(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A program started with the environment changed as given (an empty value unsets the name), its
// standard output and error into the file; with pipes to its input and from its output where asked.
struct WaylandChild
{
    pid_t pid = -1;
    int input = -1, output = -1;
    std::string pending; // output read and not yet taken

    bool Start(const std::vector<std::string>& argv,
               const std::vector<std::pair<std::string, std::string>>& env, const std::string& log,
               bool pipes, const std::string& folder = {})
    {
        int in[2] = {-1, -1}, out[2] = {-1, -1};
        if (pipes && (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)) return false;
        pid = ::fork();
        if (pid < 0) return false;
        if (pid == 0)
        {
            const int file = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (file < 0) ::_exit(126);
            ::dup2(file, 2);
            ::dup2(pipes ? out[1] : file, 1);
            if (pipes) ::dup2(in[0], 0);
            for (const auto& [name, value] : env)
                value.empty() ? ::unsetenv(name.c_str()) : ::setenv(name.c_str(), value.c_str(), 1);
            if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(126);
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
        pending.clear();
        if (pipes)
        {
            ::close(in[0]);
            ::close(out[1]);
            input = in[1];
            output = out[0];
        }
        return true;
    }
    // The exit code; -1000 when it ran past the deadline (then it is killed).
    int Wait(int seconds)
    {
        if (pid <= 0) return -1;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        int status = 0;
        while (std::chrono::steady_clock::now() < end)
        {
            if (::waitpid(pid, &status, WNOHANG) == pid)
            {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        pid = -1;
        return -1000;
    }
    void End()
    {
        if (input >= 0) ::close(input);
        input = -1;
        if (pid > 0)
        {
            ::kill(pid, SIGTERM);
            Wait(10);
        }
        if (output >= 0) ::close(output);
        output = -1;
    }
    ~WaylandChild() { End(); }
};

// The child's output lines, until one begins with the text (lines after it stay for the next
// call); false at the deadline or the output's end.
bool WaylandAwaitLine(WaylandChild& child, const std::string& begin, std::string& line, int seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;)
    {
        for (size_t nl; (nl = child.pending.find('\n')) != std::string::npos;)
        {
            const std::string next = child.pending.substr(0, nl);
            child.pending.erase(0, nl + 1);
            if (next.compare(0, begin.size(), begin) == 0)
            {
                line = next;
                return true;
            }
        }
        if (std::chrono::steady_clock::now() >= end) return false;
        pollfd p{child.output, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char chunk[512];
        const ssize_t n = ::read(child.output, chunk, sizeof chunk);
        if (n <= 0) return false;
        child.pending.append(chunk, size_t(n));
    }
}
} // namespace

// The client half: disabled in the test program's own run, it runs only in the process that the
// tests below start.
TEST(DesktopWaylandClient, DISABLED_DrawsItsWindowUntilItsInputEnds)
{
    ASSERT_NE(std::getenv("TARVO_WAYLAND_CLIENT"), nullptr) << "the client of DesktopWayland.*, run by it";
    using namespace port::gpu;
    const port::desktop::WindowHandle window = port::desktop::CreateAppWindow(
        u"Wayland", 0, 0, kWaylandWidth, kWaylandHeight, WaylandClientProc, true);
    ASSERT_NE(window, 0u) << SDL_GetError();
    std::printf("%s%s\n", kClientNotice, port::desktop::TakeVideoNotice().c_str());
    std::fflush(stdout);
    port::desktop::ShowAppWindow(window, port::desktop::kShowNormal);
    // The window's own cursor: a square of the cursor's colour.
    std::vector<std::uint8_t> square;
    for (int i = 0; i < kWaylandCursorSide * kWaylandCursorSide; ++i)
        square.insert(square.end(), {kWaylandCursor[0], kWaylandCursor[1], kWaylandCursor[2], 255});
    port::desktop::SetCursor(
        port::desktop::CreateColorCursor(square, kWaylandCursorSide, kWaylandCursorSide, 0, 0));
    FeatureLevel levels[] = {FeatureLevel::Level_11_0};
    FeatureLevel level{};
    Ref<Device> device;
    Ref<DeviceContext> context;
    ASSERT_EQ(CreateDevice(levels, device.put(), &level, context.put()), Result::Ok) << SDL_GetError();
    SwapChainDesc desc;
    desc.bufferDesc = {kWaylandWidth, kWaylandHeight, {60, 1}, Format::R8G8B8A8_UNORM, 0, 0};
    desc.bufferUsage = UsageFlags::RenderTargetOutput;
    desc.bufferCount = 2;
    desc.outputWindow = port::desktop::GetNativeWindow(window);
    Ref<SwapChain> chain;
    ASSERT_EQ(device->CreateSwapChain(desc, chain.put()), Result::Ok);
    Ref<Texture2D> buffer;
    ASSERT_EQ(chain->GetBuffer(0, buffer.put()), Result::Ok);
    Ref<RenderTargetView> view;
    ASSERT_EQ(device->CreateRenderTargetView(buffer.get(), nullptr, view.put()), Result::Ok);
    const float colour[4] = {kWaylandColour[0] / 255.0f, kWaylandColour[1] / 255.0f,
                             kWaylandColour[2] / 255.0f, 1.0f};
    bool told = false;
    // Frames until the test closes the input (the deadline guards a test that ended without it).
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end)
    {
        port::desktop::Message m;
        while (port::desktop::PeekMessage(m)) port::desktop::DispatchMessage(m);
        context->ClearRenderTargetView(view.get(), colour);
        ASSERT_EQ(chain->Present(0, 0), Result::Ok);
        if (!told)
        {
            std::printf("%s%s\n", kClientLine, SDL_GetCurrentVideoDriver());
            std::fflush(stdout);
            told = true;
        }
        pollfd p{0, POLLIN, 0};
        char byte = 0;
        if (::poll(&p, 1, 20) > 0 && ::read(0, &byte, 1) <= 0) break;
    }
    view.reset();
    buffer.reset();
    chain.reset();
    context.reset();
    device.reset();
    port::desktop::DestroyAppWindow(window);
}

// A compositor of the test's own: Weston on a fresh socket in a private runtime folder.
class DesktopWayland : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(std::system("command -v weston >/dev/null 2>&1"), 0)
            << "no weston (scripts/setup --test installs it)";
        const char* temporary = std::getenv("TMPDIR");
        std::string pattern =
            std::string(temporary && *temporary == '/' ? temporary : "/tmp") + "/tarvo_wayland_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        // Private, as Wayland wants its runtime folder.
        runtime = (folder / "run").string();
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        socket = "tarvo-test-" + std::to_string(::getpid());
        westonLog = (folder / "weston.log").string();
        clientLog = (folder / "client.log").string();
    }
    void TearDown() override
    {
        client.End();
        weston.End();
        std::error_code ec;
        if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    }
    // Weston with the backend's arguments, shown on the X display where one is given; false when its
    // socket does not come.
    bool StartWeston(std::vector<std::string> arguments, const std::string& display)
    {
        arguments.insert(arguments.begin(), "weston");
        for (const char* a : {"--width=320", "--height=240", "--idle-time=0", "--no-config"})
            arguments.push_back(a);
        arguments.push_back("--socket=" + socket);
        if (!weston.Start(arguments,
                          {{"XDG_RUNTIME_DIR", runtime}, {"WAYLAND_DISPLAY", ""}, {"DISPLAY", display}},
                          westonLog, false))
            return false;
        const auto ready = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!std::filesystem::exists(runtime + "/" + socket) && std::chrono::steady_clock::now() < ready &&
               ::waitpid(weston.pid, nullptr, WNOHANG) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return std::filesystem::exists(runtime + "/" + socket);
    }
    // This program's client test on the compositor, with no X display; driver: SDL_VIDEODRIVER
    // (empty: none named). Its first line names the driver that drew.
    bool StartClient(const std::string& driver)
    {
        return client.Start({"/proc/self/exe", "--gtest_filter=DesktopWaylandClient.*", "--gtest_also_run_disabled_tests", "--gtest_brief=1"},
                            {
                                {"XDG_RUNTIME_DIR", runtime},
                                {"WAYLAND_DISPLAY", socket},
                                {"DISPLAY", ""},
                                {"SDL_VIDEODRIVER", driver},
                                {"TARVO_WAYLAND_CLIENT", "1"},
                                // Mesa's OpenGL leaks at exit (the GL test programs run so too).
                                {"ASAN_OPTIONS", "detect_leaks=0"},
                            },
                            clientLog, true);
    }
    std::string Logs() const
    {
        return "client: " + WaylandRead(clientLog) + "\nweston: " + WaylandRead(westonLog);
    }

    std::filesystem::path folder;
    std::string runtime, socket, westonLog, clientLog;
    WaylandChild weston, client;
};

TEST_F(DesktopWayland, TheWindowComesUpDrawsShowsItsCursorTakesClicksKeysAndTextAndSharesTheClipboard)
{
    // Weston's X11 backend has a seat: the virtual display's pointer and keyboard.
    XScreen screen;
    ASSERT_TRUE(screen.Start(640, 480)) << "Xvfb cannot start (scripts/setup --test installs it)";
    if (!StartWeston({"--backend=x11-backend.so", "--use-pixman"}, screen.Name()))
        FAIL() << "weston cannot start: " << WaylandRead(westonLog);
    ASSERT_TRUE(StartClient("wayland"));
    std::string line;
    ASSERT_TRUE(WaylandAwaitLine(client, kClientLine, line, 60))
        << "the client presented nothing: " << Logs();
    EXPECT_EQ(line, std::string(kClientLine) + "wayland");

    // The compositor's output on the display shows the window's colour over the window's area.
    const std::array<uint8_t, 3> colour = {uint8_t(kWaylandColour[0]), uint8_t(kWaylandColour[1]),
                                           uint8_t(kWaylandColour[2])};
    std::optional<ScreenBox> box;
    const auto shown = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!box && std::chrono::steady_clock::now() < shown)
        box = screen.Read().find(colour, 2, kWaylandWidth * kWaylandHeight * 9 / 10);
    ASSERT_TRUE(box) << "the window's colour is not on the compositor's output";
    EXPECT_EQ(box->width, kWaylandWidth);
    EXPECT_EQ(box->height, kWaylandHeight);

    // A click into the window and a key reach its procedure.
    screen.Click(box->centreX(), box->centreY());
    EXPECT_TRUE(WaylandAwaitLine(client, std::string(kClientInput) + "button", line, 20)) << Logs();
    // Over the window the compositor draws the window's cursor at the pointer.
    std::optional<ScreenBox> cursor;
    const auto drawn = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!cursor && std::chrono::steady_clock::now() < drawn)
        cursor = screen.Read().find({kWaylandCursor[0], kWaylandCursor[1], kWaylandCursor[2]}, 2,
                                    kWaylandCursorSide * kWaylandCursorSide * 9 / 10);
    ASSERT_TRUE(cursor) << "no cursor of the window's colour";
    EXPECT_EQ(cursor->left, box->centreX());
    EXPECT_EQ(cursor->top, box->centreY());
    screen.Key("a");
    EXPECT_TRUE(WaylandAwaitLine(client, std::string(kClientInput) + "key 65", line, 20)) << Logs();
    // The typed text too (SDL's text input through the compositor's keyboard).
    EXPECT_TRUE(WaylandAwaitLine(client, std::string(kClientInput) + "char 97", line, 20)) << Logs();

    // The clipboard between the window and another Wayland program (wl-clipboard's tools).
    if (std::system("command -v wl-copy >/dev/null 2>&1 && command -v wl-paste >/dev/null 2>&1") == 0)
    {
        const std::vector<std::pair<std::string, std::string>> wayland = {
            {"XDG_RUNTIME_DIR", runtime}, {"WAYLAND_DISPLAY", socket}, {"DISPLAY", ""}};
        screen.Key("c");
        ASSERT_TRUE(WaylandAwaitLine(client, std::string(kClientInput) + "char 99", line, 20)) << Logs();
        const std::string pasted = (folder / "pasted").string();
        std::string got;
        // The copy is on the way once the key is handled; the other program reads it.
        for (int attempt = 0; attempt < 50 && got != "copied in the window"; ++attempt)
        {
            WaylandChild paste;
            std::filesystem::remove(pasted);
            ASSERT_TRUE(paste.Start({"wl-paste", "--no-newline"}, wayland, pasted, false));
            paste.Wait(20);
            got = WaylandRead(pasted);
        }
        EXPECT_EQ(got, "copied in the window");
        WaylandChild copy;
        ASSERT_TRUE(copy.Start({"wl-copy", "--foreground", "copied on the desktop"}, wayland,
                               (folder / "copy.log").string(), false));
        bool read = false;
        for (int attempt = 0; attempt < 50 && !read; ++attempt)
        {
            screen.Click(box->centreX(), box->centreY());
            screen.Key("v");
            read = WaylandAwaitLine(client, std::string(kClientInput) + "clipboard ", line, 20) &&
                   line == std::string(kClientInput) + "clipboard copied on the desktop";
        }
        EXPECT_TRUE(read) << line << "\n" << Logs();
    }
    else
        std::printf("wl-clipboard's tools are not here: the clipboard is not tried\n");

    // The input's end lets the client close its window and end well.
    ::close(client.input);
    client.input = -1;
    EXPECT_EQ(client.Wait(30), 0) << Logs();
}

// A compositor without a seat (Weston's headless backend has no keyboard or pointer): SDL's Wayland
// driver would crash in its start, so the window is drawn offscreen and the program says why.
TEST_F(DesktopWayland, ACompositorWithoutASeatLeavesTheWindowOffscreenWithANotice)
{
    if (!StartWeston({"--backend=headless-backend.so"}, ""))
        FAIL() << "weston cannot start its headless backend: " << WaylandRead(westonLog);
    for (const char* driver : {"", "wayland"})
    {
        SCOPED_TRACE(std::string("SDL_VIDEODRIVER=") + driver);
        ASSERT_TRUE(StartClient(driver));
        std::string line;
        ASSERT_TRUE(WaylandAwaitLine(client, kClientNotice, line, 60)) << "no notice: " << Logs();
        EXPECT_EQ(line,
                  std::string(kClientNotice) +
                      "the Wayland display offers no seat (no keyboard or pointer): the window is drawn "
                      "offscreen");
        ASSERT_TRUE(WaylandAwaitLine(client, kClientLine, line, 60))
            << "the client presented nothing: " << Logs();
        EXPECT_EQ(line, std::string(kClientLine) + "offscreen");
        ::close(client.input);
        client.input = -1;
        EXPECT_EQ(client.Wait(30), 0) << Logs();
        client.End();
    }
}
