/*
 * Checks how MOS_FileVersion keeps version numbers by name and carries them through its index
 * file. One test fills a map, lets it go and reads the index with a second map; the other loads
 * hand-built indexes through FileVersion_Load and checks the result, the count and whether the
 * file is left.
 */
#include "cache/mos_file_version.h"

#include "cache_test_util.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

TEST(FileVersion, RoundTripDropsZeroVersionsAndKeepsTheLargest)
{
    FilesTempDir dir;
    const MOS_FileName index = dir.Name("fileversion-client.qxc");
    {
        MOS_FileVersion map(index);
        // Get adds an unknown name with version 0, while Find only looks; the empty name gives
        // null from both.
        EXPECT_EQ(map.FileVersion_Get(u""), nullptr);
        EXPECT_EQ(map.FileVersion_Find(u""), nullptr);
        EXPECT_EQ(map.FileVersion_Get(u"b")->m_Version, 0u);
        map.FileVersion_Get(u"b")->m_Version = 7;
        // The largest 32-bit value must win over 7, so the maximum has to be taken unsigned.
        map.FileVersion_Get(u"a")->m_Version = 0xFFFFFFFFu;
        map.FileVersion_Get(u"zero");
        EXPECT_EQ(map.FileVersion_GetMaxVersion(), 0xFFFFFFFFu);
        EXPECT_EQ(map.FileVersion_WriteJson(0), 1);
    }
    EXPECT_FALSE(fs::exists(dir.Path("fileversion-client.tmp")));
    MOS_FileVersion map(index);
    // Only a and b return; "zero" was added but never given a version.
    EXPECT_EQ(map.FileVersion_GetCount(), 2);
    EXPECT_EQ(map.FileVersion_Find(u"b")->m_Version, 7u);
    EXPECT_EQ(map.FileVersion_Find(u"zero"), nullptr);
    EXPECT_FALSE(fs::exists(dir.Path("fileversion-client.err")));
}

// The version alone (8 bytes with the trailer) fails to load and is deleted; a truncated last
// entry is dropped; a wrong trailer or version empties the map.
TEST(FileVersion, DamagedAndShortIndexes)
{
    struct Case
    {
        const char* what;
        int kind;
        int result;
        int32_t count;
    };
    const Case cases[] = {
        {"empty", 0, 0, 0}, {"truncated", 1, 1, 1}, {"bad crc", 2, 0, 0}, {"version", 3, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FilesTempDir dir;
        IndexBytes x;
        x.U32(c.kind == 3 ? 2 : 3);
        if (c.kind != 0)
        {
            x.Name(u"whole");
            x.U32(4);
            x.Name(u"cut");
            // The entry "cut" now lacks its version word and the last byte of its name. The
            // checksum is made afterwards and fits, so the load succeeds with "whole" alone.
            x.b.pop_back();
        }
        std::vector<uint8_t> bytes = x.WithTrailer();
        if (c.kind == 2) bytes.back() ^= 1;
        if (c.kind == 0)
        {
            EXPECT_EQ(bytes.size(), 8u);
        }
        WriteBytes(dir.Path("v.qxc"), bytes);
        MOS_FileVersion map(MOS_FileName{});
        EXPECT_EQ(map.FileVersion_Load(dir.Name("v.qxc")), c.result);
        EXPECT_EQ(map.FileVersion_GetCount(), c.count);
        // The file stays just when the load succeeds.
        EXPECT_EQ(fs::exists(dir.Path("v.qxc")), c.result == 1);
        if (c.count)
        {
            EXPECT_EQ(map.FileVersion_Find(u"whole")->m_Version, 4u);
        }
    }
}
