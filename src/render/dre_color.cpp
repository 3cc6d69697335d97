#include "render/dre_color.h"

RTTI_DEFINE_CLASS(DRE_Color, "DRE_Color", DRE_Resource)

DRE_Color::DRE_Color(const MOS_StringT<24, 1>& name) : DRE_Resource(name), m_Color(PIG_Color::RGBA_F32::GetStaticWhiteForMaterials())
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

DRE_Color::~DRE_Color()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}
