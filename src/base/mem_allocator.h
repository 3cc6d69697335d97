// Allocator facade of the base library: heap blocks from the memory system and the allocator lock
// under which a block pointer is taken out of the field that owns it.
#pragma once

#include "base/mem_heap.h"
#include "base/mos_static.h"
#include "base/os_critical_section.h"

#include <cstdint>
#include <new>
#include <type_traits>

class MEM_Allocator
{
public:
    virtual ~MEM_Allocator() = default;

    // The one allocator, built on first use and never destroyed: threads that still run while the
    // process exits keep allocating.
    static MEM_Allocator* GetInstance()
    {
        alignas(MEM_Allocator) static unsigned char storage[sizeof(MEM_Allocator)];
        static MEM_Allocator* const allocator = new (storage) MEM_Allocator();
        return allocator;
    }
    // The allocator lock, built on first use and never destroyed, as the allocator.
    static OS_CriticalSection* Allocator_GetLock()
    {
        alignas(OS_CriticalSection) static unsigned char storage[sizeof(OS_CriticalSection)];
        static OS_CriticalSection* const lock = new (storage) OS_CriticalSection();
        return lock;
    }

    // A block of size bytes from the memory system; never null.
    static void* Allocator_Alloc(uint32_t size)
    {
        GetInstance();
        return MEM_HeapAlloc(size);
    }
    // Gives a block back; null is ignored.
    static void Allocator_Free(void* block)
    {
        GetInstance();
        if (block) MEM_HeapFree(block);
    }
    static void Allocator_Lock() { Allocator_GetLock()->CriticalSection_Enter(); }
    static void Allocator_Unlock() { Allocator_GetLock()->CriticalSection_Leave(); }

    // Takes the block out of its owner field under the lock and frees it after the lock is left.
    template <class P> static void Allocator_FreeAndClear(P** field)
    {
        GetInstance();
        Allocator_Lock();
        P* block = *field;
        if (!block)
        {
            Allocator_Unlock();
            return;
        }
        *field = nullptr;
        Allocator_Unlock();
        MEM_HeapFree(const_cast<void*>(static_cast<const void*>(block)));
    }

    // The start of the block that holds object (its most derived object for polymorphic types).
    template <class T> static void* BlockOf(T* object)
    {
        if constexpr (std::is_polymorphic_v<T>)
            return const_cast<void*>(dynamic_cast<const volatile void*>(object));
        else
            return const_cast<void*>(static_cast<const volatile void*>(object));
    }

    // Destroys an object made in a block of Allocator_Alloc and frees the block; 0 for null, else 1.
    template <class T> static int Allocator_Delete(T* object)
    {
        GetInstance();
        if (!object) return 0;
        Allocator_Lock();
        Allocator_Unlock();
        void* block = BlockOf(object);
        object->~T();
        MEM_HeapFree(block);
        return 1;
    }

    // As Allocator_FreeAndClear, running the object's destructor after the lock is left.
    template <class T> static void Allocator_DeleteAndClear(T** field)
    {
        GetInstance();
        Allocator_Lock();
        T* object = *field;
        if (!object)
        {
            Allocator_Unlock();
            return;
        }
        *field = nullptr;
        Allocator_Unlock();
        void* block = BlockOf(object);
        object->~T();
        MEM_HeapFree(block);
    }
};
