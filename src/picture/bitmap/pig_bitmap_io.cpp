#include "picture/bitmap/pig_bitmap_io.h"

#include "picture/bitmap/pig_scale_bitmap.h"
#include "picture/pig_picture.h"
#include "picture/pig_picture_jpg.h"
#include "picture/pig_picture_png.h"
#include "picture/pig_picture_tga.h"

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
