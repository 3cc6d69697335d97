// Local channels of the kernel port: Unix domain stream sockets in the per-user runtime folder,
// standing in for named pipes. Both ends check that the peer runs as the same user.
//
// Every function is thread-safe. A descriptor returned is owned by the caller (LocalClose).
// Failures return -1 (or false) with the errno value in err.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace port::kernel
{

// The per-user runtime folder: $XDG_RUNTIME_DIR when it is a folder of this user with no access
// for others, else /tmp/tarvo-<uid>, created with mode 0700 and checked the same way (a link, a
// folder of another user or one open to others is refused). Empty on failure.
std::string RuntimeFolder();

// "<runtime folder>/<last component>-<data folder key>" of an object name ("\\.\pipe\tarvo" or
// "Local\Tarvo"), the component kept to letters, digits, ".", "_" and "-"; empty when it has no
// usable last component. The key makes the objects of each data folder its own: one running
// program per data folder, whatever the user.
std::string RuntimeFileName(std::u16string_view objectName);

// 16 hex digits that name the data folder ($XDG_DATA_HOME, else $HOME/.local/share).
std::string DataFolderKey();

// The socket path of a pipe name: its last component ("\\.\pipe\tarvo" gives "tarvo"), kept to
// letters, digits, ".", "_" and "-", as "<runtime folder>/<name>-<data folder key>.pipe". Empty when
// the name has no usable last component or the path is too long for a socket.
std::string LocalSocketPath(std::u16string_view pipeName);

// Listens on the pipe name's socket; a stale socket file left by an ended process is replaced, a
// live one answers EADDRINUSE (its listener sees the probe as a connection that sends nothing). The socket
// file is made accessible to the user only.
int LocalListen(std::u16string_view pipeName, int& err);

// Waits for a connection. A peer of another user is closed at once and refused with EACCES.
int LocalAccept(int listener, int& err);

// Connects to the pipe name's socket without waiting: ENOENT or ECONNREFUSED when nobody
// listens, EAGAIN when the listener's queue is full, EACCES when the listener runs as another
// user.
int LocalConnect(std::u16string_view pipeName, int& err);

// Writes all bytes (retrying short writes, no SIGPIPE). written holds what went out.
bool LocalWrite(int fd, const void* data, std::size_t size, std::size_t& written, int& err);

// Reads up to size bytes; 0 at the end of the stream, -1 on failure.
long LocalRead(int fd, void* data, std::size_t size, int& err);

// Waits up to milliseconds (0 polls) until the descriptor can be read or accepted from without
// blocking: 1 ready, 0 time-out, -1 failure with err.
int LocalWaitReadable(int fd, int milliseconds, int& err);

void LocalClose(int fd);

// Removes the pipe name's socket file (the listener's owner does this at the end).
void LocalUnlink(std::u16string_view pipeName);

} // namespace port::kernel
