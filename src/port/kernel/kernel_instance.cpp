#include "port/kernel/kernel_instance.h"

#include "port/kernel/kernel_local_socket.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace port::kernel
{

std::string InstanceLockPath(std::u16string_view mutexName)
{
    const std::size_t cut = mutexName.find_last_of(u"\\/");
    const std::u16string_view last = cut == std::u16string_view::npos ? mutexName : mutexName.substr(cut + 1);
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
    return folder + "/" + name + ".lock";
}

InstanceLock::~InstanceLock()
{
    Release();
}

void InstanceLock::Release()
{
    if (m_Fd >= 0) ::close(m_Fd);
    m_Fd = -1;
}

InstanceLockState InstanceLock::Acquire(std::u16string_view mutexName)
{
    Release();
    const std::string path = InstanceLockPath(mutexName);
    if (path.empty())
    {
        errno = EINVAL;
        return InstanceLockState::Failed;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return InstanceLockState::Failed;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        const int err = errno;
        ::close(fd);
        errno = err;
        return err == EWOULDBLOCK ? InstanceLockState::AlreadyExists : InstanceLockState::Failed;
    }
    m_Fd = fd;
    return InstanceLockState::Created;
}

} // namespace port::kernel
