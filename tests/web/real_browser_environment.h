// One real browser for a test program, started as the client starts it but with a fresh profile
// and no log file; shut down when the program's tests end.
#pragma once

#include "data/os_registry_store.h"
#include "port/browser/browser_host.h"
#include "web/net_web_browser_cef.h"
#include "web/net_web_browser_cef_instance.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <chrono>

class TstRealBrowserEnvironment : public ::testing::Environment
{
public:
    TstRealBrowserEnvironment()
    {
        TestLogSwitches::Add({"-NET_WebBrowserCef5414", "-NET_WebBrowserCefInstance5414"});
    }
    void SetUp() override
    {
        TestLogSwitches::Install();
        NET_WebBrowserCef5414::GetStaticClass()->Class_ReadLogSwitch();
        NET_WebBrowserCefInstance5414::GetStaticClass()->Class_ReadLogSwitch();
        OS_RegistryStore::RegistryStore_Install();
        port::browser::Settings settings = NET_GetBrowserSettings();
        settings.cacheFolder.clear();
        settings.logFile.clear();
        ASSERT_EQ(NET_StartBrowser(settings), 1);
    }
    void TearDown() override { NET_ShutdownBrowser(); }
};

// Runs the browser's work until the condition holds, at most the milliseconds given; each round
// also runs the extra work (a scene beat, say).
template <class Pred, class Work> bool TstRealBrowserWorkUntil(Pred pred, Work work, int ms = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred())
    {
        if (std::chrono::steady_clock::now() >= end) return false;
        NET_GetBrowserHost().Pump(20);
        NET_DoBrowserMessageLoopWork();
        work();
    }
    return true;
}
