// The application object that the phase driver reaches, and the exit code the entry returns.
// Main thread.
#pragma once

#include "runtime/rtti_node.h"

#include <cstdint>

// The entry's result after a normal end: 1 shutdown request or forced shutdown, 2 another
// instance runs, 3 no render device, 4 a fatal stop.
extern int32_t APP_ExitCode;

class APP_Application : public RTTI_Node
{
    RTTI_DECLARE_CLASS(APP_Application)

public:
    // Becomes the process's application object.
    APP_Application();
    ~APP_Application() override;

    // The registered object, or null.
    static APP_Application* GetInstance();

    // Starts the platform's resources; 1.
    virtual int32_t App_Begin();
    // Posts the input message "none" into the platform's ring (nothing when it is full).
    virtual void App_PostInputMessage();
    // 1 continue, 2 end the main loop.
    virtual int32_t App_FrameStep() { return 1; }
    virtual void App_End() {}
    virtual int32_t App_TakeFlag4(int32_t /*take*/) { return 0; }
    // 2 ends the main loop.
    virtual int32_t App_CanContinue() { return 1; }
    // 1 while the run flags ask for a restart after the end.
    virtual int32_t App_IsRestartRequested() const { return 0; }
};
