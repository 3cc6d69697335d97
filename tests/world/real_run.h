// The real program's run and what its steps share: scripts/run in its own process group on the
// virtual display, the world's log, clicks and waits.
#pragma once

#include "world.h"
#include "x_screen.h"
#include "base/os_string_conversion.h"
#include "data/des_file.h"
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
#include <optional>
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
    // SIGKILL to the client of the run's group (the process named "tarvo"), as a crash or a kill by
    // the user ends it; how many were killed.
    int KillClient() const
    {
        int killed = 0;
        if (pid_ <= 0) return 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc"))
        {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            const pid_t pid = pid_t(std::atoi(name.c_str()));
            std::string comm = RealRunRead(entry.path().string() + "/comm");
            if (!comm.empty() && comm.back() == '\n') comm.pop_back();
            if (comm == "tarvo" && ::getpgid(pid) == pid_ && ::kill(pid, SIGKILL) == 0) ++killed;
        }
        return killed;
    }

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
    // The decoder's order, top row first (the textures take theirs bottom row first).
    if (PIG_LoadFileToBitmap(MOS_FileName(name), bitmap, 1, PIG_Picture::NO_PIXEL_LIMIT, 0) == 1)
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

// The place of a layout's node in the pack, in pixels from the layout's origin: the positions of the
// node and of the groups that hold it, summed. The node is named by a path of names, each held
// (at any depth) by the one before: "Format0Button/on". Empty when the layout or the node is not there.
struct RealRunPlace
{
    float x = 0.0f, y = 0.0f;
};
bool RealRunFindPlace(DES_Section& node, std::u16string_view path, RealRunPlace at, std::optional<RealRunPlace>& out)
{
    const size_t slash = path.find(u'/');
    const std::u16string_view head = path.substr(0, slash);
    DES_Section properties;
    if (node.Section_FindSection(u"Properties", properties, 0))
    {
        float position[3] = {0.0f, 0.0f, 0.0f};
        if (properties.Section_HasData(u"Position_Vector3")) properties.Section_GetVector3(u"Position_Vector3", position, 0);
        at = {at.x + position[0], at.y + position[1]};
        DES_String own;
        if (properties.Section_HasData(u"Name_String") && properties.Section_GetString(u"Name_String", own, 0) &&
            std::u16string_view(own.StringMemory_GetText()) == head)
        {
            if (slash == std::u16string_view::npos)
            {
                out = at;
                return true;
            }
            path = path.substr(slash + 1);
        }
    }
    DES_Section child;
    for (int32_t i = 0; node.Section_GetIndexedSection(u"Child", i, child, 0); ++i)
        if (RealRunFindPlace(child, path, at, out)) return true;
    return false;
}
std::optional<RealRunPlace> RealRunLayoutPlace(const std::string& pack, const char16_t* layout, std::u16string_view name)
{
    std::optional<RealRunPlace> out;
    auto* depot = new MOS_PackFile::Depot(OS_ToFileName(port::kernel::ProgramPath(pack)), 0x22);
    if (!depot->Depot_IsOpen())
    {
        delete depot;
        return out;
    }
    if (!MOS_PackFile::GetInstance().PackFile_AddDepot(depot)) return out;
    DES_File file;
    DES_Section root, ui;
    if (file.Load(layout, &root, 0, 1) &&
        root.Section_FindSection(u"UIFile", ui, 0))
        RealRunFindPlace(ui, name, {}, out);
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
// The world's pages draw their buttons and action links in this blue (the page's frames come as
// JPEG pictures: its flat colours only within about 10 per channel).
constexpr std::array<uint8_t, 3> kRealRunPageButton{45, 123, 224};

// A message box's buttons on the screen, left to right: the back colour inside their plates' border,
// some 116 x 38.
std::vector<ScreenBox> RealRunBoxButtons(const ScreenImage& image)
{
    std::vector<ScreenBox> out;
    for (const ScreenBox& box : image.regions(kRealRunMenuBack, 2, 200))
        if (box.width >= 100 && box.width <= 124 && box.height >= 34 && box.height <= 44) out.push_back(box);
    std::sort(out.begin(), out.end(), [](const ScreenBox& a, const ScreenBox& b) { return a.left < b.left; });
    return out;
}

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

// A box of the sign-in form on the screen, from where its button shows.
ScreenBox RealRunFormBox(const ScreenBox& button, const WorldBox& box)
{
    const WorldSignInLayout& form = kWorldSignInLayout;
    const double scale = double(button.width) / form.button.width;
    return ScreenBox{button.left + int((box.left - form.button.left) * scale),
                     button.top + int((box.top - form.button.top) * scale), int(box.width * scale),
                     int(box.height * scale)};
}

// Alice's name and password typed into the sign-in form's fields (at their offsets from its button)
// and the form posted by a click on the button; the time of that click.
void RealRunSignIn(XScreen& screen, const RealRun& run, std::optional<ScreenBox> button,
                   std::chrono::steady_clock::time_point& clicked)
{
    const WorldSignInLayout& form = kWorldSignInLayout;
    const auto on = [&](const WorldBox& box) { return RealRunFormBox(*button, box); };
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
        if (attempt > 0) { ASSERT_TRUE(RealRunFindButton(screen, button)) << run.Log(); }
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

// Entering a room as a user does: the main menu's rooms button (centred 100 px above the window's
// bottom edge) opens the strip on alice's rooms, where a later entry may find it open already; its
// first slot (120 px left of the centre, 130 px above the edge) shows the house of a room without a
// picture, and a click on the room's slot asks for its token. Before any room is open (room 1, the
// first entry) the strip is closed.
void RealRunEnterFromTheStrip(XScreen& screen, const RealRun& run, const ScreenBox& client, int roomId = 1)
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
    if (roomId == 1)
    {
        ASSERT_FALSE(houseShown());
    }
    if (!houseShown())
    {
        ASSERT_TRUE(RealRunClickUntil(screen, centre, bottom - 100, houseShown))
            << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-strip.ppm");
    }
    const std::regex token(R"(scene_get_token \S*sceneid\\*":)" + std::to_string(roomId) + R"(\b)");
    const auto asked = [&] { return std::regex_search(run.Log(), token); };
    EXPECT_FALSE(asked());
    // The strip shows the rooms by falling id: Garden (room 2) in the first slot, Meadow (room 1) one
    // house (32 pixels) to the right.
    EXPECT_TRUE(RealRunClickUntil(screen, slot.centreX() + 32 * (2 - roomId), slot.centreY(), asked)) << run.Log();
}

// The version with its last field one higher ("0.1.0.0" -> "0.1.0.1").
std::string RealRunNextVersion(const std::string& version)
{
    const size_t dot = version.rfind('.');
    return version.substr(0, dot + 1) + std::to_string(std::atoi(version.c_str() + dot + 1) + 1);
}
} // namespace
