// The end of the desktop session, as the window messages of a session's end: when the login
// manager (logind, on the system bus) announces a shutdown, or the session manager (XSMP, where
// $SESSION_MANAGER names one) tells the program to die at a log-out, the window gets
// kWmQueryEndSession, then kWmEndSession (wParam 1), then kWmClose, once. A delay inhibitor
// ("shutdown:sleep", mode "delay") is held while the program runs, so the program ends its own way
// before the machine goes down; it is let go before a suspend and taken again after it. Only the
// login manager's own signals count. Main thread only.
//
// Missing: a log-out on a desktop without a session manager is seen only as the end of the
// display connection.
#pragma once

#include "port/desktop/desktop_window.h"

#include <string_view>

struct DBusMessage;

namespace port::desktop
{

// Where the watch's lines go (level 1 information, 2 warning). Null: nowhere.
using SessionLogFunction = void (*)(int level, std::string_view line);

// Watches for the session's end on behalf of the window. One line is logged where the system bus
// or a named session manager cannot be reached, and where a bus without a login manager refuses
// Inhibit; false where neither watch could start.
bool WatchSessionEnd(WindowHandle window, SessionLogFunction log);
// Stops watching, lets the inhibitor go and leaves the session manager.
void StopWatchingSessionEnd();

// What a message says as a signal of the login manager (any message, however formed; the sender
// is checked by the watch).
enum class LoginSignal
{
    Other,
    SleepStarts,
    SleepEnded,
    ShutdownStarts,
};
LoginSignal ReadLoginSignal(DBusMessage* message);

} // namespace port::desktop
