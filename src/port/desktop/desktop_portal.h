// The desktop portal's file chooser (org.freedesktop.portal.FileChooser on the session bus), used
// by desktop_dialogs.cpp before zenity. Any thread: each dialog has a connection of its own.
#pragma once

#include "port/desktop/desktop_dialogs.h"

#include <functional>
#include <string>

struct DBusMessage;

namespace port::desktop
{

enum class PortalAnswer
{
    Chosen,
    Cancelled,
    Unavailable, // no session bus or no portal: the next way of asking is tried
};

// Shows the portal's open or save dialog and blocks until it answers, or until cancelled answers
// true (asked about once a second), which closes the request and answers Cancelled.
PortalAnswer ShowPortalFileDialog(const FileDialogRequest& request, FileDialogResult& result,
                                  const std::function<bool()>& cancelled = {});

// The chosen file of a Request.Response signal: the native path of its first "file://" address.
// False for a cancel, any other address or a message of another form.
bool PortalResponsePath(DBusMessage* response, std::string& path);

} // namespace port::desktop
