/*
 * Keeps one program instance per mutex name by a non-blocking exclusive flock; the open descriptor
 * is the lock, so closing it gives the lock up.
 */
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
    const std::string base = RuntimeFileName(mutexName);
    return base.empty() ? base : base + ".lock";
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
    // A lock file left behind blocks nobody, since only the flock counts. O_CLOEXEC keeps a
    // started program from inheriting the descriptor and with it the lock.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return InstanceLockState::Failed;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        // close may change errno, which the caller reads after Failed.
        const int err = errno;
        ::close(fd);
        errno = err;
        return err == EWOULDBLOCK ? InstanceLockState::AlreadyExists : InstanceLockState::Failed;
    }
    m_Fd = fd;
    return InstanceLockState::Created;
}

} // namespace port::kernel
