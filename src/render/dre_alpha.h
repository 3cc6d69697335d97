// The alpha state of a texture or tile: what its alpha values hold.
#pragma once

#include "picture/pig_bitmap.h"
#include "runtime/con_enum_by_string.h"

class DRE_Alpha
{
public:
    struct ALPHA_STATE : MOS_StaticEnum<ALPHA_STATE, 5>
    {
        enum ITEM : int32_t
        {
            AS_UNKNOWN,    // "au"
            AS_ZERO,       // "az": every value at the transparent end
            AS_ONE,        // "ao": every value at the opaque end
            AS_BINARY,     // "ab": values only near either end
            AS_CONTINUOUS, // "ac": anything else
        };
        using Table = CON_EnumByString<ITEM, 5>;
        static Table* GetStaticEnumByString();

        // Classifies the alphas of the bitmap with tolerance t: 1 when every alpha is at most t, 2
        // when every alpha is at least 255 - t, 3 when only such values occur (both kinds), 4 as soon
        // as one lies strictly between. Answers 0 with state 0 for a bitmap without pixels, else 1.
        int32_t AlphaState_Classify(const PIG_Bitmap32& bitmap, int32_t tolerance);
        // Makes the alphas what the state says: 1 all 0, 2 all 255, 3 below 128 to 0 and the rest to
        // 255; 0 and 4 change nothing.
        void AlphaState_Apply(PIG_Bitmap32& bitmap) const;
    };

    // The process-wide default state (0).
    static DRE_Alpha* GetStaticDefault();

    ALPHA_STATE m_State;
};
