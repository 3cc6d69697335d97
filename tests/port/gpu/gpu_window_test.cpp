// Presents into a real X window (Xvfb, GLX): a present copies only the part of the back buffer that
// changed since the last one where the window shows the rest, and the window shows the whole frame.
// Xlib's macros (None, Bool) must come after the device's and the test framework's headers.
#include "gpu_fixture.h"

#include "world/x_screen.h"

#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>

namespace
{

// The device's fixture on a window of a virtual X display of its own.
class GpuOnX : public Gpu
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(screen.Start(int(kW) * 2, int(kH) * 2)) << "Xvfb cannot start (scripts/setup --test installs it)";
        Keep("DISPLAY", screen.Name().c_str(), display);
        Keep("SDL_VIDEODRIVER", "x11", driver);
        Gpu::SetUp();
    }

    void TearDown() override
    {
        Gpu::TearDown();
        Restore("DISPLAY", display);
        Restore("SDL_VIDEODRIVER", driver);
    }

    static void Keep(const char* name, const char* value, std::optional<std::string>& old)
    {
        if (const char* was = std::getenv(name)) old = was;
        ::setenv(name, value, 1);
    }
    static void Restore(const char* name, const std::optional<std::string>& old)
    {
        if (old)
            ::setenv(name, old->c_str(), 1);
        else
            ::unsetenv(name);
    }

    // The window (at the display's top left) shows the colour inside the rectangle and the other
    // one outside it; waits for the display server to show it, the deadline only a guard.
    bool Shows(const Rect& inside, const std::array<uint8_t, 3>& in, const std::array<uint8_t, 3>& out)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::string last;
        do
        {
            const ScreenImage image = screen.Read();
            last.clear();
            for (int y = 0; last.empty() && y < int(kH); ++y)
                for (int x = 0; last.empty() && x < int(kW); ++x)
                {
                    const bool within = x >= inside.left && x < inside.right && y >= inside.top && y < inside.bottom;
                    const std::array<uint8_t, 3>& want = within ? in : out;
                    const std::array<uint8_t, 3>& got = image.pixels[size_t(y) * size_t(image.width) + size_t(x)];
                    for (int c = 0; c < 3; ++c)
                        if (std::abs(int(got[size_t(c)]) - int(want[size_t(c)])) > 1)
                            last = "pixel " + std::to_string(x) + "," + std::to_string(y) + " is " +
                                   std::to_string(got[0]) + "," + std::to_string(got[1]) + "," + std::to_string(got[2]);
                }
            if (last.empty()) return true;
        } while (std::chrono::steady_clock::now() < end);
        ADD_FAILURE() << last;
        return false;
    }

    struct Point
    {
        int x, y;
        std::array<uint8_t, 3> colour;
    };
    // The window shows each point's colour; waits for the display server as Shows does.
    bool ShowsAt(std::initializer_list<Point> points)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::string last;
        do
        {
            const ScreenImage image = screen.Read();
            last.clear();
            for (const Point& p : points)
            {
                const std::array<uint8_t, 3>& got =
                    image.pixels[size_t(p.y) * size_t(image.width) + size_t(p.x)];
                if (last.empty() && got != p.colour)
                    last = "pixel " + std::to_string(p.x) + "," + std::to_string(p.y) + " is " +
                           std::to_string(got[0]) + "," + std::to_string(got[1]) + "," +
                           std::to_string(got[2]);
            }
            if (last.empty()) return true;
        } while (std::chrono::steady_clock::now() < end);
        ADD_FAILURE() << last;
        return false;
    }

    XScreen screen;
    std::optional<std::string> display, driver;
};

const std::array<uint8_t, 3> kBlue{0, 0, 255}, kRed{255, 0, 0}, kYellow{255, 255, 0};

// Frames drawn with and without a draw rectangle, presented on one- and four-sample back buffers:
// each present changes the window where the back buffer changed since the last one (a part only
// after a present that left the whole picture in the window), and the window always shows what the
// back buffer holds.
TEST_F(GpuOnX, APresentCopiesOnlyWhatChangedAndTheWindowShowsTheWholeFrame)
{
    Ref<ShaderResourceView> whiteView;
    auto white = MakeTexture(1, 1, Format::R8G8B8A8_UNORM, kWhite, 4, whiteView);
    const Rect whole{0, 0, int32_t(kW), int32_t(kH)}, none{};
    for (const uint32_t samples : {1u, 4u})
    {
        SCOPED_TRACE(samples);
        Ref<SwapChain> chain = swapChain;
        Ref<Texture2D> buffer = backBuffer;
        Ref<RenderTargetView> view = backView;
        if (samples > 1) MakeChain(samples, chain, buffer, view);
        auto present = [&]
        {
            EXPECT_EQ(chain->Present(0, 0), Result::Ok);
            return chain->LastPresented();
        };
        Bind(view.get(), nullptr, kW, kH);

        // The first present shows the whole back buffer.
        Clear(view.get(), {0, 0, 255, 255});
        EXPECT_EQ(present(), whole);
        EXPECT_TRUE(Shows(none, kBlue, kBlue));

        // A clear inside a rectangle: only it is copied, and the window keeps the rest.
        const Rect box{16, 12, 40, 36};
        ASSERT_TRUE(context->SetDrawRect(buffer.get(), box));
        Clear(view.get(), {255, 0, 0, 255});
        context->SetDrawRect(nullptr, Rect{});
        EXPECT_EQ(present(), box);
        EXPECT_TRUE(Shows(box, kRed, kBlue));

        // Nothing changed since: nothing is copied.
        EXPECT_EQ(present(), none);
        EXPECT_TRUE(Shows(box, kRed, kBlue));

        // Two frames before one present, a draw and a clear in two rectangles (one reaching past the
        // window's edge): their union, inside the window, is copied.
        const float yellow[4] = {1, 1, 0, 1};
        ASSERT_TRUE(context->SetDrawRect(buffer.get(), Rect{4, 4, 12, 10}));
        Draw(Quad(-1, -1, 1, 1, 0.5f), whiteView.get(), yellow);
        ASSERT_TRUE(context->SetDrawRect(buffer.get(), Rect{8, 30, 80, 60}));
        Clear(view.get(), {255, 255, 0, 255});
        context->SetDrawRect(nullptr, Rect{});
        const Rect both{4, 4, int32_t(kW), int32_t(kH)};
        EXPECT_EQ(present(), both);
        // Yellow in the two rectangles, red where the first box is left, blue elsewhere.
        EXPECT_TRUE(ShowsAt({{5, 5, kYellow}, {60, 40, kYellow}, {20, 20, kRed}, {60, 20, kBlue}}));

        // A draw without a rectangle may change anything: the whole window.
        const float blue[4] = {0, 0, 1, 1};
        Draw(Quad(-1, -1, 1, 1, 0.5f), whiteView.get(), blue);
        EXPECT_EQ(present(), whole);
        EXPECT_TRUE(Shows(none, kBlue, kBlue));

        // Another window over a part of it and gone again: the exposed part lost its picture, and
        // the next present, with nothing changed, shows the whole back buffer again.
        ASSERT_TRUE(context->SetDrawRect(buffer.get(), box));
        Clear(view.get(), {255, 0, 0, 255});
        context->SetDrawRect(nullptr, Rect{});
        EXPECT_EQ(present(), box);
        {
            Display* other = XOpenDisplay(screen.Name().c_str());
            ASSERT_NE(other, nullptr);
            const Window cover = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 24, 24, 0, 0, 0);
            XMapWindow(other, cover);
            XSync(other, False);
            XDestroyWindow(other, cover);
            XSync(other, False);
            XCloseDisplay(other);
        }
        bool exposed = false;
        for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
             !exposed && std::chrono::steady_clock::now() < end;)
        {
            SDL_Event event;
            if (!SDL_WaitEventTimeout(&event, 100)) continue;
            exposed = event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED &&
                      event.window.windowID == SDL_GetWindowID(window);
        }
        ASSERT_TRUE(exposed) << "no expose came";
        EXPECT_EQ(present(), whole);
        EXPECT_TRUE(Shows(box, kRed, kBlue));

        // A window that was hidden may have lost its picture: the next present is whole again.
        SDL_HideWindow(window);
        EXPECT_EQ(chain->Present(0, 0), Result::StatusOccluded);
        SDL_ShowWindow(window);
        ASSERT_TRUE(context->SetDrawRect(buffer.get(), box));
        Clear(view.get(), {255, 0, 0, 255});
        context->SetDrawRect(nullptr, Rect{});
        EXPECT_EQ(present(), whole);
        EXPECT_TRUE(Shows(box, kRed, kBlue));
    }
}

} // namespace
