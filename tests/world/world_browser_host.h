// The browser host for a world test's client, started as the program's entry starts it but with a
// fresh profile, and ended when the test's scope ends.
#pragma once

#include "port/browser/browser_host.h"
#include "web/net_web_browser_cef_instance.h"

class WorldBrowserHost
{
public:
    WorldBrowserHost() = default;
    WorldBrowserHost(const WorldBrowserHost&) = delete;
    WorldBrowserHost& operator=(const WorldBrowserHost&) = delete;
    ~WorldBrowserHost()
    {
        if (m_Started) NET_ShutdownBrowser();
    }
    bool Start()
    {
        port::browser::Settings settings = NET_GetBrowserSettings();
        settings.cacheFolder.clear();
        settings.logFile.clear();
        m_Started = NET_StartBrowser(settings) == 1;
        return m_Started;
    }

private:
    bool m_Started = false;
};
