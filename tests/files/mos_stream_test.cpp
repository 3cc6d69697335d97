/*
 * Writes files through the buffered stream, reads them back and checks the layout, the moment of
 * the disk writes and the failures. A second argument of 1 adds a CRC trailer on writing and
 * expects one on reading. A failed read sticks: later reads return 0 until new data is set.
 */
#include "files/mos_stream.h"

#include "files/mos_file_crc.h"
#include "files_test_util.h"

#include <gtest/gtest.h>

TEST(Streams, RoundTripWithTrailer)
{
    FilesTempDir dir;
    MOS_FileName name = dir.Name("r.bin");
    {
        MOS_WriteFile out(name, 1);
        const uint32_t number = 0x12345678;
        out.File_WriteBytes(&number, 4);
        out.File_WriteString(u"ab");
        out.File_WriteString(u"");
        out.File_WriteString(u"\u00e4\u4e2d");
        ASSERT_EQ(1, out.WriteFile_Close());
    }
    std::vector<uint8_t> bytes = ReadBytes(dir.Path("r.bin"));
    // The number takes 4 bytes, the first string 4 + 2 * 2 = 8, the empty one only its count of 4,
    // the last 8 again, and the CRC 4.
    ASSERT_EQ(4u + 8 + 4 + 8 + 4, bytes.size());
    EXPECT_EQ((std::vector<uint8_t>{2, 0, 0, 0, 0x61, 0, 0x62, 0, 0, 0, 0, 0}),
              std::vector<uint8_t>(bytes.begin() + 4, bytes.begin() + 16));
    EXPECT_TRUE(MOS_FileCRC::FileCRC_ValidateCheckSum(bytes));

    MOS_ReadFile in;
    ASSERT_EQ(1, in.ReadFile_Open(name, 1));
    uint32_t number = 0;
    EXPECT_EQ(1, in.File_ReadBytes(&number, 4));
    EXPECT_EQ(0x12345678u, number);
    std::u16string text;
    EXPECT_EQ(1, in.File_Read(text));
    EXPECT_EQ(u"ab", text);
    EXPECT_EQ(1, in.File_Read(text));
    EXPECT_EQ(u"", text);
    MOS_FileName fileName;
    // The third string can be read as a file name because both share the layout of count and code
    // units.
    EXPECT_EQ(1, in.File_ReadFileName(fileName));
    EXPECT_EQ(0u, in.File_GetBytesLeft());
    // The trailer is never delivered, and after a failed read every read fails.
    uint8_t b;
    EXPECT_EQ(0, in.File_ReadBytes(&b, 1));
    EXPECT_EQ(0, in.File_ReadBytes(&b, 0));
}

TEST(Streams, BlockWritesAtTheBufferSize)
{
    FilesTempDir dir;
    std::vector<uint8_t> data(MOS_WriteFile::kBufferSize + 1, 3);
    MOS_WriteFile out(dir.Name("b.bin"), 0);
    out.File_WriteBytes(data.data(), MOS_WriteFile::kBufferSize);
    // A buffer that is exactly full is not written yet. Only the next byte, which no longer fits,
    // sends it to disk.
    EXPECT_EQ(0u, std::filesystem::file_size(dir.Path("b.bin")));
    out.File_WriteBytes(data.data(), 1);
    EXPECT_EQ(uint64_t(MOS_WriteFile::kBufferSize), std::filesystem::file_size(dir.Path("b.bin")));
    EXPECT_EQ(1, out.WriteFile_Close());
    EXPECT_EQ(uint64_t(MOS_WriteFile::kBufferSize) + 1, std::filesystem::file_size(dir.Path("b.bin")));
    EXPECT_EQ(1, out.WriteFile_Close()); // nothing further
    EXPECT_EQ(uint64_t(MOS_WriteFile::kBufferSize) + 1, std::filesystem::file_size(dir.Path("b.bin")));
}

TEST(Streams, Failures)
{
    LogCapture log;
    FilesTempDir dir;
    MOS_ReadFile in;
    EXPECT_EQ(0, in.ReadFile_Open(dir.Name("missing"), 0));
    WriteBytes(dir.Path("three"), {1, 2, 3});
    EXPECT_EQ(0, in.ReadFile_Open(dir.Name("three"), 1));
    EXPECT_TRUE(Logged(log, "too small to hold checksum"));

    // A count of 3 followed by only 4 bytes.
    in.ReadFile_SetData({3, 0, 0, 0, 1, 0, 2, 0});
    std::u16string text;
    log.m_Lines.clear();
    EXPECT_EQ(0, in.File_Read(text));
    EXPECT_TRUE(Logged(log, "illegal string (1)"));
    uint8_t b;
    EXPECT_EQ(0, in.File_ReadBytes(&b, 0));

    // A count that is cut off fails without a message.
    in.ReadFile_SetData({3, 0});
    log.m_Lines.clear();
    EXPECT_EQ(0, in.File_Read(text));
    EXPECT_TRUE(log.m_Lines.empty());

    MOS_WriteFile out(dir.Name("no\\such\\folder\\x"), 1);
    out.File_WriteBytes("abc", 3);
    // The constructor and the write give no sign that the file could not be opened; the close
    // reports it.
    EXPECT_EQ(0, out.WriteFile_Close());
}
