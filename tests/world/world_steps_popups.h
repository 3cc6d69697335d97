// The world's welcome balloon clicked through SDL: the pointer rests on a point of the balloon's
// button that the notice's text does not cover (the text takes hit tests and lies over the
// button's middle), presses and releases; the balloon raises its own page inside the client.
#pragma once

#include "support/narrow.h"
#include "support/sdl_pointer_event.h"

#include "platform/os_screen.h"
#include "runtime/evs_event.h"
#include "runtime/rtti_node.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/usi_device.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_window.h"
#include "ui/usi_renderer.h"
#include "windows/notifications/sgs_notification.h"
#include "windows/sgs_menu.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// The pages of "OpenTarvoWebsiteInWebBrowser" with their flag.
class WorldWebsitePages : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(WorldWebsitePages, "WorldWebsitePages", RTTI_Node)

public:
    void On(const EVS_RecordT<SGI_InterfaceController::Text, int32_t>& record)
    {
        m_Pages.push_back(Narrow(record.Arg<0>()) + " " + std::to_string(record.Arg<1>()));
    }
    std::vector<std::string> m_Pages;
    EVS_HandlerTemplate<WorldWebsitePages> m_Handler;
};

// A screen point of the button's click area where the balloon's handler finds the button itself.
inline bool WorldBalloonButtonPoint(SGS_Notification* balloon, USI_Node_Button* button, const PIG_Rectangle& area,
                                    int32_t canvasRight, PIG_Point& out)
{
    USI_Renderer* renderer = USI_Device::GetCurrentRenderer();
    USI_Handler& handler = balloon->Menu_GetHandler();
    if (!renderer || !handler.rootWindow.Get()) return false;
    for (int32_t y = area.bottom - 3; y > area.top; y -= 3)
        for (int32_t x = area.left + 3; x < std::min(area.right, canvasRight) - 2; x += 5)
        {
            USI_Node* node = handler.PickNode(handler.rootWindow.Get(), renderer->ScreenToUI(PIG_Point{x, y}), 0);
            for (USI_Node* n = node; n; n = n->m_Parent)
                if (n == button)
                {
                    out = {x, y};
                    return true;
                }
        }
    return false;
}

// frame() runs one turn of the main loop; until(done, seconds) runs frames until done.
template <class Frame, class Until>
void WorldStep_ClickWelcomeBalloon(SGS_Notification* balloon, SGI_InterfaceController* ui, int32_t canvasRight,
                                   const std::string& page, Frame&& frame, Until&& until)
{
    ASSERT_NE(balloon, nullptr);
    ASSERT_NE(ui, nullptr);
    auto* button = USI_Node_Button::DynamicCast(balloon->Menu_GetWindow()->FindNodeByName(u"NotiButton"));
    ASSERT_NE(button, nullptr);
    PIG_Rectangle area{};
    ASSERT_TRUE(SGS_Menu::Menu_GetBitmapScreenRect(button, MOS_StringTemp(u"NotiButtonCA"), area));
    PIG_Point point{0, 0};
    ASSERT_TRUE(WorldBalloonButtonPoint(balloon, button, area, canvasRight, point));
    const int32_t x = point.x, y = point.y;
    // The page is recorded beside the root applet's own handler, which stays connected for the pages
    // of the later steps.
    WorldWebsitePages pages;
    EVS_Connect(ui->OpenTarvoWebsiteInWebBrowser, ui, &pages, pages.m_Handler, &WorldWebsitePages::On);
    for (Uint32 type : {Uint32(SDL_MOUSEMOTION), Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)})
    {
        SDL_Event e = TstSdlPointerEvent(type, SDL_BUTTON_LEFT, x, y);
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        for (int i = 0; i < 4; ++i) frame();
    }
    EXPECT_TRUE(until([&] { return !pages.m_Pages.empty(); }, 10));
    EXPECT_EQ(pages.m_Pages, std::vector<std::string>{page + " 0"});
    pages.m_Handler.Handler_DisconnectAll();
    // The root applet opened it in the large panel. Test set-up that no user step stands for: the panel
    // is hidden through the interface controller's event, so that the next step starts without it.
    ui->HideWebBrowser.Event_Fire();
    for (int i = 0; i < 4; ++i) frame();
}
