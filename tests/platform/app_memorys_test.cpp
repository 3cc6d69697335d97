// The memory system on private instances: routing, bucket and movable blocks with their checks,
// compaction with owner rewrite, the report and out-of-memory handling.
#include "base/mos_string.h"
#include "base/mos_terminate.h"
#include "platform/app_memorys.h"
#include "platform/os_event.h"
#include "thread_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

// A memory system whose run-time heap can be made to fail.
class TestMemory : public APP_MemoryS
{
public:
    TestMemory() : APP_MemoryS(SetupLater{}) { MemoryS_Setup(); }
    bool m_FailHeap = false;

protected:
    void* Memory_RunTimeAlloc(uint64_t size, uint64_t alignment) override
    {
        return m_FailHeap ? nullptr : APP_MemoryS::Memory_RunTimeAlloc(size, alignment);
    }
};

std::u16string Text(const MOS_StringT<24, 1>& s)
{
    return std::u16string(s.StringMemory_GetText());
}

using MBlock = APP_MovableAllocator::Block;
MBlock* BlockOf(void* payload)
{
    return reinterpret_cast<MBlock*>(static_cast<unsigned char*>(payload) - 56);
}

struct MemoryTest : ::testing::Test
{
    void SetUp() override
    {
        MOS_CheckFlag = 1;
        MOS_Terminate_SetHooks(MOS_TerminateHooks{});
        MOS_Terminate_ClearTexts();
        MOS_RecoveryPoint_Set();
        MOS_MemoryActivityText = "";
        m = std::make_unique<TestMemory>();
    }
    void TearDown() override
    {
        MOS_RecoveryPoint_Clear();
        MOS_CheckFlag = 1;
        MOS_MemoryActivityText = "";
    }
    // Runs call, which must stop with message.
    template <class F> void ExpectStop(F call, const std::u16string& message)
    {
        EXPECT_THROW(call(), MOS_TerminateException);
        EXPECT_EQ(std::u16string(MOS_TerminateMessageText), message);
        EXPECT_EQ(MOS_CheckFlag.load(), 0);
        MOS_CheckFlag = 1;
    }
    int BucketOf(void* p) { return static_cast<unsigned char*>(p)[-7]; }
    uint64_t BucketSize(void* p)
    {
        return m->MemoryS_GetBuckets().BucketAllocator_GetBucket(BucketOf(p)).size;
    }

    std::unique_ptr<TestMemory> m;
};

TEST_F(MemoryTest, RoutesBySizeAndOwner)
{
    struct Case
    {
        uint64_t size;
        bool owner;
        char source; // b bucket, m movable, h run-time heap
        uint64_t blockSize;
    };
    const Case cases[] = {
        {0, false, 'b', 16},        {1, false, 'b', 16},       {17, false, 'b', 32},
        {400, true, 'b', 520},      {401, true, 'm', 408},     {65544, false, 'b', 65544},
        {65545, false, 'h', 65545}, {65545, true, 'm', 65552}, {30000000, true, 'h', 30000000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        void* owner = nullptr;
        const uint64_t openBytes = m->Memory_GetHeapOpenBytes();
        const uint64_t calls = m->Memory_GetHeapCalls();
        void* p = m->Memory_Alloc(c.size, 0, c.owner ? &owner : nullptr);
        ASSERT_NE(p, nullptr);
        owner = p;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
        EXPECT_EQ(m->MemoryS_GetBuckets().BucketAllocator_IsLiveBlock(p), c.source == 'b' ? 1 : -1);
        EXPECT_EQ(m->MemoryS_GetMovable().MovableAllocator_IsLiveBlock(p), c.source == 'm' ? 1 : -1);
        if (c.source == 'b')
        {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
            EXPECT_EQ(BucketSize(p), c.blockSize);
        }
        if (c.source == 'm')
        {
            EXPECT_EQ(BlockOf(p)->size, c.blockSize);
            EXPECT_EQ(BlockOf(p)->owner, &owner);
        }
        if (c.source == 'h')
        {
            EXPECT_EQ(m->Memory_GetHeapOpenBytes(), openBytes + c.size);
            EXPECT_EQ(m->Memory_GetHeapCalls(), calls + 1);
        }
        m->Memory_Free(p);
        if (c.source == 'h')
        {
            EXPECT_EQ(m->Memory_GetHeapOpenBytes(), openBytes);
        }
        if (c.source != 'h')
        {
            EXPECT_FALSE(m->Memory_IsValidBlock(p));
        }
    }
    m->Memory_Free(nullptr);
    int onStack = 0;
    EXPECT_TRUE(m->Memory_IsValidBlock(&onStack));
    EXPECT_TRUE(m->Memory_IsValidBlock(nullptr));
}

TEST_F(MemoryTest, BucketSizesAndReuse)
{
    APP_BucketAllocator& b = m->MemoryS_GetBuckets();
    const uint64_t sizes[] = {16,   32,   48,   72,   104,  136,  200,   264,   392,   520,   776,   1032,
                              1544, 2056, 3080, 4104, 6152, 8200, 12296, 16392, 24584, 32776, 49160, 65544};
    ASSERT_EQ(b.BucketAllocator_GetBucketCount(), 24u);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(b.BucketAllocator_GetBucket(i).size, sizes[i]);
    EXPECT_EQ(b.AllocMem(65545), nullptr);

    void* p = m->Memory_Alloc(100, 0, nullptr);
    m->Memory_Free(p);
    EXPECT_EQ(m->Memory_Alloc(97, 0, nullptr), p); // last in, first out
    EXPECT_EQ(b.Allocator_GetUsedBytes(), 104u);

    APP_BucketAllocator orphan;
    orphan.BucketAllocator_Init(80000, 4096, nullptr);
    EXPECT_EQ(orphan.AllocMem(8), nullptr);
}

TEST_F(MemoryTest, BucketGuardsStopWithTheirNumbers)
{
    struct Case
    {
        const char* name;
        void (*spoil)(APP_MemoryS&, void*);
        bool onFree;
        std::u16string message;
    };
    const Case cases[] = {
        {"double free", [](APP_MemoryS& mem, void* p) { mem.Memory_Free(p); }, true,
         u"memory error 43 Test::Work"},
        {"write past the end", [](APP_MemoryS&, void* p) { static_cast<char*>(p)[48] = 1; }, true,
         u"memory error 46 Test::Work"},
        {"interior address", [](APP_MemoryS&, void*) {}, true, u"memory error 41 Test::Work"},
        {"freed guard overwritten",
         [](APP_MemoryS& mem, void* p)
         {
             mem.Memory_Free(p);
             static_cast<char*>(p)[48] = 1;
         },
         false, u"memory error 36"},
        {"freed header overwritten",
         [](APP_MemoryS& mem, void* p)
         {
             mem.Memory_Free(p);
             static_cast<char*>(p)[-8] = 'x';
         },
         false, u"memory error 31"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m = std::make_unique<TestMemory>();
        MOS_MemoryActivityText = "Test::Work";
        void* p = m->Memory_Alloc(40, 0, nullptr);
        c.spoil(*m, p);
        void* target = std::string(c.name) == "interior address" ? static_cast<char*>(p) + 16 : p;
        if (c.onFree)
            ExpectStop([&] { m->Memory_Free(target); }, c.message);
        else
            ExpectStop([&] { m->Memory_Alloc(40, 0, nullptr); }, c.message);
    }
}

TEST_F(MemoryTest, MovableFreeMergesAndLowersTheTop)
{
    APP_MovableAllocator& b = m->MemoryS_GetMovable();
    void* o[4] = {};
    for (void*& p : o) p = b.AllocMem(1000, &p);
    auto* chunk = b.MovableAllocator_GetChunks();
    EXPECT_EQ(chunk->top, 4u * 1064);
    EXPECT_EQ(BlockOf(o[0])->size, 1000u);
    b.FreeMem(o[0]);
    b.FreeMem(o[2]);
    b.FreeMem(o[1]); // between two free blocks: one free block spanning all three
    EXPECT_EQ(chunk->first, BlockOf(o[0]));
    EXPECT_EQ(chunk->first->inUse, 0);
    EXPECT_EQ(chunk->first->size, 3u * 1064 - 64);
    EXPECT_EQ(chunk->first->next, BlockOf(o[3]));
    int listed = 0;
    for (int i = 0; i < b.MovableAllocator_GetClassCount(); ++i)
        for (auto* f = b.MovableAllocator_GetClass(i).head; f;
             f = *reinterpret_cast<MBlock**>(f->Payload() + 8))
            ++listed;
    EXPECT_EQ(listed, 1);
    b.FreeMem(o[3]); // the last block: the top drops and the chunk is empty
    EXPECT_EQ(chunk->top, 0u);
    EXPECT_EQ(chunk->first, nullptr);
    EXPECT_EQ(chunk->used, 0u);
    EXPECT_EQ(b.MovableAllocator_GetChunks(), chunk);
}

TEST_F(MemoryTest, MovableSplitsOnlyWhenMoreThan96BytesAreLeft)
{
    APP_MovableAllocator& a = m->MemoryS_GetMovable();
    void *x = nullptr, *y = nullptr, *z = nullptr;
    void* tiny = a.AllocMem(1, &z);
    EXPECT_EQ(BlockOf(tiny)->size, 32u);
    x = a.AllocMem(600, &x);
    y = a.AllocMem(8, &y);
    a.FreeMem(x);
    void* p = a.AllocMem(504, &x);
    EXPECT_EQ(p, x);
    EXPECT_EQ(BlockOf(p)->next, BlockOf(y)); // 96 bytes of slack, no split
    a.FreeMem(p);
    EXPECT_EQ(BlockOf(p)->size, 600u);
    p = a.AllocMem(496, &x);
    MBlock* split = BlockOf(p)->next;
    ASSERT_NE(split, BlockOf(y));
    EXPECT_EQ(split->inUse, 0);
    EXPECT_EQ(split->size, 40u);
    EXPECT_EQ(split->next, BlockOf(y));
}

// Growing where the block stands: into the chunk's unused end, into a free neighbour (whose rest
// becomes a free block of its own when worth one), never over a block in use or the chunk's end.
TEST_F(MemoryTest, MovableGrowsInPlace)
{
    APP_MovableAllocator& a = m->MemoryS_GetMovable();
    void *x = nullptr, *y = nullptr, *z = nullptr;
    x = a.AllocMem(1000, &x);
    auto* chunk = a.MovableAllocator_GetChunks();
    ASSERT_TRUE(a.MovableAllocator_GrowInPlace(x, 1500)); // last block: the top moves
    EXPECT_EQ(BlockOf(x)->size, 1504u);
    EXPECT_EQ(chunk->top, 1568u);
    EXPECT_EQ(chunk->used, 1504u);
    EXPECT_TRUE(a.MovableAllocator_GrowInPlace(x, 800)); // has the room already: unchanged
    EXPECT_EQ(BlockOf(x)->size, 1504u);

    y = a.AllocMem(2000, &y);
    z = a.AllocMem(1000, &z);
    EXPECT_FALSE(a.MovableAllocator_GrowInPlace(x, 1600)); // y is in use behind it
    EXPECT_EQ(BlockOf(x)->size, 1504u);
    a.FreeMem(y);
    ASSERT_TRUE(a.MovableAllocator_GrowInPlace(x, 2000)); // into free y; its rest stays free
    MBlock* rest = BlockOf(x)->next;
    EXPECT_EQ(rest->inUse, 0);
    EXPECT_EQ(rest->size, 1504u); // y's 2064 bytes and x's 504 spare ones, less x's 496 more and a header
    EXPECT_EQ(rest->next, BlockOf(z));
    EXPECT_EQ(BlockOf(z)->prev, rest);
    EXPECT_EQ(chunk->used, 2000u + 1000);
    ASSERT_TRUE(a.MovableAllocator_GrowInPlace(x, 3500)); // the whole free neighbour, no split
    EXPECT_EQ(BlockOf(x)->next, BlockOf(z));
    EXPECT_EQ(BlockOf(z)->prev, BlockOf(x));
    EXPECT_EQ(BlockOf(x)->size, 3504u);
    EXPECT_FALSE(a.MovableAllocator_GrowInPlace(x, 3600));
    EXPECT_FALSE(a.MovableAllocator_GrowInPlace(z, 60000000)); // above the largest block
    int listed = 0;
    for (int i = 0; i < a.MovableAllocator_GetClassCount(); ++i)
        listed += a.MovableAllocator_GetClass(i).head != nullptr;
    EXPECT_EQ(listed, 0);
    int local = 0;
    EXPECT_FALSE(a.MovableAllocator_GrowInPlace(&local, 100)); // no block of the allocator
    a.FreeMem(x);
    a.FreeMem(z);
    EXPECT_EQ(chunk->top, 0u);
    EXPECT_EQ(a.Allocator_GetUsedBytes(), 0u);

    APP_MovableAllocator small; // chunks of 8 KB: the last block stops at the chunk's end
    small.MovableAllocator_Init(8192, 8192, m.get());
    void* w = nullptr;
    w = small.AllocMem(1000, &w);
    EXPECT_TRUE(small.MovableAllocator_GrowInPlace(w, 8192 - 56 - 64));
    EXPECT_FALSE(small.MovableAllocator_GrowInPlace(w, 8192 - 56 - 64 + 8));
    small.FreeMem(w);
    EXPECT_EQ(small.MovableAllocator_FreeEmptyChunks(), 1);
}

// A thread's slot keeps its last released movable block (used bytes count it) and hands it
// to the thread's next block of a near size; a double release still stops; a flush gives it back.
TEST_F(MemoryTest, MovableSlotKeepsOneReleasedBlock)
{
    APP_MovableAllocator& a = m->MemoryS_GetMovable();
    void *x = nullptr, *y = nullptr;
    x = m->Memory_Alloc(1000, 0, &x);
    void* first = x;
    m->Memory_Free(x);
    EXPECT_EQ(a.Allocator_GetUsedBytes(), 1000u);
    EXPECT_EQ(a.MovableAllocator_IsLiveBlock(first), 0); // released, though still counted
    ExpectStop([&] { m->Memory_Free(first); }, u"double free memory ");
    ExpectStop([&] { a.FreeMem(first); }, u"double free memory "); // as from another thread
    EXPECT_FALSE(a.MovableAllocator_GrowInPlace(first, 1200));
    m->MemoryS_FlushThreadCache();
    EXPECT_EQ(a.Allocator_GetUsedBytes(), 0u);

    struct SlotCase
    {
        uint64_t kept, size;
        bool taken;
    };
    for (const SlotCase c : {SlotCase{1000, 1000, true}, SlotCase{1000, 1001, false}, SlotCase{1000, 401, true},
                             SlotCase{2000, 401, false}, SlotCase{2000, 500, true}})
    {
        x = m->Memory_Alloc(c.kept, 0, &x);
        void* kept = x;
        m->Memory_Free(x);
        y = m->Memory_Alloc(c.size, 0, &y);
        EXPECT_EQ(y == kept, c.taken) << c.kept << " " << c.size;
        if (y == kept)
        {
            EXPECT_EQ(BlockOf(y)->owner, &y);
        }
        m->Memory_Free(y);
        m->MemoryS_FlushThreadCache();
        EXPECT_EQ(a.Allocator_GetUsedBytes(), 0u);
    }

    // The slot is the owner of its block: compaction moves the block and rewrites the slot.
    x = m->Memory_Alloc(1000, 0, &x);
    y = m->Memory_Alloc(1000, 0, &y);
    ASSERT_EQ(x, a.MovableAllocator_GetChunks()->Data() + 56);
    m->Memory_Free(y);
    m->Memory_Free(x); // the slot holds y already: x is freed
    EXPECT_EQ(a.Allocator_GetUsedBytes(), 1000u);
    a.MovableAllocator_Compact();
    y = m->Memory_Alloc(900, 0, &y);
    EXPECT_EQ(y, a.MovableAllocator_GetChunks()->Data() + 56);
    m->Memory_Free(y);
    m->MemoryS_FlushThreadCache();
    EXPECT_EQ(a.Allocator_GetUsedBytes(), 0u);
}

TEST_F(MemoryTest, MovableChecksStop)
{
    APP_MovableAllocator& a = m->MemoryS_GetMovable();
    void* owner = nullptr;
    owner = a.AllocMem(1000, &owner);
    void** inside = static_cast<void**>(owner);
    ExpectStop([&] { a.AllocMem(1000, inside); }, u"ref pointer should not be in movable area");
    MOS_MemoryActivityText = "Test::Work";
    void* second = nullptr;
    second = a.AllocMem(1000, &second);
    a.FreeMem(second);
    ExpectStop([&] { a.FreeMem(second); }, u"double free memory Test::Work");
    owner = static_cast<char*>(owner) + 65;
    ExpectStop([&] { a.MovableAllocator_Compact(); }, u"ref pointer offset is to big: 65");
}

// The collector's step on another thread compacts while a worker and the main thread are in
// blocking waits; owners (one pointing into its block) follow their blocks.
TEST_F(MemoryTest, CompactionMovesBlocksAndRewritesOwners)
{
    OS_Thread::Thread_SetMainThread();
    struct Owners
    {
        void* a = nullptr;
        void* b = nullptr;
        unsigned char* c = nullptr;
    } o;
    o.a = m->Memory_Alloc(20000000, 0, &o.a);
    o.b = m->Memory_Alloc(20000000, 0, &o.b);
    o.c = static_cast<unsigned char*>(m->Memory_Alloc(15000000, 0, reinterpret_cast<void**>(&o.c))) + 8;
    APP_MovableAllocator& a = m->MemoryS_GetMovable();
    auto* first = a.MovableAllocator_GetChunks();
    ASSERT_NE(first->next, nullptr);
    std::memset(o.b, 0xB1, 20000000);
    std::memset(o.c - 8, 0xC3, 15000000);
    void* oldB = o.b;
    m->Memory_Free(o.a);
    o.a = nullptr;
    const uint64_t openBlocks = m->Memory_GetHeapOpenBlocks();

    OS_Event work(1, 0);
    FunctionThread worker([&] { work.Wait(OS_Event::INFINITE_WAIT); });
    ASSERT_EQ(worker.Start("Worker"), 1);
    ASSERT_TRUE(WaitUntil([] { return OS_Thread::Thread_GetBlockingState().blockedCount == 1; }));
    std::atomic<int> steps[2] = {-1, -1};
    FunctionThread collector(
        [&]
        {
            bool armed = false;
            steps[0] = m->MemoryS_CollectorStep(armed);
            steps[1] = m->MemoryS_CollectorStep(armed);
        });
    OS_Thread::Thread_EnterBlocking();
    ASSERT_EQ(collector.Start("GC"), 1);
    const bool done = WaitUntil([&] { return steps[1].load() != -1; });
    OS_Thread::Thread_LeaveBlocking();
    work.Set();
    worker.Thread_WaitForEnd();
    collector.Thread_WaitForEnd();
    ASSERT_TRUE(done);

    EXPECT_EQ(steps[0].load(), 0); // the first walk arms
    EXPECT_EQ(steps[1].load(), 1);
    EXPECT_EQ(m->MemoryS_GetCompactionAttempts(), 2u);
    EXPECT_EQ(m->MemoryS_GetDefragmentationCount(), 1u);
    EXPECT_NE(o.b, oldB);
    EXPECT_EQ(o.b, first->Data() + 56);
    EXPECT_EQ(BlockOf(o.c - 8)->chunk, first);
    EXPECT_EQ(first->next, nullptr); // the emptied chunk was given back
    EXPECT_EQ(m->Memory_GetHeapOpenBlocks(), openBlocks - 1);
    EXPECT_EQ(first->used, 35000000u);
    EXPECT_EQ(first->top, 35000128u);
    const auto* b = static_cast<const unsigned char*>(o.b);
    EXPECT_TRUE(b[0] == 0xB1 && b[19999999] == 0xB1);
    EXPECT_TRUE(o.c[-8] == 0xC3 && o.c[14999991] == 0xC3);
    m->Memory_Free(o.b);
    m->Memory_Free(o.c - 8);
    EXPECT_EQ(a.Allocator_GetUsedBytes(), 0u);
}

TEST_F(MemoryTest, ReportText)
{
    m = std::make_unique<TestMemory>();
    void* p = m->Memory_Alloc(16, 0, nullptr);
    MOS_StringT<24, 1> report;
    m->Memory_GetReport(report);
    const std::u16string text = Text(report);
    std::u16string buckets;
    const char* sizes[] = {"16",   "32",   "48",    "72",    "104",   "136",   "200",   "264",
                           "392",  "520",  "776",   "1032",  "1544",  "2056",  "3080",  "4104",
                           "6152", "8200", "12296", "16392", "24584", "32776", "49160", "65544"};
    for (const char* s : sizes)
    {
        for (const char* c = s; *c; ++c) buckets += char16_t(*c);
        buckets += std::string(s) == "16" ? u"Bytes: 1 (100% used) " : u"Bytes: 0 ";
    }
    const std::u16string expected = u"Requests to memory system: 1\r\n"
                                    u"Malloc current open: 2(21MB)   max open:2(21MB)  calls:2\r\n"
                                    u"Movable System:  0 Blocks = 0MB (used:0MB)    "
                                    u"Defragmentation count:  0 (try: 0)\r\n"
                                    u"Bucket System:  1 Blocks = 19MB (used:0MB)    \r\nBuckets: " +
                                    buckets + u"\r\n";
    EXPECT_EQ(text, expected);
    m->Memory_Free(p);
}

TEST_F(MemoryTest, OutOfMemoryReportsAndStops)
{
    struct Case
    {
        uint64_t size;
        int32_t objectFlag;
        bool owner;
        std::u16string message;
    };
    const Case cases[] = {
        {70000, 0, false, u"Array[]: out of memory caused by 70000 bytes requested. "},
        {30000000, 0, true, u"Array[]: out of memory caused by 30000000 movable bytes requested. "},
        {100, 1, false, u"Object(): out of memory caused by 100 bytes requested. "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        m = std::make_unique<TestMemory>();
        // Fill the bucket of the request so that it needs a new page.
        m->m_FailHeap = true;
        void* owner = nullptr;
        if (c.size == 100)
        {
            void* last = nullptr;
            while ((last = m->MemoryS_GetBuckets().AllocMem(100)) != nullptr)
            {
            }
        }
        ASSERT_NE(m->MemoryS_GetEmergencyBlock(), nullptr);
        EXPECT_THROW(m->Memory_Alloc(c.size, c.objectFlag, c.owner ? &owner : nullptr),
                     MOS_TerminateException);
        EXPECT_EQ(std::u16string(MOS_TerminateWhereText), u"APP_Memory::Memory_HandleOutOfMemory()");
        EXPECT_EQ(std::u16string(MOS_TerminateMessageText), c.message);
        EXPECT_EQ(MOS_CheckFlag.load(), 1);                 // not a consistency check
        EXPECT_EQ(m->MemoryS_GetEmergencyBlock(), nullptr); // became a bucket page
        // The emergency page serves small blocks afterwards.
        EXPECT_NE(m->MemoryS_GetBuckets().AllocMem(24), nullptr);
    }
}

// A second thread that runs out of memory while the first reports does not hang: it stops its
// own work once the first report is written.
TEST_F(MemoryTest, SecondThreadOutOfMemoryEnds)
{
    m->m_FailHeap = true;
    EXPECT_THROW(m->Memory_Alloc(70000, 0, nullptr), MOS_TerminateException);
    // The first handler's thread never leaves the handling; a second thread must not wait for it.
    std::atomic<int> stopped{0};
    FunctionThread other(
        [&]
        {
            try
            {
                m->Memory_Alloc(80000, 0, nullptr);
            }
            catch (const MOS_TerminateException&)
            {
                stopped = 1;
            }
            EXPECT_EQ(std::u16string(MOS_TerminateMessageText),
                      u"Array[]: out of memory caused by 80000 bytes requested. ");
        });
    ASSERT_EQ(other.Start("Other"), 1);
    ASSERT_TRUE(WaitUntil([&] { return stopped.load() == 1; }));
    other.Thread_WaitForEnd();
    MOS_Terminate_ClearTexts();
}

// Blocks a thread frees stay in its cache, count as in use and as its requests, and go back to the
// shared lists (where another thread finds them) when the thread gives its cache back.
TEST_F(MemoryTest, ThreadCacheCountsAndGivesBlocksBack)
{
    APP_BucketAllocator& buckets = m->MemoryS_GetBuckets();
    const int index = buckets.BucketAllocator_IndexFor(32);
    const uint32_t limit = buckets.BucketAllocator_CacheLimit(index);
    std::vector<void*> blocks(limit + 100);
    FunctionThread worker(
        [&]
        {
            for (void*& b : blocks) b = m->Memory_Alloc(32, 0, nullptr);
            for (size_t i = 0; i < limit; ++i) m->Memory_Free(blocks[i]);
            EXPECT_EQ(m->Memory_GetRequests(), blocks.size());
            // Cached blocks count as in use; one more than the limit sends half of them back.
            EXPECT_EQ(buckets.Allocator_GetUsedBytes(), blocks.size() * 32);
            m->Memory_Free(blocks[limit]);
            EXPECT_EQ(buckets.BucketAllocator_GetBucket(index).freeBlocks, (limit + 1) / 2);
            for (size_t i = limit + 1; i < blocks.size(); ++i) m->Memory_Free(blocks[i]);
            APP_MemoryS::MemoryS_FlushThreadCache();
        });
    ASSERT_EQ(worker.Start("Worker"), 1);
    worker.Thread_WaitForEnd();
    EXPECT_EQ(m->Memory_GetRequests(), blocks.size());
    EXPECT_EQ(buckets.BucketAllocator_GetBucket(index).created, blocks.size());
    EXPECT_EQ(buckets.BucketAllocator_GetBucket(index).freeBlocks, blocks.size());
    EXPECT_EQ(buckets.Allocator_GetUsedBytes(), 0u);
    void* again = m->Memory_Alloc(20, 0, nullptr);
    EXPECT_NE(std::find(blocks.begin(), blocks.end(), again), blocks.end());
    EXPECT_EQ(buckets.BucketAllocator_GetBucket(index).created, blocks.size());
    m->Memory_Free(again);
}

// Four threads allocate, fill, check and free blocks of every small bucket, passing some blocks to
// each other so that blocks cross caches; no block is lost or handed out twice.
TEST_F(MemoryTest, ThreadsShareBucketsThroughTheirCaches)
{
    constexpr int kThreads = 4, kRounds = 3000;
    std::atomic<void*> exchange[kThreads] = {};
    std::atomic<int> bad{0};
    auto work = [&](int t)
    {
        uint32_t seed = 17u + uint32_t(t);
        std::vector<std::pair<unsigned char*, uint32_t>> live;
        for (int round = 0; round < kRounds; ++round)
        {
            seed = seed * 1103515245u + 12345u;
            const uint32_t size = 1 + (seed >> 8) % (round % 100 == 0 ? 65544 : 600);
            auto* p = static_cast<unsigned char*>(m->Memory_Alloc(size, 0, nullptr));
            std::memset(p, t + 1, size);
            live.emplace_back(p, size);
            if (live.size() > 64 || (seed & 16))
            {
                auto [q, n] = live[(seed >> 4) % live.size()];
                live.erase(std::find(live.begin(), live.end(), std::make_pair(q, n)));
                if (q[0] != t + 1 || q[n - 1] != t + 1) bad = 1;
                // Every fourth block goes to the next thread to free.
                if ((seed & 3) == 0)
                {
                    if (void* old = exchange[(t + 1) % kThreads].exchange(q)) m->Memory_Free(old);
                    if (void* got = exchange[t].exchange(nullptr)) m->Memory_Free(got);
                }
                else
                    m->Memory_Free(q);
            }
        }
        for (auto [q, n] : live) m->Memory_Free(q);
        APP_MemoryS::MemoryS_FlushThreadCache();
    };
    std::vector<std::unique_ptr<FunctionThread>> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.push_back(std::make_unique<FunctionThread>([&work, t] { work(t); }));
        ASSERT_EQ(threads.back()->Start("Worker"), 1);
    }
    for (auto& thread : threads) thread->Thread_WaitForEnd();
    for (auto& slot : exchange)
        if (void* p = slot.exchange(nullptr)) m->Memory_Free(p);
    APP_MemoryS::MemoryS_FlushThreadCache();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(m->MemoryS_GetBuckets().Allocator_GetUsedBytes(), 0u);
    EXPECT_EQ(m->Memory_GetRequests(), uint64_t(kThreads) * kRounds);
}

// Threads that take turns carving new blocks get them on cache lines of their own: no line holds
// a header, payload or guard of blocks of two threads.
TEST_F(MemoryTest, ThreadsCarveOnLinesOfTheirOwn)
{
    constexpr int kThreads = 3, kRounds = 60;
    const uint32_t sizes[] = {16, 32, 40, 100, 200, 600, 1000};
    std::atomic<int> turn{0};
    std::vector<std::pair<unsigned char*, uint32_t>> blocks[kThreads];
    auto work = [&](int t)
    {
        for (int round = 0; round < kRounds; ++round)
        {
            ASSERT_TRUE(WaitUntil([&] { return turn.load() == round * kThreads + t; }));
            const uint32_t size = sizes[(round + t) % std::size(sizes)];
            blocks[t].emplace_back(static_cast<unsigned char*>(m->Memory_Alloc(size, 0, nullptr)), size);
            ++turn;
        }
        APP_MemoryS::MemoryS_FlushThreadCache();
    };
    std::vector<std::unique_ptr<FunctionThread>> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.push_back(std::make_unique<FunctionThread>([&work, t] { work(t); }));
        ASSERT_EQ(threads.back()->Start("Carver"), 1);
    }
    for (auto& thread : threads) thread->Thread_WaitForEnd();
    std::map<uintptr_t, int> lineOwner;
    int shared = 0;
    for (int t = 0; t < kThreads; ++t)
        for (auto [p, size] : blocks[t])
        {
            // From the header to the end of the rear guard.
            const uintptr_t first = (reinterpret_cast<uintptr_t>(p) - 8) / 64;
            const uintptr_t last = (reinterpret_cast<uintptr_t>(p) + BucketSize(p) + 3) / 64;
            for (uintptr_t line = first; line <= last; ++line)
                if (!lineOwner.emplace(line, t).second && lineOwner[line] != t) ++shared;
        }
    EXPECT_EQ(shared, 0);
    for (auto& list : blocks)
        for (auto [p, size] : list) m->Memory_Free(p);
    APP_MemoryS::MemoryS_FlushThreadCache();
    // The spans' rests went back to the page or became free blocks, and count as such.
    EXPECT_EQ(m->MemoryS_GetBuckets().Allocator_GetUsedBytes(), 0u);
}

// What a thread has not carved of its span is not lost when it gives its cache back (as it does
// when it ends): the page's own when nothing was carved after it, else free blocks that later
// requests get.
TEST_F(MemoryTest, SpanRestGoesBackWhenTheThreadEnds)
{
    APP_BucketAllocator& buckets = m->MemoryS_GetBuckets();
    auto freeBytes = [&]
    {
        uint64_t bytes = 0;
        for (uint32_t i = 0; i < buckets.BucketAllocator_GetBucketCount(); ++i)
            bytes += buckets.BucketAllocator_GetBucket(int(i)).freeBlocks *
                     ((buckets.BucketAllocator_GetBucket(int(i)).size + 31) & ~uint64_t(15));
        return bytes;
    };
    // The thread ends while its span is the last carved: the page's cursor is just past its block.
    void* only = nullptr;
    FunctionThread alone(
        [&]
        {
            only = m->Memory_Alloc(32, 0, nullptr);
            APP_MemoryS::MemoryS_FlushThreadCache();
        });
    ASSERT_EQ(alone.Start("Alone"), 1);
    alone.Thread_WaitForEnd();
    APP_BucketAllocator::Page* page = buckets.BucketAllocator_GetPages();
    EXPECT_EQ(page->Data() + page->used, static_cast<unsigned char*>(only) + 40);
    EXPECT_EQ(freeBytes(), 0u);

    // A second thread carves after the first one's span: the first span's rest becomes free blocks.
    std::atomic<int> step{0};
    void* first = nullptr;
    FunctionThread a(
        [&]
        {
            first = m->Memory_Alloc(32, 0, nullptr);
            step = 1;
            ASSERT_TRUE(WaitUntil([&] { return step.load() == 2; }));
            APP_MemoryS::MemoryS_FlushThreadCache();
        });
    FunctionThread b(
        [&]
        {
            ASSERT_TRUE(WaitUntil([&] { return step.load() == 1; }));
            m->Memory_Free(m->Memory_Alloc(32, 0, nullptr));
            step = 2;
            ASSERT_TRUE(WaitUntil([&] { return step.load() == 3; }));
            APP_MemoryS::MemoryS_FlushThreadCache();
        });
    ASSERT_EQ(a.Start("A"), 1);
    ASSERT_EQ(b.Start("B"), 1);
    ASSERT_TRUE(WaitUntil([&] { return step.load() == 2; }));
    a.Thread_WaitForEnd();
    const uint64_t rest = APP_BucketAllocator::SpanBytes - 8 - 48;
    EXPECT_LE(freeBytes(), rest);
    EXPECT_GT(freeBytes(), rest - 32);
    step = 3;
    b.Thread_WaitForEnd();
    // Nothing is in use but the first two blocks; a request of a chopped size takes a free block.
    EXPECT_EQ(buckets.Allocator_GetUsedBytes(), 64u);
    const int index = buckets.BucketAllocator_IndexFor(1000);
    const uint64_t created = buckets.BucketAllocator_GetBucket(index).created;
    void* reused = m->Memory_Alloc(1000, 0, nullptr);
    EXPECT_EQ(buckets.BucketAllocator_GetBucket(index).created, created);
    m->Memory_Free(reused);
    m->Memory_Free(first);
    m->Memory_Free(only);
    APP_MemoryS::MemoryS_FlushThreadCache();
    EXPECT_EQ(buckets.Allocator_GetUsedBytes(), 0u);
}

TEST(MemoryLevels, StressLevelAndLowMemoryThreshold)
{
    EXPECT_EQ(APP_Memory::Memory_StressLevelFor(true, 160000000), 3);
    EXPECT_EQ(APP_Memory::Memory_StressLevelFor(true, 140000000), 2);
    EXPECT_EQ(APP_Memory::Memory_StressLevelFor(true, 250000000), 1);
    EXPECT_EQ(APP_Memory::Memory_StressLevelFor(true, 400000000), 0);
    EXPECT_EQ(APP_Memory::Memory_StressLevelFor(false, 1), 0);
    EXPECT_EQ(APP_Memory::Memory_LowMemoryThreshold(3000000000ull), 1000000000u);
    EXPECT_EQ(APP_Memory::Memory_LowMemoryThreshold(600000000ull), 400000000u);
}

TEST_F(MemoryTest, HeapTableOverflowIsServedButNotCounted)
{
    std::vector<void*> blocks;
    while (m->Memory_GetHeapOpenBlocks() < APP_Memory::HeapTableSize)
        blocks.push_back(m->Memory_HeapAlloc(8));
    const uint64_t bytes = m->Memory_GetHeapOpenBytes();
    const uint64_t calls = m->Memory_GetHeapCalls();
    void* extra = m->Memory_Alloc(70000, 0, nullptr);
    EXPECT_EQ(m->Memory_GetHeapCalls(), calls + 1);
    EXPECT_EQ(m->Memory_GetHeapOpenBytes(), bytes);
    m->Memory_Free(extra);
    EXPECT_EQ(m->Memory_GetHeapOpenBytes(), bytes);
    EXPECT_EQ(m->Memory_GetHeapOpenBlocks(), uint64_t(APP_Memory::HeapTableSize));
    for (void* b : blocks) m->Memory_HeapFree(b);
}

// Released large blocks stay mapped and serve later blocks: the same size gets the same pages,
// a much smaller one cuts a long mapping and leaves its end kept, aligned blocks are aligned, and
// the limit, the trim and the low-memory check give the kept pages back.
TEST(MemoryLargeHeap, KeepsReusesCutsAndGivesBack)
{
    constexpr uint64_t MB = 1048576;
    APP_LargeHeap heap;
    auto* a = static_cast<unsigned char*>(heap.LargeHeap_Alloc(3 * MB, 0));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
    std::memset(a, 0x5A, 3 * MB);
    heap.LargeHeap_Free(a);
    EXPECT_EQ(heap.LargeHeap_GetKeptCount(), 1u);
    EXPECT_GE(heap.LargeHeap_GetKeptBytes(), 3 * MB);

    // Same size: the same mapping, its bytes as they were left.
    auto* b = static_cast<unsigned char*>(heap.LargeHeap_Alloc(3 * MB, 0));
    EXPECT_EQ(b, a);
    EXPECT_EQ(b[3 * MB - 1], 0x5A);
    EXPECT_EQ(heap.LargeHeap_GetKeptCount(), 0u);
    heap.LargeHeap_Free(b);

    // A somewhat smaller block takes the kept mapping; one under half its size gets its own.
    auto* c = static_cast<unsigned char*>(heap.LargeHeap_Alloc(2 * MB, 0));
    EXPECT_EQ(c, a);
    auto* d = static_cast<unsigned char*>(heap.LargeHeap_Alloc(MB, 0));
    ASSERT_NE(d, nullptr);
    heap.LargeHeap_Free(c);
    heap.LargeHeap_Free(d);
    EXPECT_EQ(heap.LargeHeap_GetKeptCount(), 2u);
    EXPECT_EQ(heap.LargeHeap_Alloc(MB / 2, 0), d);
    heap.LargeHeap_Free(d);
    void* small = heap.LargeHeap_Alloc(MB / 8, 0);
    EXPECT_NE(small, a);
    heap.LargeHeap_Free(small);

    // Aligned blocks (the bucket pages) are aligned and usable whole.
    auto* e = static_cast<unsigned char*>(heap.LargeHeap_Alloc(2 * MB, 2 * MB));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(e) % (2 * MB), 0u);
    std::memset(e, 3, 2 * MB);
    heap.LargeHeap_Free(e);

    // Small blocks come from the C library and are never kept.
    const uint64_t kept = heap.LargeHeap_GetKeptCount();
    void* f = heap.LargeHeap_Alloc(100, 0);
    ASSERT_NE(f, nullptr);
    heap.LargeHeap_Free(f);
    EXPECT_EQ(heap.LargeHeap_GetKeptCount(), kept);

    // The limit gives the oldest back; a block over the limit is not kept at all.
    heap.LargeHeap_SetKeepLimit(5 * MB);
    EXPECT_LE(heap.LargeHeap_GetKeptBytes(), 5 * MB);
    const uint64_t before = heap.LargeHeap_GetKeptBytes();
    void* g = heap.LargeHeap_Alloc(5 * MB, 0);
    heap.LargeHeap_Free(g);
    EXPECT_EQ(heap.LargeHeap_GetKeptBytes(), before);
    EXPECT_GT(heap.LargeHeap_Trim(), 0u);
    EXPECT_EQ(heap.LargeHeap_GetKeptBytes(), 0u);
    EXPECT_EQ(heap.LargeHeap_GetKeptCount(), 0u);
    heap.LargeHeap_Free(nullptr);
}

// A run-time-heap block freed by the memory system is kept, and the low-memory check gives it back;
// the heap table finds the lowest free entry again after a release in the middle.
TEST_F(MemoryTest, RunTimeHeapKeepsLargeBlocksAndReusesTableEntries)
{
    APP_LargeHeap& heap = m->Memory_GetLargeHeap();
    const uint64_t openBlocks = m->Memory_GetHeapOpenBlocks();
    void* big = m->Memory_Alloc(200000, 0, nullptr);
    m->Memory_Free(big);
    EXPECT_EQ(heap.LargeHeap_GetKeptCount(), 1u);
    EXPECT_EQ(m->Memory_Alloc(200000, 0, nullptr), big);
    m->Memory_Free(big);
    m->Memory_CheckLowMemory();
    EXPECT_EQ(heap.LargeHeap_GetKeptBytes(), 0u);

    std::vector<void*> blocks;
    for (int i = 0; i < 6; ++i) blocks.push_back(m->Memory_HeapAlloc(100 + i));
    m->Memory_HeapFree(blocks[2]);
    m->Memory_HeapFree(blocks[4]);
    EXPECT_EQ(m->Memory_GetHeapOpenBlocks(), openBlocks + 4);
    blocks[2] = m->Memory_HeapAlloc(1000);
    blocks[4] = m->Memory_HeapAlloc(2000);
    EXPECT_EQ(m->Memory_GetHeapOpenBlocks(), openBlocks + 6);
    const uint64_t bytes = m->Memory_GetHeapOpenBytes();
    m->Memory_HeapFree(blocks[4]);
    EXPECT_EQ(m->Memory_GetHeapOpenBytes(), bytes - 2000);
    blocks.erase(blocks.begin() + 4);
    for (void* b : blocks) m->Memory_HeapFree(b);
    EXPECT_EQ(m->Memory_GetHeapOpenBlocks(), openBlocks);
}

// Threads take, fill and release large blocks of mixed sizes at once: no block is handed out twice.
TEST(MemoryLargeHeap, ThreadsShareKeptMappings)
{
    APP_LargeHeap heap;
    constexpr int kThreads = 4, kRounds = 200;
    std::atomic<int> bad{0};
    auto work = [&](int t)
    {
        uint32_t seed = 31u + uint32_t(t);
        std::vector<std::pair<unsigned char*, uint32_t>> live;
        for (int round = 0; round < kRounds; ++round)
        {
            seed = seed * 1103515245u + 12345u;
            const uint32_t size = 65536 + (seed >> 8) % 600000;
            auto* p = static_cast<unsigned char*>(heap.LargeHeap_Alloc(size, 0));
            if (!p)
            {
                bad = 1;
                break;
            }
            p[0] = p[size - 1] = static_cast<unsigned char>(t + 1);
            live.emplace_back(p, size);
            if (live.size() > 4)
            {
                auto [q, n] = live.front();
                live.erase(live.begin());
                if (q[0] != t + 1 || q[n - 1] != t + 1) bad = 1;
                heap.LargeHeap_Free(q);
            }
        }
        for (auto [q, n] : live) heap.LargeHeap_Free(q);
    };
    std::vector<std::unique_ptr<FunctionThread>> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.push_back(std::make_unique<FunctionThread>([&work, t] { work(t); }));
        ASSERT_EQ(threads.back()->Start("Worker"), 1);
    }
    for (auto& thread : threads) thread->Thread_WaitForEnd();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_LE(heap.LargeHeap_GetKeptBytes(), APP_LargeHeap::DefaultKeepLimit);
}

} // namespace
