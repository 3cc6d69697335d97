// The application controller's answers to the applet and chat layers: its host and its command-line
// switches as the applets ask for them, and its host as the chat layer asks for it. The controller
// installs them with its web requester and its named pipe while it is published to those layers.
// Main thread.
#pragma once

#include "applets/sgx_applet_services.h"
#include "chat/sgc_chat_services.h"

class SGB_ApplicationController;

class SGB_AppletHost final : public SGX_AppletHost
{
public:
    explicit SGB_AppletHost(SGB_ApplicationController& owner) : m_Owner(owner) {}

    int32_t AppletHost_GetWindowState() override;
    SPA_ArcInterface* AppletHost_GetArcInterface() override;
    Text AppletHost_GetLanguageCode() override;
    Text AppletHost_GetCommandLineParameters() override;
    RTTI_Node* AppletHost_GetSender() override;
    Events AppletHost_GetEvents() override;

private:
    SGB_ApplicationController& m_Owner;
};

class SGB_AppletSwitches final : public SGX_AppletSwitches
{
public:
    int32_t AppletSwitches_IsViewer() override;
    int32_t AppletSwitches_IsNoGui() override;
    int32_t AppletSwitches_IsNoWelcome() override;
    int32_t AppletSwitches_IsStealthMode() override;
    void AppletSwitches_GetVideoModeValues(float& first, float& second) override;
    void AppletSwitches_GetSpectatorModeParameters(float& first, float& second) override;
    int64_t AppletSwitches_GetRoomStartAnimation() override;
    int32_t AppletSwitches_GetUrl(Text& out) override;
};

class SGB_ChatHost final : public SGC_ChatHost
{
public:
    explicit SGB_ChatHost(SGB_ApplicationController& owner) : m_Owner(owner) {}

    int ChatHost_IsNoGui() override;
    int ChatHost_HasSwitch(const char* name) override;
    int ChatHost_IsCameraStateActive() override;
    void ChatHost_PlaySample(DAB_Node* sample, int32_t offset, float volume) override;
    Text ChatHost_LocalizeUrl(const Text& address) override;

private:
    SGB_ApplicationController& m_Owner;
};
