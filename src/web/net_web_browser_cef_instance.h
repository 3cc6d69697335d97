// The embedded browser's process side: the browser is started once with the client's settings,
// its work is done from the main loop, and it is shut down at the end. Chromium starts programs
// of its own, never this one, so the process is never the browser's sub-process. Main thread only.
#pragma once

#include "runtime/rtti_node.h"

#include <cstdint>
#include <functional>

namespace port::browser
{
class Host;
struct Settings;
} // namespace port::browser

class NET_WebBrowserCefInstance : public RTTI_Node
{
    RTTI_DECLARE_CLASS(NET_WebBrowserCefInstance)

public:
    NET_WebBrowserCefInstance();
    ~NET_WebBrowserCefInstance() override;

    // The sub-process's exit code (0 or more), or -1 in the client process.
    virtual int32_t ExecuteProcess() = 0;
    // Starts the browser; on failure logs an error and leaves it stopped (NET_IsBrowserStarted 0):
    // the entry then ends the process with exit code -1.
    virtual void InitEmbedded() = 0;
};

class NET_WebBrowserCefInstance5414 : public NET_WebBrowserCefInstance
{
    RTTI_DECLARE_CLASS(NET_WebBrowserCefInstance5414)

public:
    NET_WebBrowserCefInstance5414();
    ~NET_WebBrowserCefInstance5414() override;

    int32_t ExecuteProcess() override { return -1; }
    void InitEmbedded() override;
};

// The process object for the program instance; the caller owns it.
NET_WebBrowserCefInstance* NET_CreateWebBrowserCefInstance();

// The browser's pending work, then the tasks posted before this call.
void NET_DoBrowserMessageLoopWork();
// Closes the browser, waits at most waitMs for it to end, then kills it.
void NET_ShutdownBrowser(int32_t waitMs = 5000);

// The number of open browsers: 1 up when one was created, 1 down when its close was reported.
extern int32_t NET_WebBrowserCef_OpenBrowserCount;

// The settings InitEmbedded starts the browser with: the log "cefbrowser.log" and the cache
// folder "Cache/web/" in the local data folder, the client's user agent, autoplay without a user
// gesture. TARVO_BROWSER_PROGRAM, when set, names the browser's program.
port::browser::Settings NET_GetBrowserSettings();
// Starts the process's browser; 1 when it runs. Logs the failure.
int32_t NET_StartBrowser(const port::browser::Settings& settings);
int32_t NET_IsBrowserStarted();
// The process's browser (stopped until started).
port::browser::Host& NET_GetBrowserHost();
// Runs the call in the next NET_DoBrowserMessageLoopWork, outside every report of the browser.
void NET_PostBrowserTask(std::function<void()> call);

// The client's user agent.
extern const char* const NET_BrowserUserAgent;
