/*
 * Downloads files as jobs of an executor and tells listeners how each one goes.
 * NET_RemoteFileLoader wraps a NET_RemoteFile in a NET_RemoteFileHandle, whose execution opens a
 * connection, fetches the body into memory and writes it to the local file. NET_IpworksHTTP
 * receives the connection's callbacks and records progress, status and failure class in the job.
 * Jobs put snapshots of their record into the loader's locked queue, and a flush fires them later,
 * outside that lock. When a job ends, its result and failure class together choose the final
 * event.
 */
#include "net/net_remote_file_loader.h"

#include "base/mos_static.h"
#include "base/mos_unicode.h"
#include "base/os_log.h"
#include "files/mos_file.h"
#include "platform/os_windows.h"
#include "port/net/net_http.h"

#include <string>

RTTI_DEFINE_CLASS(NET_RemoteFileHandle, "NET_RemoteFileHandle", MOS_Executable)
RTTI_DEFINE_CLASS(NET_RemoteFileLoader, "NET_RemoteFileLoader", MOS_Executor)

namespace
{
using String = MOS_StringT<24, 1>;

void LoadError(const String& text)
{
    NET_RemoteFileHandle::GetStaticClass()->Class_LogIfEnabled(
        RTTI_Class::LOG_ERROR, "NET_RemoteFileHandle::RemoteFileHandleBase_LoadFile", MOS_StringTemp(text));
}

// A job takes this count when it is made and compares it at its end, so a network that changed and
// changed back is noticed too.
int32_t NetworkChangeCount()
{
    return OS_NetworkConnection::GetInstance()->NetworkConnection_GetChangeCount();
}
} // namespace

// The HTTP component of a download job with the handlers that classify what it reports.
class NET_IpworksHTTP : public port::net::HttpEvents
{
public:
    explicit NET_IpworksHTTP(NET_RemoteFileHandle* job) : m_Http(this), m_Job(job) {}

    void OnConnected(int32_t status, std::string_view description) override
    {
        HandleConnectionEvents(status, description);
    }
    void OnDisconnected(int32_t status, std::string_view description) override
    {
        HandleConnectionEvents(status, description);
    }
    void OnStatus(std::string_view version, int32_t code, std::string_view description) override
    {
        FireStatus(version, code, description);
    }
    void OnError(int32_t code, std::string_view description) override { FireError(code, description); }
    void OnTransfer(int32_t direction, int64_t bytes, int32_t percent, std::span<const uint8_t> data) override
    {
        FireTransfer(direction, bytes, percent, data);
    }

    // Connected and disconnected: a non-zero socket status is a failure of its class.
    void HandleConnectionEvents(int32_t status, std::string_view description)
    {
        if (status == 0) return;
        Report("NET_IpworksHTTP::HandleConnectionEvents", u"connection related: ", status, description);
        Classify(NET_IpworksHTTP_ClassOfConnectionStatus(status));
    }
    void FireError(int32_t code, std::string_view description)
    {
        // This code means no failure, so it is not even logged.
        if (code == 200) return;
        const String text = OS_WidenBytes(description);
        Report("NET_IpworksHTTP::FireError", u"http error: ", code, description);
        Classify(NET_IpworksHTTP_ClassOfError(code, MOS_StringTemp(text)));
    }
    void FireStatus(std::string_view, int32_t code, std::string_view description)
    {
        // The status is stored and classified for 200 as well; only the log line is left out.
        if (code != 200) Report("NET_IpworksHTTP::FireStatus", u"file: ", code, description);
        m_Job->m_RemoteFile.httpStatus = code;
        m_Job->m_RemoteFile.statusText = OS_WidenBytes(description);
        Classify(NET_IpworksHTTP_ClassOfStatus(code));
    }
    // Download progress in percent; the progress event goes out when the value rounded to tens
    // changes. Upload progress (direction 0) and unknown lengths (-1) are not counted.
    void FireTransfer(int32_t direction, int64_t, int32_t percent, std::span<const uint8_t>)
    {
        if (direction != 1 || percent < 0) return;
        // The old value is taken before it is overwritten. Adding 5 before dividing by 10 rounds
        // to tens: going from 14 to 15 moves from 1 to 2 and posts an event, while 15 to 24 stays
        // at 2 and posts none.
        const int32_t before = (m_Job->m_RemoteFile.progress & 0xFF) + 5;
        // Assigning the whole field also clears its high byte.
        m_Job->m_RemoteFile.progress = static_cast<uint16_t>(percent > 100 ? 100 : percent);
        if ((m_Job->m_RemoteFile.progress + 5) / 10 != before / 10)
            m_Job->RemoteFileHandleBase_PostEvent(NET_LOAD_PROGRESS);
    }

    port::net::Http m_Http;

private:
    // "<what>" + name + " status: " + code + " desc: " + description, at level ERROR.
    void Report(const char* where, const char16_t* what, int32_t code, std::string_view description)
    {
        RTTI_Class* record = NET_RemoteFileHandle::GetStaticClass();
        // Asked first so that the line is not put together when errors are not logged.
        if (!record->Class_IsLogEnabled(RTTI_Class::LOG_ERROR, nullptr)) return;
        String line(what);
        line += MOS_StringTemp(m_Job->m_RemoteFile.remoteName);
        line += u" status: ";
        line += String(code);
        line += u" desc: ";
        line += MOS_StringTemp(OS_WidenBytes(description));
        record->Class_Log(RTTI_Class::LOG_ERROR, where, MOS_StringTemp(line));
    }
    void Classify(int32_t failureClass)
    {
        // A neutral event never wipes out an earlier failure, and of several failures the last one
        // counts.
        if (failureClass != NET_FAILURE_NONE) m_Job->m_Failure = failureClass;
    }

    NET_RemoteFileHandle* m_Job;
};

// ---- the job ----

NET_RemoteFileHandle::NET_RemoteFileHandle(const NET_RemoteFile& remoteFile)
    : m_RemoteFile(remoteFile), m_NetworkChanges(NetworkChangeCount())
{
    // The copied record may carry the progress of an earlier load, and LoadFile takes 100 percent
    // as proof of a complete body.
    m_RemoteFile.progress = 0;
}

NET_RemoteFileHandle::~NET_RemoteFileHandle()
{
    // The queue keeps the job's address, so its entries must go before the job does. The cast
    // gives null when there is no executor or it is of another type, and then there is nothing to
    // drop.
    if (auto* loader = dynamic_cast<NET_RemoteFileLoader*>(Executable_GetExecutor()))
        loader->RemoteFileLoader_DropFileEvents(this);
    m_Data.reset();
    RemoteFileHandleBase_Connection(2);
}

// Mode 0 creates the connection unless there is one, mode 2 interrupts and deletes it, and another
// mode only interrupts it. Without a connection the last two do nothing, so closing twice does no
// harm.
void NET_RemoteFileHandle::RemoteFileHandleBase_Connection(int32_t mode)
{
    // Keeps a cancel from interrupting a connection that is being deleted at the same moment.
    OS_CriticalSectionGuard guard(m_HttpLock);
    if (mode == 0)
    {
        if (m_Http) return;
        m_Http = new NET_IpworksHTTP(this);
        m_Http->m_Http.SetFollowRedirects(port::net::kRedirectSameScheme);
        m_Http->m_Http.SetTimeout(60);
        m_Http->m_Http.Config("UserAgent=tarvo");
        // The option is set unless the command line forbids it; with no OS object there is no
        // command line to ask, so it is set then too.
        OS_Windows* os = OS_GetInstance();
        if (!(os && os->OS_GetCommandLine().CommandLine_HasParameter(u"-no_ip6")))
            m_Http->m_Http.Config("UseIPv6=2");
        return;
    }
    if (!m_Http) return;
    m_Http->m_Http.Interrupt();
    if (mode == 2)
    {
        NET_IpworksHTTP* http = m_Http;
        m_Http = nullptr;
        delete http;
    }
}

void NET_RemoteFileHandle::RemoteFileHandleBase_PostEvent(int32_t result)
{
    if (auto* loader = dynamic_cast<NET_RemoteFileLoader*>(Executable_GetExecutor()))
        loader->RemoteFileLoader_PostFileEvent(this, result);
}

int32_t NET_RemoteFileHandle::RemoteFileHandleBase_LoadFile()
{
    String address = m_RemoteFile.remoteName;
    address += m_RemoteFile.RemoteFile_GetCacheBustingSuffix();
    // Three bytes per unit is the most UTF-8 needs: a single unit takes up to 3 and a surrogate
    // pair, two units, takes 4. The string is cut to the real length afterwards.
    std::string url(static_cast<size_t>(address.StringMemory_GetLength()) * 3, '\0');
    ptrdiff_t n = MOS_UTF16ToUTF8(address.StringMemory_GetText(),
                                  static_cast<size_t>(address.StringMemory_GetLength()), url.data());
    // A failed conversion gives an empty address, not a partly converted one.
    url.resize(n < 0 ? 0 : static_cast<size_t>(n));

    // m_HttpLock is not held during the transfer, because Executable_OnCancel needs it to
    // interrupt a blocked Get.
    NET_IpworksHTTP* http = m_Http;
    if (!http) return NET_FAILURE_DOWNLOAD;
    // The thread is marked as blocking just around the network calls; an early return between the
    // two marks would leave it marked.
    OS_Thread::Thread_EnterBlocking();
    const int32_t code = http->m_Http.Get(url);
    // Events still waiting are handled before m_Failure is read, so that a class set by their
    // handlers counts.
    http->m_Http.DoEvents();
    OS_Thread::Thread_LeaveBlocking();
    if (m_Failure != NET_FAILURE_NONE) return m_Failure;
    // A failed call that no handler classified is a failure all the same.
    if (code != 0) return NET_FAILURE_DOWNLOAD;

    const std::string& body = http->m_Http.TransferredData();
    // Completeness is judged by the progress that FireTransfer recorded, not by the body's size,
    // so a body that came without a known percentage is not accepted.
    if ((m_RemoteFile.progress & 0xFF) >= 100)
    {
        if (!m_Data) m_Data = std::make_unique<std::vector<uint8_t>>();
        m_Data->reserve(body.size() < 200 ? 200 : body.size());
        m_Data->assign(body.begin(), body.end());
        return NET_FAILURE_DATA;
    }
    // A status already recorded is kept for the listeners, and nothing is logged then. Otherwise
    // -2 or -1 tells an incomplete body from an empty one.
    if (m_RemoteFile.httpStatus == 0)
    {
        String line;
        if (!body.empty())
        {
            line = String("not all data received for file: ");
            line += OS_LogAddress(m_RemoteFile.remoteName);
            line += ", bytes received: ";
            line += std::to_string(body.size()).c_str();
            line += ", percentage: ";
            line += std::to_string(m_RemoteFile.progress & 0xFF).c_str();
            m_RemoteFile.httpStatus = -2;
            m_RemoteFile.statusText = String("Incomplete");
        }
        else
        {
            line = String("zero bytes received for file: ");
            line += OS_LogAddress(m_RemoteFile.remoteName);
            m_RemoteFile.httpStatus = -1;
            m_RemoteFile.statusText = String("Empty");
        }
        LoadError(line);
    }
    // A broken-off body ends here even after a good status: 200 with 80 percent gives the
    // not-found class, which later raises the failure count.
    return NET_FAILURE_NOT_FOUND;
}

int32_t NET_RemoteFileHandle::Executable_Execute()
{
    // The connection has to exist before LoadFile, which reports a download error without one.
    // m_Step keeps the opening events to the first execution.
    if (m_Step == 0)
    {
        RemoteFileHandleBase_Connection(0);
        RemoteFileHandleBase_PostEvent(NET_LOAD_STARTED);
        RemoteFileHandleBase_PostEvent(NET_LOAD_PROGRESS);
        m_Step = 1;
    }
    const int32_t c = RemoteFileHandleBase_LoadFile();
    if (c != NET_FAILURE_NONE) m_Failure = c;
    // The body has been copied into m_Data, so the connection can be closed before the file is
    // written.
    RemoteFileHandleBase_Connection(2);
    // NET_FAILURE_DATA is the one class that means a body is at hand, so m_Data is set below this
    // line.
    if (m_Failure != NET_FAILURE_DATA) return Fail();
    // sourceIndex carries the number of bytes received from here on. It is taken now because
    // Finish releases m_Data, and Fail puts the invalid index back if the write fails.
    m_RemoteFile.sourceIndex = static_cast<uint32_t>(m_Data->size());
    // Written at once on the job's thread (the main thread when the executor has no workers).
    if (!MOS_FileName_WriteArray(m_RemoteFile.localFile, *m_Data, 0, static_cast<uint32_t>(m_Data->size())))
        return Fail();
    return Finish();
}

void NET_RemoteFileHandle::Executable_OnCancel()
{
    // Only interrupts: the job's thread may still be inside Get, so deleting the connection is
    // left to that thread.
    if (!Executable_IsDone()) RemoteFileHandleBase_Connection(1);
}

int32_t NET_RemoteFileHandle::Finish()
{
    m_RemoteFile.progress = 100;
    m_Data.reset();
    return EX_SUCCEEDED;
}

int32_t NET_RemoteFileHandle::Fail()
{
    m_RemoteFile.sourceIndex = MOS_GetInvalidIndex();
    m_Data.reset();
    // The choice decides more than the name of the result: a cancelled job gets the cancelled
    // event and leaves failureCount alone, whatever its failure class.
    return (m_RemoteFile.loadFlags & 1) ? EX_CANCELED : EX_FAILED;
}

// ---- the loader ----

NET_RemoteFileLoader::NET_RemoteFileLoader(const String& name, int32_t maximumThreads, float idleSeconds)
    : MOS_Executor(name, MOS_Executor::FLAG_OWNS_JOBS, maximumThreads, idleSeconds, 0, FLT_MAX)
{
    OS_NetworkConnection* network = OS_NetworkConnection::GetInstance();
    EVS_Connect(network->NetworkTypeChanged, network, this, m_NetworkHandler,
                &NET_RemoteFileLoader::OnNetworkTypeChangedImplementation);
}

NET_RemoteFileLoader::~NET_RemoteFileLoader()
{
    // Worker threads post into m_FileEvents under m_Lock, and both are gone by the time the base
    // destructor runs, so the threads must be stopped here.
    Executor_StopThreads();
    OS_CriticalSectionGuard guard(m_Lock);
    m_FileEvents.clear();
}

MOS_Executable::Identifier
NET_RemoteFileLoader::RemoteFileLoader_LoadFile(MOS_Executable::Identifier& out, const NET_RemoteFile& file,
                                                const MOS_Executable::Identifier& wanted, float delay)
{
    auto* job = new NET_RemoteFileHandle(file);
    // A wanted identifier has to be in place before the job is handed over; the executor owns the
    // job from then on, so it is not touched again here.
    if (wanted != MOS_Executable::GetInvalidIdentifier()) Executor_SetIdentifier(job, wanted);
    out = Executor_ExecutableRun(job, file.priority, 1, 1, delay);
    return out;
}

void NET_RemoteFileLoader::RemoteFileLoader_PostFileEvent(NET_RemoteFileHandle* job, int32_t result)
{
    // Once a failure has been counted, only results 2 to 7 go out, so a repeated attempt does not
    // announce its other steps again.
    if ((job->m_RemoteFile.failureCount & 0xFF) != 0 && (result < 2 || result > 7)) return;
    // The event holds copies of the record and identifier, so firing it never reads the job, which
    // may have moved on. They are made before the lock is taken to keep it short.
    FileEvent event{job, job->m_RemoteFile, job->Executable_GetIdentifier()};
    event.file.loadResult = result;
    OS_CriticalSectionGuard guard(m_Lock);
    m_FileEvents.push_back(std::move(event));
}

void NET_RemoteFileLoader::RemoteFileLoader_DropFileEvents(NET_RemoteFileHandle* job)
{
    OS_CriticalSectionGuard guard(m_Lock);
    std::erase_if(m_FileEvents, [job](const FileEvent& e) { return e.job == job; });
}

int32_t NET_RemoteFileLoader::RemoteFileLoader_FlushFileEvents()
{
    std::deque<FileEvent> events;
    {
        OS_CriticalSectionGuard guard(m_Lock);
        // Taking the whole queue at once lets handlers run without m_Lock. Events posted meanwhile
        // land in the emptied queue and wait for the next flush.
        events.swap(m_FileEvents);
    }
    for (const FileEvent& e : events)
    {
        // The pointer is into the local queue, so a listener must copy what it wants to keep after
        // the call.
        const NET_RemoteFile* file = &e.file;
        RemoteFileEvent.Event_Fire(file, e.identifier);
    }
    return static_cast<int32_t>(events.size());
}

void NET_RemoteFileLoader::Executor_OnBeforeReport()
{
    RemoteFileLoader_FlushFileEvents();
}

void NET_RemoteFileLoader::Executor_OnExecutableEnded(MOS_Executable::EXECUTABLE_RESULT result,
                                                      MOS_Executable* job)
{
    if (auto* file = dynamic_cast<NET_RemoteFileHandle*>(job))
    {
        NET_RemoteFile& record = file->m_RemoteFile;
        // A success that overlapped a network change is not trusted, though its file has been
        // written by then. The base class below is given the changed result as well.
        if (result == MOS_Executable::ER_SUCCEEDED && file->m_NetworkChanges != NetworkChangeCount())
        {
            // The network changed while it ran: reported as a connection failure.
            file->m_Failure = NET_FAILURE_CONNECTION;
            result = MOS_Executable::ER_FAILED;
        }
        if (result == MOS_Executable::ER_SUCCEEDED)
            RemoteFileLoader_PostFileEvent(file, NET_LOAD_FINISHED);
        else if (result == MOS_Executable::ER_CANCELED)
            RemoteFileLoader_PostFileEvent(file, NET_LOAD_CANCELLED);
        else if (file->m_Failure == NET_FAILURE_NOT_FOUND)
        {
            // Raised before posting so that the event's copy shows the new count. The mask drops
            // the high byte: 0x0102 becomes 3. Cancelled jobs and connection failures are not
            // counted.
            record.failureCount = static_cast<uint16_t>((record.failureCount & 0xFF) + 1);
            RemoteFileLoader_PostFileEvent(file, NET_LOAD_NOT_FOUND);
        }
        else if (file->m_Failure == NET_FAILURE_CONNECTION)
            RemoteFileLoader_PostFileEvent(file, NET_LOAD_NO_CONNECTION);
        else
        {
            record.failureCount = static_cast<uint16_t>((record.failureCount & 0xFF) + 1);
            RemoteFileLoader_PostFileEvent(file, NET_LOAD_FAILED);
        }
        // Has to come before the base call: the executor owns the job, and a job's destructor
        // removes its events that are still queued.
        RemoteFileLoader_FlushFileEvents();
    }
    MOS_Executor::Executor_OnExecutableEnded(result, job);
}

void NET_RemoteFileLoader::OnNetworkTypeChangedImplementation(
    const EVS_RecordT<const OS_NetworkConnection::NETWORK_TYPE, const OS_NetworkConnection::NETWORK_TYPE>&
        record)
{
    // The second argument decides: NONE pauses the executor, and a change to another type resumes
    // it.
    if (record.Arg<1>() == OS_NetworkConnection::NONE)
        Executor_Pause();
    else
        Executor_Resume();
}
