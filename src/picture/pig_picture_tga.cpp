/*
 * Reads uncompressed true-colour TGA pictures into the bitmap of the base class and writes 32-bit
 * ones. Picture_Read takes the header into the members, refuses kinds it cannot handle, checks the
 * sizes against the bytes left in m_ReadFile and moves the file to the pixels.
 * Picture_ReadPictureData relies on all of that, so it has to come after. The bitmap ends up top
 * row first with four bytes per pixel. Writing is static and uses none of this state.
 */
#include "picture/pig_picture_tga.h"

#include "base/mos_terminate.h"
#include "files/mos_file.h"

#include <cstring>
#include <string>

RTTI_DEFINE_CLASS(PIG_PictureTGA, "PIG_PictureTGA", PIG_Picture)

namespace
{
// Unsupported kind: the fatal stop when strict and checks are on, else a WARN line.
int32_t Refuse(int32_t strict, const char* text, const MOS_StringTemp& name)
{
    PIG_TerminateIfStrict(strict, "PIG_PictureTGA::Open()", text, name);
    PIG_LogMessage(PIG_PictureTGA::GetStaticClass(), RTTI_Class::LOG_WARN, "PIG_PictureTGA::Picture_Read",
                   text, name);
    return 0;
}
} // namespace

int32_t PIG_PictureTGA::Picture_Read(int32_t strict, const MOS_StringTemp& name, uint32_t, int32_t)
{
    const char* method = "PIG_PictureTGA::Picture_Read";
    // The header is read field by field in file order. This table and the sizes below must stay in
    // step with each other and with the member types, since the store goes through a cast pointer:
    // one byte for size 1, two little-endian bytes for size 2.
    void* fields[12] = {
        &m_IdLength, &m_ColorMapType, &m_ImageType, &m_ColorMapFirst, &m_ColorMapLength, &m_ColorMapEntrySize,
        &m_OriginX,  &m_OriginY,      &m_Width,     &m_Height,        &m_PixelDepth,     &m_Descriptor};
    static const uint32_t sizes[12] = {1, 1, 1, 2, 2, 1, 2, 2, 2, 2, 1, 1};
    for (int i = 0; i < 12; ++i)
    {
        uint8_t bytes[2] = {0, 0};
        if (!m_ReadFile.File_ReadBytes(bytes, sizes[i]))
        {
            PIG_LogMessage(GetStaticClass(), RTTI_Class::LOG_ERROR, method,
                           "illegal tga file (" + std::to_string(i) + "): ", name);
            return 0;
        }
        if (sizes[i] == 1)
            *static_cast<uint8_t*>(fields[i]) = bytes[0];
        else
            *static_cast<uint16_t*>(fields[i]) = PIG_ReadU16LE(bytes);
    }
    if (m_PixelDepth != 16 && m_PixelDepth != 24 && m_PixelDepth != 32)
        return Refuse(strict, "Only 16, 24 or 32 bit pixel depth is supported: ", name);
    if (m_ImageType != 2) return Refuse(strict, "Only uncompressed, true color (24/32) is supported: ", name);
    const uint32_t origin = m_Descriptor & 0x30;
    if (origin != 0x00 && origin != 0x20)
        return Refuse(strict, "Only bottomleft or topleft origin is supported: ", name);
    // Bytes between header and pixels: the ID text and a colour map, which may be there although
    // it is not used. Entry bits round up to whole bytes, so 256 entries of 15 bits take 256 * 2 =
    // 512.
    const uint64_t skip =
        uint64_t(m_IdLength) + uint64_t(m_ColorMapLength) * ((m_ColorMapEntrySize + 7u) / 8u);
    // 64 bits are needed: 65535 * 65535 * 4 is about 17 * 10^9. The size is held against the file
    // before the bitmap is allocated.
    const uint64_t pixels = uint64_t(m_Width) * m_Height * (m_PixelDepth / 8u);
    if (skip + pixels > m_ReadFile.File_GetBytesLeft())
    {
        PIG_LogMessage(GetStaticClass(), RTTI_Class::LOG_ERROR, method, "truncated tga file: ", name);
        return 0;
    }
    // An empty picture passes the length test above with zero pixel bytes, so it needs its own.
    if (m_Width == 0 || m_Height == 0)
    {
        PIG_LogMessage(GetStaticClass(), RTTI_Class::LOG_ERROR, method, "picture has no pixels: ", name);
        return 0;
    }
    if (!PIG_IsBitmapSizeAllowed(m_Width, m_Height))
    {
        PIG_LogMessage(GetStaticClass(), RTTI_Class::LOG_ERROR, method, "picture too big: ", name);
        return 0;
    }
    m_ReadFile.ReadFile_SetPosition(uint32_t(m_ReadFile.ReadFile_GetPosition()) + uint32_t(skip));
    if (!Picture_ReadPictureData())
    {
        PIG_LogMessage(GetStaticClass(), RTTI_Class::LOG_ERROR, method, "truncated tga file: ", name);
        return 0;
    }
    return 1;
}

int32_t PIG_PictureTGA::Picture_ReadPictureData()
{
    PIG_Bitmap32* bitmap = Picture_GetBitmap();
    const int32_t w = m_Width, h = m_Height;
    bitmap->Reconstruct(w, h);
    int32_t ok = 1;
    // The file's 32-bit pixels are already in the order blue, green, red, alpha, so they go into
    // the bitmap in one read.
    if (m_PixelDepth == 32)
        ok = m_ReadFile.File_ReadBytes(bitmap->Bitmap_GetPixels(), uint32_t(w) * uint32_t(h) * 4);
    else
    {
        const uint32_t bpp = m_PixelDepth / 8u;
        std::vector<uint8_t> row(size_t(w) * bpp);
        for (int32_t y = 0; y < h && ok; ++y)
        {
            ok = m_ReadFile.File_ReadBytes(row.data(), uint32_t(row.size()));
            PIG_Color::BGRA_U8* dst = bitmap->Bitmap_GetRow(y);
            for (int32_t x = 0; x < w && ok; ++x)
            {
                const uint8_t* p = row.data() + size_t(x) * bpp;
                if (bpp == 3)
                    dst[x] = {p[0], p[1], p[2], 255};
                else
                {
                    // Five bits a channel, blue lowest, stretched to 0 to 255: 16 gives 16 * 255 /
                    // 31 = 131. Full red and blue without green (0x7C1F) becomes a transparent
                    // pixel; the top bit plays no part.
                    const uint32_t c = PIG_ReadU16LE(p);
                    if ((c & 0x7FFF) == 0x7C1F)
                        dst[x] = {0, 0, 0, 0};
                    else
                        dst[x] = {uint8_t((c & 31) * 255 / 31), uint8_t(((c >> 5) & 31) * 255 / 31),
                                  uint8_t(((c >> 10) & 31) * 255 / 31), 255};
                }
            }
        }
    }
    // Bit 0x20 set means that the top row came first. Otherwise the rows were stored bottom up and
    // are turned over here.
    if ((m_Descriptor & 0x30) != 0x20) bitmap->Bitmap_FlipVertical();
    return ok;
}

int32_t PIG_PictureTGA::WriteData_BGRA8888(int32_t width, int32_t height, const PIG_Color::BGRA_U8* pixels,
                                           MOS_FileName& file, int32_t topDown)
{
    const MOS_StringT<24, 1> full = file.FileName_GetFullName();
    const MOS_StringTemp name(full.StringMemory_GetText(), full.StringMemory_GetLength());
    const char* method = "PIG_PictureTGA::WriteData_BGRA8888";
    // The header has two bytes for each dimension, hence the limit of 0xFFFF. These cases return 0
    // without a log line.
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF || !pixels) return 0;
    const size_t rowBytes = size_t(width) * 4;
    std::vector<uint8_t> flipped;
    const uint8_t* data = reinterpret_cast<const uint8_t*>(pixels);
    // The header below leaves the descriptor 0, a bottom-left origin, so rows that come top first
    // are copied in reverse order.
    if (topDown)
    {
        flipped.resize(rowBytes * size_t(height));
        for (int32_t i = 0; i < height; ++i)
            std::memcpy(flipped.data() + size_t(i) * rowBytes, data + size_t(height - 1 - i) * rowBytes,
                        rowBytes);
        data = flipped.data();
    }
    MOS_File out;
    if (!out.File_OpenForWrite(file, MOS_FileBase::FLAG_BINARY))
    {
        PIG_LogMessage(GetStaticClass(), RTTI_Class::LOG_ERROR, method,
                       "file could not be opened for writing: ", name);
        return 0;
    }
    uint8_t header[18] = {};
    header[2] = 2;
    header[12] = uint8_t(width);
    header[13] = uint8_t(width >> 8);
    header[14] = uint8_t(height);
    header[15] = uint8_t(height >> 8);
    header[16] = 32;
    static const uint8_t footer[26] = {0,   0,   0,   0,   0,   0,   0,   0,   'T', 'R', 'U', 'E', 'V',
                                       'I', 'S', 'I', 'O', 'N', '-', 'X', 'F', 'I', 'L', 'E', '.', 0};
    const bool written = PIG_WriteAll(out, header, sizeof header) &&
                         PIG_WriteAll(out, data, rowBytes * size_t(height)) &&
                         PIG_WriteAll(out, footer, sizeof footer);
    // File_Close comes first in the condition so that the file is closed after a failed write too.
    if (!out.File_Close() || !written)
    {
        PIG_LogMessage(GetStaticClass(), RTTI_Class::LOG_ERROR, method, "error writing file: ", name);
        return 0;
    }
    return 1;
}
