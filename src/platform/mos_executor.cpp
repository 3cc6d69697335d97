/*
 * Runs jobs step by step, on the updating thread within a time limit or on worker threads, and
 * reports how they ended. The state list that holds a job's state node is the job's state; a
 * second node keeps it among all jobs until it is collected for its report. Executor_UpdateAll
 * updates the executors that are due, and Executor_Update releases delayed jobs, runs steps, hands
 * jobs to threads and reports. Workers take further ready jobs themselves and push them back by
 * the step's answer. m_ListLock guards moves between state lists, m_ThreadLock the thread lists.
 */
#include "platform/mos_executor.h"

#include "base/mos_static.h"
#include "base/mos_terminate.h"
#include "platform/os_time.h"

#include <cmath>
#include <string>

RTTI_DEFINE_CLASS(MOS_Executable, "MOS_Executable", RTTI_Node)
RTTI_DEFINE_CLASS(MOS_Executor, "MOS_Executor", RTTI_Node)

namespace
{
using JobList = CON_ListDLL<MOS_Executable>;
using JobNode = CON_ListDLL<MOS_Executable>::Node;

// Links node before the node before (at the tail when before is null), relinking the nodes behind.
void InsertBefore(JobList& list, JobNode* node, JobNode* before)
{
    if (node->Node_GetList()) node->Node_GetList()->ListBase_Unlink(node);
    if (!before)
    {
        list.ListDLL_AppendNode(node);
        return;
    }
    // The old last node is remembered before the append, since it marks where moving must stop. To
    // put X before B in A B C, the list becomes A B C X, then A C X B, then A X B C.
    JobNode* last = list.ListDLL_GetLast();
    list.ListDLL_AppendNode(node);
    for (JobNode* n = before;;)
    {
        // The successor must be read before the append below changes the links of n.
        JobNode* next = n->Node_GetNext();
        const bool wasLast = n == last;
        list.ListDLL_AppendNode(n);
        if (wasLast) break;
        n = next;
    }
}

float ApplicationSeconds()
{
    return float(OS_GetApplicationSeconds());
}

// The time of the last Executor_UpdateAll, shared by all executors; the flag tells whether it
// holds a value yet.
double g_PreviousUpdate = 0.0;
bool g_HasPreviousUpdate = false;
} // namespace

// ---- jobs ----

MOS_Executable::MOS_Executable() : m_StateNode(this), m_ExecutorNode(this)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    // The identifier starts as the node's own id; Executor_SetIdentifier can replace it later.
    m_Identifier.m_Value = Node_GetId();
}

MOS_Executable::~MOS_Executable()
{
    if (MOS_Executor* executor = Executable_GetExecutor())
        executor->Executor_RemoveExecutable(this, (Executable_GetFlags() & FLAG_CANCEL_ON_DESTROY) ? 1 : 0);
    // A job collected for its report has left the list of all jobs, so Executable_GetExecutor
    // finds nothing, yet it may still hang in a state list. The owner of that list leads to the
    // lock needed for unlinking.
    if (MOS_Executor* executor = static_cast<MOS_Executor*>(
            m_StateNode.Node_GetList() ? m_StateNode.Node_GetList()->ListDLL_GetOwner() : nullptr))
    {
        OS_CriticalSectionGuard lock(executor->m_ListLock);
        m_StateNode.Node_GetList()->ListBase_Unlink(&m_StateNode);
    }
    GetStaticClass()->Class_DecreaseInstanceCount();
}

const MOS_Executable::Identifier& MOS_Executable::GetInvalidIdentifier()
{
    static MOS_Static::Node<Identifier, 1> node;
    return *node.Node_GetInstance();
}

MOS_Executor* MOS_Executable::Executable_GetExecutor() const
{
    JobList* list = m_ExecutorNode.Node_GetList();
    return list ? static_cast<MOS_Executor*>(list->ListDLL_GetOwner()) : nullptr;
}

// The job must not be used after this call: it is either gone already or, if a worker is running
// it, deleted by the executor later.
void MOS_Executable::Executable_Delete()
{
    if (MOS_Executor* executor = Executable_GetExecutor())
        executor->Executor_DeleteExecutable(this);
    else
        delete this;
}

int MOS_Executable::Executable_IsDone()
{
    MOS_Executor* executor = Executable_GetExecutor();
    return executor ? executor->Executor_IsDone(this) : 0;
}

int MOS_Executable::Executable_IsCancelRequested()
{
    return OS_ReadLocked(m_Lock, m_CancelFlag);
}

// Raises a flag and stops nothing. The running step can look at it, and Executor_RunStep files the
// job as cancelled once the step returns.
void MOS_Executable::Executable_RequestCancel()
{
    OS_CriticalSectionGuard lock(m_Lock);
    m_CancelFlag = 1;
}

// ---- executor ----

MOS_Executor::MOS_Executor(const MOS_StringT<24, 1>& name, const uint32_t& flags, int32_t maximumThreads,
                           float idleTimeout, int32_t updateRate, float tickTimeLimit)
    : m_Name(name), m_Flags(flags), m_MaximumThreads(maximumThreads), m_TickTimeLimit(tickTimeLimit),
      m_UpdateRate(updateRate), m_IdleTimeout(idleTimeout), m_RegistryNode(this), m_AllJobs(this)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    // The owner is what lets a job find its executor from a list node alone.
    for (JobList& list : m_StateLists) list.ListDLL_SetOwner(this);
    // An executor with a rate of 0 or less isn't reached by Executor_UpdateAll; its owner has to
    // call Executor_Update.
    if (m_UpdateRate > 0) GetExecutorList()->ListDLL_AppendNode(&m_RegistryNode);
}

MOS_Executor::~MOS_Executor()
{
    // Threads first: no step runs on a worker thread once they are gone.
    Executor_StopThreads();
    for (JobList& list : m_StateLists)
        for (;;)
        {
            JobNode* node;
            {
                OS_CriticalSectionGuard lock(m_ListLock);
                node = list.ListDLL_GetFirst();
                if (!node) break;
                MOS_Executable* job = node->Node_GetItem();
                // Jobs are deleted here when the executor owns them or when their deletion was put
                // off during a step. The others are just unlinked, so that their own destructors
                // don't reach back to an executor that is gone.
                const bool remove = (m_Flags.load() & FLAG_OWNS_JOBS) ||
                                    (job->Executable_GetFlags() & MOS_Executable::FLAG_DELETE_PENDING);
                if (!remove)
                {
                    list.ListBase_Unlink(node);
                    m_AllJobs.ListBase_Unlink(&job->m_ExecutorNode);
                    continue;
                }
            }
            // The delete runs outside the lock scope. The job's destructor unlinks it from the
            // list, which is what moves this loop forward.
            delete node->Node_GetItem();
        }
    while (JobNode* node = m_AllJobs.ListDLL_GetFirst()) m_AllJobs.ListBase_Unlink(node);
    if (m_RegistryNode.Node_GetList()) m_RegistryNode.Node_GetList()->ListBase_Unlink(&m_RegistryNode);
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void MOS_Executor::Executor_StopThreads()
{
    for (;;)
    {
        MOS_ExecutorThread* thread;
        {
            // The lock is released before the delete: the destructor waits for the thread to end,
            // and a busy worker may still need this lock in Executor_SetThreadState. The
            // destructor also takes the thread off the list, so the loop ends.
            OS_CriticalSectionGuard lock(m_ThreadLock);
            auto* node = m_AllThreads.ListDLL_GetFirst();
            thread = node ? node->Node_GetItem() : nullptr;
        }
        if (!thread) break;
        delete thread;
    }
}

CON_ListDLL<MOS_Executor>* MOS_Executor::GetExecutorList()
{
    static MOS_Static::Node<CON_ListDLL<MOS_Executor>, 1> node;
    return node.Node_GetInstance();
}

// The next Executor_UpdateAll takes its own time as the previous one, so no executor is due in
// that call.
void MOS_Executor::Executor_ResetUpdateAll()
{
    g_HasPreviousUpdate = false;
}

void MOS_Executor::Executor_UpdateAll(float now)
{
    if (!g_HasPreviousUpdate)
    {
        g_HasPreviousUpdate = true;
        g_PreviousUpdate = now;
    }
    CON_ListDLL<MOS_Executor>* global = GetExecutorList();
    // All executors move to a local list first, so one that is created or relinked during an
    // update waits for the next call instead of being visited in this one.
    CON_ListDLL<MOS_Executor> local;
    while (auto* node = global->ListDLL_GetFirst()) local.ListDLL_AppendNode(node);
    while (auto* node = local.ListDLL_GetFirst())
    {
        MOS_Executor* executor = node->Node_GetItem();
        local.ListBase_Unlink(node);
        const double rate = double(executor->m_UpdateRate);
        // An executor is due when a multiple of its period lies between the two times. At rate 10,
        // going from 0.18 to 0.21 changes the floor from 1 to 2 and updates; 0.21 to 0.29 stays at
        // 2 and doesn't. A long gap still gives a single update.
        if (std::floor(rate * g_PreviousUpdate) != std::floor(rate * double(now)))
        {
            // The update may delete the executor, and the node is part of it; relinking it
            // afterwards would touch freed memory.
            RTTI_Reference<MOS_Executor> alive(executor);
            executor->Executor_Update(executor->m_TickTimeLimit);
            if (!alive) continue;
        }
        global->ListDLL_AppendNode(node);
    }
    g_PreviousUpdate = now;
}

MOS_ExecutorThread* MOS_Executor::Executor_CreateThread(const MOS_StringT<24, 1>& name)
{
    return new MOS_ExecutorThread(name);
}

// Like Executor_Resume, returns whether the executor was paused before the call. A step in
// progress isn't interrupted; the flag is looked at between steps.
int MOS_Executor::Executor_Pause()
{
    if (m_Flags.load() & FLAG_PAUSED) return 1;
    m_Flags.fetch_or(FLAG_PAUSED);
    return 0;
}

int MOS_Executor::Executor_Resume()
{
    if (!(m_Flags.load() & FLAG_PAUSED)) return 0;
    m_Flags.fetch_and(~uint32_t(FLAG_PAUSED));
    return 1;
}

int MOS_Executor::Executor_IsRunnable()
{
    return (!(m_Flags.load() & FLAG_PAUSED) && !Executor_IsBlocked()) ? 1 : 0;
}

MOS_Executable::Identifier MOS_Executor::Executor_ExecutableRun(MOS_Executable* job, int32_t priority,
                                                                int useThread, int deleteWhenEnded,
                                                                float delay)
{
    RTTI_Class* cls = GetClass();
    if (!job)
    {
        cls->Class_Warn("MOS_Executor::Executor_ExecutableRun",
                        MOS_StringTemp(u"we need an executable to run"));
        return MOS_Executable::GetInvalidIdentifier();
    }
    // A job belongs to one executor at a time and can be run again after it has been collected.
    if (job->m_ExecutorNode.Node_GetList())
    {
        cls->Class_Error("MOS_Executor::Executor_ExecutableRun",
                         MOS_StringTemp(u"executable already in list"));
        return MOS_Executable::GetInvalidIdentifier();
    }
    job->m_Priority = priority;
    job->m_StartTime = ApplicationSeconds() + delay;
    m_AllJobs.ListDLL_AppendNode(&job->m_ExecutorNode);
    // Settings of an earlier run are cleared, while other flags of the job, such as
    // FLAG_CANCEL_ON_DESTROY, stay.
    uint32_t flags = job->Executable_GetFlags() &
                     ~uint32_t(MOS_Executable::FLAG_USE_THREAD | MOS_Executable::FLAG_DELETE_WHEN_ENDED |
                               MOS_Executable::FLAG_DELETE_PENDING);
    // Without worker threads the wish for a thread is dropped, and the job becomes ready for the
    // updating thread.
    if (useThread && m_MaximumThreads > 0) flags |= MOS_Executable::FLAG_USE_THREAD;
    if (deleteWhenEnded) flags |= MOS_Executable::FLAG_DELETE_WHEN_ENDED;
    job->m_Flags.store(flags);
    // Even a job without delay goes through the queue; Executor_ReleaseQueued passes it on in an
    // update whose start is later than the job's start time.
    Executor_ExecutablePush(job, MOS_Executable::ES_QUEUED);
    return job->m_Identifier;
}

int MOS_Executor::Executor_ExecutablePush(MOS_Executable* job, int32_t state)
{
    return Executor_Insert(job, state, false);
}

int MOS_Executor::Executor_ExecutablePutBack(MOS_Executable* job, int32_t state)
{
    return Executor_Insert(job, state, true);
}

// Keeps a state list in falling priority. With ahead false the job goes behind those of equal
// priority, with ahead true before them: into 5 3 3 1, a new 3 goes before the 1, a returned 3
// before the first 3.
int MOS_Executor::Executor_Insert(MOS_Executable* job, int32_t state, bool ahead)
{
    if (!job) return 0;
    OS_CriticalSectionGuard lock(m_ListLock);
    // Unlinking comes before the range check on purpose for callers: pushing to ES_NONE takes the
    // job off its list and returns 0.
    if (JobList* list = job->m_StateNode.Node_GetList()) list->ListBase_Unlink(&job->m_StateNode);
    if (state < 0 || state >= MOS_Executable::ES_NONE) return 0;
    JobList& target = m_StateLists[state];
    const auto goesBefore = [job, ahead](JobNode* n)
    {
        const int32_t priority = n->Node_GetItem()->m_Priority;
        return ahead ? priority <= job->m_Priority : priority < job->m_Priority;
    };
    JobNode* before = nullptr;
    // A new job that the last one outranks or equals goes to the end without a search.
    JobNode* last = target.ListDLL_GetLast();
    if (ahead || (last && goesBefore(last)))
        for (JobNode* n = target.ListDLL_GetFirst(); n; n = n->Node_GetNext())
            if (goesBefore(n))
            {
                before = n;
                break;
            }
    InsertBefore(target, &job->m_StateNode, before);
    return 1;
}

// Merges in one pass, which needs taken in falling priority, as it comes from a state list. Taken
// jobs go ahead of equals: 5 3 merged into 4 3 gives 5 4 3 3, with the taken 3 first.
void MOS_Executor::Executor_MergeBack(JobList& taken, int32_t state)
{
    OS_CriticalSectionGuard lock(m_ListLock);
    JobList& target = m_StateLists[state];
    JobNode* cursor = target.ListDLL_GetFirst();
    while (JobNode* node = taken.ListDLL_GetFirst())
    {
        const int32_t priority = node->Node_GetItem()->m_Priority;
        while (cursor && cursor->Node_GetItem()->m_Priority > priority) cursor = cursor->Node_GetNext();
        InsertBefore(target, node, cursor);
    }
}

MOS_Executable* MOS_Executor::Executor_TakeFirst(int32_t from, int32_t to)
{
    if (from < 0 || from >= MOS_Executable::ES_NONE) return nullptr;
    // Choosing and moving happen under one lock, so two threads can't take the same job.
    // Executor_ExecutablePush enters m_ListLock again, so that lock must be recursive.
    OS_CriticalSectionGuard lock(m_ListLock);
    JobNode* node = m_StateLists[from].ListDLL_GetFirst();
    if (!node) return nullptr;
    MOS_Executable* job = node->Node_GetItem();
    Executor_ExecutablePush(job, to);
    return job;
}

int MOS_Executor::Executor_RunStep(MOS_Executable* job)
{
    // A worker woken to stop has no job and comes here with null.
    if (!job) return 0;
    // The step runs without a lock taken here, so other threads can push, cancel or take jobs
    // meanwhile.
    const int32_t code = job->Executable_Execute();
    // The list of the step's answer; any other answer fails the job.
    static constexpr struct
    {
        int32_t code;
        int32_t state;
    } kStates[] = {
        {MOS_Executable::EX_CANCELED, MOS_Executable::ES_ENDED_CANCELED},
        {MOS_Executable::EX_SUCCEEDED, MOS_Executable::ES_ENDED_SUCCEEDED},
        {MOS_Executable::EX_CONTINUE_MAIN, MOS_Executable::ES_CONTINUE_MAIN},
        {MOS_Executable::EX_WAIT_MAIN, MOS_Executable::ES_WAIT_MAIN},
        {MOS_Executable::EX_CONTINUE_THREAD, MOS_Executable::ES_CONTINUE_THREAD},
    };
    int32_t target = MOS_Executable::ES_ENDED_FAILED;
    for (const auto& entry : kStates)
        if (entry.code == code) target = entry.state;
    // A requested cancel overrides the answer of the step, even success or a wish to continue.
    if (code != MOS_Executable::EX_CANCELED && job->Executable_IsCancelRequested())
        target = MOS_Executable::ES_ENDED_CANCELED;
    Executor_ExecutablePush(job, target);
    return 1;
}

int MOS_Executor::Executor_Cancel(MOS_Executable* job)
{
    if (!job) return 0;
    // A second cancel is answered with success, without calling Executable_OnCancel again.
    if (job->Executable_IsCancelRequested() || Executor_GetState(job) == MOS_Executable::ES_ENDED_CANCELED)
        return 1;
    job->Executable_OnCancel();
    // The state is read again under the lock and acted on before it is released; otherwise a
    // worker could start or finish the job in between. A job running on a thread is merely
    // flagged, any other goes straight to the cancelled list.
    OS_CriticalSectionGuard lock(m_ListLock);
    if (Executor_GetState(job) == MOS_Executable::ES_RUNNING_THREAD)
        job->Executable_RequestCancel();
    else
        Executor_ExecutablePush(job, MOS_Executable::ES_ENDED_CANCELED);
    return 1;
}

int MOS_Executor::Executor_CancelExecutable(const MOS_Executable::Identifier& identifier)
{
    if (identifier == MOS_Executable::GetInvalidIdentifier()) return 0;
    MOS_Executable* job = Executor_FindExecutable(identifier);
    return job ? Executor_Cancel(job) : 0;
}

// Jobs already collected for their report are no longer found, since they have left m_AllJobs.
MOS_Executable* MOS_Executor::Executor_FindExecutable(const MOS_Executable::Identifier& identifier)
{
    for (JobNode* n = m_AllJobs.ListDLL_GetFirst(); n; n = n->Node_GetNext())
        if (n->Node_GetItem()->m_Identifier == identifier) return n->Node_GetItem();
    return nullptr;
}

int MOS_Executor::Executor_HasExecutable(const MOS_Executable::Identifier& identifier)
{
    return Executor_FindExecutable(identifier) ? 1 : 0;
}

// Detaches the job from both kinds of list without deleting it; ownership stays with the caller.
int MOS_Executor::Executor_RemoveExecutable(MOS_Executable* job, int cancelFirst)
{
    if (!job) return 0;
    if (cancelFirst) Executor_Cancel(job);
    // The comparison keeps a job of another executor in that executor's list.
    if (job->m_ExecutorNode.Node_GetList() == &m_AllJobs) m_AllJobs.ListBase_Unlink(&job->m_ExecutorNode);
    OS_CriticalSectionGuard lock(m_ListLock);
    if (JobList* list = job->m_StateNode.Node_GetList()) list->ListBase_Unlink(&job->m_StateNode);
    return 1;
}

int MOS_Executor::Executor_DeleteExecutable(MOS_Executable* job)
{
    if (!job) return 0;
    {
        // The check and the two marks belong under one lock: if the step ended in between, the job
        // could be reported before the pending deletion was noted.
        OS_CriticalSectionGuard lock(m_ListLock);
        if (Executor_GetState(job) == MOS_Executable::ES_RUNNING_THREAD)
        {
            // The step keeps using the job: it is cancelled now and deleted after the step.
            job->Executable_RequestCancel();
            job->m_Flags.fetch_or(MOS_Executable::FLAG_DELETE_PENDING);
            return 1;
        }
    }
    delete job;
    return 1;
}

// The state isn't stored in the job but found by comparing its list with each state list. A job
// taken off for a step on the updating thread, or held in a local list, gives ES_NONE.
int32_t MOS_Executor::Executor_GetState(MOS_Executable* job)
{
    if (!job) return MOS_Executable::ES_NONE;
    OS_CriticalSectionGuard lock(m_ListLock);
    JobList* list = job->m_StateNode.Node_GetList();
    for (int32_t i = 0; i < MOS_Executable::ES_NONE; ++i)
        if (list == &m_StateLists[i]) return i;
    return MOS_Executable::ES_NONE;
}

// Answers 1 for a job that is cancelled or asked to cancel; one that succeeded or failed gives 0.
int MOS_Executor::Executor_IsDone(MOS_Executable* job)
{
    if (!job) return 0;
    return (job->Executable_IsCancelRequested() ||
            Executor_GetState(job) == MOS_Executable::ES_ENDED_CANCELED)
               ? 1
               : 0;
}

int32_t MOS_Executor::Executor_DelayQueued(float seconds)
{
    if (seconds <= 0.0f) return 0;
    const float t = ApplicationSeconds() + seconds;
    OS_CriticalSectionGuard lock(m_ListLock);
    // The jobs are gathered first because they go back into the queued list, which is one of those
    // being emptied; emptying it directly would never end.
    JobList moved;
    for (int32_t state :
         {MOS_Executable::ES_QUEUED, MOS_Executable::ES_READY_MAIN, MOS_Executable::ES_READY_THREAD})
        while (JobNode* node = m_StateLists[state].ListDLL_GetFirst()) moved.ListDLL_AppendNode(node);
    while (JobNode* node = moved.ListDLL_GetFirst())
    {
        MOS_Executable* job = node->Node_GetItem();
        // Start times are moved later, not earlier. At time 10 with 1 second, a start of 9 becomes
        // 11 and a start of 12 stays.
        if (job->m_StartTime < t) job->m_StartTime = t;
        Executor_ExecutablePush(job, MOS_Executable::ES_QUEUED);
    }
    return m_StateLists[MOS_Executable::ES_QUEUED].ListDLL_GetCount();
}

// Asked between steps, so a long step isn't cut short and the limit can be exceeded by it.
bool MOS_Executor::Executor_DeadlineReached()
{
    return ApplicationSeconds() >= m_TickDeadline;
}

void MOS_Executor::Executor_Update(float timeLimit)
{
    m_TickStart = ApplicationSeconds();
    // FLT_MAX stands for no limit given, and the update then gets one second.
    if (timeLimit == FLT_MAX) timeLimit = 1.0f;
    m_TickDeadline = m_TickStart + timeLimit;
    {
        // Worker threads read this time when they change state, hence the lock.
        OS_CriticalSectionGuard lock(m_TimeLock);
        m_LastUpdate = m_TickStart;
    }
    // A paused or blocked executor runs no steps here but still reports jobs that have ended.
    if (Executor_IsRunnable())
    {
        // The order counts: due jobs are released first so that they can start in this update, and
        // yielded jobs return to the ready list before dispatch so that threads can pick them up
        // at once.
        Executor_ReleaseQueued();
        Executor_RunContinuations();
        Executor_RunWaiting();
        Executor_RequeueYielded();
        Executor_DispatchToThreads();
        while (Executor_IsRunnable())
        {
            MOS_Executable* job;
            {
                OS_CriticalSectionGuard lock(m_ListLock);
                JobNode* node = m_StateLists[MOS_Executable::ES_READY_MAIN].ListDLL_GetFirst();
                if (!node) break;
                job = node->Node_GetItem();
                m_StateLists[MOS_Executable::ES_READY_MAIN].ListBase_Unlink(node);
            }
            Executor_RunStep(job);
            // The deadline is tested after the step, so this loop runs at least one ready job even
            // when the earlier stages used up the time.
            if (Executor_DeadlineReached()) break;
        }
    }
    // Collecting after the steps lets jobs that ended in this update be reported in it too.
    Executor_CollectEnded();
    Executor_OnBeforeReport();
    Executor_ReportEnded(MOS_Executable::ES_REPORT_CANCELED, MOS_Executable::ER_CANCELED);
    Executor_ReportEnded(MOS_Executable::ES_REPORT_SUCCEEDED, MOS_Executable::ER_SUCCEEDED);
    Executor_ReportEnded(MOS_Executable::ES_REPORT_FAILED, MOS_Executable::ER_FAILED);
    Executor_DeleteIdleThreads();
}

void MOS_Executor::Executor_ReleaseQueued()
{
    OS_CriticalSectionGuard lock(m_ListLock);
    JobList& queued = m_StateLists[MOS_Executable::ES_QUEUED];
    for (JobNode* node = queued.ListDLL_GetFirst(); node;)
    {
        // The push moves the node to another list, so its successor has to be read before.
        JobNode* next = node->Node_GetNext();
        MOS_Executable* job = node->Node_GetItem();
        if (job->m_StartTime < m_TickStart)
            Executor_ExecutablePush(job, (job->Executable_GetFlags() & MOS_Executable::FLAG_USE_THREAD)
                                             ? MOS_Executable::ES_READY_THREAD
                                             : MOS_Executable::ES_READY_MAIN);
        node = next;
    }
}

void MOS_Executor::Executor_RunContinuations()
{
    Executor_RunMainList(MOS_Executable::ES_CONTINUE_MAIN, false);
}

void MOS_Executor::Executor_RunWaiting()
{
    Executor_RunMainList(MOS_Executable::ES_WAIT_MAIN, true);
}

// Runs the jobs found in the list at the start. A job that asks for the same state again lands in
// the emptied state list, not in taken, and so waits for the next update instead of using up this
// one.
void MOS_Executor::Executor_RunMainList(int32_t state, bool passWaiting)
{
    JobList taken;
    JobList passed;
    {
        OS_CriticalSectionGuard lock(m_ListLock);
        while (JobNode* node = m_StateLists[state].ListDLL_GetFirst()) taken.ListDLL_AppendNode(node);
    }
    while (Executor_IsRunnable())
    {
        MOS_Executable* job;
        {
            OS_CriticalSectionGuard lock(m_ListLock);
            JobNode* node = taken.ListDLL_GetFirst();
            if (!node) break;
            job = node->Node_GetItem();
            if (passWaiting && job->Executable_IsWaiting())
            {
                // A job that still waits is set aside without a step and keeps its place in the
                // order.
                passed.ListDLL_AppendNode(node);
                job = nullptr;
            }
            else
                taken.ListBase_Unlink(node);
        }
        if (job) Executor_RunStep(job);
        if (Executor_DeadlineReached()) break;
    }
    {
        // Jobs the deadline left over go behind those set aside. Both came from one sorted list,
        // front first, so the result is still sorted as Executor_MergeBack needs.
        OS_CriticalSectionGuard lock(m_ListLock);
        while (JobNode* node = taken.ListDLL_GetFirst()) passed.ListDLL_AppendNode(node);
    }
    Executor_MergeBack(passed, state);
}

void MOS_Executor::Executor_RequeueYielded()
{
    OS_CriticalSectionGuard lock(m_ListLock);
    // Yielded jobs are merged ahead of ready ones with equal priority.
    JobList taken;
    while (JobNode* node = m_StateLists[MOS_Executable::ES_CONTINUE_THREAD].ListDLL_GetFirst())
        taken.ListDLL_AppendNode(node);
    // Without worker threads a job that yields to a thread goes on on the main thread.
    Executor_MergeBack(taken, m_MaximumThreads > 0 ? MOS_Executable::ES_READY_THREAD
                                                   : MOS_Executable::ES_READY_MAIN);
}

void MOS_Executor::Executor_SetIdentifier(MOS_Executable* job, const MOS_Executable::Identifier& identifier)
{
    if (job) job->m_Identifier = identifier;
}

void MOS_Executor::Executor_SetDeleteWhenEnded(MOS_Executable* job, int on)
{
    if (!job) return;
    if (on)
        job->m_Flags.fetch_or(MOS_Executable::FLAG_DELETE_WHEN_ENDED);
    else
        job->m_Flags.fetch_and(~uint32_t(MOS_Executable::FLAG_DELETE_WHEN_ENDED));
}

// Adding i to the first state requires the three ended and the three report states to be
// consecutive and in the same order.
void MOS_Executor::Executor_CollectEnded()
{
    for (int32_t i = 0; i < 3; ++i)
    {
        OS_CriticalSectionGuard lock(m_ListLock);
        JobList& ended = m_StateLists[MOS_Executable::ES_ENDED_CANCELED + i];
        JobList& report = m_StateLists[MOS_Executable::ES_REPORT_CANCELED + i];
        while (JobNode* node = ended.ListDLL_GetFirst()) report.ListDLL_AppendNode(node);
    }
    // From here on the jobs no longer belong to the executor, so a listener may hand an ended job
    // to Executor_ExecutableRun again.
    OS_CriticalSectionGuard lock(m_ListLock);
    for (int32_t i = 0; i < 3; ++i)
        for (JobNode* n = m_StateLists[MOS_Executable::ES_REPORT_CANCELED + i].ListDLL_GetFirst(); n;
             n = n->Node_GetNext())
            m_AllJobs.ListBase_Unlink(&n->Node_GetItem()->m_ExecutorNode);
}

void MOS_Executor::Executor_ReportEnded(int32_t state, MOS_Executable::EXECUTABLE_RESULT result)
{
    for (;;)
    {
        MOS_Executable* job;
        {
            // One job is taken at a time and the lock released, so listeners are free to call the
            // executor or delete other jobs.
            OS_CriticalSectionGuard lock(m_ListLock);
            JobNode* node = m_StateLists[state].ListDLL_GetFirst();
            if (!node) return;
            job = node->Node_GetItem();
            m_StateLists[state].ListBase_Unlink(node);
        }
        if (job->Executable_GetFlags() & MOS_Executable::FLAG_DELETE_PENDING)
        {
            // Its owner deleted it while its step ran: nobody waits for a report.
            delete job;
            continue;
        }
        // The listener may delete the job itself; the reference shows that, and the flags are then
        // not read.
        RTTI_Reference<MOS_Executable> alive(job);
        Executor_OnExecutableEnded(result, job);
        if (alive && (job->Executable_GetFlags() & MOS_Executable::FLAG_DELETE_WHEN_ENDED)) delete job;
    }
}

void MOS_Executor::Executor_OnExecutableEnded(MOS_Executable::EXECUTABLE_RESULT result, MOS_Executable* job)
{
    ExecutableEnded.Event_Fire(result, job);
}

int32_t MOS_Executor::Executor_GetStateCount(int32_t state)
{
    if (state < 0 || state >= MOS_Executable::ES_NONE) return 0;
    OS_CriticalSectionGuard lock(m_ListLock);
    return m_StateLists[state].ListDLL_GetCount();
}

int32_t MOS_Executor::Executor_GetThreadCount(int32_t list)
{
    OS_CriticalSectionGuard lock(m_ThreadLock);
    // A negative list asks for all threads, 0 to 2 for one state; larger values give 0.
    if (list < 0) return m_AllThreads.ListDLL_GetCount();
    return list < 3 ? m_ThreadLists[list].ListDLL_GetCount() : 0;
}

int32_t MOS_Executor::Executor_GetJobCount()
{
    return m_AllJobs.ListDLL_GetCount();
}

// ---- worker threads ----

float MOS_Executor::Executor_GetLastUpdateTime()
{
    return OS_ReadLocked(m_TimeLock, m_LastUpdate);
}

MOS_ExecutorThread* MOS_Executor::Executor_GetIdleThread()
{
    OS_CriticalSectionGuard lock(m_ThreadLock);
    if (auto* node = m_ThreadLists[THREAD_IDLE].ListDLL_GetFirst())
    {
        // Off the idle list, the thread can't be chosen twice or removed as idle before it gets
        // its job.
        m_ThreadLists[THREAD_IDLE].ListBase_Unlink(node);
        return node->Node_GetItem();
    }
    // Idle threads are reused first; at the maximum the caller gets null and keeps the job.
    if (m_AllThreads.ListDLL_GetCount() >= m_MaximumThreads) return nullptr;
    MOS_StringT<24, 1> name("MOS_Executor (");
    name += m_Name;
    name += ") - Thread Nr. ";
    // The count is taken before the thread joins, so the first one is number 0, the same number
    // ExecutorThread_Start works out after linking it.
    name += MOS_StringT<24, 1>(int32_t(m_AllThreads.ListDLL_GetCount()));
    MOS_ExecutorThread* thread = Executor_CreateThread(name);
    if (!thread) return nullptr;
    if (!thread->ExecutorThread_Start(this, m_AllThreads))
    {
        // No system thread: the job waits for the next tick instead of going to a dead thread.
        delete thread;
        return nullptr;
    }
    return thread;
}

int MOS_Executor::Executor_SetThreadState(MOS_ExecutorThread* thread, int32_t state)
{
    if (!thread) return 0;
    OS_CriticalSectionGuard lock(m_ThreadLock);
    // Stopping is final: a thread in that list can't become idle or busy again.
    if (thread->m_StateNode.Node_GetList() == &m_ThreadLists[THREAD_STOPPING])
        return state == THREAD_STOPPING;
    if (auto* list = thread->m_StateNode.Node_GetList()) list->ListBase_Unlink(&thread->m_StateNode);
    // A thread that left the executor joins no list again.
    if (thread->m_AllThreadsNode.Node_GetList() != &m_AllThreads) return 0;
    if (state < THREAD_IDLE || state > THREAD_STOPPING) return 0;
    // The time is that of the last update, not the current clock, and is what the idle timeout
    // counts from.
    thread->m_LastStateChange = Executor_GetLastUpdateTime();
    m_ThreadLists[state].ListDLL_AppendNode(&thread->m_StateNode);
    return 1;
}

// Once off m_AllThreads, the thread is refused by Executor_SetThreadState, so a worker still
// finishing can't list itself again.
int MOS_Executor::Executor_RemoveThread(MOS_ExecutorThread* thread)
{
    if (!thread) return 0;
    OS_CriticalSectionGuard lock(m_ThreadLock);
    if (auto* list = thread->m_AllThreadsNode.Node_GetList())
        list->ListBase_Unlink(&thread->m_AllThreadsNode);
    if (auto* list = thread->m_StateNode.Node_GetList()) list->ListBase_Unlink(&thread->m_StateNode);
    return 1;
}

void MOS_Executor::Executor_DispatchToThreads()
{
    const float t = Executor_GetLastUpdateTime();
    // Moving to ES_NONE takes the job off the ready list, so no worker can take it while a thread
    // is being found.
    MOS_Executable* job = Executor_TakeFirst(MOS_Executable::ES_READY_THREAD, MOS_Executable::ES_NONE);
    while (job)
    {
        MOS_ExecutorThread* thread = Executor_IsRunnable() ? Executor_GetIdleThread() : nullptr;
        if (!thread)
        {
            // Put back ahead of its equals, the job keeps its turn.
            Executor_ExecutablePutBack(job, MOS_Executable::ES_READY_THREAD);
            return;
        }
        thread->ExecutorThread_Assign(job, t);
        job = Executor_TakeFirst(MOS_Executable::ES_READY_THREAD, MOS_Executable::ES_NONE);
    }
}

void MOS_Executor::Executor_DeleteIdleThreads()
{
    // FLT_MAX keeps idle threads for the life of the executor.
    if (m_IdleTimeout == FLT_MAX) return;
    OS_CriticalSectionGuard lock(m_ThreadLock);
    if (m_AllThreads.ListDLL_GetCount() == 0) return;
    // The search starts over after each delete, because the node it stood on is gone.
    for (;;)
    {
        MOS_ExecutorThread* expired = nullptr;
        for (auto* node = m_ThreadLists[THREAD_IDLE].ListDLL_GetFirst(); node; node = node->Node_GetNext())
            if (node->Node_GetItem()->ExecutorThread_IsIdleTooLong(m_TickStart, m_IdleTimeout))
            {
                expired = node->Node_GetItem();
                break;
            }
        if (!expired) return;
        // An idle thread ends without taking the thread lock.
        delete expired;
    }
}

MOS_ExecutorThread::MOS_ExecutorThread(const MOS_StringT<24, 1>& name)
    : m_Name(name), m_AllThreadsNode(this), m_StateNode(this)
{
}

MOS_ExecutorThread::~MOS_ExecutorThread()
{
    if (!m_Stopping.load())
    {
        // Leaving the lists comes first, so the executor can't hand this thread another job while
        // it stops.
        if (m_Executor) m_Executor->Executor_RemoveThread(this);
        m_Stopping.store(1);
        // The stop event is set before the work event: a worker woken by the second must already
        // see the first, or it would go back to waiting.
        m_StopEvent.Set();
        m_WorkEvent.Set();
        // The worker uses the members of this object until Run returns, so destruction has to wait
        // for it.
        Thread_WaitForEnd();
    }
    if (m_Executor) m_Executor->Executor_RemoveThread(this);
}

int MOS_ExecutorThread::ExecutorThread_Start(MOS_Executor* executor, CON_ListDLL<MOS_ExecutorThread>& list)
{
    // Set before the start, as Run uses the executor from its first step.
    m_Executor = executor;
    list.ListDLL_AppendNode(&m_AllThreadsNode);
    // The system keeps 15 bytes of a name: the executor's name cut to fit, then the number.
    std::string full;
    for (int32_t i = 0; i < m_Name.StringMemory_GetLength(); ++i) full += char(m_Name[i]);
    std::string number = std::to_string(list.ListDLL_GetCount() - 1);
    std::string executorName;
    for (int32_t i = 0; i < executor->Executor_GetName().StringMemory_GetLength(); ++i)
        executorName += char(executor->Executor_GetName()[i]);
    // One byte goes to the space. For number 0, room is 15 - 2 = 13, so BackgroundWorker becomes
    // "BackgroundWor 0".
    const std::size_t room = 15 - (number.size() + 1);
    if (executorName.size() > room) executorName.resize(room);
    const std::string systemName = executorName + " " + number;
    if (Start(full.c_str(), systemName.c_str())) return 1;
    // Undoes the link, so the failed thread doesn't count towards the maximum.
    list.ListBase_Unlink(&m_AllThreadsNode);
    m_Executor = nullptr;
    return 0;
}

void MOS_ExecutorThread::ExecutorThread_Assign(MOS_Executable* job, float time)
{
    if (m_Executor) m_Executor->Executor_SetThreadState(this, MOS_Executor::THREAD_BUSY);
    m_LastStateChange = time;
    // The job must be in place before the event is set, since the woken worker reads it without a
    // lock.
    m_CurrentJob = job;
    // Marked as running on a thread, the job is from now on flagged by a cancel or delete instead
    // of being moved or freed.
    if (job && m_Executor) m_Executor->Executor_ExecutablePush(job, MOS_Executable::ES_RUNNING_THREAD);
    m_WorkEvent.Set();
}

int MOS_ExecutorThread::ExecutorThread_IsIdleTooLong(float now, float idleTimeout) const
{
    if (idleTimeout == FLT_MAX || m_LastStateChange == FLT_MAX) return 0;
    // The limit itself isn't too long yet: with a last change at 10 and a timeout of 5, time 15
    // gives 0 and 15.5 gives 1.
    return now > m_LastStateChange + idleTimeout ? 1 : 0;
}

int32_t MOS_ExecutorThread::Run()
{
    // The first job comes through ExecutorThread_Assign; later ones may be taken from the ready
    // list without going idle.
    m_WorkEvent.Wait(OS_Event::INFINITE_WAIT);
    m_Executor->Executor_RunStep(m_CurrentJob);
    m_CurrentJob = nullptr;
    while (!m_StopEvent.Wait(0))
    {
        // When paused, the worker takes nothing and goes idle like one without work.
        if (m_Executor->Executor_IsRunnable())
            m_CurrentJob = m_Executor->Executor_TakeFirst(MOS_Executable::ES_READY_THREAD,
                                                          MOS_Executable::ES_RUNNING_THREAD);
        if (!m_CurrentJob)
        {
            // The reset has to come before the thread is listed as idle. From then on a job can be
            // assigned, and a later reset would wipe out its wake-up.
            m_WorkEvent.Reset();
            // A stop set before the reset would otherwise be lost with its wake-up.
            if (m_StopEvent.Wait(0)) break;
            m_Executor->Executor_SetThreadState(this, MOS_Executor::THREAD_IDLE);
        }
        // A worker that took a job itself passes at once, since the event stays set from its last
        // wake-up; one that went idle sleeps here until it is assigned a job or stopped.
        m_WorkEvent.Wait(OS_Event::INFINITE_WAIT);
        m_Executor->Executor_RunStep(m_CurrentJob);
        m_CurrentJob = nullptr;
    }
    return 0;
}
