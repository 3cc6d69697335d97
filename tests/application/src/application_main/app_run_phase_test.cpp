#include "app_entry_support.h"
#include "app_test_support.h"

#include "application/src/application_main/app_run_phase.h"

namespace
{
constexpr const char* kRecordVariable = "TARVO_TEST_RECORD_ARGUMENTS";

std::string ProgramOfThisProcess()
{
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

// Run only as the child of the restart test: writes the arguments this process got, each ended by
// a zero byte, to the file the variable names.
TEST(EntryRestartChild, DISABLED_RecordsItsArguments)
{
    const char* file = std::getenv(kRecordVariable);
    ASSERT_NE(file, nullptr);
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::ofstream(file, std::ios::binary) << in.rdbuf();
}

TEST(EntryRestartTest, RestartStartsTheProgramFileWithEachArgumentIntact)
{
    char pattern[] = "/tmp/restart_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string root = pattern;
    const std::string record = root + "/arguments";
    const std::vector<std::string> arguments{"--gtest_filter=EntryRestartChild.DISABLED_RecordsItsArguments",
                                             "--gtest_also_run_disabled_tests",
                                             "two words",
                                             "\"quoted\" and 'single'",
                                             "tarvo://ToFront()",
                                             "",
                                             "-url",
                                             "https://example.com/a b?x=1&y=\"2\"",
                                             "tab\there",
                                             "Gr\xC3\xBC\xC3\x9F"
                                             "e",
                                             "back\\slash\\"};
    const std::vector<std::string> kept = APP_GetArguments();
    std::vector<std::string> given{"tarvo"}; // the name main got; the restart starts the program file
    given.insert(given.end(), arguments.begin(), arguments.end());
    APP_SetArguments(given);
    ::setenv(kRecordVariable, record.c_str(), 1);
    AppChild child;
    child.pid = APP_Restart();
    ::unsetenv(kRecordVariable);
    APP_SetArguments(kept);
    ASSERT_GT(child.pid, 0);
    EXPECT_EQ(child.Wait(), 0);

    std::ifstream in(record, std::ios::binary);
    std::vector<std::string> received;
    std::string argument;
    while (std::getline(in, argument, '\0')) received.push_back(argument);
    std::vector<std::string> expected{ProgramOfThisProcess()};
    expected.insert(expected.end(), arguments.begin(), arguments.end());
    EXPECT_EQ(received, expected);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

} // namespace
