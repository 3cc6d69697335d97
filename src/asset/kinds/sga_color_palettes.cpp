/*
 * Turns a palette description into colour strips and answers which colour a strip has at a given
 * time. Loading reads numbered sections through a temporary member, copies the values into a
 * palette the set owns, then takes the samples from the palette's picture. A palette whose picture
 * fails stays in the set with m_Loaded at 0: it answers with the caller's fallback colour and is
 * passed over when searching by name.
 */
#include "asset/kinds/sga_color_palettes.h"

#include "data/des_file.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "picture/pig_bitmap.h"
#include "render/dre_texture_resources.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

RTTI_DEFINE_CLASS(SGA_ColorPalettes, "SGA_ColorPalettes", RTTI_Node)

namespace
{
using PaletteText = SGA_ColorPalette::Text;

void PaletteLog(int32_t level, const char* method, const std::u16string& text)
{
    SGA_ColorPalettes::GetStaticClass()->Class_LogIfEnabled(
        level, method, MOS_StringTemp(text.data(), int32_t(text.size())));
}

std::u16string PaletteString(const PaletteText& text)
{
    return std::u16string(text.StringMemory_GetText(), size_t(text.StringMemory_GetLength()));
}
} // namespace

// Builds the tags once, on the first call. The u"" in front of Key joins with it into one UTF-16
// literal, so Key has to be a string literal.
#define SGA_PALETTE_TAGS(Cls, Key)                                                                           \
    const MOS_Member::Tags& SGA_ColorPalette::Cls::Member_GetTags() const                                    \
    {                                                                                                        \
        static const Tags tags(u"" Key, 0);                                                                  \
        return tags;                                                                                         \
    }
SGA_PALETTE_TAGS(ColorPaletteNameClass, "name")
SGA_PALETTE_TAGS(ColorPalettePictureFileNameClass, "picture")
SGA_PALETTE_TAGS(ColorPaletteAddressModeClass, "wrap")
SGA_PALETTE_TAGS(ColorPaletteSamplingModeClass, "sample")
SGA_PALETTE_TAGS(ColorPaletteSamplingRateClass, "rate")
#undef SGA_PALETTE_TAGS

SGA_ColorPalette::SGA_ColorPalette(MOS_Member* owner)
{
    // The owner is given the addresses of this object's fields, so a registered palette must not
    // move or die while the owner still uses them.
    if (!owner) return;
    owner->Member_AddMember(&ColorPaletteName);
    owner->Member_AddMember(&ColorPalettePictureFileName);
    owner->Member_AddMember(&ColorPaletteSamplingMode);
    owner->Member_AddMember(&ColorPaletteAddressMode);
    owner->Member_AddMember(&ColorPaletteSamplingRate);
}

// The fields are first built with their defaults and then only values are taken over, so the copy
// is registered with no member even when its source is.
SGA_ColorPalette::SGA_ColorPalette(const SGA_ColorPalette& other)
{
    *this = other;
}

SGA_ColorPalette& SGA_ColorPalette::operator=(const SGA_ColorPalette& other)
{
    if (this == &other) return *this;
    // Copies the value inside each setting, not the member object, so a palette's registration
    // with its owner is neither copied nor replaced.
    ColorPaletteName.m_Value = other.ColorPaletteName.m_Value;
    ColorPalettePictureFileName.m_Value = other.ColorPalettePictureFileName.m_Value;
    ColorPaletteAddressMode.m_Value.m_Value = other.ColorPaletteAddressMode.m_Value.m_Value;
    ColorPaletteSamplingMode.m_Value.m_Value = other.ColorPaletteSamplingMode.m_Value.m_Value;
    ColorPaletteSamplingRate.m_Value = other.ColorPaletteSamplingRate.m_Value;
    m_Loaded = other.m_Loaded;
    m_Duration = other.m_Duration;
    m_DurationMs = other.m_DurationMs;
    m_PeakColorLength = other.m_PeakColorLength;
    m_Samples.DataByIndex_Assign(other.m_Samples);
    return *this;
}

int32_t SGA_ColorPalette::ColorPalette_LoadPicture(const Text& directory)
{
    // Cleared first and set again only at the very end, so every early return leaves the palette
    // unloaded, also when it was loaded before.
    m_Loaded = 0;
    const Text& name = ColorPaletteName.m_Value;
    const Text& picture = ColorPalettePictureFileName.m_Value;
    if (name.StringMemory_IsEmpty() || picture.StringMemory_IsEmpty()) return 0;
    if (!DRE_TextureResources::TextureResources_IsPlainRelativeName(MOS_StringTemp(picture)))
    {
        PaletteLog(RTTI_Class::LOG_ERROR, "SGA_ColorPalette::ColorPalette_LoadPicture",
                   u"Palette \"" + PaletteString(name) + u"\": \"picture\" is not a relative file name: \"" +
                       PaletteString(picture) + u"\"");
        return 0;
    }
    // A rate of 0 or below (or not a number) gives no period: the palette is not played.
    const float rate = ColorPaletteSamplingRate.m_Value;
    if (!(rate > 0.0f))
    {
        PaletteLog(RTTI_Class::LOG_WARN, "SGA_ColorPalette::ColorPalette_LoadPicture",
                   u"Palette \"" + PaletteString(name) + u"\" has no usable \"rate\"");
        return 0;
    }
    MOS_FileName path;
    path.FileName_Set(MOS_StringTemp((PaletteString(directory) + PaletteString(picture)).c_str()));
    if (!ColorPalette_ReadSamples(path)) return 0;
    // Colours are evaluated from m_Samples alone, so both modes are handed over here; changing the
    // settings afterwards has no effect until the picture is loaded again.
    m_Samples.m_Flags = ColorPaletteAddressMode.m_Value.m_Value != int32_t(INT_DataByIndexBase::ADDRESS_MODE::Wrap)
                            ? uint32_t(INT_DataByIndexBase::FLAG_CLAMP)
                            : 0u;
    m_Samples.m_SamplingMode.m_Value = ColorPaletteSamplingMode.m_Value.m_Value;
    const int32_t count = int32_t(m_Samples.m_Samples.size());
    // 64 samples at a rate of 32 last 2.0 seconds, or 2000 ms. With the default rate, the largest
    // float, the milliseconds truncate to 0.
    m_Duration = float(count) / rate;
    // The product wraps as a 32-bit integer would; the quotient is stored only when it fits.
    const float ms = std::trunc(float(int32_t(uint32_t(count) * 1000u)) / rate);
    // Converting a float outside the int32_t range is undefined in C++, hence the test. 64 samples
    // at a rate of 0.00001 would need about 6.4e9 ms: m_DurationMs then keeps its earlier value
    // (1000 in a new palette) and the palette still loads.
    if (ms >= -2147483648.0f && ms < 2147483648.0f)
        m_DurationMs = int32_t(ms);
    else
        PaletteLog(RTTI_Class::LOG_WARN, "SGA_ColorPalette::ColorPalette_LoadPicture",
                   u"Palette \"" + PaletteString(name) + u"\": its period in milliseconds is out of range");
    m_Loaded = 1;
    return 1;
}

int32_t SGA_ColorPalette::ColorPalette_ReadSamples(const MOS_FileName& path)
{
    m_PeakColorLength = 0.0f;
    PIG_Bitmap32 bitmap;
    if (!PIG_LoadFileToBitmap(path, bitmap, 0, 0xFFFFFFFFu, 0)) return 0;
    const int32_t width = bitmap.Bitmap_GetWidth();
    // The strip gets its width before the height is checked, so a picture without rows returns 0
    // but leaves zeroed samples. Whether samples are usable is told by m_Loaded, not by their
    // number.
    m_Samples.m_Samples.assign(size_t(width > 0 ? width : 0), MAT_Vector4{0.0f, 0.0f, 0.0f, 0.0f});
    if (width <= 0 || bitmap.Bitmap_GetHeight() <= 0) return 0;
    const PIG_Color::BGRA_U8* row = bitmap.Bitmap_GetPixels();
    for (int32_t x = 0; x < width; ++x)
    {
        MAT_Vector4& s = m_Samples.m_Samples[size_t(x)];
        s = {float(row[x].r) / 255.0f, float(row[x].g) / 255.0f, float(row[x].b) / 255.0f, float(row[x].a) / 255.0f};
        // Alpha stays out of the length: a white pixel gives the square root of 3, about 1.73,
        // whatever its alpha.
        m_PeakColorLength = std::max(m_PeakColorLength, std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z));
    }
    return 1;
}

MAT_Vector4 SGA_ColorPalette::ColorPalette_GetColor(float t, float t0, const MAT_Vector4& fallback) const
{
    if (!m_Loaded || m_Samples.m_Samples.empty()) return fallback;
    return m_Samples.DataByIndex_Evaluate(t - t0, m_Duration);
}

MAT_Vector4 SGA_ColorPalette::ColorPalette_GetColorAtRate(float t, float t0, float rate,
                                                          const MAT_Vector4& fallback) const
{
    if (!m_Loaded || m_Samples.m_Samples.empty()) return fallback;
    // Not-a-number fails the first test. Infinity passes it and needs the second, as it would make
    // the duration 0. 64 samples at a rate of 128 take 0.5 seconds here, whatever the palette's
    // own rate.
    if (!(rate > 0.0f) || !std::isfinite(rate)) return ColorPalette_GetColor(t, t0, fallback);
    return m_Samples.DataByIndex_Evaluate(t - t0, float(m_Samples.m_Samples.size()) / rate);
}

SGA_ColorPalettes::SGA_ColorPalettes()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGA_ColorPalettes::~SGA_ColorPalettes()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int32_t SGA_ColorPalettes::ColorPalettes_Load(const MOS_FileName& file)
{
    if (!m_Palettes.empty()) return ColorPalettes_GetCount();
    DES_File des;
    DES_Section root;
    if (!des.Load(MOS_StringTemp(file.FileName_GetFullName()), &root, 0, 1) || !root.Section_IsValid()) return 0;
    for (int32_t i = 0;; ++i)
    {
        // A new member for each section: values and the MF_CHANGED flag of the previous section
        // would otherwise carry over, and the loop could not tell where the description ends.
        paletteMemberClass member;
        const std::u16string section = u"palette" + [&] {
            std::u16string digits;
            for (char c : std::to_string(i)) digits += char16_t(c);
            return digits;
        }();
        MOS_MemberVisitors::ReadFromDesFile visitor(root, MOS_StringTemp(section.c_str()), 0);
        member.Member_AcceptVisitor(visitor);
        // The numbering must have no gap: with palette0, palette1 and palette3, only the first two
        // are read.
        if (!member.Member_HasFlag(MOS_Member::MEMBER_FLAG::MF_CHANGED)) break;
        // The copy is free of the temporary member, which is destroyed at the end of this round.
        auto palette = std::make_unique<SGA_ColorPalette>(member.m_Value);
        // The result is not needed: a palette that fails keeps its place, so the index in
        // m_Palettes equals the section's number.
        palette->ColorPalette_LoadPicture(file.FileName_GetDirectory());
        m_Palettes.push_back(std::move(palette));
    }
    return ColorPalettes_GetCount();
}

SGA_ColorPalette* SGA_ColorPalettes::ColorPalettes_FindPalette(const MOS_StringTemp& name, int32_t* index) const
{
    if (name.m_Length == 0) return nullptr;
    const std::u16string_view wanted(name.m_Text, size_t(name.m_Length));
    for (size_t i = 0; i < m_Palettes.size(); ++i)
    {
        SGA_ColorPalette* p = m_Palettes[i].get();
        // An unloaded palette does not hide a later loaded one of the same name. It still counts
        // for the index, which therefore fits ColorPalettes_Get.
        if (!p->m_Loaded) continue;
        const PaletteText& own = p->ColorPaletteName.m_Value;
        if (std::u16string_view(own.StringMemory_GetText(), size_t(own.StringMemory_GetLength())) != wanted) continue;
        if (index) *index = int32_t(i);
        return p;
    }
    return nullptr;
}

// Unlike the search by name, this also returns palettes whose picture did not load.
SGA_ColorPalette* SGA_ColorPalettes::ColorPalettes_Get(int32_t index) const
{
    return index >= 0 && size_t(index) < m_Palettes.size() ? m_Palettes[size_t(index)].get() : nullptr;
}
