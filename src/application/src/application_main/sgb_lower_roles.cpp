#include "application/src/application_main/sgb_lower_roles.h"

#include "application/src/application_main/app_locale.h"
#include "application/src/application_main/app_switch.h"
#include "application/src/application_main/app_tarvo.h"
#include "application/src/application_main/sgb_application_controller.h"
#include "application/src/application_main/sgb_named_pipe.h"
#include "application/src/application_main/sgb_sound.h"
#include "application/src/application_main/sgb_web_requester.h"
#include "platform/os_command_line.h"
#include "platform/os_windows.h"
#include "runtime/rtti_role_publish.h"
#include "web/spa_arc_interface.h"

namespace
{
SGB_AppletSwitches& ControllerAppletSwitches()
{
    static SGB_AppletSwitches switches;
    return switches;
}
} // namespace

// ---- the applet layer ----

int32_t SGB_AppletHost::AppletHost_GetWindowState()
{
    return m_Owner.ApplicationController_GetWindowState();
}

SPA_ArcInterface* SGB_AppletHost::AppletHost_GetArcInterface()
{
    return m_Owner.ApplicationController_GetArcInterface();
}

SGB_AppletHost::Text SGB_AppletHost::AppletHost_GetLanguageCode()
{
    return APP_Locale ? APP_Locale->Locale_GetCode() : Text();
}

SGB_AppletHost::Text SGB_AppletHost::AppletHost_GetCommandLineParameters()
{
    APP_Tarvo* app = APP_Tarvo::GetTarvo();
    return app ? app->App_GetCommandLineParameters() : Text();
}

RTTI_Node* SGB_AppletHost::AppletHost_GetSender()
{
    return &m_Owner;
}

SGX_AppletHost::Events SGB_AppletHost::AppletHost_GetEvents()
{
    Events events;
    events.applicationMaximized = &m_Owner.ApplicationMaximized;
    events.applicationActivated = &m_Owner.ApplicationActivated;
    return events;
}

int32_t SGB_AppletSwitches::AppletSwitches_IsViewer()
{
    return APP_Switch_IsViewer();
}

int32_t SGB_AppletSwitches::AppletSwitches_IsNoGui()
{
    return APP_Switch_IsNoGui();
}

int32_t SGB_AppletSwitches::AppletSwitches_IsNoWelcome()
{
    return APP_Switch_IsNoWelcome();
}

int32_t SGB_AppletSwitches::AppletSwitches_IsStealthMode()
{
    return APP_Switch_IsStealthMode();
}

void SGB_AppletSwitches::AppletSwitches_GetVideoModeValues(float& first, float& second)
{
    APP_Switch_GetVideoMode(&first, &second);
}

void SGB_AppletSwitches::AppletSwitches_GetSpectatorModeParameters(float& first, float& second)
{
    APP_Switch_GetSpectatorModeParameters(&first, &second);
}

int64_t SGB_AppletSwitches::AppletSwitches_GetRoomStartAnimation()
{
    return APP_Switch_GetRoomStartAnim();
}

int32_t SGB_AppletSwitches::AppletSwitches_GetUrl(Text& out)
{
    return APP_Switch_GetUrl(out);
}

void SGB_ApplicationController::PublishToAppletLayer(int publish)
{
    if (!m_AppletHost) m_AppletHost = std::make_unique<SGB_AppletHost>(*this);
    RTTI_PublishRole<SGX_AppletHost>(publish, m_AppletHost.get());
    RTTI_PublishRole<SGX_AppletSwitches>(publish, &ControllerAppletSwitches());
    RTTI_PublishRole<SGX_AppletWeb>(publish, ApplicationController_GetWebRequester());
    RTTI_PublishRole<SGX_PipeRequests>(publish, ApplicationController_GetNamedPipe());
}

// ---- the chat layer ----

int SGB_ChatHost::ChatHost_IsNoGui()
{
    return APP_Switch_IsNoGui();
}

int SGB_ChatHost::ChatHost_HasSwitch(const char* name)
{
    OS_Windows* os = OS_GetInstance();
    return os && os->OS_GetCommandLine().CommandLine_HasParameter(MOS_StringTemp(Text(name))) ? 1 : 0;
}

int SGB_ChatHost::ChatHost_IsCameraStateActive()
{
    SPA_ArcInterface* arc = m_Owner.ApplicationController_GetArcInterface();
    return arc && arc->ArcInterface_GetState() != 0 ? 1 : 0;
}

void SGB_ChatHost::ChatHost_PlaySample(DAB_Node* sample, int32_t offset, float volume)
{
    if (RTTI_IsKindOf(sample, SGB_Sample::GetStaticClass()))
        static_cast<SGB_Sample*>(sample)->Sample_Play(offset, volume);
}

SGB_ChatHost::Text SGB_ChatHost::ChatHost_LocalizeUrl(const Text& address)
{
    if (!APP_Locale) return address;
    Text localized;
    APP_Locale->Locale_LocalizeURL(localized, address);
    return localized;
}

void SGB_ApplicationController::PublishToChatLayer(int publish)
{
    if (!m_ChatHost) m_ChatHost = std::make_unique<SGB_ChatHost>(*this);
    RTTI_PublishRole<SGC_ChatHost>(publish, m_ChatHost.get());
    RTTI_PublishRole<SGC_ChatTranslations>(publish, ApplicationController_GetWebRequester());
}
