// The memory system APP_MemoryS: every heap block of the process comes from its bucket allocator,
// its movable allocator (blocks with an owner field, moved by the collector thread) or the recorded
// run-time heap. With TARVO_SYSTEM_ALLOCATOR the global entry points use the C library instead.
#pragma once

#include "base/os_critical_section.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

template <int N, int G> class MOS_StringT;

// Name of the work that is freeing many blocks; ends the messages of a bad release.
extern const char* MOS_MemoryActivityText;

// The allocators' fatal stop: clears the check flag and stops with the message, followed by the
// activity text when asked.
[[noreturn]] void APP_Memory_Stop(const char* where, const char* message, bool activity);

class APP_Memory;

class APP_Allocator
{
public:
    virtual ~APP_Allocator() = default;
    // Payload bytes handed out and not taken back.
    virtual uint64_t Allocator_GetUsedBytes() = 0;
};

// Fixed block sizes carved from large pages; freed blocks are kept per size, last in first out.
class APP_BucketAllocator : public APP_Allocator
{
public:
    static constexpr int MaxBuckets = 40;
    static constexpr uint32_t Guard = 0x4A64DCEFu;
    static constexpr uint8_t StateUsed = 0x0C;
    static constexpr uint8_t StateFree = 0x0D;

    struct Header
    {
        uint8_t marker;
        uint8_t bucket;
        uint8_t state;
        uint8_t spare;
        uint32_t guard;
    };
    struct Page
    {
        uint64_t capacity;
        uint64_t used;
        Page* next;
        unsigned char* Data() { return reinterpret_cast<unsigned char*>(this) + 24; }
    };
    struct Bucket
    {
        uint64_t size;
        uint64_t freeBlocks;
        uint64_t created;
        Header* freeHead;
    };

    APP_BucketAllocator();
    ~APP_BucketAllocator() override = default;
    APP_BucketAllocator(const APP_BucketAllocator&) = delete;
    APP_BucketAllocator& operator=(const APP_BucketAllocator&) = delete;

    // Largest bucket, page size and parent, then the bucket sizes.
    void BucketAllocator_Init(uint64_t largest, uint64_t pageSize, APP_Memory* parent);
    void BucketAllocator_AddBucket(uint64_t size);
    // A block of the smallest bucket not smaller than size; null over the largest or without a page.
    void* AllocMem(uint64_t size);
    // False when the address lies in no page.
    bool FreeMem(void* address);
    uint64_t Allocator_GetUsedBytes() override;
    void BucketAllocator_GetReport(MOS_StringT<24, 1>& out);
    // Puts a block of size bytes at the front of the page list (the emergency block).
    void BucketAllocator_AddPage(void* block, uint64_t size);
    // Whether address is the payload of a block in use; -1 when it lies in no page.
    int BucketAllocator_IsLiveBlock(const void* address);

    OS_CriticalSection* BucketAllocator_GetLock() { return &m_Lock; }
    uint32_t BucketAllocator_GetBucketCount() const { return m_BucketCount; }
    const Bucket& BucketAllocator_GetBucket(int index) const { return m_Buckets[index]; }
    Page* BucketAllocator_GetPages() const { return m_Pages; }

private:
    Page* FindPage(const void* address) const;

    OS_CriticalSection m_Lock;
    uint64_t m_Largest = 0;
    uint64_t m_PageSize = 0;
    APP_Memory* m_Parent = nullptr;
    uint32_t m_BucketCount = 0;
    Bucket m_Buckets[MaxBuckets] = {};
    Page* m_Pages = nullptr;
    // Bucket index by (size + 7) / 8, 0xFF where no bucket is large enough.
    static constexpr uint32_t LookupSize = 80000 / 8 + 1;
    uint8_t m_Lookup[LookupSize];
};

// Blocks with an owner field, from large chunks; free neighbours merge, and the collector's
// compaction slides blocks in use to the front and rewrites their owners.
class APP_MovableAllocator : public APP_Allocator
{
public:
    static constexpr uint32_t BlockId = 23;
    static constexpr uint16_t Guard = 0x8407;
    static constexpr int MaxClasses = 100;

    struct Block;
    struct Chunk
    {
        uint64_t capacity;
        uint64_t spare;
        uint64_t top;
        uint64_t used;
        Block* first;
        Block* last;
        Chunk* next;
        unsigned char* Data() { return reinterpret_cast<unsigned char*>(this) + 56; }
    };
    struct Block
    {
        uint32_t id;
        uint32_t spare;
        Block* next;
        Block* prev;
        Chunk* chunk;
        void** owner;
        uint64_t size;
        uint16_t inUse;
        uint16_t guard;
        uint32_t spare2;
        unsigned char* Payload() { return reinterpret_cast<unsigned char*>(this) + 56; }
    };
    struct Class
    {
        uint32_t size;
        Block* head;
    };

    APP_MovableAllocator() = default;
    ~APP_MovableAllocator() override = default;
    APP_MovableAllocator(const APP_MovableAllocator&) = delete;
    APP_MovableAllocator& operator=(const APP_MovableAllocator&) = delete;

    void MovableAllocator_Init(uint64_t largest, uint64_t chunkSize, APP_Memory* parent);
    // A block of at least size bytes owned by *owner; null over the largest block or without a chunk.
    void* AllocMem(uint64_t size, void** owner);
    // False when the address lies in no chunk.
    bool FreeMem(void* address);
    void MovableAllocator_InsertFree(Block* block);
    void MovableAllocator_CheckBlock(Block* block);
    // Slides every block in use to the earliest room and rewrites its owner; the bytes moved.
    uint64_t MovableAllocator_Compact();
    // Unlinks the chunks without blocks and gives them to the parent; the number given back.
    int MovableAllocator_FreeEmptyChunks();
    uint64_t Allocator_GetUsedBytes() override;
    void MovableAllocator_GetReport(MOS_StringT<24, 1>& out);
    // Whether address is the payload of a block in use; -1 when it lies in no chunk.
    int MovableAllocator_IsLiveBlock(const void* address);

    OS_CriticalSection* MovableAllocator_GetLock() { return &m_Lock; }
    Chunk* MovableAllocator_GetChunks() const { return m_Chunks; }
    int32_t MovableAllocator_GetClassCount() const { return m_ClassCount; }
    const Class& MovableAllocator_GetClass(int index) const { return m_Classes[index]; }
    APP_Memory* MovableAllocator_GetParent() const { return m_Parent; }

private:
    Chunk* FindChunk(const void* address) const;
    void RemoveFree(Block* block);
    static void Unlink(Chunk* chunk, Block* block);
    void MarkInUse(Block* block, uint64_t size);

    OS_CriticalSection m_Lock;
    uint64_t m_Largest = 0;
    uint64_t m_ChunkSize = 0;
    APP_Memory* m_Parent = nullptr;
    Class m_Classes[MaxClasses] = {};
    int32_t m_ClassCount = 0;
    Chunk* m_Chunks = nullptr;
};

class APP_Memory
{
public:
    static constexpr int HeapTableSize = 1024;
    struct HeapEntry
    {
        void* block;
        uint64_t size;
    };

    APP_Memory() = default;
    virtual ~APP_Memory();
    APP_Memory(const APP_Memory&) = delete;
    APP_Memory& operator=(const APP_Memory&) = delete;

    virtual void Memory_GetReport(MOS_StringT<24, 1>& out) = 0;
    virtual int32_t Memory_GetStressLevel();
    // Never null: exhaustion ends in Memory_HandleOutOfMemory.
    virtual void* Memory_Alloc(uint64_t size, int32_t objectFlag, void** owner) = 0;
    virtual void Memory_Free(void* block) = 0;
    virtual void MemoryS_StartCollector() {}
    virtual void MemoryS_StopCollector() {}
    virtual void Memory_CheckLowMemory();
    virtual bool Memory_IsValidBlock(const void*) { return true; }

    void* Memory_HeapAlloc(uint64_t size);
    void Memory_HeapFree(void* block);
    bool Memory_ReleaseReserve();
    [[noreturn]] void Memory_HandleOutOfMemory(uint64_t size, int32_t objectFlag, int32_t movable);

    // The level for available bytes (query failed: 0).
    static int32_t Memory_StressLevelFor(bool queried, uint64_t available);
    // The low-memory threshold for the machine's physical memory (0: unknown).
    static uint64_t Memory_LowMemoryThreshold(uint64_t totalPhysical);

    uint64_t Memory_GetRequests() const { return m_Requests.load(std::memory_order_relaxed); }
    uint64_t Memory_GetHeapCalls() const { return m_HeapCalls; }
    uint64_t Memory_GetHeapOpenBlocks() const { return m_HeapOpenBlocks; }
    uint64_t Memory_GetHeapOpenBytes() const { return m_HeapOpenBytes; }
    uint64_t Memory_GetHeapOpenBytesPeak() const { return m_HeapOpenBytesPeak; }
    uint64_t Memory_GetHeapOpenBlocksMax() const { return m_HeapOpenBlocksMax; }
    // Tests and the collector: hand a reserve block to the system.
    void Memory_SetReserve(void* block, uint64_t size);

protected:
    // The run-time heap; tests put a failing heap in its place.
    virtual void* Memory_RunTimeAlloc(uint64_t size) { return std::malloc(size ? size : 1); }
    virtual void Memory_RunTimeFree(void* block) { std::free(block); }
    // Gives the emergency block to the buckets (out of memory); does nothing in the base.
    virtual void Memory_UseEmergencyBlock() {}

    uint64_t m_ReserveSize = 0;
    void* m_ReserveBlock = nullptr;
    uint64_t m_OpenBytesAtReserveRelease = 0;
    OS_CriticalSection m_StatisticsLock;
    std::atomic<uint64_t> m_Requests{0};
    uint64_t m_HeapCalls = 0;
    uint64_t m_HeapOpenBlocks = 0;
    uint64_t m_HeapOpenBlocksMax = 0;
    uint64_t m_HeapOpenBytes = 0;
    uint64_t m_HeapOpenBytesPeak = 0;
    HeapEntry m_HeapTable[HeapTableSize] = {};
    // Thread that handles an out-of-memory event (0: none).
    std::atomic<uint64_t> m_OutOfMemoryThread{0};
};

class APP_MemoryS : public APP_Memory
{
public:
    class GC_Thread;
    static constexpr uint64_t EmergencySize = 1048576;

    APP_MemoryS();
    ~APP_MemoryS() override;

    void Memory_GetReport(MOS_StringT<24, 1>& out) override;
    void* Memory_Alloc(uint64_t size, int32_t objectFlag, void** owner) final;
    void Memory_Free(void* block) final;
    void MemoryS_StartCollector() override;
    void MemoryS_StopCollector() override;
    bool Memory_IsValidBlock(const void* pointer) override;

    // The process's memory system, built on first use and never destroyed.
    static APP_MemoryS* MemoryS_GetInstance();
    // The compaction lock, held by the collector while it moves blocks and by foreign callbacks.
    static OS_CriticalSection* MemoryS_GetLock();

    // Global entry points.
    static void* MemoryS_Alloc(std::size_t size);
    static void* MemoryS_AllocMovable(std::size_t size, void** owner);
    static void MemoryS_Free(void* block);

    // One walk of the collector; 1 when it compacted (used by its thread and by tests).
    int MemoryS_CollectorStep(bool& armed);

    APP_BucketAllocator& MemoryS_GetBuckets() { return m_Buckets; }
    APP_MovableAllocator& MemoryS_GetMovable() { return m_Movable; }
    void* MemoryS_GetEmergencyBlock() const { return m_EmergencyBlock; }
    uint32_t MemoryS_GetDefragmentationCount() const { return m_DefragmentationCount; }
    uint32_t MemoryS_GetCompactionAttempts() const { return m_CompactionAttempts; }
    GC_Thread* MemoryS_GetCollector() const { return m_Collector; }

protected:
    void Memory_UseEmergencyBlock() override;
    // Sets up the allocators and takes the emergency block; derived test instances call it.
    void MemoryS_Setup();
    struct SetupLater
    {
    };
    explicit APP_MemoryS(SetupLater) {}

private:
    OS_CriticalSection m_OutOfMemoryLock;
    APP_BucketAllocator m_Buckets;
    APP_MovableAllocator m_Movable;
    void* m_EmergencyBlock = nullptr;
    uint64_t m_EmergencyBlockSize = EmergencySize;
    GC_Thread* m_Collector = nullptr;
    OS_CriticalSection m_CollectorLock;
    std::atomic<uint32_t> m_DefragmentationCount{0};
    std::atomic<uint32_t> m_CompactionAttempts{0};
};

#if defined(TARVO_SYSTEM_ALLOCATOR) && TARVO_SYSTEM_ALLOCATOR
inline void* APP_MemoryS::MemoryS_Alloc(std::size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}
inline void* APP_MemoryS::MemoryS_AllocMovable(std::size_t size, void**)
{
    return MemoryS_Alloc(size);
}
inline void APP_MemoryS::MemoryS_Free(void* block)
{
    std::free(block);
}
#else
inline void* APP_MemoryS::MemoryS_Alloc(std::size_t size)
{
    return MemoryS_GetInstance()->Memory_Alloc(size, 0, nullptr);
}
inline void* APP_MemoryS::MemoryS_AllocMovable(std::size_t size, void** owner)
{
    return MemoryS_GetInstance()->Memory_Alloc(size, 0, owner);
}
inline void APP_MemoryS::MemoryS_Free(void* block)
{
    if (block) MemoryS_GetInstance()->Memory_Free(block);
}
#endif
