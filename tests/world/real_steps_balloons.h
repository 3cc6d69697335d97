// The real program's balloons on the screen: the room's chat balloons in their column and the
// notification balloon of the top-right stack.
#pragma once

#include "real_run.h"

namespace
{
// The room's chat balloons as the shipped placement (the column at the left edge) gives them: their
// fill, the centre of the balloon's fill picture read from the run's pack, stands in regions whose
// newest one's bottom lies on the base line 110 px above the window's bottom edge.
struct RealStepChatColumn
{
    std::array<uint8_t, 3> fill{};
    ScreenBox client;

    static RealStepChatColumn Of(const RealRun& run, const ScreenBox& client)
    {
        RealStepChatColumn column;
        column.client = client;
        const ScreenPicture picture = RealRunPicture(run.Run() + "/data.big", "gui\\default\\balloon\\fill_4.tga");
        EXPECT_GT(picture.width, 0);
        if (picture.width > 0)
        {
            const auto& p = picture.pixels[size_t(picture.height / 2 * picture.width + picture.width / 2)];
            column.fill = {p[0], p[1], p[2]};
        }
        return column;
    }
    int BaseLine() const { return client.top + client.height - 110; }
    // The balloon fills that start at the window's left edge or up to 40 px right of it.
    std::vector<ScreenBox> Balloons(const ScreenImage& image) const
    {
        std::vector<ScreenBox> out;
        for (const ScreenBox& box : image.regions(fill, 2, 300))
            if (box.left >= client.left && box.left <= client.left + 40 && box.top >= client.top &&
                box.top + box.height <= client.top + client.height)
                out.push_back(box);
        return out;
    }
    // The newest balloon: the one whose fill ends on the base line (its frame below it).
    std::optional<ScreenBox> Newest(const ScreenImage& image) const
    {
        for (const ScreenBox& box : Balloons(image))
            if (std::abs(box.top + box.height - BaseLine()) <= 4) return box;
        return std::nullopt;
    }
};

// After the resident's answer to alice's "hi": his balloon is the newest, at the base line at the
// column's left edge; alice's own line stands just above it, 30 px further right.
void RealStepAnswerBalloon(XScreen& screen, const RealRun& run, const ScreenBox& client)
{
    const RealStepChatColumn column = RealStepChatColumn::Of(run, client);
    ScreenImage last;
    std::optional<ScreenBox> answer, own;
    const bool shown = RealRunUntil(20,
                                    [&]
                                    {
                                        last = screen.Read();
                                        answer = column.Newest(last);
                                        own.reset();
                                        if (!answer || answer->left > client.left + 4) return false;
                                        for (const ScreenBox& box : column.Balloons(last))
                                            if (box.top + box.height <= answer->top && box.top + box.height >= answer->top - 4 &&
                                                std::abs(box.left - answer->left - 30) <= 4)
                                                own = box;
                                        return own.has_value();
                                    });
    EXPECT_TRUE(shown) << "fill " << int(column.fill[0]) << "," << int(column.fill[1]) << "," << int(column.fill[2])
                       << " answer " << answer.has_value() << " own " << own.has_value() << "; the screen is in "
                       << RealRunShot(last, "tarvo-real-answer-balloon.ppm");
    // A short line's balloon: at least the balloon's least width, far from the window's.
    if (answer)
    {
        EXPECT_TRUE(answer->width >= 64 - 16 && answer->width <= client.width / 3) << answer->width;
    }
}

// After "stress": the resident's 10 KB line stands in the newest balloon, no wider than the widest
// balloon (256 px of text and its frame, 16 px a side) and cut off at the window's top, with the room
// still seen beside it.
void RealStepLongLineBalloon(XScreen& screen, const RealRun& run, const ScreenBox& client)
{
    const RealStepChatColumn column = RealStepChatColumn::Of(run, client);
    ScreenImage last;
    std::optional<ScreenBox> balloon;
    const bool shown = RealRunUntil(20,
                                    [&]
                                    {
                                        last = screen.Read();
                                        balloon = column.Newest(last);
                                        return balloon && balloon->top == client.top;
                                    });
    EXPECT_TRUE(shown) << "the screen is in " << RealRunShot(last, "tarvo-real-long-balloon.ppm");
    if (!balloon) return;
    EXPECT_TRUE(balloon->width > 200 && balloon->width <= 256 + 32) << balloon->width;
    EXPECT_FALSE(last.figures(kWorldFigureColours).empty()) << "the room is covered";
}

// The resident's notice with a local file's address: its balloon shows in the top-right stack (its
// icon, the generic one, found by its picture); a click on it, beside the icon, closes it and opens
// nothing: no new window shows on the display and the client goes on running.
void RealStepClickTheFileNotice(XScreen& screen, const RealRun& run, const ScreenBox& client)
{
    const ScreenPicture icon =
        RealRunPicture(run.Run() + "/data.big", "gui\\default\\systemeventballoon\\generic-info.tga");
    ASSERT_GT(icon.width, 0);
    std::optional<ScreenBox> found;
    ScreenImage last;
    const bool shown = RealRunUntil(20,
                                    [&]
                                    {
                                        last = screen.Read();
                                        found = last.findPicture(icon);
                                        return found && found->left > client.left + client.width / 2 &&
                                               found->top < client.top + client.height / 3;
                                    });
    ASSERT_TRUE(shown) << "the screen is in " << RealRunShot(last, "tarvo-real-notice.ppm");
    const int windows = screen.ShownWindows();
    EXPECT_TRUE(RealRunClickUntil(screen, found->left + found->width + 4, found->centreY(),
                                  [&] { return !screen.Read().findPicture(icon).has_value(); }))
        << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-notice-click.ppm");
    EXPECT_EQ(screen.ShownWindows(), windows);
    EXPECT_TRUE(run.Running());
}
} // namespace
