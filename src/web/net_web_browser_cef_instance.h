// The embedded browser's process object. This build embeds no browser: the process is never the
// browser's sub-process, and start, message-loop work and shutdown do nothing. Main thread only.
#pragma once

#include "runtime/rtti_node.h"

#include <cstdint>

class NET_WebBrowserCefInstance : public RTTI_Node
{
    RTTI_DECLARE_CLASS(NET_WebBrowserCefInstance)

public:
    NET_WebBrowserCefInstance();
    ~NET_WebBrowserCefInstance() override;

    // The sub-process's exit code (0 or more), or a negative value in the main process.
    virtual int32_t Instance_ExecuteProcess() { return -1; }
    virtual void Instance_InitEmbedded() {}
    // Lets the browser do its pending work on the main thread.
    virtual void Instance_DoMessageLoopWork() {}
    virtual void Instance_Shutdown() {}
};

class NET_WebBrowserCefInstance5414 : public NET_WebBrowserCefInstance
{
    RTTI_DECLARE_CLASS(NET_WebBrowserCefInstance5414)

public:
    NET_WebBrowserCefInstance5414();
    ~NET_WebBrowserCefInstance5414() override;
};

// The process object for the program instance; the caller owns it.
NET_WebBrowserCefInstance* NET_WebBrowserCefApp5414_Create();

// The number of open browsers: 1 up when one was created, 1 down when one closed.
extern int32_t NET_WebBrowserCef_OpenBrowserCount;
