// A switch on the process's command line for the length of a scope: the program's own when there
// is one (an earlier test may have made it), else one made for the scope. The switch goes again at
// the scope's end unless it was there before.
#pragma once

#include "platform/os_command_line.h"
#include "platform/os_windows.h"

#include <memory>

class ProcessSwitch
{
public:
    explicit ProcessSwitch(const char16_t* name) : m_Name(name)
    {
        if (!OS_GetInstance()) m_Made = std::make_unique<OS_Windows>();
        m_Added = OS_GetInstance()->OS_GetCommandLine().CommandLine_AddParameter(m_Name, u"") == 1;
    }
    ~ProcessSwitch()
    {
        if (m_Added && OS_GetInstance()) OS_GetInstance()->OS_GetCommandLine().CommandLine_RemoveParameter(m_Name);
    }
    ProcessSwitch(const ProcessSwitch&) = delete;
    ProcessSwitch& operator=(const ProcessSwitch&) = delete;

private:
    const char16_t* m_Name;
    std::unique_ptr<OS_Windows> m_Made;
    bool m_Added = false;
};
