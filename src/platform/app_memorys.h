// The memory system APP_MemoryS: every heap block of the process comes from its bucket allocator,
// its movable allocator (blocks with an owner field, moved by the collector thread) or the recorded
// run-time heap. Small blocks pass through a per-thread cache in front of the buckets. Which
// allocator the global entry points use is chosen at link time: app_memorys_global.cpp (this
// memory system) or app_memorys_system.cpp (the C library's, TARVO_SYSTEM_ALLOCATOR).
#pragma once

#include "base/mos_terminate.h"
#include "base/os_critical_section.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

template <int N, int G> class MOS_StringT;

// Name of the work that is freeing many blocks; ends the messages of a bad release.
extern const char* MOS_MemoryActivityText;

// The allocators' fatal stop: clears the check flag and stops with the message, followed by the
// activity text when asked.
[[noreturn]] void APP_Memory_Stop(const char* where, const char* message, bool activity);

class APP_Memory;
class APP_MemoryS;

// Which page of an allocator holds an address, read without a lock: one entry per 2 MB of address
// space in two levels. An entry names the one page that overlaps its 2 MB, or Shared when several
// do (then the owner searches its pages under its lock).
class APP_PageMap
{
public:
    static constexpr int GranuleBits = 21;
    static constexpr uint64_t Granule = uint64_t(1) << GranuleBits;
    static constexpr int LeafBits = 13;
    static constexpr int RootBits = 48 - GranuleBits - LeafBits;

    APP_PageMap() = default;
    ~APP_PageMap();
    APP_PageMap(const APP_PageMap&) = delete;
    APP_PageMap& operator=(const APP_PageMap&) = delete;

    static void* Shared() { return reinterpret_cast<void*>(uintptr_t(1)); }
    // Records that page covers [begin, begin + size); under the owner's lock.
    void PageMap_Add(const void* begin, uint64_t size, void* page);
    // The page whose 2 MB hold address (or may: see above), Shared, or null.
    void* PageMap_Find(const void* address) const
    {
        // Addresses above 2^48 wrap onto lower ones: an entry is only a candidate that the owner
        // checks against the page's range.
        const uintptr_t a = reinterpret_cast<uintptr_t>(address);
        const Leaf* leaf =
            m_Root[(a >> (GranuleBits + LeafBits)) & ((1u << RootBits) - 1)].load(std::memory_order_acquire);
        if (!leaf) return nullptr;
        return leaf->pages[(a >> GranuleBits) & ((1u << LeafBits) - 1)].load(std::memory_order_acquire);
    }

private:
    struct Leaf
    {
        std::atomic<void*> pages[1u << LeafBits];
    };
    std::atomic<Leaf*> m_Root[1u << RootBits] = {};
};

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
    // A run of free blocks that a thread's cache gave back at once, linked as on a free list and
    // ended by null; a cache takes it back whole without walking it.
    struct Batch
    {
        Header* head;
        uint32_t count;
    };
    struct Bucket
    {
        uint64_t size;
        uint64_t freeBlocks; // on the free list and in the batches
        uint64_t created;
        Header* freeHead;
        Batch* batches; // a stack, from the C library like the page map
        uint32_t batchCount;
        uint32_t batchCapacity;
    };
    // Free blocks of one bucket held by one thread, linked as on the bucket's free list.
    struct CacheBin
    {
        Header* head;
        uint32_t count;
    };
    // The run of a page that one thread carves its new small blocks from, whole cache lines, so
    // that blocks of different threads never share a line (a line written by two processors
    // passes between them on every write). Used by its thread under the allocator's lock.
    struct CarveSpan
    {
        Page* page;
        unsigned char* next;
        unsigned char* end;
    };
    static constexpr uint64_t SpanBytes = 8192;
    // Blocks with a larger footprint are carved from the page directly.
    static constexpr uint64_t SpanLargestFootprint = 1056;

    APP_BucketAllocator();
    ~APP_BucketAllocator() override;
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

    // The per-thread caches (APP_MemoryS) use these. A cached block keeps its free form (state,
    // guard word, link) and counts as in use in the figures; the checks of AllocMem and FreeMem
    // run when it is handed out and when it comes back.
    // The bucket for size, or -1 above the largest.
    int BucketAllocator_IndexFor(uint64_t size) const
    {
        const uint64_t slot = (size + 7) / 8;
        if (slot >= LookupSize) return -1;
        const uint32_t index = m_Lookup[slot];
        return index < m_BucketCount ? int(index) : -1;
    }
    // How many blocks of a bucket a thread keeps at most.
    uint32_t BucketAllocator_CacheLimit(int index) const { return m_CacheLimit[index]; }
    // The page that holds address, or null; without the lock unless pages share 2 MB.
    Page* BucketAllocator_PageOf(const void* address)
    {
        void* entry = m_Map.PageMap_Find(address);
        if (!entry) return nullptr;
        if (entry == APP_PageMap::Shared()) return LockedFindPage(address);
        auto* page = static_cast<Page*>(entry);
        return BucketAllocator_InPage(page, address) ? page : nullptr;
    }
    // The page map's entry for address (a page, APP_PageMap::Shared() or null).
    void* BucketAllocator_MapEntry(const void* address) const { return m_Map.PageMap_Find(address); }
    static bool BucketAllocator_InPage(Page* page, const void* address)
    {
        return uintptr_t(static_cast<const unsigned char*>(address) - page->Data()) < page->capacity;
    }
    // Takes a block from the bin (null when empty), with the checks of AllocMem. The header is read
    // and written as one word, so that the next read of it is forwarded from the store.
    void* BucketAllocator_CachePop(CacheBin& bin, int index)
    {
        Header* h = bin.head;
        if (!h) return nullptr;
        unsigned char* payload = reinterpret_cast<unsigned char*>(h) + 8;
        uint64_t word;
        std::memcpy(&word, h, 8);
        if (MOS_CheckFlag.load(std::memory_order_relaxed) &&
            ((word & HeaderMask) != HeaderWordOf(uint32_t(index), StateFree) || ReadWord(payload) != Guard ||
             ReadWord(payload + m_BlockSize[index]) != Guard))
            CheckTaken(h, uint32_t(index));
        word = (word & ~StateMask) | uint64_t(StateUsed) << 16;
        std::memcpy(h, &word, 8);
        Header* next;
        std::memcpy(&next, payload + 8, sizeof next);
        // The next block of a bin is often far from this one: its header and rear guard are asked
        // for now, so that the next allocation does not wait for them.
        if (next)
        {
            __builtin_prefetch(next, 1);
            __builtin_prefetch(reinterpret_cast<unsigned char*>(next) + 8 + m_BlockSize[index]);
        }
        bin.head = next;
        --bin.count;
        return payload;
    }
    // Puts a released block of a page into its bin, with the checks of FreeMem; a bin over its
    // limit gives half of its blocks back to the bucket.
    void BucketAllocator_CachePush(CacheBin* bins, void* address)
    {
        auto* payload = static_cast<unsigned char*>(address);
        auto* h = reinterpret_cast<Header*>(payload - 8);
        uint64_t word;
        std::memcpy(&word, h, 8);
        const uint32_t bucket = uint32_t(word >> 8) & 0xFF;
        if (!(bucket < m_BucketCount && (word & HeaderMask) == HeaderWordOf(bucket, StateUsed) &&
              ReadWord(payload + m_BlockSize[bucket]) == Guard) &&
            !CheckReleasedSlow(h))
            return;
        CacheBin& bin = bins[bucket];
        word = (word & ~StateMask) | uint64_t(StateFree) << 16;
        std::memcpy(h, &word, 8);
        const uint32_t guard = Guard;
        std::memcpy(payload, &guard, 4);
        std::memcpy(payload + 8, &bin.head, sizeof bin.head);
        bin.head = h;
        if (++bin.count > m_CacheLimit[bucket]) BucketAllocator_Drain(bin, int(bucket), bin.count / 2);
    }
    // Moves the last batch, else up to count blocks of the free list, into the empty bin; when the
    // bucket has none, carves one block from the thread's span and returns it in use (null when no
    // page can be had).
    void* BucketAllocator_Refill(CacheBin& bin, int index, uint32_t count, CarveSpan& span);
    // The thread is done with its span (see EndSpan).
    void BucketAllocator_ReleaseSpan(CarveSpan& span);
    // Gives count blocks from the front of the bin back to the bucket as one batch.
    void BucketAllocator_Drain(CacheBin& bin, int index, uint32_t count);

    OS_CriticalSection* BucketAllocator_GetLock() { return &m_Lock; }
    uint32_t BucketAllocator_GetBucketCount() const { return m_BucketCount; }
    const Bucket& BucketAllocator_GetBucket(int index) const { return m_Buckets[index]; }
    Page* BucketAllocator_GetPages() const { return m_Pages; }

private:
    Page* FindPage(const void* address) const;
    // Under the lock: a new page at the front of the list; null without one.
    Page* NewPage();
    // Under the lock: block, of size bytes, as an empty page at the front of the list.
    Page* LinkPage(void* block, uint64_t size);
    // Under the lock: a new block of bucket index at header h, in use; its payload.
    unsigned char* Carve(Header* h, uint32_t index);
    // Under the lock: a block of bucket index from the span, which is replaced when too short;
    // null without a page.
    void* CarveFromSpan(uint32_t index, CarveSpan& span);
    // Under the lock: the rest of the span goes back to its page when nothing was carved after
    // it, else it becomes free blocks of the buckets, the largest that fit first.
    void EndSpan(CarveSpan& span);
    Page* LockedFindPage(const void* address);
    // Under the lock: the first block of the free list or of the last batch, taken off; null when
    // the bucket has no free block.
    Header* TakeFree(Bucket& bucket);
    // The checks of a block taken from a free list ("memory error 31" to 36), called when one fails.
    [[noreturn]] void CheckTaken(Header* h, uint32_t index);
    // The checks of a released block ("memory error 41 " to 46); false when the block is not live
    // and the checks are off (it is then dropped).
    bool CheckReleased(Header* h)
    {
        const auto* payload = reinterpret_cast<const unsigned char*>(h) + 8;
        const uint32_t bucket = h->bucket;
        if (bucket < m_BucketCount && HeaderWord(h) == HeaderWordOf(bucket, StateUsed) &&
            ReadWord(payload + m_BlockSize[bucket]) == Guard)
            return true;
        return CheckReleasedSlow(h);
    }
    // A check of CheckReleased failed: stops while the checks are on, else tells whether the block
    // may still be listed.
    bool CheckReleasedSlow(Header* h)
    {
        if (MOS_CheckFlag.load(std::memory_order_relaxed)) StopReleased(h, 0);
        return h->bucket < m_BucketCount && h->state == StateUsed;
    }
    static constexpr uint64_t HeaderMask = ~(uint64_t(0xFF) << 24);
    static constexpr uint64_t StateMask = uint64_t(0xFF) << 16;
    // The header's marker, bucket, state and front guard as one word (the spare byte left out).
    static uint64_t HeaderWord(const Header* h)
    {
        uint64_t word;
        std::memcpy(&word, h, 8);
        return word & HeaderMask;
    }
    static uint64_t HeaderWordOf(uint32_t bucket, uint8_t state)
    {
        return uint64_t('*') | uint64_t(bucket) << 8 | uint64_t(state) << 16 | uint64_t(Guard) << 32;
    }
    static uint32_t ReadWord(const unsigned char* p)
    {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    [[noreturn]] void StopReleased(Header* h, uint32_t rear);

    OS_CriticalSection m_Lock;
    uint64_t m_Largest = 0;
    uint64_t m_PageSize = 0;
    APP_Memory* m_Parent = nullptr;
    Bucket m_Buckets[MaxBuckets] = {};
    Page* m_Pages = nullptr;
    // Read by every thread's allocations and releases and written only while buckets are added:
    // on cache lines of their own, apart from the lock and the lists that threads change.
    alignas(64) uint32_t m_BucketCount = 0;
    uint32_t m_CacheLimit[MaxBuckets] = {};
    uint64_t m_BlockSize[MaxBuckets] = {}; // the buckets' sizes
    // Bucket index by (size + 7) / 8, 0xFF where no bucket is large enough.
    static constexpr uint32_t LookupSize = 80000 / 8 + 1;
    uint8_t m_Lookup[LookupSize];
    alignas(64) APP_PageMap m_Map;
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
        // Read without the lock by a thread's own slot (chunks are only added at the end, and
        // given back by the collector while the other threads wait).
        std::atomic<Chunk*> next;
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
    // The largest block a thread keeps in its slot.
    static constexpr uint64_t SlotLargest = 65536;
    // A thread's slot holds one released block of at most SlotLargest bytes, still in use to the
    // chunks, the reports and the collector (its owner is the slot), so that the thread's next
    // block of a near size is taken and given back without the lock. Only its thread touches it.
    // Puts the block at address into an empty slot, else frees it as FreeMem (false: no chunk).
    bool MovableAllocator_FreeToSlot(void** slot, void* address);
    // The slot's block for a block of size bytes owned by *owner; null when it holds none that fits.
    void* MovableAllocator_TakeFromSlot(void** slot, uint64_t size, void** owner);
    // Frees the slot's block, if any.
    void MovableAllocator_ReleaseSlot(void** slot);
    // Grows the block in use at address to at least size bytes where it stands: into the chunk's
    // unused end when it is the chunk's last block, or into the free block after it. False, and the
    // block unchanged, when there is no such room or the address is no block of this allocator.
    bool MovableAllocator_GrowInPlace(void* address, uint64_t size);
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
    Chunk* MovableAllocator_GetChunks() const { return m_Chunks.load(std::memory_order_acquire); }
    int32_t MovableAllocator_GetClassCount() const { return m_ClassCount; }
    const Class& MovableAllocator_GetClass(int index) const { return m_Classes[index]; }
    APP_Memory* MovableAllocator_GetParent() const { return m_Parent; }

private:
    Chunk* FindChunk(const void* address) const;
    void RemoveFree(Block* block);
    // The first class from index from on whose free list is not empty; the class count if none.
    int NextNonEmpty(int from) const;
    static void Unlink(Chunk* chunk, Block* block);
    // Links the block in as the chunk's last.
    static void Append(Chunk* chunk, Block* block);
    void MarkInUse(Block* block, uint64_t size);
    // Cuts the room after block beyond its size into a free block when it is worth one.
    void SplitRest(Block* block);
    // The block in use whose payload is address, with its guards checked; null when address lies
    // in no chunk (chunk then null too) or is no block start of its chunk in use.
    Block* BlockInUse(void* address, Chunk*& chunk);
    // The class whose free list takes a free block of this size; -1 below the smallest.
    int ClassFor(uint64_t size) const;

    OS_CriticalSection m_Lock;
    uint64_t m_Largest = 0;
    uint64_t m_ChunkSize = 0;
    APP_Memory* m_Parent = nullptr;
    Class m_Classes[MaxClasses] = {};
    int32_t m_ClassCount = 0;
    // One bit per class whose free list is not empty, so that an allocation visits only those.
    uint64_t m_NonEmpty[(MaxClasses + 63) / 64] = {};
    std::atomic<Chunk*> m_Chunks{nullptr};
};

// The run-time heap of the memory system. A block of LargeFrom bytes or more (or one that must be
// aligned) is a mapping of its own; a smaller one comes from the C library. Each has a header in
// front of it. Released mappings are kept, up to a limit in bytes, and handed out again (whole or
// cut) for later blocks, so that large blocks that come and go do not fault in fresh pages each
// time. Thread-safe; the system calls run outside its lock.
class APP_LargeHeap
{
public:
    static constexpr uint64_t HeaderSize = 64;
    static constexpr uint64_t LargeFrom = 65536;
    static constexpr uint64_t DefaultKeepLimit = 268435456;

    APP_LargeHeap() = default;
    ~APP_LargeHeap();
    APP_LargeHeap(const APP_LargeHeap&) = delete;
    APP_LargeHeap& operator=(const APP_LargeHeap&) = delete;

    // A block of size bytes at a multiple of alignment (0, or a power of two) and at least of 16;
    // null when the system has no memory left, even after giving the kept mappings back.
    void* LargeHeap_Alloc(uint64_t size, uint64_t alignment);
    // Gives a block of LargeHeap_Alloc back; null is ignored. A block whose header is not intact
    // is left alone.
    void LargeHeap_Free(void* block);
    // Gives every kept mapping back to the system; the bytes given back.
    uint64_t LargeHeap_Trim();
    uint64_t LargeHeap_GetKeptBytes();
    uint64_t LargeHeap_GetKeptCount();
    // Kept mappings beyond limit bytes go back to the system, the oldest first.
    void LargeHeap_SetKeepLimit(uint64_t limit);

private:
    struct Header
    {
        uint64_t magic;
        unsigned char* base; // the mapping, or the C library's block
        uint64_t length;     // bytes of the mapping; 0 for a block of the C library
        Header* next;        // list of its class (kept mappings)
        Header* prev;
        Header* older; // kept mappings by age
        Header* newer;
        uint32_t sizeClass;
        uint32_t spare;
    };
    static_assert(sizeof(Header) == HeaderSize);
    static constexpr int ClassCount = 256;
    static int ClassOf(uint64_t length);
    // Under the lock: a kept mapping of at least length bytes, taken off the lists; null if none.
    Header* TakeKept(uint64_t length);
    // Under the lock: puts a free mapping on the lists.
    void Keep(unsigned char* base, uint64_t length);
    void Unlink(Header* h);
    // Under the lock: takes the oldest kept mappings off until at most limit bytes are kept; they
    // are linked through next for the caller to unmap after the lock.
    Header* Evict(uint64_t limit);
    static void UnmapList(Header* list);

    OS_CriticalSection m_Lock;
    Header* m_Classes[ClassCount] = {};
    Header* m_Oldest = nullptr;
    Header* m_Newest = nullptr;
    uint64_t m_KeptBytes = 0;
    uint64_t m_KeptCount = 0;
    uint64_t m_KeepLimit = DefaultKeepLimit;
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

    // alignment: 0, or a power of two the block's address is a multiple of.
    void* Memory_HeapAlloc(uint64_t size, uint64_t alignment = 0);
    void Memory_HeapFree(void* block);
    bool Memory_ReleaseReserve();
    [[noreturn]] void Memory_HandleOutOfMemory(uint64_t size, int32_t objectFlag, int32_t movable);

    // The level for available bytes (query failed: 0).
    static int32_t Memory_StressLevelFor(bool queried, uint64_t available);
    // The low-memory threshold for the machine's physical memory (0: unknown).
    static uint64_t Memory_LowMemoryThreshold(uint64_t totalPhysical);

    // Requests so far, those counted by threads' caches included.
    virtual uint64_t Memory_GetRequests() const { return m_Requests.load(std::memory_order_relaxed); }
    uint64_t Memory_GetHeapCalls() const { return m_HeapCalls; }
    uint64_t Memory_GetHeapOpenBlocks() const { return m_HeapOpenBlocks; }
    uint64_t Memory_GetHeapOpenBytes() const { return m_HeapOpenBytes; }
    uint64_t Memory_GetHeapOpenBytesPeak() const { return m_HeapOpenBytesPeak; }
    uint64_t Memory_GetHeapOpenBlocksMax() const { return m_HeapOpenBlocksMax; }
    // Tests and the collector: hand a reserve block to the system.
    void Memory_SetReserve(void* block, uint64_t size);
    APP_LargeHeap& Memory_GetLargeHeap() { return m_LargeHeap; }

protected:
    // The run-time heap; tests put a failing heap in its place.
    virtual void* Memory_RunTimeAlloc(uint64_t size, uint64_t alignment)
    {
        return m_LargeHeap.LargeHeap_Alloc(size, alignment);
    }
    virtual void Memory_RunTimeFree(void* block) { m_LargeHeap.LargeHeap_Free(block); }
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
    // Entries from m_HeapTableEnd on are free, and so are those below m_HeapTableFirstFree.
    int32_t m_HeapTableEnd = 0;
    int32_t m_HeapTableFirstFree = 0;
    APP_LargeHeap m_LargeHeap;
    // Thread that handles an out-of-memory event (0: none).
    std::atomic<uint64_t> m_OutOfMemoryThread{0};
};

// One thread's cache in front of the buckets of one memory system, and the requests it counted.
// Only its thread touches the bins; binding and unbinding run under the cache registry's lock.
struct APP_ThreadCache
{
    std::atomic<APP_MemoryS*> memory;
    std::atomic<uint64_t> requests;
    APP_BucketAllocator::CacheBin bins[APP_BucketAllocator::MaxBuckets];
    APP_BucketAllocator::CarveSpan span;
    APP_ThreadCache* prev;
    APP_ThreadCache* next;
    // The thread is ending: its blocks went back, and it allocates without a cache from now on.
    bool ended;
    // A released movable block kept for the thread (APP_MovableAllocator's slot).
    void* movable;
};

class APP_MemoryS : public APP_Memory
{
public:
    class GC_Thread;
    static constexpr uint64_t EmergencySize = 1048576;

    APP_MemoryS();
    ~APP_MemoryS() override;

    void Memory_GetReport(MOS_StringT<24, 1>& out) override;
    // The common cases (a block from the thread's cache, a block back into it) are inline and
    // without calls; everything else is AllocSlow's and FreeSlow's.
    void* Memory_Alloc(uint64_t size, int32_t objectFlag, void** owner) final
    {
        APP_ThreadCache& cache = m_CacheSlot ? t_Caches[1] : t_Caches[0];
        if (cache.memory.load(std::memory_order_relaxed) == this && !(owner && size > 400)) [[likely]]
        {
            const int index = m_Buckets.BucketAllocator_IndexFor(size);
            if (index >= 0)
                if (void* p = m_Buckets.BucketAllocator_CachePop(cache.bins[index], index))
                {
                    cache.requests.store(cache.requests.load(std::memory_order_relaxed) + 1,
                                         std::memory_order_relaxed);
                    return p;
                }
        }
        return AllocSlow(size, objectFlag, owner);
    }
    void Memory_Free(void* block) final
    {
        void* entry = m_Buckets.BucketAllocator_MapEntry(block);
        APP_ThreadCache& cache = m_CacheSlot ? t_Caches[1] : t_Caches[0];
        if (entry && entry != APP_PageMap::Shared() && cache.memory.load(std::memory_order_relaxed) == this &&
            APP_BucketAllocator::BucketAllocator_InPage(static_cast<APP_BucketAllocator::Page*>(entry),
                                                        block)) [[likely]]
            return m_Buckets.BucketAllocator_CachePush(cache.bins, block);
        FreeSlow(block);
    }
    uint64_t Memory_GetRequests() const override;
    void MemoryS_StartCollector() override;
    void MemoryS_StopCollector() override;
    bool Memory_IsValidBlock(const void* pointer) override;

    // The process's memory system, built on first use and never destroyed.
    static APP_MemoryS* MemoryS_GetInstance()
    {
        APP_MemoryS* memory = s_Instance.load(std::memory_order_acquire);
        return memory ? memory : MemoryS_BuildInstance();
    }
    // A block of the process's memory system that the collector may move; owner is the address of
    // the pointer field that holds it, rewritten when the block moves. Any thread.
    static void* MemoryS_AllocMovable(uint64_t size, void** owner)
    {
        return MemoryS_GetInstance()->Memory_Alloc(size, 0, owner);
    }
    // The compaction lock, held by the collector while it moves blocks and by foreign callbacks.
    static OS_CriticalSection* MemoryS_GetLock();

    // Whether the allocator facade (MEM_HeapAlloc) and operator new use the memory system: defined
    // by the allocator source the program links.
    static bool MemoryS_IsGlobal();

    // Gives the calling thread's cached blocks back to their memory systems; a thread that ends
    // does so on its own.
    static void MemoryS_FlushThreadCache();

    // 0 to 3 by the available physical memory m: 0 above 300,000,000 bytes or when the query fails,
    // 1 above 200,000,000, 3 from 150,000,000 on, else 2. Any thread.
    static int32_t MemoryS_GetMemoryPressure();
    static int32_t MemoryS_MemoryPressureFor(bool queried, uint64_t available);
    // Tests: the answer of MemoryS_GetMemoryPressure (-1: measure again).
    static void MemoryS_SetMemoryPressureAnswer(int32_t level);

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
    friend struct APP_ThreadCacheReaper;
    static APP_MemoryS* MemoryS_BuildInstance();
    // Slot 0 serves the process's memory system, slot 1 the private instance the thread used last.
    static constinit thread_local APP_ThreadCache t_Caches[2];
    static inline constinit std::atomic<APP_MemoryS*> s_Instance{nullptr};
    // The calling thread's cache for this memory system, bound on first use; null once the
    // thread is ending.
    APP_ThreadCache* Cache();
    APP_ThreadCache* BindCache(APP_ThreadCache& cache);
    static void UnbindCache(APP_ThreadCache& cache);
    // Refills an empty bin and takes a block from it (or a newly carved one); null without a page.
    void* CachedAlloc(APP_ThreadCache& cache, int index);
    void* AllocSlow(uint64_t size, int32_t objectFlag, void** owner);
    void FreeSlow(void* block);

    OS_CriticalSection m_OutOfMemoryLock;
    APP_BucketAllocator m_Buckets;
    APP_MovableAllocator m_Movable;
    void* m_EmergencyBlock = nullptr;
    uint64_t m_EmergencyBlockSize = EmergencySize;
    GC_Thread* m_Collector = nullptr;
    OS_CriticalSection m_CollectorLock;
    std::atomic<uint32_t> m_DefragmentationCount{0};
    std::atomic<uint32_t> m_CompactionAttempts{0};
    // 0 for the process's instance, 1 for private ones: each thread has one cache of each kind.
    int m_CacheSlot = 1;
    // The caches bound to this instance (under the registry's lock).
    APP_ThreadCache* m_Caches = nullptr;
};
