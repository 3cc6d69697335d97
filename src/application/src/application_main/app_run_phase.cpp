#include "application/src/application_main/app_run_phase.h"

#include "application/src/application_main/app_switch.h"
#include "application/src/application_main/app_tarvo.h"
#include "base/mos_terminate.h"
#include "base/os_log.h"
#include "data/os_registry_store.h"
#include "platform/app_memorys.h"
#include "platform/os_registry.h"
#include "platform/os_screen.h"
#include "platform/os_thread.h"
#include "platform/os_win32_exception.h"
#include "platform/os_windows.h"
#include "platform/tht_thread.h"
#include "port/desktop/desktop_messages.h"
#include "port/desktop/desktop_services.h"
#include "port/kernel/kernel_files.h"
#include "port/kernel/kernel_system.h"
#include "render/material/dob_screen.h"
#include "web/net_web_browser_cef_instance.h"
#include "window/vis_app_window_winos.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>
#include <utility>

namespace desk = port::desktop;

namespace
{
std::vector<std::string>& RunPhaseArguments()
{
    static std::vector<std::string> arguments;
    return arguments;
}

// The program started by the restart of the end phase; 0 when none.
int& RunPhaseRestarted()
{
    static int pid = 0;
    return pid;
}

std::u16string& RunPhaseProgramFile()
{
    static std::u16string file;
    return file;
}

std::u16string RunPhaseNumber(long long value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

void RunPhaseLog(int level, const std::u16string& text)
{
    OS_Log(level, "WinMain", text);
}

// Start-up crash marker: a marker left by the last start means that start crashed before its
// first frame; the autostart value goes so that the crash does not repeat at every logon.
void RunPhaseKeepStartupMarker(OS_Windows& os)
{
    MOS_FileName marker = APP_GetStartupCrashMarker();
    const std::u16string name = OS_ToStd(MOS_StringTemp(marker.FileName_GetFullName()));
    if (port::kernel::Exists(name))
        os.OS_DeleteRegistryValue(OS_HKEY_CURRENT_USER,
                                  MOS_StringTemp(u"Software\\Microsoft\\Windows\\CurrentVersion\\Run"),
                                  MOS_StringTemp(u"Tarvoland"));
    port::kernel::WriteWholeFile(name, "", 0);
}

void RunPhaseLogScreens()
{
    const auto& monitors = OS_WIN32_GetMonitors();
    int32_t primary[2] = {0, 0};
    int32_t box[4] = {0, 0, 0, 0};
    bool first = true;
    for (const auto& m : monitors)
    {
        if (m.primary)
            primary[0] = m.monitorRect[2] - m.monitorRect[0],
            primary[1] = m.monitorRect[3] - m.monitorRect[1];
        for (int i = 0; i < 4; ++i)
            box[i] = first
                         ? m.monitorRect[i]
                         : (i < 2 ? std::min(box[i], m.monitorRect[i]) : std::max(box[i], m.monitorRect[i]));
        first = false;
    }
    RunPhaseLog(OS_LOG_INFO, u"Primary screen resolution: " + RunPhaseNumber(primary[0]) + u"x" +
                                 RunPhaseNumber(primary[1]));
    const int32_t virtualSize[2] = {box[2] - box[0], box[3] - box[1]};
    if (virtualSize[0] != primary[0] || virtualSize[1] != primary[1])
        RunPhaseLog(OS_LOG_INFO, u"Virtual screen resolution: " + RunPhaseNumber(virtualSize[0]) + u"x" +
                                     RunPhaseNumber(virtualSize[1]));
}
} // namespace

void APP_SetArguments(std::vector<std::string> arguments)
{
    RunPhaseArguments() = std::move(arguments);
    RunPhaseProgramFile() = port::kernel::GetProgramFile();
}

const std::u16string& APP_GetProgramFile()
{
    return RunPhaseProgramFile();
}

const std::vector<std::string>& APP_GetArguments()
{
    return RunPhaseArguments();
}

int APP_Restart()
{
    // The program by its path: a bare name would be looked up in PATH.
    std::vector<std::string> argv;
    // Recorded at start: after an in-place update the running file's link names the replaced one.
    const std::u16string& recorded = RunPhaseProgramFile();
    argv.push_back(port::kernel::NativePath(recorded.empty() ? port::kernel::GetProgramFile() : recorded));
    const std::vector<std::string>& stored = RunPhaseArguments();
    for (std::size_t i = 1; i < stored.size(); ++i) argv.push_back(stored[i]);
    const int pid = desk::StartProcess(argv);
    if (pid < 0)
        OS_Log(OS_LOG_ERROR, "OS_WIN32_ShellExecute",
               u"could not start process. Error = " + RunPhaseNumber(errno));
    return pid;
}

int32_t APP_RunPhase(int32_t phase)
{
    OS_Thread::Thread_BlockingCheckpoint();
    OS_EnterApplicationLock();
    struct Unlock
    {
        ~Unlock() { OS_LeaveApplicationLock(); }
    } unlock;
    OS_Thread::Thread_DeleteFinished();
    MOS_Terminate_CheckPending();

    APP_Application* app = APP_Application::GetInstance();
    switch (phase)
    {
    case APP_PHASE_START:
    {
        if (!app) app = new APP_Tarvo();
        if (app->App_Begin() == 2) return 1;
        APP_MemoryS::MemoryS_GetInstance()->MemoryS_StartCollector();
        return 0;
    }
    case APP_PHASE_FRAME:
        if (!app) return 1;
        if (app->App_CanContinue() == 2) return 1;
        return app->App_FrameStep() == 2 ? 1 : 0;
    case APP_PHASE_NOTHING:
        return 0;
    case APP_PHASE_END:
    {
        if (!app) return 1;
        const int32_t restart = app->App_IsRestartRequested();
        APP_MemoryS::MemoryS_GetInstance()->MemoryS_StopCollector();
        app->App_End();
        delete app;
        if (restart) RunPhaseRestarted() = std::max(APP_Restart(), 0);
        return 1;
    }
    default:
        return app ? 0 : 1;
    }
}

void APP_RunMainLoop(const std::function<int32_t(int32_t)>& runPhase, int32_t quit,
                     NET_WebBrowserCefInstance* browser)
{
    while (quit != 1)
    {
        desk::WaitMessage(-1);
        desk::Message message;
        while (quit != 1 && desk::PeekMessage(message))
        {
            if (message.window == 0 && message.message == VIS_FRAME_TIMER_MESSAGE) continue;
            if (message.message == APP_WM_QUIT) quit = 1;
            desk::TranslateMessage(message);
            desk::DispatchMessage(message);
        }
        if (quit == 1)
            runPhase(APP_PHASE_END);
        else if ((quit = runPhase(APP_PHASE_FRAME)) == 1)
            runPhase(APP_PHASE_END);
        if (browser) NET_DoBrowserMessageLoopWork();
    }
}

APP_BrowserCloseWait& APP_GetBrowserCloseWait()
{
    static APP_BrowserCloseWait wait;
    return wait;
}

int APP_Main(int argc, char** argv, const std::function<int32_t(int32_t)>& runPhase)
{
    const double firstSeconds = double(std::clock()) / double(CLOCKS_PER_SEC);
    // Before any thread and any graphics context: Mesa's software renderer reads it once.
    port::kernel::LimitSoftwareRasteriserThreads();
    APP_SetArguments(std::vector<std::string>(argv, argv + argc));
    std::unique_ptr<NET_WebBrowserCefInstance> browser(NET_CreateWebBrowserCefInstance());
    if (browser)
    {
        const int32_t subProcess = browser->ExecuteProcess();
        if (subProcess >= 0) return subProcess;
    }

    OS_Thread::Thread_SetMainThread();
    OS_RegistryStore::RegistryStore_Install();
    auto* os = new OS_Windows();
    if (APP_Switch_IsHelpAsked(os->OS_GetCommandLine()))
    {
        const std::string help = port::kernel::Utf16ToUtf8(APP_Switch_GetHelpText());
        std::fwrite(help.data(), 1, help.size(), stdout);
        delete os;
        return 0;
    }
    os->OS_GetSupplementaryCommandLine().CommandLine_AddArguments(u"-RTTI_Node wd,ed,id,nd");
    os->OS_GetSupplementaryCommandLine().CommandLine_AddArgumentsFromFile(u"cmd_memory.txt", u" ");
    // A second copy hands its links to the copy that runs and ends before it touches the files
    // they share (the start-up marker, the log); start-up then keeps the lock taken here.
    auto* app = new APP_Tarvo();
    if (app->App_CheckSingleInstance(0) == 2)
    {
        delete app;
        delete os;
        return APP_ExitCode;
    }
    RunPhaseKeepStartupMarker(*os);
    MOS_Terminate_ClearTexts();
    os->OS_Resource_StartupInit(1);
    for (const std::u16string& name : APP_Switch_GetUnknown(os->OS_GetCommandLine()))
    {
        const std::u16string line =
            u"unknown switch ignored: " + name + u" (tarvo --help lists the switches)";
        port::kernel::DebugOutput(port::kernel::Utf16ToUtf8(line));
        RunPhaseLog(OS_LOG_WARN, line);
    }
    for (const auto& [name, value] : APP_Switch_GetUnreadable(os->OS_GetCommandLine()))
    {
        const std::u16string line = u"switch value that cannot be read ignored: " + name +
                                    (value.empty() ? u" without a value" : u" \"" + value + u"\"") +
                                    u" (tarvo --help lists the switches)";
        port::kernel::DebugOutput(port::kernel::Utf16ToUtf8(line));
        RunPhaseLog(OS_LOG_WARN, line);
    }
    if (OS_IsLogEnabled(OS_LOG_TIME))
    {
        MOS_StringT<24, 1> seconds;
        seconds.StringT_SetFloat(firstSeconds);
        RunPhaseLog(OS_LOG_TIME,
                    u"OS_Resource_StartupInit() done. first time was: " + OS_ToStd(MOS_StringTemp(seconds)));
    }
    if (browser)
    {
        browser->InitEmbedded();
        if (!NET_IsBrowserStarted())
        {
            delete app;
            delete os;
            return -1;
        }
    }
    os->OS_Info_LogOS();
    os->OS_Info_LogSysMem();
    os->OS_Info_LogCpu();
    DOB_Screen_InstallMonitorHook();
    if (OS_WIN32_DetermineScreenParameters() == OS_SCREEN_NONE)
    {
        delete app;
        delete os;
        return -1;
    }
    RunPhaseLogScreens();
    OS_WIN32_InstallExceptionHandler();

    int32_t quit = 1;
    int stopped = 0;
    int browserHung = 0;
    MOS_RecoveryPoint_Set();
    try
    {
        quit = runPhase(APP_PHASE_START);
    }
    catch (const MOS_TerminateException&)
    {
        quit = 1;
        stopped = 1;
    }
    port::kernel::DeleteFile(OS_ToStd(MOS_StringTemp(APP_GetStartupCrashMarker().FileName_GetFullName())),
                             true);
    if (!stopped)
    {
        try
        {
            APP_RunMainLoop(runPhase, quit, browser.get());
        }
        catch (const MOS_TerminateException&)
        {
            stopped = 1;
        }
    }
    try
    {
        // Open browsers are waited for, 5 s at most: one that hangs in its close is killed.
        const APP_BrowserCloseWait wait = APP_GetBrowserCloseWait();
        const int32_t pass = std::max(wait.passMs, 1);
        for (int64_t waited = 0; browser && NET_WebBrowserCef_OpenBrowserCount > 0; waited += pass)
        {
            if (waited >= wait.timeoutMs)
            {
                RunPhaseLog(OS_LOG_WARN, u"browser did not close; ended");
                browserHung = 1;
                break;
            }
            NET_DoBrowserMessageLoopWork();
            os->OS_Sleep(uint32_t(pass));
        }
    }
    catch (const MOS_TerminateException&)
    {
        stopped = 1;
    }
    // From here a fatal stop ends the process with code 4 instead of running the shutdown again.
    MOS_RecoveryPoint_Clear();
    if (stopped && APP_ExitCode == 0) APP_ExitCode = 4;
    // The end phase that stops the collector did not run: it ends here, before the process does.
    if (stopped) APP_MemoryS::MemoryS_GetInstance()->MemoryS_StopCollector();

    // The stop's error box, unless the stop has shown it already: one error, one box.
    if ((MOS_TerminateWhereText[0] || MOS_TerminateMessageText[0]) && !MOS_Terminate_IsBoxShown())
        os->OS_ShowMessageBox(1, 3, MOS_StringTemp(MOS_TerminateWhereText),
                              MOS_StringTemp(MOS_TerminateMessageText));

    OS_WIN32_RemoveExceptionHandler();
    os->OS_Resource_DestructAll();
    if (browser) NET_ShutdownBrowser(browserHung ? 0 : 5000);
    if (OS_IsLogFileActiveStatic()) MOS_LogWriteString(MOS_StringT<24, 1>(MOS_StringTemp(u"Done.")));
    delete os;
    // A restarted program takes over: whatever started this one waits on it and its exit code.
    if (const int restarted = std::exchange(RunPhaseRestarted(), 0); restarted > 0)
        return desk::WaitForProcess(restarted);
    return APP_ExitCode;
}
