#include "platform/tht_thread.h"

#include "base/mos_terminate.h"
#include "platform/os_execution_buffer.h"
#include "platform/os_global_events.h"
#include "platform/os_time.h"
#include "platform/os_windows.h"

#include <atomic>
#include <memory>

namespace
{
// Never destroyed: a thread that runs on while the process exits can still take them. Built on
// first use, which the names below make happen before the entry at the latest.
OS_CriticalSection& ApplicationLock()
{
    static OS_CriticalSection* const lock = new OS_CriticalSection;
    return *lock;
}
// Held only while waiting for the application lock, so that a thread that leaves and enters
// again at once cannot overtake one that already waits.
OS_CriticalSection& ApplicationTurnstile()
{
    static OS_CriticalSection* const lock = new OS_CriticalSection;
    return *lock;
}
std::atomic<int> g_Waiters{0};
// This thread's entries of the application lock that it has not left yet.
thread_local int t_Held = 0;
} // namespace

OS_CriticalSection& OS_ApplicationLock = ApplicationLock();
OS_CriticalSection& OS_ApplicationTurnstile = ApplicationTurnstile();

void OS_AcquireApplicationLock()
{
    if (t_Held > 0)
    {
        // The holder enters again at once: at the turnstile it would wait behind a thread that
        // waits for the lock it holds.
        ApplicationLock().CriticalSection_Enter();
        ++t_Held;
        return;
    }
    OS_Thread::Thread_EnterBlocking();
    ApplicationTurnstile().CriticalSection_Enter();
    g_Waiters.fetch_add(1);
    ApplicationLock().CriticalSection_Enter();
    g_Waiters.fetch_sub(1);
    t_Held = 1;
    ApplicationTurnstile().CriticalSection_Leave();
    OS_Thread::Thread_LeaveBlocking();
}

void OS_EnterApplicationLock()
{
    OS_AcquireApplicationLock();
    try
    {
        OS_ExecutionBuffer::GetInstance().ExecutionBuffer_ExecuteAll();
    }
    catch (...)
    {
        // A posted command that ends in a fatal stop: the caller never got the lock, so it must not
        // stay held (the next entry would wait at the turnstile behind a job that waits for it).
        OS_LeaveApplicationLock();
        throw;
    }
}

int OS_GetApplicationLockWaiters()
{
    return g_Waiters.load();
}

int OS_HoldsApplicationLock()
{
    return t_Held;
}

void OS_LeaveApplicationLock()
{
    if (t_Held == 0)
    {
        // Leaving a lock that another thread holds would free it under that thread; leaving a
        // free one would leave it marked held by nobody who ever gives it back.
        OS_Log(OS_LOG_ERROR, "OS_LeaveApplicationLock", u"left by a thread that does not hold it; ignored");
        return;
    }
    --t_Held;
    ApplicationLock().CriticalSection_Leave();
}

void OS_YieldApplicationLock()
{
    const int held = t_Held;
    // A thread outside the lock only waits; a nested holder gives up every level, so that the
    // thread it waits for gets in.
    for (int i = 0; i < held; ++i) OS_LeaveApplicationLock();
    OS_Thread::Thread_Sleep(1);
    for (int i = 0; i < held; ++i) OS_AcquireApplicationLock();
}

THT_Thread::~THT_Thread()
{
    Thread_Cancel();
    // The job thread has left the lock; its end is near and touches no shared state.
    Thread_WaitForEnd();
}

int THT_Thread::Thread_StartJob(const char* name)
{
    if (m_JobState == JOB_RUNNING || m_JobState == JOB_CANCEL_REQUESTED) return 0;
    if (Thread_IsRunning()) return 0;
    m_JobState = JOB_RUNNING;
    try
    {
        if (Start(name)) return 1;
    }
    catch (const MOS_TerminateException&)
    {
        m_JobState = JOB_FAILED;
        throw;
    }
    // No thread runs this job: it ends failed instead of staying "running" for ever.
    m_JobState = JOB_FAILED;
    return 0;
}

void THT_Thread::Thread_Cancel()
{
    if (m_JobState == JOB_RUNNING) m_JobState = JOB_CANCEL_REQUESTED;
    if (Thread_GetThreadId() == OS_Thread::GetCurrentThreadId()) return;
    while (m_JobState == JOB_CANCEL_REQUESTED) OS_YieldApplicationLock();
}

int THT_Thread::Thread_WaitForFlag(FlagRecord* flag, float timeout, const std::function<int()>& isConnected)
{
    const double deadline = OS_GetApplicationSeconds() + double(timeout);
    for (;;)
    {
        if (deadline <= OS_GetApplicationSeconds()) return 0;
        if (flag)
        {
            flag->lock.CriticalSection_Enter();
            const int32_t set = flag->flag;
            flag->lock.CriticalSection_Leave();
            if (set) return 1;
        }
        if (isConnected && !isConnected()) return 0;
        if (m_JobState == JOB_CANCEL_REQUESTED) return 0;
        OS_YieldApplicationLock();
    }
}

int32_t THT_Thread::Run()
{
    OS_AcquireApplicationLock();
    OS_GlobalEvents* events = OS_GlobalEvents::GetInstance();
    using ShutdownRecord = decltype(events->RequestShutDown)::Record;
    EVS_Connect(events->RequestShutDown, events, this, m_ShutdownHandler,
                &THT_Thread::Thread_OnApplicationEnd<ShutdownRecord>, 0);
    int result = 0;
    int stopped = 0;
    try
    {
        result = Thread_RunCommands();
    }
    catch (const MOS_TerminateException&)
    {
        // A fatal stop in the job: the job fails and the lock is given back before the thread ends.
        stopped = 1;
    }
    if (m_JobState == JOB_CANCEL_REQUESTED)
        m_JobState = JOB_CANCELLED;
    else
        m_JobState = (result && !stopped) ? JOB_SUCCEEDED : JOB_FAILED;
    m_ShutdownHandler.Handler_DisconnectFromSender(events);
    OS_LeaveApplicationLock();
    if (stopped) throw MOS_TerminateException{0};
    return 0;
}

namespace
{
struct MainThreadStepState
{
    THT_Thread::FlagRecord done;
    int32_t abandoned = 0;
};

class MainThreadStep : public OS_ExecutionBuffer::Command
{
public:
    MainThreadStep(std::shared_ptr<MainThreadStepState> state, std::function<void()> step)
        : m_State(std::move(state)), m_Step(std::move(step))
    {
    }
    void Command_Execute() override
    {
        m_State->done.lock.CriticalSection_Enter();
        const int32_t abandoned = m_State->abandoned;
        m_State->done.lock.CriticalSection_Leave();
        if (abandoned) return;
        m_Step();
        m_State->done.lock.CriticalSection_Enter();
        m_State->done.flag = 1;
        m_State->done.lock.CriticalSection_Leave();
    }

private:
    std::shared_ptr<MainThreadStepState> m_State;
    std::function<void()> m_Step;
};
} // namespace

int THT_Thread::Thread_RunOnMainThread(std::function<void()> step, float timeout)
{
    if (Thread_GetThreadId() != OS_Thread::GetCurrentThreadId())
    {
        step();
        return 1;
    }
    auto state = std::make_shared<MainThreadStepState>();
    OS_ExecutionBuffer::GetInstance().ExecutionBuffer_Post(new MainThreadStep(state, std::move(step)));
    const int done = Thread_WaitForFlag(&state->done, timeout);
    state->done.lock.CriticalSection_Enter();
    // A step that ran between the last look and now still counts.
    const int32_t ran = state->done.flag;
    state->abandoned = ran ? 0 : 1;
    state->done.lock.CriticalSection_Leave();
    return done || ran ? 1 : 0;
}
