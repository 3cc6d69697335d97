// A binary heap of pointers ordered by the float member m_Key of the items it points at. The
// heap owns nothing. One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

template <class T> class CON_Heap
{
public:
    // Order 0 keeps the largest key on top, any other value the smallest.
    explicit CON_Heap(int32_t order = 0) : m_Order(order) {}

    void Heap_SetOrder(int32_t order) { m_Order = order; }
    // Empties the heap and reserves room for count items.
    void Heap_Reset(int32_t count)
    {
        m_Items.clear();
        if (count > 0) m_Items.reserve(size_t(count));
    }
    void Heap_Push(T* item)
    {
        m_Items.push_back(item);
        Heap_SiftUp(int32_t(m_Items.size()) - 1);
    }
    // The top item, taken out; null when empty.
    T* Heap_Pop()
    {
        if (m_Items.empty()) return nullptr;
        T* top = m_Items.front();
        m_Items.front() = m_Items.back();
        m_Items.pop_back();
        if (!m_Items.empty()) Heap_SiftDown(0);
        return top;
    }
    T* Heap_GetTop() const { return m_Items.empty() ? nullptr : m_Items.front(); }
    int32_t Heap_GetCount() const { return int32_t(m_Items.size()); }

    void Heap_SiftUp(int32_t i)
    {
        while (i > 0)
        {
            const int32_t parent = (i - 1) / 2;
            if (!Heap_IsAbove(m_Items[size_t(i)], m_Items[size_t(parent)])) return;
            std::swap(m_Items[size_t(i)], m_Items[size_t(parent)]);
            i = parent;
        }
    }
    void Heap_SiftDown(int32_t i)
    {
        const int32_t n = int32_t(m_Items.size());
        for (;;)
        {
            int32_t best = i;
            const int32_t left = 2 * i + 1, right = left + 1;
            if (left < n && Heap_IsAbove(m_Items[size_t(left)], m_Items[size_t(best)])) best = left;
            if (right < n && Heap_IsAbove(m_Items[size_t(right)], m_Items[size_t(best)])) best = right;
            if (best == i) return;
            std::swap(m_Items[size_t(i)], m_Items[size_t(best)]);
            i = best;
        }
    }

private:
    bool Heap_IsAbove(const T* a, const T* b) const { return m_Order == 0 ? a->m_Key > b->m_Key : a->m_Key < b->m_Key; }

    int32_t m_Order;
    std::vector<T*> m_Items;
};
