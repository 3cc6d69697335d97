// The application window of the desktop port: an SDL window with an OpenGL surface, its modes,
// placement, icon, colour cursor, capture and pointer position.
//
// A window is named by its handle (SDL's window id; 0 is no window). The port keeps each window's
// state (normal, minimized, maximized, full screen) and its normal rectangle, and sends the
// resulting size and move messages to the window procedure at once, as the system would, where
// the video driver does not report them (the offscreen driver reports none). Messages are in
// desktop_messages.h. Everything here belongs to the main thread.
#pragma once

#include "port/desktop/desktop_services.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace port::desktop
{

using WindowHandle = std::uint32_t;
// The window procedure: message numbers and parameters of desktop_messages.h.
using WindowProc = std::intptr_t (*)(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                     std::intptr_t lParam);

struct WindowRect
{
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

// Show commands, with the system's numbers.
enum ShowCommand : int
{
    kShowHide = 0,
    kShowNormal = 1,
    kShowMinimized = 2,
    kShowMaximized = 3,
    kShowMinimize = 6,
    kShowRestore = 9,
};

struct WindowPlacement
{
    std::uint32_t flags = 0;
    int showCommand = kShowNormal; // 1 normal, 2 minimized, 3 maximized
    int minX = -1, minY = -1, maxX = -1, maxY = -1;
    WindowRect normal; // the rectangle the window has when neither minimized, maximized nor full screen
};

// Creates a resizable window, hidden until shown, at the outer rectangle given (raised to the
// minimum size that the procedure answers to the size query), with an OpenGL surface unless
// openGl is false (tests of the window alone). 0 when SDL cannot make it. Owned by the caller:
// DestroyAppWindow. The offscreen driver's surface keeps its first size: there it is made as large
// as the display (or the size asked, when larger), so that every size up to that is drawn whole.
// Drawing goes to the lower left of such a surface, where OpenGL has the window's origin.
WindowHandle CreateAppWindow(std::u16string_view title, int left, int top, int width, int height, WindowProc proc,
                             bool openGl = true);
// Sends the destroy message to the procedure and closes the window. Null handles are ignored.
void DestroyAppWindow(WindowHandle window);
bool IsWindow(WindowHandle window);
// The SDL window for the GPU port's swap chain; null for an unknown handle.
void* GetNativeWindow(WindowHandle window);

bool SetWindowText(WindowHandle window, std::u16string_view text);
std::u16string GetWindowText(WindowHandle window);

// Show commands of the table above; false for an unknown handle.
bool ShowAppWindow(WindowHandle window, int command);
// Full screen on the window's display (desktop resolution) or back to the normal rectangle.
bool SetFullScreen(WindowHandle window, bool fullScreen);
bool IsFullScreen(WindowHandle window);
bool IsIconic(WindowHandle window);
bool IsZoomed(WindowHandle window);
bool IsVisible(WindowHandle window);
// Raises the window and gives it the keyboard focus.
void SetForegroundWindow(WindowHandle window);

// Outer rectangle on the desktop; client rectangle at the origin. All 0 for an unknown handle.
WindowRect GetWindowRect(WindowHandle window);
WindowRect GetClientRect(WindowHandle window);
// Moves and sizes by the outer rectangle (raised to the minimum size); sends the move and size
// messages that follow. Ignored while minimized, maximized or full screen but for the normal
// rectangle, which it sets.
bool MoveWindow(WindowHandle window, int left, int top, int width, int height, bool repaint);
bool GetWindowPlacement(WindowHandle window, WindowPlacement& out);
// Sets the normal rectangle and shows the window with the placement's show command.
bool SetWindowPlacement(WindowHandle window, const WindowPlacement& placement);

// Window icon from RGBA pixels (width * height * 4 bytes, rows top down). False for a short
// buffer, an empty picture or an unknown window.
bool SetWindowIcon(WindowHandle window, std::span<const std::uint8_t> rgba, int width, int height);
// A colour cursor from RGBA pixels with its hot spot; lives until the process ends. Null for a
// short buffer, an empty picture or when the driver has no cursors (the offscreen one).
CursorHandle CreateColorCursor(std::span<const std::uint8_t> rgba, int width, int height, int hotX, int hotY);

// Mouse capture: the window keeps receiving the pointer outside its area while a button is held.
void SetCapture(WindowHandle window);
void ReleaseCapture();
WindowHandle GetCapture();

// The pointer position in client coordinates of the window, from the last pointer message (or
// SDL's pointer state before the first one).
bool GetCursorPos(WindowHandle window, int& x, int& y);

// Caret calls: the desktop has no system caret; they do nothing.
inline void CreateCaret(WindowHandle, int, int) {}
inline void SetCaretPos(int, int) {}
inline void ShowCaret(WindowHandle) {}
inline void DestroyCaret() {}

} // namespace port::desktop
