/*
 * Keeps one process-wide opener in an atomic and passes each open request to it, so installing and
 * opening need no lock.
 */
#include "platform/os_registry.h"

#include <atomic>

namespace
{
std::atomic<OS_RegistryOpener> g_opener{nullptr};
} // namespace

OS_RegistryOpener OS_SetRegistryOpener(OS_RegistryOpener opener)
{
    return g_opener.exchange(opener);
}

std::unique_ptr<OS_Registry> OS_OpenRegistry(std::u16string file)
{
    const OS_RegistryOpener opener = g_opener.load();
    return opener ? opener(std::move(file)) : nullptr;
}
