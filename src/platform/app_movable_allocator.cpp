// Movable allocator of the memory system and its compaction.
#include "base/mos_string.h"
#include "base/mos_terminate.h"
#include "platform/app_memory_report.h"
#include "platform/app_memorys.h"

#include <cstring>

namespace
{
using Block = APP_MovableAllocator::Block;
using Chunk = APP_MovableAllocator::Chunk;

// Free blocks keep their list links in the payload.
struct FreeLinks
{
    uint32_t mark;
    uint32_t spare;
    Block* next;
    Block* prev;
    APP_MovableAllocator::Class* entry;
};
FreeLinks* LinksOf(Block* b)
{
    return reinterpret_cast<FreeLinks*>(b->Payload());
}

uint16_t EndGuard(Block* b)
{
    uint16_t v;
    std::memcpy(&v, b->Payload() + b->size, 2);
    return v;
}
void SetGuards(Block* b)
{
    b->guard = APP_MovableAllocator::Guard;
    const uint16_t g = APP_MovableAllocator::Guard;
    std::memcpy(b->Payload() + b->size, &g, 2);
}
// A block in a thread's slot is marked in its spare word, which other threads may read.
bool MovableInSlot(Block* b)
{
    return std::atomic_ref<uint32_t>(b->spare).load(std::memory_order_relaxed) != 0;
}
void MovableSetInSlot(Block* b, bool in)
{
    std::atomic_ref<uint32_t>(b->spare).store(in ? 1u : 0u, std::memory_order_relaxed);
}
uint64_t Distance(const void* from, const void* to)
{
    return uint64_t(static_cast<const unsigned char*>(to) - static_cast<const unsigned char*>(from));
}

} // namespace

void APP_MovableAllocator::MovableAllocator_Init(uint64_t largest, uint64_t chunkSize, APP_Memory* parent)
{
    OS_CriticalSectionGuard lock(m_Lock);
    m_Largest = largest;
    m_ChunkSize = chunkSize;
    m_Parent = parent;
    m_ClassCount = 0;
    auto add = [&](uint64_t size)
    {
        if (m_ClassCount >= MaxClasses || size > m_Largest) return;
        if (m_ClassCount > 0 && size <= m_Classes[m_ClassCount - 1].size) return;
        m_Classes[m_ClassCount++] = Class{uint32_t(size), nullptr};
    };
    add(0);
    for (uint32_t k = 0; k <= 24; ++k)
    {
        add(uint32_t(16u << k));
        add(uint32_t(24u << k));
    }
}

APP_MovableAllocator::Chunk* APP_MovableAllocator::FindChunk(const void* address) const
{
    const auto* a = static_cast<const unsigned char*>(address);
    for (Chunk* c = m_Chunks.load(std::memory_order_acquire); c; c = c->next.load(std::memory_order_acquire))
        if (a >= c->Data() && a < c->Data() + c->capacity) return c;
    return nullptr;
}

APP_MovableAllocator::Block* APP_MovableAllocator::BlockInUse(void* address, Chunk*& chunk)
{
    chunk = FindChunk(address);
    if (!chunk) return nullptr;
    auto* b = reinterpret_cast<Block*>(static_cast<unsigned char*>(address) - 56);
    if (reinterpret_cast<unsigned char*>(b) < chunk->Data() || b->chunk != chunk || b->inUse != 1 ||
        MovableInSlot(b))
        return nullptr;
    MovableAllocator_CheckBlock(b);
    return b;
}

bool APP_MovableAllocator::MovableAllocator_FreeToSlot(void** slot, void* address)
{
    if (address == *slot)
    {
        if (MOS_CheckFlag) APP_Memory_Stop("APP_MovableAllocator::FreeMem", "double free memory ", true);
        return true;
    }
    Chunk* c;
    Block* b = BlockInUse(address, c);
    if (!c) return false;
    if (!b || *slot || b->size > SlotLargest) return FreeMem(address);
    *slot = address;
    b->owner = slot;
    MovableSetInSlot(b, true);
    return true;
}

void* APP_MovableAllocator::MovableAllocator_TakeFromSlot(void** slot, uint64_t size, void** owner)
{
    if (!*slot) return nullptr;
    const uint64_t s = size < 32 ? 32 : (size + 7) & ~uint64_t(7);
    auto* b = reinterpret_cast<Block*>(static_cast<unsigned char*>(*slot) - 56);
    // A block more than four times the size would hold memory the thread may never use.
    if (b->size < s || b->size / 4 > s || FindChunk(owner)) return nullptr;
    MovableAllocator_CheckBlock(b);
    *slot = nullptr;
    b->owner = owner;
    MovableSetInSlot(b, false);
    return b->Payload();
}

void APP_MovableAllocator::MovableAllocator_ReleaseSlot(void** slot)
{
    if (void* block = *slot)
    {
        *slot = nullptr;
        MovableSetInSlot(reinterpret_cast<Block*>(static_cast<unsigned char*>(block) - 56), false);
        FreeMem(block);
    }
}

void APP_MovableAllocator::MovableAllocator_CheckBlock(Block* block)
{
    if (!MOS_CheckFlag) return;
    if (block->id != BlockId) APP_Memory_Stop("internal", "memory compromised id", false);
    if (block->guard != Guard) APP_Memory_Stop("internal", "memory compromised begin1", false);
    if (EndGuard(block) != Guard) APP_Memory_Stop("internal", "memory compromised end", false);
}

int APP_MovableAllocator::ClassFor(uint64_t size) const
{
    // The last class not above size (binary search over the ascending sizes).
    int lo = 0, hi = m_ClassCount;
    while (lo < hi)
    {
        const int mid = (lo + hi) / 2;
        if (m_Classes[mid].size <= size)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo - 1;
}

void APP_MovableAllocator::MovableAllocator_InsertFree(Block* block)
{
    const int i = ClassFor(block->size);
    if (i < 0)
    {
        if (MOS_CheckFlag) APP_Memory_Stop("internal", "memory error 2", false);
        return;
    }
    Class& c = m_Classes[i];
    FreeLinks* links = LinksOf(block);
    links->entry = &c;
    links->prev = nullptr;
    links->next = c.head;
    if (c.head) LinksOf(c.head)->prev = block;
    c.head = block;
    m_NonEmpty[i / 64] |= uint64_t(1) << (i % 64);
    block->inUse = 0;
    block->owner = nullptr;
    links->mark = Guard;
}

void APP_MovableAllocator::RemoveFree(Block* block)
{
    FreeLinks* links = LinksOf(block);
    if (links->prev)
        LinksOf(links->prev)->next = links->next;
    else if (!(links->entry->head = links->next))
    {
        const auto i = links->entry - m_Classes;
        m_NonEmpty[i / 64] &= ~(uint64_t(1) << (i % 64));
    }
    if (links->next) LinksOf(links->next)->prev = links->prev;
}

int APP_MovableAllocator::NextNonEmpty(int from) const
{
    for (int word = from / 64; word * 64 < m_ClassCount; ++word)
    {
        uint64_t bits = m_NonEmpty[word];
        if (word == from / 64) bits &= ~uint64_t(0) << (from % 64);
        if (bits) return word * 64 + __builtin_ctzll(bits);
    }
    return m_ClassCount;
}

void APP_MovableAllocator::Unlink(Chunk* chunk, Block* block)
{
    if (block->prev)
        block->prev->next = block->next;
    else
        chunk->first = block->next;
    if (block->next)
        block->next->prev = block->prev;
    else
        chunk->last = block->prev;
    block->next = block->prev = nullptr;
}

void APP_MovableAllocator::Append(Chunk* chunk, Block* block)
{
    block->next = nullptr;
    block->prev = chunk->last;
    if (chunk->last)
        chunk->last->next = block;
    else
        chunk->first = block;
    chunk->last = block;
}

void APP_MovableAllocator::MarkInUse(Block* block, uint64_t size)
{
    block->id = BlockId;
    MovableSetInSlot(block, false);
    block->owner = nullptr;
    block->size = size;
    block->inUse = 1;
    SetGuards(block);
}

void APP_MovableAllocator::SplitRest(Block* b)
{
    const uint64_t left = Distance(b, b->next) - b->size - 64;
    if (left <= 96) return;
    auto* split = reinterpret_cast<Block*>(b->Payload() + b->size + 8);
    split->id = BlockId;
    split->size = left - 64;
    split->chunk = b->chunk;
    split->owner = nullptr;
    split->inUse = 0;
    SetGuards(split);
    split->prev = b;
    split->next = b->next;
    b->next->prev = split;
    b->next = split;
    MovableAllocator_InsertFree(split);
}

void* APP_MovableAllocator::AllocMem(uint64_t size, void** owner)
{
    const uint64_t s = size < 32 ? 32 : (size + 7) & ~uint64_t(7);
    if (s > m_Largest) return nullptr;
    OS_CriticalSectionGuard lock(m_Lock);
    for (Chunk* c = m_Chunks; c; c = c->next)
    {
        const auto* o = reinterpret_cast<const unsigned char*>(owner);
        if (o >= c->Data() && o <= c->Data() + c->capacity)
        {
            if (MOS_CheckFlag)
                APP_Memory_Stop("APP_MovableAllocator::AllocMem", "ref pointer should not be in movable area",
                                false);
            return nullptr; // the collector could not rewrite such an owner: take a fixed block
        }
    }
    // A free block's room is its size, below the next class's size: classes whose successor is
    // not above s cannot serve it, and empty classes are skipped by their bits.
    int from = 0;
    while (from + 1 < m_ClassCount && m_Classes[from + 1].size <= s) ++from;
    for (int i = NextNonEmpty(from); i < m_ClassCount; i = NextNonEmpty(i + 1))
    {
        Block* b = m_Classes[i].head;
        MovableAllocator_CheckBlock(b);
        const uint64_t room = b->next ? Distance(b, b->next) - 64 : 0;
        if (room < s) continue;
        if (MOS_CheckFlag && LinksOf(b)->mark != Guard)
            APP_Memory_Stop("internal", "memory compromised empty", false);
        RemoveFree(b);
        MarkInUse(b, s);
        SplitRest(b);
        b->chunk->used += s;
        b->owner = owner;
        return b->Payload();
    }
    const uint64_t need = s + 64;
    Chunk* c = m_Chunks;
    Chunk* tail = nullptr;
    for (; c; c = c->next)
    {
        if (c->capacity - c->top >= need) break;
        tail = c;
    }
    if (!c)
    {
        if (!m_Parent || need > m_ChunkSize - 56) return nullptr;
        void* memory = m_Parent->Memory_HeapAlloc(m_ChunkSize);
        if (!memory) return nullptr;
        c = new (memory) Chunk{};
        c->capacity = m_ChunkSize - 56;
        if (tail)
            tail->next.store(c, std::memory_order_release);
        else
            m_Chunks.store(c, std::memory_order_release);
    }
    auto* b = reinterpret_cast<Block*>(c->Data() + c->top);
    b->chunk = c;
    MarkInUse(b, s);
    Append(c, b);
    c->top += need;
    c->used += s;
    b->owner = owner;
    return b->Payload();
}

bool APP_MovableAllocator::FreeMem(void* address)
{
    OS_CriticalSectionGuard lock(m_Lock);
    Chunk* c = FindChunk(address);
    if (!c) return false;
    auto* b = reinterpret_cast<Block*>(static_cast<unsigned char*>(address) - 56);
    if (b->chunk != c)
    {
        if (MOS_CheckFlag)
            APP_Memory_Stop("APP_MovableAllocator::FreeMem", "memory block consistency breached ", true);
        return true;
    }
    if (b->inUse != 1 || MovableInSlot(b))
    {
        if (MOS_CheckFlag) APP_Memory_Stop("APP_MovableAllocator::FreeMem", "double free memory ", true);
        return true;
    }
    if (b->size > m_Largest)
    {
        if (MOS_CheckFlag) APP_Memory_Stop("internal", "memory error 3", false);
        return true;
    }
    MovableAllocator_CheckBlock(b);
    c->used -= b->size;
    b->inUse = 0;
    if (b->next && !b->next->inUse)
    {
        Block* n = b->next;
        RemoveFree(n);
        Unlink(c, n);
    }
    if (b->prev && !b->prev->inUse)
    {
        Block* p = b->prev;
        RemoveFree(p);
        Unlink(c, b);
        b = p;
    }
    if (!b->next)
    {
        Unlink(c, b);
        c->top = Distance(c->Data(), b);
        return true;
    }
    b->size = Distance(b, b->next) - 64;
    b->id = BlockId;
    b->owner = nullptr;
    SetGuards(b);
    MovableAllocator_InsertFree(b);
    return true;
}

bool APP_MovableAllocator::MovableAllocator_GrowInPlace(void* address, uint64_t size)
{
    const uint64_t s = size < 32 ? 32 : (size + 7) & ~uint64_t(7);
    if (s > m_Largest) return false;
    // The caller's block is its own: its size changes only here, so a block with room needs no lock.
    Chunk* c;
    Block* b = BlockInUse(address, c);
    if (!b) return false;
    if (s <= b->size) return true;
    OS_CriticalSectionGuard lock(m_Lock);
    const uint64_t old = b->size;
    if (!b->next)
    {
        const uint64_t top = Distance(c->Data(), b) + s + 64;
        if (top > c->capacity) return false;
        c->top = top;
    }
    else
    {
        Block* n = b->next;
        if (n->inUse || !n->next || Distance(b, n->next) - 64 < s) return false;
        if (MOS_CheckFlag && LinksOf(n)->mark != Guard)
            APP_Memory_Stop("internal", "memory compromised empty", false);
        RemoveFree(n);
        Unlink(c, n);
    }
    b->size = s;
    SetGuards(b);
    if (b->next) SplitRest(b);
    c->used += s - old;
    return true;
}

uint64_t APP_MovableAllocator::MovableAllocator_Compact()
{
    OS_CriticalSectionGuard lock(m_Lock);
    for (int i = 0; i < m_ClassCount; ++i) m_Classes[i].head = nullptr;
    for (uint64_t& bits : m_NonEmpty) bits = 0;
    uint64_t moved = 0;
    for (Chunk* c = m_Chunks; c; c = c->next)
    {
        Block* b = c->first;
        c->first = c->last = nullptr;
        Block* placed = nullptr;
        while (b)
        {
            Block* next = b->next;
            if (!b->inUse)
            {
                b = next;
                continue;
            }
            if (MOS_CheckFlag)
            {
                if (!b->owner) APP_Memory_Stop("intern", "expect ref pointer", false);
                if (!*b->owner) APP_Memory_Stop("intern", "expect valid ref pointer", false);
            }
            const auto offset = int32_t(static_cast<unsigned char*>(*b->owner) - b->Payload());
            if (MOS_CheckFlag && (offset < -64 || offset > 64))
            {
                char text[64] = "ref pointer offset is to big: ";
                char digits[24];
                if (offset < 0)
                {
                    std::strcat(text, "-");
                    MOS_FormatDecimal(uint64_t(-int64_t(offset)), digits);
                }
                else
                    MOS_FormatDecimal(uint64_t(offset), digits);
                std::strcat(text, digits);
                APP_Memory_Stop("intern", text, false);
            }
            const uint64_t footprint = b->size + 64;
            Chunk* d = m_Chunks;
            while (d != c && d->capacity - d->top < footprint) d = d->next;
            Block* dest;
            if (d != c)
            {
                c->used -= b->size;
                dest = reinterpret_cast<Block*>(d->Data() + d->top);
                std::memcpy(static_cast<void*>(dest), b, footprint);
                dest->chunk = d;
                d->top += footprint;
                d->used += dest->size;
            }
            else
            {
                d = c;
                dest = placed ? reinterpret_cast<Block*>(placed->Payload() + placed->size + 8)
                              : reinterpret_cast<Block*>(c->Data());
                if (dest != b) std::memmove(static_cast<void*>(dest), b, footprint);
                placed = dest;
            }
            Append(d, dest);
            if (dest != b)
            {
                *dest->owner = dest->Payload() + offset;
                moved += footprint;
            }
            b = next;
        }
        c->top = placed ? Distance(c->Data(), placed) + placed->size + 64 : 0;
    }
    return moved;
}

int APP_MovableAllocator::MovableAllocator_FreeEmptyChunks()
{
    if (!m_Parent) return 0;
    OS_CriticalSectionGuard lock(m_Lock);
    int count = 0;
    std::atomic<Chunk*>* link = &m_Chunks;
    while (Chunk* c = link->load(std::memory_order_relaxed))
    {
        if (c->first)
        {
            link = &c->next;
            continue;
        }
        link->store(c->next.load(std::memory_order_relaxed), std::memory_order_release);
        m_Parent->Memory_HeapFree(c);
        ++count;
    }
    return count;
}

uint64_t APP_MovableAllocator::Allocator_GetUsedBytes()
{
    OS_CriticalSectionGuard lock(m_Lock);
    uint64_t used = 0;
    for (Chunk* c = m_Chunks; c; c = c->next) used += c->used;
    return used;
}

int APP_MovableAllocator::MovableAllocator_IsLiveBlock(const void* address)
{
    OS_CriticalSectionGuard lock(m_Lock);
    Chunk* c = FindChunk(address);
    if (!c) return -1;
    const auto* b = reinterpret_cast<const Block*>(static_cast<const unsigned char*>(address) - 56);
    if (reinterpret_cast<const unsigned char*>(b) < c->Data()) return 0;
    return b->chunk == c && b->inUse == 1 && !MovableInSlot(const_cast<Block*>(b));
}

void APP_MovableAllocator::MovableAllocator_GetReport(MOS_StringT<24, 1>& out)
{
    OS_CriticalSectionGuard lock(m_Lock);
    uint64_t n = 0, capacity = 0, used = 0;
    APP_ReportSumBlocks<Chunk>(m_Chunks, n, capacity);
    for (Chunk* c = m_Chunks; c; c = c->next) used += c->used;
    APP_ReportText text;
    APP_ReportBlocks(text, n, capacity, used);
    out = text;
}
