// The item information window of a floor item opened from its item menu ("Info", a right click on the
// item and a click on the entry, through SDL events into the client's window) and bought from with
// its price box.
#pragma once

#include "world/world_steps_chat.h"

#include "applets/room/sgx_chat_scene.h"
#include "presence/sgp_presence_controller.h"
#include "scene/sgs_scene.h"
#include "ui/usi_node_control.h"
#include "ui/usi_node_menu.h"
#include "windows/mainmenu/sgs_item_info.h"
#include "windows/sgs_chat_scene_item_menu.h"
#include "windows/sgs_message_box.h"

#include <functional>
#include <sstream>
#include <string>

namespace worldsteps
{
// Lines of a log holding a text.
inline size_t LinesWith(const std::string& log, const std::string& text)
{
    std::istringstream lines(log);
    size_t count = 0;
    for (std::string line; std::getline(lines, line);) count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// A click through SDL at a window point: motion, press and release, each followed by frames.
inline void Click(Uint8 button, int32_t x, int32_t y)
{
    for (Uint32 type : {Uint32(SDL_MOUSEMOTION), Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)})
    {
        SDL_Event e = TstSdlPointerEvent(type, button, x, y, 0);
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        MenuChat::Pump(4);
    }
}

// The item window of the room's item at a floor point, opened from the item menu that a right click
// there shows; "BuyCash" and the price box's first button send the purchase, and both buy buttons are
// off while it is pending. purchases counts the world's purchase records.
inline void BuyAgainFromTheItemWindow(SGS_Scene* menuScene, SGX_ChatScene* room, const MAT_Vector3& itemPoint,
                                      int32_t itemId, const std::function<size_t()>& purchases)
{
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    ASSERT_NE(presence, nullptr);
    ASSERT_NE(room, nullptr);
    SGS_Scene* roomScene = room->Applet_GetScene();
    ASSERT_NE(roomScene, nullptr);
    ASSERT_EQ(presence->m_PendingPurchase, 0u);
    ASSERT_EQ(menuScene->FindMember<SGS_ItemInfo>(MOS_StringTemp(u"0")), nullptr);

    const MAT_Vector3 on = roomScene->Scene_WorldToScreen(itemPoint);
    const MAT_Vector2 origin = roomScene->Scene_GetOrigin();
    const int32_t x = int32_t(on.x + origin.x), y = int32_t(on.y + origin.y);
    // A right click that lands while the room is still busy with the last one is tried again, as a
    // user would.
    SGS_ChatSceneItemMenu* itemMenu = nullptr;
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt)
    {
        ASSERT_NO_FATAL_FAILURE(Click(SDL_BUTTON_RIGHT, x, y));
        opened = MenuChat::PumpUntil(
            [&]
            {
                SGS_Menu* menu = room->ChatScene_GetMenu(SGX_ChatScene::MENU_ITEM);
                itemMenu = menu && !(menu->m_Flags & DAB_Node::FLAG_GARBAGE)
                               ? static_cast<SGS_ChatSceneItemMenu*>(menu)
                               : nullptr;
                return itemMenu != nullptr;
            },
            4);
    }
    ASSERT_TRUE(opened)
        << "no item menu at " << x << "," << y;
    ASSERT_EQ(itemMenu->m_ObjectId, itemId);
    USI_Node_MenuItem* entry = itemMenu->ContextMenu_FindItem(MOS_StringTemp(u"Info"));
    ASSERT_NE(entry, nullptr);
    // Faded in before the click.
    MenuChat::Pump(20);
    USI_Node* area = entry->FindNodeByName(MOS_StringTemp(u"ClickArea"));
    PIG_Rectangle rect{};
    ASSERT_TRUE(SGS_Menu::Menu_GetNodeScreenRect(area ? area : entry, rect));
    ASSERT_NO_FATAL_FAILURE(Click(SDL_BUTTON_LEFT, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));

    SGS_ItemInfo* info = nullptr;
    ASSERT_TRUE(
        MenuChat::PumpUntil([&] { return (info = menuScene->FindMember<SGS_ItemInfo>(MOS_StringTemp(u"0"))) != nullptr; }))
        << "no item window";
    const auto find = [&](const char16_t* name)
    {
        USI_Node_Window* window = info->Menu_GetWindow();
        return window ? window->FindNodeByName(MOS_StringTemp(name)) : nullptr;
    };
    const auto enabled = [&](const char16_t* name)
    {
        auto* control = USI_Node_Control::DynamicCast(find(name));
        return control ? control->IsEnabled() : -1;
    };
    // Faded in, with the buy button on.
    MenuChat::Pump(30);
    ASSERT_EQ(enabled(u"BuyButtonCash"), 1);
    const size_t before = purchases();

    ASSERT_NO_FATAL_FAILURE(MenuChat::ClickControl(menuScene, info, find(u"BuyButtonCash")));
    SGS_MessageBox* box = nullptr;
    ASSERT_TRUE(MenuChat::PumpUntil([&] { return (box = info->ItemInfo_GetConfirmationBox()) != nullptr; }))
        << "no price box";
    EXPECT_EQ(int32_t(box->MessageBox_GetObserver().MessageBoxObserver_GetType()), 5);
    MenuChat::Pump(30);
    EXPECT_EQ(purchases(), before) << "bought before the price box was answered";
    ASSERT_NO_FATAL_FAILURE(MenuChat::ClickControl(
        menuScene, box, box->MessageBox_GetObserver().MessageBoxObserver_GetButton(0), 0));
    // The frame that took the click made the purchase pending.
    bool seenPending = false;
    ASSERT_TRUE(MenuChat::PumpUntil(
        [&]
        {
            if (presence->m_PendingPurchase != 0 && !seenPending)
            {
                seenPending = true;
                EXPECT_EQ(enabled(u"BuyButtonCash"), 0);
                EXPECT_EQ(enabled(u"BuyButtonPromo"), 0);
            }
            return seenPending || purchases() > before;
        }));
    EXPECT_TRUE(seenPending) << "the purchase was never seen pending";
    ASSERT_TRUE(
        MenuChat::PumpUntil([&] { return purchases() > before && presence->m_PendingPurchase == 0; }));
    EXPECT_EQ(purchases(), before + 1);
    // Closed with its cross, as a user does before going on: left open, it covers the room.
    ASSERT_NO_FATAL_FAILURE(MenuChat::ClickControl(menuScene, info, find(u"CloseButton")));
    EXPECT_TRUE(MenuChat::PumpUntil(
        [&]
        {
            SGS_ItemInfo* open = menuScene->FindMember<SGS_ItemInfo>(MOS_StringTemp(u"0"));
            USI_Node_Window* window = open ? open->Menu_GetWindow() : nullptr;
            return !window || int32_t(window->state) == int32_t(USI_Node_Window::STATE_HIDDEN);
        }))
        << "the item window stays open after its close button";
}
} // namespace worldsteps
