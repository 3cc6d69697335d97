#include "port/desktop/desktop_displays.h"
#include "port/desktop/desktop_internal.h"

#include <SDL.h>

#include <cstdlib>

namespace port::desktop
{

bool StartVideo()
{
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    // The window's class (X11) and application id (Wayland) name the desktop entry, so that the
    // desktop shows the program's icon and groups its windows. SDL reads them from the environment
    // only; values the user set win.
    ::setenv("SDL_VIDEO_X11_WMCLASS", kDesktopApplicationId, 0);
    ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", kDesktopApplicationId, 0);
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
