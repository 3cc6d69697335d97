/*
 * Turns a font list into folders of glyph-set files and clears out the ones that are no longer
 * wanted. A run parses the whole list first, then takes the fonts one by one: the face is opened,
 * the wanted codes are rendered into separate bitmaps, and these are grouped by code into sets and
 * joined side by side into one strip per set. Every file written is remembered, and the clean-up
 * comes last, because it deletes whatever glyph-set file is not in that record. Failures travel up
 * as false, or as an empty byte vector from the set builder, with the message in the shared error
 * string.
 */
#include "fontgen.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

namespace
{
constexpr int kMaxStripSide = 16384; // the reader refuses wider strips

// Character ranges of the user interface's languages.
struct CodeRange
{
    uint32_t first, last;
};
constexpr CodeRange kWantedRanges[] = {
    {0x20, 0x7E},     // ASCII
    {0xA0, 0xFF},     // Latin-1
    {0x100, 0x17F},   // Latin Extended-A
    {0x2013, 0x2014}, // dashes
    {0x2018, 0x201E}, // quotation marks
    {0x2022, 0x2022}, // bullet
    {0x2026, 0x2026}, // ellipsis
    {0x20AC, 0x20AC}, // euro sign
};

// One glyph as measured by RenderGlyph. Not present means the face lacks the code; present with
// width 0 is a blank such as the space, whose whole advance sits in right.
struct Rendered
{
    bool present = false;
    int left = 0, width = 0, right = 0;
    int top = 0; // strip row of the bitmap's first row
    int rows = 0;
    std::vector<uint8_t> coverage; // width * rows, 0..255
};

// Low byte first whatever the host's byte order: 0x4E46 is stored as 46 4E.
void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& out, int32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint32_t(v) >> (8 * i)));
}

// Dots are refused along with other characters, so "." and ".." cannot appear as a part. Starting
// previous at '/' treats the beginning like a separator, and "a//b" fails at its second slash.
bool IsFolderName(const std::string& folder)
{
    if (folder.empty() || folder.front() == '/' || folder.back() == '/') return false;
    char previous = '/';
    for (char c : folder)
    {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (c == '/' ? previous == '/' : !plain) return false;
        previous = c;
    }
    return true;
}

std::string FreeTypeError(const char* what, const std::string& face, FT_Error code)
{
    return std::string(what) + " " + face + " (FreeType error " + std::to_string(int(code)) + ")";
}

// The library and one face, released together.
class Face
{
public:
    ~Face()
    {
        // The face goes first: FT_Done_FreeType also destroys the faces still open in the library,
        // so the reverse order would free this one twice.
        if (m_Face) FT_Done_Face(m_Face);
        if (m_Library) FT_Done_FreeType(m_Library);
    }
    bool Open(const std::string& path, int pixelSize, std::string& error)
    {
        FT_Error e = FT_Init_FreeType(&m_Library);
        if (e)
        {
            // Cleared so that the destructor does not release a library that never started.
            m_Library = nullptr;
            error = FreeTypeError("cannot start FreeType for", path, e);
            return false;
        }
        e = FT_New_Face(m_Library, path.c_str(), 0, &m_Face);
        if (e)
        {
            m_Face = nullptr;
            error = FreeTypeError("cannot open face", path, e);
            return false;
        }
        if (!FT_IS_SCALABLE(m_Face))
        {
            error = "face is not scalable: " + path;
            return false;
        }
        // Width 0 tells FreeType to use the height for both directions.
        e = FT_Set_Pixel_Sizes(m_Face, 0, FT_UInt(pixelSize));
        if (e)
        {
            error = FreeTypeError("cannot size face", path, e);
            return false;
        }
        return true;
    }
    FT_Face Get() const { return m_Face; }

private:
    FT_Library m_Library = nullptr;
    FT_Face m_Face = nullptr;
};

// Fills out for one code. A code the face lacks is no error: the result is true with out left not
// present.
bool RenderGlyph(FT_Face face, uint32_t code, int ascender, Rendered& out, const std::string& path,
                 std::string& error)
{
    const FT_UInt index = FT_Get_Char_Index(face, code);
    if (index == 0) return true; // the face lacks it
    // The light target renders 256 grey levels, which the check below insists on; embedded bitmaps
    // are ignored so that the outline is used at any size.
    const FT_Error e = FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP);
    if (e)
    {
        error = FreeTypeError(("cannot render code " + std::to_string(code) + " of").c_str(), path, e);
        return false;
    }
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    // FreeType counts in 1/64 pixel, and adding 32 rounds to the nearest whole: 600 becomes 632 >>
    // 6 = 9, 610 becomes 642 >> 6 = 10.
    const int advance = int((slot->advance.x + 32) >> 6);
    out.present = true;
    if (bitmap.width == 0 || bitmap.rows == 0)
    {
        out.right = advance;
        return true;
    }
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.num_grays != 256)
    {
        error = "unexpected pixel mode for code " + std::to_string(code) + " of " + path;
        return false;
    }
    out.left = slot->bitmap_left;
    out.width = int(bitmap.width);
    // Keeps left + width + right equal to the advance: advance 9, left 1 and width 7 give right 1.
    // It turns negative when the bitmap reaches past the advance.
    out.right = advance - out.left - out.width;
    // bitmap_top counts upwards from the baseline, strip rows downwards from the ascender:
    // ascender 20 and bitmap_top 15 give row 5. A glyph rising above the ascender gets a negative
    // row, which BuildSet clips.
    out.top = ascender - slot->bitmap_top;
    out.rows = int(bitmap.rows);
    out.coverage.resize(size_t(out.width) * size_t(out.rows));
    for (int r = 0; r < out.rows; ++r)
    {
        // A negative pitch stores the rows bottom first.
        const int stored = bitmap.pitch < 0 ? out.rows - 1 - r : r;
        // Rows may be padded, so the step is the pitch while only width bytes are copied; coverage
        // ends up tightly packed.
        const unsigned char* row = bitmap.buffer + std::ptrdiff_t(stored) * std::abs(bitmap.pitch);
        std::copy(row, row + out.width, out.coverage.begin() + std::ptrdiff_t(r) * out.width);
    }
    return true;
}

// Lays out and encodes one set; a glyph's position in the vector is its record number. The first
// pass assigns columns, the second copies pixels. An empty result means failure, since a finished
// file has at least its header.
std::vector<uint8_t> BuildSet(const std::vector<const Rendered*>& glyphs, int height, std::string& error)
{
    std::vector<int32_t> xs(glyphs.size(), -1);
    int width = 0;
    for (size_t k = 0; k < glyphs.size(); ++k)
    {
        if (!glyphs[k] || !glyphs[k]->present) continue;
        // A blank glyph gets a position but takes no columns: widths 7, 0 and 5 give x = 0, 8, 8
        // and a strip 14 wide.
        xs[k] = width;
        if (glyphs[k]->width > 0) width += glyphs[k]->width + 1; // one clear column between glyphs
    }
    // A set without any drawn glyph still gets a strip one column wide.
    width = std::max(width, 1);
    // The area limit can bite before the side limit: 16384 columns allow 1600 rows, and one row
    // more is refused.
    if (width > kMaxStripSide || height > kMaxStripSide || int64_t(width) * height > 26214400)
    {
        error = "glyph strip too big: " + std::to_string(width) + " x " + std::to_string(height);
        return {};
    }
    std::vector<uint16_t> strip(size_t(width) * size_t(height), 0);
    for (size_t k = 0; k < glyphs.size(); ++k)
    {
        const Rendered* g = glyphs[k];
        if (!g || g->width == 0) continue;
        for (int r = 0; r < g->rows; ++r)
        {
            const int y = g->top + r;
            if (y < 0 || y >= height) continue; // clipped to the strip
            for (int c = 0; c < g->width; ++c)
            {
                // Coverage 0..255 shrinks to a 4-bit alpha over white: 200 >> 4 = 12 gives 0xCFFF.
                // Values below 16 become 0 and leave the pixel at 0x0000.
                const int alpha = g->coverage[size_t(r) * size_t(g->width) + size_t(c)] >> 4;
                if (alpha)
                    strip[size_t(y) * size_t(width) + size_t(xs[k] + c)] = uint16_t(alpha << 12 | 0x0FFF);
            }
        }
    }
    std::vector<uint8_t> out;
    // The exact file size: a 16-byte header, four 32-bit numbers per record and two bytes per
    // pixel.
    out.reserve(16 + glyphs.size() * 16 + strip.size() * 2);
    Put16(out, 0x4E46);
    Put16(out, 16);
    Put32(out, int32_t(glyphs.size()));
    Put32(out, width);
    Put32(out, height);
    for (size_t k = 0; k < glyphs.size(); ++k)
    {
        const Rendered* g = glyphs[k];
        const bool present = g && g->present;
        // A missing glyph is stored with x = -1 and zeros, which sets it apart from a blank one,
        // whose x is 0 or more.
        Put32(out, xs[k]);
        Put32(out, present ? g->left : 0);
        Put32(out, present ? g->width : 0);
        Put32(out, present ? g->right : 0);
    }
    for (uint16_t p : strip) Put16(out, p);
    return out;
}

// Decides what the clean-up may delete. The part between prefix and suffix is not checked, so
// "glyphset_old.fnt" matches too; ".fnt.tmp" catches temporaries left by an interrupted run.
bool IsGlyphSetFile(const std::string& name)
{
    static const std::string prefix = "glyphset_";
    if (name.compare(0, prefix.size(), prefix) != 0) return false;
    for (const char* end : {".fnt", ".fnt.tmp"})
    {
        const std::string suffix(end);
        if (name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            return true;
    }
    return false;
}
} // namespace

bool Fontgen_ParseList(const std::string& text, std::vector<FontgenFont>& fonts, std::string& error)
{
    fonts.clear();
    std::istringstream lines(text);
    std::string line;
    std::set<std::string> folders;
    for (int number = 1; std::getline(lines, line); ++number)
    {
        const std::string where = "line " + std::to_string(number) + ": ";
        std::istringstream words(line);
        // Splitting at white space also drops the carriage return of a Windows line end, and means
        // that a face path cannot contain spaces.
        std::vector<std::string> fields{std::istream_iterator<std::string>(words),
                                        std::istream_iterator<std::string>()};
        // The empty test must come first, as fields[0] does not exist on a blank line. A '#' later
        // in the line starts no comment and counts as a field.
        if (fields.empty() || fields[0][0] == '#') continue;
        if (fields.size() != 3)
        {
            error = where + "expected \"<folder> <face file> <pixel size>\"";
            return false;
        }
        FontgenFont font;
        font.folder = fields[0];
        font.face = fields[1];
        if (!IsFolderName(font.folder))
        {
            error = where + "bad folder \"" + font.folder +
                    "\" (lower-case letters, digits, _ and - parted by /)";
            return false;
        }
        const std::string& size = fields[2];
        // Checking length and digits first keeps std::stoi from throwing. Bad text such as "-12"
        // or "12px" becomes 0, which the range check below refuses.
        if (size.size() > 3 ||
            !std::all_of(size.begin(), size.end(), [](char c) { return c >= '0' && c <= '9'; }))
            font.pixelSize = 0;
        else
            font.pixelSize = std::stoi(size);
        if (font.pixelSize < 4 || font.pixelSize > 256)
        {
            error = where + "bad pixel size \"" + size + "\" (4 to 256)";
            return false;
        }
        // Two fonts in one folder would overwrite each other's files, as the file names carry only
        // the set number.
        if (!folders.insert(font.folder).second)
        {
            error = where + "folder \"" + font.folder + "\" listed twice";
            return false;
        }
        fonts.push_back(std::move(font));
    }
    return true;
}

// Built on the first call and kept. Range ends are inclusive, and the order comes from the table,
// so new ranges must be inserted in ascending place without overlap.
const std::vector<uint32_t>& Fontgen_WantedCodes()
{
    static const std::vector<uint32_t> codes = []
    {
        std::vector<uint32_t> all;
        for (const CodeRange& r : kWantedRanges)
            for (uint32_t c = r.first; c <= r.last; ++c) all.push_back(c);
        return all;
    }();
    return codes;
}

bool Fontgen_RenderFont(const std::string& facePath, int pixelSize, std::vector<FontgenSet>& sets,
                        std::string& error)
{
    sets.clear();
    Face face;
    if (!face.Open(facePath, pixelSize, error)) return false;
    const FT_Size_Metrics& metrics = face.Get()->size->metrics;
    // Both edges round outwards to whole pixels: an ascender of 1180/64 becomes 19 and a descender
    // of -300/64 becomes -5, for a height of 24. All sets of the font share this height.
    const int ascender = int((metrics.ascender + 63) >> 6);
    const int descender = int(metrics.descender >> 6); // negative: below the baseline
    const int height = ascender - descender;
    if (height <= 0)
    {
        error = "face has no line height: " + facePath;
        return false;
    }

    const std::vector<uint32_t>& codes = Fontgen_WantedCodes();
    // Sized once and never grown, because the sets below hold pointers into it.
    std::vector<Rendered> rendered(codes.size());
    std::set<int> setIndices{0};
    for (size_t i = 0; i < codes.size(); ++i)
    {
        if (!RenderGlyph(face.Get(), codes[i], ascender, rendered[i], facePath, error)) return false;
        if (rendered[i].present) setIndices.insert(int(codes[i] / kFontgenGlyphsPerSet));
    }
    for (int s : setIndices)
    {
        std::vector<const Rendered*> glyphs(kFontgenGlyphsPerSet, nullptr);
        // Code 0x2013 is 8211, so it lands in set 32 at slot 19. Slots of codes that are not
        // wanted stay null and are written as missing.
        for (size_t i = 0; i < codes.size(); ++i)
            if (int(codes[i] / kFontgenGlyphsPerSet) == s)
                glyphs[codes[i] % kFontgenGlyphsPerSet] = &rendered[i];
        FontgenSet set;
        set.index = s;
        set.bytes = BuildSet(glyphs, height, error);
        if (set.bytes.empty())
        {
            error = facePath + " at " + std::to_string(pixelSize) + " pixels: " + error;
            return false;
        }
        sets.push_back(std::move(set));
    }
    return true;
}

bool Fontgen_WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Closing before the test flushes the buffer, so a full disk shows up here and not after
        // the rename.
        out.close();
        if (!out)
        {
            std::error_code ec;
            std::filesystem::remove(temporary, ec);
            error = "cannot write " + temporary;
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec)
    {
        // Reuses ec, so the rename's own error code is gone from here on.
        std::filesystem::remove(temporary, ec);
        error = "cannot rename " + temporary + " to " + path;
        return false;
    }
    return true;
}

// Stops at the first failure; fonts finished by then stay written, and the clean-up, which comes
// last, has removed nothing.
bool Fontgen_Run(const std::string& listPath, const std::string& faceFolder, const std::string& outputFolder,
                 std::string& error)
{
    namespace fs = std::filesystem;
    std::ifstream in(listPath, std::ios::binary);
    if (!in)
    {
        error = "cannot read font list " + listPath;
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<FontgenFont> fonts;
    if (!Fontgen_ParseList(text, fonts, error))
    {
        error = listPath + ": " + error;
        return false;
    }

    // Paths are normalised here and in the clean-up, since the comparison is by text: a different
    // spelling of the same path would make a new file look stale.
    std::set<fs::path> written;
    for (const FontgenFont& font : fonts)
    {
        const fs::path face =
            fs::path(font.face).is_absolute() ? fs::path(font.face) : fs::path(faceFolder) / font.face;
        std::error_code ec;
        if (!fs::is_regular_file(face, ec))
        {
            error = "face file not found: " + face.string() + " (for " + font.folder + ")";
            return false;
        }
        std::vector<FontgenSet> sets;
        if (!Fontgen_RenderFont(face.string(), font.pixelSize, sets, error)) return false;
        const fs::path folder = fs::path(outputFolder) / font.folder;
        fs::create_directories(folder, ec);
        // The error code is tested because create_directories also returns false when the folder
        // already exists.
        if (ec)
        {
            error = "cannot create folder " + folder.string() + ": " + ec.message();
            return false;
        }
        for (const FontgenSet& set : sets)
        {
            char name[32];
            std::snprintf(name, sizeof(name), "glyphset_%05i.fnt", set.index);
            const fs::path file = folder / name;
            if (!Fontgen_WriteFile(file.string(), set.bytes, error)) return false;
            written.insert(file.lexically_normal());
        }
    }

    // Glyph sets of fonts or sets that are no longer made.
    std::error_code ec;
    // Collected first and deleted afterwards, so that the folder tree does not change during the
    // walk. With an empty font list, every glyph set below the output folder is stale.
    std::vector<fs::path> stale;
    for (fs::recursive_directory_iterator it(outputFolder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file() && IsGlyphSetFile(it->path().filename().string()) &&
            !written.count(it->path().lexically_normal()))
            stale.push_back(it->path());
    // Checked before any deletion, so an incomplete listing removes nothing.
    if (ec)
    {
        error = "cannot list " + outputFolder + ": " + ec.message();
        return false;
    }
    // fs::remove returns false without an error code when the file is already gone; that counts as
    // a failure too.
    for (const fs::path& file : stale)
        if (!fs::remove(file, ec) || ec)
        {
            error = "cannot remove " + file.string();
            return false;
        }
    return true;
}
