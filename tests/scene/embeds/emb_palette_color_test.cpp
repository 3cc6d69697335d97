// The palette colour binding's readers and the palette's sampling, without a scene: the colour
// objects of meta sections, the "p" and "rate" members, and nearest, linear and cubic sampling of
// a palette of four colours, clamped or wrapped.
#include "scene/embeds/emb_palette_color.h"

#include "data/jsn_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
// Returns the caller's own document as the section to read, so the document must outlive every use
// of the pointer. A parse failure is reported through EXPECT, since gtest's ASSERT macros need a
// function returning void; the pointer comes back either way.
JSN_Json* PaletteJson(JSN_Json& document, const std::string& text)
{
    // Each byte becomes one UTF-16 unit, which is right for ASCII text alone. The named string
    // keeps the buffer alive for the whole read.
    std::u16string wide(text.begin(), text.end());
    EXPECT_TRUE(document.Json_ReadFromString(MOS_StringTemp(wide.c_str()), 0)) << text;
    return &document;
}

// Four colours whose red is 1, 2, 3, 4, with a duration of four seconds: the position is the time.
SGA_ColorPalette PaletteOfFour(int32_t clamp, int32_t sampling)
{
    SGA_ColorPalette p;
    // Without this flag GetColor answers the fallback, as the unloaded case below checks.
    p.m_Loaded = 1;
    p.m_Samples.m_Samples = {{1.0f, 0.0f, 0.0f, 1.0f},
                             {2.0f, 0.5f, 0.0f, 1.0f},
                             {3.0f, 0.0f, 0.5f, 1.0f},
                             {4.0f, 1.0f, 1.0f, 0.5f}};
    p.m_Samples.m_Flags = clamp ? INT_DataByIndexBase::FLAG_CLAMP : 0u;
    p.m_Samples.m_SamplingMode.m_Value = sampling;
    // With as many seconds as colours, time / duration * count is the time itself: 1.25 s lies a
    // quarter of the way from colour 1 to colour 2.
    p.m_Duration = 4.0f;
    return p;
}
} // namespace

TEST(PaletteColor, SamplingOfFourColours)
{
    using S = INT_DataByIndexBase::SAMPLING_MODE;
    // No red in the palette is negative, so a fallback returned by mistake can't pass for a
    // sample.
    const MAT_Vector4 none{-1.0f, -1.0f, -1.0f, -1.0f};
    struct Row
    {
        const char* what;
        int32_t clamp, sampling;
        float p, red;
    };
    // Nearest rounds before it wraps or clamps: 3.6 becomes 4, which wraps to colour 0 (red 1) or
    // clamps to colour 3 (red 4). Linear with wrap blends the last colour with the first, so 3.5
    // gives (4 + 1) / 2 = 2.5, and 6.5 is first brought back to 2.5, giving (3 + 4) / 2 = 3.5.
    const Row rows[] = {
        {"nearest wrap 3.6", 0, S::Nearest, 3.6f, 1.0f}, {"nearest clamp 3.6", 1, S::Nearest, 3.6f, 4.0f},
        {"nearest wrap 1.4", 0, S::Nearest, 1.4f, 2.0f}, {"linear clamp 10", 1, S::Linear, 10.0f, 4.0f},
        {"linear clamp -1", 1, S::Linear, -1.0f, 1.0f},  {"linear clamp 1.25", 1, S::Linear, 1.25f, 2.25f},
        {"linear wrap 3.5", 0, S::Linear, 3.5f, 2.5f},   {"linear wrap 6.5", 0, S::Linear, 6.5f, 3.5f},
    };
    for (const Row& r : rows)
    {
        const SGA_ColorPalette p = PaletteOfFour(r.clamp, r.sampling);
        EXPECT_FLOAT_EQ(p.ColorPalette_GetColor(r.p, 0.0f, none).x, r.red) << r.what;
    }

    // Cubic with wrap at 0.25: C[3], C[0], C[1], C[2] with the Catmull-Rom weights of 0.25.
    const float f = 0.25f, f2 = f * f, f3 = f2 * f;
    // The weights are about -0.0703, 0.8672, 0.2266 and -0.0234, and their sum is 1.
    const float a = (2 * f2 - f3 - f) / 2, b = (3 * f3 - 5 * f2 + 2) / 2, c = (4 * f2 - 3 * f3 + f) / 2,
                d = (f3 - f2) / 2;
    const SGA_ColorPalette cubic = PaletteOfFour(0, S::Cubic);
    const MAT_Vector4 got = cubic.ColorPalette_GetColor(0.25f, 0.0f, none);
    EXPECT_NEAR(got.x, 4 * a + 1 * b + 2 * c + 3 * d, 1e-5f);
    // The negative weight falls on the alpha of 0.5, so the expected alpha is about 1.035: the
    // cubic result is not cut to 1.
    EXPECT_NEAR(got.w, 0.5f * a + b + c + d, 1e-5f);
    // Clamped, the neighbours of the first colour are the first and the third.
    const MAT_Vector4 clamped = PaletteOfFour(1, S::Cubic).ColorPalette_GetColor(0.25f, 0.0f, none);
    EXPECT_NEAR(clamped.x, 1 * a + 1 * b + 2 * c + 3 * d, 1e-5f);

    // A palette that is not loaded answers the fallback; a rate gives the duration N / rate.
    SGA_ColorPalette unloaded = PaletteOfFour(0, S::Nearest);
    unloaded.m_Loaded = 0;
    EXPECT_EQ(unloaded.ColorPalette_GetColor(1.0f, 0.0f, none).x, -1.0f);
    // Four colours at rate 2 last 2 seconds, and the second argument is taken off the time: (1 -
    // 0.5) / 2 * 4 = 1, the same position as one second of the plain palette.
    EXPECT_FLOAT_EQ(cubic.ColorPalette_GetColorAtRate(1.0f, 0.5f, 2.0f, none).x,
                    cubic.ColorPalette_GetColor(1.0f, 0.0f, none).x);
    // A rate of zero leaves the palette's own four seconds in force, so one second is position 1,
    // red 2.
    EXPECT_FLOAT_EQ(PaletteOfFour(0, S::Nearest).ColorPalette_GetColorAtRate(1.0f, 0.0f, 0.0f, none).x, 2.0f);
}

TEST(PaletteColor, ASingleColourAnswersItselfInEveryMode)
{
    const MAT_Vector4 none{0.0f, 0.0f, 0.0f, 0.0f};
    for (int32_t clamp : {0, 1})
        for (int32_t sampling : {0, 1, 2})
            for (float t : {0.0f, 0.3f, 2.7f, 100.0f})
            {
                SGA_ColorPalette p = PaletteOfFour(clamp, sampling);
                p.m_Samples.m_Samples.resize(1);
                // One colour in one second keeps the position equal to the time, so 2.7 and 100
                // lie well past the end and must still come back to index 0.
                p.m_Duration = 1.0f;
                const MAT_Vector4 c = p.ColorPalette_GetColor(t, 0.0f, none);
                EXPECT_FLOAT_EQ(c.x, 1.0f) << clamp << sampling << t;
                EXPECT_FLOAT_EQ(c.w, 1.0f) << clamp << sampling << t;
            }
}

TEST(PaletteColor, ThePaletteAndRateMembers)
{
    struct Row
    {
        const char* json;
        int32_t has;
        float rate;
    };
    // The name decides whether there is a binding: it must be a non-empty string in an object. A
    // bad rate doesn't reject the binding but reads as kNoRate; that covers text, zero, negatives
    // and 1e39, which is beyond the range of a float.
    const Row rows[] = {
        {R"({"c":{"p":"glow"}})", 1, EMB_PaletteColor::kNoRate},
        {R"({"c":{"p":"glow","rate":2}})", 1, 2.0f},
        {R"({"c":{"p":"glow","rate":0.5}})", 1, 0.5f},
        {R"({"c":{"p":"glow","rate":"fast"}})", 1, EMB_PaletteColor::kNoRate},
        {R"({"c":{"p":"glow","rate":0}})", 1, EMB_PaletteColor::kNoRate},
        {R"({"c":{"p":"glow","rate":-3}})", 1, EMB_PaletteColor::kNoRate},
        {R"({"c":{"p":"glow","rate":1e39}})", 1, EMB_PaletteColor::kNoRate},
        {R"({"c":{"p":""}})", 0, EMB_PaletteColor::kNoRate},
        {R"({"c":{"p":7}})", 0, EMB_PaletteColor::kNoRate},
        {R"({"c":{"r":1}})", 0, EMB_PaletteColor::kNoRate},
        {R"({"c":"glow"})", 0, EMB_PaletteColor::kNoRate},
        {R"({})", 0, EMB_PaletteColor::kNoRate},
    };
    for (const Row& r : rows)
    {
        JSN_Json document;
        const JSN_Section* section = PaletteJson(document, r.json);
        // The quick check and the full read must agree on every row.
        EXPECT_EQ(EMB_PaletteColor::PaletteColor_HasPalette(section, u"c"), r.has) << r.json;
        EMB_PaletteColor binding;
        EXPECT_EQ(binding.PaletteColor_Read(section, u"c"), r.has) << r.json;
        EXPECT_EQ(binding.PaletteColor_GetRate(), r.rate) << r.json;
        // Reading stores no palette index; it stays -1 even when a name was found.
        EXPECT_EQ(binding.PaletteColor_GetIndex(), -1) << r.json;
    }
    // Without a visual nothing resolves and the fallback comes back.
    JSN_Json document;
    EMB_PaletteColor binding;
    ASSERT_EQ(binding.PaletteColor_Read(PaletteJson(document, R"({"c":{"p":"glow"}})"), u"c"), 1);
    EXPECT_EQ(binding.PaletteColor_Resolve(nullptr), 0);
    EXPECT_EQ(binding.PaletteColor_GetColor(nullptr, 2, 0, {0.25f, 0.5f, 0.75f, 1.0f}).y, 0.5f);
    // A second read resets the first.
    EXPECT_EQ(binding.PaletteColor_Read(PaletteJson(document, R"({"c":{"p":""}})"), u"c"), 0);
    // The failed read must also drop "glow", or the binding would keep pointing at the earlier
    // palette.
    EXPECT_TRUE(binding.PaletteColor_GetName().StringMemory_IsEmpty());
}

TEST(PaletteColor, ColourObjects)
{
    const float big = EMB_kColorLimit;
    struct Row
    {
        const char* json;
        int32_t read;
        MAT_Vector4 color;
    };
    // A missing or non-numeric channel counts as 1, and "i" multiplies red, green and blue but not
    // alpha: i 2 with r 0.5 gives 1, 2, 2. Results are held within plus or minus the limit, after
    // the product too, as 1e30 * 1e30 shows. With r 1e39 and i 0 the red must be 0; an infinite
    // channel times zero would be NaN.
    const Row rows[] = {
        {R"({"c":{"g":0.5}})", 1, {1.0f, 0.5f, 1.0f, 1.0f}},
        {R"({"c":{"i":2,"r":0.5,"a":0.5}})", 1, {1.0f, 2.0f, 2.0f, 0.5f}},
        {R"({"c":{"r":"red","g":true,"b":null,"a":0}})", 1, {1.0f, 1.0f, 1.0f, 0.0f}},
        {R"({"c":{"r":1e39,"g":-1e39,"a":1e39}})", 1, {big, -big, 1.0f, big}},
        {R"({"c":{"r":1e30,"i":1e30}})", 1, {big, 1e30f, 1e30f, 1.0f}},
        {R"({"c":{"r":1e39,"i":0}})", 1, {0.0f, 0.0f, 0.0f, 1.0f}},
        {R"({"c":[1,2]})", 0, {7.0f, 7.0f, 7.0f, 7.0f}},
        {R"({})", 0, {7.0f, 7.0f, 7.0f, 7.0f}},
    };
    for (const Row& r : rows)
    {
        JSN_Json document;
        // The sevens show that a failed read leaves the caller's colour untouched.
        MAT_Vector4 c{7.0f, 7.0f, 7.0f, 7.0f};
        EXPECT_EQ(EMB_ReadColor(PaletteJson(document, r.json), u"c", c), r.read) << r.json;
        EXPECT_FLOAT_EQ(c.x, r.color.x) << r.json;
        EXPECT_FLOAT_EQ(c.y, r.color.y) << r.json;
        EXPECT_FLOAT_EQ(c.z, r.color.z) << r.json;
        EXPECT_FLOAT_EQ(c.w, r.color.w) << r.json;
    }
}
