// The command strings of the local pipe and of followed links, as UTF-16LE bytes, in both modes.
#include "application/src/application_main/app_services.h"
#include "application/src/application_main/sgb_named_pipe.h"
#include "platform/os_thread.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SGB_NamedPipe* pipe = nullptr;
    if (!pipe)
    {
        APP_GetServices().openDocument = [](const MOS_StringT<24, 1>&) {};
        APP_GetServices().openInWebBrowserSecure = [](const MOS_StringT<24, 1>&, int32_t) {};
        // The pipe's server thread must end before the statics it uses go at exit: the blocking
        // lock exists first, so the exit handler that deletes the pipe runs before it is destroyed.
        OS_Thread::GetBlockingLock();
        pipe = new SGB_NamedPipe();
        std::atexit([] { delete pipe; });
    }
    MOS_StringT<24, 1> command;
    for (size_t i = 0; i + 1 < size; i += 2) command.StringT_AppendChar(char16_t(data[i] | data[i + 1] << 8));
    pipe->HandleCommand(command, SGB_NamedPipe::MODE_FULL);
    pipe->HandleCommand(command, SGB_NamedPipe::MODE_LINK);
    return 0;
}
