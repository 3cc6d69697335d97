// Growable arrays: CON_DynamicAllocator (element block and capacity), CON_Array1D (with a count),
// CON_Array1DpD (owned pointers),
// CON_Array2D (a width by height grid of plain elements) and CON_Array3D (x by y by z, x fastest).
#pragma once

#include "base/mem_allocator.h"
#include "base/mem_heap.h"
#include "base/mos_terminate.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

// The first capacity of an empty array: 200 bytes' worth of elements unless a type says otherwise.
template <class T> struct CON_ArrayTraits
{
    static constexpr int32_t MinCapacity = static_cast<int32_t>(200 / sizeof(T));
};

// Plain elements are moved as bytes and never constructed; others are built with their block.
template <class T>
inline constexpr bool CON_IsPlain = std::is_trivially_copyable_v<T>&& std::is_trivially_destructible_v<T>;

inline void CON_Check(bool failed, const char* where, const char* message)
{
    if (failed && MOS_CheckFlag)
    {
        MOS_CheckFlag = 0;
        MOS_Terminate(where, message);
    }
}

template <class T, int G = 0> class CON_DynamicAllocator
{
public:
    CON_DynamicAllocator() = default;
    ~CON_DynamicAllocator() { DynamicAllocator_Release(); }
    CON_DynamicAllocator(const CON_DynamicAllocator&) = delete;
    CON_DynamicAllocator& operator=(const CON_DynamicAllocator&) = delete;

    void DynamicAllocator_Init()
    {
        m_Items = nullptr;
        m_Capacity = 0;
    }

    // Grows the block to hold at least capacity elements, keeping the first retain ones; never shrinks.
    void EnsureCapacity(int32_t capacity, int32_t retain)
    {
        CON_Check(capacity < 0, "CON_DynamicAllocator::EnsureCapacity()", "_Capacity negativ");
        CON_Check(retain < 0, "CON_DynamicAllocator::EnsureCapacity()", "_NumOfRetain negativ");
        if (capacity <= m_Capacity) return;
        int64_t grown;
        if (m_Capacity <= 0)
            grown = std::max<int64_t>(capacity, CON_ArrayTraits<T>::MinCapacity);
        else
        {
            grown = m_Capacity;
            while (grown < capacity) grown = grown < 1000000 ? grown * 2 : grown + 1000000;
        }
        const int32_t newCapacity = grown > INT32_MAX ? capacity : static_cast<int32_t>(grown);
        T* block = NewBlock(newCapacity);
        const int32_t keep = std::max(0, std::min({newCapacity, retain, m_Capacity}));
        if (keep > 0)
        {
            if constexpr (CON_IsPlain<T>)
                std::memcpy(static_cast<void*>(block), m_Items, size_t(keep) * sizeof(T));
            else
                for (int32_t i = 0; i < keep; ++i) block[i] = m_Items[i];
        }
        DynamicAllocator_Release();
        m_Items = block;
        m_Capacity = newCapacity;
    }

    // Gives the block back and takes a fresh one of capacity elements (contents not kept).
    void Reconstruct(int32_t capacity)
    {
        DynamicAllocator_Release();
        m_Capacity = capacity;
        if (capacity > 0) m_Items = NewBlock(capacity);
        CON_Check(capacity != 0 && !m_Items, "CON_DynamicAllocator::Reconstruct()", "Out of memory");
    }

    // Destroys class elements last to first and frees the block (owner field cleared under the lock).
    void DynamicAllocator_Release()
    {
        MEM_Allocator::Allocator_Lock();
        T* block = m_Items;
        m_Items = nullptr;
        MEM_Allocator::Allocator_Unlock();
        if (!block) return;
        if constexpr (!CON_IsPlain<T>)
            for (int32_t i = m_Capacity; i-- > 0;) std::destroy_at(block + i);
        MEM_HeapFree(block);
        m_Capacity = 0;
    }

    T* DynamicAllocator_GetItems() const { return m_Items; }
    int32_t DynamicAllocator_GetCapacity() const { return m_Capacity; }

private:
    T* NewBlock(int32_t capacity)
    {
        const size_t bytes = size_t(capacity) * sizeof(T);
        void* p;
        if constexpr (G != 0)
            p = MEM_HeapAllocMovable(bytes, reinterpret_cast<void**>(&m_Items));
        else
        {
            MEM_Allocator::GetInstance();
            p = MEM_HeapAlloc(bytes);
        }
        T* block = static_cast<T*>(p);
        if constexpr (!CON_IsPlain<T>)
            for (int32_t i = 0; i < capacity; ++i) new (block + i) T();
        return block;
    }

    T* m_Items = nullptr;
    int32_t m_Capacity = 0;
};

template <class T, int G = 0> class CON_Array1D
{
public:
    CON_Array1D() = default;
    CON_Array1D(const CON_Array1D&) = delete;
    CON_Array1D& operator=(const CON_Array1D&) = delete;

    // Sets the count; keep retains the old elements. Negative counts are a consistency failure.
    void Resize(int32_t count, int32_t keep)
    {
        CON_Check(count < 0, "CON_Array1::Resize()", "Negative size not allowed");
        if (count < 0) count = 0;
        m_Storage.EnsureCapacity(count, keep ? m_Count : 0);
        m_Count = count;
    }

    void EnsureCapacity(int32_t capacity, int32_t retain) { m_Storage.EnsureCapacity(capacity, retain); }

    // Appends a copy of element (which may be an element of this array).
    CON_Array1D& Array_Append(const T& element)
    {
        T* items = m_Storage.DynamicAllocator_GetItems();
        if (items && &element >= items && &element < items + m_Storage.DynamicAllocator_GetCapacity())
        {
            const T copy = element;
            return Array_Append(copy);
        }
        m_Storage.EnsureCapacity(m_Count + 1, m_Count);
        ++m_Count;
        T& last = m_Storage.DynamicAllocator_GetItems()[m_Count - 1];
        if (&last != &element) last = element;
        return *this;
    }

    // The append of the byte and unit arrays, under its own name.
    CON_Array1D& DynamicAllocator_Append(const T& element) { return Array_Append(element); }

    // Drops every element's place; the block is kept.
    void Array_Clear() { m_Count = 0; }

    int32_t Array_GetCount() const { return m_Count; }
    int32_t Array_GetCapacity() const { return m_Storage.DynamicAllocator_GetCapacity(); }
    T* Array_GetItems() const { return m_Storage.DynamicAllocator_GetItems(); }
    T& operator[](int32_t index) { return m_Storage.DynamicAllocator_GetItems()[index]; }
    const T& operator[](int32_t index) const { return m_Storage.DynamicAllocator_GetItems()[index]; }
    T* begin() const { return Array_GetItems(); }
    T* end() const { return Array_GetItems() + m_Count; }

    CON_DynamicAllocator<T, G>& Array_GetStorage() { return m_Storage; }

protected:
    int32_t m_Count = 0;
    CON_DynamicAllocator<T, G> m_Storage;
};

// An array of owned pointers: it deletes what it holds when resized and when destroyed.
template <class T> class CON_Array1DpD
{
public:
    CON_Array1DpD() = default;
    ~CON_Array1DpD() { DeleteElements(); }
    CON_Array1DpD(const CON_Array1DpD&) = delete;
    CON_Array1DpD& operator=(const CON_Array1DpD&) = delete;

    // Deletes every element, last first, then holds count empty slots (-1 keeps the count).
    // A negative count is a consistency failure.
    CON_Array1DpD& Resize(int32_t count)
    {
        const int32_t target = count == -1 ? m_Items.Array_GetCount() : count;
        DeleteElements();
        m_Items.Resize(target, 0);
        for (int32_t i = 0; i < m_Items.Array_GetCount(); ++i) m_Items[i] = nullptr;
        return *this;
    }

    // Takes ownership of element.
    void Array_Append(T* element) { m_Items.Array_Append(element); }

    int32_t Array_GetCount() const { return m_Items.Array_GetCount(); }
    // The slot itself: storing a pointer hands it to the array.
    T*& operator[](int32_t index) { return m_Items[index]; }
    T* operator[](int32_t index) const { return m_Items[index]; }

private:
    void DeleteElements()
    {
        for (int32_t i = m_Items.Array_GetCount(); i-- > 0;)
        {
            MEM_Allocator::Allocator_Lock();
            T* element = m_Items[i];
            m_Items[i] = nullptr;
            MEM_Allocator::Allocator_Unlock();
            delete element;
        }
    }

    CON_Array1D<T*> m_Items;
};

template <class T> class CON_Array2D
{
    static_assert(CON_IsPlain<T>, "CON_Array2D holds plain elements");

public:
    CON_Array2D() = default;
    ~CON_Array2D() { FreeOwned(); }
    CON_Array2D(const CON_Array2D&) = delete;
    CON_Array2D& operator=(const CON_Array2D&) = delete;

    // Resizes to sizeX by sizeY; an outside buffer is used as it is and never freed by the array.
    void Reconstruct(int32_t sizeX, int32_t sizeY, T* outside = nullptr)
    {
        CON_Check(sizeX < 0, "CON_Array2D::Reconstruct()", "SizeX of array must be >= 0.");
        CON_Check(sizeY < 0, "CON_Array2D::Reconstruct()", "SizeY of array must be >= 0.");
        const int64_t count = int64_t(sizeX) * sizeY;
        if (m_OwnsData && m_Data && !outside)
        {
            if (sizeX == m_SizeX && sizeY == m_SizeY) return;
            if (count == m_ElementCount)
            {
                m_SizeX = sizeX;
                m_SizeY = sizeY;
                return;
            }
        }
        m_SizeX = sizeX;
        m_SizeY = sizeY;
        m_ElementCount = static_cast<int32_t>(count);
        FreeOwned();
        m_Data = nullptr;
        m_OwnsData = 1;
        if (sizeX <= 0 || sizeY <= 0) return;
        if (outside)
        {
            m_Data = outside;
            m_OwnsData = 0;
        }
        else
            m_Data = static_cast<T*>(
                MEM_HeapAllocMovable(size_t(count) * sizeof(T), reinterpret_cast<void**>(&m_Data)));
    }

    T* Array2D_GetData() const { return m_Data; }
    int32_t Array2D_OwnsData() const { return m_OwnsData; }
    int32_t Array2D_GetSizeX() const { return m_SizeX; }
    int32_t Array2D_GetSizeY() const { return m_SizeY; }
    int32_t Array2D_GetElementCount() const { return m_ElementCount; }
    T& At(int32_t x, int32_t y) { return m_Data[int64_t(y) * m_SizeX + x]; }

private:
    void FreeOwned()
    {
        if (m_OwnsData)
            MEM_Allocator::Allocator_FreeAndClear(&m_Data);
        else
            m_Data = nullptr;
    }

    T* m_Data = nullptr;
    int32_t m_OwnsData = 0;
    int32_t m_SizeX = 0;
    int32_t m_SizeY = 0;
    int32_t m_ElementCount = 0;
};

template <class T> class CON_Array3D
{
    static_assert(CON_IsPlain<T>, "CON_Array3D holds plain elements");

public:
    CON_Array3D() = default;
    ~CON_Array3D() { MEM_Allocator::Allocator_FreeAndClear(&m_Data); }
    CON_Array3D(const CON_Array3D&) = delete;
    CON_Array3D& operator=(const CON_Array3D&) = delete;

    // Frees the elements and allocates sizeX by sizeY by sizeZ zeroed ones (none when a size is 0).
    // Negative sizes, a total beyond 32 bits and a failed allocation are consistency failures.
    void Reconstruct(int32_t sizeX, int32_t sizeY, int32_t sizeZ)
    {
        CON_Check(sizeX < 0, "CON_Array3D::Reconstruct()", "SizeX of array must be >= 0.");
        CON_Check(sizeY < 0, "CON_Array3D::Reconstruct()", "SizeY of array must be >= 0.");
        CON_Check(sizeZ < 0, "CON_Array3D::Reconstruct()", "SizeZ of array must be >= 0.");
        MEM_Allocator::Allocator_FreeAndClear(&m_Data);
        m_SizeX = m_SizeY = m_SizeZ = m_Plane = m_Total = 0;
        if (sizeX <= 0 || sizeY <= 0 || sizeZ <= 0) return;
        const int64_t plane = int64_t(sizeX) * sizeY;
        const int64_t total = plane * sizeZ;
        const bool fits = plane <= INT32_MAX && total <= INT32_MAX;
        if (fits)
        {
            MEM_Allocator::GetInstance();
            m_Data = static_cast<T*>(MEM_HeapAlloc(size_t(total) * sizeof(T)));
        }
        CON_Check(!m_Data, "CON_Array3D<_Data>::Reconstruct()",
                  "Couldn't allocate data field (out of memory).");
        if (!m_Data) return;
        std::memset(static_cast<void*>(m_Data), 0, size_t(total) * sizeof(T));
        m_SizeX = sizeX;
        m_SizeY = sizeY;
        m_SizeZ = sizeZ;
        m_Plane = static_cast<int32_t>(plane);
        m_Total = static_cast<int32_t>(total);
    }

    void Array3D_Zero()
    {
        if (m_Data) std::memset(static_cast<void*>(m_Data), 0, size_t(m_Total) * sizeof(T));
    }

    T* Array3D_GetData() const { return m_Data; }
    int32_t Array3D_GetSizeX() const { return m_SizeX; }
    int32_t Array3D_GetSizeY() const { return m_SizeY; }
    int32_t Array3D_GetSizeZ() const { return m_SizeZ; }
    int32_t Array3D_GetPlane() const { return m_Plane; }
    int32_t Array3D_GetTotal() const { return m_Total; }
    int32_t Array3D_GetIndex(int32_t x, int32_t y, int32_t z) const { return x + m_SizeX * y + m_Plane * z; }
    T& At(int32_t x, int32_t y, int32_t z) { return m_Data[Array3D_GetIndex(x, y, z)]; }
    const T& At(int32_t x, int32_t y, int32_t z) const { return m_Data[Array3D_GetIndex(x, y, z)]; }
    T& operator[](int32_t index) { return m_Data[index]; }
    const T& operator[](int32_t index) const { return m_Data[index]; }

private:
    T* m_Data = nullptr;
    int32_t m_SizeX = 0;
    int32_t m_SizeY = 0;
    int32_t m_SizeZ = 0;
    int32_t m_Plane = 0;
    int32_t m_Total = 0;
};
