// Whether the display server still shows any part of a window. Implemented for X11: the window's
// visibility events (VisibilityNotify, taken from SDL's system events) become kWmShowWindow, 0 while
// the window is fully covered or unmapped, 1 once any part shows. Missing: Wayland says nothing of
// the kind to SDL 2 (its frame callbacks stay inside SDL), so there a covered window counts as shown.
// Compiled outside the unity batches: Xlib's macros must not meet other sources.
#include "port/desktop/desktop_internal.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace port::desktop
{

void WatchVisibility(WindowHandle window)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_Window* sdl = SDL_GetWindowFromID(window);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!sdl || !SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11) return;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes)) return;
    XSelectInput(info.info.x11.display, info.info.x11.window, attributes.your_event_mask | VisibilityChangeMask);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#else
    (void)window;
#endif
}

bool TranslateVisibility(const SDL_SysWMmsg* message, const MessageSink& sink)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!message || message->subsystem != SDL_SYSWM_X11) return false;
    const XEvent& event = message->msg.x11.event;
    if (event.type != VisibilityNotify && event.type != UnmapNotify && event.type != MapNotify) return false;
    const ::Window target = event.type == VisibilityNotify ? event.xvisibility.window
                            : event.type == UnmapNotify    ? event.xunmap.window
                                                           : event.xmap.window;
    for (WindowHandle window : ListWindows())
    {
        SDL_Window* sdl = SDL_GetWindowFromID(window);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!sdl || !SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11 ||
            info.info.x11.window != target)
            continue;
        const bool shown = event.type == MapNotify ||
                           (event.type == VisibilityNotify && event.xvisibility.state != VisibilityFullyObscured);
        sink(Message{window, kWmShowWindow, shown ? 1u : 0u, 0, {}});
        return true;
    }
    return false;
#else
    (void)message;
    (void)sink;
    return false;
#endif
}

} // namespace port::desktop
