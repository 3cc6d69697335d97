// The hostile row's notification: the resident's generic notification with a "file:" link, clicked
// through SDL on its balloon, opens nothing: the document opener refuses it in the client's log and
// the process starts no child.
#pragma once

#include "world/world_steps_popups.h"

#include "presence/sgp_list_records.h"
#include "presence/sgp_presence_controller.h"
#include "windows/notifications/sgs_popup_events.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace worldfilelink
{
// The child processes of this process, over all its threads.
inline int ChildProcesses()
{
    int count = 0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec))
    {
        std::ifstream in(task.path() / "children");
        for (long pid = 0; in >> pid;) ++count;
    }
    return count;
}

inline std::string Url(const SGS_PopupEvents::SystemEvent& event)
{
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    std::u16string path = u"notifications.";
    for (char c : std::to_string(event.id)) path += char16_t(c);
    DAB_Node* node = presence ? presence->Node_FindNode(MOS_StringTemp(path.c_str())) : nullptr;
    if (!RTTI_IsKindOf(node, SGP_Notification::GetStaticClass())) return {};
    const auto& url = static_cast<SGP_Notification*>(node)->m_URL;
    return Narrow(url);
}

// Counts the balloon's clicks.
class WorldBalloonClicks : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(WorldBalloonClicks, "WorldBalloonClicks", RTTI_Node)

public:
    void On(const EVS_RecordT<MOS_StringT<24, 1>>&) { ++m_Count; }
    int m_Count = 0;
    EVS_HandlerTemplate<WorldBalloonClicks> m_Handler;
};

// The line of the log that holds both parts, or empty.
inline std::string LineWith(const std::string& log, const std::string& first, const std::string& second)
{
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (line.find(first) != std::string::npos && line.find(second) != std::string::npos) return line;
    return {};
}
} // namespace worldfilelink

// frame() runs one turn of the main loop; until(done, seconds) runs frames until done; clientLog()
// is the client's log so far.
template <class Frame, class Until>
void WorldStep_ClickFileLinkNotification(SGS_PopupEvents* popups, const PIG_Rectangle& canvas, Frame&& frame, Until&& until,
                                         const std::function<std::string()>& clientLog)
{
    ASSERT_NE(popups, nullptr);
    const std::string link = "file:///etc/passwd";
    SGS_PopupEvents::SystemEvent* event = nullptr;
    const auto shown = [&]
    {
        event = nullptr;
        for (const auto& record : popups->m_SystemEvents)
            if (record->type == SGS_PopupEvents::SE_NOTIFICATION &&
                (record->flags & SGS_PopupEvents::SystemEvent::FLAG_STARTED) && record->balloon.Get() &&
                worldfilelink::Url(*record) == link)
                event = record.get();
        return event != nullptr;
    };
    const auto events = [&]
    {
        std::string out;
        for (const auto& record : popups->m_SystemEvents)
            out += std::to_string(int(record->type)) + " id " + std::to_string(record->id) + " flags " +
                   std::to_string(record->flags) + " url " + worldfilelink::Url(*record) + "\n";
        return out;
    };
    ASSERT_TRUE(until(shown, 20)) << "no balloon of the resident's notification\n" << events() << clientLog();
    // The balloon moves into the stack over 0.15 s: its place holds still for a few frames.
    SGS_Notification* balloon = event->balloon.Get();
    PIG_Point at{-1, -1};
    int still = 0;
    EXPECT_TRUE(until(
        [&]
        {
            PIG_Point now{0, 0};
            balloon->Menu_GetScreenPosition(now, 0, 0);
            still = now.x == at.x && now.y == at.y ? still + 1 : 0;
            at = now;
            return still >= 3;
        },
        3));
    auto* button = USI_Node_Button::DynamicCast(balloon->Menu_GetWindow()->FindNodeByName(u"NotiButton"));
    ASSERT_NE(button, nullptr);
    PIG_Rectangle area{};
    ASSERT_TRUE(SGS_Menu::Menu_GetBitmapScreenRect(button, MOS_StringTemp(u"NotiButtonCA"), area));
    // The long text makes the balloon taller than the screen: the point is looked for on screen.
    PIG_Rectangle onScreen = area;
    onScreen.top = std::max(onScreen.top, canvas.top);
    onScreen.bottom = std::min(onScreen.bottom, canvas.bottom);
    PIG_Point point{0, 0};
    ASSERT_TRUE(WorldBalloonButtonPoint(balloon, button, onScreen, canvas.right, point))
        << "area " << area.left << "," << area.top << " " << area.right << "," << area.bottom;

    worldfilelink::WorldBalloonClicks clicks;
    EVS_Connect(balloon->BalloonClicked, balloon, &clicks, clicks.m_Handler, &worldfilelink::WorldBalloonClicks::On);
    const int children = worldfilelink::ChildProcesses();
    for (Uint32 type : {Uint32(SDL_MOUSEMOTION), Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)})
    {
        SDL_Event e = TstSdlPointerEvent(type, SDL_BUTTON_LEFT, point.x, point.y);
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        for (int i = 0; i < 4; ++i) frame();
    }
    std::string refusal;
    EXPECT_TRUE(until(
        [&]
        {
            refusal = worldfilelink::LineWith(clientLog(), "Document refused", link);
            return !refusal.empty();
        },
        10))
        << clicks.m_Count << " balloon clicks at " << point.x << "," << point.y << " of the area " << area.left << "," << area.top << " "
        << area.right << "," << area.bottom << "\n"
        << clientLog();
    EXPECT_TRUE(worldfilelink::LineWith(clientLog(), "Document opened", "passwd").empty());
    EXPECT_EQ(worldfilelink::ChildProcesses(), children) << "a child process was started";
    clicks.m_Handler.Handler_DisconnectAll();
}
