#include "base/os_critical_section.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(CriticalSection, ReenteredLockMustBeLeftAsOftenAsEntered)
{
    OS_CriticalSection lock;
    std::atomic<int> stage{0};
    std::atomic<int> entered{0};
    lock.CriticalSection_Enter();
    lock.CriticalSection_Enter();
    std::thread other(
        [&]
        {
            stage = 1;
            lock.CriticalSection_Enter();
            entered = 1;
            lock.CriticalSection_Leave();
        });
    while (stage == 0) std::this_thread::yield();
    lock.CriticalSection_Leave();
    // Still held once: the other thread cannot have entered.
    for (int i = 0; i < 1000; ++i) std::this_thread::yield();
    EXPECT_EQ(entered.load(), 0);
    lock.CriticalSection_Leave();
    other.join();
    EXPECT_EQ(entered.load(), 1);
}

namespace
{
// Counts what a guard does to its lock.
class CountingLock : public OS_CriticalSectionBase
{
public:
    void CriticalSection_Enter() override { ++m_Enters; }
    void CriticalSection_Leave() override { ++m_Leaves; }
    int m_Enters = 0;
    int m_Leaves = 0;
};
} // namespace

TEST(CriticalSection, GuardOverANullLockDoesNothing)
{
    CountingLock counting;
    {
        OS_CriticalSectionGuard<CountingLock> none(static_cast<CountingLock*>(nullptr));
        OS_CriticalSectionGuard<CountingLock> outer(&counting);
        OS_CriticalSectionGuard<CountingLock> inner(&counting);
        EXPECT_EQ(counting.m_Enters, 2);
        EXPECT_EQ(counting.m_Leaves, 0);
    }
    EXPECT_EQ(counting.m_Leaves, 2);
}

TEST(CriticalSection, TwoGuardsOnOneThreadMustBothEndBeforeAnotherThreadEnters)
{
    OS_CriticalSection lock;
    std::atomic<int> stage{0};
    std::atomic<int> entered{0};
    std::thread other;
    {
        OS_CriticalSectionGuard outer(&lock);
        {
            OS_CriticalSectionGuard inner(&lock);
            other = std::thread(
                [&]
                {
                    stage = 1;
                    OS_CriticalSectionGuard guard(&lock);
                    entered = 1;
                });
            while (stage == 0) std::this_thread::yield();
        }
        // The outer guard still holds the lock.
        for (int i = 0; i < 1000; ++i) std::this_thread::yield();
        EXPECT_EQ(entered.load(), 0);
    }
    other.join();
    EXPECT_EQ(entered.load(), 1);
}

TEST(CriticalSection, ScopedLockLeaves)
{
    OS_CriticalSection lock;
    {
        OS_CriticalSectionGuard guard(lock);
    }
    std::atomic<int> got{0};
    std::thread t(
        [&]
        {
            lock.CriticalSection_Enter();
            got = 1;
            lock.CriticalSection_Leave();
        });
    t.join();
    EXPECT_EQ(got.load(), 1);
}

TEST(CriticalSection, ExcludesOtherThreadsUnderContention)
{
    OS_CriticalSection lock;
    long counter = 0;
    auto work = [&]
    {
        for (int i = 0; i < 20000; ++i)
        {
            lock.CriticalSection_Enter();
            lock.CriticalSection_Enter();
            const long seen = counter;
            counter = seen + 1;
            lock.CriticalSection_Leave();
            lock.CriticalSection_Leave();
        }
    };
    std::thread threads[4] = {std::thread(work), std::thread(work), std::thread(work), std::thread(work)};
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 80000);
}
