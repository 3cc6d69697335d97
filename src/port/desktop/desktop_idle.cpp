// Implements desktop_idle.h.
#include "port/desktop/desktop_idle.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <mutex>

namespace port::desktop
{

namespace
{
std::mutex g_idleLock;
std::string g_idleDisplayName;
Display* g_idleDisplay = nullptr;
bool g_idleTried = false;
} // namespace

std::optional<std::uint32_t> DesktopIdleMilliseconds(const std::string& display)
{
    std::lock_guard<std::mutex> lock(g_idleLock);
    if (!g_idleTried || display != g_idleDisplayName)
    {
        if (g_idleDisplay) XCloseDisplay(g_idleDisplay);
        g_idleDisplay = XOpenDisplay(display.empty() ? nullptr : display.c_str());
        g_idleDisplayName = display;
        g_idleTried = true;
        int event = 0, error = 0;
        if (g_idleDisplay && !XScreenSaverQueryExtension(g_idleDisplay, &event, &error))
        {
            XCloseDisplay(g_idleDisplay);
            g_idleDisplay = nullptr;
        }
    }
    if (!g_idleDisplay) return std::nullopt;
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info) return std::nullopt;
    std::optional<std::uint32_t> idle;
    if (XScreenSaverQueryInfo(g_idleDisplay, DefaultRootWindow(g_idleDisplay), info))
        idle = std::uint32_t(info->idle);
    XFree(info);
    return idle;
}

} // namespace port::desktop
