// The item information window opened for an item of the user's inventory and bought from with its
// price box, clicked through SDL events into the client's window.
#pragma once

#include "world/world_steps_chat.h"

#include "presence/sgd_object.h"
#include "presence/sgp_inventory.h"
#include "presence/sgp_presence_controller.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "ui/usi_node_control.h"
#include "windows/mainmenu/sgs_item_info.h"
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

// The item window of the inventory's first item of a template, as a click in the strip or the
// gallery asks for it; "BuyCash" and the price box's first button send the purchase, and both buy
// buttons are off while it is pending. purchases counts the world's purchase records.
inline void BuyAgainFromTheItemWindow(SGS_Scene* menuScene, int32_t templateId,
                                      const std::function<size_t()>& purchases)
{
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    SGI_InterfaceController* ui = SGI_GetInterfaceController();
    ASSERT_NE(presence, nullptr);
    ASSERT_NE(ui, nullptr);
    ASSERT_EQ(presence->m_PendingPurchase, 0u);
    int32_t itemId = 0;
    ASSERT_TRUE(presence->Presence_GetInventory()->Inventory_FindItemIdByTemplate(templateId, &itemId));
    SGD_Object* item = presence->Presence_GetInventory()->Inventory_FindItem(itemId);
    ASSERT_NE(item, nullptr);

    SGS_ItemInfo* info = nullptr;
    ASSERT_TRUE(MenuChat::PumpUntil(
        [&]
        {
            // Asked again until the template is known.
            if (!(info = menuScene->FindMember<SGS_ItemInfo>(MOS_StringTemp(u"0"))))
                ui->ShowObjectInfo.Event_Fire(item, nullptr, nullptr);
            return (info = menuScene->FindMember<SGS_ItemInfo>(MOS_StringTemp(u"0"))) != nullptr;
        }))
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
}
} // namespace worldsteps
