/*
 * Sorts a bitmap by its alpha values and forces alphas to match a state found that way.
 * AlphaState_Classify stores its result in the object, and AlphaState_Apply reads it from there,
 * so classification or an explicit assignment has to come first. Colour values are left alone.
 */
#include "render/dre_alpha.h"

DRE_Alpha::ALPHA_STATE::Table* DRE_Alpha::ALPHA_STATE::GetStaticEnumByString()
{
    static MOS_Static::Node<Table, 1> node;
    return CON_EnumByString_GetStatic(
        node, "DRE_Alpha::ALPHA_STATE::ITEM",
        {{AS_UNKNOWN, "au"}, {AS_ZERO, "az"}, {AS_ONE, "ao"}, {AS_BINARY, "ab"}, {AS_CONTINUOUS, "ac"}});
}

DRE_Alpha* DRE_Alpha::GetStaticDefault()
{
    static MOS_Static::Node<DRE_Alpha, 1> node;
    return node.Node_GetInstance();
}

int32_t DRE_Alpha::ALPHA_STATE::AlphaState_Classify(const PIG_Bitmap32& bitmap, int32_t tolerance)
{
    ALPHA_STATE& state = *this;
    state.m_Value = ALPHA_STATE::AS_UNKNOWN;
    const int32_t w = bitmap.Bitmap_GetWidth(), h = bitmap.Bitmap_GetHeight();
    if (w <= 0 || h <= 0) return 0;
    state.m_Value = ALPHA_STATE::AS_CONTINUOUS;
    int32_t smallest = 255, largest = 0;
    for (int32_t y = 0; y < h; ++y)
    {
        const PIG_Color::BGRA_U8* row = bitmap.Bitmap_GetRow(y);
        for (int32_t x = 0; x < w; ++x)
        {
            const int32_t a = row[x].a;
            // One value between the ends settles the matter, and the state was set to
            // AS_CONTINUOUS beforehand. With tolerance 1, alphas 2 to 253 end the scan here.
            if (a > tolerance && a < 255 - tolerance) return 1;
            if (a < smallest) smallest = a;
            if (a > largest) largest = a;
        }
    }
    // Past the loop, each alpha lies near one of the ends, so the smallest and largest are enough
    // to tell the remaining three states apart.
    if (largest <= tolerance)
        state.m_Value = ALPHA_STATE::AS_ZERO;
    else if (smallest < 255 - tolerance)
        state.m_Value = ALPHA_STATE::AS_BINARY;
    else
        state.m_Value = ALPHA_STATE::AS_ONE;
    return 1;
}

void DRE_Alpha::ALPHA_STATE::AlphaState_Apply(PIG_Bitmap32& bitmap) const
{
    const int32_t state = m_Value;
    if (state != ALPHA_STATE::AS_ZERO && state != ALPHA_STATE::AS_ONE && state != ALPHA_STATE::AS_BINARY)
        return;
    for (int32_t y = 0; y < bitmap.Bitmap_GetHeight(); ++y)
    {
        PIG_Color::BGRA_U8* row = bitmap.Bitmap_GetRow(y);
        for (int32_t x = 0; x < bitmap.Bitmap_GetWidth(); ++x)
        {
            uint8_t& a = row[x].a;
            a = state == ALPHA_STATE::AS_ZERO ? 0 : state == ALPHA_STATE::AS_ONE ? 255 : a >= 128 ? 255 : 0;
        }
    }
}
