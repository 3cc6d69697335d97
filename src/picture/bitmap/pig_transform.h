// Geometric operations on 32-bit bitmaps: doubling, quarter turns, EXIF orientation and
// transformed drawing.
#pragma once

#include "base/mos_file_name.h"
#include "picture/pig_bitmap.h"

#include <cstdint>

void PIG_DoubleBitmap(PIG_Bitmap32& source, const MOS_FileName& file, int32_t doubleX, int32_t doubleY,
                      PIG_Bitmap32* destination);
// Angles pi/2, -pi/2 and pi (within 2^-20); any other angle leaves the result a copy of the source.
void PIG_RotateBitmapQuarter(PIG_Bitmap32& source, const MOS_FileName& file, float angle,
                             PIG_Bitmap32* destination);
void PIG_ApplyOrientation(PIG_Bitmap32& bitmap, int32_t code);
// A zero scale draws nothing.
void PIG_DrawBitmapTransformed(const PIG_Bitmap32& source, float px, float py, float angle, float sx,
                               float sy, const PIG_Color::RGBA_F32& color, PIG_Bitmap32& target);
PIG_Color::RGBA_F32 PIG_SampleBilinear(const PIG_Bitmap32& bitmap, float u, float v);
