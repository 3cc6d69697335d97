// Shared helpers of the desktop port.
#pragma once

#include "port/desktop/desktop_messages.h"

#include <functional>

struct SDL_SysWMmsg;

namespace port::desktop
{
// Starts SDL's video subsystem when it is not running; without a display server the offscreen
// driver. True when it runs.
bool StartVideo();

// Window side of the event translation (desktop_window.cpp). Each takes the SDL window id and
// hands the resulting messages to the sink in order.
using MessageSink = std::function<void(const Message&)>;
void TranslateWindowEvent(WindowHandle window, int sdlWindowEvent, const MessageSink& sink);
// The pointer position of the window's last pointer message (client coordinates).
void NotePointer(WindowHandle window, int x, int y);
// Every window that has a procedure.
std::vector<WindowHandle> ListWindows();
WindowProc ProcOf(WindowHandle window);

// The display server's word on what of a window shows (desktop_visibility_x11.cpp): WatchVisibility
// asks it for the window's visibility events; TranslateVisibility turns one of them, taken from
// SDL's system events, into kWmShowWindow for the sink and answers true, anything else false.
void WatchVisibility(WindowHandle window);
bool TranslateVisibility(const SDL_SysWMmsg* message, const MessageSink& sink);

// Puts the bus event into SDL's queue: its translation pumps every open bus (desktop_bus.h).
// Any thread; false when SDL's queue refuses it.
bool PostBusEvent();

// Modifier keys as the key messages left them (desktop_messages.cpp); read by IsKeyDown.
bool ModifierFromMessages(Key key);
} // namespace port::desktop
