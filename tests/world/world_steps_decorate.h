// Decorating in the end-to-end test through the main menu's items strip: a click through SDL on the
// strip's button ("ItemMini") shows it, the inventory item's entry is pressed and carried with the
// left button held onto a floor point of the room, where the button is released. While it moves the
// drag label shows the item's thumbnail under the pointer.
#pragma once

#include "world/world_steps_chat.h"
#include "world/world_steps_room_edit.h"
#include "world.h"

#include "port/desktop/desktop_window.h"
#include "render/dre_device.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_controller.h"
#include "scene/sgs_scene_host.h"
#include "ui/usi_node_list_box.h"
#include "ui/usi_node_switch.h"
#include "windows/mainmenu/sgs_mini_gallery.h"
#include "windows/mainmenu/sgs_tarvo.h"
#include "windows/notifications/sgs_drag_label.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

namespace worldsteps
{
// The strip's shown entry whose action is the text, else null.
inline USI_Node_ListBoxItem* StripEntry(SGS_MiniGallery* strip, const std::string& action)
{
    for (int32_t i = 0; strip && i < strip->MiniGallery_GetSlotCount(); ++i)
        if (SGS_MiniGallery::Item* slot = strip->MiniGallery_GetSlot(i))
            if (USI_Node_ListBoxItem* item = slot->Item_GetListItem())
                if (Narrow(item->Action) == action && !item->IsInvisible()) return item;
    return nullptr;
}

// The strip's type and entries, for a failure's message.
inline std::string StripState(SGS_MiniGallery* strip)
{
    if (!strip) return "no strip";
    std::string out = "type " + std::to_string(strip->MiniGallery_GetType()) + " slots " +
                      std::to_string(strip->MiniGallery_GetSlotCount());
    for (int32_t i = 0; i < strip->MiniGallery_GetSlotCount(); ++i)
        if (SGS_MiniGallery::Item* slot = strip->MiniGallery_GetSlot(i))
            if (USI_Node_ListBoxItem* item = slot->Item_GetListItem())
                out += " [" + Narrow(item->Action) + (item->IsInvisible() ? " hidden]" : "]");
    return out;
}

// Pixels of the screen as last drawn inside the rectangle within a few levels of the colour, and
// the rectangle's pixels.
inline std::pair<int32_t, int32_t> ColourInRect(const PIG_Rectangle& r, const std::array<uint8_t, 3>& colour)
{
    PIG_Bitmap32 drawn;
    if (DRE_Device::GetStaticDevice()->Device_CaptureBitmap(MOS_FileName(), {0, 0}, {0, 0}, 0, 0, &drawn) != 1)
        return {0, 0};
    const port::desktop::WindowRect client = port::desktop::GetClientRect(OS_WIN32_GetMainWindow());
    if (client.Width() <= 0) return {0, 0};
    const float scale = float(drawn.Bitmap_GetWidth()) / float(client.Width());
    constexpr int32_t kLevels = 8;
    int32_t hits = 0, all = 0;
    const int32_t x0 = std::max(0, int32_t(r.left * scale)), y0 = std::max(0, int32_t(r.top * scale));
    const int32_t x1 = std::min(drawn.Bitmap_GetWidth(), int32_t(r.right * scale));
    const int32_t y1 = std::min(drawn.Bitmap_GetHeight(), int32_t(r.bottom * scale));
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x)
        {
            const PIG_Color::BGRA_U8& c = drawn.Bitmap_At(x, drawn.Bitmap_GetHeight() - 1 - y);
            ++all;
            if (std::abs(int32_t(c.r) - colour[0]) <= kLevels && std::abs(int32_t(c.g) - colour[1]) <= kLevels &&
                std::abs(int32_t(c.b) - colour[2]) <= kLevels)
                ++hits;
        }
    return {hits, all};
}

// The inventory item dragged out of the items strip and dropped at the room's floor point: while
// it passes over the main menu the label shows the refused icon, and over the floor the item's
// picture (the world's flat colour) is drawn under the pointer.
template <class Click>
void DragTheItemFromTheStripOntoTheFloor(SGS_Tarvo* menu, SGS_Scene* room, int32_t itemId, const MAT_Vector3& floor,
                                         Click&& click)
{
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(room, nullptr);
    SGS_Scene* menuScene = menu->Member_GetScene();
    ASSERT_NE(menuScene, nullptr);
    ASSERT_NO_FATAL_FAILURE(WorldClickMenuAction(menu, "ItemMini", click));
    MenuChat::Pump(10);
    // The button toggles: when the strip already showed the items, the click hid it and a second
    // click shows it again.
    auto* stripWindow = menu->Tarvo_GetMiniGallery()
                            ? USI_Node_Window::DynamicCast(menu->Tarvo_GetMiniGallery()->MiniGallery_GetWindow())
                            : nullptr;
    ASSERT_NE(stripWindow, nullptr);
    if (int32_t(stripWindow->state) != int32_t(USI_Node_Window::STATE_SHOWN))
    {
        ASSERT_NO_FATAL_FAILURE(WorldClickMenuAction(menu, "ItemMini", click));
        MenuChat::Pump(10);
    }
    SGS_MiniGallery* strip = nullptr;
    USI_Node_ListBoxItem* entry = nullptr;
    const std::string action = "item-" + std::to_string(itemId);
    ASSERT_TRUE(MenuChat::PumpUntil(
        [&]
        {
            strip = menu->Tarvo_GetMiniGallery();
            entry = strip && strip->MiniGallery_GetType() == SGS_MiniGallery::ITEMS &&
                            int32_t(stripWindow->state) == int32_t(USI_Node_Window::STATE_SHOWN)
                        ? StripEntry(strip, action)
                        : nullptr;
            return entry != nullptr;
        }))
        << "no strip entry " << action << ": " << StripState(strip);
    // The strip's fade-in and the entry's picture.
    MenuChat::Pump(30);
    PIG_Rectangle rect{};
    USI_Node* area = entry->FindNodeByName(MOS_StringTemp(entry->ClickArea));
    ASSERT_TRUE(SGS_Menu::Menu_GetNodeScreenRect(area ? area : entry, rect));
    const int32_t x0 = (rect.left + rect.right) / 2, y0 = (rect.top + rect.bottom) / 2;
    const MAT_Vector3 on = room->Scene_WorldToScreen(floor);
    const MAT_Vector2 origin = room->Scene_GetOrigin();
    const int32_t x1 = int32_t(std::lround(on.x + origin.x)), y1 = int32_t(std::lround(on.y + origin.y));

    const auto push = [](Uint32 type, int32_t x, int32_t y, Uint32 state)
    {
        SDL_Event e = TstSdlPointerEvent(type, SDL_BUTTON_LEFT, x, y, state);
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    };
    // The menu takes the press once it is touched under the pointer.
    ASSERT_NO_FATAL_FAILURE(push(SDL_MOUSEMOTION, x0 + 1, y0, 0));
    MenuChat::Pump(2);
    ASSERT_NO_FATAL_FAILURE(push(SDL_MOUSEMOTION, x0, y0, 0));
    ASSERT_TRUE(MenuChat::PumpUntil(
        [&]
        {
            return menuScene->Scene_GetChannelMember(SGS_Member::CH_TOUCHED) == menu &&
                   menu->Menu_GetHandler().pointerNode.Get() != nullptr;
        }))
        << "the strip's entry is not under the pointer at " << x0 << "," << y0;
    ASSERT_NO_FATAL_FAILURE(push(SDL_MOUSEBUTTONDOWN, x0, y0, 0));
    MenuChat::Pump(4);
    ASSERT_EQ(menu->Menu_GetHandler().activeControl.Get(), entry) << "the press did not take the entry";

    auto* label = dynamic_cast<SGS_DragLabel*>(menuScene->Scene_GetDragLabel());
    ASSERT_NE(label, nullptr);
    const auto child = [&](const char16_t* name)
    {
        USI_Node_Window* window = label->DragLabel_GetObserver().GetLabelWindow();
        auto* node = window ? USI_Node_Switch::DynamicCast(window->FindNodeByName(MOS_StringTemp(name))) : nullptr;
        return node ? node->ActiveChild : -1;
    };
    // A few pixels out of the entry, still over the main menu: the label follows, refused there.
    for (int i = 1; i <= 3; ++i)
    {
        ASSERT_NO_FATAL_FAILURE(push(SDL_MOUSEMOTION, x0 + 4 * i, y0 - 2 * i, SDL_BUTTON_LMASK));
        MenuChat::Pump(2);
    }
    ASSERT_TRUE(MenuChat::PumpUntil([&] { return label->DragLabel_GetId() == itemId; }))
        << "no drag label for the item";
    EXPECT_EQ(label->DragLabel_GetKind(), 3);
    EXPECT_EQ(child(u"IconSwitch"), 2) << "over the main menu";
    constexpr int kSteps = 24;
    for (int i = 1; i <= kSteps; ++i)
    {
        ASSERT_NO_FATAL_FAILURE(push(SDL_MOUSEMOTION, x0 + 12 + (x1 - x0 - 12) * i / kSteps,
                                     y0 - 6 + (y1 - y0 + 6) * i / kSteps, SDL_BUTTON_LMASK));
        MenuChat::Pump(2);
    }
    // Over the floor: the item's picture under the pointer.
    EXPECT_TRUE(MenuChat::PumpUntil([&] { return child(u"BitmapSwitch") == 2; }))
        << "picture child " << child(u"BitmapSwitch");
    MenuChat::Pump(4);
    USI_Node_Window* window = label->DragLabel_GetObserver().GetLabelWindow();
    ASSERT_NE(window, nullptr);
    PIG_Rectangle image{};
    ASSERT_TRUE(SGS_Menu::Menu_GetNodeScreenRect(window->FindNodeByName(MOS_StringTemp(u"Image")), image));
    EXPECT_LT(std::hypot((image.left + image.right) / 2.0 - x1, (image.top + image.bottom) / 2.0 - y1), 48.0)
        << "the picture at " << image.left << "," << image.top << " the pointer at " << x1 << "," << y1;
    // The label fades in; the picture shows once it is drawn fully. With the item's name beside it
    // the label draws the picture smaller than its place (some 32 of 48 pixels square), so its
    // pixels are counted around that place and a third of the place's area must show.
    const int32_t w = image.right - image.left, h = image.bottom - image.top;
    const PIG_Rectangle around{image.left - w, image.top - h, image.right + w, image.bottom + h};
    std::pair<int32_t, int32_t> shown{0, 0};
    EXPECT_TRUE(MenuChat::PumpUntil(
        [&]
        {
            shown = ColourInRect(around, kWorldItemPictureColour);
            return w > 0 && h > 0 && shown.first > w * h / 3;
        }))
        << shown.first << " pixels show the item's picture around its place of " << w << " x " << h;
    // Held still over the floor until the room picks the floor point under the pointer, then released.
    ASSERT_NO_FATAL_FAILURE(push(SDL_MOUSEMOTION, x1 + 1, y1, SDL_BUTTON_LMASK));
    MenuChat::Pump(4);
    ASSERT_NO_FATAL_FAILURE(push(SDL_MOUSEMOTION, x1, y1, SDL_BUTTON_LMASK));
    EXPECT_TRUE(MenuChat::PumpUntil([&] { return room->Scene_GetPick().m_Visual.Get() != nullptr; }))
        << "the room picks nothing under the pointer at " << x1 << "," << y1 << ": "
        << (room->Scene_GetPick().m_Member.Get() ? Narrow(MOS_StringT<24, 1>(room->Scene_GetPick().m_Member.Get()->Node_GetName()))
                                                 : std::string("no member"));
    // The label's icon tells whether the room takes the drop where the pointer is (the scene under
    // the pointer and the member it picks there): the release waits until it shows the drop taken.
    SGS_SceneController* scenes = SGS_SceneHost::SceneHost_SceneController();
    const auto pointerScene = [&]
    {
        SGS_Scene* scene = scenes ? scenes->SceneController_GetPointerScene() : nullptr;
        SGS_Member* picked = scene ? scene->Scene_GetPick().m_Member.Get() : nullptr;
        return (scene == room ? std::string("the room's") : scene ? Narrow(MOS_StringT<24, 1>(scene->Node_GetName())) : "none") +
               " picking " + (picked ? Narrow(MOS_StringT<24, 1>(picked->Node_GetName())) : std::string("nothing"));
    };
    EXPECT_TRUE(MenuChat::PumpUntil([&] { return child(u"IconSwitch") == 1; }))
        << "the label refuses the drop at " << x1 << "," << y1 << ": the pointer's scene is " << pointerScene();
    ASSERT_NO_FATAL_FAILURE(push(SDL_MOUSEBUTTONUP, x1, y1, 0));
    MenuChat::Pump(4);
    MenuChat::Pump(20);
}
} // namespace worldsteps
