/*
 * Loads a list of files into memory and hands out pictures of them in requested sizes. A load
 * creates a Data with the size limit of that moment, and LoadData_Load sorts each file by its
 * picture format into a picture set or a raw binary. Both lists use the file's position in the
 * asset list as index, so either can hold empty places. Later size requests search the set of that
 * file first and add a scaled copy of entry 0 only when none fits, so the set acts as a cache.
 */
#include "asset/sga_file.h"

#include "asset/sga_asset_services.h"
#include "data/dab_value.h"
#include "files/mos_file.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "picture/bitmap/pig_scale_bitmap.h"
#include "picture/pig_picture.h"
#include "platform/app_memorys.h"

RTTI_DEFINE_CLASS(SGA_File, "SGA_File", SGA_Asset)

namespace
{
constexpr const char* kFileLoadMethod = "SGA_File::Data::LoadData_Load";

using FileAssetText = MOS_StringT<24, 1>;

void FileAssetLog(int32_t level, const FileAssetText& text)
{
    SGA_Asset::GetStaticClass()->Class_LogIfEnabled(level, kFileLoadMethod, text);
}

// The size limit of plain files from the options node, in bytes.
uint64_t FileAssetSizeLimit()
{
    uint64_t mib = SGA_File::kDefaultSizeLimitMiB;
    if (DAB_Node* options = SGA_GetAssetServices().options)
    {
        DAB_Node* child = options->Node_GetChild(MOS_StringTemp(u"maxfileassetsize"), 0);
        if (RTTI_IsKindOf(child, DAB_S32::GetStaticClass()))
        {
            const int32_t value = static_cast<DAB_S32*>(child)->S32_GetValue(0);
            // A value of 0 or below keeps the default.
            if (value > 0) mib = uint64_t(value);
        }
    }
    // The shift turns MiB into bytes: 64 becomes 67108864. It is done in 64 bits, as 4096 MiB
    // would already overflow 32.
    return mib << 20;
}
} // namespace

SGA_File::SGA_File()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGA_File::~SGA_File()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGA_Asset::LoadData* SGA_File::Asset_CreateLoadData()
{
    // The limit is read here, so a changed option affects only load data created afterwards.
    return new Data(FileAssetSizeLimit(), SGA_GetAssetServices().memory);
}

SGA_File::Data* SGA_File::File_GetData() const
{
    // Every load data of a file asset is its own kind's.
    return static_cast<Data*>(Asset_GetLoadData());
}

PIG_Bitmap32* SGA_File::File_GetPicture(int32_t file, PIG_Point size)
{
    Data* data = File_GetData();
    PictureSet* set = data ? data->Data_GetPictureSet(file) : nullptr;
    return set ? Data::Data_GetResizedPicture(*set, size) : nullptr;
}

PIG_Bitmap32* SGA_File::File_GetScaledPicture(int32_t file, PIG_Point size)
{
    Data* data = File_GetData();
    PictureSet* set = data ? data->Data_GetPictureSet(file) : nullptr;
    return set ? Data::Data_GetScaledPicture(*set, size) : nullptr;
}

// ---- data ----

SGA_File::Data::Data(uint64_t sizeLimit, APP_Memory* memory)
    : m_SizeLimit(sizeLimit), m_Memory(memory ? memory : APP_MemoryS::MemoryS_GetInstance())
{
}

// The sets own every picture they handed out, so pointers from File_GetPicture and
// File_GetScaledPicture end with the data.
SGA_File::Data::~Data()
{
    for (Binary*& binary : m_Binaries) Data_FreeBinary(binary);
    for (PictureSet* set : m_PictureSets)
    {
        Data_ClearSet(*set);
        delete set;
    }
}

void SGA_File::Data::Data_FreeBinary(Binary*& binary)
{
    if (!binary) return;
    // The bytes go back to the same memory system that Data_LoadBinaryFile took them from.
    m_Memory->Memory_HeapFree(binary->bytes);
    delete binary;
    binary = nullptr;
}

void SGA_File::Data::Data_ClearSet(PictureSet& set)
{
    for (PIG_Bitmap32* bitmap : set) delete bitmap;
    set.Array_Clear();
}

SGA_File::PictureSet* SGA_File::Data::Data_GetPictureSet(int32_t index)
{
    // An index inside the range may still give an empty set: with a binary file 0 and a picture
    // file 1, set 0 exists but has no pictures.
    if (index < 0 || index >= Data_GetPictureSetCount()) return nullptr;
    return m_PictureSets[size_t(index)];
}

const SGA_File::Binary* SGA_File::Data::Data_GetBinary(int32_t index) const
{
    if (index < 0 || index >= Data_GetBinaryCount()) return nullptr;
    return m_Binaries[size_t(index)];
}

int32_t SGA_File::Data::LoadData_Load(int32_t, SGA_AssetFiles& files)
{
    const int32_t count = files.AssetFiles_GetCount();
    for (int32_t i = 0; i < count; ++i)
    {
        MOS_FileName file = files.AssetFiles_GetFile(i);
        // Files extracted from an archive are listed by their names inside its folder.
        if (files.m_Mode == SGA_AssetFiles::MODE_RAR)
        {
            FileAssetText path(files.m_BaseFolder.FileName_GetFullName());
            path += file.FileName_GetFullName();
            file = MOS_MakeFileName(MOS_StringTemp(path));
        }
        const bool binary = PIG_Picture::Picture_GetFormatOfFile(file) == PIG_Picture::FORMAT_UNKNOWN;
        // The list position i is passed on as the slot number, which keeps callers' file numbers
        // valid for both kinds. The first failure ends the load; files read before it stay in the
        // data until it is destroyed.
        if (binary ? Data_LoadBinaryFile(i, file) : Data_LoadPictureFile(i, file)) continue;
        FileAssetText line(binary ? "error loading binary file: " : "error loading bitmap file: ");
        line += file.FileName_GetFullName();
        FileAssetLog(RTTI_Class::LOG_ERROR, line);
        return STEP_FAILED;
    }
    return STEP_CONTINUE;
}

bool SGA_File::Data::Data_LoadBinaryFile(int32_t index, const MOS_FileName& file)
{
    const uint32_t size = MOS_FileName_GetFileSize(file, MOS_FileBase::kInvalidSize);
    if (size == MOS_FileBase::kInvalidSize) return false;
    // Skipped positions become null slots: loading index 2 into an empty list gives three slots,
    // of which 0 and 1 are null.
    if (m_Binaries.size() < size_t(index) + 1) m_Binaries.resize(size_t(index) + 1, nullptr);
    Binary*& slot = m_Binaries[size_t(index)];
    // A second load of the same index replaces the old content.
    Data_FreeBinary(slot);
    // Files come from chat links and web pages: a size the limit does not allow, or a buffer that
    // cannot be had, fails this load only.
    if (size > m_SizeLimit)
    {
        FileAssetText line("file above the size limit: ");
        line += FileAssetText(uint32_t(size));
        line += " > ";
        line += FileAssetText(int64_t(m_SizeLimit));
        FileAssetLog(RTTI_Class::LOG_WARN, line);
        return false;
    }
    // An empty file still gets one byte, so a null result can only mean that the allocation
    // failed.
    uint8_t* bytes = static_cast<uint8_t*>(m_Memory->Memory_HeapAlloc(size ? size : 1));
    if (!bytes)
    {
        FileAssetText line("no buffer for the file: ");
        line += FileAssetText(uint32_t(size));
        FileAssetLog(RTTI_Class::LOG_WARN, line);
        return false;
    }
    // The slot takes the buffer before the read, so a failed read frees both the record and the
    // bytes through Data_FreeBinary.
    slot = new Binary{size, bytes};
    MOS_File reader;
    uint32_t read = 0;
    // A read shorter than the size taken above counts as a failure; an empty file only has to
    // open.
    const bool ok = reader.File_OpenForRead(file, MOS_FileBase::FLAG_BINARY, 0, size) &&
                    (size == 0 || (reader.File_Read(bytes, size, true, &read) && read == size));
    if (!ok) Data_FreeBinary(slot);
    return ok;
}

bool SGA_File::Data::Data_LoadPictureFile(int32_t index, const MOS_FileName& file)
{
    while (m_PictureSets.size() < size_t(index) + 1) m_PictureSets.push_back(new PictureSet);
    PictureSet& set = *m_PictureSets[size_t(index)];
    // The set is emptied first because the new picture must become entry 0, the source of all
    // scaled copies.
    Data_ClearSet(set);
    auto* bitmap = new PIG_Bitmap32;
    if (!PIG_Bitmap32::Bitmap_LoadFromFile(file, *bitmap, 0, PIG_Picture::NO_PIXEL_LIMIT, 0) ||
        int64_t(bitmap->Bitmap_GetWidth()) * bitmap->Bitmap_GetHeight() <= 0)
    {
        delete bitmap;
        return false;
    }
    set.Array_Append(bitmap);
    return true;
}

// ---- picture sets ----

namespace
{
PIG_Bitmap32* FileAssetFindPicture(SGA_File::PictureSet& set, PIG_Point size)
{
    for (PIG_Bitmap32* bitmap : set)
        if (bitmap && bitmap->Bitmap_GetSize() == size) return bitmap;
    return nullptr;
}

// Appends the bitmap that make fills from the base picture; null (nothing kept) when it fails.
template <class Make> PIG_Bitmap32* FileAssetAddPicture(SGA_File::PictureSet& set, Make make)
{
    auto* bitmap = new PIG_Bitmap32;
    // Every copy is made from entry 0 and not from another copy, so scaling losses do not add up.
    if (!make(*set[0], *bitmap))
    {
        delete bitmap;
        return nullptr;
    }
    set.Array_Append(bitmap);
    return bitmap;
}
} // namespace

PIG_Bitmap32* SGA_File::Data::Data_GetResizedPicture(PictureSet& set, PIG_Point size)
{
    if (set.Array_GetCount() == 0 || !set[0]) return nullptr;
    if (size.x == 0 && size.y == 0) return set[0];
    if (PIG_Bitmap32* found = FileAssetFindPicture(set, size)) return found;
    return FileAssetAddPicture(set, [&](PIG_Bitmap32& base, PIG_Bitmap32& out)
                               { return PIG_ScaleBitmap(base, MOS_FileName(), size, &out, 0) != 0; });
}

PIG_Bitmap32* SGA_File::Data::Data_GetScaledPicture(PictureSet& set, PIG_Point size)
{
    if (set.Array_GetCount() == 0 || !set[0]) return nullptr;
    // Unlike Data_GetResizedPicture, this has no 0 x 0 shortcut. The requested size is looked up
    // first, then the size that fitting would give.
    if (PIG_Bitmap32* found = FileAssetFindPicture(set, size)) return found;
    // A picture of the fitted size made before is the same picture: the set does not grow with every
    // call for a size that the base does not fill exactly.
    if (PIG_Bitmap32* found = FileAssetFindPicture(set, PIG_GetFittedSize(set[0]->Bitmap_GetSize(), size)))
        return found;
    return FileAssetAddPicture(set, [&](PIG_Bitmap32& base, PIG_Bitmap32& out)
                               { return PIG_SaveBitmapFitted(base, MOS_FileName(), size, &out, 0) != 0; });
}
