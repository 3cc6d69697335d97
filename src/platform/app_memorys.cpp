// The memory system: routing between its allocators and the recorded run-time heap, statistics,
// the memory report, out-of-memory handling and the collector thread; the global operators.
#include "platform/app_memorys.h"

#include "base/mem_allocator.h"
#include "base/mos_static.h"
#include "base/mos_string.h"
#include "base/mos_terminate.h"
#include "base/os_log.h"
#include "platform/os_event.h"
#include "platform/os_thread.h"
#include "platform/os_windows.h"
#include "port/kernel/kernel_clock.h"
#include "port/kernel/kernel_system.h"
#include "port/kernel/kernel_thread.h"

#include <cstring>

// Routes each request through a thread's own cache to the bucket or movable allocator and falls
// back to the recorded run-time heap. APP_Memory keeps the table of heap blocks, the reserve and
// the figures of available memory; APP_MemoryS adds the allocators, the caches and the collector
// thread that compacts movable memory. Binding caches and walking their list need the registry
// lock, while a thread uses its own bound cache without it. When every source fails, the emergency
// block is opened for the report and the process is terminated.
const char* MOS_MemoryActivityText = "";

namespace
{

struct Text
{
    MOS_StringMemory<char16_t, 510, 1> m;
    Text& operator<<(const char* s)
    {
        m.StringMemory_AppendChars(MOS_CStringTemp(s));
        return *this;
    }
    Text& operator<<(uint64_t v)
    {
        char digits[24];
        MOS_FormatDecimal(v, digits);
        return *this << static_cast<const char*>(digits);
    }
    Text& operator<<(int32_t v)
    {
        if (v < 0)
        {
            *this << "-";
            // Widened before the sign is turned, so that the smallest int32_t gives 2147483648 and
            // does not overflow.
            return *this << uint64_t(-int64_t(v));
        }
        return *this << uint64_t(v);
    }
    Text& operator<<(const MOS_StringT<24, 1>& s)
    {
        m.StringMemory_SetWide(s.StringMemory_GetText(), s.StringMemory_GetLength(), 1);
        return *this;
    }
};

constexpr uint64_t MB = 1048576;

} // namespace

// ---- APP_Memory ----

APP_Memory::~APP_Memory()
{
    // The process's instance is never destroyed; a private one gives its recorded blocks back.
    for (HeapEntry& e : m_HeapTable)
        if (e.block)
        {
            Memory_RunTimeFree(e.block);
            e.block = nullptr;
        }
}

// A failed allocation is tried once more if a reserve could be given up. When the table is full
// the block is still handed out, but it is missing from the open totals and the destructor does
// not free it.
void* APP_Memory::Memory_HeapAlloc(uint64_t size, uint64_t alignment)
{
    void* block = Memory_RunTimeAlloc(size, alignment);
    if (!block && Memory_ReleaseReserve()) block = Memory_RunTimeAlloc(size, alignment);
    OS_CriticalSectionGuard lock(m_StatisticsLock);
    ++m_HeapCalls;
    if (block)
        for (int32_t i = m_HeapTableFirstFree; i < HeapTableSize; ++i)
        {
            HeapEntry& e = m_HeapTable[i];
            if (e.block) continue;
            e = HeapEntry{block, size};
            // Slots below this index are all taken, so the next search can start here.
            m_HeapTableFirstFree = i + 1;
            if (i >= m_HeapTableEnd) m_HeapTableEnd = i + 1;
            m_HeapOpenBytes += size;
            if (m_HeapOpenBytes > m_HeapOpenBytesPeak) m_HeapOpenBytesPeak = m_HeapOpenBytes;
            if (++m_HeapOpenBlocks > m_HeapOpenBlocksMax) m_HeapOpenBlocksMax = m_HeapOpenBlocks;
            break;
        }
    return block;
}

void APP_Memory::Memory_HeapFree(void* block)
{
    if (!block) return;
    {
        OS_CriticalSectionGuard lock(m_StatisticsLock);
        // The entry is cleared before the block is freed below. The other way round another thread
        // could get the same address and record it while the old entry still stood. A block
        // without an entry is freed all the same.
        for (int32_t i = 0; i < m_HeapTableEnd; ++i)
        {
            HeapEntry& e = m_HeapTable[i];
            if (e.block != block) continue;
            m_HeapOpenBytes -= e.size;
            --m_HeapOpenBlocks;
            e = HeapEntry{nullptr, 0};
            // Keeps the index at the lowest free slot; the trim after it keeps the searched part
            // of the table short.
            if (i < m_HeapTableFirstFree) m_HeapTableFirstFree = i;
            while (m_HeapTableEnd > 0 && !m_HeapTable[m_HeapTableEnd - 1].block) --m_HeapTableEnd;
            break;
        }
    }
    Memory_RunTimeFree(block);
}

// The block must come from Memory_HeapAlloc, because Memory_ReleaseReserve gives it back through
// Memory_HeapFree.
void APP_Memory::Memory_SetReserve(void* block, uint64_t size)
{
    OS_CriticalSectionGuard lock(m_StatisticsLock);
    m_ReserveBlock = block;
    m_ReserveSize = size;
}

// True only for the call that really frees the reserve, which limits Memory_HeapAlloc to one retry
// per reserve. Memory_HeapFree enters the statistics lock again inside this one, so the lock has
// to allow that to its own thread.
bool APP_Memory::Memory_ReleaseReserve()
{
    OS_CriticalSectionGuard lock(m_StatisticsLock);
    if (!m_ReserveBlock) return false;
    Memory_HeapFree(m_ReserveBlock);
    m_ReserveBlock = nullptr;
    // Read after the release, so the reserve itself is no longer part of it.
    m_OpenBytesAtReserveRelease = m_HeapOpenBytes;
    return true;
}

// The levels are not a rising scale: 250000000 bytes give 1, 180000000 give 3 and 100000000 give
// 2. A failed query counts as no stress.
int32_t APP_Memory::Memory_StressLevelFor(bool queried, uint64_t available)
{
    if (!queried || available > 300000000) return 0;
    if (available > 200000000) return 1;
    if (available >= 150000000) return 3;
    return 2;
}

namespace
{
// Any value from 0 up is answered in place of a measurement; a negative one brings measuring back.
std::atomic<int32_t> g_MemorySPressureAnswer{-1};

// The platform's memory query reads several files of the kernel here, and loader threads ask for
// every job: a reading is shared by all callers for a short while, without a lock.
constexpr int64_t MemorySReadingMilliseconds = 50;
// INT64_MIN stands for no reading yet. It is tested before the subtraction, which would overflow
// with it.
std::atomic<int64_t> g_MemorySReadingTime{INT64_MIN};
std::atomic<uint64_t> g_MemorySReadingAvailable{0};
std::atomic<bool> g_MemorySReadingQueried{false};

bool MemorySAvailableBytes(uint64_t& available)
{
    const int64_t now = port::kernel::MonotonicMilliseconds();
    const int64_t taken = g_MemorySReadingTime.load(std::memory_order_acquire);
    // The difference is negative when another thread stored its reading after this one had read
    // the clock; such a reading is not used.
    if (taken != INT64_MIN && now - taken >= 0 && now - taken < MemorySReadingMilliseconds)
    {
        available = g_MemorySReadingAvailable.load(std::memory_order_relaxed);
        return g_MemorySReadingQueried.load(std::memory_order_relaxed);
    }
    uint64_t workingSet = 0, peak = 0;
    available = 0;
    OS_Windows* os = OS_Instance.Get();
    const bool queried = os && os->OS_GetMemoryUsage(workingSet, peak, available);
    // Without a platform object there is nothing to keep: the next call asks again.
    if (!os) return false;
    // The values go in first and the time last, with release order, so that a thread which sees
    // the new time also sees values at least as new. A failed query is shared for the same 50
    // milliseconds.
    g_MemorySReadingAvailable.store(available, std::memory_order_relaxed);
    g_MemorySReadingQueried.store(queried, std::memory_order_relaxed);
    g_MemorySReadingTime.store(now, std::memory_order_release);
    return queried;
}
} // namespace

int32_t APP_Memory::Memory_GetStressLevel()
{
    uint64_t available = 0;
    const bool queried = MemorySAvailableBytes(available);
    return Memory_StressLevelFor(queried, available);
}

int32_t APP_MemoryS::MemoryS_MemoryPressureFor(bool queried, uint64_t available)
{
    if (!queried || available > 300000000u) return 0;
    if (available > 200000000u) return 1;
    if (available >= 150000000u) return 3;
    return 2;
}

int32_t APP_MemoryS::MemoryS_GetMemoryPressure()
{
    const int32_t answer = g_MemorySPressureAnswer.load(std::memory_order_relaxed);
    if (answer >= 0) return answer;
    uint64_t available = 0;
    const bool queried = MemorySAvailableBytes(available);
    return MemoryS_MemoryPressureFor(queried, available);
}

void APP_MemoryS::MemoryS_SetMemoryPressureAnswer(int32_t level)
{
    g_MemorySPressureAnswer.store(level, std::memory_order_relaxed);
}

// A third of the physical memory, but at least 400000000 bytes: 3000000000 give 1000000000, and 0,
// for an unknown amount, gives the minimum.
uint64_t APP_Memory::Memory_LowMemoryThreshold(uint64_t totalPhysical)
{
    const uint64_t third = totalPhysical / 3;
    return third > 400000000 ? third : 400000000;
}

void APP_Memory::Memory_CheckLowMemory()
{
    // Mappings kept for reuse are the first memory to give back.
    m_LargeHeap.LargeHeap_Trim();
    OS_Windows* os = OS_Instance.Get();
    const uint64_t threshold = Memory_LowMemoryThreshold(os ? os->OS_GetTotalPhysicalMemory() : 0);
    uint64_t open;
    {
        OS_CriticalSectionGuard lock(m_StatisticsLock);
        open = m_HeapOpenBytes;
    }
    // The open bytes were copied under the lock, which is left before the reserve is released.
    if (open > threshold) Memory_ReleaseReserve();
    if (OS_IsLogFileActiveStatic())
    {
        Text line;
        // The figure is the heap left open at the last release of the reserve, in whole megabytes,
        // and not a level from Memory_GetStressLevel.
        line << "low memory warning: StressLevel=" << int32_t(m_OpenBytesAtReserveRelease / MB) << "MB";
        MOS_StringConcat concat;
        concat.m_RightWide = line.m.StringMemory_GetText();
        concat.m_RightLength = line.m.StringMemory_GetLength();
        concat.m_TotalLength = concat.m_RightLength;
        MOS_LogWriteConcat(concat);
    }
}

// Builds the message, opens the emergency block, writes the report and terminates. AllocSlow
// relies on this not returning, since it has no value to give after the call.
void APP_Memory::Memory_HandleOutOfMemory(uint64_t size, int32_t objectFlag, int32_t movable)
{
    const uint64_t self = port::kernel::CurrentThreadId();
    uint64_t owner = 0;
    // The first thread to arrive enters its id in place of 0. The same thread may come here again
    // from inside its own report and still counts as first.
    const bool first = m_OutOfMemoryThread.compare_exchange_strong(owner, self) || owner == self;
    Text message;
    message << (objectFlag ? "Object()" : "Array[]") << ": out of memory caused by " << size
            << (movable ? " movable bytes requested. " : " bytes requested. ");
    char narrow[512];
    const char16_t* wide = message.m.StringMemory_GetText();
    int32_t n = 0;
    // Stops at 511 characters so that the final zero fits; the text is plain ASCII, so the low
    // byte is enough.
    for (; wide[n] && n < 511; ++n) narrow[n] = char(wide[n] & 0xFF);
    narrow[n] = 0;
    // Another thread is already reporting: stop this thread's work at once with its own message
    // and no second report, rather than wait on the first one (which may need locks held here).
    if (!first) MOS_Terminate("APP_Memory::Memory_HandleOutOfMemory()", narrow);
    // Comes before the report, because building the report needs memory itself.
    Memory_UseEmergencyBlock();
    MOS_StringT<24, 1> report;
    Memory_GetReport(report);
    if (OS_Windows* os = OS_Instance.Get())
        os->OS_WriteCrashInfo(0, "APP_Memory::Memory_HandleOutOfMemory()", narrow, 1, report);
    MOS_Terminate("APP_Memory::Memory_HandleOutOfMemory()", narrow);
}

namespace
{

// Guards binding and unbinding of caches and the instances' cache lists; built on first use and
// never destroyed, since threads end after the statics.
OS_CriticalSection& CacheRegistryLock()
{
    alignas(OS_CriticalSection) static unsigned char storage[sizeof(OS_CriticalSection)];
    static OS_CriticalSection* lock = new (storage) OS_CriticalSection();
    return *lock;
}

} // namespace

// The instance from MemoryS_BuildInstance uses slot 0. Constant initialisation means that even the
// first allocation of a thread finds a zeroed, unbound cache without running any code.
constinit thread_local APP_ThreadCache APP_MemoryS::t_Caches[2] = {};

// ---- APP_MemoryS ----

APP_MemoryS::APP_MemoryS()
{
    MemoryS_Setup();
}

void APP_MemoryS::MemoryS_Setup()
{
    m_EmergencyBlockSize = EmergencySize;
    // Taken first, while memory is plentiful; Memory_UseEmergencyBlock later turns it into a
    // bucket page.
    m_EmergencyBlock = Memory_HeapAlloc(m_EmergencyBlockSize);
    // With a limit of 80000 the bucket series stops before 98312; pages are 20 MB, ten times the 2
    // MB granule, and therefore aligned to it.
    m_Buckets.BucketAllocator_Init(80000, 20971520, this);
    m_Movable.MovableAllocator_Init(20971520, 52428800, this);
}

APP_MemoryS::~APP_MemoryS()
{
    // The collector works on m_Movable, so it has to end before anything is taken apart. Then the
    // caches of all threads are unbound, each call moving m_Caches on to the next until the list
    // is empty.
    MemoryS_StopCollector();
    OS_CriticalSectionGuard lock(CacheRegistryLock());
    while (m_Caches) UnbindCache(*m_Caches);
}

APP_MemoryS* APP_MemoryS::MemoryS_BuildInstance()
{
    // Built on first use in static storage and never destroyed: blocks freed by the last exit
    // handlers still find it.
    alignas(APP_MemoryS) static unsigned char storage[sizeof(APP_MemoryS)];
    static APP_MemoryS* instance = []
    {
        // With the memory system in front, the C library's heap sees only the blocks of code that
        // calls it directly (image and compression libraries, drivers) and its own big blocks
        // never come and go, so its sliding thresholds stay at their start values: an arena's
        // free end would go back to the system after every picture and be faulted in again.
        if (MemoryS_IsGlobal()) port::kernel::SetCHeapThresholds(4u << 20, 16u << 20);
        auto* memory = new (storage) APP_MemoryS();
        // Set before the instance is published, so that no thread that sees the pointer uses
        // another slot.
        memory->m_CacheSlot = 0;
        s_Instance.store(memory, std::memory_order_release);
        return memory;
    }();
    return instance;
}

OS_CriticalSection* APP_MemoryS::MemoryS_GetLock()
{
    static MOS_Static::Node<OS_CriticalSection, 1> node;
    return node.Node_GetInstance();
}

// ---- per-thread caches ----

// Gives a thread's cached blocks back when the thread ends.
struct APP_ThreadCacheReaper
{
    ~APP_ThreadCacheReaper()
    {
        OS_CriticalSectionGuard lock(CacheRegistryLock());
        for (APP_ThreadCache& cache : APP_MemoryS::t_Caches)
        {
            APP_MemoryS::UnbindCache(cache);
            // Code that runs later in the ending thread may still allocate. BindCache then answers
            // null and the request goes to the shared allocators, as nothing would empty a newly
            // filled cache.
            cache.ended = true;
        }
    }
};

// Returns everything the cache holds to its instance and leaves it empty and unbound. The caller
// holds the registry lock, which guards the instance's list of caches. An unbound cache is only
// reset.
void APP_MemoryS::UnbindCache(APP_ThreadCache& cache)
{
    APP_MemoryS* memory = cache.memory.load(std::memory_order_relaxed);
    if (memory)
    {
        memory->m_Movable.MovableAllocator_ReleaseSlot(&cache.movable);
        for (uint32_t i = 0; i < memory->m_Buckets.BucketAllocator_GetBucketCount(); ++i)
            memory->m_Buckets.BucketAllocator_Drain(cache.bins[i], int(i), cache.bins[i].count);
        memory->m_Buckets.BucketAllocator_ReleaseSpan(cache.span);
        // The count moves to the instance under the registry lock. Memory_GetRequests takes the
        // same lock, so it sees these requests once, in the cache or in the total.
        memory->m_Requests.fetch_add(cache.requests.load(std::memory_order_relaxed),
                                     std::memory_order_relaxed);
        if (cache.prev)
            cache.prev->next = cache.next;
        else
            memory->m_Caches = cache.next;
        if (cache.next) cache.next->prev = cache.prev;
    }
    // Blocks of an instance that is gone are forgotten with it.
    cache.memory.store(nullptr, std::memory_order_relaxed);
    cache.requests.store(0, std::memory_order_relaxed);
    for (auto& bin : cache.bins) bin = {nullptr, 0};
    cache.span = {};
    cache.movable = nullptr;
    cache.prev = cache.next = nullptr;
}

// Ties the calling thread's cache to this instance, or answers null for a thread that is ending.
// Callers must handle null by going to the locked allocators.
APP_ThreadCache* APP_MemoryS::BindCache(APP_ThreadCache& cache)
{
    if (cache.ended) return nullptr;
    // Passing this line for the first time in a thread registers the destructor that empties its
    // caches at the end.
    static thread_local APP_ThreadCacheReaper reaper;
    (void)reaper;
    OS_CriticalSectionGuard lock(CacheRegistryLock());
    // The slot may still hold blocks of another instance, which have to go back there first. A
    // thread that switches between two instances of one slot empties the cache at each switch.
    UnbindCache(cache);
    cache.next = m_Caches;
    if (m_Caches) m_Caches->prev = &cache;
    m_Caches = &cache;
    cache.memory.store(this, std::memory_order_relaxed);
    return &cache;
}

// The usual case is one comparison without a lock. The pointer is atomic because an instance's
// destructor may unbind the caches of other threads.
inline APP_ThreadCache* APP_MemoryS::Cache()
{
    APP_ThreadCache& cache = t_Caches[m_CacheSlot];
    if (cache.memory.load(std::memory_order_relaxed) == this) return &cache;
    return BindCache(cache);
}

// Empties both slots of the calling thread, whichever instances they belong to; the next request
// binds a cache again.
void APP_MemoryS::MemoryS_FlushThreadCache()
{
    OS_CriticalSectionGuard lock(CacheRegistryLock());
    for (APP_ThreadCache& cache : t_Caches) UnbindCache(cache);
}

// Adds the live caches to the total of unbound ones. Other threads go on counting meanwhile, so
// the sum is a snapshot.
uint64_t APP_MemoryS::Memory_GetRequests() const
{
    OS_CriticalSectionGuard lock(CacheRegistryLock());
    uint64_t requests = m_Requests.load(std::memory_order_relaxed);
    for (const APP_ThreadCache* c = m_Caches; c; c = c->next)
        requests += c->requests.load(std::memory_order_relaxed);
    return requests;
}

// Called when the bin is empty. It asks for half the bin's limit, 256 blocks for a limit of 512
// and 1 for a limit of 2, which leaves room for releases. A carved block is answered directly;
// otherwise the pop finds what the refill brought, or null.
void* APP_MemoryS::CachedAlloc(APP_ThreadCache& cache, int index)
{
    APP_BucketAllocator::CacheBin& bin = cache.bins[index];
    if (void* carved = m_Buckets.BucketAllocator_Refill(
            bin, index, m_Buckets.BucketAllocator_CacheLimit(index) / 2, cache.span))
        return carved;
    return m_Buckets.BucketAllocator_CachePop(bin, index);
}

void* APP_MemoryS::AllocSlow(uint64_t size, int32_t objectFlag, void** owner)
{
    APP_ThreadCache* cache = Cache();
    if (cache)
        cache->requests.store(cache->requests.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    else
        m_Requests.fetch_add(1, std::memory_order_relaxed);
    // Only a request with an owner may become movable, and only above 400 bytes: 400 itself goes
    // to the buckets. If the movable allocator cannot serve it, the block comes from the buckets
    // or the heap like a fixed one.
    if (owner && size > 400)
    {
        if (cache)
            if (void* p = m_Movable.MovableAllocator_TakeFromSlot(&cache->movable, size, owner)) return p;
        if (void* p = m_Movable.AllocMem(size, owner)) return p;
    }
    if (cache)
    {
        const int index = m_Buckets.BucketAllocator_IndexFor(size);
        if (index >= 0)
        {
            if (void* p = m_Buckets.BucketAllocator_CachePop(cache->bins[index], index)) return p;
            if (void* p = CachedAlloc(*cache, index)) return p;
        }
    }
    else if (void* p = m_Buckets.AllocMem(size))
        return p;
    // Reached by sizes without a bucket and when no page could be had.
    if (void* p = Memory_HeapAlloc(size)) return p;
    Memory_HandleOutOfMemory(size, objectFlag, owner ? 1 : 0);
}

// Finds the source of a block by asking the bucket page map, then the movable allocator; what
// neither knows goes to the recorded heap. The heap has to come last, since it frees whatever it
// is given.
void APP_MemoryS::FreeSlow(void* block)
{
    if (!block) return;
    if (m_Buckets.BucketAllocator_PageOf(block))
    {
        if (APP_ThreadCache* cache = Cache())
            m_Buckets.BucketAllocator_CachePush(cache->bins, block);
        else
            m_Buckets.FreeMem(block);
        return;
    }
    if (APP_ThreadCache* cache = Cache())
    {
        if (m_Movable.MovableAllocator_FreeToSlot(&cache->movable, block)) return;
    }
    else if (m_Movable.FreeMem(block))
        return;
    Memory_HeapFree(block);
}

// The allocators answer 1 for live, 0 for damaged or free and negative for not theirs. A pointer
// that neither knows passes as valid, as heap blocks are not looked up here; so does null.
bool APP_MemoryS::Memory_IsValidBlock(const void* pointer)
{
    if (!pointer) return true;
    const int bucket = m_Buckets.BucketAllocator_IsLiveBlock(pointer);
    if (bucket >= 0) return bucket == 1;
    const int movable = m_Movable.MovableAllocator_IsLiveBlock(pointer);
    if (movable >= 0) return movable == 1;
    return true;
}

void APP_MemoryS::Memory_UseEmergencyBlock()
{
    OS_CriticalSectionGuard lock(m_OutOfMemoryLock);
    if (!m_EmergencyBlock) return;
    m_Buckets.BucketAllocator_AddPage(m_EmergencyBlock, m_EmergencyBlockSize);
    // Cleared so that a second call cannot link the same page into the list again.
    m_EmergencyBlock = nullptr;
}

void APP_MemoryS::Memory_GetReport(MOS_StringT<24, 1>& out)
{
    Text t;
    t << "Requests to memory system: " << Memory_GetRequests() << "\r\n";
    uint64_t workingSet = 0, peak = 0, available = 0;
    OS_Windows* os = OS_Instance.Get();
    // The line about overall use is left out when the platform cannot answer the query.
    if (os && os->OS_GetMemoryUsage(workingSet, peak, available))
        t << "Overall used memory MainHeap: " << workingSet / MB << "MB peak: " << peak / MB << "MB "
          << " (available: " << available / MB << "MB)\r\n";
    t << "Malloc current open: " << m_HeapOpenBlocks << "(" << m_HeapOpenBytes / MB << "MB) ";
    if (m_ReserveBlock) t << " including " << int32_t(m_ReserveSize / MB) << "MB Reserve";
    t << "  max open:" << m_HeapOpenBlocksMax << "(" << m_HeapOpenBytesPeak / MB
      << "MB)  calls:" << m_HeapCalls << "\r\n";
    MOS_StringT<24, 1> part;
    m_Movable.MovableAllocator_GetReport(part);
    t << "Movable System:  " << part << "Defragmentation count:  " << int32_t(m_DefragmentationCount.load())
      << " (try: " << int32_t(m_CompactionAttempts.load()) << ")\r\n";
    m_Buckets.BucketAllocator_GetReport(part);
    t << "Bucket System:  " << part << "\r\n";
    out = t.m;
}

// ---- collector ----

class APP_MemoryS::GC_Thread : public OS_Thread
{
public:
    // A walk every two seconds. The thread sleeps through the wait (a blocking wait that the stop
    // request ends at once) instead of waking every millisecond to count the time down.
    int32_t Run() override
    {
        // Kept between the walks, because MemoryS_CollectorStep acts only on the second walk in a
        // row that finds enough waste.
        bool armed = false;
        while (!m_StopRequest.Wait(kPeriodMs)) m_Memory->MemoryS_CollectorStep(armed);
        return 0;
    }

    static constexpr int kPeriodMs = 2000;
    OS_Event m_StopRequest{1, 0};
    APP_MemoryS* m_Memory = nullptr;
};

// Answers 1 only when a compaction has run. The first walk that finds too much unused space arms
// it, the next one compacts if the waste is still there, and a walk without waste disarms it.
int APP_MemoryS::MemoryS_CollectorStep(bool& armed)
{
    uint64_t used = 0, capacity = 0;
    bool any = false;
    {
        OS_CriticalSectionGuard lock(m_Movable.MovableAllocator_GetLock());
        for (auto* c = m_Movable.MovableAllocator_GetChunks(); c; c = c->next)
        {
            any = true;
            used += c->used;
            // The last chunk of the list is left out of the capacity, so there must be 10000000
            // bytes to spare even without it. With three chunks of 20000000, 40000000 count:
            // 29000000 used go on, 30000000 do not.
            if (c->next) capacity += c->capacity;
        }
    }
    if (!any || used + 10000000 >= capacity)
    {
        armed = false;
        return 0;
    }
    ++m_CompactionAttempts;
    if (!armed)
    {
        armed = true;
        return 0;
    }
    // Disarmed before exclusive access is requested, so after a refusal two more walks have to
    // find waste before the next try.
    armed = false;
    if (!OS_Thread::Thread_RequestExclusive(1, 1, 50)) return 0;
    if (!OS_Thread::Thread_RequestExclusive(1, 0, 50)) return 0;
    // Entered only once the other threads have granted exclusive access, and left before that is
    // released.
    MemoryS_GetLock()->CriticalSection_Enter();
    m_Movable.MovableAllocator_Compact();
    // Runs after the compaction, which is what empties chunks by moving their blocks together.
    m_Movable.MovableAllocator_FreeEmptyChunks();
    ++m_DefragmentationCount;
    MemoryS_GetLock()->CriticalSection_Leave();
    OS_Thread::Thread_ReleaseExclusive();
    return 1;
}

void APP_MemoryS::MemoryS_StartCollector()
{
    OS_CriticalSectionGuard lock(m_CollectorLock);
    if (m_Collector) return;
    auto* thread = new GC_Thread();
    // Set before the thread starts, as its first step already uses it.
    thread->m_Memory = this;
    m_Collector = thread;
    thread->Start("GC");
}

void APP_MemoryS::MemoryS_StopCollector()
{
    OS_CriticalSectionGuard lock(m_CollectorLock);
    if (!m_Collector) return;
    // Ends the wait at once instead of after up to two seconds; a step in progress is finished
    // first.
    m_Collector->m_StopRequest.Set();
    // The collector lock stays held during this wait, so MemoryS_CollectorStep must never enter
    // it.
    m_Collector->Thread_WaitForEnd();
    MEM_Allocator::Allocator_Lock();
    GC_Thread* thread = m_Collector;
    m_Collector = nullptr;
    MEM_Allocator::Allocator_Unlock();
    delete thread;
}
