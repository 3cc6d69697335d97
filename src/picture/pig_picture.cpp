/*
 * Turns picture files into 32-bit bitmaps and those bitmaps into other layouts. An extension or
 * the first bytes of a file give a format number, the factory makes the reader for it, and
 * Picture_Open loads the bytes into m_ReadFile and hands over to the reader's Picture_Read. Row
 * order is settled after the read, since a reader may already have written bottom first. One
 * static extension table is shared by all lookups, and its order decides which file or extension
 * wins. The copy methods start from the bitmap that Picture_GetBitmap returns.
 */
#include "picture/pig_picture.h"

#include "base/mos_unicode.h"
#include "files/mos_file.h"
#include "picture/bitmap/pig_scale_bitmap.h"
#include "picture/pig_picture_dds.h"
#include "picture/pig_picture_gif.h"
#include "picture/pig_picture_jpg.h"
#include "picture/pig_picture_png.h"
#include "picture/pig_picture_pvr.h"
#include "picture/pig_picture_tga.h"

#include <cmath>
#include <cstring>

RTTI_DEFINE_CLASS(PIG_Picture, "PIG_Picture", RTTI_Node)

void PIG_LogMessage(RTTI_Class* cls, int32_t level, const char* method, const std::string& prefix,
                    const MOS_StringTemp& name, const std::string& suffix)
{
    // The name is already UTF-16, while prefix and suffix are bytes. Going through uint8_t keeps a
    // byte above 127 from being sign-extended to 0xFFxx where char is signed.
    std::u16string text;
    text.reserve(prefix.size() + size_t(name.m_Length) + suffix.size());
    for (char c : prefix) text += char16_t(uint8_t(c));
    text.append(name.m_Text, size_t(name.m_Length));
    for (char c : suffix) text += char16_t(uint8_t(c));
    cls->Class_Log(level, method, MOS_StringTemp(text.data(), int32_t(text.size())));
}

bool PIG_WriteAll(MOS_FileBase& file, const void* data, size_t count)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (count > 0)
    {
        // File_Write takes a 32-bit count, so a size_t is cut into pieces of at most 1 GiB instead
        // of being truncated.
        const uint32_t piece = count < (1u << 30) ? uint32_t(count) : (1u << 30);
        uint32_t written = 0;
        // A short write is a failure even when the call itself succeeds. Pieces written before it
        // stay in the file.
        if (!file.File_Write(p, piece, &written) || written != piece) return false;
        p += piece;
        count -= piece;
    }
    return true;
}

PIG_Picture::PIG_Picture(PIG_Bitmap32* target) : m_Target(target) {}

PIG_Picture::~PIG_Picture()
{
    // The flag is set only by Picture_GetBitmap when it creates the bitmap itself; a target passed
    // to the constructor stays with the caller.
    if (m_Flags & FLAG_OWNS_BITMAP) PIG_DeleteBitmap(m_Target);
}

int32_t PIG_Picture::Picture_Read(int32_t, const MOS_StringTemp&, uint32_t, int32_t)
{
    return 0;
}

PIG_Picture::ExtensionFormat* PIG_Picture::Picture_GetExtensionFormats()
{
    // Filled once, on first use, but the rows stay writable because Picture_SetExtensionPriority
    // reorders them. The starting order matters: ".jpg" stands before ".jpeg" and ".dds" before
    // ".atc", so the former are what Picture_GetExtensionOfFormat returns.
    static ExtensionFormat* table = []
    {
        static ExtensionFormat rows[EXTENSION_COUNT];
        static const char* const texts[EXTENSION_COUNT] = {".tga", ".png", ".jpg", ".jpeg", ".gif",
                                                           ".dds", ".pvr", ".ktx", ".atc"};
        static const int32_t formats[EXTENSION_COUNT] = {FORMAT_TGA, FORMAT_PNG, FORMAT_JPG,
                                                         FORMAT_JPG, FORMAT_GIF, FORMAT_DDS,
                                                         FORMAT_PVR, FORMAT_KTX, FORMAT_DDS};
        for (int i = 0; i < EXTENSION_COUNT; ++i)
        {
            rows[i].m_Extension.StringMemory_SetChars(texts[i], -1, 0);
            rows[i].m_Format = formats[i];
        }
        return rows;
    }();
    return table;
}

// Lowers ASCII letters only and adds a leading dot, so "PNG" and ".png" both become ".png". Empty
// text stays empty.
MOS_StringT<24, 1> PIG_Picture::Picture_NormalizeExtension(const MOS_StringTemp& text)
{
    std::u16string s(text.m_Text, size_t(text.m_Length));
    for (char16_t& c : s)
        if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    if (!s.empty() && s[0] != u'.') s.insert(s.begin(), u'.');
    MOS_StringT<24, 1> out;
    out.StringMemory_SetWide(s.data(), int32_t(s.size()), 0);
    return out;
}

static int32_t FindExtensionRow(const MOS_StringT<24, 1>& normalized)
{
    // Compares exact code units, so the argument must have gone through
    // Picture_NormalizeExtension. Lengths are compared first, which keeps memcmp inside both
    // texts.
    PIG_Picture::ExtensionFormat* rows = PIG_Picture::Picture_GetExtensionFormats();
    for (int32_t i = 0; i < PIG_Picture::EXTENSION_COUNT; ++i)
    {
        const MOS_StringT<24, 1>& e = rows[i].m_Extension;
        if (e.StringMemory_GetLength() == normalized.StringMemory_GetLength() &&
            std::memcmp(e.StringMemory_GetText(), normalized.StringMemory_GetText(),
                        size_t(e.StringMemory_GetLength()) * sizeof(char16_t)) == 0)
            return i;
    }
    return -1;
}

int32_t PIG_Picture::Picture_GetFormatOfExtension(const MOS_StringTemp& text)
{
    // The shortest table entries have three letters after the dot, so two characters can't match;
    // "gif" passes and is found as ".gif".
    if (text.m_Length <= 2) return FORMAT_UNKNOWN;
    const int32_t row = FindExtensionRow(Picture_NormalizeExtension(text));
    return row < 0 ? FORMAT_UNKNOWN : Picture_GetExtensionFormats()[row].m_Format;
}

int32_t PIG_Picture::Picture_GetFormatOfFile(const MOS_FileName& name)
{
    return Picture_GetFormatOfExtension(name.FileName_GetExtension());
}

const MOS_StringT<24, 1>& PIG_Picture::Picture_GetExtensionOfFormat(int32_t format)
{
    static const MOS_StringT<24, 1> empty;
    ExtensionFormat* rows = Picture_GetExtensionFormats();
    // The first row with the format wins, so moving ".jpeg" to the front makes it the answer for
    // FORMAT_JPG. The reference points into the live table, and a later reorder changes the text
    // behind it.
    for (int32_t i = 0; i < EXTENSION_COUNT; ++i)
        if (rows[i].m_Format == format) return rows[i].m_Extension;
    return empty;
}

void PIG_Picture::Picture_SetExtensionPriority(const MOS_StringTemp& text, int32_t toFront)
{
    const int32_t row = FindExtensionRow(Picture_NormalizeExtension(text));
    if (row < 0) return;
    ExtensionFormat* rows = Picture_GetExtensionFormats();
    // The row is copied first because the shift overwrites its slot. With row 3 moved to the
    // front, rows 0 to 2 slide to 1 to 3 and the copy lands in 0; the others keep their relative
    // order.
    ExtensionFormat moved = rows[row];
    if (toFront)
    {
        for (int32_t i = row; i > 0; --i) rows[i] = rows[i - 1];
        rows[0] = moved;
    }
    else
    {
        for (int32_t i = row; i < EXTENSION_COUNT - 1; ++i) rows[i] = rows[i + 1];
        rows[EXTENSION_COUNT - 1] = moved;
    }
}

static bool PictureFileExists(const MOS_FileName& name)
{
    return MOS_FileName_Exists(name, MOS_FileBase::MODE_READ);
}

MOS_FileName PIG_Picture::Picture_FindFile(const MOS_FileName& nameIn, int32_t exact)
{
    MOS_FileName name(nameIn);
    const MOS_StringT<24, 1>& own = name.FileName_GetExtension();
    const bool hasExtension = !own.StringMemory_IsEmpty() && own.StringMemory_GetText()[0] == u'.';
    if (hasExtension)
    {
        if (PictureFileExists(name)) return name;
        // With exact set, a name that carries an extension is tried only as given. A name without
        // one is still searched through the table, whatever exact says. An empty file name means
        // nothing was found.
        if (exact) return MOS_FileName();
    }
    ExtensionFormat* rows = Picture_GetExtensionFormats();
    for (int32_t i = 0; i < EXTENSION_COUNT; ++i)
    {
        const MOS_StringT<24, 1>& e = rows[i].m_Extension;
        // This extension was already tried above, so it is skipped. The comparison is by code
        // unit, and a difference in letter case alone does not count as equal.
        if (e.StringMemory_GetLength() == own.StringMemory_GetLength() &&
            std::memcmp(e.StringMemory_GetText(), own.StringMemory_GetText(),
                        size_t(e.StringMemory_GetLength()) * sizeof(char16_t)) == 0)
            continue;
        // The candidate is built from directory, name and the table's extension, which takes the
        // place of the name's own. The first hit in table order is returned.
        std::u16string text(name.FileName_GetDirectory().StringMemory_GetText(),
                            size_t(name.FileName_GetDirectory().StringMemory_GetLength()));
        text.append(name.FileName_GetName().StringMemory_GetText(),
                    size_t(name.FileName_GetName().StringMemory_GetLength()));
        text.append(e.StringMemory_GetText(), size_t(e.StringMemory_GetLength()));
        MOS_FileName candidate;
        candidate.FileName_Set(MOS_StringTemp(text.data(), int32_t(text.size())));
        if (PictureFileExists(candidate)) return candidate;
    }
    return MOS_FileName();
}

int32_t PIG_Picture::Picture_GetFormatOfFileContents(MOS_FileName& name)
{
    MOS_File file;
    if (!file.File_OpenForRead(name, MOS_FileBase::FLAG_BINARY)) return FORMAT_UNKNOWN;
    const uint32_t size = file.File_GetSize();
    if (size == MOS_FileBase::kInvalidSize) return FORMAT_UNKNOWN;
    // Eleven bytes cover the longest signature, the JPEG one that ends at offset 10. Shorter files
    // are still checked against the signatures that fit in them.
    const uint32_t n = size < 11 ? size : 11;
    uint8_t b[11] = {};
    uint32_t got = 0;
    file.File_Read(b, n, true, &got);
    if (got < n) return FORMAT_UNKNOWN;
    // The five compared bytes are "JFIF" and its terminating zero, after the two length bytes at
    // offsets 4 and 5. TGA, PVR and KTX have no test here, so such files give FORMAT_UNKNOWN.
    if (n >= 11 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF && b[3] == 0xE0 &&
        std::memcmp(b + 6, "JFIF", 5) == 0)
        return FORMAT_JPG;
    if (n >= 8 && std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0) return FORMAT_PNG;
    if (n >= 6 && (std::memcmp(b, "GIF87a", 6) == 0 || std::memcmp(b, "GIF89a", 6) == 0)) return FORMAT_GIF;
    if (n >= 4 && std::memcmp(b, "DDS ", 4) == 0) return FORMAT_DDS;
    return FORMAT_UNKNOWN;
}

// The caller gets a new object to delete, or nullptr for FORMAT_UNKNOWN and any other number
// outside the list. The target is passed on to the reader, which does not own it.
PIG_Picture* PIG_Picture::Picture_CreateForFormat(int32_t format, PIG_Bitmap32* target)
{
    switch (format)
    {
    case FORMAT_DDS:
        return new PIG_PictureDDS(target);
    case FORMAT_TGA:
        return new PIG_PictureTGA(target);
    case FORMAT_PNG:
        return new PIG_PicturePNG(target);
    case FORMAT_JPG:
        return new PIG_PictureJPG(target);
    case FORMAT_PVR:
        return new PIG_PicturePVR(target);
    case FORMAT_KTX:
        return new PIG_PictureETC(target);
    case FORMAT_GIF:
        return new PIG_PictureGIF(target);
    default:
        return nullptr;
    }
}

PIG_Picture* PIG_Picture::Picture_CreateForExtension(const MOS_StringTemp& text, PIG_Bitmap32* target)
{
    return Picture_CreateForFormat(Picture_GetFormatOfExtension(text), target);
}

int32_t PIG_Picture::Picture_Open(const std::vector<uint8_t>& data, int32_t strict, uint32_t maxPixels,
                                  int32_t fit)
{
    // Here maxPixels and fit go no further than Picture_Read; the shrinking after the read is done
    // only by the overload that takes a file name.
    m_ReadFile.ReadFile_SetData(data);
    return Picture_ReadOpened(strict, maxPixels, fit);
}

int32_t PIG_Picture::Picture_ReadOpened(int32_t strict, uint32_t maxPixels, int32_t fit)
{
    // Reset for each read, because a 1 left from an earlier picture on the same object would
    // suppress the flip below.
    m_WroteBottomFirst = 0;
    const int32_t result =
        Picture_Read(strict, MOS_StringTemp(u"PIG_Picture::Picture_Open()"), maxPixels, fit);
    m_ReadFile.ReadFile_Clear();
    // Flips only if bottom-first rows were asked for and the reader did not deliver them so;
    // otherwise the rows would be turned twice.
    if (result && m_RowsBottomFirst && !m_WroteBottomFirst) Picture_GetBitmap()->Bitmap_FlipVertical();
    return result;
}

int32_t PIG_Picture::Picture_Open(MOS_FileName& name, int32_t mustExist, int32_t strict, uint32_t maxPixels,
                                  int32_t fit)
{
    if (mustExist && !PictureFileExists(name))
    {
        GetStaticClass()->Class_Log(RTTI_Class::LOG_ERROR, "PIG_Picture::Picture_Open",
                                    u"picture file not found");
        return 0;
    }
    if (!m_ReadFile.ReadFile_Open(name, 0))
    {
        GetStaticClass()->Class_Log(RTTI_Class::LOG_ERROR, "PIG_Picture::Picture_Open",
                                    u"opening error of picture file");
        return 0;
    }
    // Kept in a local so that the text stays alive while Picture_Read uses it through the
    // MOS_StringTemp.
    const MOS_StringT<24, 1> full = name.FileName_GetFullName();
    m_WroteBottomFirst = 0;
    const int32_t result = Picture_Read(
        strict, MOS_StringTemp(full.StringMemory_GetText(), full.StringMemory_GetLength()), maxPixels, fit);
    m_ReadFile.ReadFile_Clear();
    if (result && m_RowsBottomFirst && !m_WroteBottomFirst) Picture_GetBitmap()->Bitmap_FlipVertical();
    if (maxPixels == NO_PIXEL_LIMIT) return result;
    PIG_Bitmap32* bitmap = Picture_GetBitmap();
    if (fit)
    {
        // One rescale straight to the fitted size, skipped when the picture is already within the
        // limit.
        const PIG_Point fitted = PIG_FitSizeToPixelCount(bitmap->Bitmap_GetSize(), maxPixels);
        if (fitted != bitmap->Bitmap_GetSize()) PIG_ScaleBitmap(*bitmap, MOS_FileName(), fitted, bitmap, 80);
    }
    else
    {
        // Without fit the size goes down in halving steps, so the result can end well below the
        // limit.
        while (uint32_t(bitmap->Bitmap_GetWidth()) * uint32_t(bitmap->Bitmap_GetHeight()) > maxPixels)
        {
            const PIG_Point before = bitmap->Bitmap_GetSize();
            PIG_HalveBitmap(*bitmap, MOS_FileName(), 1, 1, bitmap);
            // Ends the loop once halving no longer changes the size, for example with a maxPixels
            // of 0, which no picture with pixels can meet.
            if (bitmap->Bitmap_GetSize() == before) break;
        }
    }
    return result;
}

PIG_Bitmap32* PIG_Picture::Picture_GetBitmap()
{
    if (!m_Target)
    {
        // Created on first demand, so a reader made without a target still has somewhere to decode
        // to. The flag tells the destructor to delete it.
        m_Target = new PIG_Bitmap32();
        m_Flags |= FLAG_OWNS_BITMAP;
    }
    return m_Target;
}

static bool CopySize(const PIG_Bitmap32& picture, PIG_Point outSize, int32_t resize, PIG_Point& size)
{
    // Without resize the output keeps its own size, which must be positive and no larger than the
    // picture on either side. The copy therefore crops and does not scale.
    size = resize ? picture.Bitmap_GetSize() : outSize;
    if (size.x <= 0 || size.y <= 0) return false;
    return size.x <= picture.Bitmap_GetWidth() && size.y <= picture.Bitmap_GetHeight();
}

int32_t PIG_Picture::Picture_CopyToBitmap(PIG_Bitmap32& out, uint32_t swap, int32_t keepRowOrder,
                                          int32_t resize)
{
    PIG_Bitmap32* picture = Picture_GetBitmap();
    if (picture->Bitmap_GetWidth() * picture->Bitmap_GetHeight() == 0 || swap > 1) return 0;
    PIG_Point size;
    if (!CopySize(*picture, out.Bitmap_GetSize(), resize, size)) return 0;
    // Both share one pixel memory, so the work is done in place. The row loop below would read
    // rows it had already replaced: at height 4, row 0 takes row 3, and row 3 would then take the
    // new row 0.
    if (&out == picture || out.Bitmap_GetPixels() == picture->Bitmap_GetPixels())
    {
        if (out.Bitmap_GetSize() != size) out.Bitmap_ReconstructToSize(size);
        if (!keepRowOrder) out.Bitmap_FlipVertical();
        if (swap == 1)
            for (int32_t y = 0; y < size.y; ++y)
            {
                PIG_Color::BGRA_U8* row = out.Bitmap_GetRow(y);
                for (int32_t x = 0; x < size.x; ++x) std::swap(row[x].b, row[x].r);
            }
        return 1;
    }
    if (out.Bitmap_GetSize() != size) out.Bitmap_ReconstructToSize(size);
    for (int32_t i = 0; i < size.y; ++i)
    {
        // Reversal happens within the first size.y rows, so a cropped copy takes the same picture
        // rows in either order.
        const PIG_Color::BGRA_U8* src = picture->Bitmap_GetRow(keepRowOrder ? i : size.y - 1 - i);
        PIG_Color::BGRA_U8* dst = out.Bitmap_GetRow(i);
        if (swap == 0)
            std::memcpy(dst, src, size_t(size.x) * 4);
        else
            for (int32_t x = 0; x < size.x; ++x) dst[x] = {src[x].r, src[x].g, src[x].b, src[x].a};
    }
    return 1;
}

static const int32_t* DitherThresholds()
{
    // A 4x4 grid holding each multiple of 51 from 51 to 816 once, spread so that neighbouring
    // pixels round differently.
    static const int32_t table[16] = {51,  459, 153, 561, 663, 255, 765, 357,
                                      204, 612, 102, 510, 816, 408, 714, 306};
    return table;
}

void PIG_DitherRowToARGB4444(const PIG_Color::BGRA_U8* source, uint16_t* destination, int32_t width,
                             int32_t row)
{
    const int32_t* m = DitherThresholds() + (row & 3) * 4;
    for (int32_t x = 0; x < width; ++x)
    {
        const int32_t t = m[x & 3];
        // v / 17 is the 4-bit level, and the remainder decides how many grid cells round up. For v
        // = 100 the level is 5 with remainder 15, and 48 * 15 + 25 = 745 reaches 14 of the 16
        // thresholds, so 14 cells give 6 and two give 5. Remainder 0 gives 25, below every
        // threshold, so 255 stays 15 and can't spill into the next channel.
        auto q = [t](uint8_t v) { return uint32_t(v / 17 + (48 * (v % 17) + 25 >= t ? 1 : 0)); };
        const PIG_Color::BGRA_U8& p = source[x];
        destination[x] = uint16_t(q(p.a) << 12 | q(p.r) << 8 | q(p.g) << 4 | q(p.b));
    }
}

int32_t PIG_Picture::Picture_CopyToBitmap16(PIG_Bitmap16& out, int32_t pixelFormat, int32_t keepRowOrder,
                                            int32_t resize)
{
    PIG_Bitmap32* picture = Picture_GetBitmap();
    // Accepted formats are 2 for RGB565, 3 for ARGB1555, 4 for ARGB4444 cut to the top bits, and 5
    // for ARGB4444 with dither.
    if (picture->Bitmap_GetWidth() * picture->Bitmap_GetHeight() == 0 || pixelFormat < 2 || pixelFormat > 5)
        return 0;
    PIG_Point size;
    if (!CopySize(*picture, out.Bitmap_GetSize(), resize, size)) return 0;
    if (out.Bitmap_GetSize() != size) out.Bitmap_ReconstructToSize(size);
    for (int32_t i = 0; i < size.y; ++i)
    {
        const PIG_Color::BGRA_U8* src = picture->Bitmap_GetRow(keepRowOrder ? i : size.y - 1 - i);
        uint16_t* dst = out.Bitmap_GetRow(i);
        if (pixelFormat == 5)
        {
            // The output row i selects the dither line, so the pattern stays the same on the
            // destination whether or not rows are reversed.
            PIG_DitherRowToARGB4444(src, dst, size.x, i);
            continue;
        }
        for (int32_t x = 0; x < size.x; ++x)
        {
            const PIG_Color::BGRA_U8& p = src[x];
            // Low bits are dropped without rounding: red 255, green 128, blue 0 packs as 31, 32,
            // 0, which is 0xFC00. In format 3 the alpha bit is set only for 255, so 254 already
            // becomes 0.
            if (pixelFormat == 2)
                dst[x] = uint16_t((p.r >> 3) << 11 | (p.g >> 2) << 5 | (p.b >> 3));
            else if (pixelFormat == 3)
                dst[x] =
                    uint16_t((p.a == 255 ? 1 : 0) << 15 | (p.r >> 3) << 10 | (p.g >> 3) << 5 | (p.b >> 3));
            else
                dst[x] = uint16_t((p.a >> 4) << 12 | (p.r >> 4) << 8 | (p.g >> 4) << 4 | (p.b >> 4));
        }
    }
    return 1;
}

PIG_Point PIG_FitSizeToPixelCount(PIG_Point size, uint32_t maxPixels)
{
    if (size.x > 0 && size.y > 0 && uint32_t(size.x) * uint32_t(size.y) > maxPixels)
    {
        // Scaling both sides by the square root scales the area by the full ratio. For 2000 x 1000
        // and a limit of 500000 the factor is 0.5, giving 1000 x 500. The casts round down, which
        // keeps the product within the limit.
        const double s = std::sqrt(double(maxPixels) / double(uint32_t(size.x) * uint32_t(size.y)));
        return {int32_t(size.x * s), int32_t(size.y * s)};
    }
    return size;
}
