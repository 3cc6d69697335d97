// The fuzz targets of the desktop's bus: the input as one message in the bus's wire form.
#pragma once

#include <dbus/dbus.h>

#include <cstddef>
#include <cstdint>

// The message the input holds (the caller unrefs it), null where it does not hold one.
inline DBusMessage* FuzzBusMessage(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 20)) return nullptr;
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* message = dbus_message_demarshal(reinterpret_cast<const char*>(data), int(size), &error);
    dbus_error_free(&error);
    return message;
}
