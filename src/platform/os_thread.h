// Threads (OS_Thread): the base of every thread the program starts, the blocking marks with the
// exclusive claim, and the deferred deletion of finished thread objects.
#pragma once

#include "base/con_array.h"
#include "base/os_critical_section.h"
#include "port/kernel/kernel_thread.h"
#include "runtime/rtti_node.h"

#include <cstdint>

class OS_Thread : public RTTI_Node
{
    RTTI_DECLARE_CLASS(OS_Thread)

public:
    enum : int32_t
    {
        STATE_NOT_STARTED = 0,
        STATE_STARTING = 1,
        STATE_RUNNING = 2,
        STATE_ENDED = 3,
    };
    static constexpr int32_t MAX_RUNNING_THREADS = 128;

    OS_Thread();
    // Waits for the end of Run first: a subclass stops its body before the object is deleted.
    ~OS_Thread() override;
    OS_Thread(const OS_Thread&) = delete;
    OS_Thread& operator=(const OS_Thread&) = delete;

    // Starts the thread under name (may be null), given to the system as systemName, else as
    // name, cut to what the system keeps. 1 when the thread was started; 0 when the start failed
    // (the object is then in state 0 again).
    int Start(const char* name, const char* systemName = nullptr);
    // 1 when the thread has ended or was never started.
    int32_t Thread_WaitForEnd();
    // 1 while the state is starting or running.
    int Thread_IsRunning();
    int32_t Thread_GetState();
    // The system id of the running thread, 0 when not running.
    uint64_t Thread_GetThreadId();

    // The body, called once per start on the new thread; the result is not read.
    virtual int32_t Run() = 0;

    // Blocking marks and the exclusive claim; any thread.
    static void Thread_EnterBlocking();
    static void Thread_LeaveBlocking();
    static void Thread_BlockingCheckpoint();
    static void Thread_Sleep(uint32_t milliseconds);
    // 1 granted (with wait 0: registered), 0 refused or given up after tries + 1 checks.
    static int Thread_RequestExclusive(int wait, int mainExempt, int tries);
    static int Thread_ReleaseExclusive();
    static void Thread_SetMainThread();
    static uint32_t GetCurrentThreadId();
    static OS_CriticalSection* GetBlockingLock();

    // Deferred deletion; the list owns the threads handed over.
    static void Thread_DeleteWhenFinished(OS_Thread* thread);
    static void Thread_DeleteFinished();
    static CON_Array1D<OS_Thread*, 0>* GetDeferredDeleteList();

    // A copy of the process-wide values, read under the blocking lock (reports and tests).
    struct BlockingState
    {
        int32_t tableCount;
        int32_t startedCount;
        int32_t blockedCount;
        int32_t mainBlocked;
        uint64_t claimOwner;
        int32_t claimPhase;
    };
    static BlockingState Thread_GetBlockingState();

private:
    static void Thread_StartRoutine(void* argument);

    port::kernel::ThreadHandle m_Handle;
    int32_t m_State = STATE_NOT_STARTED;
    uint64_t m_ThreadId = 0;
    OS_CriticalSection m_Lock;
};
