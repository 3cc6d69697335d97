/*
 * Drives the desktop port's window layer from both ends: SDL events, posted messages and direct
 * calls go in, and the messages that reach a window procedure are compared through a global
 * record. The fixture makes a new window for a test, then empties the queue and the record, so
 * message counts start at zero. Queued input reaches the record only once a test reads and
 * dispatches it, while moving the window or changing its state sends messages at once, with no
 * pumping. Key state, pointer position and idle time are kept by the port outside the window, and
 * some tests check them beside the messages.
 */
#include "port/desktop/desktop_messages.h"
#include "port/desktop/desktop_timer.h"
#include "port/desktop/desktop_tray.h"
#include "port/desktop/desktop_window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>

using namespace port::desktop;

namespace
{
// One message as the procedure got it, together with the composed text that could be read at that
// moment.
struct Seen
{
    std::uint32_t message;
    std::uintptr_t wParam;
    std::intptr_t lParam;
    // Copied during the call, because GetCompositionResult is empty again once the message has
    // been dispatched.
    std::u16string composition;
};
// Shared by the tests, since the procedure is a plain function with no fixture to write to; SetUp
// clears it.
std::vector<Seen> g_seen;

// Answers the size query with a minimum of 800 by 600 and records the rest. The query stays out of
// the record, so the message counts in the tests do not depend on how often the port asks.
std::intptr_t RecordingProc(WindowHandle, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message == kWmGetMinMaxInfo)
    {
        auto* info = reinterpret_cast<MinMaxInfo*>(lParam);
        info->minTrackWidth = 800;
        info->minTrackHeight = 600;
        return 0;
    }
    g_seen.push_back(Seen{message, wParam, lParam, GetCompositionResult()});
    return 0;
}

// Reads and dispatches every queued message.
void PumpAll()
{
    Message m;
    while (PeekMessage(m)) DispatchMessage(m);
}

class DesktopWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = CreateAppWindow(u"Fenster \u00e4", 100, 50, 1000, 700, RecordingProc, false);
        ASSERT_NE(window, 0u);
        ShowAppWindow(window, kShowNormal);
        // Showing the window may leave messages queued or already recorded; the queue is emptied
        // first and the record after it, so neither can leak into a test's counts.
        DiscardMessages();
        g_seen.clear();
    }
    void TearDown() override
    {
        DestroyAppWindow(window);
        // Comes after the destruction so that whatever it queued is dropped too and the next test
        // does not read it.
        DiscardMessages();
    }
    // SDL_PushEvent gives 1 for a queued event, 0 for a filtered one and a negative value on
    // failure, so a filtered event fails the test here and not later as a missing message.
    void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }

    WindowHandle window = 0;
};

// Builds a key event as SDL would report it. The window handle serves as SDL's window id, and the
// scancode is looked up from the key code so that the two agree.
SDL_Event KeyEvent(WindowHandle w, bool down, SDL_Keycode key, Uint16 mod)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = w;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    // Follows SDL's current key mapping, so key code and scancode name the same key.
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event TextEvent(WindowHandle w, const char* utf8)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = w;
    // Copies at most one byte less than the field; the event was zeroed, so the text stays
    // terminated even when it is cut.
    std::strncpy(e.text.text, utf8, sizeof(e.text.text) - 1);
    return e;
}
} // namespace

TEST_F(DesktopWindow, GeometryMinimumSizeAndTitle)
{
    EXPECT_EQ(GetWindowText(window), u"Fenster \u00e4");
    const WindowRect client = GetClientRect(window);
    EXPECT_EQ(client.Width(), 1000);
    EXPECT_EQ(client.Height(), 700);
    // Smaller than the minimum the procedure answered: raised to it.
    ASSERT_TRUE(MoveWindow(window, 10, 20, 300, 200, true));
    EXPECT_EQ(GetClientRect(window).Width(), 800);
    EXPECT_EQ(GetClientRect(window).Height(), 600);
    EXPECT_EQ(GetWindowRect(window).left, 10);
    // The move and the size are sent at once, each once.
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].message, kWmMove);
    EXPECT_EQ(g_seen[1].message, kWmSize);
    EXPECT_EQ(g_seen[1].wParam, kSizeRestored);
    EXPECT_EQ(g_seen[1].lParam, MakeLParam(800, 600));
}

// Walks one window through maximized, minimized, restored and full screen, and checks that the
// rectangle it had before is remembered throughout. The steps build on each other, so their order
// matters.
TEST_F(DesktopWindow, StatesKeepTheNormalRectangle)
{
    // 900 by 640 lies above the 800 by 600 minimum, so the size is taken as given.
    ASSERT_TRUE(MoveWindow(window, 40, 30, 900, 640, true));
    const WindowRect normal = GetWindowRect(window);

    ShowAppWindow(window, kShowMaximized);
    EXPECT_TRUE(IsZoomed(window));
    WindowPlacement p;
    ASSERT_TRUE(GetWindowPlacement(window, p));
    EXPECT_EQ(p.showCommand, kShowMaximized);
    // While maximized, the placement still reports the rectangle from before, not the maximized
    // one.
    EXPECT_EQ(p.normal.left, normal.left);
    EXPECT_EQ(p.normal.bottom, normal.bottom);
    ASSERT_FALSE(g_seen.empty());
    // Only the last message is compared, so others sent before it by the same change do not
    // matter.
    EXPECT_EQ(g_seen.back().message, kWmSize);
    EXPECT_EQ(g_seen.back().wParam, kSizeMaximized);

    ShowAppWindow(window, kShowMinimize);
    EXPECT_TRUE(IsIconic(window));
    EXPECT_EQ(g_seen.back().wParam, kSizeMinimized);
    ASSERT_TRUE(GetWindowPlacement(window, p));
    // The command that minimizes is kShowMinimize, but the state read back is kShowMinimized.
    EXPECT_EQ(p.showCommand, kShowMinimized);

    // Restore from minimized goes back to maximized; the next restore to the normal rectangle.
    ShowAppWindow(window, kShowRestore);
    EXPECT_FALSE(IsIconic(window));
    EXPECT_TRUE(IsZoomed(window));
    ShowAppWindow(window, kShowRestore);
    EXPECT_FALSE(IsZoomed(window));
    EXPECT_EQ(GetWindowRect(window).right, normal.right);
    EXPECT_EQ(g_seen.back().wParam, kSizeRestored);

    // Full screen and back.
    ASSERT_TRUE(SetFullScreen(window, true));
    EXPECT_TRUE(IsFullScreen(window));
    ASSERT_TRUE(SetFullScreen(window, false));
    const WindowRect back = GetWindowRect(window);
    EXPECT_EQ(back.left, normal.left);
    EXPECT_EQ(back.top, normal.top);
    EXPECT_EQ(back.Width(), normal.Width());
    EXPECT_EQ(back.Height(), normal.Height());

    // A placement sets the normal rectangle and the state.
    p = WindowPlacement{};
    p.showCommand = kShowNormal;
    // The edges are left, top, right and bottom, so this is 800 by 600, exactly the minimum, and
    // nothing is raised.
    p.normal = WindowRect{100, 100, 900, 700};
    ASSERT_TRUE(SetWindowPlacement(window, p));
    EXPECT_EQ(GetWindowRect(window).right, 900);
    EXPECT_EQ(GetWindowRect(window).bottom, 700);
}

// Queues twenty SDL events before reading any, then compares the whole sequence of messages.
// Return, the pointer motion and the focus gain each become two messages, which makes
// twenty-three.
TEST_F(DesktopWindow, SdlEventsBecomeWindowMessages)
{
    struct Expected
    {
        std::uint32_t message;
        // -1u here means not compared; the loop below tests for the same 32-bit value widened to
        // the pointer's size.
        std::uintptr_t wParam;
        std::intptr_t lParam; // -1: not compared
    };
    Push(KeyEvent(window, true, SDLK_a, KMOD_NONE));
    Push(TextEvent(window, "a"));
    Push(KeyEvent(window, false, SDLK_a, KMOD_NONE));
    Push(KeyEvent(window, true, SDLK_LCTRL, KMOD_LCTRL));
    // With Ctrl held and no text event after it, this key gives a key message and no character.
    Push(KeyEvent(window, true, SDLK_a, KMOD_LCTRL));
    Push(KeyEvent(window, false, SDLK_LCTRL, KMOD_NONE));
    Push(KeyEvent(window, true, SDLK_F1, KMOD_NONE));
    Push(KeyEvent(window, true, SDLK_q, KMOD_RALT));   // AltGr: not a system key
    Push(KeyEvent(window, true, SDLK_x, KMOD_LALT));   // Alt: a system key
    Push(KeyEvent(window, true, SDLK_RETURN, KMOD_NONE));
    // One character outside the basic plane needs two UTF-16 units, so it arrives as a composition
    // result rather than as a single kWmChar; the three letters below take the same way.
    Push(TextEvent(window, "\xF0\x9F\x98\x80"));       // a surrogate pair
    Push(TextEvent(window, "abc"));
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = window;
    e.motion.x = 30;
    e.motion.y = 40;
    Push(e);
    e = SDL_Event{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = window;
    e.button.button = SDL_BUTTON_RIGHT;
    e.button.x = 31;
    e.button.y = 41;
    Push(e);
    e = SDL_Event{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = window;
    // Two notches down at 120 a notch make -240, which as 16 bits is 0xFF10, so the expected
    // wParam is 0xFF100000 with the low word zero.
    e.wheel.y = -2;
    Push(e);
    e = SDL_Event{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = window;
    e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    Push(e);
    e.window.event = SDL_WINDOWEVENT_EXPOSED;
    Push(e);
    e.window.event = SDL_WINDOWEVENT_LEAVE;
    Push(e);
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    Push(e);
    // A quit request is expected to reach the window as a second kWmClose.
    e = SDL_Event{};
    e.type = SDL_QUIT;
    Push(e);

    const Expected expected[] = {
        {kWmKeyDown, 'A', -1},
        {kWmChar, 'a', -1},
        {kWmKeyUp, 'A', -1},
        {kWmKeyDown, kVkControl, -1},
        {kWmKeyDown, 'A', -1},
        {kWmKeyUp, kVkControl, -1},
        {kWmKeyDown, kVkF1, -1},
        {kWmKeyDown, 'Q', -1},
        {kWmSysKeyDown, 'X', -1},
        {kWmKeyDown, kVkReturn, -1},
        {kWmChar, kVkReturn, -1},
        {kWmImeComposition, 0, kGcsResultStr},
        {kWmImeComposition, 0, kGcsResultStr},
        {kWmSetCursor, window, MakeLParam(kHtClient, kWmMouseMove)},
        {kWmMouseMove, 0, MakeLParam(30, 40)},
        {kWmRButtonDown, -1u, MakeLParam(31, 41)},
        {kWmMouseWheel, std::uintptr_t(std::uint16_t(-240)) << 16, -1},
        {kWmActivateApp, 1, 0},
        {kWmSetFocus, 0, 0},
        {kWmPaint, 0, 0},
        {kWmMouseLeave, 0, 0},
        {kWmClose, 0, 0},
        {kWmClose, 0, 0},
    };
    PumpAll();
    // Must stop the test on a mismatch, since the loop below indexes the record by the expected
    // list.
    ASSERT_EQ(g_seen.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(g_seen[i].message, expected[i].message);
        if (expected[i].wParam != std::uintptr_t(-1u))
        {
            EXPECT_EQ(g_seen[i].wParam, expected[i].wParam);
        }
        if (expected[i].lParam != -1)
        {
            EXPECT_EQ(g_seen[i].lParam, expected[i].lParam);
        }
    }
    EXPECT_EQ(g_seen[11].composition, u"\U0001F600");
    EXPECT_EQ(g_seen[12].composition, u"abc");
    // Nothing is left after the last dispatch, which is why the procedure copies the text itself.
    EXPECT_TRUE(GetCompositionResult().empty());
    // Key-up messages carry the transition bits; the pointer position follows the last event.
    EXPECT_EQ(std::uint32_t(g_seen[2].lParam) >> 30, 3u);
    int x = 0, y = 0;
    ASSERT_TRUE(GetCursorPos(window, x, y));
    EXPECT_EQ(x, 31);
    EXPECT_EQ(y, 41);
    // The modifier state follows the key messages.
    EXPECT_FALSE(IsKeyDown(Key::LeftControl));
    Push(KeyEvent(window, true, SDLK_LALT, KMOD_LALT));
    PumpAll();
    EXPECT_TRUE(IsKeyDown(Key::LeftAlt));
    EXPECT_FALSE(IsKeyDown(Key::RightAlt));
    Push(KeyEvent(window, false, SDLK_LALT, KMOD_NONE));
    PumpAll();
    EXPECT_FALSE(IsKeyDown(Key::LeftAlt));
}

// Mixes posted messages, an SDL event and a thread message and expects them back in the order they
// went in.
TEST_F(DesktopWindow, InjectedMessagesKeepQueueOrder)
{
    Message m;
    m.window = window;
    m.message = kWmKeyDown;
    m.wParam = kVkControl;
    // Bit 24 is the extended-key flag, which tells the right Ctrl from the left under the same
    // virtual key; the low bit is a repeat count of 1.
    m.lParam = 1 | (1 << 24); // right Ctrl
    ASSERT_TRUE(PostWindowMessage(m));
    SDL_Event e = TextEvent(window, "z");
    Push(e);
    m.message = kWmImeComposition;
    m.wParam = 0;
    m.lParam = kGcsResultStr;
    m.text = u"xyz";
    ASSERT_TRUE(PostWindowMessage(m));
    ASSERT_TRUE(PostThreadMessage(1691, 0, 0));
    m = Message{};
    m.window = window;
    m.message = kWmLButtonDown;
    // A negative coordinate must survive the packing into lParam: read back unsigned, -5 would
    // become 65531.
    m.lParam = MakeLParam(-5, 12);
    ASSERT_TRUE(PostWindowMessage(m));

    std::vector<std::uint32_t> order;
    Message got;
    while (PeekMessage(got))
    {
        order.push_back(got.message);
        if (got.message == kWmKeyDown)
        {
            // Checked between reading and dispatching: the key already counts as down before the
            // procedure sees the message.
            EXPECT_TRUE(IsKeyDown(Key::RightControl));
        }
        DispatchMessage(got);
    }
    EXPECT_EQ(order, (std::vector<std::uint32_t>{kWmKeyDown, kWmChar, kWmImeComposition, 1691, kWmLButtonDown}));
    ASSERT_EQ(g_seen.size(), 4u); // the thread message reaches no window
    EXPECT_EQ(g_seen[2].composition, u"xyz");
    int x = 0, y = 0;
    ASSERT_TRUE(GetCursorPos(window, x, y));
    EXPECT_EQ(x, -5);
    EXPECT_EQ(y, 12);
    m = Message{};
    m.window = window;
    m.message = kWmKeyUp;
    m.wParam = kVkControl;
    m.lParam = 1 | (1 << 24);
    ASSERT_TRUE(PostWindowMessage(m));
    PumpAll();
    EXPECT_FALSE(IsKeyDown(Key::RightControl));
    // Queued injected messages are freed when discarded.
    ASSERT_TRUE(PostWindowMessage(m));
    DiscardMessages();
    EXPECT_FALSE(PeekMessage(got));
}

TEST_F(DesktopWindow, FrameTimerWakesTheLoop)
{
    FrameTimer timer;
    ASSERT_TRUE(timer.Start(16, 1691));
    // A running timer refuses a second start.
    EXPECT_FALSE(timer.Start(16, 1691));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool woke = false;
    while (!woke && std::chrono::steady_clock::now() < until)
    {
        // A wait that times out goes back to the loop's condition, so the ten-second limit holds
        // even if nothing is ever posted.
        if (!WaitMessage(1000)) continue;
        Message m;
        while (PeekMessage(m))
            if (m.window == 0 && m.message == 1691) woke = true;
    }
    EXPECT_TRUE(woke);
    timer.Stop();
    EXPECT_FALSE(timer.IsRunning());
    // Read after Stop, so the count can be compared again below: neither a late tick nor
    // discarding the queue may change it.
    const std::uint64_t posted = timer.Posted();
    EXPECT_GE(posted, 1u);
    DiscardMessages();
    EXPECT_EQ(timer.Posted(), posted);
    FrameTimer unused;
    // An interval of zero is refused.
    EXPECT_FALSE(unused.Start(0, 1691));
}

TEST_F(DesktopWindow, IconAndColourCursorFromPixels)
{
    std::vector<std::uint8_t> rgba(32 * 32 * 4, 0x80);
    EXPECT_TRUE(SetWindowIcon(window, rgba, 32, 32));
    // 32 by 32 pixels of four bytes need 4096 bytes; 100 are too few, and a side of zero is
    // refused as well.
    EXPECT_FALSE(SetWindowIcon(window, std::span(rgba).first(100), 32, 32));
    EXPECT_FALSE(SetWindowIcon(window, rgba, 0, 32));
    EXPECT_EQ(CreateColorCursor(std::span(rgba).first(16), 32, 32, 0, 0), nullptr);
    EXPECT_EQ(CreateColorCursor(rgba, 0, 32, 0, 0), nullptr);
    // The offscreen driver has no cursors; a driver that has them gives one.
    CursorHandle cursor = CreateColorCursor(rgba, 32, 32, 3, 4);
    if (cursor)
    {
        SetCursor(cursor);
        // SetCursor returns the cursor that was set before, here the one from the line above.
        EXPECT_EQ(SetCursor(nullptr), cursor);
    }
}

TEST_F(DesktopWindow, CaptureAndTray)
{
    SetCapture(window);
    EXPECT_EQ(GetCapture(), window);
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), 0u);

    NotifyIconData d;
    d.window = window;
    d.id = 0;
    d.flags = kNifMessage | kNifIcon | kNifTip;
    d.callbackMessage = 1690;
    d.icon = LoadTrayIcon(105);
    // Three characters and the terminator at two bytes each make eight.
    std::memcpy(d.tip, u"Tip", 8);
    ASSERT_TRUE(ShellNotifyIcon(kNimAdd, d));
    // The same window and id cannot be added twice.
    EXPECT_FALSE(ShellNotifyIcon(kNimAdd, d));
    EXPECT_EQ(LoadTrayIcon(105), d.icon);
    int hx = 0, hy = 0;
    EXPECT_TRUE(GetIconHotSpot(d.icon, hx, hy));
    // The flags choose which fields a change takes, so the tip set on adding is still there below.
    d.flags = kNifState;
    d.state = kNisHidden;
    // The mask names the state bits to change; the value alone does not.
    d.stateMask = kNisHidden;
    ASSERT_TRUE(ShellNotifyIcon(kNimModify, d));
    auto state = GetTrayIconState(window, 0);
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->hidden);
    EXPECT_EQ(state->tip, u"Tip");
    // A text filling its whole field (no terminator) ends at the field.
    d.flags = kNifInfo;
    std::fill(std::begin(d.info), std::end(d.info), u'x');
    ASSERT_TRUE(ShellNotifyIcon(kNimModify, d));
    EXPECT_EQ(GetTrayIconState(window, 0)->balloonText.size(), 256u);

    EXPECT_TRUE(DeliverTrayCallback(window, 0, kWmLButtonUp));
    ASSERT_FALSE(g_seen.empty());
    // The callback arrives without pumping: the message number given on adding, with the mouse
    // message in lParam.
    EXPECT_EQ(g_seen.back().message, 1690u);
    EXPECT_EQ(g_seen.back().lParam, std::intptr_t(kWmLButtonUp));
    EXPECT_TRUE(ShellNotifyIcon(kNimDelete, d));
    EXPECT_FALSE(DeliverTrayCallback(window, 0, kWmLButtonUp));
    EXPECT_FALSE(ShellNotifyIcon(kNimModify, d));
}

TEST_F(DesktopWindow, SystemEventsForTestsTakeTheTranslation)
{
    // The modifiers are a bit set indexed by Key; this one stays in the event for the A key as
    // well.
    const std::uint32_t ctrl = 1u << unsigned(Key::LeftControl);
    SystemEvent e;
    e.window = window;
    e.kind = SystemEvent::KeyDown;
    e.virtualKey = kVkControl;
    e.modifiers = ctrl;
    ASSERT_TRUE(PushSystemEvent(e));
    e.virtualKey = 'A';
    ASSERT_TRUE(PushSystemEvent(e));
    e.virtualKey = 0x7FF; // no such key
    EXPECT_FALSE(PushSystemEvent(e));
    e = SystemEvent{};
    e.window = window;
    e.kind = SystemEvent::Text;
    // Two UTF-8 bytes for one character that fits a single UTF-16 unit, so it arrives as one
    // kWmChar.
    e.text = "\xC3\xA9";
    ASSERT_TRUE(PushSystemEvent(e));
    e.kind = SystemEvent::ButtonDown;
    e.button = 3;
    e.x = 7;
    e.y = 9;
    ASSERT_TRUE(PushSystemEvent(e));
    e.kind = SystemEvent::DropFile; // no drop sink: taken and freed
    e.text = "/tmp/x";
    ASSERT_TRUE(PushSystemEvent(e));
    PumpAll();
    // Five events were accepted but four messages arrive: the dropped file gives the window none,
    // and the refused key was never queued.
    ASSERT_EQ(g_seen.size(), 4u);
    EXPECT_EQ(g_seen[0].wParam, kVkControl);
    EXPECT_EQ(g_seen[1].message, kWmKeyDown);
    EXPECT_EQ(g_seen[1].wParam, std::uintptr_t('A'));
    EXPECT_TRUE(IsKeyDown(Key::LeftControl));
    EXPECT_EQ(g_seen[2].message, kWmChar);
    EXPECT_EQ(g_seen[2].wParam, std::uintptr_t(u'\u00e9'));
    EXPECT_EQ(g_seen[3].message, kWmRButtonDown);
    EXPECT_EQ(g_seen[3].lParam, MakeLParam(7, 9));
    e = SystemEvent{};
    e.window = window;
    e.kind = SystemEvent::KeyUp;
    e.virtualKey = kVkControl;
    ASSERT_TRUE(PushSystemEvent(e));
    PumpAll();
    EXPECT_FALSE(IsKeyDown(Key::LeftControl));
}

TEST_F(DesktopWindow, IdleTimeCountsFromTheLastDeliveredInput)
{
    SetIdleMilliseconds(600001);
    // The set value stands still instead of counting on, so it can be compared exactly.
    EXPECT_EQ(GetIdleMilliseconds(), 600001u);
    // Messages that are no input leave it.
    ASSERT_TRUE(PostThreadMessage(1691, 0, 0));
    Message got;
    while (PeekMessage(got))
    {
    }
    EXPECT_EQ(GetIdleMilliseconds(), 600001u);
    // A key counts from its delivery on.
    Message key;
    key.window = window;
    key.message = kWmKeyDown;
    key.wParam = 'A';
    ASSERT_TRUE(PostWindowMessage(key));
    // Reading the key is enough to restart the count; it is never dispatched here.
    while (PeekMessage(got))
    {
    }
    // The bound lies far below the 600001 set above, yet leaves a slow run plenty of room.
    EXPECT_LT(GetIdleMilliseconds(), 60000u);
    SetIdleMilliseconds(-1);
}
