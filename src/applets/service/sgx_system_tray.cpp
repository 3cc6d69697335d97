/*
 * Runs a web login on behalf of the tray icon and turns its outcome into events for the rest of
 * the program. SystemTray_Start records the main thread and creates the icon, so it has to come
 * before SystemTray_InitiateLogin, which creates the login member and connects its four events.
 * Each event handler passes a result code to SystemTray_OnResult, which brings it to the main
 * thread if needed, and SystemTray_HandleResult then updates the icon, deletes a finished login
 * and fires the outcome.
 */
#include "applets/service/sgx_system_tray.h"

#include "applets/service/sgs_tray_icon.h"
#include "base/mos_terminate.h"
#include "data/dab_factory.h"
#include "platform/os_execution_buffer.h"
#include "platform/os_global_events.h"
#include "platform/os_thread.h"
#include "web/sgs_web_login.h"

RTTI_DEFINE_CLASS(SGX_SystemTray, "SGX_SystemTray", SGX_Applet)

namespace
{
// A web login result handed to the main thread; the applet is followed, not kept.
class SystemTrayResultCommand : public OS_ExecutionBuffer::Command
{
public:
    SystemTrayResultCommand(SGX_SystemTray* tray, std::function<void(SGX_SystemTray*)> run)
        : m_Tray(tray), m_Run(std::move(run))
    {
    }
    void Command_Execute() override
    {
        // The applet may be deleted between posting and execution; the result is then dropped.
        if (SGX_SystemTray* tray = m_Tray.Get()) m_Run(tray);
    }

private:
    RTTI_Reference<SGX_SystemTray> m_Tray;
    std::function<void(SGX_SystemTray*)> m_Run;
};
} // namespace

SGX_SystemTray::SGX_SystemTray()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGX_SystemTray::~SGX_SystemTray()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGS_TrayIcon* SGX_SystemTray::SystemTray_GetTrayIcon() const
{
    return m_TrayIcon.Get();
}

SGS_WebLogin* SGX_SystemTray::SystemTray_GetWebLogin() const
{
    return m_WebLogin.Get();
}

void SGX_SystemTray::SystemTray_Start()
{
    // SystemTray_OnResult compares against this id, so the start has to be called on the main
    // thread itself.
    m_MainThread = OS_Thread::GetCurrentThreadId();
    Applet_Start(nullptr);
    SGS_Scene* scene = Applet_GetScene();
    SGS_TrayIcon* icon = scene ? scene->CreateMember<SGS_TrayIcon>(u"0", nullptr, 0) : nullptr;
    m_TrayIcon.Reference_Assign(icon);
    if (icon) icon->TrayIcon_Start();
}

void SGX_SystemTray::SystemTray_SetBusy(int32_t busy)
{
    if (SGS_TrayIcon* icon = m_TrayIcon.Get()) icon->TrayIcon_SetBusy(busy);
}

void SGX_SystemTray::SystemTray_InitiateLogin(const Text& token, int32_t restart, int32_t logout)
{
    // A login needs the icon from SystemTray_Start. The check flag is cleared before terminating,
    // so that the check does not trigger again on the way out.
    if (MOS_CheckFlag && !m_TrayIcon.Get())
    {
        MOS_CheckFlag = 0;
        MOS_Terminate("SGX_SystemTray::SystemTray_InitiateLogin()", "node not found");
    }
    SystemTray_SetBusy(1);
    SGS_Scene* scene = Applet_GetScene();
    SGS_WebLogin* login = scene ? scene->CreateMember<SGS_WebLogin>(u"0", nullptr, 0) : nullptr;
    // The reference is set before the login starts, so that it can be read again afterwards to see
    // whether the member still exists. The local pointer alone could not tell.
    m_WebLogin.Reference_Assign(login);
    if (!login) return;
    login->WebLogin_Start(logout, restart, token);
    // The member may have gone during its start.
    login = m_WebLogin.Get();
    if (!login) return;
    // The handler slots are indexed by the result codes 0 to 3, so a further code also needs a
    // larger array.
    EVS_Connect(login->WebLoginConnected, login, this, m_WebLoginHandlers[WLR_CONNECTED],
                &SGX_SystemTray::OnWebLoginConnectedImplementation);
    EVS_Connect(login->WebLoginCompleted, login, this, m_WebLoginHandlers[WLR_COMPLETED],
                &SGX_SystemTray::OnWebLoginCompletedImplementation);
    EVS_Connect(login->WebLoginCanceled, login, this, m_WebLoginHandlers[WLR_CANCELED],
                &SGX_SystemTray::OnWebLoginCanceledImplementation);
    EVS_Connect(login->WebLoginError, login, this, m_WebLoginHandlers[WLR_ERROR],
                &SGX_SystemTray::OnWebLoginErrorImplementation);
}

void SGX_SystemTray::SystemTray_DeleteWebLogin()
{
    SGS_WebLogin* login = m_WebLogin.Get();
    // Cleared before the deletion, so that SystemTray_GetWebLogin no longer hands out a member
    // that is going away.
    m_WebLogin.Reference_Assign(nullptr);
    if (!login) return;
    if (auto* factory = static_cast<DAB_Factory*>(login->Node_GetListOwner()))
    {
        DAB_Node* node = login;
        factory->Factory_DeleteNode(&node, 0, 0);
    }
}

void SGX_SystemTray::SystemTray_OnResult(WEB_LOGIN_RESULT result)
{
    // An id of 0 means that the start has not run, and the result is then handled on the calling
    // thread.
    if (m_MainThread == 0 || OS_Thread::GetCurrentThreadId() == m_MainThread)
    {
        SystemTray_HandleResult(result);
        return;
    }
    // The command carries the result by value and only follows the applet, so nothing on the
    // calling thread's stack has to outlive this call.
    OS_ExecutionBuffer::GetInstance().ExecutionBuffer_Post(new SystemTrayResultCommand(
        this, [result](SGX_SystemTray* tray) { tray->SystemTray_HandleResult(result); }));
}

void SGX_SystemTray::SystemTray_HandleResult(WEB_LOGIN_RESULT result)
{
    switch (result)
    {
    case WLR_CONNECTED:
        // The login member stays, because being connected is only a step on the way. The other
        // three results end the login and delete it.
        SystemTray_SetBusy(0);
        if (SGS_TrayIcon* icon = m_TrayIcon.Get()) icon->TrayIcon_ShowLogin();
        break;
    case WLR_COMPLETED:
        // The login is deleted before the event fires, so a listener that starts another login
        // gets a new member. The busy state is left as it is, unlike with the other results.
        SystemTray_DeleteWebLogin();
        LoginCompleted.Event_Fire();
        break;
    case WLR_CANCELED:
    {
        SystemTray_DeleteWebLogin();
        SystemTray_SetBusy(0);
        // Cancelling the login asks the whole program to shut down, whereas an error is only
        // reported.
        OS_GlobalEvents::GetInstance()->RequestShutDown.Event_Fire(MOS_StringT<24, 1>(), 0);
        break;
    }
    case WLR_ERROR:
        SystemTray_DeleteWebLogin();
        // The busy state is reset before the event fires. A listener that calls
        // SystemTray_InitiateLogin at once sets it to 1 again, and a later reset would wipe that
        // out.
        SystemTray_SetBusy(0);
        LoginError.Event_Fire(Text());
        break;
    }
}

// This handler and the three after it run on whichever thread fires the event, so they touch
// neither the icon nor the login themselves.
void SGX_SystemTray::OnWebLoginConnectedImplementation(const EVS_RecordT<>&)
{
    SystemTray_OnResult(WLR_CONNECTED);
}

void SGX_SystemTray::OnWebLoginCompletedImplementation(const EVS_RecordT<>&)
{
    SystemTray_OnResult(WLR_COMPLETED);
}

void SGX_SystemTray::OnWebLoginCanceledImplementation(const EVS_RecordT<>&)
{
    SystemTray_OnResult(WLR_CANCELED);
}

void SGX_SystemTray::OnWebLoginErrorImplementation(const EVS_RecordT<>&)
{
    SystemTray_OnResult(WLR_ERROR);
}
