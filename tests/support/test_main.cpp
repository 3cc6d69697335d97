// The main of every test program. Before anything else runs, the program gets a fresh home folder
// of its own, with the XDG folders and the runtime folder inside it, so that no test reads or
// writes the user's real folders and parallel test programs never share a lock or a pipe. A
// program that a test runs again (a death test's child) keeps the environment it was given.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
constexpr const char* kTestHome = "TARVO_TEST_HOME";

// The fresh folder, set as HOME and the root of the XDG folders; empty on failure.
std::string TestMainMakeHome()
{
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern = std::string(temporary && *temporary == '/' ? temporary : "/tmp") + "/tarvo_test_home_XXXXXX";
    if (!::mkdtemp(pattern.data())) return {};
    const std::string home = pattern;
    const struct
    {
        const char* variable;
        const char* folder;
    } folders[] = {{"XDG_CONFIG_HOME", "/.config"},
                   {"XDG_DATA_HOME", "/.local/share"},
                   {"XDG_CACHE_HOME", "/.cache"},
                   {"XDG_STATE_HOME", "/.local/state"},
                   {"XDG_RUNTIME_DIR", "/run"}};
    std::error_code ec;
    for (const auto& f : folders)
    {
        std::filesystem::create_directories(home + f.folder, ec);
        if (ec || ::setenv(f.variable, (home + f.folder).c_str(), 1) != 0) return {};
    }
    // The runtime folder is used only when no one else may enter it.
    std::filesystem::permissions(home + "/run", std::filesystem::perms::owner_all, ec);
    if (ec || ::setenv("HOME", home.c_str(), 1) != 0 || ::setenv(kTestHome, home.c_str(), 1) != 0) return {};
    // The user's own folders for saved files and pictures would lead out of the home again; without
    // them they are the home's Documents and Pictures.
    ::unsetenv("TARVO_SAVES");
    ::unsetenv("XDG_DOCUMENTS_DIR");
    ::unsetenv("XDG_PICTURES_DIR");
    // No test reaches the machine's buses: both addresses name sockets that do not exist, until a
    // test starts a bus daemon of its own.
    if (::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + home + "/run/no-session-bus").c_str(), 1) != 0 ||
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + home + "/run/no-system-bus").c_str(), 1) != 0)
        return {};
    // Nor the desktop's session manager.
    ::unsetenv("SESSION_MANAGER");
    return home;
}
} // namespace

int main(int argc, char** argv)
{
    std::string home;
    if (!std::getenv(kTestHome))
    {
        home = TestMainMakeHome();
        if (home.empty())
        {
            std::perror("test main: no private home folder");
            return 1;
        }
    }
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (!home.empty())
    {
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }
    return result;
}
