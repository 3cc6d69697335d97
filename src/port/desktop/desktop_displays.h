// Displays of the desktop port.
#pragma once

#include <string>
#include <vector>

namespace port::desktop
{

// The program's name on the desktop: its desktop entry (<id>.desktop), icon and metainfo, and its
// windows' class (X11) and application id (Wayland).
inline constexpr const char* kDesktopApplicationId = "land.tarvo.Tarvoland";

struct DisplayInfo
{
    std::string name;
    int left = 0, top = 0, right = 0, bottom = 0;                     // bounds on the desktop
    int work_left = 0, work_top = 0, work_right = 0, work_bottom = 0; // without task bars
    int bits_per_pixel = 0;
    bool primary = false;
};

// The displays of the desktop, the primary one flagged (SDL's display 0). Starts SDL's video
// subsystem when it is not running; without a display server it uses the offscreen driver, which
// gives one display. Empty when no display can be found. Main thread only.
std::vector<DisplayInfo> QueryDisplays();

// Where the video start chose another driver than SDL would have: one line that says why (a
// Wayland compositor without a seat, on which SDL's Wayland driver crashes, is not used: the X
// display or the offscreen driver draws instead); empty after the first call and otherwise. Main
// thread only.
std::string TakeVideoNotice();

} // namespace port::desktop
