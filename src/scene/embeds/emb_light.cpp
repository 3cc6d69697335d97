/*
 * Builds an item's lights from its meta, or else from its visual's description, and drives them
 * every tick. Embed_Start collects the lights in a local group, swaps them in for the held ones
 * and, for meta lights, makes palette records. A record refers to the same light objects as
 * m_Lights, so a colour written through it reaches the scene's light. Embed_Handle then places the
 * lights, recolours them and enables them, in that order. Node_OnGarbage takes them out of the
 * scene's light set; the destructor only drops the local lists.
 */
#include "scene/embeds/emb_light.h"

#include "asset/kinds/sga_vis_file.h"
#include "asset/kinds/sga_visual.h"
#include "data/jsn_json.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/sgs_scene.h"

#include <cmath>

RTTI_DEFINE_CLASS(EMB_Light, "EMB_Light", EMB_Embed)

namespace
{
// Multiplies component by component and ignores c.w: a base of (0.5, 1, 0.2) with c (0.5, 0.5, 1,
// 0.3) gives (0.25, 0.5, 0.2) before clamping.
MAT_Vector3 LightTimes(const MAT_Vector3& base, const MAT_Vector4& c)
{
    return {EMB_ClampColor(base.x * c.x), EMB_ClampColor(base.y * c.y), EMB_ClampColor(base.z * c.z)};
}
} // namespace

EMB_Light::EMB_Light()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

EMB_Light::~EMB_Light()
{
    Light_DeletePaletteRecords();
    m_Lights.LightGroup_Clear();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

DOB_Illumination* EMB_Light::Light_GetIllumination() const
{
    SGS_Scene* scene = Embed_GetScene();
    return scene ? &scene->Scene_GetIllumination() : nullptr;
}

void EMB_Light::Node_OnGarbage()
{
    // Must run while the embed can still reach its scene and before the base class's teardown,
    // since the light set is looked up through Embed_GetScene.
    Light_RemoveLights();
    Light_DeletePaletteRecords();
    EMB_Embed::Node_OnGarbage();
}

int32_t EMB_Light::Embed_IsValid()
{
    // Validity follows the held lights, not the enabled flag, so a start that found no lights
    // leaves Embed_Handle with nothing to do.
    for (int kind = 0; kind < 3; ++kind)
        if (m_Lights.LightGroup_GetCount(kind) > 0) return 1;
    return 0;
}

void EMB_Light::Light_RemoveLights()
{
    DOB_Illumination* lights = Light_GetIllumination();
    // m_Lights keeps its entries, so the embed stays valid after this; with the flag cleared, the
    // next Embed_Handle would enable the same lights again.
    if (Embed_IsValid() && lights) lights->Illumination_DeleteLights(m_Lights);
    m_Flags &= ~uint32_t(FLAG_ENABLED);
}

void EMB_Light::Light_AssignLightLists(DOB_Illumination::LightGroup& target,
                                       const DOB_Illumination::LightGroup& source)
{
    // The target is emptied before the source is read, so the two must be different groups. The
    // lights themselves are shared, not cloned.
    target.LightGroup_Clear();
    for (int kind = 0; kind < 3; ++kind)
        for (int32_t i = 0; i < source.LightGroup_GetCount(kind); ++i)
            target.LightGroup_Append(kind, source.LightGroup_Get(kind, i));
}

int32_t EMB_Light::Embed_Start()
{
    DOB_Illumination* lights = Light_GetIllumination();
    if (!lights) return 0;
    // Filled first and swapped in only on success, so a start that finds nothing leaves the held
    // lights as they were.
    DOB_Illumination::LightGroup made;
    if (JSN_Json* document = Embed_GetMetaJson())
        if (lights->Illumination_LightsFromJson(document, DOB_Illumination::KB_ALL, made) > 0)
        {
            // The old lights have to leave the scene's set before m_Lights is overwritten, because
            // Light_RemoveLights finds them through m_Lights.
            Light_RemoveLights();
            Light_AssignLightLists(m_Lights, made);
            // Comes after the assignment because the records are made for the lights in m_Lights.
            Light_CreatePaletteRecords(document);
            return 1;
        }
    // Reached without a meta document or when it gave no lights. Spherical lights are not asked
    // for here.
    SGS_Visual* visual = Embed_GetVisual();
    const SGA_Visual* asset = visual ? visual->Visual_GetCurrentAsset() : nullptr;
    const SGA_VisFile* description = asset ? asset->Visual_GetVisFile() : nullptr;
    if (description && description->m_Illumination &&
        lights->Illumination_CopyLightsFrom(*description->m_Illumination,
                                            DOB_Illumination::KB_AMBIENT | DOB_Illumination::KB_PARALLEL,
                                            made) > 0)
    {
        Light_RemoveLights();
        Light_AssignLightLists(m_Lights, made);
        return 1;
    }
    return 0;
}

int32_t EMB_Light::Light_CreatePaletteRecords(JSN_Json* document)
{
    Light_DeletePaletteRecords();
    // The order has to match the kind indices of the light group: ambient 0, parallel 1, spherical
    // 2.
    static const char16_t* const kTags[3] = {u"alight", u"plight", u"slight"};
    for (int kind = 0; kind < 3; ++kind)
    {
        const std::vector<const JSN_Section*> sections = EMB_NumberedSections(document, kTags[kind], 0);
        for (int32_t j = 0; j < m_Lights.LightGroup_GetCount(kind); ++j)
        {
            DOB_Light* light = m_Lights.LightGroup_Get(kind, j);
            // Light j is paired with section j of its kind purely by position, so both lists must
            // keep the same order. A light beyond the last section gets null, which
            // Light_HasPalette turns into a skip.
            const JSN_Section* section = size_t(j) < sections.size() ? sections[size_t(j)] : nullptr;
            if (!Light_HasPalette(light, section)) continue;
            auto record = std::make_unique<LightPalette>();
            if (LightPalette_Read(*record, light, section)) m_Palettes.push_back(std::move(record));
        }
    }
    return Light_GetPaletteCount();
}

int32_t EMB_Light::Light_HasPalette(const DOB_Light* light, const JSN_Section* section)
{
    if (!light || !section) return 0;
    if (light->Light_GetKind() == DOB_Light::KIND_PARALLEL)
        return EMB_PaletteColor::PaletteColor_HasPalette(section, u"cf") ||
                       EMB_PaletteColor::PaletteColor_HasPalette(section, u"cb")
                   ? 1
                   : 0;
    return EMB_PaletteColor::PaletteColor_HasPalette(section, u"c");
}

int32_t EMB_Light::LightPalette_Read(LightPalette& record, DOB_Light* light, const JSN_Section* section)
{
    if (!light || !section) return 0;
    int32_t read = 0;
    if (light->Light_GetKind() == DOB_Light::KIND_PARALLEL)
    {
        // The front colour or else the back colour, never both.
        read = record.m_Bindings[0].PaletteColor_Read(section, u"cf");
        // The slot matters: LightPalette_Apply uses the binding's index as the index of the
        // parallel light's colour, 0 front and 1 back.
        if (!read) read = record.m_Bindings[1].PaletteColor_Read(section, u"cb");
    }
    else
    {
        read = record.m_Bindings[0].PaletteColor_Read(section, u"c");
        record.m_Bindings[1].PaletteColor_Reset();
    }
    if (!read) return 0;
    // The base colours are taken from the light here, before LightPalette_Apply first overwrites
    // them. Reading them later would compound the palette: 0.5 times 0.5 stays 0.25 on each tick
    // from a fixed base, but would fall to 0.125 on the next one otherwise.
    LightPalette_SetLight(record, light);
    return 1;
}

void EMB_Light::LightPalette_SetLight(LightPalette& record, DOB_Light* light)
{
    record.m_Light.Reference_Assign(light);
    record.m_Base[0] = record.m_Base[1] = {1.0f, 1.0f, 1.0f};
    if (!light) return;
    switch (light->Light_GetKind())
    {
    case DOB_Light::KIND_AMBIENT:
        record.m_Base[0] = static_cast<DOB_LightAmbient*>(light)->m_Color;
        break;
    case DOB_Light::KIND_PARALLEL:
        record.m_Base[0] = static_cast<DOB_LightParallel*>(light)->m_Color[0];
        record.m_Base[1] = static_cast<DOB_LightParallel*>(light)->m_Color[1];
        break;
    // Whatever is neither ambient nor parallel is cast to a spherical light, so a new light kind
    // needs its own case here and in LightPalette_Apply.
    default:
        record.m_Base[0] = static_cast<DOB_LightSpherical*>(light)->m_Color;
        break;
    }
}

void EMB_Light::LightPalette_Apply(LightPalette& record, SGS_Visual* visual)
{
    DOB_Light* light = record.m_Light.Get();
    if (!light) return;
    const MAT_Vector4 none{0.0f, 0.0f, 0.0f, 0.0f};
    for (int b = 0; b < 2; ++b)
    {
        EMB_PaletteColor& binding = record.m_Bindings[b];
        // A binding that does not resolve leaves its colour untouched, which is how the unused one
        // of the two drops out.
        if (!binding.PaletteColor_Resolve(visual)) continue;
        const MAT_Vector4 c = binding.PaletteColor_GetColor(visual, 2, 1, none);
        const MAT_Vector3 color = LightTimes(record.m_Base[b], c);
        switch (light->Light_GetKind())
        {
        case DOB_Light::KIND_AMBIENT:
            if (b == 0) static_cast<DOB_LightAmbient*>(light)->m_Color = color;
            break;
        case DOB_Light::KIND_PARALLEL:
            static_cast<DOB_LightParallel*>(light)->LightParallel_SetColor(color, b);
            break;
        default:
        {
            auto* sphere = static_cast<DOB_LightSpherical*>(light);
            // An unchanged colour ends the step here, so the listeners are fired only on a real
            // change.
            if (b != 0 || color == sphere->m_Color) break;
            sphere->m_Color = color;
            const SGA_ColorPalettes* set = binding.PaletteColor_GetPalettes();
            const SGA_ColorPalette* palette =
                set ? set->ColorPalettes_Get(binding.PaletteColor_GetIndex()) : nullptr;
            // Brightness is the palette's peak length times the intensity, so it does not flicker
            // with the cycling colour: 1.5 times 2 gives 3. Only a negative product falls back to
            // the length of the current colour: with intensity -1, colour (0.6, 0.8, 0) gives 1.
            // Without a palette the product is zero.
            const float brightness = (palette ? palette->m_PeakColorLength : 0.0f) * sphere->m_Intensity;
            sphere->m_Brightness = brightness < 0.0f
                                       ? std::sqrt(color.x * color.x + color.y * color.y + color.z * color.z)
                                       : brightness;
            // Fired last, so a listener sees the new colour together with its brightness.
            sphere->Light_Fire(DOB_Light::MF_COLOR);
            break;
        }
        }
    }
}

void EMB_Light::Light_UpdatePlacements()
{
    SGS_Visual* visual = Embed_GetVisual();
    if (!visual) return;
    for (int32_t i = 0; i < m_Lights.LightGroup_GetCount(DOB_Light::KIND_SPHERICAL); ++i)
    {
        auto* light = static_cast<DOB_LightSpherical*>(m_Lights.LightGroup_Get(DOB_Light::KIND_SPHERICAL, i));
        if (!light) continue;
        MAT_CoordinateSystem placement;
        // Light i follows the i-th "slight" slot; without such a slot it sits at the visual's own
        // world placement.
        if (!visual->Visual_GetSlotTransformByType(MOS_StringTemp(u"slight"), i, 1, placement, nullptr))
            placement = visual->Body_GetWorld();
        light->LightSpherical_SetCoordinateSystem(placement);
    }
    for (int32_t j = 0; j < m_Lights.LightGroup_GetCount(DOB_Light::KIND_PARALLEL); ++j)
    {
        auto* light = static_cast<DOB_LightParallel*>(m_Lights.LightGroup_Get(DOB_Light::KIND_PARALLEL, j));
        // Parallel lights in any other rotation mode keep the direction they have.
        if (!light || light->m_RotationMode != 2) continue;
        MAT_CoordinateSystem placement;
        if (!visual->Visual_GetSlotTransformByType(MOS_StringTemp(u"plight"), j, 1, placement, nullptr))
            placement = visual->Body_GetWorld();
        // The light shines along the second axis of the slot, or of the visual when the slot is
        // missing.
        light->LightParallel_SetWorldDirection(placement.axes.row[1]);
    }
}

int32_t EMB_Light::Embed_Handle()
{
    if (!Embed_IsValid()) return 1;
    Light_UpdatePlacements();
    SGS_Visual* visual = Embed_GetVisual();
    for (const std::unique_ptr<LightPalette>& record : m_Palettes) LightPalette_Apply(*record, visual);
    // Enabling comes after placing and colouring, so the lights are never switched on at a stale
    // position or with an uncycled colour.
    if (!(m_Flags & FLAG_ENABLED))
    {
        m_Flags |= FLAG_ENABLED;
        if (DOB_Illumination* lights = Light_GetIllumination()) lights->Illumination_EnableLights(m_Lights);
    }
    return 1;
}
