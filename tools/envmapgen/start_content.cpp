// The start scene's sky faces, the arrow cursor, the photo border and the
// background window's pictures.
#include "envmapgen.h"

#include <algorithm>
#include <cmath>

namespace
{
// One clearly different colour per face, in the order +X, -X, +Y (up), -Y (down), +Z (ahead), -Z.
const int kStartSkyColours[6][3] = {
    {200, 70, 60},   // _rt: red
    {70, 170, 80},   // _lf: green
    {150, 200, 240}, // _up: pale blue
    {120, 90, 60},   // _dn: brown
    {60, 80, 200},   // _fr: deep blue
    {225, 180, 60},  // _bk: amber
};
// The background pictures' colours: room blue-grey, asset tool olive, try-on rose and teal.
const int kBackGroundColours[4][3] = {
    {90, 120, 170},
    {150, 150, 70},
    {200, 110, 140},
    {60, 160, 150},
};
const char* const kStartSkySuffixes[6] = {"_rt", "_lf", "_up", "_dn", "_fr", "_bk"};

uint8_t StartClampByte(double v)
{
    return uint8_t(std::lround(std::clamp(v, 0.0, 255.0)));
}

// 1 inside the arrow: the triangle (0, 0), (0, 21), (15, 15) in texel centres.
bool StartInArrow(int x, int y)
{
    const double px = x + 0.5, py = y + 0.5;
    return px <= py && py <= 21.0 - 0.4 * px;
}
} // namespace

PIG_Color::BGRA_U8 Envmapgen_StartSkyTexel(int face, int row, int n)
{
    // From 6 % lighter at the top row to 6 % darker at the bottom row.
    const double scale = 1.06 - 0.12 * (row + 0.5) / n;
    const int* c = kStartSkyColours[face];
    return {StartClampByte(c[2] * scale), StartClampByte(c[1] * scale), StartClampByte(c[0] * scale), 255};
}

PIG_Color::BGRA_U8 Envmapgen_BackGroundTexel(int picture, int column, int n)
{
    const double scale = 0.7 + 0.3 * (column + 0.5) / n;
    const int* c = kBackGroundColours[picture & 3];
    return {StartClampByte(c[2] * scale), StartClampByte(c[1] * scale), StartClampByte(c[0] * scale), 255};
}

std::vector<PIG_Color::BGRA_U8> Envmapgen_Cursor()
{
    constexpr int n = kEnvmapgenCursorSide;
    std::vector<PIG_Color::BGRA_U8> pixels(size_t(n) * n, PIG_Color::BGRA_U8{0, 0, 0, 0});
    // White inside, a black edge where a neighbour lies outside.
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            if (!StartInArrow(x, y)) continue;
            const bool edge = x == 0 || y == 0 || !StartInArrow(x - 1, y) || !StartInArrow(x + 1, y) ||
                              !StartInArrow(x, y - 1) || !StartInArrow(x, y + 1);
            pixels[size_t(y) * n + size_t(x)] =
                edge ? PIG_Color::BGRA_U8{0, 0, 0, 255} : PIG_Color::BGRA_U8{255, 255, 255, 255};
        }
    return pixels;
}

std::vector<PIG_Color::BGRA_U8> Envmapgen_PolaroidBorder()
{
    constexpr int n = kEnvmapgenPolaroidSide, b = kEnvmapgenPolaroidBorder, foot = kEnvmapgenPolaroidFoot;
    std::vector<PIG_Color::BGRA_U8> pixels(size_t(n) * n, PIG_Color::BGRA_U8{0, 0, 0, 0});
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            const bool window = x >= b && x < n - b && y >= b && y < n - foot;
            if (window) continue;
            // A thin grey line on the outer edge and around the window, off-white between.
            const bool line = x == 0 || y == 0 || x == n - 1 || y == n - 1 ||
                              ((x == b - 1 || x == n - b) && y >= b - 1 && y <= n - foot) ||
                              ((y == b - 1 || y == n - foot) && x >= b - 1 && x <= n - b);
            pixels[size_t(y) * n + size_t(x)] =
                line ? PIG_Color::BGRA_U8{170, 170, 170, 255} : PIG_Color::BGRA_U8{236, 244, 248, 255};
        }
    return pixels;
}

bool Envmapgen_WriteStartContent(const std::string& outputFolder, std::string& error)
{
    namespace fs = std::filesystem;
    const fs::path background = fs::path(outputFolder) / "gui" / "default" / "background";
    const fs::path res = fs::path(outputFolder) / "res";
    const fs::path overlay = fs::path(outputFolder) / "gui" / "default" / "overlay";
    std::error_code ec;
    fs::create_directories(background, ec);
    if (!ec) fs::create_directories(res, ec);
    if (!ec) fs::create_directories(overlay, ec);
    if (ec)
    {
        error = "cannot create the folders below " + outputFolder;
        return false;
    }
    constexpr int n = kEnvmapgenStartSkySide;
    for (int face = 0; face < 6; ++face)
    {
        std::vector<PIG_Color::BGRA_U8> pixels(size_t(n) * n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                pixels[size_t(y) * n + size_t(x)] = Envmapgen_StartSkyTexel(face, y, n);
        if (!Envmapgen_WritePng(background / (std::string("start_sky") + kStartSkySuffixes[face] + ".png"), n,
                                pixels, error))
            return false;
    }
    constexpr int side = kEnvmapgenBackGroundSide;
    for (int picture = 0; picture < 4; ++picture)
    {
        std::vector<PIG_Color::BGRA_U8> pixels(size_t(side) * side);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                pixels[size_t(y) * side + size_t(x)] = Envmapgen_BackGroundTexel(picture, x, side);
        if (!Envmapgen_WritePng(background / kEnvmapgenBackGroundNames[picture], side, pixels, error))
            return false;
    }
    return Envmapgen_WritePng(res / "cursor_109.png", kEnvmapgenCursorSide, Envmapgen_Cursor(), error) &&
           Envmapgen_WritePng(overlay / "polaroid-border.png", kEnvmapgenPolaroidSide,
                              Envmapgen_PolaroidBorder(), error);
}
