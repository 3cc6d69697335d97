// Runs the desktop port's message loop until a condition holds, dispatching every message, with
// a generous deadline only as a failure guard.
#pragma once

#include "port/desktop/desktop_messages.h"

#include <chrono>

// False when the condition still does not hold after the deadline.
template <typename Done> bool TstPumpUntil(Done done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end) return false;
        port::desktop::WaitMessage(100);
        port::desktop::Message m;
        while (port::desktop::PeekMessage(m)) port::desktop::DispatchMessage(m);
    }
    return true;
}
