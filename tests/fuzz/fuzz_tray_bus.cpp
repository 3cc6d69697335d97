// Messages that reach the tray icon from the session bus: the input is one message in the bus's
// wire form. A message that reads is handed to the icon, as a panel's call or a notification
// server's signal would be, and the answer is written back to the wire form.
#include "port/desktop/desktop_tray_bus.h"

#include "fuzz_bus_message.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static port::desktop::TrayItem* item = []
    {
        auto* i = new port::desktop::TrayItem(nullptr, "org.kde.StatusNotifierItem-1-1", nullptr, nullptr);
        port::desktop::TrayItemLook look;
        look.title = "Tarvo Land";
        look.tip = "Tarvo_Land - online";
        look.argb.assign(16, 0x7F);
        look.width = look.height = 2;
        i->Show(look);
        return i;
    }();
    DBusMessage* message = FuzzBusMessage(data, size);
    if (!message) return 0;
    if (DBusMessage* answer = item->Answer(message))
    {
        char* wire = nullptr;
        int length = 0;
        dbus_message_set_serial(answer, 1);
        if (dbus_message_marshal(answer, &wire, &length)) std::free(wire);
        dbus_message_unref(answer);
    }
    dbus_message_unref(message);
    return 0;
}
