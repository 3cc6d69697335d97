// Helpers of the picture tests: a temporary folder, files, bitmaps and log lines.
#pragma once

#include "base/mos_file_name.h"
#include "picture/pig_bitmap.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Owns a fresh folder for as long as the object lives; the files in it disappear with it at the
// end of the scope.
class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvo_picture_XXXXXX").string();
        // mkdtemp replaces the six X characters in place, hence the writable string. On failure
        // the path is left empty.
        m_Path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempFolder()
    {
        std::error_code ec;
        // An empty path means no folder was made, so there is nothing to remove. The error_code
        // overload reports file system errors through ec, which is ignored, instead of throwing
        // from the destructor.
        if (!m_Path.empty()) std::filesystem::remove_all(m_Path, ec);
    }
    std::string Path(const std::string& name) const { return m_Path + "/" + name; }
    MOS_FileName Name(const std::string& name) const { return MOS_FileName(Path(name).c_str()); }
    // Replaces a file of the same name. The stream closes on return, so the data can be read back
    // at once.
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        std::ofstream out(Path(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // A missing file gives an empty vector, the same as an empty file.
    std::vector<uint8_t> Read(const std::string& name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string m_Path;
};

// Arguments run blue, green, red: Px(0, 0, 255) is opaque red.
inline PIG_Color::BGRA_U8 Px(uint8_t b, uint8_t g, uint8_t r, uint8_t a = 255)
{
    return {b, g, r, a};
}

// Alpha counts too, and colour still counts where both pixels are fully transparent.
inline bool SamePixel(const PIG_Color::BGRA_U8& p, const PIG_Color::BGRA_U8& q)
{
    return p.b == q.b && p.g == q.g && p.r == q.r && p.a == q.a;
}

// A bitmap whose pixel (x, y) holds (x, y, x + y, 255 - x) modulo 256.
inline PIG_Bitmap32 PatternBitmap(int32_t w, int32_t h)
{
    // Pixel (3, 2) becomes b 3, g 2, r 5, a 252, so a swap of axes or channels changes the result.
    PIG_Bitmap32 b;
    b.Reconstruct(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            b.Bitmap_At(x, y) = Px(uint8_t(x), uint8_t(y), uint8_t(x + y), uint8_t(255 - x));
    return b;
}

inline bool SameBitmap(const PIG_Bitmap32& a, const PIG_Bitmap32& b)
{
    // Must come first: the loops index b with the dimensions of a.
    if (a.Bitmap_GetSize() != b.Bitmap_GetSize()) return false;
    for (int32_t y = 0; y < a.Bitmap_GetHeight(); ++y)
        for (int32_t x = 0; x < a.Bitmap_GetWidth(); ++x)
            if (!SamePixel(a.Bitmap_At(x, y), b.Bitmap_At(x, y))) return false;
    return true;
}

// Searches all the lines captured so far, so clear m_Lines between checks that look for the same
// text.
inline bool HasLine(const LogCapture& log, const std::string& part)
{
    for (const std::string& line : log.m_Lines)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

inline std::u16string U16(const char* text)
{
    std::u16string s;
    // Each byte becomes one code unit, with no UTF-8 decoding. The cast to uint8_t stops sign
    // extension: byte 0xE9 gives 0x00E9, not 0xFFE9.
    for (; *text; ++text) s += char16_t(uint8_t(*text));
    return s;
}
