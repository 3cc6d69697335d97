// Update bundles through the port: the bytes are unpacked as a gzip-compressed tar archive into a
// staging folder two levels down in the scratch space, with small bounds. Whatever the entries say,
// nothing may appear outside the staging folder, a refused bundle leaves it empty, and only regular
// files and folders with plain permission bits are made.
#include "fuzz_common.h"
#include "port/kernel/kernel_bundle.h"

#include <cstdlib>
#include <sys/stat.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    FuzzScratch::Get().Clear();
    const std::filesystem::path top = FuzzScratch::Get().Folder() / "a";
    const std::filesystem::path out = top / "b" / "staging";
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    const std::string bundle = (top / "b" / "bundle.tar.gz").string();
    std::ofstream(bundle, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));

    port::kernel::BundleLimits limits;
    limits.maxEntries = 64;
    limits.maxBytes = 1 << 20;
    std::vector<std::u16string> names;
    const int result = port::kernel::ExtractBundle(FuzzWiden(bundle), FuzzWiden(out.string()), limits, &names);

    for (const auto& entry : std::filesystem::recursive_directory_iterator(FuzzScratch::Get().Folder(), ec))
    {
        const std::filesystem::path p = entry.path();
        if (p == top || p == top / "b" || p == out || p.string() == bundle) continue;
        const std::string s = p.string();
        if (s.rfind(out.string() + "/", 0) != 0) std::abort(); // written outside the staging folder
        if (result != port::kernel::kArchiveSuccess) std::abort(); // a refusal left something behind
        struct stat st;
        if (::lstat(s.c_str(), &st) != 0) continue;
        if (S_ISREG(st.st_mode) && (st.st_mode & 07777) != 0755 && (st.st_mode & 07777) != 0644) std::abort();
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) std::abort();
    }
    return 0;
}
