// Implements desktop_portal.h.
#include "port/desktop/desktop_portal.h"
#include "port/desktop/desktop_bus.h"
#include "port/kernel/kernel_files.h"

#include <dbus/dbus.h>

#include <atomic>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace port::desktop
{

namespace
{
// The well-known bus name, object path and interfaces that the calls and the signal match below
// are built from. kPortalPath is also the root of the request paths that RequestPath composes.
constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kChooser = "org.freedesktop.portal.FileChooser";
constexpr const char* kRequest = "org.freedesktop.portal.Request";

// Shared by dialogs on every thread, hence atomic. It is raised before use, so the first dialog
// gets 1, and no two dialogs of a process share a token or a request path until it wraps.
std::atomic<unsigned> g_portalToken{0};

// One entry of the options: the key and a variant that put fills.
template <typename Put> void PutOption(DBusMessageIter* dict, const char* key, const char* signature, Put put)
{
    // Containers close in the reverse order of opening, each through the iterator of its parent.
    // The put callback must append exactly one complete value of the given signature, because the
    // variant has already declared that type.
    DBusMessageIter entry, value;
    dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    BusPutString(&entry, key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &value);
    put(&value);
    dbus_message_iter_close_container(&entry, &value);
    dbus_message_iter_close_container(dict, &entry);
}

// (sa(us)): the description and its patterns ("*.png;*.jpg"), each a glob (kind 0).
void PutFilter(DBusMessageIter* it, const std::pair<std::u16string, std::u16string>& filter)
{
    DBusMessageIter f, patterns, pattern;
    dbus_message_iter_open_container(it, DBUS_TYPE_STRUCT, nullptr, &f);
    BusPutString(&f, kernel::Utf16ToUtf8(filter.first));
    dbus_message_iter_open_container(&f, DBUS_TYPE_ARRAY, "(us)", &patterns);
    const std::string all = kernel::Utf16ToUtf8(filter.second);
    std::size_t start = 0;
    // Splits at the semicolons. For "*.png;*.jpg" (11 characters) the pieces run 0 to 5 and 6 to
    // 11; the second search finds nothing and is clamped to the size, so start becomes 12 and the
    // loop ends.
    while (start <= all.size())
    {
        const std::size_t end = std::min(all.find(';', start), all.size());
        const std::string one = all.substr(start, end - start);
        // A doubled or trailing semicolon gives an empty piece, which adds no pattern; an empty
        // list leaves the array empty but still well formed.
        if (!one.empty())
        {
            const dbus_uint32_t glob = 0;
            dbus_message_iter_open_container(&patterns, DBUS_TYPE_STRUCT, nullptr, &pattern);
            dbus_message_iter_append_basic(&pattern, DBUS_TYPE_UINT32, &glob);
            BusPutString(&pattern, one);
            dbus_message_iter_close_container(&patterns, &pattern);
        }
        start = end + 1;
    }
    dbus_message_iter_close_container(&f, &patterns);
    dbus_message_iter_close_container(it, &f);
}

// ay holding the text and its terminating zero, as the portal takes folders.
void PutBytes(DBusMessageIter* it, const std::string& text)
{
    DBusMessageIter bytes;
    dbus_message_iter_open_container(it, DBUS_TYPE_ARRAY, "y", &bytes);
    // libdbus takes the address of a pointer to the elements, so the data pointer needs a variable
    // of its own. The length is size() + 1 to take in the zero that c_str() guarantees.
    const char* data = text.c_str();
    dbus_message_iter_append_fixed_array(&bytes, DBUS_TYPE_BYTE, &data, int(text.size() + 1));
    dbus_message_iter_close_container(it, &bytes);
}

// The value 0 to 15 of a hexadecimal digit in either case, or -1, which FilePathOfUri uses to
// recognise a bad escape.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "file:///a%20b" -> "/a b"; false for another scheme, a remote host or a bad escape.
bool FilePathOfUri(const std::string& uri, std::string& path)
{
    const std::string scheme = "file://";
    if (uri.compare(0, scheme.size(), scheme) != 0) return false;
    std::string rest = uri.substr(scheme.size());
    // Both forms of a local address end up starting with the path's slash. Any other host leaves a
    // first character that is not a slash and is refused by the next check.
    if (rest.compare(0, 9, "localhost") == 0) rest.erase(0, 9);
    if (rest.empty() || rest[0] != '/') return false;
    path.clear();
    for (std::size_t i = 0; i < rest.size(); ++i)
    {
        if (rest[i] != '%')
        {
            path += rest[i];
            continue;
        }
        // Both digits must lie inside the string before they are read; a cut-off escape leaves -1,
        // which also keeps the second digit from being looked at.
        const int high = i + 2 < rest.size() ? HexDigit(rest[i + 1]) : -1;
        const int low = high >= 0 ? HexDigit(rest[i + 2]) : -1;
        // "%00" is refused too, since a zero byte would end the path early for any call that takes
        // a C string.
        if (low < 0 || (high == 0 && low == 0)) return false;
        // Escapes stand for bytes, not characters: "%C3" gives 12 * 16 + 3 = 195, and a UTF-8
        // character is put together from several of them. The index then skips the two digits, and
        // the loop steps past the last.
        path += char(high * 16 + low);
        i += 2;
    }
    return true;
}

// The path of the request object the portal makes for this connection and token.
std::string RequestPath(const char* uniqueName, const std::string& token)
{
    // The unique name ":1.42" loses its colon and has its dots replaced, giving "1_42", because
    // object path elements allow only letters, digits and underscores. The token has to keep to
    // the same characters.
    std::string sender = uniqueName && *uniqueName == ':' ? uniqueName + 1 : (uniqueName ? uniqueName : "");
    for (char& c : sender)
        if (c == '.') c = '_';
    return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}
} // namespace

bool PortalResponsePath(DBusMessage* response, std::string& path)
{
    DBusMessageIter it, dict, entry, value, uris;
    if (!dbus_message_iter_init(response, &it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_UINT32)
        return false;
    // Starts as a non-zero code, so only a zero actually read from the message counts as success.
    dbus_uint32_t code = 1;
    dbus_message_iter_get_basic(&it, &code);
    // The order matters: the iterator moves on to the results dictionary only after the code is
    // known to be 0, and recursing is valid only once the type is confirmed.
    if (code != 0 || !dbus_message_iter_next(&it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_ARRAY ||
        dbus_message_iter_get_element_type(&it) != DBUS_TYPE_DICT_ENTRY)
        return false;
    dbus_message_iter_recurse(&it, &dict);
    for (; dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&dict))
    {
        dbus_message_iter_recurse(&dict, &entry);
        if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING) continue;
        const char* key = nullptr;
        dbus_message_iter_get_basic(&entry, &key);
        // Stepping the entry's iterator moves it from the key to its variant. Entries with other
        // keys are passed over, so their order in the dictionary does not matter.
        if (std::strcmp(key, "uris") != 0 || !dbus_message_iter_next(&entry) ||
            dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_VARIANT)
            continue;
        dbus_message_iter_recurse(&entry, &value);
        if (dbus_message_iter_get_arg_type(&value) != DBUS_TYPE_ARRAY ||
            dbus_message_iter_get_element_type(&value) != DBUS_TYPE_STRING)
            return false;
        dbus_message_iter_recurse(&value, &uris);
        // An empty array has no element to read and reports an invalid type here, which counts as
        // no file.
        if (dbus_message_iter_get_arg_type(&uris) != DBUS_TYPE_STRING) return false;
        const char* uri = nullptr;
        dbus_message_iter_get_basic(&uris, &uri);
        // The string belongs to the message, so the path is copied out before the caller releases
        // it. On false the path may hold a partly decoded text and must not be used.
        return FilePathOfUri(uri, path);
    }
    return false;
}

PortalAnswer ShowPortalFileDialog(const FileDialogRequest& request, FileDialogResult& result,
                                  const std::function<bool()>& cancelled)
{
    std::string error;
    DBusConnection* c = OpenBusConnection(BusKind::Session, error);
    if (!c) return PortalAnswer::Unavailable;
    const std::string token = "tarvo" + std::to_string(::getpid()) + "_" + std::to_string(++g_portalToken);
    // The path is worked out before the call is sent, from the same token that goes into the
    // options, so the answer can be matched without waiting for the portal to name it.
    const std::string handle = RequestPath(dbus_bus_get_unique_name(c), token);
    // The answer's signal may come before the call's return: the match is in place first.
    const std::string rule =
        std::string("type='signal',interface='") + kRequest + "',member='Response',path='" + handle + "'";
    // Without an error argument this does not wait for the bus. The match still takes effect
    // first, since messages of one connection are handled in the order sent.
    dbus_bus_add_match(c, rule.c_str(), nullptr);

    // Stays Unavailable until the portal has accepted the call, so any failure before that lets
    // the caller try another way of asking.
    PortalAnswer answer = PortalAnswer::Unavailable;
    DBusMessage* call =
        dbus_message_new_method_call(kPortal, kPortalPath, kChooser, request.save ? "SaveFile" : "OpenFile");
    if (call)
    {
        DBusMessageIter it, options;
        dbus_message_iter_init_append(call, &it);
        BusPutString(&it, "");
        BusPutString(&it, kernel::Utf16ToUtf8(request.title));
        dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &options);
        // Makes the portal create the request object at the path held in handle; without it the
        // Response signal would carry a path the loop below does not accept.
        PutOption(&options, "handle_token", "s", [&](DBusMessageIter* v) { BusPutString(v, token); });
        PutOption(&options, "modal", "b",
                  [](DBusMessageIter* v)
                  {
                      const dbus_bool_t yes = TRUE;
                      dbus_message_iter_append_basic(v, DBUS_TYPE_BOOLEAN, &yes);
                  });
        if (!request.filters.empty())
        {
            PutOption(&options, "filters", "a(sa(us))",
                      [&](DBusMessageIter* v)
                      {
                          DBusMessageIter list;
                          dbus_message_iter_open_container(v, DBUS_TYPE_ARRAY, "(sa(us))", &list);
                          for (const auto& filter : request.filters) PutFilter(&list, filter);
                          dbus_message_iter_close_container(v, &list);
                      });
            // Preselects the first filter. It is written by the same PutFilter as the list's
            // entry, so the two are identical in content.
            PutOption(&options, "current_filter", "(sa(us))",
                      [&](DBusMessageIter* v) { PutFilter(v, request.filters[0]); });
        }
        if (!request.initial_folder.empty())
            PutOption(&options, "current_folder", "ay",
                      [&](DBusMessageIter* v) { PutBytes(v, kernel::NativePath(request.initial_folder)); });
        if (request.save && !request.initial_file.empty())
            PutOption(&options, "current_name", "s",
                      [&](DBusMessageIter* v) { BusPutString(v, kernel::NativePath(request.initial_file)); });
        dbus_message_iter_close_container(&it, &options);

        DBusError e;
        dbus_error_init(&e);
        // The 10 seconds limit only the portal's acceptance of the request, not the user's choice.
        // An error reply or a timeout gives null. Signals arriving meanwhile stay in the
        // connection's queue for the loop below.
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(c, call, 10000, &e);
        dbus_message_unref(call);
        dbus_error_free(&e);
        if (reply)
        {
            dbus_message_unref(reply);
            // The user takes the time they need: the wait ends with the answer, the bus's end or a
            // cancel.
            answer = PortalAnswer::Cancelled;
            // What came with the return is read first.
            bool done = false;
            // Each round empties the queue, asks about a cancel, then waits up to a second for
            // traffic. The body runs before the first wait, so an answer already queued is not
            // held back.
            do
            {
                while (DBusMessage* m = done ? nullptr : dbus_connection_pop_message(c))
                {
                    // The path is compared as well as the name, so other signals delivered to this
                    // connection are dropped.
                    if (dbus_message_is_signal(m, kRequest, "Response") &&
                        dbus_message_has_path(m, handle.c_str()))
                    {
                        std::string path;
                        if (PortalResponsePath(m, path))
                        {
                            result.path = kernel::ProgramPath(path);
                            answer = PortalAnswer::Chosen;
                        }
                        // Any Response ends the wait, even one without a usable path; the answer
                        // then remains Cancelled and the result's path is untouched.
                        done = true;
                    }
                    dbus_message_unref(m);
                }
                // Asked only after the queue has been emptied, so a choice that has already
                // arrived wins over a cancel.
                if (!done && cancelled && cancelled())
                {
                    // The portal takes its dialog down when its request is closed.
                    DBusMessage* close = dbus_message_new_method_call(kPortal, handle.c_str(), kRequest, "Close");
                    if (close)
                    {
                        dbus_connection_send(c, close, nullptr);
                        // Sending only queues the message; it has to be written out before the
                        // connection is closed below.
                        dbus_connection_flush(c);
                        dbus_message_unref(close);
                    }
                    done = true;
                }
            } while (!done && dbus_connection_read_write(c, 1000));
        }
    }
    // A private connection must be closed before its last reference is released. Closing it also
    // ends its signal match, so none is removed by hand.
    dbus_connection_close(c);
    dbus_connection_unref(c);
    return answer;
}

} // namespace port::desktop
