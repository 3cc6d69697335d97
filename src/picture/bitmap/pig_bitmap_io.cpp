#include "picture/bitmap/pig_bitmap_io.h"

#include "base/mos_unicode.h"
#include "files/mos_file.h"
#include "picture/bitmap/pig_scale_bitmap.h"
#include "picture/pig_picture.h"
#include "picture/pig_picture_jpg.h"
#include "picture/pig_picture_png.h"
#include "picture/pig_picture_tga.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <string>

PIG_Point PIG_GetFittedSize(PIG_Point size, PIG_Point maximum)
{
    if (size.x <= 0 || size.y <= 0) return size;
    const float rx = float(maximum.x) / float(size.x), ry = float(maximum.y) / float(size.y);
    if (rx >= 1.0f && ry >= 1.0f) return size;
    // A negative maximum gives an empty picture rather than a negative size.
    const float r = std::max(0.0f, std::min(rx, ry));
    return {int32_t(r * float(size.x)) & ~1, int32_t(r * float(size.y)) & ~1};
}

namespace
{
void LogError(const char* method, const char* text)
{
    PIG_LogMessage(PIG_Picture::GetStaticClass(), RTTI_Class::LOG_ERROR, method, text);
}

// Base64 text of a data URI: whitespace is skipped, a missing padding is added; any other character
// outside the alphabet, or a misplaced "=", fails with a logged error.
bool DecodeBase64Payload(const char16_t* text, int32_t length, CON_Array1D<unsigned char, 1>& out)
{
    const char* method = "PIG_ImportDataUri";
    std::string narrow;
    narrow.reserve(size_t(length) + 2);
    for (int32_t i = 0; i < length; ++i)
    {
        const char16_t c = text[i];
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') continue;
        const bool alphabet = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                              (c >= u'0' && c <= u'9') || c == u'+' || c == u'/' || c == u'=';
        if (!alphabet)
        {
            LogError(method, "invalid character in base64 data");
            return false;
        }
        narrow += char(c);
    }
    if (narrow.size() % 4 == 1)
    {
        LogError(method, "truncated base64 data");
        return false;
    }
    while (narrow.size() % 4 != 0) narrow += '=';
    if (narrow.size() > size_t(INT32_MAX)) return false;
    return MOS_Base64_Decode(narrow.data(), int32_t(narrow.size()), out) != 0;
}

int32_t FindChar(const MOS_StringTemp& text, char16_t c, int32_t from)
{
    for (int32_t i = from; i < text.m_Length; ++i)
        if (text.m_Text[i] == c) return i;
    return -1;
}
} // namespace

int32_t PIG_SaveBitmapAs(int32_t format, const MOS_FileName& file, int32_t width, int32_t height,
                         const PIG_Color::BGRA_U8* pixels, int32_t topDown, int32_t quality)
{
    if (PIG_IsFileNameEmpty(file) || width <= 0 || height <= 0 || !pixels) return 0;
    MOS_FileName name(file);
    switch (format)
    {
    case PIG_Picture::FORMAT_TGA:
        return PIG_PictureTGA::WriteData_BGRA8888(width, height, pixels, name, topDown);
    case PIG_Picture::FORMAT_PNG:
        return PIG_PicturePNG::WriteData_BGRA8888(width, height, pixels, name, topDown);
    case PIG_Picture::FORMAT_JPG:
        return PIG_PictureJPG::WriteData_BGR888(width, height, pixels, name, topDown, quality);
    default:
        return 0;
    }
}

int32_t PIG_SavePixelsToFile(const MOS_FileName& file, int32_t width, int32_t height,
                             const PIG_Color::BGRA_U8* pixels, int32_t topDown, int32_t quality)
{
    return PIG_SaveBitmapAs(PIG_Picture::Picture_GetFormatOfFile(file), file, width, height, pixels, topDown,
                            quality);
}

int32_t PIG_SaveBitmapToFile(const MOS_FileName& file, const PIG_Bitmap32& bitmap, int32_t topDown,
                             const MOS_StringTemp& extension, int32_t quality)
{
    int32_t format = PIG_Picture::Picture_GetFormatOfExtension(extension);
    if (format == PIG_Picture::FORMAT_UNKNOWN) format = PIG_Picture::Picture_GetFormatOfFile(file);
    return PIG_SaveBitmapAs(format, file, bitmap.Bitmap_GetWidth(), bitmap.Bitmap_GetHeight(),
                            bitmap.Bitmap_GetPixels(), topDown, quality);
}

int32_t PIG_SaveBitmapFitted(PIG_Bitmap32& source, const MOS_FileName& file, PIG_Point maximum,
                             PIG_Bitmap32* destination, int32_t quality)
{
    return PIG_ScaleBitmap(source, file, PIG_GetFittedSize(source.Bitmap_GetSize(), maximum), destination,
                           quality);
}

int32_t PIG_SaveFileFitted(const MOS_FileName& source, const MOS_FileName& file, PIG_Point maximum,
                           PIG_Bitmap32* destination, int32_t quality)
{
    PIG_Bitmap32 local;
    std::unique_ptr<PIG_Picture> picture(
        PIG_Picture::Picture_CreateForExtension(source.FileName_GetExtension(), &local));
    if (!picture) return 0;
    MOS_FileName name(source);
    if (!picture->Picture_Open(name, 0, 0, PIG_Picture::NO_PIXEL_LIMIT, 0)) return 0;
    if (!PIG_CopyPictureToBitmap(*picture, local, 0, 1)) return 0;
    picture.reset();
    return PIG_SaveBitmapFitted(local, file, maximum, destination, quality);
}

int32_t PIG_CopyPictureToBitmap(PIG_Picture& picture, PIG_Bitmap32& bitmap, int32_t keepRowOrder,
                                int32_t resize)
{
    return picture.Picture_CopyToBitmap(bitmap, 0, keepRowOrder, resize);
}

int32_t PIG_LoadFileToBitmap(const MOS_FileName& file, PIG_Bitmap32& bitmap, int32_t keepRowOrder,
                             uint32_t maxPixels, int32_t fit)
{
    PIG_Picture* picture = PIG_Picture::Picture_CreateForExtension(file.FileName_GetExtension(), &bitmap);
    if (!picture) return 0;
    MOS_FileName name(file);
    int32_t result = picture->Picture_Open(name, 0, 0, maxPixels, fit);
    if (result) result = PIG_CopyPictureToBitmap(*picture, bitmap, keepRowOrder, 1);
    delete picture;
    return result;
}

int32_t PIG_LoadArrayToBitmap(const std::vector<uint8_t>& data, int32_t format, PIG_Bitmap32& bitmap,
                              int32_t keepRowOrder, uint32_t maxPixels, int32_t fit)
{
    PIG_Picture* picture = PIG_Picture::Picture_CreateForFormat(format, &bitmap);
    if (!picture) return 0;
    int32_t result = picture->Picture_Open(data, 0, maxPixels, fit);
    if (result) result = PIG_CopyPictureToBitmap(*picture, bitmap, keepRowOrder, 1);
    delete picture;
    return result;
}

template <>
int32_t PIG_Bitmap<PIG_Color::BGRA_U8>::Bitmap_LoadFromFile(const MOS_FileName& file,
                                                            PIG_Bitmap<PIG_Color::BGRA_U8>& bitmap,
                                                            int32_t keepRowOrder, uint32_t maxPixels,
                                                            int32_t fit)
{
    return PIG_LoadFileToBitmap(file, bitmap, keepRowOrder, maxPixels, fit);
}

int32_t PIG_ImportDataUri(const MOS_StringTemp& text, const MOS_FileName& file, PIG_Bitmap32* bitmap)
{
    const char* method = "PIG_ImportDataUri";
    if (text.m_Length <= 0) return 0;
    const int32_t slash = FindChar(text, u'/', 0);
    const int32_t semicolon = slash < 0 ? -1 : FindChar(text, u';', slash + 1);
    if (semicolon < 0) return 0;
    const int32_t format = PIG_Picture::Picture_GetFormatOfExtension(
        MOS_StringTemp(text.m_Text + slash + 1, semicolon - slash - 1));
    if (format == PIG_Picture::FORMAT_UNKNOWN) return 0;
    const int32_t comma = FindChar(text, u',', semicolon + 1);
    if (comma < 0 || comma + 1 >= text.m_Length) return 0;

    CON_Array1D<unsigned char, 1> decoded;
    if (!DecodeBase64Payload(text.m_Text + comma + 1, text.m_Length - comma - 1, decoded)) return 0;
    if (decoded.Array_GetCount() == 0)
    {
        LogError(method, "empty picture data");
        return 0;
    }
    const std::vector<uint8_t> bytes(decoded.begin(), decoded.end());

    // The picture is read before anything is stored, so that a broken one changes no file or bitmap.
    PIG_Bitmap32 local;
    std::unique_ptr<PIG_Picture> picture(PIG_Picture::Picture_CreateForFormat(format, &local));
    if (!picture) return 0;
    if (!picture->Picture_Open(bytes, 0, uint32_t(PIG_BITMAP_MAX_PIXELS), 0))
    {
        LogError(method, "picture data could not be read");
        return 0;
    }
    if (!PIG_IsFileNameEmpty(file))
    {
        MOS_File out;
        if (!out.File_OpenForWrite(file, MOS_FileBase::FLAG_BINARY)) return 0;
        const bool written = PIG_WriteAll(out, bytes.data(), bytes.size());
        if (!out.File_Close() || !written)
        {
            LogError(method, "picture file could not be written");
            return 0;
        }
    }
    if (bitmap && !PIG_CopyPictureToBitmap(*picture, *bitmap, 0, 1)) return 0;
    return 1;
}

int32_t PIG_ExportFileAsDataUri(const MOS_FileName& file, MOS_StringT<24, 1>& out)
{
    std::vector<uint8_t> bytes;
    if (!MOS_File::File_ReadContent(file, bytes)) return 0;
    // The text's length is a 32-bit count.
    if (bytes.size() > size_t(INT32_MAX) / 4 * 3 - 64)
    {
        LogError("PIG_ExportFileAsDataUri", "file too large for a data URI");
        return 0;
    }
    CON_Array1D<char, 1> encoded;
    MOS_Base64_Encode(bytes.data(), int32_t(bytes.size()), encoded);
    const MOS_StringT<24, 1>& extension = file.FileName_GetExtension();
    const char16_t* type = extension.StringMemory_GetText();
    int32_t typeLength = extension.StringMemory_GetLength();
    if (typeLength > 0 && type[0] == u'.')
    {
        ++type;
        --typeLength;
    }
    out.StringMemory_SetChars("data:image/", -1, 0);
    out.StringMemory_SetWide(type, typeLength, 1);
    out.StringMemory_SetChars(";base64,", -1, 1);
    out.StringMemory_SetChars(encoded.Array_GetItems(), encoded.Array_GetCount(), 1);
    return 1;
}
