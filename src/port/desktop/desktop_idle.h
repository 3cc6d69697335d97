// The time since the last input to any program of the desktop, where the desktop tells it: the X
// server's screen-saver extension on the display that the windows are shown on, and under Wayland
// the session bus: the session's screen saver (org.freedesktop.ScreenSaver GetSessionIdleTime, a
// uint32 of milliseconds as KDE's counts them; GNOME's refuses the call) and GNOME's compositor
// (org.gnome.Mutter.IdleMonitor GetIdletime, a uint64 of milliseconds). Any thread.
//
// Missing: the Wayland protocol's idle notification (ext-idle-notify); where nothing answers, the
// window's own input counts (GetIdleMilliseconds of desktop_messages.h).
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

// Who answers the session's idle time on the session bus, in the order asked.
enum class SessionIdleSource
{
    kScreenSaver, // org.freedesktop.ScreenSaver GetSessionIdleTime: one uint32, milliseconds
    kMutter,      // org.gnome.Mutter.IdleMonitor GetIdletime: one uint64, milliseconds
};

// Milliseconds since the last input to the session, as the first source that answers on the
// session bus tells (the one that answered is asked first from then on); nothing where none
// answers within a second, and then the bus is not asked again for a minute (unless its address
// changes). The connection is kept for later calls.
std::optional<std::uint32_t> SessionIdleMilliseconds();
// The idle time that the source's answer carries (any message, however formed), at most
// UINT32_MAX; nothing where it is no method return of exactly the source's one number.
std::optional<std::uint32_t>
ReadSessionIdleAnswer(DBusMessage* answer, SessionIdleSource source = SessionIdleSource::kScreenSaver);

} // namespace port::desktop
