// The second instance's message and starting processes.
#include "platform/os_win32_process.h"

#include "platform/os_windows.h"
#include "port/desktop/desktop_services.h"
#include "port/kernel/kernel_errors.h"
#include "port/kernel/kernel_files.h"
#include "port/kernel/kernel_local_socket.h"

#include <cerrno>
#include <string>

namespace
{
std::u16string Decimal(long value)
{
    return port::kernel::Utf8ToUtf16(std::to_string(value));
}
} // namespace

int OS_WIN32_SendMessageViaNamedPipe(std::u16string_view pipeName, std::u16string_view message)
{
    static const char* const kMethod = "OS_WIN32_SendMessageViaNamedPipe";
    if (pipeName.empty() || message.empty()) return 0;
    int err = 0;
    const int fd = port::kernel::LocalConnect(pipeName, err);
    if (fd < 0)
    {
        // The Windows codes the callers know: 231 busy, 2 not found, else the others.
        const int code = port::kernel::WindowsErrorCode(err);
        if (code == 231)
            OS_Log(OS_LOG_WARN, kMethod, u"Could not connect to pipe. Error = Pipe busy: " + Decimal(231));
        else if (code == 2)
            OS_Log(OS_LOG_WARN, kMethod, u"Could not connect to pipe. Error = Pipe not found: " + Decimal(2));
        else
            OS_Log(OS_LOG_WARN, kMethod, u"Could not connect to pipe. Error: " + Decimal(code));
        return 0;
    }
    std::string bytes;
    bytes.reserve((message.size() + 1) * 2);
    for (char16_t c : message)
    {
        bytes += char(c & 0xFF);
        bytes += char(c >> 8);
    }
    bytes.append(2, '\0');
    std::size_t written = 0;
    const bool ok = port::kernel::LocalWrite(fd, bytes.data(), bytes.size(), written, err);
    port::kernel::LocalClose(fd);
    if (ok && written == bytes.size()) return 1;
    OS_Log(OS_LOG_WARN, kMethod, u"Could not write data. Error: " + Decimal(err));
    return 0;
}

std::vector<std::u16string> OS_WIN32_SplitParameters(std::u16string_view parameters)
{
    std::vector<std::u16string> out;
    std::u16string current;
    bool quoted = false, any = false;
    for (char16_t c : parameters)
    {
        if (c == u'"')
        {
            quoted = !quoted;
            any = true;
        }
        else if (!quoted && (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'))
        {
            if (any) out.push_back(current);
            current.clear();
            any = false;
        }
        else
        {
            current += c;
            any = true;
        }
    }
    if (any) out.push_back(current);
    return out;
}

int OS_WIN32_ShellExecute(const MOS_FileName& file, std::u16string_view parameters, void*)
{
    const std::u16string name = OS_FullName(file);
    int answer = 2;
    if (!name.empty() && port::kernel::IsExecutableFile(name))
    {
        std::vector<std::string> argv = {port::kernel::NativePath(name)};
        for (const std::u16string& p : OS_WIN32_SplitParameters(parameters))
            argv.push_back(port::kernel::Utf16ToUtf8(p));
        if (port::desktop::StartProcess(argv) >= 0)
            answer = 33;
        else
            answer = errno == ENOENT ? 2 : errno == EACCES ? 5 : errno == ENOMEM ? 8 : 31;
    }
    else if (!name.empty())
    {
        OS_Windows* os = OS_GetInstance();
        OS_W32DocumentOpener opener(file, os ? os->OS_GetOpenableFolders() : std::vector<std::u16string>());
        answer = opener.Run();
    }
    if (answer > 32) return 1;
    OS_Log(OS_LOG_ERROR, "OS_WIN32_ShellExecute", u"could not start process. Error = " + Decimal(answer));
    return 0;
}
