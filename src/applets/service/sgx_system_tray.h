// The tray applet: keeps the tray icon's logic "0" in its scene and, while a login runs, the web
// login "0", whose results it reports. Its work runs on the main thread: a web login result
// arriving on another thread is handed to the main thread and runs there at the next frame, in
// order.
#pragma once

#include "applets/sgx_applet.h"

#include <cstdint>

class SGS_TrayIcon;
class SGS_WebLogin;

namespace EVS_Tag
{
struct LoginCompleted;
struct LoginError;
} // namespace EVS_Tag

class SGX_SystemTray : public SGX_Applet
{
    RTTI_DECLARE_CLASS(SGX_SystemTray)

public:
    using Text = MOS_StringT<24, 1>;

    SGX_SystemTray();
    ~SGX_SystemTray() override;

    int32_t Applet_GetDeleteOrder() const override { return 1; }
    int32_t Applet_IsTopmost() override { return 1; }

    // The applet's scene and its tray icon, started.
    void SystemTray_Start();
    // A login through the web login member (found again when still there).
    void SystemTray_InitiateLogin(const Text& token, int32_t restart, int32_t logout);

    SGS_TrayIcon* SystemTray_GetTrayIcon() const;
    SGS_WebLogin* SystemTray_GetWebLogin() const;

    void OnWebLoginConnectedImplementation(const EVS_RecordT<>& record);
    void OnWebLoginCompletedImplementation(const EVS_RecordT<>& record);
    void OnWebLoginCanceledImplementation(const EVS_RecordT<>& record);
    void OnWebLoginErrorImplementation(const EVS_RecordT<>& record);

    EVS_Event0<SGX_SystemTray, EVS_Tag::LoginCompleted> LoginCompleted;
    EVS_Event1<Text, SGX_SystemTray, EVS_Tag::LoginError> LoginError;

private:
    enum WEB_LOGIN_RESULT : int32_t
    {
        WLR_CONNECTED,
        WLR_COMPLETED,
        WLR_CANCELED,
        WLR_ERROR,
    };
    // On the main thread at once; from another thread posted to it.
    void SystemTray_OnResult(WEB_LOGIN_RESULT result);
    void SystemTray_HandleResult(WEB_LOGIN_RESULT result);
    void SystemTray_DeleteWebLogin();
    void SystemTray_SetBusy(int32_t busy);

    EVS_HandlerTemplate<SGX_SystemTray> m_WebLoginHandlers[4];
    RTTI_Reference<SGS_WebLogin> m_WebLogin;
    RTTI_Reference<SGS_TrayIcon> m_TrayIcon;
    uint32_t m_MainThread = 0;
};
