// The upload thread: sends one local file at a time as a multipart form upload with its form
// fields and queues each upload's outcome as a result.
#pragma once

#include "base/con_stack_fifod.h"
#include "base/mos_file_name.h"
#include "base/mos_string.h"
#include "base/os_critical_section.h"
#include "platform/os_event.h"
#include "platform/os_thread.h"

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

class NET_IpworksWebUpload;

class NET_WebUploadThread : public OS_Thread
{
    RTTI_DECLARE_CLASS(NET_WebUploadThread)

public:
    static constexpr uint32_t RESULT_SLOTS = 8;
    static constexpr int PASS_MS = 25;

    // One record for an upload order and its result.
    struct FileInfo
    {
        uint64_t userValues[2] = {0, 0};
        MOS_StringT<24, 1> url;
        MOS_FileName file;
        uint32_t kind = 8;
        uint32_t userNumbers[3] = {0, 0, 0};
        std::vector<std::pair<MOS_StringT<24, 1>, MOS_StringT<24, 1>>> formFields; // sent in order
        uint32_t success = 0;
        uint32_t userFlag = 0;
        MOS_StringT<24, 1> userText;
    };

    // The thread is not started here: the client starts it with Start("NET_WebUploadThread").
    NET_WebUploadThread();
    ~NET_WebUploadThread() override;

    int32_t Run() override;

    // Main thread, only while not busy: hands the upload over to the thread. An order without
    // address or file, or with a file that does not exist, is refused with a warning (false).
    bool UploadFile(const FileInfo& info);
    // Before the start: the file of the authorities trusted in place of the system's.
    void WebUploadThread_SetTrustedCAFile(const MOS_StringT<24, 1>& path) { m_TrustedCAFile = path; }
    // Main thread: moves the oldest result into out; false when there is none.
    bool WebUploadThread_PopResult(FileInfo& out);
    // Sets the stop event, interrupts a running upload and waits for the thread's end.
    void WebUploadThread_Stop();
    int32_t WebUploadThread_IsBusy() const { return m_Busy.load(); }

private:
    friend class NET_IpworksWebUpload;

    void PerformUpload();
    void OnLoadingCompleted();
    void OnLoadingFailed(int32_t code);
    void PushResult();

    std::atomic<NET_IpworksWebUpload*> m_Component{nullptr};
    OS_Event m_StartEvent;
    OS_Event m_StopEvent;
    OS_CriticalSection m_Lock; // guards m_Results
    std::atomic<int32_t> m_Busy{0};
    FileInfo m_Current;
    MOS_StringT<24, 1> m_TrustedCAFile;
    CON_Stack_FIFOD<FileInfo*> m_Results;
};
