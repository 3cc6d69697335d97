/*
 * Drives a real VIS_AppWindow_WinOS with window messages and SDL events and checks what comes out:
 * input messages at the focused viewport, events of the window, and the state of the desktop
 * layer. The fixture builds platform object, screen, manager, window and viewport in that order
 * and takes them down again. Messages travel through Deliver and Pump, which translate and
 * dispatch the queue and then run the input update; WinRecorder and AppWinEvents collect the
 * results. The message queue, the screen and APP_WindowsEnding are shared between tests, so they
 * are reset around each one.
 */
#include "window/vis_app_window_winos.h"

#include "base/os_string_conversion.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "platform/os_windows.h"
#include "port/desktop/desktop_messages.h"
#include "port/desktop/desktop_tray.h"
#include "port/gpu/gpu_device.h"
#include "port/kernel/kernel_files.h"
#include "render/material/dob_screen.h"
#include "render/scene/ren_frame_pacer.h"
#include "support/log_capture.h"
#include "window/vis_tray_icon.h"
#include "window_test_util.h"

#include <SDL.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

namespace desk = port::desktop;

namespace
{
// Counts the application window's events.
class AppWinEvents : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(AppWinEvents, "AppWinEvents", RTTI_Node)

public:
    explicit AppWinEvents(VIS_AppWindow* w)
    {
        // The template index ties each connection to its text: On<I> stores kNames[I]. The order
        // of these connections and of kNames must stay the same, or a test sees the wrong name.
        EVS_Connect(w->Closed, w, this, m_Handlers[0], &AppWinEvents::On<0>);
        EVS_Connect(w->Activated, w, this, m_Handlers[1], &AppWinEvents::On<1>);
        EVS_Connect(w->Deactivated, w, this, m_Handlers[2], &AppWinEvents::On<2>);
        EVS_Connect(w->Minimized, w, this, m_Handlers[3], &AppWinEvents::On<3>);
        EVS_Connect(w->Restored, w, this, m_Handlers[4], &AppWinEvents::On<4>);
        EVS_Connect(w->Moved, w, this, m_Handlers[5], &AppWinEvents::On<5>);
        EVS_Connect(w->PaintEvent, w, this, m_Handlers[6], &AppWinEvents::On<6>);
        EVS_Connect(w->RestoreInfoChanged, w, this, m_RestoreHandler, &AppWinEvents::OnRestoreInfo);
    }
    template <int I> void On(const EVS_RecordT<>&) { m_Events.push_back(kNames[I]); }
    void OnRestoreInfo(const EVS_RecordT<MOS_StringT<24, 1>*>& record)
    {
        m_Events.push_back("restoreinfo");
        // Argument 0 is a pointer to the text, so the text is copied here and can be compared
        // after the event has ended.
        m_LastInfo = OS_ToStd(*record.Arg<0>());
    }
    // The events other than moves and restore-info changes.
    std::vector<std::string> Main() const
    {
        std::vector<std::string> out;
        for (const std::string& e : m_Events)
            if (e != "moved" && e != "restoreinfo") out.push_back(e);
        return out;
    }
    // Searches the full list and so also finds the names that Main leaves out, such as
    // "restoreinfo".
    int Count(const std::string& name) const { return int(std::count(m_Events.begin(), m_Events.end(), name)); }

    // Indexed by the template argument of On; a new event needs its text at the same index as its
    // connection and a larger m_Handlers.
    static constexpr const char* kNames[7] = {"closed", "activated", "deactivated", "minimized",
                                              "restored", "moved", "paint"};
    std::vector<std::string> m_Events;
    std::u16string m_LastInfo;

private:
    // One handler per connection, held as members so that they live as long as the object they
    // call.
    EVS_HandlerTemplate<AppWinEvents> m_Handlers[7];
    EVS_HandlerTemplate<AppWinEvents> m_RestoreHandler;
};

desk::Message AppWinMessage(desk::WindowHandle w, uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                            std::u16string text = {})
{
    // The text is used by composition messages, where it stands for the composed result; other
    // messages leave it empty.
    return desk::Message{w, message, wParam, lParam, std::move(text)};
}

// A platform object, a screen whose main canvas is 1920 x 1080, the viewport manager, the window
// and one focused viewport over the whole client area.
class AppWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The order counts. The window takes its first size from the screen's canvas and from the
        // command line of the platform object, so both must exist before MakeWindow.
        desk::DiscardMessages();
        m_Os = new OS_Windows();
        WinResetInput();
        SetScreen(1920, 1080);
        m_Manager = new VIS_ViewportManager_WinOS(0);
        MakeWindow();
        m_Viewport = m_Manager->Viewport_Create(this);
        // The area reaches to 5000 in both directions, far beyond the client area, so pointer
        // messages of the tests hit this viewport until a test shrinks it.
        m_CallBack = std::make_unique<WinTestCallBack>(0.0f, 0.0f, 5000.0f, 5000.0f);
        m_Viewport->Viewport_SetCallBack(m_CallBack.get());
        // Gives the viewport the focus; key and character messages go to the focused viewport.
        m_Viewport->Viewport_Raise(1);
        m_Recorder = std::make_unique<WinRecorder>(m_Viewport);
        // Creating and raising may have queued messages; they must not mix with the ones a test
        // delivers.
        desk::DiscardMessages();
    }
    void TearDown() override
    {
        // The recorder and the event counter are connected to the viewport and the window, so they
        // go first. The callback goes after the manager, because the viewport keeps using the
        // pointer it was given.
        m_Recorder.reset();
        m_Events.reset();
        delete m_Window;
        delete m_Manager;
        m_CallBack.reset();
        delete m_Os;
        DOB_Screen::Screen_GetInstance()->Screen_RemoveAllCanvases();
        desk::DiscardMessages();
        // The session rows of MessageTable leave this at 1, and it would still be set in the next
        // test.
        APP_WindowsEnding = 0;
    }
    void SetScreen(int w, int h)
    {
        DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
        // The screen is one shared object, so former canvases are removed and the new one becomes
        // the main canvas.
        screen->Screen_RemoveAllCanvases();
        screen->Screen_SetCanvas(7, 1, {0, 0, w, h}, {0, 0, w, h}, 32, 0.0f, 1.0f);
    }
    void MakeWindow()
    {
        // The event counter is connected to the old window and must go before it. On the first
        // call both are null and the two lines do nothing.
        m_Events.reset();
        delete m_Window;
        m_Window = new VIS_AppWindow_WinOS();
        m_Handle = m_Window->AppWindow_GetWindow();
        ASSERT_NE(m_Handle, 0u);
        m_Events = std::make_unique<AppWinEvents>(m_Window);
    }
    // Queues the messages as the translation gives them, dispatches everything queued, runs the
    // input update of a frame; the result of the last dispatched window message.
    std::intptr_t Deliver(const std::vector<desk::Message>& messages)
    {
        // The whole batch is queued before the first message is dispatched, so a handler runs with
        // the later messages already waiting.
        for (const desk::Message& m : messages) EXPECT_TRUE(desk::PostWindowMessage(m));
        return Pump();
    }
    std::intptr_t Pump()
    {
        // Stays -1 when no message for a window was dispatched, a value the table rows do not
        // expect.
        std::intptr_t result = -1;
        desk::Message m;
        while (desk::PeekMessage(m))
        {
            desk::TranslateMessage(m);
            const std::intptr_t r = desk::DispatchMessage(m);
            // The frame timer posts messages that have no window. They may turn up between the
            // test's own, and without this check their result would replace the one being tested.
            if (m.window) result = r;
        }
        // Runs once after the whole batch, as at the end of a frame's message loop, and before the
        // recorder is read.
        m_Window->AppWindow_UpdateInput();
        return result;
    }
    std::vector<int32_t> TypesWithoutRaw() const
    {
        std::vector<int32_t> out;
        // Key messages also give a raw one, which would double the lists; RawCount looks at those
        // separately.
        for (int32_t t : m_Recorder->Types())
            if (t != OS_InputMessage::MT_KEYRAW) out.push_back(t);
        return out;
    }
    int RawCount() const
    {
        // The list is fetched once and kept, so that begin and end belong to the same vector.
        const std::vector<int32_t> t = m_Recorder->Types();
        return int(std::count(t.begin(), t.end(), int32_t(OS_InputMessage::MT_KEYRAW)));
    }
    void Clear()
    {
        // Empties both lists but leaves m_LastInfo, which keeps the restore info of the last
        // change.
        m_Recorder->m_Messages.clear();
        m_Events->m_Events.clear();
    }
    desk::WindowPlacement Placement() const
    {
        desk::WindowPlacement p;
        // A failed query is reported but does not stop the test; the placement then holds its
        // default values.
        EXPECT_TRUE(desk::GetWindowPlacement(m_Handle, p));
        return p;
    }

    // The three plain pointers to the platform object, manager and window are owned here and
    // deleted by TearDown in a fixed order. They are not smart pointers because tests replace m_Os
    // and m_Window on their way.
    OS_Windows* m_Os = nullptr;
    VIS_ViewportManager_WinOS* m_Manager = nullptr;
    VIS_AppWindow_WinOS* m_Window = nullptr;
    desk::WindowHandle m_Handle = 0;
    VIS_Viewport* m_Viewport = nullptr;
    std::unique_ptr<WinTestCallBack> m_CallBack;
    std::unique_ptr<WinRecorder> m_Recorder;
    std::unique_ptr<AppWinEvents> m_Events;
};

using MT = OS_InputMessage;
} // namespace

TEST_F(AppWindowTest, MessageTable)
{
    const desk::WindowHandle w = m_Handle;
    // Bit 24 of lParam marks an extended key: with Control it means the right one, with Alt it
    // means AltGr.
    const std::intptr_t kExtended = 1 << 24;
    struct Case
    {
        const char* name;
        std::vector<desk::Message> messages;
        std::vector<int32_t> types; // what the focused viewport receives, raw key messages left out
        // Key and character messages count alike: "typed a" has one key down and one character and
        // gives 2. Composed text gives none, although it arrives as characters too.
        int raws;
        std::vector<std::string> events;
        // For a cursor message 1 means that the window has set the cursor and 0 that the system
        // should. For the mouse activation 3 is the Windows answer that neither activates the
        // window nor swallows the click.
        std::intptr_t result; // of the last message
    };
    // A letter key alone gives no MT_KEYDOWN, its character does the work. With Control held A, C,
    // V and X become editing commands, but with Control and AltGr together Q stays a plain key
    // down, since that pair types characters on many keyboards. System keys arrive raw only. The
    // composed text has one letter and one emoji, which takes two UTF-16 units, so it gives three
    // characters. Hit test 1 is the client area, 10 the left border.
    const Case cases[] = {
        {"typed a", {AppWinMessage(w, desk::kWmKeyDown, 'A', 1), AppWinMessage(w, desk::kWmChar, 'a', 1)},
         {MT::MT_CHARACTER}, 2, {}, 0},
        {"ctrl+a",
         {AppWinMessage(w, desk::kWmKeyDown, desk::kVkControl, 1), AppWinMessage(w, desk::kWmKeyDown, 'A', 1),
          AppWinMessage(w, desk::kWmKeyUp, 'A', 1), AppWinMessage(w, desk::kWmKeyUp, desk::kVkControl, 1)},
         {MT::MT_KEYDOWN, MT::MT_SELECTALL, MT::MT_KEYUP, MT::MT_KEYUP}, 4, {}, 0},
        {"ctrl+c, ctrl+v, ctrl+x",
         {AppWinMessage(w, desk::kWmKeyDown, desk::kVkControl, kExtended | 1), AppWinMessage(w, desk::kWmKeyDown, 'C', 1),
          AppWinMessage(w, desk::kWmKeyDown, 'V', 1), AppWinMessage(w, desk::kWmKeyDown, 'X', 1),
          AppWinMessage(w, desk::kWmKeyUp, desk::kVkControl, kExtended | 1)},
         {MT::MT_KEYDOWN, MT::MT_COPY, MT::MT_PASTE, MT::MT_CUT, MT::MT_KEYUP}, 5, {}, 0},
        {"F1", {AppWinMessage(w, desk::kWmKeyDown, desk::kVkF1, 1)}, {MT::MT_KEYDOWN}, 1, {}, 0},
        {"altgr+q",
         {AppWinMessage(w, desk::kWmKeyDown, desk::kVkControl, 1),
          AppWinMessage(w, desk::kWmKeyDown, desk::kVkMenu, kExtended | 1), AppWinMessage(w, desk::kWmKeyDown, 'Q', 1),
          AppWinMessage(w, desk::kWmKeyUp, desk::kVkMenu, kExtended | 1),
          AppWinMessage(w, desk::kWmKeyUp, desk::kVkControl, 1)},
         {MT::MT_KEYDOWN, MT::MT_KEYDOWN, MT::MT_KEYDOWN, MT::MT_KEYUP, MT::MT_KEYUP}, 5, {}, 0},
        {"system keys", {AppWinMessage(w, desk::kWmSysKeyDown, 'X', 1 | (1 << 29)), AppWinMessage(w, desk::kWmSysKeyUp, 'X', 1)},
         {}, 2, {}, 0},
        {"composition", {AppWinMessage(w, desk::kWmImeComposition, 0, desk::kGcsResultStr, u"x\U0001F600")},
         {MT::MT_CHARACTER, MT::MT_CHARACTER, MT::MT_CHARACTER}, 0, {}, 0},
        {"composition without result", {AppWinMessage(w, desk::kWmImeComposition, 0, 0x8)}, {}, 0, {}, 0},
        {"pointer", {AppWinMessage(w, desk::kWmMouseMove, 0, desk::MakeLParam(10, 20))}, {MT::MT_MOUSEMOVE}, 0, {}, 0},
        {"wheel", {AppWinMessage(w, desk::kWmMouseWheel, std::uintptr_t(0xFF88) << 16, 0)}, {MT::MT_MOUSEWHEEL}, 0, {}, 0},
        {"leave", {AppWinMessage(w, desk::kWmMouseLeave, 0, 0)}, {MT::MT_MOUSELEAVE}, 0, {}, 0},
        {"focus", {AppWinMessage(w, desk::kWmSetFocus, 0, 0)}, {}, 0, {}, 0},
        {"focus lost", {AppWinMessage(w, desk::kWmKillFocus, 0, 0)}, {MT::MT_MOUSELEAVE}, 0, {}, 0},
        {"app command", {AppWinMessage(w, desk::kWmAppCommand, 0, std::intptr_t(0x7005) << 16)}, {MT::MT_COMMAND}, 0, {}, 0},
        {"close", {AppWinMessage(w, desk::kWmClose, 0, 0)}, {}, 0, {"closed"}, 0},
        {"paint", {AppWinMessage(w, desk::kWmPaint, 0, 0)}, {}, 0, {"paint"}, 0},
        {"activate", {AppWinMessage(w, desk::kWmActivateApp, 1, 0), AppWinMessage(w, desk::kWmActivateApp, 0, 0)},
         {}, 0, {"activated", "deactivated"}, 0},
        {"cursor in the client area", {AppWinMessage(w, desk::kWmSetCursor, w, desk::MakeLParam(1, 0x200))}, {}, 0, {}, 1},
        {"cursor on the border", {AppWinMessage(w, desk::kWmSetCursor, w, desk::MakeLParam(10, 0x200))}, {}, 0, {}, 0},
        {"mouse activate", {AppWinMessage(w, desk::kWmMouseActivate, 0, 0)}, {}, 0, {}, 3},
        {"query end session", {AppWinMessage(w, desk::kWmQueryEndSession, 0, 0)}, {}, 0, {}, 1},
        {"end session", {AppWinMessage(w, desk::kWmEndSession, 1, 0)}, {}, 0, {}, 0},
        {"display change", {AppWinMessage(w, desk::kWmDisplayChange, 32, 0)}, {}, 0, {}, 0},
    };
    // The rows share one window, so a row must leave it usable for the next: the close row, for
    // example, reports "closed" but the window stays.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Clear();
        EXPECT_EQ(Deliver(c.messages), c.result);
        EXPECT_EQ(TypesWithoutRaw(), c.types);
        EXPECT_EQ(RawCount(), c.raws);
        EXPECT_EQ(m_Events->Main(), c.events);
    }
    // The details some rows carry.
    Clear();
    Deliver({AppWinMessage(w, desk::kWmMouseWheel, std::uintptr_t(0xFF88) << 16, 0)});
    ASSERT_EQ(m_Recorder->m_Messages.size(), 1u);
    // The delta is the upper half of wParam read as a signed 16-bit number: 0xFF88 is 65416, and
    // 65416 - 65536 = -120, one notch towards the user.
    EXPECT_EQ(m_Recorder->m_Messages[0].m_WheelDelta, -120);
    Clear();
    Deliver({AppWinMessage(w, desk::kWmMouseMove, 0, desk::MakeLParam(33, 44))});
    ASSERT_EQ(m_Recorder->m_Messages.size(), 1u);
    EXPECT_EQ(m_Recorder->m_Messages[0].m_Position.x, 33.0f);
    EXPECT_EQ(m_Recorder->m_Messages[0].m_Position.y, 44.0f);
    Clear();
    Deliver({AppWinMessage(w, desk::kWmAppCommand, 0, std::intptr_t(0x7005) << 16)});
    ASSERT_EQ(m_Recorder->m_Messages.size(), 1u);
    // The upper half of lParam is 0x7005. Its top four bits name the device and are dropped, which
    // leaves command 5.
    EXPECT_EQ(m_Recorder->m_Messages[0].m_Flags, 5u);
    Clear();
    Deliver({AppWinMessage(w, desk::kWmImeComposition, 0, desk::kGcsResultStr, u"abc")});
    ASSERT_EQ(m_Recorder->m_Messages.size(), 3u);
    // One message per UTF-16 unit, in the order of the text: the third is c.
    EXPECT_EQ(m_Recorder->m_Messages[2].m_Code, u'c');
    // Still set from the session rows of the table above; nothing in between puts it back.
    EXPECT_EQ(APP_WindowsEnding, 1);
    desk::MinMaxInfo info;
    // Called directly and not posted, because the answer is written through the pointer in lParam
    // and is read right after.
    EXPECT_EQ(VIS_WindowProc(w, desk::kWmGetMinMaxInfo, 0, reinterpret_cast<std::intptr_t>(&info)), 0);
    EXPECT_EQ(info.minTrackWidth, 800);
    EXPECT_EQ(info.minTrackHeight, 600);
    // Closing leaves the window in place.
    EXPECT_TRUE(desk::IsWindow(w));

    // Every message changes what the window may show; the display server's word that nothing of
    // the window shows holds frames back until part of it shows again.
    REN_FramePacer& pacer = REN_FramePacer::GetInstance();
    // The pacer is shared by the whole program, so it is reset here and again at the end, where it
    // would otherwise stay enabled for other tests.
    pacer.Pacer_Reset();
    pacer.Pacer_SetEnabled(1);
    ASSERT_EQ(pacer.Pacer_TakeFrame(1.0f), 1);
    Deliver({AppWinMessage(w, desk::kWmMouseMove, 0, desk::MakeLParam(5, 6))});
    // The pointer message is the reason for this frame. By 1.2 nothing new has come in and the
    // frame is refused.
    EXPECT_EQ(pacer.Pacer_TakeFrame(1.1f), 1);
    EXPECT_EQ(pacer.Pacer_TakeFrame(1.2f), 0);
    // wParam 0 says the window is no longer shown, 1 that it is. The message itself would earn a
    // frame, but being hidden outweighs it.
    Deliver({AppWinMessage(w, desk::kWmShowWindow, 0, 0)});
    EXPECT_TRUE(pacer.Pacer_IsHidden());
    EXPECT_EQ(pacer.Pacer_TakeFrame(1.3f), 0);
    Deliver({AppWinMessage(w, desk::kWmShowWindow, 1, 0)});
    EXPECT_FALSE(pacer.Pacer_IsHidden());
    // The message that showed the window again also counts as a change, so the next frame is
    // granted at once.
    EXPECT_EQ(pacer.Pacer_TakeFrame(1.4f), 1);
    pacer.Pacer_Reset();
}

TEST_F(AppWindowTest, ClientSizeStaysEven)
{
    const desk::WindowRect outer = desk::GetWindowRect(m_Handle);
    struct Case
    {
        int width, height, wantWidth, wantHeight;
    };
    // Odd sizes are rounded down to the next even number, each direction on its own: 801 becomes
    // 800 while 600 stays, and 1001 x 777 becomes 1000 x 776.
    for (const Case& c : {Case{801, 600, 800, 600}, Case{801, 601, 800, 600}, Case{1001, 777, 1000, 776}})
    {
        SCOPED_TRACE(c.width);
        desk::MoveWindow(m_Handle, outer.left, outer.top, c.width, c.height, true);
        EXPECT_EQ(desk::GetClientRect(m_Handle).Width(), c.wantWidth);
        EXPECT_EQ(desk::GetClientRect(m_Handle).Height(), c.wantHeight);
    }
    // A size report for a maximized window is not adjusted; the same size reported by SDL for the
    // restored window is.
    desk::SystemEvent resize;
    resize.kind = desk::SystemEvent::Resized;
    resize.window = m_Handle;
    resize.x = 901;
    resize.y = 701;
    ASSERT_TRUE(desk::PushSystemEvent(resize));
    // Called directly and so ahead of the resize that waits in the queue: the maximized report is
    // handled first and leaves 901 alone. Pump then brings the queued report for the restored
    // window, and 901 x 701 becomes 900 x 700.
    VIS_WindowProc(m_Handle, desk::kWmSize, desk::kSizeMaximized, desk::MakeLParam(901, 701));
    EXPECT_EQ(desk::GetClientRect(m_Handle).Width(), 901);
    Pump();
    EXPECT_EQ(desk::GetClientRect(m_Handle).Width(), 900);
    EXPECT_EQ(desk::GetClientRect(m_Handle).Height(), 700);
    // The border never drags below 800 x 600.
    desk::MoveWindow(m_Handle, outer.left, outer.top, 300, 200, true);
    // 300 x 200 was asked for; the smallest size the window gives in answer to kWmGetMinMaxInfo
    // holds here too.
    EXPECT_EQ(desk::GetClientRect(m_Handle).Width(), 800);
    EXPECT_EQ(desk::GetClientRect(m_Handle).Height(), 600);
    // The main canvas follows the client area.
    const DOB_Canvas* canvas = DOB_Screen::Screen_GetInstance()->Screen_GetMainCanvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->m_Key, 1u);
    // The canvas was set up 1920 wide and now has the 800 of the client area.
    EXPECT_EQ(canvas->Canvas_GetRect(0).right, 800);
    // The second rectangle is kept inside the first: of a height of 600 it leaves 25 at the top
    // and, ending at 490, 110 at the bottom.
    EXPECT_EQ(canvas->Canvas_GetRect(1).top, 25);
    EXPECT_EQ(canvas->Canvas_GetRect(1).bottom, 490);
}

TEST_F(AppWindowTest, CaptureFollowsTheButtons)
{
    const desk::WindowHandle w = m_Handle;
    const std::intptr_t at = desk::MakeLParam(5, 5);
    // The first button that goes down takes the capture.
    Deliver({AppWinMessage(w, desk::kWmLButtonDown, 0, at)});
    EXPECT_EQ(desk::GetCapture(), w);
    desk::ReleaseCapture(); // a second take would show
    Deliver({AppWinMessage(w, desk::kWmRButtonDown, 0, at)});
    // The left button is still down, so the right one does not take the capture again. Had it done
    // so, the window would show here despite the release above.
    EXPECT_EQ(desk::GetCapture(), 0u);
    // Taken back by hand so that the releases below have something to give up.
    desk::SetCapture(w);
    Deliver({AppWinMessage(w, desk::kWmLButtonUp, 0, at)});
    // One button is still held, so the capture stays; the last release gives it up.
    EXPECT_EQ(desk::GetCapture(), w);
    Deliver({AppWinMessage(w, desk::kWmRButtonUp, 0, at)});
    EXPECT_EQ(desk::GetCapture(), 0u);
    // The juggling with the capture does not cost a message: all four button messages reach the
    // viewport, in order.
    EXPECT_EQ(TypesWithoutRaw(), (std::vector<int32_t>{MT::MT_MOUSELBUTTONDOWN, MT::MT_MOUSERBUTTONDOWN,
                                                       MT::MT_MOUSELBUTTONUP, MT::MT_MOUSERBUTTONUP}));
}

TEST_F(AppWindowTest, RealSdlEventsReachDevicesAndEvents)
{
    const desk::WindowHandle w = m_Handle;
    // The modifiers of an event are a set of bits, one per key, with the key's number as the bit's
    // position.
    const std::uint32_t ctrl = 1u << unsigned(desk::Key::LeftControl);
    using E = desk::SystemEvent;
    // The modifiers are those that hold after the event: Control going down already carries its
    // bit, Control going up carries 0.
    const auto key = [&](E::Kind kind, std::uint32_t vk, std::uint32_t mods) {
        E e;
        e.kind = kind;
        e.window = w;
        e.virtualKey = vk;
        e.modifiers = mods;
        return e;
    };
    // The text is UTF-8, as SDL delivers it; the viewport receives it as UTF-16 units.
    const auto text = [&](const char* t) {
        E e;
        e.kind = E::Text;
        e.window = w;
        e.text = t;
        return e;
    };
    // The button defaults to 1, the left one; for a plain move it has no meaning.
    const auto pointer = [&](E::Kind kind, int x, int y, int button = 1) {
        E e;
        e.kind = kind;
        e.window = w;
        e.x = x;
        e.y = y;
        e.button = button;
        return e;
    };
    const auto window = [&](E::Kind kind) {
        E e;
        e.kind = kind;
        e.window = w;
        return e;
    };
    // Covers typed text, a character beyond 16 bits, a shortcut with Control, a function key, the
    // pointer and the window's own events. The order matters, since the expected lists below
    // follow it entry by entry.
    const std::vector<E> script = {
        key(E::KeyDown, 'H', 0),
        text("h"),
        key(E::KeyUp, 'H', 0),
        text("\xF0\x9F\x98\x80"), // a surrogate pair
        key(E::KeyDown, desk::kVkControl, ctrl),
        key(E::KeyDown, 'A', ctrl),
        key(E::KeyUp, 'A', ctrl),
        key(E::KeyUp, desk::kVkControl, 0),
        key(E::KeyDown, desk::kVkF1 + 1, 0),
        pointer(E::PointerMove, 40, 30),
        pointer(E::ButtonDown, 41, 31),
        pointer(E::ButtonUp, 41, 31),
        window(E::FocusGained),
        window(E::Exposed),
        window(E::Close),
        window(E::Quit),
    };
    // The whole script is pushed before anything is dispatched, so the test also shows that
    // translation keeps the order.
    for (const E& e : script) ASSERT_TRUE(desk::PushSystemEvent(e));
    Pump();
    // Pressing H gives no key down of its own but its release gives an MT_KEYUP, hence the
    // character followed by a key up. The emoji then adds two characters.
    EXPECT_EQ(TypesWithoutRaw(),
              (std::vector<int32_t>{MT::MT_CHARACTER, MT::MT_KEYUP, MT::MT_CHARACTER, MT::MT_CHARACTER,
                                    MT::MT_KEYDOWN, MT::MT_SELECTALL, MT::MT_KEYUP, MT::MT_KEYUP, MT::MT_KEYDOWN,
                                    MT::MT_MOUSEMOVE, MT::MT_MOUSELBUTTONDOWN, MT::MT_MOUSELBUTTONUP}));
    const std::vector<OS_InputMessage>& got = m_Recorder->m_Messages;
    std::vector<uint16_t> units;
    for (const OS_InputMessage& m : got)
        if (m.m_Type == MT::MT_CHARACTER) units.push_back(m.m_Code);
    // The emoji is U+1F600. Less 0x10000 that is 0xF600; its upper ten bits, 0x3D, give 0xD83D and
    // its lower ten, 0x200, give 0xDE00.
    EXPECT_EQ(units, (std::vector<uint16_t>{u'h', 0xD83D, 0xDE00}));
    for (const OS_InputMessage& m : got)
        if (m.m_Type == MT::MT_MOUSELBUTTONDOWN)
        {
            EXPECT_EQ(m.m_Position.x, 41.0f);
            EXPECT_EQ(m.m_Position.y, 31.0f);
        }
    // Close and Quit both end up as "closed", which is why it appears twice.
    EXPECT_EQ(m_Events->Main(), (std::vector<std::string>{"activated", "paint", "closed", "closed"}));
    // The press in the script took the capture and its release gave it back.
    EXPECT_EQ(desk::GetCapture(), 0u);
}

TEST_F(AppWindowTest, BackAndForwardButtonsAndKeysBecomeBrowserCommands)
{
    // The pointer's fourth and fifth buttons give their command as they are let go; the keyboard's
    // back and forward keys as they go down.
    auto button = [&](Uint32 type, Uint8 which) {
        // The braces zero the whole union, so fields not set below, such as the timestamp, have a
        // defined value.
        SDL_Event e{};
        e.type = type;
        // The window handle of the desktop layer is also SDL's window ID; with another number the
        // event would not find this window.
        e.button.windowID = m_Handle;
        e.button.button = which;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = 20;
        e.button.y = 10;
        return e;
    };
    // Builds the event by hand from both the key symbol and the scan code, so it does not depend
    // on the keyboard layout of the machine.
    auto key = [&](Uint32 type, SDL_Keycode sym, SDL_Scancode code) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = m_Handle;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = code;
        return e;
    };
    // Each case sends a press and its release, yet exactly one command is expected, whichever of
    // the two produces it.
    const struct
    {
        const char* what;
        std::vector<SDL_Event> events;
        uint32_t command; // 1 back, 2 forward
    } cases[] = {
        {"button 4", {button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1), button(SDL_MOUSEBUTTONUP, SDL_BUTTON_X1)}, 1},
        {"button 5", {button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X2), button(SDL_MOUSEBUTTONUP, SDL_BUTTON_X2)}, 2},
        {"back key", {key(SDL_KEYDOWN, SDLK_AC_BACK, SDL_SCANCODE_AC_BACK), key(SDL_KEYUP, SDLK_AC_BACK, SDL_SCANCODE_AC_BACK)}, 1},
        {"forward key",
         {key(SDL_KEYDOWN, SDLK_AC_FORWARD, SDL_SCANCODE_AC_FORWARD), key(SDL_KEYUP, SDLK_AC_FORWARD, SDL_SCANCODE_AC_FORWARD)},
         2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Clear();
        // The copy is needed because SDL_PushEvent takes a pointer to a changeable event. It
        // returns 1 when the event was queued, 0 when a filter dropped it and a negative number on
        // failure.
        for (SDL_Event e : c.events) ASSERT_EQ(SDL_PushEvent(&e), 1);
        Pump();
        // The list must hold the command and nothing else: no button or key message may come
        // along, apart from the raw ones that are left out here.
        ASSERT_EQ(TypesWithoutRaw(), (std::vector<int32_t>{MT::MT_COMMAND}));
        ASSERT_EQ(m_Recorder->m_Messages.back().m_Type, MT::MT_COMMAND);
        EXPECT_EQ(m_Recorder->m_Messages.back().m_Flags, c.command);
    }
}

TEST_F(AppWindowTest, InitialGeometryAndSizeSwitches)
{
    // 1920 x 1080: three quarters of it, an eighth and a sixteenth in.
    desk::WindowRect r = desk::GetWindowRect(m_Handle);
    // 1920 / 8 = 240 and 1080 / 16 = 67.5, cut to 67. The size is 1920 * 3 / 4 = 1440 by 1080 * 3
    // / 4 = 810.
    EXPECT_EQ(r.left, 240);
    EXPECT_EQ(r.top, 67);
    EXPECT_EQ(r.Width(), 1440);
    EXPECT_EQ(r.Height(), 810);
    EXPECT_EQ(m_Window->AppWindow_GetMode(), VIS_AppWindow::MODE_WINDOWED);
    EXPECT_EQ(m_Window->AppWindow_GetTitle(), MOS_GetApplicationTitle());
    EXPECT_FALSE(desk::IsVisible(m_Handle)); // shown by the restore info
    EXPECT_NE(m_Window->AppWindow_GetTrayIcon(), nullptr);
    EXPECT_NE(m_Window->AppWindow_GetDropTarget(), nullptr);

    struct Case
    {
        const char16_t* width;
        const char16_t* height;
        int wantWidth, wantHeight;
    };
    // The first size is taken as given; the second is below the smallest size and is raised to 800
    // x 600.
    for (const Case& c : {Case{u"1000", u"700", 1000, 700}, Case{u"640", u"480", 800, 600}})
    {
        SCOPED_TRACE(c.wantWidth);
        // The command line belongs to the platform object, so a new object starts each case
        // without the parameters of the one before.
        delete m_Os;
        m_Os = new OS_Windows();
        m_Os->OS_GetCommandLine().CommandLine_AddParameter(u"-sizex", c.width);
        m_Os->OS_GetCommandLine().CommandLine_AddParameter(u"-sizey", c.height);
        // Must follow the parameters, because the window reads them while it is created.
        MakeWindow();
        r = desk::GetWindowRect(m_Handle);
        EXPECT_EQ(r.Width(), c.wantWidth);
        EXPECT_EQ(r.Height(), c.wantHeight);
    }
}

TEST_F(AppWindowTest, FullScreenAndBack)
{
    const desk::WindowRect before = desk::GetWindowRect(m_Handle);
    m_Window->AppWindow_ToggleFullScreen();
    EXPECT_EQ(m_Window->AppWindow_GetMode(), VIS_AppWindow::MODE_FULLSCREEN);
    EXPECT_TRUE(desk::IsFullScreen(m_Handle));
    // Asking for the mode the window already has must not toggle it back.
    m_Window->AppWindow_SetFullScreen(1); // already
    EXPECT_TRUE(desk::IsFullScreen(m_Handle));
    m_Window->AppWindow_SetFullScreen(0);
    EXPECT_EQ(m_Window->AppWindow_GetMode(), VIS_AppWindow::MODE_WINDOWED);
    EXPECT_FALSE(desk::IsFullScreen(m_Handle));
    // The windowed place is remembered while the window fills the screen, so all four edges return
    // exactly.
    const desk::WindowRect after = desk::GetWindowRect(m_Handle);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);
}

TEST_F(AppWindowTest, RestoreInfoWritten)
{
    desk::MoveWindow(m_Handle, 100, 50, 1000, 700, true);
    // The fields are separated by commas. The second is the show command, fields 7 to 10 are left,
    // top, bottom and right, field 11 tells whether the window is minimized and field 12 whether
    // it fills the screen. At 100, 50 with 1000 x 700 the bottom is 50 + 700 = 750 and the right
    // edge 100 + 1000 = 1100.
    EXPECT_EQ(OS_ToStd(m_Window->AppWindow_GetRestoreInfo()), u"0,1,-1,-1,-1,-1,100,50,750,1100,0,0");
    EXPECT_EQ(m_Events->m_LastInfo, u"0,1,-1,-1,-1,-1,100,50,750,1100,0,0");
    // Unchanged: no event.
    const int changes = m_Events->Count("restoreinfo");
    // Stores the same text once more by hand; the event is tied to a change of the text, not to
    // the storing.
    m_Window->AppWindow_StoreRestoreInfo();
    EXPECT_EQ(m_Events->Count("restoreinfo"), changes);

    desk::ShowAppWindow(m_Handle, desk::kShowMaximized);
    // The show command turns to 3 for maximized, while the rectangle stays that of the normal
    // window, so that restoring can return to it.
    EXPECT_EQ(m_Events->m_LastInfo, u"0,3,-1,-1,-1,-1,100,50,750,1100,0,0");
    m_Window->AppWindow_SetMinimized(1);
    // Minimized is told by field 11 alone; the show command does not carry it and reads 1.
    EXPECT_EQ(m_Events->m_LastInfo, u"0,1,-1,-1,-1,-1,100,50,750,1100,1,0");
    EXPECT_EQ(m_Events->Count("minimized"), 1);
    m_Window->AppWindow_SetMinimized(0);
    EXPECT_EQ(m_Events->Count("restored"), 1);
    // Full screen keeps the last windowed placement: field 12 stays 0.
    desk::ShowAppWindow(m_Handle, desk::kShowRestore);
    m_Window->AppWindow_ToggleFullScreen();
    EXPECT_EQ(m_Events->m_LastInfo, u"0,1,-1,-1,-1,-1,100,50,750,1100,0,0");
    m_Window->AppWindow_ToggleFullScreen();
    // Not tracked: nothing is written.
    m_Window->AppWindow_StopRestoreInfo();
    desk::MoveWindow(m_Handle, 10, 10, 1000, 700, true);
    // The move to 10, 10 leaves no trace: after the stop the text of the last tracked place
    // remains.
    EXPECT_EQ(m_Events->m_LastInfo, u"0,1,-1,-1,-1,-1,100,50,750,1100,0,0");
}

TEST_F(AppWindowTest, RestoreInfoApplied)
{
    // The text asks for a normal window from 100, 100 to right 900 and bottom 700, not minimized,
    // and full screen by its last field. The placement still gives the normal rectangle
    // underneath.
    ASSERT_EQ(m_Window->AppWindow_ApplyRestoreInfo(OS_ToString(u"0,1,0,0,0,0,100,100,700,900,0,1")), 1);
    desk::WindowPlacement p = Placement();
    EXPECT_EQ(p.normal.left, 100);
    EXPECT_EQ(p.normal.top, 100);
    EXPECT_EQ(p.normal.bottom, 700);
    EXPECT_EQ(p.normal.right, 900);
    EXPECT_EQ(m_Window->AppWindow_GetMode(), VIS_AppWindow::MODE_FULLSCREEN);
    // Applying the info is also what shows the window, which is created hidden.
    EXPECT_TRUE(desk::IsVisible(m_Handle));

    // The number reader: spaces skipped, '-' negates (twice cancels), another character cancels
    // a pending '-', the number ends at the first non-digit, a field without digits is 0; quotes
    // around a field are honoured.
    ASSERT_EQ(m_Window->AppWindow_ApplyRestoreInfo(OS_ToString(u"x,  1,--5,-x7,,,  150,-x120,\"800\",1000px")), 1);
    // Read field by field: x gives 0, then come 1, 5 and 7, two empty fields give 0, and then 150,
    // 120, 800 and 1000 make the rectangle. The text ends after ten fields; the missing last two
    // count as 0, so the window is neither minimized nor full screen, though it filled the screen
    // before.
    EXPECT_EQ(m_Window->AppWindow_GetMode(), VIS_AppWindow::MODE_WINDOWED);
    p = Placement();
    EXPECT_EQ(p.showCommand, desk::kShowNormal);
    EXPECT_EQ(p.normal.left, 150);
    EXPECT_EQ(p.normal.top, 120);
    EXPECT_EQ(p.normal.bottom, 800);
    EXPECT_EQ(p.normal.right, 1000);
    EXPECT_FALSE(desk::IsIconic(m_Handle));
    // The window itself has moved, not just its stored placement.
    EXPECT_EQ(desk::GetWindowRect(m_Handle).left, 150);

    ASSERT_EQ(m_Window->AppWindow_ApplyRestoreInfo(OS_ToString(u"0,1,0,0,0,0,-50,0,700,900,1,0")), 1);
    // Field 11 is 1 here, so the window ends up minimized.
    EXPECT_TRUE(desk::IsIconic(m_Handle));
    // A single '-' makes the number negative, and a left edge beyond the screen is kept as it is.
    // The placement is asked because the window is minimized.
    EXPECT_EQ(Placement().normal.left, -50);

    // An empty text maximizes.
    ASSERT_EQ(m_Window->AppWindow_ApplyRestoreInfo(MOS_StringT<24, 1>()), 1);
    EXPECT_TRUE(desk::IsZoomed(m_Handle));
}

TEST_F(AppWindowTest, TitleFromAnotherThread)
{
    std::thread worker([] { VIS_SetWindowTitle_Post(OS_ToString(u"Tarvo Land \u2013 Raum")); });
    // Waits until the post has certainly been made, so the unchanged title below shows that
    // posting alone does not set it.
    worker.join();
    EXPECT_EQ(m_Window->AppWindow_GetTitle(), MOS_GetApplicationTitle());
    OS_ExecutionBuffer::GetInstance().ExecutionBuffer_ExecuteAll(); // the next frame
    // Running the buffer on this thread sets the title in both places, the window object and the
    // desktop window.
    EXPECT_EQ(OS_ToStd(m_Window->AppWindow_GetTitle()), u"Tarvo Land \u2013 Raum");
    EXPECT_EQ(desk::GetWindowText(m_Handle), u"Tarvo Land \u2013 Raum");
}

TEST_F(AppWindowTest, FrameTimer)
{
    // The period is a whole-number division: 30 frames a second give 1000 / 30 = 33 ms and 60 give
    // 16 ms. Power class 0 and below get the slow rate, classes 1 and 2 the fast one.
    EXPECT_EQ(1000 / VIS_AppWindow_WinOS::AppWindow_GetFrameRateFor(0), 33);
    EXPECT_EQ(1000 / VIS_AppWindow_WinOS::AppWindow_GetFrameRateFor(-1), 33);
    EXPECT_EQ(1000 / VIS_AppWindow_WinOS::AppWindow_GetFrameRateFor(1), 16);
    EXPECT_EQ(1000 / VIS_AppWindow_WinOS::AppWindow_GetFrameRateFor(2), 16);
    const desk::FrameTimer& timer = m_Window->AppWindow_GetFrameTimer();
    ASSERT_TRUE(timer.IsRunning());
    // The class depends on the machine that runs the test, so the expected period is worked out
    // from it and not written as a number.
    const int rate = VIS_AppWindow_WinOS::AppWindow_GetFrameRateFor(m_Os->OS_GetMachinePowerClass());
    EXPECT_EQ(timer.PeriodMs(), uint32_t(1000 / rate));
    // The posted message wakes a waiting loop.
    desk::DiscardMessages();
    bool woke = false;
    // A limit for the whole wait, so that a timer that never fires fails the test and does not
    // hang it. The steady clock is not moved by changes of the system time.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!woke && std::chrono::steady_clock::now() < until)
    {
        // Returns false when a second passed without a message; the loop then looks at the limit
        // again.
        if (!desk::WaitMessage(1000)) continue;
        desk::Message m;
        // The queue is emptied completely, since other messages may lie ahead of the timer's. The
        // timer's message has no window, so both conditions belong together.
        while (desk::PeekMessage(m))
            if (m.window == 0 && m.message == VIS_FRAME_TIMER_MESSAGE) woke = true;
    }
    EXPECT_TRUE(woke);
}

TEST_F(AppWindowTest, Cursor)
{
    struct Case
    {
        int32_t kind, id;
    };
    // The large numbers are the cursor ids of Windows, such as 32512 for the arrow and 32513 for
    // the text bar. Kind 0 has no cursor, kind 16 uses the program's own picture, and kinds beyond
    // the table, here 17 and 400, fall back to the arrow.
    for (const Case& c : {Case{0, 0}, Case{1, 32512}, Case{2, 32512}, Case{3, 32513}, Case{7, 32642},
                          Case{12, 32648}, Case{15, 32651}, Case{16, 109}, Case{17, 32512}, Case{400, 32512}})
    {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(VIS_AppWindow_WinOS::AppWindow_GetCursorId(c.kind), c.id);
    }
    EXPECT_EQ(m_Window->AppWindow_GetCursorKind(), 1);
    m_Window->AppWindow_SetCursor(0);
    // The chosen kind takes effect when the cursor message for the client area arrives. SetCursor
    // returns the cursor that was set before, which is how the result is read.
    Deliver({AppWinMessage(m_Handle, desk::kWmSetCursor, m_Handle, desk::MakeLParam(1, 0x200))});
    // Kind 0 hides the cursor over the client area.
    EXPECT_EQ(desk::SetCursor(nullptr), nullptr);

    // The program's pictures, from files made here.
    const std::string dir = testing::TempDir() + "app_window_pictures";
    // Does nothing when the directory is left from an earlier run.
    std::filesystem::create_directories(dir);
    // 32 x 32 pixels of one opaque colour; the test is about loading, so the content does not
    // matter.
    std::vector<PIG_Color::BGRA_U8> pixels(32 * 32, PIG_Color::BGRA_U8{10, 20, 30, 255});
    const MOS_FileName png = OS_ToFileName(port::kernel::ProgramPath(dir + "/icon.png"));
    ASSERT_EQ(PIG_SaveBitmapAs(2, png, 32, 32, pixels.data(), 1, 90), 1);
    EXPECT_EQ(m_Window->AppWindow_LoadIconPicture(png), 1);
    // A missing file gives 0 and leaves the window working.
    EXPECT_EQ(m_Window->AppWindow_LoadIconPicture(OS_ToFileName(u"res\\missing.png")), 0);
    // The offscreen driver makes no cursors; where there are cursors kind 16 shows the picture.
    if (VIS_AppWindow_WinOS::AppWindow_LoadCursorPicture(png, PIG_Point{3, 4}))
    {
        m_Window->AppWindow_SetCursor(16);
        Deliver({AppWinMessage(m_Handle, desk::kWmSetCursor, m_Handle, desk::MakeLParam(1, 0x200))});
        EXPECT_NE(desk::SetCursor(nullptr), nullptr);
    }
}

TEST_F(AppWindowTest, Drops)
{
    const desk::WindowHandle w = m_Handle;
    using E = desk::SystemEvent;
    // Plays one drag as SDL reports it: begin, the item, complete. The events carry no position,
    // so the drop lands where the pointer was last seen.
    const auto drop = [&](E::Kind kind, const char* item) {
        E begin;
        begin.kind = E::DropBegin;
        begin.window = w;
        ASSERT_TRUE(desk::PushSystemEvent(begin));
        E e;
        e.kind = kind;
        e.window = w;
        e.text = item;
        ASSERT_TRUE(desk::PushSystemEvent(e));
        E complete;
        complete.kind = E::DropComplete;
        complete.window = w;
        ASSERT_TRUE(desk::PushSystemEvent(complete));
        Pump();
    };
    // Puts the pointer at 12, 34, the position the drops below have to report. Clear then removes
    // the move itself from the record.
    Deliver({AppWinMessage(w, desk::kWmMouseMove, 0, desk::MakeLParam(12, 34))});
    Clear();
    // Formats 0: only the drag's pointer move arrives.
    drop(E::DropFile, "/tmp/a picture.png");
    EXPECT_EQ(TypesWithoutRaw(), (std::vector<int32_t>{MT::MT_MOUSEMOVE}));

    // From here on the window takes files, links and texts.
    EXPECT_EQ(m_Window->AppWindow_SetDropFormats(7), 1);
    struct Case
    {
        E::Kind kind;
        const char* item;
        int32_t type;
        std::u16string text;
    };
    const Case cases[] = {
        {E::DropFile, "/tmp/a picture.png", MT::MT_DROP_FILE, u"/tmp/a picture.png"},
        {E::DropText, "https://example.org/x", MT::MT_DROP_URL, u"https://example.org/x"},
        // A text offers the link formats too, so the link item takes it.
        {E::DropText, "plain words", MT::MT_DROP_URL, u"plain words"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.item);
        Clear();
        drop(c.kind, c.item);
        ASSERT_FALSE(m_Recorder->m_Messages.empty());
        // The last message is taken, not the first, because the drag brings a pointer move as
        // well.
        const OS_InputMessage& m = m_Recorder->m_Messages.back();
        EXPECT_EQ(m.m_Type, c.type);
        // Checked with ASSERT so that the text below is not read from an empty array.
        ASSERT_EQ(m.m_Strings.Array_GetCount(), 1);
        EXPECT_EQ(OS_ToStd(m.m_Strings[0]), c.text);
        EXPECT_EQ(m.m_Position.x, 12.0f);
        EXPECT_EQ(m.m_Position.y, 34.0f);
    }
    // A data object with only a text item, or with nothing the window takes.
    DND_DropTarget* target = m_Window->AppWindow_GetDropTarget();
    ASSERT_TRUE(target);
    DND_DataObject textOnly;
    auto* text = new DND_Text();
    text->Data_SetText(OS_ToString(u"only text"));
    textOnly.DataObject_AddData(text);
    Clear();
    // Fires the event directly, since a text dropped through SDL offers the link formats as well.
    // With only a text item in the object the drop arrives as MT_DROP_TEXT.
    target->DataDropped.Event_Fire(MAT_Vector2{0.0f, 0.0f}, &textOnly);
    ASSERT_FALSE(m_Recorder->m_Messages.empty());
    EXPECT_EQ(m_Recorder->m_Messages.back().m_Type, MT::MT_DROP_TEXT);
    EXPECT_EQ(OS_ToStd(m_Recorder->m_Messages.back().m_Strings[0]), u"only text");
    DND_DataObject empty;
    Clear();
    target->DataDropped.Event_Fire(MAT_Vector2{0.0f, 0.0f}, &empty);
    // An object without items gives the pointer move and no drop.
    EXPECT_EQ(TypesWithoutRaw(), (std::vector<int32_t>{MT::MT_MOUSEMOVE}));

    // No viewport under the pointer: nothing.
    m_CallBack->m_Right = 5.0f;
    // The viewport now ends at x = 5 and the pointer is still at 12, so neither the move nor the
    // drop finds a receiver.
    Clear();
    drop(E::DropText, "plain words");
    EXPECT_TRUE(m_Recorder->m_Messages.empty());
}

TEST_F(AppWindowTest, TrayIcon)
{
    auto* tray = static_cast<VIS_TrayIcon_WinOS*>(m_Window->AppWindow_GetTrayIcon());
    ASSERT_TRUE(tray);
    // Tips longer than the field are cut to 127 characters. The data holds no picture of its own
    // for the icon, which is no error: the program's icon stands in. (This test's data lacks that
    // one too, so its absence is the one error line.)
    LogCapture log;
    // Longer than both the tip field and anything the cut would leave by chance, so that 127 can
    // only come from the cut.
    const std::u16string longTip(300, u't');
    EXPECT_EQ(tray->TrayIcon_Add(0, 105, OS_ToString(longTip)), 1);
    std::vector<std::string> errors;
    // Collects the error lines of the capture, which was started before the icon was added; a
    // second one would show that the missing picture was reported as an error.
    for (const std::string& line : log.m_Lines)
        if (line.find("[ERROR]") != std::string::npos) errors.push_back(line);
    EXPECT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    auto state = desk::GetTrayIconState(m_Handle, 0);
    // Icon 0 must exist before its fields are read.
    ASSERT_TRUE(state);
    EXPECT_EQ(state->tip.size(), 127u);
    EXPECT_EQ(state->version, 3u);
    // An empty tip on modify keeps the old one; on add it is set.
    EXPECT_EQ(tray->TrayIcon_Modify(0, 110, OS_ToString(u"")), 1);
    // Still the 127 characters from the first call, although the icon was changed to 110 with an
    // empty tip.
    EXPECT_EQ(desk::GetTrayIconState(m_Handle, 0)->tip.size(), 127u);
    EXPECT_EQ(tray->TrayIcon_Add(1, 105, OS_ToString(u"")), 1);
    EXPECT_EQ(desk::GetTrayIconState(m_Handle, 1)->tip, u"");
    // The icon is found by its number 105 and shared: asking with 9, an id not added here, gives
    // the same handle that icon 1 shows.
    EXPECT_EQ(tray->TrayIcon_GetIcon(105, 9), desk::GetTrayIconState(m_Handle, 1)->icon);
    // Hot spot: only for the tray id that loaded the icon first.
    EXPECT_EQ(tray->TrayIcon_GetIconHotSpot(0), (PIG_Point{16, 16}));
    // Icon 1 uses 105 too, but it was already loaded for icon 0, so there is no hot spot on record
    // for id 1 and -1, -1 says so.
    EXPECT_EQ(tray->TrayIcon_GetIconHotSpot(1), (PIG_Point{-1, -1}));
    EXPECT_EQ(tray->TrayIcon_Hide(0), 1);
    // Hiding keeps the icon registered and sets a mark, so its state can still be read and Show
    // can bring it back.
    EXPECT_TRUE(desk::GetTrayIconState(m_Handle, 0)->hidden);
    EXPECT_EQ(tray->TrayIcon_Show(0), 1);
    EXPECT_FALSE(desk::GetTrayIconState(m_Handle, 0)->hidden);

    // A deferred balloon is only kept.
    EXPECT_EQ(tray->TrayIcon_ShowBalloon(OS_ToString(u"Title"), OS_ToString(u"Text"), 5000, 1), 1);
    // The last argument 1 defers the balloon: text and timeout are kept in the tray object, and
    // the desktop's icon shows no balloon.
    EXPECT_EQ(OS_ToStd(tray->TrayIcon_GetPendingText()), u"Text");
    EXPECT_EQ(tray->TrayIcon_GetPendingTimeout(), 5000);
    EXPECT_TRUE(desk::GetTrayIconState(m_Handle, 0)->balloonText.empty());
    // A shown one is cut to its fields: text 254, title 63 characters.
    EXPECT_EQ(tray->TrayIcon_ShowBalloon(OS_ToString(std::u16string(100, u'T')), OS_ToString(std::u16string(300, u'b')),
                                         4000, 0),
              1);
    state = desk::GetTrayIconState(m_Handle, 0);
    // 300 characters are cut to 254 and the 100 of the title to 63; the timeout of 4000 passes
    // unchanged.
    EXPECT_EQ(state->balloonText, std::u16string(254, u'b'));
    EXPECT_EQ(state->balloonTitle, std::u16string(63, u'T'));
    EXPECT_EQ(state->balloonTimeout, 4000u);

    // The callback's notifications.
    struct TrayEvents : RTTI_Node
    {
        // The first argument tells the button: by the table below 1 is the left and 0 the right
        // one. It becomes part of the stored word, as in "down1".
        void Down(const EVS_RecordT<int, PIG_Point>& r) { seen.push_back("down" + std::to_string(r.Arg<0>())); }
        void Up(const EVS_RecordT<int, PIG_Point>& r) { seen.push_back("up" + std::to_string(r.Arg<0>())); }
        void Double(const EVS_RecordT<int, PIG_Point>& r) { seen.push_back("double" + std::to_string(r.Arg<0>())); }
        void Balloon(const EVS_RecordT<PIG_Point>&) { seen.push_back("balloon"); }
        std::vector<std::string> seen;
        // One handler for each of the four connections below, in the same order.
        EVS_HandlerTemplate<TrayEvents> h[4];
    } events;
    EVS_Connect(tray->TrayIconButtonDown, tray, &events, events.h[0], &TrayEvents::Down);
    EVS_Connect(tray->TrayIconButtonUp, tray, &events, events.h[1], &TrayEvents::Up);
    EVS_Connect(tray->TrayIconDoubleClick, tray, &events, events.h[2], &TrayEvents::Double);
    EVS_Connect(tray->TrayIconBalloonClick, tray, &events, events.h[3], &TrayEvents::Balloon);
    struct Case
    {
        std::intptr_t lParam;
        std::vector<std::string> seen;
        bool balloonCleared;
    };
    // The codes are mouse messages of Windows: 0x201 to 0x203 are down, up and double click of the
    // left button, 0x204 to 0x206 those of the right, and 0x200 is a move, which is not passed on.
    // 0x403 to 0x405 report that the balloon was hidden, ran out or was clicked; all three clear
    // it, but just the click raises an event.
    const Case cases[] = {
        {0x201, {"down1"}, false}, {0x202, {"up1"}, false},     {0x203, {"double1"}, false},
        {0x204, {"down0"}, false}, {0x205, {"up0"}, false},     {0x206, {"double0"}, false},
        {0x200, {}, false},        {0x405, {"balloon"}, true},  {0x403, {}, true},
        {0x404, {}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lParam);
        events.seen.clear();
        // Every row starts with a fresh balloon, because a row before may have cleared it; without
        // one the check for clearing would prove nothing.
        tray->TrayIcon_ShowBalloon(OS_ToString(u"T"), OS_ToString(u"B"), 1000, 0);
        ASSERT_TRUE(desk::DeliverTrayCallback(m_Handle, 0, c.lParam));
        EXPECT_EQ(events.seen, c.seen);
        // Mouse codes have to leave the balloon standing, so the rows with false matter as much as
        // those with true.
        EXPECT_EQ(desk::GetTrayIconState(m_Handle, 0)->balloonText.empty(), c.balloonCleared);
    }
    // Deleting the tray object removes icon 0.
    delete tray;
    EXPECT_FALSE(desk::GetTrayIconState(m_Handle, 0));
}

TEST_F(AppWindowTest, GpuSwapChainOnTheWindow)
{
    using namespace port::gpu;
    // The window is created hidden, so it is shown before a swap chain presents to it.
    desk::ShowAppWindow(m_Handle, desk::kShowNormal);
    FeatureLevel levels[] = {FeatureLevel::Level_11_0};
    FeatureLevel level{};
    Ref<Device> device;
    Ref<DeviceContext> context;
    // Each step is asserted, since the next one uses the object it creates.
    ASSERT_EQ(CreateDevice(levels, device.put(), &level, context.put()), Result::Ok);
    const desk::WindowRect client = desk::GetClientRect(m_Handle);
    SwapChainDesc desc;
    // The buffers get exactly the size of the client area, so nothing has to be scaled when they
    // are presented.
    desc.bufferDesc = {uint32_t(client.Width()), uint32_t(client.Height()), {60, 1}, Format::R8G8B8A8_UNORM, 0, 0};
    desc.bufferUsage = UsageFlags::RenderTargetOutput;
    desc.bufferCount = 2;
    // The swap chain needs the native window, not the handle the desktop layer uses for its
    // messages.
    desc.outputWindow = desk::GetNativeWindow(m_Handle);
    Ref<SwapChain> swapChain;
    ASSERT_EQ(device->CreateSwapChain(desc, swapChain.put()), Result::Ok);
    Ref<Texture2D> back;
    ASSERT_EQ(swapChain->GetBuffer(0, back.put()), Result::Ok);
    Ref<RenderTargetView> view;
    ASSERT_EQ(device->CreateRenderTargetView(back.get(), nullptr, view.put()), Result::Ok);
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    context->ClearRenderTargetView(view.get(), blue);
    // Success of the whole chain from device to present is what is checked here; the pixels are
    // not read back.
    EXPECT_EQ(swapChain->Present(0, 0), Result::Ok);
    // Released from the dependent objects to the ones they were made from: the view before its
    // texture, the texture before the swap chain, the device last. The window goes later, in
    // TearDown.
    view.reset(), back.reset(), swapChain.reset(), context.reset(), device.reset();
}
