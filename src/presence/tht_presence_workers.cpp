/*
 * Carries a login through one blocking sequence on a worker thread and turns the outcome into
 * events of the presence client. StartLogin stores the token and starts the job; the job then
 * connects, logs in, reads the reply and synchronises, and hands its outcome to
 * PresenceLogin_Finish. The steps talk to the server in strict turns, a request followed by a wait
 * for a named line, so moving a send or a wait breaks the pairing. Failure reason, transport error
 * and tried address are shared members: PresenceLogin_Connect clears and fills them,
 * PresenceLogin_Finish reports them.
 */
#include "presence/tht_presence_workers.h"

#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_loader.h"
#include "asset/sga_asset_services.h"
#include "base/mos_locale.h"
#include "data/dab_value.h"
#include "platform/os_time.h"
#include "presence/sgd_nodes.h"
#include "presence/sgd_object.h"
#include "presence/sgd_options.h"
#include "presence/sgd_user.h"
#include "presence/sgp_inventory.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_presence_services.h"
#include "presence/thc_command.h"
#include "protocol/anw_message_params.h"
#include "scene/avatar/sgs_visual_data.h"

#include <cstring>
#include <atomic>
#include <vector>

namespace
{
using Text = MOS_StringT<24, 1>;

constexpr int32_t kAttempts = 3;
constexpr float kAttemptPause = 5.0f;
constexpr float kAddressWait = 20.0f;
constexpr float kConnectWait = 90.0f;
constexpr float kHelloWait = 10.0f;
constexpr float kLoginWait = 10.0f;
constexpr float kCacheWait = 30.0f;
constexpr float kTimeWait = 3.0f;
constexpr float kSyncWait = 30.0f;
constexpr float kInventoryWait = 300.0f;

// Every wait of the login, times this factor (1 as shipped).
std::atomic<float> g_WaitScale{1.0f};
// The factor is read anew at each call, so a change affects the waits that start later, not one
// already running. With a factor of 0.01 the 90-second connection wait becomes 0.9 seconds.
float Seconds(float seconds)
{
    return seconds * g_WaitScale.load();
}

// Under the presence client's class; the texts never hold the token or a key.
void LoginLog(const char* method, const MOS_StringTemp& text)
{
    SGP_PresenceController::GetStaticClass()->Class_LogIfEnabled(RTTI_Class::LOG_DEBUG, method, text);
}


// Whether the text begins with the word (A to Z of the text folded; the word is lower case).
bool StartsFolded(const Text& text, const char* word)
{
    const char16_t* t = text.StringMemory_GetText();
    const int32_t n = text.StringMemory_GetLength();
    int32_t i = 0;
    for (; word[i]; ++i)
    {
        // A text shorter than the word fails here, before anything past its end is read. Text
        // after the word is ignored, so "USER_BANNED x" begins with "user_banned".
        if (i >= n) return false;
        char16_t u = t[i];
        if (u >= u'A' && u <= u'Z') u = char16_t(u + 32);
        if (u != char16_t(static_cast<unsigned char>(word[i]))) return false;
    }
    return true;
}

// Leading blanks skipped, each "-" before the first digit toggles the sign, digits up to the first
// other character; 0 without a digit. Held to 32 bits.
int32_t ReadDecimal(const Text& text)
{
    const char16_t* t = text.StringMemory_GetText();
    const int32_t n = text.StringMemory_GetLength();
    int32_t i = 0;
    while (i < n && t[i] == u' ') ++i;
    bool negative = false;
    // Only "-" may stand between the blanks and the first digit: "--12x" gives 12, "-7" gives -7
    // and "+5" gives 0.
    for (; i < n && !(t[i] >= u'0' && t[i] <= u'9'); ++i)
    {
        if (t[i] != u'-') return 0;
        negative = !negative;
    }
    int64_t value = 0;
    // Digits stop counting once the value exceeds 32 bits, so the 64-bit value cannot overflow
    // however long the text is. "99999999999" stops at 9999999999 and is then cut to 2147483647.
    for (; i < n && t[i] >= u'0' && t[i] <= u'9'; ++i)
        if (value <= INT32_MAX) value = value * 10 + (t[i] - u'0');
    if (value > INT32_MAX) value = INT32_MAX;
    return int32_t(negative ? -value : value);
}

Text Unquoted(const Text& text)
{
    Text out(text);
    ANW_UnquoteString(out);
    return out;
}
} // namespace

void THT_PresenceLogin::StartLogin(const Text& token)
{
    LoginLog("THT_PresenceLogin::StartLogin", MOS_StringTemp(u"Start loging in"));
    // The token must be in place before the job starts, because the job reads it from the member.
    m_LoginToken = token;
    if (!token.StringMemory_IsEmpty()) Thread_StartJob("presence_login_thread");
}

int THT_PresenceLogin::Thread_RunCommands()
{
    // Without a presence client there is nothing to connect and nowhere to fire an event, so the
    // job ends silently.
    if (!m_Presence) return 0;
    SGP_PresenceController& presence = *m_Presence;

    // 1. Up to three connection attempts.
    int32_t remaining = kAttempts;
    bool connected = false;
    // The job state is tested again before each attempt, so a cancel during the pause starts no
    // further connection.
    while (Thread_GetJobState() == JOB_RUNNING && remaining >= 1)
    {
        Text line(u"try logging in ");
        line += ANW_Decimal(remaining);
        LoginLog("THT_PresenceLogin::Thread_RunCommands", MOS_StringTemp(line));
        if (PresenceLogin_Connect())
        {
            connected = true;
            break;
        }
        // A cancel ends the attempts with the one "aborted" report.
        if (Thread_GetJobState() != JOB_RUNNING) break;
        // The count includes the attempt that has just failed: three failures report 3, 2 and 1,
        // and PresenceLogin_Finish then reports 0 as the final one. The text here is fixed; the
        // precise reason of the last attempt stays in m_FailureReason for that final report.
        presence.ConnectionFailed.Event_Fire(remaining, Text(u"no connection"), m_TransportErrorCode,
                                             m_TransportErrorText, m_TriedAddress);
        Thread_WaitForFlag(nullptr, Seconds(kAttemptPause));
        --remaining;
    }
    if (!connected) return PresenceLogin_Finish(RESULT_CONNECTION);

    // 2. to 6. The login and its reply.
    presence.Presence_SendTimeSync();
    presence.Presence_SendLogin(m_LoginToken);
    THC_NetWait wait(this);
    // Either word ends the wait, and the matching line is then read from the wait object. Silence
    // counts as a connection failure, not as a refused login.
    if (!wait.NetWait_WaitForLine(&presence, Seconds(kLoginWait), Text(u"auth"), Text(u"auths")))
    {
        m_FailureReason = Text(u"no login response");
        return PresenceLogin_Finish(RESULT_CONNECTION);
    }
    const LoginReply reply = PresenceLogin_ReadReply(wait.m_Command, wait.m_Parameters);
    // The key is set before anything else is sent, so an accepted session has it in place for all
    // messages that follow.
    presence.Marshaler_SetSessionKey(reply.key);
    if (reply.result != RESULT_OK)
    {
        // Only a plain refusal needs the server's text, which PresenceLogin_Finish examines and
        // passes on. The other refusals are told apart by the result alone.
        if (reply.result == RESULT_REFUSED) m_FailureReason = reply.rc;
        return PresenceLogin_Finish(reply.result);
    }

    // 7. to 12. The own user and the services that start with the session.
    LoginLog("THT_PresenceLogin::Thread_RunCommands", MOS_StringTemp(u"login seems ok"));
    presence.ResendPresenceState();
    if (SGD_User* user = presence.Presence_GetUser())
    {
        user->m_UserId = reply.id;
        user->m_Name = reply.name;
        user->m_DisplayName = reply.displayName;
        user->User_SetImageURL(reply.image);
    }
    presence.Presence_SendLanguage(MOS_Locale::GetLanguageCode(SGA_AssetHost::AssetHost_LanguageIndex()));
    presence.Presence_SendStoredCrashInfo();
    if (SGP_ChatStore* store = SGP_ChatStore::Role_Get())
    {
        // The store learns who the own user is before it starts on this connection.
        store->ChatStore_SetOwnUser(reply.id, reply.name, reply.displayName, reply.image);
        store->ChatStore_Start(&presence);
    }
    const SGA_AssetServices& assets = SGA_GetAssetServices();
    if (SGA_AssetLoader* loader = assets.assetController ? assets.assetController->AssetController_GetAssetLoader() : nullptr)
        loader->AssetLoader_RequestServerVersionsByPresence();

    // 13. The cached data, then the synchronisation.
    if (!wait.NetWait_WaitForLine(&presence, Seconds(kCacheWait), Text(u"cachee"))) return PresenceLogin_Finish(RESULT_CONNECTION);
    return PresenceLogin_Finish(PresenceLogin_AfterLogin() ? RESULT_OK : RESULT_CONNECTION);
}

THT_PresenceLogin::LoginReply THT_PresenceLogin::PresenceLogin_ReadReply(const Text& command, const Text& parameters)
{
    // The decoder takes the whole line, so the command and its parameters are joined again with
    // the blank between them.
    Text message(command);
    message.StringMemory_AppendChar(u' ');
    message += parameters;
    ANW_Connection_Presence::LoginReply decoded;
    ANW_Connection_Presence::DecodeLoginReply(message, decoded);
    LoginReply reply;
    // Filled before the acceptance test because the caller uses both for refused logins too.
    reply.rc = Unquoted(decoded.rc);
    reply.key = Unquoted(decoded.key);
    // The connection sets its logged-in flag by the same test.
    if (!ANW_Connection_Presence::IsLoginAccepted(decoded.rc))
    {
        // The first two codes are compared as prefixes and may carry further text; the deleted
        // account must match as a whole. Anything unrecognised falls through to RESULT_REFUSED, so
        // a new server code still reaches the user as a failed login with its text.
        if (StartsFolded(reply.rc, "user_banned"))
            reply.result = RESULT_BANNED;
        else if (StartsFolded(reply.rc, "error authsa"))
            reply.result = RESULT_AUTO_LOGIN;
        else if (ANW_EqualsNoCase(reply.rc, "account_deleted"))
            reply.result = RESULT_DELETED;
        else
            reply.result = RESULT_REFUSED;
        return reply;
    }
    reply.result = RESULT_OK;
    reply.id = ReadDecimal(THC_NetWait::NetWait_GetParameter(parameters, Text(u"id")));
    reply.name = Unquoted(decoded.name);
    reply.displayName = Unquoted(decoded.dname);
    if (reply.displayName.StringMemory_IsEmpty()) reply.displayName = reply.name;
    reply.image = Unquoted(decoded.img);
    return reply;
}

int THT_PresenceLogin::PresenceLogin_Connect()
{
    SGP_PresenceController& presence = *m_Presence;
    // Cleared at each attempt, so a report never mixes in the error or address of an earlier one.
    // Failures before the transport answers leave the code at 0 and the address empty.
    m_FailureReason = Text();
    m_TransportErrorCode = 0;
    m_TransportErrorText = Text();
    m_TriedAddress = Text();

    // The address of the user's presence server; the user id is the token up to its first "-".
    const int32_t dash = m_LoginToken.StringMemory_FindChar(u'-', 0);
    // A token "12-ab" gives the user id "12"; a token without "-" is used whole.
    const Text userId = dash < 0 ? m_LoginToken : Text(MOS_StringTemp(m_LoginToken.StringMemory_GetText(), dash));
    THC_WebRequestAddresses addresses(this);
    addresses.WebRequestAddresses_Run(userId, Seconds(kAddressWait));
    const Text result = addresses.m_Result;
    if (result.StringMemory_IsEmpty())
    {
        m_FailureReason = Text(u"no presence address");
        return 0;
    }
    const int32_t colon = result.StringMemory_FindChar(u':', 0);
    if (colon < 0)
    {
        m_FailureReason = Text(u"malformed presence address");
        return 0;
    }
    const char16_t* t = result.StringMemory_GetText();
    const Text host(MOS_StringTemp(t, colon));
    // For "h:80" the colon is at 1, so the host is "h" and the port starts at index 2 with a
    // length of 4 - 1 - 1 = 2. The port stays text.
    const Text port(MOS_StringTemp(t + colon + 1, result.StringMemory_GetLength() - colon - 1));
    presence.Presence_ConnectTo(host, port);

    // The connection and the greeting.
    THC_NetWait wait(this);
    // The greeting may be the first line seen, without "connected" before it, so all three words
    // have to end this wait.
    if (!wait.NetWait_WaitForLine(&presence, Seconds(kConnectWait), Text(u"connected"), Text(u"notconnected"), Text(u"hello")))
    {
        m_FailureReason = Text(u"connect_failed");
        return 0;
    }
    if (ANW_EqualsExact(wait.m_Command, "notconnected"))
    {
        const ANW_Marshaler_Base::ConnectionInfo& info = presence.Marshaler_GetConnectionInfo();
        m_TransportErrorCode = info.m_ErrorCode;
        m_TransportErrorText = info.m_ErrorText;
        // The reported pair is used only when both halves are set; otherwise host and port of the
        // connection are shown. One flag picks both, so the address never combines halves of
        // different pairs. A port 54321 held as -11215 is printed as 54321 again.
        const bool second = !info.m_ReportedText.StringMemory_IsEmpty() && info.m_ReportedNumber != 0;
        m_TriedAddress = second ? info.m_ReportedText : info.m_Host;
        m_TriedAddress.StringMemory_AppendChar(u':');
        // The report keeps ports in 16 signed bits; the address shows the port itself.
        m_TriedAddress += ANW_Decimal(uint16_t(second ? info.m_ReportedNumber : info.m_Port));
        m_FailureReason = Text(u"connect_failed");
        return 0;
    }
    // When "hello" already ended the first wait, waiting for it again would time out, so the
    // second wait follows only "connected".
    if (ANW_EqualsExact(wait.m_Command, "connected") && !wait.NetWait_WaitForLine(&presence, Seconds(kHelloWait), Text(u"hello")))
    {
        m_FailureReason = Text(u"no hello");
        return 0;
    }
    const Text pv = wait.NetWait_GetParameter(Text(u"pv"));
    // Versions up to 33 pass, and so does a value without digits, which reads as 0. A mismatch
    // returns 0 like a timeout, so the caller tries again while attempts remain.
    if (ReadDecimal(pv) >= 34)
    {
        m_FailureReason = Text(u"protocol_mismatch");
        return 0;
    }
    return 1;
}

// Runs the requests one at a time, and the first missing answer ends it with 0. The strict order
// matters because "cachee" closes both the inventory and the pokes: sending both requests together
// would leave no way to tell which one had finished.
int THT_PresenceLogin::PresenceLogin_AfterLogin()
{
    SGP_PresenceController& presence = *m_Presence;
    THC_NetWait wait(this);
    for (int i = 0; i < 3; ++i)
    {
        presence.Presence_SendTimeSync();
        if (!wait.NetWait_WaitForLine(&presence, Seconds(kTimeWait), Text(u"time"))) return 0;
    }
    presence.Presence_RequestSync();
    if (!wait.NetWait_WaitForLine(&presence, Seconds(kSyncWait), Text(u"sync"))) return 0;
    presence.Presence_RequestCacheInventory(0);
    if (!wait.NetWait_WaitForLine(&presence, Seconds(kInventoryWait), Text(u"cachee"))) return 0;

    // The options may be null; the login time and the pack are then not stored, and fixed defaults
    // stand in for the values read from them.
    SGD_Options* options = SGP_PresenceHost::PresenceHost_Options();
    if (options)
        if (DAB_F32* loginTime = SGD_FindChild<DAB_F32>(options, MOS_StringTemp(u"logintime")))
            loginTime->F32_SetValue(OS_GetApplicationSeconds(), 0);

    // The smiley pack: kept when held, else the first held one, else none (-1).
    std::vector<SGD_Object*> smileys;
    // This has to follow the inventory's "cachee", as the items are looked up in what has been
    // received. Without an inventory the list stays empty and the pack becomes -1.
    if (SGP_Inventory* inventory = presence.Presence_GetInventory())
        inventory->Inventory_GetFilteredItems(smileys, Text(), -1, SGS_VisualItem::TYPE_SMILEY, 0, 1, 0);
    int32_t pack = options ? options->Options_GetSmileyPackId() : 0;
    if (smileys.empty())
        pack = -1;
    else
    {
        bool held = false;
        // With packs 4 and 9 held, a stored 9 stays and a stored 7 becomes 4.
        for (const SGD_Object* item : smileys) held = held || item->m_TemplateId == pack;
        if (!held) pack = smileys.front()->m_TemplateId;
    }
    if (options) options->Options_SetS32(MOS_StringTemp(u"smileypackid"), pack);
    if (SGA_InterfaceEvents* ui = SGA_GetAssetServices().interfaceController)
        ui->InterfaceEvents_FireIntegerEvent(MOS_StringTemp(u"SelectSmileyPack"), pack);

    presence.Presence_RequestCachePokes(1);
    if (!wait.NetWait_WaitForLine(&presence, Seconds(kCacheWait), Text(u"cachee"))) return 0;

    const SGD_User* user = presence.Presence_GetUser();
    int32_t state = user ? user->m_PresenceState : -1;
    // -1, also used when there is no own user, selects the stored last state, or 1 without
    // options. A stored 0 is replaced by 3, while a 0 found on the user itself is requested
    // unchanged.
    if (state == -1)
    {
        state = options ? options->Options_GetLastOnlineState() : 1;
        if (state == 0) state = 3;
    }
    presence.Presence_RequestPresenceState(state, false);
    return wait.NetWait_WaitForLine(&presence, Seconds(kSyncWait), Text(u"stat"));
}

int THT_PresenceLogin::PresenceLogin_Finish(int32_t result)
{
    SGP_PresenceController& presence = *m_Presence;
    // Tested before the result, so a cancelled job reports "aborted" even if its last step
    // succeeded, and never fires LoginCompleted.
    if (Thread_GetJobState() != JOB_RUNNING)
    {
        presence.ConnectionFailed.Event_Fire(0, Text(PresenceLogin_AbortedText()), m_TransportErrorCode,
                                             m_TransportErrorText, m_TriedAddress);
        return 0;
    }
    if (result == RESULT_OK)
    {
        presence.LoginCompleted.Event_Fire();
        return 1;
    }
    // The logout precedes the event, so a handler that begins a new login from it does not have
    // that login ended here.
    presence.Presence_Logout(0, 1);
    switch (result)
    {
    case RESULT_BANNED:
        presence.UserBanned.Event_Fire();
        break;
    case RESULT_DELETED:
        presence.UserCanceled.Event_Fire();
        break;
    case RESULT_AUTO_LOGIN:
        presence.AutoLoginFailed.Event_Fire();
        break;
    case RESULT_REFUSED:
        // A token the server does not know is reported as a failed automatic login instead of a
        // refusal with text. The comparison is exact, including case.
        if (ANW_EqualsExact(m_FailureReason, "token_not_in_db"))
            presence.AutoLoginFailed.Event_Fire();
        else
            presence.LoginFailed.Event_Fire(m_FailureReason);
        break;
    default:
        presence.ConnectionFailed.Event_Fire(0, m_FailureReason, m_TransportErrorCode, m_TransportErrorText,
                                             m_TriedAddress);
    }
    return 0;
}

void THT_PresenceLogin::PresenceLogin_SetWaitScale(float scale)
{
    // Zero, negative values and NaN all fail the comparison and become 1, so the stored factor is
    // always positive.
    g_WaitScale.store(scale > 0.0f ? scale : 1.0f);
}

// The job must end in this body: the base class destructor runs only after the token and the
// texts, which the job still uses, have been destroyed.
THT_PresenceLogin::~THT_PresenceLogin()
{
    Thread_Cancel();
    Thread_WaitForEnd();
}

