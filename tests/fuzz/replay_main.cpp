// The main of a fuzz target built without libFuzzer: it runs the target's entry once over each
// file given, or each file of each folder given (sorted by name), as regression inputs. The test
// build runs every target so over its seeds; scripts/fuzz builds the same entries with libFuzzer
// for mutation.
//   fuzz_<target> [--optional] PATH...     --optional: the paths after it may be missing
// A finding ends the program through the sanitizer, which prints its report; the name of the input
// that was running is printed before it. Exit code 0 when every input ran.
#include <sanitizer/common_interface_defs.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
std::string g_Current;

void ReplayDeathCallback()
{
    if (!g_Current.empty())
        std::fprintf(stderr, "replay: the finding came from the input %s\n", g_Current.c_str());
}

// A fresh folder for the target's scratch files and home, as scripts/fuzz gives the targets.
std::string ReplayMakeHome()
{
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern =
        std::string(temporary && *temporary == '/' ? temporary : "/tmp") + "/tarvo_fuzz_replay_XXXXXX";
    if (!::mkdtemp(pattern.data())) return {};
    const std::string home = pattern + "/home";
    std::error_code ec;
    const struct
    {
        const char* variable;
        std::string folder;
    } folders[] = {{"TMPDIR", pattern},
                   {"HOME", home},
                   {"XDG_CONFIG_HOME", home + "/.config"},
                   {"XDG_DATA_HOME", home + "/.local/share"},
                   {"XDG_CACHE_HOME", home + "/.cache"},
                   {"XDG_STATE_HOME", home + "/.local/state"}};
    for (const auto& f : folders)
    {
        std::filesystem::create_directories(f.folder, ec);
        if (ec || ::setenv(f.variable, f.folder.c_str(), 1) != 0) return {};
    }
    ::unsetenv("TARVO_SAVES");
    return pattern;
}

bool ReplayRead(const std::filesystem::path& file, std::vector<uint8_t>& bytes)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<std::filesystem::path> inputs;
    bool optional = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--optional")
        {
            optional = true;
            continue;
        }
        std::error_code ec;
        const std::filesystem::path path = std::filesystem::absolute(arg, ec);
        if (std::filesystem::is_directory(path, ec))
        {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::directory_iterator(path, ec))
                if (entry.is_regular_file(ec)) files.push_back(entry.path());
            std::sort(files.begin(), files.end());
            inputs.insert(inputs.end(), files.begin(), files.end());
        }
        else if (std::filesystem::is_regular_file(path, ec))
            inputs.push_back(path);
        else if (!optional)
        {
            std::fprintf(stderr, "replay: %s is neither a file nor a folder\n", arg.c_str());
            return 2;
        }
    }
    if (inputs.empty())
    {
        std::fprintf(stderr, "replay: no inputs (usage: %s [--optional] PATH...)\n", argv[0]);
        return 2;
    }
    const std::string scratch = ReplayMakeHome();
    if (scratch.empty())
    {
        std::perror("replay: no scratch folder");
        return 1;
    }
    __sanitizer_set_death_callback(ReplayDeathCallback);
    std::vector<uint8_t> bytes;
    for (const auto& input : inputs)
    {
        if (!ReplayRead(input, bytes))
        {
            std::fprintf(stderr, "replay: cannot read %s\n", input.c_str());
            return 1;
        }
        g_Current = input.string();
        // A copy of exactly the input's size: a read past its end is a finding, as under libFuzzer.
        std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size() ? bytes.size() : 1]);
        std::copy(bytes.begin(), bytes.end(), copy.get());
        LLVMFuzzerTestOneInput(copy.get(), bytes.size());
    }
    g_Current.clear();
    std::printf("replay: %zu inputs ran\n", inputs.size());
    std::fflush(stdout);
    // The targets' own scratch folders sit below this one.
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    return 0;
}
