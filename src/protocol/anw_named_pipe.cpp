/*
 * Serves a local pipe on its own thread, one client at a time, and turns the received bytes into
 * queued strings. The constructor opens the listener and starts the thread; Run accepts a client,
 * collects its bytes and lets TakeMessages cut them into messages. The stop event is checked
 * between waits, so shutdown takes effect after about one poll interval. The listener is closed by
 * the destructor once the thread has ended.
 */
#include "protocol/anw_named_pipe.h"

#include "port/kernel/kernel_errors.h"
#include "port/kernel/kernel_local_socket.h"
#include "protocol/anw_marshaler_base.h"

#include <cerrno>
#include <cstdio>

RTTI_DEFINE_CLASS(ANW_NamedPipe, "ANW_NamedPipe", OS_Thread)

namespace
{
void PipeLog(int32_t level, const char* method, const MOS_StringT<24, 1>& text)
{
    ANW_NamedPipe::GetStaticClass()->Class_LogIfEnabled(level, method, MOS_StringTemp(text));
}

MOS_StringT<24, 1> WithCode(const char* text, int code)
{
    char buffer[160];
    // The code is translated to its Windows number before it is logged; a text too long for the
    // buffer is cut by snprintf.
    std::snprintf(buffer, sizeof buffer, "%s%d", text, port::kernel::WindowsErrorCode(code));
    return MOS_StringT<24, 1>(buffer);
}
} // namespace

const char16_t* ANW_NamedPipe::GetPipeName(int viewer)
{
    // Both names are literals that live as long as the program, so the object can keep the bare
    // pointer.
    return viewer ? u"\\\\.\\pipe\\tarvo_viewer" : u"\\\\.\\pipe\\tarvo";
}

ANW_NamedPipe::ANW_NamedPipe(int32_t pollInterval, int viewer)
    : m_PipeName(GetPipeName(viewer)), m_StopEvent(1, 0), m_PollInterval(pollInterval)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    int err = 0;
    m_Listener = port::kernel::LocalListen(m_PipeName, err);
    if (m_Listener < 0)
        PipeLog(RTTI_Class::LOG_WARN, "ANW_NamedPipe::ANW_NamedPipe",
                WithCode("Could not create named pipe. Error code = ", err));
    // The thread starts even without a listener; Run then leaves its loop after the first wait.
    Start("ANW_NamedPipe");
}

ANW_NamedPipe::~ANW_NamedPipe()
{
    // The order matters: the thread uses the listener and the members, so it must be told to stop
    // and have ended before any of them goes away.
    m_StopEvent.Set();
    Thread_WaitForEnd();
    if (m_Listener >= 0)
    {
        port::kernel::LocalClose(m_Listener);
        port::kernel::LocalUnlink(m_PipeName);
        m_Listener = -1;
    }
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// For the bytes 41 00 00 00 42 this queues "A" and leaves 42 for the next read. The limit includes
// the closing zero unit: 511 units plus the zero make 1024 bytes and pass, 512 do not. Messages
// queued before a too long one stay queued.
int ANW_NamedPipe::TakeMessages(std::string& bytes, NET_StringQueue& out)
{
    // UTF-16LE units; a zero unit ends a message.
    size_t start = 0;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    {
        if (bytes[i] != 0 || bytes[i + 1] != 0) continue;
        // A message is read whole or not at all: one longer than the read size is lost.
        if (i + 2 - start > static_cast<size_t>(MESSAGE_BYTES)) return 0;
        MOS_StringT<24, 1> text;
        for (size_t k = start; k < i; k += 2)
            text.StringMemory_AppendChar(static_cast<char16_t>(
                static_cast<unsigned char>(bytes[k]) | static_cast<unsigned char>(bytes[k + 1]) << 8));
        out.StringQueue_Push(text);
        start = i + 2;
    }
    // Whole units are removed, so the remainder still begins on a unit boundary.
    bytes.erase(0, start);
    return bytes.size() <= static_cast<size_t>(MESSAGE_BYTES) ? 1 : 0;
}

int32_t ANW_NamedPipe::Run()
{
    m_Running = 1;
    const char* method = "ANW_NamedPipe::Run";
    for (;;)
    {
        // Waiting for a client.
        if (m_StopEvent.Wait(m_PollInterval)) break;
        if (m_Listener < 0) break;
        int err = 0;
        int ready = port::kernel::LocalWaitReadable(m_Listener, 0, err);
        if (ready == 0) continue;
        int client = ready > 0 ? port::kernel::LocalAccept(m_Listener, err) : -1;
        if (client < 0)
        {
            if (err == EACCES)
            {
                PipeLog(RTTI_Class::LOG_WARN, method, MOS_StringT<24, 1>("refused a client of another user"));
                continue;
            }
            // Passing conditions, such as a client that gave up before the accept; other errors
            // end the thread.
            if (err == EAGAIN || err == EINTR || err == ECONNABORTED) continue;
            PipeLog(RTTI_Class::LOG_ERROR, method,
                    WithCode("Error while waiting for client connect. Error code = ", err));
            break;
        }
        // Reading from the client until it closes its end.
        std::string bytes;
        bool stop = false;
        for (;;)
        {
            if (m_StopEvent.Wait(0))
            {
                stop = true;
                break;
            }
            int readable = port::kernel::LocalWaitReadable(client, m_PollInterval, err);
            // Nothing arrived within the interval; go round to look at the stop event again.
            if (readable == 0) continue;
            char buffer[MESSAGE_BYTES];
            long n = readable > 0 ? port::kernel::LocalRead(client, buffer, sizeof buffer, err) : -1;
            if (n > 0)
            {
                bytes.append(buffer, static_cast<size_t>(n));
                if (!TakeMessages(bytes, m_ReceivedCommands))
                {
                    PipeLog(RTTI_Class::LOG_ERROR, method, WithCode("Read error ", EMSGSIZE));
                    // Leaves the read loop, so the client is closed and its unfinished bytes are
                    // dropped.
                    break;
                }
                continue;
            }
            if (n == 0)
            {
                // The client closed its end: a message without its zero still counts.
                if (!bytes.empty())
                {
                    bytes.append(2, '\0');
                    TakeMessages(bytes, m_ReceivedCommands);
                }
                break;
            }
            PipeLog(RTTI_Class::LOG_ERROR, method, WithCode("Read error ", err));
            break;
        }
        port::kernel::LocalClose(client);
        if (stop) break;
    }
    m_Running = 0;
    return 0;
}
