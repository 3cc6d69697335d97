// The steps of the worker threads (THT_Thread jobs): each command is built on the worker's stack
// for one step, subscribes to the event that carries the answer, lets the worker wait on its done
// flag, keeps what the answer carried and unsubscribes when it goes.
//
// Handlers run on the main thread while it holds the application lock (the worker has it only
// between its 1 ms yields), so the worker reads a command's answer only after the wait returned 1.
#pragma once

#include <atomic>

#include "base/mos_string.h"
#include "platform/tht_thread.h"
#include "runtime/rtti_node.h"

#include <cstdint>
#include <functional>

class ANW_Marshaler_Base;
class SGP_PresenceController;

// Answers the class query with its base's.
class THC_Command : public RTTI_Node
{
public:
    using Text = MOS_StringT<24, 1>;

    explicit THC_Command(THT_Thread* owner) : m_Owner(owner) {}

    // 1 when the flag was set within the seconds; 0 on time-out, on a cancel of the owner or, with
    // a connection, as soon as it is not connected. Worker thread, application lock held.
    int Command_Wait(THT_Thread::FlagRecord* flag, float seconds, ANW_Marshaler_Base* connection);
    // Done flag under its lock.
    void Command_SetDone();
    void Command_ClearDone();
    bool Command_OwnerRuns() const
    {
        return m_Owner && m_Owner->Thread_GetJobState() == THT_Thread::JOB_RUNNING;
    }

    THT_Thread* m_Owner;
    THT_Thread::FlagRecord m_Done;
};

// A web-API call on a server connection and its reply (same transaction id).
class THC_NetAPI : public THC_Command
{
public:
    using THC_Command::THC_Command;

    // 1 with the reply's body and name kept; 0 (nothing sent) when the owner does not run or the
    // connection is not connected, or when no reply came in time.
    int NetAPI_Call(ANW_Marshaler_Base* connection, const Text& apiName, const Text& body, float seconds);
    void OnGenericAPICallBack(const EVS_RecordT<Text*, Text*, uint64_t>& record);

    uint64_t m_TransactionId = 0;
    Text m_ReplyBody;
    Text m_ReplyName;
    EVS_HandlerTemplate<THC_NetAPI> m_Handler;
};

// A wait for one of up to three lines of a server connection.
class THC_NetWait : public THC_Command
{
public:
    using THC_Command::THC_Command;

    // 1 with the matched command and its parameter text kept; 0 on time-out, cancel, or when the
    // connection drops (not watched when one of the expected commands is "connected"). Empty
    // expected commands are ignored; commands compare exactly.
    int NetWait_WaitForLine(ANW_Marshaler_Base* connection, float seconds, const Text& first,
                            const Text& second = Text(), const Text& third = Text());
    // The value of the first blank-separated token (double quotes keep a token whole) that begins
    // with key and "=" (A to Z in any case), unquoted with its escapes resolved; empty when none.
    static Text NetWait_GetParameter(const Text& parameters, const Text& key);
    Text NetWait_GetParameter(const Text& key) const { return NetWait_GetParameter(m_Parameters, key); }
    void OnGenericNETCallBack(const EVS_RecordT<Text, Text>& record);

    Text m_Command;
    // The line's text after the command word.
    Text m_Parameters;
    Text m_Expected[3];
    EVS_HandlerTemplate<THC_NetWait> m_Handler;
};

// The presence server's address from the web API.
class THC_WebRequestAddresses : public THC_Command
{
public:
    using THC_Command::THC_Command;

    // Asks for the address of the user's presence server through the presence hooks; 1 when an
    // answer came in time (the result is empty after a failure), 0 otherwise.
    int WebRequestAddresses_Run(const Text& userId, float seconds);
    void OnAddressReceived(const EVS_RecordT<Text>& record);
    void OnAddressFailed(const EVS_RecordT<Text>& record);

    // An answer to another request than this one's (an earlier, late one) is dropped with a log line.
    bool WebRequestAddresses_IsOwnReply(const char* method) const;

    Text m_Result;
    // The id of the request this command waits for (0: any answer is its own).
    std::atomic<uint64_t> m_RequestId{0};
    EVS_HandlerTemplate<THC_WebRequestAddresses> m_ReceivedHandler;
    EVS_HandlerTemplate<THC_WebRequestAddresses> m_FailedHandler;
};

// The window title counting down the seconds.
class THC_MainTitleCountDown : public THC_Command
{
public:
    explicit THC_MainTitleCountDown(THT_Thread* owner);

    // Posts prefix + N, N-1, ..., 1 as the window title, one second each; 1 after N seconds, 0
    // when the owner stopped first.
    int MainTitleCountDown_Run(const Text& prefix, int32_t seconds);

    // Where the titles go (any thread); the window's title by default.
    void (*m_PostTitle)(const Text& title);
};

// A wait for a piece of clothing on the own avatar's visual data.
class THC_ChangeClothing : public THC_Command
{
public:
    using THC_Command::THC_Command;

    // 1 (result 1) when the event announced an attachment in time.
    int ChangeClothing_Wait(EVS_EventT<Text>& attachmentAdded, RTTI_Node* sender, float seconds);
    // Puts the template on the own avatar: sends "itemtemplateequip" on the presence connection
    // without waiting for its reply, then waits on the own avatar's visual data in the scene of
    // the automatic-screenshot applet. 0 at once when there is no such applet, avatar or data.
    int ChangeClothing_Run(SGP_PresenceController& presence, int64_t templateId, float seconds);
    void OnAttachmentAdded(const EVS_RecordT<Text>& record);

    int32_t m_Result = 0;
    EVS_HandlerTemplate<THC_ChangeClothing> m_Handler;
};

// A wait for the automatic screenshot (mode 2) and its result.
class THC_ScreenShot : public THC_Command
{
public:
    using THC_Command::THC_Command;

    int ScreenShot_Wait(EVS_EventT<int32_t, int32_t>& screenShotEvent, RTTI_Node* sender, float seconds);
    void OnScreenShot(const EVS_RecordT<int32_t, int32_t>& record);

    int32_t m_Result = 0;
    EVS_HandlerTemplate<THC_ScreenShot> m_Handler;
};

// The room-login window's answer: a password, a payment choice or a cancel.
class THC_LoginAccess : public THC_Command
{
public:
    // The room-login window's events and their sender.
    struct Sources
    {
        RTTI_Node* sender = nullptr;
        EVS_EventT<Text>* completed = nullptr;
        EVS_EventT<int32_t>* pay = nullptr;
        EVS_EventT<>* canceled = nullptr;
    };

    THC_LoginAccess(THT_Thread* owner, RTTI_Node* roomApplet, const Sources& sources)
        : THC_Command(owner), m_RoomApplet(roomApplet), m_Sources(sources)
    {
    }

    // Each 1 when the window answered in time; the answer is in the members.
    int LoginAccess_AskPassword(float seconds);
    int LoginAccess_AskPayment(int32_t priceFirst, int32_t priceSecond, float seconds);
    void OnCompleted(const EVS_RecordT<Text>& record);
    void OnPay(const EVS_RecordT<int32_t>& record);
    void OnCanceled(const EVS_RecordT<>& record);

    // Makes and shows the window for the question (payment or password) and names its events; a
    // window made this way replaces the sources. None: the sources stand as given.
    std::function<bool(bool payment, int32_t priceFirst, int32_t priceSecond, Sources& sources)> m_OpenWindow;

    int32_t m_Cancelled = 0;
    Text m_Password;
    int32_t m_PayChoice[2] = {0, 0};
    int32_t m_PriceFirst = 0;
    int32_t m_PriceSecond = 0;
    RTTI_Node* m_RoomApplet;
    Sources m_Sources;
    EVS_HandlerTemplate<THC_LoginAccess> m_CompletedHandler;
    EVS_HandlerTemplate<THC_LoginAccess> m_PayHandler;
    EVS_HandlerTemplate<THC_LoginAccess> m_CanceledHandler;

private:
    int LoginAccess_Wait(bool payment, float seconds);
};

// The access-warning box's answer.
class THC_AccessWarning : public THC_Command
{
public:
    THC_AccessWarning(THT_Thread* owner, RTTI_Node* roomApplet, EVS_EventT<int32_t>& selected,
                      RTTI_Node* sender)
        : THC_Command(owner), m_RoomApplet(roomApplet), m_Selected(&selected), m_Sender(sender)
    {
    }
    // The box comes from the opener.
    THC_AccessWarning(THT_Thread* owner, RTTI_Node* roomApplet)
        : THC_Command(owner), m_RoomApplet(roomApplet), m_Selected(nullptr), m_Sender(nullptr)
    {
    }

    // 1 when a button was chosen in time; the result is 1 for the button 0, else 0.
    int AccessWarning_Ask(float seconds);
    void OnSelected(const EVS_RecordT<int32_t>& record);

    // Makes and shows the box and names its event and sender; false when none could be made.
    std::function<bool(EVS_EventT<int32_t>*& selected, RTTI_Node*& sender)> m_OpenBox;

    int32_t m_Result = 0;
    RTTI_Node* m_RoomApplet;
    EVS_EventT<int32_t>* m_Selected;
    RTTI_Node* m_Sender;
    EVS_HandlerTemplate<THC_AccessWarning> m_Handler;
};
