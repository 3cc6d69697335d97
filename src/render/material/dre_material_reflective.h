// The reflective block of a material.
#pragma once

#include "runtime/con_enum_by_string.h"

class DRE_MaterialReflective
{
public:
    struct REFLECTIVE_FLAG : MOS_StaticEnum<REFLECTIVE_FLAG, 1>
    {
        enum ITEM : int32_t
        {
            RF_GLASS_MODE,
        };
        using Table = CON_EnumByString<ITEM, 1>;
        static Table* GetStaticEnumByString();
    };
};
