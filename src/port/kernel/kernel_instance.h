// The single-instance mutex of the kernel port: an exclusive flock on a lock file in the per-user
// runtime folder. The lock lasts while the descriptor is open; the kernel releases it when the
// process ends, however it ends. Thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace port::kernel
{

enum class InstanceLockState
{
    Created,       // this process holds the lock now
    AlreadyExists, // another process holds it
    Failed,        // no runtime folder, a bad name or the file could not be opened (errno kept)
};

// The lock file of a mutex name: its last component ("Local\Tarvo" gives "Tarvo"), kept to
// letters, digits, ".", "_" and "-", as "<runtime folder>/<name>-<data folder key>.lock" (one lock
// per data folder). Empty when unusable.
std::string InstanceLockPath(std::u16string_view mutexName);

class InstanceLock
{
public:
    InstanceLock() = default;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    // Releases a held lock.
    ~InstanceLock();

    // Takes the lock of the name without waiting. A second call first releases the former lock.
    InstanceLockState Acquire(std::u16string_view mutexName);
    void Release();
    bool IsHeld() const { return m_Fd >= 0; }

private:
    int m_Fd = -1;
};

} // namespace port::kernel
