// The room's seats, clicked through SDL events into the client's window: the plain seat 105 taken
// from its item menu, and the DJ station 106 at its song limit, which the resident puts into the
// room when alice asks for it in the chat, whose lock the world grants and gives back with the
// limit report.
#pragma once

#include "chat/sgd_chat_scene_controller.h"
#include "presence/sgd_object.h"
#include "runtime/evs_event.h"
#include "scene/avatar/sgs_user.h"
#include "scene/behaviors/sgs_user_dj.h"
#include "scene/behaviors/sgs_user_slot.h"
#include "applets/room/sgx_chat_scene.h"
#include "scene/sgs_scene.h"
#include "support/narrow.h"
#include "support/sdl_pointer_event.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/usi_node_menu.h"
#include "windows/sgs_chat_scene_item_menu.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace worldsteps
{
// What the seat steps take from the world test: frames, a click and a pointer move through SDL, a
// room chat line typed and sent, a bounded wait and the texts for failures.
struct SeatStepTools
{
    std::function<void(int)> pump;
    std::function<void(const std::string&)> say;
    std::function<void(Uint8, int32_t, int32_t)> click;
    std::function<std::string(SGS_Member*, int32_t, int32_t)> pointAt;
    std::function<bool(const std::function<bool()>&, int)> until;
    std::function<std::string()> worldLog;
    std::function<std::string()> logText;
    // Turns the room's view until the condition holds; whether it does (none: the view stays).
    std::function<bool(const std::function<bool()>&)> turnUntil;
};

// The values of the song-limit event.
class SongLimitValues : public RTTI_Node
{
public:
    void On(const EVS_RecordT<int32_t>& record) { m_Values.push_back(record.Arg<0>()); }
    std::vector<int32_t> m_Values;
    EVS_HandlerTemplate<SongLimitValues> m_Handler;
};

// Where a user clicks the item: the first point of its box, from the top's centre on, where the
// pointer moved through SDL touches the item itself and not something over it (a station's info
// label covers the top of its box), in window pixels; the top's centre when none does.
inline bool ItemClearPoint(SGS_Scene* scene, SGS_Visual* item, const SeatStepTools& t, PIG_Point& found)
{
    item->Body_UpdateWorld();
    const GEO_Box box = item->Visual_GetBoundingBox(0);
    const MAT_Vector2 origin = scene->Scene_GetOrigin();
    const auto screen = [&](float fx, float fy, float fz)
    {
        const MAT_Vector3 on =
            scene->Scene_WorldToScreen({box.minimum.x + fx * (box.maximum.x - box.minimum.x),
                                        box.minimum.y + fy * (box.maximum.y - box.minimum.y),
                                        box.minimum.z + fz * (box.maximum.z - box.minimum.z)});
        return PIG_Point{int32_t(on.x + origin.x), int32_t(on.y + origin.y)};
    };
    const PIG_Point top = screen(0.5f, 0.5f, 1.0f);
    std::vector<PIG_Point> points{top};
    for (float fz : {1.0f, 0.5f})
        for (float fx : {0.25f, 0.5f, 0.75f})
            for (float fy : {0.25f, 0.5f, 0.75f}) points.push_back(screen(fx, fy, fz));
    for (const PIG_Point& at : points)
    {
        SDL_Event e = TstSdlPointerEvent(SDL_MOUSEMOTION, 0, at.x, at.y, 0);
        if (SDL_PushEvent(&e) != 1) break;
        t.pump(5);
        if (scene->Scene_GetChannelMember(SGS_Member::CH_TOUCHED) == item)
        {
            found = at;
            return true;
        }
    }
    found = top;
    return false;
}

// That point; when none lies clear, the user first turns the view until one does.
inline PIG_Point ItemClickPoint(SGS_Scene* scene, SGS_Visual* item, const SeatStepTools& t)
{
    PIG_Point at{};
    if (!ItemClearPoint(scene, item, t, at) && t.turnUntil)
        t.turnUntil([&] { return ItemClearPoint(scene, item, t, at); });
    return at;
}

// A right click through SDL on the item opens its item menu; null when none opened.
inline SGS_ChatSceneItemMenu* OpenSeatMenu(SGS_Scene* scene, SGX_ChatScene* applet, SGS_Visual* item,
                                           const SeatStepTools& t)
{
    const PIG_Point at = ItemClickPoint(scene, item, t);
    EXPECT_EQ(t.pointAt(item, at.x, at.y), "") << "at " << at.x << "," << at.y;
    t.click(SDL_BUTTON_RIGHT, at.x, at.y);
    SGS_Menu* opened = nullptr;
    const bool shown = t.until(
        [&]
        {
            t.pump(1);
            opened = applet->ChatScene_GetMenu(SGX_ChatScene::MENU_ITEM);
            return opened && !(opened->m_Flags & DAB_Node::FLAG_GARBAGE);
        },
        60);
    return shown ? static_cast<SGS_ChatSceneItemMenu*>(opened) : nullptr;
}

// Clicks the menu's "Use" entry through SDL; it must be on.
inline void ClickUse(SGS_ChatSceneItemMenu* menu, const SeatStepTools& t)
{
    USI_Node_MenuItem* use = menu->ContextMenu_FindItem(MOS_StringTemp(u"Use"));
    ASSERT_NE(use, nullptr);
    EXPECT_TRUE(use->IsEnabled());
    USI_Node* area = use->FindNodeByName(MOS_StringTemp(u"ClickArea"));
    PIG_Rectangle entry{};
    ASSERT_TRUE(SGS_Menu::Menu_GetNodeScreenRect(area ? area : use, entry));
    t.click(SDL_BUTTON_LEFT, (entry.left + entry.right) / 2, (entry.top + entry.bottom) / 2);
}

// The plain seat 105: "Use" takes the seat under the press, alice walks there and sits (the seat
// behaviour locks the seat at the world). The DJ station 106: alice's line "dj" has the resident
// put it, with its station meta, at (1.5, 6.5); "Use" sends alice there; the world grants the seat's
// lock and reports the song limit, which the client answers for alice (no VIP, fewer songs than a
// VIP) with "SongLimitReached" 1.
inline void WorldSeatSteps(SGS_Scene* scene, SGX_ChatScene* applet, SGD_ChatSceneController* session,
                           SGI_InterfaceController* ui, const SeatStepTools& t)
{
    SGS_Visual* seat = scene->FindMember<SGS_Visual>(MOS_StringTemp(u"105"));
    ASSERT_NE(seat, nullptr);
    EXPECT_EQ(session->ChatSceneController_GetItem(106), nullptr)
        << "the station is in the room before it is asked for";
    ASSERT_TRUE(t.until([&] { return seat->Visual_CanBeRendered(); }, 60)) << t.worldLog() << t.logText();
    SGS_User* alice = scene->FindMember<SGS_User>(MOS_StringTemp(u"17"));
    ASSERT_NE(alice, nullptr);

    SGS_ChatSceneItemMenu* seatMenu = OpenSeatMenu(scene, applet, seat, t);
    ASSERT_NE(seatMenu, nullptr) << t.logText();
    ASSERT_EQ(seatMenu->m_ObjectId, 105);
    t.pump(20);
    ASSERT_NO_FATAL_FAILURE(ClickUse(seatMenu, t));
    ASSERT_TRUE(t.until(
        [&]
        {
            t.pump(1);
            auto* sitting = dynamic_cast<SGS_UserSlot*>(alice->Visual_GetActiveBehavior());
            return sitting && sitting->UserSlot_GetApproaching() == 0 &&
                   t.worldLog().find("locu ") != std::string::npos;
        },
        120))
        << "alice does not sit\n"
        << t.worldLog() << t.logText();
    const MAT_Vector3& sat = alice->Body_GetWorld().origin;
    EXPECT_LT(std::hypot(sat.x - 1.5f, sat.y - 5.0f), 0.1f) << sat.x << "," << sat.y;
    EXPECT_EQ(applet->ChatScene_GetMenu(SGX_ChatScene::MENU_ITEM), nullptr) << "the menu stays open";
    t.pump(10);

    t.say("dj");
    if (::testing::Test::HasFatalFailure()) return;
    SGS_Visual* station = nullptr;
    ASSERT_TRUE(t.until(
        [&]
        {
            t.pump(1);
            station = scene->FindMember<SGS_Visual>(MOS_StringTemp(u"106"));
            return station && station->Visual_CanBeRendered();
        },
        60))
        << "the resident put no station\n"
        << t.worldLog() << t.logText();
    SGD_Object* stationData = session->ChatSceneController_GetItem(106);
    ASSERT_NE(stationData, nullptr);
    EXPECT_TRUE(stationData->Object_HasSlot(SGD_Object::SLOT_DJ_SEAT));
    const MAT_Vector3& placed = station->Body_GetWorld().origin;
    EXPECT_LT(std::hypot(placed.x - 1.5f, placed.y - 6.5f), 0.1f) << placed.x << "," << placed.y;
    t.pump(20);
    SongLimitValues limits;
    EVS_Connect(ui->SongLimitReached, ui, &limits, limits.m_Handler, &SongLimitValues::On);
    SGS_ChatSceneItemMenu* stationMenu = OpenSeatMenu(scene, applet, station, t);
    ASSERT_NE(stationMenu, nullptr) << t.logText();
    ASSERT_EQ(stationMenu->m_ObjectId, 106);
    t.pump(20);
    ASSERT_NO_FATAL_FAILURE(ClickUse(stationMenu, t));
    // What follows the click, link by link: the menu closes, alice walks to the station as its DJ
    // and asks for its lock on arrival, the world's limit report comes back.
    const auto where = [&]
    {
        const MAT_Vector3& at = alice->Body_GetWorld().origin;
        SGS_Behavior* behavior = alice->Visual_GetActiveBehavior();
        auto* dj = dynamic_cast<SGS_UserDJ*>(behavior);
        return "alice at " + std::to_string(at.x) + "," + std::to_string(at.y) + ", " +
               (behavior ? Narrow(behavior->GetClass()->Class_GetName()) : std::string("no behaviour")) +
               (dj ? ", approaching " + std::to_string(dj->UserSlot_GetApproaching()) : std::string()) + "\n";
    };
    ASSERT_TRUE(t.until(
        [&]
        {
            t.pump(1);
            SGS_Menu* menu = applet->ChatScene_GetMenu(SGX_ChatScene::MENU_ITEM);
            return !menu || (menu->m_Flags & DAB_Node::FLAG_GARBAGE);
        },
        60))
        << "the menu stays open after the click on Use\n"
        << where() << t.logText();
    ASSERT_TRUE(t.until(
        [&]
        {
            t.pump(1);
            return t.worldLog().find("locu i.106.") != std::string::npos;
        },
        120))
        << "no lock of the station asked\n"
        << where() << t.worldLog() << t.logText();
    ASSERT_TRUE(t.until(
        [&]
        {
            t.pump(1);
            return !limits.m_Values.empty();
        },
        120))
        << "no song limit\n"
        << where() << t.worldLog() << t.logText();
    EXPECT_EQ(limits.m_Values, (std::vector<int32_t>{1}));
    limits.m_Handler.Handler_DisconnectAll();
    // Test set-up that no user step stands for: the menus are closed by a call for the next step.
    applet->ChatScene_CloseMenus();
    t.pump(2);
}
} // namespace worldsteps
