/*
 * Runs a real pipe server thread and sends it messages as a second program instance would. The
 * runtime folder has to be set before a pipe is made. Received texts reach the test through the
 * pipe object's command queue, which the tests poll.
 */
#include "platform/os_win32_process.h"
#include "port/kernel/kernel_local_socket.h"
#include "protocol/anw_named_pipe.h"
#include "protocol_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
class NamedPipe : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ProtocolLogSwitches();
        std::string folder = ::testing::TempDir() + "/pipe_runtime";
        // With -p an existing folder is no error, so the tests can share it one after another.
        std::string command = "mkdir -p -m 700 '" + folder + "'";
        ASSERT_EQ(0, std::system(command.c_str()));
        ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }

    // The server thread queues the text; wait for it on the queue, not on a clock.
    static std::string NextCommand(ANW_NamedPipe& pipe)
    {
        // Gives up after 20000 short sleeps and pops anyway, so a lost message ends in a failed
        // comparison and not in a hang.
        for (int i = 0; i < 20000 && pipe.m_ReceivedCommands.StringQueue_GetCount() == 0; ++i)
            OS_Thread::Thread_Sleep(1);
        return Narrow(pipe.m_ReceivedCommands.StringQueue_Pop());
    }

    LogCapture m_Log;
};
} // namespace

TEST_F(NamedPipe, ReceivesTheCommandsOfASecondInstance)
{
    ANW_NamedPipe pipe(5, 1);
    ASSERT_EQ(1, OS_WIN32_SendMessageViaNamedPipe(ANW_NamedPipe::GetPipeName(1), u"tarvo://ToFront()"));
    EXPECT_EQ("tarvo://ToFront()", NextCommand(pipe));
    ASSERT_EQ(1, OS_WIN32_SendMessageViaNamedPipe(ANW_NamedPipe::GetPipeName(1), u"tarvo://Second(\"a b\")"));
    EXPECT_EQ("tarvo://Second(\"a b\")", NextCommand(pipe));
}

TEST_F(NamedPipe, NormalAndViewerPipesAreSeparate)
{
    ANW_NamedPipe normal(5, 0);
    ANW_NamedPipe viewer(5, 1);
    ASSERT_EQ(1, OS_WIN32_SendMessageViaNamedPipe(ANW_NamedPipe::GetPipeName(0), u"tarvo://A()"));
    ASSERT_EQ(1, OS_WIN32_SendMessageViaNamedPipe(ANW_NamedPipe::GetPipeName(1), u"tarvo://B()"));
    EXPECT_EQ("tarvo://A()", NextCommand(normal));
    EXPECT_EQ("tarvo://B()", NextCommand(viewer));
}

TEST_F(NamedPipe, AnOverlongMessageDropsThatClientOnly)
{
    ANW_NamedPipe pipe(5, 0);
    std::u16string longText(700, u'x'); // 1,402 bytes with its zero
    ASSERT_EQ(1, OS_WIN32_SendMessageViaNamedPipe(ANW_NamedPipe::GetPipeName(0), longText));
    // The second client shows that the server thread still accepts connections after dropping the
    // first.
    ASSERT_EQ(1, OS_WIN32_SendMessageViaNamedPipe(ANW_NamedPipe::GetPipeName(0), u"tarvo://After()"));
    EXPECT_EQ("tarvo://After()", NextCommand(pipe));
    // After() was the first text popped and nothing is left, so no part of the long message was
    // queued.
    EXPECT_EQ(0, pipe.m_ReceivedCommands.StringQueue_GetCount());
}

TEST_F(NamedPipe, StopsWhileNoClientIsConnected)
{
    auto pipe = std::make_unique<ANW_NamedPipe>(5, 0);
    pipe.reset(); // the destructor sets the stop event and waits for the thread
    int err = 0;
    // A negative result means the connect failed: nobody listens on the name once the destructor
    // has returned.
    EXPECT_LT(port::kernel::LocalConnect(ANW_NamedPipe::GetPipeName(0), err), 0);
}
