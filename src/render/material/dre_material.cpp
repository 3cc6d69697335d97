#include "render/material/dre_material.h"

RTTI_DEFINE_CLASS(DRE_Material, "DRE_Material", DRE_Resource)

DRE_Material::DRE_Material(const MOS_StringT<24, 1>& name) : DRE_Resource(name)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    m_Properties.MaterialProperties_SetOwner(this);
}

DRE_Material::~DRE_Material()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}
