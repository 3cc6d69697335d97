// The receiving end of the local pipe through which a second instance hands over its command
// string: a thread that serves the pipe and queues every received text for the main thread.
// Only a peer of the same user is accepted (the kernel port checks it).
#pragma once

#include "net/net_string_queue.h"
#include "platform/os_event.h"
#include "platform/os_thread.h"

#include <cstdint>
#include <string>

class ANW_NamedPipe : public OS_Thread
{
    RTTI_DECLARE_CLASS(ANW_NamedPipe)

public:
    static constexpr int32_t MESSAGE_BYTES = 1024;

    // viewer: the pipe of the viewer ("-viewer"). Creates the pipe and starts the thread.
    ANW_NamedPipe(int32_t pollInterval, int viewer);
    ~ANW_NamedPipe() override;

    int32_t Run() override;

    static const char16_t* GetPipeName(int viewer);

    // Texts waiting for the main thread.
    NET_StringQueue m_ReceivedCommands;

    // Moves the complete messages out of the bytes received so far into the queue; 0 when a message
    // is too long.
    static int TakeMessages(std::string& bytes, NET_StringQueue& out);

private:
    const char16_t* m_PipeName;
    int m_Listener = -1;
    OS_Event m_StopEvent;
    int32_t m_PollInterval;
    int m_Running = 0;
};
