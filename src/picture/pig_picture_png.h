// PNG reader and writer (libpng).
#pragma once

#include "picture/pig_picture.h"

#include <cstdint>
#include <span>
#include <vector>

class PIG_PicturePNG : public PIG_Picture
{
    RTTI_DECLARE_CLASS(PIG_PicturePNG)

public:
    using PIG_Picture::PIG_Picture;
    int32_t Picture_Read(int32_t strict, const MOS_StringTemp& name, uint32_t maxPixels,
                         int32_t fit) override;
    // topDown: 1 when the first row in memory is the top row. 1 written, 0 failed (logged).
    static int32_t WriteData_BGRA8888(int32_t width, int32_t height, const PIG_Color::BGRA_U8* pixels,
                                      MOS_FileName& file, int32_t topDown);
};

// One PNG picture in memory read as 8-bit BGRA (palettes, grey and transparency expanded, 16-bit
// samples cut to their high byte, an opaque alpha added).
struct PIG_PngRead
{
    std::span<const uint8_t> m_Bytes;
    PIG_Bitmap32* m_Bitmap = nullptr;
    // 1: the rows go straight into the bitmap (a failed read leaves it partly written), bottom first
    // when m_BottomFirst is set; 0: the bitmap keeps its pixels until the whole picture is read.
    int32_t m_Direct = 0;
    int32_t m_BottomFirst = 0;
    int32_t m_Strict = 0;
    // 1: the chunks' CRCs alone guard the compressed data; the zlib stream's Adler-32 of the
    // decoded bytes (the same guard a second time) is not computed.
    int32_t m_ChunkChecksOnly = 0;
    // When set: a picture of another size is not decoded (0, nothing logged).
    PIG_Point m_Expected{-1, -1};
    // The picture's size once its header has been read; 0 x 0 before.
    PIG_Point m_Size{0, 0};
    // The row table, kept by a caller that reads many pictures.
    std::vector<uint8_t*> m_Rows;
};

// 1 read; 0 on failure, logged under PIG_PicturePNG with the name (a size other than the expected
// one is not logged).
int32_t PIG_ReadPng(PIG_PngRead& read, const MOS_StringTemp& name);
