// assetconv <source folder> --out <folder>: the depots of the source folder's avatar/, face/ and
// visual/ folders written as "<folder>/<name>.pakc".
#include "assetconv.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

// The skin colour of avatars; the viewer's assets have none.
constexpr std::array<uint8_t, 3> kSkin{255, 255, 255};

int main(int argc, char** argv)
{
    if (argc != 4 || std::string(argv[2]) != "--out")
    {
        std::fprintf(stderr, "usage: assetconv <source folder> --out <folder>\n");
        return 2;
    }
    namespace fs = std::filesystem;
    WorldAssetFiles files;
    std::string error;
    if (!World_BuildAssets(argv[1], kSkin, files, error))
    {
        std::fprintf(stderr, "assetconv: %s\n", error.c_str());
        return 1;
    }
    const fs::path out(argv[3]);
    std::error_code ec;
    fs::create_directories(out, ec);
    if (ec)
    {
        std::fprintf(stderr, "assetconv: %s: %s\n", argv[3], ec.message().c_str());
        return 1;
    }
    int written = 0;
    for (const auto& [path, bytes] : files)
    {
        // "/<kind>/<name>.pakc"; the copies below "/<kind>/dds/" and the loose files are the host's.
        const fs::path p(path);
        if (p.extension() != ".pakc" || p.parent_path().parent_path() != "/" || p.parent_path() == "/animation")
            continue;
        std::ofstream file(out / p.filename(), std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), std::streamsize(bytes.size()));
        if (!file.flush())
        {
            std::fprintf(stderr, "assetconv: cannot write %s\n", (out / p.filename()).string().c_str());
            return 1;
        }
        ++written;
    }
    if (written == 0)
    {
        std::fprintf(stderr, "assetconv: %s holds no assets\n", argv[1]);
        return 1;
    }
    return 0;
}
