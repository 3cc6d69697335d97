// The whole client running in the test process: entered from the test program's folder, where
// data.big lies, with the screen measured; ended by closing its main window with a forced
// shutdown, as the user would, and back in the folder the test started in.
#pragma once

#include "application/src/application_main/app_test_support.h"

#include "application/src/application_main/app_run_phase.h"
#include "application/src/application_main/app_tarvo.h"
#include "application/src/application_main/sgb_application_controller.h"
#include "platform/os_screen.h"
#include "port/desktop/desktop_messages.h"
#include "presence/sgd_options.h"
#include "render/material/dob_screen.h"

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

class RunningClientTest : public AppShellTest
{
protected:
    // Into the program's folder with no desktop message left over and the screen measured.
    void RunningClient_Enter()
    {
        char here[4096];
        ASSERT_NE(::getcwd(here, sizeof here), nullptr);
        m_Previous = here;
        ASSERT_EQ(::chdir(ProgramFolder().c_str()), 0);
        port::desktop::DiscardMessages();
        DOB_Screen_InstallMonitorHook();
        OS_WIN32_DetermineScreenParameters();
    }
    // The client shut down and deleted, when it runs; back in the folder of the start.
    void RunningClient_Leave()
    {
        if (APP_Application::GetInstance())
        {
            if (SGB_ApplicationController* controller = SGB_ApplicationController::GetInstance())
                if (SGD_Options* options = controller->ApplicationController_GetOptions())
                    options->Options_SetForceShutdown(1);
            port::desktop::SendMessage(OS_WIN32_GetMainWindow(), port::desktop::kWmClose, 0, 0);
            Until([] { return APP_RunPhase(APP_PHASE_FRAME) != 0; });
            APP_RunPhase(APP_PHASE_END);
        }
        delete APP_Application::GetInstance();
        port::desktop::DiscardMessages();
        if (!m_Previous.empty())
        {
            EXPECT_EQ(::chdir(m_Previous.c_str()), 0);
        }
    }
    // Frames until done. The guard against a hang ends once both the seconds have passed and the
    // client has run as many frames as it runs in them at a slow rate: a loaded machine runs each
    // frame, and the loads behind it, slower, and gets the same frames instead of the same seconds.
    static constexpr int kGuardFramesPerSecond = 10;
    template <class F> static bool Until(F&& done, int seconds = 60)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        const int64_t frames = int64_t(seconds) * kGuardFramesPerSecond;
        for (int64_t frame = 0; frame < frames || std::chrono::steady_clock::now() < end; ++frame)
        {
            if (done()) return true;
            if (APP_RunPhase(APP_PHASE_FRAME) != 0) return done();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
    // One turn of the program's main loop: the window messages that SDL's events became are
    // dispatched, then a frame runs; its answer (1: the program quits).
    static int32_t RunningClient_Frame()
    {
        port::desktop::Message message;
        while (port::desktop::PeekMessage(message))
        {
            port::desktop::TranslateMessage(message);
            port::desktop::DispatchMessage(message);
        }
        return APP_RunPhase(APP_PHASE_FRAME);
    }
    // The folder of the test program.
    static std::string ProgramFolder()
    {
        char buffer[4096];
        const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        if (n <= 0) return {};
        const std::string path(buffer, size_t(n));
        return path.substr(0, path.rfind('/'));
    }

    std::string m_Previous;
};
