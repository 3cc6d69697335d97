// Window messages of the desktop port: SDL's events become the system's window messages (their
// numbers and parameters), read in SDL's queue order by the main loop's calls.
//
// Key messages carry the system's virtual-key codes; a typed UTF-16 unit comes as kWmChar, longer
// text and surrogate pairs as kWmImeComposition with kGcsResultStr, whose text GetCompositionResult
// answers while the message is dispatched. SDL's quit request (SIGINT, SIGTERM) becomes kWmClose
// for every window. Drop events go to DispatchDropEvent. Main thread only, except PostThreadMessage
// and PostWindowMessage, which any thread may call.
#pragma once

#include "port/desktop/desktop_window.h"

#include <cstdint>
#include <string>

namespace port::desktop
{

enum : std::uint32_t
{
    kWmDestroy = 0x0002,
    kWmMove = 0x0003,
    kWmSize = 0x0005,
    kWmSetFocus = 0x0007,
    kWmKillFocus = 0x0008,
    kWmPaint = 0x000F,
    kWmClose = 0x0010,
    kWmQueryEndSession = 0x0011,
    kWmEndSession = 0x0016,
    kWmShowWindow = 0x0018, // wParam 0 while the display server shows nothing of the window, 1 again
    kWmActivateApp = 0x001C,
    kWmSetCursor = 0x0020,
    kWmMouseActivate = 0x0021,
    kWmGetMinMaxInfo = 0x0024,
    kWmDisplayChange = 0x007E,
    kWmKeyDown = 0x0100,
    kWmKeyUp = 0x0101,
    kWmChar = 0x0102,
    kWmSysKeyDown = 0x0104,
    kWmSysKeyUp = 0x0105,
    kWmSysChar = 0x0106,
    kWmImeComposition = 0x010F,
    kWmMouseMove = 0x0200,
    kWmLButtonDown = 0x0201,
    kWmLButtonUp = 0x0202,
    kWmLButtonDblClk = 0x0203,
    kWmRButtonDown = 0x0204,
    kWmRButtonUp = 0x0205,
    kWmRButtonDblClk = 0x0206,
    kWmMButtonDown = 0x0207,
    kWmMButtonUp = 0x0208,
    kWmMouseWheel = 0x020A,
    kWmImeChar = 0x0286,
    kWmMouseLeave = 0x02A3,
    kWmAppCommand = 0x0319,
};

// Parameters.
enum : std::uint32_t
{
    kSizeRestored = 0,
    kSizeMinimized = 1,
    kSizeMaximized = 2,
    kHtClient = 1,
    kGcsResultStr = 0x800,
    kWheelDelta = 120,
    kMkLButton = 0x01,
    kMkRButton = 0x02,
    kMkShift = 0x04,
    kMkControl = 0x08,
    kMkMButton = 0x10,
};

// Virtual-key codes that the port produces besides letters ('A'..'Z') and digits ('0'..'9').
enum : std::uint32_t
{
    kVkBack = 0x08,
    kVkTab = 0x09,
    kVkReturn = 0x0D,
    kVkShift = 0x10,
    kVkControl = 0x11,
    kVkMenu = 0x12,
    kVkEscape = 0x1B,
    kVkSpace = 0x20,
    kVkLeft = 0x25,
    kVkF1 = 0x70,
};

// The size query's answer (lParam of kWmGetMinMaxInfo points at it).
struct MinMaxInfo
{
    int minTrackWidth = 0, minTrackHeight = 0;
};

inline std::intptr_t MakeLParam(int low, int high)
{
    return std::intptr_t(std::uint32_t(std::uint16_t(low)) | (std::uint32_t(std::uint16_t(high)) << 16));
}

struct Message
{
    WindowHandle window = 0; // 0: a thread message
    std::uint32_t message = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
    std::u16string text; // the result string of kWmImeComposition
};

// The virtual-key code for an SDL key code (SDL_Keycode), 0 when it has none.
std::uint32_t VirtualKeyOf(std::int32_t sdlKey);

// Main loop calls. WaitMessage blocks until a message may be read (false after timeoutMs, -1 waits
// without bound); PeekMessage takes the next message when there is one.
bool WaitMessage(int timeoutMs = -1);
bool PeekMessage(Message& out);
// Nothing to do: typed text arrives translated already.
inline void TranslateMessage(const Message&) {}
// Calls the procedure of the message's window (thread messages and unknown windows: 0). During
// kWmImeComposition GetCompositionResult answers the message's text.
std::intptr_t DispatchMessage(const Message& message);
// Calls the window's procedure at once; 0 for an unknown window.
std::intptr_t SendMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
// The system's default handling: 0 for every message the port does not act on; the pointer shape
// for kWmSetCursor.
std::intptr_t DefWindowProc(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
// The text of the composition being dispatched; empty otherwise.
const std::u16string& GetCompositionResult();

// Queues a thread message (window 0) behind every event queued so far. Any thread; false when
// SDL's queue refuses it.
bool PostThreadMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
// Queues a message for a window in the form the translation gives it (tests use it to inject
// every message). Any thread.
bool PostWindowMessage(const Message& message);
// Drops every queued message and event (a window's end or a test's start).
void DiscardMessages();

// Milliseconds since the last input: on an X display the last input to any program, as the
// server counts it, else the session's as its screen saver on the session bus answers
// (desktop_idle.h); where neither answers, since PeekMessage last delivered an input message
// (keys, typed text, pointer, buttons, wheel), before the first one since the first call here.
// Any thread.
std::uint32_t GetIdleMilliseconds();
// Test support: GetIdleMilliseconds answers ms until the next input message; a negative ms
// returns to the measured time. Any thread.
void SetIdleMilliseconds(std::int64_t ms);

// Test support: queues an event in the form SDL gives it, so that tests above the port drive the
// translation without SDL. Keys are named by virtual-key code, modifiers by bits 1 << Key.
struct SystemEvent
{
    enum Kind
    {
        KeyDown,
        KeyUp,
        Text,
        PointerMove,
        ButtonDown,
        ButtonUp,
        Wheel,
        Close,
        FocusGained,
        FocusLost,
        Exposed,
        Leave,
        Resized, // the user sized the window to x by y
        Quit,
        DropBegin,
        DropFile,
        DropText,
        DropComplete,
    };
    Kind kind = KeyDown;
    WindowHandle window = 0;
    std::uint32_t virtualKey = 0;
    std::uint32_t modifiers = 0;
    std::string text; // typed text, a dropped file or text (UTF-8)
    int x = 0, y = 0; // pointer position; the wheel's notches in y
    int button = 1;   // 1 left, 2 middle, 3 right
};
// False for a key without an SDL key or when the queue refuses it. Main thread.
bool PushSystemEvent(const SystemEvent& event);

} // namespace port::desktop
