// A virtual X display for the real program's test: Xvfb on a free display number, input through
// the X input-test extension and the screen read back from the root window.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "figure_finder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct ScreenBox
{
    int left = 0, top = 0, width = 0, height = 0;
    int centreX() const { return left + width / 2; }
    int centreY() const { return top + height / 2; }
    bool operator==(const ScreenBox&) const = default;
};

// A control's own picture, 8 bits per channel with its alpha; only opaque pixels are compared.
struct ScreenPicture
{
    int width = 0, height = 0;
    std::vector<std::array<uint8_t, 4>> pixels; // r, g, b, a

    // Stretched to the size (nearest pixel), as a layout's scale draws it.
    ScreenPicture scaled(int toWidth, int toHeight) const
    {
        ScreenPicture out;
        if (width <= 0 || height <= 0 || toWidth <= 0 || toHeight <= 0) return out;
        out.width = toWidth, out.height = toHeight;
        out.pixels.resize(size_t(toWidth) * size_t(toHeight));
        for (int y = 0; y < toHeight; ++y)
            for (int x = 0; x < toWidth; ++x)
                out.pixels[size_t(y) * size_t(toWidth) + size_t(x)] =
                    pixels[size_t(y * height / toHeight) * size_t(width) + size_t(x * width / toWidth)];
        return out;
    }
};

// One read of the root window, 8 bits per channel.
struct ScreenImage
{
    int width = 0, height = 0;
    std::vector<std::array<uint8_t, 3>> pixels;

    // The bounding box of the pixels within tolerance of the colour; none when fewer than count.
    std::optional<ScreenBox> find(const std::array<uint8_t, 3>& rgb, int tolerance = 2, int count = 20) const
    {
        int left = width, top = height, right = -1, bottom = -1, found = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto& p = pixels[size_t(y) * size_t(width) + size_t(x)];
                if (std::abs(p[0] - rgb[0]) > tolerance || std::abs(p[1] - rgb[1]) > tolerance ||
                    std::abs(p[2] - rgb[2]) > tolerance)
                    continue;
                ++found;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        if (found < count) return std::nullopt;
        return ScreenBox{left, top, right - left + 1, bottom - top + 1};
    }
    // Where the picture stands on the screen, every opaque pixel within tolerance per channel;
    // none when nowhere or when the picture has no opaque pixel. With count, the matches are counted
    // (up to the limit) and the first is returned.
    std::optional<ScreenBox> findPicture(const ScreenPicture& picture, int tolerance = 2, int* count = nullptr,
                                         int limit = 2) const
    {
        std::vector<std::pair<int, int>> opaque; // offsets, the first one anchors the search
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
                if (picture.pixels[size_t(y) * size_t(picture.width) + size_t(x)][3] == 255) opaque.emplace_back(x, y);
        if (count) *count = 0;
        if (opaque.empty() || picture.width > width || picture.height > height) return std::nullopt;
        const auto close = [&](int x, int y, int px, int py)
        {
            const auto& s = pixels[size_t(y) * size_t(width) + size_t(x)];
            const auto& p = picture.pixels[size_t(py) * size_t(picture.width) + size_t(px)];
            return std::abs(s[0] - p[0]) <= tolerance && std::abs(s[1] - p[1]) <= tolerance &&
                   std::abs(s[2] - p[2]) <= tolerance;
        };
        std::optional<ScreenBox> first;
        for (int top = 0; top + picture.height <= height; ++top)
            for (int left = 0; left + picture.width <= width; ++left)
            {
                bool all = true;
                for (const auto& [px, py] : opaque)
                    if (!close(left + px, top + py, px, py))
                    {
                        all = false;
                        break;
                    }
                if (!all) continue;
                if (!first) first = ScreenBox{left, top, picture.width, picture.height};
                if (!count) return first;
                if (++*count >= limit) return first;
            }
        return first;
    }
    // The separate regions (4-connected) of pixels within tolerance of the colour, each of at least
    // count pixels, as boxes in the order of their first pixel.
    std::vector<ScreenBox> regions(const std::array<uint8_t, 3>& rgb, int tolerance = 2, int count = 20) const
    {
        return boxes({rgb}, tolerance, kFigureNoJoin, count);
    }
    // The world's figures (figure_finder.h): pixels within tolerance of any of their colours, the pieces
    // of one figure joined, each figure of at least count pixels.
    std::vector<ScreenBox> figures(const std::vector<std::array<uint8_t, 3>>& colours, int tolerance = 2,
                                   int count = 20) const
    {
        return boxes(colours, tolerance, kFigureGap, count);
    }
    // The read as a binary PPM, for a failing step's report.
    void save(const std::string& path) const
    {
        if (FILE* file = std::fopen(path.c_str(), "wb"))
        {
            std::fprintf(file, "P6\n%d %d\n255\n", width, height);
            for (const auto& p : pixels) std::fwrite(p.data(), 1, 3, file);
            std::fclose(file);
        }
    }
    std::vector<ScreenBox> boxes(const std::vector<std::array<uint8_t, 3>>& colours, int tolerance, int gap,
                                 int count) const
    {
        std::vector<int32_t> label;
        std::vector<ScreenBox> out;
        const auto at = [&](int32_t x, int32_t y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; };
        for (const FigureBox& box : FindFigures(width, height, at, colours, tolerance, gap, count, label))
            out.push_back(ScreenBox{box.left, box.top, box.width(), box.height()});
        return out;
    }
    // The pixels of the box (clipped to the screen).
    std::vector<std::array<uint8_t, 3>> region(const ScreenBox& box) const
    {
        std::vector<std::array<uint8_t, 3>> out;
        for (int y = std::max(0, box.top); y < std::min(height, box.top + box.height); ++y)
            for (int x = std::max(0, box.left); x < std::min(width, box.left + box.width); ++x)
                out.push_back(pixels[size_t(y) * size_t(width) + size_t(x)]);
        return out;
    }
};

class XScreen
{
public:
    // Starts Xvfb on a free display (it names the number itself); false when it could not.
    bool Start(int width = 1280, int height = 800)
    {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) return false;
        pid_ = ::fork();
        if (pid_ < 0) return false;
        if (pid_ == 0)
        {
            ::close(pipeFds[0]);
            ::setpgid(0, 0);
            const std::string fd = std::to_string(pipeFds[1]);
            const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                     "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        std::string number;
        char c;
        while (::read(pipeFds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(pipeFds[0]);
        if (number.empty()) return false;
        name_ = ":" + number;
        display_ = XOpenDisplay(name_.c_str());
        int event = 0, error = 0, major = 0, minor = 0;
        return display_ && XTestQueryExtension(display_, &event, &error, &major, &minor);
    }
    ~XScreen()
    {
        if (display_) XCloseDisplay(display_);
        if (pid_ > 0)
        {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& Name() const { return name_; }

    ScreenImage Read() const
    {
        ScreenImage out;
        const Window root = DefaultRootWindow(display_);
        XWindowAttributes attributes{};
        XGetWindowAttributes(display_, root, &attributes);
        XImage* image = XGetImage(display_, root, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                                  AllPlanes, ZPixmap);
        if (!image) return out;
        out.width = attributes.width;
        out.height = attributes.height;
        out.pixels.resize(size_t(out.width) * size_t(out.height));
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
            {
                const unsigned long p = XGetPixel(image, x, y);
                out.pixels[size_t(y) * size_t(out.width) + size_t(x)] = {
                    uint8_t((p & image->red_mask) >> 16), uint8_t((p & image->green_mask) >> 8),
                    uint8_t(p & image->blue_mask)};
            }
        XDestroyImage(image);
        return out;
    }

    // The largest window shown on the display (the client's, there being no window manager).
    std::optional<ScreenBox> LargestWindow() const
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        std::optional<ScreenBox> out;
        if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return out;
        for (unsigned i = 0; i < count; ++i)
        {
            XWindowAttributes a{};
            if (!XGetWindowAttributes(display_, children[i], &a) || a.map_state != IsViewable) continue;
            if (!out || a.width * a.height > out->width * out->height) out = ScreenBox{a.x, a.y, a.width, a.height};
        }
        if (children) XFree(children);
        return out;
    }

    void Move(int x, int y)
    {
        XTestFakeMotionEvent(display_, -1, x, y, 0);
        XSync(display_, False);
    }
    // delay: the milliseconds before the press (the release follows 20 later); 0 with a Type of
    // delay 0 sends clicks and keys as one burst, as a quick user or a typing tool gives them.
    void Click(int x, int y, unsigned button = 1, unsigned long delay = 30)
    {
        XTestFakeMotionEvent(display_, -1, x, y, 0);
        XTestFakeButtonEvent(display_, button, True, delay);
        XTestFakeButtonEvent(display_, button, False, delay ? delay + 20 : 0);
        XSync(display_, False);
    }
    // A button pressed at the point and held, or released where the pointer is (a drag between).
    void Press(int x, int y, unsigned button)
    {
        XTestFakeMotionEvent(display_, -1, x, y, 0);
        XTestFakeButtonEvent(display_, button, True, 30);
        XSync(display_, False);
    }
    void Release(unsigned button)
    {
        XTestFakeButtonEvent(display_, button, False, 30);
        XSync(display_, False);
    }
    // A named key ("End", "BackSpace") pressed count times.
    void Key(const char* name, int count = 1)
    {
        const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(name));
        for (int i = 0; i < count; ++i)
        {
            XTestFakeKeyEvent(display_, code, True, 10);
            XTestFakeKeyEvent(display_, code, False, 10);
        }
        XFlush(display_);
    }
    // A named key ("Control_L") pressed and held, or released.
    void Hold(const char* name, bool down)
    {
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, XStringToKeysym(name)), down ? True : False, 10);
        XSync(display_, False);
    }
    // The number of windows shown on the display.
    int ShownWindows() const
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        int shown = 0;
        if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return -1;
        for (unsigned i = 0; i < count; ++i)
        {
            XWindowAttributes a{};
            if (XGetWindowAttributes(display_, children[i], &a) && a.map_state == IsViewable) ++shown;
        }
        if (children) XFree(children);
        return shown;
    }
    // Letters, digits, blanks and '-' as key strokes, each event the milliseconds after the last.
    void Type(const std::string& text, unsigned long delay = 30)
    {
        for (char c : text)
        {
            const std::string name = c == '-' ? "minus" : c == ' ' ? "space" : std::string(1, c);
            const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(name.c_str()));
            if (code == 0) continue;
            XTestFakeKeyEvent(display_, code, True, delay);
            XTestFakeKeyEvent(display_, code, False, delay);
        }
        XFlush(display_);
    }

private:
    pid_t pid_ = -1;
    std::string name_;
    Display* display_ = nullptr;
};
