#include "platform/os_critical_section_string.h"

#include "runtime/rtti_node.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

TEST(CriticalSectionString, ReentrantPerNameAndOwner)
{
    RTTI_Class* owner = RTTI_Node::GetStaticClass();
    OS_CriticalSectionString a(owner, u"c:\\x.txt");
    a.CriticalSection_Enter();
    a.CriticalSection_Enter();
    EXPECT_EQ(2, a.CriticalSectionString_GetDepth());

    // Another name, or the same name under another owner, is another lock.
    std::atomic<int> taken{0};
    std::thread other(
        [&]
        {
            OS_CriticalSectionStringScope otherName(owner, u"c:\\y.txt");
            OS_CriticalSectionStringScope otherOwner(nullptr, u"c:\\x.txt");
            taken = 1;
        });
    other.join();
    EXPECT_EQ(1, taken.load());

    // The same name waits until every level is left.
    std::thread same(
        [&]
        {
            OS_CriticalSectionStringScope lock(owner, u"c:\\x.txt");
            taken = 2;
        });
    a.CriticalSection_Leave();
    EXPECT_TRUE(a.CriticalSectionString_IsAssigned());
    const int before = taken.load();
    a.CriticalSection_Leave();
    EXPECT_FALSE(a.CriticalSectionString_IsAssigned());
    same.join();
    EXPECT_EQ(1, before);
    EXPECT_EQ(2, taken.load());

    OS_CriticalSectionString unassigned;
    unassigned.CriticalSection_Enter(); // nothing to take
    unassigned.CriticalSection_Leave();
    EXPECT_EQ(0, unassigned.CriticalSectionString_GetDepth());
}
