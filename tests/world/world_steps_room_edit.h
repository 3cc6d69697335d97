// Room editing in the end-to-end test through the main menu's edit bar: a click through SDL on the
// bar's button of an action ("BeginRoomEdit", "EditPick", "EndRoomEdit"), and the bar's looks.
#pragma once

#include "support/narrow.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_group.h"
#include "ui/usi_node_window.h"
#include "windows/mainmenu/sgs_tarvo.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

// The first active button of the menu's window with the action, else the first of that action.
inline USI_Node_Button* WorldMenuButtonOfAction(SGS_Tarvo* menu, const char* action)
{
    USI_Node_Window* window = menu ? menu->Menu_GetWindow() : nullptr;
    if (!window) return nullptr;
    USI_Node_Button* active = nullptr;
    USI_Node_Button* any = nullptr;
    const auto walk = [&](auto&& self, USI_Node* node) -> void
    {
        if (!node || active) return;
        if (auto* button = USI_Node_Button::DynamicCast(node))
            if (Narrow(button->Action) == action)
            {
                if (!any) any = button;
                if (button->IsActive()) active = button;
            }
        if (auto* group = USI_Node_Group::DynamicCast(node))
            for (USI_Node* child : group->m_Children) self(self, child);
    };
    walk(walk, window);
    return active ? active : any;
}

// Clicks the button of the action through SDL with the test's click (button, x, y).
template <class Click> void WorldClickMenuAction(SGS_Tarvo* menu, const char* action, Click&& click)
{
    USI_Node_Button* button = WorldMenuButtonOfAction(menu, action);
    ASSERT_NE(button, nullptr) << "no shown button for " << action;
    USI_Node* area = button->FindNodeByName(MOS_StringTemp(u"ClickArea"));
    PIG_Rectangle rect{};
    ASSERT_TRUE(SGS_Menu::Menu_GetNodeScreenRect(area ? area : button, rect)) << action;
    click(SDL_BUTTON_LEFT, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

// "enabled/selected" of the edit bar's button of the name (-1/-1 without it).
inline std::string WorldEditBarLook(SGS_Tarvo* menu, const char16_t* name)
{
    USI_Node_Window* window = menu ? menu->Menu_GetWindow() : nullptr;
    auto* button = window ? USI_Node_Button::DynamicCast(window->FindNodeByName(MOS_StringTemp(name))) : nullptr;
    if (!button) return "-1/-1";
    return std::to_string(button->IsEnabled()) + "/" + std::to_string(button->selected);
}
