/*
 * Tests PIG_Video on small files built by vid_writer::MakeVid, written to a temporary folder and
 * loaded from there. Frame 0 is the full key picture, and the later frames are deltas made of
 * control words, new pixels and an update rectangle. The deltas are decoded in order into one
 * bitmap, since they carry just the changed pixels. Damaged files show which errors stop the load
 * and which appear when a frame is decoded.
 */
#include "picture/pig_video.h"
#include "picture_test_util.h"
#include "vid_writer.h"

namespace
{
using vid_writer::MakeVid;
using VidFrame = vid_writer::Frame;
} // namespace

TEST(PictureVideo, KeyAndDeltaFrames)
{
    TempFolder dir;
    // 3 x 2, 32-bit. Frame 1 changes (1,0); frame 2 skips all lines; frame 3 changes row 1 from column 1.
    const std::vector<uint32_t> key = {1, 2, 3, 4, 5, 6};
    // The two top bits of a control word choose the action and the rest is a count: 0x0001 copies
    // one pixel, 0x4001 skips one, 0x8002 passes two lines, 0xC001 goes to the next line at column
    // 1. So frame 1 skips pixel 1 and replaces 2 by 20, and frame 3 puts 50 and 60 over 5 and 6.
    const std::vector<VidFrame> frames = {
        {{0x4001, 0x0001, 0x8002}, {20}, {1, 0, 2, 1}},
        {{0x8002}, {}, {0, 0, 0, 0}},
        {{0x0000, 0x4000, 0xC001, 0x0002, 0xC000}, {50, 60}, {1, 1, 3, 2}},
    };
    dir.Write("v.vid", MakeVid(3, 2, 32, key, frames));
    PIG_Video video;
    ASSERT_TRUE(video.Load(dir.Name("v.vid")));
    // Counts the deltas without the key picture, so indexes 0 to 3 can be decoded and 4 is
    // refused.
    EXPECT_EQ(video.GetFrameCount(), 3);
    EXPECT_EQ(video.m_Ranges.size(), 1u);
    PIG_Rectangle whole = video.GetUpdateRectangle(0);
    EXPECT_EQ(whole.right, 3);
    EXPECT_EQ(whole.bottom, 2);
    EXPECT_EQ(video.GetUpdateRectangle(3).left, 1);

    PIG_Bitmap32 out;
    ASSERT_TRUE(video.DecompressFrame_2(0, out));
    auto words = [&]()
    {
        std::vector<uint32_t> w;
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 3; ++x) w.push_back(PIG_PixelWord(out.Bitmap_At(x, y)));
        return w;
    };
    EXPECT_EQ(words(), key);
    ASSERT_TRUE(video.DecompressFrame_2(1, out));
    EXPECT_EQ(words(), (std::vector<uint32_t>{1, 20, 3, 4, 5, 6}));
    ASSERT_TRUE(video.DecompressFrame_2(2, out));
    ASSERT_TRUE(video.DecompressFrame_2(3, out));
    EXPECT_EQ(words(), (std::vector<uint32_t>{1, 20, 3, 4, 50, 60}));
    // The 16-bit call refuses a 32-bit video.
    PIG_Bitmap16 wrong;
    EXPECT_FALSE(video.DecompressFrame(1, wrong));
    EXPECT_FALSE(video.DecompressFrame_2(4, out));
}

TEST(PictureVideo, SixteenBitAndHostileFiles)
{
    TempFolder dir;
    dir.Write("s.vid", MakeVid(2, 1, 16, {0x1234, 0xABCD}, {{{0x4001, 0x0001, 0x8001}, {0x5555}, {}}}, 0));
    PIG_Video video;
    ASSERT_TRUE(video.Load(dir.Name("s.vid")));
    PIG_Bitmap16 out;
    ASSERT_TRUE(video.DecompressFrame(0, out));
    EXPECT_EQ(out.Bitmap_At(1, 0), 0xABCD);
    ASSERT_TRUE(video.DecompressFrame(1, out));
    EXPECT_EQ(out.Bitmap_At(1, 0), 0x5555);

    // A bad delta does not stop the load: frame 0 still decodes and frame 1 is refused. The first
    // case copies 3 pixels into a row of 2, the second asks for 2 pixels where 1 is stored. Bad
    // sizes, versions and formats fail in Load.
    struct Case
    {
        const char* name;
        std::vector<uint8_t> file;
        bool loads;
    } cases[] = {
        {"copy beyond the width", MakeVid(2, 1, 32, {1, 2}, {{{0x0003}, {1, 2, 3}, {}}}), true},
        {"copy beyond the pixels", MakeVid(2, 1, 32, {1, 2}, {{{0x0002}, {1}, {}}}), true},
        {"words end early", MakeVid(2, 2, 32, {1, 2, 3, 4}, {{{0x4001}, {}, {}}}), true},
        {"new line beyond the width", MakeVid(2, 2, 32, {1, 2, 3, 4}, {{{0xC009}, {}, {}}}), true},
        {"huge size", MakeVid(40000, 40000, 32, {}, {}), false},
        {"zero width", MakeVid(0, 2, 32, {}, {}), false},
        {"zero height", MakeVid(2, 0, 16, {}, {}), false},
        {"wrong version", {2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 0}, false},
        {"wrong format", {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0}, false},
    };
    LogCapture log;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dir.Write("h.vid", c.file);
        PIG_Video v;
        ASSERT_EQ(v.Load(dir.Name("h.vid")), c.loads);
        if (!c.loads) continue;
        PIG_Bitmap32 b;
        ASSERT_TRUE(v.DecompressFrame_2(0, b));
        EXPECT_FALSE(v.DecompressFrame_2(1, b));
    }
    EXPECT_TRUE(HasLine(log, "Wrong file version"));
    EXPECT_TRUE(HasLine(log, "Wrong pixel format"));

    // Every prefix of a valid file loads or fails without faults.
    const std::vector<uint8_t> whole = MakeVid(2, 1, 32, {1, 2}, {{{0x4001, 0x0001}, {7}, {}}});
    // n stops one short of the full size, so each prefix, the empty one included, lacks at least
    // the last byte and must be refused.
    for (size_t n = 0; n < whole.size(); ++n)
    {
        dir.Write("p.vid", std::vector<uint8_t>(whole.begin(), whole.begin() + long(n)));
        PIG_Video v;
        EXPECT_FALSE(v.Load(dir.Name("p.vid")));
    }
}
