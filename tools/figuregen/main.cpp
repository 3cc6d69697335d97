// figuregen <models.txt> <folder>: writes the generated folders below <folder>/<kind>/<name>/.
#include "figuregen.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

int main(int argc, char** argv)
{
    // Exit codes: 2 for wrong usage, 1 for a failed read, generation or write, 0 when the folders
    // are written.
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: figuregen <models.txt> <folder>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A path that cannot be opened leaves the stream failed, so one test after the read is enough.
    // An empty file passes as empty text.
    if (!in)
    {
        std::fprintf(stderr, "figuregen: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<FigureFolder> folders;
    std::string error;
    const FigureOptions options{"head-tone", "hat-tone.png", "floor-tiles.png", ""};
    if (!Figure_Generate(text.str(), options, folders, error))
    {
        std::fprintf(stderr, "figuregen: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    for (const FigureFolder& folder : folders)
    {
        // Animations drop the name level and share one folder: with "out", an animation goes to
        // "out/animation/" and a visual "hat" to "out/visual/hat/". Two animations with equal file
        // names would overwrite each other.
        const std::filesystem::path path = std::filesystem::path(argv[2]) / folder.kind /
                                           (folder.kind == "animation" ? std::string() : folder.name);
        std::filesystem::create_directories(path);
        for (const auto& [name, bytes] : folder.files)
            if (!(std::ofstream(path / name, std::ios::binary) << bytes))
            {
                std::fprintf(stderr, "figuregen: cannot write %s\n", (path / name).c_str());
                return 1;
            }
    }
    return 0;
}
