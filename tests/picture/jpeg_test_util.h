// JPEG fixtures made with libjpeg in the tests and the benchmark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

#include <cstdlib>
#include <vector>

// Settings read by EncodeJpeg. The defaults give a sequential three-component file with the chroma
// planes halved in both directions and no restart markers.
struct JpegOptions
{
    // 1 selects grey; other values are encoded as JCS_RGB, so 3 is the value that fits.
    int components = 3;
    int quality = 90;
    bool progressive = false;
    // Counted in MCUs, not in pixels or rows; 0 writes no restart markers.
    int restartInterval = 0;
    // Ignored for grey. The other two components keep the 1x1 factors of jpeg_set_defaults, so 2,
    // 2 means 4:2:0 and 1, 1 means full-size chroma.
    int samplingX = 2, samplingY = 2; // of the first component
};

// Pixels: width x height x components bytes (RGB or grey), top row first.
inline std::vector<uint8_t> EncodeJpeg(int width, int height, const std::vector<uint8_t>& pixels,
                                       const JpegOptions& o)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // Set before the create call, which may already report through it. The standard handler prints
    // the message and exits the process, so a libjpeg error ends the run instead of returning
    // here.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from null and 0, libjpeg allocates the buffer itself and this function must free
    // it. Pointer and size are final after jpeg_finish_compress.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = o.components;
    info.in_color_space = o.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // Needs in_color_space, and resets the remaining parameters, so quality, sampling, restart
    // interval and progression have to come after it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, o.quality, TRUE);
    if (o.components == 3)
    {
        info.comp_info[0].h_samp_factor = o.samplingX;
        info.comp_info[0].v_samp_factor = o.samplingY;
    }
    info.restart_interval = unsigned(o.restartInterval);
    if (o.progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
    {
        // Rows are tightly packed: with width 10 and 3 components, row 2 starts at byte 60.
        // libjpeg takes a non-const pointer but just reads the row; the write call advances
        // next_scanline, which ends the loop.
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + size_t(info.next_scanline) * size_t(width) *
                                                                size_t(o.components));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// Decodes to RGB with libjpeg; width and height out.
inline std::vector<uint8_t> DecodeJpegRGB(const std::vector<uint8_t>& bytes, int& width, int& height)
{
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    // The bytes are not copied, so the vector must stay alive and unchanged until decoding ends.
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // Must stand between reading the header, which picks a default, and starting the decompressor.
    // Grey files are expanded to three equal channels.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    // The output size is settled by jpeg_start_decompress, so it is read after that call.
    width = int(info.output_width);
    height = int(info.output_height);
    std::vector<uint8_t> out(size_t(width) * size_t(height) * 3);
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = out.data() + size_t(info.output_scanline) * size_t(width) * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return out;
}

// A smooth colour picture, RGB or grey.
inline std::vector<uint8_t> SmoothPicture(int width, int height, int components)
{
    // Higher channels rise faster along x and slower along y, so swapped channels or axes show up.
    // In a 16x16 picture, (8, 0) holds 80, 140, 200 and (0, 0) holds 20 in each channel.
    std::vector<uint8_t> p(size_t(width) * size_t(height) * size_t(components));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                p[(size_t(y) * size_t(width) + size_t(x)) * size_t(components) + size_t(c)] = uint8_t(
                    (x * (c + 1) * 255 / (width + 1) + y * (3 - c) * 255 / (3 * height + 1)) / 2 + 20);
    return p;
}
