/*
 * Checks local sockets that stand in for Windows named pipes: how a pipe name becomes a socket
 * path, who may use the folder and the socket, and a full exchange from listen to unlink. The
 * fixture gives each test its own private runtime folder. Listener and client mostly run in one
 * thread, which works because a Unix socket queues connections and data until the other side asks
 * for them. Functions return a descriptor or -1 and put the reason in an error argument.
 */
#include "port/kernel/kernel_local_socket.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace port::kernel;

namespace
{
class RuntimeFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/runtime_XXXXXX";
        // The private mode matters: a runtime folder open to others is passed over, and the
        // expected paths under the root would not come out.
        ASSERT_NE(::mkdtemp(pattern), nullptr); // mode 0700
        root = pattern;
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        if (old) saved = old;
        ::setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
    }
    void TearDown() override
    {
        if (saved.empty())
            ::unsetenv("XDG_RUNTIME_DIR");
        else
            ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
        fs::remove_all(root);
    }
    // Worked out anew at each call, so the result follows the environment variables set at that
    // moment.
    static std::string TarvoPipe() { return LocalSocketPath(u"\\\\.\\pipe\\tarvo"); }
    std::string root, saved;
};

// Each data folder has its own names, so that programs of two profiles of one user do not meet;
// the same data folder gives the same name to every process.
TEST_F(RuntimeFixture, NamesFollowTheDataFolder)
{
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", (root + "/one").c_str(), 1);
    const std::string one = TarvoPipe();
    EXPECT_EQ(TarvoPipe(), one);
    ::setenv("XDG_DATA_HOME", (root + "/two").c_str(), 1);
    const std::string two = TarvoPipe();
    int err = 0;
    // Listens under the name of the second data folder; the connect that follows uses the first
    // one and must not find it.
    const int listener = LocalListen(u"\\\\.\\pipe\\tarvo", err);
    ::setenv("XDG_DATA_HOME", (root + "/one").c_str(), 1);
    const int elsewhere = LocalConnect(u"\\\\.\\pipe\\tarvo", err);
    // Restored before the assertions, since a failing ASSERT leaves the test at once.
    old ? ::setenv("XDG_DATA_HOME", saved.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
    EXPECT_NE(one, two);
    ASSERT_GE(listener, 0);
    EXPECT_EQ(elsewhere, -1);
    LocalClose(listener);
}

TEST_F(RuntimeFixture, SocketPathsStayInThePrivateFolder)
{
    EXPECT_EQ(RuntimeFolder(), root);
    const std::string pipe = LocalSocketPath(u"\\\\.\\pipe\\tarvo");
    EXPECT_EQ(pipe.rfind(root + "/tarvo-", 0), 0u) << pipe;
    EXPECT_EQ(pipe.substr(pipe.size() - 5), ".pipe");
    // The last part of the pipe name alone is used, so "..\x" gives a file for x inside the folder
    // and does not climb out of it.
    EXPECT_EQ(LocalSocketPath(u"\\\\.\\pipe\\..\\x").rfind(root + "/x-", 0), 0u);
    EXPECT_EQ(LocalSocketPath(u"\\\\.\\pipe\\.."), "");
    EXPECT_EQ(LocalSocketPath(u"\\\\.\\pipe\\a b"), "");
    EXPECT_EQ(LocalSocketPath(u"\\\\.\\pipe\\"), "");
    // A Unix socket address has room for 108 bytes on Linux, so a name of 200 letters cannot fit
    // and gives an empty path instead of a shortened one.
    EXPECT_EQ(LocalSocketPath(u"\\\\.\\pipe\\" + std::u16string(200, u'a')), "");

    // A runtime folder open to others is not used.
    ::chmod(root.c_str(), 0755);
    const std::string fallback = RuntimeFolder();
    EXPECT_NE(fallback, root);
    struct stat st;
    // lstat looks at the entry itself, so a symbolic link to a suitable folder would be judged as
    // a link.
    ASSERT_EQ(::lstat(fallback.c_str(), &st), 0);
    // No bits for group or others may be set, whichever folder was chosen as the replacement.
    EXPECT_EQ(st.st_mode & 077, 0u);
    EXPECT_EQ(st.st_uid, ::geteuid());
}

TEST_F(RuntimeFixture, ListenConnectWriteRead)
{
    int err = 0;
    EXPECT_EQ(LocalConnect(u"\\\\.\\pipe\\tarvo", err), -1);
    // Either error will do: no socket file at all, or a file with no listener behind it.
    EXPECT_TRUE(err == ENOENT || err == ECONNREFUSED);

    const int listener = LocalListen(u"\\\\.\\pipe\\tarvo", err);
    ASSERT_GE(listener, 0) << err;
    struct stat st;
    ASSERT_EQ(::stat(TarvoPipe().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);

    const int client = LocalConnect(u"\\\\.\\pipe\\tarvo", err);
    ASSERT_GE(client, 0) << err;
    std::size_t written = 0;
    ASSERT_TRUE(LocalWrite(client, "hello", 5, written, err));
    EXPECT_EQ(written, 5u);
    // The client is gone before the listener accepts; its five bytes wait in the queued
    // connection.
    LocalClose(client);

    const int peer = LocalAccept(listener, err);
    ASSERT_GE(peer, 0) << err;
    char buffer[16];
    // Returns what is there and does not wait for the buffer of 16 to fill up.
    EXPECT_EQ(LocalRead(peer, buffer, sizeof buffer, err), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    // 0 marks the end of the data, because the client has closed its side.
    EXPECT_EQ(LocalRead(peer, buffer, sizeof buffer, err), 0);
    LocalClose(peer);

    // A second listener on a live socket is refused; its probe comes as an empty connection.
    EXPECT_EQ(LocalListen(u"\\\\.\\pipe\\tarvo", err), -1);
    EXPECT_EQ(err, EADDRINUSE);
    // The refused listener's probe stands in the queue and has to be taken out like any client, so
    // callers must cope with connections that carry no data.
    const int probe = LocalAccept(listener, err);
    ASSERT_GE(probe, 0);
    EXPECT_EQ(LocalRead(probe, buffer, sizeof buffer, err), 0);
    LocalClose(probe);
    LocalClose(listener);

    // The file left behind is stale: a new listener replaces it.
    const int again = LocalListen(u"\\\\.\\pipe\\tarvo", err);
    EXPECT_GE(again, 0) << err;
    LocalClose(again);
    // Closing the listener leaves the file in place, so it takes this call to remove it.
    LocalUnlink(u"\\\\.\\pipe\\tarvo");
    EXPECT_FALSE(fs::exists(TarvoPipe()));
}

TEST_F(RuntimeFixture, PeerOfAnotherUserIsRefused)
{
    // Changing to another user id needs root, so the test is skipped otherwise.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    int err = 0;
    const int listener = LocalListen(u"\\\\.\\pipe\\tarvo", err);
    ASSERT_GE(listener, 0);
    // The child connects from another user id (the folder is opened to it for the connect).
    const std::string path = TarvoPipe();
    ::chmod(root.c_str(), 0711);
    ::chmod(path.c_str(), 0666);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // The group goes first, because after setuid the process no longer has the right to change
        // it.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        // Not through LocalConnect, whose folder check would stop it first.
        int e = 0;
        ::setenv("XDG_RUNTIME_DIR", "/nonexistent", 1);
        (void)e;
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // The extra byte copies the terminating zero.
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        // The open modes let the connect itself succeed, so the refusal has to come from
        // LocalAccept.
        const int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::_exit(rc == 0 ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // 3 would mean that the ids could not be changed, 4 that the connect failed; in both cases the
    // check below would prove nothing.
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // The connection is dropped with EACCES and no descriptor is handed out, although the child
    // had connected.
    EXPECT_EQ(LocalAccept(listener, err), -1);
    EXPECT_EQ(err, EACCES);
    LocalClose(listener);
}
} // namespace
