#include "platform/os_critical_section_string.h"
#include "thread_test_util.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
int g_OwnerA, g_OwnerB;
OS_CriticalSectionStringController* Registry()
{
    return OS_CriticalSectionStringController::GetInstance();
}
} // namespace

TEST(OS_CriticalSectionString, EntriesAreSharedReleasedAndReused)
{
    const int32_t freeAtStart = Registry()->CriticalSectionStringController_GetFreeCount();
    EXPECT_GE(freeAtStart, 8);
    {
        OS_CriticalSectionString empty;
        empty.CriticalSectionString_Assign(MOS_StringTemp(u""), &g_OwnerA);
        EXPECT_EQ(empty.CriticalSectionString_GetEntry(), nullptr);
        empty.CriticalSection_Enter();
        empty.CriticalSection_Leave();
        EXPECT_EQ(empty.CriticalSectionString_GetDepth(), 0);
    }
    {
        OS_CriticalSectionString first, second, other, upper, any;
        first.CriticalSectionString_Assign(MOS_StringTemp(u"c:\\data\\file.des"), &g_OwnerA);
        second.CriticalSectionString_Assign(MOS_StringTemp(u"c:\\data\\file.des"), &g_OwnerA);
        EXPECT_EQ(first.CriticalSectionString_GetEntry(), second.CriticalSectionString_GetEntry());
        EXPECT_EQ(first.CriticalSectionString_GetEntry()->m_UseCount, 2);
        other.CriticalSectionString_Assign(MOS_StringTemp(u"c:\\data\\file.des"), &g_OwnerB);
        EXPECT_NE(other.CriticalSectionString_GetEntry(), first.CriticalSectionString_GetEntry());
        upper.CriticalSectionString_Assign(MOS_StringTemp(u"C:\\DATA\\FILE.DES"), &g_OwnerA);
        EXPECT_NE(upper.CriticalSectionString_GetEntry(), first.CriticalSectionString_GetEntry());
        any.CriticalSectionString_Assign(MOS_StringTemp(u"c:\\data\\file.des"), nullptr); // any owner
        EXPECT_NE(any.CriticalSectionString_GetEntry(), nullptr);
        EXPECT_EQ(Registry()->CriticalSectionStringController_GetInUseCount(), 3);

        // The second holder's entry stays in use until both released it.
        first.CriticalSection_Enter();
        first.CriticalSection_Enter();
        EXPECT_EQ(first.CriticalSectionString_GetDepth(), 3);
    } // destroying a holder of depth 3 leaves three times and releases
    EXPECT_EQ(Registry()->CriticalSectionStringController_GetInUseCount(), 0);
    EXPECT_EQ(Registry()->CriticalSectionStringController_GetFreeCount(), freeAtStart);
}

TEST(OS_CriticalSectionString, SamePathTakesTurnsAcrossThreads)
{
    std::atomic<int> inside{0}, overlap{0};
    auto work = [&]
    {
        for (int i = 0; i < 200; ++i)
        {
            OS_CriticalSectionString holder;
            holder.CriticalSectionString_Assign(MOS_StringTemp(u"shared.txt"), &g_OwnerA);
            if (inside.fetch_add(1) != 0) overlap = 1;
            inside.fetch_sub(1);
        }
    };
    FunctionThread a(work), b(work);
    ASSERT_EQ(a.Start("A"), 1);
    ASSERT_EQ(b.Start("B"), 1);
    a.Thread_WaitForEnd();
    b.Thread_WaitForEnd();
    EXPECT_EQ(overlap.load(), 0);
    EXPECT_EQ(Registry()->CriticalSectionStringController_GetInUseCount(), 0);
}
