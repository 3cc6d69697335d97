// The file dialog thread: each open or save dialog runs on a thread of its own and hands its
// result to the main thread through the file-dialog slot of OS_GlobalEvents.
#pragma once

#include "base/mos_string.h"
#include "platform/os_thread.h"

#include <cstdint>

struct OS_FileDialogInfo
{
    enum : uint32_t
    {
        FLAG_FILE_MUST_EXIST = 1,
        FLAG_NO_CHANGE_DIR = 2,
        FLAG_PATH_MUST_EXIST = 4,
        FLAG_HIDE_READ_ONLY = 8,
        FLAG_ALLOW_MULTIPLE = 16,
    };
    static constexpr int32_t BUFFER_SIZE = 260;

    MOS_StringT<24, 1> title;
    // Pairs of NUL-terminated texts (description, patterns separated by ";"), ended by an empty text.
    const char16_t* filter = nullptr;
    MOS_StringT<24, 1> initialFileName;
    MOS_StringT<24, 1> defaultExtension;
    char16_t* fileBuffer = nullptr;
    int32_t fileBufferSize = BUFFER_SIZE;
    MOS_StringT<24, 1> initialDirectory;
    int32_t fileNameOffset = 0;
    uint32_t flags = 0;

    // The default filter: all files, then image files.
    static const char16_t* GetDefaultFilter();
};

class OS_FileDialog : public OS_Thread
{
public:
    // Copies the description (null: the default one) and the mode (0 open, else save). The
    // thread is started by Thread_StartDialog.
    OS_FileDialog(const OS_FileDialogInfo* description, int32_t mode);
    OS_FileDialog();
    ~OS_FileDialog() override = default;

    // Starts the dialog thread under the name "OS_FileDialog"; 1 when it started.
    int Thread_StartDialog();

    int32_t Run() override;

    const OS_FileDialogInfo& FileDialog_GetDescription() const { return m_Description; }
    int32_t FileDialog_GetMode() const { return m_Mode; }

private:
    OS_FileDialogInfo m_Description;
    int32_t m_Mode = 0;
};
