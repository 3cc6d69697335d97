// Video nodes as traces of frame ticks on videos whose frame f lights pixel f - 1 (so the frames
// decoded by a draw show as the pixels it lit): waits, play and end of a sequence, loops, conflicts,
// catching up, sharing through the cache, settings through layouts, archives and clones, and
// hostile videos and settings.
#include "ui/usi_node_video.h"

#include "picture/pig_video.h"
#include "ui/layout_test_support.h"
#include "ui/ui_text_support.h"
#include "vid_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace ui_test;

namespace
{

constexpr int32_t kWidth = 64;

// A 16-bit video kWidth x 1 with the frames 1 to count, frame f writing f at pixel f - 1.
std::vector<uint8_t> CountingVid(int32_t count, const std::vector<vid_writer::Range>& ranges)
{
    std::vector<vid_writer::Frame> frames;
    for (int32_t f = 1; f <= count; ++f)
    {
        vid_writer::Frame frame;
        // Frame 5 gets the first code 0x4004, the single pixel value 5 and an update rectangle
        // from x 4 to 5. The pixel index shares its code with the bit 0x4000, which works for
        // indices up to the 63 that kWidth allows.
        frame.codes = {uint16_t(0x4000 | (f - 1)), 0x0001, 0x8001};
        frame.pixels = {uint32_t(f)};
        frame.update = PIG_Rectangle{f - 1, 0, f, 1};
        frames.push_back(frame);
    }
    // The key picture is all zeros and frame numbers start at 1, so any pixel that is not zero was
    // written by a frame, and its value names that frame.
    return vid_writer::MakeVid(kWidth, 1, 16, std::vector<uint32_t>(size_t(kWidth), 0u), frames, ranges);
}

class VideoTest : public LayoutTest
{
protected:
    void SetUp() override
    {
        LayoutTest::SetUp();
        m_Device->m_ClockFlags = 0;
        Clock(0.0f);
    }
    void TearDown() override
    {
        USI_Node::Debug_NoVideo = 0;
        LayoutTest::TearDown();
    }
    void WriteVid(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        Write(path, std::string(bytes.begin(), bytes.end()));
    }
    void Clock(float time) { m_Device->m_ClockValue = time; }
    USI_Node_Video* NewVideo(const char* file)
    {
        auto* video = Make<USI_Node_Video>("Video", "vid");
        video->FileName = MOS_FileName(file);
        return video;
    }
    // Draws half a tick after tick k of the clock (so k ticks have passed since time 0) and answers
    // the frames the draw decoded, from the pixels it lit.
    std::vector<int32_t> DrawTick(USI_Node_Video* video, int32_t k)
    {
        PIG_Bitmap16& picture = video->GetPicture16();
        // The picture keeps what earlier draws wrote, so the row is cleared first; without this,
        // old frames would be reported again.
        for (int32_t x = 0; x < picture.Bitmap_GetWidth(); ++x) picture.Bitmap_At(x, 0) = 0;
        // The factor assumes 20 frames a second. Tick 3 gives 0.175 s, midway between the ticks at
        // 0.15 and 0.20, so rounding in the float time cannot add or drop a tick.
        Clock((float(k) + 0.5f) / 20.0f);
        video->Render();
        std::vector<int32_t> frames;
        // Read from left to right, the frames come out in ascending order whatever order they were
        // decoded in, and a frame decoded twice shows once.
        for (int32_t x = 0; x < picture.Bitmap_GetWidth(); ++x)
            if (picture.Bitmap_At(x, 0)) frames.push_back(picture.Bitmap_At(x, 0));
        return frames;
    }
    CON_Cache& Cache() { return m_Device->Device_GetRenderer()->m_VideoCache; }
};

// One second is 20 ticks, and a sequence without a wait stands at -1, so the counter starts at
// -21. Each tick adds 1: tick 20 brings it to -1, which still draws nothing, and tick 21 to 0,
// which decodes frame 1.
TEST_F(VideoTest, AWaitOfOneSecondStartsTheSequenceOnTheTwentyFirstTick)
{
    WriteVid("v/a.vid", CountingVid(10, {{1, 11}}));
    auto node = Own(NewVideo("v/a.vid"));
    auto* video = static_cast<USI_Node_Video*>(node.get());
    video->SetSequenceCount(1);
    video->GetSequence(0).WaitTimeStart = 1.0f;
    video->GetSequence(0).StartAutomatically = 1;
    video->CreateResources(1);
    ASSERT_NE(video->GetVideo(), nullptr);
    video->OnWindowShown();
    EXPECT_EQ(video->GetSequence(0).FrameCounter, -21);
    for (int32_t k = 1; k <= 20; ++k) EXPECT_TRUE(DrawTick(video, k).empty()) << k;
    EXPECT_EQ(DrawTick(video, 21), std::vector<int32_t>{1});
}

TEST_F(VideoTest, ANegativeIntervalSpreadsTheWaitsAroundTheStart)
{
    WriteVid("v/a.vid", CountingVid(10, {{1, 11}}));
    auto node = Own(NewVideo("v/a.vid"));
    auto* video = static_cast<USI_Node_Video*>(node.get());
    video->CreateResources(1);
    USI_Node_Video::Sequence& s = video->GetSequence(0);
    s.WaitTimeStart = 2.0f;
    s.WaitTimeStartInterval = -0.5f;
    int32_t lowest = 0, highest = -1000;
    for (int i = 0; i < 400; ++i)
    {
        s.Active = 0;
        video->ScheduleSequence(0, 0.0f);
        lowest = std::min(lowest, s.FrameCounter);
        highest = std::max(highest, s.FrameCounter);
    }
    // Waits in [1.5, 2.5) seconds: 30 to 49 whole ticks.
    EXPECT_EQ(highest, -31);
    // With n ticks of wait the counter is -1 - n, so 30 ticks give -31 and 49 give -50. If the
    // waits spread evenly over these 20 tick counts, 400 passes miss a given end about once in a
    // billion runs.
    EXPECT_EQ(lowest, -50);
}

TEST_F(VideoTest, ASequencePlaysItsFramesAndDecodesTheLastOnTheTickItEnds)
{
    // The end of a range is exclusive: {30, 40} plays the ten frames 30 to 39.
    WriteVid("v/a.vid", CountingVid(40, {{30, 40}}));
    for (int32_t looped : {0, 1})
    {
        SCOPED_TRACE(looped);
        auto node = Own(NewVideo("v/a.vid"));
        auto* video = static_cast<USI_Node_Video*>(node.get());
        video->CreateResources(1);
        USI_Node_Video::Sequence& s = video->GetSequence(0);
        s.StartAutomatically = 1;
        s.Looped = looped;
        Clock(0.0f);
        video->OnWindowShown();
        EXPECT_EQ(s.FrameCounter, -1);
        for (int32_t k = 0; k < 9; ++k)
        {
            EXPECT_EQ(DrawTick(video, k + 1), std::vector<int32_t>{30 + k}) << k;
            EXPECT_EQ(s.FrameCounter, k);
        }
        // Counter 9 is the last of ten: this draw decodes frame 39 and ends the sequence at once,
        // leaving the counter at -1 rather than 9. A looped sequence stays active, so the next
        // tick decodes frame 30 with no gap; the other decodes nothing.
        EXPECT_EQ(DrawTick(video, 10), std::vector<int32_t>{39});
        EXPECT_EQ(s.Active, looped);
        EXPECT_EQ(s.FrameCounter, -1);
        EXPECT_EQ(DrawTick(video, 11), looped ? std::vector<int32_t>{30} : std::vector<int32_t>{});
    }
}

TEST_F(VideoTest, ALoopIsScheduledAgainWithTheRepeatWaitAdded)
{
    WriteVid("v/a.vid", CountingVid(4, {{1, 3}}));
    auto node = Own(NewVideo("v/a.vid"));
    auto* video = static_cast<USI_Node_Video*>(node.get());
    video->CreateResources(1);
    USI_Node_Video::Sequence& s = video->GetSequence(0);
    s.StartAutomatically = 1;
    s.Looped = 1;
    s.WaitTimeRepeat = 0.5f;
    video->OnWindowShown();
    DrawTick(video, 1); // counter 0
    DrawTick(video, 2); // ends; again with a wait of 10 ticks
    EXPECT_EQ(s.Active, 1);
    // Half a second is 10 ticks, so the counter goes to -1 - 10 = -11; without the repeat wait it
    // would return to -1.
    EXPECT_EQ(s.FrameCounter, -11);
}

TEST_F(VideoTest, AConflictingSequenceWaitsUntilTheTickAfterTheOtherEnds)
{
    WriteVid("v/a.vid", CountingVid(20, {{1, 11}, {11, 21}}));
    auto node = Own(NewVideo("v/a.vid"));
    auto* video = static_cast<USI_Node_Video*>(node.get());
    video->SetSequenceCount(2);
    video->GetSequence(1).ConflictingSequences = "0";
    video->CreateResources(1);
    USI_Node_Video::Sequence& a = video->GetSequence(0);
    a.Active = 1;
    a.FrameCounter = 3;
    video->ScheduleSequence(1, 0.0f);
    // Sequence 0 is at 3 of a length of 10, so it ends at counter 9, six ticks from now. Starting
    // at -7, sequence 1 reaches -1 on that tick and decodes its first frame one tick later.
    EXPECT_EQ(video->GetSequence(1).FrameCounter, -7);

    // Indices outside the sequences name none.
    for (const char* list : {"99", "-1", "99,-1,0"})
    {
        SCOPED_TRACE(list);
        USI_Node_Video::Sequence& b = video->GetSequence(1);
        b.ConflictingSequences = list;
        b.Active = 0;
        // CreateResources runs again after the list has changed and before the sequence is
        // scheduled. Sequence 0 must still be active at 3 afterwards, or the last list could not
        // give -7.
        video->CreateResources(1);
        video->ScheduleSequence(1, 0.0f);
        EXPECT_EQ(b.FrameCounter, std::string(list).find('0') != std::string::npos ? -7 : -1);
    }
}

TEST_F(VideoTest, ConflictListsParseToIndices)
{
    // Text without a number and an empty field between two commas both give 0, while a trailing
    // comma and an empty list add nothing. Negative numbers are kept by the parser; they just name
    // no sequence later.
    struct Case
    {
        const char* text;
        std::vector<int32_t> indices;
    } cases[] = {{" 2, 5", {2, 5}}, {"x", {0}}, {"3,", {3}}, {"", {}}, {"-4,,7", {-4, 0, 7}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(USI_Node_Video::ParseConflicts(MOS_StringT<24, 1>(c.text)), c.indices);
    }
}

TEST_F(VideoTest, ALateDrawCatchesUpEveryFramePassed)
{
    WriteVid("v/a.vid", CountingVid(50, {{1, 51}}));
    auto node = Own(NewVideo("v/a.vid"));
    auto* video = static_cast<USI_Node_Video*>(node.get());
    video->CreateResources(1);
    video->GetSequence(0).StartAutomatically = 1;
    video->OnWindowShown();
    // 2 s later: 40 ticks, the counter at 39, frames 1 to 40 decoded.
    Clock(2.01f);
    PIG_Bitmap16& picture = video->GetPicture16();
    video->Render();
    EXPECT_EQ(video->GetSequence(0).FrameCounter, 39);
    for (int32_t x = 0; x < kWidth; ++x) EXPECT_EQ(picture.Bitmap_At(x, 0), x < 40 ? x + 1 : 0) << x;
    // The tick time is a whole number of ticks, 40 / 20, and not the draw time 2.01, so the 0.01 s
    // left over counts toward the next tick.
    EXPECT_FLOAT_EQ(video->LastTickTime, 2.0f);
}

TEST_F(VideoTest, TheFileDecidesTheNumberOfSequencesAndNodesShareTheVideo)
{
    WriteVid("v/a.vid", CountingVid(6, {{1, 3}, {3, 5}, {5, 7}}));
    auto first = Own(NewVideo("v/a.vid"));
    auto* a = static_cast<USI_Node_Video*>(first.get());
    a->SetSequenceCount(5);
    a->GetSequence(0).Name = "kept";
    a->CreateResources(1);
    EXPECT_EQ(a->GetSequenceCount(), 3);
    EXPECT_EQ(Narrow(a->GetSequence(0).Name), "kept");
    EXPECT_EQ(a->GetSequence(2).FirstFrame, 5);
    EXPECT_EQ(a->GetSequence(2).EndFrame, 7);
    MAT_Vector2 offset, size;
    ASSERT_EQ(a->GetExtent(offset, size), 1);
    // The video is centred on the node: 64 pixels wide, it runs from -32 to 32. Picking includes
    // the edge, so x = 32 hits and 32.5 misses.
    EXPECT_EQ(offset.x, -32.0f);
    EXPECT_EQ(size.y, 1.0f);
    EXPECT_EQ(a->PickNode({32, 0.5f, 0}, 0), a);
    EXPECT_EQ(a->PickNode({32.5f, 0, 0}, 0), nullptr);

    // The other case and the backslash name the same file, so the cache finds the entry made by
    // the first node and counts a second reference.
    auto second = Own(NewVideo("V\\A.vid"));
    auto* b = static_cast<USI_Node_Video*>(second.get());
    b->CreateResources(1);
    EXPECT_EQ(b->CacheHandle, a->CacheHandle);
    EXPECT_EQ(b->GetVideo(), a->GetVideo());
    EXPECT_EQ(Cache().GetReferenceCount(a->CacheHandle), 2);
    const int32_t handle = a->CacheHandle;
    a->ReleaseResources();
    EXPECT_EQ(a->GetVideo(), nullptr);
    EXPECT_NE(Cache().GetData(handle), nullptr);
    // Destroying the second node drops the last reference, and only then does the cache let the
    // video go. The pointer b must not be used from here on.
    second.reset();
    EXPECT_EQ(Cache().GetData(handle), nullptr);
    // Created again after the release, the node loads the file again.
    a->CreateResources(1);
    EXPECT_NE(a->GetVideo(), nullptr);
}

TEST_F(VideoTest, HidingStopsEverySequenceWhereItStandsAndShowingRestartsFromTheKeyFrame)
{
    WriteVid("v/a.vid", CountingVid(10, {{1, 11}}));
    auto node = Own(NewVideo("v/a.vid"));
    auto* video = static_cast<USI_Node_Video*>(node.get());
    video->CreateResources(1);
    video->GetSequence(0).StartAutomatically = 1;
    video->OnWindowShown();
    DrawTick(video, 1);
    DrawTick(video, 2);
    video->OnWindowHidden();
    EXPECT_EQ(video->GetSequence(0).Active, 0);
    EXPECT_EQ(video->GetSequence(0).FrameCounter, 1);
    EXPECT_TRUE(DrawTick(video, 3).empty());
    // The mark must be gone after OnWindowShown, which proves that the picture was written again
    // and not just left as it stood.
    video->GetPicture16().Bitmap_At(0, 0) = 99;
    Clock(3.0f);
    video->OnWindowShown();
    EXPECT_EQ(video->GetPicture16().Bitmap_At(0, 0), 0); // the key frame again
    EXPECT_EQ(video->GetSequence(0).Active, 1);
}

TEST_F(VideoTest, TheNoVideoSwitchPlaysTheStandInVideo)
{
    ASSERT_TRUE(MountDataBig());
    USI_Node::Debug_NoVideo = 1;
    WriteVid("v/a.vid", CountingVid(4, {{1, 3}}));
    auto node = Own(NewVideo("v/a.vid"));
    auto* video = static_cast<USI_Node_Video*>(node.get());
    video->CreateResources(1);
    EXPECT_EQ(Std(video->FileName.FileName_GetFullName()), u"gui\\video\\dbg_novid.vid");
    const PIG_Video* stand = video->GetVideo();
    ASSERT_NE(stand, nullptr);
    EXPECT_EQ(stand->m_Width, 32);
    EXPECT_EQ(stand->m_Height, 32);
    EXPECT_EQ(stand->m_Is16Bit, 1);
    EXPECT_EQ(stand->GetFrameCount() + 1, 8);
    ASSERT_EQ(video->GetSequenceCount(), 1);
    EXPECT_EQ(video->GetSequence(0).GetLength(), 8);
    // It plays: each frame lights the next band of rows.
    video->GetSequence(0).StartAutomatically = 1;
    video->OnWindowShown();
    // 0.175 s is 3.5 ticks, which brings the counter from -1 to 2. Eight frames over 32 rows make
    // bands of 4, so the third frame reaches rows 8 to 11 and row 12 still differs.
    Clock(0.5f / 20.0f + 0.05f * 3);
    video->Render();
    EXPECT_EQ(video->GetSequence(0).FrameCounter, 2);
    EXPECT_NE(video->GetPicture16().Bitmap_At(0, 8), video->GetPicture16().Bitmap_At(0, 12));
}

TEST_F(VideoTest, AMissingVideoFailsValidationAndAnswersNothing)
{
    auto node = Own(NewVideo("v/none.vid"));
    auto* video = static_cast<USI_Node_Video*>(node.get());
    ExpectStop([&] { video->Validate(1); }, u"Video [vid] Consistency Failure", u"Video 'v/none.vid' not found.");
    video->SetSequenceCount(2);
    video->GetSequence(0).StartAutomatically = 1;
    video->CreateResources(1);
    EXPECT_EQ(video->GetVideo(), nullptr);
    EXPECT_EQ(video->GetSequenceCount(), 0);
    EXPECT_EQ(video->PickNode({0, 0, 0}, 1), nullptr);
    MAT_Vector2 offset, size;
    EXPECT_EQ(video->GetExtent(offset, size), 0);
    video->OnWindowShown();
    video->Render();
    WriteVid("v/none.vid", CountingVid(1, {{0, 2}}));
    EXPECT_EQ(video->Validate(1), 1);
}

TEST_F(VideoTest, HostileRangesAndRatesNeverReachTheDecoder)
{
    // Five frames allow an exclusive end of up to 6. The ranges are, in order, one that ends
    // beyond that, an empty one, a reversed one, one with a negative start, and {1, 6}, the only
    // one that may play.
    WriteVid("v/h.vid", CountingVid(5, {{2, 9}, {3, 3}, {4, 1}, {-1, 2}, {1, 6}}));
    auto node = Own(NewVideo("v/h.vid"));
    auto* video = static_cast<USI_Node_Video*>(node.get());
    video->SetSequenceCount(5);
    for (int32_t j = 0; j < 5; ++j) video->GetSequence(j).StartAutomatically = 1;
    video->CreateResources(1);
    ASSERT_EQ(video->GetSequenceCount(), 5);
    video->OnWindowShown();
    for (int32_t j = 0; j < 4; ++j)
    {
        SCOPED_TRACE(j);
        EXPECT_EQ(video->GetSequence(j).Active, 0);
        EXPECT_EQ(video->GetSequence(j).FrameCounter, -1);
    }
    EXPECT_EQ(video->GetSequence(4).Active, 1);
    for (int32_t k = 1; k <= 12; ++k) DrawTick(video, k);
    EXPECT_EQ(video->GetSequence(4).Active, 0);

    for (float rate : {0.0f, -5.0f, std::nanf("")})
    {
        SCOPED_TRACE(rate);
        video->FramesPerSecond = rate;
        video->GetSequence(4).Active = 0;
        video->ScheduleSequence(4, 0.0f);
        const int32_t counter = video->GetSequence(4).FrameCounter;
        Clock(100.0f);
        // With a rate of zero, below zero or NaN no tick can be counted, so 100 s must leave the
        // counter alone. The tick time has to stay finite, because an infinite or NaN value would
        // spoil every later time difference.
        video->Render();
        EXPECT_EQ(video->GetSequence(4).FrameCounter, counter);
        EXPECT_TRUE(std::isfinite(video->LastTickTime));
    }
}

TEST_F(VideoTest, TheSettingsTravelThroughLayoutsArchivesAndClones)
{
    WriteVid("v/a.vid", CountingVid(4, {{1, 3}, {3, 5}}));
    auto node = Own(NewVideo("v/a.vid"));
    auto* video = static_cast<USI_Node_Video*>(node.get());
    video->FramesPerSecond = 12.5f;
    video->SetSequenceCount(2);
    USI_Node_Video::Sequence& s = video->GetSequence(1);
    s.Name = "blink";
    s.StartAutomatically = 1;
    s.Looped = 1;
    s.WaitTimeStart = 1.5f;
    s.WaitTimeStartInterval = 0.25f;
    s.WaitTimeRepeat = 3.0f;
    s.ConflictingSequences = "0";
    // A failed ASSERT returns from the lambda only, so the other forms are still checked. The
    // floats used are exact in binary (12.5, 1.5, 0.25, 3.0), which is why plain equality works
    // even after the trip through text.
    auto check = [](USI_Node* node)
    {
        auto* copy = USI_Node_Video::DynamicCast(node);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(Std(copy->FileName.FileName_GetFullName()), u"v/a.vid");
        EXPECT_EQ(copy->FramesPerSecond, 12.5f);
        ASSERT_EQ(copy->GetSequenceCount(), 2);
        const USI_Node_Video::Sequence& c = copy->GetSequence(1);
        EXPECT_EQ(Narrow(c.Name), "blink");
        EXPECT_EQ(c.StartAutomatically, 1);
        EXPECT_EQ(c.Looped, 1);
        EXPECT_EQ(c.WaitTimeStart, 1.5f);
        EXPECT_EQ(c.WaitTimeStartInterval, 0.25f);
        EXPECT_EQ(c.WaitTimeRepeat, 3.0f);
        EXPECT_EQ(Narrow(c.ConflictingSequences), "0");
    };
    auto clone = Own(video->Clone());
    check(clone.get());
    EXPECT_EQ(USI_Node_Video::DynamicCast(clone.get())->GetVideo(), nullptr);
    auto read = Own(m_Device->CreateObjectByName(u"Video"));
    RoundTrip(video, *read);
    check(read.get());
    auto loaded = Own(LoadTree(m_Device, SaveTree(video)));
    check(loaded.get());
    EXPECT_NE(SaveTree(video).find("Sequence1_Sublist"), std::string::npos);

    // A sequence count beyond what the archive holds marks it corrupt and changes nothing.
    RTI_Archive size(RTI_Archive::MODE_SIZE, nullptr, 0);
    auto empty = Own(NewVideo("v/a.vid"));
    empty->RTI_Serialize(size);
    std::vector<uint8_t> bytes(size_t(size.Archive_GetByteCount()));
    RTI_Archive out(RTI_Archive::MODE_WRITE, bytes.data(), int64_t(bytes.size()));
    empty->RTI_Serialize(out);
    const int32_t huge = 0x7FFFFFFF;
    // A node without sequences ends its archive with the sequence count, so the last four bytes
    // are that count; they change from 0 to 0x7FFFFFFF with no sequence data behind them.
    std::memcpy(bytes.data() + bytes.size() - 4, &huge, 4);
    RTI_Archive in(RTI_Archive::MODE_READ, bytes.data(), int64_t(bytes.size()));
    auto hostile = Own(m_Device->CreateObjectByName(u"Video"));
    hostile->RTI_Serialize(in);
    EXPECT_TRUE(in.Archive_IsCorrupt());
    EXPECT_EQ(USI_Node_Video::DynamicCast(hostile.get())->GetSequenceCount(), 0);
}

} // namespace
