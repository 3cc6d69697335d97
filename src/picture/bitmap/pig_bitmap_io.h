// Loading bitmaps from picture files or memory, saving them by format or fitted into a size, and
// data URIs of picture files.
#pragma once

#include "base/mos_file_name.h"
#include "base/mos_string.h"
#include "picture/pig_bitmap.h"

#include <cstdint>
#include <vector>

class PIG_Picture;

// The writer's result (format 1 TGA, 2 PNG, 3 JPEG): 1 written, 0 when writing failed; 0 for another
// format or empty input.
int32_t PIG_SaveBitmapAs(int32_t format, const MOS_FileName& file, int32_t width, int32_t height,
                         const PIG_Color::BGRA_U8* pixels, int32_t topDown, int32_t quality);
int32_t PIG_SavePixelsToFile(const MOS_FileName& file, int32_t width, int32_t height,
                             const PIG_Color::BGRA_U8* pixels, int32_t topDown, int32_t quality);
// The format of the extension text, or of the file name's own extension when the text names none.
int32_t PIG_SaveBitmapToFile(const MOS_FileName& file, const PIG_Bitmap32& bitmap, int32_t topDown,
                             const MOS_StringTemp& extension, int32_t quality);

// The size that fits size into maximum: unchanged when it fits, else both sides scaled by the smaller
// ratio, truncated and rounded down to even numbers.
PIG_Point PIG_GetFittedSize(PIG_Point size, PIG_Point maximum);
// Scales the bitmap down to fit the maximum size (never enlarged, both sides even) into the file
// and/or the destination: the result of PIG_ScaleBitmap.
int32_t PIG_SaveBitmapFitted(PIG_Bitmap32& source, const MOS_FileName& file, PIG_Point maximum,
                             PIG_Bitmap32* destination, int32_t quality);
// Reads the source picture file, then as PIG_SaveBitmapFitted; 0 when the source cannot be read.
int32_t PIG_SaveFileFitted(const MOS_FileName& source, const MOS_FileName& file, PIG_Point maximum,
                           PIG_Bitmap32* destination, int32_t quality);

int32_t PIG_CopyPictureToBitmap(PIG_Picture& picture, PIG_Bitmap32& bitmap, int32_t keepRowOrder,
                                int32_t resize);
int32_t PIG_LoadFileToBitmap(const MOS_FileName& file, PIG_Bitmap32& bitmap, int32_t keepRowOrder,
                             uint32_t maxPixels, int32_t fit);
int32_t PIG_LoadArrayToBitmap(const std::vector<uint8_t>& data, int32_t format, PIG_Bitmap32& bitmap,
                              int32_t keepRowOrder, uint32_t maxPixels, int32_t fit);

// Reads a "data:image/<type>;base64,<data>" text: the picture is checked, then written to the file
// (when named) and copied into the bitmap (when given). 1, or 0 when the text or its picture is
// unusable or the file cannot be written.
int32_t PIG_ImportDataUri(const MOS_StringTemp& text, const MOS_FileName& file, PIG_Bitmap32* bitmap);
// The file as "data:image/<its extension>;base64,<its bytes>"; 0 when it cannot be read.
int32_t PIG_ExportFileAsDataUri(const MOS_FileName& file, MOS_StringT<24, 1>& out);
