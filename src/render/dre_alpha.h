// The alpha state of a texture or tile: what its alpha values hold.
#pragma once

#include "runtime/con_enum_by_string.h"

class DRE_Alpha
{
public:
    struct ALPHA_STATE : MOS_StaticEnum<ALPHA_STATE, 5>
    {
        enum ITEM : int32_t
        {
            AS_UNKNOWN,     // "au"
            AS_ZERO,        // "az": every value at the transparent end
            AS_ONE,         // "ao": every value at the opaque end
            AS_BINARY,      // "ab": values only near either end
            AS_CONTINUOUS,  // "ac": anything else
        };
        using Table = CON_EnumByString<ITEM, 5>;
        static Table* GetStaticEnumByString();
    };

    // The process-wide default state (0).
    static DRE_Alpha* GetStaticDefault();

    ALPHA_STATE m_State;
};
