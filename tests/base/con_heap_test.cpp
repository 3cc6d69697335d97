// The binary heap of pointers by key: pop order for both orders, with pushes between pops.
#include "base/con_heap.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct HeapItem
{
    float m_Key;
};
} // namespace

TEST(Heap, PopsInKeyOrderForBothOrders)
{
    std::vector<HeapItem> items = {{5}, {1}, {9}, {3}, {7}, {2}, {8}, {2}, {6}};
    for (int32_t order : {0, 1})
    {
        SCOPED_TRACE(order);
        CON_Heap<HeapItem> heap(order);
        heap.Heap_Reset(4);
        EXPECT_EQ(heap.Heap_Pop(), nullptr);
        for (HeapItem& item : items) heap.Heap_Push(&item);
        ASSERT_EQ(heap.Heap_GetCount(), 9);
        std::vector<float> keys;
        while (HeapItem* top = heap.Heap_Pop())
        {
            keys.push_back(top->m_Key);
            // A quartered key goes back in once, as the coarsener's plan does.
            if (top->m_Key >= 8.0f)
            {
                top->m_Key *= 0.25f;
                heap.Heap_Push(top);
            }
        }
        const std::vector<float> expected =
            order == 0 ? std::vector<float>{9, 8, 7, 6, 5, 3, 2.25f, 2, 2, 2, 1}
                       : std::vector<float>{1, 2, 2, 3, 5, 6, 7, 8, 2, 9, 2.25f};
        EXPECT_EQ(keys, expected);
        heap.Heap_Reset(0);
        EXPECT_EQ(heap.Heap_GetCount(), 0);
        items = {{5}, {1}, {9}, {3}, {7}, {2}, {8}, {2}, {6}};
    }
}
