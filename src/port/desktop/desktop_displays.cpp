#include "port/desktop/desktop_displays.h"
#include "port/desktop/desktop_internal.h"

#include <SDL.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

namespace port::desktop
{

namespace
{
std::string g_videoNotice;

// Whether SDL's video start would take its Wayland driver: named first by SDL_VIDEODRIVER, or, with
// no driver named, where no X display is named (SDL takes X first).
bool VideoTakesWayland()
{
    if (const char* named = SDL_GetHint(SDL_HINT_VIDEODRIVER); named && *named)
        return std::strncmp(named, "wayland", 7) == 0 && (named[7] == '\0' || named[7] == ',');
    const char* x = std::getenv("DISPLAY");
    return !x || !*x;
}

// Whether the Wayland display (WAYLAND_DISPLAY, else the default one) offers a seat; nothing where
// no Wayland display answers.
std::optional<bool> WaylandHasSeat()
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display) return std::nullopt;
    bool seat = false;
    static const wl_registry_listener listener = {
        [](void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t)
        {
            if (std::strcmp(interface, "wl_seat") == 0) *static_cast<bool*>(data) = true;
        },
        [](void*, wl_registry*, std::uint32_t) {},
    };
    wl_registry* registry = wl_display_get_registry(display);
    const bool answered = registry && wl_registry_add_listener(registry, &listener, &seat) == 0 &&
                          wl_display_roundtrip(display) >= 0;
    if (registry) wl_registry_destroy(registry);
    wl_display_disconnect(display);
    if (!answered) return std::nullopt;
    return seat;
}
} // namespace

std::string TakeVideoNotice()
{
    return std::exchange(g_videoNotice, std::string());
}

bool StartVideo()
{
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    // SDL's Wayland driver crashes in its start on a compositor that offers no seat (no keyboard or
    // pointer: a headless compositor, a kiosk without input devices); the X display or the
    // offscreen driver draws there instead.
    if (VideoTakesWayland() && WaylandHasSeat() == false)
    {
        const char* x = std::getenv("DISPLAY");
        const bool onX = x && *x;
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, onX ? "x11" : "offscreen", SDL_HINT_OVERRIDE);
        g_videoNotice =
            std::string("the Wayland display offers no seat (no keyboard or pointer): the window is drawn ") +
            (onX ? "on the X display" : "offscreen");
    }
    // The window's class (X11) and application id (Wayland) name the desktop entry, so that the
    // desktop shows the program's icon and groups its windows. SDL reads them from the environment
    // only; values the user set win.
    ::setenv("SDL_VIDEO_X11_WMCLASS", kDesktopApplicationId, 0);
    ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", kDesktopApplicationId, 0);
    // The screen saver runs as with any other program: SDL would hold it off by resetting the
    // display's and the session's idle count every 30 seconds, so that no absence of the user ever
    // showed (the automatic away status counts from it).
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    // No display server: the offscreen driver.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

std::vector<DisplayInfo> QueryDisplays()
{
    std::vector<DisplayInfo> displays;
    if (!StartVideo()) return displays;
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i)
    {
        SDL_Rect bounds, usable;
        if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
        if (SDL_GetDisplayUsableBounds(i, &usable) != 0) usable = bounds;
        DisplayInfo d;
        if (const char* name = SDL_GetDisplayName(i)) d.name = name;
        d.left = bounds.x;
        d.top = bounds.y;
        d.right = bounds.x + bounds.w;
        d.bottom = bounds.y + bounds.h;
        d.work_left = usable.x;
        d.work_top = usable.y;
        d.work_right = usable.x + usable.w;
        d.work_bottom = usable.y + usable.h;
        SDL_DisplayMode mode;
        d.bits_per_pixel = SDL_GetCurrentDisplayMode(i, &mode) == 0 ? int(SDL_BITSPERPIXEL(mode.format)) : 32;
        d.primary = i == 0;
        displays.push_back(d);
    }
    return displays;
}

} // namespace port::desktop
