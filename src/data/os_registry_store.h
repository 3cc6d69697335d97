// The registry of the platform object (platform/os_registry.h) kept in the DES file "registry.des" of the
// roaming data folder. Key paths and value names compare without regard to the case of A to Z. Each operation
// reads the file afresh and a change rewrites it whole (a new file beside it, then renamed over it), so
// separate processes see each other's values. A file that does not parse reads as empty (logged) and the next
// change rewrites it from the values that could be read. Thread-safe.
#pragma once

#include "platform/os_registry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class OS_RegistryStore : public OS_Registry
{
public:
    // file: the store's file (program form).
    explicit OS_RegistryStore(std::u16string file) : m_File(std::move(file)) {}

    // nullopt when the value (or the store) does not exist.
    std::optional<std::u16string> Registry_Get(std::uint32_t root, std::u16string_view key,
                                               std::u16string_view name) const override;
    // True when the value is stored.
    bool Registry_Set(std::uint32_t root, std::u16string_view key, std::u16string_view name,
                      std::u16string_view value) override;
    // True when the value existed and is gone.
    bool Registry_Delete(std::uint32_t root, std::u16string_view key, std::u16string_view name) override;

    const std::u16string& Registry_GetFile() const { return m_File; }

    // Makes this store the platform's registry (OS_SetRegistryOpener); the entry calls it at start-up.
    static void RegistryStore_Install();

private:
    std::u16string m_File;
};
