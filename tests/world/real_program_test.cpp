// The real program as a user meets it: scripts/run with this build's tree on a virtual X display,
// driven by mouse and keyboard and checked on the screen and in the world's log.
#if TARVO_X11_TEST
#include "world.h"
#include "x_screen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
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

    bool Start()
    {
        if (folder_.empty()) return false;
        const std::string home = folder_ + "/home";
        for (const char* sub : {"/.config", "/.local/share", "/.cache", "/.local/state"})
            std::filesystem::create_directories(home + sub);
        pid_ = ::fork();
        if (pid_ < 0) return false;
        if (pid_ == 0)
        {
            ::setpgid(0, 0);
            const std::string err = folder_ + "/run.err", out = folder_ + "/run.out";
            if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr)) ::_exit(126);
            ::unsetenv("WAYLAND_DISPLAY");
            const std::pair<const char*, std::string> environment[] = {
                {"HOME", home},
                {"XDG_CONFIG_HOME", home + "/.config"},
                {"XDG_DATA_HOME", home + "/.local/share"},
                {"XDG_CACHE_HOME", home + "/.cache"},
                {"XDG_STATE_HOME", home + "/.local/state"},
                {"TARVO_TEST_HOME", home},
                {"TARVO_RUN_TREE", TARVO_BUILD_DIR},
                {"TARVO_RUN_FOLDER", Run()},
                {"TARVO_WORLD_PORT", "0"},
                {"DISPLAY", display_},
                {"SDL_VIDEODRIVER", "x11"},
                {"SDL_AUDIODRIVER", "dummy"},
                {"ASAN_OPTIONS", "detect_leaks=0"},
            };
            for (const auto& [name, value] : environment) ::setenv(name, value.c_str(), 1);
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
} // namespace

// Signed in on the world's sign-in form with mouse and keyboard, the client logs in to the presence
// server as alice; the world's log holds neither her token nor her password; SIGTERM to the run's
// process group ends scripts/run with 0.
TEST(RealProgram, ANewcomerSignsInOnTheWorldsFormAndTheRunEndsOnSigterm)
{
    if (::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "no Xvfb";
    XScreen screen;
    ASSERT_TRUE(screen.Start()) << "Xvfb did not start";
    RealRun run(screen.Name());
    ASSERT_TRUE(run.Start());

    // The program starts (under the sanitizers, with its browser): the version check, then the page.
    ASSERT_TRUE(RealRunUntil(120, [&] { return RealRunLogHas(run, "files/version.des.sig"); })) << run.Errors();
    EXPECT_TRUE(RealRunLogHas(run, "/files/version.des"));
    ASSERT_TRUE(RealRunUntil(60, [&] { return RealRunLogHas(run, "< GET /login"); })) << run.Log();

    // The form's button in the world's colour, at rest (the panel may still move in); the fields
    // stand at their offsets from it.
    std::optional<ScreenBox> button;
    const auto findButton = [&]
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
    };
    ASSERT_TRUE(findButton()) << run.Log();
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
    bool posted = false;
    for (int attempt = 0; attempt < 4 && !posted; ++attempt)
    {
        if (attempt > 0) ASSERT_TRUE(findButton()) << run.Log();
        fill(form.user, "alice");
        fill(form.password, "looking-glass");
        screen.Click(button->centreX(), button->centreY());
        posted = RealRunUntil(5, [&] { return RealRunLogHas(run, "< POST /login"); });
    }
    ASSERT_TRUE(posted) << run.Log();

    ASSERT_TRUE(RealRunUntil(20, [&] { return RealRunLogHas(run, "sign-in of alice accepted"); })) << run.Log();
    ASSERT_TRUE(RealRunUntil(20, [&] { return RealRunLogHas(run, "id=17"); })) << run.Log();
    const std::string log = run.Log();
    EXPECT_NE(log.find("authsa ***"), std::string::npos) << log;
    EXPECT_EQ(log.find("a1ce5ec7e7"), std::string::npos);
    EXPECT_EQ(log.find("looking-glass"), std::string::npos);
    // Signed in, the form is gone from the screen.
    EXPECT_TRUE(RealRunUntil(20, [&] { return !screen.Read().find(kWorldButtonColour).has_value(); }));

    EXPECT_EQ(run.End(10), 0) << run.Errors();
}
#endif
