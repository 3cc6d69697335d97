// The world test's snapshot step: after the room image reminder asked for the menu with "room", the
// menu stands over the room scene; a click through SDL on its create button writes the picture into
// the pictures folder, its clear button opens the upload window with "room" preselected, and the
// window's confirm button posts the file to the world's upload host, after which the menu hides.
#pragma once

#include "support/md5_hex.h"

#include "applets/root/sgx_tarvo.h"
#include "applets/service/sgx_snap_shot.h"
#include "scene/sgs_scene.h"
#include "ui/usi_node_window.h"
#include "windows/editors/snapshot/sgs_image_upload.h"
#include "windows/editors/snapshot/sgs_snap_shot.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace worldsnapshot
{
// The centre of a named control's click area on the screen.
inline bool ControlCentre(SGS_Menu* menu, const char16_t* name, int32_t& x, int32_t& y)
{
    USI_Node_Window* window = menu ? menu->Menu_GetWindow() : nullptr;
    USI_Node* control = window ? window->FindNodeByName(MOS_StringTemp(name)) : nullptr;
    if (!control) return false;
    USI_Node* area = control->FindNodeByName(MOS_StringTemp(u"ClickArea"));
    PIG_Rectangle rect{};
    if (!SGS_Menu::Menu_GetNodeScreenRect(area ? area : control, rect)) return false;
    x = (rect.left + rect.right) / 2;
    y = (rect.top + rect.bottom) / 2;
    return true;
}

// The snapshots of the folder ("tarvo-snapshot-….<extension>").
inline std::vector<std::string> Shots(const std::string& folder, const std::string& extension)
{
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == extension &&
            entry.path().filename().string().rfind("tarvo-snapshot-", 0) == 0)
            out.push_back(entry.path().string());
    return out;
}

inline std::string FileMd5(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.empty() ? std::string() : TstMd5Hex(bytes);
}
} // namespace worldsnapshot

// home: the test's HOME; worldLog: the world's log so far; clientLog: the client's, for messages.
inline void WorldSnapshotMenuStep(SGX_Tarvo* tarvo, SGS_Scene* room, const std::function<void(int)>& pump,
                                  const std::function<void(Uint8, int32_t, int32_t)>& click, const std::string& home,
                                  const std::function<std::string()>& worldLog,
                                  const std::function<std::string()>& clientLog)
{
    ASSERT_NE(tarvo, nullptr);
    SGX_SnapShot* applet = tarvo->m_SnapShotApplet.Get();
    ASSERT_NE(applet, nullptr);
    SGS_SnapShot* menu = applet->SnapShot_GetMenu();
    ASSERT_NE(menu, nullptr);
    pump(20);
    EXPECT_EQ(menu->SnapShot_GetScene(), room) << "the menu photographs the room";
    const MOS_StringT<24, 1>& target = menu->SnapShot_GetUploadTarget();
    EXPECT_EQ(std::u16string_view(target.StringMemory_GetText(), size_t(target.StringMemory_GetLength())),
              std::u16string_view(u"room"));
    ASSERT_EQ(menu->Menu_IsShown(), 1) << "the menu stands over the room";
    const auto until = [&](const std::function<bool()>& done)
    {
        for (int i = 0; i < 4000; ++i)
        {
            if (done()) return true;
            pump(1);
        }
        return done();
    };

    // Create: the picture of the frame lands in the pictures folder as a JPEG; the capture goes.
    const std::string folder = home + "/Pictures/Tarvoland";
    const size_t before = worldsnapshot::Shots(folder, ".jpg").size();
    int32_t x = 0, y = 0;
    ASSERT_TRUE(worldsnapshot::ControlCentre(menu, u"SnapshotCreateButton", x, y));
    click(SDL_BUTTON_LEFT, x, y);
    ASSERT_TRUE(until([&] { return menu->SnapShot_IsPictureShown() != 0; }))
        << "no picture in the frame\n" << clientLog();
    const std::vector<std::string> shots = worldsnapshot::Shots(folder, ".jpg");
    ASSERT_EQ(shots.size(), before + 1) << clientLog();
    const std::string md5 = worldsnapshot::FileMd5(shots.back());
    ASSERT_EQ(md5.size(), 32u) << shots.back();
    EXPECT_TRUE(worldsnapshot::Shots(folder, ".tga").empty()) << "the capture was kept";

    // Clear: the upload window, "room" preselected (room 1 is alice's own room without a picture).
    ASSERT_TRUE(worldsnapshot::ControlCentre(menu, u"SnapshotClearButton", x, y));
    click(SDL_BUTTON_LEFT, x, y);
    SGS_ImageUpload* upload = nullptr;
    ASSERT_TRUE(until(
        [&]
        {
            upload = menu->SnapShot_GetUploadWindow();
            return upload && upload->Menu_IsShown() != 0;
        }))
        << "no upload window\n" << clientLog();
    pump(20);
    const MOS_StringT<24, 1> selected = upload->ImageUpload_GetObserver().GetSelectedKey();
    EXPECT_EQ(std::u16string_view(selected.StringMemory_GetText(), size_t(selected.StringMemory_GetLength())),
              std::u16string_view(u"room"));

    // Confirm: the world's upload host logs the room's category, room 1 and the file's digest.
    ASSERT_TRUE(worldsnapshot::ControlCentre(upload, u"UploadButton", x, y));
    click(SDL_BUTTON_LEFT, x, y);
    std::string line;
    const auto posted = [&]
    {
        const std::string log = worldLog();
        const size_t at = log.find("/upload/scene ");
        if (at == std::string::npos) return false;
        line = log.substr(at, log.find('\n', at) - at);
        return true;
    };
    ASSERT_TRUE(until(posted)) << "nothing posted; room " << menu->SnapShot_GetRoomId() << " own "
                               << menu->SnapShot_IsOwnRoom() << " hidden " << menu->Menu_IsHidden()
                               << " upload window " << (menu->SnapShot_GetUploadWindow() != nullptr) << "\n"
                               << worldLog() << clientLog();
    EXPECT_NE(line.find(" type=2 assocID=1 "), std::string::npos) << line;
    EXPECT_NE(line.find(" md5=" + md5), std::string::npos) << line;
    EXPECT_NE(line.find(" sessionID=*** "), std::string::npos) << line;
    EXPECT_TRUE(until([&] { return menu->Menu_IsHidden() != 0; })) << "the menu stayed after the upload";
}
