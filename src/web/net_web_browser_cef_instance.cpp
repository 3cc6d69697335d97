/*
 * Keeps the process's one browser host together with a queue of posted calls, and starts, pumps
 * and stops it. InitEmbedded builds the settings and hands them to NET_StartBrowser, which
 * prepares the cache folder and starts the host. After that, each NET_DoBrowserMessageLoopWork
 * runs the queued calls and then pumps the host. NET_ShutdownBrowser stops the host first and runs
 * the queue once more, so that calls posted during the close are not lost. The functions share the
 * single BrowserProcess object, without a lock.
 */
#include "web/net_web_browser_cef_instance.h"

#include "base/os_string_conversion.h"
#include "platform/os_windows.h"
#include "port/browser/browser_host.h"
#include "port/kernel/kernel_files.h"

#include <string>
#include <utility>
#include <vector>

RTTI_DEFINE_CLASS(NET_WebBrowserCefInstance, "NET_WebBrowserCefInstance", RTTI_Node)
RTTI_DEFINE_CLASS(NET_WebBrowserCefInstance5414, "NET_WebBrowserCefInstance5414", NET_WebBrowserCefInstance)

int32_t NET_WebBrowserCef_OpenBrowserCount = 0;

const char* const NET_BrowserUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, "
    "like Gecko) Chrome/107.0.0.0 Safari/537.36 Awesomium/1337";

namespace
{
// Declared ahead of its definition because BrowserNotices already logs through it.
void LogInstance(int32_t level, const char* where, const std::u16string& text);

// What the browser port says of the browser itself (a sandbox left off, say) goes to the log.
struct BrowserNotices : port::browser::HostListener
{
    void OnNotice(std::string_view text) override
    {
        LogInstance(RTTI_Class::LOG_WARN, "NET_StartBrowser", port::kernel::Utf8ToUtf16(text));
    }
};

struct BrowserProcess
{
    BrowserNotices notices; // outlives the host
    port::browser::Host host;
    std::vector<std::function<void()>> tasks;
};

// Made once and kept to the end: views and their listeners may still report at exit.
BrowserProcess& TheBrowserProcess()
{
    static BrowserProcess* process = new BrowserProcess();
    return *process;
}

void LogInstance(int32_t level, const char* where, const std::u16string& text)
{
    NET_WebBrowserCefInstance5414::GetStaticClass()->Class_LogIfEnabled(level, where, OS_ToTemp(text));
}
} // namespace

NET_WebBrowserCefInstance::NET_WebBrowserCefInstance()
{
    // Each constructor in the chain counts for its own class, so one NET_WebBrowserCefInstance5414
    // raises both counts, and its destructors lower both again.
    GetStaticClass()->Class_IncreaseInstanceCount();
}

NET_WebBrowserCefInstance::~NET_WebBrowserCefInstance()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

NET_WebBrowserCefInstance5414::NET_WebBrowserCefInstance5414()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

NET_WebBrowserCefInstance5414::~NET_WebBrowserCefInstance5414()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void NET_WebBrowserCefInstance5414::InitEmbedded()
{
    if (NET_StartBrowser(NET_GetBrowserSettings())) return;
    // NET_StartBrowser has already logged the reason; this adds a second line that names the
    // failed step.
    LogInstance(RTTI_Class::LOG_ERROR, "NET_WebBrowserCefInstance5414::InitEmbedded",
                u"Could not initialize CEF!");
}

NET_WebBrowserCefInstance* NET_CreateWebBrowserCefInstance()
{
    return new NET_WebBrowserCefInstance5414();
}

port::browser::Settings NET_GetBrowserSettings()
{
    port::browser::Settings settings;
    std::string folder;
    // Without an OS object the folder stays empty, and the log and cache paths below become
    // relative to the working directory.
    if (OS_Windows* os = OS_GetInstance())
        folder = port::kernel::NativePath(OS_FullName(os->OS_GetDataStorageLocation(2)));
    if (!folder.empty() && folder.back() != '/') folder += '/';
    settings.logFile = folder + "cefbrowser.log";
    settings.cacheFolder = folder + "Cache/web/";
    settings.userAgent = NET_BrowserUserAgent;
    settings.sandbox = true;
    settings.extraSwitches.push_back("--autoplay-policy=no-user-gesture-required");
    // A variable that is set but empty counts as unset and leaves the default executable in place.
    if (std::optional<std::u16string> program = port::kernel::GetEnvironment("TARVO_BROWSER_PROGRAM");
        program && !program->empty())
        settings.executable = port::kernel::Utf16ToUtf8(*program);
    return settings;
}

int32_t NET_StartBrowser(const port::browser::Settings& settings)
{
    BrowserProcess& process = TheBrowserProcess();
    // A second start is a success that ignores the new settings.
    if (process.host.IsRunning()) return 1;
    // The cache folder and its parent, as the browser does not make missing parents.
    if (std::string folder = settings.cacheFolder; !folder.empty())
    {
        while (!folder.empty() && folder.back() == '/') folder.pop_back();
        // With the trailing slashes gone, "/data/Cache/web/" gives "/data/Cache" first and then
        // "/data/Cache/web". Only one missing parent level is made; a slash at position 0 is
        // skipped, since the root needs no creating.
        const size_t slash = folder.rfind('/');
        if (slash != std::string::npos && slash > 0)
            port::kernel::CreateFolder(port::kernel::Utf8ToUtf16(folder.substr(0, slash)));
        port::kernel::CreateFolder(port::kernel::Utf8ToUtf16(folder));
    }
    const port::browser::StartResult result = process.host.Start(settings, &process.notices);
    if (result.status == port::browser::StartStatus::kStarted) return 1;
    LogInstance(RTTI_Class::LOG_ERROR, "NET_StartBrowser",
                u"the browser did not start: " + port::kernel::Utf8ToUtf16(result.text));
    return 0;
}

int32_t NET_IsBrowserStarted()
{
    return TheBrowserProcess().host.IsRunning() ? 1 : 0;
}

port::browser::Host& NET_GetBrowserHost()
{
    return TheBrowserProcess().host;
}

void NET_PostBrowserTask(std::function<void()> call)
{
    TheBrowserProcess().tasks.push_back(std::move(call));
}

void NET_DoBrowserMessageLoopWork()
{
    BrowserProcess& process = TheBrowserProcess();
    // The queue is moved out before it runs: a task may post another one, and growing the vector
    // during the loop would invalidate the iteration. The new task waits for the next call.
    std::vector<std::function<void()>> tasks = std::move(process.tasks);
    process.tasks.clear();
    for (std::function<void()>& task : tasks) task();
    // Pumped after the tasks, so a task posted from a report given here runs in the next call,
    // when that report has returned.
    if (process.host.IsRunning()) process.host.Pump(0);
}

void NET_ShutdownBrowser(int32_t waitMs)
{
    BrowserProcess& process = TheBrowserProcess();
    process.host.Shutdown(waitMs);
    // Taken only after the host has stopped, to include what its last reports posted. Tasks posted
    // by these tasks stay queued.
    std::vector<std::function<void()>> tasks = std::move(process.tasks);
    process.tasks.clear();
    for (std::function<void()>& task : tasks) task();
}
