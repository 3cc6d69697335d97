// Screens and monitors of the desktop.
#pragma once

#include "port/desktop/desktop_window.h"

#include <cstdint>
#include <string>
#include <vector>

struct OS_WIN32_Monitor
{
    std::u16string name;
    void* deviceContext = nullptr;
    std::int32_t bitsPerPixel = 0;
    std::intptr_t monitor = 0;        // the display's index + 1
    std::int32_t monitorRect[4] = {}; // left, top, right, bottom
    std::int32_t workRect[4] = {};
    std::int32_t primary = 0;
    float scale = 1.0f;
};

// Results of OS_WIN32_DetermineScreenParameters.
enum OS_ScreenChange : int
{
    OS_SCREEN_UNCHANGED = 0,
    OS_SCREEN_RESOLUTION = 1,
    OS_SCREEN_MAIN_OR_COUNT = 2,
    OS_SCREEN_COLOR_DEPTH = 3,
    OS_SCREEN_NONE = 4,
};

// Asks the desktop for its monitors, keeps them and returns what changed since the last call.
int OS_WIN32_DetermineScreenParameters();

// The same with the monitors given (main index: the primary one's). Moves the desktop to the
// origin, compares with the previous call's list, logs the finding and keeps the new list.
int OS_WIN32_UpdateMonitors(std::vector<OS_WIN32_Monitor> monitors, int mainIndex);

// Filled by the display layer at start-up: registers one monitor found by the calls above, with its
// rectangles as the desktop gives them (before the move to the origin). Null: nothing is registered.
using OS_MonitorHook = void (*)(const OS_WIN32_Monitor& monitor);
void OS_WIN32_SetMonitorHook(OS_MonitorHook hook);

// The monitors of the last call.
const std::vector<OS_WIN32_Monitor>& OS_WIN32_GetMonitors();

// The application window's handle, stored by the application window when it creates its window and
// cleared when it destroys it; 0 without a window. Main thread.
port::desktop::WindowHandle OS_WIN32_GetMainWindow();
void OS_WIN32_SetMainWindow(port::desktop::WindowHandle window);
