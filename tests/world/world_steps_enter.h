// Entering a room as a user does: a click through SDL on the main menu's rooms button opens the
// strip on the user's rooms (unless it shows them already), the room's slot shows the strip's house
// of a room without a picture, and a click on that slot asks for the room.
#pragma once

#include "world/world_steps_chat.h"

#include "picture/bitmap/pig_bitmap_io.h"
#include "picture/pig_picture.h"
#include "platform/os_screen.h"
#include "port/desktop/desktop_window.h"
#include "render/dre_device.h"
#include "ui/usi_node_list_box.h"
#include "ui/usi_node_window.h"
#include "windows/mainmenu/sgs_mini_gallery.h"
#include "windows/mainmenu/sgs_tarvo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace worldsteps
{
inline void EnterRoomFromTheStrip(SGS_Scene* menuScene, SGS_Tarvo* menu, int32_t roomId)
{
    ASSERT_NE(menu, nullptr);
    MenuChat input(menuScene, menu);
    SGS_MiniGallery* strip = menu->Tarvo_GetMiniGallery();
    ASSERT_NE(strip, nullptr);
    USI_Node_Window* window = menu->Menu_GetWindow();
    auto* stripWindow =
        window ? USI_Node_Window::DynamicCast(window->FindNodeByName(u"MiniGalleryWindow")) : nullptr;
    ASSERT_NE(stripWindow, nullptr);
    // A strip left open on the rooms is used as it is (the button would close it).
    if (strip->MiniGallery_GetType() != SGS_MiniGallery::ROOMS ||
        stripWindow->state != USI_Node_Window::STATE_SHOWN)
        input.ClickNode(u"RoomsMenuButton");
    if (::testing::Test::HasFatalFailure()) return;
    const std::string action = "room-" + std::to_string(roomId);
    USI_Node_ListBoxItem* entry = nullptr;
    ASSERT_TRUE(MenuChat::PumpUntil(
        [&]
        {
            entry = nullptr;
            for (int32_t k = 0; SGS_MiniGallery::Item* slot = strip->MiniGallery_GetSlot(k); ++k)
                if (USI_Node_ListBoxItem* item = slot->Item_GetListItem())
                    if (Narrow(item->Action) == action) entry = item;
            return strip->MiniGallery_GetType() == SGS_MiniGallery::ROOMS && entry &&
                   stripWindow->state == USI_Node_Window::STATE_SHOWN;
        }))
        << "strip type " << strip->MiniGallery_GetType() << ", window state " << stripWindow->state << ", "
        << (entry ? "slot found" : "no slot of " + action);

    // As drawn: the house's wall at the middle of the slot's click area.
    PIG_Bitmap32 house;
    ASSERT_EQ(PIG_LoadFileToBitmap(MOS_FileName(u"gui/default/skin/room_nopicture.tga"), house, 0,
                                   PIG_Picture::NO_PIXEL_LIMIT, 0),
              1);
    const PIG_Color::BGRA_U8 wall = house.Bitmap_At(house.Bitmap_GetWidth() / 2, house.Bitmap_GetHeight() / 2);
    PIG_Rectangle rect{};
    ASSERT_TRUE(SGS_Menu::Menu_GetNodeScreenRect(entry->FindNodeByName(u"ClickArea"), rect));
    MenuChat::Pump(2);
    PIG_Bitmap32 drawn;
    ASSERT_EQ(DRE_Device::GetStaticDevice()->Device_CaptureBitmap(MOS_FileName(), {0, 0}, {0, 0}, 0, 0, &drawn),
              1);
    const port::desktop::WindowRect client = port::desktop::GetClientRect(OS_WIN32_GetMainWindow());
    ASSERT_GT(client.Width(), 0);
    const float scale = float(drawn.Bitmap_GetWidth()) / float(client.Width());
    const int32_t x = int32_t(float(rect.left + rect.right) / 2.0f * scale);
    const int32_t y = int32_t(float(rect.top + rect.bottom) / 2.0f * scale);
    ASSERT_TRUE(x >= 0 && y >= 0 && x < drawn.Bitmap_GetWidth() && y < drawn.Bitmap_GetHeight()) << x << "," << y;
    const PIG_Color::BGRA_U8 seen = drawn.Bitmap_At(x, drawn.Bitmap_GetHeight() - 1 - y);
    EXPECT_TRUE(std::abs(int(seen.r) - int(wall.r)) <= 2 && std::abs(int(seen.g) - int(wall.g)) <= 2 &&
                std::abs(int(seen.b) - int(wall.b)) <= 2)
        << "at " << x << "," << y << ": " << int(seen.r) << "," << int(seen.g) << "," << int(seen.b);

    MenuChat::ClickControl(menuScene, menu, entry);
}
} // namespace worldsteps
