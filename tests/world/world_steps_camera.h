// The room's main camera moved as a user does it: Page Down pressed in the room's window zooms in,
// right-button drags across the room turn the view, until both avatars stand tall enough and apart
// on the screen for the shots that follow; and back to the room's fit.
#pragma once

#include "platform/os_screen.h"
#include "scene/avatar/sgs_user.h"
#include "scene/sgs_scene.h"
#include "support/sdl_pointer_event.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace worldsteps
{
// An avatar's height on the screen, in window pixels: from its feet to 1.7 above them.
inline float AvatarScreenHeight(SGS_Scene* scene, SGS_User* avatar)
{
    const MAT_Vector3& feet = avatar->Body_GetWorld().origin;
    return scene->Scene_WorldToScreen(feet).y - scene->Scene_WorldToScreen({feet.x, feet.y, feet.z + 1.7f}).y;
}

// The user's hand on the room's main camera. `press` is a point of the room where a right press
// starts a camera drag (no item under it); `pump` runs frames.
class RoomCameraByHand
{
public:
    RoomCameraByHand(std::function<void(int)> pump, SGS_Scene* scene, std::vector<SGS_User*> avatars,
                     const MAT_Vector3& press)
        : m_Pump(std::move(pump)), m_Scene(scene), m_Avatars(std::move(avatars)), m_Press(press)
    {
    }

    // One Page Down, then turns of a tenth of a circle (120 pixels at 0.3 degrees each) until each
    // avatar is at least `tall` pixels high and their feet lie at least `apart` pixels from each
    // other across the screen.
    void BringToTheAvatars(float tall, float apart)
    {
        ASSERT_EQ(m_Avatars.size(), 2u);
        const std::string start = State();
        ASSERT_NO_FATAL_FAILURE(Key(SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN));
        Settle();
        // Down by 96 pixels: the view from 14.4 degrees higher.
        ASSERT_NO_FATAL_FAILURE(Drag(0, kTilt));
        Settle();
        int turns = 0;
        for (; turns < 10 && Spread() < apart; ++turns, ++m_Turns)
        {
            ASSERT_NO_FATAL_FAILURE(Drag(kTurn, 0));
            Settle();
        }
        EXPECT_TRUE(Height(0) >= tall && Height(1) >= tall && Spread() >= apart)
            << "from" << start << " to" << State() << " after " << turns << " turns";
    }

    // One Page Up: the zoom of the room's fit, the view still turned and tilted.
    void ZoomOut()
    {
        ASSERT_NO_FATAL_FAILURE(Key(SDLK_PAGEUP, SDL_SCANCODE_PAGEUP));
        Settle();
        ASSERT_NO_FATAL_FAILURE(Drag(0, -kTilt));
        Settle();
    }
    void ZoomIn()
    {
        ASSERT_NO_FATAL_FAILURE(Key(SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN));
        Settle();
    }
    // The pointer moved over the room's press point, then the wheel turned by `notches` (SDL's
    // sign: negative towards the user), one notch an event, the view left to settle.
    void Wheel(int32_t notches)
    {
        const MAT_Vector3 at = m_Scene->Scene_WorldToScreen(m_Press);
        const MAT_Vector2 origin = m_Scene->Scene_GetOrigin();
        const int32_t x = int32_t(at.x + origin.x), y = int32_t(at.y + origin.y);
        SDL_Event move = TstSdlPointerEvent(SDL_MOUSEMOTION, 0, x, y, 0);
        ASSERT_EQ(SDL_PushEvent(&move), 1);
        m_Pump(3);
        for (int32_t i = 0; i < std::abs(notches); ++i)
        {
            SDL_Event e{};
            e.type = SDL_MOUSEWHEEL;
            e.wheel.windowID = OS_WIN32_GetMainWindow();
            e.wheel.y = notches < 0 ? -1 : 1;
            e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
            ASSERT_EQ(SDL_PushEvent(&e), 1);
            m_Pump(3);
        }
        Settle();
    }
    // The screen height of the first avatar (pixels): larger when the view is nearer.
    float FirstHeight() const { return Height(0); }

    // Turns until the view is `turns` tenths of a circle from the heading the first turn started
    // at (a negative count turns the other way).
    void TurnTo(int turns)
    {
        for (; m_Turns != turns; m_Turns += m_Turns < turns ? 1 : -1)
        {
            ASSERT_NO_FATAL_FAILURE(Drag(m_Turns < turns ? kTurn : -kTurn, 0));
            Settle();
        }
    }

    // Turns, at most `most` of them, until `seen` holds; whether it does. They count for TurnTo.
    bool TurnUntil(const std::function<bool()>& seen, int most)
    {
        for (int turn = 0; turn < most; ++turn, ++m_Turns)
        {
            if (seen()) return true;
            Drag(kTurn, 0);
            if (::testing::Test::HasFatalFailure()) return false;
            Settle();
        }
        return seen();
    }

    // The view from higher up by another tilt.
    void TiltMore()
    {
        ASSERT_NO_FATAL_FAILURE(Drag(0, kTilt));
        Settle();
    }

private:
    static constexpr int32_t kTurn = 120;
    static constexpr int32_t kTilt = 96;

    float Height(size_t i) const { return AvatarScreenHeight(m_Scene, m_Avatars[i]); }
    float Spread() const
    {
        return std::fabs(m_Scene->Scene_WorldToScreen(m_Avatars[0]->Body_GetWorld().origin).x -
                         m_Scene->Scene_WorldToScreen(m_Avatars[1]->Body_GetWorld().origin).x);
    }
    std::string State() const
    {
        std::string text;
        for (SGS_User* avatar : m_Avatars)
        {
            const MAT_Vector3 at = m_Scene->Scene_WorldToScreen(avatar->Body_GetWorld().origin);
            text += " (" + std::to_string(int(at.x)) + "," + std::to_string(int(at.y)) + ") " +
                    std::to_string(int(AvatarScreenHeight(m_Scene, avatar))) + " px";
        }
        return text;
    }
    // The camera glides to each new setting: frames until it rests.
    void Settle()
    {
        float last = -1.0f;
        for (int i = 0; i < 400; ++i)
        {
            m_Pump(5);
            const float now = Height(0) + Spread();
            if (std::fabs(now - last) < 0.01f) return;
            last = now;
        }
    }
    void Key(SDL_Keycode sym, SDL_Scancode code)
    {
        for (bool down : {true, false})
        {
            SDL_Event e = TstSdlKeyEvent(down, sym, code);
            ASSERT_EQ(SDL_PushEvent(&e), 1);
            m_Pump(2);
        }
    }
    // A right-button drag by (dx, dy) pixels in steps of 24.
    void Drag(int32_t dx, int32_t dy)
    {
        const MAT_Vector3 at = m_Scene->Scene_WorldToScreen(m_Press);
        const MAT_Vector2 origin = m_Scene->Scene_GetOrigin();
        const int32_t x = int32_t(at.x + origin.x), y = int32_t(at.y + origin.y);
        const auto send = [&](Uint32 type, int32_t px, int32_t py, Uint32 buttons)
        {
            SDL_Event e = TstSdlPointerEvent(type, SDL_BUTTON_RIGHT, px, py, buttons);
            ASSERT_EQ(SDL_PushEvent(&e), 1);
            m_Pump(3);
        };
        ASSERT_NO_FATAL_FAILURE(send(SDL_MOUSEMOTION, x, y, 0));
        ASSERT_NO_FATAL_FAILURE(send(SDL_MOUSEBUTTONDOWN, x, y, 0));
        const int32_t steps = std::max(std::abs(dx), std::abs(dy)) / 24;
        for (int32_t i = 1; i <= steps; ++i)
            ASSERT_NO_FATAL_FAILURE(send(SDL_MOUSEMOTION, x + dx * i / steps, y + dy * i / steps, SDL_BUTTON_RMASK));
        ASSERT_NO_FATAL_FAILURE(send(SDL_MOUSEBUTTONUP, x + dx, y + dy, 0));
    }

    std::function<void(int)> m_Pump;
    SGS_Scene* m_Scene;
    std::vector<SGS_User*> m_Avatars;
    MAT_Vector3 m_Press;
    int m_Turns = 0;
};
} // namespace worldsteps
