// The browser port: one headless Chromium for the whole process, started as a child and driven
// over its protocol on a pipe (descriptors 3 and 4 of the child; no debugging port is opened),
// and page views that render without a window into encoded frames.
//
// Threads: everything here is called on the main thread, the one that called Start. A reader
// thread and a writer thread move the pipe's messages; listeners are called on the main thread
// inside Pump (never inside another listener call, never inside Start or CreateView).
// Results: operations of a view return false when the view is closed or the browser is gone;
// Host::LastError() then holds the text. Nothing here throws or writes a log: what the layer
// refuses, cuts or drops is reported to the listener as a notice.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace port::browser
{

struct Settings
{
    std::string executable = "/usr/lib/chromium/chromium-headless-shell";
    std::string userAgent;   // empty: the browser's own
    std::string logFile;     // the browser's standard error is appended here; empty: discarded
    std::string cacheFolder; // the browser's profile and cache; empty: a fresh temporary folder
    bool sandbox = true;     // off only when asked; a process run as root cannot have it
    std::vector<std::string> extraSwitches; // appended after those of the layer
};

// The switches of the environment variable TARVO_BROWSER_SWITCHES: separated by spaces, a space
// followed by "--" beginning the next one (so a value may hold spaces). Empty when it is unset.
std::vector<std::string> SwitchesFromEnvironment();

enum class StartStatus
{
    kStarted,
    kProgramNotFound,
    kStartFailed,
    kProtocolRefused,
};

struct StartResult
{
    StartStatus status = StartStatus::kStartFailed;
    std::string text;
};

enum class MouseKind
{
    kMove,
    kDown,
    kUp,
    kWheel,
    kLeave,
};

enum class KeyKind
{
    kRawDown,
    kUp,
    kChar,
};

// Modifier flags of a key event.
enum KeyFlags : uint32_t
{
    kShift = 0x02,
    kControl = 0x04,
    kAlt = 0x08,
    kWindowsKey = 0x80,
    kIsLeft = 0x400,
    kIsRight = 0x800,
    kAltGr = 0x1000,
};

struct KeyEvent
{
    KeyKind kind = KeyKind::kRawDown;
    int32_t windowsKeyCode = 0;
    int32_t nativeKeyCode = 0;
    bool systemKey = false;
    uint32_t modifiers = 0; // KeyFlags
    char16_t character = 0; // the text of a char event
};

enum class EditCommand
{
    kCut,
    kCopy,
    kPaste,
    kSelectAll,
    kUndo,
    kRedo,
};

enum class PictureFormat
{
    kPng,
    kJpeg,
};

class View;

// A drop-down list that the page opened: its box in the view, the item chosen (-1: none) and the
// items' texts.
struct SelectItem
{
    std::string text;
    bool disabled = false;
};
struct SelectList
{
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t selected = -1;
    std::vector<SelectItem> items;
};

// The owner's side of a view. Every text is bounded, well-formed UTF-8. Data passed as spans and
// views is valid during the call only. A listener that ends before its view is no longer called:
// its views forget it (main thread).
class ViewListener
{
public:
    ViewListener() = default;
    ViewListener(const ViewListener&) {}
    ViewListener& operator=(const ViewListener&) { return *this; }
    virtual ~ViewListener() { *alive_ = false; }
    virtual void OnCreated(View&) {}
    // The last call for the view; its operations fail from here on.
    virtual void OnClosed(View&) {}
    // popup: a frame of an open list (never sent by this browser, which draws lists into the page).
    virtual void OnFrame(View&, bool /*popup*/, PictureFormat, std::span<const uint8_t> /*picture*/,
                         int32_t /*width*/, int32_t /*height*/)
    {
    }
    virtual void OnPopupShown(View&, bool /*shown*/, int32_t /*x*/, int32_t /*y*/, int32_t /*width*/,
                              int32_t /*height*/)
    {
    }
    virtual void OnTitle(View&, std::string_view /*title*/) {}
    virtual void OnTooltip(View&, std::string_view /*text*/) {}
    // The cursor kinds 0 to 13 of the owner's cursor table.
    virtual void OnCursor(View&, int32_t /*kind*/) {}
    virtual void OnLoadingStarted(View&, std::string_view /*url*/) {}
    virtual void OnLoadingFinished(View&, std::string_view /*url*/) {}
    // code: from the browser's error name (-3 for a cancelled load); text as the browser gives it.
    virtual void OnLoadError(View&, int32_t /*code*/, std::string_view /*text*/, std::string_view /*url*/) {}
    // A plain link click in the main frame, stopped: the owner decides.
    virtual void OnLinkClicked(View&, std::string_view /*url*/) {}
    // A drop-down list of the main frame was clicked open; the browser shows none: the owner draws
    // the list and answers with ChooseListItem.
    virtual void OnListOpened(View&, const SelectList& /*list*/) {}
    // The page asked for a new window; none was opened. url is never empty.
    virtual void OnPopupRequested(View&, std::string_view /*url*/) {}
    // 0 abnormal end, 1 killed, 2 crashed, 3 out of memory.
    virtual void OnPageProcessGone(View&, int32_t /*status*/) {}
    // The selection's text of Copy and Cut.
    virtual void OnCopiedText(View&, std::string_view /*text*/) {}
    // qxClient.w2c of the main frame's page world; url: the calling document's.
    virtual void OnPageCall(View&, std::string_view /*name*/, std::string_view /*data*/,
                            std::optional<uint32_t> /*third*/, std::string_view /*url*/)
    {
    }
    // What the layer refused, cut or dropped.
    virtual void OnNotice(View&, std::string_view /*text*/) {}

private:
    friend struct ViewState;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true); // false once the listener ended
};

// The owner's side of the browser itself.
class HostListener
{
public:
    virtual ~HostListener() = default;
    virtual void OnNotice(std::string_view /*text*/) {}
    // The browser process ended without Shutdown; text says how.
    virtual void OnBrowserEnded(std::string_view /*text*/) {}
};

class Host;
struct ViewState;

// One page target. Owned by whoever holds it (shared with the host while it is open); the
// listener is not owned: it is called until the view's OnClosed call or its own end, whichever
// comes first.
class View
{
public:
    ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    bool IsOpen() const;
    bool LoadUrl(std::string_view url);
    bool Stop();
    bool Reload(bool ignoreCache);
    bool GoBack();
    bool GoForward();
    bool CanGoBack() const;
    bool CanGoForward() const;
    // The size of the frames from the next one on; at least 1 × 1, at most 16384 × 16384.
    bool Resize(int32_t width, int32_t height);
    bool SetFocus(bool focused);
    // text: the text of kPaste (from the desktop's clipboard), ignored otherwise.
    bool Edit(EditCommand command, std::string_view text = {});
    // The main frame's address as last navigated (empty before the first navigation).
    std::string CurrentUrl() const;
    // Runs script text in the main frame's page world; the result is not waited for.
    bool RunScript(std::string_view script, std::string_view scriptUrl);
    // wheelDelta: Windows' sign (positive moves the page up).
    bool SendMouse(MouseKind kind, int32_t x, int32_t y, bool leftHeld, int32_t wheelDelta = 0);
    bool SendKey(const KeyEvent& key);
    // The answer to the last OnListOpened: the index of the item chosen, or -1 where the list
    // closed without a choice. Another item than the one chosen before becomes the list's value,
    // and the page gets its input and change events; a disabled item is no choice.
    bool ChooseListItem(int32_t index);
    // The page runs its unload handlers; OnClosed follows inside Pump.
    bool Close();

    int32_t Width() const;
    int32_t Height() const;
    bool Transparent() const;

private:
    friend class Host;
    friend struct HostState;
    friend std::shared_ptr<View> MakeView(Host* host, std::unique_ptr<ViewState> state);
    View(Host* host, std::unique_ptr<ViewState> state);
    Host* host_;
    std::unique_ptr<ViewState> state_;
};

struct HostState;

class Host
{
public:
    Host();
    ~Host(); // Shutdown
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Starts the browser and waits (at most 10 s) until it answers. listener: not owned, may be
    // null, must outlive the host. A second Start while running answers kStartFailed.
    StartResult Start(const Settings& settings, HostListener* listener = nullptr);
    bool IsRunning() const;
    // Does the pending work and calls the listeners; returns when nothing is pending or after
    // timeoutMs (0: never waits).
    void Pump(int32_t timeoutMs);
    int32_t LiveViewCount() const;
    // A new view of width × height (transparent: PNG frames with alpha, else JPEG on white);
    // waits (at most 10 s) until its page is attached. Null with *why on failure.
    std::shared_ptr<View> CreateView(int32_t width, int32_t height, bool transparent, ViewListener* listener,
                                     std::string* why = nullptr);
    // Closes the browser, waits at most 5 s for it, then kills it; reaps it. Every open view
    // reports closed. Idempotent.
    void Shutdown();
    // The same, waiting at most waitMs (0: kills it at once).
    void Shutdown(int32_t waitMs);
    // The browser's process id (0 when none), and the text of the last failure.
    int32_t ProcessId() const;
    const std::string& LastError() const;

private:
    friend class View;
    std::unique_ptr<HostState> state_;
};

} // namespace port::browser
