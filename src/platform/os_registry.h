// The registry of the platform object: text values under a root key, a key path and a value name,
// kept in the DES file "registry.des" of the roaming data folder. Key paths and value names compare
// without regard to the case of A to Z. Each operation reads the file afresh and a change
// rewrites it whole (a new file beside it, then renamed over it), so separate processes see each
// other's values. A file that does not parse reads as empty (logged) and the next change
// rewrites it from the values that could be read. Thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

constexpr std::uint32_t OS_HKEY_CLASSES_ROOT = 0x80000000u;
constexpr std::uint32_t OS_HKEY_CURRENT_USER = 0x80000001u;
constexpr std::uint32_t OS_HKEY_LOCAL_MACHINE = 0x80000002u;

class OS_RegistryStore
{
public:
    // file: the store's file (program form).
    explicit OS_RegistryStore(std::u16string file) : m_File(std::move(file)) {}

    // nullopt when the value (or the store) does not exist.
    std::optional<std::u16string> Registry_Get(std::uint32_t root, std::u16string_view key,
                                               std::u16string_view name) const;
    // True when the value is stored.
    bool Registry_Set(std::uint32_t root, std::u16string_view key, std::u16string_view name,
                      std::u16string_view value);
    // True when the value existed and is gone.
    bool Registry_Delete(std::uint32_t root, std::u16string_view key, std::u16string_view name);

    const std::u16string& Registry_GetFile() const { return m_File; }

private:
    std::u16string m_File;
};
