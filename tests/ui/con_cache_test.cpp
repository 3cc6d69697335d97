// The video cache on real ".vid" files in a scratch folder and in a pack: shared entries by
// normalised name, reference counts, reuse of free entries, the log lines of missing and refused
// files, and unlocks of handles that hold nothing.
#include "ui/con_cache.h"

#include "pack_writer.h"
#include "picture/pig_video.h"
#include "ui/layout_test_support.h"
#include "vid_writer.h"

#include <gtest/gtest.h>

using namespace ui_test;

namespace
{

// Puts the captured log into a failing check's message, one entry per line.
std::string Join(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

class CacheTest : public LayoutTest
{
protected:
    void SetUp() override
    {
        LayoutTest::SetUp();
        WriteVid("v/a.vid", 2);
        WriteVid("v/b.vid", 3);
    }
    // The width is the mark by which a test tells the videos apart through m_Width; the pixel list
    // has one entry per unit of width, so the two must change together.
    static std::vector<uint8_t> Vid(int32_t width)
    {
        return vid_writer::MakeVid(width, 1, 16, std::vector<uint32_t>(size_t(width), 7u), {}, 1);
    }
    void WriteVid(const std::string& path, int32_t width)
    {
        const std::vector<uint8_t> bytes = Vid(width);
        // Building the string from the iterator range keeps zero bytes, which a C string would cut
        // at.
        Write(path, std::string(bytes.begin(), bytes.end()));
    }

    // GoogleTest builds a new fixture for each test, so every test starts with an empty cache and
    // its first handle is 1.
    CON_Cache m_Cache;
};

TEST_F(CacheTest, NamesThatNormaliseAlikeShareOneReferenceCountedEntry)
{
    const int32_t h = m_Cache.Allocate(MOS_FileName("v/a.vid"));
    ASSERT_EQ(h, 1);
    // Case and slash direction do not count: this finds the entry of "v/a.vid" and raises its
    // count to 2 instead of loading again.
    EXPECT_EQ(m_Cache.Allocate(MOS_FileName("V\\A.VID")), 1);
    EXPECT_EQ(m_Cache.GetReferenceCount(1), 2);
    ASSERT_NE(m_Cache.GetData(1), nullptr);
    EXPECT_EQ(m_Cache.GetData(1)->m_Width, 2);
    EXPECT_EQ(m_Cache.Allocate(MOS_FileName("v/b.vid")), 2);
    // Unlock answers the references left, here 2 to 1 and then 0; the data stays until the last
    // one goes.
    EXPECT_EQ(m_Cache.Unlock(1), 1);
    EXPECT_NE(m_Cache.GetData(1), nullptr);
    EXPECT_EQ(m_Cache.Unlock(1), 0);
    EXPECT_EQ(m_Cache.GetData(1), nullptr);

    // The free entry goes to the next new file.
    EXPECT_EQ(m_Cache.Allocate(MOS_FileName("v/./c/../b2.vid")), 0);
    // The failed request above took no entry. Once the file exists, the same path reduces to
    // "v/b2.vid" and gets handle 1, since handle 2 is still held; the entry count stays 2.
    WriteVid("v/b2.vid", 4);
    EXPECT_EQ(m_Cache.Allocate(MOS_FileName("v/./c/../b2.vid")), 1);
    EXPECT_EQ(m_Cache.GetData(1)->m_Width, 4);
    EXPECT_EQ(m_Cache.GetNumOfEntries(), 2);
    EXPECT_EQ(m_Cache.GetData(0), nullptr);
    EXPECT_EQ(m_Cache.GetData(3), nullptr);

    // Disabling also hides what is already loaded: handle 1 still had a reference, yet it gives no
    // data.
    m_Cache.m_Disabled = 1;
    EXPECT_EQ(m_Cache.Allocate(MOS_FileName("v/a.vid")), 0);
    EXPECT_EQ(m_Cache.GetData(1), nullptr);
    EXPECT_EQ(m_Cache.Unlock(1), 0);
}

TEST_F(CacheTest, MissingAndRefusedFilesAnswerNoneAndAreLoggedWhileTheLogIsActive)
{
    Write("v/bad.vid", "not a video");
    LogCapture log;
    log.m_Active = 0;
    EXPECT_EQ(m_Cache.Allocate(MOS_FileName("v/Missing.vid")), 0);
    EXPECT_FALSE(log.Has("CON_Cache::Allocate()"));
    log.m_Active = 1;
    EXPECT_EQ(m_Cache.Allocate(MOS_FileName("v/Missing.vid")), 0);
    EXPECT_TRUE(log.Has("CON_Cache::Allocate() file not found: v/Missing.vid")) << Join(log.m_Lines);
    EXPECT_EQ(m_Cache.Allocate(MOS_FileName("V/Bad.vid")), 0);
    // This line carries the normalised name, in lower case with a backslash, while the "file not
    // found" line keeps the name as requested.
    EXPECT_TRUE(log.Has("CON_Cache::Allocate() error at loading file \"v\\bad.vid\"")) << Join(log.m_Lines);
    // The refused file leaves its entry free.
    EXPECT_EQ(m_Cache.Allocate(MOS_FileName("v/a.vid")), 1);
}

TEST_F(CacheTest, UnlocksOfHandlesThatHoldNothing)
{
    EXPECT_EQ(m_Cache.Unlock(0), 0);
    ASSERT_EQ(m_Cache.Allocate(MOS_FileName("v/a.vid")), 1);
    ASSERT_EQ(m_Cache.Unlock(1), 0);
    ExpectStop([&] { m_Cache.Unlock(1); }, u"CON_Cache::Unlock()",
               u"tried to unlock data which has not been allocated before");
    // With checks off, the same unlock answers 0 instead of stopping, as do handles beyond the
    // entries or below zero.
    MOS_CheckFlag = 0;
    for (int32_t handle : {1, 99, -5}) EXPECT_EQ(m_Cache.Unlock(handle), 0);
    // The flag is global, so it is set back for the tests that follow.
    MOS_CheckFlag = 1;
}

TEST_F(CacheTest, AVideoInAPackIsFound)
{
    const std::vector<PackItem> items = {{"gui/video/p.vid", Vid(5)}};
    const std::vector<uint8_t> pack = Pack_Build(items, PackOptions());
    Write("test.big", std::string(pack.begin(), pack.end()));
    auto* depot = new MOS_PackFile::Depot(MOS_FileName((m_Folder / "test.big").string().c_str()), 0x22);
    ASSERT_TRUE(depot->Depot_IsOpen());
    ASSERT_TRUE(MOS_PackFile::GetInstance().PackFile_AddDepot(depot));
    const int32_t h = m_Cache.Allocate(MOS_FileName("gui\\video\\P.vid"));
    ASSERT_NE(h, 0);
    // Width 5 belongs only to the packed video; the loose files have 2 and 3.
    EXPECT_EQ(m_Cache.GetData(h)->m_Width, 5);
}

} // namespace
