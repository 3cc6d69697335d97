// A small glyph-set font for the UI fuzz targets, written once into the scratch folder: 256
// records, codes below 32 without a glyph, the others 5 x 9 boxes.
#pragma once

#include "fuzz_common.h"

#include <vector>

inline MOS_FileName FuzzGlyphFont()
{
    static const MOS_FileName font = []
    {
        const auto put = [](std::vector<uint8_t>& out, uint32_t v)
        {
            for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
        };
        const int32_t glyphs = 256, width = 6 * glyphs, height = 9;
        std::vector<uint8_t> bytes = {0x46, 0x4E, 16, 0};
        put(bytes, uint32_t(glyphs));
        put(bytes, uint32_t(width));
        put(bytes, uint32_t(height));
        for (int32_t k = 0; k < glyphs; ++k)
        {
            put(bytes, k < 32 ? 0xFFFFFFFFu : uint32_t(6 * k));
            put(bytes, 0);
            put(bytes, 5);
            put(bytes, 1);
        }
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
            {
                const bool ink = x % 6 < 5 && (y == 0 || y == height - 1 || x % 6 == 0 || x % 6 == 4);
                bytes.push_back(ink ? 0xFF : 0x00);
                bytes.push_back(ink ? 0xFF : 0x00);
            }
        std::error_code ec;
        std::filesystem::create_directories(FuzzScratch::Get().Path("font"), ec);
        FuzzScratch::Get().Write("font/glyphset_00000.fnt", bytes.data(), bytes.size());
        return FuzzFileName(FuzzScratch::Get().Path("font"));
    }();
    return font;
}
