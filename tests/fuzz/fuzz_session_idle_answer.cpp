// The session bus's answer to the idle-time question: the input is one message in the bus's wire
// form, read as the answer of each source (the screen saver's and the compositor's).
#include "port/desktop/desktop_idle.h"

#include "fuzz_bus_message.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DBusMessage* message = FuzzBusMessage(data, size);
    if (!message) return 0;
    for (port::desktop::SessionIdleSource source :
         {port::desktop::SessionIdleSource::kScreenSaver, port::desktop::SessionIdleSource::kMutter})
        if (port::desktop::ReadSessionIdleAnswer(message, source) &&
            dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_METHOD_RETURN)
            __builtin_trap();
    dbus_message_unref(message);
    return 0;
}
