// fontgen [--faces <folder>] <font list> <output folder>
// Renders every font of the list into <output folder>/<font folder>/glyphset_%05i.fnt; face files
// named without a folder are looked up in the faces folder.
#include "fontgen.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    std::string faces = ".";
    const char* positional[2] = {nullptr, nullptr};
    int count = 0;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--faces") == 0 && i + 1 < argc)
            faces = argv[++i];
        else if (count < 2)
            positional[count++] = argv[i];
        else
            count = 3;
    }
    if (count != 2)
    {
        std::fprintf(stderr, "usage: fontgen [--faces <folder>] <font list> <output folder>\n");
        return 2;
    }
    std::string error;
    if (!Fontgen_Run(positional[0], faces, positional[1], error))
    {
        std::fprintf(stderr, "fontgen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
