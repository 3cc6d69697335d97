/*
 * Takes a user from a version check or a stored token to a logged-in presence connection, and
 * turns failures into a web page, an error box or a delayed error event. Without a usable token
 * the path runs from update check to login page, to the token that page hands back, to the
 * presence server; a given token goes to the server directly. Presence reports may arrive on the
 * login thread, so their handlers copy what they need and pass the work through one helper that
 * brings it to the main thread. Handlers are connected for one stage at a time and disconnected
 * when that stage reports, so a late report from a finished stage does not act on the next. The
 * outcome leaves through the member's own events, which its user must listen to.
 */
#include "web/sgs_web_login.h"

#include "base/mat_rng_uniform.h"
#include "base/mos_locale.h"
#include "base/mos_unicode.h"
#include "base/os_critical_section.h"
#include "base/os_string_conversion.h"
#include "data/dab_factory.h"
#include "data/dab_value.h"
#include "platform/os_execution_buffer.h"
#include "platform/os_thread.h"
#include "platform/os_windows.h"
#include "platform/tht_thread.h"
#include "port/kernel/kernel_clock.h"
#include "presence/sgp_presence_controller.h"
#include "runtime/rtti_heart_beat.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_host.h"
#include "scene/sgs_scene_services.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "ui/usi_file.h"
#include "windows/notifications/update/sgs_update.h"
#include "windows/sgs_message_box.h"

#include <climits>
#include <memory>
#include <string>

RTTI_DEFINE_CLASS(SGS_WebLogin, "SGS_WebLogin", SGS_Logic)

std::function<int64_t()> SGS_WebLogin::Clock;

namespace
{
using Text = SGS_WebLogin::Text;

// How long the login thread waits for its step on the main thread.
constexpr float kMainThreadWait = 60.0f;

// Version checks failed one after the other, over the logins that the failures start anew (each
// login is a member of its own): the second failure in a row is told.
int32_t g_FailedChecksInARow = 0;

// Falls back to language index 0 both when no language source is set and when the source answers a
// negative index, so the page address gets a code in either case.
Text WebLoginLanguage()
{
    const int32_t index = USI_File::LanguageIndex ? USI_File::LanguageIndex() : 0;
    return MOS_Locale::GetLanguageCode(index < 0 ? 0 : index);
}

// Widens byte by byte, so the input must be ASCII, as the digits and Base64 text passed here are.
// The cast through unsigned char stops sign extension where char is signed: byte 0xE9 becomes
// 0x00E9, not 0xFFE9.
Text WebLoginAscii(const std::string& text)
{
    Text out;
    for (char c : text) out.StringT_AppendChar(char16_t(static_cast<unsigned char>(c)));
    return out;
}

Text WebLoginNumber(int64_t value)
{
    return WebLoginAscii(std::to_string(value));
}

// A step queued for the main thread.
class WebLoginStep : public OS_ExecutionBuffer::Command
{
public:
    explicit WebLoginStep(std::function<void()> step) : m_Step(std::move(step)) {}
    void Command_Execute() override { m_Step(); }

private:
    // The step is held by value, because the function that queued it has usually returned by the
    // time the buffer runs it.
    std::function<void()> m_Step;
};

// The encoder works on bytes, so the text is turned into UTF-8 first; whoever decodes the result
// must read the bytes as UTF-8 again.
Text WebLoginBase64(const Text& text)
{
    MOS_StringMemory<char, 1024, 1> utf8;
    text.StringT_ToUTF8(utf8);
    const size_t n = size_t(utf8.StringMemory_GetLength());
    // The buffer gets its full encoded size before the call, since the encoder writes through a
    // bare pointer and cannot grow the string.
    std::string out(MOS_Base64_EncodedSize(n), '\0');
    MOS_Base64_EncodeTo(reinterpret_cast<const unsigned char*>(utf8.StringMemory_GetText()), n, out.data());
    return WebLoginAscii(out);
}
} // namespace

SGS_WebLogin::SGS_WebLogin()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_WebLogin::~SGS_WebLogin()
{
    // An error countdown may still be running when the member goes; without the removal the heart
    // beat would keep a node that no longer exists.
    if (RTTI_HeartBeat* beat = SGS_GetSceneServices().heartBeat) beat->HeartBeat_RemoveNode(this);
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_WebLogin::WebLogin_Log(int32_t level, const char* method, const MOS_StringTemp& text) const
{
    GetClass()->Class_LogIfEnabled(level, method, text);
}

// The reference holds a plain scene member, so the class is checked before the cast; an empty
// reference or a member of another class gives null.
SGS_Update* SGS_WebLogin::WebLogin_GetUpdate() const
{
    SGS_Member* member = m_Update.Get();
    return RTTI_IsKindOf(member, SGS_Update::GetStaticClass()) ? static_cast<SGS_Update*>(member) : nullptr;
}

SGS_MessageBox* SGS_WebLogin::WebLogin_GetMessageBox() const
{
    SGS_Member* member = m_MessageBox.Get();
    return RTTI_IsKindOf(member, SGS_MessageBox::GetStaticClass()) ? static_cast<SGS_MessageBox*>(member)
                                                                   : nullptr;
}

// Reads the first run of digits and ignores what stands before and after it, apart from a minus
// sign directly in front: "v12.3" gives 12, "build -7" gives -7, and text without digits gives 0.
int64_t SGS_WebLogin::WebLogin_ParseVersion(const Text& text)
{
    const char16_t* t = text.StringMemory_GetText();
    const int32_t n = text.StringMemory_GetLength();
    int32_t i = 0;
    while (i < n && !(t[i] >= u'0' && t[i] <= u'9')) ++i;
    if (i == n) return 0;
    const bool negative = i > 0 && t[i - 1] == u'-';
    int64_t value = 0;
    // The limit leaves room for one more digit of up to 9, so the multiplication cannot overflow.
    // A longer number sticks at INT64_MAX, because that value is itself above the limit at the
    // next digit; negating it afterwards still fits.
    for (; i < n && t[i] >= u'0' && t[i] <= u'9'; ++i)
        value = value > (INT64_MAX - 9) / 10 ? INT64_MAX : value * 10 + (t[i] - u'0');
    return negative ? -value : value;
}

// The error text travels in the query as Base64, so its spaces, "&" and non-ASCII characters
// cannot break the address apart.
Text SGS_WebLogin::WebLogin_GetDisconnectPage(const Text& errorText)
{
    Text page(u"client/problem/disconnect?error=");
    page += WebLoginBase64(errorText);
    return page;
}

// Runs a step on the main thread whichever thread reports. On any thread but the login thread, or
// without a presence controller, the step runs at once, inside the caller. On the login thread it
// is handed over, with a wait of up to kMainThreadWait seconds. Handlers that report the end of a
// login pass result as true, which allows the step to be posted without waiting once the login job
// is no longer running.
void SGS_WebLogin::WebLogin_OnMainThread(const std::function<void()>& step, bool result)
{
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    THT_Thread* login = presence ? &presence->m_LoginThread : nullptr;
    if (!login || login->Thread_GetThreadId() != OS_Thread::GetCurrentThreadId())
    {
        step();
        return;
    }
    // The member may go before the main thread gets to the step: it is followed, not kept.
    auto self = std::make_shared<RTTI_Reference<SGS_WebLogin>>(this);
    if (result && login->Thread_GetJobState() != THT_Thread::JOB_RUNNING)
    {
        // The thread logged out before its report and cannot wait: the step goes after the steps
        // already queued, so the order stays.
        OS_ExecutionBuffer::GetInstance().ExecutionBuffer_Post(new WebLoginStep(
            [self, step]
            {
                if (self->Get()) step();
            }));
        return;
    }
    login->Thread_RunOnMainThread(
        [self, step]
        {
            if (self->Get()) step();
        },
        kMainThreadWait);
}

void SGS_WebLogin::WebLogin_OpenPage(const Text& page)
{
    if (SGI_InterfaceController* ui = SGI_GetInterfaceController())
        ui->OpenTarvoWebsiteInWebBrowser.Event_Fire(page, 1);
}

// Called after opening a page from which the user can log in again, so that the token the page
// returns finds a listener. Without an interface controller nothing is connected.
void SGS_WebLogin::WebLogin_HookAutoLogin(SGI_InterfaceController* ui)
{
    if (!ui) return;
    EVS_Connect(ui->AutoLoginReceived, ui, this, m_AutoLoginReceived,
                &SGS_WebLogin::OnAutoLoginReceivedImplementation);
}

// The first two handlers end with the connection attempt, whereas ConnectionClosed stays connected
// after a success so that a later drop is noticed.
void SGS_WebLogin::WebLogin_ConnectConnectionHandlers(SGP_PresenceController* presence)
{
    if (!presence) return;
    EVS_Connect(presence->ConnectionEstablished, presence, this, m_ConnectionEstablished,
                &SGS_WebLogin::OnConnectionEstablishedImplementation);
    EVS_Connect(presence->ConnectionFailed, presence, this, m_ConnectionFailed,
                &SGS_WebLogin::OnConnectionFailedImplementation);
    EVS_Connect(presence->ConnectionClosed, presence, this, m_ConnectionClosed,
                &SGS_WebLogin::OnConnectionClosedImplementation);
}

// The five possible answers to a login. They exclude one another, so the handler of whichever
// arrives first disconnects all five.
void SGS_WebLogin::WebLogin_ConnectLoginResultHandlers(SGP_PresenceController* presence)
{
    if (!presence) return;
    EVS_Connect(presence->LoginCompleted, presence, this, m_LoginCompleted,
                &SGS_WebLogin::OnLoginCompletedImplementation);
    EVS_Connect(presence->LoginFailed, presence, this, m_LoginFailed,
                &SGS_WebLogin::OnLoginFailedImplementation);
    EVS_Connect(presence->AutoLoginFailed, presence, this, m_AutoLoginFailed,
                &SGS_WebLogin::OnAutoLoginFailedImplementation);
    EVS_Connect(presence->UserBanned, presence, this, m_UserBanned,
                &SGS_WebLogin::OnUserBannedImplementation);
    EVS_Connect(presence->UserCanceled, presence, this, m_UserCanceled,
                &SGS_WebLogin::OnUserCanceledImplementation);
}

void SGS_WebLogin::WebLogin_DisconnectLoginResultHandlers()
{
    for (EVS_HandlerTemplate<SGS_WebLogin>* h :
         {&m_LoginCompleted, &m_LoginFailed, &m_AutoLoginFailed, &m_UserBanned, &m_UserCanceled})
        h->Handler_DisconnectAll();
}

// Deletes through the factory that owns the member's list; a member without an owner is left
// alone. The factory gets the address of a local pointer, so the caller's own reference is not
// cleared here: callers empty it before the call.
void SGS_WebLogin::WebLogin_DeleteMember(SGS_Member* member)
{
    if (!member) return;
    if (auto* factory = static_cast<DAB_Factory*>(member->Node_GetListOwner()))
    {
        DAB_Node* node = member;
        factory->Factory_DeleteNode(&node, 0, 0);
    }
}

// Chooses between two ways in. A logout, a restart or an empty token leads to the version check
// and then to the web page; otherwise the token goes straight to the presence server. So (0, 0,
// "abc") requests a login at once, while (1, 0, "abc") ignores the token and ends at the logout
// page.
void SGS_WebLogin::WebLogin_Start(int32_t logout, int32_t restart, const Text& token)
{
    Member_StartSimulation();
    m_Logout = logout;
    m_BeatCounter = 0;
    m_ErrorDelay = 0;
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    if (presence && presence->Marshaler_IsConnected())
    {
        WebLogin_Log(RTTI_Class::LOG_WARN, "SGS_WebLogin::WebLogin_Start",
                     MOS_StringTemp(u"already connected"));
        // A live connection leaves nothing to log in to, so the caller is told by the cancel
        // event, fired before this function returns.
        WebLoginCanceled.Event_Fire();
        return;
    }
    if (logout || restart || token.StringMemory_IsEmpty())
    {
        WebLogin_Log(RTTI_Class::LOG_TIME, "SGS_WebLogin::WebLogin_Start",
                     MOS_StringTemp(u"empty token/restart/logout requested. checking version"));
        // The update logic of an earlier start is removed first, with the reference emptied before
        // the deletion so that it does not name a member being deleted.
        SGS_Member* old = m_Update.Get();
        m_Update.Reference_Assign(nullptr);
        WebLogin_DeleteMember(old);
        SGS_Scene* scene = Member_GetScene();
        SGS_Update* update =
            scene ? scene->Scene_FindMemberOfClass<SGS_Update>(MOS_StringTemp(u"updatelogic"), this)
                  : nullptr;
        if (!update && scene)
        {
            // The scene creates by class name and answers a plain member, hence the class check
            // before the cast.
            SGS_Member* made = scene->Scene_CreateMember(SGS_Update::GetStaticClass()->Class_GetName(),
                                                         MOS_StringTemp(u"updatelogic"), this);
            update =
                RTTI_IsKindOf(made, SGS_Update::GetStaticClass()) ? static_cast<SGS_Update*>(made) : nullptr;
        }
        m_Update.Reference_Assign(update);
        if (!update) return;
        EVS_Connect(update->CheckCompleted, update, this, m_CheckCompleted,
                    &SGS_WebLogin::OnCheckCompletedImplementation);
        EVS_Connect(update->CheckFailed, update, this, m_CheckFailed,
                    &SGS_WebLogin::OnCheckFailedImplementation);
        EVS_Connect(update->UpdateManual, update, this, m_UpdateManual,
                    &SGS_WebLogin::OnUpdateManualImplementation);
        // An impossible update and, further down, a failed download share one handler, since both
        // end in the same error box.
        EVS_Connect(update->UpdateNotPossible, update, this, m_UpdateNotPossible,
                    &SGS_WebLogin::OnUpdateFailedImplementation);
        EVS_Connect(update->UpdateCanceled, update, this, m_UpdateCanceled,
                    &SGS_WebLogin::OnUpdateCanceledImplementation);
        EVS_Connect(update->DownloadCompleted, update, this, m_DownloadCompleted,
                    &SGS_WebLogin::OnDownloadCompletedImplementation);
        EVS_Connect(update->DownloadFailed, update, this, m_DownloadFailed,
                    &SGS_WebLogin::OnUpdateFailedImplementation);
        // Started after all the connections are made: a report fired from within the call would
        // otherwise be lost.
        update->Update_Check(1);
        return;
    }
    WebLogin_Log(RTTI_Class::LOG_TIME, "SGS_WebLogin::WebLogin_Start",
                 MOS_StringTemp(u"token existed. connecting to presence server"));
    // Connected before the request so that even an immediate answer is heard. The helper tests for
    // a null controller itself; the request needs its own test.
    WebLogin_ConnectConnectionHandlers(presence);
    if (presence) presence->Presence_RequestLogin(token);
}

// The version is acceptable, so the web page takes over. With language code "en" and a clock of
// 1700000000 the address becomes "login?lang=en&nocache=1700000000", or "logout?..." when the
// start asked for a logout. The seconds make the address differ between visits, so a cached copy
// of the page does not match it.
void SGS_WebLogin::OnCheckCompletedImplementation(const EVS_RecordT<>&)
{
    g_FailedChecksInARow = 0;
    WebLogin_Log(RTTI_Class::LOG_TIME, "SGS_WebLogin::OnCheckCompletedImplementation",
                 MOS_StringTemp(u"version check completed. loading login URL"));
    // Clock, when set, replaces the system time, which makes the address predictable.
    const int64_t seconds = Clock ? Clock() : port::kernel::UnixTimeSeconds();
    Text page(m_Logout ? u"logout?lang=" : u"login?lang=");
    page += WebLoginLanguage();
    page += u"&nocache=";
    page += WebLoginNumber(seconds);
    WebLogin_OpenPage(page);
    WebLogin_HookAutoLogin(SGI_GetInterfaceController());
}

void SGS_WebLogin::OnAutoLoginReceivedImplementation(const EVS_RecordT<Text>& record)
{
    // One token is taken per hook; another one counts only after a later page has hooked the event
    // again.
    m_AutoLoginReceived.Handler_DisconnectAll();
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    if (presence && presence->Marshaler_IsConnected())
    {
        WebLogin_Log(RTTI_Class::LOG_TIME, "SGS_WebLogin::OnAutoLoginReceivedImplementation",
                     MOS_StringTemp(u"token received. logging in to presence server"));
        WebLogin_ConnectLoginResultHandlers(presence);
        return;
    }
    WebLogin_Log(RTTI_Class::LOG_TIME, "SGS_WebLogin::OnAutoLoginReceivedImplementation",
                 MOS_StringTemp(u"token received. connecting to presence server"));
    if (!presence) return;
    // Any earlier attempt is ended before the handlers are connected, so a report fired within the
    // logout does not pass through the connections made below.
    presence->Presence_Logout(0, 0);
    WebLogin_ConnectConnectionHandlers(presence);
    presence->Presence_RequestLogin(record.Arg<0>());
}

void SGS_WebLogin::OnConnectionEstablishedImplementation(const EVS_RecordT<Text, Text>& record)
{
    // Copied out of the record, because the step may run after the report has returned.
    const Text version = record.Arg<1>();
    WebLogin_OnMainThread(
        [this, version]
        {
            // The attempt is decided, so its two outcomes are dropped. ConnectionClosed is kept on
            // purpose, as the drop of an established connection is still to be heard.
            m_ConnectionEstablished.Handler_DisconnectAll();
            m_ConnectionFailed.Handler_DisconnectAll();
            WebLoginConnected.Event_Fire();
            // A server version equal to kMaxServerVersion is accepted and a higher one is not;
            // then the box of type 1 appears and no login result is listened for.
            if (WebLogin_ParseVersion(version) > kMaxServerVersion)
            {
                WebLogin_ShowErrorMessagebox(1);
                return;
            }
            WebLogin_ConnectLoginResultHandlers(SGP_PresenceController::GetInstance());
        });
}

void SGS_WebLogin::OnConnectionFailedImplementation(
    const EVS_RecordT<int32_t, Text, int32_t, Text, Text>& record)
{
    const int32_t status = record.Arg<0>();
    // Reports with another status are passed over here and leave the handlers connected; the steps
    // below therefore see a status of 0.
    if (status != 0) return;
    const Text description = record.Arg<1>();
    // A login stopped by a logout or superseded by a new one is no failure: its one report ends it.
    if (MOS_StringTemp(description.StringMemory_GetText(), description.StringMemory_GetLength())
            .StringTemp_IsEqual(THT_PresenceLogin::PresenceLogin_AbortedText()))
        return;
    const int32_t code = record.Arg<2>();
    const Text second = record.Arg<3>();
    const Text address = record.Arg<4>();
    WebLogin_OnMainThread(
        [=, this]
        {
            Text line(u"connection failed, status = ");
            line += WebLoginNumber(status);
            line += u", description = ";
            line += description;
            line += u", code: ";
            line += WebLoginNumber(code);
            line += u", desc: ";
            line += second;
            line += u", address: ";
            line += address;
            WebLogin_Log(RTTI_Class::LOG_WARN, "SGS_WebLogin::OnConnectionFailedImplementation", line);
            // ConnectionClosed goes too, or a close following the failure would open a second
            // problem page over this one.
            m_ConnectionEstablished.Handler_DisconnectAll();
            m_ConnectionFailed.Handler_DisconnectAll();
            m_ConnectionClosed.Handler_DisconnectAll();
            // The page's text starts with a number, followed by the more specific text if there is
            // one. Code 10061 with "refused" gives "10061 refused"; code 0 with an empty second
            // text and the description "timeout" gives "0 timeout".
            Text error = WebLoginNumber(code != 0 ? code : status);
            if (!second.StringMemory_IsEmpty())
            {
                error += u" ";
                error += second;
            }
            else if (!description.StringMemory_IsEmpty())
            {
                error += u" ";
                error += description;
            }
            WebLogin_OpenPage(WebLogin_GetDisconnectPage(error));
            WebLogin_HookAutoLogin(SGI_GetInterfaceController());
            if (SGP_PresenceController* presence = SGP_PresenceController::GetInstance())
            {
                // The text is built as "refused (host)", so the crash report names both the reason
                // and the address tried.
                Text where(second);
                where += u" (";
                where += address;
                where += u")";
                presence->Presence_SendCrashInfo(Text(u"presence connection failed"), 5, WebLoginNumber(code),
                                                 where);
            }
        },
        // The final report comes after the login thread logged out: it cannot wait for the step.
        true);
}

// An established connection was lost, so everything still pending is dropped before the problem
// page opens. The step goes out without the result mark: on the login thread it is waited for.
void SGS_WebLogin::OnConnectionClosedImplementation(const EVS_RecordT<>&)
{
    WebLogin_OnMainThread(
        [this]
        {
            EVS_EventSystem* events = EVS_EventSystem::GetStaticInstance();
            // Clears by source rather than handler by handler: update logic, presence controller,
            // message box and the member's own events. The auto-login hook must come after this,
            // as it starts the next round.
            if (SGS_Member* update = m_Update.Get()) events->EventSystem_DisconnectHandlers(this, update);
            if (SGP_PresenceController* presence = SGP_PresenceController::GetInstance())
                events->EventSystem_DisconnectHandlers(this, presence);
            if (SGS_Member* box = m_MessageBox.Get()) events->EventSystem_DisconnectHandlers(this, box);
            events->EventSystem_DisconnectHandlers(this, this);
            WebLogin_OpenPage(WebLogin_GetDisconnectPage(Text(u"Connection closed")));
            WebLogin_HookAutoLogin(SGI_GetInterfaceController());
        });
}

// A refused token sends the user back to a page to log in by hand, whereas a general login failure
// logs out and counts down to an error event.
void SGS_WebLogin::OnAutoLoginFailedImplementation(const EVS_RecordT<>&)
{
    WebLogin_OnMainThread(
        [this]
        {
            WebLogin_Log(RTTI_Class::LOG_WARN, "SGS_WebLogin::OnAutoLoginFailedImplementation",
                         MOS_StringTemp(u"error response received (error authsa)"));
            WebLogin_DisconnectLoginResultHandlers();
            WebLogin_OpenPage(WebLogin_GetDisconnectPage(Text(u"Auto-login failed")));
            WebLogin_HookAutoLogin(SGI_GetInterfaceController());
        },
        true);
}

void SGS_WebLogin::OnLoginCompletedImplementation(const EVS_RecordT<>&)
{
    WebLogin_OnMainThread(
        [this]
        {
            // Disconnected before the event fires, so a listener that reacts at once finds no
            // result handlers left from this login.
            WebLogin_DisconnectLoginResultHandlers();
            WebLoginCompleted.Event_Fire();
        },
        true);
}

void SGS_WebLogin::OnLoginFailedImplementation(const EVS_RecordT<Text>& record)
{
    const Text reason = record.Arg<0>();
    WebLogin_OnMainThread(
        [this, reason]
        {
            Text line(u"unhandled error response received: ");
            line += reason;
            WebLogin_Log(RTTI_Class::LOG_WARN, "SGS_WebLogin::OnLoginFailedImplementation", line);
            WebLogin_DisconnectLoginResultHandlers();
            // The connection itself still stands after a refused login, so it is given up before
            // the countdown; otherwise a new start could find it connected and cancel.
            if (SGP_PresenceController* presence = SGP_PresenceController::GetInstance())
                presence->Presence_Logout(0, 0);
            WebLogin_StartErrorCountdown();
        },
        true);
}

void SGS_WebLogin::OnUserBannedImplementation(const EVS_RecordT<>&)
{
    WebLogin_OnMainThread(
        [this]
        {
            WebLogin_DisconnectLoginResultHandlers();
            WebLogin_OpenPage(Text(u"client/problem/banned"));
            WebLogin_HookAutoLogin(SGI_GetInterfaceController());
        },
        true);
}

void SGS_WebLogin::OnUserCanceledImplementation(const EVS_RecordT<>&)
{
    // Only the listening ends here: no page is opened and no event fired.
    WebLogin_OnMainThread([this] { WebLogin_DisconnectLoginResultHandlers(); }, true);
}

// A first failure counts down to another attempt (a passing fault); the log names the settings
// that name the server. When the next check fails too, no server answers: the error box says so
// (closing it cancels the login) rather than leaving the user before an empty window for good.
void SGS_WebLogin::OnCheckFailedImplementation(const EVS_RecordT<>&)
{
    // The counter is raised before the test, so failure 1 counts down and failure 2 shows the box.
    // It returns to 0 when a check completes, not when the box is closed, so failure 3 directly
    // after shows the box again.
    if (++g_FailedChecksInARow == 1)
    {
        WebLogin_Log(RTTI_Class::LOG_ERROR, "SGS_WebLogin::OnCheckFailedImplementation",
                     MOS_StringTemp(u"the version check failed: no server gave \"files/version.des\". The server "
                                    u"is named by the settings of content/dab-tarvo.des: the connection's "
                                    u"\"webapiurl\", \"webdomain\" and \"presencehost\", and the asset "
                                    u"loader's \"assetpathexternal\" and \"hosts\""));
        WebLogin_StartErrorCountdown();
        return;
    }
    WebLogin_ShowErrorMessagebox(0);
}

// Hands the retry to the heart beat, so nothing blocks meanwhile. The random part spreads out
// clients that failed at the same moment, so they need not all return on the same beat.
void SGS_WebLogin::WebLogin_StartErrorCountdown()
{
    m_BeatCounter = 0;
    m_ErrorDelay = int32_t(MAT_GetRandomInRange(0, 5));
    if (RTTI_HeartBeat* beat = SGS_GetSceneServices().heartBeat)
        beat->HeartBeat_AddNode(this, 1, RTTI_HeartBeat::MODE_LATEST);
}

void SGS_WebLogin::RTTI_HeartBeatHandler(uint32_t, uint32_t, int32_t, float, float)
{
    ++m_BeatCounter;
    // Fires on beat m_ErrorDelay + 6: a delay of 0 means the sixth beat, a delay of 3 the ninth.
    if (m_BeatCounter <= m_ErrorDelay + 5) return;
    // Removed before the event so that it fires once per countdown, and so that a listener
    // starting a new countdown does not have its registration taken away afterwards.
    if (RTTI_HeartBeat* beat = SGS_GetSceneServices().heartBeat) beat->HeartBeat_RemoveNode(this);
    WebLoginError.Event_Fire();
}

// The program cannot update itself here, so the user is asked whether to open the download
// address. A refused or empty address ends in the error box; otherwise the login is canceled
// whatever the user answers, as the old version may not go on.
void SGS_WebLogin::OnUpdateManualImplementation(const EVS_RecordT<Text>& record)
{
    const Text& address = record.Arg<0>();
    if (address.StringMemory_IsEmpty())
    {
        WebLogin_ShowErrorMessagebox(0);
        return;
    }
    // The version file names the address; only a secure web address is handed to the desktop.
    const MOS_StringTemp https(u"https://");
    if (address.StringMemory_GetLength() <= https.m_Length ||
        MOS_StringTemp(address.StringMemory_GetText(), https.m_Length).StringTemp_CompareNoCase(https) != 0)
    {
        WebLogin_Log(RTTI_Class::LOG_WARN, "SGS_WebLogin::OnUpdateManualImplementation",
                     MOS_StringTemp(u"update address refused"));
        WebLogin_ShowErrorMessagebox(0);
        return;
    }
    if (OS_Windows* os = OS_GetInstance())
    {
        // The question's text comes from a data node; if that is absent the box appears with an
        // empty message.
        const DAB_String* text = FindNode<DAB_String>(MOS_StringTemp(u"updatemanual"));
        const Text message = text ? Text(text->String_GetValue(0)) : Text();
        // The address is opened for answer 6 and for no other.
        if (os->OS_ShowMessageBox(4, 1, MOS_StringTemp(u"Tarvo Land"), message) == 6)
            os->OS_OpenDocument(OS_ToFileName(OS_ToStd(address)));
    }
    WebLoginCanceled.Event_Fire();
}

void SGS_WebLogin::OnUpdateFailedImplementation(const EVS_RecordT<>&)
{
    WebLogin_ShowErrorMessagebox(0);
}

void SGS_WebLogin::OnUpdateCanceledImplementation(const EVS_RecordT<>&)
{
    WebLoginCanceled.Event_Fire();
}

// The program has to end so that the downloaded version can take over. The shutdown option and the
// exit code are set before the cancel event, since its listeners may already act on them; a
// missing option node does not stop the other two steps.
void SGS_WebLogin::OnDownloadCompletedImplementation(const EVS_RecordT<>&)
{
    if (DAB_Node* node = SGS_SceneHost::SceneHost_Options())
        if (auto* shutdown = node->FindNode<DAB_S32>(MOS_StringTemp(u"forceshutdown")))
            shutdown->S32_SetValue(1, 0);
    SGI_Role<SGI_ProgramRun>().ProgramRun_SetExitCode(1);
    WebLoginCanceled.Event_Fire();
}

// Type 0 stands for a failed check or update and shows message kind 9; type 1 stands for a server
// that is too new and shows kind 10. Any other type cancels the login without a box.
void SGS_WebLogin::WebLogin_ShowErrorMessagebox(int32_t type)
{
    if (type != 0 && type != 1)
    {
        WebLogin_Log(RTTI_Class::LOG_WARN, "SGS_WebLogin::WebLogin_ShowErrorMessagebox",
                     MOS_StringTemp(u"unhandled error type"));
        WebLoginCanceled.Event_Fire();
        return;
    }
    const int32_t kind = type == 0 ? 9 : 10;
    if (SGS_MessageBox* box = WebLogin_GetMessageBox())
    {
        // A box that is already open gets the new message and comes to the front, so two errors in
        // a row do not stack two boxes.
        box->MessageBox_SetMessage(kind, nullptr);
        box->Menu_BringToFront(0, 0);
        return;
    }
    SGS_MessageBox* box =
        SGS_MessageBox::MessageBox_FindOrCreate(Member_GetScene(), MOS_StringTemp(u"loginupdateerror"), this);
    m_MessageBox.Reference_Assign(box);
    // The reference has been assigned even when no box could be made; it is then empty, and the
    // next error tries again.
    if (!box) return;
    box->MessageBox_StartCentred(kind);
    EVS_Connect(box->Selected, box, this, m_Selected, &SGS_WebLogin::OnMessageBoxSelectedImplementation);
}

// Which button was pressed does not matter: any choice closes the box and cancels the login.
void SGS_WebLogin::OnMessageBoxSelectedImplementation(const EVS_RecordT<int32_t>&)
{
    m_Selected.Handler_DisconnectAll();
    SGS_Member* box = m_MessageBox.Get();
    // Emptied before the deletion, so that an error raised from a cancel listener makes a new box
    // instead of reusing the deleted one.
    m_MessageBox.Reference_Assign(nullptr);
    WebLogin_DeleteMember(box);
    WebLoginCanceled.Event_Fire();
}
