// Unix domain sockets with a peer-user check, in the per-user runtime folder.
#include "port/kernel/kernel_local_socket.h"

#include "port/kernel/kernel_files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace port::kernel
{

namespace
{
// lstat does not follow a link, so a link to a folder fails S_ISDIR. The mask 077 refuses any
// permission for group or others: 0700 passes, 0750 does not.
bool PrivateFolder(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// The kernel supplies the credentials of the other end, so the peer cannot choose them.
// LocalAccept and LocalConnect both ask before they hand out a descriptor.
bool PeerIsUs(int fd)
{
    struct ucred cred;
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == ::geteuid();
}

bool MakeAddress(std::u16string_view pipeName, sockaddr_un& addr)
{
    const std::string path = LocalSocketPath(pipeName);
    if (path.empty()) return false;
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // The copy includes the terminating null and fits, because LocalSocketPath refuses a path that
    // fills sun_path.
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The pipe's address and a new stream socket for it (flags added to the type); -1 and err else.
int OpenLocalSocket(std::u16string_view pipeName, sockaddr_un& addr, int flags, int& err)
{
    if (!MakeAddress(pipeName, addr))
    {
        err = EINVAL;
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
    if (fd < 0) err = errno;
    return fd;
}
} // namespace

std::string RuntimeFolder()
{
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg == '/' && PrivateFolder(xdg))
        return xdg;
    const std::string fallback = "/tmp/tarvo-" + std::to_string(::geteuid());
    // EEXIST is no failure: the folder of an earlier run is used again, and PrivateFolder decides
    // whether it qualifies.
    if (::mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) return {};
    return PrivateFolder(fallback) ? fallback : std::string();
}

// One character outside the allowed set makes the whole name unusable; it is not dropped or
// replaced. "Local\Tarvo" yields "Tarvo", while "Local\" leaves an empty component and is refused.
std::string RuntimeFileName(std::u16string_view objectName)
{
    const std::size_t cut = objectName.find_last_of(u"\\/");
    const std::u16string_view last = cut == std::u16string_view::npos ? objectName : objectName.substr(cut + 1);
    std::string name;
    for (char16_t c : last)
    {
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                        c == u'.' || c == u'_' || c == u'-';
        if (!ok) return {};
        name += char(c);
    }
    if (name.empty() || name == "." || name == "..") return {};
    const std::string folder = RuntimeFolder();
    if (folder.empty()) return {};
    return folder + "/" + name + "-" + DataFolderKey();
}

std::string DataFolderKey()
{
    // FNV-1a over the data folder's path: short and stable, so that the names fit a socket path.
    const std::string folder = NativePath(GetUserFolder(UserFolder::DataHome));
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : folder) hash = (hash ^ c) * 0x100000001b3ull;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string key(16, '0');
    // Filled from the last digit back, low four bits first, so leading zeros stay and the key has
    // 16 digits for any hash.
    for (int i = 15; i >= 0; --i, hash >>= 4) key[size_t(i)] = kHex[hash & 15];
    return key;
}

std::string LocalSocketPath(std::u16string_view pipeName)
{
    const std::string base = RuntimeFileName(pipeName);
    if (base.empty()) return {};
    const std::string path = base + ".pipe";
    // sun_path must also hold the null: with the 108 bytes of Linux the longest accepted path has
    // 107.
    if (path.size() >= sizeof(sockaddr_un::sun_path)) return {};
    return path;
}

// Binds first and looks for a running listener only when the socket file is already there. The
// caller gets a listening descriptor or -1, with the socket closed on each failure after it was
// opened.
int LocalListen(std::u16string_view pipeName, int& err)
{
    sockaddr_un addr;
    const int fd = OpenLocalSocket(pipeName, addr, 0, err);
    if (fd < 0) return -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    {
        if (errno != EADDRINUSE)
        {
            err = errno;
            ::close(fd);
            return -1;
        }
        // A live listener answers; a stale file does not and is replaced.
        int probeErr = 0;
        const int probe = LocalConnect(pipeName, probeErr);
        // EAGAIN means a full queue and EACCES a listener of another user, so both prove that
        // someone listens. Other errors, such as ECONNREFUSED, count as a stale file.
        if (probe >= 0 || probeErr == EAGAIN || probeErr == EACCES)
        {
            if (probe >= 0) ::close(probe);
            ::close(fd);
            err = EADDRINUSE;
            return -1;
        }
        struct stat st;
        // Only a socket is removed. If something else has the name, it stays and the second bind
        // reports EADDRINUSE.
        if (::lstat(addr.sun_path, &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(addr.sun_path);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        {
            err = errno;
            ::close(fd);
            return -1;
        }
    }
    ::chmod(addr.sun_path, 0600);
    if (::listen(fd, 8) != 0)
    {
        err = errno;
        ::close(fd);
        return -1;
    }
    return fd;
}

// A refused peer ends the call instead of waiting for the next one, so a serving loop must take
// EACCES as a reason to call again, not as a broken listener.
int LocalAccept(int listener, int& err)
{
    for (;;)
    {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
        {
            if (errno == EINTR) continue;
            err = errno;
            return -1;
        }
        if (!PeerIsUs(fd))
        {
            ::close(fd);
            err = EACCES;
            return -1;
        }
        return fd;
    }
}

int LocalConnect(std::u16string_view pipeName, int& err)
{
    sockaddr_un addr;
    // A blocking connect would wait while the listener's queue is full; the non-blocking socket
    // gives EAGAIN instead. LocalListen relies on this for its probe.
    const int fd = OpenLocalSocket(pipeName, addr, SOCK_NONBLOCK, err);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    {
        err = errno;
        ::close(fd);
        return -1;
    }
    if (!PeerIsUs(fd))
    {
        ::close(fd);
        err = EACCES;
        return -1;
    }
    // Blocking from here on.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool LocalWrite(int fd, const void* data, std::size_t size, std::size_t& written, int& err)
{
    written = 0;
    const char* p = static_cast<const char*>(data);
    while (written < size)
    {
        // MSG_NOSIGNAL turns a vanished peer into EPIPE instead of a signal that would end the
        // process. After a failure, written still tells how many bytes were sent before it.
        const ssize_t n = ::send(fd, p + written, size - written, MSG_NOSIGNAL);
        if (n < 0)
        {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        written += std::size_t(n);
    }
    return true;
}

long LocalRead(int fd, void* data, std::size_t size, int& err)
{
    for (;;)
    {
        const ssize_t n = ::recv(fd, data, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) err = errno;
        return long(n);
    }
}

int LocalWaitReadable(int fd, int milliseconds, int& err)
{
    pollfd p{fd, POLLIN, 0};
    for (;;)
    {
        const int n = ::poll(&p, 1, milliseconds);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
        {
            err = errno;
            return -1;
        }
        // A hang-up or socket error also makes poll return a positive count, so 1 can mean that
        // the next read reports the end or the failure.
        return n > 0 ? 1 : 0;
    }
}

void LocalClose(int fd)
{
    if (fd >= 0) ::close(fd);
}

void LocalUnlink(std::u16string_view pipeName)
{
    // The path is derived again from the name and the environment, so the folder variables must
    // still be those that LocalListen saw.
    const std::string path = LocalSocketPath(pipeName);
    struct stat st;
    if (!path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(path.c_str());
}

} // namespace port::kernel
