/*
 * Runs picture sequences from a file or from memory through operators to a result and an optional
 * saved file, then checks the two colour conversions. Each operator works on the bitmap the one
 * before it produced, and a failing one ends the run. PictureSequence_Run gives 1 when done, 2 on
 * a failure and 0 when it was cancelled.
 */
#include "picture/bitmap/pig_bitmap_io.h"
#include "picture/pig_picture.h"
#include "picture/pig_picture_sequence.h"
#include "picture_test_util.h"

namespace
{
// Adds a constant to the blue byte of every pixel.
class AddBlue : public PIG_PictureOperator
{
public:
    explicit AddBlue(uint8_t amount) : m_Amount(amount) {}
    // Copying source first gives destination its size and the untouched channels. The sum wraps at
    // a byte: 250 + 7 becomes 1.
    int32_t PictureOperator_Apply(PIG_Bitmap32& source, PIG_Bitmap32& destination) override
    {
        destination = source;
        for (int32_t i = 0; i < destination.Bitmap_GetWidth() * destination.Bitmap_GetHeight(); ++i)
            destination.Bitmap_GetPixels()[i].b = uint8_t(destination.Bitmap_GetPixels()[i].b + m_Amount);
        return 1;
    }
    // The tests pass temporary operators, which are gone before the run starts, so the sequence
    // needs a copy of its own. The copy comes from new and passes to the caller.
    PIG_PictureOperator* PictureOperator_Clone() const override { return new AddBlue(*this); }
    uint8_t m_Amount;
};

class Failing : public PIG_PictureOperator
{
public:
    // Returns 2 without touching the destination; the run is expected to end with 2 as well and to
    // save nothing.
    int32_t PictureOperator_Apply(PIG_Bitmap32&, PIG_Bitmap32&) override { return 2; }
    PIG_PictureOperator* PictureOperator_Clone() const override { return new Failing(); }
};
} // namespace

TEST(PictureSequence, RunsOperatorsAndSaves)
{
    TempFolder dir;
    const PIG_Bitmap32 source = PatternBitmap(5, 3);
    MOS_FileName in = dir.Name("in.tga");
    ASSERT_EQ(PIG_SaveBitmapToFile(in, source, 0, MOS_StringTemp(), 80), 1);

    // No operators, no destination: the picture stays in the result, bottom row first.
    PIG_PictureSequence plain(nullptr, in, PIG_Picture::NO_PIXEL_LIMIT, 0, MOS_FileName(), 80);
    EXPECT_EQ(plain.PictureSequence_Run(), 1);
    EXPECT_TRUE(SameBitmap(plain.m_Result, source));

    // Three operators: each result feeds the next.
    PIG_PictureSequence three(nullptr, in, PIG_Picture::NO_PIXEL_LIMIT, 0, dir.Name("out.png"), 80);
    // Three different powers of two add up to 7, a sum that changes if one operator is left out or
    // run twice.
    for (uint8_t a : {1, 2, 4}) EXPECT_EQ(three.PictureSequence_AddOperator(AddBlue(a)), 1);
    EXPECT_EQ(three.PictureSequence_Run(), 1);
    EXPECT_EQ(three.m_Result.Bitmap_At(2, 1).b, uint8_t(source.Bitmap_At(2, 1).b + 7));
    PIG_Bitmap32 saved;
    ASSERT_EQ(PIG_LoadFileToBitmap(dir.Name("out.png"), saved, 0, PIG_Picture::NO_PIXEL_LIMIT, 0), 1);
    EXPECT_TRUE(SameBitmap(saved, three.m_Result));
}

TEST(PictureSequence, Failures)
{
    LogCapture log;
    TempFolder dir;
    PIG_PictureSequence empty(nullptr, std::vector<uint8_t>(), PIG_Picture::FORMAT_PNG,
                              PIG_Picture::NO_PIXEL_LIMIT, 0, MOS_FileName(), 80);
    EXPECT_EQ(empty.PictureSequence_Run(), 2);
    EXPECT_TRUE(HasLine(log, "no data given"));

    PIG_PictureSequence garbage(nullptr, std::vector<uint8_t>{1, 2, 3}, PIG_Picture::FORMAT_PNG,
                                PIG_Picture::NO_PIXEL_LIMIT, 0, MOS_FileName(), 80);
    EXPECT_EQ(garbage.PictureSequence_Run(), 2);
    EXPECT_TRUE(HasLine(log, "error creating picture from data"));

    PIG_PictureSequence missing(nullptr, dir.Name("none.png"), PIG_Picture::NO_PIXEL_LIMIT, 0, MOS_FileName(),
                                80);
    EXPECT_EQ(missing.PictureSequence_Run(), 2);
    EXPECT_TRUE(HasLine(log, "error loading picture: "));

    const PIG_Bitmap32 source = PatternBitmap(4, 4);
    MOS_FileName in = dir.Name("in.tga");
    ASSERT_EQ(PIG_SaveBitmapToFile(in, source, 0, MOS_StringTemp(), 80), 1);
    PIG_PictureSequence unwritable(nullptr, in, PIG_Picture::NO_PIXEL_LIMIT, 0, dir.Name("no/such/out.png"),
                                   80);
    unwritable.PictureSequence_AddOperator(AddBlue(1));
    EXPECT_EQ(unwritable.PictureSequence_Run(), 2);
    EXPECT_TRUE(HasLine(log, "could not save picture: "));
    // A failed save does not discard the work: m_Result still holds the operator's output.
    EXPECT_EQ(unwritable.m_Result.Bitmap_At(0, 0).b, uint8_t(source.Bitmap_At(0, 0).b + 1));

    PIG_PictureSequence failing(nullptr, in, PIG_Picture::NO_PIXEL_LIMIT, 0, dir.Name("f.png"), 80);
    failing.PictureSequence_AddOperator(Failing());
    EXPECT_EQ(failing.PictureSequence_Run(), 2);
    // Queued on an executor that was asked to cancel it: the run ends before the first operator.
    MOS_Executor executor(MOS_StringT<24, 1>(u"Pictures"), 0u, 0, 1.0f, 0, 1.0f);
    PIG_PictureSequence ended(nullptr, in, PIG_Picture::NO_PIXEL_LIMIT, 0, dir.Name("e.png"), 80);
    ended.PictureSequence_AddOperator(AddBlue(1));
    executor.Executor_ExecutableRun(&ended, 0, 0, 0, 0.0f);
    ended.Executable_RequestCancel();
    EXPECT_EQ(ended.PictureSequence_Run(), 0);
    // Neither the failed nor the cancelled run may leave bytes in its destination.
    EXPECT_TRUE(dir.Read("f.png").empty());
    EXPECT_TRUE(dir.Read("e.png").empty());
}

TEST(PictureSequence, ConvertHSLToRGB)
{
    struct Case
    {
        // hue is in radians here: pi / 2 is a quarter turn and gives half red with full green.
        // With saturation 0 the hue has no effect and all channels equal the lightness.
        float hue, lightness, saturation, r, g, b;
    } cases[] = {
        {0, 0.5f, 1, 1, 0, 0}, {3.14159265f / 2, 0.5f, 1, 0.5f, 1, 0}, {1, 0.25f, 0, 0.25f, 0.25f, 0.25f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.hue);
        float r, g, b;
        EXPECT_EQ(PIG_ConvertHSLToRGB(c.hue, c.lightness, c.saturation, r, g, b), 1);
        EXPECT_NEAR(r, c.r, 1e-5);
        EXPECT_NEAR(g, c.g, 1e-5);
        EXPECT_NEAR(b, c.b, 1e-5);
    }
}

TEST(PictureSequence, RGBToHSL)
{
    // Channels that differ by no more than this count as grey, with hue and saturation 0. As a
    // power of two it is exact in a float, so 0.5 + spread lies precisely on the limit.
    const float spread = 0.001953125f; // 2^-9
    struct Case
    {
        const char* name;
        // hue is a fraction of a turn here, not radians: green is 1/3. It has to be multiplied by
        // 2 pi before it can go to PIG_ConvertHSLToRGB.
        float r, g, b, hue, lightness, saturation;
    } cases[] = {
        {"grey", 0.5f, 0.5f, 0.5f, 0, 0.5f, 0},
        {"grey within the spread", 0.5f + spread, 0.5f, 0.5f, 0, 0.5f + spread / 2, 0},
        {"just beyond the spread", 0.5f, 0.5f + 2 * spread, 0.5f, 1.0f / 3, 0.5f + spread,
         2 * spread / (1 - 2 * spread)},
        {"red", 1, 0, 0, 0, 0.5f, 1},
        {"green", 0, 1, 0, 1.0f / 3, 0.5f, 1},
        {"blue", 0, 0, 1, 2.0f / 3, 0.5f, 1},
        {"red and green tie", 1, 1, 0, 1.0f / 6, 0.5f, 1},
        {"magenta wraps into the turn", 1, 0, 1, 5.0f / 6, 0.5f, 1},
        {"dark", 0.2f, 0.1f, 0.1f, 0, 0.15f, 1.0f / 3},
        {"light", 1, 0.8f, 0.8f, 0, 0.9f, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        float h = -1, l = -1, s = -1;
        PIG_RGBToHSL(c.r, c.g, c.b, h, l, s);
        // With red as the largest channel, magenta gives (0 - 1) / 6 = -1/6; a full turn is added
        // to keep the hue from going negative, hence 5/6.
        EXPECT_NEAR(h, c.hue, 1e-5);
        EXPECT_NEAR(l, c.lightness, 1e-5);
        // The tolerance is wider because the light case divides 0.2 by 2 - 1.8, and such small
        // differences of floats magnify rounding errors.
        EXPECT_NEAR(s, c.saturation, 1e-4);
    }
}
