/*
 * Starts this test binary and the real program as child processes and checks what reaches the
 * other side: arguments, standard streams, exit codes and log lines. The restart test and the
 * disabled child test are a pair: the parent passes a filter that selects the child and a record
 * path in the environment, the child dumps its raw command line there, and the parent compares it
 * with what it gave. The switch tests share a fixture that runs the program in a private home and
 * turns its kept output into counts of matching lines.
 */
#include "app_entry_support.h"
#include "app_test_support.h"

#include "application/src/application_main/app_run_phase.h"

namespace
{
// Passed through the environment, not as an argument, so the argument list under test holds
// nothing that the comparison would have to leave out.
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
    // The kernel hands out the arguments as one block with a zero byte after each, so an empty
    // argument shows as two zero bytes in a row. Copying the buffer in binary keeps every byte as
    // it is.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::ofstream(file, std::ios::binary) << in.rdbuf();
}

TEST(EntryRestartTest, RestartStartsTheProgramFileWithEachArgumentIntact)
{
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/restart_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string root = pattern;
    const std::string record = root + "/arguments";
    // The first two entries make the restarted test binary run the disabled child; the rest is
    // payload that splitting, quoting or dropping would damage, such as spaces, quotes, an empty
    // text and a trailing backslash. The literal is split before the last "e" because the hex
    // escape would otherwise take that letter as a further digit.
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
    // The argument list outlives this test, so it is put back below before the first assertion
    // that can leave the function.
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
    // The wait must come before the read: only after the child has ended is the record complete.
    // Exit code 0 also means that the child's own assertion held.
    EXPECT_EQ(child.Wait(), 0);

    std::ifstream in(record, std::ios::binary);
    std::vector<std::string> received;
    std::string argument;
    while (std::getline(in, argument, '\0')) received.push_back(argument);
    // The first argument received is the resolved path of the executable, not the "tarvo" that was
    // set above.
    std::vector<std::string> expected{ProgramOfThisProcess()};
    expected.insert(expected.end(), arguments.begin(), arguments.end());
    EXPECT_EQ(received, expected);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

// The program as a child in a private home, its standard output and error kept in files.
class EntrySwitchTest : public AppShellTest
{
protected:
    int Run(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {})
    {
        m_Child.output = m_Root + "/stdout.txt";
        m_Child.errors = m_Root + "/stderr.txt";
        return m_Child.Run(TARVO_BUILD_DIR, arguments, environment);
    }
    std::vector<std::string> Lines(const std::string& file) const
    {
        std::vector<std::string> lines;
        std::istringstream in(ReadText(file));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Counts lines, not occurrences: a line that holds the part twice still adds 1.
    static int Count(const std::vector<std::string>& lines, const std::string& part)
    {
        int n = 0;
        for (const std::string& line : lines) n += line.find(part) != std::string::npos;
        return n;
    }
    AppChild m_Child;
};

TEST_F(EntrySwitchTest, HelpPrintsOneLineASwitchAndEndsBeforeTouchingAnyFile)
{
    for (const char* asked : {"--help", "-h"})
    {
        SCOPED_TRACE(asked);
        EXPECT_EQ(Run({"-nomessagebox", asked}), 0);
        const std::vector<std::string> lines = Lines(m_Child.output);
        // The two spaces in front and the one behind pin the whole switch name, so "-h" is not
        // also found in the "--help" line.
        for (const char* name : {"-nomessagebox ", "-logfile <file> ", "-donottell ", "-viewer ", "-url <address> ",
                                 "-spectatormode <a,b> ", "-no_ip6 ", "--help ", "-h "})
            EXPECT_EQ(Count(lines, std::string("  ") + name), 1) << name << "\n" << ReadText(m_Child.output);
        EXPECT_TRUE(ReadText(m_Child.errors).empty()) << ReadText(m_Child.errors);
        EXPECT_FALSE(std::filesystem::exists(m_Root + "/data/Tarvoland"));
        EXPECT_FALSE(std::filesystem::exists(m_Root + "/config/Tarvoland"));
    }
}

TEST_F(EntrySwitchTest, UnknownSwitchIsSaidOnceAndTheProgramGoesOn)
{
    // Without a render device the start ends with 3: the program went on past the switches.
    EXPECT_EQ(Run({"-nomessagebox", "-frobnicate", "value", "-SGS_Scene", "d,w", "tarvo://ToFront()"},
                  {"TARVO_GPU_FAIL_CREATE_DEVICE=1"}),
              3);
    // The value, the scene switch and the address are in the same command line, so a count of 1
    // for "unknown switch" shows that none of them was reported as well.
    const std::vector<std::string> errors = Lines(m_Child.errors);
    EXPECT_EQ(Count(errors, "-frobnicate"), 1) << ReadText(m_Child.errors);
    EXPECT_EQ(Count(errors, "unknown switch"), 1) << ReadText(m_Child.errors);
    const std::vector<std::string> log = Lines(m_Root + "/data/Tarvoland/Log.txt");
    EXPECT_EQ(Count(log, "unknown switch ignored: -frobnicate"), 1);
    EXPECT_EQ(Count(log, "unknown switch"), 1);
}

TEST_F(EntrySwitchTest, LogFileThatCannotBeWrittenIsSaidOnceOnStandardError)
{
    // The log's folder is a plain file.
    WriteText(m_Root + "/plain", "not a folder");
    // A path below a plain file cannot be opened whatever rights the user has. Exit code 3 shows
    // that the start went on without the log.
    EXPECT_EQ(Run({"-nomessagebox", "-logfile", m_Root + "/plain/Log.txt"}, {"TARVO_GPU_FAIL_CREATE_DEVICE=1"}), 3);
    const std::vector<std::string> errors = Lines(m_Child.errors);
    EXPECT_EQ(Count(errors, "The log file cannot be written: " + m_Root + "/plain/Log.txt"), 1) << ReadText(m_Child.errors);
    // The shorter text would also catch a second message in other words.
    EXPECT_EQ(Count(errors, "log file"), 1) << ReadText(m_Child.errors);
}
} // namespace
