/*
 * Drives MOS_FileCache against real files in a temporary folder and checks the use list, the
 * totals, the index and the files on disk. The fixture opens its caches on one fixed index path,
 * so a cache made later in a test reads what an earlier one, or hand-built IndexBytes, left there.
 * Loading happens in the constructor; the index, its marker and the downloads must therefore be in
 * place before Make is called. Requests answer through the FileState event, which Listener records
 * while RunUntil runs the executor.
 */
#include "cache/mos_file_cache.h"

#include "cache_test_util.h"
#include "files/mos_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace
{
constexpr uint64_t kMiB = 1048576;

std::u16string Canon(MOS_FileName name)
{
    // The name is made canonical in place, so the function works on its by-value copy and the
    // caller's name stays as it was.
    name.FileName_MakeCanonical();
    return OS_FullName(name);
}

// The canonical form of a name below the root keeps its leading separator as a disk name.
std::u16string RootedCanon(const MOS_FileName& name)
{
    return u"\\" + Canon(name);
}

// Keeps the answers in the order they arrive; results[i] and disks[i] belong to the same event.
class Listener : public RTTI_Node
{
public:
    void OnState(
        const EVS_RecordT<MOS_Executable::Identifier, uint32_t, const MOS_FileName*, const MOS_FileName*>& r)
    {
        // Argument 1 is the result and argument 3 the disk name. The record holds only a pointer
        // to the name, so its text is stored as a string.
        results.push_back(r.Arg<1>());
        disks.push_back(OS_FullName(*r.Arg<3>()));
    }
    std::vector<uint32_t> results;
    std::vector<std::u16string> disks;
    EVS_HandlerTemplate<Listener> handler;
};

// The platform is declared before the folder, so it is built first and torn down last: the private
// home stays in force until the caches local to a test and the folder are gone.
class FileCacheTest : public ::testing::Test
{
protected:
    // With flags 1 the disk names are replaced by names made from the counter, with 0 they are
    // kept; an index written under the other setting is rejected. The budget counts in MiB.
    std::unique_ptr<MOS_FileCache> Make(uint32_t budgetMiB = 1024, uint32_t flags = 1)
    {
        return std::make_unique<MOS_FileCache>(MOS_StringT<24, 1>(u"Test"), 1, 86400.0f, Index(), budgetMiB,
                                               flags);
    }
    MOS_FileName Index() const { return dir.Name("filecache.qxc"); }
    std::string IndexPath() const { return dir.Path("filecache.qxc"); }
    // A downloaded file of the given size in the cache folder.
    MOS_FileName Download(const std::string& name, size_t size)
    {
        WriteBytes(dir.Path(name), std::vector<uint8_t>(size, 'x'));
        return dir.Name(name);
    }
    // Lists the entry names from the least recently used end, where trimming starts, to the most
    // recently used one.
    std::vector<std::u16string> Order(MOS_FileCache& cache)
    {
        std::vector<std::u16string> names;
        for (auto* n = cache.FileCache_GetUseList().ListDLL_GetFirst(); n; n = n->Node_GetNext())
            names.push_back(OS_ToStd(n->Node_GetItem()->NodeKeyString_GetKey()));
        return names;
    }
    // Answers arrive while the executor is updated, so the loop has to drive it itself. It returns
    // false after 30 seconds, which turns a lost answer into a failed test and not a hang.
    bool RunUntil(MOS_FileCache& cache, Listener& listener, size_t count)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (listener.results.size() < count)
        {
            if (std::chrono::steady_clock::now() > limit) return false;
            cache.Executor_Update(FLT_MAX);
            std::this_thread::yield();
        }
        return true;
    }

    CachePlatform platform;
    FilesTempDir dir;
};
} // namespace

TEST_F(FileCacheTest, IndexRoundTripKeepsOrderSizesAndPermanentLocks)
{
    // Stands outside the block because the first cache is destroyed at its end, before the second
    // one is compared with it.
    uint64_t counter = 0;
    {
        auto cache = Make();
        ASSERT_EQ(cache->FileCache_Add(u"a", Download("a.bin", 10)), 1);
        ASSERT_EQ(cache->FileCache_Add(u"b", Download("b.bin", 20)), 1);
        ASSERT_EQ(cache->FileCache_Add(u"c", Download("c.bin", 30)), 1);
        // Setting a lock also moves the entry to the end: a b c becomes a c b here, and c b a
        // after the next line.
        cache->FileCache_SetLockFlag(u"b", MOS_FileCache::LF_PERMANENT);
        cache->FileCache_SetLockFlag(u"a", MOS_FileCache::LF_TEMPORARY); // a goes last
        EXPECT_EQ(cache->FileCache_GetTotal(), 60u);
        counter = cache->FileCache_GetCounter();
        ASSERT_EQ(cache->FileCache_Save(), 1);
        EXPECT_EQ(cache->FileCache_WriteJson(0), 1);
    }
    EXPECT_FALSE(fs::exists(dir.Path("filecache.tmp")));
    EXPECT_TRUE(fs::exists(IndexPath() + ".json"));
    auto cache = Make();
    EXPECT_EQ(Order(*cache), (std::vector<std::u16string>{u"c", u"b", u"a"}));
    EXPECT_EQ(cache->FileCache_GetTotal(), 60u);
    EXPECT_EQ(cache->FileCache_GetCounter(), counter);
    // A temporary lock does not outlive the cache, so a comes back without flags although it was
    // locked when saved; the permanent lock of b returns.
    EXPECT_EQ(cache->FileCache_Find(u"a")->m_LockFlags, 0u);
    EXPECT_EQ(cache->FileCache_Find(u"b")->m_LockFlags, 1u);
    EXPECT_EQ(cache->FileCache_Find(u""), nullptr);
    EXPECT_FALSE(fs::exists(dir.Path("filecache.err")));
}

// Rejected indexes: the load fails and deletes the index; the entries that can be read and whose
// files still have their recorded size come back, other files of the cache folder are deleted.
TEST_F(FileCacheTest, DamagedIndexesAreRejectedAndVerifiableFilesKept)
{
    // The kind selects the one defect put into an otherwise valid index; salvaged tells whether
    // the entry "good" has to survive the rejection.
    struct Case
    {
        const char* what;
        int kind;
        bool salvaged;
    };
    const Case cases[] = {
        {"bad crc", 0, true},        {"old version", 1, true}, {"duplicate name", 2, true},
        {"trailing bytes", 3, true}, {"empty name", 4, true},  {"other crypt flag", 5, false},
        {"marker left", 6, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const MOS_FileName good = Download("good.bin", 10);
        const MOS_FileName changed = Download("changed.bin", 7); // recorded with 8 bytes
        IndexBytes x;
        // The header is version, crypt flag, entry count and counter, in that order. Version 5 and
        // flag 0 are what the cache made below accepts.
        x.U32(c.kind == 1 ? 4 : 5);
        x.U32(c.kind == 5 ? 1 : 0);
        // The count is 3 just for the duplicate, so the extra word of kind 3 lies behind the last
        // counted entry and is seen as trailing bytes.
        x.U32(c.kind == 2 ? 3 : 2);
        x.U64(42);
        // Writes one entry in the order the loader reads it. The entry name is stored shuffled,
        // the disk name as plain text. The last word is 2, yet a salvaged entry must come back
        // with no lock flags.
        auto entry = [&](const std::u16string& name, const MOS_FileName& disk, uint32_t size)
        {
            x.Name(name);
            x.Str(OS_FullName(disk));
            x.U32(size);
            x.U64(1);
            x.U64(2);
            x.U64(3);
            x.U32(2);
        };
        entry(u"good", good, 10);
        entry(c.kind == 4 ? u"" : u"changed", changed, 8);
        if (c.kind == 2) entry(u"good", changed, 8);
        if (c.kind == 3) x.U32(0);
        // The checksum is taken after the defects above are in, so it matches them and the load
        // has to fail for the intended reason.
        std::vector<uint8_t> bytes = x.WithTrailer();
        // Four bytes of trailer end the data, so size - 5 is the last byte before it: the top byte
        // of the final word 2, turned from 0 to 1 while the checksum stays.
        if (c.kind == 0) bytes[bytes.size() - 5] ^= 1;
        WriteBytes(IndexPath(), bytes);
        // Here the index itself is well formed. The marker beside it is enough for rejection, and
        // nothing is salvaged.
        if (c.kind == 6) WriteBytes(dir.Path("filecache.err"), {});

        auto cache = Make(1024, 0);
        EXPECT_FALSE(fs::exists(IndexPath()));
        EXPECT_FALSE(fs::exists(dir.Path("filecache.err")));
        // The version read from the file is still reported after a rejection, so the old index
        // gives 4.
        EXPECT_EQ(cache->FileCache_GetIndexVersion(), c.kind == 1 ? 4u : 5u);
        EXPECT_EQ(cache->FileCache_GetCount(), c.salvaged ? 1 : 0);
        if (c.salvaged)
        {
            ASSERT_NE(cache->FileCache_Find(u"good"), nullptr);
            EXPECT_EQ(cache->FileCache_Find(u"good")->m_LockFlags, 0u);
            // Only the 10 bytes of good.bin count; the 8 recorded for changed.bin must not leak
            // into the total.
            EXPECT_EQ(cache->FileCache_GetTotal(), 10u);
            EXPECT_TRUE(fs::exists(dir.Path("good.bin")));
            EXPECT_FALSE(fs::exists(dir.Path("changed.bin")));
        }
        // Clears up for the next case. The cache is destroyed before its index is removed, so an
        // index written up to that point goes too.
        cache->FileCache_Remove(u"good");
        cache.reset();
        fs::remove(IndexPath());
    }
}

// The clean-up after a rejected index deletes only files that no kept entry names, and every
// file a record names is either kept or deleted.
TEST_F(FileCacheTest, RejectedIndexCleanUpSparesKeptFiles)
{
    // One index entry; the size is the recorded one and may differ from that of the file, 10 bytes
    // for a.bin and 20 for b.bin.
    struct Record
    {
        const char16_t* name;
        const char* disk;
        uint32_t size;
    };
    // Kept lists the entry names that must be found again, gone the files that must be deleted. A
    // file not in gone has to stay, even if no record names it, as a.bin in the second case.
    struct Case
    {
        const char* what;
        uint32_t version, flags;
        std::vector<Record> records;
        std::vector<std::u16string> kept;
        std::vector<std::string> gone;
    };
    // In the second case x fails with 3 bytes against 20, but the later b names the same file
    // correctly, so b.bin may not be deleted when x is dropped. In the third, a.bin already
    // belongs to a, so c is not kept, and b.bin goes because 21 is not 20.
    const Case cases[] = {
        {"duplicate names a kept file",
         5,
         0,
         {{u"a", "a.bin", 10}, {u"b", "b.bin", 20}, {u"a", "b.bin", 20}},
         {u"a", u"b"},
         {}},
        {"wrong size before the keeper", 5, 0, {{u"x", "b.bin", 3}, {u"b", "b.bin", 20}}, {u"b"}, {}},
        {"two names, one file",
         5,
         0,
         {{u"a", "a.bin", 10}, {u"c", "a.bin", 10}, {u"b", "b.bin", 21}},
         {u"a"},
         {"b.bin"}},
        {"version 4", 4, 0, {{u"a", "a.bin", 10}, {u"b", "b.bin", 21}}, {u"a"}, {"b.bin"}},
        {"other crypt flag", 5, 1, {{u"a", "a.bin", 10}, {u"b", "b.bin", 20}}, {}, {"a.bin", "b.bin"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Download("a.bin", 10);
        Download("b.bin", 20);
        IndexBytes x;
        x.U32(c.version);
        x.U32(c.flags);
        x.U32(uint32_t(c.records.size()));
        x.U64(42);
        for (const Record& r : c.records)
        {
            x.Name(r.name);
            x.Str(OS_FullName(dir.Name(r.disk)));
            x.U32(r.size);
            x.U64(1);
            x.U64(2);
            x.U64(3);
            x.U32(0);
        }
        std::vector<uint8_t> bytes = x.WithTrailer();
        bytes.back() ^= 1; // a wrong checksum: the index is rejected and its records checked
        WriteBytes(IndexPath(), bytes);
        auto cache = Make(1024, 0);
        // The count together with the lookups below proves that no further entry was kept.
        EXPECT_EQ(cache->FileCache_GetCount(), int32_t(c.kept.size()));
        for (const std::u16string& name : c.kept)
        {
            const MOS_FileCache::File* file = cache->FileCache_Find(name);
            ASSERT_NE(file, nullptr);
            EXPECT_TRUE(fs::exists(fs::path(OS_FullName(file->m_DiskName))));
        }
        for (const char* name : {"a.bin", "b.bin"})
        {
            const bool gone = std::find(c.gone.begin(), c.gone.end(), name) != c.gone.end();
            EXPECT_EQ(fs::exists(dir.Path(name)), !gone) << name;
        }
        cache.reset();
        fs::remove(IndexPath());
        fs::remove(dir.Path("a.bin"));
        fs::remove(dir.Path("b.bin"));
    }
}

// A save that cannot write keeps the old index; a later good save replaces it.
TEST_F(FileCacheTest, FailedSaveKeepsTheOldIndex)
{
    auto cache = Make();
    ASSERT_EQ(cache->FileCache_Add(u"a", Download("a.bin", 10)), 1);
    ASSERT_EQ(cache->FileCache_Save(), 1);
    const std::vector<uint8_t> saved = ReadBytes(IndexPath());
    ASSERT_EQ(cache->FileCache_Add(u"b", Download("b.bin", 5)), 1);
    // A folder of that name makes opening it for writing fail for every user, the superuser
    // included, which taking away permissions would not.
    fs::create_directory(dir.Path("filecache.tmp")); // the temporary file cannot be written
    EXPECT_EQ(cache->FileCache_Save(), 0);
    EXPECT_EQ(ReadBytes(IndexPath()), saved);
    fs::remove(dir.Path("filecache.tmp"));
    EXPECT_EQ(cache->FileCache_Save(), 1);
    EXPECT_NE(ReadBytes(IndexPath()), saved);
}

TEST_F(FileCacheTest, TrimReachesItsGoalFromTheLeastRecentlyUsedEnd)
{
    // The goals fit the larger of budget minus mibToFree and half the budget: 1024 - 5 = 1019, but
    // 8 - 5 = 3 is raised to 4. With 100 to free from 8, the half also stands in for a difference
    // below zero. Goal 0 marks the case that is not over budget.
    struct Case
    {
        uint32_t budget;
        uint32_t entries;   // of one MiB each
        uint32_t mibToFree; // below the budget
        uint64_t goal;      // MiB
    };
    const Case cases[] = {{1024, 1100, 5, 1019}, {8, 10, 5, 4}, {8, 10, 100, 4}, {8, 8, 5, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.budget);
        fs::remove(IndexPath()); // each case starts empty
        auto cache = Make(c.budget);
        for (uint32_t i = 0; i < c.entries; ++i)
        {
            const std::u16string name = U16(std::to_string(i));
            ASSERT_EQ(cache->FileCache_Add(name, Download(std::to_string(i), 1)), 1);
            // The files hold one byte; the size is only set on the entry, so that 1100 MiB can be
            // counted without being written.
            cache->FileCache_Find(name)->File_SetSize(uint32_t(kMiB));
        }
        cache->FileCache_SetLockFlag(u"0", MOS_FileCache::LF_TEMPORARY); // locked: skipped, moves last
        cache->FileCache_Touch(u"1");                                    // used: goes last
        // With ten entries the list is now 2 to 9, 0, 1. Freeing 6 MiB to reach 4 removes 2 to 7
        // and leaves 8, 9, 0 and 1.
        const uint64_t before = cache->FileCache_GetTotal();
        const uint64_t freed = cache->FileCache_Trim(c.mibToFree);
        if (c.goal == 0)
        {
            EXPECT_EQ(freed, 0u); // not over budget
            continue;
        }
        EXPECT_EQ(cache->FileCache_GetTotal(), c.goal * kMiB);
        EXPECT_EQ(freed, before - c.goal * kMiB);
        EXPECT_NE(cache->FileCache_Find(u"0"), nullptr);
        EXPECT_NE(cache->FileCache_Find(u"1"), nullptr);
        EXPECT_EQ(cache->FileCache_Find(u"2"), nullptr);
        EXPECT_FALSE(fs::exists(dir.Path("2"))); // files of removed entries go too
        EXPECT_TRUE(fs::exists(dir.Path("1")));
    }
    // Everything locked: nothing freed, still over budget.
    fs::remove(IndexPath());
    auto cache = Make(1);
    ASSERT_EQ(cache->FileCache_Add(u"x", Download("x", 1)), 1);
    // 2 MiB against a budget of 1, so the trim has a reason to run and just the lock holds it
    // back.
    cache->FileCache_Find(u"x")->File_SetSize(uint32_t(2 * kMiB));
    cache->FileCache_SetLockFlag(u"x", MOS_FileCache::LF_PERMANENT);
    EXPECT_EQ(cache->FileCache_Trim(5), 0u);
    EXPECT_EQ(cache->FileCache_IsOverBudget(), 1);
}

TEST_F(FileCacheTest, DiskNames)
{
    // Counter chosen so that the mixed halves are 0x12345678 and 0x9abcdef0.
    uint32_t lo = 0, hi = 0;
    // Mixing into 0 gives the amount to take off each half beforehand. The subtractions are
    // unsigned and wrap, so this works for whatever amounts come out; 13 serves the low half and
    // 17 the high one.
    MOS_MixNameWord(13, lo);
    MOS_MixNameWord(17, hi);
    const uint64_t counter = uint64_t(0x9abcdef0u - hi) << 32 | (0x12345678u - lo);
    EXPECT_EQ(MOS_FileCache::FileCache_MakeCryptName(counter), u"807f6e5d4c3b2a19");

    auto crypt = Make(1024, 1);
    crypt->FileCache_SetCounter(counter);
    const MOS_FileName target = dir.Name("texture/shirt.png");
    // Only the stem is replaced: the folder and the extension of the target stay.
    EXPECT_EQ(OS_FullName(crypt->FileCache_MakeDiskName(target)),
              RootedCanon(dir.Name("texture/807f6e5d4c3b2a19.png")));
    // Each name made uses up one counter value, so the next one differs.
    EXPECT_EQ(crypt->FileCache_GetCounter(), counter + 1);

    // The index goes before the second cache is made, as that one has the other crypt flag and
    // would reject it.
    crypt.reset();
    fs::remove(IndexPath());
    auto plain = Make(1024, 0);
    EXPECT_EQ(OS_FullName(plain->FileCache_MakeDiskName(target)), RootedCanon(target));
}

// Lookups: unknown names and changed copies give 0 and a writable name; a changed copy is deleted
// with its entry; an intact copy gives 1.
TEST_F(FileCacheTest, RequestsReportCachedAndStaleCopies)
{
    auto cache = Make(1024, 0);
    Listener listener;
    EVS_Connect(cache->FileState, cache.get(), &listener, listener.handler, &Listener::OnState, 0);
    ASSERT_EQ(cache->FileCache_Add(u"kept", Download("kept.bin", 4)), 1);
    ASSERT_EQ(cache->FileCache_Add(u"stale", Download("stale.bin", 4)), 1);
    // Seven bytes in place of the four recorded, so the copy no longer matches its entry.
    WriteBytes(dir.Path("stale.bin"), Bytes("changed"));
    MOS_Executable::Identifier id;
    cache->FileCache_Request(id, u"kept", dir.Name("k.bin"));
    cache->FileCache_Request(id, u"stale", dir.Name("s.bin"));
    cache->FileCache_Request(id, u"new", dir.Name("n.bin"));
    ASSERT_TRUE(RunUntil(*cache, listener, 3));
    EXPECT_EQ(listener.results, (std::vector<uint32_t>{1, 0, 0}));
    // A cached file is answered with its recorded disk name, not with the k.bin offered in the
    // request.
    EXPECT_EQ(listener.disks[0], OS_FullName(dir.Name("kept.bin")));
    EXPECT_FALSE(fs::exists(dir.Path("stale.bin")));
    EXPECT_EQ(cache->FileCache_Find(u"stale"), nullptr);
    EXPECT_EQ(cache->FileCache_GetCount(), 1);
    // Re-adding under another disk name deletes the first file.
    ASSERT_EQ(cache->FileCache_Add(u"kept", Download("kept2.bin", 3)), 1);
    EXPECT_FALSE(fs::exists(dir.Path("kept.bin")));
    // The new size replaces the old one: 3, not 4 + 3.
    EXPECT_EQ(cache->FileCache_GetTotal(), 3u);
    // A missing file removes the entry.
    EXPECT_EQ(cache->FileCache_Add(u"kept", dir.Name("missing.bin")), 0);
    EXPECT_EQ(cache->FileCache_GetCount(), 0);
}

// A download is registered with the size and the times that the file system gives for its file,
// however its name is written; what is not a regular file is not registered.
TEST_F(FileCacheTest, AddRecordsTheSizeAndTimesOfTheFile)
{
    // The folder is needed twice: for the names that pass through "sub/.." and as the case that is
    // no regular file.
    fs::create_directory(dir.Path("sub"));
    Download("plain.bin", 12);
    Download("dotted.bin", 7);
    Download("UPPER.bin", 3);
    struct Case
    {
        const char* written; // the disk name as handed over
        uint32_t size;       // 0: not registered
    };
    const Case cases[] = {
        {"plain.bin", 12}, {"sub/../dotted.bin", 7}, {"./sub/.././UPPER.bin", 3}, {"upper.BIN", 3},
        {"sub", 0},        {"missing.bin", 0},
    };
    auto cache = Make();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.written);
        const MOS_FileName disk = dir.Name(c.written);
        // The written form is also the entry name, so two spellings of one file make two entries.
        const std::u16string name = U16(c.written);
        EXPECT_EQ(cache->FileCache_Add(name, disk), c.size ? 1 : 0);
        const MOS_FileCache::File* file = cache->FileCache_Find(name);
        if (!c.size)
        {
            EXPECT_EQ(file, nullptr);
            continue;
        }
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->File_GetSize(), c.size);
        MOS_FileTime times;
        ASSERT_TRUE(MOS_FileName_GetFileTimes(times, disk, 7));
        EXPECT_EQ(file->m_Times.created, times.created);
        EXPECT_EQ(file->m_Times.accessed, times.accessed);
        EXPECT_EQ(file->m_Times.written, times.written);
        // The entry keeps the disk name as handed over, with its dots and its case.
        EXPECT_EQ(OS_FullName(file->m_DiskName), OS_FullName(disk));
    }
    // UPPER.bin is counted twice, once for each of its two entries: 25 bytes in all.
    EXPECT_EQ(cache->FileCache_GetTotal(), 12u + 7u + 3u + 3u);
    // A file that does not open for reading is not registered, as opening it would find (the
    // superuser opens it still).
    const MOS_FileName locked = Download("locked.bin", 5);
    fs::permissions(dir.Path("locked.bin"), fs::perms::none);
    // Tries the open itself, so the expectation holds for an ordinary user and for the superuser
    // alike.
    const bool opens = std::ifstream(dir.Path("locked.bin")).is_open();
    EXPECT_EQ(cache->FileCache_Add(u"locked", locked), opens ? 1 : 0);
    EXPECT_EQ(cache->FileCache_Find(u"locked") != nullptr, opens);
    fs::permissions(dir.Path("locked.bin"), fs::perms::owner_all);
}
