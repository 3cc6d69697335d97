#include "ui/usi_bitmap_storage.h"

#include "files/mos_file.h"
#include "files/mos_file_lookup.h"
#include "picture/pig_picture.h"
#include "render/dre_device.h"
#include "render/dre_resource_manager.h"
#include "ui/usi_device.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>

struct USI_BitmapStorage::SharedPicture
{
    std::unique_ptr<PIG_Picture> picture;
    const PIG_Bitmap32* bitmap = nullptr;
    PIG_Point size = PIG_Point::GetStaticZero();
    uint64_t generation = 0; // of the file layer's changes when the file was read
    uint32_t fileSize = 0;   // size and write time, for an absolute name
    uint64_t written = 0;
    bool absolute = false; // read by an absolute name
};

namespace
{
// The largest picture a layout may show, in pixels.
constexpr uint32_t kMaxPixels = 26214400;
// How every file is opened: strict, halved (not fitted) down to the pixel limit. A shared picture
// stands for a load with exactly these parameters.
constexpr int32_t kOpenStrict = 1;
constexpr int32_t kOpenFit = 0;

// The pictures decoded without a render device, by name. An entry does not keep its picture: it
// lives as long as a storage uses it.
struct SharedPictureTable
{
    std::unordered_map<std::u16string, std::weak_ptr<const USI_BitmapStorage::SharedPicture>> entries;
    size_t sweepAt = 64;
};

SharedPictureTable& SharedPictures()
{
    static SharedPictureTable table;
    return table;
}

// The name as MOS_FileName::FileName_IsEqual compares it: separators alike, letters A to Z in lower case.
std::u16string SharedPictureKey(const MOS_FileName& name)
{
    const MOS_StringT<24, 1>& full = name.FileName_GetFullName();
    std::u16string key(full.StringMemory_GetText(), size_t(full.StringMemory_GetLength()));
    for (char16_t& c : key)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + 32);
        else if (c == u'/')
            c = u'\\';
    return key;
}

// The file's picture as another storage decoded it, when nothing may have changed the file since;
// otherwise the file decoded now (and shared from now on); null when it cannot be read.
std::shared_ptr<const USI_BitmapStorage::SharedPicture> FindOrDecodeSharedPicture(const MOS_FileName& name)
{
    SharedPictureTable& table = SharedPictures();
    const std::u16string key = SharedPictureKey(name);
    const uint64_t generation = MOS_FileLookup_GetGeneration();
    // A file outside the depots and the program's folders may be changed by anyone: its size and
    // write time are compared as well.
    const bool absolute = MOS_FileName_IsAbsoluteName(name);
    uint32_t fileSize = 0;
    MOS_FileTime times;
    const bool stamped = absolute && MOS_FileName_GetFileInfo(name, fileSize, times);
    if (auto found = table.entries.find(key); found != table.entries.end())
        if (std::shared_ptr<const USI_BitmapStorage::SharedPicture> shared = found->second.lock())
            if (shared->generation == generation &&
                (!absolute || (stamped && shared->fileSize == fileSize && shared->written == times.written)))
                return shared;

    std::unique_ptr<PIG_Picture> picture(
        PIG_Picture::Picture_CreateForFormat(PIG_Picture::Picture_GetFormatOfFile(name), nullptr));
    MOS_FileName open(name);
    if (!picture || !picture->Picture_Open(open, 0, kOpenStrict, kMaxPixels, kOpenFit)) return nullptr;
    auto shared = std::make_shared<USI_BitmapStorage::SharedPicture>();
    shared->bitmap = picture->Picture_GetBitmap();
    shared->size = shared->bitmap->Bitmap_GetSize();
    shared->picture = std::move(picture);
    shared->generation = generation;
    shared->fileSize = fileSize;
    shared->written = times.written;
    shared->absolute = absolute;
    // A file changed through the file layer while it was read is not offered to others.
    if (MOS_FileLookup_GetGeneration() != generation || (absolute && !stamped)) return shared;
    table.entries[key] = shared;
    if (table.entries.size() >= table.sweepAt)
    {
        std::erase_if(table.entries, [](const auto& entry) { return entry.second.expired(); });
        table.sweepAt = std::max<size_t>(64, table.entries.size() * 2);
    }
    return shared;
}

USI_Renderer* StorageRenderer()
{
    USI_Device* device = USI_Device::GetInstance();
    return device ? device->Device_GetRenderer() : nullptr;
}

void ReleaseRecord(USI_Renderer::BitmapRef& record)
{
    if (USI_Renderer* renderer = StorageRenderer())
        renderer->ReleaseBitmapRef(record);
    else
    {
        record.bitmap.Reference_Release();
        record.size = {0, 0};
    }
}
} // namespace

USI_BitmapStorage::~USI_BitmapStorage()
{
    // As ReleaseBitmap; the file name goes with the storage.
    if (m_Bitmap.bitmap.Get()) ReleaseRecord(m_Bitmap);
}

int32_t USI_BitmapStorage::SetFileName(const MOS_FileName& key)
{
    m_SourcePicture = nullptr;
    m_SourceRegions = nullptr;
    m_SourceOrigin = PIG_Point::GetStaticUndefined();
    const MOS_StringT<24, 1>& text = key.FileName_GetFullName();
    const int32_t length = text.StringMemory_GetLength();
    const MOS_FileName name(
        MOS_StringT<24, 1>(MOS_StringTemp(text.StringMemory_GetText(), length > 0 ? length - 1 : 0)));
    if (name.FileName_IsEqual(GetFileName())) return 1;
    m_FileName = std::make_shared<const MOS_FileName>(name);
    m_DepthKind = length > 0 ? int32_t(text[length - 1]) - int32_t(u'0') : DEPTH_NONE;
    m_PictureSize = PIG_Point::GetStaticZero();
    m_Flags |= FLAG_PENDING;
    return m_FileName->FileName_GetFullName().StringMemory_IsEmpty() ? 0 : 1;
}

void USI_BitmapStorage::SetPicture(const PIG_Bitmap32* picture, const std::vector<PIG_Rectangle>* regions,
                                   int32_t flag, PIG_Point origin)
{
    m_DepthKind = DEPTH_32;
    m_FileName.reset();
    m_SourcePicture = picture;
    m_PictureSize = PIG_Point::GetStaticZero();
    m_SourceRegions = regions;
    m_SourceOrigin = origin;
    if (flag)
        m_Flags |= FLAG_SOURCE;
    else
        m_Flags &= ~uint32_t(FLAG_SOURCE);
    m_Flags |= FLAG_PENDING;
}

void USI_BitmapStorage::LoadBitmap()
{
    DRE_Device* device = DRE_Device::GetStaticDevice();
    USI_Renderer* renderer = StorageRenderer();
    std::unique_ptr<PIG_Picture> picture;
    const MOS_FileName& fileName = GetFileName();
    const bool fromFile = !fileName.FileName_GetFullName().StringMemory_IsEmpty();
    // Kept until the load is done, so that loading the same file again finds it shared.
    const std::shared_ptr<const SharedPicture> previous = std::move(m_Decoded);
    m_Decoded.reset();
    if (fromFile)
    {
        // A bitmap the render engine holds with its pixels under the file's name: no file is read.
        DRE_ResourceManager* manager = device ? device->Device_GetResourceManager() : nullptr;
        if (manager)
            if (DRE_Bitmap* shared = manager->ResourceManager_GetBitmap(fileName.FileName_GetFullName(), 2);
                shared && shared->Resource_IsReady())
            {
                m_PictureSize = shared->Bitmap_GetSize();
                m_Bitmap = USI_Renderer::BitmapRef(m_PictureSize, shared);
                return;
            }
        ReleaseRecord(m_Bitmap);
        if (!device || !renderer)
        {
            // Nothing is uploaded: the decoded picture is shared instead of read again.
            m_Decoded = FindOrDecodeSharedPicture(fileName);
            if (!m_Decoded) return;
            m_PictureSize = m_Decoded->size;
        }
        else
        {
            picture.reset(PIG_Picture::Picture_CreateForFormat(PIG_Picture::Picture_GetFormatOfFile(fileName),
                                                               nullptr));
            MOS_FileName name(fileName);
            if (!picture || !picture->Picture_Open(name, 0, kOpenStrict, kMaxPixels, kOpenFit)) return;
            m_PictureSize = picture->Picture_GetBitmap()->Bitmap_GetSize();
        }
    }
    else
    {
        m_PictureSize = m_SourcePicture ? m_SourcePicture->Bitmap_GetSize() : PIG_Point::GetStaticZero();
        if (!(m_Flags & FLAG_SIZE_TAKEN) || m_PictureSize != m_Bitmap.size)
        {
            m_Flags |= FLAG_SIZE_TAKEN;
            ReleaseRecord(m_Bitmap);
        }
    }
    if (m_PictureSize == PIG_Point::GetStaticZero())
    {
        ReleaseRecord(m_Bitmap);
        return;
    }
    // A memory picture has no name: its GPU bitmap is never shared.
    if (!m_Bitmap.bitmap.Get() && renderer) m_Bitmap = renderer->LoadBitmapRef(m_PictureSize, fileName);
    if (!device || !renderer) return;
    const PIG_Point undefined = PIG_Point::GetStaticUndefined();
    if (m_DepthKind == DEPTH_16 && picture)
    {
        PIG_Bitmap16 converted;
        if (picture->Picture_CopyToBitmap16(converted, 4, 0, 1))
            renderer->UploadBitmap(m_Bitmap, converted, nullptr, 0, 0, undefined);
    }
    else if (m_DepthKind == DEPTH_32 && !fromFile && m_SourcePicture)
        renderer->UploadBitmapDirect(m_Bitmap, *m_SourcePicture, m_SourceRegions, 0,
                                     (m_Flags & FLAG_SOURCE) ? 1 : 0, m_SourceOrigin);
    else if (m_DepthKind == DEPTH_32 && picture)
    {
        PIG_Bitmap32 copy;
        if (picture->Picture_CopyToBitmap(copy, 0, 0, 1))
            renderer->UploadBitmapDirect(m_Bitmap, copy, nullptr, 0, 0, undefined);
    }
    // Kinds "4" and "16(dithered)" upload nothing: the bitmap keeps what the render engine put in it.
}

int32_t USI_BitmapStorage::TakeSharedFile(const USI_BitmapStorage& source)
{
    if (!source.m_Decoded || (source.m_Flags & FLAG_PENDING) || source.m_Bitmap.bitmap.Get() ||
        m_Bitmap.bitmap.Get() || (m_Flags & FLAG_PENDING))
        return 0;
    if (DRE_Device::GetStaticDevice() && StorageRenderer()) return 0;
    // A file outside the file layer's reach may have changed: only a new load compares it.
    if (source.m_Decoded->generation != MOS_FileLookup_GetGeneration() || source.m_Decoded->absolute)
        return 0;
    m_SourcePicture = nullptr;
    m_SourceRegions = nullptr;
    m_SourceOrigin = PIG_Point::GetStaticUndefined();
    m_FileName = source.m_FileName;
    m_DepthKind = source.m_DepthKind;
    m_PictureSize = source.m_PictureSize;
    m_Decoded = source.m_Decoded;
    return 1;
}

void USI_BitmapStorage::ReleaseBitmap()
{
    if (m_Bitmap.bitmap.Get()) ReleaseRecord(m_Bitmap);
    m_Decoded.reset();
    m_FileName.reset();
}

const MOS_FileName& USI_BitmapStorage::GetFileName() const
{
    static const MOS_FileName empty;
    return m_FileName ? *m_FileName : empty;
}

const PIG_Bitmap32* USI_BitmapStorage::GetDecodedPicture() const
{
    return m_Decoded ? m_Decoded->bitmap : nullptr;
}
