// Executors (MOS_Executor) run jobs (MOS_Executable) in steps on the main thread or on their
// worker threads (MOS_ExecutorThread), and report each job's end on the main thread.
#pragma once

#include "base/con_list_dll.h"
#include "base/mos_string.h"
#include "base/os_critical_section.h"
#include "platform/os_event.h"
#include "platform/os_thread.h"
#include "runtime/rtti_node.h"

#include <atomic>
#include <cfloat>
#include <cstdint>

class MOS_Executor;
class MOS_ExecutorThread;

namespace MOS_ExecutorTag
{
struct ExecutableEnded;
}

class MOS_Executable : public RTTI_Node
{
    RTTI_DECLARE_CLASS(MOS_Executable)

public:
    struct Identifier
    {
        uint64_t m_Value = ~uint64_t(0);
        bool operator==(const Identifier& other) const { return m_Value == other.m_Value; }
        bool operator!=(const Identifier& other) const { return m_Value != other.m_Value; }
    };

    enum : uint32_t
    {
        FLAG_USE_THREAD = 1,
        FLAG_DELETE_WHEN_ENDED = 2,
        FLAG_CANCEL_ON_DESTROY = 4,
        // Deleted by its owner while its step ran: deleted without a report after the step.
        FLAG_DELETE_PENDING = 8,
    };

    // Step codes of Executable_Execute.
    enum : int32_t
    {
        EX_CANCELED = 0,
        EX_SUCCEEDED = 1,
        EX_FAILED = 2,
        EX_CONTINUE_MAIN = 3,
        EX_WAIT_MAIN = 4,
        EX_CONTINUE_THREAD = 5,
    };

    enum EXECUTABLE_STATE : int32_t
    {
        ES_QUEUED = 0,
        ES_READY_MAIN = 1,
        ES_CONTINUE_MAIN = 2,
        ES_WAIT_MAIN = 3,
        ES_READY_THREAD = 4,
        ES_RUNNING_THREAD = 5,
        ES_CONTINUE_THREAD = 6,
        ES_ENDED_CANCELED = 7,
        ES_ENDED_SUCCEEDED = 8,
        ES_ENDED_FAILED = 9,
        ES_REPORT_CANCELED = 10,
        ES_REPORT_SUCCEEDED = 11,
        ES_REPORT_FAILED = 12,
        ES_NONE = 13,
    };

    enum EXECUTABLE_RESULT : int32_t
    {
        ER_CANCELED = 0,
        ER_SUCCEEDED = 1,
        ER_FAILED = 2,
    };

    MOS_Executable();
    // Leaves its executor (cancelled first when flag bit 2 is set). A job whose step may be running
    // on a worker thread is deleted through Executable_Delete instead.
    ~MOS_Executable() override;

    static const Identifier& GetInvalidIdentifier();

    // One step; returns a step code. The base succeeds.
    virtual int32_t Executable_Execute() { return EX_SUCCEEDED; }
    virtual int32_t Executable_IsWaiting() { return 0; }
    virtual void Executable_OnCancel() {}

    // Deletes the job now, or, while a worker thread runs its step, cancels it and deletes it on
    // the main thread after the step (without reporting it). Main thread.
    void Executable_Delete();

    int Executable_IsDone();
    int Executable_IsCancelRequested();
    void Executable_RequestCancel();

    MOS_Executor* Executable_GetExecutor() const;
    const Identifier& Executable_GetIdentifier() const { return m_Identifier; }
    int32_t Executable_GetPriority() const { return m_Priority; }
    float Executable_GetStartTime() const { return m_StartTime; }
    uint32_t Executable_GetFlags() const { return m_Flags.load(std::memory_order_relaxed); }

private:
    friend class MOS_Executor;

    std::atomic<uint32_t> m_Flags{FLAG_CANCEL_ON_DESTROY};
    int32_t m_Priority = 0;
    float m_StartTime = 0.0f;
    Identifier m_Identifier;
    int32_t m_CancelFlag = 0;
    OS_CriticalSection m_Lock;
    CON_ListDLL<MOS_Executable>::Node m_StateNode;
    CON_ListDLL<MOS_Executable>::Node m_ExecutorNode;
};

class MOS_ExecutorThread : public OS_Thread
{
public:
    explicit MOS_ExecutorThread(const MOS_StringT<24, 1>& name);
    // Stops and joins the thread.
    ~MOS_ExecutorThread() override;

    // Attaches the thread to the executor's all-threads list and starts it; 1 when it started.
    int ExecutorThread_Start(MOS_Executor* executor, CON_ListDLL<MOS_ExecutorThread>& list);
    // Gives the thread a job and wakes it (main thread).
    virtual void ExecutorThread_Assign(MOS_Executable* job, float time);
    int ExecutorThread_IsIdleTooLong(float now, float idleTimeout) const;

    int32_t Run() override;

    const MOS_StringT<24, 1>& ExecutorThread_GetName() const { return m_Name; }

private:
    friend class MOS_Executor;

    MOS_StringT<24, 1> m_Name;
    MOS_Executor* m_Executor = nullptr;
    MOS_Executable* m_CurrentJob = nullptr;
    float m_LastStateChange = FLT_MAX;
    OS_Event m_WorkEvent{1, 0};
    OS_Event m_StopEvent{1, 0};
    std::atomic<int> m_Stopping{0};
    CON_ListDLL<MOS_ExecutorThread>::Node m_AllThreadsNode;
    CON_ListDLL<MOS_ExecutorThread>::Node m_StateNode;
};

class MOS_Executor : public RTTI_Node
{
    RTTI_DECLARE_CLASS(MOS_Executor)

public:
    enum : uint32_t
    {
        FLAG_OWNS_JOBS = 1,
        FLAG_PAUSED = 2,
    };
    enum : int32_t
    {
        THREAD_IDLE = 0,
        THREAD_BUSY = 1,
        THREAD_STOPPING = 2,
    };

    MOS_Executor(const MOS_StringT<24, 1>& name, const uint32_t& flags, int32_t maximumThreads,
                 float idleTimeout, int32_t updateRate, float tickTimeLimit);
    ~MOS_Executor() override;

    EVS_Event2<const MOS_Executable::EXECUTABLE_RESULT, MOS_Executable*, MOS_Executor,
               MOS_ExecutorTag::ExecutableEnded>
        ExecutableEnded;

    static CON_ListDLL<MOS_Executor>* GetExecutorList();
    // The per-frame update (main thread, application lock held).
    static void Executor_UpdateAll(float now);
    // Forgets the previous time of the per-frame update (tests; the next call ticks none).
    static void Executor_ResetUpdateAll();

    virtual MOS_ExecutorThread* Executor_CreateThread(const MOS_StringT<24, 1>& name);
    virtual void Executor_Update(float timeLimit);
    virtual int Executor_IsBlocked() { return 0; }
    virtual int Executor_Pause();
    virtual int Executor_Resume();
    virtual int Executor_CancelExecutable(const MOS_Executable::Identifier& identifier);
    virtual void Executor_ExecutableHook(MOS_Executable* /*job*/) {}
    virtual void Executor_OnExecutableEnded(MOS_Executable::EXECUTABLE_RESULT result, MOS_Executable* job);
    virtual void Executor_OnBeforeReport() {}

    MOS_Executable::Identifier Executor_ExecutableRun(MOS_Executable* job, int32_t priority, int useThread,
                                                      int deleteWhenEnded, float delay);
    int Executor_Cancel(MOS_Executable* job);
    MOS_Executable* Executor_FindExecutable(const MOS_Executable::Identifier& identifier);
    int Executor_HasExecutable(const MOS_Executable::Identifier& identifier);
    int Executor_RemoveExecutable(MOS_Executable* job, int cancelFirst);
    // Deletes a job of this executor now, or after the step a worker thread runs (see
    // MOS_Executable::Executable_Delete); 0 for null.
    int Executor_DeleteExecutable(MOS_Executable* job);
    int32_t Executor_GetState(MOS_Executable* job);
    int Executor_IsDone(MOS_Executable* job);
    int Executor_ExecutablePush(MOS_Executable* job, int32_t state);
    int Executor_ExecutablePutBack(MOS_Executable* job, int32_t state);
    // Moves the job into the state's list before the first job of lower priority (ahead: of lower or
    // the same); 0 for null or no state.
    int Executor_Insert(MOS_Executable* job, int32_t state, bool ahead);
    MOS_Executable* Executor_TakeFirst(int32_t from, int32_t to);
    int Executor_RunStep(MOS_Executable* job);
    int Executor_IsRunnable();
    int32_t Executor_DelayQueued(float seconds);

    // Worker threads.
    MOS_ExecutorThread* Executor_GetIdleThread();
    int Executor_SetThreadState(MOS_ExecutorThread* thread, int32_t state);
    int Executor_RemoveThread(MOS_ExecutorThread* thread);
    void Executor_DispatchToThreads();
    void Executor_DeleteIdleThreads();
    float Executor_GetLastUpdateTime();

    // Counts for reports and tests.
    int32_t Executor_GetStateCount(int32_t state);
    int32_t Executor_GetThreadCount(int32_t list); // -1: all threads, else a thread state
    int32_t Executor_GetJobCount();
    const MOS_StringT<24, 1>& Executor_GetName() const { return m_Name; }
    int32_t Executor_GetMaximumThreads() const { return m_MaximumThreads; }

protected:
    friend class MOS_Executable;

    // Stops and deletes every worker thread. A subclass calls it first in its destructor, so that
    // no thread calls its overrides while it is being destroyed.
    void Executor_StopThreads();
    // For subclasses that restart a job under an identifier its owner already knows.
    static void Executor_SetIdentifier(MOS_Executable* job, const MOS_Executable::Identifier& identifier);
    // Marks or unmarks a job for deletion after its end has been reported.
    static void Executor_SetDeleteWhenEnded(MOS_Executable* job, int on);
    void Executor_ReleaseQueued();
    void Executor_RunContinuations();
    void Executor_RunWaiting();
    // Runs the jobs of a main-thread list until the deadline; with passWaiting a job that still
    // waits is passed over. What is left goes back into the list.
    void Executor_RunMainList(int32_t state, bool passWaiting);
    void Executor_RequeueYielded();
    void Executor_CollectEnded();
    void Executor_ReportEnded(int32_t state, MOS_Executable::EXECUTABLE_RESULT result);
    // Puts the jobs of taken back into the state list before jobs of lower or equal priority.
    void Executor_MergeBack(CON_ListDLL<MOS_Executable>& taken, int32_t state);
    bool Executor_DeadlineReached();

    MOS_StringT<24, 1> m_Name;
    std::atomic<uint32_t> m_Flags;
    int32_t m_MaximumThreads;
    float m_TickStart = FLT_MAX;
    float m_TickDeadline = FLT_MAX;
    float m_TickTimeLimit;
    int32_t m_UpdateRate;
    float m_LastUpdate = 0.0f;
    float m_IdleTimeout;
    CON_ListDLL<MOS_ExecutorThread> m_AllThreads;
    CON_ListDLL<MOS_ExecutorThread> m_ThreadLists[3];
    OS_CriticalSection m_ThreadLock;
    OS_CriticalSection m_TimeLock;
    CON_ListDLL<MOS_Executor>::Node m_RegistryNode;
    CON_ListDLL<MOS_Executable> m_AllJobs;
    CON_ListDLL<MOS_Executable> m_StateLists[13];
    OS_CriticalSection m_ListLock;
};
