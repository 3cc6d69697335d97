// Implements desktop_messages.h: the translation of SDL's events, the message queue and dispatch.
#include "port/desktop/desktop_messages.h"
#include "port/desktop/desktop_bus.h"
#include "port/desktop/desktop_drop.h"
#include "port/desktop/desktop_idle.h"
#include "port/desktop/desktop_internal.h"
#include "port/kernel/kernel_clock.h"
#include "port/kernel/kernel_files.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

namespace port::desktop
{

namespace
{
// Turns SDL's events into window messages and carries them to the windows' procedures. PeekMessage
// drains this queue first and polls SDL only when it is empty; MessagesTranslate then appends no,
// one or several messages per event, and the caller passes what it gets to DispatchMessage. Posts
// travel through SDL's own queue as registered user events, then wake a waiting WaitMessage. This
// queue has no lock, so the functions that touch it belong on one thread; modifier and idle state
// are atomic.
std::deque<Message> g_pendingMessages;
// Monotonic milliseconds of the last input message (INT64_MIN: none yet), and the test's fixed
// idle time (-1: none).
std::atomic<std::int64_t> g_lastInputMs{INT64_MIN};
std::atomic<std::int64_t> g_idleOverrideMs{-1};

// Decides which messages restart the idle time in PeekMessage. The ranges go by number, so any
// message whose value lies between their ends counts as input.
bool IsInputMessage(std::uint32_t message)
{
    return (message >= kWmKeyDown && message <= kWmImeComposition) ||
           (message >= kWmMouseMove && message <= kWmMouseWheel) || message == kWmImeChar;
}
// Filled only while DispatchMessage runs a procedure for kWmImeComposition, which reads it through
// GetCompositionResult.
std::u16string g_compositionResult;
std::atomic<std::uint32_t> g_messageModifiers{0};

// SDL user event types: thread messages carry their values; window messages a Message made with new;
// the bus event says that a bus has something to read.
std::uint32_t MessageEventTypes()
{
    // Reserves three consecutive types once, on first use; the functions below tell them apart by
    // the offsets 0, 1 and 2.
    static const std::uint32_t first = SDL_RegisterEvents(3);
    return first;
}
std::uint32_t ThreadEventType()
{
    return MessageEventTypes();
}
std::uint32_t WindowEventType()
{
    return MessageEventTypes() + 1;
}
std::uint32_t BusEventType()
{
    return MessageEventTypes() + 2;
}

// One bit per Key, so the enumerator's value must stay below 32.
std::uint32_t ModifierBit(Key key)
{
    return 1u << unsigned(key);
}

void SetModifier(Key key, bool down)
{
    if (down)
        g_messageModifiers.fetch_or(ModifierBit(key));
    else
        g_messageModifiers.fetch_and(~ModifierBit(key));
}

// Overwrites all eight keys from the state that SDL sends with a key event, so a release that was
// missed is corrected by the next key.
void ModifiersFromSdl(Uint16 mod)
{
    SetModifier(Key::LeftShift, mod & KMOD_LSHIFT);
    SetModifier(Key::RightShift, mod & KMOD_RSHIFT);
    SetModifier(Key::LeftControl, mod & KMOD_LCTRL);
    SetModifier(Key::RightControl, mod & KMOD_RCTRL);
    SetModifier(Key::LeftAlt, mod & KMOD_LALT);
    // Some layouts report AltGr as KMOD_MODE instead of the right Alt, and both count as that key.
    SetModifier(Key::RightAlt, (mod & (KMOD_RALT | KMOD_MODE)) != 0);
    SetModifier(Key::LeftGui, mod & KMOD_LGUI);
    SetModifier(Key::RightGui, mod & KMOD_RGUI);
}

// A key message given from outside moves the modifier state as the keyboard would.
void ModifiersFromMessage(const Message& m)
{
    bool down;
    if (m.message == kWmKeyDown || m.message == kWmSysKeyDown)
        down = true;
    else if (m.message == kWmKeyUp || m.message == kWmSysKeyUp)
        down = false;
    else
        return;
    // Bit 24 of a key message's lParam marks the right-hand key: 0x01000001 with kVkControl moves
    // RightControl, 0x00000001 moves LeftControl.
    const bool extended = (std::uint32_t(m.lParam) >> 24) & 1;
    switch (m.wParam & 0xFFFF)
    {
    case kVkShift:
        SetModifier(extended ? Key::RightShift : Key::LeftShift, down);
        break;
    case kVkControl:
        SetModifier(extended ? Key::RightControl : Key::LeftControl, down);
        break;
    case kVkMenu:
        SetModifier(extended ? Key::RightAlt : Key::LeftAlt, down);
        break;
    default:
        break;
    }
}

// The program's own posts, counted under their lock, wake a wait for messages.
std::mutex g_postLock;
// Waited on by MessagesWaitForPost, whose condition is that g_posts has moved since it last
// looked.
std::condition_variable g_posted;
std::uint64_t g_posts = 0;

// Call after SDL_PushEvent has succeeded: a waiter woken earlier could look into the queue, find
// nothing and sleep again.
void MessagesPosted()
{
    {
        std::lock_guard<std::mutex> lock(g_postLock);
        ++g_posts;
    }
    g_posted.notify_all();
}

// Whether SDL's wait for events sleeps until one comes: the drivers of displays wait on their
// connection. The others (the offscreen and dummy drivers) look into the queue every millisecond.
bool MessagesSdlWaitSleeps()
{
    // No driver counts as sleeping, which leaves the waiting to SDL.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) return true;
    for (const char* name : {"x11", "wayland", "windows", "cocoa"})
        if (std::strcmp(driver, name) == 0) return true;
    return false;
}

// Waits until SDL's queue holds an event, at most timeoutMs (-1: without bound), without SDL's wait:
// woken by the program's posts, it looks into the queue at the latest every kLookMs for events that
// other threads pushed into SDL's queue directly.
bool MessagesWaitForPost(int timeoutMs)
{
    constexpr auto kLookMs = std::chrono::milliseconds(50);
    const auto start = std::chrono::steady_clock::now();
    // For a negative timeoutMs this equals start, but both uses of end are guarded by timeoutMs >=
    // 0.
    const auto end = start + std::chrono::milliseconds(std::max(timeoutMs, 0));
    std::unique_lock<std::mutex> lock(g_postLock);
    for (;;)
    {
        // The count is taken before the queue is looked at, so a post that arrives between the
        // look and the wait makes the condition true at once and is not slept through.
        const std::uint64_t seen = g_posts;
        // Released while SDL pumps, since MessagesPosted takes this lock: posters are not held up,
        // and a post made from inside the pump cannot block on its own thread.
        lock.unlock();
        SDL_PumpEvents();
        if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return true;
        const auto now = std::chrono::steady_clock::now();
        // Comes after the look into the queue, so a timeout of 0 still checks once.
        if (timeoutMs >= 0 && now >= end) return false;
        auto until = now + kLookMs;
        // The last sleep is cut to the time left: without events, 120 ms are waited as about 50,
        // 50 and 20.
        if (timeoutMs >= 0 && end < until) until = end;
        lock.lock();
        g_posted.wait_until(lock, until, [&] { return g_posts != seen; });
    }
}

// The single way into g_pendingMessages; it is also the sink given to TranslateWindowEvent and
// TranslateVisibility, so their messages keep their order among the others.
void MessagesAppend(const Message& m)
{
    g_pendingMessages.push_back(m);
}

// Keys whose messages carry bit 24. It is what separates the keypad's Enter from Return, which
// share one virtual key, and the right Ctrl and Alt from the left ones.
bool MessagesIsExtended(SDL_Keycode key)
{
    switch (key)
    {
    case SDLK_RCTRL:
    case SDLK_RALT:
    case SDLK_INSERT:
    case SDLK_DELETE:
    case SDLK_HOME:
    case SDLK_END:
    case SDLK_PAGEUP:
    case SDLK_PAGEDOWN:
    case SDLK_LEFT:
    case SDLK_RIGHT:
    case SDLK_UP:
    case SDLK_DOWN:
    case SDLK_KP_ENTER:
    case SDLK_KP_DIVIDE:
        return true;
    default:
        return false;
    }
}

std::uintptr_t MessagesButtonState(Uint32 buttons)
{
    std::uintptr_t mk = 0;
    if (buttons & SDL_BUTTON_LMASK) mk |= kMkLButton;
    if (buttons & SDL_BUTTON_RMASK) mk |= kMkRButton;
    if (buttons & SDL_BUTTON_MMASK) mk |= kMkMButton;
    // Shift and Ctrl come from the tracked state and not from SDL, so key messages posted by the
    // program count for mouse messages too.
    const std::uint32_t mods = g_messageModifiers.load();
    if (mods & (ModifierBit(Key::LeftShift) | ModifierBit(Key::RightShift))) mk |= kMkShift;
    if (mods & (ModifierBit(Key::LeftControl) | ModifierBit(Key::RightControl))) mk |= kMkControl;
    return mk;
}

// The browser commands that the system's default handling makes of the back and forward keys
// and of the pointer's fourth and fifth buttons (high word: command and device, low word: buttons).
constexpr std::uint32_t kAppCommandBrowserBackward = 1;
constexpr std::uint32_t kAppCommandBrowserForward = 2;
constexpr std::uint32_t kAppCommandFromMouse = 0x8000;

void MessagesAppendAppCommand(std::uint32_t window, std::uint32_t command, std::uint32_t device)
{
    MessagesAppend(Message{window, kWmAppCommand, window,
                           MakeLParam(int(MessagesButtonState(SDL_GetMouseState(nullptr, nullptr))), int(command | device)), {}});
}

void MessagesTranslateKey(const SDL_KeyboardEvent& key)
{
    const std::uint32_t vk = VirtualKeyOf(key.keysym.sym);
    // Done before any return, so the modifier state also follows keys that produce no message.
    ModifiersFromSdl(key.keysym.mod);
    if (key.type == SDL_KEYDOWN && (key.keysym.scancode == SDL_SCANCODE_AC_BACK || key.keysym.scancode == SDL_SCANCODE_AC_FORWARD))
    {
        MessagesAppendAppCommand(key.windowID,
                                 key.keysym.scancode == SDL_SCANCODE_AC_BACK ? kAppCommandBrowserBackward : kAppCommandBrowserForward, 0);
        return;
    }
    // Keys without a virtual key end here.
    if (!vk) return;
    const bool down = key.type == SDL_KEYDOWN;
    const bool ctrl = key.keysym.mod & KMOD_CTRL;
    // Right Alt is taken for AltGr, which the system reports as Ctrl with Alt: not a system key.
    const bool leftAlt = key.keysym.mod & KMOD_LALT;
    // The second part is F10, nine after F1, which is a system key even without Alt.
    const bool system = (leftAlt && !ctrl) || vk == kVkF1 + 9;
    // Bits 0 to 15 hold a repeat count of 1 and bits 16 to 23 the scancode, in SDL's numbering.
    // The right arrow, scancode 0x4F and extended, gives 0x014F0001 when pressed and 0xC14F0001
    // when released.
    std::uint32_t lParam = 1u | (std::uint32_t(key.keysym.scancode & 0xFF) << 16);
    if (MessagesIsExtended(key.keysym.sym)) lParam |= 1u << 24;
    if (leftAlt) lParam |= 1u << 29;
    // Bit 30 says that the key was down before and bit 31 that it is being released, so a release
    // has both and an automatic repeat only bit 30.
    if (!down)
        lParam |= (1u << 30) | (1u << 31);
    else if (key.repeat)
        lParam |= 1u << 30;
    const std::uint32_t message = system ? (down ? kWmSysKeyDown : kWmSysKeyUp) : (down ? kWmKeyDown : kWmKeyUp);
    // The key message is queued ahead of the character it causes. Printable characters are not
    // made here; they arrive as SDL_TEXTINPUT and go through MessagesTranslateText.
    MessagesAppend(Message{key.windowID, message, vk, std::intptr_t(lParam), {}});
    // The control characters that the system's translation gives for these keys.
    if (down && !ctrl && !(key.keysym.mod & KMOD_ALT) &&
        (vk == kVkBack || vk == kVkTab || vk == kVkReturn || vk == kVkEscape))
        MessagesAppend(Message{key.windowID, kWmChar, vk, std::intptr_t(lParam), {}});
}

void MessagesTranslateText(const SDL_TextInputEvent& text)
{
    const std::u16string units = kernel::Utf8ToUtf16(text.text);
    if (units.empty()) return;
    // A kWmChar holds one UTF-16 unit. Longer text, be it a word from an input method or one emoji
    // of two units, goes as a composition result with the string in the message.
    if (units.size() == 1)
        MessagesAppend(Message{text.windowID, kWmChar, units[0], 1, {}});
    else
        MessagesAppend(Message{text.windowID, kWmImeComposition, 0, kGcsResultStr, units});
}

void MessagesTranslate(SDL_Event& e)
{
    // The registered types are known only at run time and cannot be case labels, so they are
    // compared before the switch.
    if (e.type == BusEventType())
    {
        PumpBuses();
        return;
    }
    if (e.type == ThreadEventType())
    {
        // Window 0 marks a thread message. DispatchMessage delivers it nowhere, so the loop that
        // calls PeekMessage has to act on it itself.
        MessagesAppend(Message{0, std::uint32_t(e.user.code), std::uintptr_t(e.user.data1),
                               std::intptr_t(e.user.data2), {}});
        return;
    }
    if (e.type == WindowEventType())
    {
        // The event owns this Message, made in PostWindowMessage; its content is moved to the
        // queue and the object deleted below.
        Message* m = static_cast<Message*>(e.user.data1);
        if (!m) return;
        ModifiersFromMessage(*m);
        switch (m->message)
        {
        case kWmMouseMove:
        case kWmLButtonDown:
        case kWmLButtonUp:
        case kWmRButtonDown:
        case kWmRButtonUp:
        case kWmMButtonDown:
        case kWmMButtonUp:
            // The casts to 16 signed bits keep positions left of or above the window negative:
            // 0xFFF6 becomes -10.
            NotePointer(m->window, std::int16_t(m->lParam & 0xFFFF), std::int16_t((m->lParam >> 16) & 0xFFFF));
            break;
        default:
            break;
        }
        MessagesAppend(std::move(*m));
        delete m;
        return;
    }
    switch (e.type)
    {
    case SDL_QUIT:
        // An end request (SIGINT, SIGTERM, the session) closes every window the normal way.
        for (WindowHandle w : ListWindows())
            MessagesAppend(Message{w, kWmClose, 0, 0, {}});
        return;
    case SDL_WINDOWEVENT:
        TranslateWindowEvent(e.window.windowID, e.window.event, MessagesAppend);
        return;
    case SDL_SYSWMEVENT:
        TranslateVisibility(e.syswm.msg, MessagesAppend);
        return;
    case SDL_DISPLAYEVENT:
    {
        // Zeroed first, so a failed query reports a size of 0 by 0 instead of leftover memory. The
        // size is that of display 0, whichever display changed.
        SDL_DisplayMode mode{};
        SDL_GetDesktopDisplayMode(0, &mode);
        for (WindowHandle w : ListWindows())
            MessagesAppend(Message{w, kWmDisplayChange, 32, MakeLParam(mode.w, mode.h), {}});
        return;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        MessagesTranslateKey(e.key);
        return;
    case SDL_TEXTINPUT:
        MessagesTranslateText(e.text);
        return;
    case SDL_MOUSEMOTION:
        NotePointer(e.motion.windowID, e.motion.x, e.motion.y);
        // The cursor message precedes the move, so a window has chosen its cursor by the time it
        // handles the new position.
        MessagesAppend(Message{e.motion.windowID, kWmSetCursor, e.motion.windowID,
                               MakeLParam(kHtClient, kWmMouseMove), {}});
        MessagesAppend(Message{e.motion.windowID, kWmMouseMove, MessagesButtonState(e.motion.state),
                               MakeLParam(e.motion.x, e.motion.y), {}});
        return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    {
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        std::uint32_t message;
        switch (e.button.button)
        {
        case SDL_BUTTON_LEFT:
            message = down ? kWmLButtonDown : kWmLButtonUp;
            break;
        case SDL_BUTTON_RIGHT:
            message = down ? kWmRButtonDown : kWmRButtonUp;
            break;
        case SDL_BUTTON_MIDDLE:
            message = down ? kWmMButtonDown : kWmMButtonUp;
            break;
        case SDL_BUTTON_X1:
        case SDL_BUTTON_X2:
            // The command comes as the button is let go.
            NotePointer(e.button.windowID, e.button.x, e.button.y);
            if (!down)
                MessagesAppendAppCommand(e.button.windowID,
                                         e.button.button == SDL_BUTTON_X1 ? kAppCommandBrowserBackward : kAppCommandBrowserForward,
                                         kAppCommandFromMouse);
            return;
        // Further buttons have no message and are ignored.
        default:
            return;
        }
        NotePointer(e.button.windowID, e.button.x, e.button.y);
        // SDL's button event does not list the other buttons held, so SDL is asked for the state
        // at the time of translation.
        MessagesAppend(Message{e.button.windowID, message, MessagesButtonState(SDL_GetMouseState(nullptr, nullptr)),
                               MakeLParam(e.button.x, e.button.y), {}});
        return;
    }
    case SDL_MOUSEWHEEL:
    {
        int notches = e.wheel.y;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        // A purely horizontal turn has y = 0 and produces nothing.
        if (notches == 0) return;
        int x = 0, y = 0, wx = 0, wy = 0;
        GetCursorPos(e.wheel.windowID, x, y);
        // The wheel message gives desktop coordinates, so the window's position is added to the
        // pointer's place inside it; if the window is gone, the offset stays 0.
        if (SDL_Window* sdl = SDL_GetWindowFromID(e.wheel.windowID)) SDL_GetWindowPosition(sdl, &wx, &wy);
        // The turn sits in the high word as a signed 16-bit number; with a kWheelDelta of 120, one
        // notch back is stored as 0xFF88. The cast to uint16_t keeps the sign bits out of the rest
        // of wParam.
        const std::uintptr_t wParam = (std::uintptr_t(std::uint16_t(notches * int(kWheelDelta))) << 16) |
                                      MessagesButtonState(SDL_GetMouseState(nullptr, nullptr));
        MessagesAppend(Message{e.wheel.windowID, kWmMouseWheel, wParam, MakeLParam(x + wx, y + wy), {}});
        return;
    }
    case SDL_DROPBEGIN:
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPCOMPLETE:
        // Drops bypass the message queue: the sink is called right here, during PeekMessage, and
        // the event's text is freed there.
        DispatchDropEvent(e);
        return;
    default:
        return;
    }
}

// For events that are taken from SDL but not translated. Posted window messages and dropped items
// own memory that MessagesTranslate would otherwise have released; a new event type that owns
// memory needs its release here as well.
void MessagesFreeEvent(SDL_Event& e)
{
    if (e.type == WindowEventType()) delete static_cast<Message*>(e.user.data1);
    if ((e.type == SDL_DROPFILE || e.type == SDL_DROPTEXT) && e.drop.file) SDL_free(e.drop.file);
}
} // namespace

bool ModifierFromMessages(Key key)
{
    return (g_messageModifiers.load() & ModifierBit(key)) != 0;
}

// Goes by the key's meaning in the current layout and not by its place on the keyboard. SDLK_a,
// for example, gives 'A' (0x41). The result is 0 for a key that has no virtual key here, on which
// MessagesTranslateKey drops it.
std::uint32_t VirtualKeyOf(std::int32_t sdlKey)
{
    if (sdlKey >= SDLK_a && sdlKey <= SDLK_z) return std::uint32_t('A' + (sdlKey - SDLK_a));
    if (sdlKey >= SDLK_0 && sdlKey <= SDLK_9) return std::uint32_t('0' + (sdlKey - SDLK_0));
    if (sdlKey >= SDLK_F1 && sdlKey <= SDLK_F12) return kVkF1 + std::uint32_t(sdlKey - SDLK_F1);
    // SDL numbers the keypad from 1 to 9 with 0 after them, so this run starts at 0x61, KP_5 gives
    // 0x65, and KP_0 has its own entry in the table.
    if (sdlKey >= SDLK_KP_1 && sdlKey <= SDLK_KP_9) return 0x61 + std::uint32_t(sdlKey - SDLK_KP_1);
    struct Pair
    {
        SDL_Keycode key;
        std::uint32_t vk;
    };
    static constexpr Pair kTable[] = {
        {SDLK_BACKSPACE, kVkBack}, {SDLK_TAB, kVkTab},          {SDLK_RETURN, kVkReturn},
        {SDLK_KP_ENTER, kVkReturn}, {SDLK_LSHIFT, kVkShift},    {SDLK_RSHIFT, kVkShift},
        {SDLK_LCTRL, kVkControl},  {SDLK_RCTRL, kVkControl},    {SDLK_LALT, kVkMenu},
        {SDLK_RALT, kVkMenu},      {SDLK_PAUSE, 0x13},          {SDLK_CAPSLOCK, 0x14},
        {SDLK_ESCAPE, kVkEscape},  {SDLK_SPACE, kVkSpace},      {SDLK_PAGEUP, 0x21},
        {SDLK_PAGEDOWN, 0x22},     {SDLK_END, 0x23},            {SDLK_HOME, 0x24},
        {SDLK_LEFT, kVkLeft},      {SDLK_UP, 0x26},             {SDLK_RIGHT, 0x27},
        {SDLK_DOWN, 0x28},         {SDLK_PRINTSCREEN, 0x2C},    {SDLK_INSERT, 0x2D},
        {SDLK_DELETE, 0x2E},       {SDLK_LGUI, 0x5B},           {SDLK_RGUI, 0x5C},
        {SDLK_APPLICATION, 0x5D},  {SDLK_KP_0, 0x60},           {SDLK_KP_MULTIPLY, 0x6A},
        {SDLK_KP_PLUS, 0x6B},      {SDLK_KP_MINUS, 0x6D},       {SDLK_KP_PERIOD, 0x6E},
        {SDLK_KP_DIVIDE, 0x6F},    {SDLK_NUMLOCKCLEAR, 0x90},   {SDLK_SCROLLLOCK, 0x91},
        {SDLK_SEMICOLON, 0xBA},    {SDLK_EQUALS, 0xBB},         {SDLK_COMMA, 0xBC},
        {SDLK_MINUS, 0xBD},        {SDLK_PERIOD, 0xBE},         {SDLK_SLASH, 0xBF},
        {SDLK_BACKQUOTE, 0xC0},    {SDLK_LEFTBRACKET, 0xDB},    {SDLK_BACKSLASH, 0xDC},
        {SDLK_RIGHTBRACKET, 0xDD}, {SDLK_QUOTE, 0xDE},
    };
    for (const Pair& p : kTable)
        if (p.key == sdlKey) return p.vk;
    return 0;
}

// True says that something is queued, not that a message will come of it: the event may translate
// to nothing, so PeekMessage can still return false afterwards.
bool WaitMessage(int timeoutMs)
{
    // Messages already translated are no longer in SDL's queue, and waiting there would sleep
    // although work is at hand.
    if (!g_pendingMessages.empty()) return true;
    if (!StartVideo()) return false;
    // Determined once, and only after StartVideo, because the driver that decides it is not known
    // before.
    static const bool sdlWaitSleeps = MessagesSdlWaitSleeps();
    if (!sdlWaitSleeps) return MessagesWaitForPost(timeoutMs);
    // With a null event SDL leaves what it found in its queue, where PeekMessage picks it up.
    return timeoutMs < 0 ? SDL_WaitEvent(nullptr) == 1 : SDL_WaitEventTimeout(nullptr, timeoutMs) == 1;
}

bool PeekMessage(Message& out)
{
    // Loops because an event may yield no message; one that yields several fills the queue for the
    // following calls.
    while (g_pendingMessages.empty())
    {
        if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
        SDL_Event e;
        if (SDL_PollEvent(&e) != 1) return false;
        MessagesTranslate(e);
    }
    out = std::move(g_pendingMessages.front());
    g_pendingMessages.pop_front();
    if (IsInputMessage(out.message))
    {
        // The idle time restarts when an input message is taken out, not when it arrived, and
        // posted input counts like real input. A fixed idle time set through SetIdleMilliseconds
        // ends here too.
        g_lastInputMs.store(port::kernel::MonotonicMilliseconds());
        g_idleOverrideMs.store(-1);
    }
    return true;
}

std::intptr_t DispatchMessage(const Message& message)
{
    if (message.window == 0) return 0;
    if (message.message != kWmImeComposition) return SendMessage(message.window, message.message, message.wParam, message.lParam);
    // A procedure's parameters have no room for the string, so it is lent through this global
    // until the procedure returns.
    g_compositionResult = message.text;
    const std::intptr_t result = SendMessage(message.window, message.message, message.wParam, message.lParam);
    g_compositionResult.clear();
    return result;
}

// Calls the procedure directly on the caller's thread, without the queue; a window without a
// procedure answers 0.
std::intptr_t SendMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    WindowProc proc = ProcOf(window);
    return proc ? proc(window, message, wParam, lParam) : 0;
}

// Does nothing, because default handling that matters here, such as the browser commands and the
// characters of Return or Tab, is already done while events are translated.
std::intptr_t DefWindowProc(WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t)
{
    return 0;
}

const std::u16string& GetCompositionResult()
{
    return g_compositionResult;
}

bool PostThreadMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return false;
    SDL_Event e{};
    e.type = ThreadEventType();
    // SDL's code field is a signed 32-bit number; MessagesTranslate casts it back, so values above
    // INT32_MAX survive the trip.
    e.user.code = std::int32_t(message);
    e.user.data1 = reinterpret_cast<void*>(wParam);
    e.user.data2 = reinterpret_cast<void*>(lParam);
    // SDL answers 0 for an event that was filtered out and a negative number for a full queue, so
    // only 1 means that it is queued.
    if (SDL_PushEvent(&e) != 1) return false;
    MessagesPosted();
    return true;
}

bool PostBusEvent()
{
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return false;
    SDL_Event e{};
    e.type = BusEventType();
    if (SDL_PushEvent(&e) != 1) return false;
    MessagesPosted();
    return true;
}

bool PostWindowMessage(const Message& message)
{
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return false;
    SDL_Event e{};
    e.type = WindowEventType();
    // An SDL event has room for pointers only, hence the copy on the heap. A successful push hands
    // it to MessagesTranslate or, on a discard, to MessagesFreeEvent; a refused one leaves it to
    // be deleted here.
    e.user.data1 = new Message(message);
    if (SDL_PushEvent(&e) == 1)
    {
        MessagesPosted();
        return true;
    }
    delete static_cast<Message*>(e.user.data1);
    return false;
}

namespace
{
SDL_Keycode MessagesSdlKeyOf(std::uint32_t vk, std::uint32_t modifiers)
{
    // VirtualKeyOf gives both sides of a modifier the same virtual key, so the side is taken from
    // the modifier bits: any of these three right-hand bits selects the right key.
    const bool right = modifiers & (ModifierBit(Key::RightControl) | ModifierBit(Key::RightAlt) |
                                    ModifierBit(Key::RightShift));
    if (vk == kVkControl) return right ? SDLK_RCTRL : SDLK_LCTRL;
    if (vk == kVkMenu) return right ? SDLK_RALT : SDLK_LALT;
    if (vk == kVkShift) return right ? SDLK_RSHIFT : SDLK_LSHIFT;
    // Inverts VirtualKeyOf by trying codes: 'C' is found at the third step from SDLK_a. The runs
    // from SDLK_0 and SDLK_F1 go past the digits and F12 into other keys, which match by their own
    // virtual key.
    for (SDL_Keycode key : {SDL_Keycode(SDLK_a), SDL_Keycode(SDLK_0), SDL_Keycode(SDLK_F1)})
        for (SDL_Keycode k = key; k < key + 26; ++k)
            if (VirtualKeyOf(k) == vk) return k;
    for (SDL_Keycode k : {SDLK_BACKSPACE, SDLK_TAB, SDLK_RETURN, SDLK_ESCAPE, SDLK_SPACE, SDLK_LEFT, SDLK_UP,
                          SDLK_RIGHT, SDLK_DOWN, SDLK_DELETE, SDLK_HOME, SDLK_END})
        if (VirtualKeyOf(k) == vk) return k;
    return SDLK_UNKNOWN;
}

// Turns the ModifierBit mask into SDL's flags, the reverse of ModifiersFromSdl, which reads them
// back when the key event is translated.
Uint16 MessagesSdlMods(std::uint32_t modifiers)
{
    Uint16 mod = 0;
    const std::pair<Key, SDL_Keymod> pairs[] = {
        {Key::LeftShift, KMOD_LSHIFT}, {Key::RightShift, KMOD_RSHIFT}, {Key::LeftControl, KMOD_LCTRL},
        {Key::RightControl, KMOD_RCTRL}, {Key::LeftAlt, KMOD_LALT}, {Key::RightAlt, KMOD_RALT},
        {Key::LeftGui, KMOD_LGUI}, {Key::RightGui, KMOD_RGUI},
    };
    for (const auto& [key, bit] : pairs)
        if (modifiers & ModifierBit(key)) mod |= bit;
    return mod;
}
} // namespace

// Queues an event as SDL's driver would, so it runs through the same translation as real input.
// Unlike the Post functions it starts the video subsystem if needed.
bool PushSystemEvent(const SystemEvent& event)
{
    if (!StartVideo()) return false;
    SDL_Event e{};
    auto windowEvent = [&](SDL_WindowEventID id) {
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = event.window;
        e.window.event = id;
    };
    switch (event.kind)
    {
    case SystemEvent::KeyDown:
    case SystemEvent::KeyUp:
    {
        const SDL_Keycode key = MessagesSdlKeyOf(event.virtualKey, event.modifiers);
        if (key == SDLK_UNKNOWN) return false;
        e.type = event.kind == SystemEvent::KeyDown ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = event.window;
        e.key.state = event.kind == SystemEvent::KeyDown ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = key;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        e.key.keysym.mod = MessagesSdlMods(event.modifiers);
        break;
    }
    case SystemEvent::Text:
        // The text must fit SDL's fixed array with its terminator, which the copy below includes;
        // longer text is refused, not cut.
        if (event.text.size() >= sizeof(e.text.text)) return false;
        e.type = SDL_TEXTINPUT;
        e.text.windowID = event.window;
        std::memcpy(e.text.text, event.text.c_str(), event.text.size() + 1);
        break;
    case SystemEvent::PointerMove:
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = event.window;
        e.motion.x = event.x;
        e.motion.y = event.y;
        break;
    case SystemEvent::ButtonDown:
    case SystemEvent::ButtonUp:
        // Pushing an event only queues it: the buttons that SDL_GetMouseState reports as held do
        // not change with it.
        e.type = event.kind == SystemEvent::ButtonDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = event.window;
        e.button.button = Uint8(event.button);
        e.button.state = event.kind == SystemEvent::ButtonDown ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = event.x;
        e.button.y = event.y;
        break;
    case SystemEvent::Wheel:
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = event.window;
        e.wheel.y = event.y;
        break;
    case SystemEvent::Close:
        windowEvent(SDL_WINDOWEVENT_CLOSE);
        break;
    case SystemEvent::FocusGained:
        windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        break;
    case SystemEvent::FocusLost:
        windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
        break;
    case SystemEvent::Exposed:
        windowEvent(SDL_WINDOWEVENT_EXPOSED);
        break;
    case SystemEvent::Leave:
        windowEvent(SDL_WINDOWEVENT_LEAVE);
        break;
    case SystemEvent::Resized:
    {
        // The driver reports the new size through SDL's queue, as after a drag of the border.
        SDL_Window* sdl = SDL_GetWindowFromID(event.window);
        if (!sdl) return false;
        // Returns without a push, since the size change itself makes SDL queue the events.
        SDL_SetWindowSize(sdl, event.x, event.y);
        return true;
    }
    case SystemEvent::Quit:
        e.type = SDL_QUIT;
        break;
    case SystemEvent::DropBegin:
    case SystemEvent::DropComplete:
        e.type = event.kind == SystemEvent::DropBegin ? SDL_DROPBEGIN : SDL_DROPCOMPLETE;
        e.drop.windowID = event.window;
        break;
    case SystemEvent::DropFile:
    case SystemEvent::DropText:
        e.type = event.kind == SystemEvent::DropFile ? SDL_DROPFILE : SDL_DROPTEXT;
        e.drop.windowID = event.window;
        // Allocated by SDL because DispatchDropEvent releases it with SDL_free.
        e.drop.file = SDL_strdup(event.text.c_str());
        break;
    }
    if (SDL_PushEvent(&e) == 1)
    {
        MessagesPosted();
        return true;
    }
    // A refused event reaches no one who would free its text, so it is freed here.
    if (e.type == SDL_DROPFILE || e.type == SDL_DROPTEXT) SDL_free(e.drop.file);
    return false;
}

void DiscardMessages()
{
    g_pendingMessages.clear();
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
    // SDL_PeepEvents does not pump, so what still waits at the driver is brought in first and
    // discarded with the rest.
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1)
        MessagesFreeEvent(e);
}

std::uint32_t GetIdleMilliseconds()
{
    const std::int64_t fixed = g_idleOverrideMs.load();
    // A fixed time overrides all sources; it is capped because SetIdleMilliseconds accepts 64-bit
    // values.
    if (fixed >= 0) return std::uint32_t(std::min<std::int64_t>(fixed, UINT32_MAX));
    // On an X display the server counts the input to every program, elsewhere the session's screen
    // saver may; where neither answers only the window's own input is known.
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
    if (driver && std::strcmp(driver, "x11") == 0)
        if (const std::optional<std::uint32_t> desktop = DesktopIdleMilliseconds()) return *desktop;
    // Also reached on an X display whose screen-saver extension gave no answer.
    if (const std::optional<std::uint32_t> session = SessionIdleMilliseconds()) return *session;
    const std::int64_t now = port::kernel::MonotonicMilliseconds();
    std::int64_t last = g_lastInputMs.load();
    // Without any input yet, counting begins at the first question: asked at 5000 ms it gives 0,
    // asked again at 8000 it gives 3000. If another thread stored a time in between, the exchange
    // fails and puts that time into last.
    if (last == INT64_MIN && g_lastInputMs.compare_exchange_strong(last, now)) last = now;
    // Input taken on another thread after now was read can make the difference negative, which
    // counts as 0.
    return std::uint32_t(std::clamp<std::int64_t>(now - last, 0, UINT32_MAX));
}

void SetIdleMilliseconds(std::int64_t ms)
{
    // Any negative value returns to the measured time.
    g_idleOverrideMs.store(ms < 0 ? -1 : ms);
}

} // namespace port::desktop
