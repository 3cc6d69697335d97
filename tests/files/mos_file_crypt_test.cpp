#include "files/mos_file_crypt.h"

#include "files_test_util.h"

#include <gtest/gtest.h>

TEST(FileCrypt, Detection)
{
    const struct
    {
        std::string data;
        int type;
    } cases[] = {
        {"", 0},         {"qx-6473", 0},      {"qx-6473X", 0}, {"QX-64738", 0},
        {"qx-64738", 1}, {"qx-64738rest", 1}, {"qx-49152", 2}, {"qx-4915", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(c.type, MOS_FileCrypt::FileCrypt_GetType(Bytes(c.data)));
    }
}

TEST(FileCrypt, RoundTripsOfBothTypes)
{
    std::vector<uint8_t> data(5000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i % 251);
    for (int type : {1, 2})
    {
        SCOPED_TRACE(type);
        for (size_t size : {size_t(0), size_t(1), data.size()})
        {
            std::vector<uint8_t> plain(data.begin(), data.begin() + ptrdiff_t(size));
            std::vector<uint8_t> wrapped = plain;
            ASSERT_EQ(1, MOS_FileCrypt::FileCrypt_Encrypt(wrapped, type));
            EXPECT_EQ(type, MOS_FileCrypt::FileCrypt_GetType(wrapped));
            EXPECT_EQ(1, MOS_FileCrypt::FileCrypt_Decrypt(wrapped, 1));
            EXPECT_EQ(plain, wrapped);
        }
    }
    std::vector<uint8_t> untagged = Bytes("plain data");
    EXPECT_EQ(1, MOS_FileCrypt::FileCrypt_Decrypt(untagged, 0));
    EXPECT_EQ(Bytes("plain data"), untagged);
    LogCapture log;
    EXPECT_EQ(0, MOS_FileCrypt::FileCrypt_Decrypt(untagged, 1));
    EXPECT_TRUE(Logged(log, "corrupted file data"));

    std::vector<uint8_t> tagOnly = Bytes("qx-64738");
    EXPECT_EQ(1, MOS_FileCrypt::FileCrypt_Decrypt(tagOnly, 1));
    EXPECT_TRUE(tagOnly.empty());
}

TEST(FileCrypt, Type2LengthField)
{
    // The envelope of empty data holds length 0 and the zlib stream of nothing.
    std::vector<uint8_t> wrapped;
    ASSERT_EQ(1, MOS_FileCrypt::FileCrypt_Encrypt(wrapped, 2));
    std::vector<uint8_t> copy = wrapped;
    EXPECT_EQ(1, MOS_FileCrypt::FileCrypt_Decrypt(copy, 1));
    EXPECT_TRUE(copy.empty());

    // Changing the length field: the key stream combines bytewise, so xor-ing a byte of the
    // wrapped data changes the same byte of the plain data.
    const struct
    {
        uint32_t length;
        int result;
    } cases[] = {{1, 0}, {0x7FFFFFFF, 0}, {0x80000000u, 0}, {0xFFFFFFFFu, 0}, {100000, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.length);
        std::vector<uint8_t> bad = wrapped;
        for (int i = 0; i < 4; ++i) bad[8 + size_t(i)] ^= uint8_t(c.length >> (8 * i));
        EXPECT_EQ(c.result, MOS_FileCrypt::FileCrypt_Decrypt(bad, 1));
    }
    // Fewer than 4 bytes after the tag.
    std::vector<uint8_t> shortData = Bytes("qx-49152ab");
    EXPECT_EQ(0, MOS_FileCrypt::FileCrypt_Decrypt(shortData, 1));
}

TEST(FileCrypt, FilesAndConversion)
{
    FilesTempDir dir;
    WriteBytes(dir.Path("seven"), Bytes("qx-6473"));
    EXPECT_EQ(0, MOS_FileCrypt::FileCrypt_GetFileNameType(dir.Name("seven")));
    EXPECT_EQ(3, MOS_FileCrypt::FileCrypt_GetFileNameType(dir.Name("missing")));

    const std::vector<uint8_t> content = Bytes("some picture bytes");
    WriteBytes(dir.Path("p.png"), content);
    ASSERT_EQ(1, MOS_FileCrypt::FileCrypt_Convert(dir.Name("p.png"), 2, dir.Name("p.png"), 0));
    EXPECT_EQ(2, MOS_FileCrypt::FileCrypt_GetFileNameType(dir.Name("p.png")));
    std::vector<uint8_t> read;
    ASSERT_EQ(1, MOS_FileCrypt::FileCrypt_ReadFile(dir.Name("p.png"), read, 1));
    EXPECT_EQ(content, read);

    // Same type: a copy to another name, nothing in place.
    const std::vector<uint8_t> wrapped = ReadBytes(dir.Path("p.png"));
    ASSERT_EQ(1, MOS_FileCrypt::FileCrypt_Convert(dir.Name("p.png"), 2, dir.Name("q.png"), 0));
    EXPECT_EQ(wrapped, ReadBytes(dir.Path("q.png")));
    ASSERT_EQ(1, MOS_FileCrypt::FileCrypt_Convert(dir.Name("p.png"), 2, dir.Name("P.PNG"), 1));
    EXPECT_EQ(wrapped, ReadBytes(dir.Path("p.png")));

    // To type 1 with the source deleted.
    ASSERT_EQ(1, MOS_FileCrypt::FileCrypt_Convert(dir.Name("q.png"), 1, dir.Name("r.png"), 1));
    EXPECT_FALSE(std::filesystem::exists(dir.Path("q.png")));
    ASSERT_EQ(1, MOS_FileCrypt::FileCrypt_ReadFile(dir.Name("r.png"), read, 1));
    EXPECT_EQ(content, read);

    // A damaged source is neither converted nor deleted.
    LogCapture log;
    ASSERT_GT(wrapped.size(), 3u);
    std::vector<uint8_t> broken(wrapped.begin(), wrapped.end() - 3);
    WriteBytes(dir.Path("bad.png"), broken);
    EXPECT_EQ(0, MOS_FileCrypt::FileCrypt_Convert(dir.Name("bad.png"), 0, dir.Name("out.png"), 1));
    EXPECT_EQ(broken, ReadBytes(dir.Path("bad.png")));
    EXPECT_FALSE(std::filesystem::exists(dir.Path("out.png")));
    EXPECT_EQ(0, MOS_FileCrypt::FileCrypt_Convert(dir.Name("missing.png"), 1, dir.Name("out.png"), 1));
}
