// Implements desktop_window.h: window records, modes, placement, icon, cursor, capture, and the
// window side of the event translation.
#include "port/desktop/desktop_internal.h"
#include "port/desktop/desktop_window.h"
#include "port/kernel/kernel_files.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace port::desktop
{

namespace
{
// One entry for each open window, keyed by its SDL window id. The mode flags are the port's own
// account of the window, because some drivers never minimize or maximize for real. They can
// overlap: a window minimized while maximized has both set, which is how it finds its way back.
struct WindowRecord
{
    SDL_Window* sdl = nullptr;
    WindowProc proc = nullptr;
    bool minimized = false;
    bool maximized = false;
    bool fullScreen = false;
    // Outer rectangle, borders included, to return to from the maximized or full-screen state. It
    // is refreshed from SDL while none of the three mode flags is set, so a maximized size does
    // not overwrite it.
    WindowRect normal;
    // Smallest client size, without borders; 0 until the procedure has given one.
    int minWidth = 0, minHeight = 0;
    // What the procedure was last told, so that each change is reported once.
    int reportedKind = -1;
    int reportedWidth = -1, reportedHeight = -1;
    // Negative positions are real ones on a desktop with several displays, so "not reported yet"
    // is a huge value here and not -1.
    int reportedX = 0x7fffffff, reportedY = 0x7fffffff;
    int pointerX = 0, pointerY = 0;
    bool pointerKnown = false;
};

// Map nodes do not move, so a reference to one record survives the creation or destruction of
// other windows; erasing its own entry ends it.
std::map<WindowHandle, WindowRecord> g_windowRecords;
// 0 means that no window holds the capture, the same value CreateAppWindow returns on failure.
WindowHandle g_captureWindow = 0;

// The pointer is good until the window is destroyed. A window procedure may do that during
// SendMessage, so look the record up again after sending.
WindowRecord* WindowFind(WindowHandle window)
{
    auto it = g_windowRecords.find(window);
    return it == g_windowRecords.end() ? nullptr : &it->second;
}

// The offscreen and dummy drivers neither minimize nor maximize: the port does it.
bool WindowDriverEmulates()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    // No driver at all (video not started) counts as emulating too, and keeps strcmp away from a
    // null name.
    return !driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

// The offscreen driver's OpenGL surface keeps the size its window was made with.
bool WindowSurfaceKeepsFirstSize()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "offscreen") == 0;
}

void WindowBorders(SDL_Window* sdl, int& top, int& left, int& bottom, int& right)
{
    // Some drivers cannot tell the border sizes. With zeros the outer rectangle simply equals the
    // client area.
    if (SDL_GetWindowBordersSize(sdl, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
}

// SDL gives the position and size of the client area, so the borders are added around it. A
// 640x480 client at 100,80 with a top border of 30 and others of 4 gives left 96, top 50, right
// 744, bottom 564.
WindowRect WindowOuter(SDL_Window* sdl)
{
    int x = 0, y = 0, w = 0, h = 0, t, l, b, r;
    SDL_GetWindowPosition(sdl, &x, &y);
    SDL_GetWindowSize(sdl, &w, &h);
    WindowBorders(sdl, t, l, b, r);
    return WindowRect{x - l, y - t, x + w + r, y + h + b};
}

// The inverse of WindowOuter: 96,50,744,564 with the same borders becomes a 640x480 client at
// 100,80.
void WindowPlaceOuter(WindowRecord& rec, const WindowRect& outer)
{
    int t, l, b, r;
    WindowBorders(rec.sdl, t, l, b, r);
    // The client size is held to the window's minimum and to at least 1, as SDL refuses sizes of
    // zero or less. Left and top stay as asked, so a rectangle that is too small grows to the
    // right and downwards.
    const int w = std::max(outer.Width() - l - r, std::max(rec.minWidth, 1));
    const int h = std::max(outer.Height() - t - b, std::max(rec.minHeight, 1));
    SDL_SetWindowPosition(rec.sdl, outer.left + l, outer.top + t);
    SDL_SetWindowSize(rec.sdl, w, h);
}

// Tells the procedure (through the sink) what changed since the last report.
void WindowReport(WindowHandle window, WindowRecord& rec, const MessageSink& sink)
{
    int w = 0, h = 0, x = 0, y = 0;
    SDL_GetWindowSize(rec.sdl, &w, &h);
    SDL_GetWindowPosition(rec.sdl, &x, &y);
    if (!rec.minimized && !rec.maximized && !rec.fullScreen) rec.normal = WindowOuter(rec.sdl);
    // Minimized wins over the other modes, and full screen is told to the procedure as maximized.
    const int kind = rec.minimized ? kSizeMinimized : (rec.maximized || rec.fullScreen) ? kSizeMaximized : kSizeRestored;
    if (x != rec.reportedX || y != rec.reportedY)
    {
        // The new values are stored before the sink runs. The procedure may call back into this
        // code from the message, and a nested report then finds nothing left to tell about this
        // position.
        rec.reportedX = x;
        rec.reportedY = y;
        sink(Message{window, kWmMove, 0, MakeLParam(x, y), {}});
    }
    if (kind != rec.reportedKind || w != rec.reportedWidth || h != rec.reportedHeight)
    {
        rec.reportedKind = kind;
        rec.reportedWidth = w;
        rec.reportedHeight = h;
        sink(Message{window, kWmSize, std::uintptr_t(kind), kind == kSizeMinimized ? 0 : MakeLParam(w, h), {}});
    }
}

// Our own calls send their messages at once, as the system does.
void WindowReportNow(WindowHandle window)
{
    WindowRecord* rec = WindowFind(window);
    if (!rec) return;
    // A window without a procedure still has its reported values brought up to date; just the
    // sending is skipped.
    WindowReport(window, *rec, [](const Message& m) {
        if (ProcOf(m.window)) SendMessage(m.window, m.message, m.wParam, m.lParam);
    });
}

// Copies the pixels into a surface of its own, which the caller must free. Null for a bad size,
// too little data or a failed allocation.
SDL_Surface* WindowSurfaceOf(std::span<const std::uint8_t> rgba, int width, int height)
{
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return nullptr;
    // A 32x32 picture needs 4096 bytes; surplus bytes are ignored. The size limit above comes
    // first, so the product stays at 64 MiB or less.
    if (rgba.size() < std::size_t(width) * std::size_t(height) * 4) return nullptr;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return nullptr;
    // Copied row by row, because the surface's pitch may be larger than width * 4.
    for (int row = 0; row < height; ++row)
        std::memcpy(static_cast<std::uint8_t*>(surface->pixels) + std::size_t(row) * std::size_t(surface->pitch),
                    rgba.data() + std::size_t(row) * std::size_t(width) * 4, std::size_t(width) * 4);
    return surface;
}
} // namespace

// Returns 0 on failure. The window starts hidden and needs ShowAppWindow. During this call the
// procedure is already asked for its minimum size and told its first position and size, so it must
// be ready for messages before the handle is returned.
WindowHandle CreateAppWindow(std::u16string_view title, int left, int top, int width, int height, WindowProc proc,
                             bool openGl)
{
    if (!StartVideo()) return 0;
    const std::string title8 = kernel::Utf16ToUtf8(title);
    // Where the surface cannot follow the window, it is made as large as the display (or as asked,
    // when larger), so that maximizing, restoring and resizing within the display keep the whole
    // window drawn; the window then takes the size asked.
    int madeWidth = std::max(width, 1), madeHeight = std::max(height, 1);
    SDL_Rect display;
    if (openGl && WindowSurfaceKeepsFirstSize() && SDL_GetDisplayBounds(0, &display) == 0)
    {
        madeWidth = std::max(madeWidth, display.w);
        madeHeight = std::max(madeHeight, display.h);
    }
    SDL_Window* sdl = SDL_CreateWindow(title8.c_str(), left, top, madeWidth, madeHeight,
                                       (openGl ? SDL_WINDOW_OPENGL : 0) | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (!sdl) return 0;
    // For example, 800x600 asked on a 1920x1080 offscreen display: made at 1920x1080, then set to
    // 800x600 here.
    if (madeWidth != std::max(width, 1) || madeHeight != std::max(height, 1))
        SDL_SetWindowSize(sdl, std::max(width, 1), std::max(height, 1));
    const WindowHandle window = SDL_GetWindowID(sdl);
    WatchVisibility(window);
    // The record is complete before the first message goes out, so that calls the procedure makes
    // with the new handle find the window.
    WindowRecord& rec = g_windowRecords[window];
    rec = WindowRecord{};
    rec.sdl = sdl;
    rec.proc = proc;
    MinMaxInfo info;
    // The procedure writes its limits into info through the pointer. It is a local variable, so
    // the pointer must not be kept after the message.
    SendMessage(window, kWmGetMinMaxInfo, 0, reinterpret_cast<std::intptr_t>(&info));
    // Looked up again because the procedure may have destroyed the window while answering. Without
    // a positive minimum in both directions no limit is set.
    if (WindowRecord* again = WindowFind(window); again && info.minTrackWidth > 0 && info.minTrackHeight > 0)
    {
        again->minWidth = info.minTrackWidth;
        again->minHeight = info.minTrackHeight;
        SDL_SetWindowMinimumSize(sdl, info.minTrackWidth, info.minTrackHeight);
        // The rectangle asked for is applied as the outer one: a width of 648 with side borders of
        // 4 leaves a client 640 wide, unless the minimum is larger.
        WindowPlaceOuter(*again, WindowRect{left, top, left + width, top + height});
    }
    // The starting values of the reported fields match no real state, so this first report sends
    // both a move and a size.
    WindowReportNow(window);
    return window;
}

void DestroyAppWindow(WindowHandle window)
{
    if (!WindowFind(window)) return;
    // Sent while the record and the SDL window still exist, so the procedure can still read the
    // title, placement and size.
    SendMessage(window, kWmDestroy, 0, 0);
    WindowRecord* rec = WindowFind(window);
    if (!rec) return;
    // Released before the window goes, or GetCapture would keep returning a handle that no longer
    // exists.
    if (g_captureWindow == window) ReleaseCapture();
    SDL_DestroyWindow(rec->sdl);
    g_windowRecords.erase(window);
}

bool IsWindow(WindowHandle window)
{
    return WindowFind(window) != nullptr;
}

// The SDL_Window stays owned by the record; the pointer ends with DestroyAppWindow.
void* GetNativeWindow(WindowHandle window)
{
    WindowRecord* rec = WindowFind(window);
    return rec ? rec->sdl : nullptr;
}

bool SetWindowText(WindowHandle window, std::u16string_view text)
{
    WindowRecord* rec = WindowFind(window);
    if (!rec) return false;
    SDL_SetWindowTitle(rec->sdl, kernel::Utf16ToUtf8(text).c_str());
    TrayWindowTitleChanged(window);
    return true;
}

std::u16string GetWindowText(WindowHandle window)
{
    WindowRecord* rec = WindowFind(window);
    if (!rec) return {};
    const char* title = SDL_GetWindowTitle(rec->sdl);
    return title ? kernel::Utf8ToUtf16(title) : std::u16string();
}

// Sets the mode flags itself, then calls SDL, then reports at once. When SDL's own event for the
// same change arrives later, TranslateWindowEvent finds the values already reported and sends
// nothing twice. The result says whether the window is known, not whether SDL obeyed.
bool ShowAppWindow(WindowHandle window, int command)
{
    WindowRecord* rec = WindowFind(window);
    if (!rec) return false;
    const bool emulate = WindowDriverEmulates();
    switch (command)
    {
    case kShowHide:
        SDL_HideWindow(rec->sdl);
        break;
    case kShowMinimized:
    case kShowMinimize:
        // The maximized flag is left alone, so that kShowRestore can bring the window back
        // maximized.
        rec->minimized = true;
        SDL_MinimizeWindow(rec->sdl);
        break;
    case kShowMaximized:
        SDL_ShowWindow(rec->sdl);
        rec->minimized = false;
        // An already maximized window just stops being minimized. Saving its rectangle again would
        // replace the normal one with the maximized one.
        if (!rec->maximized && !rec->fullScreen)
        {
            rec->normal = WindowOuter(rec->sdl);
            rec->maximized = true;
            // Under emulation the window is moved and sized to the display's usable area, which is
            // what a window manager would do.
            if (emulate)
            {
                SDL_Rect usable;
                const int display = std::max(SDL_GetWindowDisplayIndex(rec->sdl), 0);
                if (SDL_GetDisplayUsableBounds(display, &usable) == 0)
                {
                    SDL_SetWindowPosition(rec->sdl, usable.x, usable.y);
                    SDL_SetWindowSize(rec->sdl, usable.w, usable.h);
                }
            }
            else
                SDL_MaximizeWindow(rec->sdl);
        }
        break;
    case kShowRestore:
    case kShowNormal:
    default:
        SDL_ShowWindow(rec->sdl);
        // For a window both minimized and maximized, kShowRestore drops the minimized state and
        // leaves it maximized, while kShowNormal clears both and puts the normal rectangle back.
        if (rec->minimized && command == kShowRestore)
            rec->minimized = false;
        else if (rec->minimized || rec->maximized)
        {
            rec->minimized = false;
            if (rec->maximized)
            {
                rec->maximized = false;
                // In full screen the rectangle is not applied yet; SetFullScreen does it on
                // leaving, as the maximized flag is now clear.
                if (!rec->fullScreen)
                {
                    if (!emulate) SDL_RestoreWindow(rec->sdl);
                    WindowPlaceOuter(*rec, rec->normal);
                }
            }
        }
        if (!emulate) SDL_RestoreWindow(rec->sdl);
        break;
    }
    WindowReportNow(window);
    return true;
}

bool SetFullScreen(WindowHandle window, bool fullScreen)
{
    WindowRecord* rec = WindowFind(window);
    if (!rec) return false;
    if (rec->fullScreen == fullScreen) return true;
    if (fullScreen)
    {
        // Must happen before the switch, after which SDL reports the full-screen size. A minimized
        // or maximized window already has its normal rectangle saved.
        if (!rec->minimized && !rec->maximized) rec->normal = WindowOuter(rec->sdl);
        // On failure the flag stays clear and the procedure is told nothing.
        if (SDL_SetWindowFullscreen(rec->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return false;
        rec->fullScreen = true;
    }
    else
    {
        SDL_SetWindowFullscreen(rec->sdl, 0);
        rec->fullScreen = false;
        // Some drivers keep the full-screen size: the normal rectangle is put back here.
        if (!rec->maximized) WindowPlaceOuter(*rec, rec->normal);
    }
    WindowReportNow(window);
    return true;
}

bool IsFullScreen(WindowHandle window)
{
    WindowRecord* rec = WindowFind(window);
    return rec && rec->fullScreen;
}

bool IsIconic(WindowHandle window)
{
    WindowRecord* rec = WindowFind(window);
    return rec && rec->minimized;
}

// Full screen counts as zoomed here, in line with the size message, though GetWindowPlacement does
// not report it as maximized.
bool IsZoomed(WindowHandle window)
{
    WindowRecord* rec = WindowFind(window);
    return rec && (rec->maximized || rec->fullScreen);
}

bool IsVisible(WindowHandle window)
{
    WindowRecord* rec = WindowFind(window);
    return rec && (SDL_GetWindowFlags(rec->sdl) & SDL_WINDOW_SHOWN) != 0;
}

void SetForegroundWindow(WindowHandle window)
{
    WindowRecord* rec = WindowFind(window);
    if (!rec) return;
    SDL_RaiseWindow(rec->sdl);
    SDL_SetWindowInputFocus(rec->sdl);
}

WindowRect GetWindowRect(WindowHandle window)
{
    WindowRecord* rec = WindowFind(window);
    return rec ? WindowOuter(rec->sdl) : WindowRect{};
}

WindowRect GetClientRect(WindowHandle window)
{
    WindowRecord* rec = WindowFind(window);
    if (!rec) return {};
    int w = 0, h = 0;
    SDL_GetWindowSize(rec->sdl, &w, &h);
    return WindowRect{0, 0, w, h};
}

// The rectangle is the outer one. While a mode flag is set the window itself stays where it is and
// no message is sent; the rectangle is just remembered. A maximized window moved to 10,10 with
// size 300x200 keeps 10,10,310,210 as its normal rectangle.
bool MoveWindow(WindowHandle window, int left, int top, int width, int height, bool /*repaint*/)
{
    WindowRecord* rec = WindowFind(window);
    if (!rec) return false;
    const WindowRect outer{left, top, left + width, top + height};
    if (rec->minimized || rec->maximized || rec->fullScreen)
    {
        rec->normal = outer;
        return true;
    }
    WindowPlaceOuter(*rec, outer);
    WindowReportNow(window);
    return true;
}

bool GetWindowPlacement(WindowHandle window, WindowPlacement& out)
{
    WindowRecord* rec = WindowFind(window);
    if (!rec) return false;
    // Read afresh from SDL, because the user may have moved the window without the event having
    // been translated yet.
    if (!rec->minimized && !rec->maximized && !rec->fullScreen) rec->normal = WindowOuter(rec->sdl);
    out = WindowPlacement{};
    // A window that is merely full screen is given as normal, with the rectangle it had before, so
    // applying this placement later yields an ordinary window.
    out.showCommand = rec->minimized ? kShowMinimized : rec->maximized ? kShowMaximized : kShowNormal;
    out.normal = rec->normal;
    return true;
}

bool SetWindowPlacement(WindowHandle window, const WindowPlacement& placement)
{
    WindowRecord* rec = WindowFind(window);
    if (!rec) return false;
    rec->normal = placement.normal;
    // Placed before the show command: maximizing saves the window's current outer rectangle as the
    // normal one, so the window must already be there. If it is maximized now, kShowNormal below
    // applies the stored rectangle instead.
    if (!rec->minimized && !rec->maximized && !rec->fullScreen) WindowPlaceOuter(*rec, placement.normal);
    switch (placement.showCommand)
    {
    case kShowMinimized:
        return ShowAppWindow(window, kShowMinimized);
    case kShowMaximized:
        return ShowAppWindow(window, kShowMaximized);
    // Other commands, kShowHide among them, show the window as normal.
    default:
        return ShowAppWindow(window, kShowNormal);
    }
}

bool SetWindowIcon(WindowHandle window, std::span<const std::uint8_t> rgba, int width, int height)
{
    WindowRecord* rec = WindowFind(window);
    if (!rec) return false;
    SDL_Surface* surface = WindowSurfaceOf(rgba, width, height);
    if (!surface) return false;
    SDL_SetWindowIcon(rec->sdl, surface);
    // SDL keeps its own copy of the icon, so the surface can go at once.
    SDL_FreeSurface(surface);
    return true;
}

CursorHandle CreateColorCursor(std::span<const std::uint8_t> rgba, int width, int height, int hotX, int hotY)
{
    if (!StartVideo()) return nullptr;
    SDL_Surface* surface = WindowSurfaceOf(rgba, width, height);
    if (!surface) return nullptr;
    // SDL rejects a hot spot outside the picture, so it is pulled to the edge: 40 in a
    // 32-pixel-wide picture becomes 31. A null cursor from SDL is passed on to the caller.
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, std::clamp(hotX, 0, width - 1), std::clamp(hotY, 0, height - 1));
    SDL_FreeSurface(surface);
    return cursor;
}

void SetCapture(WindowHandle window)
{
    if (!WindowFind(window)) return;
    g_captureWindow = window;
    SDL_CaptureMouse(SDL_TRUE); // not every driver captures; the state is kept regardless
}

void ReleaseCapture()
{
    if (!g_captureWindow) return;
    g_captureWindow = 0;
    SDL_CaptureMouse(SDL_FALSE);
}

WindowHandle GetCapture()
{
    return g_captureWindow;
}

bool GetCursorPos(WindowHandle window, int& x, int& y)
{
    WindowRecord* rec = WindowFind(window);
    if (!rec) return false;
    // Until NotePointer has been called for this window, SDL is asked each time. Its mouse state
    // is relative to the window under the pointer, so the position means nothing for another
    // window, which gets 0,0.
    if (!rec->pointerKnown)
    {
        SDL_GetMouseState(&rec->pointerX, &rec->pointerY);
        if (SDL_GetMouseFocus() != rec->sdl) rec->pointerX = rec->pointerY = 0;
    }
    x = rec->pointerX;
    y = rec->pointerY;
    return true;
}

// From the first call on, GetCursorPos answers with the position noted here and no longer asks
// SDL.
void NotePointer(WindowHandle window, int x, int y)
{
    WindowRecord* rec = WindowFind(window);
    if (!rec) return;
    rec->pointerX = x;
    rec->pointerY = y;
    rec->pointerKnown = true;
}

// Returns a copy in ascending order of handle, so the caller may create or destroy windows while
// going through it. Windows without a procedure are left out.
std::vector<WindowHandle> ListWindows()
{
    std::vector<WindowHandle> out;
    for (const auto& [id, rec] : g_windowRecords)
        if (rec.proc) out.push_back(id);
    return out;
}

WindowProc ProcOf(WindowHandle window)
{
    WindowRecord* rec = WindowFind(window);
    return rec ? rec->proc : nullptr;
}

// Takes one SDL window event into messages for the sink. Simple events are forwarded from the
// table; mode changes update the flags first, and WindowReport then works out what is new.
void TranslateWindowEvent(WindowHandle window, int sdlWindowEvent, const MessageSink& sink)
{
    WindowRecord* rec = WindowFind(window);
    if (!rec) return;
    // Events that become one or two messages (a second one of 0 is none) and nothing else.
    static constexpr struct
    {
        int event;
        std::uint32_t message;
        std::uintptr_t wParam;
        std::uint32_t second;
    } kForwarded[] = {{SDL_WINDOWEVENT_CLOSE, kWmClose, 0, 0},
                      {SDL_WINDOWEVENT_EXPOSED, kWmPaint, 0, 0},
                      {SDL_WINDOWEVENT_FOCUS_GAINED, kWmActivateApp, 1, kWmSetFocus},
                      {SDL_WINDOWEVENT_FOCUS_LOST, kWmActivateApp, 0, kWmKillFocus},
                      {SDL_WINDOWEVENT_LEAVE, kWmMouseLeave, 0, 0}};
    for (const auto& forwarded : kForwarded)
    {
        if (forwarded.event != sdlWindowEvent) continue;
        sink(Message{window, forwarded.message, forwarded.wParam, 0, {}});
        // Gaining the focus thus gives kWmActivateApp with 1 and then kWmSetFocus; closing gives
        // kWmClose alone.
        if (forwarded.second) sink(Message{window, forwarded.second, 0, 0, {}});
        return;
    }
    switch (sdlWindowEvent)
    {
    case SDL_WINDOWEVENT_MINIMIZED:
        rec->minimized = true;
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        rec->minimized = false;
        rec->maximized = true;
        break;
    case SDL_WINDOWEVENT_RESTORED:
        // SDL sends one event for both ways back. Leaving the minimized state keeps the maximized
        // flag, so the window returns as it was; the flag is cleared when the window was not
        // minimized.
        if (rec->minimized)
            rec->minimized = false;
        else
            rec->maximized = false;
        break;
    // Nothing to store: WindowReport reads position and size from SDL. SDL may send both size
    // events for one resize, and the second then finds nothing changed.
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        break;
    default:
        return;
    }
    WindowReport(window, *rec, sink);
}

} // namespace port::desktop
