// GIF reader: block walker, LZW decoder and the first frame into the bitmap.
#pragma once

#include "picture/pig_picture.h"

struct PIG_GIF_Frame
{
    int32_t m_ScreenWidth, m_ScreenHeight, m_ColorCount, m_Background, m_Transparent, m_Interlace, m_Disposal;
    int32_t m_Width, m_Height, m_Left, m_Top, m_Delay, m_Index, m_Count;
    const uint8_t* m_Indices; // m_Width x m_Height colour indices
    const uint8_t* m_Palette; // m_ColorCount entries of red, green, blue
};

using PIG_GIF_FrameCallback = void (*)(void* user, const PIG_GIF_Frame& frame);
using PIG_GIF_ExtensionCallback = void (*)(void* user, const uint8_t* extension, int64_t length);

// Frames decoded (positive with a trailer), otherwise 0 or negative.
int64_t PIG_GIF_Load(const uint8_t* data, int64_t length, PIG_GIF_FrameCallback onFrame,
                     PIG_GIF_ExtensionCallback onExtension, void* user, int64_t skip);
// 1 clean end, 0 accepted without end code, -1 .. -5 errors. Advances the cursor and the length.
int32_t PIG_GIF_DecodeLZW(const uint8_t** cursor, int64_t* remaining, uint8_t* output, uint8_t* outputEnd,
                          uint32_t* table);

class PIG_PictureGIF : public PIG_Picture
{
    RTTI_DECLARE_CLASS(PIG_PictureGIF)

public:
    using PIG_Picture::PIG_Picture;
    int32_t Picture_Read(int32_t strict, const MOS_StringTemp& name, uint32_t maxPixels,
                         int32_t fit) override;
    static void GIF_OnFrame(void* picture, const PIG_GIF_Frame& frame);
};
