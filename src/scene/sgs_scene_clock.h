// The clock and the main thread's sleep that the renderer glue and the behaviours read. The
// program installs none and so runs on the platform's; a test installs its own. Main thread.
#pragma once

#include "runtime/rtti_role.h"

#include <cstdint>

class SGS_SceneClock : public RTTI_Role<SGS_SceneClock>
{
public:
    virtual ~SGS_SceneClock() = default;

    // Seconds of the application clock; false: the caller reads the platform's.
    virtual bool SceneClock_GetSeconds(double& seconds)
    {
        (void)seconds;
        return false;
    }
    // false: the caller sleeps on the platform's.
    virtual bool SceneClock_Sleep(uint32_t milliseconds)
    {
        (void)milliseconds;
        return false;
    }

    // The installed clock's seconds; false without one.
    static bool SceneClock_Read(double& seconds)
    {
        SGS_SceneClock* clock = Role_Get();
        return clock && clock->SceneClock_GetSeconds(seconds);
    }
};
