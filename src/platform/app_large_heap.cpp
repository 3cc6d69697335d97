// Run-time heap of the memory system: mappings of their own for large blocks, kept for reuse.
#include "platform/app_memorys.h"
#include "port/kernel/kernel_system.h"

#include <cstdlib>

namespace
{
// Serves large and aligned blocks from page mappings of their own and smaller ones from malloc,
// with a header in front of the payload whose magic tells LargeHeap_Free which kind it has. A
// freed mapping up to the keep limit goes into two lists at once: its size class, where
// LargeHeap_Alloc looks for one to reuse, and the order of age, from which the oldest are unmapped
// when the limit is passed. Both lists and their totals are guarded by m_Lock, while mapping and
// unmapping happen outside it.
constexpr uint64_t LargeHeapMappedMagic = 0x4D41505045444C48ull;
constexpr uint64_t LargeHeapSmallMagic = 0x534D414C4C424C48ull;
// Marks a mapping that lies in the lists; LargeHeap_Free ignores a block with this magic.
constexpr uint64_t LargeHeapKeptMagic = 0x4B45505442424C48ull;

uint64_t LargeHeapRoundToPages(uint64_t bytes)
{
    const uint64_t page = port::kernel::PageSize();
    // The mask needs a page size that is a power of two: with 4096, 5000 bytes become 8192.
    return (bytes + page - 1) & ~(page - 1);
}
} // namespace

APP_LargeHeap::~APP_LargeHeap()
{
    LargeHeap_Trim();
}

// Six megabytes have top bit 22 and the next two bits 10, which gives class 22 * 4 + 2 = 90; 7 MB
// fall in 91 and 8 MB in 92. The | 4 keeps top at 2 or more, so that the shift stays valid even
// for 0.
int APP_LargeHeap::ClassOf(uint64_t length)
{
    // Four classes per doubling: the top bit and the two below it.
    const int top = 63 - __builtin_clzll(length | 4);
    const int c = top * 4 + int((length >> (top - 2)) & 3);
    return c < ClassCount ? c : ClassCount - 1;
}

// Takes a mapping out of both lists and the totals; the caller holds m_Lock. Its next field is
// free afterwards, and Evict uses it for a list of its own.
void APP_LargeHeap::Unlink(Header* h)
{
    if (h->prev)
        h->prev->next = h->next;
    else
        m_Classes[h->sizeClass] = h->next;
    if (h->next) h->next->prev = h->prev;
    if (h->older)
        h->older->newer = h->newer;
    else
        m_Oldest = h->newer;
    if (h->newer)
        h->newer->older = h->older;
    else
        m_Newest = h->older;
    m_KeptBytes -= h->length;
    --m_KeptCount;
    h->magic = 0;
}

void APP_LargeHeap::Keep(unsigned char* base, uint64_t length)
{
    // The header goes to the start of the mapping, even if an aligned block had its own further
    // in.
    auto* h = reinterpret_cast<Header*>(base);
    h->magic = LargeHeapKeptMagic;
    h->base = base;
    h->length = length;
    h->sizeClass = uint32_t(ClassOf(length));
    h->spare = 0;
    h->prev = nullptr;
    h->next = m_Classes[h->sizeClass];
    if (h->next) h->next->prev = h;
    m_Classes[h->sizeClass] = h;
    h->newer = nullptr;
    h->older = m_Newest;
    if (m_Newest)
        m_Newest->newer = h;
    else
        m_Oldest = h;
    m_Newest = h;
    m_KeptBytes += length;
    ++m_KeptCount;
}

// The caller holds m_Lock. A request of class 90 (6 MB) looks through classes 91 to 94, the last
// of which ends below 14 MB. The mapping keeps its full length, which may exceed the request.
APP_LargeHeap::Header* APP_LargeHeap::TakeKept(uint64_t length)
{
    const int first = ClassOf(length);
    // In its own class a mapping may be shorter: a few are looked at, the newest first.
    int looked = 0;
    for (Header* h = m_Classes[first]; h && looked < 8; h = h->next, ++looked)
        if (h->length >= length)
        {
            Unlink(h);
            return h;
        }
    // Every mapping of a higher class is long enough; those more than about twice as long are
    // left for blocks of their size.
    for (int c = first + 1; c <= first + 4 && c < ClassCount; ++c)
        if (Header* h = m_Classes[c])
        {
            Unlink(h);
            return h;
        }
    return nullptr;
}

// Drops the oldest mappings until the total is within the limit; 0 empties the lists. The result
// is for UnmapList, after the lock has been left.
APP_LargeHeap::Header* APP_LargeHeap::Evict(uint64_t limit)
{
    Header* list = nullptr;
    while (m_Oldest && m_KeptBytes > limit)
    {
        Header* h = m_Oldest;
        Unlink(h);
        h->next = list;
        list = h;
    }
    return list;
}

void APP_LargeHeap::UnmapList(Header* list)
{
    while (list)
    {
        // Read before unmapping, since the header lies inside the mapping.
        Header* next = list->next;
        port::kernel::UnmapPages(list->base, list->length);
        list = next;
    }
}

void* APP_LargeHeap::LargeHeap_Alloc(uint64_t size, uint64_t alignment)
{
    if (alignment < 16) alignment = 0;
    if (!alignment && size < LargeFrom - HeaderSize)
    {
        auto* h = static_cast<Header*>(std::malloc(size + HeaderSize));
        if (!h) return nullptr;
        h->magic = LargeHeapSmallMagic;
        h->base = reinterpret_cast<unsigned char*>(h);
        h->length = 0;
        return reinterpret_cast<unsigned char*>(h) + HeaderSize;
    }
    // These limits keep the sum below from overflowing.
    if (size > (uint64_t(1) << 47) || alignment > (uint64_t(1) << 40)) return nullptr;
    const uint64_t length = LargeHeapRoundToPages(size + HeaderSize + alignment);
    unsigned char* base = nullptr;
    uint64_t mapped = length;
    // Aligned requests always get a fresh mapping, though they too may be kept once freed.
    if (!alignment)
    {
        OS_CriticalSectionGuard lock(m_Lock);
        if (Header* h = TakeKept(length))
        {
            base = h->base;
            mapped = h->length;
        }
    }
    if (!base)
    {
        base = static_cast<unsigned char*>(port::kernel::MapPages(length));
        // A second try makes sense only if trimming gave something back.
        if (!base && LargeHeap_Trim()) base = static_cast<unsigned char*>(port::kernel::MapPages(length));
        if (!base) return nullptr;
        mapped = length;
    }
    unsigned char* payload = base + HeaderSize;
    if (alignment)
        payload = reinterpret_cast<unsigned char*>((reinterpret_cast<uintptr_t>(payload) + alignment - 1) &
                                                   ~uintptr_t(alignment - 1));
    auto* h = reinterpret_cast<Header*>(payload - HeaderSize);
    h->magic = LargeHeapMappedMagic;
    // With an alignment the payload may lie far into the mapping, so its true start is stored for
    // the release. The alignment added to the length covers that shift.
    h->base = base;
    h->length = mapped;
    return payload;
}

void APP_LargeHeap::LargeHeap_Free(void* block)
{
    if (!block) return;
    auto* h = reinterpret_cast<Header*>(static_cast<unsigned char*>(block) - HeaderSize);
    if (h->magic == LargeHeapSmallMagic)
    {
        h->magic = 0;
        std::free(h->base);
        return;
    }
    if (h->magic != LargeHeapMappedMagic) return;
    // Cleared so that the same block freed again finds no known magic here.
    h->magic = 0;
    unsigned char* base = h->base;
    const uint64_t length = h->length;
    Header* evicted;
    {
        OS_CriticalSectionGuard lock(m_Lock);
        if (length > m_KeepLimit)
            evicted = nullptr;
        else
        {
            // The new mapping is the newest and fits the limit by itself, so Evict stops before it
            // gets there.
            Keep(base, length);
            base = nullptr;
            evicted = Evict(m_KeepLimit);
        }
    }
    if (base) port::kernel::UnmapPages(base, length);
    UnmapList(evicted);
}

// Answers the bytes given back; 0 tells LargeHeap_Alloc that another try is pointless.
uint64_t APP_LargeHeap::LargeHeap_Trim()
{
    Header* evicted;
    uint64_t bytes;
    {
        OS_CriticalSectionGuard lock(m_Lock);
        bytes = m_KeptBytes;
        evicted = Evict(0);
    }
    UnmapList(evicted);
    return bytes;
}

uint64_t APP_LargeHeap::LargeHeap_GetKeptBytes()
{
    return OS_ReadLocked(m_Lock, m_KeptBytes);
}

uint64_t APP_LargeHeap::LargeHeap_GetKeptCount()
{
    return OS_ReadLocked(m_Lock, m_KeptCount);
}

void APP_LargeHeap::LargeHeap_SetKeepLimit(uint64_t limit)
{
    Header* evicted;
    {
        OS_CriticalSectionGuard lock(m_Lock);
        m_KeepLimit = limit;
        evicted = Evict(limit);
    }
    UnmapList(evicted);
}
