#include "picture/pig_bitmap.h"

#include "base/mos_terminate.h"

#include <string>

const PIG_Color::RGBA_F32& PIG_Color::RGBA_F32::GetStaticWhiteForMaterials()
{
    static const RGBA_F32 white{1.0f, 1.0f, 1.0f, 1.0f};
    return white;
}

const PIG_Point& PIG_Point::GetStaticZero()
{
    static const PIG_Point zero{0, 0};
    return zero;
}

const PIG_Point& PIG_Point::GetStaticUndefined()
{
    static const PIG_Point undefined{INT32_MAX, INT32_MAX};
    return undefined;
}

bool PIG_Bitmap_CheckSize(int32_t w, int32_t h)
{
    if (PIG_IsBitmapSizeAllowed(w, h)) return true;
    if (MOS_CheckFlag)
    {
        MOS_CheckFlag = 0;
        const char* where = "PIG_Bitmap::Reconstruct()";
        if (w < 0) MOS_Terminate(where, "Width must be >= 0");
        if (h < 0) MOS_Terminate(where, "Height must be >= 0");
        std::string text = "bitmap too big: " + std::to_string(w) + " x " + std::to_string(h);
        MOS_Terminate(where, text.c_str());
    }
    return false;
}
