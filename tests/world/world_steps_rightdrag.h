// A right-button drag across the room's empty background (the sky), as a user turns the view: the
// release is no click on the background, so the large browser panel is neither opened nor closed.
#pragma once

#include "runtime/evs_event.h"
#include "runtime/rtti_node.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_controller.h"
#include "scene/sgs_scene_host.h"
#include "ui/observers/sgi_interface_controller.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace worldsteps
{
// Counts the background picks and the panel's show-or-hide requests.
class BackgroundToggles : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(BackgroundToggles, "WorldBackgroundToggles", RTTI_Node)

public:
    void OnPicked(const EVS_RecordT<SGS_ScenePick::BUTTON_TYPE>&) { ++m_Picks; }
    void OnShowHide(const EVS_RecordT<int32_t>&) { ++m_ShowHides; }
    int m_Picks = 0;
    int m_ShowHides = 0;
    EVS_HandlerTemplate<BackgroundToggles> m_PickHandler;
    EVS_HandlerTemplate<BackgroundToggles> m_ShowHideHandler;
};

// Two right-button drags of 300 pixels, there and back, along a row of the room's window where the
// pointer is over the background at both ends; each move and the release go in as SDL events.
inline void RightDragsAcrossTheSkyToggleNoPanel(const std::function<void(int)>& pump, SGS_Scene* scene,
                                                int32_t width, int32_t height, Uint32 windowId)
{
    SGI_InterfaceController* ui = SGI_InterfaceController::GetInstance();
    SGS_SceneController* controller = SGS_SceneHost::SceneHost_SceneController();
    ASSERT_NE(ui, nullptr);
    ASSERT_NE(controller, nullptr);
    const auto send = [&](Uint32 type, int32_t x, int32_t y, Uint32 state)
    {
        SDL_Event e{};
        if (type == SDL_MOUSEMOTION)
        {
            e.motion.type = type;
            e.motion.windowID = windowId;
            e.motion.x = x;
            e.motion.y = y;
            e.motion.state = state;
        }
        else
        {
            e.button.type = type;
            e.button.windowID = windowId;
            e.button.button = SDL_BUTTON_RIGHT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = x;
            e.button.y = y;
        }
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        pump(4);
    };
    std::string seen;
    const auto overBackground = [&](int32_t x, int32_t y)
    {
        send(SDL_MOUSEMOTION, x, y, 0);
        pump(2);
        SGS_Scene* under = controller->SceneController_GetPointerScene();
        SGS_Member* member = under ? under->Scene_GetPick().m_Member.Get() : nullptr;
        seen += " (" + std::to_string(x) + "," + std::to_string(y) + "): " +
                (under == scene ? "room" : under ? "other scene" : "no scene") + (member ? " member " : " nothing ") +
                std::to_string(controller->SceneController_GetState() & SGS_SceneController::STATE_BACKGROUND);
        return (controller->SceneController_GetState() & SGS_SceneController::STATE_BACKGROUND) != 0;
    };
    const int32_t left = width / 2 - 150, right = width / 2 + 150;
    int32_t row = -1;
    for (int32_t y = 20; y < height / 2 && row < 0; y += 20)
        if (overBackground(left, y) && overBackground(right, y)) row = y;
    ASSERT_GE(row, 0) << "no row of the room's window with background at both ends:" << seen;

    BackgroundToggles toggles;
    EVS_Connect(ui->BackGroundPicked, ui, &toggles, toggles.m_PickHandler, &BackgroundToggles::OnPicked);
    EVS_Connect(ui->ShowHideWebBrowser, ui, &toggles, toggles.m_ShowHideHandler, &BackgroundToggles::OnShowHide);
    for (const auto& [from, to] : {std::pair{left, right}, std::pair{right, left}})
    {
        send(SDL_MOUSEMOTION, from, row, 0);
        send(SDL_MOUSEBUTTONDOWN, from, row, 0);
        const int32_t step = to > from ? 25 : -25;
        for (int32_t x = from + step; x != to + step; x += step)
            send(SDL_MOUSEMOTION, x, row, SDL_BUTTON_RMASK);
        send(SDL_MOUSEBUTTONUP, to, row, 0);
        pump(20);
    }
    toggles.m_PickHandler.Handler_DisconnectAll();
    toggles.m_ShowHideHandler.Handler_DisconnectAll();
    EXPECT_EQ(toggles.m_Picks, 0) << "a drag's release taken as a click on the background";
    EXPECT_EQ(toggles.m_ShowHides, 0) << "the large browser panel was toggled by a drag";
}
} // namespace worldsteps
