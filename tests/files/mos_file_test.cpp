/*
 * Exercises file objects on a temporary folder and on byte arrays in memory, and checks results
 * together with the log lines that failing calls leave. Tests prepare or inspect the disk with
 * WriteBytes, ReadBytes and std::filesystem, and call the layer with a name for the same file, so
 * the layer is not judged by its own answers alone. Names from Plain carry no folder: they label
 * memory files or are looked up from the current folder. The last two tests need threads, one for
 * a second writer that waits, one for answers remembered by a look-up scope.
 */
#include "files/mos_file.h"

#include "files/mos_file_crc.h"
#include "files_test_util.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

TEST(FileObject, OpenFailuresWithoutLogLine)
{
    LogCapture log;
    MOS_File file;
    EXPECT_FALSE(file.File_Open(MOS_FileName(), 0, 1, 0, MOS_FileBase::kInvalidSize));
    FilesTempDir dir;
    WriteBytes(dir.Path("x"), Bytes("x"));
    EXPECT_FALSE(file.File_Open(dir.Name("x"), 6, 1, 0, MOS_FileBase::kInvalidSize));
    EXPECT_TRUE(file.File_IsClosed());
    EXPECT_TRUE(log.m_Lines.empty());
    // The mode number picks the letters up to the plus sign and the flags add the rest: 0x1 gives
    // b, 0x2 gives t and 0x4 gives c, so mode 3 with 0x5 becomes r+bc.
    EXPECT_EQ("r+bc", MOS_FileBase::File_GetModeString(3, 0x5));
    EXPECT_EQ("a+bt", MOS_FileBase::File_GetModeString(5, 0x3));
    EXPECT_EQ("", MOS_FileBase::File_GetModeString(6, 1));
}

TEST(FileObject, WindowOfAFileAndReadsWithoutAdvance)
{
    FilesTempDir dir;
    std::vector<uint8_t> content(300);
    for (size_t i = 0; i < content.size(); ++i) content[i] = uint8_t(i);
    WriteBytes(dir.Path("w.bin"), content);
    MOS_File file;
    ASSERT_TRUE(file.File_OpenForRead(dir.Name("w.bin"), 1, 100, 50));
    EXPECT_EQ(50u, file.File_GetSize());
    EXPECT_EQ(0, file.File_GetPosition());
    uint8_t buffer[80] = {};
    uint32_t got = 0;
    // With false as third argument the bytes are copied but the position stays, so the next read
    // starts again at file offset 100.
    EXPECT_TRUE(file.File_Read(buffer, 1, false, &got));
    EXPECT_EQ(100, buffer[0]);
    EXPECT_EQ(0, file.File_GetPosition());
    // Asking for 80 bytes with 50 left returns false, yet the 50 are delivered and counted. The
    // last one comes from file offset 100 + 49 = 149.
    EXPECT_FALSE(file.File_Read(buffer, 80, true, &got));
    EXPECT_EQ(50u, got);
    EXPECT_EQ(149, buffer[49]);

    // The same as a memory file.
    MOS_File memory;
    ASSERT_TRUE(memory.File_OpenForRead(
        dir.Name("w.bin"), MOS_FileBase::FLAG_BINARY | MOS_FileBase::FLAG_LOAD_INTO_MEMORY, 100, 50));
    EXPECT_EQ(50u, memory.File_GetSize());
    EXPECT_TRUE(memory.File_Read(buffer, 2, false, &got));
    EXPECT_EQ(0, memory.File_GetPosition());
    EXPECT_FALSE(memory.File_Write(buffer, 1, nullptr));
}

TEST(FileObject, MemoryFiles)
{
    LogCapture log;
    std::vector<uint8_t> bytes(10, 7);
    MOS_File file;
    // The offset must lie below the array size: 10 in an array of 10 bytes is already refused.
    EXPECT_FALSE(file.File_Open(bytes, Plain("m"), 1, 10, MOS_FileBase::kInvalidSize));
    EXPECT_TRUE(Logged(log, "offset too big. m"));
    ASSERT_TRUE(file.File_Open(bytes, Plain("m"), 0x81, 0, MOS_FileBase::kInvalidSize));
    // Seeking past the end succeeds but stops at the end, so the position is 10 and not 1000, and
    // the read below finds nothing.
    EXPECT_TRUE(file.File_SeekBeg(1000));
    EXPECT_EQ(10, file.File_GetPosition());
    uint8_t b;
    uint32_t got = 5;
    EXPECT_FALSE(file.File_Read(&b, 1, true, &got));
    EXPECT_EQ(0u, got);
    EXPECT_FALSE(file.File_Write(&b, 1, nullptr));
    EXPECT_TRUE(file.File_Close());
    EXPECT_EQ(10u, bytes.size()); // the borrowed array survives
    MOS_File closed;
    EXPECT_FALSE(closed.File_Write(&b, 1, nullptr));
}

TEST(FileObject, StringLayoutAndHostileCounts)
{
    LogCapture log;
    FilesTempDir dir;
    {
        // The block ends the life of out without a File_Close, so the destructor has to have
        // finished the file before it is read below.
        MOS_FileBase out;
        ASSERT_TRUE(out.File_OpenForWrite(dir.Name("s.bin"), 1));
        uint32_t n = 0;
        EXPECT_TRUE(out.File_Write(std::u16string_view(u"ab"), &n));
        // A string is a four-byte count of code units followed by the units without a NUL: 4 + 2 *
        // 2 = 8. An empty one is just the count.
        EXPECT_EQ(8u, n);
        EXPECT_TRUE(out.File_Write(std::u16string_view(u""), &n));
        uint8_t zero = 0;
        EXPECT_TRUE(out.File_Write(&zero, 0, nullptr));
    }
    EXPECT_EQ((std::vector<uint8_t>{2, 0, 0, 0, 0x61, 0, 0x62, 0, 0, 0, 0, 0}), ReadBytes(dir.Path("s.bin")));
    MOS_File in;
    ASSERT_TRUE(in.File_OpenForRead(dir.Name("s.bin"), 1));
    std::u16string text;
    EXPECT_TRUE(in.File_Read(text));
    EXPECT_EQ(u"ab", text);
    EXPECT_TRUE(in.File_Read(text));
    EXPECT_EQ(u"", text);

    // Counts larger than the bytes left fail before anything is allocated.
    for (uint32_t count : {3u, 0x7FFFFFFFu, 0xFFFFFFFFu})
    {
        SCOPED_TRACE(count);
        log.m_Lines.clear();
        // The four bytes after the count hold two code units, so 3 is the smallest count that is
        // too large. The others strain the size arithmetic: 0x7FFFFFFF units need 0xFFFFFFFE
        // bytes, and the size for 0xFFFFFFFF units no longer fits in 32 bits.
        std::vector<uint8_t> bytes = {
            uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24), 1, 0, 2, 0};
        MOS_File memory;
        ASSERT_TRUE(memory.File_Open(bytes, Plain("h"), 1, 0, MOS_FileBase::kInvalidSize));
        EXPECT_FALSE(memory.File_Read(text));
        EXPECT_TRUE(Logged(log, "illegal string (1)"));
    }
}

TEST(FileObject, ChecksumFlagAppendsAndChecksTheTrailer)
{
    LogCapture log;
    FilesTempDir dir;
    {
        MOS_File out;
        ASSERT_TRUE(out.File_OpenForWrite(dir.Name("c.bin"), 0x41));
        ASSERT_TRUE(out.File_Write("hello", 5, nullptr));
        ASSERT_TRUE(out.File_Close());
    }
    std::vector<uint8_t> bytes = ReadBytes(dir.Path("c.bin"));
    ASSERT_EQ(9u, bytes.size());
    EXPECT_TRUE(MOS_FileCRC::FileCRC_ValidateCheckSum(bytes));
    // The two flag values take different paths, as the messages further down show: 0x41 checks the
    // file itself, 0x61 the array it was loaded into.
    for (uint32_t flags : {0x41u, 0x61u})
    {
        SCOPED_TRACE(flags);
        MOS_File in;
        EXPECT_TRUE(in.File_OpenForRead(dir.Name("c.bin"), flags));
    }
    bytes[1] ^= 1;
    WriteBytes(dir.Path("c.bin"), bytes);
    MOS_File in;
    EXPECT_FALSE(in.File_OpenForRead(dir.Name("c.bin"), 0x41));
    EXPECT_TRUE(Logged(log, "checksum error (file). "));
    EXPECT_FALSE(in.File_OpenForRead(dir.Name("c.bin"), 0x61));
    EXPECT_TRUE(Logged(log, "checksum error (array). "));
}

TEST(FileObject, RelativeWriteGoesToTheCurrentFolder)
{
    FilesTempDir dir;
    CurrentFolder here(dir.Folder());
    MOS_File out;
    ASSERT_TRUE(out.File_OpenForWrite(Plain("Sub.TXT"), 1));
    ASSERT_TRUE(out.File_Write("x", 1, nullptr));
    ASSERT_TRUE(out.File_Close());
    // Names are lowered; the kernel port finds them whatever their case.
    EXPECT_TRUE(std::filesystem::exists(dir.Path("sub.txt")));
    EXPECT_TRUE(MOS_FileName_Exists(Plain("SUB.txt"), 0));
    EXPECT_EQ(1u, MOS_FileName_GetFileSize(Plain("sub.txt"), 99));
    EXPECT_EQ(99u, MOS_FileName_GetFileSize(Plain("none.txt"), 99));
}

TEST(FileObject, CopyOfFiles)
{
    FilesTempDir dir;
    // Two full blocks and a rest of 17 bytes make the copy cross block borders and end on a
    // partial block.
    std::vector<uint8_t> big(MOS_FileBase::kCopyBlock * 2 + 17);
    for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 7);
    WriteBytes(dir.Path("big"), big);
    WriteBytes(dir.Path("empty"), {});
    EXPECT_TRUE(MOS_File::File_Copy(dir.Name("big"), dir.Name("big2"), true));
    EXPECT_EQ(big, ReadBytes(dir.Path("big2")));
    EXPECT_TRUE(MOS_File::File_Copy(dir.Name("empty"), dir.Name("empty2"), false));
    EXPECT_TRUE(std::filesystem::exists(dir.Path("empty2")));
    EXPECT_EQ(0u, std::filesystem::file_size(dir.Path("empty2")));
}

TEST(FileObject, OperationsByName)
{
    LogCapture log;
    FilesTempDir dir;
    EXPECT_TRUE(MOS_FileBase::Directory_Create(dir.Name("d")));
    EXPECT_TRUE(MOS_FileBase::Directory_Create(dir.Name("d")));
    EXPECT_FALSE(MOS_FileBase::Directory_Create(dir.Name("no\\d")));
    EXPECT_TRUE(Logged(log, "_wmkdir failed. "));
    EXPECT_TRUE(MOS_FileBase::Directory_Delete(dir.Name("d")));

    EXPECT_TRUE(MOS_FileBase::File_Delete(dir.Name("missing"), false));
    WriteBytes(dir.Path("ro"), Bytes("r"));
    // Attribute 0 makes the file read-only, which is what stops the delete below. The value 2 is
    // not an accepted attribute and is refused with a log line.
    ASSERT_TRUE(MOS_FileBase::File_SetAttribute(dir.Name("ro"), 0));
    EXPECT_FALSE(MOS_FileBase::File_Delete(dir.Name("ro"), false));
    EXPECT_TRUE(Logged(log, "_wremove failed. "));
    EXPECT_FALSE(MOS_FileBase::File_SetAttribute(dir.Name("ro"), 2));
    EXPECT_TRUE(Logged(log, "illegal enum (1)."));

    WriteBytes(dir.Path("a.txt"), Bytes("a"));
    // Both names mean the same file once case is ignored, so the rename succeeds even with false,
    // which otherwise refuses an existing target, as the next call shows.
    EXPECT_TRUE(MOS_FileBase::File_Rename(dir.Name("a.txt"), dir.Name("A.TXT"), false));
    EXPECT_FALSE(MOS_FileBase::File_Rename(dir.Name("a.txt"), dir.Name("ro"), false));
    EXPECT_TRUE(Logged(log, "could not rename file: "));
    EXPECT_TRUE(MOS_FileBase::File_Rename(dir.Name("a.txt"), dir.Name("ro"), true));
    EXPECT_EQ(Bytes("a"), ReadBytes(dir.Path("ro")));
    EXPECT_FALSE(MOS_File::File_Rename(Plain("rel"), dir.Name("x"), false));
    EXPECT_TRUE(Logged(log, "source file needs to be in file system."));
    EXPECT_TRUE(MOS_FileBase::File_Delete(dir.Name("ro"), true));

    std::vector<uint8_t> data = Bytes("0123456789");
    // Offset 10 with one byte reaches past the ten bytes of data. The call fails and leaves no
    // file behind.
    EXPECT_FALSE(MOS_FileName_WriteArray(dir.Name("w"), data, 10, 1));
    EXPECT_FALSE(std::filesystem::exists(dir.Path("w")));
    EXPECT_TRUE(MOS_FileName_WriteArray(dir.Name("w"), data, 2, 3));
    EXPECT_EQ(Bytes("234"), ReadBytes(dir.Path("w")));
    EXPECT_TRUE(MOS_FileName_WriteArray(dir.Name("e"), {}, 0, 0));
    EXPECT_TRUE(std::filesystem::exists(dir.Path("e")));
    std::vector<uint8_t> read;
    EXPECT_TRUE(MOS_File::File_ReadContent(dir.Name("e"), read));
    EXPECT_TRUE(read.empty());
}

TEST(FileObject, OneWriterPerName)
{
    FilesTempDir dir;
    MOS_File first;
    ASSERT_TRUE(first.File_OpenForWrite(dir.Name("lock"), 1));
    std::atomic<bool> opened{false};
    std::thread other(
        [&]
        {
            MOS_File second;
            EXPECT_TRUE(second.File_OpenForWrite(dir.Name("lock"), 1));
            opened = true;
        });
    // The second writer can only finish after the first closed; the flag tells whether it did.
    const bool early = opened.load();
    // The close has to come before the join: the other thread waits inside its open for this name,
    // and joining first would never return.
    first.File_Close();
    other.join();
    EXPECT_FALSE(early);
    EXPECT_TRUE(opened);
}

TEST(FileObject, LookupScopesRememberAnswersUntilTheLayerChangesFiles)
{
    FilesTempDir dir;
    WriteBytes(dir.Path("kept"), Bytes("k"));
    {
        MOS_FileLookupScope outer;
        EXPECT_TRUE(MOS_FileName_Exists(dir.Name("kept"), 0));
        // Misses are remembered like hits: this false is given again below although the file has
        // been written by then.
        EXPECT_FALSE(MOS_FileName_Exists(dir.Name("later"), 0));
        {
            MOS_FileLookupScope inner;
        }
        // Changes behind the layer's back are not seen while the scope lives, also after an inner
        // scope ended; another thread asks the file system.
        std::filesystem::remove(dir.Path("kept"));
        WriteBytes(dir.Path("later"), Bytes("l"));
        EXPECT_TRUE(MOS_FileName_Exists(dir.Name("kept"), 0));
        EXPECT_FALSE(MOS_FileName_Exists(dir.Name("later"), 0));
        bool otherKept = true;
        // The remembered answers belong to the thread that opened the scope, so this new thread
        // sees that the file is gone.
        std::thread([&] { otherKept = MOS_FileName_Exists(dir.Name("kept"), 0); }).join();
        EXPECT_FALSE(otherKept);
        // A name spelled otherwise is asked anew.
        EXPECT_TRUE(MOS_FileName_Exists(dir.Name("LATER"), 0));

        // Writing, deleting and renaming through the layer, also on another thread, is seen at once.
        std::thread([&] { MOS_FileName_WriteArray(dir.Name("new"), Bytes("n"), 0, 1); }).join();
        // The write of one file dropped the answers for others too: kept and later now give the
        // true state of the disk.
        EXPECT_FALSE(MOS_FileName_Exists(dir.Name("kept"), 0));
        EXPECT_TRUE(MOS_FileName_Exists(dir.Name("later"), 0));
        EXPECT_TRUE(MOS_FileName_Exists(dir.Name("new"), 0));
        EXPECT_TRUE(MOS_FileBase::File_Rename(dir.Name("new"), dir.Name("moved"), false));
        EXPECT_FALSE(MOS_FileName_Exists(dir.Name("new"), 0));
        EXPECT_TRUE(MOS_FileName_Exists(dir.Name("moved"), 0));
        EXPECT_TRUE(MOS_FileBase::File_Delete(dir.Name("moved"), false));
        EXPECT_FALSE(MOS_FileName_Exists(dir.Name("moved"), 0));
    }
    // Without a scope every look-up asks the file system.
    WriteBytes(dir.Path("kept"), Bytes("k"));
    EXPECT_TRUE(MOS_FileName_Exists(dir.Name("kept"), 0));
    std::filesystem::remove(dir.Path("kept"));
    EXPECT_FALSE(MOS_FileName_Exists(dir.Name("kept"), 0));
}
