/*
 * Checks that a pool hands out elements from its free stack, grows by its step once the stack is
 * empty, and terminates on an extension by nothing while checks are on.
 */
#include "base/con_pool.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

struct PoolFixture : ::testing::Test
{
    void SetUp() override
    {
        MOS_CheckFlag = 1;
        MOS_Terminate_SetHooks(MOS_TerminateHooks{});
        MOS_RecoveryPoint_Set();
    }
    // One test sets MOS_CheckFlag to 0, so the flag goes back to 1 here for whatever runs next in
    // the process.
    void TearDown() override
    {
        MOS_RecoveryPoint_Clear();
        MOS_CheckFlag = 1;
    }
};

TEST_F(PoolFixture, ElementsComeFromTheFreeStackAndTheStepGrowsIt)
{
    CON_PoolD<std::string> pool;
    EXPECT_EQ(pool.Take(), nullptr); // no step, nothing free
    pool.Reset(2, 3);
    std::string* a = pool.Take();
    std::string* b = pool.Take();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(pool.GetNumOfFree(), 0);
    *a = "kept";
    std::string* c = pool.Take(); // a new block of the step
    ASSERT_NE(c, nullptr);
    // 2 from the Reset plus a step of 3; one of the new three is already taken, which leaves 2
    // free.
    EXPECT_EQ(pool.GetCapacity(), 5);
    EXPECT_EQ(pool.GetNumOfFree(), 2);
    EXPECT_EQ(*a, "kept");

    // An extension goes below the elements already free.
    pool.Extend(4);
    std::string* d = pool.Take();
    // The two left from the step come out before the four new ones: 2 + 4 - 1 leaves 5.
    EXPECT_EQ(d, c + 1);
    EXPECT_EQ(pool.GetNumOfFree(), 5);

    pool.Reset(1, 0);
    EXPECT_EQ(pool.GetCapacity(), 1);
    EXPECT_NE(pool.Take(), nullptr);
    EXPECT_EQ(pool.Take(), nullptr);
}

TEST_F(PoolFixture, AnExtensionByNothingStops)
{
    CON_PoolD<int> pool;
    EXPECT_THROW(pool.Extend(0), MOS_TerminateException);
    EXPECT_EQ(std::u16string(MOS_TerminateWhereText), u"CON_PoolD::Extend()");
    EXPECT_EQ(std::u16string(MOS_TerminateMessageText), u"Extension size of array must be > 0.");
    MOS_CheckFlag = 0;
    // With checks off the same call returns and leaves the capacity alone.
    pool.Extend(0);
    EXPECT_EQ(pool.GetCapacity(), 0);
}

} // namespace
