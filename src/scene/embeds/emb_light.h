// The light embed ("alight", "plight", "slight" and their numbered sections): puts the lights of
// the meta, or else the ambient and parallel lights of the visual's description, into the scene's
// light set; enables them at the first tick, keeps the spherical ones at the "slight" slots, turns
// the object-relative parallel ones with the "plight" slots and cycles light colours through the
// asset's palettes on the server clock. Main thread only.
#pragma once

#include "base/mat_vector.h"
#include "render/material/dob_illumination.h"
#include "scene/embeds/emb_embed.h"
#include "scene/embeds/emb_palette_color.h"

#include <cstdint>
#include <memory>
#include <vector>

class JSN_Json;
class JSN_Section;

class EMB_Light : public EMB_Embed
{
    RTTI_DECLARE_CLASS(EMB_Light)

public:
    enum : uint32_t
    {
        FLAG_ENABLED = 1, // the lights were enabled in the scene's light set
    };

    // A light whose colour cycles through a palette: the colours its section gave and the binding
    // of each (0 the colour or front colour, 1 the back colour of a parallel light).
    struct LightPalette
    {
        RTTI_Reference<DOB_Light> m_Light;
        MAT_Vector3 m_Base[2] = {{1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}};
        EMB_PaletteColor m_Bindings[2];
    };

    EMB_Light();
    ~EMB_Light() override;

    void Node_OnGarbage() override;
    int32_t Embed_Start() override;
    int32_t Embed_IsValid() override;
    int32_t Embed_Handle() override;
    int32_t Embed_NeedsServerTime() override { return 1; }
    int32_t Embed_IsReady() override { return 1; }
    int32_t Embed_GetTag() override { return 1; }

    // Takes the lights out of the scene's light set; clears the enabled flag.
    void Light_RemoveLights();
    // Empties the target and makes it a copy of the source.
    static void Light_AssignLightLists(DOB_Illumination::LightGroup& target,
                                       const DOB_Illumination::LightGroup& source);
    int32_t Light_CreatePaletteRecords(JSN_Json* document);
    void Light_DeletePaletteRecords() { m_Palettes.clear(); }
    // With the light's section (the bare tag for the first of a kind, then tag1, tag2, ...).
    static int32_t Light_HasPalette(const DOB_Light* light, const JSN_Section* section);
    static int32_t LightPalette_Read(LightPalette& record, DOB_Light* light, const JSN_Section* section);
    static void LightPalette_SetLight(LightPalette& record, DOB_Light* light);
    static void LightPalette_Apply(LightPalette& record, SGS_Visual* visual);
    void Light_UpdatePlacements();

    const DOB_Illumination::LightGroup& Light_GetLights() const { return m_Lights; }
    int32_t Light_GetPaletteCount() const { return int32_t(m_Palettes.size()); }
    uint32_t Light_GetFlags() const { return m_Flags; }

private:
    DOB_Illumination* Light_GetIllumination() const;

    uint32_t m_Flags = 0;
    DOB_Illumination::LightGroup m_Lights; // ambient, parallel, spherical
    std::vector<std::unique_ptr<LightPalette>> m_Palettes;
};
