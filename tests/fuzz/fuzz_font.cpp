// Glyph-set font files: one set read on its own, then as the first set of a font whose glyphs are
// looked up across the code range (the further sets are missing).
#include "fuzz_common.h"
#include "picture/font/pig_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    FuzzScratch::Get().Clear();
    const std::string path = FuzzScratch::Get().Write("glyphset_00000.fnt", data, size);
    MOS_FileName name = FuzzFileName(path);
    PIG_FontGlyphSet set;
    if (!set.Open(name)) return 0;
    for (int32_t i = -1; i <= set.FontGlyphSet_GetRecordCount(); ++i) set.FontGlyphSet_GetGlyph(i);

    PIG_Font font;
    if (!font.Open(FuzzFileName(FuzzScratch::Get().Path("")), 0)) return 0;
    font.GetHeight();
    for (uint32_t code : {0u, 32u, 65u, 255u, 256u, 0xFFFFu, 0x10000u})
    {
        const PIG_FontGlyphSet::Glyph* glyph = nullptr;
        PIG_Bitmap16* strip = nullptr;
        font.GetGlyph(code, &glyph, &strip);
    }
    return 0;
}
