/*
 * Writes and copies real files through MOS_FileThreaded and checks both the files and the events.
 * Each request returns an identifier and is carried out by one of two worker threads, so reports
 * may come in any order and are matched by identifier. TickUntil keeps ticking until the listener
 * has enough of them. Every test has its own temporary folder.
 */
#include "platform/mos_file_threaded.h"
#include "platform/os_windows.h"
#include "port/kernel/kernel_files.h"
#include "thread_test_util.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

namespace
{
// Holds values instead of the pointers from the event, so it can still be read after the job has
// been deleted.
struct Reported
{
    uint64_t id;
    std::u16string name;
    int success;
};

class ThreadedListener : public RTTI_Node
{
public:
    void OnWrite(const EVS_RecordT<MOS_Executable::Identifier, const MOS_FileName*, int32_t>& r)
    {
        writes.push_back({r.Arg<0>().m_Value, OS_FullName(*r.Arg<1>()), r.Arg<2>()});
    }
    void OnCopy(
        const EVS_RecordT<MOS_Executable::Identifier, const MOS_FileName*, const MOS_FileName*, int32_t>& r)
    {
        // A copy event carries two names, so success sits one place later than in a write event.
        // The second name is the one kept.
        copies.push_back({r.Arg<0>().m_Value, OS_FullName(*r.Arg<2>()), r.Arg<3>()});
    }
    std::vector<Reported> writes, copies;
    EVS_HandlerTemplate<ThreadedListener> write, copy;
};

MOS_FileName Name(const std::string& path)
{
    return MOS_FileName(MOS_StringT<24, 1>(path.c_str()));
}

class FileThreadedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OS_Thread::Thread_SetMainThread();
        char pattern[] = "/tmp/tarvo-filethreaded-XXXXXX";
        // mkdtemp writes the final name into its argument, so the pattern must be a writable array
        // and not a literal.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        EVS_Connect(files.FileWriteContent, &files, &listener, listener.write, &ThreadedListener::OnWrite, 0);
        EVS_Connect(files.FileCopy, &files, &listener, listener.copy, &ThreadedListener::OnCopy, 0);
    }
    // Runs before the members are destroyed, so files still exists here. Tests wait for their
    // reports first, or a job could meet a folder that is gone.
    void TearDown() override { std::system(("rm -rf " + folder).c_str()); }
    // Ticks until count reports came in.
    bool TickUntil(size_t count)
    {
        return WaitUntil(
            [&]
            {
                // Moves the clock on every try, as a job queued at the current time is not yet
                // due.
                clock.Advance(0.001);
                files.Executor_Update(FLT_MAX);
                // Counts writes and copies together from the start of the test: after three
                // writes, waiting for one copy means waiting for 4.
                return listener.writes.size() + listener.copies.size() >= count;
            });
    }

    ManualClock clock;
    std::string folder;
    MOS_FileThreaded files{MOS_StringT<24, 1>(u"FileThreaded"), 2, FLT_MAX};
    ThreadedListener listener;
};
} // namespace

TEST_F(FileThreadedTest, WritesAndCopiesAreReportedWithTheirIdentifiers)
{
    MOS_FileThreaded::ByteArray data;
    for (unsigned char c : std::string("hello world")) data.Array_Append(c);
    // The last two numbers pick the part to write: skip 6 bytes of "hello world" and take 5, which
    // gives "world".
    const auto first = files.FileThreaded_WriteArray(Name(folder + "/a.txt"), data, 7, 6, 5);
    auto* owned = new MOS_FileThreaded::ByteArray;
    owned->Array_Append('x');
    // The array belongs to the job from here on, so the test must neither use nor delete it.
    const auto second = files.FileThreaded_WriteOwnedArray(Name(folder + "/b.txt"), owned, 0, 0, 1);
    // A write that cannot be written still ends as succeeded; its event carries success 0.
    const auto third = files.FileThreaded_WriteArray(Name(folder + "/missing/c.txt"), data, 0, 0, 3);
    EXPECT_NE(first, second);
    ASSERT_TRUE(TickUntil(3));
    ASSERT_EQ(listener.writes.size(), 3u);
    for (const Reported& r : listener.writes)
    {
        SCOPED_TRACE(r.id);
        // Matched by identifier, since the failed write need not be reported last.
        EXPECT_EQ(r.success, r.id == third.m_Value ? 0 : 1);
    }
    const auto a = port::kernel::ReadWholeFile(OS_ToStd(MOS_StringT<24, 1>((folder + "/a.txt").c_str())));
    ASSERT_TRUE(a);
    EXPECT_EQ(std::string(a->begin(), a->end()), "world");
    EXPECT_EQ(files.Executor_GetJobCount(), 0); // deleted after their events

    const auto copy = files.FileThreaded_Copy(Name(folder + "/a.txt"), Name(folder + "/d.txt"), 5, 0);
    ASSERT_TRUE(TickUntil(4));
    ASSERT_EQ(listener.copies.size(), 1u);
    EXPECT_EQ(listener.copies[0].id, copy.m_Value);
    EXPECT_EQ(listener.copies[0].success, 1);
}

// The handed-over array goes with its job, also when the job is cancelled before it ran.
TEST_F(FileThreadedTest, OwnedArrayOfACancelledJobIsDeleted)
{
    auto* owned = new MOS_FileThreaded::ByteArray;
    owned->Array_Append('x');
    const auto id = files.FileThreaded_WriteOwnedArray(Name(folder + "/never.txt"), owned, 0, 0, 1);
    // No tick has run since the queuing, so no worker can have started the write.
    EXPECT_EQ(files.Executor_CancelExecutable(id), 1);
    ASSERT_TRUE(TickUntil(1));
    // A cancelled write is still reported, with success 0, so each request gets its answer.
    EXPECT_EQ(listener.writes[0].success, 0);
    EXPECT_FALSE(port::kernel::Exists(OS_ToStd(MOS_StringT<24, 1>((folder + "/never.txt").c_str()))));
}
