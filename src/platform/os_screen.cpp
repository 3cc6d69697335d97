/*
 * Keeps the last monitor list and classifies how a new one differs from it.
 * OS_WIN32_DetermineScreenParameters turns the desktop's displays into monitor records and hands
 * them to OS_WIN32_UpdateMonitors, which calls the hook, shifts the rectangles, compares, logs and
 * stores. The list, main index, hook and window handle are plain globals without a lock.
 */
#include "platform/os_screen.h"

#include "platform/os_windows.h"
#include "port/desktop/desktop_displays.h"
#include "port/kernel/kernel_files.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace
{
// Holds rectangles after the shift to the origin, so moving the whole desktop by a constant offset
// compares as unchanged.
std::vector<OS_WIN32_Monitor> g_Previous;
int g_PreviousMain = 0;
OS_MonitorHook g_MonitorHook = nullptr;
port::desktop::WindowHandle g_MainWindow = 0;
} // namespace

port::desktop::WindowHandle OS_WIN32_GetMainWindow()
{
    return g_MainWindow;
}

void OS_WIN32_SetMainWindow(port::desktop::WindowHandle window)
{
    g_MainWindow = window;
}

void OS_WIN32_SetMonitorHook(OS_MonitorHook hook)
{
    g_MonitorHook = hook;
}

// The reference is to the live list: the next update replaces its contents, so references to
// elements must not be kept across that call.
const std::vector<OS_WIN32_Monitor>& OS_WIN32_GetMonitors()
{
    return g_Previous;
}

int OS_WIN32_UpdateMonitors(std::vector<OS_WIN32_Monitor> monitors, int mainIndex)
{
    if (g_MonitorHook)
        for (const auto& m : monitors) g_MonitorHook(m);
    // Top-left-most corner to (0, 0).
    if (!monitors.empty())
    {
        int left = INT_MAX, top = INT_MAX;
        for (const auto& m : monitors)
        {
            left = std::min(left, m.monitorRect[0]);
            top = std::min(top, m.monitorRect[1]);
        }
        // With displays starting at -1920 and 0, left is -1920 and they move to 0 and 1920. Both
        // edges move alike, so sizes stay the same.
        for (auto& m : monitors)
        {
            for (std::int32_t* r : {m.monitorRect, m.workRect})
            {
                r[0] -= left;
                r[2] -= left;
                r[1] -= top;
                r[3] -= top;
            }
        }
    }
    int result = OS_SCREEN_UNCHANGED;
    const char16_t* text = u"Nothing changed.";
    bool resolution = false, depth = false;
    for (std::size_t i = 0; i < monitors.size() && i < g_Previous.size(); ++i)
    {
        if (std::memcmp(monitors[i].monitorRect, g_Previous[i].monitorRect, sizeof monitors[i].monitorRect) ||
            std::memcmp(monitors[i].workRect, g_Previous[i].workRect, sizeof monitors[i].workRect))
            resolution = true;
        if (monitors[i].bitsPerPixel != g_Previous[i].bitsPerPixel) depth = true;
    }
    // One result is chosen, the first that applies: a new main monitor hides a resolution change
    // found in the same call. On the first call the stored list is empty, so a found monitor gives
    // OS_SCREEN_MAIN_OR_COUNT.
    if (monitors.empty())
        result = OS_SCREEN_NONE, text = u"No monitor found.";
    else if (mainIndex != g_PreviousMain)
        result = OS_SCREEN_MAIN_OR_COUNT, text = u"Main monitor changed.";
    else if (monitors.size() != g_Previous.size())
        result = OS_SCREEN_MAIN_OR_COUNT, text = u"Monitor number changed.";
    else if (resolution)
        result = OS_SCREEN_RESOLUTION, text = u"Resolution changed.";
    else if (depth)
        result = OS_SCREEN_COLOR_DEPTH, text = u"Color depth changed.";
    OS_Log(OS_LOG_INFO, "OS_WIN32_DetermineScreenParameters", text);
    g_Previous = std::move(monitors);
    g_PreviousMain = mainIndex;
    return result;
}

int OS_WIN32_DetermineScreenParameters()
{
    std::vector<OS_WIN32_Monitor> monitors;
    int mainIndex = -1;
    const auto displays = port::desktop::QueryDisplays();
    for (std::size_t i = 0; i < displays.size(); ++i)
    {
        const auto& d = displays[i];
        OS_WIN32_Monitor m;
        m.name = port::kernel::Utf8ToUtf16(d.name);
        m.bitsPerPixel = d.bits_per_pixel;
        m.monitor = std::intptr_t(i + 1);
        m.monitorRect[0] = d.left, m.monitorRect[1] = d.top, m.monitorRect[2] = d.right,
        m.monitorRect[3] = d.bottom;
        m.workRect[0] = d.work_left, m.workRect[1] = d.work_top;
        m.workRect[2] = d.work_right, m.workRect[3] = d.work_bottom;
        m.primary = d.primary ? 1 : 0;
        if (m.primary && mainIndex < 0) mainIndex = int(monitors.size());
        monitors.push_back(std::move(m));
    }
    // Without a primary display the index is one past the end, 2 for two displays, so it must not
    // be used as a subscript unchecked.
    if (mainIndex < 0) mainIndex = int(monitors.size());
    return OS_WIN32_UpdateMonitors(std::move(monitors), mainIndex);
}
