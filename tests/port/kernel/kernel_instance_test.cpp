/*
 * Checks that a named lock has one holder at a time, within a process and between processes, and
 * that it is tied to the data folder. The fixture points XDG_RUNTIME_DIR at a new temporary
 * folder, so locks of programs that are really running do not interfere. Tests across processes
 * fork a child that tries to take the lock and reports the outcome through its exit code.
 */
#include "port/kernel/kernel_instance.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

using namespace port::kernel;

namespace
{
class InstanceLockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/instance_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_Root = pattern;
        // An empty saved value stands for a variable that was not set, and TearDown then unsets it
        // again.
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) m_Saved = old;
        ::setenv("XDG_RUNTIME_DIR", m_Root.c_str(), 1);
    }
    void TearDown() override
    {
        if (m_Saved.empty())
            ::unsetenv("XDG_RUNTIME_DIR");
        else
            ::setenv("XDG_RUNTIME_DIR", m_Saved.c_str(), 1);
        std::filesystem::remove_all(m_Root);
    }
    std::string m_Root, m_Saved;
};

TEST_F(InstanceLockTest, SecondHolderOfTheNameIsRefusedUntilTheFirstReleases)
{
    InstanceLock first, second, other;
    EXPECT_EQ(first.Acquire(u"Local\\Tarvo"), InstanceLockState::Created);
    EXPECT_EQ(second.Acquire(u"Local\\Tarvo"), InstanceLockState::AlreadyExists);
    // A refused lock object holds nothing and can be used for another try, as happens after the
    // release below.
    EXPECT_FALSE(second.IsHeld());
    EXPECT_EQ(other.Acquire(u"Local\\TarvoViewer"), InstanceLockState::Created);
    const std::string path = InstanceLockPath(u"Local\\Tarvo");
    // The file name uses the part after the last backslash, followed by a dash and a further part
    // that the test leaves open.
    EXPECT_EQ(path.rfind(m_Root + "/Tarvo-", 0), 0u) << path;
    EXPECT_TRUE(std::filesystem::exists(path));
    first.Release();
    EXPECT_EQ(second.Acquire(u"Local\\Tarvo"), InstanceLockState::Created);
}

TEST_F(InstanceLockTest, AnotherProcessSeesTheLockAndItEndsWithTheHolder)
{
    InstanceLock held;
    ASSERT_EQ(held.Acquire(u"Local\\Tarvo"), InstanceLockState::Created);
    const pid_t child = ::fork();
    // The child leaves through _exit, so it runs neither the destructors of the objects copied
    // from the parent nor the rest of the tests.
    if (child == 0)
    {
        InstanceLock probe;
        ::_exit(probe.Acquire(u"Local\\Tarvo") == InstanceLockState::AlreadyExists ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // 0 means that the child was refused with AlreadyExists; any other outcome gives 1.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    held.Release();
    InstanceLock again;
    EXPECT_EQ(again.Acquire(u"Local\\Tarvo"), InstanceLockState::Created);
}

// Two profiles (data folders) of one user each hold their own lock; the same data folder in
// another process meets the lock.
TEST_F(InstanceLockTest, EachDataFolderHasItsOwnLock)
{
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", (m_Root + "/one").c_str(), 1);
    InstanceLock first;
    ASSERT_EQ(first.Acquire(u"Local\\Tarvo"), InstanceLockState::Created);
    ::setenv("XDG_DATA_HOME", (m_Root + "/two").c_str(), 1);
    // Same name, same process and first still held: the other data folder alone makes this a
    // separate lock.
    InstanceLock second;
    EXPECT_EQ(second.Acquire(u"Local\\Tarvo"), InstanceLockState::Created);
    ::setenv("XDG_DATA_HOME", (m_Root + "/one").c_str(), 1);
    const pid_t child = ::fork();
    if (child == 0)
    {
        InstanceLock probe;
        ::_exit(probe.Acquire(u"Local\\Tarvo") == InstanceLockState::AlreadyExists ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Put back before the last check, so the variable is restored whatever the child reported.
    old ? ::setenv("XDG_DATA_HOME", saved.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(InstanceLockTest, NamesWithoutAUsableLastPartFail)
{
    // Nothing after the backslash, "..", a space or a slash: none of these gives a usable file
    // name, so there is neither a lock nor a path.
    for (const char16_t* name : {u"", u"Local\\", u"Local\\..", u"Local\\a b", u"Local\\x/"})
    {
        InstanceLock lock;
        EXPECT_EQ(lock.Acquire(name), InstanceLockState::Failed) << std::u16string(name).size();
        EXPECT_TRUE(InstanceLockPath(name).empty());
    }
}
} // namespace
