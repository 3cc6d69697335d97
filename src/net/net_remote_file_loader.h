// Downloads of remote files on an executor: one job (NET_RemoteFileHandle) per file fetches it
// with an HTTP GET, keeps the body in memory and writes it to the record's local file; the
// loader (NET_RemoteFileLoader) reports every step as RemoteFileEvent on the updating thread.
#pragma once

#include "base/os_critical_section.h"
#include "net/net_remote_file.h"
#include "net/net_remote_file_handle.h"
#include "platform/mos_executor.h"
#include "platform/os_global_events.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class NET_IpworksHTTP;
class NET_RemoteFileLoader;

namespace NET_RemoteFileTag
{
struct RemoteFileEvent;
}

// Results carried in loadResult.
enum NET_LoadResult : int32_t
{
    NET_LOAD_STARTED = 1,
    NET_LOAD_PROGRESS = 2,
    NET_LOAD_FINISHED = 3,
    NET_LOAD_FAILED = 4,
    NET_LOAD_CANCELLED = 5,
    NET_LOAD_NOT_FOUND = 6,
    NET_LOAD_NO_CONNECTION = 7,
};

class NET_RemoteFileHandle : public MOS_Executable
{
    RTTI_DECLARE_CLASS(NET_RemoteFileHandle)

public:
    explicit NET_RemoteFileHandle(const NET_RemoteFile& remoteFile);
    // Drops its unfired events, frees the data and closes the component.
    ~NET_RemoteFileHandle() override;

    int32_t Executable_Execute() override;
    void Executable_OnCancel() override;

    // 0 open, 1 interrupt, 2 close.
    void RemoteFileHandleBase_Connection(int32_t mode);
    // The download; returns a failure class (NET_FAILURE_DATA with the body in hand).
    int32_t RemoteFileHandleBase_LoadFile();
    // Any thread: posts an event with a copy of the record carrying the result.
    void RemoteFileHandleBase_PostEvent(int32_t result);

    const NET_RemoteFile& RemoteFileHandle_GetRemoteFile() const { return m_RemoteFile; }
    int32_t RemoteFileHandle_GetFailure() const { return m_Failure; }

private:
    friend class NET_IpworksHTTP;
    friend class NET_RemoteFileLoader;

    int32_t Finish();
    int32_t Fail();

    int32_t m_Step = 0;
    NET_RemoteFile m_RemoteFile;
    std::unique_ptr<std::vector<uint8_t>> m_Data;
    int32_t m_Failure = NET_FAILURE_NONE;
    int32_t m_NetworkChanges = 0;
    OS_CriticalSection m_HttpLock;
    NET_IpworksHTTP* m_Http = nullptr;
};

class NET_RemoteFileLoader : public MOS_Executor
{
    RTTI_DECLARE_CLASS(NET_RemoteFileLoader)

public:
    NET_RemoteFileLoader(const MOS_StringT<24, 1>& name, int32_t maximumThreads, float idleSeconds);
    ~NET_RemoteFileLoader() override;

    EVS_Event2<const NET_RemoteFile*, const MOS_Executable::Identifier, NET_RemoteFileLoader,
               NET_RemoteFileTag::RemoteFileEvent>
        RemoteFileEvent;

    // Queues the download of a copy of the record; wanted: the identifier to use, or invalid.
    MOS_Executable::Identifier RemoteFileLoader_LoadFile(MOS_Executable::Identifier& out,
                                                         const NET_RemoteFile& file,
                                                         const MOS_Executable::Identifier& wanted,
                                                         float delay);
    void RemoteFileLoader_PostFileEvent(NET_RemoteFileHandle* job, int32_t result);
    void RemoteFileLoader_DropFileEvents(NET_RemoteFileHandle* job);
    int32_t RemoteFileLoader_FlushFileEvents();

    void Executor_OnBeforeReport() override;
    void Executor_OnExecutableEnded(MOS_Executable::EXECUTABLE_RESULT result, MOS_Executable* job) override;

    void
    OnNetworkTypeChangedImplementation(const EVS_RecordT<const OS_NetworkConnection::NETWORK_TYPE,
                                                         const OS_NetworkConnection::NETWORK_TYPE>& record);

private:
    struct FileEvent
    {
        NET_RemoteFileHandle* job; // not owned
        NET_RemoteFile file;
        MOS_Executable::Identifier identifier;
    };

    EVS_HandlerTemplate<NET_RemoteFileLoader> m_NetworkHandler;
    std::deque<FileEvent> m_FileEvents;
    OS_CriticalSection m_Lock; // guards m_FileEvents
};
