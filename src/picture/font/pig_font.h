// Bitmap fonts read from glyph-set files: a packed bitmap of any depth, its conversion to ARGB4444,
// one glyph-set file, one font (a folder of glyph sets) and the manager that owns every font.
#pragma once

#include "base/mos_file_name.h"
#include "picture/pig_bitmap.h"
#include "runtime/rtti_node.h"

#include <cstdint>
#include <utility>
#include <vector>

// A bitmap of any bits per pixel, rows packed without padding; at 4 bits the high nibble is the left pixel.
struct PIG_BitmapVarBits
{
    PIG_BitmapVarBits() { BitmapVarBits_Init(); }
    ~PIG_BitmapVarBits();
    PIG_BitmapVarBits(const PIG_BitmapVarBits&) = delete;
    PIG_BitmapVarBits& operator=(const PIG_BitmapVarBits&) = delete;

    void BitmapVarBits_Init();
    // Sizes the storage and clears every byte.
    void Reconstruct(PIG_Point size, int32_t bitsPerPixel);
    uint8_t* GetRow(int32_t y) { return m_Pixels + size_t(y) * size_t(m_RowBytes); }
    const uint8_t* GetRow(int32_t y) const { return m_Pixels + size_t(y) * size_t(m_RowBytes); }

    uint8_t* m_Pixels = nullptr;
    int32_t m_OwnsStorage = 1;
    int32_t m_RowBytes = 0;
    int32_t m_Rows = 0;
    int32_t m_ByteCount = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_BitsPerPixel = 0;
    int32_t m_BytesPerPixel = 0;
};

namespace PIG_Convert
{
// Converts source columns left..right-1 of rows top..bottom-1 into the destination from its origin.
void ConvertToBitmap16Rect(const PIG_BitmapVarBits& source, PIG_Bitmap16& destination, PIG_Rectangle rect);
} // namespace PIG_Convert

class PIG_FontGlyphSet : public RTTI_Node
{
    RTTI_DECLARE_CLASS(PIG_FontGlyphSet)

public:
    struct Glyph
    {
        int32_t x;
        int32_t left;
        int32_t width;
        int32_t right;
    };

    PIG_FontGlyphSet() = default;
    ~PIG_FontGlyphSet() override = default;

    // 1 when the file was read; 0 when it could not be opened or is not a sound glyph set (logged,
    // the set is then left empty).
    int32_t Open(MOS_FileName& file);
    const Glyph* FontGlyphSet_GetGlyph(int32_t index) const;
    int32_t FontGlyphSet_GetRecordCount() const { return m_RecordCount; }
    PIG_Bitmap16& FontGlyphSet_GetStrip() { return m_Strip; }

private:
    void FontGlyphSet_ConvertStrip(const PIG_BitmapVarBits& packed);

    int32_t m_RecordCount = 0;
    std::vector<Glyph> m_Glyphs;
    PIG_Bitmap16 m_Strip;
};

class PIG_Font
{
public:
    PIG_Font() = default;
    ~PIG_Font();
    PIG_Font(const PIG_Font&) = delete;
    PIG_Font& operator=(const PIG_Font&) = delete;

    int32_t Open(const MOS_FileName& folder, int32_t mustLoad);
    int32_t GetGlyph(uint32_t code, const PIG_FontGlyphSet::Glyph** glyph, PIG_Bitmap16** strip);
    int32_t GetHeight();
    const MOS_FileName& Font_GetFolder() const { return m_Folder; }
    int32_t Font_GetSlotCount() const { return m_SlotCount; }

private:
    MOS_FileName m_Folder;
    int32_t m_SlotCount = 0;
    std::vector<PIG_FontGlyphSet*> m_Slots;
    uint32_t m_GlyphsPerSet = 0;
};

class PIG_FontManager
{
public:
    PIG_FontManager() = default;
    ~PIG_FontManager();
    PIG_FontManager(const PIG_FontManager&) = delete;
    PIG_FontManager& operator=(const PIG_FontManager&) = delete;

    PIG_Font* GetFont(const MOS_FileName& name, int32_t mustLoad);

    // The process's manager, made on first use; deleted with its fonts by DeleteInstance
    // (nothing when there is none).
    static PIG_FontManager* FontManager_GetInstance();
    static void FontManager_DeleteInstance();

private:
    // The font of the normalised path: found among those open, else opened and kept.
    PIG_Font* FindOrOpen(const MOS_FileName& name, int32_t mustLoad);

    MOS_FileName m_BaseFolder;
    std::vector<PIG_Font*> m_Fonts;
    // The names asked for, exactly as given, with the font each resolved to: a repeated name
    // skips normalising the path and comparing it with every font's folder.
    std::vector<std::pair<MOS_StringT<24, 1>, PIG_Font*>> m_Resolved;
};
