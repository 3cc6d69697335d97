#include "platform/os_win32_process.h"
#include "protocol/anw_named_pipe.h"
#include "protocol_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
std::string NextCommand(ANW_NamedPipe& pipe)
{
    // The server thread queues the text; wait for it on the queue, not on a clock.
    for (int i = 0; i < 20000 && pipe.m_ReceivedCommands.Queue_GetCount() == 0; ++i)
        OS_Thread::Thread_Sleep(1);
    return Narrow(pipe.m_ReceivedCommands.Queue_Pop());
}
} // namespace

TEST(NamedPipe, ReceivesTheCommandOfASecondInstance)
{
    ProtocolLogSwitches();
    std::string folder = ::testing::TempDir() + "/pipe_runtime";
    std::string command = "mkdir -p -m 700 '" + folder + "'";
    ASSERT_EQ(0, std::system(command.c_str()));
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    ANW_NamedPipe pipe(5, 1);
    ASSERT_EQ(1, OS_WIN32_SendMessageViaNamedPipe(ANW_NamedPipe::GetPipeName(1), u"tarvo://ToFront()"));
    EXPECT_EQ("tarvo://ToFront()", NextCommand(pipe));
    ASSERT_EQ(1, OS_WIN32_SendMessageViaNamedPipe(ANW_NamedPipe::GetPipeName(1), u"tarvo://Second(\"a b\")"));
    EXPECT_EQ("tarvo://Second(\"a b\")", NextCommand(pipe));
}
