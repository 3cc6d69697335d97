// A pointer event of the main window as SDL delivers it: a motion with its button state, or a single
// click's press or release of the button; and a key's press or release.
#pragma once

#include "platform/os_screen.h"

#include <SDL.h>

#include <cstdint>

inline SDL_Event TstSdlPointerEvent(Uint32 type, Uint8 button, int32_t x, int32_t y, Uint32 state = 0)
{
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION)
    {
        e.motion.windowID = OS_WIN32_GetMainWindow();
        e.motion.x = x;
        e.motion.y = y;
        e.motion.state = state;
    }
    else
    {
        e.button.windowID = OS_WIN32_GetMainWindow();
        e.button.button = button;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}

inline SDL_Event TstSdlKeyEvent(bool down, SDL_Keycode sym, SDL_Scancode code, Uint16 mod = KMOD_NONE)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = OS_WIN32_GetMainWindow();
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = code;
    e.key.keysym.mod = mod;
    return e;
}
