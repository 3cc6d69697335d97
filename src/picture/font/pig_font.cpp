/*
 * Loads fonts stored as folders of numbered glyph-set files and hands out glyph records together
 * with the 16-bit strip that holds their pixels. The manager resolves a name to a folder and
 * shares one font per normalised path. A font splits the 16-bit character range into equal slots,
 * sized by the record count of set 0, which is why set 0 loads first. The other sets are read on
 * the first request for a character in their slot. Glyph and strip pointers belong to the font and
 * last until it is reopened or deleted.
 */
#include "picture/font/pig_font.h"

#include "base/mos_terminate.h"
#include "files/mos_stream.h"
#include "picture/pig_picture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

RTTI_DEFINE_CLASS(PIG_FontGlyphSet, "PIG_FontGlyphSet", RTTI_Node)

namespace
{
std::u16string FullName(MOS_FileName& name)
{
    const MOS_StringT<24, 1>& full = name.FileName_GetFullName();
    return std::u16string(full.StringMemory_GetText(), size_t(full.StringMemory_GetLength()));
}

// Gives one character per UTF-16 unit; anything outside ASCII becomes '?', so a surrogate pair
// gives two. Used for the messages handed to MOS_Terminate.
std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text) out += char(c < 128 ? c : '?');
    return out;
}

MOS_FileName SetFileName(const MOS_FileName& folder, int32_t index)
{
    MOS_FileName result = folder;
    result.FileName_ToDirectory();
    const MOS_StringT<24, 1> directory = result.FileName_GetDirectory();
    char digits[32];
    std::snprintf(digits, sizeof(digits), "glyphset_%05i.fnt", int(index));
    std::u16string file;
    for (const char* p = digits; *p; ++p) file += char16_t(*p);
    result.FileName_Set(MOS_StringTemp(file.data(), int32_t(file.size())));
    result.FileName_SetDirectory(
        MOS_StringTemp(directory.StringMemory_GetText(), directory.StringMemory_GetLength()));
    return result;
}
} // namespace

// ---- PIG_BitmapVarBits ----

PIG_BitmapVarBits::~PIG_BitmapVarBits()
{
    if (m_OwnsStorage) std::free(m_Pixels);
}

// Frees nothing, so it suits only an object that holds no storage of its own, as in the
// constructor.
void PIG_BitmapVarBits::BitmapVarBits_Init()
{
    m_Pixels = nullptr;
    m_OwnsStorage = 1;
    m_RowBytes = m_Rows = m_ByteCount = 0;
    m_Width = m_Height = m_BitsPerPixel = m_BytesPerPixel = 0;
}

void PIG_BitmapVarBits::Reconstruct(PIG_Point size, int32_t bitsPerPixel)
{
    if (size.x < 0) MOS_Terminate("PIG_BitmapVarBits::Reconstruct()", "Width must be >= 0");
    if (size.y < 0) MOS_Terminate("PIG_BitmapVarBits::Reconstruct()", "Height must be >= 0");
    if (bitsPerPixel <= 0) MOS_Terminate("PIG_BitmapVarBits::Reconstruct()", "BitPerPixel must be > 0");
    m_Width = size.x;
    m_Height = size.y;
    m_BitsPerPixel = bitsPerPixel;
    m_BytesPerPixel = bitsPerPixel % 8 == 0 ? bitsPerPixel / 8 : 0;
    // Rounds each row up to whole bytes: 5 pixels at 4 bits are 20 bits, hence 3 bytes. The 64-bit
    // product keeps a wide row from overflowing before the division.
    const int32_t rowBytes = int32_t((int64_t(size.x) * bitsPerPixel + 7) / 8);
    const int32_t rows = size.y;
    const int32_t byteCount = int32_t(int64_t(rowBytes) * rows);
    // Owned storage is reused when the byte count is unchanged, whatever the shape; borrowed
    // storage is left alone and replaced by an owned block.
    const bool keep =
        m_OwnsStorage && ((rowBytes == m_RowBytes && rows == m_Rows) || byteCount == m_ByteCount);
    if (!keep)
    {
        if (m_OwnsStorage) std::free(m_Pixels);
        m_Pixels = byteCount > 0 ? static_cast<uint8_t*>(std::malloc(size_t(byteCount))) : nullptr;
        m_OwnsStorage = 1;
    }
    m_RowBytes = rowBytes;
    m_Rows = rows;
    m_ByteCount = byteCount;
    if (m_Pixels && byteCount > 0) std::memset(m_Pixels, 0, size_t(byteCount));
}

// ---- PIG_Convert ----

void PIG_Convert::ConvertToBitmap16Rect(const PIG_BitmapVarBits& source, PIG_Bitmap16& destination,
                                        PIG_Rectangle rect)
{
    // The checks below compare sizes only, so the caller must keep the rectangle itself inside the
    // source.
    const int32_t w = rect.right - rect.left;
    const int32_t h = rect.bottom - rect.top;
    if (MOS_CheckFlag && (source.m_Width < w || source.m_Height < h))
    {
        MOS_CheckFlag = 0;
        MOS_Terminate("PIG_Convert::ConvertToBitmap16Rect", "Source not large enough.");
    }
    if (MOS_CheckFlag && (destination.Bitmap_GetWidth() < w || destination.Bitmap_GetHeight() < h))
    {
        MOS_CheckFlag = 0;
        MOS_Terminate("PIG_Convert::ConvertToBitmap16Rect", "Destination not large enough.");
    }
    for (int32_t r = 0; r < h; ++r)
    {
        const uint8_t* in = source.GetRow(rect.top + r);
        uint16_t* out = destination.Bitmap_GetRow(r);
        switch (source.m_BitsPerPixel)
        {
        case 32:
            for (int32_t x = 0; x < w; ++x)
            {
                const uint8_t* p = in + size_t(rect.left + x) * 4;
                // Source bytes come as r, g, b, a and keep their high nibbles: hex 12 34 56 FF
                // becomes 0xF135.
                out[x] = uint16_t((p[3] >> 4) << 12 | (p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4));
            }
            break;
        case 16:
            for (int32_t x = 0; x < w; ++x) out[x] = PIG_ReadU16LE(in + size_t(rect.left + x) * 2);
            break;
        case 8:
            // One intensity fills alpha and all three colours, so brightness doubles as coverage:
            // 0x80 becomes 0x8888.
            for (int32_t x = 0; x < w; ++x) out[x] = uint16_t((in[rect.left + x] >> 4) * 0x1111);
            break;
        case 4:
            for (int32_t x = 0; x < w; ++x)
            {
                const int32_t column = rect.left + x;
                const uint8_t byte = in[column / 2];
                const int32_t nibble = column % 2 ? byte & 0x0F : byte >> 4;
                out[x] = uint16_t(nibble * 0x1111);
            }
            break;
        default:
            return;
        }
    }
}

// ---- PIG_FontGlyphSet ----

int32_t PIG_FontGlyphSet::Open(MOS_FileName& file)
{
    const char* method = "PIG_FontGlyphSet::Open";
    MOS_ReadFile in;
    // A file that does not open bypasses refuse, so the set keeps its contents.
    if (!in.ReadFile_Open(file, 0)) return 0;
    const std::u16string name = FullName(file);
    const MOS_StringTemp nameText(name.data(), int32_t(name.size()));
    // Shared exit for bad input: logs, empties the set so that lookups find no glyph, and returns
    // 0.
    auto refuse = [&](const char* text)
    {
        PIG_LogMessage(GetStaticClass(), RTTI_Class::LOG_ERROR, method, text, nameText);
        m_RecordCount = 0;
        m_Glyphs.clear();
        m_Strip.Bitmap_ReleasePixels();
        return 0;
    };
    uint8_t header[16];
    if (!in.File_ReadBytes(header, 16)) return refuse("Corrupt font file: ");
    if (PIG_ReadU16LE(header) != 0x4E46) return refuse("File does not seem to be font glyph set: ");
    const int32_t bpp = PIG_ReadU16LE(header + 2);
    const int32_t count = int32_t(PIG_ReadU32LE(header + 4));
    const int32_t width = int32_t(PIG_ReadU32LE(header + 8));
    const int32_t height = int32_t(PIG_ReadU32LE(header + 12));
    // A count above the int32_t range was read as negative and is refused here too. PIG_Font::Open
    // divides by the count, so 0 must not get through.
    if (count <= 0) return refuse("Font glyph set without records: ");
    if (bpp != 32 && bpp != 16 && bpp != 8 && bpp != 4) return refuse("Unsupported font pixel depth: ");
    if (!PIG_IsBitmapSizeAllowed(width, height)) return refuse("Font strip too big: ");
    const uint64_t recordBytes = uint64_t(count) * 16u;
    const uint64_t pixelBytes = uint64_t(height) * ((uint64_t(width) * uint64_t(bpp) + 7) / 8);
    // Tested before the allocations, so a header cannot ask for more than the file holds. 100
    // records and a 1001 by 20 strip at 4 bits need 1600 + 20 * 501 = 11620 bytes.
    if (recordBytes + pixelBytes > in.File_GetBytesLeft()) return refuse("Corrupt font file: ");

    std::vector<uint8_t> raw(static_cast<size_t>(recordBytes));
    if (!in.File_ReadBytes(raw.data(), uint32_t(recordBytes))) return refuse("Corrupt font file: ");
    std::vector<Glyph> glyphs(static_cast<size_t>(count));
    // A negative x marks a record without a glyph, so its other fields go unchecked;
    // FontGlyphSet_GetGlyph returns null for it. The 64-bit sum cannot overflow.
    for (int32_t k = 0; k < count; ++k)
    {
        const uint8_t* p = raw.data() + size_t(k) * 16;
        Glyph& g = glyphs[size_t(k)];
        g = {int32_t(PIG_ReadU32LE(p)), int32_t(PIG_ReadU32LE(p + 4)), int32_t(PIG_ReadU32LE(p + 8)),
             int32_t(PIG_ReadU32LE(p + 12))};
        // A glyph reaching outside the strip would be drawn from outside the bitmap.
        if (g.x >= 0 && (g.width < 0 || int64_t(g.x) + g.width > width))
            return refuse("Glyph outside the font strip: ");
    }

    PIG_BitmapVarBits packed;
    packed.Reconstruct({width, height}, bpp);
    if (pixelBytes > 0 && !in.File_ReadBytes(packed.m_Pixels, uint32_t(pixelBytes)))
        return refuse("Corrupt font file: ");
    // The new contents go in only after all reads have succeeded, and the strip needs its size
    // before the conversion writes to it.
    m_Glyphs = std::move(glyphs);
    m_RecordCount = count;
    m_Strip.Reconstruct(width, height);
    FontGlyphSet_ConvertStrip(packed);
    return 1;
}

void PIG_FontGlyphSet::FontGlyphSet_ConvertStrip(const PIG_BitmapVarBits& packed)
{
    PIG_Convert::ConvertToBitmap16Rect(packed, m_Strip, {0, 0, packed.m_Width, packed.m_Height});
}

const PIG_FontGlyphSet::Glyph* PIG_FontGlyphSet::FontGlyphSet_GetGlyph(int32_t index) const
{
    if (index < 0 || index >= m_RecordCount) return nullptr;
    const Glyph& g = m_Glyphs[size_t(index)];
    return g.x < 0 ? nullptr : &g;
}

// ---- PIG_Font ----

PIG_Font::~PIG_Font()
{
    for (PIG_FontGlyphSet* set : m_Slots) delete set;
}

// Set 0 is opened before the old sets are deleted, so a failed load leaves the current font
// usable.
int32_t PIG_Font::Open(const MOS_FileName& folder, int32_t mustLoad)
{
    MOS_FileName file = SetFileName(folder, 0);
    auto* set = new PIG_FontGlyphSet;
    if (!set->Open(file))
    {
        delete set;
        if (mustLoad)
        {
            MOS_FileName copy = folder;
            const std::string message = "Could not load font :" + Narrow(FullName(copy));
            MOS_Terminate("PIG_Font::Open()", message.c_str());
        }
        return 0;
    }
    for (PIG_FontGlyphSet* old : m_Slots) delete old;
    m_GlyphsPerSet = uint32_t(set->FontGlyphSet_GetRecordCount());
    // Rounds up so that code 65535 still has a slot: 1000 glyphs per set give 66 slots, the last
    // one for codes from 65000.
    m_SlotCount = int32_t((65536u + m_GlyphsPerSet - 1) / m_GlyphsPerSet);
    m_Slots.assign(size_t(m_SlotCount), nullptr);
    m_Slots[0] = set;
    m_Folder = folder;
    return 1;
}

int32_t PIG_Font::GetGlyph(uint32_t code, const PIG_FontGlyphSet::Glyph** glyph, PIG_Bitmap16** strip)
{
    if (m_GlyphsPerSet == 0) return 0;
    // Masking to 16 bits keeps s below m_SlotCount. With 256 glyphs per set, code 20013 is glyph
    // 45 of set 78.
    code &= 0xFFFF;
    const uint32_t s = code / m_GlyphsPerSet;
    const uint32_t k = code % m_GlyphsPerSet;
    PIG_FontGlyphSet*& set = m_Slots[s];
    if (!set)
    {
        // Stored even when the file is missing, so it is not tried again.
        set = new PIG_FontGlyphSet;
        MOS_FileName file = SetFileName(m_Folder, int32_t(s));
        set->Open(file);
    }
    // A set that failed to open has no records, so its characters return 0 here and leave the
    // outputs untouched.
    const PIG_FontGlyphSet::Glyph* record = set->FontGlyphSet_GetGlyph(int32_t(k));
    if (!record) return 0;
    *glyph = record;
    *strip = &set->FontGlyphSet_GetStrip();
    return 1;
}

// Glyph records hold no vertical extent, so the strip's height serves as line height, and set 0
// speaks for the whole font.
int32_t PIG_Font::GetHeight()
{
    if (m_Slots.empty() || !m_Slots[0]) MOS_Terminate("PIG_Font::GetHeight()", "No font loaded.");
    return m_Slots[0]->FontGlyphSet_GetStrip().Bitmap_GetHeight();
}

// ---- PIG_FontManager ----

namespace
{
PIG_FontManager* g_FontManagerInstance = nullptr;
}

PIG_FontManager* PIG_FontManager::FontManager_GetInstance()
{
    if (!g_FontManagerInstance) g_FontManagerInstance = new PIG_FontManager();
    return g_FontManagerInstance;
}

void PIG_FontManager::FontManager_DeleteInstance()
{
    delete g_FontManagerInstance;
    g_FontManagerInstance = nullptr;
}

PIG_FontManager::~PIG_FontManager()
{
    for (PIG_Font* font : m_Fonts) delete font;
}

PIG_Font* PIG_FontManager::GetFont(const MOS_FileName& name, int32_t mustLoad)
{
    const MOS_StringT<24, 1>& given = name.FileName_GetFullName();
    for (const auto& [resolvedName, resolvedFont] : m_Resolved)
        if (MOS_StringTemp(resolvedName).StringTemp_IsEqual(MOS_StringTemp(given))) return resolvedFont;
    PIG_Font* font = FindOrOpen(name, mustLoad);
    // Only successes are remembered, so a name that failed is tried again on the next call.
    // m_Fonts stays the owner; several names may share one font.
    if (font) m_Resolved.emplace_back(given, font);
    return font;
}

PIG_Font* PIG_FontManager::FindOrOpen(const MOS_FileName& name, int32_t mustLoad)
{
    MOS_FileName path;
    const bool hasBase = !m_BaseFolder.FileName_GetDirectory().StringMemory_IsEmpty() ||
                         !m_BaseFolder.FileName_GetName().StringMemory_IsEmpty() ||
                         !m_BaseFolder.FileName_GetExtension().StringMemory_IsEmpty();
    if (hasBase)
    {
        MOS_FileName base = m_BaseFolder;
        MOS_FileName given = name;
        const std::u16string text = FullName(base) + u"/" + FullName(given);
        path.FileName_Set(MOS_StringTemp(text.data(), int32_t(text.size())));
    }
    else
        path = name;
    // Normalised before the comparison, so different spellings of one folder can share a font; the
    // same path becomes the font's folder on opening.
    path.FileName_Normalize(1);
    for (PIG_Font* font : m_Fonts)
        if (font->Font_GetFolder().FileName_IsEqual(path)) return font;
    auto* font = new PIG_Font;
    // Opened without mustLoad so that a failure comes back here, where the font is deleted and the
    // message can name the resolved path.
    if (font->Open(path, 0))
    {
        m_Fonts.push_back(font);
        return font;
    }
    delete font;
    if (mustLoad)
    {
        const std::string message = "Font \"" + Narrow(FullName(path)) + "\" not found";
        MOS_Terminate("PIG_FontManager::GetFont()", message.c_str());
    }
    return nullptr;
}
