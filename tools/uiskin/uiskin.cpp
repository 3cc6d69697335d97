// uiskin <output folder> <icon set folder>
// Writes the UI toolkit's own pictures below <output folder>/gui/ as 32-bit TGA files: the controls'
// icons, drawn from the SVG files of the installed icon set in the four states of a button, the
// missing-picture checker, the empty picture, the edit fields' text cursor, the nine pieces of the
// standard frame and of its highlight, cut from one rounded frame of 24 x 24 pixels, the small
// pictures of check boxes, buttons, menus, sliders and the drag label's drop signs, the quick-pick strip's
// room without a picture, the media buttons' pictures, the stand-in video of "-usi_novid", and the
// chat balloons' frame, tails and pictures, the notification balloons' icons and backgrounds, and
// the labels' flags, marks, pointers and link icons. The icon set's licence goes beside them into
// <output folder>/licences/.
#include "base/mos_unicode.h"
#include "base/os_string_conversion.h"
#include "files/mos_file.h"
#include "picture/pig_picture_tga.h"
#include "svg_icon.h"
#include "vid_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <span>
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

PIG_Color::BGRA_U8 Rgb(int r, int g, int b, int a = 255)
{
    return {uint8_t(b), uint8_t(g), uint8_t(r), uint8_t(a)};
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

// A rounded rectangle of the size with a border of kBorder: outside transparent, then border, then fill.
Picture RoundedBox(int width, int height, PIG_Color::BGRA_U8 border, PIG_Color::BGRA_U8 fill, double radius)
{
    Picture p = Blank(width, height);
    const double halfX = width / 2.0, halfY = height / 2.0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Signed distance of the pixel centre to the rounded rectangle's edge (negative inside).
            const double qx = std::fabs(x + 0.5 - halfX) - (halfX - radius);
            const double qy = std::fabs(y + 0.5 - halfY) - (halfY - radius);
            const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
            const double d = outside + std::min(std::max(qx, qy), 0.0) - radius;
            if (d > 0.0) continue;
            p.At(x, y) = d > -kBorder ? border : fill;
        }
    return p;
}

// A rounded square of the size (kGrid unless given).
Picture Frame(PIG_Color::BGRA_U8 border, PIG_Color::BGRA_U8 fill, int size = kGrid, double radius = kRadius)
{
    return RoundedBox(size, size, border, fill, radius);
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

// The media buttons' pictures of 16 x 16 by their kind: "prev" and "next" triangles, "play",
// "pause" bars, "stop" square, "save" arrow down, "fullscreen" corners, "sync" ring, "chat" box.
Picture MediaIcon(const std::string& kind)
{
    const PIG_Color::BGRA_U8 ink = Rgb(40, 60, 100);
    Picture p = Blank(16, 16);
    const auto triangle = [&](bool right, int x0)
    {
        for (int y = 2; y < 14; ++y)
        {
            const int reach = y < 8 ? y - 2 : 13 - y;
            if (right)
                FillRect(p, x0, y, x0 + reach + 1, y + 1, ink);
            else
                FillRect(p, x0 + 6 - reach, y, x0 + 7, y + 1, ink);
        }
    };
    if (kind == "prev")
    {
        triangle(false, 4);
        FillRect(p, 2, 2, 4, 14, ink);
    }
    else if (kind == "next")
    {
        triangle(true, 5);
        FillRect(p, 12, 2, 14, 14, ink);
    }
    else if (kind == "play")
        triangle(true, 5);
    else if (kind == "pause")
    {
        FillRect(p, 4, 3, 7, 13, ink);
        FillRect(p, 9, 3, 12, 13, ink);
    }
    else if (kind == "stop")
        FillRect(p, 4, 4, 12, 12, ink);
    else if (kind == "save")
    {
        FillRect(p, 7, 2, 9, 9, ink);
        for (int i = 0; i < 4; ++i) FillRect(p, 4 + i, 8 + i, 12 - i, 9 + i, ink);
        FillRect(p, 3, 13, 13, 14, ink);
    }
    else if (kind == "fullscreen")
    {
        for (const int x : {2, 10})
            for (const int y : {2, 10}) FillRect(p, x, y, x + 4, y + 4, ink);
        // Corners left as L shapes.
        FillRect(p, 4, 4, 12, 12, PIG_Color::BGRA_U8{0, 0, 0, 0});
    }
    else if (kind == "sync")
    {
        FillRect(p, 3, 3, 13, 5, ink);
        FillRect(p, 3, 11, 13, 13, ink);
        FillRect(p, 3, 3, 5, 13, ink);
        FillRect(p, 11, 3, 13, 13, ink);
    }
    else if (kind == "chat")
    {
        p = Box(16, 12, ink, Rgb(235, 240, 248));
        p.height = 16;
        p.pixels.resize(16 * 16, PIG_Color::BGRA_U8{0, 0, 0, 0});
        FillRect(p, 3, 12, 6, 15, ink);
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

// The quick-pick strip's picture of a room that has none, 24 x 24: a house with a red roof, light
// walls and a door, clear around it.
Picture RoomWithoutPicture()
{
    Picture p = Blank(24, 24);
    const PIG_Color::BGRA_U8 ink = Rgb(70, 90, 120), roof = Rgb(190, 70, 50), wall = Rgb(245, 230, 195);
    // The roof: rows 2 to 10, widening by one pixel to each side per row.
    for (int y = 2; y <= 10; ++y) FillRect(p, 11 - (y - 2) - 1, y, 13 + (y - 2) + 1, y + 1, roof);
    FillRect(p, 4, 11, 20, 22, ink);
    FillRect(p, 5, 11, 19, 21, wall);
    FillRect(p, 10, 16, 14, 21, ink);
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
    return vid_writer::MakeVid(kSize, kSize, 16, std::vector<uint32_t>(size_t(kSize * kSize), 0xF333u),
                               frames, std::vector<vid_writer::Range>{{0, 8}});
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

// The chat balloon's frame: a rounded square of 48 x 48 cut into corners of 16 x 16, edges of
// 1 x 16 and 16 x 1 and a centre of 1 x 1, in white so that the nodes' colours tint them. The fill
// pieces hold the inside, the border pieces the outline. The three tail pieces close the gap the
// bottom edge leaves for them: flat (0), or with a point below to the left (1) or right (2).
bool WriteBalloonFrame(const fs::path& out, std::string& error)
{
    constexpr int kCell = 16, kSide = 3 * kCell;
    const PIG_Color::BGRA_U8 white = Rgb(255, 255, 255), none{0, 0, 0, 0};
    for (int border = 0; border < 2; ++border)
    {
        Picture grid = Blank(kSide, kSide);
        const double half = kSide / 2.0, radius = 8.0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
            {
                const double qx = std::fabs(x + 0.5 - half) - (half - radius);
                const double qy = std::fabs(y + 0.5 - half) - (half - radius);
                const double d = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) +
                                 std::min(std::max(qx, qy), 0.0) - radius;
                if (d > 0.0) continue;
                const bool ring = d > -2.0;
                grid.At(x, y) = ring == (border == 1) ? white : none;
            }
        const int x0s[3] = {0, kCell, 2 * kCell}, widths[3] = {kCell, 1, kCell};
        const std::string prefix = border ? "border_" : "fill_";
        for (int n = 0; n < 9; ++n)
        {
            const int column = n % 3, row = n / 3;
            Picture piece = Blank(widths[column], widths[row]);
            for (int y = 0; y < piece.height; ++y)
                for (int x = 0; x < piece.width; ++x) piece.At(x, y) = grid.At(x0s[column] + x, x0s[row] + y);
            if (!WriteTga(out / "gui" / "default" / "balloon" / (prefix + std::to_string(n) + ".tga"), piece,
                          error))
                return false;
        }
        for (int tail = 0; tail < 3; ++tail)
        {
            Picture piece = Blank(kCell, tail ? 2 * kCell : kCell);
            for (int y = 0; y < kCell; ++y)
                for (int x = 0; x < kCell; ++x) piece.At(x, y) = grid.At(kCell, 2 * kCell + y);
            if (tail)
            {
                // The point: from the full width at the edge's line down to one pixel at the side.
                const int tip = tail == 1 ? 2 : kCell - 3;
                for (int y = kCell - 2; y < 2 * kCell - 1; ++y)
                {
                    const double t = double(y - (kCell - 2)) / double(kCell);
                    const int left = int(std::lround(1 + (tip - 1) * t)),
                              right = int(std::lround(kCell - 2 - (kCell - 2 - tip) * t));
                    for (int x = left; x <= right; ++x)
                    {
                        const bool edge = x < left + 2 || x > right - 2 || y == 2 * kCell - 2;
                        piece.At(x, y) = border ? (edge && y >= kCell ? white : none) : white;
                    }
                }
            }
            if (!WriteTga(out / "gui" / "default" / "balloon" /
                              (prefix + "tail_" + std::to_string(tail) + ".tga"),
                          piece, error))
                return false;
        }
    }
    return true;
}

bool ReadText(const fs::path& path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

// A disc of the size in the colour, with a light mark of rows given as strings ('#' lit).
Picture MarkedDisc(int size, PIG_Color::BGRA_U8 colour, std::initializer_list<const char*> mark)
{
    Picture p = Blank(size, size);
    const double c = size / 2.0, r = size / 2.0 - 0.5;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if ((x + 0.5 - c) * (x + 0.5 - c) + (y + 0.5 - c) * (y + 0.5 - c) <= r * r) p.At(x, y) = colour;
    const int rows = int(mark.size());
    int y = (size - rows) / 2;
    for (const char* row : mark)
    {
        const int width = int(std::string(row).size()), x0 = (size - width) / 2;
        for (int x = 0; x < width; ++x)
            if (row[x] == '#') p.At(x0 + x, y) = Rgb(255, 255, 255);
        ++y;
    }
    return p;
}

// The icon set's outline icon <svg> drawn in white into the middle of the picture, size pixels
// square, over what the picture holds there (a disc or a plate of the kind's colour).
bool DrawGlyph(Picture& p, const fs::path& iconSet, const char* svgName, int size, std::string& error)
{
    const fs::path source = iconSet / "icons" / "outline" / (std::string(svgName) + ".svg");
    std::string svg;
    if (!ReadText(source, svg))
    {
        error = "cannot read " + source.string() + " (scripts/setup installs the icon set)";
        return false;
    }
    // Thin lines fade at small sizes: a stroke of about 1.5 pixels at any size.
    std::vector<uint8_t> bytes;
    if (!svg_icon::Rasterise(svg, size, {255, 255, 255, 255}, std::max(24.0 * 1.5 / size, 2.0), bytes, error))
    {
        error = source.string() + ": " + error;
        return false;
    }
    const int x0 = (p.width - size) / 2, y0 = (p.height - size) / 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const uint8_t* ink = &bytes[(size_t(y) * size_t(size) + size_t(x)) * 4];
            PIG_Color::BGRA_U8& under = p.At(x0 + x, y0 + y);
            if (!under.a) continue;
            const int a = ink[3];
            for (int c = 0; c < 3; ++c)
            {
                uint8_t& channel = c == 0 ? under.b : c == 1 ? under.g : under.r;
                channel = uint8_t((ink[c] * a + channel * (255 - a) + 127) / 255);
            }
        }
    return true;
}

// The balloon's own pictures: the file placeholder and the broken file, the sound icon, the
// loading mark and the gallery's default pictures of users, items and rooms.
bool WriteBalloonPictures(const fs::path& out, std::string& error)
{
    Picture dummy = Box(48, 64, Rgb(70, 90, 120), Rgb(245, 245, 245));
    for (int y = 14; y < 50; y += 8) FillRect(dummy, 10, y, 38, y + 2, Rgb(150, 160, 180));
    Picture broken = Box(48, 64, Rgb(120, 40, 40), Rgb(245, 235, 235));
    for (int i = 8; i < 40; ++i)
    {
        FillRect(broken, i, 16 + i - 8, i + 2, 18 + i - 8, Rgb(200, 30, 30));
        FillRect(broken, 47 - i - 2, 16 + i - 8, 47 - i, 18 + i - 8, Rgb(200, 30, 30));
    }
    Picture sound = Blank(48, 48);
    FillRect(sound, 10, 18, 20, 30, Rgb(70, 90, 120));
    for (int y = 8; y < 40; ++y)
    {
        const int reach = 20 + std::min(y - 8, 39 - y) * 12 / 16;
        FillRect(sound, 20, y, std::min(reach, 32), y + 1, Rgb(70, 90, 120));
    }
    FillRect(sound, 36, 16, 38, 32, Rgb(70, 90, 120));
    FillRect(sound, 41, 12, 43, 36, Rgb(70, 90, 120));
    Picture loading = Blank(16, 16);
    for (int i = 0; i < 3; ++i) FillRect(loading, 1 + i * 5, 6, 5 + i * 5, 10, Rgb(70, 90, 120));
    struct Gallery
    {
        const char* leaf;
        PIG_Color::BGRA_U8 colour;
    };
    const Gallery gallery[] = {{"default-female-48.tga", Rgb(200, 80, 140)},
                               {"default-male-48.tga", Rgb(60, 110, 200)},
                               {"default-item-48.tga", Rgb(200, 150, 40)},
                               {"default-room-48.tga", Rgb(60, 160, 90)}};
    for (const Gallery& g : gallery)
    {
        Picture p = Box(48, 48, g.colour, Rgb(240, 240, 240));
        FillRect(p, 16, 10, 32, 26, g.colour);
        FillRect(p, 10, 30, 38, 44, g.colour);
        if (!WriteTga(out / "gui" / "default" / "gallery" / g.leaf, p, error)) return false;
    }
    return WriteTga(out / "gui" / "default" / "balloon" / "file_dummy.tga", dummy, error) &&
           WriteTga(out / "gui" / "default" / "balloon" / "file_broken.tga", broken, error) &&
           WriteTga(out / "gui" / "default" / "balloon" / "loading.tga", loading, error) &&
           WriteTga(out / "gui" / "default" / "common" / "sound.tga", sound, error);
}

// The notification balloon's 33 event icons (24 x 24, a coloured disc with the icon set's picture
// of the event in white) and the four backgrounds of the generic notifications (266 x 106).
bool WriteEventBalloonPictures(const fs::path& out, const fs::path& iconSet, std::string& error)
{
    struct Event
    {
        const char* name;
        const char* svg;
    };
    static const Event kIcons[] = {
        {"blog-post", "article"},
        {"cash-add", "coin"},
        {"chat-request", "message-circle"},
        {"file-error", "file-x"},
        {"file-success", "file-check"},
        {"generic-error", "alert-circle"},
        {"generic-info", "info-circle"},
        {"generic-link", "link"},
        {"generic-ok", "check"},
        {"invitation-accepted", "user-check"},
        {"invitation-received", "mail"},
        {"invitation-rejected", "user-x"},
        {"object-get", "gift"},
        {"object-give", "send"},
        {"profile-view", "eye"},
        {"rchat-received", "messages"},
        {"room-discuss", "message-dots"},
        {"room-enter", "door-enter"},
        {"room-full", "users-group"},
        {"room-hot", "flame"},
        {"room-invite", "home-heart"},
        {"room-leave", "door-exit"},
        {"room-locked", "lock"},
        {"room-modified", "brush"},
        {"shop-buy", "shopping-cart"},
        {"shop-sell", "cash"},
        {"status-away", "clock"},
        {"status-offline", "plug-connected-x"},
        {"status-online", "plug-connected"},
        {"upload-complete", "upload"},
        {"now-playing", "music"},
        {"ugt-item", "package"},
        {"xp-earned", "star"},
        // Added last: a picture's colour follows its place in the list.
        {"generic-question", "help-circle"},
    };
    int index = 0;
    for (const Event& event : kIcons)
    {
        const PIG_Color::BGRA_U8 colour =
            Rgb(40 + index * 97 % 150, 60 + index * 53 % 130, 80 + index * 31 % 130);
        Picture p = MarkedDisc(24, colour, {});
        if (!DrawGlyph(p, iconSet, event.svg, 16, error) ||
            !WriteTga(out / "gui" / "default" / "balloon" / "icons" / (std::string(event.name) + ".tga"), p,
                      error))
            return false;
        ++index;
    }
    const PIG_Color::BGRA_U8 fills[4] = {Rgb(235, 244, 255), Rgb(240, 255, 238), Rgb(255, 244, 230),
                                         Rgb(245, 245, 245)};
    for (int i = 0; i < 4; ++i)
    {
        Picture p = Box(266, 106, Rgb(70, 90, 120), fills[i]);
        if (!WriteTga(out / "gui" / "default" / "balloon" / ("generic_" + std::to_string(i) + ".tga"), p,
                      error))
            return false;
    }
    return true;
}

// The notification balloons' pictures of 48 x 48: a rounded plate of a colour of its own with the
// icon set's picture of the event in white.
bool WriteSystemEventBalloonPictures(const fs::path& out, const fs::path& iconSet, std::string& error)
{
    struct Event
    {
        const char* name;
        const char* svg;
    };
    static const Event kPictures[] = {
        {"chat-request", "message-circle"},
        {"pairanim-noti-icon", "heart-handshake"},
        {"status-online", "plug-connected"},
        {"status-offline", "plug-connected-x"},
        {"generic-info", "info-circle"},
        {"invitation-received", "mail"},
        {"invitation-accepted", "user-check"},
        {"invitation-rejected", "user-x"},
        {"room-invite", "home-heart"},
        {"generic-error", "alert-circle"},
        {"shop-buy", "shopping-cart"},
        {"shop-sell", "cash"},
        {"generic-ok", "check"},
        {"room-locked", "lock"},
        {"room-full", "users-group"},
        {"file-success", "file-check"},
        {"file-error", "file-x"},
        {"object-give", "send"},
        {"object-get", "gift"},
        {"rchat-received", "messages"},
        {"ugc-noti-icon", "brush"},
        {"tutorial-noti-icon", "school"},
        {"dj-noti-icon", "disc"},
        {"xp-noti-icon", "trophy"},
        {"xp-plus", "star"},
        // Added last: a picture's plate colour follows its place in the list.
        {"generic-question", "help-circle"},
    };
    int index = 0;
    for (const Event& event : kPictures)
    {
        const PIG_Color::BGRA_U8 colour =
            Rgb(30 + index * 89 % 150, 40 + index * 47 % 140, 50 + index * 23 % 140);
        Picture p = Frame(colour, colour, 48, 10.0);
        if (!DrawGlyph(p, iconSet, event.svg, 32, error) ||
            !WriteTga(out / "gui" / "default" / "systemeventballoon" / (std::string(event.name) + ".tga"), p,
                      error))
            return false;
        ++index;
    }
    return true;
}

// The country flags of 16 x 11: bands of our own colours, horizontal or vertical, one picture for
// each code of the application controller's "countrynames", and the grey empty flag.
struct FlagBands
{
    const char* code;
    bool vertical;
    PIG_Color::BGRA_U8 bands[3];
};

Picture Flag(const FlagBands& flag)
{
    constexpr int kWidth = 16, kHeight = 11;
    Picture p = Blank(kWidth, kHeight);
    const int count = flag.bands[2].a ? 3 : 2;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const int band = flag.vertical ? x * count / kWidth : y * count / kHeight;
            p.At(x, y) = flag.bands[band];
        }
    return p;
}

bool WriteFlags(const fs::path& out, std::string& error)
{
    const PIG_Color::BGRA_U8 none{0, 0, 0, 0}, red = Rgb(200, 30, 40), white = Rgb(245, 245, 245),
                                               blue = Rgb(30, 60, 150), green = Rgb(20, 140, 70),
                                               yellow = Rgb(250, 200, 30), black = Rgb(20, 20, 20);
    const FlagBands flags[] = {
        {"at", false, {red, white, red}},      {"be", true, {black, yellow, red}},
        {"br", false, {green, yellow, green}}, {"ch", true, {red, white, red}},
        {"de", false, {black, red, yellow}},   {"es", false, {red, yellow, red}},
        {"fr", true, {blue, white, red}},      {"gb", false, {blue, red, blue}},
        {"it", true, {green, white, red}},     {"nl", false, {red, white, blue}},
        {"pt", true, {green, red, none}},      {"tr", false, {red, white, none}},
        {"us", false, {blue, white, red}},
    };
    for (const FlagBands& flag : flags)
    {
        Picture p = Flag(flag);
        if (!WriteTga(out / "gui" / "default" / "flags" / (std::string(flag.code) + ".tga"), p, error))
            return false;
    }
    Picture empty = Box(16, 11, Rgb(150, 150, 150), Rgb(220, 220, 220));
    return WriteTga(out / "gui" / "default" / "common" / "emptyflag.tga", empty, error);
}

// A pointer of 16 x 24 that points down: a shaft and a head in the colour, outlined in white.
Picture Pointer(PIG_Color::BGRA_U8 colour)
{
    Picture p = Blank(16, 24);
    const PIG_Color::BGRA_U8 outline = Rgb(255, 255, 255);
    FillRect(p, 4, 0, 12, 13, outline);
    FillRect(p, 5, 1, 11, 13, colour);
    for (int y = 12; y < 24; ++y)
    {
        const int half = (23 - y) * 8 / 11;
        FillRect(p, 8 - half - 1, y, 8 + half + 1, y + 1, outline);
        if (half > 0 && y < 23) FillRect(p, 8 - half, y, 8 + half, y + 1, colour);
    }
    return p;
}

// A picture of size x size in the folder: a disc of the colour with the icon set's picture in white.
struct GlyphDisc
{
    const char* leaf;
    int size;
    PIG_Color::BGRA_U8 colour;
    const char* svg;
};
bool WriteGlyphDiscs(const fs::path& folder, const fs::path& iconSet, std::span<const GlyphDisc> discs,
                     std::string& error)
{
    for (const GlyphDisc& disc : discs)
    {
        Picture p = MarkedDisc(disc.size, disc.colour, {});
        if (!DrawGlyph(p, iconSet, disc.svg, disc.size - 4, error) || !WriteTga(folder / disc.leaf, p, error))
            return false;
    }
    return true;
}

// The label pictures: the role icons of the name plate (14 x 14, roles 1 to 4, 6 and 7 and the
// premium mark), the trophy window's level marks (16 x 16), the presence, typing and ignore marks
// (16 x 16), the pointers over the own avatar and the stations (16 x 24), and the item labels' link
// icons (16 x 16, one for each icon index but the plain label's 0): discs of a colour of their own
// with the icon set's picture in white.
bool WriteLabelPictures(const fs::path& out, const fs::path& iconSet, std::string& error)
{
    const fs::path label = out / "gui" / "default" / "label";
    const GlyphDisc glyphs[] = {
        {"role_1.tga", 14, Rgb(200, 40, 40), "shield"},
        {"role_2.tga", 14, Rgb(230, 120, 20), "crown"},
        {"role_3.tga", 14, Rgb(40, 120, 210), "star"},
        {"role_4.tga", 14, Rgb(40, 160, 80), "heart"},
        {"role_5.tga", 14, Rgb(130, 60, 190), "tool"},
        {"role_6.tga", 14, Rgb(90, 90, 110), "school"},
        {"role_7.tga", 14, Rgb(200, 150, 20), "diamond"},
        {"xp_trophy.tga", 16, Rgb(210, 160, 30), "trophy"},
        {"xp_trophy_premium.tga", 16, Rgb(150, 60, 200), "trophy"},
        {"xp_noob.tga", 16, Rgb(60, 170, 90), "seedling"},
        {"typing.tga", 16, Rgb(70, 90, 120), "dots"},
        {"away.tga", 16, Rgb(240, 170, 30), "clock"},
        {"occupied.tga", 16, Rgb(200, 40, 40), "minus"},
        {"offline.tga", 16, Rgb(130, 130, 130), "plug-connected-x"},
        {"ignored.tga", 16, Rgb(60, 60, 60), "eye-off"},
    };
    if (!WriteGlyphDiscs(label, iconSet, glyphs, error)) return false;
    struct Mark
    {
        const char* leaf;
        Picture picture;
    };
    Mark marks[] = {
        {"pointer_avatar.tga", Pointer(Rgb(40, 170, 230))},
        {"pointer_dj_open.tga", Pointer(Rgb(230, 40, 160))},
        {"pointer_dj_ranked.tga", Pointer(Rgb(240, 140, 20))},
        {"pointer_quiz.tga", Pointer(Rgb(120, 200, 40))},
    };
    for (Mark& mark : marks)
        if (!WriteTga(label / mark.leaf, mark.picture, error)) return false;
    // Link icons by index: 1 door, 2 music, 3 music playing here, 4 web link, 5 video, 6 link,
    // 7 DJ station, 8 slot pet, 9 no link.
    const char* const links[9] = {"door", "music", "player-play", "world-www", "movie",
                                  "link", "disc",  "paw",         "unlink"};
    const PIG_Color::BGRA_U8 linkColours[9] = {Rgb(150, 90, 40),  Rgb(40, 120, 200), Rgb(30, 170, 60),
                                               Rgb(60, 90, 200),  Rgb(200, 60, 60),  Rgb(90, 90, 140),
                                               Rgb(200, 50, 170), Rgb(200, 140, 40), Rgb(120, 120, 120)};
    for (int index = 1; index <= 9; ++index)
    {
        Picture p = MarkedDisc(16, linkColours[index - 1], {});
        if (!DrawGlyph(p, iconSet, links[index - 1], 12, error)) return false;
        if (!WriteTga(out / "gui" / "default" / "linkicons" / ("link_" + std::to_string(index) + ".tga"), p,
                      error))
            return false;
    }
    return true;
}

// The user gallery's slot marks in gui/default/gallery: the stock badges behind the count (18 x 14
// for one or two digits, 26 x 14 for more), warm plates that the dark number reads on; the badge
// kinds' marks 1 to 5 at the slot's upper left (16 x 16) and the lower-centre marks of an outfit
// made for another avatar and of one the own avatar wears (14 x 14): discs of a colour of their own
// with the icon set's picture in white.
bool WriteGalleryMarks(const fs::path& out, const fs::path& iconSet, std::string& error)
{
    const fs::path gallery = out / "gui" / "default" / "gallery";
    const PIG_Color::BGRA_U8 border = Rgb(230, 130, 20), fill = Rgb(255, 226, 160);
    Picture badge = RoundedBox(18, 14, border, fill, 6.0), wide = RoundedBox(26, 14, border, fill, 6.0);
    if (!WriteTga(gallery / "stock_badge.tga", badge, error) ||
        !WriteTga(gallery / "stock_badge_wide.tga", wide, error))
        return false;
    const GlyphDisc marks[] = {
        {"mark_1.tga", 16, Rgb(210, 160, 30), "star"},
        {"mark_2.tga", 16, Rgb(230, 120, 20), "crown"},
        {"mark_3.tga", 16, Rgb(40, 120, 210), "diamond"},
        {"mark_4.tga", 16, Rgb(40, 160, 80), "gift"},
        {"mark_5.tga", 16, Rgb(200, 40, 40), "flame"},
        {"mark_other_avatar.tga", 14, Rgb(110, 110, 125), "user-x"},
        {"mark_worn.tga", 14, Rgb(40, 120, 210), "hanger"},
    };
    return WriteGlyphDiscs(gallery, iconSet, marks, error);
}

// The controls' icons: gui/default/icons/<leaf>_<state>.tga for the states normal, hover, pressed
// and disabled, drawn from <icon set>/icons/outline/<svg>.svg at the icon's size onto a rounded plate
// two pixels larger on each side, so that they read on the room's backdrop as on the light bars: dark
// slate on a light plate, orange on a warm plate under the mouse, white on deep blue pressed, faded
// when the control cannot be used.
struct IconState
{
    const char* name;
    svg_icon::Ink ink;
    PIG_Color::BGRA_U8 border, fill;
};
const IconState kIconStates[] = {
    {"normal", {38, 56, 92, 255}, Rgb(120, 140, 170), Rgb(236, 241, 248)},
    {"hover", {200, 92, 0, 255}, Rgb(255, 170, 40), Rgb(255, 246, 225)},
    {"pressed", {255, 255, 255, 255}, Rgb(30, 70, 150), Rgb(50, 95, 175)},
    {"disabled", {120, 128, 140, 255}, Rgb(170, 178, 190, 150), Rgb(225, 228, 234, 150)},
};

struct Icon
{
    const char* leaf;
    const char* svg;
    int size;
};
constexpr Icon kIcons[] = {
    // the main menu's bar
    {"news", "news", 16},
    {"friends", "users", 16},
    {"shop", "shopping-cart", 16},
    {"room", "home", 16},
    {"options", "settings", 16},
    {"help", "help", 16},
    {"status", "circle-check", 16},
    // the user's, chat's, room's and room editing's tools
    {"profile", "id", 16},
    {"face", "mood-smile", 16},
    {"photo", "camera", 16},
    {"info", "info-circle", 16},
    {"scroll_up", "chevron-up", 16},
    {"scroll_down", "chevron-down", 16},
    {"scroll_end", "arrow-bar-to-down", 16},
    {"save", "device-floppy", 16},
    {"message", "mail", 16},
    {"shout", "speakerphone", 16},
    {"discuss", "messages", 16},
    {"edit", "pencil", 16},
    {"done", "check", 16},
    {"undo", "arrow-back-up", 16},
    {"redo", "arrow-forward-up", 16},
    {"pick_up", "hand-grab", 16},
    {"return", "package-export", 16},
    {"link", "link", 16},
    {"grid", "grid-dots", 16},
    {"magnet", "magnet", 16},
    {"group", "stack-2", 16},
    // the strips' tabs
    {"outfits", "shirt", 16},
    {"animations", "walk", 16},
    {"smileys", "mood-happy", 16},
    {"items", "box", 16},
    {"rooms", "door", 16},
    {"strip", "layout-bottombar", 16},
    {"close", "x", 16},
    {"close_small", "x", 12},
    // the browser's, camera's and other small controls
    {"back", "chevron-left", 16},
    {"forward", "chevron-right", 16},
    {"reload", "refresh", 16},
    {"stop", "square-x", 16},
    {"hide", "eye-off", 16},
    {"browser", "world", 16},
    {"dj", "music", 16},
    {"radar", "radar", 16},
    {"camera", "camera-rotate", 16},
    {"fullscreen", "maximize", 16},
    {"new_chat", "user-plus", 16},
    {"report", "flag", 12},
    {"up", "arrow-up", 16},
    {"down", "arrow-down", 16},
    {"left", "arrow-left", 16},
    {"right", "arrow-right", 16},
    {"zoom_in", "zoom-in", 16},
    {"zoom_out", "zoom-out", 16},
    {"search", "search", 16},
    {"filter", "filter", 16},
    {"accept", "check", 16},
    {"decline", "x", 16},
    {"credits", "coin", 16},
    {"points", "star", 16},
    {"level", "trophy", 16},
    {"quality", "sparkles", 16},
    // the snapshot's tools
    {"upload", "upload", 16},
    {"folder", "folder-open", 16},
    {"discard", "trash", 16},
    // the face editor's, image editor's and asset viewer's tools
    {"turn_left", "rotate", 16},
    {"turn_right", "rotate-clockwise", 16},
    {"reset", "restore", 16},
    {"move", "arrows-move", 16},
    {"crop", "crop", 16},
    {"colours", "palette", 16},
    {"mirror_h", "flip-vertical", 16},
    {"mirror_v", "flip-horizontal", 16},
    {"texture", "photo", 16},
    {"copy", "copy", 16},
    {"minus", "minus", 16},
    {"plus", "plus", 16},
};

bool WriteIcons(const fs::path& out, const fs::path& iconSet, std::string& error)
{
    for (const Icon& icon : kIcons)
    {
        const fs::path source = iconSet / "icons" / "outline" / (std::string(icon.svg) + ".svg");
        std::string svg;
        if (!ReadText(source, svg))
        {
            error = "cannot read " + source.string() + " (scripts/setup installs the icon set)";
            return false;
        }
        // Thin lines fade at small sizes: 16 pixels get a stroke of 1.5 pixels.
        const double stroke = 24.0 * 1.5 / icon.size;
        for (const IconState& state : kIconStates)
        {
            std::vector<uint8_t> bytes;
            if (!svg_icon::Rasterise(svg, icon.size, state.ink, stroke, bytes, error))
            {
                error = source.string() + ": " + error;
                return false;
            }
            Picture p = Frame(state.border, state.fill, icon.size + 4, 4.0);
            for (int y = 0; y < icon.size; ++y)
                for (int x = 0; x < icon.size; ++x)
                {
                    const uint8_t* ink = &bytes[(size_t(y) * size_t(icon.size) + size_t(x)) * 4];
                    PIG_Color::BGRA_U8& under = p.At(x + 2, y + 2);
                    const int a = ink[3];
                    for (int c = 0; c < 3; ++c)
                    {
                        uint8_t& channel = c == 0 ? under.b : c == 1 ? under.g : under.r;
                        channel = uint8_t((ink[c] * a + channel * (255 - a) + 127) / 255);
                    }
                }
            const std::string leaf = std::string(icon.leaf) + "_" + state.name + ".tga";
            if (!WriteTga(out / "gui" / "default" / "icons" / leaf, p, error)) return false;
        }
    }
    std::string licence;
    if (!ReadText(iconSet / "LICENSE", licence))
    {
        error = "cannot read " + (iconSet / "LICENSE").string();
        return false;
    }
    return WriteBytes(out / "licences" / "tabler-icons.txt",
                      std::vector<uint8_t>(licence.begin(), licence.end()), error);
}

bool Run(const fs::path& out, const fs::path& iconSet, std::string& error)
{
    if (!WriteIcons(out, iconSet, error)) return false;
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
        {"back_fill.tga", Box(1, 1, Rgb(235, 240, 248), Rgb(235, 240, 248))},
        {"close.tga", Cross()},
        {"slider_track.tga", Box(100, 6, Rgb(70, 90, 120), Rgb(200, 210, 225))},
        {"button.tga", Box(16, 16, Rgb(70, 90, 120), Rgb(200, 210, 225))},
        {"slider_handle.tga", Box(10, 18, Rgb(70, 90, 120), Rgb(255, 170, 40))},
        {"drop_allowed.tga", DropSign(true)},
        {"drop_refused.tga", DropSign(false)},
        {"tutorial_back.tga", RoundedBox(240, 112, Rgb(70, 90, 120), Rgb(255, 250, 225), 8.0)},
        {"tutorial_arrow.tga", Box(12, 12, Rgb(230, 110, 20), Rgb(230, 110, 20))},
        {"tutorial_goal.tga", RoundedBox(120, 32, Rgb(30, 130, 60), Rgb(200, 240, 200), 8.0)},
        {"room_nopicture.tga", RoomWithoutPicture()},
    };
    for (Named& named : small)
        if (!WriteTga(out / "gui" / "default" / "skin" / named.leaf, named.picture, error)) return false;
    if (!WriteBalloonFrame(out, error) || !WriteBalloonPictures(out, error) ||
        !WriteEventBalloonPictures(out, iconSet, error) ||
        !WriteSystemEventBalloonPictures(out, iconSet, error) || !WriteFlags(out, error) ||
        !WriteLabelPictures(out, iconSet, error) || !WriteGalleryMarks(out, iconSet, error))
        return false;
    for (const char* kind : {"prev", "next", "play", "pause", "stop", "save", "fullscreen", "sync", "chat"})
    {
        Picture icon = MediaIcon(kind);
        if (!WriteTga(out / "gui" / "default" / "skin" / (std::string("media_") + kind + ".tga"), icon,
                      error))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: uiskin <output folder> <icon set folder>\n");
        return 2;
    }
    std::string error;
    if (!Run(argv[1], argv[2], error))
    {
        std::fprintf(stderr, "uiskin: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
