// The desktop portal's answer to a file dialog: the input is one message in the bus's wire form,
// read as the Request.Response signal that carries the chosen file.
#include "port/desktop/desktop_portal.h"

#include "fuzz_bus_message.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DBusMessage* message = FuzzBusMessage(data, size);
    if (!message) return 0;
    std::string path;
    if (port::desktop::PortalResponsePath(message, path) && (path.empty() || path[0] != '/'))
        __builtin_trap();
    dbus_message_unref(message);
    return 0;
}
