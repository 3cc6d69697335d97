// Colour sections of item meta: the numbered halo, material and light sections, their colour
// objects and palette bindings, and the halo's reading up to the visual it would make.
#include "data/jsn_json.h"
#include "scene/embeds/emb_halo.h"
#include "scene/embeds/emb_palette_color.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
// Reads one key both as a plain colour and as a palette binding. The key may be missing; what
// aborts is a reading whose result breaks its own limits or contradicts another query.
void FuzzColorObject(const JSN_Section* section, const char16_t* key)
{
    MAT_Vector4 color{1.0f, 1.0f, 1.0f, 1.0f};
    // A colour reported as read must keep all four components within EMB_kColorLimit, positive or
    // negative. The comparison is negated so that NaN, for which it is false, aborts too.
    if (EMB_ReadColor(section, key, color))
        for (float c : {color.x, color.y, color.z, color.w})
            if (!(std::fabs(c) <= EMB_kColorLimit)) std::abort();
    EMB_PaletteColor binding;
    if (binding.PaletteColor_Read(section, key) != EMB_PaletteColor::PaletteColor_HasPalette(section, key))
        std::abort();
    const float rate = binding.PaletteColor_GetRate();
    // Checked even when no binding was read, so a default binding must also have a positive,
    // finite rate.
    if (!(rate > 0.0f) || !std::isfinite(rate)) std::abort();
    binding.PaletteColor_GetColor(nullptr, 2, 1, {0.0f, 0.0f, 0.0f, 0.0f});
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::u16string text;
    // Each byte becomes one UTF-16 unit without decoding: 0xE9 gives U+00E9, and no byte sequence
    // is rejected before the JSON reader.
    for (size_t i = 0; i < size; ++i) text += char16_t(data[i]);
    JSN_Json document;
    if (!document.Json_ReadFromString(JSN_View(text.data(), int32_t(text.size())), 0)) return 0;
    for (const JSN_Section* section : EMB_NumberedSections(&document, u"halo", 1))
    {
        FuzzColorObject(section, u"c");
        EMB_Halo::Halo halo;
        if (halo.Halo_Create(nullptr, section)) std::abort(); // no owner, no visual
    }
    for (const JSN_Section* section : EMB_NumberedSections(&document, u"material", 1))
        FuzzColorObject(section, u"c");
    for (const char16_t* tag : {u"alight", u"slight"})
        for (const JSN_Section* section : EMB_NumberedSections(&document, tag, 0))
            FuzzColorObject(section, u"c");
    for (const JSN_Section* section : EMB_NumberedSections(&document, u"plight", 0))
    {
        FuzzColorObject(section, u"cf");
        FuzzColorObject(section, u"cb");
    }
    return 0;
}
