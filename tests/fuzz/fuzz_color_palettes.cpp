// Palette descriptions (".pal"): the input is a DES text written beside a small picture strip; the
// palettes are read through the member reflection, found by name and evaluated over time.
#include "asset/kinds/sga_color_palettes.h"
#include "fuzz_common.h"
#include "picture/bitmap/pig_bitmap_io.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    static const bool stripWritten = []
    {
        PIG_Bitmap32 strip;
        strip.Reconstruct(5, 2);
        for (int32_t x = 0; x < 5; ++x) strip.Bitmap_At(x, 0) = {uint8_t(x * 50), 10, 200, 255};
        return PIG_SaveBitmapToFile(FuzzFileName(FuzzScratch::Get().Path("strip.png")), strip, 0,
                                    MOS_StringTemp(u".png"), 0) != 0;
    }();
    (void)stripWritten;
    const std::string path = FuzzScratch::Get().Write("fuzz.pal", data, size);
    SGA_ColorPalettes set;
    const int32_t count = set.ColorPalettes_Load(FuzzFileName(path));
    if (count != set.ColorPalettes_GetCount()) std::abort();
    for (int32_t i = 0; i < count; ++i)
    {
        SGA_ColorPalette* palette = set.ColorPalettes_Get(i);
        if (!palette || !palette->m_Loaded) continue;
        int32_t index = -1;
        if (!set.ColorPalettes_FindPalette(MOS_StringTemp(palette->ColorPaletteName.m_Value), &index) || index > i)
            std::abort();
        if (palette->m_Samples.m_Samples.empty()) std::abort();
        for (float t : {0.0f, 0.3f, 1.7f, 1e9f})
        {
            const MAT_Vector4 v = palette->m_Samples.DataByIndex_Evaluate(t, palette->m_Duration);
            (void)v;
        }
    }
    return 0;
}
