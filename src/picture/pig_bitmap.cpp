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

int32_t PIG_FindContentBounds(const uint8_t* pixels, int32_t w, int32_t h, int32_t stride, const uint8_t threshold[4],
                              PIG_Point& first, PIG_Point& last)
{
    auto content = [&](int32_t x, int32_t y)
    {
        const uint8_t* p = pixels + size_t(y) * size_t(stride) + size_t(x) * 4;
        return p[0] > threshold[0] || p[1] > threshold[1] || p[2] > threshold[2] || p[3] > threshold[3];
    };
    auto column = [&](int32_t x)
    {
        for (int32_t y = 0; y < h; ++y)
            if (content(x, y)) return true;
        return false;
    };
    auto row = [&](int32_t y)
    {
        for (int32_t x = 0; x < w; ++x)
            if (content(x, y)) return true;
        return false;
    };
    int32_t left = -1, right = -1, top = -1, bottom = -1;
    for (int32_t c = 0; c < w && (left < 0 || right < 0); ++c)
    {
        if (left < 0 && column(c)) left = c;
        if (right < 0 && column(w - 1 - c)) right = w - 1 - c;
    }
    for (int32_t r = 0; r < h && (top < 0 || bottom < 0); ++r)
    {
        if (top < 0 && row(r)) top = r;
        if (bottom < 0 && row(h - 1 - r)) bottom = h - 1 - r;
    }
    if (left < 0 || right < 0 || top < 0 || bottom < 0) return 0;
    first = {left, top};
    last = {right, bottom};
    return 1;
}
