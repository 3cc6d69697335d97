// A material's texture slot.
#pragma once

#include "runtime/con_enum_by_string.h"

class DRE_MaterialTexture
{
public:
    // Bits of a texture slot's flag word.
    struct TEXTURE_FLAG : MOS_StaticEnum<TEXTURE_FLAG, 5>
    {
        enum ITEM : int32_t
        {
            TF_CLAMP,
            TF_CAN_BE_COARSENED,
            TF_CAN_BE_SHARED,
            TF_MIRROR,
            TF_FLIP,
        };
        using Table = CON_EnumByString<ITEM, 5>;
        static Table* GetStaticEnumByString();
    };
};
