#include "presence/thc_command.h"

#include "base/mos_string_tokenizer.h"
#include "platform/os_time.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_presence_services.h"
#include "presence/sgp_screen_shot_applet.h"
#include "protocol/anw_marshaler_base.h"
#include "protocol/anw_message_params.h"
#include "scene/avatar/sgs_user.h"
#include "scene/avatar/sgs_visual_data.h"
#include "scene/sgs_scene.h"
#include "window/vis_app_window.h"

#include <cmath>

namespace
{
bool SameCommand(const MOS_StringT<24, 1>& a, const MOS_StringT<24, 1>& b)
{
    return MOS_StringTemp(a).StringTemp_IsEqual(MOS_StringTemp(b));
}

char16_t FoldAZ(char16_t u)
{
    return u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u;
}

// The wait of a command that one event answers: clears the answer, connects the command's handler to
// the event for the wait and disconnects it after; 0 without the owner's job running or on time-out.
template <class Command, class... A>
int CommandWaitForEvent(Command& command, EVS_EventT<A...>& event, RTTI_Node* sender,
                        void (Command::*answer)(const EVS_RecordT<A...>&), float seconds)
{
    command.Command_ClearDone();
    command.m_Result = 0;
    if (!command.Command_OwnerRuns()) return 0;
    EVS_Connect(event, sender, &command, command.m_Handler, answer);
    const int answered = command.Command_Wait(&command.m_Done, seconds, nullptr);
    command.m_Handler.Handler_DisconnectAll();
    return answered;
}
} // namespace

// ---- base ----

int THC_Command::Command_Wait(THT_Thread::FlagRecord* flag, float seconds, ANW_Marshaler_Base* connection)
{
    if (!m_Owner) return 0;
    if (!connection) return m_Owner->Thread_WaitForFlag(flag, seconds);
    return m_Owner->Thread_WaitForFlag(flag, seconds,
                                       [connection] { return connection->Marshaler_IsConnected(); });
}

void THC_Command::Command_SetDone()
{
    m_Done.lock.CriticalSection_Enter();
    m_Done.flag = 1;
    m_Done.lock.CriticalSection_Leave();
}

void THC_Command::Command_ClearDone()
{
    m_Done.lock.CriticalSection_Enter();
    m_Done.flag = 0;
    m_Done.lock.CriticalSection_Leave();
}

// ---- web-API call ----

int THC_NetAPI::NetAPI_Call(ANW_Marshaler_Base* connection, const Text& apiName, const Text& body,
                            float seconds)
{
    Command_ClearDone();
    m_ReplyBody = Text();
    m_ReplyName = Text();
    if (!Command_OwnerRuns() || !connection || !connection->Marshaler_IsConnected()) return 0;
    EVS_Connect(connection->GenericAPICallBack, connection, this, m_Handler,
                &THC_NetAPI::OnGenericAPICallBack);
    m_TransactionId = connection->Marshaler_CallApi(apiName, body);
    const int answered = Command_Wait(&m_Done, seconds, connection);
    m_Handler.Handler_DisconnectAll();
    return answered;
}

void THC_NetAPI::OnGenericAPICallBack(const EVS_RecordT<Text*, Text*, uint64_t>& record)
{
    if (record.Arg<2>() != m_TransactionId) return;
    m_Done.lock.CriticalSection_Enter();
    if (record.Arg<1>()) m_ReplyBody = *record.Arg<1>();
    if (record.Arg<0>()) m_ReplyName = *record.Arg<0>();
    m_Done.flag = 1;
    m_Done.lock.CriticalSection_Leave();
}

// ---- line wait ----

int THC_NetWait::NetWait_WaitForLine(ANW_Marshaler_Base* connection, float seconds, const Text& first,
                                     const Text& second, const Text& third)
{
    Command_ClearDone();
    m_Command = Text();
    m_Parameters = Text();
    m_Expected[0] = first;
    m_Expected[1] = second;
    m_Expected[2] = third;
    if (!Command_OwnerRuns() || !connection) return 0;
    bool watchesConnected = false;
    for (const Text& expected : m_Expected)
        watchesConnected = watchesConnected || ANW_EqualsExact(expected, "connected");
    EVS_Connect(connection->GenericNETCallBack, connection, this, m_Handler,
                &THC_NetWait::OnGenericNETCallBack);
    const int answered = Command_Wait(&m_Done, seconds, watchesConnected ? nullptr : connection);
    m_Handler.Handler_DisconnectAll();
    return answered;
}

void THC_NetWait::OnGenericNETCallBack(const EVS_RecordT<Text, Text>& record)
{
    const Text& command = record.Arg<0>();
    bool match = false;
    for (int i = 0; i < 3 && !match; ++i)
        match = (i == 0 || !m_Expected[i].StringMemory_IsEmpty()) && SameCommand(command, m_Expected[i]);
    if (!match) return;
    // The message's text after its command word.
    const Text& message = record.Arg<1>();
    const char16_t* t = message.StringMemory_GetText();
    const int32_t n = message.StringMemory_GetLength();
    int32_t i = 0;
    while (i < n && t[i] == u' ') ++i;
    while (i < n && t[i] != u' ') ++i;
    if (i < n) ++i;
    m_Done.lock.CriticalSection_Enter();
    m_Command = command;
    m_Parameters = Text(MOS_StringTemp(t + i, n - i));
    m_Done.flag = 1;
    m_Done.lock.CriticalSection_Leave();
}

MOS_StringT<24, 1> THC_NetWait::NetWait_GetParameter(const Text& parameters, const Text& key)
{
    const int32_t keyLength = key.StringMemory_GetLength();
    const char16_t* k = key.StringMemory_GetText();
    MOS_StringTokenizer tokens(parameters, 1, u' ');
    Text token;
    while (tokens.GetNextToken(token, MOS_StringT_GetEmpty()))
    {
        const char16_t* t = token.StringMemory_GetText();
        const int32_t n = token.StringMemory_GetLength();
        if (n <= keyLength || t[keyLength] != u'=') continue;
        bool same = true;
        for (int32_t i = 0; i < keyLength && same; ++i) same = FoldAZ(t[i]) == FoldAZ(k[i]);
        if (!same) continue;
        Text value(MOS_StringTemp(t + keyLength + 1, n - keyLength - 1));
        ANW_UnquoteString(value);
        return value;
    }
    return Text();
}

// ---- presence-server address ----

int THC_WebRequestAddresses::WebRequestAddresses_Run(const Text& userId, float seconds)
{
    Command_ClearDone();
    m_Result = Text();
    SGP_PresenceWeb* web = SGP_PresenceWeb::Role_Get();
    if (!Command_OwnerRuns()) return 0;
    const SGP_PresenceWeb::Events events = web ? web->PresenceWeb_GetEvents() : SGP_PresenceWeb::Events();
    RTTI_Node* sender = web ? web->PresenceWeb_GetSender() : nullptr;
    if (events.presenceServerAddressReceived)
        EVS_Connect(*events.presenceServerAddressReceived, sender, this, m_ReceivedHandler,
                    &THC_WebRequestAddresses::OnAddressReceived);
    if (events.presenceServerAddressFailed)
        EVS_Connect(*events.presenceServerAddressFailed, sender, this, m_FailedHandler,
                    &THC_WebRequestAddresses::OnAddressFailed);
    m_RequestId = 0;
    if (web) m_RequestId = web->PresenceWeb_RequestPresenceRouting(userId);
    const int answered = Command_Wait(&m_Done, seconds, nullptr);
    m_ReceivedHandler.Handler_DisconnectAll();
    m_FailedHandler.Handler_DisconnectAll();
    return answered;
}

bool THC_WebRequestAddresses::WebRequestAddresses_IsOwnReply(const char* method) const
{
    const uint64_t own = m_RequestId.load();
    SGP_PresenceWeb* web = SGP_PresenceWeb::Role_Get();
    if (own == 0 || !web) return true;
    const uint64_t reply = web->PresenceWeb_GetRoutingReplyId();
    if (reply == own) return true;
    RTTI_Class* cls = SGP_PresenceController::GetStaticClass();
    if (cls->Class_IsLogEnabled(RTTI_Class::LOG_WARN, cls))
    {
        Text line(u"routing reply of request ");
        line += ANW_Decimal(int64_t(reply));
        line += u" dropped: waiting for request ";
        line += ANW_Decimal(int64_t(own));
        cls->Class_Log(RTTI_Class::LOG_WARN, method, line);
    }
    return false;
}

void THC_WebRequestAddresses::OnAddressReceived(const EVS_RecordT<Text>& record)
{
    if (!WebRequestAddresses_IsOwnReply("THC_WebRequestAddresses::OnAddressReceived")) return;
    m_Result = record.Arg<0>();
    Command_SetDone();
}

void THC_WebRequestAddresses::OnAddressFailed(const EVS_RecordT<Text>&)
{
    if (!WebRequestAddresses_IsOwnReply("THC_WebRequestAddresses::OnAddressFailed")) return;
    m_Result = Text();
    Command_SetDone();
}

// ---- countdown ----

THC_MainTitleCountDown::THC_MainTitleCountDown(THT_Thread* owner)
    : THC_Command(owner), m_PostTitle(&VIS_SetWindowTitle_Post)
{
}

int THC_MainTitleCountDown::MainTitleCountDown_Run(const Text& prefix, int32_t seconds)
{
    Command_ClearDone();
    const double start = OS_GetApplicationSeconds();
    int64_t shown = -1;
    while (Command_OwnerRuns())
    {
        // N + 1 - elapsed cut toward zero, taken at whole seconds as N - elapsed rounded up: never
        // above N, one second per count, and 0 once N seconds passed.
        const int64_t remaining = int64_t(std::ceil(double(seconds) - (OS_GetApplicationSeconds() - start)));
        if (remaining <= 0)
        {
            Command_SetDone();
            return 1;
        }
        if (remaining != shown)
        {
            shown = remaining;
            Text title(prefix);
            title += ANW_Decimal(remaining);
            if (m_PostTitle) m_PostTitle(title);
        }
        m_Owner->Thread_WaitForFlag(nullptr, 0.1f);
    }
    return 0;
}

// ---- clothing and screenshot ----

int THC_ChangeClothing::ChangeClothing_Wait(EVS_EventT<Text>& attachmentAdded, RTTI_Node* sender,
                                            float seconds)
{
    return CommandWaitForEvent(*this, attachmentAdded, sender, &THC_ChangeClothing::OnAttachmentAdded,
                               seconds);
}

int THC_ChangeClothing::ChangeClothing_Run(SGP_PresenceController& presence, int64_t templateId,
                                           float seconds)
{
    Text body(u"{\"template_id\": ");
    body += ANW_Decimal(templateId);
    body += u"}";
    presence.Marshaler_CallApi(Text(u"itemtemplateequip"), body);
    m_Result = 0;
    SGP_ScreenShotApplet* applet = SGP_ScreenShotApplets::ScreenShotApplets_First();
    SGS_Scene* scene = applet ? applet->ScreenShotApplet_GetScene() : nullptr;
    int32_t ownId = 0;
    SGS_User* avatar =
        scene && presence.Presence_GetUserNumber(ownId) ? scene->Scene_FindUserById(ownId) : nullptr;
    SGS_VisualData* data = avatar ? avatar->User_GetVisualData() : nullptr;
    DAB_Node* node = data ? data->VisualData_GetNode() : nullptr;
    if (!node) return 0;
    return ChangeClothing_Wait(data->VisualData_GetAttachmentAdded(), node, seconds);
}

void THC_ChangeClothing::OnAttachmentAdded(const EVS_RecordT<Text>&)
{
    m_Result = 1;
    Command_SetDone();
}

int THC_ScreenShot::ScreenShot_Wait(EVS_EventT<int32_t, int32_t>& screenShotEvent, RTTI_Node* sender,
                                    float seconds)
{
    return CommandWaitForEvent(*this, screenShotEvent, sender, &THC_ScreenShot::OnScreenShot, seconds);
}

void THC_ScreenShot::OnScreenShot(const EVS_RecordT<int32_t, int32_t>& record)
{
    if (record.Arg<0>() != 2) return;
    m_Result = record.Arg<1>();
    Command_SetDone();
}

// ---- room login ----

int THC_LoginAccess::LoginAccess_Wait(bool payment, float seconds)
{
    Command_ClearDone();
    m_Cancelled = 0;
    m_Password = Text();
    m_PayChoice[0] = m_PayChoice[1] = 0;
    if (!Command_OwnerRuns()) return 0;
    if (m_OpenWindow)
    {
        Sources opened;
        if (m_OpenWindow(payment, m_PriceFirst, m_PriceSecond, opened)) m_Sources = opened;
    }
    if (m_Sources.completed)
        EVS_Connect(*m_Sources.completed, m_Sources.sender, this, m_CompletedHandler,
                    &THC_LoginAccess::OnCompleted);
    if (m_Sources.pay)
        EVS_Connect(*m_Sources.pay, m_Sources.sender, this, m_PayHandler, &THC_LoginAccess::OnPay);
    if (m_Sources.canceled)
        EVS_Connect(*m_Sources.canceled, m_Sources.sender, this, m_CanceledHandler,
                    &THC_LoginAccess::OnCanceled);
    const int answered = Command_Wait(&m_Done, seconds, nullptr);
    m_CompletedHandler.Handler_DisconnectAll();
    m_PayHandler.Handler_DisconnectAll();
    m_CanceledHandler.Handler_DisconnectAll();
    return answered;
}

int THC_LoginAccess::LoginAccess_AskPassword(float seconds)
{
    m_PriceFirst = 0;
    m_PriceSecond = 0;
    return LoginAccess_Wait(false, seconds);
}

int THC_LoginAccess::LoginAccess_AskPayment(int32_t priceFirst, int32_t priceSecond, float seconds)
{
    m_PriceFirst = priceFirst;
    m_PriceSecond = priceSecond;
    return LoginAccess_Wait(true, seconds);
}

void THC_LoginAccess::OnCompleted(const EVS_RecordT<Text>& record)
{
    m_Password = record.Arg<0>();
    Command_SetDone();
}

void THC_LoginAccess::OnPay(const EVS_RecordT<int32_t>& record)
{
    m_PayChoice[0] = record.Arg<0>() != 0 ? 1 : 0;
    m_PayChoice[1] = record.Arg<0>() == 0 ? 1 : 0;
    Command_SetDone();
}

void THC_LoginAccess::OnCanceled(const EVS_RecordT<>&)
{
    m_Cancelled = 1;
    Command_SetDone();
}

int THC_AccessWarning::AccessWarning_Ask(float seconds)
{
    Command_ClearDone();
    m_Result = 0;
    if (!Command_OwnerRuns()) return 0;
    if (m_OpenBox)
    {
        EVS_EventT<int32_t>* selected = nullptr;
        RTTI_Node* sender = nullptr;
        if (m_OpenBox(selected, sender))
        {
            m_Selected = selected;
            m_Sender = sender;
        }
    }
    if (!m_Selected) return 0;
    EVS_Connect(*m_Selected, m_Sender, this, m_Handler, &THC_AccessWarning::OnSelected);
    const int answered = Command_Wait(&m_Done, seconds, nullptr);
    m_Handler.Handler_DisconnectAll();
    return answered;
}

void THC_AccessWarning::OnSelected(const EVS_RecordT<int32_t>& record)
{
    m_Result = record.Arg<0>() == 0 ? 1 : 0;
    Command_SetDone();
}
