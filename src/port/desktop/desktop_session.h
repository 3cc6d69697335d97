// The end of the desktop session, as the window messages of a session's end: when the login
// manager (logind, on the system bus) announces a shutdown, the window gets kWmQueryEndSession,
// then kWmEndSession (wParam 1), then kWmClose. A delay inhibitor ("shutdown:sleep", mode
// "delay") is held while the program runs, so the program ends its own way before the machine goes
// down; it is let go before a suspend and taken again after it. Only the login manager's own
// signals count. Main thread only.
//
// Missing: the session manager's save-yourself protocol (XSMP); a log-out without a shutdown is
// seen only as the end of the display connection.
#pragma once

#include "port/desktop/desktop_window.h"

#include <string_view>

namespace port::desktop
{

// Where the watch's lines go (level 1 information, 2 warning). Null: nowhere.
using SessionLogFunction = void (*)(int level, std::string_view line);

// Watches for the session's end on behalf of the window. False, with one logged line, where the
// system bus cannot be reached; a bus without a login manager logs one line when Inhibit fails.
bool WatchSessionEnd(WindowHandle window, SessionLogFunction log);
// Stops watching and lets the inhibitor go.
void StopWatchingSessionEnd();

} // namespace port::desktop
