// PNG fixtures made with libpng's simplified writer in the tests.
#pragma once

#include <gtest/gtest.h>

#include <png.h>

#include <cstdint>
#include <vector>

// Pixels in the layout that format names, top row first.
inline std::vector<uint8_t> EncodePNG(uint32_t w, uint32_t h, uint32_t format, const void* pixels,
                                      const void* colormap = nullptr, uint32_t colormapEntries = 0)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    image.format = format;
    image.colormap_entries = colormapEntries;
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, colormap));
    std::vector<uint8_t> out(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels, 0, colormap));
    out.resize(size);
    return out;
}
