// The time since the last input to any program of the desktop, where the desktop tells it: the X
// server's screen-saver extension on the display that the windows are shown on, and the session's
// screen saver on the session bus (org.freedesktop.ScreenSaver, as Wayland sessions offer it).
// Any thread.
//
// Missing: the Wayland compositor's own idle notification (ext-idle-notify); where neither
// answers, the window's own input counts (GetIdleMilliseconds of desktop_messages.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct DBusMessage;

namespace port::desktop
{

// Milliseconds since the last input on the X display (empty: $DISPLAY), as its screen-saver
// extension counts them; nothing where the display cannot be opened or lacks the extension. The
// display's connection is kept for later calls with the same name.
std::optional<std::uint32_t> DesktopIdleMilliseconds(const std::string& display = {});

// Milliseconds since the last input to the session, as org.freedesktop.ScreenSaver's
// GetSessionIdleTime answers on the session bus (in milliseconds, as the sessions that offer it
// count); nothing where no one answers within a second, and then the bus is not asked
// again for a minute (unless its address changes). The connection is kept for later calls.
std::optional<std::uint32_t> SessionIdleMilliseconds();
// The idle time that an answer to GetSessionIdleTime carries (any message, however formed);
// nothing where it is no method return of one uint32.
std::optional<std::uint32_t> ReadSessionIdleAnswer(DBusMessage* answer);

} // namespace port::desktop
