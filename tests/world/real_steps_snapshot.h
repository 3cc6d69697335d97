// The real program's snapshot step: the room image reminder's first button opens the snapshot menu
// over the room; its create button writes the picture into the pictures folder, its clear button
// opens the upload window, and the window's confirm posts the file to the world's upload host.
#pragma once

#include "real_run.h"
#include "support/md5_hex.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace realsnapshot
{
// Every place of the picture on the screen.
inline std::vector<ScreenBox> All(ScreenImage image, const ScreenPicture& picture)
{
    std::vector<ScreenBox> out;
    while (out.size() < 16)
    {
        const std::optional<ScreenBox> found = image.findPicture(picture);
        if (!found) break;
        out.push_back(*found);
        for (int y = found->top; y < found->top + found->height; ++y)
            for (int x = found->left; x < found->left + found->width; ++x)
                image.pixels[size_t(y * image.width + x)] = {0, 0, 0};
    }
    return out;
}

// The places of the second list that the first has not.
inline std::vector<ScreenBox> Added(const std::vector<ScreenBox>& before, const std::vector<ScreenBox>& now)
{
    std::vector<ScreenBox> out;
    for (const ScreenBox& box : now)
        if (std::find(before.begin(), before.end(), box) == before.end()) out.push_back(box);
    return out;
}

// The snapshots of the folder ("tarvo-snapshot-….jpg").
inline std::vector<std::string> Shots(const std::string& folder)
{
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == ".jpg" && entry.path().filename().string().rfind("tarvo-snapshot-", 0) == 0)
            out.push_back(entry.path().string());
    return out;
}
} // namespace realsnapshot

// reminder: the room image reminder's first button on the screen.
// The menu is found from its format row (the first format's box checked), its create and upload
// buttons from their icons where the layout puts them from that box; the upload window's confirm
// lies 56 px below its wall choice's box. A point a box's half size past the box's centre lies in
// the click area both when the layout anchors a node at its corner and when it centres it.
inline void RealRunSnapshotStep(XScreen& screen, const RealRun& run, const ScreenBox& reminder)
{
    const std::string pack = run.Run() + "/data.big";
    const ScreenPicture on = RealRunPicture(pack, "gui\\default\\skin\\checkbox_on.tga");
    const ScreenPicture off = RealRunPicture(pack, "gui\\default\\skin\\checkbox_off.tga");
    ASSERT_GT(on.width, 0);
    ASSERT_GT(off.width, 0);
    const auto boxes = [&]
    {
        const ScreenImage image = screen.Read();
        std::vector<ScreenBox> out = realsnapshot::All(image, on), offs = realsnapshot::All(image, off);
        out.insert(out.end(), offs.begin(), offs.end());
        return out;
    };
    const std::vector<ScreenBox> checkedBefore = realsnapshot::All(screen.Read(), on);

    // The menu at rest: one checked box more with the next format's box beside it on its row (a
    // tutorial hint has a checked box of its own), at the same place in two reads.
    std::optional<ScreenBox> format, previous;
    const auto rowStart = [&](const ScreenImage& image) -> std::optional<ScreenBox>
    {
        std::vector<ScreenBox> starts;
        const std::vector<ScreenBox> unchecked = realsnapshot::All(image, off);
        for (const ScreenBox& box : realsnapshot::Added(checkedBefore, realsnapshot::All(image, on)))
            if (std::any_of(unchecked.begin(), unchecked.end(),
                            [&](const ScreenBox& next)
                            {
                                return std::abs(next.top - box.top) <= 1 && next.left > box.left &&
                                       next.left - box.left <= 10 * box.width;
                            }))
                starts.push_back(box);
        return starts.size() == 1 ? std::optional(starts[0]) : std::nullopt;
    };
    const bool opened = RealRunClickUntil(screen, reminder.centreX(), reminder.centreY(),
                                          [&]
                                          {
                                              format = rowStart(screen.Read());
                                              const bool still = format && previous && *format == *previous;
                                              previous = format;
                                              return still;
                                          },
                                          true);
    ASSERT_TRUE(opened) << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-snapshot.ppm");
    const int rowY = format->centreY();

    // A tool's button that shows the icon: the place of the picture where the layout puts the icon
    // from the first format's box (the main menu's tools show icons of their own elsewhere).
    const ScreenPicture photo = RealRunPicture(pack, "gui\\default\\icons\\photo_normal.tga");
    const ScreenPicture send = RealRunPicture(pack, "gui\\default\\icons\\upload_normal.tga");
    ASSERT_GT(photo.width, 0);
    ASSERT_GT(send.width, 0);
    const auto firstBox = RealRunLayoutPlace(pack, u"gui\\snapshot.usi", u"Format0Button/on");
    const auto camera = RealRunLayoutPlace(pack, u"gui\\snapshot.usi", u"SnapshotCreateButton/camera");
    const auto upward = RealRunLayoutPlace(pack, u"gui\\snapshot.usi", u"SnapshotClearButton/IconNormal/Icon");
    ASSERT_TRUE(firstBox && camera && upward);
    const auto tool = [&](const ScreenPicture& picture, const RealRunPlace& icon) -> std::optional<ScreenBox>
    {
        const int x = format->centreX() + int(std::lround(icon.x - firstBox->x));
        const int y = rowY + int(std::lround(icon.y - firstBox->y));
        for (const ScreenBox& found : realsnapshot::All(screen.Read(), picture))
            if (std::abs(found.centreX() - x) <= 2 && std::abs(found.centreY() - y) <= 2) return found;
        return std::nullopt;
    };

    // Create: one new picture in the pictures folder.
    const std::optional<ScreenBox> create = tool(photo, *camera);
    ASSERT_TRUE(create) << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-snapshot-tools.ppm");
    const std::string folder = run.Home() + "/Pictures/Tarvoland";
    const size_t before = realsnapshot::Shots(folder).size();
    const bool created = RealRunClickUntil(
        screen, create->centreX(), create->centreY(),
        [&] { return realsnapshot::Shots(folder).size() > before; }, true);
    ASSERT_TRUE(created) << "the screen is in "
                         << RealRunShot(screen.Read(), "tarvo-real-snapshot-create.ppm");

    // Upload, enabled once a picture is made: the upload window with its wall choice's box, the one
    // new box above the menu's rows (a tool tip over one of the menu's own boxes hides it for a while).
    std::optional<ScreenBox> upload;
    ASSERT_TRUE(RealRunUntil(20, [&] { return (upload = tool(send, *upward)).has_value(); }))
        << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-snapshot-tools.ppm");
    const std::vector<ScreenBox> shownBefore = boxes();
    std::optional<ScreenBox> wall;
    previous.reset();
    const bool asked = RealRunClickUntil(
        screen, upload->centreX(), upload->centreY(),
        [&]
        {
            std::vector<ScreenBox> added;
            for (const ScreenBox& box : realsnapshot::Added(shownBefore, boxes()))
                if (box.top < upload->top) added.push_back(box);
            wall = added.size() == 1 ? std::optional(added[0]) : std::nullopt;
            const bool still = wall && previous && *wall == *previous;
            previous = wall;
            return still;
        },
        true);
    ASSERT_TRUE(asked) << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-snapshot-clear.ppm");

    // Confirm: the world's upload host logs the room's category with the file's digest.
    const auto uploaded = [&] { return RealRunLogHas(run, "/upload/scene "); };
    EXPECT_FALSE(uploaded());
    const bool posted = RealRunClickUntil(screen, wall->centreX() + 20, wall->centreY() + 58, uploaded, true);
    ASSERT_TRUE(posted) << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-snapshot-upload.ppm")
                        << "\n" << run.Log();
    const std::vector<std::string> shots = realsnapshot::Shots(folder);
    ASSERT_EQ(shots.size(), before + 1);
    const std::string md5 = TstMd5Hex(RealRunRead(shots.back()));
    ASSERT_EQ(md5.size(), 32u);
    const std::string log = run.Log();
    const size_t at = log.find("/upload/scene ");
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_NE(line.find(" md5=" + md5), std::string::npos) << line;
    EXPECT_EQ(line.find("sessionID=***"), line.find("sessionID=")) << line;
    // The menu hides after the upload: its checked box is gone.
    EXPECT_TRUE(RealRunUntil(20,
                             [&]
                             {
                                 const std::vector<ScreenBox> checked = realsnapshot::All(screen.Read(), on);
                                 return std::find(checked.begin(), checked.end(), *format) == checked.end();
                             }))
        << "the screen is in " << RealRunShot(screen.Read(), "tarvo-real-snapshot-hidden.ppm");
}
