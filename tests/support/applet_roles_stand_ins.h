// The tests' stand-ins of the applet layer's roles above it: the application controller's host and its
// switches, each with one instance that installs itself whenever a test reaches it
// (TST_GetAppletHost, TST_GetAppletSwitches; TST_ClearAppletStandIns empties both), and the web
// requester's reports, installed while it lives. An empty entry answers as no owner does. The named
// pipe's requests come from a real SGB_NamedPipe installed by the test.
#pragma once

#include "applets/sgx_applet_services.h"
#include "support/role_stand_in.h"

#include <cstdint>
#include <functional>

class TST_AppletHost final : public SGX_AppletHost
{
public:
    TST_AppletHost() = default;
    TST_AppletHost& operator=(const TST_AppletHost&) = default;
    ~TST_AppletHost() override { Role_Remove(this); }

    std::function<int32_t()> windowState;
    std::function<SPA_ArcInterface*()> arcInterface;
    std::function<Text()> languageCode;
    std::function<Text()> commandLineParameters;
    // The sender of the events (null: none), and the events.
    RTTI_Node* sender = nullptr;
    Events events;

    int32_t AppletHost_GetWindowState() override { return windowState ? windowState() : 1; }
    SPA_ArcInterface* AppletHost_GetArcInterface() override
    {
        return arcInterface ? arcInterface() : nullptr;
    }
    Text AppletHost_GetLanguageCode() override { return languageCode ? languageCode() : Text(); }
    Text AppletHost_GetCommandLineParameters() override
    {
        return commandLineParameters ? commandLineParameters() : Text();
    }
    RTTI_Node* AppletHost_GetSender() override { return sender; }
    Events AppletHost_GetEvents() override { return events; }
};

class TST_AppletSwitches final : public SGX_AppletSwitches
{
public:
    TST_AppletSwitches() = default;
    TST_AppletSwitches& operator=(const TST_AppletSwitches&) = default;
    ~TST_AppletSwitches() override { Role_Remove(this); }

    std::function<int32_t()> viewer;
    std::function<int32_t()> noGui;
    std::function<int32_t()> noWelcome;
    std::function<int32_t()> stealthMode;
    std::function<void(float& first, float& second)> videoModeValues;

    int32_t AppletSwitches_IsViewer() override { return viewer ? viewer() : 0; }
    int32_t AppletSwitches_IsNoGui() override { return noGui ? noGui() : 0; }
    int32_t AppletSwitches_IsNoWelcome() override { return noWelcome ? noWelcome() : 0; }
    int32_t AppletSwitches_IsStealthMode() override { return stealthMode ? stealthMode() : 0; }
    void AppletSwitches_GetVideoModeValues(float& first, float& second) override
    {
        if (videoModeValues) videoModeValues(first, second);
    }
};

class TST_AppletWeb final : public TST_RoleStandIn<SGX_AppletWeb>
{
public:
    std::function<void(const Text& step)> sendTutorialStep;
    std::function<void(const Text& token)> setToken;

    void AppletWeb_SendTutorialStep(const Text& step) override
    {
        if (sendTutorialStep) sendTutorialStep(step);
    }
    void AppletWeb_SetToken(const Text& token) override
    {
        if (setToken) setToken(token);
    }
    void AppletWeb_SendAnalytics(const Text&) override {}
};

inline TST_AppletHost& TST_GetAppletHost()
{
    return TST_GetStandIn<TST_AppletHost>();
}
inline TST_AppletSwitches& TST_GetAppletSwitches()
{
    return TST_GetStandIn<TST_AppletSwitches>();
}

// Empties every entry of the two and takes them out.
inline void TST_ClearAppletStandIns()
{
    TST_StandInInstance<TST_AppletHost>() = TST_AppletHost();
    TST_StandInInstance<TST_AppletSwitches>() = TST_AppletSwitches();
    SGX_AppletHost::Role_Remove(&TST_StandInInstance<TST_AppletHost>());
    SGX_AppletSwitches::Role_Remove(&TST_StandInInstance<TST_AppletSwitches>());
}
