// Halving (2:1 box filter, odd sizes included) and scaling (halving passes, then area weights) of
// 32-bit bitmaps.
#pragma once

#include "base/mos_file_name.h"
#include "picture/pig_bitmap.h"

#include <cstdint>

// Halves source pixels into destination (which may be the same storage); strides in pixels.
// Returns the output size.
PIG_Point PIG_HalvePixels(const uint32_t* source, PIG_Point size, int32_t sourceStride, int32_t halveX,
                          int32_t halveY, uint32_t* destination, int32_t destinationStride);
// Halves a bitmap into destination (may be the source, or none to only save). Returns the result's size.
PIG_Point PIG_HalveBitmap(PIG_Bitmap32& source, const MOS_FileName& file, int32_t halveX, int32_t halveY,
                          PIG_Bitmap32* destination);
// Scales to the target size; 1, or the save result when a file name is given.
int32_t PIG_ScaleBitmap(PIG_Bitmap32& source, const MOS_FileName& file, PIG_Point size,
                        PIG_Bitmap32* destination, int32_t quality);
uint32_t PIG_ScaleColor(uint32_t color, float weight);
uint32_t PIG_AddColorSaturated(uint32_t a, uint32_t b);

// True when all of directory, name and extension are empty.
bool PIG_IsFileNameEmpty(const MOS_FileName& file);
