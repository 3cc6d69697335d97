// File dialogs of the desktop port: the system's open or save dialog, shown by the desktop
// portal's file chooser (org.freedesktop.portal.FileChooser on the session bus), else by `zenity`
// where it is installed; without either every dialog answers cancel.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace port::desktop
{

struct FileDialogRequest
{
    bool save = false;             // save dialog, else open
    std::u16string title;          // empty: the system's title
    std::u16string initial_folder; // empty: the current folder
    std::u16string initial_file;   // preselected file name
    // Filters in order, the first preselected: description and patterns ("*.png;*.jpg").
    std::vector<std::pair<std::u16string, std::u16string>> filters;
};

struct FileDialogResult
{
    std::u16string path; // the chosen file (program form)
    // Why no dialog could be shown (neither the portal nor zenity answers); empty otherwise.
    std::string unavailable;
};

// Shows the dialog and blocks until the user confirms (true, path set) or cancels (false).
// Any thread; the dialog runs as a separate program started with an argument vector.
bool ShowFileDialog(const FileDialogRequest& request, FileDialogResult& result);

// Cancels the system dialogs shown now (the program ends): each one's zenity gets SIGTERM and the
// portal's request is closed, so that their ShowFileDialog calls return false. Dialogs shown later
// are not affected, nor is a replacing function. Any thread.
void CancelFileDialogs();

// Replaces the dialog with a function (tests); null restores the system dialog.
using FileDialogFunction = bool (*)(const FileDialogRequest&, FileDialogResult&);
void SetFileDialogFunction(FileDialogFunction function);

} // namespace port::desktop
