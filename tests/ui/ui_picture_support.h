// Test helpers of the picture nodes: TGA files of one colour (or of two halves) written with the
// picture writer into a temporary folder, named as the nodes name their files.
#pragma once

#include "picture/picture_test_util.h"
#include "picture/pig_picture_tga.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ui_test
{

// Red, green, blue, alpha.
struct Rgba
{
    int r, g, b, a = 255;
};

// A picture of w x h, top row first: the top half in top, the bottom half in bottom.
inline std::vector<PIG_Color::BGRA_U8> TwoHalves(int32_t w, int32_t h, Rgba top, Rgba bottom)
{
    std::vector<PIG_Color::BGRA_U8> pixels;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
        {
            const Rgba c = y < h / 2 ? top : bottom;
            pixels.push_back({uint8_t(c.b), uint8_t(c.g), uint8_t(c.r), uint8_t(c.a)});
        }
    return pixels;
}

// Writes the picture as a TGA file of the folder; answers its name.
inline MOS_FileName WriteTga(const TempFolder& folder, const std::string& leaf, int32_t w, int32_t h,
                             const std::vector<PIG_Color::BGRA_U8>& pixels)
{
    MOS_FileName name = folder.Name(leaf);
    EXPECT_EQ(PIG_PictureTGA::WriteData_BGRA8888(w, h, pixels.data(), name, 1), 1) << leaf;
    return name;
}

inline MOS_FileName WriteTga(const TempFolder& folder, const std::string& leaf, int32_t w, int32_t h,
                             Rgba colour = {255, 255, 255})
{
    return WriteTga(folder, leaf, w, h, TwoHalves(w, h, colour, colour));
}

} // namespace ui_test
