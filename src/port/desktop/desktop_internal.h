// Shared helpers of the desktop port.
#pragma once

namespace port::desktop
{
// Starts SDL's video subsystem when it is not running; without a display server the offscreen
// driver. True when it runs.
bool StartVideo();
} // namespace port::desktop
