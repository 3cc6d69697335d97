// Desktop services of the platform object: clipboard, cursors, key state, message boxes, the
// registry, process priority and opening documents.
#include "base/os_log.h"
#include "port/kernel/kernel_crash.h"
#include "platform/os_registry.h"
#include "platform/os_windows.h"
#include "port/desktop/desktop_services.h"
#include "port/kernel/kernel_files.h"
#include "port/kernel/kernel_system.h"

#include <cerrno>
#include <cstring>
#include <thread>

namespace desk = port::desktop;

// Passes clipboard, cursor, key and message-box requests to the desktop port, and builds the
// registry, the process priority and document opening on top of the kernel port. Cursor handles
// are kept by id in a list on the object, while the registry store is opened afresh from its file
// for each call. Documents open on threads of their own: OS_OpenDocument records each thread under
// m_OpeningLock and joins those that have ended, and OS_JoinDocumentOpeners waits for the rest.
// What became of an opening shows only in the log.
int OS_Windows::OS_GetClipboardText(MOS_StringT<24, 1>& out)
{
    auto text = desk::GetClipboardText();
    // Without clipboard text out keeps its former content, so the caller must look at the return
    // value.
    if (!text) return 0;
    out = OS_ToString(*text);
    return 1;
}

int OS_Windows::OS_SetClipboardText(MOS_StringTemp text)
{
    // An empty text is refused and does not clear the clipboard. The test also keeps a negative
    // length out of the cast to size_t below.
    if (text.m_Length <= 0) return 0;
    return desk::SetClipboardText(std::u16string_view(text.m_Text, std::size_t(text.m_Length))) ? 1 : 0;
}

// Searches the kept cursors first and loads only an id seen for the first time. The list is
// changed without a lock, so calls must not overlap.
void* OS_Windows::OS_GetCursorHandle(std::int32_t id)
{
    for (const CursorEntry& e : m_Cursors)
        if (e.id == id) return e.handle;
    // A failed load is kept too, so that id hides the cursor from then on.
    void* handle = desk::LoadSystemCursor(id);
    m_Cursors.push_back(CursorEntry{handle, id});
    return handle;
}

void* OS_Windows::OS_SetCursor(std::int32_t id)
{
    // Id 0 goes straight to the null handle, with no lookup and no entry in m_Cursors.
    if (id == 0) return desk::SetCursor(nullptr);
    return desk::SetCursor(OS_GetCursorHandle(id));
}

namespace
{
// left and right choose which sides count. With (1, 0) and only the right key held the answer is
// 0, and with (0, 0) it is 0 whatever is held.
int KeyPair(int left, int right, desk::Key leftKey, desk::Key rightKey)
{
    if (left && desk::IsKeyDown(leftKey)) return 1;
    if (right && desk::IsKeyDown(rightKey)) return 1;
    return 0;
}
} // namespace

int OS_Windows::OS_IsShiftDown(int left, int right)
{
    return KeyPair(left, right, desk::Key::LeftShift, desk::Key::RightShift);
}

int OS_Windows::OS_IsControlDown(int left, int right)
{
    if (!KeyPair(left, right, desk::Key::LeftControl, desk::Key::RightControl)) return 0;
    // AltGr comes as left Ctrl with right Alt: never Ctrl.
    return desk::IsKeyDown(desk::Key::RightAlt) ? 0 : 1;
}

int OS_Windows::OS_IsAltDown(int left, int right)
{
    return KeyPair(left, right, desk::Key::LeftAlt, desk::Key::RightAlt);
}

int OS_Windows::OS_IsWindowsKeyDown(int left, int right)
{
    return KeyPair(left, right, desk::Key::LeftGui, desk::Key::RightGui);
}

int OS_Windows::OS_ShowMessageBox(int kind, int icon, MOS_StringTemp caption, MOS_StringTemp message)
{
    // A person reads the box: its paths as they lie on disk.
    const std::u16string captionOwn = port::kernel::NativePathsInText(
        std::u16string_view(caption.m_Text, std::size_t(caption.m_Length > 0 ? caption.m_Length : 0)));
    const std::u16string textOwn = port::kernel::NativePathsInText(
        std::u16string_view(message.m_Text, std::size_t(message.m_Length > 0 ? message.m_Length : 0)));
    const std::u16string_view captionText(captionOwn);
    std::u16string_view text(textOwn);
    // Replaced before the box and the log line are made, so neither goes out without a message.
    if (text.empty()) text = u"internal error";
    const bool suppress = m_CommandLine.CommandLine_HasParameter(u"-nomessagebox");
    // A wrong kind answers 7 with no box and no log line. When boxes are suppressed the kind is
    // not looked at, and the text still reaches the log.
    if (!suppress && (kind < 0 || kind > 5)) return 7;

    // Stays NotShown on the suppressed path, whose call below drops its result; that leads it into
    // the log branch and the answer 2.
    desk::BoxAnswer answer = desk::BoxAnswer::NotShown;
    if (!suppress)
    {
        // Icons other than 0 and 3 fall back to Information, so an unknown number still gives a
        // box.
        const desk::BoxIcon boxIcon = icon == 0   ? desk::BoxIcon::Warning
                                      : icon == 3 ? desk::BoxIcon::Error
                                                  : desk::BoxIcon::Information;
        // The kind is cast directly, so the enumerators of BoxButtons must follow the kinds 0..5,
        // and the range test above must come first.
        answer = desk::ShowMessageBox(desk::BoxButtons(kind), boxIcon, captionText, text, false);
    }
    else
        desk::ShowMessageBox(desk::BoxButtons::Ok, desk::BoxIcon::Information, captionText, text, true);

    if (answer == desk::BoxAnswer::NotShown)
    {
        OS_Log(OS_LOG_WARN, "OS_Windows::OS_ShowMessageBox",
               std::u16string(captionText) + u": " + std::u16string(text));
        return 2;
    }
    // The button's number: abort 0, cancel 1, ignore 2, no 3, ok 4, retry 5, yes 6; else 7.
    static constexpr desk::BoxAnswer kAnswers[] = {
        desk::BoxAnswer::Abort, desk::BoxAnswer::Cancel, desk::BoxAnswer::Ignore, desk::BoxAnswer::No,
        desk::BoxAnswer::Ok,    desk::BoxAnswer::Retry,  desk::BoxAnswer::Yes};
    // The index in kAnswers is the number returned, so the table's order is what callers depend
    // on: Yes stands at index 6 and answers 6.
    for (int code = 0; code < 7; ++code)
        if (kAnswers[code] == answer) return code;
    return 7;
}

void OS_Windows::OS_ShowLastErrorMessage()
{
    // Read before anything else, because later library calls may change errno.
    const int code = errno;
    // Leaves before OS_ShowMessageBox, so with this parameter the error text is not logged either.
    if (m_CommandLine.CommandLine_HasParameter(u"-nomessagebox")) return;
    std::u16string text;
    // The cast to unsigned char prevents sign extension: where char is signed, byte 0xE9 becomes
    // 0x00E9 and not 0xFFE9.
    for (const char* p = std::strerror(code); *p; ++p) text += char16_t(static_cast<unsigned char>(*p));
    OS_ShowMessageBox(1, 1, u"Last Error Information", OS_ToTemp(text));
}

std::u16string OS_Windows::OS_GetRegistryFile()
{
    // Asking for the location also tries to create the folder. Its text ends with a separator, so
    // the name is simply appended.
    return OS_FullName(OS_GetDataStorageLocation(OS_DATA_ROAMING)) + u"registry.des";
}

namespace
{
} // namespace

int OS_Windows::OS_GetRegistryValue(std::uint32_t root, MOS_StringTemp keyPath, MOS_StringTemp name,
                                    MOS_StringT<24, 1>& out)
{
    // Cleared first, so that out is empty on every path that answers 0, unlike in
    // OS_GetClipboardText.
    out = MOS_StringT<24, 1>();
    const std::unique_ptr<OS_Registry> store = OS_OpenRegistry(OS_GetRegistryFile());
    if (!store) return 0;
    auto value = store->Registry_Get(root, OS_ToView(keyPath), OS_ToView(name));
    if (!value) return 0;
    out = OS_ToString(*value);
    return 1;
}

int OS_Windows::OS_SetRegistryValue(std::uint32_t root, MOS_StringTemp keyPath, MOS_StringTemp name,
                                    MOS_StringTemp value)
{
    // The longest value accepted has 254 characters; a longer one is refused before the store is
    // opened.
    if (value.m_Length >= 255) return 0;
    const std::unique_ptr<OS_Registry> store = OS_OpenRegistry(OS_GetRegistryFile());
    return store && store->Registry_Set(root, OS_ToView(keyPath), OS_ToView(name), OS_ToView(value)) ? 1 : 0;
}

int OS_Windows::OS_DeleteRegistryValue(std::uint32_t root, MOS_StringTemp keyPath, MOS_StringTemp name)
{
    const std::unique_ptr<OS_Registry> store = OS_OpenRegistry(OS_GetRegistryFile());
    return store && store->Registry_Delete(root, OS_ToView(keyPath), OS_ToView(name)) ? 1 : 0;
}

namespace
{
// Indexed by priority level and read in both directions. A lower nice value means a higher
// priority.
constexpr int kNiceOfLevel[6] = {-20, -10, -5, 0, 5, 19};
} // namespace

int OS_Windows::OS_GetProcessPriority()
{
    const int nice = port::kernel::GetNice();
    for (int level = 0; level < 6; ++level)
        if (nice == kNiceOfLevel[level]) return level;
    // A nice value that is not in the table, such as 10, is reported as normal.
    return 3;
}

void OS_Windows::OS_SetProcessPriority(int level)
{
    // Guards the table index; a level out of range changes nothing.
    if (level < 0 || level > 5) return;
    port::kernel::SetNice(kNiceOfLevel[level]);
}

std::vector<std::u16string> OS_Windows::OS_GetOpenableFolders()
{
    std::vector<std::u16string> folders;
    for (std::int32_t kind : {OS_DATA_USER, OS_DATA_PICTURES, OS_DATA_LOCAL})
        folders.push_back(OS_FullName(OS_GetDataStorageLocation(kind)));
    return folders;
}

int OS_Windows::OS_OpenDocument(const MOS_FileName& file)
{
    // The file name is copied and the folders are looked up on the calling thread, because
    // OS_GetDataStorageLocation fills members of the object without a lock. The new thread shares
    // ownership of the opener, which therefore outlives this call.
    auto opener = std::make_shared<OS_W32DocumentOpener>(file, OS_GetOpenableFolders());
    auto done = std::make_shared<std::atomic<bool>>(false);
    OS_CriticalSectionGuard lock(m_OpeningLock);
    // Openings that have ended are joined here; the rest by the destructor.
    for (auto it = m_Openings.begin(); it != m_Openings.end();)
    {
        // Only a thread that has set its flag is joined, so the caller does not wait for an
        // opening still under way.
        if (it->done->load(std::memory_order_acquire))
        {
            it->thread.join();
            // erase returns the next entry, so the iterator is advanced only in the other branch.
            it = m_Openings.erase(it);
        }
        else
            ++it;
    }
    m_Openings.push_back({std::thread(
                              [opener, done]
                              {
                                  port::kernel::PrepareThreadCrashStack();
                                  opener->Run();
                                  // The thread's last act. It pairs with the acquire load above,
                                  // after which join has only the thread's end to wait for.
                                  done->store(true, std::memory_order_release);
                              }),
                          done});
    // Tells only that the opening was started; the answer of Run is not passed back.
    return 1;
}

void OS_Windows::OS_JoinDocumentOpeners()
{
    std::vector<DocumentOpening> openings;
    {
        OS_CriticalSectionGuard lock(m_OpeningLock);
        // The list is taken out under the lock and joined outside it, so a slow opening does not
        // block OS_OpenDocument. Threads added after the swap are not waited for. A std::thread
        // destroyed while joinable ends the process, so this must run before m_Openings goes away.
        openings.swap(m_Openings);
    }
    for (DocumentOpening& opening : openings) opening.thread.join();
}

namespace
{
// Null means there is nothing to report. That covers 33, the answer for an opened document, as
// well as numbers without a text here.
const char16_t* OpenAnswerText(int answer)
{
    switch (answer)
    {
    case 0:
        return u" - The operating system is out of memory or resources";
    case 2:
        return u" - The specified file was not found";
    case 3:
        return u" - The specified path was not found";
    case 5:
        return u" - The operating system denied access to the specified file";
    case 8:
        return u" - There was not enough memory to complete the operation";
    case 31:
        return u" - There is no application associated with the given file name extension";
    default:
        return nullptr;
    }
}
} // namespace

int OS_W32DocumentOpener::Run()
{
    static const char* const kMethod = "OS_W32DocumentOpener::Run";
    if (m_File.FileName_GetDirectory().StringMemory_IsEmpty() &&
        m_File.FileName_GetName().StringMemory_IsEmpty() &&
        m_File.FileName_GetExtension().StringMemory_IsEmpty())
    {
        OS_Log(OS_LOG_WARN, kMethod, u"No file name given.");
        return 2;
    }
    const std::u16string name = OS_FullName(m_File);
    const desk::OpenCheck check = desk::CheckOpenTarget(name, m_Allowed);
    int answer = 2;
    switch (check.kind)
    {
    case desk::OpenKind::Refused:
        OS_Log(OS_LOG_ERROR, kMethod,
               u"Document refused (not a web address or a file of the program): " + OS_LogAddress(name));
        // Returns at once, as the text for 5 would otherwise add a second log line for the same
        // refusal.
        return 5;
    case desk::OpenKind::Missing:
        answer = 2;
        break;
    case desk::OpenKind::Address:
    case desk::OpenKind::File:
    {
        OS_Windows* os = OS_GetInstance();
        const int priority = os ? os->OS_GetProcessPriority() : 3;
        // A child process inherits the nice value, so the level is normal while the desktop's
        // program is started and is set back afterwards.
        if (os) os->OS_SetProcessPriority(3);
        answer = desk::OpenWithDesktop(check.target);
        if (os) os->OS_SetProcessPriority(priority);
        break;
    }
    }
    if (const char16_t* text = OpenAnswerText(answer))
        OS_Log(OS_LOG_WARN, kMethod, u"Document opened: " + OS_LogAddress(name) + text);
    return answer;
}
