// The world's version file: signed with the test key of the self-update, announcing a version and
// the digest of an update bundle packed from a folder.
#include "world.h"

#include "port/kernel/kernel_signature.h"
#include "support/update_test_key.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

bool World_PackBundle(const std::string& folder, std::string& out, std::string& error)
{
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
    {
        error = folder + " is no folder";
        return false;
    }
    std::vector<update_test::BundleEntry> entries;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    {
        if (!it->is_regular_file()) continue;
        std::ifstream in(it->path(), std::ios::binary);
        update_test::BundleEntry entry;
        // Names are relative to the folder and use '/' on any platform, so the entries do not
        // carry the place they were packed from.
        entry.name = fs::relative(it->path(), folder).generic_string();
        entry.content.assign(std::istreambuf_iterator<char>(in), {});
        struct stat st;
        // Only the owner's execute bit decides: with it the entry gets 0755; without it, or when
        // stat fails, 0644.
        entry.mode = ::stat(it->path().c_str(), &st) == 0 && (st.st_mode & S_IXUSR) ? 0755 : 0644;
        entries.push_back(std::move(entry));
    }
    // A directory walk has no fixed order; sorting makes the order of the entries depend on their
    // names alone.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    out = update_test::WriteBundle(entries);
    return true;
}

// With no minimum given, the latest version is the minimum too. An empty bundle leaves out the
// address and digest lines.
std::string World_VersionFile(const WorldUpdate& update, const std::string& latest, const std::string& bundle)
{
    const std::string minimum = update.minimum.empty() ? latest : update.minimum;
    std::string text = "[version]\n{\n";
    for (const char* suffix : {"", "_64"})
    {
        text += std::string("tarvo_version") + suffix + " = \"" + latest + "\"\n";
        text += std::string("min_version") + suffix + " = \"" + minimum + "\"\n";
    }
    if (!bundle.empty())
    {
        const auto digest =
            port::kernel::Sha256(std::span(reinterpret_cast<const uint8_t*>(bundle.data()), bundle.size()));
        const std::string hex = update_test::ToHex(digest.data(), digest.size());
        // Writes url_update0, url_full0, url_update1 and url_full1 with their digests, all for the
        // same bundle.
        for (const char* build : {"0", "1"})
            for (const char* kind : {"update", "full"})
                text += std::string("url_") + kind + build + " = \"" + kWorldBundleAddress + "\"\n" +
                        "sha256_" + kind + build + " = \"" + hex + "\"\n";
    }
    for (const auto& [key, value] : update.paths) text += key + " = \"" + value + "\"\n";
    return text + "}\n";
}

// The signature covers the exact bytes, so they must be served unchanged. With bad set, an extra
// newline is signed, giving a well-formed signature that does not fit the file.
std::string World_SignatureFile(const std::string& bytes, bool bad)
{
    return update_test::SignHex(bad ? bytes + "\n" : bytes) + "\n";
}
