// Every test program runs in a home folder of its own, made fresh by the test main before any test:
// the XDG folders lie inside it, so that no test reaches the user's real folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

TEST(TestEnvironment, HomeAndXdgFoldersAreAFreshFolderOfTheProgram)
{
    namespace fs = std::filesystem;
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    const fs::path root(home);
    EXPECT_EQ(root.filename().string().rfind("tarvo_test_home_", 0), 0u) << home;
    EXPECT_TRUE(fs::is_directory(root));
    const struct
    {
        const char* variable;
        const char* folder;
    } folders[] = {{"XDG_CONFIG_HOME", ".config"},
                   {"XDG_DATA_HOME", ".local/share"},
                   {"XDG_CACHE_HOME", ".cache"},
                   {"XDG_STATE_HOME", ".local/state"},
                   {"XDG_RUNTIME_DIR", "run"}};
    for (const auto& f : folders)
    {
        SCOPED_TRACE(f.variable);
        const char* value = std::getenv(f.variable);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(fs::path(value), root / f.folder);
        EXPECT_TRUE(fs::is_directory(value));
    }
    EXPECT_EQ(fs::status(root / "run").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(std::getenv("TARVO_SAVES"), nullptr);
}
