// A platform whose clipboard is the fuzz input's; the desktop's is left alone.
#pragma once

#include "platform/os_windows.h"

#include <string>

class FuzzClipboardPlatform : public OS_Windows
{
public:
    int OS_SetClipboardText(MOS_StringTemp text) override
    {
        if (text.m_Length <= 0 || refuse) return 0;
        clipboard.assign(text.m_Text, size_t(text.m_Length));
        return 1;
    }
    int OS_GetClipboardText(MOS_StringT<24, 1>& out) override
    {
        if (clipboard.empty()) return 0;
        out = MOS_StringTemp(clipboard.data(), int32_t(clipboard.size()));
        return 1;
    }
    std::u16string clipboard;
    int refuse = 0;
};
