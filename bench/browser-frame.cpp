// One frame of a 572 x 1018 page (the large panel's canvas on a 1080-line screen) through the
// off-screen browser: picture decode, popup composition, output bitmap with its rows reversed and
// the delivery, as JPEG (an opaque page) and as PNG (a transparent one), against libjpeg-turbo's
// and libpng's own decode of the same bytes into a plain buffer. The frames are the browser's own.

#include "port/browser/browser_host.h"
#include "web/net_web_browser_cef.h"
#include "web/net_web_browser_cef_instance.h"

#include <benchmark/benchmark.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace
{
namespace pb = port::browser;
// The views, the size check in CatchFrame and the peers' pixel buffers all depend on these two
// values.
constexpr int kWidth = 572, kHeight = 1018;

// Keeps the newest encoded frame of the page, each one replacing the last. It copies the bytes, so
// nothing depends on the span once the call returns. The size stays 0 x 0 until a frame arrives,
// which CatchFrame then turns down.
struct FrameCatcher : pb::ViewListener
{
    std::vector<uint8_t> bytes;
    int32_t w = 0, h = 0;
    void OnFrame(pb::View&, bool popup, pb::PictureFormat, std::span<const uint8_t> picture, int32_t width,
                 int32_t height) override
    {
        // A popup covers just a part of the page and would overwrite the full frame.
        if (popup) return;
        bytes.assign(picture.begin(), picture.end());
        w = width;
        h = height;
    }
};

// A page like the panel's: a header, text in columns, boxes and a picture-like gradient.
std::string PanelPage(bool transparent)
{
    std::string body;
    for (int i = 0; i < 40; ++i)
        body += "<p style='margin:4px 8px;font:13px sans-serif;color:#" + std::string(i % 2 ? "234" : "623") +
                "'>Item " + std::to_string(i) +
                ": the quick brown fox jumps over the lazy dog, 0123456789 <b>bold</b> <i>italic</i></p>";
    const std::string background = transparent ? "transparent" : "#f4f6fa";
    return "<!doctype html><html><head><meta charset=utf-8><style>html,body{margin:0;background:" +
           background +
           "}.g{height:180px;background:linear-gradient(135deg,#1e5799,#2989d8 50%,#7db9e8 80%,#f0a)}"
           ".b{display:inline-block;width:120px;height:40px;margin:6px;border-radius:8px;background:#4a7;"
           "opacity:.8}"
           "</style></head><body><div class=g></div><div class=b></div><div class=b></div><div "
           "class=b></div>" +
           body + "</body></html>";
}

struct Frames
{
    std::vector<uint8_t> jpeg, png;
    bool ok = false;
};

// Shows the page in a temporary view and returns the last frame's encoded bytes, or an empty
// vector if there is no view or no frame of the full size.
std::vector<uint8_t> CatchFrame(bool transparent)
{
    FrameCatcher catcher;
    std::shared_ptr<pb::View> view = NET_GetBrowserHost().CreateView(kWidth, kHeight, transparent, &catcher);
    if (!view) return {};
    std::string page = PanelPage(transparent);
    std::string url = "data:text/html,";
    static const char kHex[] = "0123456789ABCDEF";
    // Everything but letters and digits is percent-encoded, so '<' becomes %3C. The '#' of the
    // colours would otherwise start the URL's fragment and cut the page short. The unsigned type
    // keeps isalnum and the table indices in range.
    for (unsigned char c : page)
        if (std::isalnum(c))
            url += char(c);
        else
            url += {'%', kHex[c >> 4], kHex[c & 15]};
    view->LoadUrl(url);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The last frame of the page once it has settled.
    auto settled = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // Pumps until the nearer deadline, two seconds after loading, so later frames can replace
    // early, half-drawn ones.
    while (std::chrono::steady_clock::now() < end && std::chrono::steady_clock::now() < settled)
        NET_GetBrowserHost().Pump(50);
    std::vector<uint8_t> bytes =
        catcher.w == kWidth && catcher.h == kHeight ? catcher.bytes : std::vector<uint8_t>();
    view->Close();
    // Gives the host a turn after the close while the catcher, which the view was given as
    // listener, still exists.
    NET_GetBrowserHost().Pump(100);
    return bytes;
}

// Captures both frames on the first call and keeps them, as the library may call a benchmark
// function several times. The slow capture thus stays outside the timed loops, and all four
// benchmarks decode the same bytes. A failure is kept too, with ok false.
const Frames& TheFrames()
{
    static const Frames frames = []
    {
        Frames f;
        if (!NET_StartBrowser(pb::Settings())) return f;
        f.jpeg = CatchFrame(false);
        f.png = CatchFrame(true);
        f.ok = !f.jpeg.empty() && !f.png.empty();
        return f;
    }();
    return frames;
}

// Shared by the JPEG and PNG runs, so its creation is not timed. OursFrame calls TheFrames first,
// which starts the browser host.
NET_WebBrowserCef5414* Browser()
{
    static NET_WebBrowserCef5414* browser = []
    {
        auto* b = new NET_WebBrowserCef5414();
        b->CreateWebView({kWidth, kHeight}, 0);
        return b;
    }();
    return browser;
}

void OursFrame(benchmark::State& state, bool jpeg)
{
    const Frames& f = TheFrames();
    if (!f.ok)
    {
        state.SkipWithError("no browser frames");
        return;
    }
    NET_WebBrowserCef5414* b = Browser();
    const std::vector<uint8_t>& bytes = jpeg ? f.jpeg : f.png;
    for (auto _ : state)
    {
        b->OnFrame(false, jpeg ? pb::PictureFormat::kJpeg : pb::PictureFormat::kPng, bytes, kWidth, kHeight);
        // Inside the loop together with OnFrame, so the time covers the whole path from encoded
        // bytes to output bitmap.
        b->DeliverPaint(0);
        benchmark::DoNotOptimize(b->GetOutputBitmap().Bitmap_GetPixels());
    }
    // Without this check a frame that produced no output of the right width would pass as a very
    // fast one.
    if (b->GetOutputBitmap().Bitmap_GetWidth() != kWidth) state.SkipWithError("frame refused");
    state.counters["bytes_in"] = double(bytes.size());
}

void OursJpegFrame(benchmark::State& state)
{
    OursFrame(state, true);
}

void OursPngFrame(benchmark::State& state)
{
    OursFrame(state, false);
}

void PeerJpegFrame(benchmark::State& state)
{
    const Frames& f = TheFrames();
    if (!f.ok)
    {
        state.SkipWithError("no browser frames");
        return;
    }
    // Allocated once, outside the timing; its size relies on the check in CatchFrame.
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    for (auto _ : state)
    {
        jpeg_decompress_struct info;
        jpeg_error_mgr errors;
        // Must be set before the decompressor is created, since creation already reports errors
        // through it.
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, f.jpeg.data(), static_cast<unsigned long>(f.jpeg.size()));
        jpeg_read_header(&info, TRUE);
        // Must stand between these two calls: reading the header sets a default colour space, and
        // starting the decompression fixes it. BGRA gives the four bytes per pixel that the row
        // step assumes.
        info.out_color_space = JCS_EXT_BGRA;
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height)
        {
            // The library advances output_scanline as it delivers rows, so row 2 starts at byte 2
            // x 572 x 4 = 4576.
            JSAMPROW row = pixels.data() + size_t(info.output_scanline) * kWidth * 4;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(pixels.data());
    }
}

void PeerPngFrame(benchmark::State& state)
{
    const Frames& f = TheFrames();
    if (!f.ok)
    {
        state.SkipWithError("no browser frames");
        return;
    }
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    for (auto _ : state)
    {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, f.png.data(), f.png.size());
        // Set after the header is read, because that call fills in the file's own format.
        image.format = PNG_FORMAT_BGRA;
        // A row stride of 0 means tightly packed rows, here 2288 bytes. The call also frees the
        // reader's state.
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) state.SkipWithError("read");
        benchmark::DoNotOptimize(pixels.data());
    }
}
} // namespace

BENCHMARK(OursJpegFrame)->Name("ours:browser_frame_jpeg_572x1018")->Unit(benchmark::kMillisecond);
BENCHMARK(PeerJpegFrame)->Name("peer:browser_frame_jpeg_572x1018")->Unit(benchmark::kMillisecond);
BENCHMARK(OursPngFrame)->Name("ours:browser_frame_png_572x1018")->Unit(benchmark::kMillisecond);
BENCHMARK(PeerPngFrame)->Name("peer:browser_frame_png_572x1018")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The host is started on demand by TheFrames, so it is shut down here, after the last
    // benchmark has run.
    NET_ShutdownBrowser();
    return 0;
}
