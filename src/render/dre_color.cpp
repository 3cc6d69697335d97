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

int32_t DRE_Color::Color_Set(const PIG_Color::RGBA_F32& color)
{
    if (color.r == m_Color.r && color.g == m_Color.g && color.b == m_Color.b && color.a == m_Color.a) return 0;
    m_Color = color;
    return 1;
}
