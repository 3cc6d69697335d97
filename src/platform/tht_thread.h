// The application lock with its entry turnstile, and worker jobs (THT_Thread) that hold the
// lock for their whole run and give it up only while they wait.
#pragma once

#include "base/os_critical_section.h"
#include "platform/os_thread.h"
#include "runtime/evs_event.h"

#include <cstdint>
#include <functional>

// The application lock and its turnstile, built before the entry and never destroyed.
extern OS_CriticalSection& OS_ApplicationLock;
extern OS_CriticalSection& OS_ApplicationTurnstile;

// Enters the application lock (any thread); the caller counts as blocked while it waits.
void OS_AcquireApplicationLock();
// The main thread's entry of each phase: the lock, then every pending main-thread command.
void OS_EnterApplicationLock();
void OS_LeaveApplicationLock();
// For a holder that waits: leave every level, sleep 1 ms, enter again as deep; a thread that does
// not hold the lock only sleeps.
void OS_YieldApplicationLock();
// The calling thread's entries of the application lock not yet left (0: it does not hold it).
int OS_HoldsApplicationLock();
// Threads now waiting at the turnstile for the lock (reports and tests).
int OS_GetApplicationLockWaiters();

class THT_Thread : public OS_Thread
{
public:
    enum JOB_STATE : int32_t
    {
        JOB_IDLE = 0,
        JOB_RUNNING = 1,
        JOB_CANCEL_REQUESTED = 2,
        JOB_CANCELLED = 3,
        JOB_SUCCEEDED = 4,
        JOB_FAILED = 5,
    };

    // A flag that a job may wait for, with the lock that guards it.
    struct FlagRecord
    {
        int32_t flag = 0;
        OS_CriticalSection lock;
    };

    THT_Thread() = default;
    // Cancels the job and waits for its thread; called with the application lock held.
    ~THT_Thread() override;

    // Starts the job thread (main thread, application lock held). 1 when a job thread was
    // started; 0 when the job runs or is being cancelled, the previous thread has not finished,
    // or the thread could not be started (the job then ends failed).
    int Thread_StartJob(const char* name);
    // Asks the job to stop; from another thread, waits with the lock yielded until it stopped.
    void Thread_Cancel();
    // The job's wait (job thread, lock held): 1 when the flag was found set; 0 on time-out
    // (checked first), when isConnected (when given) answers 0, or on a cancel request.
    int Thread_WaitForFlag(FlagRecord* flag, float timeout, const std::function<int()>& isConnected = {});
    // Runs the step on the main thread and waits for it (job thread, lock held): 1 once it ran; 0 when
    // the wait ended first, and the step then never runs. From any other thread the step runs at once.
    int Thread_RunOnMainThread(std::function<void()> step, float timeout);
    // Handler of the hub's RequestShutDown while the job runs.
    template <class R> void Thread_OnApplicationEnd(const R& /*arguments*/) { Thread_Cancel(); }

    // Read with the application lock held.
    int32_t Thread_GetJobState() const { return m_JobState; }

    int32_t Run() override;
    // The job; non-zero for success. Runs with the application lock held.
    virtual int Thread_RunCommands() = 0;

private:
    int32_t m_JobState = JOB_IDLE;
    EVS_HandlerTemplate<THT_Thread> m_ShutdownHandler;
};
