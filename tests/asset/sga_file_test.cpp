/*
 * Sends files through a real data job and checks what a file asset then offers: decoded pictures,
 * raw bytes and pictures resized on request. Load writes the content into the test folder, points
 * the asset at it, queues a job and updates the loader until the receiver has a result. On success
 * the receiver moves the job's load data into the asset, where the getters find it; after a
 * failure the asset keeps what it had. All loads of a test share one asset, one loader and one
 * log, so Load clears the old results and log lines first.
 */
#include "asset/sga_asset_data_loader.h"
#include "asset/sga_file.h"
#include "asset_test_world.h"
#include "base/os_string_conversion.h"
#include "picture/jpeg_test_util.h"
#include "picture/picture_test_util.h"
#include "picture/png_test_util.h"
#include "support/rar_writer.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace
{
// A PNG of the pattern picture.
std::string FileTestPng(int32_t w, int32_t h)
{
    const std::vector<uint8_t> bytes =
        EncodePNG(uint32_t(w), uint32_t(h), PNG_FORMAT_BGRA, PatternBitmap(w, h).Bitmap_GetPixels());
    return std::string(bytes.begin(), bytes.end());
}

// Three bytes per pixel, all 90. A flat picture is enough, since the tests check only the size of
// a JPEG and not its lossy pixels.
std::string FileTestJpeg(int w, int h)
{
    const std::vector<uint8_t> bytes = EncodeJpeg(w, h, std::vector<uint8_t>(size_t(w * h * 3), 90), JpegOptions());
    return std::string(bytes.begin(), bytes.end());
}

// A memory system whose run-time heap has nothing to give.
class FileTestNoHeap : public AssetTestMemory
{
protected:
    // Null for every size, so a load fails for want of a buffer without memory really running out.
    void* Memory_RunTimeAlloc(uint64_t, uint64_t) override { return nullptr; }
};

// A file's full name as the log shows it.
std::string FileTestFullName(const fs::path& path)
{
    // Uses the same conversion as Load does for localFile, so the text matches the name that the
    // log shows.
    return Narrow(MOS_MakeFileName(OS_ToTemp(path.u16string())).FileName_GetFullName());
}

// Plays the owner of finished jobs. A first entry in results is what ends the wait in Load, and
// file must be set before a load can succeed because it is used unchecked.
class FileTestReceiver : public RTTI_Node
{
public:
    void OnLoaded(const EVS_RecordT<SGA_AssetDataLoader::ASSET_DATA_RESULT, SGA_AssetData*>& record)
    {
        results.push_back(record.Arg<0>());
        // The load data is taken out of the job and handed to the asset; on any other result the
        // asset is left alone.
        if (record.Arg<0>() == SGA_AssetDataLoader::ADR_LOADED) file->Asset_SetLoadData(record.Arg<1>()->AssetData_TakeLoadData());
    }
    SGA_File* file = nullptr;
    std::vector<int32_t> results;
    EVS_HandlerTemplate<FileTestReceiver> handler;
};

// A file asset whose data is made by a real data job on a data loader, from a plain file or from the
// files of a ".rar" archive.
class FileAssetData : public AssetWorld
{
protected:
    void SetUp() override
    {
        AssetWorld::SetUp();
        // Lets warnings and errors through, as the failure tests search the log for them.
        m_Switches.m_Values["-SGA_Asset"] = "w,e";
        m_Receiver.file = &m_File;
        EVS_Connect(m_Loader.AssetDataLoaded, &m_Loader, &m_Receiver, m_Receiver.handler,
                    &FileTestReceiver::OnLoaded);
    }

    // Loads the file, or an archive of the entries, as the asset's data; the data loader's result.
    int32_t Load(const std::string& name, const std::string& content)
    {
        const fs::path path = m_Folder / name;
        // The temporary stream closes with this statement, so the whole content is on disk before
        // the job opens the file.
        std::ofstream(path, std::ios::binary) << content;
        m_File.m_FileName = MOS_StringTemp(OS_ToTemp(path.filename().u16string()));
        // The extension alone decides, in exact lower case: "files.rar" is unpacked, while any
        // other name is loaded as one plain file.
        m_File.m_Compression = path.extension() == ".rar" ? SGA_Asset::ASSET_COMPRESSION::RAR
                                                          : SGA_Asset::ASSET_COMPRESSION::NONE;
        m_File.m_RemoteFile.localFile = MOS_MakeFileName(OS_ToTemp(path.u16string()));
        // A result left from an earlier load would end the wait below at once and be returned as
        // the new one.
        m_Receiver.results.clear();
        m_Log.m_Lines.clear();
        auto* job = new SGA_AssetData;
        if (!job->AssetData_Init(&m_File))
        {
            // A job that was refused never reached the loader, so it is still ours to delete. Once
            // it has been passed to the loader the test does not touch it again.
            delete job;
            return -1;
        }
        m_Loader.Executor_ExecutableRun(job, 1, 1, 1, 0.0f);
        // Real time, because m_Clock moves only when the loop advances it and could not notice a
        // job that hangs.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (m_Receiver.results.empty() && std::chrono::steady_clock::now() < limit)
        {
            m_Clock.Advance(0.01);
            m_Loader.Executor_Update(FLT_MAX);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // Here -1 means that no result came within 30 seconds; a refused job gives the same value
        // above.
        return m_Receiver.results.empty() ? -1 : m_Receiver.results[0];
    }
    int32_t LoadArchive(const std::vector<RarEntry>& entries)
    {
        const std::vector<uint8_t> bytes = RarArchive(entries);
        // The archive has the same name each time and is overwritten; the error test relies on it
        // when it expects the folder "files" in the log.
        return Load("files.rar", std::string(bytes.begin(), bytes.end()));
    }
    SGA_File::Data* Data() { return m_File.File_GetData(); }
    // Counts the picture as loaded plus each resized one kept so far, and is 0 for a file that is
    // no picture. It needs a loaded asset, as Data() is not checked for null.
    int32_t SetSize(int32_t file) { return Data()->Data_GetPictureSet(file)->Array_GetCount(); }

    SGA_File m_File;
    // Declared after m_File and therefore destroyed before it, since the jobs are set up with a
    // pointer to that asset.
    SGA_AssetDataLoader m_Loader{MOS_StringT<24, 1>("SGA_AssetLoader::AssetDataLoader"), 1, 86400.0f};
    FileTestReceiver m_Receiver;
};
} // namespace

TEST_F(FileAssetData, PicturesGetSetsAndOtherFilesTheirBytes)
{
    ASSERT_EQ(LoadArchive({{"a.png", FileTestPng(6, 4)}, {"b.txt", "plain text\n"}, {"c.jpg", FileTestJpeg(16, 8)}}),
              SGA_AssetDataLoader::ADR_LOADED);
    SGA_File::Data* data = Data();
    ASSERT_NE(data, nullptr);
    // Files are numbered by their place in the archive, and each gets a set, even the text file,
    // whose set stays empty.
    ASSERT_EQ(data->Data_GetPictureSetCount(), 3);
    EXPECT_EQ(SetSize(0), 1);
    EXPECT_EQ(SetSize(1), 0);
    EXPECT_EQ(SetSize(2), 1);
    EXPECT_EQ((*data->Data_GetPictureSet(0))[0]->Bitmap_GetSize(), PIG_Point(6, 4));
    EXPECT_EQ((*data->Data_GetPictureSet(2))[0]->Bitmap_GetSize(), PIG_Point(16, 8));
    // The picture as loaded, pixel for pixel.
    PIG_Bitmap32 expected = PatternBitmap(6, 4);
    // A copy, so that flipping it leaves the asset's own picture as it is. The flip is needed
    // because the loaded rows run in the opposite order to the pattern's.
    PIG_Bitmap32 loaded = *m_File.File_GetPicture(0, {0, 0});
    loaded.Bitmap_FlipVertical();
    EXPECT_TRUE(SameBitmap(loaded, expected));

    // The array reaches only to the last file that is no picture: b.txt has index 1, which makes
    // the count 2. Index 0 is an empty place and index 2 lies past the end, and both give null.
    ASSERT_EQ(data->Data_GetBinaryCount(), 2);
    EXPECT_EQ(data->Data_GetBinary(0), nullptr);
    const SGA_File::Binary* text = data->Data_GetBinary(1);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text->bytes), text->length), "plain text\n");
    EXPECT_EQ(data->Data_GetBinary(2), nullptr);

    // Getters of files without a set, and of an asset without data.
    EXPECT_EQ(m_File.File_GetPicture(1, {0, 0}), nullptr);
    // Index 3 is one past the last file, whereas file 1 above exists but has an empty set.
    EXPECT_EQ(m_File.File_GetPicture(3, {0, 0}), nullptr);
    EXPECT_EQ(m_File.File_GetScaledPicture(-1, {4, 4}), nullptr);
    SGA_File unloaded;
    EXPECT_EQ(unloaded.File_GetPicture(0, {0, 0}), nullptr);
    EXPECT_EQ(unloaded.File_GetScaledPicture(0, {4, 4}), nullptr);
}

TEST_F(FileAssetData, PicturesAtExactAndFittedSizesAreMadeOnce)
{
    ASSERT_EQ(Load("wide.png", FileTestPng(200, 100)), SGA_AssetDataLoader::ADR_LOADED);
    PIG_Bitmap32* base = m_File.File_GetPicture(0, {0, 0});
    ASSERT_NE(base, nullptr);
    // A size of 0 x 0 asks for the picture as loaded; asking for its real size finds the same
    // object, not a copy.
    EXPECT_EQ(m_File.File_GetPicture(0, {200, 100}), base);
    EXPECT_EQ(m_File.File_GetScaledPicture(0, {200, 100}), base);

    const struct
    {
        PIG_Point asked;
        PIG_Point made;
    } fitted[] = {
        {{100, 100}, {100, 50}},
        {{300, 300}, {200, 100}}, // never enlarged
        {{101, 101}, {100, 50}},  // 101 / 200 of 100 is 50.5
        {{99, 99}, {98, 48}},     // rounded down to even sides
    };
    // The ratio of 2:1 is kept and each side is rounded down to an even number. For 99 x 99 the
    // height is 99 / 200 * 100 = 49.5, so 99 x 49 becomes 98 x 48.
    for (const auto& c : fitted)
    {
        SCOPED_TRACE(testing::Message() << c.asked.x << " x " << c.asked.y);
        PIG_Bitmap32* picture = m_File.File_GetScaledPicture(0, c.asked);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->Bitmap_GetSize(), c.made);
        // Asked again: the same picture, the set does not grow.
        const int32_t count = SetSize(0);
        EXPECT_EQ(m_File.File_GetScaledPicture(0, c.asked), picture);
        EXPECT_EQ(SetSize(0), count);
    }
    // Four requests add only two pictures: 300 x 300 returns the base, and 101 x 101 finds the 100
    // x 50 made for the first case.
    EXPECT_EQ(SetSize(0), 3); // the base, 100 x 50 and 98 x 48

    PIG_Bitmap32* exact = m_File.File_GetPicture(0, {64, 64});
    ASSERT_NE(exact, nullptr);
    // File_GetPicture gives exactly the size asked for, even where it breaks the 2:1 ratio; the
    // fitted getter would have made 64 x 32.
    EXPECT_EQ(exact->Bitmap_GetSize(), PIG_Point(64, 64));
    EXPECT_EQ(SetSize(0), 4);
    EXPECT_EQ(m_File.File_GetPicture(0, {64, 64}), exact);
    EXPECT_EQ(SetSize(0), 4);
    // An exact size that a fitted picture has finds it.
    EXPECT_EQ(m_File.File_GetPicture(0, {100, 50}), m_File.File_GetScaledPicture(0, {100, 100}));
    EXPECT_EQ(SetSize(0), 4);
}

TEST_F(FileAssetData, AFileThatCannotBeReadFailsTheLoadAtOnce)
{
    const struct
    {
        const char* what;
        // The second file is the bad one, and the third is no picture either, so a load that
        // carried on would log a second error.
        std::vector<RarEntry> files;
        const char* line;
    } cases[] = {
        {"a picture that is no picture",
         {{"a.png", FileTestPng(4, 4)}, {"b.png", "not a picture"}, {"c.png", "nor this"}},
         "error loading bitmap file: "},
        {"an empty picture", {{"a.txt", "x"}, {"b.jpg", ""}, {"c.png", "nor this"}}, "error loading bitmap file: "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(LoadArchive(c.files), SGA_AssetDataLoader::ADR_CORRUPTED);
        int errors = 0;
        for (const std::string& line : m_Log.m_Lines)
        {
            if (line.find("SGA_File::Data::LoadData_Load") == std::string::npos) continue;
            if (line.find("ERROR") == std::string::npos) continue;
            ++errors;
            // The archive's folder and the file's name in it.
            const std::string name = c.line + m_Folder.string() + "/files\\" + c.files[1].name;
            // Compares only the end of the line. The minimum keeps the start from wrapping below
            // zero when a line is shorter than the expected text, so such a line fails the
            // comparison instead of throwing.
            EXPECT_EQ(line.substr(line.size() - std::min(line.size(), name.size())), name);
        }
        EXPECT_EQ(errors, 1); // the third file is not tried
        // The first file was readable, yet nothing of it is kept: one bad file fails the load as a
        // whole.
        EXPECT_EQ(m_File.File_GetData(), nullptr);
    }
}

TEST_F(FileAssetData, PlainFilesAboveTheLimitOrWithoutABufferFailTheirLoad)
{
    DAB_Node* limit = Add(m_Options, u"dab_s32", u"maxfileassetsize");
    // The setting counts in MiB, so 1 allows 1 << 20 = 1048576 bytes.
    static_cast<DAB_S32*>(limit)->S32_SetValue(1, 0);
    const std::string oneMiB(1u << 20, 'x');
    // A file exactly at the limit still loads; the next one, a single byte longer, is refused.
    ASSERT_EQ(Load("big.txt", oneMiB), SGA_AssetDataLoader::ADR_LOADED);
    EXPECT_EQ(m_File.File_GetData()->Data_GetBinary(0)->length, 1u << 20);

    ASSERT_EQ(Load("bigger.txt", oneMiB + "x"), SGA_AssetDataLoader::ADR_CORRUPTED);
    EXPECT_TRUE(HasLine(m_Log, "error loading binary file: " + FileTestFullName(m_Folder / "bigger.txt")));
    EXPECT_TRUE(HasLine(m_Log, "file above the size limit: 1048577 > 1048576"));
    // The data of the earlier load stays.
    EXPECT_EQ(m_File.File_GetData()->Data_GetBinary(0)->length, 1u << 20);

    FileTestNoHeap noHeap;
    SGA_GetAssetServices().memory = &noHeap;
    // Three bytes are far below the limit, so only the missing buffer can fail this load.
    ASSERT_EQ(Load("small.txt", "abc"), SGA_AssetDataLoader::ADR_CORRUPTED);
    EXPECT_TRUE(HasLine(m_Log, "error loading binary file: " + FileTestFullName(m_Folder / "small.txt")));
    // Puts the working memory back before the next load and before the local noHeap goes out of
    // scope.
    SGA_GetAssetServices().memory = &m_Memory;

    // Without a setting above 0 the limit is 64 MiB.
    static_cast<DAB_S32*>(limit)->S32_SetValue(0, 0);
    // The same 1048577 bytes that were refused above now pass, as 64 MiB is 67108864.
    ASSERT_EQ(Load("bigger.txt", oneMiB + "x"), SGA_AssetDataLoader::ADR_LOADED);
}
