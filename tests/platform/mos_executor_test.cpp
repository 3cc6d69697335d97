/*
 * Runs scripted jobs on MOS_Executor under a clock moved by hand and checks order, states,
 * reports, threads and deletion. A job enters through Executor_ExecutableRun, waits until it is
 * due, and is then stepped by Executor_Update on the main thread or by a worker thread; its end
 * reaches the Recorder through ExecutableEnded during a tick. Worker threads run in real time, so
 * tests hold them with events and wait for their results with WaitUntil. ScriptJob counts its
 * living objects, which shows when an executor deletes a job.
 */
#include "platform/mos_executor.h"
#include "port/kernel/kernel_thread.h"
#include "thread_test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <functional>
#include <string>
#include <vector>

namespace
{
// A job whose steps return the codes of a script, one per step.
class ScriptJob : public MOS_Executable
{
public:
    explicit ScriptJob(std::vector<int32_t> codes, std::function<void()> onStep = {})
        : m_Codes(std::move(codes)), m_OnStep(std::move(onStep))
    {
        ++s_Live;
    }
    ~ScriptJob() override { --s_Live; }
    int32_t Executable_Execute() override
    {
        // Runs first, so a hook that waits on an event holds the job in the middle of its step,
        // with the member writes below still to come.
        if (m_OnStep) m_OnStep();
        m_ThreadName = port::kernel::GetCurrentThreadName();
        // The first step reads index 0. Past the end of the script a step succeeds, so a job with
        // the empty script {} ends well after one step.
        const size_t step = size_t(m_Steps++);
        return step < m_Codes.size() ? m_Codes[step] : EX_SUCCEEDED;
    }
    std::vector<int32_t> m_Codes;
    std::function<void()> m_OnStep;
    // Atomic because a worker thread may count a step while the test thread reads the number.
    std::atomic<int> m_Steps{0};
    std::string m_ThreadName;
    // Shared by all tests in the program, so tests that cannot expect 0 compare with a value taken
    // earlier.
    static inline std::atomic<int> s_Live{0};
};

class Recorder : public RTTI_Node
{
public:
    void OnEnded(const EVS_RecordT<const MOS_Executable::EXECUTABLE_RESULT, MOS_Executable*>& r)
    {
        results.push_back(r.Arg<0>());
        // Only the address is kept: a job run with the delete flag is gone after its report, so do
        // not follow these pointers later.
        jobs.push_back(r.Arg<1>());
    }
    std::vector<int> results;
    std::vector<MOS_Executable*> jobs;
    EVS_HandlerTemplate<Recorder> handler;
};

class ExecutorTest : public ::testing::Test
{
protected:
    void SetUp() override { OS_Thread::Thread_SetMainThread(); }
    // With threads at 0, steps run on the main thread inside Executor_Update. The fixture keeps
    // ownership, so the returned pointer is valid until owned is cleared or the test ends.
    MOS_Executor* Make(const char16_t* name, int32_t threads, float idleTimeout = FLT_MAX, int32_t rate = 60)
    {
        auto* executor = new MOS_Executor(MOS_StringT<24, 1>(name), MOS_Executor::FLAG_OWNS_JOBS, threads,
                                          idleTimeout, rate, FLT_MAX);
        EVS_Connect(executor->ExecutableEnded, executor, &recorder, recorder.handler, &Recorder::OnEnded, 0);
        owned.emplace_back(executor);
        return executor;
    }
    // A tick a millisecond later, so that jobs queued before it are due.
    void Tick(MOS_Executor* executor)
    {
        clock.Advance(0.001);
        executor->Executor_Update(FLT_MAX);
    }
    ManualClock clock;
    Recorder recorder;
    // Declared last and so destroyed first: the executors go while the clock and the recorder
    // connected to them still exist.
    std::vector<std::unique_ptr<MOS_Executor>> owned;
};
} // namespace

TEST_F(ExecutorTest, PriorityOrderAndReleaseInTheNextTick)
{
    MOS_Executor* executor = Make(u"Main", 0);
    std::vector<int> order;
    ScriptJob* jobs[3];
    const int32_t priorities[3] = {0, 5, 5};
    for (int i = 0; i < 3; ++i)
    {
        // The hook captures i by value because it runs long after this loop. After the job, the
        // run call below takes the priority, the use-thread flag, the flag to delete the job after
        // its report, and the delay in seconds.
        jobs[i] = new ScriptJob({MOS_Executable::EX_SUCCEEDED}, [&order, i] { order.push_back(i); });
        // Use thread on an executor without threads: the job runs on the main thread.
        EXPECT_NE(executor->Executor_ExecutableRun(jobs[i], priorities[i], 1, 1, 0.0f),
                  MOS_Executable::GetInvalidIdentifier());
    }
    EXPECT_EQ(executor->Executor_GetState(jobs[0]), MOS_Executable::ES_QUEUED);
    executor->Executor_Update(FLT_MAX); // same time as the queuing: nothing due
    EXPECT_TRUE(order.empty());
    Tick(executor);
    // Priority 5 goes before 0, and equal priorities keep their queuing order: 1, 2, then 0.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(recorder.results, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(ScriptJob::s_Live.load(), 0); // deleted after the report
}

TEST_F(ExecutorTest, StepCodesAndStates)
{
    struct Case
    {
        std::vector<int32_t> codes;
        // states[n] belongs to the step that returned codes[n], as one tick runs one step. The
        // bare codes 6 and -1 must end the job as failed instead of leaving it queued.
        std::vector<int32_t> states; // after each tick
        int result;
    } cases[] = {
        {{MOS_Executable::EX_CONTINUE_MAIN, MOS_Executable::EX_SUCCEEDED},
         {MOS_Executable::ES_CONTINUE_MAIN, MOS_Executable::ES_ENDED_SUCCEEDED},
         MOS_Executable::ER_SUCCEEDED},
        {{MOS_Executable::EX_WAIT_MAIN, MOS_Executable::EX_FAILED},
         {MOS_Executable::ES_WAIT_MAIN, MOS_Executable::ES_ENDED_FAILED},
         MOS_Executable::ER_FAILED},
        {{MOS_Executable::EX_CANCELED}, {MOS_Executable::ES_ENDED_CANCELED}, MOS_Executable::ER_CANCELED},
        {{6}, {MOS_Executable::ES_ENDED_FAILED}, MOS_Executable::ER_FAILED},
        {{-1}, {MOS_Executable::ES_ENDED_FAILED}, MOS_Executable::ER_FAILED},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.codes[0]);
        recorder.results.clear();
        MOS_Executor* executor = Make(u"States", 0);
        auto* job = new ScriptJob(c.codes);
        executor->Executor_ExecutableRun(job, 0, 0, 0, 0.0f); // kept after its end
        for (int32_t state : c.states)
        {
            Tick(executor);
            // Ended jobs are collected in the tick after the one that ended them.
            if (state < MOS_Executable::ES_ENDED_CANCELED)
            {
                // The condition relies on the order of the state values: the ended states start at
                // ES_ENDED_CANCELED. An ended job has already left the executor here and would
                // show ES_NONE.
                EXPECT_EQ(executor->Executor_GetState(job), state);
            }
        }
        // A main-thread step that ends the job is reported in the same tick.
        EXPECT_EQ(recorder.results, std::vector<int>{c.result});
        EXPECT_EQ(executor->Executor_GetState(job), MOS_Executable::ES_NONE);
        EXPECT_EQ(job->Executable_GetExecutor(), nullptr);
        // Reported jobs belong to no executor and may be queued again.
        EXPECT_NE(executor->Executor_ExecutableRun(job, 0, 0, 1, 0.0f),
                  MOS_Executable::GetInvalidIdentifier());
        // A job that is already queued is refused with the invalid identifier. The accepted run
        // above never gets a tick; the job is deleted with its executor when the fixture goes.
        EXPECT_EQ(executor->Executor_ExecutableRun(job, 0, 0, 1, 0.0f),
                  MOS_Executable::GetInvalidIdentifier());
    }
}

TEST_F(ExecutorTest, MainThreadStepsShareTheTickBudget)
{
    MOS_Executor* executor = Make(u"Budget", 0);
    std::vector<ScriptJob*> jobs;
    for (int i = 0; i < 3; ++i)
    {
        // The step itself moves the clock by 0.6 s, so its cost is exact and no real time passes.
        jobs.push_back(new ScriptJob({MOS_Executable::EX_SUCCEEDED}, [this] { clock.Advance(0.6); }));
        executor->Executor_ExecutableRun(jobs.back(), 0, 0, 0, 0.0f);
    }
    Tick(executor); // 1 second: two steps of 0.6 s reach the deadline, the third waits
    // After the first step 0.6 s are used, which leaves room to start another; after the second it
    // is 1.2 s, so the third is not started. A running step is never cut short.
    EXPECT_EQ(jobs[0]->m_Steps.load() + jobs[1]->m_Steps.load(), 2);
    // Ready, not queued: the job was due and had been picked up, and only the budget kept it from
    // running.
    EXPECT_EQ(executor->Executor_GetState(jobs[2]), MOS_Executable::ES_READY_MAIN);
    Tick(executor);
    EXPECT_EQ(jobs[2]->m_Steps.load(), 1);
    // These were run without the delete flag and have been reported, so they belong to the test
    // again.
    for (ScriptJob* job : jobs) delete job;
}

TEST_F(ExecutorTest, DelayPauseAndCancelBeforeRunning)
{
    MOS_Executor* executor = Make(u"Delay", 0);
    auto* a = new ScriptJob({});
    auto* b = new ScriptJob({});
    executor->Executor_ExecutableRun(a, 0, 0, 0, 2.0f);
    executor->Executor_ExecutableRun(b, 0, 0, 0, 0.0f);
    EXPECT_EQ(executor->Executor_DelayQueued(0.0f), 0);
    // Both jobs are counted, even a, whose own delay is longer. At 1.5 s the new delay of 1 s has
    // passed for b, while a still waits for its 2 s.
    EXPECT_EQ(executor->Executor_DelayQueued(1.0f), 2);
    clock.Advance(1.5);
    executor->Executor_Update(FLT_MAX);
    EXPECT_EQ(b->m_Steps.load(), 1);
    EXPECT_EQ(a->m_Steps.load(), 0); // its own delay is longer
    EXPECT_EQ(recorder.results, std::vector<int>{MOS_Executable::ER_SUCCEEDED});
    EXPECT_EQ(executor->Executor_Pause(), 0);
    EXPECT_EQ(executor->Executor_Pause(), 1);
    EXPECT_EQ(executor->Executor_CancelExecutable(a->Executable_GetIdentifier()), 1);
    EXPECT_EQ(executor->Executor_CancelExecutable(MOS_Executable::GetInvalidIdentifier()), 0);
    // Now at 2.5 s, past the 2 s of a, so a missing step can no longer be put down to its delay.
    clock.Advance(1.0);
    executor->Executor_Update(FLT_MAX); // paused: no step, but the cancelled job is reported
    EXPECT_EQ(a->m_Steps.load(), 0);
    EXPECT_EQ(a->Executable_GetExecutor(), nullptr);
    EXPECT_EQ(recorder.results,
              (std::vector<int>{MOS_Executable::ER_SUCCEEDED, MOS_Executable::ER_CANCELED}));
    EXPECT_EQ(executor->Executor_Resume(), 1);
    EXPECT_EQ(executor->Executor_Resume(), 0);
    delete a;
    delete b;
}

TEST_F(ExecutorTest, UpdateAllTicksByRate)
{
    // The state behind Executor_UpdateAll is static and outlives a test; without the reset, the
    // call that ticks none might already have been used up.
    MOS_Executor::Executor_ResetUpdateAll();
    MOS_Executor* fast = Make(u"Fast", 0, FLT_MAX, 60);
    MOS_Executor* never = Make(u"Never", 0, FLT_MAX, 0);
    auto* a = new ScriptJob({});
    auto* b = new ScriptJob({});
    fast->Executor_ExecutableRun(a, 0, 0, 0, 0.0f);
    never->Executor_ExecutableRun(b, 0, 0, 0, 0.0f);
    clock.Advance(0.1);
    MOS_Executor::Executor_UpdateAll(0.1f); // the first call ticks none
    EXPECT_EQ(a->m_Steps.load(), 0);
    MOS_Executor::Executor_UpdateAll(0.2f);
    EXPECT_EQ(a->m_Steps.load(), 1);
    EXPECT_EQ(b->m_Steps.load(), 0);
    // With rate 0 the executor is passed over by Executor_UpdateAll, so b stays in it. That is why
    // only a is deleted below: b goes with its executor.
    EXPECT_EQ(never->Executor_GetJobCount(), 1);
    delete a;
}

TEST_F(ExecutorTest, OneThreadRunsJobsInTurnAndIsNamed)
{
    MOS_Executor* executor = Make(u"SampleLoader", 1);
    OS_Event gate(1, 0);
    // Holds the only worker thread, so the second job cannot be placed during the tick.
    auto* first = new ScriptJob({}, [&] { gate.Wait(OS_Event::INFINITE_WAIT); });
    auto* second = new ScriptJob({});
    executor->Executor_ExecutableRun(first, 0, 1, 0, 0.0f);
    executor->Executor_ExecutableRun(second, 0, 1, 0, 0.0f);
    Tick(executor);
    EXPECT_EQ(executor->Executor_GetThreadCount(-1), 1);
    EXPECT_EQ(executor->Executor_GetState(second),
              MOS_Executable::ES_READY_THREAD); // put back: no thread free
    gate.Set();
    // The thread takes the second job itself, without another tick.
    ASSERT_TRUE(
        WaitUntil([&] { return executor->Executor_GetStateCount(MOS_Executable::ES_ENDED_SUCCEEDED) == 2; }));
    // A thread is named after its executor, with a space and a number counted from 0. Equal names
    // show that one thread ran both jobs.
    EXPECT_EQ(first->m_ThreadName, "SampleLoader 0");
    EXPECT_EQ(second->m_ThreadName, "SampleLoader 0");
    ASSERT_TRUE(WaitUntil([&] { return executor->Executor_GetThreadCount(MOS_Executor::THREAD_IDLE) == 1; }));
    // Steps ended on a worker thread are reported by the next tick, on the main thread. The jobs
    // may be deleted only after it, as the executor still lists them until then.
    Tick(executor);
    EXPECT_EQ(recorder.results.size(), 2u);
    delete first;
    delete second;
}

TEST_F(ExecutorTest, IdleThreadsAreDeletedAndNumbersReused)
{
    // Up to two threads, each removed after more than 1 s without work. Threads are made when a
    // job needs one, so a single job leaves the count at 1.
    MOS_Executor* executor = Make(u"Idle", 2, 1.0f);
    std::vector<std::string> names;
    auto runOne = [&]
    {
        auto* job = new ScriptJob({});
        executor->Executor_ExecutableRun(job, 0, 1, 1, 0.0f);
        Tick(executor);
        ASSERT_TRUE(
            WaitUntil([&] { return executor->Executor_GetThreadCount(MOS_Executor::THREAD_IDLE) == 1; }));
        // The job carries the delete flag but can still be read: it is deleted after its report,
        // and no tick has run since its step.
        names.push_back(job->m_ThreadName);
    };
    runOne();
    clock.Advance(1.0); // tick start = idle time + 1: not later, kept
    executor->Executor_Update(FLT_MAX);
    EXPECT_EQ(executor->Executor_GetThreadCount(-1), 1);
    // The extra millisecond takes the idle time to 1.001 s, past the limit of 1 s, and the thread
    // is removed.
    Tick(executor);
    EXPECT_EQ(executor->Executor_GetThreadCount(-1), 0);
    runOne();
    // The second job needed a new thread, which got the number 0 that the removed one had freed.
    EXPECT_EQ(names, (std::vector<std::string>{"Idle 0", "Idle 0"}));
}

// Cancel and delete while a worker thread runs the step: the step ends, the job is reported as
// cancelled, or, when its owner deleted it, deleted after the step without a report.
TEST_F(ExecutorTest, CancelAndDeleteDuringARunningStep)
{
    for (int deleteIt = 0; deleteIt < 2; ++deleteIt)
    {
        SCOPED_TRACE(deleteIt);
        recorder.results.clear();
        MOS_Executor* executor = Make(u"Cancel", 1);
        // inStep tells the test that the step has begun, and gate keeps it from ending until the
        // test allows it.
        OS_Event inStep(1, 0), gate(1, 0);
        auto* job = new ScriptJob({MOS_Executable::EX_SUCCEEDED},
                                  [&]
                                  {
                                      inStep.Set();
                                      gate.Wait(OS_Event::INFINITE_WAIT);
                                  });
        // The step goes on using the job after the delete: it writes its thread name afterwards.
        executor->Executor_ExecutableRun(job, 0, 1, 0, 0.0f);
        // Taken after the job was made, so it includes the job; its deletion must later give
        // before - 1.
        const int before = ScriptJob::s_Live.load();
        Tick(executor);
        // Without this wait the worker might not have started the step, and the cancel or delete
        // would meet a job that is not running.
        inStep.Wait(OS_Event::INFINITE_WAIT);
        EXPECT_EQ(executor->Executor_GetState(job), MOS_Executable::ES_RUNNING_THREAD);
        if (deleteIt)
        {
            job->Executable_Delete();
            EXPECT_EQ(ScriptJob::s_Live.load(), before); // not yet
        }
        else
        {
            EXPECT_EQ(executor->Executor_Cancel(job), 1);
            // Done as soon as it is cancelled, although its step is still held at the gate.
            EXPECT_EQ(job->Executable_IsDone(), 1);
        }
        gate.Set();
        // The step returns EX_SUCCEEDED, yet the job ends as cancelled: a cancel or delete made
        // during a step outweighs the code it returns.
        ASSERT_TRUE(WaitUntil(
            [&] { return executor->Executor_GetStateCount(MOS_Executable::ES_ENDED_CANCELED) == 1; }));
        Tick(executor);
        if (deleteIt)
        {
            EXPECT_TRUE(recorder.results.empty());
            EXPECT_EQ(ScriptJob::s_Live.load(), before - 1);
        }
        else
        {
            EXPECT_EQ(recorder.results, std::vector<int>{MOS_Executable::ER_CANCELED});
            delete job;
        }
    }
}

TEST_F(ExecutorTest, DestroyingStopsThreadsBeforeDeletingJobs)
{
    MOS_Executor* executor = Make(u"Destroy", 2);
    const int before = ScriptJob::s_Live.load();
    OS_Event inStep(1, 0), gate(1, 0);
    std::atomic<int> stepEnded{0};
    // The code asks for another step, so this job is still unfinished when its executor is
    // destroyed.
    auto* running = new ScriptJob({MOS_Executable::EX_CONTINUE_THREAD},
                                  [&]
                                  {
                                      inStep.Set();
                                      gate.Wait(OS_Event::INFINITE_WAIT);
                                      stepEnded = 1;
                                  });
    executor->Executor_ExecutableRun(running, 0, 1, 0, 0.0f);
    // Its delay of 100 s keeps this one queued, so the destructor meets one running and one
    // waiting job. Neither has the delete flag; they are deleted because the executor owns its
    // jobs.
    executor->Executor_ExecutableRun(new ScriptJob({}), 0, 0, 0, 100.0f);
    Tick(executor);
    inStep.Wait(OS_Event::INFINITE_WAIT);
    // The gate needs another thread, because clearing owned blocks this one until the step is
    // over. It does not matter whether the gate opens before or during that wait.
    FunctionThread opener([&] { gate.Set(); });
    ASSERT_EQ(opener.Start("Opener"), 1);
    owned.clear(); // waits for the step, then deletes both jobs
    // Set by the last statement of the hook, so 1 means the destructor returned only after the
    // hook had finished.
    EXPECT_EQ(stepEnded.load(), 1);
    EXPECT_EQ(ScriptJob::s_Live.load(), before);
}
