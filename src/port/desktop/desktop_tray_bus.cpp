// Implements desktop_tray_bus.h.
#include "port/desktop/desktop_tray_bus.h"
#include "port/desktop/desktop_messages.h"

#include <dbus/dbus.h>

#include <unistd.h>
#include <utility>

namespace port::desktop
{

namespace
{
// RegisterStatusNotifierItem is given only a bus name, so the panel looks for the item at this
// conventional path. The menu's path it learns from the item's "Menu" property.
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";
constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kNotifications = "org.freedesktop.Notifications";
constexpr const char* kNotificationsPath = "/org/freedesktop/Notifications";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
// How long Bus::Call is told to wait for an answer from the watcher or the notification server.
constexpr int kCallTimeoutMs = 5000;
// The root has id 0 by the menu protocol, so the one real entry takes 1.
constexpr std::int32_t kMenuItemId = 1;

// This one text is returned for both the item's and the menu's path. It has to stay in step with
// what Answer handles and with the two property lists, because a panel may decide from it what to
// call.
constexpr const char* kIntrospection =
    "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\" "
    "\"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n"
    "<node>\n"
    " <interface name=\"org.kde.StatusNotifierItem\">\n"
    "  <property name=\"Category\" type=\"s\" access=\"read\"/>\n"
    "  <property name=\"Id\" type=\"s\" access=\"read\"/>\n"
    "  <property name=\"Title\" type=\"s\" access=\"read\"/>\n"
    "  <property name=\"Status\" type=\"s\" access=\"read\"/>\n"
    "  <property name=\"WindowId\" type=\"i\" access=\"read\"/>\n"
    "  <property name=\"IconName\" type=\"s\" access=\"read\"/>\n"
    "  <property name=\"IconPixmap\" type=\"a(iiay)\" access=\"read\"/>\n"
    "  <property name=\"ToolTip\" type=\"(sa(iiay)ss)\" access=\"read\"/>\n"
    "  <property name=\"ItemIsMenu\" type=\"b\" access=\"read\"/>\n"
    "  <property name=\"Menu\" type=\"o\" access=\"read\"/>\n"
    "  <method name=\"Activate\"><arg type=\"i\" direction=\"in\"/><arg type=\"i\" "
    "direction=\"in\"/></method>\n"
    "  <method name=\"SecondaryActivate\"><arg type=\"i\" direction=\"in\"/><arg type=\"i\" "
    "direction=\"in\"/></method>\n"
    "  <method name=\"ContextMenu\"><arg type=\"i\" direction=\"in\"/><arg type=\"i\" "
    "direction=\"in\"/></method>\n"
    "  <method name=\"Scroll\"><arg type=\"i\" direction=\"in\"/><arg type=\"s\" "
    "direction=\"in\"/></method>\n"
    "  <signal name=\"NewTitle\"/><signal name=\"NewIcon\"/><signal name=\"NewToolTip\"/>\n"
    "  <signal name=\"NewStatus\"><arg type=\"s\"/></signal>\n"
    " </interface>\n"
    " <interface name=\"com.canonical.dbusmenu\">\n"
    "  <property name=\"Version\" type=\"u\" access=\"read\"/>\n"
    "  <property name=\"TextDirection\" type=\"s\" access=\"read\"/>\n"
    "  <property name=\"Status\" type=\"s\" access=\"read\"/>\n"
    "  <property name=\"IconThemePath\" type=\"as\" access=\"read\"/>\n"
    "  <method name=\"GetLayout\"><arg type=\"i\" direction=\"in\"/><arg type=\"i\" direction=\"in\"/>"
    "<arg type=\"as\" direction=\"in\"/><arg type=\"u\" direction=\"out\"/><arg type=\"(ia{sv}av)\" "
    "direction=\"out\"/></method>\n"
    "  <method name=\"GetGroupProperties\"><arg type=\"ai\" direction=\"in\"/><arg type=\"as\" "
    "direction=\"in\"/>"
    "<arg type=\"a(ia{sv})\" direction=\"out\"/></method>\n"
    "  <method name=\"GetProperty\"><arg type=\"i\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
    "<arg type=\"v\" direction=\"out\"/></method>\n"
    "  <method name=\"Event\"><arg type=\"i\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
    "<arg type=\"v\" direction=\"in\"/><arg type=\"u\" direction=\"in\"/></method>\n"
    "  <method name=\"EventGroup\"><arg type=\"a(isvu)\" direction=\"in\"/><arg type=\"ai\" "
    "direction=\"out\"/></method>\n"
    "  <method name=\"AboutToShow\"><arg type=\"i\" direction=\"in\"/><arg type=\"b\" "
    "direction=\"out\"/></method>\n"
    "  <method name=\"AboutToShowGroup\"><arg type=\"ai\" direction=\"in\"/><arg type=\"ai\" "
    "direction=\"out\"/>"
    "<arg type=\"ai\" direction=\"out\"/></method>\n"
    "  <signal name=\"LayoutUpdated\"><arg type=\"u\"/><arg type=\"i\"/></signal>\n"
    " </interface>\n"
    "</node>\n";

// ---- writing ----


template <typename T> void PutBasic(DBusMessageIter* it, int type, T value)
{
    // libdbus reads the value through the address according to the type code, so T must have
    // exactly that type's size. Callers therefore name T outright; a C++ bool in place of the
    // four-byte dbus_bool_t would make it read past the value.
    dbus_message_iter_append_basic(it, type, &value);
}

void PutObjectPath(DBusMessageIter* it, const char* path)
{
    // For string-like types libdbus expects the address of the char pointer, not the pointer
    // itself.
    dbus_message_iter_append_basic(it, DBUS_TYPE_OBJECT_PATH, &path);
}

// a(iiay): the picture as the bus carries icons; empty without one.
void PutPixmaps(DBusMessageIter* it, const TrayItemLook& look)
{
    DBusMessageIter array, entry, bytes;
    // The array is opened and closed even without a picture, since the surrounding signature
    // demands an array there; an empty one means no picture.
    dbus_message_iter_open_container(it, DBUS_TYPE_ARRAY, "(iiay)", &array);
    // Pixels that don't fit the stated size are left out altogether, so a panel never receives a
    // width and height that disagree with the byte count.
    if (look.width > 0 && look.height > 0 &&
        look.argb.size() == std::size_t(look.width) * std::size_t(look.height) * 4)
    {
        // libdbus requires a null signature for structs and dictionary entries, as their type
        // follows from what is appended.
        dbus_message_iter_open_container(&array, DBUS_TYPE_STRUCT, nullptr, &entry);
        PutBasic<dbus_int32_t>(&entry, DBUS_TYPE_INT32, look.width);
        PutBasic<dbus_int32_t>(&entry, DBUS_TYPE_INT32, look.height);
        dbus_message_iter_open_container(&entry, DBUS_TYPE_ARRAY, "y", &bytes);
        const std::uint8_t* data = look.argb.data();
        // The fixed array call takes the address of the data pointer and copies the block in one
        // go instead of byte by byte.
        dbus_message_iter_append_fixed_array(&bytes, DBUS_TYPE_BYTE, &data, int(look.argb.size()));
        dbus_message_iter_close_container(&entry, &bytes);
        dbus_message_iter_close_container(&array, &entry);
    }
    dbus_message_iter_close_container(it, &array);
}

// Opens a variant of the signature, lets put fill it and closes it.
template <typename Put> void PutVariant(DBusMessageIter* it, const char* signature, Put put)
{
    // What put appends must be exactly one value of the signature given here, otherwise the
    // message is malformed.
    DBusMessageIter v;
    dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, signature, &v);
    put(&v);
    dbus_message_iter_close_container(it, &v);
}

void PutStringVariant(DBusMessageIter* it, const std::string& s)
{
    PutVariant(it, "s", [&](DBusMessageIter* v) { BusPutString(v, s); });
}

// Menu labels take '_' as the mark of an access key: a plain one is doubled.
std::string MenuLabel(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        // The label "a_b" is sent as "a__b", which the panel shows as "a_b" with no access key.
        out += c;
        if (c == '_') out += '_';
    }
    return out;
}

// Notification bodies may carry markup: the text is shown as it stands.
std::string MarkupEscaped(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        // Each character is looked at once, so the ampersands that the replacements bring in are
        // not escaped again.
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

// ---- reading: every argument is checked for its type before it is read ----

// A basic argument of the bus type, read into out.
template <int Type, typename Wire, typename T> bool TakeBasic(DBusMessageIter* it, T& out)
{
    // On a mismatch neither out nor the iterator changes. The end of the arguments counts as a
    // mismatch too, because libdbus reports the invalid type there, so missing arguments fail in
    // the same way as wrong ones.
    if (dbus_message_iter_get_arg_type(it) != Type) return false;
    Wire v{};
    dbus_message_iter_get_basic(it, &v);
    out = T(v);
    // Moving on after a successful read lets callers chain several reads with && in the order of
    // the signature.
    dbus_message_iter_next(it);
    return true;
}

bool TakeInt32(DBusMessageIter* it, std::int32_t& out)
{
    return TakeBasic<DBUS_TYPE_INT32, dbus_int32_t>(it, out);
}

bool TakeUint32(DBusMessageIter* it, std::uint32_t& out)
{
    return TakeBasic<DBUS_TYPE_UINT32, dbus_uint32_t>(it, out);
}

bool TakeString(DBusMessageIter* it, std::string& out)
{
    // The pointer read here belongs to the message, so the text is copied into out before the
    // message can go away.
    const char* v = nullptr;
    if (!TakeBasic<DBUS_TYPE_STRING, const char*>(it, v)) return false;
    out = v ? v : "";
    return true;
}

// The menu's items: the root (0) holds the one item.
bool MenuItemKnown(std::int32_t id)
{
    return id == 0 || id == kMenuItemId;
}

// a{sv} of the item's properties; names empty: all of them.
void PutMenuProperties(DBusMessageIter* it, std::int32_t id, const TrayItemLook& look,
                       const std::vector<std::string>& names)
{
    // GetLayout and GetGroupProperties pass on the caller's list of names; an unknown name in it
    // matches nothing and is silently left out.
    auto wanted = [&](const char* name)
    {
        if (names.empty()) return true;
        for (const std::string& n : names)
            if (n == name) return true;
        return false;
    };
    DBusMessageIter dict, entry;
    dbus_message_iter_open_container(it, DBUS_TYPE_ARRAY, "{sv}", &dict);
    auto put = [&](const char* name, auto value)
    {
        // The test comes before the entry is opened, because an opened dictionary entry must
        // receive both its key and its value.
        if (!wanted(name)) return;
        dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
        BusPutString(&entry, name);
        value(&entry);
        dbus_message_iter_close_container(&dict, &entry);
    };
    // The root carries only the mark that it has a submenu, which tells the panel to look at its
    // children.
    if (id == 0)
        put("children-display", [](DBusMessageIter* e) { PutStringVariant(e, "submenu"); });
    else if (id == kMenuItemId)
    {
        // The tip is preferred as the label, with the title as fallback, so the entry has a text
        // whenever either is set. GetProperty uses the same choice and must agree with it.
        put("label", [&](DBusMessageIter* e)
            { PutStringVariant(e, MenuLabel(look.tip.empty() ? look.title : look.tip)); });
        put("enabled",
            [](DBusMessageIter* e) {
                PutVariant(e, "b",
                           [](DBusMessageIter* v) { PutBasic<dbus_bool_t>(v, DBUS_TYPE_BOOLEAN, TRUE); });
            });
        put("visible",
            [](DBusMessageIter* e) {
                PutVariant(e, "b",
                           [](DBusMessageIter* v) { PutBasic<dbus_bool_t>(v, DBUS_TYPE_BOOLEAN, TRUE); });
            });
    }
    dbus_message_iter_close_container(it, &dict);
}

// (ia{sv}av): the item and, to the depth asked for, its children.
void PutMenuLayout(DBusMessageIter* it, std::int32_t id, std::int32_t depth, const TrayItemLook& look,
                   const std::vector<std::string>& names)
{
    DBusMessageIter node, children;
    dbus_message_iter_open_container(it, DBUS_TYPE_STRUCT, nullptr, &node);
    PutBasic<dbus_int32_t>(&node, DBUS_TYPE_INT32, id);
    PutMenuProperties(&node, id, look, names);
    dbus_message_iter_open_container(&node, DBUS_TYPE_ARRAY, "v", &children);
    // Depth 0 asks for the node alone and a negative depth for the whole tree. From the root,
    // depth 1 therefore yields the item with depth 0 left. The recursion ends after one step in
    // every case, as the child's id is not 0.
    if (id == 0 && depth != 0)
        PutVariant(&children, "(ia{sv}av)",
                   [&](DBusMessageIter* v)
                   { PutMenuLayout(v, kMenuItemId, depth < 0 ? -1 : depth - 1, look, names); });
    dbus_message_iter_close_container(&node, &children);
    dbus_message_iter_close_container(it, &node);
}

// Appends the named property as a variant, or appends nothing and returns false for an unknown
// name. The caller can then drop its half-built reply and answer with an error.
bool PutItemProperty(DBusMessageIter* it, const std::string& name, const TrayItemLook& look)
{
    if (name == "Category")
        PutStringVariant(it, "ApplicationStatus");
    else if (name == "Id")
        PutStringVariant(it, "tarvo");
    else if (name == "Title")
        PutStringVariant(it, look.title);
    else if (name == "Status")
        PutStringVariant(it, look.hidden ? "Passive" : "Active");
    else if (name == "IconName" || name == "OverlayIconName" || name == "AttentionIconName" ||
             name == "IconThemePath")
        PutStringVariant(it, "");
    else if (name == "WindowId")
        PutVariant(it, "i", [](DBusMessageIter* v) { PutBasic<dbus_int32_t>(v, DBUS_TYPE_INT32, 0); });
    else if (name == "IconPixmap")
        PutVariant(it, "a(iiay)", [&](DBusMessageIter* v) { PutPixmaps(v, look); });
    else if (name == "ItemIsMenu")
        PutVariant(it, "b", [](DBusMessageIter* v) { PutBasic<dbus_bool_t>(v, DBUS_TYPE_BOOLEAN, FALSE); });
    else if (name == "Menu")
        PutVariant(it, "o", [](DBusMessageIter* v) { PutObjectPath(v, kMenuPath); });
    else if (name == "ToolTip")
        PutVariant(it, "(sa(iiay)ss)",
                   [&](DBusMessageIter* v)
                   {
                       // The four fields in order are icon name, pixmaps, title and text. The
                       // first two are left empty, which the blank look achieves by its size of 0
                       // x 0.
                       DBusMessageIter tip;
                       dbus_message_iter_open_container(v, DBUS_TYPE_STRUCT, nullptr, &tip);
                       BusPutString(&tip, "");
                       PutPixmaps(&tip, TrayItemLook{});
                       BusPutString(&tip, look.title);
                       BusPutString(&tip, look.tip);
                       dbus_message_iter_close_container(v, &tip);
                   });
    else
        return false;
    return true;
}

// The names that GetAll sends. Each must be known to PutItemProperty, since GetAll ignores its
// result and an unknown one would leave a dictionary entry without a value. The overlay, attention
// and theme names are answered by Get alone.
constexpr const char* kItemProperties[] = {"Category", "Id",         "Title",      "Status", "WindowId",
                                           "IconName", "IconPixmap", "ItemIsMenu", "Menu",   "ToolTip"};

bool PutMenuProperty(DBusMessageIter* it, const std::string& name)
{
    // Follows the same contract as PutItemProperty: false means that nothing was appended.
    if (name == "Version")
        PutVariant(it, "u", [](DBusMessageIter* v) { PutBasic<dbus_uint32_t>(v, DBUS_TYPE_UINT32, 3); });
    else if (name == "TextDirection")
        PutStringVariant(it, "ltr");
    else if (name == "Status")
        PutStringVariant(it, "normal");
    else if (name == "IconThemePath")
        PutVariant(it, "as",
                   [](DBusMessageIter* v)
                   {
                       // An array of strings with no elements still has to be opened and closed to
                       // give the variant its value.
                       DBusMessageIter a;
                       dbus_message_iter_open_container(v, DBUS_TYPE_ARRAY, "s", &a);
                       dbus_message_iter_close_container(v, &a);
                   });
    else
        return false;
    return true;
}

// Kept in step with PutMenuProperty for the same reason as kItemProperties with its function.
constexpr const char* kMenuProperties[] = {"Version", "TextDirection", "Status", "IconThemePath"};

DBusMessage* ErrorAnswer(DBusMessage* call, const char* name, const std::string& text)
{
    // The error is a reply to this call and goes back through Answer's return value, which the bus
    // handler then sends.
    return dbus_message_new_error(call, name, text.c_str());
}

DBusMessage* BadArguments(DBusMessage* call)
{
    return ErrorAnswer(call, DBUS_ERROR_INVALID_ARGS, "unexpected arguments");
}

// An array of one basic type (the ids of the menu's group calls, property names); false when the
// argument is not one.
template <int Type, typename T, typename Take> bool TakeArray(DBusMessageIter* it, std::vector<T>& out, Take take)
{
    // The element type comes from the signature, so an empty array of the right type passes and
    // gives an empty list, while an empty array of another type is refused.
    if (dbus_message_iter_get_arg_type(it) != DBUS_TYPE_ARRAY || dbus_message_iter_get_element_type(it) != Type)
        return false;
    DBusMessageIter a;
    dbus_message_iter_recurse(it, &a);
    T value{};
    while (take(&a, value)) out.push_back(value);
    // The loop moved only the inner iterator a; the outer one must step over the array before the
    // next argument can be read.
    dbus_message_iter_next(it);
    return true;
}

bool TakeIdArray(DBusMessageIter* it, std::vector<std::int32_t>& ids)
{
    return TakeArray<DBUS_TYPE_INT32>(it, ids, &TakeInt32);
}

bool TakeStringArray(DBusMessageIter* it, std::vector<std::string>& out)
{
    return TakeArray<DBUS_TYPE_STRING>(it, out, &TakeString);
}

// Counts the names asked for in this process, so that several icons don't ask for the same one.
int g_itemCount = 0;
} // namespace

std::unique_ptr<TrayItem> TrayItem::Start(const TrayItemLook& look, Click click, Log log, std::string& error)
{
    std::string reason;
    std::unique_ptr<Bus> bus = Bus::Open(BusKind::Session, reason);
    // Without a bus the caller gets null and the reason in error; nothing is logged here, which
    // leaves it to the caller to report it just once.
    if (!bus)
    {
        error = "tray: no session bus (" + reason + "); the program shows no tray icon";
        return nullptr;
    }
    // For process 4242 the first name is "org.kde.StatusNotifierItem-4242-1". The number is used
    // up even when the request fails, so a later attempt asks for a fresh name.
    const std::string name =
        std::string(kItemInterface) + "-" + std::to_string(::getpid()) + "-" + std::to_string(++g_itemCount);
    if (!bus->RequestName(name, reason))
    {
        error = "tray: no name on the session bus (" + reason + "); the program shows no tray icon";
        return nullptr;
    }
    auto item = std::make_unique<TrayItem>(std::move(bus), name, std::move(click), std::move(log));
    // The look is set before registering, because the panel may ask for the properties as soon as
    // it hears of the item.
    item->look_ = look;
    item->Register();
    return item;
}

TrayItem::TrayItem(std::unique_ptr<Bus> bus, std::string name, Click click, Log log)
    : bus_(std::move(bus)), name_(std::move(name)), click_(std::move(click)), log_(std::move(log)),
      alive_(std::make_shared<bool>(true))
{
    if (!bus_) return;
    // The handler receives what arrives on this item's own connection. Returning false tells the
    // bus that the message was not answered here, which is the case for signals and for calls that
    // Answer does not know.
    bus_->SetHandler(
        [this](DBusMessage* message)
        {
            DBusMessage* answer = Answer(message);
            if (!answer) return false;
            bus_->Send(answer);
            return true;
        });
    // The arg0 filter limits the owner changes to the watcher's name, so other programs coming and
    // going on the bus don't reach the handler through this rule.
    bus_->AddMatch(std::string("type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                               "member='NameOwnerChanged',arg0='") +
                   kWatcher + "'");
    // This rule can't filter by notification id, so signals about other programs' notifications
    // arrive too; Answer sorts them out by balloonId_.
    bus_->AddMatch(std::string("type='signal',interface='") + kNotifications + "'");
}

TrayItem::~TrayItem()
{
    *alive_ = false;
    // The notification lives in the server, not in this process, so it has to be closed explicitly
    // while bus_ still exists.
    CloseBalloon();
}

// Called once from Start and again from Answer whenever the watcher's name gets an owner, so an
// icon reappears after the panel restarts or starts later than the program.
void TrayItem::Register()
{
    if (!bus_) return;
    DBusMessage* call = dbus_message_new_method_call(kWatcher, "/StatusNotifierWatcher", kWatcher,
                                                     "RegisterStatusNotifierItem");
    if (!call) return;
    DBusMessageIter it;
    dbus_message_iter_init_append(call, &it);
    BusPutString(&it, name_);
    // The answer arrives later, when the item may be gone. The callback holds only a weak pointer
    // and tests it before it touches this.
    std::weak_ptr<bool> alive = alive_;
    bus_->Call(call, kCallTimeoutMs,
               [this, alive](DBusMessage* answer)
               {
                   if (alive.expired()) return;
                   if (dbus_message_get_type(answer) == DBUS_MESSAGE_TYPE_ERROR)
                   {
                       registered_ = false;
                       // Each later registration may fail as well, so the warning is limited to
                       // one per item, while registered_ is updated every time.
                       if (watcherMissingLogged_) return;
                       watcherMissingLogged_ = true;
                       const char* error = dbus_message_get_error_name(answer);
                       if (log_)
                           log_(2, std::string("tray: no status notifier watcher on the session bus (") +
                                       (error ? error : "") +
                                       "); the tray icon shows when a panel offers one");
                       return;
                   }
                   registered_ = true;
                   if (log_) log_(1, "tray: icon registered with the status notifier watcher");
               });
}

void TrayItem::Signal(const char* path, const char* interface, const char* member)
{
    if (bus_) bus_->Send(dbus_message_new_signal(path, interface, member));
}

void TrayItem::Show(const TrayItemLook& look)
{
    // The new look is stored before any signal goes out: the signals for title, icon and tooltip
    // carry no value, and the panel reads the properties back through Answer, which uses look_.
    const TrayItemLook before = std::exchange(look_, look);
    if (before.title != look.title) Signal(kItemPath, kItemInterface, "NewTitle");
    if (before.argb != look.argb || before.width != look.width || before.height != look.height)
        Signal(kItemPath, kItemInterface, "NewIcon");
    // The title counts here as well as the tip, since the tooltip shows both and the menu label
    // falls back to the title.
    if (before.tip != look.tip || before.title != look.title)
    {
        Signal(kItemPath, kItemInterface, "NewToolTip");
        if (DBusMessage* s = dbus_message_new_signal(kMenuPath, kMenuInterface, "LayoutUpdated"))
        {
            DBusMessageIter it;
            dbus_message_iter_init_append(s, &it);
            // The revision rises with each change, and GetLayout returns the same number, which
            // lets the panel tell whether the layout it holds is out of date.
            PutBasic<dbus_uint32_t>(&it, DBUS_TYPE_UINT32, ++menuRevision_);
            // Parent 0 is the root, so the whole menu is to be read again.
            PutBasic<dbus_int32_t>(&it, DBUS_TYPE_INT32, 0);
            if (bus_)
                bus_->Send(s);
            else
                dbus_message_unref(s);
        }
    }
    // Unlike the other item signals, NewStatus carries the new value, so it can't go through
    // Signal. The words must be those of the "Status" property.
    if (before.hidden != look.hidden)
        if (DBusMessage* s = dbus_message_new_signal(kItemPath, kItemInterface, "NewStatus"))
        {
            DBusMessageIter it;
            dbus_message_iter_init_append(s, &it);
            BusPutString(&it, look.hidden ? "Passive" : "Active");
            if (bus_)
                bus_->Send(s);
            else
                dbus_message_unref(s);
        }
}

void TrayItem::ShowBalloon(const std::string& title, const std::string& text, int timeoutMs)
{
    if (!bus_) return;
    DBusMessage* call =
        dbus_message_new_method_call(kNotifications, kNotificationsPath, kNotifications, "Notify");
    if (!call) return;
    DBusMessageIter it, actions, hints;
    dbus_message_iter_init_append(call, &it);
    BusPutString(&it, look_.title);
    // The id of the balloon on show makes the server replace it in place; 0 asks for a new
    // notification.
    PutBasic<dbus_uint32_t>(&it, DBUS_TYPE_UINT32, balloonId_);
    BusPutString(&it, "");
    BusPutString(&it, title);
    // Only the body is escaped, since the title goes into the summary field, which is plain text.
    BusPutString(&it, MarkupEscaped(text));
    // Actions come as pairs of key and label. The key "default" stands for a click on the
    // notification itself and is what makes the server report one as ActionInvoked.
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "s", &actions);
    BusPutString(&actions, "default");
    BusPutString(&actions, look_.title);
    dbus_message_iter_close_container(&it, &actions);
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &hints);
    // The hints dictionary is part of Notify's signature and must be present even when empty.
    dbus_message_iter_close_container(&it, &hints);
    // In the notification protocol 0 means that the balloon never expires, so a timeout of 0 is
    // turned into -1, the server's own default; 5000 is passed on as 5000.
    PutBasic<dbus_int32_t>(&it, DBUS_TYPE_INT32, timeoutMs > 0 ? timeoutMs : -1);
    std::weak_ptr<bool> alive = alive_;
    bus_->Call(call, kCallTimeoutMs,
               [this, alive](DBusMessage* answer)
               {
                   if (alive.expired()) return;
                   DBusMessageIter a;
                   std::uint32_t id = 0;
                   // An answer without a leading unsigned id is treated like an error, as there
                   // would be nothing to close or to match signals against.
                   if (dbus_message_get_type(answer) == DBUS_MESSAGE_TYPE_ERROR ||
                       !dbus_message_iter_init(answer, &a) || !TakeUint32(&a, id))
                   {
                       if (notificationsMissingLogged_) return;
                       notificationsMissingLogged_ = true;
                       // This is null when the answer is no error message, in which case the log
                       // says "bad answer".
                       const char* error = dbus_message_get_error_name(answer);
                       if (log_)
                           log_(2, std::string("tray: no notification server on the session bus (") +
                                       (error ? error : "bad answer") + "); balloons are not shown");
                       return;
                   }
                   // From here on CloseBalloon can take the balloon down, and Answer recognises
                   // the signals that belong to it.
                   balloonId_ = id;
               });
}

void TrayItem::CloseBalloon()
{
    if (!bus_ || balloonId_ == 0) return;
    DBusMessage* call =
        dbus_message_new_method_call(kNotifications, kNotificationsPath, kNotifications, "CloseNotification");
    // The id is cleared before the request is sent, so the NotificationClosed signal that follows
    // no longer matches and the window gets no callback for a balloon the program closed itself.
    const std::uint32_t id = std::exchange(balloonId_, 0);
    if (!call) return;
    DBusMessageIter it;
    dbus_message_iter_init_append(call, &it);
    PutBasic<dbus_uint32_t>(&it, DBUS_TYPE_UINT32, id);
    bus_->Send(call);
}

// Sorts one incoming message by type, path, interface and member and returns the reply for the bus
// handler to send. Null means no reply: for signals, which are acted on here all the same, for
// unknown calls, and when libdbus could not allocate the reply.
DBusMessage* TrayItem::Answer(DBusMessage* message)
{
    const int type = dbus_message_get_type(message);
    const char* interfaceText = dbus_message_get_interface(message);
    const char* memberText = dbus_message_get_member(message);
    const char* pathText = dbus_message_get_path(message);
    // Each of these may be absent from a message, and libdbus then returns null; an empty string
    // makes the comparisons below safe to write.
    const std::string interface = interfaceText ? interfaceText : "";
    const std::string member = memberText ? memberText : "";
    const std::string path = pathText ? pathText : "";
    DBusMessageIter args;
    // False for a message without arguments. The branches below test it before they read from
    // args.
    const bool hasArgs = dbus_message_iter_init(message, &args);
    auto click = [&](std::intptr_t notification)
    {
        if (click_) click_(notification);
    };

    if (type == DBUS_MESSAGE_TYPE_SIGNAL)
    {
        if (interface == "org.freedesktop.DBus" && member == "NameOwnerChanged")
        {
            // The signal carries the name, the old owner and the new owner. The old one is read
            // only to get to the third. An empty new owner means that the watcher left, and there
            // is nothing to register with.
            std::string name, before, after;
            if (hasArgs && TakeString(&args, name) && TakeString(&args, before) && TakeString(&args, after) &&
                name == kWatcher && !after.empty())
                Register();
            return nullptr;
        }
        if (interface != kNotifications) return nullptr;
        std::uint32_t id = 0;
        // Drops signals about other programs' notifications and about balloons already finished
        // with. The separate test for 0 matters because balloonId_ is 0 while no balloon is known.
        if (!hasArgs || !TakeUint32(&args, id) || id == 0 || id != balloonId_) return nullptr;
        if (member == "ActionInvoked")
        {
            // Cleared before the callback, so the NotificationClosed signal that usually follows a
            // click fails the id test and the window hears of the click alone.
            balloonId_ = 0;
            click(0x405);
        }
        else if (member == "NotificationClosed")
        {
            // Stays 0 when the signal lacks a readable reason. That value, like 3 for a closing by
            // request, clears the id without telling the window.
            std::uint32_t reason = 0;
            TakeUint32(&args, reason);
            balloonId_ = 0;
            if (reason == 1)
                click(0x404); // expired
            else if (reason == 2)
                click(0x403); // dismissed by the user
        }
        return nullptr;
    }
    if (type != DBUS_MESSAGE_TYPE_METHOD_CALL) return nullptr;
    const bool onItem = path == kItemPath, onMenu = path == kMenuPath;
    if (!onItem && !onMenu && path != "/") return nullptr;

    // D-Bus lets a caller leave the interface out, so a bare "Introspect" is accepted as well.
    if (interface == "org.freedesktop.DBus.Introspectable" || (interface.empty() && member == "Introspect"))
    {
        if (member != "Introspect") return nullptr;
        DBusMessage* answer = dbus_message_new_method_return(message);
        if (!answer) return nullptr;
        DBusMessageIter out;
        dbus_message_iter_init_append(answer, &out);
        // The root path names the two child nodes, so that a tool walking the tree finds the item
        // and the menu.
        BusPutString(&out, path == "/"
                            ? "<node><node name=\"StatusNotifierItem\"/><node name=\"MenuBar\"/></node>"
                            : kIntrospection);
        return answer;
    }
    // The root offers nothing besides introspection.
    if (path == "/") return nullptr;

    if (interface == kProperties)
    {
        std::string ofInterface, name;
        if (!hasArgs || !TakeString(&args, ofInterface)) return BadArguments(message);
        // The interface asked about must belong to the path of the call. The item's interface on
        // the menu's path makes both flags false, so Get answers with an unknown property and
        // GetAll with an empty dictionary.
        const bool itemInterface = onItem && ofInterface == kItemInterface;
        const bool menuInterface = onMenu && ofInterface == kMenuInterface;
        if (member == "Get")
        {
            if (!TakeString(&args, name)) return BadArguments(message);
            DBusMessage* answer = dbus_message_new_method_return(message);
            if (!answer) return nullptr;
            DBusMessageIter out;
            dbus_message_iter_init_append(answer, &out);
            const bool known = (itemInterface && PutItemProperty(&out, name, look_)) ||
                               (menuInterface && PutMenuProperty(&out, name));
            if (known) return answer;
            // The reply was begun before the name was known to be valid, so it must be released
            // before the error takes its place.
            dbus_message_unref(answer);
            return ErrorAnswer(message, DBUS_ERROR_UNKNOWN_PROPERTY, "no property " + name);
        }
        if (member == "GetAll")
        {
            DBusMessage* answer = dbus_message_new_method_return(message);
            if (!answer) return nullptr;
            DBusMessageIter out, dict, entry;
            dbus_message_iter_init_append(answer, &out);
            dbus_message_iter_open_container(&out, DBUS_TYPE_ARRAY, "{sv}", &dict);
            // One walk serves both property lists. The containers must be closed in the reverse
            // order of their opening, each entry before the next one starts.
            auto each = [&](const auto& names, auto put)
            {
                for (const char* n : names)
                {
                    dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
                    BusPutString(&entry, n);
                    put(&entry, n);
                    dbus_message_iter_close_container(&dict, &entry);
                }
            };
            if (itemInterface)
                each(kItemProperties,
                     [&](DBusMessageIter* e, const char* n) { PutItemProperty(e, n, look_); });
            if (menuInterface)
                each(kMenuProperties, [&](DBusMessageIter* e, const char* n) { PutMenuProperty(e, n); });
            dbus_message_iter_close_container(&out, &dict);
            return answer;
        }
        if (member == "Set")
            return ErrorAnswer(message, DBUS_ERROR_PROPERTY_READ_ONLY, "read-only properties");
        return nullptr;
    }

    if (onItem && (interface == kItemInterface || interface.empty()))
    {
        // The coordinates are read to check the call's arguments, but are not handed on to the
        // window.
        std::int32_t x = 0, y = 0;
        if (member == "Activate" || member == "SecondaryActivate" || member == "ContextMenu")
        {
            if (!hasArgs || !TakeInt32(&args, x) || !TakeInt32(&args, y)) return BadArguments(message);
            if (member == "Activate")
            {
                // The window expects the pair of a real mouse click, button down and then up, so
                // both notifications are given in that order.
                click(kWmLButtonDown);
                click(kWmLButtonUp);
            }
            else if (member == "ContextMenu")
            {
                click(kWmRButtonDown);
                click(kWmRButtonUp);
            }
            // SecondaryActivate gets here without any click: the panel receives its reply and the
            // window hears nothing.
            return dbus_message_new_method_return(message);
        }
        // Acknowledged without looking at the arguments, so that the panel gets no error for
        // turning the wheel over the icon.
        if (member == "Scroll") return dbus_message_new_method_return(message);
        return nullptr;
    }

    if (onMenu && (interface == kMenuInterface || interface.empty()))
    {
        DBusMessage* answer = nullptr;
        DBusMessageIter out;
        // The branches call this only after their arguments have passed, so an early error return
        // has no reply to release. The iterator out may be used only when it returned true.
        auto start = [&]()
        {
            answer = dbus_message_new_method_return(message);
            if (answer) dbus_message_iter_init_append(answer, &out);
            return answer != nullptr;
        };
        if (member == "GetLayout")
        {
            std::int32_t parent = 0, depth = 0;
            std::vector<std::string> names;
            if (!hasArgs || !TakeInt32(&args, parent) || !TakeInt32(&args, depth) ||
                !TakeStringArray(&args, names))
                return BadArguments(message);
            if (!MenuItemKnown(parent)) return ErrorAnswer(message, DBUS_ERROR_INVALID_ARGS, "no menu item");
            if (!start()) return nullptr;
            // The revision precedes the layout and matches the number last sent with
            // LayoutUpdated.
            PutBasic<dbus_uint32_t>(&out, DBUS_TYPE_UINT32, menuRevision_);
            PutMenuLayout(&out, parent, depth, look_, names);
            return answer;
        }
        if (member == "GetGroupProperties")
        {
            std::vector<std::int32_t> ids;
            std::vector<std::string> names;
            if (!hasArgs || !TakeIdArray(&args, ids) || !TakeStringArray(&args, names))
                return BadArguments(message);
            if (!start()) return nullptr;
            DBusMessageIter array, entry;
            dbus_message_iter_open_container(&out, DBUS_TYPE_ARRAY, "(ia{sv})", &array);
            for (std::int32_t id : ids)
            {
                // Unknown ids are skipped rather than refused: a request for 0, 1 and 7 is
                // answered with two entries.
                if (!MenuItemKnown(id)) continue;
                dbus_message_iter_open_container(&array, DBUS_TYPE_STRUCT, nullptr, &entry);
                PutBasic<dbus_int32_t>(&entry, DBUS_TYPE_INT32, id);
                PutMenuProperties(&entry, id, look_, names);
                dbus_message_iter_close_container(&array, &entry);
            }
            dbus_message_iter_close_container(&out, &array);
            return answer;
        }
        if (member == "GetProperty")
        {
            std::int32_t id = 0;
            std::string name;
            if (!hasArgs || !TakeInt32(&args, id) || !TakeString(&args, name)) return BadArguments(message);
            // Only the entry's three properties can be read singly; the root's "children-display"
            // is delivered by the layout and group calls.
            if (id != kMenuItemId || (name != "label" && name != "enabled" && name != "visible"))
                return ErrorAnswer(message, DBUS_ERROR_INVALID_ARGS, "no such menu property");
            if (!start()) return nullptr;
            if (name == "label")
                PutStringVariant(&out, MenuLabel(look_.tip.empty() ? look_.title : look_.tip));
            else
                PutVariant(&out, "b",
                           [](DBusMessageIter* v) { PutBasic<dbus_bool_t>(v, DBUS_TYPE_BOOLEAN, TRUE); });
            return answer;
        }
        // An event: (id, kind, data, time); the item's "clicked" is the left click on the icon.
        auto event = [&](DBusMessageIter* e)
        {
            std::int32_t id = 0;
            std::string kind;
            // False is returned for malformed events as well as for unknown ids. The data and time
            // that follow are left unread, as no decision depends on them.
            if (!TakeInt32(e, id) || !TakeString(e, kind)) return false;
            if (id == kMenuItemId && kind == "clicked")
            {
                click(kWmLButtonDown);
                click(kWmLButtonUp);
            }
            return MenuItemKnown(id);
        };
        if (member == "Event")
        {
            // An event for an unknown id is answered as bad arguments, while other kinds of event
            // on a known id, such as "hovered", are accepted and have no effect.
            if (!hasArgs || !event(&args)) return BadArguments(message);
            return dbus_message_new_method_return(message);
        }
        if (member == "EventGroup")
        {
            if (!hasArgs || dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_ARRAY ||
                dbus_message_iter_get_element_type(&args) != DBUS_TYPE_STRUCT)
                return BadArguments(message);
            std::vector<std::int32_t> unknown;
            DBusMessageIter array, entry;
            dbus_message_iter_recurse(&args, &array);
            while (dbus_message_iter_get_arg_type(&array) == DBUS_TYPE_STRUCT)
            {
                dbus_message_iter_recurse(&array, &entry);
                // A copy of the iterator reads the id for the error list, so that entry still
                // stands at the first field when event reads it. An unreadable id is reported as
                // -1.
                DBusMessageIter first = entry;
                std::int32_t id = -1;
                TakeInt32(&first, id);
                // A bad event doesn't stop the others. With "clicked" for 1 and for 9, the click
                // is delivered and the reply lists only 9.
                if (!event(&entry)) unknown.push_back(id);
                dbus_message_iter_next(&array);
            }
            if (!start()) return nullptr;
            DBusMessageIter ids;
            dbus_message_iter_open_container(&out, DBUS_TYPE_ARRAY, "i", &ids);
            for (std::int32_t id : unknown) PutBasic<dbus_int32_t>(&ids, DBUS_TYPE_INT32, id);
            dbus_message_iter_close_container(&out, &ids);
            return answer;
        }
        if (member == "AboutToShow")
        {
            std::int32_t id = 0;
            if (!hasArgs || !TakeInt32(&args, id)) return BadArguments(message);
            if (!start()) return nullptr;
            // The menu is not built on demand, so the panel never has to fetch the layout again
            // before showing it.
            PutBasic<dbus_bool_t>(&out, DBUS_TYPE_BOOLEAN, FALSE);
            return answer;
        }
        if (member == "AboutToShowGroup")
        {
            std::vector<std::int32_t> ids;
            if (!hasArgs || !TakeIdArray(&args, ids)) return BadArguments(message);
            if (!start()) return nullptr;
            DBusMessageIter a;
            // The reply consists of two arrays: the ids whose layout needs an update, which stays
            // empty, and the ids that don't exist. Asked about 1 and 7, it answers with an empty
            // array and one holding 7.
            for (int i = 0; i < 2; ++i)
            {
                dbus_message_iter_open_container(&out, DBUS_TYPE_ARRAY, "i", &a);
                if (i == 1)
                    for (std::int32_t id : ids)
                        if (!MenuItemKnown(id)) PutBasic<dbus_int32_t>(&a, DBUS_TYPE_INT32, id);
                dbus_message_iter_close_container(&out, &a);
            }
            return answer;
        }
    }
    // A member that no branch knows ends here, and the handler reports the message as not handled.
    return nullptr;
}

} // namespace port::desktop
