// CON_Stack_FIFOD<T>: a first-in-first-out queue in a ring buffer that grows on request.
#pragma once

#include "base/con_array.h"
#include "base/mem_allocator.h"

#include <cstdint>
#include <cstring>

template <class T> class CON_Stack_FIFOD
{
    static_assert(CON_IsPlain<T>, "CON_Stack_FIFOD holds plain entries");

public:
    CON_Stack_FIFOD() = default;
    // Releases the ring without touching the entries.
    virtual ~CON_Stack_FIFOD() { MEM_Allocator::Allocator_Free(m_Buffer); }
    CON_Stack_FIFOD(const CON_Stack_FIFOD&) = delete;
    CON_Stack_FIFOD& operator=(const CON_Stack_FIFOD&) = delete;

    // Changes the capacity; keep retains the entries in queue order when they fit, else the
    // queue becomes empty.
    void Stack_Resize(uint32_t capacity, int keep)
    {
        if (capacity == m_Capacity)
        {
            if (!keep)
            {
                m_Read = m_Write = m_Buffer;
                m_Count = 0;
            }
            return;
        }
        T* ring = capacity ? static_cast<T*>(MEM_Allocator::Allocator_Alloc(uint32_t(capacity * sizeof(T))))
                           : nullptr;
        uint32_t count = 0;
        if (keep && m_Count > 0 && ring && capacity >= m_Count)
        {
            Wrap(m_Read);
            Wrap(m_Write);
            if (m_Read < m_Write)
                std::memcpy(static_cast<void*>(ring), m_Read, size_t(m_Write - m_Read) * sizeof(T));
            else
            {
                const size_t tail = size_t(m_End - m_Read);
                std::memcpy(static_cast<void*>(ring), m_Read, tail * sizeof(T));
                std::memcpy(static_cast<void*>(ring + tail), m_Buffer, size_t(m_Write - m_Buffer) * sizeof(T));
            }
            count = m_Count;
        }
        MEM_Allocator::Allocator_Free(m_Buffer);
        m_Buffer = m_Read = ring;
        m_Write = ring + count;
        m_End = ring + capacity;
        m_Capacity = capacity;
        m_Count = count;
    }

    // Appends an entry; grows the ring by growth slots when it is full.
    void Stack_Push(const T& entry, uint32_t growth = 16)
    {
        if (m_Count == m_Capacity) Stack_Resize(m_Capacity + growth, 1);
        ++m_Count;
        Wrap(m_Write);
        *m_Write++ = entry;
    }
    // Takes the oldest entry; the queue must not be empty.
    T Stack_Pop()
    {
        --m_Count;
        Wrap(m_Read);
        return *m_Read++;
    }

    uint32_t Stack_GetCount() const { return m_Count; }
    uint32_t Stack_GetCapacity() const { return m_Capacity; }
    bool Stack_IsEmpty() const { return m_Count == 0; }

private:
    // A position that reached the end moves to the first slot before it is used.
    void Wrap(T*& position)
    {
        if (position == m_End) position = m_Buffer;
    }

    T* m_Buffer = nullptr;
    T* m_Read = nullptr;
    T* m_Write = nullptr;
    T* m_End = nullptr;
    uint32_t m_Capacity = 0;
    uint32_t m_Count = 0;
};
