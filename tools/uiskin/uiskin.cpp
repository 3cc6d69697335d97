// uiskin <output folder>
// Writes the UI toolkit's own pictures below <output folder>/gui/ as 32-bit TGA files: the
// missing-picture checker, the empty picture, the edit fields' text cursor, the nine pieces of the
// standard frame and of its highlight, cut from one rounded frame of 24 x 24 pixels, the small
// pictures of check boxes, menus, sliders and the drag label's drop signs, and the stand-in video
// of "-usi_novid".
#include "base/mos_unicode.h"
#include "base/os_string_conversion.h"
#include "files/mos_file.h"
#include "picture/pig_picture_tga.h"
#include "vid_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

struct Picture
{
    int width = 0, height = 0;
    std::vector<PIG_Color::BGRA_U8> pixels; // top row first
    PIG_Color::BGRA_U8& At(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

Picture Blank(int width, int height)
{
    return {width, height, std::vector<PIG_Color::BGRA_U8>(size_t(width) * size_t(height), {0, 0, 0, 0})};
}

PIG_Color::BGRA_U8 Rgb(int r, int g, int b)
{
    return {uint8_t(b), uint8_t(g), uint8_t(r), 255};
}

// 32 x 32, squares of 8 in magenta and black: what "-usi_nobmp" shows instead of every picture.
Picture Checker()
{
    Picture p = Blank(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) p.At(x, y) = (x / 8 + y / 8) % 2 ? Rgb(0, 0, 0) : Rgb(255, 0, 255);
    return p;
}

// The frame's grid: three pieces of 8 x 8 to a side.
constexpr int kPiece = 8, kGrid = 3 * kPiece;
constexpr double kRadius = 6.0, kBorder = 2.0;

// A rounded square of kGrid with a border of kBorder: outside transparent, then border, then fill.
Picture Frame(PIG_Color::BGRA_U8 border, PIG_Color::BGRA_U8 fill)
{
    Picture p = Blank(kGrid, kGrid);
    const double half = kGrid / 2.0;
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x)
        {
            // Signed distance of the pixel centre to the rounded square's edge (negative inside).
            const double qx = std::fabs(x + 0.5 - half) - (half - kRadius);
            const double qy = std::fabs(y + 0.5 - half) - (half - kRadius);
            const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
            const double d = outside + std::min(std::max(qx, qy), 0.0) - kRadius;
            if (d > 0.0) continue;
            p.At(x, y) = d > -kBorder ? border : fill;
        }
    return p;
}

// Piece n (row n / 3, column n % 3) of the grid.
Picture Piece(Picture& grid, int n)
{
    Picture p = Blank(kPiece, kPiece);
    const int x0 = n % 3 * kPiece, y0 = n / 3 * kPiece;
    for (int y = 0; y < kPiece; ++y)
        for (int x = 0; x < kPiece; ++x) p.At(x, y) = grid.At(x0 + x, y0 + y);
    return p;
}

// Fills the rectangle [x0, x1) x [y0, y1).
void FillRect(Picture& p, int x0, int y0, int x1, int y1, PIG_Color::BGRA_U8 colour)
{
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) p.At(x, y) = colour;
}

// A box of the size with a border of two pixels.
Picture Box(int width, int height, PIG_Color::BGRA_U8 border, PIG_Color::BGRA_U8 fill)
{
    Picture p = Blank(width, height);
    FillRect(p, 0, 0, width, height, border);
    FillRect(p, 2, 2, width - 2, height - 2, fill);
    return p;
}

// The check box of 16 x 16, with its tick when checked.
Picture CheckBox(bool checked)
{
    Picture p = Box(16, 16, Rgb(70, 90, 120), Rgb(235, 240, 248));
    if (!checked) return p;
    for (int i = 0; i < 9; ++i)
    {
        // Down from (4, 7) to (7, 10), then up to (12, 4); two pixels thick.
        const int x = 4 + i, y = i < 4 ? 7 + i : 10 - (i - 3) * 6 / 5;
        FillRect(p, x, y, x + 1, std::min(y + 2, 14), Rgb(30, 60, 140));
    }
    return p;
}

// A triangle of 8 x 8 pointing to the right: the sub-menu hint.
Picture Arrow()
{
    Picture p = Blank(8, 8);
    for (int y = 0; y < 8; ++y)
    {
        const int reach = 2 + (y < 4 ? y : 7 - y) * 4 / 3;
        FillRect(p, 2, y, reach + 1, y + 1, Rgb(70, 90, 120));
    }
    return p;
}

// A cross of 10 x 10: the close button.
Picture Cross()
{
    Picture p = Blank(10, 10);
    for (int i = 0; i < 10; ++i)
    {
        p.At(i, i) = Rgb(70, 90, 120);
        p.At(9 - i, i) = Rgb(70, 90, 120);
    }
    return p;
}

// The drag label's drop signs of 16 x 16: a green disc with a white tick where a drop is allowed,
// a red disc with a white bar where it is refused.
Picture DropSign(bool allowed)
{
    Picture p = Blank(16, 16);
    const PIG_Color::BGRA_U8 fill = allowed ? Rgb(40, 160, 60) : Rgb(200, 40, 40);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const double dx = x + 0.5 - 8.0, dy = y + 0.5 - 8.0;
            if (dx * dx + dy * dy <= 56.0) p.At(x, y) = fill;
        }
    if (!allowed)
    {
        FillRect(p, 4, 7, 12, 9, Rgb(255, 255, 255));
        return p;
    }
    for (int i = 0; i < 8; ++i)
    {
        // Down from (4, 7) to (6, 10), then up to (11, 5); two pixels thick.
        const int x = 4 + i, y = i < 3 ? 7 + i : 9 - (i - 3);
        FillRect(p, x, y, x + 1, y + 2, Rgb(255, 255, 255));
    }
    return p;
}

// Writes the picture at a temporary name, then moves it to its place.
bool WriteTga(const fs::path& path, Picture& picture, std::string& error)
{
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    const fs::path temporary = path.parent_path() / (path.filename().string() + ".tmp");
    const std::string text = temporary.string();
    std::u16string wide(text.size() + 1, u'\0');
    const ptrdiff_t n = MOS_UTF8ToUTF16(text.data(), text.size(), wide.data());
    if (ec || n < 0)
    {
        error = "cannot write below " + path.parent_path().string();
        return false;
    }
    wide.resize(size_t(n));
    MOS_FileName file = MOS_MakeFileName(OS_ToTemp(wide));
    if (!PIG_PictureTGA::WriteData_BGRA8888(picture.width, picture.height, picture.pixels.data(), file, 1))
    {
        fs::remove(temporary, ec);
        error = "cannot write " + text;
        return false;
    }
    fs::rename(temporary, path, ec);
    if (ec)
    {
        fs::remove(temporary, ec);
        error = "cannot move " + text + " to " + path.string();
        return false;
    }
    return true;
}

// The stand-in video: 16-bit, 32 x 32, a grey key frame and seven frames that each light the next
// band of four rows, in one sequence over all eight frames.
std::vector<uint8_t> NoVideo()
{
    constexpr int32_t kSize = 32, kBand = 4;
    std::vector<vid_writer::Frame> frames;
    for (int32_t f = 1; f < 8; ++f)
    {
        vid_writer::Frame frame;
        frame.codes.push_back(uint16_t(0x8000 | (kBand * f)));
        for (int32_t row = 0; row < kBand; ++row)
        {
            if (row > 0) frame.codes.push_back(0xC000);
            frame.codes.push_back(uint16_t(kSize));
        }
        frame.codes.push_back(uint16_t(0x8000 | (kSize - kBand * f - kBand + 1)));
        frame.pixels.assign(size_t(kSize * kBand), 0xFFD8u);
        frame.update = PIG_Rectangle{0, kBand * f, kSize, kBand * f + kBand};
        frames.push_back(frame);
    }
    return vid_writer::MakeVid(kSize, kSize, 16, std::vector<uint32_t>(size_t(kSize * kSize), 0xF333u), frames,
                               std::vector<vid_writer::Range>{{0, 8}});
}

// Writes the bytes at a temporary name, then moves them to their place.
bool WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    const fs::path temporary = path.parent_path() / (path.filename().string() + ".tmp");
    {
        std::ofstream file(temporary, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (ec || !file.flush())
        {
            error = "cannot write " + temporary.string();
            return false;
        }
    }
    fs::rename(temporary, path, ec);
    if (ec)
    {
        fs::remove(temporary, ec);
        error = "cannot move " + temporary.string() + " to " + path.string();
        return false;
    }
    return true;
}

// The text cursor of edit fields: a bar of 2 x 16 in the frame's border colour.
Picture TextCursor()
{
    Picture p = Blank(2, 16);
    for (PIG_Color::BGRA_U8& pixel : p.pixels) pixel = Rgb(40, 50, 70);
    return p;
}

bool Run(const fs::path& out, std::string& error)
{
    if (!WriteBytes(out / "gui" / "video" / "dbg_novid.vid", NoVideo(), error)) return false;
    Picture checker = Checker(), empty = Blank(1, 1), cursor = TextCursor();
    if (!WriteTga(out / "gui" / "picture" / "dbg_nobmp.tga", checker, error) ||
        !WriteTga(out / "gui" / "default" / "common" / "empty.tga", empty, error) ||
        !WriteTga(out / "gui" / "default" / "skin" / "cursor.tga", cursor, error))
        return false;
    struct Skin
    {
        const char* prefix;
        PIG_Color::BGRA_U8 border, fill;
    };
    const Skin skins[] = {{"frame_", Rgb(70, 90, 120), Rgb(235, 240, 248)},
                          {"frame_hl_", Rgb(255, 170, 40), Rgb(255, 246, 225)}};
    for (const Skin& skin : skins)
    {
        Picture grid = Frame(skin.border, skin.fill);
        for (int n = 0; n < 9; ++n)
        {
            Picture piece = Piece(grid, n);
            const std::string leaf = skin.prefix + std::to_string(n) + ".tga";
            if (!WriteTga(out / "gui" / "default" / "skin" / leaf, piece, error)) return false;
        }
    }
    struct Named
    {
        const char* leaf;
        Picture picture;
    };
    Named small[] = {
        {"checkbox_off.tga", CheckBox(false)},
        {"checkbox_on.tga", CheckBox(true)},
        {"arrow.tga", Arrow()},
        {"separator.tga", Box(1, 1, Rgb(150, 160, 180), Rgb(150, 160, 180))},
        {"close.tga", Cross()},
        {"slider_track.tga", Box(100, 6, Rgb(70, 90, 120), Rgb(200, 210, 225))},
        {"slider_handle.tga", Box(10, 18, Rgb(70, 90, 120), Rgb(255, 170, 40))},
        {"drop_allowed.tga", DropSign(true)},
        {"drop_refused.tga", DropSign(false)},
    };
    for (Named& named : small)
        if (!WriteTga(out / "gui" / "default" / "skin" / named.leaf, named.picture, error)) return false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: uiskin <output folder>\n");
        return 2;
    }
    std::string error;
    if (!Run(argv[1], error))
    {
        std::fprintf(stderr, "uiskin: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
