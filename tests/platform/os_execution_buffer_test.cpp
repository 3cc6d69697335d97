#include "base/con_stack_fifod.h"
#include "platform/os_execution_buffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<int> g_Ran;
int g_Deleted = 0;

class Record : public OS_ExecutionBuffer::Command
{
public:
    Record(int value, OS_ExecutionBuffer* postAgain = nullptr) : m_Value(value), m_PostAgain(postAgain) {}
    ~Record() override { ++g_Deleted; }
    void Command_Execute() override
    {
        g_Ran.push_back(m_Value);
        if (m_PostAgain) m_PostAgain->ExecutionBuffer_Post(new Record(m_Value + 1000));
    }
    int m_Value;
    OS_ExecutionBuffer* m_PostAgain;
};
} // namespace

TEST(OS_ExecutionBuffer, RunsInPostingOrderAndGrowsBy16)
{
    g_Ran.clear();
    g_Deleted = 0;
    OS_ExecutionBuffer buffer;
    buffer.ExecutionBuffer_ExecuteAll(); // nothing pending
    for (int i = 0; i < 16; ++i) buffer.ExecutionBuffer_Post(new Record(i));
    EXPECT_EQ(buffer.ExecutionBuffer_GetCapacity(), 16u);
    buffer.ExecutionBuffer_Post(new Record(16, &buffer)); // posts one more while running
    EXPECT_EQ(buffer.ExecutionBuffer_GetCapacity(), 32u);
    buffer.ExecutionBuffer_ExecuteAll();
    std::vector<int> expected;
    for (int i = 0; i <= 16; ++i) expected.push_back(i);
    expected.push_back(1016);
    EXPECT_EQ(g_Ran, expected);
    EXPECT_EQ(g_Deleted, 18);

    // Clearing and destroying delete without running.
    g_Ran.clear();
    buffer.ExecutionBuffer_Post(new Record(1));
    buffer.ExecutionBuffer_Clear();
    {
        OS_ExecutionBuffer other;
        other.ExecutionBuffer_Post(new Record(2));
    }
    EXPECT_TRUE(g_Ran.empty());
    EXPECT_EQ(g_Deleted, 20);
}

TEST(CON_Stack_FIFOD, WrapsAndKeepsOrderWhenResized)
{
    CON_Stack_FIFOD<int> queue;
    int next = 0, expect = 0;
    // Posts and takes so that the positions wrap around the ring several times.
    for (int round = 0; round < 5; ++round)
    {
        for (int i = 0; i < 7; ++i) queue.Stack_Push(next++);
        for (int i = 0; i < 7; ++i) EXPECT_EQ(queue.Stack_Pop(), expect++);
    }
    EXPECT_EQ(queue.Stack_GetCapacity(), 16u);
    while (queue.Stack_GetCount() < queue.Stack_GetCapacity()) queue.Stack_Push(next++); // full, wrapped
    queue.Stack_Resize(40, 1);
    EXPECT_EQ(queue.Stack_GetCapacity(), 40u);
    while (!queue.Stack_IsEmpty()) EXPECT_EQ(queue.Stack_Pop(), expect++);
    EXPECT_EQ(expect, next);

    queue.Stack_Push(1);
    queue.Stack_Resize(40, 0); // same capacity, not kept: empty
    EXPECT_EQ(queue.Stack_GetCount(), 0u);
    queue.Stack_Push(1);
    queue.Stack_Push(2);
    queue.Stack_Resize(1, 1); // too small to keep: dropped
    EXPECT_EQ(queue.Stack_GetCount(), 0u);
}
