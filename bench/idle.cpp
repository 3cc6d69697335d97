// What the idle client costs beside a program that draws its room at 60 frames a second. The
// release tree's program runs as a user starts it (scripts/run against the local world, on a
// virtual X display, Mesa's software rasteriser with the program's own LP_NUM_THREADS) and is
// driven by mouse and keyboard; over a span of seconds (TARVO_IDLE_SECONDS, default 30) the CPU
// time of its process tree (the program and its browser's processes, not the world) and the frames
// it presents (a preloaded counter of whole and partial presents) are read in five states: the
// sign-in form alone ("form"), in the room Meadow idle ("room"), with a static web panel open
// ("panel"), the window unfocused ("unfocused") and minimized ("minimized"); the room's span starts
// once the screen has settled (20 s on end with no more frames than the idle poses draw, each of
// them changing only a part of the window), and the output says when. The peer is the room-frame
// benchmark's raw OpenGL room drawn at 60 frames a second in the same run (bench_room-frame's paced
// peer, a process of its own on the same display). Each state gives ours:idle_<state> and
// peer:idle_<state> (CPU seconds over the span) in the Google Benchmark JSON file of
// --benchmark_out, so that scripts/bench prints `ratio idle_<state> <ours/peer>`; the walk check
// (frames presented over a scripted 5 s walk against the frame timer's rate) and a table of cores
// and frames per state go to standard output. It has no twin linked with the C library's allocator:
// the peer is a program of its own, which scripts/bench runs as bench_room-frame_system.
// Xlib's macros (None, Bool) must come after the test framework's headers.
#include <gtest/gtest.h>

#include "real_run.h"
#include "real_steps_buy.h"

#include "port/kernel/kernel_system.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace
{
std::string g_Out;       // --benchmark_out
std::string g_Program;   // argv[0]
double g_Seconds = 30.0; // the span of each state

struct Span
{
    double cpu = 0.0;     // seconds of CPU over the span
    double wall = 0.0;    // seconds the span took
    uint64_t frames = 0;  // frames presented over it
    uint64_t parts = 0;   // of which changed only a part of the window
};

// The CPU ticks of a process and its waited children (utime, stime, cutime, cstime); 0 when gone.
uint64_t IdleTicks(pid_t pid)
{
    const std::string stat = RealRunRead("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    uint64_t sum = 0;
    for (int i = 3; i <= 17 && rest >> field; ++i)
        if (i >= 14) sum += std::strtoull(field.c_str(), nullptr, 10);
    return sum;
}

// The processes of the system by their parent.
std::multimap<pid_t, pid_t> IdleChildren()
{
    std::multimap<pid_t, pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc"))
    {
        const pid_t pid = pid_t(std::atoi(entry.path().filename().c_str()));
        if (pid <= 0) continue;
        const std::string stat = RealRunRead(entry.path().string() + "/stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 2));
        std::string state;
        pid_t parent = 0;
        rest >> state >> parent;
        children.emplace(parent, pid);
    }
    return children;
}

// The program's process: the one named tarvo whose folder is the run's.
pid_t IdleProgram(const RealRun& run)
{
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::canonical(run.Run(), ec);
    for (const auto& entry : std::filesystem::directory_iterator("/proc"))
    {
        const pid_t pid = pid_t(std::atoi(entry.path().filename().c_str()));
        if (pid <= 0) continue;
        std::string name = RealRunRead(entry.path().string() + "/comm");
        while (!name.empty() && name.back() == '\n') name.pop_back();
        if (name != "tarvo") continue;
        if (std::filesystem::read_symlink(entry.path() / "cwd", ec) == folder) return pid;
    }
    return -1;
}

// The CPU seconds of the program and every process below it.
double IdleTreeSeconds(pid_t program)
{
    const std::multimap<pid_t, pid_t> children = IdleChildren();
    std::vector<pid_t> walk{program};
    uint64_t ticks = 0;
    while (!walk.empty())
    {
        const pid_t pid = walk.back();
        walk.pop_back();
        ticks += IdleTicks(pid);
        const auto [from, to] = children.equal_range(pid);
        for (auto it = from; it != to; ++it) walk.push_back(it->second);
    }
    return double(ticks) / double(sysconf(_SC_CLK_TCK));
}

// The counter's frames presented, and of them (second) those that changed only a part of the window.
std::pair<uint64_t, uint64_t> IdleCounts(const std::string& counter)
{
    const std::string text = RealRunRead(counter);
    char* end = nullptr;
    const uint64_t frames = std::strtoull(text.c_str(), &end, 10);
    return {frames, std::strtoull(end, nullptr, 10)};
}

uint64_t IdleFrames(const std::string& counter)
{
    return IdleCounts(counter).first;
}

// The span measured: CPU of the tree and frames presented, from now on for the seconds.
Span IdleMeasure(pid_t program, const std::string& counter, double seconds)
{
    Span span;
    const auto start = std::chrono::steady_clock::now();
    const double cpu = IdleTreeSeconds(program);
    const auto [frames, parts] = IdleCounts(counter);
    const auto end = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                 std::chrono::duration<double>(seconds));
    RealRunUntil(int(seconds) + 5, [&] { return std::chrono::steady_clock::now() >= end; });
    span.cpu = IdleTreeSeconds(program) - cpu;
    const auto [framesAfter, partsAfter] = IdleCounts(counter);
    span.frames = framesAfter - frames;
    span.parts = partsAfter - parts;
    span.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return span;
}

// Lets the screen settle for the seconds (the page's paints and the last fades end).
void IdleSettle(double seconds = 3.0)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                            std::chrono::duration<double>(seconds));
    RealRunUntil(int(seconds) + 2, [&] { return std::chrono::steady_clock::now() >= end; });
}

// Waits until the screen has settled: kQuiet seconds on end in which each second the program
// presented no more frames than the idle poses draw and each of them changed only a part of the
// window (a window sliding or fading, such as the sign-in notification that closes by itself some
// seconds after it opened, draws whole frames), for up to the seconds given. The seconds waited, or
// a negative number when it did not settle.
double IdleSettleFrames(const std::string& counter, double seconds)
{
    constexpr uint64_t kPoseFrames = 16; // the idle poses' 15 a second, and one for the second's edges
    constexpr double kQuiet = 20.0;
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                 std::chrono::duration<double>(seconds));
    auto quietSince = start;
    while (std::chrono::steady_clock::now() < end)
    {
        const auto [frames, parts] = IdleCounts(counter);
        const auto next = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        RealRunUntil(3, [&] { return std::chrono::steady_clock::now() >= next; });
        const auto [framesAfter, partsAfter] = IdleCounts(counter);
        const auto now = std::chrono::steady_clock::now();
        if (framesAfter - frames > kPoseFrames || framesAfter - frames != partsAfter - parts) quietSince = now;
        if (std::chrono::duration<double>(now - quietSince).count() >= kQuiet)
            return std::chrono::duration<double>(now - start).count();
    }
    return -1.0;
}

// The peer's CPU seconds and frames over the span: bench_room-frame's paced peer on the display.
Span IdlePeer(const std::string& display, double seconds)
{
    Span span;
    const std::filesystem::path dir = std::filesystem::path(g_Program).parent_path();
    std::filesystem::path peer = dir / "bench_room-frame_system";
    if (!std::filesystem::exists(peer)) peer = dir / "bench_room-frame";
    const std::string out = (std::filesystem::temp_directory_path() / ("tarvo_idle_peer_" + std::to_string(::getpid()) + ".json")).string();
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::setenv("TARVO_ROOM_FRAME_PACED_SECONDS", std::to_string(seconds).c_str(), 1);
        ::setenv("DISPLAY", display.c_str(), 1);
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
        const std::string outArg = "--benchmark_out=" + out;
        ::execl(peer.c_str(), peer.c_str(), "--benchmark_filter=^paced:frame_room_peer/", outArg.c_str(),
                "--benchmark_out_format=json", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        ADD_FAILURE() << "the peer " << peer << " did not run";
        return span;
    }
    const nlohmann::json results = nlohmann::json::parse(RealRunRead(out), nullptr, false);
    std::filesystem::remove(out);
    if (results.is_discarded() || !results.contains("benchmarks") || results["benchmarks"].empty())
    {
        ADD_FAILURE() << "the peer wrote no result";
        return span;
    }
    const nlohmann::json& b = results["benchmarks"][0];
    span.cpu = b.value("cpu_seconds", 0.0);
    span.wall = b.value("seconds", 0.0);
    span.frames = uint64_t(b.value("frames", 0.0));
    return span;
}

// The client's top-level window on the display (the largest one shown).
Window IdleClientWindow(Display* display)
{
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr, found = 0;
    unsigned count = 0, largest = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count; ++i)
    {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable) continue;
        if (unsigned(a.width * a.height) > largest) largest = unsigned(a.width * a.height), found = children[i];
    }
    if (children) XFree(children);
    return found;
}

// What a window manager does when the user minimizes the window: the state hidden, then unmapped;
// and the way back.
void IdleMinimize(Display* display, Window window, bool minimized)
{
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom hidden = XInternAtom(display, "_NET_WM_STATE_HIDDEN", False);
    if (minimized)
    {
        XChangeProperty(display, window, state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&hidden), 1);
        XUnmapWindow(display, window);
    }
    else
    {
        XChangeProperty(display, window, state, XA_ATOM, 32, PropModeReplace, nullptr, 0);
        XMapWindow(display, window);
    }
    XFlush(display);
}

void IdleWriteResults(const std::map<std::string, std::pair<Span, Span>>& states)
{
    nlohmann::json benchmarks = nlohmann::json::array();
    for (const auto& [state, sides] : states)
        for (const auto& [side, span] : {std::pair{"ours", sides.first}, std::pair{"peer", sides.second}})
        {
            const std::string name = std::string(side) + ":idle_" + state;
            benchmarks.push_back({{"name", name}, {"run_name", name}, {"run_type", "iteration"}, {"iterations", 1},
                                  {"real_time", span.wall * 1e3}, {"cpu_time", span.cpu * 1e3}, {"time_unit", "ms"},
                                  {"frames", double(span.frames)}});
        }
    if (g_Out.empty()) return;
    std::ofstream(g_Out) << nlohmann::json{{"context", nlohmann::json::object()}, {"benchmarks", benchmarks}}.dump(1);
}
} // namespace

TEST(Idle, TheIdleClientCostsLittleBesideAProgramDrawingItsRoom)
{
    // scripts/bench installs Xvfb (scripts/setup --test) before it runs this program.
    ASSERT_EQ(::system("command -v Xvfb >/dev/null 2>&1"), 0)
        << "Xvfb is not installed on this machine: scripts/setup --test installs it";
    if (const char* seconds = std::getenv("TARVO_IDLE_SECONDS"); seconds && std::atof(seconds) > 0.0)
        g_Seconds = std::atof(seconds);
    XScreen screen;
    ASSERT_TRUE(screen.Start()) << "Xvfb did not start";
    Display* display = XOpenDisplay(screen.Name().c_str());
    ASSERT_NE(display, nullptr);
    std::map<std::string, std::pair<Span, Span>> states;

    // The peer first, alone on the machine's share of this run.
    const Span peer = IdlePeer(screen.Name(), g_Seconds);
    if (HasFailure()) return;

    RealRun run(screen.Name());
    const std::string counter = run.Folder() + "/frames";
    const std::filesystem::path shim = std::filesystem::path(g_Program).parent_path() / "libtarvo_idle_swap_count.so";
    ASSERT_TRUE(std::filesystem::exists(shim)) << shim;
    ::setenv("LD_PRELOAD", std::filesystem::absolute(shim).c_str(), 1);
    ::setenv("TARVO_SWAP_COUNT", counter.c_str(), 1);
    ASSERT_TRUE(run.Start());
    ::unsetenv("LD_PRELOAD");
    ASSERT_TRUE(RealRunUntil(120, [&] { return RealRunLogHas(run, "< GET /en/login"); })) << run.Errors();
    std::optional<ScreenBox> button;
    ASSERT_TRUE(RealRunFindButton(screen, button)) << run.Log();
    const pid_t program = IdleProgram(run);
    ASSERT_GT(program, 0);
    const auto report = [&](const char* state, const Span& ours)
    {
        states[state] = {ours, peer};
        // Written after each state, so that a run that fails later keeps what it measured.
        IdleWriteResults(states);
        std::printf("%-10s %6.2f cores %7.1f frames/s (%5.1f partial) %8.1f ms CPU/s | peer %6.2f cores %5.1f frames/s | ratio %.3f\n",
                    state, ours.cpu / ours.wall, double(ours.frames) / ours.wall, double(ours.parts) / ours.wall,
                    1e3 * ours.cpu / ours.wall,
                    peer.cpu / peer.wall, double(peer.frames) / peer.wall, peer.cpu > 0 ? ours.cpu / peer.cpu : 0.0);
        std::fflush(stdout);
    };

    // (e) The sign-in form alone.
    IdleSettle();
    report("form", IdleMeasure(program, counter, g_Seconds));

    // Signed in, into Meadow through the rooms strip as a user enters; the room shows an avatar on
    // its floor (the labels and the hint may cover the other).
    auto clicked = std::chrono::steady_clock::now();
    RealRunSignIn(screen, run, button, clicked);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(RealRunUntil(20, [&] { return !screen.Read().find(kWorldButtonColour).has_value(); }));
    const std::optional<ScreenBox> client = screen.LargestWindow();
    ASSERT_TRUE(client.has_value());
    RealRunEnterFromTheStrip(screen, run, *client);
    if (HasFatalFailure()) return;
    std::vector<ScreenBox> avatars;
    ASSERT_TRUE(RealRunUntil(180, [&] { return !(avatars = screen.Read().regions(kWorldSkinColour)).empty(); }))
        << RealRunShot(screen.Read(), "tarvo-idle-room.ppm");
    RealRunFloorShows(screen, run, *client, avatars);
    IdleSettle(5.0);

    // (a) In the room, idle: the span starts once no window moves (the sign-in notification closes
    // with an animation of its own), which the output says.
    const double settled = IdleSettleFrames(counter, 90.0);
    if (settled >= 0.0)
        std::printf("room       the screen settled %.1f s after the 5 s pause (20 s on end of no more than the idle "
                    "poses' frames, each changing a part of the window)\n",
                    settled);
    else
        std::printf("room       the screen did not settle within 90 s after the 5 s pause: measured as it is\n");
    report("room", IdleMeasure(program, counter, g_Seconds));

    // The walk: double clicks on a free point of the floor and on one beside the resident by turns
    // until alice walks (the first selection after the start goes no further), then one each second
    // between the two, for five seconds.
    {
        std::vector<ScreenBox> avatars;
        ASSERT_TRUE(RealRunUntil(20, [&] { return !(avatars = screen.Read().regions(kWorldSkinColour)).empty(); }))
            << "no avatar in view before the walk; the screen is in " << RealRunShot(screen.Read(), "tarvo-idle-walk.ppm");
        const ScreenBox resident = *std::max_element(avatars.begin(), avatars.end(), [](const ScreenBox& a, const ScreenBox& b)
                                                     { return a.width * a.height < b.width * b.height; });
        ScreenImage last;
        const std::optional<std::pair<int, int>> floor = RealRunSeeAFreeFloorPoint(screen, *client, last);
        const int points[2][2] = {{floor ? floor->first : resident.centreX() + 82, floor ? floor->second : resident.centreY() + 10},
                                  {resident.centreX() + 82, resident.centreY() + 10}};
        const auto walks = [&] { return RealRunLines(run.Log(), {"room1 ", " < ", " beha 0 17 ", "UserWalk"}); };
        const size_t before = walks();
        // Both points by turns: a point on a label or a window selects no walk. The walk measured
        // starts from the point clicked last.
        int at = 1;
        for (int click = 0; click < 6 && walks() == before; ++click)
        {
            at = click % 2;
            screen.Click(points[at][0], points[at][1]);
            screen.Click(points[at][0], points[at][1]);
            RealRunUntil(1, [&] { return walks() > before; });
        }
        EXPECT_GT(walks(), before) << "alice did not walk; the screen is in " << RealRunShot(screen.Read(), "tarvo-idle-walk.ppm")
                                   << ", the clicks at " << points[0][0] << "," << points[0][1] << " and " << points[1][0]
                                   << "," << points[1][1];
        const auto [frames, parts] = IdleCounts(counter);
        const auto start = std::chrono::steady_clock::now();
        for (int click = 0; click < 5; ++click)
        {
            const int to = (at + click + 1) % 2;
            screen.Click(points[to][0], points[to][1]);
            screen.Click(points[to][0], points[to][1]);
            const auto next = start + std::chrono::seconds(click + 1);
            RealRunUntil(3, [&] { return std::chrono::steady_clock::now() >= next; });
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const auto [framesAfter, partsAfter] = IdleCounts(counter);
        const double rate = double(framesAfter - frames) / wall;
        // The frame timer's rate: 60 a second on machines of a power class above 0, which every
        // machine with two processors or more is.
        const double timer = std::thread::hardware_concurrency() >= 2 ? 60.0 : 30.0;
        std::printf("walk       %.1f frames/s (%.1f partial) over %.1f s, %.2f of the frame timer's %.0f/s (%zu walks)\n",
                    rate, double(partsAfter - parts) / wall, wall, rate / timer, timer, walks() - before);
        std::fflush(stdout);
        EXPECT_GE(rate / timer, 0.9) << "the walk is not drawn at the frame timer's rate";
        IdleSettle(5.0);
    }

    // (b) A static web panel: the shop of items, as the link "ShowMenu(Items)" opens it.
    ASSERT_EQ(run.StartAgain("tarvo:ShowMenu(Items)"), 2);
    ASSERT_TRUE(RealRunUntil(30, [&] { return RealRunLogHas(run, "market/shop"); })) << run.Log();
    IdleSettle(8.0);
    report("panel", IdleMeasure(program, counter, g_Seconds));
    // Closed by its close button, 10 px left of the page's right edge and 19 px above its top.
    for (const ScreenBox& page : screen.Read().regions({255, 255, 255}, 0, 40000))
        if (page.width >= 300 && page.height >= 300)
        {
            screen.Click(page.left + page.width - 10, page.top - 19);
            break;
        }
    IdleSettle();

    // (c) Unfocused: another window takes the input focus.
    const Window other = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 50, 50, 0, 0, 0);
    XMapWindow(display, other);
    XSync(display, False);
    RealRunUntil(5, [&] {
        XWindowAttributes a;
        return XGetWindowAttributes(display, other, &a) && a.map_state == IsViewable;
    });
    XSetInputFocus(display, other, RevertToParent, CurrentTime);
    XSync(display, False);
    IdleSettle();
    report("unfocused", IdleMeasure(program, counter, g_Seconds));

    // (d) Minimized.
    const Window window = IdleClientWindow(display);
    ASSERT_NE(window, 0u);
    IdleMinimize(display, window, true);
    IdleSettle();
    report("minimized", IdleMeasure(program, counter, g_Seconds));
    IdleMinimize(display, window, false);
    XDestroyWindow(display, other);
    XCloseDisplay(display);

    std::printf("load average at the end: %s", RealRunRead("/proc/loadavg").c_str());
    IdleWriteResults(states);
    EXPECT_TRUE(run.Running()) << run.Errors();
}

int main(int argc, char** argv)
{
    g_Program = argv[0];
    // The client's own rasteriser threads, for the peer too.
    port::kernel::LimitSoftwareRasteriserThreads();
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i)
    {
        const std::string_view arg(argv[i]);
        if (arg.starts_with("--benchmark_out="))
            g_Out = std::string(arg.substr(16));
        else if (!arg.starts_with("--benchmark_"))
            rest.push_back(argv[i]);
    }
    int count = int(rest.size());
    ::testing::InitGoogleTest(&count, rest.data());
    return RUN_ALL_TESTS();
}
