#include "files/cpr_rar.h"

#include "files/mos_file_crc.h"
#include "files_test_util.h"
#include "support/rar_writer.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace
{
std::string ReadText(const fs::path& p)
{
    const std::vector<uint8_t> b = ReadBytes(p.string());
    return std::string(b.begin(), b.end());
}
} // namespace

TEST(CPR_RAR, ResultCodesOfTheFixtures)
{
    struct Case
    {
        const char* what;
        std::vector<RarEntry> entries;
        int damage;
        int result;
        int32_t names;
    };
    const Case cases[] = {
        {"empty", {}, -1, 0, 0},
        {"two stored", {{"one.txt", "first"}, {"sub\\two.txt", "second entry"}}, -1, 0, 2},
        {"damaged header", {{"one.txt", "first"}, {"two.txt", "second"}}, 1, 6, 1},
        {"leaves the folder", {{"..\\evil.txt", "x"}, {"after.txt", "y"}}, -1, 7, 0},
        {"absolute", {{"\\evil.txt", "x"}}, -1, 7, 0},
        {"encrypted", {{"secret.txt", "zzzz", true}}, -1, 12, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FilesTempDir dir;
        WriteBytes(dir.Path("a.rar"), RarArchive(c.entries, c.damage));
        fs::create_directories(dir.Folder() / "out");
        CON_Array1D<MOS_FileName> names;
        EXPECT_EQ(CPR_RAR::ExtractArchive(dir.Name("a.rar"), dir.Name("out/"), &names), c.result);
        EXPECT_EQ(names.Array_GetCount(), c.names);
        EXPECT_FALSE(fs::exists(dir.Folder() / "evil.txt"));
        EXPECT_FALSE(fs::exists("/evil.txt"));
        if (c.result == 0 && c.names == 2)
        {
            EXPECT_EQ(ReadText(dir.Folder() / "out" / "one.txt"), "first");
            EXPECT_EQ(ReadText(dir.Folder() / "out" / "sub" / "two.txt"), "second entry");
            EXPECT_EQ(OS_FullName(names[1]), u"sub\\two.txt");
        }
        if (c.result == 6)
        {
            EXPECT_EQ(ReadText(dir.Folder() / "out" / "one.txt"), "first");
        }
        if (c.result == 12)
        {
            EXPECT_FALSE(fs::exists(dir.Folder() / "out" / "secret.txt"));
        }
    }
}

TEST(CPR_RAR, OpenFailures)
{
    FilesTempDir dir;
    LogCapture log;
    EXPECT_EQ(CPR_RAR::ExtractArchive(dir.Name("missing.rar"), dir.Name(""), nullptr), 8);
    EXPECT_TRUE(Logged(log, "error opening archive: "));
    WriteBytes(dir.Path("text.rar"), Bytes("this is not an archive at all, just some text"));
    EXPECT_EQ(CPR_RAR::ExtractArchive(dir.Name("text.rar"), dir.Name(""), nullptr), 2);
}
