// The file asset (kind 3): a list of plain files, usually pictures. Its data keeps every picture file
// as a set of pictures of different sizes, grown on demand from the picture as loaded, and every other
// file as raw bytes. The data is built on a data-loader thread and used on the main thread.
#pragma once

#include "asset/sga_asset.h"
#include "base/con_array.h"
#include "picture/pig_bitmap.h"

#include <cstdint>
#include <vector>

class APP_Memory;

class SGA_File : public SGA_Asset
{
    RTTI_DECLARE_CLASS(SGA_File)

public:
    // The largest plain file a file asset reads, unless the options node's "maxfileassetsize" (MiB,
    // above 0) says otherwise.
    static constexpr uint32_t kDefaultSizeLimitMiB = 64;

    // Pictures of one file: entry 0 is the picture as loaded, later entries scaled copies. Owned.
    using PictureSet = CON_Array1D<PIG_Bitmap32*>;

    // The whole content of one plain file.
    struct Binary
    {
        uint32_t length = 0;
        uint8_t* bytes = nullptr;
    };

    class Data : public SGA_Asset::OneStepLoadData
    {
    public:
        // Plain files above sizeLimit bytes are not read; buffers come from memory (null: the
        // process's memory system).
        Data(uint64_t sizeLimit, APP_Memory* memory);
        ~Data() override;

        // Reads every file of the list in order; 0, or 2 at the first file that fails.
        int32_t LoadData_Load(int32_t step, SGA_AssetFiles& files) override;

        // Reads file number index whole into its binary slot; false when it cannot.
        bool Data_LoadBinaryFile(int32_t index, const MOS_FileName& file);
        // Reads file number index as the base picture of its set; false when it cannot.
        bool Data_LoadPictureFile(int32_t index, const MOS_FileName& file);

        // The picture of the set at exactly size (0 x 0: the base picture), made once; null when the
        // set has no base picture or the scaling fails. Main thread.
        static PIG_Bitmap32* Data_GetResizedPicture(PictureSet& set, PIG_Point size);
        // The picture of the set fitted into size, never enlarged; null as above. Main thread.
        static PIG_Bitmap32* Data_GetScaledPicture(PictureSet& set, PIG_Point size);

        int32_t Data_GetPictureSetCount() const { return int32_t(m_PictureSets.size()); }
        // The set of file number index, or null outside the sets.
        PictureSet* Data_GetPictureSet(int32_t index);
        int32_t Data_GetBinaryCount() const { return int32_t(m_Binaries.size()); }
        // The content of file number index, or null for a picture file or outside the slots.
        const Binary* Data_GetBinary(int32_t index) const;

    private:
        void Data_FreeBinary(Binary*& binary);
        static void Data_ClearSet(PictureSet& set);

        uint64_t m_SizeLimit;
        APP_Memory* m_Memory;
        std::vector<Binary*> m_Binaries;
        std::vector<PictureSet*> m_PictureSets;
    };

    SGA_File();
    ~SGA_File() override;

    int32_t Asset_GetKind() const override { return KIND_FILE; }
    LoadData* Asset_CreateLoadData() override;

    // The picture of file number file at exactly size, or null while not loaded or without a set.
    PIG_Bitmap32* File_GetPicture(int32_t file, PIG_Point size);
    // The picture of file number file fitted into size, or null as above.
    PIG_Bitmap32* File_GetScaledPicture(int32_t file, PIG_Point size);
    // The loaded data, or null.
    Data* File_GetData() const;

    // The file in the cache, or the local file.
    const MOS_FileName& File_GetLocalFileName() const { return m_RemoteFile.localFile; }
};
