#include "port/desktop/desktop_dialogs.h"
#include "support/private_bus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

// Without the portal (the test programs' bus address names no bus) and without zenity on the search
// path every dialog answers cancel and says why.
TEST(DesktopDialogs, NoDialogProgramCancels)
{
    const char* old = std::getenv("PATH");
    // Copied before setenv, which may overwrite or free what getenv points to. A PATH that was
    // unset comes back as an empty one.
    const std::string saved = old ? old : "";
    setenv("PATH", "/nonexistent-folder", 1);
    port::desktop::FileDialogRequest request;
    request.filters.push_back({u"All Files (*.*)", u"*.*"});
    port::desktop::FileDialogResult result;
    EXPECT_FALSE(port::desktop::ShowFileDialog(request, result));
    EXPECT_TRUE(result.path.empty());
    // The reason is what tells a dialog that could not be shown from one the user cancelled; both
    // return false with an empty path.
    EXPECT_FALSE(result.unavailable.empty());
    setenv("PATH", saved.c_str(), 1);
}

namespace
{
// What the stand-in portal was asked, and what it answers.
struct PortalStandIn
{
    // Guards all the fields below: the test sets the answer and reads the record while the handler
    // may run on the service's thread.
    std::mutex mutex;
    std::string method, title, folder, name, firstFilter, firstPattern;
    dbus_uint32_t response = 0;
    std::string uri;

    // Records the call's arguments, sends the Response signal and returns the method's reply. Null
    // means the call is not one of the two chooser methods.
    DBusMessage* Answer(DBusConnection* c, DBusMessage* m)
    {
        const bool open = dbus_message_is_method_call(m, "org.freedesktop.portal.FileChooser", "OpenFile");
        if (!open && !dbus_message_is_method_call(m, "org.freedesktop.portal.FileChooser", "SaveFile")) return nullptr;
        std::lock_guard<std::mutex> lock(mutex);
        method = open ? "OpenFile" : "SaveFile";
        DBusMessageIter it, options, entry, value;
        dbus_message_iter_init(m, &it);
        dbus_message_iter_next(&it); // parent window
        const char* text = nullptr;
        // libdbus hands out a pointer into the message, so the text is copied into a string that
        // outlives it.
        dbus_message_iter_get_basic(&it, &text);
        title = text;
        dbus_message_iter_next(&it);
        std::string token;
        // The options are a dictionary of string keys to variants: one recursion enters the entry,
        // and a second one on its value opens the variant.
        dbus_message_iter_recurse(&it, &options);
        for (; dbus_message_iter_get_arg_type(&options) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&options))
        {
            dbus_message_iter_recurse(&options, &entry);
            const char* key = nullptr;
            dbus_message_iter_get_basic(&entry, &key);
            dbus_message_iter_next(&entry);
            dbus_message_iter_recurse(&entry, &value);
            const std::string k = key;
            if (k == "handle_token" || k == "current_name")
            {
                dbus_message_iter_get_basic(&value, &text);
                (k == "handle_token" ? token : name) = text;
            }
            else if (k == "current_folder")
            {
                DBusMessageIter bytes;
                dbus_message_iter_recurse(&value, &bytes);
                const char* data = nullptr;
                int n = 0;
                // The folder travels as a byte array, not as a string. Assigning by count keeps
                // the terminating zero, so /tmp is recorded as 5 bytes.
                dbus_message_iter_get_fixed_array(&bytes, &data, &n);
                folder.assign(data, std::size_t(n));
            }
            else if (k == "filters")
            {
                DBusMessageIter list, filter, patterns, pattern;
                dbus_message_iter_recurse(&value, &list);
                // Each filter is a name and an array of (kind, pattern) pairs. Only the first of
                // each is read, so "*.png;*.jpg" under Pictures leaves "*.png". The walk needs at
                // least one filter with one pattern, as it does not test for an empty array.
                dbus_message_iter_recurse(&list, &filter);
                dbus_message_iter_get_basic(&filter, &text);
                firstFilter = text;
                dbus_message_iter_next(&filter);
                dbus_message_iter_recurse(&filter, &patterns);
                dbus_message_iter_recurse(&patterns, &pattern);
                dbus_message_iter_next(&pattern); // the kind
                dbus_message_iter_get_basic(&pattern, &text);
                firstPattern = text;
            }
        }
        // The request object as the portal names it: the caller's name without ':', '.' as '_'.
        std::string sender = dbus_message_get_sender(m) + 1;
        // A caller :1.7 has lost its colon above and becomes 1_7 here, since an object path may
        // not contain a dot.
        for (char& ch : sender)
            if (ch == '.') ch = '_';
        // Built only from the caller's name and its own token, so the caller can work out the same
        // path and listen on it before it makes the call.
        const std::string handle = "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
        // The answer's signal may well come before the call's return.
        DBusMessage* signal = dbus_message_new_signal(handle.c_str(), "org.freedesktop.portal.Request", "Response");
        DBusMessageIter out, results, result, uris, list;
        dbus_message_iter_init_append(signal, &out);
        dbus_message_iter_append_basic(&out, DBUS_TYPE_UINT32, &response);
        dbus_message_iter_open_container(&out, DBUS_TYPE_ARRAY, "{sv}", &results);
        // With no address the results stay an empty dictionary, which is still a complete signal
        // body.
        if (!uri.empty())
        {
            // For strings libdbus wants the address of a char pointer, hence the named variables
            // here and for the path below.
            const char* key = "uris";
            const char* u = uri.c_str();
            dbus_message_iter_open_container(&results, DBUS_TYPE_DICT_ENTRY, nullptr, &result);
            dbus_message_iter_append_basic(&result, DBUS_TYPE_STRING, &key);
            dbus_message_iter_open_container(&result, DBUS_TYPE_VARIANT, "as", &uris);
            dbus_message_iter_open_container(&uris, DBUS_TYPE_ARRAY, "s", &list);
            dbus_message_iter_append_basic(&list, DBUS_TYPE_STRING, &u);
            // Containers close from the innermost outwards; a parent cannot be closed or appended
            // to while its child is open.
            dbus_message_iter_close_container(&uris, &list);
            dbus_message_iter_close_container(&result, &uris);
            dbus_message_iter_close_container(&results, &result);
        }
        dbus_message_iter_close_container(&out, &results);
        dbus_connection_send(c, signal, nullptr);
        // The connection keeps its own reference to a queued message, so this one is given up
        // here.
        dbus_message_unref(signal);
        DBusMessage* reply = dbus_message_new_method_return(m);
        const char* path = handle.c_str();
        dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &path, DBUS_TYPE_INVALID);
        return reply;
    }
};
} // namespace

TEST(DesktopDialogs, PortalChooserAnswersWithTheFileOrACancel)
{
    test_bus::PrivateBus bus;
    ASSERT_TRUE(bus.Error().empty()) << bus.Error() << " (scripts/setup --test installs dbus-daemon)";
    test_bus::ScopedVariable session("DBUS_SESSION_BUS_ADDRESS", bus.Address());
    // Declared before the service, whose handler refers to it, so that it is destroyed after the
    // service.
    PortalStandIn portal;
    test_bus::StandIn service(bus.Address(), [&](DBusConnection* c, DBusMessage* m) { return portal.Answer(c, m); });
    ASSERT_TRUE(service.Ok());
    ASSERT_TRUE(service.Own("org.freedesktop.portal.Desktop"));

    // In the chosen rows %20 becomes a space, the localhost part is dropped and slashes turn into
    // backslashes. The last two rows report success with response 0 and are refused for their
    // address alone.
    const struct
    {
        bool save;
        dbus_uint32_t response;
        const char* uri;
        bool chosen;
        std::u16string path;
    } cases[] = {
        {false, 0, "file:///tmp/a%20picture.png", true, u"\\tmp\\a picture.png"},
        {true, 0, "file://localhost/tmp/out.txt", true, u"\\tmp\\out.txt"},
        {false, 1, "", false, u""},                          // the user cancelled
        {false, 0, "https://example.org/a.png", false, u""}, // not a local file
        {false, 0, "file:///tmp/a%00b", false, u""},         // a zero inside the name
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.uri);
        {
            // The inner block releases the lock before the dialog runs. Holding it longer would
            // block the handler, and the dialog would wait for an answer that cannot come.
            std::lock_guard<std::mutex> lock(portal.mutex);
            portal.response = c.response;
            portal.uri = c.uri;
        }
        port::desktop::FileDialogRequest request;
        request.save = c.save;
        request.title = u"Choose a picture";
        request.initial_folder = u"\\tmp";
        request.initial_file = u"face.png";
        request.filters = {{u"Pictures", u"*.png;*.jpg"}, {u"All Files (*.*)", u"*.*"}};
        port::desktop::FileDialogResult result;
        EXPECT_EQ(port::desktop::ShowFileDialog(request, result), c.chosen);
        EXPECT_EQ(result.path, c.path);
        // The portal was reached in each row, so even a cancel or a refused address gives no
        // reason of unavailability.
        EXPECT_TRUE(result.unavailable.empty());
        std::lock_guard<std::mutex> lock(portal.mutex);
        EXPECT_EQ(portal.method, c.save ? "SaveFile" : "OpenFile");
        EXPECT_EQ(portal.title, "Choose a picture");
        EXPECT_EQ(portal.folder, std::string("/tmp", 5)); // with its terminating zero
        // A suggested name is expected only when saving; an open request has to leave it out
        // although initial_file is set.
        EXPECT_EQ(portal.name, c.save ? "face.png" : "");
        EXPECT_EQ(portal.firstFilter, "Pictures");
        EXPECT_EQ(portal.firstPattern, "*.png");
        // The handler writes name only when the option is present, so face.png from the save row
        // would otherwise show up in the open row after it.
        portal.name.clear();
    }
}

// The program ends while the portal's dialog waits for the user: the cancel closes its request at
// the portal and the dialog answers cancel.
TEST(DesktopDialogs, ACancelClosesThePortalsRequestThatWaits)
{
    test_bus::PrivateBus bus;
    ASSERT_TRUE(bus.Error().empty()) << bus.Error() << " (scripts/setup --test installs dbus-daemon)";
    test_bus::ScopedVariable session("DBUS_SESSION_BUS_ADDRESS", bus.Address());
    // The portal takes the call and shows its dialog; the user never answers.
    std::mutex mutex;
    // Empty means not yet: handle is filled when the chooser call arrives, closed when a Close
    // call does.
    std::string handle, closed;
    test_bus::StandIn service(bus.Address(),
                              [&](DBusConnection*, DBusMessage* m) -> DBusMessage*
                              {
                                  std::lock_guard<std::mutex> lock(mutex);
                                  if (dbus_message_is_method_call(m, "org.freedesktop.portal.Request", "Close"))
                                  {
                                      // The path a Close is called on is what tells which request
                                      // it ends.
                                      closed = dbus_message_get_path(m);
                                      return dbus_message_new_method_return(m);
                                  }
                                  if (!dbus_message_is_method_call(m, "org.freedesktop.portal.FileChooser", "OpenFile"))
                                      return nullptr;
                                  DBusMessageIter it, options, entry, value;
                                  dbus_message_iter_init(m, &it);
                                  // Steps over the parent window and then the title, to reach the
                                  // options.
                                  dbus_message_iter_next(&it);
                                  dbus_message_iter_next(&it);
                                  dbus_message_iter_recurse(&it, &options);
                                  std::string token;
                                  for (; dbus_message_iter_get_arg_type(&options) == DBUS_TYPE_DICT_ENTRY;
                                       dbus_message_iter_next(&options))
                                  {
                                      dbus_message_iter_recurse(&options, &entry);
                                      const char* key = nullptr;
                                      dbus_message_iter_get_basic(&entry, &key);
                                      dbus_message_iter_next(&entry);
                                      dbus_message_iter_recurse(&entry, &value);
                                      const char* text = nullptr;
                                      if (std::string(key) == "handle_token")
                                      {
                                          dbus_message_iter_get_basic(&value, &text);
                                          token = text;
                                      }
                                  }
                                  std::string sender = dbus_message_get_sender(m) + 1;
                                  for (char& ch : sender)
                                      if (ch == '.') ch = '_';
                                  handle = "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
                                  DBusMessage* reply = dbus_message_new_method_return(m);
                                  const char* path = handle.c_str();
                                  dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &path, DBUS_TYPE_INVALID);
                                  // The reply names the request but no Response signal follows, so
                                  // the dialog is left waiting until it is cancelled.
                                  return reply;
                              });
    ASSERT_TRUE(service.Ok());
    ASSERT_TRUE(service.Own("org.freedesktop.portal.Desktop"));

    // -1 stands for no answer yet, 1 for a chosen file and 0 for a cancel.
    std::atomic<int> answer{-1};
    // ShowFileDialog blocks until it has an answer, so it gets its own thread and this one stays
    // free to cancel it.
    std::thread dialog(
        [&]
        {
            port::desktop::FileDialogRequest request;
            port::desktop::FileDialogResult result;
            answer = port::desktop::ShowFileDialog(request, result) ? 1 : 0;
        });
    // A failure guard only: the dialog shows as soon as the portal has the call.
    const auto shown = [&]
    {
        // Locked anew for each look and released during the sleep, so the handler can get in to
        // store the path.
        std::lock_guard<std::mutex> lock(mutex);
        return !handle.empty();
    };
    for (int i = 0; i < 30000 && !shown(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(shown());
    // Comes only after the portal has the call, so there is a request to close.
    port::desktop::CancelFileDialogs();
    // The join returns only if the cancel ended the wait, and after it the answer is final.
    dialog.join();
    EXPECT_EQ(answer.load(), 0);
    // The close reaches the portal's own thread after the dialog has answered.
    const auto closedNow = [&]
    {
        std::lock_guard<std::mutex> lock(mutex);
        return !closed.empty();
    };
    for (int i = 0; i < 30000 && !closedNow(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::lock_guard<std::mutex> lock(mutex);
    // Equal paths show that the Close went to the very request the portal named, which was built
    // from the dialog's own token.
    EXPECT_EQ(closed, handle);
}
