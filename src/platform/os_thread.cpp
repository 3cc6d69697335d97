/*
 * Runs thread objects and counts started and blocked threads, so that one thread can claim a time
 * in which the others stand still. Start counts a thread, and Thread_StartRoutine lists its id,
 * calls Run and takes both back. Threads mark their waits with Thread_EnterBlocking and
 * Thread_LeaveBlocking; a claim is granted once enough of them are marked, and leaving then holds
 * them until the release. All of this shares g_Table under the blocking lock, while m_Lock guards
 * each object's own state.
 */
#include "platform/os_thread.h"

#include "base/mos_static.h"
#include "base/mos_terminate.h"
#include "port/kernel/kernel_clock.h"
#include "port/kernel/kernel_system.h"

#include <algorithm>

#include <string>

RTTI_DEFINE_CLASS(OS_Thread, "OS_Thread", RTTI_Node)

namespace
{
// The process-wide values of the blocking marks, guarded by the blocking lock.
struct BlockingTable
{
    // Slot 0 belongs to the main thread and started threads use slots from 1, which is why
    // tableCount begins at 1 and at most 127 of them are listed.
    uint64_t running[OS_Thread::MAX_RUNNING_THREADS] = {};
    int32_t tableCount = 1;
    int32_t startedCount = 0;
    // Includes the main thread while it is marked, although startedCount does not count it.
    int32_t blockedCount = 0;
    int32_t mainBlocked = 0;
    uint64_t claimOwner = 0;
    // 0 without a claim. 1 is registered and 2 granted with the main thread exempt; 3 is
    // registered and 4 granted with the main thread held too.
    int32_t claimPhase = 0;

    bool IsMain(uint64_t id) const { return running[0] != 0 && running[0] == id; }
    bool IsListed(uint64_t id) const
    {
        for (int32_t i = 1; i < tableCount; ++i)
            if (running[i] == id) return true;
        return false;
    }
};

BlockingTable g_Table;

// The platform object's sleep, which is the kernel's.
void SleepOneMillisecond()
{
    port::kernel::SleepMilliseconds(1);
}
} // namespace

OS_Thread::OS_Thread()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

OS_Thread::~OS_Thread()
{
    // Must come before the handle is dropped: until the routine ends, the other thread still
    // writes its state into this object.
    Thread_WaitForEnd();
    {
        OS_CriticalSectionGuard lock(m_Lock);
        m_Handle = port::kernel::ThreadHandle();
    }
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int OS_Thread::Start(const char* name, const char* systemName)
{
    // Held until Start returns. The new thread takes the same lock first, so it cannot set
    // STATE_RUNNING before the handle is stored and STATE_STARTING is written.
    OS_CriticalSectionGuard lock(m_Lock);
    if (MOS_CheckFlag && (m_State == STATE_STARTING || m_State == STATE_RUNNING))
    {
        MOS_CheckFlag = 0;
        const std::string message = std::string("Thread has already been started:") + (name ? name : "");
        MOS_Terminate("OS_Thread::Start()", message.c_str());
    }
    m_Handle = port::kernel::ThreadHandle();
    {
        OS_CriticalSectionGuard blocking(*OS_Thread::GetBlockingLock());
        // Counted before the system thread exists, so a claim already takes the new thread into
        // account while it is on its way to its first checkpoint.
        ++g_Table.startedCount;
    }
    std::string text = name ? std::string("ThreadName:") + name : std::string();

    m_State = STATE_STARTING;
    int error = 0;
    m_Handle = port::kernel::StartThread(&Thread_StartRoutine, this,
                                         systemName ? systemName : (name ? name : ""), error);
    const int started = m_Handle ? 1 : 0;
    if (!started)
    {
        std::uint64_t resident = 0, peak = 0;
        port::kernel::GetProcessMemory(resident, peak);
        port::kernel::MemoryStatus memory;
        port::kernel::GetMemoryStatus(memory);
        // The smaller figure limits what can still be allocated. The shifts by 20 give whole
        // megabytes: 3221225472 bytes read as 3072MB.
        const std::uint64_t available = std::min(memory.available_physical, memory.available_virtual);
        text += " with error " + port::kernel::ErrorTextUtf8(error) +
                " available memory: " + std::to_string(available >> 20) +
                "MB used:" + std::to_string(resident >> 20) + "MB peak:" + std::to_string(peak >> 20) + "MB";
        // The object is consistent again before a fatal stop can unwind.
        m_State = STATE_NOT_STARTED;
        {
            // Takes back the count from above; otherwise later claims would wait for a thread that
            // does not exist.
            OS_CriticalSectionGuard blocking(*OS_Thread::GetBlockingLock());
            --g_Table.startedCount;
        }
        if (MOS_CheckFlag)
        {
            MOS_CheckFlag = 0;
            MOS_Terminate("OS_Thread::Start()", ("_beginthreadex() failed " + text).c_str());
        }
    }
    RTTI_Class* cls = GetClass();
    cls->Class_LogIfEnabled(RTTI_Class::LOG_DEBUG, "OS_Thread::Thread_Start", text.c_str());
    return started;
}

void OS_Thread::Thread_StartRoutine(void* argument)
{
    auto* self = static_cast<OS_Thread*>(argument);
    if (!self) return;
    const uint64_t id = port::kernel::CurrentThreadId();
    {
        OS_CriticalSectionGuard lock(self->m_Lock);
        self->m_State = STATE_RUNNING;
        self->m_ThreadId = id;
    }
    {
        // The id must be listed before the checkpoint, because marks from an unlisted id leave
        // blockedCount unchanged.
        OS_CriticalSectionGuard blocking(*OS_Thread::GetBlockingLock());
        if (g_Table.tableCount < MAX_RUNNING_THREADS) g_Table.running[g_Table.tableCount++] = id;
    }
    try
    {
        // If another thread has a claim, registered or granted, the new thread stops here, and Run
        // begins after the release.
        Thread_BlockingCheckpoint();
        self->Run();
    }
    catch (const MOS_TerminateException&)
    {
        // A fatal stop on this thread: recorded for the main thread; this thread's work ends.
    }
    {
        // Last use of self. From here Thread_DeleteFinished may pick the object, but its
        // destructor still waits on the handle for this routine to end.
        OS_CriticalSectionGuard lock(self->m_Lock);
        self->m_State = STATE_ENDED;
        self->m_ThreadId = 0;
    }
    OS_CriticalSectionGuard blocking(*OS_Thread::GetBlockingLock());
    // Closes the gap so that the scan up to tableCount stays complete. With A, B, C in slots 1 to
    // 3, the end of B moves C to slot 2, clears slot 3 and lowers tableCount from 4 to 3.
    for (int32_t i = 1; i < g_Table.tableCount; ++i)
        if (g_Table.running[i] == id)
        {
            for (int32_t j = i + 1; j < g_Table.tableCount; ++j) g_Table.running[j - 1] = g_Table.running[j];
            g_Table.running[--g_Table.tableCount] = 0;
            break;
        }
    --g_Table.startedCount;
}

int32_t OS_Thread::Thread_WaitForEnd()
{
    port::kernel::ThreadHandle handle;
    {
        // Only the copy is made under the lock. The ending thread needs m_Lock to record
        // STATE_ENDED, so waiting with it held would not finish.
        OS_CriticalSectionGuard lock(m_Lock);
        handle = m_Handle;
    }
    if (!handle) return 1;
    // Marked as blocked, so a claim can be granted while the caller merely waits for the other
    // thread.
    Thread_EnterBlocking();
    handle.Wait();
    Thread_LeaveBlocking();
    return 1;
}

int OS_Thread::Thread_IsRunning()
{
    OS_CriticalSectionGuard lock(m_Lock);
    return (m_State == STATE_STARTING || m_State == STATE_RUNNING) ? 1 : 0;
}

int32_t OS_Thread::Thread_GetState()
{
    return OS_ReadLocked(m_Lock, m_State);
}

uint64_t OS_Thread::Thread_GetThreadId()
{
    return OS_ReadLocked(m_Lock, m_ThreadId);
}

// The blocking lock and the list of threads to delete are never destroyed: threads may still run
// while the process exits (after a fatal stop the application's threads are not ended), and they
// pass their blocking marks until the end.
OS_CriticalSection* OS_Thread::GetBlockingLock()
{
    static auto* const node = new MOS_Static::Node<OS_CriticalSection, 1>();
    return node->Node_GetInstance();
}

// Does not wait for a claim. Pairs do not nest: a second call before leaving counts the same
// thread twice and could grant a claim too early. A claim may be granted at any moment until
// Thread_LeaveBlocking returns, so the caller must not touch data the owner may be using.
void OS_Thread::Thread_EnterBlocking()
{
    const uint64_t id = port::kernel::CurrentThreadId();
    OS_CriticalSectionGuard blocking(*OS_Thread::GetBlockingLock());
    if (g_Table.IsMain(id))
    {
        g_Table.mainBlocked = 1;
        ++g_Table.blockedCount;
    }
    else if (g_Table.IsListed(id))
        ++g_Table.blockedCount;
}

void OS_Thread::Thread_LeaveBlocking()
{
    const uint64_t id = port::kernel::CurrentThreadId();
    for (;;)
    {
        OS_Thread::GetBlockingLock()->CriticalSection_Enter();
        const bool isMain = g_Table.IsMain(id);
        // The caller passes when there is no claim, when the claim is its own, or when it is the
        // main thread and exempt. Otherwise it stays counted as blocked while it retries, which
        // lets the claim reach its total.
        if (g_Table.claimOwner != 0 && g_Table.claimOwner != id &&
            !(isMain && (g_Table.claimPhase == 1 || g_Table.claimPhase == 2)))
        {
            // The lock must be free during the sleep, since the owner needs it to end the claim.
            OS_Thread::GetBlockingLock()->CriticalSection_Leave();
            SleepOneMillisecond();
            continue;
        }
        if (isMain)
        {
            g_Table.mainBlocked = 0;
            --g_Table.blockedCount;
        }
        else if (g_Table.IsListed(id))
            --g_Table.blockedCount;
        OS_Thread::GetBlockingLock()->CriticalSection_Leave();
        return;
    }
}

// Lets a busy thread take part: with no foreign claim it passes straight through, otherwise it
// stands here, counted as blocked, until the claim ends.
void OS_Thread::Thread_BlockingCheckpoint()
{
    Thread_EnterBlocking();
    Thread_LeaveBlocking();
}

// Can last longer than asked, because leaving waits for another thread's claim to end.
void OS_Thread::Thread_Sleep(uint32_t milliseconds)
{
    Thread_EnterBlocking();
    port::kernel::SleepMilliseconds(milliseconds);
    Thread_LeaveBlocking();
}

// Registers the claim, then polls the counts once per millisecond. The caller should be a started
// thread that is not itself marked as blocked, as the totals below assume.
int OS_Thread::Thread_RequestExclusive(int wait, int mainExempt, int tries)
{
    const uint64_t id = port::kernel::CurrentThreadId();
    {
        OS_CriticalSectionGuard blocking(*OS_Thread::GetBlockingLock());
        if (g_Table.claimOwner != 0 && g_Table.claimOwner != id) return 0;
        g_Table.claimOwner = id;
        g_Table.claimPhase = mainExempt ? 1 : 3;
    }
    // The registered claim already holds threads at Thread_LeaveBlocking. The same thread can call
    // again with wait set to await the grant.
    if (!wait) return 1;
    for (;;)
    {
        {
            OS_CriticalSectionGuard blocking(*OS_Thread::GetBlockingLock());
            if (g_Table.claimOwner == id)
            {
                if (g_Table.claimPhase == 2 || g_Table.claimPhase == 4) return 1;
                if (g_Table.claimPhase == 1)
                {
                    // The claimant is in startedCount but not in blockedCount. With 3 started
                    // threads, 2 marks are enough while the main thread runs, and 3 are needed
                    // when its own mark is among them. Phase 3 needs 3 in either case: the two
                    // others and the main thread.
                    const int32_t needed =
                        g_Table.mainBlocked ? g_Table.startedCount : g_Table.startedCount - 1;
                    if (g_Table.blockedCount >= needed)
                    {
                        g_Table.claimPhase = 2;
                        return 1;
                    }
                }
                else if (g_Table.claimPhase == 3 && g_Table.blockedCount >= g_Table.startedCount)
                {
                    g_Table.claimPhase = 4;
                    return 1;
                }
            }
        }
        // With tries 2 there are three checks and two sleeps; with 0, one check and no sleep.
        if (--tries < 0) break;
        SleepOneMillisecond();
    }
    // Giving up must withdraw the claim, or the threads held in Thread_LeaveBlocking would stay
    // there.
    OS_CriticalSectionGuard blocking(*OS_Thread::GetBlockingLock());
    g_Table.claimOwner = 0;
    g_Table.claimPhase = 0;
    return 0;
}

// The caller is not compared with claimOwner, so only the thread that holds the claim may call
// this.
int OS_Thread::Thread_ReleaseExclusive()
{
    OS_CriticalSectionGuard blocking(*OS_Thread::GetBlockingLock());
    g_Table.claimOwner = 0;
    g_Table.claimPhase = 0;
    return 1;
}

// Must run on the main thread itself; until then its blocking marks are not counted.
void OS_Thread::Thread_SetMainThread()
{
    OS_CriticalSectionGuard blocking(*OS_Thread::GetBlockingLock());
    g_Table.running[0] = port::kernel::CurrentThreadId();
}

uint32_t OS_Thread::GetCurrentThreadId()
{
    // Keeps the low 32 bits, so the result is no match for the 64-bit ids in the table.
    return uint32_t(port::kernel::CurrentThreadId());
}

CON_Array1D<OS_Thread*, 0>* OS_Thread::GetDeferredDeleteList()
{
    static auto* const node = new MOS_Static::Node<CON_Array1D<OS_Thread*, 0>, 1>();
    return node->Node_GetInstance();
}

// Hand over each thread once: a second entry would delete it twice.
void OS_Thread::Thread_DeleteWhenFinished(OS_Thread* thread)
{
    if (!thread) return;
    OS_CriticalSectionGuard blocking(*OS_Thread::GetBlockingLock());
    GetDeferredDeleteList()->Array_Append(thread);
}

void OS_Thread::Thread_DeleteFinished()
{
    CON_Array1D<OS_Thread*, 0> finished;
    {
        OS_CriticalSectionGuard blocking(*OS_Thread::GetBlockingLock());
        CON_Array1D<OS_Thread*, 0>& list = *GetDeferredDeleteList();
        int32_t kept = 0;
        for (int32_t i = 0; i < list.Array_GetCount(); ++i)
        {
            OS_Thread* thread = list[i];
            // Running threads move to the front in their old order, and Resize then cuts the rest.
            // A thread that was not started counts as finished.
            if (thread->Thread_IsRunning())
                list[kept++] = thread;
            else
                finished.Array_Append(thread);
        }
        list.Resize(kept, 1);
    }
    // Deleted outside the blocking lock: the destructor waits for the thread's end, and the ending
    // thread needs that lock to leave the table.
    for (OS_Thread* thread : finished) delete thread;
}

OS_Thread::BlockingState OS_Thread::Thread_GetBlockingState()
{
    OS_CriticalSectionGuard blocking(*OS_Thread::GetBlockingLock());
    return BlockingState{g_Table.tableCount,  g_Table.startedCount, g_Table.blockedCount,
                         g_Table.mainBlocked, g_Table.claimOwner,   g_Table.claimPhase};
}
