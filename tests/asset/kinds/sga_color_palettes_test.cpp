/*
 * Checks color palettes from their description text to the evaluated color. The loading tests
 * write small PNG strips and an "object.pal" file into a temporary folder, load them as a set and
 * inspect the palettes' samples, durations, flags and log lines. The member test covers the names
 * and keys that connect a description to a palette's fields. The last test needs no files: it
 * fills a sample table directly and compares its evaluation with values worked out by hand or by a
 * formula.
 */
#include "asset/kinds/sga_color_palettes.h"

#include "picture/bitmap/pig_bitmap_io.h"
#include "picture/picture_test_util.h"
#include "support/log_capture.h"
#include "support/narrow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// A strip whose pixel x of the stored first row is (x * 10, 255 - x, 7, 200), the other rows grey.
void PaletteWriteStrip(const TempFolder& dir, const std::string& name, int32_t width, int32_t height)
{
    // The grey rows expose a loader that samples any row but the first. The red value x * 10 must
    // fit a byte, so a strip can be at most 26 pixels wide before it wraps; the widest one here
    // ends at 150.
    PIG_Bitmap32 p;
    p.Reconstruct(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            p.Bitmap_At(x, y) = y == 0 ? PIG_Color::BGRA_U8{7, uint8_t(255 - x), uint8_t(x * 10), 200}
                                       : PIG_Color::BGRA_U8{128, 128, 128, 255};
    // A failure here leaves only this helper; the calling test goes on and then fails at its own
    // checks.
    ASSERT_EQ(PIG_SaveBitmapToFile(dir.Name(name), p, 0, MOS_StringTemp(u".png"), 0), 1);
}

// Overwrites the same "object.pal" on each call and returns the number of palettes read. Picture
// names in the text are looked up next to that file.
int32_t PaletteLoad(SGA_ColorPalettes& set, const TempFolder& dir, const std::string& text)
{
    dir.Write("object.pal", std::vector<uint8_t>(text.begin(), text.end()));
    return set.ColorPalettes_Load(dir.Name("object.pal"));
}

// The items need a line break at their end, because the closing brace follows them directly.
std::string PaletteSection(int index, const std::string& items)
{
    return "[palette" + std::to_string(index) + "]\n{\n" + items + "}\n";
}
} // namespace

TEST(ColorPalettes, MembersKeysAndTypes)
{
    SGA_ColorPalettes::paletteMemberClass member;
    EXPECT_STREQ(member.Member_GetTypeName(), "SGA_ColorPalette");
    EXPECT_STREQ(member.Member_GetClassName(), "paletteMember");
    EXPECT_EQ(member.Member_GetTags().Tags_GetCount(), 0);
    // Class name, type name and key of each child, in the order of the list. The key is the word a
    // description uses for that field.
    const char* expected[][3] = {{"ColorPaletteName", "MOS_String", "name"},
                                 {"ColorPalettePictureFileName", "MOS_String", "picture"},
                                 {"ColorPaletteSamplingMode", "INT_DataByIndexBase::SAMPLING_MODE", "sample"},
                                 {"ColorPaletteAddressMode", "INT_DataByIndexBase::ADDRESS_MODE", "wrap"},
                                 {"ColorPaletteSamplingRate", "f32", "rate"}};
    int i = 0;
    // Fatal on purpose: a sixth child would make the loop read past the end of the expected rows.
    ASSERT_EQ(member.Member_GetChildren()->ListDLL_GetCount(), 5);
    for (auto* node = member.Member_GetChildren()->ListDLL_GetFirst(); node; node = node->Node_GetNext(), ++i)
    {
        MOS_Member* child = node->Node_GetItem();
        EXPECT_STREQ(child->Member_GetClassName(), expected[i][0]);
        EXPECT_STREQ(child->Member_GetTypeName(), expected[i][1]);
        EXPECT_EQ(Narrow(child->Member_GetTags().Tags_GetItem(0)), expected[i][2]);
        EXPECT_EQ(child->Member_GetTags().Tags_GetCount(), 1);
    }
    // A palette of its own registers nothing; its defaults.
    SGA_ColorPalette alone;
    EXPECT_EQ(alone.ColorPaletteName.Member_GetParent(), nullptr);
    // 1 is wrapping for the address mode and linear for the sampling mode. The sample table itself
    // starts at 0, nearest, and gets its settings when the palette is loaded.
    EXPECT_EQ(alone.ColorPaletteAddressMode.m_Value.m_Value, 1);
    EXPECT_EQ(alone.ColorPaletteSamplingMode.m_Value.m_Value, 1);
    // The largest finite float. A palette without a rate keeps it, which makes its duration
    // practically zero.
    EXPECT_EQ(alone.ColorPaletteSamplingRate.m_Value, 3.4028235e38f);
    EXPECT_EQ(alone.m_DurationMs, 1000);
    EXPECT_EQ(alone.m_Samples.m_Flags, 0u);
    EXPECT_EQ(alone.m_Samples.m_SamplingMode.m_Value, 0);
}

TEST(ColorPalettes, ReadingDescriptions)
{
    TempFolder dir;
    PaletteWriteStrip(dir, "strip.png", 16, 4);
    PaletteWriteStrip(dir, "ten.png", 10, 1);
    const std::string full = "name = \"glow\"\npicture = \"strip.png\"\nrate = 8\n";
    // Reading starts at palette0 and ends at the first section that is missing or leaves every
    // field at its default. Palettes behind that point are not read: with palette0 and palette2
    // present, the count is 1. Spelling out a default, as with "Wrap" and "Linear", does not count
    // as a change, and neither does a value that is refused, like the lower-case "wrap".
    const struct
    {
        const char* what;
        std::string text;
        // Counts the entries in the list, not the pictures loaded: "dim" has no picture and is
        // still included.
        int32_t count;
    } cases[] = {
        {"a gap ends the list", PaletteSection(0, full) + PaletteSection(2, full), 1},
        {"defaults only end the list",
         PaletteSection(0, "wrap = \"Wrap\"\nsample = \"Linear\"\n") + PaletteSection(1, full), 0},
        {"unknown mode texts and numbers keep the defaults",
         PaletteSection(0, "wrap = \"wrap\"\nsample = 3\n") + PaletteSection(1, full), 0},
        {"a write-protected key is skipped",
         PaletteSection(0, "rate = 5\n[rate::Flags]\n{\nIsWriteProtected = 1\n}\n"), 0},
        {"the same key without protection", PaletteSection(0, "rate = 5\n[rate::Flags]\n{\nIsWriteProtected = 0\n}\n"), 1},
        {"no palette0", PaletteSection(1, full), 0},
        {"two palettes", PaletteSection(0, full) + PaletteSection(1, "name = \"dim\"\n"), 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SGA_ColorPalettes set;
        EXPECT_EQ(PaletteLoad(set, dir, c.text), c.count);
    }
    SGA_ColorPalettes missing;
    EXPECT_EQ(missing.ColorPalettes_Load(dir.Name("none.pal")), 0);
}

TEST(ColorPalettes, SamplesAndDurations)
{
    TempFolder dir;
    PaletteWriteStrip(dir, "strip.png", 16, 4);
    PaletteWriteStrip(dir, "ten.png", 10, 1);
    SGA_ColorPalettes set;
    // The duration is the picture's width divided by the rate. The fourth palette names a picture
    // that does not exist, and the fifth repeats the name "a" to show which of the two a search
    // finds.
    ASSERT_EQ(PaletteLoad(set, dir,
                          PaletteSection(0, "name = \"a\"\npicture = \"strip.png\"\nrate = 8\nwrap = \"Clamp\"\n"
                                            "sample = \"Cubic\"\n") +
                              PaletteSection(1, "name = \"b\"\npicture = \"ten.png\"\nrate = 3\nwrap = 1\nsample = 0\n") +
                              PaletteSection(2, "name = \"c\"\npicture = \"ten.png\"\n") +
                              PaletteSection(3, "name = \"d\"\npicture = \"lost.png\"\nrate = 2\n") +
                              PaletteSection(4, "name = \"a\"\npicture = \"ten.png\"\nrate = 1\n")),
              5);
    SGA_ColorPalette* a = set.ColorPalettes_Get(0);
    ASSERT_TRUE(a && a->m_Loaded);
    ASSERT_EQ(a->m_Samples.m_Samples.size(), 16u);
    // Pixel 3 was written as red 30, green 252, blue 7 and alpha 200. The bytes lie in the order
    // blue, green, red, but the sample holds red in x, and each value is divided by 255.
    EXPECT_FLOAT_EQ(a->m_Samples.m_Samples[3].x, 30.0f / 255.0f);
    EXPECT_FLOAT_EQ(a->m_Samples.m_Samples[3].y, 252.0f / 255.0f);
    EXPECT_FLOAT_EQ(a->m_Samples.m_Samples[3].z, 7.0f / 255.0f);
    EXPECT_FLOAT_EQ(a->m_Samples.m_Samples[3].w, 200.0f / 255.0f);
    // 16 pixels at a rate of 8 last 2 seconds.
    EXPECT_EQ(a->m_Duration, 2.0f);
    EXPECT_EQ(a->m_DurationMs, 2000);
    EXPECT_EQ(a->m_Samples.m_Flags, 1u);
    EXPECT_EQ(a->m_Samples.m_SamplingMode.m_Value, 2);
    // The peak is the longest red, green and blue vector of all samples, without alpha. The
    // comparison is exact, so this expression has to match the loader's arithmetic.
    float peak = 0.0f;
    for (const MAT_Vector4& s : a->m_Samples.m_Samples) peak = std::max(peak, std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z));
    EXPECT_EQ(a->m_PeakColorLength, peak);

    SGA_ColorPalette* b = set.ColorPalettes_Get(1);
    ASSERT_TRUE(b && b->m_Loaded);
    EXPECT_FLOAT_EQ(b->m_Duration, 3.3333333f);
    // 10 pixels at a rate of 3 last 3.333 seconds, kept as 3333 whole milliseconds.
    EXPECT_EQ(b->m_DurationMs, 3333);
    EXPECT_EQ(b->m_Samples.m_Flags, 0u);

    SGA_ColorPalette* c = set.ColorPalettes_Get(2);
    ASSERT_TRUE(c && c->m_Loaded) << "no rate: loaded without a usable period";
    // The rate is still the largest float, so 10 divided by it is about 3e-38 seconds, which is 0
    // in milliseconds.
    EXPECT_EQ(c->m_DurationMs, 0);
    EXPECT_LT(c->m_Duration, 1e-30f);

    // A palette whose picture fails keeps its place in the list, so the indices of later ones do
    // not shift, but a search by name passes over it.
    EXPECT_FALSE(set.ColorPalettes_Get(3)->m_Loaded);
    EXPECT_EQ(set.ColorPalettes_FindPalette(MOS_StringTemp(u"d")), nullptr);
    EXPECT_EQ(set.ColorPalettes_Get(5), nullptr);
    EXPECT_EQ(set.ColorPalettes_Get(-1), nullptr);

    int32_t index = -1;
    // Two palettes are called "a", at 0 and 4, and the first one wins.
    EXPECT_EQ(set.ColorPalettes_FindPalette(MOS_StringTemp(u"a"), &index), a);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(set.ColorPalettes_FindPalette(MOS_StringTemp(u"b"), &index), b);
    EXPECT_EQ(index, 1);
    // Names are compared with case, unlike the suffixes of pair animations.
    EXPECT_EQ(set.ColorPalettes_FindPalette(MOS_StringTemp(u"B")), nullptr);
    EXPECT_EQ(set.ColorPalettes_FindPalette(MOS_StringTemp(u"")), nullptr);

    // Copies keep everything.
    SGA_ColorPalette copy(*a);
    // The samples must be copied along with the settings. The copied members belong to no parent,
    // just like those of a palette created on its own.
    EXPECT_EQ(copy.m_Samples.m_Samples.size(), 16u);
    EXPECT_EQ(copy.m_DurationMs, 2000);
    EXPECT_EQ(Narrow(copy.ColorPaletteName.m_Value), "a");
    EXPECT_EQ(copy.ColorPaletteName.Member_GetParent(), nullptr);
}

// A rate of 0, below 0 or not a number, and a picture outside the description's folder, leave the
// palette unloaded with a log line; nothing divides by zero.
TEST(ColorPalettes, UnusableRatesAndPictures)
{
    SwitchTable switches;
    // The table has to be filled before Class_ReadLogSwitch reads it, and the capture has to exist
    // before the load whose lines are counted.
    switches.m_Values["-SGA_ColorPalettes"] = "w,e";
    SGA_ColorPalettes::GetStaticClass()->Class_ReadLogSwitch();
    LogCapture log;
    TempFolder dir;
    PaletteWriteStrip(dir, "strip.png", 4, 1);
    SGA_ColorPalettes set;
    // Two unusable rates, a path that leaves the folder, and a good palette last, which shows that
    // the bad ones do not stop the reading.
    ASSERT_EQ(PaletteLoad(set, dir,
                          PaletteSection(0, "name = \"z\"\npicture = \"strip.png\"\nrate = 0\n") +
                              PaletteSection(1, "name = \"n\"\npicture = \"strip.png\"\nrate = -2.5\n") +
                              PaletteSection(2, "name = \"p\"\npicture = \"../strip.png\"\nrate = 2\n") +
                              PaletteSection(3, "name = \"q\"\npicture = \"strip.png\"\nrate = 2\n")),
              4);
    for (int32_t i = 0; i < 3; ++i) EXPECT_FALSE(set.ColorPalettes_Get(i)->m_Loaded) << i;
    EXPECT_TRUE(set.ColorPalettes_Get(3)->m_Loaded);
    EXPECT_EQ(set.ColorPalettes_Get(3)->m_DurationMs, 2000);
    int warnings = 0, errors = 0;
    for (const auto& line : log.m_Lines)
    {
        // The comparison yields a bool, which adds 1 for a matching line and 0 otherwise.
        warnings += line.find("has no usable \"rate\"") != std::string::npos;
        errors += line.find("is not a relative file name") != std::string::npos;
    }
    // One warning each for the rates 0 and -2.5. The path "../strip.png" is reported separately,
    // as an error.
    EXPECT_EQ(warnings, 2);
    EXPECT_EQ(errors, 1);
}

// Evaluation against the formulas: nearest, linear and Catmull-Rom, clamped and wrapped.
TEST(ColorPalettes, Evaluation)
{
    INT_DataByIndex<MAT_Vector4> table;
    // A table without samples gives zero instead of reading an element.
    EXPECT_EQ(table.DataByIndex_Evaluate(0.5f, 1.0f).x, 0.0f);
    // Each component has a purpose: x carries the uneven values under test, z mirrors them, and
    // the constant 1 in y shows whether the weights add up to 1.
    for (float v : {0.0f, 10.0f, 20.0f, 40.0f}) table.m_Samples.push_back({v, 1.0f, -v, 0.5f});
    const float eps = 1.1920929e-7f;
    // p1 and p2 are the samples on both sides of the position, p0 and p3 their outer neighbours,
    // and f is the fraction between p1 and p2. Fraction 0 gives p1 and fraction 1 gives p2. For 0,
    // 10, 20, 40 at 0.5 the weights are -0.0625, 0.5625, 0.5625 and -0.0625, and the result is
    // 14.375.
    auto catmull = [](float p0, float p1, float p2, float p3, float f)
    {
        const float f2 = f * f, f3 = f2 * f;
        return 0.5f * (2 * f2 - f3 - f) * p0 + 0.5f * (3 * f3 - 5 * f2 + 2) * p1 + 0.5f * (4 * f2 - 3 * f3 + f) * p2 +
               0.5f * (f3 - f2) * p3;
    };
    const struct
    {
        // 0 takes the nearest sample, 1 blends two linearly, and 2 blends four with the cubic
        // formula above.
        int mode;
        // Decides which neighbour stands in beyond the ends. At position 3.75 linear sampling
        // blends 40 with itself when clamped, but with the first sample when wrapped: 0.25 * 40 +
        // 0.75 * 0 = 10.
        bool clamp;
        float time; // duration 1: position = 4 x time
        float x;
    } cases[] = {
        {0, true, 0.0f, 0.0f},
        {0, true, 0.125f - eps, 0.0f}, // position 0.5 - a little rounds down
        {0, true, 0.3f, 10.0f},        // 1.2 -> 1
        {0, true, 0.95f, 40.0f},       // 3.8 -> 4, clamped to 3
        {0, false, 0.95f, 0.0f},       // 4 wraps to 0
        {0, true, 7.0f, 40.0f},
        {1, true, 0.375f, 15.0f},   // 1.5
        {1, true, 0.9375f, 40.0f},  // 3.75: next clamps to 3
        {1, false, 0.9375f, 10.0f}, // 3.75: next wraps to 0
        {1, false, 1.0625f, 2.5f},  // 4.25 wraps to 0.25
        {1, true, 2.0f, 40.0f},     // beyond the end
        {2, true, 0.375f, catmull(0, 10, 20, 40, 0.5f)},
        {2, true, 0.0625f, catmull(0, 0, 10, 20, 0.25f)},   // previous clamps to 0
        {2, false, 0.0625f, catmull(40, 0, 10, 20, 0.25f)}, // previous wraps to 3
        {2, true, 0.8125f, catmull(20, 40, 40, 40, 0.25f)},
        {2, false, 0.8125f, catmull(20, 40, 0, 10, 0.25f)},
        {2, false, 0.5625f, catmull(10, 20, 40, 0, 0.25f)}, // after next wraps
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mode) + (c.clamp ? " clamp " : " wrap ") + std::to_string(c.time));
        // All cases share one table, so mode and flags are both set again each time and nothing
        // carries over from the case before.
        table.m_SamplingMode.m_Value = c.mode;
        table.m_Flags = c.clamp ? INT_DataByIndexBase::FLAG_CLAMP : 0u;
        const MAT_Vector4 v = table.DataByIndex_Evaluate(c.time, 1.0f);
        EXPECT_FLOAT_EQ(v.x, c.x);
        // Holds only if z is blended with the same weights as x.
        EXPECT_FLOAT_EQ(v.z, -c.x);
        EXPECT_NEAR(v.y, 1.0f, 1e-5f); // the weights sum to 1
    }
    // One sample: linear and cubic take it at fraction 0.5 against itself.
    INT_DataByIndex<MAT_Vector4> one;
    one.m_Samples.push_back({2.0f, 0.0f, 0.0f, 1.0f});
    one.m_SamplingMode.m_Value = 1;
    EXPECT_FLOAT_EQ(one.DataByIndex_Evaluate(0.9f, 1.0f).x, 2.0f);
    // A duration of 0 or a non-finite time does not index outside the table.
    table.m_SamplingMode.m_Value = 0;
    // The table still wraps here, the setting left by the last case of the loop. Nearest sampling
    // has to answer with x 0, as in the first sample, while the cubic mode below only has to stay
    // finite.
    EXPECT_FLOAT_EQ(table.DataByIndex_Evaluate(1.0f, 0.0f).x, 0.0f);
    table.m_SamplingMode.m_Value = 2;
    EXPECT_TRUE(std::isfinite(table.DataByIndex_Evaluate(-1.0f, 0.0f).x));
}
