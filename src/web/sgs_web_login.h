// The web login: checks the client version, has the maker's login page opened, waits for the token
// that the page hands back, connects and logs in to the presence server with it, and reports to the
// tray applet through four events. Failures open a problem page of the web site or a message box.
// Its members are made and its events fired on the main thread: a presence report that arrives on
// the login thread is handed to the main thread, which the login thread waits for.
#pragma once

#include "base/mos_string.h"
#include "runtime/evs_event.h"
#include "scene/sgs_member.h"

#include <cstdint>
#include <functional>

class SGI_InterfaceController;
class SGP_PresenceController;
class SGS_MessageBox;
class SGS_Update;

namespace EVS_Tag
{
struct WebLoginConnected;
struct WebLoginCompleted;
struct WebLoginCanceled;
struct WebLoginError;
} // namespace EVS_Tag

class SGS_WebLogin : public SGS_Logic
{
    RTTI_DECLARE_CLASS(SGS_WebLogin)

public:
    using Text = MOS_StringT<24, 1>;

    // The highest presence-server version this client logs in to.
    static constexpr int32_t kMaxServerVersion = 33;

    SGS_WebLogin();
    ~SGS_WebLogin() override;

    // Starts the flow: the version check (logout, restart or no token), else the login with the token.
    void WebLogin_Start(int32_t logout, int32_t restart, const Text& token);
    // Error type 0 (box type 9) or 1 (box type 10); the open box is reused with the new type.
    void WebLogin_ShowErrorMessagebox(int32_t type);
    // Connects the token handler to the interface controller (nothing without one).
    void WebLogin_HookAutoLogin(SGI_InterfaceController* ui);

    // The presence server's version text as a number: skips to the first digit, a '-' right before
    // it negates, the digits run to the first non-digit (saturating); 0 without digits.
    static int64_t WebLogin_ParseVersion(const Text& text);
    // A disconnect problem page with the error text as Base64 of its UTF-8.
    static Text WebLogin_GetDisconnectPage(const Text& errorText);

    SGS_Update* WebLogin_GetUpdate() const;
    SGS_MessageBox* WebLogin_GetMessageBox() const;
    int32_t WebLogin_GetErrorDelay() const { return m_ErrorDelay; }

    // The seconds of the page addresses' "nocache" (null: the system clock).
    static std::function<int64_t()> Clock;

    void OnCheckCompletedImplementation(const EVS_RecordT<>& record);
    void OnCheckFailedImplementation(const EVS_RecordT<>& record);
    void OnUpdateManualImplementation(const EVS_RecordT<Text>& record);
    void OnUpdateFailedImplementation(const EVS_RecordT<>& record);
    void OnUpdateCanceledImplementation(const EVS_RecordT<>& record);
    void OnDownloadCompletedImplementation(const EVS_RecordT<>& record);
    void OnConnectionEstablishedImplementation(const EVS_RecordT<Text, Text>& record);
    void OnConnectionFailedImplementation(const EVS_RecordT<int32_t, Text, int32_t, Text, Text>& record);
    void OnLoginCompletedImplementation(const EVS_RecordT<>& record);
    void OnLoginFailedImplementation(const EVS_RecordT<Text>& record);
    void OnAutoLoginFailedImplementation(const EVS_RecordT<>& record);
    void OnUserBannedImplementation(const EVS_RecordT<>& record);
    void OnUserCanceledImplementation(const EVS_RecordT<>& record);
    void OnConnectionClosedImplementation(const EVS_RecordT<>& record);
    void OnAutoLoginReceivedImplementation(const EVS_RecordT<Text>& record);
    void OnMessageBoxSelectedImplementation(const EVS_RecordT<int32_t>& record);

    void RTTI_HeartBeatHandler(uint32_t callCounter, uint32_t beatNumber, int32_t rate, float beatTime,
                               float elapsed) override;

    EVS_Event0<SGS_WebLogin, EVS_Tag::WebLoginConnected> WebLoginConnected;
    EVS_Event0<SGS_WebLogin, EVS_Tag::WebLoginCompleted> WebLoginCompleted;
    EVS_Event0<SGS_WebLogin, EVS_Tag::WebLoginCanceled> WebLoginCanceled;
    EVS_Event0<SGS_WebLogin, EVS_Tag::WebLoginError> WebLoginError;

private:
    // Runs the step on the main thread; from the presence login thread it waits for it there. A
    // login result comes after the thread's own logout, which ends its waits: with result set, the
    // step is then queued for the main thread instead of dropped.
    void WebLogin_OnMainThread(const std::function<void()>& step, bool result = false);
    void WebLogin_OpenPage(const Text& page);
    void WebLogin_ConnectConnectionHandlers(SGP_PresenceController* presence);
    void WebLogin_ConnectLoginResultHandlers(SGP_PresenceController* presence);
    void WebLogin_DisconnectLoginResultHandlers();
    void WebLogin_StartErrorCountdown();
    void WebLogin_DeleteMember(SGS_Member* member);
    void WebLogin_Log(int32_t level, const char* method, const MOS_StringTemp& text) const;

    EVS_HandlerTemplate<SGS_WebLogin> m_CheckCompleted, m_CheckFailed, m_UpdateManual, m_UpdateNotPossible,
        m_UpdateCanceled, m_DownloadCompleted, m_DownloadFailed;
    EVS_HandlerTemplate<SGS_WebLogin> m_ConnectionEstablished, m_ConnectionFailed, m_LoginCompleted,
        m_LoginFailed, m_AutoLoginFailed, m_UserBanned, m_UserCanceled, m_ConnectionClosed;
    EVS_HandlerTemplate<SGS_WebLogin> m_AutoLoginReceived, m_Selected;
    RTTI_Reference<SGS_Member> m_Update;
    RTTI_Reference<SGS_Member> m_MessageBox;
    int32_t m_Logout = 0;
    int32_t m_BeatCounter = 0;
    int32_t m_ErrorDelay = 0;
};
