// The tray icon on a private session bus: its registration with a stand-in watcher, what a panel
// reads of it, the panel's clicks and menu, and the balloon as a notification of a stand-in server.
#include "port/desktop/desktop_messages.h"
#include "port/desktop/desktop_tray.h"
#include "port/desktop/desktop_window.h"
#include "support/private_bus.h"
#include "support/pump_until.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <vector>

using namespace port::desktop;
using namespace test_bus;

namespace
{
// The message number the tests put in callbackMessage. TrayProc records this message and drops
// every other one, so ordinary window traffic cannot disturb the exact comparisons of
// g_trayNotifications.
constexpr std::uint32_t kCallback = 1690;
// This list and g_trayLines are globals because TrayProc and TrayLines are handed over as plain
// functions with no context argument. They outlive a test, so whoever reads them clears them
// first.
std::vector<std::intptr_t> g_trayNotifications;
std::vector<std::string> g_trayLines;

std::intptr_t TrayProc(WindowHandle, std::uint32_t message, std::uintptr_t, std::intptr_t lParam)
{
    // lParam says what happened to the icon: a mouse message such as kWmLButtonDown, or one of the
    // balloon codes such as 0x404.
    if (message == kCallback) g_trayNotifications.push_back(lParam);
    return 0;
}

void TrayLines(int level, std::string_view line)
{
    // The level goes in front of the text, so one string comparison such as "2 tray: no session
    // bus" checks both.
    g_trayLines.push_back(std::to_string(level) + " " + std::string(line));
}


// Runs the stand-in's call on another thread while the message loop serves the tray.
DBusMessage* TrayCallWhilePumping(StandIn& host, DBusMessage* call)
{
    // The tray answers only while this thread pumps messages, so a direct Call here would wait for
    // an answer that cannot come. launch::async forces a real thread; a deferred task would never
    // become ready in the wait below.
    auto answer = std::async(std::launch::async, [&] { return host.Call(call); });
    EXPECT_TRUE(
        TstPumpUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    // If the pump gave up first, get still waits for Call to return. The answer may be null, so
    // callers assert it before use, and they release it.
    return answer.get();
}

DBusMessage* TrayMethodCall(const std::string& to, const char* path, const char* interface,
                            const char* member)
{
    return dbus_message_new_method_call(to.c_str(), path, interface, member);
}

// Properties.Get of the item: the variant's reader positioned on the value.
struct TrayProperty
{
    // Owned here because value is a reader into this message and is valid only as long as the
    // message is. TrayGetProperty overwrites the pointer without releasing an earlier answer, so
    // each read declares a new TrayProperty.
    DBusMessage* answer = nullptr;
    DBusMessageIter value{};
    ~TrayProperty()
    {
        if (answer) dbus_message_unref(answer);
    }
};

// Returns through out because the ASSERT macros need a function that returns void.
void TrayGetProperty(StandIn& host, const std::string& item, const char* path, const char* interface,
                     const char* name, TrayProperty& out)
{
    DBusMessage* call = TrayMethodCall(item, path, "org.freedesktop.DBus.Properties", "Get");
    dbus_message_append_args(call, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
    out.answer = TrayCallWhilePumping(host, call);
    ASSERT_TRUE(out.answer);
    ASSERT_EQ(dbus_message_get_type(out.answer), DBUS_MESSAGE_TYPE_METHOD_RETURN) << name;
    DBusMessageIter it;
    ASSERT_TRUE(dbus_message_iter_init(out.answer, &it));
    ASSERT_EQ(dbus_message_iter_get_arg_type(&it), DBUS_TYPE_VARIANT);
    // Get answers one variant whatever the property is. Entering it leaves value on the property's
    // own type: a string for Status, an array of structs for IconPixmap.
    dbus_message_iter_recurse(&it, &out.value);
}

// Reads a string and steps past it, so calls in a row read consecutive fields. On another type it
// returns a marker and stays where it is, and the caller has to step on itself.
std::string TrayStringAt(DBusMessageIter* it)
{
    if (dbus_message_iter_get_arg_type(it) != DBUS_TYPE_STRING) return "<not a string>";
    const char* s = nullptr;
    // libdbus hands out a pointer into the message, not a copy. The returned std::string makes the
    // copy, so the text outlives the message.
    dbus_message_iter_get_basic(it, &s);
    dbus_message_iter_next(it);
    return s;
}

void TrayFillText(char16_t* field, std::size_t capacity, std::u16string_view text)
{
    // Clearing the whole field first removes the tail of a longer earlier text, as when
    // "connecting..." gives way to "online". Copying at most capacity - 1 characters keeps a
    // terminator, so longer text is cut. The capacity must be at least 1.
    std::fill(field, field + capacity, u'\0');
    std::copy_n(text.data(), std::min(text.size(), capacity - 1), field);
}

// What the stand-in watcher and notification server saw.
struct TraySeen
{
    std::mutex mutex;
    std::string registered, registeredBy;
    std::string summary, body;
    std::int32_t timeout = 0;
    std::vector<std::string> actions;
    // Also the source of the ids handed out, so it must go up by exactly one for each answered
    // Notify.
    int notifications = 0;
};

// Returns null for anything but a well-formed registration, which lets a caller offer the message
// to another handler, as the balloon test does.
DBusMessage* TrayWatcher(TraySeen& seen, DBusMessage* m)
{
    if (!dbus_message_is_method_call(m, "org.kde.StatusNotifierWatcher", "RegisterStatusNotifierItem"))
        return nullptr;
    const char* service = nullptr;
    if (!dbus_message_get_args(m, nullptr, DBUS_TYPE_STRING, &service, DBUS_TYPE_INVALID)) return nullptr;
    std::lock_guard<std::mutex> lock(seen.mutex);
    seen.registered = service;
    seen.registeredBy = dbus_message_get_sender(m);
    return dbus_message_new_method_return(m);
}

// Answers Notify before it counts the notification: a test that has seen the count and then sends
// the notification's signal knows that the program has its id first.
DBusMessage* TrayNotifications(TraySeen& seen, DBusConnection* c, DBusMessage* m)
{
    if (!dbus_message_is_method_call(m, "org.freedesktop.Notifications", "Notify")) return nullptr;
    DBusMessageIter it, actions;
    dbus_message_iter_init(m, &it);
    // Held until the count has gone up, past the sending of the answer. A test polling the count
    // under the same mutex therefore cannot see it before the answer is sent.
    std::lock_guard<std::mutex> lock(seen.mutex);
    TrayStringAt(&it);           // application
    // TrayStringAt steps on by itself, but this field is a number and needs an explicit step. The
    // arguments must be walked strictly in Notify's order: application, replaced id, icon,
    // summary, body, actions, hints, timeout.
    dbus_message_iter_next(&it); // replaces id
    TrayStringAt(&it);           // icon
    seen.summary = TrayStringAt(&it);
    seen.body = TrayStringAt(&it);
    dbus_message_iter_recurse(&it, &actions);
    // Each balloon replaces the list; without this the next one would append to the actions of the
    // last.
    seen.actions.clear();
    while (dbus_message_iter_get_arg_type(&actions) == DBUS_TYPE_STRING)
        seen.actions.push_back(TrayStringAt(&actions));
    // Entering the array with a second iterator left this one on it, so one step passes the
    // actions and the next passes the hints.
    dbus_message_iter_next(&it);
    dbus_message_iter_next(&it); // hints
    dbus_message_iter_get_basic(&it, &seen.timeout);
    // The first notification gets 0 + 1 + 6 = 7, the next 8. The balloon test works out the same
    // id as shown + 6, so the two formulas must change together.
    const dbus_uint32_t id = dbus_uint32_t(seen.notifications + 1 + 6);
    DBusMessage* answer = dbus_message_new_method_return(m);
    dbus_message_append_args(answer, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID);
    DBusMessage* sent = StandIn::AnswerNow(c, answer);
    ++seen.notifications;
    return sent;
}

class TrayOnTheBus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.Error().empty()) << bus.Error() << " (scripts/setup --test installs dbus-daemon)";
        // Set before any icon is added, so that the tray finds the private bus. It is a pointer
        // because the address is wanted only after the bus is known to have started.
        address = std::make_unique<ScopedVariable>("DBUS_SESSION_BUS_ADDRESS", bus.Address());
        window = CreateAppWindow(u"Tarvo Land", 10, 10, 320, 200, TrayProc, false);
        ASSERT_NE(window, 0u);
        // Drops what creating the window left in the queue. The log is attached last, so the first
        // recorded line is that of the test's own icon, and tests can rely on line positions.
        DiscardMessages();
        g_trayNotifications.clear();
        g_trayLines.clear();
        SetTrayLog(&TrayLines);
    }
    void TearDown() override
    {
        // Detached first, so that the clean-up below is not logged.
        SetTrayLog(nullptr);
        // GoogleTest runs TearDown even when an assertion in SetUp has failed, so there may be no
        // window yet.
        if (window)
        {
            NotifyIconData d;
            d.window = window;
            // The icon goes before the window it reports to. The result is not checked, because a
            // test may have ended before it added an icon.
            ShellNotifyIcon(kNimDelete, d);
            DestroyAppWindow(window);
        }
        DiscardMessages();
    }

    // Adds icon 0 with the tip and a 2 x 1 picture.
    void AddIcon(std::u16string_view tip)
    {
        NotifyIconData d;
        d.window = window;
        d.flags = kNifMessage | kNifIcon | kNifTip;
        d.callbackMessage = kCallback;
        d.icon = LoadTrayIcon(105);
        // Two pixels in R, G, B, A order: the first is red 10, green 20, blue 30, alpha 40. All
        // bytes differ, so a swapped channel shows up when the panel reads the picture back.
        const std::uint8_t rgba[] = {10, 20, 30, 40, 50, 60, 70, 80};
        ASSERT_TRUE(SetTrayIconPicture(d.icon, rgba, 2, 1));
        TrayFillText(d.tip, std::size(d.tip), tip);
        ASSERT_TRUE(ShellNotifyIcon(kNimAdd, d));
    }

    // Only fills in the structure; the caller sets the fields that the flags name and passes it to
    // ShellNotifyIcon itself.
    NotifyIconData Modify(std::uint32_t flags)
    {
        NotifyIconData d;
        d.window = window;
        d.flags = flags;
        return d;
    }

    PrivateBus bus;
    std::unique_ptr<ScopedVariable> address;
    WindowHandle window = 0;
    TraySeen seen;
};

TEST_F(TrayOnTheBus, RegistersAndAPanelReadsItsLookMenuAndClicks)
{
    StandIn watcher(bus.Address(), [this](DBusConnection*, DBusMessage* m) { return TrayWatcher(seen, m); });
    ASSERT_TRUE(watcher.Ok());
    // The name is owned before the icon is added, so the tray finds a watcher at its first
    // attempt. The last test of this fixture covers the opposite order.
    ASSERT_TRUE(watcher.Own("org.kde.StatusNotifierWatcher"));
    AddIcon(u"Tarvo_Land - online");
    std::string item;
    ASSERT_TRUE(TstPumpUntil(
        [&]
        {
            std::lock_guard<std::mutex> lock(seen.mutex);
            // Copied under the lock. This is the bus name the tray registered, and the panel's
            // calls below are all addressed to it.
            item = seen.registered;
            return !item.empty();
        }));
    // rfind with position 0 matches only at the start, so this tests for a prefix.
    EXPECT_EQ(item.rfind("org.kde.StatusNotifierItem-", 0), 0u) << item;
    // The watcher notes the name before its reply goes out, so the tray may log its success only
    // later; hence a second wait.
    EXPECT_TRUE(TstPumpUntil(
        [&] { return !g_trayLines.empty() && g_trayLines.back().find("registered") != std::string::npos; }));

    // The panel's part. It has no handler because it only makes calls.
    StandIn host(bus.Address(), nullptr);
    ASSERT_TRUE(host.Ok());
    {
        // The picture in the bus's form: A, R, G, B per pixel.
        TrayProperty p;
        TrayGetProperty(host, item, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "IconPixmap", p);
        DBusMessageIter array, entry, bytes;
        ASSERT_EQ(dbus_message_iter_get_arg_type(&p.value), DBUS_TYPE_ARRAY);
        // IconPixmap is an array of structs of width, height and bytes, so each level needs an
        // iterator of its own.
        dbus_message_iter_recurse(&p.value, &array);
        ASSERT_EQ(dbus_message_iter_get_arg_type(&array), DBUS_TYPE_STRUCT);
        dbus_message_iter_recurse(&array, &entry);
        dbus_int32_t w = 0, h = 0;
        dbus_message_iter_get_basic(&entry, &w);
        dbus_message_iter_next(&entry);
        dbus_message_iter_get_basic(&entry, &h);
        dbus_message_iter_next(&entry);
        EXPECT_EQ(w, 2);
        EXPECT_EQ(h, 1);
        dbus_message_iter_recurse(&entry, &bytes);
        const std::uint8_t* data = nullptr;
        int n = 0;
        // data points into the answer held by p, so it is compared before p goes out of scope. 2 x
        // 1 pixels of 4 bytes make the 8 expected below.
        dbus_message_iter_get_fixed_array(&bytes, &data, &n);
        ASSERT_EQ(n, 8);
        EXPECT_EQ(std::vector<std::uint8_t>(data, data + n),
                  (std::vector<std::uint8_t>{40, 10, 20, 30, 80, 50, 60, 70}));
    }
    {
        TrayProperty p;
        TrayGetProperty(host, item, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "ToolTip", p);
        DBusMessageIter tip;
        dbus_message_iter_recurse(&p.value, &tip);
        // A tooltip holds an icon name, an array of pictures, a title and a text. This call passes
        // the name and the explicit step passes the pictures, which leaves the window's title and
        // then the icon's tip.
        TrayStringAt(&tip);
        dbus_message_iter_next(&tip);
        EXPECT_EQ(TrayStringAt(&tip), "Tarvo Land");
        EXPECT_EQ(TrayStringAt(&tip), "Tarvo_Land - online");
    }
    const struct
    {
        bool hidden;
        const char* status;
    } states[] = {{false, "Active"}, {true, "Passive"}, {false, "Active"}};
    for (const auto& s : states)
    {
        SCOPED_TRACE(s.status);
        NotifyIconData d = Modify(kNifState);
        // The mask picks the bits of state that count. With kNisHidden in the mask, a state of 0
        // means "show"; the third case relies on that to bring the hidden icon back.
        d.stateMask = kNisHidden;
        d.state = s.hidden ? std::uint32_t(kNisHidden) : 0u;
        ASSERT_TRUE(ShellNotifyIcon(kNimModify, d));
        TrayProperty p;
        TrayGetProperty(host, item, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Status", p);
        EXPECT_EQ(TrayStringAt(&p.value), s.status);
    }

    // The menu: the root holds one item, labelled with the tip (a plain '_' doubled).
    DBusMessage* call = TrayMethodCall(item, "/MenuBar", "com.canonical.dbusmenu", "GetLayout");
    {
        // In the menu protocol, parent 0 is the root, depth -1 asks for the whole tree, and an
        // empty list of names asks for every property.
        dbus_int32_t parent = 0, depth = -1;
        const char** none = nullptr;
        dbus_message_append_args(call, DBUS_TYPE_INT32, &parent, DBUS_TYPE_INT32, &depth, DBUS_TYPE_ARRAY,
                                 DBUS_TYPE_STRING, &none, 0, DBUS_TYPE_INVALID);
    }
    DBusMessage* layout = TrayCallWhilePumping(host, call);
    ASSERT_TRUE(layout);
    ASSERT_EQ(dbus_message_get_type(layout), DBUS_MESSAGE_TYPE_METHOD_RETURN);
    {
        DBusMessageIter it, root, children, child, node, props, entry, value;
        dbus_message_iter_init(layout, &it);
        dbus_message_iter_next(&it); // revision
        dbus_message_iter_recurse(&it, &root);
        dbus_message_iter_next(&root); // id 0
        dbus_message_iter_next(&root); // properties
        dbus_message_iter_recurse(&root, &children);
        ASSERT_EQ(dbus_message_iter_get_arg_type(&children), DBUS_TYPE_VARIANT);
        // Each child is a struct wrapped in a variant, so it takes two steps inward: this one
        // opens the variant, the next the struct.
        dbus_message_iter_recurse(&children, &child);
        dbus_message_iter_recurse(&child, &node);
        dbus_int32_t id = 0;
        dbus_message_iter_get_basic(&node, &id);
        EXPECT_EQ(id, 1);
        dbus_message_iter_next(&node);
        dbus_message_iter_recurse(&node, &props);
        std::string label;
        for (; dbus_message_iter_get_arg_type(&props) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&props))
        {
            dbus_message_iter_recurse(&props, &entry);
            // Reading the key also moves entry on to the value, which is a variant of its own.
            // Other properties are skipped, and an item without a label leaves the string empty
            // and fails the check below.
            if (TrayStringAt(&entry) != "label") continue;
            dbus_message_iter_recurse(&entry, &value);
            label = TrayStringAt(&value);
        }
        // Menus read a single '_' as the mark of an access key, so the tip's own underscore has to
        // be doubled to be shown.
        EXPECT_EQ(label, "Tarvo__Land - online");
        dbus_message_iter_next(&children);
        EXPECT_EQ(dbus_message_iter_get_arg_type(&children), DBUS_TYPE_INVALID) << "one item only";
    }
    dbus_message_unref(layout);

    // The panel's clicks reach the window as the icon's callback message.
    const struct
    {
        const char* path;
        const char* interface;
        const char* member;
        std::vector<std::intptr_t> notifications;
    } clicks[] = {
        {"/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate", {kWmLButtonDown, kWmLButtonUp}},
        {"/StatusNotifierItem", "org.kde.StatusNotifierItem", "ContextMenu", {kWmRButtonDown, kWmRButtonUp}},
        {"/MenuBar", "com.canonical.dbusmenu", "Event", {kWmLButtonDown, kWmLButtonUp}},
    };
    for (const auto& c : clicks)
    {
        SCOPED_TRACE(c.member);
        g_trayNotifications.clear();
        DBusMessage* m = TrayMethodCall(item, c.path, c.interface, c.member);
        dbus_int32_t x = 5, y = 7;
        // Event takes an id, a kind, a variant and a time. dbus_message_append_args cannot write a
        // variant, so this call is built with iterators; the id is that of the one menu item found
        // above.
        if (std::strcmp(c.member, "Event") == 0)
        {
            const dbus_int32_t id = 1;
            const char* kind = "clicked";
            DBusMessageIter it, v;
            dbus_message_iter_init_append(m, &it);
            dbus_message_iter_append_basic(&it, DBUS_TYPE_INT32, &id);
            dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &kind);
            dbus_message_iter_open_container(&it, DBUS_TYPE_VARIANT, "i", &v);
            dbus_message_iter_append_basic(&v, DBUS_TYPE_INT32, &x);
            // The variant must be closed before the message can take the time after it.
            dbus_message_iter_close_container(&it, &v);
            const dbus_uint32_t time = 0;
            dbus_message_iter_append_basic(&it, DBUS_TYPE_UINT32, &time);
        }
        else
            dbus_message_append_args(m, DBUS_TYPE_INT32, &x, DBUS_TYPE_INT32, &y, DBUS_TYPE_INVALID);
        DBusMessage* answer = TrayCallWhilePumping(host, m);
        ASSERT_TRUE(answer);
        EXPECT_EQ(dbus_message_get_type(answer), DBUS_MESSAGE_TYPE_METHOD_RETURN);
        dbus_message_unref(answer);
        // The reply to the call does not prove that the window has had its messages, so the test
        // pumps until enough have come. The full comparison then checks their order and that no
        // extra one came with them.
        EXPECT_TRUE(TstPumpUntil([&] { return g_trayNotifications.size() >= c.notifications.size(); }));
        EXPECT_EQ(g_trayNotifications, c.notifications);
    }

    // A call with arguments of the wrong types is refused; nothing reaches the window.
    g_trayNotifications.clear();
    // Activate takes two integers; this call carries one string instead.
    DBusMessage* bad = TrayMethodCall(item, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate");
    const char* text = "x";
    dbus_message_append_args(bad, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID);
    DBusMessage* refused = TrayCallWhilePumping(host, bad);
    ASSERT_TRUE(refused);
    EXPECT_STREQ(dbus_message_get_error_name(refused), DBUS_ERROR_INVALID_ARGS);
    dbus_message_unref(refused);
    EXPECT_TRUE(g_trayNotifications.empty());
}

TEST_F(TrayOnTheBus, BalloonIsANotificationAndItsEndComesBack)
{
    StandIn watcher(bus.Address(),
                    [this](DBusConnection* c, DBusMessage* m)
                    {
                        // One connection plays both services: a message that is not a registration
                        // falls through to the notification server.
                        if (DBusMessage* a = TrayWatcher(seen, m)) return a;
                        return TrayNotifications(seen, c, m);
                    });
    ASSERT_TRUE(watcher.Ok());
    ASSERT_TRUE(watcher.Own("org.kde.StatusNotifierWatcher"));
    ASSERT_TRUE(watcher.Own("org.freedesktop.Notifications"));
    AddIcon(u"Tip");

    // The server's signals for notification id; the icon's window gets the balloon's end.
    const struct
    {
        // reason is sent only with NotificationClosed, where 1 means the notification expired and
        // 2 that the user dismissed it. These come back as 0x404 and 0x403, and a click on the
        // balloon as 0x405.
        const char* signal;
        dbus_uint32_t reason;
        std::intptr_t notification;
    } ends[] = {
        {"ActionInvoked", 0, 0x405}, {"NotificationClosed", 1, 0x404}, {"NotificationClosed", 2, 0x403}};
    int shown = 0;
    for (const auto& e : ends)
    {
        SCOPED_TRACE(e.notification);
        NotifyIconData d = Modify(kNifInfo);
        TrayFillText(d.infoTitle, std::size(d.infoTitle), u"New message");
        TrayFillText(d.info, std::size(d.info), u"Rowan: <b>hi</b> & bye");
        d.timeout = 5000;
        ASSERT_TRUE(ShellNotifyIcon(kNimModify, d));
        ++shown;
        ASSERT_TRUE(TstPumpUntil(
            [&]
            {
                std::lock_guard<std::mutex> lock(seen.mutex);
                return seen.notifications == shown;
            }));
        {
            std::lock_guard<std::mutex> lock(seen.mutex);
            EXPECT_EQ(seen.summary, "New message");
            EXPECT_EQ(seen.body, "Rowan: &lt;b&gt;hi&lt;/b&gt; &amp; bye"); // shown as typed, not as markup
            EXPECT_EQ(seen.timeout, 5000);
            ASSERT_FALSE(seen.actions.empty());
            EXPECT_EQ(seen.actions[0], "default");
        }
        // The server answered id shown + 6; the tray knows it once the answer is in.
        const dbus_uint32_t id = dbus_uint32_t(shown + 6);
        // Emptied before the signals go out, so that what is found afterwards was caused by them.
        g_trayNotifications.clear();
        // Both signals start with the notification's id; ActionInvoked goes on with the key of the
        // action, NotificationClosed with the reason.
        auto signal = [&](dbus_uint32_t forId)
        {
            DBusMessage* s = dbus_message_new_signal("/org/freedesktop/Notifications",
                                                     "org.freedesktop.Notifications", e.signal);
            if (std::strcmp(e.signal, "ActionInvoked") == 0)
            {
                const char* key = "default";
                dbus_message_append_args(s, DBUS_TYPE_UINT32, &forId, DBUS_TYPE_STRING, &key,
                                         DBUS_TYPE_INVALID);
            }
            else
                dbus_message_append_args(s, DBUS_TYPE_UINT32, &forId, DBUS_TYPE_UINT32, &e.reason,
                                         DBUS_TYPE_INVALID);
            watcher.Send(s);
        };
        // In the first round this is id 107 against the tray's own 7. The bus keeps the order of
        // one sender's messages, so the foreign signal is delivered before the real one.
        signal(id + 100); // another program's notification
        signal(id);
        ASSERT_TRUE(TstPumpUntil([&] { return !g_trayNotifications.empty(); }));
        EXPECT_EQ(g_trayNotifications, std::vector<std::intptr_t>{e.notification});
        // The end of the balloon must also clear its text from the icon's stored state, not just
        // notify the window.
        auto state = GetTrayIconState(window, 0);
        ASSERT_TRUE(state);
        EXPECT_TRUE(state->balloonText.empty());
    }
}

TEST_F(TrayOnTheBus, WithoutAWatcherOneLineThenRegistersWhenOneComes)
{
    AddIcon(u"Tip");
    // The first line is the add itself and the second the missing watcher, so two lines are enough
    // to wait for.
    ASSERT_TRUE(TstPumpUntil([&] { return g_trayLines.size() >= 2; }));
    EXPECT_EQ(g_trayLines[1].rfind("2 tray: no status notifier watcher", 0), 0u) << g_trayLines[1];

    // No icon call follows from here on: the tray has to notice the new owner of the name by
    // itself and register the icon it already has.
    StandIn watcher(bus.Address(), [this](DBusConnection*, DBusMessage* m) { return TrayWatcher(seen, m); });
    ASSERT_TRUE(watcher.Ok());
    ASSERT_TRUE(watcher.Own("org.kde.StatusNotifierWatcher"));
    EXPECT_TRUE(TstPumpUntil(
        [&]
        {
            std::lock_guard<std::mutex> lock(seen.mutex);
            return !seen.registered.empty();
        }));
    // The bus was there all along, so a missing watcher must not be reported as a missing bus.
    for (const std::string& line : g_trayLines)
        EXPECT_EQ(line.find("2 tray: no session bus"), std::string::npos);
}

// A plain TEST without the fixture, so no private bus is started. Nothing is pumped before the log
// is detached either, so each line has to come from the ShellNotifyIcon calls themselves.
TEST(TrayLog, NoBusOneLineAndEachChangeOnce)
{
    // The test programs' bus address names no bus.
    WindowHandle window = CreateAppWindow(u"w", 10, 10, 320, 200, TrayProc, false);
    ASSERT_NE(window, 0u);
    g_trayLines.clear();
    SetTrayLog(&TrayLines);
    NotifyIconData d;
    d.window = window;
    d.flags = kNifMessage | kNifTip;
    d.callbackMessage = kCallback;
    TrayFillText(d.tip, std::size(d.tip), u"Tarvo Land - connecting...");
    ASSERT_TRUE(ShellNotifyIcon(kNimAdd, d));
    // The frame timer's tick sets the same tip again and again.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(ShellNotifyIcon(kNimModify, d));
    TrayFillText(d.tip, std::size(d.tip), u"Tarvo Land - online");
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(ShellNotifyIcon(kNimModify, d));
    ASSERT_TRUE(ShellNotifyIcon(kNimDelete, d));
    SetTrayLog(nullptr);
    DestroyAppWindow(window);
    DiscardMessages();

    // The add gives its own line and the one about the bus, the five repeats give none, the new
    // tip gives one for its three calls, and the delete gives one: 2 + 0 + 1 + 1 = 4. Checked
    // after the clean-up, so a failure here leaves no window or log function behind.
    ASSERT_EQ(g_trayLines.size(), 4u) << ::testing::PrintToString(g_trayLines);
    EXPECT_EQ(g_trayLines[0],
              "1 tray: add icon 0 tip \"Tarvo Land - connecting...\" hidden 0 balloon \"\" \"\"");
    EXPECT_EQ(g_trayLines[1].rfind("2 tray: no session bus", 0), 0u) << g_trayLines[1];
    EXPECT_EQ(g_trayLines[2], "1 tray: modify icon 0 tip \"Tarvo Land - online\" hidden 0 balloon \"\" \"\"");
    EXPECT_EQ(g_trayLines[3], "1 tray: icon 0 removed");
}
} // namespace
