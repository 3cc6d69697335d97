/*
 * Checks the clamp operator alone and as a step of a picture sequence that PIG_PictureModifier
 * runs on its own thread. The operator limits a picture by pixels or by a share of its size, and a
 * sequence loads a file, applies its operators and can save the result. The thread does the work,
 * but the ended event reaches the recorder only through a later Executor_Update, so the test
 * updates, waits for the thread and updates again. The last test covers the static reference to
 * the current modifier.
 */
#include "../picture_test_util.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "picture/bitmap/pig_picture_modifier.h"
#include "picture/pig_picture.h"
#include "picture/pig_picture_sequence.h"
#include "platform/thread_test_util.h"

#include <cfloat>
#include <memory>

TEST(PictureBitmapClamp, Apply)
{
    // Two positive maximum sides are a limit in pixels. If one is zero, the limit is the picture's
    // size times the factors: 400 x 300 with 0.25 and 1.0 may fill 100 x 300. The proportions are
    // kept, so 0.25 applies to both sides, and 100 x 75 is rounded down to the even height 74.
    struct Case
    {
        PIG_Point maximum;
        float fx, fy;
        PIG_Point size, expected;
    } cases[] = {
        {{800, 800}, 0, 0, {1024, 768}, {800, 600}},
        {{800, 800}, 0, 0, {640, 480}, {640, 480}},
        {{0, 0}, 0.5f, 0.5f, {1001, 700}, {500, 350}},
        {{0, 600}, 0.25f, 1.0f, {400, 300}, {100, 74}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.size.x) + "x" + std::to_string(c.size.y));
        PIG_Bitmap32 source = PatternBitmap(c.size.x, c.size.y);
        PIG_Bitmap32 destination;
        EXPECT_EQ(PIG_PictureOperatorClamp(c.maximum, c.fx, c.fy).PictureOperator_Apply(source, destination),
                  1);
        EXPECT_EQ(destination.Bitmap_GetSize(), c.expected);
        if (c.expected == c.size)
        {
            EXPECT_TRUE(SameBitmap(destination, source));
        }
    }

    PIG_Bitmap32 source = PatternBitmap(8, 8), destination;
    // Without a pixel limit, one factor that is not positive disables the operator, although the
    // other is 0.5. Apply then answers 2 instead of 1, and Clone gives null, so a caller has to
    // check its result.
    for (float f : {0.0f, -0.5f})
    {
        PIG_PictureOperatorClamp none({0, 0}, f, 0.5f);
        EXPECT_EQ(none.PictureOperator_Apply(source, destination), 2);
        EXPECT_EQ(none.PictureOperator_Clone(), nullptr);
    }
}

TEST(PictureBitmapClamp, CloneKeepsPixelOrRelativeSize)
{
    PIG_Bitmap32 source = PatternBitmap(1024, 768), destination;
    // The operator is a temporary that is gone after this statement, so the clone must hold its
    // own settings. The pixel limit takes precedence over the factors, which would have given a
    // much smaller picture.
    std::unique_ptr<PIG_PictureOperator> pixels(
        PIG_PictureOperatorClamp({800, 800}, 0.1f, 0.1f).PictureOperator_Clone());
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->PictureOperator_Apply(source, destination), 1);
    EXPECT_EQ(destination.Bitmap_GetSize(), (PIG_Point{800, 600}));

    // Half the width and a quarter of the height allow 512 x 192. The height is the tighter limit,
    // so the whole picture shrinks to a quarter, 256 x 192.
    std::unique_ptr<PIG_PictureOperator> relative(
        PIG_PictureOperatorClamp({0, 0}, 0.5f, 0.25f).PictureOperator_Clone());
    ASSERT_TRUE(relative);
    EXPECT_EQ(relative->PictureOperator_Apply(source, destination), 1);
    EXPECT_EQ(destination.Bitmap_GetSize(), (PIG_Point{256, 192}));
}

namespace
{
// Notes each ended event at the same index in three lists. The size is copied during the call, so
// the checks later need only compare sequence pointers and never follow them.
class EndedRecorder : public RTTI_Node
{
public:
    void OnEnded(const EVS_RecordT<const MOS_Executable::EXECUTABLE_RESULT, const PIG_PictureSequence*>& r)
    {
        results.push_back(r.Arg<0>());
        sequences.push_back(r.Arg<1>());
        sizes.push_back(r.Arg<1>() ? r.Arg<1>()->m_Result.Bitmap_GetSize() : PIG_Point{});
    }
    std::vector<int> results;
    std::vector<const PIG_PictureSequence*> sequences;
    std::vector<PIG_Point> sizes;
    EVS_HandlerTemplate<EndedRecorder> handler;
};
} // namespace

TEST(PictureBitmapModifier, RunsSequencesOnAThreadAndReportsOnTheCaller)
{
    OS_Thread::Thread_SetMainThread();
    ManualClock clock;
    TempFolder dir;
    ASSERT_EQ(PIG_SaveBitmapToFile(dir.Name("in.png"), PatternBitmap(40, 30), 0, MOS_StringTemp(), 80), 1);

    PIG_PictureModifier modifier(MOS_StringT<24, 1>(u"Pictures"), 1, 86400.0f);
    EXPECT_EQ(PIG_PictureModifier::GetStaticReference().Get(), &modifier);
    EndedRecorder recorder;
    EVS_Connect(modifier.PictureSequenceEnded, &modifier, &recorder, recorder.handler,
                &EndedRecorder::OnEnded, 0);

    auto* good = new PIG_PictureSequence(nullptr, dir.Name("in.png"), PIG_Picture::NO_PIXEL_LIMIT, 0,
                                         dir.Name("out.jpg"), 80);
    // The operator passed in is a temporary, so the sequence has to keep a copy of its own.
    ASSERT_EQ(good->PictureSequence_AddOperator(PIG_PictureOperatorClamp({20, 20})), 1);
    auto* bad = new PIG_PictureSequence(nullptr, dir.Name("none.png"), PIG_Picture::NO_PIXEL_LIMIT, 0,
                                        MOS_FileName(), 80);
    EXPECT_NE(modifier.PictureModifier_Run(good, 1, 0), MOS_Executable::GetInvalidIdentifier());
    EXPECT_NE(modifier.PictureModifier_Run(bad, 1, 1), MOS_Executable::GetInvalidIdentifier());

    // The clock is moved by hand, with a small step before each update. This first update gets the
    // single thread going.
    clock.Advance(0.001);
    modifier.Executor_Update(FLT_MAX);
    EXPECT_EQ(modifier.Executor_GetThreadCount(-1), 1);
    // Both outcomes are counted, because one sequence is meant to fail.
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            return modifier.Executor_GetStateCount(MOS_Executable::ES_ENDED_SUCCEEDED) +
                       modifier.Executor_GetStateCount(MOS_Executable::ES_ENDED_FAILED) ==
                   2;
        }));
    // The thread must also be idle again before the test goes on, so that it is finished with both
    // sequences.
    ASSERT_TRUE(WaitUntil([&] { return modifier.Executor_GetThreadCount(MOS_Executor::THREAD_IDLE) == 1; }));
    EXPECT_TRUE(recorder.results.empty()); // reported only by the owner's update
    clock.Advance(0.001);
    modifier.Executor_Update(FLT_MAX);

    // The events come in the order of the runs: 1 for the sequence that succeeded, 2 for the one
    // whose input file is missing.
    ASSERT_EQ(recorder.results, (std::vector<int>{1, 2}));
    EXPECT_EQ(recorder.sequences[0], good);
    EXPECT_EQ(recorder.sequences[1], bad);
    EXPECT_EQ(recorder.sizes[0], (PIG_Point{20, 14}));
    PIG_Bitmap32 saved;
    // Only the size is compared, since the JPEG does not keep the pixels exactly.
    ASSERT_EQ(PIG_LoadFileToBitmap(dir.Name("out.jpg"), saved, 0, PIG_Picture::NO_PIXEL_LIMIT, 0), 1);
    EXPECT_EQ(saved.Bitmap_GetSize(), (PIG_Point{20, 14}));
    // This sequence was run with 0 as the last argument and is still the test's to delete. The
    // other was run with 1 and is not touched again.
    delete good;
}

TEST(PictureBitmapModifier, SecondInstanceLogsAndBecomesCurrent)
{
    LogCapture log;
    SwitchTable switches;
    switches.m_Values["-PIG_PictureModifier"] = "e";
    auto first = std::make_unique<PIG_PictureModifier>(MOS_StringT<24, 1>(u"One"), 0, 1.0f);
    EXPECT_FALSE(HasLine(log, "only one instance of modifier allowed"));
    auto second = std::make_unique<PIG_PictureModifier>(MOS_StringT<24, 1>(u"Two"), 0, 1.0f);
    EXPECT_TRUE(HasLine(log, "[ERROR] PIG_PictureModifier::PIG_PictureModifier"));
    EXPECT_TRUE(HasLine(log, "only one instance of modifier allowed"));
    EXPECT_EQ(PIG_PictureModifier::GetStaticReference().Get(), second.get());
    // The older instance goes first. Its destructor must not clear a reference that already points
    // to the newer one; only the end of the current instance empties it.
    first.reset();
    EXPECT_EQ(PIG_PictureModifier::GetStaticReference().Get(), second.get());
    second.reset();
    EXPECT_FALSE(PIG_PictureModifier::GetStaticReference());
}
