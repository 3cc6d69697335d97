// The material embed ("material", material1, ... sections of the meta): recolours named materials
// of the object's mesh through private colour resources that the object's render visual draws in
// their place, each colour fixed or cycling through a palette of the object's asset. Main thread.
#pragma once

#include "base/mat_vector.h"
#include "base/mos_string.h"
#include "scene/embeds/emb_embed.h"
#include "scene/embeds/emb_palette_color.h"

#include <cstdint>
#include <memory>
#include <vector>

class DRE_Color;
class JSN_Json;
class JSN_Section;

class EMB_Material : public EMB_Embed
{
    RTTI_DECLARE_CLASS(EMB_Material)

public:
    // One recoloured mesh material.
    class Material : public RTTI_Node
    {
        RTTI_DECLARE_CLASS(Material)

    public:
        Material();
        ~Material() override;

        // Reads its section (material0, or "material" for 0, then material1, ...) and puts the
        // colour resource in the render visual's place for the material; 0 ends the reading.
        int32_t Material_Create(SGS_Visual* visual, const JSN_Section* section);

        MAT_Vector4 m_Color{1.0f, 1.0f, 1.0f, 1.0f};
        std::unique_ptr<EMB_PaletteColor> m_Palette;
        Text m_Name;
        RTTI_Reference<DRE_Color> m_Resource;
    };

    EMB_Material();
    ~EMB_Material() override;

    void Node_OnGarbage() override;
    int32_t Embed_Start() override;
    int32_t Embed_IsValid() override { return m_Materials.empty() ? 0 : 1; }
    int32_t Embed_Handle() override;
    int32_t Embed_IsReady() override { return 1; }
    int32_t Embed_GetTag() override { return 1; }

    // The overrides of the document's sections up to the first that fails; the count held.
    int32_t Material_CreateMaterials(const JSN_Json* document);
    // Deletes every override, taking back the substitutions that are still its own.
    void Material_DeleteMaterials();

    int32_t Material_GetCount() const { return int32_t(m_Materials.size()); }
    Material* Material_Get(int32_t i) const { return m_Materials[size_t(i)].get(); }

private:
    std::vector<std::unique_ptr<Material>> m_Materials;
};
