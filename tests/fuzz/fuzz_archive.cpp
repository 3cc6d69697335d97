// RAR archives through the port: every header is read, then the archive is extracted below a folder
// two levels down in the scratch space. Whatever the names say, nothing may appear outside the
// destination but the archive itself.
#include "files/cpr_rar.h"
#include "fuzz_common.h"
#include "port/kernel/kernel_archive.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    FuzzScratch::Get().Clear();
    const std::filesystem::path top = FuzzScratch::Get().Folder() / "a";
    const std::filesystem::path out = top / "b" / "out";
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    const std::string archive = (top / "b" / "fuzz.rar").string();
    std::ofstream(archive, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));

    int result = 0;
    if (auto reader = port::kernel::Archive::Open(FuzzWiden(archive), result))
    {
        port::kernel::ArchiveEntry entry;
        for (int i = 0; i < 256 && reader->ReadHeader(entry) == port::kernel::kArchiveSuccess; ++i)
            port::kernel::IsSafeEntryName(entry.name);
    }
    CON_Array1D<MOS_FileName> names;
    CPR_RAR::ExtractArchive(FuzzFileName(archive), FuzzFileName(out.string() + "/"), &names);

    for (const auto& entry : std::filesystem::recursive_directory_iterator(FuzzScratch::Get().Folder(), ec))
    {
        const std::filesystem::path p = entry.path();
        if (p == top || p == top / "b" || p == out || p.string() == archive) continue;
        const std::string s = p.string();
        if (s.rfind(out.string() + "/", 0) != 0) std::abort(); // written outside the destination
    }
    return 0;
}
