// Picture decoding and encoding: our baseline JPEG decoder against libjpeg on the same 1024 x 768
// picture, and PNG read and write of a 1024 x 1024 RGBA picture against libpng's own simple API.

#include "picture/pig_picture_png.h"
#include "picture/ujpeg.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace
{
// A photo-like picture: smooth shading with fine texture.
std::vector<uint8_t> MakeRGB(int w, int h)
{
    // Three bytes per pixel, rows tightly packed from the top.
    std::vector<uint8_t> p(size_t(w) * size_t(h) * 3);
    uint32_t noise = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            noise = noise * 1103515245u + 12345u;
            // Five bits give 0 to 31, shifted to -16 to 15. They are taken from bit 16 upwards
            // because the low bits of this generator repeat quickly.
            const int n = int((noise >> 16) & 31) - 16;
            uint8_t* q = p.data() + (size_t(y) * size_t(w) + size_t(x)) * 3;
            const double s = std::sin(x * 0.013) * std::cos(y * 0.017);
            // The sums are clamped as ints before the cast, which would otherwise wrap. For the
            // first pixel n is 12 and s is 0: red is 128 + 12 = 140, green 0 + 12 / 2 = 6, and
            // blue 0 - 12 is raised to 0.
            q[0] = uint8_t(std::clamp(128 + int(100 * s) + n, 0, 255));
            q[1] = uint8_t(std::clamp(x * 255 / w + n / 2, 0, 255));
            q[2] = uint8_t(std::clamp(y * 255 / h - n, 0, 255));
        }
    return p;
}

const std::vector<uint8_t>& Jpeg1024x768()
{
    // Encoded once, on first use, outside the timed loops. Both decoders then read the same bytes.
    static const std::vector<uint8_t> bytes = []
    {
        const int w = 1024, h = 768;
        const std::vector<uint8_t> rgb = MakeRGB(w, h);
        jpeg_compress_struct info;
        jpeg_error_mgr errors;
        // The standard handler prints a message and exits the process on a fatal error, so the
        // calls that follow need no checks.
        info.err = jpeg_std_error(&errors);
        jpeg_create_compress(&info);
        // Starting from null makes libjpeg allocate the buffer and grow it as needed. buffer and
        // size are final only after jpeg_finish_compress, and the caller must free the memory,
        // because destroying the compressor doesn't.
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&info, &buffer, &size);
        info.image_width = w;
        info.image_height = h;
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        // The defaults depend on in_color_space, so that is set first; the quality comes after, or
        // the defaults would overwrite it.
        jpeg_set_defaults(&info);
        // TRUE limits the quantisation values to 8 bits, which keeps the file within baseline
        // JPEG.
        jpeg_set_quality(&info, 85, TRUE);
        jpeg_start_compress(&info, TRUE);
        while (info.next_scanline < info.image_height)
        {
            // The row type isn't const, though the compressor just reads from it.
            JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + size_t(info.next_scanline) * w * 3);
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        std::vector<uint8_t> out(buffer, buffer + size);
        std::free(buffer);
        return out;
    }();
    return bytes;
}

// Receives the decoder's pixels through a plain function pointer, with the sink itself passed as
// the untyped object. Pixels are stored in the order of the calls and nothing checks the end, so
// the buffer must hold 3 bytes for every pixel delivered.
struct RgbSink
{
    uint8_t* at;
    static void Put(void* object, uint8_t r, uint8_t g, uint8_t b)
    {
        RgbSink* s = static_cast<RgbSink*>(object);
        s->at[0] = r;
        s->at[1] = g;
        s->at[2] = b;
        s->at += 3;
    }
};

void OursJpegDecode(benchmark::State& state)
{
    const std::vector<uint8_t>& jpeg = Jpeg1024x768();
    std::vector<uint8_t> rgb(1024 * 768 * 3);
    // One context serves all iterations, so its creation isn't timed; the libjpeg loop sets up and
    // destroys its decompressor each time.
    uJPEG::Context* context = uJPEG::JPEG_CreateContext();
    for (auto _ : state)
    {
        if (!uJPEG::JPEG_Decode(context, jpeg.data(), int32_t(jpeg.size()), 0)) state.SkipWithError("decode");
        // Put moves the pointer forward, so each picture needs a sink set back to the start of the
        // buffer.
        RgbSink sink{rgb.data()};
        uJPEG::JPEG_GetImage(context, &sink, RgbSink::Put);
        benchmark::DoNotOptimize(rgb.data());
    }
    uJPEG::JPEG_DestroyContext(context);
}

void PeerJpegDecode(benchmark::State& state)
{
    const std::vector<uint8_t>& jpeg = Jpeg1024x768();
    std::vector<uint8_t> rgb(1024 * 768 * 3);
    for (auto _ : state)
    {
        jpeg_decompress_struct info;
        jpeg_error_mgr errors;
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
        jpeg_read_header(&info, TRUE);
        // Reading the header fills in default output settings, so the colour space is chosen after
        // it and before decompression starts.
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        // output_scanline is advanced by the library, so it serves both as loop counter and as row
        // index. All rows must be read before jpeg_finish_decompress.
        while (info.output_scanline < info.output_height)
        {
            JSAMPROW row = rgb.data() + size_t(info.output_scanline) * 1024 * 3;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(rgb.data());
    }
}

std::string TempPath(const char* name)
{
    return (std::filesystem::temp_directory_path() / name).string();
}

const PIG_Bitmap32& Bitmap1024()
{
    static const PIG_Bitmap32 bitmap = []
    {
        const std::vector<uint8_t> rgb = MakeRGB(1024, 1024);
        PIG_Bitmap32 b;
        b.Reconstruct(1024, 1024);
        // Reorders RGB to blue, green, red and adds alpha from the low byte of the pixel index. As
        // 1024 is a multiple of 256, every row carries the same ramp, 0 to 255 four times over.
        for (size_t i = 0; i < size_t(1024) * 1024; ++i)
            b.Bitmap_GetPixels()[i] = {rgb[3 * i + 2], rgb[3 * i + 1], rgb[3 * i], uint8_t(i & 0xFF)};
        return b;
    }();
    return bitmap;
}

void OursPngWrite(benchmark::State& state)
{
    const PIG_Bitmap32& b = Bitmap1024();
    // The same temporary file is overwritten in each iteration, so the figure includes the file
    // system's share, on both sides.
    MOS_FileName file(TempPath("tarvo_bench_ours.png").c_str());
    for (auto _ : state)
        if (!PIG_PicturePNG::WriteData_BGRA8888(1024, 1024, b.Bitmap_GetPixels(), file, 1))
            state.SkipWithError("write");
}

void PeerPngWrite(benchmark::State& state)
{
    const PIG_Bitmap32& b = Bitmap1024();
    const std::string path = TempPath("tarvo_bench_peer.png");
    for (auto _ : state)
    {
        // The simplified API requires the structure to be zeroed and its version set before the
        // first call.
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = 1024;
        image.height = 1024;
        image.format = PNG_FORMAT_BGRA;
        // The zeros ask for no conversion to 8 bits and for a row stride equal to the width; the
        // null is the unused colour map.
        if (!png_image_write_to_file(&image, path.c_str(), 0, b.Bitmap_GetPixels(), 0, nullptr))
            state.SkipWithError("write");
    }
}

const std::vector<uint8_t>& Png1024()
{
    static const std::vector<uint8_t> bytes = []
    {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = 1024;
        image.height = 1024;
        image.format = PNG_FORMAT_BGRA;
        png_alloc_size_t size = 0;
        // With a null buffer this call just reports the size needed. The second call writes the
        // data and updates size, to which the vector is then trimmed.
        png_image_write_to_memory(&image, nullptr, &size, 0, Bitmap1024().Bitmap_GetPixels(), 0, nullptr);
        std::vector<uint8_t> out(size);
        png_image_write_to_memory(&image, out.data(), &size, 0, Bitmap1024().Bitmap_GetPixels(), 0, nullptr);
        out.resize(size);
        return out;
    }();
    return bytes;
}

void OursPngRead(benchmark::State& state)
{
    const std::vector<uint8_t>& png = Png1024();
    // One target bitmap takes the result of every iteration; the reader object is made anew each
    // time.
    PIG_Bitmap32 target;
    for (auto _ : state)
    {
        PIG_PicturePNG picture(&target);
        if (!picture.Picture_Open(png, 0, PIG_Picture::NO_PIXEL_LIMIT, 0)) state.SkipWithError("read");
    }
}

void PeerPngRead(benchmark::State& state)
{
    const std::vector<uint8_t>& png = Png1024();
    std::vector<uint8_t> pixels(size_t(1024) * 1024 * 4);
    for (auto _ : state)
    {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, png.data(), png.size());
        // begin_read sets the format found in the file. Replacing it before finish_read asks for
        // BGRA output, which fits the buffer of 1024 x 1024 x 4 = 4,194,304 bytes.
        image.format = PNG_FORMAT_BGRA;
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) state.SkipWithError("read");
    }
}
} // namespace

BENCHMARK(OursJpegDecode)->Name("ours:jpeg_decode_1024x768")->Unit(benchmark::kMillisecond);
BENCHMARK(PeerJpegDecode)->Name("peer:jpeg_decode_1024x768")->Unit(benchmark::kMillisecond);
BENCHMARK(OursPngRead)->Name("ours:png_read_1024x1024")->Unit(benchmark::kMillisecond);
BENCHMARK(PeerPngRead)->Name("peer:png_read_1024x1024")->Unit(benchmark::kMillisecond);
BENCHMARK(OursPngWrite)->Name("ours:png_write_1024x1024")->Unit(benchmark::kMillisecond);
BENCHMARK(PeerPngWrite)->Name("peer:png_write_1024x1024")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
