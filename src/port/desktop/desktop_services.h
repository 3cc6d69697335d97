// Desktop services of the desktop port: clipboard, cursors, key state, message boxes and opening a
// document or web address.
//
// Clipboard and cursor need SDL's video subsystem (started on first use, the offscreen driver
// where there is no display) and belong to the main thread. Message boxes and the open
// operations may be called from any thread. Failures are reported by the result.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace port::desktop
{

// Clipboard text. nullopt when there is no text or the clipboard cannot be read.
std::optional<std::u16string> GetClipboardText();
// True when the clipboard holds the text afterwards.
bool SetClipboardText(std::u16string_view text);

// Cursors. A handle is owned by the port and lives until the process ends.
using CursorHandle = void*;
// The system cursor for a standard cursor id (32512 arrow … 32651 help); null for any other id or
// when the system cannot make it.
CursorHandle LoadSystemCursor(std::int32_t id);
// Shows the cursor (null hides it) and returns the one shown before (null when hidden).
CursorHandle SetCursor(CursorHandle cursor);

// Modifier keys, as the keyboard state of the last event pumping says (up while SDL's video is not
// running). Any thread.
enum class Key
{
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    LeftAlt,
    RightAlt,
    LeftGui,
    RightGui,
};
bool IsKeyDown(Key key);

// Message boxes.
enum class BoxButtons
{
    AbortRetryIgnore,
    Ok,
    OkCancel,
    RetryCancel,
    YesNo,
    YesNoCancel,
};
enum class BoxIcon
{
    Information,
    Warning,
    Error,
};
enum class BoxAnswer
{
    Abort,
    Cancel,
    Ignore,
    No,
    Ok,
    Retry,
    Yes,
    NotShown, // no display (or suppressed): the text went to standard error
    Failed,
};
// True when a message box can be shown: a display server is named and the video driver is not
// the offscreen or dummy one.
bool HasDisplay();
// Shows a modal box and waits for the answer. With suppress set or without a display, writes
// "caption: text" to standard error and answers NotShown.
BoxAnswer ShowMessageBox(BoxButtons buttons, BoxIcon icon, std::u16string_view caption,
                         std::u16string_view text, bool suppress);

// Runs a modal box (show, on a thread of its own) and waits for its answer; SIGTERM or SIGINT
// meanwhile answers it as its cancel button does (cancelAnswer) and is raised again once the
// former handlers are back, so that the program then ends as the signal asks. A box of
// ShowMessageBox answered so is closed. Main thread.
BoxAnswer WaitForBoxOrEndSignal(std::function<BoxAnswer()> show, BoxAnswer cancelAnswer);

// What may be opened with the desktop's default program.
enum class OpenKind
{
    Address, // an http or https address
    File,    // an existing file inside one of the allowed folders, or such a folder itself
    Missing, // a path inside an allowed folder that does not exist
    Refused, // anything else
};
struct OpenCheck
{
    OpenKind kind = OpenKind::Refused;
    std::string target; // the address, or the resolved absolute file path (UTF-8)
};
// Decides about a target: http:// and https:// addresses (no control characters or spaces) are
// addresses; every other text is a file path in program form, allowed only when its resolved path
// (symbolic links followed) lies inside one of the folders (program form) and an existing file
// there is a document the program writes (picture, text, PDF or web page by its extension) that
// is not executable; an existing allowed folder itself is a file too (the desktop shows it in its
// file manager). Thread-safe.
OpenCheck CheckOpenTarget(std::u16string_view target, const std::vector<std::u16string>& allowedFolders);
// The resolved absolute path (UTF-8, symbolic links followed) of an existing regular file whose
// resolved path lies inside one of the folders (program form); empty otherwise. Thread-safe.
std::string ResolveFileInside(std::u16string_view name, const std::vector<std::u16string>& folders);

// Runs "xdg-open <target>" with an argument vector (no shell) and waits for it. The answer uses
// the shell's codes: 33 opened, 2 file not found, 31 no program for it, 8 out of memory.
// Blocks the calling thread.
int OpenWithDesktop(const std::string& target);

// Starts a program with an argument vector (argv[0] is the program) without waiting. The process
// id, or -1 with errno set.
int StartProcess(const std::vector<std::string>& argv);

// Waits for a child started by StartProcess and answers its exit code (128 + the signal that ended
// it; -1 when pid is no child of this process). Meanwhile SIGTERM and SIGINT that reach this process
// are passed on to the child; the earlier handlers come back afterwards. waiting runs once the
// signals are passed on. Blocks the calling thread; one wait at a time.
int WaitForProcess(int pid, const std::function<void()>& waiting = {});

} // namespace port::desktop
