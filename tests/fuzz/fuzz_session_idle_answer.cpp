// The session screen saver's answer to the idle-time question: the input is one message in the
// bus's wire form, read as the answer to GetSessionIdleTime.
#include "port/desktop/desktop_idle.h"

#include "fuzz_bus_message.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DBusMessage* message = FuzzBusMessage(data, size);
    if (!message) return 0;
    if (port::desktop::ReadSessionIdleAnswer(message) &&
        dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_METHOD_RETURN)
        __builtin_trap();
    dbus_message_unref(message);
    return 0;
}
