// Reaching outside the process: a text to the running instance over its local channel, and
// starting a program or opening a document.
#pragma once

#include "base/mos_file_name.h"

#include <string>
#include <string_view>
#include <vector>

// Writes the message as UTF-16LE with its terminating zero ((length + 1) * 2 bytes) to the pipe of
// that name and closes the connection. 1 when the whole message was written, else 0 (logged).
int OS_WIN32_SendMessageViaNamedPipe(std::u16string_view pipeName, std::u16string_view message);

// An executable file is started with the parameters (split at blanks, double quotes group);
// anything else goes to OS_Windows::OS_OpenDocument's checks and is opened with the desktop's
// program. 1 when accepted, else 0 (logged). The owner window is not used.
int OS_WIN32_ShellExecute(const MOS_FileName& file, std::u16string_view parameters, void* ownerWindow);

// The parameters split as OS_WIN32_ShellExecute does.
std::vector<std::u16string> OS_WIN32_SplitParameters(std::u16string_view parameters);
