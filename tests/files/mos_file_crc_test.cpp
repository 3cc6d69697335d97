#include "files/mos_file_crc.h"

#include "files_test_util.h"

#include <gtest/gtest.h>
#include <zlib.h>

TEST(FileCrc, CheckValueAndContinuation)
{
    const std::string text = "123456789";
    EXPECT_EQ(0x340BC6D9u, MOS_FileCRC::FileCRC_Compute(text.data(), text.size())); // ~0xCBF43926
    EXPECT_EQ(0xFFFFFFFFu, MOS_FileCRC::FileCRC_Compute(nullptr, 0));

    std::vector<uint8_t> data(1000);
    std::mt19937 rng(5);
    for (auto& b : data) b = uint8_t(rng());
    for (size_t cut : {size_t(0), size_t(1), size_t(15), size_t(16), size_t(17), size_t(999)})
    {
        SCOPED_TRACE(cut);
        const uint32_t first = MOS_FileCRC::FileCRC_Compute(data.data(), cut);
        EXPECT_EQ(MOS_FileCRC::FileCRC_Compute(data.data(), data.size()),
                  MOS_FileCRC::FileCRC_Update(data.data() + cut, data.size() - cut, first));
        EXPECT_EQ(~uint32_t(crc32(0, data.data(), uInt(cut))), first);
    }
}

TEST(FileCrc, TrailersOfArraysAndFiles)
{
    LogCapture log;
    EXPECT_FALSE(MOS_FileCRC::FileCRC_ValidateCheckSum(std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(Logged(log, "FileCRC_ValidateCheckSum() too small to hold checksum."));
    EXPECT_TRUE(MOS_FileCRC::FileCRC_ValidateCheckSum(std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_FALSE(MOS_FileCRC::FileCRC_ValidateCheckSum(std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFE}));
    EXPECT_TRUE(Logged(log, "FileCRC_ValidateCheckSum() checksum is wrong."));

    FilesTempDir dir;
    WriteBytes(dir.Path("empty"), {});
    ASSERT_TRUE(MOS_FileCRC::FileCRC_AppendCheckSum(dir.Name("empty")));
    EXPECT_EQ((std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}), ReadBytes(dir.Path("empty")));

    WriteBytes(dir.Path("t"), Bytes("123456789"));
    ASSERT_TRUE(MOS_FileCRC::FileCRC_AppendCheckSum(dir.Name("t")));
    EXPECT_EQ(Bytes(std::string("123456789\xD9\xC6\x0B\x34", 13)), ReadBytes(dir.Path("t")));
    EXPECT_TRUE(MOS_FileCRC::FileCRC_ValidateCheckSum(dir.Name("t"), nullptr, 0, MOS_FileBase::kInvalidSize));
    // A second trailer over content and its trailer is zero, and the file still validates.
    ASSERT_TRUE(MOS_FileCRC::FileCRC_AppendCheckSum(dir.Name("t")));
    const std::vector<uint8_t> twice = ReadBytes(dir.Path("t"));
    ASSERT_EQ(17u, twice.size());
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0}), std::vector<uint8_t>(twice.end() - 4, twice.end()));
    EXPECT_TRUE(MOS_FileCRC::FileCRC_ValidateCheckSum(dir.Name("t"), nullptr, 0, MOS_FileBase::kInvalidSize));
}

TEST(FileCrc, FailedAppendIsAFailure)
{
    LogCapture log;
    FilesTempDir dir;
    EXPECT_FALSE(MOS_FileCRC::FileCRC_AppendCheckSum(dir.Name("missing")));
    EXPECT_TRUE(Logged(log, "FileCRC_AppendCheckSum() error reading data."));
    // A folder reads as nothing and takes no trailer.
    std::filesystem::create_directory(dir.Path("folder"));
    EXPECT_FALSE(MOS_FileCRC::FileCRC_AppendCheckSum(dir.Name("folder")));
}

TEST(FileCrc, ReadAndAppendActOnTheSameFile)
{
    // A relative name: the trailer goes to the file of the current folder and covers its content,
    // even when a depot or the application folder holds the same name.
    FilesTempDir dir;
    CurrentFolder here(dir.Folder());
    WriteBytes(dir.Path("rel.bin"), Bytes("abc"));
    ASSERT_TRUE(MOS_FileCRC::FileCRC_AppendCheckSum(Plain("rel.bin")));
    std::vector<uint8_t> bytes = ReadBytes(dir.Path("rel.bin"));
    EXPECT_TRUE(MOS_FileCRC::FileCRC_ValidateCheckSum(bytes));
}

TEST(FileCrc, MixWordWrapsAtSixty)
{
    uint32_t a = 0, b = 0, c = 5;
    MOS_MixNameWord(0, a);
    MOS_MixNameWord(60, b);
    EXPECT_EQ(a, b);
    MOS_MixNameWord(1, c);
    const char* text = MOS_GetNameMixText();
    EXPECT_EQ(64u, std::strlen(text));
    EXPECT_EQ(5u + (uint32_t(uint8_t(text[1])) | uint32_t(uint8_t(text[2])) << 8 |
                    uint32_t(uint8_t(text[3])) << 16 | uint32_t(uint8_t(text[4])) << 24),
              c);
}
