// Shared helpers of the desktop port.
#pragma once

#include "port/desktop/desktop_messages.h"

#include <functional>
#include <string_view>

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
// A socket of another desktop protocol (the session manager's), watched with the buses: pump runs
// on the main thread whenever the buses are pumped after one of them became readable, so it must
// see for itself whether its socket has something to read. Main thread only.
void WatchDesktopSocket(int fd, std::function<void()> pump);
void StopWatchingDesktopSocket(int fd);

// The end of the session (desktop_session.cpp): the window gets the end-of-session messages, once
// per watch however many watchers announce it (false for the later ones). Main thread only.
bool EndDesktopSession();
// The session manager's client (XSMP, desktop_session_manager.cpp), where $SESSION_MANAGER names
// one: its "Die" ends the session through EndDesktopSession. False where none is named or it cannot
// be reached (one line logged for the latter, level 2).
bool ConnectSessionManager(void (*log)(int level, std::string_view line));
void DisconnectSessionManager();

// Modifier keys as the key messages left them (desktop_messages.cpp); read by IsKeyDown.
bool ModifierFromMessages(Key key);
} // namespace port::desktop
