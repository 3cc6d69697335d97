// The main menu's room chat input driven like a user: SDL mouse, key and text events pushed into the
// client's main window, handled by its own window procedure, viewport and scenes.
#pragma once

#include "world/control_area.h"

#include "application/src/application_main/app_run_phase.h"
#include "platform/os_global_events.h"
#include "platform/os_screen.h"
#include "port/desktop/desktop_messages.h"
#include "runtime/evs_event.h"
#include "scene/sgs_scene.h"
#include "support/narrow.h"
#include "support/sdl_pointer_event.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_edit.h"
#include "ui/usi_node_window.h"
#include "windows/mainmenu/sgs_tarvo.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace worldsteps
{
// The sounds the client asked for.
class HeardSounds : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(HeardSounds, "WorldStepsHeardSounds", RTTI_Node)

public:
    void On(const EVS_RecordT<MOS_StringT<24, 1>>& record) { m_Sounds.push_back(Narrow(record.Arg<0>())); }
    int Count(const std::string& sound) const
    {
        int n = 0;
        for (const std::string& s : m_Sounds) n += s == sound ? 1 : 0;
        return n;
    }
    std::vector<std::string> m_Sounds;
    EVS_HandlerTemplate<HeardSounds> m_Handler;
};

// Typing notices the client sent to the room, as the world logs them.
inline int TypingNoticesSent(const std::string& worldLog)
{
    std::istringstream lines(worldLog);
    int count = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.find(" < ") != std::string::npos && line.find("chat_scene_send") != std::string::npos &&
            line.find("typi") != std::string::npos)
            ++count;
    return count;
}

class MenuChat
{
public:
    MenuChat(SGS_Scene* menuScene, SGS_Tarvo* menu) : m_Scene(menuScene), m_Menu(menu)
    {
        OS_GlobalEvents* events = OS_GlobalEvents::GetInstance();
        if (events) EVS_Connect(events->RequestSound, events, &m_Heard, m_Heard.m_Handler, &HeardSounds::On);
    }
    ~MenuChat() { m_Heard.m_Handler.Handler_DisconnectAll(); }

    // Window messages as the main loop hands them over, then a frame; the scenes take queued input
    // in simulation ticks, which follow the clock.
    static void Pump(int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            port::desktop::Message message;
            while (port::desktop::PeekMessage(message))
            {
                port::desktop::TranslateMessage(message);
                port::desktop::DispatchMessage(message);
            }
            APP_RunPhase(APP_PHASE_FRAME);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Frames until done, for some seconds at most.
    template <class F> static bool PumpUntil(F&& done, int seconds = 10)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > end) return false;
            Pump(1);
        }
        return true;
    }

    USI_Node_Edit* RoomEdit() const { return m_Menu->Tarvo_GetRoomChatEdit(); }
    SGS_Scene* Scene() const { return m_Scene; }
    HeardSounds& Heard() { return m_Heard; }

    // A left click on a control of the main menu.
    void ClickNode(const char16_t* name)
    {
        USI_Node_Window* window = m_Menu->Menu_GetWindow();
        ASSERT_NE(window, nullptr);
        USI_Node* node = window->FindNodeByName(MOS_StringTemp(name));
        ASSERT_NE(node, nullptr) << Narrow(MOS_StringT<24, 1>(name));
        ClickControl(m_Scene, m_Menu, node);
    }
    // A left click at the middle of a control's click area: the pointer moves there first, and the
    // press waits until the scene touches the menu under it. Returns after the release's frames.
    static void ClickControl(SGS_Scene* scene, SGS_Menu* menu, USI_Node* node, int framesAfter = 4)
    {
        ASSERT_NE(node, nullptr);
        PIG_Rectangle rect{};
        ASSERT_TRUE(SGS_Menu::Menu_GetNodeScreenRect(ControlClickArea(node), rect))
            << Narrow(MOS_StringT<24, 1>(MOS_StringTemp(node->m_Name)));
        const int32_t x = (rect.left + rect.right) / 2, y = (rect.top + rect.bottom) / 2;
        Push(Pointer(SDL_MOUSEMOTION, x, y));
        // The scene under a resting pointer is chosen when it moves: a control that is still being
        // placed when the pointer arrives is reached by the next small move, as a user's hand makes.
        int frames = 0;
        ASSERT_TRUE(PumpUntil(
            [&]
            {
                if (scene->Scene_GetChannelMember(SGS_Member::CH_TOUCHED) == menu) return true;
                if (++frames % 30 == 0) Push(Pointer(SDL_MOUSEMOTION, x + (frames / 30) % 2, y));
                return false;
            }))
            << "the menu is not touched at " << x << "," << y << " but " << TouchedMember(scene);
        // The menu takes pointer input only while touched: the pointer moves on over the control.
        Push(Pointer(SDL_MOUSEMOTION, x + 1, y));
        Pump(2);
        Push(Pointer(SDL_MOUSEMOTION, x, y));
        Pump(2);
        Push(Pointer(SDL_MOUSEBUTTONDOWN, x, y));
        Pump(4);
        Push(Pointer(SDL_MOUSEBUTTONUP, x, y));
        Pump(framesAfter);
    }
    void PressKey(SDL_Keycode sym, SDL_Scancode code, Uint16 mod)
    {
        for (bool down : {true, false})
        {
            Push(Key(down, sym, code, mod));
            Pump(2);
        }
    }
    // Text events, one per character, each handled before the next is pushed (into the room input
    // unless another field is named).
    void Type(const std::string& text, USI_Node_Edit* into = nullptr)
    {
        USI_Node_Edit* edit = into ? into : RoomEdit();
        ASSERT_NE(edit, nullptr);
        TypeSeen(text, [edit] { return Narrow(edit->Text); });
    }
    // Text events, one per character, each handled before the next is pushed: the text that shown
    // gives grows by it.
    template <class F> static void TypeSeen(const std::string& text, F&& shown)
    {
        for (char c : text)
        {
            const std::string before = shown();
            Push(TextEvent(std::string(1, c)));
            ASSERT_TRUE(PumpUntil([&] { return shown() == before + c; }))
                << "typed '" << c << "' after \"" << before << "\": the input holds \"" << shown() << "\"";
        }
    }
    // Clicks into the room input until it has the keyboard.
    void FocusRoomInput()
    {
        USI_Node_Edit* edit = RoomEdit();
        ASSERT_NE(edit, nullptr);
        ClickNode(u"RoomChatEdit");
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(PumpUntil([&] { return m_Menu->Menu_GetHandler().focusControl.Get() == edit; }))
            << "the click did not focus the room input: view mode " << m_Menu->Tarvo_GetViewMode();
    }
    // A room line typed and sent with Enter (Ctrl held for a shout), once the room input's second
    // since the last line is over; the input is empty afterwards.
    void Say(const std::string& text, bool shout)
    {
        ASSERT_TRUE(PumpUntil([&] { return m_Scene->Scene_GetTime() > m_LastLine + 1.1f; }));
        FocusRoomInput();
        if (::testing::Test::HasFatalFailure()) return;
        Type(text);
        if (::testing::Test::HasFatalFailure()) return;
        if (shout) PressKey(SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_LCTRL);
        PressKey(SDLK_RETURN, SDL_SCANCODE_RETURN, shout ? KMOD_LCTRL : KMOD_NONE);
        if (shout) PressKey(SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_NONE);
        EXPECT_TRUE(PumpUntil([&] { return RoomEdit()->Text.StringMemory_IsEmpty(); }))
            << "the line stays in the input: " << Narrow(RoomEdit()->Text);
        m_LastLine = m_Scene->Scene_GetTime();
    }
    void ClearRoomInput()
    {
        RoomEdit()->SetText(MOS_StringTemp(), 0);
        RoomEdit()->SetCursorPosition(0);
    }
    // The line sent with Enter, and behind it in the same frame's events a second text and Enter:
    // the second comes well within the second after the first, however slow the machine's frames.
    void SayAndAtOnceAgain(const std::string& text, const char* again)
    {
        ASSERT_TRUE(PumpUntil([&] { return m_Scene->Scene_GetTime() > m_LastLine + 1.1f; }));
        FocusRoomInput();
        if (::testing::Test::HasFatalFailure()) return;
        Type(text);
        if (::testing::Test::HasFatalFailure()) return;
        m_Heard.m_Sounds.clear();
        for (const SDL_Event& e : {Key(true, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE),
                                   Key(false, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE), TextEvent(again),
                                   Key(true, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE),
                                   Key(false, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE)})
            Push(e);
        EXPECT_TRUE(PumpUntil([&] { return Narrow(RoomEdit()->Text) == again; }))
            << "the input holds \"" << Narrow(RoomEdit()->Text) << "\"";
        Pump(2);
        m_LastLine = m_Scene->Scene_GetTime();
    }
    float LastLine() const { return m_LastLine; }

private:
    // What the pointer touches in the scene, for a failure's message.
    static std::string TouchedMember(SGS_Scene* scene)
    {
        const SGS_Member* member = scene->Scene_GetChannelMember(SGS_Member::CH_TOUCHED);
        return member ? Narrow(member->GetClass()->Class_GetName()) : std::string("nothing");
    }
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }
    static SDL_Event Pointer(Uint32 type, int32_t x, int32_t y)
    {
        return TstSdlPointerEvent(type, SDL_BUTTON_LEFT, x, y);
    }
    static SDL_Event Key(bool down, SDL_Keycode sym, SDL_Scancode code, Uint16 mod)
    {
        return TstSdlKeyEvent(down, sym, code, mod);
    }
    static SDL_Event TextEvent(const std::string& text)
    {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = OS_WIN32_GetMainWindow();
        std::snprintf(e.text.text, sizeof e.text.text, "%s", text.c_str());
        return e;
    }

    SGS_Scene* m_Scene = nullptr;
    SGS_Tarvo* m_Menu = nullptr;
    HeardSounds m_Heard;
    float m_LastLine = -10.0f;
};
// The user's line typed into the room input and sent with Enter; a second line within the second
// is refused with "NotAllowed" and stays in the input.
inline void SayALineAndTryASecondWithinTheSecond(MenuChat& chat, const std::string& line)
{
    chat.SayAndAtOnceAgain(line, "x");
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(Narrow(chat.RoomEdit()->Text), "x");
    EXPECT_EQ(chat.Heard().Count("NotAllowed"), 1);
    chat.ClearRoomInput();
}

// Tab at the end of a typed prefix completes a participant's name in the room input, the cursor at
// its end.
inline void CompleteAName(MenuChat& chat, const std::string& typed, const std::string& completed)
{
    chat.FocusRoomInput();
    if (::testing::Test::HasFatalFailure()) return;
    chat.Type(typed);
    if (::testing::Test::HasFatalFailure()) return;
    chat.PressKey(SDLK_TAB, SDL_SCANCODE_TAB, KMOD_NONE);
    EXPECT_TRUE(MenuChat::PumpUntil([&] { return Narrow(chat.RoomEdit()->Text) == completed; }))
        << Narrow(chat.RoomEdit()->Text);
    EXPECT_EQ(chat.RoomEdit()->CursorIndex, int32_t(completed.size()));
    chat.ClearRoomInput();
}

// A click on the menu's whisper button ends the room's whisper mode.
template <class Room> void EndWhisperWithTheButton(MenuChat& chat, Room* room)
{
    chat.ClickNode(u"WhisperButton");
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_TRUE(MenuChat::PumpUntil([&] { return room->ChatScene_GetWhisperPartner() == 0; }))
        << "the whisper button did not end whisper mode";
}
} // namespace worldsteps
