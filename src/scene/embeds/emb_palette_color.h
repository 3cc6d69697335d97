// A colour bound to a colour palette of an object's asset: the palette's name and rate read from a
// colour object of a meta section, the palette found lazily on the visual or its parents, and the
// palette's colour at a time (scene time, or the synchronized server clock so that every client
// shows the same colour). Also the reading of the colour objects themselves. Main thread only.
#pragma once

#include "asset/kinds/sga_color_palettes.h"
#include "base/mat_vector.h"
#include "base/mos_string.h"
#include "runtime/rtti_node.h"

#include <cstdint>
#include <memory>
#include <vector>

class JSN_Node;
class JSN_Section;
class SGS_Visual;

// The bound of every colour component a meta section gives.
constexpr float EMB_kColorLimit = 1.0633823e37f;

class EMB_PaletteColor
{
public:
    using Text = MOS_StringT<24, 1>;
    static constexpr float kNoRate = 3.4028235e38f; // the palette's own rate applies

    EMB_PaletteColor() { PaletteColor_Reset(); }

    void PaletteColor_Reset();
    // 1 when the member key of the section is an object whose "p" is a non-empty string.
    static int32_t PaletteColor_HasPalette(const JSN_Section* section, const char16_t* key);
    // Resets, then reads "p" and "rate" of the member key; 1 when a palette is named. A "rate" that
    // is not a finite number above 0 is ignored.
    int32_t PaletteColor_Read(const JSN_Section* section, const char16_t* key);
    // 1 when the palette is (now) found on the visual or its parents.
    int32_t PaletteColor_Resolve(SGS_Visual* visual);
    // The palette's colour now in the time base (0 scene time from the first sample, 1 scene time,
    // 2 server clock), premultiplied by alpha when asked; the fallback when unresolved.
    MAT_Vector4 PaletteColor_GetColor(SGS_Visual* visual, int32_t timeBase, int32_t premultiply,
                                      const MAT_Vector4& fallback);

    const Text& PaletteColor_GetName() const { return m_Name; }
    float PaletteColor_GetRate() const { return m_Rate; }
    int32_t PaletteColor_GetIndex() const { return m_Index; }
    SGA_ColorPalettes* PaletteColor_GetPalettes() const { return m_Palettes.Get(); }

private:
    Text m_Name;
    RTTI_Reference<SGA_ColorPalettes> m_Palettes;
    int32_t m_Index = -1;
    float m_Rate = kNoRate;
    float m_StartTime = -1.0f;
};

// Deletes the binding the holder points to and clears the holder.
inline void EMB_DeletePaletteColor(std::unique_ptr<EMB_PaletteColor>& holder)
{
    holder.reset();
}

// A colour object ("r", "g", "b", "a", intensity "i", each 1 when missing or not a number):
// (r i, g i, b i, a), every component within +-EMB_kColorLimit. 0 when the member is no object
// (the colour is left alone).
int32_t EMB_ReadColor(const JSN_Section* section, const char16_t* key, MAT_Vector4& color);
// EMB_ReadColor, and when it reads and the colour has a palette, the palette into a new palette.
int32_t EMB_ReadPaletteColor(const JSN_Section* section, const char16_t* key, MAT_Vector4& color,
                             std::unique_ptr<EMB_PaletteColor>& palette);
// The node as an object; null for null or any other kind.
JSN_Section* EMB_AsSection(JSN_Node* node);
const JSN_Section* EMB_AsSection(const JSN_Node* node);
// The members base, base1, base2, ... of the root as objects, up to the first that is missing or
// no object; for 0 base0 comes before the bare base when zeroNumbered is set. One walk over the
// members, however many there are.
std::vector<const JSN_Section*> EMB_NumberedSections(const JSN_Section* root, const char16_t* base,
                                                     int32_t zeroNumbered);
// A part made by create(part, section) from each of the numbered sections (zero-numbered) up to the
// first that create refuses.
template <class Part, class Create>
std::vector<std::unique_ptr<Part>> EMB_MakeNumberedParts(const JSN_Section* root, const char16_t* base,
                                                         Create&& create)
{
    std::vector<std::unique_ptr<Part>> made;
    for (const JSN_Section* section : EMB_NumberedSections(root, base, 1))
    {
        auto part = std::make_unique<Part>();
        if (!create(*part, section)) break;
        made.push_back(std::move(part));
    }
    return made;
}
// The parts made by (part.*create)(owner, section) as EMB_MakeNumberedParts makes them replace
// those in parts, after clear() has taken the old ones back; parts stay when none is made.
template <class Part, class Owner, class Clear>
void EMB_ReplaceNumberedParts(std::vector<std::unique_ptr<Part>>& parts, const JSN_Section* root,
                              const char16_t* base, Owner* owner,
                              int32_t (Part::*create)(Owner*, const JSN_Section*), Clear&& clear)
{
    std::vector<std::unique_ptr<Part>> made = EMB_MakeNumberedParts<Part>(
        root, base, [&](Part& part, const JSN_Section* section) { return (part.*create)(owner, section); });
    if (made.empty()) return;
    clear();
    parts = std::move(made);
}
// The number within +-EMB_kColorLimit (NaN becomes 0).
float EMB_ClampColor(float value);
