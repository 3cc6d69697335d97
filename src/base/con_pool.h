// CON_PoolD: a pool of T objects made in whole blocks, handed out from a stack of free elements.
// Reset frees every block at once; taken elements are never given back one by one.
#pragma once

#include "base/con_array.h"

#include <cstdint>
#include <memory>
#include <vector>

template <class T> class CON_PoolD
{
public:
    CON_PoolD() = default;
    CON_PoolD(const CON_PoolD&) = delete;
    CON_PoolD& operator=(const CON_PoolD&) = delete;

    // Frees every block, sets the growth step and, for a count above 0, makes one block of it.
    void Reset(int32_t count, int32_t step)
    {
        m_Free.clear();
        m_Blocks.clear();
        m_Capacity = 0;
        m_Step = step;
        if (count > 0) Extend(count);
    }
    // A block of count new elements, taken after those already free; 0 is the fatal stop with
    // checks on and does nothing with checks off.
    void Extend(int32_t count)
    {
        if (count <= 0)
        {
            CON_Check(true, "CON_PoolD::Extend()", "Extension size of array must be > 0.");
            return;
        }
        m_Blocks.push_back(std::make_unique<T[]>(size_t(count)));
        T* block = m_Blocks.back().get();
        m_Free.insert(m_Free.begin(), size_t(count), nullptr);
        for (int32_t i = 0; i < count; ++i) m_Free[size_t(i)] = block + (count - 1 - i);
        m_Capacity += count;
    }
    // The top free element, extending by the growth step first when none is free; null when the
    // step is 0 and none is free.
    T* Take()
    {
        if (m_Free.empty())
        {
            if (m_Step <= 0) return nullptr;
            Extend(m_Step);
        }
        T* element = m_Free.back();
        m_Free.pop_back();
        return element;
    }

    int32_t GetNumOfFree() const { return int32_t(m_Free.size()); }
    int32_t GetCapacity() const { return m_Capacity; }
    int32_t GetStep() const { return m_Step; }

private:
    std::vector<std::unique_ptr<T[]>> m_Blocks;
    std::vector<T*> m_Free;
    int32_t m_Capacity = 0;
    int32_t m_Step = 0;
};
