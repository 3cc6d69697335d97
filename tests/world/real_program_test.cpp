// The real program as a user meets it: scripts/run with this build's tree on a virtual X display,
// driven by mouse and keyboard and checked on the screen and in the world's log.
#if TARVO_X11_TEST
#include "world.h"
#include "x_screen.h"
#include "base/os_string_conversion.h"
#include "files/mos_file.h"
#include "files/mos_pack_file.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "picture/pig_bitmap.h"
#include "picture/pig_picture.h"
#include "port/kernel/kernel_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <regex>
#include <sstream>
#include <string_view>
#include <thread>

namespace
{
std::string RealRunRead(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// scripts/run in a process group of its own, in a fresh home, on the display.
class RealRun
{
public:
    explicit RealRun(const std::string& display)
    {
        const char* temporary = std::getenv("TMPDIR");
        std::string pattern = std::string(temporary && *temporary == '/' ? temporary : "/tmp") + "/tarvo_real_XXXXXX";
        if (::mkdtemp(pattern.data())) folder_ = pattern;
        display_ = display;
    }
    ~RealRun()
    {
        End();
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }
    std::string Run() const { return folder_ + "/run"; }
    std::string Log() const { return RealRunRead(Run() + "/world.log"); }
    std::string Errors() const { return RealRunRead(folder_ + "/run.err"); }

    std::string Home() const { return folder_ + "/home"; }
    // The environment of the run's programs.
    void SetEnvironment() const
    {
        ::unsetenv("WAYLAND_DISPLAY");
        const std::pair<const char*, std::string> environment[] = {
            {"HOME", Home()},
            {"XDG_CONFIG_HOME", Home() + "/.config"},
            {"XDG_DATA_HOME", Home() + "/.local/share"},
            {"XDG_CACHE_HOME", Home() + "/.cache"},
            {"XDG_STATE_HOME", Home() + "/.local/state"},
            {"XDG_RUNTIME_DIR", Home() + "/run"},
            {"TARVO_TEST_HOME", Home()},
            {"TARVO_RUN_TREE", tree_},
            {"TARVO_RUN_FOLDER", Run()},
            {"TARVO_WORLD_PORT", "0"},
            {"DISPLAY", display_},
            {"SDL_VIDEODRIVER", "x11"},
            {"SDL_AUDIODRIVER", "dummy"},
            {"ASAN_OPTIONS", "detect_leaks=0"},
        };
        for (const auto& [name, value] : environment) ::setenv(name, value.c_str(), 1);
        if (worldArgs_.empty())
            ::unsetenv("TARVO_WORLD_ARGS");
        else
            ::setenv("TARVO_WORLD_ARGS", worldArgs_.c_str(), 1);
    }
    std::string Folder() const { return folder_; }
    // The build tree the next start runs (this build's by default) and the world's further arguments.
    void SetTree(const std::string& tree) { tree_ = tree; }
    void SetWorldArgs(const std::string& args) { worldArgs_ = args; }
    // The program started again in the run folder with the argument, as a user starts a second
    // instance, in the run's process group; its exit code, -1000 when it ran longer than the seconds.
    int StartAgain(const std::string& argument, int seconds = 20) const
    {
        if (pid_ <= 0) return -1;
        const pid_t second = ::fork();
        if (second < 0) return -1;
        if (second == 0)
        {
            ::setpgid(0, pid_);
            const std::string err = folder_ + "/again.err";
            if (!std::freopen(err.c_str(), "a", stderr) || !std::freopen(err.c_str(), "a", stdout)) ::_exit(126);
            SetEnvironment();
            if (::chdir(Run().c_str()) != 0) ::_exit(126);
            ::execl("./tarvo", "tarvo", argument.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        int status = 0;
        while (std::chrono::steady_clock::now() < end)
        {
            if (::waitpid(second, &status, WNOHANG) == second) return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(second, SIGKILL);
        ::waitpid(second, &status, 0);
        return -1000;
    }

    bool Start()
    {
        if (folder_.empty()) return false;
        const std::string home = Home();
        for (const char* sub : {"/.config", "/.local/share", "/.cache", "/.local/state", "/run"})
            std::filesystem::create_directories(home + sub);
        // A runtime folder of its own: the single-instance lock and the pipe of an in-process client
        // of this program must not meet the real one.
        std::filesystem::permissions(home + "/run", std::filesystem::perms::owner_all);
        pid_ = ::fork();
        if (pid_ < 0) return false;
        if (pid_ == 0)
        {
            ::setpgid(0, 0);
            const std::string err = folder_ + "/run.err", out = folder_ + "/run.out";
            if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr)) ::_exit(126);
            SetEnvironment();
            const std::string script = std::string(TARVO_SOURCE_DIR) + "/scripts/run";
            ::execl("/bin/bash", "bash", script.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::setpgid(pid_, pid_);
        return true;
    }
    // SIGTERM to the group; the script's exit code, -1000 when it took longer than the seconds.
    int End(int seconds = 10)
    {
        if (pid_ <= 0) return code_;
        ::kill(-pid_, SIGTERM);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        int status = 0;
        while (std::chrono::steady_clock::now() < end)
        {
            if (::waitpid(pid_, &status, WNOHANG) == pid_)
            {
                // What the script left of its group goes too.
                ::kill(-pid_, SIGKILL);
                pid_ = -1;
                return code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return code_ = -1000;
    }
    bool Running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

private:
    std::string folder_, display_;
    std::string tree_ = TARVO_BUILD_DIR, worldArgs_;
    pid_t pid_ = -1;
    int code_ = -1;
};

// Polls the condition until it holds or the seconds have passed.
bool RealRunUntil(int seconds, const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end)
    {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

bool RealRunLogHas(const RealRun& run, const std::string& text)
{
    return run.Log().find(text) != std::string::npos;
}

// A picture of the pack, as the client draws it (top row first); empty when it cannot be read.
ScreenPicture RealRunPicture(const std::string& pack, const char* name)
{
    ScreenPicture out;
    auto* depot = new MOS_PackFile::Depot(OS_ToFileName(port::kernel::ProgramPath(pack)), 0x22);
    if (!depot->Depot_IsOpen())
    {
        delete depot;
        return out;
    }
    if (!MOS_PackFile::GetInstance().PackFile_AddDepot(depot)) return out;
    PIG_Bitmap32 bitmap;
    if (PIG_LoadFileToBitmap(MOS_FileName(name), bitmap, 0, PIG_Picture::NO_PIXEL_LIMIT, 0) == 1)
    {
        out.width = bitmap.Bitmap_GetWidth();
        out.height = bitmap.Bitmap_GetHeight();
        for (int32_t y = 0; y < out.height; ++y)
            for (int32_t x = 0; x < out.width; ++x)
            {
                const auto& p = bitmap.Bitmap_GetRow(y)[x];
                out.pixels.push_back({p.r, p.g, p.b, p.a});
            }
    }
    MOS_PackFile::GetInstance().PackFile_DeleteAllDepots();
    return out;
}

// A screen of one colour with the picture's pixels at (left, top), shifted by the level on each channel.
ScreenImage RealRunScreenWith(const ScreenPicture& picture, int left, int top, int level)
{
    ScreenImage screen;
    screen.width = 40, screen.height = 30;
    screen.pixels.assign(size_t(screen.width * screen.height), {10, 20, 30});
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
        {
            const auto& p = picture.pixels[size_t(y * picture.width + x)];
            if (p[3] != 255) continue;
            auto& s = screen.pixels[size_t((top + y) * screen.width + left + x)];
            for (int c = 0; c < 3; ++c) s[c] = uint8_t(std::clamp(p[c] + level, 0, 255));
        }
    return screen;
}

// The back colour of the skin's menus and message boxes.
constexpr std::array<uint8_t, 3> kRealRunMenuBack{235, 240, 248};

// The world's hat in its shop (content/world/world.json).
constexpr int kRealRunHatTemplate = 30;

// How often the text occurs in the log.
size_t RealRunCount(const std::string& log, const std::string& text)
{
    size_t count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) ++count;
    return count;
}

// The log's lines that hold every one of the texts.
size_t RealRunLines(const std::string& log, std::initializer_list<std::string_view> texts)
{
    size_t count = 0;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (std::all_of(texts.begin(), texts.end(),
                        [&](std::string_view text) { return line.find(text) != std::string::npos; }))
            ++count;
    return count;
}

// A chat text as the room's lines carry it inside their JSON ("t":"hi").
std::string RealRunSaid(const std::string& text)
{
    return R"(\\\"t\\\":\\\")" + text + R"(\\\")";
}

// The chat lines the client sent, each cut to its first 300 bytes, for a failure's message.
std::string RealRunChatSent(const std::string& log)
{
    std::string out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("room1 ", 0) == 0 && line.find(" < ") != std::string::npos &&
            line.find("chat_scene_send") != std::string::npos)
            out += line.substr(0, 300) + "\n";
    return out;
}

// Pixels between the point and the box (0 inside).
int RealRunDistance(const ScreenBox& box, int x, int y)
{
    const int dx = std::max({box.left - x, 0, x - (box.left + box.width - 1)});
    const int dy = std::max({box.top - y, 0, y - (box.top + box.height - 1)});
    return std::max(dx, dy);
}

// The world's sign-in button found at rest in the large browser panel (the panel may still move in).
bool RealRunFindButton(XScreen& screen, std::optional<ScreenBox>& button)
{
    std::optional<ScreenBox> last;
    return RealRunUntil(60,
                        [&]
                        {
                            const std::optional<ScreenBox> now = screen.Read().find(kWorldButtonColour);
                            const bool still = now && last && now->left == last->left && now->top == last->top &&
                                               now->width == last->width && now->height == last->height;
                            last = now;
                            if (still) button = now;
                            return still;
                        });
}

// Alice's name and password typed into the sign-in form's fields (at their offsets from its button)
// and the form posted by a click on the button; the time of that click.
void RealRunSignIn(XScreen& screen, const RealRun& run, std::optional<ScreenBox> button,
                   std::chrono::steady_clock::time_point& clicked)
{
    const WorldSignInLayout& form = kWorldSignInLayout;
    const auto on = [&](const WorldBox& box)
    {
        const double scale = double(button->width) / form.button.width;
        return ScreenBox{button->left + int((box.left - form.button.left) * scale),
                         button->top + int((box.top - form.button.top) * scale), int(box.width * scale),
                         int(box.height * scale)};
    };
    // The page may take input a moment after it shows: the fields are filled anew until it is posted.
    // A click into a field shows its focus, the typed text shows in it: each is waited for.
    const auto fill = [&](const WorldBox& field, const std::string& text)
    {
        const ScreenBox box = on(field);
        const auto before = screen.Read().region(box);
        screen.Click(box.centreX(), box.centreY());
        RealRunUntil(5, [&] { return screen.Read().region(box) != before; });
        const auto focused = screen.Read().region(box);
        screen.Key("End");
        screen.Key("BackSpace", 24);
        screen.Type(text);
        RealRunUntil(5, [&] { return screen.Read().region(box) != focused; });
    };
    const size_t posts = RealRunCount(run.Log(), "< POST /login");
    bool posted = false;
    for (int attempt = 0; attempt < 4 && !posted; ++attempt)
    {
        if (attempt > 0) ASSERT_TRUE(RealRunFindButton(screen, button)) << run.Log();
        fill(form.user, "alice");
        fill(form.password, "looking-glass");
        clicked = std::chrono::steady_clock::now();
        screen.Click(button->centreX(), button->centreY());
        posted = RealRunUntil(5, [&] { return RealRunCount(run.Log(), "< POST /login") > posts; });
    }
    ASSERT_TRUE(posted) << run.Log();
    ASSERT_TRUE(RealRunUntil(20, [&] { return RealRunLogHas(run, "sign-in of alice accepted"); })) << run.Log();
}

// A click as a user gives it on a busy machine: the pointer comes to rest on the point first, and
// the click is given again while its effect does not show (at most three times, 4 s each; once, with
// 20 s, where a second click would meet another control).
bool RealRunClickUntil(XScreen& screen, int x, int y, const std::function<bool()>& done, bool once = false)
{
    for (int attempt = 0; attempt < (once ? 1 : 3); ++attempt)
    {
        screen.Move(x, y);
        const ScreenBox around{x - 30, y - 15, 60, 30};
        std::vector<std::array<uint8_t, 3>> previous;
        RealRunUntil(1,
                     [&]
                     {
                         const auto now = screen.Read().region(around);
                         const bool still = now == previous;
                         previous = now;
                         return still;
                     });
        screen.Click(x, y);
        if (RealRunUntil(once ? 20 : 4, done)) return true;
    }
    return false;
}

// The image saved in the temporary folder; its path.
std::string RealRunShot(const ScreenImage& image, const char* name)
{
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    image.save(path);
    return path;
}

// Entering a room as a user does before any is open: the main menu's rooms button (centred 100 px
// above the window's bottom edge) opens the strip on alice's rooms; its first slot (120 px left of
// the centre, 130 px above the edge) shows the house of a room without a picture, and a click on it
// asks for room 1's token.
void RealRunEnterFromTheStrip(XScreen& screen, const RealRun& run, const ScreenBox& client)
{
    const ScreenPicture house = RealRunPicture(run.Run() + "/data.big", "gui\\default\\skin\\room_nopicture.tga");
    ASSERT_GT(house.width, 0);
    const auto& middle = house.pixels[size_t(house.height / 2 * house.width + house.width / 2)];
    const std::array<uint8_t, 3> wall{middle[0], middle[1], middle[2]};
    const int bottom = client.top + client.height, centre = client.left + client.width / 2;
    const ScreenBox slot{centre - 120 - 15, bottom - 130 - 15, 30, 30};
    const auto houseShown = [&]
    {
        const auto pixels = screen.Read().region(slot);
        return std::count_if(pixels.begin(), pixels.end(),
                             [&](const std::array<uint8_t, 3>& p)
                             {
                                 return std::abs(p[0] - wall[0]) <= 2 && std::abs(p[1] - wall[1]) <= 2 &&
                                        std::abs(p[2] - wall[2]) <= 2;
                             }) >= 20;
    };
    ASSERT_FALSE(houseShown());
    ASSERT_TRUE(RealRunClickUntil(screen, centre, bottom - 100, houseShown))
        << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-strip.ppm");
    const auto asked = [&]
    { return std::regex_search(run.Log(), std::regex(R"(scene_get_token \S*sceneid\\*":1\b)")); };
    EXPECT_FALSE(asked());
    EXPECT_TRUE(RealRunClickUntil(screen, slot.centreX(), slot.centreY(), asked)) << run.Log();
}

// The version with its last field one higher ("0.1.0.0" -> "0.1.0.1").
std::string RealRunNextVersion(const std::string& version)
{
    const size_t dot = version.rfind('.');
    return version.substr(0, dot + 1) + std::to_string(std::atoi(version.c_str() + dot + 1) + 1);
}
} // namespace

// A control is found by its own picture: its opaque pixels within two levels, its clear ones ignored.
TEST(RealProgram, AControlIsFoundByTheOpaquePixelsOfItsOwnPicture)
{
    // A corner: brown edge, light inside, clear outside (the clear pixels would never match the screen).
    ScreenPicture corner;
    corner.width = 4, corner.height = 3;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            corner.pixels.push_back(x + y < 1 ? std::array<uint8_t, 4>{0, 0, 0, 0}
                                    : x == 0 || y == 0 ? std::array<uint8_t, 4>{120, 90, 70, 255}
                                                       : std::array<uint8_t, 4>{248, 240, 235, 255});
    struct Case
    {
        int left, top, level;
        bool found;
    } const cases[] = {{0, 0, 0, true}, {36, 27, 2, true}, {7, 5, -2, true}, {7, 5, 3, false}, {7, 5, -3, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.top) + " level " + std::to_string(c.level));
        const std::optional<ScreenBox> box = RealRunScreenWith(corner, c.left, c.top, c.level).findPicture(corner);
        ASSERT_EQ(box.has_value(), c.found);
        if (c.found) EXPECT_TRUE(box->left == c.left && box->top == c.top && box->width == 4 && box->height == 3);
    }
    // Twice on the screen: both are counted, the first row's is returned.
    ScreenImage twice = RealRunScreenWith(corner, 20, 10, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            if (corner.pixels[size_t(y * 4 + x)][3] == 255)
                twice.pixels[size_t((2 + y) * 40 + 30 + x)] = {corner.pixels[size_t(y * 4 + x)][0],
                                                               corner.pixels[size_t(y * 4 + x)][1],
                                                               corner.pixels[size_t(y * 4 + x)][2]};
    int count = 0;
    const std::optional<ScreenBox> first = twice.findPicture(corner, 2, &count, 5);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(first->left == 30 && first->top == 2);
    // Stretched as a layout's scale draws it; a picture with no opaque pixel or larger than the
    // screen is never found.
    const ScreenPicture wide = corner.scaled(8, 6);
    EXPECT_TRUE(RealRunScreenWith(wide, 3, 4, 1).findPicture(wide).has_value());
    EXPECT_EQ(wide.pixels[size_t(5 * 8 + 7)], corner.pixels[size_t(2 * 4 + 3)]);
    ScreenPicture clear = corner;
    for (auto& p : clear.pixels) p[3] = 0;
    EXPECT_FALSE(RealRunScreenWith(corner, 0, 0, 0).findPicture(clear).has_value());
    EXPECT_FALSE(RealRunScreenWith(corner, 0, 0, 0).findPicture(corner.scaled(41, 3)).has_value());
}

// Signed in on the world's sign-in form with mouse and keyboard, the client logs in to the presence
// server as alice; the world's log holds neither her token nor her password; a click in the rooms strip
// enters room 1; she walks there, chats, whispers to the resident and shouts, the
// resident's hostile line and notice leave the client serving, she edits the room and is reminded of
// its picture, and links handed over try the hat on and open the shop; SIGTERM to the run's process
// group ends scripts/run with 0. A second run in the same folder, offered a newer version, updates
// the program in place, and the program started in its place signs alice in again.
TEST(RealProgram, ANewcomerSignsInEntersTheRoomWalksChatsAndTheProgramUpdatesItself)
{
    if (::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "no Xvfb";
    XScreen screen;
    ASSERT_TRUE(screen.Start()) << "Xvfb did not start";
    RealRun run(screen.Name());
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(run.Start());
    const auto shotOf = [](const ScreenImage& image, const char* name)
    {
        const std::string path = (std::filesystem::temp_directory_path() / name).string();
        image.save(path);
        return path;
    };

    // The program starts (under the sanitizers, with its browser): the version check, then the page.
    ASSERT_TRUE(RealRunUntil(120, [&] { return RealRunLogHas(run, "files/version.des.sig"); })) << run.Errors();
    EXPECT_TRUE(RealRunLogHas(run, "/files/version.des"));
    ASSERT_TRUE(RealRunUntil(60, [&] { return RealRunLogHas(run, "< GET /login"); })) << run.Log();

    // The form's button in the world's colour, at rest; the fields stand at their offsets from it.
    std::optional<ScreenBox> button;
    ASSERT_TRUE(RealRunFindButton(screen, button)) << run.Log();
    // The main menu's back picture, read from the run's pack and stretched across the client's
    // window as its layout does, lies along the window's bottom edge (half its 60 rows) once the
    // menu shows; not while the sign-in form does.
    const ScreenPicture back = RealRunPicture(run.Run() + "/data.big", "gui\\default\\skin\\back_fill.tga");
    ASSERT_GT(back.width, 0);
    const std::optional<ScreenBox> client = screen.LargestWindow();
    ASSERT_TRUE(client.has_value());
    const ScreenPicture bar = back.scaled(client->width, 4);
    const auto menuShown = [&](const ScreenImage& image)
    {
        const std::optional<ScreenBox> box = image.findPicture(bar);
        return box && box->left == client->left && box->top >= client->top + client->height - 30 &&
               box->top + box->height <= client->top + client->height;
    };
    EXPECT_FALSE(menuShown(screen.Read()));
    auto signInClick = started;
    RealRunSignIn(screen, run, button, signInClick);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(RealRunUntil(20, [&] { return RealRunLogHas(run, "id=17"); })) << run.Log();
    const std::string log = run.Log();
    EXPECT_NE(log.find("authsa ***"), std::string::npos) << log;
    EXPECT_EQ(log.find("a1ce5ec7e7"), std::string::npos);
    EXPECT_EQ(log.find("looking-glass"), std::string::npos);
    // Signed in, the form is gone from the screen.
    EXPECT_TRUE(RealRunUntil(20, [&] { return !screen.Read().find(kWorldButtonColour).has_value(); }));

    // The main menu appears.
    ScreenImage last;
    const bool menu = RealRunUntil(20,
                                   [&]
                                   {
                                       last = screen.Read();
                                       return menuShown(last);
                                   });
    EXPECT_TRUE(menu) << "the screen is in " << (menu ? std::string() : shotOf(last, "tarvo-real-menu.ppm"));

    // Enter a room through the rooms strip; both avatars' skin on screen.
    RealRunEnterFromTheStrip(screen, run, *client);
    if (HasFatalFailure()) return;
    // The room shows: the resident's skin and the walking hint in the tutorial's own back colour
    // (the centre of its picture), which stands beside alice and covers her in this camera.
    const ScreenPicture hintBack =
        RealRunPicture(run.Run() + "/data.big", "gui\\default\\skin\\tutorial_back.tga");
    ASSERT_GT(hintBack.width, 0);
    const auto& centre = hintBack.pixels[size_t(hintBack.height / 2 * hintBack.width + hintBack.width / 2)];
    const std::array<uint8_t, 3> hintColour{centre[0], centre[1], centre[2]};
    std::vector<ScreenBox> avatars;
    std::optional<ScreenBox> hint;
    const bool roomShown = RealRunUntil(20,
                                        [&]
                                        {
                                            last = screen.Read();
                                            avatars = last.regions(kWorldSkinColour);
                                            hint = last.find(hintColour, 2, 2000);
                                            return hint && !avatars.empty();
                                        });
    const auto roomFrame = std::chrono::steady_clock::now();
    ASSERT_TRUE(roomShown) << avatars.size() << " skin regions, hint " << hint.has_value() << "; the screen is in "
                           << shotOf(last, "tarvo-real-room.ppm") << "\n" << run.Log();
    const auto seconds = [](auto from, auto to) { return std::chrono::duration<double>(to - from).count(); };
    std::printf("real program: start to the first room frame %.1f s, sign-in click to it %.1f s\n",
                seconds(started, roomFrame), seconds(signInClick, roomFrame));
    std::fflush(stdout); // before the next start's child takes over its own stdout
    // The resident, whom the hint does not cover, is the largest skin region.
    // (Found at rest: the same box in two reads in a row, once his avatar is fully drawn.)
    const auto largest = [](const std::vector<ScreenBox>& boxes)
    {
        return *std::max_element(boxes.begin(), boxes.end(), [](const ScreenBox& a, const ScreenBox& b)
                                 { return a.width * a.height < b.width * b.height; });
    };
    ScreenBox resident = largest(avatars);
    RealRunUntil(20,
                 [&]
                 {
                     const std::vector<ScreenBox> now = screen.Read().regions(kWorldSkinColour);
                     if (now.empty()) return false;
                     const ScreenBox box = largest(now);
                     const bool still = box.left == resident.left && box.top == resident.top &&
                                        box.width == resident.width && box.height == resident.height;
                     resident = box;
                     return still;
                 });
    // His idle pose moves while he stands: the pixels around him change between reads; the world
    // has told the client the pet's state of item 104.
    {
        const ScreenBox around{resident.left - 20, resident.top - 20, resident.width + 40, resident.height + 40};
        const auto first = last.region(around);
        EXPECT_TRUE(RealRunUntil(20, [&] { return screen.Read().region(around) != first; }));
        EXPECT_TRUE(RealRunLogHas(run, "simu 104"));
    }

    // Walk: clicks on a free floor point to the resident's right walk alice there (the first
    // selection after the start goes no further): her walk at the room server, her skin region
    // ending at the point, and the tutorial's step earned at the web host.
    const int spotX = resident.centreX() + 82, spotY = resident.centreY() + 10;
    {
        const auto walks = [&] { return RealRunLines(run.Log(), {"room1 ", " < ", " beha 0 17 ", "UserWalk"}); };
        const size_t before = walks();
        bool walked = false;
        for (int click = 0; click < 6 && !walked; ++click)
        {
            screen.Click(spotX, spotY);
            walked = RealRunUntil(1, [&] { return walks() > before; });
        }
        ASSERT_TRUE(walked) << "the screen is in " << shotOf(screen.Read(), "tarvo-real-walk.ppm") << "\n"
                            << run.Log();
        const bool there = RealRunUntil(20,
                                        [&]
                                        {
                                            last = screen.Read();
                                            for (const ScreenBox& box : last.regions(kWorldSkinColour))
                                                if (RealRunDistance(box, spotX, spotY) <= 16 &&
                                                    RealRunDistance(box, resident.centreX(), resident.centreY()) > 0)
                                                    return true;
                                            return false;
                                        });
        EXPECT_TRUE(there) << "the screen is in " << (there ? std::string() : shotOf(last, "tarvo-real-walked.ppm"));
        EXPECT_TRUE(RealRunUntil(20, [&] { return RealRunLogHas(run, "/api3/tutorial type=room_walk by alice"); }))
            << run.Log();
    }

    // Chat: the room's chat field, at its layout's place above the main menu's bottom edge, takes
    // typed text; Enter sends it, Ctrl+Enter shouts it.
    const int chatX = client->left + 405, chatY = client->top + client->height - 69;
    const auto sent = [&](const std::string& text, std::initializer_list<std::string_view> more = {})
    {
        std::vector<std::string> texts{"room1 ", " < ", "chat_scene_send", RealRunSaid(text)};
        texts.insert(texts.end(), more.begin(), more.end());
        return [&run, texts]
        {
            size_t count = 0;
            std::istringstream in(run.Log());
            for (std::string line; std::getline(in, line);)
                if (std::all_of(texts.begin(), texts.end(),
                                [&](const std::string& t) { return line.find(t) != std::string::npos; }))
                    ++count;
            return count > 0;
        };
    };
    // The field sends at most one line a second and keeps a refused one: Enter is pressed again
    // until the line is at the room server.
    const auto send = [&](bool shout, const std::function<bool()>& arrived)
    {
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            // Ctrl is held until the line is there: the field reads the modifier's state when it
            // takes the key.
            if (shout) screen.Hold("Control_L", true);
            screen.Key("Return");
            const bool there = RealRunUntil(2, arrived);
            if (shout) screen.Hold("Control_L", false);
            if (there) return true;
        }
        return false;
    };
    const auto say = [&](const std::string& text, const std::function<bool()>& arrived, bool shout = false)
    {
        screen.Click(chatX, chatY);
        screen.Type(text);
        return send(shout, arrived);
    };
    EXPECT_TRUE(say("hi", sent("hi", {R"(\"toid\":0)"}))) << RealRunChatSent(run.Log());
    EXPECT_TRUE(RealRunUntil(20, [&] { return RealRunLines(run.Log(), {"room1 ", " > ", RealRunSaid("hello Alice")}) > 0; }))
        << run.Log();
    // A right click on the resident opens his buddy menu (its back colour, above the pointer);
    // its first entry, "Whisper", turns the chat field to him.
    {
        const int x = resident.centreX(), y = resident.centreY();
        screen.Click(x, y, 3);
        // Found at rest: the same box in two reads in a row.
        std::optional<ScreenBox> menuBox, previous;
        const bool opened = RealRunUntil(20,
                                         [&]
                                         {
                                             last = screen.Read();
                                             std::optional<ScreenBox> now;
                                             for (const ScreenBox& box : last.regions(kRealRunMenuBack, 2, 2000))
                                                 if (box.height > 200 && box.top < y && box.top + box.height >= y - 40 &&
                                                     box.left <= x + 10 && box.left + box.width > x)
                                                     now = box;
                                             const bool still = now && previous && now->left == previous->left &&
                                                                now->top == previous->top && now->width == previous->width &&
                                                                now->height == previous->height;
                                             previous = now;
                                             if (still) menuBox = now;
                                             return still;
                                         });
        ASSERT_TRUE(opened) << "the screen is in " << shotOf(last, "tarvo-real-buddy.ppm");
        // The menu closes.
        EXPECT_TRUE(RealRunClickUntil(screen, menuBox->left + 70, menuBox->top + 47,
                                      [&] { return screen.Read().region(*menuBox) != last.region(*menuBox); }))
            << "the screen is in " << shotOf(screen.Read(), "tarvo-real-whisper.ppm");
        screen.Type("psst");
        const bool whispered = send(false, sent("psst", {R"(\"toid\":18)"}));
        EXPECT_TRUE(whispered) << RealRunChatSent(run.Log()) << "the screen is in "
                               << (whispered ? std::string() : shotOf(screen.Read(), "tarvo-real-whispered.ppm"));
    }
    EXPECT_TRUE(say("hi all", sent("HI ALL", {R"(\\\"shout\\\":true)", R"(\"toid\":0)"}), true))
        << RealRunChatSent(run.Log());

    // Hostile: the resident answers "stress" with one line of 10 KB and then a notice of 64 KB that
    // links to a local file; the client goes on: no new window shows, and what alice types next is
    // still sent and confirmed.
    {
        const int windows = screen.ShownWindows();
        EXPECT_TRUE(say("stress", sent("stress"))) << RealRunChatSent(run.Log());
        EXPECT_TRUE(RealRunUntil(20,
                                 [&]
                                 {
                                     std::istringstream in(run.Log());
                                     for (std::string line; std::getline(in, line);)
                                         if (line.rfind("presence ", 0) == 0 && line.find(" noti ") != std::string::npos &&
                                             line.find("file:///etc/passwd") != std::string::npos && line.size() > 65536)
                                             return true;
                                     return false;
                                 }))
            << RealRunChatSent(run.Log());
        const auto resident10k = [&]
        {
            std::istringstream in(run.Log());
            for (std::string line; std::getline(in, line);)
                if (line.rfind("room1 ", 0) == 0 && line.find(" > ") != std::string::npos &&
                    line.find(R"(\"from_id\":18)") != std::string::npos && line.size() > 10240)
                    return true;
            return false;
        };
        EXPECT_TRUE(resident10k());
        EXPECT_TRUE(say("still here", sent("still here"))) << RealRunChatSent(run.Log());
        EXPECT_TRUE(RealRunUntil(20, [&] { return RealRunLines(run.Log(), {"room1 ", " > ", RealRunSaid("still here")}) > 0; }))
            << run.Log();
        EXPECT_TRUE(run.Running());
        EXPECT_EQ(screen.ShownWindows(), windows);
    }
    // Room editing: the room row's "Edit" (its layout's place above the main menu) turns the row
    // into the editing row and brings the edit gizmo; the editing row's "Done" ends editing, and the
    // room image reminder asks, with its two buttons side by side, for the room's picture; "Later"
    // closes it.
    {
        const ScreenBox row{client->left, client->top + client->height - 50, client->width, 22};
        // The row at rest with the pointer away (a tooltip of the chat field reaches into it).
        screen.Move(client->left + 40, client->top + 200);
        std::vector<std::array<uint8_t, 3>> before, previous;
        RealRunUntil(5,
                     [&]
                     {
                         before = screen.Read().region(row);
                         const bool still = before == previous;
                         previous = before;
                         return still;
                     });
        EXPECT_TRUE(RealRunClickUntil(screen, client->left + 576, client->top + client->height - 39,
                                      [&] { return RealRunLogHas(run, "< GET /visual/dds/axis2.pakc"); }))
            << run.Log();
        // The pointer off the row, where no tooltip of its buttons shows; the editing row at rest.
        screen.Move(client->left + 40, client->top + 200);
        previous.clear();
        ASSERT_TRUE(RealRunUntil(20,
                                 [&]
                                 {
                                     const auto now = screen.Read().region(row);
                                     const bool still = now != before && now == previous;
                                     previous = now;
                                     return still;
                                 }))
            << "the screen is in " << shotOf(screen.Read(), "tarvo-real-editing.ppm");
        const auto buttons = [&]
        {
            std::vector<ScreenBox> out;
            for (const ScreenBox& box : screen.Read().regions(kRealRunMenuBack, 2, 200))
                if (box.width >= 70 && box.width <= 84 && box.height >= 34 && box.height <= 44) out.push_back(box);
            std::sort(out.begin(), out.end(), [](const ScreenBox& a, const ScreenBox& b) { return a.left < b.left; });
            return out;
        };
        std::vector<ScreenBox> asked;
        const bool reminded = RealRunClickUntil(screen, client->left + 181, client->top + client->height - 39,
                                                [&]
                                                {
                                                    asked = buttons();
                                                    return asked.size() == 2 && asked[0].top == asked[1].top;
                                                },
                                                true);
        ASSERT_TRUE(reminded) << "the screen is in " << shotOf(screen.Read(), "tarvo-real-reminder.ppm");
        EXPECT_TRUE(RealRunClickUntil(screen, asked[1].centreX(), asked[1].centreY(), [&] { return buttons().empty(); }));
    }

    // A shop link handed over by a second start tries the world's hat on the preview avatar: the
    // hat's template asked for, its colour (lit, a little brighter) just above that avatar's skin;
    // a menu link opens the shop's page.
    EXPECT_EQ(run.StartAgain("tarvo:TryItem(" + std::to_string(kRealRunHatTemplate) + ")"), 2)
        << RealRunRead(run.Run() + "/../again.err");
    EXPECT_TRUE(RealRunUntil(20, [&] { return RealRunLines(run.Log(), {"presence ", " < ", " itti " + std::to_string(kRealRunHatTemplate)}) > 0; }))
        << run.Log();
    {
        const bool worn = RealRunUntil(20,
                                       [&]
                                       {
                                           last = screen.Read();
                                           const auto skin = last.regions(kWorldSkinColour);
                                           for (const ScreenBox& hat : last.regions(kWorldHatColour, 12, 10))
                                               for (const ScreenBox& body : skin)
                                                   if (hat.left < body.left + body.width && body.left < hat.left + hat.width &&
                                                       hat.top + hat.height <= body.top && body.top - (hat.top + hat.height) <= 16)
                                                       return true;
                                           return false;
                                       });
        EXPECT_TRUE(worn) << "the screen is in " << (worn ? std::string() : shotOf(last, "tarvo-real-try.ppm"));
    }
    EXPECT_EQ(run.StartAgain("tarvo:ShowMenu(Items)"), 2) << RealRunRead(run.Run() + "/../again.err");
    EXPECT_TRUE(RealRunUntil(20, [&] { return RealRunLogHas(run, "< GET /market/shop?"); })) << run.Log();

    // Still no secret of alice in the world's log.
    EXPECT_EQ(run.Log().find("a1ce5ec7e7"), std::string::npos);
    EXPECT_EQ(run.Log().find("looking-glass"), std::string::npos);
    EXPECT_EQ(run.End(10), 0) << run.Errors();

    // Self-update: the run's tree is a copy (the run folder's program is a link to the tree's, which
    // the update replaces), the bundle a folder with this build's program and a marker file; the
    // world announces the next version until the bundle was fetched, then this one.
    const std::string copy = run.Folder() + "/tree", bundle = run.Folder() + "/bundle";
    std::filesystem::create_directories(copy + "/tools/world");
    std::filesystem::create_directories(bundle);
    std::filesystem::copy_file(std::string(TARVO_BUILD_DIR) + "/tarvo", copy + "/tarvo");
    std::filesystem::create_symlink(std::string(TARVO_BUILD_DIR) + "/tools/world/world", copy + "/tools/world/world");
    std::filesystem::create_directory_symlink(std::string(TARVO_BUILD_DIR) + "/content-generated",
                                              copy + "/content-generated");
    std::filesystem::copy_file(std::string(TARVO_BUILD_DIR) + "/tarvo", bundle + "/tarvo");
    std::ofstream(bundle + "/update-marker") << "updated\n";
    run.SetTree(copy);
    run.SetWorldArgs("--latest " + RealRunNextVersion(TARVO_PROJECT_VERSION) + " --bundle " + bundle +
                     " --then-latest " + TARVO_PROJECT_VERSION);
    ASSERT_TRUE(run.Start());
    // The client checks, fetches the bundle, installs it and ends; the program started in its place
    // checks again, finds itself current and shows the sign-in form.
    ASSERT_TRUE(RealRunUntil(120, [&] { return RealRunLogHas(run, "< GET /updates/bundle.tar.gz"); })) << run.Log();
    ASSERT_TRUE(RealRunUntil(60, [&] { return RealRunCount(run.Log(), "files/version.des.sig") >= 2; })) << run.Log();
    // The first client may ask for the sign-in page while it fetches the bundle; the restarted one
    // asks for it after its own check.
    const auto loginAfterLastCheck = [&]
    {
        const std::string log = run.Log();
        const size_t check = log.rfind("files/version.des.sig");
        return check != std::string::npos && log.find("< GET /login", check) != std::string::npos;
    };
    ASSERT_TRUE(RealRunUntil(60, loginAfterLastCheck)) << run.Log();
    {
        const std::string log = run.Log();
        EXPECT_LT(log.find("< GET /updates/bundle.tar.gz"), log.rfind("files/version.des.sig"));
    }
    ASSERT_TRUE(RealRunFindButton(screen, button)) << run.Log();
    RealRunSignIn(screen, run, button, signInClick);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(RealRunUntil(20, [&] { return RealRunLogHas(run, "id=17"); })) << run.Log();
    {
        const std::string log = run.Log();
        EXPECT_EQ(RealRunCount(log, "files/version.des.sig"), 2u) << log;
        EXPECT_EQ(RealRunCount(log, "sign-in of alice accepted"), 1u) << log;
    }
    // The program folder holds the bundle's marker and nothing the install left behind.
    EXPECT_TRUE(std::filesystem::exists(run.Run() + "/update-marker"));
    for (const auto& entry : std::filesystem::directory_iterator(run.Run()))
    {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name.find(".update-") == std::string::npos && name.find(".previous") == std::string::npos) << name;
    }
    // The test ends the process group it started.
    run.End(30);
}
#endif
