// pack [--des-binary] [--envelope 0|1|2] [--subversion 0|1] [--exclude <name>]... <folder>... <output>
// Writes a depot of every file below the folders, merged in name order; a path found in two
// folders is an error. With --des-binary each "x.des" is stored as "x.des~" in binary DES form.
// --exclude leaves out each folder's sub-folder of that name.
#include "pack_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

int main(int argc, char** argv)
{
    PackOptions options;
    bool desBinary = false;
    std::vector<std::string> positional, exclude;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--des-binary") == 0)
            desBinary = true;
        else if (std::strcmp(argv[i], "--envelope") == 0 && i + 1 < argc)
            options.envelope = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--subversion") == 0 && i + 1 < argc)
            options.subVersion = uint16_t(std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--exclude") == 0 && i + 1 < argc)
            exclude.push_back(argv[++i]);
        else
            positional.push_back(argv[i]);
    }
    if (positional.size() < 2 || options.envelope < 0 || options.envelope > 2 || options.subVersion > 1)
    {
        std::fprintf(stderr, "usage: pack [--des-binary] [--envelope 0|1|2] [--subversion 0|1] [--exclude <name>]... "
                             "<folder>... <output>\n");
        return 2;
    }
    const std::string output = positional.back();
    positional.pop_back();
    std::vector<PackItem> items;
    std::string error;
    if (!Pack_CollectFolders(positional, desBinary, items, error, exclude))
    {
        std::fprintf(stderr, "pack: %s\n", error.c_str());
        return 1;
    }
    const std::vector<uint8_t> bytes = Pack_Build(items, options);
    if (bytes.empty())
    {
        std::fprintf(stderr, "pack: nothing to write from %s\n", positional[0].c_str());
        return 1;
    }
    const std::string temporary = output + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        out.close();
        if (!out)
        {
            std::fprintf(stderr, "pack: cannot write %s\n", temporary.c_str());
            std::remove(temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0)
    {
        std::fprintf(stderr, "pack: cannot rename %s\n", temporary.c_str());
        return 1;
    }
    return 0;
}
