// Bucket allocator of the memory system.
#include "base/mos_string.h"
#include "base/mos_terminate.h"
#include "platform/app_memory_report.h"
#include "platform/app_memorys.h"
#include "port/kernel/kernel_system.h"

#include <cstdlib>
#include <cstring>

namespace
{
// Hands out small blocks from buckets of fixed sizes carved out of large pages, and keeps released
// blocks for reuse. A block is an 8-byte header, the payload and a guard word behind it; a free
// block holds a guard in its first 4 payload bytes and the link to the next free block 8 bytes in.
// Thread caches move many blocks at once through BucketAllocator_Refill and BucketAllocator_Drain,
// while AllocMem and FreeMem handle one. Pages, free lists, batches and counters are shared under
// m_Lock; the page map is asked without it.
uint32_t ReadU32(const unsigned char* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void WriteU32(unsigned char* p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}

unsigned char* PayloadOf(APP_BucketAllocator::Header* h)
{
    return reinterpret_cast<unsigned char*>(h) + 8;
}

// Footprint of a block: header, payload and rear guard, rounded to 16 so that payloads stay
// aligned as the global allocation operators must give them.
uint64_t Footprint(uint64_t size)
{
    // Payload 72: 72 + 31 = 103, cut down to 96, of which header, payload and 4-byte guard fill
    // 84.
    return (size + 16 + 15) & ~uint64_t(15);
}

// Cuts at most count blocks off the front of a free list (the link sits 8 bytes into the
// payload): answers the first block cut, gives the last one and how many, and leaves the list's
// head at the block after them.
APP_BucketAllocator::Header* FreeListCut(APP_BucketAllocator::Header*& head, uint32_t count,
                                         APP_BucketAllocator::Header*& last, uint32_t& taken)
{
    // The list must not be empty, as its first block is read at once. With A, B, C, D and count 2
    // the loop ends with last at B, taken 2 and head at C; a count of 0 still cuts one block. B's
    // link goes on pointing to C, so the caller has to overwrite it.
    APP_BucketAllocator::Header* const first = head;
    last = first;
    taken = 1;
    APP_BucketAllocator::Header* next;
    std::memcpy(&next, PayloadOf(last) + 8, sizeof next);
    while (next && taken < count)
    {
        last = next;
        ++taken;
        std::memcpy(&next, PayloadOf(last) + 8, sizeof next);
    }
    head = next;
    return first;
}
} // namespace

void APP_Memory_Stop(const char* where, const char* message, bool activity)
{
    char text[512];
    std::strncpy(text, message, sizeof text - 1);
    text[sizeof text - 1] = 0;
    if (activity && MOS_MemoryActivityText)
        std::strncat(text, MOS_MemoryActivityText, sizeof text - 1 - std::strlen(text));
    // Turns off the block checks of AllocMem, so that allocations made while terminating do not
    // stop on the same damage again.
    MOS_CheckFlag = 0;
    MOS_Terminate(where, text);
}

APP_PageMap::~APP_PageMap()
{
    for (auto& leaf : m_Root) std::free(leaf.load(std::memory_order_relaxed));
}

// Enters the page for each granule its range touches. Writers run under the allocator's lock but
// readers do not, hence the atomic entries. A size of 0 is not allowed: last would be computed
// from the byte before begin.
void APP_PageMap::PageMap_Add(const void* begin, uint64_t size, void* page)
{
    const uintptr_t first = reinterpret_cast<uintptr_t>(begin) >> GranuleBits;
    const uintptr_t last = (reinterpret_cast<uintptr_t>(begin) + size - 1) >> GranuleBits;
    for (uintptr_t g = first; g <= last; ++g)
    {
        std::atomic<Leaf*>& root = m_Root[(g >> LeafBits) & ((1u << RootBits) - 1)];
        Leaf* leaf = root.load(std::memory_order_relaxed);
        if (!leaf)
        {
            // Bookkeeping of the allocator itself, from the C library like the instance's storage.
            leaf = static_cast<Leaf*>(std::calloc(1, sizeof(Leaf)));
            if (!leaf) return;
            // Published only after calloc has zeroed the leaf, so that a reader without the lock
            // finds null entries in it.
            root.store(leaf, std::memory_order_release);
        }
        std::atomic<void*>& entry = leaf->pages[g & ((1u << LeafBits) - 1)];
        void* old = entry.load(std::memory_order_relaxed);
        // One entry cannot name two pages, so a granule touched by a second page is marked
        // Shared(); adding the same page again changes nothing.
        entry.store(old && old != page ? Shared() : page, std::memory_order_release);
    }
}

APP_BucketAllocator::APP_BucketAllocator()
{
    // Entries keep all bits set until BucketAllocator_AddBucket writes a bucket's index over them.
    std::memset(m_Lookup, 0xFF, sizeof m_Lookup);
}

APP_BucketAllocator::~APP_BucketAllocator()
{
    // Only the batch arrays are freed here; the pages came from the parent, whose table records
    // them.
    for (Bucket& b : m_Buckets) std::free(b.batches);
}

void APP_BucketAllocator::BucketAllocator_Init(uint64_t largest, uint64_t pageSize, APP_Memory* parent)
{
    {
        OS_CriticalSectionGuard lock(m_Lock);
        m_Largest = largest;
        m_PageSize = pageSize;
        m_Parent = parent;
    }
    for (uint64_t s : {16u, 32u, 48u, 72u}) BucketAllocator_AddBucket(s);
    // Sizes of 16 * 2^i + 8 and 24 * 2^i + 8. Those up to 72 are refused because sizes must grow,
    // so the list goes on with 104, 136, 200, 264. For high i the 32-bit shift wraps (16u << 28 is
    // 0, giving 8), and such sizes are refused too.
    for (uint32_t i = 0; i < 32; ++i)
    {
        BucketAllocator_AddBucket(uint32_t(16u << i) + 8u);
        BucketAllocator_AddBucket(uint32_t(24u << i) + 8u);
    }
}

void APP_BucketAllocator::BucketAllocator_AddBucket(uint64_t size)
{
    OS_CriticalSectionGuard lock(m_Lock);
    size = (size + 7) & ~uint64_t(7);
    if (m_BucketCount >= MaxBuckets || size > m_Largest) return;
    if (m_BucketCount > 0 && size <= m_Buckets[m_BucketCount - 1].size) return;
    // The lookup counts in steps of 8 bytes: after a bucket of 48, one of 72 fills entries 7 to 9.
    // This works only because buckets are added in growing order.
    const uint64_t from = m_BucketCount ? m_Buckets[m_BucketCount - 1].size / 8 + 1 : 0;
    m_Buckets[m_BucketCount] = Bucket{size, 0, 0, nullptr, nullptr, 0, 0};
    m_BlockSize[m_BucketCount] = size;
    // A thread keeps up to 64 KB of each small bucket, at least 2 and at most 512 blocks.
    const uint64_t limit = 65536 / size;
    // Blocks of 16 bytes give 4096, cut to 512; 520 bytes give 126; 49160 bytes give 1, raised to
    // 2.
    m_CacheLimit[m_BucketCount] = uint32_t(limit < 2 ? 2 : limit > 512 ? 512 : limit);
    for (uint64_t i = from; i <= size / 8 && i < LookupSize; ++i) m_Lookup[i] = uint8_t(m_BucketCount);
    ++m_BucketCount;
}

// The caller holds m_Lock. The whole capacity of a page counts, including the part that is not
// carved yet.
APP_BucketAllocator::Page* APP_BucketAllocator::FindPage(const void* address) const
{
    const auto* a = static_cast<const unsigned char*>(address);
    for (Page* p = m_Pages; p; p = p->next)
        if (a >= p->Data() && a < p->Data() + p->capacity) return p;
    return nullptr;
}

// Takes one block from the free list or, when that is empty, from the newest batch. The caller
// holds m_Lock and has to set the state, since the block still says StateFree.
APP_BucketAllocator::Header* APP_BucketAllocator::TakeFree(Bucket& bucket)
{
    Header** head = &bucket.freeHead;
    Batch* batch = nullptr;
    if (!*head && bucket.batchCount)
    {
        batch = &bucket.batches[bucket.batchCount - 1];
        head = &batch->head;
    }
    Header* h = *head;
    if (!h) return nullptr;
    std::memcpy(head, PayloadOf(h) + 8, sizeof *head);
    // An emptied batch is dropped at once, so a recorded batch always has a block at its head.
    if (batch && --batch->count == 0) --bucket.batchCount;
    --bucket.freeBlocks;
    return h;
}

APP_BucketAllocator::Page* APP_BucketAllocator::LockedFindPage(const void* address)
{
    OS_CriticalSectionGuard lock(m_Lock);
    return FindPage(address);
}

// Runs after AllocMem has found a mismatch, to name the first field that is wrong. Once header and
// front guard are ruled out only the rear guard is left, hence the last stop without a test.
void APP_BucketAllocator::CheckTaken(Header* h, uint32_t index)
{
    const unsigned char* payload = PayloadOf(h);
    const char* where = "APP_BucketAllocator::AllocMem";
    if (h->marker != '*') APP_Memory_Stop(where, "memory error 31", false);
    if (h->bucket != index) APP_Memory_Stop(where, "memory error 32", false);
    if (h->state != StateFree) APP_Memory_Stop(where, "memory error 33", false);
    if (h->guard != Guard) APP_Memory_Stop(where, "memory error 34", false);
    if (ReadU32(payload) != Guard) APP_Memory_Stop(where, "memory error 35", false);
    APP_Memory_Stop(where, "memory error 36", false);
}

// Picks the message for a released block by the first field that is wrong. The messages end in a
// space because the activity text is appended to them.
void APP_BucketAllocator::StopReleased(Header* h, uint32_t rear)
{
    const char* where = "APP_BucketAllocator::FreeMem";
    if (h->marker != '*') APP_Memory_Stop(where, "memory error 41 ", true);
    if (h->bucket >= m_BucketCount) APP_Memory_Stop(where, "memory error 42 ", true);
    if (h->state != StateUsed) APP_Memory_Stop(where, "memory error 43 ", true);
    if (h->guard != Guard) APP_Memory_Stop(where, "memory error 44 ", true);
    (void)rear;
    APP_Memory_Stop(where, "memory error 46 ", true);
}

// Null means that no bucket fits the size or no page could be had; APP_MemoryS::AllocSlow then
// turns to the heap.
void* APP_BucketAllocator::AllocMem(uint64_t size)
{
    const int found = BucketAllocator_IndexFor(size);
    if (found < 0) return nullptr;
    const uint32_t index = uint32_t(found);
    OS_CriticalSectionGuard lock(m_Lock);
    Bucket& bucket = m_Buckets[index];
    if (Header* h = TakeFree(bucket))
    {
        unsigned char* payload = PayloadOf(h);
        // The header is compared as one word, and both guards must still stand: a write to the
        // first 4 payload bytes after the release shows up here.
        if (MOS_CheckFlag && (HeaderWord(h) != HeaderWordOf(index, StateFree) || ReadU32(payload) != Guard ||
                              ReadU32(payload + bucket.size) != Guard))
            CheckTaken(h, index);
        h->state = StateUsed;
        return payload;
    }
    const uint64_t need = Footprint(bucket.size);
    // A page too full for this bucket stays in the list, as smaller blocks may still fit.
    Page* page = m_Pages;
    while (page && page->capacity - page->used < need) page = page->next;
    if (!page && !(page = NewPage())) return nullptr;
    auto* h = reinterpret_cast<Header*>(page->Data() + page->used);
    page->used += need;
    return Carve(h, index);
}

APP_BucketAllocator::Page* APP_BucketAllocator::NewPage()
{
    if (!m_Parent) return nullptr;
    // Pages that are whole multiples of 2 MB are aligned to it, so that no two share an entry
    // of the page map.
    const uint64_t alignment = m_PageSize % APP_PageMap::Granule == 0 ? APP_PageMap::Granule : 0;
    // The parent enters its statistics lock while m_Lock is held here, so nothing may call into
    // this allocator while holding that lock.
    void* block = m_Parent->Memory_HeapAlloc(m_PageSize, alignment);
    if (!block) return nullptr;
    // A page is kept for the life of the process and filled block by block: large pages save
    // most of the faults of its first use.
    port::kernel::AdviseLargePages(block, m_PageSize);
    return LinkPage(block, m_PageSize);
}

APP_BucketAllocator::Page* APP_BucketAllocator::LinkPage(void* block, uint64_t size)
{
    auto* page = static_cast<Page*>(block);
    // The page's own fields take the first 24 bytes: a block of 20971520 bytes leaves 20971496.
    page->capacity = size - 24;
    page->used = 0;
    page->next = m_Pages;
    m_Pages = page;
    // Done before any block of the page is handed out, so that BucketAllocator_PageOf knows the
    // address when it comes back.
    m_Map.PageMap_Add(page->Data(), page->capacity, page);
    return page;
}

// Writes header and rear guard of a new block and counts it as created and in use. The caller
// holds m_Lock and has set aside the bucket's whole footprint at h.
unsigned char* APP_BucketAllocator::Carve(Header* h, uint32_t index)
{
    Bucket& bucket = m_Buckets[index];
    h->marker = '*';
    h->bucket = uint8_t(index);
    h->state = StateUsed;
    h->spare = 0;
    h->guard = Guard;
    unsigned char* payload = PayloadOf(h);
    WriteU32(payload + bucket.size, Guard);
    ++bucket.created;
    return payload;
}

void* APP_BucketAllocator::CarveFromSpan(uint32_t index, CarveSpan& span)
{
    const uint64_t need = Footprint(m_Buckets[index].size);
    // AllocMem enters m_Lock a second time here, as BucketAllocator_Refill already holds it; the
    // lock has to allow that to its own thread.
    if (need > SpanLargestFootprint) return AllocMem(m_Buckets[index].size);
    if (!span.next || uint64_t(span.end - span.next) < need)
    {
        EndSpan(span);
        // A span starts 8 bytes into a line that holds nothing of another block, so that the
        // payloads stay 16-aligned, and ends at a line's end.
        auto spanStart = [](Page* p)
        {
            // A cursor 24 bytes into a line moves to the next line, at 64, and the span starts at
            // 72.
            const uintptr_t cursor = reinterpret_cast<uintptr_t>(p->Data() + p->used);
            return reinterpret_cast<unsigned char*>(((cursor + 63) & ~uintptr_t(63)) + 8);
        };
        Page* page = m_Pages;
        while (page && spanStart(page) + need > page->Data() + page->capacity) page = page->next;
        if (!page && !(page = NewPage())) return nullptr;
        unsigned char* start = spanStart(page);
        unsigned char* pageEnd = page->Data() + page->capacity;
        unsigned char* end = start - 8 + SpanBytes;
        // The page's mark must go 8 bytes past the span; where that does not fit, the span takes
        // all that is left of the page.
        if (end >= pageEnd - 8)
        {
            end = pageEnd;
            page->used = page->capacity;
        }
        else
            page->used = uint64_t(end + 8 - page->Data()); // 8 bytes past the line: payloads stay 16-aligned
        span = CarveSpan{page, start, end};
    }
    auto* h = reinterpret_cast<Header*>(span.next);
    span.next += need;
    return Carve(h, index);
}

void APP_BucketAllocator::BucketAllocator_ReleaseSpan(CarveSpan& span)
{
    if (!span.next) return;
    OS_CriticalSectionGuard lock(m_Lock);
    EndSpan(span);
}

void APP_BucketAllocator::EndSpan(CarveSpan& span)
{
    if (!span.next) return;
    Page* page = span.page;
    unsigned char* pageEnd = page->Data() + page->capacity;
    unsigned char* cursor = page->Data() + page->used;
    // The mark still stands where CarveFromSpan put it, in either of its two cases.
    if (cursor == span.end + 8 || (span.end == pageEnd && cursor == pageEnd))
    {
        // Nothing was carved after the span: its rest is the page's again.
        page->used = uint64_t(span.next - page->Data());
        span = CarveSpan{};
        return;
    }
    // Else the rest becomes free blocks, the largest that fit first.
    for (int i = int(m_BucketCount) - 1; i >= 0; --i)
    {
        // With the buckets of BucketAllocator_Init and 200 bytes left, a 136-byte block takes 160
        // and a 16-byte block 32, if spans allow a footprint of 160; the last 8 bytes stay unused.
        const uint64_t need = Footprint(m_Buckets[i].size);
        if (need > SpanLargestFootprint) continue;
        while (uint64_t(span.end - span.next) >= need)
        {
            auto* h = reinterpret_cast<Header*>(span.next);
            span.next += need;
            unsigned char* payload = Carve(h, uint32_t(i));
            // Carve counted the block as used; the free state, front guard, link and freeBlocks
            // make it a free one, so the used total does not change.
            h->state = StateFree;
            WriteU32(payload, Guard);
            Bucket& bucket = m_Buckets[i];
            std::memcpy(payload + 8, &bucket.freeHead, sizeof bucket.freeHead);
            bucket.freeHead = h;
            ++bucket.freeBlocks;
        }
    }
    span = CarveSpan{};
}

// False means that the page map has no page of this allocator at the address, and the caller tries
// elsewhere. That question comes before the lock, so foreign addresses do not wait for it.
bool APP_BucketAllocator::FreeMem(void* address)
{
    if (!BucketAllocator_PageOf(address)) return false;
    OS_CriticalSectionGuard lock(m_Lock);
    auto* payload = static_cast<unsigned char*>(address);
    auto* h = reinterpret_cast<Header*>(payload - 8);
    if (!CheckReleased(h)) return true; // not a live block: dropped rather than listed twice
    Bucket& bucket = m_Buckets[h->bucket];
    h->state = StateFree;
    // AllocMem looks for this guard when it takes the block again. The link starts 8 bytes in and
    // leaves it whole; a 16-byte payload just holds both.
    WriteU32(payload, Guard);
    std::memcpy(payload + 8, &bucket.freeHead, sizeof bucket.freeHead);
    bucket.freeHead = h;
    ++bucket.freeBlocks;
    return true;
}

// Blocks in thread bins count as used, since BucketAllocator_Refill takes them out of freeBlocks.
// Ten created and 4 free of 48 bytes give 288.
uint64_t APP_BucketAllocator::Allocator_GetUsedBytes()
{
    OS_CriticalSectionGuard lock(m_Lock);
    uint64_t used = 0;
    for (uint32_t i = 0; i < m_BucketCount; ++i)
        used += (m_Buckets[i].created - m_Buckets[i].freeBlocks) * m_Buckets[i].size;
    return used;
}

void APP_BucketAllocator::BucketAllocator_AddPage(void* block, uint64_t size)
{
    OS_CriticalSectionGuard lock(m_Lock);
    LinkPage(block, size);
}

// Either fills the bin and answers null, or answers one carved block and leaves the bin alone.
// After null the caller has to look in the bin; if that is empty too, there was no memory. The bin
// should be empty on entry, because a batch replaces its head and count.
void* APP_BucketAllocator::BucketAllocator_Refill(CacheBin& bin, int index, uint32_t count, CarveSpan& span)
{
    OS_CriticalSectionGuard lock(m_Lock);
    Bucket& bucket = m_Buckets[index];
    if (bucket.batchCount)
    {
        // The blocks of a batch went back together: they are taken back without a walk through
        // memory that has gone cold.
        const Batch batch = bucket.batches[--bucket.batchCount];
        bin.head = batch.head;
        bin.count = batch.count;
        bucket.freeBlocks -= batch.count;
        return nullptr;
    }
    if (!bucket.freeHead) return CarveFromSpan(uint32_t(index), span);
    Header* last;
    uint32_t taken;
    Header* first = FreeListCut(bucket.freeHead, count, last, taken);
    bucket.freeBlocks -= taken;
    // The last block taken still points into the shared list; its link is led to the bin's former
    // content instead.
    std::memcpy(PayloadOf(last) + 8, &bin.head, sizeof bin.head);
    bin.head = first;
    bin.count += taken;
    return nullptr;
}

void APP_BucketAllocator::BucketAllocator_Drain(CacheBin& bin, int index, uint32_t count)
{
    // FreeListCut reads the first block without a test, so an empty bin must not reach it.
    if (!count || !bin.head) return;
    // The blocks at the front of the bin were released last and are still in the processor's
    // caches: the walk to the cut is cheap.
    Header* last;
    uint32_t given;
    Header* first = FreeListCut(bin.head, count, last, given);
    bin.count -= given;
    OS_CriticalSectionGuard lock(m_Lock);
    Bucket& bucket = m_Buckets[index];
    bucket.freeBlocks += given;
    if (bucket.batchCount == bucket.batchCapacity)
    {
        const uint32_t capacity = bucket.batchCapacity ? bucket.batchCapacity * 2 : 16;
        auto* grown = static_cast<Batch*>(std::realloc(bucket.batches, capacity * sizeof(Batch)));
        // A failed realloc leaves the old array valid, so the batches recorded so far are kept.
        if (!grown)
        {
            // No room to record the batch: its blocks join the free list.
            std::memcpy(PayloadOf(last) + 8, &bucket.freeHead, sizeof bucket.freeHead);
            bucket.freeHead = first;
            return;
        }
        bucket.batches = grown;
        bucket.batchCapacity = capacity;
    }
    Header* end = nullptr;
    // Cuts the tie to the blocks that stay in the bin; otherwise a thread refilled with this batch
    // would run on into them.
    std::memcpy(PayloadOf(last) + 8, &end, sizeof end);
    bucket.batches[bucket.batchCount++] = Batch{first, given};
}

// Answers 1 for a live block, 0 for an address in a page whose header or guard does not fit, and
// -1 for an address in no page. The bucket number is tested before it serves as an index.
int APP_BucketAllocator::BucketAllocator_IsLiveBlock(const void* address)
{
    OS_CriticalSectionGuard lock(m_Lock);
    if (!FindPage(address)) return -1;
    const auto* payload = static_cast<const unsigned char*>(address);
    const auto* h = reinterpret_cast<const Header*>(payload - 8);
    return h->marker == '*' && h->bucket < m_BucketCount && h->state == StateUsed && h->guard == Guard &&
           ReadU32(payload + m_Buckets[h->bucket].size) == Guard;
}

void APP_BucketAllocator::BucketAllocator_GetReport(MOS_StringT<24, 1>& out)
{
    OS_CriticalSectionGuard lock(m_Lock);
    uint64_t pages = 0, capacity = 0, used = 0;
    APP_ReportSumBlocks<Page>(m_Pages, pages, capacity);
    for (uint32_t i = 0; i < m_BucketCount; ++i)
        used += (m_Buckets[i].created - m_Buckets[i].freeBlocks) * m_Buckets[i].size;
    APP_ReportText text;
    auto number = [&](uint64_t v) { APP_ReportNumber(text, v); };
    auto chars = [&](const char* s) { text.StringMemory_AppendChars(MOS_CStringTemp(s)); };
    APP_ReportBlocks(text, pages, capacity, used);
    chars("\r\nBuckets: ");
    for (uint32_t i = 0; i < m_BucketCount; ++i)
    {
        const Bucket& b = m_Buckets[i];
        number(b.size);
        chars("Bytes: ");
        number(b.created);
        chars(" ");
        if (b.created)
        {
            chars("(");
            // Eight created and 2 free give 6 * 100 / 8 = 75, and for 32-byte blocks the text
            // "32Bytes: 8 (75% used) ".
            const int32_t percent = int32_t((b.created - b.freeBlocks) * 100 / b.created);
            number(uint64_t(percent));
            chars("% used) ");
        }
    }
    out = text;
}
