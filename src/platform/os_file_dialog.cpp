#include "platform/os_file_dialog.h"

#include "platform/os_global_events.h"
#include "platform/os_windows.h"
#include "port/desktop/desktop_dialogs.h"
#include "port/kernel/kernel_files.h"

#include <algorithm>
#include <atomic>

const char16_t* OS_FileDialogInfo::GetDefaultFilter()
{
    static const char16_t filter[] = u"All Files (*.*)\0*.*\0Image files\0*.png;*.jpg;*.jpeg;*.tga\0";
    return filter;
}

OS_FileDialog::OS_FileDialog(const OS_FileDialogInfo* description, int32_t mode) : m_Mode(mode)
{
    if (description)
    {
        m_Description = *description;
        if (!m_Description.filter) m_Description.filter = OS_FileDialogInfo::GetDefaultFilter();
    }
    else
        m_Description.filter = OS_FileDialogInfo::GetDefaultFilter();
    m_Description.fileBuffer = nullptr;
}

OS_FileDialog::OS_FileDialog() : OS_FileDialog(nullptr, 0) {}

int OS_FileDialog::Thread_StartDialog()
{
    return Start("OS_FileDialog");
}

int32_t OS_FileDialog::Run()
{
    // The opener has set the busy mark under the dialog lock.
    char16_t buffer[OS_FileDialogInfo::BUFFER_SIZE] = {};
    const int32_t length = std::min<int32_t>(m_Description.initialFileName.StringMemory_GetLength(),
                                             OS_FileDialogInfo::BUFFER_SIZE - 1);
    std::copy_n(m_Description.initialFileName.StringMemory_GetText(), length, buffer);
    m_Description.fileBuffer = buffer;
    m_Description.fileBufferSize = std::min(m_Description.fileBufferSize, OS_FileDialogInfo::BUFFER_SIZE);

    port::desktop::FileDialogRequest request;
    request.save = m_Mode != 0;
    request.title = OS_ToStd(m_Description.title);
    request.initial_folder = OS_ToStd(m_Description.initialDirectory);
    request.initial_file = std::u16string(buffer);
    for (const char16_t* p = m_Description.filter; p && *p;)
    {
        std::u16string description(p);
        p += description.size() + 1;
        std::u16string patterns(p);
        p += patterns.size() + 1;
        request.filters.emplace_back(std::move(description), std::move(patterns));
    }

    port::desktop::FileDialogResult answer;
    OS_Thread::Thread_EnterBlocking();
    const bool confirmed = port::desktop::ShowFileDialog(request, answer);
    OS_Thread::Thread_LeaveBlocking();
    static std::atomic<bool> unavailableLogged{false};
    if (!answer.unavailable.empty() && !unavailableLogged.exchange(true))
        OS_Log(RTTI_Class::LOG_WARN, "OS_FileDialog::Run", port::kernel::Utf8ToUtf16(answer.unavailable));

    MOS_StringT<24, 1> fileName;
    if (confirmed)
    {
        // Only the text up to the first NUL: the single path, or the folder of several files.
        // Linux paths may be longer than the buffer: the whole path is the result.
        const std::u16string path = answer.path.substr(0, answer.path.find(u'\0'));
        fileName = OS_ToString(path);
        const std::size_t slash = path.find_last_of(u"\\/");
        if (!request.save)
            m_Description.fileNameOffset = int32_t(slash == std::u16string::npos ? 0 : slash + 1);
    }
    m_Description.fileBuffer = nullptr;
    OS_GlobalEvents* events = OS_GlobalEvents::GetInstance();
    events->GlobalEvents_FinishFileDialog(confirmed ? 1 : 0, fileName);
    return 0;
}
