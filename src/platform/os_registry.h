// The registry of the platform object: text values under a root key, a key path and a value name.
// The platform declares it; the store that keeps it in a DES file (data/os_registry_store.h) fills
// it at start-up through OS_SetRegistryOpener.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

constexpr std::uint32_t OS_HKEY_CLASSES_ROOT = 0x80000000u;
constexpr std::uint32_t OS_HKEY_CURRENT_USER = 0x80000001u;
constexpr std::uint32_t OS_HKEY_LOCAL_MACHINE = 0x80000002u;

class OS_Registry
{
public:
    virtual ~OS_Registry() = default;
    // nullopt when the value (or the store) does not exist.
    virtual std::optional<std::u16string> Registry_Get(std::uint32_t root, std::u16string_view key,
                                                       std::u16string_view name) const = 0;
    // True when the value is stored.
    virtual bool Registry_Set(std::uint32_t root, std::u16string_view key, std::u16string_view name,
                              std::u16string_view value) = 0;
    // True when the value existed and is gone.
    virtual bool Registry_Delete(std::uint32_t root, std::u16string_view key, std::u16string_view name) = 0;
};

// Opens the registry kept in file (program form).
using OS_RegistryOpener = std::unique_ptr<OS_Registry> (*)(std::u16string file);

// Installs the opener; returns the former one. Thread-safe.
OS_RegistryOpener OS_SetRegistryOpener(OS_RegistryOpener opener);
// The registry kept in file; null while no opener is installed (every value then reads as missing
// and no change is stored).
std::unique_ptr<OS_Registry> OS_OpenRegistry(std::u16string file);
