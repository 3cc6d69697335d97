// Recursive mutex over POSIX threads.
#include "port/kernel/kernel_lock.h"

#include <cstdlib>
#include <new>
#include <pthread.h>

namespace port::kernel
{

static_assert(sizeof(pthread_mutex_t) <= 64, "storage too small for the mutex");

static pthread_mutex_t* AsMutex(unsigned char* storage)
{
    return std::launder(reinterpret_cast<pthread_mutex_t*>(storage));
}

RecursiveLock::RecursiveLock()
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_t* m = new (m_Storage) pthread_mutex_t;
    if (pthread_mutex_init(m, &attr) != 0) std::abort();
    pthread_mutexattr_destroy(&attr);
}

RecursiveLock::~RecursiveLock()
{
    pthread_mutex_destroy(AsMutex(m_Storage));
}

void RecursiveLock::Enter()
{
    pthread_mutex_lock(AsMutex(m_Storage));
}

void RecursiveLock::Leave()
{
    pthread_mutex_unlock(AsMutex(m_Storage));
}

} // namespace port::kernel
