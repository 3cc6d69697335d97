// The world test's snapshot-menu step: after the room image reminder asked for the menu with
// "room", the menu stands over the room scene; a click through SDL on its hide button closes it.
#pragma once

#include "applets/root/sgx_tarvo.h"
#include "applets/service/sgx_snap_shot.h"
#include "scene/sgs_scene.h"
#include "ui/usi_node_window.h"
#include "windows/editors/snapshot/sgs_snap_shot.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

inline void WorldSnapshotMenuStep(SGX_Tarvo* tarvo, SGS_Scene* room, const std::function<void(int)>& pump,
                                  const std::function<void(Uint8, int32_t, int32_t)>& click)
{
    ASSERT_NE(tarvo, nullptr);
    SGX_SnapShot* applet = tarvo->_SnapShotApplet.Get();
    ASSERT_NE(applet, nullptr);
    SGS_SnapShot* menu = applet->SnapShot_GetMenu();
    ASSERT_NE(menu, nullptr);
    pump(20);
    EXPECT_EQ(menu->SnapShot_GetScene(), room) << "the menu photographs the room";
    const MOS_StringT<24, 1>& target = menu->SnapShot_GetUploadTarget();
    EXPECT_EQ(std::u16string_view(target.StringMemory_GetText(), size_t(target.StringMemory_GetLength())),
              std::u16string_view(u"room"));
    ASSERT_EQ(menu->Menu_IsShown(), 1) << "the menu stands over the room";
    USI_Node_Window* window = menu->Menu_GetWindow();
    USI_Node* hide = window ? window->FindNodeByName(MOS_StringTemp(u"HideButton")) : nullptr;
    ASSERT_NE(hide, nullptr);
    USI_Node* area = hide->FindNodeByName(MOS_StringTemp(u"ClickArea"));
    PIG_Rectangle rect{};
    ASSERT_TRUE(SGS_Menu::Menu_GetNodeScreenRect(area ? area : hide, rect));
    click(SDL_BUTTON_LEFT, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    bool hidden = false;
    for (int i = 0; i < 600 && !hidden; ++i)
    {
        pump(1);
        hidden = menu->Menu_IsHidden() != 0;
    }
    EXPECT_TRUE(hidden) << "the hide button at " << rect.left << "," << rect.top << " did not close the menu";
}
