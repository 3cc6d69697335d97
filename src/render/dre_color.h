// A shared colour resource (material embeds hold colours by reference).
#pragma once

#include "picture/pig_bitmap.h"
#include "render/dre_resource.h"

class DRE_Color : public DRE_Resource
{
    RTTI_DECLARE_CLASS(DRE_Color)

public:
    // White.
    explicit DRE_Color(const MOS_StringT<24, 1>& name);
    ~DRE_Color() override;

    // Stores the colour when a component differs (exactly); 1 when it did.
    int32_t Color_Set(const PIG_Color::RGBA_F32& color);

    PIG_Color::RGBA_F32 m_Color;
};
