// The last node types on the render device: a window holding a video node that plays a 12-frame
// video with two sequences (the second held back while the first plays), a replicator showing five
// copies of the kit button, an anchor whose recorded translation follows the window, and a rich
// text; hiding the window stops the video and showing it again starts from the key frame.
#include "ui/drawing/ui_drawing_support.h"
#include "ui/ui_picture_support.h"
#include "ui/usi_node_anchor3d.h"
#include "ui/usi_node_bounded_group.h"
#include "ui/usi_node_reference.h"
#include "ui/usi_node_rich_text.h"
#include "ui/usi_node_video.h"
#include "vid_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace ui_test;

namespace
{

// Frame f of the video: all 40 x 20 pixels red 20 f (frames 1 to 6) or green 20 f (7 to 12).
Rgb FrameColour(int32_t f)
{
    // Frame 0 is the key frame, the picture passed to MakeVid on its own. Black differs from all
    // twelve later colours, so a restart can't be mistaken for a held frame.
    if (f == 0) return {0, 0, 0};
    return f <= 6 ? Rgb{20 * f, 0, 0} : Rgb{0, 20 * f, 0};
}

// Every frame carries a full set of 800 pixels and an update rectangle covering the whole picture.
// A single wrong pixel in the drawn area therefore shows that the wrong frame is up.
std::vector<uint8_t> TwelveFrames()
{
    constexpr int32_t w = 40, h = 20;
    // Channels are packed without masking, so each must stay within 0 to 255. The brightest, frame
    // 12, is green 240 and packs to 0xFF00F000.
    auto pixel = [](Rgb c) { return 0xFF000000u | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | uint32_t(c[2]); };
    std::vector<vid_writer::Frame> frames;
    for (int32_t f = 1; f <= 12; ++f)
    {
        vid_writer::Frame frame;
        for (int32_t y = 0; y < h; ++y)
        {
            if (y > 0) frame.codes.push_back(0xC000);
            frame.codes.push_back(uint16_t(w));
        }
        frame.codes.push_back(0x8001);
        frame.pixels.assign(size_t(w * h), pixel(FrameColour(f)));
        frame.update = PIG_Rectangle{0, 0, w, h};
        frames.push_back(frame);
    }
    // The ranges exclude their end: {1, 7} is frames 1 to 6 and {7, 13} is 7 to 12, the same split
    // at which FrameColour turns from red to green.
    return vid_writer::MakeVid(w, h, 32, std::vector<uint32_t>(size_t(w * h), pixel(FrameColour(0))), frames,
                               std::vector<vid_writer::Range>{{1, 7}, {7, 13}});
}

class ToolkitCapability : public UiDrawing
{
protected:
    void SetUp() override
    {
        UiDrawing::SetUp();
        m_Ui->m_ClockFlags = 0;
        m_Ui->m_ClockValue = 0.0f;
    }
    // The clock must be set before Update so that the nodes advance to this time, and ReadBack
    // must come last so that the screen checks see this drawing.
    void DrawAt(USI_Node_Window* root, float time)
    {
        m_Ui->m_ClockValue = time;
        root->Update();
        Clear(40, 40, 40);
        Draw(root);
        ReadBack();
    }
    // Half a tick after tick k at 20 per second.
    static float Tick(int32_t k) { return (float(k) + 0.5f) / 20.0f; }
};

TEST_F(ToolkitCapability, AVideoPlaysItsSequencesInTurnAndRestartsFromTheKeyFrame)
{
    // Video names are relative and looked up lower-cased, as in the program's data.
    const std::filesystem::path folder = "tarvo_video_" + std::to_string(::getpid());
    // The process id in the name keeps test processes running at the same time out of each other's
    // folders.
    std::filesystem::create_directories(folder);
    {
        const std::vector<uint8_t> bytes = TwelveFrames();
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the node loads it.
        std::ofstream((folder / "twelve.vid").string(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    auto root = Own(Window("root"));
    auto* window = static_cast<USI_Node_Window*>(root.get());
    auto* video = USI_Node_Video::DynamicCast(m_Ui->CreateObjectByName(u"Video"));
    video->FileName = MOS_FileName((folder / "twelve.vid").string().c_str());
    video->m_Position = {100, 75, 0};
    window->InsertChild(video, -1);
    video->SetSequenceCount(2);
    video->GetSequence(0).StartAutomatically = 1;
    video->GetSequence(1).StartAutomatically = 1;
    video->GetSequence(1).ConflictingSequences = "0";
    video->CreateResources(1);
    ASSERT_NE(video->GetVideo(), nullptr);
    video->OnWindowShown();
    // The held-back sequence starts with a negative counter; the probes below expect its first
    // frame, 7, at tick 7.
    EXPECT_EQ(video->GetSequence(1).FrameCounter, -7);
    // Tick and frame agree up to 12. Ticks 6 and 7 straddle the change of sequence, and tick 14
    // expects the last frame to stay.
    struct Probe
    {
        int32_t tick, frame;
    } probes[] = {{0, 0}, {1, 1}, {3, 3}, {6, 6}, {7, 7}, {9, 9}, {12, 12}, {14, 12}};
    for (const Probe& p : probes)
    {
        SCOPED_TRACE(p.tick);
        DrawAt(window, Tick(p.tick));
        // The bounds are inclusive: 81 to 120 and 66 to 85 are the 40 x 20 pixels around (100,
        // 75).
        ExpectRectangle(81, 66, 120, 85, FrameColour(p.frame));
    }

    // Hidden, the video stands; shown again, the key frame.
    video->OnWindowHidden();
    DrawAt(window, Tick(20));
    EXPECT_EQ(ScreenRgb(100, 75), FrameColour(12));
    // The clock moves before the video is shown, so playback counts from tick 30 and tick 32 gives
    // frame 2.
    m_Ui->m_ClockValue = Tick(30);
    video->OnWindowShown();
    DrawAt(window, Tick(30));
    EXPECT_EQ(ScreenRgb(100, 75), FrameColour(0));
    DrawAt(window, Tick(32));
    EXPECT_EQ(ScreenRgb(100, 75), FrameColour(2));
    // The window tree goes before the folder that holds its video file.
    root.reset();
    std::filesystem::remove_all(folder);
}

TEST_F(ToolkitCapability, AReplicatorShowsFiveKitButtonsAndAnAnchorFollowsItsWindow)
{
    auto root = Own(Window("root"));
    auto* window = static_cast<USI_Node_Window*>(root.get());
    window->m_Position = {100, 75, 0};
    auto* replicator = static_cast<USI_Node_Replicator*>(m_Ui->CreateObjectByName(u"Replicator"));
    replicator->ReplicatorArea = {160, 30};
    replicator->NumOfItems = 5;
    window->InsertChild(replicator, -1);
    auto* item = Window("item");
    replicator->InsertChild(item, -1);
    auto* button = USI_Node_Reference::DynamicCast(m_Ui->CreateObjectByName(u"Reference"));
    button->IncludeFileName = MOS_FileName("gui/kit/button.usi");
    item->InsertChild(button, -1);
    auto* anchor = USI_Node_Anchor3D::DynamicCast(m_Ui->CreateObjectByName(u"Anchor3D"));
    anchor->m_Position = {0, -40, 0};
    window->InsertChild(anchor, -1);
    window->CreateResources(1);
    EXPECT_EQ(replicator->Validate(1), 1);
    replicator->OnWindowShown();
    // Only one item was inserted by hand; the replicator has to bring the count up to NumOfItems.
    ASSERT_EQ(replicator->GetNumOfChildren(), 5);
    DrawAt(window, 1.0f);
    // Five equal cells over a 160-pixel area centred on x = 100 are 32 wide, from 20 to 180, and
    // each sample falls in a different one.
    for (int32_t x : {40, 70, 100, 130, 160})
    {
        SCOPED_TRACE(x);
        EXPECT_NE(ScreenRgb(x, 75), kGrey);
    }
    EXPECT_EQ(ScreenRgb(100, 30), kGrey);
    // The window's position plus the anchor's offset plus a half: 100 + 0 + 0.5 and 75 - 40 + 0.5.
    EXPECT_EQ(anchor->RenderedTransform.origin.x, 100.5f);
    EXPECT_EQ(anchor->RenderedTransform.origin.y, 35.5f);
    // Only the window moves, and the anchor's own offset stays. The recorded transform is checked
    // after another update and draw.
    window->m_Position = {60, 90, 0};
    DrawAt(window, 1.1f);
    EXPECT_EQ(anchor->RenderedTransform.origin.x, 60.5f);
    EXPECT_EQ(anchor->RenderedTransform.origin.y, 50.5f);
}

TEST_F(ToolkitCapability, ARichTextDrawsItsGlyphs)
{
    auto root = Own(Window("root"));
    auto* window = static_cast<USI_Node_Window*>(root.get());
    auto* rich = USI_Node_RichText::DynamicCast(m_Ui->CreateObjectByName(u"RichText"));
    rich->FontName = MOS_FileName("gui/font/sans_12pt");
    rich->TextAreaSize = {160, 40};
    rich->Text = "HHHHHH";
    rich->m_Position = {100, 75, 0};
    window->InsertChild(rich, -1);
    DrawAt(window, 0.0f);
    int32_t lit = 0;
    // The scan covers the 160 x 40 text area around (100, 75). The low threshold asks for visible
    // glyphs without fixing their shapes.
    for (int32_t y = 55; y < 95; ++y)
        for (int32_t x = 20; x < 180; ++x)
            if (ScreenRgb(x, y) != kGrey) ++lit;
    EXPECT_GT(lit, 50);
    // Row 5 lies far above the text area, so it must keep the background across the full width.
    for (int32_t x = 0; x < kWidth; ++x) EXPECT_EQ(ScreenRgb(x, 5), kGrey) << x;
}

} // namespace
