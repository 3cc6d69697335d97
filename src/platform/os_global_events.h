// The application-wide event hub with the file-dialog result slot, and the network state.
#pragma once

#include "base/mos_string.h"
#include "base/os_critical_section.h"
#include "runtime/rtti_instance_count.h"
#include "runtime/rtti_node.h"

#include <cstdint>

struct OS_FileDialogInfo;
class OS_Thread;

// Tag classes that name the events of the hub and of the network state.
namespace OS_EventTag
{
struct RequestShutDown;
struct RequestSoundWithOffsetAndVolume;
struct RequestSound;
struct StopSound;
struct RequestLogout;
struct ApplicationActivated;
struct ApplicationSuspendResumeExit;
struct FileDialogDone;
struct FileDialogCanceled;
struct ScreenShotEvent;
struct NetworkTypeChanged;
} // namespace OS_EventTag

class OS_GlobalEvents : public RTTI_Node, private RTTI_InstanceCount<OS_GlobalEvents>
{
    RTTI_DECLARE_CLASS(OS_GlobalEvents)

public:
    enum SUSPEND_EVENT_TYPE : int32_t
    {
        SUSPEND = 0,
        RESUME = 1,
        EXIT = 2,
    };
    enum : uint32_t
    {
        DIALOG_RUNNING = 1,
        DIALOG_RESULT_WAITING = 2,
        DIALOG_RESULT_CHOSEN = 4,
    };

    OS_GlobalEvents();
    ~OS_GlobalEvents() override;

    // The process-wide hub, built on first use.
    static OS_GlobalEvents* GetInstance();

    EVS_Event2<MOS_StringT<24, 1>, int32_t, OS_GlobalEvents, OS_EventTag::RequestShutDown> RequestShutDown;
    EVS_Event3<MOS_StringT<24, 1>, int32_t, float, OS_GlobalEvents,
               OS_EventTag::RequestSoundWithOffsetAndVolume>
        RequestSoundWithOffsetAndVolume;
    EVS_Event1<MOS_StringT<24, 1>, OS_GlobalEvents, OS_EventTag::RequestSound> RequestSound;
    EVS_Event1<MOS_StringT<24, 1>, OS_GlobalEvents, OS_EventTag::StopSound> StopSound;
    EVS_Event0<OS_GlobalEvents, OS_EventTag::RequestLogout> RequestLogout;
    EVS_Event1<int32_t, OS_GlobalEvents, OS_EventTag::ApplicationActivated> ApplicationActivated;
    EVS_Event1<SUSPEND_EVENT_TYPE, OS_GlobalEvents, OS_EventTag::ApplicationSuspendResumeExit>
        ApplicationSuspendResumeExit;
    EVS_Event2<RTTI_Node*, MOS_StringT<24, 1>, OS_GlobalEvents, OS_EventTag::FileDialogDone> FileDialogDone;
    EVS_Event1<RTTI_Node*, OS_GlobalEvents, OS_EventTag::FileDialogCanceled> FileDialogCanceled;
    EVS_Event2<const void*, int32_t, OS_GlobalEvents, OS_EventTag::ScreenShotEvent> ScreenShotEvent;

    // File-dialog slot; every operation holds the dialog lock.
    // When no dialog runs: marks one running, points the requester reference at the requester and
    // starts a dialog thread with the default description, or with the given one and mode (0 open,
    // else save). 1 when a dialog was started; 0 when one runs (nothing changes) or the thread could
    // not start (the requester then gets FileDialogCanceled). Main thread.
    int GlobalEvents_OpenFileDialog(RTTI_Node* requester);
    int GlobalEvents_OpenFileDialog(RTTI_Node* requester, const OS_FileDialogInfo* description, int32_t mode);
    void GlobalEvents_SetFileDialogBusy(int busy);
    void GlobalEvents_SetFileDialogResult(int done, const MOS_StringT<24, 1>& fileName);
    // The dialog thread's end: the result, then the running mark cleared, in one lock hold.
    void GlobalEvents_FinishFileDialog(int done, const MOS_StringT<24, 1>& fileName);
    // The program's end: the system dialog that still runs is cancelled and its thread waited for,
    // so that the thread touches nothing that goes away after this. Main thread.
    void GlobalEvents_EndFileDialog();
    // When a result waits: gives it (requester null when it is gone), clears the waiting bit, true.
    bool GlobalEvents_TakeFileDialogResult(int& done, MOS_StringT<24, 1>& fileName, RTTI_Node*& requester);
    // Takes a waiting result and fires FileDialogDone or FileDialogCanceled with it (main thread).
    void GlobalEvents_DeliverFileDialogResult();
    uint32_t GlobalEvents_GetDialogState();

    int32_t GlobalEvents_GetStamp();

private:
    uint32_t m_DialogState = 0;
    RTTI_Reference<RTTI_Node> m_Requester;
    // The thread of the dialog that runs, until it finishes (the deferred list deletes it later).
    OS_Thread* m_Dialog = nullptr;
    // The requester of a result that still waits when the next dialog opens; only the main thread
    // changes references.
    RTTI_Reference<RTTI_Node> m_ResultRequester;
    int32_t m_ResultFromEarlier = 0;
    MOS_StringT<24, 1> m_ResultFileName;
    OS_CriticalSection m_DialogLock;
    OS_CriticalSection m_StampLock;
    int32_t m_Stamp = 0;
};

class OS_NetworkConnection : public RTTI_Node, private RTTI_InstanceCount<OS_NetworkConnection>
{
    RTTI_DECLARE_CLASS(OS_NetworkConnection)

public:
    enum NETWORK_TYPE : int32_t
    {
        NONE = 0,
        OTHER = 1,
        ETHERNET = 2,
        WIFI = 3,
        CELLULAR = 4,
        BLUETOOTH = 5,
        UNKNOWN = 6,
    };

    OS_NetworkConnection();
    ~OS_NetworkConnection() override;

    // The process-wide network state, built on first use.
    static OS_NetworkConnection* GetInstance();

    // "none", "other", "ethernet", "wifi", "cellular", "bluetooth"; 6 for any other text.
    static NETWORK_TYPE NetworkConnection_GetTypeFromText(MOS_StringTemp text);

    // Stores a new type; every change after the first report counts and fires NetworkTypeChanged.
    void NetworkConnection_SetType(NETWORK_TYPE type);
    NETWORK_TYPE NetworkConnection_GetType() const { return m_Type; }
    int32_t NetworkConnection_GetChangeCount() const { return m_ChangeCount; }

    EVS_Event2<const NETWORK_TYPE, const NETWORK_TYPE, OS_NetworkConnection, OS_EventTag::NetworkTypeChanged>
        NetworkTypeChanged;

private:
    NETWORK_TYPE m_Type = OTHER;
    int32_t m_ChangeCount = 0;
};
