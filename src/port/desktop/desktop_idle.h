// The time since the last input to any program of the desktop, where the desktop tells it: the X
// server's screen-saver extension on the display that the windows are shown on. Any thread.
//
// Missing: the Wayland forms (org.freedesktop.ScreenSaver, the compositor's idle notification);
// there the window's own input counts (GetIdleMilliseconds of desktop_messages.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace port::desktop
{

// Milliseconds since the last input on the X display (empty: $DISPLAY), as its screen-saver
// extension counts them; nothing where the display cannot be opened or lacks the extension. The
// display's connection is kept for later calls with the same name.
std::optional<std::uint32_t> DesktopIdleMilliseconds(const std::string& display = {});

} // namespace port::desktop
