#include "chat/tht_chat_scene_login.h"

#include "chat/sgc_chat_events.h"
#include "chat/sgc_chat_services.h"
#include "chat/sgd_chat_scene_controller.h"
#include "data/jsn_json.h"
#include "presence/sgd_nodes.h"
#include "presence/sgp_presence_controller.h"
#include "presence/thc_command.h"
#include "protocol/anw_message_params.h"

#include <algorithm>

namespace
{
using Text = THT_ChatSceneLogin::Text;

constexpr const char* kRunCommands = "THT_ChatSceneLogin::Thread_RunCommands";
constexpr const char* kTryLoginRoom = "THT_ChatSceneLogin::TryLoginRoom";

void LoginWarn(const char* method, const MOS_StringTemp& text)
{
    SGD_LogWarning(SGD_ChatSceneController::GetStaticClass(), method, text);
}

// Leading blanks, an optional sign, the digits up to the first other character; 0 without digits.
int64_t ReadDecimal64(const Text& text)
{
    const char16_t* t = text.StringMemory_GetText();
    const int32_t n = text.StringMemory_GetLength();
    int32_t i = 0;
    while (i < n && t[i] == u' ') ++i;
    const bool negative = i < n && t[i] == u'-';
    if (i < n && (t[i] == u'-' || t[i] == u'+')) ++i;
    uint64_t value = 0;
    for (; i < n && t[i] >= u'0' && t[i] <= u'9'; ++i)
        if (value <= uint64_t(INT64_MAX)) value = value * 10 + uint64_t(t[i] - u'0');
    if (value > uint64_t(INT64_MAX)) value = uint64_t(INT64_MAX);
    return negative ? -int64_t(value) : int64_t(value);
}

// An entry price of the reply: a number held to 0 .. INT32_MAX (a negative price offers nothing).
int32_t ReadPrice(const JSN_Section* msg, const char16_t* name)
{
    const int64_t value = msg->Section_GetInt(name, 0, 0);
    return int32_t(std::clamp<int64_t>(value, 0, INT32_MAX));
}

Text ReadText(const JSN_Section* msg, const char16_t* name)
{
    static const JSN_String kEmpty;
    return Text(msg->Section_GetStringOrDefault(name, kEmpty));
}

bool OneOf(const Text& text, std::initializer_list<const char*> words)
{
    for (const char* word : words)
        if (ANW_EqualsExact(text, word)) return true;
    return false;
}

bool OneOfNoCase(const Text& text, std::initializer_list<const char*> words)
{
    for (const char* word : words)
        if (ANW_EqualsNoCase(text, word)) return true;
    return false;
}

void Refuse(void (SGC_ChatEvents::*report)(const Text&), const Text& roomName)
{
    if (SGC_ChatEvents* events = SGC_ChatEvents::Role_Get()) (events->*report)(roomName);
}
} // namespace

THT_ChatSceneLogin::~THT_ChatSceneLogin()
{
    Thread_Cancel();
    Thread_WaitForEnd();
}

void THT_ChatSceneLogin::ChatSceneLogin_Start(SGC_RoomApplet* applet)
{
    m_Applet = applet;
    m_Reconnect = 0;
    Thread_StartJob("login_thread");
}

int32_t THT_ChatSceneLogin::ChatSceneLogin_Reconnect()
{
    if (!m_Applet || Thread_GetJobState() == JOB_RUNNING || Thread_IsRunning()) return 0;
    m_Reconnect = 1;
    return Thread_StartJob("login_thread") ? 1 : 0;
}

SGD_ChatSceneController* THT_ChatSceneLogin::Session() const
{
    return m_Applet ? m_Applet->RoomApplet_GetSession() : nullptr;
}

int THT_ChatSceneLogin::Thread_RunCommands()
{
    const int result = m_Applet ? RunJob() : 0;
    // An entry fee is offered for one job only: a later reconnect asks again.
    m_OfferFirst = 0;
    m_OfferSecond = 0;
    return result;
}

int THT_ChatSceneLogin::CleanUp()
{
    if (SGD_ChatSceneController* session = Session())
    {
        // A session left connecting would refuse every later connection of a reconnect.
        session->ChatSceneController_SetServerTime(0);
        session->Marshaler_Disconnect(1);
    }
    if (!m_Reconnect) m_Applet->RoomApplet_Delete();
    return 0;
}

int THT_ChatSceneLogin::ConnectionFailed()
{
    if (SGD_ChatSceneController* session = Session()) session->ChatSceneController_SetServerTime(0);
    if (!m_Reconnect) ChatSceneLogin_ReportJoinError(Text(u"connect_failed"));
    return CleanUp();
}

int THT_ChatSceneLogin::RunJob()
{
    int32_t token = TOKEN_ASK_AGAIN;
    while (token == TOKEN_ASK_AGAIN) token = TryLoginRoom();
    if (token != TOKEN_RECEIVED) return CleanUp();

    SGD_ChatSceneController* session = Session();
    if (!session) return CleanUp();
    m_Applet->RoomApplet_Connect();

    // The connection and the greeting.
    THC_NetWait wait(this);
    if (!wait.NetWait_WaitForLine(session, kConnectWait, Text(u"connected"), Text(u"notconnected"),
                                  Text(u"hello")))
    {
        LoginWarn(kRunCommands,
                  MOS_StringTemp(u"thread timed out (CMD_CONNECTED, CMD_CONNECT_FAILED, CMD_HELLO)"));
        return ConnectionFailed();
    }
    if (ANW_EqualsExact(wait.m_Command, "notconnected")) return ConnectionFailed();
    if (ANW_EqualsExact(wait.m_Command, "connected") &&
        !wait.NetWait_WaitForLine(session, kLineWait, Text(u"hello")))
        return ChatSceneLogin_Finish(0);
    const int64_t serverTime = ReadDecimal64(wait.NetWait_GetParameter(Text(u"t")));
    session->ChatSceneController_SetServerTime(uint64_t(std::max<int64_t>(serverTime, 0)));

    // The clock.
    for (int i = 0; i < 3; ++i)
    {
        session->ChatSceneController_SendTime();
        if (!wait.NetWait_WaitForLine(session, kLineWait, Text(u"time"))) return CleanUp();
    }
    m_Applet->RoomApplet_GetEntry().flags |= SGC_RoomApplet::FLAG_CONNECTED_ONCE;

    // The login.
    session->ChatSceneController_Login(m_Applet->RoomApplet_GetEntry().sceneToken);
    if (!wait.NetWait_WaitForLine(session, kLineWait, Text(u"auth"), Text(u"auths"))) return CleanUp();
    const Text id = wait.NetWait_GetParameter(Text(u"id"));
    session->Marshaler_SetSessionKey(wait.NetWait_GetParameter(Text(u"key")));
    const Text rc = wait.NetWait_GetParameter(Text(u"rc"));
    if (!ANW_EqualsNoCase(rc, "ok"))
    {
        ChatSceneLogin_ReportJoinError(rc);
        return ChatSceneLogin_Finish(0);
    }
    session->ChatSceneController_SetUserId(
        int32_t(std::clamp<int64_t>(ReadDecimal64(id), INT32_MIN, INT32_MAX)));

    // The seat held before, else the last behaviour.
    bool seatKept = true;
    if (session->RelockSlot())
    {
        seatKept = wait.NetWait_WaitForLine(session, kLineWait, Text(u"locu")) &&
                   ReadDecimal64(wait.NetWait_GetParameter(Text(u"uid"))) ==
                       session->ChatSceneController_GetOwnUserId();
    }
    if (!seatKept)
    {
        Text position;
        if (m_Applet->RoomApplet_PlaceAtDoor(position, 2.0f)) m_Applet->RoomApplet_PlaceAvatar(position);
    }
    else
        session->ResendBehavior();

    // The room's data.
    m_Applet->RoomApplet_LoggedIn(m_Reconnect);
    wait.NetWait_WaitForLine(session, kCacheWait, Text(u"cachee"));
    return ChatSceneLogin_Finish(Thread_GetJobState() == JOB_RUNNING ? 1 : 0);
}

int32_t THT_ChatSceneLogin::TryLoginRoom()
{
    SGC_RoomApplet::Entry& entry = m_Applet->RoomApplet_GetEntry();
    JSN_Json body;
    body.Section_GetValue(u"sceneid", 1)->Value_SetInteger(entry.roomId);
    if (m_OfferFirst != 0) body.Section_GetValue(u"offerqx", 1)->Value_SetInteger(m_OfferFirst);
    if (m_OfferSecond != 0) body.Section_GetValue(u"offerqz", 1)->Value_SetInteger(m_OfferSecond);
    if (!m_Password.StringMemory_IsEmpty())
        body.Section_GetValue(u"password", 1)->Value_SetString(m_Password);

    THC_NetAPI call(this);
    if (!call.NetAPI_Call(SGP_PresenceController::GetInstance(), Text(u"scene_get_token"),
                          Text(body.Json_WriteToString(1)), kTokenWait))
        return TOKEN_GIVE_UP;

    const TokenReply reply = ChatSceneLogin_ReadTokenReply(call.m_ReplyBody);
    if (!reply.hasMsg) return TOKEN_GIVE_UP;
    entry.roomId = reply.roomId;
    entry.roomName = reply.roomName;
    entry.sceneToken = reply.token;
    entry.serverAddress = reply.serverAddress;
    const int32_t priceFirst = reply.priceFirst;
    const int32_t priceSecond = reply.priceSecond;

    if (reply.warnAccess)
    {
        THC_AccessWarning warning(this, m_Applet->RoomApplet_GetNode());
        warning.m_OpenBox = [this](EVS_EventT<int32_t>*& selected, RTTI_Node*& sender)
        { return m_Applet->RoomApplet_OpenAccessWarning(selected, sender); };
        if (!warning.AccessWarning_Ask(kDialogWait) || warning.m_Result != 1) return TOKEN_GIVE_UP;
    }
    if (!reply.error) return TOKEN_RECEIVED;

    const Text& reason = reply.reason;
    THC_LoginAccess access(this, m_Applet->RoomApplet_GetNode(), THC_LoginAccess::Sources{});
    access.m_OpenWindow =
        [this](bool payment, int32_t first, int32_t second, THC_LoginAccess::Sources& sources)
    {
        const bool connectedOnce =
            (m_Applet->RoomApplet_GetEntry().flags & SGC_RoomApplet::FLAG_CONNECTED_ONCE) != 0;
        const int32_t mode = payment ? 0 : (connectedOnce ? 0 : 1);
        return m_Applet->RoomApplet_OpenRoomLogin(mode, first, second, sources);
    };
    if (OneOf(reason, {"join_fail_unauthorized", "join_fail_access_password"}))
    {
        if (!access.LoginAccess_AskPassword(kDialogWait)) return TOKEN_GIVE_UP;
        if (access.m_Cancelled) return TOKEN_GIVE_UP;
        m_Password = access.m_Password;
        return TOKEN_ASK_AGAIN;
    }
    if (OneOf(reason, {"join_fail_access_payment_wrong"}))
    {
        if (!access.LoginAccess_AskPayment(priceFirst, priceSecond, kDialogWait)) return TOKEN_GIVE_UP;
        if (access.m_Cancelled) return TOKEN_GIVE_UP;
        m_OfferFirst = access.m_PayChoice[0] ? priceFirst : 0;
        m_OfferSecond = access.m_PayChoice[1] ? priceSecond : 0;
        return TOKEN_ASK_AGAIN;
    }
    if (OneOf(reason, {"join_fail_too_many_users"}))
        Refuse(&SGC_ChatEvents::ChatEvents_RoomFull, entry.roomName);
    else if (OneOf(reason, {"join_fail_owner_banned", "join_fail_access_age_failed_18minus",
                            "join_fail_access_age_failed_18plus", "join_fail_access_age_failed_30plus",
                            "join_fail_access_premium_failed", "join_fail_access_locked",
                            "join_fail_access_age_failed", "join_fail_access_payment"}))
        Refuse(&SGC_ChatEvents::ChatEvents_RoomLocked, entry.roomName);
    else if (OneOf(reason, {"join_fail_user_banned"}))
        Refuse(&SGC_ChatEvents::ChatEvents_UserBanned, entry.roomName);
    else
    {
        Text line(u" get_scene_token -> error received: ");
        line += reason;
        LoginWarn(kTryLoginRoom, MOS_StringTemp(line));
    }
    return TOKEN_GIVE_UP;
}

THT_ChatSceneLogin::TokenReply THT_ChatSceneLogin::ChatSceneLogin_ReadTokenReply(const Text& body)
{
    TokenReply out;
    ANW_Marshaler_Base::API_Parser reply(body, Text(u"scene_get_token"), 1);
    const JSN_Section* msg = reply.m_Msg;
    if (!msg) return out;
    out.hasMsg = true;
    out.error = reply.m_Error != 0;
    out.reason = reply.m_Reason;
    const int64_t roomId = msg->Section_GetInt(u"scene_id", 0, 0);
    out.roomId = roomId >= INT32_MIN && roomId <= INT32_MAX ? int32_t(roomId) : 0;
    out.roomName = ReadText(msg, u"scene_name");
    out.token = ReadText(msg, u"token");
    out.serverAddress = ReadText(msg, u"server_ip");
    out.priceFirst = ReadPrice(msg, u"access_qx");
    out.priceSecond = ReadPrice(msg, u"access_qz");
    out.warnAccess = msg->Section_GetInt(u"warn_access", 0, 1) != 0;
    return out;
}

void THT_ChatSceneLogin::ChatSceneLogin_ReportJoinError(const Text& code)
{
    const Text name = m_Applet ? m_Applet->RoomApplet_GetEntry().roomName : Text();
    if (OneOfNoCase(code, {"access_unauthorized", "scene_locked", "owner_banned", "age_failed_18minus",
                           "age_failed_18plus", "age_failed_30plus", "premium_failed", "ticket_failed",
                           "ticket_expired"}))
        Refuse(&SGC_ChatEvents::ChatEvents_RoomLocked, name);
    else if (OneOfNoCase(code, {"scene_full"}))
        Refuse(&SGC_ChatEvents::ChatEvents_RoomFull, name);
    else if (OneOfNoCase(code, {"scene_full_official"}))
        Refuse(&SGC_ChatEvents::ChatEvents_OfficialRoomFull, name);
    else if (OneOfNoCase(code, {"user_banned"}))
        Refuse(&SGC_ChatEvents::ChatEvents_UserBanned, name);
    else if (SGC_ChatEvents* events = SGC_ChatEvents::Role_Get())
        events->ChatEvents_FireEvent(MOS_StringTemp(u"RoomError"));
}

int32_t THT_ChatSceneLogin::ChatSceneLogin_Finish(int32_t entered)
{
    if (entered)
        m_Applet->RoomApplet_RemoveConnectingBox();
    else
        CleanUp();
    return entered;
}
