// The command strings of the local pipe and of followed links, as UTF-16LE bytes.
#include "application/src/application_main/app_services.h"
#include "application/src/application_main/sgb_named_pipe.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SGB_NamedPipe* pipe = []
    {
        APP_GetServices().openDocument = [](const MOS_StringT<24, 1>&) {};
        return new SGB_NamedPipe();
    }();
    MOS_StringT<24, 1> command;
    for (size_t i = 0; i + 1 < size; i += 2) command.StringT_AppendChar(char16_t(data[i] | data[i + 1] << 8));
    pipe->HandleCommand(command);
    return 0;
}
