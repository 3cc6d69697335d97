// The render-side visual, reduced to the drawing parameters that materials read.
#pragma once

#include "base/mat_coordinate_system.h"
#include "picture/pig_bitmap.h"
#include "render/dre_substitution.h"

#include <cstdint>

class REN_Visual
{
public:
    struct RenderParameters
    {
        uint32_t m_RenderFlags = 3;
        MAT_CoordinateSystem m_Placement = MAT_CoordinateSystem::GetStaticIdentity();
        int32_t m_Value = 0;
        PIG_Color::RGBA_F32 m_Color = {1.0f, 1.0f, 1.0f, 1.0f};
        RTTI_Reference<DRE_Substitution> m_Substitution;
    };
};
