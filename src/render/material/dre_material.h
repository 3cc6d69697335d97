// A material resource: its properties block and the event that tells of changes to it.
#pragma once

#include "render/dre_resource.h"
#include "render/material/dre_material_properties.h"

namespace EVS_Tag
{
struct MaterialModified;
}

class DRE_Material : public DRE_Resource
{
    RTTI_DECLARE_CLASS(DRE_Material)

public:
    // Default properties, no handlers.
    explicit DRE_Material(const MOS_StringT<24, 1>& name);
    ~DRE_Material() override;

    EVS_Event2<MOS_StringT<24, 1>*, int, DRE_Material, EVS_Tag::MaterialModified> MaterialModified;
    DRE_MaterialProperties m_Properties;
};
