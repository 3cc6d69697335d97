// Loading bitmaps from picture files or memory, and saving them by format.
#pragma once

#include "base/mos_file_name.h"
#include "picture/pig_bitmap.h"

#include <cstdint>
#include <vector>

class PIG_Picture;

// The writer's result (1 TGA, 2 PNG, 3 JPEG; 1 written), or 0 for another format or empty input.
int32_t PIG_SaveBitmapAs(int32_t format, const MOS_FileName& file, int32_t width, int32_t height,
                         const PIG_Color::BGRA_U8* pixels, int32_t topDown, int32_t quality);
int32_t PIG_SavePixelsToFile(const MOS_FileName& file, int32_t width, int32_t height,
                             const PIG_Color::BGRA_U8* pixels, int32_t topDown, int32_t quality);
// The format of the extension text, or of the file name's own extension when the text names none.
int32_t PIG_SaveBitmapToFile(const MOS_FileName& file, const PIG_Bitmap32& bitmap, int32_t topDown,
                             const MOS_StringTemp& extension, int32_t quality);

int32_t PIG_CopyPictureToBitmap(PIG_Picture& picture, PIG_Bitmap32& bitmap, int32_t keepRowOrder,
                                int32_t resize);
int32_t PIG_LoadFileToBitmap(const MOS_FileName& file, PIG_Bitmap32& bitmap, int32_t keepRowOrder,
                             uint32_t maxPixels, int32_t fit);
int32_t PIG_LoadArrayToBitmap(const std::vector<uint8_t>& data, int32_t format, PIG_Bitmap32& bitmap,
                              int32_t keepRowOrder, uint32_t maxPixels, int32_t fit);
