/*
 * Reads colour objects out of JSON sections and turns a palette named in one into a colour that
 * changes over time. Small readers fetch single members and give null, an empty string or a
 * fallback for what is missing. EMB_ReadPaletteColor reads the fixed colour first and makes a
 * palette binding only when the same object names one. The binding takes name and rate in
 * PaletteColor_Read, finds its palette later through PaletteColor_Resolve, and keeps that result
 * and its start time until PaletteColor_Reset.
 */
#include "scene/embeds/emb_palette_color.h"

#include "data/jsn_json.h"
#include "platform/os_time.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/sgs_scene.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
const JSN_Section* PaletteColorObject(const JSN_Section* section, const char16_t* key)
{
    if (!section) return nullptr;
    const JSN_Section::Connector* c = section->Section_FindMember(JSN_View(key));
    return c ? EMB_AsSection(static_cast<const JSN_Node*>(c->Connector_GetChild())) : nullptr;
}

const JSN_Value* PaletteColorValue(const JSN_Section* object, const char16_t* key)
{
    // The object is dereferenced without a null test, so callers pass only one that
    // PaletteColorObject has found.
    const JSN_Section::Connector* c = object->Section_FindMember(JSN_View(key));
    return c && c->Connector_GetChild()
               ? JSN_Node::Node_AsValue(static_cast<const JSN_Node*>(c->Connector_GetChild()))
               : nullptr;
}

// The "p" string of the object; empty for any other kind.
JSN_String PaletteColorName(const JSN_Section* object)
{
    const JSN_Value* p = PaletteColorValue(object, u"p");
    const JSN_String* text = p ? p->Value_GetStringPointer() : nullptr;
    return text ? *text : JSN_String();
}

// A real or integer member as a double; the fallback for any other kind.
double PaletteColorNumber(const JSN_Section* object, const char16_t* key, double fallback)
{
    const JSN_Value* v = PaletteColorValue(object, key);
    if (!v) return fallback;
    if (v->Value_GetKind() == JSN_Value::KIND_NUMBER) return v->Value_GetNumber();
    if (v->Value_GetKind() == JSN_Value::KIND_INTEGER) return double(v->Value_GetInteger());
    return fallback;
}
} // namespace

JSN_Section* EMB_AsSection(JSN_Node* node)
{
    return node ? JSN_Node::Node_AsSection(node) : nullptr;
}

const JSN_Section* EMB_AsSection(const JSN_Node* node)
{
    return node ? JSN_Node::Node_AsSection(node) : nullptr;
}

std::vector<const JSN_Section*> EMB_NumberedSections(const JSN_Section* root, const char16_t* base,
                                                     int32_t zeroNumbered)
{
    std::vector<const JSN_Section*> out;
    if (!root) return out;
    const JSN_View prefix(base);
    // A number above the member count cannot be reached without a gap.
    const size_t count = size_t(root->Node_GetCount());
    // Slot n holds the member numbered n, which puts members in number order whatever their order
    // in the file. With emitter3, emitter and emitter1, slots 0, 1 and 3 are filled, and the final
    // loop stops at empty slot 2 and returns emitter, emitter1.
    std::vector<const JSN_Node*> numbered(count + 1, nullptr);
    const JSN_Node* bare = nullptr;
    for (const JSN_Section::Connector* c = root->Section_GetFirst(); c; c = c->Connector_GetNext())
    {
        const JSN_View name = JSN_ToView(c->ConnectorBase_GetName());
        if (name.m_Length < prefix.m_Length || !JSN_Equals(JSN_View(name.m_Text, prefix.m_Length), prefix))
            continue;
        const int32_t digits = name.m_Length - prefix.m_Length;
        if (digits == 0)
        {
            bare = c->Connector_GetChild();
            continue;
        }
        // The decimal form of a number: no sign, no leading zero.
        const char16_t* d = name.m_Text + prefix.m_Length;
        // Ten digits at most keep n far below the 64-bit limit. Refusing leading zeros stops
        // "emitter01" from taking the slot of "emitter1".
        if (digits > 10 || (d[0] == u'0' && digits > 1)) continue;
        uint64_t n = 0;
        bool number = true;
        for (int32_t i = 0; i < digits && number; ++i)
        {
            number = d[i] >= u'0' && d[i] <= u'9';
            // For a character that is no digit this adds a meaningless amount, but number is then
            // false, which ends the loop and keeps n from being used.
            n = n * 10 + uint64_t(d[i] - u'0');
        }
        if (number && n <= count) numbered[size_t(n)] = c->Connector_GetChild();
    }
    // Slot 0 goes to the bare name unless zeroNumbered is set and base0 exists. With zeroNumbered
    // clear, the bare member replaces base0 even when the bare one is missing, and the result is
    // then empty.
    if (!zeroNumbered || !numbered[0]) numbered[0] = bare;
    for (const JSN_Node* node : numbered)
    {
        const JSN_Section* section = EMB_AsSection(node);
        if (!section) break;
        out.push_back(section);
    }
    return out;
}

float EMB_ClampColor(float value)
{
    // NaN has to be caught first: its comparisons are all false, so std::clamp would hand it back
    // unchanged.
    if (std::isnan(value)) return 0.0f;
    return std::clamp(value, -EMB_kColorLimit, EMB_kColorLimit);
}

int32_t EMB_ReadColor(const JSN_Section* section, const char16_t* key, MAT_Vector4& color)
{
    const JSN_Section* object = PaletteColorObject(section, key);
    if (!object) return 0;
    // The clamp to 1e38 is done as a double because converting a double beyond the float range is
    // undefined. EMB_ClampColor then applies the tighter limit and turns NaN into 0.
    const auto read = [&](const char16_t* name)
    { return EMB_ClampColor(float(std::clamp(PaletteColorNumber(object, name, 1.0), -1e38, 1e38))); };
    const float i = read(u"i");
    // Each product is clamped again, since two factors within the limit can still overflow to
    // infinity. Alpha is not scaled: r 0.5, a 1 and i 4 give red 2 and alpha 1.
    color = {EMB_ClampColor(read(u"r") * i), EMB_ClampColor(read(u"g") * i), EMB_ClampColor(read(u"b") * i),
             read(u"a")};
    return 1;
}

int32_t EMB_ReadPaletteColor(const JSN_Section* section, const char16_t* key, MAT_Vector4& color,
                             std::unique_ptr<EMB_PaletteColor>& palette)
{
    if (!EMB_ReadColor(section, key, color)) return 0;
    // A colour without a palette still counts as read, and the holder then keeps whatever it held
    // before.
    if (EMB_PaletteColor::PaletteColor_HasPalette(section, key))
    {
        palette = std::make_unique<EMB_PaletteColor>();
        palette->PaletteColor_Read(section, key);
    }
    return 1;
}

void EMB_PaletteColor::PaletteColor_Reset()
{
    // A negative index marks the palette as not found yet, and a negative start time marks the
    // clock of time base 0 as not started.
    m_Index = -1;
    m_StartTime = -1.0f;
    m_Rate = kNoRate;
    m_Name = Text();
    m_Palettes = nullptr;
}

int32_t EMB_PaletteColor::PaletteColor_HasPalette(const JSN_Section* section, const char16_t* key)
{
    const JSN_Section* object = PaletteColorObject(section, key);
    return object && PaletteColorName(object).StringMemory_GetLength() > 0 ? 1 : 0;
}

int32_t EMB_PaletteColor::PaletteColor_Read(const JSN_Section* section, const char16_t* key)
{
    // Resetting first means that a failed read leaves no name, rate or palette from an earlier
    // one.
    PaletteColor_Reset();
    const JSN_Section* object = PaletteColorObject(section, key);
    if (!object) return 0;
    m_Name = PaletteColorName(object);
    if (m_Name.StringMemory_GetLength() == 0) return 0;
    const double rate = PaletteColorNumber(object, u"rate", 0.0);
    // The rate is tested again after conversion because a tiny double such as 1e-60 is above 0 but
    // becomes 0 as a float, and the rate is later used as a divisor.
    if (rate > 0.0 && rate <= double(std::numeric_limits<float>::max()) && std::isfinite(float(rate)) &&
        float(rate) > 0.0f)
        m_Rate = float(rate);
    return 1;
}

int32_t EMB_PaletteColor::PaletteColor_Resolve(SGS_Visual* visual)
{
    // Once found, the palette is kept and the visual passed in is no longer consulted. A failed
    // lookup stores nothing, so the next call tries again.
    if (m_Palettes.Get() && m_Index >= 0) return 1;
    if (!visual || m_Name.StringMemory_GetLength() == 0) return 0;
    int32_t index = -1;
    SGA_ColorPalettes* set = visual->Visual_FindColorPalettes(JSN_ToView(m_Name), &index);
    if (!set || index < 0) return 0;
    m_Palettes = set;
    m_Index = index;
    return 1;
}

MAT_Vector4 EMB_PaletteColor::PaletteColor_GetColor(SGS_Visual* visual, int32_t timeBase, int32_t premultiply,
                                                    const MAT_Vector4& fallback)
{
    // Both branches return the fallback for a null visual, which the scene lookup below relies on.
    if (!(m_Palettes.Get() && m_Index >= 0))
    {
        if (!visual || m_Name.StringMemory_GetLength() == 0 || !PaletteColor_Resolve(visual)) return fallback;
    }
    else if (!visual)
        return fallback;
    const SGA_ColorPalette* palette = m_Palettes.Get() ? m_Palettes->ColorPalettes_Get(m_Index) : nullptr;
    const bool overridden = m_Rate != kNoRate;
    float t = -1.0f;
    SGS_Scene* scene = visual->Member_GetScene();
    switch (timeBase)
    {
    case 0:
    {
        const float now = scene ? scene->Scene_GetClock(1).scaled : 0.0f;
        // The first sample fixes the start: clock 12.5 gives time 0, and clock 14.0 later gives
        // 1.5.
        if (m_StartTime < 0.0f) m_StartTime = now;
        t = now - m_StartTime;
        break;
    }
    case 1:
        t = scene ? scene->Scene_GetClock(1).scaled : 0.0f;
        break;
    case 2:
    {
        const int64_t ms = OS_GetServerTime();
        if (!palette)
        {
            // Without a palette this time is not used for sampling, as the test after the switch
            // returns the fallback.
            t = float(double(ms) / 1000.0);
            break;
        }
        int64_t period = palette->m_DurationMs;
        if (overridden)
        {
            // The period in milliseconds is the sample count over the rate: 30 samples at rate 60
            // last 500 ms. A very small rate can make q huge or infinite, so it is capped at the
            // largest 32-bit value before the integer conversion, and NaN becomes 0.
            const float q = std::trunc(float(palette->m_Samples.m_Samples.size()) * 1000.0f / m_Rate);
            period = !(q >= 0.0f) ? 0 : q >= 4294967295.0f ? int64_t(4294967295u) : int64_t(uint32_t(q));
        }
        // A period that truncates to nothing samples the palette's start.
        t = period > 0 ? float(double(ms % period) / 1000.0) : 0.0f;
        break;
    }
    default:
        break;
    }
    // Negative and NaN times both fail this test, and an unknown time base ends here too because t
    // is still -1. The fallback is returned as given, without premultiplying.
    if (!(t >= 0.0f) || !palette) return fallback;
    const MAT_Vector4 white{1.0f, 1.0f, 1.0f, 1.0f};
    const MAT_Vector4 c = overridden ? palette->ColorPalette_GetColorAtRate(t, 0.0f, m_Rate, white)
                                     : palette->ColorPalette_GetColor(t, 0.0f, white);
    if (premultiply) return {c.x * c.w, c.y * c.w, c.z * c.w, c.w};
    return c;
}
