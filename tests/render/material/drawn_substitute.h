// What the renderer draws for a material texture under a visual's substitution list.
#pragma once

#include "render/dre_substitution.h"
#include "render/dre_texture.h"
#include "render/material/dre_material.h"

// The texture drawn in place of a material's diffuse texture that was loaded from the file; null
// when the list (or its absence) leaves the material's own texture.
inline DRE_Texture* DrawnSubstitute(const DRE_Substitution* list, const MOS_StringT<24, 1>& file)
{
    DRE_Texture own{file};
    own.Texture_CreateEmpty(nullptr); // its source name, as a load from the file gives it
    DRE_Material material{MOS_StringT<24, 1>(u"drawn")};
    material.m_Properties.Diffuse.m_Value.PropertyFlags.m_Value |= 1; // enabled, with its texture
    DRE_MaterialTexture& slot = material.m_Properties.Diffuse.m_Value.DiffuseTexture.m_Value;
    slot.PropertyFlags.m_Value |= 1;
    slot.MaterialTexture_SetTexture(&own);
    DRE_Texture* drawn = material.m_Properties.Diffuse.m_Value.Diffuse_GetTexture(list);
    slot.MaterialTexture_SetTexture(nullptr);
    return drawn == &own ? nullptr : drawn;
}
