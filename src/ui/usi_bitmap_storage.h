// The picture of a bitmap node on the GPU: read from a file named by a key that carries the wanted
// pixel depth, or taken from a bitmap in memory that program code hands over. Files are shared by
// name: a bitmap the render engine already holds with its pixels is reused and no file is read.
// Without a render device nothing is uploaded and the record stays empty; the decoded picture is
// then kept and shared by name with every other storage of the same file, so that a second clone of
// a layout reads no file again. Main thread only.
#pragma once

#include "base/mos_file_name.h"
#include "picture/pig_bitmap.h"
#include "ui/usi_renderer.h"

#include <cstdint>
#include <memory>
#include <vector>

class USI_BitmapStorage
{
public:
    enum : uint32_t
    {
        FLAG_SOURCE = 1,     // the memory picture's flag (its upload takes it as opaque)
        FLAG_PENDING = 2,    // a load is armed
        FLAG_SIZE_TAKEN = 4, // the memory picture's size has been taken
    };
    // The bitmap node's "BitPerPixel" values in this order; 4 is nothing set yet.
    enum DEPTH_KIND : int32_t
    {
        DEPTH_16 = 0,
        DEPTH_32 = 1,
        DEPTH_4 = 2,
        DEPTH_16_DITHERED = 3,
        DEPTH_NONE = 4,
    };

    USI_BitmapStorage() = default;
    USI_BitmapStorage(const USI_BitmapStorage&) = delete;
    USI_BitmapStorage& operator=(const USI_BitmapStorage&) = delete;
    // Releases the GPU bitmap.
    virtual ~USI_BitmapStorage();

    // key: the file's full name followed by one digit, the depth kind. A name equal to the current
    // one (case-blind) keeps the loaded picture and its kind; another arms a load. 1 when the kept or
    // taken name is not empty.
    int32_t SetFileName(const MOS_FileName& key);
    // Switches to a memory picture (not owned; its regions too, null for all of it) and arms a load;
    // memory pictures are always uploaded as 32-bit.
    void SetPicture(const PIG_Bitmap32* picture, const std::vector<PIG_Rectangle>* regions, int32_t flag,
                    PIG_Point origin);
    // Loads and uploads what the last set operation named. The caller clears the pending flag.
    // Without a render device a file's picture decoded for another storage is taken instead of
    // reading the file, unless a file may have changed since: a write, delete or rename through the
    // file layer, or for an absolute name another size or write time.
    void LoadBitmap();
    // Takes the file and its decoded picture from another storage, as loading the same file would
    // find it shared: only without a render device, for a picture nothing may have changed since.
    // 1 when taken; else nothing changes.
    int32_t TakeSharedFile(const USI_BitmapStorage& source);
    // Releases the GPU bitmap and the shared picture and forgets the file name, so that the next
    // SetFileName loads again; arms nothing.
    void ReleaseBitmap();

    int32_t IsPending() const { return (m_Flags & FLAG_PENDING) ? 1 : 0; }
    void ClearPending() { m_Flags &= ~uint32_t(FLAG_PENDING); }
    // The GPU bitmap the nodes draw (size and reference).
    const USI_Renderer::BitmapRef& GetBitmapRef() const { return m_Bitmap; }
    DRE_Bitmap* GetBitmap() const { return m_Bitmap.bitmap.Get(); }
    PIG_Point GetPictureSize() const { return m_PictureSize; }
    int32_t GetDepthKind() const { return m_DepthKind; }
    const MOS_FileName& GetFileName() const;
    // The file's pixels held without a render device, shared with the other storages of the file
    // and valid until this storage loads another picture or is released; null otherwise.
    const PIG_Bitmap32* GetDecodedPicture() const;

    // A decoded file, shared by the storages that use it; defined with the storage.
    struct SharedPicture;

private:
    uint32_t m_Flags = 0;
    USI_Renderer::BitmapRef m_Bitmap; // beside the flags: both are read by every draw
    // Never changed once set, so that the storages of one file share it (a clone takes its
    // original's); null: no name.
    std::shared_ptr<const MOS_FileName> m_FileName;
    const PIG_Bitmap32* m_SourcePicture = nullptr;
    const std::vector<PIG_Rectangle>* m_SourceRegions = nullptr;
    PIG_Point m_SourceOrigin = PIG_Point::GetStaticUndefined();
    int32_t m_DepthKind = DEPTH_NONE;
    PIG_Point m_PictureSize = PIG_Point::GetStaticZero();
    std::shared_ptr<const SharedPicture> m_Decoded;
};
