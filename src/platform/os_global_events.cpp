#include "platform/os_global_events.h"

#include "base/mos_static.h"
#include "platform/os_file_dialog.h"
#include "port/desktop/desktop_dialogs.h"

RTTI_DEFINE_CLASS(OS_GlobalEvents, "OS_GlobalEvents", RTTI_Node)
RTTI_DEFINE_CLASS(OS_NetworkConnection, "OS_NetworkConnection", RTTI_Node)

OS_GlobalEvents::OS_GlobalEvents() = default;

OS_GlobalEvents::~OS_GlobalEvents() = default;

OS_GlobalEvents* OS_GlobalEvents::GetInstance()
{
    static MOS_Static::Node<OS_GlobalEvents, 1> node;
    return node.Node_GetInstance();
}

int OS_GlobalEvents::GlobalEvents_OpenFileDialog(RTTI_Node* requester)
{
    return GlobalEvents_OpenFileDialog(requester, nullptr, 0);
}

int OS_GlobalEvents::GlobalEvents_OpenFileDialog(RTTI_Node* requester, const OS_FileDialogInfo* description,
                                                 int32_t mode)
{
    OS_CriticalSectionGuard lock(m_DialogLock);
    if (m_DialogState & DIALOG_RUNNING) return 0;
    // A result of the previous dialog that was not taken yet keeps its own requester.
    if (m_DialogState & DIALOG_RESULT_WAITING)
    {
        m_ResultRequester.Reference_Assign(m_Requester.Reference_Get());
        m_ResultFromEarlier = 1;
    }
    // The opener marks the dialog running, so a second request cannot start a second dialog.
    m_DialogState |= DIALOG_RUNNING;
    m_Requester.Reference_Assign(requester);
    OS_FileDialog* dialog = new OS_FileDialog(description, mode);
    if (!dialog->Thread_StartDialog())
    {
        delete dialog;
        m_DialogState |= DIALOG_RESULT_WAITING;
        m_DialogState &= ~uint32_t(DIALOG_RESULT_CHOSEN | DIALOG_RUNNING);
        m_ResultFileName = MOS_StringT<24, 1>();
        m_ResultFromEarlier = 0;
        return 0;
    }
    // Released on the main thread once its thread has ended.
    OS_Thread::Thread_DeleteWhenFinished(dialog);
    m_Dialog = dialog;
    return 1;
}

void OS_GlobalEvents::GlobalEvents_EndFileDialog()
{
    OS_Thread* dialog = nullptr;
    {
        OS_CriticalSectionGuard lock(m_DialogLock);
        dialog = m_Dialog;
    }
    if (!dialog) return;
    // Set until the thread finishes, and only this thread deletes finished ones: it is still there.
    port::desktop::CancelFileDialogs();
    dialog->Thread_WaitForEnd();
    OS_Thread::Thread_DeleteFinished();
}

void OS_GlobalEvents::GlobalEvents_FinishFileDialog(int done, const MOS_StringT<24, 1>& fileName)
{
    OS_CriticalSectionGuard lock(m_DialogLock);
    GlobalEvents_SetFileDialogResult(done, fileName);
    GlobalEvents_SetFileDialogBusy(0);
    m_Dialog = nullptr;
}

void OS_GlobalEvents::GlobalEvents_SetFileDialogBusy(int busy)
{
    OS_CriticalSectionGuard lock(m_DialogLock);
    if (busy)
        m_DialogState |= DIALOG_RUNNING;
    else
        m_DialogState &= ~DIALOG_RUNNING;
}

void OS_GlobalEvents::GlobalEvents_SetFileDialogResult(int done, const MOS_StringT<24, 1>& fileName)
{
    OS_CriticalSectionGuard lock(m_DialogLock);
    m_DialogState |= DIALOG_RESULT_WAITING;
    if (done)
        m_DialogState |= DIALOG_RESULT_CHOSEN;
    else
        m_DialogState &= ~DIALOG_RESULT_CHOSEN;
    m_ResultFileName = fileName;
    m_ResultFromEarlier = 0;
}

bool OS_GlobalEvents::GlobalEvents_TakeFileDialogResult(int& done, MOS_StringT<24, 1>& fileName,
                                                        RTTI_Node*& requester)
{
    OS_CriticalSectionGuard lock(m_DialogLock);
    if (!(m_DialogState & DIALOG_RESULT_WAITING)) return false;
    done = (m_DialogState & DIALOG_RESULT_CHOSEN) ? 1 : 0;
    fileName = m_ResultFileName;
    requester = m_ResultFromEarlier ? m_ResultRequester.Reference_Get() : m_Requester.Reference_Get();
    m_ResultFromEarlier = 0;
    m_ResultRequester.Reference_Assign(nullptr);
    m_DialogState &= ~DIALOG_RESULT_WAITING;
    return true;
}

void OS_GlobalEvents::GlobalEvents_DeliverFileDialogResult()
{
    int done = 0;
    MOS_StringT<24, 1> fileName;
    RTTI_Node* requester = nullptr;
    if (!GlobalEvents_TakeFileDialogResult(done, fileName, requester)) return;
    if (done)
        FileDialogDone.Event_Fire(requester, fileName);
    else
        FileDialogCanceled.Event_Fire(requester);
}

uint32_t OS_GlobalEvents::GlobalEvents_GetDialogState()
{
    return OS_ReadLocked(m_DialogLock, m_DialogState);
}

int32_t OS_GlobalEvents::GlobalEvents_GetStamp()
{
    return OS_ReadLocked(m_StampLock, m_Stamp);
}

OS_NetworkConnection::OS_NetworkConnection() = default;

OS_NetworkConnection::~OS_NetworkConnection() = default;

OS_NetworkConnection* OS_NetworkConnection::GetInstance()
{
    static MOS_Static::Node<OS_NetworkConnection, 1> node;
    return node.Node_GetInstance();
}

OS_NetworkConnection::NETWORK_TYPE
OS_NetworkConnection::NetworkConnection_GetTypeFromText(MOS_StringTemp text)
{
    static const char16_t* const texts[] = {u"none", u"other",    u"ethernet",
                                            u"wifi", u"cellular", u"bluetooth"};
    for (int32_t i = 0; i < 6; ++i)
        if (text.StringTemp_Compare(MOS_StringTemp(texts[i])) == 0) return NETWORK_TYPE(i);
    return UNKNOWN;
}

void OS_NetworkConnection::NetworkConnection_SetType(NETWORK_TYPE type)
{
    if (type == m_Type) return;
    const NETWORK_TYPE old = m_Type;
    if (old != OTHER) ++m_ChangeCount;
    m_Type = type;
    NetworkTypeChanged.Event_Fire(old, type);
}
