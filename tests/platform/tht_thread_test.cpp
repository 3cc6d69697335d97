#include "base/mos_terminate.h"
#include "platform/os_execution_buffer.h"
#include "platform/os_global_events.h"
#include "platform/tht_thread.h"
#include "port/kernel/kernel_thread.h"
#include "protocol/anw_marshaler_base.h"
#include "thread_test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace
{
class Job : public THT_Thread
{
public:
    explicit Job(std::function<int(Job&)> body) : m_Body(std::move(body)) {}
    ~Job() override
    {
        Thread_Cancel();
        Thread_WaitForEnd();
    }
    int Thread_RunCommands() override { return m_Body(*this); }
    std::function<int(Job&)> m_Body;
    std::atomic<int> entered{0};
    std::atomic<int> waitResult{-1};
};

// The main thread's phase: holds the application lock.
class JobTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OS_Thread::Thread_SetMainThread();
        OS_EnterApplicationLock();
    }
    void TearDown() override
    {
        OS_LeaveApplicationLock();
        OS_Thread::Thread_DeleteFinished();
    }
    // Lets the job run until the condition holds (the main thread waits outside the lock).
    template <class F> bool YieldUntil(F condition)
    {
        return WaitUntil(
            [&]
            {
                OS_YieldApplicationLock();
                return condition();
            });
    }
    ManualClock clock;
};
} // namespace

// A job that waits for the lock holds the turnstile: the main thread leaving and entering again at
// once cannot overtake it, so the whole job runs in between.
TEST_F(JobTest, TurnstileLetsTheWaitingJobIn)
{
    std::atomic<int> mainBack{0};
    std::atomic<int> ranBeforeMainCameBack{-1};
    Job job(
        [&](Job&)
        {
            ranBeforeMainCameBack = mainBack.load() ? 0 : 1;
            return 1;
        });
    ASSERT_EQ(job.Thread_StartJob("TurnstileJob"), 1);
    ASSERT_TRUE(WaitUntil([] { return OS_GetApplicationLockWaiters() == 1; }));
    OS_LeaveApplicationLock();
    OS_AcquireApplicationLock();
    mainBack = 1;
    EXPECT_EQ(ranBeforeMainCameBack.load(), 1);
    EXPECT_EQ(job.Thread_GetJobState(), THT_Thread::JOB_SUCCEEDED);
}

// A command posted for the main thread that ends in a fatal stop while the main thread enters the
// lock: the entry fails and leaves the lock free, so that a job waiting for it runs, and the next
// entry does not wait behind that job for ever.
TEST_F(JobTest, AFatalStopInAPostedCommandLeavesTheLockFree)
{
    class Stop : public OS_ExecutionBuffer::Command
    {
    public:
        void Command_Execute() override { throw MOS_TerminateException{0}; }
    };
    OS_LeaveApplicationLock();
    OS_ExecutionBuffer::GetInstance().ExecutionBuffer_Post(new Stop);
    EXPECT_THROW(OS_EnterApplicationLock(), MOS_TerminateException);
    std::atomic<int> ran{0};
    Job job(
        [&](Job&)
        {
            ran = 1;
            return 1;
        });
    ASSERT_EQ(job.Thread_StartJob("AfterStopJob"), 1);
    EXPECT_TRUE(WaitUntil([&] { return job.Thread_GetJobState() == THT_Thread::JOB_SUCCEEDED; }));
    EXPECT_EQ(ran.load(), 1);
    OS_EnterApplicationLock();
}

// The main thread cancels a running job from outside the lock (a window's message handler runs
// there): the cancel waits without taking the lock for itself, so that afterwards another job
// runs to its end while the main thread stays outside.
TEST_F(JobTest, ACancelFromOutsideTheLockLeavesTheLockFree)
{
    Job cancelled(
        [](Job& self)
        {
            self.entered = 1;
            self.Thread_WaitForFlag(nullptr, 1000.0f);
            return 1;
        });
    ASSERT_EQ(cancelled.Thread_StartJob("CancelledJob"), 1);
    ASSERT_TRUE(YieldUntil([&] { return cancelled.entered.load() == 1; }));
    OS_LeaveApplicationLock();
    cancelled.Thread_Cancel();
    EXPECT_EQ(cancelled.Thread_GetJobState(), THT_Thread::JOB_CANCELLED);
    EXPECT_EQ(OS_HoldsApplicationLock(), 0);
    Job next([](Job&) { return 1; });
    ASSERT_EQ(next.Thread_StartJob("NextJob"), 1);
    ASSERT_TRUE(WaitUntil([&] { return next.Thread_GetJobState() == THT_Thread::JOB_SUCCEEDED; }));
    OS_EnterApplicationLock();
}

// A holder that enters again does not queue at the turnstile behind a job that waits for the lock
// it holds; its yield gives up every level, so that the job gets in.
TEST_F(JobTest, ANestedEntryPassesTheTurnstileAndItsYieldLetsTheJobIn)
{
    std::atomic<int> ran{0};
    Job job(
        [&](Job&)
        {
            ran = 1;
            return 1;
        });
    ASSERT_EQ(job.Thread_StartJob("NestedJob"), 1);
    ASSERT_TRUE(WaitUntil([] { return OS_GetApplicationLockWaiters() == 1; }));
    OS_EnterApplicationLock();
    EXPECT_EQ(OS_HoldsApplicationLock(), 2);
    EXPECT_EQ(ran.load(), 0);
    OS_YieldApplicationLock();
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(job.Thread_GetJobState(), THT_Thread::JOB_SUCCEEDED);
    EXPECT_EQ(OS_HoldsApplicationLock(), 2);
    OS_LeaveApplicationLock();
}

TEST_F(JobTest, EndStatesOfAJob)
{
    struct Case
    {
        int result;
        int cancel;
        int32_t state;
    } cases[] = {
        {1, 0, THT_Thread::JOB_SUCCEEDED}, {0, 0, THT_Thread::JOB_FAILED}, {1, 1, THT_Thread::JOB_CANCELLED}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.state);
        Job job(
            [&](Job& self)
            {
                self.entered = 1;
                self.waitResult = self.Thread_WaitForFlag(nullptr, 1000.0f);
                return c.result;
            });
        ASSERT_EQ(job.Thread_StartJob("StateJob"), 1);
        EXPECT_EQ(job.Thread_StartJob("StateJob"), 0); // runs already
        ASSERT_TRUE(YieldUntil([&] { return job.entered.load() == 1; }));
        if (c.cancel)
            job.Thread_Cancel(); // waits with the lock yielded until the job stopped
        else
        {
            clock.Advance(1000.0);
            ASSERT_TRUE(YieldUntil([&] { return job.Thread_GetJobState() != THT_Thread::JOB_RUNNING; }));
        }
        EXPECT_EQ(job.waitResult.load(), 0);
        EXPECT_EQ(job.Thread_GetJobState(), c.state);
    }
}

TEST_F(JobTest, WaitForFlagChecksTimeFirstThenFlagAndConnection)
{
    struct Lost : ANW_Marshaler_Base
    {
        Lost() : ANW_Marshaler_Base(nullptr) {}
        int Marshaler_IsConnected() override { return 0; }
        int ProcessMessage(const MOS_StringT<24, 1>&) override { return 0; }
        void Marshaler_SendLogin() override {}
    } lost;
    THT_Thread::FlagRecord flag;
    flag.flag = 1;
    std::atomic<int> zeroTime{-1}, flagSet{-1}, connection{-1};
    Job job(
        [&](Job& self)
        {
            zeroTime = self.Thread_WaitForFlag(&flag, 0.0f);
            flagSet = self.Thread_WaitForFlag(&flag, 10.0f);
            flag.flag = 0;
            connection = self.Thread_WaitForFlag(&flag, 10.0f, [&] { return lost.Marshaler_IsConnected(); });
            return 1;
        });
    ASSERT_EQ(job.Thread_StartJob("FlagJob"), 1);
    ASSERT_TRUE(YieldUntil([&] { return job.Thread_GetJobState() == THT_Thread::JOB_SUCCEEDED; }));
    EXPECT_EQ(zeroTime.load(), 0);
    EXPECT_EQ(flagSet.load(), 1);
    EXPECT_EQ(connection.load(), 0);
}

TEST_F(JobTest, ShutDownRequestCancelsARunningJob)
{
    Job job(
        [&](Job& self)
        {
            self.entered = 1;
            self.Thread_WaitForFlag(nullptr, 1000.0f);
            return 1;
        });
    ASSERT_EQ(job.Thread_StartJob("ShutdownJob"), 1);
    ASSERT_TRUE(YieldUntil([&] { return job.entered.load() == 1; }));
    OS_GlobalEvents* hub = OS_GlobalEvents::GetInstance();
    hub->RequestShutDown.Event_Fire(MOS_StringT<24, 1>(u"test"), 0);
    EXPECT_EQ(job.Thread_GetJobState(), THT_Thread::JOB_CANCELLED);
    EXPECT_EQ(hub->RequestShutDown.Event_GetHandlerCount(), 0); // disconnected at its end
}

TEST_F(JobTest, JobWhoseThreadCannotStartFails)
{
    MOS_CheckFlag = 0;
    Job job([](Job&) { return 1; });
    port::kernel::SetThreadStartFault(1, 11);
    EXPECT_EQ(job.Thread_StartJob("NoThread"), 0);
    EXPECT_EQ(job.Thread_GetJobState(), THT_Thread::JOB_FAILED);
    job.Thread_Cancel(); // returns: nothing runs
    EXPECT_EQ(job.Thread_StartJob("NowAThread"), 1);
    ASSERT_TRUE(YieldUntil([&] { return job.Thread_GetJobState() == THT_Thread::JOB_SUCCEEDED; }));
    MOS_CheckFlag = 1;
}

TEST_F(JobTest, DeletingARunningJobCancelsIt)
{
    std::atomic<int> returned{0};
    auto* job = new Job(
        [&](Job& self)
        {
            self.entered = 1;
            self.Thread_WaitForFlag(nullptr, 1000.0f);
            returned = 1;
            return 1;
        });
    ASSERT_EQ(job->Thread_StartJob("DeletedJob"), 1);
    ASSERT_TRUE(YieldUntil([&] { return job->entered.load() == 1; }));
    delete job;
    EXPECT_EQ(returned.load(), 1);
}
