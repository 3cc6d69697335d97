// Signals that reach the session's watch from the system bus: the input is one message in the
// bus's wire form, read as the login manager's announcement of a suspend or a shutdown.
#include "port/desktop/desktop_session.h"

#include "fuzz_bus_message.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DBusMessage* message = FuzzBusMessage(data, size);
    if (!message) return 0;
    const port::desktop::LoginSignal signal = port::desktop::ReadLoginSignal(message);
    // Only a signal of the login manager's interface says anything.
    if (signal != port::desktop::LoginSignal::Other &&
        (dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_SIGNAL ||
         !dbus_message_has_interface(message, "org.freedesktop.login1.Manager")))
        __builtin_trap();
    dbus_message_unref(message);
    return 0;
}
